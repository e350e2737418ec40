// quillbox: the editor of refinement control files.
// quillbox [--record SCRIPT LOG] [FILE[.pcr]]: FILE is the job to open;
// --record runs on the GUI kit's recording backend with SCRIPT and writes
// its log to LOG.  The resources (quillbox.rc) are read beside the program.
#include <string>
#include <vector>

#include "korv_gui.h"
#include "quillbox_main_window.h"
#include "quillbox_constraints.h"
#include "quillbox_import.h"
#include "quillbox_job_dialogs.h"
#include "quillbox_instrument.h"
#include "quillbox_refinement_dialog.h"
#include "quillbox_restraints.h"

namespace gui = korv::gui;

int main(int argc, char** argv) {
  return gui::windowed_main(argc, argv, "quillbox", "quillbox [--record SCRIPT LOG] [FILE]",
                            "",
                            "quillbox.rc", gui::program_display,
                            [](const std::vector<std::string>& args, const std::string& resources) {
                              quillbox::Install_Refinement_Dialogs();
                              quillbox::Install_Constraints_Dialog();
                              quillbox::Install_Refinement_Page_Dialogs();
                              quillbox::Install_Job_Dialogs();
                              quillbox::Install_Importers();
                              quillbox::Install_Restraints_Dialog();
                              return quillbox::Editor_Main(args, resources);
                            });
}
