#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "lattiview_scene.h"
#include "lattiview_test_oracle.h"

namespace lattiview_scene_test {

using namespace lattiview;

TEST(LattiviewScene, CubicAndHexagonalMatrices) {
  Scene s;
  ASSERT_TRUE(Set_Scene_Cell(s, Vec3f{{4, 4, 4}}, Vec3f{{90, 90, 90}}));
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_NEAR(s.cell.M(i, j), i == j ? 4.0f : 0.0f, 1e-5);
      EXPECT_NEAR(s.cell.N(i, j), i == j ? 1.0f : 0.0f, 1e-6);
    }
  EXPECT_NEAR(s.cell.volume, 64, 1e-3);
  ASSERT_TRUE(Set_Scene_Cell(s, Vec3f{{3, 3, 5}}, Vec3f{{90, 90, 120}}));
  EXPECT_NEAR(s.cell.M(1, 2), -1.5f, 1e-5);
  EXPECT_NEAR(s.cell.M(2, 2), 2.598076f, 1e-5);
  EXPECT_NEAR(s.cell.M(3, 2), 0, 1e-6);
  // V = a^2 c sin 120 for a hexagonal cell.
  EXPECT_NEAR(s.cell.volume, 9 * 5 * std::sqrt(3.0) / 2, 1e-3);
}

// Cells that are no cells leave the old one (and its flag) alone.
TEST(LattiviewScene, InvalidCellsKeepTheOldOne) {
  struct Case {
    Vec3f l, a;
  } cases[] = {
      {Vec3f{{5, 5, 5}}, Vec3f{{90, 90, 0}}},     {Vec3f{{5, 5, 5}}, Vec3f{{150, 150, 150}}},
      {Vec3f{{0, 5, 5}}, Vec3f{{90, 90, 90}}},    {Vec3f{{5, -1, 5}}, Vec3f{{90, 90, 90}}},
      {Vec3f{{5, 5, 5}}, Vec3f{{90, 180, 90}}},   {Vec3f{{5, 5, 5}}, Vec3f{{120, 120, 120}}},
  };
  for (const auto& c : cases) {
    Scene s;
    ASSERT_TRUE(Set_Scene_Cell(s, Vec3f{{4, 5, 6}}, Vec3f{{90, 90, 90}}));
    s.cell_changed = false;
    EXPECT_FALSE(Set_Scene_Cell(s, c.l, c.a));
    EXPECT_FLOAT_EQ(s.cell.a, 4);
    EXPECT_FLOAT_EQ(s.cell.gamma, 90);
    EXPECT_FALSE(s.cell_changed);
    EXPECT_FALSE(std::isnan(s.cell.volume));
  }
}

// Angles of 180 degrees or more that leave the cell a volume are taken:
// (90, 90, 270) turns b and c over, M = diag(a, -b, -c) and V = abc; an
// angle of 200 degrees gives the volume of 160, abc |sin 200|.
TEST(LattiviewScene, AnglesBeyond180WithAVolume) {
  struct Case {
    Vec3f a;
    double volume;
    float m11, m22, m33;
  } cases[] = {
      {Vec3f{{90, 90, 270}}, 120.0, 4, -5, -6},
      {Vec3f{{200, 90, 90}}, 120.0 * 0.3420201, 4, 5, 6 * 0.3420201f},
  };
  for (const auto& c : cases) {
    Scene s;
    ASSERT_TRUE(Set_Scene_Cell(s, Vec3f{{4, 5, 6}}, c.a));
    EXPECT_NEAR(s.cell.volume, c.volume, 1e-3);
    EXPECT_NEAR(s.cell.M(1, 1), c.m11, 1e-4);
    EXPECT_NEAR(s.cell.M(2, 2), c.m22, 1e-4);
    EXPECT_NEAR(s.cell.M(3, 3), c.m33, 1e-4);
  }
}

// A symbol the symmetry module cannot read leaves the scene the group it
// made of it: no operator, not the trivial group.
TEST(LattiviewScene, UnreadableSymbolLeavesTheGroupMade) {
  Scene s;
  EXPECT_TRUE(Set_Scene_SpaceGroup(s, "P m -3 m"));
  EXPECT_EQ(s.group.Multiplicity, 48);
  EXPECT_FALSE(Set_Scene_SpaceGroup(s, "Q 9 9"));
  EXPECT_EQ(s.group.Multiplicity, 0);
  EXPECT_TRUE(s.has_group);
}

