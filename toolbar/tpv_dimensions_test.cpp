// The dimensions file: written by the dialog in its column layout and read
// back by the refinement program's reader and by wpv2k's window-size reader.
#include <gtest/gtest.h>

#include "korv_io_replace.h"
#include "korv_test_files.h"
#include "refine_dimensions.h"
#include "refine_main_window.h"
#include "tpv_dimensions.h"
#include "tpv_test_session.h"

namespace tpv {
namespace tpv_dimensions_test {

using test::Toolbar_Scratch;

struct Dimensions_Scratch : Toolbar_Scratch {
  std::string path;
  Dimensions_Scratch() {
    // Read_Dimension_File appends no separator of its own without a platform.
    korv::os::set_environment("PRAVELIN", suite.string() + "/");
    path = (suite / "pravelin.dim").string();
  }
  void dialog(const std::string& script) {
    gui(script);
    Dimensions_Dialog();
  }
};

// The defaults 50000, 20000, 300, 2000 and 0.7 saved: each number right-
// justified in the seven columns after the "=", the "!" in column 23.
const std::vector<std::string> saved_defaults = {
    "MaxPOINT  =  50000    ! Maximum number of data points per pattern",
    "MaxREFLX  =  20000    ! Maximum number of reflections",
    "MaxPARAM  =    300    ! Maximum number of free parameters",
    "MaxOVERL  =   2000    ! Maximum number of reflections contributing to a point",
    "shorten   =  0.700    ! Control the size of the window corresponding to the wpv2k program",
};

TEST(ToolbarDimensions, NoFileShowsTheDefaultsAndOkWritesThem) {
  Dimensions_Scratch s;
  EXPECT_EQ(Dimension_File_Path(), s.path);
  s.dialog("button 1\n");
  const std::string log = s.log();
  EXPECT_NE(log.find("1048=\"50000\""), std::string::npos) << log;
  EXPECT_NE(log.find("1049=\"20000\""), std::string::npos) << log;
  EXPECT_NE(log.find("1050=\"300\""), std::string::npos) << log;
  EXPECT_NE(log.find("1051=\"2000\""), std::string::npos) << log;
  const std::vector<std::string> lines = korv::test::read_lines(s.path);
  EXPECT_EQ(lines, saved_defaults);
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find('='), 10u) << l;
    EXPECT_EQ(l.find('!'), 22u) << l;
  }
}

TEST(ToolbarDimensions, TheDialogsValuesReachTheRefinementAndWpv2k) {
  Dimensions_Scratch s;
  s.dialog("set 1048 120000\nset 1049 30000\nset 1050 800\nset 1051 4000\nset 1052 0.85\nbutton 1\n");
  refine::Run_Dimensions = refine::Run_Dimensions_Type{};
  refine::Read_Dimension_File();
  EXPECT_EQ(refine::Run_Dimensions.MaxPOINT, 120000);
  EXPECT_EQ(refine::Run_Dimensions.MaxREFLX, 30000);
  EXPECT_EQ(refine::Run_Dimensions.MaxPARAM, 800);
  EXPECT_EQ(refine::Run_Dimensions.MaxOVERL, 4000);
  EXPECT_FLOAT_EQ(refine::Read_Shorten(s.path), 0.85f);
  const std::vector<std::string> lines = korv::test::read_lines(s.path);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "MaxPOINT  = 120000    ! Maximum number of data points per pattern");
  EXPECT_EQ(lines[4], "shorten   =  0.850    ! Control the size of the window corresponding to the wpv2k program");
}

TEST(ToolbarDimensions, CancelLeavesTheFileAsItWas) {
  Dimensions_Scratch s;
  const std::string text = "MaxPOINT=1000!a\r\nMaxREFLX = 20 ! b\nMaxPARAM = 30 ! c\nMaxOVERL = 40 ! d\n";
  korv::test::write_file(s.path, text);
  s.dialog("button 2\n");
  EXPECT_EQ(korv::test::read_file(s.path), text);
  s.dialog("set 1049 9999999\nbutton 2\n");
  EXPECT_EQ(korv::test::read_file(s.path), text);
}

