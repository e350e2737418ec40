// Running the refinement program (its argument list, directory and data
// file, a job saved first, a program that cannot start, the reload), the
// result files of the Editor menu, the unsaved job's view, the companions,
// help pages and the about box.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_test_files.h"
#include "quillbox_main_window.h"
#include "quillbox_run.h"
#include "quillbox_test_session.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_run_test {

using test::count_of;
using test::Editor_Scratch;
namespace fs = std::filesystem;

using Args = std::vector<std::string>;

TEST(QuillboxRun, RefinementArgumentsDirectoryAndDataFile) {
  struct Case {
    const char* name;
    const char* data_file;  // beside the control file, or none
    int job;                // Job of pattern 1
    const char* answer;     // to the data-file dialog, when one opens
    Args expected_tail;     // after "pv2k"
    bool dialog;
  } cases[] = {
      {"a .dat beside it", "lamno3.dat", 1, "", {"lamno3"}, false},
      {"an .int beside it", "lamno3.int", 1, "", {"lamno3"}, false},
      {"a .csv beside it", "lamno3.csv", -1, "", {"lamno3"}, false},
      {"an .xrdml beside it is no .dat, .int or .csv: the dialog", "lamno3.xrdml", 1, "answer cancel\n", {"lamno3"},
       true},
      {"a .gsas beside it is not found by the run", "lamno3.gsas", 1, "answer cancel\n", {"lamno3"}, true},
      {"none, the dialog cancelled", "", 1, "answer cancel\n", {"lamno3"}, true},
      {"none, a file of this folder chosen", "", 0, "file MY_JOBS/LaMnO3_50k.gsas\n", {"lamno3", "LaMnO3_50k.gsas"}, true},
      {"none, Job 2: no dialog", "", 2, "", {"lamno3"}, false},
      {"none, Job -3: no dialog", "", -3, "", {"lamno3"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    fs::create_directories(s.dir / "my jobs");
    s.copy("lamno3.pcr", "my jobs/lamno3.pcr");
    s.write("my jobs/LaMnO3_50k.gsas", "data\n");
    if (*c.data_file) s.write(std::string("my jobs/") + c.data_file, "data\n");
    const int job = c.job;
    Job_Dialogs.General = [job] { refine::Job.Patterns(1).Job = job; };
    std::string answer = c.answer;
    if (const size_t at = answer.find("MY_JOBS"); at != std::string::npos)
      answer.replace(at, 7, (s.dir / "my jobs").string());
    const std::string script = std::string(job != 1 ? "button 1002\nmenu 40008\n" : "") + "menu 40013\n" +
                               answer + "answer no\nclose\n";
    const std::string log = s.run(script, {(s.dir / "my jobs" / "lamno3").string()});
    ASSERT_EQ(s.starts.size(), 1u) << log;
    Args expected{"pv2k"};
    for (const std::string& a : c.expected_tail) expected.push_back(a);
    EXPECT_EQ(s.starts[0].Args, expected);
    EXPECT_EQ(fs::path(s.starts[0].Directory), s.dir / "my jobs");
    EXPECT_TRUE(s.starts[0].Wait);
    EXPECT_EQ(log.find("Pravelin Files (DAT, INT, etc)") != std::string::npos, c.dialog) << log;
    if (c.dialog) {
      // the three kinds of the job's own data file, from a blank start name
      EXPECT_NE(log.find("filter=\"Pravelin Data File|*.dat;*.int;*.csv|\""), std::string::npos) << log;
      EXPECT_EQ(log.find("start=\"" + (s.dir / "my jobs").string()), std::string::npos) << log;
    }
    EXPECT_EQ(count_of(log, "Re-load PCR File?"), 1);
  }
}

// Tools > Pravelin's two file dialogs: the control file with no job (the
// folder follows the choice) and the data file (asking before a missing
// name is taken, the current folder kept), both from a blank start name.
TEST(QuillboxRun, TheRunsFileDialogsHaveTheirFlags) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* dialog;
  } cases[] = {
      {"no job", {}, "title=\"Pravelin Files (PCR)\" filter=\"Pravelin Input File|*.pcr|\" index=1 flags=change-dir start=\"\""},
      {"no data file", {"lamno3"},
       "title=\"Pravelin Files (DAT, INT, etc)\" filter=\"Pravelin Data File|*.dat;*.int;*.csv|\" index=1 flags=prompt "
       "start=\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    std::string log;
    if (c.args.empty()) {
      // no job: the menu command is disabled, the routine is called as such
      korv::gui::init_gui(korv::gui::recording_backend("answer cancel\n"));
      Run_Refinement_Program();
      korv::gui::finish_gui();
      log = korv::gui::recording_log();
      EXPECT_TRUE(s.starts.empty());
    } else {
      log = s.run("menu 40013\nanswer cancel\nanswer no\nclose\n", c.args);
    }
    EXPECT_NE(log.find(c.dialog), std::string::npos) << log;
  }
}

// A job without a file code (a new one, never saved): the result files of
// the folder by their extension alone.
TEST(QuillboxRun, WithoutACodeTheResultMenusMatchEveryFileOfTheirKind) {
  Editor_Scratch s;
  s.write("other run.out", "listing\n");
  const std::string log = s.run("menu 40006\nmenu 40025\nclose\nanswer no\n", {});
  const size_t made = log.find("<< menu 40006");
  ASSERT_NE(made, std::string::npos) << log;
  EXPECT_NE(log.find("menu-item 0 40025 \"General Output File (.OUT)\" enabled", made), std::string::npos) << log;
  EXPECT_EQ(log.find("menu-item 0 40024 \"Summary Information File (.SUM)\" enabled", made), std::string::npos) << log;
  EXPECT_NE(log.find("text 2 insert 1 \"listing\\n\"", log.find("<< menu 40025")), std::string::npos) << "the listing shown";
}

TEST(QuillboxRun, ADataFileOfAnotherFolderKeepsItsFolder) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  fs::create_directories(s.dir / "data");
  s.write("data/LaMnO3_50k.gsas", "data\n");
  s.run("menu 40013\nfile " + (s.dir / "data" / "LaMnO3_50k.gsas").string() + "\nanswer no\nclose\n", {"lamno3"});
  ASSERT_EQ(s.starts.size(), 1u);
  EXPECT_EQ(s.starts[0].Args, (Args{"pv2k", "lamno3", (s.dir / "data" / "LaMnO3_50k.gsas").string()}));
}

