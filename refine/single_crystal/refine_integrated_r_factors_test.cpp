#include "refine_integrated_r_factors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_integrated_intensities.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_run_plot.h"
#include "refine_shell_state.h"
#include "refine_small_job_test_fixture.h"
#include "refine_sx_least_squares.h"

namespace refine {
namespace refine_integrated_r_factors_test {

constexpr int MaxR = 8;

struct Obs {
  float fo, sig, ff;
  int icod;
};

// One phase of observations in the top slots, calculated values FF with
// CORR 1 and scale 2 (Ic = 2 FF); the reader's sums over the counted ones.
struct R_Job : ::testing::Test {
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(small_job_test::Allocate_Small_Job({.max_reflections = MaxR}));
    Job.Patterns(1).Phase(1).Irf = 4;
    Job.Patterns(1).Phase(1).RMub = 1.0f;
    Job.Patterns(1).Phase(1).RMua = 1.0f;
    Job.Phases(1).Jbt = 2;  // F^2 given: the least-squares pass keeps FF
    Job.Patterns(1).Phase(1).Params.Values(1) = 2.0f;
    for (int u : {7, 8}) korv::io::open_unit_memory(u);
    Message_Unit = 6;
    Message_Sink = [](std::string_view) {};
  }
  void TearDown() override {
    for (int u : {7, 8}) korv::io::close_unit(u);
    Message_Sink = nullptr;
    Deallocate_Run_Arrays();
  }
  static void load(std::initializer_list<Obs> obs) { load(std::vector<Obs>(obs)); }
  static void load(const std::vector<Obs>& obs) {
    Phase_Pattern_Type& st = Job.Phases(1).Pattern(1);
    st.Int_NRef = static_cast<int>(obs.size());
    st.SumF2 = st.SumF = 0.0f;
    st.Int_NObs = 0;
    int g = MaxR;
    for (const Obs& o : obs) {
      Run_Arrays.IREFS(g, 1) = Pack_Reflection_Code(1, 0, MaxR - g, 1, 1);
      Run_Arrays.FOBS(g, 1) = o.fo;
      Run_Arrays.SIGM(g, 1) = o.sig;
      Run_Arrays.FF(g, 1) = o.ff;
      Run_Arrays.CORR(g, 1) = 1.0f;
      Run_Arrays.ICOD(g, 1) = o.icod;
      if (o.icod != 0 && o.fo >= o.sig) {
        ++st.Int_NObs;
        st.SumF2 += o.fo;
        st.SumF += std::sqrt(o.fo);
      }
      --g;
    }
  }
};

// A cluster -1, -1, 120 is compared once with the sum of its three values;
// an observation below n sigma and one of code 0 are not counted.
TEST_F(R_Job, ClustersComparedOnceAndExclusions) {
  Job.Patterns(1).Iwg = 0;
  load({{-1.0f, 1.0f, 20.0f, 1}, {-1.0f, 1.0f, 15.0f, 1}, {120.0f, 4.0f, 30.0f, 1},  // Ic = 130
        {0.5f, 1.0f, 5.0f, 1},                                                       // below n sigma
        {50.0f, 2.0f, 40.0f, 0},                                                     // code 0
        {64.0f, 2.0f, 18.0f, 1}});                                                   // Ic = 36
  const Integrated_R_Type r = Integrated_R_Factors(1, 1, 0);
  EXPECT_EQ(r.N_eff, 2);
  EXPECT_NEAR(r.RF2, 100.0 * (10.0 + 28.0) / 184.0, 1e-4);
  EXPECT_NEAR(r.RF, 100.0 * (std::abs(std::sqrt(120.0) - std::sqrt(130.0)) + 2.0) / (std::sqrt(120.0) + 8.0), 1e-4);
  const double chi = 100.0 / 16.0 + 784.0 / 4.0;
  EXPECT_NEAR(r.Chi2, chi / 2.0, 1e-3);
  EXPECT_NEAR(r.RF2w, 100.0 * std::sqrt(chi / (14400.0 / 16.0 + 4096.0 / 4.0)), 1e-3);
  EXPECT_NEAR(r.Max_Dif_Sig, 28.0 / 2.0, 1e-5);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Phase(1).R_Bragg, r.RF2);
  EXPECT_FLOAT_EQ(Job.Phases(1).Pattern(1).Chi2_Int, r.Chi2);
  EXPECT_NE(korv::io::memory_contents(7).find(" =>  N_eff Reflect.:      2 with I >  1.00 sigma"), std::string::npos)
      << korv::io::memory_contents(7);
}

