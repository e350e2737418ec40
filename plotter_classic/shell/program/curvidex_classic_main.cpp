// curvidex: the classic plotting program.
// curvidex [--record SCRIPT LOG] [FILE [FORMAT [PATTERN]]]: --record runs on
// the GUI kit's recording backend with SCRIPT and writes its log to LOG.
// The resources (curvidex.res) are read beside the program.
#include <cstdlib>
#include <string>
#include <vector>

#include "curvidex_classic_modules.h"
#include "korv_gui.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

namespace {

gui::ProgramStart started;
bool finished = false;

// A stop in the middle of the session (a store that cannot be allocated
// again) still closes the windows and writes the recording.
void finish_at_exit() {
  if (finished) return;
  finished = true;
  gui::program_finish("curvidex", started, 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const gui::ProgramStart start =
      gui::program_start("curvidex", "curvidex [--record SCRIPT LOG] [FILE [FORMAT [PATTERN]]]", args,
#ifdef KORV_GUI_HAVE_QT
                         gui::qt_backend
#else
                         nullptr
#endif
      );
  if (start.status >= 0) return start.status;
  // The routines of the readers, writers, plot files, tools and plot; the
  // fitting and results modules join the slots here as they are built.
  const curvidex_classic::Command_Slots slots = curvidex_classic::installed_routines();
  started = start;
  std::atexit(finish_at_exit);
  const int status = curvidex_classic::curvidex_main(start.args, gui::beside_program("curvidex.res", argv[0]), slots);
  finished = true;
  return gui::program_finish("curvidex", start, status);
}
