// Further atom blocks: the anisotropic betas moved once per cycle and listed
// x 1e4, and the restraint listings with their sums, from their layouts.
#include "refine_lsq_atom_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_codewords.h"
#include "refine_lsq_restraints.h"
#include "refine_lsq_shifts.h"
#include "refine_run_arrays.h"

namespace {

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
  Run_Arrays.RJAC = korv::Array2<double>(n, n, 0.0);
  for (int i = 1; i <= n; ++i) {
    P.VX(i) = vx[static_cast<size_t>(i - 1)];
    Run_Arrays.RJAC(i, i) = var[static_cast<size_t>(i - 1)];
  }
}

std::vector<std::string> rtrim(std::vector<std::string> v) {
  for (auto& s : v) s = s.substr(0, korv::len_trim(s));
  return v;
}

// A phase of parameter class 1 (anisotropic atoms): beta11 0.0025 moves by
// 0.0005 (R_an 0.5 of 0.001) with sigma 0.0001; listed x 1e4 in the summary.
TEST(AtomBlocks, AnisotropicBetasMoveOnceAndList) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 1));
  job.Options.Nph = 1;
  job.Options.NCY = 1;
  job.Options.Relax(1) = 1.0f;
  job.Options.Relax(2) = 0.5f;
  job.Phases(1).Nat = 1;
  job.Patterns(1).Int = 1;
  Codeword_State.Atom_Line_Kind(1) = 1;
  auto& at = job.Atoms(1);
  korv::set_text(at.Label, "Mn");
  at.Values(13) = 0.0025f, at.Values(14) = 0.0025f, at.Values(15) = 0.004f, at.Values(16) = -0.0005f;
  at.Numbers(13) = 1, at.Codes(13) = 1.0f;
  at.Numbers(14) = 1, at.Codes(14) = 1.0f;  // beta22 = beta11
  set_solution({0.001}, {1e-8});
  std::vector<korv::Vec<float, 6>> ellipsoid_calls;
  Shift_Results_Hooks hooks;
  hooks.profile_results = [](int, int) {};
  hooks.thermal_ellipsoids = [&](int phase, const korv::Vec<float, 6>& b) {
    EXPECT_EQ(phase, 1);
    ellipsoid_calls.push_back(b);
  };
  Shift_Results.units = Results_Units{41, 42, -1};
  Shift_Results.Chi2_Cycle = 0.0f;
  std::vector<std::string> sum;
  auto out = korv::test::unit_lines(41, [&] {
    sum = korv::test::unit_lines(42, [&] { Apply_Shifts_And_List_Results(1, 0, {}, hooks, job); });
  });
  out = rtrim(out), sum = rtrim(sum);
  EXPECT_FLOAT_EQ(at.Values(13), 0.003f);  // once, not twice
  EXPECT_FLOAT_EQ(at.Values(14), 0.003f);
  EXPECT_FLOAT_EQ(at.Values(15), 0.004f);
  ASSERT_EQ(ellipsoid_calls.size(), 1u);
  EXPECT_NEAR(ellipsoid_calls[0](1), 30.0f, 1e-3f);
  EXPECT_NEAR(ellipsoid_calls[0](4), -5.0f, 1e-3f);
  const std::vector<std::string> out_block = {
      "",
      " Atom         B11      DB11      SB11       B22      DB22      SB22       B33      DB33      SB33",
      "              B12      DB12      SB12       B13      DB13      SB13       B23      DB23      SB23",
      " Mn      0.003000  0.000500  0.000100  0.003000  0.000500  0.000100  0.004000  0.000000  0.000000",
      "        -0.000500  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000",
  };
  const auto at_out = std::find(out.begin(), out.end(), out_block[1]);
  ASSERT_NE(at_out, out.end());
  EXPECT_EQ(std::vector<std::string>(at_out - 1, at_out + 4), out_block);
  const std::vector<std::string> sum_block = {
      "",
      " =>   Anisotropic Betas*1E04",
      "",
      " Name        B11     B22     B33     B12     B13     B23",
      "            sB11    sB22    sB33    sB12    sB13    sB23",
      "",
      " Mn         30.0    30.0    40.0    -5.0     0.0     0.0",
      "             1.0     1.0     0.0     0.0     0.0     0.0",
  };
  const auto at_sum = std::find(sum.begin(), sum.end(), sum_block[1]);
  ASSERT_NE(at_sum, sum.end());
  EXPECT_EQ(std::vector<std::string>(at_sum - 1, at_sum + 7), sum_block);
  Codeword_State.Atom_Line_Kind(1) = 0;
}

// Distance restraints of a phase: N = 2, S = 1.5, chi2 = 2: SM = 6, S2 = 12.
TEST(AtomBlocks, RestraintListings) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 0));
  auto& ph = job.Phases(1);
  ph.Dis = 2;
  Distance_Restraint_Type d;
  d.Atoms(1) = "Mn", d.Atoms(2) = "O1";
  d.Dobs = 1.95f, d.Sigma = 0.01f, d.Dcalc = 1.96f;
  ph.Distances = {d, d};
  ph.Distances[1].Sigma = 0.0f;
  Restraint_Stats = korv::Array2<Restraint_Statistics>(3, 1, Restraint_Statistics{});
  Restraint_Stats(1, 1) = Restraint_Statistics{2, 1.5f, 0.01f};
  Shift_Results.Cycle_Listing = true;
  Shift_Results.Full_Listing = false;
  Shift_Results.Chi2_Cycle = 2.0f;
  Shift_Results.Chi2_Sum = 12.0f;
  Shift_Results.units = Results_Units{41, 42, -1};
  const auto out = rtrim(korv::test::unit_lines(41, [&] { Restraint_Listings(1, job); }));
  const std::string pair = "    (Mn     - O1    ):       ";
  const std::vector<std::string> want = {
      "",
      " => Distance  restraints:      Dobs     Dcalc  diff/sigma",
      "",
      pair + "   1.95000   1.96000    -1.00000",
      pair + "   1.95000   1.96000     0.00000",  // sigma 0: no difference
      "",
      " => Restraints(dist):",
      std::string("         Sum{W(Dobs-Dcal)**2}/  2 =") + "    1.50    " + "    " + " SM/S2 =" + "     0.50000",
      std::string("    SM= Chi2*Sum{W(Dobs-Dcal)**2} =") + "    6.00",
      std::string("    S2=      Sum{w(yobs-ycal)**2} =") + "    12.0",
      "   Rms=Sqrt{Sum[Dobs-Dcal]**2/  2}=    0.0100",
  };
  EXPECT_EQ(out, want);
}

}  // namespace
