// The run's stages hand the final R-factor calls of integrated patterns to
// the single-crystal listing instead of recording them as stubs.
#include "refine_run_stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_dimensions.h"
#include "refine_final_output.h"
#include "refine_job_model.h"
#include "refine_lsq_cycles.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_run_cycles.h"
#include "refine_run_setup.h"
#include "refine_shell_state.h"
#include "refine_small_job_test_fixture.h"

namespace refine {
namespace refine_run_single_crystal_test {

// One observation of phase ph in pattern t, in reflection slot g: Fo 100
// (sigma 5) against the scale 2 times F^2 40, so that RF2 = 20 %.
void one_observation(int t, int ph, int g) {
  Job.Phases(ph).Pattern(t).Int_NRef = 1;
  Job.Phases(ph).Pattern(t).SumF2 = 100.0f;
  Pattern_Phase_Type& pp = Job.Patterns(t).Phase(ph);
  pp.Irf = 4;
  pp.Params.Values(1) = 2.0f;
  Run_Arrays.IREFS(g, t) = Pack_Reflection_Code(1, 0, 0, 1, ph);
  Run_Arrays.FOBS(g, t) = 100.0f;
  Run_Arrays.SIGM(g, t) = 5.0f;
  Run_Arrays.FF(g, t) = 40.0f;
  Run_Arrays.CORR(g, t) = 1.0f;
  Run_Arrays.ICOD(g, t) = 1;
}

TEST(RunStagesSingleCrystal, FinalIntegratedRFactorsAreComputed) {
  ASSERT_NO_FATAL_FAILURE(small_job_test::Allocate_Small_Job({.max_points = 10, .max_reflections = 4}));
  Refinement_Run_Stages();
  // one observation Fo 100 against 2 x 40: RF2 = 20 %
  one_observation(1, 1, 4);
  Pattern_Phase_Type& pp = Job.Patterns(1).Phase(1);
  for (int u : {7, 8}) korv::io::open_unit_memory(u);
  Message_Sink = [](std::string_view) {};
  Final_Output_Stub_Calls.clear();
  Output_Hooks.Neighbour("Integrated_R_Factors 1 1");
  EXPECT_TRUE(Final_Output_Stub_Calls.empty());
  EXPECT_NEAR(pp.R_Bragg, 20.0f, 1e-4f);
  EXPECT_NE(korv::io::memory_contents(8).find("R-Factors and Chi2 for Integrated Intensity Pattern #  1"),
            std::string::npos);
  // the Laue pass of the same phase: computed, not recorded as a stub
  // (no correction row: the file holds its heading only)
  korv::set_text(Control_File_Code, ::testing::TempDir() + "run_stages_laue");
  Output_Hooks.Neighbour("Laue_R_Factors 1 1");
  EXPECT_TRUE(Final_Output_Stub_Calls.empty());
  EXPECT_NEAR(pp.R_Bragg, 20.0f, 1e-4f);
  // a call of a part the program does not have stops the run, naming it
  try {
    Output_Hooks.Neighbour("Write_Unknown_File 1");
    ADD_FAILURE() << "the run goes on";
  } catch (const Run_Abort& a) {
    EXPECT_EQ(a.message, " => Hook not connected in this program: Write_Unknown_File 1");
  }
  EXPECT_TRUE(Final_Output_Stub_Calls.empty());
  for (int u : {7, 8}) korv::io::close_unit(u);
  Message_Sink = nullptr;
  Output_Hooks = Default_Final_Output_Hooks();
  Deallocate_Run_Arrays();
}

// The cycle's agreement factors of the integrated patterns: a heading per
// integrated pattern refined in the cycles and a block per contributing
// phase with |Irf| 4; a phase that does not contribute and a powder pattern
// get nothing.
TEST(RunStagesSingleCrystal, CycleListsTheIntegratedPatternsOnly) {
  ASSERT_NO_FATAL_FAILURE(
      small_job_test::Allocate_Small_Job({.patterns = 2, .phases = 2, .max_points = 10, .max_reflections = 4}));
  Refine_Pattern_Type& sx = Job.Patterns(1);
  sx.Int = 1;
  sx.Pattern_Flag = 1;
  Job.Patterns(2).Pattern_Flag = 1;  // a powder pattern
  // phase 1: Fo 100 against 2 x 40, RF2 = 20 %; phase 2 does not contribute
  for (int ph = 1; ph <= 2; ++ph) {
    one_observation(1, ph, 5 - ph);
    sx.Phase(ph).Contribution = ph == 1 ? 1 : 0;
  }
  korv::io::open_unit_memory(7);
  std::vector<std::string> screen;
  Message_Sink = [&screen](std::string_view l) { screen.emplace_back(l); };
  Cycle_Integrated_R_Factors(true, 0);
  const std::string out = korv::io::memory_contents(7);
  auto count = [&out](const std::string& t) {
    int n = 0;
    for (size_t at = out.find(t); at != std::string::npos; at = out.find(t, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(" => ---------> Pattern#  1"), 1) << out;
  EXPECT_EQ(count(" => ---------> Pattern#  2"), 0) << out;
  EXPECT_EQ(count(" => Phase:  1"), 1) << out;
  EXPECT_EQ(count(" => Phase:  2"), 0) << out;
  EXPECT_EQ(count(" =>    RF2 -factor :   20.0    "), 1) << out;
  EXPECT_NEAR(sx.Phase(1).R_Bragg, 20.0f, 1e-4f);
  ASSERT_FALSE(screen.empty());
  EXPECT_NE(screen.front().find(" => ---------> Pattern#"), std::string::npos);
  korv::io::close_unit(7);
  Message_Sink = nullptr;
  Deallocate_Run_Arrays();
}

// A joint job of an integrated pattern and a powder pattern: each pattern's
// heading once, in pattern order, and the integrated phase's block under
// its own pattern's heading, before the next pattern.  Both orders of the
// two patterns.
TEST(RunStagesSingleCrystal, JointJobListsEachPatternOnceInOrder) {
  for (const int sxp : {1, 2}) {
    SCOPED_TRACE("integrated pattern " + std::to_string(sxp));
    ASSERT_NO_FATAL_FAILURE(
        small_job_test::Allocate_Small_Job({.patterns = 2, .phases = 1, .max_points = 10, .max_reflections = 4}));
    const int pwp = 3 - sxp;
    Refine_Pattern_Type& sx = Job.Patterns(sxp);
    sx.Int = 1;
    sx.Pattern_Flag = 1;
    Job.Patterns(pwp).Pattern_Flag = 1;  // a powder pattern; its phase does not contribute
    Job.Patterns(pwp).Phase(1).Contribution = 0;
    // Fo 100 against 2 x 40: RF2 = 20 %
    one_observation(sxp, 1, 4);
    Pattern_Phase_Type& pp = sx.Phase(1);
    pp.Contribution = 1;
    korv::io::open_unit_memory(7);
    std::vector<std::string> screen;
    Message_Sink = [&screen](std::string_view l) { screen.emplace_back(l); };
    Cycle_Phase_R_Factors(true, 1);
    const std::string out = korv::io::memory_contents(7);
    auto count = [&out](const std::string& t) {
      int n = 0;
      for (size_t at = out.find(t); at != std::string::npos; at = out.find(t, at + 1)) ++n;
      return n;
    };
    const std::string sx_head = " => ---------> Pattern#  " + std::to_string(sxp);
    const std::string pw_head = " => ---------> Pattern#  " + std::to_string(pwp);
    EXPECT_EQ(count(sx_head), 1) << out;
    EXPECT_EQ(count(pw_head), 1) << out;
    ASSERT_EQ(count(" =>    RF2 -factor :   20.0    "), 1) << out;
    const size_t block = out.find(" =>    RF2 -factor :   20.0    ");
    // the block follows its own heading and precedes the other pattern's
    // heading when that comes later
    EXPECT_LT(out.find(sx_head), block) << out;
    if (pwp > sxp)
      EXPECT_LT(block, out.find(pw_head)) << out;
    else
      EXPECT_LT(out.find(pw_head), out.find(sx_head)) << out;
    EXPECT_NEAR(pp.R_Bragg, 20.0f, 1e-4f);
    int shown = 0;
    for (const std::string& l : screen) shown += l.find(" => ---------> Pattern#") != std::string::npos ? 1 : 0;
    EXPECT_EQ(shown, 2);
    korv::io::close_unit(7);
    Message_Sink = nullptr;
    Deallocate_Run_Arrays();
  }
}

// A job of integrated patterns alone: the cycle's closing R-factors write
// each pattern's heading to the listing only in a cycle that is listed
// (the flag of the results step), while the agreement block of the phase
// goes to the listing in every cycle; the screen shows both every cycle.
TEST(RunStagesSingleCrystal, HeadingOfAnIntegratedJobFollowsTheListingFlag) {
  struct Case {
    bool listing;
    int headings;
  } cases[] = {{true, 1}, {false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing ? "listed cycle" : "cycle not listed");
    ASSERT_NO_FATAL_FAILURE(small_job_test::Allocate_Small_Job({.max_points = 10, .max_reflections = 4}));
    Refine_Pattern_Type& sx = Job.Patterns(1);
    sx.Int = 1;
    sx.Pattern_Flag = 1;
    // Fo 100 against 2 x 40: RF2 = 20 %
    one_observation(1, 1, 4);
    sx.Phase(1).Contribution = 1;
    korv::io::open_unit_memory(7);
    std::vector<std::string> screen;
    Message_Sink = [&screen](std::string_view l) { screen.emplace_back(l); };
    Cycle_Phase_R_Factors(c.listing, 3);
    const std::string out = korv::io::memory_contents(7);
    auto count = [&out](const std::string& t) {
      int n = 0;
      for (size_t at = out.find(t); at != std::string::npos; at = out.find(t, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count(" => ---------> Pattern#  1"), c.headings) << out;
    EXPECT_EQ(count(" => Phase:  1"), 1) << out;
    EXPECT_EQ(count(" =>    RF2 -factor :   20.0    "), 1) << out;
    int shown = 0;
    for (const std::string& l : screen) shown += l.find(" => ---------> Pattern#") != std::string::npos ? 1 : 0;
    EXPECT_EQ(shown, 1);
    korv::io::close_unit(7);
    Message_Sink = nullptr;
    Deallocate_Run_Arrays();
  }
}

// A calculation job of integrated intensities (Cry 4): the pass says which
// it simulates, flipping ratios for a file of type 2, single-crystal
// intensities otherwise, and shows no line of a powder profile.
TEST(RunStagesSingleCrystal, SimulationPassSaysWhatItSimulates) {
  struct Case {
    int itypd;
    const char* said;
  } cases[] = {{2, " Simulation of flipping ratios"}, {1, " Simulation of single crystal intensities"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    ASSERT_NO_FATAL_FAILURE(small_job_test::Allocate_Small_Job({.max_points = 10, .max_reflections = 4}));
    Refine_Pattern_Type& sx = Job.Patterns(1);
    sx.Int = 1;
    sx.Pattern_Flag = 1;
    Job.Options.Cry = 4;
    Pattern_Phase_Type& pp = sx.Phase(1);
    pp.Irf = 4;
    pp.Contribution = 1;
    pp.Params.Values(1) = 1.0f;
    Job.Phases(1).Pattern(1).itypd = c.itypd;
    Job.Phases(1).Pattern(1).Int_NRef = 1;
    Run_Arrays.IREFS(4, 1) = Pack_Reflection_Code(1, 0, 0, 1, 1);
    Run_Arrays.FOBS(4, 1) = 1.0f;
    Run_Arrays.SIGM(4, 1) = 0.1f;
    Run_Arrays.CORR(4, 1) = 1.0f;
    korv::set_text(Control_File_Code, ::testing::TempDir() + "run_stages_simulation");
    for (int u : {7, 8}) korv::io::open_unit_memory(u);
    std::vector<std::string> screen;
    Message_Sink = [&screen](std::string_view l) { screen.emplace_back(l); };
    std::vector<Pattern_Chi2_Sum> sums;
    Compute_Powder_Patterns(1, 0, true, true, sums);
    Message_Sink = nullptr;
    for (int u : {7, 8}) korv::io::close_unit(u);
    int said = 0, profile = 0;
    for (const std::string& l : screen) {
      said += l.find(c.said) != std::string::npos;
      profile += l.find("Calculation of Yi for all points") != std::string::npos;
    }
    EXPECT_EQ(said, 1);
    EXPECT_EQ(profile, 0);
    Deallocate_Run_Arrays();
  }
}

// The cycle's chi-square of a pattern of integrated intensities is the sum
// of its phases' chi-squares per degree of freedom as their agreement
// factors give them (the observed count less the refined atom parameters;
// the modified weights with 0.04 P^2), times the pattern's weight, and adds
// nothing to the sum of the powder patterns.  One refined parameter (the
// scale); observations Fo 100 (sigma 5) against 2 x 35 = 70 and Fo 40
// (sigma 2) against 2 x 25 = 50:
//   Iwg 0, no atom parameter: (900/25 + 100/4) / 2 = 30.5;
//   Iwg 2, one atom parameter: P = 80, V = 25 + 0.04 * 6400 = 281 and
//     P = 140/3, V = 4 + 0.04 * 19600/9 = 91.111: (900/281 + 100/91.111) / 1;
//   Iwg 2, the first observation alone: 900/281 (one observation and one
//     refined parameter leave the phase's own count as the divisor).
TEST(RunStagesSingleCrystal, CycleChi2TakesThePhasesAgreementChi2) {
  struct Case {
    const char* what;
    int iwg, observations, atom_params;
    double chi2;
  } cases[] = {
      {"Iwg 0", 0, 2, 0, 30.5},
      {"Iwg 2, an atom parameter", 2, 2, 1, 900.0 / 281.0 + 100.0 / (4.0 + 0.04 * 19600.0 / 9.0)},
      {"Iwg 2, one observation", 2, 1, 0, 900.0 / 281.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(small_job_test::Allocate_Small_Job({.max_points = 10, .max_reflections = 4}));
    Refine_Pattern_Type& sx = Job.Patterns(1);
    sx.Int = 1;
    sx.Pattern_Flag = 1;
    sx.Iwg = c.iwg;
    Job.Phases(1).Jbt = 2;  // F^2 given: the pass keeps FF
    Pattern_Phase_Type& pp = sx.Phase(1);
    pp.Irf = 4;
    pp.Contribution = 1;
    pp.RMua = pp.RMub = 1.0f;
    pp.Params.Values(1) = 2.0f;
    Phase_Pattern_Type& st = Job.Phases(1).Pattern(1);
    st.Int_NRef = st.Int_NObs = c.observations;
    const float fo[] = {100.0f, 40.0f}, sig[] = {5.0f, 2.0f}, ff[] = {35.0f, 25.0f};
    st.SumF2 = st.SumF = 0.0f;
    for (int i = 0; i < c.observations; ++i) {
      const int g = 4 - i;
      Run_Arrays.IREFS(g, 1) = Pack_Reflection_Code(1, 0, i, 1, 1);
      Run_Arrays.FOBS(g, 1) = fo[i];
      Run_Arrays.SIGM(g, 1) = sig[i];
      Run_Arrays.FF(g, 1) = ff[i];
      Run_Arrays.CORR(g, 1) = 1.0f;
      Run_Arrays.ICOD(g, 1) = 1;
      st.SumF2 += fo[i];
      st.SumF += std::sqrt(fo[i]);
    }
    Setup_State.Refined_Atom_Param_Count[1] = c.atom_params;
    Run_Arrays.Param.N_Refined = 1;
    pp.Params.Numbers(1) = 1;
    pp.Params.Codes(1) = 1.0f;
    for (int u : {7, 8}) korv::io::open_unit_memory(u);
    Message_Sink = [](std::string_view) {};
    std::vector<Pattern_Chi2_Sum> sums;
    Compute_Powder_Patterns(1, 0, true, false, sums);
    float chi2 = -1.0f, chi2_sum = -1.0f;
    int bad = 0;
    EXPECT_TRUE(Cycle_Chi2(sums, Run_Arrays.Param.N_Refined, chi2, chi2_sum, bad));
    EXPECT_NEAR(chi2, c.chi2, 1e-4 * c.chi2);
    EXPECT_EQ(chi2_sum, 0.0f);
    Setup_State.Refined_Atom_Param_Count[1] = 0;
    Message_Sink = nullptr;
    for (int u : {7, 8}) korv::io::close_unit(u);
    Deallocate_Run_Arrays();
  }
}

}  // namespace refine_run_single_crystal_test

}  // namespace refine
