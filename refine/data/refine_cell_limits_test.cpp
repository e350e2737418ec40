#include "refine_cell_limits.h"

#include <gtest/gtest.h>

#include <cmath>

#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine {
namespace refine_cell_limits_test {

constexpr double kPi = 3.14159265358979323846;

class CellLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Create_Job_Model(Job, 2, 2, 0));
    Job.Options.Nph = 2;
    Job.Options.Nre = 0;
    Job.Patterns(2).Pattern_Flag = 0;
    Refined_Param_Type& p = Run_Arrays.Param;
    p.ILI = korv::Array1<int>(10, 0);
    p.VLIM1 = korv::Array1<float>(10, 0.0f);
    p.VLIM2 = korv::Array1<float>(10, 0.0f);
  }
  void cell(int pat, int ph, float a, float b, float c, float al, float be, float ga) {
    const float v[6] = {a, b, c, al, be, ga};
    for (int i = 1; i <= 6; ++i) Job.Patterns(pat).Phase(ph).Cell_Par(i) = v[i - 1];
  }
  void limit(int k, int n, float lo, float hi) {
    Job.Options.Nre = k;
    Run_Arrays.Param.ILI(k) = n;
    Run_Arrays.Param.VLIM1(n) = lo;
    Run_Arrays.Param.VLIM2(n) = hi;
  }
  int& number(int pat, int ph, int slot) { return Job.Patterns(pat).Phase(ph).Params.Numbers(slot); }
  float lo(int n) { return Run_Arrays.Param.VLIM1(n); }
  float hi(int n) { return Run_Arrays.Param.VLIM2(n); }
};

