// The reflection-text and microstructure-plot dialogs on the recording
// backend: the switches each box sets, the per-phase layout and its
// columns, the boxes of the last OK shown again, and the plot kinds that
// cannot be mixed.
#include "curvidex_reflection_text_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curvidex_dialog_test_state.h"

namespace curvidex_reflection_text_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

TEST(CurvidexReflectionTextDialogs, OneBoxSetsTheCommentsOrThePositions) {
  for (const bool list : {false, true}) {
    SCOPED_TRACE(list ? "reflection list" : "positions");
    Dialog_Session t;
    Drawing_State& d = t.p.state.drawing;
    d.reflections_file_read = list;
    t.start("check 1 1\nbutton 2\ncheck 1 0\nbutton 3\nbutton 2\n");
    reflexion_text_dialog_box1(t.p, t.hooks);
    EXPECT_EQ(list ? d.hkl_texts : d.reflection_texts_2t, true);
    EXPECT_EQ(list ? d.reflection_texts_2t : d.hkl_texts, false);
    EXPECT_NE(t.record().find(list ? "Write reflexions comments" : "Write reflexions position"), std::string::npos);
    reflexion_text_dialog_box1(t.p, t.hooks);  // cleared, then Cancel
    EXPECT_EQ(list ? d.hkl_texts : d.reflection_texts_2t, true);
    reflexion_text_dialog_box1(t.p, t.hooks);  // the box of the last OK
    EXPECT_EQ(list ? d.hkl_texts : d.reflection_texts_2t, true);
    EXPECT_EQ(t.redraws, 2);
  }
}

// The box's text is chosen at the first opening; a reflections file read
// after it does not change it.
TEST(CurvidexReflectionTextDialogs, TheBoxTextOfTheFirstOpeningStays) {
  Dialog_Session t;
  t.start("button 2\nbutton 2\n");
  reflexion_text_dialog_box1(t.p, t.hooks);
  t.p.state.drawing.reflections_file_read = true;
  reflexion_text_dialog_box1(t.p, t.hooks);
  const std::string r = t.record();
  EXPECT_EQ(r.find("Write reflexions comments"), std::string::npos) << r;
  const size_t first = r.find("Write reflexions position");
  ASSERT_NE(first, std::string::npos) << r;
  EXPECT_NE(r.find("Write reflexions position", first + 1), std::string::npos) << r;
}

TEST(CurvidexReflectionTextDialogs, PositionsAndDSpacings) {
  Dialog_Session t;
  t.start("check 2 1\nbutton 3\ncheck 1 0\nbutton 4\n");
  reflexion_text_dialog_box_2t_d(t.p, t.hooks);
  EXPECT_FALSE(t.p.state.drawing.reflection_texts_2t);
  EXPECT_TRUE(t.p.plot.write_reflection_d);
  t.p.plot.write_reflection_d = false;
  reflexion_text_dialog_box_2t_d(t.p, t.hooks);
  EXPECT_FALSE(t.p.plot.write_reflection_d);
  EXPECT_EQ(t.redraws, 1);
}

TEST(CurvidexReflectionTextDialogs, PhaseColumns) {
  Dialog_Session t;
  const korv::gui::DialogRecord r = phase_text_record(t.p, 2);
  ASSERT_EQ(r.controls.size(), 11u);  // 4 N + 3
  EXPECT_TRUE(r.controls[0].bold);    // the column heads in the labels' bold face
  EXPECT_FALSE(r.controls[1].bold);
  const korv::gui::Control& d2 = r.controls[8];
  EXPECT_EQ(d2.id, 9);
  EXPECT_EQ(d2.x, 160);
  EXPECT_EQ(d2.y, 40);
  EXPECT_EQ(r.controls[5].text, " 2:");
  EXPECT_EQ(r.controls[9].x, 100);
  EXPECT_EQ(r.controls[9].y, 60);
  EXPECT_EQ(r.controls[10].x, 150);
  // Two phases, the d box of phase 2 alone; then every box cleared; then,
  // the count the same, the boxes of that OK shown though the store changed.
  t.p.store.display_indices.fill(1);
  t.p.store.display_position.fill(1);
  t.p.store.display_d.fill(0);
  t.start("check 3 0\ncheck 4 0\ncheck 7 0\ncheck 8 0\ncheck 9 1\nbutton 10\n"
          "check 9 0\nbutton 10\nbutton 10\n");
  Pattern_Store_Type& st = t.p.store;
  reflexion_text_dialog_box3(t.p, 11, t.hooks);
  EXPECT_EQ(std::vector<int>({st.display_indices(1), st.display_indices(2), st.display_position(1),
                              st.display_position(2), st.display_d(1), st.display_d(2)}),
            std::vector<int>({0, 0, 0, 0, 0, 1}));
  EXPECT_FALSE(t.p.state.drawing.hkl_texts);
  EXPECT_TRUE(t.p.state.drawing.reflection_texts_2t);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);  // OK too leaves it at 0
  reflexion_text_dialog_box3(t.p, 11, t.hooks);
  EXPECT_EQ(st.display_d(2), 0);
  EXPECT_FALSE(t.p.state.drawing.reflection_texts_2t);
  st.display_indices(1) = 1;
  reflexion_text_dialog_box3(t.p, 11, t.hooks);
  EXPECT_EQ(st.display_indices(1), 0);
  EXPECT_EQ(t.redraws, 3);
}

