// Job selection: the control-file code and the data file from the command
// line and from "Load", with the head scans that decide whether a data file
// is needed.
#include "refine_job_selection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_shell_state.h"

namespace refine_job_selection_test {

using namespace refine;
namespace fs = std::filesystem;
namespace gui = korv::gui;
using korv::test::write_file;
using korv::trimmed;

const char* single_pcr = "COMM single pattern\n!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n   0   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1\n";

std::string job_pcr(int job) {
  return "COMM job " + std::to_string(job) +
         "\n!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n  " + std::to_string(job) +
         "   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1\n";
}

class JobSelection : public ::testing::Test {
 protected:
  fs::path home_, dir_;
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = home_ / (std::string("sel_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    Set_Platform_State();
    korv::set_text(Working_Dir, dir_.string() + "/");
    korv::set_text(Control_File_Code, "");
    korv::set_text(Shell_Data_File_Name(1), "");
    korv::set_text(Shell_Data_File_Ext(1), "");
    Multi_Pattern_Job = false;
  }
  void TearDown() override {
    if (gui::gui_state().started) gui::finish_gui();
    fs::current_path(home_);
  }
  std::string name1() const { return std::string(trimmed(Shell_Data_File_Name(1))); }
  std::string ext1() const { return std::string(trimmed(Shell_Data_File_Ext(1))); }
};

TEST(JobSelectionText, SplitPathAndQuotes) {
  Set_Platform_State();
  struct Case {
    const char* path, *name, *dir;
  } cases[] = {
      {"/home/a/job.pcr", "job.pcr", "/home/a/"},
      {"job.pcr   ", "job.pcr", ""},
      {"/home/a/", "", "/home/a/"},
      {"/top", "top", "/"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::string name = "x", dir = "y";
    Split_Path(c.path, name, dir);
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(dir, c.dir) << c.path;
  }
  EXPECT_EQ(Strip_Quotes("\"my job.pcr\""), "my job.pcr");
  EXPECT_EQ(Strip_Quotes("a\"b c\"d"), "b c");
  EXPECT_EQ(Strip_Quotes("\"\""), "");
  EXPECT_EQ(Strip_Quotes("x\"y"), "");
  EXPECT_EQ(Strip_Quotes("plain"), "plain");
}

// The code from the first argument and the data file found for it.
TEST_F(JobSelection, CommandLineCodeAndDataFile) {
  struct Case {
    std::vector<std::string> files;  // files made besides the control file
    std::vector<std::string> args;
    const char* pcr;                 // the control file to write
    const char* code, *name, *ext;
  } cases[] = {
      {{"job.dat"}, {"job.PCR"}, "job.pcr", "job", "job", ".dat"},
      {{"job.dat"}, {"job.pCR"}, "job.pCR.pcr", "job.pCR", "", ""},
      {{}, {"job.Pcr.bak"}, "job.Pcr.bak.pcr", "job.Pcr.bak", "", ""},
      {{"job.xys", "job.dat"}, {"job"}, "job.pcr", "job", "job", ".dat"},
      {{"job.xys", "job.csv"}, {"job"}, "job.pcr", "job", "job", ".csv"},
      {{"job1.int"}, {"job"}, "job.pcr", "job", "job", ".int"},
      {{"run7.dat"}, {"job", "run7"}, "job.pcr", "job", "run7", ".dat"},
      // Only run7.int: found, with the extension ".dat".
      {{"run7.int"}, {"job", "run7"}, "job.pcr", "job", "run7", ".dat"},
      // The last dot of the whole argument, a folder's too.
      {{"d.x/yy"}, {"job", "d.x/yy"}, "job.pcr", "job", "d", ".x/yy"},
      {{"r.2.xy"}, {"job", "r.2.xy"}, "job.pcr", "job", "r.2", ".xy"},
      {{"s.xys"}, {"job", "\"s.xys\""}, "job.pcr", "job", "s", ".xys"},
      // A second argument naming no file: the search with the code.
      {{"job.uxd"}, {"job", "none.dat"}, "job.pcr", "job", "job", ".uxd"},
  };
  for (const Case& c : cases) {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    write_file(c.pcr, single_pcr);
    for (const auto& f : c.files) {
      if (fs::path(f).has_parent_path()) fs::create_directories(fs::path(f).parent_path());
      write_file(f, "1 2 3\n");
    }
    korv::set_text(Working_Dir, dir_.string() + "/");
    korv::set_text(Shell_Data_File_Name(1), "");
    korv::set_text(Shell_Data_File_Ext(1), "");
    Command_Line_Job(c.args);
    const std::string label = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(trimmed(Control_File_Code), c.code) << label;
    EXPECT_EQ(name1(), c.name) << label;
    EXPECT_EQ(ext1(), c.ext) << label;
    EXPECT_FALSE(Multi_Pattern_Job) << label;
    EXPECT_EQ(trimmed(Working_Dir), dir_.string() + "/") << label;
  }
}

TEST_F(JobSelection, AbsoluteControlFileIsTakenAsGiven) {
  fs::create_directory("data");
  write_file("data/job.pcr", single_pcr);
  write_file("data/job.dat", "1\n");
  korv::set_text(Working_Dir, "/nowhere/");
  Command_Line_Job({(dir_ / "data" / "job.pcr").string()});
  EXPECT_EQ(trimmed(Working_Dir), (dir_ / "data").string() + "/");
  EXPECT_EQ(trimmed(Control_File_Code), "job");
  EXPECT_EQ(name1(), "job");
  EXPECT_EQ(ext1(), ".dat");
  EXPECT_EQ(fs::current_path(), dir_ / "data");
}

// The two scans: which heads need no data file.
TEST_F(JobSelection, HeadScansOfBothPaths) {
  struct Case {
    std::string text;
    bool multi_command_line;  // no data file from the command line
    bool multi_load;          // no data file from Load
  } cases[] = {
      {single_pcr, false, false},
      {"COMM multi\n! comment\nNPATT 2 1 1\n!Job\n 0 5\n", true, true},
      {job_pcr(2), true, true},
      {job_pcr(3), true, true},
      {job_pcr(-3), true, true},
      // -2 is a calculation from the command line, a job with data from Load.
      {job_pcr(-2), true, false},
      {job_pcr(1), false, false},
      // "NPATT" not at the start of a line counts from the command line only.
      {"COMM x\n!  NPATT  \n 0 5\n", true, false},
  };
  for (const Case& c : cases) {
    write_file("head.pcr", c.text);
    Scan_Command_Line_Control_File("head.pcr", "head");
    EXPECT_EQ(Multi_Pattern_Job, c.multi_command_line) << c.text;
    Job_Scan = 0;
    Scan_Load_Control_File("head.pcr");
    const bool calculation = Job_Scan == 2 || Job_Scan == 3 || Job_Scan == -3;
    EXPECT_EQ(Multi_Pattern_Job || calculation, c.multi_load) << c.text;
  }
  // "NPATT" beyond the tenth line is not seen from the command line.
  std::string late = "COMM late\n";
  for (int i = 0; i < 10; ++i) late += "! comment\n";
  write_file("late.pcr", late + "NPATT 2\n");
  Scan_Command_Line_Control_File("late.pcr", "late");
  EXPECT_FALSE(Multi_Pattern_Job);
}

TEST_F(JobSelection, CalculationFromCommandLineNeedsNoData) {
  write_file("calc.pcr", job_pcr(-2));
  Command_Line_Job({"calc"});
  EXPECT_TRUE(Multi_Pattern_Job);
  EXPECT_EQ(name1(), "calc");
}

// Load on the recording backend: the dialog, the .new replacement, Job -2.
TEST_F(JobSelection, LoadNewFileAsksBeforeReplacing) {
  write_file("job.pcr", job_pcr(0) + "old\n");
  write_file("job.new", job_pcr(0) + "new\n");
  write_file("job.dat", "1\n");
  const std::string pick = "file " + (dir_ / "job.new").string() + "\n";
  // No: nothing is copied and no run may start.
  gui::init_gui(gui::recording_backend(pick + "answer no\n"));
  korv::set_text(Control_File_Code, "before");
  bool cancelled = false;
  Load_Job(cancelled);
  gui::finish_gui();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(trimmed(Control_File_Code), "before");
  EXPECT_EQ(korv::test::read_file("job.pcr"), job_pcr(0) + "old\n");
  EXPECT_FALSE(fs::exists("job.pcr.bak"));
  // Yes: job.new replaces job.pcr, and no other copy is made.
  gui::init_gui(gui::recording_backend(pick + "answer yes\n"));
  Load_Job(cancelled);
  const std::string log = gui::recording_log();
  gui::finish_gui();
  EXPECT_FALSE(cancelled);
  EXPECT_NE(log.find("Select input PCR file"), std::string::npos);
  EXPECT_NE(log.find("Copy job.new over job.pcr?"), std::string::npos) << log;
  EXPECT_EQ(korv::test::read_file("job.pcr"), job_pcr(0) + "new\n");
  EXPECT_FALSE(fs::exists("job.pcr.bak"));
  EXPECT_EQ(trimmed(Control_File_Code), "job");
  EXPECT_EQ(name1(), "job");
  EXPECT_EQ(ext1(), ".dat");
}

TEST_F(JobSelection, LoadSearchesDataForJobMinusTwoAndAsksWhenMissing) {
  fs::create_directory("d");
  write_file("calc.pcr", job_pcr(-2));
  write_file("d/meas.xys", "1\n");
  gui::init_gui(gui::recording_backend("file " + (dir_ / "calc.pcr").string() + "\nfile " +
                                       (dir_ / "d" / "meas.xys").string() + "\n"));
  bool cancelled = true;
  Load_Job(cancelled);
  const std::string log = gui::recording_log();
  gui::finish_gui();
  EXPECT_FALSE(cancelled);
  EXPECT_FALSE(Multi_Pattern_Job);
  EXPECT_NE(log.find("Select data file"), std::string::npos);
  // The dialog's one filter.
  EXPECT_NE(log.find("Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|"), std::string::npos) << log;
  EXPECT_EQ(log.find("All files"), std::string::npos) << log;
  EXPECT_EQ(name1(), "meas");
  EXPECT_EQ(ext1(), ".xys");
  EXPECT_EQ(trimmed(Working_Dir), (dir_ / "d").string() + "/");
  // Cancelling the data-file dialog cancels the load.
  gui::init_gui(gui::recording_backend("file " + (dir_ / "calc.pcr").string() + "\nanswer cancel\n"));
  Load_Job(cancelled);
  gui::finish_gui();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(name1(), "");
}

// A chosen control file that does not open (a folder) is shown in the box
// and the job goes on: its code is set and its data file searched for.
TEST_F(JobSelection, LoadOfAFolderShowsTheBoxAndGoesOn) {
  fs::create_directory("job.pcr");
  write_file("job.dat", "1\n");
  gui::init_gui(gui::recording_backend("file " + (dir_ / "job.pcr").string() + "\n"));
  bool cancelled = true;
  Load_Job(cancelled);
  const std::string log = gui::recording_log();
  gui::finish_gui();
  EXPECT_FALSE(cancelled);
  EXPECT_NE(log.find("! error opening the job.pcr file !"), std::string::npos) << log;
  EXPECT_EQ(trimmed(Control_File_Code), "job");
  EXPECT_EQ(name1(), "job");
  EXPECT_EQ(ext1(), ".dat");
}

// The head scan of Load: a title that cannot be read shows its box and
// the scan goes on, so an empty file shows a second one for the line after.
TEST_F(JobSelection, LoadScanShowsEachFailedRead) {
  struct Case {
    const char* what;
    std::string text;
    int boxes;
  } cases[] = {
      {"empty file", "", 2},
      {"title only", "COMM title\n", 1},
      {"title and comments only", "COMM title\n! a\n! b\n", 1},
      {"title and job line", single_pcr, 0},
  };
  write_file("job.dat", "1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("job.pcr", c.text);
    gui::init_gui(gui::recording_backend("file " + (dir_ / "job.pcr").string() + "\n"));
    bool cancelled = true;
    Load_Job(cancelled);
    const std::string log = gui::recording_log();
    gui::finish_gui();
    const std::string box = "! Error reading the job.pcr file !";
    int n = 0;
    for (size_t at = log.find(box); at != std::string::npos; at = log.find(box, at + box.size())) ++n;
    EXPECT_EQ(n, c.boxes) << log;
    EXPECT_FALSE(cancelled);
  }
}

TEST_F(JobSelection, CancelledLoadKeepsTheCode) {
  korv::set_text(Control_File_Code, "kept");
  gui::init_gui(gui::recording_backend("answer cancel\n"));
  bool cancelled = false;
  Load_Job(cancelled);
  gui::finish_gui();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(trimmed(Control_File_Code), "kept");
}


}  // namespace refine_job_selection_test
