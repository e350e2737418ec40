// gvaltrix: the front end of valtrix (bond-valence sums, maps and energy landscapes).
// gvaltrix [--record SCRIPT LOG] [FILE.klf]: FILE is the job to open;
// --record runs on the GUI kit's recording backend with SCRIPT and writes
// its log to LOG.  The resources (gvaltrix.rc) are read beside the program.
#include <cstdio>
#include <string>
#include <vector>

#include "gvaltrix_shell.h"
#include "korv_gui.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: gvaltrix [--record SCRIPT LOG] [FILE.klf]\n"
                "Edits a valtrix job (structure and instructions), runs valtrix on it, shows its results\n"
                "and starts VESTA (the VESTA line of $HOME/.pvs/tpv.set) on the map it wrote.\n");
    return 0;
  }
  const gui::ProgramStart start = gui::program_start("gvaltrix", "gvaltrix [--record SCRIPT LOG] [FILE.klf]", args,
#ifdef KORV_GUI_HAVE_QT
                                                       gui::qt_backend
#else
                                                       nullptr
#endif
  );
  if (start.status >= 0) return start.status;
  return gui::program_finish("gvaltrix", start,
                             gvaltrix::Gvaltrix_Main(start.args, gui::beside_program("gvaltrix.rc", argv[0])));
}
