#include "refine_job_plot.h"

#include <algorithm>
#include <string>
#include <vector>

#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_profile_background.h"
#include "refine_run_arrays.h"
#include "refine_run_cycles.h"

namespace refine {

const Plot_Pattern* Job_Plot_Pattern() {
  static Plot_Pattern p;
  static std::vector<float> background;
  if (Job.Patterns.size() < 1) return nullptr;
  const Refine_Pattern_Type& pat = Job.Patterns(1);
  const int rows_x = Run_Arrays.TXV.rows(), rows_y = Run_Arrays.Y.rows(), rows_c = Run_Arrays.YC.rows();
  const int n = std::min({pat.NPTS, rows_x, rows_y, rows_c});
  if (n < 1 || Run_Arrays.TXV.cols() < 1 || Run_Arrays.Y.cols() < 1 || Run_Arrays.YC.cols() < 1) return nullptr;
  const auto count = static_cast<std::size_t>(n);
  p.x = std::span<const float>(Run_Arrays.TXV.data(), count);
  p.y_obs = std::span<const float>(Run_Arrays.Y.data(), count);
  p.y_calc = std::span<const float>(Run_Arrays.YC.data(), count);
  p.Integrated = pat.Int != 0;
  p.Cry = Job.Options.Cry;
  // A powder pattern in the cycles: the profile without its background.
  const bool powder = p.Cry == 0 && !p.Integrated;
  if (Plot_Calc_Bragg_Only && powder && Run_Arrays.BK.rows() >= n && Run_Arrays.BK.cols() >= 1) {
    background.resize(count);
    for (int i = 1; i <= n; ++i) background[static_cast<std::size_t>(i - 1)] = Point_Background_Value(i, 1);
    p.y_background = std::span<const float>(background.data(), count);
  } else {
    p.y_background = {};
  }
  p.Lower = pat.Thmin;
  p.Upper = pat.Thmax;
  p.Excluded.clear();
  for (int i = 1; i <= pat.Nex && i <= pat.LowT.size(); ++i) p.Excluded.emplace_back(pat.LowT(i), pat.HighT(i));
  p.Uni = pat.Uni;
  p.Temperature = pat.Tsamp;
  p.Chi2 = Refinement_LSQ_State.Chi2_Cycle;
  p.Cycle = Refinement_Last_Cycle;
  p.Data_File = std::string(korv::trimmed(pat.Data_File_Name)) + std::string(korv::trimmed(pat.Data_File_Ext));
  return &p;
}

}  // namespace refine
