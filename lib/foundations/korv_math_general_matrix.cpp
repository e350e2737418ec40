/*
 * Vector and matrix helpers on arrays indexed from 1, written as shared templates in the unnamed
 * namespace where several element types need the same work, with thin typed functions in front of
 * them. No state is kept between calls: results come back by value, or through reference arguments
 * for the median, the segment points and the swaps. Extents that do not fit are cut to what the
 * arguments share, except in the metric products, where a shape mismatch returns a marker value.
 * The norm, the median and the segment points exist in single precision only and carry their own
 * numerical steps.
 */
#include "korv_math_general_matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korv {

float euclidean_norm(int n, const Array1<float>& x) {
  // Blue's three-accumulator norm (ACM TOMS 4 (1978) 15), as in enorm.
  constexpr float rdwarf = 3.834e-20f;
  constexpr float rgiant = 1.304e19f;
  if (n <= 0) return 0.0f;
  n = std::min(n, x.size());
  if (n <= 0) return 0.0f;
  float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, x1max = 0.0f, x3max = 0.0f;
  // Each square kept in s2 is below (rgiant / n)^2, so n of them add to less than rgiant^2 / n, at
  // most about 1.7e38, which single precision still holds.
  const float agiant = rgiant / static_cast<float>(n);
  for (int i = 1; i <= n; ++i) {
    const float a = std::fabs(x(i));
    if (a > rdwarf && a < agiant) {
      s2 += a * a;            // intermediate components
    } else if (a > rdwarf) {  // large components
      // The large sum is held relative to the largest value so far, and a new maximum rescales the
      // older terms. For 3e30 then 4e30, s1 goes from 1 to 1 + 0.75^2 = 1.5625, and 4e30 *
      // sqrt(1.5625) = 5e30 without squaring either value.
      if (a > x1max) {
        const float r = x1max / a;
        s1 = 1.0f + s1 * r * r;
        x1max = a;
      } else {
        const float r = a / x1max;
        s1 += r * r;
      }
    } else {  // small components
      if (a > x3max) {
        const float r = x3max / a;
        s3 = 1.0f + s3 * r * r;
        x3max = a;
      } else if (a != 0.0f) {
        // Zeros must not get here: while x3max is still 0 the quotient would be 0 / 0, and the NaN
        // would spoil s3.
        const float r = a / x3max;
        s3 += r * r;
      }
    }
  }
  // Dividing s2 by x1max twice avoids forming x1max^2, which can overflow. The small sum is left
  // out, being negligible beside a large component.
  if (s1 != 0.0f) return x1max * std::sqrt(s1 + (s2 / x1max) / x1max);
  if (s2 != 0.0f) {
    // The larger of s2 and x3max is factored out, and x3max enters one factor at a time because
    // its square may underflow.
    if (s2 >= x3max) return std::sqrt(s2 * (1.0f + (x3max / s2) * (x3max * s3)));
    return std::sqrt(x3max * (s2 / x3max + x3max * s3));
  }
  return x3max * std::sqrt(s3);
}

namespace {

// Forms x.(g y) row by row: t is row i of g times y, then weighted by x(i). The shapes are tested
// first because the loops index g and y up to the size of x.
template <class X, class Y>
float metric_product(const Array1<X>& x, const Array1<Y>& y, const Array2<float>& g) {
  const int k = x.size();
  if (g.rows() != k || g.cols() != k || y.size() != k) return metric_mismatch_value;
  float s = 0.0f;
  for (int i = 1; i <= k; ++i) {
    float t = 0.0f;
    for (int j = 1; j <= k; ++j) t += g(i, j) * static_cast<float>(y(j));
    s += static_cast<float>(x(i)) * t;
  }
  return s;
}

template <class T>
T trace_of(const Array2<T>& a) {
  const int k = std::min(a.rows(), a.cols());
  T s{};
  for (int i = 1; i <= k; ++i) s += a(i, i);
  return s;
}

template <class T>
Array2<T> triangle(const Array2<T>& a, int n, bool lower) {
  // A negative n gives an empty matrix; m is then negative too, so the loops do not run.
  Array2<T> r(std::max(n, 0), std::max(n, 0), T{});
  const int m = std::min({n, a.rows(), a.cols()});
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= m; ++i)
      if (lower ? (j <= i) : (i <= j)) r(i, j) = a(i, j);
  return r;
}

