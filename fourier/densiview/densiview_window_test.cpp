// The graphics window's computations without a window: the picture files'
// name rule, the isosurface mesh and its plot box, and turning the 3-D views
// with the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "densiview_binary.h"
#include "densiview_window.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"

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
  // The plot box: the x extent with a fifth more on each side; after new
  // limits the extent alone.
  Iso_Plot_Box(v, b, false);
  EXPECT_NEAR(v.Box_Lo(1), x_lo - 0.2f * (x_hi - x_lo), 1e-5f);
  EXPECT_NEAR(v.Box_Hi(1), x_hi + 0.2f * (x_hi - x_lo), 1e-5f);
  Iso_Plot_Box(v, b, true);
  EXPECT_NEAR(v.Box_Lo(1), x_lo, 1e-5f);
  EXPECT_NEAR(v.Box_Hi(1), x_hi, 1e-5f);
  // Limits set, or a bond model: the box is theirs and stays; after new
  // limits with a model, the model's atoms' extent (x from -1 to 3).
  struct Case { bool limits_set, model, after_limits; float lo, hi; };
  const Case cases[] = {{true, false, false, 7, 8}, {false, true, false, 7, 8}, {false, true, true, -1, 3}};
  for (const Case& c : cases) {
    v.Box_Lo(1) = 7;
    v.Box_Hi(1) = 8;
    v.Iso_Limits_Set = c.limits_set;
    Bond_Model bm;
    bm.Bond_Model_On = c.model;
    bm.N_Bond_Atoms = 2;
    bm.Bond_Cart = korv::Array2<float>(3, 2, 0.0f);
    bm.Bond_Cart(1, 1) = -1;
    bm.Bond_Cart(1, 2) = 3;
    Iso_Plot_Box(v, bm, c.after_limits);
    EXPECT_FLOAT_EQ(v.Box_Lo(1), c.lo);
    EXPECT_FLOAT_EQ(v.Box_Hi(1), c.hi);
  }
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
  Iso_Plot_Box(v, b, false);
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


// A job of the examples run through fourier (the one beside densiview) and
// its map read back.
struct Example_Map {
  korv::test::Scratch_Dir dir{"densiview_window_map"};
  Map_Data map;
  Example_Map(const std::string& code, const std::string& data) {
    namespace fs = std::filesystem;
    for (const std::string& f : {code + ".inp", data}) fs::copy_file(fs::path(DENSIVIEW_EXAMPLES) / f, dir.path / f);
    const std::string fourier = (fs::path(DENSIVIEW_EXE).parent_path() / "fourier").string();
    const std::string line = "cd " + korv::test::shell_quoted(dir.path.string()) + " && " +
                             korv::test::shell_quoted(fourier) + " " + code + ".inp > run.txt 2>&1";
    EXPECT_EQ(std::system(line.c_str()), 0);
    Map_View v;
    Edit_Job j;
    std::string why;
    EXPECT_TRUE(Read_Binary_Map((dir.path / (code + ".bin")).string(), map, v, j, why)) << why;
  }
};

