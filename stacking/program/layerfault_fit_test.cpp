/*
 * Checks the refinement both through whole program runs and through direct calls of its routines.
 * The fixture tests write a control file into a scratch directory and hand it to the program; most
 * first simulate a data file with known values and then fit that file from changed or equal
 * starting values. Results are read from the console text, from the files written and from the
 * globals model, engine, fit and flts. Those globals outlive a run, so a test that reads a refined
 * file back resets them first; otherwise it could be looking at values the fit left in memory. The
 * plain tests fill the same globals by hand.
 */
#include "layerfault_fit.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_random.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "korv_crystallographic_symmetry.h"
#include "layerfault_engine_state.h"
#include "layerfault_model.h"
#include "layerfault_reader.h"
#include "layerfault_run.h"
#include "layerfault_test_files.h"

namespace layerfault {
namespace layerfault_fit_test {

using korv::trimmed;

// Makes a fresh scratch directory the working directory of each test, so that bare names such as
// sim.dat mean the same file to the test, to the run that writes it and to the later run that
// reads it.
class LayerfaultFit : public testing::Test {
 protected:
  void SetUp() override {
    // Saved before the directory changes below, since TearDown needs the old path.
    home_ = std::filesystem::current_path();
    dir_ = std::make_unique<korv::test::Scratch_Dir>("layerfault fit");
    std::filesystem::current_path(dir_->path);
    korv::os::set_environment("PRAVELIN", KORV_SUITE_DIR);
  }
  // GoogleTest calls this before it destroys the fixture, so the process has left the scratch
  // directory by the time dir_ is released.
  void TearDown() override { std::filesystem::current_path(home_); }

  // Writes the lines as control file name, runs the program on it and returns its status, 0 for
  // the runs that succeed here. The text captured from the output unit replaces what console held,
  // so one string can serve several runs. The name also sets the names of the outputs: sim.flts
  // leads to sim.dat, fit.flts to fit.prf and fit_new.flts.
  int run_program(const std::vector<std::string>& lines, const std::string& name, std::string* console = nullptr) {
    korv::test::write_lines(name, lines);
    // Puts one empty line on the input unit, so that a read from it during the run does not wait
    // for a terminal.
    korv::io::open_unit_text(korv::io::stdin_unit, "\n");
    int status = -1;
    // The capture returns the text, so the status has to leave the lambda by reference; it stays
    // -1 if the program is never reached.
    const std::string out =
        korv::test::unit_output(korv::io::stdout_unit, [&] { status = run_layerfault({name}); });
    korv::io::close_unit(korv::io::stdin_unit);
    if (console) *console = out;
    return status;
  }

