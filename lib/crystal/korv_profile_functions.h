// korv_profile_functions: normalised peak shapes at a distance x from the
// peak, each with a twin that also gives the derivatives with respect to x
// and to every parameter (dpar(1) = d/dx, then the parameters in order).
// Single precision; no state, no messages.  Widths are full widths at half
// maximum; callers pass positive widths (and alpha != beta to
// Ikeda-Carpenter).  The pseudo-Voigt value itself is korv_peak_shapes'.
#pragma once

#include "korv_arrays.h"
#include "korv_peak_shapes.h"

namespace korv {

// Thompson-Cox-Hastings total width and mixing of a Gaussian of FWHM hg and
// a Lorentzian of FWHM hl (P. Thompson, D. E. Cox & J. B. Hastings,
// J. Appl. Cryst. 20 (1987) 79).
void TCH_Width_And_Mixing(float hg, float hl, float& h, float& eta);

// Values.  par as named.
float Back_To_Back_Exp_Value(float x, const Vec<float, 2>& par);    // alpha, beta (area 1/2)
float Exponential_Value(float x, const Vec<float, 1>& par);         // alpha
float Gaussian_Value(float x, const Vec<float, 1>& par);            // H
float Hat_Value(float x, const Vec<float, 1>& par);                 // H
float Ikeda_Carpenter_Value(float x, const Vec<float, 3>& par);     // alpha, beta, R
float Lorentzian_Value(float x, const Vec<float, 1>& par);          // H
float Split_Pseudo_Voigt_Value(float x, const Vec<float, 4>& par);  // H1, H2, eta1, eta2
float TCH_Pseudo_Voigt_Value(float x, const Vec<float, 2>& par);    // HG, HL

// The same values and, when dpar is given, their derivatives.
float Back_To_Back_Exp_Derivs(float x, const Vec<float, 2>& par, Vec<float, 3>* dpar = nullptr);
float Exponential_Derivs(float x, const Vec<float, 1>& par, Vec<float, 2>* dpar = nullptr);
float Gaussian_Derivs(float x, const Vec<float, 1>& par, Vec<float, 2>* dpar = nullptr);
float Hat_Derivs(float x, const Vec<float, 1>& par, Vec<float, 2>* dpar = nullptr);
float Ikeda_Carpenter_Derivs(float x, const Vec<float, 3>& par, Vec<float, 4>* dpar = nullptr);
float Lorentzian_Derivs(float x, const Vec<float, 1>& par, Vec<float, 2>* dpar = nullptr);
float Pseudo_Voigt_Derivs(float x, const Vec<float, 2>& par, Vec<float, 3>* dpar = nullptr);
float Split_Pseudo_Voigt_Derivs(float x, const Vec<float, 4>& par, Vec<float, 5>* dpar = nullptr);
float TCH_Pseudo_Voigt_Derivs(float x, const Vec<float, 2>& par, Vec<float, 3>* dpar = nullptr);

}  // namespace korv
