#include "korv_peak_shapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korv {
namespace korv_peak_shapes_test {

TEST(PeakShapes, PseudoVoigtHasUnitAreaAndItsWidth) {
  struct Case {
    float h, eta;
  };
  const Case cases[] = {{0.1f, 0.0f}, {0.1f, 1.0f}, {0.25f, 0.4f}, {1.0f, 0.7f}};
  for (const Case& c : cases) {
    const Vec<float, 2> par{{c.h, c.eta}};
    // Half maximum at x = H/2 for both components.
    const float peak = Pseudo_Voigt_Value(0.0f, par);
    EXPECT_NEAR(Pseudo_Voigt_Value(0.5f * c.h, par), 0.5f * peak, 1e-5f * peak) << c.h << " " << c.eta;
    // Gaussian peak 2 sqrt(ln 2 / pi) / H, Lorentzian peak 2 / (pi H).
    const double expect = (1 - c.eta) * 2.0 * std::sqrt(std::log(2.0) / std::acos(-1.0)) / c.h +
                          c.eta * 2.0 / (std::acos(-1.0) * c.h);
    EXPECT_NEAR(peak, expect, 1e-6 * expect);
    // Area by the trapezoid rule over +-1000 H; the Lorentzian tail beyond
    // X holds eta H / (pi X) (2 arctan tail of the Cauchy density).
    double area = 0.0;
    const double step = c.h / 200.0, X = 1000.0 * c.h;
    for (double x = -X; x <= X; x += step) area += Pseudo_Voigt_Value(static_cast<float>(x), par) * step;
    const double tail = c.eta * c.h / (std::acos(-1.0) * X);
    EXPECT_NEAR(area + tail, 1.0, 1e-4) << c.h << " " << c.eta;
  }
}

}  // namespace korv_peak_shapes_test

}  // namespace korv
