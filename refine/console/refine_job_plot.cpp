#include "refine_job_plot.h"

#include <algorithm>
#include <string>
#include <vector>

#include "korv_text.h"
#include "refine_final_output.h"
#include "refine_job_model.h"
#include "refine_reflections.h"
#include "refine_lsq_statistics.h"
#include "refine_particle_form_factor.h"
#include "refine_profile_background.h"
#include "refine_run_arrays.h"
#include "refine_run_cycles.h"

namespace refine {

Pattern_Point_Data Job_Pattern_Points;

namespace {

// The background of every point of each pattern, kept from call to call.
std::vector<std::vector<float>> Background_Buffers;

void fill_pattern(int t, Plot_Pattern& p) {
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  p = Plot_Pattern{};
  const auto& A = Run_Arrays;
  const bool columns = A.TXV.cols() >= t && A.Y.cols() >= t && A.YC.cols() >= t;
  const int n = columns ? std::min({pat.NPTS, A.TXV.rows(), A.Y.rows(), A.YC.rows()}) : 0;
  if (n >= 1) {
    const auto count = static_cast<std::size_t>(n);
    p.x = std::span<const float>(&A.TXV(1, t), count);
    p.y_obs = std::span<const float>(&A.Y(1, t), count);
    p.y_calc = std::span<const float>(&A.YC(1, t), count);
  }
  p.Integrated = pat.Int != 0;
  p.Cry = Job.Options.Cry;
  // A powder pattern in the cycles: the profile without its background.
  const bool powder = p.Cry == 0 && !p.Integrated;
  if (n >= 1 && Plot_Calc_Bragg_Only && powder && A.BK.rows() >= n && A.BK.cols() >= t) {
    if (Background_Buffers.size() < static_cast<std::size_t>(t)) Background_Buffers.resize(static_cast<std::size_t>(t));
    std::vector<float>& background = Background_Buffers[static_cast<std::size_t>(t - 1)];
    background.resize(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) background[static_cast<std::size_t>(i - 1)] = Point_Background_Value(i, t);
    p.y_background = std::span<const float>(background.data(), background.size());
  }
  p.Lower = pat.Thmin;
  p.Upper = pat.Thmax;
  for (int i = 1; i <= pat.Nex && i <= pat.LowT.size() && i <= pat.HighT.size(); ++i)
    p.Excluded.emplace_back(pat.LowT(i), pat.HighT(i));
  p.Uni = pat.Uni;
  p.Temperature = pat.Tsamp;
  // The pattern's own chi-square (that of its " => R-Factors:" line) from
  // the first cycle's statistics on; the cycle's before there are any.
  const bool statistics = Pattern_Fit_Statistics.size() >= t && Pattern_Fit_Statistics(t).N_Points > 0;
  p.Chi2 = statistics ? Pattern_Fit_Statistics(t).all_points.Chi2 : Refinement_LSQ_State.Chi2_Cycle;
  // An annealing search (Cry 3) shows its evaluation counter, the kernels'
  // cycle number while it runs.
  p.Cycle = p.Cry == 3 ? Current_Cycle : Refinement_Last_Cycle;
  p.Data_File = std::string(korv::trimmed(pat.Data_File_Name)) + std::string(korv::trimmed(pat.Data_File_Ext));
}

}  // namespace

void Fill_Pattern_Point_Data(Pattern_Point_Data& d) {
  const int npatt = Job.Patterns.size();
  if (d.Patterns.size() != npatt) d.Patterns.resize(npatt);
  for (int t = 1; t <= npatt; ++t) fill_pattern(t, d.Patterns(t));
  // The user's choice in the window, else the control file's.
  const int chosen = Plot_Pattern_Choice >= 1 ? Plot_Pattern_Choice : Job.Options.Plot_Pattern;
  d.Current_Pattern = chosen >= 1 && chosen <= npatt ? chosen : 1;
  Plot_Pattern_Total = npatt;
  Plot_Pattern_Shown = d.Current_Pattern;
  d.Nph = Job.Options.Nph;
}

const Plot_Pattern* Job_Plot_Pattern() {
  Pattern_Point_Data& d = Job_Pattern_Points;
  Fill_Pattern_Point_Data(d);
  if (d.Patterns.size() < 1) return nullptr;
  const Plot_Pattern& p = d.Patterns(d.Current_Pattern);
  return p.x.empty() ? nullptr : &p;
}

}  // namespace refine