// OK writes the five values as they stand in the fields, large, small or
// zero: the dialog refuses none, and the file closes at once.
TEST(ToolbarDimensions, OkWritesEveryValueAsTyped) {
  struct Case {
    const char* field;
    const char* value;
    size_t line;
    const char* written;
  };
  const Case cases[] = {
      {"1048", "0", 0, "MaxPOINT  =      0    ! Maximum number of data points per pattern"},
      {"1049", "9999999", 1, "MaxREFLX  =9999999    ! Maximum number of reflections"},
      {"1050", "20001", 2, "MaxPARAM  =  20001    ! Maximum number of free parameters"},
      {"1051", "250000", 3, "MaxOVERL  = 250000    ! Maximum number of reflections contributing to a point"},
      {"1052", "1.5", 4, "shorten   =  1.500    ! Control the size of the window corresponding to the wpv2k program"},
      {"1052", "0", 4, "shorten   =  0.000    ! Control the size of the window corresponding to the wpv2k program"},
  };
  for (const Case& c : cases) {
    Dimensions_Scratch s;
    s.dialog(std::string("set ") + c.field + " " + c.value + "\nbutton 1\n");
    EXPECT_EQ(s.log().find("outside"), std::string::npos) << c.field << " " << c.value << "\n" << s.log();
    const std::vector<std::string> lines = korv::test::read_lines(s.path);
    ASSERT_EQ(lines.size(), 5u) << c.field << " " << c.value;
    EXPECT_EQ(lines[c.line], c.written) << c.field << " " << c.value;
    for (size_t i = 0; i < 5; ++i) {
      if (i != c.line) {
        EXPECT_EQ(lines[i], saved_defaults[i]) << c.field << " " << c.value;
      }
    }
  }
  // The refinement reads a ceiling above its own offer as written.
  Dimensions_Scratch s;
  s.dialog("set 1049 9999999\nset 1052 1.5\nbutton 1\n");
  refine::Run_Dimensions = refine::Run_Dimensions_Type{};
  refine::Read_Dimension_File();
  EXPECT_EQ(refine::Run_Dimensions.MaxREFLX, 9999999);
  EXPECT_FLOAT_EQ(refine::Read_Shorten(s.path), 1.5f);
}

