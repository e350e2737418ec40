// gsymmodes: the front end of symmodes (irreducible representations and basis functions).
// gsymmodes [--record SCRIPT LOG] [FILE.smb]: FILE is the input file to open;
// --record runs on the GUI kit's recording backend with SCRIPT and writes
// its log to LOG.  The resources (gsymmodes.rc) are read beside the program.
#include <string>
#include <vector>

#include "korv_gui.h"
#include "gsymmodes_shell.h"

namespace gui = korv::gui;

int main(int argc, char** argv) {
  return gui::windowed_main(argc, argv, "gsymmodes", "gsymmodes [--record SCRIPT LOG] [FILE.smb]",
                            "Edits a symmodes input file, runs symmodes on it and shows its listing.\n",
                            "gsymmodes.rc", gui::program_display,
                            [](const std::vector<std::string>& args, const std::string& resources) {
                              return gsymmodes::Gsymmodes_Main(args, resources);
                            });
}
