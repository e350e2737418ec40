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
  struct Case {
    const char* caption;
    const char* typed;
    int value;
    bool accepted;
    const char* label;
  };
  const Case cases[] = {
      {"iterations", "250", 100, true, "Number of iterations for smoothing procedure:"},
      {"iterations", "7", 7, true, "Number of iterations for smoothing procedure:"},
      {"excluded regions  ", "12", 10, true, "Number of excluded regions (<10):"},
      {"points in window", "1500", 1000, true, "Number of points in window for Fourier filtering:"},
      {"only_one_file", "7", 3, true, "Select the numor of file:"},  // three patterns loaded
      {"only_one_file", "\"\"", 0, true, "Select the numor of file:"},
      {"iterations", "abc", 42, false, "Number of iterations for smoothing procedure:"},
      {"iterations", "2.5", 42, false, "Number of iterations for smoothing procedure:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + " " + c.typed);
    Dialog_Session t;
    t.p.state.selection.nb_patterns = 3;
    t.start(std::string("set 2 ") + c.typed + "\nbutton 3\n");
    int value = 42;
    dialog_box_enter_integer(t.p, c.caption, value);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, c.accepted ? 1 : 0);
    EXPECT_NE(t.record().find(korv::gui::quoted(c.label)), std::string::npos) << t.record();
  }
  Dialog_Session t;
  t.start("set 2 5\nbutton 4\n");
  int value = 42;
  dialog_box_enter_integer(t.p, "iterations", value);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
}

}  // namespace curvidex_pattern_dialogs_test
