#include <cmath>
#include <cstdint>
#include <numeric>
#include <string_view>

#include "korv_math_3d.h"

namespace korv {

namespace {

__extension__ typedef __int128 wide_int;

wide_int wide_abs(wide_int x) { return x < 0 ? -x : x; }

wide_int wide_gcd(wide_int a, wide_int b) {
  a = wide_abs(a);
  b = wide_abs(b);
  while (b != 0) {
    const wide_int r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// Exact rational number num/den, den > 0, in lowest terms.  Products are
// formed in 128-bit arithmetic; the entries met in the elimination of a
// system of at most three equations are ratios of minors of w, exact for
// coefficients of magnitude below 2^20.
struct Rational {
  std::int64_t num = 0;
  std::int64_t den = 1;

  static Rational make(wide_int n, wide_int d) {
    if (d < 0) {
      n = -n;
      d = -d;
    }
    const wide_int g = wide_gcd(n, d);
    if (g > 1) {
      n /= g;
      d /= g;
    }
    return {static_cast<std::int64_t>(n), static_cast<std::int64_t>(d)};
  }
  bool zero() const { return num == 0; }
  double value() const { return static_cast<double>(num) / static_cast<double>(den); }
};

Rational operator*(const Rational& a, const Rational& b) {
  return Rational::make(static_cast<wide_int>(a.num) * b.num, static_cast<wide_int>(a.den) * b.den);
}
Rational operator/(const Rational& a, const Rational& b) {
  return Rational::make(static_cast<wide_int>(a.num) * b.den, static_cast<wide_int>(a.den) * b.num);
}
Rational operator-(const Rational& a, const Rational& b) {
  return Rational::make(static_cast<wide_int>(a.num) * b.den - static_cast<wide_int>(b.num) * a.den,
                        static_cast<wide_int>(a.den) * b.den);
}

// How a solver reports: its texts and its comparison of a left-over
// right-hand side with eps (strict: |r| < eps is consistent).
struct SolverTexts {
  std::string_view inconsistent;
  bool strict;
};

constexpr std::string_view two_parameters = "Inconsistent case ax+by+cz=t (1x3)";

// Solves the m x n system w u = t (m, n <= 3) by exact Gauss-Jordan
// elimination.  Pivot columns are taken from the last column backwards, so
// the free variables are the first ones that can be free (a single equation
// w1 u1 + w2 u2 = t gives u1 free and u2 in terms of u1).  A row left without
// a pivot is a combination (row i) - sum c_j (pivot row j): its reduced
// right-hand side is tested against eps, so an inconsistent system is
// reported, never "solved".  Outputs: the parametric form of the header, or
// the start values (0, 1, 0) and the error pair set.
template <int M, int N>
void solve_exact(const int (&w)[M][N], const double (&t)[M], const SolverTexts& texts, float* const_part,
                 float* param_coef, int* param_index) {
  for (int k = 0; k < N; ++k) {
    const_part[k] = 0.0f;
    param_coef[k] = 1.0f;
    param_index[k] = 0;
  }
  init_err_math3d();

  Rational a[M][N];
  double b[M];
  for (int i = 0; i < M; ++i) {
    for (int j = 0; j < N; ++j) a[i][j] = Rational::make(w[i][j], 1);
    b[i] = t[i];
  }
  int pivot_row_of_col[N];
  bool row_used[M] = {};
  for (int c = N - 1; c >= 0; --c) {
    pivot_row_of_col[c] = -1;
    int r = -1;
    for (int i = 0; i < M; ++i)
      if (!row_used[i] && !a[i][c].zero()) {
        r = i;
        break;
      }
    if (r < 0) continue;
    row_used[r] = true;
    pivot_row_of_col[c] = r;
    const Rational piv = a[r][c];
    for (int j = 0; j < N; ++j) a[r][j] = a[r][j] / piv;
    b[r] /= piv.value();
    for (int i = 0; i < M; ++i) {
      if (i == r || a[i][c].zero()) continue;
      const Rational f = a[i][c];
      for (int j = 0; j < N; ++j) a[i][j] = a[i][j] - f * a[r][j];
      b[i] -= f.value() * b[r];
    }
  }
  // Consistency of the rows without a pivot (all their coefficients are 0).
  for (int i = 0; i < M; ++i) {
    if (row_used[i]) continue;
    const double r = std::abs(b[i]);
    const double e = static_cast<double>(eps);
    if (texts.strict ? !(r < e) : !(r <= e)) {
      set_math3d_error(texts.inconsistent);
      return;
    }
  }
  // Each pivot variable may depend on one free variable at most.
  float cp[N], pc[N];
  int pi[N];
  for (int c = 0; c < N; ++c) {
    const int r = pivot_row_of_col[c];
    if (r < 0) {
      cp[c] = 0.0f;
      pc[c] = 1.0f;
      pi[c] = c + 1;
      continue;
    }
    int depends = -1, count = 0;
    for (int f = 0; f < N; ++f)
      if (pivot_row_of_col[f] < 0 && !a[r][f].zero()) {
        depends = f;
        ++count;
      }
    if (count > 1) {
      set_math3d_error(two_parameters);
      return;
    }
    cp[c] = static_cast<float>(b[r]);
    if (count == 0) {
      pc[c] = 0.0f;
      pi[c] = 0;
    } else {
      pc[c] = static_cast<float>(-a[r][depends].value());
      pi[c] = depends + 1;
    }
  }
  for (int k = 0; k < N; ++k) {
    const_part[k] = cp[k];
    param_coef[k] = pc[k];
    param_index[k] = pi[k];
  }
}

}  // namespace

void resolv_sist_1x2(const Vec<int, 2>& w, float t, Vec<float, 2>& const_part, Vec<float, 2>& param_coef,
                     Vec<int, 2>& param_index) {
  const int ww[1][2] = {{w(1), w(2)}};
  const double tt[1] = {t};
  solve_exact(ww, tt, {"Inconsistent solution (1x2)", true}, const_part.data(), param_coef.data(),
              param_index.data());
}

void resolv_sist_1x3(const Vec3i& w, float t, Vec3f& const_part, Vec3f& param_coef, Vec3i& param_index) {
  const int ww[1][3] = {{w(1), w(2), w(3)}};
  const double tt[1] = {t};
  solve_exact(ww, tt, {"Inconsistent solution (1 x 3)", true}, const_part.data(), param_coef.data(),
              param_index.data());
}

void resolv_sist_2x2(const Mat<int, 2, 2>& w, const Vec<float, 2>& t, Vec<float, 2>& const_part,
                     Vec<float, 2>& param_coef, Vec<int, 2>& param_index) {
  const std::int64_t det = static_cast<std::int64_t>(w(1, 1)) * w(2, 2) - static_cast<std::int64_t>(w(1, 2)) * w(2, 1);
  if (det != 0) {
    // Cramer's rule.
    init_err_math3d();
    const float fdet = static_cast<float>(det);
    const_part(1) = (static_cast<float>(w(2, 2)) * t(1) - static_cast<float>(w(1, 2)) * t(2)) / fdet;
    const_part(2) = (static_cast<float>(w(1, 1)) * t(2) - static_cast<float>(w(2, 1)) * t(1)) / fdet;
    param_coef = {};
    param_index = {};
    return;
  }
  const int ww[2][2] = {{w(1, 1), w(1, 2)}, {w(2, 1), w(2, 2)}};
  const double tt[2] = {t(1), t(2)};
  solve_exact(ww, tt, {"Inconsistent solution (2x2)", false}, const_part.data(), param_coef.data(),
              param_index.data());
}

void resolv_sist_2x3(const Mat<int, 2, 3>& w, const Vec<float, 2>& t, Vec3f& const_part, Vec3f& param_coef,
                     Vec3i& param_index) {
  const int ww[2][3] = {{w(1, 1), w(1, 2), w(1, 3)}, {w(2, 1), w(2, 2), w(2, 3)}};
  const double tt[2] = {t(1), t(2)};
  solve_exact(ww, tt, {"Inconsistent solution in (2x3)", false}, const_part.data(), param_coef.data(),
              param_index.data());
}

void resolv_sist_3x3(const Mat3i& w, const Vec3f& t, Vec3f& const_part, Vec3f& param_coef, Vec3i& param_index) {
  // Integer determinant, expanded down the first column (64-bit, so that it
  // cannot overflow for 32-bit coefficients of moderate size).
  auto m = [&](int i, int j) { return static_cast<std::int64_t>(w(i, j)); };
  const std::int64_t det = m(1, 1) * (m(2, 2) * m(3, 3) - m(3, 2) * m(2, 3)) +
                           m(2, 1) * (m(3, 2) * m(1, 3) - m(3, 3) * m(1, 2)) +
                           m(3, 1) * (m(2, 3) * m(1, 2) - m(2, 2) * m(1, 3));
  if (det != 0) {
    // Cramer's rule.
    init_err_math3d();
    const float fdet = static_cast<float>(det);
    for (int k = 1; k <= 3; ++k) {
      Mat3f a;
      for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) a(i, j) = j == k ? t(i) : static_cast<float>(w(i, j));
      const_part(k) = determ_a_r(a) / fdet;
    }
    param_coef = {};
    param_index = {};
    return;
  }
  int ww[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ww[i][j] = w(i + 1, j + 1);
  const double tt[3] = {t(1), t(2), t(3)};
  solve_exact(ww, tt, {"Inconsistent system (3 x 3)", true}, const_part.data(), param_coef.data(),
              param_index.data());
}

}  // namespace korv
