#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_io_units.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_crystal_kernel.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_particle_form_factor.h"
#include "refine_profile_kernel.h"
#include "refine_rigid_groups.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {
namespace refine_rigid_kernel_test {

constexpr double PI = 3.14159265358979323846;

struct Atom_Line {
  const char* label;
  const char* typ;
  int kind;
  std::vector<std::pair<int, float>> v;
};

// A monoclinic P 1 21/c 1 phase: a TLS PO4-like group "P" (P at the origin
// of the group, four O at 1.54 A), a plain group "C" of two Cartesian-kind
// atoms, and a free Ca atom with betas.
const std::vector<Atom_Line> Plain_Groups = {
    {"P1", "P", 0, {{6, 5.0f}, {7, 0.4f}, {8, -0.7f}, {15, 0.3f}, {12, 0.21f}, {13, 0.37f}, {14, 0.18f}}},
    {"P2", "O", 0, {{9, 1.54f}, {10, 0.3f}, {11, 0.2f}}},
    {"P3", "O", 0, {{9, 1.54f}, {10, 1.9f}, {11, 1.1f}}},
    {"P4", "O", 0, {{9, 1.54f}, {10, 2.0f}, {11, 3.2f}}},
    {"P5", "O", 0, {{9, 1.54f}, {10, 1.7f}, {11, 5.1f}}},
    {"C1", "C", 1, {{6, 1.0f}, {7, 1.1f}, {8, 0.5f}, {15, -0.4f}, {12, 0.62f}, {13, 0.11f}, {14, 0.71f}}},
    {"C2", "C", 1, {{9, 0.3f}, {10, -1.2f}, {11, 0.6f}}},
    {"Ca", "CA", 0, {{1, 0.41f}, {2, 0.77f}, {3, 0.58f}, {13, 0.004f}, {14, 0.003f}, {15, 0.005f},
                      {16, 0.0004f}, {17, -0.0006f}, {18, 0.0002f}}}};

class RigidKernel : public ::testing::Test {
 protected:
  korv::Space_Group_Type G;
  std::string group = "P 1 21/c 1";
  int cycle = 100;
  static constexpr int Nat = 8;
  void SetUp() override { build(Plain_Groups); }
  // The group values' derivatives leave the anomalous terms out: the
  // fixtures that compare them with differences of the kernel scatter
  // without f''.
  void without_anomalous() {
    auto& fpp = Species.Species_Fpp;
    std::fill(fpp.data(), fpp.data() + fpp.size(), 0.0f);
  }
  void build(const std::vector<Atom_Line>& atoms) {
    korv::Set_Element_Table();
    korv::Set_Xray_Form_Table();
    korv::Set_Anomalous_Table();
    Create_Species_Tables();
    G = korv::test::space_group(group);
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, Nat));
    auto& ph = Job.Phases(1);
    ph.Nat = Nat;
    ph.SpG = G;
    ph.Jbt = 4;
    korv::set_crystal_cell(korv::Vec3f{{7.1f, 9.4f, 6.9f}}, korv::Vec3f{{90, 104.5f, 90}}, ph.Cell);
    ASSERT_EQ(atoms.size(), size_t(Nat));
    for (int i = 1; i <= Nat; ++i) {
      auto& at = Job.Atoms(i);
      korv::set_text(at.Label, atoms[size_t(i - 1)].label);
      korv::set_text(at.Typ, atoms[size_t(i - 1)].typ);
      at.Mag = atoms[size_t(i - 1)].kind;
      at.Values(4) = 0.6f;
      at.Values(5) = 0.9f;
      for (const auto& [k, x] : atoms[size_t(i - 1)].v) at.Values(k) = x;
    }
    for (int i = 1; i <= Nat; ++i)
      if (std::string(atoms[size_t(i - 1)].label) == "Ca") Job.Atoms(i).N_t = 2;
    auto& pv = Job.Patterns(1).Phase(1).Params.Values;
    const float tls[21] = {0.012f, 0.015f, 0.010f, 0.002f, -0.001f, 0.0005f, 0.002f, 0.0015f, 0.003f, 0.0004f, -0.0002f,
                           0.0003f, 0.001f, 0.0f, -0.0015f, 0.002f, 0.0f, 0.0012f, 0.0005f, -0.0008f, 0.0009f};
    for (int k = 0; k < 21; ++k) pv(98 + k) = tls[k];
    Begin_Pattern_Species(1);
    korv::io::open_unit_memory(7);
    Set_Scattering_Coefficients(1, 1, Nat, 0, 3, 0);
    korv::io::close_unit(7);
    Set_Crystal_Kernel_Phase(1, G.Num_Ops, float(G.Multiplicity) / float(G.Num_Ops),
                             int(std::lround(std::pow(float(G.Multiplicity) / float(G.Num_Ops), 2))), false);
    for (auto* a : {&Run_Arrays.ASFA, &Run_Arrays.BSFA, &Run_Arrays.FHASEN}) *a = korv::Array2<float>(4, 1, 0.0f);
    Job.Options.Cry = 0;
    Size_Rigid_Groups(Nat, 1);
  }
  void TearDown() override { korv::io::close_unit(7); }
  Kernel_Call call(const double h[3]) const {
    Kernel_Call c;
    c.Nsym = G.Num_Ops;
    c.Nat = Nat;
    c.Cen = G.Centric_Code == 2 ? 2 : 1;
    c.Hvec = korv::Vec3f{{float(h[0]), float(h[1]), float(h[2])}};
    const auto& gr = Job.Phases(1).Cell.GR;
    double s = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s += h[i] * gr(i + 1, j + 1) * h[j];
    c.Stl2 = float(s / 4);
    return c;
  }
  float rigid(const double h[3], bool regenerate = true) {
    if (regenerate) Current_Cycle = ++cycle;
    float f = -1;
    Struct_Factor_Rigid_Body(call(h), f);
    return f;
  }
  void derivs(int n) {
    Run_Arrays.Param.DERIV = korv::Array1<float>(std::max(n, 1), 0.0f);
    Run_Arrays.Param.N_Refined = n;
  }
  // The crystal kernel on the atoms the groups generated: group atoms carry
  // the TLS betas (first group, atoms 1-5) or none (atoms 6-7) in values
  // 13-18.
  std::vector<korv::Vec<float, 6>> generated_betas() const {
    std::vector<korv::Vec<float, 6>> betas(7);
    const auto& M = Job.Phases(1).Cell.Orth_Cr_cel;
    for (int m = 1; m <= 5; ++m) {
      korv::Vec<float, 6> u{};
      TLS_Atom_U(Rigid_Groups[0],
                 korv::Vec3f{{Group_Atom_Cartesian(1, m), Group_Atom_Cartesian(2, m), Group_Atom_Cartesian(3, m)}}, u);
      TLS_Beta(M, u, betas[size_t(m - 1)]);
    }
    return betas;
  }
  float crystal_of_generated_atoms(const double h[3], const std::vector<korv::Vec<float, 6>>* held = nullptr) {
    Job_Model_Type saved = Job;
    const std::vector<korv::Vec<float, 6>> betas = held ? *held : generated_betas();
    for (int m = 1; m <= 7; ++m)
      for (int k = 1; k <= 6; ++k) Job.Atoms(m).Values(12 + k) = betas[size_t(m - 1)](k);
    float fc = -1;
    Struct_Factor_Crystal(call(h), fc);
    Job = saved;
    return fc;
  }
  // (atom, value) or (0, slot) of the TLS table, each with its own
  // parameter number, a multiplier of 1, -1 or 0.5 and its step.
  struct Param {
    int atom, value;
    float mult;
    double h;
  };
  // DERIV against central differences of the kernel, for each reflection.
  void expect_derivatives(const std::vector<Param>& params, const std::vector<const double*>& hkls) {
    const int np = int(params.size());
    auto& table = Job.Patterns(1).Phase(1).Params;
    auto value = [&](const Param& q) -> float& {
      return q.atom == 0 ? table.Values(q.value) : Job.Atoms(q.atom).Values(q.value);
    };
    for (int i = 0; i < np; ++i) {
      const Param& q = params[size_t(i)];
      auto& nums = q.atom == 0 ? table.Numbers : Job.Atoms(q.atom).Numbers;
      auto& codes = q.atom == 0 ? table.Codes : Job.Atoms(q.atom).Codes;
      nums(q.value) = i + 1;
      codes(q.value) = q.mult;
    }
    for (const double* h : hkls) {
      derivs(np);
      const double f0 = rigid(h);
      const auto d = Run_Arrays.Param.DERIV;
      derivs(0);
      for (int i = 0; i < np; ++i) {
        const Param& q = params[size_t(i)];
        float& v = value(q);
        const float v0 = v;
        v = float(v0 + q.h);
        const double fp = rigid(h);
        v = float(v0 - q.h);
        const double fm = rigid(h);
        v = v0;
        const double num = q.mult * (fp - fm) / (2 * q.h);
        // Central differences in single precision: truncation plus the
        // rounding of |F|^2 over the step.
        EXPECT_NEAR(d(i + 1), num, 3e-3 * std::fabs(num) + 1e-6 * f0 / q.h + 1e-4)
            << "atom " << q.atom << " value " << q.value << " hkl " << h[0] << h[1] << h[2];
      }
    }
  }
};

