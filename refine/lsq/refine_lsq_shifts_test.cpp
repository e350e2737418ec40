// Shift application and the phase results: values moved through parameter
// numbers and multipliers, the parameter records, and the listing lines of
// the cycle head, the phase headings and the atom table, written from their
// layouts.
#include "refine_lsq_shifts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_test_files.h"
#include "refine_codewords.h"
#include "korv_text.h"
#include "refine_lsq_restraints.h"
#include "refine_run_arrays.h"

namespace refine_lsq_shifts_test {

using namespace refine;

// n refined parameters with shifts vx and variances var (a diagonal
// covariance matrix).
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

// One pattern, one phase of natoms atoms, no output units connected.  The
// pattern holds integrated intensities so that the pattern step (tested
// beside it) leaves the work arrays and the listings to the phase step.
Job_Model_Type make_job(int natoms) {
  Job_Model_Type job;
  EXPECT_TRUE(Create_Job_Model(job, 1, 1, natoms));
  job.Options.Nph = 1;
  job.Options.NCY = 5;
  job.Options.Relax(1) = 1.0f;
  auto& ph = job.Phases(1);
  ph.Nat = natoms;
  korv::set_text(ph.Phase_Name, "LaMnO3");
  korv::set_text(ph.Space_Group_Symbol, "P n m a");
  job.Patterns(1).Pattern_Flag = 1;
  job.Patterns(1).Int = 1;
  job.Patterns(1).Phase(1).Contribution = 1;
  return job;
}

void tie(Refine_Atom_Type& at, int slot, int n, float m) {
  at.Numbers(slot) = n;
  at.Codes(slot) = m;
}

// Hooks that stand in for the profile results of each pattern of a phase,
// counting the calls.
Shift_Results_Hooks counting_profile_calls(int& calls) {
  Shift_Results_Hooks h;
  h.profile_results = [&calls](int, int) { ++calls; };
  return h;
}

void quiet_units() { Shift_Results.units = Results_Units{-1, -1, -1}; }

// Two x tied with multipliers 1 and 0.5, a shared B, an occupation moved
// through a negative multiplier first, a slot without parameter; relaxation
// factors 1 and 0.5.  Values by hand: x' = x + R m VX, sigma = |m| sqrt V.
TEST(ShiftResults, ValuesMoveThroughNumbersAndMultipliers) {
  struct Row {
    float R;
    float x1, x2, b, o1, o2;
  };
  const std::vector<Row> rows = {
      {1.0f, 0.12f, 0.31f, 0.9f, 0.95f, 0.55f},
      {0.5f, 0.11f, 0.305f, 0.95f, 0.975f, 0.525f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.R);
    quiet_units();
    auto job = make_job(2);
    job.Options.Relax(1) = r.R;
    auto& a1 = job.Atoms(1);
    auto& a2 = job.Atoms(2);
    a1.Values(1) = 0.10f, a2.Values(1) = 0.30f;
    a1.Values(3) = 0.7f;
    a1.Values(4) = a2.Values(4) = 1.0f;
    a1.Values(5) = 1.0f, a2.Values(5) = 0.5f;
    tie(a1, 1, 1, 1.0f), tie(a2, 1, 1, 0.5f);
    tie(a1, 4, 2, 1.0f), tie(a2, 4, 2, 1.0f);
    tie(a1, 5, 3, -1.0f), tie(a2, 5, 3, 1.0f);
    set_solution({0.02, -0.1, 0.05}, {1e-6, 4e-4, 1e-4});
    Apply_Shifts_And_List_Results(1, 0, {}, {}, job);
    EXPECT_NEAR(a1.Values(1), r.x1, 1e-6f);
    EXPECT_NEAR(a2.Values(1), r.x2, 1e-6f);
    EXPECT_NEAR(a1.Values(4), r.b, 1e-6f);
    EXPECT_NEAR(a2.Values(4), r.b, 1e-6f);
    EXPECT_NEAR(a1.Values(5), r.o1, 1e-6f);
    EXPECT_NEAR(a2.Values(5), r.o2, 1e-6f);
    EXPECT_EQ(a1.Values(3), 0.7f);  // not refined
    const auto& P = Run_Arrays.Param;
    // records: the first item with a positive multiplier
    EXPECT_NEAR(P.VALX(1), r.x1, 1e-6f);
    EXPECT_NEAR(P.SVALX(1), 0.001f, 1e-7f);
    EXPECT_NEAR(P.DVX(1), r.R * 0.02f, 1e-7f);
    EXPECT_NEAR(P.VALX(2), r.b, 1e-6f);
    EXPECT_NEAR(P.SVALX(2), 0.02f, 1e-7f);
    EXPECT_NEAR(P.VALX(3), r.o2, 1e-6f);  // the negative multiplier made no record
    EXPECT_NEAR(P.DVX(3), r.R * 0.05f, 1e-7f);
    // the last atom in hand: its slot shifts and sigmas (m = 0.5 on x)
    EXPECT_NEAR(Shift_Results.Slot_Shift(1), r.R * 0.01f, 1e-7f);
    EXPECT_NEAR(Shift_Results.Slot_Sigma(1), 0.0005f, 1e-7f);
    EXPECT_EQ(Shift_Results.Slot_Shift(3), 0.0f);
    EXPECT_EQ(Shift_Results.Slot_Sigma(3), 0.0f);
  }
}

// Box limits: the first x (m 1) would pass 0.11 and is held there; the tied x
// (m -1) follows by -1 times the shift the first one took; one event.
TEST(ShiftResults, BoxLimitsHoldTheFirstValue) {
  quiet_units();
  auto job = make_job(2);
  job.Options.Nre = 1;
  auto& a1 = job.Atoms(1);
  auto& a2 = job.Atoms(2);
  a1.Values(1) = 0.10f, a2.Values(1) = 0.30f;
  tie(a1, 1, 1, 1.0f), tie(a2, 1, 1, -1.0f);
  set_solution({0.02}, {1e-6});
  Run_Arrays.Param.NUMPAR(1) = 1;
  Run_Arrays.Param.VLIM1(1) = 0.0f;
  Run_Arrays.Param.VLIM2(1) = 0.11f;
  Run_Arrays.Param.IANA(1) = 1;  // left from an earlier cycle: the head clears it
  Apply_Shifts_And_List_Results(1, 0, {}, {}, job);
  EXPECT_NEAR(a1.Values(1), 0.11f, 1e-6f);
  EXPECT_NEAR(a2.Values(1), 0.29f, 1e-6f);
  EXPECT_EQ(Shift_Results.Out_Of_Limits, 1);
  EXPECT_NEAR(Run_Arrays.Param.VALX(1), 0.11f, 1e-6f);
}

// A moment phase shifts slots 1-5 of its atoms only; slots 6-8 belong to the
// magnetic results.  A structure phase shifts 1-8.
TEST(ShiftResults, MomentPhasesShiftFiveSlots) {
  for (int jbt : {0, 1, -6}) {
    SCOPED_TRACE(jbt);
    quiet_units();
    auto job = make_job(1);
    job.Phases(1).Jbt = jbt;
    auto& a = job.Atoms(1);
    tie(a, 5, 1, 1.0f), tie(a, 6, 2, 1.0f);
    a.Values(5) = 1.0f, a.Values(6) = 2.0f;
    set_solution({0.1, 0.2}, {0, 0});
    bool magnetic_called = false;
    Shift_Results_Hooks hooks;
    hooks.magnetic_results = [&](int, int, bool) { magnetic_called = true; };
    Apply_Shifts_And_List_Results(1, 0, {}, hooks, job);
    EXPECT_FLOAT_EQ(a.Values(5), 1.1f);
    EXPECT_FLOAT_EQ(a.Values(6), jbt == 0 ? 2.2f : 2.0f);
    EXPECT_EQ(magnetic_called, jbt != 0);
  }
}

// The imaginary moment lines of a magnetic phase follow the phase's atom
// layout code (2: its atoms carry imaginary parts), not whether a part is
// non-zero or coded.
TEST(ShiftResults, ImaginaryLinesFollowTheAtomLayoutCode) {
  const struct {
    int kind;
    float ix;
    int number;
    bool listed;
  } cases[] = {{2, 0.0f, 0, true}, {2, 0.5f, 0, true}, {0, 0.0f, 1, false}, {1, 0.5f, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    SCOPED_TRACE(c.number);
    auto job = make_job(1);
    job.Phases(1).Jbt = 1;
    auto& a = job.Atoms(1);
    korv::set_text(a.Label, "Mn");
    a.N_t = 1;  // a magnetic atom
    a.Values(6) = 3.0f;
    a.Values(9) = c.ix;
    if (c.number != 0) tie(a, 9, c.number, 1.0f);
    set_solution({0.0}, {0.0});
    Codeword_State.Atom_Line_Kind(1) = c.kind;
    Shift_Results.units = Results_Units{41, -1, -1};
    Shift_Results.Chi2_Cycle = 0.0f;
    const std::vector<std::string> out =
        korv::test::unit_lines(41, [&] { Apply_Shifts_And_List_Results(1, 0, {}, {}, job); });
    bool listed = false;
    for (const std::string& l : out) listed = listed || l.find("-> Imaginary components") != std::string::npos;
    EXPECT_EQ(listed, c.listed) << [&] { std::string t; for (const auto& l : out) t += l + "\n"; return t; }();
  }
  Codeword_State.Atom_Line_Kind(1) = 0;
}

std::string rtrim(const std::string& s) { return korv::trimmed(s).empty() ? "" : s.substr(0, korv::len_trim(s)); }
std::vector<std::string> rtrim(std::vector<std::string> v) {
  for (auto& s : v) s = rtrim(s);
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

// Lines of the last cycle of a one-atom phase, written from the layouts.
// x moves 0.0625 + 2^-13 with sigma 2^-12 (24.4 in units of 1e-5); B moves
// 0.4375 + 0.0625 with sigma 1.5, listed as 1.5 (1500 in units of 1e-3: stars in the summary's I3).
TEST(ShiftResults, ListingOfTheLastCycle) {
  auto job = make_job(1);
  job.Options.NCY = 1;
  job.Options.Rpa = 1;
  job.Patterns(1).Phase(1).Phase_Ref_Count = 120;
  job.Patterns(1).Pattern_Lambda = korv::Vec<float, 2>{{1.5403f, 1.5403f}};
  auto& a = job.Atoms(1);
  korv::set_text(a.Label, "La");
  a.Values(1) = 0.0625f, a.Values(2) = 0.25f, a.Values(3) = 0.75f, a.Values(4) = 0.4375f, a.Values(5) = 0.5f;
  a.Mult = 4, a.Spc = 1;
  tie(a, 1, 1, 1.0f), tie(a, 4, 2, 1.0f);
  set_solution({0.0001220703125, 0.0625}, {0.000244140625 * 0.000244140625, 2.25});
  int profile_calls = 0;
  const auto hooks = counting_profile_calls(profile_calls);
  const auto c = capture([&] { Apply_Shifts_And_List_Results(1, 0, {}, hooks, job); });
  EXPECT_EQ(profile_calls, 1);
  const std::string plus = " " + std::string(120, '+'), dash87 = " " + std::string(87, '-'),
                    dash78 = std::string(78, '-');
  const std::vector<std::string> out = {
      plus,
      "",
      " => CYCLE No.:    1",
      dash87,
      " => Phase  1 Name: LaMnO3",
      dash87,
      " => New parameters, shifts, and standard deviations",
      "",
      " Atom        x       dx      sx       y       dy      sy       z       dz      sz       B       dB      sB"
      "      occ.    docc.   socc.",
      "",
      " La       0.06262 0.00012 0.00024  0.25000 0.00000 0.00000  0.75000 0.00000 0.00000  0.50000 0.06250 1.00000"
      "  0.50000 0.00000 0.00000",
  };
  EXPECT_EQ(c.out, out);
  const std::vector<std::string> sum = {
      "",
      " ==> RESULTS OF REFINEMENT:",
      "",
      "",
      " => No. of fitted parameters:    2",
      "",
      "",
      dash78,
      " => Phase No.  1 LaMnO3                                  P n m a",
      dash78,
      "",
      " =>  No. of reflections for pattern#:   1:   120",
      "",
      "",
      " ==> ATOM PARAMETERS:",
      "",
      "  Name      x     sx       y     sy       z      sz      B   sB   occ. socc.  Mult",
      " La      0.06262(  24)  0.25000(   0)  0.75000(   0)  0.500(999)  0.500(  0)    4",
  };
  EXPECT_EQ(c.sum, sum);
  const std::vector<std::string> rpa = {
      "PHAS1 LaMnO3",
      "SPGR P n m a",
      "NATM    1",
      "COND    0   0   0   0",
      "ATOM La       0.06262   0.25000   0.75000   0.50000   0.50000  0  0    1",
      "SIGM        0.00024   0.00000   0.00000   1.00000   0.00000",
  };
  EXPECT_EQ(c.rpa, rpa);
  // The listings take a sigma of 1 or more as 0.999999; the record keeps it.
  EXPECT_FLOAT_EQ(Run_Arrays.Param.SVALX(2), 1.5f);
}

// The summary's atom line with e.s.d.s that outgrow their fields (I4 for a
// coordinate in units of 1e-5, I3 for B and occupancy in units of 1e-3):
// 0.0099 (990) still fits; 0.5 of the cell (50000) and 2 cells (a sigma of
// 1 or more is listed as 0.999999: 99999) fill their fields with stars, the
// fields behind in their columns; a B known to 3, listed as 0.999999, gives
// 999, and one known to 0.9995 gives 999 too.  A deviation is the
// truncation of sigma times its power of ten: 0.000049 gives 4.
TEST(ShiftResults, SummaryDeviationsWiderThanTheirFieldsAreStars) {
  const struct {
    double variance_x, variance_b;
    const char* line;
  } cases[] = {
      {0.0099 * 0.0099, 0.0, " La      0.06250( 990)  0.25000(   0)  0.75000(   0)  0.500(  0)  0.500(  0)    4"},
      {0.000049 * 0.000049, 0.0, " La      0.06250(   4)  0.25000(   0)  0.75000(   0)  0.500(  0)  0.500(  0)    4"},
      {0.5 * 0.5, 0.0, " La      0.06250(****)  0.25000(   0)  0.75000(   0)  0.500(  0)  0.500(  0)    4"},
      {4.0, 0.0, " La      0.06250(****)  0.25000(   0)  0.75000(   0)  0.500(  0)  0.500(  0)    4"},
      {0.0, 9.0, " La      0.06250(   0)  0.25000(   0)  0.75000(   0)  0.500(999)  0.500(  0)    4"},
      {0.0, 1.0, " La      0.06250(   0)  0.25000(   0)  0.75000(   0)  0.500(999)  0.500(  0)    4"},
      {0.0, 0.9995 * 0.9995, " La      0.06250(   0)  0.25000(   0)  0.75000(   0)  0.500(999)  0.500(  0)    4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto job = make_job(1);
    job.Options.NCY = 1;
    auto& a = job.Atoms(1);
    korv::set_text(a.Label, "La");
    a.Values(1) = 0.0625f, a.Values(2) = 0.25f, a.Values(3) = 0.75f, a.Values(4) = 0.5f, a.Values(5) = 0.5f;
    a.Mult = 4, a.Spc = 1;
    tie(a, 1, 1, 1.0f);
    tie(a, 4, 2, 1.0f);
    set_solution({0.0, 0.0}, {c.variance_x, c.variance_b});
    const auto cap = capture([&] { Apply_Shifts_And_List_Results(1, 0, {}, {}, job); });
    EXPECT_NE(std::find(cap.sum.begin(), cap.sum.end(), c.line), cap.sum.end());
  }
}

// Which lines a call writes: Sho and the cycle number, the convergence pass,
// a layer axis, two wavelengths, phase numbers from 10 on.
TEST(ShiftResults, ListingCases) {
  {
    SCOPED_TRACE("Sho = 1, cycle before the last: values move, nothing listed");
    auto job = make_job(1);
    job.Options.Sho = 1;
    job.Options.Rpa = 1;
    tie(job.Atoms(1), 1, 1, 1.0f);
    set_solution({0.25}, {0.0});
    int calls = 0;
    const auto c = capture([&] { Apply_Shifts_And_List_Results(2, 0, {}, counting_profile_calls(calls), job); });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(c.out.empty());
    EXPECT_TRUE(c.sum.empty());
    EXPECT_TRUE(c.rpa.empty());
    EXPECT_FLOAT_EQ(job.Atoms(1).Values(1), 0.25f);
  }
  {
    SCOPED_TRACE("converged pass: zero solution, convergence lines");
    auto job = make_job(1);
    job.Options.Sho = 1;
    job.Atoms(1).Values(1) = 0.5f;
    tie(job.Atoms(1), 1, 1, 1.0f);
    set_solution({0.0}, {1e-6});
    int calls = 0;
    const auto c = capture([&] { Apply_Shifts_And_List_Results(3, 123, {}, counting_profile_calls(calls), job); });
    ASSERT_GE(c.out.size(), 5u);
    EXPECT_EQ(c.out[2], " => CYCLE No.:    3");
    EXPECT_EQ(c.out[3], " =>  Convergence reached at this CYCLE !!!!");
    EXPECT_EQ(c.out[4], " =>  Parameter shifts set to zero");
    EXPECT_EQ(c.out.back(), " " + std::string(6, ' ') + "   0.50000 0.00000 0.00100  0.00000 0.00000 0.00000  0.00000"
                            " 0.00000 0.00000  0.00000 0.00000 0.00000  0.00000 0.00000 0.00000");
    EXPECT_EQ(job.Atoms(1).Values(1), 0.5f);
  }
  {
    SCOPED_TRACE("LAYER_B of order 3: y, its shift and sigma three times larger in .out and .sum");
    auto job = make_job(1);
    job.Options.NCY = 1;
    job.Options.Rpa = 1;
    job.Phases(1).Layer_Axis = 2;
    job.Phases(1).Pcr.Layer_Order = 3;
    auto& a = job.Atoms(1);
    korv::set_text(a.Label, "O1");
    a.Values(2) = 0.125f;
    tie(a, 2, 1, 1.0f);
    set_solution({0.0}, {0.0001 * 0.0001});
    int calls = 0;
    const auto c = capture([&] { Apply_Shifts_And_List_Results(1, 0, {}, counting_profile_calls(calls), job); });
    EXPECT_EQ(c.out.back(), " O1       0.00000 0.00000 0.00000  0.37500 0.00000 0.00030  0.00000 0.00000 0.00000"
                            "  0.00000 0.00000 0.00000  0.00000 0.00000 0.00000");
    EXPECT_EQ(c.sum.back(), " O1      0.00000(   0)  0.37500(  30)  0.00000(   0)  0.000(  0)  0.000(  0)    0");
    EXPECT_EQ(c.rpa[4], "ATOM O1       0.00000   0.12500   0.00000   0.00000   0.00000  0  0    0");
    EXPECT_EQ(c.rpa[5], "SIGM        0.00000   0.00010   0.00000   0.00000   0.00000");
    EXPECT_EQ(a.Values(2), 0.125f);
  }
  {
    SCOPED_TRACE("two wavelengths, maximum-likelihood label, phase 12");
    Job_Model_Type job;
    ASSERT_TRUE(Create_Job_Model(job, 2, 12, 0));
    job.Options.Nph = 12;
    job.Options.NCY = 1;
    job.Options.Rpa = 1;
    for (int p = 1; p <= 2; ++p) {
      job.Patterns(p).Pattern_Flag = 1;
      job.Patterns(p).Int = 1;
      job.Patterns(p).Phase(12).Contribution = 1;
      job.Patterns(p).Phase(12).Phase_Ref_Count = 7 * p;
    }
    job.Patterns(2).Iwg = 1;
    job.Patterns(1).Pattern_Lambda = korv::Vec<float, 2>{{1.5406f, 1.5444f}};
    job.Patterns(2).Pattern_Lambda = korv::Vec<float, 2>{{1.5406f, 1.5406f}};
    korv::set_text(job.Phases(12).Phase_Name, "Si");
    job.Phases(12).Jbt = 2;  // profile matching: no atom table
    set_solution({}, {});
    Phase_Result_Context ctx;
    ctx.Excluded.assign(12, true);
    ctx.Excluded[11] = false;
    int calls = 0;
    const auto c = capture([&] { Apply_Shifts_And_List_Results(1, 0, ctx, counting_profile_calls(calls), job); });
    EXPECT_EQ(calls, 2);  // phase 12 in both patterns
    EXPECT_EQ(Shift_Results.Method_Label(1), "L.S.");
    EXPECT_EQ(Shift_Results.Method_Label(2), "M.L.");
    const std::vector<std::string> want_sum_tail = {
        " =>  No. of reflections for pattern#:   1:     7/2",
        "",
        " =>  No. of reflections for pattern#:   2:    14",
        "",
    };
    ASSERT_GE(c.sum.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(c.sum.end() - 4, c.sum.end()), want_sum_tail);
    ASSERT_FALSE(c.rpa.empty());
    EXPECT_EQ(c.rpa[0], "PHAS* Si");  // I1: a phase number of two digits does not fit
    EXPECT_EQ(c.rpa.size(), 4u);
    EXPECT_EQ(c.out.back(), " " + std::string(87, '-'));  // no table heading for a profile-matching phase
  }
}

// The closing stage, from its layouts: one linear restraint x1 + x2 = 1 on
// values 0.5 and 0.5 before the shifts, LR = 2, chi2 = 4, S2 = 8.
TEST(ShiftResults, ClosingStage) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 0, 0));
  job.Options.NCY = 1;
  job.Options.NLI = 1;
  Linear_Restraint_Type r;
  korv::set_text(r.Name, "occsum");
  r.N_Coef = 2;
  r.Value = 1.0f, r.Sigma = 0.01f, r.Calc = 1.0f;
  r.Coef(1) = 1.0f, r.Coef(2) = 1.0f;
  r.Param(1) = 1, r.Param(2) = 2;
  job.Options.Linear_Restraints = {r};
  set_solution({0, 0}, {0, 0});
  auto& P = Run_Arrays.Param;
  P.VALX(1) = 0.625f, P.DVX(1) = 0.125f, P.VALX(2) = 0.375f, P.DVX(2) = -0.125f;
  LR = 2.0f;
  Begin_Shift_Results(1, 0, {}, job);
  Shift_Results.Chi2_Cycle = 4.0f;
  Shift_Results.Chi2_Sum = 8.0f;
  Shift_Results.units = Results_Units{41, 42, 43};
  int r_factor_calls = 0;
  Shift_Results_Hooks hooks;
  hooks.phase_r_factors = [&](bool listing, int cycle) {
    EXPECT_TRUE(listing);
    EXPECT_EQ(cycle, 1);
    ++r_factor_calls;
  };
  std::vector<std::string> sum;
  auto out = korv::test::unit_lines(41, [&] { sum = korv::test::unit_lines(42, [&] { Close_Shift_Results(1, hooks, job); }); });
  out = rtrim(out), sum = rtrim(sum);
  const std::vector<std::string> sums = {
      "",
      " => Sum Restraints(linear):",
      "         Sum{W(Vobs-Vcal)**2}/  1 =   0.500         LR/S2 =     0.25000",
      "    LR= Chi2*Sum{W(Vobs-Vcal)**2} =    2.00",
      "    S2=      Sum{w(yobs-ycal)**2} =    8.00",
  };
  std::vector<std::string> want = {
      "",
      "",
      " ==> GENERAL LINEAR RESTRAINTS:   Val-obs  Val-calc   diff/sigm",
      "",
      // A of the 8-character identifier, 6 blanks, 2F10.5, F12.5
      "    Indentifier: " + std::string("occsum  ") + "      " + "   1.00000" + "   1.00000" + "     0.00000",
      "    - Equation# 1 ->    1.00000*   0.50000+   1.00000*   0.50000 =    1.00000        Obs:   1.00000",
  };
  want.insert(want.end(), sums.begin(), sums.end());
  want.push_back("");
  want.push_back(" => Global user-weigthed Chi2 (Bragg contrib.):   4.00");
  EXPECT_EQ(out, want);
  std::vector<std::string> want_sum = sums;
  want_sum.push_back("");
  want_sum.push_back(" => Global user-weigthed Chi2 (Bragg contrib.):   4.00");
  EXPECT_EQ(sum, want_sum);
  EXPECT_EQ(r_factor_calls, 1);

  // zero denominators list 0; Opt with no phase handled in the last cycle
  // skips the R-factors; only a powder pattern with Nba = -2 is filtered
  job.Options.Opt = true;
  job.Patterns(1).Pattern_Flag = 1;
  job.Patterns(1).Nba = 2;
  job.Patterns(1).Bkg_Sign = -1;
  job.Patterns(1).NPTS = 1000;
  job.Patterns(1).FWINDOW = 12.5f;
  int filtered_length = 0;
  hooks.fourier_filter = [&](int p, int n) {
    EXPECT_EQ(p, 1);
    filtered_length = n;
  };
  Shift_Results.Chi2_Cycle = 0.0f;
  Shift_Results.Chi2_Sum = 0.0f;
  out = rtrim(korv::test::unit_lines(41, [&] { Close_Shift_Results(1, hooks, job); }));
  EXPECT_NE(std::find(out.begin(), out.end(), std::string("         Sum{W(Vobs-Vcal)**2}/  1 =") + "    0.00    " + "    " + " LR/S2 =" + "     0.00000"),
            out.end());
  EXPECT_EQ(r_factor_calls, 1);
  EXPECT_EQ(filtered_length, 4 * (1000 + 13));
  job.Options.Cry = 4;
  filtered_length = 0;
  korv::test::unit_lines(41, [&] { Close_Shift_Results(1, hooks, job); });
  EXPECT_EQ(filtered_length, 0);
}


}  // namespace refine_lsq_shifts_test
