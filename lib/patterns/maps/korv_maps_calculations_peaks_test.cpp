#include "korv_maps_calculations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace korv {
namespace korv_maps_calculations_peaks_test {

Cell_Type cubic_cell(float a) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{a, a, a}, Vec3f{90.0f, 90.0f, 90.0f}, cell);
  return cell;
}

Space_Group_Type group(const char* symbol) {
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g);
  return g;
}

// Value at fractional x of periodic Gaussians of height h and width sigma
// (in grid steps of a 1-length cell sampled n times).
float gaussian(const Vec3f& x, const Vec3f& c, const Vec3i& n, float sigma) {
  float d2 = 0;
  for (int a = 1; a <= 3; ++a) {
    float d = x(a) - c(a);
    d -= std::nearbyint(d);
    d *= static_cast<float>(n(a));
    d2 += d * d;
  }
  return std::exp(-d2 / (2 * sigma * sigma));
}

// ln of a Gaussian is a quadratic: the fit finds the centre between grid
// points exactly (to rounding), also next to the cell face.
TEST(RefinePeakPosition, FindsTheCentreOfASampledGaussian) {
  const Vec3i n{{24, 20, 16}};
  const Vec3f centres[] = {{0.3137f, 0.52f, 0.7771f}, {0.01f, 0.98f, 0.5f}, {0.5f, 0.5f, 0.5f}};
  for (const auto& c : centres) {
    Array3<float> rho(n(1), n(2), n(3));
    for (int k = 1; k <= n(3); ++k)
      for (int j = 1; j <= n(2); ++j)
        for (int i = 1; i <= n(1); ++i)
          rho(i, j, k) = 50.0f * gaussian(Vec3f{(i - 1.0f) / n(1), (j - 1.0f) / n(2), (k - 1.0f) / n(3)}, c, n, 1.7f);
    int gi[3];
    for (int a = 0; a < 3; ++a) gi[a] = static_cast<int>(std::lround(c(a + 1) * n(a + 1))) % n(a + 1) + 1;
    const Vec3f p = Refine_Peak_Position(rho, gi[0], gi[1], gi[2]);
    for (int a = 1; a <= 3; ++a) {
      float d = p(a) - c(a);
      d -= std::nearbyint(d);
      EXPECT_NEAR(d, 0.0f, 2e-5f) << a;
    }
  }
}

struct Peak_Reference {
  int nx = 0, ny = 0, nz = 0;
  Array3<float> rho;
  std::vector<std::array<int, 3>> maxima;
};

Peak_Reference read_reference() {
  Peak_Reference r;
  std::ifstream f(std::string(KORV_TEST_DATA_DIR) + "/peak_reference.txt");
  std::string key;
  f >> key >> r.nx >> r.ny >> r.nz;
  r.rho = Array3<float>(r.nx, r.ny, r.nz);
  for (size_t p = 0; p < r.rho.size(); ++p) f >> r.rho.data()[p];
  int m = 0;
  f >> key >> m;
  for (int q = 0; q < m; ++q) {
    std::array<int, 3> ijk{};
    f >> ijk[0] >> ijk[1] >> ijk[2];
    r.maxima.push_back(ijk);
  }
  return r;
}

// In P1 every local maximum of the grid is a peak: the same set as
// scipy.ndimage.maximum_filter (wrap) finds, strongest first.
TEST(SearchDensityPeaks, MatchesMaximumFilterInP1) {
  const auto ref = read_reference();
  ASSERT_EQ(ref.maxima.size(), 9u);
  const auto p1 = group("P 1");
  const auto cell = cubic_cell(10.0f);
  int npeaks = 20;
  Array2<float> peaks(4, 20);
  Search_Density_Peaks(ref.rho, p1, cell, npeaks, peaks);
  ASSERT_EQ(npeaks, 9);
  EXPECT_FALSE(Maps_Error_Flag);
  std::vector<bool> used(ref.maxima.size(), false);
  for (int q = 1; q <= npeaks; ++q) {
    if (q > 1) {
      EXPECT_GE(peaks(4, q - 1), peaks(4, q) - 0.01f * 10.0f);  // bands of 1 %, strongest first
    }
    bool found = false;
    for (size_t r = 0; r < ref.maxima.size(); ++r) {
      const auto& m = ref.maxima[r];
      if (used[r] || ref.rho(m[0], m[1], m[2]) != peaks(4, q)) continue;
      const int g[3] = {ref.nx, ref.ny, ref.nz};
      for (int a = 0; a < 3; ++a) {
        float d = peaks(a + 1, q) - (m[a] - 1.0f) / g[a];
        d -= std::nearbyint(d);
        EXPECT_LE(std::fabs(d), 1.0f / g[a]);  // refined within one grid step
      }
      used[r] = true;
      found = true;
      break;
    }
    EXPECT_TRUE(found) << "peak " << q;
  }
  for (int q = npeaks + 1; q <= 20; ++q) EXPECT_EQ(peaks(4, q), 0.0f);
  // The first three asked for are the three highest.
  int three = 3;
  Array2<float> top(4, 3);
  Search_Density_Peaks(ref.rho, p1, cell, three, top);
  EXPECT_EQ(three, 3);
  for (int q = 1; q <= 3; ++q) EXPECT_EQ(top(4, q), peaks(4, q));
}

