/*
 * Plays scripted answers into the modal boxes and the file and directory dialogs and compares the
 * returned values, the last exit button and the recording log with what is expected. The script
 * goes in when a test starts the layer, and the dialogs then take its lines in order, so a refused
 * name needs further lines for the box and for the dialog that opens again. Loops over cases
 * finish the layer after each case, which keeps one case's script and log out of the next. The
 * file tests work with real files under the current directory, and the tests that let a dialog
 * change that directory set it back.
 */
#include "korv_gui.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korv::gui {
namespace korv_gui_modal_test {

namespace fs = std::filesystem;

// Each test gets a new fixture, but the layer's state is global, so it has to be torn down between
// tests.
struct GuiModal : ::testing::Test {
  // Runs also when an ASSERT has left the test early. After a loop that has already finished the
  // layer this is a second call in a row.
  void TearDown() override { finish_gui(); }
  // The whole script is handed over before any window exists. The main window is opened here, and
  // the first box or dialog after it appears in the log with number 1.
  void start(const std::string& script) {
    init_gui(recording_backend(script));
    open_main_window(WindowLayout{});
  }
};

TEST_F(GuiModal, BoxAnswersAndTheExitButtonQuery) {
  struct Case {
    BoxButtons buttons;
    const char* answer;  // script line; empty: the script ends with the box open
    int expected;
  } cases[] = {
      {BoxButtons::Ok, "answer ok", exit_ok},
      {BoxButtons::Ok, "", exit_ok},              // closed: OK
      {BoxButtons::Ok, "answer no", exit_ok},     // no such button: the escape answer
      {BoxButtons::YesNo, "answer yes", exit_yes},
      {BoxButtons::YesNo, "answer no", exit_no},
      {BoxButtons::YesNo, "answer cancel", exit_no},
      {BoxButtons::YesNo, "", exit_no},
      {BoxButtons::OkCancel, "answer cancel", exit_cancel},
      {BoxButtons::OkCancel, "answer 1", exit_ok},
      {BoxButtons::YesNoCancel, "answer no", exit_no},
      {BoxButtons::YesNoCancel, "", exit_cancel},
  };
  // The empty answers check the escape answer for a script that ends with the box open. "answer 1"
  // picks a button by its number instead of its name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    start(c.answer);
    // No box returns -5, so the later check of last_exit_button() passes only if message_box
    // stored its answer.
    set_last_exit_button(-5);
    int a = message_box(c.buttons, BoxIcon::Question, 1, "Text", "Title");
    EXPECT_EQ(a, c.expected);
    EXPECT_EQ(last_exit_button(), c.expected);
    // -1 means that no modal window is left, so the box was taken down before the call returned.
    EXPECT_EQ(modal_window(), -1);
    finish_gui();
  }
}

TEST_F(GuiModal, BoxIsLoggedWithItsRequest) {
  start("answer yes\n");
  message_box(BoxButtons::YesNo, BoxIcon::Stop, 2, "Delete\r\nit?", "Careful");
  // The line break of the text is logged as the escapes \r\n, which keeps a request on one log
  // line. The three log lines are searched as one string, so nothing may come between the request,
  // its answer and the closing.
  EXPECT_NE(recording_log().find("box 1 stop yes-no default=2 title=\"Careful\" text=\"Delete\\r\\nit?\"\n"
                                 "<< answer yes\nclose box 1\n"),
            std::string::npos);
}

TEST_F(GuiModal, FilterPairs) {
  // The "(*.pcr)" inside the first description must stay description. The second pair has two
  // patterns split at the semicolon, with the blank after it dropped.
  std::vector<FileFilter> f = parse_filter("Control files (*.pcr)|*.pcr|Data|*.dat; *.xys|All files|*.*");
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].description, "Control files (*.pcr)");
  EXPECT_EQ(f[0].patterns, (std::vector<std::string>{"*.pcr"}));
  EXPECT_EQ(f[1].patterns, (std::vector<std::string>{"*.dat", "*.xys"}));
  EXPECT_EQ(f[2].patterns, (std::vector<std::string>{"*.*"}));
  EXPECT_TRUE(parse_filter("").empty());
  EXPECT_EQ(parse_filter("lonely").size(), 0u);  // a description without a pattern
}

