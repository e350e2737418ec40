// The sequential mode: the command text, the name forms of a series, the
// order of the runs, the copies of the outputs, the log, and the ends of a
// series (normal, no name form, a stopping run, a wrong command).
#include "refine_console_sequential.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "refine_console_test_fixture.h"

namespace {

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
  // Each run started from the control file the previous one wrote; the
  // starting one is kept.
  EXPECT_EQ(file_text("xx.pcr"), "start\nafter yy1\nafter yy2\nafter yy3\n");
  EXPECT_EQ(file_text("xx_init_save.pcr"), "start\n");
  EXPECT_FALSE(korv::io::file_exists("xx.out"));
  EXPECT_FALSE(korv::io::file_exists("xx.sum"));
  EXPECT_TRUE(Console_Fixture::all_read());  // the final Enter prompt read its line
  const std::string s = Console_Fixture::screen();
  // ": Chi2 = " from column 70, the chi-square in (e12.3).
  const std::string line = "      ## Pravelin processing yy2.xy";
  EXPECT_TRUE(contains(s, "\n" + line + std::string(69 - line.size(), ' ') + ": Chi2 =    0.150E+01\n")) << s;
  EXPECT_TRUE(contains(s, " => Number of processed files:     3\n"));
  EXPECT_TRUE(contains(s, " => Normal end...Details in xx.log file\n => Press <Enter> to close this session ...."));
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

}  // namespace
