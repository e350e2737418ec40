// Analysis of a refinement: the classes of the refined parameters and their
// appearances in tables of another kind, and the verdict table.
#include "refine_lsq_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_io_format.h"
#include "korv_test_files.h"
#include "refine_lsq_shifts.h"
#include "refine_lsq_statistics.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"

namespace refine_lsq_analysis_test {

using namespace refine;

// Parameter 1 in profile slot 3 of phase 1 and in an atom slot: class 2
// with one appearance of another kind; 2 in Pref1: class 4 and the
// preferred-orientation flag; 3 in the pattern's slots and again in phase
// 2's scale: class 1; 4 a propagation-vector component: class 3; 5 in two
// atom slots: class 4, two appearances, none distinct; 6 nowhere: class 0.
TEST(Analysis, ClassesOfTheRefinedParameters) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 2, 2));
  job.Options.Nph = 2;
  job.Phases(1).Nat = 1;
  job.Phases(2).Nat = 1;
  job.Phases(2).Nvk = 1;
  auto& pat = job.Patterns(1);
  pat.Phase(1).Params.Numbers(3) = 1;
  job.Atoms(1).Numbers(2) = 1;
  pat.Phase(1).Params.Numbers(12) = 2;
  pat.Pattern_Numbers(1) = 3;
  pat.Phase(2).Params.Numbers(1) = 3;
  job.Phases(2).Kvec_Numbers(1, 2) = 4;
  job.Atoms(2).Numbers(4) = 5;
  job.Atoms(2).Numbers(5) = 5;
  const auto c = Classify_Refined_Parameters(1, 6, job);
  const struct {
    int j, cls, phase, appearances, distinct;
  } rows[] = {{1, 2, 1, 2, 1}, {2, 4, 1, 1, 0}, {3, 1, 0, 2, 1}, {4, 3, 2, 1, 0}, {5, 4, 2, 2, 0}, {6, 0, 0, 0, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.j);
    EXPECT_EQ(c.Class[r.j], r.cls);
    EXPECT_EQ(c.Phase[r.j], r.phase);
    EXPECT_EQ(c.Appearances[r.j], r.appearances);
    EXPECT_EQ(c.Distinct[r.j], r.distinct);
  }
  EXPECT_TRUE(c.Preferred_Orientation);
  EXPECT_EQ(c.N_Global, 1);
  EXPECT_EQ(c.N_Profile, 2);    // 1 and the vector component 4
  EXPECT_EQ(c.N_Intensity, 2);  // Pref1 and the atom parameter 5
  EXPECT_EQ(c.Nprofp[1], 1);
  EXPECT_EQ(c.Nprofp[2], 1);
  EXPECT_EQ(c.Nintdp[1], 1);
  EXPECT_EQ(c.Nintdp[2], 1);
}

