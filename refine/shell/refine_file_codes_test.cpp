// File code table: names, units, alternatives, the suffix switch and the
// failure messages, in the test's scratch directory.
#include "refine_file_codes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace refine_file_codes_test {

using namespace refine;
namespace io = korv::io;
using korv::test::write_file;

// A fresh job "job" with pattern 1 named "scan" (no extension).
void fresh_job(bool suffix_on) {
  korv::set_text(Control_File_Code, "job");
  Pattern_Suffix_On = suffix_on;
  for (auto& p : Pattern_Files) p = Pattern_File_Identity{};
  for (int n = 1; n <= max_patterns; ++n) korv::set_text(Pattern_Files(n).Data_File_Name, "scan");
  Clear_Run_Error();
  Reflection_Alt_Name_Used = 0;
}

// Each test in a fresh directory of its own name, so that no file of an
// earlier run or test is found.
class OpenFileByCode : public ::testing::Test {
 protected:
  std::filesystem::path home_;
  void SetUp() override {
    home_ = std::filesystem::current_path();
    const auto dir = home_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    for (int unit : {1, 2, 4, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 24, 25}) io::close_unit(unit);
    std::filesystem::current_path(home_);
  }
};

struct Name_Case {
  int code, pattern, phase;
  bool suffix_on;
  std::string name;  // the file created
  int unit;
};

TEST_F(OpenFileByCode, NamesAndUnitsOfTheWrittenFiles) {
  const std::vector<Name_Case> cases = {
      {3, 1, 1, false, "job.sym", 3},
      {8, 1, 1, false, "job.hkl", 10},
      {8, 2, 1, true, "job_2.hkl", 10},
      {10, 1, 2, false, "job2.hkl", 16},
      {10, 12, 16, true, "job16_12.hkl", 16},
      {11, 1, 0, false, "job.prf", 17},
      {11, 1, -1, false, "job.prf", 17},
      {11, 1, -4, false, "job4.prf", 17},
      {11, 3, 2, true, "job_3.prf", 17},
      {11, 3, -4, true, "job_34.prf", 17},
      {7, 1, 1, false, "job.fou", 9},
      {14, 1, 1, true, "job.sim", 14},
      {15, 1, 3, true, "job3.sch", 18},
      {16, 1, 1, false, "job.new", 19},
      {17, 0, 1, true, "job.ins", 21},
      {17, 2, 1, true, "job_2.inp", 21},
      {17, 1, 1, false, "job.inp", 21},
      {18, 1, 5, false, "job5.atm", 22},
      {19, 4, 1, true, "job1_4.sub", 23},
      {22, 1, 2, true, "job2_cltr.int", 26},
      {22, 2, 2, true, "job2_2_cltr.int", 26},
      {24, 1, 1, false, "job1.mic", 29},
      {25, 1, 1, false, "job.spf", 31},
      {26, 1, 1, true, "edma.input", 32},
  };
  for (const auto& c : cases) {
    fresh_job(c.suffix_on);
    Open_File_By_Code(c.code, c.pattern, c.phase);
    EXPECT_FALSE(Run_Error_Flag) << c.code << " " << Run_Error_Message;
    EXPECT_EQ(korv::trimmed(Opened_File_Name), c.name) << "code " << c.code;
    EXPECT_EQ(Current_Unit, c.unit) << "code " << c.code;
    EXPECT_TRUE(io::unit_connected(c.unit)) << "code " << c.code;
    EXPECT_EQ(io::write_line(c.unit, "x"), io::io_ok) << "code " << c.code;
    io::close_unit(c.unit);
    EXPECT_TRUE(io::file_exists(c.name)) << c.name;
  }
  // Code 26's file has a fixed name, in the current folder, whatever folder
  // the control-file code names.
  fresh_job(false);
  std::filesystem::create_directories("runs");
  korv::set_text(Control_File_Code, "runs/job");
  Open_File_By_Code(26, 1, 1);
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "edma.input");
  io::close_unit(32);
  EXPECT_TRUE(io::file_exists("edma.input"));
  EXPECT_FALSE(io::file_exists("runs/edma.input"));
  // Code 7 with the alternative opens the maximum-entropy file.
  fresh_job(false);
  Open_File_By_Code(7, 1, 1, true);
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "job.msf");
  io::close_unit(9);
}

