// The appearance dialogs on the recording backend: which record a curve's
// answer goes into (a refinement profile's four curves, the others), the
// colour chooser in both modes, markers, styles and pen widths with their
// log lines (as gfortran writes the records: testdata/appearance_logs.txt,
// written by make_appearance_logs.sh), a size the field cannot hold, and
// the items every dialog shows in the bold dialog font.
#include "curvidex_appearance_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <fstream>
#include <string>
#include <vector>

#include "curvidex_dialog_test_state.h"
#include "curvidex_format_dialogs.h"
#include "curvidex_frame_dialogs.h"
#include "curvidex_legend_dialogs.h"
#include "curvidex_pattern_dialogs.h"
#include "curvidex_reflection_text_dialogs.h"
#include "curvidex_region_dialogs.h"
#include "curvidex_selection_dialogs.h"
#include "curvidex_x_space_dialogs.h"

namespace curvidex_appearance_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

std::vector<std::string> gfortran_lines() {
  std::ifstream in(KORV_TEST_DATA_DIR "/appearance_logs.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines.size(), 5u);
  return lines;
}

// Six drawn curves of 101 points each.
void six_curves(Dialog_Session& t) {
  std::vector<float> x(101), y(101);
  for (int j = 0; j <= 100; ++j) x[size_t(j)] = float(j), y[size_t(j)] = float(j);
  for (int k = 2; k <= 6; ++k) put_pattern(t.p, k, x, y);
}

TEST(CurvidexAppearanceDialogs, CommonMarkerOfAProfilePlotGoesByTheCurvesRecords) {
  for (const bool mic : {false, true}) {
    SCOPED_TRACE(mic ? "microstructure plot" : "no microstructure plot");
    Dialog_Session t(200, 6);
    six_curves(t);
    t.p.state.kind.profile_file_loaded = true;
    t.p.state.kind.microstructure_plot = mic;
    t.p.state.drawing.same_for_all = true;
    t.start("select 2 6\nset 11 3.5\nbutton 12\n");
    const Pattern_Store_Type before = t.p.store;
    dialog_box_select_marker(t.p, 1);
    EXPECT_TRUE(t.p.state.drawing.style_changed);
    for (int i = 1; i <= 6; ++i) {
      SCOPED_TRACE(i);
      const Pattern_Features_Type& f = i <= 4 ? t.p.store.PRF_pattern_features(i)
                                              : (mic ? t.p.store.MIC_pattern_features(i) : t.p.store.pattern_features(i));
      EXPECT_EQ(f.marker, 6);
      EXPECT_EQ(f.size, 3.5f);
      // The pattern's own record changes only where it draws the curve.
      if (i <= 4 || mic) {
        EXPECT_EQ(t.p.store.pattern_features(i), before.pattern_features(i));
      }
    }
    EXPECT_NE(t.record().find("caption=\"Same marker for all curves\""), std::string::npos) << t.record();
  }
}

TEST(CurvidexAppearanceDialogs, CommonColourTakesTheDrawnCurvesAndTheThreeDLines) {
  Dialog_Session t;
  std::vector<float> x = {1, 2, 3}, y = {1, 2, 3};
  put_pattern(t.p, 2, x, y);
  put_pattern(t.p, 3, x, y);
  t.p.store.trace_pattern(2) = 0;
  t.p.store.pattern_features(2).colour = 77;
  t.p.store.pattern_features(1).colour = korv::gui::rgb_colour(10, 20, 30);
  t.p.state.drawing.same_for_all = true;
  // Red to 255, blue to 128 from pattern 1's colour; then a cancelled chooser.
  t.start("track 102 255\ntrack 104 128\nbutton 1\nbutton 2\n");
  change_pattern_color(t.p);
  const int chosen = 255 + 256 * 20 + 65536 * 128;
  EXPECT_TRUE(t.p.state.drawing.colours_changed);
  EXPECT_EQ(t.p.store.pattern_features(1).colour, chosen);
  EXPECT_EQ(t.p.store.pattern_features(2).colour, 77);
  EXPECT_EQ(t.p.store.pattern_features(3).colour, chosen);
  EXPECT_EQ(t.p.state.drawing.lines_3d_colour, chosen);
  EXPECT_NE(t.record().find("Select color for all curves"), std::string::npos) << t.record();
  change_pattern_color(t.p);
  EXPECT_FALSE(t.p.state.drawing.colours_changed);
  EXPECT_EQ(t.p.store.pattern_features(1).colour, chosen);
}

// Colours chosen curve by curve: a refinement profile keeps those of its
// four curves, a peak-fit profile those of its five, and the colours of the
// other curves of a profile plot are dropped; without a profile they go to
// the microstructure plot's records or the patterns' own.
TEST(CurvidexAppearanceDialogs, ColoursOneByOneGoByTheProfilesCurves) {
  enum Where { prf, plv, mic, own, dropped };
  struct Case {
    bool profile, fit, micro;
    Where where[6];
  };
  const Case cases[] = {
      {true, false, false, {prf, prf, prf, prf, dropped, dropped}},
      {true, false, true, {prf, prf, prf, prf, dropped, dropped}},
      {true, true, false, {plv, plv, plv, plv, plv, dropped}},
      {false, false, true, {mic, mic, mic, mic, mic, mic}},
      {false, false, false, {own, own, own, own, own, own}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.profile) + std::to_string(c.fit) + std::to_string(c.micro));
    Dialog_Session t(200, 6);
    six_curves(t);
    t.p.state.kind.profile_file_loaded = c.profile;
    t.p.state.kind.fit_profile_file = c.fit;
    t.p.state.kind.microstructure_plot = c.micro;
    // Six choosers: green 10 * i, the third cancelled.
    std::string script;
    for (int i = 1; i <= 6; ++i)
      script += i == 3 ? "button 2\n" : "track 103 " + std::to_string(10 * i) + "\nbutton 1\n";
    t.start(script);
    const Pattern_Store_Type before = t.p.store;
    change_pattern_color(t.p);
    EXPECT_TRUE(t.p.state.drawing.colours_changed);
    for (int i = 1; i <= 6; ++i) {
      SCOPED_TRACE(i);
      auto at = [i](const Array1<Pattern_Features_Type>& a) { return i <= a.size() ? &a(i) : nullptr; };
      const Pattern_Features_Type* now[] = {at(t.p.store.PRF_pattern_features), at(t.p.store.PLV_pattern_features),
                                            at(t.p.store.MIC_pattern_features), at(t.p.store.pattern_features)};
      const Pattern_Features_Type* was[] = {at(before.PRF_pattern_features), at(before.PLV_pattern_features),
                                            at(before.MIC_pattern_features), at(before.pattern_features)};
      for (int r = 0; r < 4; ++r) {
        if (!now[r]) continue;
        if (r == c.where[i - 1] && i != 3)
          EXPECT_EQ((now[r]->colour >> 8) & 0xFF, 10 * i) << r;
        else
          EXPECT_EQ(now[r]->colour, was[r]->colour) << r;
      }
    }
    EXPECT_NE(t.record().find("caption=\"  5- \""), std::string::npos) << t.record();
  }
}

