// Control-file handling: the file code of the command line, every bundled
// control file opened and saved (in the writer's layout, read back and
// saved again unchanged), failed reads that keep the old job, the questions before a job
// with changes is dropped, Save As cancelled and failed writes, and the
// test for a control file rewritten by another program.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_test_fifo.h"
#include "korv_io_replace.h"
#include "korv_os.h"
#include "quillbox_files.h"
#include "quillbox_test_session.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_files_test {

using test::count_of;
using test::Editor_Scratch;
namespace fs = std::filesystem;

// The Nvk column of the phase lines of a control file, in order.
std::vector<int> files_test_nvk(const std::string& text) {
  std::vector<int> out;
  std::istringstream in(text);
  std::string line;
  bool next = false;
  while (std::getline(in, line)) {
    if (next) {
      std::istringstream w(line);
      std::vector<std::string> words;
      for (std::string x; w >> x;) words.push_back(x);
      if (words.size() >= 13) out.push_back(std::stoi(words[12]));
    }
    next = line.rfind("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth", 0) == 0;
  }
  return out;
}

// The title field as the model holds it (150 characters).
std::string files_test_title(const std::string& t) {
  std::string s = t;
  s.resize(150, ' ');
  return s;
}

TEST(QuillboxFiles, CommandLineKeepsTheDirectoryAndCutsAtTheLastPoint) {
  struct Case {
    std::vector<std::string> args;
    const char* code;
  } cases[] = {{{}, ""},
               {{"job"}, "job"},
               {{"job.pcr"}, "job"},
               {{"/data/runs/lamno3.pcr"}, "/data/runs/lamno3"},
               {{"a.b.pcr", "ignored"}, "a.b"},
               {{"runs.v2/job"}, "runs.v2/job"},
               {{".pcr"}, ""}};
  for (const Case& c : cases) {
    Read_Command_Line(c.args);
    EXPECT_EQ(Editor_State.Job_Code, c.code) << (c.args.empty() ? "(none)" : c.args[0]);
  }
}

// Every bundled control file that reads: an edited title is written, read
// back, and saved again unchanged.
TEST(QuillboxFiles, EachBundledControlFileSavesUneditedAsItWasAndEditedAsReadBack) {
  std::vector<fs::path> files;
  const fs::path root(KORV_SOURCE_DIR);
  for (const auto& e : fs::recursive_directory_iterator(root / "examples"))
    if (e.path().extension() == ".pcr") files.push_back(e.path());
  for (const auto& d : fs::directory_iterator(root / "refine"))
    if (fs::is_directory(d.path() / "testdata"))
      for (const auto& e : fs::directory_iterator(d.path() / "testdata"))
        if (e.path().extension() == ".pcr") files.push_back(e.path());
  files.push_back(fs::path(test::testdata("lamno3_minus_k.pcr")));
  ASSERT_GE(files.size(), 20u);
  int read = 0;
  for (const fs::path& f : files) {
    Editor_Scratch s;
    // the files beside it (data, resolution files) come along
    for (const auto& e : fs::directory_iterator(f.parent_path()))
      if (e.is_regular_file() && e.path().extension() != ".pcr") fs::copy_file(e.path(), s.dir / e.path().filename());
    fs::copy_file(f, s.dir / "job.pcr");
    const std::string original = s.read("job.pcr");
    Job_Dialogs.General = [] { korv::set_text(refine::Job.Options.Title, "COMM edited by the test"); };
    s.run("menu 40008\nbutton 1002\nmenu 40008\nclose\n", {"job"});
    if (!Editor_State.Has_Job) {
      // refused by the reader (a fixture of its errors): Save stays greyed
      for (const std::string& r : korv::gui::take_recording_refusals())
        EXPECT_NE(r.find("\"menu 40008\" refused: menu item 40008"), std::string::npos) << f << ": " << r;
      continue;
    }
    ++read;
    SCOPED_TRACE(f.string());
    const std::string edited = s.read("job.pcr");
    EXPECT_NE(edited, original);
    // Open the edited file and save it unedited: the same bytes.
    Job_Dialogs = Job_Dialogs_Type{};
    s.run("menu 40008\nclose\n", {"job"});
    ASSERT_TRUE(Editor_State.Has_Job);
    EXPECT_EQ(refine::Job.Options.Title, files_test_title("COMM edited by the test"));
    EXPECT_EQ(s.read("job.pcr"), edited);
  }
  EXPECT_GE(read, 10);
}