// Bisection keeping xx(jl) < x <= xx(ju), where positions 0 and n + 1 stand for minus and plus
// infinity and are never read. For x = 2.5 in {1, 2, 3, 4} the bracket goes (0,5), (2,5), (2,3)
// and the result is 2.
template <class T>
int locate_in(const Array1<T>& xx, int n, T x) {
  n = std::min(n, xx.size());
  if (n < 1) return 1;
  // These two exits leave only x strictly between the end values for the loop; without the first,
  // x <= xx(1) would end with jl = 0, which is no valid index.
  if (x <= xx(1)) return 1;
  if (x >= xx(n)) return n;
  int jl = 0, ju = n + 1;
  while (ju - jl > 1) {
    const int jm = (ju + jl) / 2;
    if (xx(jm) < x) {
      jl = jm;
    } else {
      ju = jm;
    }
  }
  return jl;
}

template <class T>
void swap_arrays1(Array1<T>& a, Array1<T>& b) {
  const int n = std::min(a.size(), b.size());
  // Offsets from each lower bound pair the elements by position, even when the two arrays start at
  // different indices.
  for (int i = 1; i <= n; ++i) std::swap(a(a.lbound() + i - 1), b(b.lbound() + i - 1));
}

template <class T>
void swap_arrays2(Array2<T>& a, Array2<T>& b) {
  const int n1 = std::min(a.rows(), b.rows());
  const int n2 = std::min(a.cols(), b.cols());
  for (int j = 1; j <= n2; ++j)
    for (int i = 1; i <= n1; ++i) std::swap(a(i, j), b(i, j));
}

}  // namespace

float norm_i(const Array1<int>& x, const Array2<float>& g) {
  // The shape is tested here as well, because the square root of the marker returned by
  // metric_product would no longer equal metric_mismatch_value.
  if (g.rows() != x.size() || g.cols() != x.size()) return metric_mismatch_value;
  return std::sqrt(metric_product(x, x, g));
}
float norm_r(const Array1<float>& x, const Array2<float>& g) {
  if (g.rows() != x.size() || g.cols() != x.size()) return metric_mismatch_value;
  return std::sqrt(metric_product(x, x, g));
}
float scalar_i(const Array1<int>& x, const Array1<int>& y, const Array2<float>& g) { return metric_product(x, y, g); }
float scalar_r(const Array1<float>& x, const Array1<float>& y, const Array2<float>& g) {
  return metric_product(x, y, g);
}

int trace_i(const Array2<int>& a) { return trace_of(a); }
float trace_r(const Array2<float>& a) { return trace_of(a); }
std::complex<float> trace_c(const Array2<std::complex<float>>& a) { return trace_of(a); }

Array2<int> lower_triangular_i(const Array2<int>& a, int n) { return triangle(a, n, true); }
Array2<float> lower_triangular_r(const Array2<float>& a, int n) { return triangle(a, n, true); }
Array2<int> upper_triangular_i(const Array2<int>& a, int n) { return triangle(a, n, false); }
Array2<float> upper_triangular_r(const Array2<float>& a, int n) { return triangle(a, n, false); }

int imaxloc_i(const Array1<int>& a) {
  // Starting from the lowest int with k = 1 also covers an array filled with that value: nothing
  // beats it, and 1 is still the first maximum. The strict comparison keeps the first of equal
  // elements.
  int best = std::numeric_limits<int>::min(), k = 1;
  for (int i = 1; i <= a.size(); ++i)
    if (a(i) > best) best = a(i), k = i;
  return k;
}
int imaxloc_r(const Array1<float>& a) {
  float best = -std::numeric_limits<float>::infinity();
  int k = 1;
  for (int i = 1; i <= a.size(); ++i)
    if (a(i) > best) best = a(i), k = i;
  return k;
}
int iminloc_i(const Array1<int>& a) {
  int best = std::numeric_limits<int>::max(), k = 1;
  for (int i = 1; i <= a.size(); ++i)
    if (a(i) < best) best = a(i), k = i;
  return k;
}
int iminloc_r(const Array1<float>& a) {
  float best = std::numeric_limits<float>::infinity();
  int k = 1;
  for (int i = 1; i <= a.size(); ++i)
    if (a(i) < best) best = a(i), k = i;
  return k;
}

