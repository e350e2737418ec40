// The sequential-refinement summary (.seq): blocks, quantity names and
// values of a two-phase series, the file order, a block still being written,
// and the selection dialog answered by script.
#include "curvidex_generic_seq.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_test_dir.h"
#include "korv_gui.h"
#include "korv_test_files.h"

namespace curvidex_generic_seq_test {

using namespace curvidex;
namespace gui = korv::gui;

const std::string Two_Phase = std::string(CURVIDEX_GENERIC_DATA) + "/two_phase.seq";
const std::string File_Order = std::string(CURVIDEX_GENERIC_DATA) + "/file_order.seq";

struct SeqFile : curvidex_test_dir::Plotter_Test {
  void begin(const std::string& script) {
    ASSERT_NO_FATAL_FAILURE(start_plotter(script, CURVIDEX_RES));
    Generic_Graph = Generic_Graph_Type{};
  }
};

// Three complete blocks of two phases; the fourth stops after its phase lines.
TEST_F(SeqFile, NamesAndCompleteBlocksOfATwoPhaseSeries) {
  ASSERT_NO_FATAL_FAILURE(begin(""));
  Generic_Graph_Type g;
  Seq_Layout layout;
  std::string message;
  ASSERT_TRUE(Scan_SEQ(Two_Phase, true, g, layout, message)) << message;
  EXPECT_EQ(layout.numpar, 2);
  EXPECT_EQ(layout.nphase, 2);
  ASSERT_EQ(g.Seq_Block_Table.size(), 3u) << "the block being written is left out";
  EXPECT_EQ(g.Seq_Block_Table[1].first, 15);
  EXPECT_EQ(g.Seq_Block_Table[1].second, 28);
  EXPECT_EQ(g.title, "lamno3_001.dat");
  const std::vector<std::string> names = {"Temperature/File Order", "Global Chi**2", "R_Bragg(%)", "Unit_Cell_Volume",
                                          "Weight_Fraction", "Scale", "Zero"};
  EXPECT_EQ(g.quantity_names, names) << "only the first phase's three; the parameters after all phase lines";
  EXPECT_EQ(g.sel_x, (std::vector<int>{1, 0, 0, 0, 0, 0, 0}));
  // Volume against temperature, with its deviation; Scale as a second curve.
  g.sel_y = {0, 0, 0, 1, 0, 1, 0};
  g.sel_e = {0, 0, 0, 1, 0, 0, 0};
  g.sel_l = {0, 0, 0, 1, 0, 1, 0};
  Fill_SEQ_Curves(g, layout);
  ASSERT_EQ(g.nplots, 2);
  EXPECT_EQ(g.npts[0], 3);
  EXPECT_EQ(g.npts[39], 3);
  const float T[3] = {10, 100, 300}, V[3] = {243.10f, 243.52f, 244.93f};
  for (int b = 1; b <= 3; ++b) {
    EXPECT_FLOAT_EQ(g.X(b, 1), T[b - 1]);
    EXPECT_FLOAT_EQ(g.X(b, 2), T[b - 1]);
    EXPECT_FLOAT_EQ(g.Y(b, 1), V[b - 1]);
    EXPECT_FLOAT_EQ(g.S(b, 1), 0.02f);
    EXPECT_FLOAT_EQ(g.Y(b, 2), 0.0125f + 0.0001f * b);
  }
  EXPECT_EQ(g.legend_text[0], "Unit_Cell_Volume");
  EXPECT_TRUE(g.errbar[0]);
  EXPECT_FALSE(g.errbar[1]);
  EXPECT_TRUE(g.legend[1]);
}

// A middle block short of its last parameter line reads on into the next
// block's lines and stays; only the unfinished last block is left out.
TEST_F(SeqFile, AShortMiddleBlockStaysAndReadsOn) {
  ASSERT_NO_FATAL_FAILURE(begin(""));
  std::vector<std::string> lines = korv::test::read_lines(Two_Phase);
  ASSERT_GT(lines.size(), 28u);
  lines.erase(lines.begin() + 27);  // the Zero line of block 2
  korv::test::write_lines("short_middle.seq", lines);
  Generic_Graph_Type g;
  Seq_Layout layout;
  std::string message;
  ASSERT_TRUE(Scan_SEQ("short_middle.seq", true, g, layout, message)) << message;
  ASSERT_EQ(g.Seq_Block_Table.size(), 3u);
  EXPECT_EQ(g.Seq_Block_Table[1].second, 27);
  EXPECT_EQ(g.Seq_Block_Table[2].first, 28);
  g.sel_y = {0, 0, 0, 1, 0, 1, 0};
  Fill_SEQ_Curves(g, layout);
  ASSERT_EQ(g.nplots, 2);
  const float T[3] = {10, 100, 300}, V[3] = {243.10f, 243.52f, 244.93f};
  for (int b = 1; b <= 3; ++b) {
    EXPECT_FLOAT_EQ(g.X(b, 1), T[b - 1]);
    EXPECT_FLOAT_EQ(g.Y(b, 1), V[b - 1]);
    EXPECT_FLOAT_EQ(g.Y(b, 2), 0.0125f + 0.0001f * b);
  }
}

// PARVAL's third word 0.0000: the run number is the abscissa.  No Y tick
// plots quantity 4; no X tick takes quantity 1; chi-squared has no deviation.
TEST_F(SeqFile, FileOrderAndTheDefaults) {
  ASSERT_NO_FATAL_FAILURE(begin(""));
  Generic_Graph_Type g;
  Seq_Layout layout;
  std::string message;
  ASSERT_TRUE(Scan_SEQ(File_Order, true, g, layout, message)) << message;
  g.sel_x.assign(g.sel_x.size(), 0);
  Fill_SEQ_Curves(g, layout);
  ASSERT_EQ(g.nplots, 1);
  EXPECT_EQ(g.legend_text[0], "Unit_Cell_Volume");
  EXPECT_FLOAT_EQ(g.X(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(g.X(2, 1), 2.0f);
  EXPECT_FLOAT_EQ(g.Y(2, 1), 245.0f);
  g.sel_y = {0, 1, 0, 0, 0, 0};
  Fill_SEQ_Curves(g, layout);
  EXPECT_FLOAT_EQ(g.Y(2, 1), 4.0f);
  EXPECT_FLOAT_EQ(g.S(2, 1), 0.0f);
}

TEST_F(SeqFile, ErrorsWithTheirTexts) {
  ASSERT_NO_FATAL_FAILURE(begin(""));
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"a line\nanother\n", "No Sequential Blocks were found!"},
      {"NEW_REFINEMENT x\nNUMPAR 1 2\nN_PATT 1\nNPHASE 1\n", "Error reading the number of Parameters!"},
      {"NEW_REFINEMENT x\nNUMPAR 1\nN_PATT\nNPHASE 1\n", "Error reading the number of Patterns!"},
      {"NEW_REFINEMENT x\nNUMPAR 1\nN_PATT 1\nNPHASE a\n", "Error reading the number of Phases!"},
      {"new_ref x\nNUMPAR 1\nN_PATT 1\nNPHASE 1\nPARVAL 1 2 1\nGLOBAL_CHI_2 2\n 1 R_Bragg(%): 4 3 9\n", "Error reading the Phase Parameters!"},
      {"NEW_REFINEMENT x\nNUMPAR 1\nN_PATT 1\nNPHASE 1\nPARVAL 1 2 1\nGLOBAL_CHI_2 2\n 1 R: 4 3\n 1 V: 4 3\n 1 W: 4 3\n"
       " 1 Scale 2\n",
       "Error reading the Plot Parameters!"},
  };
  for (const auto& c : cases) {
    korv::test::write_file("t.seq", c.text);
    Generic_Graph_Type g;
    Seq_Layout layout;
    std::string message;
    EXPECT_FALSE(Scan_SEQ("t.seq", true, g, layout, message)) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
  }
  Generic_Graph_Type g;
  Seq_Layout layout;
  std::string message;
  EXPECT_FALSE(Scan_SEQ("absent.seq", true, g, layout, message));
  EXPECT_EQ(message, "No lines could be read");
  // A reload keeps the lines held, but a file gone or emptied since has none.
  korv::test::write_file("held.seq", korv::test::read_file(Two_Phase));
  ASSERT_TRUE(Scan_SEQ("held.seq", true, g, layout, message)) << message;
  for (const bool gone : {false, true}) {
    if (gone) std::filesystem::remove("held.seq");
    else korv::test::write_file("held.seq", "");
    EXPECT_FALSE(Scan_SEQ("held.seq", false, g, layout, message)) << gone;
    EXPECT_EQ(message, "No lines could be read") << gone;
  }
}

// The dialog: a second X tick clears the first, the user's title, Histogram;
// a reload uses the lines held (the file has grown since) and keeps the title.
TEST_F(SeqFile, SelectionDialogAndReload) {
  ASSERT_NO_FATAL_FAILURE(begin(
      "cellcheck 1633 1 2 1\n"  // the chi-squared as abscissa: quantity 1 cleared
      "cellcheck 1634 1 6 1\n"
      "cellcheck 1634 5 6 1\n"
      "set 1635 My series\n"
      "select 1638 2\n"
      "button 1\n"
      "button 1\n"    // the reload: as it stands
      "button 2\n"));  // a cancel
  korv::test::write_file("s.seq", korv::test::read_file(Two_Phase));
  int failure = -1;
  Read_SEQ_File("s.seq", true, failure);
  ASSERT_EQ(failure, 0) << gui::recording_log();
  Generic_Graph_Type& g = Generic_Graph;
  EXPECT_EQ(g.sel_x, (std::vector<int>{0, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(g.plot_kind, "histo");
  EXPECT_EQ(g.title, "My series");
  ASSERT_EQ(g.nplots, 1);
  EXPECT_EQ(g.legend_text[0], "Scale");
  EXPECT_TRUE(g.legend[0]);
  EXPECT_FLOAT_EQ(g.X(3, 1), 1.74f);
  // The run goes on: a complete fourth block on disk, not in the lines held.
  korv::test::write_file("s.seq", korv::test::read_file(Two_Phase) + korv::test::read_file(Two_Phase));
  Read_SEQ_File("s.seq", false, failure);
  ASSERT_EQ(failure, 0);
  EXPECT_EQ(g.title, "My series");
  EXPECT_EQ(g.npts[0], 3);
  // Cancelled: failure, the model as it was.
  Read_SEQ_File("s.seq", true, failure);
  EXPECT_EQ(failure, 1);
  EXPECT_EQ(g.npts[0], 3);
  EXPECT_EQ(g.title, "My series");
}

// The X grid's rule acts on a box changed in place only: the focus moving
// into another row, from the Y grid or from another X cell, leaves the
// abscissa ticked; a second tick clears the first; clicking the ticked box
// leaves none.
TEST_F(SeqFile, TheAbscissaFollowsTheBoxesChangedNotTheFocus) {
  const struct {
    const char* script;
    std::vector<int> x;
  } cases[] = {
      {"cellcheck 1634 1 6 1\ncellcheck 1633 1 3 0\n", {1, 0, 0, 0, 0, 0, 0}},  // Y grid, then X row 3 entered
      {"cellcheck 1633 1 4 0\ncellcheck 1633 1 2 0\n", {1, 0, 0, 0, 0, 0, 0}},  // from X cell to X cell
      {"cellcheck 1633 1 3 1\n", {0, 0, 1, 0, 0, 0, 0}},
      {"cellcheck 1633 1 1 0\n", {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_NO_FATAL_FAILURE(begin(std::string(c.script) + "button 1\n"));
    korv::test::write_file("s.seq", korv::test::read_file(Two_Phase));
    int failure = -1;
    Read_SEQ_File("s.seq", true, failure);
    ASSERT_EQ(failure, 0) << gui::recording_log();
    EXPECT_EQ(Generic_Graph.sel_x, c.x) << gui::recording_log();
  }
}

// Forty-one quantities ticked as curves: the 41st is refused with a box and
// its tick undone, so forty curves are drawn.
TEST_F(SeqFile, AFortyFirstCurveIsRefused) {
  std::string text = "NEW_REFINEMENT many\nNUMPAR    40\nN_PATT     1\nNPHASE     1\nPARVAL     1     10.0000        1\n"
                     "GLOBAL_CHI_2       1.00000\n     1         R_Bragg(%):     4.0     3.0\n"
                     "     1   Unit_Cell_Volume:   243.1     0.02\n     1    Weight_Fraction:   100.0     0.0\n";
  for (int p = 1; p <= 40; ++p) text += "  " + std::to_string(p) + "  P" + std::to_string(p) + "  " + std::to_string(p) + ".5  0.1\n";
  korv::test::write_file("many.seq", text);
  std::string script;
  for (int r = 1; r <= 41; ++r) script += "cellcheck 1634 1 " + std::to_string(r) + " 1\n";
  script += "answer ok\nbutton 1\n";
  ASSERT_NO_FATAL_FAILURE(begin(script));
  int failure = -1;
  Read_SEQ_File("many.seq", true, failure);
  ASSERT_EQ(failure, 0) << gui::recording_log();
  EXPECT_NE(gui::recording_log().find("Maximum number of curves attained!"), std::string::npos);
  EXPECT_EQ(Generic_Graph.nplots, 40);
  EXPECT_EQ(Generic_Graph.sel_y[40], 0) << "the 41st tick undone";
  EXPECT_EQ(Generic_Graph.legend_text[39], "P35");
}

}  // namespace curvidex_generic_seq_test