TEST(QuillboxFiles, FirstSaveOfTheExampleIsInTheWritersLayoutAndKeepsTheSignedCounts) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  s.copy("lamno3_minus_k.pcr");
  const std::string lamno3 = s.read("lamno3.pcr");
  s.run("menu 40008\nclose\n", {"lamno3.pcr"});
  // the writer's lines (its plot-range record, which the file left out,
  // among them) with every comment line of the user's kept
  const std::string saved = s.read("lamno3.pcr");
  EXPECT_EQ(count_of(lamno3, "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n"), 0);
  EXPECT_EQ(count_of(saved, "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n"), 1) << saved;
  std::istringstream user(lamno3);
  for (std::string line; std::getline(user, line);)
    if (line.rfind("! ", 0) == 0 && line.size() > 20) {
      EXPECT_GE(count_of(saved, line + "\n"), count_of(lamno3, line + "\n")) << line;
    }
  // Edited: Nba -5 of the job line stays -5, Nvk -2 stays -2 with two vectors.
  Job_Dialogs.General = [] { korv::set_text(refine::Job.Options.Title, "COMM LaMnO3 edited"); };
  s.run("button 1002\nmenu 40008\nclose\n", {"lamno3_minus_k"});
  const std::string written = s.read("lamno3_minus_k.pcr");
  EXPECT_NE(written.find("COMM LaMnO3 edited\n"), std::string::npos);
  EXPECT_NE(written.find("\n   1   7   2  -5   2   0   0   0   0   0   0   0   0   0   0   0   0   1   1\n"),
            std::string::npos)
      << written;
  EXPECT_EQ(files_test_nvk(s.read("lamno3_minus_k.pcr")), (std::vector<int>{0, -2}));
  EXPECT_EQ(files_test_nvk(written), (std::vector<int>{0, -2})) << written;
  EXPECT_EQ(count_of(written, "Propagation Vector "), 2);
  // Saved twice with an edit between: still -2 (no doubling at each save).
  Job_Dialogs.General = [] { korv::set_text(refine::Job.Options.Title, "COMM LaMnO3 edited twice"); };
  s.run("button 1002\nmenu 40008\nbutton 1002\nmenu 40008\nclose\n", {"lamno3_minus_k"});
  const std::string twice = s.read("lamno3_minus_k.pcr");
  EXPECT_EQ(files_test_nvk(twice), (std::vector<int>{0, -2})) << twice;
  EXPECT_EQ(count_of(twice, "Propagation Vector "), 2);
}

// An endless device opened as the control file (a link to /dev/zero):
// refused with its name before it is opened, the job that was open kept.
TEST(QuillboxFiles, AnEndlessDeviceIsRefusedWithItsName) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  std::filesystem::create_symlink("/dev/zero", s.dir / "endless.pcr");
  const std::string log = s.run("menu 40007\nfile endless.pcr\nanswer yes\nanswer ok\nclose\n", {"lamno3"});
  EXPECT_NE(log.find("The input file " + (s.dir / "endless.pcr").string() +
                     " cannot be read: a device, not a regular file"),
            std::string::npos)
      << log;
  EXPECT_TRUE(Editor_State.Has_Job);
  EXPECT_EQ(Name_Part(Editor_State.Job_Code), "lamno3");
}

