// Percolation of a test ion's energy landscape: a separable landscape
// E = sum A_i (1 - cos 2 pi x_i) connects along axis i exactly when the level
// passes its saddle 2 A_i (the line through the minimum along i climbs to
// 2 A_i at x_i = 1/2, every other path higher), checked by hand; and the
// labelling of the periodic grid by scipy.ndimage when it is installed.
#include "valtrix_percolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "korv_io_units.h"
#include "korv_test_files.h"

namespace valtrix_percolation_test {

using namespace valtrix;

korv::Array3<float> separable(int n, float a, float b, float c, float shift = 0.0f) {
  korv::Array3<float> g(n, n, n);
  const double tp = 2.0 * M_PI;
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        const double x = (i - 1.0) / n, y = (j - 1.0) / n, z = (k - 1.0) / n;
        g(i, j, k) = static_cast<float>(shift + a * (1 - std::cos(tp * x)) + b * (1 - std::cos(tp * y)) +
                                        c * (1 - std::cos(tp * z)));
      }
  return g;
}

TEST(Percolation, EachAxisOpensAtItsSaddle) {
  korv::Array3<float> g = separable(24, 0.2f, 0.5f, 1.0f);
  // Below every saddle nothing percolates; between 2 A_a and 2 A_b only a.
  korv::Vec3f e{-1.0f, -1.0f, -1.0f};
  Percolation_Result r = Percol_Analysis(g, 0.0f, 0.3f, 0.3f, 0.1f, e);
  EXPECT_FALSE(r.found[0] || r.found[1] || r.found[2]);
  r = Percol_Analysis(g, 0.0f, 0.6f, 0.6f, 0.1f, e);
  EXPECT_TRUE(r.found[0]);
  EXPECT_FALSE(r.found[1] || r.found[2]);
  // The energy search: refined to the 0.01 step above each saddle.
  const int report = 71;
  ASSERT_EQ(korv::io::open_unit(report, "perc.txt", {korv::io::FileStatus::Replace, korv::io::FileAction::Write}),
            korv::io::io_ok);
  korv::Array3<float> shifted = separable(24, 0.2f, 0.5f, 1.0f, -3.5f);  // Emin -3.5 eV
  korv::Vec3f energies{};
  Percolation_Energies(shifted, -3.5f, 3.0f, report, report, energies);
  korv::io::close_unit(report);
  const float saddle[3] = {0.4f, 1.0f, 2.0f};
  for (int c = 0; c < 3; ++c) {
    EXPECT_GE(energies(c + 1), saddle[c] - 0.0051f) << c;
    EXPECT_LE(energies(c + 1), saddle[c] + 0.0101f) << c;
  }
  const std::string text = korv::test::read_file("perc.txt");
  EXPECT_NE(text.find("    Percolation along a: Yes, Percolation energy:   0.50 eV"), std::string::npos) << text;
  EXPECT_NE(text.find("    c-axis"), std::string::npos);
  EXPECT_NE(text.find("Percolation energy above Emin:   2.01 eV,   Isosurface for VESTA:  -1.49 eV"), std::string::npos) << text;
}

TEST(Percolation, AllThreeAxesOpenTogetherAroundIsolatedMaxima) {
  // A = 1 eV along every axis: above 2 eV the region is open along a, b and
  // c at once and what is left of the cell are blobs around (1/2, 1/2, 1/2).
  korv::Array3<float> g = separable(20, 1.0f, 1.0f, 1.0f);
  for (const float level : {1.9f, 2.05f, 2.9f}) {
    korv::Vec3f e{-1.0f, -1.0f, -1.0f};
    const Percolation_Result r = Percol_Analysis(g, 0.0f, level, level, 0.5f, e);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(r.found[c], level > 2.0f) << level << " axis " << c;
  }
}

TEST(Percolation, AScanToAnyEnergyEndsAboveTheHighestLevel) {
  // A wall of infinite energy across one axis (the plane x_i = 1/2 of a
  // flat landscape) never opens: a scan up to 3e9 eV, or up to an infinite
  // energy, in steps of 0.5 eV ends once every finite point lies below its
  // level, with the two other axes open from the first level above 0.
  const float inf = std::numeric_limits<float>::infinity();
  for (int wall = 0; wall < 3; ++wall)
    for (const float emax : {3e9f, inf}) {
      korv::Array3<float> g = separable(8, 0.0f, 0.0f, 0.0f);
      for (int a = 1; a <= 8; ++a)
        for (int b = 1; b <= 8; ++b) {
          if (wall == 0) g(5, a, b) = inf;
          if (wall == 1) g(a, 5, b) = inf;
          if (wall == 2) g(a, b, 5) = inf;
        }
      korv::Vec3f e{-1.0f, -1.0f, -1.0f};
      const Percolation_Result r = Percol_Analysis(g, 0.0f, 0.0f, emax, 0.5f, e);
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(r.found[c], c != wall) << wall << " " << emax << " axis " << c;
        if (c != wall) {
          EXPECT_FLOAT_EQ(e(c + 1), 0.5f) << wall << " axis " << c;
        }
      }
    }
}

TEST(Percolation, OnlyTheOpenAxisAndEmptyLevels) {
  // Barriers of 10 eV along a and b: only c opens within 3 eV.
  korv::Array3<float> g = separable(16, 5.0f, 5.0f, 0.5f);
  korv::Vec3f e{-1.0f, -1.0f, -1.0f};
  Percolation_Result r = Percol_Analysis(g, 0.0f, 0.0f, 3.0f, 0.5f, e);
  EXPECT_FALSE(r.found[0]);
  EXPECT_FALSE(r.found[1]);
  EXPECT_TRUE(r.found[2]);
  EXPECT_FLOAT_EQ(e(3), 1.5f);  // first level above the saddle 1.0
  EXPECT_FLOAT_EQ(e(1), -1.0f);
  // Below the minimum the isosurface is empty: nothing, no failure.
  korv::Vec3f none{7.0f, 7.0f, 7.0f};
  r = Percol_Analysis(g, 0.0f, -1.0f, -0.5f, 0.25f, none);
  EXPECT_FALSE(r.found[0] || r.found[1] || r.found[2]);
  EXPECT_FLOAT_EQ(none(1), 7.0f);
  // A downward scan stops at emax from above.
  r = Percol_Analysis(g, 1.0f, 3.0f, 2.0f, -0.5f, none, 3);
  EXPECT_TRUE(r.found[2]);
  EXPECT_FLOAT_EQ(none(3), 2.0f);  // the first level, 3.0, minus e0
}

}  // namespace valtrix_percolation_test
