// Tests of Set_Shubnikov_Group_From_Symbol: hand-checked symbols, the groups
// of the magnetic database with the same BNS number, and faulty symbols.
#include "korv_magnetic_symmetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_symmetry_symbol_test {

const std::string Suite = KORV_SUITE_DIR;

void use_suite() { setenv("PRAVELIN", Suite.c_str(), 1); }

std::string err() { return std::string(trimmed(MagSymmetry_Error_Message)); }

// An operator with its time inversion: rotation entries, translation in
// 24ths reduced into [0, 24), sign.
using Mag_Op = std::tuple<std::vector<int>, std::vector<int>, int>;

Mag_Op mag_op(const Mat3i& r, const Vec3f& t, int s) {
  std::vector<int> tt;
  for (int i = 1; i <= 3; ++i) {
    int k = static_cast<int>(std::lround(t(i) * 24.0f)) % 24;
    if (k < 0) k += 24;
    tt.push_back(k);
  }
  return {std::vector<int>(r.e.begin(), r.e.end()), tt, s};
}

// Every operator of a Shubnikov group with its sign; a grey group holds each
// operator with both signs.
std::multiset<Mag_Op> ops_of(const Shubnikov_Group_Type& g, bool with_translations = true) {
  std::multiset<Mag_Op> s;
  for (int j = 1; j <= g.space_group.Multiplicity; ++j) {
    const Vec3f t = with_translations ? g.space_group.SymOp(j).Translation : Vec3f{};
    s.insert(mag_op(g.space_group.SymOp(j).Rotation, t, g.time_inversion(j)));
    if (g.grey) s.insert(mag_op(g.space_group.SymOp(j).Rotation, t, -g.time_inversion(j)));
  }
  return s;
}

std::multiset<Mag_Op> ops_of(const Magnetic_Space_Group_Type& g, bool with_translations = true) {
  std::multiset<Mag_Op> s;
  for (int j = 1; j <= g.multiplicity; ++j) {
    const Vec3f t = with_translations ? g.ops(j).Translation : Vec3f{};
    s.insert(mag_op(g.ops(j).Rotation, t, static_cast<int>(std::lround(g.mag_ops(j).phase))));
  }
  return s;
}

// Pn'm'a worked by hand.  Pnma (ITA No. 62): 1; 2(1/2,0,0) x,1/4,1/4;
// 2(0,1/2,0) 0,y,0; 2(0,0,1/2) 1/4,0,z; -1; n _|_ x; m _|_ y; a _|_ z.
// n' and m' carry time inversion, a does not.  With s(-1) = i:
// s(2x) = s(n) s(-1) = -i, s(2y) = -i, s(2z) = s(a) s(-1) = i, and
// 2x 2y = 2z gives i = (-i)(-i) ... = +1: the two-folds along x and y are
// primed, 2z and -1 are not.
TEST(ShubnikovSymbol, PnPrimeMPrimeAWorkedByHand) {
  Shubnikov_Group_Type g;
  Magnetic_Symmetry_Type model;
  for (const char* symbol : {"Pn'm'a", "P n'm'a", "P n' m' a", "pn'm'a"}) {
    Set_Shubnikov_Group_From_Symbol(symbol, g, model);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << symbol << ": " << err();
    ASSERT_EQ(g.space_group.Multiplicity, 8) << symbol;
    const std::multiset<Mag_Op> want = {
        mag_op(Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{{0, 0, 0}}, 1),
        mag_op(Mat3i::from_rows({{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}), Vec3f{{0.5f, 0.5f, 0.5f}}, -1),
        mag_op(Mat3i::from_rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}), Vec3f{{0, 0.5f, 0}}, -1),
        mag_op(Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), Vec3f{{0.5f, 0, 0.5f}}, 1),
        mag_op(Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}), Vec3f{{0, 0, 0}}, 1),
        mag_op(Mat3i::from_rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{{0.5f, 0.5f, 0.5f}}, -1),
        mag_op(Mat3i::from_rows({{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), Vec3f{{0, 0.5f, 0}}, -1),
        mag_op(Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}), Vec3f{{0.5f, 0, 0.5f}}, 1),
    };
    EXPECT_EQ(ops_of(g), want) << symbol;
    EXPECT_FALSE(g.grey);
  }
}

