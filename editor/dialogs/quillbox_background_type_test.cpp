// The background type and excluded regions dialogs on the LaMnO3 job's
// pattern (Chebyshev background, Nba -5; two excluded regions, 0-4 and
// 165.15-180): OK untouched, the table of models with the counts of points
// kept, the Fourier window, Browse, and the regions' count and cells.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "korv_text.h"
#include "quillbox_background_type.h"
#include "quillbox_job_dialogs.h"
#include "quillbox_dialogs_test_run.h"
#include "quillbox_test_session.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_background_type_test {

using test::count_of;
using test::Editor_Scratch;

std::string background_run(Editor_Scratch& s, int button, const std::string& script,
                           const std::function<void()>& set = {}, refine::Job_Model_Type* before = nullptr) {
  return test::Dialog_Test_Run(s, "button 1004\nbutton " + std::to_string(button) + "\n", script, "button 2\n", set, before);
}

refine::Refine_Pattern_Type& pattern() { return refine::Job.Patterns(1); }
int signed_nba() { return pattern().Nba * pattern().Bkg_Sign; }
void set_signed_nba(int n) {
  pattern().Nba = std::abs(n);
  pattern().Bkg_Sign = n < 0 ? -1 : 1;
}

TEST(QuillboxBackgroundType, TheModelsAndTheirSignedCounts) {
  const int nba[] = {0, -3, -1, -4, -2, 1};
  for (int e = 1; e <= 6; ++e) {
    EXPECT_EQ(Background_Nba(e, 7), nba[e - 1]);
    EXPECT_EQ(Background_Entry(nba[e - 1]), e);
  }
  EXPECT_EQ(Background_Entry(-5), 9);
  EXPECT_EQ(Background_Entry(12), 7);
  EXPECT_EQ(Background_Entry(-12), 8);
  EXPECT_EQ(Background_Nba(7, 12), 12);
  EXPECT_EQ(Background_Nba(7, 0), 10);
  EXPECT_EQ(Background_Nba(8, -12), -12);
  EXPECT_EQ(Background_Nba(8, -4), -10);
  EXPECT_EQ(Background_Nba(9, 0), -5);
}

TEST(QuillboxBackgroundType, OkUntouchedKeepsTheModelAndTheFile) {
  for (int nba : {-5, 12, -12, 0, -2}) {
    SCOPED_TRACE(nba);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    background_run(s, 1133, "button 1\n", [nba] { if (nba != -5) set_signed_nba(nba); }, &before);
    EXPECT_TRUE(refine::Job == before);
  }
  // the signed Nba -5 written back: the file as an unedited save writes it
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  Install_Job_Dialogs();
  s.run("button 1004\nbutton 1133\nbutton 1\nbutton 1134\nbutton 1\nbutton 1\nmenu 40008\nclose\n", {"lamno3"});
  EXPECT_EQ(s.read("lamno3.pcr"), test::Saved_Unedited("lamno3.pcr"));
}

TEST(QuillboxBackgroundType, ChoicesAreStoredOnOk) {
  struct Case {
    const char* name;
    int nba_before;
    const char* script;
    int nba;
  } cases[] = {
      {"points from polynomial", 0, "select 1067 7\nbutton 1\n", 10},
      {"points kept", 12, "select 1067 7\nbutton 1\n", 12},
      {"splines from cosine", -4, "select 1067 8\nbutton 1\n", -10},
      {"chebyshev", 0, "select 1067 9\nbutton 1\n", -5},
      {"file", -5, "select 1067 6\nbutton 1\n", 1},
      {"cancel", -5, "select 1067 1\nbutton 2\n", -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    background_run(s, 1133, c.script, [c] { set_signed_nba(c.nba_before); });
    EXPECT_EQ(signed_nba(), c.nba);
  }
  // Fourier filtering: the window field opens and is stored with the model
  Editor_Scratch s;
  const std::string log = background_run(s, 1133, "select 1067 5\nset 1112 250.5\nset 1180 12.5\nbutton 1\n");
  EXPECT_EQ(signed_nba(), -2);
  EXPECT_FLOAT_EQ(pattern().FWINDOW, 250.5f);
  EXPECT_FLOAT_EQ(pattern().Bkpos, 12.5f);
  EXPECT_EQ(count_of(log, "(refused)"), 0) << log;
  // the window is a spinner of step 0.5: 250.00 and two steps up is 251
  Editor_Scratch t;
  const std::string spun = background_run(t, 1133, "select 1067 5\nset 1112 250\nspin 1112 up\nspin 1112 up\nbutton 1\n");
  EXPECT_EQ(count_of(spun, "(refused)"), 0) << spun;
  EXPECT_FLOAT_EQ(pattern().FWINDOW, 251.0f);
  // a field that holds no number keeps its value, and OK stores the rest
  struct Blank {
    const char* script;
    int nba;
  } blanks[] = {
      {"select 1067 5\nbutton 1\n", -2},  // the window field opened blank
      {"set 1180 x\nselect 1067 9\nbutton 1\n", -5},
  };
  for (const Blank& b : blanks) {
    SCOPED_TRACE(b.script);
    Editor_Scratch u;
    refine::Job_Model_Type before;
    const std::string log = background_run(u, 1133, b.script, {}, &before);
    EXPECT_EQ(count_of(log, "Some fields are undefined"), 0) << log;
    EXPECT_EQ(signed_nba(), b.nba);
    EXPECT_FLOAT_EQ(pattern().FWINDOW, before.Patterns(1).FWINDOW);
    EXPECT_FLOAT_EQ(pattern().Bkpos, before.Patterns(1).Bkpos);
  }
}

// Browse: a name without a "." takes ".bac"; each Browse blanks the name
// first, so a cancelled one leaves it blank.
TEST(QuillboxBackgroundType, BrowseShowsTheFileAndACancelBlanksIt) {
  Editor_Scratch s;
  s.write("bkg.bac", "");
  const std::string log = background_run(s, 1133,
                                         "select 1067 6\nfield 1067 1178\nbutton 1105\nfile bkg\nanswer yes\n"
                                         "button 1105\nanswer cancel\nbutton 1\n");
  const size_t shown = log.find("dialog-field 3 1178 = \"bkg.bac\"");
  EXPECT_NE(shown, std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 3 1178 = \"\"", log.find("<< button 1105", shown)), std::string::npos) << log;
  EXPECT_EQ(signed_nba(), 1);
}

