// Anomalous-difference plot files: the grid interpolation, the Lorentz-
// polarisation correction by hand and the guards of degenerate patterns.
#include "refine_final_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "korv_test_files.h"
#include "refine_output_test_job.h"
#include "refine_profile_points.h"
#include "refine_profile_reflections.h"

namespace refine_anomalous_files_test {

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

// Values of the legacy profile file's intensity block that starts after
// line `from` (eight fields of eight characters to a line).
std::vector<double> prf_block(const std::vector<std::string>& l, size_t from, int n) {
  std::vector<double> v;
  for (size_t i = from; i < l.size() && static_cast<int>(v.size()) < n; ++i)
    for (size_t c = 0; c + 7 <= l[i].size() && static_cast<int>(v.size()) < n; c += 8)
      v.push_back(std::stod(l[i].substr(c, 7)));
  return v;
}

// Two patterns of the same cubic phase (a = 4 A) and instrument, computed
// by the profile engine: pattern 1 non-resonant, pattern 2 resonant, with
// different F^2 and no (111) in the list of pattern 1.
class AnomalousSimulated : public Output_Test {
 protected:
  static constexpr int N = 1500;
  static constexpr float B = 10.0f;
  void build() {
    Make_Job(2, 1, N, 20.0f, 0.02f, B, {});
    Reflection_Structure_Factor = nullptr;
    Profile_Cycle = Profile_Cycle_Type{};
    Job.Phases(1).Jbt = 2;
    Job.Options.Seed_Random(1) = 12345;
    Job.Options.Seed_Random(2) = 678;
    struct R { int h, k, l; float f2[2]; };
    const R all[] = {{1, 0, 0, {150, 100}}, {1, 1, 0, {250, 200}}, {1, 1, 1, {0, 300}}, {2, 0, 0, {380, 400}}};
    for (int t = 1; t <= 2; ++t) {
      Refine_Pattern_Type& pat = Job.Patterns(t);
      pat.AsyLim = 0.0f;
      pat.Ratio(2) = 0.0f;
      pat.Anm = t == 1 ? -1 : 2;
      Pattern_Phase_Type& pp = pat.Phase(1);
      pp.Npr = 5;
      for (int c = 0; c < 3; ++c) pp.Params.Values(Slot_Cell_A + c) = 1.0f / 16.0f;
      pp.Params.Values(Slot_W) = 0.01f;
      int u = 0;
      for (const R& r : all) {
        if (t == 1 && r.f2[0] == 0.0f) continue;
        ++u;
        Run_Arrays.IREFS(u, t) = Pack_Reflection_Code(r.h, r.k, r.l, 1, 1);
        Run_Arrays.REFS(u, 3, t) = 1.0f;
        Run_Arrays.FF(u, t) = r.f2[t - 1];
      }
      pp.Phase_Ref_Count = u;
      int g = 0, lz = 0;
      for (int k = 1; k <= u; ++k) Reflection_Profile_CW(k, t, g, lz);
      Order_Contributing_Reflections(t, N);
      Evaluate_Pattern_Profile(t, g, lz);
      for (int i = 1; i <= N; ++i) Run_Arrays.Y(i, t) = Run_Arrays.VAR(i, t) = Run_Arrays.YC(i, t) + B;
    }
  }
  void TearDown() override {
    Profile_Cycle = Profile_Cycle_Type{};
    Output_Test::TearDown();
  }
};

TEST_F(AnomalousSimulated, ResonantProfileWithTheNonResonantIntensities) {
  build();
  std::vector<float> yc1(N), yc2(N), ff2(4), pos2(4);
  float ymax = 0.0f;
  for (int i = 1; i <= N; ++i) {
    yc1[i - 1] = Run_Arrays.YC(i, 1);
    yc2[i - 1] = Run_Arrays.YC(i, 2);
    ymax = std::max(ymax, yc2[i - 1]);
  }
  for (int k = 1; k <= 4; ++k) {
    ff2[k - 1] = Run_Arrays.FF(k, 2);
    pos2[k - 1] = Run_Arrays.REFS(k, 2, 2);
  }
  // (111) of a = 4 A with Cu K-alpha1: 2 asin(sqrt(3) 1.54056 / 8) = 38.9677 deg.
  EXPECT_NEAR(pos2[2], 38.9677, 1e-3);
  std::vector<int> partner;
  Match_Anomalous_Reflections(2, 1, partner);
  EXPECT_EQ(partner, (std::vector<int>{1, 2, 0, 3}));

  Job.Options.Pcr = 0;
  int nph = 1;
  Final_Output(nph);
  EXPECT_TRUE(pane_has("Calculating Anomalous_Simulated_Difference_Patterns"));
  const auto l = korv::test::read_lines("job_21.cgf");
  ASSERT_GT(l.size(), 4u * N);
  EXPECT_EQ(l[4], "# MAIN LEGEND TEXT:  Anomalous dispersion patterns for : Test pattern");
  EXPECT_EQ(l[5], "# X LEGEND TEXT   : 2Theta (degrees)");
  EXPECT_EQ(l[23], "# NUMBER OF PATTERNS:            4          ");
  const auto O = curve(l, 1), C = curve(l, 2), D = curve(l, 3), E = curve(l, 4);
  ASSERT_EQ(O.size(), static_cast<size_t>(N));
  ASSERT_EQ(D.size(), static_cast<size_t>(N));
  // Scaled so that the largest net observed count is 100.
  const double u = 100.0 / ymax;
  double omax = 0.0;
  for (const auto& v : O) omax = std::max(omax, v.second);
  EXPECT_NEAR(omax, 100.0, 1e-4);
  for (int i = 0; i < N; ++i) {
    const double x = O[i].first;
    EXPECT_NEAR(x, 20.0 + 0.02 * i, 1e-4);
    EXPECT_NEAR(C[i].second, u * yc2[i], 1e-4 * 100);
    // The same instrument: with the partners' F^2 the resonant profile is
    // the non-resonant one, except about (111), which keeps its own.
    if (std::fabs(x - pos2[2]) < 1.0)
      EXPECT_NEAR(D[i].second, C[i].second, 1e-3) << x;
    else
      EXPECT_NEAR(D[i].second, u * yc1[i], 1e-3) << x;
  }
  // The recomputation left the resonant pattern's arrays as they were
  // (YC now holds the background the driver adds afterwards).
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(Run_Arrays.FF(k, 2), ff2[k - 1]);
    EXPECT_EQ(Run_Arrays.REFS(k, 2, 2), pos2[k - 1]);
  }
  for (int i = 1; i <= N; i += 97) EXPECT_FLOAT_EQ(Run_Arrays.YC(i, 2), yc2[i - 1] + B);

