// The windowed program on the recording backend: start-up (settings
// directory, window size, working directory), the menu's Load, Run, modes
// and editor, the plot's mouse, and the runs on recording stages.  Each
// flow runs with its own HOME and compares its log with a golden file
// (dates, times and the scratch directory masked).
#include "refine_main_window.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "korv_gui.h"
#include "korv_io_replace.h"
#include "korv_os.h"
#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_job_selection.h"
#include "refine_messages.h"
#include "refine_run_plot.h"
#include "refine_sequential.h"
#include "refine_shell_state.h"

namespace refine_main_window_test {

using namespace refine;
namespace fs = std::filesystem;
namespace gui = korv::gui;
using korv::test::read_file;
using korv::test::write_file;
using korv::trimmed;
using Lines = std::vector<std::string>;

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

const char* pcr = "COMM flow job\n!Job Npr Nph\n   0   5   1\n";

class MainWindow : public ::testing::Test {
 protected:
  fs::path start_, dir_, home_;
  std::string saved_home_, saved_suite_;
  Lines calls_;                           // stage calls
  std::vector<std::vector<std::string>> started_;  // editor starts
  bool start_fails_ = false;
  std::string stop_on_;                   // data file whose run stops
  std::vector<float> x_, obs_, calc_;
  Plot_Pattern plot_;

