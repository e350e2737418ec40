// The program itself on the recording backend, on the bundled LaMnO3 job:
// started with and without a file, then New, Open, Save As, Close and Exit;
// the road of the README on examples/quillbox: a field edited and saved,
// the built pv2k run from the editor, a run that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "korv_gui_resource.h"
#include "korv_os.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_session_test {

using test::count_of;
using test::Editor_Scratch;
namespace fs = std::filesystem;

int session_test_run(const Editor_Scratch& s, const std::string& script, const std::string& args) {
  s.write("script.txt", script);
  const std::string line = korv::test::shell_quoted(QUILLBOX_EXE) + " --record script.txt log.txt " + args;
  return std::system(line.c_str());
}

TEST(QuillboxSession, TheProgramOpensSavesAsClosesAndExits) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const std::string good = s.read("lamno3.pcr");
  // Start with the file; Save As a copy; Close; New; Open the copy; Exit.
  ASSERT_EQ(session_test_run(s,
                             "menu 40009\nfile copy.pcr\nmenu 40041\nmenu 40006\nmenu 40007\nfile copy.pcr\n"
                             "menu 40012\n",
                             "lamno3.pcr"),
            0);
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("open main 0 \"Editor of PCR Files\""), std::string::npos) << log;
  EXPECT_NE(log.find("status 0 part 1 \"lamno3\""), std::string::npos);
  EXPECT_NE(log.find("status 0 part 2 \"Profiles:  1\""), std::string::npos);
  EXPECT_NE(log.find("status 0 part 3 \"Phases:  2\""), std::string::npos);
  EXPECT_NE(log.find("status 0 part 1 \"" + (s.dir / "copy").string() + "\""), std::string::npos) << log;
  // the unedited job as the writer writes it, naming its new file
  std::string copy = test::Saved_Unedited_Text(good, "lamno3.pcr");
  ASSERT_NE(copy.find("PCR-file: lamno3\n"), std::string::npos) << copy;
  copy.replace(copy.find("PCR-file: lamno3\n"), 17, "PCR-file: copy\n");
  EXPECT_EQ(s.read("copy.pcr"), copy);
  EXPECT_EQ(s.read("lamno3.pcr"), good);
  EXPECT_EQ(count_of(log, "box "), 0) << log;
  // Exit wrote the settings, with the folder the dialogs left.
  const std::string settings = s.read("home/.pvs/quillbox.set");
  EXPECT_NE(settings.find("  LastDirectory = " + s.dir.string() + "\n"), std::string::npos) << settings;
  // Started without a file: no job; a missing file named: a box, no job.
  ASSERT_EQ(session_test_run(s, "expect-refused\nmenu 40008\nclose\n", ""), 0);
  const std::string empty = s.read("log.txt");
  EXPECT_NE(empty.find("status 0 part 1 \" \""), std::string::npos);
  // The File items carry no key of their own (the keys are the text editor's).
  EXPECT_NE(empty.find("menu-item 0 40008 \"&Save\" disabled"), std::string::npos) << empty;
  for (const char* key : {"Ctrl+N", "Ctrl+O", "Ctrl+S", "Ctrl+P"})
    EXPECT_EQ(empty.find(std::string("\\t") + key), std::string::npos) << key;
  ASSERT_EQ(session_test_run(s, "answer ok\nclose\n", "nosuch"), 0);
  const std::string missing = s.read("log.txt");
  EXPECT_NE(missing.find("The required input file wasn't found: nosuch.pcr"), std::string::npos) << missing;
}

// The two key tables of the text-editor window, each key with its command.
TEST(QuillboxSession, TheResourceCarriesTheTextEditorKeys) {
  namespace gui = korv::gui;
  const std::string path = std::string(KORV_SOURCE_DIR) + "/editor/shell/quillbox.rc";
  std::string text, error;
  ASSERT_EQ(korv::io::read_file_text(path, text), korv::io::io_ok);
  gui::ResourceSet set;
  ASSERT_TRUE(gui::resource_parse(text, path, set, error)) << error;
  struct Table {
    int id;
    std::vector<std::pair<const char*, int>> keys;
  };
  const Table tables[] = {
      {32101, {{"Ctrl+N", 32101}, {"Ctrl+O", 32102}, {"Ctrl+S", 32103}, {"F12", 32104}, {"Ctrl+P", 32105},
               {"Ctrl+Shift+P", 32106}, {"Ctrl+F", 32141}, {"F3", 32142}, {"Ctrl+H", 32143}, {"Shift+F2", 32147},
               {"F2", 32148}, {"Shift+F3", 32149}, {"Ctrl+L", 32163}, {"Ctrl+E", 32164}, {"Ctrl+R", 32165},
               {"Ctrl+B", 32166}, {"Ctrl+I", 32167}, {"Ctrl+U", 32168}}},
      {32102, {{"Ctrl+Z", 32121}, {"Ctrl+Y", 32127}, {"Ctrl+X", 32122}, {"Shift+Delete", 32122}, {"Ctrl+C", 32123},
               {"Ctrl+V", 32124}, {"Shift+Insert", 32124}, {"Delete", 32125}, {"Ctrl+A", 32126}}}};
  for (const Table& t : tables) {
    SCOPED_TRACE(t.id);
    ASSERT_EQ(set.accelerators.count(t.id), 1u);
    std::vector<std::tuple<int, int, int>> expected, found;
    for (const auto& [name, command] : t.keys) {
      int key = 0, state = 0;
      ASSERT_TRUE(gui::parse_key_name(name, key, state)) << name;
      expected.emplace_back(key, state, command);
    }
    for (const gui::Accelerator& a : set.accelerators.at(t.id)) found.emplace_back(a.key, a.key_state, a.command);
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
  }
}

