// Weight fractions (Hill & Howard) and the Bragg R-factors of the final
// pass, checked by hand.
#include "refine_final_output.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "korv_test_files.h"
#include "refine_output_test_job.h"
#include "refine_profile_points.h"

namespace refine_bragg_r_factors_test {

using namespace refine;
using namespace refine::output_test;

class BraggR : public Output_Test {};

// Two peaks of phase 1 on a flat background of 50 counts.
void two_peaks() {
  Make_Job(1, 1, 201, 10.0f, 0.05f, 50.0f,
           {{1, 0, 0, 1, 13.0f, 0.25f, 400.0f}, {1, 1, 0, 1, 17.0f, 0.3f, 250.0f}});
  Job.Patterns(1).Wdt = 2.0f;
  Complete_Profiles(1);
}

// Every point of a reflection's window that holds reflections and is not
// excluded shares its observed counts with it, whether or not its range
// holds the reflection: reflection B (phase 2, 24 degrees, FWHM 1) is left
// out of the range of the points from 22 to 23.5 degrees (as when the ranges
// were built before B moved there) and their YC holds A (phase 1, 20
// degrees, FWHM 3) alone, while the counts hold both.  B takes there the ratio
// (Y - b)/(YC - b) of A's profile; elsewhere Y = YC and the ratio is 1.
// Points from 26 to 26.5 degrees are excluded (three times B's counts
// there) and count for nothing.  B's calculated and observed intensities
// are the sums of its profile over the points of its window (24 +- 4),
// worked here from the Gaussian itself.
TEST_F(BraggR, ObservedCountsOfEveryPointOfTheWindowAreShared) {
  constexpr int n = 321;
  const float b = 20.0f;
  Make_Job(1, 2, n, 14.0f, 0.05f, b, {{1, 0, 0, 1, 20.0f, 3.0f, 500.0f}, {0, 1, 0, 2, 24.0f, 1.0f, 300.0f}});
  Job.Phases(2).Jbt = 1;
  Job.Patterns(1).Wdt = 4.0f;
  Job.Patterns(1).Ymax = 520.0f;
  Run_Arrays.Mag_Int(2, 1) = Run_Arrays.FF(2, 1);
  double sphi_b = 0.0, sr_b = 0.0;  // B's profile and shared ratio over its points, by the step
  int stale = 0;
  for (int i = 1; i <= n; ++i) {
    const float x = Run_Arrays.TXV(i, 1);
    const double a = 500.0 * gauss(x - 20.0, 3.0), bb = 300.0 * gauss(x - 24.0, 1.0);
    Run_Arrays.Y(i, 1) = static_cast<float>(b + a + bb);
    const bool window = std::fabs(x - 24.0f) <= 4.0f;
    double ratio = 1.0;
    if (x >= 21.999f && x < 23.499f) {
      Run_Arrays.KR_Last(i, 1) = 1;
      Run_Arrays.YC(i, 1) = static_cast<float>(a);
      // a net profile below 1e-6 of the largest count takes the ratio 1
      if (std::fabs(static_cast<float>(a)) >= 1.0e-6f * 520.0f) ratio = (a + bb) / static_cast<float>(a);
      ++stale;
    } else if (x >= 25.999f && x < 26.499f) {
      Run_Arrays.KR_First(i, 1) = Excluded_Point_Mark;
      Run_Arrays.KR_Last(i, 1) = 0;
      Run_Arrays.YC(i, 1) = 0.0f;
      Run_Arrays.Y(i, 1) = static_cast<float>(b + 3.0 * bb);
      continue;
    }
    if (window) {
      sphi_b += gauss(x - 24.0, 1.0) * 0.05;
      sr_b += ratio * gauss(x - 24.0, 1.0) * 0.05;
    }
  }
  ASSERT_EQ(stale, 30);
  ASSERT_GT(sr_b, 1.2 * sphi_b);  // the stale points weigh in
  Complete_Profiles(1);
  int seen = 0;
  Phase_R_Factors(1, 2, [&](int k, const Reflection_Result& r) {
    ++seen;
    EXPECT_EQ(k, 2);
    EXPECT_NEAR(r.Icalc / r.I, sphi_b, 1e-4);
    EXPECT_NEAR(r.Iobs / r.I, sr_b, 1e-3 * sr_b);
  });
  EXPECT_EQ(seen, 1);
  EXPECT_NEAR(Phase_Pattern_Stats.RB(2, 1), 100.0 * (sr_b - sphi_b) / sr_b, 0.01);
}

TEST_F(BraggR, ObservedEqualToCalculatedGivesZero) {
  two_peaks();
  for (int i = 1; i <= 201; ++i) Run_Arrays.Y(i, 1) = Run_Arrays.YC(i, 1);
  int seen = 0;
  Phase_R_Factors(1, 1, [&](int, const Reflection_Result& r) {
    ++seen;
    EXPECT_FLOAT_EQ(r.Iobs, r.Icalc);
  });
  EXPECT_EQ(seen, 2);
  EXPECT_NEAR(Phase_Pattern_Stats.RB(1, 1), 0.0f, 1e-5f);
  EXPECT_NEAR(Phase_Pattern_Stats.RF(1, 1), 0.0f, 1e-5f);
  EXPECT_NEAR(Job.Patterns(1).Phase(1).R_Bragg, 0.0f, 1e-5f);
}

TEST_F(BraggR, TenPercentMoreNetCountsGiveNinePointOnePercent) {
  two_peaks();
  // Y - b = 1.1 (YC - b): every ratio is 1.1, so Iobs = 1.1 Icalc and
  // RB = 100 * 0.1 / 1.1 = 9.0909 %.  F grows by sqrt(1.1):
  // RF = 100 (sqrt(1.1) - 1) / sqrt(1.1) = 4.6537 %.
  for (int i = 1; i <= 201; ++i) Run_Arrays.Y(i, 1) = 50.0f + 1.1f * (Run_Arrays.YC(i, 1) - 50.0f);
  double sphi_first = 0;
  Phase_R_Factors(1, 1, [&](int k, const Reflection_Result& r) {
    EXPECT_NEAR(r.Sr / r.Sphi, 1.1f, 1e-5f);
    if (k == 1) sphi_first = r.Sphi;
  });
  EXPECT_NEAR(Phase_Pattern_Stats.RB(1, 1), 9.0909f, 1e-3f);
  EXPECT_NEAR(Phase_Pattern_Stats.RF(1, 1), 4.6537f, 1e-3f);
  // The window of +-2 H holds erf(2 sqrt(ln 16)) = 0.99999998 of a Gaussian.
  EXPECT_NEAR(sphi_first, 1.0, 2e-3);
}

// Sixty separate Gaussian peaks of equal intensity, every third with 1.2
// times its calculated net counts observed: Iobs = 1.2 Icalc for 20 of
// them, Iobs = Icalc for 40, so RB = 100 x 20 x 0.2 / (40 + 20 x 1.2) =
// 6.25 %.  The reflections are taken in chunks over the threads; every
// value is the same bits on one thread and on four, and the reflections
// reach the caller in their order.
TEST_F(BraggR, ManyReflectionsOnTheTeamGiveTheHandValueAndTheSameBits) {
  std::vector<Peak> peaks;
  for (int k = 0; k < 60; ++k) peaks.push_back({1, k, 0, 1, 11.0f + 1.5f * static_cast<float>(k), 0.2f, 300.0f});
  const int n = 1901;
  Make_Job(1, 1, n, 10.0f, 0.05f, 50.0f, peaks);
  Job.Patterns(1).Wdt = 3.0f;
  Complete_Profiles(1);
  for (int i = 1; i <= n; ++i) {
    const float x = Run_Arrays.TXV(i, 1);
    const int k = static_cast<int>(std::lround((x - 11.0f) / 1.5f));
    const bool more = k >= 0 && k < 60 && k % 3 == 0;
    Run_Arrays.Y(i, 1) = 50.0f + (more ? 1.2f : 1.0f) * (Run_Arrays.YC(i, 1) - 50.0f);
  }
  std::vector<std::vector<Reflection_Result>> got;
  std::vector<float> rb;
  for (int threads : {1, 4}) {
    Profile_Cycle.Threads = threads;
    got.emplace_back();
    int last = 0;
    Phase_R_Factors(1, 1, [&](int k, const Reflection_Result& r) {
      EXPECT_GT(k, last);
      last = k;
      got.back().push_back(r);
    });
    rb.push_back(Phase_Pattern_Stats.RB(1, 1));
  }
  Profile_Cycle.Threads = 0;
  ASSERT_EQ(got[0].size(), 60u);
  ASSERT_EQ(got[1].size(), 60u);
  EXPECT_NEAR(rb[0], 6.25f, 2e-3f);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(rb[0]), std::bit_cast<std::uint32_t>(rb[1]));
  for (size_t k = 0; k < 60; ++k) {
    EXPECT_NEAR(got[0][k].Iobs / got[0][k].Icalc, k % 3 == 0 ? 1.2f : 1.0f, 1e-4f) << k;
    for (float Reflection_Result::*f : {&Reflection_Result::Iobs, &Reflection_Result::Icalc,
                                        &Reflection_Result::Sig0, &Reflection_Result::SigF})
      EXPECT_EQ(std::bit_cast<std::uint32_t>(got[0][k].*f), std::bit_cast<std::uint32_t>(got[1][k].*f)) << k;
  }
}

