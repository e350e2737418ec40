#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "curvidex_config.h"
#include "curvidex_dispatcher.h"
#include "curvidex_launch.h"
#include "curvidex_loader_state.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "korv_gui.h"
#include "korv_io_replace.h"
#include "korv_os.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace curvidex_config_test {

using namespace curvidex;
namespace fs = std::filesystem;
namespace gui = korv::gui;

TEST(CommandLine, QuotesSizesAndShortLists) {
  const std::optional<int> keep;  // the preference size stays
  struct Case {
    std::vector<std::string> args;
    std::string file;
    std::optional<int> width, height;
  };
  const Case cases[] = {
      {{"\"my data/run 1.prf\""}, "my data/run 1.prf", keep, keep},
      {{"a.XYE", "900", "600"}, "a.XYE", 900, 600},
      {{"a.xye", "900", "tall"}, "a.xye", 900, keep},  // the height keeps its preference
      {{"a.prf", "900"}, "a.prf", keep, keep},         // two arguments: the size is ignored
      {{}, "", keep, keep},
      // the first argument is the file, whatever it says
      {{"--format", "FreeFormat", "t.dat"}, "--format", keep, keep},
      // any integer is a size: none, a negative one, one beyond a screen
      {{"a.prf", "0", "-40"}, "a.prf", 0, -40},
      {{"a.prf", "+1200", "100001"}, "a.prf", 1200, 100001},
      {{"a.prf", "2147483647", " 700 "}, "a.prf", 2147483647, 700},
      // not an integer: 9.5, beyond 32 bits, a number with a unit
      {{"a.prf", "9.5", "2147483648"}, "a.prf", keep, keep},
      {{"a.prf", "900px", ""}, "a.prf", keep, keep},
  };
  for (const Case& c : cases) {
    const Command_Line_Type r = Read_Command_Line(c.args);
    EXPECT_EQ(r.file, c.file);
    EXPECT_EQ(r.width, c.width) << c.file << " " << (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(r.height, c.height) << c.file << " " << (c.args.size() > 2 ? c.args[2] : "");
  }
}

// The picture takes 4 bytes a pixel: 1000 x 1000 is 4 000 000 bytes.
TEST(CommandLine, APictureBeyondTheMemoryDoesNotFit) {
  const std::int64_t GiB = std::int64_t{1} << 30;
  struct Case {
    int width, height;
    std::int64_t memory;
    bool fits;
  };
  const Case cases[] = {
      {1000, 1000, 4000000, true},         {1000, 1000, 3999999, false},
      {100000, 100000, 16 * GiB, false},   {100000, 10000, 16 * GiB, true},
      {2147483647, 2147483647, 64 * GiB, false},  // no overflow of the product
      {0, 2147483647, 1, true},            {-40, 600, 1, true},  // the window chooses that side
      {100000, 100000, 0, true},           // memory unknown
  };
  for (const Case& c : cases)
    EXPECT_EQ(Window_Picture_Fits(c.width, c.height, c.memory), c.fits) << c.width << " x " << c.height;
}

// A scratch HOME and suite directory; the current directory and the
// environment given back at the end.
struct Scratch_Environment : ::testing::Test {
  fs::path start, dir, home, suite, work;
  std::string saved_home, saved_suite;
  void SetUp() override {
    start = fs::current_path();
    static int made = 0;
    dir = korv::test::scratch_directory("curvidex_config" + std::to_string(++made));
    home = dir / "home";
    suite = dir / "suite";
    work = dir / "work dir";
    for (const fs::path& d : {home, suite, work}) fs::create_directories(d);
    saved_home = korv::os::get_environment("HOME");
    saved_suite = korv::os::get_environment("PRAVELIN");
    korv::os::set_environment("HOME", home.string());
    korv::os::set_environment("PRAVELIN", suite.string() + "/");
    init_configure();
  }
  void TearDown() override {
    fs::current_path(start);
    korv::os::set_environment("HOME", saved_home);
    korv::os::set_environment("PRAVELIN", saved_suite);
  }
  void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
};

TEST_F(Scratch_Environment, FoldersLastDirectoryAndLastJob) {
  init_directories();
  EXPECT_EQ(Plot_Config.pravelin_path, suite.string()) << "without its trailing separator";
  EXPECT_TRUE(fs::is_directory(home / ".pvs")) << "created when missing";
  EXPECT_EQ(Plot_Config.settings_dir, (home / ".pvs").string());
  EXPECT_TRUE(Plot_Config.last_dir.empty());
  // tpv.set: comments skipped, the first LASTD key in any case wins.
  write(home / ".pvs" / "tpv.set", "! LastDirectory = /nowhere\n\n  lastDirectory = " + work.string() +
                                       "\nLASTDIR = /elsewhere\n");
  write(home / ".pvs" / "pravelin.dir", "/data/jobs/\nlamno3\n");
  init_directories();
  EXPECT_EQ(Plot_Config.last_dir, work.string());
  EXPECT_EQ(fs::current_path(), work) << "the program works on in the last folder";
  EXPECT_EQ(Plot_Config.last_job, "/data/jobs/lamno3") << "directory followed directly by the code";
  write(home / ".pvs" / "pravelin.dir", "/data/jobs/\n/other/run.pcr\n");
  init_directories();
  EXPECT_EQ(Plot_Config.last_job, "/other/run.pcr") << "a second line with a separator is taken alone";
  write(home / ".pvs" / "pravelin.dir", "/data/jobs/\n\n");
  init_directories();
  EXPECT_TRUE(Plot_Config.last_job.empty());
  // Without tpv.set the directory file of the settings folder is read.
  fs::remove(home / ".pvs" / "tpv.set");
  fs::current_path(start);
  write(home / ".pvs" / "curvidex.dir", work.string() + "\n");
  init_directories();
  EXPECT_EQ(Plot_Config.last_dir, work.string());
  EXPECT_EQ(fs::current_path(), work);
}

TEST_F(Scratch_Environment, ExitWritesTheDirectoryFileIntoTheSettingsFolder) {
  init_directories();
  fs::current_path(work);
  Write_Last_Directory();
  EXPECT_EQ(korv::test::read_file((home / ".pvs" / "curvidex.dir").string()), work.string() + "\n");
  EXPECT_FALSE(fs::exists(suite / "curvidex.dir"));
}

// The exit's two files on a full disk: each older file byte for byte and
// the reason naming it; a folder that did not change is not written at all,
// the recent list is written every time (and kept whole when it cannot be).
TEST_F(Scratch_Environment, ExitFilesOnAFullDiskStayAsTheyWere) {
  init_directories();
  fs::current_path(work);
  const fs::path dir_file = home / ".pvs" / "curvidex.dir", mlf = work / "curvidex.mlf";
  write(dir_file, "/an/older/folder\n");
  write(mlf, "old.prf\n-\n-\n-\n-\n");
  Startup_Directory = work.string();
  for (int k = 1; k <= 5; ++k) Recent_Files(k) = "-";
  Recent_Files(1) = "new.prf";
  korv::io::set_write_fault(3);
  const std::string folder_failure = Write_Last_Directory(), list_failure = Write_Recent_List();
  korv::io::set_write_fault(-1);
  EXPECT_EQ(folder_failure.rfind("cannot write " + dir_file.string(), 0), 0u) << folder_failure;
  EXPECT_EQ(list_failure.rfind("cannot write " + mlf.string(), 0), 0u) << list_failure;
  EXPECT_EQ(korv::test::read_file(dir_file.string()), "/an/older/folder\n");
  EXPECT_EQ(korv::test::read_file(mlf.string()), "old.prf\n-\n-\n-\n-\n");
  // Unchanged: nothing written, so not even a full disk fails it.
  write(dir_file, work.string() + "\n");
  Recent_Files(1) = "old.prf";
  korv::io::set_write_fault(0);
  EXPECT_EQ(Write_Last_Directory(), "");
  EXPECT_EQ(Write_Recent_List().rfind("cannot write " + mlf.string(), 0), 0u);
  korv::io::set_write_fault(-1);
  EXPECT_EQ(korv::test::read_file(mlf.string()), "old.prf\n-\n-\n-\n-\n");
}

// The job file of another extension: the job up to the last dot of its
// file name; a job whose only dots are its folders' keeps its whole name
// (the folder's dot would name a file beside the folder); no dot at all,
// a blank job or a file that is not there give no name.
TEST_F(Scratch_Environment, JobFileOfAnotherExtension) {
  const fs::path jobs = dir / "j.doe";
  fs::create_directories(jobs);
  write(dir / "j.sum", "");  // what the folder's dot would point to
  write(dir / "j1.lvs", "");
  write(jobs / "lamno3.sum", "");
  write(jobs / "lamno31.lvs", "");
  fs::current_path(jobs);
  struct Case {
    std::string job, ext, file;
  };
  const Case cases[] = {
      {"", ".sum", ""},
      {"    ", ".sum", ""},
      {"lamno3", ".sum", ""},  // no dot anywhere
      {(jobs / "lamno3.pcr").string(), ".sum", (jobs / "lamno3.sum").string()},
      {(jobs / "lamno3.pcr").string(), "1.lvs", (jobs / "lamno31.lvs").string()},
      {(jobs / "lamno3").string(), ".sum", (jobs / "lamno3.sum").string()},
      {(jobs / "lamno3").string() + "  ", ".sum", (jobs / "lamno3.sum").string()},
      {(jobs / "lamno3").string(), "1.lvs", (jobs / "lamno31.lvs").string()},
      {(jobs / "lamno3").string(), ".klf", ""},
      {(jobs / "other").string(), ".sum", ""},
      {(jobs / "other.pcr").string(), ".sum", ""},
  };
  for (const Case& c : cases) {
    Plot_Config.last_job = c.job;
    EXPECT_EQ(Job_File(c.ext), c.file) << "\"" << c.job << "\" " << c.ext;
  }
}

TEST_F(Scratch_Environment, NoSuiteDirectoryReadsNoSettings) {
  korv::os::set_environment("PRAVELIN", (dir / "missing").string());
  write(home / ".pvs" / "tpv.set", "LASTD=" + work.string() + "\n");
  fs::create_directories(home / ".pvs");
  write(home / ".pvs" / "tpv.set", "LASTD=" + work.string() + "\n");
  init_directories();
  EXPECT_TRUE(Plot_Config.pravelin_path.empty());
  EXPECT_TRUE(Plot_Config.last_dir.empty());
  EXPECT_EQ(fs::current_path(), start);
}

struct Starts : Scratch_Environment {
  static std::vector<std::vector<std::string>>& recorded() {
    static std::vector<std::vector<std::string>> r;
    return r;
  }
  static bool record(const std::vector<std::string>& args, bool, std::string&) {
    recorded().push_back(args);
    return true;
  }
  void SetUp() override {
    Scratch_Environment::SetUp();
    init_directories();
    recorded().clear();
    Program_Starter = record;
    Text_Window = -1;
    Text_Windows.clear();
    gui::init_gui(gui::recording_backend(""));
    gui::open_main_window({"curvidex", 0, 0, 800, 500, 0});
  }
  void TearDown() override {
    Program_Starter = Start_By_Process;
    gui::finish_gui();
    Scratch_Environment::TearDown();
  }
};

TEST_F(Starts, NamesPassLiterallyAsArguments) {
  write(suite / "quillbox", "");
  const std::string job = (work / "odd; & | $(rm -rf x) name.pcr").string();
  write(job, "");
  Plot_Config.last_job = job;
  ASSERT_TRUE(Launch_Command(40117));
  ASSERT_EQ(recorded().size(), 1u);
  EXPECT_EQ(recorded()[0], (std::vector<std::string>{(suite / "quillbox").string(), job}));
  // A console program behind the configured prefix, split into words.
  write(suite / "propscan", "");
  Plot_Config.console_prefix = "xterm -e";
  Run_Configured(Plot_Config.console_prefix, "console_prefix", {(suite / "propscan").string(), job});
  ASSERT_EQ(recorded().size(), 2u);
  EXPECT_EQ(recorded()[1], (std::vector<std::string>{"xterm", "-e", (suite / "propscan").string(), job}));
  // The job file of another extension only when it exists.
  EXPECT_EQ(Job_File(".klf"), "");
  write(work / "odd; & | $(rm -rf x) name.klf", "");
  EXPECT_EQ(Job_File(".klf"), (work / "odd; & | $(rm -rf x) name.klf").string());
}

// Run GValtrix on a job kept without its extension in a folder with a dot:
// the job's own .klf, not one beside the folder.
TEST_F(Starts, GvaltrixTakesTheJobsKeywordFile) {
  write(suite / "gvaltrix", "");
  fs::create_directories(work / "v1.2");
  write(work / "v1.klf", "");
  Plot_Config.last_job = (work / "v1.2" / "nacl").string();
  ASSERT_TRUE(Launch_Command(40129));
  write(work / "v1.2" / "nacl.klf", "");
  ASSERT_TRUE(Launch_Command(40129));
  ASSERT_EQ(recorded().size(), 2u);
  EXPECT_EQ(recorded()[0], (std::vector<std::string>{(suite / "gvaltrix").string()}));
  EXPECT_EQ(recorded()[1], (std::vector<std::string>{(suite / "gvaltrix").string(), (work / "v1.2" / "nacl.klf").string()}));
}

TEST_F(Starts, AnAbsentProgramIsNamedWithItsSetting) {
  Launch_Command(40142);  // gsymmodes is not in the suite folder
  EXPECT_TRUE(recorded().empty());
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find((suite / "gsymmodes").string()), std::string::npos) << log;
  EXPECT_NE(log.find("pravelin_path"), std::string::npos);
  EXPECT_TRUE(recorded().empty());
  // The web-site item: the navigator on the suite's address, with no box.
  const size_t boxes = gui::recording_log().size();
  Launch_Command(40130);
  ASSERT_EQ(recorded().size(), 1u);
  EXPECT_EQ(recorded()[0], (std::vector<std::string>{Program_Setting(Plot_Preferences.Web_Navigator, Plot_Config.web_navigator),
                                                     "https://pravelin.example.org/"}));
  EXPECT_EQ(gui::recording_log().find("box ", boxes), std::string::npos) << gui::recording_log().substr(boxes);
}

