// Coordination table and neighbour search: row capacity, complete neighbour
// shells checked against hand geometry (fluorite ZrO2, a simple cubic
// lattice, an atom near a cell face in P-1) and against an independent
// brute-force enumeration in double precision; the one-atom update against
// a fresh fill after random moves; capacity overflow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry.h"
#include "korv_test_structures.h"
#include "korv_text.h"


namespace korv_geometry_coordination_test {
using namespace korv;

using Structure = korv::test::Test_Structure;
using korv::test::make_structure;
using korv::test::zirconia;

int fill(const Structure& s, float dmax) {
  int max_coor = 0;
  Allocate_Coordination_Table(s.atoms.natoms, s.spg.Multiplicity, dmax, max_coor);
  Set_Neighbour_Table(max_coor, dmax, s.cell, s.spg, s.atoms);
  return max_coor;
}

// Cartesian length of a fractional difference, in double precision, from the
// cell constants (metric tensor written out, not the library's matrix).
double metric_length(const Cell_Type& c, double d1, double d2, double d3) {
  const double a = c.cell_len(1), b = c.cell_len(2), cc = c.cell_len(3);
  const double deg = 3.14159265358979323846 / 180.0;
  const double ca = std::cos(c.cell_ang(1) * deg), cb = std::cos(c.cell_ang(2) * deg), cg = std::cos(c.cell_ang(3) * deg);
  const double q = a * a * d1 * d1 + b * b * d2 * d2 + cc * cc * d3 * d3 + 2.0 * a * b * cg * d1 * d2 +
                   2.0 * a * cc * cb * d1 * d3 + 2.0 * b * cc * ca * d2 * d3;
  return std::sqrt(q);
}

// Independent reference: every distinct image of every atom within dmax of
// atom i, from all operators and a wide block of translations (-5..5),
// positions compared as sets; returns sorted (neighbour, distance) pairs.
std::vector<std::pair<int, double>> brute_force_row(const Structure& s, int i, double dmax) {
  std::vector<std::pair<int, double>> out;
  const Vec3f xo = s.atoms.atom(i).x;
  for (int k = 1; k <= s.atoms.natoms; ++k) {
    std::vector<std::array<double, 3>> seen;
    const Vec3f x = s.atoms.atom(k).x;
    for (int op = 1; op <= s.spg.Multiplicity; ++op) {
      const Sym_Oper_Type& o = s.spg.SymOp(op);
      std::array<double, 3> y{};
      for (int r = 1; r <= 3; ++r) {
        y[r - 1] = o.Translation(r);
        for (int c = 1; c <= 3; ++c) y[r - 1] += o.Rotation(r, c) * static_cast<double>(x(c));
      }
      for (int t1 = -5; t1 <= 5; ++t1)
        for (int t2 = -5; t2 <= 5; ++t2)
          for (int t3 = -5; t3 <= 5; ++t3) {
            const std::array<double, 3> p{y[0] + t1, y[1] + t2, y[2] + t3};
            const double d = metric_length(s.cell, p[0] - xo(1), p[1] - xo(2), p[2] - xo(3));
            if (d > dmax || d < 0.001) continue;
            bool dup = false;
            for (const auto& f : seen)
              if (std::fabs(f[0] - p[0]) + std::fabs(f[1] - p[1]) + std::fabs(f[2] - p[2]) < 1e-4) dup = true;
            if (dup) continue;
            seen.push_back(p);
            out.emplace_back(k, d);
          }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::pair<int, double>> table_row(int i) {
  const Coordination_Table_Type& t = Coordination_Table;
  std::vector<std::pair<int, double>> out;
  for (int n = 1; n <= t.coord_number(i); ++n) out.emplace_back(t.neighbour_index(n, i), t.distance(n, i));
  std::sort(out.begin(), out.end());
  return out;
}

void expect_same_rows(const std::vector<std::pair<int, double>>& ref, const std::vector<std::pair<int, double>>& got,
                      const std::string& what) {
  ASSERT_EQ(ref.size(), got.size()) << what;
  for (size_t n = 0; n < ref.size(); ++n) {
    EXPECT_EQ(ref[n].first, got[n].first) << what << " entry " << n;
    EXPECT_NEAR(ref[n].second, got[n].second, 2e-4) << what << " entry " << n;
  }
}

// Row entries (neighbour, operator, translation, distance) in the row's
// order, or sorted as a set.
using Entry = std::tuple<int, int, int, int, int, float>;
std::vector<Entry> row_set(const Coordination_Table_Type& t, int i, bool sorted = true) {
  std::vector<Entry> e;
  for (int n = 1; n <= t.coord_number(i); ++n)
    e.emplace_back(t.neighbour_index(n, i), t.sym_operator(n, i), static_cast<int>(std::lround(t.translation(1, n, i))),
                   static_cast<int>(std::lround(t.translation(2, n, i))),
                   static_cast<int>(std::lround(t.translation(3, n, i))), t.distance(n, i));
  if (sorted) std::sort(e.begin(), e.end());
  return e;
}

// Capacity: larger of natoms * multiplicity and trunc((dmax / 0.4)^3):
// (3/0.4)^3 = 421.875, 8^3 = 512, 8.75^3 = 669.92, 12.5^3 = 1953.125.
TEST(CoordinationTable, CapacityExamples) {
  struct Case {
    int natoms, mult;
    float dmax;
    int expected;
  } cases[] = {{5, 8, 3.0f, 421}, {20, 48, 3.0f, 960}, {1, 1, 3.2f, 512}, {1, 1, 3.5f, 669}, {1, 1, 5.0f, 1953},
               {0, 8, 3.0f, 421}, {7, 60, 1.0f, 420}};
  for (const Case& c : cases) {
    int max_coor = -1;
    Allocate_Coordination_Table(c.natoms, c.mult, c.dmax, max_coor);
    EXPECT_EQ(max_coor, c.expected) << c.natoms << " " << c.mult << " " << c.dmax;
    EXPECT_EQ(Coordination_Table.max_coor, c.expected);
    EXPECT_EQ(Coordination_Table.natoms, c.natoms);
    EXPECT_EQ(Coordination_Table.coord_number.size(), c.natoms);
    EXPECT_EQ(Coordination_Table.translation.extent(1), 3);
    EXPECT_EQ(Coordination_Table.translation.extent(2), c.expected);
    EXPECT_EQ(Coordination_Table.distance.extent(2), c.natoms);
  }
  // A capacity beyond what the arrays can index is refused and reported:
  // (1000/0.4)^3 = 1.6e10 slots.
  int max_coor = -1;
  Allocate_Coordination_Table(4, 8, 1000.0f, max_coor);
  EXPECT_TRUE(Geometry_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Geometry_Error_Message)), " => Error allocating Coordination_Table");
  EXPECT_EQ(max_coor, 0);
  EXPECT_EQ(Coordination_Table.natoms, 0);
  Init_Err_Geometry();
  Allocate_Coordination_Table(5, 8, 3.0f, max_coor);
  Deallocate_Coordination_Table();
  EXPECT_EQ(Coordination_Table.natoms, 0);
  EXPECT_EQ(Coordination_Table.max_coor, 0);
  EXPECT_TRUE(Coordination_Table.distance.empty());
}

// Fluorite ZrO2, a = 5.09: Zr has 8 O at a sqrt(3)/4 = 2.20404; O has 4 Zr
// at the same distance and 6 O at a/2 = 2.545 (next: O-O a sqrt(2)/2 = 3.60,
// beyond 3.0).
TEST(CoordinationTable, ZirconiaShells) {
  const Structure s = zirconia();
  fill(s, 3.0f);
  ASSERT_FALSE(Geometry_Error_Flag);
  const Coordination_Table_Type& t = Coordination_Table;
  const double a = 5.09, zr_o = a * std::sqrt(3.0) / 4.0, o_o = a / 2.0;
  ASSERT_EQ(t.coord_number(1), 8);
  ASSERT_EQ(t.coord_number(2), 10);
  // Zr on 4a: the first operators (in the group's order) that reach the
  // eight O corners of the cube are x,y,z and the three two-fold rotations,
  // then -x,-y,-z and the three mirrors (operators 25-28): all without shift.
  const int zr_ops[8] = {1, 2, 3, 4, 25, 26, 27, 28};
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(t.neighbour_index(n, 1), 2);
    EXPECT_EQ(t.sym_operator(n, 1), zr_ops[n - 1]);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(t.translation(j, n, 1), 0.0f);
    EXPECT_NEAR(t.distance(n, 1), zr_o, 1e-4);
  }
  int o_zr = 0, o_oo = 0;
  for (int n = 1; n <= 10; ++n) {
    if (t.neighbour_index(n, 2) == 1) {
      ++o_zr;
      EXPECT_NEAR(t.distance(n, 2), zr_o, 1e-4);
    } else {
      ++o_oo;
      EXPECT_NEAR(t.distance(n, 2), o_o, 1e-4);
    }
  }
  EXPECT_EQ(o_zr, 4);
  EXPECT_EQ(o_oo, 6);
  // Rows are ordered by neighbour atom first.
  for (int n = 2; n <= 10; ++n) EXPECT_LE(t.neighbour_index(n - 1, 2), t.neighbour_index(n, 2));
  // Every entry is what it says: operator image plus translation at its distance.
  for (int i = 1; i <= 2; ++i)
    for (int n = 1; n <= t.coord_number(i); ++n) {
      const Sym_Oper_Type& o = s.spg.SymOp(t.sym_operator(n, i));
      const Vec3f& x = s.atoms.atom(t.neighbour_index(n, i)).x;
      double d[3];
      for (int r = 1; r <= 3; ++r) {
        double y = o.Translation(r) + t.translation(r, n, i);
        for (int c = 1; c <= 3; ++c) y += o.Rotation(r, c) * x(c);
        d[r - 1] = y - s.atoms.atom(i).x(r);
      }
      EXPECT_NEAR(metric_length(s.cell, d[0], d[1], d[2]), t.distance(n, i), 1e-4);
    }
}

// Hand-geometry cases of the search rules.
TEST(CoordinationTable, SearchRules) {
  // Simple cubic P1, a = 2.5, dmax 3.0: the atom's own six translates at
  // 2.5 (a sqrt(2) = 3.54 is out), in translation order.
  {
    const Structure s = make_structure("P 1", Vec3f{{2.5f, 2.5f, 2.5f}}, Vec3f{{90.f, 90.f, 90.f}},
                                       {{"Cu", Vec3f{{0.1f, 0.2f, 0.3f}}}});
    fill(s, 3.0f);
    const Coordination_Table_Type& t = Coordination_Table;
    ASSERT_EQ(t.coord_number(1), 6);
    const int tr[6][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    for (int n = 1; n <= 6; ++n) {
      EXPECT_EQ(t.neighbour_index(n, 1), 1);
      EXPECT_EQ(t.sym_operator(n, 1), 1);
      EXPECT_NEAR(t.distance(n, 1), 2.5, 1e-5);
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(t.translation(j, n, 1), static_cast<float>(tr[n - 1][j - 1]));
    }
  }
  // P-1, a = 5, atom at x = 0.95: its inversion image -0.95 + 2 = 1.05 lies
  // 0.1 a = 0.5 A away although dmax (1.0) is below a; it needs the shift 2.
  {
    const Structure s =
        make_structure("P -1", Vec3f{{5.f, 5.f, 5.f}}, Vec3f{{90.f, 90.f, 90.f}}, {{"Na", Vec3f{{0.95f, 0.f, 0.f}}}});
    ASSERT_EQ(std::string(trimmed(s.spg.SymopSymb(2))), "-x,-y,-z");
    fill(s, 1.0f);
    const Coordination_Table_Type& t = Coordination_Table;
    ASSERT_EQ(t.coord_number(1), 1);
    EXPECT_EQ(t.neighbour_index(1, 1), 1);
    EXPECT_EQ(t.sym_operator(1, 1), 2);
    EXPECT_NEAR(t.distance(1, 1), 0.5, 1e-5);
    EXPECT_EQ(t.translation(1, 1, 1), 2.0f);
    EXPECT_EQ(t.translation(2, 1, 1), 0.0f);
    EXPECT_EQ(t.translation(3, 1, 1), 0.0f);
  }
  // Mixed site: two atoms on one position are not each other's neighbours;
  // a dmax below every distance leaves all rows empty.
  {
    const Structure s = make_structure("P 1", Vec3f{{4.f, 4.f, 4.f}}, Vec3f{{90.f, 90.f, 90.f}},
                                       {{"Fe", Vec3f{{0.5f, 0.5f, 0.5f}}}, {"Co", Vec3f{{0.5f, 0.5f, 0.5f}}}});
    fill(s, 4.0f);
    const Coordination_Table_Type& t = Coordination_Table;
    ASSERT_EQ(t.coord_number(1), 12);  // 6 translates of each atom at 4.0
    for (int n = 1; n <= 12; ++n) EXPECT_NEAR(t.distance(n, 1), 4.0, 1e-5);
    fill(s, 3.9f);
    EXPECT_EQ(t.coord_number(1), 0);
    EXPECT_EQ(t.coord_number(2), 0);
  }
  // An empty atom list: nothing to do, nothing reported.
  {
    const Structure s = make_structure("P 1", Vec3f{{4.f, 4.f, 4.f}}, Vec3f{{90.f, 90.f, 90.f}}, {});
    EXPECT_EQ(fill(s, 3.0f), 421);
    EXPECT_FALSE(Geometry_Error_Flag);
  }
}

// Complete shells in oblique cells and off-cell positions, against the
// independent enumeration.
TEST(CoordinationTable, AgreesWithBruteForce) {
  const Structure cases[] = {
      make_structure("P -1", Vec3f{{4.1f, 5.3f, 6.2f}}, Vec3f{{62.f, 118.f, 75.f}},
                     {{"A", Vec3f{{0.95f, 0.02f, 0.97f}}},
                      {"B", Vec3f{{0.31f, 0.77f, 0.45f}}},
                      {"C", Vec3f{{-0.2f, 1.3f, 0.6f}}}}),
      make_structure(
          "P 1 21/c 1", Vec3f{{4.0f, 6.0f, 9.0f}}, Vec3f{{90.f, 135.f, 90.f}},
          {{"Si", Vec3f{{0.1f, 0.2f, 0.3f}}}, {"O1", Vec3f{{0.93f, 0.05f, 0.81f}}}, {"O2", Vec3f{{0.5f, 0.5f, 0.0f}}}}),
      zirconia(),
      // Atoms on and just inside the cell faces, outside the cell, and at
      // -1e-9 (reduced to 1 in single precision) in a sharp triclinic cell;
      // the search passes over images by a coarse test of reduced
      // coordinates, which must not lose these.
      make_structure("P -1", Vec3f{{3.9f, 4.4f, 7.7f}}, Vec3f{{101.f, 64.f, 118.f}},
                     {{"E1", Vec3f{{0.0f, 0.0f, 0.0f}}},
                      {"E2", Vec3f{{0.9995f, 0.5f, 0.0004f}}},
                      {"E3", Vec3f{{1.0f, -1.0f, 0.5f}}},
                      {"E4", Vec3f{{-1.0e-9f, 0.25f, 0.9999f}}},
                      {"E5", Vec3f{{0.5f, 0.99995f, -0.49f}}},
                      {"E6", Vec3f{{2.01f, 0.75f, 0.25f}}}}),
      // A centred monoclinic group (its full operator list holds the
      // centring) with atoms near the faces (images of one atom kept more
      // than 0.001 apart, the search's rule for a repeated position).
      make_structure("C 1 2/c 1", Vec3f{{9.3f, 5.1f, 8.8f}}, Vec3f{{90.f, 113.f, 90.f}},
                     {{"F1", Vec3f{{0.001f, 0.999f, 0.25f}}},
                      {"F2", Vec3f{{0.5f, 0.002f, 0.9985f}}},
                      {"F3", Vec3f{{0.27f, 0.61f, 0.08f}}}}),
      // A cubic cell with the reach above half a cell (every reduced
      // difference within it).
      make_structure("P 1", Vec3f{{2.9f, 3.1f, 3.0f}}, Vec3f{{90.f, 90.f, 90.f}},
                     {{"G1", Vec3f{{0.0f, 0.0f, 0.0f}}}, {"G2", Vec3f{{0.5f, 0.5f, 0.5f}}}}),
  };
  for (const Structure& s : cases) {
    for (float dmax : {2.5f, 3.5f, 4.5f}) {
      fill(s, dmax);
      ASSERT_FALSE(Geometry_Error_Flag) << Geometry_Error_Message;
      for (int i = 1; i <= s.atoms.natoms; ++i)
        expect_same_rows(brute_force_row(s, i, dmax), table_row(i),
                         std::string(trimmed(s.spg.HM_Symbol)) + " atom " + std::to_string(i) + " dmax " +
                             std::to_string(dmax));
    }
  }
}

// Many atoms at random, inside and outside the cell, in a monoclinic and a
// triclinic cell: every row against the brute-force enumeration.
TEST(CoordinationTable, RandomAtomsAgreeWithBruteForce) {
  struct Case {
    const char* group;
    Vec3f len, ang;
    float lo, hi;  // range of the coordinates
  } cases[] = {
      {"P 1 21/c 1", Vec3f{{7.2f, 8.5f, 9.0f}}, Vec3f{{90.f, 100.f, 90.f}}, -1.2f, 2.2f},
      {"P -1", Vec3f{{5.3f, 6.1f, 6.6f}}, Vec3f{{77.f, 108.f, 96.f}}, -1.2f, 2.2f},
      // A large cell, the atoms in a cluster about a corner: neighbours
      // across the faces, distances from long cell edges.
      {"P 1 21/c 1", Vec3f{{61.f, 73.f, 88.f}}, Vec3f{{90.f, 97.f, 90.f}}, -0.03f, 0.03f},
  };
  std::mt19937 rng(20261230);
  for (const Case& c : cases) {
    std::uniform_real_distribution<float> wide(c.lo, c.hi);
    std::vector<std::pair<std::string, Vec3f>> atoms;
    for (int n = 1; n <= 16; ++n) atoms.emplace_back("R" + std::to_string(n), Vec3f{{wide(rng), wide(rng), wide(rng)}});
    const Structure s = make_structure(c.group, c.len, c.ang, atoms);
    fill(s, 3.2f);
    ASSERT_FALSE(Geometry_Error_Flag) << Geometry_Error_Message;
    size_t entries = 0;
    for (int i = 1; i <= s.atoms.natoms; ++i) {
      const auto ref = brute_force_row(s, i, 3.2);
      entries += ref.size();
      expect_same_rows(ref, table_row(i), std::string(c.group) + " atom " + std::to_string(i));
    }
    EXPECT_GT(entries, 16u) << c.group;  // the case has neighbours to find
  }
}

// Every atom moved by one lattice vector, small and large (coordinates on
// both sides of 64, where the fill stops taking the one nearest shift of an
// image and walks the shift range): the same neighbours at the same
// distances as the brute-force enumeration of the unmoved atoms.  The
// tolerance allows for the single-precision rounding of coordinates near 70
// (a few units of 8e-6 times the cell edges).
TEST(CoordinationTable, LatticeShiftedAtomsKeepTheirRows) {
  struct Case {
    const char* group;
    Vec3f len, ang;
  } cases[] = {
      {"P 1 21/c 1", Vec3f{{7.2f, 8.5f, 9.0f}}, Vec3f{{90.f, 100.f, 90.f}}},
      {"P -1", Vec3f{{5.3f, 6.1f, 6.6f}}, Vec3f{{77.f, 108.f, 96.f}}},
  };
  const Vec3f shifts[] = {Vec3f{{0.f, 0.f, 0.f}}, Vec3f{{1.f, -2.f, 3.f}}, Vec3f{{63.f, -63.f, 1.f}},
                          Vec3f{{66.f, 0.f, -65.f}}, Vec3f{{-70.f, 70.f, 64.f}}};
  std::mt19937 rng(20261230);
  std::uniform_real_distribution<float> unit(-0.1f, 1.1f);
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, Vec3f>> atoms;
    for (int n = 1; n <= 12; ++n) atoms.emplace_back("S" + std::to_string(n), Vec3f{{unit(rng), unit(rng), unit(rng)}});
    const Structure ref_s = make_structure(c.group, c.len, c.ang, atoms);
    for (const Vec3f& t : shifts) {
      std::vector<std::pair<std::string, Vec3f>> moved = atoms;
      for (auto& [label, x] : moved)
        for (int j = 1; j <= 3; ++j) x(j) += t(j);
      const Structure s = make_structure(c.group, c.len, c.ang, moved);
      fill(s, 3.2f);
      ASSERT_FALSE(Geometry_Error_Flag) << Geometry_Error_Message;
      const bool far = std::max({std::fabs(t(1)), std::fabs(t(2)), std::fabs(t(3))}) > 8.0f;
      for (int i = 1; i <= s.atoms.natoms; ++i) {
        const auto ref = brute_force_row(ref_s, i, 3.2);
        const auto got = table_row(i);
        const std::string what = std::string(c.group) + " shift " + std::to_string(t(1)) + " " +
                                 std::to_string(t(2)) + " " + std::to_string(t(3)) + " atom " + std::to_string(i);
        ASSERT_EQ(ref.size(), got.size()) << what;
        for (size_t n = 0; n < ref.size(); ++n) {
          EXPECT_EQ(ref[n].first, got[n].first) << what << " entry " << n;
          EXPECT_NEAR(ref[n].second, got[n].second, far ? 1e-3 : 2e-4) << what << " entry " << n;
        }
      }
    }
  }
}

// After random one-atom moves the updated table equals a fresh fill, row by
// row and entry by entry in the row's order (neighbour, operator, t1, t2, t3).  Moves are
// small steps, jumps anywhere in the cell, and jumps out of it (positions
// beyond [0, 1) change the translations of the images).
TEST(CoordinationTable, UpdateEqualsFreshFill) {
  struct Case {
    Structure s;
    float dmax;
    int moves;
  } cases[] = {
      {make_structure("P 1 21/c 1", Vec3f{{5.5f, 6.3f, 7.1f}}, Vec3f{{90.f, 106.f, 90.f}},
                      {{"A1", Vec3f{{0.1f, 0.1f, 0.1f}}},
                       {"A2", Vec3f{{0.3f, 0.6f, 0.2f}}},
                       {"A3", Vec3f{{0.7f, 0.2f, 0.9f}}},
                       {"A4", Vec3f{{0.5f, 0.5f, 0.5f}}},
                       {"A5", Vec3f{{0.9f, 0.8f, 0.4f}}},
                       {"A6", Vec3f{{0.2f, 0.9f, 0.7f}}}}),
       3.5f, 300},
      {make_structure("P -1", Vec3f{{4.3f, 5.2f, 5.9f}}, Vec3f{{71.f, 103.f, 95.f}},
                      {{"B1", Vec3f{{0.95f, 0.1f, 0.2f}}},
                       {"B2", Vec3f{{0.4f, 0.5f, 0.6f}}},
                       {"B3", Vec3f{{0.1f, 0.8f, 0.3f}}},
                       {"B4", Vec3f{{0.6f, 0.3f, 0.9f}}}}),
       4.0f, 200},
      {make_structure(
           "F m -3 m", Vec3f{{7.0f, 7.0f, 7.0f}}, Vec3f{{90.f, 90.f, 90.f}},
           {{"C1", Vec3f{{0.f, 0.f, 0.f}}}, {"C2", Vec3f{{0.25f, 0.25f, 0.25f}}}, {"C3", Vec3f{{0.1f, 0.2f, 0.35f}}}}),
       3.0f, 60},
  };
  std::mt19937 rng(20261219);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), step(-0.15f, 0.15f), wide(-1.5f, 2.5f);
  for (Case& c : cases) {
    Structure& s = c.s;
    int max_coor = 0;
    Allocate_Coordination_Table(s.atoms.natoms, s.spg.Multiplicity, c.dmax, max_coor);
    Set_Neighbour_Table(max_coor, c.dmax, s.cell, s.spg, s.atoms);
    std::uniform_int_distribution<int> pick(1, s.atoms.natoms), kind(0, 2);
    int changed_translation = 0;
    for (int move = 0; move < c.moves; ++move) {
      const int m = pick(rng);
      Vec3f& x = s.atoms.atom(m).x;
      const int how = kind(rng);
      for (int j = 1; j <= 3; ++j) x(j) = how == 0 ? x(j) + step(rng) : (how == 1 ? unit(rng) : wide(rng));
      const Coordination_Table_Type before = Coordination_Table;
      Update_Neighbours_Of_Atom(m, max_coor, c.dmax, s.cell, s.spg, s.atoms);
      ASSERT_FALSE(Geometry_Error_Flag);
      const Coordination_Table_Type updated = Coordination_Table;
      Set_Neighbour_Table(max_coor, c.dmax, s.cell, s.spg, s.atoms);
      for (int i = 1; i <= s.atoms.natoms; ++i) {
        ASSERT_EQ(row_set(updated, i, false), row_set(Coordination_Table, i, false))
            << trimmed(s.spg.HM_Symbol) << " move " << move << " atom " << m << " row " << i;
        for (int n = 1; n <= std::min(updated.coord_number(i), before.coord_number(i)); ++n)
          if (updated.neighbour_index(n, i) == before.neighbour_index(n, i) &&
              updated.sym_operator(n, i) == before.sym_operator(n, i) &&
              updated.translation(1, n, i) != before.translation(1, n, i))
            ++changed_translation;
      }
    }
    // The moves did exercise entries whose translation alone changed.
    EXPECT_GT(changed_translation, 0) << trimmed(s.spg.HM_Symbol);
  }
}

