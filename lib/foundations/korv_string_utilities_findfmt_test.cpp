#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {
namespace korv_string_utilities_findfmt_test {

const std::string kLine1 = " => Please check your input file at line:      1 !";

// FindFMT on a given line (Lun < 1) after init_findfmt(); FMTstring of `width`.
std::string find_on(std::string& line, std::string_view fields, size_t width = 128) {
  init_findfmt();
  std::string f(width, ' ');
  FindFMT(0, line, fields, f);
  return f;
}

// The message lines in use, and a check that the others are blank.
std::vector<std::string> messages() {
  std::vector<std::string> v;
  for (int k = 1; k <= FindFMT_Messages.nlines; ++k) v.push_back(FindFMT_Messages.txt(k));
  for (int k = FindFMT_Messages.nlines + 1; k <= 5; ++k)
    EXPECT_EQ(FindFMT_Messages.txt(k), std::string(132, ' ')) << "stale line " << k;
  return v;
}

std::vector<std::string> padded(const std::vector<std::string>& lines) {
  std::vector<std::string> v;
  for (const std::string& s : lines) v.push_back(fixed_text(s, 132));
  return v;
}

// ---------------------------------------------------------------- message table

TEST(FindFMTTable, FifteenEntriesOf48Characters) {
  const char* texts[] = {
      "FindFMT: data line RUNTIME read error nber:",
      "FindFMT: End of file !",
      "FindFMT: no error",
      "FindFMT: empty format descriptor (0 field) !",
      "FindFMT: data string, read error !",
      "FindFMT: integer field found real !",
      "FindFMT: begged dot, sign or 'e' character !",
      "FindFMT: invalid character in an integer field !",
      "FindFMT: invalid field in format descriptor !",
      "FindFMT: invalid character in a numeric field !",
      "FindFMT: 0 character in current field !",
      "FindFMT: format string length exceeded !",
      "FindFMT: separator missing !",
      "FindFMT: incomplete E or D format !",
      "FindFMT: incomplete number !",
  };
  for (int code = -2; code <= 12; ++code) {
    const std::string t = findfmt_error_text(code);
    EXPECT_EQ(t.size(), 48u);
    EXPECT_EQ(t, fixed_text(texts[code + 2], 48)) << code;
  }
  EXPECT_EQ(findfmt_error_text(-150), findfmt_error_text(-2));
}

// ---------------------------------------------------------------- formats built

TEST(FindFMT, BuildsFormatOfEachLine) {
  struct Case {
    std::string line;
    const char* fields;
    const char* format;
  };
  const Case cases[] = {
      {"  12  3.5 abc", "IF5", "(i4,f5.0,tr1,a3)"},
      {"3 4", "III", "(i1,i2,i1)"},               // missing item read past the end
      {"1 2 3", "II", "(i1,i2)"},                 // extra item ignored
      {"12-5", "II", "(i2,i2)"},                  // the sign begins the next item
      {"12 5", "II", "(i2,i2)"},
      {"abc", "2", "(a2)"},                       // word cut at its maximum
      {"1.0E 2.0", "FF", "(f4.0,f4.0)"},          // exponent digits not required
      {"abc", "3I", "(a3,i1)"},
      {"x", "1F2", "(a1,f1.0,tr1,a2)"},
      {"7", "IIF", "(i1,i1,f1.0)"},
      {"1.5e-3 -2", "FI", "(f6.0,i3)"},
      {"  -7  +3.25E+02", "IF", "(i4,f11.0)"},
      {"1 2.5D-3", "fF", "(f1.0,f7.0)"},          // lower-case letters, D exponent
      {"label  1", "8i", "(a5,i3)"},
      {"  a  b", "11", "(tr2,a1,tr2,a1)"},
      {"word 12", "CI", "(a4,i3)"},
      {"abcdefghijklmnop 1", "E", "(a14)"},
      {"1" + std::string(120, ' ') + "w", "I1", "(i1,tr120,a1)"},   // more than 99 blanks
      {"1" + std::string(150, ' ') + "5", "II", "(i1,i151)"},
      {"--5", "I", "(i3)"},                       // signs before the number
      {"1 +-5", "II", "(i1,i4)"},
  };
  for (const Case& c : cases) {
    std::string line = fixed_text(c.line, 200);
    const std::string f = find_on(line, c.fields);
    EXPECT_EQ(FindFMT_Error_Code, 0) << c.line << " / " << c.fields;
    EXPECT_EQ(f, fixed_text(c.format, 128)) << c.line << " / " << c.fields;
    EXPECT_EQ(FindFMT_Messages.nlines, 0) << c.line;
  }
}

TEST(FindFMT, TabsBeforeAnItemAreBlanks) {
  struct Case {
    const char* line;
    const char* fields;
    const char* format;
    const char* line_after;   // numeric items: the tabs before them become blanks
  };
  const Case cases[] = {
      {"12\t\t5", "II", "(i2,i3)", "12  5"},
      {"1\t\t-4", "II", "(i1,i4)", "1  -4"},
      {"ab\t12", "2I", "(a2,i3)", "ab 12"},
      {"ab\tcd", "22", "(a2,tr1,a2)", "ab\tcd"},     // the separator of a text item
      {"ab \t7", "2I", "(a2,i3)", "ab  7"},
  };
  for (const Case& c : cases) {
    std::string line = fixed_text(c.line, 40);
    const std::string f = find_on(line, c.fields);
    EXPECT_EQ(FindFMT_Error_Code, 0) << c.line;
    EXPECT_EQ(f, fixed_text(c.format, 128)) << c.line;
    EXPECT_EQ(line, fixed_text(c.line_after, 40)) << c.line;
  }
}

TEST(FindFMT, TabWhereAnItemShouldStartIsAnEmptyField) {
  // A data line opening with a tab gives an empty numeric field without
  // message lines; a tab where a word should start (after the separator,
  // or in column 1) is a text field of no characters, reported with a
  // caret under the tab.
  struct Case {
    const char* line;
    const char* fields;
    int nlines;   // message lines made
    int caret;    // column of the caret in the quoted line (0: none)
  };
  const Case cases[] = {
      {"\t12\t3.5", "IF", 0, 0},
      {"\t\t-4", "I", 0, 0},
      {"ab\t\tcd", "22", 4, 4},
      {"ab\t", "22", 4, 4},
      {"\tSi 4", "2I", 4, 1},
      {"12 \tabc", "I3", 4, 4},
  };
  for (const Case& c : cases) {
    std::string line = fixed_text(c.line, 40);
    find_on(line, c.fields);
    EXPECT_EQ(FindFMT_Error_Code, 8) << c.line;
    ASSERT_EQ(FindFMT_Messages.nlines, c.nlines) << c.line;
    if (c.nlines == 0) continue;
    EXPECT_EQ(FindFMT_Messages.txt(1), fixed_text(" FindFMT: 0 character in current field !", 132)) << c.line;
    EXPECT_EQ(FindFMT_Messages.txt(3).find('^'), static_cast<size_t>(c.caret + 1)) << c.line;
    EXPECT_EQ(FindFMT_Messages.txt(4), fixed_text(kLine1, 132)) << c.line;
  }
}

// ---------------------------------------------------------------- codes

TEST(FindFMT, NumericRulesGiveCodeAndPosition) {
  struct Case {
    const char* line;
    const char* fields;
    int code;
    int caret;   // column of the caret in the quoted line (0: no error)
  };
  const Case cases[] = {
      {"1.5", "I", 3, 2},
      {"5.", "I", 3, 2},
      {"1.5.2", "F", 4, 4},
      {"1ee5", "F", 4, 3},
      {"1e+-5", "F", 4, 4},
      {"+-5", "F", 0, 0},        // any number of signs before the number
      {"--5", "I", 0, 0},
      {"1 +-5", "II", 0, 0},
      {"--", "I", 0, 0},
      {"+- 5", "F", 12, 3},
      {"e5", "I", 5, 1},
      {"e5", "F", 11, 1},
      {"-e5", "F", 11, 2},
      {"1-e5", "FF", 11, 3},
      {"12,5", "II", 7, 3},
      {"12ab", "I", 7, 3},
      {"1 x", "II", 7, 3},
      {"- 5", "F", 12, 2},
      {"+ 5", "I", 12, 2},
      {"12 \t-\t5", "II", 12, 6},
      {"1e-", "F", 0, 0},        // the end of the line ends the item, after a sign too
      {"5 -", "II", 0, 0},
      {"-", "F", 0, 0},
      {"abc 5", "2I", 10, 3},
      {"5x", "1I", 7, 2},        // after column 1 no separator is needed
      {"1.5e3", "F", 0, 0},
      {".5", "F", 0, 0},
      {"-.5", "F", 0, 0},
      {"1-5", "F", 0, 0},
  };
  for (const Case& c : cases) {
    std::string line = fixed_text(c.line, 40);
    find_on(line, c.fields);
    EXPECT_EQ(FindFMT_Error_Code, c.code) << c.line << " / " << c.fields;
    if (c.code == 0) continue;
    ASSERT_GE(FindFMT_Messages.nlines, 3) << c.line;
    const std::string& caret = FindFMT_Messages.txt(3);
    // The quoted line begins " '": column k of the line is column k + 2.
    EXPECT_EQ(caret.find('^'), static_cast<size_t>(c.caret + 1)) << c.line << " [" << caret << "]";
  }
}

TEST(FindFMT, MessageLinesOfEachCode) {
  struct Case {
    const char* line;
    const char* fields;
    size_t width;   // of FMTstring
    int code;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"  12", "   ", 64, 1, {" FindFMT: empty format descriptor (0 field) !", " '  12'", kLine1}},
      {"1.5", "I", 64, 3, {" FindFMT: integer field found real !", " '1.5'", " --^", kLine1}},
      {"1.5.2", "F", 64, 4, {" FindFMT: begged dot, sign or 'e' character !", " '1.5.2'", " ----^", kLine1}},
      {"e5", "I", 64, 5, {" FindFMT: invalid character in an integer field !", " 'e5'", "  ^----", kLine1}},
      {"12 5", "IX", 64, 6, {" FindFMT: invalid field in format descriptor !", " '12 5'", " --^", kLine1}},
      {"12,5", "II", 64, 7, {" FindFMT: invalid character in a numeric field !", " '12,5'", " ---^", kLine1}},
      {"12 34", "II", 6, 9, {" FindFMT: format string length exceeded !", " '12 34'", " ------^", kLine1}},
      {"abc 5", "2I", 64, 10, {" FindFMT: separator missing !", " 'abc 5'", " ---^", kLine1}},
      {"e5", "F", 64, 11, {" FindFMT: incomplete E or D format !", " 'e5'", "  ^----", kLine1}},
      {"- 5", "F", 64, 12, {" FindFMT: incomplete number !", " '- 5'", " --^", kLine1}},
  };
  for (const Case& c : cases) {
    std::string line = fixed_text(c.line, 80);
    find_on(line, c.fields, c.width);
    EXPECT_EQ(FindFMT_Error_Code, c.code) << c.line;
    EXPECT_EQ(messages(), padded(c.lines)) << c.line;
  }
  // A numeric item of which no character is taken (a blank line) gives
  // code 8 with no message lines.
  init_findfmt();
  std::string blank = fixed_text("", 80);
  find_on(blank, "F");
  EXPECT_EQ(FindFMT_Error_Code, 8);
  EXPECT_EQ(FindFMT_Messages.nlines, 0);
}