  std::filesystem::path home_;
  std::unique_ptr<korv::test::Scratch_Dir> dir_;
};

// The growth-fault model with a broad profile (FWHM 0.9 degrees), 20 to 60
// degrees in 0.05.
std::vector<std::string> broad_model(const std::string& cell, const std::string& a_same, const std::string& a_other) {
  // The values come in as text and go into the lines unchanged, so a caller that edits the result
  // later must quote them exactly: LT 0.3 1/3 2/3 1.0 can be found only after a_other was given as
  // 0.3.
  std::vector<std::string> lines = test::close_packed_lines();
  // The third number is W; with U and V at 0 the width is sqrt(0.8) = 0.894 degrees, the 0.9
  // stated above.
  test::replace_line(lines, "  Pseudo-Voigt 0.1 -0.036 0.009 0.0 100000.0 100000.0 trim",
                     {"  Pseudo-Voigt 0.0 0.0 0.8 0.0 100000.0 100000.0"});
  test::replace_line(lines, "  Cell 2.5 2.5 2.06 120", {"  Cell 2.5 2.5 " + cell + " 120"});
  // The lines run 1 to 1, 1 to 2, 2 to 1, 2 to 2, so the two probabilities of each starting layer
  // are a_same and a_other and must add up to 1. The codes 31 and -31 tie all four together with
  // opposite signs: what a_other gains a_same loses, which keeps both sums at 1 during a fit.
  test::replace_section(lines, "TRANSITIONS",
                        {"  LT " + a_same + " 2/3 1/3 1.0", "   -31 0 0 0", "  LT " + a_other + " 1/3 2/3 1.0",
                         "   31 0 0 0", "  LT " + a_other + " 2/3 1/3 1.0", "   31 0 0 0",
                         "  LT " + a_same + " 1/3 2/3 1.0", "   -31 0 0 0"});
  return lines;
}

// A pattern simulated by the program (fixed-seed Poisson noise on a constant
// background of 100), refined from cell_c and alpha 2 % off with a
// Chebyshev background: both come back to 1e-3 and chi2 is near 1.
TEST_F(LayerfaultFit, SyntheticFitRecoversCellAndProbability) {
  std::vector<std::string> sim = broad_model("2.06", "0.7", "0.3");
  test::replace_section(sim, "CALCULATION",
                        {"  Simulation", "  Replace_files", "  Powder 20 60 0.05 SCALEF 500000 BCKG_LEVEL 100"});
  // Set right before the run that draws the noise; numbers drawn in between would change the data
  // and with them chi2.
  korv::seed_uniform_source({20261227, 1});
  std::string console;
  ASSERT_EQ(run_program(sim, "sim.flts", &console), 0) << console;

  // Starting values: 2.06 * 1.02 = 2.1012 and 0.3 * 1.02 = 0.306, with 0.694 = 1 - 0.306 so that
  // the sum is 1 from the start.
  std::vector<std::string> lines = broad_model("2.1012", "0.694", "0.306");
  // The codes stand in the order of the Cell values a, b, c, gamma, and a 0 keeps a value fixed.
  test::replace_line(lines, "   0 0 0 0", {"   0 0 21 0"});  // cell_c
  test::replace_section(lines, "CALCULATION",
                        {"  LMA", "  Replace_files", "  Corrmax 60", "  Maxfun 300", "  Tol 0.00001", "  Nprint 0"});
  // The scale starts at 480000, 4 % below the simulated 500000, and the constant background term
  // at 90 instead of 100, so these have to be recovered together with the cell and the
  // probabilities.
  lines.insert(lines.end(), {"EXPERIMENTAL", "  File sim.dat 480000 11", "  Fformat free", "  Bgrcheb 2", "  90 0",
                             "  41 51"});
  ASSERT_EQ(run_program(lines, "fit.flts", &console), 0) << console;
  EXPECT_NE(console.find(" => Writing the PRF file: fit.prf"), std::string::npos) << console;
  EXPECT_NE(console.find(" => Writing the FLTS file: fit_new.flts"), std::string::npos);
  // With 801 points and five free parameters, reduced chi2 scatters by about sqrt(2 / 796) = 0.05
  // around 1 when the weights are right, so 0.15 allows three standard deviations.
  EXPECT_NEAR(fit.chi2, 1.0, 0.15);

  // The refined input holds the refined values and reads back.
  reset_program_state();
  bool ok = false;
  korv::test::unit_output(korv::io::stdout_unit, [&] { read_flts_file("fit_new.flts", ok); });
  ASSERT_TRUE(ok) << trimmed(flts.read_error_text);
  EXPECT_NEAR(model.cell_c, 2.06, 2.06e-3);
  // The model stores alpha(j, i) for the step from layer i to layer j: (2, 1) is the step from 1
  // to 2, simulated at 0.3.
  EXPECT_NEAR(model.alpha(2, 1), 0.3, 0.3e-3);
  EXPECT_NEAR(model.alpha(1, 1), 0.7, 0.7e-3);
  EXPECT_NEAR(model.alpha(1, 1) + model.alpha(2, 1), 1.0, 1e-5);  // the constraint holds
  EXPECT_NEAR(model.cheb_coeff(1), 100.0, 3.0);
  EXPECT_NEAR(model.scale_factor, 500000.0, 5000.0);
  // This counts refined items, not free parameters: the four alphas share one code, so these eight
  // items have five degrees of freedom.
  EXPECT_EQ(model.n_refined, 8);  // scale, cell_c, four alphas, two coefficients

  // The profile file: title, one phase, 801 points, the columns.
  const std::vector<std::string> prf = korv::test::read_lines("fit.prf");
  // Four heading lines, then one line for each angle: (60 - 20) / 0.05 + 1 = 801.
  ASSERT_EQ(prf.size(), 4u + 801u);
  EXPECT_EQ(prf[0], "Close-packed carbon layers with growth faults");
  EXPECT_EQ(prf[1].substr(0, 10), "  1    801");
  // The first number is the count of reflection marks and the third the count of excluded regions;
  // with both 0 the data start right after the column titles.
  EXPECT_EQ(prf[2], "     0     0     0");
  EXPECT_EQ(prf[3], " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK");
  EXPECT_EQ(prf[4].substr(0, 12), "     20.0000");
}

// Refining only an atom's z recomputes the spectrum alone: the stacking
// set-up (whose axial-integration line it writes) runs before the fit and
// at its first evaluation, not at the later ones.
TEST_F(LayerfaultFit, RefinedPositionsLeaveTheStackingSetUp) {
  std::vector<std::string> sim = broad_model("2.06", "0.7", "0.3");
  // Chosen because the stacking set-up then writes a console line that can be counted below.
  test::replace_line(sim, "  Symm 6/mmm", {"  Symm axial"});
  test::replace_section(sim, "CALCULATION",
                        {"  Simulation", "  Replace_files", "  Powder 20 60 0.05 SCALEF 500000 BCKG_LEVEL 100"});
  std::string console;
  ASSERT_EQ(run_program(sim, "sim.flts", &console), 0) << console;
  std::vector<std::string> lines = sim;
  // A refined probability marks the stacking as changed and would have it redone at later
  // evaluations, so the codes under the LT lines are cleared.
  for (std::string& l : lines)
    if (l == "   -31 0 0 0" || l == "   31 0 0 0") l = "   0 0 0 0";  // the probabilities fixed
  // The start for z is 0.02 where the data were simulated with 0; every other model value is
  // already the simulated one.
  test::replace_line(lines, "  Atom C 1 0.0 0.0 0.0 0.5 1.0", {"  Atom C 1 0.0 0.0 0.02 0.5 1.0"});
  // The five codes belong to x, y, z, Biso and Occ, so z is the one atom value that is refined.
  test::replace_line(lines, "   0 0 0 0 0", {"   0 0 21 0 0"});
  test::replace_section(lines, "CALCULATION",
                        {"  LMA", "  Replace_files", "  Corrmax 60", "  Maxfun 20", "  Tol 0.00001", "  Nprint 0"});
  lines.insert(lines.end(), {"EXPERIMENTAL", "  File sim.dat 480000 11", "  Fformat free", "  Bgrcheb 1", "  100", "  0"});
  ASSERT_EQ(run_program(lines, "fit.flts", &console), 0) << console;
  size_t axial = 0;
  // Each search starts one character past the last match, which finds the next line and lets the
  // loop end.
  for (size_t at = console.find(" => Axial integration only selected."); at != std::string::npos;
       at = console.find(" => Axial integration only selected.", at + 1))
    ++axial;
  EXPECT_EQ(axial, 2u) << console;
  // Without this the count of two would prove little: a fit that stopped after one or two
  // evaluations would give it as well.
  EXPECT_GT(fit.n_full_evals, 2);
}

// Two streaks simulated on the log scale, (1, 0) diffuse and (1, 1) sharp,
// fitted together from alpha 2 % off: the streaks are concatenated and come
// back one profile file each.
TEST_F(LayerfaultFit, StreakFitRecoversTheProbability) {
  // One run for each streak, as each needs its own data file: s10.flts gives s10.dat and s11.flts
  // gives s11.dat, the names listed under Expstreak below.
  for (const auto& [h, k] : std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}) {
    std::vector<std::string> sim = broad_model("2.06", "0.7", "0.3");
    test::replace_section(sim, "CALCULATION",
                          {"  Replace_files", "  Logarithm", "  Unbroaden",
                           "  Streak 1 " + std::to_string(h) + " " + std::to_string(k) + " 0.0 2.0 0.02"});
    ASSERT_EQ(run_program(sim, "s" + std::to_string(h) + std::to_string(k) + ".flts"), 0);
  }
  std::vector<std::string> lines = broad_model("2.06", "0.694", "0.306");
  test::replace_section(lines, "CALCULATION",
                        {"  LMA", "  Replace_files", "  Unbroaden", "  Corrmax 60", "  Maxfun 100", "  Tol 0.00001",
                         "  Nprint 0"});
  lines.insert(lines.end(), {"EXPERIMENTAL", "  Expstreak 2 1.0 0.0", "  s10.dat 1 0", "  s11.dat 1 1", "  Fformat free"});
  std::string console;
  ASSERT_EQ(run_program(lines, "sfit.flts", &console), 0) << console;
  // From 0 to 2 in steps of 0.02 makes 101 points. The first streak fills points 1 to 101 of the
  // joined pattern, the second starts at 102, and the total is 202.
  EXPECT_EQ(model.streak_start(1), 1);
  EXPECT_EQ(model.streak_start(2), 102);
  EXPECT_EQ(fit.obs_pattern.npts, 202);
  // The name is built from the control file's name, h, k and the streak's number, which keeps the
  // two files apart.
  EXPECT_NE(console.find(" => Writing the streak PRF file: sfit_1_0_1.prf"), std::string::npos) << console;
  EXPECT_NE(console.find(" => Writing the streak PRF file: sfit_1_1_2.prf"), std::string::npos);
  EXPECT_EQ(korv::test::read_lines("sfit_1_1_2.prf").size(), 4u + 101u);
  EXPECT_EQ(korv::test::read_lines("sfit_1_0_1.prf")[3],
            " r.l.u.\tLog(Yobs)\tLog(Ycal)\tLog(Yobs)-Log(Ycal)\tBackg\tPosr\t(hkl)\tK");
  // Noise-free data: the probability comes back closely.
  reset_program_state();
  bool ok = false;
  korv::test::unit_output(korv::io::stdout_unit, [&] { read_flts_file("sfit_new.flts", ok); });
  ASSERT_TRUE(ok) << trimmed(flts.read_error_text);
  EXPECT_NEAR(model.alpha(2, 1), 0.3, 1e-4);
}

// Every kind of refined item changes the calculated profile on a model where
// it matters (finite layers of finite width, two layer types, aberrations),
// also after the first evaluation, when only the steps of the refined kinds
// are redone.
TEST_F(LayerfaultFit, EveryRefinableKindHasADerivative) {
  std::vector<std::string> lines = broad_model("2.06", "0.7", "0.3");
  // Sizes of 500 instead of 100000, together with non-zero U, V and x, give each profile term a
  // visible share of the peak width. The line replaced is the one broad_model wrote.
  test::replace_line(lines, "  Pseudo-Voigt 0.0 0.0 0.8 0.0 100000.0 100000.0",
                     {"  Pseudo-Voigt 0.01 -0.01 0.3 0.05 500.0 500.0", "   0 0 0 0 0 0",
                      "  Aberrations 0.01 0.01 0.01"});
  // Finite and unequal widths, because with infinite layers the two diameters would have nothing
  // to act on.
  test::replace_line(lines, "  Lwidth infinite", {"  Lwidth 300 250", "   0 0"});
  // No symmetry: every row is integrated, so that b counts as much as a.
  test::replace_line(lines, "  Symm 6/mmm", {"  Symm -1"});
  // Layer 2 stops being a copy of layer 1 and gets an atom of its own away from the origin, so the
  // items below that name layer type 2 have an atom to change.
  test::replace_line(lines, "LAYER 2 = 1", {"LAYER 2", "  Lsym none", "  Atom C 1 0.1 0.05 0.02 0.7 0.9", "   0 0 0 0 0"});
  // A finite stack of 60 layers gives the number of layers an effect on the pattern.
  test::replace_section(lines, "STACKING", {"  Recursive", "  60", "  0"});
  test::replace_line(lines, "  LT 0.3 1/3 2/3 1.0", {"  LT 0.3 1/3 2/3 1.0", "   31 0 0 0", "  FW 0.01 0.01 0.01 0 0 0", "   0 0 0 0 0 0", "! the LT codes were given above"});
  std::vector<std::string> sim = lines;
  test::replace_section(sim, "CALCULATION", {"  Simulation", "  Replace_files", "  Powder 20 60 0.1 SCALEF 1000"});
  ASSERT_EQ(run_program(sim, "sim.flts"), 0);
  test::replace_section(lines, "CALCULATION",
                        {"  LMA", "  Replace_files", "  Corrmax 60", "  Maxfun 300", "  Tol 0.001", "  Nprint 0"});
  lines.insert(lines.end(), {"EXPERIMENTAL", "  File sim.dat 1000 11", "  Fformat free", "  Bgrcheb 1", "  100", "  0"});
  std::string console;
  // This fit serves as set-up: it leaves the observed pattern, the engine and the work arrays
  // ready for the direct calls in the loop below.
  ASSERT_EQ(run_program(lines, "fit.flts", &console), 0) << console;
  ASSERT_GT(fit.n_full_evals, 0);
  flts.aberrations_on = true;

  // One refinable value, addressed as in the model's reference lists. Group 1 holds the general
  // values, with a G_ slot and no indices. Group 2 is atom i1 of layer type i2: slots 1 to 3
  // position, 4 Biso, 5 Occ. Group 3 is the step from layer i1 to i2: slot 1 alpha, 2 to 4 the
  // stacking vector, 5 to 10 the FW terms.
  struct Item {
    const char* name;
    int group, slot, i1, i2;
    float value, step;
  };
  // Each step is large enough to show and keeps the value meaningful. Sizes and counts go down
  // because smaller ones broaden more: 500 - 200 = 300 for Dg, 60 - 40 = 20 layers; the occupancy
  // goes from 0.9 to 0.6.
  const std::vector<Item> items = {
      {"zero_shift", 1, G_ZERO, 0, 0, 0.01f, 0.05f},  {"sycos", 1, G_SYCOS, 0, 0, 0.01f, 0.05f},
      {"sysin", 1, G_SYSIN, 0, 0, 0.01f, 0.05f},      {"U", 1, G_U, 0, 0, 0.01f, 0.5f},
      {"V", 1, G_V, 0, 0, -0.01f, 0.3f},             {"W", 1, G_W, 0, 0, 0.3f, 0.05f},
      {"x", 1, G_X, 0, 0, 0.05f, 0.05f},              {"Dg", 1, G_DG, 0, 0, 500.0f, -200.0f},
      {"Dl", 1, G_DL, 0, 0, 500.0f, -200.0f},          {"cell_a", 1, G_CELL_A, 0, 0, 2.5f, 0.01f},
      {"cell_b", 1, G_CELL_B, 0, 0, 2.5f, 0.01f},      {"cell_c", 1, G_CELL_C, 0, 0, 2.06f, 0.01f},
      {"cell_gamma", 1, G_CELL_GAMMA, 0, 0, 120.0f, 0.5f}, {"diameter_a", 1, G_DIAM_A, 0, 0, 300.0f, -100.0f},
      {"diameter_b", 1, G_DIAM_B, 0, 0, 250.0f, -100.0f}, {"num_layers", 1, G_NUM_LAYERS, 0, 0, 60.0f, -40.0f},
      {"pos_x0102", 2, 1, 1, 2, 0.1f, 0.05f},          {"pos_z0102", 2, 3, 1, 2, 0.02f, 0.05f},
      {"Biso0102", 2, 4, 1, 2, 0.7f, 1.0f},            {"Occ0102", 2, 5, 1, 2, 0.9f, -0.3f},
      {"alpha0102", 3, 1, 1, 2, 0.3f, 0.1f},           {"tx0102", 3, 2, 1, 2, 1.0f / 3.0f, 0.02f},
      {"tz0102", 3, 4, 1, 2, 1.0f, 0.02f},             {"FW_110102", 3, 5, 1, 2, 0.01f, 0.5f},
      {"FW_330102", 3, 7, 1, 2, 0.01f, 0.5f}};
  const int npts = fit.obs_pattern.npts;
  korv::Array1<float> fvec(npts, 0.0f);
  for (const Item& it : items) {
    SCOPED_TRACE(it.name);
    // The list left by the fit is cut to this single item, so v(1) is its value. The loop does not
    // put earlier items back; both passes share whatever they left, so the difference between the
    // passes belongs to the current item.
    model.n_refined = 1;
    model.ref_group(1) = it.group;
    model.ref_slot(1) = it.slot;
    model.ref_index1(1) = it.i1;
    model.ref_index2(1) = it.i2;
    // Cleared before the item is classified, so that no flag of the previous item causes extra
    // work that would hide a missing flag.
    fit.kinds = Refine_Kinds{};
    classify_refined_items();
    korv::Array1<float> v(300, 0.0f);
    std::vector<float> before(static_cast<size_t>(npts)), after(static_cast<size_t>(npts));
    // Pass 0 gives the reference at value; pass 1 adds step and depends on the flags to redo the
    // right parts.
    for (int pass = 0; pass < 2; ++pass) {
      v(1) = it.value + (pass ? it.step : 0.0f);
      bool ok = false;
      korv::test::unit_output(korv::io::stdout_unit, [&] { RECALC_PATTERN(v, ok); });
      ASSERT_TRUE(ok);
      float chi2 = 0, r = 0;
      // Has to follow the recalculation: it is this call that turns the raw spectrum into ycalc by
      // applying scale and background. The chi2 and r it returns are not used here.
      CALC_RESIDUALS(fit.obs_pattern, fvec, chi2, r);
      for (int p = 1; p <= npts; ++p) (pass ? after : before)[static_cast<size_t>(p - 1)] = fit.obs_pattern.ycalc(p);
    }
    double change = 0.0, size = 0.0;
    for (int p = 0; p < npts; ++p) {
      change += std::fabs(after[static_cast<size_t>(p)] - before[static_cast<size_t>(p)]);
      size += std::fabs(before[static_cast<size_t>(p)]);
    }
    // The summed absolute change must exceed one part in ten thousand of the summed profile. An
    // item whose part is not recomputed would leave both profiles equal and the change at 0.
    EXPECT_GT(change, 1e-4 * size);
  }
}

// Three points, largest intensity 350 (three decimals, the difference curve
// lowered by 87.5, the background by a quarter of the smallest observation),
// the third point excluded; then an average cell with its space group gives
// the reflection marks: 001 of c = 4.12 Angstrom first, at
// 2 asin(1.5406 / 8.24) = 21.551 degrees.
TEST(LayerfaultFitParts, ProfileFile) {
  // No program runs in this test, so all three states are cleared and only the fields that matter
  // to the profile file are filled in.
  reset_program_state();
  reset_engine_state();
  fit = Fit_State{};
  engine.lambda1 = 1.5406;
  model.title = korv::fixed_text("Profile test", FLTS_LINE);
  model.n_excluded = 1;
  model.excluded_low(1) = 25.0f;
  model.excluded_high(1) = 35.0f;
  model.th2_max_deg = 30.0f;
  korv::Diffraction_Pattern p;
  korv::Allocate_Diffraction_Pattern(p, 3);
  const float x[3] = {10, 20, 30}, y[3] = {100, 350, 200}, yc[3] = {90, 340, 210};
  for (int k = 1; k <= 3; ++k) {
    p.x(k) = x[k - 1];
    p.y(k) = y[k - 1];
    p.ycalc(k) = yc[k - 1];
    p.background(k) = 50.0f;
  }
  p.y_min = 100.0f;
  std::vector<std::string> out =
      korv::test::split_lines(korv::test::unit_output(41, [&](int unit) { WRITE_PRF_FILE(p, unit); }));
  // Title, wavelength line, counts, one excluded region, column titles and three points make eight
  // lines.
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0], "Profile test");
  EXPECT_EQ(out[1], "  1      3     1.54060     0.00000     0.00000     0.00000     0.00000    0");
  EXPECT_EQ(out[2], "     0     0     1");
  EXPECT_EQ(out[3], "      25.00000      35.00000");
  // The difference is 100 - 90 - 350 / 4 = -77.5 and the background 50 - 100 / 4 = 25.
  EXPECT_EQ(out[5], "     10.0000\t 100.000\t  90.000\t -77.500\t  25.000");
  // The excluded point keeps its intensities, but its difference counts as 0, which leaves the
  // shift of -87.5; the plain difference of -10 would have given -97.5.
  EXPECT_EQ(out[7], "     30.0000\t 200.000\t 210.000\t -87.500\t  25.000");

  model.aver_cell_given = true;
  model.aver_cell(1) = model.aver_cell(2) = 2.5f;
  model.aver_cell(3) = 4.12f;
  model.aver_angles(1) = model.aver_angles(2) = 90.0f;
  model.aver_angles(3) = 120.0f;
  korv::Set_SpaceGroup("P 6/m m m", model.aver_space_group);
  model.spgr_given = true;
  // The outer capture takes the messages sent to the console, the inner one the profile file on
  // unit 41.
  korv::test::unit_output(korv::io::stdout_unit, [&] {
    out = korv::test::split_lines(korv::test::unit_output(41, [&](int unit) { WRITE_PRF_FILE(p, unit); }));
  });
  ASSERT_GT(out.size(), 8u);
  const int marks = std::stoi(out[2].substr(0, 6));
  EXPECT_GE(marks, 1);
  // Each reflection mark adds one line after the three points, so the first mark is out[8].
  EXPECT_EQ(out.size(), 8u + static_cast<size_t>(marks));
  EXPECT_NEAR(std::stod(out[8].substr(0, 12)), 21.551, 2e-3);
  EXPECT_NE(out[8].find("\t(  0  0  1)\t  0  1"), std::string::npos) << out[8];
}

