// The program itself on the recording backend: Template, Pattern
// Calculation (the pattern and listing written, curvidex-2006 started on
// the pattern as an argument list: a stand-in records what it got), View
// Results, cancelled dialogs that end the program, a form without atoms, and
// File > Save on a full disk.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "korv_gui_resource.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace tracegen_session_test {

namespace fs = std::filesystem;

struct Session {
  korv::test::Scratch_Dir dir{"tracegen_session"};
  fs::path suite = dir.path / "suite dir";
  Session() {
    fs::create_directories(suite);
    const fs::path fake = suite / "curvidex-2006";
    korv::test::write_file(fake.string(),
                           "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + (dir.path / "plot.txt").string() + "\"\n");
    fs::permissions(fake, fs::perms::owner_all);
  }
  // Tracegen in the scratch folder on a recorded script; its exit status.
  int run(const std::string& script, const std::vector<std::pair<std::string, std::string>>& env = {},
          const std::vector<std::string>& more = {}) const {
    korv::test::write_file((dir.path / "script.txt").string(), script);
    std::vector<std::pair<std::string, std::string>> vars = {{"TRACEGEN_SEED", "3"}, {"PRAVELIN", suite.string()}};
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<std::string> args = {"--record", "script.txt", "log.txt"};
    args.insert(args.end(), more.begin(), more.end());
    const korv::test::Program_Run r = korv::test::run_program(TRACEGEN_EXE, args, dir.path, vars);
    korv::test::write_file((dir.path / "out.txt").string(), r.output);
    return r.status;
  }
  std::string read(const std::string& n) const { return korv::test::read_file((dir.path / n).string()); }
};

// A job named on the command line is not opened: the form starts empty
// and File > Open gives the job.
TEST(TracegenSession, AJobOnTheCommandLineIsNotOpened) {
  Session s;
  ASSERT_EQ(s.run("menu 40014\nfile " + (s.dir.path / "SrTiO3_Template.klf").string() + "\nmenu 40008\n"), 0)
      << s.read("out.txt");
  ASSERT_EQ(s.run("screen\nmenu 40008\n", {}, {"SrTiO3_Template.klf"}), 0) << s.read("out.txt");
  std::string log = s.read("log.txt");
  EXPECT_EQ(log.find("P m -3 m"), std::string::npos) << log;
  EXPECT_EQ(log.find("\nbox "), std::string::npos) << log;
  ASSERT_EQ(s.run("menu 40002\nfile " + (s.dir.path / "SrTiO3_Template.klf").string() + "\nmenu 40008\n"), 0);
  log = s.read("log.txt");
  EXPECT_NE(log.find("dialog-field 1 1013 = \"P m -3 m\""), std::string::npos) << log;
}

TEST(TracegenSession, TemplateCalculationPlotAndResults) {
  Session s;
  ASSERT_EQ(s.run("menu 40014\nfile " + (s.dir.path / "SrTiO3_Template.klf").string() +
                  "\nmenu 40009\nmenu 40013\nclose @2\nmenu 40008\n"),
            0)
      << s.read("out.txt");
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("<< menu 40014"), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1013 = \"P m -3 m\""), std::string::npos) << log;
  EXPECT_NE(log.find("Tracegen Text Editor"), std::string::npos) << log;
  EXPECT_EQ(log.find("\nbox "), std::string::npos) << log;
  const std::string pattern = s.read("SrTiO3_Template_tracegen.dat");
  EXPECT_EQ(pattern.substr(0, 50), "!Powder diffraction pattern calculation for SrTiO3");
  EXPECT_NE(s.read("SrTiO3_Template.powder").find(" => CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN"),
            std::string::npos);
  // The atoms' lines end with their site multiplicities: 1a, 1b and 3c of
  // P m -3 m.
  const std::string listing = s.read("SrTiO3_Template.powder");
  for (const auto& [atom, mult] : std::vector<std::pair<std::string, std::string>>{{"Sr", "1"}, {"Ti", "1"}, {"O ", "3"}}) {
    const size_t at = listing.find("\n    " + atom);
    ASSERT_NE(at, std::string::npos) << atom << listing;
    const std::string line = listing.substr(at + 1, listing.find('\n', at + 1) - at - 1);
    EXPECT_EQ(line.substr(line.size() - 9), "  " + mult + "  None") << line;
  }
  for (int i = 0; i < 100 && !fs::exists(s.dir.path / "plot.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // the command is the plotting program and the pattern's name, nothing more
  EXPECT_EQ(s.read("plot.txt"), "SrTiO3_Template_tracegen.dat|");
}

// The window as it opens: its title and place (near the top, so that the
// form fits a 768 px screen), Help's About and Manual
// enabled (they do nothing), the job's commands disabled until a job is
// there.
TEST(TracegenSession, TheWindowAsItOpens) {
  Session s;
  ASSERT_EQ(s.run("menu 40012\nmenu 40011\nmenu 40008\n"), 0) << s.read("out.txt");
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("open main 0 \"Powder Pattern Calculator\" at 20,125 "), std::string::npos) << log;
  for (const char* item : {"item 40012 \"&About\"\n", "item 40011 \"&Manual\"\n", "item 40004 \"&New\"\n",
                           "menu-item 0 40007 \"&Print\" disabled", "menu-item 0 40009 \"&Pattern Calculation\" disabled"})
    EXPECT_NE(log.find(item), std::string::npos) << item << log;
  EXPECT_EQ(log.find("\nbox "), std::string::npos) << log;
}

