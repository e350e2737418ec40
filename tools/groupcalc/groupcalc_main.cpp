// groupcalc: the space-group calculator.
// groupcalc [--record SCRIPT LOG]: --record runs on the GUI kit's recording
// backend with SCRIPT and writes its log to LOG.  The resources
// (groupcalc.rc) are read beside the program.
#include <string>
#include <vector>

#include "groupcalc_shell.h"
#include "korv_gui.h"

namespace gui = korv::gui;

int main(int argc, char** argv) {
  return gui::windowed_main(argc, argv, "groupcalc", "groupcalc [--record SCRIPT LOG]",
                            "Space-group calculator: a group from its symbol, number or generators, in a setting;\n"
                            "its operators, Wyckoff positions, reflection conditions, orbits and cell metrics.\n",
                            "groupcalc.rc", gui::program_display,
                            [](const std::vector<std::string>&, const std::string& resources) {
                              return groupcalc::Groupcalc_Main(resources);
                            });
}