// A background pattern beside the stacking phase: its scale is refined and
// the closing lines give the share of each phase in the calculated area.
TEST_F(LayerfaultFit, BackgroundPatternShares) {
  std::vector<std::string> sim = broad_model("2.06", "0.7", "0.3");
  test::replace_section(sim, "CALCULATION", {"  Simulation", "  Replace_files", "  Powder 20 60 0.05 SCALEF 5000"});
  ASSERT_EQ(run_program(sim, "sim.flts"), 0);
  // A flat impurity pattern of 100 counts on the 801 points.
  std::string flat = "20 0.05 60\n";
  // One value for each angle promised by the heading line: (60 - 20) / 0.05 + 1 = 801.
  for (int p = 0; p < 801; ++p) flat += "100 ";
  korv::test::write_file("flat.bgr", flat + "\n");
  std::vector<std::string> lines = broad_model("2.06", "0.7", "0.3");
  test::replace_section(lines, "CALCULATION",
                        {"  LMA", "  Replace_files", "  Corrmax 60", "  Maxfun 200", "  Tol 0.0001", "  Nprint 0"});
  // The pattern's scale starts at 0.8 and is refined, so it has to climb to the 1 expected below.
  lines.insert(lines.end(), {"EXPERIMENTAL", "  File sim.dat 5000 11", "  Fformat free", "  Bgrnum 1",
                             "  Bgrpatt flat.bgr 0.8 21"});
  std::string console;
  ASSERT_EQ(run_program(lines, "bp.flts", &console), 0) << console;
  // The simulated background of 100 is the flat pattern at scale 1.
  reset_program_state();
  bool ok = false;
  korv::test::unit_output(korv::io::stdout_unit, [&] { read_flts_file("bp_new.flts", ok); });
  ASSERT_TRUE(ok) << trimmed(flts.read_error_text);
  EXPECT_NEAR(model.bgr_scale(1), 1.0, 0.02);
  const size_t main = console.find(" => Percentage area of Main Phase: ");
  ASSERT_NE(main, std::string::npos) << console;
  const size_t other = console.find("        \"       \"    of Phase # 1: ");
  ASSERT_NE(other, std::string::npos) << console;
  const double a = std::stod(console.substr(main + 35, 8)), b = std::stod(console.substr(other + 37, 8));
  // Both shares are read back from rounded decimals, so the sum may miss 100 slightly.
  EXPECT_NEAR(a + b, 100.0, 2e-3);
  // A split of 100 and 0 would pass the sum, so each share is also required to be positive.
  EXPECT_GT(a, 0.0);
  EXPECT_GT(b, 0.0);
}

