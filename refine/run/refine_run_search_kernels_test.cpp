// The intensities a search takes from the kernels of phase types other
// than crystal and mode phases: two Mn3+ in P 1 with a real and an
// imaginary moment on k = (0.31 0 0), observed at the satellite (1 1 0) + k
// and at the main reflection (1 1 0).
#include "refine_run_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_crystal_kernel.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_magnetic_kernel.h"
#include "refine_messages.h"
#include "refine_monte_carlo.h"
#include "refine_run_stages.h"
#include "refine_file_codes.h"
#include "korv_test_files.h"
#include "refine_particle_form_factor.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_rigid_groups.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"
#include "refine_small_job_test_fixture.h"
#include "refine_sx_least_squares.h"

namespace refine {
namespace refine_run_search_kernels_test {

constexpr double A = 5.7327, B = 7.67381, C = 5.53544;
constexpr double kPi = 3.14159265358979323846;
// Mn3+ <j0>, International Tables C, Table 4.4.5.1
constexpr float Mn3_j0[7] = {0.4198f, 14.2829f, 0.6054f, 5.4689f, 0.9241f, -0.0088f, -0.9498f};
constexpr float b_Mn = -0.373f;  // coherent scattering length of Mn, 10^-12 cm
constexpr float X[2][3] = {{0.03f, 0.07f, 0.46f}, {0.28f, 0.19f, 0.05f}};

class SearchKernels : public ::testing::Test {
 protected:
  void SetUp() override {
    Message_Sink = [](std::string_view) {};
    korv::Set_Element_Table();
    korv::Set_Magnetic_Form_Tables();
    Create_Species_Tables();
    ASSERT_NO_FATAL_FAILURE(
        small_job_test::Allocate_Small_Job({.atoms = 2, .max_points = 8, .max_reflections = 4, .max_params = 2}));
    Refine_Phase_Type& ph = Job.Phases(1);
    ph.Jbt = 1;
    ph.Isy = 1;
    ph.Nat = 2;
    ph.Cen = 1;
    ph.Nsym = 1;
    ph.Nvk = 1;
    ph.Kvec_Values(1, 1) = 0.31f;
    ph.Magnetic_K_Flag(1) = 1;
    korv::Set_SpaceGroup("P 1", ph.SpG);
    korv::set_crystal_cell(korv::Vec3f{{float(A), float(B), float(C)}}, korv::Vec3f{{90, 90, 90}}, ph.Cell);
    Pattern_Phase_Type& pp = Job.Patterns(1).Phase(1);
    auto& cp = pp.Cell_Par;
    cp(1) = float(A), cp(2) = float(B), cp(3) = float(C), cp(4) = cp(5) = cp(6) = 90.0f;
    pp.Irf = 4;
    pp.Params.Values(1) = 1.0f;
    pp.Params.Values(Slot_Cell_A) = float(1.0 / (A * A));
    pp.Params.Values(Slot_Cell_A + 1) = float(1.0 / (B * B));
    pp.Params.Values(Slot_Cell_A + 2) = float(1.0 / (C * C));
    ASSERT_NO_FATAL_FAILURE(small_job_test::Set_Identity_Magnetic_Operator(ph));
    Begin_Pattern_Species(1);
    Species.Species_Count(1) = 2;
    for (int w = 0; w < 7; ++w) Species.Species_Coeff(w + 1, 1, 1) = Mn3_j0[w];
    Species.Species_Fp(2, 1) = b_Mn;
    const float m[2][6] = {{1.2f, -0.7f, 2.1f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.4f, 0.9f, -0.3f}};
    for (int a = 1; a <= 2; ++a) {
      Refine_Atom_Type& at = Job.Atoms(a);
      korv::set_text(at.Label, "Mn" + std::to_string(a));
      korv::set_text(at.Typ, "MMN3");
      at.Mag = 1;
      at.N_t = 1;
      for (int i = 0; i < 3; ++i) at.Values(i + 1) = X[a - 1][i];
      at.Values(5) = 1.0f;
      for (int i = 0; i < 6; ++i) at.Values(i + 6) = m[a - 1][i];
      Species.Atom_Species(a, 1) = 2;
      Species.Atom_Magnetic_Species(a, 1) = 1;
    }
    Set_Crystal_Kernel_Phase(1, 1, 1.0f, 1, false);
    ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
    // Observations 1 (slot 3): the satellite; 2 (slot 4): the main reflection.
    Run_Arrays_Type& ra = Run_Arrays;
    ra.IREFS(3, 1) = Pack_Reflection_Code(1, 1, 0, 1, 1);
    ra.IHKL(3, 1) = 1;
    ra.IREFS(4, 1) = Pack_Reflection_Code(1, 1, 0, 1, 1);
    ra.IHKL(4, 1) = 0;
    for (int g = 3; g <= 4; ++g) {
      ra.FOBS(g, 1) = 1.0f;
      ra.SIGM(g, 1) = 0.1f;
      ra.ICOD(g, 1) = 1;
      ra.CORR(g, 1) = 1.0f;
    }
    ph.Pattern(1).Int_NRef = 2;
    ph.Pattern(1).Int_NObs = 2;
    ph.Pattern(1).SumF2 = 2.0f;
    ph.Pattern(1).Lambda = 0.84f;
  }
  void TearDown() override {
    Deallocate_Run_Arrays();
    Message_Sink = nullptr;
  }
  // One evaluation of the search's cost; the intensities of the satellite
  // and of the main reflection.
  struct Both {
    float satellite = 0.0f, main = 0.0f;
  };
  Both evaluate() {
    Anneal_Data d;
    Anneal_Phase_Input in;
    EXPECT_TRUE(Search_Data_From_Run(1, 1, d, in)) << d.message;
    float cost = 0.0f;
    EXPECT_TRUE(Anneal_Cost(1, 1, 0, in.last, in.first, in.sum_obs_all, cost, d, false, Job)) << d.message;
    return {d.refl(1).ff, d.refl(2).ff};
  }
};

// A phase whose two chiralities are mixed (no domain set): the satellite's
// intensity is (1 - x) I+ + x I-, x the chirality fraction.
TEST_F(SearchKernels, ChiralitiesAreMixedByTheirFraction) {
  Job.Phases(1).Pcr.Kvec_Chiral = true;
  float& x = Job.Patterns(1).Phase(1).Params.Values(Slot_Chir_Frac);
  x = 0.0f;
  const float plus = evaluate().satellite;
  x = 1.0f;
  const float minus = evaluate().satellite;
  ASSERT_GT(plus, 1.0e-3f);
  ASSERT_GT(std::abs(plus - minus), 0.05f * plus) << "the two chiralities must differ";
  x = 0.3f;
  EXPECT_NEAR(evaluate().satellite, 0.7f * plus + 0.3f * minus, 1.0e-4f * plus);
}

// A crystal and magnetic phase (Jbt 10) with a propagation vector: its main
// reflection gets a magnetic part only when the symmetry line carries
// "Mag"; the nuclear part is b^2 |exp(2 pi i h.x1) + exp(2 pi i h.x2)|^2 =
// 2 b^2 (1 + cos 2 pi h.(x1 - x2)).
TEST_F(SearchKernels, MainReflectionsOfACrystalMagneticPhase) {
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 10;
  const double dphi = 2.0 * kPi * ((X[0][0] - X[1][0]) + (X[0][1] - X[1][1]));
  const double nuclear = 2.0 * b_Mn * b_Mn * (1.0 + std::cos(dphi));
  ph.Pcr.Mag_Word = 0;
  EXPECT_NEAR(evaluate().main, nuclear, 1.0e-4 * nuclear);
  EXPECT_EQ(Run_Arrays.Mag_Int(4, 1), 0.0f);
  ph.Pcr.Mag_Word = 1;
  const float both = evaluate().main;
  const float magnetic = Run_Arrays.Mag_Int(4, 1);
  EXPECT_GT(magnetic, 1.0e-3f);
  EXPECT_NEAR(both, nuclear + magnetic, 1.0e-4 * both);
}

// The Monte Carlo search's kernels: the two chiralities of a magnetic
// phase mixed by their fraction at the satellite; a crystal and magnetic
// phase adds a magnetic part to its main reflection only when it has no
// propagation vector (the "Mag" word of the symmetry line is the simulated
// annealing's).
TEST_F(SearchKernels, MonteCarloKernels) {
  // The run's Monte Carlo stage over Rx of the first atom held at its value
  // (both limits 1.2): the run arrays keep the intensities of its final
  // evaluation.
  const korv::test::Scratch_Dir scratch("mc_kernels");
  korv::set_text(Control_File_Code, (scratch.path / "mn").string());
  for (int u : {7, 8}) korv::io::open_unit_memory(u);
  Run_Options_Type& o = Job.Options;
  o.Cry = 2;
  Job.Atoms(1).Numbers(6) = 1;
  Job.Atoms(1).Codes(6) = 1.0f;
  o.Codes_Decoded = true;
  o.Nre = 1;
  o.Limits = {Parameter_Limit_Type{1, 0.1f, 0, 0.0f}};
  o.Lower_Limit.assign(2, 1.2f);
  o.Upper_Limit.assign(2, 1.2f);
  o.Param_Name.assign(2, korv::fixed_text("Rx_Mn1", 20));
  Run_Arrays.Param.VLIM1(1) = Run_Arrays.Param.VLIM2(1) = 1.2f;
  Run_Arrays.Param.NAMPAR(1) = "Rx_Mn1";
  o.NCyclM = 2;
  o.Nsolu = 1;
  o.Num_Ref = 0;
  o.Nscalef = 0;
  o.Seed_Random(1) = 5;
  auto mc = [&] {
    Refinement_Run_Stages().Monte_Carlo_Search(1);
    return Both{Run_Arrays.FF(3, 1), Run_Arrays.FF(4, 1)};
  };
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Pcr.Kvec_Chiral = true;
  float& x = Job.Patterns(1).Phase(1).Params.Values(Slot_Chir_Frac);
  x = 0.0f;
  const float plus = mc().satellite;
  x = 1.0f;
  const float minus = mc().satellite;
  ASSERT_GT(std::abs(plus - minus), 0.05f * plus);
  x = 0.3f;
  EXPECT_NEAR(mc().satellite, 0.7f * plus + 0.3f * minus, 1.0e-4f * plus);
  ph.Pcr.Kvec_Chiral = false;
  ph.Jbt = 10;
  ph.Pcr.Mag_Word = 1;
  const double dphi = 2.0 * kPi * ((X[0][0] - X[1][0]) + (X[0][1] - X[1][1]));
  const double nuclear = 2.0 * b_Mn * b_Mn * (1.0 + std::cos(dphi));
  EXPECT_NEAR(mc().main, nuclear, 1.0e-4 * nuclear);
  EXPECT_EQ(Run_Arrays.Mag_Int(4, 1), 0.0f);
  ph.Nvk = 0;
  Run_Arrays.IHKL(3, 1) = 0;  // no satellite without a vector
  const float both = mc().main;
  EXPECT_GT(Run_Arrays.Mag_Int(4, 1), 1.0e-3f);
  EXPECT_NEAR(both, nuclear + Run_Arrays.Mag_Int(4, 1), 1.0e-4 * both);
  for (int u : {7, 8}) korv::io::close_unit(u);
  korv::set_text(Control_File_Code, "");
}

// A cone (Jbt 5): every evaluation takes the cone axis of its trial values
// (azimuth and polar angle of the first atom), not the one of an earlier
// evaluation.
TEST_F(SearchKernels, ConeAxisOfEveryEvaluation) {
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 5;
  for (int a = 1; a <= 2; ++a) {
    auto& v = Job.Atoms(a).Values;
    v(6) = 3.0f, v(7) = 40.0f, v(8) = 0.1f * a, v(9) = 0.0f, v(10) = 0.0f;
  }
  const float along_c = evaluate().satellite;
  Job.Atoms(1).Values(10) = 90.0f;  // the axis along a
  const float along_a = evaluate().satellite;
  Clear_Moments_Built(1);
  const float fresh = evaluate().satellite;
  ASSERT_GT(std::abs(fresh - along_c), 0.05f * along_c) << "the axis must matter at this satellite";
  EXPECT_FLOAT_EQ(along_a, fresh);
}

// The evaluation counter that the kernels read as their cycle number: 0
// when the search of a phase is prepared, 1 at its first evaluation and
// one more at every later one.
TEST_F(SearchKernels, EvaluationCounterOfEveryEvaluation) {
  Current_Cycle = 57;
  Anneal_Data d;
  Anneal_Phase_Input in;
  ASSERT_TRUE(Search_Data_From_Run(1, 1, d, in)) << d.message;
  EXPECT_EQ(Current_Cycle, 0);
  for (int e = 1; e <= 3; ++e) {
    float cost = 0.0f;
    ASSERT_TRUE(Anneal_Cost(1, 1, 0, in.last, in.first, in.sum_obs_all, cost, d, false, Job)) << d.message;
    EXPECT_EQ(Current_Cycle, e);
  }
}

// A rigid-body phase (Jbt 4) in P 1: a group of a P atom at its origin and
// an O atom 1.54 A away.  Turning the group between two evaluations moves
// its atoms in the second: the intensities are those of a fresh set-up of
// the turned group (a P-O vector turned changes every |F|^2 here).
TEST(SearchRigidBodies, EveryEvaluationPlacesTheGroupAnew) {
  Message_Sink = [](std::string_view) {};
  korv::Set_Element_Table();
  korv::Set_Xray_Form_Table();
  korv::Set_Anomalous_Table();
  Create_Species_Tables();
  ASSERT_NO_FATAL_FAILURE(
      small_job_test::Allocate_Small_Job({.atoms = 2, .max_points = 16, .max_reflections = 6, .max_params = 2}));
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Nat = 2;
  ph.Jbt = 4;
  korv::Set_SpaceGroup("P 1", ph.SpG);
  ph.Nsym = 1;
  ph.Cen = 1;
  korv::set_crystal_cell(korv::Vec3f{{7.1f, 9.4f, 6.9f}}, korv::Vec3f{{90, 104.5f, 90}}, ph.Cell);
  Pattern_Phase_Type& pp = Job.Patterns(1).Phase(1);
  pp.Irf = 4;
  pp.Params.Values(1) = 1.0f;
  const auto& gr = ph.Cell.GR;
  pp.Params.Values(Slot_Cell_A) = gr(1, 1), pp.Params.Values(Slot_Cell_A + 1) = gr(2, 2);
  pp.Params.Values(Slot_Cell_A + 2) = gr(3, 3), pp.Params.Values(Slot_Cell_A + 3) = 2.0f * gr(2, 3);
  pp.Params.Values(Slot_Cell_A + 4) = 2.0f * gr(1, 3), pp.Params.Values(Slot_Cell_A + 5) = 2.0f * gr(1, 2);
  const char* labels[2] = {"P1", "P2"};
  const char* types[2] = {"P", "O"};
  for (int i = 1; i <= 2; ++i) {
    Refine_Atom_Type& at = Job.Atoms(i);
    korv::set_text(at.Label, labels[i - 1]);
    korv::set_text(at.Typ, types[i - 1]);
    at.Values(4) = 0.6f;
    at.Values(5) = 1.0f;
  }
  // Group origin (12-14) and angles (6-8) on the first atom; the second at
  // 1.54 A (distance and two angles, 9-11).
  auto& v1 = Job.Atoms(1).Values;
  v1(6) = 5.0f, v1(7) = 0.4f, v1(8) = -0.7f, v1(12) = 0.21f, v1(13) = 0.37f, v1(14) = 0.18f;
  auto& v2 = Job.Atoms(2).Values;
  v2(9) = 1.54f, v2(10) = 0.3f, v2(11) = 0.2f;
  Begin_Pattern_Species(1);
  korv::io::open_unit_memory(7);
  Set_Scattering_Coefficients(1, 1, 2, 0, 3, 0);
  korv::io::close_unit(7);
  Set_Crystal_Kernel_Phase(1, 1, 1.0f, 1, false);
  Size_Rigid_Groups(2, 1);
  Reset_Rigid_Body_Gate();
  Run_Arrays_Type& ra = Run_Arrays;
  const int hkl[4][3] = {{1, 0, 0}, {0, 1, 1}, {2, 1, 0}, {1, 2, 3}};
  for (int r = 0; r < 4; ++r) {
    const int g = 6 - r;
    ra.IREFS(g, 1) = Pack_Reflection_Code(hkl[r][0], hkl[r][1], hkl[r][2], 1, 1);
    ra.IHKL(g, 1) = 0;
    ra.FOBS(g, 1) = 1.0f;
    ra.SIGM(g, 1) = 0.1f;
    ra.ICOD(g, 1) = 1;
    ra.CORR(g, 1) = 1.0f;
  }
  ph.Pattern(1).Int_NRef = 4;
  ph.Pattern(1).Int_NObs = 4;
  ph.Pattern(1).SumF2 = 4.0f;
  auto evaluate = [](Anneal_Data& d, Anneal_Phase_Input& in) {
    float cost = 0.0f;
    EXPECT_TRUE(Anneal_Cost(1, 1, 0, in.last, in.first, in.sum_obs_all, cost, d, false, Job)) << d.message;
    std::vector<float> f;
    for (int r = 1; r <= 4; ++r) f.push_back(d.refl(r).ff);
    return f;
  };
  Anneal_Data d;
  Anneal_Phase_Input in;
  ASSERT_TRUE(Search_Data_From_Run(1, 1, d, in)) << d.message;
  const std::vector<float> before = evaluate(d, in);
  v1(7) = 35.0f;  // the group turned
  const std::vector<float> moved = evaluate(d, in);
  Anneal_Data fresh;
  Anneal_Phase_Input in2;
  Reset_Rigid_Body_Gate();
  ASSERT_TRUE(Search_Data_From_Run(1, 1, fresh, in2)) << fresh.message;
  const std::vector<float> want = evaluate(fresh, in2);
  bool differs = false;
  for (int r = 0; r < 4; ++r) {
    EXPECT_NEAR(moved[r], want[r], 1.0e-4f * std::abs(want[r]) + 1.0e-6f) << r;
    differs = differs || std::abs(want[r] - before[r]) > 1.0e-2f * std::abs(before[r]);
  }
  EXPECT_TRUE(differs) << "the turn must matter at these reflections";
  Deallocate_Run_Arrays();
  Message_Sink = nullptr;
}

}  // namespace refine_run_search_kernels_test
}  // namespace refine
