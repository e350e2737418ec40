// Background of a point of a powder pattern, and the derivatives of the
// point's background with respect to the refined background coefficients.
#pragma once

#include "korv_arrays.h"
#include "refine_job_model.h"

namespace refine {

// Background of point i of pattern t: the background column, or for a
// background read from a file and transformed (Nba 1, sign +1)
// a BackRead[(1 + c) x + d] + b with a, b, c, d the pattern slots 14 .. 17,
// BackRead interpolated linearly in the column (extrapolated from the end
// intervals).
float Point_Background_Value(int i, int t);

// Adds to d the derivatives of the background of point i (abscissa x) of
// pattern t with respect to its refined coefficients, times their
// multipliers: interpolated background points (Nba >= 2, sign +1), the
// polynomial (Nba 0, and 1 or 3 with sign -1), the cosine series (Nba 4,
// sign -1), the Chebyshev series (Nba 5, sign -1) and the transformed file
// background (Nba 1, sign +1).  The interval of the background points is
// located for every point.  The Debye-like terms of Nba 1 with sign -1 and
// the coefficients of the additional background profiles follow the basis
// functions of their values.
void Add_Background_Derivatives(int i, int t, float x, korv::Array1<float>& d);

// Whether pattern pat has a refined background coefficient: Bkg_Refinable,
// or a refined coefficient of its additional background profiles.
bool Background_Refined(const Refine_Pattern_Type& pat);

// Low-pass filter of values(1..n) in place: the array is padded with zeros
// to b, the smallest power of two (at least 2) not below int(n + 2 window),
// the first b/2 values are transformed with the packed real transform,
// harmonic j is weighted by max(0, 1 - j^2 (window/b)^2)/(b/2) (every
// harmonic after the first vanishing weight by 0), and transformed back.
// The result is half the filtered data.  A b beyond the capacity of values
// ends the run (" => Too many points for Fourier filtering!") before
// anything is written.
void Fourier_Low_Pass_Filter(korv::Array1<float>& values, int n, float window, int capacity);

// Background of pattern t adjusted by the smooth part of its residual: the
// residual y - YC - B of every point outside the excluded regions is
// filtered (n = 2 NPTS, the pattern's FWINDOW) in a work array of length
// work_length, and twice the result is added to the background column.
void Fourier_Filter_Background(int t, int work_length);

}  // namespace refine
