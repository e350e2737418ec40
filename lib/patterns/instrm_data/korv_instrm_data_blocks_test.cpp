/*
 * Tests the counting, indexing and reading of numor blocks on a fixture file and on short lists of
 * lines built in place, then the measuring of files on disk. The tests follow the order that the
 * code needs: count, index, then read with the line numbers found. The readers answer through
 * module buffers and an error pair, so after a call the tests look at Block_Text, Block_Reals,
 * Block_Ints, their counts and the flag. Several checks depend on what an earlier call left there,
 * so the calls cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "korv_instrm_data.h"
#include "korv_structure_files_lines.h"
#include "korv_test_files.h"
#include "korv_text.h"


namespace korv_instrm_data_blocks_test {
using namespace korv;

Array1<std::string> lines_of(std::initializer_list<std::string> l) {
  // The array counts from 1, so the positions in a list are the line numbers used in the calls and
  // in the error messages.
  Array1<std::string> a(static_cast<int>(l.size()));
  int i = 0;
  for (const auto& s : l) a(++i) = s;
  return a;
}

Array1<std::string> fixture(const std::string& name) {
  File_Lines_Type f;
  Load_File_Lines(std::string(KORV_TEST_DATA_DIR) + "/" + name, f);
  // A fixture that cannot be loaded is reported here by name; the test then goes on with whatever
  // lines there are.
  EXPECT_FALSE(StructFiles_Error_Flag) << name;
  return f.line;
}

std::string msg() { return std::string(trimmed(InstrmData_Error_Message)); }

// Five fields of 16 columns, a full F line. Value k is k + 0.5, so a value in the wrong place
// shows at once.
const std::string F5_1 = "  1.50000000E+00  2.50000000E+00  3.50000000E+00  4.50000000E+00  5.50000000E+00";
const std::string F5_2 = "  6.50000000E+00  7.50000000E+00  8.50000000E+00  9.50000000E+00  1.05000000E+01";

// The hand-written file: R (1-3), A (4-8), F (9-14), I (15-18), J (19-22),
// V (23-25).
TEST(InstrmDataBlocks, CountsAndIndexOfAFile) {
  Array1<std::string> l = fixture("blocks.num");
  ASSERT_EQ(l.size(), 25);
  Count_Blocks(l, l.size());
  // The counts stand in the order R, A, S, F, I, J, V; the 0 is the S block that this file lacks.
  EXPECT_EQ(Block_Counts, (Vec<int, 7>{{1, 1, 0, 1, 1, 1, 1}}));
  Index_Blocks(l, l.size());
  struct Case { int kind, first, last; };
  for (Case c : {Case{Block_R, 1, 3}, Case{Block_A, 4, 8}, Case{Block_F, 9, 14}, Case{Block_I, 15, 18},
                 Case{Block_J, 19, 22}, Case{Block_V, 23, 25}}) {
    EXPECT_EQ(Block_Index(c.kind, 1, 1), c.first) << c.kind;
    EXPECT_EQ(Block_Index(c.kind, 1, 2), c.last) << c.kind;
  }
  // Other kinds make the table one block wide, so the S entries exist and must be 0 rather than be
  // left out.
  EXPECT_EQ(Block_Index(Block_S, 1, 1), 0);
  EXPECT_EQ(Block_Index(Block_S, 1, 2), 0);
}

TEST(InstrmDataBlocks, ReadsEveryBlockOfAFile) {
  Array1<std::string> l = fixture("blocks.num");
  Count_Blocks(l, l.size());
  Index_Blocks(l, l.size());

  // Starting from -1 shows that the reader really set the values, as neither result can be -1.
  int numor = -1, v3 = -1;
  Read_Block_R(l, Block_Index(Block_R, 1, 1), Block_Index(Block_R, 1, 2), numor, v3);
  EXPECT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(numor, 4711);
  EXPECT_EQ(v3, 3);
  ASSERT_EQ(N_Block_Text, 1);
  EXPECT_EQ(Block_Text(1), fixed_text("Run 4711 of a powder diffractometer", 80));

  Read_Block_F(l, 9, 14);
  EXPECT_FALSE(InstrmData_Error_Flag) << msg();
  ASSERT_EQ(N_Block_Reals, 12);
  ASSERT_EQ(Block_Reals.size(), 12);
  for (int k = 1; k <= 12; ++k) EXPECT_FLOAT_EQ(Block_Reals(k), k + 0.5f) << k;
  EXPECT_EQ(Block_Text(1), fixed_text("Reals of the run", 80));

  Read_Block_I(l, 15, 18);
  ASSERT_EQ(N_Block_Ints, 20);
  for (int k = 1; k <= 20; ++k) EXPECT_EQ(Block_Ints(k), k);
  // The F block read before left one text line. This block announces none, so a 0 proves that the
  // text was released.
  EXPECT_EQ(N_Block_Text, 0);

  Read_Block_J(l, 19, 22);
  // Nine values at 8 a line leave 9 - 16 + 8 = 1 for the last line. The buffer held 20 integers
  // before and must now hold 9.
  ASSERT_EQ(N_Block_Ints, 9);
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(Block_Ints(k), 100 + k);

  Read_Block_V(l, 23, 25);
  ASSERT_EQ(N_Block_Text, 2);
  EXPECT_EQ(Block_Text(1), fixed_text("free text one", 80));
  EXPECT_EQ(Block_Text(2), fixed_text("free text two", 80));
}

// n = 100 characters take ceil(100/80) = 2 lines, each followed by a line
// feed; the first 80 characters are the first line.
TEST(InstrmDataBlocks, TextOfAnABlock) {
  Array1<std::string> l = fixture("blocks.num");
  int n = 0;
  std::string text;
  // An empty string asks for the whole text: 2 lines of 80 characters with a line feed behind
  // each, 162 characters for an n of 100.
  Read_Block_A(l, 4, 8, n, text);
  EXPECT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(n, 100);
  EXPECT_EQ(text, fixed_text("Mn3O4 at 2 K, first part of the title", 80) + "\n" + fixed_text("second part", 80) + "\n");
  // The filler shows that old content is overwritten. With 80 characters to fill, the result stops
  // just before the first line feed, while n still reports 100.
  std::string first80(80, '#');
  Read_Block_A(l, 4, 8, n, first80);
  EXPECT_EQ(first80, fixed_text("Mn3O4 at 2 K, first part of the title", 80));
  ASSERT_EQ(N_Block_Text, 1);
  EXPECT_EQ(Block_Text(1), fixed_text("Title block", 80));
}

// Every data line but the last is full; the last carries n - 5 ceil(n/5) + 5
// values and nothing beyond the n-th is stored.
TEST(InstrmDataBlocks, ValuesPerLineOfValueBlocks) {
  struct Case {
    const char* what;
    Array1<std::string> lines;
    int kind;
    // Floats serve for the integer blocks as well, since whole numbers this small are exact in a
    // float.
    std::vector<float> expected;
  };
  // The second case has 12 reals announced on two lines: the second line is the last of the block,
  // so two of its three values count, and 7 values are followed by 5 zeros. In the third, the
  // first line is not the last, and the limit of n = 3 stops it. Without a decimal point,
  // 150000000 is read with 8 decimals as 1.5 and -25000000 as -0.25.
  std::vector<Case> cases = {
      {"F 12 on three lines", lines_of({"FFFFFFFFFF", "      12       0", F5_1, F5_2, "  1.15000000E+01  1.25000000E+01"}),
       Block_F, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f, 10.5f, 11.5f, 12.5f}},
      {"F 12 on two lines", lines_of({"FFFFFFFFFF", "      12       0", F5_1, "  6.50000000E+00  7.50000000E+00  8.50000000E+00"}),
       Block_F, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 0, 0, 0, 0, 0}},
      {"F 3 with more lines than values", lines_of({"FFFFFFFFFF", "       3       0", F5_1, F5_2}),
       Block_F, {1.5f, 2.5f, 3.5f}},
      {"F without decimal point: last 8 digits decimals", lines_of({"FFFFFFFFFF", "       2       0", "       150000000       -25000000"}),
       Block_F, {1.5f, -0.25f}},
      {"I 20 on two lines", lines_of({"IIIIIIIIII", "      20", "       1       2       3       4       5       6       7       8       9      10",
                                      "      11      12      13      14      15      16      17      18      19      20"}),
       Block_I, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {"I blank field reads 0", lines_of({"IIIIIIIIII", "       3       0", "       7               9"}), Block_I, {7, 0, 9}},
      // blanks inside a numeric field count as nothing: "   1 2  " is 12
      {"I blanks inside fields", lines_of({"IIIIIIIIII", "       2       0", "   1 2   -  3   "}), Block_I, {12, -3}},
      {"J 10 on two lines", lines_of({"JJJJJJJJJJ", "      10       0", "         1         2         3         4         5         6         7         8",
                                      "         9        10"}),
       Block_J, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"F announced, no data line", lines_of({"FFFFFFFFFF", "       2       0"}), Block_F, {0, 0}},
  };
  for (const Case& c : cases) {
    int last = c.lines.size();
    if (c.kind == Block_F) Read_Block_F(c.lines, 1, last);
    if (c.kind == Block_I) Read_Block_I(c.lines, 1, last);
    if (c.kind == Block_J) Read_Block_J(c.lines, 1, last);
    EXPECT_FALSE(InstrmData_Error_Flag) << c.what << ": " << msg();
    int n = c.kind == Block_F ? N_Block_Reals : N_Block_Ints;
    // Stops here on a wrong count, because the loop below uses n to index the expected values.
    ASSERT_EQ(n, static_cast<int>(c.expected.size())) << c.what;
    for (int k = 1; k <= n; ++k) {
      float v = c.kind == Block_F ? Block_Reals(k) : static_cast<float>(Block_Ints(k));
      EXPECT_FLOAT_EQ(v, c.expected[static_cast<size_t>(k - 1)]) << c.what << " value " << k;
    }
  }
}

TEST(InstrmDataBlocks, HeaderLinesAndOccurrences) {
  // Two R headers only: the first ends before the second, the second on the
  // last line; nine R and a blank is no header.
  Array1<std::string> l = lines_of({"RRRRRRRRRR", "       1       0", "RRRRRRRRRRtrailing text", "       2       0",
                                    "RRRRRRRRR ", "last line"});
  Count_Blocks(l, l.size());
  EXPECT_EQ(Block_Counts, (Vec<int, 7>{{2, 0, 0, 0, 0, 0, 0}}));
  Index_Blocks(l, l.size());
  // The second extent is the largest count of any kind, here the two R blocks.
  EXPECT_EQ(Block_Index.extent(2), 2);
  EXPECT_EQ(Block_Index(Block_R, 1, 1), 1);
  EXPECT_EQ(Block_Index(Block_R, 1, 2), 2);
  EXPECT_EQ(Block_Index(Block_R, 2, 1), 3);
  EXPECT_EQ(Block_Index(Block_R, 2, 2), 6);
  EXPECT_EQ(Block_Header_Kind("RRRRRRRRR "), 0);
  EXPECT_EQ(Block_Header_Kind("JJJJJJJJJJ"), Block_J);

  // Frames in S blocks: three occurrences, each up to the next header.
  Array1<std::string> s = lines_of({"RRRRRRRRRR", "       5       0", "SSSSSSSSSS", "x", "SSSSSSSSSS", "y", "z",
                                    "FFFFFFFFFF", "       0       0", "SSSSSSSSSS"});
  Count_Blocks(s, s.size());
  EXPECT_EQ(Block_Counts, (Vec<int, 7>{{1, 0, 3, 1, 0, 0, 0}}));
  Index_Blocks(s, s.size());
  EXPECT_EQ(Block_Index(Block_S, 1, 1), 3);
  EXPECT_EQ(Block_Index(Block_S, 1, 2), 4);
  EXPECT_EQ(Block_Index(Block_S, 2, 1), 5);
  EXPECT_EQ(Block_Index(Block_S, 2, 2), 7);
  EXPECT_EQ(Block_Index(Block_S, 3, 1), 10);
  EXPECT_EQ(Block_Index(Block_S, 3, 2), 10);
  EXPECT_EQ(Block_Index(Block_F, 1, 1), 8);
  EXPECT_EQ(Block_Index(Block_F, 1, 2), 9);

  Array1<std::string> none = lines_of({"no block", "here"});
  Count_Blocks(none, none.size());
  Index_Blocks(none, none.size());
  // The table still held the blocks of the list before; with all counts 0 it has to be emptied,
  // not just left alone.
  EXPECT_TRUE(Block_Index.empty());
}

TEST(InstrmDataBlocks, SBlockFields) {
  // The fifth field, 1, announces the frame text. It shows up as one line in Block_Text and not
  // among the returned numbers.
  Array1<std::string> l = lines_of({"SSSSSSSSSS", "      11      12      13      14       1      16", "frame text"});
  int s1, s2, s3, s4, s6;
  Read_Block_S(l, 1, 3, s1, s2, s3, s4, s6);
  EXPECT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(s1, 11);
  EXPECT_EQ(s2, 12);
  EXPECT_EQ(s3, 13);
  EXPECT_EQ(s4, 14);
  EXPECT_EQ(s6, 16);
  ASSERT_EQ(N_Block_Text, 1);
  EXPECT_EQ(Block_Text(1), fixed_text("frame text", 80));
}

TEST(InstrmDataBlocks, FailuresOfBlockReaders) {
  Array1<std::string> l = fixture("blocks.num");
  int a = 0, b = 0, c = 0, d = 0, e = 0;
  std::string text;
  struct Case {
    const char* what;
    // The call is stored and run later. The lambdas refer to the local variables and line lists of
    // this test, which outlive the table.
    std::function<void()> read;
    std::string message;
  };
  Array1<std::string> short_r = lines_of({"RRRRRRRRRR", "      10       3", "only one text line", "FFFFFFFFFF"});
  Array1<std::string> short_a = lines_of({"AAAAAAAAAA", "      10       2", "one"});
  // The fifth field asks for two text lines in a block that ends with its count line.
  Array1<std::string> short_s = lines_of({"SSSSSSSSSS", "       1       2       3       4       2       6"});
  // The count starts with a valid digit, so the test fails if a reader stops at the first
  // character that is no digit and accepts what came before.
  Array1<std::string> bad_count = lines_of({"IIIIIIIIII", "      2x       0", "       1       2"});
  Array1<std::string> bad_value = lines_of({"IIIIIIIIII", "       2       0", "       1     abc"});
  Array1<std::string> bad_real = lines_of({"FFFFFFFFFF", "       1       0", "    not a number"});
  // The first real is good and the second is not: one bad field must refuse the whole block.
  Array1<std::string> inf_real = lines_of({"FFFFFFFFFF", "       2       0", "  4.75000000E+01            -Inf"});
  Array1<std::string> nan_real = lines_of({"FFFFFFFFFF", "       1       0", "             NaN"});
  std::vector<Case> cases = {
      {"F read at an R header", [&] { Read_Block_F(l, 1, 3); }, " A bad Block F-Type has been found"},
      {"I read at a block absent from the file", [&] { Read_Block_I(l, 0, 0); }, " A bad Block I-Type has been found"},
      {"J past the list", [&] { Read_Block_J(l, 26, 26); }, " A bad Block J-Type has been found"},
      {"A at an F header", [&] { Read_Block_A(l, 9, 14, a, text); }, " A bad Block A-Type has been found"},
      {"S at an F header", [&] { Read_Block_S(l, 9, 14, a, b, c, d, e); }, " A bad Block S-Type has been found"},
      {"R at an I header", [&] { Read_Block_R(l, 15, 18, a, b); }, " A bad Block R-Type has been found"},
      {"V at a J header", [&] { Read_Block_V(l, 19, 22); }, " A bad Block V-Type has been found"},
      {"R ends before its text", [&] { Read_Block_R(short_r, 1, 3, a, b); }, "  Impossible to read a line for this block!"},
      {"A ends before its text", [&] { Read_Block_A(short_a, 1, 3, a, text); }, " Impossible to read a line for this block!"},
      {"S ends before its text", [&] { Read_Block_S(short_s, 1, 2, a, b, c, d, e); }, " Impossible to read a line for this block!"},
      {"count line not a number", [&] { Read_Block_I(bad_count, 1, 3); }, " A bad number has been found in a Block I-Type (line 2)"},
      {"value not a number", [&] { Read_Block_I(bad_value, 1, 3); }, " A bad number has been found in a Block I-Type (line 3)"},
      {"real not a number", [&] { Read_Block_F(bad_real, 1, 3); }, " A bad number has been found in a Block F-Type (line 3)"},
      // a temperature of -Inf was written into the pattern files
      {"real of -Inf", [&] { Read_Block_F(inf_real, 1, 3); }, " A bad number has been found in a Block F-Type (line 3)"},
      {"real of NaN", [&] { Read_Block_F(nan_real, 1, 3); }, " A bad number has been found in a Block F-Type (line 3)"},
  };
  for (const Case& cs : cases) {
    // A good read before each case clears the flag, so that the error seen afterwards can come
    // from this case alone.
    Read_Block_F(l, 9, 14);  // fills the buffers first
    ASSERT_FALSE(InstrmData_Error_Flag);
    cs.read();
    EXPECT_TRUE(InstrmData_Error_Flag) << cs.what;
    // The message is kept at a fixed length of 150 characters, so the expected text is padded
    // before the two are compared.
    EXPECT_EQ(InstrmData_Error_Message, fixed_text(cs.message, 150)) << cs.what;
    EXPECT_EQ(InstrmData_Error_Message.size(), 150u);
  }
  // Counts of text lines that no file holds (the largest of the I8 field,
  // a damaged numor): no more lines are kept than the file has, the A block
  // refused as short.
  for (const std::string count : {"      3199999999", "      31 2844444"}) {
    // In fields of 8 columns the first string reads as 31 values and 99999999 text lines, the
    // second as 31 and 2844444.
    SCOPED_TRACE(count);
    Array1<std::string> huge_i = lines_of({"IIIIIIIIII", count, "       1       2"});
    Read_Block_I(huge_i, 1, 3);
    EXPECT_LE(N_Block_Text, huge_i.size());
    EXPECT_EQ(Block_Text.size(), N_Block_Text);
    Array1<std::string> huge_a = lines_of({"AAAAAAAAAA", count, "one", "two"});
    Read_Block_A(huge_a, 1, 4, a, text);
    EXPECT_TRUE(InstrmData_Error_Flag);
    EXPECT_EQ(msg(), " Impossible to read a line for this block!");
    EXPECT_LE(N_Block_Text, huge_a.size());
  }
  // A header of the wrong kind leaves the block's buffers empty.
  Read_Block_F(l, 1, 3);
  EXPECT_EQ(N_Block_Reals, 0);
  EXPECT_TRUE(Block_Reals.empty());
  EXPECT_EQ(N_Block_Text, 0);
  // What was read of the text lines before the block ended is kept.
  Read_Block_R(short_r, 1, 3, a, b);
  // The number was stored before the text failed. N_Block_Text is the announced 3, although one
  // line alone was there to copy.
  EXPECT_EQ(a, 10);
  ASSERT_EQ(N_Block_Text, 3);
  EXPECT_EQ(Block_Text(1), fixed_text("only one text line", 80));
  // A block reader that succeeds clears the flag, not the message.
  Read_Block_F(l, 9, 14);
  EXPECT_FALSE(InstrmData_Error_Flag);
  // The text is that of the failed R read above, still standing beside a cleared flag.
  EXPECT_EQ(msg(), "  Impossible to read a line for this block!");
}

TEST(InstrmDataBlocks, NumorStructureOfAFile) {
  int h = -1, f = -1;
  Get_Numor_Structure(std::string(KORV_TEST_DATA_DIR) + "/frames.num", h, f);
  EXPECT_FALSE(InstrmData_Error_Flag) << msg();
  // Three lines stand before the first S header; that header and the three lines after it make a
  // frame of four.
  EXPECT_EQ(h, 3);
  EXPECT_EQ(f, 4);
  // Three ways to fail: the S header opens the file, so there is no header part; the S header is
  // the last line, so the frame is empty; there is no S header at all.
  test::write_file("structure_no_header.num", "SSSSSSSSSS\n       1\nframe\n");
  test::write_file("structure_no_frame.num", "RRRRRRRRRR\n       1\nSSSSSSSSSS\n");
  test::write_file("structure_no_s.num", "RRRRRRRRRR\n       1\n");
  struct Case { std::string file, message; int header, frame; };
  // The numbers are checked on failure too. The second and third cases both count two header lines
  // and keep the starting frame count of 1, and a missing file leaves the starting values 0 and 1.
  for (const Case& c : {Case{"structure_no_header.num", " structure_no_header.num has no header.", 0, 1},
                        Case{"structure_no_frame.num", " structure_no_frame.num has no frame.", 2, 1},
                        Case{"structure_no_s.num", " structure_no_s.num has no frame.", 2, 1},
                        Case{"structure_missing.num", " The file structure_missing.num does not exist.", 0, 1}}) {
    // The blanks added to the name must be trimmed before the file is opened and before the name
    // goes into the message.
    Get_Numor_Structure(c.file + "   ", h, f);
    EXPECT_TRUE(InstrmData_Error_Flag) << c.file;
    EXPECT_EQ(msg(), trimmed(c.message)) << c.file;
    EXPECT_EQ(h, c.header) << c.file;
    EXPECT_EQ(f, c.frame) << c.file;
  }
  init_err_instrmdata();
  EXPECT_FALSE(InstrmData_Error_Flag);
  // Unlike the block readers, this call blanks the message as well as clearing the flag.
  EXPECT_EQ(InstrmData_Error_Message, std::string(150, ' '));
}

}  // namespace korv_instrm_data_blocks_test
