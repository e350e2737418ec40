// The profile of one phase in a pattern (.sub), against the Gaussian by hand.
#include "refine_final_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "korv_test_files.h"
#include "refine_output_test_job.h"

namespace refine_phase_contributions_test {

using namespace refine;
using namespace refine::output_test;

class PhaseContributions : public Output_Test {
 protected:
  void job(int ipr) {
    Make_Job(1, 2, 101, 10.0f, 0.05f, 20.0f,
             {{1, 0, 0, 1, 12.0f, 0.25f, 400.0f}, {1, 1, 0, 2, 12.5f, 0.25f, 300.0f}});
    Job.Patterns(1).Ipr = ipr;
    for (int i = 1; i <= 101; ++i) {
      Run_Arrays.KR_First(i, 1) = 1;
      Run_Arrays.KR_Last(i, 1) = 2;
    }
  }
  static std::vector<long> values(const std::vector<std::string>& l) {
    std::vector<long> v;
    for (size_t i = 1; i < l.size(); ++i) {
      std::istringstream in(l[i]);
      long x;
      while (in >> x) v.push_back(x);
    }
    return v;
  }
};

TEST_F(PhaseContributions, OnePhaseAloneWithAndWithoutBackground) {
  job(2);
  const float var41 = Run_Arrays.VAR(41, 1);
  Write_Phase_Contributions(1, 1, false);
  auto l = korv::test::read_lines("job1.sub");
  ASSERT_EQ(l.size(), 1u + 11u);
  EXPECT_EQ(l[0], std::string("   10.0000  0.050000   15.0000") + "   ! Phase No: " + "  1" + " " + "Phase 1" +
                      std::string(23, ' '));
  std::vector<long> v = values(l);
  ASSERT_EQ(v.size(), 101u);
  // At its own peak (point 41, 12.0): 400 sqrt(4 ln2 / pi) / 0.25 = 1503.10;
  // phase 2's peak 0.5 away (two widths) is not part of it.
  EXPECT_EQ(v[40], 1503);
  // 0.1 away on both sides: 400 x 3.757748 x exp(-4 ln2 x 0.16) = 964.56.
  EXPECT_EQ(v[40 + 2], 965);
  EXPECT_EQ(v[40 - 2], 965);
  EXPECT_EQ(v[0], 0);
  EXPECT_FLOAT_EQ(Run_Arrays.VAR(41, 1), var41);  // the variances stay
  job(3);
  Write_Phase_Contributions(1, 2, false);
  v = values(korv::test::read_lines("job2.sub"));
  // Phase 2 at 12.5 (point 51): 300 x 3.757748 + background 20 = 1147.32.
  EXPECT_EQ(v[50], 1147);
  EXPECT_EQ(v[0], 20);
}

// Code 7 (pseudo-Voigt with the axial-divergence convolution, here without
// divergence) mixes by the reflection's TCH eta: at the peak
// I [eta 2/(pi H) + (1 - eta) sqrt(4 ln2/pi)/H] = 400 (0.3 x 2.546479 +
// 0.7 x 3.757748) = 1357.75; 0.1 away 400 (0.3 x 2.546479/1.64 + 0.7 x
// 3.757748 exp(-4 ln2 x 0.16)) = 861.52, on both sides.
// A contribution file that cannot be opened stops the program, its open
// message in the stop box.
TEST_F(PhaseContributions, FileThatCannotBeOpenedStopsTheProgram) {
  job(2);
  fs::create_directories("job1.sub");  // a folder of that name
  std::string box;
  try {
    Write_Phase_Contributions(1, 1, false);
  } catch (const Run_Abort& a) {
    box = a.message;
  }
  EXPECT_EQ(box, " => Error opening file: job1.sub Unit:23");
  EXPECT_TRUE(pane_has("job1.sub"));
}

TEST_F(PhaseContributions, AxialDivergenceCodeTakesEachReflectionsShape) {
  job(2);
  for (int j = 1; j <= 2; ++j) Job.Patterns(1).Phase(j).Npr = 7;
  for (int k = 1; k <= 2; ++k) Run_Arrays.GAM(k, 1) = 0.3f;
  Write_Phase_Contributions(1, 1, false);
  const std::vector<long> v = values(korv::test::read_lines("job1.sub"));
  ASSERT_EQ(v.size(), 101u);
  EXPECT_EQ(v[40], 1358);
  EXPECT_EQ(v[40 + 2], 862);
  EXPECT_EQ(v[40 - 2], 862);
  EXPECT_EQ(v[0], 0);
}


}  // namespace refine_phase_contributions_test
