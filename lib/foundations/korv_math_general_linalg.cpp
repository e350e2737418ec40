// LU decomposition by Gaussian elimination with scaled (implicit) partial
// pivoting (Golub & Van Loan, Matrix Computations,
// 4th ed., 3.2 and 3.5.2), back substitution, determinants and inverses.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "korv_math_general.h"

namespace korv {

namespace {

// Factors a of n rows and m >= n columns in place.
void lu_factor(Array2<float>& a, float& parity, bool& singular, Array1<int>* swaps) {
  const int n = a.rows(), m = a.cols();
  singular = false;
  parity = 1.0f;
  if (swaps)
    for (int i = 1; i <= std::min(n, swaps->size()); ++i) (*swaps)(i) = i;
  if (n == 0) return;
  if (m < n) {  // fewer columns than rows: no square factor to form
    singular = true;
    return;
  }
  // Row scales: largest modulus of each input row.
  std::vector<float> scale(static_cast<size_t>(n) + 1, 0.0f);
  for (int k = 1; k <= m; ++k)
    for (int i = 1; i <= n; ++i)
      scale[static_cast<size_t>(i)] = std::max(scale[static_cast<size_t>(i)], std::fabs(a(i, k)));
  // A row whose largest modulus is at or below the floor is singular.
  for (int i = 1; i <= n; ++i)
    if (!(scale[static_cast<size_t>(i)] > lu_pivot_floor)) {
      singular = true;
      return;
    }
  std::vector<float> rscale(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) rscale[static_cast<size_t>(i)] = 1.0f / scale[static_cast<size_t>(i)];

  for (int j = 1; j <= n; ++j) {
    // Pivot: the largest scaled modulus in column j, first on ties.
    int p = j;
    float big = -1.0f;
    for (int i = j; i <= n; ++i) {
      const float t = rscale[static_cast<size_t>(i)] * std::fabs(a(i, j));
      if (t > big) big = t, p = i;
    }
    if (p != j) {
      for (int k = 1; k <= m; ++k) std::swap(a(p, k), a(j, k));
      parity = -parity;
      std::swap(rscale[static_cast<size_t>(p)], rscale[static_cast<size_t>(j)]);
      std::swap(scale[static_cast<size_t>(p)], scale[static_cast<size_t>(j)]);
    }
    if (swaps && j <= swaps->size()) (*swaps)(j) = p;
    // A pivot at or below the floor becomes +floor; the elimination goes on.
    if (!(std::fabs(a(j, j)) > lu_pivot_floor)) {
      a(j, j) = lu_pivot_floor;
      singular = true;
    }
    const float piv = a(j, j);
    float* cj = &a(1, j);
    for (int i = j + 1; i <= n; ++i) cj[i - 1] /= piv;
    for (int k = j + 1; k <= n; ++k) {
      float* ck = &a(1, k);
      const float ajk = ck[j - 1];
      if (ajk == 0.0f) continue;
      for (int i = j + 1; i <= n; ++i) ck[i - 1] -= cj[i - 1] * ajk;
    }
  }
}

// Solves with the factors of the leading n x n block of a; b points to n values.
void lu_solve(const Array2<float>& a, const Array1<int>& swaps, float* b, int n) {
  // Apply the exchanges in their order, then forward substitution with the
  // unit lower factor from the first non-zero element on.
  for (int i = 1; i <= n; ++i) {
    const int p = swaps(i);
    if (p != i) std::swap(b[p - 1], b[i - 1]);
  }
  int f = 1;
  while (f <= n && b[f - 1] == 0.0f) ++f;
  for (int k = f; k <= n; ++k) {
    const float bk = b[k - 1];
    const float* ck = &a(1, k);
    for (int i = k + 1; i <= n; ++i) b[i - 1] -= ck[i - 1] * bk;
  }
  // Back substitution with the upper factor, by columns.
  for (int k = n; k >= 1; --k) {
    const float* ck = &a(1, k);
    b[k - 1] /= ck[k - 1];
    const float bk = b[k - 1];
    for (int i = 1; i < k; ++i) b[i - 1] -= ck[i - 1] * bk;
  }
}

// parity * product of signs * exp(sum of log|pivot|).
float det_from_factors(const Array2<float>& w, float parity) {
  const int n = w.rows();
  float sgn = parity, logsum = 0.0f;
  for (int i = 1; i <= n; ++i) {
    if (w(i, i) < 0.0f) sgn = -sgn;
    logsum += std::log(std::fabs(w(i, i)));
  }
  return sgn * std::exp(logsum);
}

Array2<float> leading_block(const Array2<float>& a, int n) {
  Array2<float> w(n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) w(i, j) = a(i, j);
  return w;
}

}  // namespace

void lu_decomp(Array2<float>& a, float& parity, bool& singular, Array1<int>* swaps) {
  lu_factor(a, parity, singular, swaps);
}

void lu_backsub(const Array2<float>& a, const Array1<int>& swaps, Array1<float>& b) {
  const int n = std::min({a.rows(), a.cols(), swaps.size(), b.size()});
  lu_solve(a, swaps, b.data(), n);
}

void determinant_r(const Array2<float>& a, int n, float& det) {
  n = std::min({n, a.rows(), a.cols()});
  if (n <= 0) {
    det = 1.0f;
    return;
  }
  Array2<float> w = leading_block(a, n);
  float parity = 1.0f;
  bool singular = false;
  lu_factor(w, parity, singular, nullptr);
  det = singular ? 0.0f : det_from_factors(w, parity);
}

void determinant_c(const Array2<std::complex<float>>& a, int n, float& det) {
  n = std::min({n, a.rows(), a.cols()});
  if (n <= 0) {
    det = 1.0f;
    return;
  }
  // Real form [Re A, -Im A; Im A, Re A], whose determinant is |det A|^2.
  Array2<float> r(2 * n, 2 * n);
  for (int k = 1; k <= n; ++k)
    for (int i = 1; i <= n; ++i) {
      r(i, k) = a(i, k).real();
      r(n + i, k) = a(i, k).imag();
      r(i, n + k) = -a(i, k).imag();
      r(n + i, n + k) = a(i, k).real();
    }
  float parity = 1.0f;
  bool singular = false;
  lu_factor(r, parity, singular, nullptr);
  det = singular ? 0.0f : det_from_factors(r, parity);
}

void invert_matrix(const Array2<float>& a, Array2<float>& b, bool& singular, Array1<int>* swaps) {
  const int n = std::min(a.rows(), a.cols());
  if (b.rows() != n || b.cols() != n) b = Array2<float>(n, n);
  singular = false;
  if (n == 0) return;
  Array2<float> w = leading_block(a, n);
  Array1<int> r(n);
  float parity = 1.0f;
  lu_factor(w, parity, singular, &r);
  if (swaps)
    for (int i = 1; i <= std::min(n, swaps->size()); ++i) (*swaps)(i) = r(i);
  if (singular) {
    b = w;
    return;
  }
  // Determinant test, the determinant formed as by determinant_r.
  if (!(std::fabs(det_from_factors(w, parity)) > 1.0e-36f)) {
    singular = true;
    b = w;
    return;
  }
  b.fill(0.0f);
  for (int i = 1; i <= n; ++i) {
    b(i, i) = 1.0f;
    lu_solve(w, r, &b(1, i), n);
  }
}

void matinv(Array2<float>& a, int n, bool* singular) {
  // Gauss-Jordan elimination with full pivoting, done on a copy so that a
  // block with a zero pivot leaves a unchanged.
  if (singular) *singular = false;
  n = std::min({n, a.rows(), a.cols()});
  if (n <= 0) return;
  Array2<float> c = leading_block(a, n);
  std::vector<int> rk(static_cast<size_t>(n) + 1), ck(static_cast<size_t>(n) + 1);
  for (int k = 1; k <= n; ++k) {
    // Pivot search; the last element of largest modulus wins.
    float piv = 0.0f;
    rk[static_cast<size_t>(k)] = k;
    ck[static_cast<size_t>(k)] = k;
    for (int i = k; i <= n; ++i)
      for (int j = k; j <= n; ++j)
        if (std::fabs(piv) - std::fabs(c(i, j)) <= 0.0f) {
          piv = c(i, j);
          rk[static_cast<size_t>(k)] = i;
          ck[static_cast<size_t>(k)] = j;
        }
    if (piv == 0.0f || std::isnan(piv)) {
      set_mathgen_error(" matinv: singular matrix, not inverted");
      if (singular) *singular = true;
      return;
    }
    const int ip = rk[static_cast<size_t>(k)], jp = ck[static_cast<size_t>(k)];
    if (ip > k)
      for (int j = 1; j <= n; ++j) {
        const float t = c(k, j);
        c(k, j) = c(ip, j);
        c(ip, j) = -t;
      }
    if (jp > k)
      for (int i = 1; i <= n; ++i) {
        const float t = c(i, k);
        c(i, k) = c(i, jp);
        c(i, jp) = -t;
      }
    for (int i = 1; i <= n; ++i)
      if (i != k) c(i, k) /= -piv;
    for (int j = 1; j <= n; ++j) {
      if (j == k) continue;
      const float ckj = c(k, j);
      for (int i = 1; i <= n; ++i)
        if (i != k) c(i, j) += c(i, k) * ckj;
    }
    for (int j = 1; j <= n; ++j)
      if (j != k) c(k, j) /= piv;
    c(k, k) = 1.0f / piv;
  }
  // Undo the interchanges: a row pivot by a column exchange, a column pivot
  // by a row exchange.
  for (int k = n; k >= 1; --k) {
    const int j = rk[static_cast<size_t>(k)];
    if (j > k)
      for (int i = 1; i <= n; ++i) {
        const float t = c(i, k);
        c(i, k) = -c(i, j);
        c(i, j) = t;
      }
    const int i = ck[static_cast<size_t>(k)];
    if (i > k)
      for (int jj = 1; jj <= n; ++jj) {
        const float t = c(k, jj);
        c(k, jj) = -c(i, jj);
        c(i, jj) = t;
      }
  }
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) a(i, j) = c(i, j);
}

}  // namespace korv