// Observed points off the calculated grid (a POWDER step of 0.1 against data
// in steps of 0.05) are compared with the spline of the calculated pattern
// at their own angles, not paired by index.
TEST_F(LayerfaultFit, ObservedPointsOffTheGridAreInterpolated) {
  std::vector<std::string> sim = broad_model("2.06", "0.7", "0.3");
  test::replace_section(sim, "CALCULATION", {"  Simulation", "  Replace_files", "  Powder 20 60 0.05 SCALEF 500000"});
  korv::seed_uniform_source({99, 7});
  ASSERT_EQ(run_program(sim, "sim.flts"), 0);
  std::vector<std::string> lines = broad_model("2.08", "0.7", "0.3");
  test::replace_line(lines, "   0 0 0 0", {"   0 0 21 0"});
  // The Powder line gives the calculation a grid of its own, with twice the step of the data.
  test::replace_section(lines, "CALCULATION",
                        {"  LMA", "  Replace_files", "  Powder 20 60 0.1", "  Corrmax 60", "  Maxfun 200",
                         "  Tol 0.00001", "  Nprint 0"});
  lines.insert(lines.end(), {"EXPERIMENTAL", "  File sim.dat 500000 11", "  Fformat free", "  Bgrcheb 1", "  100",
                             "  0"});
  std::string console;
  ASSERT_EQ(run_program(lines, "grid.flts", &console), 0) << console;
  // 40 / 0.1 + 1 = 401 calculated against 40 / 0.05 + 1 = 801 observed points. Point 401 lies at
  // 60 degrees in the first and at 40 in the second, so equal indices do not mean equal angles.
  EXPECT_EQ(engine.n_points, 401);
  EXPECT_EQ(fit.obs_pattern.npts, 801);
  // Near 1 but for the spline's error between grid points at these counts;
  // points paired by index would put every peak at the wrong angle.
  EXPECT_LT(fit.chi2, 3.0);
  reset_program_state();
  bool ok = false;
  korv::test::unit_output(korv::io::stdout_unit, [&] { read_flts_file("grid_new.flts", ok); });
  ASSERT_TRUE(ok);
  EXPECT_NEAR(model.cell_c, 2.06, 2.06e-3);
}

