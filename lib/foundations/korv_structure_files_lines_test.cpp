#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "korv_string_utilities.h"
#include "korv_structure_files_lines.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace korv {
namespace korv_structure_files_lines_test {

using korv::test::write_file;

// The message the loader gives for a file it cannot take lines from.
std::string nothing_message(const std::string& name) {
  return fixed_text("The file " + name + " contains nothing", 150);
}

// A missing file contains nothing, and is named as missing; blanks after
// the name are no part of it.
TEST(LoadFileLines, MissingEmptyAndPaddedNames) {
  write_file("lines_empty.txt", "");
  struct Case {
    const char* given;    // name as passed
    const char* quoted;   // name in the message
    bool missing;
  };
  const Case cases[] = {
      {"lines_missing.txt", "lines_missing.txt", true},
      {"lines_empty.txt", "lines_empty.txt", false},
      {"lines_missing.txt   ", "lines_missing.txt", true},
      {".", ".", false},  // a folder exists, and holds no lines
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    File_Lines_Type f;
    f.nlines = 2;
    f.line = Array1<std::string>(2, blank_text(256));
    Init_Err_Structure_Files();
    Load_File_Lines(c.given, f);
    EXPECT_TRUE(StructFiles_Error_Flag);
    EXPECT_EQ(StructFiles_Error_Message,
              c.missing ? fixed_text("The file " + std::string(c.quoted) + " contains nothing: " + std::string(c.quoted) + " does not exist", 150)
                        : nothing_message(c.quoted));
    EXPECT_EQ(f.nlines, 0);
    EXPECT_EQ(f.line.size(), 0);
  }
}

TEST(LoadFileLines, BlankLinesKeepTheirPlaceAndNamesAreTrimmed) {
  write_file("lines_blank.txt", "first\n\n   \nfourth\r\n\n");
  File_Lines_Type f;
  Init_Err_Structure_Files();  // the pair is the caller's to clear
  Load_File_Lines("lines_blank.txt     ", f);
  ASSERT_FALSE(StructFiles_Error_Flag);
  ASSERT_EQ(f.nlines, 5);
  ASSERT_EQ(f.line.size(), 5);
  // Each line as written, at its own length; the CR of a CR LF end dropped.
  const char* expected[] = {"first", "", "   ", "fourth", ""};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(f.line(i), expected[i - 1]) << i;
}

TEST(LoadFileLines, LongLinesAreKeptWhole) {
  // A 300-character CIF row with a value past column 256, between short lines.
  std::string longline = "_long_item " + std::string(270, 'x') + " 12.5";
  longline += std::string(300 - longline.size(), 'y');
  ASSERT_EQ(longline.size(), 300u);
  write_file("lines_long.txt", "short\n" + longline + "\nlast\n");
  File_Lines_Type f;
  Init_Err_Structure_Files();  // the pair is the caller's to clear
  Load_File_Lines("lines_long.txt", f);
  ASSERT_FALSE(StructFiles_Error_Flag);
  ASSERT_EQ(f.nlines, 3);
  EXPECT_EQ(f.line(2), longline);
  // The short lines are not padded to the long one.
  EXPECT_EQ(f.line(1), "short");
  EXPECT_EQ(f.line(3), "last");

  // The keyword readers see the whole row.
  write_file("lines_key.txt", "title\nwave " + std::string(260, ' ') + "1.5406\n");
  Load_File_Lines("lines_key.txt", f);
  ASSERT_EQ(f.nlines, 2);
  Array1<float> v(5);
  Array1<int> iv(5);
  int n = 0;
  int first = 1;
  read_key_value(f.line, first, f.nlines, "wave", v, iv, n);
  ASSERT_EQ(n, 1);
  EXPECT_FLOAT_EQ(v(1), 1.5406f);
}

// A line beyond the longest record is cut there, and the lines after it are read.
TEST(LoadFileLines, ALineBeyondTheLongestRecordIsCut) {
  const size_t limit = korv::io::max_record_length;
  std::string text = "first\n" + std::string(limit + 70000, 'x') + "\r\nlast\n";
  write_file("lines_huge.txt", text);
  text.clear();
  text.shrink_to_fit();
  File_Lines_Type f;
  Init_Err_Structure_Files();
  Load_File_Lines("lines_huge.txt", f);
  EXPECT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(f.nlines, 3);
  EXPECT_EQ(f.line(1), "first");
  EXPECT_EQ(f.line(2).size(), limit);
  EXPECT_EQ(f.line(2).find_first_not_of('x'), std::string::npos);
  EXPECT_EQ(f.line(3), "last");
}

TEST(LoadFileLines, ReloadReplacesTheContents) {
  write_file("lines_three.txt", std::string(400, 'a') + "\nb\nc\n");
  write_file("lines_one.txt", "only\n");
  File_Lines_Type f;
  Load_File_Lines("lines_three.txt", f);
  ASSERT_EQ(f.nlines, 3);
  Load_File_Lines("lines_one.txt", f);
  ASSERT_EQ(f.nlines, 1);
  ASSERT_EQ(f.line.size(), 1);
  EXPECT_EQ(f.line(1), "only");
}

// The error pair is the caller's to clear: a successful load leaves the
// failure of an earlier one standing, and a load after a clear is clean.
TEST(LoadFileLines, SuccessLeavesAnEarlierFailureStanding) {
  write_file("lines_ok.txt", "ok\n");
  File_Lines_Type f;
  Init_Err_Structure_Files();
  Load_File_Lines("lines_absent.txt", f);
  ASSERT_TRUE(StructFiles_Error_Flag);
  const std::string failure = StructFiles_Error_Message;
  Load_File_Lines("lines_ok.txt", f);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(StructFiles_Error_Message, failure);
  EXPECT_EQ(f.nlines, 1);
  Init_Err_Structure_Files();
  Load_File_Lines("lines_ok.txt", f);
  EXPECT_FALSE(StructFiles_Error_Flag);
  EXPECT_EQ(f.nlines, 1);
}

TEST(LoadFileLines, ResetRoutineClearsThePair) {
  set_structfiles_error("anything");
  EXPECT_TRUE(StructFiles_Error_Flag);
  Init_Err_Structure_Files();
  EXPECT_FALSE(StructFiles_Error_Flag);
  EXPECT_EQ(StructFiles_Error_Message, blank_text(150));
}

// A byte-order mark is no text of the first line.
TEST(LoadFileLines, ByteOrderMarkDropped) {
  write_file("lines_bom.txt", std::string("\xEF\xBB\xBF") + "data_x\r\nsecond\n");
  File_Lines_Type f;
  Init_Err_Structure_Files();  // the pair is the caller's to clear
  Load_File_Lines("lines_bom.txt", f);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(f.nlines, 2);
  EXPECT_EQ(f.line(1), "data_x");
  EXPECT_EQ(f.line(2), "second");
}

// Every file loads as its lines, whatever bytes they hold: a NUL byte in a
// comment line, on the first line, or a file full of control bytes.
TEST(LoadFileLines, NulAndControlBytesAreKeptInTheirLines) {
  std::string controls = "text\nmore\n";
  for (int i = 0; i < 20; ++i) controls += std::string("\x01\x02\x03", 3) + '\0' + "\n";
  std::string padded = "one\ntwo\nEND\n";
  padded += std::string("junk") + '\0' + '\0' + "tail\n";
  for (int i = 0; i < 40; ++i) padded += "padding line of text to make the file longer\n";
  struct Case {
    const char* name;
    std::string text;
    int nlines;
    int probe;  // a line to compare
    std::string probe_text;
  };
  const Case cases[] = {
      {"lines_nul.txt", std::string("one\ntwo\nth") + '\0' + "ree\n", 3, 3, std::string("th") + '\0' + "ree"},
      {"lines_nul_kept.txt", padded, 44, 4, std::string("junk") + '\0' + '\0' + "tail"},
      {"lines_bin_first.txt", std::string("\x89PNG", 4) + '\0' + "\nrest\n", 2, 1, std::string("\x89PNG", 4) + '\0'},
      {"lines_bin_controls.txt", controls, 22, 3, std::string("\x01\x02\x03", 3) + '\0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(c.name, c.text);
    File_Lines_Type f;
    Init_Err_Structure_Files();
    Load_File_Lines(c.name, f);
    ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
    ASSERT_EQ(f.nlines, c.nlines);
    EXPECT_EQ(f.line(c.probe), c.probe_text);
  }
}

// One 1 MB line among 4,000 short ones: each line keeps its own length, so
// the lines hold about the file's size (padding every line to the longest
// would need 4 GB).
TEST(LoadFileLines, OneLongLineDoesNotWidenTheOthers) {
  std::string text;
  for (int i = 1; i <= 4000; ++i) {
    text += "line " + std::to_string(i) + "\n";
    if (i == 2000) text += std::string(1u << 20, 'z') + "\n";
  }
  write_file("lines_one_long.txt", text);
  File_Lines_Type f;
  Init_Err_Structure_Files();  // the pair is the caller's to clear
  Load_File_Lines("lines_one_long.txt", f);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(f.nlines, 4001);
  size_t held = 0;
  for (int i = 1; i <= f.nlines; ++i) held += f.line(i).capacity();
  EXPECT_EQ(f.line(2001).size(), size_t{1} << 20);
  EXPECT_EQ(f.line(4001), "line 4000");
  EXPECT_LT(held, 2 * text.size());
}

}  // namespace korv_structure_files_lines_test

}  // namespace korv

