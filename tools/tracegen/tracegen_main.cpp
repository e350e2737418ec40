// Tracegen: the powder diffraction pattern of a crystal structure.
// Tracegen [--record SCRIPT LOG] [JOB.klf]
#include <cstdio>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "tracegen_shell.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: Tracegen [--record SCRIPT LOG] [JOB.klf]\n"
                "Calculates the powder pattern of a structure (File > Template writes an SrTiO3 job), writes\n"
                "it and its listing, and starts curvidex-2006 on the pattern.\n");
    return 0;
  }
  const gui::ProgramStart start = gui::program_start("Tracegen", "Tracegen [--record SCRIPT LOG] [JOB.klf]", args,
#ifdef KORV_GUI_HAVE_QT
                                                       gui::qt_backend
#else
                                                       nullptr
#endif
  );
  if (start.status >= 0) return start.status;
  return gui::program_finish("Tracegen", start,
                             tracegen::Tracegen_Main(start.args, gui::beside_program("tracegen.rc", argv[0])));
}