// The angle is mapped from the range 20 to 80 onto t from -1 to 1, and the coefficients multiply
// T0, T1, T2 in turn. At 80, t = 1 gives 10 + 2 = 12; at 50, t = 0 gives 10; at 20, t = -1 gives
// 8. With the third term the middle becomes 10 + 0 - 1 = 9.
TEST(LayerfaultFitParts, ChebyshevBackground) {
  reset_program_state();
  model.n_cheb = 2;
  model.cheb_coeff(1) = 10.0f;
  model.cheb_coeff(2) = 2.0f;
  EXPECT_DOUBLE_EQ(chebyshev_background(80.0, 20.0, 80.0), 12.0);
  EXPECT_NEAR(chebyshev_background(50.0, 20.0, 80.0), 10.0, 1e-12);
  EXPECT_DOUBLE_EQ(chebyshev_background(20.0, 20.0, 80.0), 8.0);
  model.n_cheb = 3;
  model.cheb_coeff(3) = 1.0f;  // T2(t) = 2 t^2 - 1: -1 at the middle
  EXPECT_NEAR(chebyshev_background(50.0, 20.0, 80.0), 9.0, 1e-12);
}

// Four points, two parameters, one point excluded: chi2 is the sum of the
// three squared weighted residuals over 4 - 2 (the denominator counts every
// point, the excluded one included); var 0 counts as 1.
TEST(LayerfaultFitParts, ResidualsAndChiSquare) {
  reset_program_state();
  fit = Fit_State{};
  model.scale_factor = 2.0f;
  model.n_free = 2;
  model.n_excluded = 1;
  model.excluded_low(1) = 2.5f;
  model.excluded_high(1) = 3.5f;
  korv::Diffraction_Pattern& p = fit.obs_pattern;
  korv::Allocate_Diffraction_Pattern(p, 4);
  const float x[4] = {1, 2, 3, 4}, y[4] = {12, 20, 50, 30}, var[4] = {4, 0, 9, 25}, calc[4] = {5, 9, 1, 10};
  // Holds the calculated intensities before scale and background are applied.
  fit.work = korv::Array1<double>(4, 0.0);
  for (int k = 1; k <= 4; ++k) {
    p.x(k) = x[k - 1];
    p.y(k) = y[k - 1];
    p.sigma(k) = var[k - 1];
    fit.work(k) = calc[k - 1];
    p.background(k) = 1.0f;
  }
  // Tells the routine that sigma already holds variances: 4 gives a divisor of 2, and 25 one of 5.
  p.sigma_is_variance = true;
  // Filled with -1 so that the 0 expected at the excluded point must have been written by the
  // call.
  korv::Array1<float> fvec(4, -1.0f);
  float chi2 = 0.0f, r = 0.0f;
  CALC_RESIDUALS(p, fvec, chi2, r);
  // ycalc = 2 calc + 1: 11, 19, 3, 21.
  EXPECT_FLOAT_EQ(p.ycalc(1), 11.0f);
  EXPECT_FLOAT_EQ(fvec(1), 0.5f);   // (12 - 11) / 2
  EXPECT_FLOAT_EQ(fvec(2), 1.0f);   // (20 - 19) / 1
  EXPECT_FLOAT_EQ(fvec(3), 0.0f);   // excluded
  EXPECT_FLOAT_EQ(fvec(4), 1.8f);   // (30 - 21) / 5
  EXPECT_NEAR(chi2, (0.25 + 1.0 + 3.24) / 2.0, 1e-5);
  // The excluded point is left out of both sums: 100 * 11 / 62 = 17.74, without its observed 50 in
  // the denominator.
  EXPECT_NEAR(r, 100.0 * (1 + 1 + 9) / (12 + 20 + 30.0), 1e-4);
  // With no background pattern to share the calculated area, the entry is the full 100.
  EXPECT_FLOAT_EQ(fit.phase_percent(17), 100.0f);  // no background patterns
  // Every point excluded: no residual, chi2 0.
  model.excluded_low(1) = 0.0f;
  model.excluded_high(1) = 10.0f;
  CALC_RESIDUALS(p, fvec, chi2, r);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(fvec(k), 0.0f);
  EXPECT_EQ(chi2, 0.0f);
}