TEST(CurvidexAppearanceDialogs, MarkersOneByOneWithTheirLogLines) {
  const std::vector<std::string> want = gfortran_lines();
  Dialog_Session t;
  std::vector<float> x = {1, 2, 3}, y = {1, 2, 3};
  put_pattern(t.p, 2, x, y);
  put_pattern(t.p, 3, x, y);
  t.p.store.trace_pattern(3) = 0;  // not drawn, still logged
  t.p.store.data_file_features(2).short_name = "a_very_long_file_name_of_30.dat";
  t.p.store.data_file_features(3).short_name = "third.xy";
  t.p.store.pattern_features(1) = {0, 1, 0.0f, 1, 1};
  t.p.store.pattern_features(2) = {0, 3, 1.0f, 1, 1};
  t.p.store.pattern_features(3) = {0, 3, 3.5f, 1, 1};
  t.p.state.dirs.log_enabled = true;
  t.start("select 2 5\nset 11 1.5\nbutton 12\nselect 2 2\nbutton 13\n");
  dialog_box_select_marker(t.p, 2);
  EXPECT_EQ(t.p.store.pattern_features(2).marker, 5);
  EXPECT_EQ(t.p.store.pattern_features(2).size, 1.5f);
  EXPECT_EQ(t.p.store.pattern_features(1).marker, 1);
  EXPECT_TRUE(t.p.state.drawing.style_changed);
  EXPECT_EQ(t.log_file(), want[0] + "\n" + want[1] + "\n" + want[2] + "\n");
  // The dialog showed pattern 2's own kind and size under its title.
  EXPECT_NE(t.record().find("caption=\"  2- a_very_long_file_name_of_30.dat\""), std::string::npos) << t.record();
  EXPECT_NE(t.record().find("real 11 \"\" = \"1.0\""), std::string::npos) << t.record();
  // Cancel: nothing stored, no line.
  dialog_box_select_marker(t.p, 1);
  EXPECT_EQ(t.p.store.pattern_features(1).marker, 1);
  EXPECT_EQ(Dialog_Session::count_of(t.log_file(), "\n"), 3u);
}