TEST(FindFMT, ReadFailureReportsStatus) {
  init_findfmt(41);
  ASSERT_EQ(io::open_unit_memory(31), 0);   // write-only: every read fails
  std::string line = fixed_text("previous", 20);
  std::string f(64, ' ');
  FindFMT(31, line, "II", f);
  EXPECT_EQ(FindFMT_Error_Code, -100 - io::io_wrong_direction);
  EXPECT_EQ(messages(), padded({" FindFMT: data line RUNTIME read error nber:  11", " 'previous'",
                                " => Please check your input file at line:     42 !"}));
  io::close_unit(31);
}

TEST(FindFMTErr, FirstLineOfEveryKindOfCode) {
  struct Case {
    int code;
    const char* first;
  };
  const Case cases[] = {
      {2, " FindFMT: data string, read error !"},
      {-102, " FindFMT: data line RUNTIME read error nber:   2"},
      {-2, " FindFMT: data line RUNTIME read error nber: -98"},
      {13, " FMT decode error number:13"},
      {100, " FMT decode error number:**"},
  };
  for (const Case& c : cases) {
    FindFMT_Error_Code = c.code;
    findfmt_err("1 2", 0);
    EXPECT_EQ(messages(), padded({c.first, " '1 2'"})) << c.code;
  }
  FindFMT_Error_Code = 0;
}

