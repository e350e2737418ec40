// The reading box and the linear-fit point dialogs on the recording
// backend: one box at a time, the point list's columns of twenty, the
// points a fit takes, and Cancel ending the fit.
#include "curvidex_fit_point_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "curvidex_dialog_test_state.h"

namespace curvidex_fit_point_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

TEST(CurvidexFitPointDialogs, PointListLayouts) {
  Dialog_Session t;  // 200 reflection slots
  t.p.store.H_ref(1).index_text = "(1 1 0)   ";
  struct Case {
    int n;
    int last_x, last_y, ok_x, ok_y, width;
  };
  const Case cases[] = {{20, 10, 200, 10, 215, 150}, {21, 110, 10, 110, 25, 300}, {1000, 4910, 200, 4910, 215, 7500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const korv::gui::DialogRecord d = fit_points_record(t.p, c.n);
    ASSERT_EQ(d.controls.size(), size_t(c.n + 2));
    EXPECT_EQ(d.controls[0].text, "  1: (1 1 0)");
    EXPECT_EQ(d.controls[size_t(c.n - 1)].x, c.last_x);
    EXPECT_EQ(d.controls[size_t(c.n - 1)].y, c.last_y);
    EXPECT_EQ(d.controls[size_t(c.n)].x, c.ok_x);
    EXPECT_EQ(d.controls[size_t(c.n)].y, c.ok_y);
    EXPECT_EQ(d.controls[size_t(c.n + 1)].x, c.ok_x + 50);
    EXPECT_EQ(d.width, c.width);
  }
  // A number beyond three digits, and no reflection record beyond the list.
  const korv::gui::DialogRecord d = fit_points_record(t.p, 1000);
  EXPECT_EQ(d.controls[999].text, "***:");
}

TEST(CurvidexFitPointDialogs, PointsTakenAndCancel) {
  Dialog_Session t;
  t.start("check 2 0\nbutton 102\ncheck 3 0\nbutton 103\n");
  EXPECT_TRUE(fit_points_dialog_box(t.p));
  ASSERT_GE(t.p.store.fit_point.size(), 101);
  EXPECT_EQ(t.p.store.fit_point(1), 1);
  EXPECT_EQ(t.p.store.fit_point(2), 0);
  EXPECT_EQ(t.p.store.fit_point(101), 1);
  // Every opening starts with all points selected; Cancel keeps them all
  // (the box cleared before Cancel and the point left out by the first
  // answer included).
  EXPECT_FALSE(fit_points_dialog_box(t.p));
  EXPECT_EQ(t.p.store.fit_point(2), 1);
  EXPECT_EQ(t.p.store.fit_point(3), 1);
}

TEST(CurvidexFitPointDialogs, AllPointsAnswer) {
  Dialog_Session t;
  t.start("button 1\nbutton 2\nclose dialog 5610\n");
  EXPECT_EQ(fit_all_points_dialog_box(t.p), 1);
  EXPECT_EQ(fit_all_points_dialog_box(t.p), 0);
  EXPECT_EQ(fit_all_points_dialog_box(t.p), 0);
}

TEST(CurvidexFitPointDialogs, OneReadingBoxAtATime) {
  Dialog_Session t;
  t.start("");
  create_reading_data_box(t.p, "read", "/data/a.dat  ");
  const int first = t.p.dialogs.reading_box;
  EXPECT_NE(first, 0);
  create_reading_data_box(t.p, "process", "/data/b.dat");
  EXPECT_EQ(korv::gui::item_dialog_modeless(), t.p.dialogs.reading_box);
  const std::string r = t.record();
  EXPECT_NE(r.find("\"/data/a.dat:\""), std::string::npos) << r;
  EXPECT_NE(r.find("\"Processing data for plot. Please wait ...\""), std::string::npos) << r;
  EXPECT_NE(r.find("\"/data/b.dat:\""), std::string::npos) << r;
  // The box 250 units wide, its label 130 ("read") or 200 ("process") wide.
  EXPECT_NE(r.find("mode=modeless size 500x"), std::string::npos) << r;  // 2 pixels a unit
  EXPECT_NE(r.find("\"Curvidex is reading the data\" at 0,0 130x"), std::string::npos) << r;
  EXPECT_NE(r.find("\"Processing data for plot. Please wait ...\" at 0,0 200x"), std::string::npos) << r;
  close_reading_data_box(t.p);
  EXPECT_EQ(korv::gui::item_dialog_modeless(), 0);
  EXPECT_EQ(t.p.dialogs.reading_box, 0);
}

}  // namespace curvidex_fit_point_dialogs_test