TEST(Analysis, VerdictTable) {
  const std::string improved = " => Your refinement could still be improved!";
  const std::string rather_good = " => Your refinement seems to be rather good!";
  const std::string very_good = " => Your refinement seems to be very good!";
  const std::string check = " => Please, check carefully what are you doing!";
  const std::string not_high = " => Your Chi-square is NOT HIGH but the model could be improved";
  const std::string low = " => Chi-square is LOW but the HIGH R-Bragg factor can be due to";
  const std::string peak = "  Try to improve the peak shape model!";
  const std::string too_high = "  Reduced Chi-square  TOO HIGH, the model is probably good but";
  const std::string both_high = "  Reduced Chi-square and average R-Bragg are TOO HIGH";
  const std::string too_low = "  Reduced Chi-square  TOO LOW, probably the standard deviations";
  const std::string eclectic = "  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint";
  const struct {
    const char* what;
    float chi2, rb, ratio;
    int distinct;
    bool pref;
    std::vector<std::string> has, lacks;
  } rows[] = {
      {"chi2 exactly 3 with RB < 5 keeps C1 = 1", 3.0f, 4.0f, 10, 0, false, {improved}, {rather_good, very_good}},
      {"chi2 below 3, RB < 5", 2.0f, 4.0f, 10, 0, false, {very_good}, {improved}},
      {"chi2 above 3, RB < 5", 4.0f, 4.0f, 10, 0, false, {rather_good}, {very_good}},
      {"chi2 exactly 10 belongs to <= 10", 10.0f, 6.0f, 10, 0, false, {improved}, {too_high}},
      {"RB exactly 8 counts as >= 8", 5.0f, 8.0f, 10, 0, false, {not_high, "    if the statistic is good enough!"}, {improved}},
      {"RB 8..15 with chi2 < 3", 2.0f, 12.0f, 10, 0, false, {low}, {not_high}},
      {"chi2 12, RB 6: TOO HIGH, peak shape, no verdict", 12.0f, 6.0f, 10, 0, false, {too_high, peak},
       {improved, rather_good, very_good, not_high, low, check}},
      {"chi2 12, RB 9: both too high", 12.0f, 9.0f, 10, 0, false, {both_high}, {peak, too_high}},
      // one warning (W = 1) bars "very good", which needs W < 1
      {"chi2 0.5: too low", 0.5f, 4.0f, 10, 0, false, {too_low}, {very_good, check}},
      {"distinct-kind correlation", 2.0f, 4.0f, 10, 1, false, {check}, {very_good, rather_good, improved}},
      {"eclectic ratio below 4", 2.0f, 4.0f, 3.9f, 0, false, {eclectic}, {very_good}},
      {"preferred orientation", 4.0f, 4.0f, 10, 0, true, {"  Are you really dealing with a preferred orientation problem?", rather_good}, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const auto v = Refinement_Verdict(r.chi2, r.rb, r.ratio, r.distinct, r.pref);
    for (const auto& l : r.has) EXPECT_NE(std::find(v.begin(), v.end(), l), v.end()) << l;
    for (const auto& l : r.lacks) EXPECT_EQ(std::find(v.begin(), v.end(), l), v.end()) << l;
  }
}

// One phase (x = 1): an isolated reflection counts 1 at every level; two
// 0.3 H apart count 1/2 each at p = 1 and 1/2 and 1 each at p = 1/4.  Two
// phases of fractions 0.3 and 0.7 with coincident reflections count 0.3/1
// and 0.7/1; an isolated reflection of the first phase counts 0.3/1, not
// 0.3/0.3 (a neighbour sum below 1 becomes 1: never more than x).
TEST(Analysis, EffectiveReflections) {
  {
    const std::vector<Analysis_Reflection> r = {{10.0f, 0.2f, 1}, {30.0f, 0.2f, 1}, {30.06f, 0.2f, 1}};
    const auto e = Count_Effective_Reflections(r, {0.0f, 1.0f});
    EXPECT_EQ(e.N, 3);
    EXPECT_FLOAT_EQ(e.E(1), 2.0f);
    EXPECT_FLOAT_EQ(e.E(2), 2.0f);
    EXPECT_FLOAT_EQ(e.E(3), 3.0f);
    EXPECT_EQ(e.Nref[1], 3);
    EXPECT_FLOAT_EQ(e.Enref[1](1), 2.0f);
  }
  {
    const std::vector<Analysis_Reflection> r = {{20.0f, 0.2f, 1}, {20.0f, 0.2f, 2}, {50.0f, 0.2f, 1}};
    const auto e = Count_Effective_Reflections(r, {0.0f, 0.3f, 0.7f});
    for (int l = 1; l <= 3; ++l) EXPECT_FLOAT_EQ(e.E(l), 1.3f);  // 0.3/1 + 0.7/1 + 0.3/1
    EXPECT_FLOAT_EQ(e.Enref[1](1), 0.6f);
    EXPECT_FLOAT_EQ(e.Enref[2](1), 0.7f);
    EXPECT_EQ(e.Nref[1], 2);
  }
}

// A pattern of 8 points (10..17 degrees, step 1, lambda 1.54) and one phase
// with three reflections: 12.0 and 12.2 (FWHM 0.5) and 15.0 (FWHM 0.4), one
// refined atom parameter, chi2 2 and RB 4.  By hand: average FWHM 0.4667 =
// Fwhm(av)/step; the pair counts 1/2 + 1/2 at p = 1 and 1/2 (0.2 apart) and
// 1 + 1 at p = 1/4: E = 2, 2, 3; Pawley's SCOR sqrt(0.4667) = 0.6831; the
// eclectic ratio 2 is below 4.
TEST(Analysis, SummaryOfAPattern) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 1));
  job.Options.Nph = 1;
  job.Phases(1).Nat = 1;
  job.Phases(1).Nsym = 4;
  korv::set_crystal_cell(korv::Vec3f{{5, 5, 5}}, korv::Vec3f{{90, 90, 90}}, job.Phases(1).Cell);
  job.Atoms(1).Numbers(1) = 1;
  auto& pat = job.Patterns(1);
  pat.NPTS = 8, pat.Const_Step = 1, pat.Step = 1.0f;
  pat.Pattern_Lambda(1) = 1.54f;
  pat.Phase(1).Contribution = 1;
  pat.Phase(1).Phase_Ref_Count = 3;
  auto& ra = Run_Arrays;
  ra.TXV = korv::Array2<float>(9, 1, 0.0f);
  ra.Y = ra.YC = ra.VAR = korv::Array2<float>(8, 1, 100.0f);
  // every point takes the three reflections
  ra.KR_First = korv::Array2<int>(8, 1, 1);
  ra.KR_Last = korv::Array2<int>(8, 1, 3);
  for (int i = 1; i <= 8; ++i) ra.TXV(i, 1) = 9.0f + static_cast<float>(i);
  ra.REFS = korv::Array3<float>(3, 6, 1, 0.0f);
  ra.IREFS = korv::Array2<int>(3, 1, 0);
  const float t[3] = {12.0f, 12.2f, 15.0f}, H[3] = {0.5f, 0.5f, 0.4f};
  for (int r = 1; r <= 3; ++r) {
    ra.REFS(r, 1, 1) = H[r - 1], ra.REFS(r, 2, 1) = t[r - 1];
    ra.IREFS(r, 1) = Pack_Reflection_Code(r, 0, 0, 1, 1);
  }
  Clear_Pattern_Fit_Statistics();
  Pattern_Fit_Statistics(1).bragg_points.Chi2 = 2.0f;
  Pattern_Fit_Statistics(1).all_points.SumYobs = 800.0f;
  Shift_Results.units = Results_Units{-1, 42, -1};
  const auto sum = korv::test::split_lines(
      korv::test::unit_output(42, [&] { Analyse_Refinement(1, 1, 1, {0, 5.0f}, {0, 4.0f}, {0, 3.0f}, {0, 1000.0f}, job); }),
      true);
  auto has = [&](const std::string& l) { return std::find(sum.begin(), sum.end(), l) != sum.end(); };
  EXPECT_TRUE(has("       -    ANALYSIS OF THE REFINEMENT FOR PATTERN #  1   -"));
  EXPECT_TRUE(has("    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) =>         12.000        15.000"));
  EXPECT_TRUE(has("    The average FWHM is:   0.4667  Fwhm(av)/step =   0.4667"));
  EXPECT_TRUE(has(" => Total number of \"independent\" reflections:      3"));
  EXPECT_TRUE(has("                      at level p=1.00  :   2.0"));
  EXPECT_TRUE(has("                      at level p=0.50  :   2.0"));
  EXPECT_TRUE(has("                      at level p=0.25  :   3.0"));
  EXPECT_TRUE(has("    Number of intensity-affecting refined parameters:      1"));
  EXPECT_TRUE(has("      Ratio (   Eclectic view,p=0.50):    2.0"));
  EXPECT_TRUE(has("  Weighted Average Bragg R-factor:     4.00"));
  // phase 1: sharpest at 15 with 0.4; Q = 4 pi sin(7.5 deg) / 1.54
  // DQ = 0.1096622 H cos(7.5)/1.54, Delta = Nsym 2 pi^2 / (V Q^2), Dd/d = 100 DQ/Q
  EXPECT_TRUE(has("       1      15.00   0.4000   1.0651  0.02824  0.55681  2.651"));
  EXPECT_TRUE(has(" -> SCOR =   0.6831 {Pawley'S FORMULA}"));
  EXPECT_TRUE(has("  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint"));
  EXPECT_FALSE(has(" => Your refinement seems to be very good!"));  // the warning bars it
}

