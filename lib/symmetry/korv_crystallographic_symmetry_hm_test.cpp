// Tests of get_so_from_hms and check_symbol_hm.
#include "korv_crystallographic_symmetry_hm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>
#include <vector>

#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_hall.h"
#include "korv_crystallographic_symmetry_laue.h"
#include "korv_crystallographic_symmetry_lattice.h"
#include "korv_symmetry_tables.h"

namespace korv {
namespace korv_crystallographic_symmetry_hm_test {

// Result of one call.
struct Hm {
  int system = -9, centric = -9, lattice = -9, n = -9;
  Array1<Mat3i> rot = Array1<Mat3i>(384);
  Array1<Vec3f> tr = Array1<Vec3f>(384);
  std::string lsym = blank_text(2);
};

Hm run(std::string_view symbol) {
  Hm h;
  get_so_from_hms(h.system, h.centric, h.lattice, h.n, h.rot, h.tr, h.lsym, symbol);
  return h;
}

// An operator written by hand as the image of (x, y, z): rows of the
// rotation and the translation.
struct Hand_Op {
  int r[3][3];
  float t[3];
};

void expect_op(const Hm& h, int k, const Hand_Op& e, const std::string& what) {
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(h.rot(k)(i, j), e.r[i - 1][j - 1]) << what << " op " << k;
    EXPECT_NEAR(h.tr(k)(i), e.t[i - 1], 1e-6) << what << " op " << k << " t" << i;
  }
}

TEST(GetSoFromHms, GoldenListOfP121c1) {
  // P 1 21/c 1 (No. 14): x,y,z and -x,y+1/2,-z+1/2 before the inversion.
  for (const char* s : {"P 1 21/C 1", "P 21/C", "p 1 21/c 1", "   P 21/c"}) {
    const Hm h = run(s);
    ASSERT_FALSE(Symm_Error_Flag) << s << ": " << Symm_Error_Message;
    EXPECT_EQ(h.n, 2) << s;
    EXPECT_EQ(h.centric, 2) << s;
    EXPECT_EQ(h.system, 2) << s;
    EXPECT_EQ(h.lattice, 1) << s;
    EXPECT_EQ(h.lsym, "mP") << s;
    expect_op(h, 1, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}}, s);
    expect_op(h, 2, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 0.5f, 0.5f}}, s);
    for (int k = 3; k <= 24; ++k) EXPECT_EQ(h.rot(k), Mat3i{}) << s << " entry " << k << " not cleared";
  }
}

// The worked examples: operators 2.. as written in International Tables
// Vol. A for the origin the rules choose (centre at the origin).
TEST(GetSoFromHms, WorkedExamples) {
  struct Case {
    const char* symbol;
    int n, centric, system, lattice, first;
    std::vector<Hand_Op> ops;  // operators first, first+1, ...
  };
  const float h = 0.5f, q = 0.25f, tq = 0.75f, t3 = 1.0f / 3.0f, t23 = 2.0f / 3.0f;
  const std::vector<Case> cases = {
      {"P 1 C 1", 2, 1, 2, 1, 2, {{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 0, h}}}},
      {"P M A 2", 4, 1, 3, 1, 2,
       {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {h, 0, 0}},
        {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {h, 0, 0}},
        {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 0, 0}}}},
      {"P 21 21 21", 4, 1, 3, 1, 2,
       {{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {h, h, 0}},
        {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, h, h}},
        {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {h, 0, h}}}},
      {"I M M A", 4, 2, 3, 5, 2,
       {{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {h, h, h}},
        {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {h, 0, h}},
        {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {0, h, 0}}}},
      {"P 4/N B M", 8, 2, 4, 1, 2,
       {{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {h, 0, 0}},
        {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {h, h, 0}},
        {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {0, h, 0}},
        {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, h, 0}},
        {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {h, h, 0}},
        {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {h, 0, 0}},
        {{{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}, {0, 0, 0}}}},
      {"I 41/A", 4, 2, 4, 5, 2,
       {{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {tq, q, q}},
        {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {h, 0, h}},
        {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {tq, tq, tq}}}},
      {"P 31 1 2", 6, 1, 5, 1, 2,
       {{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}, {0, 0, t3}},
        {{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {0, 0, t23}},
        {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}, {0, 0, t23}},
        {{{-1, 1, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 0, t3}},
        {{{1, 0, 0}, {1, -1, 0}, {0, 0, -1}}, {0, 0, 0}}}},
      {"P 63 C M", 12, 1, 6, 1, 7, {{{{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}, {0, 0, h}}}},
      {"P 43 3 2", 24, 1, 7, 1, 13, {{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {q, tq, tq}}}},
      // Cubic order: the three two-folds, then (y,z,x) and (z,x,y) applied
      // after operators 1-4 (worked by hand from the threefold rule).
      {"P 2 3", 12, 1, 7, 1, 2,
       {{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {0, 0, 0}},
        {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 0, 0}},
        {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 0, 0}},
        {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 0, 0}},
        {{{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}, {0, 0, 0}},
        {{{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}, {0, 0, 0}},
        {{{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}, {0, 0, 0}},
        {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 0}},
        {{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}, {0, 0, 0}},
        {{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {0, 0, 0}},
        {{{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}}, {0, 0, 0}}}},
      {"F D -3 M", 24, 2, 7, 7, 2, {{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {0, q, q}}}},
  };
  for (const Case& c : cases) {
    const Hm r = run(c.symbol);
    ASSERT_FALSE(Symm_Error_Flag) << c.symbol << ": " << Symm_Error_Message;
    EXPECT_EQ(r.n, c.n) << c.symbol;
    EXPECT_EQ(r.centric, c.centric) << c.symbol;
    EXPECT_EQ(r.system, c.system) << c.symbol;
    EXPECT_EQ(r.lattice, c.lattice) << c.symbol;
    for (size_t k = 0; k < c.ops.size(); ++k) expect_op(r, c.first + static_cast<int>(k), c.ops[k], c.symbol);
  }
}

