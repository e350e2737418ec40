// gsymmodes: the front end of symmodes (irreducible representations and basis functions).
// gsymmodes [--record SCRIPT LOG] [FILE.smb]: FILE is the input file to open;
// --record runs on the GUI kit's recording backend with SCRIPT and writes
// its log to LOG.  The resources (gsymmodes.rc) are read beside the program.
#include <cstdio>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "gsymmodes_shell.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: gsymmodes [--record SCRIPT LOG] [FILE.smb]\n"
                "Edits a symmodes input file, runs symmodes on it and shows its listing.\n");
    return 0;
  }
  const gui::ProgramStart start = gui::program_start("gsymmodes", "gsymmodes [--record SCRIPT LOG] [FILE.smb]", args,
#ifdef KORV_GUI_HAVE_QT
                                                       gui::qt_backend
#else
                                                       nullptr
#endif
  );
  if (start.status >= 0) return start.status;
  return gui::program_finish("gsymmodes", start,
                             gsymmodes::Gsymmodes_Main(start.args, gui::beside_program("gsymmodes.rc", argv[0])));
}
