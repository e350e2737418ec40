// The cycle on measured data: LaMnO3 at 50 K (BT1 neutrons, 1.5403 A) from a
// start far from the published structure (cell + 0.3 %, coordinates moved by
// 0.02, B = 1.0 A^2) refined in two runs, as one would by hand: first scale,
// zero, background and cell; then, from the control file the first run
// writes with the codes of every parameter added, all 39.  The result is
// compared with the published structure (testdata/LaMnO3.cif).
//
// The background is a Chebyshev series of 18 terms: the pattern's background
// (sample can, cryostat, diffuse scattering) has broad humps over 3-165
// degrees that a 6-term polynomial in 2theta/Bkpos - 1 cannot follow, and
// that misfit moved z of O3 and x of O4 by 4 e.s.d.s.  Both Lorentzian terms
// of the widths are refined (the sample's broadening is mostly X tan theta);
// with Y alone the Biso of La and O3 stood 4-5 e.s.d.s high.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "refine_control_file.h"
#include "refine_control_file_model_routines.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_lsq_profile_results.h"
#include "refine_lsq_statistics.h"
#include "refine_run_arrays.h"
#include "refine_run_cycles.h"
#include "refine_run_setup.h"
#include "refine_run_stages.h"
#include "refine_run_test_job.h"
#include "refine_shell_state.h"

namespace io = korv::io;
namespace fs = std::filesystem;

namespace refine_run_measured_test {
using namespace refine;

std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

class MeasuredLaMnO3 : public ::testing::Test {
 protected:
  fs::path home_, dir_;

