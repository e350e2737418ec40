/*
 * Checks the cost terms against small cases worked by hand and against four stored reference
 * values. The tests fill the optimizer's global state directly (reflections, profile, cell, atoms,
 * restraint lists and their counts), call a term, then read the returned cost together with what
 * the term leaves behind, such as Obs_Scale or a restraint's calculated value. That state outlives
 * a test, so each one sets up what it reads, and the restraint tests put their counts back to zero
 * at the end. Within a test the order of calls matters, since later steps reuse the reflections,
 * sums and stored values of earlier ones.
 */
#include "thermopt_cost_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "korv_refinement_codes.h"
#include "korv_test_shell.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_crystal_metrics.h"
#include "thermopt_observations.h"
#include "thermopt_state.h"

namespace thermopt {
namespace thermopt_cost_terms_test {

using namespace korv;

// Two reflections, |Fobs| 10 and 6, |Fc| 4 and 2.
void two_reflections() {
  Obs_Reflections.nref = 2;
  Obs_Reflections.Ref = Array1<Reflection_Type>(2);
  Obs_Reflections.Ref(1).fo = 10.0f;
  Obs_Reflections.Ref(1).fc = 4.0f;
  Obs_Reflections.Ref(2).fo = 6.0f;
  Obs_Reflections.Ref(2).fc = 2.0f;
  // 10 + 6, set by hand: the terms divide by Obs_Sum, so it has to agree with the observations in
  // use.
  Obs_Sum = 16.0f;
}

TEST(CostTerms, AgreementTermsByHand) {
  two_reflections();
  float v = 0.0f;
  F_Cost(v);  // k = 16/6: |10 - 32/3| + |6 - 16/3| = 4/3
  EXPECT_NEAR(v, 100.0f * (4.0f / 3.0f) / 16.0f, 1e-4f);
  EXPECT_NEAR(Obs_Scale, 16.0f / 6.0f, 1e-6f);
  F2_Cost(v);  // k = 16/20: |10 - 12.8| + |6 - 3.2| = 5.6
  EXPECT_NEAR(v, 35.0f, 1e-4f);
  EXPECT_NEAR(Obs_Scale, 0.8f, 1e-6f);

  Obs_Groups.nobs = 2;
  Obs_Groups.group = Array1<Observation_Group_Type>(2);
  Obs_Groups.group(1).nref = 2;
  // Reflection 2 sits in both groups, so Gcalc is 4 + 2 = 6 and 2. The expected scale divides by
  // 6, the sum of |Fc| over the reflections, and not by 8, the sum of Gcalc: 19/8 would give 100 *
  // 3.5 / 19 instead.
  Obs_Groups.group(1).p = Array1<int>{1, 2};
  Obs_Groups.group(1).Gobs = 16.0f;
  Obs_Groups.group(2).nref = 1;
  Obs_Groups.group(2).p = Array1<int>{2};
  Obs_Groups.group(2).Gobs = 3.0f;
  // 16 + 3, the sum of Gobs. It stays in force to the end of the test, which is why the last check
  // expects 16/19 and not 100.
  Obs_Sum = 19.0f;
  Group_Cost(v);  // k = 19/6: |16 - 19| + |3 - 19/3| = 19/3
  EXPECT_NEAR(v, 100.0f * (19.0f / 3.0f) / 19.0f, 1e-3f);

  for (int i = 1; i <= 2; ++i) Obs_Reflections.Ref(i).fc = 0.0f;  // scale 1 when sum |Fc| is 0
  F_Cost(v);
  EXPECT_FLOAT_EQ(Obs_Scale, 1.0f);
  EXPECT_NEAR(v, 100.0f * 16.0f / 19.0f, 1e-4f);  // (10 + 6) / Obs_Sum
}

// Two points: reflections |Fc| 1 and 2; point 1 takes both (weights 1 and
// 0.5), point 2 the second.  Y = 3 + 4, sum_yobs 14, k = 2: ycalc 6 and 8.
TEST(CostTerms, ProfileScaleUnweightedAndWeighted) {
  Obs_Reflections.nref = 2;
  Obs_Reflections.Ref = Array1<Reflection_Type>(2);
  Obs_Reflections.Ref(1).fc = 1.0f;
  Obs_Reflections.Ref(2).fc = 2.0f;
  Obs_Profile = Observed_Profile_Type{};
  Obs_Profile.npoints = 2;
  Obs_Profile.point = Array1<Profile_Point_Type>(2);
  // A reference into the array, so the ycalc that Profile_Cost writes can be read through it
  // afterwards.
  Profile_Point_Type& p1 = Obs_Profile.point(1);
  p1.first = 1; p1.last = 2; p1.nref = 2; p1.weight = Array1<float>{1.0f, 0.5f}; p1.yobs = 3.0f; p1.variance = 1.0f;
  Profile_Point_Type& p2 = Obs_Profile.point(2);
  // The weights count from the point's own first reflection: the single weight here belongs to
  // reflection 2, giving 1 * 2^2 = 4, while point 1 gets 1 * 1 + 0.5 * 4 = 3.
  p2.first = 2; p2.last = 2; p2.nref = 1; p2.weight = Array1<float>{1.0f}; p2.yobs = 11.0f; p2.variance = 0.76f;
  Obs_Profile.sum_yobs = 14.0f;
  Obs_Scale = 1.0f;
  // With no refinable parameters the weighted form divides by both points, 2 - 0.
  Num_Refinable = 0;
  Profile_Weight_Given = false;
  float v = 0.0f;
  Profile_Cost(v);
  EXPECT_FLOAT_EQ(Obs_Scale, 2.0f);
  EXPECT_FLOAT_EQ(p1.ycalc, 6.0f);
  EXPECT_FLOAT_EQ(p2.ycalc, 8.0f);
  EXPECT_NEAR(v, 100.0f * 6.0f / 14.0f, 1e-4f);
  // Mode 2: v1 = 0.04 ((3 + 12)/3)^2 + 1 = 2, v2 = 0.04 ((11 + 16)/3)^2 + 0.76 = 4:
  // 9/2 + 9/4 over 2 points.
  Profile_Weight_Given = true;
  // The mean (yobs + 2 ycalc) / 3 is 5 and 9, so the variances are 0.04 * 25 + 1 = 2 and 0.04 * 81
  // + 0.76 = 4.
  Profile_Weight_Mode = 2;
  Profile_Cost(v);
  EXPECT_FLOAT_EQ(Obs_Scale, 2.0f);  // already consistent
  EXPECT_NEAR(v, 6.75f / 2.0f, 1e-4f);
  Profile_Weight_Given = false;
}

}  // namespace thermopt_cost_terms_test

}  // namespace thermopt

