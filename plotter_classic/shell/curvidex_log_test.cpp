#include "curvidex_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_store.h"
#include "korv_gui.h"
#include "korv_test_files.h"

namespace curvidex_log_test {

using namespace curvidex_classic;
namespace gui = korv::gui;
namespace fs = std::filesystem;

struct CurvidexLogAndQuit : ::testing::Test {
  korv::test::Scratch_Dir dir{"curvidex_log"};
  curvidex_params p;
  std::vector<std::string> asked, boxes;
  bool answer = true;
  void SetUp() override {
    gui::init_gui(gui::recording_backend(""));
    gui::open_main_window(gui::WindowLayout{"Main", 0, 0, 800, 600, 0});
    ASSERT_EQ(allocate_arrays(p), "");
    p.window.main_window_open = true;
    p.state.dirs.settings_dir = p.state.dirs.program_dir = dir.path.string();
    p.state.dirs.program_dir_set = true;
    p.state.dirs.log_file_name = (dir.path / "curvidex.log").string();
  }
  void TearDown() override { gui::finish_gui(); }
  std::string file(const char* name) { return korv::test::read_file((dir.path / name).string()); }
  bool quit(bool skip = false, const Quit_Hooks& hooks = {}) {
    return shutdown_check(
        p, 0, skip, hooks,
        [this](const std::string& q, const std::string&) {
          asked.push_back(q);
          return answer;
        },
        [this](const std::string&, const std::string& t) { boxes.push_back(t); });
  }
};

TEST_F(CurvidexLogAndQuit, LinesOfTheFileAndTheWindow) {
  p.state.dirs.log_enabled = true;
  // A long message is one line of the window, which scrolls sideways.
  const std::string path = "          file name: /" + std::string(180, 'd') + "/a.xy";
  for (const std::string m : {"", "    ", "> Open a data file:", "   indented   ", "=> WARNING: x"}) write_log_file(p, m);
  write_log_file(p, path);
  EXPECT_EQ(file("curvidex.log"), " \n \n \n> Open a data file:\n   indented\n=> WARNING: x\n" + path + "\n");
  const int w = p.window.log_window;
  ASSERT_GT(w, 0);
  EXPECT_EQ(gui::line_window_text(w), "\n\n\n> Open a data file:\n   indented\n=> WARNING: x\n" + path);
  EXPECT_EQ(gui::find_window(w)->title, "Log file:");
  // The user closes the window: the next line opens a new one with it alone.
  gui::close_child_window(w);
  write_log_file(p, "after");
  ASSERT_NE(p.window.log_window, -1);
  EXPECT_EQ(gui::line_window_text(p.window.log_window), "after");
  EXPECT_EQ(file("curvidex.log"), " \n \n \n> Open a data file:\n   indented\n=> WARNING: x\n" + path + "\nafter\n");
}

// Lines logged before the main window is there (a file of the command line
// that does not read) go to the file at once and open the log window with
// the main window: it shows them first, then the lines logged from then on.
TEST_F(CurvidexLogAndQuit, LinesBeforeTheMainWindowAreShownWhenItOpens) {
  p.state.dirs.log_enabled = true;
  p.window.main_window_open = false;
  write_log_file(p, " => ! Problem !");
  write_log_file(p, " ");
  EXPECT_EQ(file("curvidex.log"), " => ! Problem !\n \n");
  EXPECT_EQ(p.window.log_window, -1);
  p.window.main_window_open = true;
  write_log_file(p, " ");
  write_log_file(p, " *                Curvidex                *");
  const int w = p.window.log_window;
  ASSERT_GT(w, 0);
  EXPECT_EQ(gui::line_window_text(w), " => ! Problem !\n\n\n *                Curvidex                *");
  EXPECT_EQ(file("curvidex.log"), " => ! Problem !\n \n \n *                Curvidex                *\n");
  // Shown once: a window opened again after the user closed it starts afresh.
  gui::close_child_window(w);
  write_log_file(p, "after");
  EXPECT_EQ(gui::line_window_text(p.window.log_window), "after");
}

// The log window carries the program's icon and comes to the front after
// every line it shows.
TEST_F(CurvidexLogAndQuit, TheLogWindowHasTheIconAndComesToTheFront) {
  gui::ResourceSet res;
  std::string error;
  ASSERT_TRUE(gui::resource_load(CURVIDEX_CLASSIC_RES, res, error)) << error;
  gui::resource_use(res);
  const size_t before = gui::recording_log().size();
  write_log_file(p, "> Open a data file:");
  const int w = p.window.log_window;
  ASSERT_GT(w, 0);
  EXPECT_EQ(fs::path(gui::find_window(w)->icon).filename(), "curvidex_icon.png");
  const std::string front = "window " + std::to_string(w) + " front";
  const std::string first = gui::recording_log().substr(before);
  EXPECT_NE(first.find(front), std::string::npos) << first;
  const size_t second_from = gui::recording_log().size();
  write_log_file(p, "   file name: a.xy");
  const std::string second = gui::recording_log().substr(second_from);
  EXPECT_NE(second.find(front), std::string::npos) << second;
  gui::resource_use(gui::ResourceSet{});
}

TEST(CurvidexLog, DateTimeLineAndBanner) {
  std::tm t{};
  t.tm_mday = 5, t.tm_mon = 2, t.tm_year = 107, t.tm_hour = 14, t.tm_min = 8, t.tm_sec = 59;
  EXPECT_EQ(date_time_line(t), " Date: 05/03/2007     Time: 14:08:59");
  const std::vector<std::string> b = log_banner();
  ASSERT_EQ(b.size(), 6u);
  for (const std::string& l : b) {
    EXPECT_EQ(l.size(), 43u) << l;
    EXPECT_EQ(l.back(), '*') << l;
  }
  EXPECT_EQ(b[1], " *                Curvidex                *");
}

TEST(CurvidexLog, StatusLayouts) {
  curvidex_params p;
  general_status_bar(p);
  float sum = 0;
  for (const Status_Item& f : p.window.status_items) sum += f.width;
  EXPECT_FLOAT_EQ(sum, 1.0f);
  EXPECT_EQ(p.window.status_item_count, 6);
  EXPECT_EQ(p.window.status_items[0].style, gui::status_date);
  EXPECT_EQ(p.window.status_items[1].style, gui::status_clock);
  p.window.status_items[4].text = "kept";
  new_status(p);
  EXPECT_EQ(p.window.status_item_count, 3);
  EXPECT_EQ(p.window.status_items[0].text, "Mouse: Left : select point / Right: Valid & exit");
  EXPECT_FLOAT_EQ(p.window.status_items[0].width + p.window.status_items[1].width + p.window.status_items[2].width,
                  1.0f);
  clear_status(p);
  EXPECT_EQ(p.window.status_items[0].text, " ");
  EXPECT_EQ(p.window.status_items[4].text, "kept");
  general_status_bar(p);
  EXPECT_EQ(p.window.status_items[0].style, gui::status_date);
}

TEST_F(CurvidexLogAndQuit, QuitDeclinedChangesNothing) {
  answer = false;
  p.state.dirs.log_enabled = true;
  EXPECT_FALSE(quit());
  EXPECT_EQ(asked, std::vector<std::string>{"Do you really want to quit Curvidex?"});
  EXPECT_FALSE(fs::exists(dir.path / "curvidex.dir"));
  EXPECT_FALSE(fs::exists(dir.path / "curvidex.log"));
}

TEST_F(CurvidexLogAndQuit, QuitWritesTheDirectoryFileAndTheLog) {
  p.state.dirs.log_enabled = true;
  p.state.dirs.data_dir = "/data/";
  EXPECT_TRUE(quit(true));
  EXPECT_TRUE(asked.empty());  // skip_exit_message
  EXPECT_EQ(file("curvidex.dir"), "/data/\n");
  const std::vector<std::string> log = korv::test::split_lines(file("curvidex.log"));
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], " ");
  EXPECT_EQ(log[1], "> Quit Curvidex");
  EXPECT_EQ(log[2].substr(0, 7), " Date: ");
  EXPECT_EQ(log[2].size(), std::string(" Date: 05/03/2007     Time: 14:08:59").size());
  EXPECT_EQ(log[3], " ");

  p.state.files.current_file_name = "/scans/C/sample.xy";
  p.state.command.format_code = 3;
  EXPECT_TRUE(quit());
  EXPECT_EQ(file("curvidex.dir"), "/scans/C/\nsample.xy\n   3\n");
  EXPECT_EQ(p.state.dirs.data_dir, "/scans/C/");
  // A file of any size in its place is written anew.
  korv::test::write_file((dir.path / "curvidex.dir").string(), "/old/\n" + std::string(1100000, 'x') + "\n");
  EXPECT_TRUE(quit(true));
  EXPECT_EQ(file("curvidex.dir"), "/scans/C/\nsample.xy\n   3\n");
  EXPECT_TRUE(boxes.empty());
}