TEST(GetSoFromHms, FamiliesAndShortForms) {
  struct Case {
    const char* symbol;
    int n, centric, system;
    const char* lsym;
  };
  const Case cases[] = {
      {"P -1", 1, 2, 1, "aP"},        {"P 1", 1, 1, 1, "aP"},
      {"P 1 1 1", 2, 1, 2, "mP"},     {"P", 2, 1, 2, "mP"},
      {"C 2/C", 2, 2, 2, "mC"},       {"P 21 21 21 21", 4, 1, 3, "oP"},
      {"R -3 C", 6, 2, 5, "hR"},      {"P 6/M M M", 12, 2, 6, "hP"},
      {"P 4/M M M", 8, 2, 4, "tP"},   {"F M -3 M", 24, 2, 7, "cF"},
      {"I 41/A C D", 8, 2, 4, "tI"},  {"P4/m", 4, 2, 4, "tP"},
  };
  for (const Case& c : cases) {
    const Hm h = run(c.symbol);
    ASSERT_FALSE(Symm_Error_Flag) << c.symbol << ": " << Symm_Error_Message;
    EXPECT_EQ(h.n, c.n) << c.symbol;
    EXPECT_EQ(h.centric, c.centric) << c.symbol;
    EXPECT_EQ(h.system, c.system) << c.symbol;
    EXPECT_EQ(h.lsym, c.lsym) << c.symbol;
  }
  // P 1 1 1 has no unique axis: operator 2 is the identity.  The letter
  // alone reads as P 1 m 1.
  Hm h = run("P 1 1 1");
  EXPECT_EQ(h.rot(2), Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  h = run("P");
  EXPECT_EQ(h.rot(2), Mat3i::from_rows({{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}));
  // A fourth word overwrites the third direction.
  const Hm a = run("P 21 21 21 21"), b = run("P 21 21 21");
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(a.rot(k), b.rot(k));
    EXPECT_EQ(a.tr(k), b.tr(k));
  }
  // R sets the current lattice with its two centring translations.
  run("R -3 C");
  EXPECT_EQ(Current_Num_Lat, 3);
  EXPECT_EQ(Current_Lattice_Letter, "R");
}

TEST(GetSoFromHms, SyntaxErrors) {
  const std::string cr(1, '\r');
  struct Case {
    const char* symbol;
    std::string message;
  };
  const Case cases[] = {
      {"P 12", " Screw axis: 1 2 not allowed"},
      {"P 44", " The symbol: 4 has been repeated within the same symmetry direction"},
      {"P 5", " The fivefold axis is not allowed"},
      {"P 2M", " A rotation axis cannot be immediately followed by a plane" + cr + " within the same symmetry direction"},
      {"P M2 1 1", " A mirror plane cannot be immediately followed by a rotation axis" + cr +
                       " within the same symmetry direction"},
      {"P 1 M/C 1", " There is more than one plane within the same symmetry direction"},
      {"C M C E", " The symbol: E is not allowed"},
      {"P N N N:1", " The symbol: : is not allowed"},
      {"R 3:R", " The symbol: : is not allowed"},
  };
  for (const Case& c : cases) {
    const Hm h = run(c.symbol);
    EXPECT_TRUE(Symm_Error_Flag) << c.symbol;
    EXPECT_EQ(trimmed(Symm_Error_Message), c.message) << c.symbol;
    EXPECT_EQ(h.n, 1) << c.symbol;
    EXPECT_EQ(h.centric, -9) << c.symbol << ": centric code written on failure";
    EXPECT_EQ(h.rot(1), Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})) << c.symbol;
  }
  // The family is known before the check fails.
  Hm h = run("P 44");
  EXPECT_EQ(h.system, 4);
  EXPECT_EQ(h.lattice, 1);
  EXPECT_EQ(h.lsym, "tP");

  h = run("Q 2/m");
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(Symm_Error_Message, fixed_text(" Wrong space-group symbol: Q 2/m", 150));
  EXPECT_EQ(h.lattice, 0);
  EXPECT_EQ(h.n, 1);
  EXPECT_EQ(h.system, -9);

  // Arrays without room for 24 operators are refused, not written past.
  Hm s;
  s.rot = Array1<Mat3i>(12);
  s.tr = Array1<Vec3f>(12);
  get_so_from_hms(s.system, s.centric, s.lattice, s.n, s.rot, s.tr, s.lsym, "F M -3 M");
  EXPECT_TRUE(Symm_Error_Flag);
}

