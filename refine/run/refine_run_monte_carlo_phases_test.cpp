// The Monte Carlo stage of a run with two phases: one generator, seeded
// once from the control file's seed, serves the trials of both phases, so
// the configurations of phase 2 go on with the draws after those of phase 1
// (they neither start the sequence again nor repeat it).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_random.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_monte_carlo.h"
#include "refine_particle_form_factor.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_run_stages.h"
#include "refine_scatterers.h"
#include "refine_shell_state.h"
#include "refine_small_job_test_fixture.h"

namespace refine {
namespace refine_run_monte_carlo_phases_test {

constexpr int kTrials = 7, kRefl = 6, kSeed = 4711;
constexpr float kLo = 0.1f, kHi = 0.4f;  // limits of both searched coordinates

struct TwoPhaseMonteCarlo : ::testing::Test {
  std::filesystem::path dir;
  std::vector<std::string> lines;

  void SetUp() override {
    dir = korv::test::scratch_directory("mc_phases");
    korv::set_text(Control_File_Code, (dir / "two").string());
    Message_Sink = [this](std::string_view l) { lines.emplace_back(l); };
    for (int u : {7, 8}) korv::io::open_unit_memory(u);
    ASSERT_NO_FATAL_FAILURE(small_job_test::Allocate_Small_Job(
        {.phases = 2, .atoms = 2, .max_points = 100, .max_reflections = 40, .max_params = 4}));
    Run_Options_Type& o = Job.Options;
    o.Cry = 2;
    Create_Species_Tables();
    // One carbon-like scatterer (a Gaussian and a constant).
    Species.Species_Coeff(1, 1, 1) = 4.0f;
    Species.Species_Coeff(2, 1, 1) = 10.0f;
    Species.Species_Coeff(9, 1, 1) = 2.0f;
    Refined_Param_Type& par = Run_Arrays.Param;
    Run_Arrays_Type& ra = Run_Arrays;
    const size_t np = static_cast<size_t>(Run_Dimensions.MaxPARAM);
    o.Lower_Limit.assign(np, kLo);
    o.Upper_Limit.assign(np, kHi);
    o.Param_Name.assign(np, std::string(20, ' '));
    o.Limits.clear();
    for (int ph = 1; ph <= 2; ++ph) {
      Refine_Phase_Type& phase = Job.Phases(ph);
      phase.Nat = 1;
      korv::Set_SpaceGroup("P 1", phase.SpG);
      Pattern_Phase_Type& pp = Job.Patterns(1).Phase(ph);
      pp.Irf = 4;
      pp.Params.Values(1) = 1.0f;
      for (int i = 0; i < 3; ++i) pp.Params.Values(Slot_Cell_A + i) = 1.0f / 25.0f;  // a = b = c = 5
      // Phase ph's atom: x searched as parameter ph.
      Refine_Atom_Type& a = Job.Atoms(ph);
      a.Label = "C" + std::to_string(ph);
      a.Values(1) = 0.25f, a.Values(2) = 0.1f * ph, a.Values(3) = 0.3f, a.Values(5) = 1.0f;
      a.Numbers(1) = ph;
      a.Codes(1) = 1.0f;
      Species.Atom_Species(ph, 1) = 1;
      Parameter_Limit_Type l;
      l.Number = ph;
      l.Step = 0.05f;
      l.Boundary = 1;
      o.Limits.push_back(l);
      par.VLIM1(ph) = kLo;
      par.VLIM2(ph) = kHi;
      par.NAMPAR(ph) = "X_C" + std::to_string(ph);
      o.Param_Name[static_cast<size_t>(ph - 1)] = korv::fixed_text("X_C" + std::to_string(ph), 20);
      // Its observations at the top of the reflection arrays, phase 1 highest.
      const int top = Run_Dimensions.MaxREFLX - (ph - 1) * kRefl;
      for (int r = 0; r < kRefl; ++r) {
        const int g = top - r;
        ra.IREFS(g, 1) = Pack_Reflection_Code(r + 1, r % 2, 1, 1, ph);
        ra.IHKL(g, 1) = 0;
        ra.CORR(g, 1) = 1.0f;
        ra.ICOD(g, 1) = 1;
        ra.FOBS(g, 1) = 10.0f + r;
        ra.SIGM(g, 1) = 1.0f;
      }
      phase.Pattern(1).Int_NRef = kRefl;
      phase.Pattern(1).Int_NObs = kRefl;
      phase.Pattern(1).SumF2 = kRefl * 10.0f + 15.0f;
    }
    o.Codes_Decoded = true;
    o.Nre = 2;
    o.NCyclM = kTrials;
    o.Nsolu = 2;
    o.Num_Ref = 0;
    o.Nscalef = 1;
    for (int i = 1; i <= 8; ++i) o.Seed_Random(i) = kSeed;
  }
  void TearDown() override {
    for (int u : {7, 8}) korv::io::close_unit(u);
    Message_Sink = nullptr;
    Deallocate_Run_Arrays();
    std::filesystem::remove_all(dir);
  }
  // The values shown for trial 1 of a phase: the first (8F9.4) row after
  // the phase's first " => RF2-Factor for the best Nth solution:" line.
  std::vector<float> first_trial_row(int phase) {
    int seen = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find("BEST STARTING CONFIGURATIONS FOR PHASE") != std::string::npos) ++seen;
      if (seen != phase - 1 || lines[i].find("th solution:") == std::string::npos) continue;
      // the numbers row, then the values row (after the screen's " => ")
      std::string row = i + 2 < lines.size() ? lines[i + 2] : std::string();
      if (const size_t at = row.find("=>"); at != std::string::npos) row.erase(0, at + 2);
      std::istringstream in(row);
      std::vector<float> v;
      for (float x; in >> x;) v.push_back(x);
      return v;
    }
    return {};
  }
};

