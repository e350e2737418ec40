// Profile parameters of a phase in a pattern after a cycle: the cell from the
// metric slots with its standard deviations, the range repairs, the
// propagation vectors moved once per cycle, and the listing lines written
// from their layouts.
#include "refine_lsq_profile_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_lsq_shifts.h"
#include "refine_run_arrays.h"

namespace refine_lsq_profile_results_test {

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

// npatt constant-wavelength patterns, one phase contributing to each, the
// metric of a tetragonal cell a = 4, c = 6 in its slots; no atoms.
Job_Model_Type make_job(int npatt = 1, int ncy = 1) {
  Job_Model_Type job;
  EXPECT_TRUE(Create_Job_Model(job, npatt, 1, 0));
  job.Options.Nph = 1;
  job.Options.NCY = ncy;
  job.Options.Relax(3) = 1.0f;
  job.Phases(1).Jbt = 2;  // profile matching: no atom table
  job.Phases(1).Laue_Number = 5;
  for (int p = 1; p <= npatt; ++p) {
    auto& pat = job.Patterns(p);
    pat.Pattern_Flag = 1;
    pat.Int = 1;  // no pattern step
    auto& pp = pat.Phase(1);
    pp.Contribution = 1;
    pp.Params.Values(6) = 0.0625f, pp.Params.Values(7) = 0.0625f, pp.Params.Values(8) = 1.0f / 36.0f;
    pp.Cell_Par = korv::Vec<float, 6>{{4, 4, 6, 90, 90, 90}};
  }
  return job;
}

void tie(Phase_Pattern_Params& pp, int slot, int n, float m) {
  pp.Numbers(slot) = n;
  pp.Codes(slot) = m;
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

void quiet() { Shift_Results.units = Results_Units{-1, -1, -1}; }
void run(Job_Model_Type& job, int cycle = 1) { Apply_Shifts_And_List_Results(cycle, 0, {}, {}, job); }

// A = B tied (parameter 1), C (parameter 2): a = A^(-1/2) with
// sigma_a = A^(-3/2) sigma_A / 2 = 32 sigma_A at A = 1/16; sigma_c = 108
// sigma_C at C = 1/36.  A moves from 0.0626 by -0.0001, the cell by the
// difference to the stored one; the volume triple by hand.
TEST(ProfileResults, CellFromTheMetricSlots) {
  quiet();
  auto job = make_job();
  auto& pph = job.Patterns(1).Phase(1);
  auto& pp = pph.Params;
  pp.Values(6) = pp.Values(7) = 0.0626f;
  pp.Values(8) = 1.0f / 36.0f - 1.0e-5f;
  pph.Cell_Par = korv::Vec<float, 6>{{3.99f, 3.99f, 6.01f, 90, 90, 90}};
  tie(pp, 6, 1, 1.0f), tie(pp, 7, 1, 1.0f), tie(pp, 8, 2, 1.0f), tie(pp, 1, 3, 1.0f);
  pp.Values(1) = 0.5f;
  set_solution({-0.0001, 1.0e-5, 0.0}, {1e-10, 1e-12, 0.04});
  run(job);
  const auto& W = Profile_Results;
  const float want[6] = {4, 4, 6, 90, 90, 90}, want_sigma[6] = {3.2e-4f, 3.2e-4f, 1.08e-4f, 0, 0, 0};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(pph.Cell_Par(i), want[i - 1], 2e-5f) << i;
    EXPECT_NEAR(W.Cell_Sigma(i), want_sigma[i - 1], 2e-7f) << i;
  }
  EXPECT_NEAR(W.Shift(6), 0.01f, 2e-5f);
  EXPECT_NEAR(W.Shift(8), -0.01f, 2e-5f);
  EXPECT_EQ(W.Shift(9), 0.0f);
  // 4/mmm: every cell slot with a number records (b last for parameter 1)
  EXPECT_NEAR(Run_Arrays.Param.VALX(1), 4.0f, 2e-5f);
  EXPECT_NEAR(Run_Arrays.Param.VALX(2), 6.0f, 2e-5f);
  EXPECT_NEAR(Run_Arrays.Param.SVALX(2), 1.08e-4f, 2e-7f);
  // V = 96, var V = V^2 (2 (sa/a)^2 + (sc/c)^2), then sigma(scale)^2
  EXPECT_NEAR(pph.Cell_Volume(1), 96.0f, 1e-3f);
  EXPECT_NEAR(pph.Cell_Volume(2), 9216.0f * (2 * 6.4e-9f + 3.24e-10f), 2e-7f);
  EXPECT_NEAR(pph.Cell_Volume(3), 0.04f, 1e-7f);
  // the phase's cell record and its matrices
  const auto& cell = job.Phases(1).Cell;
  EXPECT_NEAR(cell.cell_len(3), 6.0f, 2e-5f);
  EXPECT_NEAR(cell.len_sigma(1), 3.2e-4f, 2e-7f);
  EXPECT_NEAR(cell.cell_vol, 96.0f, 1e-3f);
  EXPECT_NEAR(job.Phases(1).Phase_Cr_Orth(1, 1), 4.0f, 2e-5f);  // x along a
  EXPECT_NEAR(job.Phases(1).Phase_Orth_Cr(3, 3), 1.0f / 6.0f, 1e-6f);
  EXPECT_NEAR(job.Phases(1).Phase_Orth_Cr_T(3, 3), 1.0f / 6.0f, 1e-6f);
}

// Hexagonal a = 3, c = 5: A = B = F = 4/27 (one parameter), C = 1/25.  Only a
// and c record; gamma is 120 exactly and the angle sigmas are 0.
TEST(ProfileResults, HexagonalCellRecordsAAndC) {
  quiet();
  auto job = make_job();
  job.Phases(1).Laue_Number = 12;
  auto& pph = job.Patterns(1).Phase(1);
  auto& pp = pph.Params;
  pp.Values(6) = pp.Values(7) = pp.Values(11) = 4.0f / 27.0f;
  pp.Values(8) = 0.04f;
  tie(pp, 6, 1, 1.0f), tie(pp, 7, 1, 1.0f), tie(pp, 11, 1, 1.0f), tie(pp, 8, 2, 1.0f);
  set_solution({0, 0}, {1e-10, 1e-10});
  run(job);
  EXPECT_EQ(pph.Cell_Par(6), 120.0f);
  EXPECT_EQ(pph.Cell_Par(4), 90.0f);
  EXPECT_NEAR(Run_Arrays.Param.VALX(1), 3.0f, 1e-5f);
  EXPECT_NEAR(Run_Arrays.Param.VALX(2), 5.0f, 1e-5f);
  EXPECT_EQ(job.Phases(1).Cell.ang_sigma(3), 0.0f);
}

TEST(ProfileResults, RightAndHexagonalAnglesSnap) {
  struct Row {
    float in, out;
  };
  const std::vector<Row> rows = {{90.00001f, 90.0f},   {89.99999f, 90.0f},   {119.99999f, 120.0f},
                                 {120.00001f, 120.0f}, {90.00003f, 90.00003f}, {119.9999f, 119.9999f},
                                 {60.0f, 60.0f}};
  for (const auto& r : rows) EXPECT_EQ(Snap_Cell_Angle(r.in), r.out) << r.in;
  // through the cell: a D of 2.18e-8 at a = b = c = 4 gives alpha 90.00001
  // (by hand from the inverted metric), listed as 90
  quiet();
  auto job = make_job();
  job.Phases(1).Laue_Number = 3;
  auto& pph = job.Patterns(1).Phase(1);
  pph.Params.Values(8) = 0.0625f;
  pph.Params.Values(9) = 2.18e-8f;
  set_solution({}, {});
  run(job);
  EXPECT_EQ(pph.Cell_Par(4), 90.0f);
}

// Range repairs: the repaired value, the halved multiplier and the record of
// the parameter, on the plain path and through box limits.
TEST(ProfileResults, RangeRepairs) {
  struct Row {
    const char* what;
    int slot;
    float before;
    double vx;
    int uni, npr, nor, res, nre;
    float after, m_after;
    const char* message;
  };
  const std::vector<Row> rows = {
      {"scale to -0.5", 1, 0.5f, -1.0, 0, 0, 0, 0, 0, 1.0e-10f, 0.5f,
       " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2"},
      {"Pref2 -0.01", 13, 0.09f, -0.1, 0, 0, 0, 0, 0, 0.0f, 0.5f,
       " WARNING, Pref. Or. parameter < 0, fixed to 0.0: Multiplier divided by 2"},
      {"Pref2 1.02", 13, 0.92f, 0.1, 0, 0, 0, 0, 0, 1.0f, 0.5f,
       " WARNING, Fraction Pref. Or. parameter > 1, fixed to 1.0: Multiplier divided by 2"},
      {"Pref2 exactly 1", 13, 0.9f, 0.1, 0, 0, 0, 0, 0, 1.0f, 1.0f, nullptr},
      {"March-Dollase Pref1 < 0", 12, 0.1f, -0.3, 0, 0, 1, 0, 0, 1.0f, 0.5f,
       " WARNING, M-D Pref. Or. parameter < 0, fixed to 1.0: Multiplier divided by 2"},
      {"X < 0", 15, 0.01f, -0.02, 0, 7, 0, 0, 0, 0.0001f, 0.5f,
       " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2"},
      // through box limits the value is the limits' alone: no repair
      {"X < 0 through box limits", 15, 0.01f, -0.02, 0, 7, 0, 0, 1, -0.01f, 1.0f, nullptr},
      {"Y < 0 through box limits", 16, 0.01f, -0.02, 0, 7, 0, 0, 1, -0.01f, 1.0f, nullptr},
      {"gam1 < 0 through box limits", 47, 0.2f, -0.3, 1, 0, 0, 0, 1, -0.1f, 1.0f, nullptr},
      {"gam1 < 0 without resolution file", 47, 0.2f, -0.5, 1, 0, 0, 0, 0, 0.2f, 0.5f,
       " WARNING, Lorentzian gamma-1 < 0, fixed to previous value: Multiplier divided by 2"},
      {"gam1 < 0 with a resolution file", 47, 0.2f, -0.5, 1, 0, 0, 1, 0, -0.3f, 1.0f, nullptr},
      {"sig1 < 0 without resolution file", 4, 0.5f, -1.0, 1, 0, 0, 0, 0, 0.5f, 0.5f,
       " WARNING, Gaussian sigma-1 < 0, fixed to previous value: Multiplier divided by 2"},
      // the box holds sig1 at its bound -0.2 (a move of -0.7), and it stays there
      {"sig1 held by the box below 0", 4, 0.5f, -1.0, 1, 0, 0, 0, 1, -0.2f, 1.0f, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto job = make_job(1, 5);
    job.Options.Nre = r.nre;
    auto& pat = job.Patterns(1);
    pat.Uni = r.uni, pat.Nor = r.nor, pat.Res = r.res;
    pat.Phase(1).Npr = r.npr;
    auto& pp = pat.Phase(1).Params;
    pp.Values(r.slot) = r.before;
    tie(pp, r.slot, 1, 1.0f);
    set_solution({r.vx}, {1e-4});
    if (r.nre) {
      Run_Arrays.Param.NUMPAR(1) = 1;
      Run_Arrays.Param.VLIM1(1) = -0.2f;
      Run_Arrays.Param.VLIM2(1) = 10.0f;
    }
    const auto c = capture([&] { run(job); });
    EXPECT_NEAR(pp.Values(r.slot), r.after, 1e-6f);
    EXPECT_EQ(pp.Codes(r.slot), r.m_after);
    EXPECT_NEAR(Run_Arrays.Param.VALX(1), r.after, 1e-6f);  // the record holds the repaired value
    if (r.message) {
      EXPECT_NE(std::find(c.out.begin(), c.out.end(), std::string(r.message)), c.out.end());
    } else {
      EXPECT_EQ(std::count_if(c.out.begin(), c.out.end(),
                              [](const std::string& l) { return l.find("Multiplier divided by 2") != l.npos; }),
                0);
    }
  }
}

// X of two phases tied as -p and p, with box limits -5..5 on p: the first
// phase's X moves up by 0.08 (p by -0.08), the second's from 0.03 to -0.05.
// The limits alone hold the values: the second X stays negative with its
// multiplier and its e.s.d. sqrt(1e-4), and it is the parameter's record.
TEST(ProfileResults, BoxLimitsLeaveANegativeXAsItIs) {
  auto job = make_job(1, 5);
  ASSERT_TRUE(Ensure_Phase_Slots(job, 2));
  job.Options.Nph = 2;
  job.Options.Nre = 1;
  job.Phases(2).Jbt = 2;
  job.Phases(2).Laue_Number = 5;
  auto& pat = job.Patterns(1);
  for (int f = 1; f <= 2; ++f) {
    auto& pph = pat.Phase(f);
    pph.Contribution = 1;
    pph.Npr = 7;
    pph.Params.Values(6) = pph.Params.Values(7) = 0.0625f, pph.Params.Values(8) = 1.0f / 36.0f;
    pph.Cell_Par = korv::Vec<float, 6>{{4, 4, 6, 90, 90, 90}};
  }
  auto& x1 = pat.Phase(1).Params;
  auto& x2 = pat.Phase(2).Params;
  x1.Values(15) = 0.02f, x2.Values(15) = 0.03f;
  tie(x1, 15, 1, -1.0f), tie(x2, 15, 1, 1.0f);
  set_solution({-0.08}, {1e-4});
  Run_Arrays.Param.NUMPAR(1) = 1;
  Run_Arrays.Param.VLIM1(1) = -5.0f;
  Run_Arrays.Param.VLIM2(1) = 5.0f;
  const auto c = capture([&] { run(job); });
  EXPECT_NEAR(x1.Values(15), 0.10f, 1e-6f);
  EXPECT_NEAR(x2.Values(15), -0.05f, 1e-6f);
  EXPECT_EQ(x1.Codes(15), -1.0f);
  EXPECT_EQ(x2.Codes(15), 1.0f);
  EXPECT_NEAR(Run_Arrays.Param.VALX(1), -0.05f, 1e-6f);
  EXPECT_NEAR(Run_Arrays.Param.SVALX(1), 0.01f, 1e-6f);
  for (const auto& l : c.out) EXPECT_EQ(l.find(" WARNING, parameter X < 0"), l.npos) << l;
}

// The propagation vector of a phase in two patterns moves once per cycle.
TEST(ProfileResults, PropagationVectorsMoveOncePerCycle) {
  quiet();
  auto job = make_job(2, 5);
  auto& ph = job.Phases(1);
  ph.Nvk = 1;
  ph.Kvec_Values(1, 3) = 0.5f;
  ph.Kvec_Numbers(1, 3) = 1;
  ph.Kvec_Codes(1, 3) = 1.0f;
  set_solution({0.01}, {1e-6});
  run(job);
  EXPECT_FLOAT_EQ(ph.Kvec_Values(1, 3), 0.51f);
  EXPECT_NEAR(Profile_Results.Kvec_Sigma(1, 3), 0.001f, 1e-7f);
  run(job, 2);
  EXPECT_FLOAT_EQ(ph.Kvec_Values(1, 3), 0.52f);
}

// Each vector carries its own remark: k1 = (0 0 1/2) is equivalent to -k1
// in a primitive lattice, k2 = (0.1 0 0) is not.  The listing leaves out a
// vector of the second half only when it is equivalent to its opposite, so
// both are listed; the summary lists both with their remarks.
TEST(ProfileResults, EachVectorWithItsOwnRemark) {
  auto job = make_job();
  auto& ph = job.Phases(1);
  ph.Nvk = 2;
  ph.Kvec_Values(1, 3) = 0.5f;
  ph.Kvec_Values(2, 1) = 0.1f;
  set_solution({}, {});
  const auto c = capture([&] { run(job); });
  auto count = [](const std::vector<std::string>& v, const std::string& part) {
    return std::count_if(v.begin(), v.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
  };
  EXPECT_EQ(count(c.out, " => Propagation Vector"), 2);
  for (const auto& l : c.out) {
    if (l.find(" => Propagation Vector  1") != l.npos) {
      EXPECT_NE(l.find(" -> K equivalent to -K"), l.npos) << l;
    }
    if (l.find(" => Propagation Vector  2") != l.npos) {
      EXPECT_NE(l.find(" -> K non-equivalent to -K (1/2 * Fourier_C)"), l.npos) << l;
    }
  }
  EXPECT_EQ(count(c.sum, "    1   0.00000   0.00000   0.50000 -> K equivalent to -K"), 1);
  EXPECT_EQ(count(c.sum, "    2   0.10000   0.00000   0.00000 ->K non-equivalent to -K (1/2 * Fourier_C)"), 1);
}

// The summary's pairs are fields of 10 columns with 5 decimals: a W of
// 1.7097e-05 with its e.s.d. of 2.3e-06 reads 0.00002 0.00000, and a value
// wider than the field is a field of asterisks (the summary is a listing).
TEST(ProfileResults, SummaryPairsInTenColumnsWithFiveDecimals) {
  struct Case {
    float x;
    const char* want;
  } cases[] = {{1.7097e-05f, "   0.00002"}, {2.3e-06f, "   0.00000"}, {0.0f, "   0.00000"},
               {0.00032f, "   0.00032"},   {-0.125f, "  -0.12500"},  {123456.0f, "**********"},
               {-2000.0f, "**********"},    {9876.5f, "9876.50000"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Summary_Number(c.x), c.want) << c.x;
    EXPECT_EQ(Summary_Number(c.x, true), c.want) << c.x;
  }
  // in the summary of a run: W refined with that e.s.d.
  auto job = make_job();
  auto& pp = job.Patterns(1).Phase(1).Params;
  pp.Values(5) = 1.7097e-05f;
  tie(pp, 5, 1, 1.0f);
  set_solution({0}, {2.3e-6 * 2.3e-6});
  const auto c = capture([&] { run(job); });
  bool found = false;
  for (const std::string& l : c.sum) found = found || l == std::string(27, ' ') + "   0.00002   0.00000";
  EXPECT_TRUE(found);
}

// The lines of the last cycle, from the layouts: scale 2^-9 with sigma 2^-17,
// eta 0.5, B 0.25, U V W 0.0625 -0.125 0.03125, Pref1 1; the cell a = 4,
// c = 6 with sigmas 0.00032 and 0.000108.
TEST(ProfileResults, ListingOfTheLastCycle) {
  auto job = make_job();
  job.Options.Rpa = 1;
  auto& pp = job.Patterns(1).Phase(1).Params;
  auto& v = pp.Values;
  v(1) = 0.001953125f, v(17) = 0.5f, v(2) = 0.25f, v(3) = 0.0625f, v(4) = -0.125f, v(5) = 0.03125f, v(12) = 1.0f;
  tie(pp, 6, 1, 1.0f), tie(pp, 7, 1, 1.0f), tie(pp, 8, 2, 1.0f), tie(pp, 1, 3, 1.0f);
  set_solution({0, 0, 0}, {1e-10, 1e-12, std::ldexp(1.0, -34)});
  const auto c = capture([&] { run(job); });
  const std::string b27(27, ' ');
  const std::string zz = "   0.00000   0.00000";
  const std::vector<std::string> sum = {
      "",
      " ==> PROFILE PARAMETERS FOR PATTERN#  1",
      "",
      " => Cell parameters      :",
      b27 + "   4.00000   0.00032",
      b27 + "   4.00000   0.00032",
      b27 + "   6.00000   0.00011",
      b27 + "  90.00000   0.00000",
      b27 + "  90.00000   0.00000",
      b27 + "  90.00000   0.00000",
      "",
      " => overall scale factor :      0.001953125     0.000007629",
      " => Eta(p-v) or m(p-vii) :    0.50000   0.00000",
      " => Overall tem. factor  :    0.25000   0.00000",
      " => Halfwidth parameters :    0.06250   0.00000",
      b27 + "  -0.12500   0.00000",
      b27 + "   0.03125   0.00000",
      " => Preferred orientation:    1.00000   0.00000",
      b27 + zz,
      " => Asymmetry parameters : " + zz,
      b27 + zz,
      b27 + zz,
      b27 + zz,
      " => X and y parameters   : " + zz,
      b27 + zz,
      " => Strain parameters    : " + zz,
      b27 + zz,
      b27 + zz,
      " => Size parameters (G,L): " + zz,
      b27 + zz,
  };
  ASSERT_GE(c.sum.size(), sum.size());
  EXPECT_EQ(std::vector<std::string>(c.sum.end() - static_cast<long>(sum.size()), c.sum.end()), sum);
  const std::string z4 = "   0.0000";
  const std::vector<std::string> rpa = {
      "CELL    4.00000   4.00000   6.00000  90.00000  90.00000  90.00000",
      "SIGM    0.00032   0.00032   0.00011   0.00000   0.00000   0.00000",
      "NNVK     0",
      "SCAL    0.001953125   0.000007629",
      "SHAP   0.50000  0.00000",
      "BOVE    0.2500   0.0000",
      "HUVW    0.0625   0.0000  -0.1250   0.0000   0.0313   0.0000",
      "PREF    1.0000   0.0000   0.0000   0.0000",
      "ASYM " + z4 + z4 + z4 + z4 + z4 + z4 + z4 + z4,
      "XYPA " + z4 + z4 + z4 + z4,
      "STRA " + z4 + z4 + z4 + z4 + z4 + z4,
      "SIZE " + z4 + z4 + z4 + z4,
  };
  ASSERT_GE(c.rpa.size(), rpa.size());
  EXPECT_EQ(std::vector<std::string>(c.rpa.end() - static_cast<long>(rpa.size()), c.rpa.end()), rpa);
  const std::string z12 = "    0.000000    0.000000    0.000000";
  const std::vector<std::string> out_head = {
      "",
      " ==> PROFILE PARAMETERS FOR PATTERN#  1",
      "",
      " => Overall scale factor:      0.001953125     0.000000000     0.000007629",
      " => Eta(p-Voigt) or m(Pearson VII):   0.500000  0.000000  0.000000",
      " => Overall tem. factor:     0.250000    0.000000    0.000000",
      " => Halfwidth parameters:",
      "         0.062500    0.000000    0.000000",
      "        -0.125000    0.000000    0.000000",
      "         0.031250    0.000000    0.000000",
      " => Cell parameters:",
      "        4.000000    0.000000    0.000320",
  };
  ASSERT_GE(c.out.size(), out_head.size());
  const auto at = std::find(c.out.begin(), c.out.end(), out_head[1]);
  ASSERT_NE(at, c.out.end());
  EXPECT_EQ(std::vector<std::string>(at - 1, at - 1 + static_cast<long>(out_head.size())), out_head);
  // a strain model of its own: the results file ends with a bare STRA line
  job.Phases(1).Str = 1;
  const auto d = capture([&] { run(job); });
  // (the generalized strain lines of the strain model follow it)
  const auto stra = std::find(d.rpa.begin(), d.rpa.end(), "STRA");
  ASSERT_NE(stra, d.rpa.end());
  EXPECT_EQ(std::count_if(d.rpa.begin(), d.rpa.end(), [](const std::string& l) { return l.rfind("SIZE", 0) == 0; }), 0);
  ASSERT_NE(stra + 1, d.rpa.end());
  EXPECT_EQ((stra + 1)->substr(0, 5), "GSTR ");
  EXPECT_EQ(std::count(d.sum.begin(), d.sum.end(), " => Strain parameters    : " + zz), 0);
}

// Integrated intensities: the scale-extinction heading, no cell in the summary.
TEST(ProfileResults, IntegratedIntensityHeading) {
  auto job = make_job();
  job.Patterns(1).Phase(1).Irf = 4;
  set_solution({}, {});
  const auto c = capture([&] { run(job); });
  const auto head = std::find(c.sum.begin(), c.sum.end(), " ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#  1");
  ASSERT_NE(head, c.sum.end());
  EXPECT_EQ(std::count(head, c.sum.end(), " => Cell parameters      :"), 0);
  EXPECT_EQ(std::count(head, c.sum.end(), " ==> OVERALL PARAMETERS:"), 1);  // the integrated-intensity block instead
}

// Metric slots that are no metric (all zero): the stored cell is kept, its
// shifts are 0 and the listing says so, instead of a cell from a division
// by a zero determinant.
TEST(ProfileResults, NoMetricKeepsTheCell) {
  auto job = make_job();
  auto& pph = job.Patterns(1).Phase(1);
  for (int k = 6; k <= 11; ++k) pph.Params.Values(k) = 0.0f;
  set_solution({}, {});
  const auto c = capture([&] { run(job); });
  EXPECT_EQ(pph.Cell_Par(1), 4.0f);
  EXPECT_EQ(pph.Cell_Par(3), 6.0f);
  EXPECT_EQ(Profile_Results.Shift(6), 0.0f);
  EXPECT_NE(std::find(c.out.begin(), c.out.end(), " WARNING, metric coefficients give no cell: cell kept from the previous cycle"),
            c.out.end());
}


}  // namespace refine_lsq_profile_results_test
