// extinspect: the space groups compatible with the systematic extinctions of a reflection list.
// extinspect [--record SCRIPT LOG] [CONTROL.klf]
#include <cstdio>
#include <string>
#include <vector>

#include "extinspect_shell.h"
#include "korv_gui.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Help is answered before the graphical interface is started, so it works without a display.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: extinspect [--record SCRIPT LOG] [CONTROL.klf]\n"
                "Lists the space groups of a crystal system compatible with the systematic extinctions of a\n"
                "reflection file (SHELX, free format, CIF or integrated powder intensities); the result\n"
                "file is <code>.spg.\n");
    return 0;
  }
  const gui::ProgramStart start = gui::program_start("extinspect", "extinspect [--record SCRIPT LOG] [CONTROL.klf]", args,
#ifdef KORV_GUI_HAVE_QT
                                                       gui::qt_backend
#else
                                                       nullptr
#endif
  );
  // A status of zero or more means that the start has already settled the exit code, so the dialog
  // is not run.
  if (start.status >= 0) return start.status;
  // The session gets start.args, the list program_start hands back, and not the raw args. Its
  // resource file is looked for beside the program, and its return value goes through
  // program_finish to become the exit status.
  return gui::program_finish("extinspect", start,
                             extinspect::Extinspect_Main(start.args, gui::beside_program("extinspect.rc", argv[0])));
}
