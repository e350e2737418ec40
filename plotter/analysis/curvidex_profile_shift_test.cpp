// Staggering and normalisation: the hand-computed shifts of three profiles
// (a second staggering replaces the first), regions and limits moved; the
// monitors 1000 and 3000 brought to 2000 with the variances by the square
// (deviations by the factor), a second normalisation scaling again; the refusals; the dialogs.
#include "curvidex_profile_shift.h"

#include <gtest/gtest.h>

#include "curvidex_loader_state.h"
#include "curvidex_profile_store.h"
#include "curvidex_test_dir.h"
#include "korv_text.h"

namespace curvidex_profile_shift_test {

using namespace curvidex;

void three_profiles(float monitor_step) {
  Clear_All_Profiles();
  for (int k = 1; k <= 3; ++k) {
    Diffraction_Pattern& p = Profile_Store.pattern(k);
    p = Diffraction_Pattern{};
    p.npts = 2;
    p.x = korv::Array1<float>{10.0f, 20.0f};
    p.y = korv::Array1<float>{100.0f, 300.0f};
    p.sigma = korv::Array1<float>{100.0f, 300.0f};
    p.monitor = 1000.0f + monitor_step * static_cast<float>(k - 1);
    Clear_Profile_Record(Profile_Store.profile(k));
    Profile_Store.profile(k).n_excl = 1;
    Profile_Store.profile(k).excl_min(1) = 12.0f;
    Profile_Store.profile(k).excl_max(1) = 14.0f;
  }
  Profile_Store.nperfiles = 3;
  Last_Shift_X = Last_Shift_Y = 0.0f;
  Uniform_Profiles = true;
}

TEST(ShiftProfiles, SecondStaggeringReplacesTheFirst) {
  three_profiles(0.0f);
  Shift_Profiles(0.0f, 100.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).y(1), 100.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).y(1), 200.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(3).y(2), 500.0f);
  Shift_Profiles(1.5f, 50.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).y(1), 150.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(3).y(1), 200.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(3).x(1), 13.0f);
  EXPECT_FLOAT_EQ(Profile_Store.profile(3).excl_min(1), 15.0f);
  EXPECT_FLOAT_EQ(Profile_Store.profile(3).excl_max(1), 17.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(3).x_max, 23.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(3).y_min, 200.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).x(1), 10.0f);
}

TEST(NormalizeProfiles, OneMonitorOnceWithTheVariances) {
  three_profiles(1000.0f);  // 1000, 2000, 3000
  EXPECT_FLOAT_EQ(Average_Monitor(), 2000.0f);
  EXPECT_EQ(Normalize_Profiles(0.5f), "");  // below 1: the average
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).y(1), 200.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).sigma(1), 400.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(3).y(2), 200.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(3).monitor, 3000.0f);  // monitors as read
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).y_max, 600.0f);
  // A second normalisation scales again by the same ratios.
  EXPECT_EQ(Normalize_Profiles(2000.0f), "");
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).y(1), 400.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).sigma(1), 1600.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).y(1), 100.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(3).y(2), 4.0f * 300.0f / 9.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).monitor, 1000.0f);

  // Standard deviations are scaled by the factor itself.
  three_profiles(2000.0f);  // 1000, 3000, 5000: average 3000
  Profile_Store.pattern(1).sigma_is_variance = false;
  Profile_Store.pattern(1).sigma = korv::Array1<float>{10.0f, 30.0f};
  EXPECT_EQ(Normalize_Profiles(3000.0f), "");
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).y(1), 300.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).sigma(2), 90.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(3).sigma(1), 100.0f * 0.36f);

  three_profiles(1000.0f);
  Profile_Store.pattern(2).monitor = 0.5f;
  EXPECT_EQ(Normalize_Profiles(2000.0f), "Normalization impossible: some profile has no valid monitor");
  Uniform_Profiles = false;
  EXPECT_EQ(Normalize_Profiles(2000.0f), "Normalization impossible: non-uniform profiles");
  Profile_Store.PRF_Loaded = true;
  EXPECT_EQ(Normalize_Profiles(2000.0f), "Profile PRF in memory. Operation not permitted");
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).y(1), 100.0f);
  Profile_Store.PRF_Loaded = false;
}