// The folders are looked at before the current file's folder is taken.
TEST_F(CurvidexLogAndQuit, NoDirectoryFileWithoutBothFolders) {
  p.state.files.current_file_name = "/scans/C/sample.xy";
  p.state.command.format_code = 3;
  p.state.dirs.data_dir = "";
  EXPECT_TRUE(quit(true));  // no data folder
  EXPECT_FALSE(fs::exists(dir.path / "curvidex.dir"));
  p.state.dirs.data_dir = "/data/";
  p.state.dirs.settings_dir = " ";
  p.state.dirs.program_dir = " ";
  EXPECT_TRUE(quit(true));
  EXPECT_FALSE(fs::exists(dir.path / "curvidex.dir"));
  EXPECT_TRUE(boxes.empty());
}

// Only CURVIDEX's folder gets the record: with PRAVELIN alone, or neither,
// nothing is written, nor a folder made for it.  A record that cannot be
// opened (a folder in its place, a folder that is not there) is passed
// over without a word.
TEST_F(CurvidexLogAndQuit, DirectoryFileOnlyInTheProgramFolder) {
  struct Case {
    const char* what;
    bool program_dir_set;
    const char* program_sub;  // under the scratch folder
    bool folder_in_place;
    bool written;
  } cases[] = {
      {"CURVIDEX", true, "prog", false, true},
      {"PRAVELIN alone", false, "", false, false},
      {"neither", false, "", false, false},
      {"a folder in its place", true, "prog", true, false},
      {"no such folder", true, "gone", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path prog = dir.path / "prog", gone = dir.path / "gone";
    fs::remove_all(prog);
    fs::remove_all(gone);
    fs::create_directories(prog);
    if (c.folder_in_place) fs::create_directories(prog / "curvidex.dir");
    boxes.clear();
    p.state.dirs.data_dir = "/data/";
    p.state.dirs.settings_dir = std::string(c.what) == "neither" ? std::string() : prog.string();
    p.state.dirs.program_dir_set = c.program_dir_set;
    p.state.dirs.program_dir = c.program_dir_set ? (dir.path / c.program_sub).string() : std::string();
    EXPECT_TRUE(quit(true));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(fs::is_regular_file(prog / "curvidex.dir"), c.written);
    if (c.written) {
      EXPECT_EQ(file("prog/curvidex.dir"), "/data/\n");
    }
    EXPECT_FALSE(fs::exists(gone));
  }
}

int last_plots = 0, background_saves = 0;
void count_last_plot(curvidex_params&) { ++last_plots; }
void count_background_save(curvidex_params&) { ++background_saves; }

// The last plot only with patterns; only the scratch files this run wrote go.
TEST_F(CurvidexLogAndQuit, QuitSavesWhatThisRunMade) {
  Quit_Hooks hooks;
  hooks.write_last_plot = count_last_plot;
  hooks.save_background_points = count_background_save;
  last_plots = background_saves = 0;
  const std::string bragg = (dir.path / "bragg.hkl").string(), info = (dir.path / "info.hkl").string();
  korv::test::write_file(bragg, "of an earlier run\n");
  korv::test::write_file(info, "written now\n");
  p.window.scratch_files = {info};
  EXPECT_TRUE(quit(true, hooks));
  EXPECT_EQ(last_plots, 0);
  EXPECT_EQ(background_saves, 0);
  EXPECT_TRUE(fs::exists(bragg));
  EXPECT_FALSE(fs::exists(info));
  p.state.selection.nb_patterns = 2;
  p.state.modes.nb_background_points = 5;
  EXPECT_TRUE(quit(true, hooks));
  EXPECT_EQ(last_plots, 1);
  EXPECT_EQ(background_saves, 1);
}

}  // namespace curvidex_log_test
