// Analysis of a refinement at the end of a run: which refined parameters are
// global, profile, propagation-vector or intensity-affecting in a pattern,
// which of them appear in tables of another kind (correlated by
// construction), and the verdict on the fit from the reduced chi-square and
// the average Bragg R-factor.
#pragma once

#include <string>
#include <vector>

#include "korv_arrays.h"
#include "refine_job_model.h"

namespace refine {

// Class of a refined parameter in a pattern: 0 not found, 1 global (the
// pattern's own slots), 2 profile, 3 propagation vector, 4 intensity-
// affecting (atom slots, and the preferred-orientation slots 12 and 13).
struct Parameter_Classes {
  std::vector<int> Class;         // 1..n (index 0 unused)
  std::vector<int> Phase;         // the phase in which the class was found (0 global or none)
  std::vector<int> Appearances;   // entries equal to the parameter in all tables
  std::vector<int> Distinct;      // entries in a table of another kind than its class
  int N_Global = 0, N_Profile = 0, N_Intensity = 0;
  std::vector<int> Nprofp, Nintdp;  // per phase (index 0 unused)
  bool Preferred_Orientation = false;
};

// Classification of parameters 1..n_refined in pattern ip: the first table
// holding a parameter decides its class, searched in the order pattern
// slots; then phase by phase its profile slots, its propagation-vector
// components and the 64 slots of each of its atoms.
Parameter_Classes Classify_Refined_Parameters(int ip, int n_refined, const Job_Model_Type& job = Job);

// Effective number of reflections, accounting for resolution: reflection r
// (observed position P, FWHM H, phase ph) counts x(ph) / A_p, A_p the sum of
// x over the reflections within P +- p H (r itself included, at least 1),
// for p = 1, 1/2, 1/4; per phase the same with the reflections of its own
// phase.  x(ph) is the phase's fraction of the total integrated intensity.
// With a list of candidates, the reflections near r are the candidates
// first..last of r (1-based: those contributing to the point nearest r's
// position) that are neighbours (of the first wavelength, in the lists),
// counted or not; without one, the reflections of refl themselves.
struct Analysis_Reflection {
  float position = 0.0f, fwhm = 0.0f;
  int phase = 0;
  int first = 1, last = 0;  // candidate range of a counted reflection
  bool neighbour = true;    // a candidate that can be near another
};
struct Effective_Reflections {
  korv::Vec3f E{};                      // p = 1, 1/2, 1/4
  int N = 0;                            // reflections counted
  std::vector<korv::Vec3f> Enref;       // per phase (index 0 unused)
  std::vector<int> Nref;
};
Effective_Reflections Count_Effective_Reflections(const std::vector<Analysis_Reflection>& refl,
                                                  const std::vector<float>& x,
                                                  const std::vector<Analysis_Reflection>* candidates = nullptr);

// The closing lines of the analysis from the reduced chi-square, the
// weighted average Bragg R-factor, the eclectic ratio (effective reflections
// at p = 1/2 per intensity parameter), the number of parameters correlated
// by distinct kind and the preferred-orientation flag (of a |Job| 1 pattern).
// Each warning or verdict is one or more lines, in the order they are
// written.
std::vector<std::string> Refinement_Verdict(float chi2, float rb_avg, float eclectic_ratio, int distinct_count,
                                            bool preferred_orientation_warning);

// The analysis of pattern ip at the end of a run, to the summary (and the
// results file when Rpa > 0) of Shift_Results.units: global indicators
// (range of the reflections, average FWHM, residual sums by quarter, the
// expected Rp from Poisson-simulated counts, weighted R-factors, effective
// reflections against intensity parameters), per-phase indicators, the
// analysis of the standard deviations (degrees of freedom, chi-square from
// integrated intensities, SCOR after Berar-Lelann, Pawley and Scott), the
// correlated parameters and the verdict.  S, RB, RF and I hold per phase
// (index 1..) its weighted integrated-intensity residual, Bragg R, RF and
// summed intensity in the pattern.  A zero total intensity leaves the
// fractions 0; a Scott denominator E_p - Nint of 0 and a chi-square of 0 are
// listed as 0.  Observed positions of time-of-flight patterns are Zero +
// Dtt1 d + Dtt2 d^2 (the instrument file's terms included; the two-branch
// profile's own position for Npr 10), of energy patterns Zero + Dtt1/d +
// Dtt2/d^2; their s = 1/d is Dtt1/t or t/Dtt1, and the sharpest
// reflection's DQ and Dd/d take the relative width H/t.  Points without
// reflections count when the background is a model (the all-points flag,
// the pattern's Bkg_Recalc); a reflection is excluded within Wdt x
// Excl_Margin_Factor x FWHM of an excluded region; phases whose
// Reflections_Kept_Out is set are left out.
void Analyse_Refinement(int ip, int nph, int n_refined, const std::vector<float>& S, const std::vector<float>& RB,
                        const std::vector<float>& RF, const std::vector<float>& I, const Job_Model_Type& job = Job);

}  // namespace refine
