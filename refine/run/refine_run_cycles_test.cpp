// The cycle stage on the profile engine: a LaMnO3 neutron pattern computed
// by the engine from the published model on the measured grid, the model
// perturbed in scale, zero, a, x(La) and B(La), and refined back.
#include "refine_run_cycles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "refine_control_file.h"
#include "refine_control_file_model_routines.h"
#include "refine_exports.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_lsq_profile_results.h"
#include "refine_lsq_restraints.h"
#include "refine_lsq_shifts.h"
#include "refine_lsq_statistics.h"
#include "refine_profile_background.h"
#include "refine_profile_points.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_run_driver.h"
#include "refine_run_plot.h"
#include "refine_run_setup.h"
#include "refine_run_stages.h"
#include "refine_run_test_job.h"
#include "refine_shell_state.h"

namespace io = korv::io;
namespace fs = std::filesystem;

namespace refine_run_cycles_test {
using namespace refine;

std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

// The refined values of the job: scale 2, zero 1, metric A 3 (a), x(La) 4,
// B(La) 5, as the codes of cycles_lamno3.pcr number them.
struct Model {
  float scale, zero, a, x_la, b_la;
};
Model current() {
  const Refine_Pattern_Type& p = Job.Patterns(1);
  return {p.Phase(1).Params.Values(Slot_Scale), p.Pattern_Values(Pattern_Slot_Zero),
          1.0f / std::sqrt(p.Phase(1).Params.Values(Slot_Cell_A)), Job.Atoms(1).Values(1), Job.Atoms(1).Values(4)};
}
void set(const Model& m) {
  Refine_Pattern_Type& p = Job.Patterns(1);
  p.Phase(1).Params.Values(Slot_Scale) = m.scale;
  p.Pattern_Values(Pattern_Slot_Zero) = m.zero;
  p.Phase(1).Params.Values(Slot_Cell_A) = 1.0f / (m.a * m.a);
  p.Phase(1).Cell_Par(1) = m.a;
  Job.Atoms(1).Values(1) = m.x_la;
  Job.Atoms(1).Values(4) = m.b_la;
}

class RefinementCycles : public ::testing::Test {
 protected:
  fs::path home_;

