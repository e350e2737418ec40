// A synthetic Laue data set of LaMnO3 (Pnma): the neutron F^2 of the
// published structure computed by cctbx (testdata/LaMnO3_sx.int), each
// reflection observed twice, as itself and as a symmetry equivalent, at its
// own wavelength, with the Lorentz factor 4 (d/lambda)^2, a Chebyshev
// incident spectrum (c1 0.3, c2 -0.1 on 0.8-2.4 A, normalised at 1.6 A) and
// the obliquity 1/cos(beta).  From a perturbed model and spectrum the Laue
// pass's Gauss-Newton cycles return the published values.
#include "refine_laue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_io_units.h"
#include "korv_test_groups.h"
#include "korv_test_lamno3.h"
#include "korv_text.h"
#include "refine_crystal_kernel.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_lamno3_sx_test_job.h"
#include "refine_integrated_r_factors.h"
#include "refine_laue_corrections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"
#include "refine_shell_state.h"
#include "refine_sx_least_squares.h"

namespace refine {
namespace refine_laue_test {

using namespace korv::test::lamno3;
using namespace lamno3_sx_test;
constexpr int NPar = 14;  // and the flux coefficients c1, c2

class LaMnO3_Laue : public ::testing::Test {
 protected:
  korv::Space_Group_Type G;
  std::filesystem::path home_;
  void SetUp() override {
    // the histogram and correction files go to the working directory
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch());
    Build_Job(G, 400, NPar);
    Refine_Pattern_Type& pat = Job.Patterns(1);
    korv::io::open_unit_memory(6);
    pat.Uni = 10;
    Reset_Laue_Read_Marks();  // each test is a run of its own
    write_laue_file();
    Read_Laue_Raw_Intensities(1, 1);
    Laue_Wavelength_Histogram();
  }
  // A directory of the test's own: the tests run side by side.
  std::string scratch() const {
    const std::string dir = ::testing::TempDir() + "laue_" + std::to_string(::getpid()) + "_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    std::filesystem::create_directories(dir);
    return dir;
  }
  // The raw file: two observations per reflection of the cctbx fixture.
  int n_obs = 0;
  void write_laue_file(int p = 1) {
    const std::string name = scratch() + "laue_lamno3.raw";
    std::ofstream out(name);
    out << "LaMnO3 synthetic Laue spots\n";
    int i = 0;
    for_each_f2(std::string(KORV_TEST_DATA_DIR) + "/LaMnO3_sx.int", [&](int h, int k, int l, double f2) {
      const double s = 0.5 * std::sqrt(h * h / (A * A) + k * k / (B * B) + l * l / (C * C));
      const double d = 0.5 / s;
      const int eq[2][3] = {{h, k, l}, {-h, k, -l}};
      for (int o = 0; o < 2; ++o, ++i) {
        const double lambda = o == 0 ? 0.9 + 0.25 * (i % 6) : 2.3 - 0.2 * (i % 5);
        const double beta = 10.0 + 5.0 * (i % 3);
        const double corr = 4.0 * (d / lambda) * (d / lambda) * flux(lambda, C1, C2) / std::cos(beta * M_PI / 180.0);
        const double fo = corr * f2;
        out << eq[o][0] << " " << eq[o][1] << " " << eq[o][2] << " " << fo << " " << 0.02 * fo + 0.5 << " 0 " << d
            << " 0 " << beta << " " << lambda << " 0 0\n";
        ++n_obs;
      }
    });
    Set_Laue_Block(name, true, p);
    Job.Patterns(p).Laue.Det_Eff = 0;
    korv::set_text(Control_File_Code, scratch() + "laue_lamno3");
  }
  void TearDown() override {
    End_Laue_Job();
    std::filesystem::current_path(home_);
  }
};

// Every observation is read and linked to its unique reflection (the
// equivalent (-h k -l) to the same entry as (h k l)).
TEST_F(LaMnO3_Laue, ObservationsLinkToTheirReflections) {
  ASSERT_EQ(Job.Phases(1).Pattern(1).Int_NRef, n_obs);
  ASSERT_EQ(n_obs, 166);
  const int maxr = Run_Dimensions.MaxREFLX;
  int linked = 0;
  for (int g = maxr - n_obs + 1; g <= maxr; ++g) linked += Laue_Link(g, 1) != 0 ? 1 : 0;
  EXPECT_EQ(linked, n_obs);
  for (int g = maxr; g > maxr - n_obs; g -= 2) EXPECT_EQ(Laue_Link(g, 1), Laue_Link(g - 1, 1)) << g;
  int measured = 0;
  for (const Laue_List_Entry& e : Laue_Reflection_List[1]) measured += e.measured ? 1 : 0;
  EXPECT_EQ(measured, 83);
  // the histogram beside the job: 166 wavelengths in its bins
  std::ifstream h("exp_wavelength_histogram.dat");
  std::string head;
  std::getline(h, head);
  EXPECT_NE(head.find("!  Histogram of observed wavelengths"), std::string::npos);
  int total = 0, c = 0;
  while (h >> c) total += c;
  EXPECT_EQ(total, n_obs);
}

// From x +- 0.01, B + 30 %, the scale doubled and the spectrum's
// coefficients 0.2 and -0.05, the cycles return the published structure,
// scale 100 and the spectrum 0.3, -0.1.
TEST_F(LaMnO3_Laue, RefinementReturnsThePublishedValues) {
  auto& pp = Job.Patterns(1).Phase(1).Params;
  pp.Values(1) = 200.0f;
  pp.Numbers(1) = 12;
  pp.Codes(1) = 1.0f;
  Refine_Pattern_Type& pat = Job.Patterns(1);
  pat.Pattern_Values(Slot_Flux1) = 0.2f;
  pat.Pattern_Values(Slot_Flux1 + 1) = -0.05f;
  for (int i = 0; i < 2; ++i) {
    pat.Pattern_Numbers(Slot_Flux1 + i) = 13 + i;
    pat.Pattern_Codes(Slot_Flux1 + i) = 1.0f;
  }
  int n = 0;
  for (const Refined& r : Free) {
    Refine_Atom_Type& at = Job.Atoms(r.atom);
    at.Values(r.slot) = r.slot == 4 ? at.Values(4) * 1.3f : at.Values(r.slot) + ((n % 2) ? -0.01f : 0.01f);
    at.Numbers(r.slot) = ++n;
    at.Codes(r.slot) = 1.0f;
  }
  Run_Arrays_Type& ra = Run_Arrays;
  double chi2 = 0.0;
  for (int cycle = 1; cycle <= 30; ++cycle) {
    for (int i = 1; i <= NPar; ++i) {
      ra.Param.VX(i) = 0.0;
      for (int j = 1; j <= NPar; ++j) ra.RJAC(i, j) = 0.0;
    }
    chi2 = Laue_Intensities_LSQ(1, NPar).Chi2;
    double M[NPar][NPar + 1];
    for (int i = 1; i <= NPar; ++i) {
      for (int j = 1; j <= NPar; ++j) M[i - 1][j - 1] = i <= j ? ra.RJAC(i, j) : ra.RJAC(j, i);
      M[i - 1][NPar] = ra.Param.VX(i);
    }
    for (int c = 0; c < NPar; ++c) {
      int piv = c;
      for (int r = c + 1; r < NPar; ++r)
        if (std::abs(M[r][c]) > std::abs(M[piv][c])) piv = r;
      std::swap(M[c], M[piv]);
      ASSERT_NE(M[c][c], 0.0);
      for (int r = 0; r < NPar; ++r) {
        if (r == c) continue;
        const double f = M[r][c] / M[c][c];
        for (int k = c; k <= NPar; ++k) M[r][k] -= f * M[c][k];
      }
    }
    n = 0;
    for (const Refined& r : Free) {
      Job.Atoms(r.atom).Values(r.slot) += float(M[n][NPar] / M[n][n]);
      ++n;
    }
    pp.Values(1) += float(M[11][NPar] / M[11][11]);
    pat.Pattern_Values(Slot_Flux1) += float(M[12][NPar] / M[12][12]);
    pat.Pattern_Values(Slot_Flux1 + 1) += float(M[13][NPar] / M[13][13]);
  }
  EXPECT_LT(chi2, 1e-2);
  for (const Refined& r : Free) {
    const Site& s = Published[r.atom - 1];
    const double want = r.slot == 1 ? s.x : r.slot == 2 ? s.y : r.slot == 3 ? s.z : s.biso;
    EXPECT_NEAR(Job.Atoms(r.atom).Values(r.slot), want, r.slot == 4 ? 5e-3 * want : 5e-5)
        << s.label << " slot " << r.slot;
  }
  EXPECT_NEAR(pp.Values(1), 100.0, 0.05);
  EXPECT_NEAR(pat.Pattern_Values(Slot_Flux1), C1, 1e-4);
  EXPECT_NEAR(pat.Pattern_Values(Slot_Flux1 + 1), C2, 1e-4);
}

// At the published model the final R-factor pass agrees to the data's
// rounding, and the correction file lists every calculated observation by
// wavelength with the spectrum and obliquity it was made with.
TEST_F(LaMnO3_Laue, FinalPassAndCorrectionFile) {
  Job.Patterns(1).Phase(1).Params.Values(1) = 100.0f;
  Job.Patterns(1).Phase(1).Irf = 4;
  Job.Phases(1).Pattern(1).Int_NObs = n_obs;
  korv::io::open_unit_memory(8);
  Laue_Intensities_LSQ(1, 0, false);
  // the per-cycle listing (mode 0 of the integrated pass) compares the same
  // observations
  const Integrated_R_Type r0 = Integrated_R_Factors(1, 1, 0);
  const Integrated_R_Type r = Laue_R_Factors(1, 1, 1);
  EXPECT_FLOAT_EQ(r0.RF2, r.RF2);
  EXPECT_EQ(r0.N_eff, r.N_eff);
  EXPECT_LT(r.RF2, 0.01f);
  EXPECT_GT(r.N_eff, 160);
  EXPECT_NE(korv::io::memory_contents(8).find(" =>    RF  -factor : "), std::string::npos);
  EXPECT_EQ(korv::io::memory_contents(8).find("N_eff"), std::string::npos);
  korv::io::close_unit(8);
  std::ifstream f("correction_file.inf");
  std::string line;
  std::getline(f, line);
  EXPECT_EQ(line, "   h   k   l      Lambda        Flux   Absorption   Efficiency   Extinction");
  int rows = 0;
  float last = 0.0f;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    int h, k, l;
    float lam, fl, ab, ef, ex;
    ASSERT_TRUE(in >> h >> k >> l >> lam >> fl >> ab >> ef >> ex) << line;
    EXPECT_GE(lam, last);
    last = lam;
    EXPECT_NEAR(fl, flux(lam, C1, C2), 2e-5) << line;
    EXPECT_GE(ef, 1.0f / std::cos(10.0 * M_PI / 180.0) - 1e-5);
    EXPECT_FLOAT_EQ(ab, 1.0f);
    ++rows;
  }
  EXPECT_EQ(rows, n_obs);
}

