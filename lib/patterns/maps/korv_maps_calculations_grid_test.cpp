/*
 * Checks the grid statistics and the interpolation primitives against values worked out
 * independently. Statistics run on reproducible pseudo-random grids, with the expected sums
 * gathered while each grid is filled, and on empty grids, where the outputs must survive.
 * Interpolation is compared with a function it must reproduce up to rounding.
 */
#include "korv_maps_calculations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korv {
namespace korv_maps_calculations_grid_test {

// Mean and standard deviation against sums in double precision written out
// here; a constant grid and a spread of 0.01 or less give sigma 0.
TEST(MapStatistics, AgreeWithDoubleSums) {
  // The 0.005 spread keeps values within 0.0025 of the offset, so the variance is at most 6.25e-6
  // and sigma must be 0. The offset of 1000 makes the squares about 1e6 against a variance near
  // 1/12, which tests the precision of the sums.
  struct Case {
    int nx, ny, nz;
    float offset, spread;
  } cases[] = {{1, 1, 1, 3.5f, 0.0f}, {2, 2, 2, 2.5f, 0.0f}, {4, 3, 2, 1.0f, 0.005f},
               {16, 16, 16, 0.0f, 3.0f}, {64, 64, 64, 1000.0f, 1.0f}};
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << t.nx << "x" << t.ny << "x" << t.nz);
    Array3<float> rho(t.nx, t.ny, t.nz);
    double s1 = 0, s2 = 0;
    float mx = -1e30f, mn = 1e30f;
    // A fixed seed, restarted for each case, gives the same grid on every run.
    unsigned r = 12345;
    for (size_t p = 0; p < rho.size(); ++p) {
      r = r * 1103515245u + 12345u;
      // Sixteen bits of r scaled to 0..1 and centred: values lie within offset ± spread / 2, so
      // -1.5 to 1.5 for spread 3.
      const float v = t.offset + t.spread * (static_cast<float>((r >> 8) & 0xffff) / 65535.0f - 0.5f);
      rho.data()[p] = v;
      s1 += v;
      s2 += static_cast<double>(v) * v;
      mx = std::max(mx, v);
      mn = std::min(mn, v);
    }
    const double n = static_cast<double>(rho.size());
    const double ave = s1 / n;
    const double var = s2 / n - ave * ave;
    float MaxV, MinV, AveV, SigmaV;
    Get_Map_Statistics(rho, MaxV, MinV, AveV, SigmaV);
    EXPECT_FALSE(Maps_Error_Flag);
    EXPECT_EQ(MaxV, mx);
    EXPECT_EQ(MinV, mn);
    // Relative tolerance for means above 1, absolute below.
    EXPECT_NEAR(AveV, ave, 1e-6 * std::max(1.0, std::fabs(ave)));
    if (var > 1e-4) {
      EXPECT_NEAR(SigmaV, std::sqrt(var), 1e-4 * std::sqrt(var));
    } else {
      EXPECT_EQ(SigmaV, 0.0f);
    }
  }
}

TEST(MapStatistics, EmptyGridIsAnErrorAndLeavesResults) {
  for (int nz : {0, 1}) {
    // The grids are 3x2x0 and 3x0x1, so a zero extent is met in the third and in the second
    // dimension.
    Array3<float> rho(3, nz == 0 ? 2 : 0, nz);
    float MaxV = 1, MinV = 2, AveV = 3, SigmaV = 4;
    Get_Map_Statistics(rho, MaxV, MinV, AveV, SigmaV);
    EXPECT_TRUE(Maps_Error_Flag);
    EXPECT_EQ(std::string(trimmed(Maps_Error_Message)), "Some dimension on Rho is zero");
    EXPECT_EQ(MaxV, 1);
    EXPECT_EQ(MinV, 2);
    EXPECT_EQ(AveV, 3);
    EXPECT_EQ(SigmaV, 4);
  }
}

// Multilinear interpolation reproduces any function a + b x + c y + d z +
// e xy + f xz + g yz + h xyz exactly, its corners included.
TEST(Interpolation, ReproducesMultilinearFunctions) {
  auto f = [](float x, float y, float z) {
    return 1.5f + 2.0f * x - 3.0f * y + 0.5f * z + 4.0f * x * y - 1.0f * x * z + 2.5f * y * z - 6.0f * x * y * z;
  };
  const float pts[][3] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 1}, {0.5f, 0.5f, 0.5f}, {0.25f, 0.8f, 0.1f}, {0.9f, 0.3f, 0.6f}};
  for (const auto& p : pts) {
    const float t = Trilinear_Interpolation(p[0], p[1], p[2], f(0, 0, 0), f(0, 0, 1), f(0, 1, 0), f(0, 1, 1),
                                            f(1, 0, 0), f(1, 0, 1), f(1, 1, 0), f(1, 1, 1));
    EXPECT_NEAR(t, f(p[0], p[1], p[2]), 1e-5f);
    // The first index of fab is x, so f(0, 1, 0) comes before f(1, 0, 0).
    const float b = Bilinear_Interpolation(p[0], p[1], f(0, 0, 0), f(0, 1, 0), f(1, 0, 0), f(1, 1, 0));
    EXPECT_NEAR(b, f(p[0], p[1], 0), 1e-5f);
    EXPECT_NEAR(Linear_Interpolation(p[0], f(0, 0, 0), f(1, 0, 0)), f(p[0], 0, 0), 1e-5f);
  }
  // 1 + 0.5 * 3 + 0.5 * 1 + 0.25 * 4 = 4.
  EXPECT_FLOAT_EQ(Bilinear_Interpolation(0.5f, 0.5f, 1.0f, 2.0f, 4.0f, 9.0f), 4.0f);  // mean of the corners
}

}  // namespace korv_maps_calculations_grid_test

}  // namespace korv