TEST(FindFMTErr, LongLinesAndTheCaret) {
  // A line of m characters with the faulty character x in column m.
  auto line_of = [](int m) { return "1" + std::string(static_cast<size_t>(m - 2), ' ') + "x"; };
  {
    std::string line = fixed_text(line_of(129), 256);   // longest quoted line
    find_on(line, "II");
    EXPECT_EQ(FindFMT_Error_Code, 7);
    const auto m = messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[1], " '" + line_of(129) + "'");
    EXPECT_EQ(m[2], fixed_text(" " + std::string(129, '-') + "^", 132));
  }
  {
    std::string line = fixed_text(line_of(130), 256);   // shown without quotes
    find_on(line, "II");
    const auto m = messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[1], fixed_text(" " + line_of(130), 132));
    EXPECT_EQ(m[2], fixed_text(" " + std::string(129, '-') + "^", 132));
  }
  {
    // 200 characters, error in column 150: the line cut at 132 characters.
    std::string text = line_of(150) + std::string(50, 'y');
    std::string line = fixed_text(text, 256);
    find_on(line, "II");
    EXPECT_EQ(FindFMT_Error_Code, 7);
    const auto m = messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[1], " " + text.substr(0, 131));
    EXPECT_EQ(m[3], fixed_text(kLine1, 132));
  }
}

