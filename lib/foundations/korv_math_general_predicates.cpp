/*
 * Decides whether numbers, vectors and matrices are negligible, integral, equal, within limits,
 * collinear or co-prime, and divides common prime factors out of integer vectors. The tolerance
 * tests read the shared global epsg at the time of the call, so set_epsg changes later answers,
 * including the residual check of integer collinearity. Array overloads hand pointer and length to
 * the span functions in detail, which the fixed-size templates of the header also call. The
 * co-prime routines take their trial divisors from the 1-based primes table.
 */
#include "korv_math_general_predicates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>

namespace korv {

// Plain global without synchronisation: changing it while another thread runs a predicate is a
// data race.
float epsg = 1.0e-5f;

void set_epsg(float new_eps) { epsg = new_eps; }

void set_epsg_default() { epsg = 1.0e-5f; }

namespace {

// Modulus in double, compared with epsg widened to double.
bool modulus_within(std::complex<float> z) {
  // In double the squares of tiny floats do not underflow: 1e-30 squared stays 1e-60, where float
  // would give 0 and pass even with epsg = 0.
  const double re = z.real();
  const double im = z.imag();
  return !(std::sqrt(re * re + im * im) > static_cast<double>(epsg));
}

// Written as a negated > because comparisons with NaN are false; q <= epsg would reject a NaN.
bool within(float q) { return !(q > epsg); }

// Widened before the negation, since 2147483648 does not fit in an int.
std::int64_t magnitude(int x) { return x < 0 ? -static_cast<std::int64_t>(x) : x; }

}  // namespace

bool negligibler(float x) { return within(std::abs(x)); }

bool negligiblec(std::complex<float> z) { return modulus_within(z); }

bool zbelongn(float x) {
  // Must precede the range test, which a NaN would fail.
  if (std::isnan(x)) return true;
  // Guards the cast below, which is undefined for values that int32 cannot hold.
  if (!(x >= -2147483648.0f && x < 2147483648.0f)) return false;
  const float nearest = static_cast<float>(static_cast<std::int32_t>(std::round(x)));
  const float d = x - nearest;
  return within(std::abs(d));
}

namespace detail {

bool zbelong_span(const float* x, int n) {
  for (int i = 0; i < n; ++i)
    if (!zbelongn(x[i])) return false;
  return true;
}

bool co_linear_r_span(const float* a, const float* b, int n) {
  int ia = 0, ib = 0;
  for (int i = 1; i <= n && ia == 0; ++i)
    if (std::abs(a[i - 1]) > epsg) ia = i;
  for (int i = 1; i <= n && ib == 0; ++i)
    if (std::abs(b[i - 1]) > epsg) ib = i;
  // Index 0 means no significant component was found. Collinear vectors must also have their first
  // one at the same position.
  if (ia == 0 || ib == 0 || ia != ib) return false;
  const float t = a[ia - 1] / b[ib - 1];
  for (int i = 0; i < n; ++i) {
    // The residual is absolute, so argument order can matter: a = (1, 0), b = (1000, 0.001) leaves
    // 1e-6 and passes, while swapped it leaves 1e-3 and fails.
    const float d = a[i] - t * b[i];
    if (std::abs(d) > epsg) return false;
  }
  return true;
}

bool co_linear_i_span(const int* a, const int* b, int n) {
  int ia = 0, ib = 0;
  for (int i = 1; i <= n && ia == 0; ++i)
    if (a[i - 1] != 0) ia = i;
  for (int i = 1; i <= n && ib == 0; ++i)
    if (b[i - 1] != 0) ib = i;
  if (ia == 0 || ib == 0 || ia != ib) return false;
  // For a = (-1, -2, -3), b = (2, 4, 6) the ratio is -0.5 and every residual is 0.
  const float t = static_cast<float>(a[ia - 1]) / static_cast<float>(b[ib - 1]);
  for (int i = 0; i < n; ++i) {
    const float d = static_cast<float>(a[i]) - t * static_cast<float>(b[i]);
    if (std::abs(d) > epsg) return false;
  }
  return true;
}

bool co_linear_c_span(const std::complex<float>* a, const std::complex<float>* b, int n) {
  int ia = 0, ib = 0;
  for (int i = 1; i <= n && ia == 0; ++i)
    if (!modulus_within(a[i - 1])) ia = i;
  for (int i = 1; i <= n && ib == 0; ++i)
    if (!modulus_within(b[i - 1])) ib = i;
  if (ia == 0 || ib == 0 || ia != ib) return false;
  const std::complex<double> q = std::complex<double>(a[ia - 1]) / std::complex<double>(b[ib - 1]);
  const std::complex<float> t(static_cast<float>(q.real()), static_cast<float>(q.imag()));
  for (int i = 0; i < n; ++i) {
    const std::complex<float> d = a[i] - t * b[i];
    if (!modulus_within(d)) return false;
  }
  return true;
}

bool co_prime_span(const int* v, int n, std::optional<int> m) {
  std::int64_t big = 0;
  for (int i = 0; i < n; ++i) big = std::max(big, magnitude(v[i]));
  if (big == 1) return true;
  if (big == 0) return false;  // every component zero, or no component

  // The tabulated primes up to the first one >= the bound (all 1000 above
  // the last of them).
  const std::int64_t bound = m ? static_cast<std::int64_t>(*m) : big;
  int k_max = 1000;
  // Catches zero and negative bounds too. The table-end test in the next branch keeps its search
  // loop inside the 1000 entries: a bound of 4 stops at k_max = 3, prime 5.
  if (bound <= 2) {
    k_max = 1;
  } else if (bound <= primes(1000)) {
    k_max = 1;
    while (primes(k_max) < bound) ++k_max;
  }
  for (int k = 1; k <= k_max; ++k) {
    const int p = primes(k);
    bool divides_all = true;
    // A zero component is divisible by every prime, so only the nonzero ones can rule p out.
    for (int i = 0; i < n && divides_all; ++i) divides_all = (v[i] % p == 0);
    if (divides_all) return false;
  }
  return true;
}

void co_prime_vector_span(const int* v, int* cop, int n, int* f) {
  for (int i = 0; i < n; ++i) cop[i] = v[i];
  // Set before the early return, so an unreduced vector reports 1.
  if (f) *f = 1;
  std::int64_t big = 0;
  for (int i = 0; i < n; ++i) big = std::max(big, magnitude(v[i]));
  // A component of 7919 or more (no tabulated prime above it): not reduced.
  if (big < 2 || big >= primes(1000)) return;
  int j_max = 1;
  while (primes(j_max) <= big) ++j_max;
  int factor = 1;
  for (int k = 1; k <= j_max; ++k) {
    const int p = primes(k);
    // Repeats the same prime to remove its powers: (4, 8, 12) becomes (2, 4, 6), then (1, 2, 3),
    // with factor 4. It ends because a nonzero component shrinks on each pass.
    while (true) {
      bool divides_all = true;
      for (int i = 0; i < n && divides_all; ++i) divides_all = (cop[i] % p == 0);
      // All components zero cannot occur here (big >= 2).
      if (!divides_all) break;
      for (int i = 0; i < n; ++i) cop[i] /= p;
      factor *= p;
    }
  }
  if (f) *f = factor;
}

}  // namespace detail

bool zbelongv(const Array1<float>& v) { return detail::zbelong_span(v.data(), v.size()); }

bool zbelongm(const Array2<float>& a) { return detail::zbelong_span(a.data(), static_cast<int>(a.size())); }

// Unlike in co_linear_i, n is not clipped here; the caller keeps it within both arrays.
bool equal_vector_i(const Array1<int>& a, const Array1<int>& b, int n) {
  for (int i = 1; i <= n; ++i)
    if (a(i) != b(i)) return false;
  return true;
}

bool equal_vector_r(const Array1<float>& a, const Array1<float>& b, int n) {
  for (int i = 1; i <= n; ++i) {
    // Equal infinities subtract to NaN and therefore count as equal.
    const float d = a(i) - b(i);
    if (std::abs(d) > epsg) return false;
  }
  return true;
}

bool equal_matrix_i(const Array2<int>& a, const Array2<int>& b, int n) {
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i)
      if (a(i, j) != b(i, j)) return false;
  return true;
}