TEST_F(Starts, TextEditorOutsideOrInTheKitsWindow) {
  const std::string job = (work / "my job.pcr").string();
  write(job, "! job\n");
  Plot_Config.last_job = job;
  Plot_Preferences.Use_Internal_Editor = false;
  Plot_Preferences.Text_Editor = korv::fixed_text("gedit --new-window", 200);
  Launch_Command(40107);
  Launch_Command(40104);
  ASSERT_EQ(recorded().size(), 2u);
  EXPECT_EQ(recorded()[0], (std::vector<std::string>{"gedit", "--new-window"}));
  EXPECT_EQ(recorded()[1], (std::vector<std::string>{"gedit", "--new-window", job}));
  // The kit's editor window: no start, a child window on the job.
  Plot_Preferences.Use_Internal_Editor = true;
  Launch_Command(40104);
  EXPECT_EQ(recorded().size(), 2u);
  ASSERT_GT(Text_Window, 0);
  const gui::WindowRecord* w = gui::find_window(Text_Window);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title, "Curvidex text editor");
  gui::Message close;
  close.kind = gui::MessageKind::CloseRequest;
  close.window = Text_Window;
  EXPECT_TRUE(Ihand_WinText(close));
  EXPECT_EQ(Text_Window, -1);
  // 40107 in the kit's window: no file; 40104 with no last job edits the
  // blank name, without a box
  Launch_Command(40107);
  ASSERT_GT(Text_Window, 0);
  EXPECT_EQ(gui::find_window(Text_Window)->editor_path, "");
  Plot_Config.last_job.clear();
  const size_t logged = gui::recording_log().size();
  Launch_Command(40104);
  EXPECT_EQ(gui::recording_log().find("box ", logged), std::string::npos) << gui::recording_log().substr(logged);
}

