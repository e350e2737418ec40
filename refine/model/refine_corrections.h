// Per-reflection intensity corrections: extinction of integrated
// intensities, and the absorption and extinction factors of time-of-flight
// reflections.  Derivatives go into DERIV as the derivative of the corrected
// quantity by each refined value times the value's multiplier, added to what
// the slot holds.
#pragma once

#include "korv_arrays.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine {

// Phase slots of the extinction parameters: Ext1..Ext6 (integrated
// intensities), ExtTOF and the two time-of-flight absorption terms.
inline constexpr int Slot_Ext1 = 13;
inline constexpr int Slot_ExtTOF = 17;
inline constexpr int Slot_TOF_Abs1 = 41;
inline constexpr int Slot_TOF_Abs2 = 42;

// The extinction correction of reflection `refl` of phase ph in pattern p
// into CORR(refl, p); hkl its indices, s2 = (sin(theta)/lambda)^2, lambda the
// wavelength.  Ext_Model 1 isotropic (Becker & Coppens, Acta Cryst. A30
// (1974) 129, first-order form), 2 and 3 the mosaic models with Gaussian and
// Lorentzian distributions, 4 anisotropic.  Derivatives are those of
// CORR * FF.  A reflection outside the sphere of reflection (lambda sqrt(s2)
// >= 1, or sin 2theta = 0) gets CORR = y0 and the warning line; Ext2 = 0 in
// models 2 and 3 is the limit of no extinction.
void Extinction_Factor(int p, int refl, int ph, const korv::Vec3f& hkl, float s2, float lambda,
                       Job_Model_Type& job = Job, Run_Arrays_Type& ra = Run_Arrays);

// Absorption A with D = d ln A / d a1, D2 = d ln A / d a2 (types 1-4 of the
// pattern) and extinction E with DE = d ln E / d ExtTOF of a time-of-flight
// reflection (Sabine, International Tables C, 6.4.8: E = E_L cos^2 theta_B +
// E_B sin^2 theta_B with E_L = exp(-x) (I0(x) + I1(x)), E_B = (1 + x)^-1/2,
// x = ExtTOF F^2 (lambda / V)^2).
struct TOF_Factors {
  double A = 1.0, D = 0.0, D2 = 0.0, E = 1.0, DE = 0.0;
};
// bank = 2 sin(theta_bank); c the ten absorption coefficients c0..c9; d the
// reflection's d-spacing; ff its F^2; volume the cell volume.
// The ten absorption coefficients c0..c9 of the time-of-flight banks, one
// set for the run (made by the run set-up from the bank angle).
extern korv::Vec<float, 10> TOF_Absorption_Coefficients;
TOF_Factors TOF_Absorption_Extinction(int type, double bank, const korv::Vec<float, 10>& c, double a1, double a2,
                                      double ext, double ff, double d, double volume);

// Sabine's Laue and Bragg extinction factors and dE_L/dx, exactly.
double Sabine_EL(double x);
double Sabine_EB(double x);
double Sabine_EL_Derivative(double x);

}  // namespace refine
