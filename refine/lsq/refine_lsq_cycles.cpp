/*
 * Drives the iterative solution of the normal equations held in Run_Arrays, where the hooks supply
 * the model and the loop supplies order, checks and stop rules. RJAC and VX change meaning within
 * a cycle: the build hook fills them as normal matrix and right-hand side, the solver turns them
 * into inverse and shifts, and scaling makes the inverse a covariance. Whatever reads them must
 * therefore run at its own place in the sequence. The helpers for chi-square, damping and shift
 * ratio work on their arguments alone, while LSQ_State carries the figures that link one cycle to
 * the next.
 */
#include "refine_lsq_cycles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_lsq_shifts.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"

namespace refine {

// Accumulates in locals and writes the outputs at the end, so a failure changes only `pattern`,
// which is 1-based.
bool Cycle_Chi2(const std::vector<Pattern_Chi2_Sum>& sums, int n_refined, float& chi2, float& chi2_sum,
                int& pattern) {
  const int npatt = std::max(1, static_cast<int>(sums.size()));
  // Integer division over every entry, including unused and integrated ones: 11 parameters over 3
  // entries charge 3 to each pattern, over 2 entries 5.
  const int share = n_refined / npatt;
  double c = 0, s = 0;
  for (size_t i = 0; i < sums.size(); ++i) {
    const auto& p = sums[i];
    if (!p.in_use) continue;
    // Here S is already per degree of freedom, so it is neither divided again nor added to the
    // plain sum s.
    if (p.integrated) {
      c += p.W * p.S;
      continue;
    }
    const int dof = p.N - share;
    if (dof <= 0) {
      pattern = static_cast<int>(i) + 1;
      return false;
    }
    s += p.W * p.S;
    c += p.W * p.S / dof;
  }
  chi2 = static_cast<float>(c);
  chi2_sum = static_cast<float>(s);
  return true;
}

void Damp_Oscillating_Shifts(korv::Array1<double>& vx, korv::Array1<double>& previous, int n) {
  for (int i = 1; i <= n; ++i) {
    // zero counts as positive
    const double s = vx(i), p = previous(i);
    const bool opposite = (s < 0.0) != (p < 0.0);
    // The kept shift survives a halving, so the next cycle is still measured against the undamped
    // size. With 1.0 kept, -0.75 becomes -0.375 and 1.0 stays; -0.7 passes whole and becomes the
    // kept shift.
    if (opposite && std::fabs(s) >= 0.75 * std::fabs(p))
      vx(i) = 0.5 * s;
    else
      previous(i) = s;
  }
}

int Largest_Shift_Ratio(const korv::Array1<double>& vx, const korv::Array2<double>& v, int n, float eps,
                        float& ratio) {
  int best = 0;
  // Starting below zero lets a ratio of 0 be selected, so all-zero shifts return parameter 1
  // rather than 0.
  double big = -1.0;
  ratio = 0.0f;
  for (int i = 1; i <= n; ++i) {
    // The floor of 1e-7 prevents division by zero when a variance vanishes. With variance 4 and
    // eps 0.1, a shift of -0.4 gives -0.4 / 0.2 = -2; the sign is kept for the caller.
    const double r = vx(i) / std::max(std::sqrt(std::fabs(v(i, i))) * eps, 1.0e-7);
    if (std::fabs(r) > big) {
      big = std::fabs(r);
      best = i;
      ratio = static_cast<float>(r);
    }
  }
  return best;
}

namespace {

// The cycle's figures that the results step lists.
void hand_figures(const LSQ_State& state) {
  Shift_Results.Chi2_Cycle = state.Chi2_Cycle;
  Shift_Results.Chi2_Sum = state.Chi2_Sum;
  Shift_Results.Condition = state.Condition_Number;
}

std::string param_name(int i) {
  const auto& names = Run_Arrays.Param.NAMPAR;
  // An index outside the name array yields an empty name, so a message can still be written.
  if (i < names.lbound() || i > names.ubound()) return {};
  return std::string(korv::trimmed(names(i).view()));
}

void listing(int unit, const std::string& line) {
  // Lines for an unconnected unit are dropped.
  if (korv::io::unit_connected(unit)) korv::io::write_line(unit, line);
}

}  // namespace

// abnormal_end is written only on abnormal ends, so the caller must clear it beforehand.
LSQ_End LSQ_Cycles(int& abnormal_end, const LSQ_Options& options, const LSQ_Hooks& hooks, LSQ_State& state) {
  auto& P = Run_Arrays.Param;
  auto& A = Run_Arrays.RJAC;
  auto& vx = P.VX;
  const int n = P.N_Refined;
  const int unit = options.listing_unit;
  // At least one element is allocated, even when nothing is refined.
  state.Previous_Shifts = korv::Array1<double>(std::max(n, 1), 0.0);
  state.Convergence_Status = 0;
  // The huge start value lets cycle 1 count as a decrease under Dum = 2 and keeps the
  // chi-square-only rule from converging there.
  state.Chi2_Previous = 1.0e38f;
  state.Chi2_First = 1.0e38f;
  // The work space only grows, so a state can be reused for a smaller problem without resizing.
  if (state.work.size < n) Size_Solver_Work(state.work, n);
  auto normal_end = [&]() {
    if (hooks.before_end) hooks.before_end();
    Show_Message("Normal end, final calculations and writing...");
  };
  if (options.NCY < 1) {
    normal_end();
    return LSQ_End::Cycle_Limit;
  }

  for (int cyc = 1; cyc <= options.NCY; ++cyc) {
    state.Current_Cycle = cyc;
    Show_Message("   ");
    Show_Message_Int(" ===================>>> CYCLE:", cyc, 0.0f, 1);
    if (!options.Cycle_Header_Lines.empty()) Show_Message("   ");
    for (const std::string& l : options.Cycle_Header_Lines) Show_Message(l);
    // Both arrays still hold the previous cycle's covariance and shifts, and a build hook that
    // accumulates would add to them.
    for (int i = 1; i <= n; ++i) {
      vx(i) = 0.0;
      for (int j = 1; j <= n; ++j) A(i, j) = 0.0;
    }
    if (hooks.build) hooks.build(cyc, state.sums);
    // Leaves before the chi-square is formed: the figures in state are not updated and
    // apply_shifts is not called.
    if (options.Calculation_Only) {
      normal_end();
      return LSQ_End::Calculation_Only;
    }
    if (n > 0) Show_Message(" Solving L.S. equations...");
    float chi2 = 0, chi2_sum = 0;
    int bad = 0;
    if (!Cycle_Chi2(state.sums, n, chi2, chi2_sum, bad)) {
      listing(unit, " ==> Chi2 undefined: no more points than refined parameters in pattern: " + std::to_string(bad));
      Show_Message_Int("==> Chi2 undefined: no more points than refined parameters in pattern:", bad, 0.0f, 1);
      // On this end the field holds a pattern number, not a parameter number.
      state.failing_parameter = bad;
      abnormal_end = 1;
      return LSQ_End::Undefined_Chi2;
    }
    if (!std::isfinite(chi2) || !std::isfinite(chi2_sum)) {
      // a NaN compares false with every stop rule and would pass for convergence
      listing(unit, korv::io::fmt("(a,i3)", " ==> Chi2 is not a finite number at cycle no.:", cyc));
      Show_Message_Int("==> Chi2 is not a finite number at cycle no.:", cyc, 0.0f, 1);
      Show_Message("WARNING: Abnormal end, final calculations and writing...");
      abnormal_end = 1;
      return LSQ_End::Non_Finite_Chi2;
    }
    state.Chi2_Cycle = chi2;
    state.Chi2_Sum = chi2_sum;
    // Divergence is judged against the first cycle, not the preceding one: a first chi-square of
    // 0.1 sets the limit at 500, so 500.1 ends the run.
    if (cyc == 1) {
      state.Chi2_First = chi2;
    } else if (chi2 > 5000.0f * state.Chi2_First) {
      listing(unit, korv::io::fmt("(a,i3)", " ==> Strong DIVERGENCE!!, at cycle no.:", cyc));
      listing(unit, "  -> Please, fix some parameters in order to determine the origin of divergence");
      listing(unit, "  -> Check wrong box constraints, 0-initial values, etc");
      listing(unit, korv::io::fmt("(a,f14.3)", " => Chi2_Previous: ", state.Chi2_First));
      listing(unit, korv::io::fmt("(a,f14.3)", " => Chi2__Current: ", chi2));
      Show_Message_Int("==> Strong DIVERGENCE!!, at cycle no.:", cyc, 0.0f, 1);
      Show_Message("==> Please, fix some parameters in order to determine the origin of divergence");
      Show_Message("==> Check wrong box constraints, 0-initial values, etc");
      Stop_Warning_Box("Unrecoverable divergence!! ", 0);
      Show_Message("WARNING: Abnormal end, final calculations and writing...");
      abnormal_end = 1;
      return LSQ_End::Strong_Divergence;
    }
    if (hooks.restraints) hooks.restraints(chi2);
    // Mirrors the upper triangle after the restraints, so what they add there reaches the lower
    // half too; anything written below the diagonal is overwritten.
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j) A(j, i) = A(i, j);
    // The first parameter whose diagonal is below 1e-30 (no derivative, or
    // a negative or undefined one) ends the run.
    for (int i = 1; i <= n; ++i) {
      if (A(i, i) >= 1.0e-30) continue;
      const std::string name = param_name(i);
      listing(unit, korv::io::fmt("(a,i5,a,a)", " ==> Singular matrix!!, problem with parameter no.:", i, " ->", name));
      Show_Message_Int(" ==> Singular matrix!!, problem with " + name + " no.:", i, 0.0f, 1);
      Stop_Warning_Box(" Singular Matrix!! ", 0);
      state.failing_parameter = i;
      abnormal_end = 1;
      return LSQ_End::Singular_Diagonal;
    }
    const Solve_Status st = Solve_Normal_Equations(A, vx, n, state.Condition_Number, state.work);
    if (st.singular) Report_Singular_Matrix(st, P, unit);
    // The factor never shrinks the variances. For a normal matrix of 4, chi-square 2 gives 0.25 *
    // 2 = 0.5, while chi-square 0.5 leaves 0.25.
    const double scale = std::max(1.0, static_cast<double>(chi2));
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) A(i, j) *= scale;
    // Damping precedes both apply_shifts and the ratio test, so convergence is judged on the
    // shifts really applied.
    Damp_Oscillating_Shifts(vx, state.Previous_Shifts, n);
    Show_Message_Int(" Writing results for cycle", cyc, 0.0f, 1);
    hand_figures(state);
    if (hooks.apply_shifts) hooks.apply_shifts(cyc, 0);
    // The hook may change the counter by reference; a value above NCY ends the run, after this
    // cycle's shifts have been applied. The loop itself runs on cyc, so lower values do not repeat
    // cycles.
    if (hooks.check_stop) hooks.check_stop(state.Current_Cycle);
    if (options.NCY < state.Current_Cycle) {
      Show_Message_Int(" Termination forced by user at cycle", cyc, 0.0f, 1);
      Show_Message(" The program proceeds with final calculations");
      normal_end();
      return LSQ_End::User_Termination;
    }
    // Stop rules.
    bool converged = false;
    if (!options.Shift_Convergence) {
      // An absolute tolerance: 1.0 followed by 1.00005 converges.
      converged = std::fabs(state.Chi2_Previous - chi2) <= 0.001f;
      if (!converged) state.Chi2_Previous = chi2;
    } else {
      if (options.Dum == 2) {
        if (state.Chi2_Previous - chi2 <= 0.0f) {
          Show_Message_Int(" STOP at cycle", cyc, 0.0f, 1);
          Show_Message(" because of divergence");
          // With 1 as second argument the box ends the run by Run_Abort, unlike the calls with 0
          // above, which return.
          Stop_Warning_Box(" STOP because of divergence", 1);
        }
        state.Chi2_Previous = chi2;
      }
      float ratio = 0;
      // A is the scaled covariance by now, so sigma includes the chi-square factor. With n = 0 the
      // ratio is 0 and the run converges at once.
      const int i = Largest_Shift_Ratio(vx, A, n, options.Eps, ratio);
      if (!(std::fabs(ratio) <= 1.0f)) {  // a NaN ratio is no convergence
        Show_Message(" Conv. not yet reached -> [Max] Shift(" + param_name(i) + ")/(eps*Sigma)=" +
                     korv::io::fmt("(f8.2)", ratio) + " abs> 1");
      } else {
        converged = true;
      }
    }
    if (converged) {
      state.Convergence_Status = 123;
      // These shifts have already been applied; without zeroing them, the apply_shifts call with
      // status 123 would move the values a second time.
      for (int i = 1; i <= n; ++i) vx(i) = 0.0;
      state.Current_Cycle = options.NCY;
      if (hooks.converged) hooks.converged(state.Current_Cycle);
      if (hooks.sums)
        hooks.sums(cyc, 123, state.sums);
      // If the recomputed sums give no valid chi-square, the figures of the cycle stay in place.
      if (Cycle_Chi2(state.sums, n, chi2, chi2_sum, bad)) {
        state.Chi2_Cycle = chi2;
        state.Chi2_Sum = chi2_sum;
      }
      // Handed over again so that the final listing sees the recomputed chi-square.
      hand_figures(state);
      if (hooks.apply_shifts) hooks.apply_shifts(cyc, 123);
      normal_end();
      return LSQ_End::Converged;
    }
  }
  // Reached when the cycles run out: the last shifts are applied and Convergence_Status is still
  // 0.
  normal_end();
  return LSQ_End::Cycle_Limit;
}

}  // namespace refine