namespace thermopt {
namespace thermopt_cost_terms_test {

using namespace korv;

// Cubic a = 4 in P 1: atoms at Cartesian (0,0,0), (1,0,0), (1,1,0), (1,1,1).
struct RestraintFixture : testing::Test {
  void SetUp() override {
    set_crystal_cell(Vec3f{{4.0f, 4.0f, 4.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, Opt_Cell);
    Set_SpaceGroup("P 1", Opt_SpaceGroup);
    Opt_Atoms = Atom_List_Type{};
    Opt_Atoms.natoms = 5;
    Opt_Atoms.atom = Array1<Atom_Type>(5);
    const float x[5][3] = {{0, 0, 0}, {0.25f, 0, 0}, {0.25f, 0.25f, 0}, {0.25f, 0.25f, 0.25f}, {0.6f, 0.6f, 0.6f}};
    for (int i = 1; i <= 5; ++i) Opt_Atoms.atom(i).x = Vec3f{{x[i - 1][0], x[i - 1][1], x[i - 1][2]}};
    // Zero counts keep lists left by another test from being evaluated; a test then sets just the
    // lists it needs.
    Distance_Restraint_Count = Angle_Restraint_Count = Torsion_Restraint_Count = 0;
  }
  void TearDown() override { Distance_Restraint_Count = Angle_Restraint_Count = Torsion_Restraint_Count = 0; }
};

TEST_F(RestraintFixture, DistancesWithSymmetryCodesAndMovedAtoms) {
  // Starts at -1 so that the check for 0 shows the term writes its result even with an empty list.
  float v = -1.0f;
  Distance_Restraints_Cost(v);
  EXPECT_EQ(v, 0.0f);  // no restraint
  Distance_Restraint_List = Array1<Distance_Restraint_Type>(2);
  Distance_Restraint_Count = 2;
  Distance_Restraint_List(1).atom_index = Vec<int, 2>{{1, 2}};
  Distance_Restraint_List(1).observed = 1.1f;
  Distance_Restraint_List(1).sigma = 0.1f;
  // Atom 1 translated by +a: 0.75 a from atom 2.
  Distance_Restraint_List(2).atom_index = Vec<int, 2>{{2, 1}};
  // The code applies to the second atom of the pair. In 655 each digit is a cell translation plus
  // 5, so atom 1 goes to x = 4 A, 3 A from atom 2 at 1 A.
  Distance_Restraint_List(2).symmetry_code(1) = fixed_text("_1.655", 8);
  Distance_Restraint_List(2).observed = 3.0f;
  Distance_Restraint_List(2).sigma = 0.1f;
  Distance_Restraints_Cost(v);
  EXPECT_NEAR(Distance_Restraint_List(1).calculated, 1.0f, 1e-5f);
  EXPECT_NEAR(Distance_Restraint_List(2).calculated, 3.0f, 1e-5f);
  // (1.1 - 1.0) / 0.1 squared is 1, and the second restraint adds 0.
  EXPECT_NEAR(v, 1.0f, 1e-3f);
  // Atom 2 moves by 0.1 A along a; a move of atom 5 recomputes nothing.
  Opt_Atoms.atom(2).x(1) = 0.275f;
  // Atom 5 is in no restraint, so the stored distances 1.0 and 3.0 are summed again although atom
  // 2 has already moved.
  Distance_Restraints_Cost_Moved(5, v);
  EXPECT_NEAR(v, 1.0f, 1e-3f);
  Distance_Restraints_Cost_Moved(2, v);
  // The total is 1 before and after the move, so these two distances are what show the
  // recomputation. Atom 2 stands second in one restraint and first in the other, and both must
  // follow it.
  EXPECT_NEAR(Distance_Restraint_List(1).calculated, 1.1f, 1e-5f);
  EXPECT_NEAR(Distance_Restraint_List(2).calculated, 2.9f, 1e-5f);
  EXPECT_NEAR(v, 1.0f, 1e-3f);  // 0 + 1
}

TEST_F(RestraintFixture, AngleAtTheMiddleAtomAndTorsionModulo360) {
  Angle_Restraint_List = Array1<Angle_Restraint_Type>(1);
  Angle_Restraint_Count = 1;
  Angle_Restraint_List(1).atom_index = Vec<int, 3>{{1, 2, 3}};
  Angle_Restraint_List(1).observed = 100.0f;
  Angle_Restraint_List(1).sigma = 5.0f;
  float v = 0.0f;
  Angle_Restraints_Cost(v);
  EXPECT_NEAR(Angle_Restraint_List(1).calculated, 90.0f, 1e-3f);
  // The vertex is the middle index, atom 2: (100 - 90) / 5 = 2, squared 4.
  EXPECT_NEAR(v, 4.0f, 1e-3f);

  // Bonds a, b, c in turn: a torsion of 90 degrees, negative in this sign
  // convention (b1 . (b2 x b3) > 0).
  Torsion_Restraint_List = Array1<Torsion_Restraint_Type>(2);
  Torsion_Restraint_Count = 2;
  for (int i = 1; i <= 2; ++i) {
    Torsion_Restraint_List(i).atom_index = Vec<int, 4>{{1, 2, 3, 4}};
    Torsion_Restraint_List(i).sigma = 1.0f;
  }
  Torsion_Restraint_List(1).observed = 269.0f;  // -91: one degree off, not 359
  Torsion_Restraint_List(2).observed = -89.0f;
  Torsion_Restraints_Cost(v);
  EXPECT_NEAR(Torsion_Restraint_List(1).calculated, -90.0f, 1e-3f);
  // 269 + 90 = 359 reduces to -1 and -89 + 90 is 1, so each restraint adds 1.
  EXPECT_NEAR(v, 2.0f, 1e-2f);
}

}  // namespace thermopt_cost_terms_test

}  // namespace thermopt


namespace thermopt {
namespace thermopt_cost_terms_test {

using namespace korv;

// Distances, angle and torsion in a triclinic P -1 cell with a symmetry
// code, against values captured from gemmi (testdata/SOURCES); the capture
// is checked live when Debian's python with gemmi is present.
TEST(RestraintOracle, TriclinicWithSymmetryCode) {
  std::ifstream in(std::string(KORV_TEST_DATA_DIR) + "/restraint_oracle.txt");
  std::vector<double> ref;
  for (double x; in >> x;) ref.push_back(x);
  // Reading stops at the first text that is not a number, so a damaged file shows up here, before
  // ref is indexed.
  ASSERT_EQ(ref.size(), 4u);

  set_crystal_cell(Vec3f{{5.1f, 6.2f, 7.3f}}, Vec3f{{81.0f, 95.0f, 102.0f}}, Opt_Cell);
  Set_SpaceGroup("P -1", Opt_SpaceGroup);
  Opt_Atoms = Atom_List_Type{};
  Opt_Atoms.natoms = 4;
  Opt_Atoms.atom = Array1<Atom_Type>(4);
  const float x[4][3] = {{0.10f, 0.20f, 0.30f}, {0.25f, 0.18f, 0.41f}, {0.33f, 0.35f, 0.47f}, {0.48f, 0.31f, 0.62f}};
  for (int i = 1; i <= 4; ++i) Opt_Atoms.atom(i).x = Vec3f{{x[i - 1][0], x[i - 1][1], x[i - 1][2]}};
  Distance_Restraint_List = Array1<Distance_Restraint_Type>(2);
  Distance_Restraint_Count = 2;
  Distance_Restraint_List(1).atom_index = Vec<int, 2>{{1, 2}};
  Distance_Restraint_List(2).atom_index = Vec<int, 2>{{2, 1}};
  // Operator 2 of P -1 is the inversion; with the translation by +a, atom 1 at (0.10, 0.20, 0.30)
  // goes to (0.90, -0.20, -0.30).
  Distance_Restraint_List(2).symmetry_code(1) = fixed_text("_2.655", 8);
  Angle_Restraint_List = Array1<Angle_Restraint_Type>(1);
  Angle_Restraint_Count = 1;
  Angle_Restraint_List(1).atom_index = Vec<int, 3>{{1, 2, 3}};
  Torsion_Restraint_List = Array1<Torsion_Restraint_Type>(1);
  Torsion_Restraint_Count = 1;
  Torsion_Restraint_List(1).atom_index = Vec<int, 4>{{1, 2, 3, 4}};
  // The costs divide by sigma, so it must not be zero; the totals themselves are not checked, only
  // the calculated values.
  for (auto* s : {&Distance_Restraint_List(1).sigma, &Distance_Restraint_List(2).sigma, &Angle_Restraint_List(1).sigma,
                  &Torsion_Restraint_List(1).sigma})
    *s = 1.0f;
  float v = 0.0f;
  Distance_Restraints_Cost(v);
  Angle_Restraints_Cost(v);
  Torsion_Restraints_Cost(v);
  EXPECT_NEAR(Distance_Restraint_List(1).calculated, ref[0], 1e-4);
  EXPECT_NEAR(Distance_Restraint_List(2).calculated, ref[1], 1e-4);
  EXPECT_NEAR(Angle_Restraint_List(1).calculated, ref[2], 1e-3);
  EXPECT_NEAR(std::fabs(Torsion_Restraint_List(1).calculated), ref[3], 1e-3);
  // Cleared by hand because this test does not use the fixture, and before the skip below, which
  // leaves the test at once.
  Distance_Restraint_Count = Angle_Restraint_Count = Torsion_Restraint_Count = 0;

  // Live check of the capture.
  if (std::system("/usr/bin/python3 -c 'import gemmi' > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3-gemmi";
  const std::string script = std::string(KORV_TEST_DATA_DIR) + "/../../scripts/thermopt_restraint_oracle.py";
  FILE* p = popen(("/usr/bin/python3 " + korv::test::shell_quoted(script)).c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<double> live;
  for (double y; std::fscanf(p, "%lf", &y) == 1;) live.push_back(y);
  // Closed before the size check, which returns on failure and would leave the pipe open.
  pclose(p);
  ASSERT_EQ(live.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(live[i], ref[i], 1e-6);
}

}  // namespace thermopt_cost_terms_test

}  // namespace thermopt
