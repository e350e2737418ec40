// Multi-configuration simulated annealing: up to 30 Metropolis chains over
// the same parameters and temperatures, each with its own steps (variable
// steps after A. Corana et al., ACM Trans. Math. Softw. 13 (1987) 262-280).
// A chain dies when its acceptance falls to the minimum, when it no longer
// changes, or when it equals a lower-numbered chain; the LocalOpt engine
// hands a chain that stops changing, or whose mean cost falls below the
// threshold, to the random direction search.
#include <algorithm>
#include <cmath>

#include "korv_annealing_engine.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_random.h"
#include "korv_string_utilities_basics.h"

namespace korv {

namespace {
constexpr int np = anneal_max_par;
constexpr int nc = anneal_max_conf;

// Last accepted values of each chain. st.value holds the trial, and a rejected move is undone by
// copying back from here.
Array2<float> Conf_Current_Values(np, nc, 0.0f);
Array1<float> Conf_Cost(nc, 0.0f);
Array1<float> Conf_Trial_Cost(nc, 0.0f);
// 1 once a chain is dead. Only step 5 clears it, so a chain that dies takes no further part in the
// run.
Array1<int> Conf_Dead(nc, 0);
Array1<int> Conf_Accepted(nc, 0);
Array1<float> Conf_Mean_Cost(nc, 0.0f);
Array1<float> Conf_Acceptance(nc, 0.0f);
// Sum of a chain's mean costs over three temperatures. It becomes their mean at every fourth
// temperature and is then cleared.
Array1<float> Conf_Cost_History(nc, 0.0f);
Array2<int> Conf_Accepted_Moves(np, nc, 0);
Array2<float> Conf_Mean_Values(np, nc, 0.0f);
// Holds sums of squares during the cycles. Step 6 turns them into standard deviations, so read it
// as sigma only after that step.
Array2<float> Conf_Sigma_Values(np, nc, 0.0f);
Array1<float> Multi_Step_Factors(np, 2.0f);
Array1<float> Trial_Values(np, 0.0f);  // the configuration being moved, 1024 entries
Array1<float> Local_X(np, 0.0f);       // start vector of a local optimisation
Array1<int> Alive_At_Start(nc, 0);

std::string rtrim(std::string_view s) { return std::string(trimmed(s)); }

void both(int lun, const std::string& line) {
  Print_Anneal_Message(line);
  io::write_line(lun, trimmed(line));
}

void column_to(const Array2<float>& a, int j, Array1<float>& v) {
  for (int i = 1; i <= np; ++i) v(i) = a(i, j);
}

// Runs both public engines; local_opt selects the extra local searches and the kept sigmas. At
// each temperature the chains move one after the other, then the statistics of all chains are
// completed before any stop test, because the equality test looks ahead to higher-numbered chains.
// Steps are adapted last, from the acceptance counts of that temperature. The best configuration
// is common to all chains and is held in st.best_value.
void multi_run(bool local_opt, const Cost_Procedure& cost, Annealing_Conditions_Type& c,
               Annealing_Multistate_Type& st, int lun, const std::optional<std::string>& file_code,
               const std::optional<std::string>& viewer_text, const Best_Writer& writer) {
  using io::fmt;
  // Start, step 1: checks.
  Validate_Multistate_Vector(c, st);
  // A refused run ends here, before the generator is seeded or the log is started.
  if (Anneal_Error_Flag) {
    Print_Anneal_Message(Anneal_Error_Message);
    return;
  }
  const int npar = st.npar;
  const int ncf = st.n_configs;
  const std::string name = rtrim(c.cost_name);
  const bool lvs = viewer_text.has_value() && static_cast<bool>(writer);
  // Step 2: seeding.
  Seed_Random_Generator(Array1<int>{c.seed_value});
  // Step 3: log header.
  const std::string log_path = Start_Anneal_Log(file_code, name, st.par_name, npar);
  // Step 4: mean range, step limit and initial steps.
  float range_sum = 0.0f;
  // For ranges 10 and 2 the mean is 6, so step_limit is 12, or 3 when nalgor is 0. In that case
  // the steps start at the full ranges, and the "unchanged" test cannot pass until the mean step
  // has shrunk below half the mean range.
  for (int i = 1; i <= npar; ++i) range_sum += st.high_limit(i) - st.low_limit(i);
  const float mean_range = range_sum / static_cast<float>(npar);
  float step_limit = 2.0f * mean_range;
  if (c.nalgor == 0) {
    step_limit = 0.5f * mean_range;
    for (int j = 1; j <= ncf; ++j)
      for (int i = 1; i <= npar; ++i) st.step(i, j) = st.high_limit(i) - st.low_limit(i);
  }
  // Step 5: work data.
  for (int i = 1; i <= np; ++i) Multi_Step_Factors(i) = 2.0f;
  // All nc columns are cleared, not just the ncf in use, because these module arrays still hold
  // the data of the previous run.
  for (int j = 1; j <= nc; ++j) {
    Conf_Dead(j) = 0;
    Conf_Cost_History(j) = 0.0f;
    for (int i = 1; i <= np; ++i) {
      Conf_Current_Values(i, j) = 0.0f;
      Conf_Accepted_Moves(i, j) = 0;
    }
  }
  // Step 6: initial configurations.
  for (int j = 1; j <= ncf; ++j) {
    for (int i = 1; i <= npar; ++i) {
      // best_value doubles as the starting vector. With initial_mode 1 every chain starts from it;
      // otherwise parameters with refine code 1 are drawn uniformly between their limits and the
      // others keep the given value.
      float v = st.best_value(i);
      if (c.initial_mode != 1 && st.refine_code(i) == 1)
        v = st.low_limit(i) + random_uniform() * (st.high_limit(i) - st.low_limit(i));
      st.value(i, j) = Conf_Current_Values(i, j) = v;
    }
  }
  // Steps 7-8: initial costs and the initial best.
  int best_conf = 1;
  for (int j = 1; j <= ncf; ++j) {
    column_to(Conf_Current_Values, j, Trial_Values);
    cost(Trial_Values, Conf_Cost(j));
    if (Conf_Cost(j) < Conf_Cost(best_conf)) best_conf = j;
  }
  float best_cost = Conf_Cost(best_conf);
  // Overwrites the caller's starting vector, so this has to come after step 6 has read it.
  column_to(Conf_Current_Values, best_conf, st.best_value);
  // Step 9: output.
  const std::string title = " ---- MultiConfiguration Simulated Annealing to minimize General Cost Functions ----";
  io::write_line(lun, "");
  io::write_line(lun, fixed_text(title, 256));
  io::write_line(lun, "     Cost-function name:  " + name);
  io::write_line(lun, "");
  Print_Anneal_Message("");
  Print_Anneal_Message(title);
  Print_Anneal_Message("");
  for (int j = 1; j <= ncf; ++j) both(lun, fmt("(a,i2,a,g12.5)", " => Initial configuration cost(", j, "): ", Conf_Cost(j)));
  both(lun, " => Initial Best configuration state vector: ");
  for (int i = 1; i <= npar; ++i) both(lun, fmt("(i6,a15,f16.5)", i, st.par_name(i), st.best_value(i)));

  // Records the result of a local search as the overall best. The sigmas copied with it are those
  // of the chain's last temperature, since the search itself yields none.
  auto new_best = [&](int i, const Array1<float>& x, float f) {
    best_cost = f;
    best_conf = i;
    for (int k = 1; k <= np; ++k) st.best_value(k) = x(k);
    if (local_opt)
      for (int k = 1; k <= np; ++k) st.best_sigma(k) = Conf_Sigma_Values(k, i);
    if (lvs) writer(*viewer_text, st.best_value, best_cost);
  };
  // A local optimisation of configuration i from Local_X and cost f.
  auto optimise = [&](int i, float& f) {
    // The search first evaluates Local_X and overwrites f, so the cost passed in does not
    // influence it. Parameters with refine code 0 stay fixed.
    Random_Direction_Search(cost, npar, Local_X, f, st.low_limit, st.high_limit, st.boundary_code, &st.refine_code);
    for (int k = 1; k <= np; ++k) st.value(k, i) = Local_X(k);
    st.config_cost(i) = f;
    Conf_Cost(i) = f;
  };

  // Temperatures.
  const int nstat = c.nm_cycl - c.num_therm;
  // Counts Monte Carlo trials only; the initial costs and the evaluations of the local searches
  // are not included.
  int evaluations = 0;
  // Divided once beforehand because the loop multiplies first: with T_ini 5 and anneal 0.9 the
  // temperatures are 5, 4.5, 4.05 and so on.
  float T = c.T_ini / c.anneal;
  for (int nt = 1; nt <= c.num_temps; ++nt) {
    // Step 1.
    T *= c.anneal;
    for (int j = 1; j <= nc; ++j) {
      Conf_Accepted(j) = 0;
      Conf_Mean_Cost(j) = 0.0f;
      Alive_At_Start(j) = Conf_Dead(j) ? 0 : 1;
      for (int k = 1; k <= np; ++k) Conf_Mean_Values(k, j) = Conf_Sigma_Values(k, j) = 0.0f;
    }
    // Step 2.
    io::write_line(lun, "");
    both(lun, fmt("(a,f9.5,a,i5,a,i8)", "  => New Temp:", T, "  NT: ", nt, "       Number of function evaluations:",
                  evaluations));
    // Step 3: Monte Carlo phase, one configuration after the other.
    for (int i = 1; i <= ncf; ++i) {
      if (Conf_Dead(i)) continue;
      for (int k = 1; k <= np; ++k) Trial_Values(k) = st.value(k, i);
      for (int m = 1; m <= c.nm_cycl; ++m) {
        for (int k = 1; k <= npar; ++k) {
          if (st.refine_code(k) == 0) continue;
          float x = Conf_Current_Values(k, i) + (2.0f * random_uniform() - 1.0f) * st.step(k, i);
          const float lo = st.low_limit(k), hi = st.high_limit(k);
          // Periodic parameters wrap by one range: with limits 0 and 10, a trial of 12 becomes 2
          // and -3 becomes 7. One shift is enough as long as the step does not exceed the range.
          // With code 0 an outside trial is redrawn anywhere within the limits, unlike the
          // clamping in Apply_Boundary_Rules.
          if (st.boundary_code(k) != 0) {
            if (x < lo) x += hi - lo;
            if (x > hi) x -= hi - lo;
          } else if (x < lo || x > hi) {
            x = lo + random_uniform() * (hi - lo);
          }
          // One parameter moves at a time. Trial_Values carries the whole configuration to the
          // cost procedure, so it must change and be restored together with st.value.
          st.value(k, i) = Trial_Values(k) = x;
          cost(Trial_Values, Conf_Trial_Cost(i));
          ++evaluations;
          const float delta = Conf_Trial_Cost(i) - Conf_Cost(i);
          bool accept = delta <= 0.0f;
          if (!accept) {
            // An uphill move passes with probability exp(-delta/T): a rise of 2 at T = 5 gives
            // exp(-0.4), about 0.67. Very large ratios are cut to zero probability.
            const float arg = delta / T;
            const float p = arg > 88.7228f ? 0.0f : std::exp(-arg);
            accept = random_uniform() < p;
          }
          if (!accept) {
            // Without this restoration the next parameter would be tried on top of a rejected
            // move.
            st.value(k, i) = Trial_Values(k) = Conf_Current_Values(k, i);
            continue;
          }
          Conf_Cost(i) = Conf_Trial_Cost(i);
          Conf_Current_Values(k, i) = x;
          // Tested in the thermalisation cycles too, so a best configuration found there is not
          // lost. The strict comparison keeps the earlier one on a tie.
          if (Conf_Cost(i) < best_cost) {
            best_cost = Conf_Cost(i);
            best_conf = i;
            for (int q = 1; q <= np; ++q) st.best_value(q) = Conf_Current_Values(q, i);
            if (lvs) writer(*viewer_text, st.best_value, best_cost);
          }
          // The first num_therm cycles only let the chain settle at the new temperature. With
          // nm_cycl 100 and num_therm 20, cycles 21 to 100 count and nstat is 80.
          if (m > c.num_therm) {
            ++Conf_Accepted_Moves(k, i);
            ++Conf_Accepted(i);
            Conf_Mean_Cost(i) += Conf_Trial_Cost(i);
          }
        }
        // Values are summed once per cycle, whether or not anything moved, whereas the mean cost
        // is taken over accepted moves; the two therefore have different divisors in step 6.
        if (m > c.num_therm) {
          for (int k = 1; k <= npar; ++k) {
            Conf_Mean_Values(k, i) += Conf_Current_Values(k, i);
            Conf_Sigma_Values(k, i) += Conf_Current_Values(k, i) * Conf_Current_Values(k, i);
          }
        }
      }
    }
    // Step 4.
    for (int j = 1; j <= ncf; ++j) st.config_cost(j) = Conf_Cost(j);
    // Step 5: the mean of the mean costs of the three previous temperatures.
    const bool fourth = nt % 4 == 0;
    // History holds the sums of the three temperatures before this one, for instance 1 to 3 when
    // nt is 4. The present mean cost is not in it yet, so the two can be compared.
    if (fourth)
      for (int j = 1; j <= nc; ++j) Conf_Cost_History(j) /= 3.0f;
    // Step 6: statistics.
    for (int i = 1; i <= ncf; ++i) {
      if (!Alive_At_Start(i)) continue;
      // With no accepted move the current cost serves as the mean. The count of 1 avoids a
      // division by zero and makes the reported acceptance 100/(npar*nstat) rather than 0.
      if (Conf_Accepted(i) == 0) {
        Conf_Accepted(i) = 1;
        Conf_Mean_Cost(i) = Conf_Cost(i);
      }
      // A percentage, and min_accept is compared with it in the same unit. With 2 parameters, 100
      // counted cycles and 50 accepted moves it is 25.
      Conf_Acceptance(i) = 100.0f * static_cast<float>(Conf_Accepted(i)) / static_cast<float>(npar * nstat);
      Conf_Mean_Cost(i) /= static_cast<float>(Conf_Accepted(i));
      for (int k = 1; k <= npar; ++k) {
        const float mean = Conf_Mean_Values(k, i) / static_cast<float>(nstat);
        Conf_Mean_Values(k, i) = mean;
        // Root of the mean square less the squared mean; fabs keeps rounding from putting a tiny
        // negative number under the root.
        Conf_Sigma_Values(k, i) = std::sqrt(std::fabs(Conf_Sigma_Values(k, i) / static_cast<float>(nstat) - mean * mean));
      }
      // Conf_Sigma_Values is zeroed at each temperature, so the sigmas of the best chain are saved
      // here while it is still alive.
      if (local_opt && i == best_conf)
        for (int k = 1; k <= np; ++k) st.best_sigma(k) = Conf_Sigma_Values(k, i);
    }
    auto conf_mean_step = [&](int i) {
      float s = 0.0f;
      for (int k = 1; k <= np; ++k) s += st.step(k, i);
      return s / static_cast<float>(npar);
    };
    // Step 7: reports and stop tests.
    for (int i = 1; i <= ncf; ++i) {
      if (Conf_Dead(i)) continue;
      const float mstep = conf_mean_step(i);
      both(lun, fmt("(a,i4,a,f8.3,a,i2,a,f8.3)", "     Conf:", i, "  (%Acc):", Conf_Acceptance(i), "  <Step(", i,
                    ")>:", mstep) +
                    "  <" + name + ">:" + fmt("(g14.7,a,g14.7)", Conf_Mean_Cost(i), "  -> Current Cost:", Conf_Cost(i)));
      io::write_fmt(lun, "(a,i10)", "     Num-Cost-Evaluations: ", evaluations);
      // 7.2 converged.
      if (Conf_Acceptance(i) <= c.min_accept) {
        Conf_Dead(i) = 1;
        both(lun, fmt("(a,i3,a)", " => Configuration #", i, " converged => dead in the algorithm!"));
      }
      // 7.3 unchanged.
      if (fourth && std::fabs(Conf_Cost_History(i) - Conf_Mean_Cost(i)) < 0.2f && mstep < step_limit) {
        // The mean cost lies within 0.2, in the cost's own units, of the mean of the three
        // previous temperatures, and the mean step is below the limit.
        Conf_Dead(i) = 1;
        if (!local_opt) {
          both(lun, fmt("(a,i3,a)", " => Configuration #", i, " do not change anymore => dead in the algorithm!"));
        } else {
          // The search starts from the chain's mean values, not from its last accepted point.
          column_to(Conf_Mean_Values, i, Local_X);
          float f = Conf_Mean_Cost(i);
          optimise(i, f);
          // The equality test below then compares the optimised point, not the old mean, with the
          // later chains.
          for (int k = 1; k <= np; ++k) Conf_Mean_Values(k, i) = Local_X(k);
          Conf_Mean_Cost(i) = f;
          both(lun, fmt("(a,i3,a,f8.2)", " => Configuration #", i,
                        " do not change anymore => dead in the algorithm after local optimization! Final cost: ", f));
          if (f < best_cost) {
            both(lun, " => It becomes the best configuration for the moment!");
            new_best(i, Local_X, f);
          }
        }
      }
      // 7.4 equal configurations.
      for (int k = i + 1; k <= ncf; ++k) {
        if (Conf_Dead(k)) continue;
        float d = 0.0f, s = 0.0f;
        for (int q = 1; q <= np; ++q) {
          d += std::fabs(Conf_Mean_Values(q, i) - Conf_Mean_Values(q, k));
          s += Conf_Sigma_Values(q, i) + Conf_Sigma_Values(q, k);
        }
        s *= 0.5f;
        // Differences are summed over the parameters and must stay below both 0.2 and half the
        // summed sigmas. With d = 0.15, s = 0.5 lets chain k die, but s = 0.1 keeps it. The
        // lower-numbered chain is the one that survives.
        if (d < std::min(0.2f, s)) {
          Conf_Dead(k) = 1;
          both(lun, fmt("(a,i3,a,i3)", " => Configuration #", k, " dead, because it is equal to Configuration #", i));
        }
      }
      // 7.5 good configuration.
      if (local_opt && !Conf_Dead(i) && Conf_Mean_Cost(i) < c.cost_threshold) {
        both(lun, fmt("(a,i3,a,f8.2)", " => Local Optimization of Configuration #", i, "   Average Cost: ",
                      Conf_Mean_Cost(i)));
        // Starts the search from whichever has the lower cost, the last accepted point or the
        // average of the chain.
        if (Conf_Cost(i) < Conf_Mean_Cost(i)) {
          Conf_Mean_Cost(i) = Conf_Cost(i);
          column_to(Conf_Current_Values, i, Local_X);
        } else {
          column_to(Conf_Mean_Values, i, Local_X);
        }
        float f = Conf_Mean_Cost(i);
        Conf_Dead(i) = 1;
        optimise(i, f);
        both(lun, fmt("(a,i3,a,f8.2)", " => Configuration #", i,
                      " dead, because it has been locally optimized (cost < Threshold). Final cost: ", f));
        if (f < best_cost) {
          both(lun, " => It becomes the best configuration for the moment!");
          new_best(i, Local_X, f);
        }
      }
    }
    // Step 8: log line (at most 29 parameter values).
    if (file_code) {
      std::string l = fmt("(i4,2f10.4)", nt, T, best_cost);
      for (int k = 1; k <= std::min(npar, 29); ++k) l += fmt("(f10.4)", st.best_value(k));
      // The log is opened, appended to and closed at each temperature. If no unit is available or
      // the open fails, the line is skipped and the run goes on.
      int u = 0;
      get_logunit(u);
      if (u > 0 &&
          io::open_unit(u, log_path, {io::FileStatus::Unknown, io::FileAction::Write, io::FilePosition::Append}) == 0) {
        io::write_line(u, l);
        io::close_unit(u);
      }
    }
    // Step 9.
    bool any_alive = false;
    for (int i = 1; i <= ncf; ++i)
      if (!Conf_Dead(i)) any_alive = true;
    if (!any_alive) {
      both(lun, " => Convergence reached, look the list of configurations");
      break;
    }
    // Step 10: steps of the live configurations; one whose steps are all
    // small keeps them.
    if (c.nalgor <= 1) {
      // Reached only with nalgor up to 1; with a higher value the steps stay as given for the
      // whole run.
      for (int i = 1; i <= ncf; ++i) {
        if (Conf_Dead(i)) continue;
        bool large = false;
        for (int k = 1; k <= npar; ++k)
          if (st.step(k, i) > std::fabs(0.01f * c.min_accept * Conf_Mean_Values(k, i))) large = true;
        if (!large) continue;
        for (int k = 1; k <= npar; ++k) {
          // The acceptance of each parameter is steered towards 0.4 to 0.6. A ratio of 0.8 doubles
          // the step (1 + 2*0.2/0.4), 0.2 halves it, and values within the band leave it alone.
          const float ratio = static_cast<float>(Conf_Accepted_Moves(k, i)) / static_cast<float>(nstat);
          if (ratio > 0.6f)
            st.step(k, i) *= 1.0f + Multi_Step_Factors(k) * (ratio - 0.6f) / 0.4f;
          else if (ratio < 0.4f)
            st.step(k, i) /= 1.0f + Multi_Step_Factors(k) * (0.4f - ratio) / 0.4f;
          // Capping the step at the range also keeps the single wrap of periodic parameters
          // sufficient.
          st.step(k, i) = std::min(st.step(k, i), st.high_limit(k) - st.low_limit(k));
        }
      }
    }
    // Step 11.
    for (int j = 1; j <= nc; ++j) {
      for (int k = 1; k <= np; ++k) Conf_Accepted_Moves(k, j) = 0;
      // Cleared after every fourth temperature, so the next comparison, at nt 8, uses temperatures
      // 5 to 7.
      Conf_Cost_History(j) = fourth ? 0.0f : Conf_Cost_History(j) + Conf_Mean_Cost(j);
    }
  }

  // End of the run.
  float fend = 0.0f;
  // Evaluated afresh, so the printed cost belongs to the stored vector and the procedure's last
  // call is made with the best configuration.
  cost(st.best_value, fend);
  const std::string best_title = " => Best configuration found by Simulated Annealing (Sigma of the last Montecarlo Cycles):";
  Print_Anneal_Message("");
  Print_Anneal_Message(best_title);
  io::write_line(lun, "");
  io::write_line(lun, "     " + best_title);
  io::write_line(lun, "");
  const std::string cost_line =
      local_opt ? " -> Best Solution Cost (before eventual local optimization) = " + fmt("(f16.4)", fend) +
                      " :: from configuration: " + fmt("(i2)", best_conf)
                : " -> Best Solution Cost (before eventual local optimization)= " + fmt("(f16.4)", fend) + " :: ";
  Print_Anneal_Message(cost_line);
  io::write_line(lun, "");
  io::write_line(lun, trimmed(cost_line));
  Print_Anneal_Message(" -> Configuration parameters :");
  io::write_line(lun, " -> Configuration parameters :");
  io::write_line(lun, "");
  for (int i = 1; i <= npar; ++i) {
    const float spread = local_opt ? st.best_sigma(i) : Conf_Sigma_Values(i, best_conf);
    both(lun, fmt("(i6,a17,2f16.5)", i, "  " + st.par_name(i), st.best_value(i), spread));
  }
}
}  // namespace

void SimAnneal_MultiConf(const Cost_Procedure& cost, Annealing_Conditions_Type& c, Annealing_Multistate_Type& st,
                         int lun, std::optional<std::string> file_code, std::optional<std::string> viewer_text,
                         const Best_Writer& writer) {
  multi_run(false, cost, c, st, lun, file_code, viewer_text, writer);
}

void SimAnneal_MultiConf_LocalOpt(const Cost_Procedure& cost, Annealing_Conditions_Type& c,
                                  Annealing_Multistate_Type& st, int lun, std::optional<std::string> file_code,
                                  std::optional<std::string> viewer_text, const Best_Writer& writer) {
  multi_run(true, cost, c, st, lun, file_code, viewer_text, writer);
}

}  // namespace korv