// The marker size field steps by 0.5 within 0 .. 5, as the user sees it
// in the recorded dialog beside the radio buttons 80 units wide.
TEST(CurvidexAppearanceDialogs, MarkerSizeStepsByHalves) {
  struct Case {
    float size;
    const char* spins;
    float stored;
  };
  const Case cases[] = {
      {1.0f, "spin 11 up\n", 1.5f},
      {1.0f, "spin 11 up\nspin 11 up\nspin 11 up\n", 2.5f},
      {2.0f, "spin 11 down\n", 1.5f},
      {4.5f, "spin 11 up\nspin 11 up\n", 5.0f},  // kept at the upper limit
      {0.5f, "spin 11 down\nspin 11 down\n", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.spins) + std::to_string(c.size));
    Dialog_Session t;
    t.p.store.pattern_features(1) = {0, 3, c.size, 1, 1};
    t.start(std::string(c.spins) + "button 12\n");
    dialog_box_select_marker(t.p, 1);
    EXPECT_EQ(t.p.store.pattern_features(1).size, c.stored) << t.record();
    EXPECT_EQ(t.p.store.pattern_features(1).marker, 3);
    EXPECT_NE(t.record().find(" at 10,21 80x88"), std::string::npos) << t.record();
  }
}

// The size field is a spin box within 0 .. 5: what it cannot hold (letters,
// a blank, a size beyond 5) is refused as it is typed and the field keeps
// the size shown, so OK stores the marker kind chosen with that size and
// logs it (8 blanks, I3, 1 blank, A24, A16, 3 blanks, F4.0).
TEST(CurvidexAppearanceDialogs, MarkerSizeTheFieldCannotHold) {
  struct Case {
    bool common;
    const char* typed;
    bool refused;
    float size;
    const char* log;
  };
  const Case cases[] = {
      {false, "x", true, 1.0f, "          1          LaMnO3_50k.gsas          Circle     1.\n"},
      {true, "x", true, 1.0f, "          1          LaMnO3_50k.gsas          Circle     1.\n"},
      {true, "\"\"", true, 1.0f, "          1          LaMnO3_50k.gsas          Circle     1.\n"},
      {false, "7", true, 1.0f, "          1          LaMnO3_50k.gsas          Circle     1.\n"},
      {false, "2", false, 2.0f, "          1          LaMnO3_50k.gsas          Circle     2.\n"},
      {true, "4.0", false, 4.0f, "          1          LaMnO3_50k.gsas          Circle     4.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.common ? " common" : " one"));
    Dialog_Session t;
    t.p.state.drawing.same_for_all = c.common;
    t.p.store.pattern_features(1) = {0, 1, 1.0f, 1, 1};
    t.p.state.dirs.log_enabled = true;
    // the fourth radio: marker 4, the circle
    t.start(std::string("select 2 4\n") + (c.refused ? "expect-refused\n" : "") + "set 11 " + c.typed +
            "\nbutton 12\n");
    dialog_box_select_marker(t.p, 1);
    EXPECT_EQ(t.p.store.pattern_features(1).marker, 4);
    EXPECT_EQ(t.p.store.pattern_features(1).size, c.size);
    EXPECT_TRUE(t.p.state.drawing.style_changed);
    EXPECT_EQ(t.log_file(), c.log);
  }
}

TEST(CurvidexAppearanceDialogs, StyleShowsThePatternsOwnAndLogsItsLabel) {
  const std::vector<std::string> want = gfortran_lines();
  Dialog_Session t;
  t.p.store.pattern_features(1).style = 1;
  t.p.state.dirs.log_enabled = true;
  t.start("button 8\nselect 2 5\nbutton 8\n");
  dialog_box_select_style(t.p, 1);
  EXPECT_EQ(t.p.store.pattern_features(1).style, 1);
  EXPECT_TRUE(t.p.state.drawing.line_style_changed);
  EXPECT_EQ(t.log_file(), want[3] + "\n");
  dialog_box_select_style(t.p, 1);
  EXPECT_EQ(t.p.store.pattern_features(1).style, 4);  // Histogram
}

TEST(CurvidexAppearanceDialogs, PenWidthOffersOneAndKeepsItsRange) {
  const std::vector<std::string> want = gfortran_lines();
  struct Case {
    bool common;
    const char* typed;
    int width;
    int lines_3d;
    bool changed;
    bool refused = false;
  };
  const Case cases[] = {
      {false, "3", 3, 1, true}, {true, "3", 3, 3, true}, {true, "5", 5, 5, true},
      // what the spin box cannot hold is refused as it is typed: OK takes the 1 it offers
      {true, "9", 1, 1, true, true}, {false, "2.5", 1, 1, true, true}, {true, "\"\"", 1, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Dialog_Session t;
    t.p.store.pattern_features(1).pen_width = 4;
    t.p.state.drawing.same_for_all = c.common;
    t.p.state.dirs.log_enabled = true;
    t.start(std::string(c.refused ? "expect-refused\n" : "") + "set 2 " + c.typed + "\nbutton 3\n");
    dialog_box_select_pen_width(t.p, 1);
    EXPECT_NE(t.record().find("\" 1\""), std::string::npos) << t.record();
    EXPECT_EQ(t.p.store.pattern_features(1).pen_width, c.width);
    EXPECT_EQ(t.p.state.drawing.lines_3d_pen_width, c.lines_3d);
    EXPECT_EQ(t.p.state.drawing.pen_width_changed, c.changed);
    if (std::string(c.typed) == "3" && !c.common) {
      EXPECT_EQ(t.log_file(), want[4] + "\n");
    }
  }
}

}  // namespace curvidex_appearance_dialogs_test

namespace curvidex_appearance_dialogs_test {

// Widths of the dialogs as the resource file lays them out (dialog units):
// the dialog (control 0) and the controls named.
TEST(CurvidexDialogLayouts, WidthsOfTheDialogsAndTheirItems) {
  korv::gui::ResourceSet res;
  std::string error;
  ASSERT_TRUE(korv::gui::resource_load(CURVIDEX_CLASSIC_RES, res, error)) << error;
  const struct {
    int dialog, control, width;
  } cases[] = {
      {5620, 0, 110}, {5620, 1, 80}, {5620, 2, 80},  // markers: the group and its buttons
      {5621, 0, 120}, {5621, 1, 90}, {5621, 2, 90},  // styles
      {5520, 0, 170}, {5520, 2, 150}, {5520, 3, 150},  // data formats: the group and its buttons
      {5521, 0, 150}, {5521, 2, 110}, {5521, 3, 130},  // raw formats
      {5522, 0, 160}, {5522, 1, 110}, {5522, 2, 140}, {5522, 3, 140},  // profile formats
      {5506, 0, 120}, {5506, 1, 90}, {5506, 2, 90},  // X space
      {5590, 1, 70}, {5590, 2, 30},                  // frame width: its label and field
      {5581, 0, 220}, {5581, 1, 200},                // reference line: the dialog and its label
      {5560, 0, 100},                                // orientation
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dialog) + " " + std::to_string(c.control));
    const auto found = res.dialogs.find(c.dialog);
    ASSERT_NE(found, res.dialogs.end());
    const korv::gui::DialogRecord* d = &found->second;
    if (c.control == 0) {
      EXPECT_EQ(d->width, c.width);
      continue;
    }
    const auto it = std::find_if(d->controls.begin(), d->controls.end(),
                                 [&c](const korv::gui::Control& k) { return k.id == c.control; });
    ASSERT_NE(it, d->controls.end());
    EXPECT_EQ(it->width, c.width);
  }
}


