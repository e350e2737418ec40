// Set-up shared by the toolbar's tests: a scratch working directory with its
// own HOME, a suite directory (PRAVELIN) and a folder on PATH in which the
// tests place the programs that exist (empty executable files: nothing is
// ever run, the starts are recorded), and in-process runs of the toolbar on
// the recording backend.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_os.h"
#include "korv_test_files.h"
#include "tpv_main_window.h"
#include "tpv_settings.h"
#include "tpv_state.h"

namespace tpv::test {

// One start as recorded: the arguments, the flags and the directory.
struct Recorded_Start {
  std::vector<std::string> args;
  int flags = 0;
  std::string directory;
};

inline std::string joined(const std::vector<std::string>& a) {
  std::string s;
  for (size_t i = 0; i < a.size(); ++i) s += (i ? "|" : "") + a[i];
  return s;
}

inline int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Toolbar_Scratch {
  std::filesystem::path start, dir, work, home, suite, bin;
  std::string saved_home, saved_path, saved_suite;
  std::vector<Recorded_Start> starts;
  std::vector<std::string> output;
  bool start_succeeds = true;
  int exit_code = 0;

  Toolbar_Scratch() {
    start = std::filesystem::current_path();
    static int made = 0;
    dir = korv::test::scratch_directory("tpv" + std::to_string(++made));
    work = dir / "work";
    home = dir / "home";
    suite = dir / "suite";
    bin = dir / "bin";
    for (const auto& d : {work, home, suite, bin}) std::filesystem::create_directories(d);
    std::filesystem::current_path(work);
    saved_home = korv::os::get_environment("HOME");
    saved_path = korv::os::get_environment("PATH");
    saved_suite = korv::os::get_environment("PRAVELIN");
    korv::os::set_environment("HOME", home.string());
    korv::os::set_environment("PATH", bin.string());
    korv::os::set_environment("PRAVELIN", suite.string());
    Reset_Toolbar_State();
    Read_Toolbar_Settings();
    State.Working_Dir = with_separator(work.string());
    Start_Process = [this](const Start_Request& r) {
      starts.push_back({r.args, r.flags, r.directory});
      korv::os::ProcessResult res;
      res.started = start_succeeds;
      res.exit_code = (r.flags & 2) ? exit_code : -1;
      if (!start_succeeds) res.error = "No such file or directory";
      return res;
    };
    Write_Output_Line = [this](std::string_view l) { output.emplace_back(l); };
  }
  ~Toolbar_Scratch() {
    Reset_Toolbar_State();
    korv::os::set_environment("HOME", saved_home);
    korv::os::set_environment("PATH", saved_path);
    if (saved_suite.empty())
      korv::os::unset_environment("PRAVELIN");
    else
      korv::os::set_environment("PRAVELIN", saved_suite);
    if (korv::gui::gui_state().started) korv::gui::finish_gui();
    std::filesystem::current_path(start);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  Toolbar_Scratch(const Toolbar_Scratch&) = delete;
  Toolbar_Scratch& operator=(const Toolbar_Scratch&) = delete;

  // An executable (never run) in a folder: the program exists there.
  static void program(const std::filesystem::path& folder, const std::string& name) {
    const std::string p = (folder / name).string();
    korv::test::write_file(p, "#!/bin/sh\nexit 0\n");
    ::chmod(p.c_str(), 0755);
  }
  void on_path(const std::string& name) const { program(bin, name); }
  void in_suite(const std::string& name) const { program(suite, name); }
  void write(const std::string& name, const std::string& text = "x\n") const {
    korv::test::write_file((work / name).string(), text);
  }
  std::string read(const std::string& path) const { return korv::test::read_file(path); }
  void settings(const std::string& text) const {
    std::filesystem::create_directories(home / ".pvs");
    korv::test::write_file((home / ".pvs" / "tpv.set").string(), text);
  }
  std::string settings_text() const { return read((home / ".pvs" / "tpv.set").string()); }

  // The working file code (as a selection leaves it).
  void code(const std::string& c) const { State.File_Code = c; }

  // Starts the recording backend for calls made by the test itself; the log
  // afterwards with log().
  void gui(const std::string& script = "") const {
    if (korv::gui::gui_state().started) korv::gui::finish_gui();
    korv::gui::init_gui(korv::gui::recording_backend(script));
    korv::gui::ResourceSet& set = resources();
    std::string error;
    if (set.dialogs.empty()) {
      EXPECT_TRUE(korv::gui::resource_load(TPV_RESOURCES, set, error)) << error;
    }
    korv::gui::resource_use(set);
    korv::gui::open_main_window({"Pravelin Suite ToolBar", 10, 10, 1064, 1, korv::gui::window_bars_only});
    if (const korv::gui::Menu* m = korv::gui::resource_menu(30001)) korv::gui::set_menu(0, *m);
    korv::gui::set_status_parts(0, {1200, 4350, 650, 1400, 410, 560, 425, 1005});
  }
  static korv::gui::ResourceSet& resources() {
    static korv::gui::ResourceSet set;
    return set;
  }
  std::string log() const { return korv::gui::recording_log(); }

  // The whole program on a script; returns the log.
  std::string run(const std::string& script, const std::vector<std::string>& args, int* status = nullptr) {
    korv::gui::init_gui(korv::gui::recording_backend(script));
    const int s = Toolbar_Main(args, TPV_RESOURCES);
    korv::gui::finish_gui();
    if (status) *status = s;
    return korv::gui::recording_log();
  }
};

}  // namespace tpv::test
