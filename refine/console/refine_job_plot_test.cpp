// The plot's pattern data taken from a job of two patterns: the pattern the
// control file names to plot, each pattern's own points, range, excluded
// regions and chi-square.
#include <gtest/gtest.h>

#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_job_plot.h"
#include "refine_lsq_statistics.h"
#include "refine_particle_form_factor.h"
#include "refine_run_plot.h"
#include "refine_run_arrays.h"
#include "refine_run_cycles.h"

namespace refine_job_plot_test {

using namespace refine;

// Two patterns of 3 and 2 points in run arrays of 4 rows; the job model and
// the run arrays are the program's, kept and put back around each test.
struct Two_Patterns {
  Job_Model_Type saved_job = Job;
  Run_Arrays_Type saved_arrays = Run_Arrays;
  korv::Array1<Pattern_Fit_Statistics_Type> saved_statistics = Pattern_Fit_Statistics;
  bool saved_bragg_only = Plot_Calc_Bragg_Only;

  Two_Patterns() {
    Job.Patterns = korv::Array1<Refine_Pattern_Type>(2);
    Job.Options.Nph = 3;
    Plot_Calc_Bragg_Only = false;
    Run_Arrays.TXV = korv::Array2<float>(4, 2);
    Run_Arrays.Y = korv::Array2<float>(4, 2);
    Run_Arrays.YC = korv::Array2<float>(4, 2);
    for (int t = 1; t <= 2; ++t) {
      Refine_Pattern_Type& p = Job.Patterns(t);
      p.NPTS = 4 - t;
      p.Thmin = 10.0f * static_cast<float>(t);
      p.Thmax = 100.0f + static_cast<float>(t);
      korv::set_text(p.Data_File_Name, t == 1 ? "first" : "second");
      korv::set_text(p.Data_File_Ext, ".dat");
      for (int i = 1; i <= 4; ++i) {
        Run_Arrays.TXV(i, t) = 100.0f * static_cast<float>(t) + static_cast<float>(i);
        Run_Arrays.Y(i, t) = 1000.0f * static_cast<float>(t) + static_cast<float>(i);
        Run_Arrays.YC(i, t) = 2000.0f * static_cast<float>(t) + static_cast<float>(i);
      }
    }
    Job.Patterns(2).Nex = 1;
    Job.Patterns(2).LowT(1) = 30.0f;
    Job.Patterns(2).HighT(1) = 35.0f;
    Refinement_LSQ_State.Chi2_Cycle = 7.0f;
    Pattern_Fit_Statistics = korv::Array1<Pattern_Fit_Statistics_Type>(2);
    Pattern_Fit_Statistics(2).N_Points = 2;
    Pattern_Fit_Statistics(2).all_points.Chi2 = 2.5f;
  }
  ~Two_Patterns() {
    Job = saved_job;
    Run_Arrays = saved_arrays;
    Pattern_Fit_Statistics = saved_statistics;
    Plot_Calc_Bragg_Only = saved_bragg_only;
    Job_Pattern_Points = Pattern_Point_Data{};
  }
};

TEST(JobPlot, ThePatternToPlotIsTheCurrentPatternWithItsOwnData) {
  const Two_Patterns job;
  Job.Options.Plot_Pattern = 2;
  const Plot_Pattern* p = Job_Plot_Pattern();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Job_Pattern_Points.Current_Pattern, 2);
  EXPECT_EQ(Job_Pattern_Points.Nph, 3);
  ASSERT_EQ(p->x.size(), 2u);
  EXPECT_EQ(p->x[0], 201.0f);
  EXPECT_EQ(p->y_obs[1], 2002.0f);
  EXPECT_EQ(p->y_calc[1], 4002.0f);
  EXPECT_EQ(p->Lower, 20.0f);
  EXPECT_EQ(p->Upper, 102.0f);
  ASSERT_EQ(p->Excluded.size(), 1u);
  EXPECT_EQ(p->Excluded[0].first, 30.0f);
  EXPECT_EQ(p->Excluded[0].second, 35.0f);
  EXPECT_EQ(p->Data_File, "second.dat");
  EXPECT_EQ(p->Chi2, 2.5f);  // the pattern's own, not the cycle's 7

  // Every pattern is there, each with its own points.
  const Plot_Pattern& first = Job_Pattern_Points.Patterns(1);
  ASSERT_EQ(first.x.size(), 3u);
  EXPECT_EQ(first.x[2], 103.0f);
  EXPECT_TRUE(first.Excluded.empty());
  EXPECT_EQ(first.Chi2, 7.0f);  // no statistics of its own: the cycle's
  EXPECT_EQ(first.Data_File, "first.dat");

  // While the cycles run and after the final statistics alike, a pattern
  // with statistics shows its own chi-square, one without the cycle's.
  Job.Options.Cry = 1;  // no background to add
  for (const bool cycles_running : {true, false}) {
    SCOPED_TRACE(cycles_running);
    Plot_Calc_Bragg_Only = cycles_running;
    Job_Plot_Pattern();
    EXPECT_EQ(Job_Pattern_Points.Patterns(2).Chi2, 2.5f);
    EXPECT_EQ(Job_Pattern_Points.Patterns(1).Chi2, 7.0f);
  }
}

TEST(JobPlot, NoOrAnUnknownPatternToPlotGivesPatternOne) {
  const Two_Patterns job;
  for (const int chosen : {0, 3, -1}) {
    SCOPED_TRACE(chosen);
    Job.Options.Plot_Pattern = chosen;
    const Plot_Pattern* p = Job_Plot_Pattern();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Job_Pattern_Points.Current_Pattern, 1);
    EXPECT_EQ(p->x.size(), 3u);
  }
  // A current pattern without points gives nothing to plot.
  Job.Options.Plot_Pattern = 2;
  Job.Patterns(2).NPTS = 0;
  EXPECT_EQ(Job_Plot_Pattern(), nullptr);
}

// The title's count: the evaluations of an annealing search (Cry 3, the
// kernels' cycle number after 4321 evaluations), the last least-squares
// cycle otherwise.
TEST(JobPlot, AnAnnealingSearchShowsItsEvaluations) {
  const Two_Patterns job;
  const int saved_cycle = Current_Cycle, saved_last = Refinement_Last_Cycle;
  Current_Cycle = 4321;
  Refinement_Last_Cycle = 12;
  const struct {
    int cry, shown;
  } cases[] = {{3, 4321}, {0, 12}, {2, 12}, {1, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cry);
    Job.Options.Cry = c.cry;
    const Plot_Pattern* p = Job_Plot_Pattern();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Cycle, c.shown);
  }
  Job.Options.Cry = 3;
  EXPECT_EQ(Plot_Title(*Job_Plot_Pattern()).substr(0, 32), "Function evaluations:       4321");
  Current_Cycle = saved_cycle;
  Refinement_Last_Cycle = saved_last;
}

}  // namespace refine_job_plot_test