struct ShiftDialogs : curvidex_test_dir::Plotter_Test {};

TEST_F(ShiftDialogs, FieldsInAndOut) {
  start_plotter("set 1335 10\nbutton 1\nbutton 2\nset 1346 1500\nbutton 1\n", CURVIDEX_RES);
  three_profiles(0.0f);
  bool status = true;
  std::string message;
  Shift_Profiles_Dialog(status, message);
  ASSERT_FALSE(status) << message;
  EXPECT_FLOAT_EQ(Last_Shift_Y, 10.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(3).y(1), 120.0f);
  Shift_Profiles_Dialog(status, message);
  EXPECT_TRUE(status);
  EXPECT_EQ(message, "Cancelled");
  Normalize_Profiles_Dialog(status, message);
  ASSERT_FALSE(status) << message;
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).y(1), 150.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).monitor, 1000.0f);
}

// Focus: the limits shown and taken; Cancel keeps them; a reversed range is
// taken as typed; only a range of no width is refused, and keeps them.
TEST_F(ShiftDialogs, FocusTakesTypedLimits) {
  start_plotter("set 1716 30.5\nset 1717 34.25\nset 1714 -100\nset 1715 2000\nbutton 1\n"
                "set 1716 0\nbutton 2\n"
                "set 1716 60\nset 1717 20\nset 1714 500\nset 1715 -5\nbutton 1\n"
                "set 1716 7\nset 1717 7\nbutton 1\n"
                "set 1716 1\nset 1717 2\nset 1714 3\nset 1715 3\nbutton 1\n",
                CURVIDEX_RES);
  float x1 = 10.0f, x2 = 90.0f, y1 = 0.0f, y2 = 500.0f;
  bool status = true;
  std::string message;
  Focus_Plot_Dialog(x1, x2, y1, y2, status, message);
  ASSERT_FALSE(status) << message;
  EXPECT_FLOAT_EQ(x1, 30.5f);
  EXPECT_FLOAT_EQ(x2, 34.25f);
  EXPECT_FLOAT_EQ(y1, -100.0f);
  EXPECT_FLOAT_EQ(y2, 2000.0f);
  EXPECT_NE(korv::gui::recording_log().find("\"10.0000\""), std::string::npos) << korv::gui::recording_log();
  Focus_Plot_Dialog(x1, x2, y1, y2, status, message);
  EXPECT_TRUE(status);
  EXPECT_EQ(message, "Cancelled");
  EXPECT_FLOAT_EQ(x1, 30.5f);
  // Xmin 60 above Xmax 20, Ymin 500 above Ymax -5: stored as typed.
  Focus_Plot_Dialog(x1, x2, y1, y2, status, message);
  ASSERT_FALSE(status) << message;
  EXPECT_FLOAT_EQ(x1, 60.0f);
  EXPECT_FLOAT_EQ(x2, 20.0f);
  EXPECT_FLOAT_EQ(y1, 500.0f);
  EXPECT_FLOAT_EQ(y2, -5.0f);
  // An x pair, then a y pair, of one value: refused, the limits kept.
  for (int pass = 0; pass < 2; ++pass) {
    Focus_Plot_Dialog(x1, x2, y1, y2, status, message);
    EXPECT_TRUE(status);
    EXPECT_EQ(message, "ERROR: a minimal value equals its maximal value");
    EXPECT_FLOAT_EQ(x1, 60.0f);
    EXPECT_FLOAT_EQ(y2, -5.0f);
  }
}

}  // namespace curvidex_profile_shift_test
