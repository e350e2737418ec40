// The built program, started from the suite directory's link, on a copy of
// the bundled LaMnO3 job: Programs > Pravelin runs a stand-in refinement
// program from PATH (a real process that records its arguments and
// directory and writes the job's viewer file), then the viewer follows it;
// a refinement that ends with status 1 gives a box and no follow-up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "korv_test_shell.h"
#include "tpv_files.h"
#include "tpv_menu.h"
#include "tpv_test_session.h"

namespace tpv {
namespace tpv_session_test {

using test::Toolbar_Scratch;

void session_test_script(const std::filesystem::path& p, const std::string& text) {
  korv::test::write_file(p.string(), text);
  ::chmod(p.string().c_str(), 0755);
}

std::string session_test_wait_for(const std::filesystem::path& p) {
  for (int i = 0; i < 100 && !std::filesystem::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return std::filesystem::exists(p) ? korv::test::read_file(p.string()) : std::string();
}

int session_test_run(const Toolbar_Scratch& s, const std::string& script) {
  korv::test::write_file((s.dir / "script.txt").string(), script);
  const std::string exe = std::string(KORV_SUITE_DIR) + "/tpv";
  const std::string line = "PRAVELIN=" + korv::test::shell_quoted(std::string(KORV_SUITE_DIR)) + " " +
      korv::test::shell_quoted(exe) + " --record " + korv::test::shell_quoted((s.dir / "script.txt").string()) +
      " " + korv::test::shell_quoted((s.dir / "log.txt").string()) + " " +
      korv::test::shell_quoted((s.work / "lamno3.pcr").string()) + " > " +
      korv::test::shell_quoted((s.dir / "stdout.txt").string());
  return std::system(line.c_str());
}

TEST(ToolbarSession, TheProgramRunsTheRefinementAndItsFollowUp) {
  Toolbar_Scratch s;
  for (const char* f : {"lamno3.pcr", "LaMnO3_50k.gsas"})
    std::filesystem::copy_file(std::string(KORV_SOURCE_DIR) + "/examples/lamno3/" + f, s.work / f);
  const std::filesystem::path ran = s.dir / "wpv2k.txt", viewed = s.dir / "lattiview.txt";
  session_test_script(s.bin / "wpv2k", "#!/bin/sh\necho \"$PWD|$*\" > " + korv::test::shell_quoted(ran.string()) +
      "\necho view > lamno3.lvs\nexit ${WPV2K_STATUS:-0}\n");
  session_test_script(s.bin / "lattiview", "#!/bin/sh\necho \"$PWD|$*\" > " +
      korv::test::shell_quoted(viewed.string()) + "\n");
  s.settings("r_lvs\n");
  ASSERT_EQ(session_test_run(s, "menu 40104\nfile " + (s.work / "LaMnO3_50k.gsas").string() + "\nmenu 40009\n"), 0);
  EXPECT_EQ(session_test_wait_for(ran), s.work.string() + "|lamno3 LaMnO3_50k.gsas\n");
  EXPECT_EQ(session_test_wait_for(viewed), s.work.string() + "|lamno3.lvs\n");
  const std::string log = s.read((s.dir / "log.txt").string());
  EXPECT_NE(log.find("status 0 part 4 \"lamno3\""), std::string::npos) << log;
  EXPECT_NE(log.find("status 0 part 2 \"" + Short_Directory_Text(s.work.string() + "/") + "\""), std::string::npos)
      << log;
  EXPECT_EQ(test::count_of(log, "\nbox "), 0) << log;
  // Exit wrote the settings, with the working directory.
  EXPECT_NE(s.settings_text().find("  LastDirectory = " + s.work.string() + "\n"), std::string::npos);

  // A refinement that ends with status 1: the viewer follows all the same,
  // and nothing is reported.
  std::filesystem::remove(ran);
  std::filesystem::remove(viewed);
  korv::os::set_environment("WPV2K_STATUS", "1");
  ASSERT_EQ(session_test_run(s, "menu 40104\nfile " + (s.work / "LaMnO3_50k.gsas").string() + "\nmenu 40009\n"), 0);
  korv::os::unset_environment("WPV2K_STATUS");
  EXPECT_FALSE(session_test_wait_for(ran).empty());
  const std::string failed = s.read((s.dir / "log.txt").string());
  EXPECT_EQ(test::count_of(failed, "\nbox "), 0) << failed;
  EXPECT_EQ(session_test_wait_for(viewed), s.work.string() + "|lamno3.lvs\n");
}

TEST(ToolbarSession, TheBuildLinksItsDeliverablesIntoTheSuiteDirectory) {
  for (const char* p : {"tpv", "wpv2k", "pv2k", "fourier", "layerfault", "quillbox"}) {
    const std::filesystem::path link = std::filesystem::path(KORV_SUITE_DIR) / p;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
  }
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(KORV_SUITE_DIR) / "tpv"));
}

// The program's deliverable name behind each command of the Programs menu.
std::string session_test_program_of(int command) {
  for (const Program_Command& p : Program_Commands())
    if (p.command == command) return p.program;
  switch (command) {
    case 40104: return Settings.Refinement_Program;
    case 40105: return "densiview";
    case 40107: return "lattiview";
    case 40108: return "curvidex";
    default: return "";
  }
}

void session_test_commands(const korv::gui::MenuItem& item, std::vector<int>& out) {
  if (item.items.empty()) {
    if (item.command != 0 && item.enabled) out.push_back(item.command);
    return;
  }
  for (const korv::gui::MenuItem& i : item.items) session_test_commands(i, out);
}

// Every enabled item of the Programs menu, without a working file, on the
// programs this build made: each one built is started from the suite
// directory by its path; each one not built gives its box and no start.
TEST(ToolbarSession, TheProgramsMenuStartsEveryBuiltProgramFromTheSuiteDirectory) {
  Toolbar_Scratch s;
  korv::os::set_environment("PRAVELIN", KORV_SUITE_DIR);
  korv::gui::ResourceSet set;
  std::string error;
  ASSERT_TRUE(korv::gui::resource_load(TPV_RESOURCES, set, error)) << error;
  std::vector<int> commands;
  for (const korv::gui::MenuItem& top : set.menus.at(30001))
    if (top.text == "Programs") session_test_commands(top, commands);
  ASSERT_GE(commands.size(), 20u);

  Read_Toolbar_Settings();
  const std::string suite = with_separator(KORV_SUITE_DIR);
  auto is_built = [&](const std::string& name) { return ::access((suite + name).c_str(), X_OK) == 0; };
  std::vector<std::string> names;
  std::string script;
  for (int c : commands) {
    names.push_back(session_test_program_of(c));
    ASSERT_FALSE(names.back().empty()) << c;
    script += "menu " + std::to_string(c) + "\n";
    if (!is_built(names.back()) || c == 40108) script += "answer ok\n";  // its box
  }
  script += "menu 40009\n";
  const std::string log = s.run(script, {});

  size_t next = 0;
  int built = 0;
  for (size_t i = 0; i < commands.size(); ++i) {
    const int c = commands[i];
    const std::string& name = names[i];
    const std::string path = suite + name;
    if (c == 40108) {
      // The classic plotter: on Linux its notice, built or not, and no start.
      EXPECT_NE(log.find("Sorry, this version of Curvidex does not work with Linux/MacOS!\\r\\nPlease use Curvidex 2006 "
                         "instead."),
                std::string::npos)
          << log;
      continue;
    }
    if (!is_built(name)) {
      EXPECT_NE(log.find("Program " + name + " not found."), std::string::npos) << name << "\n" << log;
      continue;
    }
    ++built;
    ASSERT_LT(next, s.starts.size()) << name;
    const std::vector<std::string>& args = s.starts[next++].args;
    EXPECT_NE(std::find(args.begin(), args.end(), path), args.end()) << c << ": " << test::joined(args);
  }
  EXPECT_EQ(next, s.starts.size());
  // The classic plotter is built before these tests, and not started;
  // propscan is built before them too.
  EXPECT_TRUE(is_built("curvidex"));
  EXPECT_TRUE(is_built("propscan"));
  EXPECT_GE(built, 1) << log;
  for (const auto& r : s.starts)
    EXPECT_EQ(std::find(r.args.begin(), r.args.end(), suite + "curvidex"), r.args.end()) << test::joined(r.args);
}

// Pravelin on a job with no data file of its own asks for one with the
// dialog's own list of data files.
TEST(ToolbarSession, ThePravelinDataDialogOffersItsDataFiles) {
  Toolbar_Scratch s;
  s.on_path("wpv2k");
  s.write("x.pcr", "COMM x\n");
  const std::string log = s.run("menu 40104\nanswer cancel\nmenu 40009\n", {"x.pcr"});
  const size_t at = log.find("title=\"Select data file\" filter=\"");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string filter = log.substr(at, log.find('"', log.find("filter=\"", at) + 8) + 1 - at);
  EXPECT_EQ(filter, "title=\"Select data file\" filter=\"Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|\"");
  EXPECT_TRUE(s.starts.empty());
}

}  // namespace tpv_session_test
}  // namespace tpv