int locate_i(const Array1<int>& xx, int n, int x) { return locate_in(xx, n, x); }
int locate_ib(const Array1<int>& xx, int x) { return locate_in(xx, xx.size(), x); }
int locate_r(const Array1<float>& xx, int n, float x) { return locate_in(xx, n, x); }
int locate_rb(const Array1<float>& xx, float x) { return locate_in(xx, xx.size(), x); }

Array1<float> modulo_lat(const Array1<float>& u) {
  // w - trunc(w) with w = u + 10 (single-precision sum).
  Array1<float> r(u.size());
  for (int i = 1; i <= u.size(); ++i) {
    const float w = u(u.lbound() + i - 1) + 10.0f;
    r(i) = w - std::trunc(w);
  }
  return r;
}

// Each pass partitions lo..hi around a key and keeps the side with the middle position. Values
// before lo are no larger, and values after hi no smaller, than those still inside.
void am_median(Array1<float>& x, int n, float& xmed) {
  n = std::min(n, x.size());
  if (n < 1) {
    xmed = 0.0f;
    return;
  }
  if (n == 1) {
    xmed = x(1);
    return;
  }
  if (n == 2) {
    xmed = (x(1) + x(2)) * 0.5f;
    return;
  }
  const int h = n / 2, h1 = h + 1;
  const bool even = (n == 2 * h);
  int lo = 1, hi = n;
  for (;;) {
    // Key: the middle element limited to the range of the two ends.
    const int mid = (lo + hi) / 2;
    const float xlo = std::min(x(lo), x(hi));
    const float xhi = std::max(x(lo), x(hi));
    // Limiting the key to the range of the two end values ensures that both scans meet an element
    // to stop at.
    const float key = x(mid) > xhi ? xhi : std::max(xlo, x(mid));
    // Partition of lo..hi around the key.
    int i = lo, j = hi;
    for (;;) {
      while (i < hi && x(i) < key) ++i;
      while (j > lo && x(j) > key) --j;
      if (i < j) {
        std::swap(x(i), x(j));
        ++i;
        --j;
        if (i > j) break;
      } else {
        break;
      }
    }
    // Now lo..j holds values up to key and i..hi values from key on; i is j + 1, or equals j on an
    // element equal to key.
    if (even) {
      if (j == h && i == h1) {
        // The split falls exactly in the middle, so the median is the mean of the largest low and
        // smallest high value. {4, 1, 3, 2} has key 2, becomes {2, 1, 3, 4} and gives (2 + 3) / 2
        // = 2.5.
        float xmax = x(1), xmin = x(n);
        for (int k = lo; k <= j; ++k) xmax = std::max(xmax, x(k));
        for (int k = i; k <= hi; ++k) xmin = std::min(xmin, x(k));
        xmed = 0.5f * (xmax + xmin);
        return;
      }
      if (j < h) lo = i;
      if (i > h1) hi = j;
      // When the scans meet on h or h1, neither test above moves a bound, so the range is cut at
      // that element here.
      if (i == j) {
        if (i == h) lo = h;
        if (j == h1) hi = h1;
      }
    } else {
      if (j < h1) lo = i;
      if (i > h1) hi = j;
      if (i == j && i == h1) {
        xmed = key;
        return;
      }
    }
    if (lo >= hi - 1) break;
  }
  if (even) {
    xmed = 0.5f * (x(h) + x(h1));
  } else {
    // At most two elements are left and h1 is one of them, so ordering the pair puts the median in
    // place.
    if (x(lo) > x(hi)) std::swap(x(lo), x(hi));
    xmed = x(h1);
  }
}