TEST(FindFMT, EachFailureStartsItsMessagesAfresh) {
  std::string bad = fixed_text("12,5", 40);
  find_on(bad, "II");
  ASSERT_EQ(FindFMT_Messages.nlines, 4);

  const std::vector<std::string> failure = messages();

  // End of file after the failure: its line is added to the four held.
  ASSERT_EQ(io::open_unit_text(10, ""), 0);
  std::string line(40, ' ');
  std::string f(64, ' ');
  FindFMT(10, line, "II", f);
  EXPECT_EQ(FindFMT_Error_Code, -1);
  std::vector<std::string> with_end = failure;
  with_end.push_back(padded({" => Non FATAL End of file !,  logical unit:   10"})[0]);
  EXPECT_EQ(messages(), with_end);
  EXPECT_EQ(f, fixed_text("()", 64));

  // A blank line read with a numeric field: code 8 makes no message lines,
  // the lines of the failure before stay.
  find_on(bad, "II");
  const std::vector<std::string> again = messages();
  ASSERT_EQ(again.size(), 4u);
  std::string blank(40, ' ');
  FindFMT(0, blank, "F", f);
  EXPECT_EQ(FindFMT_Error_Code, 8);
  EXPECT_EQ(messages(), again);

  // Lines left by a caller (up to five) do not add up with a new failure.
  FindFMT_Messages.nlines = 5;
  for (int k = 1; k <= 5; ++k) FindFMT_Messages.txt(k) = fixed_text("caller line", 132);
  FindFMT(10, line, "II", f);
  EXPECT_EQ(messages(), padded({" => Non FATAL End of file !,  logical unit:   10"}));
  io::close_unit(10);
}