// A second or third editor command opens another window: the one before
// keeps its unsaved text, and each is served until it is closed, the one
// without a file too.
TEST_F(Starts, EachEditorCommandOpensItsOwnWindow) {
  const std::string job = (work / "job.pcr").string();
  write(job, "! job\n");
  Plot_Config.last_job = job;
  Plot_Preferences.Use_Internal_Editor = true;
  Launch_Command(40104);
  const int first = Text_Window;
  ASSERT_GT(first, 0);
  gui::detail::editor_user_text(first, "unsaved lines\n");
  Launch_Command(40104);
  const int second = Text_Window;
  Launch_Command(40107);
  const int third = Text_Window;
  ASSERT_GT(second, 0);
  ASSERT_GT(third, 0);
  EXPECT_NE(second, first);
  EXPECT_NE(third, second);
  ASSERT_NE(gui::find_window(first), nullptr);
  EXPECT_EQ(gui::find_window(first)->text.text, "unsaved lines\n");
  EXPECT_EQ(gui::find_window(second)->editor_path, job);
  EXPECT_EQ(gui::find_window(second)->text.text, "! job\n");
  EXPECT_EQ(gui::find_window(third)->title, "Curvidex text editor");
  // The window with unsaved text asks before it closes; unanswered, it stays.
  struct Case {
    int window;
    bool closed;
    int latest_after;
  } cases[] = {{second, true, third}, {third, true, first}, {first, false, first}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    const size_t logged = gui::recording_log().size();
    gui::Message close;
    close.kind = gui::MessageKind::CloseRequest;
    close.window = c.window;
    EXPECT_TRUE(Ihand_WinText(close));
    EXPECT_EQ(gui::find_window(c.window) == nullptr, c.closed);
    EXPECT_EQ(Text_Window, c.latest_after);
    EXPECT_EQ(gui::recording_log().find("Save the changes to job.pcr?", logged) == std::string::npos, c.closed)
        << gui::recording_log().substr(logged);
  }
  EXPECT_EQ(gui::find_window(first)->text.text, "unsaved lines\n");
  gui::Message other;
  other.kind = gui::MessageKind::CloseRequest;
  other.window = second;
  EXPECT_FALSE(Ihand_WinText(other));
}

