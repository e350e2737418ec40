// Positions and atoms carried into a new cell, checked against positions
// worked out by hand: x' = (M^T)^-1 (x - o) for a row-convention matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "korv_crystallographic_symmetry.h"
#include "korv_geometry.h"
#include "korv_text.h"


namespace korv_geometry_settings_test {
using namespace korv;

// Checks both transformations against hand-worked coordinates, labels, multiplicities and
// occupancies, and then their failure paths. Small builders turn literal lists into the library's
// one-based, fixed-width records, and the expect helpers compare results with them. The error pair
// is module-wide and is not cleared by the calls under test, so tests that read it call
// Init_Err_Geometry first. The last test also works in its own temporary directory, because the
// debugging file has a relative name.
struct Labelled {
  std::string name;
  Vec3f x;
};

// room must be at least pts.size(), as the points are written without a check. An empty list with
// a larger room gives a blank target.
Point_Set_Type make_points(const std::vector<Labelled>& pts, int room) {
  Point_Set_Type p;
  int status = 0;
  Allocate_Point_Set(room, p, status);
  p.npoints = static_cast<int>(pts.size());
  for (int j = 1; j <= p.npoints; ++j) {
    p.name(j) = fixed_text(pts[static_cast<size_t>(j - 1)].name, 12);
    for (int i = 1; i <= 3; ++i) p.x(i, j) = pts[static_cast<size_t>(j - 1)].x(i);
  }
  return p;
}

// Distance between fractional triples modulo whole cells.
float wrapped(const Vec3f& a, const Vec3f& b) {
  float s = 0;
  for (int i = 1; i <= 3; ++i) {
    float d = a(i) - b(i);
    // Removing the nearest integer makes 0.99999 and 0 differ by 0.00001 instead of nearly 1, so
    // rounding at the cell edge does not fail a comparison.
    d -= std::round(d);
    s += std::fabs(d);
  }
  return s;
}

// Coordinates are compared without wrapping, so this also checks the reduction into the cell:
// -0.25 would not pass for 0.75.
void expect_point(const Point_Set_Type& p, int j, const std::string& name, const Vec3f& x) {
  EXPECT_EQ(trimmed(p.name(j)), name) << j;
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(p.x(i, j), x(i), 1e-5) << name << " " << i;
}

// The arrays get at least one entry, so labels(1) exists even when xs is empty and mult is 0.
Atom_Positions_Type orbit_atom(const std::string& label, const std::vector<Vec3f>& xs) {
  Atom_Positions_Type a;
  a.mult = static_cast<int>(xs.size());
  a.labels = Array1<std::string>(std::max(a.mult, 1), blank_text(20));
  a.labels(1) = fixed_text(label, 20);
  a.x = Array2<float>(3, std::max(a.mult, 1), 0.0f);
  for (int j = 1; j <= a.mult; ++j)
    for (int i = 1; i <= 3; ++i) a.x(i, j) = xs[static_cast<size_t>(j - 1)](i);
  return a;
}

Atom_Positions_List_Type orbit_list(const std::vector<Atom_Positions_Type>& atoms) {
  Atom_Positions_List_Type l;
  l.natoms = static_cast<int>(atoms.size());
  l.atom = Array1<Atom_Positions_Type>(l.natoms);
  for (int i = 1; i <= l.natoms; ++i) l.atom(i) = atoms[static_cast<size_t>(i - 1)];
  return l;
}

struct Expected_Atom {
  std::string label;
  Vec3f x;
  int mult;
  float occ;
};

void expect_atoms(const Atom_List_Type& r, const std::vector<Expected_Atom>& e) {
  // A fatal assertion leaves only this helper, not the calling test, but it keeps the loop from
  // indexing past the end of e.
  ASSERT_EQ(r.natoms, static_cast<int>(e.size()));
  for (int i = 1; i <= r.natoms; ++i) {
    const Expected_Atom& x = e[static_cast<size_t>(i - 1)];
    // Compared at the full width of 20, so the padding is checked as well.
    EXPECT_EQ(r.atom(i).label, fixed_text(x.label, 20)) << i;
    EXPECT_LT(wrapped(r.atom(i).x, x.x), 1e-5) << x.label;
    EXPECT_EQ(r.atom(i).mult, x.mult) << x.label;
    EXPECT_NEAR(r.atom(i).occ, x.occ, 1e-6) << x.label;
  }
}

const Mat3f kIdentity = Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});