// Makes the file exist with two bytes of content; an existing file is overwritten.
void touch(const std::string& name) { std::ofstream(name) << "x\n"; }

TEST_F(GuiModal, FileSelectionFlags) {
  const std::string existing = "FileSelectionFlags_old.pcr";
  touch(existing);
  // A file left by an earlier run would turn the "save new" case into a save over an existing
  // file, which asks.
  fs::remove("FileSelectionFlags_new.pcr");
  const std::string filter = "Control files|*.pcr|Data files|*.dat;*.xys|All files|*.*";
  struct Case {
    const char* what;
    int flags;
    std::string script;
    bool chosen;
    std::string name;
    int boxes;  // boxes the layer showed
  } cases[] = {
      {"cancel", 0, "answer cancel\n", false, "", 0},
      {"end of script cancels", 0, "", false, "", 0},
      {"plain open", 0, "file " + existing + "\n", true, existing, 0},
      {"append the chosen pair's extension", file_append_ext, "file #2 run7\n", true, "run7.dat", 0},
      {"no extension for *.*", file_append_ext, "file #3 run7\n", true, "run7", 0},
      {"extension kept", file_append_ext, "file run7.xy\n", true, "run7.xy", 0},
      {"missing refused", file_must_exist, "file nothere.pcr\nanswer ok\nfile " + existing + "\n", true, existing, 1},
      {"missing accepted on yes", file_prompt, "file nothere.pcr\nanswer yes\n", true, "nothere.pcr", 1},
      {"missing refused on no", file_prompt, "file nothere.pcr\nanswer no\nanswer cancel\n", false, "", 1},
      {"save over asks", file_save | file_prompt, "file " + existing + "\nanswer no\nfile FileSelectionFlags_new.pcr\n",
       true, "FileSelectionFlags_new.pcr", 1},
      {"save over on yes", file_save | file_prompt, "file " + existing + "\nanswer yes\n", true, existing, 1},
      {"save over without prompt", file_save, "file " + existing + "\n", true, existing, 0},
      {"save new needs no prompt", file_save | file_prompt, "file FileSelectionFlags_new.pcr\n", true,
       "FileSelectionFlags_new.pcr", 0},
  };
  // For example, "missing refused" takes three script lines: the missing name, OK for the box,
  // then the existing name for the dialog opened again. That makes one box and a true result. In
  // "file #2 run7" the second pair is "*.dat;*.xys", whose first pattern gives run7.dat.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.script);
    FileRequest r;
    r.title = "Open";
    r.filter = filter;
    r.flags = c.flags;
    // A name set beforehand shows that cancelling blanks it and does not merely leave it alone.
    std::string name = "previous";
    EXPECT_EQ(select_file(r, name), c.chosen);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(last_exit_button(), c.chosen ? exit_ok : exit_cancel);
    size_t boxes = 0;
    const std::string log = recording_log();
    // The newline in front ties the match to the start of a log line, so "close box 1" is not
    // counted as a box.
    for (size_t p = log.find("\nbox "); p != std::string::npos; p = log.find("\nbox ", p + 1)) ++boxes;
    EXPECT_EQ(static_cast<int>(boxes), c.boxes);
    finish_gui();
  }
}

