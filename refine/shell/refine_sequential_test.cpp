// Sequential mode: the command text, the names of the series' files, the
// kept result files, the pane and log lines, and whole series on recording
// stages (order, gaps, start count, the dialog path, a run that stops).
#include "refine_sequential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_job_selection.h"
#include "refine_messages.h"
#include "refine_shell_state.h"

namespace refine_sequential_test {

using namespace refine;
namespace fs = std::filesystem;
using korv::test::write_file;
using korv::trimmed;
using Lines = std::vector<std::string>;

TEST(SequentialCommand, TextsAndTheirSettings) {
  struct Case {
    const char* text;
    bool ok;
    const char* code, *base, *ext;
    int first, last;
    std::array<bool, 5> keep;
    int start;
    const char* temp;  // nullptr: none
  } cases[] = {
      {"job sample.dat 3 1", true, "job", "sample", ".dat", 3, 1, {}, 0, nullptr},
      {"job sample 1 5", true, "job", "sample", ".dat", 1, 5, {}, 0, nullptr},
      {"job run.a.xys 1 5", true, "job", "run.a", ".xys", 1, 5, {}, 0, nullptr},
      // a dot of a folder is no extension; a name ends at its first blank
      // (quotes are no part of the reading), a comma is part of a name and
      // separates the numbers
      {"job data.v2/sample 1 5", true, "job", "data.v2/sample", ".dat", 1, 5, {}, 0, nullptr},
      {"\"my run.v2/job\" \"my run.v2/s.xy\" 1 5", false, "", "", "", 0, 0, {}, 0, nullptr},
      {"job,a s,b.xy 1,5", true, "job,a", "s,b", ".xy", 1, 5, {}, 0, nullptr},
      {"job sample.dat 1 5 y n n n y 100", true, "job", "sample", ".dat", 1, 5, {true, false, false, false, true}, 100,
       nullptr},
      {"job sample.dat 1 5 yynyn", true, "job", "sample", ".dat", 1, 5, {true, true, false, true, false}, 0, nullptr},
      {"job s.dat 1 5 Y", true, "job", "s", ".dat", 1, 5, {true, false, false, false, false}, 0, nullptr},
      // "-temp" alone: no option letters are taken from it.
      {"job s.dat 1 5 -temp temps.txt", true, "job", "s", ".dat", 1, 5, {}, 0, "temps.txt"},
      {"job s.dat 1 5 y y n n n 7 -temp  t.dat", true, "job", "s", ".dat", 1, 5, {true, true, false, false, false}, 7,
       "t.dat"},
      {"job", false, "", "", "", 0, 0, {}, 0, nullptr},
      {"job sample.dat", false, "", "", "", 0, 0, {}, 0, nullptr},
      {"job sample.dat x 5", false, "", "", "", 0, 0, {}, 0, nullptr},
      {"job sample.dat 1", false, "", "", "", 0, 0, {}, 0, nullptr},
  };
  for (const Case& c : cases) {
    Sequential_Settings s;
    ASSERT_EQ(Parse_Sequential_Command(c.text, s), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(s.Code, c.code) << c.text;
    EXPECT_EQ(s.Series_Base, c.base) << c.text;
    EXPECT_EQ(s.Ext, c.ext) << c.text;
    EXPECT_EQ(s.First, c.first) << c.text;
    EXPECT_EQ(s.Last, c.last) << c.text;
    EXPECT_EQ(s.Keep_Options, c.keep) << c.text;
    EXPECT_EQ(s.Start_Count, c.start) << c.text;
    EXPECT_EQ(s.Temperature_Given, c.temp != nullptr) << c.text;
    if (c.temp) {
      EXPECT_EQ(s.Temperature_File, c.temp) << c.text;
    }
  }
}

class SequentialFiles : public ::testing::Test {
 protected:
  fs::path home_, dir_;
  Lines pane_;
  Lines runs_;  // data file of each run
  Run_Job_Values job_;
  std::string stop_at_;  // a run on this data file stops

  void SetUp() override {
    home_ = fs::current_path();
    dir_ = home_ / (std::string("seq_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    Set_Platform_State();
    Pattern_Suffix_On = false;
    Multi_Pattern_Job = false;
    Message_Unit = 6;
    Message_Sink = [this](std::string_view l) { pane_.emplace_back(l); };
    Installed_Services.Stop_Warning_Box = [this](std::string_view t, int) { pane_.push_back("BOX " + std::string(trimmed(t))); };
    write_file("job.pcr", "COMM job\n");
  }
  void TearDown() override {
    Message_Sink = nullptr;
    Installed_Services.Stop_Warning_Box = nullptr;
    fs::current_path(home_);
  }
  Run_Stages stages() {
    Run_Stages s = Stub_Run_Stages();
    s.Read_Control_File = [this](std::optional<int> flag) {
      EXPECT_FALSE(flag.has_value());
      const std::string data = std::string(trimmed(Shell_Data_File_Name(1))) + std::string(trimmed(Shell_Data_File_Ext(1)));
      runs_.push_back(data);
      if (data == stop_at_) Stop_Warning_Box(" Singular Matrix!! ", 1);
    };
    s.Job_Values = [this] { return job_; };
    return s;
  }
  bool pane_has(std::string_view text) const {
    for (const auto& l : pane_)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SequentialFiles, NamesAndWidths) {
  EXPECT_EQ(Series_File_Name("s", 7, 0), "s7");
  EXPECT_EQ(Series_File_Name("s", 0, 0), "s0");  // not blank-padded
  EXPECT_EQ(Series_File_Name("s", 12, 0), "s12");
  EXPECT_EQ(Series_File_Name("s", 7, 3), "s007");
  EXPECT_EQ(Series_File_Name("s", 12345, 3), "s***");  // does not fit: as a format writes it
  for (int i = 1; i <= 10; ++i) write_file(Series_File_Name("sample", i, 3) + ".dat", "x\n");
  write_file("plain4.xys", "x\n");
  write_file("z00000000.dat", "x\n");
  EXPECT_EQ(Find_Series_Width("sample", ".dat", 1, false), 3);
  EXPECT_EQ(Find_Series_Width("plain", ".xys", 4, false), 0);
  EXPECT_EQ(Find_Series_Width("z", ".dat", 0, false), 8);
  EXPECT_EQ(Find_Series_Width("missing", ".dat", 1, false), -1);
  EXPECT_EQ(Find_Series_Width("missing", ".dat", 1, true), 0);
}

TEST_F(SequentialFiles, KeptFileNames) {
  using P = std::pair<std::string, std::string>;
  auto data = [](int p) { return "pat" + std::to_string(p); };
  EXPECT_EQ(Kept_File_Names("job", "s3", {true, true, false, false, false}, 1, 2, false, data),
            (std::vector<P>{{"job.prf", "s3.prf"}, {"job1.hkl", "s3_1.hkl"}, {"job2.hkl", "s3_2.hkl"}}));
  EXPECT_EQ(Kept_File_Names("job", "s3", {false, false, true, true, true}, 1, 1, false, data),
            (std::vector<P>{{"job1.mic", "s3_1.mic"},
                            {"job_strain_1.str", "s3_strain_1.str"},
                            {"job_size_1.siz", "s3_size_1.siz"},
                            {"job_1.dis", "s3_1.dis"}}));
  EXPECT_EQ(Kept_File_Names("job", "m", {true, true, false, false, false}, 2, 1, true, data),
            (std::vector<P>{{"job_1.prf", "pat1.prf"},
                            {"job_2.prf", "pat2.prf"},
                            {"job1_1.hkl", "pat1_1.hkl"},
                            {"job1_2.hkl", "pat2_1.hkl"}}));
  // Phases from 10 on keep nothing of their own (one-digit labels).
  EXPECT_EQ(Kept_File_Names("job", "s", {false, false, false, true, false}, 1, 12, false, data).size(), 9u);
}

TEST_F(SequentialFiles, PaneLinesPutTheirPartsInTheirColumns) {
  const std::string line = Series_Run_Line("sample3.dat", 1.5f);
  EXPECT_EQ(line.substr(0, 5), "     ");
  EXPECT_EQ(line.substr(5, 35), " ## Pravelin processing sample3.dat");
  // G12.3 of 1.5 is F8.2 and four blanks.
  EXPECT_EQ(line.substr(69), ": Chi2 =     1.50    ");
  const std::string multi = Series_Multi_Run_Line(12, 250.0f);
  EXPECT_EQ(multi.substr(5, 65), " ## Pravelin processing sequential multi_pattern file number:  12");
  EXPECT_EQ(multi.substr(71), ": Chi2 =     250.    ");
}

TEST_F(SequentialFiles, SeriesRunsDownwardsAndSkipsGaps) {
  for (int i : {1, 2, 3, 5}) write_file("sample" + std::to_string(i) + ".dat", "x\n");
  write_file("job.prf", "prf\n");
  job_.Chi2 = 2.25f;
  Sequential_Runs("job sample.dat 5 1 y n n n y 100", stages());
  EXPECT_EQ(runs_, (Lines{"sample5.dat", "sample3.dat", "sample2.dat", "sample1.dat"}));
  EXPECT_EQ(Run_Count, 104);
  EXPECT_TRUE(Save_Calc_Files);
  EXPECT_TRUE(fs::exists("job_init_save.pcr"));
  EXPECT_EQ(korv::test::read_file("sample3.prf"), "prf\n");
  EXPECT_FALSE(fs::exists("sample4.prf"));
  EXPECT_TRUE(pane_has("=> ## Pravelin processing sample3.dat"));
  EXPECT_TRUE(pane_has(" => Number of processed files:     104"));
  EXPECT_TRUE(pane_has(" => Normal end...Details in job.log file"));
  const Lines log = korv::test::read_lines("job.log");
  ASSERT_GT(log.size(), 14u);
  EXPECT_EQ(log[3], "        ** PROGRAM Pravelin.2k (Version 6.10 - Nov2017-KXT TMW) **");
  EXPECT_EQ(log[9], "                     L O G   F I L E");
  EXPECT_EQ(log[12], " => Analysis of data files of code: sample");
  EXPECT_EQ(log[13], "    between  numbers    5 and    1");
  EXPECT_EQ(log[14], " => The code of the starting *.pcr file is:job");
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string(80, '-')), 4);
}

TEST_F(SequentialFiles, ZeroPaddedSeriesFromFirstOne) {
  for (int i = 1; i <= 10; ++i) write_file(Series_File_Name("sample", i, 3) + ".dat", "x\n");
  Sequential_Runs("job sample.dat 1 10", stages());
  ASSERT_EQ(runs_.size(), 10u);
  EXPECT_EQ(runs_.front(), "sample001.dat");
  EXPECT_EQ(runs_.back(), "sample010.dat");
}

TEST_F(SequentialFiles, NoFileAndMalformedText) {
  Sequential_Runs("job nothing.dat 1 3", stages());
  EXPECT_TRUE(runs_.empty());
  EXPECT_TRUE(pane_has(" => Initial file name: nothing.dat"));
  EXPECT_THROW(Sequential_Runs("job", stages()), Run_Abort);
  EXPECT_TRUE(pane_has("==> Error in command line! cmd_line=job"));
  EXPECT_TRUE(pane_has("BOX Pravelin stopped!"));
  // The error names the text not yet read; the backup of the control file
  // is made as soon as its code has been read.
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {{"job sample.dat", "sample.dat"}, {"job  sample.dat x 5", "x 5"}, {"job s.dat 1", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fs::remove("job_init_save.pcr");
    pane_.clear();
    EXPECT_THROW(Sequential_Runs(c.text, stages()), Run_Abort);
    const std::string want = std::string("==> Error in command line! cmd_line=") + c.shown;
    EXPECT_TRUE(std::any_of(pane_.begin(), pane_.end(), [&](const std::string& l) {
      return l.size() >= want.size() && l.compare(l.size() - want.size(), want.size(), want) == 0;
    })) << ::testing::PrintToString(pane_);
    EXPECT_TRUE(fs::exists("job_init_save.pcr"));
  }
}

// A series whose control file is not there goes on as any other: its log is
// headed, and its first run stops on the control file that does not open.
TEST_F(SequentialFiles, SeriesWithoutItsControlFileStopsAtItsFirstRun) {
  for (int i = 1; i <= 2; ++i) write_file("s" + std::to_string(i) + ".dat", "x\n");
  EXPECT_THROW(Sequential_Runs("nojob s.dat 1 2", stages()), Run_Abort);
  const std::string log = korv::test::read_file("nojob.log");
  EXPECT_NE(log.find("L O G   F I L E"), std::string::npos) << log;
  EXPECT_NE(log.find(" => The code of the starting *.pcr file is:nojob"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists("nojob_init_save.pcr"));
  ASSERT_FALSE(pane_.empty());
  EXPECT_EQ(pane_.back(), "BOX  => Error opening file: nojob.pcr Unit: 1");
}

TEST_F(SequentialFiles, StoppedRunEndsTheSeriesAndKeepsTheLog) {
  for (int i = 1; i <= 3; ++i) write_file("s" + std::to_string(i) + ".dat", "x\n");
  stop_at_ = "s2.dat";
  EXPECT_THROW(Sequential_Runs("job s.dat 1 3", stages()), Run_Abort);
  EXPECT_EQ(runs_, (Lines{"s1.dat", "s2.dat"}));
  EXPECT_EQ(Message_Unit, 6);
  // The stop box reports the stop; the log holds the lines up to it and no line of its own.
  const std::string log = korv::test::read_file("job.log");
  EXPECT_NE(log.find(" => The code of the starting *.pcr file is:job"), std::string::npos);
  EXPECT_EQ(log.find("stopped at data file"), std::string::npos) << log;
  ASSERT_FALSE(pane_.empty());
  EXPECT_EQ(pane_.back(), "BOX  Singular Matrix!!");  // the stop box is the last thing shown
}

// A kept file that cannot be written (its name is a folder): the series still
// ends with "Normal end", and a line after it says that files are missing.
TEST_F(SequentialFiles, UnkeptFileFollowsTheNormalEnd) {
  for (int i = 1; i <= 2; ++i) write_file("s" + std::to_string(i) + ".dat", "x\n");
  write_file("job.prf", "prf\n");
  fs::create_directory("s1.prf");
  Write_Failures.clear();
  Sequential_Runs("job s.dat 1 2 y", stages());
  EXPECT_EQ(runs_, (Lines{"s1.dat", "s2.dat"}));
  EXPECT_EQ(korv::test::read_file("s2.prf"), "prf\n");
  EXPECT_FALSE(Write_Failures.empty());
  const auto end = std::find_if(pane_.begin(), pane_.end(), [](const std::string& l) {
    return l.find("=> Normal end...Details in job.log file") != std::string::npos;
  });
  ASSERT_NE(end, pane_.end()) << ::testing::PrintToString(pane_);
  ASSERT_NE(end + 1, pane_.end());
  EXPECT_NE((end + 1)->find("=> Files could not be written: details in job.log file"), std::string::npos) << *(end + 1);
  Write_Failures.clear();
}

// Dialog 101 on the recording backend: the fields the user sets reach the
// series; a First that is no number cannot be typed into its spin box.
TEST_F(SequentialFiles, DialogPathPassesValuesAndMakesNoBackup) {
  for (int i = 0; i <= 2; ++i) write_file("d" + std::to_string(i) + ".xys", "x\n");
  korv::gui::init_gui(korv::gui::recording_backend(
      "set 1007 job\nset 1009 d\nset 1011 .xys\nexpect-refused\nset 1014 x7\nset 1015 2\ncheck 1001 1\n"
      "set 1014 0\nbutton 1 dialog 101\n"));
  Sequential_Runs("", stages());
  const std::string log = korv::gui::recording_log();
  korv::gui::finish_gui();
  EXPECT_NE(log.find("Pravelin Sequential Options"), std::string::npos);
  EXPECT_NE(log.find("<< set 1014 x7 (refused: field 1014 holds a whole number in "), std::string::npos) << log;
  // First 0, the dialog's default, names d0 (not "d        0").
  EXPECT_EQ(runs_, (Lines{"d0.xys", "d1.xys", "d2.xys"}));
  EXPECT_TRUE(Save_Calc_Files);
  // only a series asked for by its command text keeps the starting control file
  EXPECT_FALSE(fs::exists("job_init_save.pcr"));
  // Cancel: the cancel line, nothing run.
  runs_.clear();
  korv::gui::init_gui(korv::gui::recording_backend("set 1007 job\nbutton 2 dialog 101\n"));
  Sequential_Runs("", stages());
  korv::gui::finish_gui();
  EXPECT_TRUE(runs_.empty());
  EXPECT_TRUE(pane_has("=> Sequential run of Pravelin cancelled!"));
}

TEST(SequentialDialog, FormHoldsTheControlsOfDialog101) {
  Sequential_Settings s;
  s.Code = "job";
  s.First = 3;
  s.Keep_Options[3] = true;
  const korv::gui::DialogRecord d = Sequential_Options_Form(s);
  EXPECT_EQ(d.id, 101);
  EXPECT_EQ(d.caption, "Pravelin Sequential Options");
  EXPECT_EQ(d.default_button, 1);
  auto find = [&](int id) -> const korv::gui::Control& {
    for (const auto& c : d.controls)
      if (c.id == id) return c;
    ADD_FAILURE() << id;
    return d.controls.front();
  };
  EXPECT_EQ(find(1007).value, "job");
  EXPECT_EQ(find(1014).kind, korv::gui::ControlKind::IntegerField);
  EXPECT_EQ(find(1014).value, "3");
  EXPECT_EQ(find(1015).value, "0");
  EXPECT_EQ(find(1020).state, 1);
  EXPECT_EQ(find(1001).text, "Save CALC files");
  EXPECT_EQ(find(1002).text, "Browse");
  EXPECT_EQ(find(2).text, "Cancel");
}


}  // namespace refine_sequential_test
