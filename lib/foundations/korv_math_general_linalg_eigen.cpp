// Symmetric and Hermitian eigenproblems: Householder reduction to
// tridiagonal form and the QL algorithm with implicit shifts (Wilkinson &
// Reinsch, Handbook for Automatic Computation II, contributions II/2 and
// II/4; Golub & Van Loan, Matrix Computations, 4th ed., 8.3).
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "korv_math_general.h"

namespace korv {

namespace {

// Householder reduction; accumulate = true keeps Q in a (tred2).
void householder(Array2<float>& a, int n, Array1<float>& d, Array1<float>& e, bool accumulate) {
  for (int i = n; i >= 2; --i) {
    const int l = i - 1;
    float h = 0.0f;
    if (l > 1) {
      float scale = 0.0f;
      for (int k = 1; k <= l; ++k) scale += std::fabs(a(i, k));
      if (scale <= 1.0e-12f) {  // row negligible: no reflection
        e(i) = a(i, l);
      } else {
        for (int k = 1; k <= l; ++k) {
          a(i, k) /= scale;
          h += a(i, k) * a(i, k);
        }
        float f = a(i, l);
        float g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
        e(i) = scale * g;
        h -= f * g;
        a(i, l) = f - g;
        f = 0.0f;
        for (int j = 1; j <= l; ++j) {
          if (accumulate) a(j, i) = a(i, j) / h;
          g = 0.0f;
          for (int k = 1; k <= j; ++k) g += a(j, k) * a(i, k);
          for (int k = j + 1; k <= l; ++k) g += a(k, j) * a(i, k);
          e(j) = g / h;
          f += e(j) * a(i, j);
        }
        const float hh = f / (h + h);
        for (int j = 1; j <= l; ++j) {
          f = a(i, j);
          g = e(j) - hh * f;
          e(j) = g;
          for (int k = 1; k <= j; ++k) a(j, k) = a(j, k) - f * e(k) - g * a(i, k);
        }
      }
    } else {
      e(i) = a(i, l);
    }
    d(i) = h;
  }
  e(1) = 0.0f;
  if (!accumulate) {
    for (int i = 1; i <= n; ++i) d(i) = a(i, i);
    return;
  }
  // Accumulation of the transformations.
  d(1) = 0.0f;
  for (int i = 1; i <= n; ++i) {
    const int l = i - 1;
    if (l >= 1 && std::fabs(d(i)) > 1.0e-12f) {
      for (int j = 1; j <= l; ++j) {
        float g = 0.0f;
        for (int k = 1; k <= l; ++k) g += a(i, k) * a(k, j);
        for (int k = 1; k <= l; ++k) a(k, j) -= g * a(k, i);
      }
    }
    d(i) = a(i, i);
    a(i, i) = 1.0f;
    for (int j = 1; j <= l; ++j) a(j, i) = a(i, j) = 0.0f;
  }
}

// QL with implicit shifts; z (may be null) collects the rotations.
void ql_implicit(Array1<float>& d, Array1<float>& e, int n, Array2<float>* z, const char* message) {
  init_err_mathgen();
  for (int i = 2; i <= n; ++i) e(i - 1) = e(i);
  if (n >= 1) e(n) = 0.0f;
  for (int l = 1; l <= n; ++l) {
    int iter = 0;
    for (;;) {
      // Negligible off-diagonal element, relative to its diagonal neighbours.
      int m = l;
      for (; m <= n - 1; ++m) {
        const float dd = std::fabs(d(m)) + std::fabs(d(m + 1));
        const float t = std::fabs(e(m)) + dd;
        if (t == dd) break;
      }
      if (m == l) break;
      if (iter == 200) {
        set_mathgen_error(message);
        break;
      }
      ++iter;
      // Wilkinson-type shift from the leading 2 x 2 block.
      float g = (d(l + 1) - d(l)) / (2.0f * e(l));
      float r = std::hypot(g, 1.0f);
      g = d(m) - d(l) + e(l) / (g >= 0.0f ? g + r : g - r);
      float s = 1.0f, c = 1.0f, p = 0.0f;
      bool early = false;
      for (int i = m - 1; i >= l; --i) {
        float f = s * e(i);
        const float b = c * e(i);
        r = std::hypot(f, g);
        e(i + 1) = r;
        if (r == 0.0f) {  // underflow: deflate and start again
          d(i + 1) -= p;
          e(m) = 0.0f;
          early = true;
          break;
        }
        s = f / r;
        c = g / r;
        g = d(i + 1) - p;
        r = (d(i) - g) * s + 2.0f * c * b;
        p = s * r;
        d(i + 1) = g + p;
        g = c * r - b;
        if (z) {
          Array2<float>& zz = *z;
          for (int k = 1; k <= n; ++k) {
            f = zz(k, i + 1);
            zz(k, i + 1) = s * zz(k, i) + c * f;
            zz(k, i) = c * zz(k, i) - s * f;
          }
        }
      }
      if (early) continue;
      d(l) -= p;
      e(l) = g;
      e(m) = 0.0f;
    }
  }
}

// Selection sort into decreasing order; the last of equal values moves up.
void sort_decreasing(Array1<float>& d, Array2<float>* v, int n) {
  for (int i = 1; i < n; ++i) {
    int k = i;
    float p = d(i);
    for (int j = i + 1; j <= n; ++j)
      if (d(j) >= p) k = j, p = d(j);
    if (k != i) {
      d(k) = d(i);
      d(i) = p;
      if (v)
        for (int r = 1; r <= n; ++r) std::swap((*v)(r, i), (*v)(r, k));
    }
  }
}

// Real symmetric problem of order n in w (destroyed); values into d,
// vectors into the columns of w when vectors is set.
void symmetric_solve(Array2<float>& w, int n, Array1<float>& d, bool vectors) {
  Array1<float> e(n);
  if (vectors) {
    householder(w, n, d, e, true);
    ql_implicit(d, e, n, &w, " Too many iterations in TQLI2");
  } else {
    householder(w, n, d, e, false);
    ql_implicit(d, e, n, nullptr, " Too many iterations in TQLI1");
  }
  sort_decreasing(d, vectors ? &w : nullptr, n);
}

}  // namespace

void tred1(Array2<float>& a, int n, Array1<float>& d, Array1<float>& e) {
  if (n >= 1) householder(a, n, d, e, false);
}
void tred2(Array2<float>& a, int n, Array1<float>& d, Array1<float>& e) {
  if (n >= 1) householder(a, n, d, e, true);
}
void tqli1(Array1<float>& d, Array1<float>& e, int n) {
  ql_implicit(d, e, n, nullptr, " Too many iterations in TQLI1");
}
void tqli2(Array1<float>& d, Array1<float>& e, int n, Array2<float>& z) {
  ql_implicit(d, e, n, &z, " Too many iterations in TQLI2");
}
void eigsrt(Array1<float>& d, Array2<float>& v, int n, int io) { sort_decreasing(d, io == 1 ? &v : nullptr, n); }

void Diagonalize_SYMM(const Array2<float>& A, int n, Array1<float>& E, Array2<float>* V) {
  E.fill(0.0f);
  init_err_mathgen();
  if (n > A.rows() || n > A.cols()) {
    set_mathgen_error(" Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n");
    return;
  }
  if (n <= 0) return;
  if (E.size() < n || (V && (V->rows() < n || V->cols() < n))) {
    set_mathgen_error(" Diagonalize_SYMM: Error in dimension of output arrays E or V");
    return;
  }
  Array2<float> w(n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) w(i, j) = A(i, j);
  Array1<float> d(n);
  symmetric_solve(w, n, d, V != nullptr);
  for (int i = 1; i <= n; ++i) E(E.lbound() + i - 1) = d(i);
  if (V)
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) (*V)(i, j) = w(i, j);
}

