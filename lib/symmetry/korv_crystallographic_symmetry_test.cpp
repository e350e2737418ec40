// Whole-module checks of korv_crystallographic_symmetry: every tabulated
// setting built every way, against facts of International Tables Vol. A
// (group orders, lattice points, centrosymmetry, centring vectors) and
// against computations done independently here (group closure, orbits).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_symmetry_tables.h"
#include "korv_test_groups.h"


namespace korv_crystallographic_symmetry_test {
using namespace korv;

using korv::test::centrosymmetric;
using korv::test::point_group_order;

// ---- International Tables facts --------------------------------------------

// Centring vectors of a conventional cell in 24ths, the null one excluded
// (ITA Vol. A, Table 1.2.1.1; R obverse on hexagonal axes).
std::set<std::tuple<int, int, int>> centring_24(char letter, bool rhombohedral_axes) {
  switch (letter) {
    case 'A': return {{0, 12, 12}};
    case 'B': return {{12, 0, 12}};
    case 'C': return {{12, 12, 0}};
    case 'I': return {{12, 12, 12}};
    case 'F': return {{0, 12, 12}, {12, 0, 12}, {12, 12, 0}};
    case 'R':
      if (rhombohedral_axes) return {};
      return {{16, 8, 8}, {8, 16, 16}};
    default: return {};
  }
}

// ---- independent group arithmetic (exact, in 24ths) -------------------------

struct Op24 {
  std::array<int, 9> r{};  // by rows
  std::array<int, 3> t{};  // 24ths in 0..23
  bool operator<(const Op24& o) const { return std::tie(r, t) < std::tie(o.r, o.t); }
  bool operator==(const Op24& o) const { return r == o.r && t == o.t; }
};

int mod24(int v) { return ((v % 24) + 24) % 24; }

// The operator in 24ths; false when a translation is not on the grid.
bool to24(const Sym_Oper_Type& op, Op24& o) {
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) o.r[static_cast<size_t>(3 * (i - 1) + j - 1)] = op.Rotation(i, j);
    const double t = 24.0 * op.Translation(i);
    if (std::abs(t - std::round(t)) > 1e-3) return false;
    o.t[static_cast<size_t>(i - 1)] = mod24(static_cast<int>(std::lround(t)));
  }
  return true;
}

Op24 product(const Op24& a, const Op24& b) {
  Op24 p;
  for (int i = 0; i < 3; ++i) {
    int t = a.t[static_cast<size_t>(i)];
    for (int j = 0; j < 3; ++j) {
      int s = 0;
      for (int k = 0; k < 3; ++k) s += a.r[static_cast<size_t>(3 * i + k)] * b.r[static_cast<size_t>(3 * k + j)];
      p.r[static_cast<size_t>(3 * i + j)] = s;
      t += a.r[static_cast<size_t>(3 * i + j)] * b.t[static_cast<size_t>(j)];
    }
    p.t[static_cast<size_t>(i)] = mod24(t);
  }
  return p;
}

// The operators of the group modulo whole-cell translations.
std::set<Op24> op_set(const Space_Group_Type& g, bool& on_grid) {
  std::set<Op24> s;
  on_grid = true;
  for (int i = 1; i <= g.Multiplicity; ++i) {
    Op24 o;
    if (!to24(g.SymOp(i), o)) on_grid = false;
    s.insert(o);
  }
  return s;
}

// Crystal system of space group n (ITA Vol. A, Table 2.1.2.1).
std::string crystal_system(int n) {
  if (n <= 2) return "Triclinic";
  if (n <= 15) return "Monoclinic";
  if (n <= 74) return "Orthorhombic";
  if (n <= 142) return "Tetragonal";
  if (n <= 167) return "Trigonal";
  if (n <= 194) return "Hexagonal";
  return "Cubic";
}

std::string describe(int row) {
  return std::to_string(row) + " " + std::string(trimmed(Spgr_Info(row).HM)) + " / " +
         std::string(trimmed(Spgr_Info(row).Hall));
}

