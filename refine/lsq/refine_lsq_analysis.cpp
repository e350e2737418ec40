/*
 * Turns the results of a least-squares refinement into a written judgement of one pattern. Refined
 * parameters are sorted into global, profile and intensity classes, and reflections are counted
 * with a weight that falls as they overlap. Analyse_Refinement drives the rest: it forms the phase
 * fractions, simulates counting noise, gathers the reflections with their peak positions, and
 * passes them to the counting and classing functions. Its figures feed the printed tables and
 * finally the verdict. Run_Arrays, the pattern's fit statistics and the output units of
 * Shift_Results are read as they stand, so the cycle must have filled them beforehand.
 */
#include "refine_lsq_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_random.h"
#include "refine_lsq_shifts.h"
#include "refine_lsq_statistics.h"
#include "refine_messages.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"

namespace refine {

// Walks all the parameter tables twice in the same order. The first walk gives each parameter the
// kind and phase of the first entry that holds its number; the second counts its entries against
// that class. Changing the search order therefore changes the class of shared parameters. A
// parameter found in no table keeps class 0 and enters none of the three totals.
Parameter_Classes Classify_Refined_Parameters(int ip, int n, const Job_Model_Type& job) {
  Parameter_Classes c;
  const int nph = job.Phases.size();
  // One slot more than n, because parameter numbers count from 1 and index 0 stays unused; a
  // negative n still gives one slot.
  const std::size_t sz = static_cast<std::size_t>(std::max(n, 0)) + 1;
  c.Class.assign(sz, 0);
  c.Phase.assign(sz, 0);
  c.Appearances.assign(sz, 0);
  c.Distinct.assign(sz, 0);
  c.Nprofp.assign(static_cast<std::size_t>(nph) + 1, 0);
  c.Nintdp.assign(static_cast<std::size_t>(nph) + 1, 0);
  // The vectors are sized before this return, so a caller may index them even when there is
  // nothing to classify.
  if (n <= 0 || ip < 1 || ip > job.Patterns.size()) return c;
  const auto& pat = job.Patterns(ip);
  // Every table entry with its kind (1 global, 2 profile, 3 propagation
  // vector, 4 intensity) and its phase, in the search order.
  auto visit = [&](auto&& f) {
    // The pattern's own table comes first with phase 0, so a number shared between it and a phase
    // table is classed as global.
    for (int k = 1; k <= pat.Pattern_Numbers.size(); ++k) f(pat.Pattern_Numbers(k), 1, 0, false);
    int off = 0;
    for (int e = 1; e <= nph; ++e) {
      const auto& ph = job.Phases(e);
      if (e <= pat.Phase.size()) {
        const auto& nr = pat.Phase(e).Params.Numbers;
        // Entries 12 and 13 of a phase's table count as intensity parameters, unlike the rest of
        // that table, and carry the flag that marks preferred orientation.
        for (int k = 1; k <= nr.size(); ++k) f(nr(k), k == 12 || k == 13 ? 4 : 2, e, k == 12 || k == 13);
      }
      for (int v = 1; v <= std::min(ph.Nvk, ph.Kvec_Numbers.rows()); ++v)
        for (int q = 1; q <= 3; ++q) f(ph.Kvec_Numbers(v, q), 3, e, false);
      // off is the number of atoms in the phases before e, since the atoms of all phases lie in
      // one list. With 5 atoms in phase 1, the first atom of phase 2 is job.Atoms(6).
      for (int a = 1; a <= ph.Nat && off + a <= job.Atoms.size(); ++a) {
        const auto& nr = job.Atoms(off + a).Numbers;
        for (int k = 1; k <= std::min(64, nr.size()); ++k) f(nr(k), 4, e, false);
      }
      // Advanced for every phase, also one beyond the pattern's own phase list; otherwise later
      // phases would read their neighbours' atoms.
      off += ph.Nat;
    }
  };
  // first pass: the class of each parameter
  visit([&](int j, int kind, int e, bool pref) {
    // Entries with a number outside 1..n are passed over, and a class once set is not replaced:
    // the first entry wins.
    if (j < 1 || j > n || c.Class[static_cast<std::size_t>(j)] != 0) return;
    c.Class[static_cast<std::size_t>(j)] = kind;
    c.Phase[static_cast<std::size_t>(j)] = e;
    if (pref) c.Preferred_Orientation = true;
  });
  // Counts parameters, not entries, so one shared by ten atoms adds 1. Propagation vector
  // parameters go with the profile ones in the totals, although they keep their own class 3.
  for (int j = 1; j <= n; ++j) {
    const int k = c.Class[static_cast<std::size_t>(j)], e = c.Phase[static_cast<std::size_t>(j)];
    if (k == 1) ++c.N_Global;
    if (k == 2 || k == 3) {
      ++c.N_Profile;
      ++c.Nprofp[static_cast<std::size_t>(e)];
    }
    if (k == 4) {
      ++c.N_Intensity;
      ++c.Nintdp[static_cast<std::size_t>(e)];
    }
  }
  // second pass: appearances, and those in a table of another kind
  visit([&](int j, int kind, int, bool) {
    if (j < 1 || j > n) return;
    ++c.Appearances[static_cast<std::size_t>(j)];
    // Example: parameter 5 in the pattern table and again in slot 3 of phase 2 has class 1, two
    // appearances and one distinct entry. Kinds 2 and 3 also count as distinct from each other.
    if (kind != c.Class[static_cast<std::size_t>(j)]) ++c.Distinct[static_cast<std::size_t>(j)];
  });
  return c;
}

// Each reflection adds x/(sum of x over its neighbours, itself included) for three window widths,
// so a tight group counts for about one. Two reflections of a single phase (x = 1) at the same
// place give A = 2 each and add 0.5 + 0.5 = 1; far apart they add 2. E sums over all phases, Enref
// only over neighbours of the reflection's own phase. x is indexed by phase from 1, and x[0] is
// only a filler.
Effective_Reflections Count_Effective_Reflections(const std::vector<Analysis_Reflection>& refl,
                                                  const std::vector<float>& x,
                                                  const std::vector<Analysis_Reflection>* candidates) {
  Effective_Reflections e;
  const int nph = static_cast<int>(x.size()) - 1;
  e.Enref.assign(static_cast<std::size_t>(std::max(nph, 0)) + 1, korv::Vec3f{});
  e.Nref.assign(static_cast<std::size_t>(std::max(nph, 0)) + 1, 0);
  // A phase number outside 1..nph weighs nothing, so such a reflection raises N but no effective
  // number.
  auto frac = [&](int ph) { return ph >= 1 && ph <= nph ? x[static_cast<std::size_t>(ph)] : 0.0f; };
  // the reflections sorted by position: the neighbours of r are a window
  std::vector<std::size_t> order(refl.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices, leaving refl in the caller's order. The early stops of the neighbour search
  // without candidates depend on this order.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return refl[a].position < refl[b].position; });
  const float levels[3] = {1.0f, 0.5f, 0.25f};
  for (std::size_t oi = 0; oi < order.size(); ++oi) {
    const auto& r = refl[order[oi]];
    const float xr = frac(r.phase);
    float A[3] = {}, B[3] = {};
    // neighbours on both sides up to P +- H (the widest level)
    auto add = [&](const Analysis_Reflection& k) {
      for (int l = 0; l < 3; ++l) {
        // The width is that of r, not of the neighbour, so the relation need not be mutual. With
        // fwhm 0.20, a neighbour 0.08 away lies inside the windows 0.20 and 0.10 but outside 0.05,
        // and is added to A[0] and A[1] only.
        const float w = levels[l] * r.fwhm;
        if (k.position < r.position - w || k.position > r.position + w) continue;
        A[l] += frac(k.phase);
        if (k.phase == r.phase) B[l] += xr;
      }
    };
    // With candidates, the neighbours come from the index range first..last of r, counted from 1
    // in that list, and r itself is met there like the others. An empty range leaves A and B at 0,
    // which the floor of 1 below absorbs.
    if (candidates) {
      const int n = static_cast<int>(candidates->size());
      for (int k = std::max(r.first, 1); k <= std::min(r.last, n); ++k) {
        const Analysis_Reflection& c = (*candidates)[static_cast<std::size_t>(k - 1)];
        if (c.neighbour) add(c);
      }
    } else {
      add(r);
      // Testing j-- > 0 before use ends the downward walk at index 0 without wrapping the unsigned
      // counter. The first reflection beyond one full width ends the walk, as the order guarantees
      // that the rest lie farther still.
      for (std::size_t j = oi; j-- > 0 && refl[order[j]].position >= r.position - r.fwhm;) add(refl[order[j]]);
      for (std::size_t j = oi + 1; j < order.size() && refl[order[j]].position <= r.position + r.fwhm; ++j)
        add(refl[order[j]]);
    }
    ++e.N;
    const bool listed = r.phase >= 1 && r.phase <= nph;
    if (listed) ++e.Nref[static_cast<std::size_t>(r.phase)];
    for (int l = 0; l < 3; ++l) {
      // The floor of 1 keeps a lone reflection of a minor phase from counting as a whole one: with
      // x = 0.25 it adds 0.25, not 0.25/0.25. Two coinciding reflections of phases with x = 0.75
      // and 0.25 have A = 1 and together add 1.
      const float a = std::max(A[l], 1.0f), b = std::max(B[l], 1.0f);
      e.E(l + 1) += xr / a;
      if (listed) e.Enref[static_cast<std::size_t>(r.phase)](l + 1) += xr / b;
    }
  }
  return e;
}

// W gathers warnings, while C1 and C2 hold a code for the closing sentence, which is printed only
// if W is low enough. One parameter correlated between distinct kinds already gives W = 4 and so
// the call to check carefully. Example: chi2 = 2, rb = 4, eclectic = 5 and no other flag give W =
// 0 and C1 = 10, the best verdict.
std::vector<std::string> Refinement_Verdict(float chi2, float rb, float eclectic, int distinct, bool pref) {
  std::vector<std::string> out;
  int W = 4 * distinct, C1 = 0, C2 = 0;
  auto add = [&out](std::initializer_list<const char*> l) {
    for (const char* s : l) out.emplace_back(s);
  };
  if (chi2 < 0.9f) {
    add({" => WARNING!:", "  Reduced Chi-square  TOO LOW, probably the standard deviations",
         "  of the data are not correct and/or you are using an excessive", "  number of parameters"});
    ++W;
  }
  if (pref) {
    add({" => WARNING!:", "  Are you really dealing with a preferred orientation problem?"});
    ++W;
  }
  // Above 10 neither C1 nor C2 is set, so none of the closing sentences tied to them can follow.
  if (chi2 > 10.0f) {
    if (rb >= 8.0f) {
      add({" => WARNING!:", "  Reduced Chi-square and average R-Bragg are TOO HIGH", "  the model should be improved  "});
      ++W;
    } else {
      add({" => WARNING!:", "  Reduced Chi-square  TOO HIGH, the model is probably good but",
           "  the residuals are dominated by systematic errors in profile."});
      if (rb > 5.0f) add({"  Try to improve the peak shape model!"});
    }
  } else if (rb >= 8.0f) {
    C2 = rb < 15.0f && chi2 < 3.0f ? 5 : 1;
  } else if (rb < 5.0f) {
    // A chi2 of exactly 3 meets neither comparison and takes code 1, the same as a middling
    // R-Bragg.
    C1 = chi2 > 3.0f ? 5 : (chi2 < 3.0f ? 10 : 1);
  } else {
    C1 = 1;
  }
  if (eclectic < 4.0f) {
    add({" => WARNING!:", "  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint",
         "  your intensity-affecting parameters could be rather inaccurate !"});
    ++W;
  }
  if (W > 3) add({" => Please, check carefully what are you doing!"});
  // The limits on W differ: one warning still allows the sentences of codes 1 and 5, but the one
  // of code 10 needs none at all.
  if (W < 2 && C1 == 1) add({" => Your refinement could still be improved!"});
  if (W < 2 && C1 == 5) add({" => Your refinement seems to be rather good!"});
  if (W < 1 && C1 == 10) add({" => Your refinement seems to be very good!"});
  if (W < 2 && C2 == 1) add({" => Your Chi-square is NOT HIGH but the model could be improved", "    if the statistic is good enough!"});
  if (W < 2 && C2 == 5)
    add({" => Chi-square is LOW but the HIGH R-Bragg factor can be due to", "    a bad structural model and/or a rather poor statistic"});
  return out;
}

namespace {

namespace io = korv::io;

// A unit that is not positive or not connected drops the output silently, so the callers need no
// tests of their own.
template <class... A>
void put(int unit, std::string_view format, const A&... a) {
  if (unit > 0 && io::unit_connected(unit)) io::write_fmt(unit, format, a...);
}

// Slots of the zero and the displacement terms (pattern 1..3, phase 95..97).
constexpr int Zero_Slot = 1, SyCos_Slot = 2, SySin_Slot = 3, Zero_Ph_Slot = 95, SyCos_Ph_Slot = 96, SySin_Ph_Slot = 97;
constexpr int Outside_Range_Mark = -1;  // contributing range of a point outside the calculated range

}  // namespace

void Analyse_Refinement(int ip, int nph, int n_refined, const std::vector<float>& S, const std::vector<float>& RB,
                        const std::vector<float>& RF, const std::vector<float>& I, const Job_Model_Type& job) {
  const auto& u = Shift_Results.units;
  // With the option off the unit becomes -1, which put ignores.
  const int sum = u.sum, rpa = job.Options.Rpa > 0 ? u.rpa : -1;
  const auto& pat = job.Patterns(ip);
  const auto& ra = Run_Arrays;
  const auto& st = Pattern_Fit_Statistics(ip);
  // Reads 0 for an index beyond the vector, so a caller may pass lists shorter than nph.
  auto at = [](const std::vector<float>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : 0.0f;
  };
  // Phases with Irf of 4 or -4 stay out of the intensity total and the averages; listed further
  // drops phases without a contribution from the tables by phase.
  auto used = [&](int e) { return e <= pat.Phase.size() && std::abs(pat.Phase(e).Irf) != 4; };
  auto listed = [&](int e) { return used(e) && pat.Phase(e).Contribution != 0; };
  const int npts = pat.NPTS;
  const bool const_step = pat.Const_Step != 0 && pat.Step > 0.0f;
  const korv::Array1<float> xs = [&] {
    // At least one element, so that xs(1) can be read even for a pattern without points.
    korv::Array1<float> x(std::max(npts, 1), 0.0f);
    for (int i = 1; i <= npts; ++i) x(i) = ra.TXV(i, ip);
    return x;
  }();
  auto point_of = [&](float t) {
    // Adding 1.5 before the cut to an integer gives the nearest point counted from 1. With the
    // first point at 10, step 0.02 and t = 10.045: 2.25 + 1.5 = 3.75, point 3 at 10.04. The result
    // may lie outside 1..npts, so it must be clamped before it is used as an index.
    return const_step ? static_cast<int>((t - xs(1)) / pat.Step + 1.5f) : korv::locate_r(xs, npts, t);
  };

  // 1. intensity fractions and weighted R-factors
  std::vector<float> x(static_cast<std::size_t>(nph) + 1, 0.0f);
  double total = 0.0;
  for (int e = 1; e <= nph; ++e)
    if (used(e)) total += at(I, e);
  float rb_avg = 0.0f, rf_avg = 0.0f;
  for (int e = 1; e <= nph; ++e) {
    if (!used(e)) {
      x[static_cast<std::size_t>(e)] = at(I, e);
      continue;
    }
    // Integrated intensities of 300 and 100 give fractions 0.75 and 0.25; R-Bragg values of 4 and
    // 8 then average to 5. A total of zero gives zero fractions instead of a division by zero, and
    // a message follows.
    x[static_cast<std::size_t>(e)] = total > 0.0 ? static_cast<float>(at(I, e) / total) : 0.0f;
    rb_avg += at(RB, e) * x[static_cast<std::size_t>(e)];
    rf_avg += at(RF, e) * x[static_cast<std::size_t>(e)];
  }
  if (!(total > 0.0)) Show_Message(" Analysis: no integrated intensity in the pattern, the intensity fractions are undefined");

  // 2-4. Poisson-simulated counts and the residuals by quarter
  Set_Random_Seed({0, 0});
  double D = 0.0, region[4] = {};
  // Integer division, so the last quarter takes the remainder: 10 points split into 1-2, 3-4, 5-6
  // and 7-10.
  const int q = npts / 4;
  for (int i = 1; i <= npts; ++i) {
    // points without reflections count when the background is a model
    // (the all-points flag, Bkg_Recalc)
    const int first = ra.KR_First(i, ip);
    if (first == Outside_Range_Mark || (first == 0 && !pat.Bkg_Recalc)) continue;
    bool excluded = false;
    for (int r = 1; r <= std::min(pat.Nex, pat.LowT.size()); ++r)
      if (point_of(pat.LowT(r)) <= i && i <= point_of(pat.HighT(r))) excluded = true;
    if (excluded) continue;
    const float yo = ra.Y(i, ip), var = ra.VAR(i, ip);
    // f scales the intensity to a count whose Poisson variance matches var: the count yo f has
    // variance yo f, which scaled back is yo/f = var. For yo = 200 and var = 50, f = 4; a draw of
    // 820 around 800 becomes 205 and adds 5 to D.
    float f = var > 0.0f ? yo / var : 1.0f;
    // Catches zero, negative and tiny factors, by which the draw is divided later.
    if (f < 0.0001f) f = 1.0f;
    int n = 0;
    korv::random_Poisson(yo * f, n);
    D += std::fabs(yo - static_cast<float>(n) / f);
    const int reg = i <= q ? 0 : (i <= 2 * q ? 1 : (i <= 3 * q ? 2 : 3));
    region[reg] += yo - ra.YC(i, ip);
  }
  const auto& all = st.all_points;
  const float exp_rp = all.SumYobs > 0.0f ? static_cast<float>(100.0 * D / all.SumYobs) : 0.0f;
  // Both expected factors share the same D and differ only in the sum below, with or without the
  // background.
  const float exp_crp = all.SumYnet > 0.0f ? static_cast<float>(100.0 * D / all.SumYnet) : 0.0f;
  const float ratio = exp_rp > 0.0f ? all.Rp / exp_rp : 0.0f;

  // 5. classes of the refined parameters
  const Parameter_Classes cls = Classify_Refined_Parameters(ip, n_refined, job);

  // 6. reflection loop
  std::vector<Analysis_Reflection> counted;
  std::vector<float> min_fwhm(static_cast<std::size_t>(nph) + 1, 1000.0f), sharpest(static_cast<std::size_t>(nph) + 1, 0.0f);
  auto kept_out = [&](int e) { return e >= 1 && e <= job.Phases.size() && job.Phases(e).Reflections_Kept_Out; };
  // the whole list, passing over the reflections of phases kept out (a
  // count of the other phases alone would cut the ordered list short)
  int nref = 0;
  for (int e = 1; e <= std::min(nph, pat.Phase.size()); ++e) nref += pat.Phase(e).Phase_Ref_Count;
  // The phase counts may add up to more than the list can hold, so the loop is bounded by the
  // array's extent.
  nref = std::min(nref, ra.IREFS.extent(1));
  double fwhm_sum = 0.0;
  float t_first = 0.0f, t_last = 0.0f;
  const bool cos2 = pat.Job == 1 || pat.Job == 3 || pat.Ilo == 3 || pat.Ilo == -2;
  const auto& gv = pat.Pattern_Values;
  // time of flight and energy: the position constants of the pattern with
  // those of its instrument file (Dtt1, Dtt2 and the zero in use)
  const float dtt1 = gv(2) + pat.Pcr.IRF_Dtt1, dtt2 = gv(3) + pat.Pcr.IRF_Dtt2;
  // every reflection of the list with its observed position: the
  // candidate neighbours of the counted ones
  std::vector<Analysis_Reflection> candidates(static_cast<std::size_t>(std::max(nref, 0)));
  for (int r = 1; r <= nref; ++r) {
    const float H = ra.REFS(r, 1, ip), t = ra.REFS(r, 2, ip), d = ra.REFS(r, 4, ip);
    const Reflection_Code_Parts code = Unpack_Reflection_Code(ra.IREFS(r, ip));
    const int ph = code.phase;
    // Candidate r-1 stays tied to reflection r even if it is skipped below, because KR_First and
    // KR_Last point into this list by reflection number. Leaving entries out would shift every
    // later one.
    Analysis_Reflection& cand = candidates[static_cast<std::size_t>(r - 1)];
    cand.phase = ph;
    cand.fwhm = H;
    cand.neighbour = false;
    if (kept_out(ph)) continue;
    float P = t + gv(Zero_Slot);
    if (pat.Uni == 1) {
      // t holds Dtt1 d (and the hkl shifts); the peak stands at Zero + t +
      // Dtt2 d^2, as the profile places it.  The two-branch profile (Npr 10)
      // keeps its whole position in t.
      const bool whole = ph >= 1 && ph <= pat.Phase.size() && pat.Phase(ph).Npr == 10;
      // Rebuilds P instead of adding to it, since the pattern zero was already put in above. With
      // t = 20000, a zero of 5, no instrument zero, dtt2 = 2 and d = 2, P = 20000 + 5 + 8 = 20013.
      P = whole ? t : t + gv(Zero_Slot) + pat.Pcr.IRF_Zero + dtt2 * d * d;
    } else if (pat.Uni == 2) {
      if (d != 0.0f) P += dtt2 / (d * d);
    } else if (ph >= 1 && ph <= pat.Phase.size()) {
      const auto& pv = pat.Phase(ph).Params.Values;
      // Half of 2theta in radians; 2 th below is therefore the full scattering angle.
      const float th = 0.5f * t * static_cast<float>(3.14159265358979 / 180.0);
      P += (gv(SyCos_Slot) + pv(SyCos_Ph_Slot)) * (cos2 ? std::cos(2.0f * th) : std::cos(th)) +
           (gv(SySin_Slot) + pv(SySin_Ph_Slot)) * std::sin(2.0f * th) + pv(Zero_Ph_Slot);
    }
    cand.position = P;
    // Set before the test of the excluded regions: a reflection inside one is not counted itself
    // but still crowds its neighbours.
    cand.neighbour = code.w == 1;
    bool excluded = false;
    for (int k = 1; k <= std::min(pat.Nex, pat.LowT.size()); ++k) {
      // Each excluded region is widened on both sides in proportion to the peak's own width, so a
      // peak whose tail reaches in is left out too.
      const float w = pat.Wdt * pat.Excl_Margin_Factor * H;
      if (pat.LowT(k) - w <= P && P <= pat.HighT(k) + w) excluded = true;
    }
    if (excluded || code.w != 1) continue;
    fwhm_sum += H;
    // Must stand before the push_back below, as the empty list marks the first counted reflection.
    if (counted.empty()) t_first = t;
    t_last = t;
    // the reflections that contribute to the point nearest P
    Analysis_Reflection c{P, H, ph};
    if (npts >= 1) {
      // A peak beyond either end of the pattern takes the reflections of the end point. If that
      // point has none, c keeps the default range of its type.
      const int i = std::clamp(point_of(P), 1, npts);
      const int f = ra.KR_First(i, ip);
      if (f > 0) c.first = f, c.last = ra.KR_Last(i, ip);
    }
    counted.push_back(c);
    if (ph >= 1 && ph <= nph && H < min_fwhm[static_cast<std::size_t>(ph)]) {
      min_fwhm[static_cast<std::size_t>(ph)] = H;
      sharpest[static_cast<std::size_t>(ph)] = t;
    }
  }
  const Effective_Reflections eff = Count_Effective_Reflections(counted, x, &candidates);

  // 7-12. figures
  const int nc = static_cast<int>(counted.size());
  const float fwhm_av = nc > 0 ? static_cast<float>(fwhm_sum / nc) : 0.0f;
  float per_step = 0.0f;
  if (const_step) per_step = fwhm_av / pat.Step;
  else if (npts > 1 && xs(npts) != xs(1)) per_step = fwhm_av * static_cast<float>(npts - 1) / (xs(npts) - xs(1));
  const float lambda = pat.Pattern_Lambda(1);
  // s = 1/d: K/t (time of flight) or t/K (energy), K = Dtt1
  auto s_of = [&](float t) -> float {
    if (pat.Uni == 1) return t != 0.0f ? dtt1 / t : 0.0f;
    if (pat.Uni == 2) return dtt1 != 0.0f ? t / dtt1 : 0.0f;
    // s = 2 sin(theta)/lambda; at 2theta = 60 and lambda = 1.54 that is 1/1.54 = 0.649. A missing
    // wavelength gives 0, which inv passes on as 0.
    return lambda > 0.0f ? 2.0f * std::sin(0.5f * t * static_cast<float>(3.14159265358979 / 180.0)) / lambda : 0.0f;
  };
  const float s1 = s_of(t_first), s2 = s_of(t_last);
  auto inv = [](float s) { return s != 0.0f ? 1.0f / s : 0.0f; };
  // At least 1, so with no intensity parameter refined the ratios below equal the effective
  // numbers themselves.
  const int nint = std::max(cls.N_Intensity, 1);
  const float chi2 = st.bragg_points.Chi2;

  // the summary
  const std::string d1 = "       ----------------------------------------------------";
  put(sum, "(/,/,a)", d1);
  put(sum, "(a,i2,a)", "       -    ANALYSIS OF THE REFINEMENT FOR PATTERN # ", ip, "   -");
  put(sum, "(a,/,/)", d1);
  put(sum, "(a,/)", " => GLOBAL INDICATORS:");
  put(sum, "(a)", "    The first and last reflections appears at:");
  put(sum, "(a,2f14.3)", "    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) => ", t_first, t_last);
  put(sum, "(a,2f10.4)", "    s (angstroms-1) => ", s1, s2);
  put(sum, "(a,2f10.4)", "    D (angstroms  ) => ", inv(s1), inv(s2));
  put(sum, "(a,2f10.4)", "    sin(theta/lamb) => ", 0.5f * s1, 0.5f * s2);
  // 12.566371 is 4 pi, which times s/2 gives Q = 2 pi s.
  put(sum, "(a,2f10.4,/)", "    Q (angstroms-1) => ", 12.566371f * 0.5f * s1, 12.566371f * 0.5f * s2);
  put(sum, "(2(a,f8.4))", "    The average FWHM is: ", fwhm_av, "  Fwhm(av)/step = ", per_step);
  put(sum, "(/,a,4f11.2,a,/,a,f11.2,/)", " => Sum(Yiobs-Yical): ", region[0], region[1], region[2], region[3],
      " <- Four regions", "            Total ->  ", region[0] + region[1] + region[2] + region[3]);
  put(sum, "(a,f8.2,a,f8.2)", "  Expected Rp (background uncorrected): ", exp_rp, " Observed-> ", all.Rp);
  put(sum, "(a,f8.2,a,f8.2)", "  Expected cRp(background   corrected): ", exp_crp, " Observed-> ", all.Rp_Conv);
  put(sum, "(a,f8.2)", "  -> Ratio Rp/Exp=cRp/cExp: ", ratio);
  put(sum, "(a,f8.2)", "  Weighted Average Bragg R-factor: ", rb_avg);
  put(sum, "(a,f8.2)", "  Weighted Average      RF-factor: ", rf_avg);
  put(sum, "(a,f8.2,/)", "  Reduced Chi-square : ", chi2);
  put(sum, "(a,i6)", " => Total number of \"independent\" reflections: ", eff.N);
  put(sum, "(a,/,3(a,f6.1,/))", "    Effective number (account for resolution) of reflections: ",
      "                      at level p=1.00  :", eff.E(1), "                      at level p=0.50  :", eff.E(2),
      "                      at level p=0.25  :", eff.E(3));
  put(sum, "(a,/,a,/,a,/,/,a,/,/,a,/)", "    A reflection contributes as x/(x+nearest), where \"x\"  ",
      "    is the fraction of the total area of the current phase and ",
      "   \"nearest\" is the number of adjacent reflections verifying the formula:",
      "    Postn-p*FWHM <= Postn(adjacent) <= Postn+p*FWHM ", "   \"nearest\" is weighted by the corresponding \"x(s)\" ");
  put(sum, "(3(a,i6,/),a)", " =>             Number of global  refined parameters: ", cls.N_Global,
      "                Number of profile refined parameters: ", cls.N_Profile,
      "    Number of intensity-affecting refined parameters: ", cls.N_Intensity,
      "      (Preferred orientation belongs to this class)   ");
  // The widest window (p = 1) gathers the most neighbours and gives the lowest count, hence the
  // pessimistic view. r2, the middle one, is what the verdict tests against 4.
  const float r1 = eff.E(1) / nint, r2 = eff.E(2) / nint, r4 = eff.E(3) / nint;
  put(sum, "(/,a,3(/,a,f6.1))", " => (Effective Number of reflections)/(Number of intensity parameters)= refni",
      "      Ratio ( Optimistic view,p=0.25): ", r4, "      Ratio (Pessimistic view,p=1.00): ", r1,
      "      Ratio (   Eclectic view,p=0.50): ", r2);
  put(rpa, "(a,2f8.3)", "EXRP ", exp_rp, ratio);
  put(rpa, "(a,i5,3f8.2)", "REFL ", eff.N, eff.E(1), eff.E(2), eff.E(3));
  put(rpa, "(a,3i5)", "REFP ", cls.N_Global, cls.N_Profile, cls.N_Intensity);
  put(rpa, "(a,3f8.2)", "SOLV ", r1, r2, r4);

  // phase-dependent indicators
  put(sum, "(/,a,/)", " => PHASE DEPENDENT INDICATORS:");
  put(sum, "(a)", " => Positions and FWHM of the sharpest reflection");
  put(sum, "(/,a,/)", "     Phase  2Theta/TOF  FWHM     Q       DQ      Delta   Dd/d(%)");
  for (int e = 1; e <= nph; ++e) {
    if (!listed(e)) continue;
    const float t = sharpest[static_cast<std::size_t>(e)], H = min_fwhm[static_cast<std::size_t>(e)];
    float Q = 0.0f, DQ = 0.0f, dd = 0.0f;
    if (pat.Uni == 1 || pat.Uni == 2) {
      // the relative width of a peak in 1/d is that in t
      Q = pat.Uni == 1 ? (t != 0.0f ? 6.2831853f * dtt1 / t : 0.0f)
                       : (dtt1 != 0.0f ? 6.2831853f * t / dtt1 : 0.0f);
      // Q is proportional to t or to 1/t, so dQ/Q equals H/t in size for both kinds of abscissa.
      DQ = t != 0.0f ? H * Q / t : 0.0f;
      dd = t != 0.0f ? 100.0f * H / t : 0.0f;
    } else if (lambda > 0.0f) {
      const float half = 0.5f * t * static_cast<float>(3.14159265358979 / 180.0);
      Q = 12.566371f * std::sin(half) / lambda;
      // The derivative of 4 pi sin(t/2)/lambda for t in degrees: 0.1096622 = 4 pi times pi/360,
      // which takes H directly in degrees.
      DQ = 0.1096622f * H * std::cos(half) / lambda;
      dd = Q != 0.0f ? 100.0f * DQ / Q : 0.0f;
    }
    const float V = job.Phases(e).Cell.cell_vol;
    // 19.739208 is 2 pi^2. A shell of thickness dQ holds V Q^2 dQ/(2 pi^2) lattice points;
    // dividing by Nsym and asking for one gives this step. V = 1000, Q = 2 and Nsym = 4 give
    // 0.0197.
    const float delta = V > 0.0f && Q != 0.0f ? static_cast<float>(job.Phases(e).Nsym) * 19.739208f / (V * Q * Q) : 0.0f;
    put(sum, "(i8,2x,f9.2,f9.4,f9.4,2f9.5,f7.3)", e, t, H, Q, DQ, delta, dd);
  }
  put(sum, "(/,a,/,a,/)", "   Q ,DQ(FWHM in Q-space) and Delta are given in 1/angstroms",
      " Delta is the expected step between consecutive reflections at Q");
  put(sum, "(a)", " Phase    %Cont  Nintdp  Nprofp   Nref      Enref(Effective)");
  put(sum, "(a)", "                                         R:p=1  R:p=1/2  R:p=1/4");
  for (int e = 1; e <= nph; ++e) {
    if (!listed(e)) continue;
    const auto& en = eff.Enref[static_cast<std::size_t>(e)];
    const int ni = cls.Nintdp[static_cast<std::size_t>(e)];
    const float m = static_cast<float>(std::max(ni, 1));
    put(sum, "(1x,i5,f8.2,3i8,3f8.2)", e, 100.0f * x[static_cast<std::size_t>(e)], ni,
        cls.Nprofp[static_cast<std::size_t>(e)], eff.Nref[static_cast<std::size_t>(e)], en(1), en(2), en(3));
    put(sum, "(38x,3f8.2)", en(1) / m, en(2) / m, en(3) / m);
  }
  for (const char* l : {"  Where:", "  %Cont: percentage of the total integrated intensity (100x)",
                        " Nintdp: Number of intensity-affecting refined parameters",
                        " Nprofp: Number of profile refined parameters",
                        "   Nref: Number \"independent\" contributing reflections",
                        "  Enref: Effective Number of reflections for each p-value",
                        "R:p=1/n: Ratio Enref(Effective)/Nintdp <- \"Solvability Index\" "})
    put(sum, "(a)", l);
  put(sum, "(a)", "");

  // analysis of the standard deviations
  put(sum, "(/,a,/)", " => ANALYSIS OF STANDARD DEVIATIONS");
  // Here the observations are without the Bragg points and with the global and profile parameters
  // added back to the residual; the cast drops any fraction.
  const int M = static_cast<int>(static_cast<float>(cls.N_Global - st.N_Bragg_Points + cls.N_Profile) + st.bragg_points.Residual);
  korv::Vec3f sc{};
  for (int l = 1; l <= 3; ++l) {
    const float den = eff.E(l) - static_cast<float>(cls.N_Intensity);
    // With M = 500, 60 effective reflections and 10 intensity parameters: 500/50 + 1 = 11. Equal
    // numbers would divide by zero and give 0 instead.
    sc(l) = den != 0.0f ? std::fabs(static_cast<float>(M) / den + 1.0f) : 0.0f;
  }
  std::vector<korv::Vec3f> chiI(static_cast<std::size_t>(nph) + 1, korv::Vec3f{});
  for (int e = 1; e <= nph; ++e) {
    if (!listed(e)) continue;
    const auto& en = eff.Enref[static_cast<std::size_t>(e)];
    const float ni = static_cast<float>(cls.Nintdp[static_cast<std::size_t>(e)]);
    korv::Vec3f df{};
    for (int l = 1; l <= 3; ++l) {
      // At least one degree of freedom, so the quotient stays finite when a phase has more
      // intensity parameters than effective reflections. S = 120 with 50 reflections and 10
      // parameters gives 120/40 = 3.
      df(l) = std::max(en(l) - ni, 1.0f);
      chiI[static_cast<std::size_t>(e)](l) = at(S, e) / df(l);
    }
    put(sum, "(a,i2,a,3f8.2)", "    Phase: ", e, " Degrees of freedom for p=1, 1/2, 1/4: ", df(1), df(2), df(3));
    const auto& c = chiI[static_cast<std::size_t>(e)];
    put(sum, "(a,a,3f8.2)", "             ", " Chi2 based on integrated intensities: ", c(1), c(2), c(3));
    put(sum, "(a,a,3f8.2)", "             ", " Calculated with Scott'S FORMULA     : ", sc(1), sc(2), sc(3));
  }
  put(sum, "(/,a,/,a,/,a,/,a)", " => Standard deviations concern the PRECISION of parameters and",
      "    represent ACCURACY only if there is no systematic errors",
      "    A better estimate of the accuracy of structural parameters",
      "    is obtained multiplying sigmas by the parameter SCOR");
  put(sum, "(a,f8.4,a)", " -> SCOR = ", st.Scor, " { Berar'S FORMULA}");
  // The square root of the number of steps per average width: 5 steps give 2.236.
  put(sum, "(a,f8.4,a)", " -> SCOR = ", std::sqrt(std::max(per_step, 0.0f)), " {Pawley'S FORMULA}");
  put(rpa, "(a,f10.4)", "SCOR ", st.Scor);
  put(sum, "(a)", " -> Application of modified Scott'S FORMULA");
  // The factor for the sigmas is the root of the chi-square ratio, so v = 9 against chi2 = 4 gives
  // 1.5; a chi2 that is not positive gives 0.
  auto root = [chi2](float v) { return chi2 > 0.0f ? std::sqrt(std::fabs(v / chi2)) : 0.0f; };
  for (int e = 1; e <= nph; ++e) {
    if (!used(e)) continue;
    const auto& c = chiI[static_cast<std::size_t>(e)];
    put(sum, "(a,3f8.4)", "    SCOR(p=1,1/2,1/4) = ", root(c(1)), root(c(2)), root(c(3)));
    put(rpa, "(a,i1,2x,3f8.2)", "SCOR", e, root(c(1)), root(c(2)), root(c(3)));
    put(sum, "(a,3f8.4)", "    SCOR(expected Si) = ", root(sc(1)), root(sc(2)), root(sc(3)));
  }
  put(sum, "(a,/,a)", "   Warning! Do not take into account Scott'S SCOR", "            These indicators are under test....");

  // correlated parameters
  put(sum, "(/,a,/)", " => ANALYSIS OF CORRELATED PARAMETERS ");
  int correlated = 0, distinct = 0;
  for (int j = 1; j <= n_refined; ++j) {
    const int a = cls.Appearances[static_cast<std::size_t>(j)];
    if (a > 1) {
      ++correlated;
      put(sum, "(a,i4,a,i4,a)", "  -> The parameter: ", j, " appears", a, " times");
    }
  }
  put(sum, "(a,i4,/)", "  -> The number of correlated parameters is :", correlated);
  for (int j = 1; j <= n_refined; ++j) {
    // Counts parameters, not their entries; the verdict multiplies this number by 4.
    if (cls.Distinct[static_cast<std::size_t>(j)] == 0) continue;
    ++distinct;
    put(sum, "(a,i4,a)", " => WARNING!!!  Parameter: ", j, " -> correlation of distinct kind");
  }
  // The preferred orientation warning is passed on only when Job is 1 or -1, whatever parameters
  // were refined.
  for (const auto& l : Refinement_Verdict(chi2, rb_avg, r2, distinct, cls.Preferred_Orientation && std::abs(pat.Job) == 1))
    put(sum, "(a)", l);
}

}  // namespace refine
