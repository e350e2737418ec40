// korv_gui_plot_demo: the GUI-kit layer's dialog and plot demonstration.
//
//   korv_gui_plot_demo                      the Qt window (when Qt is built)
//   korv_gui_plot_demo --record SCRIPT LOG  scripted run on the recording backend
//   korv_gui_plot_demo --snapshot PNG       Qt window drawn once, saved as PNG, closed
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "korv_gui.h"
#include "korv_gui_plot_demo.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace {

int usage() {
  std::fprintf(stderr, "usage: korv_gui_plot_demo [--record SCRIPT LOG | --snapshot PNG]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korv;
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--record") {
    if (argc != 4) return usage();
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "korv_gui_plot_demo: cannot read %s\n", argv[2]);
      return 2;
    }
    std::stringstream script;
    script << in.rdbuf();
    gui::init_gui(gui::recording_backend(script.str()));
    gui_demo::open_plot_demo();
    int status = gui_demo::run_plot_demo_loop();
    gui::finish_gui();
    if (!gui::write_recording_log(argv[3])) {
      std::fprintf(stderr, "korv_gui_plot_demo: cannot write %s\n", argv[3]);
      return 2;
    }
    return status;
  }
#ifdef KORV_GUI_HAVE_QT
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (mode == "--snapshot") {
    if (argc != 3) return usage();
    gui::init_gui(gui::qt_backend());
    gui_demo::open_plot_demo();
    gui::pause_serving(200);
    bool ok = gui::gui_backend().snapshot(0, argv[2]);
    gui::finish_gui();
    return ok ? 0 : 1;
  }
  if (!mode.empty()) return usage();
  gui::init_gui(gui::qt_backend());
  gui_demo::open_plot_demo();
  int status = gui_demo::run_plot_demo_loop();
  gui::finish_gui();
  return status;
#else
  std::fprintf(stderr, "korv_gui_plot_demo: built without Qt; only --record is available\n");
  return mode.empty() ? 2 : usage();
#endif
}