// Explorer starts the file manager alone.
TEST_F(Starts, TheFileManagerStartsWithoutArguments) {
  Plot_Config.file_manager = "nautilus";
  Launch_Command(40132);
  ASSERT_EQ(recorded().size(), 1u) << gui::recording_log();
  EXPECT_EQ(recorded()[0], (std::vector<std::string>{"nautilus"}));
}

TEST(RecentFilesMenu, EmptyEntriesGreyed) {
  gui::init_gui(gui::recording_backend(""));
  gui::ResourceSet set;
  std::string error;
  ASSERT_TRUE(gui::resource_load(CURVIDEX_RES, set, error)) << error;
  gui::open_main_window({"curvidex", 0, 0, 800, 500, 0});
  gui::set_menu(0, *gui::resource_menu(30001));
  for (int k = 1; k <= 5; ++k) Recent_Files(k) = "-";
  Recent_Files(1) = "/data/lamno3.prf";
  Update_Recent_Files_Menu();
  EXPECT_EQ(gui::find_menu_item(40038)->text, "1. /data/lamno3.prf");
  EXPECT_TRUE(gui::find_menu_item(40038)->enabled);
  EXPECT_EQ(gui::find_menu_item(40068)->text, "3. <Empty>");
  EXPECT_FALSE(gui::find_menu_item(40068)->enabled);
  gui::finish_gui();
  gui::resource_use(gui::ResourceSet{});
}