TEST_F(OpenFileByCode, SuffixSwitchedOnByCode1000) {
  fresh_job(false);
  Open_File_By_Code(11, 3, 0);
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "job.prf");
  EXPECT_EQ(korv::trimmed(Pattern_Suffix), "");
  io::close_unit(17);
  const int unit_before = Current_Unit;
  Open_File_By_Code(1000, 1, 1);
  EXPECT_TRUE(Pattern_Suffix_On);
  EXPECT_EQ(Current_Unit, unit_before);
  Open_File_By_Code(11, 3, 0);
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "job_3.prf");
  EXPECT_EQ(Pattern_Suffix, "_3  ");
  io::close_unit(17);
  Open_File_By_Code(8, 123, 0);
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "job_123.hkl");
  io::close_unit(10);
  // A pattern of 0 leaves the bare "_".
  Open_File_By_Code(8, 0, 0);
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "job_.hkl");
  io::close_unit(10);
}

TEST_F(OpenFileByCode, ControlListingAndSummary) {
  fresh_job(false);
  korv::set_text(Control_File_Code, "missing_job");
  Open_File_By_Code(1, 1, 1);
  EXPECT_TRUE(Run_Error_Flag);
  EXPECT_EQ(korv::trimmed(Run_Error_Message), " => Error opening file: missing_job.pcr Unit: 1");
  EXPECT_FALSE(io::unit_connected(1));

  fresh_job(false);
  write_file("job.pcr", "title\n");
  Open_File_By_Code(1, 1, 1);
  EXPECT_FALSE(Run_Error_Flag);
  std::string line;
  EXPECT_EQ(io::read_line(1, line), io::io_ok);
  EXPECT_EQ(line, "title");
  io::close_unit(1);

  Open_File_By_Code(2, 1, 1);
  EXPECT_FALSE(Run_Error_Flag);
  EXPECT_TRUE(io::unit_connected(7));
  EXPECT_TRUE(io::unit_connected(8));
  EXPECT_EQ(korv::trimmed(io::unit_name(7)).substr(0, 7), "job.out");
  // A value too wide for its field fills it with stars in the listing and
  // the summary, as in any formatted record.
  io::write_fmt(7, "(a,i5)", "IO: ", 125000);
  io::write_fmt(8, "(a,f10.5)", " a:", 123456.0f);
  io::close_unit(7);
  io::close_unit(8);
  EXPECT_EQ(korv::test::read_file("job.out"), "IO: *****\n");
  EXPECT_EQ(korv::test::read_file("job.sum"), " a:**********\n");
}

TEST_F(OpenFileByCode, ListingOpenIsChecked) {
  // A directory where the listing should be: its open fails and is reported
  // for unit 7, the summary is not opened.
  fresh_job(false);
  korv::set_text(Control_File_Code, "blocked");
  ASSERT_EQ(std::system("mkdir -p blocked.out"), 0);
  Open_File_By_Code(2, 1, 1);
  EXPECT_TRUE(Run_Error_Flag);
  EXPECT_EQ(korv::trimmed(Run_Error_Message),
            " => Error opening file: blocked.out Unit: 7 (cannot write blocked.out: it is a folder)");
  EXPECT_FALSE(io::unit_connected(8));
}

TEST_F(OpenFileByCode, AppendToExistingCumulativeFiles) {
  for (int code : {4, 9}) {
    fresh_job(false);
    const std::string name = code == 4 ? "job.rpa" : "job.sav";
    const int unit = code == 4 ? 2 : 11;
    std::remove(name.c_str());
    Open_File_By_Code(code, 1, 1);
    io::write_line(unit, "first");
    io::close_unit(unit);
    Open_File_By_Code(code, 1, 1);
    io::write_line(unit, "second");
    io::close_unit(unit);
    EXPECT_EQ(korv::test::read_lines(name), (std::vector<std::string>{"first", "second"})) << code;
  }
}

TEST_F(OpenFileByCode, DataFileAlternatives) {
  fresh_job(false);
  korv::set_text(Pattern_Files(1).Data_File_Name, "only_xrdml");
  write_file("only_xrdml.xrdml", "<xrd/>\n");
  Open_File_By_Code(5, 1, 0);
  EXPECT_FALSE(Run_Error_Flag);
  EXPECT_EQ(Current_Unit, 4);
  EXPECT_EQ(korv::trimmed(Pattern_Files(1).Data_File_Ext), ".xrdml");
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "only_xrdml.xrdml");
  io::close_unit(4);

  fresh_job(false);
  korv::set_text(Pattern_Files(1).Data_File_Name, "plain");
  write_file("plain.dat", "1 2\n");
  Open_File_By_Code(5, 1, 0);
  EXPECT_FALSE(Run_Error_Flag);
  EXPECT_EQ(korv::trimmed(Pattern_Files(1).Data_File_Ext), ".dat");
  // Only read: a write is refused.
  EXPECT_NE(io::write_line(4, "x"), io::io_ok);
  io::close_unit(4);

  fresh_job(false);
  korv::set_text(Pattern_Files(1).Data_File_Name, "nothing");
  Open_File_By_Code(5, 1, 0);
  EXPECT_TRUE(Run_Error_Flag);
  EXPECT_EQ(korv::trimmed(Run_Error_Message),
            " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=nothing Unit: 4\n"
            " ==> Files tried: nothing.dat, nothing.uxd, nothing.acq, nothing.csv, nothing.udf, nothing.jcp,"
            " nothing.xrdml");
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "nothing.xrdml");
  EXPECT_FALSE(io::unit_connected(4));
}

