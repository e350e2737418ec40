// The search threshold dialogs on the recording backend: defaults of
// emptied fields, the smoothing passes, noisy data, the texts kept between
// openings, an answer that does not read keeping the fields before it, the
// help text's section on the search, and the doublet modes: Cu leaves no wavelength (0), Mo, Co and Fe give the
// anode's K-alpha1 (Mo, Fe against cctbx's table in testdata/kalpha1.txt,
// written by make_kalpha1.py; Co against Bearden, Rev. Mod. Phys. 39 (1967)
// 78: 1.78897 A).
#include "curvidex_search_dialogs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_dialog_test_state.h"

namespace curvidex_search_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

TEST(CurvidexSearchDialogs, BackgroundThresholdAndPasses) {
  struct Case {
    const char *answers;
    float threshold;
    int passes;
    bool accepted;
  };
  const Case cases[] = {
      {"set 2 \"\"\nbutton 6\n", 0.05f, 3,
       true}, // the emptied threshold takes its default
      {"set 2 0.1\nset 4 11\nbutton 6\n", 0.1f, 3, true},
      {"set 4 -1\nbutton 6\n", 0.07f, 3, true},
      {"set 4 0\nbutton 6\n", 0.07f, 0, true},
      {"set 4 10\nbutton 6\n", 0.07f, 10, true},
      {"set 4 2\ncheck 5 1\nbutton 6\n", 0.07f, 50, true},
      {"set 2 0.2\nset 4 \"\"\nbutton 6\n", 0.2f, 3,
       false}, // no default for the passes: the threshold read before stays
      {"set 2 0.2\nbutton 7\n", 0.07f, 3, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answers);
    Dialog_Session t;
    t.s.background_threshold = 0.07f;
    t.start(c.answers);
    dialog_box_background_threshold(t.p, t.s);
    EXPECT_EQ(t.s.background_threshold, c.threshold);
    EXPECT_EQ(t.p.dialogs.smoothing_iterations,
              c.passes); // 3 from the first opening
    EXPECT_EQ(t.p.dialogs.dialog_accepted, c.accepted ? 1 : 0);
  }
}

TEST(CurvidexSearchDialogs, TextsKeptBetweenOpenings) {
  Dialog_Session t;
  t.start("set 2 \"\"\nbutton 6\nset 2 0.3\nbutton 7\nbutton 7\n");
  dialog_box_background_threshold(t.p, t.s);
  dialog_box_background_threshold(t.p, t.s); // edited, cancelled
  t.s.background_threshold = 0.9f;           // changed elsewhere: not shown
  dialog_box_background_threshold(t.p, t.s);
  const std::string r = t.record();
  const size_t third = r.rfind("id=5550");
  ASSERT_NE(third, std::string::npos);
  EXPECT_NE(r.find("edit 2 \"\" = \"0.05\"", third), std::string::npos)
      << r.substr(third);
}

std::map<std::string, float> cctbx_kalpha1() {
  std::ifstream in(KORV_TEST_DATA_DIR "/kalpha1.txt");
  std::map<std::string, float> m;
  std::string anode;
  float v = 0.0f;
  while (in >> anode >> v)
    m[anode] = v;
  return m;
}

TEST(CurvidexSearchDialogs, DoubletsTakeTheAnodesKAlpha1) {
  const std::map<std::string, float> k = cctbx_kalpha1();
  ASSERT_EQ(k.size(), 3u);
  const std::pair<int, float> cases[] = {
      {2, 0.0f}, {3, k.at("Mo")}, {4, 1.78897f}, {5, k.at("Fe")}};
  for (const auto &[mode, lambda] : cases) {
    SCOPED_TRACE(mode);
    Dialog_Session t;
    t.p.state.selection.selected_pattern = 1;
    t.p.store.wavelength(1) = 2.5f;
    t.start("select 7 " + std::to_string(mode) + "\nbutton 16\n");
    dialog_box_peak_thresholds(t.p, t.s);
    EXPECT_EQ(t.p.dialogs.doublet_mode, mode);
    // Two tabulations of the same lines agree within 1e-4 A.
    EXPECT_NEAR(t.p.store.wavelength(1), lambda, 1.0e-4f);
  }
  Dialog_Session t;
  t.p.state.selection.selected_pattern = 1;
  t.p.store.wavelength(1) = 2.5f;
  t.start("select 7 1\nbutton 16\n");
  dialog_box_peak_thresholds(t.p, t.s);
  EXPECT_EQ(t.p.store.wavelength(1), 2.5f); // single peaks: unchanged
}

