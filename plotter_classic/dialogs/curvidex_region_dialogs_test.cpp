// The excluded-region, orientation and GSAS data-type dialogs on the
// recording backend: the layout for the number of regions, limits put in
// order, nothing stored before every limit reads, the texts offered again,
// the choices of the last OK and the refusal to mix GSAS data kinds.
#include "curvidex_region_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "curvidex_dialog_test_state.h"

namespace curvidex_region_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

TEST(CurvidexRegionDialogs, LimitsInOrderEachStoredAsRead) {
  struct Case {
    const char* answers;
    bool accepted;
    float lo1, hi1, lo2, hi2;
    bool plot_inside;  // the points inside the regions still plotted
  };
  const Case cases[] = {
      {"set 4 20\nset 5 10\nset 7 30\nset 8 40\nbutton 9\n", true, 10, 20, 30, 40, false},
      {"set 4 \"\"\nset 5 5\nset 7 5\nset 8 \"\"\nbutton 9\n", true, 0, 5, 0, 5, false},
      // A limit that does not read ends the reading: those before it are
      // stored (region 1, the shown lower limit 3 of region 2), the command
      // redraws, the regions are not switched on.
      {"set 4 20\nset 5 30\nset 8 x\nbutton 9\n", true, 20, 30, 3, 4, true},
      {"set 4 20\nbutton 10\n", false, 1, 2, 3, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Dialog_Session t;
    Pattern_Store_Type& st = t.p.store;
    st.angle_min_zone_exclue(1) = 1, st.angle_max_zone_exclue(1) = 2;
    st.angle_min_zone_exclue(2) = 3, st.angle_max_zone_exclue(2) = 4;
    t.p.state.drawing.nb_excluded_regions = 2;
    t.p.state.drawing.plot_in_excluded_regions = true;
    t.start(c.answers);
    dialog_box_excluded_regions(t.p);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, c.accepted ? 1 : 0);
    EXPECT_EQ(st.angle_min_zone_exclue(1), c.lo1);
    EXPECT_EQ(st.angle_max_zone_exclue(1), c.hi1);
    EXPECT_EQ(st.angle_min_zone_exclue(2), c.lo2);
    EXPECT_EQ(st.angle_max_zone_exclue(2), c.hi2);
    EXPECT_EQ(t.p.state.drawing.plot_in_excluded_regions, c.plot_inside);
  }
}

TEST(CurvidexRegionDialogs, TenRowsAndTheTextsOfferedAgain) {
  Dialog_Session t;
  t.p.store.angle_min_zone_exclue = Array1<float>(100, 0.0f);
  t.p.state.drawing.nb_excluded_regions = 10;
  t.start("set 4 20\nset 5 10\nbutton 33\nbutton 34\n");
  dialog_box_excluded_regions(t.p);
  std::string r = t.record();
  EXPECT_NE(r.find("button 33 \"OK\" at 50,150"), std::string::npos) << r;
  EXPECT_NE(r.find("button 34 \"Cancel\" at 100,150"), std::string::npos) << r;
  // The column heads in the labels' bold face, the row numbers plain.
  EXPECT_NE(r.find("label 1 \"Lower limit\" at 30,10 45x10 bold"), std::string::npos) << r;
  EXPECT_NE(r.find("label 2 \"Upper limit\" at 80,10 45x10 bold"), std::string::npos) << r;
  EXPECT_NE(r.find("label 3 \"1\" at 10,31 12x10\n"), std::string::npos) << r;
  dialog_box_excluded_regions(t.p);  // the reordered region shows as typed
  r = t.record();
  const size_t second = r.rfind("id=5562");
  EXPECT_NE(r.find("edit 4 \"\" = \"20\"", second), std::string::npos) << r.substr(second);
}