// A name of the data or reflection search that is there but cannot be read
// (here a folder) is passed over like one that is not there: the next name
// opens, and when none does the message names why that one was not read.
TEST_F(OpenFileByCode, NamesThatCannotBeReadArePassedOver) {
  struct Case {
    int code, phase;
    const char* folder;  // made a folder of this name
    const char* file;    // written, "" none
    const char* opened;  // "" the search fails
    const char* message;
  } cases[] = {
      {5, 0, "scan.dat", "scan.uxd", "scan.uxd", ""},
      {5, 0, "scan.dat", "", "",
       " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=scan Unit: 4\n"
       " ==> Files tried: scan.dat, scan.uxd, scan.acq, scan.csv, scan.udf, scan.jcp, scan.xrdml\n"
       " ==> Not read: scan.dat: a folder, not a regular file"},
      {6, 2, "job2.hkl", "hkl2.hkl", "hkl2.hkl", ""},
      {6, 2, "job2.hkl", "", "",
       " => Error opening a (hkl)-file: job2.hkl,hkl2.hkl,scan.int Unit:15 (not read: job2.hkl: a folder, not a"
       " regular file)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " " + c.file);
    const std::filesystem::path here = std::filesystem::current_path(), dir = here / ("case" + std::to_string(++n));
    std::filesystem::create_directory(dir);
    std::filesystem::current_path(dir);
    fresh_job(false);
    std::filesystem::create_directory(c.folder);
    if (*c.file) write_file(c.file, "1 0 0 10.0 1.0\n");
    if (c.code == 5) {
      // nor is the run refused for it before the search
      Check_Data_Files_Not_Outputs(1);
      EXPECT_FALSE(Run_Error_Flag) << Run_Error_Message;
    }
    Open_File_By_Code(c.code, 1, c.phase);
    if (*c.opened) {
      EXPECT_FALSE(Run_Error_Flag) << Run_Error_Message;
      EXPECT_EQ(korv::trimmed(Opened_File_Name), c.opened);
    } else {
      EXPECT_TRUE(Run_Error_Flag);
      EXPECT_EQ(korv::trimmed(Run_Error_Message), c.message);
    }
    io::close_unit(c.code == 5 ? 4 : 15);
    std::filesystem::current_path(here);
  }
}

TEST_F(OpenFileByCode, ReflectionFileAlternativesAndTheLaterOutputName) {
  fresh_job(false);
  korv::set_text(Control_File_Code, "refl");
  korv::set_text(Pattern_Files(1).Data_File_Name, "refl_data");
  write_file("hkl2.hkl", "1 0 0 10.0 1.0\n");
  Open_File_By_Code(6, 1, 2);
  EXPECT_FALSE(Run_Error_Flag) << Run_Error_Message;
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "hkl2.hkl");
  EXPECT_EQ(Reflection_Alt_Name_Used, 1);
  // Read-only: the reflection file cannot be written through its unit.
  EXPECT_NE(io::write_line(15, "x"), io::io_ok);
  io::close_unit(15);
  EXPECT_EQ(korv::test::read_lines("hkl2.hkl").size(), 1u);
  Open_File_By_Code(10, 1, 2);
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "hkl_out2.hkl");
  io::close_unit(16);

  // The first name found: the alternative flag stays 0, and the list read
  // is written anew under its own name.
  write_file("refl3.hkl", "1 1 0 5.0 1.0\n");
  Open_File_By_Code(6, 1, 3);
  EXPECT_EQ(Reflection_Alt_Name_Used, 0);
  io::close_unit(15);
  Open_File_By_Code(10, 1, 3);
  EXPECT_FALSE(Run_Error_Flag) << Run_Error_Message;
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "refl3.hkl");
  EXPECT_EQ(io::write_line(16, "! Phase No.:   3"), io::io_ok);
  io::close_unit(16);
  EXPECT_EQ(korv::test::read_file("refl3.hkl"), "! Phase No.:   3\n");
  // A reflection file found under another name is not written over.
  EXPECT_FALSE(Names_Run_Input("refl3.hkl"));
  EXPECT_TRUE(Names_Run_Input("hkl2.hkl"));

  // Integrated intensities in the data file itself.
  Pattern_Files(1).Int = 1;
  korv::set_text(Pattern_Files(1).Data_File_Ext, ".int");
  write_file("refl_data.int", "2 0 0 3.0 1.0\n");
  Open_File_By_Code(6, 1, 4);
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "refl_data.int");
  EXPECT_EQ(Reflection_Alt_Name_Used, 0);
  io::close_unit(15);

  // None found.
  Pattern_Files(1).Int = 0;
  korv::set_text(Pattern_Files(1).Data_File_Name, "no_data");
  Open_File_By_Code(6, 1, 5);
  EXPECT_TRUE(Run_Error_Flag);
  EXPECT_EQ(korv::trimmed(Run_Error_Message),
            " => Error opening a (hkl)-file: refl5.hkl,hkl5.hkl,no_data.int Unit:15");
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "refl5.int");
}

