// The lean routines of calculation modes 1, 5 and >= 10 on the real jobs:
// one cycle's YC and derivatives of every point in the mode the set-up
// chose (and in the others the lean routines serve) against those of the
// general routines (mode 0), on LaMnO3 at 50 K (neutrons, nuclear and
// A-type magnetic phases, 39 parameters) and fluorapatite (Cu K-alpha1/2
// X-rays).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "refine_control_file.h"
#include "refine_control_file_model_routines.h"
#include "refine_file_codes.h"
#include "refine_profile_modes.h"
#include "refine_profile_points.h"
#include "refine_profile_reflections.h"
#include "refine_run_arrays.h"
#include "refine_run_cycles.h"
#include "refine_run_setup.h"
#include "refine_run_stages.h"
#include "refine_run_test_job.h"
#include "refine_shell_state.h"

namespace io = korv::io;
namespace fs = std::filesystem;

namespace refine_run_lean_modes_test {
using namespace refine;

std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

struct Cycle_Result {
  std::vector<float> yc;
  korv::Array2<float> jac;
};

class LeanModesOnRealJobs : public ::testing::Test {
 protected:
  fs::path home_, dir_;

  void SetUp() override {
    home_ = fs::current_path();
    dir_ = run_test::Enter_Scratch_Dir("korv_lean_modes_");
    run_test::Reset_Run_State([](std::string_view) {});
  }
  void TearDown() override {
    Profile_Cycle.Jacobian = nullptr;
    run_test::End_Run_State();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  void set_up(const std::string& pcr, const std::string& data) {
    korv::test::write_file("job.dat", korv::test::read_file(data));
    ASSERT_NO_FATAL_FAILURE(run_test::Set_Up_Job_Text(korv::test::read_file(pcr)));
    Prepare_Refinement_Cycles();
  }
  // One cycle of pattern 1 in calculation mode `mode`, as the least-squares
  // cycle computes it.
  Cycle_Result cycle(int mode) {
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Calc_Mode = mode;
    Cycle_Result r{{}, korv::Array2<float>(pat.NPTS, Run_Arrays.Param.N_Refined, 0.0f)};
    Profile_Cycle.Jacobian = &r.jac;
    std::vector<Pattern_Chi2_Sum> sums;
    Compute_Powder_Patterns(1, 0, true, false, sums);
    Profile_Cycle.Jacobian = nullptr;
    for (int j = 1; j <= pat.NPTS; ++j) r.yc.push_back(Run_Arrays.YC(j, 1));
    return r;
  }
  static bool lean_chosen(int mode) {
    Job.Patterns(1).Calc_Mode = mode;
    Reflection_Profile_Fn r = &Reflection_Profile_CW;
    Point_Profile_Fn p = &Point_Profile_CW;
    Choose_Profile_Routines(1, r, p);
    return r != &Reflection_Profile_CW && p != &Point_Profile_CW;
  }
  // In modes 1 and 5 the widths of a code-7 peak take the mixing's share
  // from the pseudo-Voigt without axial divergence: their derivatives are
  // mode 0's only at the points whose reflections all lie above the
  // asymmetry limit.
  static bool routine_width_apart(int mode, int i, int j) {
    if (mode != 1 && mode != 5) return false;
    bool width = false;
    for (int p = 1; p <= Job.Options.Nph; ++p) {
      const Param_Kind k = Parameter_Kind(i, p);
      width = width || (Job.Patterns(1).Phase(p).Npr == 7 &&
                        (k == Param_Kind::Gauss_Width || k == Param_Kind::Lorentz_Width || k == Param_Kind::Lorentz_Slope));
    }
    if (!width) return false;
    const int f = Run_Arrays.KR_First(j, 1), l = Run_Arrays.KR_Last(j, 1);
    for (int k = f; f > 0 && k <= l; ++k)
      if (Run_Arrays.REFS(k, 2, 1) <= Job.Patterns(1).AsyLim) return true;
    return false;
  }
  // YC and every derivative of the lean mode against mode 0's.  The two
  // orders of summation differ by a few ulps; a derivative is compared on
  // the scale of its largest value over the pattern.
  void expect_mode_reproduces_mode_0(int mode) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    ASSERT_TRUE(lean_chosen(mode));
    const Cycle_Result g = cycle(0), l = cycle(mode);
    const int n = Run_Arrays.Param.N_Refined, npts = Job.Patterns(1).NPTS;
    ASSERT_GT(n, 0);
    float ymax = 0.0f;
    int bad = 0;
    for (int j = 0; j < npts; ++j) {
      ymax = std::max(ymax, g.yc[static_cast<size_t>(j)]);
      if (std::fabs(l.yc[static_cast<size_t>(j)] - g.yc[static_cast<size_t>(j)]) >
          2e-6f * std::fabs(g.yc[static_cast<size_t>(j)]) + 1e-4f)
        ++bad;
    }
    EXPECT_GT(ymax, 100.0f);
    EXPECT_EQ(bad, 0) << "points whose YC differs";
    int compared = 0;
    for (int i = 1; i <= n; ++i) {
      float dmax = 0.0f;
      for (int j = 1; j <= npts; ++j) dmax = std::max(dmax, std::fabs(g.jac(j, i)));
      if (dmax == 0.0f) continue;  // a background term outside the points
      ++compared;
      int wrong = 0;
      for (int j = 1; j <= npts; ++j)
        if (!routine_width_apart(mode, i, j) &&
            std::fabs(l.jac(j, i) - g.jac(j, i)) > 2e-6f * std::fabs(g.jac(j, i)) + 1e-6f * dmax)
          ++wrong;
      EXPECT_EQ(wrong, 0) << "parameter " << i;
    }
    EXPECT_GE(compared, n - 2) << "parameters with derivatives";
  }
};

// LaMnO3: Npr 7 in both phases, the magnetic one of Jbt 1, so the set-up
// chose mode 10; the lean routines of modes 1 and 11 serve it as well.
TEST_F(LeanModesOnRealJobs, LaMnO3NeutronsWithItsMagneticPhase) {
  const std::string example = std::string(KORV_TEST_DATA_DIR) + "/../../../examples/lamno3/";
  set_up(example + "lamno3.pcr", example + "LaMnO3_50k.gsas");
  if (HasFatalFailure()) return;
  ASSERT_EQ(Job.Options.Nph, 2);
  ASSERT_EQ(Run_Arrays.Param.N_Refined, 39);
  EXPECT_EQ(Job.Patterns(1).Calc_Mode, 10);
  for (int mode : {10, 11, 1}) expect_mode_reproduces_mode_0(mode);
}

// Fluorapatite: X-rays, Npr 7 and one crystal phase, so the set-up chose
// mode 15; mode 5 takes the routine crystal kernel.
TEST_F(LeanModesOnRealJobs, FluorapatiteXrays) {
  set_up(fixture("fluorapatite_first.pcr"), fixture("FAP.XRA"));
  if (HasFatalFailure()) return;
  ASSERT_EQ(Run_Arrays.Param.N_Refined, 10);
  EXPECT_EQ(Job.Patterns(1).Calc_Mode, 15);
  for (int mode : {15, 5}) expect_mode_reproduces_mode_0(mode);
}


}  // namespace refine_run_lean_modes_test