TEST(FindFMT, SuccessKeepsMessagesOfTheLastFailure) {
  std::string bad = fixed_text("1.5", 20);
  find_on(bad, "I");
  std::string good = fixed_text("15", 20);
  std::string f(64, ' ');
  FindFMT(0, good, "I", f);
  EXPECT_EQ(FindFMT_Error_Code, 0);
  EXPECT_EQ(FindFMT_Messages.nlines, 4);
}

// ---------------------------------------------------------------- lines of a unit

TEST(FindFMT, SkipsCommentAndBlankLinesAndCountsThem) {
  ASSERT_EQ(io::open_unit_text(12, "! comment\n   # comment\n\n    5 6   \n7\n"), 0);
  ASSERT_EQ(io::open_unit_memory(22), 0);
  init_findfmt();
  std::string line(30, 'z');
  std::string f(64, ' ');
  FindFMT(12, line, "II", f, 22);
  EXPECT_EQ(FindFMT_Error_Code, 0);
  EXPECT_EQ(FindFMT_Line_Number, 4);
  EXPECT_EQ(line, fixed_text("5 6", 30));   // left-adjusted
  EXPECT_EQ(f, fixed_text("(i1,i2)", 64));
  EXPECT_EQ(io::memory_contents(22), "! comment\n# comment\n\n5 6\n");
  FindFMT(12, line, "I", f);
  EXPECT_EQ(FindFMT_Line_Number, 5);
  io::close_unit(12);
  io::close_unit(22);
}

TEST(FindFMT, RecordIsCutToTheLineBeforeLeftAdjusting) {
  ASSERT_EQ(io::open_unit_text(12, "      abcdefghij\n"), 0);
  init_findfmt();
  std::string line(10, ' ');
  std::string f(64, ' ');
  FindFMT(12, line, "E", f);
  EXPECT_EQ(line, "abcd      ");
  EXPECT_EQ(f, fixed_text("(a4)", 64));
  io::close_unit(12);
}

TEST(FindFMT, LineNumberState) {
  ASSERT_EQ(io::open_unit_text(12, "1 2\n"), 0);
  FindFMT_Error_Code = 9;
  init_findfmt(25);
  EXPECT_EQ(FindFMT_Error_Code, 9);   // kept by init_findfmt
  EXPECT_EQ(FindFMT_Messages.nlines, 0);
  std::string line(20, ' ');
  std::string f(64, ' ');
  FindFMT(12, line, "II", f);
  EXPECT_EQ(FindFMT_Line_Number, 26);
  inc_linenum(3);
  EXPECT_EQ(FindFMT_Line_Number, 29);
  io::close_unit(12);
}

// ---------------------------------------------------------------- steps

TEST(Sgetftmfield, FieldCodes) {
  const std::string fields = "iF19aEe0 GX";
  const int expected[] = {-1, -2, 49, 57, 58, 62, 62, 0, 0, 0, 0};
  const int n = static_cast<int>(fields.size());
  for (int k = 1; k <= n; ++k) {
    FindFMT_Error_Code = 0;
    int i = k - 1;
    int ifield = 99;
    sgetftmfield(ifield, fields, i, n);
    EXPECT_EQ(i, k);
    EXPECT_EQ(ifield, expected[k - 1]) << fields[static_cast<size_t>(k - 1)];
    EXPECT_EQ(FindFMT_Error_Code, expected[k - 1] == 0 ? 6 : 0) << k;
  }
  FindFMT_Error_Code = 0;
  int i = n;
  int ifield = 99;
  sgetftmfield(ifield, fields, i, n);   // past the end: no field, no error
  EXPECT_EQ(ifield, 0);
  EXPECT_EQ(FindFMT_Error_Code, 0);
}