// prf_scaling takes the largest intensity M and returns the factor H, the number of decimals and
// the scaled maximum f = M * H. H is a power of ten that keeps f below a million: 2.5e7 * 0.1 is
// still too large, 2.5e7 * 0.01 = 250000 fits. Smaller maxima get more decimals, 4 for 99 and 3
// for 350.
TEST(LayerfaultFitParts, ProfileScaling) {
  struct S {
    float M, H;
    int decimals;
    float f;
    int F;
  };
  // The last two cases sit on either side of the limit: 999999 stays as it is, 1.0e6 is divided by
  // ten. F is f / 16 cut to an integer, for example 350 / 16 = 21.875 to 21.
  const std::vector<S> cases = {{350.0f, 1.0f, 3, 350.0f, 21},
                                {2.5e7f, 0.01f, 0, 250000.0f, 15625},
                                {99.0f, 1.0f, 4, 99.0f, 6},
                                {999999.0f, 1.0f, 0, 999999.0f, 62499},
                                {1.0e6f, 0.1f, 0, 100000.0f, 6250}};
  for (const S& c : cases) {
    // Starting values that no case expects, so an output left unset fails the checks.
    float H = 0, f = 0;
    int d = -1;
    prf_scaling(c.M, H, d, f);
    EXPECT_FLOAT_EQ(H, c.H) << c.M;
    EXPECT_EQ(d, c.decimals) << c.M;
    EXPECT_NEAR(f, c.f, 1e-3 * c.f) << c.M;
    EXPECT_EQ(static_cast<int>(f / 16.0f), c.F) << c.M;
  }
}

