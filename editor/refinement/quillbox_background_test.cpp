// Background-points files read by hand-made and plotter-made samples, and the
// two background dialogs on the LaMnO3 job (a Chebyshev background) and on
// the same job given a point background.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "quillbox_background.h"
#include "quillbox_files.h"
#include "quillbox_refinement_dialog.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_background_test {

using test::count_of;
using test::Editor_Scratch;

std::string bgr(const std::string& name) { return std::string(QUILLBOX_REFINEMENT_TESTDATA) + "/" + name; }

TEST(QuillboxBackground, PointsFilesGiveTheirPointsAndCodes) {
  Background_Points_Type pts;
  EXPECT_EQ(Read_Background_File(bgr("sample.bgr"), pts, 277), -2);  // a code given: spline mode
  ASSERT_EQ(pts.Position.size(), 2u);
  EXPECT_EQ(pts.Position[0], 10.0f);
  EXPECT_EQ(pts.Height[0], 120.5f);
  EXPECT_EQ(pts.Code[0], 0.0f);
  EXPECT_EQ(pts.Position[1], 20.0f);
  EXPECT_EQ(pts.Code[1], 1.0f);
  // the plotting program's file: indented points, all fixed, linear
  EXPECT_EQ(Read_Background_File(bgr("plotter.bgr"), pts, 277), 5);
  EXPECT_EQ(pts.Height[4], 420.1f);
  EXPECT_EQ(Read_Background_File(bgr("nosuch.bgr"), pts, 277), 0);
  EXPECT_EQ(Read_Background_File("  ", pts, 277), 0);
  // lines of one or four numbers are skipped; the limit stops the reading
  Editor_Scratch s;
  std::string text = "5\n1 2 3 4\n";
  for (int i = 1; i <= 300; ++i) text += std::to_string(i) + " 100\n";
  s.write("many.bgr", text);
  bool stopped = false;
  EXPECT_EQ(Read_Background_File((s.dir / "many.bgr").string(), pts, 277, &stopped), 277);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(pts.Position.front(), 1.0f);
  EXPECT_EQ(pts.Position.back(), 277.0f);
  // an endless device (a link to /dev/zero) gives no points, not an endless read
  std::filesystem::create_symlink("/dev/zero", s.dir / "zeros.bgr");
  EXPECT_EQ(Read_Background_File((s.dir / "zeros.bgr").string(), pts, 277), 0);
  EXPECT_TRUE(pts.Position.empty());
}

TEST(QuillboxBackground, CoefficientSlotsFollowTheKind) {
  struct Case {
    int nba, used;
    int first_of_grid2;
  } cases[] = {{1, 4, -1}, {0, 6, -1}, {-1, 18, 12}, {-3, 12, 6}, {-4, 18, 6}, {-5, 24, 6}, {-2, 0, -1}, {7, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nba);
    int used = 0;
    for (int g = 1; g <= 4; ++g)
      for (int pair = 1; pair <= 6; ++pair) used += Background_Coefficient_Slot(c.nba, g, pair) >= 0;
    EXPECT_EQ(used, c.used);
    EXPECT_EQ(Background_Coefficient_Slot(c.nba, 2, 1), c.first_of_grid2);
  }
  EXPECT_EQ(Background_Coefficient_Slot(-1, 3, 6), 23);
  EXPECT_EQ(Background_Coefficient_Slot(-4, 4, 1), -1);  // 18 coefficients: grid 1043 off
}

