// Per-reflection quantities and per-point profile of an energy-dispersive
// powder pattern: position E = Zero + E1/d + E2/d^2 (keV; E1 = StE1, E2 =
// StE2 with their instrument parts), Gaussian width H_G^2 = W + GauSiz +
// V E0 + (U + S) E0^2 with E0 = E1/d, and for code 7 the Lorentzian width
// and the Thompson-Cox-Hastings pseudo-Voigt.
#pragma once

namespace refine {

// Quantities of reflection u of energy-dispersive pattern t (flags as for
// Reflection_Profile_CW).  REFS 2 holds shift + E0 (the point adds Zero and
// E2/d^2); TANN of the ring row holds E0.  A reflection with 1/d^2 <= 0 gets
// F^2 = 0, CORR = 0 and a zero row.
void Reflection_Profile_Energy(int u, int t, int& gauss_flag, int& lorentz_flag);

// Calculated peak sum at point j (energy x) of pattern t into YC(j, t), with
// derivatives and the normal-equation terms.
void Point_Profile_Energy(int j, int t, float x);

// The whole energy-dispersive pattern t in the binding order.
void Evaluate_Pattern_Profile_Energy(int t, int& gauss_flag, int& lorentz_flag);

}  // namespace refine
