/*
 * Solves dense linear systems by LU factorisation with partial pivoting, along separate complex
 * and real paths. On each path the factor routine overwrites the matrix with its factors and
 * records the row swaps, and the solve routine then needs both unchanged. The solvers test nothing
 * themselves, so the caller must first see info 0 or a true return. The complex pair is built from
 * the strided vector kernels, while the real pair uses plain loops and scales its pivot choice by
 * row size.
 */
#include "layerfault_linear.h"

#include <cmath>

namespace layerfault {

namespace {

// Offset of the first element of a strided walk.
inline long start_of(int n, int inc) { return inc < 0 ? static_cast<long>(1 - n) * inc : 0; }

}  // namespace

void COMPLEX_AXPY(int n, const cplx& alpha, const cplx* x, int incx, cplx* y, int incy) {
  if (n <= 0 || cabs1(alpha) == 0.0) return;
  long ix = start_of(n, incx), iy = start_of(n, incy);
  for (int i = 0; i < n; ++i, ix += incx, iy += incy) y[iy] += alpha * x[ix];
}

cplx COMPLEX_DOT_CONJ(int n, const cplx* x, int incx, const cplx* y, int incy) {
  cplx s(0.0, 0.0);
  if (n <= 0) return s;
  long ix = start_of(n, incx), iy = start_of(n, incy);
  for (int i = 0; i < n; ++i, ix += incx, iy += incy) s += std::conj(x[ix]) * y[iy];
  return s;
}

void COMPLEX_SCALE(int n, const cplx& alpha, cplx* x, int incx) {
  if (n <= 0) return;
  long ix = start_of(n, incx);
  for (int i = 0; i < n; ++i, ix += incx) x[ix] *= alpha;
}

// The result is a 1-based position in the walk, not an array offset, and 0 when there are no
// elements. The strict comparison keeps the first of equal magnitudes.
int COMPLEX_MAX_INDEX(int n, const cplx* x, int incx) {
  if (n <= 0) return 0;
  if (n == 1) return 1;
  long ix = start_of(n, incx);
  int best = 1;
  double big = cabs1(x[ix]);
  ix += incx;
  for (int i = 2; i <= n; ++i, ix += incx) {
    const double v = cabs1(x[ix]);
    if (v > big) {
      big = v;
      best = i;
    }
  }
  return best;
}

namespace {

// Plain complex division (a + bi) / (c + di), as the factorisation defines it.
inline cplx cdiv(const cplx& p, const cplx& q) {
  const double den = q.real() * q.real() + q.imag() * q.imag();
  return cplx((p.real() * q.real() + p.imag() * q.imag()) / den, (p.imag() * q.real() - p.real() * q.imag()) / den);
}

}  // namespace

void COMPLEX_LU_FACTOR(korv::Array2<cplx>& a, int n, korv::Array1<int>& ipvt, int& info) {
  info = 0;
  if (n < 1) return;
  const int lda = a.rows();
  cplx* A = a.data();
  auto at = [&](int i, int j) -> cplx& { return A[(i - 1) + static_cast<long>(j - 1) * lda]; };
  for (int k = 1; k <= n - 1; ++k) {
    // The search starts at row k, so its result is shifted back to a matrix row: k = 3 and result
    // 2 give row 4.
    const int l = COMPLEX_MAX_INDEX(n - k + 1, &at(k, k), 1) + k - 1;
    ipvt(k) = l;
    if (cabs1(at(l, k)) == 0.0) {
      // Elimination goes on past a zero pivot, so a later one overwrites info.
      info = k;
      continue;
    }
    if (l != k) std::swap(at(l, k), at(k, k));
    // Multipliers are stored negated, which lets the update below and the solver add instead of
    // subtract.
    const cplx t = -cdiv(cplx(1.0, 0.0), at(k, k));
    COMPLEX_SCALE(n - k, t, &at(k + 1, k), 1);
    for (int j = k + 1; j <= n; ++j) {
      const cplx u = at(l, j);
      if (l != k) std::swap(at(l, j), at(k, j));
      COMPLEX_AXPY(n - k, u, &at(k + 1, k), 1, &at(k + 1, j), 1);
    }
  }
  ipvt(n) = n;
  if (cabs1(at(n, n)) == 0.0) info = n;
}

void COMPLEX_LU_SOLVE(const korv::Array2<cplx>& a, int n, const korv::Array1<int>& ipvt, cplx* b, int job) {
  if (n < 1) return;
  const int lda = a.rows();
  const cplx* A = a.data();
  auto at = [&](int i, int j) -> const cplx& { return A[(i - 1) + static_cast<long>(j - 1) * lda]; };
  auto B = [&](int i) -> cplx& { return b[i - 1]; };
  // Swaps were not applied to multipliers of earlier columns, so each must be interleaved with its
  // elimination step here. The conjugate-transpose branch undoes them in reverse, after each dot
  // product.
  if (job == 0) {
    for (int k = 1; k <= n - 1; ++k) {
      const int l = ipvt(k);
      const cplx t = B(l);
      if (l != k) {
        B(l) = B(k);
        B(k) = t;
      }
      COMPLEX_AXPY(n - k, t, &at(k + 1, k), 1, &B(k + 1), 1);
    }
    for (int k = n; k >= 1; --k) {
      B(k) = cdiv(B(k), at(k, k));
      COMPLEX_AXPY(k - 1, -B(k), &at(1, k), 1, &B(1), 1);
    }
  } else {
    for (int k = 1; k <= n; ++k) {
      const cplx t = COMPLEX_DOT_CONJ(k - 1, &at(1, k), 1, &B(1), 1);
      B(k) = cdiv(B(k) - t, std::conj(at(k, k)));
    }
    for (int k = n - 1; k >= 1; --k) {
      B(k) += COMPLEX_DOT_CONJ(n - k, &at(k + 1, k), 1, &B(k + 1), 1);
      const int l = ipvt(k);
      if (l != k) std::swap(B(l), B(k));
    }
  }
}

bool LUDCMP(korv::Array2<double>& a, korv::Array1<int>& indx, int n, double& d) {
  d = 1.0;
  if (n > 100) {
    engine_line(" Matrix too large for LUDCMP");
    return false;
  }
  if (n < 1) return true;
  double vv[100];
  for (int i = 1; i <= n; ++i) {
    double big = 0.0;
    for (int j = 1; j <= n; ++j) big = std::max(big, std::abs(a(i, j)));
    if (big == 0.0) return false;  // a row of zeros: singular
    // Scaling decides the pivot: for rows (1000, 2000) and (1, 1), column 1 compares 0.5 with 1,
    // so the second row is chosen and d becomes -1.
    vv[i - 1] = 1.0 / big;
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      double sum = a(i, j);
      for (int k = 1; k < i; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
    }
    double big = 0.0;
    int imax = j;
    for (int i = j; i <= n; ++i) {
      double sum = a(i, j);
      for (int k = 1; k < j; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
      const double dum = vv[i - 1] * std::abs(sum);
      if (dum >= big) {
        big = dum;
        imax = i;
      }
    }
    if (imax != j) {
      for (int k = 1; k <= n; ++k) std::swap(a(imax, k), a(j, k));
      d = -d;
      // Row j is finished, so only the displaced row's scale needs to survive.
      vv[imax - 1] = vv[j - 1];
    }
    indx(j) = imax;
    // A pivot that vanishes relative to its row is a singular matrix: no
    // substitute pivot is made up.
    if (!(big > LU_SINGULAR_TOLERANCE)) return false;
    if (j < n) {
      const double dum = 1.0 / a(j, j);
      for (int i = j + 1; i <= n; ++i) a(i, j) *= dum;
    }
  }
  return true;
}

void LU_SOLVE(const korv::Array2<double>& a, korv::Array1<double>& b, const korv::Array1<int>& indx, int n) {
  // ii marks the first non-zero right-hand element, so leading zeros skip the inner loop; b = (0,
  // 0, 5) without swaps runs no products.
  int ii = 0;
  for (int i = 1; i <= n; ++i) {
    const int ip = indx(i);
    double sum = b(ip);
    b(ip) = b(i);
    if (ii > 0) {
      for (int j = ii; j < i; ++j) sum -= a(i, j) * b(j);
    } else if (sum != 0.0 || std::isnan(sum)) {
      ii = i;
    }
    b(i) = sum;
  }
  // The lower factor has an implied unit diagonal, so only this pass divides.
  for (int i = n; i >= 1; --i) {
    double sum = b(i);
    for (int j = i + 1; j <= n; ++j) sum -= a(i, j) * b(j);
    b(i) = sum / a(i, i);
  }
}

}  // namespace layerfault