TEST_F(CellLimits, NoCellLimitLeavesEverythingAlone) {
  cell(1, 1, 5.1f, 5.1f, 7.0f, 90, 90, 90);
  number(1, 1, 6) = 1;
  limit(1, 2, -3.0f, 4.0f);  // a limited parameter that is no cell slot
  int flag = 7;
  Convert_Cell_Limits(flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(lo(2), -3.0f);
  EXPECT_EQ(hi(2), 4.0f);
}

TEST_F(CellLimits, SharedLengthsOfATetragonalCell) {
  // Phase 1 without limits, phase 2 tetragonal with a = b as parameter 1 in 5.0 .. 5.2.
  cell(1, 1, 4.0f, 4.0f, 4.0f, 90, 90, 90);
  cell(1, 2, 5.1f, 5.1f, 7.0f, 90, 90, 90);
  number(1, 2, 6) = 1;
  number(1, 2, 7) = 1;
  number(1, 2, 8) = 3;
  limit(1, 1, 5.0f, 5.2f);
  int flag = 0;
  Convert_Cell_Limits(flag);
  EXPECT_EQ(flag, -1);
  EXPECT_NEAR(lo(1), 1.0 / (5.2 * 5.2), 1e-7);
  EXPECT_NEAR(hi(1), 1.0 / (5.0 * 5.0), 1e-7);
  // The direct pairs kept for the writer: a and b limited, the rest current.
  const korv::Array2<float>& kept = Job.Phases(2).Cell_Limits;
  EXPECT_EQ(kept(1, 1), 5.0f);
  EXPECT_EQ(kept(2, 1), 5.2f);
  EXPECT_EQ(kept(1, 2), 5.0f);
  EXPECT_EQ(kept(2, 2), 5.2f);
  EXPECT_EQ(kept(1, 3), 7.0f);
  EXPECT_EQ(kept(2, 6), 90.0f);
  EXPECT_EQ(Job.Phases(1).Cell_Limits(1, 1), 0.0f);
}

TEST_F(CellLimits, HexagonalCellFromTheSharedParameter) {
  // gamma = 120: 2 GR(1,2) = GR(1,1) = 4/(3 a^2), so Cell_A and Cell_F agree.
  cell(1, 1, 3.2f, 3.2f, 5.2f, 90, 90, 120);
  number(1, 1, 6) = 2;
  number(1, 1, 7) = 2;
  number(1, 1, 11) = 2;
  limit(1, 2, 3.1f, 3.3f);
  int flag = 0;
  Convert_Cell_Limits(flag);
  EXPECT_NEAR(lo(2), 4.0 / (3 * 3.3 * 3.3), 1e-6);
  EXPECT_NEAR(hi(2), 4.0 / (3 * 3.1 * 3.1), 1e-6);
  // The angle slot sharing the length parameter keeps gamma.
  EXPECT_EQ(Job.Phases(1).Cell_Limits(1, 6), 120.0f);
  EXPECT_EQ(Job.Phases(1).Cell_Limits(2, 6), 120.0f);
  EXPECT_EQ(Job.Phases(1).Cell_Limits(1, 1), 3.1f);
}

TEST_F(CellLimits, OffDiagonalLimitsComeOutOrdered) {
  // Monoclinic beta in 95 .. 105 as the parameter of Cell_E: E = 2 GR(1,3) =
  // -2 cos(beta)/(a c sin^2(beta)) grows with beta above 90.
  const double a = 6.0, c = 8.0;
  cell(1, 1, 6.0f, 7.0f, 8.0f, 90, 100, 90);
  number(1, 1, 10) = 4;
  limit(1, 4, 95.0f, 105.0f);
  int flag = 0;
  Convert_Cell_Limits(flag);
  auto e = [&](double beta) {
    const double b = beta * kPi / 180;
    return -2 * std::cos(b) / (a * c * std::sin(b) * std::sin(b));
  };
  EXPECT_NEAR(lo(4), e(95.0), 1e-6);
  EXPECT_NEAR(hi(4), e(105.0), 1e-6);
  EXPECT_LT(lo(4), hi(4));
}

TEST_F(CellLimits, DiagonalLimitsWithALimitedAngleComeOutOrdered) {
  // a in 5.0 .. 5.2 and beta in 90 .. 120 on another parameter: A = 1/(a sin beta)^2
  // is 1/25 for the lower cell and 1/(5.2 sin 120)^2 = 0.049310 for the upper one.
  cell(1, 1, 5.1f, 6.0f, 7.0f, 90, 100, 90);
  number(1, 1, 6) = 1;
  number(1, 1, 10) = 2;
  limit(1, 1, 5.0f, 5.2f);
  limit(2, 2, 90.0f, 120.0f);
  int flag = 0;
  Convert_Cell_Limits(flag);
  EXPECT_NEAR(lo(1), 0.04, 1e-7);
  EXPECT_NEAR(hi(1), 0.0493097, 1e-6);
}

TEST_F(CellLimits, AParameterSharedByTwoPatternsIsConvertedOnce) {
  Job.Patterns(2).Pattern_Flag = 1;
  for (int pat : {1, 2}) {
    cell(pat, 1, 5.1f, 5.1f, 5.1f, 90, 90, 90);
    number(pat, 1, 6) = 1;
    number(pat, 1, 7) = 1;
    number(pat, 1, 8) = 1;
  }
  limit(1, 1, 5.0f, 5.2f);
  int flag = 0;
  Convert_Cell_Limits(flag);
  EXPECT_EQ(flag, -1);
  EXPECT_NEAR(lo(1), 1.0 / (5.2 * 5.2), 1e-7);
  EXPECT_NEAR(hi(1), 1.0 / (5.0 * 5.0), 1e-7);
  EXPECT_EQ(Job.Phases(1).Cell_Limits(2, 3), 5.2f);
}

TEST_F(CellLimits, UnusedPatternIsSkipped) {
  // Pattern 2 is not used: its cell slots do not convert the limit.
  cell(2, 1, 5.1f, 5.1f, 5.1f, 90, 90, 90);
  number(2, 1, 6) = 1;
  limit(1, 1, 5.0f, 5.2f);
  int flag = 0;
  Convert_Cell_Limits(flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(lo(1), 5.0f);
  EXPECT_EQ(hi(1), 5.2f);
}

}  // namespace refine_cell_limits_test

}  // namespace refine
