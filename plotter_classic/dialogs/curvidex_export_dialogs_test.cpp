// The export-range dialogs on the recording backend: data from 10 to 120 in
// 5501 points (a step of 0.02), the tolerance of one step at both ends of
// the INSTRM_0 range, every refusal storing nothing, the XY range kept
// between exports, the count unit.
#include "curvidex_export_dialogs.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <cstdlib>
#include <string>

#include "curvidex_dialog_test_state.h"
#include "curvidex_export_files.h"
#include "korv_test_files.h"

namespace curvidex_export_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

struct Export_Session : Dialog_Session {
  Export_Session() : Dialog_Session(5501) {
    std::vector<float> x, y;
    for (int j = 0; j < 5501; ++j) x.push_back(10.0f + 0.02f * float(j)), y.push_back(1.0f);
    put_pattern(p, 1, x, y);
    View_State& v = p.state.view;
    v.data_x_min = 10.0f, v.data_x_max = 120.0f;
    Scan_State& s = p.state.scan;
    s.export_x_min = 1.0f, s.export_x_max = 2.0f, s.export_x_step = 3.0f;
  }
};

TEST(CurvidexExportDialogs, Instrm0RangeWithinOneStepOfTheData) {
  struct Case {
    const char *lo, *hi, *step;
    const char* message;  // null: accepted
  };
  const Case cases[] = {
      {"9.985", "120", "0.02", nullptr},
      {"9.975", "120", "0.02", " !! 2theta_min <    10.000000     !!"},
      {"10", "120.015", "0.02", nullptr},
      {"10", "120.03", "0.02", " !! 2theta_max >   120.000000     !!"},
      {"50", "50", "0.02", nullptr},
      {"50", "40", "0.02", "!! 2theta_min > 2theta_max !!"},
      {"130", "140", "0.02", " !! 2theta_min >   120.000000     !!"},
      {"10", "120", "0", " !! The step must be positive !!"},
      {"10", "120", "-0.02", " !! The step must be positive !!"},
      {"10", "120", "1e-40", " !! The step must be positive !!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lo) + " " + c.hi + " " + c.step);
    Export_Session t;
    t.start(std::string("set 2 ") + c.lo + "\nset 4 " + c.hi + "\nset 6 " + c.step + "\nbutton 9\nanswer ok\n");
    int layout = 7;
    const bool ok = dialog_box_2theta_limits(t.p, layout);
    const Scan_State& s = t.p.state.scan;
    EXPECT_EQ(layout, 1);
    EXPECT_EQ(ok, c.message == nullptr);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, ok ? 1 : 0);
    if (ok) {
      EXPECT_EQ(s.export_x_min, std::stof(c.lo));
      EXPECT_EQ(s.export_x_max, std::stof(c.hi));
      EXPECT_EQ(s.export_x_step, 0.02f);
    } else {
      EXPECT_NE(t.record().find("text=" + korv::gui::quoted(c.message)), std::string::npos) << t.record();
      // The refused range stays in the export range (the writer writes
      // nothing: the dialog was not accepted).
      EXPECT_EQ(s.export_x_min, std::stof(c.lo));
      EXPECT_EQ(s.export_x_max, std::stof(c.hi));
      EXPECT_EQ(s.export_x_step, std::strtof(c.step, nullptr));
    }
  }
}

TEST(CurvidexExportDialogs, Instrm0StartsFromTheDataAndTakesTheLayout) {
  Export_Session t;
  t.start("select 7 2\nbutton 9\nset 4 abc\nbutton 9\nbutton 10\n");
  int layout = 1;
  ASSERT_TRUE(dialog_box_2theta_limits(t.p, layout));
  EXPECT_EQ(layout, 0);
  const std::string r = t.record();
  EXPECT_NE(r.find("\"Step in 2theta (    0.020000 deg.):\""), std::string::npos) << r;
  EXPECT_NE(r.find("\"2theta_min (   10.000000 deg.) : \""), std::string::npos) << r;
  const Scan_State& s = t.p.state.scan;
  EXPECT_EQ(s.export_x_min, 10.0f);
  EXPECT_EQ(s.export_x_max, 120.0f);
  EXPECT_NEAR(s.export_x_step, 0.02f, 1e-7f);
  // An unreadable field ends silently; Cancel too.
  layout = 1;
  EXPECT_FALSE(dialog_box_2theta_limits(t.p, layout));
  EXPECT_EQ(layout, 1);
  EXPECT_FALSE(dialog_box_2theta_limits(t.p, layout));
  EXPECT_EQ(t.record().find("text="), std::string::npos);
}

