// Tracegen: the powder diffraction pattern of a crystal structure.
// Tracegen [--record SCRIPT LOG]
#include <string>
#include <vector>

#include "korv_gui.h"
#include "tracegen_shell.h"

namespace gui = korv::gui;

// Leaves start-up to the shared windowed_main, giving it the usage and help texts, the resource
// file's name and a callback that runs the program; what it returns is the exit status.
int main(int argc, char** argv) {
  return gui::windowed_main(argc, argv, "Tracegen", "Tracegen [--record SCRIPT LOG]",
                            "Calculates the powder pattern of a structure (File > Template writes an SrTiO3 job), writes\n"
                            "it and its listing, and starts curvidex-2006 on the pattern.\n",
                            "tracegen.rc", gui::program_display,
                            [](const std::vector<std::string>& args, const std::string& resources) {
                              // The Qt tests call Tracegen_Main directly with an empty argument
                              // list, so set-up added in main would not reach them.
                              return tracegen::Tracegen_Main(args, resources);
                            });
}
