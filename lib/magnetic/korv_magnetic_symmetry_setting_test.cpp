// Tests of Magnetic_Setting_Change: hand-transformed operators, failures, and
// a round trip of every database group through a-b,a+b,c;1/2,0,0.
#include "korv_magnetic_symmetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "korv_magnetic_database.h"
#include "korv_string_utilities.h"
#include "korv_string_utilities.h"
#include "korv_test_magnetic.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_symmetry_setting_test {

using korv::test::magnetic_closure_fault;
using korv::test::magnetic_op_set;
using korv::test::q48;

const std::string Suite = KORV_SUITE_DIR;
void use_suite() { setenv("PRAVELIN", Suite.c_str(), 1); }
std::string err() { return std::string(trimmed(MagSymmetry_Error_Message)); }

// Every product of two operators (moment matrices multiplied, translations
// modulo integers) is in the list, and no operator is repeated.
::testing::AssertionResult closed(const Magnetic_Space_Group_Type& g) {
  const std::string fault = magnetic_closure_fault(g);
  if (!fault.empty()) return ::testing::AssertionFailure() << fault;
  return ::testing::AssertionSuccess();
}

bool has_op(const Magnetic_Space_Group_Type& g, const Mat3i& r, const Vec3f& t, int s) {
  for (int k = 1; k <= g.multiplicity; ++k) {
    if (!(g.ops(k).Rotation == r) || std::lround(g.mag_ops(k).phase) != s) continue;
    bool same = true;
    for (int i = 1; i <= 3; ++i) same &= q48(g.ops(k).Translation(i)) == q48(t(i));
    if (same) return true;
  }
  return false;
}

const Mat3i Four_Z = Mat3i::from_rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});

