#include "refine_laue_corrections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "korv_text.h"
#include "refine_corrections.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_run_error.h"

namespace refine {
namespace refine_laue_corrections_test {

constexpr int NPar = 64;

// One pattern, one phase, observation 1 with Lp 2 and beta 30 degrees.
struct Laue_Corr : ::testing::Test {
  void SetUp() override {
    Deallocate_Run_Arrays();
    Run_Dimensions = Run_Dimensions_Type{};
    Run_Dimensions.NPATT = 1;
    Run_Dimensions.MaxPOINT = 4;
    Run_Dimensions.MaxREFLX = 4;
    Run_Dimensions.MaxPARAM = NPar;
    Run_Dimensions.MaxOVERL = 2;
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 0));
    ASSERT_TRUE(Allocate_Run_Arrays(Job));
    Job.Options.Nph = 1;
    Job.Patterns(1).Phase(1).Jtyp = 1;
    Run_Arrays.REFS(1, 3, 1) = 2.0f;
    Run_Arrays.BETI(1, 1) = 30.0f;
    Run_Arrays.Param.N_Refined = NPar;
    Allocate_Laue_Correction_Table(2);
    Run_Warning_Pending = false;
  }
  void TearDown() override { Deallocate_Run_Arrays(); }
  static Laue_Setup_Type& laue() { return Job.Patterns(1).Laue; }
  static Phase_Pattern_Params& pp() { return Job.Patterns(1).Phase(1).Params; }
  static float corr(const korv::Vec3f& h = {{1, 2, 3}}, float s = 0.3f, float lambda = 1.2f, float f2 = 200.0f,
                    int R = 1) {
    for (int j = 1; j <= NPar; ++j) Run_Arrays.Param.DERIV(j) = -99.0f;
    Laue_Corrections(1, 1, 1, h, s, lambda, f2, R);
    return Run_Arrays.CORR(1, 1);
  }
  static float d(int n) { return Run_Arrays.Param.DERIV(n); }
  static void chebyshev(std::initializer_list<float> c) {
    laue().Inc_Spect = 1;
    laue().Lambda_min = 0.8f;
    laue().Lambda_max = 3.2f;
    laue().Lambda_norm = 1.5f;
    int i = 0;
    for (float v : c) Job.Patterns(1).Pattern_Values(Slot_Flux1 + i++) = v;
  }
};

// Isotropic extinction on a plain pattern: CORR = y = (1 + 0.001 Ext1 F^2
// lambda^3 / sin 2theta)^(-1/2), d ln y / d Ext1 against finite
// differences; the table row keeps what it held.  A negative Ext1 becomes
// 1e-5.
TEST_F(Laue_Corr, IsotropicExtinctionOfAPlainPattern) {
  pp().Values(Slot_Ext1) = 0.5f;
  pp().Numbers(Slot_Ext1) = 1;
  pp().Codes(Slot_Ext1) = 1.0f;
  Job.Phases(1).Ext_Model = 1;
  Laue_Correction_Table[0].Extinction = 0.25f;
  const double th = std::asin(0.3 * 1.2);
  const double y = 1.0 / std::sqrt(1.0 + 0.001 * 0.5 * 200.0 * std::pow(1.2, 3) / std::sin(2.0 * th));
  EXPECT_NEAR(corr(), y, 1e-6);
  const float dl = d(1);
  EXPECT_FLOAT_EQ(Laue_Correction_Table[0].Extinction, 0.25f);  // a plain pattern leaves the row
  pp().Values(Slot_Ext1) = 0.51f;
  const double up = std::log(corr());
  pp().Values(Slot_Ext1) = 0.49f;
  const double down = std::log(corr());
  EXPECT_NEAR(dl, (up - down) / 0.02, 1e-4 * std::abs(dl));
  pp().Values(Slot_Ext1) = -0.2f;
  corr();
  EXPECT_FLOAT_EQ(pp().Values(Slot_Ext1), 1.0e-5f);
}

// Anisotropic extinction with all six coefficients 0: y = 1 and each
// derivative is -0.5 q_j x, x = 1e-3 F^2 lambda^3 / sin 2theta 0.25/s^2
// (neutrons), q = (h^2, k^2, l^2, hk, hl, kl).
TEST_F(Laue_Corr, AnisotropicExtinctionAtZero) {
  Job.Phases(1).Ext_Model = 4;
  for (int j = 0; j < 6; ++j) {
    pp().Numbers(Slot_Ext1 + j) = j + 1;
    pp().Codes(Slot_Ext1 + j) = 1.0f;
  }
  EXPECT_FLOAT_EQ(corr(), 1.0f);
  const double x = 1.0e-3 * 200.0 * std::pow(1.2, 3) / std::sin(2.0 * std::asin(0.36)) * 0.25 / 0.09;
  const double q[6] = {1, 4, 9, 2, 3, 6};
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(d(j + 1), -0.5 * q[j] * x, 1e-5 * q[j] * x) << j;
}

