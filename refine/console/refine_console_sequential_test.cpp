// The sequential mode: the command text, the name forms of a series, the
// order of the runs, the copies of the outputs, the log, and the ends of a
// series (normal, no name form, a stopping run, a wrong command).
#include "refine_console_sequential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "refine_console_test_fixture.h"

namespace refine_console_sequential_test {

using namespace refine;
using namespace refine::console;
using namespace refine::console::test;

// Each test works in a directory of its own.
struct In_Directory {
  std::filesystem::path old = std::filesystem::current_path();
  explicit In_Directory(const std::string& name) {
    std::filesystem::remove_all(name);
    std::filesystem::create_directory(name);
    std::filesystem::current_path(name);
  }
  ~In_Directory() { std::filesystem::current_path(old); }
};

std::vector<std::string> names_of(const std::vector<Recorded_Run>& runs) {
  std::vector<std::string> v;
  for (const Recorded_Run& r : runs) v.push_back(r.name + r.ext);
  return v;
}

TEST(SequentialNames, NameForms) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    int smallest;
    bool found;
    int width;
    std::vector<std::pair<int, std::string>> names;
  } cases[] = {
      // yy1.dat is missing: widths 8 down to 2 are tried, 3 is found.
      {"zero-padded", {"yy001.dat", "yy002.dat", "yy010.dat"}, 1, true, 3, {{1, "yy001"}, {10, "yy010"}}},
      // The plain form follows each number's own digits.
      {"plain", {"yy9.dat", "yy10.dat"}, 9, true, 0, {{9, "yy9"}, {10, "yy10"}, {100, "yy100"}}},
      {"seven digits", {"yy0000007.dat"}, 7, true, 7, {{7, "yy0000007"}, {12, "yy0000012"}}},
      {"nine digits are never tried", {"yy000000007.dat"}, 7, false, 0, {}},
      {"numbers below 1", {"yy0.dat", "yy00.dat"}, 0, false, 0, {}},
      {"no file", {}, 1, false, 0, {}},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    In_Directory d("names_" + std::to_string(++k));
    for (const std::string& file : c.files) write_file(file, "1\n");
    Series_Names s{"yy", ".dat", 0};
    EXPECT_EQ(Find_Name_Form(s, c.smallest, false), c.found);
    EXPECT_EQ(s.Width, c.width);
    for (const auto& [m, name] : c.names) EXPECT_EQ(Series_File_Name(s, m), name);
  }
  // A multi-pattern series takes the plain form without looking.
  Series_Names s{"zz", ".dat", 0};
  EXPECT_TRUE(Find_Name_Form(s, 4, true));
  EXPECT_EQ(Series_File_Name(s, 4), "zz4");
}

int count_lines(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  for (const std::string& l : lines) n += l == line ? 1 : 0;
  return n;
}

// The control file as the stub's final output leaves it: the data file of
// the run, so each run is seen to start from the one before.
std::function<void()> rewrite_and_write_outputs(int nph = 1, int npatt = 1) {
  return [nph, npatt] {
    const std::string data(korv::trimmed(Pattern_Data_Name(1)));
    const std::string before = file_text("xx.pcr");
    write_file("xx.pcr", before + "after " + data + "\n");
    write_file("xx.prf", "prf of " + data + "\n");
    for (int k = 1; k <= nph; ++k) {
      const std::string ks = std::to_string(k);
      write_file("xx" + ks + ".hkl", "hkl " + ks + " of " + data + "\n");
      write_file("xx" + ks + ".mic", "mic");
      write_file("xx_strain_" + ks + ".str", "str");
      write_file("xx_size_" + ks + ".siz", "siz");
      write_file("xx_" + ks + ".dis", "dis");
      for (int i = 1; i <= npatt; ++i) write_file("xx" + ks + "_" + std::to_string(i) + ".hkl", "multi hkl");
    }
    for (int i = 1; i <= npatt; ++i) write_file("xx_" + std::to_string(i) + ".prf", "multi prf");
  };
}

