// The reflections that reach each point follow the peaks as the refinement
// moves them.  The calculated profile of a point must hold every reflection
// whose window (Wdt widths about its current position) covers the point,
// however far the zero, the cell or the widths have moved the reflection
// since the ranges were first built; the final R-factor pass shares the
// observed counts over the same windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_test_files.h"
#include "refine_final_output.h"
#include "refine_job_model.h"
#include "refine_lsq_cycles.h"
#include "refine_particle_form_factor.h"
#include "refine_profile_background.h"
#include "refine_profile_modes.h"
#include "refine_profile_points.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_run_cycles.h"
#include "refine_run_test_job.h"

namespace refine_run_windows_test {

namespace fs = std::filesystem;

std::string example_file(const std::string& name) {
  return std::string(KORV_TEST_DATA_DIR) + "/../../../examples/lamno3/" + name;
}

// Text with `from` replaced by `to` (once; the test fails when absent).
void replace_once(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

class ReflectionWindows : public ::testing::Test {
 protected:
  fs::path home_, dir_;
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = refine::run_test::Enter_Scratch_Dir("korv_windows_");
    refine::run_test::Reset_Run_State([](std::string_view) {});
  }
  void TearDown() override {
    refine::Profile_Cycle.Threads = 0;
    refine::Profile_Cycle.Final_R_From_Kept_Sums = true;
    refine::run_test::End_Run_State();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
};

// How the calculated profile of pattern t compares with the sum, at each
// point, of the profiles of every reflection whose window covers the point
// (each reflection's value from its own routine, scaled by its phase's scale
// and its |F|^2): the worst difference over the pattern's largest count and
// the number of points off by more than tol of it.  A point within a part in
// 10^4 of a window's edge may count the reflection or not.
struct Profile_Check {
  float worst = 0.0f;
  int off = 0, points = 0;
  int worst_point = 0;
  float yc = 0.0f, lo = 0.0f, hi = 0.0f;
};

Profile_Check check_profile(int t, float tol) {
  refine::Run_Arrays_Type& ra = refine::Run_Arrays;
  refine::Refine_Pattern_Type& pat = refine::Job.Patterns(t);
  int nref = 0;
  for (int p = 1; p <= refine::Job.Phases.size(); ++p) nref += pat.Phase(p).Phase_Ref_Count;
  const korv::Array1<float>& gv = pat.Pattern_Values;
  std::vector<float> pos(static_cast<size_t>(nref) + 1), scale(static_cast<size_t>(nref) + 1);
  for (int k = 1; k <= nref; ++k) {
    const int p = refine::Unpack_Reflection_Code(ra.IREFS(k, t)).phase;
    const korv::Array1<float>& v = pat.Phase(p).Params.Values;
    const float th = ra.REFS(k, 2, t) * 0.5f * 0.017453293f;
    // zero and the two displacement terms (no phase shifts in these jobs)
    pos[static_cast<size_t>(k)] = ra.REFS(k, 2, t) + gv(1) + gv(2) * std::cos(th) + gv(3) * std::sin(2.0f * th);
    scale[static_cast<size_t>(k)] = v(refine::Slot_Scale) * ra.FF(k, t);
  }
  float ymax = 0.0f;
  for (int i = 1; i <= pat.NPTS; ++i) ymax = std::max(ymax, std::fabs(ra.YC(i, t)));
  Profile_Check c;
  const float w2 = pat.Wdt * pat.Wdt;
  for (int i = 1; i <= pat.NPTS; ++i) {
    if (ra.KR_First(i, t) == refine::Excluded_Point_Mark) continue;
    ++c.points;
    const float x = ra.TXV(i, t);
    double lo = 0.0, hi = 0.0;
    for (int k = 1; k <= nref; ++k) {
      const float h = ra.REFS(k, 1, t);
      const float z = (x - pos[static_cast<size_t>(k)]) / h;
      if (z * z > w2 * 1.0001f) continue;
      float value = 0.0f;
      refine::Point_Reflection_Value_CW(i, k, t, value);
      const double y = static_cast<double>(scale[static_cast<size_t>(k)]) * value;
      hi += y;
      if (z * z < w2 * 0.9999f) lo += y;
    }
    const double yc = ra.YC(i, t);
    const double d = yc < std::min(lo, hi) ? std::min(lo, hi) - yc : (yc > std::max(lo, hi) ? yc - std::max(lo, hi) : 0.0);
    const float e = static_cast<float>(d / ymax);
    if (e > tol) ++c.off;
    if (e > c.worst) {
      c.worst = e;
      c.worst_point = i;
      c.yc = static_cast<float>(yc);
      c.lo = static_cast<float>(lo);
      c.hi = static_cast<float>(hi);
    }
  }
  return c;
}

// The cycles end on the last cycle's pattern, calculated before its
// shifts: a pass with the values the final output writes, whose sums the
// final R-factors may take.
void pass_with_final_values() {
  std::vector<refine::Pattern_Chi2_Sum> sums;
  refine::Current_Cycle = refine::Refinement_Last_Cycle + 1;
  refine::Profile_Cycle.Reflection_R_Sums = refine::Profile_Cycle.Final_R_Terms = true;
  refine::Compute_Powder_Patterns(0, 0, false, false, sums);
  refine::Profile_Cycle.Reflection_R_Sums = refine::Profile_Cycle.Final_R_Terms = false;
}

// The runs: the bundled two-pattern job (the GSAS file and its x, y,
// sigma copy) with and without the routine-task optimisations, and the
// one-pattern job started with its zero 0.15 degrees off (three steps and
// half a peak width at low angle; the refined zero is near 0.013), on one
// and on eight threads.  (Started as far below, the cell's shifts, moving
// down against a kept 0, are halved and the cycles end in another minimum,
// chi2 6.3 with the zero at 0.010.)
struct Windows_Case {
  const char* what;
  const char* pcr;
  bool opt;
  const char* zero;  // the starting zero of pattern 1 (nullptr: as bundled)
  int threads;
};
const Windows_Case windows_cases[] = {
    {"two patterns, Opt 0", "lamno3_two.pcr", false, nullptr, 1},
    {"two patterns, Opt 1", "lamno3_two.pcr", true, nullptr, 1},
    {"zero 0.15 degrees off, 1 thread", "lamno3.pcr", true, " 0.16500", 1},
    {"zero 0.15 degrees off, 8 threads", "lamno3.pcr", true, " 0.16500", 8},
    {"zero 0.15 degrees off, Opt 0", "lamno3.pcr", false, " 0.16500", 1},
};

// Each run refined to its end: the calculated profile of every point is the
// sum of the profiles of the reflections whose windows cover it, however
// far the zero and the cell moved the peaks; both patterns of the two-pattern
// job (the same counts) give the same R-factors, nuclear and magnetic; the
// moved zero comes out where the bundled job's does, and the same bits of
// the profile on any team.
TEST_F(ReflectionWindows, EveryPointTakesEveryReflectionWhoseWindowCoversIt) {
  std::vector<float> yc_of_one_thread;
  for (const Windows_Case& c : windows_cases) {
    SCOPED_TRACE(c.what);
    for (int u : {7, 8}) korv::io::close_unit(u);
    std::string text = korv::test::read_file(example_file(c.pcr));
    const bool two = std::string(c.pcr) == "lamno3_two.pcr";
    if (!c.opt) {
      ASSERT_NO_FATAL_FAILURE(replace_once(text, two ? "   2   0   0   0   0   1   1" : "   0   0   0   1   1\n",
                                           two ? "   2   0   0   0   0   0   1" : "   0   0   0   0   1\n"));
    }
    if (c.zero) {
      ASSERT_NO_FATAL_FAILURE(replace_once(text, "  0.00040   11.0", std::string(" ") + c.zero + "   11.0"));
    }
    for (const char* f : {"LaMnO3_50k.gsas", "LaMnO3_50k_esd.xy"})
      korv::test::write_file(f, korv::test::read_file(example_file(f)));
    if (!two) korv::test::write_file("job.dat", korv::test::read_file(example_file("LaMnO3_50k.gsas")));
    ASSERT_NO_FATAL_FAILURE(refine::run_test::Set_Up_Job_Text(text));
    ASSERT_EQ(refine::Job.Options.Opt, c.opt);
    const float zero0 = refine::Job.Patterns(1).Pattern_Values(1);
    refine::Profile_Cycle.Threads = c.threads;
    int no_final = 0;
    refine::Refinement_LSQ_Cycles(no_final, refine::Job.Options.NCY);
    EXPECT_EQ(refine::Refinement_LSQ_End, refine::LSQ_End::Converged);
    pass_with_final_values();
    const int npatt = refine::Job.Patterns.size();
    ASSERT_EQ(npatt, two ? 2 : 1);
    for (int t = 1; t <= npatt; ++t) {
      const Profile_Check k = check_profile(t, 1e-6f);
      EXPECT_GT(k.points, 3000) << "pattern " << t;
      EXPECT_EQ(k.off, 0) << "pattern " << t << ": worst at point " << k.worst_point << " (2theta "
                          << refine::Run_Arrays.TXV(k.worst_point, t) << "): YC " << k.yc << ", the reflections "
                          << k.lo << " .. " << k.hi;
    }
    if (c.zero) {
      // the zero moved by more than three steps, to the bundled job's 0.0131
      const float zero = refine::Job.Patterns(1).Pattern_Values(1);
      EXPECT_GT(std::fabs(zero - zero0), 3.0f * refine::Job.Patterns(1).Step);
      EXPECT_NEAR(zero, 0.0131f, 0.002f);
      std::vector<float> yc;
      for (int i = 1; i <= refine::Job.Patterns(1).NPTS; ++i) yc.push_back(refine::Run_Arrays.YC(i, 1));
      if (c.threads == 1 && c.opt) yc_of_one_thread = yc;
      if (c.threads == 8) {
        ASSERT_EQ(yc.size(), yc_of_one_thread.size());
        EXPECT_EQ(std::memcmp(yc.data(), yc_of_one_thread.data(), yc.size() * sizeof(float)), 0);
      }
    }
    // the R-factors of the final output, on the profiles with their
    // backgrounds
    float rb[2][2] = {};
    for (int t = 1; t <= npatt; ++t) {
      refine::Complete_Profiles(t);
      for (int ph = 1; ph <= 2; ++ph) {
        refine::Phase_R_Factors(t, ph);
        rb[t - 1][ph - 1] = refine::Phase_Pattern_Stats.RB(ph, t);
      }
    }
    // the converged fit: R_Bragg near 2.8 % for the nuclear phase and
    // 8.5 % for the magnetic one
    EXPECT_NEAR(rb[0][0], 2.83f, 0.1f);
    EXPECT_NEAR(rb[0][1], 8.47f, 0.2f);
    if (two) {
      EXPECT_NEAR(rb[1][0], rb[0][0], 0.05f);
      EXPECT_NEAR(rb[1][1], rb[0][1], 0.05f);
    }
  }
}

// Every reflection's Iobs and sigma and each phase's R_Bragg, R_F and
// chi-square of the final R-factor pass on the profiles as they are.
struct Final_R {
  std::vector<float> iobs, sigma;
  float rb[2] = {}, rf[2] = {}, chi2[2] = {};
};
Final_R final_r_factors() {
  Final_R f;
  for (int ph = 1; ph <= 2; ++ph) {
    refine::Phase_R_Factors(1, ph, [&f](int, const refine::Reflection_Result& r) {
      f.iobs.push_back(r.Iobs);
      f.sigma.push_back(r.Sig0);
    });
    f.rb[ph - 1] = refine::Phase_Pattern_Stats.RB(ph, 1);
    f.rf[ph - 1] = refine::Phase_Pattern_Stats.RF(ph, 1);
    f.chi2[ph - 1] = refine::Phase_Pattern_Stats.Chi2(ph, 1);
  }
  return f;
}
// Within tol of the larger of 1 and each figure; a sigma within ten times
// that: the window sums take the peaks' share of the observed counts as
// (y - b) / (yc - b) from the profile with its background, which keeps
// only the digits of yc beyond b where a peak is small beside the
// background, the last pass's sums from the peak sum itself.
void expect_same_r_factors(const Final_R& a, const Final_R& b, float tol) {
  ASSERT_EQ(a.iobs.size(), b.iobs.size());
  int off = 0;
  std::string first;
  for (size_t k = 0; k < a.iobs.size(); ++k) {
    const float di = std::fabs(a.iobs[k] - b.iobs[k]), ds = std::fabs(a.sigma[k] - b.sigma[k]);
    if (di <= tol * std::max(std::fabs(b.iobs[k]), 1.0f) && ds <= 10.0f * tol * std::max(b.sigma[k], 1.0f)) continue;
    if (off++ == 0)
      first = "reflection " + std::to_string(k + 1) + ": Iobs " + std::to_string(a.iobs[k]) + " against " +
              std::to_string(b.iobs[k]) + ", sigma " + std::to_string(a.sigma[k]) + " against " +
              std::to_string(b.sigma[k]);
  }
  EXPECT_EQ(off, 0) << "of " << a.iobs.size() << " reflections, the first " << first;
  for (int ph = 0; ph < 2; ++ph) {
    EXPECT_NEAR(a.rb[ph], b.rb[ph], tol * std::max(b.rb[ph], 1.0f)) << "phase " << ph + 1;
    EXPECT_NEAR(a.rf[ph], b.rf[ph], tol * std::max(b.rf[ph], 1.0f)) << "phase " << ph + 1;
    EXPECT_NEAR(a.chi2[ph], b.chi2[ph], tol * std::max(b.chi2[ph], 1.0f)) << "phase " << ph + 1;
  }
}

// The example run for one cycle: its last pass, with the values the final
// output writes, keeps each reflection's sums, and the final R-factors
// take them, the same figures as summing every window again.  A value of
// the pattern or of a phase moved after that pass (the zero, a width
// parameter, a phase's scale) makes them sum every window again, with
// the value moved: the same figures as with the sums not taken at all.
TEST_F(ReflectionWindows, FinalRFactorsTakeTheLastPassSumsOnlyForItsValues) {
  struct Moved {
    const char* what;
    bool pattern;  // a slot of the pattern, else of phase 1
    int slot;
    float by;
  };
  const Moved moves[] = {{"the zero", true, 1, 0.02f},
                         {"W of phase 1", false, refine::Slot_W, 0.01f},
                         {"the scale of phase 1", false, refine::Slot_Scale, 0.05f}};
  for (const Moved& m : moves) {
    SCOPED_TRACE(m.what);
    for (int u : {7, 8}) korv::io::close_unit(u);
    std::string text = korv::test::read_file(example_file("lamno3.pcr"));
    ASSERT_NO_FATAL_FAILURE(replace_once(text, "\n 30  0.10", "\n  1  0.10"));  // NCY 1
    korv::test::write_file("job.dat", korv::test::read_file(example_file("LaMnO3_50k.gsas")));
    ASSERT_NO_FATAL_FAILURE(refine::run_test::Set_Up_Job_Text(text));
    ASSERT_EQ(refine::Job.Options.NCY, 1);
    int no_final = 0;
    refine::Refinement_LSQ_Cycles(no_final, 1);
    ASSERT_EQ(refine::Refinement_LSQ_End, refine::LSQ_End::Cycle_Limit);
    // the values moved by the cycle's shifts: its sums are not taken
    EXPECT_EQ(refine::Kept_Reflection_R_Terms(1).nref, 0);
    pass_with_final_values();
    ASSERT_GT(refine::Kept_Reflection_R_Terms(1).nref, 300);
    refine::Complete_Profiles(1);
    refine::Profile_Cycle.Final_R_From_Kept_Sums = true;
    const Final_R kept = final_r_factors();
    refine::Profile_Cycle.Final_R_From_Kept_Sums = false;
    const Final_R summed = final_r_factors();
    // the nuclear phase on its way to its converged 2.8 % after one cycle
    // (11 %: the shifts moving down against the kept 0 are halved)
    EXPECT_GT(summed.rb[0], 1.0f);
    EXPECT_LT(summed.rb[0], 15.0f);
    expect_same_r_factors(kept, summed, 1.0e-4f);

    float& value = m.pattern ? refine::Job.Patterns(1).Pattern_Values(m.slot)
                             : refine::Job.Patterns(1).Phase(1).Params.Values(m.slot);
    value += m.by;
    EXPECT_EQ(refine::Kept_Reflection_R_Terms(1).nref, 0);
    refine::Profile_Cycle.Final_R_From_Kept_Sums = true;
    const Final_R moved = final_r_factors();
    refine::Profile_Cycle.Final_R_From_Kept_Sums = false;
    const Final_R moved_summed = final_r_factors();
    expect_same_r_factors(moved, moved_summed, 0.0f);
    value -= m.by;
  }
}

}  // namespace refine_run_windows_test
