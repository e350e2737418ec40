#include "refine_simulated_annealing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "korv_random.h"
#include "korv_file_names.h"
#include "korv_text.h"
#include "korv_io_units.h"
#include "refine_current_structure.h"
#include "refine_magnetic_files.h"
#include "refine_snl_frames.h"
#include "refine_file_codes.h"

namespace refine {

namespace {

constexpr float Unreached = 1.0e35f;
constexpr int Max_Halvings = 40;

bool Fail(Anneal_Data& data, std::string text) {
  data.error = true;
  data.message = std::move(text);
  return false;
}

// Uniform in [0, 1), a multiple of 2^-24.
float Draw(korv::Pcg32& g) { return static_cast<float>(g.next() >> 8) * (1.0f / 16777216.0f); }

// The phase's domain record with at least one domain, or null.
Magdom_Refine_Type* Domain_Record(Job_Model_Type& job, int phase) {
  const int idx = job.Phases(phase).Magdom_Index;
  if (idx < 1 || idx > static_cast<int>(job.Magnetic_Domains.size())) return nullptr;
  Magdom_Refine_Type& rec = job.Magnetic_Domains[static_cast<size_t>(idx - 1)];
  return std::clamp(rec.Domain.domain_count, 0, korv::Max_Mag_Domains) >= 1 ? &rec : nullptr;
}

// The population that compensates a moved one: that of the last domain,
// the second one in a set with chirality (the population the set leaves
// dependent).
float& Compensating_Population(korv::Magnetic_Domain_Type& d, int D) { return d.populations(d.chirality ? 2 : 1, D); }

}  // namespace

void Seed_Search_Generator(korv::Pcg32& rng, std::uint64_t seed) { rng.seed(seed, 0x9e3779b97f4a7c15ULL); }

int Anneal_Result::Filled_Rows() const {
  int n = 0;
  while (n < static_cast<int>(fom.size()) && fom[static_cast<size_t>(n)] < Unreached) ++n;
  return n;
}

bool Metropolis_Accept(float d, float T, float u) {
  if (d <= 0.0f) return true;
  const float a = d / T;
  const float p = a > 88.7228f ? 0.0f : std::exp(-a);
  return u < p;
}

bool Shift_SA_Parameter(int pattern, int phase, int j, int& cursor, int count, const korv::Array1<int>& atom_places,
                        const korv::Array1<int>& profile_places, const korv::Array1<int>& domain_places,
                        float& shift, bool& halved, Job_Model_Type& job) {
  halved = false;
  if (count == 0) return true;
  const int n = std::abs(count);
  auto further = [&](const korv::Array1<int>& list, auto&& move) {
    move(list(j));
    for (int e = 0; e < n - 1; ++e) move(list(cursor + e));
    cursor += n - 1;
  };
  if (count > 0 && atom_places(j) != 0) {
    further(atom_places, [&](int code) {
      const int a = code / 65, s = code - 65 * a;
      if (a < 1 || a > job.Atoms.size() || s < 1 || s > Search_Atom_Slots) return;
      job.Atoms(a).Values(s) += job.Atoms(a).Codes(s) * shift;
    });
    return true;
  }
  if (profile_places(j) != 0) {
    auto& pp = job.Patterns(pattern).Phase(phase).Params;
    further(profile_places, [&](int s) {
      if (s >= 1 && s <= N_Phase_Params) pp.Values(s) += pp.Codes(s) * shift;
    });
    return true;
  }
  // A domain population against the compensating one.
  const int idx = job.Phases(phase).Magdom_Index;
  if (idx < 1 || idx > static_cast<int>(job.Magnetic_Domains.size())) return true;
  Magdom_Refine_Type& rec = job.Magnetic_Domains[static_cast<size_t>(idx - 1)];
  const int D = std::clamp(rec.Domain.domain_count, 0, korv::Max_Mag_Domains);
  const int k = domain_places(j);
  if (D < 1 || k < 1 || k > 2 * D) return true;
  const int pop = k <= D ? 1 : 2, dom = k <= D ? k : k - D;
  float& v = rec.Domain.populations(pop, dom);
  float& comp = Compensating_Population(rec.Domain, D);
  const float m = rec.Mpop(pop, dom);
  float B = m * shift;
  int halvings = 0;
  while (comp - B < 0.0f || comp - B > 1.0f) {
    if (++halvings > Max_Halvings) {
      shift = 0.0f;
      halved = true;
      return false;
    }
    shift *= 0.5f;
    B = m * shift;
    halved = true;
  }
  comp -= B;
  v += B;
  return true;
}

bool Simulated_Annealing_Phase(int pattern, int phase, int offset, int first, int last, float sum_obs_all,
                               const Anneal_Settings& set, const std::vector<Search_Parameter>& params,
                               Anneal_Data& data, Anneal_Result& result, Job_Model_Type& job,
                               Refined_Param_Type& par, const Anneal_Log_Type* log, korv::Pcg32* rng_in) {
  const int np = static_cast<int>(params.size());
  if (np < 1) return Fail(data, " => Simulated Annealing for 0 parameters???");
  if (set.Nsolu < 1) return Fail(data, " => The number of kept configurations must be positive");
  if (set.NCyclM <= set.NumThCyc) return Fail(data, " => No counted cycle: NCyclM must exceed NumThCyc");
  if (par.ILI.size() < np) return Fail(data, " => Too many search parameters for the run");
  for (const Search_Parameter& p : params)
    if (p.number < 1 || p.number > par.IANA.size() || p.number > par.DVX.size() || p.number > par.SHF.size())
      return Fail(data, " => Search parameter number " + std::to_string(p.number) + " outside the run's parameters");
  if (pattern < 1 || pattern > job.Patterns.size() || phase < 1 || phase > job.Phases.size())
    return Fail(data, " => Pattern or phase outside the job");
  const int nat = data.atom_species.size();

  korv::Pcg32 own;
  if (!rng_in) Seed_Search_Generator(own, set.Seed);
  korv::Pcg32& rng = rng_in ? *rng_in : own;
  if (log && !log->phase_header_written) Write_Anneal_Phase_Header(job, phase, set.NumTemps, set.NCyclM, *log);

  // B.5-6: the window and its observed sum.
  const int nref = last - first + 1;
  result.Num_Ref = set.Num_Ref <= 0 || set.Num_Ref > nref ? nref : set.Num_Ref;
  const int wfirst = last - result.Num_Ref + 1;
  float sum_obs = 0.0f;
  for (int r = wfirst; r <= last; ++r) {
    const Search_Reflection& rf = data.refl(r);
    if (rf.fobs >= set.RMub * rf.sigma && rf.fobs > 0.0f) sum_obs += rf.fobs;
  }
  // B.7: the best-configuration table.
  result.fom.assign(static_cast<size_t>(set.Nsolu), Unreached);
  result.rows.assign(static_cast<size_t>(set.Nsolu), std::vector<float>(static_cast<size_t>(np), 0.0f));
  // B.8: steps.
  std::vector<float> x(static_cast<size_t>(np)), step(static_cast<size_t>(np)), adapt(static_cast<size_t>(np), 2.0f);
  for (int j = 0; j < np; ++j) {
    const Search_Parameter& p = params[static_cast<size_t>(j)];
    step[static_cast<size_t>(j)] = set.NAlgor == 0 && !p.flagged ? p.hi - p.lo : std::abs(p.step);
  }
  // The values of parameters standing in other phases only: a kept
  // configuration leaves them as the model holds them.
  std::vector<int> numbers;
  for (const Search_Parameter& p : params) numbers.push_back(p.number);
  const std::vector<float> outside =
      Model_Parameter_Values(pattern, phase, numbers, std::numeric_limits<float>::quiet_NaN(), job, par);
  // B.9: the initial configuration: the model's values, or a random one.
  Magdom_Refine_Type* domains = Domain_Record(job, phase);
  Gather_Parameter_Values(pattern, phase, offset, nat, job, par);
  for (int j = 0; j < np; ++j) x[static_cast<size_t>(j)] = par.DVX(params[static_cast<size_t>(j)].number);
  if (set.InitConf != 1) {
    // Flagged parameters of a phase with domains are populations: each
    // drawn in its limits, one more (the compensating population) in the
    // limits of the last, all k + 1 divided by their sum.
    if (domains) {
      double sum = 0.0;
      int last_flagged = -1;
      for (int j = 0; j < np; ++j) {
        const Search_Parameter& p = params[static_cast<size_t>(j)];
        if (!p.flagged) continue;
        x[static_cast<size_t>(j)] = p.lo + Draw(rng) * (p.hi - p.lo);
        sum += x[static_cast<size_t>(j)];
        last_flagged = j;
      }
      if (last_flagged >= 0) {
        const Search_Parameter& p = params[static_cast<size_t>(last_flagged)];
        float comp = p.lo + Draw(rng) * (p.hi - p.lo);
        sum += comp;
        // A zero sum (limits of 0 only) is left undivided.
        if (sum > 0.0) {
          for (int j = 0; j < np; ++j)
            if (params[static_cast<size_t>(j)].flagged)
              x[static_cast<size_t>(j)] = static_cast<float>(x[static_cast<size_t>(j)] / sum);
          comp = static_cast<float>(comp / sum);
        }
        const int D = std::clamp(domains->Domain.domain_count, 0, korv::Max_Mag_Domains);
        Compensating_Population(domains->Domain, D) = comp;
      }
    }
    for (int j = 0; j < np; ++j) {
      const Search_Parameter& p = params[static_cast<size_t>(j)];
      if (!p.flagged) x[static_cast<size_t>(j)] = p.lo + Draw(rng) * (p.hi - p.lo);
    }
  }
  for (int j = 0; j < np; ++j)
    Set_Parameter_Value(pattern, phase, offset, nat, params[static_cast<size_t>(j)].number, x[static_cast<size_t>(j)],
                        job, par);
  // B.10: position lists (every place of the phase at most once).
  const int cap = np + Search_Atom_Slots * std::max(nat, 0) + N_Phase_Params + 2 * korv::Max_Mag_Domains;
  korv::Array1<int> counts(np), ap(cap), pp(cap), dp(cap);
  for (int j = 1; j <= np; ++j) par.ILI(j) = params[static_cast<size_t>(j - 1)].number;
  if (!Build_Parameter_Position_Lists(pattern, phase, nat, offset, np, counts, ap, pp, dp, job, par))
    return Fail(data, " => Position lists too short");

  // A kept configuration holds the model's values: each parameter's value
  // at its first place (which moves by its multiplier times the search's
  // shift); one of another phase keeps that phase's value, and one standing
  // nowhere the search's own.
  auto store_best = [&](float c) {
    std::rotate(result.fom.rbegin(), result.fom.rbegin() + 1, result.fom.rend());
    std::rotate(result.rows.rbegin(), result.rows.rbegin() + 1, result.rows.rend());
    result.fom[0] = c;
    Gather_Parameter_Values(pattern, phase, offset, nat, job, par);
    std::vector<float>& row = result.rows[0];
    row = x;
    for (size_t j = 0; j < static_cast<size_t>(np); ++j) {
      const int k = params[j].number;
      if (par.IANA(k) != 0) row[j] = par.DVX(k);
      else if (!std::isnan(outside[j])) row[j] = outside[j];
    }
  };
  // B.11: the first evaluation.
  float cost = 0.0f;
  if (!Anneal_Cost(pattern, phase, offset, last, wfirst, sum_obs, cost, data, false, job)) return false;
  result.evaluations = 1;
  result.initial_cost = cost;
  float best = cost;
  store_best(cost);
  if (log) Write_Initial_Configuration(*log, cost, x);
  // Viewer output of a cycle: frames of a crystal phase, or the caller's
  // viewer file.
  auto cycle_output = [&] {
    if (!log) return;
    const int jbt = std::abs(job.Phases(phase).Jbt);
    if (log->snl > 0 && (jbt == 0 || jbt == 4)) Write_SNL_Frame(job, phase, offset, log->snl);
    if (log->snl > 0 && (jbt == 1 || jbt == 5 || jbt == 10)) Write_SNL_Magnetic_Frame(job, phase, offset, log->snl);
    if (log->Ls2 != 4 && log->Ls2 != 5) return;
    if (jbt == 6) {
      // simann.lvs in the working directory anew every cycle; a file that
      // cannot be opened is passed over.
      if (Open_Run_Output(Lvs_Unit, "simann.lvs")) {
        Write_Current_Structure_LVS(phase, Lvs_Unit, job);
        Close_Run_Unit(Lvs_Unit);
      }
    } else if ((jbt == 0 || jbt == 1 || jbt == 4 || jbt == 5 || jbt == 10) && log->write_lvs) {
      log->write_lvs(phase, offset);
    }
  };

  // C. Temperatures.
  const int w = set.NCyclM - set.NumThCyc;
  const int m = np * w;
  float T = set.T_ini / set.Anneal;
  std::vector<int> accepted(static_cast<size_t>(np), 0);
  std::vector<double> S1(static_cast<size_t>(np)), S2(static_cast<size_t>(np));
  result.average.assign(static_cast<size_t>(np), 0.0f);
  result.deviation.assign(static_cast<size_t>(np), 0.0f);
  result.temperatures = 0;
  result.figures.clear();
  int trials = 0;
  // Real/imaginary switches: the listed coefficients of 1..12 only.
  std::vector<int> switches;
  for (int c : set.Real_Imag_List)
    if (c >= 1 && c <= 12) switches.push_back(c);
  bool switches_off = switches.empty();
  for (int NT = 1; NT <= set.NumTemps; ++NT) {
    // C.1
    std::fill(S1.begin(), S1.end(), 0.0);
    std::fill(S2.begin(), S2.end(), 0.0);
    std::fill(accepted.begin(), accepted.end(), 0);
    int n_acc = 0, n_switch = 0;
    double sum_cost = 0.0, sum_d = 0.0, sum_d2 = 0.0, sum_abs_d = 0.0;
    float last_d = 0.0f;
    T *= set.Anneal;
    result.temperatures = NT;
    // C.2
    for (int cycle = 1; cycle <= set.NCyclM; ++cycle) {
      int cursor = np + 1;
      for (int j = 1; j <= np; ++j) {
        const size_t jj = static_cast<size_t>(j - 1);
        const Search_Parameter& p = params[jj];
        // a. A trial inside the limits, or wrapped by one range.
        float trial = x[jj] + (2.0f * Draw(rng) - 1.0f) * step[jj];
        const float range = p.hi - p.lo;
        if (!p.periodic) {
          trial = std::min(p.hi, std::max(p.lo, trial));
        } else {
          if (trial < p.lo) trial += range;
          if (trial > p.hi) trial -= range;
        }
        float shift = trial - x[jj];
        bool halved = false;
        const int cursor0 = cursor;
        const bool moved = Shift_SA_Parameter(pattern, phase, j, cursor, counts(j), ap, pp, dp, shift, halved, job);
        if (halved) trial = x[jj] + shift;
        float trial_cost = cost;
        if (moved) {
          ++result.evaluations;
          ++trials;
          if (!Anneal_Cost(pattern, phase, offset, last, wfirst, sum_obs, trial_cost, data, false, job)) return false;
        }
        const float d = trial_cost - cost;
        last_d = d;
        // b. Metropolis.
        const bool ok = moved && Metropolis_Accept(d, T, d > 0.0f ? Draw(rng) : 0.0f);
        if (!ok) {
          if (moved) {
            cursor = cursor0;
            float back = -shift;
            bool h2 = false;
            Shift_SA_Parameter(pattern, phase, j, cursor, counts(j), ap, pp, dp, back, h2, job);
          }
          continue;
        }
        // c. Accepted.
        cost = trial_cost;
        x[jj] = trial;
        if (trial_cost < best) {
          best = trial_cost;
          store_best(trial_cost);
        }
        if (cycle > set.NumThCyc) {
          ++n_acc;
          ++accepted[jj];
          sum_cost += trial_cost;
          sum_d += d;
          sum_d2 += static_cast<double>(d) * d;
          sum_abs_d += std::abs(d);
        }
      }
      // d. The cycle's log line and viewer output.
      if (log) Write_Cycle_Line(*log, NT, T, cost, x);
      cycle_output();
      // e. Sums of the counted cycles.
      if (cycle > set.NumThCyc)
        for (size_t jj = 0; jj < static_cast<size_t>(np); ++jj) {
          S1[jj] += x[jj];
          S2[jj] += static_cast<double>(x[jj]) * x[jj];
        }
      // f. Each listed real/imaginary indicator drawn anew, kept or
      // restored by the same rule.
      if (!switches_off)
        for (int c : switches) {
          int& flag = job.Phases(phase).Real_Imag_Ind(c);
          const int old = flag;
          flag = Draw(rng) < 0.5f ? 0 : 1;
          ++result.evaluations;
          float trial_cost = cost;
          if (!Anneal_Cost(pattern, phase, offset, last, wfirst, sum_obs, trial_cost, data, false, job)) return false;
          const float d = trial_cost - cost;
          last_d = d;
          if (!Metropolis_Accept(d, T, d > 0.0f ? Draw(rng) : 0.0f)) {
            flag = old;
            continue;
          }
          cost = trial_cost;
          if (trial_cost < best) {
            best = trial_cost;
            store_best(trial_cost);
          }
          if (cycle > set.NumThCyc) {
            ++n_acc;
            ++n_switch;
            sum_cost += trial_cost;
            sum_d += d;
            sum_d2 += static_cast<double>(d) * d;
            sum_abs_d += std::abs(d);
          }
        }
    }
    // C.3-4: statistics of the temperature.
    const float pacc = 100.0f * static_cast<float>(n_acc) / static_cast<float>(m);
    if (!switches_off && 100.0f * static_cast<float>(n_switch) / static_cast<float>(m) < 5.0f) switches_off = true;
    float mean_step = 0.0f;
    for (size_t jj = 0; jj < static_cast<size_t>(np); ++jj) {
      const double avg = S1[jj] / w;
      result.average[jj] = static_cast<float>(avg);
      result.deviation[jj] = static_cast<float>(std::sqrt(std::abs(S2[jj] / w - avg * avg)));
      const int k = params[jj].number;
      if (k <= par.VALX.ubound() && k <= par.SVALX.ubound()) {
        par.VALX(k) = result.average[jj];
        par.SVALX(k) = result.deviation[jj];
      }
      mean_step += step[jj];
    }
    mean_step /= static_cast<float>(np);
    // C.3: no counted acceptance: the last trial and the current cost stand in.
    Temperature_Figures fig;
    fig.NT = NT;
    fig.T = T;
    fig.pacc = pacc;
    fig.mean_step = mean_step;
    int nc = n_acc;
    if (nc == 0) {
      sum_d = last_d;
      sum_abs_d = std::abs(last_d);
      sum_d2 = static_cast<double>(last_d) * last_d;
      sum_cost = cost;
      nc = 1;
    }
    fig.mean_cost = static_cast<float>(sum_cost / nc);
    fig.mean_abs_d = static_cast<float>(sum_abs_d / nc);
    const double md = sum_d / nc;
    fig.Cp = static_cast<float>((sum_d2 / nc - md * md) / (static_cast<double>(T) * T));
    fig.evaluations = trials;
    fig.average = result.average;
    fig.deviation = result.deviation;
    fig.steps = step;
    if (log) Write_Temperature_Lines(*log, fig);
    // C.4: with Ls2 4 the current configuration evaluated for the plot of
    // observed against calculated intensities, redrawn where there is a
    // window (the console build has none, but evaluates as well).
    if (log && log->Ls2 == 4) {
      float c = 0.0f;
      ++result.evaluations;
      if (!Anneal_Cost(pattern, phase, offset, last, wfirst, sum_obs, c, data, true, job)) return false;
      if (log->refresh_plot) log->refresh_plot(NT);
    }
    result.figures.push_back(std::move(fig));
    // C.5: stop rules, then the steps' adaptation.
    if (pacc <= set.Accept) break;
    if (set.NAlgor == 0 || set.NAlgor == 1) {
      if (mean_step < set.Accept) break;
      for (size_t jj = 0; jj < static_cast<size_t>(np); ++jj) {
        const float ratio = static_cast<float>(accepted[jj]) / static_cast<float>(w);
        if (ratio > 0.6f) step[jj] *= 1.0f + adapt[jj] * (ratio - 0.6f) / 0.4f;
        else if (ratio < 0.4f) step[jj] /= 1.0f + adapt[jj] * (0.4f - ratio) / 0.4f;
        step[jj] = std::min(step[jj], params[jj].hi - params[jj].lo);
      }
    }
    // C.6: the domain populations divided by their sum (a zero sum, which
    // would leave them undefined, is passed over).
    if (domains) {
      const int D = std::clamp(domains->Domain.domain_count, 0, korv::Max_Mag_Domains);
      double sum = 0.0;
      for (int d = 1; d <= D; ++d) sum += domains->Domain.populations(1, d) + domains->Domain.populations(2, d);
      if (sum > 0.0)
        for (int d = 1; d <= D; ++d)
          for (int k = 1; k <= 2; ++k)
            domains->Domain.populations(k, d) = static_cast<float>(domains->Domain.populations(k, d) / sum);
    }
  }
  result.steps = step;
  result.best_cost = best;

  // E. The best configuration into the model; its cost over the whole block.
  for (int j = 0; j < np; ++j)
    Set_Parameter_Value(pattern, phase, offset, nat, params[static_cast<size_t>(j)].number,
                        result.rows[0][static_cast<size_t>(j)], job, par);
  ++result.evaluations;
  if (!Anneal_Cost(pattern, phase, offset, last, first, sum_obs_all, result.final_cost, data, false, job)) return false;
  job.Patterns(pattern).Phase(phase).R_Bragg = result.final_cost;
  if (log) {
    // Every kept rank, those no configuration reached with their 1.0E35.
    Write_Best_Configurations(*log, phase, result.Num_Ref, result.fom, result.rows);
    // The moments of the best configuration of a phase of Jbt < 0 (the
    // listing reads the run's job model).
    if (job.Phases(phase).Jbt < 0 && &job == &Job) Write_Moment_Fourier_Coeffs(pattern, phase, offset);
  }
  return true;
}

}  // namespace refine