// The labels (and the fields beside some of them) shown in the bold form of
// the dialog font: the dialog and its control.
TEST(CurvidexDialogLayouts, LabelsInTheBoldDialogFont) {
  korv::gui::ResourceSet res;
  std::string error;
  ASSERT_TRUE(korv::gui::resource_load(CURVIDEX_CLASSIC_RES, res, error)) << error;
  const struct {
    int dialog, control;
    bool bold;
  } cases[] = {
      {5542, 1, true},  {5542, 2, false},                   // a whole number: its label
      {5620, 10, true}, {5620, 11, false}, {5622, 1, true},  // marker size, pen width
      {5571, 1, true},  {5572, 1, true},   {5573, 1, true},  {5573, 2, false}, {5574, 1, true},
      {5520, 1, true},  {5521, 1, true},   {5522, 1, true},  // the formats' first labels
      {5631, 1, true},  {5631, 3, true},   {5631, 5, true},  {5631, 2, false},  // zero shifts
      {5632, 1, true},  {5632, 3, true},   {5633, 1, true},  {5633, 3, true},   // shifts, offsets
      {5634, 1, true},  {5634, 3, true},   {5634, 5, true},  // ticks
      {5603, 1, true},                                       // a files extension
      {5504, 1, true},  {5504, 2, true},                     // a wavelength: its label and field
      {5507, 13, true}, {5507, 14, true},                    // the common wavelength
      {5630, 1, false},                                      // the legends: the plain font
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dialog) + " " + std::to_string(c.control));
    const auto found = res.dialogs.find(c.dialog);
    ASSERT_NE(found, res.dialogs.end());
    const auto it = std::find_if(found->second.controls.begin(), found->second.controls.end(),
                                 [&c](const korv::gui::Control& k) { return k.id == c.control; });
    ASSERT_NE(it, found->second.controls.end());
    EXPECT_EQ(it->bold, c.bold);
  }
}

