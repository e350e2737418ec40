// Planes of a zone: planes meeting a plane along a zone axis, zone planes
// with their angles and the pairs matching measured angles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "tabulix_geometry.h"
#include "tabulix_test_console.h"

namespace tabulix {
namespace tabulix_zones_test {

korv::Cell_Type cell_of(float a, float b, float c) {
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{a, b, c}}, korv::Vec3f{{90, 90, 90}}, cell);
  return cell;
}

// Face angle of (h k 0) with (1 0 0) in a cube: 180 - acos(h / sqrt(h^2 + k^2)).
double cube_face_angle(int h, int k) { return 180.0 - std::acos(h / std::sqrt(double(h * h + k * k))) * 180.0 / M_PI; }

TEST(TabulixZones, SixteenPlanesOfTheCube) {
  const korv::Cell_Type cube = cell_of(4, 4, 4);
  // h = 0..3, k = 3..-3, l = 3..-3; co-prime; zone [001] with (100).
  const int order[16][2] = {{0, 1}, {0, -1}, {1, 3}, {1, 2},  {1, 1},  {1, -1}, {1, -2}, {1, -3},
                            {2, 3}, {2, 1},  {2, -1}, {2, -3}, {3, 2}, {3, 1}, {3, -1}, {3, -2}};
  const auto all = Planes_Of_Zone_Axis(korv::Vec3i{{1, 0, 0}}, korv::Vec3i{{0, 0, 1}}, 0, 180, 2, cube);
  ASSERT_EQ(all.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[size_t(i)].hkl, (korv::Vec3i{{order[i][0], order[i][1], 0}}));
    EXPECT_NEAR(all[size_t(i)].angle, cube_face_angle(order[i][0], order[i][1]), 1e-3);
  }
  const auto part = Planes_Of_Zone_Axis(korv::Vec3i{{1, 0, 0}}, korv::Vec3i{{0, 0, 1}}, 100, 120, 2, cube);
  ASSERT_EQ(part.size(), 4u);
  EXPECT_EQ(part[0].hkl, (korv::Vec3i{{1, 3, 0}}));
  EXPECT_EQ(part[3].hkl, (korv::Vec3i{{1, -3, 0}}));
  EXPECT_TRUE(Planes_Of_Zone_Axis(korv::Vec3i{{1, 0, 0}}, korv::Vec3i{{0, 0, 1}}, 120, 100, 2, cube).empty());
  // (0 0 1) is not in the zone [001]... of itself: no plane qualifies.
  EXPECT_TRUE(Planes_Of_Zone_Axis(korv::Vec3i{{0, 0, 1}}, korv::Vec3i{{0, 0, 1}}, 0, 180, 2, cube).empty());
}

TEST(TabulixZones, IndexBoundsFromTheSecondAndThirdEdges) {
  // a = 8 A, b = 4 A, c = 6 A, dmin 2: h and k run to nint(4/2 + 1) = 3,
  // l to nint(6/2 + 1) = 4; the edge a bounds nothing.
  const korv::Cell_Type cell = cell_of(8, 4, 6);
  const auto all = Planes_Of_Zone_Axis(korv::Vec3i{{0, 1, 0}}, korv::Vec3i{{0, 0, 1}}, 0, 180, 2, cell);
  int hmax = 0, kmax = 0;
  bool has310 = false;
  for (const Zone_Plane& p : all) {
    hmax = std::max(hmax, p.hkl(1));
    kmax = std::max(kmax, std::abs(p.hkl(2)));
    has310 = has310 || p.hkl == korv::Vec3i{{3, 1, 0}};
  }
  EXPECT_EQ(hmax, 3);
  EXPECT_EQ(kmax, 3);
  EXPECT_TRUE(has310);
  // The zone [100] of (0 1 0): planes (0 k l) with l up to 4.
  int lmax = 0;
  for (const Zone_Plane& p : Planes_Of_Zone_Axis(korv::Vec3i{{0, 1, 0}}, korv::Vec3i{{1, 0, 0}}, 0, 180, 2, cell))
    lmax = std::max(lmax, std::abs(p.hkl(3)));
  EXPECT_EQ(lmax, 4);
}