// Left on 10-20 gives 9-19, Contract 9.5-20.5, Expand 10.5-19.5, All left
// with data from 5 to 100 gives 5-15; Go up and Go down move by 5 %.
TEST(ViewButtons, MoveAndScaleTheView) {
  struct Case {
    int command;
    float xmin, xmax, ymin, ymax;
  };
  const Case cases[] = {{40106, 9, 19, 0, 100},    {40109, 11, 21, 0, 100}, {40136, 9.5f, 20.5f, 0, 100},
                        {40137, 10.5f, 19.5f, 0, 100}, {40133, 5, 15, 0, 100},  {40116, 90, 100, 0, 100},
                        {40118, 10, 20, -5, 95},   {40119, 10, 20, 5, 105}};
  for (const Case& c : cases) {
    Plot_State = Plot_State_Type{};
    Plot_State.data_xmin = 5;
    Plot_State.data_xmax = 100;
    Plot_State.view_xmin = 10;
    Plot_State.view_xmax = 20;
    Plot_State.view_ymin = 0;
    Plot_State.view_ymax = 100;
    Apply_View_Command(c.command);
    EXPECT_FLOAT_EQ(Plot_State.view_xmin, c.xmin) << c.command;
    EXPECT_FLOAT_EQ(Plot_State.view_xmax, c.xmax) << c.command;
    EXPECT_FLOAT_EQ(Plot_State.view_ymin, c.ymin) << c.command;
    EXPECT_FLOAT_EQ(Plot_State.view_ymax, c.ymax) << c.command;
  }
}