// One phase (or two) over a pattern of points x0 + (i - 1) step, every point
// with reflections 1..n; reflection r at t(r), FWHM H(r), d(r), phase ph(r).
struct Analysis_Case {
  int uni = 0, npts = 8;
  float x0 = 10.0f, step = 1.0f;
  std::vector<float> t, H, d;
  std::vector<int> ph;
};

std::vector<std::string> analysis_summary(Job_Model_Type& job, const Analysis_Case& c,
                                          const std::function<void()>& adjust = {}) {
  auto& pat = job.Patterns(1);
  pat.Uni = c.uni;
  pat.NPTS = c.npts, pat.Const_Step = 1, pat.Step = c.step;
  pat.Pattern_Lambda(1) = 1.54f;
  const int n = static_cast<int>(c.t.size());
  for (int e = 1; e <= job.Options.Nph; ++e) {
    pat.Phase(e).Contribution = 1;
    pat.Phase(e).Phase_Ref_Count = static_cast<int>(std::count(c.ph.begin(), c.ph.end(), e));
    job.Phases(e).Nsym = 4;
    korv::set_crystal_cell(korv::Vec3f{{5, 5, 5}}, korv::Vec3f{{90, 90, 90}}, job.Phases(e).Cell);
  }
  auto& ra = Run_Arrays;
  ra.TXV = korv::Array2<float>(c.npts + 1, 1, 0.0f);
  ra.Y = ra.YC = ra.VAR = korv::Array2<float>(c.npts, 1, 100.0f);
  ra.KR_First = korv::Array2<int>(c.npts, 1, 1);
  ra.KR_Last = korv::Array2<int>(c.npts, 1, n);
  for (int i = 1; i <= c.npts; ++i) ra.TXV(i, 1) = c.x0 + c.step * static_cast<float>(i - 1);
  ra.REFS = korv::Array3<float>(n, 6, 1, 0.0f);
  ra.IREFS = korv::Array2<int>(n, 1, 0);
  for (int r = 1; r <= n; ++r) {
    const auto k = static_cast<std::size_t>(r - 1);
    ra.REFS(r, 1, 1) = c.H[k], ra.REFS(r, 2, 1) = c.t[k], ra.REFS(r, 4, 1) = c.d.empty() ? 0.0f : c.d[k];
    ra.IREFS(r, 1) = Pack_Reflection_Code(r, 0, 0, 1, c.ph[k]);
  }
  if (adjust) adjust();
  Clear_Pattern_Fit_Statistics();
  Pattern_Fit_Statistics(1).bragg_points.Chi2 = 2.0f;
  Pattern_Fit_Statistics(1).all_points.SumYobs = 800.0f;
  Shift_Results.units = Results_Units{-1, 42, -1};
  const std::vector<float> per_phase(static_cast<std::size_t>(job.Options.Nph) + 1, 1000.0f);
  return korv::test::split_lines(korv::test::unit_output(42, [&] {
    Analyse_Refinement(1, job.Options.Nph, 1, per_phase, per_phase, per_phase, per_phase, job);
  }), true);
}

