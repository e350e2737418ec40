// The start and the reset of the program in this process, on the recording
// backend: the store sized from the settings in use, the log kept, the
// suite toolbar's data folder.
#include "curvidex_classic_program.h"
#include "curvidex_classic_modules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "curvidex_reflection_text_dialogs.h"
#include "curvidex_select_files_dialogs.h"
#include "korv_gui.h"
#include "korv_io_replace.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace curvidex_classic_program_test {

using namespace curvidex_classic;
namespace fs = std::filesystem;
namespace gui = korv::gui;

struct CurvidexProgram : ::testing::Test {
  korv::test::Scratch_Dir dir{"curvidex_program"};
  std::map<std::string, std::string> vars;
  void SetUp() override { gui::init_gui(gui::recording_backend("")); }
  void TearDown() override {
    gui::finish_gui();
    gui::callbacks_clear();
    gui::resource_use(gui::ResourceSet{});
  }
  Env_Lookup env() const {
    return [this](const char* name) {
      const auto it = vars.find(name);
      return it == vars.end() ? std::string() : it->second;
    };
  }
  // The settings folder dir/pvs holding the settings given; the program
  // started on it, its window built.
  fs::path started(Curvidex_Session& s, const std::string& settings) {
    const fs::path pvs = dir.path / "pvs";
    fs::create_directories(pvs);
    vars["CURVIDEX"] = pvs.string();
    korv::test::write_file((pvs / "curvidex.set").string(), settings);
    s.env = env();
    EXPECT_TRUE(curvidex_start(s, CURVIDEX_CLASSIC_RES));
    rw_main(s);
    return pvs;
  }
  static std::string dimensions(int patterns, int points) {
    return "[DIMENSIONS OF ARRAYS]\n Max_Patterns = " + std::to_string(patterns) + " ! n\n Max_Points = " +
           std::to_string(points) + " ! n\n Max_Refl = 900 ! n\n[OPTIONS]\nwrite_log_file=y\n";
  }
};

// A reset sizes the store and the work arrays again from the settings file
// in use, keeps the log of the run and writes curvidex.dir.
TEST_F(CurvidexProgram, ResetSizesTheStoreAgain) {
  const fs::path pvs = dir.path / "pvs";
  fs::create_directories(pvs);
  vars["CURVIDEX"] = pvs.string();
  korv::test::write_file((pvs / "curvidex.set").string(), dimensions(4, 300));
  Curvidex_Session s;
  s.env = env();
  ASSERT_TRUE(curvidex_start(s, CURVIDEX_CLASSIC_RES));
  rw_main(s);
  EXPECT_EQ(s.p.dims.Max_Patterns, 4);
  EXPECT_EQ(s.p.store.X.rows(), 300);
  EXPECT_EQ(s.p.work.tmp_X.size(), 300);
  s.p.state.dirs.data_dir = "/scans/";
  korv::test::write_file((pvs / "curvidex.set").string(), dimensions(6, 700));
  reinitialisation(s);
  EXPECT_EQ(s.p.dims.Max_Patterns, 6);
  EXPECT_EQ(s.p.store.X.rows(), 700);
  EXPECT_EQ(s.p.store.X.cols(), 6);
  EXPECT_EQ(s.p.work.tmp_X.size(), 700);  // the work arrays follow
  EXPECT_EQ(korv::test::read_file((pvs / "curvidex.dir").string()), "/scans/\n");
  EXPECT_TRUE(s.p.window.main_window_open);
  EXPECT_TRUE(s.p.state.dirs.log_enabled);
  // The banner of the start is still in the log: the reset does not remove it.
  EXPECT_NE(korv::test::read_file((pvs / "curvidex.log").string()).find("Curvidex      "), std::string::npos);
}

// A reset looks for the settings file again: the data folder it has just
// written into curvidex.dir wins when it holds one; a file chosen with Load
// a setting file is read by the reset that follows the choice only.
TEST_F(CurvidexProgram, ResetLooksForTheSettingsFileAgain) {
  Curvidex_Session s;
  const fs::path pvs = started(s, dimensions(4, 300));
  const fs::path data = dir.path / "data", other = dir.path / "other";
  fs::create_directories(data);
  fs::create_directories(other);
  korv::test::write_file((data / "curvidex.set").string(), dimensions(6, 700));
  korv::test::write_file((other / "mine.set").string(), dimensions(5, 500));
  struct Step {
    const char* what;
    const char* chosen;  // Load a setting file's choice, or ""
    std::string file;
    int patterns;
  } steps[] = {
      {"the data folder's", "", (data / "curvidex.set").string(), 6},
      {"the one chosen", "mine.set", (other / "mine.set").string(), 5},
      {"the data folder's again", "", (data / "curvidex.set").string(), 6},
  };
  EXPECT_EQ(s.p.dims.Max_Patterns, 4);
  s.p.state.dirs.data_dir = data.string() + "/";
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    if (*st.chosen) {
      ASSERT_TRUE(load_setting_file(
          s.p, [&](const std::string&, const std::string&) { return (other / st.chosen).string(); },
          [&s] { reinitialisation(s); }));
    } else {
      reinitialisation(s);
    }
    EXPECT_EQ(s.p.state.dirs.settings_file_name, st.file);
    EXPECT_EQ(s.p.dims.Max_Patterns, st.patterns);
    EXPECT_EQ(korv::test::read_file((pvs / "curvidex.dir").string()), data.string() + "/\n");
  }
}

