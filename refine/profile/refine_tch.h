// Pseudo-Voigt peak shapes and the Thompson-Cox-Hastings combination of a
// Gaussian and a Lorentzian FWHM into one total FWHM H and a mixing eta
// (P. Thompson, D. E. Cox, J. B. Hastings, J. Appl. Cryst. 20 (1987) 79).
// Pure functions in single precision: no state, no allocation.
#pragma once

namespace refine {

// mode 0: H, Q = HL/H and (when given) eta from HG, HL.
// mode 1: dH/dHG and dH/dHL from HG, HL and the H passed in (both outputs
//         must be given, else nothing is written).
// mode 2: deta/dQ from the Q passed in (when given).
// Other modes do nothing.
void TCH_Width_Terms(int mode, float HG, float HL, float& H, float& Q, float* eta = nullptr,
                     float* dH_dHG = nullptr, float* dH_dHL = nullptr, float* deta_dQ = nullptr);

// Total FWHM and eta (eta floored at 1.0e-6).  HG, HL >= 0.
void TCH_FWHM_Eta(float HG, float HL, float& H, float& eta);

// Derivatives of H and eta with respect to HG and HL; H is the total FWHM of
// TCH_FWHM_Eta for the same widths.
void TCH_Derivatives(float HG, float HL, float H, float& dH_dHG, float& dH_dHL, float& deta_dHG, float& deta_dHL);

// The pseudo-Voigt of FWHM 1 and area 1 at x = (delta/H)^2, and its slopes.
float Pseudo_Voigt_Shape(float eta, float x);
float Pseudo_Voigt_Slope(float eta, float x);      // -dOmega/dx
float Pseudo_Voigt_Eta_Slope(float x);             // dOmega/deta
// The pseudo-Voigt of peak height 1, and its eta slope.
float Pseudo_Voigt_Unit_Peak(float eta, float x);
float Pseudo_Voigt_Unit_Eta_Slope(float x);

// Gaussian and Lorentzian FWHM of the Voigt function with the FWHM and the
// integral breadth of the pseudo-Voigt (H, eta), by the integral-breadth
// relations of J. I. Langford (J. Appl. Cryst. 11 (1978) 10) as tabulated by
// Th. H. de Keijser et al., J. Appl. Cryst. 15 (1982) 308.
void Voigt_Widths_From_PV(float H, float eta, float& HG, float& HL);

}  // namespace refine
