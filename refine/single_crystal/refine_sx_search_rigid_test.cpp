#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_crystal_kernel.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_particle_form_factor.h"
#include "refine_rigid_groups.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"
#include "refine_sx_least_squares.h"

namespace refine {
namespace {

struct Atom_Line {
  const char* label;
  const char* typ;
  std::vector<std::pair<int, float>> v;
};

// P 1 21/c 1: a TLS group "P" with its centre of mass on (P6 = 5.01), P at
// the group origin and four O at 1.54 A in no symmetric arrangement (so
// that the centre lies off P), and a free Ca with betas.
const std::vector<Atom_Line> Atoms = {
    {"P1", "P", {{6, 5.01f}, {7, 0.4f}, {8, -0.7f}, {15, 0.3f}, {12, 0.21f}, {13, 0.37f}, {14, 0.18f}}},
    {"P2", "O", {{9, 1.54f}, {10, 0.3f}, {11, 0.2f}}},
    {"P3", "O", {{9, 1.54f}, {10, 1.9f}, {11, 1.1f}}},
    {"P4", "O", {{9, 1.54f}, {10, 2.0f}, {11, 3.2f}}},
    {"P5", "O", {{9, 1.54f}, {10, 1.7f}, {11, 2.1f}}},
    {"Ca", "CA", {{1, 0.41f}, {2, 0.77f}, {3, 0.58f}, {13, 0.004f}, {14, 0.003f}, {15, 0.005f},
                  {16, 0.0004f}, {17, -0.0006f}, {18, 0.0002f}}}};
constexpr int Nat = 6;

class SearchRigidBody : public ::testing::Test {
 protected:
  korv::Space_Group_Type G;
  int cycle = 500;
  std::vector<std::string> shown;
  void SetUp() override {
    korv::Set_Element_Table();
    korv::Set_Xray_Form_Table();
    korv::Set_Anomalous_Table();
    Create_Species_Tables();
    G = korv::test::space_group("P 1 21/c 1");
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, Nat));
    auto& ph = Job.Phases(1);
    ph.Nat = Nat;
    ph.SpG = G;
    ph.Jbt = 4;
    ph.Nsym = G.Num_Ops;
    ph.Cen = G.Centric_Code == 2 ? 2 : 1;
    korv::set_crystal_cell(korv::Vec3f{{7.1f, 9.4f, 6.9f}}, korv::Vec3f{{90, 104.5f, 90}}, ph.Cell);
    for (int i = 1; i <= Nat; ++i) {
      auto& at = Job.Atoms(i);
      korv::set_text(at.Label, Atoms[size_t(i - 1)].label);
      korv::set_text(at.Typ, Atoms[size_t(i - 1)].typ);
      at.Values(4) = 0.6f;
      at.Values(5) = 0.9f;
      for (const auto& [k, x] : Atoms[size_t(i - 1)].v) at.Values(k) = x;
    }
    Job.Atoms(Nat).N_t = 2;
    Job.Patterns(1).Phase(1).Irf = 4;
    // T (A^2), L (rad^2) and S (rad A) of the group, libration and screw
    // large enough that the point they are referred to matters
    auto& pv = Job.Patterns(1).Phase(1).Params.Values;
    const float tls[21] = {0.012f, 0.015f, 0.010f, 0.002f, -0.001f, 0.0005f, 0.004f, 0.003f, 0.006f, 0.0008f, -0.0004f,
                           0.0006f, 0.002f, 0.0f, -0.003f, 0.004f, 0.0f, 0.0024f, 0.001f, -0.0016f, 0.0018f};
    for (int k = 0; k < 21; ++k) pv(98 + k) = tls[k];
    Begin_Pattern_Species(1);
    korv::io::open_unit_memory(7);
    Set_Scattering_Coefficients(1, 1, Nat, 0, 3, 0);
    korv::io::close_unit(7);
    Set_Crystal_Kernel_Phase(1, G.Num_Ops, float(G.Multiplicity) / float(G.Num_Ops),
                             int(std::lround(std::pow(float(G.Multiplicity) / float(G.Num_Ops), 2))), false);
    for (auto* a : {&Run_Arrays.ASFA, &Run_Arrays.BSFA, &Run_Arrays.FHASEN}) *a = korv::Array2<float>(4, 1, 0.0f);
    Run_Arrays.IHKL = korv::Array2<int>(4, 1, 0);
    Run_Arrays.Param.N_Refined = 0;
    Job.Options.Cry = 2;
    Size_Rigid_Groups(Nat, 1);
    Reset_Rigid_Body_Gate();
    Message_Unit = 6;
    Message_Sink = [this](std::string_view l) { shown.emplace_back(l); };
  }
  void TearDown() override {
    Message_Sink = nullptr;
    korv::io::close_unit(7);
    Control_File_Code = korv::fixed_text("", 512);
  }
  float stl2(const korv::Vec3f& h) const {
    const auto& gr = Job.Phases(1).Cell.GR;
    double s = 0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) s += double(h(i)) * gr(i, j) * h(j);
    return float(s / 4);
  }
  // F^2 of the refinement's kernel at a new counter value
  float refinement(const korv::Vec3f& h) {
    Current_Cycle = ++cycle;
    Kernel_Call c;
    c.Ipat = 1;
    c.Iref = 1;
    c.Iph = 1;
    c.Nsym = G.Num_Ops;
    c.Nat = Nat;
    c.Cen = Job.Phases(1).Cen;
    c.Hvec = h;
    c.Stl2 = stl2(h);
    float f = -1;
    Struct_Factor_Rigid_Body(c, f);
    return f;
  }
};

