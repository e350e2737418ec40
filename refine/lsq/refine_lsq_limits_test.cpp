// Box limits: the first visited value of a parameter is tested and clamped,
// further values follow with their own multipliers; the report lines.
#include "refine_lsq_limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_test_files.h"
#include "refine_run_arrays.h"

namespace refine_lsq_limits_test {

using namespace refine;

// n parameters, all with limits [lo, hi] unless NUMPAR is cleared.
void set_parameters(int n, float lo, float hi) {
  auto& P = Run_Arrays.Param;
  P.N_Refined = n;
  P.NUMPAR = korv::Array1<int>(n, 1);
  P.IANA = korv::Array1<int>(n, 0);
  P.SHF = korv::Array1<float>(n, 0.0f);
  P.VLIM1 = korv::Array1<float>(n, lo);
  P.VLIM2 = korv::Array1<float>(n, hi);
}

// One parameter driving three values (the parameter's shift is delta, a
// value with multiplier m is offered m*delta).  Expected new values by hand.
TEST(ShiftLimits, ValuesOfOneParameterFollowTheFirst) {
  struct Row {
    const char* what;
    float lo, hi, delta;
    std::vector<float> m, old, want;
    std::vector<int> events;
  };
  const std::vector<Row> rows = {
      // inside: each value moves by m*delta
      {"inside", 0, 10, 1, {1, -1, 0.5f}, {5, 2, 4}, {6, 1, 4.5f}, {}},
      // first value (m = 1) would reach 11 > 10: set to 10, distance 3 = delta
      // used for the others: -3 and +1.5
      {"upper, m1 = 1", 0, 10, 4, {1, -1, 0.5f}, {7, 2, 4}, {10, -1, 5.5f}, {1}},
      // first multiplier 2: offered 8 from 7 -> 15 > 10; clamped at 10, the
      // parameter's shift is 3/2, so -1.5 and +0.75 for the others
      {"upper, m1 = 2", 0, 10, 4, {2, -1, 0.5f}, {7, 2, 4}, {10, 0.5f, 4.75f}, {1}},
      // first multiplier -2: offered -8 from 3 -> -5 < 0: clamped at 0, the
      // parameter's shift is -3/-2 = 1.5
      {"lower, m1 = -2", 0, 10, 4, {-2, 1, 0.5f}, {3, 2, 4}, {0, 3.5f, 4.75f}, {-1}},
      // only the first value is tested: the second leaves the box unclamped
      {"second not tested", 0, 10, 2, {1, 5}, {1, 8}, {3, 18}, {}},
      // a bound reached exactly is inside
      {"exactly on the bound", 0, 10, 2, {1}, {8}, {10}, {}},
      // lower above upper: below VLIM1 -> VLIM1, otherwise -> VLIM2
      {"crossed limits, below", 5, 2, -1, {1}, {4}, {5}, {-1}},
      {"crossed limits, above", 5, 2, 2, {1}, {4}, {2}, {1}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    set_parameters(1, r.lo, r.hi);
    int nout = 0;
    for (size_t k = 0; k < r.m.size(); ++k) {
      float v = r.old[k];
      Apply_Shift_In_Limits(v, r.m[k] * r.delta, r.m[k], 1, nout);
      EXPECT_FLOAT_EQ(v, r.want[k]) << k;
    }
    ASSERT_EQ(nout, static_cast<int>(r.events.size()));
    for (int k = 1; k <= nout; ++k) EXPECT_EQ(LIMOUT(k), r.events[static_cast<size_t>(k - 1)]);
  }
}

TEST(ShiftLimits, NoLimitsZeroMultiplierAndNextCycle) {
  set_parameters(2, 0, 1);
  Run_Arrays.Param.NUMPAR(2) = 0;
  int nout = 0;
  float v = 0.5f;
  Apply_Shift_In_Limits(v, 3.0f, 1.0f, 2, nout);  // no limits: value + shift
  EXPECT_FLOAT_EQ(v, 3.5f);
  EXPECT_EQ(Run_Arrays.Param.IANA(2), 0);
  float z = 0.5f;
  Apply_Shift_In_Limits(z, 0.0f, 0.0f, 1, nout);  // multiplier 0: settles nothing
  EXPECT_EQ(Run_Arrays.Param.IANA(1), 0);
  for (int cycle = 1; cycle <= 2; ++cycle) {  // reported in both cycles
    nout = 0;
    Run_Arrays.Param.IANA(1) = 0;
    float w = 0.9f;
    Apply_Shift_In_Limits(w, 0.5f, 1.0f, 1, nout);
    EXPECT_FLOAT_EQ(w, 1.0f);
    ASSERT_EQ(nout, 1);
    EXPECT_EQ(LIMOUT(1), 1);
  }
}

TEST(ShiftLimits, ReportLines) {
  set_parameters(1200, -1, 2);
  Run_Arrays.Param.VLIM1(1000) = -0.25f;
  int nout = 0;
  float a = 1.5f, b = 0.0f;
  Apply_Shift_In_Limits(a, 1.0f, 1.0f, 7, nout);
  Apply_Shift_In_Limits(b, -1.0f, 1.0f, 1000, nout);
  ASSERT_EQ(nout, 2);
  std::vector<std::string> sum;
  const auto out = korv::test::unit_lines(43, [&] {
    sum = korv::test::unit_lines(44, [&] { Report_Out_Of_Limits(true, nout, 43, 44); });
  });
  const std::vector<std::string> want = {
      "",
      " => WARNING!! the following parameters have gone out of limits!",
      "",
      "  -> Parameter no.:   7 Fixed to:     2.0000",
      "  -> Parameter no.: *** Fixed to:    -0.2500",
      " ",
  };
  EXPECT_EQ(out, want);
  EXPECT_EQ(sum, want);
  const auto only_out = korv::test::unit_lines(44, [&] { Report_Out_Of_Limits(false, nout, -1, 44); });
  EXPECT_TRUE(only_out.empty());
}


}  // namespace refine_lsq_limits_test