// Spectrum 0, absorption model 1, efficiency 0: CORR = Lp y / cos(beta);
// the row shows flux 1 and efficiency 1/cos(beta).  Indices 0 0 0: CORR =
// Lp and no row.  |s lambda| above 1: the warning with the indices,
// extinction 1, the efficiency still applied.
TEST_F(Laue_Corr, ObliquityExtinctionAndTheLimits) {
  laue().Abs_Model = 1;
  Job.Phases(1).Ext_Model = 1;
  pp().Values(Slot_Ext1) = 0.5f;
  const double th = std::asin(0.36);
  const double y = 1.0 / std::sqrt(1.0 + 0.001 * 0.5 * 200.0 * std::pow(1.2, 3) / std::sin(2.0 * th));
  const double ob = 1.0 / std::cos(30.0 * M_PI / 180.0);
  EXPECT_NEAR(corr(), 2.0 * y * ob, 1e-5);
  EXPECT_FLOAT_EQ(Laue_Correction_Table[0].Flux, 1.0f);
  EXPECT_NEAR(Laue_Correction_Table[0].Efficiency, ob, 1e-6);
  EXPECT_EQ(Laue_Correction_Table[0].l, 3);
  EXPECT_FLOAT_EQ(corr({{0, 0, 0}}, 0.0f, 1.2f, 200.0f, 2), 2.0f);
  EXPECT_EQ(Laue_Correction_Table[1].Efficiency, 1.0f);
  EXPECT_FALSE(Run_Warning_Pending);
  EXPECT_NEAR(corr({{1, 2, 3}}, 0.84f, 1.2f), 2.0 * ob, 1e-5);  // s lambda = 1.008
  EXPECT_TRUE(Run_Warning_Pending);
  EXPECT_NE(Run_Warning_Line.find("Extinction correction fixed to 1.0 for reflection:     1.00    2.00    3.00"),
            std::string::npos)
      << Run_Warning_Line;
  // cos(beta) = 0: no infinite obliquity
  Run_Arrays.BETI(1, 1) = 90.0f;
  EXPECT_TRUE(std::isfinite(corr()));
}

// The Chebyshev spectrum: flux_1..4 = 0.3, -0.2, 0.1, 0.05 on 0.8-3.2 A,
// normalised at 1.5 A; the values and T_i(x) - T_i(x_N) from
// numpy.polynomial.chebyshev.chebval (captured once): at 2.3 A v =
// 0.8926325625289203 with t = (2/3, -2/9, -1.6481481, 0.6790123); d ln v /
// dc_i = -t_i.  At Lambda_norm v = 1 and every derivative 0.  Flux 0.5, 0,
// 0.3 use only the first coefficient; sixty non-zero ones all.
TEST_F(Laue_Corr, ChebyshevSpectrum) {
  laue().Det_Eff = 2;  // efficiency 1
  chebyshev({0.3f, -0.2f, 0.1f, 0.05f});
  for (int i = 0; i < 4; ++i) {
    Job.Patterns(1).Pattern_Numbers(Slot_Flux1 + i) = i + 1;
    Job.Patterns(1).Pattern_Codes(Slot_Flux1 + i) = 1.0f;
  }
  EXPECT_NEAR(corr({{1, 2, 3}}, 0.3f, 2.3f), 2.0 * 0.8926325625289203, 2e-6);
  const double t[4] = {0.6666666666666664, -0.22222222222222232, -1.6481481481481477, 0.6790123456790129};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(d(i + 1), -t[i], 1e-5) << i;
  EXPECT_NEAR(Laue_Correction_Table[0].Flux, 0.8926325625289203, 1e-6);
  EXPECT_NEAR(corr({{1, 2, 3}}, 0.3f, 1.5f), 2.0, 1e-5);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(d(i + 1), 0.0f, 1e-6) << i;
  chebyshev({0.5f, 0.0f, 0.3f, 0.0f});
  corr({{1, 2, 3}}, 0.3f, 2.3f);
  EXPECT_NEAR(Laue_Correction_Table[0].Flux, std::exp(-0.5 * t[0]), 1e-6);
  EXPECT_EQ(d(3), -99.0f);  // not used, not assigned
  for (int i = 0; i < 60; ++i) {
    Job.Patterns(1).Pattern_Values(Slot_Flux1 + i) = 0.001f;
    Job.Patterns(1).Pattern_Numbers(Slot_Flux1 + i) = i + 1;
    Job.Patterns(1).Pattern_Codes(Slot_Flux1 + i) = 1.0f;
  }
  corr({{1, 2, 3}}, 0.3f, 2.3f);
  EXPECT_NE(d(60), -99.0f);
  EXPECT_NEAR(d(60), -(Chebyshev_T(60, 2 * (2.3 - 2.0) / 2.4) - Chebyshev_T(60, 2 * (1.5 - 2.0) / 2.4)), 1e-3);
}