// The pattern file as the form names it: ".dat" is added to a name that
// does not hold it anywhere, a blank name is the code's.
TEST(TracegenSession, ThePatternFileTheFormNames) {
  struct Case {
    const char* typed;
    const char* file;
  } cases[] = {{"my.data", "my.data"}, {"x.dat.bak", "x.dat.bak"}, {"plain", "plain.dat"}, {"", "SrTiO3_Template_tracegen.dat"}};
  for (const Case& c : cases) {
    Session s;
    ASSERT_EQ(s.run("menu 40014\nfile " + (s.dir.path / "SrTiO3_Template.klf").string() + "\nset 1045 \"" + c.typed +
                    "\"\nmenu 40009\nmenu 40008\nanswer no\n"),
              0)
        << s.read("out.txt");
    EXPECT_TRUE(fs::exists(s.dir.path / c.file)) << c.typed << s.read("log.txt");
  }
}

TEST(TracegenSession, FormWithoutAtomsIsRefused) {
  Session s;
  ASSERT_EQ(s.run("menu 40004\nset 1013 P 1\nmenu 40009\nanswer ok\nmenu 40008\n"), 0) << s.read("out.txt");
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("Problems reading cell parameters!"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(s.dir.path / "plot.txt"));
}

// Hostile values typed into the Template's form: each is refused with a box
// naming its field and the range (or the bound on the work), before any
// pattern is written.
TEST(TracegenSession, HostileValuesOfTheFormAreRefusedByName) {
  struct Case {
    const char* typed;  // script lines
    const char* said;
  };
  const Case cases[] = {
      {"cell 1004 1 1 -2147483648", "The cell parameter a = -2147483648 is out of range: give a value above 0"},
      {"cell 1004 1 1 1e308", "The cell parameter a = 1e+308 is beyond the range of a real"},
      {"cell 1004 2 1 0", "The cell parameter b = 0 is out of range"},
      {"cell 1004 3 1 -1", "The cell parameter c = -1 is out of range"},
      {"cell 1004 4 1 0", "The cell parameter Alpha = 0 is out of range: give a value above 0 and below 180"},
      {"cell 1004 4 1 170\ncell 1004 5 1 170\ncell 1004 6 1 170",
       "The cell angles Alpha, Beta, Gamma make no cell (its volume is 0)"},
      {"cell 1004 1 1 900\ncell 1004 2 1 900\ncell 1004 3 1 900",
       "reciprocal lattice points, more than 50000000: give a smaller cell, a longer wavelength or a lower 2theta max"},
      {"cell 1019 2 1 0", "The Range's step = 0 is out of range: give a value above 0"},
      {"cell 1019 2 1 1e-30", "points over the Range, more than 100000000"},
      {"cell 1019 2 1 0.000001", "points over the Range, more than 100000000: give a step of at least 1.39e-06"},
      {"cell 1018 1 1 1e308", "The FWHM's U = 1e+308 is beyond the range of a real"},
      {"cell 1034 3 1 1e308", "Atom 1 (Sr): x/a = 1e+308 is beyond the range of a real"},
      {"cell 1034 3 1 nan", "Problem reading atoms parameters!"},
      {"set 1017 1e308", "The Wavelength = 1e+308 is beyond the range of a real"},
      {"set 1017 0", "The Wavelength = 0 is out of range: give a value above 0"},
      {"set 1038 0", "The Lorentzian size = 0 is out of range: give a value above 0"},
      {"check 1037 1\nset 1002 SrTiO3 supercell\nset 1031 0.5\ncell 1028 1 1 5000\ncell 1028 2 1 1\ncell 1028 3 1 1", "The SuperCell's N1 = 5000 is out of range: give a value from 1 to 200"},
      // the multipliers' spin fields hold 1 to 200
      {"check 1037 1\nset 1002 SrTiO3 supercell\nset 1031 0.5\ncell 1028 1 1 1\ncell 1028 2 1 1\ncell 1028 3 1 201", "The SuperCell's N3 = 201 is out of range: give a value from 1 to 200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Session s;
    ASSERT_EQ(s.run("menu 40014\nfile " + (s.dir.path / "SrTiO3_Template.klf").string() + "\n" + c.typed +
                    "\nmenu 40009\nanswer ok\nmenu 40008\n"),
              0)
        << s.read("out.txt");
    const std::string log = s.read("log.txt");
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(s.dir.path / "SrTiO3_Template_tracegen.dat"));
    EXPECT_FALSE(fs::exists(s.dir.path / "plot.txt"));
  }
}

