// Helixgrp: the magnetic symmetry calculator.
// Helixgrp [--record SCRIPT LOG]: --record runs on the GUI kit's recording
// backend with SCRIPT and writes its log to LOG.  The resources
// (helixgrp.rc) are read beside the program, the magnetic space-group
// database from $PRAVELIN/Docs/magnetic_data.txt.
#include <string>
#include <vector>

#include "helixgrp_shell.h"
#include "korv_gui.h"

namespace gui = korv::gui;

int main(int argc, char** argv) {
  return gui::windowed_main(argc, argv, "Helixgrp", "Helixgrp [--record SCRIPT LOG]",
                            "Magnetic symmetry calculator: a magnetic space group from its BNS or OG symbol or number,\n"
                            "in a setting; its operators, database entry, families, orbits with moments and cell metrics.\n",
                            "helixgrp.rc", gui::program_display,
                            [](const std::vector<std::string>&, const std::string& resources) {
                              return helixgrp::Helixgrp_Main(resources);
                            });
}
