// The X-space dialogs on the recording backend: the wavelength and constant
// entries with their limits, the declared space and its legend, the data
// space remembered, and the change of X space checked against Bragg's law
// by hand (lambda 1.5406, 2theta 30 degrees: Q = 4 pi sin 15 / lambda =
// 2.11114, d = lambda / (2 sin 15) = 2.97621, 1/d = 0.336000).
#include "curvidex_x_space_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "curvidex_dialog_test_state.h"

namespace curvidex_x_space_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

TEST(CurvidexXSpaceDialogs, WavelengthEntries) {
  // Above 0.1 A a wavelength is taken, whatever its size; 0.1 A or less is
  // not, silently.
  struct Case {
    const char* answers;
    bool taken;
    float wavelength;
  };
  const Case cases[] = {
      {"set 2 1.5406\nbutton 3\n", true, 1.5406f},
      {"set 2 100\nbutton 3\n", true, 100.0f},
      {"set 2 16777216\nbutton 3\n", true, 16777216.0f},
      {"set 2 0.1001\nbutton 3\n", true, 0.1001f},
      {"set 2 0.1\nbutton 3\n", false, 0.0f},
      {"set 2 0.0251\nbutton 3\n", false, 0.0f},
      {"set 2 -1.5\nbutton 3\n", false, 0.0f},
      {"set 2 abc\nbutton 3\n", false, 0.0f},
      {"set 2 \"\"\nbutton 3\n", false, 0.0f},
      {"set 2 1.5406\nbutton 4\n", false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Dialog_Session t;
    t.p.store.data_file_features(2).short_name = "second.dat  ";
    t.p.store.wavelength(2) = 0.0f;
    t.p.readers.default_lambda1 = t.p.readers.default_lambda2 = 1.540598f;
    t.start(c.answers);
    select_longueurdonde(t.p, 2);
    EXPECT_EQ(t.p.arith.wavelength_ok, c.taken);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, c.taken ? 1 : 0);
    EXPECT_EQ(t.p.store.wavelength(2), c.wavelength);
    EXPECT_EQ(t.p.readers.default_lambda1, c.taken ? c.wavelength : 1.540598f);
    EXPECT_EQ(t.p.readers.default_lambda2, c.taken ? c.wavelength : 1.540598f);
    const std::string r = t.record();
    EXPECT_EQ(r.find("\nbox "), std::string::npos) << r;  // no message either way
    EXPECT_NE(r.find("\"  2- second.dat\""), std::string::npos) << r;
  }
}

TEST(CurvidexXSpaceDialogs, WavelengthCaptionOfAnAddedPattern) {
  for (int i : {1, 2}) {
    Dialog_Session t;
    t.p.state.x.wavelength_change_mode = true;
    t.p.store.wavelength(1) = 1.5406f;
    t.start("button 4\n");
    select_longueurdonde(t.p, i);
    const std::string r = t.record();
    EXPECT_NE(r.find(i == 2 ? "\" Enter new wavelength (\xC3\x85):\"" : "\" Enter wavelength (\xC3\x85):\""),
              std::string::npos)
        << r;
    if (i == 1) {  // 1.5406 held as 1.5405999422...: its eight decimals
      EXPECT_NE(r.find("\"1.54059994\""), std::string::npos) << r;
    }
  }
}

// A refinement profile in sin(theta)/lambda is named by its file's name as
// it was given, its trailing blanks removed: with its folder when the file
// dialog gave the whole path.
TEST(CurvidexXSpaceDialogs, WavelengthOfAProfileNamedByItsFile) {
  const std::pair<const char*, const char*> cases[] = {{"lamno3.prf   ", "lamno3.prf"},
                                                       {"/data/run 2/lamno3.prf  ", "/data/run 2/lamno3.prf"}};
  for (const auto& [stored, label] : cases) {
    SCOPED_TRACE(stored);
    Dialog_Session t;
    t.p.state.kind.prf_file = t.p.arith.single_crystal_profile = true;
    t.p.state.files.rietveld_file_name = stored;
    t.start("button 4\n");
    select_longueurdonde(t.p, 1);
    const std::string r = t.record();
    EXPECT_NE(r.find("label 1 \"" + std::string(label) + "\""), std::string::npos) << r;
  }
}

