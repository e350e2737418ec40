// Tests of the two-fold axes, crystal family, zone basis and conventional
// cell.  Expected axis counts are those of the lattice point groups (cubic
// m-3m has 9 two-fold axes, 6/mmm 7, 4/mmm 5, mmm 3, -3m 3, 2/m 1; cf.
// International Tables Vol. A, 9.1 and Le Page 1982); the conventional cells
// of the 14 Bravais lattices are built by hand, taken to a primitive cell,
// skewed, Niggli-reduced and recovered, and the returned matrix is checked
// by carrying the reduced metric onto the conventional one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

#include "korv_crystal_metrics.h"
#include "korv_math_3d.h"
#include "korv_text.h"

namespace korv {
namespace korv_crystal_metrics_lattice_test {

Cell_Type make_cell(float a, float b, float c, float al, float be, float ga) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{a, b, c}}, Vec3f{{al, be, ga}}, cell);
  return cell;
}

struct AxesCase {
  const char* name;
  float p[6];
  int n_axes;
};

// Primitive cells of each lattice family.
TEST(TwofoldAxes, CountsOfTheLatticeFamilies) {
  // Rhombohedral primitive cell of hexagonal axes a = 3, c = 9: the vectors
  // (2a + b + c)/3 etc. give a_r^2 = a^2/3 + c^2/9 and
  // a_r^2 cos(alpha_r) = c^2/9 - a^2/6.
  const float ar2 = 9.0f / 3.0f + 81.0f / 9.0f;
  const float alr = static_cast<float>(std::acos((81.0 / 9.0 - 9.0 / 6.0) / ar2) * 57.29577951308232);
  const AxesCase cases[] = {
      {"cubic", {4, 4, 4, 90, 90, 90}, 9},
      {"hexagonal", {3, 3, 5, 90, 90, 120}, 7},
      {"tetragonal", {3, 3, 5, 90, 90, 90}, 5},
      {"orthorhombic", {3, 4, 5, 90, 90, 90}, 3},
      {"rhombohedral", {std::sqrt(ar2), std::sqrt(ar2), std::sqrt(ar2), alr, alr, alr}, 3},
      {"monoclinic", {5, 4, 6, 90, 105, 90}, 1},
      {"triclinic", {5, 6, 7, 80, 95, 105}, 0},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    const Cell_Type cell = make_cell(cs.p[0], cs.p[1], cs.p[2], cs.p[3], cs.p[4], cs.p[5]);
    Twofold_Axes_List_Type t;
    t.n_axes = 99;
    get_twofold_axes(cell, 3.0f, t);
    EXPECT_EQ(t.n_axes, cs.n_axes);
    EXPECT_EQ(t.ang_tol, 3.0f);
    for (int n = 2; n <= t.n_axes; ++n) EXPECT_LE(t.axis_len(n - 1), t.axis_len(n));
    for (int n = 1; n <= t.n_axes; ++n) {
      // Cartesian vector, indices and length agree with the cell.
      const Vec3f d{{static_cast<float>(t.dir_idx(1, n)), static_cast<float>(t.dir_idx(2, n)),
                     static_cast<float>(t.dir_idx(3, n))}};
      EXPECT_NEAR(veclength(cell.Cr_Orth_cel, d), t.axis_len(n), 1e-4f);
      EXPECT_LE(t.dev_ang(n), 3.0f);
      const int m = std::abs(t.dir_idx(1, n) * t.rec_idx(1, n) + t.dir_idx(2, n) * t.rec_idx(2, n) +
                             t.dir_idx(3, n) * t.rec_idx(3, n));
      EXPECT_EQ(m, t.idx_dot(n));
    }
    for (int n = t.n_axes + 1; n <= 12; ++n) EXPECT_EQ(t.axis_len(n), 0.0f);
  }
}

