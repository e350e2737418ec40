/*
 * Runs the refinement program's output step on a small made-up job and reads the plot file back
 * with the plotter's own reader; Final_Output has to come first, because it is what should produce
 * job_21.cgf for the reader to open.
 */
#include "curvidex_cgf_file.h"

#include <gtest/gtest.h>

#include "refine_output_test_job.h"

namespace curvidex_cgf_refine_test {

using namespace refine;
using namespace refine::output_test;

class CurvidexCgfOfTheRefinement : public Output_Test {};

// The anomalous-difference plot file of the refinement program, written by
// its own writer, loads as a plot graphic file.
TEST_F(CurvidexCgfOfTheRefinement, AnomalousDifferenceFileLoads) {
  Make_Job(2, 1, 30, 20.0f, 0.5f, 5.0f, {});
  Job.Patterns(1).Anm = -1;
  Job.Patterns(2).Anm = 1;
  Job.Options.Pcr = 0;
  for (int i = 1; i <= 30; ++i) {
    Run_Arrays.Y(i, 1) = 105.0f;
    Run_Arrays.Y(i, 2) = 205.0f;
    Run_Arrays.YC(i, 1) = Run_Arrays.YC(i, 2) = 50.0f;
  }
  int nph = 1;
  Final_Output(nph);
  curvidex_classic::Plot_Graphic_File f;
  std::string message, warning;
  ASSERT_TRUE(curvidex_classic::lecture_fichier_cgf("job_21.cgf", false, {}, f, message, warning)) << message;
  // Two job patterns are expected to give three curves. The count is asserted rather than
  // expected, so the loop below never runs on a wrong set of curves, and the count declared in the
  // file has to agree with it.
  ASSERT_EQ(f.patterns.size(), 3u);
  EXPECT_EQ(f.declared_patterns, 3);
  for (const curvidex_classic::Plot_File_Pattern& p : f.patterns) {
    EXPECT_EQ(p.x.size(), 30u);
    EXPECT_FALSE(p.full_path.empty());
    for (std::size_t i = 1; i < p.x.size(); ++i) EXPECT_GT(p.x[i], p.x[i - 1]);
  }
  EXPECT_TRUE(f.view.x_range_read);
  EXPECT_EQ(f.view.frame_width, 0.7f);
}

}  // namespace curvidex_cgf_refine_test