// A reset closes the program's secondary windows (a text window, a result
// window) and keeps the main window and the log window.
TEST_F(CurvidexProgram, ResetClosesTheSecondaryWindowsButTheLog) {
  const fs::path pvs = dir.path / "pvs";
  fs::create_directories(pvs);
  vars["CURVIDEX"] = pvs.string();
  korv::test::write_file((pvs / "curvidex.set").string(), dimensions(4, 300));
  Curvidex_Session s;
  s.env = env();
  ASSERT_TRUE(curvidex_start(s, CURVIDEX_CLASSIC_RES));
  rw_main(s);
  write_log_file(s.p, "> a line");
  const int log_window = s.p.window.log_window;
  ASSERT_GE(log_window, 0);
  std::vector<int> others;
  for (const char* title : {"Help:", "INTEGRATION:"}) {
    gui::WindowLayout at{title, 10, 10, 300, 200, 0};
    others.push_back(gui::open_child_window(at));
    ASSERT_GE(others.back(), 0);
  }
  reinitialisation(s);
  for (const int id : others) {
    const gui::WindowRecord* w = gui::find_window(id);
    EXPECT_TRUE(w == nullptr || !w->open) << id;
  }
  const gui::WindowRecord* log = gui::find_window(log_window);
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->open);
  EXPECT_EQ(s.p.window.log_window, log_window);
  const gui::WindowRecord* main = gui::find_window(s.p.window.main_window);
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->open);
}

// A curvidex.dir that is there but cannot be opened (here a folder) ends the
// start with its box, naming the file and why; a missing one does not.
TEST_F(CurvidexProgram, UnopenableDirFileEndsTheStart) {
  const fs::path pvs = dir.path / "pvs";
  fs::create_directories(pvs);
  vars["CURVIDEX"] = pvs.string();
  korv::test::write_file((pvs / "curvidex.set").string(), dimensions(4, 300));
  {
    Curvidex_Session s;
    s.env = env();
    EXPECT_TRUE(curvidex_start(s, CURVIDEX_CLASSIC_RES));
    EXPECT_EQ(gui::recording_log().find("can not be open"), std::string::npos);
  }
  fs::create_directories(pvs / "curvidex.dir");
  Curvidex_Session s;
  s.env = env();
  EXPECT_FALSE(curvidex_start(s, CURVIDEX_CLASSIC_RES));
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find("Curvidex.dir file can not be open: please check the file properties !!"), std::string::npos)
      << log;
  EXPECT_NE(log.find((pvs / "curvidex.dir").string() + ": "), std::string::npos) << log;
  EXPECT_FALSE(s.p.window.main_window_open);
}

TEST_F(CurvidexProgram, DataFolderOfTheSuiteToolbar) {
  vars["HOME"] = dir.path.string();
  fs::create_directories(dir.path / ".pvs");
  curvidex_params p;
  p.state.dirs.data_dir = "/old/";
  get_tpv_working_directory(p, env());  // no tpv.set: unchanged
  EXPECT_EQ(p.state.dirs.data_dir, "/old/");
  korv::test::write_file((dir.path / ".pvs/tpv.set").string(), "[Folders]\n  LastDirectory = /data/run 7/\n");
  get_tpv_working_directory(p, env());
  EXPECT_EQ(p.state.dirs.data_dir, "/data/run 7/");
  // The folder is the text after the key's 15 characters, a separator
  // added where it has none; a key with nothing after it blanks the folder.
  // A file of any size is read up to its key.
  const std::string long_tail = "; " + std::string(1100000, 'x') + "\n";
  const struct {
    std::string line;
    const char* folder;
  } cases[] = {{"LastDirectory = /data/run 8\n", "/data/run 8/"},
               {"[Folders]\nxLastDirectory = /data/9/\n", "= /data/9/"},
               {"LastDirectory =    \n", ""},
               {"LastDirectory =\n", ""},
               {"LastDirectory = /data/big/\n" + long_tail, "/data/big/"}};
  for (const auto& c : cases) {
    p.state.dirs.data_dir = "/old/";
    korv::test::write_file((dir.path / ".pvs/tpv.set").string(), c.line);
    get_tpv_working_directory(p, env());
    EXPECT_EQ(p.state.dirs.data_dir, c.folder) << c.line;
  }
}

