#include "refine_lsq_analysis.h"

#include <algorithm>

namespace refine {

Parameter_Classes Classify_Refined_Parameters(int ip, int n, const Job_Model_Type& job) {
  Parameter_Classes c;
  const int nph = job.Phases.size();
  const std::size_t sz = static_cast<std::size_t>(std::max(n, 0)) + 1;
  c.Class.assign(sz, 0);
  c.Phase.assign(sz, 0);
  c.Appearances.assign(sz, 0);
  c.Distinct.assign(sz, 0);
  c.Nprofp.assign(static_cast<std::size_t>(nph) + 1, 0);
  c.Nintdp.assign(static_cast<std::size_t>(nph) + 1, 0);
  if (n <= 0 || ip < 1 || ip > job.Patterns.size()) return c;
  const auto& pat = job.Patterns(ip);
  // Every table entry with its kind (1 global, 2 profile, 3 propagation
  // vector, 4 intensity) and its phase, in the search order.
  auto visit = [&](auto&& f) {
    for (int k = 1; k <= pat.Pattern_Numbers.size(); ++k) f(pat.Pattern_Numbers(k), 1, 0, false);
    int off = 0;
    for (int e = 1; e <= nph; ++e) {
      const auto& ph = job.Phases(e);
      if (e <= pat.Phase.size()) {
        const auto& nr = pat.Phase(e).Params.Numbers;
        for (int k = 1; k <= nr.size(); ++k) f(nr(k), k == 12 || k == 13 ? 4 : 2, e, k == 12 || k == 13);
      }
      for (int v = 1; v <= std::min(ph.Nvk, ph.Kvec_Numbers.rows()); ++v)
        for (int q = 1; q <= 3; ++q) f(ph.Kvec_Numbers(v, q), 3, e, false);
      for (int a = 1; a <= ph.Nat && off + a <= job.Atoms.size(); ++a) {
        const auto& nr = job.Atoms(off + a).Numbers;
        for (int k = 1; k <= std::min(64, nr.size()); ++k) f(nr(k), 4, e, false);
      }
      off += ph.Nat;
    }
  };
  // first pass: the class of each parameter
  visit([&](int j, int kind, int e, bool pref) {
    if (j < 1 || j > n || c.Class[static_cast<std::size_t>(j)] != 0) return;
    c.Class[static_cast<std::size_t>(j)] = kind;
    c.Phase[static_cast<std::size_t>(j)] = e;
    if (pref) c.Preferred_Orientation = true;
  });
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
    if (kind != c.Class[static_cast<std::size_t>(j)]) ++c.Distinct[static_cast<std::size_t>(j)];
  });
  return c;
}

Effective_Reflections Count_Effective_Reflections(const std::vector<Analysis_Reflection>& refl,
                                                  const std::vector<float>& x) {
  Effective_Reflections e;
  const int nph = static_cast<int>(x.size()) - 1;
  e.Enref.assign(static_cast<std::size_t>(std::max(nph, 0)) + 1, korv::Vec3f{});
  e.Nref.assign(static_cast<std::size_t>(std::max(nph, 0)) + 1, 0);
  auto frac = [&](int ph) { return ph >= 1 && ph <= nph ? x[static_cast<std::size_t>(ph)] : 0.0f; };
  // the reflections sorted by position: the neighbours of r are a window
  std::vector<std::size_t> order(refl.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return refl[a].position < refl[b].position; });
  const float levels[3] = {1.0f, 0.5f, 0.25f};
  for (std::size_t oi = 0; oi < order.size(); ++oi) {
    const auto& r = refl[order[oi]];
    const float xr = frac(r.phase);
    float A[3] = {}, B[3] = {};
    // neighbours on both sides up to P +- H (the widest level)
    auto add = [&](const Analysis_Reflection& k) {
      for (int l = 0; l < 3; ++l) {
        const float w = levels[l] * r.fwhm;
        if (k.position < r.position - w || k.position > r.position + w) continue;
        A[l] += frac(k.phase);
        if (k.phase == r.phase) B[l] += xr;
      }
    };
    add(r);
    for (std::size_t j = oi; j-- > 0 && refl[order[j]].position >= r.position - r.fwhm;) add(refl[order[j]]);
    for (std::size_t j = oi + 1; j < order.size() && refl[order[j]].position <= r.position + r.fwhm; ++j)
      add(refl[order[j]]);
    ++e.N;
    const bool listed = r.phase >= 1 && r.phase <= nph;
    if (listed) ++e.Nref[static_cast<std::size_t>(r.phase)];
    for (int l = 0; l < 3; ++l) {
      const float a = std::max(A[l], 1.0f), b = std::max(B[l], 1.0f);
      e.E(l + 1) += xr / a;
      if (listed) e.Enref[static_cast<std::size_t>(r.phase)](l + 1) += xr / b;
    }
  }
  return e;
}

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
  if (W < 2 && C1 == 1) add({" => Your refinement could still be improved!"});
  if (W < 2 && C1 == 5) add({" => Your refinement seems to be rather good!"});
  if (W < 1 && C1 == 10) add({" => Your refinement seems to be very good!"});
  if (W < 2 && C2 == 1) add({" => Your Chi-square is NOT HIGH but the model could be improved", "    if the statistic is good enough!"});
  if (W < 2 && C2 == 5)
    add({" => Chi-square is LOW but the HIGH R-Bragg factor can be due to", "    a bad structural model and/or a rather poor statistic"});
  return out;
}

}  // namespace refine