// ": Chi2 = " stands from column 70 whatever the length of the data name:
// a longer name is written over from there on, and what lies beyond the
// chi-square (column 91 on) stays.
TEST(SequentialRuns, ChiSquareFromColumn70AfterLongNames) {
  for (const std::size_t stem : {std::size_t{40}, std::size_t{45}, std::size_t{70}}) {
    SCOPED_TRACE(stem);
    In_Directory d("series_long_" + std::to_string(stem));
    Console_Fixture f("\n");
    write_file("xx.pcr", "start\n");
    const std::string base(stem, 'q');
    write_file(base + "1.xy", "1\n");
    std::vector<Recorded_Run> runs;
    Sequential_Mode = 1;
    const int status = Sequential_Runs("xx " + base + ".xy 1 1 n n n n n",
                                       Recording_Stages(runs, rewrite_and_write_outputs(), 1, 1, 1.5f));
    Message_Unit = 6;
    korv::io::close_unit(Log_Unit);
    EXPECT_EQ(status, 0);
    const std::string named = "      ## Pravelin processing " + base + "1.xy";
    std::string want = named;
    want.resize(std::max<std::size_t>(want.size(), 90), ' ');
    want.replace(69, 21, ": Chi2 =    0.150E+01");
    if (named.size() <= 90) want.resize(90);
    EXPECT_TRUE(contains(Console_Fixture::screen(), "\n" + want + "\n")) << Console_Fixture::screen();
  }
}

TEST(SequentialRuns, SeriesWithPrfCopiesAndFinalPrompt) {
  In_Directory d("series_prf");
  Console_Fixture f("\n");
  write_file("xx.pcr", "start\n");
  write_file("xx.log", std::string(6000, 'o') + "\n");
  for (int i = 1; i <= 3; ++i) write_file("yy" + std::to_string(i) + ".xy", "1\n");
  std::vector<Recorded_Run> runs;
  Sequential_Mode = 1;
  const int status =
      Sequential_Runs("xx yy.xy 1 3 y n n n n", Recording_Stages(runs, rewrite_and_write_outputs(), 1, 1, 1.5f));
  Message_Unit = 6;
  korv::io::close_unit(Log_Unit);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(names_of(runs), (std::vector<std::string>{"yy1.xy", "yy2.xy", "yy3.xy"}));
  for (int i = 1; i <= 3; ++i) {
    const std::string n = "yy" + std::to_string(i);
    EXPECT_EQ(file_text(n + ".prf"), "prf of " + n + "\n");
    EXPECT_FALSE(korv::io::file_exists(n + "_1.hkl"));  // HKL not asked for
  }
  EXPECT_EQ(runs[2].run_count, 2);
  // Each run started from the control file the previous one wrote; only
  // the log, the rewritten control file and the copies remain (no copy of
  // the starting control file).
  EXPECT_EQ(file_text("xx.pcr"), "start\nafter yy1\nafter yy2\nafter yy3\n");
  EXPECT_FALSE(korv::io::file_exists("xx_init_save.pcr"));
  EXPECT_FALSE(korv::io::file_exists("xx.out"));
  EXPECT_FALSE(korv::io::file_exists("xx.sum"));
  EXPECT_TRUE(Console_Fixture::all_read());  // the final Enter prompt read its line
  const std::string s = Console_Fixture::screen();
  // ": Chi2 = " from column 70, the chi-square in (e12.3).
  const std::string line = "      ## Pravelin processing yy2.xy";
  EXPECT_TRUE(contains(s, "\n" + line + std::string(69 - line.size(), ' ') + ": Chi2 =    0.150E+01\n")) << s;
  EXPECT_TRUE(contains(s, " => Number of processed files:     3\n"));
  EXPECT_TRUE(contains(s, " => Normal end...Details in xx.log file\n => Press <Enter> to close this session ....\n"));
  EXPECT_FALSE(contains(s, "No file processed"));
  const std::string log = file_text("xx.log");
  const std::vector<std::string> lines = lines_of(log);
  ASSERT_GT(lines.size(), 14u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[2], "        **********************************************************");
  EXPECT_EQ(lines[8], std::string(5, ' ') + "            (LinuxConsole-version - Sequential mode)");
  EXPECT_EQ(lines[10], "                       L O G   F I L E");
  EXPECT_EQ(lines[13], " => Analysis of data files of code: yy");
  EXPECT_EQ(lines[14], "    between  numbers    1 and    3");
  EXPECT_EQ(count_lines(lines, std::string(80, '-')), 3);
  EXPECT_FALSE(contains(log, "oooo"));  // the older, longer log is gone
}

