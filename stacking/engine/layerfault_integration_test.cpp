#include "layerfault_integration.h"

#include <gtest/gtest.h>

#include <cmath>

#include "korv_io_format.h"
#include "korv_math_general_quadrature.h"
#include "layerfault_intensity.h"
#include "layerfault_test_models.h"

namespace layerfault {
namespace layerfault_integration_test {

using test::add_atom;
using test::prepare_model;
using test::set_transition;
using test::start_model;

constexpr double kPi = 3.14159265358979323846;

// One layer type of one atom at the origin; recursive infinite by (0, 0, 1),
// or an explicit sequence of N layers.
void single_layer_crystal(double b_length, int explicit_layers = 0) {
  start_model(1, 1, b_length);
  add_atom(1, 0.0, 0.0, 0.0);
  set_transition(1, 1, 1.0, 0.0, 0.0, 1.0);
  if (explicit_layers > 0) {
    engine.recursive_stacking = false;
    engine.explicit_stacking = true;
    engine.l_cnt = static_cast<float>(explicit_layers);
    for (int p = 1; p <= explicit_layers; ++p) engine.layer_seq(p) = 1;
  }
  testing::internal::CaptureStdout();
  const bool ok = prepare_model();
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok);
  ATOM_HK_PHASES(0, 0);
  HK_MATRIX(0, 0);
}

TEST(LayerfaultIntegration, TheSixteenPointRuleIsExactToDegreeThirtyOne) {
  korv::Array1<double> x, w;
  korv::gauss_legendre(16, x, w);
  // Integral over [-1, 1] of (t + 0.3)^p = ((1.3)^(p+1) - (-0.7)^(p+1)) / (p + 1).
  for (int p : {0, 1, 7, 30, 31}) {
    double q = 0.0;
    for (int m = 1; m <= 16; ++m) q += w(m) * std::pow(x(m) + 0.3, p);
    const double exact = (std::pow(1.3, p + 1) - std::pow(-0.7, p + 1)) / (p + 1);
    EXPECT_NEAR(q, exact, 1e-12 * std::abs(exact)) << p;
  }
  // Degree 32: the rule's error 2^33 (16!)^4 / (33 (32!)^3) f^(32) with
  // f^(32) = 32! (Abramowitz and Stegun 25.4.30), 7.2046e-10.
  double q = 0.0;
  for (int m = 1; m <= 16; ++m) q += w(m) * std::pow(x(m), 32);
  double err = std::pow(2.0, 33) / 33.0;
  for (int i = 1; i <= 16; ++i) err *= std::pow(double(i), 4);
  for (int i = 1; i <= 32; ++i) err /= double(i) * double(i);
  EXPECT_NEAR(2.0 / 33.0 - q, err, 1e-14);
}

TEST(LayerfaultIntegration, FixedRuleOnClosedFormIntensities) {
  const double b = 0.7;
  // One layer: |f|^2 for every l.
  single_layer_crystal(b, 1);
  bool ok = true;
  EXPECT_NEAR(GLQ16(0, 0, 0.2, 1.7, ok), 1.5 * b * b, 1e-14);
  EXPECT_TRUE(ok);
  // Two layers: |f|^2 (1 + cos 2 pi l), integral l + sin(2 pi l) / (2 pi).
  single_layer_crystal(b, 2);
  const double l0 = 0.1, l1 = 0.4;
  const double exact = b * b * ((l1 - l0) + (std::sin(2 * kPi * l1) - std::sin(2 * kPi * l0)) / (2 * kPi));
  EXPECT_NEAR(GLQ16(0, 0, l0, l1, ok), exact, 1e-13);
  EXPECT_TRUE(ok);
  // An empty interval: 0, ok, nothing written.
  testing::internal::CaptureStdout();
  EXPECT_EQ(GLQ16(0, 0, 0.3, 0.3, ok), 0.0);
  EXPECT_EQ(AGLQ16(0, 0, 0.3, 0.3, ok), 0.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(ok);
}

TEST(LayerfaultIntegration, FormFactorsInterpolatedAlongL) {
  // An atom at z = 0.2: f(l) = b exp(2 pi i 0.2 l); with the three exact
  // samples the quadratic interpolation is good to (2 pi 0.2 dl)^3 / 16.
  start_model(1, 1, 1.0);
  add_atom(1, 0.0, 0.0, 0.2);
  set_transition(1, 1, 1.0, 0.0, 0.0, 1.0);
  ASSERT_TRUE(prepare_model());
  ATOM_HK_PHASES(0, 0);
  korv::Array2<cplx> f(MAX_LAYERS, 16, cplx(0, 0));
  double targets[16];
  for (int t = 0; t < 16; ++t) targets[t] = 1.0 + 0.01 * t;
  const double samples[3] = {targets[0], targets[7], targets[15]};
  const int at[3] = {1, 8, 16};
  bool ok = true;
  APPR_F(f, 0, 0, samples, targets, 3, at, ok);
  ASSERT_TRUE(ok);
  // Error of the quadratic through the samples: |f'''| |(x - x0)(x - x1)(x - x2)| / 6
  // with |f'''| = (2 pi 0.2)^3.
  const double k3 = std::pow(2 * kPi * 0.2, 3);
  for (int t = 1; t <= 16; ++t) {
    const double x = targets[t - 1];
    const cplx exact = std::polar(1.0, 2 * kPi * 0.2 * x);
    const double bound = k3 * std::abs((x - samples[0]) * (x - samples[1]) * (x - samples[2])) / 6.0;
    EXPECT_LE(std::abs(f(1, t) - exact), bound + 1e-15) << t;
  }
  EXPECT_EQ(f(1, 8), std::polar(1.0, 2 * kPi * 0.2 * targets[7]) * 1.0);  // sampled: exact
  // Neville: a quadratic is reproduced, one point is a constant, equal
  // abscissae fail.
  const cplx I(0, 1);
  const double xa[3] = {0.0, 1.0, 3.0};
  auto quad = [&](double x) { return (2.0 + I) * x * x - x + 3.0; };
  const cplx ya[3] = {quad(0.0), quad(1.0), quad(3.0)};
  cplx y, dy;
  POLINT(xa, ya, 3, 2.2, y, dy, ok);
  EXPECT_NEAR(std::abs(y - quad(2.2)), 0.0, 1e-13);
  POLINT(xa, ya, 1, 2.2, y, dy, ok);
  EXPECT_EQ(y, ya[0]);
  const double same[3] = {1.0, 1.0, 2.0};
  testing::internal::CaptureStdout();
  POLINT(same, ya, 3, 0.5, y, dy, ok);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " ERROR: Zero denominator in POLINT.\n");
  EXPECT_FALSE(ok);
}

// The infinite one-layer crystal: I = |f|^2 (1 - c^2) / (1 - 2c cos 2 pi l + c^2),
// whose integral from 0 to l < 1/2 is |f|^2 atan(tan(pi l) (1 + c)/(1 - c)) / pi.
TEST(LayerfaultIntegration, AdaptiveRuleAgainstThePoissonKernel) {
  const double b = 1.3, c = 0.999;
  single_layer_crystal(b);
  auto exact = [&](double l) { return b * b * std::atan(std::tan(kPi * l) * (1 + c) / (1 - c)) / kPi; };
  struct Case {
    double l0, l1, value;
  };
  const Case cases[] = {
      {-0.5, 0.5, b * b},                       // a whole period
      {0.0, 0.3, exact(0.3)},                   // from the peak
      {-0.2, 0.45, exact(0.45) + exact(0.2)},   // across it
      {0.1, 0.4, exact(0.4) - exact(0.1)},      // its tail only
      {0.5, 2.5, 2.0 * b * b},                  // two periods
  };
  for (const Case& k : cases) {
    bool ok = true;
    const double v = AGLQ16(0, 0, k.l0, k.l1, ok);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(v, k.value, 5e-4 * std::max(1.0, std::abs(k.value))) << k.l0 << " " << k.l1;
  }
}

TEST(LayerfaultIntegration, FailuresOfTheIntegrators) {
  single_layer_crystal(1.0);
  bool ok = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(AGLQ16(0, 0, 1.0, 0.5, ok), 0.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " GLQ16: Illegal integration interval!\n"
            " h =    0, k =    0, l0 =   1.0000    , l1 =  0.50000    \n"
            " GLQ16 returned an error to AGLQ16.\n"
            "   at: h =   0 k =   0 l1 =   1.0000     l2 =  0.75000    \n");
  EXPECT_FALSE(ok);
  // The peak of width 1e-3 at l = 0 needs some ten levels of halving from
  // [-0.3, 0.5]: with room for three waiting panels the bisection runs out.
  ok = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(AGLQ16_limited(0, 0, -0.3, 0.5, ok, 3), 0.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " Stack overflow in AGLQ16.\n");
  EXPECT_FALSE(ok);
}

TEST(LayerfaultIntegration, PeriodAlongL) {
  struct Case {
    const char* what;
    int n;
    std::vector<std::vector<double>> rz;  // Rz(i, j), 0 = no transition
    double period;
    bool ok;
  };
  const double none = 0.0;
  const Case cases[] = {
      {"one layer", 1, {{1.0}}, 1.0, true},
      {"self heights 0.5 and 1", 2, {{0.5, none}, {none, 1.0}}, 2.0, true},
      // the first height is the reference: 0.5 / 1.0 is no whole number
      {"self heights 1 and 0.5", 2, {{1.0, none}, {none, 0.5}}, 0.0, true},
      // 1.0 / (2/3) = 1.5: no whole multiple either
      {"heights 2/3 and 1", 2, {{2.0 / 3.0, none}, {none, 1.0}}, 0.0, true},
      {"heights 1/3 and 1", 2, {{1.0 / 3.0, none}, {none, 1.0}}, 3.0, true},
      {"a two-layer cycle", 2, {{none, 0.6}, {0.7, none}}, 1.0 / 1.3, true},
      {"opposite signs", 2, {{1.0, none}, {none, -1.0}}, 0.0, true},
      {"within 1/1000", 2, {{1.0, none}, {none, 1.0005}}, 1.0 / 1.0005 * 1.0, true},
      {"incommensurate", 2, {{1.0, none}, {none, 1.002}}, 0.0, true},
  };
  for (const Case& c : cases) {
    start_model(c.n, 1);
    for (int i = 1; i <= c.n; ++i)
      for (int j = 1; j <= c.n; ++j)
        if (c.rz[i - 1][j - 1] != 0.0) set_transition(i, j, 1.0, 0, 0, c.rz[i - 1][j - 1]);
    SET_RECIP_METRIC();
    bool ok = true;
    OPTIMZ(ok);
    const double p = L_STEP(ok);
    EXPECT_EQ(ok, c.ok) << c.what;
    if (c.period == 0.0) {
      EXPECT_EQ(p, 0.0) << c.what;
      EXPECT_FALSE(l_periodic) << c.what;
    } else {
      // the period is that of the reference, the first height
      EXPECT_NEAR(p, std::string(c.what) == "within 1/1000" ? 1.0 : c.period, 1e-12) << c.what;
      EXPECT_TRUE(l_periodic) << c.what;
    }
  }
  // Once two heights are not commensurate the later cycles are not
  // examined: a zero height after them is no failure.
  {
    start_model(3, 1);
    set_transition(1, 1, 1.0, 0, 0, 1.0);
    set_transition(2, 2, 1.0, 0, 0, 1.5);
    set_transition(3, 3, 1.0, 0, 0, 0.0);
    SET_RECIP_METRIC();
    bool fine = true;
    OPTIMZ(fine);
    testing::internal::CaptureStdout();
    EXPECT_EQ(L_STEP(fine), 0.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(fine);
    EXPECT_FALSE(l_periodic);
  }
  // A cycle that does not climb.
  start_model(2, 1);
  set_transition(1, 2, 1.0, 0, 0, 0.5);
  set_transition(2, 1, 1.0, 0, 0, -0.5);
  SET_RECIP_METRIC();
  bool ok = true;
  OPTIMZ(ok);
  testing::internal::CaptureStdout();
  EXPECT_EQ(L_STEP(ok), 0.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " L_STEP:Non-physical z-components of stacking vectors\n"
            " Rz( 1, 2) + Rz( 2, 1) = 0.0\n");
  EXPECT_FALSE(ok);
}

TEST(LayerfaultIntegration, LayerCountDigitsAndFractionalParts) {
  reset_engine_state();
  struct Case {
    int n;
    bool ok;
    int top;
  };
  const Case cases[] = {{1023, true, 10}, {1, true, 1}, {0, true, 0}, {100, true, 7}, {1024, false, 0}, {-1, false, 0}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    const bool ok = BINPOW(c.n);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, c.ok) << c.n;
    EXPECT_EQ(engine.count_top, c.top) << c.n;
    if (ok) {
      int value = 0;
      for (int b = 1; b <= MAX_BINARY_DIGITS; ++b) value += engine.count_bits(b) << (b - 1);
      EXPECT_EQ(value, c.n);
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(out, korv::io::fmt("(a,i8)", "  ERROR in BINPOW: Invalid exponent ", c.n) + "\n" +
                         "  Maximum No. of layers allowed =     1022\n"
                         "  Maximum supported by Plyscat is    2047\n");
    }
  }
  const double x[] = {2.25, -0.25, 0.999995, 0.99998, 3.0};
  const double y[] = {0.25, 0.75, 0.0, 0.99998, 0.0};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(FRACTION_PART(x[i]), y[i], 1e-12) << x[i];
}

}  // namespace layerfault_integration_test

}  // namespace layerfault
