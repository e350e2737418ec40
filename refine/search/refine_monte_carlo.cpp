/*
 * Ranks random parameter sets of one phase by how closely their calculated intensities follow the
 * observed ones, and leaves the best set in the job model. The search loop draws values, writes
 * them into the model and then calls the evaluation, which reads the model and not the drawn
 * vector, so that order must stay. The evaluation also stores each intensity and its correction in
 * the shared reflection list, so a later call overwrites what an earlier one left. The standalone
 * random configuration takes a different path: it ranks nothing and uses the limit, shift and mark
 * arrays of the run's parameters.
 */
#include "refine_monte_carlo.h"

#include <algorithm>
#include <cmath>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_random.h"
#include "korv_text.h"
#include "refine_messages.h"

namespace refine {

namespace {

// Starting value of every place in the ranked list. It lies far above a usual RF2, so the list is
// sorted from the start and the first trials fill it from the top.
constexpr float Unranked = 9.9999e24f;

// Returns false so that a check can record its message and leave in one statement.
bool Fail(Anneal_Data& data, std::string text) {
  data.error = true;
  data.message = std::move(text);
  return false;
}

// The search listings: the screen, and the listing (unit 7) and summary
// (unit 8) when open.
void to_unit(int unit, const std::string& line) {
  if (korv::io::unit_connected(unit)) korv::io::write_line(unit, line);
}

// The rows of the parameter numbers and values, eight a line.
std::vector<std::string> parameter_rows(const std::vector<Search_Parameter>& params, const std::vector<float>& v,
                                        const char* lead) {
  // Rows come in pairs, numbers and then values, and no parameters give no rows. A value missing
  // from v prints as 0.
  std::vector<std::string> rows;
  for (size_t a = 0; a < params.size(); a += 8) {
    std::string n = lead, x = lead;
    for (size_t j = a; j < std::min(params.size(), a + 8); ++j) {
      n += korv::io::fmt("(I9)", params[j].number);
      x += korv::io::fmt("(F9.4)", j < v.size() ? v[j] : 0.0f);
    }
    rows.push_back(n);
    rows.push_back(x);
  }
  return rows;
}

}  // namespace

// Works in two passes because M needs the whole calculated sum before a residual can be formed.
// The indices are not checked here; Monte_Carlo_Phase does that before its first call.
float Monte_Carlo_RF2(const Job_Model_Type& job, int pattern, int phase, int offset, int first, int last,
                      bool rescale, float RMub, Anneal_Data& data, float* scale) {
  const Refine_Phase_Type& ph = job.Phases(phase);
  const int nat = data.atom_species.size();
  const auto& slots = job.Patterns(pattern).Phase(phase).Params.Values;
  // The sign of icod is dropped, and a number without a positive slot gets scale 0, so its
  // reflection adds nothing to the calculated sum.
  auto slot_scale = [&](int icod) {
    const int s = Scale_Factor_Slot(std::abs(icod));
    return s > 0 ? slots(s) : 0.0f;
  };
  // Step 1: intensities and the calculated sum.
  data.modes_built = false;
  if (data.begin) data.begin();
  double W = 0.0, sum_c = 0.0;
  for (int r = last; r >= first; --r) {
    Search_Reflection& rf = data.refl(r);
    if (rf.fobs >= RMub * rf.sigma && rf.fobs > 0.0f) W += rf.fobs;
    if (rf.icod == 0) continue;
    // A reflection with a propagation vector gets that vector added to its integer indices; an nvk
    // outside the phase's table leaves them as they are.
    korv::Vec3f q{{static_cast<float>(rf.h), static_cast<float>(rf.k), static_cast<float>(rf.l)}};
    if (rf.nvk >= 1 && rf.nvk <= ph.Kvec_Values.rows())
      for (int j = 1; j <= 3; ++j) q(j) += ph.Kvec_Values(rf.nvk, j);
    // The hook serves only phase types other than 0 and 6, even when it is set.
    if (ph.Jbt != 0 && ph.Jbt != 6 && data.kernel) rf.ff = data.kernel(r, q, rf.s * rf.s);
    else if (ph.Jbt == 6) Struct_Factor_Modes_Sim(job, phase, last, r, offset, nat, q, rf.s * rf.s, data, rf.ff);
    else Struct_Factor_Block_Sim(job, phase, last, r, offset, nat, q, rf.s * rf.s, data, rf.ff);
    // The extinction correction of the new intensity.
    if (data.extinction) rf.corr = data.extinction(r, q, rf.s * rf.s, rf.ff);
    // Must follow the extinction call, which takes the new ff and sets corr. Without that hook
    // corr keeps the value already in the list.
    sum_c += slot_scale(rf.icod) * rf.ff * rf.corr;
  }
  // Step 2: the scale, from one range for both sums.
  const double M = rescale && sum_c > 0.0 ? W / sum_c : 1.0;
  if (scale) *scale = static_cast<float>(M);
  // Step 3: residual over the groups.
  double R = 0.0, run = 0.0;
  // Calculated intensity piles up in run until an observation reaches its threshold. With RMub = 2
  // and sigma = 5 the threshold is 10: an observation of 8 with 12 calculated does not close, so
  // the next one down, observed 30 with 20 calculated, gives |30 - 32| = 2. The direction of the
  // walk decides which observation receives the carried part, and a remainder below the last
  // closing observation is not counted.
  for (int r = last; r >= first; --r) {
    const Search_Reflection& rf = data.refl(r);
    if (rf.icod == 0) continue;
    run += M * slot_scale(rf.icod) * rf.corr * rf.ff;
    if (rf.fobs >= RMub * rf.sigma) {
      R += std::abs(rf.fobs - run);
      run = 0.0;
    }
  }
  return W > 0.0 ? static_cast<float>(100.0 * R / W) : 0.0f;
}

// The second argument is fixed, so the seed alone decides the sequence of draws.
void Seed_Monte_Carlo_Generator(korv::Pcg32& rng, std::uint64_t seed) { rng.seed(seed, 0x2545f4914f6cdd1dULL); }

void Random_Trial_Configuration(int pattern, int phase, int first_atom, int atom_count, korv::Pcg32& rng,
                                Job_Model_Type& job, Refined_Param_Type& par) {
  if (pattern < 1 || pattern > job.Patterns.size() || phase < 1 || phase > job.Phases.size()) return;
  // Cleared on each call, because a mark left from an earlier configuration would make a first
  // place look like a further one and nothing would be drawn for it.
  for (int k = par.IANA.lbound(); k <= par.IANA.ubound(); ++k) par.IANA(k) = 0;
  // Handles one place: v is the model value, n its parameter number and m its multiplier. Numbers
  // below 1, past any of the arrays, or with NUMPAR 0 leave the value alone.
  auto place = [&](float& v, int n, float m) {
    if (n < 1 || n > par.NUMPAR.size() || n > par.IANA.size() || n > par.SHF.size() || n > par.VLIM1.size() ||
        n > par.VLIM2.size() || par.NUMPAR(n) == 0)
      return;
    // A further place follows the first through the shared shift. If the first place had
    // multiplier 2 and went from 3.0 to 3.5, SHF is 0.25, and a place with multiplier -1 moves by
    // -0.25.
    if (par.IANA(n) != 0) {
      v += m * par.SHF(n);
      return;
    }
    // Keeping 24 bits lets a float hold the integer exactly, so u stays below 1; a full 32-bit
    // value could round up to 1.
    const float u = static_cast<float>(rng.next() >> 8) * (1.0f / 16777216.0f);
    const float value = par.VLIM1(n) + (par.VLIM2(n) - par.VLIM1(n)) * u;
    // Taken before v is overwritten, since it needs the old value. A zero multiplier stores the
    // plain change instead of dividing by zero.
    par.SHF(n) = m != 0.0f ? (value - v) / m : value - v;
    v = value;
    par.IANA(n) = 1;
  };
  // first_atom is an offset, so the atoms start one past it; the range is cut to the atoms the job
  // has.
  const int a0 = std::max(first_atom + 1, 1), a1 = std::min(first_atom + atom_count, job.Atoms.size());
  for (int a = a0; a <= a1; ++a) {
    Refine_Atom_Type& at = job.Atoms(a);
    for (int s = 1; s <= Search_Atom_Slots; ++s) place(at.Values(s), at.Numbers(s), at.Codes(s));
  }
  auto& pp = job.Patterns(pattern).Phase(phase).Params;
  for (int s = 1; s <= N_Phase_Params; ++s) place(pp.Values(s), pp.Numbers(s), pp.Codes(s));
}

// All the checks come before the result or the model is touched, so a refused search changes only
// the error flag and message in data.
bool Monte_Carlo_Phase(int pattern, int phase, int offset, int first, int last, const Monte_Carlo_Settings& set,
                       const std::vector<Search_Parameter>& params, Anneal_Data& data, Monte_Carlo_Result& result,
                       Job_Model_Type& job, Refined_Param_Type& par, korv::Pcg32* rng_in) {
  data.error = false;
  data.message.clear();
  const int np = static_cast<int>(params.size());
  if (set.Nconfg < 1) return Fail(data, " => The number of configurations must be positive");
  if (set.Nsolu < 1) return Fail(data, " => The number of kept solutions must be positive");
  for (const Search_Parameter& p : params)
    if (p.number < 1 || p.number > par.IANA.size() || p.number > par.SHF.size() || p.number > par.DERIV.size())
      return Fail(data, " => Search parameter number " + std::to_string(p.number) + " outside the run's parameters");
  if (pattern < 1 || pattern > job.Patterns.size() || phase < 1 || phase > job.Phases.size() || first < 1 ||
      last > data.refl.size() || last < first)
    return Fail(data, " => Pattern, phase or reflections outside the job");
  const int jbt = job.Phases(phase).Jbt;
  if (jbt != 0 && jbt != 6 && !data.kernel) return Fail(data, " => No search kernel for this phase type");
  const int nat = data.atom_species.size();
  if (offset < 0 || offset + nat > job.Atoms.size()) return Fail(data, " => Atoms of the phase outside the job");
  // The product is formed in 64 bits so that many atoms times many reflections cannot overflow an
  // int and slip past the check.
  if (static_cast<long long>(nat) * (last - first + 1) > data.terms.rows())
    return Fail(data, " => The atom-reflection table does not hold the range");
  for (int r = first; r <= last; ++r)
    if (std::abs(data.refl(r).icod) > Search_Max_Scales) return Fail(data, " => Scale-factor number past 24");

  korv::Pcg32 own;
  if (!rng_in) Seed_Monte_Carlo_Generator(own, set.Seed);
  korv::Pcg32& rng = rng_in ? *rng_in : own;
  const int n = last - first + 1;
  result.Num_Ref = set.Num_Ref <= 0 || set.Num_Ref > n ? n : set.Num_Ref;
  // The window is the end of the range: first = 1, last = 4 and Num_Ref = 3 rank on reflections 2
  // to 4.
  const int wfirst = std::max(first, last - result.Num_Ref + 1);
  result.rf2.assign(static_cast<size_t>(set.Nsolu), Unranked);
  result.rows.assign(static_cast<size_t>(set.Nsolu), std::vector<float>(static_cast<size_t>(np), 0.0f));
  result.trial.assign(static_cast<size_t>(set.Nsolu), 0);
  result.improvements = 0;
  // Parameters that are not drawn (domain populations, those of other
  // phases) keep the model's values in every configuration kept.
  std::vector<int> numbers;
  for (const Search_Parameter& p : params) numbers.push_back(p.number);
  std::vector<float> x = Model_Parameter_Values(pattern, phase, numbers, 0.0f, job, par);

  // The random configuration walks the atom slots and then the profile
  // slots: each searched parameter draws at its first place; the domain
  // populations are not drawn.
  std::vector<int> walk;
  // walk holds indices into params in drawing order, so the order of the caller's list does not
  // change which value a parameter gets from a given seed.
  for (int number : First_Place_Order(pattern, phase, offset, nat, job))
    for (int j = 0; j < np; ++j)
      if (params[static_cast<size_t>(j)].number == number) walk.push_back(j);
  for (int t = 1; t <= set.Nconfg; ++t) {
    for (int j : walk) {
      const Search_Parameter& p = params[static_cast<size_t>(j)];
      const float u = static_cast<float>(rng.next() >> 8) * (1.0f / 16777216.0f);
      x[static_cast<size_t>(j)] = p.lo + (p.hi - p.lo) * u;
      Set_Parameter_Value(pattern, phase, offset, nat, p.number, x[static_cast<size_t>(j)], job, par,
                          Atom_Places | Profile_Places);
    }
    const float rf2 = Monte_Carlo_RF2(job, pattern, phase, offset, wfirst, last, set.Nscalef, set.RMub, data);
    // Ranking: the first place it beats; an equal value ranks after.
    const auto d = std::upper_bound(result.rf2.begin(), result.rf2.end(), rf2) - result.rf2.begin();
    // With a list of 10, 12, 12 a new 12 lands past the end and is dropped, while 11 takes the
    // second place and pushes the last 12 out.
    if (d >= set.Nsolu) continue;
    ++result.improvements;
    // Runs from the bottom up so that no entry is overwritten before it has moved. The swaps bring
    // the discarded row to place d, where x replaces it.
    for (auto k = static_cast<size_t>(set.Nsolu - 1); k > static_cast<size_t>(d); --k) {
      result.rf2[k] = result.rf2[k - 1];
      result.rows[k].swap(result.rows[k - 1]);
      result.trial[k] = result.trial[k - 1];
    }
    result.rf2[static_cast<size_t>(d)] = rf2;
    result.rows[static_cast<size_t>(d)] = x;
    result.trial[static_cast<size_t>(d)] = t;
    if (!set.Title.empty()) {
      // Every fourth improvement repeats the title.
      if ((result.improvements - 1) % 4 == 0) {
        Show_Message("");
        Show_Message(set.Title);
        Show_Message("");
      }
      Show_Message("");
      Show_Message(korv::io::fmt("(A,I2,A,F8.3)", " => RF2-Factor for the best", static_cast<int>(d) + 1,
                                 "th solution: ", rf2));
      if (t != 1) Show_Message_Int(" -> Parameters of configuration no.: ", t, 0.0f, 1);
      for (const std::string& l : parameter_rows(params, x, "")) Show_Message(l);
    }
  }
  if (!set.Title.empty()) {
    // The list of the best configurations.
    Show_Message("");
    Show_Message_Int("     => BEST STARTING CONFIGURATIONS FOR PHASE:", phase, 0.0f, 1);
    for (int u : {7, 8})
      if (korv::io::unit_connected(u)) korv::io::write_fmt(u, "(/,5X,A,I3,/)", "     => BEST STARTING CONFIGURATIONS FOR PHASE:", phase);
    std::string conf = " -> Configuration parameters (       reflections):";
    // Position 30 is just after the opening bracket of the literal above; changing that text means
    // changing this offset.
    conf.replace(30, 6, korv::io::fmt("(I6)", result.Num_Ref));
    Show_Message(conf);
    for (int u : {7, 8}) to_unit(u, korv::fixed_text(conf, 80)), to_unit(u, "");
    for (int k = 1; k <= set.Nsolu; ++k) {
      const float r = result.rf2[static_cast<size_t>(k - 1)];
      const std::string sol = korv::io::fmt("(A,I2,A,F8.3,A)", " Sol#:", k, " RF2=", r, " :: ");
      Show_Message("");
      Show_Message(sol);
      for (int u : {8, 7}) to_unit(u, ""), to_unit(u, sol);
      for (const std::string& l : parameter_rows(params, result.rows[static_cast<size_t>(k - 1)], "  ")) {
        Show_Message(l);
        to_unit(7, l);
        to_unit(8, l);
      }
    }
  }

  // Solution 1 into the model; all observations, one range for W and sum c.
  for (int j = 0; j < np; ++j)
    Set_Parameter_Value(pattern, phase, offset, nat, params[static_cast<size_t>(j)].number, result.rows[0][static_cast<size_t>(j)],
                        job, par);
  // Starts at first and not at wfirst, so this value and its scale can differ from those of the
  // ranking.
  result.rf2_all = Monte_Carlo_RF2(job, pattern, phase, offset, first, last, set.Nscalef, set.RMub, data, &result.scale);
  if (!set.Title.empty()) {
    Show_Message("");
    Show_Message(korv::io::fmt("(A,F8.3)", " => RF2-Factor for the best solution (all reflections): ",
                               result.rf2.empty() ? 3.4028235e38f : result.rf2[0]));
    Show_Message("");
  }
  if (set.Nscalef) {
    auto& slots = job.Patterns(pattern).Phase(phase).Params.Values;
    // Moves M into the model, so that the calculated sum matches the observed one without further
    // rescaling where factors 1 to 6 are used. An observed sum of 500 against 1000 gives M = 0.5,
    // and a slot of 2 becomes 1.
    for (int k = 1; k <= 6; ++k) slots(Scale_Factor_Slot(k)) *= result.scale;
  }
  return true;
}

}  // namespace refine