const double Hkl[][3] = {{1, 1, 0}, {2, 1, -1}, {0, 2, 2}, {3, 1, 2}, {1, 3, -4}};

TEST_F(RigidKernel, EqualsTheCrystalKernelOnTheGeneratedAtoms) {
  derivs(0);
  for (const auto& h : Hkl) {
    const float fr = rigid(h);
    const float fc = crystal_of_generated_atoms(h);
    EXPECT_NEAR(fr, fc, 2e-5 * std::max(1.0f, fc)) << h[0] << h[1] << h[2];
    EXPECT_GT(fc, 0.0f);
  }
}

TEST_F(RigidKernel, SetUpRunsOncePerCycle) {
  derivs(0);
  const double h[3] = {2, 1, -1};
  const float f1 = rigid(h);
  Job.Atoms(2).Values(1) += 0.05f;  // moved by hand: kept until the next cycle
  const float same = rigid(h, false);
  const float next = rigid(h, true);
  EXPECT_NE(f1, same);
  EXPECT_NEAR(next, f1, 1e-6 * std::max(1.0f, f1));
}

TEST_F(RigidKernel, GroupDerivativesAgainstCentralDifferences) {
  without_anomalous();
  // (atom, value) or (0, slot) of the TLS table, each with its own
  // parameter number and a multiplier of 1, -1 or 0.5: the origin, the
  // plain group's angles and internal coordinates, the free atom and the
  // TLS slots.
  const std::vector<Param> params = {
      {1, 12, 1.0f, 1e-4}, {1, 13, -1.0f, 1e-4}, {1, 14, 0.5f, 1e-4}, {7, 9, 1.0f, 1e-2},
      {7, 11, -1.0f, 1e-2}, {6, 7, 1.0f, 1e-2},   {6, 8, -1.0f, 1e-2},  {6, 15, 0.5f, 1e-2},
      {6, 13, 1.0f, 1e-4}, {8, 1, 1.0f, 1e-4},    {8, 14, -1.0f, 1e-4}, {2, 4, 0.5f, 1e-2},
      {0, 98, 1.0f, 1e-3}, {0, 106, -1.0f, 2e-4}, {0, 110, 1.0f, 1e-3}, {0, 113, 0.5f, 1e-3},
      {0, 118, 1.0f, 1e-3}};
  expect_derivatives(params, {Hkl[1], Hkl[3], Hkl[4]});
}

