#include "refine_sx_merging.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "korv_reflections_utilities.h"

namespace refine {

Merge_Result Merge_Equivalent_Observations(std::vector<Merge_Observation>& obs, const Merge_Equivalence& equivalent) {
  const int n = static_cast<int>(obs.size());
  std::stable_sort(obs.begin(), obs.end(), [](const Merge_Observation& a, const Merge_Observation& b) { return a.s < b.s; });
  Merge_Result r;
  r.label.assign(static_cast<size_t>(n) + 1, 0);
  auto at = [&obs](int i) -> const Merge_Observation& { return obs[static_cast<size_t>(i - 1)]; };
  double sum_sig = 0.0;
  for (int X = 1; X <= n; ++X) {
    if (r.label[X] != 0) continue;
    Merge_Group g;
    g.first = g.ini = g.fin = X;
    g.neqv = 1;
    r.label[X] = X;
    for (int U = X + 1; U <= n; ++U) {
      if (std::abs(at(X).s - at(U).s) > 1.0e-5f) break;
      // an observation already in a group stays there
      if (r.label[U] != 0 || !equivalent(at(X), at(U))) continue;
      r.label[U] = X;
      ++g.neqv;
      g.fin = U;
    }
    // weighted mean over the members; the mean sigma of the members
    double W = 0.0, sig = 0.0;
    for (int k = g.ini; k <= g.fin; ++k)
      if (r.label[k] == X) {
        W += 1.0 / (static_cast<double>(at(k).sig) * at(k).sig);
        sig += at(k).sig;
      }
    double mean = 0.0, var = 0.0;
    for (int k = g.ini; k <= g.fin; ++k)
      if (r.label[k] == X) mean += (1.0 / (static_cast<double>(at(k).sig) * at(k).sig) / W) * at(k).F;
    for (int k = g.ini; k <= g.fin; ++k)
      if (r.label[k] == X) {
        const double d = mean - at(k).F;
        var += (1.0 / (static_cast<double>(at(k).sig) * at(k).sig) / W) * d * d;
      }
    const double sbar = sig / g.neqv;
    g.mean = static_cast<float>(mean);
    g.sigmean = static_cast<float>(std::sqrt(var) >= sbar ? std::sqrt(var) : sbar);
    sum_sig += g.sigmean;
    r.groups.push_back(g);
  }
  // internal agreement over the groups of more than one member
  double A1 = 0.0, A2 = 0.0, A3 = 0.0, A4 = 0.0;
  for (const Merge_Group& g : r.groups) {
    if (g.neqv < 2) continue;
    double Sg = 0.0;
    for (int k = g.ini; k <= g.fin; ++k)
      if (r.label[k] == g.first) Sg += 1.0 / (static_cast<double>(at(k).sig) * at(k).sig);
    for (int k = g.ini; k <= g.fin; ++k) {
      if (r.label[k] != g.first) continue;
      const Merge_Observation& o = at(k);
      ++r.n_equivalent;
      const double d = g.mean - o.F;
      A1 += std::abs(d);
      A2 += o.F;
      A3 += d * d / (static_cast<double>(o.sig) * o.sig) / Sg;
      A4 += (static_cast<double>(o.F) / o.sig) * (static_cast<double>(o.F) / o.sig) / Sg;
    }
  }
  r.R_internal = static_cast<float>(100.0 * A1 / std::max(1.0, A2));
  r.R_weighted = static_cast<float>(100.0 * std::sqrt(A3 / std::max(1.0, A4)));
  r.Avg_Sigma = r.groups.empty() ? 0.0f : static_cast<float>(sum_sig / static_cast<double>(r.groups.size()));
  return r;
}

Merge_Equivalence Symmetry_Equivalence(const korv::Space_Group_Type& G, bool friedel) {
  return [&G, friedel](const Merge_Observation& a, const Merge_Observation& b) {
    return korv::hkl_equivi(korv::Vec3i{{a.h, a.k, a.l}}, korv::Vec3i{{b.h, b.k, b.l}}, G, friedel);
  };
}

Merge_Equivalence Calculated_Value_Equivalence() {
  return [](const Merge_Observation& a, const Merge_Observation& b) { return std::abs(a.Ic - b.Ic) < 1.0e-4f; };
}

}  // namespace refine
