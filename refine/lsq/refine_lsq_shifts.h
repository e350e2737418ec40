// Shift application and the phase results of a least-squares cycle: every
// refined value of the job moves by R m VX(n) (R the relaxation factor of its
// kind, m its multiplier, n its parameter number), within the box limits when
// the job has them; its standard deviation is |m| sqrt|V(n,n)|; the first
// value of a parameter with a positive multiplier makes the parameter's
// record VALX/SVALX/DVX.  The head of the cycle's results, the phase
// headings and the atom table are listed to the listing (.out), the summary
// (.sum) and the results file (.rpa).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "korv_arrays.h"
#include "refine_job_model.h"
#include "refine_lsq_pattern_results.h"

namespace refine {

// Units the results go to (a unit that is not connected is passed over).
struct Results_Units {
  int out = 7, sum = 8, rpa = 2;
};

// Work data of one call of Apply_Shifts_And_List_Results.
struct Shift_Results_State {
  // Shift and listed standard deviation of each slot of the item in hand
  // (the atom, or a pattern's 300 global slots).
  korv::Array1<float> Slot_Shift = korv::Array1<float>(N_Pattern_Params, 0.0f);
  korv::Array1<float> Slot_Sigma = korv::Array1<float>(N_Pattern_Params, 0.0f);
  // Parameters whose record is taken in this call, 1..N_Refined.
  std::vector<bool> Param_Stored;
  korv::Array1<std::string> Method_Label;  // "L.S." or "M.L." per pattern
  korv::Vec<float, 5> Display_Factor{{1, 1, 1, 1, 1}};
  int Out_Of_Limits = 0;
  bool Full_Listing = false;   // last cycle or converged: summary and .rpa
  bool Cycle_Listing = false;  // Full_Listing or Sho = 0: the listing
  std::vector<bool> Kvec_Shifted;  // per phase: its propagation vectors moved in this call
  int Last_Phase_Kind = -1;        // the last phase handled: -1 none, 1 profile matching, 0 other
  // Figures of the cycle, set by the cycle driver before the call: the
  // global chi-square and the sum of w (yobs - ycal)^2 over the patterns.
  float Chi2_Cycle = 0, Chi2_Sum = 0;
  float Condition = 0;  // of the cycle's solution, listed with the R-factors
  Results_Units units;
};
extern Shift_Results_State Shift_Results;

// A pattern of integrated intensities (Int set, or pattern 1 of a
// single-crystal job).
bool Integrated_Pattern(const Job_Model_Type& job, int p);

// The shift rule for one value v of parameter n with multiplier m and
// relaxation factor R (see the header comment), on Run_Arrays and the
// options of job.  n = 0, or n past the run's parameters: nothing moves,
// shift and sigma 0.
// The two halves of the rule: the move alone (false, shift and sigma 0, when
// n is not a parameter of the run), and the record of parameter n (true when
// this value makes it: not yet recorded in the call and m > 0).
bool Shift_Value(float& v, int n, float m, float R, float& shift, float& sigma, const Job_Model_Type& job = Job);
bool Record_Parameter(int n, float m, float v, float sigma, float shift);

// The sigma the listings (.out, .sum, .rpa) give where a block caps it: one
// of 1 or more becomes 0.999999; the record keeps the sigma whole.
void Cap_Listed_Sigma(float& sigma);

// *recorded tells whether this value made the parameter's record.
void Shift_Refined_Value(float& v, int n, float m, float R, float& shift, float& sigma, const Job_Model_Type& job = Job,
                         bool* recorded = nullptr);

// Facts of the run that the phase results need besides the job model.
struct Phase_Result_Context {
  std::vector<bool> Excluded;      // per phase: the results pass it over
  std::vector<int> MagMat;         // per phase: magnetic matrices of the user symmetry
  std::vector<int> Degree_Flag;    // per run-wide atom: > 0 lists rigid-body angles in degrees
  std::vector<int> Internal_Kind;  // per run-wide atom: internal-coordinate kind 0..3 of a rigid-body atom
  std::vector<int> Ref_Count_Irf4; // per (phase - 1) * npatt + pattern: reflections kept for |Irf| = 4
};

// The parts of a call built elsewhere; an empty one is skipped.
struct Shift_Results_Hooks {
  // Per powder pattern of a powder job; without it Expected_Reliability_Factors.
  std::function<void(int pattern)> fit_statistics;
  // The further blocks of a phase, its magnetic results and its profile
  // results (called in that order, after the atom table); without a
  // profile_results hook Profile_Shifts_Results runs.
  // (without further_blocks: the displacement waves, the anisotropic block
  // with its ellipsoids through thermal_ellipsoids or the rigid-body internal
  // coordinates, the form-factor block, and the restraint listings; without
  // magnetic_results: Magnetic_Shifts_Results)
  std::function<void(int phase, int atom_offset)> further_blocks;
  std::function<void(int phase, const korv::Vec<float, 6>& betas)> thermal_ellipsoids;
  std::function<void(int phase, int atom_offset, bool complex_moments)> magnetic_results;
  std::function<void(int pattern, int phase)> profile_results;
  Pattern_Step_Hooks pattern;  // of the pattern step
  // The closing stage: the phase R-factors (listing flag, cycle) and the
  // Fourier-filtered background of a pattern (pattern, work length).
  std::function<void(bool listing, int cycle)> phase_r_factors;
  std::function<void(int pattern, int work_length)> fourier_filter;
};

// The head of a call: labels, flags, the cycle line, the convergence lines,
// the summary head and the fit statistics of the powder patterns.
void Begin_Shift_Results(int cycle, int status, const Shift_Results_Hooks& hooks = {}, const Job_Model_Type& job = Job);

// The phase step for phase iph: display factors, headings, the atom table,
// then the hooks.
void Phase_Shift_Results(int iph, const Phase_Result_Context& ctx = {}, const Shift_Results_Hooks& hooks = {},
                         Job_Model_Type& job = Job);

// The closing stage: the general linear restraints with their equations and
// sums, the out-of-limits report, the global chi-square, the phase R-factors
// and the Fourier-filtered backgrounds (hooks).  A sum whose denominator is 0
// is listed as 0.
void Close_Shift_Results(int cycle, const Shift_Results_Hooks& hooks = {}, const Job_Model_Type& job = Job);

// Moves every refined value and lists the results of cycle `cycle`
// (status 123: the pass after convergence, with zero shifts).
void Apply_Shifts_And_List_Results(int cycle, int status, const Phase_Result_Context& ctx = {},
                                   const Shift_Results_Hooks& hooks = {}, Job_Model_Type& job = Job);

}  // namespace refine
