#include "refine_rigid_groups.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_geometry.h"
#include "korv_text.h"
#include "korv_io_units.h"
#include "korv_math_3d.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_rgb_molecules.h"
#include "refine_shell_state.h"

namespace refine {
namespace refine_rigid_groups_test {

using korv::Vec3f;

constexpr double PI = 3.14159265358979323846;

struct Line {
  const char* label;
  const char* typ;
  int kind;                        // Mag: kind of internal coordinates
  std::vector<std::pair<int, float>> v;  // (value number, value)
};

// A job of `phases` phases of the given atom lines; phase k has cell
// (a, b, c, 90, beta, 90).
class RigidGroups : public ::testing::Test {
 protected:
  void job(const std::vector<std::vector<Line>>& phases, float beta = 90.0f) {
    int nat = 0;
    for (const auto& p : phases) nat += static_cast<int>(p.size());
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, static_cast<int>(phases.size()), nat));
    int m = 0;
    offsets.clear();
    for (size_t k = 0; k < phases.size(); ++k) {
      offsets.push_back(m);
      korv::set_crystal_cell(Vec3f{{5.0f, 6.0f, 7.0f}}, Vec3f{{90.0f, beta, 90.0f}}, Job.Phases(int(k) + 1).Cell);
      for (const Line& l : phases[k]) {
        auto& a = Job.Atoms(++m);
        a.Label = korv::fixed_text(l.label, 6);
        a.Typ = korv::fixed_text(l.typ, 4);
        a.Mag = l.kind;
        for (const auto& [i, x] : l.v) a.Values(i) = x;
      }
    }
    Size_Rigid_Groups(nat, static_cast<int>(phases.size()));
  }
  void setup(int phase, int natoms) { Rigid_Body_TLS_Setup(1, phase, natoms, offsets[size_t(phase - 1)]); }
  Vec3f xyz(int m) const { return Vec3f{{Job.Atoms(m).Values(1), Job.Atoms(m).Values(2), Job.Atoms(m).Values(3)}}; }
  std::vector<int> offsets;
};

void expect_vec(const Vec3f& got, double x, double y, double z, double tol, const std::string& what) {
  EXPECT_NEAR(got(1), x, tol) << what;
  EXPECT_NEAR(got(2), y, tol) << what;
  EXPECT_NEAR(got(3), z, tol) << what;
}

TEST(RigidGroupLabels, SplitAtomLabelAndElementMass) {
  struct Case {
    const char* label;
    const char* letters;
    int number;
  } cases[] = {{"Fe12", "Fe", 12}, {"O3", "O ", 3}, {"Wat", "Wa", 0}, {"C1A", "C ", 0},
               {"Ow1", "Ow", 1},   {"1", "  ", 1},  {"O", "O ", 0},   {"Ca:2", "Ca", 0}};
  for (const Case& c : cases) {
    std::string letters;
    int number = -1;
    Split_Atom_Label(korv::fixed_text(c.label, 6), letters, number);
    EXPECT_EQ(letters, c.letters) << c.label;
    EXPECT_EQ(number, c.number) << c.label;
  }
  // The printed table and hydrogen 1; the noble gases are not in it.
  struct Mass {
    const char* in;
    const char* up;
    float mass;
    float tol;
  } masses[] = {{"fe", "FE", 55.85f, 0.0f}, {"h", "H ", 1.0f, 0.0f}, {"Ca", "CA", 40.08f, 0.0f}};
  for (const Mass& x : masses) {
    std::string s = x.in;
    float mass = -1.0f;
    int nf = -1;
    Element_Mass(s, mass, nf);
    EXPECT_EQ(s, x.up);
    EXPECT_EQ(nf, 0) << x.in;
    EXPECT_NEAR(mass, x.mass, x.tol) << x.in;
  }
  for (const char* absent : {"qq", "he", "Xe", "AR"}) {
    std::string s = absent;
    float mass = 7.0f;
    int nf = 0;
    Element_Mass(s, mass, nf);
    EXPECT_EQ(nf, 1) << absent;
    EXPECT_EQ(mass, 7.0f) << absent;
  }
}

TEST(RigidGroupLabels, RotationAndItsDerivatives) {
  Rigid_Group_Type g;
  g.theta = 0.7f;
  g.phi = -1.1f;
  g.chi = 2.3f;
  Set_Group_Rotation(g);
  const auto e = korv::Euler_Rotation_Matrix(g.phi, g.theta, g.chi);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(g.rotation(i, j), e(i, j), 1e-6);
  // Central differences of R over each angle (double evaluation of the
  // library's Euler matrix is not needed: h = 1e-3 keeps float error small).
  const float h = 1e-3f;
  auto num = [&](int which, int i, int j) {
    float a[3] = {g.phi, g.theta, g.chi};
    a[which] += h;
    const auto p = korv::Euler_Rotation_Matrix(a[0], a[1], a[2]);
    a[which] -= 2 * h;
    const auto m = korv::Euler_Rotation_Matrix(a[0], a[1], a[2]);
    return (p(i, j) - m(i, j)) / (2 * h);
  };
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_NEAR(g.d_rotation_phi(i, j), num(0, i, j), 2e-3) << i << j;
      EXPECT_NEAR(g.d_rotation_theta(i, j), num(1, i, j), 2e-3) << i << j;
      EXPECT_NEAR(g.d_rotation_chi(i, j), num(2, i, j), 2e-3) << i << j;
    }
  // rot_axis Rz(Chi) is R.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float s = 0;
      for (int k = 1; k <= 3; ++k) s += g.rot_axis(i, k) * g.rot_chi(k, j);
      EXPECT_NEAR(s, g.rotation(i, j), 1e-6);
    }
}