TEST(CurvidexExportDialogs, XyRangeIsKeptBetweenExports) {
  Export_Session t;
  t.p.state.scan.export_x_min = t.p.state.scan.export_x_max = 0.0f;
  t.start("set 2 20\nset 4 200\ncheck 6 1\nbutton 7\nbutton 7\nset 2 5\nbutton 7\nanswer ok\n");
  int header = 0, esds = 0;
  ASSERT_TRUE(dialog_box_2theta_limits_xy(t.p, header, esds));  // a maximum beyond the data passes
  EXPECT_EQ(header, 1);
  EXPECT_EQ(esds, 1);
  EXPECT_EQ(t.p.state.scan.export_x_min, 20.0f);
  EXPECT_EQ(t.p.state.scan.export_x_max, 200.0f);
  std::string r = t.record();
  EXPECT_NE(r.find("\"2Theta_min (  10.00000 deg.) : \""), std::string::npos) << r;
  // The second opening shows the last range, the esd box cleared again.
  ASSERT_TRUE(dialog_box_2theta_limits_xy(t.p, header, esds));
  EXPECT_EQ(esds, 0);
  r = t.record();
  EXPECT_NE(r.find("\"  20.00000\"", r.rfind("id=5531")), std::string::npos) << r;
  EXPECT_FALSE(dialog_box_2theta_limits_xy(t.p, header, esds));
  EXPECT_NE(t.record().find("text=\" !! 2theta_min <   10.00000       !!\""), std::string::npos) << t.record();
  EXPECT_EQ(t.p.state.scan.export_x_min, 5.0f);  // the refused minimum stays: the next opening shows it
}

