// The detection dialogs in scripted sessions: Cancel keeps the settings,
// OK takes them and replaces a table, the Mo choice sets the wavelengths
// even when the detection then fails; the fit preparation from the plot
// limits with widths measured on the pattern.
#include "curvidex_detection_dialogs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "curvidex_peak_records.h"
#include "curvidex_profile_store.h"
#include "curvidex_test_dir.h"
#include "korv_text.h"

namespace curvidex_detection_dialogs_test {

using namespace curvidex;

// Two Gaussians (FWHM 0.2 and 0.3) on a flat 100 between 20 and 40 degrees.
void load_two_peaks() {
  Clear_All_Profiles();
  Diffraction_Pattern& p = Profile_Store.pattern(1);
  p = Diffraction_Pattern{};
  const int n = 1001;
  p.npts = n;
  p.x = korv::Array1<float>(n);
  p.y = korv::Array1<float>(n);
  p.step = 0.02f;
  for (int i = 1; i <= n; ++i) {
    const double x = 20.0 + 0.02 * (i - 1);
    const double s1 = 0.2 / 2.35482, s2 = 0.3 / 2.35482;
    p.x(i) = static_cast<float>(x);
    p.y(i) = static_cast<float>(100.0 + 0.5 * (x - 20.0) + 1000.0 * std::exp(-0.5 * std::pow((x - 26.0) / s1, 2)) +
                                600.0 * std::exp(-0.5 * std::pow((x - 33.0) / s2, 2)));
  }
  p.conv(1) = 1.5406f;
  korv::set_text(p.scattering_variable, "2Theta");
  korv::set_text(p.file_name, "two.dat");
  Profile_Store.nperfiles = 1;
  Clear_Profile_Record(Profile_Store.profile(1));
}

struct DetectionDialogs : curvidex_test_dir::Plotter_Test {
  void begin(const std::string& script) {
    start_plotter(script, CURVIDEX_RES);
    Detection_Settings = Detection_Settings_Type{};
    Clear_Peak_Tables();
    Reset_Peak_Fit_Job();
    load_two_peaks();
  }
};

TEST_F(DetectionDialogs, CancelKeepsOkTakesAndReplaces) {
  begin("set 1356 0.5\nbutton 2\nset 1358 0.04\nset 1359 2\nbutton 1\nselect 1020 2\nset 1356 0.03\nbutton 1\n");
  int status = 0;
  std::string message;
  Peak_Detection_Dialog(20.0f, 40.0f, status, message);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(message, "Cancelled");
  EXPECT_FLOAT_EQ(Detection_Settings.peak_threshold, 0.02f);
  EXPECT_EQ(Peak_Table.count, 0);

  Background_Detection_Dialog(20.0f, 40.0f, status, message);
  ASSERT_EQ(status, 0) << message << korv::gui::recording_log();
  EXPECT_FLOAT_EQ(Detection_Settings.bkg_threshold, 0.04f);
  EXPECT_EQ(Detection_Settings.iterations, 2);
  ASSERT_GE(Background_Point_Table.count, 5);
  for (int i = 1; i <= Background_Point_Table.count; ++i)
    EXPECT_NEAR(Background_Point_Table.value(i), 100.0 + 0.5 * (Background_Point_Table.position(i) - 20.0), 1.0);

  Peak_Detection_Dialog(20.0f, 40.0f, status, message);
  ASSERT_EQ(status, 0) << message;
  EXPECT_EQ(Detection_Settings.peak_type, 2);
  EXPECT_FLOAT_EQ(Detection_Settings.peak_threshold, 0.03f);
  EXPECT_FLOAT_EQ(Peak_Fit_Job.lambda2, 1.54439f);
  EXPECT_FLOAT_EQ(Peak_Fit_Job.ka_ratio, 0.5f);
  ASSERT_EQ(Peak_Table.count, 2);
  EXPECT_NEAR(Peak_Table.position(1), 26.0f, 0.01f);
  EXPECT_NEAR(Peak_Table.position(2), 33.0f, 0.01f);
}

TEST_F(DetectionDialogs, MolybdenumWavelengthsEvenWhenTheDetectionFails) {
  begin("select 1020 3\nbutton 1\nselect 1020 3\nbutton 1\n");
  int status = 0;
  std::string message;
  Peak_Detection_Dialog(39.95f, 40.0f, status, message);  // three points: too few
  EXPECT_EQ(status, -1);
  EXPECT_EQ(message, korv::trimmed(" The number of determined background points is too low, peak search impossible!"));
  EXPECT_FLOAT_EQ(Peak_Fit_Job.lambda1, 0.70926f);
  EXPECT_FLOAT_EQ(Peak_Fit_Job.lambda2, 0.71354f);
  // The satellite dialog leaves the wavelengths (and refuses plain data).
  Peak_Fit_Job.lambda1 = 1.0f;
  Satellite_Detection_Dialog(20.0f, 40.0f, status, message);
  EXPECT_EQ(status, -1);
  EXPECT_FLOAT_EQ(Peak_Fit_Job.lambda1, 1.0f);
}

TEST_F(DetectionDialogs, FitPreparationFromThePlotLimits) {
  begin("button 1\n");
  Peak_Fit_Detection_Dialog(22.0f, 38.0f);
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  EXPECT_FLOAT_EQ(j.x_init, 22.0f);
  EXPECT_FLOAT_EQ(j.x_fin, 38.0f);
  EXPECT_TRUE(j.low_limit_set && j.high_limit_set);
  ASSERT_EQ(Background_Point_Table.count, 2);
  EXPECT_NEAR(Background_Point_Table.value(1), 101.0f, 0.1f);
  ASSERT_EQ(j.peak_count, 2);
  // "2Theta" takes the 2theta branch: measured widths and half-width marks.
  EXPECT_NEAR(j.Fit_Peaks(1).width, 0.2f, 0.03f);
  EXPECT_NEAR(j.Fit_Peaks(2).width, 0.3f, 0.03f);
  EXPECT_TRUE(j.Fit_Peaks(1).marked);
  EXPECT_TRUE(j.Fit_Peaks(1).marker_set);
  EXPECT_NEAR(j.Fit_Peaks(1).shift_alpha, 26.0f - j.Fit_Peaks(1).width / 2.0f, 0.01f);

  // d-space: positions copied, no widths; the missing ones take the mean.
  korv::set_text(Profile_Store.pattern(1).scattering_variable, "d-space");
  Reset_Peak_Fit_Job();
  Peak_Fit_Job.Fit_Peaks(1).width = 0.4f;
  Peak_Fit_Job.Fit_Peaks(2).width = -1.0f;
  Peak_Fit_Detection_Dialog(22.0f, 38.0f);
  EXPECT_FLOAT_EQ(Peak_Fit_Job.Fit_Peaks(2).width, 0.4f);
  EXPECT_NEAR(Peak_Fit_Job.Fit_Peaks(2).position, 33.0f, 0.01f);
}

}  // namespace curvidex_detection_dialogs_test