// Unit weights: RF2w is the unweighted 100 sqrt(sum D^2 / sum Fo^2); the
// modified scheme of the agreement factors takes 0.04 P^2 (Fo 100, Ic 70,
// sigma 5: P = 80, V = 25 + 0.04 * 80^2 = 281), where the cycles fit
// 25 + 0.01 * 80^2 = 89.
TEST_F(R_Job, WeightSchemesOfTheAgreementFactors) {
  load({{100.0f, 5.0f, 35.0f, 1}, {40.0f, 2.0f, 25.0f, 1}});
  Job.Phases(1).Pattern(1).Mean_Variance = 14.5f;
  Job.Patterns(1).Iwg = 1;
  Integrated_R_Type r = Integrated_R_Factors(1, 1, 2);
  EXPECT_NEAR(r.RF2w, 100.0 * std::sqrt((900.0 + 100.0) / (10000.0 + 1600.0)), 1e-3);
  load({{100.0f, 5.0f, 35.0f, 1}});
  Job.Patterns(1).Iwg = 2;
  r = Integrated_R_Factors(1, 1, 2);
  EXPECT_NEAR(r.Chi2, 900.0 / 281.0, 1e-4);
  EXPECT_NEAR(SX_Intensities_LSQ(1, 2, false).Chi2, 900.0 / 89.0, 1e-4);
}

// The variance of a counted observation stands as the scheme gives it, however
// small; only one that vanishes or is negative is held at 1e-10.  Fo = 1,
// Ic = 2 FF = 1.002 (D^2 = 4e-6): sigma 1e-6 gives chi2 = 4e-6 / 1e-12 = 4e6;
// scheme 3 with d = -1 (V = 1 - 1 = 0) gives 4e-6 / 1e-10 = 4e4, with d = 3
// (V = 1 + 3 = 4) 1e-6.
TEST_F(R_Job, SmallVariancesStandAndOnlyVanishingOnesAreHeld) {
  struct Case {
    const char* what;
    int iwg;
    float sig, d;
    double chi2;
  } cases[] = {
      {"sigma 1e-6", 0, 1.0e-6f, 0.0f, 4.0e6},
      {"scheme 3, V = 0", 3, 1.0f, -1.0f, 4.0e4},
      {"scheme 3, V = 4", 3, 1.0f, 3.0f, 1.0e-6},
  };
  for (const Case& c : cases) {
    load({{1.0f, c.sig, 0.501f, 1}});
    Job.Patterns(1).Phase(1).RMub = 0.0f;
    Job.Patterns(1).Iwg = c.iwg;
    auto& w = Job.Patterns(1).WGHT.Par;
    for (int i = 1; i <= 6; ++i) w(i) = 0.0f;
    w(4) = c.d;
    const Integrated_R_Type r = Integrated_R_Factors(1, 1, 2);
    EXPECT_EQ(r.N_eff, 1) << c.what;
    const double d2 = (1.0 - 2.0 * 0.501f) * (1.0 - 2.0 * 0.501f);
    EXPECT_NEAR(r.Chi2 / c.chi2, d2 / 4.0e-6, 1e-3) << c.what;
  }
}

// A calculation job: every observation takes its calculated value, RF2 = 0.
TEST_F(R_Job, CalculationJobComparesItsOwnValues) {
  Job.Options.Cry = 4;
  load({{100.0f, 5.0f, 35.0f, 1}, {40.0f, 2.0f, 25.0f, 1}});
  const Integrated_R_Type r = Integrated_R_Factors(1, 1, 0);
  EXPECT_FLOAT_EQ(Run_Arrays.FOBS(MaxR, 1), 70.0f);
  EXPECT_EQ(r.RF2, 0.0f);
  EXPECT_EQ(r.Max_Dif_Sig, 0.0f);
  // a calculated value that single precision cannot hold (2 x 0.3 x 35.1)
  // is still compared with itself
  load({{100.0f, 5.0f, 35.1f, 1}, {40.0f, 2.0f, 25.3f, 1}});
  for (int g : {MaxR, MaxR - 1}) Run_Arrays.CORR(g, 1) = 0.3f;
  const Integrated_R_Type q = Integrated_R_Factors(1, 1, 0);
  EXPECT_EQ(q.RF2w, 0.0f);
  EXPECT_EQ(q.Chi2, 0.0f);
  EXPECT_EQ(q.Max_Dif_Sig, 0.0f);
}

