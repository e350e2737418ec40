// Lean reflection and point routines of the calculation modes of a
// constant-wavelength pattern: modes 1 and 5 (crystal or profile-matching
// phases of one radiation, no microstructure, codes 5, 7 and 12) and modes
// of 10 and above (every contributing phase of code 7).  They give the
// profile and the derivatives of the general routines and leave out what
// their phases cannot use.
#pragma once

#include "refine_reflections.h"

namespace refine {

using Reflection_Profile_Fn = void (*)(int u, int t, int& gauss_flag, int& lorentz_flag);
using Point_Profile_Fn = void (*)(int j, int t, float x);

// Quantities of reflection u of pattern t in calculation modes 10 and
// above (code 7 with strain, size, hkl shifts, selected reflections and
// propagation vectors), as Reflection_Profile_CW.
void Reflection_Profile_Mode10(int u, int t, int& gauss_flag, int& lorentz_flag);

// Point j (abscissa x) of pattern t in modes 10 and above, as
// Point_Profile_CW.
void Point_Profile_Mode10(int j, int t, float x);

// Reflection u of pattern t in modes 1 and 5 (codes 5, 7, 12; no
// microstructure, shifts, satellites or selected reflections).
void Reflection_Profile_Mode1(int u, int t, int& gauss_flag, int& lorentz_flag);

// Point j of pattern t in modes 1 and 5.
void Point_Profile_Mode1(int j, int t, float x);

// The routines pattern t is evaluated with: the lean pair of its
// calculation mode when every contributing phase fits it, otherwise the
// general pair left in reflection and point.
void Choose_Profile_Routines(int t, Reflection_Profile_Fn& reflection, Point_Profile_Fn& point);

// Pattern t of calculation mode 10 and above evaluated whole, as
// Evaluate_Pattern_Profile does it point by point (after its
// Resolve_Parameter_Kinds and the clearing of YC and the counts): the
// reflections in their order (those Evaluate_Reflections_Mode10 has just
// left when Profile_Cycle.Reflections_Kept names the pattern), then the
// points over Profile_Cycle.Threads
// threads (0: the environment's KORV_THREADS, else the default team of
// Usable_CPUs).  The
// points' terms are added to RJAC and VX in the order of the points, so that
// RJAC, VX, YC, the chi-square sum and the Jacobian rows have the same bits
// whatever the number of threads, and those of the point-by-point routine
// to the rounding of the asymmetric peaks' sums (prof_val_peak).  False
// (nothing done) when the pattern is not evaluated by the routines of those
// modes or the normal matrix is taken in blocks.
bool Evaluate_Pattern_Mode10(int t, int& gauss_flag, int& lorentz_flag);

// The sums of the Bragg R-factors (H. M. Rietveld, J. Appl. Cryst. 2 (1969)
// 65) of the reflections of pattern t, kept by its last whole-pattern
// evaluation when Profile_Cycle.Reflection_R_Sums was set: for reflection k
// (index k) its peak position X, C = sum of s and O = sum of s (y - b) / yc
// over the points whose range holds it, s = dx Omega A its profile with the
// asymmetry times the step (the step before it at the last point), and s
// alone where |yc| <= 1e-6 Ymax.  The points' terms are summed by blocks of
// points and the blocks' sums added in the blocks' order: the same bits for
// any number of threads.  Returns the last reflection a point reached (the
// later ones reach none), 0 when the last evaluation of the pattern kept
// none or its reflections have moved since, or when a value the sums take
// at the time of the R-factors has changed since (the cycle's shifts of the
// pattern's values or of a phase's asymmetry, axial divergence or zero
// shifts): the R-factors are then summed afresh.
int Kept_Reflection_R_Sums(int t, const double*& X, const double*& C, const double*& O);

// The same evaluation's further terms, when it had Final_R_Terms set: for
// reflection k, V = sum of (s / yc)^2 var (the variance of the observed
// share; none where |yc| <= 1e-6 Ymax), N the points with s != 0 and L the
// last of them.  nref 0 when Kept_Reflection_R_Sums has none or the values of
// the pattern or of its phases are no longer those of the evaluation.
struct Kept_R_Terms {
  int nref = 0;
  const double *X = nullptr, *C = nullptr, *O = nullptr, *V = nullptr;
  const int *N = nullptr, *L = nullptr;
};
Kept_R_Terms Kept_Reflection_R_Terms(int t);

// Reflections 1 .. nref of pattern t by Reflection_Profile_Mode10, in
// their order or split over the threads as Evaluate_Pattern_Mode10 splits
// them, leaving what that routine called for each in turn leaves: the
// reflections' arrays, the last MaxOVERL ring rows, DERIV of the last, the
// listing lines of clamped widths in order and the flags.  False (nothing
// done) when Evaluate_Pattern_Mode10 would not evaluate the pattern.
bool Evaluate_Reflections_Mode10(int t, int nref, int& gauss_flag, int& lorentz_flag);
// The intensity factors (REFS(., 3)) of the reflections
// Evaluate_Reflections_Mode10 left for pattern t read again, after a change
// of their corrections; nothing when its table holds another pattern.
void Refresh_Mode10_Intensity_Factors(int t);
// The reflections Evaluate_Reflections_Mode10 left for pattern t moved in
// the order the last Sort_Pattern_Reflections gave them (with the magnetic
// intensities, which the sort leaves), as that pass would leave them in the
// new order: every reflection's values are its own.  False when the pass
// did not leave pattern t's or the last sort was not of pattern t (nothing
// moved).
bool Move_Kept_Reflections(int t);

// The CPUs the calling thread may run on (its affinity mask), else the
// machine's.  With no count of threads asked for (Profile_Cycle.Threads,
// KORV_THREADS), the team is as many threads as the process had CPUs at its
// first pass, fewer while the passes find the machine busy.
int Usable_CPUs();

// body(ctx, lo, hi) over points 1 .. n in consecutive ranges, as many as
// the threads of the team the patterns are evaluated by (one range on a
// small pattern), taken by the threads as they come; returns when every
// range is done.  For work that is the same
// point by point whatever the ranges.
void Split_Point_Range(int n, void* ctx, void (*body)(void* ctx, int lo, int hi));
// The same over items 1 .. n with at least grain items per range.
void Split_Range(int n, int grain, void* ctx, void (*body)(void* ctx, int lo, int hi));
// body(ctx, lo, hi) over items 1 .. n in chunks of `chunk` items that the
// threads take as they come: for items of unequal costs, each with results of
// its own.  A stop raised in a chunk reaches the caller (chunks not yet taken
// are not done).
void Split_Chunks(int n, int chunk, void* ctx, void (*body)(void* ctx, int lo, int hi));

}  // namespace refine
