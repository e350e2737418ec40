// Bragg R-factor, RF-factor and magnetic R-factor of every phase in every
// pattern.  Observed integrated intensities are apportioned from the observed
// profile in the ratio of each reflection's calculated profile to the
// calculated Bragg intensity at each point (H. M. Rietveld, J. Appl. Cryst. 2
// (1969) 65-71).  Free intensities (profile matching, |Jbt| = 2) take one
// step of their extraction by the weighted fit of the pattern.
#pragma once

#include <functional>

#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine {

struct Phase_R_Hooks {
  // Profile value of reflection r of pattern n at abscissa x with its peak at
  // X (the profile set up for the reflection as the profile model does).
  std::function<float(int n, int r, float x, float X)> profile_value;
  // Background of point i of pattern n; without it BK(i, n).
  std::function<float(int n, int i)> background;
  // Phases whose data are integrated intensities (pattern, phase, cycle).
  std::function<void(int n, int p, int cycle)> integrated;
  // Weight of point i of pattern n in the fit at calculated count yc
  // (background included); without it 1.
  std::function<double(int n, int i, float yc)> weight;
  // Reflections on several threads: shared_profile(n, p) says whether
  // profile_values serves phase p of pattern n; profile_values(n, r, X, x,
  // phi, m) then gives profile_value at x[0..m) into phi, and runs on
  // several threads at once for different reflections, which split(n,
  // chunk, ctx, body) spreads (background and weight run there too).
  std::function<bool(int n, int p)> shared_profile;
  std::function<void(int n, int r, float X, const float* x, float* phi, int m)> profile_values;
  void (*split)(int n, int chunk, void* ctx, void (*body)(void* ctx, int lo, int hi)) = nullptr;
  // The sums of the reflections of pattern n that the pass which computed
  // its profile kept: for reflection r, its peak position X[r] and the sums
  // over its points of s = dx phi, C[r], and of s (y - b) / yc, O[r]; the
  // count of reflections kept (those after it have no points), 0: none
  // (the profile is then taken again at every point).  Not for free
  // intensities.
  std::function<int(int n, const double*& X, const double*& C, const double*& O)> kept_sums;
  // Free intensities (|Jbt| 2) take their extracted values.
  bool free_intensities = true;
  // Neither listing nor screen lines, no stored R-factor.
  bool quiet = false;
};

// Sums of one phase in one pattern.
struct Phase_R_Sums {
  double Io = 0, Fo = 0, dI = 0, dF = 0;
};

// Adds one reflection: calculated intensity sum_c F_r, observed max(1e-8,
// F_r sum_o); |F| = sqrt|I / (refs3 S)| (0 when refs3 S is 0).  Returns the
// ratio I_obs / I_calc (1 when I_calc <= 1e-8).
float Add_Reflection_To_R_Sums(Phase_R_Sums& s, float Fr, float sum_c, float sum_o, float refs3, float scale);

// R_B = 100 dI / max(1, Io) and R_F = 100 dF / max(1, Fo).
void R_Factors_Of_Sums(const Phase_R_Sums& s, float& r_bragg, float& r_f);

// For every pattern in use: the R-factors of each phase, stored as R_Bragg of
// the phase in the pattern and listed (listing: also to the listing unit).
// The step of the last point is the step before it.
void Phase_R_Factors(bool listing, int cycle, const Phase_R_Hooks& hooks, Job_Model_Type& job = Job,
                     Run_Arrays_Type& ra = Run_Arrays, int listing_unit = 7);

}  // namespace refine
