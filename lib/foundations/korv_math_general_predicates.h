// korv_math_general: comparison tolerance, the prime table and the small
// predicates with which the library compares numbers, vectors and matrices.
//
// Tolerance rule: a quantity q is within the tolerance when q <= epsg; a NaN
// never exceeds it.  Real comparisons are done in single precision.
#pragma once

#include <cmath>
#include <complex>
#include <optional>

#include "korv_arrays.h"
#include "korv_math_general_records.h"

namespace korv {

// Comparison tolerance epsg (korv_math_general_records.h), 1.0e-5 at start.
void set_epsg(float new_eps);  // stored without any check
void set_epsg_default();       // epsg = 1.0e-5

namespace detail {
constexpr Vec<int, 1000> make_primes() {
  Vec<int, 1000> p{};
  int count = 0;
  for (int c = 2; count < 1000; ++c) {
    bool is_prime = true;
    for (int k = 0; k < count && p.e[static_cast<size_t>(k)] * p.e[static_cast<size_t>(k)] <= c; ++k) {
      if (c % p.e[static_cast<size_t>(k)] == 0) {
        is_prime = false;
        break;
      }
    }
    if (is_prime) p.e[static_cast<size_t>(count++)] = c;
  }
  return p;
}
}  // namespace detail

// The first 1000 primes: primes(1) = 2, ..., primes(1000) = 7919.
inline constexpr Vec<int, 1000> primes = detail::make_primes();

// |x| within epsg; modulus of z (evaluated in double) within epsg.
bool negligibler(float x);
bool negligiblec(std::complex<float> z);

// x within epsg of its nearest integer (halves away from zero).  A value
// outside [-2^31, 2^31) is false, a NaN true.
bool zbelongn(float x);
// Every component / element within epsg of its nearest integer (empty: true).
bool zbelongv(const Array1<float>& v);
bool zbelongm(const Array2<float>& a);

// Component-wise equality over the first n components / leading n x n block;
// true for n <= 0.  The _r members compare within epsg.
bool equal_vector_i(const Array1<int>& a, const Array1<int>& b, int n);
bool equal_vector_r(const Array1<float>& a, const Array1<float>& b, int n);
bool equal_matrix_i(const Array2<int>& a, const Array2<int>& b, int n);
bool equal_matrix_r(const Array2<float>& a, const Array2<float>& b, int n);

// limits(1,i) <= v(i) <= limits(2,i) for i = 1..n (limits has 2 rows); true
// for n <= 0.  The count comes first.
bool in_limits_int(int n, const Array2<int>& limits, const Array1<int>& v);
bool in_limits_sp(int n, const Array2<float>& limits, const Array1<float>& v);
bool in_limits_dp(int n, const Array2<double>& limits, const Array1<double>& v);

// b collinear with a over the first n components.  False when n < 1 or when
// a or b has no significant component among the first n.
bool co_linear_i(const Array1<int>& a, const Array1<int>& b, int n);
bool co_linear_r(const Array1<float>& a, const Array1<float>& b, int n);
bool co_linear_c(const Array1<std::complex<float>>& a, const Array1<std::complex<float>>& b, int n);

// The components have no common prime factor.  Without m the test is exact
// for every magnitude (greatest common divisor).  With a bound m only the
// tabulated primes up to the first one >= m are tried (all 1000 when
// m > 7919).  A vector of zeros, and an empty vector, is not co-prime.
bool co_prime(const Array1<int>& v, std::optional<int> m = std::nullopt);

// cop = v divided by the greatest common divisor of its components (signs
// kept); f = that divisor (1 when nothing is divided out).  cop takes the
// length of v.
void co_prime_vector(const Array1<int>& v, Array1<int>& cop, int* f = nullptr);

// ---- Fixed-size overloads (Vec, Mat) -------------------------------------

namespace detail {
bool zbelong_span(const float* x, int n);
bool co_prime_span(const int* v, int n, std::optional<int> m);
void co_prime_vector_span(const int* v, int* cop, int n, int* f);
bool co_linear_i_span(const int* a, const int* b, int n);
bool co_linear_r_span(const float* a, const float* b, int n);
bool co_linear_c_span(const std::complex<float>* a, const std::complex<float>* b, int n);
}  // namespace detail

template <int N>
bool zbelongv(const Vec<float, N>& v) {
  return detail::zbelong_span(v.data(), N);
}

template <int R, int C>
bool zbelongm(const Mat<float, R, C>& a) {
  return detail::zbelong_span(a.data(), R * C);
}

template <int N>
bool equal_vector_i(const Vec<int, N>& a, const Vec<int, N>& b, int n = N) {
  for (int i = 1; i <= n; ++i)
    if (a(i) != b(i)) return false;
  return true;
}

template <int N>
bool equal_vector_r(const Vec<float, N>& a, const Vec<float, N>& b, int n = N) {
  for (int i = 1; i <= n; ++i) {
    const float d = a(i) - b(i);
    if (std::abs(d) > epsg) return false;
  }
  return true;
}

template <int R, int C>
bool equal_matrix_i(const Mat<int, R, C>& a, const Mat<int, R, C>& b, int n = (R < C ? R : C)) {
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i)
      if (a(i, j) != b(i, j)) return false;
  return true;
}

template <int R, int C>
bool equal_matrix_r(const Mat<float, R, C>& a, const Mat<float, R, C>& b, int n = (R < C ? R : C)) {
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const float d = a(i, j) - b(i, j);
      if (std::abs(d) > epsg) return false;
    }
  return true;
}

template <int N>
bool co_linear_i(const Vec<int, N>& a, const Vec<int, N>& b, int n = N) {
  return detail::co_linear_i_span(a.data(), b.data(), n < N ? n : N);
}

template <int N>
bool co_linear_r(const Vec<float, N>& a, const Vec<float, N>& b, int n = N) {
  return detail::co_linear_r_span(a.data(), b.data(), n < N ? n : N);
}

template <int N>
bool co_prime(const Vec<int, N>& v, std::optional<int> m = std::nullopt) {
  return detail::co_prime_span(v.data(), N, m);
}

template <int N>
void co_prime_vector(const Vec<int, N>& v, Vec<int, N>& cop, int* f = nullptr) {
  detail::co_prime_vector_span(v.data(), cop.data(), N, f);
}

}  // namespace korv