// The angles and internal coordinates of a TLS group move its atoms with
// their TLS factor held: d|F|^2/dq is the central difference of the
// crystal kernel on the moved atoms with the betas of the unmoved ones.
TEST_F(RigidKernel, TlsGroupAnglesMoveTheAtomsWithTheirFactorHeld) {
  without_anomalous();
  const std::vector<Param> params = {{1, 7, 1.0f, 1e-2}, {1, 8, -1.0f, 1e-2}, {1, 15, 0.5f, 1e-2},
                                     {3, 9, 1.0f, 1e-2}, {3, 10, -1.0f, 1e-2}, {3, 11, 0.5f, 1e-2}};
  for (size_t i = 0; i < params.size(); ++i) {
    Job.Atoms(params[i].atom).Numbers(params[i].value) = int(i) + 1;
    Job.Atoms(params[i].atom).Codes(params[i].value) = params[i].mult;
  }
  for (const double* h : {Hkl[1], Hkl[3], Hkl[4]}) {
    derivs(int(params.size()));
    rigid(h);
    const auto d = Run_Arrays.Param.DERIV;
    const auto held = generated_betas();
    derivs(0);
    double largest_gap = 0;
    for (size_t i = 0; i < params.size(); ++i) {
      const Param& q = params[i];
      float& v = Job.Atoms(q.atom).Values(q.value);
      const float v0 = v;
      v = float(v0 + q.h);
      rigid(h);
      const double fp = crystal_of_generated_atoms(h, &held), fp_moving = crystal_of_generated_atoms(h);
      v = float(v0 - q.h);
      rigid(h);
      const double fm = crystal_of_generated_atoms(h, &held), fm_moving = crystal_of_generated_atoms(h);
      v = v0;
      const double num = q.mult * (fp - fm) / (2 * q.h);
      const double moving = q.mult * (fp_moving - fm_moving) / (2 * q.h);
      EXPECT_NEAR(d(int(i) + 1), num, 3e-3 * std::fabs(num) + 1e-3)
          << "atom " << q.atom << " value " << q.value << " hkl " << h[0] << h[1] << h[2];
      largest_gap = std::max(largest_gap, std::fabs(moving - num) / std::max(1.0, std::fabs(num)));
    }
    // The fixture is one where the factor's own motion matters.
    EXPECT_GT(largest_gap, 1e-2) << h[0] << h[1] << h[2];
  }
}