// A limit left blank at OK is read as 0.0 and offered so at the next
// opening with the same number of regions (also where a limit before it
// did not read); the others as typed.
TEST(CurvidexRegionDialogs, BlankLimitsOfferedAgainAsZero) {
  struct Case {
    const char* answers;
    const char* shown[4];  // fields 4, 5, 7, 8 at the second opening
  };
  const Case cases[] = {
      {"set 4 20\nset 5 10\nset 7 5\nset 8 \"\"\nbutton 9\n", {"20", "10", "5", "0.0"}},
      {"set 4 \"\"\nset 5 \"  \"\nbutton 9\n", {"0.0", "0.0", "3", "4"}},
      {"set 5 x\nset 7 \"\"\nbutton 9\n", {"1", "x", "0.0", "4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Dialog_Session t;
    Pattern_Store_Type& st = t.p.store;
    st.angle_min_zone_exclue(1) = 1, st.angle_max_zone_exclue(1) = 2;
    st.angle_min_zone_exclue(2) = 3, st.angle_max_zone_exclue(2) = 4;
    t.p.state.drawing.nb_excluded_regions = 2;
    t.start(std::string(c.answers) + "button 10\n");
    dialog_box_excluded_regions(t.p);
    dialog_box_excluded_regions(t.p);  // Cancel
    const std::string r = t.record();
    const size_t second = r.rfind("id=5562");
    ASSERT_NE(second, std::string::npos) << r;
    const int fields[] = {4, 5, 7, 8};
    for (int k = 0; k < 4; ++k)
      EXPECT_NE(r.find("edit " + std::to_string(fields[k]) + " \"\" = \"" + c.shown[k] + "\"", second),
                std::string::npos)
          << r.substr(second);
  }
}

TEST(CurvidexRegionDialogs, OrientationOfTheLastOk) {
  Dialog_Session t;
  t.start("button 3\nselect 1 1\nbutton 3\nselect 1 2\nclose dialog 5560\nbutton 3\n");
  orientation_box(t.p);  // built from the state: portrait
  EXPECT_FALSE(t.p.state.drawing.landscape_output);
  orientation_box(t.p);
  EXPECT_TRUE(t.p.state.drawing.landscape_output);
  orientation_box(t.p);  // closed: nothing changes
  EXPECT_TRUE(t.p.state.drawing.landscape_output);
  t.p.state.drawing.landscape_output = false;  // a command file in between
  orientation_box(t.p);                        // shows and stores the last OK
  EXPECT_TRUE(t.p.state.drawing.landscape_output);
}

TEST(CurvidexRegionDialogs, GsasKindsAreNotMixed) {
  struct Case {
    int patterns;
    bool tof_before;
    int choice;
    bool read, tof_after;
    const char* message;
  };
  const Case cases[] = {
      {1, true, 1, true, false, nullptr},
      {1, false, 2, true, true, nullptr},
      {2, false, 1, true, false, nullptr},
      {2, true, 2, true, true, nullptr},
      {2, true, 1, false, true, "! Constant wavelength data can not be midex with time of flight data !"},
      {2, false, 2, false, false, "! Time of flight data cannot be mixed with constant wavelength data !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.patterns) + " " + std::to_string(c.choice));
    Dialog_Session t;
    t.p.state.dirs.log_enabled = true;
    t.p.state.selection.nb_patterns = c.patterns;
    t.p.state.x.tof_data = c.tof_before;
    t.start("select 1 " + std::to_string(c.choice) + "\nbutton 3\nanswer ok\n");
    bool tof = c.tof_before;
    EXPECT_EQ(dialog_box_2theta_tof(t.p, tof), c.read);
    EXPECT_EQ(t.p.state.x.tof_data, c.tof_after);
    if (c.message) {
      EXPECT_NE(t.record().find(korv::gui::quoted(c.message)), std::string::npos) << t.record();
      EXPECT_NE(t.log_file().find(" => ! "), std::string::npos);
    } else {
      EXPECT_EQ(tof, c.tof_after);
    }
  }
}

}  // namespace curvidex_region_dialogs_test
