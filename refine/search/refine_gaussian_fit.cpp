/*
 * Fits a sum of Gaussians in s, plus a constant, to a tabulated scattering curve by least squares.
 * Fit_Scattering_Gaussians copies a species' table out of the shared coefficients,
 * Fit_Gaussians_To_Table loads the points and start values into Gaussian_Fit_State, and
 * Variable_Metric_Minimize improves the parameters through the cost and gradient functions. Those
 * two read the points from the global state, so it must be filled before the minimiser runs, and
 * one fit must end before another begins.
 */
#include "refine_gaussian_fit.h"

#include <algorithm>
#include <cmath>

#include "refine_scatterers.h"

namespace refine {

Gaussian_Fit_State_Type Gaussian_Fit_State;

namespace {

// No more parameters are freed than there are points. Nine give K = 5 terms; the fifth has
// amplitude x(9) and exponent x(10), which starts at 0 and stays there, so that term is the
// constant c.
int free_params(const Gaussian_Fit_State_Type& st) { return std::min(st.n, 9); }

// r_i = f_i - sum_k x(2k-1) exp(-x(2k) s_i^2)
float residual(const Gaussian_Fit_State_Type& st, const korv::Array1<float>& x, int i, int K) {
  float r = st.f(i);
  for (int k = 1; k <= K; ++k) r -= x(2 * k - 1) * std::exp(-x(2 * k) * st.s2(i));
  return r;
}

bool finite_vector(const korv::Array1<float>& v, int n) {
  for (int i = 1; i <= n; ++i)
    if (!std::isfinite(v(i))) return false;
  return true;
}

float dot(const korv::Array1<float>& a, const korv::Array1<float>& b, int n) {
  float s = 0.0f;
  for (int i = 1; i <= n; ++i) s += a(i) * b(i);
  return s;
}

void mat_vec(const korv::Array2<float>& H, const korv::Array1<float>& v, korv::Array1<float>& out, int n) {
  for (int i = 1; i <= n; ++i) {
    float s = 0.0f;
    for (int j = 1; j <= n; ++j) s += H(i, j) * v(j);
    out(i) = s;
  }
}

}  // namespace

void Gaussian_Fit_Cost(const korv::Array1<float>& x, float& cost) {
  const Gaussian_Fit_State_Type& st = Gaussian_Fit_State;
  const int K = (free_params(st) + 1) / 2;
  cost = 0.0f;
  for (int i = 1; i <= st.n; ++i) {
    const float r = residual(st, x, i, K);
    cost += r * r;
  }
}

void Gaussian_Fit_Gradient(const korv::Array1<float>& x, korv::Array1<float>& grad) {
  const Gaussian_Fit_State_Type& st = Gaussian_Fit_State;
  const int m = free_params(st);
  const int K = (m + 1) / 2;
  for (int i = 1; i <= Gaussian_Fit_Params; ++i) grad(i) = 0.0f;
  for (int k = 1; k <= K; ++k) {
    float sa = 0.0f, sb = 0.0f;
    for (int i = 1; i <= st.n; ++i) {
      const float E = std::exp(-x(2 * k) * st.s2(i));
      const float r = residual(st, x, i, K);
      sa += r * E;
      sb += r * st.s2(i) * E;
    }
    // With dr/dx(2k-1) = -E and dr/dx(2k) = x(2k-1) s^2 E, differentiating the sum of r^2 gives
    // these two signs.
    grad(2 * k - 1) = -2.0f * sa;
    grad(2 * k) = 2.0f * x(2 * k - 1) * sb;
  }
  // For an odd m the loop above also filled the exponent of the last term. Clearing it holds that
  // exponent at its start value, since H stays the identity in its row.
  for (int i = m + 1; i <= Gaussian_Fit_Params; ++i) grad(i) = 0.0f;
}

void Variable_Metric_Minimize(korv::Array1<float>& x, int iterations, int n) {
  Gaussian_Fit_State.iterations_done = 0;
  if (iterations == 0) return;
  // The cost and gradient are defined on the full parameter vector.
  korv::Array1<float> g(Gaussian_Fit_Params, 0.0f), gy(Gaussian_Fit_Params, 0.0f), gold(Gaussian_Fit_Params, 0.0f);
  korv::Array1<float> y = x, h(n, 0.0f), dx(n, 0.0f), dg(n, 0.0f), u(n, 0.0f), xnew = x;
  korv::Array2<float> H(n, n, 0.0f);
  float F = 0.0f, Fy = 0.0f;
  // 2. Start: g, F, H = I.
  Gaussian_Fit_Gradient(x, g);
  Gaussian_Fit_Cost(x, F);
  for (int i = 1; i <= n; ++i) H(i, i) = 1.0f;
  if (iterations < 1) return;
  for (int t = 1; t <= iterations; ++t) {
    // 4.1 direction h = H g and the slope along -h.
    mat_vec(H, g, h, n);
    const float da = -dot(g, h, n);
    // A zero slope means there is nothing left to descend; this also ends a fit without points. On
    // each early return x keeps the last accepted point.
    if (da == 0.0f || !std::isfinite(da)) return;
    // 4.2-4.3 trial point.
    const float lambda = std::min(1.0f, std::abs(2.0f * F / da));
    for (int i = 1; i <= n; ++i) y(i) = x(i) - lambda * h(i);
    Gaussian_Fit_Gradient(y, gy);
    const float db = -dot(gy, h, n);
    Gaussian_Fit_Cost(y, Fy);
    // 4.4 cubic interpolation between 0 and lambda.
    if (lambda == 0.0f) return;
    // Continuing that example with Fy = 0 and db = 0: z = -4 + 0 + 3 / 0.5 = 2, w = 2, den = 8,
    // and lp = 0.5 * (1 - 0 / 8) = 0.5, the minimum of (1 - 2t)^2.
    const float z = da + db + 3.0f * std::abs(F - Fy) / lambda;
    const float rad = z * z - da * db;
    // Written as a negation so that a NaN leaves here too.
    if (!(rad >= 0.0f)) return;
    const float w = std::sqrt(rad);
    const float den = db - da + 2.0f * w;
    if (den == 0.0f) return;
    const float lp = lambda * (1.0f - (db + w - z) / den);
    // 4.5 step from the old point.
    for (int i = 1; i <= n; ++i) {
      dx(i) = -lp * h(i);
      xnew(i) = x(i) + dx(i);
    }
    if (!finite_vector(xnew, n)) return;
    for (int i = 1; i <= n; ++i) x(i) = xnew(i);
    ++Gaussian_Fit_State.iterations_done;
    // The old gradient must be saved before g is recomputed, as the update needs the difference.
    for (int i = 1; i <= n; ++i) gold(i) = g(i);
    Gaussian_Fit_Gradient(x, g);
    Gaussian_Fit_Cost(x, F);
    // 4.6 DFP update H + dx dx'/sigma - u u'/tau, u = H dg.
    for (int i = 1; i <= n; ++i) dg(i) = g(i) - gold(i);
    const float sigma = dot(dx, dg, n);
    mat_vec(H, dg, u, n);
    const float tau = dot(dg, u, n);
    // Both are divisors below. The step itself has already been taken and counted when this
    // returns.
    if (sigma == 0.0f || tau == 0.0f || !std::isfinite(sigma) || !std::isfinite(tau)) return;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) H(i, j) += dx(i) * dx(j) / sigma - u(i) * u(j) / tau;
  }
}