// Control files that are no regular files, or whose first byte does not
// read, at start-up and with Open: refused with the name and the reason
// (a folder was "wasn't found"), the FIFO never opened (it hung the
// program), the job that was open kept.
TEST(QuillboxFiles, ControlFilesThatDoNotReadAreRefusedWithTheirReason) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const korv::test::Unreadable_Inputs bad(s.dir, ".pcr");
  for (const auto& c : bad.inputs) {
    SCOPED_TRACE(c.name);
    const std::string& file = c.name;
    const std::string opened = s.run("menu 40007\nfile " + file + "\nanswer yes\nanswer ok\nclose\n", {"lamno3"});
    EXPECT_NE(opened.find("The input file " + (s.dir / file).string() + " cannot be read: " + c.reason),
              std::string::npos)
        << opened;
    EXPECT_TRUE(Editor_State.Has_Job);
    EXPECT_EQ(Name_Part(Editor_State.Job_Code), "lamno3");
    const std::string started = s.run("answer ok\nclose\n", {file.substr(0, file.size() - 4)});
    EXPECT_NE(started.find(file + " cannot be read: " + c.reason), std::string::npos) << started;
  }
  EXPECT_FALSE(bad.fifo.opened());
}

TEST(QuillboxFiles, AFileTheReaderRefusesLeavesTheOldJobAndItsFile) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const std::string good = s.read("lamno3.pcr");
  std::string broken = good;
  broken.replace(broken.find("   0   0   1   0   1   0   0   0   0   3  12"), 3, "  x");
  s.write("broken.pcr", broken);
  refine::Job_Model_Type before;
  Job_Dialogs.General = [&] { before = refine::Job; };
  // Open the broken file, then a missing one; then Save and show the job.
  const std::string log = s.run(
      "button 1002\nmenu 40007\nfile broken.pcr\nanswer ok\nmenu 40007\nfile missing.pcr\nanswer yes\nanswer ok\n"
      "menu 40036\nmenu 40008\nanswer cancel\nclose\n",
      {"lamno3"});
  EXPECT_NE(log.find("The required input file wasn't found: " + (s.dir / "missing.pcr").string()), std::string::npos)
      << log;
  EXPECT_NE(log.find("Please check"), std::string::npos) << log;  // the reader's lines
  EXPECT_TRUE(Editor_State.Has_Job);
  EXPECT_EQ(Editor_State.Job_Code, "");  // the missing file's code is lost: Save asks for a name
  EXPECT_TRUE(refine::Job == before);
  EXPECT_EQ(s.read("lamno3.pcr"), good);
  EXPECT_NE(log.find("status 0 part 3 \"Phases:  2\""), std::string::npos);
}

