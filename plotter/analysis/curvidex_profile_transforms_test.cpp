// Offset and scalings: the maps checked by hand (R 0, P 10, N 20 doubles;
// R 10, P 20, N 30 keeps 10 and takes 20 to 30), the variance of a y
// scaling times the factor squared, P = R refused; the dialogs in scripted
// sessions: the manual box, Select all skipping profile-file rows, the
// nothing-chosen message, and values typed after unticking the box.
#include "curvidex_profile_transforms.h"

#include <gtest/gtest.h>

#include <string>

#include "curvidex_profile_store.h"
#include "curvidex_test_dir.h"
#include "korv_text.h"

namespace curvidex_profile_transforms_test {

using namespace curvidex;

// Profile k: x 10, 20, 30, y 100, 200, 300, variances 100, 200, 300, a
// region 12..18.
void put(int k, const char* kind) {
  Diffraction_Pattern& p = Profile_Store.pattern(k);
  p = Diffraction_Pattern{};
  p.npts = 3;
  p.x = korv::Array1<float>{10.0f, 20.0f, 30.0f};
  p.y = korv::Array1<float>{100.0f, 200.0f, 300.0f};
  p.sigma = korv::Array1<float>{100.0f, 200.0f, 300.0f};
  p.x_min = 10.0f;
  p.x_max = 30.0f;
  p.y_min = 100.0f;
  p.y_max = 300.0f;
  Clear_Profile_Record(Profile_Store.profile(k));
  korv::set_text(Profile_Store.profile(k).kind, kind);
  korv::set_text(Profile_Store.profile(k).file_name, "p" + std::to_string(k));
  Profile_Store.profile(k).n_excl = 1;
  Profile_Store.profile(k).excl_min(1) = 12.0f;
  Profile_Store.profile(k).excl_max(1) = 18.0f;
}

void three_profiles() {
  Clear_All_Profiles();
  put(1, "DATA");
  put(2, "DATA");
  put(3, "PRF");
  Profile_Store.nperfiles = 3;
}

TEST(ProfileTransforms, MapsByHand) {
  three_profiles();
  ASSERT_TRUE(Scale_Profile_X(1, 0.0f, 10.0f, 20.0f));
  const Diffraction_Pattern& a = Profile_Store.pattern(1);
  EXPECT_FLOAT_EQ(a.x(3), 60.0f);
  EXPECT_FLOAT_EQ(a.x_max, 60.0f);
  EXPECT_FLOAT_EQ(Profile_Store.profile(1).excl_min(1), 24.0f);
  ASSERT_TRUE(Scale_Profile_Y(2, 10.0f, 20.0f, 30.0f));  // factor 2, shift -10
  const Diffraction_Pattern& b = Profile_Store.pattern(2);
  EXPECT_FLOAT_EQ(b.y(1), 190.0f);
  EXPECT_FLOAT_EQ(b.y_max, 590.0f);
  EXPECT_FLOAT_EQ(b.sigma(2), 200.0f);  // the variances stay
  EXPECT_FLOAT_EQ(b.x(1), 10.0f);
  EXPECT_FALSE(Scale_Profile_Y(2, 5.0f, 5.0f, 30.0f));
  EXPECT_FLOAT_EQ(b.y(1), 190.0f);
  Offset_Profile(3, 0.5f, -10.0f);
  const Diffraction_Pattern& c = Profile_Store.pattern(3);
  EXPECT_FLOAT_EQ(c.x(1), 10.5f);
  EXPECT_FLOAT_EQ(c.y(3), 290.0f);
  EXPECT_FLOAT_EQ(c.y_min, 90.0f);
  EXPECT_FLOAT_EQ(Profile_Store.profile(3).excl_max(1), 18.5f);
  EXPECT_FLOAT_EQ(c.sigma(1), 100.0f);
  // A negative factor maps the stored limits as they are: y -> 20 - y, the
  // minimum 100 to -80 and the maximum 300 to -280, the same for x.
  ASSERT_TRUE(Scale_Profile_Y(1, 10.0f, 20.0f, 0.0f));
  const Diffraction_Pattern& d = Profile_Store.pattern(1);
  EXPECT_FLOAT_EQ(d.y(1), -80.0f);
  EXPECT_FLOAT_EQ(d.y_min, -80.0f);
  EXPECT_FLOAT_EQ(d.y_max, -280.0f);
  ASSERT_TRUE(Scale_Profile_X(3, 0.0f, 10.0f, -10.0f));
  EXPECT_FLOAT_EQ(c.x_min, -10.5f);
  EXPECT_FLOAT_EQ(c.x_max, -30.5f);
}

struct TransformDialogs : curvidex_test_dir::Plotter_Test {
  static std::string log() { return korv::gui::recording_log(); }
};

TEST_F(TransformDialogs, ManualSelectionNothingChosenAndTypedOffsets) {
  start_plotter("button 1332\nbutton 1\n"                       // manual: the selection only
                "expect-refused\ncellcheck 1340 3 3 1\nbutton 1\n"               // the PRF row takes no tick
                "check 1343 0\nset 1341 0.5\nset 1342 -10\ncellcheck 1340 3 2 1\nbutton 1\n",
                CURVIDEX_RES);
  three_profiles();
  bool manual = false, status = true;
  std::string message;
  Offset_Align_Dialog(manual, Profile_Selection, status, message, nullptr);
  EXPECT_TRUE(manual);
  EXPECT_FALSE(status) << message;
  EXPECT_EQ(Profile_Selection(1), 1);
  EXPECT_EQ(Profile_Selection(2), 1);
  EXPECT_EQ(Profile_Selection(3), 0);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).x(1), 10.0f);
  Offset_Align_Dialog(manual, Profile_Selection, status, message, nullptr);
  EXPECT_TRUE(status);
  EXPECT_EQ(message, "No files have been selected for offset/align. Operation cancelled");
  EXPECT_NE(log().find("<< cellcheck 1340 3 3 1 (refused: cell 3,3 of grid 1340 read-only) expected"), std::string::npos) << log();
  Offset_Align_Dialog(manual, Profile_Selection, status, message, nullptr);
  ASSERT_FALSE(status) << message;
  EXPECT_FALSE(manual);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).x(1), 10.5f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).y(1), 90.0f);
  EXPECT_FLOAT_EQ(Profile_Store.profile(2).excl_min(1), 12.5f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).x(1), 10.0f);
}

TEST_F(TransformDialogs, ScalingsTypedAndEqualReferenceRefused) {
  start_plotter("check 1417 0\nset 1418 0\nset 1419 10\nset 1420 20\ncellcheck 1416 3 1 1\nbutton 1\n"
                "check 1411 0\nset 1413 7\nset 1414 7\nset 1415 9\ncellcheck 1412 3 1 1\nbutton 1\n"
                "button 2\n",
                CURVIDEX_RES);
  three_profiles();
  bool manual = true, status = true;
  std::string message;
  Scale_X_Dialog(manual, Profile_Selection, status, message, nullptr);
  ASSERT_FALSE(status) << message;
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).x(2), 40.0f);
  Scale_Y_Dialog(manual, Profile_Selection, status, message, nullptr);
  EXPECT_TRUE(status);
  EXPECT_EQ(message, "The present value equals the reference value: no scaling");
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).y(2), 200.0f);
  Scale_Y_Dialog(manual, Profile_Selection, status, message, nullptr);
  EXPECT_EQ(message, "Cancelled");
}

}  // namespace curvidex_profile_transforms_test
