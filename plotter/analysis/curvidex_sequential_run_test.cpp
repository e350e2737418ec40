// The sequential run: the arguments of the dialog as it comes and filled
// in; the script passes `sh -n` and, run with a stand-in pv2k on the path,
// hands every argument over whole (blanks and quotes included); the script
// name from the chosen control file.
#include "curvidex_sequential_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "curvidex_test_dir.h"

namespace curvidex_sequential_run_test {

using namespace curvidex;

struct SequentialRun : curvidex_test_dir::Plotter_Test {};

TEST_F(SequentialRun, DialogArgumentsAndScript) {
  start_plotter(
      "button 1\n"
      "set 1326 my dir/it's job\nset 1407 run.dat\nset 1401 123456\nset 1402 20\ncheck 1403 1\ncheck 1710 1\n"
      "set 1674 temps.dat\ncheck 1736 1\nbutton 1\n"
      "button 2\n",
      CURVIDEX_RES);
  std::vector<std::string> a;
  int result = -1;
  std::string message;
  Sequential_Refinement_Dialog(a, result, message);
  ASSERT_EQ(result, 0) << message;
  EXPECT_EQ(a, (std::vector<std::string>{"seq", "1", "2", "N", "N", "N", "N", "N"}));

  Sequential_Script_Name.clear();
  std::filesystem::create_directories("my dir");
  Sequential_Refinement_Dialog(a, result, message);
  ASSERT_EQ(result, 0) << message << korv::gui::recording_log();
  const std::vector<std::string> expected = {"seq", "my dir/it's job", "run.dat", "123456", "20", "Y", "N",
                                             "N", "N", "Y", "-temp", "temps.dat"};
  EXPECT_EQ(a, expected);
  // The script is named after the control file (no file was chosen).
  ASSERT_EQ(Sequential_Script_Name, "my dir/it's job_PVseq.sh");
  EXPECT_TRUE(std::filesystem::exists(Sequential_Script_Name));
  Sequential_Request r;
  r.control_file = "my dir/it's job";
  r.data_code = "run.dat";
  r.first = 123456;
  r.last = 20;
  r.answers[0] = r.answers[4] = true;
  r.temperature_file = "temps.dat";
  ASSERT_TRUE(Write_Sequential_Script("seq_PVseq.sh", r));
  // One line: the numbers right-aligned in six characters, the folder's
  // blank and the name's quote kept inside single quotes.
  {
    std::ifstream s("seq_PVseq.sh");
    std::stringstream t;
    t << s.rdbuf();
    EXPECT_EQ(t.str(), "pv2k seq 'my dir/it'\\''s job' run.dat 123456     20 Y N N N Y -temp temps.dat\n");
  }
  const auto perms = std::filesystem::status("seq_PVseq.sh").permissions();
  EXPECT_EQ(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none) << "permissions left alone";
  EXPECT_EQ(std::system("sh -n seq_PVseq.sh"), 0);
  // As the dialog comes: seq, 1 and 2 right-aligned, five N.
  EXPECT_EQ(Sequential_Argument_Text(Sequential_Request{}), "seq      1      2 N N N N N");
  // A stand-in pv2k that writes its arguments one per line.
  {
    std::ofstream fake("pv2k");
    fake << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n";
  }
  std::filesystem::permissions("pv2k", std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  ASSERT_EQ(std::system("PATH=\"$PWD:$PATH\" sh ./seq_PVseq.sh"), 0);
  std::ifstream in("args.txt");
  std::vector<std::string> got;
  for (std::string l; std::getline(in, l);) got.push_back(l);
  EXPECT_EQ(got, expected);

  Sequential_Refinement_Dialog(a, result, message);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(message, "Cancelled");
  EXPECT_EQ(Sequential_Script_For("/data/job.pcr"), "/data/job_PVseq.sh");
  EXPECT_EQ(Sequential_Script_For("/da.ta/job"), "/da.ta/job_PVseq.sh");
  // A long path keeps its folder and name (cut at 60 characters it named
  // another file, in the folder above).
  const std::string deep = "/data/" + std::string(70, 'd') + "/job.pcr";
  EXPECT_EQ(Sequential_Script_For(deep), "/data/" + std::string(70, 'd') + "/job_PVseq.sh");
}

// Select PCR file: the chosen name loses its own extension only; a dot of
// a folder is no extension (cut there, the run would read v1.pcr beside
// the folder).
TEST_F(SequentialRun, ChosenControlFileKeepsFolderDots) {
  struct Case {
    const char* chosen;
    const char* field;
    const char* script;
  };
  const Case cases[] = {
      {"/w/v1.2/job", "/w/v1.2/job", "/w/v1.2/job_PVseq.sh"},
      {"/w/v1.2/job.pcr", "/w/v1.2/job", "/w/v1.2/job_PVseq.sh"},
      {"/data/job.pcr", "/data/job", "/data/job_PVseq.sh"},
      {"/data/lm.1.pcr", "/data/lm.1", "/data/lm.1_PVseq.sh"},
  };
  std::string script;
  for (const Case& c : cases) script += "button 1400\nfile " + std::string(c.chosen) + "\nbutton 1\n";
  start_plotter(script, CURVIDEX_RES);
  for (const Case& c : cases) {
    Sequential_Script_Name.clear();
    std::vector<std::string> a;
    int result = -1;
    std::string message;
    Sequential_Refinement_Dialog(a, result, message);
    ASSERT_EQ(result, 0) << c.chosen << ": " << message << korv::gui::recording_log();
    ASSERT_GE(a.size(), 2u) << c.chosen;
    EXPECT_EQ(a[1], c.field) << c.chosen;
    EXPECT_EQ(Sequential_Script_Name, c.script) << c.chosen;
  }
}

// A script that cannot be written is told in a box, and the run is still
// accepted: the caller starts it with the arguments.
TEST_F(SequentialRun, UnwritableScriptStillStartsTheRun) {
  start_plotter("set 1326 no such dir/job\nset 1407 run.dat\ncheck 1736 1\nbutton 1\n", CURVIDEX_RES);
  Sequential_Script_Name.clear();
  std::vector<std::string> a;
  int result = -1;
  std::string message;
  Sequential_Refinement_Dialog(a, result, message);
  EXPECT_EQ(result, 0) << message;
  EXPECT_EQ(message, " ");
  EXPECT_EQ(a, (std::vector<std::string>{"seq", "no such dir/job", "run.dat", "1", "2", "N", "N", "N", "N", "N"}));
  EXPECT_FALSE(std::filesystem::exists("no such dir"));
  EXPECT_NE(korv::gui::recording_log().find("Unable to write the script no such dir/job_PVseq.sh"), std::string::npos)
      << korv::gui::recording_log();
}

}  // namespace curvidex_sequential_run_test