// The per-phase dialog is built anew only when its item count differs from
// that of its last build (a Cancel included): otherwise it shows the boxes
// of that build or of the OK after it, whatever the phases' switches became
// in between.  Each step: the item count, then the switch "indices" of
// phase 1 set elsewhere before the next step.
TEST(CurvidexReflectionTextDialogs, PhaseColumnsRebuiltByTheLastBuildsCount) {
  struct Step {
    int nb_item;
    int indices_after;
  };
  struct Case {
    const char* note;
    std::vector<Step> steps;
    const char* script;
    int indices;  // phase 1's switch after the last OK
    int hkl_texts;
  };
  const Case cases[] = {
      // built at 11 from the switches (ticked), cancelled; the same count:
      // the build's boxes, not the switch cleared since
      {"Cancel at 11, OK at 11", {{11, 0}, {11, -1}}, "button 11\nbutton 10\n", 1, 1},
      // OK at 7 with the box cleared, a build at 11 cancelled: 7 is built
      // anew from the switch set since
      {"OK at 7, Cancel at 11, OK at 7", {{7, -1}, {11, 1}, {7, -1}}, "check 3 0\nbutton 6\nbutton 11\nbutton 6\n", 1, 1},
      // OK at 7 with the box cleared and OK again at 7: the OK's box shown
      {"OK at 7, OK at 7", {{7, 1}, {7, -1}}, "check 3 0\nbutton 6\nbutton 6\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    Dialog_Session t;
    Pattern_Store_Type& st = t.p.store;
    st.display_indices.fill(1);
    st.display_position.fill(0);
    st.display_d.fill(0);
    t.start(c.script);
    for (const Step& s : c.steps) {
      reflexion_text_dialog_box3(t.p, s.nb_item, t.hooks);
      if (s.indices_after >= 0) st.display_indices(1) = s.indices_after;
    }
    EXPECT_EQ(st.display_indices(1), c.indices);
    EXPECT_EQ(t.p.state.drawing.hkl_texts, c.hkl_texts != 0);
    EXPECT_EQ(t.p.state.drawing.reflection_texts_2t, false);
  }
}

TEST(CurvidexReflectionTextDialogs, MicrostructurePlotsAreNotMixed) {
  struct Case {
    bool whp_shown, ass_shown;
    int choice;
    int accepted;
    bool whp, ass;
  };
  const Case cases[] = {
      {false, false, 1, 1, true, false}, {false, false, 2, 1, false, true}, {true, false, 1, 1, true, false},
      {false, true, 2, 1, false, true},  {true, false, 2, 0, true, false},  {false, true, 1, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.choice) + (c.whp_shown ? " whp shown" : c.ass_shown ? " ass shown" : ""));
    Dialog_Session t;
    t.p.state.kind.whp_plot = c.whp_shown;
    t.p.state.kind.ass_plot = c.ass_shown;
    t.p.state.dirs.log_enabled = true;
    t.start("select 1 " + std::to_string(c.choice) + "\nbutton 3\nanswer ok\n");
    pvmic_dialog_box(t.p);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, c.accepted);
    EXPECT_EQ(t.p.state.kind.whp_plot, c.whp);
    EXPECT_EQ(t.p.state.kind.ass_plot, c.ass);
    EXPECT_EQ(t.record().find("can not be mixed") != std::string::npos, c.accepted == 0) << t.record();
    EXPECT_EQ(t.log_file(), c.accepted == 0 ? " => WHP and ASS plots can not be mixed: please Reset !!\n" : "");
  }
}

}  // namespace curvidex_reflection_text_dialogs_test
