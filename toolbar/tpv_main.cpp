// tpv: the suite toolbar.
// tpv [--record SCRIPT LOG] [FILE]: FILE is the working file; --record runs
// on the GUI kit's recording backend with SCRIPT and writes its log to LOG.
// The resources (tpv.rc and its glyphs) are read beside the program.
#include <string>
#include <vector>

#include "korv_gui.h"
#include "tpv_main_window.h"

namespace gui = korv::gui;

int main(int argc, char** argv) {
  return gui::windowed_main(argc, argv, "tpv", "tpv [--record SCRIPT LOG] [FILE]",
                            "",
                            "tpv.rc", gui::program_display,
                            [](const std::vector<std::string>& args, const std::string& resources) {
                              return tpv::Toolbar_Main(args, resources);
                            });
}