bool equal_matrix_r(const Array2<float>& a, const Array2<float>& b, int n) {
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const float d = a(i, j) - b(i, j);
      if (std::abs(d) > epsg) return false;
    }
  return true;
}

// Limits are inclusive and epsg plays no part. The negated condition makes a NaN value or limit
// fail, the reverse of the tolerance tests.
template <class T>
static bool in_limits_any(int n, const Array2<T>& limits, const Array1<T>& v) {
  for (int i = 1; i <= n; ++i)
    if (!(limits(1, i) <= v(i) && v(i) <= limits(2, i))) return false;
  return true;
}

bool in_limits_int(int n, const Array2<int>& limits, const Array1<int>& v) { return in_limits_any(n, limits, v); }

bool in_limits_sp(int n, const Array2<float>& limits, const Array1<float>& v) { return in_limits_any(n, limits, v); }

bool in_limits_dp(int n, const Array2<double>& limits, const Array1<double>& v) { return in_limits_any(n, limits, v); }

// The spans below stay inside the arrays: n is clipped to both extents.
bool co_linear_i(const Array1<int>& a, const Array1<int>& b, int n) {
  // A negative n survives the clipping, finds no significant component and gives false.
  return detail::co_linear_i_span(a.data(), b.data(), std::min({n, a.size(), b.size()}));
}

bool co_linear_r(const Array1<float>& a, const Array1<float>& b, int n) {
  return detail::co_linear_r_span(a.data(), b.data(), std::min({n, a.size(), b.size()}));
}

bool co_linear_c(const Array1<std::complex<float>>& a, const Array1<std::complex<float>>& b, int n) {
  return detail::co_linear_c_span(a.data(), b.data(), std::min({n, a.size(), b.size()}));
}

bool co_prime(const Array1<int>& v, std::optional<int> m) { return detail::co_prime_span(v.data(), v.size(), m); }

void co_prime_vector(const Array1<int>& v, Array1<int>& cop, int* f) {
  // Gives cop the length of v before the span function writes through its pointer.
  cop = v;
  detail::co_prime_vector_span(v.data(), cop.data(), v.size(), f);
}

}  // namespace korv
