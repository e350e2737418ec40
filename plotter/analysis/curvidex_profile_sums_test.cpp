// Sum, average and difference: values and the new profile's records, the
// first selected profile as the model, the refusals (a table), a full store,
// and the difference dialog in a scripted session.
#include "curvidex_profile_sums.h"

#include <gtest/gtest.h>

#include "curvidex_profile_store.h"
#include "curvidex_test_dir.h"
#include "korv_text.h"

namespace curvidex_profile_sums_test {

using namespace curvidex;

// Profile k: n points from x0 in steps of 0.5, y = scale * (i + 1), sigma 4.
void put(int k, const char* kind, const char* name, int n, float x0, float scale) {
  // The reference points into the store itself, so assigning a default pattern drops whatever an
  // earlier case left in slot k before the arrays are sized.
  Diffraction_Pattern& p = Profile_Store.pattern(k);
  p = Diffraction_Pattern{};
  p.npts = n;
  p.x = korv::Array1<float>(n);
  p.y = korv::Array1<float>(n);
  p.sigma = korv::Array1<float>(n, 4.0f);
  // Arrays count from 1: with x0 10 and scale 1, five points give x 10, 10.5 ... 12 and y 2, 3 ...
  // 6.
  for (int i = 1; i <= n; ++i) {
    // Steps of 0.5 are exact in float here, so two profiles with the same x0 have identical
    // abscissas, bit for bit.
    p.x(i) = x0 + 0.5f * static_cast<float>(i - 1);
    p.y(i) = scale * static_cast<float>(i + 1);
  }
  // The monitor follows the scale, which lets a test tell whose copy a result is: 2000 for profile
  // 2, 4000 for profile 3.
  p.monitor = 1000.0f * scale;
  Clear_Profile_Record(Profile_Store.profile(k));
  korv::set_text(Profile_Store.profile(k).kind, kind);
  korv::set_text(Profile_Store.profile(k).file_name, name);
}

// The scales 1, 2, 4 and 8 give each choice of profiles a sum of its own, so a wrong selection
// can't pass by chance. put doesn't count the slot it fills, hence nperfiles set by hand; the next
// result then lands in slot 5.
void four_profiles() {
  Clear_All_Profiles();
  put(1, "DATA", "one.dat", 5, 10.0f, 1.0f);
  put(2, "DATA", "two.dat", 5, 10.0f, 2.0f);
  put(3, "DATA", "three.dat", 5, 10.0f, 4.0f);
  put(4, "PRF", "fit.prf", 5, 10.0f, 8.0f);
  Profile_Store.nperfiles = 4;
}

TEST(ProfileSums, SumAndAverageBuildOnTheFirstSelected) {
  four_profiles();
  // Starts as neither 0 nor -1, so a 0 afterwards was written by the call.
  int flag = 1;
  std::string message;
  Combine_Selected_Profiles(0, {2, 3}, flag, message);
  ASSERT_EQ(flag, 0) << message;
  ASSERT_EQ(Profile_Store.nperfiles, 5);
  const Diffraction_Pattern& s = Profile_Store.pattern(5);
  EXPECT_FLOAT_EQ(s.y(1), 12.0f);  // 2*2 + 4*2
  // 2*6 + 4*6 at the last point.
  EXPECT_FLOAT_EQ(s.y(5), 36.0f);
  // put leaves y_min and y_max at their defaults, so 12 and 36 have to come from the new points,
  // not from the copied profile.
  EXPECT_FLOAT_EQ(s.y_min, 12.0f);
  EXPECT_FLOAT_EQ(s.y_max, 36.0f);
  EXPECT_FLOAT_EQ(s.monitor, 2000.0f);  // profile 2's
  // Both summed profiles have sigma 4 and the result keeps 4, not 8: the values are added, sigma
  // is carried over from the first.
  EXPECT_FLOAT_EQ(s.sigma(3), 4.0f);
  EXPECT_EQ(korv::trimmed(Profile_Store.profile(5).kind), "SUMM");
  EXPECT_EQ(korv::trimmed(Profile_Store.profile(5).file_name), "<summation>");
  EXPECT_EQ(korv::trimmed(s.title), "Summation of profiles");
  Combine_Selected_Profiles(1, {1, 2, 3}, flag, message);
  ASSERT_EQ(flag, 0) << message;
  const Diffraction_Pattern& a = Profile_Store.pattern(6);
  // (1 + 2 + 4) * 2 / 3; the sum in slot 5 isn't selected and takes no part.
  EXPECT_FLOAT_EQ(a.y(1), 14.0f / 3.0f);
  EXPECT_EQ(korv::trimmed(Profile_Store.profile(6).kind), "AVER");
  EXPECT_EQ(korv::trimmed(Profile_Store.profile(6).file_name), "<Average>");
  // The sum's own kind takes part again.
  Combine_Selected_Profiles(0, {5, 6}, flag, message);
  EXPECT_EQ(flag, 0) << message;
}

TEST(ProfileSums, DifferenceKeepsAAndTitlesBoth) {
  four_profiles();
  int flag = 1;
  std::string message;
  Subtract_Profiles(3, 1, flag, message);
  ASSERT_EQ(flag, 0) << message;
  const Diffraction_Pattern& d = Profile_Store.pattern(5);
  EXPECT_FLOAT_EQ(d.y(2), 9.0f);  // 4*3 - 3
  EXPECT_FLOAT_EQ(d.monitor, 4000.0f);
  EXPECT_EQ(korv::trimmed(d.title), "Difference of profiles: three.dat - one.dat");
  EXPECT_EQ(korv::trimmed(Profile_Store.profile(5).kind), "DIFF");
  // The same profile on both sides is accepted and gives zero at each point, so both limits must
  // come out as 0.
  Subtract_Profiles(2, 2, flag, message);
  ASSERT_EQ(flag, 0);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(6).y_max, 0.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(6).y_min, 0.0f);
}