std::string background_run(Editor_Scratch& s, const std::string& script, const std::function<void()>& set = {},
                           refine::Job_Model_Type* before = nullptr) {
  s.copy("lamno3.pcr");
  Install_Refinement_Dialogs();
  Job_Dialogs.Output = [set, before] {
    if (set) set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\n" + script + "close\n", {"lamno3"});
}

// Ten points, the first refined under parameter 25 (shared: a constraint).
void ten_points() {
  refine::Refine_Pattern_Type& a = refine::Job.Patterns(1);
  a.Nba = 10;
  a.Bkg_Sign = 1;
  for (int i = 1; i <= 10; ++i) {
    a.Bkg_Pos(i) = 10.0f * static_cast<float>(i);
    a.Pattern_Values(13 + i) = 400.0f + static_cast<float>(i);
    a.Pattern_Codes(13 + i) = 0.0f;
  }
  a.Pattern_Codes(14) = 251.0f;
}

TEST(QuillboxBackground, CoefficientsDialogOkUntouchedRefineAllAndCancel) {
  {
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = background_run(s, "button 1030\nbutton 1125\nbutton 1\nbutton 1\n", {}, &before);
    EXPECT_NE(log.find("caption=\"24 Coefficients Chebychev polynomial background: Pattern1\""), std::string::npos) << log;
    EXPECT_TRUE(refine::Job == before);
  }
  {
    Editor_Scratch s;
    refine::Job_Model_Type before;
    background_run(s, "button 1030\nbutton 1125\nbutton 1342\nbutton 1\nbutton 2\n", {}, &before);
    // every coefficient refined; those refined before keep their numbers
    const refine::Refine_Pattern_Type& a = refine::Job.Patterns(1);
    EXPECT_EQ(a.Pattern_Codes(14), 21.0f);
    EXPECT_EQ(a.Pattern_Codes(19), 71.0f);
    EXPECT_EQ(a.Pattern_Codes(20), 281.0f);
    EXPECT_EQ(a.Pattern_Codes(32), 1.0f);  // was 0
    EXPECT_EQ(a.Pattern_Codes(37), 1.0f);
    EXPECT_EQ(a.Pattern_Codes(38), 0.0f);  // no 25th coefficient
    EXPECT_EQ(a.Pattern_Values(14), before.Patterns(1).Pattern_Values(14));
  }
  {
    Editor_Scratch s;
    refine::Job_Model_Type before;
    background_run(s, "button 1030\nbutton 1125\nbutton 1343\nbutton 2\nbutton 1\n", {}, &before);
    EXPECT_TRUE(refine::Job.Patterns(1) == before.Patterns(1));
  }
}

// OK with a coefficient that holds no number: the box, the dialog open, and
// every coefficient that reads and every box already in the job, so that a
// Cancel then keeps them (d_0 typed, d_1 "abc", d_2 ticked).
TEST(QuillboxBackground, CoefficientsThatReadAreStoredBeforeTheBox) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const std::string log = background_run(
      s, "button 1030\nbutton 1125\ncell 1106 1 1 5.5\ncell 1106 3 1 abc\ncellcheck 1106 6 1 1\nbutton 1\nanswer ok\n"
         "button 2\nbutton 1\n",
      [] { refine::Job.Patterns(1).Pattern_Codes(16) = 0.0f; }, &before);
  EXPECT_EQ(count_of(log, "Some fields are undefined"), 1) << log;
  const refine::Refine_Pattern_Type& a = refine::Job.Patterns(1);
  EXPECT_FLOAT_EQ(a.Pattern_Values(14), 5.5f);
  EXPECT_EQ(a.Pattern_Values(15), before.Patterns(1).Pattern_Values(15));
  EXPECT_EQ(a.Pattern_Codes(16), 1.0f);
  EXPECT_EQ(a.Pattern_Values(37), before.Patterns(1).Pattern_Values(37));
}