// The toolbar's folder is followed by a reset only, with the option as the
// settings held it before the reset: the start keeps curvidex.dir's folder.
TEST_F(CurvidexProgram, ToolbarFolderFollowedOnAResetOnly) {
  fs::create_directories(dir.path / "pvs");
  fs::create_directories(dir.path / ".pvs");
  vars["HOME"] = dir.path.string();
  korv::test::write_file((dir.path / "pvs" / "curvidex.dir").string(), "/scans/\n");
  korv::test::write_file((dir.path / ".pvs/tpv.set").string(), "  LastDirectory = /toolbar/run 7/\n");
  Curvidex_Session s;
  const fs::path pvs = started(s, dimensions(4, 300) + "follow_tpv_folder=y\n");
  ASSERT_TRUE(s.settings.follow_tpv_folder);
  EXPECT_EQ(s.p.state.dirs.data_dir, "/scans/");
  // The option switched off in the file: this reset still follows it.
  korv::test::write_file((pvs / "curvidex.set").string(), dimensions(4, 300));
  reinitialisation(s);
  EXPECT_EQ(s.p.state.dirs.data_dir, "/toolbar/run 7/");
  EXPECT_FALSE(s.settings.follow_tpv_folder);
  reinitialisation(s);  // the folder written by the last reset comes back
  EXPECT_EQ(s.p.state.dirs.data_dir, "/toolbar/run 7/");
}

// curvidex.dir gives the data folder whatever its size.
TEST_F(CurvidexProgram, ALongDirectoryFileGivesItsFolder) {
  fs::create_directories(dir.path / "pvs");
  korv::test::write_file((dir.path / "pvs" / "curvidex.dir").string(),
                         "/scans/big/\nsample.xy\n   1\n" + std::string(1100000, ' ') + "\n");
  Curvidex_Session s;
  started(s, dimensions(4, 300));
  EXPECT_EQ(s.p.state.dirs.data_dir, "/scans/big/");
  EXPECT_EQ(s.p.state.dirs.last_data_file, "sample.xy");
}

// A plot file read over a plot whose (hkl) labels are on (a reflections
// file gave them): its "DATA: X Y COMM" block switches them off, a TEXT
// block or a block of points alone leaves them on.
TEST_F(CurvidexProgram, CommentBlockOfAPlotFileSwitchesTheLabelsOff) {
  const std::string refl = (dir.path / "refl.txt").string(), cgf = (dir.path / "over.cgf").string();
  korv::test::write_file(refl, "! reflections\n 30.00 (1 1 0)\n 50.00 (2 0 0)\n");
  const struct {
    const char* block;
    bool labels;
  } cases[] = {{"#   DATA: X Y COMM\n 30.0 10.0     (1 1 0)\n 50.0 20.0     (2 0 0)\n", false},
               {"#   DATA: X Y TEXT\n 30.0 10.0     (1 1 0)\n 50.0 20.0     (2 0 0)\n", true},
               {"#   DATA: X Y \n 30.0 10.0\n 50.0 20.0\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    gui::init_gui(gui::recording_backend("file " + refl + "\n"));
    Curvidex_Session s;
    s.routines = installed_routines();
    started(s, dimensions(4, 300));
    curvidex_params& p = s.p;
    p.state.selection.nb_patterns = p.state.selection.nb_files_on_screen = 1;
    for (int i = 1; i <= 3; ++i) p.store.X(i, 1) = 20.0f * i, p.store.Y(i, 1) = 100.0f;
    p.store.nombre_de_points(1) = 3;
    p.store.trace_pattern(1) = 1;
    EXPECT_TRUE(rw_control(s, 800));
    ASSERT_TRUE(p.state.drawing.hkl_texts);
    korv::test::write_file(cgf, "# >>>>>>>> PATTERN #:      1\n#  NUMBER OF POINTS :      2\n" + std::string(c.block) +
                                    "# END OF FILE\n");
    p.state.files.input_file_name = cgf;
    s.routines.readers.lecture_fichier_cgf(p, "CGF");
    ASSERT_TRUE(p.state.command.read_ok);
    EXPECT_EQ(p.state.drawing.hkl_texts, c.labels);
  }
}

// Open a data file (and Open a raw data file) with no pattern loaded adds
// to the empty store: no reset, so a text window opened before stays.
TEST_F(CurvidexProgram, OpeningTheFirstPatternResetsNothing) {
  Curvidex_Session s;
  started(s, dimensions(4, 300));
  ASSERT_EQ(s.p.state.selection.nb_patterns, 0);
  for (const int code : {101, 102}) {
    SCOPED_TRACE(code);
    gui::WindowLayout at{"Help:", 10, 10, 300, 200, 0};
    const int help = gui::open_child_window(at);
    ASSERT_GE(help, 0);
    EXPECT_TRUE(rw_control(s, code));  // the format dialog is cancelled
    const gui::WindowRecord* w = gui::find_window(help);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->open);
    gui::close_child_window(help);
  }
}