TEST(CheckSymbolHm, TableLayout) {
  // Direction d, position p at character d + 3(p-1): "21/C" in direction 2.
  std::string t(12, ' ');
  t[0] = '1';
  t[1] = '2';
  t[4] = '1';
  t[7] = '/';
  t[10] = 'C';
  t[2] = '1';
  set_symm_error("stale");
  check_symbol_hm(t);
  EXPECT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(Symm_Error_Message, blank_text(150));
  t[4] = '3';  // "23/C": screw 2_3
  check_symbol_hm(t);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(trimmed(Symm_Error_Message), " Screw axis: 2 3 not allowed");
  // The table is checked as given: only get_so_from_hms upper-cases (its
  // copy of the symbol), so a lower-case glide letter here is refused.
  t[4] = '1';
  t[10] = 'c';
  check_symbol_hm(t);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(trimmed(Symm_Error_Message), " The symbol: c is not allowed");
}

// ---- Every tabulated setting ------------------------------------------------

// Order of each point group 1..41 (International Tables Vol. A, Table 10.1.2.2).
const int pg_order[42] = {0,
                          1, 2, 2, 2, 4, 4, 4, 4, 4, 8,            // 1 .. mmm
                          4, 4, 8, 8, 8, 8, 8, 16,                 // 4 .. 4/mmm
                          3, 6, 6, 6, 12, 6, 6, 12,                // 3 .. -31m
                          6, 6, 12, 12, 12, 12, 12, 24,            // 6 .. 6/mmm
                          12, 24, 24, 24, 48, 24, 48};             // 23 .. m3m
// Centrosymmetric point groups.
bool pg_centric(int pg) {
  static const std::set<int> c = {2, 5, 10, 13, 18, 20, 23, 26, 29, 34, 36, 39, 40, 41};
  return c.count(pg) > 0;
}
int lattice_count(char l) {
  switch (l) {
    case 'P': return 1;
    case 'R': return 3;
    case 'F': return 4;
    default: return 2;
  }
}
// Crystal system of a settings row by the table's row ranges.
int system_of_row(int row) {
  if (row <= 14) return 1;
  if (row <= 162) return 2;
  if (row <= 409) return 3;
  if (row <= 494) return 4;
  if (row <= 526) return 5;
  if (row <= 553) return 6;
  return 7;
}

