// extinspect: the space groups compatible with the systematic extinctions of a reflection list.
// extinspect [--record SCRIPT LOG] [CONTROL.klf]
#include <string>
#include <vector>

#include "extinction_shell.h"
#include "korv_gui.h"

namespace gui = korv::gui;

int main(int argc, char** argv) {
  return gui::windowed_main(argc, argv, "extinspect", "extinspect [--record SCRIPT LOG] [CONTROL.klf]",
                            "Lists the space groups of a crystal system compatible with the systematic extinctions of a\n"
                            "reflection file (SHELX, free format, CIF or integrated powder intensities); the result\n"
                            "file is <code>.spg.\n",
                            "extinction.rc", gui::program_display,
                            [](const std::vector<std::string>& args, const std::string& resources) {
                              return extinspect::Extinspect_Main(args, resources);
                            });
}
