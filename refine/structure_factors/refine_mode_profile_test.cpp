// The powder profile of a symmetry-mode phase (Jbt 6 and -6) with the
// kernel the profile engine installs: the point derivatives of the
// displacive and occupational amplitudes and of an atom's own coordinate against central differences of the profile,
// on the LaMnO3 neutron grid.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_test_groups.h"
#include "refine_crystal_kernel.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_peak_shapes.h"
#include "refine_profile_kernel.h"
#include "refine_profile_points.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {
namespace refine_mode_profile_test {

constexpr double A = 5.7327, B = 7.67381, C = 5.53544;  // LaMnO3 at 50 K, Pnma

// Builds one LaMnO3 phase in one pattern with three atoms, entirely in global state (Job,
// Run_Arrays, Species, Profile_Cycle). Each test starts from the values of SetUp, changes what it
// needs and calls cycle() to recompute the profile.
class ModePhaseProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 3));
    Run_Dimensions.NPATT = 1;
    Run_Dimensions.MaxPOINT = 21000;
    Run_Dimensions.MaxREFLX = 2000;
    Run_Dimensions.MaxPARAM = 80;
    Run_Dimensions.MaxOVERL = 1000;
    ASSERT_TRUE(Allocate_Run_Arrays(Job));
    Profile_State = Profile_State_Type{};
    Profile_Cycle = Profile_Cycle_Type{};
    Message_Sink = [](std::string_view) {};
    Create_Species_Tables();
    Refine_Pattern_Type& p = Job.Patterns(1);
    p.Uni = 0;
    p.Wdt = 20.0f;
    p.AsyLim = 0.0f;
    p.Pattern_Lambda(1) = 1.5403f;
    p.Ratio(2) = 0.0f;
    p.Pattern_Values(Pattern_Slot_Lambda) = 1.5403f;
    // the phase: La, Mn, O1 of Pnma with neutron lengths (Sears 1992)
    auto& ph = Job.Phases(1);
    ph.Jbt = 6;
    ph.Nat = 3;
    ph.SpG = korv::test::space_group("P n m a");
    ph.Nsym = ph.SpG.Num_Ops;
    ph.Cen = 2;
    korv::set_crystal_cell(korv::Vec3f{{float(A), float(B), float(C)}}, korv::Vec3f{{90, 90, 90}}, ph.Cell);
    auto& cp = Job.Patterns(1).Phase(1).Cell_Par;
    // The cell is entered three times in this setup: as the phase's Cell, as the pattern's
    // Cell_Par, and as the quadratic coefficients in the Slot_Cell_A slots. All three must
    // describe the same A, B, C.
    cp(1) = float(A), cp(2) = float(B), cp(3) = float(C), cp(4) = cp(5) = cp(6) = 90.0f;
    Begin_Pattern_Species(1);
    Species.Species_Count(1) = 3;
    const char* label[3] = {"La", "Mn", "O1"};
    const float x[3][3] = {{0.0487f, 0.25f, 0.9923f}, {0.0f, 0.0f, 0.5f}, {0.487f, 0.257f, 0.071f}};  // O1 off its mirror: its y moves the profile
    const float b[3] = {0.824f, -0.373f, 0.5803f};
    for (int i = 1; i <= 3; ++i) {
      auto& at = Job.Atoms(i);
      at.Label = label[i - 1];
      for (int c = 0; c < 3; ++c) at.Values(1 + c) = x[i - 1][c];
      at.Values(4) = 0.3f;
      at.Values(5) = 1.0f;
      Species.Species_Fp(i, 1) = b[i - 1];
      Species.Atom_Species(i, 1) = i;
    }
    // The centre is counted by Cen = 2 and not listed, so Pnma's 8 general positions over 4 listed
    // operators give m = 2, and the squared factor passed on is 4.
    const float m = float(ph.SpG.Multiplicity) / float(ph.SpG.Num_Ops);
    Set_Crystal_Kernel_Phase(1, ph.Nsym, m, int(std::lround(m * m)), false);
    // two displacive modes
    ph.Modes.N_amplitudes = 2;
    auto line = [](int nm, const char* atom, float c, float vx, float vy, float vz) {
      Mode_Vector_Type l;
      l.Nm = nm;
      l.Atm = atom;
      l.Coeff = c;
      l.V = korv::Vec3f{{vx, vy, vz}};
      return l;
    };
    // Mode 1 moves two atoms, so its derivative has to collect the terms of both; mode 2 moves Mn
    // alone and is the one with a y component.
    ph.Modes.Vector_Modes = {line(1, "O1", 0.03f, 1.0f, 0.0f, 0.4f), line(1, "La", 0.02f, -0.5f, 0.0f, 1.0f),
                             line(2, "Mn", 0.02f, 0.3f, 1.0f, -0.2f)};
    auto& pp = Job.Patterns(1).Phase(1);
    pp.Contribution = 1;
    pp.Npr = 5;
    // Amplitudes lie directly behind the base phase parameters, displacive ones first. With two of
    // them, the first occupational amplitude takes offset 3.
    pp.Params.Values(Base_Phase_Param_Count + 1) = 0.8f;
    pp.Params.Values(Base_Phase_Param_Count + 2) = -0.6f;
    pp.Params.Values(Slot_Scale) = 1.5f;
    // The squared width U tan^2 + V tan + W stays positive at every angle, since V^2 = 0.0036 is
    // below 4UW = 0.008.
    pp.Params.Values(Slot_U) = 0.05f;
    pp.Params.Values(Slot_V) = -0.06f;
    pp.Params.Values(Slot_W) = 0.04f;
    // For an orthorhombic cell 1/d^2 = h^2/A^2 + k^2/B^2 + l^2/C^2, so the three cross terms are
    // zero. The reflection search below uses the same coefficients.
    const double q[6] = {1 / (A * A), 1 / (B * B), 1 / (C * C), 0, 0, 0};
    for (int i = 0; i < 6; ++i) pp.Params.Values(Slot_Cell_A + i) = float(q[i]);
    // 20 .. 44.95 deg in 0.05 deg steps, the reflections of 22 .. 43 deg
    p.Const_Step = 1;
    p.Thmin = 20.0f;
    p.Step = 0.05f;
    p.NPTS = 500;
    p.Thmax = 20.0f + 0.05f * 499;
    for (int j = 1; j <= p.NPTS; ++j) {
      Run_Arrays.TXV(j, 1) = 20.0f + 0.05f * float(j - 1);
      Run_Arrays.VAR(j, 1) = 1.0f;
    }
    struct R {
      int h, k, l;
      double tth;
    };
    std::vector<R> r;
    // Non-negative indices suffice because sign changes leave d unchanged here. At 43 deg 1/d is
    // about 0.476, which limits k to 3, so a bound of 8 cuts nothing off.
    for (int h = 0; h <= 8; ++h)
      for (int k = 0; k <= 8; ++k)
        for (int l = 0; l <= 8; ++l) {
          // s is sin(theta) = lambda / 2d. For 0 2 0 it is about 0.2007, which puts the peak near
          // 23.16 deg and inside the window.
          const double s = std::sqrt(h * h * q[0] + k * k * q[1] + l * l * q[2]) * 1.5403 / 2;
          // Skips the origin, which has no d spacing, and keeps the argument of asin below 1.
          // Systematic absences are not filtered out.
          if (h + k + l == 0 || s >= 1) continue;
          const double tth = 2 * std::asin(s) * 180 / M_PI;
          if (tth >= 22 && tth <= 43) r.push_back({h, k, l, tth});
        }
    std::stable_sort(r.begin(), r.end(), [](const R& u, const R& w) { return u.tth < w.tth; });
    for (size_t i = 0; i < r.size(); ++i) {
      const int u = int(i) + 1;
      Run_Arrays.IREFS(u, 1) = Pack_Reflection_Code(r[i].h, r[i].k, r[i].l, 1, 1);
      Run_Arrays.REFS(u, 3, 1) = 1.0f;
      Run_Arrays.MLT(u, 1) = 1;
    }
    pp.Phase_Ref_Count = int(r.size());
    Install_Profile_Structure_Factor();
    Job.Options.Cry = 0;
  }
  void TearDown() override {
    Deallocate_Run_Arrays();
    // These globals outlive the fixture, and a test may have installed a sink that captures its
    // own locals, so they are reset here.
    Reflection_Structure_Factor = nullptr;
    Profile_Cycle = Profile_Cycle_Type{};
    Message_Sink = nullptr;
  }
  // Recomputes every reflection, orders them by contribution, then sums the pattern into YC. When
  // Profile_Cycle.Jacobian is set, the same pass also delivers the point derivatives.
  void cycle() {
    int g = 0, l = 0;
    for (int u = 1; u <= Job.Patterns(1).Phase(1).Phase_Ref_Count; ++u) Reflection_Profile_CW(u, 1, g, l);
    Order_Contributing_Reflections(1, Job.Patterns(1).NPTS);
    Evaluate_Pattern_Profile(1, g, l);
  }
  // Copies the profile so that it survives the next cycle(). Element j holds point j + 1, hence
  // the shifted index into the Jacobian in the comparison.
  std::vector<double> yc() {
    std::vector<double> y;
    for (int j = 1; j <= Job.Patterns(1).NPTS; ++j) y.push_back(Run_Arrays.YC(j, 1));
    return y;
  }
};

