// The point loop of calculation modes 10 and above over several threads,
// on the bundled example (LaMnO3 at 50 K, nuclear and magnetic phases, 39
// parameters, axial-divergence asymmetry at every angle): the whole-pattern
// evaluation against the point-by-point routines, and the refinement to
// convergence with 1, 2 and 8 threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include "korv_io_units.h"
#include "korv_test_files.h"
#include "refine_dimensions.h"
#include "refine_final_output.h"
#include "refine_lsq_cycles.h"
#include "refine_lsq_statistics.h"
#include "refine_profile_background.h"
#include "refine_profile_modes.h"
#include "refine_profile_points.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_run_cycles.h"
#include "refine_run_setup.h"
#include "refine_run_test_job.h"

namespace refine_run_threads_test {

namespace fs = std::filesystem;

std::string threads_example(const std::string& name) {
  return std::string(KORV_TEST_DATA_DIR) + "/../../../examples/lamno3/" + name;
}

class ThreadedPointLoop : public ::testing::Test {
 protected:
  fs::path home_, dir_;
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = refine::run_test::Enter_Scratch_Dir("korv_threads_");
    refine::run_test::Reset_Run_State([](std::string_view) {});
  }
  void TearDown() override {
    refine::Profile_Cycle.Threads = 0;
    refine::Profile_Cycle.Move_Kept_Reflections = true;
    refine::Profile_Cycle.Partial_Sums_Limit = 0;
    refine::run_test::End_Run_State();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  void set_up_example() {
    for (int u : {7, 8}) korv::io::close_unit(u);
    korv::test::write_file("job.dat", korv::test::read_file(threads_example("LaMnO3_50k.gsas")));
    ASSERT_NO_FATAL_FAILURE(refine::run_test::Set_Up_Job_Text(korv::test::read_file(threads_example("lamno3.pcr"))));
  }
  // The example set up and one cycle's profile computed, so that its nref
  // reflections are ordered.
  void order_example(int& nref) {
    ASSERT_NO_FATAL_FAILURE(set_up_example());
    refine::Prepare_Refinement_Cycles();
    std::vector<refine::Pattern_Chi2_Sum> sums;
    refine::Compute_Powder_Patterns(1, 0, true, true, sums);
    nref = 0;
    for (int p = 1; p <= refine::Job.Phases.size(); ++p) nref += refine::Job.Patterns(1).Phase(p).Phase_Ref_Count;
    ASSERT_GT(nref, 500);
  }
};

// What one evaluation of pattern 1 leaves: YC, the upper triangle of RJAC,
// VX and the chi-square sum.
struct Threads_Evaluation {
  std::vector<float> yc;
  std::vector<double> m, v;
  double chi2 = 0.0;
};

void threads_clear_normal_equations() {
  refine::Run_Arrays_Type& ra = refine::Run_Arrays;
  const int n = ra.Param.N_Refined;
  for (int a = 1; a <= n; ++a) {
    ra.Param.VX(a) = 0.0;
    for (int b = 1; b <= n; ++b) ra.RJAC(a, b) = 0.0;
  }
}

Threads_Evaluation threads_keep_evaluation() {
  const refine::Run_Arrays_Type& ra = refine::Run_Arrays;
  Threads_Evaluation e;
  const int n = ra.Param.N_Refined;
  for (int j = 1; j <= refine::Job.Patterns(1).NPTS; ++j) e.yc.push_back(ra.YC(j, 1));
  for (int a = 1; a <= n; ++a) {
    e.v.push_back(ra.Param.VX(a));
    for (int b = a; b <= n; ++b) e.m.push_back(ra.RJAC(a, b));
  }
  e.chi2 = refine::Profile_Cycle.Chi2_Sum;
  return e;
}

// The point-by-point evaluation of pattern 1 by the routines of mode 10:
// the reflections of a point's range as the points reach them, then the
// point, its terms added to RJAC one point at a time.
Threads_Evaluation threads_point_by_point() {
  refine::Run_Arrays_Type& ra = refine::Run_Arrays;
  refine::Refine_Pattern_Type& pat = refine::Job.Patterns(1);
  threads_clear_normal_equations();
  refine::Resolve_Parameter_Kinds(1);
  refine::Profile_Cycle.Chi2_Sum = 0.0;
  for (int i = 1; i <= pat.NPTS; ++i) ra.YC(i, 1) = 0.0f;
  int g = 0, l = 0, next = 1;
  for (int i = 1; i <= pat.NPTS; ++i) {
    const int first = ra.KR_First(i, 1), last = ra.KR_Last(i, 1);
    if (first == refine::Excluded_Point_Mark) continue;
    refine::Profile_Cycle.First = first;
    refine::Profile_Cycle.Last = last;
    if (first != 0 && last != 0) {
      for (int k = next; k <= last; ++k) refine::Reflection_Profile_Mode10(k, 1, g, l);
      next = std::max(next, last + 1);
      refine::Point_Profile_Mode10(i, 1, ra.TXV(i, 1));
    } else {
      refine::Point_Profile_Mode10(i, 1, ra.TXV(i, 1));
    }
  }
  return threads_keep_evaluation();
}

Threads_Evaluation threads_whole_pattern(int threads) {
  refine::Profile_Cycle.Threads = threads;
  threads_clear_normal_equations();
  int g = 0, l = 0;
  refine::Evaluate_Pattern_Profile(1, g, l);
  return threads_keep_evaluation();
}

bool threads_same_bits(const Threads_Evaluation& a, const Threads_Evaluation& b) {
  auto same = [](const auto& x, const auto& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0;
  };
  return same(a.yc, b.yc) && same(a.m, b.m) && same(a.v, b.v) &&
         std::memcmp(&a.chi2, &b.chi2, sizeof a.chi2) == 0;
}

TEST_F(ThreadedPointLoop, WholePatternEvaluationIsThePointByPointOne) {
  ASSERT_NO_FATAL_FAILURE(set_up_example());
  ASSERT_EQ(refine::Job.Patterns(1).Calc_Mode, 10);
  ASSERT_EQ(refine::Run_Arrays.Param.N_Refined, 39);
  refine::Prepare_Refinement_Cycles();
  // One cycle's profile, so that the reflections are ordered and the
  // background is in place.
  std::vector<refine::Pattern_Chi2_Sum> sums;
  refine::Compute_Powder_Patterns(1, 0, true, true, sums);
  ASSERT_EQ(refine::Profile_Cycle.Block_Rows, 0);

  const Threads_Evaluation ref = threads_point_by_point();
  const Threads_Evaluation one = threads_whole_pattern(1);
  ASSERT_EQ(one.yc.size(), ref.yc.size());
  ASSERT_EQ(one.m.size(), ref.m.size());
  // The asymmetric peaks of the whole-pattern evaluation take their
  // Gaussian part to 3.2 widths (the point routine to 6): the sums differ
  // in their last bits at most.
  float ymax = 0.0f;
  for (float y : ref.yc) ymax = std::max(ymax, y);
  EXPECT_GT(ymax, 1000.0f);
  for (size_t j = 0; j < ref.yc.size(); ++j)
    ASSERT_NEAR(one.yc[j], ref.yc[j], 1e-6f * std::fabs(ref.yc[j]) + 1e-9f * ymax) << "point " << j + 1;
  for (size_t e = 0; e < ref.m.size(); ++e)
    ASSERT_NEAR(one.m[e], ref.m[e], 1e-5 * std::fabs(ref.m[e]) + 1e-300) << "RJAC element " << e;
  for (size_t a = 0; a < ref.v.size(); ++a) {
    double scale = 0.0;  // VX is a sum of terms of both signs: compare on the scale of its diagonal
    const size_t diag = a * ref.v.size() - a * (a - 1) / 2;
    scale = std::sqrt(std::fabs(ref.m[diag]) * ref.chi2);
    ASSERT_NEAR(one.v[a], ref.v[a], 1e-5 * scale) << "VX " << a + 1;
  }
  EXPECT_NEAR(one.chi2, ref.chi2, 1e-6 * ref.chi2);
  EXPECT_GT(ref.chi2, 0.0);

  // Every number of threads gives the same bits, and so do slabs of blocks
  // (of 64 points) that hold the partial sums of 1, 2 or 7 blocks at once
  // (the partial sums of a block take 920 doubles for 39 parameters: 55
  // tiles of 4 x 4 and 10 x 4 of VX).
  for (int threads : {2, 3, 8}) EXPECT_TRUE(threads_same_bits(threads_whole_pattern(threads), one)) << threads;
  for (int limit : {1000, 2000, 7 * 920}) {
    refine::Profile_Cycle.Partial_Sums_Limit = limit;
    for (int threads : {1, 8}) EXPECT_TRUE(threads_same_bits(threads_whole_pattern(threads), one)) << limit << " " << threads;
  }
}

// The refined values, their e.s.d.s and the R-factors of the bundled
// example, refined to convergence; in matrix the normal matrix (or what the
// solution left of it) and the chi-square sum of the last evaluation, whose
// last bits the single-precision values may not show.
std::vector<float> threads_refined_example(std::vector<double>& matrix) {
  int no_final = 0;
  refine::Refinement_LSQ_Cycles(no_final, refine::Job.Options.NCY);
  std::vector<float> r;
  for (int a = 1; a <= refine::Job.Atoms.size(); ++a)
    for (int k = 1; k <= refine::Job.Atoms(a).Values.size(); ++k) r.push_back(refine::Job.Atoms(a).Values(k));
  const refine::Refine_Pattern_Type& pat = refine::Job.Patterns(1);
  for (int k = 1; k <= pat.Pattern_Values.size(); ++k) r.push_back(pat.Pattern_Values(k));
  for (int p = 1; p <= refine::Job.Phases.size(); ++p)
    for (int k = 1; k <= pat.Phase(p).Params.Values.size(); ++k) r.push_back(pat.Phase(p).Params.Values(k));
  for (int i = 1; i <= refine::Run_Arrays.Param.N_Refined; ++i) r.push_back(refine::Run_Arrays.Param.SVALX(i));
  r.push_back(refine::Final_Run_Values.Final_Chi2);
  r.push_back(refine::Pattern_Fit_Statistics(1).all_points.Rp);
  r.push_back(refine::Pattern_Fit_Statistics(1).all_points.Rwp);
  r.push_back(static_cast<float>(refine::Refinement_Last_Cycle));
  matrix.clear();
  const int n = refine::Run_Arrays.Param.N_Refined;
  for (int a = 1; a <= n; ++a)
    for (int b = a; b <= n; ++b) matrix.push_back(refine::Run_Arrays.RJAC(a, b));
  matrix.push_back(refine::Profile_Cycle.Chi2_Sum);
  return r;
}

TEST_F(ThreadedPointLoop, RefinedExampleIsTheSameForOneTwoAndEightThreads) {
  std::vector<float> runs[3];
  std::vector<double> matrices[3];
  const int threads[3] = {1, 2, 8};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NO_FATAL_FAILURE(set_up_example());
    refine::Profile_Cycle.Threads = threads[i];
    runs[i] = threads_refined_example(matrices[i]);
  }
  ASSERT_GT(runs[0].size(), 100u);
  EXPECT_EQ(refine::Refinement_LSQ_End, refine::LSQ_End::Converged);
  // Rwp of the converged example: an independent Rietveld program reaches
  // 6.05 % on these data with the same parameters.
  EXPECT_NEAR(runs[0][runs[0].size() - 2], 6.05f, 0.1f);
  for (int i = 1; i < 3; ++i) {
    ASSERT_EQ(runs[i].size(), runs[0].size());
    EXPECT_EQ(std::memcmp(runs[i].data(), runs[0].data(), runs[0].size() * sizeof(float)), 0)
        << threads[i] << " threads";
    ASSERT_EQ(matrices[i].size(), matrices[0].size());
    EXPECT_EQ(std::memcmp(matrices[i].data(), matrices[0].data(), matrices[0].size() * sizeof(double)), 0)
        << threads[i] << " threads";
  }
}