// Values far from the usual ones lead to no fault and are calculated: a
// coordinate of 12.5 (the atom at 0.5 of the next cells), a Biso of 1500
// A^2, an occupancy of 2000, a FWHM's U of 150, crystallites of 2e7 A.
TEST(TracegenSession, ValuesOfAnySizeAreCalculated) {
  Session s;
  ASSERT_EQ(s.run("menu 40014\nfile " + (s.dir.path / "SrTiO3_Template.klf").string() +
                  "\ncell 1034 3 1 12.5\ncell 1034 6 1 1500\ncell 1034 7 1 2000\ncell 1018 1 1 150\n"
                  "set 1038 20000000\nmenu 40009\nanswer ok\nmenu 40008\n"),
            0)
      << s.read("out.txt");
  const std::string log = s.read("log.txt");
  EXPECT_EQ(log.find("out of range"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(s.dir.path / "SrTiO3_Template_tracegen.dat")) << log;
}

// The form's rules follow the field that kept the focus: a move of the
// focus out of Number of Atoms changes nothing (the 5 rows of the opened
// job stay), a count typed there opens 9 rows, the first 4 editable; a job
// without a supercell leaves the ticked box as it stands (its fields
// disabled); New empties the atom grid and unticks the box.
TEST(TracegenSession, FormRulesFollowTheFieldWithTheFocus) {
  Session s;
  ASSERT_EQ(s.run("menu 40014\nfile " + (s.dir.path / "first.klf").string() +
                  "\nfield 1033 1017\nset 1033 4\ncheck 1037 1\nmenu 40014\nfile " +
                  (s.dir.path / "second.klf").string() + "\nmenu 40004\nmenu 40008\n"),
            0)
      << s.read("out.txt");
  const std::string log = s.read("log.txt");
  auto between = [&](const std::string& from, const std::string& to) {
    const size_t a = log.find(from);
    const size_t b = log.find(to, a);
    EXPECT_NE(b, std::string::npos) << from << " .. " << to << "\n" << log;
    return a == std::string::npos || b == std::string::npos ? std::string() : log.substr(a, b - a);
  };
  EXPECT_EQ(between("<< field 1033 1017", "<< set 1033 4").find("grid 1 1034 rows"), std::string::npos) << log;
  const std::string typed = between("<< set 1033 4", "<< check 1037 1");
  for (const char* line : {"grid 1 1034 rows 9\n", "grid 1 1034 cell-state 1 4 1\n", "grid 1 1034 cell-state 1 5 2\n",
                           "grid 1 1034 cell-state 7 9 2\n"})
    EXPECT_NE(typed.find(line), std::string::npos) << line << typed;
  const std::string second = between("<< file " + (s.dir.path / "second.klf").string(), "<< menu 40004");
  EXPECT_EQ(second.find("dialog-field 1 1037 = 0\n"), std::string::npos) << second;
  EXPECT_NE(second.find("dialog-field 1 1031 = \"\" disabled\n"), std::string::npos) << second;
  const std::string cleared = between("<< menu 40004", "<< menu 40008");
  for (const char* line : {"grid 1 1034 cell 1 1 = \"\"\n", "grid 1 1034 cell 7 3 = \"\"\n", "dialog-field 1 1037 = 0\n"})
    EXPECT_NE(cleared.find(line), std::string::npos) << line << cleared;
}

// File > Save of an edited job on a full disk, then killed there: the job
// file is as it was; the full disk is said in a box.
TEST(TracegenSession, AFailedSaveLeavesTheJobAsItWas) {
  struct Case {
    bool kill;
    int status;
  };
  for (const Case c : {Case{false, 0}, Case{true, 128 + 9}}) {
    SCOPED_TRACE(c.kill ? "killed" : "full disk");
    Session s;
    const std::string job = (s.dir.path / "SrTiO3_Template.klf").string();
    ASSERT_EQ(s.run("menu 40014\nfile " + job + "\nmenu 40008\n"), 0) << s.read("out.txt");
    const auto before = korv::test::folder_files(s.dir.path);
    EXPECT_EQ(s.run("menu 40002\nfile " + job + "\nset 1002 edited\nmenu 40003\nanswer ok\nmenu 40008\n",
                    {korv::test::write_fault(100, c.kill)}),
              c.status)
        << s.read("out.txt");
    EXPECT_EQ(s.read("SrTiO3_Template.klf"), before.at("SrTiO3_Template.klf"));
    if (!c.kill) {
      const std::string log = s.read("log.txt");
      EXPECT_NE(log.find("cannot write SrTiO3_Template.klf: No space left on device"), std::string::npos) << log;
      // no temporary file left (the script and the logs aside)
      auto after = korv::test::folder_files(s.dir.path), earlier = before;
      for (const char* n : {"script.txt", "log.txt", "out.txt"}) after.erase(n), earlier.erase(n);
      EXPECT_EQ(after, earlier);
    }
  }
}

// Exit, or the window's close box, with an edit not saved asks whether to
// save it: Yes saves and ends, No ends and leaves the file as it was,
// Cancel goes on.  A job as it was read or saved ends without a question.
// Close asks its own question and saves on Yes.
TEST(TracegenSession, LeavingEndsWithoutAQuestion) {
  const std::string question = "The job has changed. Save it before leaving?";
  const struct {
    const char* what;
    const char* leave;  // after the title was edited
    bool saved;
  } cases[] = {
      {"Exit", "menu 40008\n", false},
      {"the close box", "close @0\n", false},
      {"saved first", "menu 40003\nmenu 40008\n", true},
      // Close's own question saves on Yes; the form is then empty
      {"Close, Yes, then Exit", "menu 40005\nanswer yes\nmenu 40008\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    const std::string job = (s.dir.path / "SrTiO3_Template.klf").string();
    ASSERT_EQ(s.run("menu 40014\nfile " + job + "\nmenu 40008\n"), 0) << s.read("out.txt");
    const std::string before = s.read("SrTiO3_Template.klf");
    ASSERT_EQ(s.run("menu 40002\nfile " + job + "\nset 1002 SrTiO3 at 10 K\n" + c.leave), 0) << s.read("out.txt");
    const std::string log = s.read("log.txt");
    EXPECT_EQ(log.find(question), std::string::npos) << log;
    EXPECT_EQ(log.find("script line"), std::string::npos) << log;  // every line of the script was taken
    const std::string after = s.read("SrTiO3_Template.klf");
    if (c.saved) EXPECT_NE(after.find("Title  SrTiO3 at 10 K\n"), std::string::npos) << after;
    else EXPECT_EQ(after, before);
  }
}

// A cancelled Open ends the program, and so does a cancelled Template while
// no job file has been named: the script lines after it are never served.
// With a job named, a cancelled Template leaves the program running.
TEST(TracegenSession, CancelledDialogsEndTheProgram) {
  const struct {
    const char* what;
    std::string script;
    bool ends;
  } cases[] = {
      {"Open cancelled", "menu 40002\nanswer cancel\nmenu 40014\nfile @/SrTiO3_Template.klf\nmenu 40008\n", true},
      {"Template cancelled, no job", "menu 40014\nanswer cancel\nmenu 40014\nfile @/SrTiO3_Template.klf\nmenu 40008\n",
       true},
      {"Template cancelled after one", "menu 40014\nfile @/SrTiO3_Template.klf\nmenu 40014\nanswer cancel\nmenu 40008\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    std::string script = c.script;
    for (size_t at = script.find('@'); at != std::string::npos; at = script.find('@', at + 1))
      script.replace(at, 1, s.dir.path.string());
    ASSERT_EQ(s.run(script), 0) << s.read("out.txt");
    const std::string log = s.read("log.txt");
    EXPECT_EQ(log.find("<< menu 40008") == std::string::npos, c.ends) << log;  // Exit never served
    EXPECT_EQ(fs::exists(s.dir.path / "SrTiO3_Template.klf"), !c.ends) << log;
  }
}

// With a job named, a cancelled Template reads that job file again: an
// edit not saved gives way to the file's title.
TEST(TracegenSession, CancelledTemplateReadsTheJobAgain) {
  Session s;
  ASSERT_EQ(s.run("menu 40014\nfile " + (s.dir.path / "SrTiO3_Template.klf").string() +
                  "\nset 1002 not saved\nmenu 40014\nanswer cancel\nmenu 40008\n"),
            0)
      << s.read("out.txt");
  const std::string log = s.read("log.txt");
  const size_t cancelled = log.find("<< answer cancel");
  ASSERT_NE(cancelled, std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1002 = \"Powder diffraction pattern calculation for SrTiO3\"", cancelled),
            std::string::npos)
      << log;
}

// A menu item has its help text and a toolbar button its short tip, two
// texts of their own ("Close File" in the menu, "Close file" on the button).
TEST(TracegenSession, MenuHelpTextsAndToolbarTips) {
  korv::gui::ResourceSet set;
  std::string error;
  ASSERT_TRUE(korv::gui::resource_load((fs::path(TRACEGEN_EXE).parent_path() / "tracegen.rc").string(), set, error)) << error;
  struct Help {
    int command;
    const char* text;
  };
  for (const Help& h : {Help{40001, "File"}, Help{40002, "Open File"}, Help{40003, "Save file"}, Help{40004, "New File"},
                        Help{40005, "Close File"}, Help{40006, "Save as ..."}, Help{40007, "Print file"},
                        Help{40008, "Exit"}, Help{40009, "Pattern calculation"}, Help{40010, "Help"},
                        Help{40011, "Manual"}, Help{40012, "About..."}}) {
    ASSERT_EQ(set.strings.count(h.command), 1u) << h.command;
    EXPECT_EQ(set.strings.at(h.command), h.text) << h.command;
  }
  EXPECT_EQ(set.strings.count(40013), 0u);  // View Results and Template have none
  EXPECT_EQ(set.strings.count(40014), 0u);
  Session s;
  const Help tips[] = {{40004, "New File"},   {40002, "Open file"},           {40005, "Close file"},
                       {40003, "Save file"},  {40007, "Print file"},          {40009, "Pattern calculation"},
                       {40011, "Help"},       {40008, "Exit of the program"}};
  std::string script;
  for (const Help& t : tips) script += "hover " + std::to_string(t.command) + "\n";
  ASSERT_EQ(s.run(script + "menu 40008\n"), 0) << s.read("out.txt");
  const std::string log = s.read("log.txt");
  for (const Help& t : tips) {
    const std::string line = "tip @0 " + std::to_string(t.command) + " \"" + t.text + "\"\n";
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  }
}

}  // namespace tracegen_session_test