TEST(GeometrySettings, NewCellPositionsByHand) {
  // Same cell: reduced once, whole-cell repeats dropped, labels name_n.
  Point_Set_Type src = make_points({{"O1", {{0.2f, 0.3f, 0.4f}}}, {"O2", {{-0.25f, 0.5f, 1.0f}}},
                                    {"O3", {{1.2f, 0.3f, 0.4f}}}},
                                   3);
  Point_Set_Type tgt = make_points({}, 40);
  tgt.tag(1) = 5;
  int fail = -1;
  // Identity gives lo = 0 and hi = 1 on each axis, so 3 points times 8 translations make 24
  // candidates, of which 2 remain. O3 at x = 1.2 reduces to O1 and is dropped.
  Get_New_Cell_Positions(kIdentity, Vec3f{}, src, tgt, fail);
  EXPECT_EQ(fail, 0);
  ASSERT_EQ(tgt.npoints, 2);
  expect_point(tgt, 1, "O1_1", Vec3f{{0.2f, 0.3f, 0.4f}});
  expect_point(tgt, 2, "O2_2", Vec3f{{0.75f, 0.5f, 0.0f}});
  EXPECT_EQ(tgt.tag(1), 5);  // tags untouched

  // a' = 2a: x' = (x/2, y, z) and (x/2 + 1/2, y, z).
  Point_Set_Type one = make_points({{"X", {{0.3f, 0.1f, 0.2f}}}}, 1);
  // tgt is reused without clearing; the call restarts its count from 0.
  Get_New_Cell_Positions(Mat3f::from_rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{}, one, tgt, fail);
  EXPECT_EQ(fail, 0);
  ASSERT_EQ(tgt.npoints, 2);
  expect_point(tgt, 1, "X_1", Vec3f{{0.15f, 0.1f, 0.2f}});
  expect_point(tgt, 2, "X_2", Vec3f{{0.65f, 0.1f, 0.2f}});

  // a' = a + b, b' = -a + b, origin (1/2, 0, 0): (M^T)^-1 = [[1,1,0],[-1,1,0],
  // [0,0,2]]/2, so (0.1,0.2,0.3) - o = (-0.4,0.2,0.3) -> (-0.1,0.3,0.3), and
  // the image shifted by a -> (0.4,-0.2,0.3).  Volume 2: two positions.
  Get_New_Cell_Positions(Mat3f::from_rows({{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}), Vec3f{{0.5f, 0, 0}},
                         make_points({{"Y", {{0.1f, 0.2f, 0.3f}}}}, 1), tgt, fail);
  ASSERT_EQ(tgt.npoints, 2);
  std::vector<Vec3f> want{{{0.9f, 0.3f, 0.3f}}, {{0.4f, 0.8f, 0.3f}}};
  // Which position comes first depends on the order of the translation loops, so each wanted point
  // must match exactly one stored column, in either order.
  for (const Vec3f& w : want) {
    int hits = 0;
    for (int j = 1; j <= 2; ++j) hits += wrapped(Vec3f{{tgt.x(1, j), tgt.x(2, j), tgt.x(3, j)}}, w) < 1e-5f;
    EXPECT_EQ(hits, 1);
  }

  // A negative element: b' = -a + b; same volume, one position (0.9, 0.6, 0.2).
  Get_New_Cell_Positions(Mat3f::from_rows({{1, 0, 0}, {-1, 1, 0}, {0, 0, 1}}), Vec3f{},
                         make_points({{"Z", {{0.3f, 0.6f, 0.2f}}}}, 1), tgt, fail);
  // Solving x = x' - y' and y = y' for (0.3, 0.6) gives y' = 0.6 and x' = 0.9.
  ASSERT_EQ(tgt.npoints, 1);
  expect_point(tgt, 1, "Z_1", Vec3f{{0.9f, 0.6f, 0.2f}});
}

TEST(GeometrySettings, NewCellLabelsCountsAndCapacity) {
  Point_Set_Type one = make_points({{"P", {{0.5f, 0.1f, 0.2f}}}}, 1);
  Point_Set_Type tgt = make_points({}, 100);
  int fail = -1;
  const Mat3f hundred = Mat3f::from_rows({{100, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  Get_New_Cell_Positions(hundred, Vec3f{}, one, tgt, fail);
  EXPECT_EQ(fail, 0);
  ASSERT_EQ(tgt.npoints, 100);
  // The translation along a is the outermost loop, so label n belongs to shift n - 1, and shift
  // 100 wraps onto the first point. The chosen n lie where the number gains a digit.
  for (int n : {1, 9, 10, 99, 100}) expect_point(tgt, n, "P_" + std::to_string(n), Vec3f{{(0.5f + (n - 1)) / 100, 0.1f, 0.2f}});
  // A target too small: filled to its room, reported, nothing written past it.
  Init_Err_Geometry();
  Point_Set_Type small = make_points({}, 30);
  Get_New_Cell_Positions(hundred, Vec3f{}, one, small, fail);
  // The 31st distinct position is the one that finds no room.
  EXPECT_EQ(fail, 2);
  EXPECT_EQ(small.npoints, 30);
  EXPECT_TRUE(Geometry_Error_Flag);
  Init_Err_Geometry();
  // Singular matrix: failure 1, target untouched.
  Point_Set_Type before = tgt;
  // The second row is twice the first, so the determinant is 0. fail still holds 2 from the call
  // before, which shows that the code is set afresh.
  Get_New_Cell_Positions(Mat3f::from_rows({{1, 0, 0}, {2, 0, 0}, {0, 0, 1}}), Vec3f{}, one, tgt, fail);
  EXPECT_EQ(fail, 1);
  EXPECT_EQ(tgt.npoints, before.npoints);
  EXPECT_TRUE(tgt.x == before.x);
  EXPECT_TRUE(tgt.name == before.name);
}

// Cubic perovskite-like content (Pm-3m: Zr 1a, O 3d) in the cell 2a x a x a
// of P m m m.  By hand: Zr -> (0,0,0) 1a and (1/2,0,0) 1b; O -> (1/4,0,0) and
// (3/4,0,0) one orbit 2i, then (0,1/2,0), (0,0,1/2), (1/2,1/2,0), (1/2,0,1/2),
// each a site of multiplicity 1.  Occupancy = mult / 8.
TEST(GeometrySettings, DoubledCellSplitsAtomsByOrbit) {
  Space_Group_Type pmmm;
  Set_SpaceGroup("P m m m", pmmm);
  ASSERT_EQ(pmmm.Multiplicity, 8);
  Atom_Positions_List_Type atoms =
      orbit_list({orbit_atom("Zr_1", {{{0, 0, 0}}}),
                  orbit_atom("O", {{{0.5f, 0, 0}}, {{0, 0.5f, 0}}, {{0, 0, 0.5f}}})});
  const std::vector<Expected_Atom> expected{
      {"Zr", {{0, 0, 0}}, 1, 0.125f},         {"Zra", {{0.5f, 0, 0}}, 1, 0.125f},
      {"O", {{0.25f, 0, 0}}, 2, 0.25f},       {"Oa", {{0, 0.5f, 0}}, 1, 0.125f},
      {"Ob", {{0, 0, 0.5f}}, 1, 0.125f},      {"Oc", {{0.5f, 0.5f, 0}}, 1, 0.125f},
      {"Od", {{0.5f, 0, 0.5f}}, 1, 0.125f}};
  const Mat3f twice = Mat3f::from_rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  // The matrix is diagonal and equals its transpose, so both conventions must give the same atoms.
  // The empty string stands for leaving the argument out.
  for (const char* kind : {"", "it", "IT"}) {
    Init_Err_Geometry();
    Atom_List_Type result;
    if (*kind)
      Set_New_Group_Atoms(pmmm, atoms, twice, Vec3f{}, result, kind);
    else
      Set_New_Group_Atoms(pmmm, atoms, twice, Vec3f{}, result);
    EXPECT_FALSE(Geometry_Error_Flag);
    SCOPED_TRACE(kind);
    expect_atoms(result, expected);
  }
}

// The same lattice, group P4/mmm a subgroup of Pm-3m: 3d splits into 2f
// (1/2,0,0),(0,1/2,0) and 1b (0,0,1/2).  And a non-symmetric matrix given
// in both conventions, P1, origin (1/2,0,0): the positions of the first test.
TEST(GeometrySettings, SubgroupAndBothConventions) {
  Space_Group_Type p4;
  Set_SpaceGroup("P 4/m m m", p4);
  Atom_List_Type result;
  Set_New_Group_Atoms(p4, orbit_list({orbit_atom("O1_1", {{{0.5f, 0, 0}}, {{0, 0.5f, 0}}, {{0, 0, 0.5f}}})}),
                      kIdentity, Vec3f{}, result);
  // The group has order 16, so the occupancies are 2/16 and 1/16. The label O1_1 loses its suffix
  // before the orbit letter is added.
  expect_atoms(result, {{"O1", {{0.5f, 0, 0}}, 2, 0.125f}, {"O1a", {{0, 0, 0.5f}}, 1, 0.0625f}});

  Space_Group_Type p1;
  Set_SpaceGroup("P 1", p1);
  const Mat3f rows = Mat3f::from_rows({{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}});
  Mat3f cols{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) cols(i, j) = rows(j, i);
  // The order is fixed here, unlike in the first test, because the unshifted image is stored
  // before the shifted ones. Volume 2 in P1 gives two orbits of multiplicity 1, each with
  // occupancy 1/1.
  const std::vector<Expected_Atom> want{{"X", {{0.9f, 0.3f, 0.3f}}, 1, 1.0f}, {"Xa", {{0.4f, 0.8f, 0.3f}}, 1, 1.0f}};
  auto list = orbit_list({orbit_atom("X", {{{0.1f, 0.2f, 0.3f}}})});
  Set_New_Group_Atoms(p1, list, rows, Vec3f{{0.5f, 0, 0}}, result);
  expect_atoms(result, want);
  Set_New_Group_Atoms(p1, list, cols, Vec3f{{0.5f, 0, 0}}, result, "it");
  expect_atoms(result, want);
  Set_New_Group_Atoms(p1, list, cols, Vec3f{{0.5f, 0, 0}}, result, "It");  // row convention
  EXPECT_EQ(result.natoms, 2);
  // Read as rows, cols takes (-0.4, 0.2, 0.3) to (-0.3, -0.1, 0.3), that is (0.7, 0.9, 0.3), which
  // lies 0.2 + 0.4 = 0.6 from the wanted point.
  EXPECT_GT(wrapped(result.atom(1).x, want[0].x), 1e-3f);
}

TEST(GeometrySettings, LabelsAndLetters) {
  Space_Group_Type p1;
  Set_SpaceGroup("P 1", p1);
  // 28 distinct positions: 28 orbits in P1, letters a..z then a again.
  std::vector<Vec3f> xs;
  // P1 has no operation linking these points, and the steps of 0.01 are not whole cells, so each
  // point forms its own orbit.
  for (int k = 0; k < 28; ++k) xs.push_back(Vec3f{{0.01f * k, 0.3f, 0.4f}});
  Atom_List_Type result;
  Set_New_Group_Atoms(p1, orbit_list({orbit_atom("Fe1", xs)}), kIdentity, Vec3f{}, result);
  ASSERT_EQ(result.natoms, 28);
  EXPECT_EQ(trimmed(result.atom(1).label), "Fe1");
  EXPECT_EQ(trimmed(result.atom(2).label), "Fe1a");
  EXPECT_EQ(trimmed(result.atom(27).label), "Fe1z");
  EXPECT_EQ(trimmed(result.atom(28).label), "Fe1a");
  // Atoms 2 and 28 share a label, so the coordinate shows that the last one really is the point k
  // = 27.
  EXPECT_NEAR(result.atom(28).x(1), 0.27f, 1e-6);
  // Leading "_": blank base; 15 characters: cut to 12; multiplicity 0: one
  // atom at the origin.
  Set_New_Group_Atoms(p1,
                      orbit_list({orbit_atom("_x", {{{0.1f, 0.1f, 0.1f}}, {{0.2f, 0.1f, 0.1f}}}),
                                  orbit_atom("ABCDEFGHIJKLMNO", {{{0.3f, 0.3f, 0.3f}}}), orbit_atom("Q", {})}),
                      kIdentity, Vec3f{}, result);
  // The two points of the first atom give two orbits, and the other atoms give one each: 2 + 1 +
  // 1.
  ASSERT_EQ(result.natoms, 4);
  EXPECT_EQ(result.atom(1).label, blank_text(20));
  // The blank base trims to nothing, leaving the orbit letter as the whole label.
  EXPECT_EQ(trimmed(result.atom(2).label), "a");
  EXPECT_EQ(trimmed(result.atom(3).label), "ABCDEFGHIJKL");
  EXPECT_EQ(trimmed(result.atom(4).label), "Q");
  EXPECT_EQ(result.atom(4).x, (Vec3f{{0, 0, 0}}));
}

TEST(GeometrySettings, FailuresAndDebuggingFile) {
  namespace fs = std::filesystem;
  const fs::path here = fs::current_path();
  // The process id keeps test runs going on at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("korv_settings_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  Space_Group_Type p1;
  Set_SpaceGroup("P 1", p1);
  Atom_List_Type result;
  // Starting with three atoms makes the later count of 0 show that the failing call emptied the
  // list.
  Allocate_Atom_List(3, result);
  auto list = orbit_list({orbit_atom("O1", {{{0.5f, 0, 0}}})});

  Init_Err_Geometry();
  Set_New_Group_Atoms(p1, list, Mat3f::from_rows({{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}), Vec3f{}, result, std::nullopt,
                      true);
  EXPECT_TRUE(Geometry_Error_Flag);
  EXPECT_EQ(Geometry_Error_Message, fixed_text("Inversion Matrix Failed on: Change_Setting_SG", 150));
  EXPECT_EQ(result.natoms, 0);
  // Debugging was requested, yet no file may appear, because the inversion fails before the log is
  // opened.
  EXPECT_FALSE(fs::exists("similar_debug.lis"));

  Init_Err_Geometry();
  Set_New_Group_Atoms(p1, orbit_list({}), kIdentity, Vec3f{}, result);
  EXPECT_TRUE(Geometry_Error_Flag);
  // With no atoms the largest multiplicity stays 0, so the per-atom limit printed in the
  // eight-wide field is 0.
  EXPECT_EQ(Geometry_Error_Message, fixed_text(" Error allocating PL for        0 values", 150));
  EXPECT_EQ(result.natoms, 0);

  // Debugging on, a' = 2a: two heading lines, an empty line, one line per
  // stored position: (1/2,0,0) -> (1/4,0,0) and, shifted by a, (3/4,0,0).
  Init_Err_Geometry();
  Set_New_Group_Atoms(p1, list, Mat3f::from_rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{}, result, std::nullopt,
                      true);
  EXPECT_FALSE(Geometry_Error_Flag);
  EXPECT_EQ(result.natoms, 2);
  // The log can be read at once because the call closes it before returning.
  std::ifstream in("similar_debug.lis");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // The label is padded to 12 characters. Both lines show the same old position, since the log
  // prints the unshifted image even when the result comes from a shifted one.
  const std::vector<std::string> want{
      "  Debugging SIMILAR calculations  ", "  ============================== ", "",
      "   1  Atom: O1           at (  0.5000  0.0000  0.0000) trasform to (  0.2500  0.0000  0.0000)",
      "   2  Atom: O1           at (  0.5000  0.0000  0.0000) trasform to (  0.7500  0.0000  0.0000)"};
  EXPECT_EQ(lines, want);
  in.close();
  // The working directory is restored before the temporary one is removed, so the process is never
  // left in a deleted directory. Checks in this test are all EXPECT, so a failed one still gets
  // here.
  fs::current_path(here);
  fs::remove_all(dir);
  Init_Err_Geometry();
}

}  // namespace korv_geometry_settings_test