// Symbols against the database group of the same BNS number: the same
// operators with the same signs, as sets.
TEST(ShubnikovSymbol, HandTableAgainstDatabaseGroups) {
  use_suite();
  struct Case {
    const char* symbol;    // as a user writes it
    const char* bns;       // database entry
    const char* number;    // its BNS number
    int multiplicity;      // of the space group (ITA)
    int primed;            // operators with time inversion, counted by hand
  };
  // Counts of primed operators: half the operators for every type-3 group;
  // for Fm'-3'm the 96 operators outside m-3 x translations (m-3 is the kernel);
  // grey groups list no primed operator of their own.
  const Case cases[] = {
      {"Pn'm'a", "Pn'm'a", "62.446", 8, 4},
      {"P 2'/m'", "P2'/m'", "10.46", 4, 2},
      {"P 21'/c'", "P2_1'/c'", "14.79", 4, 2},
      {"P2_1/c'", "P2_1/c'", "14.78", 4, 2},
      {"P -1'", "P-1'", "2.6", 2, 1},
      {"Fm'-3'm", "Fm'-3'm", "225.118", 192, 96},
      {"P m'-3'm'", "Pm'-3'm'", "221.96", 48, 24},
      {"P 6'/m'm'm", "P6'/m'm'm", "191.238", 24, 12},
      {"P6_3'/m'", "P6_3'/m'", "176.147", 12, 6},
      {"P6_3'/m'mc'", "P6_3'/m'mc'", "194.269", 24, 12},
      {"P 4'/m m' m", "P4'/mm'm", "123.342", 16, 8},
      {"R-3'm", "R-3'm", "166.99", 36, 18},
      {"P11'", "P11'", "1.2", 1, 0},
      {"P-11'", "P-11'", "2.5", 2, 0},
      {"Pnma1'", "Pnma1'", "62.442", 8, 0},
      {"P n m a", "Pnma", "62.441", 8, 0},
      {"P 21' 21' 21", "P2_1'2_1'2_1", "19.27", 4, 2},
      {"P2_1'2_1'2_1", "P2_1'2_1'2_1", "19.27", 4, 2},
  };
  for (const Case& c : cases) {
    Shubnikov_Group_Type g;
    Magnetic_Symmetry_Type model;
    Set_Shubnikov_Group_From_Symbol(c.symbol, g, model);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << c.symbol << ": " << err();
    ASSERT_EQ(g.space_group.Multiplicity, c.multiplicity) << c.symbol;
    int primed = 0;
    for (int j = 1; j <= g.space_group.Multiplicity; ++j) primed += g.time_inversion(j) == -1;
    EXPECT_EQ(primed, c.primed) << c.symbol;
    EXPECT_EQ(g.time_inversion(1), 1) << c.symbol;

    Magnetic_Space_Group_Type db;
    Set_Magnetic_Space_Group(c.bns, "", db);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << c.bns << ": " << err();
    ASSERT_EQ(trimmed(db.bns_number), c.number);
    EXPECT_EQ(ops_of(g), ops_of(db)) << c.symbol << " against " << c.number;
  }
}

TEST(ShubnikovSymbol, CentredCopiesCarryTheSignOfTheirRotation) {
  // C2'/m' (12.62): the translated copies (+1/2,1/2,0) of 2y and my are primed too.
  Shubnikov_Group_Type g;
  Magnetic_Symmetry_Type model;
  Set_Shubnikov_Group_From_Symbol("C 2'/m'", g, model);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(g.space_group.Multiplicity, 8);
  for (int j = 1; j <= 8; ++j) {
    const Mat3i& r = g.space_group.SymOp(j).Rotation;
    const bool proper_id_or_inv = (r(1, 1) == r(2, 2) && r(2, 2) == r(3, 3));  // 1 or -1
    EXPECT_EQ(g.time_inversion(j), proper_id_or_inv ? 1 : -1) << j;
  }
}

