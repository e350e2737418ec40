// groupcalc: the space-group calculator.
// groupcalc [--record SCRIPT LOG]: --record runs on the GUI kit's recording
// backend with SCRIPT and writes its log to LOG.  The resources
// (groupcalc.rc) are read beside the program.
#include <cstdio>
#include <string>
#include <vector>

#include "groupcalc_shell.h"
#include "korv_gui.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: groupcalc [--record SCRIPT LOG]\n"
                "Space-group calculator: a group from its symbol, number or generators, in a setting;\n"
                "its operators, Wyckoff positions, reflection conditions, orbits and cell metrics.\n");
    return 0;
  }
  const gui::ProgramStart start = gui::program_start("groupcalc", "groupcalc [--record SCRIPT LOG]", args,
#ifdef KORV_GUI_HAVE_QT
                                                       gui::qt_backend
#else
                                                       nullptr
#endif
  );
  if (start.status >= 0) return start.status;
  return gui::program_finish("groupcalc", start, groupcalc::Groupcalc_Main(gui::beside_program("groupcalc.rc", argv[0])));
}
