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
#include "korv_text.h"
#include "refine_crystal_kernel.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_magnetic_kernel.h"
#include "refine_messages.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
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
    auto& ms = ph.Pcr.Magnetic_Symmetry;
    ms.MagMat = 1;
    ms.N_Ops = ms.N_Read = 1;
    ms.Op_Rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ms.Op_Translation = {0, 0, 0};
    ms.Mag_Rot_Index.assign(8, 0);
    ms.Mag_Phase.assign(8, 0.0f);
    ms.Op_Rot_Index = {0};
    int idx = 0;
    korv::searchop(korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 1, 24, idx);
    ASSERT_NE(idx, 0);
    ms.Mag_Rot_Index[0] = idx;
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

// Phase types the search has no kernel for give no intensity: a modulated
// structure (Jbt 15 and -15) among them.
TEST_F(SearchKernels, ModulatedPhasesHaveNoSearchKernel) {
  for (const int jbt : {15, -15}) {
    SCOPED_TRACE(jbt);
    Job.Phases(1).Jbt = jbt;
    const Both f = evaluate();
    EXPECT_EQ(f.satellite, 0.0f);
    EXPECT_EQ(f.main, 0.0f);
  }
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

}  // namespace refine_run_search_kernels_test
}  // namespace refine