// A job of nph phases (one refined atom parameter) whose pattern has the
// excluded region lo-hi, Wdt 3 and the margin factor margin.
void excluded_region_job(Job_Model_Type& job, int nph, float margin, float lo, float hi) {
  ASSERT_TRUE(Create_Job_Model(job, 1, nph, 1));
  job.Options.Nph = nph;
  job.Phases(1).Nat = 1;
  job.Atoms(1).Numbers(1) = 1;
  auto& pat = job.Patterns(1);
  pat.Excl_Margin_Factor = margin;
  pat.Wdt = 3.0f;
  pat.Nex = 1;
  pat.LowT = korv::Array1<float>(1, lo);
  pat.HighT = korv::Array1<float>(1, hi);
}

bool has_line(const std::vector<std::string>& l, const std::string& s) {
  return std::find(l.begin(), l.end(), s) != l.end();
}

// The job-model items the analysis reads: the all-points flag (Bkg_Recalc:
// points 1-2, without reflections, carry a residual of 10 each and count in
// the first quarter only when it is set), the margin of the excluded region
// 15.1-16 (Wdt 3 x Excl_Margin_Factor x FWHM 0.4 reaches the reflection at
// 15.0 when the factor is 1, as with Dum 3) and a phase kept out of the
// lists (its reflection at 13.0 not counted).
TEST(Analysis, PointsMarginsAndPhasesKeptOut) {
  const struct {
    const char* name;
    bool all_points;
    float margin;
    bool kept_out;
    double first_quarter;
    int independent;
  } cases[] = {
      {"points with reflections only", false, 0.0f, false, 0.0, 4},
      {"all points", true, 0.0f, false, 20.0, 4},
      {"margin 1 excludes 15.0", false, 1.0f, false, 0.0, 3},
      {"phase 2 kept out", false, 0.0f, true, 0.0, 3},
  };
  for (const auto& k : cases) {
    Job_Model_Type job;
    ASSERT_NO_FATAL_FAILURE(excluded_region_job(job, 2, k.margin, 15.1f, 16.0f));
    auto& pat = job.Patterns(1);
    pat.Bkg_Recalc = k.all_points;
    job.Phases(2).Reflections_Kept_Out = k.kept_out;
    const Analysis_Case c{0, 8, 10.0f, 1.0f, {12.0f, 12.2f, 13.0f, 15.0f}, {0.5f, 0.5f, 0.3f, 0.4f}, {}, {1, 1, 2, 1}};
    const auto sum = analysis_summary(job, c, [] {
      for (int i = 1; i <= 2; ++i) Run_Arrays.KR_First(i, 1) = 0, Run_Arrays.Y(i, 1) = 110.0f;
    });
    const auto row = std::find_if(sum.begin(), sum.end(), [](const std::string& l) {
      return l.rfind(" => Sum(Yiobs-Yical): ", 0) == 0;
    });
    ASSERT_NE(row, sum.end()) << k.name;
    std::istringstream in(row->substr(22));
    double first_quarter = -1.0;
    in >> first_quarter;
    EXPECT_NEAR(first_quarter, k.first_quarter, 1e-9) << k.name << ": " << *row;
    EXPECT_TRUE(has_line(sum, " => Total number of \"independent\" reflections: " + korv::io::fmt("(i6)", k.independent)))
        << k.name;
  }
}