// A run that stops with an error: the box gives its status and the last
// six lines of its messages (its standard output, kept while it ran), not a
// line of its listing, which the run writes as it would have; the reload
// question follows all the same.
TEST(QuillboxRun, AFailedRunShowsItsStatusAndItsLastMessagesThenAsksForTheReload) {
  struct Case {
    const char* name;
    const char* messages;  // written by the run to its standard output
    const char* listing;   // written by the run beside the job; blank: none
    const char* reason;    // in the box; blank: the terminal is named
  } cases[] = {
      {"the run's last messages",
       " => START\n => Reading control file *.PCR ...\n\n => Reading intensity file of pattern  1  nosuch\n"
       " => one\n => two\n"
       " ==> Error opening file X with CODEFIL=nosuch Unit: 4\n ==> Files tried: nosuch.dat, nosuch.uxd\n",
       " => ABORTED RUN: an old reason\n",
       "Its last messages:\\n=> Reading control file *.PCR ...\\n=> Reading intensity file of pattern  1  "
       "nosuch\\n=> one\\n=> two\\n==> Error opening file X with CODEFIL=nosuch Unit: 4\\n==> Files tried: "
       "nosuch.dat, nosuch.uxd"},
      {"no messages", "", " => ABORTED RUN: an old reason\n", "Its messages are on the terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    s.write("lamno3.dat", "data\n");
    s.exit_status = 1;
    const std::string messages = c.messages, listing = c.listing;
    std::string output;
    s.on_start = [&](const Process_Request& r) {
      output = r.Output;
      ASSERT_FALSE(r.Output.empty());
      korv::test::write_file(r.Output, messages);
      if (!listing.empty()) s.write("lamno3.out", listing);
    };
    const std::string log = s.run("menu 40013\nanswer ok\nanswer no\nclose\n", {"lamno3"});
    const size_t box = log.find("The refinement program \\\"pv2k\\\" stopped with exit status 1 on lamno3.pcr.");
    EXPECT_NE(box, std::string::npos) << log;
    EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    EXPECT_EQ(count_of(log, "an old reason"), 0);
    EXPECT_EQ(count_of(log, "START"), 0) << "six lines only";
    // the question follows the box, as after a good run
    EXPECT_EQ(count_of(log, "Re-load PCR File?"), 1) << log;
    EXPECT_GT(log.find("Re-load PCR File?"), box) << log;
    EXPECT_FALSE(fs::exists(output)) << "the kept output is removed";
  }
}

// The default start keeps the program's standard output in the file asked
// for and copies it to this program's own, with the exit status.
TEST(QuillboxRun, DefaultStartKeepsAndShowsTheOutput) {
  Editor_Scratch s;
  Start_Process = Default_Process_Starter();
  Process_Request r;
  r.Args = {"sh", "-c", "echo one; echo two; exit 3"};
  r.Directory = s.dir.string();
  r.Wait = true;
  r.Output = (s.dir / "kept output.txt").string();
  std::string reason;
  int status = 0;
  testing::internal::CaptureStdout();
  const bool started = Start_Process(r, reason, status);
  const std::string shown = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(started) << reason;
  EXPECT_EQ(status, 3);
  EXPECT_EQ(korv::test::read_file(r.Output), "one\ntwo\n");
  EXPECT_NE(shown.find("one\ntwo\n"), std::string::npos) << shown;
}

TEST(QuillboxRun, AnEditedJobIsSavedFirstAndTheRewrittenFileReloaded) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  s.write("lamno3.dat", "data\n");
  s.settings("Pravelin = /opt/suite/pv2k -quiet\n");
  Job_Dialogs.General = [] { korv::set_text(refine::Job.Options.Title, "COMM before the run"); };
  std::string seen_by_program;
  s.on_start = [&](const Process_Request&) {
    seen_by_program = s.read("lamno3.pcr");
    // the program writes its new control file
    std::string out = seen_by_program;
    out.replace(out.find("COMM before the run"), 19, "COMM after the run ");
    s.write("lamno3.pcr", out);
  };
  const std::string log = s.run("button 1002\nmenu 40013\nanswer yes\nclose\n", {"lamno3"});
  EXPECT_NE(seen_by_program.find("COMM before the run\n"), std::string::npos);
  ASSERT_EQ(s.starts.size(), 1u);
  EXPECT_EQ(s.starts[0].Args, (Args{"/opt/suite/pv2k", "-quiet", "lamno3"}));
  EXPECT_EQ(refine::Job.Options.Title.substr(0, 19), "COMM after the run ");
  // reloaded from the run's question: the external-change test asks nothing more
  EXPECT_EQ(count_of(log, "modified by external program"), 0) << log;
  // A job never saved asks for its name first; cancelled, nothing runs.
  Editor_Scratch t;
  const std::string log2 = t.run("menu 40006\nmenu 40013\nanswer cancel\nclose\n", {});
  EXPECT_TRUE(t.starts.empty());
  EXPECT_NE(log2.find("flags=save,prompt,change-dir"), std::string::npos) << log2;
}

