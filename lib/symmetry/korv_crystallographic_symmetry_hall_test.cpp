#include "korv_crystallographic_symmetry_hall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_symmetry_tables.h"
#include "korv_test_groups.h"

namespace korv {
namespace korv_crystallographic_symmetry_hall_test {

using korv::test::centrosymmetric;
using korv::test::key;
using korv::test::m12;
using korv::test::make_op12;
using korv::test::mul;
using korv::test::Op12;
using korv::test::point_group_order;

// Centring vectors (twelfths) of a lattice letter, the null one included.
std::vector<std::array<int, 3>> centring_of(char letter) {
  switch (letter) {
    case 'A': return {{0, 0, 0}, {0, 6, 6}};
    case 'B': return {{0, 0, 0}, {6, 0, 6}};
    case 'C': return {{0, 0, 0}, {6, 6, 0}};
    case 'I': return {{0, 0, 0}, {6, 6, 6}};
    case 'R': return {{0, 0, 0}, {8, 4, 4}, {4, 8, 8}};
    case 'F': return {{0, 0, 0}, {0, 6, 6}, {6, 0, 6}, {6, 6, 0}};
    default: return {{0, 0, 0}};
  }
}

// The whole group: reduced operators, their inverted copies through the
// centre (code 0 or 2) and the centring copies.
std::set<uint64_t> expand(const std::vector<Op12>& reduced, int centric_code, const Vec3f& centre, char letter,
                          std::vector<Op12>* all = nullptr) {
  std::vector<Op12> ops = reduced;
  if (centric_code != 1) {
    Op12 inv{};
    for (int i = 0; i < 3; ++i) {
      inv.r[i][i] = -1;
      inv.t[i] = m12(static_cast<int>(std::lround(24.0 * centre(i + 1))));
    }
    for (const Op12& g : reduced) ops.push_back(mul(inv, g));
  }
  std::set<uint64_t> keys;
  std::vector<Op12> out;
  for (const auto& c : centring_of(letter))
    for (const Op12& g : ops) {
      Op12 h = g;
      for (int i = 0; i < 3; ++i) h.t[i] = m12(h.t[i] + c[static_cast<size_t>(i)]);
      if (keys.insert(key(h)).second) out.push_back(h);
    }
  if (all != nullptr) *all = out;
  return keys;
}

struct Hall_Result {
  int system = -1, code = -1, latt = -1, n = -1, ngen = -1;
  Array1<Mat3i> rot = Array1<Mat3i>(24);
  Array1<Vec3f> tr = Array1<Vec3f>(24);
  std::string lsym = std::string(2, '?');
  Vec3f centre{};
  std::vector<Op12> ops() const {
    std::vector<Op12> v;
    for (int k = 1; k <= n; ++k) v.push_back(make_op12(rot(k), tr(k)));
    return v;
  }
};

Hall_Result hall(std::string_view symbol) {
  Hall_Result h;
  get_so_from_hall(h.system, h.code, h.latt, h.n, h.rot, h.tr, h.lsym, h.centre, h.ngen, symbol);
  return h;
}

Mat3i rows(std::initializer_list<std::initializer_list<int>> r) { return Mat3i::from_rows(r); }

// ---------------------------------------------------------------------------

// Every tabulated Hall symbol gives a reduced set whose full group has the
// general multiplicity of International Tables: point-group order times the
// centring translations of the lattice; the full group is closed under
// multiplication (modulo the lattice), and the centrosymmetry code agrees
// with the crystal class.
TEST(GetSoFromHall, EveryTabulatedSettingHasItsGeneralMultiplicity) {
  set_spgr_info();
  ASSERT_EQ(Spgr_Info.size(), Num_Spgr_Info);
  for (int d = 1; d <= Num_Spgr_Info; ++d) {
    const Spgr_Info_Type& e = Spgr_Info(d);
    SCOPED_TRACE(e.HM + " / " + e.Hall);
    const Hall_Result h = hall(e.Hall);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    const bool centric = centrosymmetric(e.N);
    const int order = point_group_order(e.N);
    const char hm_letter = e.HM[0];
    const bool rhombohedral_axes = e.HM.find(":R") != std::string::npos;
    const int centrings = static_cast<int>(centring_of(rhombohedral_axes ? 'P' : hm_letter).size());
    EXPECT_EQ(h.code != 1, centric);
    EXPECT_EQ(h.n * (centric ? 2 : 1), order);

    // Identity first, one operator per rotation (and per pair R, -R).
    ASSERT_GE(h.n, 1);
    EXPECT_EQ(h.rot(1), rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    EXPECT_EQ(h.tr(1), Vec3f{});
    for (int i = 1; i <= h.n; ++i)
      for (int j = i + 1; j <= h.n; ++j) {
        Mat3i m = h.rot(j);
        for (int& x : m.e) x = -x;
        EXPECT_FALSE(h.rot(i) == h.rot(j));
        EXPECT_FALSE(h.rot(i) == m);
      }

    // The full group.
    const char letter = e.Hall[e.Hall[0] == '-' ? 1 : 0];
    std::vector<Op12> all;
    const std::set<uint64_t> keys = expand(h.ops(), h.code, h.centre, letter, &all);
    EXPECT_EQ(static_cast<int>(keys.size()), order * centrings);
    bool closed = true;
    for (const Op12& a : all)
      for (const Op12& b : all)
        if (!keys.count(key(mul(a, b)))) closed = false;
    EXPECT_TRUE(closed);

    // Lattice and crystal system.
    EXPECT_EQ(h.lsym[1], letter);
    EXPECT_EQ(Current_Lattice_Letter[0], letter);
    EXPECT_EQ(Current_Num_Lat, static_cast<int>(centring_of(letter).size()));
    static const int system_of_laue[17] = {0, 1, 2, 3, 4, 4, 5, 5, 5, 5, 5, 6, 6, 7, 7, 7, 7};
    EXPECT_EQ(h.system, system_of_laue[e.Laue]);
    EXPECT_EQ(h.lsym[0], std::string_view("amothhc")[static_cast<size_t>(h.system - 1)]);
  }
}

// The four multiplicities named in International Tables Vol. A.
TEST(GetSoFromHall, KnownMultiplicities) {
  struct Case { const char* hall; char letter; int multiplicity; };
  const Case cases[] = {{"-P 2ybc", 'P', 4}, {"-F 4 2 3", 'F', 192}, {"-I 4bd 2c 3", 'I', 96}, {"-R 3 2\"c", 'R', 36}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hall);
    const Hall_Result h = hall(c.hall);
    ASSERT_FALSE(Symm_Error_Flag);
    EXPECT_EQ(static_cast<int>(expand(h.ops(), h.code, h.centre, c.letter).size()), c.multiplicity);
  }
}

// P 21 3 from "P 2ac 2ab 3": the order of the closure passes, worked out by
// hand from the generators 2z (1/2,0,1/2), 2x (1/2,1/2,0) and 3 along
// [111]: pass 1 forms 2z.2x, 2z.3, 2x.3, 3.3; pass 2 adds 2z.(2x.3),
// 2z.(3.3), 2x.(3.3) and 3.(2x.3).
TEST(GetSoFromHall, GoldenCubicOperatorOrder) {
  const Hall_Result h = hall("P 2ac 2ab 3");
  ASSERT_FALSE(Symm_Error_Flag);
  struct G { Mat3i r; Vec3i t; };
  const G golden[12] = {
      {rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0, 0, 0}}},     // x,y,z
      {rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), {{6, 0, 6}}},   // -x+1/2,-y,z+1/2
      {rows({{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}), {{6, 6, 0}}},   // x+1/2,-y+1/2,-z
      {rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}), {{0, 0, 0}}},     // z,x,y
      {rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}), {{0, 6, 6}}},   // -x,y+1/2,-z+1/2
      {rows({{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}), {{6, 0, 6}}},   // -z+1/2,-x,y+1/2
      {rows({{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}}), {{6, 6, 0}}},   // z+1/2,-x+1/2,-y
      {rows({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}), {{0, 0, 0}}},     // y,z,x
      {rows({{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}), {{0, 6, 6}}},   // -z,x+1/2,-y+1/2
      {rows({{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}), {{6, 0, 6}}},   // -y+1/2,-z,x+1/2
      {rows({{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}), {{6, 6, 0}}},   // y+1/2,-z+1/2,-x
      {rows({{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}), {{0, 6, 6}}}};  // -y,z+1/2,-x+1/2
  ASSERT_EQ(h.n, 12);
  EXPECT_EQ(h.code, 1);
  EXPECT_EQ(h.latt, 1);
  EXPECT_EQ(h.system, 7);
  EXPECT_EQ(h.lsym, "cP");
  EXPECT_EQ(h.ngen, 3);
  for (int k = 1; k <= 12; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(h.rot(k), golden[k - 1].r);
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(h.tr(k)(i), static_cast<float>(golden[k - 1].t(i)) / 12.0f);
  }
}

TEST(GetSoFromHall, CentrosymmetryLatticeAndCounts) {
  struct Case {
    const char* symbol;
    int n, code, latt, ngen;
    Vec3f centre;
  };
  const Case cases[] = {
      {"P 1", 1, 1, 1, 1, {}},
      {"-P 1", 1, 2, 1, 1, {}},
      {"P -1", 1, 2, 1, 1, {}},
      {"p 2 2 -1n", 4, 0, 1, 2, {{0.25f, 0.25f, 0.25f}}},
      {"-P 4 2 3", 24, 2, 1, 3, {}},
      {"F 4d 2 3 -1cd", 24, 0, 7, 3, {{0.125f, 0.125f, 0.375f}}},
      {"P 61 2 (0 0 -1)", 12, 1, 1, 2, {}},
      // A bare -1 after other generators marks the centre only.
      {"P 2y -1", 2, 2, 1, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    const Hall_Result h = hall(c.symbol);
    EXPECT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(h.n, c.n);
    EXPECT_EQ(h.code, c.code);
    EXPECT_EQ(h.latt, c.latt);
    EXPECT_EQ(h.ngen, c.ngen);
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(h.centre(i), c.centre(i));
  }
  // "P 2 2 -1n": identity, 2 along z, 2 along x and their product.
  const Hall_Result h = hall("P 2 2 -1n");
  EXPECT_EQ(h.rot(2), rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}));
  EXPECT_EQ(h.rot(3), rows({{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}));
  EXPECT_EQ(h.rot(4), rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}));
  // -P 4 2 3: the 24 rotations of 432, all proper.
  const Hall_Result c = hall("-P 4 2 3");
  for (int k = 1; k <= c.n; ++k) EXPECT_EQ(axes_rotation(c.rot(k)) > 0, true);
}

// "P 61 2 (0 0 -1)": the sixfold screw keeps (0,0,1/6); the twofold
// -y,-x,-z moves to (1|V)(2|0)(1|-V) with V = (0,0,-1/12): translation
// V - R V = (0,0,-1/6), that is 5/6.
TEST(GetSoFromHall, OriginShiftOfTabulatedSymbol) {
  const Hall_Result h = hall("P 61 2 (0 0 -1)");
  ASSERT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(h.rot(2), rows({{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}));
  EXPECT_FLOAT_EQ(h.tr(2)(3), 2.0f / 12.0f);
  EXPECT_EQ(h.rot(3), rows({{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}));
  EXPECT_FLOAT_EQ(h.tr(3)(3), 10.0f / 12.0f);
}

// An origin shift changes the origin of every generator (and of the
// inversion centre): the group of "S (V)" is the group of S conjugated by
// the translation V, computed here from the unshifted symbol.
TEST(GetSoFromHall, OriginShiftAppliesToEveryGenerator) {
  struct Case { const char* plain; const char* shifted; int v[3]; char letter; };
  const Case cases[] = {
      {"P 2 2", "P 2 2 (3 3 3)", {3, 3, 3}, 'P'},
      {"P 4 2", "P 4 2 (1 0 0)", {1, 0, 0}, 'P'},
      {"P 4w 2c", "P 4w 2c (0 1 0)", {0, 1, 0}, 'P'},
      {"I 4 2 3", "I 4 2 3 (1 2 3)", {1, 2, 3}, 'I'},
      {"-P 2 2", "-P 2 2 (3 0 0)", {3, 0, 0}, 'P'},
      {"P 3 2", "P 3 2 (0 0 -2)", {0, 0, -2}, 'P'},
      {"P 2 -1n", "P 2 -1n (1 0 0)", {1, 0, 0}, 'P'},  // shift after an explicit centre
      {"P 4", "P 4 (6 0 0)", {6, 0, 0}, 'P'},          // digits above 5 are read as such
      {"P 3", "P 3 (0 7 0)", {0, 7, 0}, 'P'},
      {"P 2y -1", "P 2y -1 (1 0 0)", {1, 0, 0}, 'P'},  // a bare -1 moves with the centre
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shifted);
    const Hall_Result a = hall(c.plain);
    ASSERT_FALSE(Symm_Error_Flag);
    const Hall_Result b = hall(c.shifted);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    ASSERT_EQ(a.n, b.n);
    std::vector<Op12> all;
    expand(a.ops(), a.code, a.centre, c.letter, &all);
    Op12 tv{}, tmv{};
    for (int i = 0; i < 3; ++i) {
      tv.r[i][i] = tmv.r[i][i] = 1;
      tv.t[i] = m12(c.v[i]);
      tmv.t[i] = m12(-c.v[i]);
    }
    std::set<uint64_t> conj;
    for (const Op12& g : all) conj.insert(key(mul(tv, mul(g, tmv))));
    EXPECT_EQ(expand(b.ops(), b.code, b.centre, c.letter), conj);
  }
  // A centre at the origin moves to V: "-P 2 2 (3 0 0)" is centric off the origin.
  const Hall_Result s = hall("-P 2 2 (3 0 0)");
  EXPECT_EQ(s.code, 0);
  EXPECT_FLOAT_EQ(s.centre(1), 0.25f);
}

TEST(GetSoFromHall, CaseAndLength) {
  const Hall_Result upper = hall("-I 4BD 2C 3");
  const Hall_Result lower = hall("-i 4bd 2c 3");
  ASSERT_FALSE(Symm_Error_Flag);
  ASSERT_EQ(upper.n, lower.n);
  for (int k = 1; k <= upper.n; ++k) {
    EXPECT_EQ(upper.rot(k), lower.rot(k));
    EXPECT_EQ(upper.tr(k), lower.tr(k));
  }
  // Only the first 16 characters are read.
  const Hall_Result longer = hall("P 2ac 2ab 3     -1");
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(longer.n, 12);
  EXPECT_EQ(longer.code, 1);
}

TEST(GetSoFromHall, Failures) {
  struct Case { const char* symbol; const char* message; };
  const Case cases[] = {
      {"Q 2", " IBRAVL is Equal Zero"},
      {"-Q 2", " IBRAVL is Equal Zero"},
      {"P 5", ""},           // order digit 5
      {"P 21", ""},          // screw digit after a twofold
      {"P 4'", ""},          // prime on a fourfold
      {"P 2  2", ""},        // two blanks between parts
      {"P 2'", ""},          // face diagonal without a first axis
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    const Hall_Result h = hall(c.symbol);
    EXPECT_TRUE(Symm_Error_Flag);
    EXPECT_EQ(Symm_Error_Message, fixed_text(c.message, 150));
    EXPECT_EQ(h.n, 0);
    EXPECT_EQ(h.rot(1), Mat3i{});
  }
  EXPECT_EQ(hall("Q 2").latt, 0);
  // Generators that close to more than 24 operators.
  hall("P 4 6");
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(Symm_Error_Message, fixed_text(" Dimension of Table exceeded (II)", 150));
  // Orderly refusals: a fifth rotation, four numbers in the shift, short arrays.
  hall("P 2 2 2 2 2");
  EXPECT_TRUE(Symm_Error_Flag);
  hall("P 2 (1 2 3 4)");
  EXPECT_TRUE(Symm_Error_Flag);
  int s, c, l, n, g;
  Array1<Mat3i> r(4);
  Array1<Vec3f> t(4);
  std::string ls(2, ' ');
  Vec3f o;
  get_so_from_hall(s, c, l, n, r, t, ls, o, g, "-P 4 2");
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(n, 0);
}

// Symbols made of the vocabulary at random: every call ends orderly, with
// at most 24 operators, the identity first, and nothing written past a short
// array.
TEST(GetSoFromHall, RandomSymbolsEndOrderly) {
  std::mt19937 rng(20261219u);
  const std::string alphabet = "-PABCIRF 12346XYZ'\"*NUVWD()0";
  for (int trial = 0; trial < 20000; ++trial) {
    const int len = 1 + static_cast<int>(rng() % 18);
    std::string s;
    for (int i = 0; i < len; ++i) s += alphabet[rng() % alphabet.size()];
    SCOPED_TRACE(s);
    int cs, cc, lc, n, ng;
    Array1<Mat3i> r(trial % 2 ? 24 : 6);
    Array1<Vec3f> t(trial % 2 ? 24 : 6);
    std::string ls(2, ' ');
    Vec3f o;
    get_so_from_hall(cs, cc, lc, n, r, t, ls, o, ng, s);
    if (Symm_Error_Flag) {
      EXPECT_EQ(n, 0);
      continue;
    }
    ASSERT_GE(n, 1);
    ASSERT_LE(n, r.size());
    EXPECT_EQ(r(1), rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  }
}

// I centring reduction of the closure: (6, 9, 6) twelfths becomes (0, 3, 0).
TEST(GetSoFromHall, CentringReduction) {
  Vec3i t{{6, 9, 6}};
  EXPECT_TRUE(sym12::reduce_centring(5, t));
  EXPECT_EQ(t, (Vec3i{{0, 3, 0}}));
}

}  // namespace korv_crystallographic_symmetry_hall_test

}  // namespace korv
