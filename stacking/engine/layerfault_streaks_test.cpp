#include "layerfault_streaks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "layerfault_test_models.h"

namespace layerfault {
namespace layerfault_streaks_test {

constexpr double kPi = 3.14159265358979323846;

void single_layer_crystal() {
  test::start_model(1, 1, 1.0);
  test::add_atom(1, 0, 0, 0);
  test::set_transition(1, 1, 1.0, 0, 0, 1);
  testing::internal::CaptureStdout();
  const bool ok = test::prepare_model();
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok);
  engine.n_points = 1000;
}

void one_streak(int h, int k, float l0, float l1, double dl) {
  SET_STREAK_COUNT(1);
  Engine_State& e = engine;
  e.h_streak(1) = h;
  e.k_streak(1) = k;
  e.l0_streak(1) = l0;
  e.l1_streak(1) = l1;
  e.dl_streak(1) = dl;
  e.streak_start(1) = 1;
  e.streak_start(2) = 1 + nint((l1 - l0) / std::abs(dl == 0.0 ? (l1 - l0) / 500.0 : dl) + 1.0);
}

// Each point is the integral of the Poisson kernel of the one-layer crystal
// over its step: atan(tan(pi l) (1 + c)/(1 - c)) / pi between the step's ends.
TEST(LayerfaultStreaks, PointsIntegrateTheirSteps) {
  single_layer_crystal();
  const double c = 0.999;
  auto F = [&](double l) {
    const double n = std::floor(l + 0.5);  // branch of the antiderivative
    return n + std::atan(std::tan(kPi * (l - n)) * (1 + c) / (1 - c)) / kPi;
  };
  for (double dl : {0.01, -0.01}) {
    one_streak(1, 0, 0.0f, 1.0f, dl);
    engine.unbroadened = true;
    bool ok = true;
    testing::internal::CaptureStdout();
    CALC_STREAK(ok);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok);
    if (dl < 0) {
      EXPECT_NE(out.find(" => l1 is greater than l0. +ve dl assumed\n"), std::string::npos) << out;
    }
    for (int i = 0; i <= 100; ++i) {  // 101 points, the last from 1.00 to 1.01
      const double a = 0.01 * i, b = a + 0.01;
      EXPECT_NEAR(engine.spectrum(1 + i), F(b) - F(a), 5e-4 * std::max(1.0, F(b) - F(a))) << i;
      EXPECT_EQ(engine.broad_spectrum(1 + i), engine.spectrum(1 + i));
    }
    // The angle of a point is that of its step's middle.
    const double q2 = recip_d2(1, 0, 0.505);
    EXPECT_NEAR(engine.spec_2theta(51), 2.0 * std::asin(engine.lambda1 * std::sqrt(q2) / 2.0) * 180.0 / kPi, 1e-4);
  }
}

TEST(LayerfaultStreaks, StepChecks) {
  single_layer_crystal();
  one_streak(0, 0, 0.0f, 5.0f, 0.0);
  bool ok = true;
  testing::internal::CaptureStdout();
  INTEGRATE_STREAKS(GLQ16, ok);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok);
  EXPECT_NE(out.find(" => Illegal zero value of dl entered\n => A value of    0.01000 is assumed\n"), std::string::npos)
      << out;
  // 501 points of 0.01; from l = 4 on, 1/d^2 = l^2 / 3.3^2 passes 4 / 1.5^2
  // (2 theta = 180 degrees): those steps keep their integral, at 180 degrees.
  EXPECT_GT(engine.spectrum(300), 0.0);
  EXPECT_GT(engine.spectrum(501), 0.0);
  EXPECT_EQ(engine.spec_2theta(501), 180.0f);
  EXPECT_NE(out.find("   0  0   5.00000 exceeds 180 degree scattering angle!\n"), std::string::npos) << out;
  one_streak(1, 0, 0.5f, 0.5f, 0.01);
  testing::internal::CaptureStdout();
  INTEGRATE_STREAKS(GLQ16, ok);
  out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ok);
  EXPECT_EQ(out, " => Illegal input: l0 equals l1\n => ERROR encountered in streak integration at l =    0.50000\n");
}

TEST(LayerfaultStreaks, XRayPolarizationOfAConstantIntensity) {
  // One layer alone with a constant X-ray factor 1: I = 1, a step integrates
  // to dl times (1 + cos^2 2theta)/2 at the step's middle.
  single_layer_crystal();
  Engine_State& e = engine;
  e.recursive_stacking = false;
  e.explicit_stacking = true;
  e.l_cnt = 1.0f;
  e.layer_seq(1) = 1;
  e.radiation = RAD_XRAY;
  e.xray_coef(9, 1) = 1.0;
  one_streak(0, 0, 0.2f, 1.2f, 0.05);
  bool ok = true;
  testing::internal::CaptureStdout();
  INTEGRATE_STREAKS(GLQ16, ok);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok);
  for (int i = 0; i <= 20; ++i) {
    const double lm = 0.2 + 0.05 * i + 0.025;
    const double th = std::asin(e.lambda1 * lm / e.cell_c / 2.0);
    const double c2 = std::cos(2.0 * th);
    EXPECT_NEAR(e.spectrum(1 + i), 0.05 * (1.0 + c2 * c2) / 2.0, 1e-9) << i;  // l0 of 32 bits
  }
  // Beyond 2 theta = 180 degrees (l lambda / 2c > 1): the step's integral
  // 0.05 with the factor (1 + cos^2 360)/2 = 1, at the angle of 180 degrees.
  const float l_far = static_cast<float>(std::ceil(2.0 * e.cell_c / e.lambda1)) + 1.0f;
  one_streak(0, 0, l_far, l_far + 0.5f, 0.05);
  testing::internal::CaptureStdout();
  INTEGRATE_STREAKS(GLQ16, ok);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok);
  for (int i = 0; i <= 10; ++i) {
    EXPECT_NEAR(e.spectrum(1 + i), 0.05, 1e-9) << i;
    EXPECT_EQ(e.spec_2theta(1 + i), 180.0f) << i;
  }
}

TEST(LayerfaultStreaks, BroadeningStaysWithinEachStreak) {
  reset_engine_state();
  Engine_State& e = engine;
  e.lambda1 = 1.5;
  e.pv_w = 0.04;  // H = H_G = 0.2 degrees; no Lorentzian part
  e.n_points = 20;
  SET_STREAK_COUNT(2);
  e.streak_start(1) = 1;
  e.streak_start(2) = 11;
  e.streak_start(3) = 21;
  for (int p = 1; p <= 20; ++p) {
    e.spec_2theta(p) = static_cast<float>(30.0 + 0.05 * p);
    e.spectrum(p) = p <= 10 ? 1.0 : 0.0;
  }
  BROADEN_STREAKS();
  for (int p = 11; p <= 20; ++p) EXPECT_EQ(e.broad_spectrum(p), 0.0) << p;
  // A lone point spreads onto itself by the profile's peak 0.93943727 / H.
  e.spectrum(5) = 0.0;
  for (int p = 1; p <= 10; ++p) e.spectrum(p) = p == 5 ? 2.0 : 0.0;
  BROADEN_STREAKS();
  EXPECT_NEAR(e.broad_spectrum(5), 2.0 * 0.93943727 / 0.2, 1e-4);
  // 0.05 degrees away: exp(-4 ln 2 (0.05 / 0.2)^2) of that.
  EXPECT_NEAR(e.broad_spectrum(6), 2.0 * 0.93943727 / 0.2 * std::exp(-4.0 * std::log(2.0) / 16.0), 1e-4);
}

}  // namespace layerfault_streaks_test

}  // namespace layerfault