TEST_F(BraggR, ReflectionsAboveThmaxOrExcludedAreLeftOut) {
  two_peaks();
  Job.Patterns(1).Thmax = 16.99f;
  int seen = 0;
  Phase_R_Factors(1, 1, [&](int, const Reflection_Result&) { ++seen; });
  EXPECT_EQ(seen, 1);
  Job.Patterns(1).Thmax = 20.0f;
  Job.Patterns(1).Nex = 1;
  Job.Patterns(1).LowT(1) = 12.9f;
  Job.Patterns(1).HighT(1) = 13.1f;
  seen = 0;
  Phase_R_Factors(1, 1, [&](int, const Reflection_Result&) { ++seen; });
  EXPECT_EQ(seen, 1);
  // With the margin (Dum 3) a window reaching into the region counts too.
  Job.Patterns(1).LowT(1) = 13.2f;
  Job.Patterns(1).HighT(1) = 13.3f;
  Job.Options.Dum = 3;
  seen = 0;
  Phase_R_Factors(1, 1, [&](int, const Reflection_Result&) { ++seen; });
  EXPECT_EQ(seen, 1);
  Job.Options.Dum = 0;
  seen = 0;
  Phase_R_Factors(1, 1, [&](int, const Reflection_Result&) { ++seen; });
  EXPECT_EQ(seen, 2);
}

