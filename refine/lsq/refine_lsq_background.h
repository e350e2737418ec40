// Background of a powder pattern recomputed at every least-squares cycle from
// the refined values of the pattern (Pattern_Values, slots 14 on): linear
// interpolation between refined background points, the 12-term polynomial,
// a Chebyshev or a Fourier cosine series, Debye-like sin(Qr)/(Qr) terms and
// user-given background profiles, clipped to [0, Ymax] in a refinement.
#pragma once

#include "korv_arrays.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine {

// What the background needs of one pattern besides its record.
struct Background_Frame {
  int n_points = 0;
  float x_min = 0, x_max = 0;  // first and last scattering variable
  float step = 0;
  bool regular_step = false;
  float lambda1 = 0;           // constant wavelength (Uni 0)
  float kd = 0;                // d-spacing constant (Uni 1 and 2)
  // Additional background profiles F(point, profile), n_profiles of them.
  const korv::Array2<float>* profiles = nullptr;
  int n_profiles = 0;
  // Runs body over points 1 .. n in ranges, on several threads when the
  // caller has them (null: one range here).
  void (*split)(int n, void* ctx, void (*body)(void* ctx, int lo, int hi)) = nullptr;
};

// The frame of pattern ipat from its record and the scattering variables
// txv(1..NPTS, ipat).
Background_Frame Background_Frame_Of(const Refine_Pattern_Type& pat, const korv::Array2<float>& txv, int ipat);

// Before the first cycle: Bkg_Recalc = (Nba = 0) or (sign -1 and Nba 1, 3, 4
// or 5) or refined heights; Bkg_From_File = (Nba = 1 with sign +1).
void Set_Background_Flags(Refine_Pattern_Type& pat);

// BK(1..n_points, ipat) of the pattern from its refined values.  With refined
// background points the interpolation starts at the point nearest the first
// position (held at n_points when the position lies past the data); the point
// added at x_max takes the last height without touching the pattern's slots.
// A point beyond the last position keeps its background.  Every point is
// computed alone (split over ranges when the frame has a split and, for the
// interpolation, the points are in increasing order), so a split gives the
// bits of one range.
void Pattern_Background(const Refine_Pattern_Type& pat, const Background_Frame& frame, const korv::Array2<float>& txv,
                        korv::Array2<float>& bk, int ipat);

// At the start of a cycle: BK of every pattern in use that is a powder
// pattern with Bkg_Recalc, from TXV of the run arrays.  profiles, when given,
// holds F(point, profile, pattern) of the additional background profiles,
// added for the patterns with bit 1 of MORE (MORE 2 or 3);
// split, when given, is the frames' split.
void Cycle_Backgrounds(Job_Model_Type& job = Job, Run_Arrays_Type& ra = Run_Arrays,
                       const korv::Array3<float>* profiles = nullptr,
                       void (*split)(int n, void* ctx, void (*body)(void* ctx, int lo, int hi)) = nullptr);

}  // namespace refine