TEST(Buildfmt, NeverWritesPastTheFormatText) {
  std::string f = "(xxxxx";   // 6 characters: "tr12,a3," does not fit after "("
  int iFMT = 1;
  FindFMT_Error_Code = 0;
  buildfmt(51, 12, iFMT, f);
  EXPECT_EQ(FindFMT_Error_Code, 9);
  EXPECT_EQ(iFMT, 7);
  EXPECT_EQ(f.size(), 6u);
  FindFMT_Error_Code = 0;
}

// ---------------------------------------------------------------- reading with the format

TEST(FindFMT, BuiltFormatReadsTheValues) {
  std::string line = fixed_text("  12  3.5 abc", 40);
  const std::string f = find_on(line, "IF5");
  int n = -1;
  float x = -1;
  std::string word(5, '?');
  EXPECT_EQ(io::read_fmt(line, f, n, x, word), 0);
  EXPECT_EQ(n, 12);
  EXPECT_FLOAT_EQ(x, 3.5f);
  EXPECT_EQ(word, "abc  ");

  line = fixed_text("3 4", 40);
  int a = -1, b = -1, c = -1;
  EXPECT_EQ(io::read_fmt(line, find_on(line, "III"), a, b, c), 0);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(c, 0);   // past the end of the line

  line = fixed_text("12-5", 40);
  EXPECT_EQ(io::read_fmt(line, find_on(line, "II"), a, b), 0);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, -5);

  line = fixed_text("12\t\t-5\t2.5E-1", 40);
  EXPECT_EQ(io::read_fmt(line, find_on(line, "IIF"), a, b, x), 0);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, -5);
  EXPECT_FLOAT_EQ(x, 0.25f);
}

std::vector<io::FmtTarget> targets(std::vector<int>& v) {
  std::vector<io::FmtTarget> t;
  for (int& x : v) t.emplace_back(x);
  return t;
}

