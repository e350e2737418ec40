// Singular value decomposition by Householder bidiagonalisation and
// implicit-shift QR (Golub & Reinsch, Numer. Math. 14 (1970) 403; Golub &
// Van Loan, Matrix Computations, 4th ed., 8.6), numerical rank and tests of
// linear dependence built on it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "korv_math_general.h"

namespace korv {

namespace {

// The larger magnitude is factored out and only a ratio of at most 1 is squared, so the squares
// cannot overflow. For p = 3, q = 4 the ratio is 0.75 and the result 4 * sqrt(1.5625) = 5.
template <class T>
T pythag_of(T p, T q) {
  const T pa = std::fabs(p), qa = std::fabs(q);
  if (pa > qa) {
    const T r = qa / pa;
    return pa * std::sqrt(T(1) + r * r);
  }
  // Reached with pa <= qa, so here both magnitudes lie below the smallest normal number; returning
  // zero also avoids 0/0 in the ratio.
  if (qa < std::numeric_limits<T>::min()) return T(0);
  const T r = pa / qa;
  return qa * std::sqrt(T(1) + r * r);
}

// Magnitude of p with the sign of q; q = 0 counts as positive, so the result keeps a definite sign
// for a non-zero p.
template <class T>
T sign_of(T p, T q) {
  return q >= T(0) ? std::fabs(p) : -std::fabs(p);
}

// x and y are read from their own lower bounds, while the result is indexed from 1.
template <class T>
Array2<T> outer_of(const Array1<T>& x, const Array1<T>& y) {
  Array2<T> r(x.size(), y.size());
  for (int j = 1; j <= y.size(); ++j)
    for (int i = 1; i <= x.size(); ++i) r(i, j) = x(x.lbound() + i - 1) * y(y.lbound() + j - 1);
  return r;
}

// Phase 1 leaves its reflection vectors in a, the column ones on and below the diagonal and the
// row ones right of it. Phase 2 reads the row vectors and phase 3 then overwrites them, so this
// order is fixed. W holds the diagonal of the bidiagonal form and E(i) the element coupling
// columns i-1 and i. m may be smaller than n.
template <class T>
void svd(Array2<T>& a, Array1<T>& w, Array2<T>& v, const char* dim_message, const char* conv_message) {
  init_err_mathgen();
  const int n = a.cols(), m = a.rows();
  if (w.size() != n || v.rows() != n || v.cols() != n) {
    set_mathgen_error(dim_message);
    return;
  }
  if (n == 0) return;
  const T tiny = std::numeric_limits<T>::min();
  // Subnormal magnitudes count as zero, so that a division by scale or a reciprocal does not
  // overflow.
  auto nonzero = [tiny](T x) { return std::fabs(x) > tiny; };
  // Arrays of the decomposition are used through w(1..n): Array1 w may have
  // another lower bound, so index through an offset.
  const int w0 = w.lbound() - 1;
  auto W = [&](int i) -> T& { return w(w0 + i); };
  std::vector<T> e(static_cast<size_t>(n) + 1, T(0)), t(static_cast<size_t>(n) + 1, T(0)),
      u(static_cast<size_t>(std::max(m, 0)) + 1, T(0));
  auto E = [&](int i) -> T& { return e[static_cast<size_t>(i)]; };

  // 1. Householder reduction to upper bidiagonal form.
  T g = 0, scale = 0;
  for (int i = 1; i <= n; ++i) {
    const int l = i + 1;
    // g and scale still come from the row step of the previous i; both start at zero, hence E(1) =
    // 0.
    E(i) = scale * g;
    g = 0;
    scale = 0;
    if (i <= m) {  // column step
      for (int k = i; k <= m; ++k) scale += std::fabs(a(k, i));
      if (nonzero(scale)) {
        T s = 0;
        for (int k = i; k <= m; ++k) {
          a(k, i) /= scale;
          s += a(k, i) * a(k, i);
        }
        const T f = a(i, i);
        // g takes the sign opposite to f, so f - g adds magnitudes and loses no digits. For a
        // column (3, 4), scale is 7, s = 25/49 and g = -5/7, which makes W(i) = 7 * (-5/7) = -5.
        g = -sign_of(std::sqrt(s), f);
        const T h = f * g - s;
        a(i, i) = f - g;
        for (int j = l; j <= n; ++j) {
          T sum = 0;
          for (int k = i; k <= m; ++k) sum += a(k, i) * a(k, j);
          t[static_cast<size_t>(j)] = sum / h;
        }
        for (int j = l; j <= n; ++j)
          for (int k = i; k <= m; ++k) a(k, j) += a(k, i) * t[static_cast<size_t>(j)];
        // Back to the original scale: phase 3 recovers the divisor h as a(i, i) * W(i), since (f -
        // g) * g = f * g - s, and this holds only if both carry the same scale.
        for (int k = i; k <= m; ++k) a(k, i) *= scale;
      }
    }
    W(i) = scale * g;
    g = 0;
    scale = 0;
    // The last column has nothing to its right, so no row step is made for i = n.
    if (i <= m && i != n) {  // row step
      for (int j = l; j <= n; ++j) scale += std::fabs(a(i, j));
      if (nonzero(scale)) {
        T s = 0;
        for (int j = l; j <= n; ++j) {
          a(i, j) /= scale;
          s += a(i, j) * a(i, j);
        }
        const T f = a(i, l);
        g = -sign_of(std::sqrt(s), f);
        const T h = f * g - s;
        a(i, l) = f - g;
        // E(l..n) serves as scratch space for the scaled row vector; each of these elements
        // receives its final value when i reaches it.
        for (int j = l; j <= n; ++j) E(j) = a(i, j) / h;
        for (int k = l; k <= m; ++k) {
          T sum = 0;
          for (int j = l; j <= n; ++j) sum += a(k, j) * a(i, j);
          u[static_cast<size_t>(k)] = sum;
        }
        for (int j = l; j <= n; ++j)
          for (int k = l; k <= m; ++k) a(k, j) += u[static_cast<size_t>(k)] * E(j);
        for (int j = l; j <= n; ++j) a(i, j) *= scale;
      }
    }
  }
  // Yardstick for the convergence tests: x is negligible when adding it to bnorm changes nothing
  // in the precision of T. In single precision with bnorm = 1, 1e-8 is negligible and 1e-7 is not.
  T bnorm = 0;
  for (int i = 1; i <= n; ++i) bnorm = std::max(bnorm, std::fabs(W(i)) + std::fabs(E(i)));
  auto negligible = [bnorm](T x) {
    const T s = bnorm + std::fabs(x);
    return s == bnorm;
  };

  // 2. Right-hand transformations into v.
  int l = n;
  // Running from the last row upwards, each reflection only has to act on the block l..n already
  // built. g is E(i + 1) here, set at the end of the previous pass.
  for (int i = n; i >= 1; --i) {
    if (i < n) {
      if (nonzero(g)) {
        // Dividing twice instead of by the product a(i, l) * g avoids an underflow of that
        // product.
        for (int j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
        for (int j = l; j <= n; ++j) {
          T sum = 0;
          for (int k = l; k <= n; ++k) sum += a(i, k) * v(k, j);
          t[static_cast<size_t>(j)] = sum;
        }
        for (int j = l; j <= n; ++j)
          for (int k = l; k <= n; ++k) v(k, j) += v(k, i) * t[static_cast<size_t>(j)];
      }
      for (int j = l; j <= n; ++j) v(i, j) = v(j, i) = 0;
    }
    v(i, i) = 1;
    g = E(i);
    l = i;
  }

  // 3. Left-hand transformations into a.
  if (m == 0) return;
  for (int i = std::min(m, n); i >= 1; --i) {
    l = i + 1;
    g = W(i);
    // Clears the row vector of phase 1, which v no longer needs. The sum below can therefore start
    // at row l instead of i.
    for (int j = l; j <= n; ++j) a(i, j) = 0;
    if (nonzero(g)) {
      g = T(1) / g;
      for (int j = l; j <= n; ++j) {
        T sum = 0;
        for (int k = l; k <= m; ++k) sum += a(k, i) * a(k, j);
        t[static_cast<size_t>(j)] = (sum / a(i, i)) * g;
      }
      for (int j = l; j <= n; ++j)
        for (int k = i; k <= m; ++k) a(k, j) += a(k, i) * t[static_cast<size_t>(j)];
      for (int k = i; k <= m; ++k) a(k, i) *= g;
    } else {
      // No reflection was made for this column; with the 1 added below it becomes a unit vector.
      for (int k = i; k <= m; ++k) a(k, i) = 0;
    }
    a(i, i) += 1;
  }

  // 4. Diagonalisation of the bidiagonal form, last value first.
  for (int k = n; k >= 1; --k) {
    for (int its = 1;; ++its) {
      // Split test.
      bool cancel = false;
      int nm = 0;
      // Searches upwards from k for the start l of a block that is uncoupled from the rows above
      // it. The test l == 1 comes first because W(nm) would otherwise be read at index 0.
      for (l = k; l >= 1; --l) {
        nm = l - 1;
        if (l == 1 || negligible(E(l))) break;
        if (negligible(W(nm))) {
          cancel = true;
          break;
        }
      }
      if (cancel) {  // cancel e(l) when w(l-1) is negligible
        // With cr = 0 and sr = 1 the first pass takes all of E(l) into f and zeroes it. Rotations
        // of columns nm and i of a then push the remainder f along the block until it is
        // negligible.
        T cr = 0, sr = 1;
        for (int i = l; i <= k; ++i) {
          const T f = sr * E(i);
          E(i) = cr * E(i);
          if (negligible(f)) break;
          g = W(i);
          T h = pythag_of(f, g);
          W(i) = h;
          h = T(1) / h;
          cr = g * h;
          sr = -(f * h);
          for (int r = 1; r <= m; ++r) {
            const T y = a(r, nm), z = a(r, i);
            a(r, nm) = y * cr + z * sr;
            a(r, i) = -y * sr + z * cr;
          }
        }
      }
      T z = W(k);
      if (l == k) {  // converged; make the value non-negative
        // Negating the value and its column of v together leaves the product U diag(w) V^T
        // unchanged.
        if (z < T(0)) {
          W(k) = -z;
          for (int r = 1; r <= n; ++r) v(r, k) = -v(r, k);
        }
        break;
      }
      // Tested after convergence, so a value gets at most 499 sweeps, counted anew for each k. On
      // failure a, w and v stay in their partly reduced state.
      if (its == 500) {
        set_mathgen_error(conv_message);
        return;
      }
      // Shift from the trailing 2 x 2 block.
      T x = W(l);
      nm = k - 1;
      T y = W(nm);
      g = E(nm);
      T h = E(k);
      // f becomes half the difference of the diagonal elements of the trailing 2 x 2 block of B^T
      // B over its off-diagonal element, B being the bidiagonal form. The next lines turn it into
      // (x^2 - shift) / x, the shift being the eigenvalue nearer to the last diagonal element.
      // Differences of squares are taken as products to limit cancellation.
      T f = ((y - z) * (y + z) + (g - h) * (g + h)) / ((h + h) * y);
      g = pythag_of(f, T(1));
      f = ((x - z) * (x + z) + h * ((y / (f + sign_of(g, f))) - h)) / x;
      // QR sweep.
      T cr = 1, sr = 1;
      // Each step makes a rotation from the right, collected in v, and one from the left,
      // collected in a; together they move the unwanted element one place down until it leaves the
      // block at k.
      for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = E(i);
        y = W(i);
        h = sr * g;
        g = cr * g;
        z = pythag_of(f, h);
        E(j) = z;
        cr = f / z;
        sr = h / z;
        f = x * cr + g * sr;
        g = g * cr - x * sr;
        h = y * sr;
        y = y * cr;
        for (int r = 1; r <= n; ++r) {
          const T xx = v(r, j), zz = v(r, i);
          v(r, j) = xx * cr + zz * sr;
          v(r, i) = -xx * sr + zz * cr;
        }
        z = pythag_of(f, h);
        W(j) = z;
        // With z zero, f and h both vanish and any rotation will do, so the cr and sr of the
        // right-hand rotation are kept.
        if (nonzero(z)) {
          z = T(1) / z;
          cr = f * z;
          sr = h * z;
        }
        f = cr * g + sr * y;
        x = cr * y - sr * g;
        for (int r = 1; r <= m; ++r) {
          const T yy = a(r, j), zz = a(r, i);
          a(r, j) = yy * cr + zz * sr;
          a(r, i) = -yy * sr + zz * cr;
        }
      }
      // The first step of the sweep stored a value in E(l), which lies outside the block and must
      // be zero again. f and x carry the last elements out of the loop.
      E(l) = 0;
      E(k) = f;
      W(k) = x;
    }
  }
}

}  // namespace

double pythag_dp(double p, double q) { return pythag_of(p, q); }
float pythag_sp(float p, float q) { return pythag_of(p, q); }
Array2<double> outerprod_dp(const Array1<double>& x, const Array1<double>& y) { return outer_of(x, y); }
Array2<float> outerprod_sp(const Array1<float>& x, const Array1<float>& y) { return outer_of(x, y); }

void SVDcmp_dp(Array2<double>& a, Array1<double>& w, Array2<double>& v) {
  svd(a, w, v, " => Physical dimensions of arguments in SVDcmp_dp are not compatible ",
      " => SVDcmp_dp: convergence not reached ! ");
}
void SVDcmp_sp(Array2<float>& a, Array1<float>& w, Array2<float>& v) {
  svd(a, w, v, " => Physical dimensions of arguments in SVDcmp_sp are not compatible ",
      " => SVDcmp_sp: convergence not reached ! ");
}

// ---- Rank and linear dependence ----

void rank_dp(const Array2<double>& a, double tol, int& r) {
  // The decomposition overwrites its argument, so it works on a copy. w has one value per column,
  // including the zero ones when a has fewer rows than columns.
  Array2<double> u = a;
  const int n = a.cols();
  Array1<double> w(n);
  Array2<double> v(n, n);
  SVDcmp_dp(u, w, v);
  r = 0;
  // The decomposition clears the error flag on entry, so a set flag belongs to this call; r then
  // stays 0.
  if (MathGen_Error_Flag || n < 1) return;
  for (int i = 1; i <= n; ++i)
    if (w(i) > tol) ++r;
}

void rank_sp(const Array2<float>& a, float tol, int& r) {
  Array2<float> u = a;
  const int n = a.cols();
  Array1<float> w(n);
  Array2<float> v(n, n);
  SVDcmp_sp(u, w, v);
  r = 0;
  if (MathGen_Error_Flag || n < 1) return;
  for (int i = 1; i <= n; ++i)
    if (w(i) > tol) ++r;
}

namespace {

// The tolerance is absolute and the vectors are not normalised: (1, 0) and (0, 1e-7) give the
// singular values 1 and 1e-7, hence rank 1, and count as dependent.
constexpr double dependence_tol = 1.0e-6;

// The two refusals of a member, in its own words.
struct Dependent_Texts {
  const char* dimension;
  // Used when na equals neither mb nor nb.
  const char* incompatible;
};

// Common frame of the real and integer tests; value(x) converts an element.
template <class T, class Conv>
void dependent_real(const Array1<T>& a, int na, const Array2<T>& b, int nb, int mb, bool& info,
                    const Dependent_Texts& texts, Conv value) {
  init_err_mathgen();
  // Set first, so that every early return below reports dependence.
  info = true;
  if (nb > b.rows() || mb > b.cols() || na > a.size()) {
    set_mathgen_error(texts.dimension);
    return;
  }
  const int k = std::max(nb, mb);
  auto A = [&](int i) { return value(a(a.lbound() + i - 1)); };
  if (na == mb) {  // a against the rows of b
    // nb + 1 vectors of length mb <= nb are dependent without any computation. A square b ends
    // here too, as na == mb is tested before na == nb.
    if (nb >= mb) return;
    // The unused rows and columns stay zero and add only zero singular values, so they do not
    // change the rank.
    Array2<double> w(k + 1, k + 1, 0.0);
    for (int j = 1; j <= mb; ++j) {
      for (int i = 1; i <= nb; ++i) w(i, j) = value(b(i, j));
      w(nb + 1, j) = A(j);
    }
    int r = 0;
    rank_dp(w, dependence_tol, r);
    // Independence needs full rank, here nb + 1. A failed decomposition gives r = 0 and so leaves
    // info true.
    info = !(r == std::min(nb + 1, mb));
    return;
  }
  if (na == nb) {  // a against the columns of b
    // Same argument for columns: mb + 1 of them with length nb <= mb cannot be independent.
    if (nb <= mb) return;
    Array2<double> w(k + 1, k + 1, 0.0);
    for (int i = 1; i <= nb; ++i) {
      for (int j = 1; j <= mb; ++j) w(i, j) = value(b(i, j));
      w(i, mb + 1) = A(i);
    }
    int r = 0;
    rank_dp(w, dependence_tol, r);
    info = !(r == std::min(nb, mb + 1));
    return;
  }
  set_mathgen_error(texts.incompatible);
}

}  // namespace

void Linear_DependentR(const Array1<float>& a, int na, const Array2<float>& b, int nb, int mb, bool& info) {
  dependent_real(a, na, b, nb, mb, info,
                 {" Linear_DependentR: Error in dimension of input matrix or vector",
                  " Linear_DependentR: input dimension of vector incompatible with matrix"},
                 [](float x) { return static_cast<double>(x); });
}

// Above 2^24 neighbouring integers can merge: 16777217 is tested as 16777216.
void Linear_DependentI(const Array1<int>& a, int na, const Array2<int>& b, int nb, int mb, bool& info) {
  // Integers pass through single precision, as the real member sees them.
  dependent_real(a, na, b, nb, mb, info,
                 {" Linear_DependentI: Error in dimension of input matrix or vector",
                  " Linear_DependentI: input dimension of vector incompatible with matrix"},
                 [](int x) { return static_cast<double>(static_cast<float>(x)); });
}

void Linear_DependentC(const Array1<std::complex<float>>& a, int na, const Array2<std::complex<float>>& b, int nb,
                       int mb, bool& info) {
  // A complex vector x enters as the two real vectors (Re x, Im x) and
  // (-Im x, Re x), the second standing for i x; complex independence is real
  // independence of these pairs.
  init_err_mathgen();
  info = true;
  if (nb > b.rows() || mb > b.cols() || na > a.size()) {
    set_mathgen_error(" Linear_DependentC: Error in dimension of input matrix or vector");
    return;
  }
  const int k = std::max(nb, mb);
  auto A = [&](int i) { return a(a.lbound() + i - 1); };
  if (na == mb) {
    if (nb >= mb) return;
    // Columns 1..mb hold real parts and mb+1..2mb imaginary parts. Rows 1..nb are the rows of b,
    // the next nb rows their multiples by i, and the last two used belong to a.
    Array2<double> w(2 * (k + 1), 2 * (k + 1), 0.0);
    for (int j = 1; j <= mb; ++j) {
      for (int i = 1; i <= nb; ++i) {
        const std::complex<float> z = b(i, j);
        w(i, j) = z.real();
        w(i, mb + j) = z.imag();
        w(nb + i, j) = -z.imag();
        w(nb + i, mb + j) = z.real();
      }
      w(2 * nb + 1, j) = A(j).real();
      w(2 * nb + 1, mb + j) = A(j).imag();
      w(2 * nb + 2, j) = -A(j).imag();
      w(2 * nb + 2, mb + j) = A(j).real();
    }
    int r = 0;
    rank_dp(w, dependence_tol, r);
    // Full rank is 2 * nb + 2, as nb < mb here. For b = (1, 0) and a = (i, 0) the four real rows
    // have rank 2 instead of 4, so info is true.
    info = !(r == std::min(2 * mb, 2 * nb + 2));
    return;
  }
  if (na == nb) {
    if (nb <= mb) return;
    // The transposed layout: real parts in rows 1..nb, imaginary parts in the nb rows below, and
    // column mb + j holding i times column j.
    Array2<double> w(2 * (k + 1), 2 * (k + 1), 0.0);
    for (int i = 1; i <= nb; ++i) {
      for (int j = 1; j <= mb; ++j) {
        const std::complex<float> z = b(i, j);
        w(i, j) = z.real();
        w(nb + i, j) = z.imag();
        w(i, mb + j) = -z.imag();
        w(nb + i, mb + j) = z.real();
      }
      w(i, 2 * mb + 1) = A(i).real();
      w(nb + i, 2 * mb + 1) = A(i).imag();
      w(i, 2 * mb + 2) = -A(i).imag();
      w(nb + i, 2 * mb + 2) = A(i).real();
    }
    int r = 0;
    rank_dp(w, dependence_tol, r);
    info = !(r == std::min(2 * nb, 2 * mb + 2));
    return;
  }
  set_mathgen_error(" Linear_DependentC: input dimension of vector incompatible with matrix");
}

}  // namespace korv