// An operator reduced to the cell, as an exact key in 24ths.
using Key = std::tuple<Mat3i, int, int, int>;
Key key_of(const Mat3i& r, const Vec3f& t) {
  int k[3];
  for (int i = 0; i < 3; ++i) {
    int v = static_cast<int>(std::lround(24.0 * t(i + 1)));
    k[i] = ((v % 24) + 24) % 24;
  }
  return {r, k[0], k[1], k[2]};
}
struct Key_Less {
  bool operator()(const Key& a, const Key& b) const {
    if (std::get<0>(a).e != std::get<0>(b).e) return std::get<0>(a).e < std::get<0>(b).e;
    return std::tie(std::get<1>(a), std::get<2>(a), std::get<3>(a)) <
           std::tie(std::get<1>(b), std::get<2>(b), std::get<3>(b));
  }
};

TEST(GetSoFromHms, EverySettingOfTheTable) {
  set_spgr_info();
  ASSERT_TRUE(spgr_info_present());
  int tested = 0;
  for (int row = 1; row <= Num_Spgr_Info; ++row) {
    const Spgr_Info_Type& info = Spgr_Info(row);
    std::string hm(trimmed(info.HM));
    const size_t colon = hm.find(':');
    if (colon != std::string::npos) hm = hm.substr(0, colon);
    const Hm h = run(hm);
    ASSERT_FALSE(Symm_Error_Flag) << hm << ": " << Symm_Error_Message;
    ++tested;
    const char letter = hm[0];
    const int pg = info.Pg;
    const bool centric = pg_centric(pg);
    EXPECT_EQ(h.centric, centric ? 2 : 1) << hm;
    EXPECT_EQ(h.system, system_of_row(row)) << hm;
    EXPECT_EQ(h.lattice, static_cast<int>(std::string_view("PABCIRF").find(letter)) + 1) << hm;
    EXPECT_EQ(Current_Num_Lat, lattice_count(letter)) << hm;
    EXPECT_EQ(Current_Lattice_Letter[0], letter) << hm;
    // Order of the group: Num_Latt x (2 if centric) x reduced count equals
    // the general multiplicity, the point-group order times the centring.
    EXPECT_EQ(Current_Num_Lat * (centric ? 2 : 1) * h.n, pg_order[pg] * lattice_count(letter)) << hm;

    // Expand and verify that the operators form a group modulo the lattice:
    // identity first, translations in [0,1), every product in the set.
    EXPECT_EQ(h.rot(1), Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})) << hm;
    std::vector<Sym_Oper_Type> all;
    for (int k = 1; k <= h.n; ++k) {
      for (int i = 1; i <= 3; ++i) {
        EXPECT_GE(h.tr(k)(i), 0.0f) << hm;
        EXPECT_LT(h.tr(k)(i), 1.0f) << hm;
      }
      all.push_back({h.rot(k), h.tr(k)});
    }
    if (centric)
      for (int k = 1; k <= h.n; ++k) {
        Sym_Oper_Type o;
        for (int i = 1; i <= 3; ++i) {
          o.Translation(i) = -h.tr(k)(i);
          for (int j = 1; j <= 3; ++j) o.Rotation(i, j) = -h.rot(k)(i, j);
        }
        all.push_back(o);
      }
    const size_t m = all.size();
    for (int l = 2; l <= Current_Num_Lat; ++l)
      for (size_t k = 0; k < m; ++k) {
        Sym_Oper_Type o = all[k];
        for (int i = 1; i <= 3; ++i) o.Translation(i) += Current_Latt_Vectors(i, l);
        all.push_back(o);
      }
    std::set<Key, Key_Less> keys;
    for (const auto& o : all) keys.insert(key_of(o.Rotation, o.Translation));
    EXPECT_EQ(keys.size(), all.size()) << hm << ": repeated operator";
    bool closed = true;
    for (const auto& a : all) {
      for (const auto& b : all) {
        const Sym_Oper_Type p = product_symop(a, b);
        if (!keys.count(key_of(p.Rotation, p.Translation))) closed = false;
      }
      if (!closed) break;
    }
    EXPECT_TRUE(closed) << hm << ": operators do not form a group";

    // Laue class and point group of the reduced list against the table.
    Space_Group_Type g;
    g.Num_Ops = h.n;
    g.Centric_Code = h.centric;
    g.SymOp = Array1<Sym_Oper_Type>(h.n);
    for (int k = 1; k <= h.n; ++k) g.SymOp(k) = {h.rot(k), h.tr(k)};
    g.Hexagonal = is_hexa(h.n, g.SymOp);
    EXPECT_EQ(g.Hexagonal, h.system == 5 || h.system == 6) << hm;
    std::string laue = blank_text(5), pgs = blank_text(5);
    get_laue_pg(g, laue, pgs);
    EXPECT_FALSE(Symm_Error_Flag) << hm << ": " << Symm_Error_Message;
    int table_laue = info.Laue;
    if (table_laue == 15 || table_laue == 16) table_laue -= 2;
    int table_pg = pg == 40 ? 36 : (pg == 41 ? 39 : pg);
    const std::string_view l = trimmed(laue);
    if (l == "-3m") {
      // The trigonal class without its setting mark: -3m1 or -3m R.
      EXPECT_TRUE(table_laue == 9 || table_laue == 7) << hm << " " << table_laue;
    } else if (l == "-3") {
      EXPECT_TRUE(table_laue == 8 || table_laue == 6) << hm << " " << table_laue;
    } else {
      EXPECT_EQ(get_laue_num(laue), table_laue) << hm << " Laue " << laue;
    }
    // The row "C -4 B 2" carries the point group of its Hall symbol
    // "C -4 2b" (-42m: two-fold axes along a and b); its HM text puts the
    // b-glide perpendicular to a, which is -4m2 in these axes.
    if (hm == "C -4 B 2") table_pg = 17;
    EXPECT_EQ(get_pointgroup_num(pgs), table_pg) << hm << " point group " << pgs;
  }
  EXPECT_EQ(tested, Num_Spgr_Info);
}