// REDO after a refinement that wrote a .new control file: the .new replaces
// the .pcr (no copy of the old one is kept); then the command runs again.
TEST_F(CurvidexProgram, RedoCopiesTheNewControlFileAndKeepsTheOld) {
  Curvidex_Session s;
  s.settings.copy_new_to_pcr_box = false;
  const std::string pcr = (dir.path / "job.pcr").string(), ran = (dir.path / "ran").string();
  korv::test::write_file(pcr, "old\n");
  korv::test::write_file((dir.path / "job.new").string(), "refined\n");
  Command_State& c = s.p.state.command;
  c.redo_command = "touch \"'" + ran + "'\"";
  c.redo_copy_new = true;
  s.p.state.files.pcr_file_name = pcr;
  EXPECT_TRUE(rw_control(s, 2023));
  EXPECT_EQ(korv::test::read_file(pcr), "refined\n");
  EXPECT_FALSE(fs::exists(dir.path / "job.pcr.bak"));
  EXPECT_FALSE(fs::exists(ran));  // the apostrophes are the program's, no shell's: the name holds them
  c.redo_command = "touch \"" + ran + "\"";  // double quotes group a name with blanks
  c.redo_copy_new = false;
  EXPECT_TRUE(rw_control(s, 2023));  // waits for the program
  EXPECT_TRUE(fs::exists(ran));
  EXPECT_EQ(korv::test::read_file(pcr), "refined\n");
}

// The same REDO on a full disk: the copy fails and leaves the control file
// whole, byte for byte, and the command runs on it.
TEST_F(CurvidexProgram, RedoOnAFullDiskKeepsTheControlFileWhole) {
  Curvidex_Session s;
  s.settings.copy_new_to_pcr_box = false;
  const std::string pcr = (dir.path / "job.pcr").string(), ran = (dir.path / "ran").string();
  const std::string old = "! my comment\nold\n", refined = std::string(400, 'r') + "\n";
  korv::test::write_file(pcr, old);
  korv::test::write_file((dir.path / "job.new").string(), refined);
  Command_State& c = s.p.state.command;
  c.redo_command = "touch \"" + ran + "\"";
  c.redo_copy_new = true;
  c.redo_no_wait = false;
  s.p.state.files.pcr_file_name = pcr;
  korv::io::set_write_fault(100);  // the refined control file does not fit
  EXPECT_TRUE(rw_control(s, 2023));
  korv::io::set_write_fault(-1);
  EXPECT_EQ(korv::test::read_file(pcr), old);
  EXPECT_FALSE(fs::exists(dir.path / "job.pcr.bak"));
  EXPECT_TRUE(fs::exists(ran));
}

int redraws = 0;
void count_redraw(curvidex_params&, const char* mode) { redraws += std::string(mode) == "plot"; }

// The plot's toggles: the flag flips, the log line says the new state, the
// plot is drawn again; twice gives the start back.
TEST_F(CurvidexProgram, PlotToggles) {
  Curvidex_Session s;
  s.routines.modules.dessin = count_redraw;
  s.p.state.dirs.log_enabled = true;
  s.p.state.dirs.log_file_name = (dir.path / "toggles.log").string();
  struct Case {
    int code;
    bool (*flag)(Curvidex_Session&);
    const char* log_after_first;
  };
  const Case cases[] = {
      {209, [](Curvidex_Session& q) { return q.p.state.drawing.plot_hidden_parts; }, "> Don't plot hidden parts"},
      {211, [](Curvidex_Session& q) { return q.p.state.drawing.ascending_order; },
       "> Change plot order: => negative order"},
      {213, [](Curvidex_Session& q) { return q.p.state.selection.error_bars; }, "> Plot error barrs"},
      {704, [](Curvidex_Session& q) { return q.p.state.drawing.plot_in_excluded_regions; },
       "> Don't plot in excluded regions"},
      {707, [](Curvidex_Session& q) { return q.p.state.drawing.equi_f2_line; }, "> Don't plot the y = x line"},
      {803, [](Curvidex_Session& q) { return q.p.state.drawing.write_filenames; },
       "> Don't write files names on screen"},
      {807, [](Curvidex_Session& q) { return q.settings.write_negative_y_graduations; },
       "> Don't write Y negative graduations"},
  };
  for (const Case& c : cases) {
    redraws = 0;
    fs::remove(s.p.state.dirs.log_file_name);
    const bool start = c.flag(s);
    EXPECT_TRUE(rw_control(s, c.code));
    EXPECT_NE(c.flag(s), start) << c.code;
    EXPECT_EQ(korv::test::read_file(s.p.state.dirs.log_file_name), std::string(" \n") + c.log_after_first + "\n")
        << c.code;
    EXPECT_TRUE(rw_control(s, c.code));
    EXPECT_EQ(c.flag(s), start) << c.code;
    EXPECT_EQ(redraws, 2) << c.code;
  }
  EXPECT_TRUE(rw_control(s, 213));
  EXPECT_EQ(s.p.window.menu_item_state.at(213), 8);

  // The frame width buttons stop at 0.8 and 0.2.
  s.p.state.selection.nb_files_on_screen = 1;
  s.settings.frame_width = 0.795f;
  redraws = 0;
  EXPECT_TRUE(rw_control(s, 214));
  EXPECT_FLOAT_EQ(s.settings.frame_width, 0.8f);
  EXPECT_TRUE(rw_control(s, 214));
  EXPECT_FLOAT_EQ(s.settings.frame_width, 0.8f);
  s.settings.frame_width = 0.205f;
  EXPECT_TRUE(rw_control(s, 215));
  EXPECT_FLOAT_EQ(s.settings.frame_width, 0.2f);
  EXPECT_EQ(redraws, 3);
}