// Peaks of a grid with the symmetry of Fm-3m are listed once, in the
// asymmetric unit: two independent sites give two peaks.
TEST(SearchDensityPeaks, SymmetryEquivalentPeaksAreListedOnce) {
  const auto g = group("F m -3 m");
  const auto cell = cubic_cell(8.0f);
  const Vec3i n{{32, 32, 32}};
  Array3<float> rho(32, 32, 32, 0.0f);
  // 4a (0,0,0) and 4b (1/2,1/2,1/2) with all their images.
  const Vec3f sites[] = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}};
  const float heights[] = {10.0f, 6.0f};
  for (int s = 0; s < 2; ++s) {
    for (int o = 1; o <= g.Multiplicity; ++o) {
      const Vec3f c = applyso(g.SymOp(o), sites[s]);
      for (int k = 1; k <= 32; ++k)
        for (int j = 1; j <= 32; ++j)
          for (int i = 1; i <= 32; ++i) {
            const Vec3f x{(i - 1) / 32.0f, (j - 1) / 32.0f, (k - 1) / 32.0f};
            const float v = heights[s] * gaussian(x, c, n, 1.5f);
            // Images of one site coincide: take the largest, not the sum.
            rho(i, j, k) = std::max(rho(i, j, k), v);
          }
    }
  }
  int npeaks = 10;
  Array2<float> peaks(4, 10);
  Search_Density_Peaks(rho, g, cell, npeaks, peaks);
  ASSERT_EQ(npeaks, 2);
  EXPECT_FLOAT_EQ(peaks(4, 1), 10.0f);
  EXPECT_FLOAT_EQ(peaks(4, 2), 6.0f);
  // 4a images have an even number of coordinates 1/2, 4b images an odd one.
  for (int q = 1; q <= 2; ++q) {
    int halves = 0;
    for (int a = 1; a <= 3; ++a) {
      const bool half = std::fabs(peaks(a, q) - 0.5f) < 1e-4f;
      EXPECT_TRUE(half || std::fabs(peaks(a, q)) < 1e-4f) << peaks(a, q);
      halves += half ? 1 : 0;
    }
    EXPECT_EQ(halves % 2, q == 1 ? 0 : 1);
  }
}

TEST(SearchDensityPeaks, AbsoluteValuesAndEmptyGrids) {
  const auto p1 = group("P 1");
  const auto cell = cubic_cell(10.0f);
  Array3<float> rho(12, 12, 12, 0.0f);
  int npeaks = 5;
  Array2<float> peaks(4, 5, 7.0f);
  Search_Density_Peaks(rho, p1, cell, npeaks, peaks);  // all zero: no division, no peak
  EXPECT_EQ(npeaks, 0);
  EXPECT_EQ(peaks(4, 1), 0.0f);
  const Vec3i n{{12, 12, 12}};
  for (int k = 1; k <= 12; ++k)
    for (int j = 1; j <= 12; ++j)
      for (int i = 1; i <= 12; ++i) {
        const Vec3f x{(i - 1) / 12.0f, (j - 1) / 12.0f, (k - 1) / 12.0f};
        rho(i, j, k) = 1000.0f * gaussian(x, Vec3f{0.25f, 0.25f, 0.25f}, n, 1.0f) -
                       900.0f * gaussian(x, Vec3f{0.75f, 0.75f, 0.75f}, n, 1.0f);
      }
  npeaks = 5;
  Search_Density_Peaks(rho, p1, cell, npeaks, peaks);
  EXPECT_EQ(npeaks, 1);
  npeaks = 5;
  Search_Density_Peaks(rho, p1, cell, npeaks, peaks, true);
  ASSERT_EQ(npeaks, 2);
  EXPECT_FLOAT_EQ(peaks(4, 1), 1000.0f);
  EXPECT_FLOAT_EQ(peaks(4, 2), -900.0f);
  EXPECT_NEAR(peaks(1, 2), 0.75f, 1e-4f);
}

// Two positions 0.15 apart across the cell face x = 0 (cell 10) are one peak.
TEST(AddDensityPeak, DuplicatesAcrossTheCellFace) {
  const auto p1 = group("P 1");
  const auto cell = cubic_cell(10.0f);
  Array2<float> list(4, 3, 0.0f);
  int n = 0;
  EXPECT_TRUE(Add_Density_Peak(Vec<float, 4>{{0.01f, 0.5f, 0.5f, 5.0f}}, p1, cell, n, list));
  EXPECT_FALSE(Add_Density_Peak(Vec<float, 4>{{0.995f, 0.5f, 0.5f, 4.0f}}, p1, cell, n, list));
  EXPECT_FALSE(Add_Density_Peak(Vec<float, 4>{{0.01f, 0.52f, 0.5f, 4.0f}}, p1, cell, n, list));  // 0.2 away
  EXPECT_TRUE(Add_Density_Peak(Vec<float, 4>{{0.04f, 0.5f, 0.5f, 3.0f}}, p1, cell, n, list));    // 0.3 away
  EXPECT_EQ(n, 2);
  EXPECT_FLOAT_EQ(list(1, 2), 0.04f);
  EXPECT_FLOAT_EQ(list(4, 2), 3.0f);
}

}  // namespace korv_maps_calculations_peaks_test

}  // namespace korv