TEST_F(TwoPhaseMonteCarlo, SecondPhaseGoesOnWithTheDraws) {
  const Run_Stages stages = Refinement_Run_Stages();
  stages.Monte_Carlo_Search(1);
  // The uniform deviates of the generator seeded with the control file's
  // seed: phase 1 takes one per trial (its one parameter), so trial 1 of
  // phase 2 takes deviate kTrials + 1.
  korv::Pcg32 g;
  Seed_Monte_Carlo_Generator(g, kSeed);
  std::vector<float> u;
  for (int k = 0; k < 2 * kTrials; ++k) u.push_back(static_cast<float>(g.next() >> 8) * (1.0f / 16777216.0f));
  auto value = [](float d) { return kLo + (kHi - kLo) * d; };
  const std::vector<float> one = first_trial_row(1), two = first_trial_row(2);
  std::string shown;
  for (const auto& l : lines) shown += l + "\n";
  ASSERT_EQ(one.size(), 2u) << shown.substr(0, 3000);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(one[0], value(u[0]), 1.0e-4f);
  EXPECT_NEAR(two[1], value(u[kTrials]), 1.0e-4f);
  // Neither the first draw again nor phase 1's draws in the same order.
  EXPECT_GT(std::abs(value(u[kTrials]) - value(u[0])), 1.0e-3f);
}

// After the search each phase holds its own best configuration (the first
// row of its list of best configurations), inside the limits, in the model
// and in the best solution's file: the second phase's solutions leave the
// first phase's coordinate where the first phase's search put it.
TEST_F(TwoPhaseMonteCarlo, EachPhaseKeepsItsOwnBestSolution) {
  const Run_Stages stages = Refinement_Run_Stages();
  stages.Monte_Carlo_Search(1);
  // The value of parameter ph in Sol# 1 of phase ph's list of best
  // configurations (numbers row, then values row).
  auto listed_best = [this](int ph) {
    int seen = 0;
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
      if (lines[i].find("BEST STARTING CONFIGURATIONS FOR PHASE") != std::string::npos) ++seen;
      if (seen != ph || lines[i].find("Sol#: 1") == std::string::npos) continue;
      std::string row = lines[i + 2];
      if (const size_t at = row.find("=>"); at != std::string::npos) row.erase(0, at + 2);
      std::istringstream in(row);
      std::vector<float> v;
      for (float x; in >> x;) v.push_back(x);
      return v.size() == 2 ? v[static_cast<size_t>(ph - 1)] : -1.0f;
    }
    return -1.0f;
  };
  const std::string so1 = korv::test::read_file((dir / "two.so1").string());
  for (int ph = 1; ph <= 2; ++ph) {
    SCOPED_TRACE(ph);
    const float best = listed_best(ph);
    ASSERT_GE(best, 0.0f);
    EXPECT_GE(best, kLo);
    EXPECT_LE(best, kHi);
    EXPECT_NEAR(Job.Atoms(ph).Values(1), best, 1.0e-4f);
    // the atom line of the solution file: label, a blank type, then x
    const std::string label = "C" + std::to_string(ph) + "     ";
    const size_t at = so1.find("\n" + label);
    ASSERT_NE(at, std::string::npos) << so1;
    std::istringstream in(so1.substr(at + 1 + label.size()));
    float x = -1.0f;
    in >> x;
    EXPECT_NEAR(x, best, 1.0e-4f) << so1;
  }
}

// The trial number the kernels read as their cycle number: 1 before the
// first trial of a phase, one more before every further trial and before
// the final evaluation, so kTrials + 1 at the end of phase 2.
TEST_F(TwoPhaseMonteCarlo, TrialNumberOfTheKernels) {
  const Run_Stages stages = Refinement_Run_Stages();
  stages.Monte_Carlo_Search(1);
  EXPECT_EQ(Current_Cycle, kTrials + 1);
}

}  // namespace refine_run_monte_carlo_phases_test
}  // namespace refine