// Filename (ON/OFF) sets the user's copy of the switch, the one a profile
// plot is redrawn with, to the new state, whatever the copy held before.
TEST_F(CurvidexProgram, FileNamesToggleSetsTheProfilePlotSwitch) {
  const struct {
    bool names, prf_copy;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.names) + " " + std::to_string(c.prf_copy));
    Curvidex_Session s;
    s.routines.modules.dessin = count_redraw;
    s.p.state.drawing.write_filenames = c.names;
    s.settings.write_prf_file_names = c.prf_copy;
    EXPECT_TRUE(rw_control(s, 803));
    EXPECT_EQ(s.p.state.drawing.write_filenames, !c.names);
    EXPECT_EQ(s.settings.write_prf_file_names, !c.names);
    EXPECT_EQ(s.p.window.menu_item_state.at(803), c.names ? 0 : gui::menu_checked);
    EXPECT_TRUE(rw_control(s, 803));
    EXPECT_EQ(s.settings.write_prf_file_names, c.names);
  }
}

// 2theta data to Q (Q = 4 pi sin(theta) / lambda) and Q again: each time
// the plot is drawn and the reflection list, a 2theta list, is greyed.
// Data of no declared kind are converted as 2theta data.
TEST_F(CurvidexProgram, XSpaceCommandsConvertRedrawAndGreyTheReflectionList) {
  for (const bool declared : {true, false}) {
    Curvidex_Session s;
    s.routines = installed_routines();
    started(s, dimensions(5, 20));
    s.routines.modules.dessin = count_redraw;
    // The menu routines draw through the program's own session.
    const auto kept_dessin = session().routines.modules.dessin;
    session().routines.modules.dessin = count_redraw;
    curvidex_params& p = s.p;
    p.state.selection.nb_patterns = 1;
    p.state.selection.nb_files_on_screen = 1;
    const float tt[] = {30.0f, 60.0f, 90.0f};
    for (int i = 1; i <= 3; ++i) {
      p.store.X(i, 1) = tt[i - 1];
      p.store.Y(i, 1) = 10.0f * i;
    }
    p.store.nombre_de_points(1) = 3;
    p.store.trace_pattern(1) = 1;
    p.store.wavelength(1) = 1.540598f;
    p.state.x.x_space = 1;
    p.state.x.two_theta_data = declared;
    p.state.modes.peak_list_active = true;
    // The data-file information window open: it follows the space.
    EXPECT_TRUE(rw_control(s, 116));
    const int infos = p.plot.file_infos_window;
    ASSERT_NE(gui::find_window(infos), nullptr);
    redraws = 0;
    for (int press = 1; press <= 2; ++press) {
      p.window.menu_item_state[802] = 0;
      EXPECT_TRUE(rw_control(s, 503));
      EXPECT_EQ(p.state.x.x_space, 2) << declared << press;
      // 2theta 90 at 1.540598 A: 4 pi sin 45 / 1.540598 = 5.76774
      EXPECT_NEAR(p.store.X(3, 1), 4.0 * M_PI * std::sqrt(0.5) / 1.540598, 2e-5) << declared << press;
      EXPECT_EQ(p.window.menu_item_state.at(802) & gui::menu_greyed, gui::menu_greyed) << declared << press;
      EXPECT_EQ(redraws, press) << declared;
      ASSERT_NE(gui::find_window(infos), nullptr);
      EXPECT_EQ(gui::find_window(infos)->title, "Constant wavelength data: plot in Q(A-1) space") << declared << press;
    }
    // Back to 2theta: 2theta 90 again, the window says so.
    EXPECT_TRUE(rw_control(s, 502));
    EXPECT_EQ(p.state.x.x_space, 1);
    EXPECT_NEAR(p.store.X(3, 1), 90.0, 1e-3);
    ASSERT_NE(gui::find_window(infos), nullptr);
    EXPECT_EQ(gui::find_window(infos)->title, "Constant wavelength data: plot in 2theta (deg.) space:") << declared;
    session().routines.modules.dessin = kept_dessin;
  }
}