// Efficiency model 1 at Lambda_norm is 1 whatever its coefficients; at 1 A
// A = 1 + sum e_i t_i / cos(beta) (t from numpy as above), d ln A / d e_i =
// t_i / cos(beta) / A.
TEST_F(Laue_Corr, ChebyshevEfficiency) {
  chebyshev({});
  laue().Inc_Spect = 0;
  laue().Det_Eff = 1;
  const float e[4] = {0.05f, -0.02f, 0.01f, 0.03f};
  for (int i = 0; i < 4; ++i) {
    Job.Patterns(1).Pattern_Values(Slot_Eff1 + i) = e[i];
    Job.Patterns(1).Pattern_Numbers(Slot_Eff1 + i) = i + 1;
    Job.Patterns(1).Pattern_Codes(Slot_Eff1 + i) = 1.0f;
  }
  EXPECT_NEAR(corr({{1, 2, 3}}, 0.3f, 1.5f), 2.0, 1e-6);
  const double t[4] = {-0.41666666666666663, 1.0416666666666665, -0.7754629629629626, -0.5497685185185188};
  const double cb = std::cos(30.0 * M_PI / 180.0);
  double A = 1.0;
  for (int i = 0; i < 4; ++i) A += e[i] * t[i] / cb;
  EXPECT_NEAR(corr({{1, 2, 3}}, 0.3f, 1.0f), 2.0 * A, 1e-5);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(d(i + 1), t[i] / cb / A, 1e-5) << i;
}

// A histogram of four points: at W(1) F_1, at W(n) F_n, in between the
// linear interpolation with d ln v / dF_j = (1 - t)/v and t/v; outside the
// range v = 1 and no derivative.
TEST_F(Laue_Corr, HistogramSpectrum) {
  laue().Inc_Spect = 4;
  laue().Det_Eff = 2;
  const float W[4] = {1.0f, 1.5f, 2.0f, 3.0f}, F[4] = {0.5f, 1.0f, 2.0f, 1.5f};
  for (int i = 0; i < 4; ++i) {
    laue().Spectrum_Wavelengths(i + 1) = W[i];
    Job.Patterns(1).Pattern_Values(Slot_Flux1 + i) = F[i];
    Job.Patterns(1).Pattern_Numbers(Slot_Flux1 + i) = i + 1;
    Job.Patterns(1).Pattern_Codes(Slot_Flux1 + i) = 1.0f;
  }
  EXPECT_FLOAT_EQ(corr({{1, 0, 0}}, 0.1f, 1.0f), 2.0f * 0.5f);
  EXPECT_FLOAT_EQ(corr({{1, 0, 0}}, 0.1f, 3.0f), 2.0f * 1.5f);
  // 1.8 A: t = 0.6 in [1.5, 2.0], v = 1.6
  EXPECT_NEAR(corr({{1, 0, 0}}, 0.1f, 1.8f), 2.0 * 1.6, 1e-5);
  EXPECT_NEAR(d(2), 0.4 / 1.6, 1e-5);
  EXPECT_NEAR(d(3), 0.6 / 1.6, 1e-5);
  EXPECT_EQ(d(1), -99.0f);
  EXPECT_FLOAT_EQ(corr({{1, 0, 0}}, 0.1f, 3.5f), 2.0f);
  EXPECT_EQ(d(4), -99.0f);
}

// Guards: a Chebyshev range of zero width (Lambda_max = Lambda_min) gives
// flux 1 instead of a division by zero; the tabulated spectrum (Inc_Spect
// 2) of three points is interpolated inside and at W(N) gives F(N)
// without reading a point past the table.
TEST_F(Laue_Corr, DegenerateRangeAndTableEnds) {
  laue().Det_Eff = 2;
  chebyshev({0.3f});
  laue().Lambda_max = laue().Lambda_min;
  EXPECT_FLOAT_EQ(corr({{1, 2, 3}}, 0.3f, 0.8f), 2.0f);
  laue().Inc_Spect = 2;
  laue().Spect_Count = 3;
  const float W[3] = {1.0f, 2.0f, 3.0f}, F[3] = {1.0f, 3.0f, 2.0f};
  for (int i = 0; i < 3; ++i) {
    laue().Spect_X(i + 1) = W[i];
    laue().Spect_Value(i + 1) = F[i];
  }
  laue().Spect_X(4) = 1.0e30f;  // a point past the table must not be read
  laue().Spect_Value(4) = 1.0e30f;
  EXPECT_NEAR(corr({{1, 2, 3}}, 0.3f, 1.5f), 2.0 * 2.0, 1e-5);
  EXPECT_NEAR(corr({{1, 2, 3}}, 0.3f, 3.0f), 2.0 * 2.0, 1e-5);
  EXPECT_TRUE(std::isfinite(corr({{1, 2, 3}}, 0.3f, 3.5f)));
  EXPECT_LT(corr({{1, 2, 3}}, 0.3f, 3.5f), 10.0f);
}

}  // namespace refine_laue_corrections_test

}  // namespace refine