TEST_F(RigidGroups, GroupAtomsFromInternalCoordinates) {
  // Origin (0.1, 0.2, 0.3), angles zero: (r, pi/2, 0) lies along x; with
  // Chi = pi/2 along y.  Cell 5 x 6 x 7.
  const float h = float(PI / 2);
  job({{{"C1", "C", 0, {{6, 1.0f}, {9, 1.5f}, {10, h}, {11, 0.0f}, {12, 0.1f}, {13, 0.2f}, {14, 0.3f}}},
        {"C2", "C", 0, {{9, 2.0f}, {10, h}, {11, h}}},
        {"D1", "O", 0, {{6, 0.4f}, {9, 1.5f}, {10, h}, {12, 0.5f}, {13, 0.5f}, {14, 0.5f}, {15, h}}},
        {"Fe", "FE", 0, {{1, 0.25f}, {2, 0.5f}, {3, 0.75f}}}}});
  setup(1, 4);
  expect_vec(xyz(1), 0.1 + 1.5 / 5, 0.2, 0.3, 1e-6, "C1 along x");
  expect_vec(xyz(2), 0.1, 0.2 + 2.0 / 6, 0.3, 1e-6, "C2 at phi = pi/2");
  expect_vec(xyz(3), 0.5, 0.5 + 1.5 / 6, 0.5, 1e-6, "D1, Chi = pi/2");
  expect_vec(xyz(4), 0.25, 0.5, 0.75, 0.0, "free atom untouched");
  EXPECT_EQ(Group_Count, 2);
  EXPECT_EQ(Group_Code(2), 2);
  EXPECT_EQ(Group_Code(4), 0);
  // P6 = 0.4 rounds to option 0: option 1 and value 6 rewritten.
  EXPECT_EQ(Rigid_Groups[1].option, 1);
  EXPECT_EQ(Job.Atoms(3).Values(6), 1.0f);
  // Free atom: Cartesian position Cr_Orth_cel x.
  EXPECT_NEAR(Group_Atom_Cartesian(1, 4), 1.25, 1e-5);
  EXPECT_EQ(Phase_Setup_Done(1), 1);
  EXPECT_EQ(Phase_Group_Offset(2), 2);
}

TEST_F(RigidGroups, CartesianAndCylindricalKindsTurnWithTheGroup) {
  const float th = 0.6f, ph = -0.4f, ch = 1.2f;
  // Kind 1 (0, 0, 1.5); kind 2 (rho 1, angle 0.5, z 0.8).
  job({{{"P1", "P", 1, {{6, 1.0f}, {7, th}, {8, ph}, {15, ch}, {9, 0.0f}, {10, 0.0f}, {11, 1.5f},
                        {12, 0.3f}, {13, 0.4f}, {14, 0.5f}}},
        {"P2", "O", 2, {{9, 1.0f}, {10, 0.5f}, {11, 0.8f}}}}});
  setup(1, 2);
  EXPECT_NEAR(Group_Atom_Spherical(1, 1), 1.5, 1e-6);
  EXPECT_NEAR(Group_Atom_Spherical(2, 1), 0.0, 1e-6);
  const auto r = korv::Euler_Rotation_Matrix(ph, th, ch);
  const korv::Cell_Type& cell = Job.Phases(1).Cell;
  auto place = [&](const Vec3f& v) {
    Vec3f c{}, f{};
    for (int i = 1; i <= 3; ++i) c(i) = r(i, 1) * v(1) + r(i, 2) * v(2) + r(i, 3) * v(3);
    for (int i = 1; i <= 3; ++i) f(i) = cell.Orth_Cr_cel(i, 1) * c(1) + cell.Orth_Cr_cel(i, 2) * c(2) + cell.Orth_Cr_cel(i, 3) * c(3);
    return Vec3f{{0.3f + f(1), 0.4f + f(2), 0.5f + f(3)}};
  };
  const Vec3f p1 = place(Vec3f{{0, 0, 1.5f}});
  const Vec3f p2 = place(Vec3f{{std::cos(0.5f), std::sin(0.5f), 0.8f}});
  expect_vec(xyz(1), p1(1), p1(2), p1(3), 1e-5, "Cartesian kind");
  expect_vec(xyz(2), p2(1), p2(2), p2(3), 1e-5, "cylindrical kind");
}

TEST_F(RigidGroups, OptionCodesTlsBlockAndCentreOfMass) {
  // Group A: TLS with listing and centre of mass (P6 = -5.01), a C and an O
  // atom on +-x.  Slots 98.. hold T, L, S; S22 becomes -(S11 + S33).
  job({{{"A1", "C", 0, {{6, -5.01f}, {9, 1.0f}, {10, float(PI / 2)}, {12, 0.5f}, {13, 0.5f}, {14, 0.5f}}},
        {"A2", "O", 0, {{9, 1.2f}, {10, float(PI / 2)}, {11, float(PI)}}}}});
  auto& pv = Job.Patterns(1).Phase(1).Params.Values;
  for (int i = 0; i < 21; ++i) pv(98 + i) = 0.01f * float(i + 1);
  pv(98 + 12) = 0.1f;  // S11
  pv(98 + 14) = 0.2f;  // S33
  setup(1, 2);
  const auto& g = Rigid_Groups[0];
  EXPECT_EQ(g.option, -5);
  EXPECT_EQ(g.fraction, 1);
  EXPECT_EQ(g.tls_flag, 1);
  EXPECT_NEAR(g.t_tensor(1), 0.01f, 1e-7);
  EXPECT_NEAR(g.l_tensor(6), 0.12f, 1e-7);
  EXPECT_NEAR(g.s_tensor(2), -0.3f, 1e-6);
  EXPECT_NEAR(pv(111), -0.3f, 1e-6);
  EXPECT_NEAR(g.s_tensor(9), 0.21f, 1e-7);
  EXPECT_EQ(TLS_Slot_Last, 118);
  // Centre of mass: (12.01 * 1.0 - 16 * 1.2) / 28.01 along x.
  EXPECT_NEAR(g.mass, 28.01f, 1e-4);
  EXPECT_NEAR(g.centre_of_mass(1), (12.01 - 16.0 * 1.2) / 28.01, 1e-5);
  EXPECT_NEAR(g.centre_of_mass(2), 0.0, 1e-5);
}