// NaCl, F m -3 m, a = 5.64 Å: Na on 4a and Cl on 4b (International Tables A,
// group 225) put an atom on every point of the cell with coordinates 0, 1/2
// or 1 (Na where the halves add up to an even number, Cl elsewhere); the
// density halfway between, at (1/4, 1/4, 1/4), is far below 10 sigma.
TEST(DensiviewWindow, NaClIsosurfaceSurroundsEveryAtomOfTheCell) {
  const Example_Map ex("nacl", "nacl.fou");
  const Map_Data& m = ex.map;
  ASSERT_EQ(m.Ngrid, (korv::Vec3i{{32, 32, 32}}));
  const float a = 5.64f, level = 10.0f * m.Rho_Sigma + m.Rho_Mean;
  std::vector<korv::Vec3f> sites;
  for (int i = 0; i <= 2; ++i)
    for (int j = 0; j <= 2; ++j)
      for (int k = 0; k <= 2; ++k) sites.push_back(korv::Vec3f{{0.5f * i, 0.5f * j, 0.5f * k}});
  Map_View v;
  Bond_Model b;
  v.Iso_Sigma = 10.0f;
  ASSERT_TRUE(Build_Iso_Mesh(m, v, b, false));
  // Vertices in Ångström from the cell origin, with their nearest atom.
  std::vector<int> near_count(sites.size(), 0);
  std::vector<korv::Vec3f> lo(sites.size(), korv::Vec3f{{9, 9, 9}}), hi(sites.size(), korv::Vec3f{{-9, -9, -9}});
  for (int d = 1; d <= v.N_Mesh; ++d) {
    korv::Vec3f p{};
    for (int c = 1; c <= 3; ++c) p(c) = v.Mesh(c, d) + b.Bond_Centre(c);
    size_t best = 0;
    float best_r = 1e9f;
    for (size_t s = 0; s < sites.size(); ++s) {
      float r2 = 0;
      for (int c = 1; c <= 3; ++c) r2 += (p(c) - a * sites[s](c)) * (p(c) - a * sites[s](c));
      if (r2 < best_r) {
        best_r = r2;
        best = s;
      }
    }
    const float r = std::sqrt(best_r);
    ASSERT_LT(r, 1.0f) << "a vertex away from every atom: " << p(1) << " " << p(2) << " " << p(3);
    ++near_count[best];
    for (int c = 1; c <= 3; ++c) {
      lo[best](c) = std::min(lo[best](c), p(c) - a * sites[best](c));
      hi[best](c) = std::max(hi[best](c), p(c) - a * sites[best](c));
    }
    // Halfway in towards the atom the map is above the level, twice as far
    // out and a grid step more it is below.
    korv::Vec3f in{}, out{};
    for (int c = 1; c <= 3; ++c) {
      const float u = (p(c) - a * sites[best](c)) / r;
      in(c) = (a * sites[best](c) + 0.5f * r * u) / a;
      out(c) = (a * sites[best](c) + (2.0f * r + a / 32.0f) * u) / a;
    }
    EXPECT_GT(Interpolate_Rho(m, in), level) << d;
    EXPECT_LT(Interpolate_Rho(m, out), level) << d;
  }
  // Every atom has vertices around it, on both sides along each axis that
  // stays inside the cell.
  for (size_t s = 0; s < sites.size(); ++s) {
    SCOPED_TRACE(::testing::Message() << sites[s](1) << " " << sites[s](2) << " " << sites[s](3));
    EXPECT_GT(near_count[s], 10);
    for (int c = 1; c <= 3; ++c) {
      if (sites[s](c) < 1.0f) {
        EXPECT_GT(hi[s](c), 0.1f) << c;
      }
      if (sites[s](c) > 0.0f) {
        EXPECT_LT(lo[s](c), -0.1f) << c;
      }
    }
  }
  EXPECT_LT(Interpolate_Rho(m, korv::Vec3f{{0.25f, 0.25f, 0.25f}}), level);
}

// The isosurface spans the whole cell whatever the limits of the map: with
// the map shown up to x = 0.75 the atoms at x = 1 are still there.  The
// library's cube march reaches one to two grid steps beyond the box.
TEST(DensiviewWindow, TheIsosurfaceSpansTheWholeCell) {
  Example_Map ex("nacl", "nacl.fou");
  Map_Data& m = ex.map;
  Map_View v;
  Bond_Model b;
  v.Iso_Sigma = 10.0f;
  const float a = 5.64f;
  const auto x_range = [&](float& lo, float& hi, int& at_half) {
    lo = 1e9f;
    hi = -1e9f;
    at_half = 0;
    for (int d = 1; d <= v.N_Mesh; ++d) {
      const float x = v.Mesh(1, d) + b.Bond_Centre(1);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
      at_half += x > 0.5f * a;
    }
  };
  const float beyond = 2.0f * a / static_cast<float>(m.Ngrid(1));
  const auto spans_the_cell = [&](float lo, float hi) {
    EXPECT_LE(lo, 0.1f);
    EXPECT_GE(lo, -beyond - 1e-4f);
    EXPECT_GE(hi, a - 0.1f);
    EXPECT_LE(hi, a + beyond + 1e-4f);
  };
  ASSERT_TRUE(Build_Iso_Mesh(m, v, b, false));
  float lo = 0, hi = 0;
  int right_of_half = 0;
  x_range(lo, hi, right_of_half);
  spans_the_cell(lo, hi);
  m.Map_Lim(2, 1) = 0.75f;
  ASSERT_TRUE(Build_Iso_Mesh(m, v, b, false));
  EXPECT_EQ(v.Iso_Box(2, 1), 1.0f);
  int again = 0;
  x_range(lo, hi, again);
  spans_the_cell(lo, hi);  // the atoms at x = 1
  EXPECT_EQ(again, right_of_half);
}

}  // namespace densiview_window_test