TEST(QuillboxBackground, PointsDialogKeepsCodesAndRefusesWhatCannotBeStored) {
  {  // OK untouched: the shared code 251 becomes 1.0, nothing else changes
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = background_run(s, "button 1030\nbutton 1125\nbutton 1\nbutton 1\n", ten_points, &before);
    EXPECT_NE(log.find("caption=\"Linear interpolation between a set of Background Points: Pattern1\""),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("integer 1200 \"Number of Points:\" = \"10\" range 2..1000"), std::string::npos) << log;
    EXPECT_EQ(refine::Job.Patterns(1).Pattern_Codes(14), 1.0f);
    before.Patterns(1).Pattern_Codes(14) = 1.0f;
    EXPECT_TRUE(refine::Job == before);
  }
  {  // a height switched on gets 1.0, one switched off 0; a position typed
    Editor_Scratch s;
    background_run(s, "button 1030\nbutton 1125\ncellcheck 1201 3 2 1\ncellcheck 1201 3 1 0\ncell 1201 1 3 35.5\n"
                      "button 1\nbutton 1\n",
                   ten_points);
    const refine::Refine_Pattern_Type& a = refine::Job.Patterns(1);
    EXPECT_EQ(a.Pattern_Codes(14), 0.0f);
    EXPECT_EQ(a.Pattern_Codes(15), 1.0f);
    EXPECT_EQ(a.Bkg_Pos(3), 35.5f);
    EXPECT_EQ(a.Nba, 10);
  }
  {  // splines of 4 points refused at OK, nothing stored; 3 points to splines refused at the switch
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = background_run(
        s, "button 1030\nbutton 1125\nset 1200 4\nselect 1198 2\nbutton 1\nanswer ok\nbutton 2\nbutton 1\n", ten_points,
        &before);
    EXPECT_EQ(count_of(log, "You need 5 points as minimum"), 1) << log;
    EXPECT_EQ(count_of(log, "A cubic-spline background needs at least 6 points: Nba -4"), 1) << log;
    EXPECT_EQ(count_of(log, "You need 6"), 0) << log;
    EXPECT_EQ(refine::Job.Patterns(1).Nba, 10);
    EXPECT_EQ(refine::Job.Patterns(1).Bkg_Sign, 1);
  }
  {  // a height left empty: refused; Cancel then keeps the position and
     // the heights typed before and after it, and the count as it was
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = background_run(s,
                                           "button 1030\nbutton 1125\ncell 1201 1 2 25.5\ncell 1201 2 3 \"\"\n"
                                           "cell 1201 2 4 77.25\nbutton 1\nanswer ok\nbutton 2\nbutton 1\n",
                                           ten_points, &before);
    EXPECT_EQ(count_of(log, "Some fields are undefined"), 1) << log;
    const refine::Refine_Pattern_Type& a = refine::Job.Patterns(1);
    EXPECT_EQ(a.Bkg_Pos(2), 25.5f);
    EXPECT_EQ(a.Pattern_Values(13 + 3), before.Patterns(1).Pattern_Values(13 + 3));
    EXPECT_EQ(a.Pattern_Values(13 + 4), 77.25f);
    EXPECT_EQ(a.Nba, 10);
  }
}

// Six points on a cubic spline (Nba -6).
void six_spline_points() {
  ten_points();
  refine::Job.Patterns(1).Nba = 6;
  refine::Job.Patterns(1).Bkg_Sign = -1;
}