TEST_F(RigidGroups, SatelliteHangsOnItsReferenceAtom) {
  // Group B (atoms 1, 2) then satellite S of group 1 (P6 = 2.01) on atom 2;
  // without a second reference atom it takes B's angles.
  const float th = 0.3f, ph = 0.9f;
  job({{{"B1", "C", 0, {{6, 1.0f}, {7, th}, {8, ph}, {9, 0.0f}, {12, 0.2f}, {13, 0.2f}, {14, 0.2f}}},
        {"B2", "C", 0, {{9, 1.4f}, {10, 1.0f}, {11, 0.5f}}},
        {"S1", "O", 0, {{6, 2.01f}, {16, 2.0f}, {9, 1.2f}, {10, 0.0f}}}}});
  setup(1, 3);
  const auto& s = Rigid_Groups[1];
  EXPECT_EQ(s.option, 2);
  EXPECT_EQ(s.reference_group, 1);
  EXPECT_EQ(s.reference_atom, 2);
  EXPECT_EQ(s.second_reference_atom, 0);
  expect_vec(s.origin, xyz(2)(1), xyz(2)(2), xyz(2)(3), 0.0, "origin at B2");
  EXPECT_EQ(s.theta, th);
  EXPECT_EQ(s.phi, ph);
  // S1 at (0, 0, 1.2) of the satellite frame: B2 + Orth R (0, 0, 1.2).
  const auto r = korv::Euler_Rotation_Matrix(ph, th, 0.0f);
  const auto& o = Job.Phases(1).Cell.Orth_Cr_cel;
  for (int i = 1; i <= 3; ++i) {
    double f = 0;
    for (int k = 1; k <= 3; ++k) f += o(i, k) * r(k, 3) * 1.2;
    EXPECT_NEAR(xyz(3)(i), xyz(2)(i) + f, 1e-5);
  }
  // A satellite whose reference atom is not in the group it names (group 5,
  // or 50 for P6 1.5, neither of them in the phase) stops as without
  // reference group; one whose reference atom is in its own group (no group
  // before it) stops for the order of the groups.
  const struct {
    float p6, ref;
    const char* box;
  } stops[] = {{2.05f, 1.0f, "Satellite group without ref. group"},
               {1.5f, 1.0f, "Satellite group without ref. group"},
               {2.02f, 2.0f, "Put Main Group before its satellites"}};
  for (const auto& c : stops) {
    job({{{"B1", "C", 0, {{6, 1.0f}, {12, 0.2f}}}, {"S1", "O", 0, {{6, c.p6}, {16, c.ref}}}}});
    try {
      setup(1, 2);
      ADD_FAILURE() << "the run goes on, P6 = " << c.p6;
    } catch (const Run_Abort& a) {
      EXPECT_NE(a.message.find(c.box), std::string::npos) << c.p6 << ": " << a.message;
    }
  }
  job({{{"B1", "C", 0, {{6, 1.0f}, {12, 0.2f}}}, {"B2", "C", 0, {}}, {"S1", "O", 0, {{6, 2.01f}, {16, 3.0f}}}}});
  try {
    setup(1, 3);
    ADD_FAILURE() << "the run goes on";
  } catch (const Run_Abort& a) {
    EXPECT_NE(a.message.find("Satellite group without ref. group"), std::string::npos) << a.message;
  }
}

TEST_F(RigidGroups, FrameOptionKeepsAtomsAndStoresTheirOwnKind) {
  // Option 3 builds the frame from the first atom (values 1-3), a second
  // point (9-11) and the origin (12-14), then becomes option 1.  Atoms of
  // Cartesian kind must get Cartesian internal values, so that the next
  // set-up puts every atom back where it was.
  job({{{"F1", "C", 1, {{6, -3.0f}, {1, 0.40f}, {2, 0.30f}, {3, 0.35f}, {9, 0.45f}, {10, 0.40f}, {11, 0.20f},
                        {12, 0.30f}, {13, 0.30f}, {14, 0.30f}}},
        {"F2", "O", 1, {{1, 0.20f}, {2, 0.35f}, {3, 0.28f}}},
        {"F3", "O", 2, {{1, 0.33f}, {2, 0.18f}, {3, 0.41f}}},
        {"F4", "O", 0, {{1, 0.27f}, {2, 0.26f}, {3, 0.22f}}}}},
      104.0f);
  std::vector<Vec3f> before;
  for (int m = 1; m <= 4; ++m) before.push_back(xyz(m));
  setup(1, 4);
  EXPECT_EQ(Rigid_Groups[0].option, -3);
  EXPECT_EQ(Job.Atoms(1).Values(6), -1.0f);
  for (int m = 1; m <= 4; ++m) expect_vec(xyz(m), before[m - 1](1), before[m - 1](2), before[m - 1](3), 2e-6, "first");
  // Distances from the origin in the internal values, by kind.
  const korv::Cell_Type& cell = Job.Phases(1).Cell;
  for (int m = 1; m <= 4; ++m) {
    Vec3f d{};
    for (int i = 1; i <= 3; ++i) d(i) = before[m - 1](i) - 0.30f;
    const float dist = korv::Distance_Fractional(Vec3f{}, d, cell);
    const auto& v = Job.Atoms(m).Values;
    const int kind = Job.Atoms(m).Mag;
    const float r = kind == 1   ? std::sqrt(v(9) * v(9) + v(10) * v(10) + v(11) * v(11))
                    : kind == 2 ? std::sqrt(v(9) * v(9) + v(11) * v(11))
                                : v(9);
    EXPECT_NEAR(r, dist, 1e-5) << "atom " << m;
  }
  setup(1, 4);
  EXPECT_EQ(Rigid_Groups[0].option, -1);
  for (int m = 1; m <= 4; ++m) expect_vec(xyz(m), before[m - 1](1), before[m - 1](2), before[m - 1](3), 1e-5, "rerun");
}

