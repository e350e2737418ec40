// The command line shared by the GUI-kit demonstration programs:
//
//   NAME                      the Qt window (when Qt is built)
//   NAME --record SCRIPT LOG  scripted run on the recording backend
//   NAME --snapshot PNG       Qt window drawn once, saved as PNG, closed
//
// open_window opens the program's window, run_loop runs its message loop
// and returns the exit status; qt gives the Qt backend, or is null when Qt
// is not built (only --record then).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "korv_gui.h"
#include "korv_gui_program.h"

namespace korv::gui_demo {

inline int Run_Demo_Program(int argc, char** argv, const char* name, void (*open_window)(), int (*run_loop)(),
                            gui::Backend (*qt)()) {
  auto usage = [name] {
    std::fprintf(stderr, "usage: %s [--record SCRIPT LOG | --snapshot PNG]\n", name);
    return 2;
  };
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--record") {
    if (argc != 4) return usage();
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read %s\n", name, argv[2]);
      return 2;
    }
    std::stringstream script;
    script << in.rdbuf();
    gui::init_gui(gui::recording_backend(script.str(), std::filesystem::path(argv[2]).parent_path().string()));
    open_window();
    int status = run_loop();
    gui::finish_gui();
    std::string log_reason;
    if (!gui::write_recording_log(argv[3], log_reason)) {
      std::fprintf(stderr, "%s: %s\n", name, log_reason.c_str());
      return 2;
    }
    if (gui::report_recording_refusals(name)) return 3;
    return status;
  }
  if (!qt) {
    std::fprintf(stderr, "%s: built without Qt; only --record is available\n", name);
    return mode.empty() ? 2 : usage();
  }
  if (mode == "--snapshot") {
    // A picture needs no screen.
    if (!gui::display_available()) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc != 3) return usage();
    gui::init_gui(qt());
    open_window();
    gui::pause_serving(200);
    bool ok = gui::gui_backend().snapshot(0, argv[2]);
    gui::finish_gui();
    return ok ? 0 : 1;
  }
  if (!mode.empty()) return usage();
  if (!gui::display_available()) {
    // A window no one can see would run until killed.
    gui::report_no_display(name, "Run it on a desktop or under xvfb-run, or as " + std::string(name) + " --record SCRIPT LOG");
    return 1;
  }
  gui::init_gui(qt());
  open_window();
  int status = run_loop();
  gui::finish_gui();
  return status;
}

}  // namespace korv::gui_demo
