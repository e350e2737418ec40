// Codeword arithmetic, status and colours of the value-and-code cells, on a
// small job and a grid of the recording backend.
#include <gtest/gtest.h>

#include <cmath>

#include "quillbox_codes.h"
#include "quillbox_refinement_test_job.h"

namespace quillbox {
namespace quillbox_codes_test {

namespace gui = korv::gui;

TEST(QuillboxCodes, ComposeAndSplitFollowTheCodewordConvention) {
  EXPECT_FLOAT_EQ(Compose_Codeword(4, -0.5f), -40.5f);
  EXPECT_EQ(Compose_Codeword(0, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(Compose_Codeword(12, 1.0f), 121.0f);
  struct Case {
    float w;
    int n;
    float m;
  } cases[] = {{-21.5f, 2, -1.5f}, {29.6f, 2, 9.6f}, {121.0f, 12, 1.0f}, {0.5f, 0, 0.5f}, {-9.99f, 0, -9.99f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    int n = -1;
    float m = 0.0f;
    Split_Codeword(c.w, n, m);
    EXPECT_EQ(n, c.n);  // floor: 29.6 is parameter 2, not 3
    EXPECT_NEAR(m, c.m, 1e-5f);
    EXPECT_NEAR(Compose_Codeword(n, m), c.w, 1e-5f);
  }
}

TEST(QuillboxCodes, StatusTellsFixedRefinedAndShared) {
  test::make_small_job();
  // 31.0 (an atom of phase 1) and -30.5 (a pattern value) share parameter 3
  refine::Job.Atoms(1).Codes(1) = 31.0f;
  refine::Job.Patterns(1).Pattern_Codes(1) = -30.5f;
  refine::Job.Patterns(1).Phase(2).Params.Codes(1) = 51.0f;
  refine::Job.Phases(2).Nvk = 1;
  refine::Job.Phases(2).Kvec_Codes(1, 2) = 61.0f;
  refine::Job.Atoms(5).Codes(3) = 60.5f;  // phase 2's second atom shares with the k-vector
  Count_Job_Codes();
  struct Case {
    float w;
    const char* status;
    int sharers;
  } cases[] = {{0.0005f, "fixed", -1}, {0.0f, "fixed", -1}, {0.9995f, "refin", -1}, {-1.0f, "refin", -1},
               {5.0f, "refin", -1},    {31.0f, "refco", 1},  {-30.5f, "refco", 1},  {51.0f, "refin", 0},
               {61.0f, "refco", 1},    {71.0f, "refin", -1}, {-2.0f, "refin", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    EXPECT_EQ(Code_Status(c.w), c.status);
    EXPECT_EQ(Count_Code_Sharers(c.w), c.sharers);  // 71.0: no codeword of the job carries 7
  }
  // one of the pair fixed, the histogram made again: the other is alone
  refine::Job.Patterns(1).Pattern_Codes(1) = 0.0f;
  Count_Job_Codes();
  EXPECT_EQ(Code_Status(31.0f), "refin");
  EXPECT_EQ(Count_Code_Sharers(31.0f), 0);
}

TEST(QuillboxCodes, CellsShowTheStatusColourAndTheBox) {
  test::make_small_job();
  refine::Job.Atoms(1).Codes(1) = 31.0f;
  refine::Job.Atoms(2).Codes(1) = -30.5f;
  Count_Job_Codes();
  test::open_grid_dialog();
  Grid_Put_Value_Code(901, 1, 1, 0.25f, Code_Status(31.0f), "(f10.5)");
  Grid_Put_Value_Code(901, 3, 1, 0.5f, Code_Status(11.0f), "(f10.5)");
  Grid_Put_Value_Code(901, 1, 2, 0.75f, Code_Status(0.0f), "(f10.5)");
  EXPECT_EQ(test::cell(1, 1).text_colour, 255);       // red
  EXPECT_EQ(test::cell(3, 1).text_colour, 16711680);  // blue
  EXPECT_EQ(test::cell(1, 2).text_colour, 0);
  EXPECT_EQ(test::cell(1, 1).back_colour, -1);
  EXPECT_EQ(test::cell(1, 1).text, "0.25000");
  EXPECT_EQ(test::cell(2, 1).text, "1");
  EXPECT_EQ(test::cell(4, 1).text, "1");
  EXPECT_EQ(test::cell(2, 2).text, "0");
  // once -30.5 is fixed, 31.0 shows blue at the next fill
  refine::Job.Atoms(2).Codes(1) = 0.0f;
  Count_Job_Codes();
  Grid_Put_Value_Code(901, 1, 1, 0.25f, Code_Status(31.0f), "(f10.5)");
  EXPECT_EQ(test::cell(1, 1).text_colour, 16711680);
  gui::finish_gui();
}

TEST(QuillboxCodes, ReadingTheBoxKeepsARefinedCodeword) {
  test::make_small_job();
  test::open_grid_dialog();
  struct Case {
    float before;
    int box;
    float after;
  } cases[] = {{0.0f, 1, 1.0f}, {0.0005f, 1, 1.0f}, {21.0f, 1, 21.0f}, {5.0f, 1, 5.0f},
               {-40.5f, 1, -40.5f}, {21.0f, 0, 0.0f}, {1.0f, 0, 0.0f}, {0.0f, 0, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    gui::grid_put_cell_check(901, 2, 1, c.box);
    float w = c.before;
    Grid_Get_Code(901, 2, 1, w);
    EXPECT_EQ(w, c.after);
  }
  gui::finish_gui();
}

TEST(QuillboxCodes, AClickOnABoxColoursItsValueAndNothingElseDoes) {
  test::make_small_job();
  Count_Job_Codes();
  test::open_grid_dialog();
  Grid_Put_Value_Code(901, 1, 1, 0.5f, "fixed", "(f10.5)");
  Grid_Put_Value_Code(901, 3, 1, 0.75f, "refin", "(f10.5)");
  gui::Message m;
  m.kind = gui::MessageKind::FieldChanged;
  m.dialog = 900;
  m.value1 = m.value2 = 901;
  // the box of row 1 set: the value turns blue
  // the same cell left and entered: a box set or cleared where the focus is
  auto in_cell = [&m](int column, int row) {
    m.column = m.entered_column = column;
    m.row = m.entered_row = row;
  };
  gui::grid_put_cell_check(901, 2, 1, 1);
  in_cell(2, 1);
  Cell_Code = 0.0f;
  Grid_Code_Toggled(m, 2, "(f10.5)");
  EXPECT_EQ(test::cell(1, 1).text_colour, 16711680);
  EXPECT_EQ(Cell_Code, 1.0f);
  // a click into a value cell changes nothing
  gui::grid_put_cell_check(901, 4, 1, 0);
  in_cell(3, 1);
  Grid_Code_Toggled(m, 2, "(f10.5)");
  EXPECT_EQ(test::cell(3, 1).text_colour, 16711680);
  // a move into the box of column 4 from another cell changes nothing either
  m.column = 2;
  m.entered_column = 4;
  Grid_Code_Toggled(m, 2, "(f10.5)");
  EXPECT_EQ(test::cell(3, 1).text_colour, 16711680);
  EXPECT_EQ(Cell_Code, 1.0f);
  // nor a move into the grid from another field
  m.value1 = 1;
  in_cell(4, 1);
  Grid_Code_Toggled(m, 2, "(f10.5)");
  EXPECT_EQ(test::cell(3, 1).text_colour, 16711680);
  // the box of column 4 cleared where the focus is: black
  m.value1 = 901;
  Grid_Code_Toggled(m, 2, "(f10.5)");
  EXPECT_EQ(test::cell(3, 1).text_colour, 0);
  EXPECT_EQ(Cell_Code, 0.0f);
  // a value cell without a number is left as typed
  gui::grid_put_cell(901, 1, 2, "abc");
  gui::grid_put_cell_check(901, 2, 2, 1);
  in_cell(2, 2);
  Grid_Code_Toggled(m, 2, "(f10.5)");
  EXPECT_EQ(test::cell(1, 2).text, "abc");
  EXPECT_EQ(test::cell(1, 2).text_colour, -1);
  gui::finish_gui();
}

}  // namespace quillbox_codes_test
}  // namespace quillbox