void Diagonalize_HERM(const Array2<std::complex<float>>& A, int n, Array1<float>& E, Array2<std::complex<float>>* V) {
  using cf = std::complex<float>;
  E.fill(0.0f);
  init_err_mathgen();
  if (n > A.rows() || n > A.cols()) {
    set_mathgen_error(" Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n");
    return;
  }
  if (n <= 0) return;
  if (E.size() < n || (V && (V->rows() < n || V->cols() < n))) {
    set_mathgen_error(" Diagonalize_HERM: Error in dimension of output arrays E or V");
    return;
  }
  // Real symmetric form M = [Re A, -Im A; Im A, Re A] of order 2n: every
  // eigenvalue of A appears twice, with the vectors (x; y) and (-y; x) of
  // x + iy and of i(x + iy).
  const int n2 = 2 * n;
  Array2<float> m(n2, n2);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      m(i, j) = A(i, j).real();
      m(n + i, n + j) = A(i, j).real();
      m(n + i, j) = A(i, j).imag();
      m(i, n + j) = -A(i, j).imag();
    }
  Array1<float> w(n2);
  symmetric_solve(m, n2, w, V != nullptr);
  for (int i = 1; i <= n; ++i) E(E.lbound() + i - 1) = w(2 * i - 1);
  if (!V) return;

  // Eigenvectors.  Value j takes column 2j-1 of M as x + iy.  Within a
  // group of more than two equal values (an eigenvalue of A of multiplicity
  // above one) the real columns span i-invariant pairs, so that column may
  // be parallel (over the complex numbers) to a vector already taken; there
  // the vectors are made orthonormal (Gram-Schmidt), the column of the group
  // with the largest component orthogonal to the vectors taken standing in
  // for one that is parallel.  A simple eigenvalue keeps its column as it is.
  float wmax = 0.0f;
  for (int i = 1; i <= n2; ++i) wmax = std::max(wmax, std::fabs(w(i)));
  const float tol = 16.0f * static_cast<float>(n2) * std::numeric_limits<float>::epsilon() * wmax;
  std::vector<int> group(static_cast<size_t>(n2) + 1);  // first column of each column's group
  group[1] = 1;
  for (int c = 2; c <= n2; ++c)
    group[static_cast<size_t>(c)] = (w(c - 1) - w(c) <= tol) ? group[static_cast<size_t>(c - 1)] : c;
  std::vector<int> group_end(static_cast<size_t>(n2) + 1);
  for (int c = n2; c >= 1; --c)
    group_end[static_cast<size_t>(c)] = (c < n2 && group[static_cast<size_t>(c + 1)] == group[static_cast<size_t>(c)])
                                            ? group_end[static_cast<size_t>(c + 1)]
                                            : c;

  std::vector<cf> q(static_cast<size_t>(n) * static_cast<size_t>(n));  // accepted vectors, by columns
  std::vector<cf> cand(static_cast<size_t>(n)), best(static_cast<size_t>(n));
  auto residual = [&](int c, int taken, std::vector<cf>& r) {
    for (int i = 1; i <= n; ++i) r[static_cast<size_t>(i - 1)] = cf(m(i, c), m(n + i, c));
    for (int pass = 0; pass < 2; ++pass)  // twice is enough (Parlett, The Symmetric Eigenvalue Problem, 6.9)
      for (int t = 0; t < taken; ++t) {
        const cf* qt = &q[static_cast<size_t>(t) * static_cast<size_t>(n)];
        cf s = 0.0f;
        for (int i = 0; i < n; ++i) s += std::conj(qt[i]) * r[static_cast<size_t>(i)];
        for (int i = 0; i < n; ++i) r[static_cast<size_t>(i)] -= s * qt[i];
      }
    float nn = 0.0f;
    for (int i = 0; i < n; ++i) nn += std::norm(r[static_cast<size_t>(i)]);
    return std::sqrt(nn);
  };
  for (int j = 1; j <= n; ++j) {
    const int c0 = 2 * j - 1;
    cf* qj = &q[static_cast<size_t>(j - 1) * static_cast<size_t>(n)];
    if (group_end[static_cast<size_t>(c0)] - group[static_cast<size_t>(c0)] < 2) {
      for (int i = 1; i <= n; ++i) qj[i - 1] = cf(m(i, c0), m(n + i, c0));
      continue;
    }
    float rn = residual(c0, j - 1, cand);
    if (!(rn > 0.5f)) {
      best = cand;
      float bn = rn;
      for (int c = group[static_cast<size_t>(c0)]; c <= group_end[static_cast<size_t>(c0)]; ++c) {
        const float t = residual(c, j - 1, cand);
        if (t > bn) bn = t, best = cand;
      }
      cand = best;
      rn = bn;
    }
    for (int i = 0; i < n; ++i) qj[i] = rn > 0.0f ? cand[static_cast<size_t>(i)] / rn : cand[static_cast<size_t>(i)];
  }
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i)
      (*V)(i, j) = q[static_cast<size_t>(j - 1) * static_cast<size_t>(n) + static_cast<size_t>(i - 1)];
}

}  // namespace korv