// A Monte Carlo trial of a rigid-body phase sets its groups up as the
// refinement does: the TLS motion of a group with its centre of mass on is
// referred to that centre (the mass-weighted mean of its atoms; standard
// atomic weights, IUPAC: P 30.974, O 15.999), so the trial's F^2 is the
// refinement's.  The first set-up of the program
// shows the banner on the screen and in the listing and writes the .ort
// echo file of the phase.
TEST_F(SearchRigidBody, MonteCarloTrialTakesTheRefinementsSetUp) {
  const korv::test::Scratch_Dir dir("search_rigid");
  Control_File_Code = korv::fixed_text((dir.path / "job").string(), 512);
  const auto ort = dir.path / "job1.ort";
  TLS_Banner_Shown = false;
  Echo_File_Written = false;
  ASSERT_EQ(korv::io::open_unit_memory(7), 0);

  const korv::Vec3f hkl[] = {{{1, 1, 0}}, {{2, 1, -1}}, {{0, 2, 2}}, {{3, 1, 2}}, {{1, 3, -4}}, {{4, 0, -2}}};
  std::vector<float> trials;
  Current_Cycle = ++cycle;  // one trial: one counter value for all observations
  for (const auto& h : hkl) trials.push_back(Monte_Carlo_Value(1, 1, 1, h, stl2(h)));
  const std::string listing = korv::io::memory_contents(7);
  korv::io::close_unit(7);

  // The centre of mass of the trial's set-up.
  const Rigid_Group_Type& g = Rigid_Groups[0];
  ASSERT_EQ(g.fraction, 1);
  double mass = 0, com[3] = {0, 0, 0};
  for (int m = 1; m <= 5; ++m) {
    const double mu = m == 1 ? 30.974 : 15.999;
    mass += mu;
    for (int i = 0; i < 3; ++i) com[i] += mu * Group_Atom_Cartesian(i + 1, m);
  }
  double off = 0;
  for (int i = 0; i < 3; ++i) {
    com[i] /= mass;
    off += com[i] * com[i];
    EXPECT_NEAR(g.centre_of_mass(i + 1), com[i], 2e-3) << i;
  }
  ASSERT_GT(std::sqrt(off), 0.1) << "the centre lies off the group origin";
  EXPECT_NEAR(g.mass, mass, 0.05);

  for (size_t i = 0; i < trials.size(); ++i) {
    const float f = refinement(hkl[i]);
    ASSERT_GT(f, 0.0f);
    EXPECT_NEAR(trials[i], f, 1e-5f * f) << hkl[i](1) << hkl[i](2) << hkl[i](3);
  }

  const std::string banner = "        Rigid-body-constraints / TLS option  Version 2.0 (January 2005)";
  EXPECT_EQ(listing.rfind("\n" + banner + "\n", 0), 0u) << listing;
  size_t n = 0;
  for (const auto& l : shown) n += l == " => " + banner.substr(8);
  EXPECT_EQ(n, 1u) << "shown once in the program's life";

  // The echo file: the TLS atoms and the free atom, each an ATOM and a
  // BETA line; the free atom's betas as the control file gives them.
  ASSERT_TRUE(std::filesystem::exists(ort));
  const auto lines = korv::test::read_lines(ort.string());
  int atoms = 0, betas = 0;
  for (const auto& l : lines) {
    atoms += l.rfind("ATOM      ", 0) == 0;
    betas += l.rfind("BETA      ", 0) == 0;
  }
  EXPECT_EQ(atoms, Nat);
  EXPECT_EQ(betas, Nat);
  const std::string ca = "BETA      CA 6  0.00400 0.00300 0.00500 0.00040-0.00060 0.00020";
  EXPECT_NE(std::find(lines.begin(), lines.end(), ca), lines.end()) << korv::test::read_file(ort.string());
}

}  // namespace
}  // namespace refine
