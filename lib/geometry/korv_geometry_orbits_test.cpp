// Symmetry classes of a point set, with positions written out by hand from
// the coordinates of International Tables A (P 1 21/c 1 general position
// 4e; Fm-3m sites 4a, 4b, 8c; the I centring).
#include <gtest/gtest.h>

#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_geometry.h"


namespace korv_geometry_orbits_test {
using namespace korv;

Point_Set_Type points(const std::vector<Vec3f>& xs) {
  Point_Set_Type p;
  int status = 0;
  Allocate_Point_Set(static_cast<int>(xs.size()) + 2, p, status);  // room to spare
  p.npoints = static_cast<int>(xs.size());
  for (int j = 1; j <= p.npoints; ++j)
    for (int i = 1; i <= 3; ++i) p.x(i, j) = xs[static_cast<size_t>(j - 1)](i);
  return p;
}

std::vector<int> tags(const Point_Set_Type& p) {
  std::vector<int> t;
  for (int j = 1; j <= p.tag.size(); ++j) t.push_back(p.tag(j));
  return t;
}

TEST(GeometryOrbits, ClassesOfHandWrittenPositions) {
  struct Case {
    const char* group;
    std::vector<Vec3f> x;
    std::vector<int> expected;  // over the whole tag array (2 spare entries)
  } cases[] = {
      // 4e of P 1 21/c 1 for (0.1, 0.2, 0.3), some images shifted by whole
      // cells and unreduced, then a point of another orbit.
      {"P 1 21/c 1",
       {{{0.1f, 0.2f, 0.3f}}, {{-0.1f, 0.7f, 0.2f}}, {{0.9f, 0.8f, 0.7f}}, {{0.1f, 0.3f, 1.8f}}, {{0.2f, 0.2f, 0.3f}}},
       {1, 1, 1, 1, 2, 0, 0}},
      // Fm-3m: 4a (0,0,0) and its centring image, 8c, 4b.
      {"F m -3 m",
       {{{0, 0, 0}}, {{0.5f, 0.5f, 0}}, {{0.25f, 0.25f, 0.25f}}, {{0.75f, 0.75f, 0.75f}}, {{0.25f, 0.75f, 0.25f}},
        {{0.5f, 0.5f, 0.5f}}, {{0, 0.5f, 0.5f}}},
       {1, 1, 2, 2, 2, 3, 1, 0, 0}},
      // I centring joins (x,y,z) and (x+1/2,y+1/2,z+1/2); P-1 does not.
      {"I 4/m m m", {{{0.11f, 0.13f, 0.17f}}, {{0.61f, 0.63f, 0.67f}}}, {1, 1, 0, 0}},
      {"P -1", {{{0.11f, 0.13f, 0.17f}}, {{0.61f, 0.63f, 0.67f}}, {{0.89f, 0.87f, 0.83f}}}, {1, 2, 1, 0, 0}},
      // Unrelated points in P1: 1, 2, 3.
      {"P 1", {{{0.1f, 0.2f, 0.3f}}, {{0.4f, 0.2f, 0.3f}}, {{0.1f, 0.5f, 0.3f}}}, {1, 2, 3, 0, 0}},
  };
  for (const auto& c : cases) {
    Space_Group_Type g;
    Set_SpaceGroup(c.group, g);
    ASSERT_GT(g.Multiplicity, 0) << c.group;
    Point_Set_Type p = points(c.x);
    p.tag.fill(9);  // stale tags are cleared, spare entries included
    Set_Orbit_Labels(g, p);
    EXPECT_EQ(tags(p), c.expected) << c.group;
  }
}

TEST(GeometryOrbits, EmptySetHasOnlyZeroTags) {
  Space_Group_Type g;
  Set_SpaceGroup("P m -3 m", g);
  Point_Set_Type p = points({});
  p.tag.fill(4);
  Set_Orbit_Labels(g, p);
  EXPECT_EQ(tags(p), (std::vector<int>{0, 0}));
  // A count beyond the arrays is cut to them.
  Point_Set_Type q = points({{{0.1f, 0.1f, 0.1f}}});
  q.npoints = 50;
  Set_Orbit_Labels(g, q);
  EXPECT_EQ(q.tag(1), 1);
}

}  // namespace korv_geometry_orbits_test
