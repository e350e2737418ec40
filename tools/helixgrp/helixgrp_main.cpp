// Helixgrp: the magnetic symmetry calculator.
// Helixgrp [--record SCRIPT LOG]: --record runs on the GUI kit's recording
// backend with SCRIPT and writes its log to LOG.  The resources
// (helixgrp.rc) are read beside the program, the magnetic space-group
// database from $PRAVELIN/Docs/magnetic_data.txt.
#include <cstdio>
#include <string>
#include <vector>

#include "helixgrp_shell.h"
#include "korv_gui.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: Helixgrp [--record SCRIPT LOG]\n"
                "Magnetic symmetry calculator: a magnetic space group from its BNS or OG symbol or number,\n"
                "in a setting; its operators, database entry, families, orbits with moments and cell metrics.\n");
    return 0;
  }
  const gui::ProgramStart start = gui::program_start("Helixgrp", "Helixgrp [--record SCRIPT LOG]", args,
#ifdef KORV_GUI_HAVE_QT
                                                       gui::qt_backend
#else
                                                       nullptr
#endif
  );
  if (start.status >= 0) return start.status;
  return gui::program_finish("Helixgrp", start, helixgrp::Helixgrp_Main(gui::beside_program("helixgrp.rc", argv[0])));
}
