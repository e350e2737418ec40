// Tests of Set_Shubnikov_Group_From_Operators: small lists checked by hand,
// 1' taken as an anti-translation, type-4 groups, and every database group
// rebuilt from its operators given in reverse order.
#include "korv_magnetic_symmetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "korv_magnetic_database.h"
#include "korv_test_magnetic.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_symmetry_shubnikov_test {

using korv::test::magnetic_group_from_ops;
using korv::test::q48;

const std::string Suite = KORV_SUITE_DIR;
void use_suite() { setenv("PRAVELIN", Suite.c_str(), 1); }
std::string err() { return std::string(trimmed(MagSymmetry_Error_Message)); }

const Mat3i I3 = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
const Mat3i Minus_I3 = Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
const Mat3i Two_Z = Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}});

using In = korv::test::Magnetic_Op_In;

using Key = std::tuple<std::vector<int>, int, int, int, int>;
std::set<Key> op_set(const Magnetic_Space_Group_Type& g) {
  std::set<Key> s;
  for (int k = 1; k <= g.multiplicity; ++k)
    s.insert(Key{std::vector<int>(g.ops(k).Rotation.e.begin(), g.ops(k).Rotation.e.end()), q48(g.ops(k).Translation(1)),
                 q48(g.ops(k).Translation(2)), q48(g.ops(k).Translation(3)),
                 static_cast<int>(std::lround(g.mag_ops(k).phase))});
  return s;
}

const Vec3f O{};
const Vec3f Half_X{{0.5f, 0.0f, 0.0f}};

// Small lists with their group type, centrings, anti-translations, reduced
// set and centre worked by hand.
TEST(ShubnikovFromOperators, HandCheckedLists) {
  const struct Case {
    const char* name;
    std::vector<In> ops;
    int type, centrings, anti, reduced, centre;
  } cases[] = {
      {"-1", {{I3, O, 1}, {Minus_I3, O, 1}}, 1, 1, 0, 1, 2},
      {"-1'", {{Minus_I3, O, -1}, {I3, O, 1}}, 3, 1, 0, 2, 1},
      {"-1 off the origin", {{I3, O, 1}, {Minus_I3, Half_X, 1}}, 1, 1, 0, 2, 0},
      // 1' is the anti-translation (0,0,0): type 4.
      {"11'", {{I3, O, 1}, {I3, O, -1}}, 4, 1, 1, 1, 1},
      {"2z1'", {{Two_Z, O, -1}, {I3, O, -1}, {Two_Z, O, 1}, {I3, O, 1}}, 4, 1, 1, 2, 1},
      // Black-white lattices: P_a1 and P_a-1 (anti-translation (1/2,0,0)).
      {"P_a1", {{I3, O, 1}, {I3, Half_X, -1}}, 4, 1, 1, 1, 1},
      {"P_a-1", {{Minus_I3, Half_X, -1}, {I3, Half_X, -1}, {Minus_I3, O, 1}, {I3, O, 1}}, 4, 1, 1, 1, 2},
      // C-centred 2'z: a centring (1/2,1/2,0) with time inversion +1.
      {"C2'", {{I3, O, 1}, {Two_Z, O, -1}, {I3, {{0.5f, 0.5f, 0}}, 1}, {Two_Z, {{0.5f, 0.5f, 0}}, -1}}, 3, 2, 0, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Magnetic_Space_Group_Type g = magnetic_group_from_ops(c.ops);
    const std::set<Key> before = op_set(g);
    Set_Shubnikov_Group_From_Operators(g);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    EXPECT_EQ(g.group_type, c.type);
    EXPECT_EQ(g.centring_count, c.centrings);
    EXPECT_EQ(g.anti_translation_count, c.anti);
    EXPECT_EQ(g.reduced_op_count, c.reduced);
    EXPECT_EQ(g.centre_kind, c.centre);
    EXPECT_EQ(op_set(g), before);  // the same group, rewritten
    EXPECT_EQ(g.ops(1).Rotation, I3);
    EXPECT_EQ(g.mag_ops(1).phase, 1.0f);
    EXPECT_EQ(trimmed(g.op_symbols(1)), "x,y,z");
    EXPECT_EQ(trimmed(g.mag_op_symbols(1)), "mx,my,mz");
  }
}

TEST(ShubnikovFromOperators, TextsAndFailures) {
  Magnetic_Space_Group_Type g = magnetic_group_from_ops({{I3, O, 1}, {Minus_I3, O, 1}});
  Set_Shubnikov_Group_From_Operators(g);
  EXPECT_EQ(trimmed(g.centre_text), "Centric (-1 at origin)");
  EXPECT_EQ(trimmed(g.op_symbols(2)), "-x,-y,-z");
  EXPECT_EQ(trimmed(g.mag_op_symbols(2)), "mx,my,mz");

  g = magnetic_group_from_ops({{I3, O, 1}, {Minus_I3, Half_X, 1}});
  Set_Shubnikov_Group_From_Operators(g);
  EXPECT_EQ(trimmed(g.centre_text), "Centric (-1 not at origin)");
  EXPECT_FLOAT_EQ(g.centre_position(1), 0.25f);

  g = magnetic_group_from_ops({{I3, O, 1}, {I3, O, -1}});
  Set_Shubnikov_Group_From_Operators(g);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(trimmed(g.op_symbols(2)), "x,y,z");
  EXPECT_EQ(trimmed(g.mag_op_symbols(2)), "-mx,-my,-mz");
  EXPECT_EQ(g.mag_ops(2).rotation, Minus_I3);
  EXPECT_EQ(g.mag_ops(2).phase, -1.0f);
  EXPECT_EQ(trimmed(g.centre_text), "Acentric");
  ASSERT_EQ(g.anti_translations.extent(2), 1);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(g.anti_translations(i, 1), 0.0f);

  // The grey group -11' (P-1.1') in either order: -1' is the centre -1
  // times 1', so the reduced set is the identity alone, 1 x (1 + 0 + 1) x 2
  // = 4 operators, rebuilt as 1, -1, 1', -1'.
  for (const auto& ops : {std::vector<In>{{I3, O, 1}, {Minus_I3, O, -1}, {I3, O, -1}, {Minus_I3, O, 1}},
                          std::vector<In>{{I3, O, 1}, {Minus_I3, O, 1}, {I3, O, -1}, {Minus_I3, O, -1}}}) {
    g = magnetic_group_from_ops(ops);
    Set_Shubnikov_Group_From_Operators(g);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    EXPECT_EQ(g.group_type, 4);
    EXPECT_EQ(g.anti_translation_count, 1);
    EXPECT_EQ(g.reduced_op_count, 1);
    EXPECT_EQ(g.centre_kind, 2);
    const char* xyz[] = {"x,y,z", "-x,-y,-z", "x,y,z", "-x,-y,-z"};
    const char* uvw[] = {"mx,my,mz", "mx,my,mz", "-mx,-my,-mz", "-mx,-my,-mz"};
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(trimmed(g.op_symbols(k)), xyz[k - 1]) << k;
      EXPECT_EQ(trimmed(g.mag_op_symbols(k)), uvw[k - 1]) << k;
      EXPECT_EQ(g.mag_ops(k).phase, k <= 2 ? 1.0f : -1.0f) << k;
    }
  }
  // Without 1' the -1' of a centric list stays in the reduced set: 2 x 1 x 2
  // = 4 for three operators.
  g = magnetic_group_from_ops({{I3, O, 1}, {Minus_I3, O, -1}, {Minus_I3, O, 1}});
  Set_Shubnikov_Group_From_Operators(g);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(), " Warning! Multip=   3 Calculated Multip:    4");

  g = magnetic_group_from_ops({{Two_Z, O, 1}, {Minus_I3, O, 1}});
  Set_Shubnikov_Group_From_Operators(g);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(), "The identity operator is not provided in the mCIF file");

  // A repeated two-fold: three operators, two distinct.
  g = magnetic_group_from_ops({{I3, O, 1}, {Two_Z, O, 1}, {Two_Z, O, 1}});
  Set_Shubnikov_Group_From_Operators(g);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(std::string(MagSymmetry_Error_Message.substr(0, 45)), " Warning! Multip=   3 Calculated Multip:    2");
}

