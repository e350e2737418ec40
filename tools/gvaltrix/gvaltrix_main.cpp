// gvaltrix: the front end of valtrix (bond-valence sums, maps and energy landscapes).
// gvaltrix [--record SCRIPT LOG] [FILE.klf]: FILE is the job to open;
// --record runs on the GUI kit's recording backend with SCRIPT and writes
// its log to LOG.  The resources (gvaltrix.rc) are read beside the program.
#include <string>
#include <vector>

#include "gvaltrix_shell.h"
#include "korv_gui.h"

namespace gui = korv::gui;

int main(int argc, char** argv) {
  return gui::windowed_main(argc, argv, "gvaltrix", "gvaltrix [--record SCRIPT LOG] [FILE.klf]",
                            "Edits a valtrix job (structure and instructions), runs valtrix on it, shows its results\n"
                            "and starts VESTA (the VESTA line of $HOME/.pvs/tpv.set) on the map it wrote.\n",
                            "gvaltrix.rc", gui::program_display,
                            [](const std::vector<std::string>& args, const std::string& resources) {
                              return gvaltrix::Gvaltrix_Main(args, resources);
                            });
}