TEST(QuillboxRun, AJobNotSavedSinceItsLoadIsSavedBeforeTheRunEvenUnedited) {
  struct Case {
    const char* name;
    const char* script;
    int saves;  // runs that found the file written since the one before
  } cases[] = {
      {"just loaded", "menu 40013\nanswer no\nclose\n", 1},
      {"saved, then run twice", "menu 40008\nmenu 40013\nanswer no\nmenu 40013\nanswer no\nclose\n", 1},
      {"reloaded after the run", "menu 40013\nanswer yes\nmenu 40013\nanswer no\nclose\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    s.write("lamno3.dat", "data\n");
    const fs::path pcr = s.dir / "lamno3.pcr";
    int saves = 0;
    fs::last_write_time(pcr, fs::file_time_type::clock::now() - std::chrono::hours(24));
    fs::file_time_type last = fs::last_write_time(pcr);
    s.on_start = [&](const Process_Request&) {
      if (fs::last_write_time(pcr) != last) ++saves;
      last = fs::last_write_time(pcr);
    };
    const std::string log = s.run(c.script, {"lamno3"});
    EXPECT_EQ(saves, c.saves) << log;
  }
}

TEST(QuillboxRun, ARunAnsweredNoIsAskedAboutOnceMoreByTheExternalChangeTest) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  s.write("lamno3.dat", "data\n");
  s.on_start = [&](const Process_Request&) {
    const fs::path pcr = s.dir / "lamno3.pcr";
    const fs::file_time_type t = fs::last_write_time(pcr);
    s.write("lamno3.pcr", s.read("lamno3.pcr") + "! refined\n");
    fs::last_write_time(pcr, t + std::chrono::seconds(5));
  };
  const std::string log = s.run("menu 40013\nanswer no\nanswer no\nmenu 40023\nclose\n", {"lamno3"});
  EXPECT_EQ(count_of(log, "Re-load PCR File?"), 2) << log;  // the run's, then the change test's
  EXPECT_EQ(count_of(log, "modified by external program"), 1) << log;
}