TEST_F(BraggR, CalculationJobHasZeroRFactors) {
  two_peaks();
  Job.Patterns(1).Job = 2;
  for (int i = 1; i <= 201; ++i) Run_Arrays.Y(i, 1) = 3.0f * Run_Arrays.YC(i, 1);
  Phase_R_Factors(1, 1, [&](int k, const Reflection_Result& r) {
    EXPECT_FLOAT_EQ(r.Iobs, k == 1 ? 400.0f : 250.0f);
    EXPECT_FLOAT_EQ(r.Sig0, 0.5f * std::sqrt(r.Iobs));
  });
  EXPECT_FLOAT_EQ(Phase_Pattern_Stats.RB(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(Phase_Pattern_Stats.RF(1, 1), 0.0f);
}

TEST_F(BraggR, NoReflectionInRangeWarns) {
  two_peaks();
  Job.Patterns(1).Thmax = 11.0f;
  Phase_R_Factors(1, 1);
  EXPECT_TRUE(pane_has("Sum(Iobs)=0 for one of the phases: have you really reflections?"));
  EXPECT_FLOAT_EQ(Phase_Pattern_Stats.RB(1, 1), 0.0f);
}

TEST_F(BraggR, WeightFractionsByHillHoward) {
  // W_j = S_j (ZM)_j V_j / sum_k S_k (ZM)_k V_k (Hill & Howard 1987):
  //   phase 1: S 2e-4, ZM 4 x 100, V 100 -> 8
  //   phase 2: S 1e-4, ZM 2 x 150, V 250 -> 7.5
  //   phase 3: magnetic, takes no part.
  // W1 = 8 / 15.5 = 51.6129 %, W2 = 7.5 / 15.5 = 48.3871 %.
  // Deviations with var(S1)/S1^2 = v1 = 0.01 (sigma 10 %), no other
  // variance: sum w = v1 x1^2 = 0.64, sum w / sum x^2 = 0.0026639;
  // s1 = W1 sqrt(0.0026639 + 0.01) = 5.8082 %, s2 = W2 sqrt(0.0026639) =
  // 2.4974 %.
  Make_Job(1, 3, 10, 10.0f, 0.1f, 1.0f, {});
  Pattern_Phase_Type& a = Job.Patterns(1).Phase(1);
  Pattern_Phase_Type& b = Job.Patterns(1).Phase(2);
  Pattern_Phase_Type& m = Job.Patterns(1).Phase(3);
  Job.Phases(1).ATZ = 400.0f;
  Job.Phases(2).ATZ = 300.0f;
  Job.Phases(3).ATZ = 300.0f;
  Job.Phases(3).Jbt = 1;
  a.Params.Values(1) = 2.0e-4f;
  a.Params.Numbers(1) = 1;
  Run_Arrays.Param.SVALX(1) = 2.0e-5f;
  a.Cell_Volume(1) = 100.0f;
  b.Params.Values(1) = 1.0e-4f;
  b.Cell_Volume(1) = 250.0f;
  b.Brind = 0.0f;  // taken as 1
  m.Params.Values(1) = 5.0f;
  m.Cell_Volume(1) = 100.0f;
  Weight_Fractions_Of_Pattern(1);
  EXPECT_NEAR(Weight_Fractions.Fraction(1), 51.6129f, 1e-3f);
  EXPECT_NEAR(Weight_Fractions.Fraction(2), 48.3871f, 1e-3f);
  EXPECT_FLOAT_EQ(Weight_Fractions.Fraction(3), 0.0f);
  EXPECT_NEAR(Weight_Fractions.Sigma(1), 5.8082f, 1e-3f);
  EXPECT_NEAR(Weight_Fractions.Sigma(2), 2.4974f, 1e-3f);
  EXPECT_FLOAT_EQ(Weight_Fractions.Sigma(3), 0.0f);
  EXPECT_FLOAT_EQ(b.Brind, 1.0f);
  // A Brindley factor t divides the phase's share: t = 2 halves x2.
  b.Brind = 2.0f;
  Weight_Fractions_Of_Pattern(1);
  EXPECT_NEAR(Weight_Fractions.Fraction(1), 100.0f * 8.0f / 11.75f, 1e-3f);
}

// The deviations of the fractions from the relative variances of the
// scales and volumes, v_j = var(S_j)/S_j^2 + var(V_j)/V_j^2:
// s_j = W_j sqrt(|sum_k v_k x_k^2 / (sum_k x_k)^2 + v_j|).
//   x = (8, 7.5, 4.5), sum 20, W = (40, 37.5, 22.5) %;
//   sigma(S1)/S1 = 0.1, sigma(S2)/S2 = 0.02, sigma(V3)/V3 = 0.05:
//   v = (0.01, 0.0004, 0.0025), sum v x^2 = 0.713125, / 400 = 0.00178281;
//   s = (4.3419, 1.7520, 1.4725) %.  The correlation of the two scales
//   does not enter.  Phase 3 left out: x = (8, 7.5), sum v x^2 = 0.6625,
//   / 240.25 = 0.00275754; s = (5.8296, 2.7190) %.
// The LaMnO3 example's one phase (Scale 1.0499607(54823), V 243.546(6)):
// 100 sqrt(2 v) = 0.7384 %.
TEST_F(BraggR, WeightFractionDeviationsFromTheRelativeVariances) {
  Make_Job(1, 3, 10, 10.0f, 0.1f, 1.0f, {});
  const float s1 = 2.0e-4f, s2 = 1.0e-4f;
  const float e1 = 0.1f * s1, e2 = 0.02f * s2;
  struct Phase {
    float scale, atz, volume, volume_variance;
    int number;
  };
  const Phase phases[3] = {{s1, 400.0f, 100.0f, 0.0f, 1}, {s2, 300.0f, 250.0f, 0.0f, 2}, {1.5e-4f, 300.0f, 100.0f, 25.0f, 0}};
  for (int j = 1; j <= 3; ++j) {
    const Phase& f = phases[j - 1];
    Pattern_Phase_Type& pp = Job.Patterns(1).Phase(j);
    Job.Phases(j).ATZ = f.atz;
    pp.Params.Values(1) = f.scale;
    pp.Params.Numbers(1) = f.number;
    pp.Params.Codes(1) = f.number != 0 ? 1.0f : 0.0f;
    pp.Cell_Volume(1) = f.volume;
    pp.Cell_Volume(2) = f.volume_variance;
  }
  Run_Arrays.Param.SVALX(1) = e1;
  Run_Arrays.Param.SVALX(2) = e2;
  Run_Arrays.RJAC(1, 1) = static_cast<double>(e1) * e1;
  Run_Arrays.RJAC(2, 2) = static_cast<double>(e2) * e2;
  Run_Arrays.RJAC(1, 2) = Run_Arrays.RJAC(2, 1) = -0.5 * e1 * e2;
  Weight_Fractions_Of_Pattern(1);
  const float want_w[3] = {40.0f, 37.5f, 22.5f}, want_s[3] = {4.3419f, 1.7520f, 1.4725f};
  for (int j = 1; j <= 3; ++j) {
    EXPECT_NEAR(Weight_Fractions.Fraction(j), want_w[j - 1], 1e-3f) << j;
    EXPECT_NEAR(Weight_Fractions.Sigma(j), want_s[j - 1], 2e-4f) << j;
  }
  Job.Patterns(1).Phase(3).Contribution = 0;
  Weight_Fractions_Of_Pattern(1);
  EXPECT_NEAR(Weight_Fractions.Sigma(1), 5.8296f, 2e-4f);
  EXPECT_NEAR(Weight_Fractions.Sigma(2), 2.7190f, 2e-4f);
  EXPECT_FLOAT_EQ(Weight_Fractions.Sigma(3), 0.0f);
  // one phase: the LaMnO3 example
  Make_Job(1, 1, 10, 10.0f, 0.1f, 1.0f, {});
  Pattern_Phase_Type& pp = Job.Patterns(1).Phase(1);
  Job.Phases(1).ATZ = 967.26f;
  pp.Params.Values(1) = 1.0499607f;
  pp.Params.Numbers(1) = 1;
  pp.Params.Codes(1) = 1.0f;
  pp.Cell_Volume(1) = 243.546f;
  pp.Cell_Volume(2) = 0.006f * 0.006f;
  Run_Arrays.Param.SVALX(1) = 0.0054823f;
  Weight_Fractions_Of_Pattern(1);
  EXPECT_NEAR(Weight_Fractions.Fraction(1), 100.0f, 1e-4f);
  EXPECT_NEAR(Weight_Fractions.Sigma(1), 0.7384f, 2e-4f);
}

TEST_F(BraggR, BlockOfThePattern) {
  Make_Job(1, 1, 10, 10.0f, 0.1f, 1.0f, {});
  korv::set_text(Job.Phases(1).Phase_Name, "Fluorapatite");
  Job.Phases(1).ATZ = 2017.35f;
  Job.Patterns(1).Phase(1).Cell_Volume(1) = 523.456f;
  Job.Patterns(1).Phase(1).Cell_Volume(2) = 0.0004f;
  Phase_Pattern_Stats.RB(1, 1) = 3.25f;
  Phase_Pattern_Stats.RF(1, 1) = 2.5f;
  Weight_Fractions.Fraction(1) = 100.0f;
  Weight_Fractions.Sigma(1) = 0.0f;  // whatever a test before left
  const auto l = korv::test::unit_lines(7, [] { Write_Bragg_Block(1); });
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[2], "     BRAGG R-Factors and weight fractions for Pattern #  1");
  EXPECT_EQ(l[5], " => Phase:  1     Fluorapatite");
  // G10.3 of 3.25: F6.2 and four blanks; sqrt(0.0004) = 0.020.
  EXPECT_EQ(l[6], std::string(" => Bragg R-factor: ") + "  3.25    " + "   Vol:" + "  523.456" + "(" + " 0.020" +
                      ")  Fract(%): " + " 100.00" + "(" + " 0.00" + ")");
  EXPECT_EQ(l[7], std::string(" => Rf-factor=") + "  2.50    " + "         ATZ:" + "        2017.350" +
                      "   Brindley: " + " 1.0000");
}

// Deviations too wide for the layout's fields (F5.2 of the fraction, F6.3 of
// the volume): a fraction of one phase whose scale is known to 80 %
// (100 sqrt(2 x 0.8^2) = 113.14 %), a volume known to 150 A^3 (variance
// 22500).  The listing's fields fill with stars, as a listing's do.
TEST_F(BraggR, DeviationsWiderThanTheirFieldsFillThemWithStars) {
  Make_Job(1, 1, 10, 10.0f, 0.1f, 1.0f, {});
  korv::set_text(Job.Phases(1).Phase_Name, "Fluorapatite");
  Job.Phases(1).ATZ = 2017.35f;
  Job.Patterns(1).Phase(1).Cell_Volume(1) = 523.456f;
  Phase_Pattern_Stats.RB(1, 1) = 3.25f;
  Phase_Pattern_Stats.RF(1, 1) = 2.5f;
  Weight_Fractions.Fraction(1) = 100.0f;
  const struct {
    float volume_variance, fraction_sigma;
    const char* volume, *fraction;
  } cases[] = {
      {0.0004f, 99.99f, "( 0.020)", "(99.99)"},  // the widest that fit
      {22500.0f, 113.14f, "(******)", "(*****)"},  // one column more each
      {1.0e12f, 1.0e20f, "(******)", "(*****)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    Job.Patterns(1).Phase(1).Cell_Volume(2) = c.volume_variance;
    Weight_Fractions.Fraction(1) = 100.0f;
    Weight_Fractions.Sigma(1) = c.fraction_sigma;
    const auto l = korv::test::unit_lines(7, [] { Write_Bragg_Block(1); });
    ASSERT_EQ(l.size(), 8u);
    EXPECT_NE(l[6].find(std::string("  523.456") + c.volume + "  Fract(%):  100.00" + c.fraction), std::string::npos)
        << l[6];
  }
}

// A nuclear and a magnetic phase with the axial-divergence profile (code 7:
// pseudo-Voigt convoluted with the asymmetry of Finger, Cox and Jephcoat,
// J. Appl. Cryst. 27 (1994) 892) at low angle, the pattern computed by the
// profile engine itself.  The split must use each reflection's own shape:
// Icalc is the integrated intensity and a phase's observed excess shows
// only in its own R-factor.
class BraggRAxial : public Output_Test {
 protected:
  static constexpr int n = 651;
  static constexpr float b = 40.0f;
  float net[2][n + 1] = {};
  // eta: the pseudo-Voigt mixing of both reflections.
  void build(float eta) {
    // (110) nuclear at 10 degrees, (010) magnetic at 12 degrees.
    Make_Job(1, 2, n, 5.0f, 0.02f, b, {{1, 1, 0, 1, 10.0f, 0.25f, 2000.0f}, {0, 1, 0, 2, 12.0f, 0.25f, 300.0f}});
    Job.Phases(2).Jbt = 1;
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Wdt = 10.0f;
    pat.AsyLim = 180.0f;
    for (int j = 1; j <= 2; ++j) {
      pat.Phase(j).Npr = 7;
      pat.Phase(j).Params.Values(41) = 0.04f;  // S/L
      pat.Phase(j).Params.Values(42) = 0.03f;  // D/L
    }
    Run_Arrays.Mag_Int(2, 1) = Run_Arrays.FF(2, 1);
    for (int k = 1; k <= 2; ++k) {
      Run_Arrays.GAM(k, 1) = eta;
      Run_Arrays.HALFL(k, 1) = 0.25f;
    }
    for (int i = 1; i <= n; ++i) {
      float v = 0.0f;
      for (int k = 1; k <= 2; ++k) {
        Point_Reflection_Value_CW(i, k, 1, v);
        net[k - 1][i] = Run_Arrays.FF(k, 1) * v;
      }
      Run_Arrays.YC(i, 1) = b + net[0][i] + net[1][i];
      Run_Arrays.Y(i, 1) = Run_Arrays.YC(i, 1);
      Run_Arrays.VAR(i, 1) = Run_Arrays.YC(i, 1);
    }
  }
};

TEST_F(BraggRAxial, EngineProfileGivesZeroForBothPhases) {
  // Within +-10 H all but the Lorentzian tails: 1 - eta (1 - 2/pi atan 20)
  // = 1 - 0.3 x 0.0318 = 0.9905 of each integrated intensity.
  build(0.3f);
  for (int ph = 1; ph <= 2; ++ph) {
    int seen = 0;
    Phase_R_Factors(1, ph, [&](int k, const Reflection_Result& r) {
      ++seen;
      EXPECT_NEAR(r.Icalc / r.I, 0.9905f, 5e-3f) << "reflection " << k;
      EXPECT_NEAR(r.Iobs, r.Icalc, 1e-3f * r.Icalc) << "reflection " << k;
    });
    EXPECT_EQ(seen, 1);
    EXPECT_NEAR(Phase_Pattern_Stats.RB(ph, 1), 0.0f, 0.05f) << "phase " << ph;
  }
}

TEST_F(BraggRAxial, ExcessOfTheMagneticPhaseShowsInItsOwnRFactor) {
  // Y - b = nuclear + 1.2 magnetic: Iobs = 1.2 Icalc for the magnetic peak,
  // RB = 100 x 0.2 / 1.2 = 16.67 %.  Gaussian peaks 8 widths apart do not
  // overlap, so the nuclear RB stays 0.
  build(0.0f);
  for (int i = 1; i <= n; ++i) Run_Arrays.Y(i, 1) = b + net[0][i] + 1.2f * net[1][i];
  Phase_R_Factors(1, 1);
  Phase_R_Factors(1, 2);
  EXPECT_NEAR(Phase_Pattern_Stats.RB(2, 1), 16.667f, 0.02f);
  EXPECT_NEAR(Phase_Pattern_Stats.RB(1, 1), 0.0f, 0.02f);
}


// The profile of a whole window without the engine's shared state gives the
// engine's own values point by point, bit for bit: every code it serves, at
// angles from 3 to 178 degrees (the axial-divergence codes 7 and 12 near 0
// and 180 degrees too, with Gaussian tails out to 6 widths), both sides of
// the peak (code 11's two widths).
TEST_F(BraggR, SharedProfileIsTheEngineProfilePointByPoint) {
  const std::vector<float> at = {3.0f, 10.0f, 45.0f, 90.0f, 150.0f, 178.0f};
  std::vector<Peak> peaks;
  for (size_t k = 0; k < at.size(); ++k)
    peaks.push_back({1, static_cast<int>(k), 0, 1, at[k], 0.1f + 0.05f * static_cast<float>(k), 100.0f});
  Make_Job(1, 1, 3501, 1.0f, 0.05f, 10.0f, peaks);
  Refine_Pattern_Type& pat = Job.Patterns(1);
  pat.AsyLim = 180.0f;
  korv::Array1<float>& v = pat.Phase(1).Params.Values;
  v(17) = 0.3f, v(15) = 0.002f, v(33) = 0.1f;  // eta of codes 5, 11 and 12
  v(49) = 0.6f, v(50) = -0.001f;               // right-hand eta of code 11
  v(41) = 0.03f, v(42) = 0.02f;                // S/L and D/L
  for (int k = 1; k <= static_cast<int>(at.size()); ++k) {
    Run_Arrays.GAM(k, 1) = k % 2 == 1 ? 0.0f : 0.4f;  // code 7: Gaussian tails far out
    Run_Arrays.HALFL(k, 1) = 1.4f * Run_Arrays.REFS(k, 1, 1);
    Run_Arrays.SL_I(k, 1) = 0.001f * static_cast<float>(k);
    Run_Arrays.REFS(k, 5, 1) = 0.8f, Run_Arrays.REFS(k, 6, 1) = 0.05f;  // time-of-flight rise and decay
  }
  for (int code : {4, 6, 13}) {
    pat.Phase(1).Npr = code;
    EXPECT_FALSE(Shared_Reflection_Profiles(1, 1)) << code;
  }
  int compared = 0;
  for (int code : {0, 1, 2, 3, 5, 7, 9, 10, 11, 12}) {
    pat.Phase(1).Npr = code;
    ASSERT_TRUE(Shared_Reflection_Profiles(1, 1)) << code;
    for (int k = 1; k <= static_cast<int>(at.size()); ++k) {
      const float peak = Run_Arrays.REFS(k, 2, 1) + 0.01f, h = Run_Arrays.REFS(k, 1, 1);
      std::vector<float> x, phi(121, -1.0f);
      for (int j = -60; j <= 60; ++j) x.push_back(peak + 0.1f * h * static_cast<float>(j));
      Reflection_Profile_Values(1, k, peak, x.data(), phi.data(), static_cast<int>(x.size()));
      float top = 0.0f;
      for (size_t j = 0; j < x.size(); ++j) {
        const float want = Reflection_Profile_At(1, k, x[j], peak);
        top = std::max(top, want);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(phi[j]), std::bit_cast<std::uint32_t>(want))
            << "code " << code << " reflection " << k << " point " << j << ": " << phi[j] << " " << want;
        ++compared;
      }
      EXPECT_GT(top, 0.0f) << "code " << code << " reflection " << k;
      if ((code == 7 || code == 12) && k == 1) {  // the asymmetry at 3 degrees: a low-angle tail
        EXPECT_GT(phi[40] - phi[80], 0.05f * top) << code;
      }
    }
  }
  EXPECT_EQ(compared, 10 * 6 * 121);
}

}  // namespace refine_bragg_r_factors_test