namespace refine {

bool Simulated_Annealing(int pattern, std::string_view code, int Ipr, const Anneal_Settings& set,
                         const std::vector<Search_Parameter>& params,
                         const std::function<bool(int phase, Anneal_Phase_Input&)>& prepare, Anneal_Log_Type& log,
                         Anneal_Search_Result& out, Job_Model_Type& job, Refined_Param_Type& par) {
  out = Anneal_Search_Result{};
  if (pattern < 1 || pattern > job.Patterns.size()) {
    out.message = " => Pattern outside the job";
    return false;
  }
  // A.2-3: the label, the logs.
  log.cost_label = Anneal_Cost_Label(Ipr, 0, false);
  if (!Open_Anneal_Logs(code, log)) {
    out.message = " => Cannot open the annealing logs of " + std::string(korv::trimmed(code));
    return false;
  }
  bool ok = true;
  const Anneal_Data* last_data = nullptr;
  korv::Pcg32 rng;
  Seed_Search_Generator(rng, set.Seed);
  // The number of reflections a phase used is the next phase's Num_Ref.
  Anneal_Settings run = set;
  // A.4: every phase of |Irf| 4 in turn.
  for (int ph = 1; ph <= job.Phases.size() && ok; ++ph) {
    // The label rules of every phase, searched or not: flipping ratios,
    // then the chi-square; the last that applies holds for the later phases.
    if (pattern <= job.Phases(ph).Pattern.size() && job.Phases(ph).Pattern(pattern).itypd == 2)
      log.cost_label = Anneal_Cost_Label(0, 2, false);
    if (job.Options.Accept_Negative) log.cost_label = Anneal_Cost_Label(0, 0, true);
    if (std::abs(job.Patterns(pattern).Phase(ph).Irf) != 4) continue;
    // The phase's header lines before its observations are prepared.
    Write_Anneal_Phase_Header(job, ph, set.NumTemps, set.NCyclM, log);
    log.phase_header_written = true;
    Anneal_Phase_Input in;
    if (!prepare || !prepare(ph, in) || !in.data) {
      log.phase_header_written = false;
      out.message = " => The observations of phase " + std::to_string(ph) + " could not be prepared";
      ok = false;
      break;
    }
    if (in.data_type == 2) log.cost_label = Anneal_Cost_Label(0, 2, false);
    if (in.data->chi_square) log.cost_label = Anneal_Cost_Label(0, 0, true);
    Anneal_Result r;
    const bool searched = Simulated_Annealing_Phase(pattern, ph, in.offset, in.first, in.last, in.sum_obs_all, run,
                                                    params, *in.data, r, job, par, &log, &rng);
    log.phase_header_written = false;
    if (!searched) {
      out.message = in.data->message;
      ok = false;
      break;
    }
    last_data = in.data;
    run.Num_Ref = r.Num_Ref;
    out.phases.push_back(ph);
    out.final_steps = r.steps;
    out.results.push_back(std::move(r));
  }
  // The profile of the clusters as the last cost evaluation (the best
  // configuration of the last searched phase) left it.
  if (ok && (Ipr == -1 || Ipr == -2) && last_data && last_data->use_clusters)
    Write_Best_Profile(log, last_data->clusters);
  Close_Anneal_Logs(log);
  return ok;
}

}  // namespace refine