// Profile matching (Jbt 2) of the fluorapatite X-ray pattern (scale fixed,
// 9 parameters): the free intensities are extracted reflection by
// reflection on the threads, twice a cycle (the step of the extraction and
// the R-factors).  Five cycles give the same refined values, free
// intensities, R-factors and Rwp, bit for bit, with 1, 2 and 8 threads.
TEST_F(ThreadedPointLoop, ProfileMatchingIsTheSameForOneTwoAndEightThreads) {
  std::string text = korv::test::read_file(std::string(KORV_TEST_DATA_DIR) + "/fluorapatite_first.pcr");
  auto replace = [&text](const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  replace("   7   0   0 0.0 0.0 1.0   0   0", "   7   0   0 0.0 0.0 1.0   2   0");  // Jbt 2
  replace("      10    !Number of refined", "       9    !Number of refined");
  replace("    11.00000     0.000", "     0.00000     0.000");  // the scale's code
  std::vector<float> runs[3];
  const int threads[3] = {1, 2, 8};
  for (int i = 0; i < 3; ++i) {
    for (int u : {7, 8}) korv::io::close_unit(u);
    korv::test::write_file("job.dat", korv::test::read_file(std::string(KORV_TEST_DATA_DIR) + "/FAP.XRA"));
    ASSERT_NO_FATAL_FAILURE(refine::run_test::Set_Up_Job_Text(text));
    ASSERT_EQ(refine::Job.Phases(1).Jbt, 2);
    ASSERT_EQ(refine::Run_Arrays.Param.N_Refined, 9);
    refine::Profile_Cycle.Threads = threads[i];
    int no_final = 0;
    refine::Refinement_LSQ_Cycles(no_final, 5);
    const refine::Refine_Pattern_Type& pat = refine::Job.Patterns(1);
    std::vector<float>& r = runs[i];
    for (int k = 1; k <= pat.Pattern_Values.size(); ++k) r.push_back(pat.Pattern_Values(k));
    for (int k = 1; k <= pat.Phase(1).Params.Values.size(); ++k) r.push_back(pat.Phase(1).Params.Values(k));
    for (int k = 1; k <= pat.Phase(1).Phase_Ref_Count; ++k) r.push_back(refine::Run_Arrays.FF(k, 1));
    r.push_back(pat.Phase(1).R_Bragg);
    r.push_back(refine::Pattern_Fit_Statistics(1).all_points.Rwp);
  }
  ASSERT_GT(runs[0].size(), 500u);
  // A fit under way: from a Bragg R-factor of 53 % and an Rwp of 99 % at
  // the first cycle (a shift moving down against a kept 0 is halved, so
  // five cycles are still far from the end), R_Bragg below 15 % and Rwp
  // between 1 and 40 %.
  EXPECT_LT(runs[0][runs[0].size() - 2], 15.0f);
  EXPECT_LT(runs[0].back(), 40.0f);
  EXPECT_GT(runs[0].back(), 1.0f);
  for (int i = 1; i < 3; ++i) {
    ASSERT_EQ(runs[i].size(), runs[0].size());
    EXPECT_EQ(std::memcmp(runs[i].data(), runs[0].data(), runs[0].size() * sizeof(float)), 0)
        << threads[i] << " threads";
  }
}

// The two-pattern job (LaMnO3 neutrons and fluorapatite X-rays with both
// wavelengths, 14 parameters with the cells): as the cells refine, close
// reflections (a second wavelength's and the next reflection's) change
// places in the ordering.  The reflections it moves are moved in the table
// of the pass just made; the cycles give the bits they give when the
// reflections are computed again: refined values, reflection arrays, the
// normal matrix, R-factors and the listing.
TEST_F(ThreadedPointLoop, MovedReflectionsAreThoseComputedAgain) {
  const std::string data = std::string(KORV_TEST_DATA_DIR) + "/";
  const std::string text = korv::test::read_file(data + "setup_two_patterns.pcr");
  std::vector<float> values[2];
  std::vector<double> matrix[2];
  std::string listing[2];
  int moves[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    for (int u : {7, 8}) korv::io::close_unit(u);
    korv::test::write_file("lamno3.dat", korv::test::read_file(data + "LaMnO3_50k.gsas"));
    korv::test::write_file("fap.dat", korv::test::read_file(data + "FAP.XRA"));
    ASSERT_NO_FATAL_FAILURE(refine::run_test::Set_Up_Job_Text(text));
    ASSERT_EQ(refine::Run_Arrays.Param.N_Refined, 14);
    refine::Profile_Cycle.Threads = 4;
    refine::Profile_Cycle.Move_Kept_Reflections = i == 0;
    for (int cycle = 1; cycle <= 6; ++cycle) {
      int no_final = 0;
      refine::Refinement_LSQ_Cycles(no_final, 1);
      moves[i] += refine::Last_Reflection_Sort().pattern != 0;
    }
    std::vector<float>& r = values[i];
    for (int t = 1; t <= 2; ++t) {
      const refine::Refine_Pattern_Type& pat = refine::Job.Patterns(t);
      for (int k = 1; k <= pat.Pattern_Values.size(); ++k) r.push_back(pat.Pattern_Values(k));
      for (int p = 1; p <= 2; ++p) {
        for (int k = 1; k <= pat.Phase(p).Params.Values.size(); ++k) r.push_back(pat.Phase(p).Params.Values(k));
        r.push_back(pat.Phase(p).R_Bragg);
      }
      const int nref = pat.Phase(1).Phase_Ref_Count + pat.Phase(2).Phase_Ref_Count;
      const refine::Run_Arrays_Type& ra = refine::Run_Arrays;
      for (int u = 1; u <= nref; ++u) {
        r.push_back(static_cast<float>(ra.IREFS(u, t)));
        for (int c = 1; c <= 6; ++c) r.push_back(ra.REFS(u, c, t));
        for (const auto* a : {&ra.FF, &ra.CORR, &ra.HALFG, &ra.HALFL, &ra.GAM, &ra.Mag_Int}) r.push_back((*a)(u, t));
      }
      r.push_back(refine::Pattern_Fit_Statistics(t).all_points.Rwp);
    }
    const int n = refine::Run_Arrays.Param.N_Refined;
    for (int a = 1; a <= n; ++a)
      for (int b = a; b <= n; ++b) matrix[i].push_back(refine::Run_Arrays.RJAC(a, b));
    matrix[i].push_back(refine::Profile_Cycle.Chi2_Sum);
    listing[i] = korv::io::memory_contents(7);
  }
  EXPECT_GT(moves[0], 0);
  EXPECT_EQ(moves[1], moves[0]);
  ASSERT_EQ(values[1].size(), values[0].size());
  ASSERT_GT(values[0].size(), 1000u);
  EXPECT_EQ(std::memcmp(values[1].data(), values[0].data(), values[0].size() * sizeof(float)), 0);
  ASSERT_EQ(matrix[1].size(), matrix[0].size());
  EXPECT_EQ(std::memcmp(matrix[1].data(), matrix[0].data(), matrix[0].size() * sizeof(double)), 0);
  EXPECT_EQ(listing[1], listing[0]);
  EXPECT_GT(listing[0].size(), 10000u);
}

// The lines of a listing that give a phase's R-factors.
std::string threads_r_factor_lines(const std::string& listing) {
  std::string out;
  size_t at = 0;
  while (at < listing.size()) {
    size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(at, end - at);
    if (line.find("R-factor") != std::string::npos || line.find("RF-factor") != std::string::npos) out += line + "\n";
    at = end + 1;
  }
  return out;
}

// The two-pattern job (LaMnO3 neutrons, fluorapatite X-rays with both
// wavelengths, Npr 7 in every phase) without the optimisations (Opt 0):
// its profile takes the lean routines all the same, and four cycles give
// the refined values, e.s.d.s, normal matrix and chi-square of the job
// with them (Opt 1), bit for bit, with 1, 2 and 8 threads and the default
// team.  With the general routines forced, the refined values agree to the
// rounding of the two orders of summation.
TEST_F(ThreadedPointLoop, TwoPatternJobWithoutOptimisationsTakesTheLeanRoutines) {
  const std::string data = std::string(KORV_TEST_DATA_DIR) + "/";
  const std::string with_opt = korv::test::read_file(data + "setup_two_patterns.pcr");
  std::string without_opt = with_opt;
  const std::string options = "   2   0   0   0   0   1   1";
  const size_t at = without_opt.find(options);
  ASSERT_NE(at, std::string::npos);
  without_opt.replace(at, options.size(), "   2   0   0   0   0   0   1");
  struct Run {
    const char* what;
    bool opt, general;
    int threads;
  };
  const Run runs[] = {{"Opt 1, 1 thread", true, false, 1},  {"Opt 0, 1 thread", false, false, 1},
                      {"Opt 0, 2 threads", false, false, 2}, {"Opt 0, 8 threads", false, false, 8},
                      {"Opt 0, default team", false, false, 0}, {"Opt 0, general routines", false, true, 1}};
  std::vector<float> values[6];
  std::vector<double> matrix[6];
  std::string r_lines[6];  // the listing's R-factor lines of every cycle
  for (int i = 0; i < 6; ++i) {
    const Run& run = runs[i];
    SCOPED_TRACE(run.what);
    for (int u : {7, 8}) korv::io::close_unit(u);
    korv::test::write_file("lamno3.dat", korv::test::read_file(data + "LaMnO3_50k.gsas"));
    korv::test::write_file("fap.dat", korv::test::read_file(data + "FAP.XRA"));
    ASSERT_NO_FATAL_FAILURE(refine::run_test::Set_Up_Job_Text(run.opt ? with_opt : without_opt));
    ASSERT_EQ(refine::Run_Arrays.Param.N_Refined, 14);
    ASSERT_EQ(refine::Job.Options.Opt, run.opt);
    for (int t = 1; t <= 2; ++t) {
      refine::Refine_Pattern_Type& pat = refine::Job.Patterns(t);
      // Npr 7 in both phases, each phase in one pattern only: mode 10
      EXPECT_EQ(pat.Calc_Mode, run.opt ? 10 : 0) << "pattern " << t;
      EXPECT_EQ(pat.Lean_Mode, run.opt ? 0 : 10) << "pattern " << t;
      if (run.general) pat.Lean_Mode = 0;
      refine::Reflection_Profile_Fn r = &refine::Reflection_Profile_CW;
      refine::Point_Profile_Fn p = &refine::Point_Profile_CW;
      refine::Choose_Profile_Routines(t, r, p);
      EXPECT_EQ(r == &refine::Reflection_Profile_Mode10, !run.general) << "pattern " << t;
    }
    refine::Profile_Cycle.Threads = run.threads;
    int no_final = 0;
    refine::Refinement_LSQ_Cycles(no_final, 4);
    std::vector<float>& v = values[i];
    for (int t = 1; t <= 2; ++t) {
      const refine::Refine_Pattern_Type& pat = refine::Job.Patterns(t);
      for (int k = 1; k <= pat.Pattern_Values.size(); ++k) v.push_back(pat.Pattern_Values(k));
      for (int p = 1; p <= 2; ++p)
        for (int k = 1; k <= pat.Phase(p).Params.Values.size(); ++k) v.push_back(pat.Phase(p).Params.Values(k));
      v.push_back(refine::Pattern_Fit_Statistics(t).all_points.Rwp);
    }
    for (int a = 1; a <= refine::Run_Arrays.Param.N_Refined; ++a) v.push_back(refine::Run_Arrays.Param.SVALX(a));
    const int n = refine::Run_Arrays.Param.N_Refined;
    for (int a = 1; a <= n; ++a)
      for (int b = a; b <= n; ++b) matrix[i].push_back(refine::Run_Arrays.RJAC(a, b));
    matrix[i].push_back(refine::Profile_Cycle.Chi2_Sum);
    r_lines[i] = threads_r_factor_lines(korv::io::memory_contents(7));
  }
  // Opt 0 lists the phases' R-factors at every cycle, Opt 1 not; the lines
  // are the same for any team.
  EXPECT_EQ(r_lines[0], "");
  EXPECT_EQ(std::count(r_lines[1].begin(), r_lines[1].end(), '\n'), 4 * 2 * 2) << r_lines[1];
  for (int i = 2; i < 5; ++i) EXPECT_EQ(r_lines[i], r_lines[1]) << runs[i].what;
  ASSERT_GT(values[0].size(), 100u);
  for (int i = 1; i < 5; ++i) {
    ASSERT_EQ(values[i].size(), values[0].size()) << runs[i].what;
    EXPECT_EQ(std::memcmp(values[i].data(), values[0].data(), values[0].size() * sizeof(float)), 0) << runs[i].what;
    ASSERT_EQ(matrix[i].size(), matrix[0].size()) << runs[i].what;
    EXPECT_EQ(std::memcmp(matrix[i].data(), matrix[0].data(), matrix[0].size() * sizeof(double)), 0) << runs[i].what;
  }
  // The general routines: every refined value (cells, widths, zero,
  // scales, Rwp and e.s.d.s) within a few parts in 10^5 of its magnitude.
  ASSERT_EQ(values[5].size(), values[0].size());
  int differ = 0;
  for (size_t k = 0; k < values[0].size(); ++k)
    if (std::fabs(values[5][k] - values[0][k]) > 3e-5f * std::fabs(values[0][k]) + 1e-7f) ++differ;
  EXPECT_EQ(differ, 0) << "values of the general routines off those of the lean ones";
}

// The R-factor sums the whole-pattern pass keeps for the cycle's listing,
// on the example: summed with the reflections' intensities they give back
// the calculated and the observed net counts of the pattern (sum over k of
// F_k C_k = sum over i of yc_i dx_i, and of F_k O_k = sum of (y_i - b_i)
// dx_i where yc is not negligible), and with the observed counts made
// b + 2 yc every observed intensity is twice the calculated one: R_B =
// 100 |2 - 1| / 2 = 50 % and R_F = 100 (sqrt 2 - 1) / sqrt 2 = 29.289 %, for
// the nuclear and the magnetic phase, kept on 1 and 8 threads (the same
// bits) and taken point by point.  A pass that does not keep them leaves
// none.
TEST_F(ThreadedPointLoop, KeptReflectionSumsGiveThePhasesRFactors) {
  int nref = 0;
  ASSERT_NO_FATAL_FAILURE(order_example(nref));
  refine::Run_Arrays_Type& ra = refine::Run_Arrays;
  const refine::Refine_Pattern_Type& pat = refine::Job.Patterns(1);
  const int n = pat.NPTS;
  std::vector<refine::Pattern_Chi2_Sum> sums;
  auto evaluate = [&](bool keep) {
    refine::Profile_Cycle.Reflection_R_Sums = keep;
    refine::Compute_Powder_Patterns(1, 0, false, false, sums);
    refine::Profile_Cycle.Reflection_R_Sums = false;
  };
  auto step = [&](int i) { return i < n ? ra.TXV(i + 1, 1) - ra.TXV(i, 1) : ra.TXV(i, 1) - ra.TXV(i - 1, 1); };
  // The sums of the pattern as read.
  refine::Profile_Cycle.Threads = 8;
  evaluate(true);
  const double *X = nullptr, *C = nullptr, *O = nullptr;
  const int kept = refine::Kept_Reflection_R_Sums(1, X, C, O);
  ASSERT_GT(kept, 500);
  ASSERT_LE(kept, nref);
  double fc = 0, fo = 0, yc = 0, yo = 0;
  for (int k = 1; k <= kept; ++k) {
    const int ph = refine::Unpack_Reflection_Code(ra.IREFS(k, 1)).phase;
    const float F = ra.FF(k, 1) * ra.CORR(k, 1) * pat.Phase(ph).Params.Values(1) * ra.REFS(k, 3, 1);
    fc += F * C[k];
    fo += F * O[k];
  }
  for (int i = 1; i <= n; ++i) {
    if (ra.KR_First(i, 1) <= 0) continue;
    const float y = ra.YC(i, 1), b = refine::Point_Background_Value(i, 1);
    yc += y * step(i);
    yo += (std::fabs(y) > 1.0e-6f * pat.Ymax ? ra.Y(i, 1) - b : y) * step(i);
  }
  ASSERT_GT(yc, 0.0);
  EXPECT_NEAR(fc, yc, 2e-5 * yc);
  EXPECT_NEAR(fo, yo, 2e-5 * std::fabs(yo));
  // Every observed intensity twice the calculated one.
  for (int i = 1; i <= n; ++i) ra.Y(i, 1) = refine::Point_Background_Value(i, 1) + 2.0f * ra.YC(i, 1);
  struct Case {
    const char* what;
    bool keep;
    int threads;
  };
  const Case cases[] = {{"kept, 1 thread", true, 1}, {"kept, 8 threads", true, 8}, {"point by point", false, 8}};
  float kept_rb[2] = {0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    refine::Profile_Cycle.Threads = c.threads;
    evaluate(c.keep);
    EXPECT_EQ(refine::Kept_Reflection_R_Sums(1, X, C, O) > 0, c.keep);
    korv::io::close_unit(7);
    korv::io::open_unit_memory(7);
    refine::Cycle_Phase_R_Factors(true, 1);
    const std::string lines = threads_r_factor_lines(korv::io::memory_contents(7));
    for (int ph = 1; ph <= 2; ++ph) {
      const float rb = refine::Job.Patterns(1).Phase(ph).R_Bragg;
      EXPECT_NEAR(rb, 50.0f, 0.01f) << "phase " << ph;
      if (c.keep && c.threads == 1) kept_rb[ph - 1] = rb;
      if (c.keep && c.threads == 8) {
        EXPECT_EQ(std::memcmp(&rb, &kept_rb[ph - 1], sizeof rb), 0) << "phase " << ph;
      }
    }
    // the nuclear phase's RF-factor and the magnetic phase's line
    const size_t rf = lines.find("RF-factor     :");
    ASSERT_NE(rf, std::string::npos) << lines;
    EXPECT_NEAR(std::stod(lines.substr(rf + 15)), 100.0 * (1.0 - 1.0 / std::sqrt(2.0)), 0.01) << lines;
    EXPECT_NE(lines.find("Magnetic R-factor:"), std::string::npos) << lines;
  }
}

// The phases' R-factors after a cycle's shifts take the values after the
// shifts (peak positions with the new zero and displacements, the new
// asymmetry and background), whether the whole-pattern pass kept its sums or
// not: the same R-factors both ways, for a shift of each kind.
TEST_F(ThreadedPointLoop, RFactorsAfterTheShiftsAreThoseOfThePointByPointSums) {
  int nref = 0;
  ASSERT_NO_FATAL_FAILURE(order_example(nref));
  refine::Refine_Pattern_Type& pat = refine::Job.Patterns(1);
  ASSERT_GE(pat.Calc_Mode, 10);
  std::vector<refine::Pattern_Chi2_Sum> sums;
  refine::Profile_Cycle.Threads = 1;
  refine::Run_Arrays_Type& ra = refine::Run_Arrays;
  // each shift as the cycle makes it (sign +1) and undone (-1)
  struct Shift {
    const char* what;
    std::function<void(float)> move;
  };
  auto value = [](float& v, float by) { return [&v, by](float sign) { v += sign * by; }; };
  const Shift shifts[] = {
      {"zero", value(pat.Pattern_Values(1), 0.02f)},
      {"SyCos", value(pat.Pattern_Values(2), -0.03f)},
      {"asymmetry", value(pat.Phase(1).Params.Values(14), 0.05f)},
      {"background column", [&](float sign) {
         for (int i = 1; i <= pat.NPTS; ++i) ra.BK(i, 1) += sign * 20.0f;
       }}};
  auto r_factors = [&](bool keep, const Shift* c, float (&rb)[2]) {
    refine::Profile_Cycle.Reflection_R_Sums = keep;
    refine::Compute_Powder_Patterns(1, 0, false, false, sums);
    refine::Profile_Cycle.Reflection_R_Sums = false;
    const double *X = nullptr, *C = nullptr, *O = nullptr;
    ASSERT_EQ(refine::Kept_Reflection_R_Sums(1, X, C, O) > 0, keep);
    if (c) c->move(1.0f);  // the cycle's shift
    korv::io::close_unit(7);
    korv::io::open_unit_memory(7);
    refine::Cycle_Phase_R_Factors(true, 1);
    for (int ph = 1; ph <= 2; ++ph) rb[ph - 1] = pat.Phase(ph).R_Bragg;
    if (c) c->move(-1.0f);
  };
  float unshifted[2] = {};
  ASSERT_NO_FATAL_FAILURE(r_factors(true, nullptr, unshifted));
  for (const Shift& c : shifts) {
    SCOPED_TRACE(c.what);
    float rb[2][2] = {};
    for (int keep = 0; keep < 2; ++keep) ASSERT_NO_FATAL_FAILURE(r_factors(keep != 0, &c, rb[keep]));
    EXPECT_NE(rb[0][0], unshifted[0]);  // the shift moves the R-factors
    for (int ph = 1; ph <= 2; ++ph) {
      EXPECT_GT(rb[0][ph - 1], 0.0f) << "phase " << ph;
      EXPECT_FLOAT_EQ(rb[1][ph - 1], rb[0][ph - 1]) << "phase " << ph;
    }
  }
}

// What the reflections of pattern 1 leave: their arrays, the ring rows of
// the last MaxOVERL reflections and DERIV.
std::vector<float> threads_reflection_arrays(int nref) {
  const refine::Run_Arrays_Type& ra = refine::Run_Arrays;
  std::vector<float> r;
  for (int u = 1; u <= nref; ++u) {
    for (int c = 1; c <= 4; ++c) r.push_back(ra.REFS(u, c, 1));
    for (const auto* a : {&ra.FF, &ra.CORR, &ra.HALFG, &ra.HALFL, &ra.GAM, &ra.ASFA, &ra.BSFA, &ra.Mag_Int})
      r.push_back((*a)(u, 1));
  }
  const int n_par = ra.Param.N_Refined;
  const int m = refine::Run_Dimensions.MaxOVERL;
  for (int u = std::max(1, nref - m + 1); u <= nref; ++u) {
    const int slot = refine::Profile_Ring_Slot(u);
    r.push_back(ra.TANN(slot));
    r.push_back(ra.TANN2(slot));
    r.push_back(ra.HSS(slot));
    r.push_back(refine::Width_Slopes(slot).hg2);
    r.push_back(refine::Width_Slopes(slot).hl);
    for (int a = 1; a <= n_par; ++a) r.push_back(ra.DERSTO(slot, a));
  }
  for (int a = 1; a <= ra.Param.DERIV.size(); ++a) r.push_back(ra.Param.DERIV(a));
  return r;
}

// The reflections of the example (a crystal and a magnetic phase): split
// over 1, 2 and 8 threads, and on one thread when the kernel is not
// declared safe for threads, they leave the bits that the reflection
// routine called for each reflection in turn leaves.
TEST_F(ThreadedPointLoop, ReflectionPassIsTheReflectionRoutineInTurn) {
  int nref = 0;
  ASSERT_NO_FATAL_FAILURE(order_example(nref));
  int g = 0, l = 0;
  for (int u = 1; u <= nref; ++u) refine::Reflection_Profile_Mode10(u, 1, g, l);
  const std::vector<float> ref = threads_reflection_arrays(nref);
  float fmax = 0.0f;
  for (int u = 1; u <= nref; ++u) fmax = std::max(fmax, refine::Run_Arrays.FF(u, 1));
  EXPECT_GT(fmax, 0.0f);
  auto same = [&](const std::vector<float>& a) {
    return a.size() == ref.size() && std::memcmp(a.data(), ref.data(), a.size() * sizeof(float)) == 0;
  };
  for (int threads : {1, 2, 8}) {
    refine::Profile_Cycle.Threads = threads;
    for (int u = 1; u <= nref; ++u) refine::Run_Arrays.FF(u, 1) = -1.0f;
    ASSERT_TRUE(refine::Evaluate_Reflections_Mode10(1, nref, g, l));
    EXPECT_TRUE(same(threads_reflection_arrays(nref))) << threads << " threads";
  }
  const refine::Reflection_F2_Shared_Fn shared = refine::Reflection_Structure_Factor_Shared;
  refine::Reflection_Structure_Factor_Shared = [](int, int) { return false; };
  refine::Profile_Cycle.Threads = 8;
  ASSERT_TRUE(refine::Evaluate_Reflections_Mode10(1, nref, g, l));
  refine::Reflection_Structure_Factor_Shared = shared;
  EXPECT_TRUE(same(threads_reflection_arrays(nref))) << "kernel on one thread";
}

// The points given the reflections of the pass just made leave the bits of
// the points that compute them again: YC, RJAC, VX, the chi-square sum, the
// reflections' arrays, the ring rows and DERIV; they do take that pass (a
// cell changed after it does not reach them), and the request is spent.
TEST_F(ThreadedPointLoop, PointsTakeTheReflectionsOfThePassJustMade) {
  int nref = 0;
  ASSERT_NO_FATAL_FAILURE(order_example(nref));
  auto evaluate = [&](bool kept) {
    int g = 0, l = 0;
    EXPECT_TRUE(refine::Evaluate_Reflections_Mode10(1, nref, g, l));
    refine::Profile_Cycle.Reflections_Kept = kept ? 1 : 0;
    threads_clear_normal_equations();
    refine::Evaluate_Pattern_Profile(1, g, l);
    EXPECT_EQ(refine::Profile_Cycle.Reflections_Kept, 0);
    return threads_keep_evaluation();
  };
  for (int threads : {1, 8}) {
    refine::Profile_Cycle.Threads = threads;
    const Threads_Evaluation again = evaluate(false);
    const std::vector<float> arrays_again = threads_reflection_arrays(nref);
    const Threads_Evaluation kept = evaluate(true);
    EXPECT_TRUE(threads_same_bits(kept, again)) << threads << " threads";
    const std::vector<float> arrays_kept = threads_reflection_arrays(nref);
    ASSERT_EQ(arrays_kept.size(), arrays_again.size());
    EXPECT_EQ(std::memcmp(arrays_kept.data(), arrays_again.data(), arrays_kept.size() * sizeof(float)), 0)
        << threads << " threads";
  }
  // A longer cell after the pass: kept, the peaks stay where the pass put
  // them; computed again, they move.
  refine::Profile_Cycle.Threads = 8;
  const Threads_Evaluation before = evaluate(false);
  auto evaluate_stretched = [&](bool kept) {
    int g = 0, l = 0;
    korv::Array1<float>& v = refine::Job.Patterns(1).Phase(1).Params.Values;
    const float a = v(refine::Slot_Cell_A);
    EXPECT_TRUE(refine::Evaluate_Reflections_Mode10(1, nref, g, l));
    v(refine::Slot_Cell_A) = a * 0.999f;
    refine::Profile_Cycle.Reflections_Kept = kept ? 1 : 0;
    threads_clear_normal_equations();
    refine::Evaluate_Pattern_Profile(1, g, l);
    v(refine::Slot_Cell_A) = a;
    return threads_keep_evaluation();
  };
  EXPECT_TRUE(threads_same_bits(evaluate_stretched(true), before));
  EXPECT_FALSE(threads_same_bits(evaluate_stretched(false), before));
}

// A stop raised while a reflection is computed on another thread reaches
// the caller, and the threads serve the next pass.
float threads_stopping_kernel(int, int u, int, const korv::Vec3f&, float, int) {
  if (u == 400) throw std::runtime_error("stop at reflection 400");
  return 1.0f;
}

TEST_F(ThreadedPointLoop, StopOnAnotherThreadReachesTheCaller) {
  int nref = 0;
  ASSERT_NO_FATAL_FAILURE(order_example(nref));
  const refine::Reflection_F2_Fn kernel = refine::Reflection_Structure_Factor;
  const refine::Reflection_F2_Shared_Fn shared = refine::Reflection_Structure_Factor_Shared;
  refine::Reflection_Structure_Factor = &threads_stopping_kernel;
  refine::Reflection_Structure_Factor_Shared = [](int, int) { return true; };
  refine::Profile_Cycle.Threads = 8;
  int g = 0, l = 0;
  EXPECT_THROW(refine::Evaluate_Reflections_Mode10(1, nref, g, l), std::runtime_error);
  EXPECT_THROW(refine::Evaluate_Pattern_Profile(1, g, l), std::runtime_error);
  refine::Reflection_Structure_Factor = kernel;
  refine::Reflection_Structure_Factor_Shared = shared;
  refine::Evaluate_Pattern_Profile(1, g, l);
  EXPECT_GT(refine::Profile_Cycle.Chi2_Sum, 0.0);
}

// A stop raised in a range of points on another thread reaches the caller
// of the split, and the threads serve the next split.
TEST_F(ThreadedPointLoop, StopInARangeOfPointsReachesTheCaller) {
  refine::Profile_Cycle.Threads = 8;
  const int n = 8 * 1024;
  auto stop_after_first = [](void*, int lo, int) {
    if (lo > 1) throw std::runtime_error("stop in a later range");
  };
  EXPECT_THROW(refine::Split_Point_Range(n, nullptr, stop_after_first), std::runtime_error);
  std::vector<int> seen(static_cast<size_t>(n) + 1, 0);
  refine::Split_Point_Range(n, &seen, [](void* c, int lo, int hi) {
    auto& v = *static_cast<std::vector<int>*>(c);
    for (int i = lo; i <= hi; ++i) ++v[static_cast<size_t>(i)];
  });
  for (int i = 1; i <= n; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], 1) << "point " << i;
}