// Text colours and fonts from the choosers; a cancel keeps what was there.
TEST_F(CurvidexProgram, TextColoursAndFonts) {
  gui::init_gui(gui::recording_backend("colour 10 20 30\nanswer cancel\nfont \"DejaVu Sans\" 18 3\nanswer cancel\n"));
  gui::open_main_window(gui::WindowLayout{"Main", 0, 0, 800, 600, 0});
  Curvidex_Session s;
  s.p.state.dirs.log_enabled = true;
  s.p.state.dirs.log_file_name = (dir.path / "text.log").string();
  const int y_colour = s.settings.y_legend_colour;
  EXPECT_TRUE(rw_control(s, 809));
  EXPECT_EQ(s.settings.x_legend_colour, 10 + 256 * 20 + 65536 * 30);
  EXPECT_TRUE(rw_control(s, 810));
  EXPECT_EQ(s.settings.y_legend_colour, y_colour);
  s.settings.main_title_font.rotation = 15.0f;
  EXPECT_TRUE(rw_control(s, 814));
  const Text_Font& f = s.settings.main_title_font;
  EXPECT_EQ(f.typeface, "DejaVu Sans");
  EXPECT_EQ(f.size, 18);
  EXPECT_TRUE(f.bold);
  EXPECT_TRUE(f.italic);
  EXPECT_FALSE(f.underline);
  EXPECT_FLOAT_EQ(f.rotation, 15.0f);
  const Text_Font before = s.settings.hkl_font;
  EXPECT_TRUE(rw_control(s, 820));
  EXPECT_EQ(s.settings.hkl_font, before);
  const std::string logged = korv::test::read_file(s.p.state.dirs.log_file_name);
  const std::string head = " > Select X legend color:   1971210\n \n> Select Y legend color:\n > Select main legend font: ";
  ASSERT_EQ(logged.substr(0, head.size()), head) << logged;
  // The font chosen as the kit's number in nine places: the chosen face,
  // size and style at the title's rotation.
  const std::string number = logged.substr(head.size());
  ASSERT_EQ(number.size(), 10u) << logged;
  EXPECT_EQ(number.back(), '\n');
  EXPECT_EQ(number.find_first_not_of(" 0123456789"), 9u) << number;
  gui::FontData chosen;
  ASSERT_TRUE(gui::font_data(std::stoi(number), chosen)) << number;
  EXPECT_EQ(chosen.face, "DejaVu Sans");
  EXPECT_EQ(chosen.points, 18);
  EXPECT_TRUE(chosen.bold && chosen.italic && !chosen.underline);
  EXPECT_FLOAT_EQ(chosen.escapement, 15.0f);
}

// The font block of a settings file whose dialog font is face at points
// with the marks given as "T" or "F" for italic, underline, strikeout and
// bold (the others as the program's defaults).
std::string font_block(const std::string& face, int points, const char* marks = "FFFF") {
  const char* labels[] = {" main title   :", " X legend     :", " Y legend     :", " X graduations:",
                          " Y graduations:", " file name    :", " (hkl) indices:", " dialog boxes :"};
  std::string b = "[TEXT FONTS]    Typeface               point     italic  underline  strikeout       bold\n";
  for (int k = 0; k < 8; ++k) {
    char line[128];
    const bool dialogs = k == 7;
    std::snprintf(line, sizeof line, "%s  %-20s     %3d          %c          %c          %c          %c\n", labels[k],
                  dialogs ? face.c_str() : "Times New Roman", dialogs ? points : 12, dialogs ? marks[0] : 'F',
                  dialogs ? marks[1] : 'F', dialogs ? marks[2] : 'F', dialogs ? marks[3] : 'F');
    b += line;
  }
  return b;
}

// Every dialog of the program is in the dialog font of the settings, its
// face, points and italic, underline, strikeout and bold marks: those of the
// resource file and those the dialogs build; a reset that reads another
// settings file takes its dialog font.
TEST_F(CurvidexProgram, DialogsInTheSettingsDialogFont) {
  Curvidex_Session s;
  const fs::path pvs = started(s, dimensions(4, 300) + font_block("DejaVu Sans", 10, "TFTF"));
  const auto all_in = [](const std::string& face, int points, const char* marks) {
    const gui::ResourceSet& set = gui::resource_set();
    EXPECT_GT(set.dialogs.size(), 40u);
    for (const auto& [id, d] : set.dialogs) {
      SCOPED_TRACE(id);
      EXPECT_EQ(d.font, face);
      EXPECT_EQ(d.font_size, points);
      EXPECT_EQ(d.italic, marks[0] == 'T');
      EXPECT_EQ(d.underline, marks[1] == 'T');
      EXPECT_EQ(d.strikeout, marks[2] == 'T');
      EXPECT_EQ(d.bold, marks[3] == 'T');
    }
  };
  all_in("DejaVu Sans", 10, "TFTF");
  const gui::DialogRecord phases = phase_text_record(s.p, 2);
  EXPECT_EQ(phases.font, "DejaVu Sans");
  EXPECT_EQ(phases.font_size, 10);
  EXPECT_TRUE(phases.italic && !phases.underline && phases.strikeout);
  korv::test::write_file((pvs / "curvidex.set").string(),
                         dimensions(4, 300) + font_block("Liberation Serif", 14, "FTFT"));
  reinitialisation(s);
  all_in("Liberation Serif", 14, "FTFT");
  const gui::DialogRecord files = select_files_record(s.p, 3);
  EXPECT_EQ(files.font, "Liberation Serif");
  EXPECT_TRUE(!files.italic && files.underline && !files.strikeout && files.bold);
  // A blank face gives the dialogs back to the kit's font, without marks.
  korv::test::write_file((pvs / "curvidex.set").string(), dimensions(4, 300) + font_block("", 14, "TTTT"));
  reinitialisation(s);
  all_in("", 0, "FFFF");
}