// Every database group, its full operator list given in reverse order: the
// rebuilt group has the database's type, centrings, anti-translations and
// operators, and an inversion centre where the database has one.  A grey
// group's 1' and its centred copies come back as anti-translations (type 4),
// whichever of its -1 and -1' sorts first.
TEST(ShubnikovFromOperators, EveryDatabaseGroup) {
  use_suite();
  Magnetic_Space_Group_Type d;
  int grey_centric = 0, grey_other = 0;
  for (int n = 1; n <= Magnetic_Group_Max; ++n) {
    Set_Magnetic_Space_Group(std::to_string(n), "", d, std::nullopt, std::nullopt, true);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << n << err();
    Magnetic_Space_Group_Type g;
    const bool grey = d.group_type == 2;
    g.multiplicity = d.multiplicity;
    g.ops = Array1<Sym_Oper_Type>(g.multiplicity);
    g.mag_ops = Array1<Magnetic_Oper_Type>(g.multiplicity);
    g.op_symbols = Array1<std::string>(g.multiplicity, blank_text(40));
    g.mag_op_symbols = Array1<std::string>(g.multiplicity, blank_text(40));
    for (int k = 1; k <= g.multiplicity; ++k) {
      const int j = g.multiplicity + 1 - k;
      g.ops(k) = d.ops(j);
      g.mag_ops(k) = d.mag_ops(j);
    }
    // Centre from the whole list: -1 (unprimed) at the origin 2, elsewhere 0,
    // none 1 (the database record looks at its listed positions only, and
    // Ccca has -1 at the origin only among the C-centred copies).
    int want = 1;
    for (int k = 1; k <= d.multiplicity; ++k) {
      if (!(d.ops(k).Rotation == Minus_I3) || d.mag_ops(k).phase < 0) continue;
      const Vec3f& t = d.ops(k).Translation;
      if (q48(t(1)) == 0 && q48(t(2)) == 0 && q48(t(3)) == 0) want = 2;
      else if (want != 2) want = 0;
    }
    Set_Shubnikov_Group_From_Operators(g);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << n << " " << trimmed(d.bns_symbol) << err();
    ASSERT_EQ(g.group_type, grey ? 4 : d.group_type) << n;
    ASSERT_EQ(g.centring_count, d.centring_count) << n;
    ASSERT_EQ(g.anti_translation_count, grey ? d.centring_count : d.anti_translation_count) << n;
    ASSERT_EQ(op_set(g), op_set(d)) << n;
    ASSERT_EQ(g.centre_kind, want) << n;
    if (grey) ++(want == 2 ? grey_centric : grey_other);
    // The reduced set times its copies is the whole group.
    ASSERT_EQ(g.reduced_op_count * (g.anti_translation_count + g.centring_count) * (g.centre_kind == 2 ? 2 : 1),
              g.multiplicity)
        << n;
  }
  // One grey group per space group, 92 of the 230 centrosymmetric.
  EXPECT_EQ(grey_centric, 92);
  EXPECT_EQ(grey_other, 138);
}

}  // namespace korv_magnetic_symmetry_shubnikov_test

}  // namespace korv