// The correction table is sized by the pattern's stored observations, and
// a table left smaller (by another pattern's set-up) is grown by the pass:
// every calculated observation keeps its row.
TEST_F(LaMnO3_Laue, CorrectionTableHoldsEveryObservation) {
  EXPECT_GE(static_cast<int>(Laue_Correction_Table.size()), n_obs);
  Allocate_Laue_Correction_Table(10);
  Job.Patterns(1).Phase(1).Params.Values(1) = 100.0f;
  Laue_Intensities_LSQ(1, 0, false);
  int first = 0, count = 0;
  Laue_Correction_Rows_Of(1, first, count);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(count, n_obs);
  ASSERT_GE(static_cast<int>(Laue_Correction_Table.size()), n_obs);
  const Laue_Correction_Row& last = Laue_Correction_Table[static_cast<size_t>(n_obs - 1)];
  EXPECT_NEAR(last.Flux, flux(last.Lambda, C1, C2), 1e-5);
}

// With RMuc above 0.9 every closing variance is multiplied by the phase's
// chi2 of the last agreement pass, small or large: the pass's chi2 is the
// plain one divided by it.
TEST_F(LaMnO3_Laue, PhaseChi2ScalesTheVariances) {
  Job.Patterns(1).Phase(1).Params.Values(1) = 150.0f;
  Phase_Pattern_Type& st = Job.Phases(1).Pattern(1);
  Pattern_Phase_Type& pph = Job.Patterns(1).Phase(1);
  pph.RMuc = 0.0f;
  st.Chi2_Int = 0.0f;
  const double plain = Laue_Intensities_LSQ(1, 0, false).Chi2;
  ASSERT_GT(plain, 1.0);
  const struct {
    float rmuc, chi2, factor;
  } cases[] = {{1.0f, 0.05f, 20.0f}, {1.0f, 0.1f, 10.0f}, {1.0f, 4.0f, 0.25f}, {0.5f, 0.05f, 1.0f}};
  for (const auto& c : cases) {
    pph.RMuc = c.rmuc;
    st.Chi2_Int = c.chi2;
    EXPECT_NEAR(Laue_Intensities_LSQ(1, 0, false).Chi2 / plain, c.factor, 1e-4 * c.factor)
        << "RMuc " << c.rmuc << " chi2 " << c.chi2;
  }
}