// Hexagonal layer cell a = b = 2.5, gamma = 120, c = 2.06 and the stacking
// vector (1/3, 2/3, 1): G t = (0, 3.125, 4.2436), c'^2 = 2/3 3.125 + 4.2436,
// c' = 2.51534, beta' = 90, alpha' = acos(3.125 / (2.5 c')) = 60.2016.
TEST(LayerfaultFitParts, AverageCell) {
  reset_program_state();
  reset_engine_state();
  fit = Fit_State{};
  Engine_State& e = engine;
  e.cell_a = e.cell_b = 2.5;
  e.cell_c = 2.06;
  // The engine keeps gamma in radians, whereas the average angles checked below are in degrees.
  e.cell_gamma = 120.0 * e.deg2rad;
  e.n_layers = 1;
  e.Rx_ij(1, 1) = 1.0 / 3.0;
  e.Ry_ij(1, 1) = 2.0 / 3.0;
  e.Rz_ij(1, 1) = 1.0;
  model.calc_aver_cell = true;
  model.n_aver_vectors = 1;
  // One average vector takes two layer numbers, the start and the end of the step; here it goes
  // from layer 1 to layer 1, the only transition filled in above.
  model.aver_vectors(1) = 1;
  model.aver_vectors(2) = 1;
  const std::string out = korv::test::unit_output(korv::io::stdout_unit, [] { AVERAGE_CELL(); });
  EXPECT_NEAR(model.aver_cell(3), 2.51534, 1e-4);
  // Beta is 90 because the first component of G t vanishes: 6.25 / 3 - 3.125 * 2 / 3 = 0.
  EXPECT_NEAR(model.aver_angles(2), 90.0, 1e-3);
  EXPECT_NEAR(model.aver_angles(1), 60.2016, 1e-3);
  EXPECT_NEAR(model.aver_angles(3), 120.0, 1e-4);
  EXPECT_NE(out.find(" => The average c vector is      0.33333     0.66667     1.00000"), std::string::npos) << out;
}

// Checks which flags classify_refined_items raises for one item at a time. A missing flag would
// leave a stale part in the pattern after the first evaluation; a surplus one would cost needless
// work.
TEST(LayerfaultFitParts, EveryItemKindRecomputesWhatItNeeds) {
  struct K {
    int group, slot;
    bool structure, cell, alpha, trans, num, width;
  };
  // (atoms: slot 1 x, 4 Biso, 5 Occ; Occ sets no kind)
  const std::vector<K> cases = {
      {1, G_SCALE, false, false, false, false, false, false}, {1, G_U, false, false, false, false, false, false},
      {1, G_CELL_GAMMA, true, true, false, false, false, false}, {1, G_DIAM_A, true, false, false, false, false, true},
      {1, G_NUM_LAYERS, true, false, false, false, true, false}, {2, 5, false, false, false, false, false, false},
      {2, 4, true, false, false, false, false, false},
      {2, 1, true, false, false, false, false, false},          {3, 1, true, false, true, true, false, false},
      {3, 7, true, false, false, true, false, false}};
  for (const K& c : cases) {
    reset_program_state();
    // A new state for each case, since flags left by the case before would mix with its own.
    fit = Fit_State{};
    model.n_refined = 1;
    model.ref_group(1) = c.group;
    model.ref_slot(1) = c.slot;
    classify_refined_items();
    const Refine_Kinds& k = fit.kinds;
    EXPECT_EQ(k.refine_struct, c.structure) << c.group << " " << c.slot;
    EXPECT_EQ(k.refine_cell, c.cell) << c.group << " " << c.slot;
    EXPECT_EQ(k.refine_alpha, c.alpha) << c.group << " " << c.slot;
    EXPECT_EQ(k.refine_trans, c.trans) << c.group << " " << c.slot;
    EXPECT_EQ(k.refine_num, c.num) << c.group << " " << c.slot;
    EXPECT_EQ(k.width, c.width) << c.group << " " << c.slot;
    // These two flags follow from the group and slot alone, so they are worked out here instead of
    // being listed in the table.
    EXPECT_EQ(k.refine_biso, c.group == 2 && c.slot == 4) << c.group << " " << c.slot;
    EXPECT_EQ(k.refine_pos, c.group == 2 && c.slot <= 3) << c.group << " " << c.slot;
  }
}

// The length runs up to the first blank: a path with a blank inside is cut there, C:\my giving 5,
// text without a blank counts in full, and a leading blank gives 0.
TEST(LayerfaultFitParts, WordLength) {
  EXPECT_EQ(WORD_LEN("data.sfc        "), 8);
  EXPECT_EQ(WORD_LEN("C:\\my dir\\data.sfc"), 5);
  EXPECT_EQ(WORD_LEN(std::string(256, 'x')), 256);
  EXPECT_EQ(WORD_LEN(" data"), 0);
}