TEST(QuillboxRun, TheJobsPictureIsItsPngBeforeItsBmpAndCloseRestoresTheResourceOne) {
  const fs::path resource = fs::path(QUILLBOX_RESOURCES).parent_path() / "quillbox_picture.png";
  // the png: a picture, an empty file (it is there: drawn), a FIFO (passed
  // over: its open would wait for ever), none
  struct Case {
    const char* png;
    const char* shown;
  } cases[] = {{"picture", "lamno3.png"}, {"empty", "lamno3.png"}, {"fifo", "lamno3.bmp"}, {"none", "lamno3.bmp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    const std::string png = c.png;
    if (png == "picture") fs::copy_file(resource, s.dir / "lamno3.png");
    if (png == "empty") s.write("lamno3.png", "");
    if (png == "fifo") {
      ASSERT_EQ(mkfifo((s.dir / "lamno3.png").c_str(), 0600), 0);
    }
    s.write("lamno3.bmp", "BM");
    const std::string log = s.run("menu 40041\nclose\n", {"lamno3"});
    const size_t shown = log.find("dialog-image 1 1287 \"" + std::string(c.shown) + "\"");
    EXPECT_NE(shown, std::string::npos) << log;
    const std::string other = std::string(c.shown) == "lamno3.png" ? "lamno3.bmp" : "lamno3.png";
    EXPECT_EQ(count_of(log, "dialog-image 1 1287 \"" + other), 0) << log;
    EXPECT_NE(log.find("dialog-image 1 1287 \"" + resource.string(), shown), std::string::npos) << log;
  }
}

// A run that does not start is named; the reload question is still asked
// after it, as after a run that failed.
TEST(QuillboxRun, AProgramThatCannotStartIsNamedWithItsSettingsKeyThenTheReloadIsAsked) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  s.write("lamno3.dat", "data\n");
  s.start_succeeds = false;
  const std::string log = s.run("menu 40013\nanswer ok\nanswer no\nmenu 40039\nanswer ok\nclose\n", {"lamno3"});
  const size_t box = log.find("The refinement program \\\"pv2k\\\" could not be started: No such file or directory");
  ASSERT_NE(box, std::string::npos) << log;
  EXPECT_NE(log.find("\\\"Pravelin\\\" line of"), std::string::npos);
  EXPECT_EQ(count_of(log, "Re-load PCR File?"), 1) << log;
  EXPECT_GT(log.find("Re-load PCR File?"), box) << log;
  EXPECT_NE(log.find("The program \\\"gsymmodes\\\" could not be started"), std::string::npos);
  ASSERT_EQ(s.starts.size(), 2u);
  EXPECT_EQ(s.starts[1].Args, (Args{"gsymmodes"}));
  EXPECT_FALSE(s.starts[1].Wait);
  // No program set at all: a box, nothing started.
  Editor_Scratch t;
  t.copy("lamno3.pcr");
  t.write("lamno3.dat", "data\n");
  t.settings("Editor = vi\n");
  const std::string log2 = t.run("menu 40013\nanswer ok\nanswer no\nclose\n", {"lamno3"});
  EXPECT_TRUE(t.starts.empty());
  const size_t none = log2.find("No refinement program is set");
  ASSERT_NE(none, std::string::npos) << log2;
  EXPECT_EQ(count_of(log2, "Re-load PCR File?"), 1) << log2;
  EXPECT_GT(log2.find("Re-load PCR File?"), none) << log2;
}

