// Per-reflection quantities and per-point profile of a time-of-flight
// powder pattern: position T = Zero + T1 d + T2 d^2 (T1 = Dtt1, T2 = Dtt2 with
// their instrument parts), Gaussian variance and Lorentzian width in powers
// of d, rise and decay constants of the back-to-back exponentials
// (R. B. Von Dreele, J. D. Jorgensen, C. G. Windsor, J. Appl. Cryst. 15
// (1982) 581) convoluted with the Thompson-Cox-Hastings pseudo-Voigt, and the
// derivatives into the normal equations.  Profile codes 7 (pseudo-Voigt at
// the Bragg position), 9 (exponentials and pseudo-Voigt), 10 (the same with
// an epithermal and a thermal branch joined by an erfc crossover in 1/d) and
// 13 (Ikeda-Carpenter pulse and pseudo-Voigt; S. Ikeda, J. M. Carpenter,
// Nucl. Instrum. Methods A 239 (1985) 536).
#pragma once

namespace refine {

// Slots of a phase's per-pattern table for time-of-flight patterns.
inline constexpr int Slot_Sig2 = 3, Slot_Sig1 = 4, Slot_Sig0 = 5;
inline constexpr int Slot_Alpha0 = 14, Slot_LorStr = 33, Slot_Z1 = 34, Slot_Beta0 = 35, Slot_Alpha1 = 36,
                     Slot_Beta1 = 37;
inline constexpr int Slot_Gam2 = 46, Slot_Gam1 = 47, Slot_Gam0 = 48, Slot_LStr = 49;
// Thermal-branch rise and decay constants of code 10.
inline constexpr int Slot_Alph0t = 60, Slot_Beta0t = 61, Slot_Alph1t = 62, Slot_Beta1t = 63;
// Pattern slots: Zero 1, Dtt1 2, Dtt2 3, the thermal branch and crossover
// of code 10 in 4 to 8, 2 sin(theta) of the bank 9.
inline constexpr int Pattern_Slot_Dtt1 = 2, Pattern_Slot_Dtt2 = 3, Pattern_Slot_Bank = 9;
inline constexpr int Pattern_Slot_Zerot = 4, Pattern_Slot_Dtt1t = 5, Pattern_Slot_Dtt2t = 6, Pattern_Slot_Xcross = 7,
                     Pattern_Slot_Wcross = 8;

// Quantities of reflection u of time-of-flight pattern t (flags as for
// Reflection_Profile_CW).  REFS 2 holds the position without Zero and T2 d^2
// (which the point adds; code 10: the whole position), REFS 5 and 6 the rise
// and decay constants.  A reflection of a code other than 7, 9, 10 and 13
// gets no position and no
// constants; one with 1/d^2 <= 0 gets F^2 = 0, CORR = 0 and a zero row.
void Reflection_Profile_TOF(int u, int t, int& gauss_flag, int& lorentz_flag);

// Calculated peak sum at point j (time of flight x) of pattern t into
// YC(j, t), with derivatives and the normal-equation terms as
// Point_Profile_CW.
void Point_Profile_TOF(int j, int t, float x);

// The whole time-of-flight pattern t in the binding order.
void Evaluate_Pattern_Profile_TOF(int t, int& gauss_flag, int& lorentz_flag);

// Value of reflection k at point i of time-of-flight pattern t, with the
// computed quantities of the reflection and no derivatives: REFS 3 x
// Omega x CORR, Omega the shape of code 9 or 13 at x - REFS 2 - Zero - T2
// d^2, of code 10 at x - REFS 2; 0 for any other code.  Also stored in
// value.
float Point_Reflection_Value_TOF(int i, int k, int t, float& value);

}  // namespace refine