// The full operator set (reduced, inverted through centre, centred) as keys.
std::set<Key, Key_Less> expand(int n, const Array1<Mat3i>& rot, const Array1<Vec3f>& tr, int centric,
                               const Vec3f& centre) {
  std::vector<Sym_Oper_Type> all;
  for (int k = 1; k <= n; ++k) all.push_back({rot(k), tr(k)});
  if (centric != 1)
    for (int k = 1; k <= n; ++k) {
      Sym_Oper_Type o;
      for (int i = 1; i <= 3; ++i) {
        o.Translation(i) = (centric == 0 ? 2.0f * centre(i) : 0.0f) - tr(k)(i);
        for (int j = 1; j <= 3; ++j) o.Rotation(i, j) = -rot(k)(i, j);
      }
      all.push_back(o);
    }
  const size_t m = all.size();
  for (int l = 2; l <= Current_Num_Lat; ++l)
    for (size_t k = 0; k < m; ++k) {
      Sym_Oper_Type o = all[k];
      for (int i = 1; i <= 3; ++i) o.Translation(i) += Current_Latt_Vectors(i, l);
      all.push_back(o);
    }
  std::set<Key, Key_Less> keys;
  for (const auto& o : all) keys.insert(key_of(o.Rotation, o.Translation));
  return keys;
}


// Full symbols (with "/" and screw axes) name the same group as the short
// ones (International Tables Vol. A, Table 4.3.2.1).
TEST(GetSoFromHms, FullAndShortSymbols) {
  const char* pairs[][2] = {
      {"P 2/B 21/C 21/M", "P B C M"}, {"P 21/N 21/M 21/A", "P N M A"}, {"C 2/M 2/C 21/M", "C M C M"},
      {"I 41/A 2/M 2/D", "I 41/A M D"}, {"P 4/M 2/M 2/M", "P 4/M M M"}, {"F M -3 2/M", "F M -3 M"},
      {"P 63/M 2/M 2/C", "P 63/M M C"}, {"P 1 1 21/B", "P 1 1 21/B"},
  };
  for (const auto& p : pairs) {
    const Hm a = run(p[0]);
    ASSERT_FALSE(Symm_Error_Flag) << p[0] << ": " << Symm_Error_Message;
    const auto ka = expand(a.n, a.rot, a.tr, a.centric, Vec3f{});
    const Hm b = run(p[1]);
    ASSERT_FALSE(Symm_Error_Flag) << p[1];
    const auto kb = expand(b.n, b.rot, b.tr, b.centric, Vec3f{});
    EXPECT_TRUE(ka == kb) << p[0] << " / " << p[1];
  }
  // The family is found position by position: the "4" of "4/M" at position 1
  // of direction 1 comes before the "3" at position 2 of direction 2, so the
  // full cubic form F 4/m -3 2/m reads as tetragonal (the tables carry the
  // short cubic symbols only).
  const Hm f = run("F 4/M -3 2/M");
  EXPECT_EQ(f.system, 4);
}

