// Agreement indices of a powder pattern: profile sums over all non-excluded
// points and over the points with Bragg contributions, R-factors, chi-square,
// Durbin-Watson statistic, Poisson deviance, the background-corrected
// ("conventional") factors, and the Berar-Lelann factor for serially
// correlated residuals (J.-F. Berar and P. Lelann, J. Appl. Cryst. 24 (1991)
// 1-5; J.-F. Berar, NIST Special Publication 846 (1992) 63).
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace refine {

inline constexpr int Max_Fit_Patterns = 80;

struct Fit_Point_Set {
  float SumYdif = 0, SumYobs = 0, SumYcal = 0, SumwYobsSQ = 0, Residual = 0;
  float SumYnet = 0, SumwYnetSQ = 0, Deviance = 0, Deviance_Correction = 0, DW_Stat = 0;
  float Rp = 0, Rwp = 0, Rp_Conv = 0, Rwp_Conv = 0;
  float N_Minus_P = 0, Rexp = 0, Chi2 = 0, Dev_Star = 0, DW_Exp = 0, N_Sigma_GoF = 0;
  float Rexp_Conv = 0;
};

struct Pattern_Fit_Statistics_Type {
  int N_Points = 0;        // non-excluded points (profile calculation)
  int N_Bragg_Points = 0;  // of those, points with contributing reflections
  Fit_Point_Set all_points, bragg_points;
  float Scor = 0;          // Berar-Lelann factor of the last final pass
};

// One entry per pattern, 1..Max_Fit_Patterns.
extern korv::Array1<Pattern_Fit_Statistics_Type> Pattern_Fit_Statistics;
void Clear_Pattern_Fit_Statistics();

// The points of one pattern as the profile calculation leaves them.
// ybragg is the calculated Bragg intensity without background; code the
// packed contributing-reflection code (0 or packing_modulus: none).
struct Fit_Points {
  int n = 0;
  const korv::Array1<float>* x = nullptr;
  const korv::Array1<float>* yobs = nullptr;
  const korv::Array1<float>* ybragg = nullptr;
  const korv::Array1<float>* var = nullptr;
  const korv::Array1<float>* bg = nullptr;
  const korv::Array1<int>* code = nullptr;
  int packing_modulus = 0;
  // Excluded regions in the scattering variable.
  int n_excluded = 0;
  const korv::Array1<float>* exc_lo = nullptr;
  const korv::Array1<float>* exc_hi = nullptr;
  bool constant_step = false;
  float x_first = 0, step = 0;
  // Runs body over points 1 .. n in ranges, on several threads when the
  // caller has them (null: one range here).
  void (*split)(int n, void* ctx, void (*body)(void* ctx, int lo, int hi)) = nullptr;
};

// Point index of a scattering value: int((limit - first)/step + 1.5) with a
// constant step, else the interval of the limit in x.
int Excluded_Point_Index(const Fit_Points& p, float limit);
bool Point_Excluded(const Fit_Points& p, int i);

// Fills the sums and R-factors of both point sets of pattern `pattern`; when
// cycle == ncy or pass_code == 123 also Scor, written to the summary and the
// listing units (when connected).
void Accumulate_Pattern_Statistics(int pattern, const Fit_Points& p, int cycle, int pass_code, int ncy,
                                   int listing_unit = 7, int summary_unit = 8);

// The Berar-Lelann factor of the points with contributing reflections.
float Berar_Lelann_Factor(const Fit_Points& p, float bragg_residual);

// N-P, Rexp, Chi2, Dev*, DW_Exp and the N-sigma of the goodness of fit of both
// point sets, each pattern charged n_refined/n_patterns parameters.
void Expected_Reliability_Factors(int pattern, int n_refined, int n_patterns);

// Rexp_Conv of a point set and the Chi2 that goes with it.
float Conventional_Chi2(Fit_Point_Set& s);

// The name of the first figure of the pattern's statistics that is not a
// finite number ("Chi2", "Deviance", ...; "Bragg" before the name for the
// points with reflections), empty when every figure is finite.  A single-
// precision count can be finite while a sum over the points overflows.
std::string Non_Finite_Fit_Figure(int pattern);

// Units and run items of the reliability-factor blocks.
struct Reliability_Listing {
  int out = 7, sum = 8, rpa = 2;
  int n_refined = 0, n_patterns = 1, ncy = 1;
  float condition = 0;  // of the last solution of the normal equations
  bool rpa_lines = false;
};

// The background-corrected expected R-factor and chi-square of both point
// sets of the pattern, and its reliability-factor blocks: with list_cycle to
// the listing, with final_pass to the summary (and the results file), the
// all-points factors to the message window on every call.  method is "L.S."
// or "M.L.".  A set without points shows a goodness of fit of 0.
void Pattern_Reliability_Factors(int pattern, bool list_cycle, bool final_pass, int cycle, std::string_view method,
                                 const Reliability_Listing& lst = {});

}  // namespace refine
