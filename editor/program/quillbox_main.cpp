// quillbox: the editor of refinement control files.
// quillbox [--record SCRIPT LOG] [FILE[.pcr]]: FILE is the job to open;
// --record runs on the GUI kit's recording backend with SCRIPT and writes
// its log to LOG.  The resources (quillbox.rc) are read beside the program.
#include <cstdio>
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
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const gui::ProgramStart start = gui::program_start("quillbox", "quillbox [--record SCRIPT LOG] [FILE]", args,
#ifdef KORV_GUI_HAVE_QT
                                                       gui::qt_backend
#else
                                                       nullptr
#endif
  );
  if (start.status >= 0) return start.status;
  quillbox::Install_Refinement_Dialogs();
  quillbox::Install_Constraints_Dialog();
  quillbox::Install_Refinement_Page_Dialogs();
  quillbox::Install_Job_Dialogs();
  quillbox::Install_Importers();
  quillbox::Install_Restraints_Dialog();
  return gui::program_finish("quillbox", start,
                             quillbox::Editor_Main(start.args, gui::beside_program("quillbox.rc", argv[0])));
}
