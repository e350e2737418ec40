/*
 * Compares the symbol texts with exact expected strings on the cubic and hexagonal sides, and
 * checks the error state when a lookup fails. on_side sets Current_Hexagonal around a lambda, so a
 * block states which table it relies on. three_hex serves both as a hit on the hexagonal side and
 * as a miss on the cubic one. Listing lines go to an in-memory unit whose contents are read back
 * before it is closed.
 */
#include "korv_crystallographic_symmetry_seitz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_crystallographic_symmetry_records.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace korv {
namespace korv_crystallographic_symmetry_seitz_test {

Mat3i rows(std::initializer_list<std::initializer_list<int>> r) { return Mat3i::from_rows(r); }

const Mat3i identity = rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
const Mat3i two_z = rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
// This is -y,x-y,z, position 26 of the search, so it is found among the hexagonal entries and not
// among the cubic ones.
const Mat3i three_hex = rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}});

std::string msg() { return std::string(trimmed(Symm_Error_Message)); }

// Runs f with Current_Hexagonal set to hex, restoring it afterwards.
template <class F>
void on_side(bool hex, F f) {
  // A failing ASSERT inside f returns from the lambda only, so the restore still runs and later
  // tests see the old side.
  const bool saved = Current_Hexagonal;
  Current_Hexagonal = hex;
  f();
  Current_Hexagonal = saved;
}

TEST(Symel, ElementTextsOnBothSides) {
  on_side(false, [] {
    std::string s = blank_text(20);
    get_symel(identity, s);
    EXPECT_FALSE(Symm_Error_Flag);
    EXPECT_EQ(s, "  1" + std::string(17, ' '));
    get_symel(rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}), s);
    EXPECT_EQ(std::string(trimmed(s)), "  m ( x, y, 0)");
    // Trace and determinant are both -1, the mark of a fourfold rotoinversion; points on its axis
    // go from y to -y.
    get_symel(rows({{0, 0, -1}, {0, -1, 0}, {1, 0, 0}}), s);  // (-z,-y,x)
    EXPECT_EQ(std::string(trimmed(s)), "-4+ ( 0, y, 0)");
    std::string k = blank_text(21);
    get_symkov(two_z, k);
    EXPECT_EQ(k, "  2 ( 0, 0, z) ->  h4");
    get_symkov(rows({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}), k);  // (y,x,z): a mirror, entry 38
    EXPECT_EQ(k, "  m ( x, x, z) -> h37");
    get_symel(three_hex, s);  // not a cubic rotation
    EXPECT_TRUE(Symm_Error_Flag);
    EXPECT_NE(msg().find("P m -3 m"), std::string::npos);
  });
  on_side(true, [] {
    std::string s = blank_text(14);
    get_symel(identity, s);
    EXPECT_FALSE(Symm_Error_Flag);
    EXPECT_EQ(s, "  1           ");
    get_symel(three_hex, s);
    EXPECT_EQ(s, " 3+ ( 0, 0, z)");
    std::string k = blank_text(21);
    get_symkov(rows({{1, -1, 0}, {0, -1, 0}, {0, 0, -1}}), k);
    EXPECT_EQ(k, "  2 ( x, 0, 0) ->  h9");
    // The threefold rotation about the cubic diagonal is not among positions 25 to 36, so the
    // message names P 6/m m m alone.
    get_symkov(rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}), k);
    EXPECT_TRUE(Symm_Error_Flag);
    EXPECT_EQ(msg(),
              " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P 6/m m m");
  });
}

TEST(Decodmatmag, BothTablesWhateverTheSide) {
  for (bool hex : {false, true}) {
    on_side(hex, [] {
      std::string t = blank_text(25);
      decodmatmag(three_hex, t);
      EXPECT_FALSE(Symm_Error_Flag);
      EXPECT_EQ(std::string(trimmed(t)), "(   -My, Mx-My, Mz)");
      // This is position 24, the last cubic one, so it guards the a > 24 limit in decodmatmag.
      decodmatmag(rows({{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}), t);
      EXPECT_EQ(std::string(trimmed(t)), "(-Mz,-My,-Mx)");
      decodmatmag(rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}), t);  // -position 1
      EXPECT_EQ(std::string(trimmed(t)), "(-Mx,-My,-Mz)");
      // A shear: determinant 1 and whole numbers, yet in neither table, so both space groups are
      // named.
      decodmatmag(rows({{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}), t);
      EXPECT_TRUE(Symm_Error_Flag);
      EXPECT_NE(msg().find("P m -3 m or P 6/m m m"), std::string::npos);
    });
  }
}