TEST(CurvidexSearchDialogs, NoisyDataRaisesTheThresholds) {
  struct Case {
    const char *peak, *shoulder;
    float peak_taken, shoulder_taken;
  };
  const Case cases[] = {{"0.01", "4", 0.05f, 10.0f},
                        {"0.2", "5", 0.2f, 5.0f},
                        {"0.05", "7", 0.05f, 7.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.peak) + " " + c.shoulder);
    Dialog_Session t;
    t.start(std::string("set 2 ") + c.peak + "\nset 4 " + c.shoulder +
            "\ncheck 14 1\ncheck 15 1\nbutton 16\n");
    dialog_box_peak_thresholds(t.p, t.s);
    EXPECT_EQ(t.s.peak_threshold, c.peak_taken);
    EXPECT_EQ(t.s.shoulder_threshold, c.shoulder_taken);
    EXPECT_EQ(t.p.dialogs.smoothing_iterations, 50);
    EXPECT_EQ(t.p.dialogs.show_reflection_positions, 1);
  }
}

// An iteration count that does not read: not accepted, no box; the three
// thresholds and the doublet choice read before it are stored (Cu: no
// wavelength), the count keeps the 3 of the first opening.
TEST(CurvidexSearchDialogs, PeakAnswerThatDoesNotReadKeepsTheFieldsBeforeIt) {
  Dialog_Session t;
  t.p.state.selection.selected_pattern = 1;
  t.p.store.wavelength(1) = 2.5f;
  t.start("set 2 0.3\nselect 7 2\nset 13 x\nbutton 16\n");
  dialog_box_peak_thresholds(t.p, t.s);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
  EXPECT_EQ(t.s.peak_threshold, 0.3f);
  EXPECT_EQ(t.p.dialogs.doublet_mode, 2);
  EXPECT_EQ(t.p.store.wavelength(1), 0.0f);
  EXPECT_EQ(t.p.dialogs.smoothing_iterations, 3);
  EXPECT_EQ(t.record().find("text="), std::string::npos);
}

} // namespace curvidex_search_dialogs_test

namespace curvidex_search_dialogs_test {

// The peak dialog holds its seventeen items and no other: the thresholds,
// the five doublet choices, the smoothing count, Noisy data, the Bragg
// positions, OK and Cancel.
TEST(CurvidexSearchDialogs, PeakDialogHoldsItsSeventeenItems) {
  Dialog_Session t;
  t.start("button 16\n");
  dialog_box_peak_thresholds(t.p, t.s);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 1);
  std::istringstream in(t.record());
  std::vector<std::string> items;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  ", 0) == 0)
      items.push_back(line.substr(2, line.find(' ', 2) - 2) + " " +
                      line.substr(line.rfind(" at ") + 4));
  const std::vector<std::string> expected = {
      "label 10,10 250x10",      "edit 200,10 40x10",
      "label 10,23 250x10",      "edit 200,23 40x10",
      "label 10,36 250x10",      "edit 200,36 40x10",
      "radio 10,59 150x50",      "label 10,125 250x10",
      "edit 200,125 40x10",      "check-box 10,138 250x10",
      "check-box 10,164 250x10", "button 50,190 40x14",
      "button 150,190 40x14"};
  EXPECT_EQ(items, expected) << t.record();
}

// With the help texts on, the first opening shows the search section of
// curvidex.ins; its end is a line that begins "4.4 Select background " or
// ends at "background", and "4.4 Select backgrounds" is a line of the section.
TEST(CurvidexSearchDialogs, PeakDialogShowsTheSearchSectionOfTheHelpText) {
  const struct {
    const char *end_line;
    const char *shown;
  } cases[] = {
      {"4.4 Select background points", "4.1 Automatic peak search\n  Peaks where the derivative changes sign."},
      {"  4.4 Select background", "4.1 Automatic peak search\n  Peaks where the derivative changes sign."},
      {"4.4 Select backgrounds",
       "4.1 Automatic peak search\n  Peaks where the derivative changes sign.\n4.4 Select backgrounds\n  Then the "
       "points.\n  4.5 Zoom"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.end_line);
    {
      Dialog_Session t;
      std::filesystem::create_directories(t.dir.path / "docs");
      korv::test::write_file((t.dir.path / "docs" / "curvidex.ins").string(),
                             std::string("Curvidex help\n4.1 Automatic peak search\n"
                                         "  Peaks where the derivative changes sign.\n") +
                                 c.end_line + "\n  Then the points.\n  4.5 Zoom\n");
      t.p.state.dirs.program_dir = t.dir.path.string();
      t.s.help_file = true;
      t.start("button 16\n");
      dialog_box_peak_thresholds(t.p, t.s);
      ASSERT_NE(gui::find_window(t.p.plot.help_window), nullptr);
      EXPECT_EQ(gui::line_window_text(t.p.plot.help_window), c.shown);
    }
    gui::callbacks_clear();  // the help window's drag routine
  }
}

} // namespace curvidex_search_dialogs_test