  void SetUp() override {
    start_ = fs::current_path();
    dir_ = start_ / (std::string("mw_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    home_ = dir_ / "home";
    fs::create_directories(home_);
    fs::create_directories(dir_ / "work");
    fs::current_path(dir_ / "work");
    saved_home_ = korv::os::get_environment("HOME");
    korv::os::set_environment("HOME", home_.string());
    // The suite directory holds the dimensions file.
    saved_suite_ = korv::os::get_environment("PRAVELIN");
    korv::os::set_environment("PRAVELIN", home_.string());
    korv::set_text(Control_File_Code, "");
    Multi_Pattern_Job = false;
    Pattern_Suffix_On = false;
    Sequential_Mode = 0;
    for (int i = 0; i <= 20; ++i) {
      x_.push_back(20.0f + 0.5f * static_cast<float>(i));
      obs_.push_back(i == 10 ? 900.0f : 100.0f);
      calc_.push_back(i == 10 ? 880.0f : 102.0f);
    }
    plot_.x = x_;
    plot_.y_obs = obs_;
    plot_.y_calc = calc_;
    plot_.Lower = 20.0f;
    plot_.Upper = 30.0f;
    plot_.Data_File = "job.dat";
    plot_.Cycle = 3;
    plot_.Chi2 = 1.25f;
    Plot_Source = [this]() -> const Plot_Pattern* { return &plot_; };
    Plot_Initialised = false;
  }
  void TearDown() override {
    if (gui::gui_state().started) gui::finish_gui();
    korv::os::set_environment("HOME", saved_home_);
    if (saved_suite_.empty())
      korv::os::unset_environment("PRAVELIN");
    else
      korv::os::set_environment("PRAVELIN", saved_suite_);
    Plot_Source = nullptr;
    Text_Pane = Plot_Pane = -1;
    fs::current_path(start_);
  }

  Run_Stages stages() {
    Run_Stages s = Stub_Run_Stages();
    s.Read_Control_File = [this](std::optional<int>) {
      const std::string data = std::string(trimmed(Shell_Data_File_Name(1))) + std::string(trimmed(Shell_Data_File_Ext(1)));
      calls_.push_back(std::string(trimmed(Control_File_Code)) + " " + data);
      gui::recording_note("stage read " + std::string(trimmed(Control_File_Code)) + " " + data);
      if (!stop_on_.empty() && data == stop_on_) Stop_Warning_Box(" Error in the PCR file", 1);
    };
    return s;
  }
  Process_Starter starter() {
    return [this](const std::vector<std::string>& a) {
      started_.push_back(a);
      korv::os::ProcessResult r;
      r.started = !start_fails_;
      if (start_fails_) r.error = "no such program";
      return r;
    };
  }

  // Runs the program on a script; the log with the volatile parts masked.
  std::string run(const std::string& script, const std::vector<std::string>& args, int status = 0) {
    gui::init_gui(gui::recording_backend(script));
    EXPECT_EQ(Main_Window_Program(args, stages(), starter()), status);
    gui::finish_gui();
    return mask(gui::recording_log());
  }
  std::string mask(const std::string& log) const {
    std::istringstream in(log);
    std::string line, out;
    const std::string d = dir_.string();
    while (std::getline(in, line)) {
      for (std::size_t p; (p = line.find(d)) != std::string::npos;) line.replace(p, d.size(), "<dir>");
      if (line.find("Date:") != std::string::npos || line.find("CPU Time") != std::string::npos ||
          line.find("minutes") != std::string::npos) {
        // Keep the text positions: only the digits of the quoted text change.
        const std::size_t q = line.find('"');
        for (std::size_t i = q == std::string::npos ? 0 : q; i < line.size(); ++i)
          if (std::isdigit(static_cast<unsigned char>(line[i]))) line[i] = '#';
      }
      out += line + "\n";
    }
    return out;
  }
  void expect_golden(const std::string& log, const std::string& name) {
    const std::string path = std::string(KORV_TEST_DATA_DIR) + "/" + name;
    if (std::getenv("KORV_WRITE_GOLDEN")) write_file(path, log);
    const std::string golden = read_file(path);
    ASSERT_FALSE(golden.empty()) << path;
    std::istringstream a(log), b(golden);
    std::string la, lb;
    for (int n = 1;; ++n) {
      const bool ga = static_cast<bool>(std::getline(a, la));
      const bool gb = static_cast<bool>(std::getline(b, lb));
      if (!ga && !gb) break;
      ASSERT_EQ(la, lb) << name << " line " << n;
    }
  }
};

TEST_F(MainWindow, StartWithoutArgumentsOrDirectoryFile) {
  // the stop box of the run ends the program once it is answered (status 1)
  const std::string log = run("menu 40007\ndown 1 500 300 @2\nup 1 600 400 @2\nmenu 40003\nanswer ok\n", {}, 1);
  expect_golden(log, "wpv2k_start_empty.golden");
  // The window takes 0.7 of the 1280 x 1024 screen.
  EXPECT_NE(log.find("size 896x717"), std::string::npos);
  EXPECT_TRUE(fs::exists(home_ / ".pravelin_dir"));
  EXPECT_EQ(fs::current_path(), dir_ / "work");
  EXPECT_TRUE(started_.empty());  // "Edit PCR" without a job does nothing
  // "Run" without a job runs the blank code: the directory file is written
  // with the blank directory and code, the control file ".pcr" does not
  // open and the run driver's stop box says so; the reader is never reached.
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(log.find("No job is loaded"), std::string::npos);
  EXPECT_NE(log.find("Stop/Warning Box"), std::string::npos);
  EXPECT_NE(log.find(".pcr"), std::string::npos);
  EXPECT_EQ(read_file((home_ / ".pravelin_dir").string()), "\n\n");
}

TEST_F(MainWindow, StartRestoresDirectoryAndSize) {
  fs::create_directories(dir_ / "last");
  write_file((home_ / ".pravelin_dir").string(), (dir_ / "last").string() + "\nold\n");
  write_file((home_ / "pravelin.dim").string(), "max_points = 9\n  shorten = 0.9  \nshorten=0.5\n");
  const std::string log = run("close\n", {});
  EXPECT_NE(log.find("size 1152x922"), std::string::npos);
  EXPECT_EQ(fs::current_path(), dir_ / "last");
  EXPECT_EQ(trimmed(Working_Dir), (dir_ / "last").string() + "/");
  // Rewritten at exit with the directory and the (blank) code.
  EXPECT_EQ(read_file((home_ / ".pravelin_dir").string()), (dir_ / "last").string() + "/\n\n");
  // A "shorten" line without "=": 0.7.
  write_file((home_ / "pravelin.dim").string(), "shorten 0.9\n");
  EXPECT_FLOAT_EQ(Read_Shorten((home_ / "pravelin.dim").string()), 0.7f);
  write_file((home_ / "pravelin.dim").string(), "shorten = abc\n");
  EXPECT_FLOAT_EQ(Read_Shorten((home_ / "pravelin.dim").string()), 0.7f);
  EXPECT_FLOAT_EQ(Read_Shorten((home_ / "none.dim").string()), 0.7f);
  // A fraction of the screen, as written; none of no window (0 or below,
  // or no finite number) the default.
  // The value is read as a list-directed read: a value ends at a blank, a
  // comma or a slash; one with other characters is no number (the default);
  // a null value leaves the default.
  const std::pair<const char*, float> fractions[] = {
      {"20", 20.0f},      {"1.2", 1.2f},      {"0", 0.7f},       {"-0.5", 0.7f},   {"1e308", 0.7f},
      {"1", 1.0f},        {"0.5", 0.5f},      {"0.9abc", 0.7f},  {"0.9 abc", 0.9f}, {"0.9,0.5", 0.9f},
      {"9D-1", 0.9f},     {"0.9/", 0.9f},     {", 0.9", 0.7f},   {"", 0.7f},        {"0.9!", 0.7f}};
  for (const auto& [text, shorten] : fractions) {
    write_file((home_ / "pravelin.dim").string(), std::string("shorten = ") + text + "\n");
    EXPECT_FLOAT_EQ(Read_Shorten((home_ / "pravelin.dim").string()), shorten) << text;
  }
  // At start: shorten = 1.2 and 20 give windows larger than the screen
  // (1280 x 1024 here); that of shorten = 30, a side beyond the 32767 pixels
  // a window can take, is the default's.
  write_file((home_ / "pravelin.dim").string(), "shorten = 1.2\n");
  EXPECT_NE(run("close\n", {}).find("size 1536x1229"), std::string::npos);
  write_file((home_ / "pravelin.dim").string(), "shorten = 20\n");
  EXPECT_NE(run("close\n", {}).find("size 25600x20480"), std::string::npos);
  write_file((home_ / "pravelin.dim").string(), "shorten = 0.7\n");
  const std::string usual = run("close\n", {});
  write_file((home_ / "pravelin.dim").string(), "shorten = 30\n");
  const std::string hostile = run("close\n", {});
  const size_t a = usual.find(" size "), b = hostile.find(" size ");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_EQ(hostile.substr(b, hostile.find('\n', b) - b), usual.substr(a, usual.find('\n', a) - a));
}

// Mended: the directory file was emptied on a full disk (the stream was
// tested before its buffer was written, then renamed).  It is left as it
// was now; the program says nothing of it (the user asked for no save).
TEST_F(MainWindow, DirectoryFileThatCannotBeWrittenIsKeptSilently) {
  fs::create_directories(dir_ / "last");
  const std::string old = (dir_ / "last").string() + "\nold\n";
  write_file((home_ / ".pravelin_dir").string(), old);
  korv::io::set_write_fault(3);
  const std::string log = run("close\n", {});
  korv::io::set_write_fault(-1);
  EXPECT_EQ(read_file((home_ / ".pravelin_dir").string()), old);
  EXPECT_EQ(log.find("Settings not saved"), std::string::npos) << log;
  EXPECT_EQ(log.find("No space left on device"), std::string::npos) << log;
  for (const auto& [name, bytes] : korv::test::folder_files(home_)) EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

TEST_F(MainWindow, CommandLineJobRunsWithTheDirectoryFileEmptiedUntilExit) {
  write_file("job.pcr", pcr);
  write_file("job.dat", "1\n");
  write_file((home_ / ".pravelin_dir").string(), "/old/dir/\nold\n");
  gui::init_gui(gui::recording_backend("close\n"));
  // A start with arguments empties the file: until Run or exit it holds
  // nothing of the last session.
  Run_Stages s = stages();
  auto read = s.Read_Control_File;
  s.Read_Control_File = [&](std::optional<int> f) {
    EXPECT_TRUE(fs::exists(home_ / ".pravelin_dir"));
    EXPECT_EQ(read_file((home_ / ".pravelin_dir").string()), "");
    read(f);
  };
  Main_Window_Program({"job"}, s, starter());
  const std::string log = mask(gui::recording_log());
  gui::finish_gui();
  expect_golden(log, "wpv2k_command_line.golden");
  EXPECT_EQ(calls_, (Lines{"job job.dat"}));
  EXPECT_EQ(read_file((home_ / ".pravelin_dir").string()), (dir_ / "work").string() + "/\njob\n");
}

TEST_F(MainWindow, LoadRunsThenThePlotZoomsAndComesBack) {
  write_file("job.pcr", pcr);
  write_file("job.dat", "1\n");
  const std::string script = "menu 40001\nfile " + (dir_ / "work" / "job.pcr").string() +
                             "\n"
                             // a click: nothing
                             "down 1 800 300 @2\nup 1 800 300 @2\n"
                             // a drag over the middle of the plot
                             "down 1 150 200 @2\nmove 200 300 @2\nup 1 300 500 @2\n"
                             // right: the full range again
                             "down 3 10 10 @2\nexpose @2\nmenu 40003\nmenu 40004\n";
  // One cycle that asks for the plot (Ls2 4) in each run.
  gui::init_gui(gui::recording_backend(script));
  Run_Stages s = stages();
  s.LSQ_Cycles = [](int&, int) { Refresh_Plot(1); };
  EXPECT_EQ(Main_Window_Program({}, s, starter()), 0);
  gui::finish_gui();
  const std::string log = mask(gui::recording_log());
  expect_golden(log, "wpv2k_load_run_plot.golden");
  EXPECT_EQ(calls_, (Lines{"job job.dat", "job job.dat"}));
  // The full range, the zoom and the full range again.
  EXPECT_EQ(count(log, "plot 21 points, x   20.000     to   30.000    , y   100.00     to   900.00"), 3);
  // The expose puts the kept bitmap back without drawing anew.
  EXPECT_NE(log.find("<< expose @2\nbitmap-put window 2 bitmap 3 at 0,0\n"), std::string::npos);
  // The rubber band is drawn in exclusive-or mode, each rectangle twice.
  EXPECT_EQ(count(log, "draw window 2 rectangle 150,200 200,300 outline colour=255 mode=xor"), 2);
  // The drag in the 448 x 717 pane: x = 20 + (gx - 0.15) / 0.7 x 10 at
  // gx = 150/448 and 300/448; y = -92 + (gy - 0.15) / 0.7 x 1056 at
  // gy = 1 - 500/717 and 1 - 200/717.
  EXPECT_EQ(count(log, "plot 21 points, x   22.640     to   27.423    , y   138.28     to   769.48"), 1);
  EXPECT_EQ(read_file((home_ / ".pravelin_dir").string()), (dir_ / "work").string() + "/\njob\n");
}

// Load given a FIFO or an endless device: each refused in a box naming it
// and why, nothing run, the FIFO never opened (it hung the load).
TEST_F(MainWindow, LoadFilesThatDoNotReadAreRefusedWithTheirReason) {
  const fs::path work = dir_ / "work";
  korv::test::Fifo_Watch fifo(work / "pipe.pcr");
  ASSERT_TRUE(fifo.made());
  fs::create_symlink("/dev/zero", work / "device.pcr");
  const std::pair<const char*, const char*> cases[] = {{"pipe.pcr", "a FIFO, not a regular file"},
                                                       {"device.pcr", "a device, not a regular file"}};
  std::string script;
  for (const auto& [name, why] : cases) script += "menu 40001\nfile " + (work / name).string() + "\nanswer ok\n";
  const std::string log = run(script + "close\n", {});
  for (const auto& [name, why] : cases)
    EXPECT_NE(log.find("! error opening the " + std::string(name) + " file ! (" + why + ")"),
              std::string::npos)
        << name << "\n" << log;
  EXPECT_TRUE(calls_.empty());
  EXPECT_FALSE(fifo.opened());
}

// Load given a folder: the box says it does not open, and the job goes on
// with its code and the data file found for it to the run, which stops on
// the control file it cannot open.
TEST_F(MainWindow, LoadOfAFolderShowsTheBoxAndTheRunStopsOnIt) {
  const fs::path work = dir_ / "work";
  fs::create_directory(work / "folder.pcr");
  write_file("folder.dat", "1\n");
  const std::string log = run("menu 40001\nfile " + (work / "folder.pcr").string() + "\nanswer ok\nclose\n", {}, 1);
  const size_t box = log.find("text=\"! error opening the folder.pcr file !\"");
  const size_t stop = log.find("text=\" => Error opening file: folder.pcr Unit: 1 (a folder, not a regular file)\"");
  ASSERT_NE(box, std::string::npos) << log;
  ASSERT_NE(stop, std::string::npos) << log;
  EXPECT_LT(box, stop) << log;
  EXPECT_TRUE(calls_.empty());
}

TEST_F(MainWindow, SequentialLoadOpensTheOptionsDialog) {
  write_file("job.pcr", pcr);
  for (int i = 1; i <= 3; ++i) write_file("s" + std::to_string(i) + ".dat", "1\n");
  // The script fills the fields and browses for the control file.
  const std::string script = "menu 40005\nmenu 40001\nset 1009 s\nset 1014 3\nset 1015 1\n"
                             "check 1017 1\nbutton 1002 dialog 101\nfile " +
                             (dir_ / "work" / "job.pcr").string() +
                             "\nbutton 1 dialog 101\n"
                             "menu 40001\nbutton 2 dialog 101\nmenu 40004\n";
  const std::string log = run(script, {});
  expect_golden(log, "wpv2k_sequential_dialog.golden");
  EXPECT_EQ(calls_, (Lines{"job s3.dat", "job s2.dat", "job s1.dat"}));
  EXPECT_FALSE(fs::exists("job_init_save.pcr"));  // the dialog makes no backup
  EXPECT_NE(log.find("Sequential run of Pravelin cancelled!"), std::string::npos);
}

// "cyc" on the command line: the series at once, in sequential mode.
TEST_F(MainWindow, CycArgumentsRunTheSeriesDownwards) {
  write_file("job.pcr", pcr);
  for (int i = 1; i <= 3; ++i) write_file("sample" + std::to_string(i) + ".dat", "1\n");
  const std::string log = run("menu 40004\n", {"CYCLE", "job", "sample.dat", "3", "1"});
  EXPECT_EQ(calls_, (Lines{"job sample3.dat", "job sample2.dat", "job sample1.dat"}));
  EXPECT_EQ(Sequential_Mode, 1);
  EXPECT_NE(log.find("menu-item 0 40005 \"Sequential\" enabled checkable checked"), std::string::npos);
  EXPECT_NE(log.find(" => Command line: job sample.dat 3 1"), std::string::npos);
  EXPECT_TRUE(fs::exists("job.log"));
}

TEST_F(MainWindow, EditorGetsTheCodeAsOneArgumentAndAStoppedRunEndsTheProgram) {
  write_file("my job.pcr", pcr);
  write_file("my job.dat", "1\n");
  // the stop box, then the window closes: the menu is not served again
  stop_on_ = "my job.dat";
  const std::string log = run("answer ok\nmenu 40007\nmenu 40004\n", {"\"my job.pcr\""}, 1);
  expect_golden(log, "wpv2k_edit_and_abort.golden");
  EXPECT_TRUE(started_.empty());
  EXPECT_NE(log.find("Stop/Warning Box"), std::string::npos);
  EXPECT_EQ(log.find("<< menu 40007"), std::string::npos);
  // a job that runs: Edit PCR starts the editor on its code
  stop_on_.clear();
  const std::string edited = run("menu 40007\nmenu 40004\n", {"\"my job.pcr\""});
  EXPECT_EQ(edited.find("Stop/Warning Box"), std::string::npos);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], (std::vector<std::string>{"quillbox", "my job.pcr"}));
  // A failed start goes to the error box.
  start_fails_ = true;
  stop_on_.clear();
  const std::string failed = run("menu 40007\nanswer ok\nmenu 40004\n", {"my job"});
  EXPECT_NE(failed.find("could not be started: no such program"), std::string::npos);
}


// A run in the window serves it after every cycle: each cycle's lines are in
// the text pane when the window is served, before the run ends.
TEST_F(MainWindow, EachCycleServesTheWindowWithItsLinesShown) {
  write_file("job.pcr", pcr);
  write_file("job.dat", "1\n");
  gui::init_gui(gui::recording_backend("close\n"));
  struct Seen {
    int length;
    long served;
    bool last_line_shown;
  };
  std::vector<Seen> seen;
  Run_Stages s = stages();
  s.LSQ_Cycles = [&seen](int&, int) {
    for (int cycle = 1; cycle <= 3; ++cycle) {
      Show_Message("Cycle " + std::to_string(cycle) + " done");
      const std::string line = " => Cycle " + std::to_string(cycle) + " done";  // as the pane shows it
      Serve_Run_Window();  // what the program's poll after each cycle does
      const gui::WindowRecord* w = gui::find_window(Text_Pane);
      const std::string text = w ? w->text.text : "";
      seen.push_back({gui::text_length(Text_Pane), gui::serve_calls(),
                      text.size() >= line.size() + 2 && text.rfind(line + "\r\n") == text.size() - line.size() - 2});
    }
  };
  EXPECT_EQ(Main_Window_Program({"job"}, s, starter()), 0);
  gui::finish_gui();
  ASSERT_EQ(seen.size(), 3u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_TRUE(seen[i].last_line_shown) << "cycle " << i + 1;
    if (i == 0) continue;
    EXPECT_GT(seen[i].length, seen[i - 1].length) << "cycle " << i + 1;
    EXPECT_GT(seen[i].served, seen[i - 1].served) << "cycle " << i + 1;
  }
  EXPECT_GT(seen[0].served, 0);
}

// The window's fraction comes from pravelin.dim beside the directory file
// ($HOME on Unix), whatever $PRAVELIN holds: on the 1280 x 1024 screen 0.9
// gives 1152 x 922 (921.6 rounded), 0.5 gives 640 x 512.
TEST_F(MainWindow, TheDimensionsFileIsReadFromTheHomeDirectory) {
  const fs::path other = dir_ / "suite";
  fs::create_directories(other);
  korv::os::set_environment("PRAVELIN", other.string());
  const struct {
    const char *home_dim, *suite_dim, *size;
  } cases[] = {{"shorten = 0.9\n", "shorten = 0.5\n", "size 1152x922"},
               {nullptr, "shorten = 0.5\n", "size 896x717"},
               {"shorten = 0.5\n", nullptr, "size 640x512"}};
  for (const auto& c : cases) {
    fs::remove(home_ / "pravelin.dim");
    fs::remove(other / "pravelin.dim");
    if (c.home_dim) write_file((home_ / "pravelin.dim").string(), c.home_dim);
    if (c.suite_dim) write_file((other / "pravelin.dim").string(), c.suite_dim);
    const std::string log = run("close\n", {});
    EXPECT_NE(log.find(c.size), std::string::npos) << c.size;
  }
}

}  // namespace refine_main_window_test