TEST(TabulixZones, OptionElevenTranscript) {
  korv::set_crystal_cell(korv::Vec3f{{4, 4, 4}}, korv::Vec3f{{90, 90, 90}}, Current_Cell);
  Cell_Given = true;
  const Transcript t = Drive("1 0 0\n0 0 1\n100 120\n2\n\n\n", [] { Planes_At_Zone_Axis(); });
  for (const std::string* s : {&t.screen, &t.log}) {
    EXPECT_NE(s->find(" => List of planes intersecting (  1  0  0) at the zone axis: [  0  0  1]\n"), std::string::npos);
    EXPECT_NE(s->find("    #    1  (hkl):   1   3   0  Angle:  108.435 degrees\n"), std::string::npos);
    EXPECT_NE(s->find("    #    4  (hkl):   1  -3   0  Angle:  108.435 degrees\n"), std::string::npos);
    EXPECT_EQ(Count(*s, "  (hkl):"), 4);
  }
  const Transcript zero = Drive("1 0 0\n0 0 0\n\n\n", [] { Planes_At_Zone_Axis(); });
  EXPECT_EQ(Count(zero.screen, " -> Error in the indices ... retry!\n"), 1);
  const Transcript dmin = Drive("1 0 0\n0 0 1\n0 180\n0\n\n\n", [] { Planes_At_Zone_Axis(); });
  EXPECT_EQ(Count(dmin.screen, " -> Error in dmin ... retry!\n"), 1);
  EXPECT_EQ(dmin.log, "");
  // A negative dmin is no error: dmin = -1 gives K = L = nint(-4 + 1) = -3,
  // nothing to enumerate; dmin = -10 gives K = L = nint(-0.4 + 1) = 1, so
  // (0 1 0), (0 -1 0) at 90 and (1 1 0), (1 -1 0) at 135 degrees.
  const Transcript none = Drive("1 0 0\n0 0 1\n0 180\n-1\n\n\n", [] { Planes_At_Zone_Axis(); });
  EXPECT_EQ(Count(none.screen, "retry!"), 0);
  EXPECT_NE(none.log.find(" => List of planes intersecting (  1  0  0) at the zone axis: [  0  0  1]\n"),
            std::string::npos);
  EXPECT_EQ(Count(none.log, "  (hkl):"), 0);
  const Transcript wide = Drive("1 0 0\n0 0 1\n0 180\n-10\n\n\n", [] { Planes_At_Zone_Axis(); });
  EXPECT_EQ(Count(wide.log, "  (hkl):"), 4);
  EXPECT_NE(wide.log.find("    #    2  (hkl):   0  -1   0  Angle:   90.000 degrees\n"), std::string::npos);
  EXPECT_NE(wide.log.find("    #    4  (hkl):   1  -1   0  Angle:  135.000 degrees\n"), std::string::npos);
}

TEST(TabulixZones, ZonePlanesAndSpecialAngles) {
  korv::set_crystal_cell(korv::Vec3f{{4, 4, 4}}, korv::Vec3f{{90, 90, 90}}, Current_Cell);
  Cell_Given = true;
  // [001], d >= 2: (100), (010), (110), (1-10) and opposites, 28 pairs.
  // Face angle 90: each of the four directions with its two neighbours at
  // 90 degrees, counted once per pair: 8 pairs.
  const Transcript t = Drive("0 0 1\n\n1\n90\n0.5\n2\n\n\n", [] { Zone_Planes_Angles(); });
  const size_t table = t.screen.find("    ============    ============     ============     ==========\n");
  const size_t special = t.screen.find("    Special angles to compare with calculations\n");
  ASSERT_NE(table, std::string::npos);
  ASSERT_NE(special, std::string::npos);
  EXPECT_EQ(Count(t.screen.substr(table, special - table), "\n    "), 28);
  const std::string matches = t.screen.substr(special);
  EXPECT_EQ(Count(matches, "          90.0000          90.0000\n"), 8);
  EXPECT_EQ(Count(t.log, "          90.0000          90.0000\n"), 8);
  // No special angle: neither tolerance asked nor match heading.
  const Transcript none = Drive("0 0 1\n0\n2\n\n\n", [] { Zone_Planes_Angles(); });
  EXPECT_EQ(Count(none.screen, "Angular tolerance"), 0);
  EXPECT_EQ(Count(none.screen, "Special angles to compare"), 0);
  const Transcript bad = Drive("0 0 0\n0\n2\n\n\n", [] { Zone_Planes_Angles(); });
  EXPECT_EQ(Count(bad.screen, " => Problem in getting the basis in the reciprocal plane perpendicular to [  0  0  0]\n"), 1);
  const Transcript count = Drive("0 0 1\nx\n\n\n", [] { Zone_Planes_Angles(); });
  EXPECT_EQ(Count(count.screen, " -> Error in n_angles ... retry!\n"), 1);
}

}  // namespace tabulix_zones_test

}  // namespace tabulix