// A TLS group "P" with its centre of mass on (P6 = 5.01), a satellite "S"
// on P3 with P2 as second reference atom (its Theta and Phi follow P3 - P2)
// holding a spherical- and a Cartesian-kind atom, a satellite "T" on P4
// alone (it shares P's Theta and Phi), and the free Ca.  Satellite atoms
// take P's TLS factor and count for its centre of mass.
const std::vector<Atom_Line> Satellite_Groups = {
    {"P1", "P", 0, {{6, 5.01f}, {7, 0.4f}, {8, -0.7f}, {15, 0.3f}, {12, 0.21f}, {13, 0.37f}, {14, 0.18f}}},
    {"P2", "O", 0, {{9, 1.54f}, {10, 0.3f}, {11, 0.2f}}},
    {"P3", "O", 0, {{9, 1.54f}, {10, 1.9f}, {11, 1.1f}}},
    {"P4", "O", 0, {{9, 1.54f}, {10, 2.0f}, {11, 3.2f}}},
    {"S1", "O", 0, {{6, 2.01f}, {16, 3.02f}, {9, 1.3f}, {10, 1.2f}, {11, 0.7f}, {15, 0.25f}}},
    {"S2", "C", 1, {{9, 0.4f}, {10, -0.9f}, {11, 0.5f}}},
    {"T1", "O", 0, {{6, 2.01f}, {16, 4.0f}, {9, 1.1f}, {10, 0.8f}, {11, 2.2f}, {15, -0.6f}}},
    {"Ca", "CA", 0, {{1, 0.41f}, {2, 0.77f}, {3, 0.58f}, {13, 0.004f}, {14, 0.003f}, {15, 0.005f},
                      {16, 0.0004f}, {17, -0.0006f}, {18, 0.0002f}}}};

class RigidSatellites : public RigidKernel {
 protected:
  void SetUp() override { build(Satellite_Groups); }
};

TEST_F(RigidSatellites, SatelliteDerivativesThroughTheirOwnFrame) {
  // No anomalous scattering and no libration or screw: the TLS factor is T
  // alone, so that the derivatives of the satellites' own values, the
  // origin and the TLS slots are those of the kernel's |F|^2.
  without_anomalous();
  auto& pv = Job.Patterns(1).Phase(1).Params.Values;
  for (int k = 104; k <= 118; ++k) pv(k) = 0.0f;
  const std::vector<Param> params = {
      {1, 12, 1.0f, 1e-4}, {1, 13, -1.0f, 1e-4}, {1, 14, 0.5f, 1e-4}, {5, 9, 1.0f, 1e-2},
      {5, 10, 1.0f, 1e-2}, {5, 11, -1.0f, 1e-2}, {5, 15, 1.0f, 1e-2}, {5, 4, 1.0f, 1e-2},
      {6, 9, 1.0f, 1e-2},  {6, 10, 1.0f, 1e-2},  {6, 11, 1.0f, 1e-2}, {7, 9, 1.0f, 1e-2},
      {7, 10, 0.5f, 1e-2}, {7, 15, 1.0f, 1e-2},  {8, 1, 1.0f, 1e-4},  {0, 98, 1.0f, 1e-3},
      {0, 106, -1.0f, 2e-4}, {0, 113, 1.0f, 1e-3}};
  // The set-up sees what the test means: satellites on P3 (with P2) and on P4.
  rigid(Hkl[0]);
  ASSERT_EQ(Rigid_Groups[1].option, 2);
  ASSERT_EQ(Rigid_Groups[1].reference_atom, 3);
  ASSERT_EQ(Rigid_Groups[1].second_reference_atom, 2);
  ASSERT_EQ(Rigid_Groups[2].reference_atom, 4);
  ASSERT_EQ(Rigid_Groups[2].second_reference_atom, 0);
  ASSERT_EQ(Rigid_Groups[0].fraction, 1);
  ASSERT_GT(Rigid_Groups[0].mass, 0.0f);
  expect_derivatives(params, {Hkl[1], Hkl[3], Hkl[4]});
}