TEST(ShubnikovSymbol, FaultySymbolsAreReported) {
  Shubnikov_Group_Type g;
  Magnetic_Symmetry_Type model;
  // 2x' 2y' = 2z, so 2z cannot be primed as well.
  for (const char* symbol : {"P 2'2'2'", "P_c 21/c", "X 2/m", "P 5", "Q", "P 2/", "Pn'ma1'", "P 4 3' 2"}) {
    init_err_magsymmetry();
    Set_Shubnikov_Group_From_Symbol(symbol, g, model);
    EXPECT_TRUE(MagSymmetry_Error_Flag) << symbol;
  }
  // A group built leaves the error pair as the caller had it.
  Set_Shubnikov_Group_From_Symbol("P n'm'a", g, model);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_NE(err().find("Shubnikov"), std::string::npos) << err();
  EXPECT_EQ(g.space_group.Multiplicity, 8);
  init_err_magsymmetry();
  // A symbol without primes: every sign +1; the model comes back initialised.
  model.centre_code = 2;
  set_text(model.model_name, "something");
  model.op_symbols = Array1<std::string>(3, blank_text(40));
  Set_Shubnikov_Group_From_Symbol("P 4/m m m", g, model);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  for (int j = 1; j <= g.space_group.Multiplicity; ++j) EXPECT_EQ(g.time_inversion(j), 1);
  EXPECT_EQ(model.centre_code, 1);
  EXPECT_EQ(trimmed(model.model_name), "Unnamed Model");
  EXPECT_EQ(model.op_symbols.size(), 3);
}

// Every type 1, 2 and 3 group of the database, its BNS symbol read as a
// Shubnikov symbol: same rotations with the same signs (translations may
// differ by an origin choice in a few groups; the signs depend on the
// rotation only).
TEST(ShubnikovSymbol, DatabaseSweepOfTypesOneToThree) {
  use_suite();
  int tried = 0, built = 0, same = 0;
  std::vector<std::string> wrong, unbuilt;
  for (int number = 1; number <= 1651; ++number) {
    Magnetic_Space_Group_Type db;
    Set_Magnetic_Space_Group(std::to_string(number), "", db);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << number << ": " << err();
    if (db.group_type == 4) continue;
    const std::string bns(trimmed(db.bns_symbol));
    ++tried;
    Shubnikov_Group_Type g;
    Magnetic_Symmetry_Type model;
    Set_Shubnikov_Group_From_Symbol(bns, g, model);
    if (MagSymmetry_Error_Flag) {
      unbuilt.push_back(bns + " " + err());
      continue;
    }
    ++built;
    std::multiset<Mag_Op> a = ops_of(g, false), b = ops_of(db, false);
    if (std::set<Mag_Op>(a.begin(), a.end()) == std::set<Mag_Op>(b.begin(), b.end()))
      ++same;
    else
      wrong.push_back(bns);
  }
  EXPECT_EQ(tried, 1134);
  // Symbols whose plain space group the space-group builder rejects are
  // listed, not failed; any other failure to read a symbol is a fault.
  int builder = 0;
  for (const auto& u : unbuilt) {
    if (u.find("Space group of the Shubnikov symbol not built") != std::string::npos) {
      ++builder;
      std::printf("space group not built: %s\n", u.c_str());
    } else {
      ADD_FAILURE() << "not built: " << u;
    }
  }
  EXPECT_LE(builder, 10);
  for (const auto& w : wrong) ADD_FAILURE() << "signs differ: " << w;
  EXPECT_EQ(same, built);
}

}  // namespace korv_magnetic_symmetry_symbol_test

}  // namespace korv
