#include "korv_gui_program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "korv_gui_recording.h"

namespace korv::gui {

ProgramStart program_start(std::string_view name, std::string_view usage, std::vector<std::string> args,
                           Backend (*display)()) {
  ProgramStart p;
  const std::string n(name);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: %.*s\n", static_cast<int>(usage.size()), usage.data());
    p.status = 0;
    return p;
  }
  if (!args.empty() && args[0] == "--record") {
    if (args.size() < 3) {
      std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(usage.size()), usage.data());
      p.status = 2;
      return p;
    }
    std::ifstream in(args[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read %s\n", n.c_str(), args[1].c_str());
      p.status = 2;
      return p;
    }
    std::stringstream s;
    s << in.rdbuf();
    // Absolute, so that a program that changes its folder writes the log
    // where it was asked for.
    p.log = std::filesystem::absolute(args[2]).string();
    args.erase(args.begin(), args.begin() + 3);
    init_gui(recording_backend(s.str()));
  } else if (display != nullptr) {
    if (!display_available()) {
      std::fprintf(stderr,
                   "%s: no display (DISPLAY and WAYLAND_DISPLAY are not set): the window cannot be shown.\n"
                   "Run it on a desktop or under xvfb-run, or as %s --record SCRIPT LOG ...\n",
                   n.c_str(), n.c_str());
      p.status = 1;
      return p;
    }
    init_gui(display());
  } else {
    std::fprintf(stderr, "%s: built without a display backend; use --record SCRIPT LOG\n", n.c_str());
    p.status = 2;
    return p;
  }
  p.args = std::move(args);
  return p;
}

bool display_available() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

int program_finish(std::string_view name, const ProgramStart& start, int status) {
  finish_gui();
  if (!start.log.empty() && !write_recording_log(start.log)) {
    std::fprintf(stderr, "%.*s: cannot write %s\n", static_cast<int>(name.size()), name.data(), start.log.c_str());
    return 2;
  }
  if (!start.log.empty() && report_recording_refusals(name)) return 3;
  return status;
}

std::string beside_program(std::string_view name, const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0 != nullptr ? argv0 : "", ec);
  return (exe.parent_path() / std::string(name)).string();
}

}  // namespace korv::gui