// The neighbours of a reflection are the reflections that contribute to the
// point nearest it, counted or not: 13.6 and 13.9 (FWHM 0.4, 0.3 apart) by
// the excluded region 15-16 whose margin Wdt 3 x 0.4 = 1.2 leaves out 13.9
// alone.  13.6 counts 1/2 at p = 1 (13.9 within 0.4) and 1 at p = 1/2 and
// 1/4.  When the points take 13.6 alone, 13.9 is no neighbour: 1 at every
// level.
TEST(Analysis, NeighboursAreTheReflectionsOfTheNearestPoint) {
  const struct {
    const char* name;
    int last;
    const char* p1;
  } cases[] = {{"both reflections at every point", 2, "   0.5"}, {"the first alone", 1, "   1.0"}};
  for (const auto& k : cases) {
    Job_Model_Type job;
    ASSERT_NO_FATAL_FAILURE(excluded_region_job(job, 1, 1.0f, 15.0f, 16.0f));
    const Analysis_Case c{0, 8, 10.0f, 1.0f, {13.6f, 13.9f}, {0.4f, 0.4f}, {}, {1, 1}};
    const auto sum = analysis_summary(job, c, [&] {
      for (int i = 1; i <= 8; ++i) Run_Arrays.KR_Last(i, 1) = k.last;
    });
    EXPECT_TRUE(has_line(sum, " => Total number of \"independent\" reflections:      1")) << k.name;
    EXPECT_TRUE(has_line(sum, std::string("                      at level p=1.00  :") + k.p1)) << k.name;
    EXPECT_TRUE(has_line(sum, "                      at level p=0.50  :   1.0")) << k.name;
    EXPECT_TRUE(has_line(sum, "                      at level p=0.25  :   1.0")) << k.name;
  }
}