TEST_F(LayerfaultFit, BackgroundPatternFiles) {
  reset_program_state();
  fit = Fit_State{};
  // The five observed points set how many intensities each background file has to supply.
  korv::Allocate_Diffraction_Pattern(fit.obs_pattern, 5);
  model.n_bgr_patt = 2;
  model.bgr_file(1) = "first.bgr";
  model.bgr_file(2) = "second.bgr";
  model.bgr_hkl_file(2) = "second.hkl";
  // The first three numbers are the range heading and not data. The intensities after it may
  // spread over lines and be separated by blanks or commas, here 10, 11, 12, 13, 14.
  korv::test::write_file("first.bgr", "1 2 3\n10 11\n12 13, 14\n");
  korv::test::write_file("second.bgr", "0 0 0 5 5 5 5 5\n");
  // Three heading lines come before the reflections. In each row h, k, l come first and the
  // position last: row 10 has l = 10 and position 20.25.
  std::string hkl = "h1\nh2\nh3\n";
  for (int r = 1; r <= 10; ++r) hkl += "1 0 " + std::to_string(r) + " 2 0.5 " + std::to_string(10 + r) + ".25\n";
  korv::test::write_file("second.hkl", hkl);
  // Sized points by patterns before the call that fills it.
  fit.bgr_pattern = korv::Array2<float>(5, 2, 0.0f);
  ASSERT_TRUE(READ_BGR_PATTERNS());
  EXPECT_FLOAT_EQ(fit.bgr_pattern(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(fit.bgr_pattern(5, 1), 14.0f);
  // The first pattern was given no reflection file, which counts as zero reflections and is not an
  // error.
  EXPECT_EQ(fit.bgr_n_refl(1), 0);
  EXPECT_EQ(fit.bgr_n_refl(2), 10);
  EXPECT_EQ(fit.bgr_hkl(3, 10, 2), 10);
  EXPECT_FLOAT_EQ(fit.bgr_refl_pos(10, 2), 20.25f);
  // A file with fewer intensities than observed points is refused.
  korv::test::write_file("second.bgr", "0 0 0 5 5 5 5\n");
  std::string console = korv::test::unit_output(korv::io::stdout_unit, [] { EXPECT_FALSE(READ_BGR_PATTERNS()); });
  EXPECT_NE(console.find("second.bgr holds 4 intensities; the observed pattern has 5 points"), std::string::npos)
      << console;
  std::filesystem::remove("first.bgr");
  console = korv::test::unit_output(korv::io::stdout_unit, [] { EXPECT_FALSE(READ_BGR_PATTERNS()); });
  EXPECT_NE(console.find("first.bgr cannot be opened"), std::string::npos) << console;
}

// A fit whose observed file cannot be read stops before any calculation.
TEST_F(LayerfaultFit, UnreadableObservedPatternStopsTheRun) {
  std::vector<std::string> lines = broad_model("2.06", "0.7", "0.3");
  test::replace_section(lines, "CALCULATION", {"  LMA", "  Corrmax 60", "  Maxfun 300", "  Tol 0.00001", "  Nprint 0"});
  lines.insert(lines.end(), {"EXPERIMENTAL", "  File missing.dat 1 11", "  Fformat free", "  Bgrcheb 1", "  90", "  0"});
  std::string console;
  // Nothing wrote missing.dat; status 1 reports the failure, where a completed run gives 0.
  EXPECT_EQ(run_program(lines, "nodata.flts", &console), 1);
  EXPECT_NE(console.find("the observed pattern missing.dat cannot be read"), std::string::npos) << console;
  EXPECT_EQ(console.find(" => Start Levenberg-Marquardt refinement"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("nodata_new.flts"));
}

// A fit whose observed pattern would be replaced by its own profile file
// (the pattern named code.prf, Replace_files) is refused before anything is
// written.
TEST_F(LayerfaultFit, ObservedPatternNamedLikeTheProfileIsRefused) {
  std::vector<std::string> sim = broad_model("2.06", "0.7", "0.3");
  test::replace_section(sim, "CALCULATION", {"  Simulation", "  Replace_files", "  Powder 20 60 0.05 SCALEF 1000"});
  ASSERT_EQ(run_program(sim, "sim.flts"), 0);
  // Real, readable data under the clashing name, so that the name is the one thing wrong with this
  // run.
  std::filesystem::copy_file("sim.dat", "fit.prf");
  // Kept to show afterwards that the refused run left the observed data unchanged.
  const std::string observed = korv::test::read_file("fit.prf");
  std::vector<std::string> lines = broad_model("2.06", "0.7", "0.3");
  test::replace_section(lines, "CALCULATION",
                        {"  LMA", "  Replace_files", "  Corrmax 60", "  Maxfun 300", "  Tol 0.00001", "  Nprint 0"});
  lines.insert(lines.end(), {"EXPERIMENTAL", "  File fit.prf 1000 11", "  Fformat free", "  Bgrcheb 1", "  100", "  0"});
  std::string console;
  EXPECT_EQ(run_program(lines, "fit.flts", &console), 1);
  EXPECT_NE(console.find("the file fit.prf is named like a file the run writes: refused, nothing written"),
            std::string::npos)
      << console;
  EXPECT_EQ(korv::test::read_file("fit.prf"), observed);
  for (const char* f : {"fit.out", "fit_new.flts"}) EXPECT_FALSE(std::filesystem::exists(f)) << f;
}

// An evaluation that cannot compute the pattern stops the fit (iflag < 0)
// instead of returning zero residuals, which would read as a perfect fit.
TEST_F(LayerfaultFit, FailedEvaluationStopsTheFit) {
  std::vector<std::string> sim = broad_model("2.06", "0.7", "0.3");
  test::replace_section(sim, "CALCULATION", {"  Simulation", "  Replace_files", "  Powder 20 60 0.05 SCALEF 1000"});
  ASSERT_EQ(run_program(sim, "sim.flts"), 0);
  std::vector<std::string> lines = broad_model("2.06", "0.7", "0.3");
  test::replace_line(lines, "   0 0 0 0", {"   0 0 0 21"});  // cell_gamma
  test::replace_section(lines, "CALCULATION",
                        {"  LMA", "  Replace_files", "  Corrmax 60", "  Maxfun 300", "  Tol 0.00001", "  Nprint 0"});
  lines.insert(lines.end(), {"EXPERIMENTAL", "  File sim.dat 1000 11", "  Fformat free", "  Bgrcheb 1", "  100", "  0"});
  // A normal fit first, so that the item list, the observed pattern and the last parameters are in
  // place for a direct call of the cost function.
  ASSERT_EQ(run_program(lines, "fit.flts"), 0);
  // Gamma 180 degrees: no lattice, no pattern.
  korv::Array1<float> x(2, 0.0f), fvec(fit.obs_pattern.npts, 5.0f);
  // The two free parameters are the scale, which keeps its last fitted value, and gamma.
  x(1) = fit.lm_last_x(1);
  // The area of the layer cell, a * b * sin(gamma), vanishes at 180 degrees.
  x(2) = 180.0f;
  int iflag = 1;
  // Cleared so that the flag seen below can come only from this call.
  fit.engine_failed = false;
  const std::string console = korv::test::unit_output(korv::io::stdout_unit, [&] {
    LM_COST(fit.obs_pattern.npts, 2, x, fvec, iflag);
  });
  EXPECT_EQ(iflag, -1);
  EXPECT_TRUE(fit.engine_failed);
  EXPECT_NE(console.find(" => Error calculating spectrum, please check the input parameters"), std::string::npos)
      << console;
}

}  // namespace layerfault_fit_test

}  // namespace layerfault
