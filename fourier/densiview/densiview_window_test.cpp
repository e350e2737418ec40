// The graphics window's computations without a window: the picture files'
// name rule, the isosurface mesh and its plot box, and turning the 3-D views
// with the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "densiview_window.h"

namespace densiview_window_test {

using namespace densiview;

TEST(DensiviewWindow, PictureFilesTakeTheirExtension) {
  const struct {
    const char* name;
    const char* ext;
    const char* expected;
  } cases[] = {
      {"map.old.eps", "ps", "map.ps"},
      {"map", "ps", "map.ps"},
      {"quartz.bin", "wmf", "quartz.wmf"},
      {"/tmp/run.dir/map", "asc", "/tmp/run.dir/map.asc"},    // a folder's dot is not the name's
      {"/tmp/run.dir/map.x.y", "wmf", "/tmp/run.dir/map.wmf"},
      {"map   ", "ps", "map.ps"},
      {"C:\\run.dir\\map", "asc", "C:\\run.dir\\map.asc"},  // either separator
      {"/tmp/my run.v2/Müller", "ps", "/tmp/my run.v2/Müller.ps"},
  };
  for (const auto& c : cases) EXPECT_EQ(Force_Extension(c.name, c.ext), c.expected) << c.name;
}

// A cubic cell of 10 Å with one Gaussian peak at (0.25, 0.5, 0.5) on a 20^3 grid.
Map_Data Peak_Map(float height) {
  Map_Data m;
  korv::set_crystal_cell(korv::Vec3f{{10, 10, 10}}, korv::Vec3f{{90, 90, 90}}, m.Cell);
  m.Ngrid = {{20, 20, 20}};
  m.Rho = korv::Array3<float>(20, 20, 20, 0.0f);
  for (int k = 1; k <= 20; ++k)
    for (int j = 1; j <= 20; ++j)
      for (int i = 1; i <= 20; ++i) {
        const float x = (i - 1) / 20.0f - 0.25f, y = (j - 1) / 20.0f - 0.5f, z = (k - 1) / 20.0f - 0.5f;
        const float r2 = 100.0f * (x * x + y * y + z * z);  // Å^2
        m.Rho(i, j, k) = height * std::exp(-r2 / 2.0f);
      }
  m.Rho_Mean = 0.0f;
  m.Rho_Sigma = 0.2f;
  return m;
}

TEST(DensiviewWindow, IsosurfaceMeshIsCentredOnItsPeak) {
  const Map_Data m = Peak_Map(1.0f);
  Map_View v;
  Bond_Model b;
  v.Iso_Sigma = 1.5f;  // level 1.5 x 0.2 + 0 = 0.3: a sphere of radius sqrt(2 ln(1/0.3)) = 1.55 Å
  ASSERT_TRUE(Build_Iso_Mesh(m, v, b, false));
  ASSERT_GT(v.N_Mesh, 100);
  // The mean of the mesh is the peak at (2.5, 5, 5) Å; the points lie on the sphere.
  EXPECT_NEAR(b.Bond_Centre(1), 2.5f, 0.05f);
  EXPECT_NEAR(b.Bond_Centre(2), 5.0f, 0.05f);
  EXPECT_NEAR(b.Bond_Centre(3), 5.0f, 0.05f);
  // Within half the diagonal of a grid cube (0.5 Å) of the sphere.
  const float radius = std::sqrt(2.0f * std::log(1.0f / 0.3f));
  float x_lo = 1e9f, x_hi = -1e9f;
  for (int d = 1; d <= v.N_Mesh; ++d) {
    const float r = std::sqrt(v.Mesh(1, d) * v.Mesh(1, d) + v.Mesh(2, d) * v.Mesh(2, d) + v.Mesh(3, d) * v.Mesh(3, d));
    EXPECT_NEAR(r, radius, 0.44f) << d;
    x_lo = std::min(x_lo, v.Mesh(1, d));
    x_hi = std::max(x_hi, v.Mesh(1, d));
  }
  // The plot box: the x extent with a fifth more on each side.
  Iso_Plot_Box(v);
  EXPECT_NEAR(v.Box_Lo(1), x_lo - 0.2f * (x_hi - x_lo), 1e-5f);
  EXPECT_NEAR(v.Box_Hi(1), x_hi + 0.2f * (x_hi - x_lo), 1e-5f);
}

TEST(DensiviewWindow, EmptyIsosurfaceKeepsTheCentre) {
  const Map_Data m = Peak_Map(0.1f);  // never reaches the level 0.3
  Map_View v;
  Bond_Model b;
  b.Bond_Centre = {{1, 2, 3}};
  v.Box_Lo = {{-1, -1}};
  v.Box_Hi = {{1, 1}};
  EXPECT_FALSE(Build_Iso_Mesh(m, v, b, false));
  EXPECT_EQ(v.N_Mesh, 0);
  EXPECT_EQ(b.Bond_Centre, (korv::Vec3f{{1, 2, 3}}));
  Iso_Plot_Box(v);
  EXPECT_EQ(v.Box_Hi(1), 1.0f);
}

TEST(DensiviewWindow, DraggingTurnsAndZoomsTheViews) {
  Map_View v;
  Bond_Model b;
  v.Draw_Mode = 4;
  v.Box_Lo = {{-2, -1}};
  v.Box_Hi = {{2, 1}};
  v.Mesh = korv::Array2<float>(4, 1);
  v.Mesh(1, 1) = 1.0f;
  v.N_Mesh = 1;
  v.Model_Axes = korv::Mat3f{};
  for (int a = 1; a <= 3; ++a) v.Model_Axes(a, a) = 1.0f;
  // Left button across the whole width: 45 degrees about the vertical axis.
  v.Mouse_Button = 1;
  Turn_View(v, b, 4.0f, 0.0f);
  EXPECT_NEAR(v.Mesh(1, 1), std::cos(0.25f * 3.14159265f), 1e-5f);
  EXPECT_NEAR(std::fabs(v.Mesh(3, 1)), std::sin(0.25f * 3.14159265f), 1e-5f);
  EXPECT_NEAR(v.Mesh(2, 1), 0.0f, 1e-6f);
  EXPECT_NEAR(v.Model_Axes(1, 1), v.Mesh(1, 1), 1e-6f);  // the axes follow the turn
  // Right button upward: 5 % larger, the axes unchanged.
  const float x = v.Mesh(1, 1), axis = v.Model_Axes(1, 1);
  v.Mouse_Button = 3;
  Turn_View(v, b, 0.0f, 0.1f);
  EXPECT_NEAR(v.Mesh(1, 1), 1.05f * x, 1e-6f);
  EXPECT_EQ(v.Model_Axes(1, 1), axis);
  // Contour 3D: 0.75 degrees of elevation a move, up to 45; a move without
  // horizontal change turns the azimuth by -1.
  v.Draw_Mode = 3;
  v.Mouse_Button = 1;
  v.Surf_Elevation = 44.5f;
  v.Surf_Azimuth = -90.0f;
  Turn_View(v, b, 0.0f, 0.1f);
  EXPECT_FLOAT_EQ(v.Surf_Elevation, 45.0f);
  EXPECT_FLOAT_EQ(v.Surf_Azimuth, -91.0f);
  v.Surf_Elevation = 0.5f;
  Turn_View(v, b, 1.0f, -0.1f);
  EXPECT_FLOAT_EQ(v.Surf_Elevation, 0.0f);
  EXPECT_FLOAT_EQ(v.Surf_Azimuth, -90.0f);
  v.Surf_Azimuth = 359.5f;
  Turn_View(v, b, 1.0f, 0.0f);
  EXPECT_NEAR(v.Surf_Azimuth, 0.5f, 1e-4f);  // modulo 360
}

}  // namespace densiview_window_test