TEST(QuillboxRun, ResultFilesEnableTheirCommandsAndAreShownInTheEditor) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  s.write("lamno3.out", "listing\n");
  s.write("lamno3_1.sum", "summary\n");
  s.settings("Editor = nedit\nPravelin = pv2k\n");
  const std::string log = s.run("menu 40025\nmenu 40024\nmenu 40102\nclose\n", {"lamno3"});
  const size_t loaded = log.find("status 0 part 3 \"Phases:  2\"");
  ASSERT_NE(loaded, std::string::npos);
  auto last_state = [&](int command) {
    const std::string key = "menu-item 0 " + std::to_string(command) + " ";
    const size_t at = log.rfind(key, loaded);
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
  };
  EXPECT_NE(last_state(40025).find(" enabled"), std::string::npos);
  EXPECT_NE(last_state(40024).find(" enabled"), std::string::npos);  // lamno3_1.sum
  EXPECT_NE(last_state(40023).find(" enabled"), std::string::npos);
  EXPECT_NE(last_state(40028).find(" disabled"), std::string::npos);
  ASSERT_EQ(s.starts.size(), 3u);
  EXPECT_EQ(s.starts[0].Args, (Args{"nedit", "lamno3.out"}));
  EXPECT_TRUE(s.starts[0].Wait);
  EXPECT_EQ(s.starts[1].Args, (Args{"nedit", "lamno3_1.sum"}));
  EXPECT_EQ(s.starts[2].Args, (Args{"densiview"}));
  EXPECT_FALSE(s.starts[2].Wait);
}

// The editor of the settings is one program, a path with blanks included,
// given the file as its one argument; one that does not start is named.
TEST(QuillboxRun, TheEditorSettingIsOneProgramNameGivenTheFile) {
  struct Case {
    const char* setting;
    bool starts;
  } cases[] = {{"/opt/my editors/nedit", true}, {"gvim -f", true}, {"/opt/my editors/none", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    s.write("lamno3.out", "listing\n");
    s.settings(std::string("Editor = ") + c.setting + "\n");
    s.start_succeeds = c.starts;
    const std::string log = s.run(std::string("menu 40025\n") + (c.starts ? "" : "answer ok\n") + "close\n", {"lamno3"});
    ASSERT_EQ(s.starts.size(), 1u) << log;
    EXPECT_EQ(s.starts[0].Args, (Args{c.setting, "lamno3.out"}));
    EXPECT_TRUE(s.starts[0].Wait);
    EXPECT_EQ(log.find("The editor \\\"" + std::string(c.setting) + "\\\" could not be started") != std::string::npos,
              !c.starts)
        << log;
  }
}

TEST(QuillboxRun, AResultFileGoneSinceTheMenuWasSetOpensTheEditorOnABlankName) {
  // the listing removed while the first view runs: the second view gives
  // the editor an empty name, and no box
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  s.write("lamno3.out", "listing\n");
  s.settings("Editor = nedit\n");
  s.on_start = [&s](const Process_Request&) { std::filesystem::remove(s.dir / "lamno3.out"); };
  const std::string log = s.run("menu 40025\nmenu 40025\nclose\n", {"lamno3"});
  ASSERT_EQ(s.starts.size(), 2u);
  EXPECT_EQ(s.starts[0].Args, (Args{"nedit", "lamno3.out"}));
  EXPECT_EQ(s.starts[1].Args, (Args{"nedit", ""}));
  EXPECT_TRUE(s.starts[1].Wait);
  EXPECT_EQ(count_of(log, "title=\"Information Message\""), 0) << log;
}

// The built-in viewer holds the main window: About and the General button
// chosen while it shows the listing are not served after it closes.
TEST(QuillboxRun, CommandsChosenWhileTheViewerIsOpenLeaveNoTrace) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  s.write("lamno3.out", "listing\n");
  const std::string log = s.run("menu 40007\nfile lamno3.pcr\nmenu 40025\nmenu 40021\nbutton 1002\nclose @2\nclose\n", {});
  const size_t opened = log.find("open child 2 \"External Quillbox Text Editor\"");
  ASSERT_NE(opened, std::string::npos) << log;
  const size_t closed = log.find("close child 2", opened);
  ASSERT_NE(closed, std::string::npos) << log;
  for (const char* dialog : {"id=102 ", "id=103 "}) EXPECT_EQ(log.find(dialog, opened), std::string::npos) << dialog << log;
  EXPECT_TRUE(s.starts.empty());
}

