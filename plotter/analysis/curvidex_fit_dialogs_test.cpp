// The fit-parameter dialogs in scripted sessions: the refusals, the
// background rebuilt from two points and three detected peaks, the
// intensity shown for detected peaks, the vector built on OK with an
// emptied peak row dropped, a wavelength error; the time-of-flight start
// values after a detection and an undefined global value.
#include "curvidex_fit_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "curvidex_peak_records.h"
#include "curvidex_profile_store.h"
#include "curvidex_test_dir.h"
#include "korv_text.h"

namespace curvidex_fit_dialogs_test {

using namespace curvidex;

struct CwFitDialog : curvidex_test_dir::Plotter_Test {
  // Range 20..40 with its two end points, three detected peaks (heights
  // 100, 200, 300, FWHM 0.2, 0.3, 0.4, backgrounds 11, 12, 13).
  void begin(const std::string& script) {
    start_plotter(script, CURVIDEX_RES);
    Clear_Peak_Tables();
    Reset_Peak_Fit_Job();
    Peak_Fit_Job_Type& j = Peak_Fit_Job;
    j.loaded_from_file = j.fit_done = false;
    j.lambda1 = j.lambda2 = 1.5406f;
    j.x_init = 20.0f;
    j.y_init = 10.0f;
    j.x_fin = 40.0f;
    j.y_fin = 14.0f;
    Background_Point_Table.count = 2;
    Background_Point_Table.position(1) = 20.0f;
    Background_Point_Table.value(1) = 10.0f;
    Background_Point_Table.position(2) = 40.0f;
    Background_Point_Table.value(2) = 14.0f;
    Peak_Table.count = 3;
    for (int k = 1; k <= 3; ++k) {
      Peak_Table.position(k) = 20.0f + 5.0f * k;
      Peak_Table.intensity(k) = 100.0f * k;
      Peak_Table.background(k) = 10.0f + k;
      Fit_Peak& f = j.Fit_Peaks(k);
      f.position = Peak_Table.position(k);
      f.intensity = Peak_Table.intensity(k);
      f.width = 0.1f + 0.1f * k;
    }
  }
  // The range, background ends and three detected peaks in time of flight
  // (10000 .. 20000, peaks at 12500, 15000, 17500 with widths 20, 30, 40).
  static void time_of_flight_job() {
    Peak_Fit_Job_Type& j = Peak_Fit_Job;
    j.x_init = 10000.0f;
    j.x_fin = 20000.0f;
    Background_Point_Table.position(1) = 10000.0f;
    Background_Point_Table.position(2) = 20000.0f;
    for (int k = 1; k <= 3; ++k) {
      Peak_Table.position(k) = j.Fit_Peaks(k).position = 10000.0f + 2500.0f * k;
      j.Fit_Peaks(k).width = 10.0f + 10.0f * k;
    }
    j.peaks_from_detection = true;
  }
  static std::string log() { return korv::gui::recording_log(); }
};

TEST_F(CwFitDialog, RefusedWithoutBackgroundOrPeaks) {
  begin("answer ok\nanswer ok\n");
  Background_Point_Table.count = 0;
  int status = 0;
  CWL_Fit_Parameters_Dialog(status);
  EXPECT_EQ(status, -1);
  EXPECT_NE(log().find("ERROR: The background line is not yet selected!"), std::string::npos);
  Background_Point_Table.count = 2;
  Peak_Table.count = 0;
  Peak_Fit_Job.peak_count = 0;
  CWL_Fit_Parameters_Dialog(status);
  EXPECT_EQ(status, -1);
  EXPECT_NE(log().find("ERROR: No peak has been selected!"), std::string::npos);
  EXPECT_EQ(log().find("id=170"), std::string::npos);
}

TEST_F(CwFitDialog, OkBuildsTheVectorWithoutAnEmptiedRow) {
  begin("cell 1625 2 2 \"\"\nset 1612 12\nbutton 1\nanswer ok\n");
  int status = -1;
  CWL_Fit_Parameters_Dialog(status);
  ASSERT_EQ(status, 0) << log();
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  // Background: the two ends and the point under peak 1 (entries 1, 3, ...
  // of three peaks: h = 1).
  ASSERT_EQ(j.background_count, 3);
  EXPECT_FLOAT_EQ(Background_Point_Table.position(2), 25.0f);
  EXPECT_FLOAT_EQ(Background_Point_Table.value(2), 11.0f);
  EXPECT_FLOAT_EQ(Background_Point_Table.position(3), 40.0f);
  // Peak 1 shown and taken back as 100 x 1.6064467 x 0.2 = 32.129.
  EXPECT_NE(log().find("\"32.129\""), std::string::npos) << log();
  EXPECT_NEAR(j.Fit_Peaks(1).intensity, 32.129f, 1e-3f);
  EXPECT_NE(log().find(" Error in the Peak parameters on line: 2   !"), std::string::npos) << log();
  EXPECT_EQ(j.Fit_Peaks(2).used, 0);
  EXPECT_EQ(j.cycles, 12);
  EXPECT_EQ(j.job_type, 0);
  EXPECT_FLOAT_EQ(j.lambda_ratio, 1.0f);
  // 9 + 3 background + 2 used peaks x 4; the third peak is now number 2.
  EXPECT_EQ(Peak_Fit_State.n_params, 9 + 3 + 8);
  EXPECT_EQ(std::string(korv::trimmed(Peak_Fit_State.names(9 + 3 + 5))), "Bragg_Pos_2");
  EXPECT_FLOAT_EQ(Peak_Fit_State.values(9 + 3 + 5), 35.0f);
  EXPECT_FLOAT_EQ(Peak_Fit_State.values(10), 10.0f);
}

// A row with one bad cell still takes the other values typed in it: the
// background value into its point and its vector entry, the peak's
// intensity into the job.
TEST_F(CwFitDialog, RowWithABadCellKeepsItsOtherTypedValues) {
  begin("cell 1624 1 2 \"abc\"\ncell 1624 2 2 \"17\"\ncell 1625 2 2 \"\"\ncell 1625 4 2 \"55\"\n"
        "button 1\nanswer ok\nanswer ok\n");
  int status = -1;
  CWL_Fit_Parameters_Dialog(status);
  ASSERT_EQ(status, 0) << log();
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  EXPECT_NE(log().find(" Error in the Background parameters on line: 2   !"), std::string::npos) << log();
  EXPECT_EQ(j.background_flags(2), 0);
  EXPECT_FLOAT_EQ(Background_Point_Table.value(2), 17.0f);
  EXPECT_FLOAT_EQ(Peak_Fit_State.values(9 + 2), 17.0f);
  EXPECT_NE(log().find(" Error in the Peak parameters on line: 2   !"), std::string::npos) << log();
  EXPECT_EQ(j.Fit_Peaks(2).used, 0);
  EXPECT_FLOAT_EQ(j.Fit_Peaks(2).intensity, 55.0f);
}

// A job without wavelengths takes those the pattern's file gave (a
// laboratory Cu tube: K-alpha1 1.540598, K-alpha2 1.544426 A); the dialog
// shows them.  A job with its own keeps it.
// The dialog shows the job's own wavelengths, 0 when it has none (the
// pattern's are not taken); the user types them.
TEST_F(CwFitDialog, TheJobsOwnWavelengthsAreShown) {
  begin("button 2\nbutton 2\n");
  Clear_All_Profiles();
  Profile_Store.pattern(1) = Diffraction_Pattern{};
  Profile_Store.pattern(1).conv(1) = 1.540598f;
  Profile_Store.pattern(1).conv(2) = 1.544426f;
  Profile_Store.nperfiles = 1;
  Peak_Fit_Job.lambda1 = Peak_Fit_Job.lambda2 = 0.0f;
  int status = 0;
  CWL_Fit_Parameters_Dialog(status);
  EXPECT_FLOAT_EQ(Peak_Fit_Job.lambda1, 0.0f);
  EXPECT_FLOAT_EQ(Peak_Fit_Job.lambda2, 0.0f);
  EXPECT_EQ(log().find("1.540598"), std::string::npos) << log();
  Peak_Fit_Job.lambda1 = Peak_Fit_Job.lambda2 = 0.7093f;
  CWL_Fit_Parameters_Dialog(status);
  EXPECT_FLOAT_EQ(Peak_Fit_Job.lambda1, 0.7093f);
  Clear_All_Profiles();
}

// Buttons on the flag columns; a wavelength cell that is no number ends the
// dialog with status -1 after its message.
TEST_F(CwFitDialog, FlagButtonsAndAWavelengthError) {
  begin("button 1718\nbutton 1728\nbutton 1726\ncell 1614 2 1 x\nbutton 1\nanswer ok\n");
  int status = 0;
  CWL_Fit_Parameters_Dialog(status);
  EXPECT_EQ(status, -1);
  EXPECT_NE(log().find(" Error in the wavelength fields!"), std::string::npos) << log();
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(j.background_flags(r), 1) << r;
  // The background was read before the wavelengths; the peaks were not.
  EXPECT_FLOAT_EQ(j.Fit_Peaks(1).width, 0.2f);
  EXPECT_NE(log().find("grid 1 1625 cell 6 3 = \"0.00000\""), std::string::npos) << log();
}

// Time of flight, right after a detection on 10000..20000 us with widths
// 20, 30, 40: d-to-TOF 5000, sig-1 = (10000 / 10000 / 2.35482)^2 x 30 =
// 5.41012 with its flag, sigma shifts cleared, alpha and beta 0.7 and 0.3;
// an emptied global cell keeps the dialog open; then OK packs six entries
// per peak.  A second opening keeps the stored values.
TEST_F(CwFitDialog, TimeOfFlightStartValuesAndAnUndefinedGlobal) {
  begin("cell 1053 1 1 \"\"\nbutton 1\nanswer ok\ncell 1053 1 1 0.65\nbutton 1\n"
        "set 1631 0\nbutton 1\n");
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  time_of_flight_job();
  int status = -1;
  TOF_Fit_Parameters_Dialog(status);
  ASSERT_EQ(status, 0) << log();
  EXPECT_NE(log().find("Profiles values were undefined! Please check it!"), std::string::npos);
  EXPECT_NE(log().find("5000.000"), std::string::npos) << log();
  EXPECT_FLOAT_EQ(j.d_to_tof, 5000.0f);
  EXPECT_NEAR(j.globals[3], 30.0 / (2.35482 * 2.35482), 1e-4);
  EXPECT_EQ(j.global_flags[3], 1);
  EXPECT_FLOAT_EQ(j.globals[0], 0.65f);
  EXPECT_FLOAT_EQ(j.globals[1], 0.3f);
  EXPECT_FALSE(j.peaks_from_detection);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(j.Fit_Peaks(k).width, 0.0f) << k;
    EXPECT_EQ(j.Fit_Peaks(k).flags[2], 0) << k;
    EXPECT_EQ(j.background_flags(k), 1) << k;
  }
  // 6 globals + 3 background points + 3 peaks x 6.
  EXPECT_EQ(Peak_Fit_State.n_params, 6 + 3 + 18);
  EXPECT_EQ(std::string(korv::trimmed(Peak_Fit_State.names(6 + 3 + 7))), "TOF___Pos_2");
  EXPECT_EQ(std::string(korv::trimmed(Peak_Fit_State.names(6 + 3 + 18))), "Shf___Eta_3");
  // Again, without a new detection: the stored values; a d-to-TOF of 0
  // becomes 6000.
  TOF_Fit_Parameters_Dialog(status);
  ASSERT_EQ(status, 0);
  EXPECT_FLOAT_EQ(j.globals[0], 0.65f);
  EXPECT_FLOAT_EQ(j.d_to_tof, 6000.0f);
}