TEST(FindFMT, ControlFileReadsItemByItem) {
  const std::string path = std::string(KORV_TEST_DATA_DIR) + "/findfmt_control.pcr";
  ASSERT_EQ(io::open_unit(14, path, {io::FileStatus::Old, io::FileAction::Read}), 0);
  init_findfmt();
  std::string line(256, ' ');
  std::string f(512, ' ');

  // Title word.
  FindFMT(14, line, "8", f);
  ASSERT_EQ(FindFMT_Error_Code, 0);
  EXPECT_EQ(FindFMT_Line_Number, 2);
  std::string word(8, ' ');
  EXPECT_EQ(io::read_fmt(line, f, word), 0);
  EXPECT_EQ(word, "COMM    ");

  // Integer lines: the job line, then after a blank and a comment line the output flags.
  std::vector<int> job(19, -1);
  FindFMT(14, line, std::string(19, 'i'), f);
  ASSERT_EQ(FindFMT_Error_Code, 0);
  EXPECT_EQ(FindFMT_Line_Number, 5);
  EXPECT_EQ(io::read_record(line, f, targets(job)), 0);
  EXPECT_EQ(job, (std::vector<int>{0, 5, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));

  std::vector<int> out(17, -1);
  FindFMT(14, line, std::string(17, 'I'), f);
  ASSERT_EQ(FindFMT_Error_Code, 0);
  EXPECT_EQ(FindFMT_Line_Number, 8);
  EXPECT_EQ(io::read_record(line, f, targets(out)), 0);
  EXPECT_EQ(out, (std::vector<int>{0, 0, 1, 0, 1, 0, 4, 0, 0, 3, 10, 0, 1, 0, 0, 0, 1}));

  // Real line.
  FindFMT(14, line, "ffffffffff", f);
  ASSERT_EQ(FindFMT_Error_Code, 0);
  EXPECT_EQ(FindFMT_Line_Number, 11);
  float r[10];
  EXPECT_EQ(io::read_fmt(line, f, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9]), 0);
  const float rexp[10] = {1.540560f, 1.544390f, 0.5f, 60.0f, 12.0f, 0.8f, 0.0f, 160.0f, 0.0f, 0.0f};
  for (int k = 0; k < 10; ++k) EXPECT_FLOAT_EQ(r[k], rexp[k]) << k;

  // Atom lines: label, scattering symbol, reals and integers.
  FindFMT(14, line, "44fffffiiii", f);
  ASSERT_EQ(FindFMT_Error_Code, 0);
  EXPECT_EQ(FindFMT_Line_Number, 13);
  std::string label(4, ' '), symbol(4, ' ');
  float x, y, z, b, occ;
  int c1, c2, c3, c4;
  EXPECT_EQ(io::read_fmt(line, f, label, symbol, x, y, z, b, occ, c1, c2, c3, c4), 0);
  EXPECT_EQ(label, "Si  ");
  EXPECT_EQ(symbol, "SI  ");
  EXPECT_FLOAT_EQ(x, 0.125f);
  EXPECT_FLOAT_EQ(z, 0.125f);
  EXPECT_FLOAT_EQ(b, 0.45f);
  EXPECT_FLOAT_EQ(occ, 1.0f);
  EXPECT_EQ(c4, 0);

  FindFMT(14, line, "33fffffii", f);   // the last item of the line is not asked for
  ASSERT_EQ(FindFMT_Error_Code, 0);
  EXPECT_EQ(FindFMT_Line_Number, 14);
  EXPECT_EQ(io::read_fmt(line, f, label, symbol, x, y, z, b, occ, c1, c2), 0);
  EXPECT_EQ(label, "Si1 ");
  EXPECT_EQ(symbol, "Si  ");
  EXPECT_FLOAT_EQ(b, -0.012f);
  EXPECT_FLOAT_EQ(occ, 2.5f);
  EXPECT_EQ(c1, 1);
  EXPECT_EQ(c2, 2);

  // A tab-separated line beginning with a tab: its first item is an empty
  // field, without message lines.
  FindFMT(14, line, "if2", f);
  EXPECT_EQ(FindFMT_Error_Code, 8);
  EXPECT_EQ(FindFMT_Line_Number, 15);
  EXPECT_EQ(FindFMT_Messages.nlines, 0);

  FindFMT(14, line, "i", f);
  EXPECT_EQ(FindFMT_Error_Code, -1);
  EXPECT_EQ(messages(), padded({" => Non FATAL End of file !,  logical unit:   14"}));
  io::close_unit(14);
}

// ---------------------------------------------------------------- NumCol_from_NumFmt

TEST(NumColFromNumFmt, ColumnsOfFormats) {
  struct Case {
    const char* fmt;
    int ncol;
    bool error;
  };
  const Case cases[] = {
      {"(3F10.4,2I5)", 40, false},
      {"(I5,1X,F8.3)", 14, false},
      {"( 2 f 8 . 3 , i4 )", 20, false},
      {"(10X,I3)", 13, false},
      {"(2G10.3,E12.5)", 32, false},
      {"(2X,A8)", 0, true},       // A is not a numeric letter
      {"()", 0, true},
      {"(X)", 0, true},           // no width: zero columns
  };
  for (const Case& c : cases) {
    init_err_string();
    int n = -1;
    NumCol_from_NumFmt(c.fmt, n);
    EXPECT_EQ(n, c.ncol) << c.fmt;
    EXPECT_EQ(String_Error_Flag, c.error) << c.fmt;
    if (c.error) {
      EXPECT_EQ(trimmed(String_Error_Message), "Illegal format string passed to subroutine:  NumCol_from_NumFmt");
    }
  }
  // The pair is not cleared on entry.
  set_string_error("earlier");
  int n = 0;
  NumCol_from_NumFmt("(I4)", n);
  EXPECT_EQ(n, 4);
  EXPECT_TRUE(String_Error_Flag);
  init_err_string();
}

}  // namespace korv_string_utilities_findfmt_test

}  // namespace korv