// A spline is stored as Nba = -n and -2 .. -5 are other backgrounds: OK
// stores a spline of 6 points or more, and refuses fewer saying what the
// code would be; the switch to splines asks for 5 as before.
TEST(QuillboxBackground, SplinesOfFewerThanSixPointsAreNotStored) {
  struct Case {
    bool spline_job;
    const char* script;
    const char* switch_box;  // the switch's refusal, or nullptr
    const char* ok_box;      // OK's refusal, or nullptr
    int stored;              // Signed_Nba afterwards
  } cases[] = {
      {true, "set 1200 5\nbutton 1\nanswer ok\nbutton 2\n", nullptr,
       "A cubic-spline background needs at least 6 points: Nba -5 is the 24-coefficient Chebychev polynomial.", -6},
      {true, "set 1200 7\ncell 1201 1 7 70\ncell 1201 2 7 407\nbutton 1\n", nullptr, nullptr, -7},
      {false, "set 1200 5\nselect 1198 2\nbutton 1\nanswer ok\nbutton 2\n", nullptr,
       "A cubic-spline background needs at least 6 points: Nba -5 is the 24-coefficient Chebychev polynomial.", 10},
      {false, "set 1200 4\nselect 1198 2\nanswer ok\nbutton 1\nanswer ok\nbutton 2\n", "You need 5 points as minimum",
       "A cubic-spline background needs at least 6 points: Nba -4 is the 18-coefficient Fourier-cosine series.", 10},
      {false, "set 1200 3\nselect 1198 2\nanswer ok\nbutton 1\nanswer ok\nbutton 2\n", "You need 5 points as minimum",
       "A cubic-spline background needs at least 6 points: Nba -3 is the 12-coefficient polynomial.", 10},
      {false, "set 1200 6\nselect 1198 2\nbutton 1\n", nullptr, nullptr, -6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = background_run(s, std::string("button 1030\nbutton 1125\n") + c.script + "button 1\n",
                                           c.spline_job ? six_spline_points : ten_points, &before);
    EXPECT_EQ(count_of(log, "You need 5 points as minimum"), c.switch_box ? 1 : 0) << log;
    EXPECT_EQ(count_of(log, c.ok_box ? c.ok_box : "A cubic-spline background needs"), c.ok_box ? 1 : 0) << log;
    EXPECT_EQ(Signed_Nba(1), c.stored) << log;
    if (c.ok_box) {  // the positions are the job's still
      for (int i = 1; i <= 6; ++i) EXPECT_EQ(refine::Job.Patterns(1).Bkg_Pos(i), before.Patterns(1).Bkg_Pos(i));
    }
  }
}

// Rows a spline gains keep the codewords the job holds for their heights.
TEST(QuillboxBackground, RowsAddedToASplineKeepTheirCodewords) {
  struct Case {
    const char* script;
    float stored7, stored8;
  } cases[] = {
      {"set 1200 8\ncell 1201 1 7 70\ncell 1201 2 7 407\ncell 1201 1 8 80\ncell 1201 2 8 408\n", 71.0f, -81.0f},
      {"set 1200 7\nset 1200 8\ncell 1201 1 7 70\ncell 1201 2 7 407\ncell 1201 1 8 80\ncell 1201 2 8 408\n",
       71.0f, -81.0f},
      // fewer rows first, then more: the rows given back keep theirs too
      {"set 1200 4\nset 1200 8\ncell 1201 1 5 50\ncell 1201 2 5 405\ncell 1201 1 6 60\ncell 1201 2 6 406\n"
       "cell 1201 1 7 70\ncell 1201 2 7 407\ncell 1201 1 8 80\ncell 1201 2 8 408\n",
       71.0f, -81.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Editor_Scratch s;
    background_run(s, std::string("button 1030\nbutton 1125\n") + c.script + "button 1\nbutton 1\n", [] {
      six_spline_points();
      refine::Job.Patterns(1).Pattern_Codes(13 + 5) = 51.0f;
      refine::Job.Patterns(1).Pattern_Codes(13 + 7) = 71.0f;
      refine::Job.Patterns(1).Pattern_Codes(13 + 8) = -81.0f;
    });
    EXPECT_EQ(Signed_Nba(1), -8);
    EXPECT_EQ(refine::Job.Patterns(1).Pattern_Values(13 + 7), 407.0f);
    EXPECT_EQ(refine::Job.Patterns(1).Pattern_Codes(13 + 5), 51.0f);
    EXPECT_EQ(refine::Job.Patterns(1).Pattern_Codes(13 + 7), c.stored7);
    EXPECT_EQ(refine::Job.Patterns(1).Pattern_Codes(13 + 8), c.stored8);
  }
}

// In linear interpolation OK stores each height's code as its box alone,
// exactly 1.0 or 0, whatever parameter number it held; cubic splines keep
// the codes as they are.
TEST(QuillboxBackground, LinearPointsStoreTheirBoxesAsOneOrZero) {
  struct Case {
    float code2, code3;
    const char* script;
    float stored2, stored3;
  } cases[] = {{251.0f, 251.0f, "", 1.0f, 1.0f},
               {-251.5f, 31.0f, "", 1.0f, 1.0f},
               {251.0f, 0.0f, "cellcheck 1201 3 3 1\n", 1.0f, 1.0f},
               {251.0f, 251.0f, "cellcheck 1201 3 2 0\n", 0.0f, 1.0f},
               {251.0f, 251.0f, "button 1343\nbutton 1342\n", 1.0f, 1.0f},
               {251.0f, 251.0f, "set 1200 10\nselect 1198 2\n", 251.0f, 251.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Editor_Scratch s;
    background_run(s, std::string("button 1030\nbutton 1125\n") + c.script + "button 1\nbutton 1\n", [&c] {
      ten_points();
      refine::Job.Patterns(1).Pattern_Codes(15) = c.code2;
      refine::Job.Patterns(1).Pattern_Codes(16) = c.code3;
    });
    EXPECT_EQ(refine::Job.Patterns(1).Pattern_Codes(15), c.stored2);
    EXPECT_EQ(refine::Job.Patterns(1).Pattern_Codes(16), c.stored3);
  }
}

// A switch to splines refused for too few points says so once: the focus
// then leaving the radio buttons asks nothing again.
TEST(QuillboxBackground, ARefusedSwitchToSplinesSaysSoOnce) {
  Editor_Scratch s;
  const std::string log = background_run(
      s, "button 1030\nbutton 1125\nset 1200 4\nselect 1198 2\nanswer ok\ncell 1201 2 1 5\nbutton 2\nbutton 2\n",
      ten_points);
  EXPECT_EQ(count_of(log, "You need 5 points as minimum"), 1) << log;
}

// Back from splines to linear interpolation the heights are coloured by
// their boxes alone: the shared point 1 (red when the dialog opens) blue.
TEST(QuillboxBackground, BackToLinearTheHeightsFollowTheirBoxes) {
  Editor_Scratch s;
  const std::string log =
      background_run(s, "button 1030\nbutton 1125\nselect 1198 2\nset 1200 10\nselect 1198 1\nbutton 2\nbutton 2\n", ten_points);
  const size_t at = log.find("<< select 1198 1");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string after = log.substr(at);
  EXPECT_NE(after.find(" 1201 cell-colours 2 1 text=16711680 "), std::string::npos) << after;
  EXPECT_NE(after.find(" 1201 cell-colours 2 2 text=0 "), std::string::npos) << after;
  EXPECT_EQ(after.find("text=255 "), std::string::npos) << after;
}

TEST(QuillboxBackground, APointTooFarForItsFieldIsStoredAndWrittenWhole) {
  // a position of 1e15 is wider than the field of the points' lines: stored,
  // and the job written holds it whole (no stars), so that it reads back
  Editor_Scratch s;
  const std::string log = background_run(s, "button 1030\nbutton 1125\ncell 1201 1 1 1e15\nbutton 1\nbutton 1\n",
                                         ten_points);
  EXPECT_EQ(count_of(log, "do not fit the control file"), 0) << log;
  EXPECT_FLOAT_EQ(refine::Job.Patterns(1).Bkg_Pos(1), 1.0e15f);
  std::string text, reason;
  ASSERT_TRUE(Job_File_Text(text, reason)) << reason;
  EXPECT_EQ(text.find("****"), std::string::npos);
  EXPECT_NE(text.find(" 999999986991104"), std::string::npos) << text;  // 1e15 as a float holds it
}

TEST(QuillboxBackground, AnImportFillsTheDialogAndOnlyOkStoresIt) {
  for (const char* last : {"button 2\n", "button 1\n"}) {
    SCOPED_TRACE(last);
    Editor_Scratch s;
    s.write("picked.bgr", std::string("! points\n") + "5 400\n10 401\n20 402\n40 403\n80 404\n120 405\n160 406\n");
    refine::Job_Model_Type before;
    background_run(s, std::string("button 1030\nbutton 1125\nbutton 1506\nfile picked.bgr\n") + last + "button 1\n",
                   ten_points, &before);
    const refine::Refine_Pattern_Type& a = refine::Job.Patterns(1);
    if (std::string(last) == "button 2\n") {
      EXPECT_TRUE(a == before.Patterns(1));  // Cancel: the import is gone
    } else {
      EXPECT_EQ(a.Nba, 7);
      EXPECT_EQ(a.Bkg_Sign, 1);
      EXPECT_EQ(a.Bkg_Pos(7), 160.0f);
      EXPECT_EQ(a.Pattern_Values(20), 406.0f);
      EXPECT_EQ(a.Pattern_Codes(14), 0.0f);  // the file's points are fixed
    }
  }
}

// The import's file dialog starts at the last folder of the file dialogs
// (the settings' at start-up), not at the job's: "/*.bgr" when it is blank.
TEST(QuillboxBackground, TheImportStartsInTheLastFolder) {
  for (const bool blank : {true, false}) {
    SCOPED_TRACE(blank);
    Editor_Scratch s;
    const std::string last = (s.dir / "elsewhere").string();
    s.settings(blank ? "  LastDirectory = \n" : "  LastDirectory = " + last + "\n");
    const std::string log =
        background_run(s, "button 1030\nbutton 1125\nbutton 1506\nanswer cancel\nbutton 2\nbutton 2\n", ten_points);
    const std::string start = " start=\"" + (blank ? std::string() : last) + "/*.bgr\"";
    EXPECT_NE(log.find("title=\"Importing Background File\""), std::string::npos) << log;
    EXPECT_NE(log.find(start), std::string::npos) << log;
  }
}

}  // namespace quillbox_background_test
}  // namespace quillbox