// A job of an integrated-intensity pattern (1, no observations yet) and a
// Laue pattern (2): the set-up passes both, the first reporting its whole
// list as non measured, each writing the one histogram file over, so that
// the last pattern's stays; the Laue pattern writes its rows to
// correction_file.inf.
class LaMnO3_Laue_Mixed : public LaMnO3_Laue {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch());
    Build_Job(G, 400, NPar, 2);
    korv::io::open_unit_memory(6);
    Job.Patterns(1).Uni = 0;
    Job.Patterns(2).Uni = 10;
    Reset_Laue_Read_Marks();
    write_laue_file(2);
    Read_Laue_Raw_Intensities(2, 1);
    Laue_Wavelength_Histogram();
  }
};

TEST_F(LaMnO3_Laue_Mixed, EveryPatternIsAssigned) {
  const int count = static_cast<int>(Laue_Reflection_List[1].size());
  ASSERT_GT(count, 83);
  char nm[16];
  std::snprintf(nm, sizeof nm, "%5d", count);
  char nm2[16];
  std::snprintf(nm2, sizeof nm2, "%5d", count - n_obs);
  const std::string want = " => Unasigned    reflections:     0\n => Asigned      reflections:     0\n"
                           " => Non measured reflections: " + std::string(nm) +
                           "\n => Non measured reflections%  100.000\n"
                           " => Unasigned    reflections:     0\n => Asigned      reflections:   166\n"
                           " => Non measured reflections: " + std::string(nm2) + "\n";
  EXPECT_NE(korv::io::memory_contents(6).find(want), std::string::npos) << korv::io::memory_contents(6);
  {
    std::ifstream h("exp_wavelength_histogram.dat");
    std::string head;
    ASSERT_TRUE(std::getline(h, head));
    int total = 0, v = 0;
    while (h >> v) total += v;
    EXPECT_EQ(total, 166);  // pattern 2's spots, not pattern 1's none
    EXPECT_FALSE(std::filesystem::exists("exp_wavelength_histogram_2.dat"));
  }
  Job.Patterns(2).Phase(1).Params.Values(1) = 100.0f;
  Job.Phases(1).Pattern(2).Int_NObs = n_obs;
  korv::io::open_unit_memory(8);
  Laue_Intensities_LSQ(2, 0, false);
  Laue_R_Factors(2, 1, 1);
  korv::io::close_unit(8);
  EXPECT_FALSE(std::filesystem::exists("correction_file_2.inf"));
  std::ifstream f("correction_file.inf");
  std::string line;
  int rows = 0;
  while (std::getline(f, line)) ++rows;
  EXPECT_EQ(rows, n_obs + 1);
}

}  // namespace refine_laue_test

}  // namespace refine