// A d-to-TOF below 10 is taken as 6000 as soon as OK reads it: it stays so
// when an undefined global value then keeps the dialog open and the user
// cancels, and the next opening shows 6000.000.
TEST_F(CwFitDialog, TimeOfFlightSmallDToTofTakenBeforeTheGlobals) {
  begin("set 1631 3\ncell 1053 5 1 \"\"\nbutton 1\nanswer ok\nbutton 2\nbutton 2\n");
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  j.d_to_tof = 7000.0f;
  int status = 0;
  TOF_Fit_Parameters_Dialog(status);
  EXPECT_EQ(status, -1);
  EXPECT_NE(log().find("Profiles values were undefined! Please check it!"), std::string::npos) << log();
  EXPECT_FLOAT_EQ(j.d_to_tof, 6000.0f);
  TOF_Fit_Parameters_Dialog(status);
  EXPECT_NE(log().find("6000.000"), std::string::npos) << log();
}

// A resolution file refills only the cells it gives: with SIGMA and ALFBT,
// the sigma and alpha-beta values; a value typed in the sixth global cell
// and a flag cleared before the load are what OK takes.
TEST_F(CwFitDialog, TimeOfFlightResolutionFileRefillsOnlyItsCells) {
  const std::string irf = (std::filesystem::current_path() / "inst.irf").string();
  {
    std::ofstream f(irf);
    f << "Title\nSIGMA 11.0 22.0 33.0\nALFBT 0.0 0.25 0.5 0.0\n";
  }
  begin("cell 1053 11 1 0.42\ncell 1053 8 1 0\nbutton 1050\nfile " + irf + "\nbutton 1\n");
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  time_of_flight_job();
  int status = -1;
  TOF_Fit_Parameters_Dialog(status);
  ASSERT_EQ(status, 0) << log();
  EXPECT_FLOAT_EQ(j.globals[0], 0.5f);   // alpha: ALFBT's third value
  EXPECT_FLOAT_EQ(j.globals[1], 0.25f);  // beta: its second
  EXPECT_FLOAT_EQ(j.globals[2], 11.0f);
  EXPECT_FLOAT_EQ(j.globals[3], 22.0f);
  EXPECT_FLOAT_EQ(j.globals[4], 33.0f);
  EXPECT_FLOAT_EQ(j.globals[5], 0.42f);  // typed, not given by the file
  EXPECT_EQ(j.global_flags[3], 0);       // cleared, and left so
}

}  // namespace curvidex_fit_dialogs_test