TEST(Seitz, SymbolsOfTableEntries) {
  on_side(false, [] {
    std::string s = blank_text(30);
    get_seitz(2, {{0.5f, 0, 0.25f}}, s);
    EXPECT_EQ(std::string(trimmed(s)), "{-x,-y, z| 1/2  0  1/4}");
    std::string t(30, '#');  // only the symbol's characters are written
    get_seitz(1, {{-0.5f, 0, 0}}, t);
    // 1 + 8 + 1 + 3 * 4 + 1 = 23 characters, which leaves 7 of the 30 marks in place.
    EXPECT_EQ(t.substr(0, 23), "{ x, y, z|-1/2  0   0 }");
    EXPECT_EQ(t.substr(23), std::string(7, '#'));
    std::string u = blank_text(30);
    get_seitz(1, {{0.1f, 0, 0}}, u);  // 0.1 matches no fraction
    EXPECT_EQ(std::string(trimmed(u)), "{ x, y, z|  0   0 }");
    std::string v(30, '#');  // no entry 0 or 49: nothing written
    get_seitz(0, {}, v);
    get_seitz(49, {}, v);
    EXPECT_EQ(v, std::string(30, '#'));
    // Entry 26 negates entry 2. Its 23 characters cover the 19 left in u by the earlier call, as
    // get_seitz blanks nothing first.
    get_seitz(26, {{2.0f, 5.0f / 6.0f, -0.875f}}, u);
    EXPECT_EQ(std::string(trimmed(u)), "{ x, y,-z| 2   5/6-7/8}");
  });
  on_side(true, [] {
    std::string s = blank_text(30);
    // A hexagonal operator text is 4 characters wider, so this symbol has 27.
    get_seitz(2, {{0, 0, 1.0f / 3.0f}}, s);
    EXPECT_EQ(std::string(trimmed(s)), "{  -y, x-y, z|  0   0  1/3}");
  });
}

TEST(Seitz, DatabaseLabels) {
  on_side(false, [] {
    std::string s = blank_text(40);
    // Number 4 is the label 2z, the rotation that get_seitz reaches as entry 2.
    get_seitz_symbol(4, 1, {{0, 0, 0.5f}}, s);
    EXPECT_EQ(std::string(trimmed(s)), "(2z|0,0,1/2)");
    get_seitz_symbol(4, -1, {{0, 0, 0.5f}}, s);
    EXPECT_EQ(std::string(trimmed(s)), "(2z|0,0,1/2)'");
    get_seitz_symbol(49, 1, {}, s);  // no such operator: blank
    EXPECT_EQ(s, blank_text(40));
    get_seitz_symbol(45, 1, {{-0.25f, 0.5f, 1.0f}}, s);
    EXPECT_EQ(std::string(trimmed(s)), "(m-xz|-1/4,1/2,1)");
  });
  on_side(true, [] {
    std::string s = blank_text(40);
    // Label 2 is the sixfold rotation, while entry 2 of the hexagonal table is the threefold one.
    get_seitz_symbol(2, 1, {{0, 0, 1.0f / 6.0f}}, s);
    EXPECT_EQ(std::string(trimmed(s)), "(6z|0,0,1/6)");
  });
}