// A calculation job's pass: the observations take their calculated values
// and every phase writes the job's .int file, each call replacing it: after
// a pass over two phases it holds the second phase's reflection alone, and
// no file of its own is left for either phase.
TEST_F(R_Job, CalculationPassLeavesTheLastPhasesFile) {
  Deallocate_Run_Arrays();
  ASSERT_NO_FATAL_FAILURE(small_job_test::Allocate_Small_Job({.phases = 2, .max_reflections = MaxR}));
  Job.Options.Cry = 4;
  for (int ph = 1; ph <= 2; ++ph) {
    Job.Patterns(1).Phase(ph).Irf = 4;
    Job.Patterns(1).Phase(ph).RMub = 1.0f;
    Job.Patterns(1).Phase(ph).RMua = 1.0f;
    Job.Phases(ph).Jbt = 2;
    Job.Patterns(1).Phase(ph).Params.Values(1) = 2.0f;
  }
  // phase 1: (1 0 0) FF 35 and (1 0 1) FF 25; phase 2 below it: (2 0 0) FF 10
  load({{0.0f, 0.1f, 35.0f, 1}, {0.0f, 0.1f, 25.0f, 1}});
  Run_Arrays.IREFS(MaxR - 2, 1) = Pack_Reflection_Code(2, 0, 0, 1, 2);
  Run_Arrays.FF(MaxR - 2, 1) = 10.0f;
  Run_Arrays.SIGM(MaxR - 2, 1) = 0.1f;
  Run_Arrays.CORR(MaxR - 2, 1) = 1.0f;
  Run_Arrays.ICOD(MaxR - 2, 1) = 1;
  Job.Phases(2).Pattern(1).Int_NRef = 1;
  const std::string code = std::string("sx_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  korv::set_text(Control_File_Code, code);
  ASSERT_EQ(SX_Calculation_Pass(1), 0);
  EXPECT_FLOAT_EQ(Run_Arrays.FOBS(MaxR, 1), 70.0f);
  EXPECT_FLOAT_EQ(Run_Arrays.FOBS(MaxR - 2, 1), 20.0f);
  const std::vector<std::string> lines = korv::test::read_lines(code + ".int");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "   2   0   0      20.0000       0.1000  1  1.0000  0.0000");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.size() == 57 && l.rfind("   ", 0) == 0; }), 1);
  for (const char* other : {"_1_1.int", "_2_1.int"}) EXPECT_FALSE(std::filesystem::exists(code + other)) << other;
}

