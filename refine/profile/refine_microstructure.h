// Microstructure terms of a reflection: strain and size broadening and
// hkl-dependent peak shifts.  A term
// excludes the scattering-variable factor, which the reflection routines
// apply.
#pragma once

#include "korv_arrays.h"

namespace refine {

inline constexpr int Microstructure_Derivatives = 21;
using Microstructure_Derivative_Vector = korv::Vec<float, Microstructure_Derivatives>;

// The strain term takes the linear coefficient of the scattering variable
// of the pattern as it stands (T1 = Dtt1 + instrumental Dtt1 of a
// time-of-flight pattern, StE1 + instrumental StE1 of an energy pattern);
// the size term and the shifts take T1, or StE1 alone for energy.

// Scale constant c0 of the strain term for the pattern kind uni (0 2theta,
// 1 time of flight, 2 energy) and linear coefficient lin.
float Strain_Scale(int uni, float lin);

// Strain term S of reflection u (real indices h) of phase p in pattern t,
// Q = 1/d^2, metric: upper triangle A, B, C on the diagonal, F (1,2), E (1,3),
// D (2,3).  The family is the phase's Str, the model its Strain_Model; the
// parameters are Strain1..Strain15 (slots 18..32) of the phase in the
// pattern.  With deriv, all 21 entries are cleared and entry i receives
// dS/d(parameter i).  u above MaxREFLX stops the run.  Q <= 0 gives 0.
// Formulas: the special models and quartic forms of P. W. Stephens,
// J. Appl. Cryst. 32 (1999) 281; the harmonic series of M. Jarvinen,
// J. Appl. Cryst. 26 (1993) 525.
void STRAIN(int t, int u, const korv::Vec3f& h, int p, float& S, float Q, const korv::Mat3f& metric,
            Microstructure_Derivative_Vector* deriv = nullptr);

// Size factor tau for the pattern kind uni with wavelength lambda (2theta),
// T1 (time of flight) or StE1 (energy) in lin: 0.36/pi^2 lambda,
// 2/pi 1e-3 lin, 2/pi 1e-3 lin, else 0.
float Size_Scale(int uni, float lambda, float lin);

// Anisotropic size term L_S of reflection u (wavelength w = 1, 2) of phase p
// in pattern t, arguments as for STRAIN; the parameters are Size1..Size9
// (slots 51..59).  kvec is the reflection's propagation-vector index (0 for
// a fundamental reflection).  Quadratic form, platelet and needle axes,
// selection rules, index conditions or harmonic series by the phase's Str
// and Size_Model.
void Size_Broadening(int t, int u, int w, const korv::Vec3f& h, int p, float& LS, float Q, const korv::Mat3f& metric,
                     Microstructure_Derivative_Vector* deriv = nullptr, int kvec = 0);

// Shift factor e for the pattern kind uni, the caller's scattering-variable
// argument a (tan theta for 2theta), Q and lin (T1 or StE1):
// 2 a/Q 0.01, -0.01 a T1/Q, 0.5 StE1/a 0.01, else 0.
float Shift_Scale(int uni, float a, float Q, float lin);

// The user coefficient of reflection u of pattern t for the shift model 2:
// the value read beside it in the phase's reflection file (Shift_Coef, Irf
// 1 with Sol 1); 0 for a phase whose reflections carry none.
float User_Shift_Coefficient(int t, int u, int p);

// hkl-dependent shift delta of the position of reflection u (wavelength w)
// of phase p in pattern t by the phase's ModS: uniaxial (1, -1), user
// coefficient of the reflection (2: User_Shift_Coefficient), quadratic and
// quartic forms of the Laue class (101 .. 114, -102; slots 64.. and 70..),
// index conditions (-2 .. -10; slots 64..).  Arguments otherwise as for
// STRAIN.
void HKL_Peak_Shifts(int t, int u, int w, const korv::Vec3f& h, int p, float a, float& delta, float Q,
                     const korv::Mat3f& metric, Microstructure_Derivative_Vector* deriv = nullptr);

}  // namespace refine