TEST(Shubnikov, OperatorSymbols) {
  auto symb = [](const Mat3i& m, const Mat3i& mom, const Vec3f& t, bool mag, int& inv) {
    std::string s = blank_text(60);
    // Only whether Mag is given matters, so the plain form needs std::nullopt, not false.
    if (mag)
      get_shubnikov_operator_symbol(m, mom, t, s, true, &inv);
    else
      get_shubnikov_operator_symbol(m, mom, t, s, std::nullopt, &inv);
    return std::string(trimmed(s));
  };
  const Mat3i inv_m = rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
  int inv = 0;
  EXPECT_EQ(symb(identity, identity, {}, false, inv), "(x,y,z;u,v,w)");
  EXPECT_EQ(inv, 1);
  // det is 1 but Mom is -Mat, so the sign is -1. In the inversion case below, det * Mat is the
  // identity and gives +1.
  EXPECT_EQ(symb(identity, inv_m, {}, false, inv), "(x,y,z;-u,-v,-w)");
  EXPECT_EQ(inv, -1);
  EXPECT_EQ(symb(inv_m, identity, {}, true, inv), "-x,-y,-z mx,my,mz +1");  // det -1
  EXPECT_EQ(inv, 1);
  EXPECT_EQ(symb(two_z, two_z, {{0, 0, 0.5f}}, false, inv), "(-x,-y,z+1/2;-u,-v,w)");
  EXPECT_EQ(symb(two_z, two_z, {{0, 0, 0.5f}}, true, inv), "-x,-y,z+1/2 -mx,-my,mz +1");
  EXPECT_EQ(symb(two_z, rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}), {}, true, inv), "-x,-y,z mx,my,-mz -1");
  EXPECT_EQ(inv, -1);
  // zero rows of the moment matrix give "0"
  EXPECT_EQ(symb(identity, rows({{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}), {}, false, inv), "(x,y,z;0,v,0)");
  // The zero middle row gives the ",," pair, where the case above gives a leading and a trailing
  // comma.
  EXPECT_EQ(symb(identity, rows({{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}), {}, false, inv), "(x,y,z;u,0,w)");
}

TEST(WriteSym, ListingLines) {
  // A const int with a constant initialiser can be read in the lambdas without a capture.
  const int lun = 71;
  on_side(false, [] {
    ASSERT_EQ(io::open_unit_memory(lun), 0);
    write_sym(lun, 2, two_z, {{0, 0, 0.5f}}, 0.25f, false);
    // N is only printed; the lookup goes by R, so number 12 still lists h4.
    write_sym(lun, 12, two_z, {{0, 0, 0}}, -1.5f, true);
    const std::string out = io::memory_contents(lun);
    io::close_unit(lun);
    EXPECT_EQ(out,
              "   2 ::   2 ( 0, 0, z) ::  h4 :: -x,-y,z+1/2 :: {-x,-y, z|  0   0  1/2}\n"
              "  12 ::   2 ( 0, 0, z) ::  h4 :: -x,-y,z :: {-x,-y, z|  0   0   0 }\n"
              "      (12): (-Mx,-My, Mz) MPhas:      -1.5000\n");
  });
  on_side(true, [] {
    ASSERT_EQ(io::open_unit_memory(lun), 0);
    write_sym(lun, 3, three_hex, {{0, 0, 1.0f / 3.0f}}, 0.0f, true);
    const std::string out = io::memory_contents(lun);
    io::close_unit(lun);
    EXPECT_EQ(out,
              "   3 ::  3+ ( 0, 0, z) ::  h3 :: -y,x-y,z+1/3 :: {  -y, x-y, z|  0   0  1/3}\n"
              "      ( 3): (   -My, Mx-My, Mz) MPhas:       0.0000\n");
    EXPECT_FALSE(Symm_Error_Flag);
  });
  // A rotation not in the table: the error is set and a line still written.
  on_side(false, [] {
    ASSERT_EQ(io::open_unit_memory(lun), 0);
    write_sym(lun, 5, three_hex, {}, 0.0f, false);
    const std::string out = io::memory_contents(lun);
    io::close_unit(lun);
    EXPECT_TRUE(Symm_Error_Flag);
    // The operator text comes from R itself, not from the table, so it survives the failed lookup.
    EXPECT_NE(out.find("-y,x-y,z"), std::string::npos);
  });
}

}  // namespace korv_crystallographic_symmetry_seitz_test

}  // namespace korv