// The final call lists every closing observation and writes the badly
// fitted ones (|Dif/sig| above 0.6 of the largest) to the bad-reflection
// file; a second phase writes its own file.
TEST_F(R_Job, FinalListingAndBadReflections) {
  Job.Patterns(1).Iwg = 0;
  // Dif/sig: (100 - 80)/5 = 4, (64 - 60)/2 = 2, (30 - 28)/1 = 2, (90 - 76)/4 = 3.5
  load({{100.0f, 5.0f, 40.0f, 1}, {64.0f, 2.0f, 30.0f, 1}, {30.0f, 1.0f, 14.0f, 1}, {90.0f, 4.0f, 38.0f, 1},
        {0.5f, 1.0f, 5.0f, 1}});
  const std::string code = std::string("sx_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  korv::set_text(Control_File_Code, code);
  Integrated_R_Factors(1, 1, 0);  // the cycles' pass
  Integrated_R_Factors(1, 1, 1);
  const std::string out = korv::io::memory_contents(7);
  EXPECT_NE(out.find("   1   0   0   0     1     100.0000      80.0000        0.0000        4.0000     1.00000     "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" Excl"), std::string::npos);
  const std::string bad = korv::test::read_file(code + "_bad_refl.hkl");
  EXPECT_NE(bad.find("   1   0   0   0     1     100.0000      80.0000        4.0000"), std::string::npos) << bad;
  EXPECT_NE(bad.find("   1   0   3   0     1      90.0000      76.0000        3.5000"), std::string::npos) << bad;
  EXPECT_EQ(bad.find("   1   0   1   0"), std::string::npos) << bad;  // 2 < 0.6 * 4
  EXPECT_EQ(bad.find("   1   0   4   0"), std::string::npos) << bad;  // not counted
}

// A cluster -1, -1, 120 (Ic = 2 (20 + 15 + 30) = 130): the closing line's
// F2cal column shows its own calculated value 2 x 30 = 60, its Dif/sig the
// cluster's (120 - 130)/4 = -2.5, and no line of its own counts the members.
TEST_F(R_Job, ClosingLineShowsItsOwnCalculatedValue) {
  Job.Patterns(1).Iwg = 0;
  load({{-1.0f, 1.0f, 20.0f, 1}, {-1.0f, 1.0f, 15.0f, 1}, {120.0f, 4.0f, 30.0f, 1}, {64.0f, 2.0f, 18.0f, 1}});
  korv::set_text(Control_File_Code,
                 std::string("sx_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  Integrated_R_Factors(1, 1, 1);
  const std::string out = korv::io::memory_contents(7);
  EXPECT_NE(out.find("   1   0   2   0     1     120.0000      60.0000        0.0000       -2.5000"), std::string::npos)
      << out;
  EXPECT_NE(out.find("   1   0   3   0     1      64.0000      36.0000"), std::string::npos) << out;
  EXPECT_EQ(out.find("fitted as cluster members"), std::string::npos) << out;
}

// No counted observation: the factors are 0, not NaN, with a warning.
TEST_F(R_Job, NothingCountedGivesZeroFactors) {
  load({{0.5f, 1.0f, 5.0f, 1}});
  std::vector<std::string> screen;
  Message_Sink = [&screen](std::string_view l) { screen.emplace_back(l); };
  const Integrated_R_Type r = Integrated_R_Factors(1, 1, 1, 5);
  ASSERT_FALSE(screen.empty());
  EXPECT_NE(screen[0].find("no more observations than refined atom parameters"), std::string::npos);
  EXPECT_EQ(r.N_eff, 0);
  EXPECT_EQ(r.RF2, 0.0f);
  EXPECT_EQ(r.RF2w, 0.0f);
  EXPECT_EQ(r.Chi2, 0.0f);
  EXPECT_NE(korv::io::memory_contents(8).find("     R-Factors and Chi2 for Integrated Intensity Pattern #  1"),
            std::string::npos);
}

// The plot of an integrated pattern (Ls2 4): one point per counted
// observation in the order visited, x = sin(theta)/lambda, the observed
// value and the cluster's calculated sum; the shown pattern takes their
// count and is drawn.  Without Ls2 4, or with Ipr < 0, nothing is fed.
TEST_F(R_Job, PlotTakesTheCountedObservations) {
  Job.Patterns(1).Iwg = 0;
  load({{-1.0f, 1.0f, 20.0f, 1}, {-1.0f, 1.0f, 15.0f, 1}, {120.0f, 4.0f, 30.0f, 1},  // Ic = 130
        {0.5f, 1.0f, 5.0f, 1},                                                       // below n sigma
        {50.0f, 2.0f, 40.0f, 0},                                                     // code 0
        {64.0f, 2.0f, 18.0f, 1}});                                                   // Ic = 36
  for (int g = 1; g <= MaxR; ++g) Run_Arrays.REFS(g, 4, 1) = 0.05f * static_cast<float>(g);
  Refine_Pattern_Type& pat = Job.Patterns(1);
  pat.NPTS = 0;
  // the main window's view of pattern 1, as the windowed program builds it
  Plot_Pattern view;
  view.Integrated = true;
  int drawn = 0;
  Plot_Source = [&view, &pat]() -> const Plot_Pattern* {
    const auto n = static_cast<size_t>(pat.NPTS);
    view.x = std::span<const float>(Run_Arrays.TXV.data(), n);
    view.y_obs = std::span<const float>(Run_Arrays.Y.data(), n);
    view.y_calc = std::span<const float>(Run_Arrays.YC.data(), n);
    return &view;
  };
  Plot_Drawer = [&drawn](const Plot_Picture& pic) {
    ++drawn;
    ASSERT_EQ(pic.obs_x.size(), 2u);
    EXPECT_FLOAT_EQ(pic.calc_y[0], 130.0f);
  };
  for (const auto& [ls2, ipr, points] : {std::tuple{0, 0, 0}, {4, -1, 0}, {4, 0, 2}, {4, 1, 2}}) {
    SCOPED_TRACE(::testing::Message() << "Ls2 " << ls2 << " Ipr " << ipr);
    pat.Ls2 = ls2;
    pat.Ipr = ipr;
    pat.NPTS = 0;
    for (int i = 1; i <= 3; ++i) Run_Arrays.TXV(i, 1) = Run_Arrays.Y(i, 1) = Run_Arrays.YC(i, 1) = -7.0f;
    drawn = 0;
    const Integrated_R_Type r = Integrated_R_Factors(1, 1, 2, 0, 1);
    EXPECT_EQ(r.N_eff, 2);
    EXPECT_EQ(pat.NPTS, points);
    EXPECT_EQ(drawn, points > 0 ? 1 : 0);
    if (points == 0) {
      EXPECT_EQ(Run_Arrays.Y(1, 1), -7.0f);
      continue;
    }
    // visited from the last slot down: the cluster closed by slot 6 first
    EXPECT_FLOAT_EQ(Run_Arrays.TXV(1, 1), 0.30f);
    EXPECT_FLOAT_EQ(Run_Arrays.Y(1, 1), 120.0f);
    EXPECT_FLOAT_EQ(Run_Arrays.YC(1, 1), 130.0f);
    EXPECT_FLOAT_EQ(Run_Arrays.TXV(2, 1), 0.15f);
    EXPECT_FLOAT_EQ(Run_Arrays.Y(2, 1), 64.0f);
    EXPECT_FLOAT_EQ(Run_Arrays.YC(2, 1), 36.0f);
    EXPECT_EQ(Run_Arrays.Y(3, 1), -7.0f);
  }
  // a pattern not shown keeps its points but not the count, and is not drawn
  Job.Options.Plot_Pattern = 2;
  pat.Ls2 = 4;
  pat.Ipr = 0;
  pat.NPTS = 0;
  drawn = 0;
  Integrated_R_Factors(1, 1, 2, 0, 1);
  EXPECT_EQ(pat.NPTS, 0);
  EXPECT_EQ(drawn, 0);
  EXPECT_FLOAT_EQ(Run_Arrays.Y(2, 1), 64.0f);
  Job.Options.Plot_Pattern = 1;
  Plot_Source = nullptr;
  Plot_Drawer = nullptr;
}

// More counted observations than the pattern's columns hold: the plot
// takes the first ones and stops at the end of the columns.
TEST_F(R_Job, PlotStopsAtTheEndOfTheColumns) {
  Deallocate_Run_Arrays();
  Run_Dimensions.MaxPOINT = 2;
  ASSERT_TRUE(Allocate_Run_Arrays(Job));
  Job.Patterns(1).Iwg = 0;
  load({{10.0f, 1.0f, 5.0f, 1}, {20.0f, 1.0f, 5.0f, 1}, {30.0f, 1.0f, 5.0f, 1}, {40.0f, 1.0f, 5.0f, 1}});
  Job.Patterns(1).Ls2 = 4;
  const int cap = std::min({Run_Arrays.TXV.rows(), Run_Arrays.Y.rows(), Run_Arrays.YC.rows()});
  ASSERT_LT(cap, 4);
  const Integrated_R_Type r = Integrated_R_Factors(1, 1, 2);
  EXPECT_EQ(r.N_eff, 4);
  EXPECT_EQ(Job.Patterns(1).NPTS, cap);
  EXPECT_FLOAT_EQ(Run_Arrays.Y(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(Run_Arrays.Y(cap, 1), 10.0f * static_cast<float>(cap));
}

// With RMuc above 0.9 the variances are scaled by the chi^2 of the previous
// pass, only when that exceeds 0.1: a first pass (stored chi^2 0) and a
// small one are unscaled.  Sums (Iwg 0): (100 - 70)^2/25 + (40 - 50)^2/4 =
// 61 over 2 compared; RF2w is a ratio of two scaled sums and stays.
TEST_F(R_Job, RMucScalesByAPreviousChi2AboveATenth) {
  Job.Patterns(1).Iwg = 0;
  load({{100.0f, 5.0f, 35.0f, 1}, {40.0f, 2.0f, 25.0f, 1}});
  const double rf2w = 100.0 * std::sqrt(61.0 / (10000.0 / 25.0 + 1600.0 / 4.0));
  struct Case {
    float rmuc, previous;
    double chi2;
  } cases[] = {{0.0f, 4.0f, 30.5}, {1.0f, 0.0f, 30.5}, {1.0f, 0.05f, 30.5}, {1.0f, 4.0f, 30.5 / 4.0},
               {1.0f, 30.5f, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "RMuc " << c.rmuc << " previous " << c.previous);
    Job.Patterns(1).Phase(1).RMuc = c.rmuc;
    Job.Phases(1).Pattern(1).Chi2_Int = c.previous;
    const Integrated_R_Type r = Integrated_R_Factors(1, 1, 2);
    EXPECT_NEAR(r.Chi2, c.chi2, 1e-4 * c.chi2);
    EXPECT_NEAR(r.RF2w, rf2w, 1e-3);
    EXPECT_FLOAT_EQ(Job.Phases(1).Pattern(1).Chi2_Int, r.Chi2);
  }
}

// chi^2 divides by the reader's count of observed reflections (Nobserv)
// less the refined atom parameters of the phase, at least 1; with no more
// observed than parameters a warning is shown.  Three compared here, nine
// counted by the reader.
TEST_F(R_Job, Chi2DividesByTheObservedLessTheAtomParameters) {
  Job.Patterns(1).Iwg = 0;
  load({{100.0f, 5.0f, 35.0f, 1}, {40.0f, 2.0f, 25.0f, 1}, {-1.0f, 1.0f, 5.0f, 1}, {20.0f, 4.0f, 5.0f, 1}});
  Job.Phases(1).Pattern(1).Int_NObs = 9;  // not the count of this pass
  // 36 + 25 + (20 - 20)^2/16 over 9 - npar
  struct Case {
    int npar;
    double chi2;
    bool warned;
  } cases[] = {{0, 61.0 / 9.0, false}, {2, 61.0 / 7.0, false}, {8, 61.0, false}, {9, 61.0, true}, {12, 61.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.npar);
    std::vector<std::string> screen;
    Message_Sink = [&screen](std::string_view l) { screen.emplace_back(l); };
    const Integrated_R_Type r = Integrated_R_Factors(1, 1, 0, c.npar);
    EXPECT_EQ(r.N_eff, 3);
    EXPECT_NEAR(r.Chi2, c.chi2, 1e-4 * c.chi2);
    bool warned = false;
    for (const std::string& l : screen) warned = warned || l.find("no more observations than refined") != std::string::npos;
    EXPECT_EQ(warned, c.warned);
  }
}

// Twin domains (N_Domains 2, fraction 0.5 each, scale 2: Ic = FF): an
// observation of a third domain is left out as the cycles leave it out, not
// compared with a calculated value of 0; a cluster it closes is dropped.
// Sums of the reader: 100 + 60 + 200 (+ 80 with the cluster).
TEST_F(R_Job, ObservationsOfADomainThePhaseHasNotAreLeftOut) {
  Job.Patterns(1).Iwg = 0;
  Job.Phases(1).N_Domains = 2;
  Job.Patterns(1).Phase(1).Params.Values(2) = 0.5f;
  struct Case {
    const char* tag;
    std::vector<Obs> obs;
    double sumf2;
  } cases[] = {
      {"single", {{100.0f, 5.0f, 90.0f, 1}, {60.0f, 3.0f, 50.0f, 2}, {200.0f, 5.0f, 150.0f, 3}}, 360.0},
      {"cluster",
       {{100.0f, 5.0f, 90.0f, 1}, {60.0f, 3.0f, 50.0f, 2}, {-1.0f, 1.0f, 30.0f, 1}, {200.0f, 5.0f, 150.0f, 3},
        {80.0f, 4.0f, 70.0f, 1}},
       440.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    load(c.obs);
    const Phase_Pattern_Type& st = Job.Phases(1).Pattern(1);
    ASSERT_FLOAT_EQ(st.SumF2, static_cast<float>(c.sumf2));
    const Integrated_R_Type r = Integrated_R_Factors(1, 1, 0);
    // compared: 100 - 90 and 60 - 50 only (the cluster's 80 follows the
    // observation that dropped it, so it stands alone: 80 - 70)
    const bool cluster = std::string(c.tag) == "cluster";
    EXPECT_EQ(r.N_eff, cluster ? 3 : 2);
    const double num = cluster ? 30.0 : 20.0;
    EXPECT_NEAR(r.RF2, 100.0 * num / c.sumf2, 1e-4);
    const double chi = 100.0 / 25.0 + 100.0 / 9.0 + (cluster ? 100.0 / 16.0 : 0.0);
    EXPECT_NEAR(r.Chi2, chi / st.Int_NObs, 1e-4);  // the reader's 3 (4 with the cluster)
  }
}

// Two phases in two patterns: every final call writes the job's one
// bad-reflection file over, and so does every calculation pass with the
// calculated intensity file, so that each holds the last phase and
// pattern's observations alone (the second phase's block lies below the
// first's, not in the pattern's top slots) and no file of a phase or
// pattern of its own is made.
TEST(R_Files, EveryPhaseAndPatternWritesItsOwnFiles) {
  ASSERT_NO_FATAL_FAILURE(small_job_test::Allocate_Small_Job({.patterns = 2, .phases = 2, .max_reflections = MaxR}));
  for (int u : {7, 8}) korv::io::open_unit_memory(u);
  Message_Sink = [](std::string_view) {};
  const std::string code = std::string("sx_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  korv::set_text(Control_File_Code, code);
  // one observation per phase and pattern, (p ph 0), Fo 100 against 2 x 40
  for (int p = 1; p <= 2; ++p) {
    int g = MaxR;
    for (int ph = 1; ph <= 2; ++ph, --g) {
      Job.Phases(ph).Jbt = 2;
      Job.Phases(ph).Pattern(p).Int_NRef = 1;
      Job.Phases(ph).Pattern(p).SumF2 = 100.0f;
      Pattern_Phase_Type& pp = Job.Patterns(p).Phase(ph);
      pp.Irf = 4;
      pp.RMua = 1.0f;
      pp.Params.Values(1) = 2.0f;
      ASSERT_EQ(Integrated_Block_First(p, ph), g);
      Run_Arrays.IREFS(g, p) = Pack_Reflection_Code(p, ph, 0, 1, ph);
      Run_Arrays.FOBS(g, p) = 100.0f;
      Run_Arrays.SIGM(g, p) = 5.0f;
      Run_Arrays.FF(g, p) = 40.0f;
      Run_Arrays.CORR(g, p) = 1.0f;
      Run_Arrays.ICOD(g, p) = 1;
    }
  }
  auto row = [](int p, int ph) { return korv::io::fmt("(3i4)", p, ph, 0); };
  const std::string own[] = {code + "_2_1", code + "_1_2", code + "_2_2"};
  for (int p = 1; p <= 2; ++p)
    for (int ph = 1; ph <= 2; ++ph) {
      Integrated_R_Factors(p, ph, 1);
      SCOPED_TRACE(korv::io::fmt("(2i2)", p, ph));
      const std::string bad = korv::test::read_file(code + "_bad_refl.hkl");
      for (int q = 1; q <= 2; ++q)
        for (int j = 1; j <= 2; ++j)
          EXPECT_EQ(bad.find(row(q, j) + "   0     1     100.0000      80.0000        4.0000") != std::string::npos,
                    q == p && j == ph)
              << bad;
    }
  for (const std::string& name : own) EXPECT_FALSE(korv::io::file_exists(name + "_bad_refl.hkl")) << name;
  // a calculation job: each phase's observations take their calculated values
  Job.Options.Cry = 4;
  for (int p = 1; p <= 2; ++p) {
    ASSERT_EQ(SX_Calculation_Pass(p), 0);
    SCOPED_TRACE(p);
    const std::string text = korv::test::read_file(code + ".int");
    for (int q = 1; q <= 2; ++q)
      for (int j = 1; j <= 2; ++j)
        EXPECT_EQ(text.find(row(q, j) + "      80.0000") != std::string::npos, q == p && j == 2) << text;
  }
  for (const std::string& name : own) EXPECT_FALSE(korv::io::file_exists(name + ".int")) << name;
  for (int u : {7, 8}) korv::io::close_unit(u);
  Message_Sink = nullptr;
  Deallocate_Run_Arrays();
}

// Flipping ratios near 1 (sigma 0.01): R 1.10, 0.95, 1.02 against 1.08,
// 0.96, 1.02 (the ratio itself, no scale).  Sum|D| = 0.03, chi^2 sum 5:
// RFlip = 100 x 0.03/sum R stays small where R(1-Flip) = 100 x 0.03/sum
// |1 - R| is large; the weighted ones over sum (R/sigma)^2 = 31529 and sum
// (R - 1)^2/sigma^2 = 129.
TEST_F(R_Job, FlippingRatioAgreementFactors) {
  Job.Patterns(1).Iwg = 0;
  load({{1.10f, 0.01f, 1.08f, 1}, {0.95f, 0.01f, 0.96f, 1}, {1.02f, 0.01f, 1.02f, 1}});
  Phase_Pattern_Type& st = Job.Phases(1).Pattern(1);
  st.itypd = 2;
  st.SumF2 = 0.17f;
  st.SumFlip = 3.07f;
  st.SumFlipW = 31529.0f;
  std::vector<std::string> screen;
  Message_Sink = [&screen](std::string_view l) { screen.emplace_back(l); };
  const Integrated_R_Type r = Integrated_R_Factors(1, 1, 0);
  Message_Sink = [](std::string_view) {};
  // the screen names the flipping-ratio factors, not the intensity ones
  std::string shown;
  for (const std::string& l : screen) shown += l + "\n";
  EXPECT_NE(shown.find(" =>    R(Flip)   -factor : "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" =>    R(1-Flip)W-factor : "), std::string::npos) << shown;
  EXPECT_EQ(shown.find(" =>    RF2 -factor : "), std::string::npos) << shown;
  EXPECT_EQ(r.N_eff, 3);
  EXPECT_NEAR(r.RFlip, 100.0 * 0.03 / 3.07, 2e-3);
  EXPECT_NEAR(r.RF2, 100.0 * 0.03 / 0.17, 2e-2);
  EXPECT_NEAR(r.RFlipW, 100.0 * std::sqrt(5.0 / 31529.0), 2e-3);
  EXPECT_NEAR(r.RF2w, 100.0 * std::sqrt(5.0 / 129.0), 2e-2);
  EXPECT_NEAR(r.Chi2, 5.0 / 3.0, 1e-2);
  EXPECT_NEAR(st.SumF2w, 129.0, 0.1);
  const std::string out = korv::io::memory_contents(7);
  EXPECT_NE(out.find(" =>    RFlip-factor      = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |Flipobs|}        = "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" =>  N_eff Reflect.:      3 with Rflip >  1.00 sigma"), std::string::npos) << out;
  // sum R below 1 is held at 1
  st.SumFlip = 0.5f;
  EXPECT_NEAR(Integrated_R_Factors(1, 1, 2).RFlip, 100.0 * 0.03, 0.2);
}

// The final listing of flipping ratios gives every ratio its deviation D =
// (Ro - Rc)/sigma, counted or not: (1.10 - 1.08)/0.01 = 2, (0.95 -
// 0.96)/0.01 = -1, and the ratio of code 0, not counted, (1.05 - 1.02)/0.01
// = 3; the largest counted |D| is 2, so 3 > 0.6 x 2 sends that ratio to the
// bad-reflection file, as D stands for Dif/sig there.
TEST_F(R_Job, FlippingRatiosListTheirDeviationCountedOrNot) {
  Job.Patterns(1).Iwg = 0;
  load({{1.10f, 0.01f, 1.08f, 1}, {0.95f, 0.01f, 0.96f, 1}, {1.05f, 0.01f, 1.02f, 0}});
  Phase_Pattern_Type& st = Job.Phases(1).Pattern(1);
  st.itypd = 2;
  st.SumFlip = 2.05f;
  st.SumFlipW = 20000.0f;
  const std::string code = std::string("sx_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  korv::set_text(Control_File_Code, code);
  Integrated_R_Factors(1, 1, 1);
  const std::string out = korv::io::memory_contents(7);
  EXPECT_NE(out.find("   1   0   2   0     0      1.0500      1.0200      3.0000"), std::string::npos) << out;
  EXPECT_NE(out.find("   1   0   0   0     1      1.1000      1.0800      2.0000"), std::string::npos) << out;
  const std::string bad = korv::test::read_file(code + "_bad_refl.hkl");
  EXPECT_NE(bad.find("   1   0   2   0     0"), std::string::npos) << bad;
}

// The final block splits the factors of a phase with propagation vectors:
// with fundamentals only, their values equal the whole phase's and the
// satellite ones are 0; a phase without vectors lists no such lines.
TEST_F(R_Job, FundamentalAndSatelliteLinesOfTheFinalBlock) {
  Job.Patterns(1).Iwg = 0;
  const std::string code = std::string("sx_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  korv::set_text(Control_File_Code, code);
  for (int nvk : {0, 1}) {
    SCOPED_TRACE(nvk);
    for (int u : {7, 8}) {
      korv::io::close_unit(u);
      korv::io::open_unit_memory(u);
    }
    load({{100.0f, 5.0f, 40.0f, 1}, {64.0f, 2.0f, 30.0f, 1}});  // RF2 = 100 x 24/164
    Job.Phases(1).Nvk = nvk;
    Phase_Pattern_Type& st = Job.Phases(1).Pattern(1);
    st.SumF2_Fund = st.SumF2;
    st.SumF_Fund = st.SumF;
    st.SumF2_Sat = st.SumF_Sat = 0.0f;
    const Integrated_R_Type r = Integrated_R_Factors(1, 1, 1);
    EXPECT_NEAR(r.RF2, 100.0 * 24.0 / 164.0, 1e-3);
    const std::string sum = korv::io::memory_contents(8);
    const bool split = sum.find(" =>    RF2 - fundamental reflections: ") != std::string::npos;
    EXPECT_EQ(split, nvk != 0) << sum;
    if (nvk == 0) continue;
    EXPECT_FLOAT_EQ(r.RF2_Fund, r.RF2);
    EXPECT_FLOAT_EQ(r.RF_Fund, r.RF);
    EXPECT_FLOAT_EQ(r.RF2w_Fund, r.RF2w);
    EXPECT_EQ(r.RF2_Sat, 0.0f);
    EXPECT_EQ(r.RF2w_Sat, 0.0f);
    EXPECT_NE(sum.find(" =>    RF2w- satellite   reflections:   0.00    "), std::string::npos) << sum;
    EXPECT_NE(korv::io::memory_contents(7).find(" =>    RF2 - satellite   reflections: "), std::string::npos);
  }
  // the cycle's screen block shows the satellite factors of such a phase
  std::vector<std::string> screen;
  Message_Sink = [&screen](std::string_view l) { screen.emplace_back(l); };
  Integrated_R_Factors(1, 1, 0);
  bool shown = false;
  for (const std::string& l : screen) shown = shown || l.find(" => RF2-satellites : ") != std::string::npos;
  EXPECT_TRUE(shown);
}

}  // namespace refine_integrated_r_factors_test

}  // namespace refine
