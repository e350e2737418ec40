// Normalised peak functions of the refinement program, selected by the
// profile-function code Npr of a phase in a pattern, with the logarithmic
// derivative the derivative chain of the point routines needs.  Single
// precision; the shared state is valid for the program's single thread only.
#pragma once

#include "korv_arrays.h"
#include "korv_powderprofiles_finger.h"

namespace refine {

inline constexpr int Max_Profile_Code = 13;

// Inputs and outputs of Profile_Value.  A caller sets every input it relies
// on right before each call: other callers change them.
struct Profile_State_Type {
  int phase = 1;            // phase of the reflection (selects eta_m, eta_right, Pearson VII constants)
  bool use_asym = false;    // axial-divergence asymmetry (codes 7, 12)
  bool use_hps = false;     // second switch of the asymmetric shape, false on constant-wavelength paths
  float delta = 0.0f;       // point minus peak position, in the scattering variable
  float fwhm = 0.0f;        // H (code 11: the left width)
  float fwhm_right = 0.0f;  // right width of code 11
  float dprdx = 0.0f;       // out: -(dOmega/dq)/Omega, q = (delta/H)^2
  float x3 = 0.0f, y3 = 0.0f, d3 = 0.0f;  // tripled pseudo-Voigt (code 4)
  float s_l = 0.0f, d_l = 0.0f;           // axial divergence S/L, D/L (codes 7, 12)
  float tth_point = 0.0f, tth_peak = 0.0f;
  float dprdt = 0.0f, dprdg = 0.0f, dprde = 0.0f, dprds = 0.0f, dprdd = 0.0f;  // out (codes 7, 12)
  // Time-of-flight shape values (codes 9, 10, 13): rise and decay constants,
  // total FWHM and mixing of the pseudo-Voigt, kappa and d of the reflection
  // (code 13), and the Gaussian variance (kept for the callers).
  float tof_alpha = 0.0f, tof_beta = 0.0f, tof_fwhm = 0.0f, tof_eta = 0.0f;
  float tof_kappa = 0.0f, tof_dsp = 0.0f, tof_sigma = 0.0f;
};
extern Profile_State_Type Profile_State;

// Numerical profile of code 8: nx abscissae (units of H, ascending) and np
// profiles of nx values, each tabulated at the 2theta of Tth (ascending).
inline constexpr int Max_Numerical_Abscissae = 150;
inline constexpr int Max_Numerical_Profiles = 25;
struct Numerical_Profile_Type {
  int nx = 0, np = 0;
  korv::Array1<float> X = korv::Array1<float>(Max_Numerical_Abscissae, 0.0f);
  korv::Array2<float> P = korv::Array2<float>(Max_Numerical_Abscissae, Max_Numerical_Profiles, 0.0f);  // P(i, j)
  korv::Array1<float> Tth = korv::Array1<float>(Max_Numerical_Profiles, 0.0f);
};
extern Numerical_Profile_Type Numerical_Profile;

// Value of peak function `code` of the reflection at position `position`
// (2theta, code 8 only) at q = (delta/H)^2, for pattern t.  Reads
// Profile_State, eta_m = Cur_Shape1 and eta_right = Cur_Shape2 of
// Job.Patterns(t).Phase(phase) and its Pearson VII constants; writes dprdx
// (and the five derivatives of codes 7 and 12).  A code outside 0..13 stops
// the run (" Illegal profile function request").
float Profile_Value(int t, int code, float q, float position);

// What Profile_Value reads of the phase for a reflection: eta_m and
// eta_right (Cur_Shape1, Cur_Shape2), the Pearson VII constants (code 6),
// and for codes 7 and 12 an axial-divergence set-up of the reflection kept
// by the caller, made as prof_val makes its own (none: prof_val and its
// cache).
struct Peak_Shape_Values {
  float eta = 0.0f, eta_right = 0.0f;
  const korv::Vec<float, 7>* pvii = nullptr;
  const korv::Axial_Peak* axial = nullptr;
  const korv::Axial_Nodes* nodes = nullptr;
};
// Profile_Value with the state s and the shape values given.  Reads nothing
// else of the job but the bank angle (code 13) and the numerical profile
// (code 8): with a kept set-up for codes 7 and 12, threads may call it at
// once, each with a state of its own.
float Profile_Value_Of(Profile_State_Type& s, int t, int code, float q, float position,
                       const Peak_Shape_Values& shape);

// Pearson VII constants c1..c7 (PVII_Coef) of (Profile_State.phase, t) from
// m = eta_m, with R(m) = Gamma(m)/Gamma(m - 1/2) from the table and the
// recursion Gamma(u + 1)/Gamma(u + 1/2) = R(u) u/(u - 1/2).  m below 0.6
// (or not a number) stops the run.
void Pearson_VII_Value(int t);
// The same for an exponent m, into c(1..7); false when m < 0.6.
bool Pearson_VII_Constants(float m, korv::Vec<float, 7>& c);

// Terms of the Gaussian-derivative asymmetry correction: returns
// e = exp(-z^2), with Fa = 2 z e and Fb = Fa (4 z^2 - 3).
float Gauss_Asymmetry_Terms(float z, float& Fa, float& Fb);

// One derivative of the tripled pseudo-Voigt (code 4) before the division by
// H, for the state's delta, fwhm, x3, y3, d3 and eta_m of (phase, t):
// 1 d/deta, 2 d/dX, 3 d/dY, 4 d/dD.  Other selectors leave out unchanged.
void Tripled_PV_Derivatives(int t, int selector, float& out);

// sqrt(max(0, v'Mv) f) for a symmetric 6 x 6 M of which the diagonal and the
// upper triangle are read.
float Quadratic_Form_Sigma(const korv::Array2<float>& M, const korv::Vec<float, 6>& v, float f);

}  // namespace refine