TEST_F(OpenFileByCode, BackgroundFilesAndFallbacks) {
  fresh_job(true);
  korv::set_text(Pattern_Files(12).Data_File_Name, "bg_data");
  write_file("bg_data.bac", "10 100\n");
  Open_File_By_Code(12, 12, 0);
  EXPECT_FALSE(Run_Error_Flag);
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "bg_data.bac");
  io::close_unit(12);
  write_file("job_12.bac", "10 200\n");
  Open_File_By_Code(12, 12, 0);
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "job_12.bac");
  io::close_unit(12);

  fresh_job(false);
  korv::set_text(Pattern_Files(1).Data_File_Name, "no_bg");
  korv::set_text(Control_File_Code, "no_job");
  Open_File_By_Code(12, 1, 0);
  EXPECT_TRUE(Run_Error_Flag);
  EXPECT_EQ(korv::trimmed(Run_Error_Message), " => Error opening a BAC-file: no_job.bac   - or - no_bg.bac");

  fresh_job(false);
  Open_File_By_Code(-12, 1, 0);
  EXPECT_FALSE(Run_Error_Flag);
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "job.bac");
  io::write_line(12, "written");
  io::close_unit(12);
  EXPECT_EQ(korv::test::read_lines("job.bac"), (std::vector<std::string>{"written"}));
}

TEST_F(OpenFileByCode, SecondNamesOfShapeAndCorrectionFiles) {
  fresh_job(true);
  write_file("global.shp", "shape\n");
  Open_File_By_Code(20, 1, 0);
  EXPECT_FALSE(Run_Error_Flag);
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "global.shp");
  io::close_unit(24);
  Open_File_By_Code(21, 2, 0);
  EXPECT_TRUE(Run_Error_Flag);
  EXPECT_EQ(korv::trimmed(Run_Error_Message), " => Error opening file: cor_2.cor Unit:25");
  fresh_job(true);
  write_file("cor_2.cor", "c\n");
  Open_File_By_Code(21, 2, 0);
  EXPECT_FALSE(Run_Error_Flag);
  io::close_unit(25);
}

TEST_F(OpenFileByCode, ResolutionFileAndIllegalCodes) {
  fresh_job(false);
  korv::set_text(Pattern_Files(1).IRF_File_Name, "inst.irf");
  Open_File_By_Code(13, 1, 0);
  EXPECT_TRUE(Run_Error_Flag);
  EXPECT_EQ(korv::trimmed(Run_Error_Message), "Error opening Instrumental Resolution File: inst.irf");
  write_file("inst.irf", "irf\n");
  fresh_job(false);
  korv::set_text(Pattern_Files(1).IRF_File_Name, "inst.irf");
  Open_File_By_Code(13, 1, 0);
  EXPECT_FALSE(Run_Error_Flag);
  EXPECT_EQ(Current_Unit, 13);
  io::close_unit(13);

  for (int code : {0, 23, 27, -5}) {
    fresh_job(false);
    Current_Unit = 42;
    Open_File_By_Code(code, 1, 1);
    EXPECT_TRUE(Run_Error_Flag) << code;
    EXPECT_EQ(korv::trimmed(Run_Error_Message), " => Illegal option nopf:" + korv::io::fmt("(i6)", code));
    EXPECT_EQ(Current_Unit, 42);
  }
}