TEST(ProfileSums, RefusalsAppendNothing) {
  // For a difference, selected holds exactly a and then b; for a sum it may have any length, also
  // none.
  struct Case {
    bool difference;
    std::vector<int> selected;
    const char* message;
  };
  const Case cases[] = {
      {false, {}, "ERROR: No profile selected to make sum/average"},
      {false, {2}, "ERROR: Only one profile selected to make sum/average"},
      {false, {1, 5}, "ERROR: The X step size of selected profiles are not equal"},
      {false, {1, 6}, "ERROR: The points of selected profiles are at different positions "},
      // Every count is checked before any position: the short profile after
      // the shifted one is named by its count.
      {false, {1, 6, 5}, "ERROR: The X step size of selected profiles are not equal"},
      {false, {1, 4}, "Profile fit.prf is of PRF type: it cannot be summed"},
      {true, {1, 4}, "Difference operation in PRF file is not permitted"},
      {true, {4, 1}, "Difference operation in PRF file is not permitted"},
      {true, {1, 5}, "Size of selected profiles must be the same"},
      {true, {6, 1}, "X arrays of each profiles are diferents"},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case, so that a slot changed or appended by one can't decide the next.
    four_profiles();
    put(5, "DATA", "short.dat", 4, 10.0f, 1.0f);
    put(6, "DATA", "shifted.dat", 5, 10.0f, 1.0f);
    // x(5) goes from 12 to the next float above it: the positions are compared exactly, without a
    // tolerance.
    Profile_Store.pattern(6).x(5) = std::nextafter(Profile_Store.pattern(6).x(5), 100.0f);  // the last bit
    Profile_Store.nperfiles = 6;
    int flag = 0;
    std::string message;
    if (c.difference)
      Subtract_Profiles(c.selected[0], c.selected[1], flag, message);
    else
      Combine_Selected_Profiles(0, c.selected, flag, message);
    EXPECT_EQ(flag, -1) << c.message;
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(Profile_Store.nperfiles, 6) << c.message;
  }
  four_profiles();
  // Only the count is raised. Profiles 1 and 2 would otherwise make a valid difference, which
  // leaves the full store as the sole reason to refuse.
  Profile_Store.nperfiles = Max_Profiles;
  int flag = 0;
  std::string message;
  Subtract_Profiles(1, 2, flag, message);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(message, Store_Full_Message);
  EXPECT_EQ(Profile_Store.nperfiles, Max_Profiles);
  // The store is shared by the tests, so the forced count must not outlive this one.
  Clear_All_Profiles();
}

