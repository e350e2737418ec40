// The built program on the recording backend: start, menu commands, reset,
// the settings file it reads, and quitting.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>

#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"
#include "korv_test_programs.h"
#include "korv_test_sanitizers.h"

namespace curvidex_classic_session_test {

using korv::test::shell_quoted;

namespace fs = std::filesystem;

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct CurvidexSession : ::testing::Test {
  korv::test::Scratch_Dir dir{"curvidex_session"};
  fs::path home() const { return dir.path / "home"; }
  fs::path pvs() const { return home() / ".pvs"; }
  fs::path data() const { return dir.path / "data"; }
  void SetUp() override {
    fs::create_directories(pvs());
    fs::create_directories(data());
  }
  // Runs the program with the script in the data folder; env: the variables
  // set ("" none of CURVIDEX and PRAVELIN).
  int run(const std::string& script, const std::string& env = "", const std::string& arguments = "") {
    korv::test::write_file((dir.path / "script.txt").string(), script);
    using korv::test::shell_quoted;
    const std::string line = "cd " + shell_quoted(data().string()) + " && env -u CURVIDEX -u PRAVELIN HOME=" +
                             shell_quoted(home().string()) + " " + env + " " + shell_quoted(CURVIDEX_CLASSIC_PROGRAM) +
                             " --record " + shell_quoted((dir.path / "script.txt").string()) + " " +
                             shell_quoted((dir.path / "log.txt").string()) + " " + arguments + " > " +
                             shell_quoted((dir.path / "out.txt").string()) + " 2>&1";
    return std::system(line.c_str());
  }
  std::string log() const { return korv::test::read_file((dir.path / "log.txt").string()); }
  std::string read(const fs::path& p) const { return fs::exists(p) ? korv::test::read_file(p.string()) : ""; }
};

TEST_F(CurvidexSession, StartCommandsAndQuit) {
  // Neither variable set: the settings of the current folder.
  korv::test::write_file((data() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  ASSERT_EQ(run("answer ok\n"      // the box of the missing variables
                "key 256\n"        // a key: the kit's, no box
                "menu 104\nanswer ok\n"
                "menu 2030\nanswer ok\n"
                "menu 130\nanswer ok\n"  // the print, focus and zoom buttons with no data
                "menu 201\nanswer ok\n"
                "menu 202\nanswer ok\n"
                "close @1\n"  // the log window's close box
                "menu 16385\nanswer no\n"  // Exit declined: the program runs on
                "menu 1125\n"
                "menu 16385\nanswer yes\n"),
            0)
      << read(dir.path / "out.txt");
  const std::string l = log();
  EXPECT_EQ(count_of(l, "text=\" The CURVIDEX/PRAVELIN environment variable has not been set"), 1u) << l;
  EXPECT_NE(l.find("open main 0 \"Curvidex [classic plotting program of the crystallographic suite]\""),
            std::string::npos);
  EXPECT_NE(l.find("status 0 parts 100 100 100 100 300 300"), std::string::npos);
  EXPECT_NE(l.find("\"Curvidex,\""), std::string::npos);
  // The powder toolbar, its hidden buttons and the hidden separator after
  // the navigation buttons left out; the shown ones are
  // enabled whatever the menu items of their codes are, so print, focus and
  // zoom with no data each tell there are none.
  EXPECT_NE(l.find("toolbar @0 30101 items 62\n"), std::string::npos);
  EXPECT_NE(l.find("toolbar @0 slot 1 id=30101 [101 129 | 130 | 201 202 214 215 | 904 "), std::string::npos) << l;
  EXPECT_EQ(count_of(l, ":disabled"), 0u) << l;
  EXPECT_EQ(count_of(l, "(refused:"), 0u) << l;
  EXPECT_EQ(count_of(l, "text=\"! No data on screen!\""), 3u) << l;
  EXPECT_EQ(count_of(l, "text=\"Command not yet implemented\""), 2u) << l;
  // The key came before the first of those boxes and showed none.
  EXPECT_LT(l.find("<< key 256"), l.find("text=\"Command not yet implemented\""));
  EXPECT_EQ(count_of(l, "text=\"Do you really want to quit Curvidex?\""), 2u);
  EXPECT_NE(l.find("menu-item 0 1125 \"Help Files (ON/OFF)\" enabled checkable checked"), std::string::npos);
  EXPECT_NE(l.find("close main 0"), std::string::npos);
  // The log window closed by its close box; the next line opened a new one.
  EXPECT_LT(l.find("close child 1"), l.find("<< menu 16385"));
  EXPECT_EQ(count_of(l, "\"Log file:\" at"), 2u) << l;
  // Quitting: no program folder, so no record of the data folder; the log
  // with its banner and its last lines.
  EXPECT_FALSE(fs::exists(pvs() / "curvidex.dir"));
  EXPECT_FALSE(fs::exists(data() / "curvidex.dir"));
  // CURVIDEX unset: the log in the folder the program runs in.
  EXPECT_FALSE(fs::exists(pvs() / "curvidex.log"));
  const std::vector<std::string> lines = korv::test::split_lines(read(data() / "curvidex.log"));
  ASSERT_GE(lines.size(), 16u);
  EXPECT_EQ(lines[3], " *                Curvidex                *");
  EXPECT_EQ(count_of(read(data() / "curvidex.log"), "=> WARNING: Command not yet implemented !\n \n"), 2u);
  EXPECT_NE(read(data() / "curvidex.log").find("\n \n> Display Help Files in windows\n"), std::string::npos);
  EXPECT_EQ(lines[lines.size() - 4], " ");
  EXPECT_EQ(lines[lines.size() - 3], "> Quit Curvidex");
  EXPECT_EQ(lines.back(), " ");
  EXPECT_FALSE(fs::exists(pvs() / "last.cgf"));  // no pattern was loaded
}

// The curvidex.set of the data folder that curvidex.dir names wins over the
// program folder's; without it there, the program folder's is read.
TEST_F(CurvidexSession, TheLastDataFoldersSettingsFileWins) {
  korv::test::write_file((pvs() / "curvidex.dir").string(), data().string() + "/\n");
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nskip_exit_message=y\n");
  korv::test::write_file((data() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  ASSERT_EQ(run("menu 16385\nanswer yes\n", "CURVIDEX=" + shell_quoted(pvs().string())), 0);
  EXPECT_EQ(count_of(log(), "\nbox "), 1u) << log();  // the question only: CURVIDEX is set
  EXPECT_NE(read(pvs() / "curvidex.log").find("> Quit Curvidex"), std::string::npos);  // the log in CURVIDEX's folder
  EXPECT_FALSE(fs::exists(data() / "curvidex.log"));
  EXPECT_EQ(read(pvs() / "curvidex.dir"), data().string() + "/\n");

  // The same option in the program folder's file alone: the log is written,
  // and an earlier run's log is gone at the start (once: the reset keeps the
  // lines).
  fs::remove(data() / "curvidex.set");
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  korv::test::write_file((pvs() / "curvidex.log").string(), "earlier run\n");
  ASSERT_EQ(run("menu 127\nmenu 16385\nanswer yes\n", "CURVIDEX=" + shell_quoted(pvs().string())), 0);
  const std::string text = read(pvs() / "curvidex.log");
  EXPECT_EQ(text.find("earlier run"), std::string::npos);
  EXPECT_NE(text.find("> Reset all the arrays and initialize parameters"), std::string::npos);
  EXPECT_EQ(count_of(text, "> Quit Curvidex"), 1u);
  EXPECT_LT(text.find("Curvidex      "), text.find("> Reset all"));
}

// Load a settings file: the program starts again from it.
TEST_F(CurvidexSession, LoadASettingsFile) {
  const fs::path chosen = data() / "other.set";
  korv::test::write_file(chosen.string(), "[OPTIONS]\nwrite_log_file=y\nskip_exit_message=y\n");
  ASSERT_EQ(run("answer ok\nmenu 128\nfile " + chosen.string() + "\nmenu 16385\n"), 0) << log();
  const std::string l = log();
  // After the reset the settings say: no question at Exit, and the log is on.
  EXPECT_EQ(count_of(l, "Do you really want to quit Curvidex?"), 0u) << l;
  EXPECT_NE(read(data() / "curvidex.log").find("> Quit Curvidex"), std::string::npos);
}

// A settings file whose store cannot be allocated, loaded in a session
// (its address space limited): the box names the array, and the program
// stops there, the commands after it not served.
TEST_F(CurvidexSession, AStoreThatCannotBeAllocatedAgainStopsTheProgram) {
  if (KORV_TEST_ADDRESS_SANITIZER) GTEST_SKIP() << "the address sanitizer cannot run with its address space limited";
  const fs::path chosen = data() / "huge.set";
  korv::test::write_file(chosen.string(), "[DIMENSIONS OF ARRAYS]\n Max_Patterns = 15 ! n\n Max_Points = 2000000000 ! n\n");
  korv::test::write_file((dir.path / "script.txt").string(),
                         "answer ok\nmenu 128\nfile " + chosen.string() + "\nmenu 1125\nmenu 16385\nanswer yes\n");
  using korv::test::shell_quoted;
  const std::string line = "ulimit -v 8000000; cd " + shell_quoted(data().string()) +
                           " && env -u CURVIDEX -u PRAVELIN HOME=" + shell_quoted(home().string()) + " " +
                           shell_quoted(CURVIDEX_CLASSIC_PROGRAM) + " --record " +
                           shell_quoted((dir.path / "script.txt").string()) + " " +
                           shell_quoted((dir.path / "log.txt").string()) + " > " +
                           shell_quoted((dir.path / "out.txt").string()) + " 2>&1";
  ASSERT_EQ(std::system(line.c_str()), 0) << read(dir.path / "out.txt");
  const std::string l = log();
  const size_t box = l.find("title=\"Curvidex message: memory allocation:\" text=\"! Problem to allocate memory for "
                            "\\\"X\\\" array: Program will be stop!\"");
  ASSERT_NE(box, std::string::npos) << l;
  // Nothing served after it: no Help files item checked, no quit question.
  EXPECT_EQ(l.find("menu-item 0 1125", box), std::string::npos) << l.substr(box);
  EXPECT_EQ(l.find("Do you really want to quit", box), std::string::npos) << l.substr(box);
  EXPECT_NE(l.find("finish", box), std::string::npos) << l.substr(box);
}

// A data file whose reader makes the store anew for it (a PY6 file of 3000
// scans of a million points each asks for 6000 patterns of two million),
// with the address space limited: the box names the array and the program
// stops there, as at a reset, the commands after it not served.
TEST_F(CurvidexSession, AReaderWhoseStoreCannotBeAllocatedStopsTheProgram) {
  if (KORV_TEST_ADDRESS_SANITIZER) GTEST_SKIP() << "the address sanitizer cannot run with its address space limited";
  std::string scans;
  for (int k = 1; k <= 3000; ++k) scans += "FILE scan" + std::to_string(k) + "\nheader\n1000000 0 0 0\n";
  korv::test::write_file((data() / "big.py6").string(), scans);
  korv::test::write_file((dir.path / "script.txt").string(), "menu 1125\nmenu 16385\nanswer yes\n");
  using korv::test::shell_quoted;
  const std::string line = "ulimit -v 8000000; cd " + shell_quoted(data().string()) +
                           " && env -u CURVIDEX -u PRAVELIN HOME=" + shell_quoted(home().string()) + " " +
                           shell_quoted(CURVIDEX_CLASSIC_PROGRAM) + " --record " +
                           shell_quoted((dir.path / "script.txt").string()) + " " +
                           shell_quoted((dir.path / "log.txt").string()) + " big.py6 57 > " +
                           shell_quoted((dir.path / "out.txt").string()) + " 2>&1";
  ASSERT_EQ(std::system(line.c_str()), 0) << read(dir.path / "out.txt");
  const std::string l = log();
  const size_t box = l.find("title=\"Curvidex message: memory allocation:\" text=\"! Problem to allocate memory for ");
  ASSERT_NE(box, std::string::npos) << l;
  EXPECT_EQ(l.find("menu-item 0 1125", box), std::string::npos) << l.substr(box);
  EXPECT_EQ(l.find("Do you really want to quit", box), std::string::npos) << l.substr(box);
  EXPECT_NE(l.find("finish", box), std::string::npos) << l.substr(box);
}

// A plot file refused on the command line: its box titled with the file
// where the reader names no pattern, without the blank for a block of no
// point.
TEST_F(CurvidexSession, RefusedPlotFilesTitledAsTheirMessagesAsk) {
  const fs::path a = data() / "a.cgf", b = data() / "b.cgf";
  korv::test::write_file(a.string(), "#            MARKER :      4\n# END OF FILE\n");
  korv::test::write_file(b.string(), "# PATTERN NUMBER : 1\n#  NUMBER OF POINTS : 0\n# END OF FILE\n");
  ASSERT_EQ(run("answer ok\nanswer ok\nmenu 16385\nanswer yes\n", "", korv::test::shell_quoted(a.string())), 0) << log();
  EXPECT_NE(log().find("title=\"Curvidex message: " + a.string() + "\" text=\"PATTERN NUMBER NOT DEFINED !"),
            std::string::npos)
      << log();
  ASSERT_EQ(run("answer ok\nanswer ok\nmenu 16385\nanswer yes\n", "", korv::test::shell_quoted(b.string())), 0) << log();
  EXPECT_NE(log().find("title=\"Curvidex message:\" text=\"! NUMBER OF POINTS = 0 !"), std::string::npos) << log();
}

// The same refusals from the open command of the File menu: the reader's
// own box, then the command's.
TEST_F(CurvidexSession, RefusedPlotFilesFromTheMenuShowTheReadersBox) {
  struct Case {
    const char* name;
    const char* text;
    bool titled_with_file;
    const char* message;
  };
  const Case cases[] = {
      {"a.cgf", "#            MARKER :      4\n# END OF FILE\n", true, "PATTERN NUMBER NOT DEFINED !"},
      {"b.cgf", "# PATTERN NUMBER : 1\n#  NUMBER OF POINTS : 0\n# END OF FILE\n", false, "! NUMBER OF POINTS = 0 !"},
      {"c.cgf", "# PATTERN NUMBER : 1\n#   DATA: X Y \n 1.0 2.0\n# END OF FILE\n", true,
       "NUMBER OF POINTS NOT DEFINED !"},
  };
  for (const Case& c : cases) {
    const fs::path f = data() / c.name;
    korv::test::write_file(f.string(), c.text);
    ASSERT_EQ(run("answer ok\nmenu 112\nfile " + f.string() + "\nanswer ok\nanswer ok\nmenu 16385\nanswer yes\n", "", ""), 0)
        << log();
    const std::string title = c.titled_with_file ? "Curvidex message: " + f.string() : std::string("Curvidex message:");
    const std::size_t own = log().find("title=\"" + title + "\" text=\"" + c.message);
    EXPECT_NE(own, std::string::npos) << c.name << "\n" << log();
    EXPECT_NE(log().find("text=\"! Error reading the " + std::string(c.name) + " file ! \"", own), std::string::npos)
        << c.name << "\n" << log();
  }
}

// A command file runs without a window: its messages are shown in their
// boxes and copied to the standard error, and an error ends the program
// with status 1.
TEST_F(CurvidexSession, CommandFilesRunUnattended) {
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  korv::test::write_file((data() / "good.cmd").string(), "! nothing to load\nSHIFT_X 0\n\nFILE missing.xy 1\n");
  EXPECT_EQ(run("", "CURVIDEX=" + shell_quoted(pvs().string()), "good.cmd"), 0);
  EXPECT_EQ(log().find("open main"), std::string::npos) << log();
  // The blank line ended the run before the missing file; the log holds
  // only what the commands themselves log.
  EXPECT_EQ(read(pvs() / "curvidex.log").find("good.cmd"), std::string::npos) << read(pvs() / "curvidex.log");

  korv::test::write_file((data() / "bad.cmd").string(), "FILE missing.xy 1\nSHIFT_X 2\n");
  EXPECT_EQ(WEXITSTATUS(run("", "CURVIDEX=" + shell_quoted(pvs().string()), "BAD.CMD")), 1);  // the name as given
  EXPECT_NE(read(dir.path / "out.txt").find("BAD.CMD command file does not exist"), std::string::npos)
      << read(dir.path / "out.txt");
  EXPECT_EQ(WEXITSTATUS(run("", "CURVIDEX=" + shell_quoted(pvs().string()), "bad.cmd")), 1);
  const std::string err = read(dir.path / "out.txt");
  EXPECT_NE(err.find("curvidex: Curvidex WARNING:  ==> missing.xy does not exist in the current directory"),
            std::string::npos)
      << err;
  EXPECT_NE(log().find("title=\"Curvidex WARNING:\" text=\" ==> missing.xy does not exist in the current directory\""),
            std::string::npos)
      << log();
  EXPECT_EQ(log().find("open main"), std::string::npos);
  // The message goes to its box and the standard error, not to the log.
  EXPECT_EQ(read(pvs() / "curvidex.log").find("does not exist"), std::string::npos) << read(pvs() / "curvidex.log");

  // A file that is there but that its reader refuses (a plot file without
  // a pattern line, an INSTRM=0 file without its range line): the reader's
  // box, the file named on the standard error, the run going on to the
  // next file and its export, and status 1 at the end.
  korv::test::write_file((data() / "good.xy").string(), "10.0 1.0\n10.5 2.0\n11.0 3.0\n");
  const struct {
    const char* file;
    const char* text;
    int code;
    const char* box;
  } unread[] = {{"bad.cgf", "#            MARKER :      4\n# END OF FILE\n", -1, "PATTERN NUMBER NOT DEFINED !"},
                {"bad.dat", "no range here\n", 2, "Error reading the \\\"2Theta_min step 2Theta_max\\\" line"}};
  for (const auto& c : unread) {
    SCOPED_TRACE(c.file);
    korv::test::write_file((data() / c.file).string(), c.text);
    korv::test::write_file((data() / "unread.cmd").string(), "FILE " + std::string(c.file) + " " +
                                                                 std::to_string(c.code) +
                                                                 "\nFILE good.xy 1\nSAVE_AS_XY\n");
    fs::remove(data() / "good_xy.XY");
    EXPECT_EQ(WEXITSTATUS(run("", "CURVIDEX=" + shell_quoted(pvs().string()), "unread.cmd")), 1);
    EXPECT_NE(log().find(c.box), std::string::npos) << log();
    EXPECT_NE(read(dir.path / "out.txt").find(std::string("curvidex: Curvidex message: ! ") + c.file +
                                              " could not be read !"),
              std::string::npos)
        << read(dir.path / "out.txt");
    EXPECT_TRUE(fs::exists(data() / "good_xy.XY"));
  }
}

// A data file on the command line that its reader refuses, and the last
// plot that is not there: the message, then the empty window.
TEST_F(CurvidexSession, CommandLineFallsBackToTheEmptyWindow) {
  korv::test::write_file((data() / "sample.xy").string(), "! comments only\n# no data\n");
  const std::string env = "CURVIDEX=" + shell_quoted(pvs().string());
  ASSERT_EQ(run("answer ok\nmenu 16385\nanswer yes\n", env, "sample.xy"), 0);
  std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  ASSERT_NE(l.find("\nbox 1 "), std::string::npos) << l;
  EXPECT_LT(l.find("\nbox 1 "), l.find("open main 0"));
  EXPECT_NE(l.find("sample.xy", l.find("\nbox 1 ")), std::string::npos) << l;
  ASSERT_EQ(run("answer ok\nmenu 16385\nanswer yes\n", env, "last"), 0);
  l = log();
  EXPECT_NE(l.find("title=\"Curvidex WARNING:\" text=\" ==> " + pvs().string() +
                   "/last.cgf does not exist in the current directory\""),
            std::string::npos)
      << l;
  EXPECT_NE(l.find("open main 0"), std::string::npos);
  ASSERT_EQ(run("answer ok\nmenu 16385\nanswer yes\n", env, "sample.xy 1 x9"), 0);
  EXPECT_NE(log().find("text=\"! Problem in reading third command line argument !\""), std::string::npos) << log();
}

// Outside programs start by argument lists: no character of a command
// means anything to a shell, and a folder with blanks is one argument.
TEST_F(CurvidexSession, ProgramStartsAreArgumentLists) {
  const fs::path bin = dir.path / "bin";
  fs::create_directories(bin);
  // Each stand-in records its arguments, one a line, in a file of its own
  // (the programs run side by side).
  for (const char* name : {"recorder", "quillbox", "xdg-open"}) {
    korv::test::write_file((bin / name).string(), "#!/bin/sh\n{ for a in \"$@\"; do echo \"[$a]\"; done; echo end; } >> " +
                                                       shell_quoted((dir.path / name).string() + ".txt") +
                                                       "\n");
    fs::permissions(bin / name, fs::perms::owner_all);
  }
  const fs::path folder = dir.path / "my data";
  fs::create_directories(folder);
  korv::test::write_file((pvs() / "curvidex.dir").string(), folder.string() + "/\n");
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "[RUN PROGRAMS]\n"
                         "@recorder = \"recorder a;b & c|d $(e) `f`\" ! record ! Windows version\n"
                         "QUILLBOX = \"quillbox\" ! the editor ! Windows version\n");
  const std::string env = "CURVIDEX=" + shell_quoted(pvs().string()) + " PATH=" + shell_quoted(bin.string() +
      ":/usr/bin:/bin");
  // REDO waits for the program it starts again.
  ASSERT_EQ(run("menu 2024\nmenu 902\nmenu 927\nmenu 2023\nmenu 16385\nanswer yes\n", env), 0) << log();
  auto recorded = [this](const char* name, size_t runs) {
    std::string text;
    for (int i = 0; i < 50 && count_of(text, "end\n") < runs; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      text = read(dir.path / (std::string(name) + ".txt"));
    }
    return text;
  };
  EXPECT_EQ(recorded("recorder", 1), "[a;b]\n[&]\n[c|d]\n[$(e)]\n[`f`]\nend\n");
  EXPECT_EQ(recorded("xdg-open", 1), "[" + folder.string() + "/]\nend\n");
  EXPECT_EQ(recorded("quillbox", 2), "end\nend\n");
  const std::string l = log();
  EXPECT_NE(l.find("2023 shown \"REDO command: quillbox\"\n"), std::string::npos) << l;
  EXPECT_EQ(count_of(l, "\nbox "), 1u) << l;  // the quit question only
}

// A colour chosen for the start-up screen shows at once and is what Save
// settings writes; a cancelled chooser changes nothing.
TEST_F(CurvidexSession, ScreenColoursAndTheSavedSettings) {
  const std::string env = "CURVIDEX=" + shell_quoted(pvs().string());
  ASSERT_EQ(run("menu 313\nanswer cancel\nmenu 312\ncolour 10 20 30\nmenu 129\nanswer yes\nanswer ok\n"
                "menu 16385\nanswer yes\n",
                env),
            0);
  const std::string l = log();
  const std::string drawn = "rectangle 0,0 1023,818 solid colour=" + std::to_string(10 + 256 * 20 + 65536 * 30);
  EXPECT_NE(l.find(drawn), std::string::npos) << l;
  // The text keeps its blue (16711680) after the cancel.
  EXPECT_LT(l.find(drawn), l.rfind("\"Curvidex,\" size=40x67 left font=102 style=3 colour=16711680"));
  EXPECT_NE(read(pvs() / "curvidex.set").find("background screen color: RGB( 10, 20, 30)"),
            std::string::npos)
      << read(pvs() / "curvidex.set");
}

// A reset leaves the View file window and the settings file's window open
// (the log's too); the next View file opens another window beside them.
TEST_F(CurvidexSession, AResetLeavesTheViewedFileAndTheSettingsOpen) {
  korv::test::write_file((data() / "notes.txt").string(), "first line\n");
  korv::test::write_file((data() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  ASSERT_EQ(run("answer ok\nmenu 115\nfile " + (data() / "notes.txt").string() + "\nmenu 1123\nmenu 127\n"
                "menu 115\nfile " + (data() / "notes.txt").string() + "\nmenu 16385\nanswer yes\n"),
            0)
      << read(dir.path / "out.txt");
  const std::string l = log();
  const size_t reset = l.find("<< menu 127"), quit = l.find("<< menu 16385");
  ASSERT_NE(reset, std::string::npos) << l;
  const std::string during = l.substr(reset, quit - reset);
  EXPECT_EQ(during.find("close child"), std::string::npos) << during;
  EXPECT_EQ(count_of(l, "open child"), count_of(l.substr(0, reset), "open child") + 1) << l;
}

// View file shows a file in a window of its own until its close box; the
// plot-file command reaches its reader, which refuses a file that is no
// plot file.
TEST_F(CurvidexSession, FileMenuViewAndOpenCommands) {
  korv::test::write_file((data() / "notes.txt").string(), "first line\nsecond line\n");
  korv::test::write_file((data() / "old.cgf").string(), "plot\n");
  const std::string env = "CURVIDEX=" + shell_quoted(pvs().string());
  ASSERT_EQ(run("menu 115\nfile " + (data() / "notes.txt").string() + "\nclose @1\nmenu 112\nfile " +
                    (data() / "old.cgf").string() + "\nanswer ok\nmenu 16385\nanswer yes\n",
                env),
            0);
  const std::string l = log();
  EXPECT_NE(l.find("open child 1 \"" + (data() / "notes.txt").string() + "\""), std::string::npos) << l;
  // Read-only in Courier New of 8 points, with the program's icon.
  EXPECT_NE(l.find("text-view 1 read-only font=101 points=8\n"), std::string::npos) << l;
  EXPECT_NE(l.find("window 1 icon \"curvidex_icon.png\""), std::string::npos) << l;
  EXPECT_NE(l.find("first line"), std::string::npos);
  EXPECT_NE(l.find("close child 1"), std::string::npos);
  EXPECT_LT(l.find("close child 1"), l.find("<< menu 112"));
  EXPECT_NE(l.find("text=\"! Error reading the old.cgf file ! \""), std::string::npos) << l;
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  // The chosen file's folder became the data folder kept at the quit, with
  // the file and its code.
  EXPECT_EQ(read(pvs() / "curvidex.dir"), data().string() + "/\nold.cgf\n  -1\n");
}

// View (115), the job file of a fit (614) and the control file of the space
// group info (1004) given a FIFO, a folder or an endless device: each
// refused in a box naming it and why, the FIFO never opened (it hung the
// program, the folder aborted the view).
TEST_F(CurvidexSession, ChosenFilesThatDoNotReadAreRefusedWithTheirReason) {
  korv::test::Fifo_Watch fifo(data() / "pipe.pcr");
  ASSERT_TRUE(fifo.made());
  fs::create_directory(data() / "folder.pcr");
  fs::create_symlink("/dev/zero", data() / "device.pcr");
  const std::pair<const char*, const char*> cases[] = {{"pipe.pcr", "a FIFO, not a regular file"},
                                                       {"folder.pcr", "a folder, not a regular file"},
                                                       {"device.pcr", "a device, not a regular file"}};
  for (const auto& [name, why] : cases) {
    SCOPED_TRACE(name);
    const std::string file = (data() / name).string();
    std::string script;
    for (const char* menu : {"115", "614", "1004"})
      script += std::string("menu ") + menu + "\nfile " + file + "\nanswer ok\n";
    korv::test::write_file((dir.path / "script.txt").string(), script + "menu 16385\nanswer yes\n");
    const korv::test::Program_Run r = korv::test::run_program(
        CURVIDEX_CLASSIC_PROGRAM, {"--record", (dir.path / "script.txt").string(), (dir.path / "log.txt").string()},
        data(), {{"HOME", home().string()}, {"CURVIDEX", pvs().string()}, korv::test::time_limit(30)});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(count_of(log(), "The file " + file + " cannot be read: " + why), 3u) << log();
  }
  EXPECT_FALSE(fifo.opened());
}

}  // namespace curvidex_classic_session_test