TEST_F(OpenFileByCode, NamesFromAnInstalledSource) {
  fresh_job(true);
  // The job model's own fields, pattern 2 only.
  std::string name = korv::fixed_text("model_scan", 512), ext = korv::blank_text(6), irf = korv::blank_text(512);
  Pattern_File_Source = [&](int n) {
    return n == 2 ? Pattern_File_Ref{&name, &ext, &irf, 0} : Pattern_File_Ref{};
  };
  write_file("model_scan.uxd", "x\n");
  Open_File_By_Code(5, 2, 0);
  EXPECT_FALSE(Run_Error_Flag);
  EXPECT_EQ(korv::trimmed(ext), ".uxd");
  EXPECT_EQ(korv::trimmed(Pattern_Files(2).Data_File_Ext), "");  // the shell's table untouched
  io::close_unit(4);
  // A pattern the source does not know has no data-file name.
  Open_File_By_Code(-12, 3, 0);
  EXPECT_EQ(korv::trimmed(Opened_File_Name), "job_3.bac");
  Pattern_File_Source = nullptr;
}


// The names a run writes under its code, and data files that are not one;
// a data file named like one refuses the job before anything is opened, and
// a file the run writes is never opened over a data file.
TEST(RunOutputNames, DataFileNamedLikeAnOutputIsRefused) {
  korv::set_text(Control_File_Code, "dir/job");
  const std::string here = std::filesystem::current_path().string();
  const struct {
    std::string file;
    bool output;
  } cases[] = {
      {"dir/job.sum", true},   {"dir/job.out", true},     {"dir/job.prf", true},  {"dir/job_2.prf", true},
      {"dir/job1.sub", true},  {"dir/./job.log", true},   {"dir/job.pcr", true},  {"dir/job.dat", false},
      {"dir/job.xye", false},  {"job.sum", false},        {"dir/jobs.sum", false}, {"dir/job.sum.dat", false},
      {"dir/other.prf", false}, {"dir/job.hkl", false},
      // the folder however it is written, and the other files of the run
      {here + "/dir/job.out", true}, {"dir/../dir/job.sum", true}, {"dir/job_ph2.mstf", true},
      {"dir/job2.mcif", true}, {"dir/job_debug.inf", true}, {"dir/job1.lvs", true}, {"dir/job_ph.dat", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Is_Run_Output_Name(c.file), c.output) << c.file;

  for (auto& p : Pattern_Files) p = Pattern_File_Identity{};
  Pattern_File_Source = nullptr;
  korv::set_text(Pattern_Files(1).Data_File_Name, "dir/job");
  korv::set_text(Pattern_Files(1).Data_File_Ext, ".sum");
  EXPECT_EQ(Pattern_Data_File(1), "dir/job.sum");
  Clear_Run_Error();
  Check_Data_Files_Not_Outputs(1);
  EXPECT_TRUE(Run_Error_Flag);
  EXPECT_NE(std::string(korv::trimmed(Run_Error_Message)).find("dir/job.sum is named like a file the run writes"),
            std::string::npos);
  korv::set_text(Pattern_Files(1).Data_File_Ext, "");
  EXPECT_EQ(Pattern_Data_File(1), "dir/job.dat");  // the first extension tried
  Clear_Run_Error();
  Check_Data_Files_Not_Outputs(1);
  EXPECT_FALSE(Run_Error_Flag);
}

TEST(RunOutputNames, OutputIsNeverOpenedOverADataFile) {
  const auto home = std::filesystem::current_path();
  const auto dir = home / "run_output_over_data";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  korv::set_text(Control_File_Code, "job");
  for (auto& p : Pattern_Files) p = Pattern_File_Identity{};
  Pattern_File_Source = nullptr;
  Pattern_Suffix_On = false;
  // the data file of pattern 1 is the profile file the run would write
  korv::set_text(Pattern_Files(1).Data_File_Name, "job");
  korv::set_text(Pattern_Files(1).Data_File_Ext, ".prf");
  write_file("job.prf", "counts\n");
  Clear_Run_Error();
  Open_File_By_Code(11, 1, 1);
  EXPECT_TRUE(Run_Error_Flag);
  EXPECT_FALSE(io::unit_connected(17));
  EXPECT_NE(std::string(korv::trimmed(Run_Error_Message)).find("not overwritten"), std::string::npos);
  EXPECT_EQ(korv::test::read_file("job.prf"), "counts\n");
  Clear_Run_Error();
  for (auto& p : Pattern_Files) p = Pattern_File_Identity{};  // no data file named for the next test
  std::filesystem::current_path(home);
}

}  // namespace refine_file_codes_test
