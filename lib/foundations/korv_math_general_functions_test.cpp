/*
 * Checks the degree trigonometry, Bessel, Chebyshev, Debye, error-function, factorial and gcd/lcm
 * routines against tables of reference values. A test typically loops over local Case rows, calls
 * the routine and compares within a tolerance chosen for that range and precision, while end
 * values, symmetries and forwarding between routines are compared exactly. The error pair
 * MathGen_Error_Flag and MathGen_Error_Message is state shared by the tests: a failing Debye or
 * ppcm call sets it and it stays set through later good calls. Tests that look at the pair
 * therefore depend on init_err_mathgen having run before the call under test.
 */
#include "korv_math_general.h"
#include "korv_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korv {
namespace korv_math_general_functions_test {

constexpr double kPi = 3.14159265358979323846;

// ---- Degree trigonometry (hand values: cos 60 = 1/2, tan 45 = 1, ...) ----

TEST(DegreeTrig, InverseFunctionsAndGuards) {
  // The function pointer lets one loop cover acosd_dp, asind_dp and atand_dp. Rows such as
  // acosd_dp(1.0000001) = 0 need the clamp to the end of the range: std::acos gives NaN there, and
  // EXPECT_NEAR fails on NaN.
  struct Case {
    double (*f)(double);
    double x, expected;
  } cases[] = {
      {acosd_dp, 1.0000001, 0.0}, {acosd_dp, -1.5, 180.0}, {acosd_dp, -1.0, 180.0}, {acosd_dp, 1.0, 0.0},
      {acosd_dp, 0.5, 60.0},      {acosd_dp, 0.0, 90.0},    {asind_dp, 0.5, 30.0},   {asind_dp, -1.0, -90.0},
      {asind_dp, 3.0, 90.0},      {asind_dp, -3.0, -90.0},  {atand_dp, 1.0, 45.0},   {atand_dp, -1.0, -45.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.f(c.x), c.expected, 1e-12) << c.x;
  EXPECT_EQ(acosd_dp(-1.0), 180.0);  // pi * 57.29577951308232 rounds to 180

  // Clamped single-precision results must be exactly the end values. The interior ones below get
  // 1e-5 because floats near 60 are 3.8e-6 apart, which leaves room for about two steps.
  EXPECT_EQ(asind_sp(2.0f), 90.0f);
  EXPECT_EQ(asind_sp(-2.0f), -90.0f);
  EXPECT_EQ(acosd_sp(1.5f), 0.0f);
  EXPECT_EQ(acosd_sp(-1.5f), 180.0f);
  EXPECT_NEAR(acosd_sp(0.5f), 60.0f, 1e-5f);
  EXPECT_NEAR(asind_sp(-0.5f), -30.0f, 1e-5f);
  EXPECT_NEAR(atand_sp(1.0f), 45.0f, 1e-5f);

  // The sign of the zero matters here: by the atan2 convention y = +0 with negative x gives +180,
  // while y = -0 would give -180.
  EXPECT_DOUBLE_EQ(atan2d_dp(0.0, -1.0), 180.0);
  EXPECT_DOUBLE_EQ(atan2d_dp(1.0, 0.0), 90.0);
  EXPECT_DOUBLE_EQ(atan2d_dp(-1.0, -1.0), -135.0);
  EXPECT_DOUBLE_EQ(atan2d_dp(-1.0, 1.0), -45.0);  // first argument is y
  EXPECT_NEAR(atan2d_sp(1.0f, -1.0f), 135.0f, 1e-4f);
}

TEST(DegreeTrig, DirectFunctions) {
  EXPECT_NEAR(cosd_dp(60.0), 0.5, 1e-15);
  EXPECT_NEAR(sind_dp(30.0), 0.5, 1e-15);
  EXPECT_NEAR(sind_dp(-90.0), -1.0, 1e-15);
  EXPECT_NEAR(tand_dp(45.0), 1.0, 1e-15);
  // The limit is wider than for the rows above because the slope of the tangent at 120 degrees is
  // 1 + 3 = 4, so rounding in the radian angle 2.094 is magnified about fourfold.
  EXPECT_NEAR(tand_dp(120.0), -std::sqrt(3.0), 1e-14);
  // No exact special values: cos 90 is cos of the rounded pi/2, 6.123e-17.
  EXPECT_NE(cosd_dp(90.0), 0.0);
  EXPECT_NEAR(cosd_dp(90.0), 6.123233995736766e-17, 1e-30);
  // The single-precision members evaluate in double: cos(60) rounds to 1/2.
  EXPECT_EQ(cosd_sp(60.0f), 0.5f);
  EXPECT_EQ(sind_sp(90.0f), 1.0f);
  // Floats are 1.19e-7 apart just above 1 and 5.96e-8 just below, so this limit accepts 1 itself
  // and its lower neighbour only.
  EXPECT_NEAR(tand_sp(45.0f), 1.0f, 1e-7f);
  EXPECT_NEAR(sind_sp(-30.0f), -0.5f, 1e-7f);
}

TEST(DegreeTrig, PolarAngle) {
  // The rows with |x| = 5e-6 and |y| = 1 expect the full right angle. A plain atan2 would give
  // pi/2 - 5e-6, far outside 1e-12, so a tiny x beside a large y has to count as lying on the y
  // axis. Only when both are tiny is the angle 0.
  struct Case {
    double y, x;
    bool deg;
    double expected;
  } cases[] = {
      {9e-6, -9e-6, true, 0.0},          // both below 1e-5
      {1.0, 5.0e-6, false, kPi / 2},     {-1.0, -5.0e-6, false, -kPi / 2},
      {1.0, -1.0, false, 3 * kPi / 4},   {1.0, -1.0, true, 135.0},
      {-1.0, -1.0, true, -135.0},        {0.0, -2.0, false, kPi},
      {std::sqrt(3.0), 1.0, true, 60.0}, {-1.0, std::sqrt(3.0), true, -30.0},
      {2.0, 2.0, true, 45.0},            {0.0, 3.0, false, 0.0},
  };
  for (const auto& c : cases) {
    // Start from a value no polar angle can take in these rows, so a path that returns without
    // writing ang fails the comparison.
    double ang = -99.0;
    if (c.deg)
      rtan_dp(c.y, c.x, ang, "D");
    else
      rtan_dp(c.y, c.x, ang);
    EXPECT_NEAR(ang, c.expected, 1e-12) << c.y << "," << c.x;
    float angf = -99.0f;
    if (c.deg)
      rtan_sp(static_cast<float>(c.y), static_cast<float>(c.x), angf, "D");
    else
      rtan_sp(static_cast<float>(c.y), static_cast<float>(c.x), angf);
    // Floats are 1.5e-5 apart near 135 degrees but 2.4e-7 apart near pi, hence a separate limit
    // for each unit.
    EXPECT_NEAR(angf, c.expected, c.deg ? 1e-4 : 1e-6) << c.y << "," << c.x;
  }
}

// ---- Bessel functions -------------------------------------------------------
// Reference values: scipy.special.j0, j1, jv (double precision).

TEST(Bessel, OrdersZeroAndOne) {
  // J0 is even and J1 odd, which the rows at -3 and -9.5 exercise. The row at 2.4048255 sits on
  // the first zero of J0, where a limit relative to the expected value would shrink to nothing;
  // that is why the loop uses an absolute one.
  struct Case {
    float x;
    double j0, j1;
  } cases[] = {
      {0.5f, 0.938469807240813, 0.24226845767487387},    {1.0f, 0.7651976865579665, 0.44005058574493355},
      {2.4048255f, 0.0, 0.5191474972894666},              {5.0f, -0.1775967713143383, -0.3275791375914653},
      {7.9f, 0.1943618448412782, 0.21917939992175126},    {8.0f, 0.1716508071375539, 0.2346363468539146},
      {8.1f, 0.14751745404437763, 0.24760776698159287},   {10.0f, -0.24593576445134832, 0.04347274616886141},
      {20.0f, 0.16702466434058322, 0.0668331241758502},   {50.0f, 0.055812327669252086, -0.09751182812517509},
      {-3.0f, -0.2600519549019335, -0.33905895852593654}, {-9.5f, -0.19392874768742227, -0.1612644307575298},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(bessj0(c.x), c.j0, 1e-6) << c.x;
    EXPECT_NEAR(bessj1(c.x), c.j1, 1e-6) << c.x;
    // Orders 0 and 1 must give the same bits as the dedicated functions, for negative x too, so
    // bessj may not compute them along a different route.
    EXPECT_EQ(bessj(0, c.x), bessj0(c.x));
    EXPECT_EQ(bessj(1, c.x), bessj1(c.x));
  }
  EXPECT_EQ(bessj0(0.0f), 1.0f);
  EXPECT_EQ(bessj0(9.0e-6f), 1.0f);
  // J1(x) is about x/2, so 9e-6 would give 4.5e-6; the exact 0 expected here pins a cut-off for
  // tiny arguments. The check at 2e-5 keeps that cut-off from growing past that point. For J0 the
  // same cut-off costs nothing, as 1 - x*x/4 = 1 - 2e-11 rounds to 1 in single precision.
  EXPECT_EQ(bessj1(9.0e-6f), 0.0f);
  EXPECT_EQ(bessj1(-9.0e-6f), 0.0f);
  EXPECT_GT(bessj1(2.0e-5f), 0.0f);
}

TEST(Bessel, IntegerOrderBothRecurrences) {
  struct Case {
    int n;
    float x;
    double expected;
  } cases[] = {
      // upward (|x| > n)
      {2, 10.0f, 0.2546303136851205},
      {3, 5.0f, 0.36483123061366696},
      {4, 100.0f, 0.026105809447725278},
      {3, -5.0f, -0.36483123061366696},
      // downward (|x| <= n)
      {3, 2.0f, 0.12894324947440208},
      {5, 1.0f, 0.00024975773021123466},
      {10, 10.0f, 0.20748610663335867},
      {20, 5.0f, 2.7703300521289436e-11},
      {2, 0.5f, 0.030604023458682638},
      {50, 30.0f, 2.0581656631563877e-08},
      {7, -3.0f, -0.002547294451804692},
      {6, -3.0f, 0.011393932332213062},
      {2, 9.0e-6f, 1.0124999999931658e-11},
  };
  // The limit is mainly relative for sizeable values, about 5.2e-6 for J2(10) = 0.2546, with a
  // floor of 1e-7. For J20(5) = 2.8e-11 the floor dominates, so that row shows that the result
  // stays near zero, not its digits.
  for (const auto& c : cases) EXPECT_NEAR(bessj(c.n, c.x), c.expected, 2e-5 * std::abs(c.expected) + 1e-7) << c.n << " " << c.x;

  // The recurrence J(n+1) = (2n/x) J(n) - J(n-1) divides by x, so zero has to be answered without
  // it. The sign checks that follow are exact: x and -x must go through the same arithmetic and
  // differ only in a final sign.
  EXPECT_EQ(bessj(2, 0.0f), 0.0f);
  EXPECT_EQ(bessj(3, -2.0f), -bessj(3, 2.0f));
  EXPECT_EQ(bessj(3, -5.0f), -bessj(3, 5.0f));
  EXPECT_EQ(bessj(2, -10.0f), bessj(2, 10.0f));
  // Negative order: J(-n) = (-1)^n J(n) (DLMF 10.4.1).
  EXPECT_EQ(bessj(-3, 2.0f), -bessj(3, 2.0f));
  EXPECT_EQ(bessj(-2, 10.0f), bessj(2, 10.0f));
  EXPECT_EQ(bessj(-1, 1.0f), -bessj1(1.0f));
}

// ---- Chebyshev series (T_k(t) = cos(k acos t), hand sums) ------------------

TEST(Chebyshev, AllThreeBranches) {
  // Expected values follow from T2 = 2t^2 - 1 and T3 = 4t^3 - 3t. For t = 0.8 these are 0.28 and
  // -0.352, so the sum is 1 + 1.6 + 0.84 - 1.408 - 0.5 = 1.532. At t = 1 every T_k is 1, giving 10
  // - 0.5 = 9.5.
  const double a[] = {1.0, 2.0, 3.0, 4.0};
  struct Case {
    double t, expected;
  } cases[] = {
      {0.3, 1 + 2 * 0.3 + 3 * (-0.82) + 4 * (-0.792) - 0.5},  // Clenshaw
      {0.8, 1 + 2 * 0.8 + 3 * 0.28 + 4 * (-0.352) - 0.5},     // near +1
      {-0.8, 1 - 2 * 0.8 + 3 * 0.28 + 4 * 0.352 - 0.5},       // near -1
      {1.0, 9.5},
      {-1.0, -2.5},
      {0.6, 1 + 2 * 0.6 + 3 * (-0.28) + 4 * (-0.936) - 0.5},
      {-0.6, 1 - 2 * 0.6 + 3 * (-0.28) + 4 * 0.936 - 0.5},
  };
  for (const auto& c : cases) EXPECT_NEAR(cheval(3, a, c.t), c.expected, 1e-13) << c.t;
  // A negative order is an empty sum and gives 0, not the -a(0)/2 = -0.5 the formula alone would
  // leave. With order 0 the result is a(0) - a(0)/2 = 0.5 whatever t is.
  EXPECT_EQ(cheval(-1, a, 0.2), 0.0);
  for (double t : {-0.9, 0.0, 0.7}) EXPECT_DOUBLE_EQ(cheval(0, a, t), 0.5);
  EXPECT_DOUBLE_EQ(cheval(12, a, 0.3), cheval(3, a, 0.3));  // order clipped to the coefficients given
}

// ---- Debye functions --------------------------------------------------------
// Reference values: D_n(x) = n/x^n int_0^x t^n/(e^t - 1) dt by mpmath
// quadrature at 40 digits; small x from the series 1 - n x/(2(n+1)).

class Debye : public ::testing::Test {
 protected:
  // Resetting before the test keeps an error left by another test from failing the EXPECT_FALSE
  // checks; resetting afterwards keeps these deliberate errors from reaching later tests.
  void SetUp() override { init_err_mathgen(); }
  void TearDown() override { init_err_mathgen(); }
};

TEST_F(Debye, OrdersOneToFourAcrossTheirSeams) {
  // Arguments come in close pairs or triples around 4, 35.35 and 708.4, so a jump where the method
  // of evaluation changes would show. The rows at 1e-9 can be checked by hand: for n = 3 the
  // series gives 1 - 3e-9/8 = 0.999999999625.
  struct Case {
    int n;
    double x, expected;
  } cases[] = {
      {1, 1e-9, 0.99999999975},           {2, 1e-9, 1.0 - 1e-9 / 3},        {3, 1e-9, 0.999999999625},
      {4, 1e-9, 0.9999999996},            {1, 0.5, 0.88192715679060553},    {1, 1.0, 0.77750463411224828},
      {1, 2.0, 0.60694728460981007},      {1, 3.999, 0.38822641336865529}, {1, 4.0, 0.38814802129793785},
      {1, 4.001, 0.38806965407592565},    {1, 10.0, 0.16444346567994603},  {1, 35.35, 0.046532788312537771},
      {1, 35.36, 0.046519628587336269},   {1, 100.0, 0.016449340668482264}, {1, 708.3, 0.0023223691470397099},
      {1, 708.5, 0.0023217135735331354},  {1, 800.0, 0.002056167583560283},
      {2, 0.5, 0.84372119334725359},      {2, 2.0, 0.49308264399053185},    {2, 3.999, 0.2406366664161769},
      {2, 4.0, 0.24055368752127898},      {2, 4.001, 0.24047074216573885}, {2, 10.0, 0.047971498020121872},
      {2, 35.35, 0.0038477441088306282},  {2, 35.36, 0.0038455680907156107}, {2, 100.0, 0.00048082276126383771},
      {2, 708.3, 9.5840823037527854e-6},  {2, 708.5, 9.5786721529693666e-6}, {2, 800.0, 7.5128556447474643e-6},
      {3, 0.5, 0.82496296897623372},      {3, 2.0, 0.44112847372762418},    {3, 3.999, 0.18181726308234242},
      {3, 4.0, 0.18173691382177475},      {3, 4.001, 0.18165660186845961}, {3, 10.0, 0.01929576569034549},
      {3, 35.35, 0.00044102299277377674}, {3, 35.36, 0.00044064892749027686}, {3, 100.0, 1.9481818206800487e-5},
      {3, 708.3, 5.4824888997427702e-8},  {3, 708.5, 5.477847312096205e-8}, {3, 800.0, 3.8050426185157202e-8},
      {4, 0.5, 0.81384569172034043},      {4, 2.0, 0.41189273671788529},    {4, 3.999, 0.1519318573443331},
      {4, 4.0, 0.15185461258672022},      {4, 4.001, 0.15177740699610222}, {4, 10.0, 0.009673675560271159},
      {4, 35.35, 6.3747338852668143e-5},  {4, 35.36, 6.367525706330755e-5}, {4, 100.0, 9.9545064493763513e-7},
      {4, 708.3, 3.9550389521942195e-10}, {4, 708.5, 3.9505750260561197e-10}, {4, 800.0, 2.4302994261172733e-10},
  };
  double (*const fn[4])(double) = {debye1, debye2, debye3, debye4};
  for (const auto& c : cases) {
    // Above 4 the tail's argument k x is stepped down by x from K x, and
    // carries the rounding of K x (K up to 177): some 1e-12 of the value.
    const double tol = c.x > 4.0 && c.x < 708.3964185322641 ? 2e-12 : 2e-14;
    // The values fall from about 1 to 2.4e-10, so the limit scales with the expected value; a
    // fixed one would accept almost anything for D4(800).
    EXPECT_NEAR(fn[c.n - 1](c.x), c.expected, tol * c.expected) << "D" << c.n << "(" << c.x << ")";
    EXPECT_EQ(debye_dp(c.n, c.x), fn[c.n - 1](c.x));
  }
  EXPECT_FALSE(MathGen_Error_Flag);
  EXPECT_EQ(debye1(0.0), 1.0);
  EXPECT_EQ(debye4(0.0), 1.0);
  // This is the table's 0.002056 again, but compared exactly: at 800 the exponential part no
  // longer contributes, so only the constant divided by x remains.
  EXPECT_EQ(debye1(800.0), 1.0 / (0.6079271018540267 * 800.0));
  // Here x^2 = 1e310 and, below, x^3 = 1e309 exceed the double range of about 1.8e308. The result
  // must drop to exactly 0 without raising the error flag.
  EXPECT_EQ(debye2(1.0e155), 0.0);
  EXPECT_EQ(debye3(1.0e103), 0.0);
  EXPECT_FALSE(MathGen_Error_Flag);
}

TEST_F(Debye, NegativeArgumentOfOrdersOneToFour) {
  const char* names[] = {"DEBYE1", "DEBYE2", "DEBYE3", "DEBYE4"};
  double (*const fn[4])(double) = {debye1, debye2, debye3, debye4};
  // Called directly, these four reject any negative argument. The reflection for negative x
  // belongs to debye_dp and debyen, which have to pass on the magnitude.
  for (int m = 0; m < 4; ++m) {
    init_err_mathgen();
    EXPECT_EQ(fn[m](-1.0), 0.0);
    EXPECT_TRUE(MathGen_Error_Flag);
    EXPECT_EQ(MathGen_Error_Message, fixed_text(std::string(names[m]) + " doesn't work with negative Argument", 150));
    // A later good call does not clear the pair.
    EXPECT_GT(fn[m](1.0), 0.0);
    EXPECT_TRUE(MathGen_Error_Flag);
  }
}

TEST_F(Debye, SeriesRangeAndHigherOrders) {
  // Negative rows can be checked against positive ones: D5(-6) = D5(6) + 5 * 6 / 6 =
  // 0.0440852736755546 + 5. All arguments stay within 2 pi in magnitude, so debye_dp, debyen and
  // debye_sp can share the table without an error.
  struct Case {
    int n;
    double x, expected;
  } cases[] = {
      {5, 1.0, 0.64210025802177902},    {5, 1.5, 0.50518576983159048},   {5, 1.6, 0.480896745495777},
      {5, 3.0, 0.23242817292101176},    {5, 5.0, 0.076863425441801922},  {5, 6.0, 0.044085273675554569},
      {6, 2.0, 0.38049866307466104},    {7, 0.5, 0.79739874052895496},   {8, 6.2, 0.025977281245957293},
      {20, 5.0, 0.041765243712388791},  {100, 6.0, 0.015686467347853563}, {300, 6.0, 0.015161910580113259},
      {100000, 3.0, 0.15719048032468782},  // tends to 3/(e^3 - 1) as n grows
      // negative arguments, every order
      {2, -3.0, 2.3426139606078635},    {1, -1.0, 1.2775046341122483},   {3, -2.0, 1.9411284737276242},
      {4, -5.0, 4.0914713776644812},    {5, -6.0, 5.0440852736755546},   {3, -6.28, 4.7793564422047151},
      {6, -2.0, 2.0947843773603753},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(debye_dp(c.n, c.x), c.expected, 1e-13 * std::abs(c.expected)) << "D" << c.n << "(" << c.x << ")";
    EXPECT_NEAR(debyen(c.n, c.x), c.expected, 1e-13 * std::abs(c.expected)) << "D" << c.n << "(" << c.x << ")";
    EXPECT_NEAR(debye_sp(c.n, static_cast<float>(c.x)), c.expected, 2e-6 * std::abs(c.expected)) << c.n << " " << c.x;
  }
  EXPECT_FALSE(MathGen_Error_Flag);
  EXPECT_NEAR(debyen(3, 2.5), 0.35413603481042394, 1e-14);
  // The limit itself is allowed: 2 pi as a double is accepted on the positive side, and its
  // negative on the next line, where the reflection adds 5 * 2 pi / 6 = 5.236.
  EXPECT_NEAR(debye_dp(5, 6.283185307179586), 0.037729870019662217, 1e-15);
  EXPECT_NEAR(debyen(5, -6.283185307179586), 5.0 * 6.283185307179586 / 6.0 + 0.037729870019662217, 1e-14);
  EXPECT_FALSE(MathGen_Error_Flag);
  // 2 pi rounded to single precision, 6.2831855, lies above 2 pi.
  EXPECT_EQ(debye_sp(5, 6.2831853f), 0.0f);
  EXPECT_TRUE(MathGen_Error_Flag);
  // The single-precision call above has just set the flag, so without this reset the EXPECT_FALSE
  // at the end would fail.
  init_err_mathgen();
  EXPECT_EQ(debye_dp(5, 0.0), 1.0);
  for (double x : {-6.0, 0.0, 3.0, 6.28}) EXPECT_EQ(debyen(0, x), 1.0) << x;
  EXPECT_FALSE(MathGen_Error_Flag);
}

TEST_F(Debye, ReportedErrors) {
  // An order of 0 and an order of -2 expect the same message, so the check covers every n below 1.
  // The arguments 6.3 and -6.3 lie just outside 2 pi = 6.2832.
  struct Case {
    int which;  // 0 debye_dp, 1 debye_sp, 2 debyen
    int n;
    double x;
    const char* message;
  } cases[] = {
      {0, 5, 7.0, "The argument was greater then 2Pi and the order >= 5!"},
      {1, 9, 6.3, "The argument was greater then 2Pi and the order >= 5!"},
      {0, 0, 1.0, "The order for Debye function was ZERO!"},
      {1, -2, 1.0, "The order for Debye function was ZERO!"},
      {0, 2, -7.0, "The argument is negative and less than 2Pi"},
      {1, 6, -6.3, "The argument is negative and less than 2Pi"},
      {2, 3, 7.0, "The absolute value of argument for DEBYEN was greater than 2PI "},
      {2, 3, -6.3, "The absolute value of argument for DEBYEN was greater than 2PI "},
  };
  for (const auto& c : cases) {
    // Reset for each row, so that the flag and message seen below come from this row's call and
    // not from the one before.
    init_err_mathgen();
    const double v = c.which == 0   ? debye_dp(c.n, c.x)
                     : c.which == 1 ? static_cast<double>(debye_sp(c.n, static_cast<float>(c.x)))
                                    : debyen(c.n, c.x);
    EXPECT_EQ(v, 0.0);
    EXPECT_TRUE(MathGen_Error_Flag);
    EXPECT_EQ(MathGen_Error_Message, fixed_text(c.message, 150)) << c.n << " " << c.x;
  }
  // Orders 1 to 4 have no upper limit in debye_dp.
  init_err_mathgen();
  EXPECT_NEAR(debye_dp(3, 10.0), 0.01929576569034549, 1e-15);
  EXPECT_FALSE(MathGen_Error_Flag);
}

// ---- Error function (reference: scipy.special.erf) -------------------------

TEST(ErrorFunction, ValuesSymmetryAndSeams) {
  struct Case {
    float x;
    double expected;
  } cases[] = {
      {0.1f, 0.1124629160182849}, {0.5f, 0.5204998778130465}, {0.6f, 0.6038560908479258},
      {1.0f, 0.8427007929497148}, {2.0f, 0.9953222650189527}, {3.5f, 0.9999992569016276},
      {4.0f, 0.9999999845827421}, {4.5f, 0.9999999998033839}, {5.0f, 0.9999999999984626},
      {5.7f, 0.9999999999999992},
  };
  for (const auto& c : cases) {
    // Below 1 floats are 6e-8 apart, so the limit allows two steps. From x = 4 on, the expected
    // values differ from 1 by less than half a step, and 1 itself is a correct result.
    EXPECT_NEAR(erf(c.x), c.expected, 1.2e-7) << c.x;
    EXPECT_EQ(erf(-c.x), -erf(c.x)) << c.x;
  }
  EXPECT_EQ(erf(0.0f), 0.0f);
  EXPECT_EQ(erf(5.8f), 1.0f);
  EXPECT_EQ(erf(-6.0f), -1.0f);
  EXPECT_EQ(erf(1.0e30f), 1.0f);
  EXPECT_NEAR(erf(1.0e-3f), (1.0e-3 - 1.0e-9 / 3.0) * 2 / std::sqrt(kPi), 2e-10);  // DLMF 7.6.1
  // No step at the branch seams: values just below, at and above agree
  // with the derivative 2/sqrt(pi) exp(-x^2) and do not decrease.
  for (float s : {0.5f, 4.0f, 5.8f}) {
    // Neighbouring floats give the smallest possible step across a seam. At 0.5 the two steps span
    // 8.9e-8 and the slope is 0.879, a true rise of 7.9e-8, so 2.5e-7 leaves room for rounding but
    // not for a visible jump.
    const float lo = std::nextafter(s, 0.0f), hi = std::nextafter(s, 10.0f);
    EXPECT_LE(erf(lo), erf(s)) << s;
    EXPECT_LE(erf(s), erf(hi)) << s;
    EXPECT_NEAR(erf(hi) - erf(lo), 0.0f, 2.5e-7f) << s;
  }
}

// ---- Factorials, gcd, lcm ----------------------------------------------------

TEST(Factorials, IntegerRealAndDouble) {
  const int exact[] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880, 3628800, 39916800, 479001600};
  for (int n = 0; n <= 12; ++n) {
    EXPECT_EQ(factorial(n), exact[n]) << n;
    EXPECT_EQ(factorial_dp(n), static_cast<double>(exact[n])) << n;
  }
  // 12! = 479001600 is the last to fit an int; 13! = 6227020800 exceeds 2147483647. The integer
  // version signals this with 0, whereas the floating-point versions run to infinity.
  EXPECT_EQ(factorial(13), 0);
  EXPECT_EQ(factorial(-3), 1);
  EXPECT_EQ(factorial_sp(-3), 1.0f);
  EXPECT_EQ(factorial_dp(0), 1.0);
  EXPECT_EQ(factorial_sp(10), 3628800.0f);
  EXPECT_EQ(factorial_dp(20), 2432902008176640000.0);  // exact in double
  // scipy.special.factorial(170) and 34! (mpmath).
  EXPECT_NEAR(factorial_dp(170), 7.257415615308e+306, 1e-12 * 7.257415615308e+306);
  // 170! = 7.26e306 still fits a double, but 171! = 1.24e309 does not. In single precision the
  // same edge lies between 34! = 2.95e38 and 35! = 1.03e40, the largest float being 3.40e38.
  EXPECT_TRUE(std::isinf(factorial_dp(171)));
  EXPECT_NEAR(factorial_sp(34), 2.9523279903960416e+38, 1e-6 * 2.9523279903960416e+38);
  EXPECT_TRUE(std::isinf(factorial_sp(35)));
}

TEST(GcdLcm, MagnitudesAndZeros) {
  struct Case {
    // Signs are dropped for pgcd but not for ppcm: for (12, -18) the smaller argument -18 is below
    // 2, so 12 comes back, and (-4, -6) gives -4. 46340 * 46341 = 2147441940 just fits an int. For
    // 2147483647 twice the result fits although the plain product would not, so ppcm may not form
    // that product in 32 bits.
    int a, b, gcd, lcm;
  } cases[] = {
      // ppcm: when the smaller is below 2 the larger is the result.
      {12, 18, 6, 36}, {7, 7, 7, 7},     {3, 5, 1, 15},    {4, 6, 2, 12},      {2, 3, 1, 6},
      {1, 9, 1, 9},    {9, 1, 1, 9},     {18, 12, 6, 36},  {0, 5, 5, 5},       {5, 0, 5, 5},
      {0, 0, 0, 0},    {-3, 4, 1, 4},    {-12, 18, 6, 18}, {12, -18, 6, 12},   {-4, -6, 2, -4},
      {1, 1, 1, 1},    {46340, 46341, 1, 2147441940},     {2147483647, 2147483647, 2147483647, 2147483647},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pgcd(c.a, c.b), c.gcd) << c.a << "," << c.b;
    EXPECT_EQ(ppcm(c.a, c.b), c.lcm) << c.a << "," << c.b;
  }
  // Written as a subtraction because 2147483648 is not an int literal. The magnitude 2^31 has no
  // int value either, yet the divisor shared with 6 must still come out as 2.
  EXPECT_EQ(pgcd(-2147483647 - 1, 6), 2);
  // This test has no fixture, so it resets the pair by hand: here so that the flag can only come
  // from the next call, and at the end so that it does not leak into other tests. 65536 and 65537
  // share no factor, which makes their multiple the full product.
  init_err_mathgen();
  EXPECT_EQ(ppcm(65536, 65537), 0);  // 4295032832 has no 32-bit value
  EXPECT_TRUE(MathGen_Error_Flag);
  init_err_mathgen();
}

}  // namespace korv_math_general_functions_test

}  // namespace korv