// The default team is bounded by the CPUs the process may use: a thread
// kept to two CPUs counts two.
TEST_F(ThreadedPointLoop, UsableCpusAreThoseOfTheAffinityMask) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(refine::Usable_CPUs(), CPU_COUNT(&all));
  if (CPU_COUNT(&all) < 3) GTEST_SKIP() << "fewer than three CPUs to choose two of";
  int seen = 0;
  std::thread kept([&] {
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int c = 0, k = 0; c < CPU_SETSIZE && k < 2; ++c)
      if (CPU_ISSET(c, &all)) CPU_SET(c, &two), ++k;
    if (sched_setaffinity(0, sizeof two, &two) == 0) seen = refine::Usable_CPUs();
  });
  kept.join();
  EXPECT_EQ(seen, 2);
}

// Teams of different sizes one after another: a thread idle in one job may
// wake only when the next has begun, and must still take each job it is in
// once and no other (a job taken twice counts a range twice; a count of
// running threads gone below zero left the caller waiting for ever).
TEST_F(ThreadedPointLoop, TeamsOfChangingSizesTakeEachRangeOnce) {
  refine::Profile_Cycle.Threads = 8;
  std::atomic<long long> sum{0};
  auto add = [](void* c, int lo, int hi) {
    static_cast<std::atomic<long long>*>(c)->fetch_add(hi - lo + 1);
  };
  const int sizes[] = {8, 2, 5, 1, 3, 8, 7, 2};
  for (int round = 0; round < 2000; ++round) {
    const int n = sizes[round % 8] * 16;
    sum.store(0);
    refine::Split_Range(n, 16, &sum, add);
    ASSERT_EQ(sum.load(), n) << "round " << round;
  }
}

}  // namespace refine_run_threads_test
