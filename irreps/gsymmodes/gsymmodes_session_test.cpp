// The program itself on the recording backend: started on the bundled
// LaMnO3 input, Run (the real symmodes beside it) shows this run's listing, a
// cancelled Save as writes nothing, New with typed fields and atoms saves a
// file that symmodes reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"
#include "korv_test_help_session.h"
#include "korv_test_programs.h"
#include "korv_gui_resource.h"

namespace gsymmodes_session_test {

namespace fs = std::filesystem;

struct Session_Dir {
  korv::test::Scratch_Dir dir{"gsymmodes_session"};
  int run(const std::string& script, const std::string& args, const std::string& env = "") const {
    korv::test::write_file((dir.path / "script.txt").string(), script);
    const std::string line = "cd " + korv::test::shell_quoted(dir.path.string()) + " && " + env + " " +
                             korv::test::shell_quoted(GSYMMODES_EXE) + " --record script.txt log.txt " + args +
                             " > out.txt 2>&1";
    return std::system(line.c_str());
  }
  std::string read(const std::string& name) const { return korv::test::read_file((dir.path / name).string()); }
};

size_t session_count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(GsymmodesSession, RunShowsTheListingAndNewJobsAreSaved) {
  Session_Dir s;
  fs::copy_file(fs::path(SYMMODES_EXAMPLES) / "lamno3.smb", s.dir.path / "lamno3.smb");
  const std::string original = s.read("lamno3.smb");
  ASSERT_EQ(s.run("menu 40002\nclose @2\nmenu 40009\nanswer cancel\nclose\n", "lamno3.smb"), 0) << s.read("out.txt");
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("open main 0 \"Symmodes Gui Interface\""), std::string::npos) << log;
  // The dialog shows the file: code, group, k, axial vectors, one atom.
  EXPECT_NE(log.find("1002=\"lamno3\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"P n m a\""), std::string::npos) << log;
  // Run wrote the listing, shown in the editor window.
  EXPECT_NE(s.read("lamno3.bsr").find("CALCULATIONS FOR SITE : 1"), std::string::npos) << s.read("out.txt");
  EXPECT_NE(log.find("Symmodes Text Editor"), std::string::npos) << log;
  EXPECT_EQ(session_count(log, "\nbox "), 0u) << log;
  EXPECT_EQ(session_count(log, "no box or dialog is open"), 0u) << log;
  // Nothing was edited: the saved input is the file's fields in the
  // program's layout ("SPGR  ", KVEC 3F8.4, ATOM label label 3F9.5), with
  // the short output the form ticks after every Open.
  const std::string layout = "TITLE LaMnO3: magnetic modes of the Mn site (Pnma, k = 0, Mn at 4b)\nSHORT_OUTPUT\nSPGR  P n m a\n"
                             "KVEC   0.0000  0.0000  0.0000 GM\nBASIR AXIAL\nATOM Mn   Mn    0.00000  0.00000  0.50000\n";
  ASSERT_EQ(original.substr(0, original.find('\n')), layout.substr(0, layout.find('\n')));
  EXPECT_EQ(s.read("lamno3.smb"), layout);
  EXPECT_EQ(original.find("SHORT_OUTPUT"), std::string::npos);
  EXPECT_NE(log.find("\"Short Output\" = 1"), std::string::npos) << log;
  // The cancelled Save as wrote nothing new.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(s.dir.path))
    if (e.path().extension() == ".smb") ++files;
  EXPECT_EQ(files, 1u);