// Each colour or font command asks in a chooser of its own title; a cancel
// changes no colour and no font.
TEST_F(CurvidexProgram, ColourAndFontChoosersCarryTheTitlesOfTheirCommands) {
  const struct {
    int code;
    const char* title;
  } commands[] = {
      {217, "Select color for excluded regions:"},    {312, "Select color for background:"},
      {313, "Select color for background text:"},     {314, "Select color for plot area:"},
      {315, "Select color for the plot frame:"},      {808, "Select color for main legend text:"},
      {809, "Select color for X legend text:"},       {810, "Select color for Y legend text:"},
      {811, "Select color for X graduations text:"},  {812, "Select color forY graduations text:"},
      {813, "Select color for (hkl) indices:"},       {814, "Select a font for the title: "},
      {815, "Select a font for X legend text: "},     {816, "Select a font for the Y legend text: "},
      {817, "Select a font for X graduations: "},     {818, "Select a font for Y graduations: "},
      {819, "Select a font for file names: "},        {820, "Select a font for (hkl) indices: "},
  };
  std::string script;
  for (size_t k = 0; k < std::size(commands); ++k) script += "answer cancel\n";
  gui::init_gui(gui::recording_backend(script));
  gui::open_main_window(gui::WindowLayout{"Main", 0, 0, 800, 600, 0});
  Curvidex_Session s;
  const Plot_Settings_Type before = s.settings;
  size_t at = 0;
  for (const auto& c : commands) {
    SCOPED_TRACE(c.code);
    EXPECT_TRUE(rw_control(s, c.code));
    const std::string log = gui::recording_log();
    const size_t dialog = log.find(c.code < 814 ? "colour-dialog " : "font-dialog ", at);
    ASSERT_NE(dialog, std::string::npos) << log;
    const std::string line = log.substr(dialog, log.find('\n', dialog) - dialog);
    EXPECT_NE(line.find(std::string(" title=\"") + c.title + "\""), std::string::npos) << line;
    at = dialog + 1;
  }
  EXPECT_EQ(s.settings.excluded_region_colour, before.excluded_region_colour);
  EXPECT_EQ(s.settings.hkl_colour, before.hkl_colour);
  EXPECT_EQ(s.settings.file_name_font, before.file_name_font);
  EXPECT_EQ(s.settings.hkl_font, before.hkl_font);
}

std::vector<std::string> reads;
void profile_stand_in(curvidex_params& p) {
  reads.push_back("profile " + std::to_string(p.state.command.format_code) + " " + p.state.files.input_file_name);
  p.state.command.read_ok = true;
}
void mic_stand_in(curvidex_params& p) {
  reads.push_back("mic " + std::to_string(p.state.command.format_code) + " " + p.state.files.input_file_name);
  p.state.command.read_ok = true;
}
void cgf_stand_in(curvidex_params& p, const char* mode) {
  reads.push_back(std::string("cgf ") + mode + " " + p.state.files.current_file_name);
  p.state.command.read_ok = false;
}

// The open commands hand the chosen file to their readers with its code.
TEST_F(CurvidexProgram, OpenCommandsReachTheirReaders) {
  const std::string prf = (dir.path / "run.prf").string(), whp = (dir.path / "a.whp").string(),
                    tpl = (dir.path / "t.tpl").string();
  for (const std::string& f : {prf, whp, tpl}) korv::test::write_file(f, "1\n");
  gui::init_gui(gui::recording_backend("file " + prf + "\nfile " + whp + "\nfile " + tpl + "\n"));
  const fs::path pvs = dir.path / "pvs";
  fs::create_directories(pvs);
  vars["CURVIDEX"] = pvs.string();
  Curvidex_Session s;
  s.env = env();
  s.routines.readers.lecture_rietveld_file = profile_stand_in;
  s.routines.readers.lecture_mic_file = mic_stand_in;
  s.routines.readers.lecture_fichier_cgf = cgf_stand_in;
  s.routines.modules.dessin = count_redraw;
  ASSERT_TRUE(curvidex_start(s, CURVIDEX_CLASSIC_RES));
  rw_main(s);
  reads.clear();
  redraws = 0;
  EXPECT_TRUE(rw_control(s, 2017));
  EXPECT_TRUE(s.p.state.kind.prf_file);
  EXPECT_TRUE(rw_control(s, 106));
  EXPECT_TRUE(s.p.state.kind.whp_plot && s.p.state.kind.microstructure_plot);
  EXPECT_TRUE(rw_control(s, 709));
  EXPECT_EQ(reads, (std::vector<std::string>{"profile 101 " + prf, "mic 202 " + whp, "cgf TPL " + tpl}));
  EXPECT_EQ(redraws, 2);  // the template that did not read draws nothing
  EXPECT_EQ(s.p.state.dirs.data_dir, dir.path.string() + "/");
}