  void SetUp() override {
    home_ = fs::current_path();
    const auto dir = home_ / (std::string("cycles_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    run_test::Reset_Run_State([](std::string_view) {});
    korv::test::write_file("job.dat", korv::test::read_file(fixture("LaMnO3_50k.gsas")));
  }
  void TearDown() override {
    run_test::End_Run_State();
    fs::current_path(home_);
  }
  void set_up_job(const std::string& pcr) {
    ASSERT_NO_FATAL_FAILURE(run_test::Set_Up_Job_Text(korv::test::read_file(fixture(pcr))));
  }
  // The observed pattern := the engine's pattern of the current model with
  // its background; variances as for counts (at least 1).
  void observe_the_model() {
    Prepare_Refinement_Cycles();
    std::vector<Pattern_Chi2_Sum> sums;
    Compute_Powder_Patterns(0, 0, true, false, sums);
    const Refine_Pattern_Type& p = Job.Patterns(1);
    for (int j = 1; j <= p.NPTS; ++j) {
      const float y = Run_Arrays.YC(j, 1) + Point_Background_Value(j, 1);
      Run_Arrays.Y(j, 1) = y;
      Run_Arrays.VAR(j, 1) = std::max(y, 1.0f);
    }
  }
  static float esd(int n) { return Run_Arrays.Param.SVALX(n); }
};

TEST_F(RefinementCycles, TheStageOfTheProgramIsTheProfileCycle) {
  const Run_Stages s = Refinement_Run_Stages();
  ASSERT_TRUE(static_cast<bool>(s.LSQ_Cycles));
  Stage_Stub_Calls.clear();
  set_up_job("cycles_lamno3.pcr");
  ASSERT_EQ(Run_Arrays.Param.N_Refined, 5);
  observe_the_model();
  int no_final = 0;
  s.LSQ_Cycles(no_final, 3);
  EXPECT_TRUE(Stage_Stub_Calls.empty()) << Stage_Stub_Calls.front();
  EXPECT_EQ(no_final, 0);
  // The observed pattern is the model: nothing moves, the chi-square is 0
  // (up to single-precision rounding of the pattern) and the first cycle
  // converges.
  EXPECT_EQ(Refinement_LSQ_End, LSQ_End::Converged);
  EXPECT_EQ(Refinement_LSQ_State.Current_Cycle, 3);
  EXPECT_LT(Final_Run_Values.Final_Chi2, 1e-6f);
  EXPECT_EQ(Final_Run_Values.NP, 5);
  // The agreement sums know their point counts: 3296 points from 3.00 to
  // 167.75 degrees, the ends excluded, every computed point within reach of
  // a reflection; Rexp = 100 sqrt((N - P) / sum w y^2) with P = 5.
  const Pattern_Fit_Statistics_Type& st = Pattern_Fit_Statistics(1);
  EXPECT_EQ(st.N_Points, Profile_Cycle.Points_With_Range);
  EXPECT_EQ(st.N_Bragg_Points, Profile_Cycle.Points_With_Reflections);
  EXPECT_GT(st.N_Points, 3200);
  EXPECT_LT(st.N_Points, 3296);
  EXPECT_LE(st.N_Bragg_Points, st.N_Points);
  EXPECT_NEAR(st.all_points.Rexp, 100.0 * std::sqrt((st.N_Points - 5) / st.all_points.SumwYobsSQ),
              1e-4 * st.all_points.Rexp);
  EXPECT_GT(st.all_points.Rexp, 0.0f);
}

TEST_F(RefinementCycles, PerturbedModelReturnsToTheGeneratingValues) {
  set_up_job("cycles_lamno3.pcr");
  ASSERT_EQ(Run_Arrays.Param.N_Refined, 5);
  const Model truth = current();
  // the published a (5.7327 A) and La x (0.0482) of the control file
  ASSERT_NEAR(truth.a, 5.7327f, 1e-4f);
  ASSERT_NEAR(truth.x_la, 0.0482f, 1e-6f);
  observe_the_model();
  const double chi2_truth = Profile_Cycle.Chi2_Sum;

  struct Case {
    const char* what;
    Model start;
  };
  const Case cases[] = {
      {"all five moved", {truth.scale * 1.08f, truth.zero + 0.03f, truth.a + 0.004f, truth.x_la + 0.004f,
                          truth.b_la + 0.3f}},
      {"the other way", {truth.scale * 0.93f, truth.zero - 0.02f, truth.a - 0.003f, truth.x_la - 0.003f,
                         truth.b_la - 0.1f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set(c.start);
    int no_final = 0;
    Refinement_LSQ_Cycles(no_final, 15);
    EXPECT_EQ(no_final, 0);
    EXPECT_EQ(Refinement_LSQ_End, LSQ_End::Converged);
    const Model got = current();
    korv::Vec<float, 6> sigma{}, cell{};
    ASSERT_TRUE(Cell_From_Slots(1, sigma, cell, 1));
    // Each returns to its generating value within its e.s.d. (the pattern
    // is noise-free, so far closer than one e.s.d. is the rule), and the
    // start was many e.s.d.s away.
    const struct {
      const char* name;
      double got, want, start, esd;
    } rows[] = {
        {"scale", got.scale, truth.scale, c.start.scale, esd(2)},
        {"zero", got.zero, truth.zero, c.start.zero, esd(1)},
        {"a", cell(1), truth.a, c.start.a, sigma(1)},
        {"x(La)", got.x_la, truth.x_la, c.start.x_la, esd(4)},
        {"B(La)", got.b_la, truth.b_la, c.start.b_la, esd(5)},
    };
    for (const auto& r : rows) {
      EXPECT_GT(r.esd, 0.0) << r.name;
      EXPECT_LE(std::fabs(r.got - r.want), r.esd) << r.name << " " << r.got << " want " << r.want;
      EXPECT_GT(std::fabs(r.start - r.want), 5.0 * r.esd) << r.name;
    }
    EXPECT_NEAR(got.a, truth.a, sigma(1));
    // back at the model: the chi-square sum of the converged pass is that of
    // the generating values (0 up to rounding)
    EXPECT_LT(Refinement_LSQ_State.Chi2_Sum, chi2_truth + 1e-3 * Job.Patterns(1).NPTS);
    EXPECT_NEAR(Final_Run_Values.Final_Chi2, Refinement_LSQ_State.Chi2_Cycle, 1e-6f);
    EXPECT_EQ(Pcr_State.Current_Global_Chi2, Final_Run_Values.Final_Chi2) << "the chi2 the control file records";
    EXPECT_GT(Final_Run_Values.First_Chi2, 100.0f * Final_Run_Values.Final_Chi2 + 1.0f);
    // agreement indices accumulated for the results step
    EXPECT_LT(Pattern_Fit_Statistics(1).all_points.Rwp, 0.1f);
  }
}

// The model of the last cycle that describes no crystal: a refined metric
// no longer positive definite (A = 1/a^2 below zero), an edge gone to zero
// (A huge).  A refined scale at its floor of 1e-10 and a refined 2theta zero
// of any size are results the run ends normally with.  The job as it stands
// is physical.
TEST_F(RefinementCycles, ModelsOutOfThePhysicalRangeAreNamed) {
  set_up_job("cycles_lamno3.pcr");
  ASSERT_GE(Job.Patterns(1).Phase(1).Params.Numbers(Slot_Scale), 1);
  ASSERT_GE(Job.Patterns(1).Phase(1).Params.Numbers(Slot_Cell_A), 1);
  EXPECT_EQ(Model_Divergence(), "");
  Phase_Pattern_Params& pp = Job.Patterns(1).Phase(1).Params;
  const float scale = pp.Values(Slot_Scale), a = pp.Values(Slot_Cell_A);
  pp.Values(Slot_Scale) = 1.0e-10f;
  EXPECT_EQ(Model_Divergence(), "") << "a scale at its floor";
  pp.Values(Slot_Scale) = scale;
  for (const float metric : {-a, 1.0e12f}) {
    pp.Values(Slot_Cell_A) = metric;
    EXPECT_EQ(Model_Divergence(), "the cell of phase 1 in pattern 1 is not physical") << metric;
  }
  pp.Values(Slot_Cell_A) = a;
  EXPECT_EQ(Model_Divergence(), "");
  Refine_Pattern_Type& pat = Job.Patterns(1);
  ASSERT_GE(pat.Pattern_Numbers(Pattern_Slot_Zero), 1);
  const float zero = pat.Pattern_Values(Pattern_Slot_Zero);
  for (const float z : {-0.35f, 10.0f, -24.0f, 10.5f}) {
    pat.Pattern_Values(Pattern_Slot_Zero) = z;
    EXPECT_EQ(Model_Divergence(), "") << z;
  }
  pat.Pattern_Values(Pattern_Slot_Zero) = zero;
}

// Negative widths in a pattern: each kind has its warning followed by its
// own continue line (Gaussian first).  W = -5 deg^2 makes H^2 = U tan^2 + V
// tan + W < 0 at low angles (U 0.15, V -0.3: at most 0.15 + 5 below zero
// there); Y = -1 makes the Lorentzian width X tan + Y / cos < 0 there.
TEST_F(RefinementCycles, EachNegativeWidthKindHasItsOwnContinueLine) {
  set_up_job("cycles_lamno3.pcr");
  Phase_Pattern_Params& pp = Job.Patterns(1).Phase(1).Params;
  const std::string continue_line = " The program continue ... but check FWHM parameters next run!";
  const struct {
    float w, y;
    std::vector<std::string> warnings;
  } cases[] = {
      {-5.0f, -1.0f, {"GAUSSIAN", "LORENTZIAN"}},
      {-5.0f, 0.05f, {"GAUSSIAN"}},
      {0.2f, -1.0f, {"LORENTZIAN"}},
      {0.2f, 0.05f, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    SCOPED_TRACE(c.y);
    pp.Values(Slot_W) = c.w;
    pp.Values(Slot_Y) = c.y;
    std::vector<std::string> lines;
    Message_Sink = [&lines](std::string_view l) {
      if (l.find("W A R N I N G: negative") != std::string_view::npos || l.find("The program continue") != std::string_view::npos)
        lines.emplace_back(l);
    };
    Prepare_Refinement_Cycles();
    std::vector<Pattern_Chi2_Sum> sums;
    Compute_Powder_Patterns(0, 0, true, false, sums);
    Message_Sink = [](std::string_view) {};
    std::vector<std::string> want;
    for (const std::string& kind : c.warnings) {
      want.push_back(" W A R N I N G: negative " + kind + " FWHM somewhere in pattern:");
      want.push_back(continue_line);
    }
    ASSERT_EQ(lines.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) EXPECT_NE(lines[k].find(want[k]), std::string::npos) << lines[k];
  }
}

// At the end of the cycles of a pattern calculation (|Job| 2 or more, but
// not the refinement of electron data, Job 4) shown with |Ls2| 4, pattern
// 1's observed counts become its calculated pattern with the background,
// and the plot is drawn with them; any other job keeps its counts.
TEST_F(RefinementCycles, CalculatedPatternShownAsObservedAtTheEnd) {
  const struct {
    int job, ls2;
    bool shown;
  } cases[] = {{2, 4, true}, {3, -4, true}, {-2, 4, true}, {2, 0, false}, {1, 4, false}, {0, -4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job);
    SCOPED_TRACE(c.ls2);
    set_up_job("cycles_lamno3.pcr");
    Job.Patterns(1).Job = c.job;
    Job.Patterns(1).Ls2 = c.ls2;
    const int n = Job.Patterns(1).NPTS;
    ASSERT_GT(n, 100);
    std::vector<float> measured(static_cast<size_t>(n)), drawn;
    for (int j = 1; j <= n; ++j) measured[static_cast<size_t>(j - 1)] = Run_Arrays.Y(j, 1);
    // the plot takes the observed column as it stands when it is drawn
    Plot_Pattern shown;
    Plot_Source = [&]() -> const Plot_Pattern* {
      drawn.assign(&Run_Arrays.Y(1, 1), &Run_Arrays.Y(1, 1) + n);
      shown.x = std::span<const float>(&Run_Arrays.TXV(1, 1), static_cast<size_t>(n));
      shown.y_obs = std::span<const float>(drawn.data(), drawn.size());
      shown.y_calc = std::span<const float>(&Run_Arrays.YC(1, 1), static_cast<size_t>(n));
      return &shown;
    };
    int no_final = 0;
    Refinement_LSQ_Cycles(no_final, 1);
    Plot_Source = nullptr;
    EXPECT_EQ(no_final, 0);
    int differ = 0, peaks = 0, differ_drawn = 0;
    for (int j = 1; j <= n; ++j) {
      const size_t k = static_cast<size_t>(j - 1);
      const float calc = Run_Arrays.YC(j, 1) + Point_Background_Value(j, 1);
      const float want = c.shown ? calc : measured[k];
      if (Run_Arrays.Y(j, 1) != want) ++differ;
      if (c.shown && (drawn.size() != static_cast<size_t>(n) || drawn[std::min(k, drawn.size() - 1)] != calc))
        ++differ_drawn;
      if (std::fabs(calc - measured[k]) > 1.0f) ++peaks;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(differ_drawn, 0);
    EXPECT_GT(peaks, 100);  // the measured pattern is not the calculated one
  }
}

// A linear restraint of the job enters the cycles: B(La) held at its
// generating value by a restraint of sigma 0.001 leaves the refinement at
// the model, and the restraint's calculated value is the refined B(La).
TEST_F(RefinementCycles, LinearRestraintsEnterTheCycles) {
  set_up_job("cycles_lamno3.pcr");
  const Model truth = current();
  observe_the_model();
  Linear_Restraint_Type r;
  r.N_Coef = 1;
  r.Coef(1) = 1.0f;
  r.Param(1) = 5;  // B(La)
  r.Value = truth.b_la;
  r.Sigma = 0.001f;
  Job.Options.Linear_Restraints.assign(1, r);
  Job.Options.NLI = 1;
  Model start = truth;
  start.b_la += 0.3f;
  start.scale *= 1.05f;
  set(start);
  int no_final = 0;
  Refinement_LSQ_Cycles(no_final, 15);
  EXPECT_EQ(Refinement_LSQ_End, LSQ_End::Converged);
  EXPECT_NEAR(current().b_la, truth.b_la, esd(5));
  EXPECT_NEAR(current().scale, truth.scale, esd(2));
  // computed at the values of the converged cycle, before its last shift,
  // which convergence bounds by Eps (0.1) times the e.s.d.
  EXPECT_NEAR(Job.Options.Linear_Restraints[0].Calc, current().b_la, 0.1f * esd(5));
  EXPECT_NE(Job.Options.Linear_Restraints[0].Calc, 0.0f);
}

// The A-type magnetic phase of LaMnO3 (cycles_lamno3_magnetic.pcr): Mn3+ on
// 4b, (0,0,1/2) and (1/2,0,0) with +m, (0,1/2,1/2) and (1/2,1/2,0) with -m,
// m = 3.87 Bohr magnetons along a.  By hand F_M = p f(s) sum_j m_j
// exp(2 pi i h.r_j): 4 p f m for (010), -4 p f m for (111), 0 for (100),
// (001), (110), (011) and (020); only the part of M perpendicular to Q
// scatters, |M_perp|^2 = |M|^2 (1 - (h/a)^2 / |Q|^2) (Halpern & Johnson,
// Phys. Rev. 55 (1939) 898).  f is the <j0> of Mn3+, International Tables C,
// Table 4.4.5.1.
constexpr double Mn3_j0[7] = {0.4198, 14.2829, 0.6054, 5.4689, 0.9241, -0.0088, -0.9498};
constexpr double P_mag = 0.26954200863838196;  // 10^-12 cm per Bohr magneton

double hand_perp2(int h, int k, int l, double m, double amp) {
  const double a = 5.7327, b = 7.67381, c = 5.53544;
  const double q2 = h * h / (a * a) + k * k / (b * b) + l * l / (c * c);
  const double s2 = q2 / 4.0;
  const double f = Mn3_j0[0] * std::exp(-Mn3_j0[1] * s2) + Mn3_j0[2] * std::exp(-Mn3_j0[3] * s2) +
                   Mn3_j0[4] * std::exp(-Mn3_j0[5] * s2) + Mn3_j0[6];
  return std::pow(amp * P_mag * f * m, 2) * (1.0 - h * h / (a * a) / q2);
}

// The set-up gives the magnetic kernel its operators: the magnetic phase's
// reflections carry |M_perp|^2 where the order puts it, and the computed
// pattern has the magnetic (010) peak that the nuclear phase forbids.
TEST_F(RefinementCycles, MagneticPhaseContributesWhereItsOrderPutsIt) {
  set_up_job("cycles_lamno3_magnetic.pcr");
  ASSERT_EQ(Job.Options.Nph, 2);
  ASSERT_EQ(std::abs(Job.Phases(2).Jbt), 1);
  Prepare_Refinement_Cycles();
  std::vector<Pattern_Chi2_Sum> sums;
  Compute_Powder_Patterns(0, 0, true, false, sums);
  const Refine_Pattern_Type& pat = Job.Patterns(1);
  const int n1 = pat.Phase(1).Phase_Ref_Count, n2 = pat.Phase(2).Phase_Ref_Count;
  ASSERT_GT(n2, 0);
  const double m = 3.87;
  const struct {
    int h, k, l;
    double amp;  // |F_M| / (p f m) by hand
  } rows[] = {{0, 1, 0, 4}, {1, 1, 1, 4}, {0, 1, 2, 4}, {2, 1, 0, 4}, {1, 0, 0, 0},
              {0, 0, 1, 0}, {1, 1, 0, 0}, {0, 1, 1, 0}, {0, 2, 0, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.h << r.k << r.l);
    int found = 0;
    double got = -1.0;
    for (int u = 1; u <= n1 + n2; ++u) {  // the list is ordered by position over both phases
      const Reflection_Code_Parts c = Unpack_Reflection_Code(Run_Arrays.IREFS(u, 1));
      if (c.phase != 2 || std::abs(c.h) != r.h || std::abs(c.k) != r.k || std::abs(c.l) != r.l) continue;
      ++found;
      got = Run_Arrays.Mag_Int(u, 1);
    }
    ASSERT_EQ(found, 1);
    const double want = hand_perp2(r.h, r.k, r.l, m, r.amp);
    EXPECT_NEAR(got, want, 1e-3 * want + 1e-6);
  }
  EXPECT_GT(hand_perp2(0, 1, 0, m, 4), 15.0);  // (4 x 0.2695 x 0.97 x 3.87)^2 = 16.4
  // The (010) peak near 11.5 degrees: only the magnetic phase puts
  // intensity there (0k0 with k odd is absent in P n m a).
  float peak = 0.0f, elsewhere = 0.0f;
  for (int j = 1; j <= pat.NPTS; ++j) {
    const float x = Run_Arrays.TXV(j, 1), y = Run_Arrays.YC(j, 1);
    if (x > 11.0f && x < 12.0f) peak = std::max(peak, y);
    if (x > 8.0f && x < 10.5f) elsewhere = std::max(elsewhere, y);
  }
  EXPECT_GT(peak, 100.0f * std::max(elsewhere, 1e-3f));
}

// The moment is refined in the cycles: an engine-computed pattern of the
// nuclear and magnetic model, the moment started at 3.0 and the scale
// moved, returns to 3.87 within its e.s.d.
TEST_F(RefinementCycles, MomentReturnsToItsGeneratingValue) {
  set_up_job("cycles_lamno3_magnetic.pcr");
  ASSERT_EQ(Run_Arrays.Param.N_Refined, 6);
  Refine_Atom_Type& mn = Job.Atoms(Job.Phases(1).Nat + 1);
  ASSERT_EQ(mn.Numbers(6), 6);
  const Model truth = current();
  observe_the_model();
  Model start = truth;
  start.scale *= 1.06f;
  set(start);
  // the magnetic phase's scale has the nuclear one's code: the same start
  Job.Patterns(1).Phase(2).Params.Values(Slot_Scale) = start.scale;
  mn.Values(6) = 3.0f;
  int no_final = 0;
  Refinement_LSQ_Cycles(no_final, 15);
  EXPECT_EQ(no_final, 0);
  EXPECT_EQ(Refinement_LSQ_End, LSQ_End::Converged);
  const float sig = esd(6);
  EXPECT_GT(sig, 0.0f);
  EXPECT_LE(std::fabs(mn.Values(6) - 3.87f), sig) << mn.Values(6);
  EXPECT_GT(3.87f - 3.0f, 5.0f * sig);
  EXPECT_LE(std::fabs(current().scale - truth.scale), esd(2));
  EXPECT_FLOAT_EQ(Job.Patterns(1).Phase(2).Params.Values(Slot_Scale), current().scale);
}

// Rows of the matrix block that follows the header line starting with
// head in the listing: n values and the vector element each.
std::vector<std::vector<double>> matrix_block(const std::string& listing, const std::string& head, int n) {
  std::vector<std::string> lines;
  for (size_t a = 0, b; a < listing.size(); a = b + 1) {
    b = listing.find('\n', a);
    if (b == std::string::npos) b = listing.size();
    lines.push_back(listing.substr(a, b - a));
  }
  std::vector<std::vector<double>> rows;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(head, 0) != 0) continue;
    for (size_t r = i + 2; r < lines.size() && static_cast<int>(rows.size()) < n; ++r) {
      std::vector<double> row;
      for (int j = 0; j < n; ++j) row.push_back(std::stod(lines[r].substr(static_cast<size_t>(10 * j), 10)));
      row.push_back(std::stod(lines[r].substr(static_cast<size_t>(10 * n), 14)));
      rows.push_back(row);
    }
    break;
  }
  return rows;
}

TEST_F(RefinementCycles, MatrixListingsAroundTheRestraints) {
  set_up_job("cycles_lamno3.pcr");
  const Model truth = current();
  observe_the_model();
  Linear_Restraint_Type r;
  r.N_Coef = 1;
  r.Coef(1) = 1.0f;
  r.Param(1) = 5;  // B(La)
  r.Value = truth.b_la;
  r.Sigma = 0.001f;
  Job.Options.Linear_Restraints.assign(1, r);
  Job.Options.NLI = 1;
  Model start = truth;
  start.scale *= 1.05f;
  set(start);
  Job.Options.Mat = 3;
  int no_final = 0;
  Refinement_LSQ_Cycles(no_final, 1);
  const int n = Run_Arrays.Param.N_Refined;
  ASSERT_EQ(n, 5);
  const std::string out = io::memory_contents(7);
  const auto before = matrix_block(out, " => LSQ matrix and vector before applying restraints and inversion at cycle:", n);
  const auto after = matrix_block(out, " => LSQ matrix and vector before inversion at cycle:", n);
  ASSERT_EQ(before.size(), 5u);
  ASSERT_EQ(after.size(), 5u);
  // The upper triangle alone is filled before the solution; the restraint
  // adds chi2 / sigma^2 = chi2 x 1e6 to the diagonal of B(La) and nothing
  // else.
  const double chi2 = Refinement_LSQ_State.Chi2_First;
  for (int i = 0; i < n; ++i) {
    EXPECT_GT(before[i][i], 0.0) << i;
    for (int j = 0; j < i; ++j) EXPECT_EQ(before[i][j], 0.0) << i << " " << j;
    for (int j = 0; j <= n; ++j) {
      if (i != 4 || j != 4) {
        EXPECT_EQ(after[i][j], before[i][j]) << i << " " << j;
      }
    }
  }
  EXPECT_NEAR(after[4][4] - before[4][4], chi2 * 1.0e6, 0.01 * chi2 * 1.0e6);

  // Mat 2: the diagonal after the restraints, eight entries to a line.
  io::close_unit(7);
  io::close_unit(8);
  set_up_job("cycles_lamno3.pcr");
  observe_the_model();
  Job.Options.Linear_Restraints.assign(1, r);
  Job.Options.NLI = 1;
  set(start);
  Job.Options.Mat = 2;
  Refinement_LSQ_Cycles(no_final, 1);
  const std::string out2 = io::memory_contents(7);
  const size_t at = out2.find(" => Diagonal of LSQ matrix before inversion at cycle:    1");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(out2.find(" => LSQ matrix and vector"), std::string::npos);
  const size_t row = out2.find('\n', out2.find('\n', at) + 1) + 1;
  const std::string line = out2.substr(row, out2.find('\n', row) - row);
  ASSERT_EQ(line.size(), 13u * 5u);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(std::stoi(line.substr(static_cast<size_t>(13 * i), 3)), i + 1);
    // G9.2: two significant digits, whatever the size of the element.
    EXPECT_NEAR(std::stod(line.substr(static_cast<size_t>(13 * i + 4), 9)), after[i][i], 0.05 * after[i][i]) << i;
  }
}

TEST_F(RefinementCycles, ViewerFilesFollowTheCycles) {
  set_up_job("cycles_lamno3.pcr");
  const Model truth = current();
  observe_the_model();
  Model start = truth;
  start.x_la += 0.004f;
  set(start);
  Job.Patterns(1).Ls2 = 5;
  fs::remove("job1.lvs");
  int no_final = 0;
  Refinement_LSQ_Cycles(no_final, 2);
  ASSERT_TRUE(fs::exists("job1.lvs"));
  // The file of the last cycle is the structure the cycles left.
  io::OpenSpec how;
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  ASSERT_EQ(io::open_unit(140, "direct.lvs", how), 0);
  EXPECT_EQ(Write_LVS_File(1, 0, 140, 0), 0);
  io::close_unit(140);
  const auto cycle_file = korv::test::read_lines("job1.lvs");
  EXPECT_FALSE(cycle_file.empty());
  EXPECT_EQ(cycle_file, korv::test::read_lines("direct.lvs"));
  EXPECT_FALSE(io::unit_connected(131));
}

TEST_F(RefinementCycles, CycleViewerFilesPairMagneticPhases) {
  // Phase 2 (magnetic) is named in phase 1's name: it joins job1.lvs; phase
  // 3 (magnetic, not named) and phase 4 (profile matching) get their own.
  Job = Job_Model_Type{};
  ASSERT_TRUE(Create_Job_Model(Job, 1, 4, 0));
  Job.Options.Nph = 4;
  const int jbt[] = {0, 1, 5, 2};
  for (int k = 1; k <= 4; ++k) {
    Job.Phases(k).Jbt = jbt[k - 1];
    Job.Phases(k).Nat = 0;
    korv::set_text(Job.Phases(k).Phase_Name, "Phase");
  }
  korv::set_text(Job.Phases(1).Phase_Name, "Nuclear magph2 ");
  Output_Hooks = Default_Final_Output_Hooks();
  Final_Output_Stub_Calls.clear();
  Write_Cycle_Viewer_Files();
  EXPECT_TRUE(fs::exists("job1.lvs"));
  EXPECT_FALSE(fs::exists("job2.lvs"));
  EXPECT_TRUE(fs::exists("job3.lvs"));
  EXPECT_TRUE(fs::exists("job4.lvs"));
  // Both magnetic phases were written with their magnetic sections, phase 2
  // into the file of phase 1.
  EXPECT_TRUE(Final_Output_Stub_Calls.empty());
  const auto first = korv::test::read_lines("job1.lvs");
  EXPECT_EQ(std::count(first.begin(), first.end(), "{"), 1);
  const auto third = korv::test::read_lines("job3.lvs");
  ASSERT_FALSE(third.empty());
  EXPECT_EQ(third.back(), "}");
  for (int k = 1; k <= 4; ++k) EXPECT_FALSE(io::unit_connected(130 + k)) << k;
}

// A profile-matching phase of constant scale with atoms (Jbt 2) starts every
// reflection from |F|^2 of its atoms divided by the phase's scale: FF x scale
// is the same |F|^2 at every scale.  A scale of 0 keeps |F|^2 itself (the
// same FF as at a scale of 1).
TEST_F(RefinementCycles, ProfileMatchingWithAtomsStartsFromStructureOverScale) {
  std::string pcr = korv::test::read_file(fixture("cycles_lamno3.pcr"));
  const std::string phase_line = "   4   0   0 0.0 0.0 1.0   0   0";
  const std::string scale_line = "   1.5000       0.00000";
  ASSERT_NE(pcr.find(phase_line), std::string::npos);
  ASSERT_NE(pcr.find(scale_line), std::string::npos);
  pcr.replace(pcr.find(phase_line), phase_line.size(), "   4   0   0 0.0 0.0 1.0   2   0");
  const auto first_intensities = [&](const char* scale) {
    std::string text = pcr;
    text.replace(text.find(scale_line), scale_line.size(), std::string(scale) + "       0.00000");
    run_test::Reset_Run_State([](std::string_view) {});
    run_test::Set_Up_Job_Text(text);
    EXPECT_EQ(Job.Phases(1).Jbt, 2);
    Prepare_Refinement_Cycles();
    std::vector<float> ff;
    const int n = Job.Patterns(1).Phase(1).Phase_Ref_Count;
    for (int r = 1; r <= n; ++r) ff.push_back(Run_Arrays.FF(r, 1));
    return ff;
  };
  const std::vector<float> at_one = first_intensities("   1.0000");
  ASSERT_GT(at_one.size(), 50u);
  EXPECT_GT(*std::max_element(at_one.begin(), at_one.end()), 1.0f);
  const struct {
    const char* text;
    float scale;  // the divisor of |F|^2
  } cases[] = {{"   1.5000", 1.5f}, {"   0.0010", 0.001f}, {"   4.0000", 4.0f}, {"   0.0000", 1.0f}};
  for (const auto& c : cases) {
    const std::vector<float> ff = first_intensities(c.text);
    ASSERT_EQ(ff.size(), at_one.size()) << c.text;
    int off = 0;
    for (size_t r = 0; r < ff.size(); ++r)
      if (std::fabs(ff[r] * c.scale - at_one[r]) > 1e-4f * std::max(at_one[r], 1.0f)) ++off;
    EXPECT_EQ(off, 0) << "scale " << c.text << ": first FF x scale differs from |F|^2 (" << ff[0] << " against "
                      << at_one[0] << ")";
  }
}

// Cycles that stop on a chi-square that is not a number still reach the
// final output: its control file goes to job.new with the three warnings,
// and a model that is no longer finite is refused on the screen and in the
// listing, never left unsaid.
TEST_F(RefinementCycles, ChiSquareNotANumberReachesTheFinalControlFile) {
  struct Case {
    const char* what;
    bool model_not_finite;
  };
  for (const Case& c : {Case{"an observed point not a number", false}, Case{"B(La) not a number", true}}) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> shown;
    run_test::Reset_Run_State([&](std::string_view l) { shown.emplace_back(l); });
    Abnormal_Run_Ends = 0;
    fs::remove("job.new");
    set_up_job("cycles_lamno3.pcr");
    const std::string pcr_before = korv::test::read_file("job.pcr");
    observe_the_model();
    if (c.model_not_finite) {
      Model m = current();
      m.b_la = std::numeric_limits<float>::quiet_NaN();
      set(m);
    } else {
      Run_Arrays.Y(Job.Patterns(1).NPTS / 2, 1) = std::numeric_limits<float>::quiet_NaN();
    }
    Job.Options.Pcr = 1;
    int no_final = 0;
    Refinement_LSQ_Cycles(no_final, 3);
    EXPECT_EQ(Refinement_LSQ_End, LSQ_End::Non_Finite_Chi2);
    EXPECT_EQ(no_final, 0);  // the final output runs
    EXPECT_TRUE(std::isnan(Final_Run_Values.Final_Chi2));
    EXPECT_EQ(Abnormal_Run_Ends, 1);  // the run still ends as a failure
    shown.clear();
    const bool written = Final_Control_File();
    EXPECT_EQ(Job.Options.Pcr, 2);
    const auto has = [&](const std::string& text) {
      return std::any_of(shown.begin(), shown.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has(" W A R N I N G!"));
    EXPECT_TRUE(has(" Current parameters not saved to the current PCR file: final(Chi2) > 1.2*initial(Chi2)"));
    EXPECT_TRUE(has(" Current parameters are saved in a file of extension NEW"));
    EXPECT_EQ(korv::test::read_file("job.pcr"), pcr_before);
    const std::string refused = "Control file job.new not written: a value is not a finite number";
    const std::string listing = io::memory_contents(7);
    if (c.model_not_finite) {
      EXPECT_FALSE(written);
      EXPECT_FALSE(fs::exists("job.new"));
      EXPECT_TRUE(has(refused));
      EXPECT_TRUE(has("La1")) << "the line refused is shown";
      EXPECT_NE(listing.find(refused), std::string::npos) << listing.substr(listing.size() > 2000 ? listing.size() - 2000 : 0);
    } else {
      EXPECT_TRUE(written);
      ASSERT_TRUE(fs::exists("job.new"));
      EXPECT_FALSE(has(refused));
      // the file written reads back, with the values of the last cycle
      const float b_la = current().b_la;
      korv::set_text(Control_File_Code, "job");
      korv::test::write_file("job.pcr", korv::test::read_file("job.new"));
      Job = Job_Model_Type{};
      Open_File_By_Code(1, 1, 1);
      Read_Control_File();
      io::close_unit(1);
      EXPECT_EQ(korv::FindFMT_Error_Code, 0);
      EXPECT_NEAR(Job.Atoms(1).Values(4), b_la, 1e-5f);
    }
    run_test::End_Run_State();
  }
}

}  // namespace refine_run_cycles_test