// Rows are never written past the capacity: an overflow is reported and the
// failing row is left empty; a table too small for the list is refused.
TEST(CoordinationTable, CapacityIsChecked) {
  const Structure s = zirconia();
  int max_coor = 0;
  Init_Err_Geometry();
  Allocate_Coordination_Table(2, 1, 0.4f, max_coor);  // capacity max(2, 1) = 2
  ASSERT_EQ(max_coor, 2);
  Set_Neighbour_Table(max_coor, 3.0f, s.cell, s.spg, s.atoms);
  EXPECT_TRUE(Geometry_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Geometry_Error_Message)), " => Too many distances around atom: Zr");
  EXPECT_EQ(Coordination_Table.coord_number(1), 0);

  // A sound fill neither reports nor clears: an error the caller has not
  // looked at yet is still there afterwards.
  fill(s, 3.0f);
  EXPECT_TRUE(Geometry_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Geometry_Error_Message)), " => Too many distances around atom: Zr");
  EXPECT_EQ(Coordination_Table.coord_number(1), 8);
  Init_Err_Geometry();
  max_coor = fill(s, 3.0f);
  EXPECT_FALSE(Geometry_Error_Flag);
  Update_Neighbours_Of_Atom(2, max_coor, 3.0f, s.cell, s.spg, s.atoms);
  EXPECT_FALSE(Geometry_Error_Flag);

  Allocate_Coordination_Table(2, 1, 0.4f, max_coor);
  Update_Neighbours_Of_Atom(2, max_coor, 3.0f, s.cell, s.spg, s.atoms);
  EXPECT_TRUE(Geometry_Error_Flag);

  Init_Err_Geometry();
  Allocate_Coordination_Table(1, 192, 3.0f, max_coor);
  Set_Neighbour_Table(max_coor, 3.0f, s.cell, s.spg, s.atoms);
  EXPECT_TRUE(Geometry_Error_Flag);
  Init_Err_Geometry();
  Update_Neighbours_Of_Atom(3, max_coor, 3.0f, s.cell, s.spg, s.atoms);
  EXPECT_TRUE(Geometry_Error_Flag);
  Init_Err_Geometry();
  Allocate_Coordination_Table(2, 192, 3.0f, max_coor);
  Update_Neighbours_Of_Atom(3, max_coor, 3.0f, s.cell, s.spg, s.atoms);
  EXPECT_TRUE(Geometry_Error_Flag);
}

}  // namespace korv_geometry_coordination_test
