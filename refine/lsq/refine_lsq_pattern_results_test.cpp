// The pattern step of the results: global slots moved through parameter
// numbers and multipliers, wavelength and instrument constants kept in step,
// the microabsorption and transforming-coefficient take-backs, and the
// listing lines of the global parameters and the background models, written
// from their layouts.
#include "refine_lsq_pattern_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_lsq_shifts.h"
#include "refine_lsq_statistics.h"
#include "refine_run_arrays.h"

namespace refine_lsq_pattern_results_test {

using namespace refine;

void set_solution(const std::vector<double>& vx, const std::vector<double>& var) {
  auto& P = Run_Arrays.Param;
  const int n = static_cast<int>(vx.size());
  P.N_Refined = n;
  P.VX = korv::Array1<double>(n, 0.0);
  P.DVX = korv::Array1<float>(n, 0.0f);
  P.VALX = korv::Array1<float>(0, n, 0.0f);
  P.SVALX = korv::Array1<float>(0, n, 0.0f);
  P.IANA = korv::Array1<int>(n, 0);
  P.NUMPAR = korv::Array1<int>(n, 0);
  P.SHF = korv::Array1<float>(n, 0.0f);
  P.VLIM1 = korv::Array1<float>(n, -1e30f);
  P.VLIM2 = korv::Array1<float>(n, 1e30f);
  Run_Arrays.RJAC = korv::Array2<double>(n, n, 0.0);
  for (int i = 1; i <= n; ++i) {
    P.VX(i) = vx[static_cast<size_t>(i - 1)];
    Run_Arrays.RJAC(i, i) = var[static_cast<size_t>(i - 1)];
  }
}

// One constant-wavelength pattern in use, no phase; the last cycle unless
// ncy says otherwise.
Job_Model_Type make_job(int ncy = 1) {
  Job_Model_Type job;
  EXPECT_TRUE(Create_Job_Model(job, 1, 0, 0));
  job.Options.NCY = ncy;
  job.Options.Relax(4) = 1.0f;
  job.Patterns(1).Pattern_Flag = 1;
  job.Patterns(1).Pattern_Lambda = korv::Vec<float, 2>{{1.5406f, 1.5444f}};
  return job;
}

void tie(Refine_Pattern_Type& pat, int slot, int n, float m) {
  pat.Pattern_Numbers(slot) = n;
  pat.Pattern_Codes(slot) = m;
}

std::vector<std::string> rtrim(std::vector<std::string> v) {
  for (auto& s : v) s = s.substr(0, korv::len_trim(s));
  return v;
}

struct Captured {
  std::vector<std::string> out, sum, rpa;
};
template <class F>
Captured capture(F&& f) {
  Shift_Results.units = Results_Units{41, 42, 43};
  Shift_Results.Chi2_Cycle = 0.0f;
  Captured c;
  c.out = korv::test::unit_lines(41, [&] {
    c.sum = korv::test::unit_lines(42, [&] { c.rpa = korv::test::unit_lines(43, f); });
  });
  c.out = rtrim(c.out), c.sum = rtrim(c.sum), c.rpa = rtrim(c.rpa);
  // the closing chi-square lines (tested with the closing stage) end every
  // listed call; the cases here look at what comes before them
  for (auto* v : {&c.out, &c.sum}) {
    if (v->size() >= 2 && v->back() == " => Global user-weigthed Chi2 (Bragg contrib.):   0.00") {
      EXPECT_EQ((*v)[v->size() - 2], "");
      v->resize(v->size() - 2);
    }
  }
  return c;
}

bool has_line(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// The reliability factors (tested with the statistics) are counted here.
int r_factor_calls = 0;
void run(int cycle, int status, Job_Model_Type& job) {
  Shift_Results_Hooks hooks;
  hooks.pattern.r_factors = [](int, int) { ++r_factor_calls; };
  Apply_Shifts_And_List_Results(cycle, status, {}, hooks, job);
}

// Zero, wavelength, and two slots of one parameter whose first multiplier is
// negative; R_gl 0.5.  By hand: value + 0.5 m VX, sigma |m| sqrt V.
TEST(PatternShiftResults, SlotsMoveAndInstrumentValuesFollow) {
  Shift_Results.units = Results_Units{-1, -1, -1};
  auto job = make_job(5);
  job.Options.Relax(4) = 0.5f;
  auto& pat = job.Patterns(1);
  auto& G = pat.Pattern_Values;
  G(1) = 0.1f, G(2) = 0.2f, G(3) = 0.3f, G(9) = 1.5f, G(4) = 7.0f;
  tie(pat, 1, 1, 1.0f);
  tie(pat, 9, 2, 1.0f);
  tie(pat, 2, 3, -1.0f), tie(pat, 3, 3, 2.0f);
  set_solution({0.04, 0.002, 0.1}, {1e-4, 1e-8, 4e-4});
  run(1, 0, job);
  EXPECT_NEAR(G(1), 0.12f, 1e-6f);
  EXPECT_NEAR(G(9), 1.501f, 1e-6f);
  EXPECT_NEAR(G(2), 0.15f, 1e-6f);
  EXPECT_NEAR(G(3), 0.4f, 1e-6f);
  EXPECT_EQ(G(4), 7.0f);
  EXPECT_NEAR(pat.Pattern_Lambda(1), 1.501f, 1e-6f);  // both wavelengths take the refined one
  EXPECT_NEAR(pat.Pattern_Lambda(2), 1.501f, 1e-6f);
  const auto& P = Run_Arrays.Param;
  EXPECT_NEAR(P.VALX(3), 0.4f, 1e-6f);  // the slot with the positive multiplier made the record
  EXPECT_NEAR(P.SVALX(3), 0.04f, 1e-7f);
  EXPECT_NEAR(P.DVX(3), 0.1f, 1e-7f);
  EXPECT_NEAR(Shift_Results.Slot_Sigma(2), 0.02f, 1e-7f);
  EXPECT_EQ(Shift_Results.Slot_Shift(4), 0.0f);
  EXPECT_EQ(Shift_Results.Slot_Sigma(4), 0.0f);
}

TEST(PatternShiftResults, WavelengthAndRatioCopiedOnlyWhenPositive) {
  struct Row {
    double vx;
    float lambda1, ratio;
  };
  // wavelength 1.5 and ratio 0.5 before; shifts of both by vx
  const std::vector<Row> rows = {{0.25, 1.75f, 0.75f}, {-2.0, 1.5406f, 0.4f}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.vx);
    Shift_Results.units = Results_Units{-1, -1, -1};
    auto job = make_job(5);
    auto& pat = job.Patterns(1);
    pat.Ratio(2) = 0.4f;
    pat.Pattern_Values(9) = 1.5f, pat.Pattern_Values(13) = 0.5f;
    tie(pat, 9, 1, 1.0f), tie(pat, 13, 1, 1.0f);
    set_solution({r.vx}, {0});
    run(1, 0, job);
    EXPECT_FLOAT_EQ(pat.Pattern_Lambda(1), r.lambda1);
    EXPECT_FLOAT_EQ(pat.Ratio(2), r.ratio);
  }
}

TEST(PatternShiftResults, TimeOfFlightConstantsFollowTheirSlots) {
  Shift_Results.units = Results_Units{-1, -1, -1};
  auto job = make_job(5);
  auto& pat = job.Patterns(1);
  pat.Uni = 1;
  pat.Npr = 10;
  pat.Pcr.IRF_Dtt1 = 7000, pat.Pcr.IRF_Dtt2 = -2, pat.Pcr.IRF_Dtt1t = 6900, pat.Pcr.IRF_Dtt2t = 1;
  tie(pat, 2, 1, 1.0f), tie(pat, 5, 2, 1.0f);
  set_solution({1.5, -0.25}, {0, 0});
  run(1, 0, job);
  EXPECT_FLOAT_EQ(pat.Dtt1, 7001.5f);
  EXPECT_FLOAT_EQ(pat.Dtt2, -2.0f);
  EXPECT_FLOAT_EQ(pat.Dtt1t, 6899.75f);
  EXPECT_FLOAT_EQ(pat.Dtt2t, 1.0f);
}

// Microabsorption take-backs: the value returns to where it was before the
// cycle, the multiplier is halved, the record follows, the warning is listed
// even in a cycle that lists nothing else.
TEST(PatternShiftResults, MicroabsorptionTakeBacks) {
  struct Row {
    const char* what;
    float p0, cp, tau;
    std::vector<double> vx;
    int nre;
    float lo, hi;  // box of parameter 1
    float p0_after, cp_after, tau_after;
    float m10, m11;
    const char* warning;
  };
  const char* high = " ----> Warning! Microabsorption parameter P0 >1 !";
  const char* neg = " ----> Warning! Some microabsorption parameter is negative!";
  const std::vector<Row> rows = {
      {"P0 = 1.3 after the shift", 0.9f, 0.2f, 0.1f, {0.4, 0, 0}, 0, 0, 0, 0.9f, 0.2f, 0.1f, 0.5f, 1.0f, high},
      // P0 and Cp both negative: P0 alone goes back in this call
      {"P0 and Cp negative", 0.1f, 0.1f, 0.1f, {-0.3, -0.3, 0}, 0, 0, 0, 0.1f, -0.2f, 0.1f, 0.5f, 1.0f, neg},
      // the box holds P0 at 1.2 (a shift of 0.3 of the offered 0.5): back to
      // 0.9, not to 1.2 - 0.5
      {"P0 held by the box", 0.9f, 0.2f, 0.1f, {0.5, 0, 0}, 1, 0.0f, 1.2f, 0.9f, 0.2f, 0.1f, 0.5f, 1.0f, high},
      {"inside", 0.5f, 0.2f, 0.1f, {0.1, 0.1, 0.1}, 0, 0, 0, 0.6f, 0.3f, 0.2f, 1.0f, 1.0f, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto job = make_job(5);
    job.Options.Sho = 1;  // cycle 1 of 5 lists nothing else
    job.Options.Nre = r.nre;
    auto& pat = job.Patterns(1);
    pat.MORE = 1;
    auto& G = pat.Pattern_Values;
    G(10) = r.p0, G(11) = r.cp, G(12) = r.tau;
    for (int k = 10; k <= 12; ++k) tie(pat, k, k - 9, 1.0f);
    set_solution(r.vx, {1e-4, 1e-4, 1e-4});
    if (r.nre) {
      Run_Arrays.Param.NUMPAR(1) = 1;
      Run_Arrays.Param.VLIM1(1) = r.lo;
      Run_Arrays.Param.VLIM2(1) = r.hi;
    }
    const auto c = capture([&] { run(1, 0, job); });
    EXPECT_NEAR(G(10), r.p0_after, 1e-6f);
    EXPECT_NEAR(G(11), r.cp_after, 1e-6f);
    EXPECT_NEAR(G(12), r.tau_after, 1e-6f);
    EXPECT_EQ(pat.Pattern_Codes(10), r.m10);
    EXPECT_EQ(pat.Pattern_Codes(11), r.m11);
    EXPECT_NEAR(Run_Arrays.Param.VALX(1), r.p0_after, 1e-6f);  // the record holds the value kept
    if (r.warning) {
      ASSERT_EQ(c.out.size(), 3u);
      EXPECT_EQ(c.out[0], "");
      EXPECT_EQ(c.out[1], r.warning);
    } else {
      EXPECT_TRUE(c.out.empty());
    }
  }
}

// The lines of the last cycle of a constant-wavelength pattern with the
// polynomial background, from the layouts: zero -0.0625 + 0.03125 with sigma
// 2^-7, slot 14 100 + 0.5 with sigma 0.5.
TEST(PatternShiftResults, ListingOfAConstantWavelengthPattern) {
  auto job = make_job(1);
  job.Options.Rpa = 1;
  auto& pat = job.Patterns(1);
  pat.Nba = 0;
  pat.Pattern_Values(1) = -0.0625f;
  pat.Pattern_Values(14) = 100.0f;
  tie(pat, 1, 1, 1.0f), tie(pat, 14, 2, 1.0f);
  set_solution({0.03125, 0.5}, {0.0078125 * 0.0078125, 0.25});
  const auto c = capture([&] { run(1, 0, job); });
  const std::string z = "  0.0000    ";  // G12.5 of 0: F8.4 and four blanks
  const std::string zero_line = "     " + z + z + "  0.0000";
  const std::vector<std::string> out_tail = {
      "",
      " ==> GLOBAL PARAMETERS FOR PATTERN#  1",
      "",
      "",
      " => Zero-point:    -0.0313    0.0313    0.0078",
      " => Background Polynomial Parameters ==>",
      "       100.50     0.50000     0.50000",
      zero_line,
      zero_line,
      zero_line,
      zero_line,
      zero_line,
      "",
      " => Cos( theta)-shift parameter :   0.0000  0.0000  0.0000",
      " => Sin(2theta)-shift parameter :   0.0000  0.0000  0.0000",
  };
  ASSERT_GE(c.out.size(), out_tail.size());
  EXPECT_EQ(std::vector<std::string>(c.out.end() - static_cast<long>(out_tail.size()), c.out.end()), out_tail);
  const std::string sz = std::string(29, ' ') + z + "  0.0000";
  const std::vector<std::string> sum_tail = {
      "",
      " ==> GLOBAL PARAMETERS FOR PATTERN#  1",
      "",
      "",
      " => Zero-point:    -0.0313    0.0078",
      " => Background Polynomial Parameters ==>",
      std::string(29, ' ') + "  100.50     0.50000",
      sz,
      sz,
      sz,
      sz,
      sz,
      "",
      " => Cos( theta)-shift parameter :   0.0000  0.0000",
      " => Sin(2theta)-shift parameter :   0.0000  0.0000",
  };
  ASSERT_GE(c.sum.size(), sum_tail.size());
  EXPECT_EQ(std::vector<std::string>(c.sum.end() - static_cast<long>(sum_tail.size()), c.sum.end()), sum_tail);
  const std::string z4 = "   0.000    ";  // G12.4 of 0
  const std::vector<std::string> rpa = {
      "ZERO   -0.03125   0.00781",
      "BACK    100.5    " + z4 + z4 + z4 + z4 + "   0.000",
      "SIGM   0.5000    " + z4 + z4 + z4 + z4 + "   0.000",
  };
  EXPECT_EQ(c.rpa, rpa);
}

// Which background blocks a pattern writes, by the control-file Nba.
TEST(BackgroundResults, BlocksByModel) {
  const char* points = " => Background Parameters (linear interpolation)  ==>";
  const char* poly = " => Background Polynomial Parameters ==>";
  const char* debye = " => Background Debye-Parameters ==>";
  const char* cheb = " =>  Chebychev Polynomials Background Parameters ==>";
  const char* fourier = " =>  Cosine Fourier Background Parameters ==>";
  const char* added = " => Additional background coefficients (linear combination of user-given profiles)";
  const char* transf = " => Background transforming coefficients ==>";
  struct Row {
    int nba, sign;
    bool heights;
    int more;
    std::vector<std::string> headings;  // in order
    int lines;                          // lines of .out written by the background stage
  };
  const std::vector<Row> rows = {
      {5, 1, true, 0, {points}, 1 + 5},
      {5, -1, false, 0, {cheb}, 1 + 24},
      {3, 1, false, 0, {}, 0},
      {1, -1, false, 0, {poly, debye}, 1 + 6 + 5 + 6},
      {2, -1, false, 0, {}, 0},
      {0, 1, false, 2, {poly, added}, 1 + 6 + 1},
      {4, -1, false, 0, {fourier}, 1 + 18},
      {1, 1, false, 0, {transf}, 2 + 4},
  };
  const std::vector<std::string> all = {points, poly, debye, cheb, fourier, added, transf};
  for (const auto& r : rows) {
    SCOPED_TRACE("Nba " + std::to_string(r.sign * r.nba) + " MORE " + std::to_string(r.more));
    auto job = make_job(1);
    auto& pat = job.Patterns(1);
    pat.Nba = r.nba;
    pat.Bkg_Sign = r.sign;
    pat.Bkg_Heights_Refined = r.heights;
    pat.MORE = r.more;
    set_solution({}, {});
    Begin_Shift_Results(1, 0, {}, job);
    Shift_Results.units = Results_Units{41, 42, 43};
    const auto out = rtrim(korv::test::unit_lines(41, [&] { Background_Results(1, job); }));
    EXPECT_EQ(static_cast<int>(out.size()), r.lines);
    std::vector<std::string> found;
    for (const auto& l : out)
      if (std::find(all.begin(), all.end(), l) != all.end()) found.push_back(l);
    EXPECT_EQ(found, r.headings);
  }
}

// A background file's transforming coefficients: c beyond 0.1 and d beyond 3
// become 0, listed with sigma 0.9999, whatever the listing flags; the record
// of the parameter holds the 0.
TEST(BackgroundResults, TransformingCoefficientsOutOfBounds) {
  auto job = make_job(1);
  job.Options.Rpa = 1;
  auto& pat = job.Patterns(1);
  pat.Nba = 1;
  auto& G = pat.Pattern_Values;
  G(14) = 1.0f, G(15) = 0.5f, G(16) = 0.05f, G(17) = 3.25f;
  tie(pat, 16, 1, 1.0f), tie(pat, 17, 2, 1.0f);
  set_solution({0.0625, 0.25}, {0.0001, 0.0001});
  const auto c = capture([&] { run(1, 0, job); });
  EXPECT_EQ(G(16), 0.0f);  // 0.1125 > 0.1
  EXPECT_EQ(G(17), 0.0f);  // 3.5 > 3
  EXPECT_EQ(Run_Arrays.Param.VALX(1), 0.0f);
  EXPECT_EQ(Run_Arrays.Param.VALX(2), 0.0f);
  EXPECT_TRUE(has_line(c.out, std::string(10, ' ') + "        0.000000        0.062500        0.999900"));
  EXPECT_TRUE(has_line(c.out, std::string(10, ' ') + "        0.000000        0.250000        0.999900"));
  EXPECT_TRUE(has_line(c.sum, " => Background transforming coefficients  ==>"));
  EXPECT_TRUE(has_line(c.sum, "         a/Sa          b/Sb          c/Sc          d/Sd"));
  EXPECT_TRUE(has_line(c.sum, "       1.00000       0.50000       0.00000       0.00000"));
  EXPECT_TRUE(has_line(c.sum, "       0.00000       0.00000       0.99990       0.99990"));
  EXPECT_TRUE(has_line(c.rpa, "BACT    1.000      0.5000       0.000       0.000"));

  // inside the bounds nothing is changed
  auto job2 = make_job(5);
  auto& p2 = job2.Patterns(1);
  p2.Nba = 1;
  p2.Pattern_Values(16) = 0.05f, p2.Pattern_Values(17) = 2.5f;
  tie(p2, 16, 1, 1.0f), tie(p2, 17, 2, 1.0f);
  set_solution({0.03125, 0.25}, {0, 0});
  Shift_Results.units = Results_Units{-1, -1, -1};
  run(1, 0, job2);
  EXPECT_FLOAT_EQ(p2.Pattern_Values(16), 0.08125f);
  EXPECT_FLOAT_EQ(p2.Pattern_Values(17), 2.75f);
}

// An integrated-intensity pattern that is not Uni 10 is passed over.
TEST(PatternShiftResults, IntegratedPatternsPassedOver) {
  auto job = make_job(1);
  auto& pat = job.Patterns(1);
  pat.Int = 1;
  pat.Pattern_Values(1) = 0.5f;
  tie(pat, 1, 1, 1.0f);
  set_solution({0.25}, {0});
  int calls = 0;
  Shift_Results_Hooks hooks;
  hooks.pattern.r_factors = [&](int, int) { ++calls; };
  const auto c = capture([&] { Apply_Shifts_And_List_Results(1, 0, {}, hooks, job); });
  EXPECT_EQ(pat.Pattern_Values(1), 0.5f);
  EXPECT_FALSE(has_line(c.out, " ==> GLOBAL PARAMETERS FOR PATTERN#  1"));
  EXPECT_EQ(calls, 0);
  pat.Int = 0;
  const auto d = capture([&] { Apply_Shifts_And_List_Results(1, 0, {}, hooks, job); });
  EXPECT_TRUE(has_line(d.out, " ==> GLOBAL PARAMETERS FOR PATTERN#  1"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(pat.Pattern_Values(1), 0.75f);
}

// Without hooks the head derives the expected factors of each powder pattern
// (N - P = 110 - 2) and the pattern step ends with its reliability factors.
TEST(PatternShiftResults, ReliabilityFactorsEndThePattern) {
  Clear_Pattern_Fit_Statistics();
  Pattern_Fit_Statistics(1).N_Points = 110;
  auto job = make_job(1);
  tie(job.Patterns(1), 1, 1, 1.0f), tie(job.Patterns(1), 2, 2, 1.0f);
  set_solution({0, 0}, {0, 0});
  const auto c = capture([&] { Apply_Shifts_And_List_Results(1, 0, {}, {}, job); });
  EXPECT_FLOAT_EQ(Pattern_Fit_Statistics(1).all_points.N_Minus_P, 108.0f);
  const auto sin_line = std::find(c.out.begin(), c.out.end(), " => Sin(2theta)-shift parameter :   0.0000  0.0000  0.0000");
  ASSERT_NE(sin_line, c.out.end());
  ASSERT_GE(c.out.end() - sin_line, 3);
  EXPECT_EQ(*(sin_line + 2), " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1");
}

// Laue and single-crystal patterns (Uni 10): which lines each selector
// writes after the heading.
TEST(PatternShiftResults, LaueAndSingleCrystalPatterns) {
  const char* none = " => Information about Monochromatic multiphasic single crystals: NO GLOBAL PARAMETERS";
  const char* laue = " => Global parameters of Laue pattern";
  const char* histo = " =>  Histogram coefficients for interpolating the incident spectrum";
  const char* absorption = " => Coefficients for modelling the absorption correction";
  const char* rho = "    The First coefficient is the synchrotron polarisation: rho";
  // the absorption coefficients are listed, and no line of their own says
  // that no factor is made of them
  const char* unused = " => No absorption correction is applied with these coefficients: the absorption factor is 1";
  struct Row {
    int inc, abs, det;
    std::vector<const char*> out, not_out;
  };
  const std::vector<Row> rows = {
      {0, 0, 0, {none}, {laue, unused}},
      {2, 0, 0, {laue}, {histo, absorption, rho, unused}},
      {0, 1, 0, {laue, absorption}, {rho, unused}},
      {0, 2, 0, {laue}, {absorption, rho, unused}},
      {0, 0, 1, {laue, rho}, {absorption, unused}},
      {3, 0, 0, {laue, histo}, {absorption, unused}},
  };
  r_factor_calls = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.inc) + " " + std::to_string(r.abs) + " " + std::to_string(r.det));
    auto job = make_job(1);
    auto& pat = job.Patterns(1);
    pat.Uni = 10;
    pat.Int = 1;
    pat.Laue.Inc_Spect = r.inc, pat.Laue.Abs_Model = r.abs, pat.Laue.Det_Eff = r.det;
    for (int i = 1; i <= 3; ++i) pat.Bkg_Pos(i) = 0.5f * static_cast<float>(i), pat.Pattern_Values(40 + i) = 100.0f;
    set_solution({}, {});
    const auto c = capture([&] { run(1, 0, job); });
    for (const char* l : r.out) EXPECT_TRUE(has_line(c.out, l)) << l;
    for (const char* l : r.not_out) EXPECT_FALSE(has_line(c.out, l)) << l;
    EXPECT_FALSE(has_line(c.sum, absorption));  // absorption and detector lines stay in the listing
    EXPECT_FALSE(has_line(c.sum, rho));
    if (r.inc == 3) {
      EXPECT_TRUE(has_line(c.out, "        0.50000      100.00000        0.00000        0.00000"));
      const auto h = std::find(c.sum.begin(), c.sum.end(), histo);
      ASSERT_NE(h, c.sum.end());
      const std::vector<std::string> want = {"        0.50000      100.00000        0.00000", "",
                                             "        1.00000      100.00000        0.00000", "",
                                             "        1.50000      100.00000        0.00000", ""};
      ASSERT_GE(c.sum.end() - h, 7);
      EXPECT_EQ(std::vector<std::string>(h + 1, h + 7), want);
    }
    EXPECT_EQ(r_factor_calls, 0);  // no reliability factors for these patterns
  }
  // a cycle that lists nothing: the slots move all the same
  auto job = make_job(5);
  job.Options.Sho = 1;
  auto& pat = job.Patterns(1);
  pat.Uni = 10, pat.Int = 1, pat.Laue.Det_Eff = 1;
  tie(pat, 1, 1, 1.0f);
  set_solution({0.25}, {0});
  const auto c = capture([&] { run(1, 0, job); });
  EXPECT_TRUE(c.out.empty());
  EXPECT_FLOAT_EQ(pat.Pattern_Values(1), 0.25f);
}


}  // namespace refine_lsq_pattern_results_test