// A series run through Sequential_Runs with the recording stub, in a
// directory of its own holding xx.pcr and the given data files.
struct Series_Run {
  std::vector<Recorded_Run> runs;
  int status = -1;
  std::string screen, log;
};

Series_Run run_series(const std::string& text, const std::vector<std::string>& data_files, const std::string& typed = "",
                      std::function<void()> during = rewrite_and_write_outputs(), int npatt = 1, int nph = 1) {
  Series_Run r;
  Console_Fixture f(typed);
  write_file("xx.pcr", "start\n");
  for (const std::string& d : data_files) write_file(d, "1\n");
  Sequential_Mode = 1;
  r.status = Sequential_Runs(text, Recording_Stages(r.runs, during, npatt, nph, 2.0f));
  korv::io::close_unit(Log_Unit);
  Message_Unit = 6;
  r.screen = Console_Fixture::screen();
  r.log = file_text("xx.log");
  EXPECT_TRUE(Console_Fixture::all_read()) << "everything typed is read";
  return r;
}

TEST(SequentialRuns, OrderStartValueAndFinalPrompt) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> files;
    std::string typed;
    std::vector<std::string> names;
    int first_count;  // Processed_Files seen by the first run
    const char* processed;
  } cases[] = {
      {"5 down to 1", "xx yy 5 1 n n n n n n", {"yy1.dat", "yy2.dat", "yy3.dat", "yy4.dat", "yy5.dat"}, "",
       {"yy5.dat", "yy4.dat", "yy3.dat", "yy2.dat", "yy1.dat"}, 0, "    5"},
      // Five flags, n, then the count of files done before: the first run
      // is file 101 of the sequence.
      {"start 100", "xx yy 1 2 n n n n n n 100", {"yy1.dat", "yy2.dat"}, "", {"yy1.dat", "yy2.dat"}, 100, "  102"},
      {"flags without blanks", "xx yy 1 2 nnnnnn", {"yy1.dat", "yy2.dat"}, "", {"yy1.dat", "yy2.dat"}, 0, "    2"},
      // Without the sixth flag the series waits for Enter at its end.
      {"final prompt", "xx yy.xy 1 1", {"yy1.xy"}, "\n", {"yy1.xy"}, 0, "    1"},
      // A file missing in the middle is skipped.
      {"gap", "xx yy 1 3 n n n n n n", {"yy1.dat", "yy3.dat"}, "", {"yy1.dat", "yy3.dat"}, 0, "    2"},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    In_Directory d("order_" + std::to_string(++k));
    const Series_Run r = run_series(c.text, c.files, c.typed);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(names_of(r.runs), c.names);
    ASSERT_FALSE(r.runs.empty());
    EXPECT_EQ(r.runs[0].run_count, c.first_count);
    EXPECT_EQ(r.runs[0].sequential_mode, 1);
    EXPECT_EQ(r.runs[0].message_unit, Log_Unit);
    EXPECT_TRUE(contains(r.screen, std::string(" => Number of processed files: ") + c.processed + "\n")) << r.screen;
    EXPECT_EQ(contains(r.screen, "Press <Enter> to close"), !c.typed.empty());
    EXPECT_EQ(count_lines(lines_of(r.log), std::string(80, '-')), static_cast<int>(c.names.size()));
  }
}

