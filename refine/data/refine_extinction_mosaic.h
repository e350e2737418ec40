// Extinction factor of a reflection with a Gaussian or Lorentzian mosaic
// distribution, y = (1 + 2x + A x^2/(1 + B x))^(-1/2) (P. J. Becker and
// P. Coppens, Acta Cryst. A30 (1974) 129).
#pragma once

namespace refine {

// The reflection's values: scale P of x, length factor L (wavelength over
// sin 2theta) and the coefficients A, B of the extinction function.
struct Extinction_Reflection_Type {
  float P = 0.0f, L = 0.0f, A = 0.0f, B = 0.0f;
};

// Extinction factor y of the squared structure factor Q with the extinction
// parameters u, v; kind 1 Gaussian mosaic, 2 Lorentzian, any other none
// (y = 1).  dy_du, dy_dv are written when given.  u or v = 0 gives the
// limits of the formulas (y = 1 where x vanishes).  L = 0 is refused:
// returns false with y = 1 and zero derivatives.
// dy_dQ, when given, receives the derivative with respect to Q.
bool Extinction_Mosaic_Factor(float Q, const Extinction_Reflection_Type& r, float u, float v, int kind, float& y,
                              float* dy_du = nullptr, float* dy_dv = nullptr, float* dy_dQ = nullptr);

}  // namespace refine