// The lowest X of a pattern converted to d (0.7747215 A) is offered as
// 0.77472 (F10.5): OK on the unedited dialog exports from it.
// The minimum offered (the lowest X itself) passes unedited; a typed
// minimum is checked against the lowest X, not against its five-decimal
// label: "10" is below 10.000001 and refused, as "0.77471" is below
// 0.7747215.
TEST(CurvidexExportDialogs, XyMinimumOfferedPassesUnedited) {
  const struct {
    float lowest;
    const char* answers;
    const char* message;  // null: accepted
  } cases[] = {
      {0.7747215f, "button 7\n", nullptr},
      {0.7747215f, "set 2 0.77471\nbutton 7\nanswer ok\n", " !! 2theta_min <    0.77472       !!"},
      {10.000001f, "button 7\n", nullptr},
      {10.000001f, "set 2 10\nbutton 7\nanswer ok\n", " !! 2theta_min <   10.00000       !!"},
      {10.000001f, "set 2 9.99999\nbutton 7\nanswer ok\n", " !! 2theta_min <   10.00000       !!"},
      {10.000001f, "set 2 10.00001\nbutton 7\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    Export_Session t;
    t.p.state.view.data_x_min = c.lowest, t.p.state.view.data_x_max = 29.42662f;
    t.p.state.scan.export_x_min = t.p.state.scan.export_x_max = 0.0f;
    t.start(c.answers);
    int header = 0, esds = 0;
    const bool accepted = c.message == nullptr;
    EXPECT_EQ(dialog_box_2theta_limits_xy(t.p, header, esds), accepted) << t.record();
    EXPECT_EQ(t.p.dialogs.dialog_accepted, accepted ? 1 : 0);
    if (!accepted)
      EXPECT_NE(t.record().find("text=\"" + std::string(c.message) + "\""), std::string::npos) << t.record();
    else
      EXPECT_EQ(t.record().find("2theta_min <"), std::string::npos) << t.record();
  }
}

// OK on the unedited dialog writes every point, the last one included,
// also where the offered maximum's five decimals read back below it: a
// scan of 12 points from 20.00 by 0.02 whose last X, five a line after the
// line's own X, is 20.20 + 0.02 (20.2200012 in single precision, offered as
// "20.22000"); an old Philips block of 5 points from 10.0 to 12.0, its step
// 2.0/3.5, ending at 12.285714 (offered as "12.28571").
TEST(CurvidexExportDialogs, XyOfferedRangeWritesEveryPoint) {
  std::vector<float> scan, block;
  for (int line = 0; line < 3; ++line)
    for (int k = 0; k < 5 && 5 * line + k < 12; ++k)
      scan.push_back((20.0f + 0.1f * float(line)) + float(k) * 0.02f);
  for (int i = 0; i < 5; ++i) block.push_back(10.0f + float(i) * (2.0f / 3.5f));
  for (const std::vector<float>* x : {&scan, &block}) {
    SCOPED_TRACE(x->size());
    Dialog_Session t(20);
    put_pattern(t.p, 1, *x, std::vector<float>(x->size(), 100.0f));
    t.p.state.selection.nb_patterns = 1;
    t.p.state.selection.selected_pattern = 1;
    t.p.state.view.data_x_min = x->front(), t.p.state.view.data_x_max = x->back();
    t.p.state.scan.export_x_min = t.p.state.scan.export_x_max = 0.0f;
    t.start("button 7\n");
    Export_Values v;
    Export_State st;
    Writer_Services svc;
    svc.xy_range = [&t](float& lo, float& hi, int& header, int& esds) {
      if (!dialog_box_2theta_limits_xy(t.p, header, esds)) return false;
      lo = t.p.state.scan.export_x_min, hi = t.p.state.scan.export_x_max;
      return true;
    };
    const std::string path = save_as_xy_file(t.p, v, st, svc, "", "", 1.0f, t.dir.path.string());
    ASSERT_NE(path, "") << t.record();
    size_t points = 0;
    for (const std::string& line : korv::test::read_lines(path))
      if (!line.empty() && line[0] != '!') ++points;
    EXPECT_EQ(points, x->size());
    EXPECT_EQ(st.NPTS, int(x->size()));
  }
}

TEST(CurvidexExportDialogs, XyLabelsOutsideTwoTheta) {
  Export_Session t;
  t.p.state.legends.x_legend = t.p.state.legends.legend_d;
  t.start("button 8\n");
  int header = 0, esds = 0;
  EXPECT_FALSE(dialog_box_2theta_limits_xy(t.p, header, esds));
  EXPECT_NE(t.record().find("\"X_max ( 120.00000) : \""), std::string::npos) << t.record();
}

TEST(CurvidexExportDialogs, CountUnit) {
  Dialog_Session t;
  t.start("button 3\nselect 1 1\nbutton 3\nselect 1 2\nbutton 4\n");
  int cps = 1;
  EXPECT_TRUE(dialog_box_cps(t.p, cps, "scan.uxd :   "));
  EXPECT_EQ(cps, 1);
  EXPECT_NE(t.record().find("caption=\"scan.uxd :\""), std::string::npos) << t.record();
  // The kit shares a radio group's height evenly among its buttons:
  // "Countings" at 30,10 and "Counts per second" at 30,20.
  const std::string r = t.record();
  const size_t at = r.find("radio 1 \"\" items \"Countings\"|\"Counts per second\"");
  ASSERT_NE(at, std::string::npos) << r;
  const std::string group = r.substr(at, r.find('\n', at) - at);
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(group.c_str() + group.rfind(" at ") + 4, "%d,%d %dx%d", &x, &y, &w, &h), 4) << group;
  const struct {
    int button, x, y;
  } buttons[] = {{1, 30, 10}, {2, 30, 20}};
  for (const auto& b : buttons) {
    EXPECT_EQ(x, b.x) << group;
    EXPECT_EQ(y + (b.button - 1) * h / 2, b.y) << "button " << b.button << ": " << group;
  }
  EXPECT_EQ(w, 100) << group;
  EXPECT_TRUE(dialog_box_cps(t.p, cps, "scan.uxd :"));
  EXPECT_EQ(cps, 0);
  EXPECT_FALSE(dialog_box_cps(t.p, cps, "scan.uxd :"));
  EXPECT_EQ(cps, 0);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
}

}  // namespace curvidex_export_dialogs_test