  void SetUp() override {
    home_ = fs::current_path();
    dir_ = run_test::Enter_Scratch_Dir("korv_measured_lamno3_");
    run_test::Reset_Run_State([](std::string_view) {});
    korv::test::write_file("job.dat", korv::test::read_file(fixture("LaMnO3_50k.gsas")));
  }
  void TearDown() override {
    run_test::End_Run_State();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  void set_up_job(const std::string& pcr) { set_up_text(korv::test::read_file(fixture(pcr))); }
  void set_up_text(const std::string& text) {
    ASSERT_NO_FATAL_FAILURE(run_test::Set_Up_Job_Text(text));
  }
};

TEST_F(MeasuredLaMnO3, RefinesToThePublishedStructure) {
  // Run 1: scale, zero, 18 background terms and the cell.
  set_up_job("measured_lamno3_first.pcr");
  ASSERT_EQ(Run_Arrays.Param.N_Refined, 23);
  int no_final = 0;
  Refinement_LSQ_Cycles(no_final, 30);
  ASSERT_EQ(no_final, 0);
  EXPECT_EQ(Refinement_LSQ_End, LSQ_End::Converged);

  // Run 2: the control file of run 1 with the codes of the other sixteen
  // parameters (coordinates, Biso, widths U, V, W, X, Y), numbered 24-39.
  std::string text;
  for (const auto& line : Control_File_Lines()) text += line + "\n";
  auto replace = [&text](const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  const std::string none = "                  0.00     0.00     0.00     0.00      0.00";
  replace(none, "                241.00     0.00   251.00   261.00      0.00");
  replace(none, "                  0.00     0.00     0.00   271.00      0.00");
  replace(none, "                281.00     0.00   291.00   301.00      0.00");
  replace(none, "                311.00   321.00   331.00   341.00      0.00");
  replace("      0.000      0.000      0.000      0.000      0.000      0.000      0.000",
          "    351.000    361.000    371.000    381.000    391.000      0.000      0.000");
  replace("      23    !Number of refined", "      39    !Number of refined");
  if (HasFatalFailure()) return;
  io::close_unit(7);
  io::close_unit(8);
  set_up_text(text);
  ASSERT_EQ(Run_Arrays.Param.N_Refined, 39);
  Refinement_LSQ_Cycles(no_final, 30);
  ASSERT_EQ(no_final, 0);
  EXPECT_EQ(Refinement_LSQ_End, LSQ_End::Converged);

  korv::Vec<float, 6> sigma{}, cell{};
  ASSERT_TRUE(Cell_From_Slots(1, sigma, cell, 1));
  const double b_of_u = 8.0 * M_PI * M_PI;  // B = 8 pi^2 U
  auto atom = [](int a, int k) { return static_cast<double>(Job.Atoms(a).Values(k)); };
  auto esd = [](int a, int k) { return static_cast<double>(Run_Arrays.Param.SVALX(Job.Atoms(a).Numbers(k))); };
  // Published values and e.s.d.s of LaMnO3.cif (the cell has none there):
  // every row within the 3 e.s.d.s of a sound refinement.
  const struct {
    const char* name;
    double got, esd, cif, cif_esd;
  } rows[] = {
      {"a", cell(1), sigma(1), 5.7327, 0},
      {"b", cell(2), sigma(2), 7.67381, 0},
      {"c", cell(3), sigma(3), 5.53544, 0},
      {"x La1", atom(1, 1), esd(1, 1), 0.04820, 0.00017},
      {"z La1", atom(1, 3), esd(1, 3), -0.00784, 0.00021},
      {"x O3", atom(3, 1), esd(3, 1), 0.48775, 0.00025},
      {"z O3", atom(3, 3), esd(3, 3), 0.07436, 0.00024},
      {"x O4", atom(4, 1), esd(4, 1), 0.30530, 0.00018},
      {"y O4", atom(4, 2), esd(4, 2), 0.03865, 0.00013},
      {"z O4", atom(4, 3), esd(4, 3), 0.72484, 0.00018},
      {"B La1", atom(1, 4), esd(1, 4), b_of_u * 0.00216, b_of_u * 0.00022},
      {"B Mn2", atom(2, 4), esd(2, 4), b_of_u * 0.0023, b_of_u * 0.0004},
      {"B O3", atom(3, 4), esd(3, 4), b_of_u * 0.00334, b_of_u * 0.00031},
      {"B O4", atom(4, 4), esd(4, 4), b_of_u * 0.00376, b_of_u * 0.00022},
  };
  for (const auto& r : rows) {
    EXPECT_GT(r.esd, 0.0) << r.name;
    const double e = std::max(r.esd, r.cif_esd);
    EXPECT_LE(std::fabs(r.got - r.cif), 3.0 * e) << r.name << " " << r.got << " published " << r.cif;
  }
  // the fixed special positions stay where symmetry puts them
  EXPECT_EQ(atom(1, 2), 0.25);
  EXPECT_EQ(atom(2, 3), 0.5);
  // a fit of measured counts: the reduced chi-square of a sound model is
  // above 1 and, with this background, below 2 (2.4 with the polynomial)
  EXPECT_LT(Final_Run_Values.Final_Chi2, 2.0f);
  EXPECT_GT(Final_Run_Values.Final_Chi2, 1.0f);
  const auto& st = Pattern_Fit_Statistics(1);
  EXPECT_LT(st.all_points.Rwp, 6.5f);
  RecordProperty("Rp", std::to_string(st.all_points.Rp));
  RecordProperty("Rwp", std::to_string(st.all_points.Rwp));
  RecordProperty("Chi2", std::to_string(Final_Run_Values.Final_Chi2));
}

// The bundled example on the same pattern: the nuclear phase and the A-type
// magnetic phase (Pn'ma', moments of Mn along a), 39 parameters from a
// start with the moment at 3.0.  The refined moment lies below the spin-only
// limit of Mn3+ (g S = 4 Bohr magnetons, d4 high spin) and near the
// literature's 3.7-3.9 (no absorption or extinction correction here), and
// the magnetic peaks are fitted with a magnetic R below 15 %.
TEST_F(MeasuredLaMnO3, MagneticPhaseGivesTheMomentOfMn) {
  // the whole run, as the program makes it: cycles and final output
  korv::test::write_file("job.pcr", korv::test::read_file(fixture("../../../examples/lamno3/lamno3.pcr")));
  Clear_Run_Error();
  try {
    Run_Refinement(0, std::nullopt, Refinement_Run_Stages());
  } catch (const Run_Abort& e) {
    FAIL() << "the run stopped: " << e.message;
  }
  for (int u = 1; u <= 99; ++u)
    if (io::unit_connected(u)) io::close_unit(u);
  ASSERT_EQ(Job.Options.Nph, 2);
  ASSERT_EQ(Run_Arrays.Param.N_Refined, 39);
  EXPECT_EQ(Refinement_LSQ_End, LSQ_End::Converged);
  const int mn = Job.Phases(1).Nat + 1;  // the magnetic phase's atom
  const auto& at = Job.Atoms(mn);
  ASSERT_NE(at.Numbers(6), 0);
  const double mu = at.Values(6), esd = Run_Arrays.Param.SVALX(at.Numbers(6));
  EXPECT_GT(esd, 0.0);
  EXPECT_LT(esd, 0.05);
  EXPECT_GT(mu, 3.3);
  EXPECT_LT(mu + esd, 4.0);
  EXPECT_EQ(at.Values(7), 0.0f);  // Ry, Rz fixed by the model
  const float r_nuclear = Job.Patterns(1).Phase(1).R_Bragg, r_magnetic = Job.Patterns(1).Phase(2).R_Bragg;
  EXPECT_GT(r_nuclear, 0.0f);
  EXPECT_LT(r_nuclear, 5.0f);
  EXPECT_GT(r_magnetic, 0.0f);
  EXPECT_LT(r_magnetic, 15.0f);
  EXPECT_LT(Pattern_Fit_Statistics(1).all_points.Rwp, 8.0f);
  RecordProperty("Moment", std::to_string(mu));
  RecordProperty("Moment_esd", std::to_string(esd));
  RecordProperty("R_Bragg_nuclear", std::to_string(r_nuclear));
  RecordProperty("R_magnetic", std::to_string(r_magnetic));
}


// The nuclear phase given by its four operators of P n m a and Cen 2 (the
// centre at the origin left out of the list) refines as the phase given by
// its symbol: the listed operators are half the group, and the structure
// factor is multiplied by the centre.  Without that factor the scale would
// come out four times too large and the magnetic phase, which shares it,
// would fit badly.
TEST_F(MeasuredLaMnO3, PhaseGivenByItsOperatorsRefinesAsByItsSymbol) {
  const std::string by_symbol = korv::test::read_file(fixture("../../../examples/lamno3/lamno3.pcr"));
  std::string by_operators = by_symbol;
  const std::string from =
      "   4   0   0 0.0 0.0 1.0   0   0   0   0   0       967.360   0   7   0\n!\nHALL -P 2ac 2n\n";
  const size_t at = by_operators.find(from);
  ASSERT_NE(at, std::string::npos);
  by_operators.replace(at, from.size(),
                       "   4   0   0 0.0 0.0 1.0   0   0   1   0   0       967.360   0   7   0\n!\n"
                       "P n m a                  <--Space group symbol\n"
                       "!Nsym Cen Laue MagMat\n"
                       "   4   2   3   0\n"
                       "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3\n"
                       "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n"
                       "  -1   0   0    0.500000   0  -1   0    0.000000   0   0   1    0.500000\n"
                       "  -1   0   0    0.000000   0   1   0    0.500000   0   0  -1    0.000000\n"
                       "   1   0   0    0.500000   0  -1   0    0.500000   0   0  -1    0.500000\n");
  struct Result {
    float scale = 0, rwp = 0, r_nuclear = 0;
  };
  auto run = [&](const std::string& text, Result& r) {
    korv::test::write_file("job.pcr", text);
    run_test::Reset_Run_State([](std::string_view) {});
    try {
      Run_Refinement(0, std::nullopt, Refinement_Run_Stages());
    } catch (const Run_Abort& e) {
      FAIL() << "the run stopped: " << e.message;
    }
    for (int u = 1; u <= 99; ++u)
      if (io::unit_connected(u)) io::close_unit(u);
    EXPECT_EQ(Refinement_LSQ_End, LSQ_End::Converged);
    r.scale = Job.Patterns(1).Phase(1).Params.Values(1);
    r.rwp = Pattern_Fit_Statistics(1).all_points.Rwp;
    r.r_nuclear = Job.Patterns(1).Phase(1).R_Bragg;
  };
  Result sym, ops;
  ASSERT_NO_FATAL_FAILURE(run(by_symbol, sym));
  ASSERT_NO_FATAL_FAILURE(run(by_operators, ops));
  EXPECT_FLOAT_EQ(Job.Phases(1).Sym_Factor, 2.0f);
  EXPECT_NEAR(ops.scale, sym.scale, 1e-3f * sym.scale);
  EXPECT_NEAR(ops.rwp, sym.rwp, 0.01f);
  EXPECT_NEAR(ops.r_nuclear, sym.r_nuclear, 0.01f);
  EXPECT_LT(ops.rwp, 8.0f);
}

}  // namespace refine_run_measured_test