  // New, typed in: two atoms (the grid grows when the count is left).
  ASSERT_EQ(s.run("menu 40005\nset 1002 newjob\nset 1006 P -1\ncell 1007 1 1 0.5\nset 1020 2\nset 1012 X\n"
                  "cell 1013 1 1 Fe1\ncell 1013 2 1 0.1\ncell 1013 3 1 0.2\ncell 1013 4 1 0.3\n"
                  "cell 1013 1 2 Fe2\ncell 1013 2 2 0.4\ncell 1013 3 2 0.5\ncell 1013 4 2 0.6\n"
                  "menu 40008\nclose\n",
                  ""),
            0)
      << s.read("out.txt");
  const std::string fresh = s.read("newjob.smb");
  EXPECT_NE(fresh.find("SPGR  P -1\nKVEC   0.5000  0.0000  0.0000 X \nBASIR\n"), std::string::npos) << fresh << s.read("log.txt");
  EXPECT_NE(fresh.find("ATOM Fe2  Fe2   0.40000  0.50000  0.60000\n"), std::string::npos) << fresh;
  // A group symmodes does not read is saved as typed (the form checks the
  // field only for being there) and run.  A run that stops says why in a
  // box and then shows its listing, as after any run; nothing says it did
  // not run.
  struct Stopped_Run {
    const char* what;
    const char* group;    // typed into 1006
    const char* reason;   // what symmodes said
  } stopped[] = {
      {"a symbol", "P n m q", "Error in the provided symbol/number of the space group"},
      {"generators that are no operators", "q,r,s",
       "The matrix corresponding to a generator has a determinant with absolute value different of 1.0"},
  };
  for (const Stopped_Run& c : stopped) {
    SCOPED_TRACE(c.what);
    korv::test::write_file((s.dir.path / "bad.bsr").string(), "an old listing\n");
    ASSERT_EQ(s.run("menu 40005\nset 1002 bad\nset 1006 " + std::string(c.group) +
                        "\nmenu 40002\nanswer ok\nclose @2\nclose\n",
                    ""),
              0);
    const std::string failed = s.read("log.txt");
    EXPECT_EQ(failed.find("did not run"), std::string::npos) << failed;
    EXPECT_NE(failed.find("The program symmodes stopped on bad.smb: " + std::string(c.reason)), std::string::npos)
        << failed;
    EXPECT_EQ(session_count(failed, "\nbox "), 1u) << failed;
    EXPECT_LT(failed.find("\nbox "), failed.find("Symmodes Text Editor")) << failed;
    EXPECT_EQ(session_count(failed, "script line"), 0u) << failed;
    const std::string listing = s.read("bad.bsr");
    EXPECT_NE(listing.find(std::string(": ") + c.group + "\n"), std::string::npos) << listing;  // this run's
    EXPECT_EQ(listing.find("an old listing"), std::string::npos);
  }
  EXPECT_NE(s.read("bad.smb").find("GEN  q,r,s\n"), std::string::npos) << s.read("bad.smb");
  // A check that fails says so and saves nothing.
  ASSERT_EQ(s.run("menu 40005\nset 1006 P 1\nmenu 40008\nanswer ok\nclose\n", ""), 0);
  EXPECT_NE(s.read("log.txt").find("Codefil isn't defined, please enter a code for files!"), std::string::npos)
      << s.read("log.txt");
  // A file that is not there is named, on the command line and typed in
  // the open dialog.
  ASSERT_EQ(s.run("answer ok\nclose\n", "none.smb"), 0);
  EXPECT_NE(s.read("log.txt").find("File not exists: none.smb"), std::string::npos) << s.read("log.txt");
  ASSERT_EQ(s.run("menu 40006\nfile none.smb\nanswer ok\nclose\n", ""), 0);
  EXPECT_NE(s.read("log.txt").find("File not exists: none.smb"), std::string::npos) << s.read("log.txt");
  EXPECT_EQ(s.read("log.txt").find("File not found"), std::string::npos) << s.read("log.txt");
}

// New after a file with one atom disables the atoms grid and leaves its
// row; a count of 0 typed in gives it three empty rows, disabled.
TEST(GsymmodesSession, NoAtomsDisableTheGrid) {
  Session_Dir s;
  fs::copy_file(fs::path(SYMMODES_EXAMPLES) / "lamno3.smb", s.dir.path / "lamno3.smb");
  ASSERT_EQ(s.run("menu 40005\nclose\n", "lamno3.smb"), 0) << s.read("out.txt");
  std::string log = s.read("log.txt");
  size_t fresh = log.find("<< menu 40005");
  ASSERT_NE(fresh, std::string::npos) << log;
  std::string after = log.substr(fresh);
  EXPECT_NE(after.find("dialog-field 1 1013 = \"\" disabled"), std::string::npos) << after;
  EXPECT_EQ(after.find("grid 1 1013 rows"), std::string::npos) << after;
  EXPECT_NE(after.find("grid 1013 row 1 \"Atom #1\" \"Mn\" \"0.00000\" \"0.00000\" \"0.50000\""), std::string::npos)
      << after;
  EXPECT_EQ(after.find("grid 1013 row 2 "), std::string::npos) << after;
  ASSERT_EQ(s.run("set 1020 0\nclose\n", "lamno3.smb"), 0) << s.read("out.txt");
  log = s.read("log.txt");
  fresh = log.find("<< set 1020 0");
  ASSERT_NE(fresh, std::string::npos) << log;
  after = log.substr(fresh);
  EXPECT_NE(after.find("grid 1 1013 rows 3"), std::string::npos) << after;
  EXPECT_NE(after.find("dialog-field 1 1013 = \"\" disabled"), std::string::npos) << after;
  EXPECT_NE(after.find("grid 1013 row 1 \"Atom #1\" \"\" \"\" \"\" \"\"\n  grid 1013 row 2 \"\" \"\" \"\" \"\" \"\"\n"
                       "  grid 1013 row 3 \"\" \"\" \"\" \"\" \"\"\n"),
            std::string::npos)
      << after;
}

