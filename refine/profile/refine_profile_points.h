// Per-point profile of a constant-wavelength powder pattern: which
// reflections reach each point, the calculated peak sum with its
// derivatives, the point's terms of the normal equations, and the
// whole-pattern evaluation in the order the least-squares cycle binds to
// (every reflection computed once, in increasing order, before the first
// point that needs it).
#pragma once

#include <cstdint>

#include "korv_arrays.h"

namespace refine {

// KR_First of a point inside an excluded region: the point is not evaluated.
inline constexpr int Excluded_Point_Mark = -1;

// Orders the contributing reflections of pattern t (n points): sorts the
// reflections by position when the job has more than one phase, writes
// KR_First(j, t) and KR_Last(j, t) (0, 0: no reflection; Excluded_Point_Mark
// for an excluded point), and checks the overlap (more than MaxOVERL
// reflections at a point), that some point has a reflection, and that the
// asymmetry and preferred-orientation parameters can act.  A failed check
// ends the run through the stop box.  True when the sort moved a
// reflection.
bool Order_Contributing_Reflections(int t, int n);

// Whether some reflection of pattern t (n points) now reaches a point its
// window did not reach at the pattern's last ordering: the zero, the cell
// or the widths have moved it since, and the ranges must be ordered again
// for every point to take every reflection whose window covers it.  True
// when the pattern has not been ordered since Forget_Reflection_Windows or
// its points or reflections are not those of the ordering.
bool Reflection_Windows_Moved(int t, int n);
// Drops the windows of every pattern's last ordering (a new run).
void Forget_Reflection_Windows();

// Kinds of refined parameters, by the peak quantity they move.
enum class Param_Kind : std::uint8_t {
  Intensity,
  Position,        // moves the peak (zero, displacements)
  Bragg_Position,  // moves 2theta_k (hkl shifts), and with it the mixing
  Bragg_Angle,     // moves theta itself (cell, wavelength, k-vectors): 2theta_k, mixing, widths and asymmetry
  Energy_Scale,    // E1 of an energy-dispersive pattern: the peak with E0 = E1/d, and the widths and mixing of E0
  Gauss_Width,   // U, V, W (and second-wavelength twins), GauSiz
  Gauss_Left,    // U, V, W of the split pseudo-Voigt (left side)
  Gauss_Right,   // Ur, Vr, Wr (right side)
  Strain,
  Strain_Mixing, // xi
  Lorentz_Width, // Y (code 7)
  Size,          // size parameters (code 7)
  Lorentz_Slope, // X (code 7)
  Shape,         // Shape1, X, Y, Etar0, Xr by code
  Shape_Right,   // Etar0, Xr of the split pseudo-Voigt
  Asy1, Asy2, Asy3, Asy4,
  Axial_S, Axial_D,  // S_L, D_L (codes 7, 12)
  Shp1, Shp2,        // extra Gaussian terms (code 11)
  Tripled_X, Tripled_Y, Tripled_Shp1, Tripled_Shp2,  // code 4
  Rise, Decay,       // constants of the back-to-back exponentials (time of flight)
  Kappa,             // mixing constant of the Ikeda-Carpenter pulse (time of flight, code 13)
  Background,
  Inert,             // moves nothing at the point (a selected-reflection value the code ignores)
  Count
};

// Kinds of parameters 1..N per phase of pattern t, resolved from the
// parameter numbers of the phase and pattern slots.
void Resolve_Parameter_Kinds(int t);
Param_Kind Parameter_Kind(int j, int phase);

// Derivatives of one reflection k (ring row r, selected-reflection slot s,
// 0 for none) at a point whose peak is the Thompson-Cox-Hastings
// pseudo-Voigt of HALFG and HALFL, for pattern t after
// Resolve_Parameter_Kinds: DERIV(j) += DERSTO(r, j) V c_j with V the value
// factor (Scale Omega REFS3 of the point), c_j the sensitivity of ln Omega
// to the quantity parameter j moves (from the derivatives Profile_Value
// left in Profile_State), divided by m; a1, a2 the asymmetry sensitivities
// of Asy1/Asy3 and Asy2/Asy4.  With no_size the size parameters count as
// intensity parameters.  Nothing is added when Omega m <= 1.0e-6.
void PV_Point_Derivatives(int t, int k, int r, int s, float V, float omega, float a1, float a2, float m,
                          bool no_size);

// Derivatives of one reflection (ring row r, selected-reflection slot s, 0
// for none) at a point of calculation modes 1 and 5, whose peak is one
// pseudo-Voigt of width H and mixing eta, after Resolve_Parameter_Kinds(t):
// DERIV(j) += DERSTO(r, j) V c_j, c_j the sensitivity of the parameter's
// class from the derivatives Profile_Value left in Profile_State (phase,
// H, delta and the asymmetry switch there too), divided by omega m.  The
// point routine of those modes passes, for a peak of code 12, V = Omega A
// Scale REFS3, a1 = Fa and a2 = Fb of the Gaussian-derivative asymmetry,
// b = 1 - A and m = A, A its factor.
// Nothing is added when omega m <= 1.0e-10.
void Mode1_Point_Derivatives(int t, int r, int s, float V, float omega, float a1, float a2, float b, float m);

// Per-pattern state of an evaluation: the pattern weight in the normal
// equations (default 1), the current point's range, point counts and the
// chi-square sum of the pattern.
struct Profile_Cycle_Type {
  korv::Array1<float> Pattern_Weight = korv::Array1<float>(80, 1.0f);
  int First = 0, Last = 0;
  int Points_With_Range = 0, Points_With_Reflections = 0;
  double Chi2_Sum = 0.0;   // sum of w (y - yc - b)^2 of the last evaluation
  bool Normal_Equations = true;  // add the points' terms to RJAC and VX
  // > 0: RJAC takes the points' terms in blocks of this many points (a
  // symmetric rank-k update per block; every evaluation flushes its last
  // block), 0: point by point.
  int Block_Rows = 0;
  // When set (points x N), row j receives DERIV(1..N) of point j.
  korv::Array2<float>* Jacobian = nullptr;
  // Threads of the point loop of the patterns evaluated whole
  // (Evaluate_Pattern_Mode10); 0: KORV_THREADS from the environment, else
  // the CPUs the process may use, fewer while the machine is busy
  // (Usable_CPUs).
  int Threads = 0;
  // Doubles of the partial sums of the normal equations the whole-pattern
  // evaluation holds at once (its points go in blocks of 64 and the blocks
  // in slabs that fit); 0: 2^21 (16 MB).
  int Partial_Sums_Limit = 0;
  // Pattern whose reflections Evaluate_Reflections_Mode10 has just computed
  // and whose values and order nothing has changed since: its next
  // Evaluate_Pattern_Mode10 takes them from that pass rather than computing
  // them again, and clears this (0: none).
  int Reflections_Kept = 0;
  // Reflections the ordering moves are moved in the table of that pass
  // (false: computed again).
  bool Move_Kept_Reflections = true;
  // The whole-pattern evaluations also keep each reflection's sums of the
  // Bragg R-factors (Kept_Reflection_R_Sums).
  bool Reflection_R_Sums = false;
  // With Reflection_R_Sums, also the further terms of the final R-factors
  // (Kept_Reflection_R_Terms): set for the pass of the values the final
  // output writes.
  bool Final_R_Terms = false;
  // The final R-factors take those sums where they are of the values now
  // (false: summed again over every reflection's window).
  bool Final_R_From_Kept_Sums = true;
};
extern Profile_Cycle_Type Profile_Cycle;

// Calculated peak sum at point j (abscissa x) of constant-wavelength pattern
// t into YC(j, t) from the current range, its derivatives into DERIV and,
// for a refinement (|Job| < 2), the point's terms into the upper triangle of
// RJAC and into VX.
void Point_Profile_CW(int j, int t, float x);

// Adds the points held in the current block to RJAC (nothing when the block
// is empty).  The pattern evaluations call it at their end; a driver that
// calls the point routines itself calls it after its last point.
void Flush_Normal_Block();

// The whole pattern t in the binding order: Resolve_Parameter_Kinds, then
// point by point the reflections of its range not yet computed and the
// point.  The flags are those of Reflection_Profile_CW.  Clears YC and the
// pattern's chi-square sum first.
void Evaluate_Pattern_Profile(int t, int& gauss_flag, int& lorentz_flag);

// Weight of point j of pattern t in the normal equations, by the pattern's
// Iwg, with yc the calculated value (peaks and background) of the point;
// Iwg 1 stores the variance it forms back into VAR.  0 when the variance
// is not positive.
double Point_Weight(int j, int t, float yc);

// Value of reflection k at point i of constant-wavelength pattern t, with
// the computed quantities of the reflection; no derivatives.  Also stored in
// value.
float Point_Reflection_Value_CW(int i, int k, int t, float& value);

}  // namespace refine