// Time of flight: Dtt1 10000 us/A, Dtt2 -5 us/A^2, zero 15 refined plus 5 of
// the instrument file; t holds Dtt1 d (the reflection at d = 2 also a shift
// of 50).  The peak of d = 1.5 stands at 20 + 15000 - 11.25 = 15008.75,
// inside the excluded region 15005-15012 only with every term; the
// two-branch profile (Npr 10) holds that whole position in t.  The range is
// s = Dtt1/t of the first and last counted reflections (1 and 10000/20050 =
// 0.4988 for the shifted one, D = 2.0050).  The sharpest, t = 20050 with
// FWHM 6: Q = 2 pi Dtt1/t = 3.1338, DQ = H Q/t = 0.00094, Delta = 4 x 2
// pi^2/(125 Q^2) = 0.06432, Dd/d = 100 H/t = 0.030 %.
TEST(Analysis, TimeOfFlightPositions) {
  const struct {
    const char* name;
    int npr;
    float t_mid, irf_zero;
    int independent;
  } cases[] = {
      {"every term", 9, 15000.0f, 5.0f, 2},
      {"without the instrument zero", 9, 15000.0f, 0.0f, 3},
      {"two-branch profile", 10, 15008.75f, 5.0f, 2},
  };
  for (const auto& k : cases) {
    Job_Model_Type job;
    ASSERT_TRUE(Create_Job_Model(job, 1, 1, 1));
    job.Options.Nph = 1;
    job.Phases(1).Nat = 1;
    job.Atoms(1).Numbers(1) = 1;
    auto& pat = job.Patterns(1);
    pat.Pattern_Values(1) = 15.0f;
    pat.Pattern_Values(2) = 10000.0f;
    pat.Pattern_Values(3) = -5.0f;
    pat.Pcr.IRF_Zero = k.irf_zero;
    pat.Dtt1 = 10000.0f, pat.Dtt2 = -5.0f;
    pat.Phase(1).Npr = k.npr;
    pat.Nex = 1;
    pat.LowT = korv::Array1<float>(1, 15005.0f);
    pat.HighT = korv::Array1<float>(1, 15012.0f);
    const Analysis_Case c{1, 25, 9000.0f, 500.0f, {10000.0f, k.t_mid, 20050.0f}, {10.0f, 8.0f, 6.0f},
                          {1.0f, 1.5f, 2.0f}, {1, 1, 1}};
    const auto sum = analysis_summary(job, c);
    EXPECT_TRUE(has_line(sum, " => Total number of \"independent\" reflections: " + korv::io::fmt("(i6)", k.independent)))
        << k.name;
    EXPECT_TRUE(has_line(sum, "    s (angstroms-1) =>     1.0000    0.4988")) << k.name;
    EXPECT_TRUE(has_line(sum, "    D (angstroms  ) =>     1.0000    2.0050")) << k.name;
    EXPECT_TRUE(has_line(sum, "       1   20050.00   6.0000   3.1338  0.00094  0.06432  0.030")) << k.name;
  }
}

// Energy dispersive: E = Zero + Dtt1/d + Dtt2/d^2 with Dtt1 60 keV A, Dtt2 2
// keV A^2 and zero 0.1 keV; t holds Dtt1/d (the reflection at d = 1.5 also
// a shift of 0.3).  The peak of d = 2 stands at 0.1 + 30 + 0.5 = 30.6, in
// the excluded region 30.55-30.65.  Range: s = t/Dtt1 = 1/3 and 40.3/60 =
// 0.6717 for the shifted one (D 3 and 1.4888).  Sharpest, t = 40.3 with
// FWHM 0.3: Q = 2 pi t/Dtt1 = 4.2202, DQ = H Q/t = 0.03142, Delta = 4 x 2
// pi^2/(125 Q^2) = 0.03547, Dd/d = 100 H/t = 0.744 %.
TEST(Analysis, EnergyDispersivePositions) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 1));
  job.Options.Nph = 1;
  job.Phases(1).Nat = 1;
  job.Atoms(1).Numbers(1) = 1;
  auto& pat = job.Patterns(1);
  pat.Pattern_Values(1) = 0.1f;
  pat.Pattern_Values(2) = 60.0f;
  pat.Pattern_Values(3) = 2.0f;
  pat.Dtt1 = 60.0f, pat.Dtt2 = 2.0f;
  pat.Nex = 1;
  pat.LowT = korv::Array1<float>(1, 30.55f);
  pat.HighT = korv::Array1<float>(1, 30.65f);
  const Analysis_Case c{2, 31, 15.0f, 1.0f, {20.0f, 30.0f, 40.3f}, {0.5f, 0.4f, 0.3f}, {3.0f, 2.0f, 1.5f}, {1, 1, 1}};
  const auto sum = analysis_summary(job, c);
  EXPECT_TRUE(has_line(sum, " => Total number of \"independent\" reflections:      2"));
  EXPECT_TRUE(has_line(sum, "    s (angstroms-1) =>     0.3333    0.6717"));
  EXPECT_TRUE(has_line(sum, "    D (angstroms  ) =>     3.0000    1.4888"));
  EXPECT_TRUE(has_line(sum, "       1      40.30   0.3000   4.2202  0.03142  0.03547  0.744"));
}


}  // namespace refine_lsq_analysis_test