TEST(QuillboxFiles, DroppingAnEditedJobAsksAndCancelKeepsIt) {
  struct Case {
    const char* name;
    const char* script;
    bool saved, kept, exited;
  } cases[] = {
      {"Close, Cancel", "button 1002\nmenu 40041\nanswer cancel\nclose\n", false, true, false},
      {"Close, No", "button 1002\nmenu 40041\nanswer no\nclose\n", false, false, false},
      {"Close, Yes", "button 1002\nmenu 40041\nanswer yes\nclose\n", true, false, false},
      // New and Open ask nothing: the edited job is dropped, the file stays.
      {"New", "button 1002\nmenu 40006\nclose\n", false, true, false},
      {"Open, cancelled", "button 1002\nmenu 40007\nanswer cancel\nclose\n", false, true, false},
      // unedited, not saved since it was read: saved (in the writer's lines) without a question
      {"Close, unedited", "menu 40041\nclose\n", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    const std::string good = s.read("lamno3.pcr");
    Job_Dialogs.General = [] { korv::set_text(refine::Job.Options.Title, "COMM changed"); };
    const std::string log = s.run(c.script, {"lamno3"});
    const bool edited = std::string(c.script).find("menu 40041") != std::string::npos &&
                        std::string(c.script).find("button 1002") != std::string::npos;
    if (edited) {
      EXPECT_GE(count_of(log, "has changes that are not saved"), 1) << log;
    } else {
      EXPECT_EQ(count_of(log, "has changes that are not saved"), 0) << log;
    }
    EXPECT_EQ(s.read("lamno3.pcr") != good, c.saved);
    EXPECT_EQ(Editor_State.Has_Job, c.kept);
    // Exit ends the program at once: the Close after it is never taken
    if (c.exited) {
      EXPECT_EQ(log.find("<< menu 40041"), std::string::npos) << log;
    }
  }
}

// Exit (File > Exit, the menu bar's Exit) and closing the window end the
// program at once with an edited job: no question, and the control file is
// not written; the Close after them is never taken.
TEST(QuillboxFiles, ExitEndsWithoutAQuestionAndWritesNoControlFile) {
  for (const char* exit : {"menu 40005\n", "menu 40012\n", "close\n"}) {
    SCOPED_TRACE(exit);
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    const std::string good = s.read("lamno3.pcr");
    Job_Dialogs.General = [] { korv::set_text(refine::Job.Options.Title, "COMM changed"); };
    int status = -1;
    const std::string log = s.run(std::string("button 1002\n") + exit + "menu 40041\nanswer yes\n", {"lamno3"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count_of(log, "has changes that are not saved"), 0) << log;
    EXPECT_EQ(log.find("<< menu 40041"), std::string::npos) << log;
    EXPECT_EQ(s.read("lamno3.pcr"), good);
    EXPECT_TRUE(fs::exists(s.dir / "home" / ".pvs" / "quillbox.set"));  // the settings are written
  }
}

// Templates > Simple Calculations works on the job shown: it asks nothing
// first, also when the job has changes; Close then asks.
TEST(QuillboxFiles, TheSimpleCalculationTemplateAsksNothingFirst) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  Job_Dialogs.General = [] { korv::set_text(refine::Job.Options.Title, "COMM changed"); };
  std::vector<std::string> templates;
  Job_Dialogs.Simple_Calculation = [&](const std::string& kind) { templates.push_back(kind); };
  const std::string log = s.run("button 1002\nmenu 40018\nmenu 40041\nanswer no\nclose\n", {"lamno3"});
  EXPECT_EQ(templates, (std::vector<std::string>{""}));
  EXPECT_EQ(count_of(log, "has changes that are not saved"), 1) << log;
  EXPECT_NE(log.find("has changes that are not saved", log.find("<< menu 40041")), std::string::npos) << log;
  Job_Dialogs.Simple_Calculation = nullptr;
}

TEST(QuillboxFiles, NewJobSavesUnderAConfirmedNameAndCloseWithACancelledNameKeepsIt) {
  Editor_Scratch s;
  Job_Dialogs.General = [] { korv::set_text(refine::Job.Options.Title, "COMM a new job"); };
  // New, edit, Close: the save dialog at once, no question; cancelled, the
  // job is closed and nothing written.
  const std::string closed = s.run("menu 40006\nbutton 1002\nmenu 40041\nanswer cancel\nclose\n", {});
  EXPECT_EQ(count_of(closed, "has changes that are not saved"), 0) << closed;
  EXPECT_NE(closed.find("flags=save,prompt,change-dir", closed.find("<< menu 40041")), std::string::npos) << closed;
  EXPECT_FALSE(Editor_State.Has_Job);
  EXPECT_TRUE(fs::is_empty(s.dir) || !fs::exists(s.dir / "new.pcr"));
  // Save As cancelled writes the job to its own file.
  Editor_Scratch t;
  t.copy("lamno3.pcr");
  Job_Dialogs.General = [] { korv::set_text(refine::Job.Options.Title, "COMM changed"); };
  t.run("button 1002\nmenu 40009\nanswer cancel\nclose\n", {"lamno3"});
  EXPECT_EQ(count_of(t.read("lamno3.pcr"), "COMM changed"), 1);
  Editor_Scratch u;
  // A new job without patterns and phases has nothing the reader could read
  // back: it is refused with a box, and no file is made.
  const std::string log = u.run("menu 40006\nmenu 40008\nfile fresh.pcr\nanswer ok\nclose\n", {});
  EXPECT_NE(log.find("flags=save,prompt,change-dir"), std::string::npos) << log;
  EXPECT_NE(log.find("was not written: the job has no pattern"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(u.dir / "fresh.pcr"));
  EXPECT_FALSE(fs::exists(u.dir / "fresh.pcr.tmp"));
  EXPECT_EQ(Editor_State.Job_Code, "");
}

TEST(QuillboxFiles, AWriteThatFailsIsShownAndTheOldFileKept) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const std::string good = s.read("lamno3.pcr");
  // A full disk part way through the write.
  Job_Dialogs.General = [] { korv::set_text(refine::Job.Options.Title, "COMM changed"); };
  korv::io::set_write_fault(100);
  const std::string log = s.run("button 1002\nmenu 40008\nanswer ok\nclose\n", {"lamno3"});
  korv::io::set_write_fault(-1);
  EXPECT_NE(log.find("was not written: cannot write lamno3.pcr: No space left on device"), std::string::npos) << log;
  EXPECT_EQ(s.read("lamno3.pcr"), good);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(s.dir)) files += e.path().filename().string().find(".tmp") != std::string::npos;
  EXPECT_EQ(files, 0u);
  EXPECT_FALSE(Editor_State.Saved_Flag);
  EXPECT_TRUE(Job_Edited());
}