// True when the HM list, its origin moved by some s in eighths
// (x' = x - s: t' = t + R s - s), gives the same full set as keys.
bool same_group_about_other_origin(const Hm& h, const std::set<Key, Key_Less>& keys) {
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b)
      for (int c = 0; c < 8; ++c) {
        const Vec3f sh{{a / 8.0f, b / 8.0f, c / 8.0f}};
        Array1<Vec3f> t2(h.n);
        for (int k = 1; k <= h.n; ++k)
          for (int i = 1; i <= 3; ++i) {
            float v = h.tr(k)(i) - sh(i);
            for (int j = 1; j <= 3; ++j) v += static_cast<float>(h.rot(k)(i, j)) * sh(j);
            t2(k)(i) = v;
          }
        Vec3f cen;
        for (int i = 1; i <= 3; ++i) cen(i) = -sh(i);
        if (expand(h.n, h.rot, t2, h.centric == 2 ? 0 : 1, cen) == keys) return true;
      }
  return false;
}

// The group of each HM symbol is the group of the row's Hall symbol.  Rows
// of origin choice 1 and rhombohedral axes are left out (the HM route puts
// the centre at the origin and R in hexagonal axes).  Set_SpaceGroup builds
// seven rows from their Hall symbols instead; for them the HM rules give
// P N M 21, P 21 N M, P M 21 N: the same group about another origin;
// C 4 2 21, C -4 B 2, F -4 D 2: another group of the same order (the rules
// do not read these alternative-cell symbols); B B M B (row 375) agrees.
TEST(GetSoFromHms, SameGroupAsTheHallSymbol) {
  set_spgr_info();
  int cs = 0, cc = 0, lc = 0, n = 0, ng = 0;
  Array1<Mat3i> rot(384);
  Array1<Vec3f> tr(384);
  std::string ls = blank_text(2);
  Vec3f centre;
  get_so_from_hall(cs, cc, lc, n, rot, tr, ls, centre, ng, "-P 2ybc");
  if (Symm_Error_Flag || n != 2) GTEST_SKIP() << "Hall symbol reader not available yet";
  const std::set<std::string> shifted = {"P N M 21", "P 21 N M", "P M 21 N"};
  const std::set<std::string> other = {"C 4 2 21", "C -4 B 2", "F -4 D 2"};
  int compared = 0;
  for (int row = 1; row <= Num_Spgr_Info; ++row) {
    const Spgr_Info_Type& info = Spgr_Info(row);
    const std::string hm(trimmed(info.HM));
    if (hm.find(":1") != std::string::npos || hm.find(":R") != std::string::npos) continue;
    const std::string base = hm.substr(0, hm.find(':'));
    get_so_from_hall(cs, cc, lc, n, rot, tr, ls, centre, ng, info.Hall);
    ASSERT_FALSE(Symm_Error_Flag) << info.Hall << ": " << Symm_Error_Message;
    const auto hall_keys = expand(n, rot, tr, cc, centre);
    const Hm h = run(base);
    ASSERT_FALSE(Symm_Error_Flag) << base;
    const auto hm_keys = expand(h.n, h.rot, h.tr, h.centric, Vec3f{});
    ++compared;
    if (shifted.count(hm)) {
      EXPECT_NE(hm_keys, hall_keys) << hm;
      EXPECT_TRUE(same_group_about_other_origin(h, hall_keys)) << hm;
    } else if (other.count(hm)) {
      EXPECT_EQ(hm_keys.size(), hall_keys.size()) << hm;
      EXPECT_FALSE(same_group_about_other_origin(h, hall_keys)) << hm;
    } else {
      EXPECT_TRUE(hm_keys == hall_keys) << hm << " / " << trimmed(info.Hall);
    }
  }
  EXPECT_GT(compared, 500);
}

}  // namespace korv_crystallographic_symmetry_hm_test

}  // namespace korv
