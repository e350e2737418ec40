// Checked conversions: the edges of the int range, NaN and infinities,
// rounding, overflowing sums and products, and the file-and-line tail.
#include "korv_checked_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korv_checked_numbers_test {

TEST(CheckedNumbers, RealToIntRefusesWhatNoIntHolds) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double v;
    int lo, hi;
    bool ok;
    // Expected result, read only when ok is true; the refused rows carry 0 as a filler.
    int trunc;
  } cases[] = {
      {3.9, INT_MIN, INT_MAX, true, 3},
      {-3.9, INT_MIN, INT_MAX, true, -3},
      {2147483647.0, INT_MIN, INT_MAX, true, INT_MAX},
      {2147483647.9, INT_MIN, INT_MAX, true, INT_MAX},   // truncates to INT_MAX
      {2147483648.0, INT_MIN, INT_MAX, false, 0},
      {-2147483648.0, INT_MIN, INT_MAX, true, INT_MIN},
      {-2147483649.0, INT_MIN, INT_MAX, false, 0},
      {3.0e9, INT_MIN, INT_MAX, false, 0},               // a codeword of 3e9
      {1.0e38, INT_MIN, INT_MAX, false, 0},
      {inf, INT_MIN, INT_MAX, false, 0},
      {-inf, INT_MIN, INT_MAX, false, 0},
      {nan, INT_MIN, INT_MAX, false, 0},
      {0.0, 1, 10, false, 0},                            // below the range given
      {10.5, 1, 10, true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    // No row expects -77, so finding it afterwards shows that a refusal left out untouched.
    int out = -77;
    EXPECT_EQ(korv::Real_To_Int(c.v, out, c.lo, c.hi), c.ok);
    EXPECT_EQ(out, c.ok ? c.trunc : -77);
  }
}

TEST(CheckedNumbers, NearestAndClamped) {
  int out = 0;
  EXPECT_TRUE(korv::Real_To_Nint(2.5, out));
  EXPECT_EQ(out, 3);
  EXPECT_TRUE(korv::Real_To_Nint(-2.5, out));
  EXPECT_EQ(out, -3);
  // The double holds 2147483647.5 exactly, and rounding gives 2147483648, one past INT_MAX;
  // truncation would have accepted the same value.
  EXPECT_FALSE(korv::Real_To_Nint(2147483647.5, out));  // rounds past INT_MAX
  EXPECT_FALSE(korv::Real_To_Nint(std::nan(""), out));
  EXPECT_EQ(korv::Clamped_Int(std::nan(""), 0, 100, 7), 7);
  EXPECT_EQ(korv::Clamped_Int(1.0e300, 0, 100, 7), 100);
  // An infinity is clamped like any large value, unlike in Real_To_Int, which refuses it; only NaN
  // takes the fallback 7.
  EXPECT_EQ(korv::Clamped_Int(-std::numeric_limits<double>::infinity(), 0, 100, 7), 0);
  EXPECT_EQ(korv::Clamped_Int(42.9, 0, 100, 7), 42);
}

// The limit is inclusive, as -1.0e6 against 1.0e6 shows. With an infinite limit the finiteness and
// FLT_MAX tests decide alone: 3.4e38 lies just below FLT_MAX and passes, while 1.0e39 and infinity
// itself are refused.
TEST(CheckedNumbers, RealToFloatHoldsFiniteValuesWithinTheLimit) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double v, limit;
    bool ok;
  } cases[] = {{0.0, 1.0, true},      {-1.0e6, 1.0e6, true}, {1.0e6 + 1.0, 1.0e6, false}, {-inf, 1.0e30, false},
               {inf, inf, false},     {std::nan(""), inf, false}, {1.0e39, inf, false},  // beyond every float
               {3.4e38, inf, true},   {-2147483648.0, 1.0e9, false}};
  for (const auto& c : cases) {
    float out = -77.0f;
    EXPECT_EQ(korv::Real_To_Float(c.v, out, c.limit), c.ok) << c.v;
    // The conditional evaluates the cast only for accepted rows, so 1.0e39 is never converted to
    // float here.
    EXPECT_EQ(out, c.ok ? static_cast<float>(c.v) : -77.0f) << c.v;
  }
}

TEST(CheckedNumbers, CountsSumsAndProducts) {
  EXPECT_TRUE(korv::Count_Fits(0, 10));
  EXPECT_TRUE(korv::Count_Fits(10, 10));
  EXPECT_FALSE(korv::Count_Fits(11, 10));
  EXPECT_FALSE(korv::Count_Fits(-1, 10));
  // r is carried through the calls below, so each refused one must leave the last accepted result
  // in place.
  int r = 5;
  EXPECT_TRUE(korv::Add_Int(INT_MAX - 1, 1, r));
  EXPECT_EQ(r, INT_MAX);
  EXPECT_FALSE(korv::Add_Int(INT_MAX, 1, r));
  EXPECT_FALSE(korv::Add_Int(INT_MIN, -1, r));
  EXPECT_EQ(r, INT_MAX);  // untouched by the refused sum
  // 46340 is the largest int whose square fits: 46341 squared is 2147488281, above INT_MAX at
  // 2147483647.
  EXPECT_TRUE(korv::Multiply_Int(46340, 46340, r));
  EXPECT_EQ(r, 2147395600);
  EXPECT_FALSE(korv::Multiply_Int(46341, 46341, r));
  // The product would be 2147483648, one more than INT_MAX, since the negative range reaches one
  // further.
  EXPECT_FALSE(korv::Multiply_Int(INT_MIN, -1, r));
}

TEST(CheckedNumbers, FileAndLineTail) {
  // Blanks around the name are trimmed, but the leading blank of the text stays.
  EXPECT_EQ(korv::At_File_Line(" => BANK not found!", "  job.dat  ", 12), " => BANK not found! (file job.dat, line 12)");
  EXPECT_EQ(korv::At_File_Line(" => Too many points", "job.dat"), " => Too many points (file job.dat)");
  EXPECT_EQ(korv::At_File_Line(" => Too many points", "   ", 3), " => Too many points");
}


}  // namespace korv_checked_numbers_test
