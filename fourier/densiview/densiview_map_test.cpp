// The map model: the extended grid, sections of summed layers, oblique and
// plane sections, the pointer value.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "densiview_map.h"
#include "korv_test_oracle.h"

namespace densiview_map_test {

using namespace densiview;

// Tests the map model on small maps whose densities are known by formula. Make_Map fills the grid,
// sets whole-cell limits and builds the extended map; the tests then set fields of a Map_View and
// call Build_Section, or change the limits and build the extended map again. Expected values come
// from index arithmetic, from constant or linear maps that interpolation must reproduce, or from
// an independent numpy calculation. Several tests reuse one Map_View, so they also check that
// settings left from an earlier section do not leak into the next.
korv::Cell_Type Make_Cell(float a, float b, float c, float al, float be, float ga) {
  korv::Cell_Type cell{};
  korv::set_crystal_cell(korv::Vec3f{{a, b, c}}, korv::Vec3f{{al, be, ga}}, cell);
  return cell;
}

// A map whose grid values come from f(i, j, k), limits the whole cell.
template <class F>
Map_Data Make_Map(int nx, int ny, int nz, F f, korv::Cell_Type cell = Make_Cell(5, 6, 7, 90, 90, 90)) {
  Map_Data m;
  m.Cell = cell;
  // Ngrid must be set before the allocation, which takes its sizes from it, and the limits before
  // the extended map, which is sampled over them.
  m.Ngrid = {{nx, ny, nz}};
  Allocate_Density_Arrays(m);
  // x runs fastest, so an f with state, such as a random generator, is called in a fixed order.
  for (int k = 1; k <= nz; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) m.Rho(i, j, k) = f(i, j, k);
  Whole_Cell_Limits(m);
  Build_Extended_Map(m);
  return m;
}

// Reproducible values in [-1, 1).
float Random(unsigned& s) {
  // The multiplication wraps as unsigned arithmetic does. The top 24 bits, which a float holds
  // exactly, divided by 2^23 give 0 up to just under 2, shifted down by 1.
  s = s * 1664525u + 1013904223u;
  return static_cast<float>(s >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

TEST(DensiviewMap, WholeCellIsACopyWithTheFirstPlaneRepeated) {
  Map_Data m = Make_Map(4, 3, 5, [](int i, int j, int k) { return static_cast<float>(100 * i + 10 * j + k); });
  ASSERT_EQ(m.Rho_Ext.extent(1), 5);
  ASSERT_EQ(m.Rho_Ext.extent(3), 6);
  EXPECT_EQ(m.Rho_Ext(2, 3, 4), 234.0f);
  EXPECT_EQ(m.Rho_Ext(5, 2, 3), 123.0f);  // x = 1 repeats x = 0
  EXPECT_EQ(m.Rho_Ext(5, 4, 6), 111.0f);
  EXPECT_EQ(m.Rho_Min, 111.0f);
  // The largest indices give 400 + 30 + 5; the repeated planes add no new extremes.
  EXPECT_EQ(m.Rho_Max, 435.0f);
  EXPECT_FALSE(m.Oblique(1) || m.Oblique(2) || m.Oblique(3));
}

TEST(DensiviewMap, ObliqueFlagsFollowTheInPlaneAngle) {
  // Only beta differs from 90 degrees, and it lies between a and c, the axes of sections for
  // View_Dir 3.
  Map_Data m = Make_Map(2, 2, 2, [](int, int, int) { return 1.0f; }, Make_Cell(5, 6, 7, 90, 104, 90));
  EXPECT_FALSE(m.Oblique(1));
  EXPECT_FALSE(m.Oblique(2));
  EXPECT_TRUE(m.Oblique(3));  // beta: sections perpendicular to b
}

TEST(DensiviewMap, ExtendedMapMatchesNumpyTrilinearInterpolation) {
  if (!korv_test_oracle::have_module("numpy")) GTEST_SKIP() << "numpy not installed for /usr/bin/python3";
  const int nx = 5, ny = 4, nz = 6;
  unsigned seed = 12345u;
  // The seed is captured by reference, so every grid point draws a new value even though Make_Map
  // takes the function by value.
  Map_Data m = Make_Map(nx, ny, nz, [&](int, int, int) { return Random(seed); });
  // The x range starts below 0, the y range is longer than a cell and runs past 1, and the z range
  // is a small part of the cell, so both wrapping and fine interpolation are exercised.
  const float lim[3][2] = {{-0.25f, 0.75f}, {0.1f, 1.3f}, {0.33f, 0.5f}};
  for (int a = 1; a <= 3; ++a) {
    m.Map_Lim(1, a) = lim[a - 1][0];
    m.Map_Lim(2, a) = lim[a - 1][1];
    // The number of steps stays at the grid size whatever the range: y gets 1.2 / 4 = 0.3 per
    // step.
    m.Map_Step(a) = std::fabs(lim[a - 1][1] - lim[a - 1][0]) / static_cast<float>(m.Ngrid(a));
  }
  Build_Extended_Map(m);
  std::ostringstream py;
  // Nine significant digits are enough to tell any two floats apart.
  py.precision(9);
  py << "import numpy as np\nr=np.array([";
  for (int k = 1; k <= nz; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) py << m.Rho(i, j, k) << ",";
  // The values are listed with x fastest, which numpy reads as (z, y, x); the transpose makes the
  // array indexable as r[x, y, z].
  py << "]).reshape((" << nz << "," << ny << "," << nx << ")).transpose(2,1,0)\n";
  py << "n=np.array([" << nx << "," << ny << "," << nz << "])\n";
  py << "lo=np.array([" << lim[0][0] << "," << lim[1][0] << "," << lim[2][0] << "])\n";
  py << "hi=np.array([" << lim[0][1] << "," << lim[1][1] << "," << lim[2][1] << "])\n";
  // Each point is wrapped into the cell and weighted over its eight corners, the bits of c
  // choosing the upper neighbour per axis. For x = -0.25 and n = 5, u is 3.75: corner 3 has weight
  // 0.25 and corner 4 has 0.75. The 1e-6 keeps a point that rounds just below a grid point on that
  // point.
  py << "st=np.abs(hi-lo)/n\n"
        "for k in range(n[2]+1):\n"
        " for j in range(n[1]+1):\n"
        "  for i in range(n[0]+1):\n"
        "   p=lo+np.array([i,j,k])*st\n"
        "   u=np.mod(p,1.0)*n\n"
        "   i0=np.floor(u+1e-6).astype(int)\n"
        "   f=u-i0\n"
        "   v=0.0\n"
        "   for c in range(8):\n"
        "    o=np.array([c&1,(c>>1)&1,(c>>2)&1])\n"
        "    w=np.prod(np.where(o==1,f,1-f))\n"
        "    q=(i0+o)%n\n"
        "    v+=w*r[q[0],q[1],q[2]]\n"
        "   print(v)\n";
  const std::string script = py.str();
  const std::vector<double> want = korv_test_oracle::run_numbers(script, "densiview_ext");
  // Fatal on a mismatch, because the loop below indexes want without a further check.
  ASSERT_EQ(want.size(), static_cast<size_t>((nx + 1) * (ny + 1) * (nz + 1)));
  size_t n = 0;
  float lo = 1e30f, hi = -1e30f;
  // The loops run in the order in which the script prints, x fastest, with n advancing alongside.
  for (int k = 1; k <= nz + 1; ++k)
    for (int j = 1; j <= ny + 1; ++j)
      for (int i = 1; i <= nx + 1; ++i, ++n) {
        EXPECT_NEAR(m.Rho_Ext(i, j, k), want[n], 2e-4) << i << " " << j << " " << k;
        lo = std::min(lo, m.Rho_Ext(i, j, k));
        hi = std::max(hi, m.Rho_Ext(i, j, k));
      }
  // The extremes are those of the extended grid, not of Rho; they are the same stored floats, so
  // exact equality holds.
  EXPECT_EQ(m.Rho_Min, lo);
  EXPECT_EQ(m.Rho_Max, hi);
}

TEST(DensiviewMap, DepthLayerCountsFromTheLowerLimit) {
  struct Case { float depth, lower, step; int n, layer; };
  // A depth of 0 above a lower limit of -0.25 with step 0.05 lies five steps up, so it is layer 6.
  // The last two cases lie outside the range: 2.0 would be layer 21 and is held at 11, and -1.0 is
  // held at 1.
  const Case cases[] = {
      {0.0f, 0.0f, 1.0f / 48, 48, 1},   {0.5f, 0.0f, 1.0f / 48, 48, 25}, {1.0f, 0.0f, 1.0f / 48, 48, 49},
      {0.0f, -0.25f, 0.05f, 20, 6},     {-0.25f, -0.25f, 0.05f, 20, 1},  {2.0f, 0.0f, 0.1f, 10, 11},
      {-1.0f, 0.0f, 0.1f, 10, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Depth_Layer(c.depth, c.lower, c.step, c.n), c.layer) << c.depth << " " << c.lower;
}

TEST(DensiviewMap, SectionsOfEachViewDirectionAndSummedLayers) {
  // Rho = 100 x-index + 10 y-index + z-index: each direction's layer is known.
  Map_Data m = Make_Map(4, 3, 5, [](int i, int j, int k) { return static_cast<float>(100 * i + 10 * j + k); });
  Map_View v;
  struct Case { int dir, layer, nh, nv, i, j; float value; };
  // Each section has n + 1 points per axis because the far cell edge is included, and the axes
  // follow cyclically: (x, y), (y, z), (z, x).
  const Case cases[] = {
      {1, 2, 5, 4, 3, 1, 312.0f},  // (x, y) at z-index 2
      {2, 4, 4, 6, 2, 5, 425.0f},  // (y, z) at x-index 4
      {3, 3, 6, 5, 1, 2, 231.0f},  // (z, x) at y-index 3
      {1, 6, 5, 4, 1, 1, 111.0f},  // layer n+1 repeats layer 1
  };
  for (const Case& c : cases) {
    v.View_Dir = c.dir;
    v.Layer(c.dir) = c.layer;
    Build_Section(m, v);
    EXPECT_EQ(v.N_H, c.nh);
    EXPECT_EQ(v.N_V, c.nv);
    EXPECT_EQ(v.Section(c.i, c.j), c.value) << c.dir;
  }
  // Adding layers 0.2 .. 0.6 along z (step 0.2): layers 2, 3, 4.
  v.View_Dir = 1;
  v.Adding_Layers = true;
  v.N_Add_Ranges = 1;
  v.Add_From(1) = 0.2f;
  v.Add_To(1) = 0.6f;
  Build_Section(m, v);
  // Layers 2, 3 and 4 at x = y = 1 hold 112, 113 and 114, together 339.
  EXPECT_EQ(v.Section(1, 1), 3 * 110.0f + 2 + 3 + 4);
  // Two ranges: [0.8, 1] (layers 5, 6) and [0, 0.2] (layers 1, 2).
  v.N_Add_Ranges = 2;
  // The vectors go by range, not by limit: the first elements give 0.8 to 1.0, the second 0.0 to
  // 0.2.
  v.Add_From = {{0.8f, 0.0f}};
  v.Add_To = {{1.0f, 0.2f}};
  Build_Section(m, v);
  // Layer 6 repeats layer 1, and both are added: 115 + 111 + 111 + 112.
  EXPECT_EQ(v.Section(1, 1), 4 * 110.0f + 5 + 1 + 1 + 2);
  // Switching adding off forgets the second range.
  v.Adding_Layers = false;
  v.Layer(1) = 1;
  Build_Section(m, v);
  EXPECT_EQ(v.N_Add_Ranges, 1);
  EXPECT_EQ(v.Section(1, 1), 111.0f);
}

TEST(DensiviewMap, SumRuleKeepsZeroWithThePositiveValues) {
  // Layer values along z: 0, -2, 3, -4.
  const float z[4] = {0.0f, -2.0f, 3.0f, -4.0f};
  Map_Data m = Make_Map(2, 2, 4, [&](int, int, int k) { return z[k - 1]; });
  Map_View v;
  v.Adding_Layers = true;
  v.Add_From(1) = 0.0f;
  // With a step of 0.25 this stops at layer 4, before the repeated first plane.
  v.Add_To(1) = 0.75f;
  struct Case { bool all, pos, neg; float sum; };
  // The positive rule leaves only 3, the negative rule -2 - 4, and the full sum is their total,
  // -3.
  const Case cases[] = {{true, false, false, -3.0f}, {false, true, false, 3.0f}, {false, false, true, -6.0f}};
  for (const Case& c : cases) {
    v.Sum_All = c.all;
    v.Sum_Positive = c.pos;
    v.Sum_Negative = c.neg;
    Build_Section(m, v);
    EXPECT_EQ(v.Section(2, 2), c.sum);
  }
  // Only the zero layer, summed as positive: the section stays 0 but was summed.
  v.Sum_All = false;
  v.Sum_Positive = true;
  v.Add_To(1) = 0.0f;
  Build_Section(m, v);
  EXPECT_EQ(v.Section(1, 1), 0.0f);
}

TEST(DensiviewMap, MonoclinicSectionAlongBIsResampledInCartesianSpace) {
  const korv::Cell_Type cell = Make_Cell(6, 5, 8, 90, 110, 90);
  Map_Data m = Make_Map(6, 4, 8, [](int i, int, int k) { return static_cast<float>(10 * i + k); }, cell);
  Map_View v;
  v.View_Dir = 3;
  Build_Section(m, v);
  EXPECT_TRUE(v.Resampled);
  // Resampling doubles the density of points: nz + 1 = 9 grid points become 17, and nx + 1 = 7
  // become 13.
  EXPECT_EQ(v.N_H, 2 * 9 - 1);  // z horizontal
  EXPECT_EQ(v.N_V, 2 * 7 - 1);  // x vertical
  // At the Cartesian place of a grid point the section holds that point's value.
  for (const auto& [ix, kz] : {std::pair{3, 5}, std::pair{2, 2}, std::pair{5, 7}}) {
    const float fx = static_cast<float>(ix - 1) / 6, fz = static_cast<float>(kz - 1) / 8;
    const korv::Mat3f& o = cell.Cr_Orth_cel;
    const float cz = o(3, 1) * fx + o(3, 3) * fz, cx = o(1, 1) * fx + o(1, 3) * fz;
    // The density rises linearly in x and z until the grid wraps, so interpolating between the
    // resampled points still gives the grid value, such as 35 for x-index 3 and z-index 5.
    EXPECT_NEAR(Section_Value_At(v, cz, cx), 10.0f * ix + kz, 1e-3) << ix << " " << kz;
  }
  // Adding two layers keeps the resampled size.
  v.Adding_Layers = true;
  v.Add_From(1) = 0.0f;
  v.Add_To(1) = 0.25f;
  Build_Section(m, v);
  // The layers at y = 0 and 0.25 are summed on the same box, so the size must not grow with each
  // layer.
  EXPECT_EQ(v.N_H, 17);
  EXPECT_EQ(v.Section.extent(1), 17);
  // The other directions stay on the grid.
  v.Adding_Layers = false;
  v.View_Dir = 1;
  Build_Section(m, v);
  // The flag must be cleared again when the same view moves to a direction whose in-plane angle is
  // 90 degrees.
  EXPECT_FALSE(v.Resampled);
  EXPECT_EQ(v.N_H, 7);
}

TEST(DensiviewMap, PlaneSlabSumsElevenHeights) {
  // In a constant map every point of any tilted plane reads 1.5, so the section value divided by
  // 1.5 counts the heights that were summed.
  Map_Data m = Make_Map(4, 4, 4, [](int, int, int) { return 1.5f; });
  Map_View v;
  v.Plane_Mode = true;
  v.Plane_U = {{-2.0f, 2.0f}};
  v.Plane_V = {{-1.0f, 3.0f}};
  v.Plane_Theta = 30.0f;
  v.Plane_Phi = 45.0f;
  Build_Section(m, v);
  EXPECT_EQ(v.N_H, 50);
  EXPECT_NEAR(v.Section(7, 40), 1.5f, 1e-5);
  v.Adding_Layers = true;
  v.Add_Low = 0.5f;
  v.Add_High = 0.5f;
  Build_Section(m, v);
  EXPECT_NEAR(v.Section(7, 40), 11 * 1.5f, 1e-4);
  v.Add_Low = v.Add_High = 0.0f;  // no thickness: one height
  Build_Section(m, v);
  EXPECT_NEAR(v.Section(7, 40), 1.5f, 1e-5);
}

TEST(DensiviewMap, TransformsRoundTripAndRotationsTurnAxes) {
  Map_View v;
  v.Plane_Theta = 37.0f;
  v.Plane_Phi = -112.0f;
  const korv::Vec3f x{{1.3f, -0.7f, 2.2f}};
  const korv::Vec3f back = Plane_To_Cart(v, Cart_To_Plane(v, x));
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(back(i), x(i), 1e-5);
  // The plane normal (0, 0, 1) in plane coordinates is (sin t cos p, sin t sin p, cos t).
  const korv::Vec3f n = Plane_To_Cart(v, korv::Vec3f{{0, 0, 1}});
  // The expected normal is worked out in double precision from the angles alone, independently of
  // the transforms under test.
  const double rad = std::acos(-1.0) / 180, t = 37.0 * rad, p = -112.0 * rad;
  EXPECT_NEAR(n(1), std::sin(t) * std::cos(p), 1e-6);
  EXPECT_NEAR(n(2), std::sin(t) * std::sin(p), 1e-6);
  EXPECT_NEAR(n(3), std::cos(t), 1e-6);
  const korv::Vec3f e{{1, 0, 0}};
  // A positive angle turns the axes, not the point: x goes to -y here, to +z about y, and y goes
  // to -z about x, each the reverse of a right-handed rotation of the vector.
  EXPECT_NEAR(Rotate_About_Z(e, 90)(2), -1.0f, 1e-6);
  EXPECT_NEAR(Rotate_About_Y(e, 90)(3), 1.0f, 1e-6);
  EXPECT_NEAR(Rotate_About_X(korv::Vec3f{{0, 1, 0}}, 90)(3), -1.0f, 1e-6);
  // With all three angles oblique, the off-diagonal terms of the cell matrices take part in the
  // round trip.
  const korv::Cell_Type cell = Make_Cell(5, 6, 7, 80, 100, 115);
  const korv::Vec3f f{{0.3f, -0.2f, 0.9f}};
  const korv::Vec3f g = Cart_To_Frac(cell, Frac_To_Cart(cell, f));
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(g(i), f(i), 1e-5);
  // The point lies 5e-5 along a, below the 1e-4 tolerance, so the result is exactly 0.
  EXPECT_EQ(Frac_To_Cart(cell, korv::Vec3f{{0.00001f, 0, 0}})(1), 0.0f);  // snapped
}

TEST(DensiviewMap, AllocationKeepsArraysOfTheSameSize) {
  Map_Data m = Make_Map(3, 3, 3, [](int, int, int) { return 2.0f; });
  // A marker that would be lost if the second call allocated or cleared the array again.
  m.Rho(1, 1, 1) = 7.0f;
  Allocate_Density_Arrays(m);
  EXPECT_EQ(m.Rho(1, 1, 1), 7.0f);
  m.Ngrid = {{2, -1, 4}};
  Allocate_Density_Arrays(m);
  EXPECT_EQ(m.Rho.extent(2), 0);
  // The negative size counts as 0, and the extended grid still gets its one extra point.
  EXPECT_EQ(m.Rho_Ext.extent(2), 1);
  Build_Extended_Map(m);  // an empty grid: the extremes of nothing
  EXPECT_FALSE(m.error);
}

}  // namespace densiview_map_test