TEST(CurvidexXSpaceDialogs, ConversionConstant) {
  const std::tuple<const char*, float, bool> cases[] = {
      {"set 2 5.0E-7\nbutton 3\n", 5.0e-7f, false}, {"set 2 10000\nbutton 3\n", 10000.0f, true},
      {"set 2 x\nbutton 3\n", 0.0f, false},         {"set 2 7\nbutton 4\n", 0.0f, false}};
  for (const auto& [answers, p1, ok] : cases) {
    SCOPED_TRACE(answers);
    Dialog_Session t;
    t.p.state.x.tof_data = true, t.p.state.x.two_theta_data = false;
    t.p.store.p1(1) = 0.0f;
    t.start(answers);
    coefficient_passage(t.p, 1);
    EXPECT_EQ(t.p.store.p1(1), p1);
    EXPECT_EQ(t.p.arith.p1_ok, ok);
    EXPECT_NE(t.record().find("Enter p1 coefficient: t.o.f. = p1 . d(\xC3\x85):"), std::string::npos);
  }
}

TEST(CurvidexXSpaceDialogs, DeclaredSpaceAndItsLegend) {
  struct Case {
    bool tof;
    int chosen;
    const char* legend;
  };
  const Case cases[] = {{false, 4, "sinTheta / lambda (\xC5-1)"},
                        {false, 5, "s=1/d (\xC5-1)"},
                        {false, 1, "2 Theta (deg.)"},
                        {true, 1, "t.o.f. (microsec.)"}};
  for (const Case& c : cases) {
    Dialog_Session t;
    t.p.state.x.tof_data = c.tof, t.p.state.x.two_theta_data = !c.tof;
    t.p.state.x.x_space = 3;
    t.start("select 2 " + std::to_string(c.chosen) + "\nbutton 7\n");
    dialog_box_modify_x_space(t.p);
    EXPECT_EQ(t.p.state.x.x_space, c.chosen);
    EXPECT_EQ(t.p.state.legends.x_legend, c.legend);
    EXPECT_TRUE(t.p.readers.x_legend_user);
    EXPECT_TRUE(t.p.state.x.x_space_modified);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, 1);
    EXPECT_EQ(t.p.store.X(31, 1), 30.0f);  // no value moves
  }
  Dialog_Session t;
  t.p.state.x.x_space = 3;
  t.start("select 2 4\nbutton 8\n");
  dialog_box_modify_x_space(t.p);
  EXPECT_EQ(t.p.state.x.x_space, 3);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
  EXPECT_FALSE(t.p.readers.x_legend_user);
  EXPECT_FALSE(t.p.state.x.x_space_modified);
}

TEST(CurvidexXSpaceDialogs, DataSpaceIsRemembered) {
  Dialog_Session t;
  t.start("select 1 2\nbutton 5\nbutton 5\nselect 1 3\nbutton 6\n");
  dialog_box_x_space(t.p);
  EXPECT_TRUE(t.p.state.x.tof_data);
  EXPECT_FALSE(t.p.state.x.two_theta_data);
  EXPECT_EQ(t.p.state.legends.x_legend, "t.o.f. (microsec.)");
  dialog_box_x_space(t.p);  // OK on the remembered choice
  EXPECT_TRUE(t.p.state.x.tof_data);
  dialog_box_x_space(t.p);  // Cancel
  EXPECT_TRUE(t.p.state.x.tof_data);
  EXPECT_FALSE(t.p.state.x.energy_data);
  EXPECT_EQ(t.p.dialogs.x_space_choice, 2);
}

// One pattern in 2theta at 30 degrees with lambda 1.5406.
void one_peak(Dialog_Session& t) {
  put_pattern(t.p, 1, {30.0f}, {100.0f});
  t.p.store.wavelength(1) = 1.5406f;
}