// The data word is cut at the first dot of its file name: the number goes
// before it, and the extension runs from it, six characters at most.
TEST(SequentialRuns, StemAndExtensionOfTheDataWord) {
  struct Case {
    const char* what;
    std::string word;
    std::vector<std::string> files;
    std::vector<std::string> names;
    const char* stem;
  } cases[] = {
      {"two dots", "yy.v2.x", {"yy1.v2.x", "yy2.v2.x", "yy.v21.x", "yy.v22.x"}, {"yy1.v2.x", "yy2.v2.x"}, "yy"},
      {"one dot", "yy.xy", {"yy1.xy", "yy2.xy"}, {"yy1.xy", "yy2.xy"}, "yy"},
      {"no dot", "yy", {"yy1.dat", "yy2.dat"}, {"yy1.dat", "yy2.dat"}, "yy"},
      {"long extension", "yy.abcdefg", {"yy1.abcde", "yy2.abcde"}, {"yy1.abcde", "yy2.abcde"}, "yy"},
      {"dotted folder", "d.x/yy.v2.x", {"d.x/yy1.v2.x", "d.x/yy2.v2.x", "d.x/yy.v21.x"}, {"d.x/yy1.v2.x", "d.x/yy2.v2.x"},
       "d.x/yy"},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    In_Directory d("stem_" + std::to_string(++k));
    std::filesystem::create_directory("d.x");
    const Series_Run r = run_series("xx " + c.word + " 1 2 n n n n n n", c.files);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(names_of(r.runs), c.names);
    EXPECT_TRUE(contains(r.log, std::string("\n => Analysis of data files of code: ") + c.stem + "\n")) << r.log;
  }
}

