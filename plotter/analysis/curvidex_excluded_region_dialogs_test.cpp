// The excluded-region dialogs in scripted sessions: 20 and 10 proposed show
// as from 10 to 20, equal limits refused, a full profile named in its box
// while the others receive the range; the tree's texts, Delete of one
// region, of a profile's regions, a Cancel, and Delete all.
#include <gtest/gtest.h>

#include <string>

#include "curvidex_excluded_regions.h"
#include "curvidex_profile_store.h"
#include "curvidex_test_dir.h"
#include "korv_text.h"

namespace curvidex_excluded_region_dialogs_test {

using namespace curvidex;

int redraws = 0;
void count_redraw() { ++redraws; }

struct RegionDialogs : curvidex_test_dir::Plotter_Test {
  void begin(const std::string& script) {
    start_plotter(script, CURVIDEX_RES);
    Clear_All_Profiles();
    for (int p = 1; p <= 3; ++p) {
      Clear_Profile_Record(Profile_Store.profile(p));
      korv::set_text(Profile_Store.profile(p).file_name, "p" + std::to_string(p) + ".dat");
    }
    Profile_Store.nperfiles = 3;
    redraws = 0;
  }
  static std::string log() { return korv::gui::recording_log(); }
};

TEST_F(RegionDialogs, AddShowsOrderedLimitsAndSkipsAFullProfile) {
  begin("cellcheck 1228 3 1 1\ncellcheck 1228 3 3 1\nbutton 1\nanswer ok\n"
        "set 1225 7\nset 1224 7\nbutton 1\n"
        "button 1\n"
        "set 1225 1\nset 1224 2\nbutton 1\n");
  Profile_Store.profile(3).n_excl = refine::PRF_Max_Excluded;
  int result = -1;
  std::string message;
  Add_Excluded_Region(20.0f, 10.0f, result, message);
  EXPECT_EQ(result, 0) << message;
  EXPECT_NE(log().find("Profile No     3 has too many Excluded Regions"), std::string::npos) << log();
  ASSERT_EQ(Profile_Store.profile(1).n_excl, 1);
  EXPECT_FLOAT_EQ(Profile_Store.profile(1).excl_min(1), 10.0f);
  EXPECT_FLOAT_EQ(Profile_Store.profile(1).excl_max(1), 20.0f);
  EXPECT_EQ(Profile_Store.profile(2).n_excl, 0);
  // The dialog opened with 10 in "from" and 20 in "to".
  EXPECT_NE(log().find("1225=\"10.0000\" 1224=\"20.0000\""), std::string::npos) << log();
  Add_Excluded_Region(0.0f, 0.0f, result, message);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(message, "ERROR: minimal X value >= maximal X value");
  Add_Excluded_Region(1.0f, 2.0f, result, message);
  EXPECT_EQ(message, "ERROR: No profile selected to add excluded region");
  // No profile at all: the dialog opens on an empty grid, and OK finds
  // none ticked.
  Profile_Store.nperfiles = 0;
  const size_t before = log().size();
  Add_Excluded_Region(0.0f, 0.0f, result, message);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(message, "ERROR: No profile selected to add excluded region");
  EXPECT_NE(log().find("1225=", before), std::string::npos) << log().substr(before);
}

// Regions (1,2), (3,4), (5,6) of profile 2: region 2 deleted, the tree
// renumbers; profile 1 without regions: Delete on its child does nothing;
// a cancelled confirmation keeps everything; Delete all clears all.
TEST_F(RegionDialogs, TreeDeleteAndDeleteAll) {
  begin("tree 1319 2002\nbutton 1322\nanswer ok\n"
        "tree 1319 1001\nbutton 1322\n"
        "tree 1319 3000\nbutton 1322\nanswer cancel\n"
        "button 1323\nanswer ok\nbutton 1\n");
  for (int k = 1; k <= 3; ++k) {
    Profile_Store.profile(2).excl_min(k) = 2.0f * k - 1.0f;
    Profile_Store.profile(2).excl_max(k) = 2.0f * k;
  }
  Profile_Store.profile(2).n_excl = 3;
  Profile_Store.profile(3).n_excl = 1;
  Profile_Store.profile(3).excl_min(1) = 30.0f;
  Profile_Store.profile(3).excl_max(1) = 31.0f;
  Excluded_Regions_Dialog(count_redraw, nullptr);
  const std::string l = log();
  EXPECT_NE(l.find("( 1)      1.0000 /      2.0000"), std::string::npos) << l;
  EXPECT_NE(l.find("No excluded regions"), std::string::npos);
  EXPECT_NE(l.find("No   2 of profile: p2.dat ?"), std::string::npos) << l;
  EXPECT_NE(l.find("of profile: p3.dat ?"), std::string::npos);
  // After the first deletion the tree shows (5, 6) as region 2.
  EXPECT_NE(l.find("( 2)      5.0000 /      6.0000"), std::string::npos);
  EXPECT_EQ(redraws, 2);  // one region, then all
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(Profile_Store.profile(p).n_excl, 0) << p;
}

}  // namespace curvidex_excluded_region_dialogs_test