TEST(CurvidexXSpaceDialogs, ChangeOfXSpaceAgainstBraggsLaw) {
  // The values and the legend are those of the final space; the plot's
  // declared space stays 1 (Modify X space, which declares it, then opens
  // on "2theta/tof/Energy": its OK keeps space 1 and the 2theta legend).
  struct Case {
    const char* answers;
    float x;
    const char* legend;
  };
  const Case cases[] = {
      {"button 15\n", 2.11114f, "Q (\xC5-1)"},  // preselected 1 -> 2
      {"select 8 3\nbutton 15\n", 2.97621f, "d (\xC5)"},
      {"select 8 5\nbutton 15\n", 0.335998f, "s=1/d (\xC5-1)"},
      {"select 8 4\nbutton 15\n", 0.167999f, "sinTheta / lambda (\xC5-1)"},
      {"select 8 1\nbutton 15\n", 30.0f, "2 Theta (deg.)"},  // the same space: the legend only
      // The wavelength field is taken first: 1.0 Angstrom gives Q = 4 pi sin 15.
      {"set 14 1.0\nbutton 15\n", 3.25242f, "Q (\xC5-1)"},
      // 0.05 A or less keeps the former one, silently; above it any is taken:
      // Q = 4 pi sin 15 / lambda.
      {"set 14 0.005\nbutton 15\n", 2.11114f, "Q (\xC5-1)"},
      {"set 14 0.05\nbutton 15\n", 2.11114f, "Q (\xC5-1)"},
      {"set 14 0.06\nbutton 15\n", 54.2069f, "Q (\xC5-1)"},
      {"set 14 200\nbutton 15\n", 0.0162621f, "Q (\xC5-1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Dialog_Session t;
    one_peak(t);
    t.start(std::string(c.answers) + "button 7\n");
    change_x_space_from_x1_to_x2_single_pat(t.p, t.hooks);
    EXPECT_NEAR(t.p.store.X(1, 1), c.x, 2e-5f * c.x);
    EXPECT_EQ(t.p.state.x.x_space, 1);
    EXPECT_EQ(t.p.state.legends.x_legend, c.legend);
    EXPECT_EQ(t.redraws, 1);
    EXPECT_NE(t.record().find("\"1.54059994\""), std::string::npos);  // the wavelength field
    EXPECT_EQ(t.record().find("\nbox "), std::string::npos) << t.record();
    dialog_box_modify_x_space(t.p);  // OK on its preselection
    EXPECT_EQ(t.p.dialogs.dialog_accepted, 1);
    EXPECT_EQ(t.p.state.x.x_space, 1);
    EXPECT_EQ(t.p.state.legends.x_legend, "2 Theta (deg.)");
    EXPECT_NEAR(t.p.store.X(1, 1), c.x, 2e-5f * c.x);  // declaring converts nothing
  }
  // Q to d on a pattern already in Q: the final space preselected is d, and
  // the declared space stays Q.
  Dialog_Session t;
  one_peak(t);
  t.p.store.X(1, 1) = 2.11114f;
  t.p.state.x.x_space = 2;
  t.start("button 15\n");  // preselected 2 -> 3
  change_x_space_from_x1_to_x2_single_pat(t.p, t.hooks);
  EXPECT_NEAR(t.p.store.X(1, 1), 2.97621f, 1e-4f);
  EXPECT_EQ(t.p.state.x.x_space, 2);
  EXPECT_EQ(t.p.state.legends.x_legend, "d (\xC5)");
}

TEST(CurvidexXSpaceDialogs, ChangeOfXSpaceCancelledOrWithoutWavelength) {
  for (const char* answers : {"button 16\n", "set 14 \"\"\nbutton 15\n", "set 14 abc\nbutton 15\n"}) {
    SCOPED_TRACE(answers);
    Dialog_Session t;
    one_peak(t);
    t.start(answers);
    change_x_space_from_x1_to_x2_single_pat(t.p, t.hooks);
    EXPECT_EQ(t.p.store.X(1, 1), 30.0f);
    EXPECT_EQ(t.p.state.x.x_space, 1);
    EXPECT_EQ(t.redraws, 0);
  }
}

TEST(CurvidexXSpaceDialogs, TwoPatternsAskTheMissingWavelength) {
  Dialog_Session t;
  one_peak(t);
  put_pattern(t.p, 2, {30.0f}, {50.0f});
  t.p.store.wavelength(2) = 0.0f;
  // The dialog without a wavelength field, then the wavelength of pattern 2.
  t.start("button 13\nset 2 1.0\nbutton 3\n");
  change_x_space_from_x1_to_x2(t.p, t.hooks);
  const std::string r = t.record();
  EXPECT_NE(r.find("id=5508"), std::string::npos) << r;
  EXPECT_NE(r.find("id=5504"), std::string::npos) << r;
  EXPECT_NEAR(t.p.store.X(1, 1), 2.11114f, 1e-4f);
  EXPECT_NEAR(t.p.store.X(1, 2), 3.25242f, 1e-4f);
  EXPECT_EQ(t.p.store.wavelength(2), 1.0f);
}

}  // namespace curvidex_x_space_dialogs_test
