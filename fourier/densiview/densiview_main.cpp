// densiview: the front end of fourier (density maps: sections, planes,
// isosurfaces).  densiview [--record SCRIPT LOG] [FILE]: FILE is a control
// file (.inp, run through fourier first) or a map (.bin, .map); --record
// runs on the GUI kit's recording backend with SCRIPT and writes its log to
// LOG.  The resources (densiview.rc) are read beside the program.
#include <string>
#include <vector>

#include "densiview_shell.h"
#include "korv_gui.h"

namespace gui = korv::gui;

int main(int argc, char** argv) {
  return gui::windowed_main(argc, argv, "densiview", "densiview [--record SCRIPT LOG] [FILE]",
                            "Edits a fourier control file, runs fourier on it and draws the density map.\n",
                            "densiview.rc", gui::program_display,
                            [](const std::vector<std::string>& args, const std::string& resources) {
                              return densiview::Densiview_Main(args, resources);
                            });
}
