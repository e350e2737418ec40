// tpv: the suite toolbar.
// tpv [--record SCRIPT LOG] [FILE]: FILE is the working file; --record runs
// on the GUI kit's recording backend with SCRIPT and writes its log to LOG.
// The resources (tpv.rc and its glyphs) are read beside the program.
#include <cstdio>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "tpv_main_window.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const gui::ProgramStart start = gui::program_start("tpv", "tpv [--record SCRIPT LOG] [FILE]", args,
#ifdef KORV_GUI_HAVE_QT
                                                       gui::qt_backend
#else
                                                       nullptr
#endif
  );
  if (start.status >= 0) return start.status;
  return gui::program_finish("tpv", start,
                             tpv::Toolbar_Main(start.args, gui::beside_program("tpv.rc", argv[0])));
}
