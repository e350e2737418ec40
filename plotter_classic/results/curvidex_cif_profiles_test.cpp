// Powder CIF profiles read by the profile dispatcher: small hand-made files
// in the layout of the powder CIF dictionary (silicon, a = 5.431020 A, its
// d-spacings a / sqrt(h^2 + k^2 + l^2); NAC (400) on a time-of-flight
// bank), their patterns stepped through, the time-of-flight change to d.
#include "curvidex_cif_profiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_results_test_support.h"
#include "korv_test_files.h"

namespace curvidex_cif_profiles_test {

using namespace curvidex_classic;
namespace fs = std::filesystem;

constexpr double pi = 3.141592653589793;

double silicon_d(int h, int k, int l) { return 5.431020 / std::sqrt(double(h * h + k * k + l * l)); }

// 2theta (degrees) by Bragg's law, lambda = 2 d sin(theta).
double two_theta(double lambda, double d) { return 2.0 * std::asin(lambda / (2.0 * d)) * 180.0 / pi; }

std::string fixed(double v, int decimals) {
  char b[32];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// Two X-ray patterns of silicon: Cu K-alpha1 (three points, one a CIF null,
// intensities with their uncertainties; reflections 111 and 220) and Mo
// K-alpha1 (two points; reflection 311), listed at the head of the file.
std::string two_silicon_patterns(bool wavelength = true, bool block = true, bool reflections = true) {
  std::string t = "data_global\n_pd_block_diffractogram_id\n  SI_CU\n  SI_MO\n\n";
  t += "data_SI_CU\n";
  if (block) t += "_pd_block_id  SI_CU\n";
  if (wavelength) t += "_diffrn_radiation_wavelength 1.540593\n";
  t += "loop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n"
       "28.00 100(10) 98.0\n28.44 900(30) 905.5\n28.60 . 300.0\n28.90 110(10) 101.0\n"
       "_pd_proc_number_of_points 3\n\n";
  if (reflections)
    t += "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_pd_refln_phase_id\n_refln_d_spacing\n"
       "_refln_F_squared_meas\n_refln_F_squared_calc\n_refln_phase_calc\n"
       "1 1 1 1 " + fixed(silicon_d(1, 1, 1), 5) + " 100.0 101.0 0.0\n"
       "2 2 0 2 " + fixed(silicon_d(2, 2, 0), 5) + " 60.0 59.0 180.0\n"
       "_reflns_number_total 2\n\n";
  t += "data_SI_MO\n_pd_block_id\nSI_MO\n_diffrn_radiation_wavelength\n0.709300\n"
       "loop_\n_pd_proc_2theta_corrected\n_pd_meas_intensity_total\n_pd_calc_intensity_total\n"
       "23.00 50 52\n23.10 70 69\n\n"
       "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_d_spacing\n"
       "3 1 1 " + fixed(silicon_d(3, 1, 1), 5) + "\n";
  return t;
}

struct CifProfiles : ::testing::Test {
  curvidex_params p;
  Plot_Settings_Type s;
  std::vector<std::string> boxes;
  Profile_Io io;
  korv::test::Scratch_Dir dir{"cif_profiles"};
  CifProfiles() {
    curvidex_results_test::new_store(p, Store_Dimensions{15, 2000, 600}, curvidex_results_test::no_env);
    io.report.box = [this](const std::string& title, const std::string& text) { boxes.push_back(title + "|" + text); };
  }
  bool open(const std::string& text) {
    const std::string file = (dir.path / "profile.cif").string();
    korv::test::write_file(file, text);
    p.state.results.file_to_read = file;
    p.state.results.format_to_read = 105;
    lecture_rietveld_file(p, s, io);
    return p.state.command.read_ok;
  }
  bool saw(const std::string& text) const { return curvidex_results_test::saw(boxes, text); }
};

TEST_F(CifProfiles, TwoThetaPatternsAndTheirReflections) {
  ASSERT_TRUE(open(two_silicon_patterns())) << ::testing::PrintToString(boxes);
  const Pattern_Store_Type& st = p.store;
  EXPECT_TRUE(p.state.kind.cif_profile_file);
  EXPECT_EQ(p.state.selection.nb_patterns, 4);
  EXPECT_EQ(p.state.legends.main_title, "SI_CU");
  EXPECT_TRUE(p.state.x.two_theta_data);
  // The null row left out, the uncertainties cut off.
  ASSERT_EQ(st.nombre_de_points(1), 3);
  const double x[3] = {28.00, 28.44, 28.90}, yo[3] = {100, 900, 110}, yc[3] = {98.0, 905.5, 101.0};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(st.X(i, 1), float(x[i - 1]));
    EXPECT_FLOAT_EQ(st.X(i, 3), float(x[i - 1]));
    EXPECT_FLOAT_EQ(st.Y(i, 1), float(yo[i - 1]));
    EXPECT_FLOAT_EQ(st.Y(i, 2), float(yc[i - 1]));
  }
  // The ticks at 2theta of their d-spacings for Cu K-alpha1.
  ASSERT_EQ(st.nombre_de_points(4), 2);
  EXPECT_NEAR(st.X(1, 4), two_theta(1.540593, silicon_d(1, 1, 1)), 1e-3);  // 28.443
  EXPECT_NEAR(st.X(2, 4), two_theta(1.540593, silicon_d(2, 2, 0)), 1e-3);  // 47.303
  EXPECT_EQ(st.H_ref(1).index_text, "(   1   1   1)");
  EXPECT_EQ(st.H_ref(2).phase, 2);
  EXPECT_EQ(p.state.seq.nb_phases, 2);
  EXPECT_FLOAT_EQ(st.H_ref(2).extra[3], 60.0f);
  EXPECT_FLOAT_EQ(st.H_ref(2).extra[4], 59.0f);
  EXPECT_FLOAT_EQ(st.H_ref(2).extra[5], 180.0f);
  EXPECT_FLOAT_EQ(p.state.view.view_x_min, 28.00f);
  EXPECT_FLOAT_EQ(p.state.view.view_x_max, 28.90f);

  // The next pattern: its identifier on the line after the name, Mo
  // K-alpha1 (also on the next line); no next after it; the previous one
  // read again from the start.
  const Cif_Profile_File& f = cif_profile_file();
  EXPECT_EQ(f.patterns, 2);
  EXPECT_EQ(f.prf_file_index, 1);
  ASSERT_TRUE(cif_profile_step(p, 1, io)) << ::testing::PrintToString(boxes);
  EXPECT_EQ(p.state.legends.main_title, "SI_MO");
  ASSERT_EQ(st.nombre_de_points(1), 2);
  EXPECT_FLOAT_EQ(st.Y(2, 1), 70.0f);
  ASSERT_EQ(st.nombre_de_points(4), 1);
  EXPECT_NEAR(st.X(1, 4), two_theta(0.709300, silicon_d(3, 1, 1)), 1e-3);  // 24.934
  EXPECT_EQ(st.H_ref(1).phase, 1);  // no phase column
  EXPECT_FALSE(cif_profile_step(p, 1, io));
  ASSERT_TRUE(cif_profile_step(p, -1, io));
  EXPECT_EQ(f.prf_file_index, 1);
  EXPECT_EQ(p.state.legends.main_title, "SI_CU");
  EXPECT_EQ(st.nombre_de_points(1), 3);
  EXPECT_FALSE(cif_profile_step(p, -1, io));
}

// A pattern without a reflection loop ends at its block: the next block's
// title and points stay for the next pattern.
TEST_F(CifProfiles, PatternWithoutReflectionsEndsAtItsBlock) {
  ASSERT_TRUE(open(two_silicon_patterns(true, true, false))) << ::testing::PrintToString(boxes);
  const Pattern_Store_Type& st = p.store;
  EXPECT_EQ(p.state.legends.main_title, "SI_CU");
  ASSERT_EQ(st.nombre_de_points(1), 3);
  EXPECT_FLOAT_EQ(st.Y(2, 1), 900.0f);
  EXPECT_EQ(st.nombre_de_points(4), 0);
  ASSERT_TRUE(cif_profile_step(p, 1, io)) << ::testing::PrintToString(boxes);
  EXPECT_EQ(p.state.legends.main_title, "SI_MO");
  ASSERT_EQ(st.nombre_de_points(1), 2);
  EXPECT_EQ(st.nombre_de_points(4), 1);
  ASSERT_TRUE(cif_profile_step(p, -1, io));
  EXPECT_EQ(p.state.legends.main_title, "SI_CU");
  EXPECT_EQ(st.nombre_de_points(1), 3);
}

TEST_F(CifProfiles, RefusedFiles) {
  EXPECT_FALSE(open(two_silicon_patterns(false)));
  EXPECT_TRUE(saw("Curvidex message: CIF file:|Wavelength is missing in the CIF file.")) << ::testing::PrintToString(boxes);
  boxes.clear();
  EXPECT_FALSE(open(two_silicon_patterns(true, false)));
  EXPECT_TRUE(saw("'_pd_block_id' not detected: No profile data included in the CIF file !!"))
      << ::testing::PrintToString(boxes);
  boxes.clear();
  EXPECT_FALSE(open("data_x\n_pd_block_id x\n_diffrn_radiation_wavelength 1.54\nloop_\n_pd_proc_2theta_corrected\n"
                    "_pd_proc_intensity_total\n_pd_calc_intensity_total\n10.0 abc 3\n"));
  EXPECT_TRUE(saw("Error reading X, Yobs and Ycalc data in CIF file")) << ::testing::PrintToString(boxes);
  EXPECT_EQ(p.state.selection.nb_patterns, 0);
}

// One time-of-flight pattern (no list at the head: read from the start):
// three curves, the ticks hidden; in d the profile takes its own d column
// and the tick its d-spacing; back in time of flight the times return
// exactly.  Reflection indices written as reals label with two decimals.
TEST_F(CifProfiles, TimeOfFlightPatternInDAndBack) {
  const std::string text =
      "data_NAC\n_pd_block_id NAC_TOF\nloop_\n_pd_meas_time_of_flight\n_pd_proc_d_spacing\n_pd_meas_intensity_total\n"
      "_pd_calc_intensity_total\n57800.0 2.55770 300 310\n57880.0 2.56124 2900 2880\n57960.0 2.56478 420 400\n"
      "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_d_spacing\n4.00 0.00 0.50 2.56280\n";
  ASSERT_TRUE(open(text)) << ::testing::PrintToString(boxes);
  const Pattern_Store_Type& st = p.store;
  EXPECT_TRUE(p.state.x.tof_data);
  EXPECT_EQ(p.state.selection.nb_patterns, 3);
  EXPECT_EQ(st.nombre_de_points(4), 0);
  EXPECT_EQ(st.H_ref(1).index_text, "   4.00   0.00   0.50");
  passage_tof_d_cif(p);
  EXPECT_EQ(p.state.selection.nb_patterns, 4);
  ASSERT_EQ(st.nombre_de_points(4), 1);
  EXPECT_FLOAT_EQ(st.X(1, 4), 2.56280f);
  const float d[3] = {2.55770f, 2.56124f, 2.56478f}, t[3] = {57800.0f, 57880.0f, 57960.0f};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(st.X(i, 1), d[i - 1]);
    EXPECT_FLOAT_EQ(st.X(i, 2), d[i - 1]);
  }
  passage_d_tof_cif(p);
  EXPECT_EQ(p.state.selection.nb_patterns, 3);
  EXPECT_EQ(st.nombre_de_points(4), 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(st.X(i, 1), t[i - 1]);
}

}  // namespace curvidex_cif_profiles_test
