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

namespace refine_lsq_atom_blocks_test {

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
// Its isotropic atom O (N_t 0) is listed too, with its zero betas in the
// summary and an ellipsoid of its own, as every atom of the phase.
TEST(AtomBlocks, AnisotropicBetasMoveOnceAndList) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 2));
  job.Options.Nph = 1;
  job.Options.NCY = 1;
  job.Options.Relax(1) = 1.0f;
  job.Options.Relax(2) = 0.5f;
  job.Phases(1).Nat = 2;
  job.Patterns(1).Int = 1;
  Codeword_State.Atom_Line_Kind(1) = 1;
  korv::set_text(job.Atoms(2).Label, "O");
  auto& at = job.Atoms(1);
  at.N_t = 2;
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
  ASSERT_EQ(ellipsoid_calls.size(), 2u);
  EXPECT_NEAR(ellipsoid_calls[0](1), 30.0f, 1e-3f);
  EXPECT_NEAR(ellipsoid_calls[0](4), -5.0f, 1e-3f);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(ellipsoid_calls[1](k), 0.0f) << k;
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
      " O           0.0     0.0     0.0     0.0     0.0     0.0",
      "             0.0     0.0     0.0     0.0     0.0     0.0",
  };
  const auto at_sum = std::find(sum.begin(), sum.end(), sum_block[1]);
  ASSERT_NE(at_sum, sum.end());
  ASSERT_GE(sum.end() - at_sum, 9);
  EXPECT_EQ(std::vector<std::string>(at_sum - 1, at_sum + 9), sum_block);
  EXPECT_NE(std::find(out.begin(), out.end(),
                      " O       0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000"),
            out.end());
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

Job_Model_Type one_atom_job(int jbt, const char* label, const char* type) {
  Job_Model_Type job;
  EXPECT_TRUE(Create_Job_Model(job, 1, 1, 1));
  job.Options.Nph = 1;
  job.Options.Relax = korv::Vec<float, 4>{{1, 1, 1, 1}};
  job.Phases(1).Nat = 1;
  job.Phases(1).Jbt = jbt;
  korv::set_text(job.Atoms(1).Label, label);
  korv::set_text(job.Atoms(1).Typ, type);
  Shift_Results.Cycle_Listing = Shift_Results.Full_Listing = true;
  Shift_Results.Display_Factor = korv::Vec<float, 5>{{1, 1, 1, 1, 1}};
  Shift_Results.Param_Stored.assign(8, false);
  return job;
}

struct Lines {
  std::vector<std::string> out, sum;
};
template <class F>
Lines capture(F&& f) {
  Shift_Results.units = Results_Units{41, 42, -1};
  Lines c;
  c.out = rtrim(korv::test::unit_lines(41, [&] { c.sum = rtrim(korv::test::unit_lines(42, f)); }));
  return c;
}
int count(const std::vector<std::string>& v, const std::string& l) {
  return static_cast<int>(std::count(v.begin(), v.end(), l));
}

// Form-factor atoms: a computed shift of 10.5 is refused (value kept, shift
// and sigma 0, the record with sigma 0, one warning pair), one of exactly 10
// applied; MULT reports f1 + f3 with the sum of their sigmas, DIPO f1.
TEST(AtomBlocks, FormFactorShiftsAndMoments) {
  struct Case {
    const char* type;
    double shift19;
    float want19, moment, moment_sigma;
    bool warned;
  } cases[] = {
      {"MULT", 10.0, 11.0f, 11.0f + 2.5f, 0.2f + 0.3f, false},
      {"MULT", 10.5, 1.0f, 1.0f + 2.5f, 0.0f + 0.3f, true},
      {"DIPO", 0.25, 1.25f, 1.25f, 0.2f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " shift " + std::to_string(c.shift19));
    auto job = one_atom_job(0, "Fe1", c.type);
    auto& at = job.Atoms(1);
    at.N_t = 4;
    at.Values(19) = 1.0f, at.Values(21) = 2.5f;
    at.Numbers(19) = 1, at.Codes(19) = 1.0f;
    at.Numbers(21) = 2, at.Codes(21) = 1.0f;
    set_solution({c.shift19, 0.0}, {0.04, 0.09});
    Shift_Results.Param_Stored.assign(3, false);
    const auto l = capture([&] { Form_Factor_Block(1, 0, false, job); });
    // The listing's heading: two items of (/,1X,A,/), the format taken again
    // for the second one (its end and its "/" each end a record).
    ASSERT_GE(l.out.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(l.out.begin(), l.out.begin() + 6),
              (std::vector<std::string>{"", " =>", "", "", " Form-Factor Parameters and ADPs:", ""}));
    EXPECT_FLOAT_EQ(at.Values(19), c.want19);
    EXPECT_FLOAT_EQ(Run_Arrays.Param.SVALX(1), c.warned ? 0.0f : 0.2f);
    const int w = count(l.out, " ----> Warning! Some form-factor parameter is undergoing a crazy variation!");
    EXPECT_EQ(w, c.warned ? 1 : 0);
    char line[80];
    std::snprintf(line, sizeof line, "        Magnetic Moment: %10.4f (+/- %10.4f) Bohr magnetons", c.moment, c.moment_sigma);
    EXPECT_EQ(count(l.sum, line), 1) << line;
    EXPECT_EQ(count(l.out, line), 1) << line;
  }
}