TEST_F(ModePhaseProfile, AmplitudeDerivativesThroughTheProfile) {
  for (const int jbt : {6, -6}) {
    // The codeword multiplier scales the derivative: a negative one must flip its sign and 0.5
    // must halve it.
    for (const float mult : {1.0f, -1.0f, 0.5f}) {
      auto& pp = Job.Patterns(1).Phase(1).Params;
      // Jbt -6 (nuclear reflections only here): an occupational mode on O1 and La
      Job.Phases(1).Jbt = jbt;
      Scalar_Mode_Type o1, la;
      o1.No = la.No = 1;
      o1.Atm = "O1";
      la.Atm = "La";
      o1.Occ_funct = 0.2f;
      la.Occ_funct = -0.1f;
      Job.Phases(1).Modes.N_occupational_amplitudes = 1;
      Job.Phases(1).Modes.Scalar_Modes = {o1, la};
      pp.Values(Base_Phase_Param_Count + 3) = 0.4f;
      // amplitudes 1, 2 and O1's own y (its modes move only x and z)
      pp.Numbers(Base_Phase_Param_Count + 1) = 1, pp.Codes(Base_Phase_Param_Count + 1) = mult;
      pp.Numbers(Base_Phase_Param_Count + 2) = 2, pp.Codes(Base_Phase_Param_Count + 2) = mult;
      // Numbers gives the Jacobian column and Codes the multiplier, so the order of value[] and
      // step[] below must follow these numbers.
      Job.Atoms(3).Numbers(2) = 3, Job.Atoms(3).Codes(2) = mult;
      pp.Numbers(Base_Phase_Param_Count + 3) = 4, pp.Codes(Base_Phase_Param_Count + 3) = mult;
      // For Jbt 6 the occupational amplitude keeps number 4, but N_Refined = 3 leaves it out and
      // the Jacobian has no column for it.
      const int n = jbt == 6 ? 3 : 4;
      Run_Arrays.Param.N_Refined = n;
      korv::Array2<float> jac(Job.Patterns(1).NPTS, n, 0.0f);
      Profile_Cycle.Jacobian = &jac;
      cycle();
      // Detached before the difference runs, so that they cannot alter the analytic columns and no
      // pointer to the local jac remains.
      Profile_Cycle.Jacobian = nullptr;
      float* value[4] = {&pp.Values(Base_Phase_Param_Count + 1), &pp.Values(Base_Phase_Param_Count + 2),
                         &Job.Atoms(3).Values(2), &pp.Values(Base_Phase_Param_Count + 3)};
      // The coordinate step is smaller because amplitudes act through coefficients of 0.02 to
      // 0.03: 0.02 * 0.03 = 6e-4, close to 5e-4.
      const float step[4] = {0.02f, 0.02f, 5e-4f, 0.02f};
      for (int i = 0; i < n; ++i) {
        const float v0 = *value[i];
        auto eval = [&](float x) {
          *value[i] = x;
          cycle();
          return yc();
        };
        const float h = step[i];
        // The refined parameter moves by h, so the value moves by mult * h. With mult = -1, the
        // amplitude 0.8 goes to 0.78 here and to 0.82 for m1.
        const auto y1 = eval(v0 + mult * h), y2 = eval(v0 + 2 * mult * h);
        const auto m1 = eval(v0 - mult * h), m2 = eval(v0 - 2 * mult * h);
        *value[i] = v0;
        double maxfd = 0, worst = 0;
        for (size_t j = 0; j < y1.size(); ++j) {
          // Five-point central difference with an error of order h^4. Dividing by h and not mult *
          // h keeps the multiplier in: for a profile of slope S the numerator is (16 - 4) mult h
          // S, giving mult S.
          const double fd = (8 * (y1[j] - m1[j]) - (y2[j] - m2[j])) / (12 * h);
          maxfd = std::max(maxfd, std::fabs(fd));
          worst = std::max(worst, std::fabs(jac(int(j) + 1, i + 1) - fd));
        }
        // Without this check a parameter with no effect would pass the comparison below as 0 <= 0.
        ASSERT_GT(maxfd, 0.0) << "parameter " << i + 1 << " moves nothing";
        // The error is measured against the largest derivative of the pattern, since a ratio at
        // each point would fail where the derivative crosses zero.
        EXPECT_LE(worst, 2e-3 * maxfd) << "parameter " << i + 1 << " multiplier " << mult << " jbt " << jbt;
      }
    }
  }
}

