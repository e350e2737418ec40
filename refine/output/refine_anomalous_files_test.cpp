// Anomalous-difference plot files: the grid interpolation, the Lorentz-
// polarisation correction by hand and the guards of degenerate patterns.
#include "refine_final_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "korv_test_files.h"
#include "refine_output_test_job.h"

namespace {

using namespace refine;
using namespace refine::output_test;

class AnomalousFiles : public Output_Test {};

TEST(InterpolateOnGrid, LinearBetweenPointsZeroOutside) {
  const std::vector<double> x = {1, 2, 4};
  std::vector<double> y = {10, 20, 40};
  Interpolate_On_Grid(3, x, y, 0.5, 0.5, 9);
  EXPECT_EQ(y, (std::vector<double>{0, 10, 15, 20, 25, 30, 35, 40, 0}));
}

std::vector<std::pair<double, double>> curve(const std::vector<std::string>& l, int ordinal) {
  std::vector<std::pair<double, double>> d;
  size_t i = 0;
  std::ostringstream head;
  head << "# >>>>>>>> PATTERN #: " << std::string(5, ' ') << ordinal;
  while (i < l.size() && l[i] != head.str()) ++i;
  while (i < l.size() && l[i] != "#        DATA: X Y  ") ++i;
  for (++i; i < l.size() && l[i][0] != '#'; ++i) d.push_back({std::stod(l[i].substr(0, 10)), std::stod(l[i].substr(10))});
  return d;
}

TEST_F(AnomalousFiles, DifferenceOfTwiceTheNetCountsByHand) {
  // Pattern 1 non-resonant, pattern 2 resonant, 30 points each from 20
  // degrees by 0.5; net counts 100 and 200, background 5, equal calculated
  // profiles (scale w = 1).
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
  EXPECT_TRUE(pane_has("Calculating Anomalous_Difference_Patterns"));
  const auto l = korv::test::read_lines("job_21.cgf");
  ASSERT_GT(l.size(), 30u);
  EXPECT_EQ(l[0], "# .CGF (Curvidex Graphics file) created by Pravelin:");
  EXPECT_EQ(l[23], "# NUMBER OF PATTERNS:            3          ");
  const auto dobs = curve(l, 1);
  ASSERT_EQ(dobs.size(), 30u);
  // First grid value: s = 2 sin(10 deg) / 1.54056 = 0.225437, and with
  // LP = 1 / (2 sin^2(10) cos(10)) = 16.8375 (Rpolarz 0): (200 - 100) / 16.8375.
  EXPECT_NEAR(dobs[0].first, 2.0 * std::sin(10.0 * M_PI / 180.0) / 1.54056, 2e-6);
  EXPECT_NEAR(dobs[0].second, 100.0 / 16.83746, 2e-4);
  // The last grid value: 34.5 degrees, LP = 1 / (2 sin^2(17.25) cos(17.25)) = 5.95369.
  EXPECT_NEAR(dobs.back().first, 2.0 * std::sin(17.25 * M_PI / 180.0) / 1.54056, 2e-6);
  EXPECT_NEAR(dobs.back().second, 100.0 / 5.95369, 2e-3);
  // Equal calculated profiles: no calculated difference.
  for (const auto& v : curve(l, 2)) EXPECT_NEAR(v.second, 0.0, 1e-6);
}

TEST_F(AnomalousFiles, DegeneratePatternsGiveFiniteFiles) {
  // No calculated resonant profile, a point at theta = 0, a one-point
  // pattern against a three-point one (the grid takes the larger count).
  Make_Job(2, 1, 3, 0.0f, 1.0f, 0.0f, {});
  Job.Patterns(2).NPTS = 1;
  for (int i = 1; i <= 3; ++i) {
    Run_Arrays.Y(i, 1) = Run_Arrays.Y(i, 2) = 10.0f;
    Run_Arrays.YC(i, 1) = 5.0f;
    Run_Arrays.YC(i, 2) = 0.0f;
  }
  Write_Anomalous_Difference_Patterns(2, 1, 1, 3);
  const auto l = korv::test::read_lines("job_21.cgf");
  ASSERT_FALSE(l.empty());
  for (const auto& s : l) {
    EXPECT_EQ(s.find('*'), std::string::npos) << s;
    EXPECT_EQ(s.find("nan"), std::string::npos) << s;
  }
  EXPECT_EQ(curve(l, 3).size(), 3u);
}

}  // namespace
