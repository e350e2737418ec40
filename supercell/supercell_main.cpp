// supercell: supercells and propagation vectors that index superstructure
// peaks.  supercell [--record SCRIPT LOG | --snapshot PNG] [FILE]: FILE (or
// FILE.sat) is the input, else a file dialog asks; --record runs on the GUI
// kit's recording backend, --snapshot saves the window at the first wait for
// Enter and ends there.  SUPERCELL_SEED="I J" seeds the random basic cells (else
// every run draws the same ones).
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_random.h"
#include "supercell_shell.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#include "korv_io_units.h"
#endif

namespace gui = korv::gui;

namespace {

// The random basic cells follow the uniform source's own start, the same
// sequence every run, unless SUPERCELL_SEED chooses another.
void seed_random() {
  std::array<int, korv::uniform_seed_size> seed{};
  const char* s = std::getenv("SUPERCELL_SEED");
  std::istringstream in(s ? s : "");
  if (in >> seed[0] >> seed[1]) korv::seed_uniform_source(seed);
}

int run(const std::string& command_line, const std::string& snapshot) {
  gui::LineWindowOptions o;
  o.title = "Super Cell";
  o.font_face = "Courier", o.font_points = 8;  // the kit's fixed face where Courier is missing
  const int w = gui::line_window_open(o);
  supercell::Program p;
  p.command_line = command_line;
  if (const char* s = std::getenv("PRAVELIN")) p.suite_dir = s;
  p.choose_file = [](const std::string& start, std::string& path) {
    gui::FileRequest r;
    r.flags = gui::file_must_exist | gui::file_change_dir;
    r.title = "Select input Supercell file:";
    r.filter = "Input Supercell files|*.sat; *.pic";
    r.start_name = start;
    return gui::select_file(r, path);
  };
  p.io.window = [w](std::string_view line) { gui::line_window_write(w, line); };
  p.error_box = [](const std::string& text) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1, text, "Error Message");
  };
  p.io.read = [w, snapshot](std::string& line) {
    if (snapshot.empty()) return gui::line_window_read(w, line);
    gui::pause_serving(300);
    if (!gui::gui_backend().snapshot(w, snapshot)) std::fprintf(stderr, "supercell: cannot write %s\n", snapshot.c_str());
    line.clear();
    return false;
  };
  return supercell::run_program(p);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("Usage: supercell [--record SCRIPT LOG | --snapshot PNG] [FILE[.sat]]\n"
                "  without FILE a file dialog asks; the window needs a display (DISPLAY or WAYLAND_DISPLAY).\n");
    return 0;
  }
  int first = 1;
  std::string script, log, snapshot;
  if (argc > 2 && std::string(argv[1]) == "--snapshot") {
    snapshot = argv[2];
    first = 3;
  } else if (argc > 1 && std::string(argv[1]) == "--record") {
    if (argc < 4) {
      std::fprintf(stderr, "usage: supercell [--record SCRIPT LOG | --snapshot PNG] [FILE]\n");
      return 2;
    }
    std::istringstream in;
    // (/dev/null: an empty session)
    if (std::string_view(argv[2]) != "/dev/null") korv::io::open_text_stream(argv[2], in);
    if (!in) {
      std::fprintf(stderr, "supercell: cannot read %s\n", argv[2]);
      return 2;
    }
    std::stringstream s;
    s << in.rdbuf();
    script = s.str();
    log = argv[3];
    first = 4;
  }
  std::string command_line;
  for (int i = first; i < argc; ++i) command_line += (command_line.empty() ? "" : " ") + std::string(argv[i]);
  seed_random();
  if (!log.empty()) {
    gui::init_gui(gui::recording_backend(script));
  } else {
#ifdef KORV_GUI_HAVE_QT
    // A snapshot ends by itself and needs no screen; a window does.
    if (!gui::display_available()) {
      if (snapshot.empty()) {
        gui::report_no_display("supercell", "           Run it on a desktop or under xvfb-run.");
        return 1;
      }
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    gui::init_gui(gui::qt_backend());
#else
    std::fprintf(stderr, "supercell: built without Qt; only --record is available\n");
    return 2;
#endif
  }
  const int status = run(command_line, snapshot);
  gui::finish_gui();
  std::string log_reason;
  if (!log.empty() && !gui::write_recording_log(log, log_reason)) {
    std::fprintf(stderr, "supercell: %s\n", log_reason.c_str());
    return 2;
  }
  if (!log.empty() && gui::report_recording_refusals("supercell")) return 3;
  return status;
}