TEST(SequentialRuns, TemperatureFileAfterTheFlags) {
  In_Directory d("temperature");
  const Series_Run r = run_series("xx yy 1 1 y n n n y -temp temps.txt", {"yy1.dat"}, "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(Temperature_File_Given);
  EXPECT_EQ(korv::trimmed(Temperature_File), "temps.txt");
  EXPECT_TRUE(Save_Calc_Files);  // the fifth flag
  // The "-" of "-temp" is no "n": the final prompt stays (it read the "\n").
  EXPECT_TRUE(contains(r.screen, " => Press <Enter> to close this session ...."));
}

TEST(SequentialRuns, CopiesOfEveryOutput) {
  In_Directory d("copies");
  // HKL, MIC/STR/SIZ and DIS of 12 phases: two-digit phase numbers too.
  const Series_Run r = run_series("xx yy 1 1 n y y y n n", {"yy1.dat"}, "", rewrite_and_write_outputs(12), 1, 12);
  EXPECT_EQ(r.status, 0);
  for (int k = 1; k <= 12; ++k) {
    SCOPED_TRACE(k);
    const std::string ks = std::to_string(k);
    EXPECT_EQ(file_text("yy1_" + ks + ".hkl"), "hkl " + ks + " of yy1\n");
    EXPECT_EQ(file_text("yy1_" + ks + ".mic"), "mic");
    EXPECT_EQ(file_text("yy1_strain_" + ks + ".str"), "str");
    EXPECT_EQ(file_text("yy1_size_" + ks + ".siz"), "siz");
    EXPECT_EQ(file_text("yy1_" + ks + ".dis"), "dis");
  }
  EXPECT_FALSE(korv::io::file_exists("yy1.prf"));  // PRF not asked for
  EXPECT_FALSE(korv::io::file_exists("yy1_13.hkl"));
}

TEST(SequentialRuns, MultiPatternCopiesPerPattern) {
  In_Directory d("multi");
  Console_Fixture f;
  write_file("xx.pcr", "start\n");
  std::vector<Recorded_Run> runs;
  Sequential_Mode = 1;
  Multi_Pattern_Job = true;
  // The control file names the patterns' data files: a.dat and b.dat.
  auto during = [] {
    korv::set_text(Pattern_Data_Name(2), "b");
    korv::set_text(Pattern_Data_Ext(2), ".dat");
    rewrite_and_write_outputs(1, 2)();
  };
  const int status = Sequential_Runs("xx multi_pattern 1 2 y y n n n n", Recording_Stages(runs, during, 2, 1));
  korv::io::close_unit(Log_Unit);
  Message_Unit = 6;
  EXPECT_EQ(status, 0);
  ASSERT_EQ(runs.size(), 2u);  // no data file looked for
  EXPECT_EQ(file_text("b.prf"), "multi prf");
  EXPECT_EQ(file_text("b_1.hkl"), "multi hkl");
  EXPECT_EQ(file_text("multi_pattern2.prf"), "multi prf");  // pattern 1 of run 2
  const std::string s = Console_Fixture::screen();
  const std::string line = "      ## Pravelin processing sequential multi_pattern file number:   2";
  EXPECT_TRUE(contains(s, line + std::string(71 - line.size(), ' ') + ": Chi2 =    0.000E+00\n")) << s;
}

// Mended: copies are made by the file system, so a name with "&" (which a
// command interpreter would take as the start of another command) is only a
// name; a copy that fails is a warning in the log, named on the console, and
// the series ends with a failure status.
TEST(SequentialRuns, NamesAreOnlyNames) {
  In_Directory d("names_only");
  std::filesystem::create_directory("q&echo2.prf");  // no file can be written there
  const Series_Run r = run_series("xx q&echo 1 2 y n n n n n", {"q&echo1.dat", "q&echo2.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.screen, "cannot write q&echo2.prf")) << r.screen;
  // the series ends normally; the missing file is said after that line
  const std::size_t end = r.screen.find(" => Normal end...Details in xx.log file\n");
  ASSERT_NE(end, std::string::npos) << r.screen;
  const std::size_t named = r.screen.find("cannot write q&echo2.prf", end);
  EXPECT_NE(named, std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find(" => Files could not be written: details in xx.log file\n", named), std::string::npos)
      << r.screen;
  EXPECT_EQ(names_of(r.runs), (std::vector<std::string>{"q&echo1.dat", "q&echo2.dat"}));
  EXPECT_EQ(file_text("q&echo1.prf"), "prf of q&echo1\n");
  EXPECT_TRUE(contains(r.log, " => Warning: the copy of xx.prf to q&echo2.prf failed\n")) << r.log;
  EXPECT_FALSE(korv::io::file_exists("echo1.prf"));
  EXPECT_FALSE(korv::io::file_exists("q"));
}

// Mended: a series whose control file and data lie in a folder with a dot
// and a blank was cut at the blank, and its data stem at the folder's dot.
TEST(SequentialRuns, FolderWithADotAndABlank) {
  In_Directory d("dotted_folder");
  Console_Fixture f;
  std::filesystem::create_directory("my run.v2");
  write_file("my run.v2/xx.pcr", "start\n");
  for (const char* n : {"my run.v2/yy1.dat", "my run.v2/yy2.dat"}) write_file(n, "1\n");
  std::vector<Recorded_Run> runs;
  Sequential_Mode = 1;
  const int status = Sequential_Runs("\"my run.v2/xx\" \"my run.v2/yy.dat\" 1 2 n n n n n n", Recording_Stages(runs));
  korv::io::close_unit(Log_Unit);
  Message_Unit = 6;
  EXPECT_EQ(status, 0) << Console_Fixture::screen();
  EXPECT_EQ(names_of(runs), (std::vector<std::string>{"my run.v2/yy1.dat", "my run.v2/yy2.dat"}));
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].code, "my run.v2/xx");
  EXPECT_TRUE(korv::io::file_exists("my run.v2/xx.log"));
  EXPECT_FALSE(korv::io::file_exists("my run.v2/xx_init_save.pcr"));
}

// A run that stops ends the series and the program with a failure status:
// its message is the log's last line and nothing more is written.
TEST(SequentialRuns, StoppingRunEndsTheSeries) {
  In_Directory d("stopping");
  auto stop_on_second = [] {
    if (korv::trimmed(Pattern_Data_Name(1)) == "yy2") refine::Stop_Warning_Box(" Program interrupted", 1);
    rewrite_and_write_outputs()();
  };
  const Series_Run r = run_series("xx yy 1 3 y n n n n n", {"yy1.dat", "yy2.dat", "yy3.dat"}, "", stop_on_second);
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(names_of(r.runs), (std::vector<std::string>{"yy1.dat", "yy2.dat"}));
  const std::string why = " =>  Program interrupted\n";
  ASSERT_GE(r.log.size(), why.size());
  EXPECT_EQ(r.log.substr(r.log.size() - why.size()), why) << r.log;
  EXPECT_FALSE(contains(r.log, "stopped at data file")) << r.log;
  EXPECT_FALSE(contains(r.screen, "Program interrupted")) << r.screen;
  EXPECT_FALSE(contains(r.screen, "stopped at data file")) << r.screen;
  EXPECT_FALSE(contains(r.screen, "Details in")) << r.screen;
  EXPECT_FALSE(contains(r.screen, "Normal end"));
  EXPECT_TRUE(korv::io::file_exists("yy1.prf"));
  EXPECT_FALSE(korv::io::file_exists("yy3.prf"));
}

TEST(SequentialRuns, WrongCommandsAndMissingNameForms) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> files;
    std::string typed;
    const char* screen;
  } cases[] = {
      {"one word", "xx", {}, "", "  ==> Error in command line! cmd_line=xx\n"},
      // Each check shows the text left after the words already taken.
      {"no numbers", "xx yy", {}, "", "  ==> Error in command line! cmd_line=yy\n"},
      {"one number", "xx yy 1", {}, "", "  ==> Error in command line! cmd_line=1\n"},
      {"second number unreadable", "xx yy 1 x", {}, "", "  ==> Error in command line! cmd_line=1 x\n"},
      {"numbers unreadable", "xx yy one 3", {}, "", "  ==> Error in command line! cmd_line=one 3\n"},
      {"no data file", "xx yy 1 3 n n n n n n", {"zz1.dat"}, "\n",
       " => Abnormal end... Illegal format of names of data files! \n => Press <Enter> to close this session ....\n"},
      {"first number 0", "xx yy 0 2 n n n n n n", {"yy0.dat", "yy1.dat"}, "\n",
       " => Abnormal end... Illegal format of names of data files! \n"},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    In_Directory d("wrong_" + std::to_string(++k));
    const Series_Run r = run_series(c.text, c.files, c.typed);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.runs.empty());
    EXPECT_TRUE(contains(r.screen, c.screen)) << r.screen;
  }
}