// The plain groups with two objects: the TLS group renamed "Fe" (an
// object's element comes from its label), its third atom iron on a shell
// (SPHS, whose f'' makes the primed sums non-zero), and the free Ca a
// homogeneous sphere (SPHE).
std::vector<Atom_Line> Object_Groups() {
  std::vector<Atom_Line> l = Plain_Groups;
  const char* fe[5] = {"Fe1", "Fe2", "Fe3", "Fe4", "Fe5"};
  for (int i = 0; i < 5; ++i) l[size_t(i)].label = fe[i];
  l[2].typ = "SPHS";
  l[2].v.insert(l[2].v.end(), {{19, 0.6f}, {20, 1.0f}});
  l[7].typ = "SPHE";
  l[7].v.insert(l[7].v.end(), {{19, 0.8f}, {20, 1.5f}, {21, 1.0f}});
  return l;
}

class RigidObjects : public RigidKernel {
 protected:
  void SetUp() override { build(Object_Groups()); }
};

TEST_F(RigidObjects, ObjectsInAndOutsideGroupsAsInTheCrystalKernel) {
  ASSERT_LT(Species.Atom_Species(3, 1), 0);
  ASSERT_LT(Species.Atom_Species(8, 1), 0);
  ASSERT_NE(Species.Species_Fpp(-Species.Atom_Species(3, 1), 1), 0.0f);
  derivs(0);
  // Value: the crystal kernel on the generated atoms with the TLS betas.
  for (const auto& h : Hkl) {
    const float fr = rigid(h);
    const float fc = crystal_of_generated_atoms(h);
    EXPECT_NEAR(fr, fc, 2e-5 * std::max(1.0f, fc)) << h[0] << h[1] << h[2];
  }
  // Derivatives of the objects' own values, as the crystal kernel forms
  // them (the group values' derivatives leave the imaginary object and
  // anomalous terms out).
  const std::vector<Param> params = {{3, 19, 1.0f, 1e-2}, {3, 20, -0.5f, 1e-2}, {8, 19, 1.0f, 1e-2},
                                     {8, 20, 1.0f, 1e-2}, {8, 1, 1.0f, 1e-4},   {8, 13, 1.0f, 1e-4}};
  expect_derivatives(params, {Hkl[1], Hkl[3], Hkl[4]});
}

// The free atoms' derivatives are the crystal kernel's, Friedel average and
// anomalous terms included: the same structure refined with or without
// groups moves its free atoms alike.
class RigidObjectsAcentric : public RigidKernel {
 protected:
  void SetUp() override {
    group = "P 1 21 1";
    // The free Ca on a shell: its f'' gives it an imaginary factor.
    std::vector<Atom_Line> l = Object_Groups();
    l[7].typ = "SPHS";
    l[7].v = {{1, 0.31f}, {2, 0.12f}, {3, 0.77f}, {19, 0.6f}, {20, 1.0f}};
    build(l);
  }
};

TEST_F(RigidObjectsAcentric, FreeAtomDerivativesAreTheCrystalKernels) {
  ASSERT_NE(Species.Species_Fpp(-Species.Atom_Species(8, 1), 1), 0.0f);
  const std::vector<Param> params = {{8, 1, 1.0f, 0}, {8, 2, 1.0f, 0}, {8, 4, 1.0f, 0}, {8, 19, 1.0f, 0}, {8, 20, 1.0f, 0}};
  const int np = int(params.size());
  for (int i = 0; i < np; ++i) {
    Job.Atoms(params[size_t(i)].atom).Numbers(params[size_t(i)].value) = i + 1;
    Job.Atoms(params[size_t(i)].atom).Codes(params[size_t(i)].value) = 1.0f;
  }
  for (const double* h : {Hkl[1], Hkl[3], Hkl[4]}) {
    derivs(np);
    rigid(h);
    const auto by_groups = Run_Arrays.Param.DERIV;
    derivs(np);
    crystal_of_generated_atoms(h);
    const auto plain = Run_Arrays.Param.DERIV;
    for (int i = 1; i <= np; ++i)
      EXPECT_NEAR(by_groups(i), plain(i), 2e-4 * std::fabs(plain(i)) + 1e-5) << "value " << params[size_t(i - 1)].value
                                                                           << " hkl " << h[0] << h[1] << h[2];
  }
}

