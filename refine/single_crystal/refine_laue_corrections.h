// Corrections of Laue (and monochromatic multi-set) integrated intensities:
// Ical = scale CORR F^2 with CORR = Lp Flux Abs Eff Ext, the extinction of
// the phase, the incident spectrum and the detector efficiency of the
// pattern, with d ln CORR / dX of their refined parameters, and the table of
// the factors of each observation for the correction file.
#pragma once

#include <vector>

#include "korv_arrays.h"

namespace refine {

// One row of the correction table: wavelength, flux, absorption,
// efficiency, extinction and the integer indices.
struct Laue_Correction_Row {
  float Lambda = 0.0f, Flux = 1.0f, Absorption = 1.0f, Efficiency = 1.0f, Extinction = 1.0f;
  int h = 0, k = 0, l = 0;
};
extern std::vector<Laue_Correction_Row> Laue_Correction_Table;  // row R at [R - 1]
extern int Laue_Correction_Rows;  // rows the last phase of the last intensity pass filled

// Sizes the table to rows rows, every row at its initial values.
void Allocate_Laue_Correction_Table(int rows);

// Pattern slots of the efficiency coefficients eff_1..eff_12 and of the
// flux parameters flux_1.. (Chebyshev coefficients or histogram values).
inline constexpr int Slot_Eff1 = 1;
inline constexpr int Slot_Flux1 = 41;
inline constexpr int Max_Flux_Chebyshev = 60;

// T_i(x), the Chebyshev polynomials of the first kind by their recurrence
// T_0 = 1, T_1 = x, T_(i+1) = 2 x T_i - T_(i-1) (cos(i arccos x) on
// [-1, 1], finite beyond).
double Chebyshev_T(int i, double x);

// The incident spectrum of a histogram of n points W(1..n) (ascending) with
// values F(1..n) at wavelength lambda: the linear interpolation in the
// segment of lambda, t its fraction along the segment and j its first point.
// False (v = 1) when lambda lies outside [W(1), W(n)] or n < 2.
bool Incident_Spectrum_Interpolate(const float* W, const float* F, int n, float lambda, float& v, float& t, int& j);

// CORR(r, p) of observation r of phase ph in pattern p: hkl its indices
// (plus k), s = sin(theta)/lambda, lambda its wavelength, F2 its calculated
// F^2, R its row of the correction table (0: none).  Assigns DERIV of the
// refined extinction, flux and efficiency parameters: d ln CORR / dX times
// the parameter's multiplier.
void Laue_Corrections(int p, int r, int ph, const korv::Vec3f& hkl, float s, float lambda, float F2, int R);

}  // namespace refine