// Run shows the listing symmodes wrote, which it names by the file's name
// up to the first dot: lamno3.v2.smb gives lamno3.bsr.
TEST(GsymmodesSession, RunShowsTheListingSymmodesNamed) {
  struct Case {
    const char* file;
    const char* listing;
  } cases[] = {{"lamno3.smb", "lamno3.bsr"}, {"lamno3.v2.smb", "lamno3.bsr"}, {"la mno3.v2.x.smb", "la mno3.bsr"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Session_Dir s;
    fs::copy_file(fs::path(SYMMODES_EXAMPLES) / "lamno3.smb", s.dir.path / c.file);
    ASSERT_EQ(s.run("menu 40002\nclose @2\nclose\n", korv::test::shell_quoted(c.file)), 0) << s.read("out.txt");
    const std::string log = s.read("log.txt");
    EXPECT_EQ(session_count(log, "\nbox "), 0u) << log;
    EXPECT_NE(log.find("open child 2 \"Symmodes Text Editor\""), std::string::npos) << log;
    const std::string listing = s.read(c.listing);
    EXPECT_NE(listing.find("CALCULATIONS FOR SITE : 1"), std::string::npos);
    EXPECT_NE(log.find("GAMMA(Magnetic)"), std::string::npos) << log;  // the listing shown
  }
}

// Exit, Quit and the window's close box end the program at once, also
// with an edit not saved: no question, the file as it was.
TEST(GsymmodesSession, LeavingEndsWithoutAQuestion) {
  const std::string question = "The input data have changed. Save them before leaving?";
  const struct {
    const char* what;
    const char* leave;  // after the title was edited
  } cases[] = {{"Exit", "menu 40011\n"}, {"Quit", "menu 40004\n"}, {"the close box", "close @0\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session_Dir s;
    fs::copy_file(fs::path(SYMMODES_EXAMPLES) / "lamno3.smb", s.dir.path / "lamno3.smb");
    const std::string before = s.read("lamno3.smb");
    ASSERT_EQ(s.run("set 1004 LaMnO3 at 10 K\n" + std::string(c.leave), "lamno3.smb"), 0) << s.read("out.txt");
    const std::string log = s.read("log.txt");
    EXPECT_EQ(log.find(question), std::string::npos) << log;
    EXPECT_EQ(log.find("\nbox "), std::string::npos) << log;
    EXPECT_EQ(log.find("script line"), std::string::npos) << log;  // every line of the script was taken
    EXPECT_EQ(s.read("lamno3.smb"), before);
  }
}

// Input files that are no regular files, or whose first byte does not
// read, at start-up and with Open: refused in a box naming the file and
// why (a folder was "does not exist", or nothing at all), the FIFO never
// opened (it hung the program).
TEST(GsymmodesSession, InputFilesThatDoNotReadAreRefusedWithTheirReason) {
  Session_Dir s;
  const korv::test::Unreadable_Inputs bad(s.dir.path, ".smb");
  for (const auto& c : bad.inputs) {
    SCOPED_TRACE(c.name);
    const std::string said = "The file " + c.name + " cannot be read: " + c.reason;
    ASSERT_EQ(s.run("answer ok\nclose\n", c.name), 0) << s.read("out.txt");
    EXPECT_NE(s.read("log.txt").find(said), std::string::npos) << s.read("log.txt");
    ASSERT_EQ(s.run("menu 40006\nfile " + (s.dir.path / c.name).string() + "\nanswer ok\nclose\n", ""), 0)
        << s.read("out.txt");
    EXPECT_NE(s.read("log.txt").find(said), std::string::npos) << s.read("log.txt");
  }
  EXPECT_FALSE(bad.fifo.opened());
  // Open of a file that reads fills the form (it cleared the chosen name
  // and opened nothing).
  fs::copy_file(fs::path(SYMMODES_EXAMPLES) / "lamno3.smb", s.dir.path / "lamno3.smb");
  ASSERT_EQ(s.run("menu 40006\nfile " + (s.dir.path / "lamno3.smb").string() + "\nclose\n", ""), 0)
      << s.read("out.txt");
  EXPECT_NE(s.read("log.txt").find("1002=\"lamno3\""), std::string::npos) << s.read("log.txt");
  EXPECT_NE(s.read("log.txt").find("1006=\"P n m a\""), std::string::npos) << s.read("log.txt");
}

// Full Physically Irreps without the table of irreps: the box says what is
// missing, the user's file gets the warning line in place of the block,
// nothing else, and symmodes is run on it all the same.
TEST(GsymmodesSession, IrrepsAskedForWithoutTheirTable) {
  Session_Dir s;
  fs::copy_file(fs::path(SYMMODES_EXAMPLES) / "lamno3.smb", s.dir.path / "lamno3.smb");
  const std::string before = s.read("lamno3.smb");
  fs::create_directories(s.dir.path / "empty suite");
  ASSERT_EQ(s.run("check 1025 1\nmenu 40002\nanswer ok\nclose\n", "lamno3.smb",
                  "PRAVELIN=" + korv::test::shell_quoted((s.dir.path / "empty suite").string())),
            0)
      << s.read("out.txt");
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("Full Physically Irreps is ticked but no irreps were written to lamno3.smb: The table of "
                     "irreducible representations cannot be opened: "),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("symmodes was not run"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(s.dir.path / "lamno3.bsr")) << log;
  // the file gets the warning line in place of the block, its fields in
  // the program's layout (the short output ticked by the Open)
  std::string warned = "TITLE LaMnO3: magnetic modes of the Mn site (Pnma, k = 0, Mn at 4b)\nSHORT_OUTPUT\nSPGR  P n m a\n"
                       "KVEC   0.0000  0.0000  0.0000 GM\nBASIR AXIAL\nATOM Mn   Mn    0.00000  0.00000  0.50000\n";
  warned.insert(warned.find("KVEC"), "! Warning! The writing of the Irreps from the database PIR_data failed! \n");
  EXPECT_EQ(s.read("lamno3.smb"), warned);
  korv::test::write_file((s.dir.path / "lamno3.smb").string(), before);
  // A table that is a folder is named with its fault, not taken for one
  // without the group's irreps.
  fs::create_directories(s.dir.path / "empty suite" / "PIR_data.txt");
  ASSERT_EQ(s.run("check 1025 1\nmenu 40002\nanswer ok\nclose\n", "lamno3.smb",
                  "PRAVELIN=" + korv::test::shell_quoted((s.dir.path / "empty suite").string())),
            0)
      << s.read("out.txt");
  const std::string folder = s.read("log.txt");
  EXPECT_NE(folder.find("no irreps were written to lamno3.smb: The table of irreducible representations cannot be "
                        "read: " + (s.dir.path / "empty suite").string() + "/PIR_data.txt: a folder, not a regular file"),
            std::string::npos)
      << folder;
  EXPECT_EQ(folder.find("the table has no irreps of"), std::string::npos) << folder;
  EXPECT_EQ(s.read("lamno3.smb"), warned);
}

// Run on a file of the user's own: its comments and the line of no field
// stay, every field is written in the program's layout; a save that cannot
// be written leaves the file as it was and says so.
TEST(GsymmodesSession, RunKeepsTheUsersLinesAndAFailedSaveTheFile) {
  Session_Dir s;
  const std::string users = "! my notes on LaMnO3\nTITLE LaMnO3\nSHORT_OUTPUT\n# Pnma setting\nSPGR P n m a\n"
                            "KVEC 0 0 0 GM\nMY_OWN_KEY 42\nBASIR AXIAL\n! the Mn site\nATOM Mn Mn 0 0 0.5\n";
  korv::test::write_file((s.dir.path / "lamno3.smb").string(), users);
  korv::test::write_file((s.dir.path / "lamno3.bsr").string(), "an old listing\n");
  // A full disk: the box names the file, the job and the listing stay.
  ASSERT_EQ(s.run("set 1012 X\nmenu 40002\nanswer ok\nclose\n", "lamno3.smb",
                  "KORV_TEST_WRITE_FAULT=10"),
            0)
      << s.read("out.txt");
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("cannot write lamno3.smb: No space left on device"), std::string::npos) << log;
  EXPECT_EQ(s.read("lamno3.smb"), users);
  EXPECT_EQ(s.read("lamno3.bsr"), "an old listing\n");
  // With room: the fields in their layout, and symmodes reads the file.
  ASSERT_EQ(s.run("set 1012 X\nmenu 40002\nclose @2\nclose\n", "lamno3.smb"), 0) << s.read("out.txt");
  const std::string expected = "! my notes on LaMnO3\nTITLE LaMnO3\nSHORT_OUTPUT\n# Pnma setting\nSPGR  P n m a\n"
                               "KVEC   0.0000  0.0000  0.0000 X \nMY_OWN_KEY 42\nBASIR AXIAL\n! the Mn site\n"
                               "ATOM Mn   Mn    0.00000  0.00000  0.50000\n";
  EXPECT_EQ(s.read("lamno3.smb"), expected);
  EXPECT_NE(s.read("lamno3.bsr").find("CALCULATIONS FOR SITE : 1"), std::string::npos) << s.read("log.txt");
}

// Hostile numbers in the grids: a value that would not stand apart from its
// neighbour in the file, or is not finite as the file keeps it, is refused
// at Save with a box naming the field and the range, and the file is kept;
// a value at the edge of the range is written and read back.
TEST(GsymmodesSession, NumbersThatDoNotFitTheirFieldAreRefusedAtSave) {
  const std::string users = "TITLE LaMnO3\nSPGR P n m a\nKVEC 0 0 0 GM\nBASIR AXIAL\nATOM Mn Mn 0 0 0.5\n";
  struct Case {
    const char* cell;
    const char* said;  // nullptr: saved
  };
  const Case cases[] = {
      {"1007 3 1 2147483648", "The K-Vector's k3 = 2147483648 does not fit its field of the .smb file: give a value "
                              "from -9.9999 to 99.9999"},
      {"1007 1 1 1e308", "The K-Vector's k1 = 1e+308 does not fit its field of the .smb file"},
      {"1007 2 1 -10", "The K-Vector's k2 = -10 does not fit its field of the .smb file"},
      {"1013 2 1 2147483648", "Atom 1 (Mn): x/a = 2147483648 does not fit its field of the .smb file: give a value "
                              "from -9.99999 to 99.99999"},
      {"1013 4 1 1e39", "Atom 1 (Mn): z/a = 1e+39 does not fit its field of the .smb file"},
      {"1007 2 1 -9.9999", nullptr},
      {"1013 3 1 99.99999", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    Session_Dir s;
    korv::test::write_file((s.dir.path / "lamno3.smb").string(), users);
    ASSERT_EQ(s.run(std::string("cell ") + c.cell + "\nmenu 40008\n" + (c.said ? "answer ok\n" : "") + "close\n", "lamno3.smb"), 0)
        << s.read("out.txt");
    const std::string log = s.read("log.txt");
    if (c.said) {
      EXPECT_NE(log.find(c.said), std::string::npos) << log;
      EXPECT_EQ(s.read("lamno3.smb"), users);
    } else {
      EXPECT_EQ(log.find("does not fit"), std::string::npos) << log;
      const std::string saved = s.read("lamno3.smb");
      EXPECT_TRUE(saved.find("KVEC   0.0000 -9.9999  0.0000 GM\n") != std::string::npos ||
                  saved.find("ATOM Mn   Mn    0.00000 99.99999  0.50000\n") != std::string::npos)
          << saved;
    }
  }
}

// The help page closes on its window's close request and on Escape (the
// program itself handles neither), and the program goes on.
TEST(GsymmodesSession, HelpPageClosesOnRequestAndOnEscape) {
  korv::test::Scratch_Dir dir{"gsymmodes help"};
  korv::test::write_file((dir.path / "script.txt").string(), korv::test::help_session_script("menu 40003"));
  const korv::test::Program_Run r = korv::test::run_program(
      GSYMMODES_EXE, {"--record", (dir.path / "script.txt").string(), (dir.path / "log.txt").string()}, dir.path,
      {{"PRAVELIN", KORV_HELP_SUITE}, {"HOME", dir.path.string()}});
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string log = korv::test::read_file((dir.path / "log.txt").string());
  EXPECT_EQ(korv::test::help_session_faults(log, "/Html/symmodes.html"), "") << log;
}

// The menu's commands are reached by the menu alone: File's New, Open...
// and Save carry no key (Ctrl+N, Ctrl+O, Ctrl+S start nothing).
TEST(GsymmodesSession, MenuCommandsHaveNoKeys) {
  korv::gui::ResourceSet set;
  std::string error;
  ASSERT_TRUE(korv::gui::resource_load((fs::path(GSYMMODES_EXE).parent_path() / "gsymmodes.rc").string(), set, error))
      << error;
  EXPECT_TRUE(set.accelerators.empty());
  for (const char* key : {"Ctrl+N", "Ctrl+O", "Ctrl+S"}) {
    int k = 0, state = 0;
    ASSERT_TRUE(korv::gui::parse_key_name(key, k, state));
    korv::gui::accelerators_use({30002});
    EXPECT_EQ(korv::gui::accelerator_command(k, state), 0) << key;
  }
}

}  // namespace gsymmodes_session_test