// A phase type without a kernel gets no intensity instead of the F^2 left
// in FF, and is told once; profile matching keeps its F^2.
TEST_F(ModePhaseProfile, PhaseTypeWithoutKernelGetsNoIntensity) {
  std::vector<std::string> said;
  Message_Sink = [&](std::string_view m) { said.emplace_back(m); };
  const korv::Vec3f hkl{{1, 1, 1}};
  struct Case {
    int jbt;
    float want;
    size_t messages;
  };
  for (const Case& c : {Case{7, 0.0f, 1}, Case{-2, 55.0f, 0}, Case{3, 55.0f, 0}}) {
    Install_Profile_Structure_Factor();
    said.clear();
    Job.Phases(1).Jbt = c.jbt;
    // Two reflections per case: the expected count of one for Jbt 7 shows that the second call
    // stays silent.
    for (int u = 1; u <= 2; ++u) {
      // A nonzero starting F^2 makes the outcomes distinct: 55 means it was kept, 0 that it was
      // suppressed.
      Run_Arrays.FF(u, 1) = 55.0f;
      EXPECT_EQ(Reflection_F2_By_Kernel(1, u, 1, hkl, 0.05f, 0), c.want) << "Jbt " << c.jbt;
    }
    EXPECT_EQ(said.size(), c.messages) << "Jbt " << c.jbt;
  }
}

}  // namespace refine_mode_profile_test

}  // namespace refine