TEST_F(RigidGroups, FreeAtomUToBeta) {
  // beta = 2 pi^2 Orth U Orth^T: an orthorhombic U11 gives 2 pi^2 U11 / a^2;
  // an isotropic U = u I gives 2 pi^2 u G* in any cell.
  job({{{"Ca", "CA", 0, {{7, 1.0f}, {13, 0.01f}, {14, 0.02f}, {15, 0.03f}}},
        {"Fe", "FE", 0, {{7, 0.0f}, {13, 0.004f}}},
        {"Mn", "MN", 0, {{7, 1.0f}}}}});
  setup(1, 3);
  const double tp = 2 * PI * PI;
  EXPECT_NEAR(Job.Atoms(1).Values(13), tp * 0.01 / 25, 1e-7);
  EXPECT_NEAR(Job.Atoms(1).Values(14), tp * 0.02 / 36, 1e-7);
  EXPECT_NEAR(Job.Atoms(1).Values(15), tp * 0.03 / 49, 1e-7);
  EXPECT_NEAR(Job.Atoms(1).Values(16), 0.0, 1e-9);
  EXPECT_EQ(Job.Atoms(1).Values(7), 0.0f);
  EXPECT_EQ(Job.Options.Dum, 1);
  EXPECT_EQ(Job.Atoms(2).Values(13), 0.004f);  // flag 0: beta already
  EXPECT_EQ(Job.Atoms(3).Values(7), 1.0f);     // nothing to convert: flag kept

  const float u = 0.015f;
  job({{{"Ca", "CA", 0, {{7, 1.0f}, {13, u}, {14, u}, {15, u}}}}}, 104.5f);
  setup(1, 1);
  const auto& gr = Job.Phases(1).Cell.GR;
  const int idx[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (int k = 0; k < 6; ++k)
    EXPECT_NEAR(Job.Atoms(1).Values(13 + k), tp * u * gr(idx[k][0], idx[k][1]), 2e-7) << k;

  job({{{"Ca", "CA", 0, {{7, 2.0f}, {13, 0.01f}}}}});
  EXPECT_THROW(setup(1, 1), Run_Abort);
}

TEST_F(RigidGroups, PhasesFollowEachOtherAndLabelsAreChecked) {
  // Five phases: groups and molecules of later phases follow the earlier
  // ones, for every phase number.
  std::vector<std::vector<Line>> phases;
  for (int k = 0; k < 5; ++k)
    phases.push_back({{"M1", "C", 3, {{6, 4.0f}}}, {"M2", "C", 3, {}}, {"M3", "C", 3, {}},
                      {"G1", "O", 0, {{6, 1.0f}, {9, 1.0f}}}, {"G2", "O", 0, {}}});
  job(phases);
  for (int k = 1; k <= 5; ++k) setup(k, 5);
  EXPECT_EQ(Group_Count, 10);
  EXPECT_EQ(Phase_Group_Offset(5), 8);
  EXPECT_EQ(Phase_Group_Offset(6), 10);
  EXPECT_EQ(Phase_Molecule_Count(5), 1);
  EXPECT_EQ(Molecule_Position, 5);
  EXPECT_EQ(Molecule_First_Atom(5), 21);
  EXPECT_EQ(Molecule_Atom_Count(5), 3);
  EXPECT_EQ(Phase_Setup_Done(5), 1);

  job({{{"G1", "O", 0, {{6, 1.0f}}}, {"H2", "O", 0, {}}}});
  try {
    setup(1, 2);
    ADD_FAILURE() << "the run goes on";
  } catch (const Run_Abort& a) {
    EXPECT_NE(a.message.find("Atoms in a group must have the same label"), std::string::npos);
  }
  job({{{"G1", "O", 0, {{6, 7.0f}}}}});
  EXPECT_THROW(setup(1, 1), Run_Abort);
}

// A group atom (number other than 1) before any group of its phase: the
// label test's line on the screen, with the last group's letters, then why;
// a later phase's atom of the same letters does not join a group of an
// earlier phase.
TEST_F(RigidGroups, GroupAtomBeforeAnyGroupOfItsPhase) {
  struct Case {
    std::vector<std::vector<Line>> phases;
    int phase;
    const char* line;
  };
  const std::vector<Case> cases = {
      {{{{"G2", "O", 0, {}}}}, 1, " =>PB : Atoms in a group must have the same label i.e \"  \": atom G2 follows no group of its phase"},
      {{{{"G1", "O", 0, {{6, 1.0f}, {9, 1.0f}}}}, {{"G2", "O", 0, {}}}},
       2,
       " =>PB : Atoms in a group must have the same label i.e \"G \": atom G2 follows no group of its phase"}};
  for (const Case& c : cases) {
    job(c.phases);
    std::vector<std::string> shown;
    Message_Sink = [&](std::string_view l) { shown.emplace_back(l); };
    for (int k = 1; k < c.phase; ++k) setup(k, int(c.phases[size_t(k - 1)].size()));
    EXPECT_THROW(setup(c.phase, int(c.phases[size_t(c.phase - 1)].size())), Run_Abort);
    Message_Sink = nullptr;
    bool found = false;
    for (const auto& l : shown) found = found || l.find(c.line) != std::string::npos;
    EXPECT_TRUE(found) << c.line;
  }
}


// The stops of the set-up show their text on the screen once, then their
// stop box, and end the run; the U-flag stop has no box.  The listing gets
// none of it.
TEST_F(RigidGroups, StopsShowTheirTextOnTheScreenOnly) {
  struct Case {
    std::vector<Line> atoms;
    const char* screen;  // the last line shown before the stop
    const char* box;
  };
  const std::vector<Case> cases = {
      {{{"G1", "O", 0, {{6, 1.0f}}}, {"H2", "O", 0, {}}},
       " =>PB : Atoms in a group must have the same label i.e \"G \"",
       "  Atoms in a group must have the same label"},
      {{{"G1", "O", 0, {{6, 7.0f}}}}, " => Group No 1 unknown option", " abs(P6) must be equal to: 1, 2, 3, 4 OR 5"},
      {{{"G1", "NE", 0, {{6, 1.01f}, {9, 1.0f}}}},
       " => Undefined atom : NE   in centre of mass calculations",
       " Problem with IPG=1 option"},
      {{{"Fe", "FE", 0, {{7, 2.0f}, {13, 0.01f}}}}, "Error in converting atomic temperature factors", ""}};
  for (const Case& c : cases) {
    job({c.atoms});
    TLS_Banner_Shown = true;  // no banner in the listing
    std::vector<std::string> shown;
    Message_Unit = 6;
    Message_Sink = [&](std::string_view l) { shown.emplace_back(l); };
    std::vector<std::string> boxes;
    Installed_Services.Stop_Warning_Box = [&](std::string_view t, int) { boxes.emplace_back(t); };
    ASSERT_EQ(korv::io::open_unit_memory(7), 0);
    try {
      setup(1, int(c.atoms.size()));
      ADD_FAILURE() << "the run goes on: " << c.box;
    } catch (const Run_Abort&) {
    }
    const std::string listing = korv::io::memory_contents(7);
    korv::io::close_unit(7);
    Message_Sink = nullptr;
    Installed_Services.Stop_Warning_Box = nullptr;
    EXPECT_EQ(listing, "") << c.box;
    ASSERT_FALSE(shown.empty()) << c.box;
    EXPECT_NE(shown.back().find(c.screen), std::string::npos) << shown.back();
    int times = 0;
    for (const std::string& l : shown) times += l.find(korv::trimmed(c.screen)) != std::string::npos;
    EXPECT_EQ(times, 1) << c.screen;
    if (*c.box == '\0')
      EXPECT_TRUE(boxes.empty()) << c.screen;
    else
      EXPECT_EQ(boxes, std::vector<std::string>{std::string(c.box)}) << c.screen;
  }
}


// The quiet regeneration of a value pass goes on where the listed set-up
// stops: an option beyond 5 does nothing more, and a group whose centre of
// mass is asked for with an element outside the mass table gets no centre
// of mass (mass 0).
TEST_F(RigidGroups, QuietRegenerationGoesOnWhereTheSetUpStops) {
  const std::vector<std::vector<Line>> cases = {{{"G1", "O", 0, {{6, 7.0f}}}},
                                                {{"G1", "NE", 0, {{6, 1.01f}, {9, 1.0f}}}}};
  for (const auto& atoms : cases) {
    job({atoms});
    TLS_Banner_Shown = true;
    Message_Sink = [](std::string_view) {};
    ASSERT_EQ(korv::io::open_unit_memory(7), 0);
    bool stopped = false;
    try {
      Rigid_Body_TLS_Setup(1, 1, int(atoms.size()), 0, true);
    } catch (const Run_Abort&) {
      stopped = true;
    }
    korv::io::close_unit(7);
    Message_Sink = nullptr;
    EXPECT_FALSE(stopped) << atoms[0].typ;
  }
}

// A Z-matrix molecule group of n atoms (n >= 3): a zigzag chain with bond
// 1.5 A, angle 110 degrees and torsions of 60 degrees, references k-1, k-2,
// k-3 (values 6-8), centre (values 12-14) and angles of the first atom.
std::vector<Line> zigzag(const char* letters, int n, float th = 0.0f, float ph = 0.0f, float ch = 0.0f) {
  std::vector<Line> lines;
  const float deg = float(PI / 180);
  static std::deque<std::string> labels;  // stable addresses for Line::label
  for (int k = 1; k <= n; ++k) {
    labels.push_back(std::string(letters) + std::to_string(k));
  }
  const size_t base = labels.size() - size_t(n);
  for (int k = 1; k <= n; ++k) {
    Line l{labels[base + size_t(k - 1)].c_str(), "C", 3, {}};
    l.v = {{9, k == 1 ? 0.0f : 1.5f}, {10, 110.0f * deg}, {11, 60.0f * deg}, {4, 1.1f}, {5, 1.0f},
           {6, float(std::max(k - 1, 0))}, {7, float(std::max(k - 2, 0))}, {8, float(std::max(k - 3, 0))}};
    if (k == 1) l.v.insert(l.v.end(), {{6, 4.0f}, {7, th}, {8, ph}, {15, ch}, {12, 0.25f}, {13, 0.5f}, {14, 0.75f}});
    lines.push_back(l);
  }
  return lines;
}

TEST_F(RigidGroups, MoleculeGroupsBecomePhaseAtoms) {
  job({zigzag("C", 5)});
  setup(1, 5);
  ASSERT_EQ(Phase_Molecule_Count(1), 1);
  Molecules_To_Phase_Atoms(1);
  expect_vec(xyz(1), 0.25, 0.5, 0.75, 1e-7, "first atom on the centre");
  // Angles zero: atom 2 on +x of the cell.
  expect_vec(xyz(2), 0.25 + 1.5 / 5, 0.5, 0.75, 1e-6, "atom 2");
  // Bonds, bond angles and torsions of the Z-matrix in the cell.
  const korv::Cell_Type& cell = Job.Phases(1).Cell;
  for (int k = 2; k <= 5; ++k) EXPECT_NEAR(korv::Distance_Fractional(xyz(k), xyz(k - 1), cell), 1.5, 1e-5) << k;
  const auto& mol = Group_Molecules[0];
  EXPECT_EQ(korv::trimmed(mol.Name), "RGB_C");
  EXPECT_EQ(mol.Name.substr(0, 6), "RGB_C ");
  EXPECT_EQ(mol.Coor_Type, "Z");
  EXPECT_NEAR(mol.I_Coor(2, 4), 110.0, 1e-4);
  // Group atoms: Cartesian offset from atom 1 and its polar coordinates.
  EXPECT_NEAR(Group_Atom_Cartesian(1, 2), 1.5, 1e-6);
  EXPECT_NEAR(Group_Atom_Spherical(1, 5), std::sqrt(std::pow(Group_Atom_Cartesian(1, 5), 2) +
                                                    std::pow(Group_Atom_Cartesian(2, 5), 2) +
                                                    std::pow(Group_Atom_Cartesian(3, 5), 2)),
              1e-5);
  // Theta = pi/2 turns the molecule's x axis onto -z.
  job({zigzag("Ow", 3, float(PI / 2))});
  setup(1, 3);
  Molecules_To_Phase_Atoms(1);
  expect_vec(xyz(2), 0.25, 0.5, 0.75 - 1.5 / 7, 1e-6, "atom 2 on -z");
  EXPECT_EQ(korv::trimmed(Group_Molecules[0].Name), "RGB_Ow");
}

TEST_F(RigidGroups, FreeAtomsAmongAMoleculeKeepTheirPlace) {
  // The molecule alone, then with free atoms after its second and after its
  // last atom: the free atoms keep their positions and the molecule's five
  // atoms land where they land without them.
  job({zigzag("C", 5, float(PI / 2))});
  setup(1, 5);
  Molecules_To_Phase_Atoms(1);
  std::vector<Vec3f> alone;
  for (int k = 1; k <= 5; ++k) alone.push_back(xyz(k));
  struct Case {
    std::vector<int> free_after;  // molecule atoms followed by a free atom
  } cases[] = {{{2}}, {{1, 3}}, {{5}}, {{2, 4}}};
  for (const Case& c : cases) {
    auto chain = zigzag("C", 5, float(PI / 2));
    std::vector<Line> lines;
    std::vector<int> free_at, mol_at;
    for (int k = 1; k <= 5; ++k) {
      lines.push_back(chain[size_t(k - 1)]);
      mol_at.push_back(int(lines.size()));
      for (int f : c.free_after)
        if (f == k) {
          lines.push_back({"Cl", "CL", 0, {{1, 0.1f}, {2, 0.2f}, {3, 0.3f}, {4, 2.0f}, {5, 1.0f}}});
          free_at.push_back(int(lines.size()));
        }
    }
    const int nat = int(lines.size());
    job({lines});
    setup(1, nat);
    ASSERT_EQ(Molecule_Atom_Count(1), 5);
    Molecules_To_Phase_Atoms(1);
    const std::string what = "free atoms after " + std::to_string(c.free_after[0]);
    for (int m : free_at) expect_vec(xyz(m), 0.1f, 0.2f, 0.3f, 0.0, what + ": free atom");
    for (int k = 1; k <= 5; ++k)
      expect_vec(xyz(mol_at[size_t(k - 1)]), alone[size_t(k - 1)](1), alone[size_t(k - 1)](2),
                 alone[size_t(k - 1)](3), 1e-6, what + ": atom C" + std::to_string(k));
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(Molecule_Atom(1, k), mol_at[size_t(k - 1)]) << what;
  }
}

TEST_F(RigidGroups, MoleculeReferencesRoundAndPhasesFollow) {
  // Values 6-8 of 1.5, -1.5 and 2.4 give 2, -2 and 2 (halves away from zero).
  auto m = zigzag("C", 4);
  m[3].v.insert(m[3].v.end(), {{6, 1.5f}, {7, -1.5f}, {8, 2.4f}});
  // Phase 1: two molecules; phase 2: one, which is molecule 3.
  job({[&] {
         auto a = zigzag("A", 3);
         a.insert(a.end(), m.begin(), m.end());
         return a;
       }(),
       zigzag("B", 4)});
  setup(1, 7);
  setup(2, 4);
  Molecules_To_Phase_Atoms(1);
  const auto& c = Group_Molecules[1];
  EXPECT_EQ(c.Conn(1, 4), 2);
  EXPECT_EQ(c.Conn(2, 4), -2);
  EXPECT_EQ(c.Conn(3, 4), 2);
  Molecules_To_Phase_Atoms(2);
  EXPECT_EQ(Molecule_Offset, 2);
  EXPECT_EQ(Molecule_Position, 3);
  EXPECT_EQ(korv::trimmed(Group_Molecules[2].Name), "RGB_B");
  expect_vec(xyz(8), 0.25, 0.5, 0.75, 1e-7, "phase 2 molecule on its centre");
  // A phase without molecules is left alone.
  job({{{"Fe", "FE", 0, {{1, 0.1f}, {2, 0.2f}, {3, 0.3f}}}}});
  setup(1, 1);
  Molecules_To_Phase_Atoms(1);
  expect_vec(xyz(1), 0.1f, 0.2f, 0.3f, 0.0, "free atom");
}

TEST_F(RigidGroups, RerunWithABiggerMoleculeResizesItsRecord) {
  job({zigzag("C", 3)});
  setup(1, 3);
  Molecules_To_Phase_Atoms(1);
  EXPECT_EQ(Group_Molecules[0].AtName.size(), 3);
  job({zigzag("C", 7)});
  setup(1, 7);
  Molecules_To_Phase_Atoms(1);
  ASSERT_EQ(Group_Molecules[0].AtName.size(), 7);
  const korv::Cell_Type& cell = Job.Phases(1).Cell;
  for (int k = 2; k <= 7; ++k) EXPECT_NEAR(korv::Distance_Fractional(xyz(k), xyz(k - 1), cell), 1.5, 1e-5) << k;
  EXPECT_EQ(korv::trimmed(Group_Molecules[0].AtName(7)), "C7");
}

// The first set-up of the program shows its banner on the screen and the
// listing; later ones, of any phase or run, do not.
TEST_F(RigidGroups, BannerOnTheFirstSetUpOnly) {
  const std::string banner = "        Rigid-body-constraints / TLS option  Version 2.0 (January 2005)";
  const std::string rule = "    ========================================================================";
  ASSERT_EQ(rule.size(), 76u);
  std::vector<std::string> shown;
  Message_Unit = 6;
  Message_Sink = [&](std::string_view l) { shown.emplace_back(l); };
  TLS_Banner_Shown = false;  // a program that has set up no group yet
  std::string first, second;
  for (std::string* out : {&first, &second}) {
    job({{{"G1", "C", 0, {{6, 1.0f}, {9, 1.5f}}}}});
    ASSERT_EQ(korv::io::open_unit_memory(7), 0);
    setup(1, 1);
    *out = korv::io::memory_contents(7);
    korv::io::close_unit(7);
  }
  Message_Sink = nullptr;
  EXPECT_EQ(first, "\n" + banner + "\n\n" + rule + "\n\n");
  EXPECT_EQ(second, "");
  // On the screen through the message routine, which marks each line.
  EXPECT_EQ(shown, (std::vector<std::string>{"  ", " => " + banner.substr(8), "  ", " => " + rule.substr(4)}));
}

TEST_F(RigidGroups, ListingOfListedGroupsAndConvertedAtoms) {
  // Group G with option -1 (two atoms), a free atom listed (value 6 < 0)
  // and converted with its betas listed (value 8 < 0), a second free atom
  // with betas already (flag 0) listed under the last conversion's kind.
  const float h = float(PI / 2);
  job({{{"G1", "C", 0, {{6, -1.0f}, {9, 1.5f}, {10, h}, {12, 0.1f}, {13, 0.2f}, {14, 0.3f}, {4, 0.5f}}},
        {"G2", "C", 0, {{9, 1.2f}, {10, 0.0f}}},
        {"Fe", "FE", 0, {{1, 0.25f}, {2, 0.5f}, {3, 0.75f}, {4, 0.3f}, {6, -1.0f}, {7, 1.0f}, {8, -1.0f}, {13, 0.01f}}},
        {"Mn", "MN", 0, {{7, 0.0f}, {8, -1.0f}, {13, 0.002f}}}}});
  ASSERT_EQ(korv::io::open_unit_memory(7), 0);
  setup(1, 4);
  const std::string out = korv::io::memory_contents(7);
  korv::io::close_unit(7);
  const char* lines[] = {" ==========> Phase  1",
                         " ==> Standard option : rigid-body group G  Nr  1",
                         " G  : 0.100 0.200 0.300    Theta : 0.000  Phi : 0.000  Chi : 0.000",
                         " Nr   X     Y     Z     Biso      D     Alpha     Rz",
                         "  1 0.400 0.200 0.300   0.500   1.500   1.571   0.000",
                         "  2 0.100 0.200 0.471   0.000   1.200   0.000   0.000",
                         " Fe     0.250 0.500 0.750  Biso: 0.300",
                         "==> Converting Uij factors into Betaij factors",
                         " Betaij:    0.00790   0.00000   0.00000",
                         " Betaij:    0.00200   0.00000"};
  for (const char* l : lines) EXPECT_NE(out.find(l), std::string::npos) << l << "\n" << out;
  size_t n = 0;
  for (size_t p = out.find("==> Converting Uij"); p != std::string::npos; p = out.find("==> Converting Uij", p + 1)) ++n;
  EXPECT_EQ(n, 2u) << out;
  // |Cry| >= 2: no group lists itself.
  job({{{"G1", "C", 0, {{6, -1.0f}, {9, 1.5f}}}}});
  Job.Options.Cry = 2;
  ASSERT_EQ(korv::io::open_unit_memory(7), 0);
  setup(1, 1);
  const std::string quiet = korv::io::memory_contents(7);
  korv::io::close_unit(7);
  Job.Options.Cry = 0;
  EXPECT_EQ(quiet.find("Standard option"), std::string::npos) << quiet;
  EXPECT_EQ(Job.Atoms(1).Values(6), 1.0f);
}

TEST_F(RigidGroups, ListingOfTlsSatelliteAndFrameGroups) {
  // Group A: TLS (P6 = -5.01) of a C and an O on +-x; group B of two C, B2
  // 1.4 A from B1; satellite S on B2 with B1 as second reference atom (S1
  // 1.2 A from B2, at right angles to B1-B2), satellite T on B2 alone;
  // frame group F (P6 = 3.01) of one C, centre of mass on; satellite U on
  // B2 at distance 0.
  const float h = float(PI / 2);
  job({{{"A1", "C", 0, {{6, -5.01f}, {9, 1.0f}, {10, h}, {12, 0.5f}, {13, 0.5f}, {14, 0.5f}}},
        {"A2", "O", 0, {{9, 1.2f}, {10, h}, {11, float(PI)}}},
        {"B1", "C", 0, {{6, 1.0f}, {9, 0.0f}, {12, 0.2f}, {13, 0.2f}, {14, 0.2f}}},
        {"B2", "C", 0, {{9, 1.4f}, {10, 1.0f}, {11, 0.5f}}},
        {"S1", "O", 0, {{6, -2.02f}, {16, 4.03f}, {9, 1.2f}, {10, h}}},
        {"T1", "O", 0, {{6, -2.02f}, {16, 4.0f}, {9, 1.2f}, {10, 0.0f}}},
        {"F1", "C", 0, {{6, 3.01f}, {1, 0.1f}, {2, 0.1f}, {3, 0.1f}, {9, 0.3f}, {10, 0.1f}, {11, 0.1f},
                        {12, 0.1f}, {13, 0.3f}, {14, 0.1f}}},
        {"U1", "O", 0, {{6, -2.02f}, {16, 4.0f}, {9, 0.0f}}}}});
  auto& pv = Job.Patterns(1).Phase(1).Params.Values;
  const float tls[21] = {0.0101f, 0.0202f, 0.0303f, 0.0012f, 0.0013f, 0.0023f, 1e-4f, 2e-4f, 3e-4f, 0, 0, 0,
                         0, 0, 0, 0.0005f, 0, 0, 0, 0, 0};
  for (int k = 0; k < 21; ++k) pv(98 + k) = tls[k];
  ASSERT_EQ(korv::io::open_unit_memory(7), 0);
  setup(1, 8);
  const std::string out = korv::io::memory_contents(7);
  korv::io::close_unit(7);
  // Centre of mass of A: (12.01 * 1.0 - 16 * 1.2) / 28.01 A along x from
  // (0.5, 0.5, 0.5), a = 5 A.  L in degrees^2 (1e-4 rad^2 = 0.33), S in
  // degrees A (0.0005 = 0.0286).
  const double cx = 0.5 + (12.01 - 16.0 * 1.2) / 28.01 / 5.0;
  char com[80];
  std::snprintf(com, sizeof com, " ==> TLS option: coord. of centre of mass:%6.3f 0.500 0.500", cx);
  // S1: D(S1-B2) 1.2, D(B1-B2) 1.4, angle B1-B2-S1 90 degrees; T1 on the
  // B1-B2 line.
  const char* lines[] = {com,
                         "    |0.0101 0.0012 0.0013 |    |  0.33   0.00   0.00 |    |0.0000 0.0286 0.0000 |",
                         " T= |       0.0202 0.0023 | L= |         0.66   0.00 | S= |0.0000 0.0000 0.0000 |",
                         "    |              0.0303 |    |                0.98 |    |0.0000 0.0000 0.0000 |",
                         " ==> Satellite group S  Nr  3  -> reference atoms : (B2    ,B1    ) of group Nr  2",
                         "   0.000 D( 1- 2) : 1.200 ( 1- 2- 1) :  90.000 RZ: 0.000",
                         " ==> Satellite group T  Nr  4  -> reference atoms : (B2    ,B2    ) of group Nr  2",
                         "   0.000 D( 1- 2) : 1.200                      RZ: 0.000",
                         " **** The distance (U1    )-(B2    ) is zero ****",
                         " => Mass of RBG no.:  5 is     12.0 atomic units",
                         " => Fractional coordinates of the Center of Mass:   0.1000   0.1000   0.1000"};
  for (const char* l : lines) EXPECT_NE(out.find(l), std::string::npos) << l << "\n" << out;
  // Satellites list no column header of their own.
  size_t n = 0;
  for (size_t p = out.find(" Nr   X"); p != std::string::npos; p = out.find(" Nr   X", p + 1)) ++n;
  EXPECT_EQ(n, 1u) << out;
}

std::string tl_listing(const korv::Vec<float, 6>& t, const korv::Vec<float, 6>& l, int cycle, int last,
                       std::string* summary) {
  const int lun = 93, sum = 94;
  korv::io::open_unit_memory(lun);
  korv::io::open_unit_memory(sum);
  Analyse_TL_Tensors("Ab", t, l, 3, lun, sum, cycle, last);
  const std::string out = korv::io::memory_contents(lun);
  *summary = korv::io::memory_contents(sum);
  korv::io::close_unit(lun);
  korv::io::close_unit(sum);
  return out;
}

TEST(RigidGroupAnalysis, PrincipalValuesOfTAndL) {
  // T = u I: three eigenvalues 100 u; L = 0: three zeros.
  std::string summary;
  std::string out = tl_listing({{0.02f, 0.02f, 0.02f, 0, 0, 0}}, {}, 1, 5, &summary);
  EXPECT_NE(out.find(" => Diagonalization of T-tensor(100xAngstroms**2) of RBG no. 3(Ab)"), std::string::npos) << out;
  EXPECT_NE(out.find("    Eigen Value ---->    Eigen vector(Orth. syst.)"), std::string::npos);
  size_t n = 0;
  for (size_t p = out.find("       2.0000   ----"); p != std::string::npos; p = out.find("       2.0000   ----", p + 1)) ++n;
  EXPECT_EQ(n, 3u) << out;
  n = 0;
  for (size_t p = out.find("    0.0000   ----"); p != std::string::npos; p = out.find("    0.0000   ----", p + 1)) ++n;
  EXPECT_EQ(n, 3u) << out;
  EXPECT_TRUE(summary.empty()) << "not the last cycle";
  // L11 = 1e-4 rad^2 alone: 0.3283 degrees^2; a diagonal T lists the axes.
  out = tl_listing({{0.03f, 0.02f, 0.01f, 0, 0, 0}}, {{1e-4f, 0, 0, 0, 0, 0}}, 5, 5, &summary);
  EXPECT_NE(out.find("       0.3283   ----    1.00000    0.00000    0.00000"), std::string::npos) << out;
  EXPECT_NE(out.find("       3.0000   ----    1.00000    0.00000    0.00000"), std::string::npos) << out;
  EXPECT_NE(out.find("       1.0000   ----    0.00000    0.00000    1.00000"), std::string::npos) << out;
  EXPECT_NE(summary.find(" => TL-tensors of RBG defined for the refined phase(s) below:"), std::string::npos);
  EXPECT_NE(summary.find("L-tensor(degrees**2) of RBG no. 3(Ab)"), std::string::npos) << summary;
}

TEST_F(RigidGroups, GroupAtomDerivativesAgainstCentralDifferences) {
  // Offset R(Theta, Phi, Chi) v(q), v by kind: spherical, Cartesian, cylindrical.
  job({{{"A1", "C", 0, {{9, 1.3f}, {10, 0.8f}, {11, -0.6f}}},
        {"A2", "C", 1, {{9, 0.4f}, {10, -0.9f}, {11, 1.1f}}},
        {"A3", "C", 2, {{9, 1.2f}, {10, 0.7f}, {11, -0.5f}}}}});
  Rigid_Groups[0] = Rigid_Group_Type{};
  auto vloc = [](int kind, const double q[3]) {
    if (kind == 0)
      return std::array<double, 3>{q[0] * std::sin(q[1]) * std::cos(q[2]), q[0] * std::sin(q[1]) * std::sin(q[2]),
                                   q[0] * std::cos(q[1])};
    if (kind == 1) return std::array<double, 3>{q[0], q[1], q[2]};
    return std::array<double, 3>{q[0] * std::cos(q[1]), q[0] * std::sin(q[1]), q[2]};
  };
  auto offset = [&](int kind, const double ang[3], const double q[3]) {
    const auto r = korv::Euler_Rotation_Matrix(float(ang[1]), float(ang[0]), float(ang[2]));
    const auto v = vloc(kind, q);
    std::array<double, 3> o{};
    for (int i = 0; i < 3; ++i) o[size_t(i)] = r(i + 1, 1) * v[0] + r(i + 1, 2) * v[1] + r(i + 1, 3) * v[2];
    return o;
  };
  const double ang[3] = {0.7, -0.4, 1.9};  // Theta, Phi, Chi
  auto& g = Rigid_Groups[0];
  g.theta = float(ang[0]);
  g.phi = float(ang[1]);
  g.chi = float(ang[2]);
  Set_Group_Rotation(g);
  for (int m = 1; m <= 3; ++m) {
    const auto& a = Job.Atoms(m);
    const double q[3] = {a.Values(9), a.Values(10), a.Values(11)};
    const auto v = vloc(a.Mag, q);
    korv::get_spheric_coord_sp(Vec3f{{float(v[0]), float(v[1]), float(v[2])}}, Group_Atom_Spherical(1, m),
                               Group_Atom_Spherical(2, m), Group_Atom_Spherical(3, m));
    korv::Mat<float, 6, 3> d{};
    Group_Atom_Derivatives(1, m, d);
    const double h = 1e-3;
    for (int k = 0; k < 6; ++k) {
      double ap[3] = {ang[0], ang[1], ang[2]}, am[3] = {ang[0], ang[1], ang[2]};
      double qp[3] = {q[0], q[1], q[2]}, qm[3] = {q[0], q[1], q[2]};
      if (k < 3) {
        ap[k] += h;
        am[k] -= h;
      } else {
        qp[k - 3] += h;
        qm[k - 3] -= h;
      }
      const auto p = offset(a.Mag, ap, qp), n = offset(a.Mag, am, qm);
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(d(k + 1, i + 1), (p[size_t(i)] - n[size_t(i)]) / (2 * h), 2e-3) << "atom " << m << " row " << k + 1;
    }
    if (a.Mag == 1) {
      for (int k = 1; k <= 3; ++k)
        for (int i = 1; i <= 3; ++i) EXPECT_NEAR(d(k + 3, i), g.rotation(i, k), 1e-6);
    }
    if (a.Mag == 0) {
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(d(3, i), d(6, i), 1e-5);
    }
  }
}

}  // namespace refine_rigid_groups_test

}  // namespace refine