// A Z-matrix molecule "M" (P6 = 4) of five atoms: M3 on M2 (N1 = 2), M4
// and M5 from three references each; then the plain group C and the free Ca.
const std::vector<Atom_Line> Molecule_Groups = {
    {"M1", "C", 0, {{6, 4.0f}, {7, 0.4f}, {8, -0.7f}, {15, 0.3f}, {12, 0.21f}, {13, 0.37f}, {14, 0.18f}}},
    {"M2", "C", 0, {{6, 1.0f}, {9, 1.52f}}},
    {"M3", "O", 0, {{6, 2.0f}, {7, 1.0f}, {9, 1.43f}, {10, 1.92f}}},
    {"M4", "N", 0, {{6, 3.0f}, {7, 2.0f}, {8, 1.0f}, {9, 1.25f}, {10, 2.09f}, {11, 1.0f}}},
    {"M5", "O", 0, {{6, 4.0f}, {7, 3.0f}, {8, 2.0f}, {9, 1.1f}, {10, 1.9f}, {11, -2.5f}}},
    Plain_Groups[5],
    Plain_Groups[6],
    Plain_Groups[7]};

class RigidMolecule : public RigidKernel {
 protected:
  void SetUp() override { build(Molecule_Groups); }
};

TEST_F(RigidMolecule, ZMatrixValuesMoveTheAtomsPlacedFromThem) {
  without_anomalous();
  const std::vector<Param> params = {
      {2, 9, 1.0f, 1e-3}, {3, 9, 1.0f, 1e-3}, {3, 10, -1.0f, 3e-3}, {4, 9, 0.5f, 1e-3},
      {4, 10, 1.0f, 3e-3}, {4, 11, 1.0f, 3e-3}, {5, 10, 1.0f, 3e-3}, {5, 11, -1.0f, 3e-3},
      {1, 7, 1.0f, 3e-3}, {1, 8, 1.0f, 3e-3}, {1, 15, 1.0f, 3e-3}, {1, 12, 1.0f, 1e-4}};
  // The molecule is placed: M2 1.52 A from M1, M1 on the centre.
  rigid(Hkl[0]);
  ASSERT_EQ(Phase_Molecule_Count(1), 1);
  const auto& Cr = Job.Phases(1).Cell.Cr_Orth_cel;
  double d12 = 0;
  for (int r = 1; r <= 3; ++r) {
    double c = 0;
    for (int k = 1; k <= 3; ++k) c += Cr(r, k) * (Job.Atoms(2).Values(k) - Job.Atoms(1).Values(k));
    d12 += c * c;
  }
  ASSERT_NEAR(std::sqrt(d12), 1.52, 1e-4);
  expect_derivatives(params, {Hkl[1], Hkl[3], Hkl[4]});
}

// The same molecule with the free Ca listed between M3 and M4: Ca keeps its
// place, and M4 and M5 are placed and derived as without it.
class RigidMoleculeAroundAFreeAtom : public RigidKernel {
 protected:
  void SetUp() override {
    const auto& m = Molecule_Groups;
    build({m[0], m[1], m[2], m[7], m[3], m[4], m[5], m[6]});
  }
};

TEST_F(RigidMoleculeAroundAFreeAtom, FreeAtomKeepsItsPlaceAndTheMoleculeItsDerivatives) {
  without_anomalous();
  rigid(Hkl[0]);
  ASSERT_EQ(Molecule_Atom_Count(1), 5);
  EXPECT_EQ(Job.Atoms(4).Values(1), 0.41f);
  EXPECT_EQ(Job.Atoms(4).Values(2), 0.77f);
  EXPECT_EQ(Job.Atoms(4).Values(3), 0.58f);
  // M5 (atom 6) 1.1 A from M4 (atom 5), its first reference.
  const auto& Cr = Job.Phases(1).Cell.Cr_Orth_cel;
  double d = 0;
  for (int r = 1; r <= 3; ++r) {
    double c = 0;
    for (int k = 1; k <= 3; ++k) c += Cr(r, k) * (Job.Atoms(6).Values(k) - Job.Atoms(5).Values(k));
    d += c * c;
  }
  EXPECT_NEAR(std::sqrt(d), 1.1, 1e-4);
  const std::vector<Param> params = {
      {2, 9, 1.0f, 1e-3},  {3, 10, -1.0f, 3e-3}, {5, 9, 0.5f, 1e-3}, {5, 11, 1.0f, 3e-3},
      {6, 10, 1.0f, 3e-3}, {6, 11, -1.0f, 3e-3}, {1, 7, 1.0f, 3e-3}, {4, 1, 1.0f, 1e-4}};
  expect_derivatives(params, {Hkl[1], Hkl[3], Hkl[4]});
}