// The control file's date and size as another program leaves them.
void files_test_touch(const fs::path& p, const std::string& text, int seconds_from_record) {
  const fs::file_time_type t = fs::last_write_time(p);
  korv::test::write_file(p.string(), text);
  fs::last_write_time(p, t + std::chrono::seconds(seconds_from_record));
}

TEST(QuillboxFiles, AnotherProgramsRewriteIsAskedAboutOnceAndOnlyWhenNewer) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const fs::path pcr = s.dir / "lamno3.pcr";
  const std::string good = s.read("lamno3.pcr");
  const std::string question = "The PCR File was modified by external program";
  // Each step is one message of the main loop (an expose), after which the test looks.
  std::vector<std::string> notes;
  int step = 0;
  Job_Dialogs.General = [&] {
    std::string other = good;
    other.replace(other.find("COMM LaMnO3"), 11, "COMM LAMNO3");  // the same size
    switch (step++) {
      case 0: files_test_touch(pcr, other, 0); break;                     // same second, same size: none
      case 1: files_test_touch(pcr, other + "!\n", 0); break;             // same second, larger: asked
      case 2: files_test_touch(pcr, good, -3600); break;                  // older: none
      case 3: files_test_touch(pcr, other, 7200); break;                  // newer: asked, No
      case 4: break;                                                      // asked no more
      default: break;
    }
  };
  const std::string log =
      s.run("button 1002\nbutton 1002\nanswer no\nbutton 1002\nbutton 1002\nanswer yes\nbutton 1002\nclose\n", {"lamno3"});
  EXPECT_EQ(count_of(log, question), 2) << log;
  // The second question was answered Yes: the newer file is the job now.
  EXPECT_EQ(refine::Job.Options.Title.substr(0, 11), "COMM LAMNO3");
  // the first question followed the second button, the second the fourth
  const size_t q1 = log.find(question), q2 = log.find(question, q1 + 1);
  EXPECT_LT(log.find("<< button 1002", log.find("<< button 1002") + 1), q1);
  EXPECT_GT(q2, log.find("<< answer no"));
}