// Number of distinct positions in the conventional cell of the orbit of x,
// counted in double precision: images reduced mod 1, compared within 1e-6.
int orbit_size(const Space_Group_Type& g, const std::array<double, 3>& x) {
  std::vector<std::array<double, 3>> seen;
  for (int i = 1; i <= g.Multiplicity; ++i) {
    const Sym_Oper_Type& op = g.SymOp(i);
    std::array<double, 3> y{};
    for (int r = 1; r <= 3; ++r) {
      double s = op.Translation(r);
      for (int c = 1; c <= 3; ++c) s += op.Rotation(r, c) * x[static_cast<size_t>(c - 1)];
      y[static_cast<size_t>(r - 1)] = s - std::floor(s);
    }
    bool found = false;
    for (const auto& z : seen) {
      bool same = true;
      for (int k = 0; k < 3 && same; ++k) {
        const double d = z[static_cast<size_t>(k)] - y[static_cast<size_t>(k)];
        same = std::abs(d - std::round(d)) < 1e-6;
      }
      if (same) {
        found = true;
        break;
      }
    }
    if (!found) seen.push_back(y);
  }
  return static_cast<int>(seen.size());
}

class WholeModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { set_spgr_info(); }
};

TEST_F(WholeModule, EverySettingBuildsBySymbolAndByHallWithTheSameCosets) {
  // Special positions each setting should get: those of the Wyckoff row
  // keyed by the symbol the record carries.  Built from its Hall symbol, a
  // setting carries the symbol of the first row with that Hall symbol
  // (P 2 and P 1 2 1 share P 2y: the Hall symbol names P 1 2 1, which has
  // no Wyckoff row, while P 2 has one).
  set_wyckoff_info();
  auto orbits_of = [](std::string_view hm) {
    const int w = find_wyckoff_by_hm(hm);
    return w > 0 ? Wyckoff_Info(w).Num_Orbit : 0;
  };
  int checked = 0;
  for (int row = 1; row <= Num_Spgr_Info; ++row) {
    const Spgr_Info_Type e = Spgr_Info(row);
    SCOPED_TRACE(describe(row));
    Space_Group_Type by_hm, by_hall;
    Set_SpaceGroup(e.HM, by_hm);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    Set_SpaceGroup(e.Hall, by_hall, nullptr, std::nullopt, std::string_view("HAL"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;

    // The table's own number, both ways.
    EXPECT_EQ(by_hm.Spg_Number, e.N);
    EXPECT_EQ(by_hall.Spg_Number, e.N);

    EXPECT_EQ(std::string(trimmed(by_hm.Crystal_System)), crystal_system(e.N));
    EXPECT_EQ(std::string(trimmed(by_hall.Crystal_System)), crystal_system(e.N));

    // Multiplicity: point-group order times lattice points of the cell.
    const char letter = e.HM[0];
    const bool r_axes = text_index(e.HM, ":R") > 0;
    const int points = 1 + static_cast<int>(centring_24(letter, r_axes).size());
    EXPECT_EQ(by_hm.Multiplicity, point_group_order(e.N) * points);
    EXPECT_EQ(by_hm.Num_Latt, points);
    // Hexagonal axes for the trigonal and hexagonal groups, except the
    // rhombohedral groups on rhombohedral axes.
    EXPECT_EQ(by_hm.Hexagonal, e.N >= 143 && e.N <= 194 && !r_axes);
    EXPECT_EQ(by_hm.Multiplicity, by_hm.Num_Latt * by_hm.Num_Ops * (by_hm.Centric_Code == 1 ? 1 : 2));

    // Centric code against the list of centrosymmetric groups; the
    // inversion through Centre_Coord is an operator of the group.
    EXPECT_EQ(by_hm.Centric_Code != 1, centrosymmetric(e.N));
    bool grid = true;
    const std::set<Op24> ops = op_set(by_hm, grid);
    ASSERT_TRUE(grid);
    ASSERT_EQ(static_cast<int>(ops.size()), by_hm.Multiplicity) << "repeated operators";
    if (by_hm.Centric_Code != 1) {
      Op24 inv;
      inv.r = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
      for (int i = 0; i < 3; ++i)
        inv.t[static_cast<size_t>(i)] = mod24(static_cast<int>(std::lround(48.0 * by_hm.Centre_Coord(i + 1))));
      EXPECT_TRUE(ops.count(inv)) << "no inversion through the centre";
      if (by_hm.Centric_Code == 2) {
        EXPECT_EQ(by_hm.Centre_Coord, Vec3f{});
      }
    }

    // Centring vectors of the lattice letter.
    std::set<std::tuple<int, int, int>> latt;
    for (int l = 2; l <= by_hm.Num_Latt; ++l)
      latt.insert({mod24(static_cast<int>(std::lround(24.0 * by_hm.Latt_trans(1, l)))),
                   mod24(static_cast<int>(std::lround(24.0 * by_hm.Latt_trans(2, l)))),
                   mod24(static_cast<int>(std::lround(24.0 * by_hm.Latt_trans(3, l))))});
    EXPECT_EQ(latt, centring_24(letter, r_axes));
    EXPECT_EQ(by_hm.Latt_trans(1, 1) + by_hm.Latt_trans(2, 1) + by_hm.Latt_trans(3, 1), 0.0f);

    // The operators form a group (closed under products modulo whole cells),
    // the identity first.
    EXPECT_EQ(by_hm.SymOp(1).Rotation, Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    EXPECT_EQ(by_hm.SymOp(1).Translation, Vec3f{});
    bool closed = true;
    for (const Op24& a : ops) {
      for (const Op24& b : ops)
        if (!ops.count(product(a, b))) {
          closed = false;
          break;
        }
      if (!closed) break;
    }
    EXPECT_TRUE(closed);

    // Same coset set both ways.
    const std::set<Op24> hall_ops = op_set(by_hall, grid);
    EXPECT_TRUE(ops == hall_ops);
    EXPECT_EQ(by_hm.Lattice_Letter, by_hall.Lattice_Letter);
    EXPECT_EQ(by_hm.Wyckoff.Num_Orbit, orbits_of(e.HM));
    const int first_of_hall = find_spgr_by_hall(e.Hall);
    ASSERT_GT(first_of_hall, 0);
    EXPECT_EQ(by_hall.Wyckoff.Num_Orbit, orbits_of(Spgr_Info(first_of_hall).HM));
    ++checked;
  }
  EXPECT_EQ(checked, 612);
}

TEST_F(WholeModule, StandardSettingsBuildByNumber) {
  for (int n = 1; n <= 230; ++n) {
    const int row = find_spgr_by_number(n);
    ASSERT_GT(row, 0);
    SCOPED_TRACE(describe(row));
    Space_Group_Type by_number, by_hm;
    Set_SpaceGroup(std::to_string(n), by_number);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    Set_SpaceGroup(Spgr_Info(row).HM, by_hm);
    ASSERT_FALSE(Symm_Error_Flag);
    EXPECT_EQ(by_number.Spg_Number, n);
    EXPECT_EQ(std::string(trimmed(by_number.Setting_Type)), "Generated from Hall symbol");
    bool grid = true;
    EXPECT_TRUE(op_set(by_number, grid) == op_set(by_hm, grid));
    EXPECT_EQ(by_number.Wyckoff.Num_Orbit, by_hm.Wyckoff.Num_Orbit);

    // From the tabulated generators: the record names the setting its
    // operators are (its Hall symbol builds the same cosets), and the special
    // positions are that setting's (each representative, parameters filled
    // in, has its orbit's multiplicity).
    Space_Group_Type by_gen, by_its_hall;
    Set_SpaceGroup(std::to_string(n), by_gen, nullptr, std::nullopt, std::string_view("ITC"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(by_gen.Spg_Number, n);
    Set_SpaceGroup(by_gen.Hall_Symbol, by_its_hall, nullptr, std::nullopt, std::string_view("HAL"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_TRUE(op_set(by_gen, grid) == op_set(by_its_hall, grid)) << by_gen.Hall_Symbol;
    const std::array<double, 3> generic = {0.1372, 0.2591, 0.3813};
    for (int k = 1; k <= by_gen.Wyckoff.Num_Orbit; ++k) {
      const Wyckoff_Orbit_Type& o = by_gen.Wyckoff.Orbit(k);
      Mat3i W{};
      Vec3f t{};
      read_xsym(o.Positions(1), 1, W, &t, false);
      std::array<double, 3> x{};
      for (int i = 1; i <= 3; ++i) {
        double s = t(i);
        for (int j = 1; j <= 3; ++j) s += W(i, j) * generic[static_cast<size_t>(j - 1)];
        x[static_cast<size_t>(i - 1)] = s;
      }
      EXPECT_EQ(o.Multiplicity, orbit_size(by_gen, x)) << o.Positions(1);
    }
  }
  // F d -3 m by number from its generators (origin choice 2, -1 at the
  // origin): ITA origin choice 2 has 8a at 1/8,1/8,1/8 and 16c at 0,0,0.
  Space_Group_Type g;
  Set_SpaceGroup("227", g, nullptr, std::nullopt, std::string_view("ITC"));
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Centric_Code, 2);
  EXPECT_EQ(std::string(trimmed(g.HM_Symbol)), "F d -3 m");
  ASSERT_GE(g.Wyckoff.Num_Orbit, 3);
  EXPECT_EQ(std::string(trimmed(g.Wyckoff.Orbit(1).Positions(1))), "1/8,1/8,1/8");
  EXPECT_EQ(g.Wyckoff.Orbit(1).Multiplicity, 8);
  EXPECT_EQ(std::string(trimmed(g.Wyckoff.Orbit(3).Positions(1))), "0,0,0");
  EXPECT_EQ(g.Wyckoff.Orbit(3).Multiplicity, 16);
}

TEST_F(WholeModule, MultiplicitiesOfWellKnownGroups) {
  // ITA Vol. A: general positions of P 21/c 4, F m -3 m 192, I a -3 d 96,
  // R -3 c (hexagonal axes) 36; R -3 c on rhombohedral axes 12.
  struct Case {
    const char* symbol;
    int mult, centric, num_latt;
  };
  const Case cases[] = {{"P 21/c", 4, 2, 1},     {"F m -3 m", 192, 2, 4}, {"I a -3 d", 96, 2, 2},
                        {"R -3 c", 36, 2, 3},    {"R -3 c:R", 12, 2, 1},  {"P 21 21 21", 4, 1, 1},
                        {"F d -3 m:1", 192, 0, 4}, {"P 63/m m c", 24, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    Space_Group_Type g;
    Set_SpaceGroup(c.symbol, g);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.Multiplicity, c.mult);
    EXPECT_EQ(g.Centric_Code, c.centric);
    EXPECT_EQ(g.Num_Latt, c.num_latt);
    EXPECT_EQ(get_multip_pos(Vec3f{{0.1234f, 0.2345f, 0.3456f}}, g), c.mult);
  }
}

TEST_F(WholeModule, GoldenOperatorListOfP21c) {
  Space_Group_Type g;
  Set_SpaceGroup("P 1 21/c 1", g);
  ASSERT_FALSE(Symm_Error_Flag);
  ASSERT_EQ(g.Multiplicity, 4);
  const char* expected[] = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(std::string(trimmed(g.SymopSymb(i))), expected[i - 1]) << i;
  // The same list in the same order by number and by Hall symbol.
  for (const char* other : {"14", "-P 2ybc"}) {
    Space_Group_Type h;
    Set_SpaceGroup(other, h);
    ASSERT_FALSE(Symm_Error_Flag);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(std::string(trimmed(h.SymopSymb(i))), expected[i - 1]) << other << i;
  }
}

TEST_F(WholeModule, GoldenOperatorListOfAHallBuiltCubicGroup) {
  // P 21 3 from "P 2ac 2ab 3": the closure order of the generators 2z
  // (1/2,0,1/2), 2x (1/2,1/2,0) and 3 along [111], worked out by hand (pass
  // 1: 2z.2x, 2z.3, 2x.3, 3.3; pass 2: 2z.(2x.3), 2z.(3.3), 2x.(3.3),
  // 3.(2x.3)).  ITA Vol. A lists the same twelve operators for group 198.
  const char* expected[12] = {"x,y,z",           "-x+1/2,-y,z+1/2", "x+1/2,-y+1/2,-z", "z,x,y",
                              "-x,y+1/2,-z+1/2", "-z+1/2,-x,y+1/2", "z+1/2,-x+1/2,-y", "y,z,x",
                              "-z,x+1/2,-y+1/2", "-y+1/2,-z,x+1/2", "y+1/2,-z+1/2,-x", "-y,z+1/2,-x+1/2"};
  for (const char* name : {"P 2ac 2ab 3", "198"}) {
    SCOPED_TRACE(name);
    Space_Group_Type g;
    Set_SpaceGroup(name, g);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(std::string(trimmed(g.Setting_Type)), "Generated from Hall symbol");
    ASSERT_EQ(g.Multiplicity, 12);
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(std::string(trimmed(g.SymopSymb(i))), expected[i - 1]) << i;
  }
}

TEST_F(WholeModule, OperatorTextsReadBackToTheirOperators) {
  long count = 0;
  long expected_count = 0;
  for (int row = 1; row <= Num_Spgr_Info; ++row) {
    Space_Group_Type g;
    Set_SpaceGroup(Spgr_Info(row).HM, g);
    ASSERT_FALSE(Symm_Error_Flag) << describe(row);
    ASSERT_EQ(g.SymopSymb.size(), g.Multiplicity);
    const int points = 1 + static_cast<int>(centring_24(Spgr_Info(row).HM[0], text_index(Spgr_Info(row).HM, ":R") > 0).size());
    expected_count += point_group_order(Spgr_Info(row).N) * points;
    for (int i = 1; i <= g.Multiplicity; ++i) {
      Mat3i rot{};
      Vec3f tr{};
      read_xsym(g.SymopSymb(i), 1, rot, &tr);
      ASSERT_FALSE(Symm_Error_Flag) << describe(row) << " " << g.SymopSymb(i);
      EXPECT_EQ(rot, g.SymOp(i).Rotation) << describe(row) << " " << i;
      for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(tr(k), g.SymOp(i).Translation(k), 1e-6f) << describe(row) << " " << g.SymopSymb(i);
      ++count;
    }
  }
  EXPECT_EQ(count, expected_count);
}

TEST_F(WholeModule, WyckoffRepresentativesHaveTheirOrbitMultiplicities) {
  set_wyckoff_info();
  // Generic values for the free parameters of the representatives.
  const std::array<double, 3> generic = {0.1372, 0.2591, 0.3813};
  int orbits = 0;
  for (int w = 1; w <= Num_Wyckoff_Info; ++w) {
    const Wyckoff_Info_Type e = Wyckoff_Info(w);
    SCOPED_TRACE(std::string(trimmed(e.HM)));
    Space_Group_Type g;
    Set_SpaceGroup(e.HM, g);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    ASSERT_EQ(g.Wyckoff.Num_Orbit, e.Num_Orbit);
    for (int k = 1; k <= e.Num_Orbit; ++k) {
      const Wyckoff_Orbit_Type& o = g.Wyckoff.Orbit(k);
      Mat3i W{};
      Vec3f t{};
      read_xsym(e.Orbit(k), 1, W, &t, false);
      std::array<double, 3> x{};
      for (int i = 1; i <= 3; ++i) {
        double s = t(i);
        for (int j = 1; j <= 3; ++j) s += W(i, j) * generic[static_cast<size_t>(j - 1)];
        x[static_cast<size_t>(i - 1)] = s;
      }
      const int expected = orbit_size(g, x);
      SCOPED_TRACE(std::string(trimmed(e.Orbit(k))));
      EXPECT_EQ(o.Multiplicity, expected);
      const Vec3f xf{{static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2])}};
      EXPECT_EQ(get_multip_pos(xf, g), expected);
      // Special positions only; their multiplicity divides the general one.
      EXPECT_LT(expected, g.Multiplicity);
      EXPECT_EQ(g.Multiplicity % expected, 0);
      ++orbits;
    }
  }
  EXPECT_GT(orbits, 1000);
}

TEST_F(WholeModule, WyckoffPositionsFromTheRowKeyedByTheSymbol) {
  // P 21/c: four inversion-centre orbits (ITA 2a-2d) for the short symbol,
  // in either case.  The number, the full symbol and the Hall symbol name
  // the first setting of the group, P 1 21/c 1, which has no Wyckoff row;
  // so do the older cubic symbols (P m 3, F d 3 m, I m 3 m), while the
  // symbols of their rows get theirs (P m -3: ITA 1a-1b, 3c-3d, 6e-6h,
  // 8i, 12j-12k).
  const std::pair<const char*, int> names[] = {
      {"P 21/C", 4},  {"p 21/c", 4},  {"14", 0},     {"P 1 21/c 1", 0}, {"-P 2ybc", 0}, {"-p 2ybc", 0},
      {"P 1 2/C 1", 0}, {"P m 3", 0}, {"F d 3 m", 0}, {"I m 3 m", 0},    {"P m -3", 11},
  };
  for (const auto& [name, orbits] : names) {
    SCOPED_TRACE(name);
    Space_Group_Type g;
    Set_SpaceGroup(name, g);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    ASSERT_EQ(g.Wyckoff.Num_Orbit, orbits);
    if (orbits != 4) continue;
    EXPECT_EQ(std::string(trimmed(g.Wyckoff.Orbit(1).Positions(1))), "0,0,0");
    EXPECT_EQ(std::string(trimmed(g.Wyckoff.Orbit(1).Positions(2))), "0,1/2,1/2");
    EXPECT_EQ(g.Wyckoff.Orbit(1).Multiplicity, 2);
  }
  // A Hall symbol that the table does not hold names no setting: no number,
  // no symbol and so no special positions, even where its operators are
  // those of a tabulated setting (P 21/c, P m m m: general positions 4 and
  // 8 in ITA Vol. A).
  const std::pair<const char*, int> untabulated[] = {{"-P 2ybc (0 0 0)", 4}, {"P 2ybc -1", 4}, {"P 2 2 -1", 8}};
  for (const auto& [hall, mult] : untabulated) {
    SCOPED_TRACE(hall);
    Space_Group_Type g;
    Set_SpaceGroup(hall, g);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.Spg_Number, 0);
    EXPECT_EQ(std::string(trimmed(g.HM_Symbol)), "");
    EXPECT_EQ(g.Multiplicity, mult);
    EXPECT_EQ(g.Wyckoff.Num_Orbit, 0);
  }
  // The same group with its origin moved is another setting: no row.
  Space_Group_Type shifted;
  Set_SpaceGroup("-P 2ybc (1 1 1)", shifted);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(shifted.Wyckoff.Num_Orbit, 0);
  // Built from its generators, P 21/c is recognised as its first setting,
  // P 1 21/c 1, and so has no row either.
  Array1<std::string> gen{fixed_text("-x,y+1/2,-z+1/2", 40), fixed_text("-x,-y,-z", 40)};
  Space_Group_Type g;
  Set_SpaceGroup(" ", g, &gen, 2, std::string_view("GEN"));
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Spg_Number, 14);
  EXPECT_EQ(std::string(trimmed(g.HM_Symbol)), "P 1 21/c 1");
  EXPECT_EQ(g.Wyckoff.Num_Orbit, 0);
}

// A full symbol that the settings table does not hold names no tabulated
// setting, built by its symbol: number 0, and no special positions although
// its operators are those of a setting with a row.  The short symbols of the
// same groups get theirs (International Tables Vol. A: P m m m 26 special
// positions a-z besides 8A, P b a m 8 besides 8i, P 4/m m m 20 besides 16u).
TEST_F(WholeModule, WyckoffPositionsOnlyForASymbolOfTheTable) {
  struct Case {
    const char* symbol;
    int number, multiplicity, orbits;
  };
  const Case cases[] = {
      {"P 2/m 2/m 2/m", 0, 8, 0},  {"P m m m", 47, 8, 26},  {"P 21/b 21/a 2/m", 0, 8, 0},
      {"P b a m", 55, 8, 8},       {"P 4/m 2/m 2/m", 0, 16, 0}, {"P 4/m m m", 123, 16, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    Space_Group_Type g;
    Set_SpaceGroup(c.symbol, g, nullptr, std::nullopt, std::string_view("HMS"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.Spg_Number, c.number);
    EXPECT_EQ(g.Multiplicity, c.multiplicity);
    EXPECT_EQ(g.Wyckoff.Num_Orbit, c.orbits);
  }
}

// The group build fills the Wyckoff table anew: a row a caller spoilt is
// restored, and the group gets the positions of the constants (P 21/c: four
// inversion-centre orbits, 2a at 0,0,0), also on builds that follow.
TEST_F(WholeModule, GroupBuildRestoresAChangedWyckoffRow) {
  set_wyckoff_info();
  const int row = find_wyckoff_by_hm("P 21/C");
  ASSERT_GT(row, 0);
  const Wyckoff_Info_Type kept = Wyckoff_Info(row);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Wyckoff_Info(row).Num_Orbit = 1;
    Wyckoff_Info(row).Orbit(1)[0] = 'y';
    Space_Group_Type g;
    Set_SpaceGroup("P 21/c", g);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(Wyckoff_Info(row).Num_Orbit, kept.Num_Orbit);
    EXPECT_EQ(Wyckoff_Info(row).Orbit, kept.Orbit);
    ASSERT_EQ(g.Wyckoff.Num_Orbit, 4);
    EXPECT_EQ(std::string(trimmed(g.Wyckoff.Orbit(1).Positions(1))), "0,0,0");
    Set_SpaceGroup("P 21/c", g);  // a build over an unchanged table
    ASSERT_EQ(g.Wyckoff.Num_Orbit, 4);
    EXPECT_EQ(std::string(trimmed(g.Wyckoff.Orbit(1).Positions(1))), "0,0,0");
  }
}

// The settings table as well: every way a caller can write a row (indexing,
// data, an iterator, assigning a whole array) is undone by the next build,
// after builds that had nothing to undo, and the build is P 21/c (number 14,
// Hall -P 2ybc, four general positions; International Tables Vol. A, 2002).
TEST_F(WholeModule, GroupBuildRestoresASettingsRowChangedAnyWay) {
  set_spgr_info();
  const int row = find_spgr_by_hm("P 1 21/C 1");
  ASSERT_GT(row, 0);
  const Spgr_Info_Type kept = Spgr_Info.row(row);
  auto spoil = [](Spgr_Info_Type& r) {
    r.N = 99;
    r.Hall = fixed_text("P 1", 16);
    r.Asu(4) = -7;
  };
  struct Change {
    const char* how;
    void (*apply)(int row, void (*spoil)(Spgr_Info_Type&));
  } changes[] = {
      {"indexing", [](int r, void (*f)(Spgr_Info_Type&)) { f(Spgr_Info(r)); }},
      {"data", [](int r, void (*f)(Spgr_Info_Type&)) { f(Spgr_Info.data()[r - 1]); }},
      {"an iterator", [](int r, void (*f)(Spgr_Info_Type&)) { f(*(Spgr_Info.begin() + (r - 1))); }},
      {"a whole array assigned", [](int r, void (*f)(Spgr_Info_Type&)) {
         Array1<Spgr_Info_Type> copy = Spgr_Info;
         f(copy(r));
         Spgr_Info = copy;
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.how);
    Space_Group_Type g;
    Set_SpaceGroup("P 21/c", g);  // a build with nothing to undo
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    c.apply(row, spoil);
    ASSERT_EQ(Spgr_Info.row(row).N, 99);
    Set_SpaceGroup("P 21/c", g);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(Spgr_Info.row(row).N, kept.N);
    EXPECT_EQ(Spgr_Info.row(row).Hall, kept.Hall);
    EXPECT_EQ(Spgr_Info.row(row).Asu, kept.Asu);
    EXPECT_EQ(g.Spg_Number, 14);
    EXPECT_EQ(std::string(trimmed(g.Hall_Symbol)), "-P 2ybc");
    EXPECT_EQ(g.Multiplicity, 4);
  }
}

// Builds read the two tables without noting a write, so that the next
// build's fill has nothing to copy: by Hall symbol, by symbol, by number and
// from generators, and the searches of the tables.
TEST_F(WholeModule, GroupBuildsLeaveTheTablesUntouched) {
  set_spgr_info();
  set_wyckoff_info();
  ASSERT_FALSE(Spgr_Info.changed());
  ASSERT_FALSE(Wyckoff_Info.changed());
  Array1<std::string> gen{fixed_text("-x,y+1/2,-z+1/2", 40), fixed_text("-x,-y,-z", 40)};
  Space_Group_Type g;
  Set_SpaceGroup("-P 2ybc", g);
  Set_SpaceGroup("F d -3 m", g);
  Set_SpaceGroup("227", g);
  Set_SpaceGroup("R -3 c", g);
  Set_SpaceGroup(" ", g, &gen, 2, std::string_view("GEN"));
  EXPECT_GT(find_spgr_by_hall("-P 2ybc"), 0);
  EXPECT_GT(find_wyckoff_by_hm("P 21/C"), 0);
  EXPECT_GT(find_spgr_by_number(62), 0);
  EXPECT_FALSE(Spgr_Info.changed());
  EXPECT_FALSE(Wyckoff_Info.changed());
  Spgr_Info(1).N = 1;  // a write access, even of the same value, is noted
  EXPECT_TRUE(Spgr_Info.changed());
  set_spgr_info();
  EXPECT_FALSE(Spgr_Info.changed());
}

TEST_F(WholeModule, BuildingASecondPhaseLeavesTheFirstsMultiplicities) {
  // Phase 1: P -1 with the unconventional centring (1/2,0,0), a "Z" lattice.
  Array1<std::string> gen{fixed_text("-x,-y,-z", 40), fixed_text("x+1/2,y,z", 40)};
  Space_Group_Type one;
  Set_SpaceGroup(" ", one, &gen, 2, std::string_view("GEN"));
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  ASSERT_EQ(std::string(trimmed(one.Lattice_Letter)), "Z");
  ASSERT_EQ(one.Num_Latt, 2);
  ASSERT_EQ(one.Multiplicity, 4);
  const std::vector<std::pair<Vec3f, int>> sites = {
      {Vec3f{{0.25f, 0.0f, 0.0f}}, 2},  // -x differs from x by (1/2,0,0)
      {Vec3f{{0.0f, 0.0f, 0.0f}}, 2},
      {Vec3f{{0.1f, 0.2f, 0.3f}}, 4}};
  auto check = [&](const char* when) {
    for (const auto& [x, m] : sites) EXPECT_EQ(get_multip_pos(x, one), m) << when;
  };
  check("alone");

  // Phase 2: another group, which resets the module's current lattice.
  Space_Group_Type two;
  Set_SpaceGroup("F m -3 m", two);
  ASSERT_FALSE(Symm_Error_Flag);
  check("after F m -3 m");
  EXPECT_EQ(get_multip_pos(Vec3f{{0.25f, 0.25f, 0.25f}}, two), 8);  // 8c
  Set_SpaceGroup("P 1", two);
  check("after P 1");
  // And the first phase does not disturb the second.
  EXPECT_EQ(get_multip_pos(Vec3f{{0.5f, 0.0f, 0.0f}}, two), 1);
}

}  // namespace korv_crystallographic_symmetry_test
