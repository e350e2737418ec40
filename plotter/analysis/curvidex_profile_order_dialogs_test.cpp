// The delete and sorting dialogs in scripted sessions: No to the warning
// keeps the dialog and its ticks, Yes deletes; everything ticked empties the
// store and sets the calculation mode; sorting by custom numbers and by
// equal temperatures.
#include <gtest/gtest.h>

#include <string>

#include "curvidex_profile_delete.h"
#include "curvidex_profile_store.h"
#include "curvidex_test_dir.h"
#include "korv_text.h"

namespace curvidex_profile_order_dialogs_test {

using namespace curvidex;

int redraw_count = 0, all_gone_count = 0;
void count_redraw() { ++redraw_count; }
void count_all_gone() { ++all_gone_count; }

std::string order_of_titles() {
  std::string s;
  for (int k = 1; k <= Profile_Store.nperfiles; ++k) s += std::string(korv::trimmed(Profile_Store.pattern(k).title));
  return s;
}

struct OrderDialogs : curvidex_test_dir::Plotter_Test {
  void begin(const std::string& script, int n, const float* temperatures = nullptr) {
    start_plotter(script, CURVIDEX_RES);
    Clear_All_Profiles();
    for (int k = 1; k <= n; ++k) {
      Profile_Store.pattern(k) = Diffraction_Pattern{};
      Clear_Profile_Record(Profile_Store.profile(k));
      korv::set_text(Profile_Store.pattern(k).title, std::to_string(k));
      korv::set_text(Profile_Store.profile(k).file_name, "p" + std::to_string(k) + ".dat");
      Profile_Store.pattern(k).t_sample = temperatures ? temperatures[k - 1] : 0.0f;
    }
    Profile_Store.nperfiles = n;
    redraw_count = all_gone_count = 0;
  }
  static std::string log() { return korv::gui::recording_log(); }
};

TEST_F(OrderDialogs, NoKeepsTheTicksYesDeletes) {
  begin("cellcheck 1220 2 2 1\ncellcheck 1220 2 4 1\nbutton 1\nanswer no\nbutton 1\nanswer yes\n", 5);
  Delete_Profiles_Dialog(count_all_gone, nullptr);
  EXPECT_EQ(order_of_titles(), "135");
  EXPECT_EQ(Profile_Store.nperfiles, 3);
  EXPECT_EQ(all_gone_count, 0);
  // The warning named both ticked profiles, twice (No, then Yes).
  const std::string l = log();
  size_t n = 0;
  for (size_t at = l.find("p2.dat\\np4.dat"); at != std::string::npos; at = l.find("p2.dat\\np4.dat", at + 1)) ++n;
  EXPECT_EQ(n, 2u) << l;
}

TEST_F(OrderDialogs, EverythingTickedEmptiesTheStore) {
  begin("button 1410\nbutton 1409\nbutton 1\nanswer yes\n", 3);
  Delete_Profiles_Dialog(count_all_gone, nullptr);
  EXPECT_EQ(Profile_Store.nperfiles, 0);
  EXPECT_EQ(all_gone_count, 1);
}

TEST_F(OrderDialogs, NothingTickedDeletesNothing) {
  begin("button 1\n", 3);
  Delete_Profiles_Dialog(count_all_gone, nullptr);
  EXPECT_EQ(order_of_titles(), "123");
  EXPECT_EQ(log().find("Are you sure?"), std::string::npos);
}

// Custom numbers 3, 1, 2 ascending: the former 2, 3, 1; the column then
// reads 1, 2, 3 again, so a second Apply changes nothing.
TEST_F(OrderDialogs, SortByCustomNumbers) {
  begin("select 1020 4\ncell 1290 4 1 3\ncell 1290 4 2 1\ncell 1290 4 3 2\nbutton 1320\nbutton 1320\nbutton 1\n", 3);
  Sort_Profiles_Dialog(count_redraw, nullptr);
  EXPECT_EQ(order_of_titles(), "231");
  EXPECT_EQ(redraw_count, 2);
}

// Equal temperatures keep their order both ways; an edited temperature
// only serves as the key.
// "Filename" and "Title" are shown but take no choice.
TEST_F(OrderDialogs, FilenameAndTitleCannotBeChosen) {
  begin("expect-refused\nselect 1020 1\nexpect-refused\nselect 1020 2\nbutton 1\n", 2);
  Sort_Profiles_Dialog(count_redraw, nullptr);
  const std::string log = korv::gui::recording_log();
  EXPECT_NE(log.find("\"Filename\"(disabled)|\"Title\"(disabled)|\"Temperature\""), std::string::npos) << log;
  EXPECT_NE(log.find("<< select 1020 1 (refused"), std::string::npos) << log;
}

TEST_F(OrderDialogs, SortByTemperatureIsStable) {
  const float t[4] = {20.0f, 10.0f, 20.0f, 5.0f};
  begin("button 1320\nselect 1229 2\nbutton 1320\ncell 1290 3 1 1.0\nselect 1229 1\nbutton 1320\nbutton 1\n", 4, t);
  Sort_Profiles_Dialog(count_redraw, nullptr);
  // Ascending 4 2 1 3; descending 1 3 2 4; then the first row (profile 1,
  // 20 K) given 1 K, ascending: 1 4 2 3.
  EXPECT_EQ(order_of_titles(), "1423");
  EXPECT_FLOAT_EQ(Profile_Store.pattern(4).t_sample, 20.0f);
  EXPECT_EQ(redraw_count, 3);
}

}  // namespace curvidex_profile_order_dialogs_test