// The control lines of the last showing of dialog id in the recording log
// (the record id, after "id="): their control number and whether the line
// says " bold".
std::vector<std::pair<int, bool>> shown_controls(const std::string& record, int id) {
  const std::string head = " id=" + std::to_string(id) + " caption=";
  size_t at = std::string::npos;
  for (size_t k = record.find("dialog "); k != std::string::npos; k = record.find("\ndialog ", k + 1)) {
    const size_t start = k == 0 ? 0 : k + 1;
    const size_t end = record.find('\n', start);
    if (record.substr(start, end - start).find(head) != std::string::npos) at = end;
  }
  std::vector<std::pair<int, bool>> out;
  if (at == std::string::npos) return out;
  std::istringstream in(record.substr(at + 1));
  for (std::string line; std::getline(in, line) && line.rfind("  ", 0) == 0;) {
    if (line.rfind("   ", 0) == 0) continue;  // the rows of a grid, the pages of a tab
    std::istringstream w(line);
    std::string kind;
    int n = 0;
    w >> kind >> n;
    out.emplace_back(n, line.find(" bold") != std::string::npos);
  }
  return out;
}

// Each dialog as its routine shows it: the items in the bold form of the
// dialog font are the group frames, labels and fields listed, and only
// those; every other item is in the dialog font itself.
TEST(CurvidexDialogLayouts, BoldItemsAsShown) {
  struct Case {
    int dialog;
    std::set<int> bold;
    std::function<void(Dialog_Session&)> open;
    const char* script;
  };
  const Case cases[] = {
      {enter_integer_dialog_id, {1}, [](Dialog_Session& t) { int v = 3; dialog_box_enter_integer(t.p, "iterations", v); }, "button 4\n"},
      {same_for_all_dialog_id, {}, [](Dialog_Session& t) { dialog_box_same_for_all(t.p, "color"); }, "button 3\n"},
      {every_or_single_dialog_id, {}, [](Dialog_Session& t) { dialog_box_select_every_or_single(t.p); }, "button 3\n"},
      {marker_dialog_id, {1, 10}, [](Dialog_Session& t) { dialog_box_select_marker(t.p, 1); }, "button 13\n"},
      {style_dialog_id, {1}, [](Dialog_Session& t) { dialog_box_select_style(t.p, 1); }, "button 9\n"},
      {pen_width_dialog_id, {1}, [](Dialog_Session& t) { dialog_box_select_pen_width(t.p, 1); }, "button 4\n"},
      {format_dialog_id, {1}, [](Dialog_Session& t) { Format_Filter f; dialog_box_format(t.p, t.s, f); }, "button 5\n"},
      {raw_format_dialog_id, {1}, [](Dialog_Session& t) { Format_Filter f; dialog_box_format_raw_data(t.p, t.s, f); }, "button 5\n"},
      {profile_format_dialog_id, {1}, [](Dialog_Session& t) { Format_Filter f; select_rietveld_format(t.p, t.s, f); }, "button 5\n"},
      {instrm11_dialog_id, {}, [](Dialog_Session& t) { int n = 1; instrm11_data_type(t.p, n); }, "button 3\n"},
      {frame_width_dialog_id, {}, [](Dialog_Session& t) { dialog_box_frame_width(t.p, t.s); }, "button 4\n"},
      {legend_dialog_id, {}, [](Dialog_Session& t) { dialog_box_legende(t.p); }, "button 8\n"},
      {zero_shift_dialog_id, {1, 3, 5}, [](Dialog_Session& t) { dialog_box_zero_shifts(t.p, t.hooks); }, "button 8\n"},
      {shift_dialog_id, {1, 3}, [](Dialog_Session& t) { dialog_box_shifts(t.p, t.hooks); }, "button 6\n"},
      {offset_dialog_id, {1, 3}, [](Dialog_Session& t) { t.p.state.drawing.same_for_all = true; dialog_box_offsets(t.p, -1); }, "button 6\n"},
      {tics_dialog_id, {1, 3, 5}, [](Dialog_Session& t) { dialog_box_tics_positions(t.p, t.hooks); }, "button 8\n"},
      {extension_dialog_id, {1}, [](Dialog_Session& t) { std::string e; get_extension_box(t.p, e); }, "button 4\n"},
      {sections_dialog_id, {}, [](Dialog_Session& t) { dialog_box_select_sections(t.p); }, "button 9\n"},
      {wavelength_dialog_id, {1, 2}, [](Dialog_Session& t) { select_longueurdonde(t.p, 1); }, "button 4\n"},
      {p1_dialog_id, {}, [](Dialog_Session& t) { coefficient_passage(t.p, 1); }, "button 4\n"},
      {x_space_dialog_id, {}, [](Dialog_Session& t) { dialog_box_x_space(t.p); }, "button 6\n"},
      {modify_x_space_dialog_id, {1}, [](Dialog_Session& t) { dialog_box_modify_x_space(t.p); }, "button 8\n"},
      {x1_x2_single_dialog_id, {1, 7, 13, 14}, [](Dialog_Session& t) { change_x_space_from_x1_to_x2_single_pat(t.p, t.hooks); }, "button 16\n"},
      {x1_x2_dialog_id, {1, 7}, [](Dialog_Session& t) { change_x_space_from_x1_to_x2(t.p, t.hooks); }, "button 14\n"},
      {legend_positions_dialog_id, {4, 8, 12, 16}, [](Dialog_Session& t) { select_legends_positions(t.p, t.s); }, "button 21\n"},
      {reflection_text_dialog_id, {}, [](Dialog_Session& t) { reflexion_text_dialog_box1(t.p, t.hooks); }, "button 3\n"},
      {reflection_2t_d_dialog_id, {}, [](Dialog_Session& t) { reflexion_text_dialog_box_2t_d(t.p, t.hooks); }, "button 4\n"},
      {microstructure_plot_dialog_id, {}, [](Dialog_Session& t) { pvmic_dialog_box(t.p); }, "button 4\n"},
      {phase_text_dialog_id, {1}, [](Dialog_Session& t) { reflexion_text_dialog_box3(t.p, 11, t.hooks); }, "button 11\n"},
      {regions_dialog_id, {1, 2}, [](Dialog_Session& t) { dialog_box_excluded_regions(t.p); }, "button 34\n"},
      {orientation_dialog_id, {}, [](Dialog_Session& t) { orientation_box(t.p); }, "button 3\n"},
      {gsas_type_dialog_id, {}, [](Dialog_Session& t) { bool tof = false; dialog_box_2theta_tof(t.p, tof); }, "button 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    Dialog_Session t;
    read_settings_lines({}, true, t.s, t.p);
    t.p.store.wavelength(1) = 1.5406f;
    t.p.store.display_indices.fill(1);
    t.p.state.drawing.nb_excluded_regions = 10;
    t.start(c.script);
    c.open(t);
    const std::string r = t.record();
    const auto shown = shown_controls(r, c.dialog);
    ASSERT_FALSE(shown.empty()) << r;
    std::set<int> bold;
    for (const auto& [n, b] : shown)
      if (b) bold.insert(n);
    EXPECT_EQ(bold, c.bold) << r;
  }
}

// One line of each kind as the log writes it: a group frame, a label and a
// field in the bold face, and the radio buttons inside the frame plain.
TEST(CurvidexDialogLayouts, BoldLinesOfEachKind) {
  Dialog_Session t;
  t.p.store.wavelength(1) = 1.5406f;
  t.start("button 13\nbutton 16\n");
  dialog_box_select_marker(t.p, 1);
  change_x_space_from_x1_to_x2_single_pat(t.p, t.hooks);
  const std::string r = t.record();
  for (const char* line : {"  group 1 \"Select type of marker:\" at 5,8 80x105 bold\n",
                           "  label 10 \"Select size of marker:\" at 10,120 100x10 bold\n",
                           "  group 7 \"Final space:\" at 105,10 90x70 bold\n",
                           "  label 13 \"Common wavelength (A):\" at 5,87 90x10 bold\n",
                           "  edit 14 \"\" = \"1.54059994\" at 105,87 50x10 bold\n"})
    EXPECT_NE(r.find(line), std::string::npos) << line << r;
  const size_t radio = r.find("  radio 2 in 1 ");
  ASSERT_NE(radio, std::string::npos) << r;
  EXPECT_EQ(r.substr(radio, r.find('\n', radio) - radio).find(" bold"), std::string::npos) << r;
}

}  // namespace curvidex_appearance_dialogs_test
