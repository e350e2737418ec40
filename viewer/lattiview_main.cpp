// lattiview: the 3-D structure and magnetic-structure viewer.
// lattiview [--record SCRIPT LOG] [FILE]: FILE is a viewer command file
// (.lvs) or keyword file (.klf); --record runs on the GUI kit's recording
// backend.  The resources (lattiview.rc) are read beside the program.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "korv_gui.h"
#include "lattiview_program.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#include "korv_io_units.h"
#endif

namespace gui = korv::gui;

namespace {

std::string resources_beside(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return (exe.parent_path() / "lattiview.rc").string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("Usage: lattiview [--snapshot PNG] [--export IMAGE]... [--record SCRIPT LOG] [FILE.lvs | FILE.klf]\n");
    return 0;
  }
  int first = 1;
  std::string script, log;
  lattiview::Run_Options options;
  // --snapshot PNG and --export IMAGE (repeatable): draw the file, write
  // the window's picture or 600 x 480 images, and end.
  while (first + 1 < argc && (std::string(argv[first]) == "--snapshot" || std::string(argv[first]) == "--export")) {
    if (std::string(argv[first]) == "--snapshot")
      options.snapshot = argv[first + 1];
    else
      options.exports.push_back(argv[first + 1]);
    first += 2;
  }
  if (first < argc && std::string(argv[first]) == "--record") {
    if (argc < first + 3) {
      std::fprintf(stderr, "usage: lattiview [--record SCRIPT LOG] [FILE]\n");
      return 2;
    }
    std::istringstream in;
    // (/dev/null: an empty session)
    if (std::string_view(argv[first + 1]) != "/dev/null") korv::io::open_text_stream(argv[first + 1], in);
    if (!in) {
      std::fprintf(stderr, "lattiview: cannot read %s\n", argv[first + 1]);
      return 2;
    }
    std::stringstream s;
    s << in.rdbuf();
    script = s.str();
    log = argv[first + 2];
    first += 3;
  }
  const std::string file = first < argc ? lattiview::Start_File_Name(argv[first]) : "";
  if (!log.empty()) {
    gui::init_gui(gui::recording_backend(script));
  } else {
#ifdef KORV_GUI_HAVE_QT
    if (!gui::display_available() && options.snapshot.empty() && options.exports.empty()) {
      gui::report_no_display("lattiview", "Run it on a desktop or under xvfb-run.");
      return 1;
    }
    if (!gui::display_available()) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gui::init_gui(gui::qt_backend());
#else
    std::fprintf(stderr, "lattiview: built without Qt; only --record is available\n");
    return 2;
#endif
  }
  const int status = lattiview::Viewer_Main(resources_beside(argv[0]), file, options);
  gui::finish_gui();
  std::string log_reason;
  if (!log.empty() && !gui::write_recording_log(log, log_reason)) {
    std::fprintf(stderr, "lattiview: %s\n", log_reason.c_str());
    return 2;
  }
  if (!log.empty() && gui::report_recording_refusals("lattiview")) return 3;
  return status;
}
