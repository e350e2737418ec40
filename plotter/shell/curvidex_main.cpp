// curvidex-2006: the plotter of powder patterns and refinement profiles.
// curvidex-2006 [--record SCRIPT LOG] [FILE [WIDTH HEIGHT]]: FILE a profile
// (.prf, .plv) or data file, opened at start; --record runs on the GUI
// kit's recording backend.  The resources lie beside the program.
#include <string>
#include <vector>

#include "curvidex_analysis_install.h"
#include "curvidex_program.h"
#include "korv_gui.h"

namespace gui = korv::gui;

int main(int argc, char** argv) {
  return gui::windowed_main(argc, argv, "curvidex-2006", "curvidex-2006 [--record SCRIPT LOG] [FILE [WIDTH HEIGHT]]",
                            "",
                            "curvidex2006.res", gui::program_display,
                            [](const std::vector<std::string>& args, const std::string& resources) {
                              curvidex::Install_Analysis_Routines();
                              return curvidex::Curvidex_Main(args, resources);
                            });
}