// Rigid-body atoms listed by their internal-coordinate kind with the degree
// flag set: angles of 0.5 rad (28.648 degrees) in degrees where the kind
// asks (0: theta, phi, chi; 1: chi alone; 2: theta and chi), the rest as
// held; without the degree flag everything as held.
TEST(AtomBlocks, RigidBodyInternalCoordinates) {
  struct Case {
    int kind, degree;
    const char* sum;
  } cases[] = {
      // 1X, A6, 2(1X, F9.5), 4(1X, F9.3): r and its sigma, theta, phi and theirs
      {0, 1, " RB1      1.50000   0.00000    28.648     0.000    28.648     0.000"},
      {1, 1, " RB1      1.50000   0.00000     0.500     0.000     0.500     0.000"},
      {2, 1, " RB1      1.50000   0.00000    28.648     0.000     0.500     0.000"},
      // 1X, A6, 6(1X, F9.5): the first six values
      {0, 0, " RB1      1.50000   0.50000   0.50000   0.10000   0.20000   0.30000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.degree));
    auto job = one_atom_job(4, "RB1", "C");
    auto& v = job.Atoms(1).Values;
    v(9) = 1.5f, v(10) = v(11) = v(15) = 0.5f, v(12) = 0.1f, v(13) = 0.2f, v(14) = 0.3f;
    set_solution({}, {});
    const auto l = capture([&] { Rigid_Body_Internal_Block(1, 0, {c.degree}, {c.kind}, job); });
    const auto at = std::find_if(l.sum.begin(), l.sum.end(), [](const std::string& x) { return x.rfind(" RB1", 0) == 0; });
    ASSERT_NE(at, l.sum.end());
    EXPECT_EQ(*at, c.sum);
    ASSERT_NE(at + 1, l.sum.end());
    // chi (slot 15) on the second line: in degrees with the flag
    EXPECT_EQ((at + 1)->find("28.648") != std::string::npos, c.degree > 0) << *(at + 1);
  }
}

// Two displacement waves, the imaginary Dz of the second (slot 31) refined:
// it moves by 0.01 with sigma 0.002 (200 in the summary's 1e5 units); each
// wave gives a real and an imaginary line in both files.
TEST(AtomBlocks, DisplacementWaves) {
  auto job = one_atom_job(15, "Cu1", "CU");
  auto& at = job.Atoms(1);
  at.Nki = 2;
  at.Values(19) = 0.01f, at.Values(31) = 0.02f;
  at.Numbers(31) = 1, at.Codes(31) = 1.0f;
  set_solution({0.01}, {4e-6});
  const auto l = capture([&] { Displacement_Wave_Block(1, 0, job); });
  EXPECT_FLOAT_EQ(at.Values(31), 0.03f);
  const std::vector<std::string> sum = {
      "",
      " ==> Atomic Displacement parameters:",
      "",
      "  Name     Dx    sDx    Dy    sDy    Dz    sDz    sD     DPhas   sDPhas",
      "",
      // wave 1: 1X, six blanks, 2X before the imaginary parts; wave 2: four blanks
      " Cu1      0.01000(   0)  0.00000(   0)  0.00000(   0)",
      "          0.00000(   0)  0.00000(   0)  0.00000(   0)  0.00000(   0)  <-- imaginary components",
      " Cu1      0.00000(   0)  0.00000(   0)  0.00000(   0)",
      "        0.00000(   0)  0.00000(   0)  0.03000( 200)  0.00000(   0)  <-- imaginary components",
  };
  EXPECT_EQ(l.sum, sum);
  ASSERT_EQ(l.out.size(), 9u);  // two empty lines, title, empty line, heading, four lines
  EXPECT_EQ(l.out[8], "          0.00000 0.00000 0.00000  0.00000 0.00000 0.00000  0.03000 0.01000 0.00200  0.00000 0.00000 0.00000   <-- imaginary component+phase");
}


// A wave amplitude's sigma of 1 or more is listed as 0.999999 (F8.5:
// 1.00000); the record of the parameter keeps it whole.
TEST(AtomBlocks, DisplacementWaveSigmasOfOneOrMoreAreListedCapped) {
  const struct {
    double variance;
    const char* fields;  // value, shift and sigma of the wave-2 imaginary x
    float record;
  } cases[] = {
      {4e-6, "0.03000 0.01000 0.00200", 0.002f},
      {0.9801, "0.03000 0.01000 0.99000", 0.99f},
      {1.0, "0.03000 0.01000 1.00000", 1.0f},
      {4.0, "0.03000 0.01000 1.00000", 2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    auto job = one_atom_job(15, "Cu1", "CU");
    auto& at = job.Atoms(1);
    at.Nki = 2;
    at.Values(31) = 0.02f;
    at.Numbers(31) = 1, at.Codes(31) = 1.0f;
    set_solution({0.01}, {c.variance});
    Shift_Results.Param_Stored.assign(2, false);
    const auto l = capture([&] { Displacement_Wave_Block(1, 0, job); });
    ASSERT_EQ(l.out.size(), 9u);
    EXPECT_NE(l.out[8].find(c.fields), std::string::npos) << l.out[8];
    EXPECT_FLOAT_EQ(Run_Arrays.Param.SVALX(1), c.record);
  }
}

}  // namespace refine_lsq_atom_blocks_test