TEST(QuillboxRun, TheUnsavedJobIsShownFromATemporaryFileAndNothingOfTheJobChanges) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const std::string good = s.read("lamno3.pcr");
  s.write("Unsaved.pcr", "someone's own file\n");
  s.settings("Editor = gedit\n");
  std::string shown, shown_path;
  s.on_start = [&](const Process_Request& r) {
    shown_path = r.Args.back();
    shown = test::file_text(shown_path);
  };
  Job_Dialogs.General = [] { korv::set_text(refine::Job.Options.Title, "COMM not saved yet"); };
  s.run("button 1002\nmenu 40037\nclose\n", {"lamno3"});
  EXPECT_NE(shown.find("COMM not saved yet\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(shown_path));
  EXPECT_EQ(s.read("lamno3.pcr"), good);
  EXPECT_EQ(s.read("Unsaved.pcr"), "someone's own file\n");
  EXPECT_FALSE(Editor_State.Saved_Flag);
  EXPECT_TRUE(Job_Edited());
}

TEST(QuillboxRun, TheUnsavedViewOfNoJobSaysWhyItShowsNothing) {
  Editor_Scratch s;
  s.settings("Editor = gedit\n");
  int started = 0;
  s.on_start = [&](const Process_Request&) { ++started; };
  const std::string log = s.run("menu 40037\nanswer ok\nclose\n", {});
  EXPECT_NE(log.find("The job cannot be shown: the job has no pattern yet."), std::string::npos) << log;
  EXPECT_EQ(started, 0);
}

TEST(QuillboxRun, HelpPagesAboutBoxAndTheCommandsUnderConstruction) {
  Editor_Scratch s;
  korv::os::set_environment("PRAVELIN", KORV_SUITE_DIR);
  const std::string log = s.run("menu 40020\nbutton 9\nmenu 40021\nbutton 1\nmenu 40038\nanswer ok\nclose\n", {});
  korv::os::unset_environment("PRAVELIN");
  EXPECT_NE(log.find("page \"" + std::string(KORV_SUITE_DIR) + "/quillbox_htman/index.htm\""), std::string::npos)
      << log;
  EXPECT_NE(log.find("quillbox_htman/dialog_main.htm\""), std::string::npos) << log;
  EXPECT_NE(log.find("Quillbox (version 2.00)"), std::string::npos);
  EXPECT_NE(log.find("Sorry! This option is under construction!"), std::string::npos);
  // Without a job every job command and button is disabled, the status blank.
  EXPECT_NE(log.find("status 0 part 1 \" \""), std::string::npos);
  EXPECT_NE(log.find("status 0 part 2 \"Profiles:  0\""), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1030 = \"Refinement\" disabled"), std::string::npos);
  EXPECT_NE(log.find("menu-item 0 40013 \"Pravelin\" disabled"), std::string::npos);
  // label 1389 holds its fixed line of 40 characters
  const size_t label = log.find("label 1389 \"");
  ASSERT_NE(label, std::string::npos) << log;
  const size_t from = label + 12;
  EXPECT_EQ(log.find('"', from) - from, 40u) << log.substr(label, 60);
}