// A numbered series takes its number and extension from the file's own
// name: a "_" or "." in a folder's name does not count.
TEST_F(CurvidexProgram, SeriesNamesComeFromTheFilePart) {
  const std::string d = dir.path.string() + "/a_b.c";
  fs::create_directories(d);
  gui::init_gui(gui::recording_backend("answer ok\nanswer ok\nanswer ok\n"));
  Curvidex_Session s;
  s.routines.readers.lecture_rietveld_file = profile_stand_in;
  ASSERT_TRUE(curvidex_start(s, CURVIDEX_CLASSIC_RES));
  const struct {
    const char *shown, *previous;
  } cases[] = {
      {"run_3.prf", "run_2.prf"},
      {"run.prf", "2.prf"},
      {"run_3", "run_2"},
      {"x.y_3.dat", "x.y_2.dat"},
  };
  for (const auto& c : cases) {
    korv::test::write_file(d + "/" + c.previous, "1\n");
    reads.clear();
    Sequential_State& q = s.p.state.seq;
    s.p.store.data_file_features(1).full_path = d + "/" + c.shown;
    q.prf_series = true;
    q.prf_count = q.prf_index = 3;
    EXPECT_TRUE(rw_control(s, 2015));
    EXPECT_EQ(reads, std::vector<std::string>{"profile 101 " + d + "/" + c.previous}) << c.shown;
  }
}

// The previous and next profile files of a numbered series and of the data
// folder's list; the list survives the reset that each load makes.
TEST_F(CurvidexProgram, BrowsingProfileFiles) {
  const std::string d = dir.path.string();
  for (const char* f : {"run_2.prf", "run_3.prf", "b.prf"}) korv::test::write_file(d + "/" + f, "1\n");
  gui::init_gui(gui::recording_backend("answer ok\n"));
  Curvidex_Session s;
  s.routines.readers.lecture_rietveld_file = profile_stand_in;
  ASSERT_TRUE(curvidex_start(s, CURVIDEX_CLASSIC_RES));
  reads.clear();
  Sequential_State& q = s.p.state.seq;
  s.p.store.data_file_features(1).full_path = d + "/run_3.prf";
  q.prf_series = true;
  q.prf_count = q.prf_index = 3;
  EXPECT_TRUE(rw_control(s, 2016));  // already the last
  EXPECT_TRUE(reads.empty());
  EXPECT_TRUE(rw_control(s, 2015));
  EXPECT_EQ(reads, std::vector<std::string>{"profile 101 " + d + "/run_2.prf"});
  EXPECT_EQ(s.p.state.seq.prf_index, 2);
  EXPECT_TRUE(s.p.state.seq.prf_series);
  EXPECT_EQ(s.p.state.seq.prf_count, 3);
  // The reset cleared the store: the series' name came from before it.
  s.p.store.data_file_features(1).full_path = d + "/run_2.prf";
  s.p.state.selection.nb_patterns = 4;
  EXPECT_TRUE(rw_control(s, 2015));  // run_1.prf is not there: the reset, then the box; no read
  EXPECT_EQ(reads.size(), 1u);
  EXPECT_EQ(s.p.state.seq.prf_index, 1);
  EXPECT_EQ(s.p.state.selection.nb_patterns, 0);

  Sequential_State& r = s.p.state.seq;
  r.prf_series = false;
  r.prf_folder_list = true;
  r.prf_folder_files = {d + "/a.prf", d + "/b.prf"};
  r.prf_folder_count = 2;
  r.prf_index = 1;
  s.settings.default_profile_format = 102;
  EXPECT_TRUE(rw_control(s, 2016));
  EXPECT_EQ(reads.back(), "profile 102 " + d + "/b.prf");
  EXPECT_TRUE(s.p.state.kind.jana_prf_file);
  EXPECT_EQ(s.p.state.seq.prf_folder_files.size(), 2u);
  // The previous file, of a series or of the folder, is a refinement
  // profile whatever the settings' format.
  r.prf_folder_list = false;
  r.prf_series = true;
  r.prf_count = 3, r.prf_index = 3;
  s.p.store.data_file_features(1).full_path = d + "/run_3.prf";
  s.settings.default_profile_format = 102;  // the reset read the settings again
  EXPECT_TRUE(rw_control(s, 2015));
  EXPECT_EQ(reads.back(), "profile 101 " + d + "/run_2.prf");
  r.prf_series = false;
  r.prf_folder_list = true;
  r.prf_folder_files = {d + "/b.prf", d + "/run_2.prf"};
  r.prf_folder_count = 2;
  r.prf_index = 2;
  s.settings.default_profile_format = 102;
  EXPECT_TRUE(rw_control(s, 2015));
  EXPECT_EQ(reads.back(), "profile 101 " + d + "/b.prf");
}

}  // namespace curvidex_classic_program_test
