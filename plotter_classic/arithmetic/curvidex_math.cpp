/*
 * Provides the numerical tools for curves held in 1-based arrays: a cubic spline with its value
 * and slope, a smoothing filter and a sort. The spline works in two stages: derivee_seconde
 * prepares the second derivatives once, and splint then evaluates the curve at any abscissa from
 * them. derivee_premiere expects that table from its caller, while interpolation_cubic_spline
 * builds its own on every call. With too few points the spline and smoothing routines return
 * without touching their output.
 */
#include "curvidex_math.h"

#include <cmath>
#include <utility>

namespace curvidex_classic {

// Solves the tridiagonal spline equations in two sweeps. x must be strictly increasing, since
// every step divides by a difference of abscissas.
void derivee_seconde(const Array1<float>& x, const Array1<float>& y, int n, Array1<float>& y2) {
  if (n < 2) return;
  Array1<double> u(n, 0.0);
  const double yp1 = (y(2) - y(1)) / static_cast<double>(x(2) - x(1));
  const double ypn = (y(n) - y(n - 1)) / static_cast<double>(x(n) - x(n - 1));
  // Clamped ends: the end slopes are the end chords, so u(1) and un vanish.
  y2(1) = -0.5f;
  u(1) = (3.0 / (x(2) - x(1))) * ((y(2) - y(1)) / static_cast<double>(x(2) - x(1)) - yp1);
  for (int i = 2; i <= n - 1; ++i) {
    const double sig = (x(i) - x(i - 1)) / static_cast<double>(x(i + 1) - x(i - 1));
    const double pv = sig * y2(i - 1) + 2.0;
    // Until the backward sweep y2 holds elimination factors, not derivatives, and u holds the
    // reduced right-hand side.
    y2(i) = static_cast<float>((sig - 1.0) / pv);
    const double dd = (y(i + 1) - y(i)) / static_cast<double>(x(i + 1) - x(i)) -
                      (y(i) - y(i - 1)) / static_cast<double>(x(i) - x(i - 1));
    u(i) = (6.0 * dd / (x(i + 1) - x(i - 1)) - sig * u(i - 1)) / pv;
  }
  const double qn = 0.5;
  const double un = (3.0 / (x(n) - x(n - 1))) * (ypn - (y(n) - y(n - 1)) / static_cast<double>(x(n) - x(n - 1)));
  y2(n) = static_cast<float>((un - qn * u(n - 1)) / (qn * y2(n - 1) + 1.0));
  // Runs downwards because each value needs the finished one above it.
  for (int k = n - 1; k >= 1; --k) y2(k) = static_cast<float>(y2(k) * static_cast<double>(y2(k + 1)) + u(k));
}

// Bisection finds the interval around x. Outside the table the search stops at the first or last
// interval, whose cubic is extended. An interval no wider than 1e-6 leaves y as the caller set it.
void splint(const Array1<float>& xa, const Array1<float>& ya, int n, const Array1<float>& y2a, float x, float& y) {
  if (n < 2) return;
  int klo = 1, khi = n;
  while (khi - klo > 1) {
    const int k = (khi + klo) / 2;
    if (xa(k) > x)
      khi = k;
    else
      klo = k;
  }
  const double h = xa(khi) - xa(klo);
  if (std::fabs(h) <= 1.0e-6) return;
  const double a = (xa(khi) - x) / h, b = (x - xa(klo)) / h;
  y = static_cast<float>(a * ya(klo) + b * ya(khi) +
                         ((a * a * a - a) * y2a(klo) + (b * b * b - b) * y2a(khi)) * h * h * 0.16666667f);
}

void derivee_premiere(const Array1<float>& x, const Array1<float>& y, int n, Array1<float>& dy,
                      const Array1<float>& y2) {
  if (n < 2) return;
  float h = 0.0f;
  for (int i = 1; i <= n; ++i) {
    // Central difference of the spline over one step, half on each side; the last point borrows
    // the step before it. On y = 3x - 1 with h = 0.01 the two values differ by 0.03, giving 3.
    h = i < n ? x(i + 1) - x(i) : x(n) - x(n - 1);
    float ya = 0.0f, yb = 0.0f;
    splint(x, y, n, y2, x(i) - 0.5f * h, ya);
    splint(x, y, n, y2, x(i) + 0.5f * h, yb);
    dy(i) = (yb - ya) / h;
  }
}

void interpolation_cubic_spline(const Array1<float>& x, const Array1<float>& y, int n, float xval, float& yval) {
  if (n < 2) return;
  Array1<float> y2(n, 0.0f);
  derivee_seconde(x, y, n, y2);
  splint(x, y, n, y2, xval, yval);
}

// Replaces each point by a weighted mean of up to three neighbours on either side, leaving out the
// point itself. The weights 1, 5, 10 on both sides sum to 32, hence 0.03125; near the ends the
// sums are 16, 26 and 31. A lone spike of 32 well inside becomes 0, with 10, 5 and 1 on each side.
// w(3) reads a(6), so six points are the least.
void smoothing_proc(Array1<float>& a, int n, int niter) {
  if (n < 6 || niter <= 0) return;
  Array1<float> w(n, 0.0f);
  for (int it = 1; it <= niter; ++it) {
    w(1) = (10.0f * a(2) + 5.0f * a(3) + a(4)) * 0.0625f;
    w(2) = (10.0f * (a(1) + a(3)) + 5.0f * a(4) + a(5)) * 0.03846154f;
    w(3) = (5.0f * a(1) + 10.0f * a(2) + 10.0f * a(4) + 5.0f * a(5) + a(6)) * 0.032258064f;
    for (int i = 4; i <= n - 3; ++i)
      w(i) = (a(i - 3) + a(i + 3) + 5.0f * (a(i - 2) + a(i + 2)) + 10.0f * (a(i - 1) + a(i + 1))) * 0.03125f;
    w(n - 2) = (a(n - 5) + 5.0f * (a(n - 4) + a(n)) + 10.0f * (a(n - 3) + a(n - 1))) * 0.032258064f;
    w(n - 1) = (a(n - 4) + 5.0f * a(n - 3) + 10.0f * (a(n - 2) + a(n))) * 0.03846154f;
    w(n) = (a(n - 3) + 5.0f * a(n - 2) + 10.0f * a(n - 1)) * 0.0625f;
    // Copied back only after the whole pass, so that no mean mixes old and new values.
    for (int i = 1; i <= n; ++i) a(i) = w(i);
  }
}

// Exchange sort that carries y and whichever optional columns are given along with x, keeping rows
// together. The time grows with the square of n.
void classement_par_ordre_croissant(Array1<float>& x, Array1<float>& y, int n, Array1<std::string>* labels,
                                    Array1<int>* i1, Array1<int>* i2) {
  for (int i = 1; i <= n - 1; ++i)
    for (int j = i + 1; j <= n; ++j) {
      // Equal abscissas are not exchanged with each other.
      if (!(x(i) > x(j))) continue;
      std::swap(x(i), x(j));
      std::swap(y(i), y(j));
      if (labels) std::swap((*labels)(i), (*labels)(j));
      if (i1) std::swap((*i1)(i), (*i1)(j));
      if (i2) std::swap((*i2)(i), (*i2)(j));
    }
}

}  // namespace curvidex_classic