// File > Print: the file chosen, then the printer in the print dialog
// (opened on a portrait page); the text goes to that printer, 60 lines a page (61 lines: 2 pages).  A Cancel
// in either dialog prints nothing and says nothing.
TEST(QuillboxRun, PrintGoesToThePrinterChosenInThePrintDialog) {
  struct Case {
    const char* what;
    std::string answers;
    std::vector<std::string> present, absent;
  };
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  std::string text;
  for (int i = 1; i <= 61; ++i) text += "line " + std::to_string(i) + "\n";
  s.write("lamno3.out", text);
  const std::string out = (s.dir / "lamno3.out").string();
  const Case cases[] = {
      {"OK", "file " + out + "\nprinter lp1 copies 2\n",
       {"title=\"Print Pravelin Files\" filter=\"Pravelin Files|*.pcr;*.out|\"", "print-dialog 2 title=\"Print\" portrait\n",
        "print \"" + out + "\" to printer \"lp1\" copies 2 pages 2\n", "Page 1\" lines 60\n", "Page 2\" lines 1\n"},
       {"flags=save", "Error Message"}},
      {"Cancel in the print dialog", "file " + out + "\nanswer cancel\n", {"print-dialog "},
       {"\nprint \"", "Error Message"}},
      {"Cancel in the file dialog", "answer cancel\n", {"title=\"Print Pravelin Files\""},
       {"print-dialog ", "\nprint \""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string log = s.run("menu 40022\n" + c.answers + "close\n", {"lamno3"});
    const size_t print = log.find("<< menu 40022");
    ASSERT_NE(print, std::string::npos) << log;
    const std::string after = log.substr(print);
    for (const std::string& p : c.present) EXPECT_NE(after.find(p), std::string::npos) << p << "\n" << after;
    for (const std::string& a : c.absent) EXPECT_EQ(after.find(a), std::string::npos) << a << "\n" << after;
  }
}

// On Unix a browser named in the settings is handed to the kit's help
// display, which shows the help pages with it; without one the kit's help
// viewer does.
TEST(QuillboxRun, TheSettingsBrowserShowsTheHelpPages) {
  struct Case {
    const char* browser;
    bool in_browser;
  } cases[] = {{"firefox --new-window", true}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.browser);
    Editor_Scratch s;
    s.settings(std::string("  Browser = ") + c.browser + "\n");
    korv::os::set_environment("PRAVELIN", KORV_SUITE_DIR);
    const std::string log = s.run("menu 40020\nclose\n", {});
    korv::os::unset_environment("PRAVELIN");
    const std::string page = std::string(KORV_SUITE_DIR) + "/quillbox_htman/index.htm";
    EXPECT_EQ(log.find("open-with \"firefox --new-window\" \"" + page + "\"") != std::string::npos, c.in_browser)
        << log;
    EXPECT_EQ(log.find("page \"" + page + "\"") != std::string::npos, !c.in_browser) << log;
    EXPECT_TRUE(s.starts.empty());
  }
}

TEST(QuillboxRun, TheStatusBarsDateAndClockPadASingleDigitWithABlank) {
  struct Case {
    int day, month, year, hour, minute, second;
    const char *date, *clock;
  } cases[] = {
      {5, 3, 2026, 9, 7, 3, " 5/ 3/2026", " 9: 7: 3"},
      {31, 12, 2026, 23, 59, 58, "31/12/2026", "23:59:58"},
      {1, 10, 1999, 0, 0, 0, " 1/10/1999", " 0: 0: 0"},
  };
  for (const Case& c : cases) {
    std::tm t{};
    t.tm_mday = c.day;
    t.tm_mon = c.month - 1;
    t.tm_year = c.year - 1900;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    EXPECT_EQ(Status_Date_Text(t), c.date);
    EXPECT_EQ(Status_Clock_Text(t), c.clock);
  }
}

}  // namespace quillbox_run_test
}  // namespace quillbox
