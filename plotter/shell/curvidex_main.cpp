// curvidex-2006: the plotter of powder patterns and refinement profiles.
// curvidex-2006 [--record SCRIPT LOG] [FILE [WIDTH HEIGHT]]: FILE a profile
// (.prf, .plv) or data file, opened at start; --record runs on the GUI
// kit's recording backend.  The resources lie beside the program.
#include <string>
#include <vector>

#include "curvidex_analysis_install.h"
#include "curvidex_program.h"
#include "korv_gui.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const char* usage = "curvidex-2006 [--record SCRIPT LOG] [FILE [WIDTH HEIGHT]]";
  const gui::ProgramStart start = gui::program_start("curvidex-2006", usage, args,
#ifdef KORV_GUI_HAVE_QT
                                                       gui::qt_backend
#else
                                                       nullptr
#endif
  );
  if (start.status >= 0) return start.status;
  curvidex::Install_Analysis_Routines();
  return gui::program_finish(
      "curvidex-2006", start,
      curvidex::Curvidex_Main(start.args, gui::beside_program("curvidex2006.res", argv[0])));
}
