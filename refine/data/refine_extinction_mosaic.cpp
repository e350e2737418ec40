#include "refine_extinction_mosaic.h"

#include <cmath>

namespace refine {

// With f = 1.5 u/L and g = 1.5 v the reduced variable is x = (P Q/1.5) f h,
// h = (1 + f^2/(2 v^2))^(-1/2) (Gaussian) or 1/(1 + f/g) (Lorentzian).  The
// derivatives are written in forms that hold at u = 0 and v = 0 as well.
// Evaluated in double, returned in single precision.
bool Extinction_Mosaic_Factor(float Q, const Extinction_Reflection_Type& r, float u, float v, int kind, float& y,
                              float* dy_du, float* dy_dv, float* dy_dQ) {
  y = 1.0f;
  if (dy_dQ) *dy_dQ = 0.0f;
  if (dy_du) *dy_du = 0.0f;
  if (dy_dv) *dy_dv = 0.0f;
  if (r.L == 0.0f) return false;
  const double f = 1.5 * u / r.L, g = 1.5 * v;
  const double pq = static_cast<double>(r.P) * Q;
  double h = 0.0;
  // x/u = pq h/L and the factors of the two partial derivatives:
  // dy/du = y' (x/u) cu, dy/dv = y' pq dv.
  double cu = 0.0, dv = 0.0;
  if (kind == 1) {
    const double s = static_cast<double>(v) * v + 0.5 * f * f;
    if (f == 0.0) {
      h = 1.0;
      cu = 1.0;
    } else if (s > 0.0) {
      h = std::fabs(v) / std::sqrt(s);
      cu = v * static_cast<double>(v) / s;
      dv = (v < 0 ? -1.0 : 1.0) * f * f * f / (1.5 * 2.0 * s * std::sqrt(s));
    }
  } else if (kind == 2) {
    const double gf = g + f;
    if (f == 0.0) {
      h = 1.0;
      cu = 1.0;
    } else if (gf != 0.0) {
      h = g / gf;
      cu = g / gf;
      dv = f * f / (gf * gf);
    }
  } else {
    return true;
  }
  const double x = pq / 1.5 * f * h;
  const double t = 1.0 + r.B * x;
  const double yy = 1.0 / std::sqrt(1.0 + 2.0 * x + r.A * x * x / t);
  y = static_cast<float>(yy);
  if (dy_du || dy_dv || dy_dQ) {
    const double yp = -yy * yy * yy * (1.0 + r.A * x * (2.0 + r.B * x) / (2.0 * t * t));
    if (dy_dQ) *dy_dQ = static_cast<float>(yp * r.P / 1.5 * f * h);  // x is linear in Q
    if (dy_du) *dy_du = static_cast<float>(yp * pq * h / r.L * cu);
    if (dy_dv) *dy_dv = static_cast<float>(yp * pq * dv);
  }
  return true;
}

}  // namespace refine
