// Peak shapes: unit areas by numerical integration, the values the
// definitions give by hand, the Thompson-Cox-Hastings limits, and every
// derivative against a central difference of its value.
#include "korv_profile_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace korv {
namespace korv_profile_functions_test {

// Simpson's rule over [a, b] in n (even) steps, in double precision.
double integral(const std::function<double(double)>& f, double a, double b, int n = 200000) {
  const double h = (b - a) / n;
  double s = f(a) + f(b);
  // Odd interior points weigh 4 and even ones 2, while the two ends, already in s, weigh 1.
  for (int i = 1; i < n; ++i) s += (i % 2 ? 4.0 : 2.0) * f(a + i * h);
  return s * h / 3.0;
}

TEST(ProfileFunctions, UnitAreasAndValuesByHand) {
  // The sum runs in double but each abscissa is narrowed to float, as the shapes take it. The
  // limits lie more than 14 widths out, where the Gaussian has vanished.
  EXPECT_NEAR(integral([](double x) { return Gaussian_Value(static_cast<float>(x), {0.7f}); }, -10, 10), 1.0, 1e-5);
  // the Lorentzian's tails beyond +-2000 H hold 2/pi / (4000) of its area
  EXPECT_NEAR(integral([](double x) { return Lorentzian_Value(static_cast<float>(x), {0.5f}); }, -1000, 1000, 2000000),
              1.0 - 2.0 / M_PI * (0.5 / 2000.0), 2e-4);
  // The first set joins a pure Gaussian left side to a pure Lorentzian right side; the second
  // mixes both shapes on each side.
  for (const Vec<float, 4> p : {Vec<float, 4>{0.3f, 0.6f, 0.0f, 1.0f}, Vec<float, 4>{0.5f, 0.2f, 0.7f, 0.2f}}) {
    // each side's Lorentzian tail beyond 200 H holds eta H^2 / (4 X N), X = 200 H
    const double n = 0.25 * (p(1) * (2.128934 + 1.0126586 * p(3)) + p(2) * (2.128934 + 1.0126586 * p(4)));
    // With X = 200 H each tail reduces to eta H / (800 N). For the second set this is 0.39 / (800
    // x 0.4713), about 0.00103, well above the tolerance, so the expected area has to allow for
    // it.
    const double tails = (p(3) * p(1) + p(4) * p(2)) / (800.0 * n);
    EXPECT_NEAR(integral([&](double x) { return Split_Pseudo_Voigt_Value(static_cast<float>(x), p); }, -200 * p(1),
                         200 * p(2), 2000000),
                1.0 - tails, 2e-4);
  }
  // Integration starts at 0 because the shape jumps there from 0 to alpha, and a jump inside the
  // range would spoil Simpson's rule.
  EXPECT_NEAR(integral([](double x) { return Exponential_Value(static_cast<float>(x), {2.0f}); }, 0, 20), 1.0, 1e-6);
  // The limits suit the two decay rates: 3 x 20 and 1.5 x 40 both give exp(-60) at the ends.
  EXPECT_NEAR(integral([](double x) { return Back_To_Back_Exp_Value(static_cast<float>(x), {3.0f, 1.5f}); }, -20, 40), 0.5,
              1e-5);
  // The slowest term decays as exp(-0.5 x), so at 80 it is down to exp(-40).
  EXPECT_NEAR(integral([](double x) { return Ikeda_Carpenter_Value(static_cast<float>(x), {2.0f, 0.5f, 0.3f}); }, 0, 80),
              1.0, 1e-4);
  // at the centre, H = 1
  for (const float eta : {0.0f, 0.3f, 1.0f})
    EXPECT_NEAR(Pseudo_Voigt_Value(0.0f, {1.0f, eta}), 0.93943727f * (1 - eta) + 0.63661975f * eta, 1e-7f);
  // 0.25 is exactly half of 0.5 in binary, so this tests the inclusive edge without rounding.
  EXPECT_FLOAT_EQ(Hat_Value(0.25f, {0.5f}), 2.0f);
  EXPECT_FLOAT_EQ(Hat_Value(0.2501f, {0.5f}), 0.0f);
  EXPECT_FLOAT_EQ(Hat_Value(-0.25f, {0.5f}), 2.0f);
  EXPECT_FLOAT_EQ(Exponential_Value(-0.1f, {2.0f}), 0.0f);
  EXPECT_FLOAT_EQ(Ikeda_Carpenter_Value(-0.1f, {2.0f, 0.5f, 0.3f}), 0.0f);
  // continuous at 0 with the value C = alpha beta / (2 (alpha + beta))
  EXPECT_NEAR(Back_To_Back_Exp_Value(-1e-6f, {3.0f, 1.5f}), 0.5f * 3.0f * 1.5f / 4.5f, 1e-5f);
  // Zero takes the right-hand branch, whereas the check above takes the left-hand one.
  EXPECT_NEAR(Back_To_Back_Exp_Value(0.0f, {3.0f, 1.5f}), 0.5f * 3.0f * 1.5f / 4.5f, 1e-6f);
}

TEST(ProfileFunctions, ThompsonCoxHastingsLimits) {
  float h = 0, eta = 0;
  // Without a Lorentzian part q is 0 and the mixing rests on its floor.
  TCH_Width_And_Mixing(0.2f, 0.0f, h, eta);
  EXPECT_NEAR(h, 0.2f, 1e-6f);
  EXPECT_FLOAT_EQ(eta, 1e-6f);
  TCH_Width_And_Mixing(0.0f, 0.3f, h, eta);
  EXPECT_NEAR(h, 0.3f, 1e-6f);
  EXPECT_NEAR(eta, 1.36603f - 0.47719f + 0.11116f, 1e-6f);  // q = 1: 1.0
  // The floor leaves a trace of Lorentzian, so the match with the Gaussian is close but not exact.
  EXPECT_NEAR(TCH_Pseudo_Voigt_Value(0.05f, {0.2f, 0.0f}), Gaussian_Value(0.05f, {0.2f}), 1e-5f);
}

// Each routine's derivatives against central differences of its value.
template <size_t N>
void check_derivatives(const char* what, const std::function<float(float, const Vec<float, N>&, Vec<float, N + 1>*)>& f,
                       const Vec<float, N>& par, const std::vector<float>& xs) {
  for (const float x : xs) {
    Vec<float, N + 1> d{};
    // The value must be the same whether or not derivatives are requested.
    const float v = f(x, par, &d);
    EXPECT_FLOAT_EQ(v, f(x, par, nullptr)) << what;
    // The shapes return float, so a much smaller step would let rounding swamp the difference.
    const double hx = 1e-3;
    const double dx = (f(static_cast<float>(x + hx), par, nullptr) - f(static_cast<float>(x - hx), par, nullptr)) / (2 * hx);
    const double scale = std::max(1.0, std::fabs(static_cast<double>(v)));
    EXPECT_NEAR(d(1), dx, 2e-2 * scale) << what << " d/dx at " << x;
    for (size_t k = 1; k <= N; ++k) {
      Vec<float, N> up = par, down = par;
      // The step grows with parameters above 1; for a parameter of 3 it is 0.003.
      const float hp = 1e-3f * std::max(1.0f, std::fabs(par(k)));
      up(k) += hp;
      down(k) -= hp;
      const double num = (f(x, up, nullptr) - f(x, down, nullptr)) / (2.0 * hp);
      // d(1) is the slope in x, so parameter k is at k + 1. The tolerance follows the larger of
      // the value's scale and the slope, since some slopes are steep.
      EXPECT_NEAR(d(k + 1), num, 2e-2 * std::max(scale, std::fabs(num))) << what << " parameter " << k << " at " << x;
    }
  }
}

TEST(ProfileFunctions, DerivativesAgreeWithCentralDifferences) {
  // Each point lies further from 0 than the step in x, so no difference straddles the jump of the
  // exponential or the kink of the back-to-back shape. Both signs occur, which exercises both
  // sides of the split shape.
  const std::vector<float> xs = {-0.31f, -0.07f, 0.013f, 0.09f, 0.42f};
  check_derivatives<2>("back-to-back", Back_To_Back_Exp_Derivs, {3.0f, 1.5f}, xs);
  check_derivatives<1>("exponential", Exponential_Derivs, {2.0f}, xs);
  check_derivatives<1>("gaussian", Gaussian_Derivs, {0.3f}, xs);
  // This shape is zero for negative x, so it gets positive points of its own, reaching further
  // into its tail.
  check_derivatives<3>("ikeda-carpenter", Ikeda_Carpenter_Derivs, {2.0f, 0.5f, 0.3f}, {0.05f, 0.4f, 1.3f, 3.0f});
  check_derivatives<1>("lorentzian", Lorentzian_Derivs, {0.3f}, xs);
  check_derivatives<2>("pseudo-voigt", Pseudo_Voigt_Derivs, {0.3f, 0.4f}, xs);
  check_derivatives<4>("split pseudo-voigt", Split_Pseudo_Voigt_Derivs, {0.25f, 0.4f, 0.3f, 0.6f}, xs);
  check_derivatives<2>("tch", TCH_Pseudo_Voigt_Derivs, {0.2f, 0.15f}, xs);
  // the hat: flat inside, nothing outside
  Vec<float, 2> d{};
  EXPECT_FLOAT_EQ(Hat_Derivs(0.1f, {0.5f}, &d), 2.0f);
  EXPECT_FLOAT_EQ(d(2), -4.0f);
  // d still holds -4 from the call inside the hat, so the zero checked next shows that the outside
  // branch overwrites it.
  EXPECT_FLOAT_EQ(Hat_Derivs(0.3f, {0.5f}, &d), 0.0f);
  EXPECT_FLOAT_EQ(d(2), 0.0f);
}

}  // namespace korv_profile_functions_test
}  // namespace korv