TEST(CopyProfile, ThirdProfileCopiedAsTheFourth) {
  Clear_All_Profiles();
  for (int k = 1; k <= 3; ++k) {
    korv::Allocate_Diffraction_Pattern(Profile_Store.pattern(k), 5);
    korv::set_text(Profile_Store.profile(k).file_name, "run" + std::to_string(k) + ".dat");
  }
  Profile_Store.pattern(1).y(3) = 42.0f;
  Profile_Store.nperfiles = 3;
  std::string message;
  ASSERT_TRUE(Copy_First_Profile(message));
  EXPECT_EQ(Profile_Store.nperfiles, 4);
  EXPECT_EQ(korv::len_trim(Profile_Store.pattern(4).title), 16);
  EXPECT_EQ(Profile_Store.pattern(4).title.substr(0, 16), "Copy of run1.dat");
  EXPECT_EQ(Profile_Store.profile(4).file_name.substr(0, 6), "<copy>");
  EXPECT_EQ(Profile_Store.profile(4).kind.substr(0, 4), "COPY");
  EXPECT_FLOAT_EQ(Profile_Store.pattern(4).y(3), 42.0f);
  Profile_Store.pattern(1).y(3) = 7.0f;
  EXPECT_FLOAT_EQ(Profile_Store.pattern(4).y(3), 42.0f) << "an independent copy";
  // A full store refuses with its message and keeps its count.
  Profile_Store.nperfiles = Max_Profiles;
  EXPECT_FALSE(Copy_First_Profile(message));
  EXPECT_EQ(message, Store_Full_Message);
  EXPECT_EQ(Profile_Store.nperfiles, Max_Profiles);
  Profile_Store.nperfiles = 4;
  Clear_All_Profiles();
}

}  // namespace curvidex_config_test