TEST_F(RigidKernel, OriginDerivativeIsTheSumOfTheAtomPositionDerivatives) {
  without_anomalous();
  // x of every atom of group C coded with one parameter, and its origin x
  // with another: the two derivatives agree.
  Job.Atoms(6).Numbers(12) = 1;
  Job.Atoms(6).Codes(12) = 1.0f;
  for (int m = 6; m <= 7; ++m) {
    Job.Atoms(m).Numbers(1) = 2;
    Job.Atoms(m).Codes(1) = 1.0f;
  }
  for (const auto& h : Hkl) {
    derivs(2);
    rigid(h);
    EXPECT_NEAR(Run_Arrays.Param.DERIV(1), Run_Arrays.Param.DERIV(2),
                1e-5 * std::max(1.0f, std::fabs(Run_Arrays.Param.DERIV(2))));
    if (h[0] != 0) {
      EXPECT_NE(Run_Arrays.Param.DERIV(1), 0.0f);
    }
  }
}

TEST_F(RigidKernel, ProfileEntryTakesItForRigidBodyPhases) {
  derivs(0);
  auto& ph = Job.Phases(1);
  ph.Nsym = G.Num_Ops;
  ph.Cen = G.Centric_Code == 2 ? 2 : 1;
  const double h[3] = {3, 1, 2};
  const float direct = rigid(h);
  const Kernel_Call c = call(h);
  EXPECT_NEAR(Reflection_F2_By_Kernel(1, 1, 1, c.Hvec, c.Stl2, 0), direct, 1e-6 * direct);
  // A new job on the same counter value is set up again once the gate is reset.
  Job.Atoms(2).Values(1) += 0.05f;
  Reset_Rigid_Body_Gate();
  float again = -1;
  Struct_Factor_Rigid_Body(c, again);
  EXPECT_NEAR(again, direct, 1e-6 * direct);
}

TEST_F(RigidKernel, ValueTwinEqualsTheFullKernel) {
  // Same job, also after the group parameters move and the counter changes;
  // the twin leaves DERIV alone.
  Job.Atoms(1).Numbers(7) = 1;
  Job.Atoms(1).Codes(7) = 1.0f;
  for (int step = 0; step < 3; ++step) {
    Job.Atoms(1).Values(7) += 0.1f * float(step);
    Job.Atoms(6).Values(12) -= 0.02f * float(step);
    Current_Cycle = ++cycle;
    for (const auto& h : Hkl) {
      derivs(1);
      float value = -1;
      Struct_Factor_Rigid_Body_Value(call(h), value);
      EXPECT_EQ(Run_Arrays.Param.DERIV(1), 0.0f);
      float full = -1;
      Struct_Factor_Rigid_Body(call(h), full);
      EXPECT_NEAR(value, full, 1e-6 * std::max(1.0f, full)) << step << " " << h[0] << h[1] << h[2];
    }
  }
}

// One gate for both kernels: whichever runs first after a counter change
// regenerates the groups, and the other takes that generation (an atom
// moved by hand stays where it is until the next change).
TEST_F(RigidKernel, ValueTwinSharesTheSetUpGate) {
  derivs(0);
  const double h[3] = {3, 1, 2};
  for (const bool full_first : {true, false}) {
    Current_Cycle = ++cycle;
    float first = -1, moved = -1, fresh = -1;
    if (full_first) Struct_Factor_Rigid_Body(call(h), first);
    else Struct_Factor_Rigid_Body_Value(call(h), first);
    Job.Atoms(2).Values(1) += 0.05f;
    if (full_first) Struct_Factor_Rigid_Body_Value(call(h), moved);
    else Struct_Factor_Rigid_Body(call(h), moved);
    EXPECT_GT(std::fabs(moved - first), 1e-3f * first) << full_first;
    Current_Cycle = ++cycle;
    Struct_Factor_Rigid_Body_Value(call(h), fresh);
    EXPECT_NEAR(fresh, first, 1e-6f * first) << full_first;
  }
}

