#include "refine_cell_limits.h"

#include <algorithm>
#include <vector>

#include "korv_crystal_metrics.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine {

namespace {

// Coefficient of slot s (6 .. 11) from a reciprocal metric tensor.
float coefficient(const korv::Mat3f& gr, int s) {
  switch (s) {
    case 6: return gr(1, 1);
    case 7: return gr(2, 2);
    case 8: return gr(3, 3);
    case 9: return 2.0f * gr(2, 3);
    case 10: return 2.0f * gr(1, 3);
    default: return 2.0f * gr(1, 2);
  }
}

}  // namespace

void Convert_Cell_Limits(int& flag) {
  flag = 0;
  Refined_Param_Type& prm = Run_Arrays.Param;
  const int nre = std::min<int>(Job.Options.Nre, static_cast<int>(prm.ILI.size()));
  const int npar = static_cast<int>(std::min(prm.VLIM1.size(), prm.VLIM2.size()));
  std::vector<char> converted(static_cast<size_t>(npar) + 1, 0);
  std::vector<int> now;  // parameters converted for the current pattern and phase
  const int nph = std::min<int>(Job.Options.Nph, static_cast<int>(Job.Phases.size()));
  for (int i = 1; i <= static_cast<int>(Job.Patterns.size()); ++i) {
    Refine_Pattern_Type& pat = Job.Patterns(i);
    if (pat.Pattern_Flag == 0) continue;
    for (int j = 1; j <= nph && j <= static_cast<int>(pat.Phase.size()); ++j) {
      const Pattern_Phase_Type& pp = pat.Phase(j);
      float lower[6], upper[6];
      for (int c = 0; c < 6; ++c) lower[c] = upper[c] = pp.Cell_Par(c + 1);
      now.clear();
      for (int k = 1; k <= nre; ++k) {
        const int n = prm.ILI(k);
        if (n < 1 || n > npar) continue;
        for (int s = 6; s <= 11; ++s) {
          if (pp.Params.Numbers(s) != n) continue;
          flag = -1;
          if (converted[n]) continue;  // already in reciprocal units
          // A parameter that is also a length slot (A = B = F of a hexagonal
          // cell) carries length limits: its angle slots keep the angle.
          if (s >= 9 && (pp.Params.Numbers(6) == n || pp.Params.Numbers(7) == n || pp.Params.Numbers(8) == n)) {
            if (std::find(now.begin(), now.end(), n) == now.end()) now.push_back(n);
            continue;
          }
          lower[s - 6] = prm.VLIM1(n);
          upper[s - 6] = prm.VLIM2(n);
          if (std::find(now.begin(), now.end(), n) == now.end()) now.push_back(n);
        }
      }
      if (now.empty()) continue;
      korv::Cell_Type lo, up;
      korv::set_crystal_cell(korv::Vec3f{{lower[0], lower[1], lower[2]}}, korv::Vec3f{{lower[3], lower[4], lower[5]}},
                             lo, 'A');
      korv::set_crystal_cell(korv::Vec3f{{upper[0], upper[1], upper[2]}}, korv::Vec3f{{upper[3], upper[4], upper[5]}},
                             up, 'A');
      for (int n : now) {
        for (int s = 6; s <= 11; ++s) {
          if (pp.Params.Numbers(s) != n) continue;
          // A longer cell has smaller coefficients; the off-diagonal ones can
          // go either way, so the pair is ordered.
          const float a = coefficient(up.GR, s), b = coefficient(lo.GR, s);
          prm.VLIM1(n) = std::min(a, b);
          prm.VLIM2(n) = std::max(a, b);
          break;
        }
        converted[n] = 1;
      }
      Refine_Phase_Type& ph = Job.Phases(j);
      for (int c = 1; c <= 6; ++c) {
        ph.Cell_Limits(1, c) = lower[c - 1];
        ph.Cell_Limits(2, c) = upper[c - 1];
      }
    }
  }
}

}  // namespace refine
