// The pattern choice and number dialogs on the recording backend: the radio
// texts built from the command's word, the flags of each choice kept after
// Cancel, the number captions with their caps.
#include "curvidex_pattern_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "curvidex_dialog_test_state.h"

namespace curvidex_pattern_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

TEST(CurvidexPatternDialogs, SameForAllChoices) {
  Dialog_Session t;
  t.start("button 2\nselect 1 2\nbutton 2\nselect 1 3\nbutton 2\nselect 1 1\nbutton 3\n");
  const Drawing_State& d = t.p.state.drawing;
  dialog_box_same_for_all(t.p, "offset value");
  EXPECT_TRUE(d.same_for_all);
  EXPECT_FALSE(d.only_one_file);
  const std::string r = t.record();
  EXPECT_NE(r.find("caption=\"Select offset value\""), std::string::npos) << r;
  EXPECT_NE(r.find("\"same offset value for all files\""), std::string::npos) << r;
  EXPECT_NE(r.find("\"one file, one offset value\""), std::string::npos) << r;
  dialog_box_same_for_all(t.p, "color");
  EXPECT_FALSE(d.same_for_all);
  EXPECT_FALSE(d.only_one_file);
  dialog_box_same_for_all(t.p, "color");
  EXPECT_TRUE(d.only_one_file);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 1);
  // Cancel keeps the last answer.
  dialog_box_same_for_all(t.p, "color");
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
  EXPECT_TRUE(d.only_one_file);
  EXPECT_FALSE(d.same_for_all);
}

TEST(CurvidexPatternDialogs, LongWordsAreCutAtThirtyTwo) {
  Dialog_Session t;
  t.start("button 3\n");
  dialog_box_same_for_all(t.p, "abcdefghijklmnopqrst");  // 20 characters
  const std::string r = t.record();
  EXPECT_NE(r.find("\"same abcdefghijklmnopqrst for al\""), std::string::npos) << r;
  EXPECT_NE(r.find("\"one file, one abcdefghijklmnopqr\""), std::string::npos) << r;
}

TEST(CurvidexPatternDialogs, EveryOrSingle) {
  Dialog_Session t;
  t.start("select 1 2\nbutton 2\nselect 1 1\nbutton 3\n");
  dialog_box_select_every_or_single(t.p);
  EXPECT_EQ(t.p.dialogs.multiply_one_file, 1);
  dialog_box_select_every_or_single(t.p);
  EXPECT_EQ(t.p.dialogs.multiply_one_file, 1);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
}

TEST(CurvidexPatternDialogs, NumbersWithTheirCaps) {
  // The field holds a whole number of the caption's range: a text beyond it
  // is refused and the field keeps the value shown (42, or the end of the
  // range it lies beyond).
  struct Case {
    const char* caption;
    const char* typed;
    bool refused;
    int value;
    const char* label;
  };
  const Case cases[] = {
      {"iterations", "250", true, 42, "Number of iterations for smoothing procedure:"},
      {"iterations", "7", false, 7, "Number of iterations for smoothing procedure:"},
      {"iterations", "100", false, 100, "Number of iterations for smoothing procedure:"},
      {"excluded regions  ", "12", true, 10, "Number of excluded regions (<10):"},
      {"excluded regions", "3", false, 3, "Number of excluded regions (<10):"},
      {"points in window", "1500", true, 42, "Number of points in window for Fourier filtering:"},
      {"points in window", "1000", false, 1000, "Number of points in window for Fourier filtering:"},
      {"only_one_file", "7", true, 3, "Select the numor of file:"},  // three patterns loaded
      {"only_one_file", "2", false, 2, "Select the numor of file:"},
      {"only_one_file", "\"\"", true, 3, "Select the numor of file:"},
      {"iterations", "abc", true, 42, "Number of iterations for smoothing procedure:"},
      {"iterations", "2.5", true, 42, "Number of iterations for smoothing procedure:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + " " + c.typed);
    Dialog_Session t;
    t.p.state.selection.nb_patterns = 3;
    t.start(std::string(c.refused ? "expect-refused\n" : "") + "set 2 " + c.typed + "\nbutton 3\n");
    int value = 42;
    dialog_box_enter_integer(t.p, c.caption, value);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, 1);
    EXPECT_NE(t.record().find(korv::gui::quoted(c.label)), std::string::npos) << t.record();
  }
  // The dialog is 150 units wide for the excluded regions, 200 otherwise.
  for (const auto& [caption, width] : {std::pair{"excluded regions", 150}, std::pair{"iterations", 200}}) {
    Dialog_Session t;
    t.start("button 4\n");
    int value = 1;
    dialog_box_enter_integer(t.p, caption, value);
    EXPECT_NE(t.record().find("size " + std::to_string(2 * width) + "x"), std::string::npos) << t.record();
  }
  Dialog_Session t;
  t.start("set 2 5\nbutton 4\n");
  int value = 42;
  dialog_box_enter_integer(t.p, "iterations", value);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
}

}  // namespace curvidex_pattern_dialogs_test
