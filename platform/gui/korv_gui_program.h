// The start and end of a windowed program: a leading "--record SCRIPT LOG"
// runs it on the recording backend (the script read from SCRIPT, the log
// written to LOG at the end), anything else on the display backend the
// program was built with.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korv_gui_core.h"

namespace korv::gui {

struct ProgramStart {
  std::vector<std::string> args;  // the program's own arguments
  std::string log;                // where the recording log goes ("" on a display)
  int status = -1;                // 0 or more: the program ends at once with it
};

// "--help" or "-h" first prints the usage line and ends with status 0.
// Takes "--record SCRIPT LOG" off the front of args and starts the layer on
// the recording backend; else on display (nullptr: no display backend was
// built, which the program says and ends with status 2; without a display
// to show it on, see display_available, it says so and ends with status 1).  A --record without
// its two names, or a script that cannot be read, ends with status 2 after a
// line on the standard error naming the program and the usage.
ProgramStart program_start(std::string_view name, std::string_view usage, std::vector<std::string> args,
                           Backend (*display)());

// Whether a window can be shown: a Qt platform without a screen chosen by
// QT_QPA_PLATFORM (offscreen, minimal), or a Wayland or X display that
// answers (its socket, or for host:N its TCP port 6000 + N, is connected to
// and left at once).  display_problem says why not ("" when it can).
bool display_available();
std::string display_problem();

// "NAME: no display (WHY): the window cannot be shown." and the advice line
// on standard error, WHY from display_problem.
void report_no_display(std::string_view name, std::string_view advice);

// Finishes the layer and writes the recording log of a --record run.
// Returns status, 2 when the log cannot be written, or 3 when the script had
// a line refused that it did not expect (or the other way round), each such
// line said on the standard error.
int program_finish(std::string_view name, const ProgramStart& start, int status);

// path of the file `name` beside the running program (its resources).
std::string beside_program(std::string_view name, const char* argv0);

// The display backend a program's main starts: Qt's when the program is
// built with it (KORV_GUI_HAVE_QT, korv_platform_gui_qt linked), else none
// (the program then runs only with --record).  Internal linkage, so that each
// translation unit takes its own build's choice.
#ifdef KORV_GUI_HAVE_QT
Backend qt_backend();
static constexpr Backend (*program_display)() = qt_backend;
#else
static constexpr Backend (*program_display)() = nullptr;
#endif

// The whole main routine of a windowed program: its help text (description,
// when given, follows the usage line of --help; else the kit's own help),
// the start on display (the program's backend, null without one) or on the
// recording backend, run(args, resources beside the program), the finish.
template <class Run>
int windowed_main(int argc, char** argv, std::string_view name, std::string_view usage, std::string_view description,
                  std::string_view resources, Backend (*display)(), Run run) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!description.empty() && !args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: %.*s\n%.*s", static_cast<int>(usage.size()), usage.data(),
                static_cast<int>(description.size()), description.data());
    return 0;
  }
  const ProgramStart start = program_start(name, usage, std::move(args), display);
  if (start.status >= 0) return start.status;
  return program_finish(name, start, run(start.args, beside_program(resources, argv[0])));
}

}  // namespace korv::gui