// Ok on a full disk: a box names the file, which stays as it was.
TEST(ToolbarDimensions, AFailedWriteKeepsTheFileAndSaysWhy) {
  Dimensions_Scratch s;
  const std::string text = "MaxPOINT  =  50000    ! points\n! the user's note\nshorten   =  0.500    ! window\n";
  korv::test::write_file(s.path, text);
  korv::io::set_write_fault(10);
  s.dialog("set 1048 60000\nbutton 1\nanswer ok\n");
  korv::io::set_write_fault(-1);
  EXPECT_EQ(korv::test::read_file(s.path), text);
  EXPECT_NE(s.log().find("cannot write " + s.path + ": No space left on device"), std::string::npos) << s.log();
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(s.suite)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST(ToolbarDimensions, EveryLineIsKeptAndLinesThatDoNotFitAreRebuilt) {
  Dimensions_Scratch s;
  std::vector<std::string> in = {
      "MaxPOINT  = 50000     ! points",
      "MaxREFLX 20000",              // no "=" and no "!"
      "MaxPARAM=300!x",              // a gap too narrow for the number
      "MaxOVERL  =  2000     ! overlaps",
      "! a comment",
      "shorten = 0.123456789 ! fraction",
  };
  for (int i = 7; i <= 40; ++i) in.push_back("! line " + std::to_string(i));
  korv::test::write_lines(s.path, in);
  s.dialog("set 1048 12345678\nset 1052 0.5\nbutton 1\n");
  const std::vector<std::string> out = korv::test::read_lines(s.path);
  ASSERT_EQ(out.size(), 40u);
  EXPECT_EQ(out[0], "MaxPOINT  = 12345678    ! points");  // eight digits: the "!" moved right
  EXPECT_EQ(out[1], "MaxREFLX  =  20000    ! Maximum number of reflections");
  EXPECT_EQ(out[2], "MaxPARAM=    300    !x");
  EXPECT_EQ(out[3], "MaxOVERL  =   2000    ! overlaps");
  EXPECT_EQ(out[4], "! a comment");
  // The tail of the longer old value stays behind the blank; the line reads 0.5.
  EXPECT_EQ(out[5], "shorten =  0.500 6789 ! fraction");
  for (size_t i = 6; i < 40; ++i) EXPECT_EQ(out[i], in[i]);
  refine::Run_Dimensions = refine::Run_Dimensions_Type{};
  refine::Read_Dimension_File();
  EXPECT_EQ(refine::Run_Dimensions.MaxPOINT, 12345678);
  EXPECT_EQ(refine::Run_Dimensions.MaxREFLX, 20000);
  EXPECT_EQ(refine::Run_Dimensions.MaxPARAM, 300);
  EXPECT_FLOAT_EQ(refine::Read_Shorten(s.path), 0.5f);
}

// Each limit is the first number between "=" and "!", read in free format:
// words after it are not read; a text that is no number takes the default.
TEST(ToolbarDimensions, ALimitIsTheFirstNumberOfItsLine) {
  Dimensions_Scratch s;
  korv::test::write_lines(s.path, {"MaxPOINT  =  60000 pts ! a", "MaxREFLX  =  abc      ! b",
                                   "MaxPARAM  =    500,9  ! c", "MaxOVERL  =  3000/    ! d"});
  s.dialog("button 2\n");
  const std::string log = s.log();
  for (const char* shown : {"1048=\"60000\"", "1049=\"20000\"", "1050=\"500\"", "1051=\"3000\""})
    EXPECT_NE(log.find(shown), std::string::npos) << shown << "\n" << log;
}

// The fraction takes the six columns from the second after the "=" and a
// blank, with or without a "!"; the rest of the line stays as it was, and
// a character just after the "=" is blanked so the line reads back the
// fraction.
TEST(ToolbarDimensions, AShortenLineWithoutCommentMarkKeepsItsText) {
  struct Case {
    const char* line;
    const char* written;
  };
  for (const Case& c : {Case{"shorten   =  0.7      no bang here", "shorten   =  0.650    no bang here"},
                        Case{"shorten   =  0.7", "shorten   =  0.650"},
                        Case{"shorten = 0.123456789 fraction", "shorten =  0.650 6789 fraction"},
                        Case{"shorten=0.6", "shorten=  0.650"},
                        Case{"shorten=0.7!x", "shorten=  0.650 !x"},
                        Case{"shorten =  0.7 ! y", "shorten =  0.650 ! y"},
                        Case{"shorten =0.7         ! y", "shorten =  0.650     ! y"}}) {
    Dimensions_Scratch s;
    korv::test::write_lines(s.path, {"MaxPOINT  = 50000     ! a", "MaxREFLX  = 20000     ! b", "MaxPARAM  =   300     ! c",
                                     "MaxOVERL  =  2000     ! d", c.line});
    s.dialog("set 1052 0.65\nbutton 1\n");
    const std::vector<std::string> out = korv::test::read_lines(s.path);
    ASSERT_EQ(out.size(), 5u) << c.line;
    EXPECT_EQ(out[4], c.written) << c.line;
    EXPECT_FLOAT_EQ(refine::Read_Shorten(s.path), 0.65f) << c.line;
  }
}

// A file of more than a megabyte: the values come from its first 34 lines
// (a shorten line further down is neither read nor written), and OK writes
// them in and keeps every later line as it was.
TEST(ToolbarDimensions, AFileOfAnyLengthGivesItsValuesAndKeepsItsLines) {
  Dimensions_Scratch s;
  std::vector<std::string> in = {"MaxPOINT  = 12345     ! a", "MaxREFLX  =  1000     ! b",
                                 "MaxPARAM  =    77     ! c", "MaxOVERL  =   555     ! d"};
  for (int i = 5; i <= 34; ++i) in.push_back("! note " + std::to_string(i));
  in.push_back("shorten   =  0.5      ! past the read lines");
  while (in.size() < 40000) in.push_back("! a comment line of the user, kept " + std::to_string(in.size()));
  korv::test::write_lines(s.path, in);
  ASSERT_GT(std::filesystem::file_size(s.path), std::uintmax_t{1} << 20);
  s.dialog("set 1048 2500\nbutton 1\n");
  const std::string log = s.log();
  for (const char* shown : {"1049=\"1000\"", "1050=\"77\"", "1051=\"555\""})
    EXPECT_NE(log.find(shown), std::string::npos) << shown;
  const std::vector<std::string> out = korv::test::read_lines(s.path);
  ASSERT_EQ(out.size(), in.size());
  EXPECT_EQ(out[0], "MaxPOINT  =   2500    ! a");
  EXPECT_EQ(out[1], "MaxREFLX  =   1000    ! b");
  EXPECT_EQ(out[3], "MaxOVERL  =    555    ! d");
  for (size_t i = 4; i < in.size(); ++i) ASSERT_EQ(out[i], in[i]) << i;
}

}  // namespace tpv_dimensions_test
}  // namespace tpv