  // The profile file: the title line, then the observed and calculated
  // differences as its two intensity blocks.
  const auto p = korv::test::read_lines("job_21.prf");
  ASSERT_GT(p.size(), 6u);
  EXPECT_EQ(p[0], "Anomalous-Difference patterns for : Test pattern");
  const size_t blk = 188;  // 1500 values, eight to a line
  const auto dobs = prf_block(p, 5, N), dcal = prf_block(p, 5 + blk, N);
  ASSERT_EQ(dobs.size(), static_cast<size_t>(N));
  ASSERT_EQ(dcal.size(), static_cast<size_t>(N));
  // Its decimals are those of the largest count, ymax + B: half a unit of
  // the last one is the rounding of every value read back.
  const double top = ymax + B;
  const double half = 0.5 * (top < 100 ? 1e-4 : top < 1000 ? 1e-3 : top < 10000 ? 1e-2 : top < 100000 ? 1e-1 : 1.0);
  double min_obs = 1e300;
  for (int i = 0; i < N; ++i) {
    EXPECT_NEAR(dcal[i], C[i].second - D[i].second, half + 2e-6);
    min_obs = std::min(min_obs, dobs[i]);
  }
  // Curve 4 is the calculated difference shifted by F = 1.2 min(obs diff).
  for (int i = 0; i < N; i += 50)
    EXPECT_NEAR(E[i].second - (C[i].second - D[i].second), 1.2 * min_obs, 1.2 * half + 3e-6);
  // The simulated counts S = O - dobs are Poisson about Ycal(non-res) + b:
  // whole counts, standardised residuals of mean 0 and variance 1.
  double m1 = 0, m2 = 0;
  for (int i = 0; i < N; ++i) {
    const double counts = (O[i].second - dobs[i]) / u + B;
    EXPECT_NEAR(counts, std::round(counts), 0.01 + half / u) << i;
    const double mean = D[i].second / u + B;
    const double z = (std::round(counts) - mean) / std::sqrt(mean);
    m1 += z;
    m2 += z * z;
  }
  m1 /= N;
  m2 = m2 / N - m1 * m1;
  EXPECT_NEAR(m1, 0.0, 0.12);
  EXPECT_NEAR(m2, 1.0, 0.15);
}