TEST(LattiviewScene, BoxCentreSizeAndTests) {
  Scene s;
  Set_Scene_Cell(s, Vec3f{{5, 6, 7}}, Vec3f{{90, 90, 90}});
  Reset_Scene_Box(s);
  EXPECT_NEAR(s.size, 1.3 * 7, 1e-5);
  EXPECT_NEAR(s.centre(1), 2.5, 1e-5);
  EXPECT_NEAR(s.centre(3), 3.5, 1e-5);
  Set_Scene_Box(s, 0, 1, 0, 1, 0, 1);
  EXPECT_TRUE(s.box_changed);
  EXPECT_TRUE(Point_In_Box(s, Vec3f{{1, 0, 0.5f}}));
  EXPECT_FALSE(Point_In_Box(s, Vec3f{{1.0001f, 0, 0.5f}}));
  EXPECT_FALSE(Point_In_Box(s, Vec3f{{NAN, 0, 0.5f}}));
  auto seg = Box_Lines_Through_Point(s, Vec3f{{0.2f, 0.3f, 0.4f}}, Vec3f{{0, 1, 0}});
  EXPECT_FLOAT_EQ(seg[6], 0.2f);
  EXPECT_FLOAT_EQ(seg[7], 0.0f);
  EXPECT_FLOAT_EQ(seg[10], 1.0f);
  for (int k : {0, 1, 2, 3, 4, 5, 12, 13, 14, 15, 16, 17}) EXPECT_EQ(seg[static_cast<size_t>(k)], 0.0f);
  // The size is the largest edge, also below 1 A (a molecule of H2, 0.74 A
  // long, in Cartesian coordinates); only a box of no extent at all gets
  // 1 for its projection.  A limit that is no number is refused.
  struct Size_Case {
    float a;  // the cell a, b = 6, c = 7 A; 0: no cell
    float box[6];
    double size;
  };
  const Size_Case sizes[] = {{0, {0, 0.74f, 0, 0, 0, 0}, 0.74},
                             {0, {-0.2f, 0.2f, 0, 0.1f, 0, 0.3f}, 0.4},
                             {7, {0, 0.1f, 0, 0.05f, 0, 0}, 0.7},  // 0.1 x 7 A
                             {5, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 1.0},
                             {5, {0, 60, 0, 1, 0, 1}, 300.0}};
  for (const Size_Case& c : sizes) {
    Scene t;
    if (c.a > 0) Set_Scene_Cell(t, Vec3f{{c.a, 6, 7}}, Vec3f{{90, 90, 90}});
    ASSERT_TRUE(Set_Scene_Box(t, c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]));
    EXPECT_NEAR(t.size, c.size, 1e-5) << c.box[1];
    EXPECT_FLOAT_EQ(t.box[1], c.box[1]);
  }
  EXPECT_FALSE(Set_Scene_Box(s, 0, NAN, 0, 1, 0, 1));
  EXPECT_FALSE(Set_Scene_Box(s, 0, 1, -INFINITY, 1, 0, 1));
  EXPECT_FLOAT_EQ(s.box[1], 1.0f) << "the box before is kept";
  Scene fresh;
  EXPECT_TRUE(Point_In_Box(fresh, Vec3f{{1.15f, -0.15f, 0}}));
  EXPECT_TRUE(fresh.box_set);
}

// Volumes and orthogonalisation matrices against gemmi's UnitCell (a along
// x, b in the x-y plane, as here).
TEST(LattiviewScene, CellsAgainstGemmi) {
  if (!lattiview_test_oracle::have_module("gemmi")) GTEST_SKIP() << "gemmi not installed for /usr/bin/python3";
  const float cells[][6] = {{5.64f, 5.64f, 5.64f, 90, 90, 90}, {3.2f, 3.2f, 5.2f, 90, 90, 120},
                            {5.7f, 7.7f, 5.5f, 90, 90, 90},    {6.1f, 7.3f, 8.9f, 71.2f, 83.5f, 104.9f},
                            {9.0f, 5.0f, 7.0f, 90, 113.4f, 90}};
  std::ostringstream py;
  py << "import gemmi\n";
  for (const auto& c : cells) {
    py << "u=gemmi.UnitCell(" << c[0] << "," << c[1] << "," << c[2] << "," << c[3] << "," << c[4] << "," << c[5]
       << ")\nm=u.orth.mat.tolist()\nprint(u.volume, ' '.join(repr(m[i][j]) for j in range(3) for i in range(3)))\n";
  }
  auto want = lattiview_test_oracle::run_numbers(py.str(), "cells");
  ASSERT_EQ(want.size(), 5u * 10u);
  size_t k = 0;
  for (const auto& c : cells) {
    Scene s;
    ASSERT_TRUE(Set_Scene_Cell(s, Vec3f{{c[0], c[1], c[2]}}, Vec3f{{c[3], c[4], c[5]}}));
    EXPECT_NEAR(s.cell.volume, want[k], 1e-3 * want[k]);
    ++k;
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(s.cell.M(i, j), want[k++], 1e-4) << i << j;
    // N: the same columns divided by their lengths.
    float len[3] = {c[0], c[1], c[2]};
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(s.cell.N(i, j) * len[j - 1], s.cell.M(i, j), 1e-4);
  }
}

}  // namespace lattiview_scene_test
