// gintegrax: the front end of the single-crystal data-reduction program integrax.
// gintegrax [--record SCRIPT LOG] [FILE.red]: FILE is the job to open;
// --record runs on the GUI kit's recording backend with SCRIPT and writes
// its log to LOG.  The resources (gintegrax.rc) are read beside the program.
#include <string>
#include <vector>

#include "gintegrax_shell.h"
#include "korv_gui.h"

namespace gui = korv::gui;

int main(int argc, char** argv) {
  return gui::windowed_main(argc, argv, "gintegrax", "gintegrax [--record SCRIPT LOG] [FILE.red]",
                            "Edits a job of the data-reduction program integrax, saves it as FILE.red, runs integrax\n"
                            "on it (integrax on PATH or in $PRAVELIN) and shows its listing and result files.\n",
                            "gintegrax.rc", gui::program_display,
                            [](const std::vector<std::string>& args, const std::string& resources) {
                              return gintegrax::Reduction_Front_End_Main(args, resources);
                            });
}
