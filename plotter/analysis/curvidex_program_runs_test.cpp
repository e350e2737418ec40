// Runs from the plot: the data argument decided from the control file, the
// argument lists (a code with blanks stays one argument, the console build
// behind the prefix words with "lprompt"), a ".new" file adopted only when
// asked with the old one kept, and a stand-in refinement program: its
// profile file loaded after a good run, a stale one refused after a failed
// run, a missing program named with its setting.
#include "curvidex_program_runs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "curvidex_test_dir.h"

namespace curvidex_program_runs_test {

using namespace curvidex;
namespace fs = std::filesystem;

// A word for the shell: a quote in a folder name stays in the word.
std::string shell_word(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string read(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ProgramRuns : curvidex_test_dir::Plotter_Test {
  void SetUp() override {
    Plotter_Test::SetUp();
    start_plotter("", CURVIDEX_RES);
    Clear_All_Profiles();
    korv::set_text(Plot_Preferences.Pravelin_Path, fs::current_path().string());
    korv::set_text(Plot_Preferences.Console_Prefix, "xterm -e");
    korv::set_text(Plot_Preferences.Pravelin_Exe, "wfake");
  }
  // wfake: its arguments to args.txt, then copies the profile file given by
  // its environment to job.prf and exits with the status given.
  void fake_program(int status) {
    std::ofstream f("wfake");
    f << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n";
    if (status == 0) f << "cp " << shell_word(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf") << " job.prf\n";
    f << "exit " << status << "\n";
    f.close();
    fs::permissions("wfake", fs::perms::owner_all, fs::perm_options::add);
  }
};

TEST_F(ProgramRuns, DataArgumentFromTheControlFile) {
  struct Case {
    const char* text;
    bool needs;
  };
  const Case cases[] = {{"COMM job\n! NPATT 2\n", false},
                        {"COMM job\n!Job Npr Nph\n   -3   5   1\n", false},
                        {"COMM job\n!Job Npr Nph\n    2   5   1\n", false},
                        {"COMM job\n!Job Npr Nph\n    1   5   1\n", true},
                        {"COMM job\nline\nline\nline\nline\n! NPATT 2\n", true}};
  for (const Case& c : cases) {
    std::ofstream("c.pcr") << c.text;
    EXPECT_EQ(Control_File_Needs_Data("c.pcr"), c.needs) << c.text;
  }
}

TEST_F(ProgramRuns, ArgumentLists) {
  const std::string dir = fs::current_path().string();
  fake_program(0);
  EXPECT_EQ(Refinement_Arguments("my job", "my job.dat"),
            (std::vector<std::string>{dir + "/wfake", "my job", "my job.dat"}));
  EXPECT_EQ(Refinement_Arguments("job", ""), (std::vector<std::string>{dir + "/wfake", "job"}));
  // The executable as configured: a path as it stands, a bare name not in
  // the suite directory left to the search of PATH; only a text beginning
  // with "w" is the windowed build.
  struct Case {
    const char* exe;
    std::vector<std::string> line;
  };
  const Case cases[] = {
      {"/usr/local/bin/wpv2k", {"xterm", "-e", "/usr/local/bin/wpv2k", "job", "job", "lprompt"}},
      {"wpv2k", {"wpv2k", "job", "job"}},
      {"wbin/wpv2k", {"wbin/wpv2k", "job", "job"}},
      {"pv2k", {"xterm", "-e", "pv2k", "job", "job", "lprompt"}},
      {"/opt/suite/pv2k", {"xterm", "-e", "/opt/suite/pv2k", "job", "job", "lprompt"}},
  };
  for (const Case& c : cases) {
    korv::set_text(Plot_Preferences.Pravelin_Exe, c.exe);
    EXPECT_EQ(Refinement_Arguments("job", "job"), c.line) << c.exe;
  }
  korv::set_text(Plot_Preferences.Pravelin_Exe, "pv2k");
  // The PDF program, a console program, behind the console prefix too.
  EXPECT_EQ(Pairdist_Arguments("Si.klf"),
            (std::vector<std::string>{"xterm", "-e", dir + "/Pairdist", "Si.klf", "calcp"}));
  korv::set_text(Plot_Preferences.Console_Prefix, "");
  EXPECT_EQ(Pairdist_Arguments("Si.klf"), (std::vector<std::string>{dir + "/Pairdist", "Si.klf", "calcp"}));
}

TEST_F(ProgramRuns, NewControlFileOnlyWhenAsked) {
  std::ofstream("job.pcr") << "old\n";
  std::ofstream("job.new") << "new\n";
  std::string asked;
  EXPECT_EQ(Adopt_Control_File("job.new", [&](const std::string& q) { asked = q; return false; }), "job");
  EXPECT_EQ(asked, "Replace job.pcr by job.new?");
  EXPECT_EQ(read("job.pcr"), "old\n");
  EXPECT_EQ(Adopt_Control_File("job.new", [](const std::string&) { return true; }), "job");
  EXPECT_EQ(read("job.pcr"), "new\n");
  EXPECT_FALSE(fs::exists("job.pcr.bak"));
  EXPECT_EQ(Adopt_Control_File("job.pcr", [](const std::string&) { return true; }), "job");
}

TEST_F(ProgramRuns, ProfileOfTheRunLoadedStaleOneRefused) {
  fake_program(0);
  int result = -1;
  std::string message;
  Run_And_Load_Profile(Refinement_Arguments("my job", "data 1.dat"), "the refinement program",
                       {"job.prf", "job_1.prf"}, result, message);
  ASSERT_EQ(result, 0) << message;
  EXPECT_EQ(Profile_Store.nperfiles, 1);
  EXPECT_GT(Profile_Store.pattern(1).npts, 100);
  EXPECT_EQ(read("args.txt"), "my job\ndata 1.dat\n");

  // A failed run that leaves only an older job.prf: its status named in a
  // box, the old file not loaded.
  fake_program(3);
  fs::last_write_time("job.prf", fs::file_time_type::clock::now() - std::chrono::hours(1));
  Run_And_Load_Profile(Refinement_Arguments("job", ""), "the refinement program", {"job.prf"}, result, message);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(message, "PRF File not found");
  EXPECT_NE(korv::gui::recording_log().find("ended with status 3\""), std::string::npos);
  EXPECT_EQ(Profile_Store.nperfiles, 1);
  // A run with a failing status that writes its profile file: named, and
  // the file loaded all the same.
  {
    std::ofstream f("wfake");
    f << "#!/bin/sh\ncp " << shell_word(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf") << " job.prf\nexit 2\n";
  }
  Run_And_Load_Profile(Refinement_Arguments("job", ""), "the refinement program", {"job.prf"}, result, message);
  EXPECT_EQ(result, 0) << message;
  EXPECT_EQ(Profile_Store.nperfiles, 2);
  EXPECT_GT(Profile_Store.pattern(2).npts, 100);
  EXPECT_NE(korv::gui::recording_log().find("ended with status 2\""), std::string::npos);
  --Profile_Store.nperfiles;
  // A good run that writes nothing new: the stale file is refused too.
  {
    std::ofstream f("wfake");
    f << "#!/bin/sh\nexit 0\n";
  }
  fs::last_write_time("job.prf", fs::file_time_type::clock::now() - std::chrono::hours(1));
  Run_And_Load_Profile(Refinement_Arguments("job", ""), "the refinement program", {"job.prf"}, result, message);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(message, "PRF File not found");
  // No program at all.
  korv::set_text(Plot_Preferences.Pravelin_Exe, "wmissing");
  Run_And_Load_Profile(Refinement_Arguments("job", ""), "the refinement program", {"job.prf"}, result, message);
  EXPECT_EQ(result, -1);
  EXPECT_NE(message.find("wmissing could not be started: check the refinement program"), std::string::npos)
      << message;
  EXPECT_EQ(Profile_Store.nperfiles, 1);
}

}  // namespace curvidex_program_runs_test
