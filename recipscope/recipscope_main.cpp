// Recipscope: the reciprocal-space viewer.
// Recipscope [--record SCRIPT LOG] [FILE]: FILE chooses the folder the Open
// dialog starts in; --record runs on the GUI kit's recording backend with
// SCRIPT and writes its log to LOG.  The resources (recipscope.rc, its icons
// and the help page) are read beside the program.
#include <string>
#include <vector>

#include "korv_gui.h"
#include "recipscope_program.h"

namespace gui = korv::gui;

int main(int argc, char** argv) {
  return gui::windowed_main(argc, argv, "Recipscope", "Recipscope [--record SCRIPT LOG] [FILE]",
                            "",
                            "recipscope.rc", gui::program_display,
                            [](const std::vector<std::string>& args, const std::string& resources) {
                              return recipscope::Recipscope_Main(args, resources);
                            });
}