TEST(SequentialRuns, InteractiveForm) {
  In_Directory d("interactive");
  // Code, data code (Enter: the control-file code), numbers, four flags.
  const Series_Run r =
      run_series("", {"xx1.dat", "xx2.dat"}, "xx\n\n1\n2\nY\nn\n\nn\n\n", rewrite_and_write_outputs());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(names_of(r.runs), (std::vector<std::string>{"xx1.dat", "xx2.dat"}));
  EXPECT_EQ(file_text("xx1.prf"), "prf of xx1\n");
  EXPECT_FALSE(korv::io::file_exists("xx1_1.dis"));  // DIS answered n
  for (const char* prompt :
       {"  ==> Code of the starting *.pcr file (xx for xx.pcr): ",
        "  ==> Give the code of data files (yy for yynnn.dat,uxd,acq)  \n",
        "                               (<cr> =xx               ): ", "  ==> Number of the starting *.dat file: ",
        "  ==> Number of the     last *.dat file: ", "  ==> Do you want to save PRF files (<cr>=n)?: ",
        "  ==> Do you want to save DIS files of each phase (<cr>=n)?: "})
    EXPECT_TRUE(contains(r.screen, prompt)) << prompt;
}

// The yes-or-no answers are read from their first character as typed (a
// leading blank is no "y"); a number that does not read stops the series
// with the question it answers.
TEST(SequentialRuns, InteractiveAnswersAsTyped) {
  struct Case {
    const char* what;
    std::string typed;
    bool prf;
    const char* screen;
  } cases[] = {
      {"y", "xx\n\n1\n2\ny\n\n\n\n", true, " => Normal end...Details in xx.log file\n"},
      {"blank y", "xx\n\n1\n2\n y\n\n\n\n", false, " => Normal end...Details in xx.log file\n"},
      {"first unreadable", "xx\n\nabc\n", false, "  ==> The number of the starting file cannot be read: abc\n"},
      {"last unreadable", "xx\n\n1\n2x\n", false, "  ==> The number of the last file cannot be read: 2x\n"},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    In_Directory d("answers_" + std::to_string(++k));
    const Series_Run r = run_series("", {"xx1.dat", "xx2.dat"}, c.typed, rewrite_and_write_outputs());
    EXPECT_TRUE(contains(r.screen, c.screen)) << r.screen;
    EXPECT_FALSE(contains(r.screen, "Error in command line")) << r.screen;
    EXPECT_EQ(korv::io::file_exists("xx1.prf"), c.prf);
  }
}


}  // namespace refine_console_sequential_test
