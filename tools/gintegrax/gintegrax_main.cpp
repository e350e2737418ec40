// gintegrax: the front end of the single-crystal data-reduction program integrax.
// gintegrax [--record SCRIPT LOG] [FILE.red]: FILE is the job to open;
// --record runs on the GUI kit's recording backend with SCRIPT and writes
// its log to LOG.  The resources (gintegrax.rc) are read beside the program.
#include <cstdio>
#include <string>
#include <vector>

#include "gintegrax_shell.h"
#include "korv_gui.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: gintegrax [--record SCRIPT LOG] [FILE.red]\n"
                "Edits a job of the data-reduction program integrax, saves it as FILE.red, runs integrax\n"
                "on it (integrax on PATH or in $PRAVELIN) and shows its listing and result files.\n");
    return 0;
  }
  const gui::ProgramStart start = gui::program_start("gintegrax", "gintegrax [--record SCRIPT LOG] [FILE.red]", args,
#ifdef KORV_GUI_HAVE_QT
                                                       gui::qt_backend
#else
                                                       nullptr
#endif
  );
  if (start.status >= 0) return start.status;
  return gui::program_finish("gintegrax", start,
                             gintegrax::Reduction_Front_End_Main(start.args, gui::beside_program("gintegrax.rc", argv[0])));
}