// P4' (75.3): the four-fold at the origin, primed.  a-b,a+b,c;1/2,0,0 puts
// the new origin at old (1/2,0,0): the old origin is at new (3/4,3/4,0), so
// the four-fold becomes -y+1/2,x,z (by hand: (W - I)p = (-1/2,1/2,0) is
// -1/2 A in the new basis A = a-b, B = a+b), C-centred (old a = (A+B)/2).
TEST(MagneticSettingChange, HandTransformedFourFold) {
  use_suite();
  Magnetic_Space_Group_Type g, h;
  Set_Magnetic_Space_Group("P4'", "", g, std::nullopt, std::nullopt, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(g.multiplicity, 4);
  ASSERT_TRUE(has_op(g, Four_Z, Vec3f{}, -1));

  Magnetic_Setting_Change("a-b,a+b,c;1/2,0,0", g, h);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(h.multiplicity, 8);
  EXPECT_EQ(h.centring_count, 2);
  EXPECT_FLOAT_EQ(h.centring_vectors(1, 2), 0.5f);
  EXPECT_FLOAT_EQ(h.centring_vectors(2, 2), 0.5f);
  EXPECT_FLOAT_EQ(h.centring_vectors(3, 2), 0.0f);
  EXPECT_EQ(trimmed(h.lattice_type), "C");
  EXPECT_TRUE(has_op(h, Four_Z, Vec3f{{0.5f, 0.0f, 0.0f}}, -1));
  EXPECT_TRUE(has_op(h, Four_Z, Vec3f{{0.0f, 0.5f, 0.0f}}, -1));  // its C-centred copy
  EXPECT_FALSE(has_op(h, Four_Z, Vec3f{}, -1));
  EXPECT_FALSE(h.standard_setting);
  EXPECT_EQ(h.group_type, 3);
  EXPECT_EQ(trimmed(h.bns_symbol), "P4'");
  EXPECT_TRUE(closed(h));
  // The operator text of the four-fold.
  bool text = false;
  for (int k = 1; k <= h.multiplicity; ++k)
    if (trimmed(h.op_symbols(k)) == "-y+1/2,x,z") text = true;
  EXPECT_TRUE(text);

  // Setting texts: the applied one with det 2, the way back with det 0.5.
  EXPECT_EQ(trimmed(h.from_standard), "a-b,a+b,c;1/2,0,0 -> det:   2.0000");
  const std::string back(trimmed(h.to_standard));
  ASSERT_NE(back.find(" -> det:   0.5000"), std::string::npos) << back;
  // Its matrix and origin are the inverse by hand: a = (A+B)/2, b = (B-A)/2,
  // origin -P^-1 p = (-1/4,-1/4,0).
  Mat3f m{};
  Vec3f o{};
  get_transf(back.substr(0, back.find(" -> det:")), m, o);
  ASSERT_FALSE(String_Error_Flag) << back;
  const Mat3f want = Mat3f::from_rows({{0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, 1.0f}});
  for (size_t k = 0; k < 9; ++k) EXPECT_NEAR(m.e[k], want.e[k], 1e-6f) << back;
  EXPECT_NEAR(o(1), -0.25f, 1e-6f);
  EXPECT_NEAR(o(2), -0.25f, 1e-6f);
  EXPECT_NEAR(o(3), 0.0f, 1e-6f);
}

// The sqrt(3) x sqrt(3) cell of a hexagonal group, A = 2a+b, B = -a+b
// (det 3): by hand a = (A-B)/3 and b = (A+2B)/3, so the centrings are
// (1/3,2/3,0) and (2/3,1/3,0); the primed six-fold stays primed.
TEST(MagneticSettingChange, HexagonalTripledCell) {
  use_suite();
  Magnetic_Space_Group_Type g, h, back;
  Set_Magnetic_Space_Group("P6'", "", g, std::nullopt, std::nullopt, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(g.multiplicity, 6);
  Magnetic_Setting_Change("2a+b,-a+b,c;0,0,0", g, h);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(h.multiplicity, 18);
  ASSERT_EQ(h.centring_count, 3);
  std::set<std::pair<int, int>> cen;
  for (int L = 2; L <= 3; ++L) {
    cen.insert({q48(h.centring_vectors(1, L)), q48(h.centring_vectors(2, L))});
    EXPECT_EQ(q48(h.centring_vectors(3, L)), 0);
  }
  EXPECT_EQ(cen, (std::set<std::pair<int, int>>{{16, 32}, {32, 16}}));
  const Mat3i six = Mat3i::from_rows({{1, -1, 0}, {1, 0, 0}, {0, 0, 1}});  // x-y,x,z
  EXPECT_TRUE(has_op(h, six, Vec3f{}, -1));
  EXPECT_TRUE(closed(h));
  Magnetic_Setting_Change("2a+b,-a+b,c;0,0,0", h, back, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(magnetic_op_set(back), magnetic_op_set(g));
}

// Identity, origin shift, doubled cell and the failures.
TEST(MagneticSettingChange, SimpleSettingsAndFailures) {
  use_suite();
  Magnetic_Space_Group_Type g, h;
  Set_Magnetic_Space_Group("P-1", "", g, std::nullopt, std::nullopt, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(g.centre_kind, 2);

  Magnetic_Setting_Change("a,b,c;0,0,0", g, h);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(magnetic_op_set(h), magnetic_op_set(g));
  EXPECT_EQ(trimmed(h.from_standard), "a,b,c;0,0,0 -> det:   1.0000");

  // Origin shift 1/4: the inversion gets the translation 1/2, centre at 1/4.
  Magnetic_Setting_Change("a,b,c;1/4,0,0", g, h);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(h.centre_kind, 1);
  EXPECT_NEAR(h.centre_position(1), 0.25f, 1e-6f);
  EXPECT_EQ(h.reduced_op_count, 2);

  // 2a,b,c (no origin part: origin kept): the centring (1/2,0,0) and twice
  // the operators.
  Magnetic_Setting_Change("2a,b,c", g, h);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(h.multiplicity, 4);
  EXPECT_EQ(h.centring_count, 2);
  EXPECT_FLOAT_EQ(h.centring_vectors(1, 2), 0.5f);
  EXPECT_TRUE(closed(h));
  // ... and back with the inverse reading of the same text.
  Magnetic_Space_Group_Type back;
  Magnetic_Setting_Change("2a,b,c;0,0,0", h, back, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(magnetic_op_set(back), magnetic_op_set(g));

  // 3a,b,c: thirds.
  Magnetic_Setting_Change("3a,b,c;0,0,0", g, h);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(h.multiplicity, 6);
  EXPECT_EQ(h.centring_count, 3);
  EXPECT_TRUE(closed(h));
  Magnetic_Setting_Change("3a,b,c;0,0,0", h, back, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(magnetic_op_set(back), magnetic_op_set(g));

  const struct {
    const char* text;
    const char* message;
  } bad[] = {
      {"", " => The string containing the setting change is empty!"},
      {"-a,b,c;0,0,0", " => The transformation matrix should have a positive determinant!"},
      {"a,a,c;0,0,0", " => Wrong setting! Inversion Matrix Failed in Set_Magnetic_Space_Group!"},
      {"1/2a,b,c;0,0,0", " => Error! The total multiplicity has not been recovered"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    Magnetic_Setting_Change(b.text, g, h);
    EXPECT_TRUE(MagSymmetry_Error_Flag) << b.text;
    EXPECT_EQ(trimmed(MagSymmetry_Error_Message), trimmed(b.message)) << b.text;
  }
}

// A new cell holds between 1/192 and 192 lattice points of P-1 (one per
// cell): 192a,b,c is the largest cell change, with 192 x 2 = 384 operators
// and the centrings (j/192, 0, 0); beyond it, either way, an error at once.
TEST(MagneticSettingChange, DeterminantsBeyondACellChangeAreRefused) {
  use_suite();
  Magnetic_Space_Group_Type g, h;
  Set_Magnetic_Space_Group("P-1", "", g, std::nullopt, std::nullopt, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(g.centring_count, 1);

  Magnetic_Setting_Change("192a,b,c;0,0,0", g, h);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(h.multiplicity, 384);
  ASSERT_EQ(h.centring_count, 192);
  std::set<int> steps;
  for (int L = 1; L <= h.centring_count; ++L) {
    steps.insert(static_cast<int>(std::lround(h.centring_vectors(1, L) * 192.0f)));
    EXPECT_EQ(h.centring_vectors(2, L), 0.0f);
    EXPECT_EQ(h.centring_vectors(3, L), 0.0f);
  }
  EXPECT_EQ(steps.size(), 192u);
  EXPECT_EQ(*steps.rbegin(), 191);

  const struct {
    const char* text;
    bool inverse;
  } refused[] = {
      {"193a,b,c;0,0,0", false},        // 193 lattice points
      {"1000000a,b,c;0,0,0", false},    // 10^6
      {"1/1000000a,b,c;0,0,0", true},   // read back: 10^6
      {"1/1000000a,b,c;0,0,0", false},  // 10^-6 of a cell
      {"a,b,1/193c;0,0,0", false},      // below 1/192
      {"a,b,193c;0,0,0", true},         // read back: 1/193
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(std::string(r.text) + (r.inverse ? " (inverse)" : ""));
    Magnetic_Setting_Change(r.text, g, h, r.inverse);
    EXPECT_TRUE(MagSymmetry_Error_Flag);
    EXPECT_NE(err().find("determinant of the change of cell is out of range"), std::string::npos) << err();
  }
}

// Every database group: a-b,a+b,c;1/2,0,0 gives D x m = 2m operators closed
// under multiplication, keeps the anti-translations exactly in type 4, and
// the inverse reading of the same text brings the group back.  The same
// through Set_Magnetic_Space_Group with the inverse flag for a few groups.
TEST(MagneticSettingChange, RoundTripEveryGroup) {
  use_suite();
  Magnetic_Space_Group_Type g, h, back;
  // a-b,a+b,c spans no lattice that the three-folds keep: the trigonal and
  // hexagonal groups (1231..1502) take -b,a-b,2c, the cubic ones (1503..)
  // b+c,a+c,a+b, both of determinant 2 as well.
  const char* square = "a-b,a+b,c;1/2,0,0";
  const char* hexagonal = "-b,a-b,2c;1/2,0,0";
  const char* cubic = "b+c,a+c,a+b;1/2,0,0";
  for (int n = 1; n <= Magnetic_Group_Max; ++n) {
    const char* setting = n >= 1503 ? cubic : (n >= 1231 ? hexagonal : square);
    Set_Magnetic_Space_Group(std::to_string(n), "", g, std::nullopt, std::nullopt, true);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << n << err();
    Magnetic_Setting_Change(setting, g, h);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << n << err();
    ASSERT_EQ(h.multiplicity, 2 * g.multiplicity) << n;
    ASSERT_EQ(h.centring_count, 2 * g.centring_count) << n;
    ASSERT_EQ(h.anti_translation_count, 2 * g.anti_translation_count) << n;
    ASSERT_EQ(h.anti_translation_count > 0, h.group_type == 4) << n;
    if (n % 7 == 0 || g.multiplicity <= 48) {
      ASSERT_TRUE(closed(h)) << n;
    }
    Magnetic_Setting_Change(setting, h, back, true);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << n << err();
    ASSERT_EQ(back.multiplicity, g.multiplicity) << n;
    ASSERT_EQ(magnetic_op_set(back), magnetic_op_set(g)) << n;
    // The same group back in its own setting has the same centre.
    ASSERT_EQ(back.centre_kind, g.centre_kind) << n;
    ASSERT_EQ(back.reduced_op_count, g.reduced_op_count) << n;
  }
  // A basis that does not fit the lattice of the group is refused.
  Set_Magnetic_Space_Group("P3", "", g, std::nullopt, std::nullopt, true);
  Magnetic_Setting_Change(square, g, h);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  // Database route: a half-size text read inversely is a doubled cell.
  Set_Magnetic_Space_Group("Pn'm'a", "1/2a-1/2b,1/2a+1/2b,c;0,0,0", h, std::nullopt, std::nullopt, true, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(h.multiplicity, 16);
  EXPECT_EQ(h.centring_count, 2);
  EXPECT_TRUE(closed(h));
  EXPECT_EQ(trimmed(h.to_standard), "1/2a-1/2b,1/2a+1/2b,c;0,0,0 -> det:   0.5000");
}

}  // namespace korv_magnetic_symmetry_setting_test

}  // namespace korv