// A save dialog takes a file to write only: a folder, a FIFO (whose
// opening for writing would wait for a reader for ever) or a device is
// refused with a box naming what it is, and the dialog opens again.
TEST_F(GuiModal, SaveDialogRefusesNamesThatAreNoFiles) {
  // mkfifo fails on a name that exists, so what an earlier run left has to go first.
  fs::remove_all("SaveNoFiles");
  fs::create_directories("SaveNoFiles/a folder.d");
  ASSERT_EQ(::mkfifo("SaveNoFiles/pipe.dat", 0600), 0);
  struct Case {
    std::string name, what;
  } cases[] = {{"SaveNoFiles/a folder.d", "a folder"}, {"SaveNoFiles/pipe.dat", "a FIFO"}, {"/dev/zero", "a device"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The refused name is followed by OK for the box and by a good name for the dialog that opens
    // again.
    start("file " + c.name + "\nanswer ok\nfile SaveNoFiles/out.dat\n");
    FileRequest r;
    r.title = "Save";
    // out.dat is not in the folder just made, so file_prompt has nothing to ask about and the
    // script needs no Yes.
    r.flags = file_save | file_prompt;
    std::string name;
    EXPECT_TRUE(select_file(r, name));
    EXPECT_EQ(name, "SaveNoFiles/out.dat");
    // The box text breaks the line after the name, which the log shows as the escapes \r\n.
    EXPECT_NE(recording_log().find(c.name + "\\r\\nis " + c.what + ", not a regular file."), std::string::npos)
        << recording_log();
    finish_gui();
  }
  // an open dialog leaves the name to the reader it is for
  start("file SaveNoFiles/pipe.dat\n");
  FileRequest r;
  r.title = "Open";
  std::string name;
  EXPECT_TRUE(select_file(r, name));
  EXPECT_EQ(name, "SaveNoFiles/pipe.dat");
  finish_gui();
}

TEST_F(GuiModal, ChosenPairAndTheDialogLogLine) {
  start("file #2 a.dat\n");
  FileRequest r;
  r.title = "Data";
  r.filter = "Control files|*.pcr|Data files|*.dat";
  r.flags = file_save | file_prompt | file_append_ext;
  r.start_name = "job.dat";
  std::string name;
  ASSERT_TRUE(select_file(r, name));
  // The request went in with index 1, as the log line below shows, and comes back with the pair of
  // the "#2" answer. The layer's own state keeps the same number.
  EXPECT_EQ(r.filter_index, 2);
  EXPECT_EQ(gui_state().last_filter_index, 2);
  EXPECT_NE(recording_log().find("file-dialog 1 save title=\"Data\" filter=\"Control files|*.pcr|Data files|*.dat\" "
                                 "index=1 flags=save,prompt,append-ext start=\"job.dat\"\n<< file #2 a.dat\n"),
            std::string::npos);
}

TEST_F(GuiModal, ChangeToTheChosenFolder) {
  // The current directory belongs to the whole process, so it is remembered here and set back
  // after each round.
  const fs::path here = fs::current_path();
  fs::create_directories("ChangeToTheChosenFolder_dir");
  touch("ChangeToTheChosenFolder_dir/job.pcr");
  for (int flags : {0, file_change_dir}) {
    start("file ChangeToTheChosenFolder_dir/job.pcr\n");
    FileRequest r;
    r.flags = flags | file_must_exist;
    std::string name;
    ASSERT_TRUE(select_file(r, name));
    // The current directory is compared with the canonical path, as the path to it may lead
    // through symbolic links.
    EXPECT_EQ(fs::current_path(), flags ? fs::canonical(here / "ChangeToTheChosenFolder_dir") : here);
    // The name still names the chosen file from the new current directory.
    EXPECT_TRUE(fs::exists(name)) << name;
    // Compares the files themselves and not the spelling, since the name comes back absolute in
    // one round and relative in the other.
    EXPECT_TRUE(fs::equivalent(name, here / "ChangeToTheChosenFolder_dir/job.pcr")) << name;
    if (!flags) {
      EXPECT_EQ(name, "ChangeToTheChosenFolder_dir/job.pcr");  // as given
    }
    fs::current_path(here);
    finish_gui();
  }
}

// Several files of one open dialog: the names in the answer's order (a
// blank kept inside quotes), a missing one refused as select_file refuses
// its one, the first one's folder made current, and a one-file dialog that
// refuses a "files" answer.
TEST_F(GuiModal, SeveralFilesOfOneDialog) {
  const fs::path here = fs::current_path();
  fs::create_directories("Several files");
  touch("Several files/a 1.dat");
  touch("Several files/b.dat");
  struct Case {
    const char* what;
    int flags;
    std::string script;
    bool chosen;
    std::vector<std::string> names;
    int boxes;
  } cases[] = {
      {"two, in the answer's order", file_must_exist, "files \"Several files/b.dat\" \"Several files/a 1.dat\"\n", true,
       {"Several files/b.dat", "Several files/a 1.dat"}, 0},
      {"one by the file answer", 0, "file Several files/b.dat\n", true, {"Several files/b.dat"}, 0},
      {"a missing one refused", file_must_exist,
       "files \"Several files/b.dat\" \"Several files/none.dat\"\nanswer ok\nfiles \"Several files/b.dat\"\n", true,
       {"Several files/b.dat"}, 1},
      {"cancel", 0, "answer cancel\n", false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.script);
    FileRequest r;
    r.title = "Select data files to open";
    r.filter = "Data files|*.dat|";
    r.flags = c.flags;
    // The old entry must be gone after a cancel too, where an empty list is expected.
    std::vector<std::string> names{"previous"};
    EXPECT_EQ(select_files(r, names), c.chosen);
    EXPECT_EQ(names, c.names);
    const std::string log = recording_log();
    // The request sets no file_multiple, so the "multiple" in the log was added by select_files
    // itself.
    EXPECT_NE(log.find("flags=" + std::string(c.flags ? "must-exist," : "") + "multiple "), std::string::npos) << log;
    size_t boxes = 0;
    for (size_t p = log.find("\nbox "); p != std::string::npos; p = log.find("\nbox ", p + 1)) ++boxes;
    EXPECT_EQ(static_cast<int>(boxes), c.boxes);
    finish_gui();
  }
  // file_change_dir: absolute names, the folder of the first made current
  start("files \"Several files/a 1.dat\" \"Several files/b.dat\"\n");
  FileRequest r;
  r.flags = file_change_dir | file_must_exist;
  std::vector<std::string> names;
  ASSERT_TRUE(select_files(r, names));
  EXPECT_EQ(fs::current_path(), fs::canonical(here / "Several files"));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(fs::equivalent(names[0], here / "Several files/a 1.dat")) << names[0];
  EXPECT_TRUE(fs::equivalent(names[1], here / "Several files/b.dat")) << names[1];
  // Back to the starting folder, or the files of later tests would be made inside "Several files".
  fs::current_path(here);
  finish_gui();
  // a dialog of select_file takes one name only
  start("expect-refused\nfiles a.dat b.dat\nanswer cancel\n");
  std::string one;
  // The answer with two names is refused and leaves the dialog open, so the script needs the
  // cancel to end it.
  EXPECT_FALSE(select_file(r, one));
  EXPECT_NE(recording_log().find("(refused: file dialog"), std::string::npos) << recording_log();
}

TEST_F(GuiModal, DirectorySelection) {
  // The quotes keep the blank inside one name. The second script line is for the second dialog.
  start("dir \"/tmp/with blank\"\nanswer cancel\n");
  std::string dir;
  EXPECT_TRUE(select_directory("Folder", "/tmp", dir));
  EXPECT_EQ(dir, "/tmp/with blank");
  // dir still holds the first answer here, so the blank afterwards shows that the cancel cleared
  // it.
  EXPECT_FALSE(select_directory("Folder", "/tmp", dir));
  EXPECT_EQ(dir, "");
  EXPECT_EQ(last_exit_button(), exit_cancel);
  EXPECT_NE(recording_log().find("directory-dialog 1 title=\"Folder\" start=\"/tmp\"\n"), std::string::npos);
}

TEST_F(GuiModal, FileAnswerNeedsAFileDialog) {
  // A file name cannot answer a message box: the log names the script line at fault, and the box
  // still ends with OK.
  start("file x.pcr\nanswer ok\n");
  EXPECT_EQ(message_box(BoxButtons::Ok, BoxIcon::Information, 1, "t", ""), exit_ok);
  EXPECT_NE(recording_log().find("script line 1: no file or directory dialog is open"), std::string::npos);
}

}  // namespace korv_gui_modal_test

}  // namespace korv::gui
