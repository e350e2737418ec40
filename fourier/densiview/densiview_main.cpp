// densiview: the front end of fourier (density maps: sections, planes,
// isosurfaces).  densiview [--record SCRIPT LOG] [FILE]: FILE is a control
// file (.inp, run through fourier first) or a map (.bin, .map); --record
// runs on the GUI kit's recording backend with SCRIPT and writes its log to
// LOG.  The resources (densiview.rc) are read beside the program.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "densiview_shell.h"
#include "korv_gui.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: densiview [--record SCRIPT LOG] [FILE]\n"
                "Edits a fourier control file, runs fourier on it and draws the density map.\n");
    return 0;
  }
  gui::ProgramStart start = gui::program_start("densiview", "densiview [--record SCRIPT LOG] [FILE]", args,
#ifdef KORV_GUI_HAVE_QT
                                                       gui::qt_backend
#else
                                                       nullptr
#endif
  );
  if (start.status >= 0) return start.status;
  // The program changes into the folder of the file it opens: the log stays where it was asked for.
  if (!start.log.empty()) start.log = std::filesystem::absolute(start.log).string();
  return gui::program_finish("densiview", start,
                             densiview::Densiview_Main(start.args, gui::beside_program("densiview.rc", argv[0])));
}