// File > Reload reads the job again but keeps the size and date recorded at
// the load (a file put back older, then rewritten still older than the
// record, raises no question) and leaves the picture as it was (a picture
// made since is shown only by the next load).
TEST(QuillboxFiles, AReloadKeepsTheRecordedDateAndThePicture) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const fs::path pcr = s.dir / "lamno3.pcr";
  const std::string good = s.read("lamno3.pcr");
  int step = 0;
  Job_Dialogs.General = [&] {
    switch (step++) {
      case 0:  // a day older than the record, and a picture made
        files_test_touch(pcr, good + "!\n", -86400);
        fs::copy_file(fs::path(QUILLBOX_RESOURCES).parent_path() / "quillbox_picture.png", s.dir / "lamno3.png");
        break;
      case 1: files_test_touch(pcr, good, 3600); break;  // newer than that copy, still older than the record
      default: break;
    }
  };
  const std::string log = s.run("button 1002\nmenu 40036\nbutton 1002\nanswer yes\nclose\n", {"lamno3"});
  EXPECT_EQ(count_of(log, "The PCR File was modified by external program"), 0) << log;
  const size_t reload = log.find("<< menu 40036");
  ASSERT_NE(reload, std::string::npos) << log;
  EXPECT_EQ(log.find("dialog-image 1 1287 \"lamno3.png\"", reload), std::string::npos) << log.substr(reload);
}

TEST(QuillboxFiles, AnImportedJobAsksForItsNameBeforeReplacingTheSameNamedControlFile) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const std::string good = s.read("lamno3.pcr");
  s.write("lamno3.cif", "data_lamno3\n");
  s.run("close\n", {"lamno3"});
  ASSERT_TRUE(Editor_State.Has_Job);
  const refine::Job_Model_Type imported = refine::Job;
  std::vector<std::string> templates, paths;
  Job_Dialogs.Import_CIF = [&](const std::string& path) {
    paths.push_back(path);
    refine::Job = imported;
    return true;
  };
  Job_Dialogs.Simple_Calculation = [&](const std::string& kind) { templates.push_back(kind); };
  // Cancelled CIF dialog: the template still opens; then the import, a Save
  // that is cancelled and a Save under another name.
  const std::string log = s.run(
      "menu 40015\nanswer cancel\nmenu 40015\nfile lamno3.cif\nmenu 40008\nanswer cancel\n"
      "menu 40008\nfile other.pcr\nclose\n",
      {});
  EXPECT_EQ(templates, (std::vector<std::string>{"cif", "cif"}));
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0], (s.dir / "lamno3.cif").string());
  EXPECT_EQ(Editor_Settings.Last_Directory, s.dir.string());
  EXPECT_EQ(s.read("lamno3.pcr"), good);  // never replaced unasked
  EXPECT_NE(log.find("start=\"" + (s.dir / "lamno3.pcr").string() + "\""), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(s.dir / "other.pcr"));
  EXPECT_EQ(Name_Part(Editor_State.Job_Code), "other");
  // after the import the job's commands are on
  EXPECT_NE(log.find("menu-item 0 40013 \"Pravelin\" enabled", log.find("<< file lamno3.cif")), std::string::npos);
}