// The value kernel regenerates the groups quietly: a group whose option is
// negative (listed) shows up in the listing when the full kernel sets the
// phase up, not when the value kernel does.
TEST_F(RigidKernel, ValueTwinRegeneratesWithoutListing) {
  derivs(0);
  Job.Atoms(6).Values(6) = -1.0f;  // group C listed
  const double h[3] = {3, 1, 2};
  korv::io::open_unit_memory(7);
  Current_Cycle = ++cycle;
  float quiet = -1;
  Struct_Factor_Rigid_Body_Value(call(h), quiet);
  EXPECT_EQ(korv::io::memory_contents(7).find("rigid-body group C"), std::string::npos)
      << korv::io::memory_contents(7);
  Current_Cycle = ++cycle;
  float listed = -1;
  Struct_Factor_Rigid_Body(call(h), listed);
  EXPECT_NE(korv::io::memory_contents(7).find(" ==> Standard option : rigid-body group C "), std::string::npos)
      << korv::io::memory_contents(7);
  EXPECT_NEAR(quiet, listed, 1e-6f * listed);
}

// Partial structure factors (Irf 3): the value twin adds ASFA/m to the
// cosine sum and BSFA/m to the sine sum, so that with the sums S of the
// atoms m^2 (SRA^2 + SIA^2 + SRB^2 + SIB^2) becomes, in this centric phase
// (SRB = SIB = 0) with anomalous scattering, (m SRA + a)^2 + (m SIA)^2 + b^2.
TEST_F(RigidKernel, ValueTwinAddsPartialStructureFactorsToTheSineSum) {
  derivs(0);
  const double h[3] = {2, 1, -1};
  Current_Cycle = ++cycle;
  float f0 = -1;
  Struct_Factor_Rigid_Body_Value(call(h), f0);
  const double mA = Run_Arrays.ASFA(1, 1), mB = Run_Arrays.BSFA(1, 1);
  const double a = 3.5, b = 7.25;
  Run_Arrays.ASFA(1, 1) = float(a);
  Run_Arrays.BSFA(1, 1) = float(b);
  Job.Patterns(1).Phase(1).Irf = 3;
  float f = -1;
  Struct_Factor_Rigid_Body_Value(call(h), f);
  const double expected = (mA + a) * (mA + a) + mB * mB + b * b;
  // f'' gives the atoms' sums an imaginary part: adding b to it instead
  // would change the value by 2 b m SIA.
  ASSERT_GT(std::fabs(2 * b * mB), 1e-3 * expected);
  EXPECT_NEAR(f, expected, 2e-5 * expected);
  Job.Patterns(1).Phase(1).Irf = 0;
}

TEST_F(RigidKernel, EchoFileOnceInTheProgramsLife) {
  // The generated TLS atoms and the free atom, not the plain group's atoms;
  // written on the first call of the program only, not again after a new
  // run of the same process.
  derivs(0);
  const auto dir = std::filesystem::temp_directory_path() /
                   ("rigid_echo_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::filesystem::create_directories(dir);
  Control_File_Code = korv::fixed_text((dir / "job").string(), 512);
  const auto file = dir / "job1.ort";
  std::filesystem::remove(file);
  Echo_File_Written = false;  // the state of a program that has written none
  Reset_Rigid_Body_Gate();
  const double h[3] = {2, 1, -1};
  rigid(h);
  auto read = [&] {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  const std::string first = read();
  std::filesystem::remove(file);
  rigid(h);
  EXPECT_FALSE(std::filesystem::exists(file));
  Reset_Rigid_Body_Gate();
  Size_Rigid_Groups(Nat, 1);  // a new run of the same process
  rigid(h);
  EXPECT_FALSE(std::filesystem::exists(file));
  Control_File_Code = korv::fixed_text("", 512);
  std::filesystem::remove_all(dir);
  int atoms = 0, betas = 0;
  std::istringstream lines(first);
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("ATOM      ", 0) == 0) ++atoms;
    if (l.rfind("BETA      ", 0) == 0) ++betas;
  }
  EXPECT_EQ(atoms, 6);
  EXPECT_EQ(betas, 6);
  EXPECT_NE(first.find("ATOM      CA 8 0.41000 0.77000 0.58000"), std::string::npos) << first;
  EXPECT_NE(first.find("BETA      CA 8  0.00400 0.00300 0.00500 0.00040-0.00060 0.00020"), std::string::npos) << first;
  EXPECT_EQ(first.find("ATOM      C  6"), std::string::npos);
}

}  // namespace refine_rigid_kernel_test

}  // namespace refine
