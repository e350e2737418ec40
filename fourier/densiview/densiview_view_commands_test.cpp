// The view commands without their dialogs: ranges of added layers, contour
// levels, the plane through three points.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "densiview_view_commands.h"
#include "korv_test_oracle.h"

namespace densiview_view_commands_test {

using namespace densiview;

TEST(DensiviewViewCommands, AddRangesSplitAtTheCellFaceOrAreRefused) {
  struct Case {
    float a, b;
    const char* refusal;
    int ranges;
    float from1, to1, from2, to2;
  };
  const Case cases[] = {
      {0.8f, 1.3f, "", 2, 0.8f, 1.0f, 0.0f, 0.3f},    // crosses x = 1
      {-0.2f, 0.3f, "", 2, 0.0f, 0.3f, 0.8f, 1.0f},   // crosses x = 0
      {1.2f, 1.5f, "", 1, 0.2f, 0.5f, 0.0f, 0.0f},    // both in the next cell
      {-0.3f, -0.1f, "", 1, 0.7f, 0.9f, 0.0f, 0.0f},  // both in the cell before
      {0.1f, 0.4f, "", 1, 0.1f, 0.4f, 0.0f, 0.0f},
      {0.4f, 0.1f, "", 1, 0.1f, 0.4f, 0.0f, 0.0f},    // entered the other way round
      {-0.9f, 1.5f, "Interval exceedes 2 units", 1, 0, 0, 0, 0},
      {-0.5f, 1.2f, "Upper conditions exceedes the unit", 1, 0, 0, 0, 0},
      {1.0f, 1.0f, "", 1, 1.0f, 1.0f, 0.0f, 0.0f},
      {-0.5f, 1.9f, "Interval exceedes 2 units", 1, 0, 0, 0, 0},
      {-0.2f, 1.5f, "Upper conditions exceedes the unit", 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Map_View v;
    v.N_Add_Ranges = 2;
    const std::string said = Set_Add_Ranges(v, c.a, c.b);
    EXPECT_EQ(said, c.refusal) << c.a << " " << c.b;
    EXPECT_EQ(v.Adding_Layers, said.empty());
    EXPECT_EQ(v.N_Add_Ranges, c.ranges) << c.a << " " << c.b;
    if (!said.empty()) continue;
    EXPECT_NEAR(v.Add_From(1), c.from1, 1e-6) << c.a << " " << c.b;
    EXPECT_NEAR(v.Add_To(1), c.to1, 1e-6) << c.a << " " << c.b;
    if (c.ranges == 2) {
      EXPECT_NEAR(v.Add_From(2), c.from2, 1e-6) << c.a << " " << c.b;
      EXPECT_NEAR(v.Add_To(2), c.to2, 1e-6) << c.a << " " << c.b;
    }
  }
}

TEST(DensiviewViewCommands, LevelsLieStrictlyBetweenTheLimits) {
  const auto l = Level_Values(-1.0f, 2.0f, 20);
  for (int k = 1; k <= 20; ++k) EXPECT_NEAR(l(k), -1.0 + 3.0 * k / 21.0, 1e-6) << k;
  EXPECT_NEAR(l(1), -0.857, 5e-4);
  EXPECT_NEAR(l(20), 1.857, 5e-4);
  const auto one = Level_Values(0.0f, 1.0f, 1);
  EXPECT_FLOAT_EQ(one(1), 0.5f);
  EXPECT_EQ(one(2), 0.0f);
}

TEST(DensiviewViewCommands, LevelRangeOfADrawing) {
  Map_Data m;
  m.Rho = korv::Array3<float>(2, 2, 1, 1.0f);
  m.Rho(2, 1, 1) = -3.0f;
  m.Rho(1, 2, 1) = 5.0f;
  Map_View v;
  v.Section = korv::Array2<float>(2, 1, 10.0f);
  v.Section(2, 1) = 20.0f;
  v.Level_Range = {{0.5f, 2.5f}};
  v.Sigma_Range = {{-1.0f, 4.0f}};
  EXPECT_EQ(Drawing_Level_Range(m, v), (korv::Vec<float, 2>{{-3.0f, 5.0f}}));
  v.User_Levels = true;
  EXPECT_EQ(Drawing_Level_Range(m, v), v.Level_Range);
  v.Sigma_Levels = true;
  EXPECT_EQ(Drawing_Level_Range(m, v), v.Sigma_Range);
  v.Adding_Layers = true;  // the summed section, not the map
  EXPECT_EQ(Drawing_Level_Range(m, v), (korv::Vec<float, 2>{{10.0f, 20.0f}}));
  v.Adding_Layers = v.User_Levels = false;
  EXPECT_EQ(Drawing_Level_Range(Map_Data{}, v), (korv::Vec<float, 2>{{3.4028235e38f, -3.4028235e38f}}));
}

TEST(DensiviewViewCommands, DepthColourRunsFromNearToFar) {
  EXPECT_EQ(Depth_Colour(0.0f, 0.0f, 12.0f), 95);
  EXPECT_EQ(Depth_Colour(12.0f, 0.0f, 12.0f), 83);
  EXPECT_EQ(Depth_Colour(6.0f, 0.0f, 12.0f), 89);
  EXPECT_EQ(Depth_Colour(3.0f, 3.0f, 3.0f), 95);  // a flat mesh
}

TEST(DensiviewViewCommands, ViewDirectionLayersAndLimits) {
  Map_Data m;
  korv::set_crystal_cell(korv::Vec3f{{4, 5, 6}}, korv::Vec3f{{90, 90, 90}}, m.Cell);
  m.Ngrid = {{4, 5, 6}};
  Allocate_Density_Arrays(m);
  for (int k = 1; k <= 6; ++k)
    for (int j = 1; j <= 5; ++j)
      for (int i = 1; i <= 4; ++i) m.Rho(i, j, k) = static_cast<float>(i);
  Whole_Cell_Limits(m);
  Build_Extended_Map(m);
  Map_View v;
  v.Adding_Layers = true;
  v.Sum_Positive = true;
  v.Sum_All = false;
  Next_View_Direction(v);
  EXPECT_EQ(v.View_Dir, 2);
  EXPECT_TRUE(v.Sum_All && !v.Sum_Positive && !v.Adding_Layers);
  Next_View_Direction(v);
  Next_View_Direction(v);
  EXPECT_EQ(v.View_Dir, 1);
  // Along c: layers 1 .. 7.
  struct Step { int dir, delta, times, layer; };
  const Step steps[] = {{1, 1, 10, 7}, {1, -1, 3, 4}, {1, -1, 10, 1}, {2, 1, 10, 5}, {3, 1, 10, 6}};
  for (const Step& s : steps) {
    v.View_Dir = s.dir;
    for (int t = 0; t < s.times; ++t) Step_Layer(m, v, s.delta);
    EXPECT_EQ(v.Layer(s.dir), s.layer) << s.dir << " " << s.delta;
  }
  v.Plane_Mode = true;
  v.Plane_Height = 1.0f;
  Step_Layer(m, v, -1);
  EXPECT_NEAR(v.Plane_Height, 0.9f, 1e-6);
  v.Plane_Mode = false;
  // Limits x from -0.5 to 0.5: step 0.25, and the first point is x = -0.5, Rho index 3.
  korv::Mat<float, 2, 3> lim{};
  lim(1, 1) = -0.5f; lim(2, 1) = 0.5f;
  lim(2, 2) = 1.0f;
  lim(1, 3) = 0.3f; lim(2, 3) = 0.3f;  // one depth: step 1
  Set_Map_Limits(m, v, lim);
  EXPECT_EQ(v.Layer, (korv::Vec3i{{1, 1, 1}}));
  EXPECT_FLOAT_EQ(m.Map_Step(1), 0.25f);
  EXPECT_EQ(m.Map_Step(3), 1.0f);
  EXPECT_FLOAT_EQ(m.Rho_Ext(1, 1, 1), 3.0f);
  EXPECT_FLOAT_EQ(m.Rho_Ext(3, 1, 1), 1.0f);  // x = 0
}

TEST(DensiviewViewCommands, PointerAndStatusTexts) {
  Map_Data m;
  korv::set_crystal_cell(korv::Vec3f{{4, 5, 6}}, korv::Vec3f{{90, 90, 90}}, m.Cell);
  m.Ngrid = {{4, 5, 6}};
  Allocate_Density_Arrays(m);
  for (int k = 1; k <= 6; ++k)
    for (int j = 1; j <= 5; ++j)
      for (int i = 1; i <= 4; ++i) m.Rho(i, j, k) = static_cast<float>(10 * i + j);
  Whole_Cell_Limits(m);
  Build_Extended_Map(m);
  Map_View v;
  v.Layer(1) = 4;  // z = 0.5
  Build_Section(m, v);
  // Halfway between x = 0.25 (i = 2) and 0.5 (i = 3) at y = 0.2 (j = 2): (20 + 30)/2 + 2.
  EXPECT_EQ(Pointer_Text(m, v, 0.375f, 0.2f), "X:  0.375   Y:  0.200   Z:  0.500   Density:   27.000");
  EXPECT_EQ(Pointer_Text(m, v, 1.2f, 0.2f), "");
  EXPECT_EQ(View_Status_Text(m, v), " Layer Z:   4/  7           Z:  0.5000");
  v.View_Dir = 3;
  v.Layer(3) = 2;
  EXPECT_EQ(View_Status_Text(m, v), " Layer Y:   2/  6           Y:  0.2000");
  v.Adding_Layers = true;
  v.Add_Low = 0.1f;
  v.Add_High = 0.35f;
  EXPECT_EQ(View_Status_Text(m, v), " Add Layers Y            0.1000 <-> 0.3500");
  // The plane z = 3 Å of this cell: 0 X + 0 Y + 1 Z - 3 = 0.
  Map_View p;
  p.Plane_Mode = true;
  p.Plane_Normal = {{0, 0, 1}};
  p.Plane_Height = 3.0f;
  // "Plane " and A are two parts: A's field starts right after "Plane".
  EXPECT_EQ(View_Status_Text(m, p), "Plane     0.000X+      0.000Y+      1.000Z      -3.000 = 0");
  p.Adding_Layers = true;
  EXPECT_EQ(View_Status_Text(m, p), "");

  // Monoclinic, seen along b: the pointer at the Cartesian place of the grid
  // point x = 0.25, z = 0.5 reads that point and its value.
  korv::set_crystal_cell(korv::Vec3f{{4, 5, 6}}, korv::Vec3f{{90, 115, 90}}, m.Cell);
  Build_Extended_Map(m);
  Map_View o;
  o.View_Dir = 3;
  Build_Section(m, o);
  const korv::Mat3f& c = m.Cell.Cr_Orth_cel;
  const float cz = c(3, 1) * 0.25f + c(3, 3) * 0.5f, cx = c(1, 1) * 0.25f + c(1, 3) * 0.5f;
  EXPECT_EQ(Pointer_Text(m, o, cz, cx), "X:  0.250   Y:  0.000   Z:  0.500   Density:   21.000");
}

korv::Cell_Type Triclinic() {
  korv::Cell_Type cell{};
  korv::set_crystal_cell(korv::Vec3f{{5.0f, 6.0f, 7.0f}}, korv::Vec3f{{80.0f, 100.0f, 115.0f}}, cell);
  return cell;
}

TEST(DensiviewViewCommands, PlaneThroughThreePointsMatchesNumpy) {
  if (!korv_test_oracle::have_module("numpy")) GTEST_SKIP() << "numpy not installed for /usr/bin/python3";
  Map_Data m;
  m.Cell = Triclinic();
  Map_View v;
  const korv::Vec3f p1{{0.1234f, 0.5f, 0.25f}}, p2{{0.6f, 0.1f, 0.2f}}, p3{{0.3f, 0.9f, 0.7f}};
  ASSERT_EQ(Define_Plane_Points(m, v, p1, p2, p3, 5.0f), "");
  EXPECT_TRUE(v.Plane_Mode);
  // numpy: Cartesian points from the cell matrix, the unit normal by the
  // cross product, the plane's height as the normal's dot product with P3.
  std::ostringstream py;
  py.precision(9);
  py << "import numpy as np\nM=np.array([";
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) py << m.Cell.Cr_Orth_cel(i, j) << ",";
  py << "]).reshape(3,3)\n";
  const auto vec = [&](korv::Vec3f p) {
    std::ostringstream s;
    s.precision(9);
    s << "np.array([" << p(1) << "," << p(2) << "," << p(3) << "])";
    return s.str();
  };
  py << "c1=M@" << vec(p1) << "\nc2=M@" << vec(p2) << "\nc3=M@" << vec(p3) << "\n";
  py << "n=np.cross(c2-c1,c3-c1)\nn=n/np.linalg.norm(n)\nprint(*n)\nprint(n@c3)\n"
        "e1=(c2-c1)/np.linalg.norm(c2-c1)\nprint(abs(n@e1))\n";
  const std::vector<double> want = korv_test_oracle::run_numbers(py.str(), "densiview_plane");
  ASSERT_EQ(want.size(), 5u);
  const korv::Vec3f w = Plane_To_Cart(v, korv::Vec3f{{0, 0, 1}});
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(w(i), want[static_cast<size_t>(i - 1)], 1e-5);
  EXPECT_NEAR(v.Plane_Height, want[3], 1e-4);
  // All three points lie at that height, and the window is centred on them.
  for (const korv::Vec3f& p : {p1, p2, p3}) EXPECT_NEAR(Cart_To_Plane(v, Frac_To_Cart(m.Cell, p))(3), want[3], 1e-4);
  EXPECT_NEAR(v.Plane_U(2) - v.Plane_U(1), 10.0f, 1e-5);
  EXPECT_EQ(v.Plane_Points(1), "      0.1234         0.5000         0.2500");
}

TEST(DensiviewViewCommands, RefusedPlaneKeepsTheOldOne) {
  Map_Data m;
  m.Cell = Triclinic();
  Map_View v;
  ASSERT_EQ(Define_Plane_Points(m, v, korv::Vec3f{{0, 0, 0}}, korv::Vec3f{{1, 0, 0}}, korv::Vec3f{{0, 1, 0.5f}}, 3.0f), "");
  const Map_View before = v;
  struct Case { korv::Vec3f p1, p2, p3; const char* said; };
  const Case cases[] = {
      {{{0, 0, 0}}, {{0.5f, 0, 0}}, {{1, 0, 0}}, "The points aren\xE2\x80\x99t defining a plane"},
      {{{0.2f, 0.2f, 0.2f}}, {{0.2f, 0.2f, 0.2f}}, {{0.1f, 0.5f, 0.2f}}, "The points aren\xE2\x80\x99t defining a plane"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Define_Plane_Points(m, v, c.p1, c.p2, c.p3, 5.0f), c.said);
    EXPECT_EQ(v.Plane_Theta, before.Plane_Theta);
    EXPECT_EQ(v.Plane_Phi, before.Plane_Phi);
    EXPECT_EQ(v.Plane_Height, before.Plane_Height);
    EXPECT_EQ(v.Plane_Points(1), before.Plane_Points(1));
  }
  // A layer perpendicular to c of an orthorhombic cell needs no plane.
  korv::set_crystal_cell(korv::Vec3f{{5.0f, 6.0f, 7.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, m.Cell);
  EXPECT_EQ(Define_Plane_Points(m, v, korv::Vec3f{{0, 0, 0.3f}}, korv::Vec3f{{1, 0, 0.3f}}, korv::Vec3f{{0, 1, 0.3f}}, 5.0f),
            "For these points you don\xE2\x80\x99t need define a plane");
  EXPECT_EQ(v.Plane_Height, before.Plane_Height);
}

// A point field of the plane dialog: the numbers of the library's reader in
// its first 80 characters; exactly three set the point, any other count
// leaves it where it was.
TEST(DensiviewViewCommands, PlanePointFieldTakesExactlyThreeNumbers) {
  const std::string three_then_past_80 = "0.1 0.2 0.3" + std::string(69, ' ') + " 0.4";
  const std::string third_across_80 = "0.1 0.2" + std::string(70, ' ') + "0.35";
  struct Case {
    std::string field;
    bool set;
    korv::Vec3f p;
  };
  const korv::Vec3f kept{{9, 9, 9}};
  const Case cases[] = {
      {"0 0 0", true, {{0, 0, 0}}},
      {"  0.5   -0.25 1.", true, {{0.5f, -0.25f, 1.0f}}},
      {"0.5 0 0 pts", true, {{0.5f, 0, 0}}},  // the reading stops at the word, three numbers read
      {"1E-1 2e0 3", true, {{0.1f, 2.0f, 3.0f}}},
      {three_then_past_80, true, {{0.1f, 0.2f, 0.3f}}},
      {third_across_80, true, {{0.1f, 0.2f, 0.3f}}},  // "0.3" is what the first 80 characters hold
      {"0.25 0.5", false, kept},
      {"0.1 0.2 0.3 0.4", false, kept},
      {"0 +0.5 0", false, kept},  // '+' is no numeric character: one number
      {"1e+2 0 0", false, kept},
      {"inf 0 0", false, kept},
      {"1,2,3", false, kept},  // commas do not separate
      {"", false, kept},
  };
  for (const Case& c : cases) {
    korv::Vec3f p = kept;
    EXPECT_EQ(Read_Plane_Point(c.field, p), c.set) << '"' << c.field << '"';
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(p(i), c.p(i)) << '"' << c.field << "\" " << i;
  }
}

}  // namespace densiview_view_commands_test