TEST(QuillboxExcludedRegions, CountAndCells) {
  {
    // untouched: the model as it was (165.15 shown as 165.15 and kept)
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = background_run(s, 1134, "button 1\n", {}, &before);
    EXPECT_TRUE(refine::Job == before);
    EXPECT_NE(log.find("Exclude Regions: Pattern  1"), std::string::npos) << log;
    EXPECT_NE(log.find("\"Region 2\""), std::string::npos);
  }
  {
    // two more rows, empty: refused; filled: stored
    Editor_Scratch s;
    const std::string log = background_run(
        s, 1134,
        "set 1181 4\nfield 1181 1182\nbutton 1\nanswer ok\ncell 1182 1 3 20\ncell 1182 2 3 22.5\ncell 1182 1 4 "
        "30\ncell 1182 2 4 31\nbutton 1\n");
    EXPECT_EQ(count_of(log, "Cells are undefined. Please check it!"), 1) << log;
    EXPECT_EQ(pattern().Nex, 4);
    EXPECT_FLOAT_EQ(pattern().LowT(2), 165.15f);
    EXPECT_FLOAT_EQ(pattern().HighT(3), 22.5f);
    EXPECT_FLOAT_EQ(pattern().LowT(4), 30.0f);
  }
  {
    // refused and then cancelled: the new count and the limits read before
    // the empty cell stay (the lower limits first, the upper ones only when
    // every lower one reads)
    struct Case {
      const char* name;
      const char* cells;
      int nex;
      float low3, high3, low4;  // NaN: as the job held it
    } cases[] = {
        {"row 3 empty", "set 1181 3\nfield 1181 1182\n", 3, NAN, NAN, NAN},
        {"a lower limit empty", "set 1181 4\nfield 1181 1182\ncell 1182 1 3 20\ncell 1182 2 3 22.5\n", 4, 20.0f, NAN,
         NAN},
        {"an upper limit empty",
         "set 1181 4\nfield 1181 1182\ncell 1182 1 3 20\ncell 1182 1 4 30\ncell 1182 2 3 22.5\n", 4, 20.0f, 22.5f,
         30.0f},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Editor_Scratch s;
      refine::Job_Model_Type before;
      const std::string log =
          background_run(s, 1134, std::string(c.cells) + "button 1\nanswer ok\n", {}, &before);
      EXPECT_EQ(count_of(log, "Cells are undefined. Please check it!"), 1) << log;
      const refine::Refine_Pattern_Type& was = before.Patterns(1);
      EXPECT_EQ(pattern().Nex, c.nex);
      EXPECT_FLOAT_EQ(pattern().LowT(2), 165.15f);
      EXPECT_FLOAT_EQ(pattern().HighT(2), 180.0f);
      EXPECT_FLOAT_EQ(pattern().LowT(3), std::isnan(c.low3) ? was.LowT(3) : c.low3);
      EXPECT_FLOAT_EQ(pattern().HighT(3), std::isnan(c.high3) ? was.HighT(3) : c.high3);
      EXPECT_FLOAT_EQ(pattern().LowT(4), std::isnan(c.low4) ? was.LowT(4) : c.low4);
    }
  }
  {
    // 0 regions; and the count reaches the model's 30
    Editor_Scratch s;
    background_run(s, 1134, "set 1181 0\nbutton 1\n");
    EXPECT_EQ(pattern().Nex, 0);
    Editor_Scratch t;
    std::string script = "set 1181 30\nfield 1181 1182\n";
    for (int k = 3; k <= 30; ++k)
      script += "cell 1182 1 " + std::to_string(k) + " " + std::to_string(k) + "\ncell 1182 2 " + std::to_string(k) +
                " " + std::to_string(k) + ".5\n";
    background_run(t, 1134, script + "button 1\n");
    EXPECT_EQ(pattern().Nex, 30);
    EXPECT_FLOAT_EQ(pattern().HighT(30), 30.5f);
  }
}

}  // namespace quillbox_background_type_test
}  // namespace quillbox