// A copy of examples/quillbox in the scratch folder, the built pv2k set as
// the refinement program.
void copy_example(const Editor_Scratch& s) {
  const fs::path example = fs::path(KORV_SOURCE_DIR) / "examples" / "quillbox";
  for (const char* name : {"lamno3.pcr", "LaMnO3_50k.gsas"}) fs::copy_file(example / name, s.dir / name);
  s.settings(std::string("Pravelin = ") + PV2K_EXE + "\n");
}

TEST(QuillboxSession, AnEditOfTheExampleChangesThatFieldOnly) {
  const std::string cycles_30 = "\n 30  0.10  1.00  1.00  1.00  1.00     3.0000";
  const std::string cycles_25 = "\n 25  0.10  1.00  1.00  1.00  1.00     3.0000";
  const std::string la_codes = "\n                 81.00     0.00    91.00   101.00      0.00\n";
  struct Case {
    const char* name;
    std::string note;  // a comment of the user's after the La codes
  } cases[] = {{"the example as bundled", ""}, {"with a note among the atoms", "! La moved by hand, 2 e.s.d.\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    copy_example(s);
    std::string original = s.read("lamno3.pcr");
    ASSERT_EQ(count_of(original, cycles_30), 1);
    ASSERT_EQ(count_of(original, la_codes), 1);
    original.insert(original.find(la_codes) + la_codes.size(), c.note);
    s.write("lamno3.pcr", original);
    // saved unedited: the writer's lines, the user's note kept after the La codes
    std::string written = test::Saved_Unedited_Text(s.read("lamno3.pcr"), "lamno3.pcr");
    ASSERT_EQ(session_test_run(s, "menu 40008\nmenu 40012\n", "lamno3.pcr"), 0);
    EXPECT_EQ(s.read("lamno3.pcr"), written);
    if (!c.note.empty()) {
      const size_t codes = written.find(la_codes);
      ASSERT_NE(codes, std::string::npos) << written;
      EXPECT_EQ(written.compare(codes + la_codes.size(), c.note.size(), c.note), 0) << written;
    }
    // Refinement, Cycles 30 -> 25, OK, Save, Exit: the file differs in that field alone
    ASSERT_EQ(session_test_run(s, "button 1030\nset 1045 25\nbutton 1\nmenu 40008\nmenu 40012\n", "lamno3.pcr"), 0);
    EXPECT_EQ(count_of(s.read("log.txt"), "title=\"Error Message\""), 0) << s.read("log.txt");
    const size_t cycles = written.find("\n 30  0.10  1.00");
    ASSERT_NE(cycles, std::string::npos) << written;
    written.replace(cycles, 4, "\n 25");
    EXPECT_EQ(s.read("lamno3.pcr"), written);
    // and it reads back as the edited job
    s.run("close\n", {"lamno3"});
    EXPECT_EQ(refine::Job.Options.NCY, 25);
    EXPECT_EQ(refine::Job.Options.Nph, 2);
  }
}

// The settings name the folder of an earlier run: the file dialogs (Save
// As, the CIF import) start there, with a job open or not.  Tools >
// Pravelin's data dialog starts from a blank name.
TEST(QuillboxSession, FileDialogsStartInTheFolderOfTheLastOne) {
  Editor_Scratch s;
  copy_example(s);
  const fs::path earlier = s.dir / "earlier run";
  fs::create_directories(earlier);
  s.settings(std::string("  Pravelin = ") + PV2K_EXE + "\n  LastDirectory = " + earlier.string() + "\n");
  ASSERT_EQ(session_test_run(s,
                             "menu 40009\nanswer cancel\nmenu 40015\nanswer cancel\nmenu 40012\n",
                             "lamno3.pcr"),
            0);
  const std::string log = s.read("log.txt");
  const std::string there = earlier.string() + "/";
  EXPECT_NE(log.find("title=\"Pravelin Files (PCR)\" filter=\"Pravelin Input File|*.pcr|\" index=1 "
                     "flags=save,prompt,change-dir start=\"" + there + "\""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("flags=prompt,change-dir start=\"" + there + "*.cif\""), std::string::npos) << log;
  ASSERT_EQ(session_test_run(s, "menu 40013\nanswer cancel\nanswer ok\nanswer no\nmenu 40012\n", "lamno3.pcr"), 0);
  const std::string run = s.read("log.txt");
  const size_t data = run.find("title=\"Pravelin Files (DAT, INT, etc)\"");
  ASSERT_NE(data, std::string::npos) << run;
  EXPECT_EQ(run.find("LaMnO3_50k.gsas", data), std::string::npos) << run.substr(data, 300);
  // No job: the folder of the earlier run.
  s.settings("  LastDirectory = " + earlier.string() + "\n");
  ASSERT_EQ(session_test_run(s, "menu 40015\nanswer cancel\nmenu 40012\n", ""), 0);
  EXPECT_NE(s.read("log.txt").find("start=\"" + earlier.string() + "/*.cif\""), std::string::npos) << s.read("log.txt");
}

// A blank last folder: Open and the CIF import still put the separator
// before their pattern (the top folder), Save As starts from a blank name.
TEST(QuillboxSession, ABlankLastFolderGivesTheSeparatorAndThePattern) {
  Editor_Scratch s;
  copy_example(s);
  s.settings("  LastDirectory = \n");
  ASSERT_EQ(session_test_run(s,
                             "menu 40009\nanswer cancel\nmenu 40007\nanswer cancel\nmenu 40015\nanswer cancel\nbutton 2\n"
                             "menu 40018\nbutton 1456\nanswer cancel\nbutton 2\nmenu 40012\n",
                             "lamno3.pcr"),
            0);
  const std::string log = s.read("log.txt");
  struct Case {
    const char* title;
    const char* start;
  };
  const Case cases[] = {{"title=\"Pravelin Files (PCR)\" filter=\"Pravelin Input File|*.pcr|\" index=1 flags=prompt,change-dir",
                         " start=\"/*.pcr\""},
                        {"filter=\"Crystallographic Input File|*.cif|\" index=1 flags=prompt,change-dir", " start=\"/*.cif\""},
                        {"filter=\"Ascii Input File|*.*|\" index=1 flags=prompt,change-dir", " start=\"/*.*\""},
                        {"filter=\"Pravelin Input File|*.pcr|\" index=1 flags=save,prompt,change-dir", " start=\"\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const size_t at = log.find(c.title);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.compare(at + std::string(c.title).size(), std::string(c.start).size(), c.start), 0)
        << log.substr(at, 200);
  }
}

TEST(QuillboxSession, ThePv2kRunFromTheEditorIsReloadedAndAFailedOneSaysWhy) {
  Editor_Scratch s;
  copy_example(s);
  // Tools > Pravelin: no lamno3.dat, so the data file is chosen; the run's
  // rewritten job reloaded; the listing shown.
  ASSERT_EQ(session_test_run(s, "menu 40013\nfile " + (s.dir / "LaMnO3_50k.gsas").string() +
                                    "\nanswer yes\nmenu 40025\nmenu 40012\n",
                             "lamno3.pcr"),
            0);
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("filter=\"Pravelin Data File|*.dat;*.int;*.csv|\""), std::string::npos) << log;
  EXPECT_EQ(count_of(log, "Re-load PCR File?"), 1) << log;
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  // the run wrote its listing and a job with its chi-square, which the editor read
  const std::string listing = s.read("lamno3.out");
  EXPECT_NE(listing.find("LaMnO3_50k.gsas"), std::string::npos);
  EXPECT_EQ(listing.find("ABORTED"), std::string::npos);
  EXPECT_NE(s.read("lamno3.pcr").find("! Current global Chi2 (Bragg contrib.) ="), std::string::npos);
  // Editor > General Output File shows this run's listing
  EXPECT_NE(log.find("open child 2 \"External Quillbox Text Editor\""), std::string::npos) << log;
  EXPECT_NE(log.find("=> Run finished at:"), std::string::npos) << log;
  // the status bar's date and clock, a single digit padded with a blank
  EXPECT_TRUE(std::regex_search(log, std::regex("status 0 part 4 \"[ 1-3][0-9]/[ 1][0-9]/[0-9]{4}\"\n"))) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("status 0 part 5 \"[ 12][0-9]:[ 1-5][0-9]:[ 1-6][0-9]\"\n"))) << log;

  // A data file that is not there: the box gives the exit status and the
  // run's last messages; the reload is asked, and answered No.
  Editor_Scratch t;
  copy_example(t);
  ASSERT_EQ(session_test_run(t, "menu 40013\nfile " + (t.dir / "nosuch.gsas").string() +
                                    "\nanswer ok\nanswer no\nmenu 40012\n",
                             "lamno3.pcr"),
            0);
  const std::string failed = t.read("log.txt");
  EXPECT_EQ(count_of(failed, "Re-load PCR File?"), 1) << failed;
  EXPECT_NE(failed.find("stopped with exit status 1 on lamno3.pcr and nosuch.gsas."), std::string::npos) << failed;
  EXPECT_NE(failed.find("nosuch.gsas"), std::string::npos) << failed;
  EXPECT_NE(failed.find("Its last messages:"), std::string::npos) << failed;
  EXPECT_NE(failed.find("==> Files tried: nosuch.gsas"), std::string::npos) << failed;
  EXPECT_EQ(t.read("lamno3.out").find("ABORTED"), std::string::npos);
}

}  // namespace quillbox_session_test
}  // namespace quillbox