void points_in_line2d(const Vec<float, 2>& x1, const Vec<float, 2>& xn, int n, Array2<float>& xp) {
  xp.fill(0.0f);
  if (n < 2 || xp.rows() < 2) return;
  const float dx = xn(1) - x1(1), dy = xn(2) - x1(2);
  const float l2 = dx * dx + dy * dy;
  if (std::sqrt(l2) <= 1.0e-4f) return;
  // Points are built in a work matrix of n columns and copied as far as xp reaches.
  Array2<float> p(2, n, 0.0f);
  p(1, 1) = x1(1);
  p(2, 1) = x1(2);
  if (n > 2) {
    if (std::fabs(dy) <= 1.0e-4f) {  // horizontal
      const float step = std::fabs(dx) / static_cast<float>(n - 1);
      for (int k = 2; k < n; ++k) {
        p(1, k) = xn(1) > x1(1) ? p(1, k - 1) + step : p(1, k - 1) - step;
        p(2, k) = x1(2);
      }
    } else if (std::fabs(dx) <= 1.0e-4f) {  // vertical
      const float step = std::fabs(dy) / static_cast<float>(n - 1);
      for (int k = 2; k < n; ++k) {
        p(1, k) = x1(1);
        p(2, k) = xn(2) > x1(2) ? p(2, k - 1) + step : p(2, k - 1) - step;
      }
    } else {
      // Intersection of the line y = s x + b with the circle of radius f L
      // about x1: alpha r^2 + beta r + gamma = 0.
      const float s = dy / dx, b = x1(2) - s * x1(1);
      const float alpha = 1.0f + s * s;
      const float beta = 2.0f * ((b - x1(2)) * s - x1(1));
      const float pp = x1(2) - b;
      for (int k = 2; k < n; ++k) {
        const float f = static_cast<float>(k - 1) / static_cast<float>(n - 1);
        const float gamma = x1(1) * x1(1) + pp * pp - l2 * f * f;
        const float disc = std::sqrt(std::max(beta * beta - 4.0f * alpha * gamma, 0.0f));
        float r = (disc - beta) / (2.0f * alpha);
        // The root is an x coordinate. If x falls from x1 to xn this range is empty, so the
        // smaller root is taken, as needed. From (0,0) to (3,4) with n = 6, k = 2 gives f = 0.2, r
        // = 0.6 and y = 0.8.
        if (!(x1(1) <= r && r <= xn(1))) r = -(disc + beta) / (2.0f * alpha);
        p(1, k) = r;
        p(2, k) = r * s + b;
      }
    }
  }
  // The end point is copied rather than computed, so it carries no rounding from the steps.
  p(1, n) = xn(1);
  p(2, n) = xn(2);
  const int nc = std::min(n, xp.cols());
  for (int k = 1; k <= nc; ++k) {
    xp(1, k) = p(1, k);
    xp(2, k) = p(2, k);
  }
}

void swap_i(int& a, int& b) { std::swap(a, b); }
void swap_r(float& a, float& b) { std::swap(a, b); }
void swap_c(std::complex<float>& a, std::complex<float>& b) { std::swap(a, b); }
void swap_iv(Array1<int>& a, Array1<int>& b) { swap_arrays1(a, b); }
void swap_rv(Array1<float>& a, Array1<float>& b) { swap_arrays1(a, b); }
void swap_cv(Array1<std::complex<float>>& a, Array1<std::complex<float>>& b) { swap_arrays1(a, b); }
void swap_im(Array2<int>& a, Array2<int>& b) { swap_arrays2(a, b); }
void swap_rm(Array2<float>& a, Array2<float>& b) { swap_arrays2(a, b); }
void swap_cm(Array2<std::complex<float>>& a, Array2<std::complex<float>>& b) { swap_arrays2(a, b); }

void masked_swap_r(float& a, float& b, bool mask) {
  if (mask) std::swap(a, b);
}
void masked_swap_rv(Array1<float>& a, Array1<float>& b, const Array1<bool>& mask) {
  // The mask extent counts too, so elements beyond the end of a short mask stay where they are.
  const int n = std::min({a.size(), b.size(), mask.size()});
  for (int i = 0; i < n; ++i)
    if (mask(mask.lbound() + i)) std::swap(a(a.lbound() + i), b(b.lbound() + i));
}
void masked_swap_rm(Array2<float>& a, Array2<float>& b, const Array2<bool>& mask) {
  const int n1 = std::min({a.rows(), b.rows(), mask.rows()});
  const int n2 = std::min({a.cols(), b.cols(), mask.cols()});
  for (int j = 1; j <= n2; ++j)
    for (int i = 1; i <= n1; ++i)
      if (mask(i, j)) std::swap(a(i, j), b(i, j));
}

}  // namespace korv