TEST(TwofoldAxes, PrimitiveCubicListsEdgesThenFaceDiagonals) {
  Twofold_Axes_List_Type t;
  get_twofold_axes(make_cell(4, 4, 4, 90, 90, 90), 3.0f, t);
  ASSERT_EQ(t.n_axes, 9);
  std::set<std::array<int, 3>> edges, diagonals;
  for (int n = 1; n <= 9; ++n) {
    const std::array<int, 3> d{t.dir_idx(1, n), t.dir_idx(2, n), t.dir_idx(3, n)};
    (n <= 3 ? edges : diagonals).insert(d);
    EXPECT_NEAR(t.axis_len(n), n <= 3 ? 4.0f : 4.0f * std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(t.dev_ang(n), 0.0f, 1e-3f);
  }
  EXPECT_EQ(edges, (std::set<std::array<int, 3>>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_EQ(diagonals,
            (std::set<std::array<int, 3>>{{1, 1, 0}, {1, -1, 0}, {1, 0, 1}, {1, 0, -1}, {0, 1, 1}, {0, 1, -1}}));
}

TEST(TwofoldAxes, SearchStopsAtTwelveAxes) {
  // A loose tolerance admits far more than twelve directions of a cubic cell.
  Twofold_Axes_List_Type t;
  get_twofold_axes(make_cell(4, 4, 4, 90, 90, 90), 30.0f, t);
  EXPECT_EQ(t.n_axes, 12);
  for (int n = 2; n <= 12; ++n) EXPECT_LE(t.axis_len(n - 1), t.axis_len(n));
}

TEST(CrystalFamily, TableOfCells) {
  struct Case {
    float p[6];
    const char* family;
    const char* symbol;
    const char* system;
  };
  const Case cases[] = {
      {{5, 5, 5, 70, 70, 70}, "Hexagonal", "h", "Trigonal"},
      {{4, 6, 6, 90, 90, 90}, "Orthorhombic", "o", "Orthorhombic"},
      {{4, 5, 6, 80, 90, 90}, "Triclinic", "a", "Triclinic"},
      {{4, 5, 6, 80, 85, 95}, "Triclinic", "a", "Triclinic"},
      {{3, 3, 5, 90, 90, 120}, "Hexagonal", "h", "Hexagonal"},
      {{3, 4, 5, 90, 100, 90}, "Monoclinic", "m", "Monoclinic"},
      {{3, 4, 5, 90, 90, 100}, "Monoclinic", "m", "Monoclinic"},
      {{3, 3, 5, 90, 90, 90}, "Tetragonal", "t", "Tetragonal"},
      {{4, 4, 4, 90, 90, 90}, "Cubic", "c", "Cubic"},
      {{4, 6, 4, 90, 90, 90}, nullptr, nullptr, nullptr},
      {{3, 4, 5, 90, 90, 120}, nullptr, nullptr, nullptr},
      {{3, 4, 5, 80, 90, 80}, nullptr, nullptr, nullptr},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(testing::Message() << cs.p[0] << " " << cs.p[1] << " " << cs.p[2] << " " << cs.p[3] << " "
                                    << cs.p[4] << " " << cs.p[5]);
    const Cell_Type cell = make_cell(cs.p[0], cs.p[1], cs.p[2], cs.p[3], cs.p[4], cs.p[5]);
    std::string family(20, 'x'), symbol(1, 'x'), system(20, 'x');
    init_err_crys();
    get_cryst_family(cell, family, symbol, system);
    EXPECT_EQ(family.size(), 20u);
    if (cs.family) {
      EXPECT_FALSE(Crys_Error_Flag);
      EXPECT_EQ(trimmed(family), cs.family);
      EXPECT_EQ(trimmed(symbol), cs.symbol);
      EXPECT_EQ(trimmed(system), cs.system);
    } else {
      EXPECT_TRUE(Crys_Error_Flag);
      EXPECT_EQ(trimmed(Crys_Error_Message), " Error obtaining Crystal Familiy");
      EXPECT_EQ(len_trim(family) + len_trim(symbol) + len_trim(system), 0);
    }
  }
}

TEST(ZoneBasis, ShortestVectorsOfZoneAndPlane) {
  const Cell_Type cubic = make_cell(4, 4, 4, 90, 90, 90);
  Zone_Basis_Type z;
  bool ok = false;
  get_basis_from_uvw(1.0f, Vec3i{{0, 0, 1}}, cubic, z, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(z.uvw, (Vec3i{{0, 0, 1}}));
  EXPECT_EQ(z.basis_x, (Vec3i{{1, 0, 0}}));
  EXPECT_EQ(z.basis_y, (Vec3i{{0, 1, 0}}));

  // Direct vectors in the plane (1 1 1) of a cubic cell: the shortest are
  // the six <1 -1 0>, of length 4 sqrt(2), at 60 or 120 degrees.
  get_basis_from_uvw(6.0f, Vec3i{{1, 1, 1}}, cubic, z, ok, "direct");
  EXPECT_TRUE(ok);
  for (const Vec3i& h : {z.basis_x, z.basis_y}) {
    EXPECT_EQ(h(1) + h(2) + h(3), 0);
    EXPECT_EQ(h(1) * h(1) + h(2) * h(2) + h(3) * h(3), 2);
  }
  EXPECT_NE(z.basis_x, z.basis_y);
  EXPECT_NE(z.basis_x, (Vec3i{{-z.basis_y(1), -z.basis_y(2), -z.basis_y(3)}}));

  // Zone [1 1 0] of a tetragonal cell a = 3, c = 6: in-zone reflections
  // (h -h l); shortest reciprocal vectors (0 0 1) (|c*| = 1/6) then (1 -1 0)
  // (sqrt(2)/3).
  get_basis_from_uvw(0.5f, Vec3i{{1, 1, 0}}, make_cell(3, 3, 6, 90, 90, 90), z, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(z.basis_x, (Vec3i{{0, 0, 1}}));
  EXPECT_EQ(std::abs(z.basis_y(1)), 1);
  EXPECT_EQ(z.basis_y(1) + z.basis_y(2), 0);
  EXPECT_EQ(z.basis_y(3), 0);

  // No vector is examined for a zero axis or a limit that is not positive.
  for (float dmin : {1.0f, 0.0f, -1.0f}) {
    const Vec3i uvw = dmin > 0.0f ? Vec3i{{0, 0, 0}} : Vec3i{{0, 0, 1}};
    ok = true;
    get_basis_from_uvw(dmin, uvw, cubic, z, ok);
    EXPECT_FALSE(ok) << dmin;
    EXPECT_EQ(z.basis_x, (Vec3i{{71, 121, 113}}));
  }
}

// Metric M G M^T of the rows of an integer matrix, in double.
double metric_of(const Cell_Type& c, const Mat3i& m, int i, int j) {
  double s = 0.0;
  for (int k = 1; k <= 3; ++k)
    for (int l = 1; l <= 3; ++l) s += m(i, k) * static_cast<double>(c.GD(k, l)) * m(j, l);
  return s;
}

struct BravaisCase {
  const char* name;
  char centring;  // letter for get_primitive_cell
  float p[6];     // conventional cell, in the order the routine returns it
  const char* message;
  const char* alt_message;  // the other rhombohedral setting
  int det;
};

const BravaisCase kBravais[] = {
    {"cP", 'P', {4, 4, 4, 90, 90, 90}, "Cubic, Primitive cell", nullptr, 1},
    {"cI", 'I', {4, 4, 4, 90, 90, 90}, "Cubic, I-centred cell", nullptr, 2},
    {"cF", 'F', {4, 4, 4, 90, 90, 90}, "Cubic, F-centred cell", nullptr, 4},
    {"hP", 'P', {3, 3, 5, 90, 90, 120}, "Hexagonal, Primitive cell", nullptr, 1},
    {"hR", 'R', {3, 3, 9, 90, 90, 120}, "Rhombohedral, obverse setting cell", "Rhombohedral, reverse setting cell", 3},
    {"tP", 'P', {3, 3, 5, 90, 90, 90}, "Tetragonal, Primitive cell", nullptr, 1},
    {"tI", 'I', {3, 3, 5, 90, 90, 90}, "Tetragonal, I-centred cell", nullptr, 2},
    {"oP", 'P', {3, 4, 5, 90, 90, 90}, "Orthorhombic, Primitive cell", nullptr, 1},
    {"oA", 'A', {3, 4, 5, 90, 90, 90}, "Orthorhombic, A-centred cell", nullptr, 2},
    {"oC", 'C', {3, 4, 5, 90, 90, 90}, "Orthorhombic, C-centred cell", nullptr, 2},
    {"oI", 'I', {3, 4, 5, 90, 90, 90}, "Orthorhombic, I-centred cell", nullptr, 2},
    {"oF", 'F', {3, 4, 5, 90, 90, 90}, "Orthorhombic, F-centred cell", nullptr, 4},
    {"mP", 'P', {5, 4, 6, 90, 105, 90}, "Monoclinic, primitive cell", nullptr, 1},
    {"mC", 'C', {5, 4, 6, 90, 105, 90}, "Monoclinic, C-centred cell", nullptr, 2},
};

TEST(ConventionalCell, BravaisLatticesRecoveredFromReducedCells) {
  const Mat3f skew = Mat3f::from_rows({{1, 1, 0}, {0, 1, 0}, {1, -1, 1}});
  for (const auto& cs : kBravais) {
    SCOPED_TRACE(cs.name);
    const Cell_Type conv = make_cell(cs.p[0], cs.p[1], cs.p[2], cs.p[3], cs.p[4], cs.p[5]);
    Cell_Type prim, skewed, reduced;
    Mat3f pm;
    get_primitive_cell(std::string(1, cs.centring), conv, prim, pm);
    change_setting_cell(prim, skew, skewed);
    niggli_cell_type(skewed, nullptr, &reduced);
    ASSERT_FALSE(Crys_Error_Flag);
    Twofold_Axes_List_Type axes;
    get_twofold_axes(reduced, 3.0f, axes);
    Cell_Type cell;
    Mat3i tr;
    std::string message(64, ' ');
    bool ok = false;
    get_conventional_cell(axes, cell, tr, message, ok);
    ASSERT_TRUE(ok) << trimmed(message);
    EXPECT_EQ(message.size(), 64u);
    if (cs.alt_message)
      EXPECT_TRUE(trimmed(message) == cs.message || trimmed(message) == cs.alt_message) << trimmed(message);
    else
      EXPECT_EQ(trimmed(message), cs.message);
    EXPECT_EQ(determ_a_i(tr), cs.det);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(cell.cell_len(i), cs.p[i - 1], 2e-3f) << "length " << i;
      EXPECT_NEAR(cell.cell_ang(i), cs.p[i + 2], 2e-2f) << "angle " << i;
    }
    // tr carries the reduced metric onto the conventional one.
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(metric_of(reduced, tr, i, j), conv.GD(i, j), 2e-3) << i << "," << j;
  }
}

// Monoclinic records built by hand on an orthogonal frame.
Twofold_Axes_List_Type monoclinic_record(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& axis,
                                         const Vec3i& idx, float tol) {
  Twofold_Axes_List_Type t;
  t.n_axes = 1;
  t.ang_tol = tol;
  t.a_cart = a;
  t.b_cart = b;
  t.c_cart = c;
  for (int i = 1; i <= 3; ++i) {
    t.cart_axes(i, 1) = axis(i);
    t.dir_idx(i, 1) = idx(i);
  }
  t.axis_len(1) = std::sqrt(axis(1) * axis(1) + axis(2) * axis(2) + axis(3) * axis(3));
  return t;
}

TEST(ConventionalCell, MonoclinicWithLongEdgeKeepsShortestDirections) {
  // c = 50 much longer than the axis b: every [u v w] with w != 0 is within
  // 3 degrees of perpendicular to b: 103 directions, against 48 kept.  [0 0 1]
  // comes late in the search, after 48 others, and must still be chosen as
  // c (length 50, not 50.01 of [1 0 1]).
  const auto t = monoclinic_record(Vec3f{{1, 0, 0}}, Vec3f{{0, 1.5f, 0}}, Vec3f{{0, 0, 50}}, Vec3f{{0, 1.5f, 0}},
                                   Vec3i{{0, 1, 0}}, 3.0f);
  Cell_Type cell;
  Mat3i tr;
  std::string message(64, ' ');
  bool ok = false;
  get_conventional_cell(t, cell, tr, message, ok);
  ASSERT_TRUE(ok) << trimmed(message);
  EXPECT_EQ(trimmed(message), "Monoclinic, primitive cell");
  EXPECT_NEAR(cell.cell_len(1), 1.0f, 1e-5f);
  EXPECT_NEAR(cell.cell_len(2), 1.5f, 1e-5f);
  EXPECT_NEAR(cell.cell_len(3), 50.0f, 1e-3f);
  EXPECT_EQ(determ_a_i(tr), 1);
}

TEST(ConventionalCell, MonoclinicWithoutTwoPerpendicularDirectionsFails) {
  // Axis (1 7 0) on a unit frame with a 0.5 degree tolerance: only [0 0 1]
  // is perpendicular within the search range, so there is no a-c plane.
  const auto t = monoclinic_record(Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}, Vec3f{{0, 0, 1}}, Vec3f{{1, 7, 0}},
                                   Vec3i{{1, 7, 0}}, 0.5f);
  Cell_Type cell = make_cell(2, 2, 2, 90, 90, 90);
  const Cell_Type before = cell;
  Mat3i tr;
  std::string message(64, ' ');
  bool ok = true;
  get_conventional_cell(t, cell, tr, message, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(trimmed(message), "Monoclinic cell: no a-c plane found!");
  EXPECT_EQ(cell, before);
}

TEST(ConventionalCell, TetragonalPairsSharingOneAxisFail) {
  // Five axes on a unit frame in which only (1, 2) and (1, 3) are at 45
  // degrees: both pairs give axis 1 as the shorter vector, so a and b would
  // coincide (det 0).  This is reported as a failure, not a cell.
  Twofold_Axes_List_Type t;
  t.n_axes = 5;
  t.a_cart = Vec3f{{1, 0, 0}};
  t.b_cart = Vec3f{{0, 1, 0}};
  t.c_cart = Vec3f{{0, 0, 1}};
  const float cart[5][3] = {{1, 0, 0}, {1, 1, 0}, {1, -1, 0}, {0, 0, 3}, {0, 2.4f, 3.2f}};
  const int idx[5][3] = {{1, 0, 0}, {1, 1, 0}, {1, -1, 0}, {0, 0, 1}, {0, 1, 1}};
  for (int n = 1; n <= 5; ++n) {
    for (int i = 1; i <= 3; ++i) {
      t.cart_axes(i, n) = cart[n - 1][i - 1];
      t.dir_idx(i, n) = idx[n - 1][i - 1];
    }
    t.axis_len(n) = std::sqrt(cart[n - 1][0] * cart[n - 1][0] + cart[n - 1][1] * cart[n - 1][1] +
                              cart[n - 1][2] * cart[n - 1][2]);
  }
  Cell_Type cell = make_cell(2, 2, 2, 90, 90, 90);
  const Cell_Type before = cell;
  Mat3i tr;
  std::string message(64, ' ');
  bool ok = true;
  get_conventional_cell(t, cell, tr, message, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(trimmed(message), "Error in tetragonal cell");
  EXPECT_EQ(cell, before);
}

// Three axes that are not mutually perpendicular, on a hexagonal frame
// a = b = 1, c = 2, gamma = 120 (Cartesian a along x, b at 120 degrees in
// the x-y plane, c along z).
TEST(ConventionalCell, ThreeObliqueAxesTakeTheTrigonalRoute) {
  const float h = std::sqrt(3.0f) / 2.0f;
  const Vec3f a{{1, 0, 0}}, b{{-0.5f, h, 0}}, c{{0, 0, 2}};
  const struct {
    const char* name;
    float cart[3][3];
    int idx[3][3];
    bool ok;
    const char* message;
  } cases[] = {
      // [1 0 0], [0 1 0] and [1 1 0] in the plane of a and b: a and b at 120
      // degrees, and [0 0 1] the only direction with |u|, |v|, w <= 3
      // perpendicular to both, so the primitive hexagonal cell comes back.
      {"hP", {{1, 0, 0}, {-0.5f, h, 0}, {0.5f, h, 0}}, {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, true,
       "Primitive hexagonal cell"},
      // Axes along (1,0,0), (0,1,0) and (1,1,1): at 90, 54.7 and 54.7
      // degrees to one another, neither perpendicular nor at 120 or 60.
      {"no 120", {{1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, {{1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, false,
       "Trigonal/Rhombohedral test failed! Supply only one two-fold axis"},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    Twofold_Axes_List_Type t;
    t.n_axes = 3;
    t.ang_tol = 3.0f;
    t.a_cart = a;
    t.b_cart = b;
    t.c_cart = c;
    for (int n = 1; n <= 3; ++n) {
      for (int i = 1; i <= 3; ++i) {
        t.cart_axes(i, n) = cs.cart[n - 1][i - 1];
        t.dir_idx(i, n) = cs.idx[n - 1][i - 1];
      }
      const float* v = cs.cart[n - 1];
      t.axis_len(n) = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    Cell_Type cell = make_cell(7, 7, 7, 90, 90, 90);
    const Cell_Type before = cell;
    Mat3i tr;
    std::string message(64, ' ');
    bool ok = !cs.ok;
    get_conventional_cell(t, cell, tr, message, ok);
    EXPECT_EQ(ok, cs.ok);
    EXPECT_EQ(trimmed(message), cs.message);
    if (!cs.ok) {
      EXPECT_EQ(cell, before);
      continue;
    }
    EXPECT_EQ(tr, (Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})));
    const float expect[6] = {1, 1, 2, 90, 90, 120};
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(cell.cell_len(i), expect[i - 1], 1e-5f) << "length " << i;
      EXPECT_NEAR(cell.cell_ang(i), expect[i + 2], 1e-3f) << "angle " << i;
    }
  }
}

TEST(ConventionalCell, TriclinicLatticeHasNoAxes) {
  Cell_Type reduced;
  Cell_Type start = make_cell(5, 6, 7, 80, 95, 105);
  niggli_cell_type(start, nullptr, &reduced);
  Twofold_Axes_List_Type axes;
  get_twofold_axes(reduced, 3.0f, axes);
  EXPECT_EQ(axes.n_axes, 0);
  Cell_Type cell = make_cell(1, 1, 1, 90, 90, 90);
  const Cell_Type before = cell;
  Mat3i tr = Mat3i::from_rows({{2, 2, 2}, {2, 2, 2}, {2, 2, 2}});
  std::string message(64, ' ');
  bool ok = true;
  get_conventional_cell(axes, cell, tr, message, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(trimmed(message), "Wrong number of two-fold axes!   0");
  EXPECT_EQ(tr, (Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})));
  EXPECT_EQ(cell, before);
}

TEST(ConventionalCell, PseudoCubicNeedsLengthTolerance) {
  // The record of a cube with one edge stretched from 4 to 4.3: the nine
  // axes of a true cube with every Cartesian c component scaled.
  Twofold_Axes_List_Type axes;
  get_twofold_axes(make_cell(4, 4, 4, 90, 90, 90), 3.0f, axes);
  ASSERT_EQ(axes.n_axes, 9);
  for (int n = 1; n <= 9; ++n) {
    axes.cart_axes(3, n) *= 4.3f / 4.0f;
    axes.axis_len(n) = std::sqrt(axes.cart_axes(1, n) * axes.cart_axes(1, n) + axes.cart_axes(2, n) * axes.cart_axes(2, n) +
                                 axes.cart_axes(3, n) * axes.cart_axes(3, n));
  }
  axes.c_cart(3) *= 4.3f / 4.0f;
  Cell_Type cell;
  Mat3i tr;
  std::string message(64, ' ');
  bool ok = true;
  get_conventional_cell(axes, cell, tr, message, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(message.substr(0, 41), "Pseudo-cubic but tolerance too small ... ");
  get_conventional_cell(axes, cell, tr, message, ok, 0.5f);
  EXPECT_TRUE(ok);
  EXPECT_EQ(trimmed(message), "Cubic, Primitive cell");
  std::array<float, 3> lens{cell.cell_len(1), cell.cell_len(2), cell.cell_len(3)};
  std::sort(lens.begin(), lens.end());
  EXPECT_NEAR(lens[0], 4.0f, 1e-4f);
  EXPECT_NEAR(lens[1], 4.0f, 1e-4f);
  EXPECT_NEAR(lens[2], 4.3f, 1e-4f);
}

}  // namespace korv_crystal_metrics_lattice_test

}  // namespace korv
