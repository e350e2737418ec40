// Multiplicity, occupancy, orbits, stabilizers and Wyckoff orbit texts, on
// groups assembled by hand in the test (operators read from their texts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_symmetry_tables.h"
#include "korv_test_oracle.h"


namespace korv_crystallographic_symmetry_positions_test {
using namespace korv;

// Group of the reduced operators ops with the centring vectors latt (the
// null vector implied), expanded block by block as Set_SpaceGroup does.
Space_Group_Type hand_group(const std::vector<const char*>& ops, const char* letter,
                            const std::vector<Vec3f>& latt = {}) {
  Space_Group_Type g;
  set_text(g.Lattice_Letter, letter);
  g.Num_Latt = 1 + static_cast<int>(latt.size());
  g.Latt_trans = Array2<float>(3, g.Num_Latt, 0.0f);
  for (int l = 2; l <= g.Num_Latt; ++l)
    for (int i = 1; i <= 3; ++i) g.Latt_trans(i, l) = latt[static_cast<size_t>(l - 2)](i);
  const int m = static_cast<int>(ops.size());
  g.Num_Ops = m;
  g.Multiplicity = m * g.Num_Latt;
  g.SymOp = Array1<Sym_Oper_Type>(g.Multiplicity);
  g.SymopSymb = Array1<std::string>(g.Multiplicity, blank_text(50));
  for (int l = 1; l <= g.Num_Latt; ++l)
    for (int k = 1; k <= m; ++k) {
      Sym_Oper_Type& op = g.SymOp((l - 1) * m + k);
      read_xsym(ops[static_cast<size_t>(k - 1)], 1, op.Rotation, &op.Translation);
      for (int i = 1; i <= 3; ++i) {
        const float t = op.Translation(i) + g.Latt_trans(i, l);
        op.Translation(i) = t - std::floor(t);
      }
    }
  return g;
}

const std::vector<const char*> P_1bar = {"x,y,z", "-x,-y,-z"};
const Vec3f I_vec{{0.5f, 0.5f, 0.5f}};

TEST(Positions, MultiplicityAndOccupancyInPMinus1) {
  const Space_Group_Type g = hand_group(P_1bar, "P");
  struct Case {
    Vec3f x;
    int mult;
    float occ;
  };
  // International Tables Vol. A, P-1: 2i general, 1a-1h inversion centres.
  const Case cases[] = {{{{0.13f, 0.27f, 0.41f}}, 2, 1.0f},
                        {{{0.0f, 0.0f, 0.0f}}, 1, 0.5f},
                        {{{0.5f, 0.5f, 0.0f}}, 1, 0.5f},
                        {{{0.5f, 0.5f, 0.5f}}, 1, 0.5f},
                        {{{1.5f, -0.5f, 2.0f}}, 1, 0.5f},
                        {{{0.25f, 0.0f, 0.0f}}, 2, 1.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(get_multip_pos(c.x, g), c.mult) << c.x(1) << " " << c.x(2) << " " << c.x(3);
    EXPECT_FLOAT_EQ(get_occ_site(c.x, g), c.occ);
  }
}

TEST(Positions, MultipPosLeavesTheDefaultTolerance) {
  const Space_Group_Type g = hand_group(P_1bar, "P");
  set_epsg(1.0e-4f);
  EXPECT_EQ(get_multip_pos(Vec3f{{0.1f, 0.2f, 0.3f}}, g), 2);
  EXPECT_FLOAT_EQ(epsg, 1.0e-5f);
  set_epsg(1.0e-3f);
  get_occ_site(Vec3f{{0.0f, 0.0f, 0.0f}}, g);
  EXPECT_FLOAT_EQ(epsg, 1.0e-5f);
  // Within 0.001 of the centre counts as on it (the tolerance of the call).
  EXPECT_EQ(get_multip_pos(Vec3f{{0.0004f, 0.0f, 0.0f}}, g), 1);
  EXPECT_FLOAT_EQ(epsg, 1.0e-5f);
}

TEST(Positions, BodyCentredGroupMergesCentringImagesOnlyWithTheLatticeSwitch) {
  // I 2 (c unique): 2 reduced operators, 4 in all.
  const Space_Group_Type g = hand_group({"x,y,z", "-x,-y,z"}, "I", {I_vec});
  const Vec3f x{{0.11f, 0.23f, 0.37f}};
  EXPECT_EQ(get_multip_pos(x, g), 4);
  Array2<float> orb(3, 4, 9.0f);
  Array1<int> ptr(4, 0);
  int mult = 0;
  get_orbit(x, g, mult, orb, &ptr);
  EXPECT_EQ(mult, 4);
  EXPECT_EQ(ptr, (Array1<int>{1, 2, 3, 4}));
  get_orbit(x, g, mult, orb, &ptr, true);
  EXPECT_EQ(mult, 2);
  // On the twofold axis: 2a (0,0,z) of I 2 has multiplicity 2.
  EXPECT_EQ(get_multip_pos(Vec3f{{0.0f, 0.0f, 0.3f}}, g), 2);
  EXPECT_FLOAT_EQ(get_occ_site(Vec3f{{0.0f, 0.0f, 0.3f}}, g), 0.5f);
}

TEST(Positions, ZLatticeUsesTheGroupsOwnCentringNotTheLastLatsym) {
  // P-1 with the unconventional centring (1/2,0,0): (1/4,0,0) and its
  // inverse (-1/4,0,0) differ by that centring vector, so the site has
  // multiplicity 2 (one point per primitive cell, times 2 lattice points).
  const Space_Group_Type g = hand_group(P_1bar, "Z", {Vec3f{{0.5f, 0.0f, 0.0f}}});
  const Vec3f x{{0.25f, 0.0f, 0.0f}};
  latsym("F");  // another phase: the module's current lattice is now F
  ASSERT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(get_multip_pos(x, g), 2);
  latsym("P");
  EXPECT_EQ(get_multip_pos(x, g), 2);
  EXPECT_EQ(get_multip_pos(Vec3f{{0.1f, 0.2f, 0.3f}}, g), 4);
  Array2<float> orb(3, 4);
  int mult = 0;
  get_orbit(x, g, mult, orb, nullptr, true);
  EXPECT_EQ(mult, 1);
}

TEST(Positions, OrbitKeepsTheFirstPositionAndShiftsTheOrigin) {
  // P 2 1 1 (operators x,y,z and x,-y,-z).
  const Space_Group_Type g = hand_group({"x,y,z", "x,-y,-z"}, "P");
  Array2<float> orb(3, 2);
  int mult = 0;
  get_orbit(Vec3f{{1.25f, 0.1f, 0.2f}}, g, mult, orb);
  ASSERT_EQ(mult, 2);
  EXPECT_FLOAT_EQ(orb(1, 1), 1.25f);  // unreduced
  EXPECT_FLOAT_EQ(orb(1, 2), 0.25f);  // the image reduced into [0,1)
  EXPECT_NEAR(orb(2, 2), 0.9f, 4.8e-7f);  // reduced as (u + 10) - 10 in single precision
  EXPECT_NEAR(orb(3, 2), 0.8f, 4.8e-7f);

  get_orbit(Vec3f{{0.5f, 0.4999f, 0.2f}}, g, mult, orb, nullptr, std::nullopt, true);
  ASSERT_EQ(mult, 2);
  EXPECT_FLOAT_EQ(orb(1, 1), -0.5f);
  EXPECT_FLOAT_EQ(orb(2, 1), 0.4999f);
  EXPECT_NEAR(orb(2, 2), 0.5001f - 1.0f, 1e-6f);  // 1 - 0.4999 lowered by 1

  // Without reduction images stay as computed; (-0.3,..) still merges with
  // (0.7,..) of the first position.
  const Space_Group_Type inv = hand_group(P_1bar, "P");
  get_orbit(Vec3f{{0.3f, 0.0f, 0.0f}}, inv, mult, orb, nullptr, std::nullopt, std::nullopt, true);
  ASSERT_EQ(mult, 2);
  EXPECT_FLOAT_EQ(orb(1, 2), -0.3f);
  get_orbit(Vec3f{{0.7f, 0.0f, 0.0f}}, hand_group({"x,y,z", "x+1,y,z"}, "P"), mult, orb, nullptr, std::nullopt,
            std::nullopt, true);
  EXPECT_EQ(mult, 1);
}

TEST(Positions, OrbitStopsAtTheCallersCapacity) {
  const Space_Group_Type g = hand_group({"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z"}, "P");
  Array2<float> orb(3, 2, 0.0f);
  Array1<int> ptr(2, 0);
  int mult = 0;
  init_err_symm();
  get_orbit(Vec3f{{0.1f, 0.2f, 0.3f}}, g, mult, orb, &ptr);
  EXPECT_EQ(mult, 2);
  EXPECT_TRUE(Symm_Error_Flag);
  init_err_symm();
  Array1<int> stab(1, 0);
  Array2<float> atr(3, 1);
  int order = 0;
  get_stabilizer(Vec3f{{0.0f, 0.0f, 0.0f}}, g, order, stab, atr);
  EXPECT_EQ(order, 1);
  EXPECT_TRUE(Symm_Error_Flag);
  init_err_symm();
}

TEST(Positions, StabilizerOrderAndLatticeShifts) {
  const Space_Group_Type g = hand_group(P_1bar, "P");
  Array1<int> ptr(2, 7);
  Array2<float> atr(3, 2, 7.0f);
  int order = 0;
  struct Case {
    Vec3f x;
    int order;
    Vec3f shift;  // of the inversion, when it fixes x
  };
  const Case cases[] = {{{{0.1f, 0.2f, 0.3f}}, 1, {}},
                        {{{0.0f, 0.0f, 0.0f}}, 2, {{0, 0, 0}}},
                        {{{0.5f, 0.0f, 0.0f}}, 2, {{1, 0, 0}}},
                        {{{0.5f, 0.5f, -0.5f}}, 2, {{1, 1, -1}}},
                        {{{2.5f, 0.0f, 0.0f}}, 1, {}}};  // would need the shift (5,0,0)
  for (const Case& c : cases) {
    get_stabilizer(c.x, g, order, ptr, atr);
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(ptr(1), 1);
    if (c.order == 2) {
      EXPECT_EQ(ptr(2), 2);
      EXPECT_EQ((Vec3f{{atr(1, 2), atr(2, 2), atr(3, 2)}}), c.shift);
    } else {
      EXPECT_EQ(ptr(2), 0);
    }
  }
  // Orbit-stabilizer: in P m m m (order 8) the site (0,0,z) 2mm has
  // stabilizer order 4 and multiplicity 2.
  const Space_Group_Type pmmm = hand_group(
      {"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "-x,-y,-z", "x,y,-z", "x,-y,z", "-x,y,z"}, "P");
  Array1<int> p8(8, 0);
  Array2<float> a8(3, 8);
  get_stabilizer(Vec3f{{0.0f, 0.0f, 0.3f}}, pmmm, order, p8, a8);
  EXPECT_EQ(order, 4);
  EXPECT_EQ(get_multip_pos(Vec3f{{0.0f, 0.0f, 0.3f}}, pmmm), 2);
  EXPECT_EQ((Array1<int>{1, 2, 7, 8, 0, 0, 0, 0}), p8);
}

TEST(Positions, SubOrbitsOfASubgroup) {
  // The P 2 2 2 orbit of a general point (4 positions) split by the
  // subgroup {1, 2} (x,y,z and -x,-y,z): two sub-orbits of two.
  const Space_Group_Type g = hand_group({"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z"}, "P");
  Array1<int> sub_ops{1, 2, 0, 0};
  Array2<float> orb(3, 4);
  Array1<int> sub(4, 9);
  int mult = 0;
  get_suborbits(Vec3f{{0.1f, 0.2f, 0.3f}}, g, sub_ops, mult, orb, sub);
  ASSERT_EQ(mult, 4);
  EXPECT_EQ(sub, (Array1<int>{1, 1, 2, 2}));
  // The whole group: one sub-orbit; the identity alone: each its own.
  Array1<int> all{1, 2, 3, 4};
  get_suborbits(Vec3f{{0.1f, 0.2f, 0.3f}}, g, all, mult, orb, sub);
  EXPECT_EQ(sub, (Array1<int>{1, 1, 1, 1}));
  Array1<int> one{1, 0, 0, 0};
  get_suborbits(Vec3f{{0.1f, 0.2f, 0.3f}}, g, one, mult, orb, sub);
  EXPECT_EQ(sub, (Array1<int>{1, 2, 3, 4}));
  // An operator number outside the group is not used.
  Array1<int> bad{1, 99, 2, 0};
  get_suborbits(Vec3f{{0.1f, 0.2f, 0.3f}}, g, bad, mult, orb, sub);
  EXPECT_EQ(sub, (Array1<int>{1, 1, 2, 2}));
}

TEST(Positions, WyckoffOrbitTexts) {
  const Space_Group_Type p2 = hand_group({"x,y,z", "-x,y,-z"}, "P");
  Array1<std::string> orbit(4, blank_text(40));
  int n = 0;
  Symm_Error_Flag = true;
  wyckoff_orbit(p2, "  x,1/4,0", n, orbit);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(std::string(trimmed(orbit(1))), "x,1/4,0");
  EXPECT_EQ(std::string(trimmed(orbit(2))), "-x,1/4,0");
  EXPECT_EQ(orbit(3), blank_text(40));
  EXPECT_EQ(orbit(1).size(), 40u);
  EXPECT_FALSE(Symm_Error_Flag);

  wyckoff_orbit(p2, "   ", n, orbit);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(orbit(1), blank_text(40));

  // C 2 (b unique): 2a (0,y,0) has one position per primitive set; the
  // image (0,y,0)+(1/2,1/2,0) is not listed again.  4c general: 2 texts.
  const Space_Group_Type c2 = hand_group({"x,y,z", "-x,y,-z"}, "C", {Vec3f{{0.5f, 0.5f, 0.0f}}});
  wyckoff_orbit(c2, "0,y,0", n, orbit);
  EXPECT_EQ(n, 1);
  wyckoff_orbit(c2, "x,y,z", n, orbit);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(std::string(trimmed(orbit(2))), "-x,y,-z");
  // 2b (0,y,1/2): the image (0,y,-1/2) reduces to (0,y,1/2).
  wyckoff_orbit(c2, "0,y,1/2", n, orbit);
  EXPECT_EQ(n, 1);

  // A translation a float rounding below 1 (2/3 + 1/3 summed in single
  // precision) is the lattice point 0: the centre 0,0,0 of this P -1 is one
  // position, not "0,0,0" and "0,0,1".
  Space_Group_Type p1bar = hand_group(P_1bar, "P");
  p1bar.SymOp(2).Translation(3) = std::nextafter(1.0f, 0.0f);
  wyckoff_orbit(p1bar, "0,0,0", n, orbit);
  EXPECT_EQ(n, 1);

  // A text array that is too small stops there and says so.
  const Space_Group_Type p222 = hand_group({"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z"}, "P");
  Array1<std::string> two(2, blank_text(40));
  wyckoff_orbit(p222, "x,y,z", n, two);
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(Symm_Error_Flag);
  init_err_symm();
}

// The special positions of the first setting of every group number: as
// many as the International Tables list (Vol. A, the Wyckoff positions
// without the general one), with the same multiplicities; cctbx's Wyckoff
// tables (sgtbx) as the oracle, skipped when python3-cctbx is absent.  A
// group named by number carries its setting's symbol, and the positions
// come from the Wyckoff row of that symbol: a symbol without a row (the
// full monoclinic symbols P 1 2 1, P 1 21/c 1, ...) gives none, and that
// group is checked by its short symbol, whose row it is.
TEST(Positions, SpecialPositionsOfEveryGroupAgreeWithTheTables) {
  if (!korv_test_oracle::have_module("cctbx.sgtbx")) GTEST_SKIP() << "python3-cctbx is not installed (optional oracle)";
  const std::vector<double> t = korv_test_oracle::run_numbers(
      "from cctbx import sgtbx\n"
      "for n in range(1, 231):\n"
      "    w = sgtbx.space_group_info(n).wyckoff_table()\n"
      "    m = sorted(w.position(k).multiplicity() for k in range(1, w.size()))\n"
      "    print(n, len(m), *m)\n",
      "wyckoff");
  ASSERT_FALSE(t.empty());
  size_t at = 0;
  int groups = 0, short_symbols = 0;
  while (at + 1 < t.size()) {
    const int n = static_cast<int>(t[at]), count = static_cast<int>(t[at + 1]);
    ASSERT_LE(at + 2 + static_cast<size_t>(count), t.size());
    std::vector<int> want;
    for (int k = 0; k < count; ++k) want.push_back(static_cast<int>(t[at + 2 + static_cast<size_t>(k)]));
    at += 2 + static_cast<size_t>(count);
    SCOPED_TRACE("group " + std::to_string(n));
    Space_Group_Type g;
    Set_SpaceGroup(std::to_string(n), g);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    if (find_wyckoff_by_hm(fixed_text(u_case(std::string(trimmed(g.HM_Symbol))), 12)) < 1) {
      EXPECT_EQ(g.Wyckoff.Num_Orbit, 0) << trimmed(g.HM_Symbol);
      std::string short_symbol;
      set_spgr_info();
      set_wyckoff_info();
      for (int w = 1; w <= Num_Wyckoff_Info && short_symbol.empty(); ++w) {
        const int r = find_spgr_by_hm(Wyckoff_Info(w).HM);
        if (r > 0 && Spgr_Info(r).N == n) short_symbol = trimmed(Wyckoff_Info(w).HM);
      }
      ASSERT_FALSE(short_symbol.empty());
      Set_SpaceGroup(short_symbol, g);
      ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
      ++short_symbols;
    }
    std::vector<int> got;
    for (int k = 1; k <= g.Wyckoff.Num_Orbit; ++k) got.push_back(g.Wyckoff.Orbit(k).Multiplicity);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want) << trimmed(g.HM_Symbol);
    ++groups;
  }
  EXPECT_EQ(groups, 230);
  EXPECT_GT(short_symbols, 0);
}

}  // namespace korv_crystallographic_symmetry_positions_test
