// Recipscope: the reciprocal-space viewer.
// Recipscope [--record SCRIPT LOG] [FILE]: FILE chooses the folder the Open
// dialog starts in; --record runs on the GUI kit's recording backend with
// SCRIPT and writes its log to LOG.  The resources (recipscope.rc, its icons
// and the help page) are read beside the program.
#include <string>
#include <vector>

#include "korv_gui.h"
#include "recipscope_program.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const gui::ProgramStart start = gui::program_start("Recipscope", "Recipscope [--record SCRIPT LOG] [FILE]", args,
#ifdef KORV_GUI_HAVE_QT
                                                       gui::qt_backend
#else
                                                       nullptr
#endif
  );
  if (start.status >= 0) return start.status;
  return gui::program_finish("Recipscope", start,
                             recipscope::Recipscope_Main(start.args, gui::beside_program("recipscope.rc", argv[0])));
}