struct DifferenceDialog : curvidex_test_dir::Plotter_Test {};

TEST_F(DifferenceDialog, ListsChooseAAndB) {
  // One script serves both openings: the first takes profile 3 as A and 2 as B and presses button
  // 1, the second only presses button 2.
  start_plotter("select 1226 3\nselect 1227 2\nbutton 1\nbutton 2\n", CURVIDEX_RES);
  four_profiles();
  int flag = 1;
  std::string message;
  Difference_Profiles(flag, message);
  ASSERT_EQ(flag, 0) << message << korv::gui::recording_log();
  // With A and B exchanged this would be -4.
  EXPECT_FLOAT_EQ(Profile_Store.pattern(5).y(1), 4.0f);  // 4*2 - 2*2
  Difference_Profiles(flag, message);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(message, "Cancelled");
  EXPECT_EQ(Profile_Store.nperfiles, 5);
  EXPECT_NE(korv::gui::recording_log().find("    3. three.dat"), std::string::npos);
}

// Select all skips the profile-file profile (read-only too); the average of
// profiles 1-3 is (1 + 2 + 4) / 3 of the first one's shape; Deselect all
// then OK refuses; Cancel says so.
TEST_F(DifferenceDialog, SumAverageGridTicks) {
  // The script covers four openings in turn: a refused tick on row 4, then Select all; rows 2 and
  // 3 ticked; Select all undone by Deselect all; Cancel. A call added or removed below shifts the
  // answers of those after it.
  start_plotter("expect-refused\ncellcheck 1331 4 4 1\nbutton 1332\nbutton 1\n"
                "cellcheck 1331 4 2 1\ncellcheck 1331 4 3 1\nbutton 1\n"
                "button 1332\nbutton 1333\nbutton 1\nbutton 2\n",
                CURVIDEX_RES);
  four_profiles();
  int mode = 1, flag = 1;
  std::string message;
  Sum_Average_Profiles(mode, flag, message);
  ASSERT_EQ(flag, 0) << message << korv::gui::recording_log();
  ASSERT_EQ(Profile_Store.nperfiles, 5);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(5).y(1), 2.0f * 7.0f / 3.0f);
  EXPECT_EQ(std::string(korv::trimmed(Profile_Store.profile(5).kind)), "AVER");
  EXPECT_NE(korv::gui::recording_log().find("<< cellcheck 1331 4 4 1 (refused: cell 4,4 of grid 1331 read-only) expected"), std::string::npos)
      << korv::gui::recording_log();
  mode = 0;
  // The average from the first opening is now profile 5 with a row of its own, but only the ticked
  // rows count.
  Sum_Average_Profiles(mode, flag, message);  // profiles 2 and 3: built on 2
  ASSERT_EQ(flag, 0) << message;
  EXPECT_FLOAT_EQ(Profile_Store.pattern(6).y(5), 6.0f * 6.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(6).monitor, 2000.0f);
  EXPECT_EQ(std::string(korv::trimmed(Profile_Store.profile(6).file_name)), "<summation>");
  Sum_Average_Profiles(mode, flag, message);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(message, "ERROR: No profile selected to make sum/average");
  Sum_Average_Profiles(mode, flag, message);
  EXPECT_EQ(message, "Cancelled");
  // Two results were appended; neither the refusal nor the cancel added a third.
  EXPECT_EQ(Profile_Store.nperfiles, 6);
}

}  // namespace curvidex_profile_sums_test