// The differences of the profile file take the decimals of the resonant
// pattern's largest count (below 1000: 3, 10000: 2, 100000: 1), fewer only
// where a difference would not fit its seven columns: no field of stars,
// and no more decimals than the largest count gives.
TEST_F(AnomalousSimulated, ProfileFileDecimalsFromTheLargestCount) {
  struct Case {
    float largest;
    size_t decimals;
    bool exact;  // the differences fit with the largest count's decimals
  } cases[] = {{5000.0f, 2, true}, {50000.0f, 1, true}, {500.0f, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.largest);
    build();
    float ymax = 0.0f;
    for (int i = 1; i <= N; ++i) ymax = std::max({ymax, Run_Arrays.Y(i, 2), Run_Arrays.YC(i, 2)});
    const float k = c.largest / ymax;
    for (int i = 1; i <= N; ++i) Run_Arrays.Y(i, 2) *= k, Run_Arrays.YC(i, 2) *= k;
    Write_Anomalous_Simulated_Patterns(2, 1, N);
    const auto p = korv::test::read_lines("job_21.prf");
    ASSERT_GT(p.size(), 5u + 2u * 188u);

    for (size_t line = 5; line < 5 + 2 * 188; ++line) {
      EXPECT_EQ(p[line].find('*'), std::string::npos) << p[line];
      std::istringstream in(p[line]);
      for (std::string v; in >> v;) {
        ASSERT_NE(v.find('.'), std::string::npos) << v;
        const size_t d = v.size() - v.find('.') - 1;
        if (c.exact)
          EXPECT_EQ(d, c.decimals) << v;
        else
          EXPECT_LE(d, c.decimals) << v;
      }
    }
  }
}

TEST_F(AnomalousSimulated, TheStoredSeedRepeatsTheNoise) {
  build();
  Write_Anomalous_Simulated_Patterns(2, 1, N);
  const auto first = korv::test::read_lines("job_21.prf");
  Write_Anomalous_Simulated_Patterns(2, 1, N);
  EXPECT_EQ(korv::test::read_lines("job_21.prf"), first);
  Job.Options.Seed_Random(2) = 679;
  Write_Anomalous_Simulated_Patterns(2, 1, N);
  EXPECT_NE(korv::test::read_lines("job_21.prf"), first);
}

TEST_F(AnomalousSimulated, NoNetCountsLeavesTheCurvesUnscaled) {
  // Observed = background everywhere: the largest net count is 0, so the
  // curves keep their scale (no division by it) and every value is finite.
  build();
  for (int i = 1; i <= N; ++i) Run_Arrays.Y(i, 2) = B;
  Write_Anomalous_Simulated_Patterns(2, 1, N);
  const auto l = korv::test::read_lines("job_21.cgf");
  for (const auto& s : l) {
    EXPECT_EQ(s.find("nan"), std::string::npos) << s;
    EXPECT_EQ(s.find("inf"), std::string::npos) << s;
  }
  const auto C = curve(l, 2);
  ASSERT_EQ(C.size(), static_cast<size_t>(N));
  for (int i = 0; i < N; i += 37) EXPECT_NEAR(C[i].second, Run_Arrays.YC(i + 1, 2), 1e-3);
  EXPECT_EQ(curve(l, 1).front().second, 0.0);
}


}  // namespace refine_anomalous_files_test
