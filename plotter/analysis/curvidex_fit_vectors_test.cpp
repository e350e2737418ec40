// The parameter vectors as the fit-parameter dialogs build them: packed used
// peaks with their names, the doublet switch from the wavelengths, the
// background rebuilt from the range and the detected peaks, the
// time-of-flight start values after a detection, and the refusals.
#include "curvidex_fit_vectors.h"

#include <gtest/gtest.h>

#include "curvidex_peak_records.h"
#include "korv_text.h"

namespace curvidex_fit_vectors_test {

using namespace curvidex;

// Checks the refusals in their order, background before peaks, then the layout with an unused peak
// in the middle, and last the switch from one wavelength to two on the same job.
TEST(FitVectors, PackedPeaksNamesAndDoublet) {
  Reset_Peak_Fit_Job();
  Peak_Table.count = 0;
  Background_Point_Table.count = 0;
  EXPECT_EQ(Check_Fit_Job(), "ERROR: The background line is not yet selected!");
  Background_Point_Table.count = 2;
  EXPECT_EQ(Check_Fit_Job(), "ERROR: No peak has been selected!");
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  j.background_count = 2;
  j.peak_count = 3;
  // Switching off the middle peak shows whether the vector is packed: peak 3 has to move up into
  // the second block.
  j.Fit_Peaks(2).used = 0;
  j.Fit_Peaks(3).position = 33.0f;
  j.Fit_Peaks(3).flags[3] = 1;
  j.lambda1 = j.lambda2 = 1.5406f;
  CW_Build_Parameter_Vector();
  EXPECT_EQ(j.job_type, 0);
  EXPECT_FLOAT_EQ(j.lambda_ratio, 1.0f);
  // Nine globals, two background values and two blocks of four make 19 entries.
  EXPECT_EQ(Peak_Fit_State.n_params, 9 + 2 + 8);
  EXPECT_EQ(korv::trimmed(Peak_Fit_State.names(11)), "background_2");
  EXPECT_EQ(korv::trimmed(Peak_Fit_State.names(16)), "Bragg_Pos_2");
  EXPECT_FLOAT_EQ(Peak_Fit_State.values(16), 33.0f);
  EXPECT_EQ(Peak_Fit_State.codes(19), 1);
  // Entry 20 is the first one past the end and has to be blank.
  EXPECT_EQ(korv::trimmed(Peak_Fit_State.names(20)), "");
  j.lambda2 = 1.5444f;
  CW_Build_Parameter_Vector();
  EXPECT_EQ(j.job_type, 1);
  EXPECT_FLOAT_EQ(j.lambda_ratio, 1.5444f / 1.5406f);
}

// Runs both branches in turn: the first call rebuilds the table from two points, the second finds
// three and takes the range from them.
TEST(FitVectors, BackgroundFromTheRangeAndTheDetectedPeaks) {
  Reset_Peak_Fit_Job();
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  j.x_init = 10.0f;
  j.y_init = 50.0f;
  j.x_fin = 40.0f;
  j.y_fin = 30.0f;
  Background_Point_Table.count = 2;
  Peak_Table.count = 3;
  for (int k = 1; k <= 3; ++k) {
    Peak_Table.position(k) = 10.0f + 8.0f * static_cast<float>(k);
    Peak_Table.background(k) = 45.0f - static_cast<float>(k);
  }
  Prepare_Fit_Background();
  // Three detected peaks give one inner point, from entry 1 (position 18, background 44), between
  // the two range ends.
  ASSERT_EQ(Background_Point_Table.count, 3);
  EXPECT_EQ(j.background_count, 3);
  EXPECT_FLOAT_EQ(Background_Point_Table.position(2), 18.0f);
  EXPECT_FLOAT_EQ(Background_Point_Table.value(2), 44.0f);
  EXPECT_FLOAT_EQ(Background_Point_Table.position(3), 40.0f);
  // Three or more points: the range follows them.
  Background_Point_Table.position(1) = 12.0f;
  Prepare_Fit_Background();
  EXPECT_FLOAT_EQ(j.x_init, 12.0f);
  // The 30 comes back from the last point, where the first call had stored y_fin.
  EXPECT_FLOAT_EQ(j.y_fin, 30.0f);
}

// Follows a detection through the start values into the vector. The range of 10000 makes s equal
// to 1/2.35482, so the mean width of 30 gives a globals[3] of about 5.41.
TEST(FitVectors, TimeOfFlightStartValues) {
  Reset_Peak_Fit_Job();
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  j.x_init = 10000.0f;
  j.x_fin = 20000.0f;
  j.peak_count = 2;
  j.Fit_Peaks(1).width = 20.0f;
  j.Fit_Peaks(2).width = 40.0f;
  j.Fit_Peaks(1).shift_alpha = 7.0f;
  j.peaks_from_detection = true;
  TOF_Prepare_Start_Values();
  EXPECT_FLOAT_EQ(j.d_to_tof, 5000.0f);
  const float s = 10000.0f / 10000.0f / 2.35482f;
  EXPECT_FLOAT_EQ(j.globals[3], s * s * 30.0f);
  EXPECT_EQ(j.global_flags[3], 1);
  EXPECT_EQ(j.Fit_Peaks(1).width, 0.0f);
  EXPECT_EQ(j.Fit_Peaks(2).flags[2], 0);
  // Only the width and its flag are reset; the other shifts of a peak survive.
  EXPECT_EQ(j.Fit_Peaks(1).shift_alpha, 7.0f);
  EXPECT_FLOAT_EQ(j.globals[0], 0.7f);
  EXPECT_FLOAT_EQ(j.globals[1], 0.3f);
  // The flags are set for the whole table, not just for the points in use.
  EXPECT_EQ(j.background_flags(300), 1);
  EXPECT_FALSE(j.peaks_from_detection);
  // Zero lies below the limit of 10, so the builder has to put in 6000. Without background points
  // the peak blocks start right after the six globals, at entry 7.
  j.d_to_tof = 0.0f;
  j.background_count = 0;
  TOF_Build_Parameter_Vector();
  EXPECT_FLOAT_EQ(j.d_to_tof, 6000.0f);
  EXPECT_EQ(korv::trimmed(Peak_Fit_State.names(7)), "TOF___Pos_1");
  EXPECT_EQ(korv::trimmed(Peak_Fit_State.names(18)), "Shf___Eta_2");
}

}  // namespace curvidex_fit_vectors_test