// With no control file of its name beside it, an imported job is written
// as its code + ".pcr" by Save, Close and a cancelled Save As, no dialog.
TEST(QuillboxFiles, AnImportedJobIsWrittenUnderItsCodeWhenNoSuchControlFileIsThere) {
  struct Case {
    const char* name;
    const char* commands;
    int dialogs;  // save dialogs after the import
  } cases[] = {
      {"save", "menu 40008\n", 0},
      {"close", "menu 40041\n", 0},
      {"save as, cancelled", "menu 40009\nanswer cancel\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    s.write("zns.cif", "data_zns\n");
    s.run("close\n", {"lamno3"});
    const refine::Job_Model_Type imported = refine::Job;
    Job_Dialogs.Import_CIF = [&](const std::string&) {
      refine::Job = imported;
      return true;
    };
    Job_Dialogs.Simple_Calculation = [](const std::string&) {};
    const std::string log = s.run(std::string("menu 40015\nanswer cancel\nmenu 40015\nfile zns.cif\n") + c.commands +
                                      "close\n",
                                  {});
    EXPECT_TRUE(fs::exists(s.dir / "zns.pcr")) << log;
    EXPECT_EQ(count_of(log.substr(log.find("<< file zns.cif")), "flags=save"), c.dialogs) << log;
  }
}

// The importer is handed the job's new code: a failed import keeps the job
// shown under that code, and a file that is not there blanks it.
TEST(QuillboxFiles, AFailedImportNamesTheJobByTheChosenFileUnlessItIsMissing) {
  struct Case {
    const char* name;
    const char* menu;
    const char* file;
    bool there;
    const char* code;  // the job's code after the import; blank: none
  } cases[] = {
      {"CIF that does not read", "menu 40015", "bad.cif", true, "bad"},
      {"CIF not there", "menu 40015", "gone.cif", false, ""},
      {"SHELX .res beside a chosen .ins", "menu 40017", "zns.ins", false, "zns"},
      {"SHELX not there", "menu 40017", "gone.ins", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    if (c.there) s.write(c.file, "data_x\n");
    s.write("zns.res", "TITL zns\n");
    s.write("bad.pcr", "another job\n");  // never taken for the job's file changed
    s.run("close\n", {"lamno3"});
    const std::string title(korv::trimmed(refine::Job.Options.Title));
    std::string code_seen = "?";
    const auto failing = [&](const std::string&) {
      code_seen = Editor_State.Job_Code;
      return false;
    };
    Job_Dialogs.Import_CIF = failing;
    Job_Dialogs.Import_SHELX = failing;
    Job_Dialogs.Simple_Calculation = [](const std::string&) {};
    const std::string log =
        s.run(std::string(c.menu) + "\nanswer cancel\n" + c.menu + "\nfile " + c.file + "\n" +
                  (c.there ? "" : "answer yes\n") + "close\n",
              {"lamno3"});
    EXPECT_EQ(Name_Part(code_seen), Name_Part(Without_Extension(c.file))) << log;
    EXPECT_EQ(Name_Part(Editor_State.Job_Code), c.code) << log;
    EXPECT_EQ(count_of(log, "modified by external program"), 0) << log;
    EXPECT_TRUE(Editor_State.Has_Job);
    EXPECT_EQ(std::string(korv::trimmed(refine::Job.Options.Title)), title);
  }
}

// A control file that is not there loses the job's code: the job shown
// stays, and Save then asks for a name (the save dialog) instead of writing
// over the file that was open; Save As cancelled then writes nothing.
TEST(QuillboxFiles, AMissingControlFileLosesTheCode) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const std::string good = s.read("lamno3.pcr");
  refine::Job_Model_Type before;
  Job_Dialogs.Output = [&] { before = refine::Job; };
  Job_Dialogs.General = [] { korv::set_text(refine::Job.Options.Title, "COMM changed"); };
  const std::string log = s.run(
      "menu 40007\nfile nosuch.pcr\nanswer ok\nbutton 1002\nmenu 40009\nanswer cancel\nmenu 40008\nanswer cancel\nclose\n",
      {"lamno3"});
  Job_Dialogs.Output = nullptr;
  EXPECT_NE(log.find("The required input file wasn't found: "), std::string::npos) << log;
  EXPECT_EQ(Editor_State.Job_Code, "");
  EXPECT_TRUE(Editor_State.Has_Job);
  EXPECT_EQ(std::string(korv::trimmed(refine::Job.Options.Title)), "COMM changed");
  EXPECT_NE(log.find("flags=save,prompt,change-dir", log.find("<< menu 40008")), std::string::npos) << log;
  EXPECT_EQ(s.read("lamno3.pcr"), good);
  EXPECT_FALSE(fs::exists(s.dir / "nosuch.pcr"));
  // Close of such a job: the save dialog, no question; Cancel closes it unwritten.
  const std::string closed = s.run("menu 40007\nfile nosuch.pcr\nanswer ok\nmenu 40041\nanswer cancel\nclose\n", {"lamno3"});
  EXPECT_EQ(count_of(closed, "has changes that are not saved"), 0) << closed;
  EXPECT_NE(closed.find("flags=save,prompt,change-dir", closed.find("<< menu 40041")), std::string::npos) << closed;
  EXPECT_FALSE(Editor_State.Has_Job);
  EXPECT_EQ(s.read("lamno3.pcr"), good);
}

}  // namespace quillbox_files_test
}  // namespace quillbox
