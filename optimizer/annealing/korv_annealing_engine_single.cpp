// Single-configuration simulated annealing: Metropolis acceptance at a
// geometric sequence of temperatures (S. Kirkpatrick, C. D. Gelatt and
// M. P. Vecchi, Science 220 (1983) 671-680); variable steps adapted to keep
// the acceptance between 40 and 60 % (A. Corana et al., ACM Trans. Math.
// Softw. 13 (1987) 262-280, step-variation factors 2).
#include <algorithm>
#include <cmath>

#include "korv_annealing_engine.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_random.h"
#include "korv_string_utilities_basics.h"

namespace korv {

namespace {
// Last accepted configuration. st.value carries the trial and is restored from here after a
// rejection.
Array1<float> Current_Values(anneal_max_par, 0.0f);
Array1<int> Accepted_Moves(anneal_max_par, 0);
Array1<float> Step_Factors(anneal_max_par, 2.0f);
Array1<float> Mean_Values(anneal_max_par, 0.0f);
// Sums of squares while the cycles run, standard deviations after step 3.
Array1<float> Sigma_Values(anneal_max_par, 0.0f);

// A line on the console and on the listing.
void both(int lun, const std::string& line) {
  Print_Anneal_Message(line);
  io::write_line(lun, trimmed(line));
}

std::string rtrim(std::string_view s) { return std::string(trimmed(s)); }

// Opens and closes the log for each line, so no unit stays occupied between temperatures. A
// missing unit or a failed open drops the line without stopping the run.
void append_log(const std::string& path, const std::string& line) {
  int u = 0;
  get_logunit(u);
  if (u < 0) return;
  if (io::open_unit(u, path, {io::FileStatus::Unknown, io::FileAction::Write, io::FilePosition::Append}) != 0) return;
  io::write_line(u, line);
  io::close_unit(u);
}
}  // namespace

// Runs one chain: each temperature makes nm_cycl sweeps over the parameters, forms the statistics,
// reports them, applies the stop tests and then adapts the steps. The run ends after num_temps
// temperatures or earlier, when the mean cost falls below the threshold (after a local search),
// the acceptance reaches its minimum or all steps have become small. The best vector is returned
// in st.best_value, its cost in st.best_cost.
void Simanneal_Gen(const Cost_Procedure& cost, Annealing_Conditions_Type& c, Annealing_State_Type& st, int lun,
                   std::optional<std::string> file_code, std::optional<std::string> viewer_text,
                   const Best_Writer& writer) {
  using io::fmt;
  // Start, step 1: checks.
  Validate_State_Vector(c, st);
  if (Anneal_Error_Flag) {
    Print_Anneal_Message(Anneal_Error_Message);
    return;
  }
  const int npar = st.npar;
  const std::string name = rtrim(c.cost_name);
  // Step 2: seeding.
  Seed_Random_Generator(Array1<int>{c.seed_value});
  // Step 3: log header.
  const std::string log_path = Start_Anneal_Log(file_code, name, st.par_name, npar);
  const bool lvs = viewer_text.has_value() && static_cast<bool>(writer);
  // Steps 4-6: steps, factors, initial configuration.
  if (c.nalgor == 0)
    for (int i = 1; i <= npar; ++i) st.step(i) = st.high_limit(i) - st.low_limit(i);
  for (int i = 1; i <= anneal_max_par; ++i) Step_Factors(i) = 2.0f;
  // Mode 1 starts from the caller's best_value. Otherwise parameters with refine code 1 start at
  // random within their limits, while the rest still take best_value.
  if (c.initial_mode == 1) {
    for (int i = 1; i <= npar; ++i) st.value(i) = st.best_value(i);
  } else {
    for (int i = 1; i <= npar; ++i) {
      if (st.refine_code(i) == 1)
        st.value(i) = st.low_limit(i) + random_uniform() * (st.high_limit(i) - st.low_limit(i));
      else
        st.value(i) = st.best_value(i);
    }
  }
  // Step 7: initial cost.
  for (int i = 1; i <= anneal_max_par; ++i) Current_Values(i) = st.value(i);
  float fcur = 0.0f;
  cost(Current_Values, fcur);
  float fbest = fcur;
  // Replaces the caller's starting vector, which the block above has already used.
  for (int i = 1; i <= anneal_max_par; ++i) st.best_value(i) = Current_Values(i);
  st.best_cost = fcur;
  // Step 8: output.
  io::write_line(lun, "");
  io::write_line(lun, " ---- Simulated Annealing to minimize General Cost Functions ----");
  io::write_line(lun, "     Cost-function name:  " + name);
  io::write_line(lun, "");
  Print_Anneal_Message("");
  Print_Anneal_Message(" ---- Simulated Annealing to minimize General Cost Functions ----");
  Print_Anneal_Message("");
  both(lun, " => Initial configuration cost: " + fmt("(g16.6)", fcur));
  both(lun, " => Initial configuration state vector: ");
  for (int i = 1; i <= npar; ++i) both(lun, fmt("(i6,a15,f16.5)", i, st.par_name(i), st.value(i)));

  // Temperatures.
  const int nstat = c.nm_cycl - c.num_therm;
  long evaluations = 0;
  // The first multiplication in the loop brings T back to T_ini.
  float T = c.T_ini / c.anneal;
  for (int i = 1; i <= anneal_max_par; ++i) Accepted_Moves(i) = 0;
  for (int kt = 1; kt <= c.num_temps; ++kt) {
    // Step 1.
    T *= c.anneal;
    for (int i = 1; i <= anneal_max_par; ++i) Mean_Values(i) = Sigma_Values(i) = 0.0f;
    int naccept = 0;
    float cost_sum = 0.0f, dsum = 0.0f, d2sum = 0.0f, dabs = 0.0f, dlast = 0.0f;
    // Step 2: Monte Carlo cycles.
    for (int m = 1; m <= c.nm_cycl; ++m) {
      for (int j = 1; j <= npar; ++j) {
        // A fixed parameter costs no evaluation and no random number, yet it still counts in npar,
        // the divisor of the acceptance.
        if (st.refine_code(j) == 0) continue;
        // 2.1-2.2: trial value within the limits.
        float x = Current_Values(j) + (2.0f * random_uniform() - 1.0f) * st.step(j);
        const float lo = st.low_limit(j), hi = st.high_limit(j);
        if (st.boundary_code(j) != 0) {
          // Wraps by one range: with limits -180 and 180, a trial of 190 becomes -170. This
          // suffices while the step is no larger than the range.
          if (x < lo) x += hi - lo;
          if (x > hi) x -= hi - lo;
        } else if (x < lo || x > hi) {
          // A non-periodic trial outside its limits is drawn anew over the whole range, so values
          // do not pile up at a limit.
          x = lo + random_uniform() * (hi - lo);
        }
        // 2.3: trial cost.
        st.value(j) = x;
        float ftrial = 0.0f;
        cost(st.value, ftrial);
        ++evaluations;
        const float delta = ftrial - fcur;
        // Kept for rejected moves as well, because step 3 needs a cost difference when nothing was
        // accepted.
        dlast = delta;
        // 2.4: Metropolis rule; exp(-88.72284) is the smallest normal float.
        bool accept = delta <= 0.0f;
        if (!accept) {
          const float arg = delta / T;
          const float p = arg > 88.72284f ? 0.0f : std::exp(-arg);
          accept = random_uniform() < p;
        }
        if (!accept) {
          // Puts the old value back before the next parameter is tried, since the cost is computed
          // from the whole of st.value.
          st.value(j) = Current_Values(j);
          continue;
        }
        fcur = ftrial;
        Current_Values(j) = x;
        // Independent of the thermalisation test below, so a best configuration from the early
        // cycles is kept too.
        if (ftrial < fbest) {
          fbest = ftrial;
          for (int i = 1; i <= anneal_max_par; ++i) st.best_value(i) = Current_Values(i);
          st.best_cost = fbest;
          if (lvs) writer(*viewer_text, st.best_value, fbest);
        }
        // Only cycles after the first num_therm enter the statistics. The cost sums take accepted
        // moves, while the parameter sums further down take one sample per cycle.
        if (m > c.num_therm) {
          ++Accepted_Moves(j);
          ++naccept;
          cost_sum += ftrial;
          dsum += delta;
          d2sum += delta * delta;
          dabs += std::fabs(delta);
        }
      }
      if (m > c.num_therm) {
        for (int i = 1; i <= npar; ++i) {
          Mean_Values(i) += Current_Values(i);
          Sigma_Values(i) += Current_Values(i) * Current_Values(i);
        }
      }
    }
    // Step 3: statistics of the temperature.
    if (naccept == 0) {
      // Avoids dividing by zero. The mean cost becomes the current cost, Cp becomes 0 apart from
      // rounding, and the acceptance reads 100/(npar*nstat).
      naccept = 1;
      cost_sum = fcur;
      dsum = dlast;
      d2sum = dlast * dlast;
      dabs = std::fabs(dlast);
    }
    const float mean_cost = cost_sum / static_cast<float>(naccept);
    const float acceptance = 100.0f * static_cast<float>(naccept) / static_cast<float>(npar * nstat);
    const float mean_delta = dsum / static_cast<float>(naccept);
    // Variance of the accepted cost changes over T squared. Changes of 1 and 3 have mean 2 and
    // mean square 5, so the variance is 1 and at T = 2 the result is 0.25.
    const float cp = (d2sum / static_cast<float>(naccept) - mean_delta * mean_delta) / (T * T);
    const float mean_abs = dabs / static_cast<float>(naccept);
    for (int i = 1; i <= npar; ++i) {
      const float mean = Mean_Values(i) / static_cast<float>(nstat);
      Mean_Values(i) = mean;
      // Samples 1 and 3 give a mean of 2 and a mean square of 5, hence a sigma of 1. fabs covers a
      // slightly negative difference due to rounding.
      Sigma_Values(i) = std::sqrt(std::fabs(Sigma_Values(i) / static_cast<float>(nstat) - mean * mean));
    }
    float step_sum = 0.0f;
    for (int i = 1; i <= anneal_max_par; ++i) step_sum += st.step(i);
    const float mean_step = step_sum / static_cast<float>(npar);
    // Step 4: output.
    const std::string line = fmt("(a,i4,a,f8.3,a,f8.3,a,f10.5)", " => NT:", kt, " Temp:", T, " (%Acc):", acceptance,
                                 "  <Step>:", mean_step) +
                             "  <" + name + ">:" + fmt("(g14.7)", mean_cost);
    Print_Anneal_Message(line);
    io::write_line(lun, "");
    io::write_line(lun, trimmed(line));
    io::write_fmt(lun, "(a,g14.7,a,g14.7,a,i10)", "    Cost-val:", mean_abs, "     Cp:", cp,
                  "     Num-Cost-Evaluations: ", static_cast<int>(evaluations));
    io::write_line(lun, " => Average value of parameters, sigmas and steps:");
    for (int i = 1; i <= npar; ++i)
      io::write_fmt(lun, "(i6,a15,3f16.5)", i, st.par_name(i), Mean_Values(i), Sigma_Values(i), st.step(i));
    if (file_code) {
      std::string l = fmt("(i4,5f10.4)", kt, T, mean_cost, acceptance, mean_step, cp);
      for (int i = 1; i <= std::min(npar, 26); ++i) l += fmt("(f10.4)", Mean_Values(i));
      append_log(log_path, l);
    }
    // Step 5: stop tests.
    if (mean_cost < c.cost_threshold) {
      both(lun, fmt("(a,f8.2,a,f8.2)", " => Local Optimization of the best configuration because <Cost> = ", mean_cost,
                    " is less than threshold ", c.cost_threshold));
      // Starts from the best configuration, not the current or mean one, and changes st.best_value
      // and fbest in place. Its evaluations are not added to the printed count.
      Random_Direction_Search(cost, npar, st.best_value, fbest, st.low_limit, st.high_limit, st.boundary_code,
                              &st.refine_code);
      both(lun, fmt("(a,f8.2)", " => Final configuration locally optimized. Final cost: ", fbest));
      for (int i = 1; i <= anneal_max_par; ++i) st.value(i) = st.best_value(i);
      st.best_cost = fbest;
      fcur = fbest;
      if (lvs) writer(*viewer_text, st.best_value, fbest);
      break;
    }
    // Both numbers are percentages, so a min_accept of 0.01 means one accepted move in 10000.
    if (acceptance - c.min_accept <= 0.0f) break;
    // With nalgor above 1 the steps stay fixed and the test for small steps is not made.
    if (c.nalgor <= 1) {
      // Holds only if every step is at most min_accept percent of its parameter's mean value: with
      // min_accept 1 and a mean of 5, the step must not exceed 0.05.
      bool converged = true;
      for (int i = 1; i <= npar; ++i)
        if (st.step(i) > std::fabs(0.01f * c.min_accept * Mean_Values(i))) converged = false;
      if (converged) break;
      for (int i = 1; i <= npar; ++i) {
        // Accepted moves per counted cycle. A ratio of 1 triples the step, 0 divides it by 3, and
        // 0.4 to 0.6 leaves it unchanged.
        const float ratio = static_cast<float>(Accepted_Moves(i)) / static_cast<float>(nstat);
        if (ratio > 0.6f)
          st.step(i) *= 1.0f + Step_Factors(i) * (ratio - 0.6f) / 0.4f;
        else if (ratio < 0.4f)
          st.step(i) /= 1.0f + Step_Factors(i) * (0.4f - ratio) / 0.4f;
        st.step(i) = std::min(st.step(i), st.high_limit(i) - st.low_limit(i));
      }
    }
    // Step 6.
    for (int i = 1; i <= anneal_max_par; ++i) Accepted_Moves(i) = 0;
  }

  // End of the run.
  float fend = 0.0f;
  // Recomputed from the stored vector; after a local search this is already the optimised cost.
  cost(st.best_value, fend);
  Print_Anneal_Message("");
  const std::string best_title = " => Best configuration found by Simulated Annealing (Sigma of the last Montecarlo Cycles):";
  Print_Anneal_Message(best_title);
  io::write_line(lun, "");
  io::write_line(lun, "     " + best_title);
  io::write_line(lun, "");
  const std::string cost_line = " -> Best Solution Cost (before eventual local optimization)=" + fmt("(f16.4)", fend) + " :: ";
  Print_Anneal_Message(cost_line);
  io::write_line(lun, "");
  io::write_line(lun, trimmed(cost_line));
  Print_Anneal_Message(" -> Configuration parameters :");
  io::write_line(lun, " -> Configuration parameters :");
  io::write_line(lun, "");
  for (int i = 1; i <= npar; ++i)
    both(lun, fmt("(i6,a17,2f16.5)", i, "  " + st.par_name(i), st.best_value(i), Sigma_Values(i)));
}

}  // namespace korv