void Fit_Gaussians_To_Table(const korv::Array1<float>& s, const korv::Array1<float>& f, int npoints,
                            korv::Array1<float>& record) {
  Gaussian_Fit_State_Type& st = Gaussian_Fit_State;
  const int n = std::clamp(std::min({npoints, s.size(), f.size()}), 0, Gaussian_Fit_Max_Points);
  // 1. Points.
  st.n = n;
  for (int i = 1; i <= n; ++i) {
    st.s2(i) = s(i) * s(i);
    st.f(i) = f(i);
  }
  // 2. Start P(i) = i over the free parameters.
  const int m = std::min(n, 9);
  // Nine or more points start from a1 = 1, b1 = 2, a2 = 3 up to c = 9; with fewer, the remaining
  // parameters start at 0.
  for (int i = 1; i <= Gaussian_Fit_Params; ++i) st.P(i) = i <= m ? static_cast<float>(i) : 0.0f;
  // 3. Three DFP iterations.
  Variable_Metric_Minimize(st.P, 3, Gaussian_Fit_Params);
  // 4.
  if (std::abs(st.P(3)) <= 1.0e-10f) st.P(3) = -1.0e-6f;
  // 5. The record, f(0) = a1 + a2 + a3 + a4 + c.
  if (record.size() < 10) return;
  for (int i = 1; i <= 9; ++i) record(i) = st.P(i);
  // At s = 0 each exponential is 1, so the curve's value is the plain sum of the amplitudes and
  // the constant.
  record(10) = st.P(1) + st.P(3) + st.P(5) + st.P(7) + st.P(9);
}

bool Fit_Scattering_Gaussians(int species, int npoints, int pattern) {
  const auto& pts = Species.Species_Table_S;
  auto& coef = Species.Species_Coeff;
  if (npoints < 1 || npoints > Gaussian_Fit_Max_Points || npoints > pts.extent(1) || pattern < 1 ||
      pattern > pts.extent(3) || species < 1 || species > pts.extent(2) || coef.extent(1) < 10)
    return false;
  // The table is copied before its record's first words are overwritten.
  korv::Array1<float> s(npoints), f(npoints), rec(coef.extent(1));
  // The table values occupy the same words that receive the result, so a second call for this
  // species and pattern would read fitted coefficients as points.
  for (int i = 1; i <= npoints; ++i) {
    s(i) = pts(i, species, pattern);
    f(i) = coef(i, species, pattern);
  }
  // Starting from the whole record leaves the words after the tenth as they were.
  for (int i = 1; i <= coef.extent(1); ++i) rec(i) = coef(i, species, pattern);
  Fit_Gaussians_To_Table(s, f, npoints, rec);
  for (int i = 1; i <= 10; ++i) coef(i, species, pattern) = rec(i);
  return true;
}

}  // namespace refine
