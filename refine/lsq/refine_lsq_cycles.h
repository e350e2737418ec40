// The least-squares cycles of a refinement run: zero the normal equations,
// let the model add every observation (a function parameter), form the
// chi-square of the cycle, add the restraints, complete and solve the normal
// equations, turn the inverse into the variance-covariance matrix, damp
// oscillating shifts, apply the shifts (a function parameter), and stop by
// convergence, divergence, user termination or the cycle limit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "korv_arrays.h"
#include "refine_lsq_solver.h"

namespace refine {

// The chi-square sum S of one pattern, its points with reflections N and the
// weight of the pattern in the cycle's chi-square.  A pattern of integrated
// intensities gives instead, in S, the sum of its phases' chi-squares per
// degree of freedom (those of their agreement factors), taken as they stand.
struct Pattern_Chi2_Sum {
  bool in_use = true;
  double S = 0;
  int N = 0;
  float W = 1;
  bool integrated = false;
};

// How the cycles end.
enum class LSQ_End {
  Converged,
  Cycle_Limit,
  User_Termination,
  Calculation_Only,
  Strong_Divergence,   // abnormal end
  Singular_Diagonal,   // abnormal end
  Undefined_Chi2,      // abnormal end: N - P of a pattern is not positive
  Non_Finite_Chi2,     // abnormal end: the chi-square is not a number or infinite
};

struct LSQ_Options {
  int NCY = 1;
  float Eps = 0.1f;
  int Dum = 0;                    // 2: stop when the chi-square does not decrease
  bool Shift_Convergence = true;  // false: converge on the chi-square alone
  bool Calculation_Only = false;  // compute one cycle without solving
  int listing_unit = 7;
  // Shown after the cycle line of every cycle: "Control file *.pcr: " and
  // the code, then "Pattern: " with each pattern in use and its data file.
  std::vector<std::string> Cycle_Header_Lines;
};

// The model side of the cycles.
struct LSQ_Hooks {
  // Adds every observation into the upper triangle of Run_Arrays.RJAC and
  // into Run_Arrays.Param.VX for the current values, and fills the pattern
  // sums (one entry per pattern).
  std::function<void(int cycle, std::vector<Pattern_Chi2_Sum>& sums)> build;
  // Recomputes the pattern sums alone (the converged pass, status 123);
  // when empty the sums of the cycle are kept.
  std::function<void(int cycle, int status, std::vector<Pattern_Chi2_Sum>& sums)> sums;
  // Adds restraints with the chi-square of the cycle (may be empty).
  std::function<void(float chi2)> restraints;
  // Moves the refined values by the shifts in Run_Arrays.Param.VX (with
  // Run_Arrays.RJAC the variance-covariance matrix) and lists them.
  std::function<void(int cycle, int convergence_status)> apply_shifts;
  // Told the counter value convergence sets (NCY), so that the kernels'
  // counter follows the cycles' (may be empty).
  std::function<void(int current_cycle)> converged;
  // Polled after each cycle; may raise current_cycle past NCY (finish).
  std::function<void(int& current_cycle)> check_stop;
  // Called once at the end of cycles that go on to the final calculations,
  // before "Normal end, final calculations and writing..." (may be empty).
  std::function<void()> before_end;
};

// State of the cycles, kept for the callers and the tests.
struct LSQ_State {
  int Current_Cycle = 0;
  int Convergence_Status = 0;
  float Chi2_Cycle = 0, Chi2_Sum = 0, Chi2_First = 1.0e38f, Chi2_Previous = 1.0e38f;
  float Condition_Number = 0;
  korv::Array1<double> Previous_Shifts;
  std::vector<Pattern_Chi2_Sum> sums;
  Solver_Work work;
  int failing_parameter = 0;  // singular diagonal, or the pattern of an undefined chi-square
};

// The chi-square of a cycle: sum over the powder patterns in use of W S / (N
// - n div npatt) and over the integrated ones of W S, the sum sum of W S over
// the powder patterns.  False (chi2 untouched) when some powder pattern has N
// - n div npatt <= 0; `pattern` then names it.
bool Cycle_Chi2(const std::vector<Pattern_Chi2_Sum>& sums, int n_refined, float& chi2, float& chi2_sum,
                int& pattern);

// Oscillation damping of the shifts VX(1..n) against the kept shifts: a shift
// of the opposite sign to the kept one and at least 0.75 of its size is
// halved (the kept one stays); otherwise it becomes the kept shift.  A zero
// kept shift has no sign: nothing is damped against it (were zero counted
// as positive, every negative shift of a parameter whose first shift was
// negative would be halved for the rest of the run, and the shift test
// would pass at half the least-squares step, far from the minimum).
void Damp_Oscillating_Shifts(korv::Array1<double>& vx, korv::Array1<double>& previous, int n);

// Largest |VX(i)| / max(sqrt|V(i,i)| eps, 1e-7), the first i on ties (0 when
// n = 0, ratio 0).
int Largest_Shift_Ratio(const korv::Array1<double>& vx, const korv::Array2<double>& v, int n, float eps,
                        float& ratio);

// Runs the cycles on Run_Arrays (n = Run_Arrays.Param.N_Refined), handing
// the chi-square, its sum and the condition value of each cycle to
// Shift_Results before the shifts are applied.  Returns
// how they ended; abnormal_end is set to 1 on the abnormal ends.  A singular
// solution ends the run (Run_Abort, Report_Singular_Matrix); so does a
// non-decreasing chi-square with Dum = 2.
LSQ_End LSQ_Cycles(int& abnormal_end, const LSQ_Options& options, const LSQ_Hooks& hooks, LSQ_State& state);

}  // namespace refine
