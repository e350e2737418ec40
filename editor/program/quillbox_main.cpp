// quillbox: the editor of refinement control files.
// quillbox [--record SCRIPT LOG] [FILE[.pcr]]: FILE is the job to open;
// --record runs on the GUI kit's recording backend with SCRIPT and writes
// its log to LOG.  The resources (quillbox.rc) are read beside the program.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "quillbox_main_window.h"
#include "quillbox_constraints.h"
#include "quillbox_instrument.h"
#include "quillbox_refinement_dialog.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

namespace {

std::string resource_file(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return (exe.parent_path() / "quillbox.rc").string();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string log;
  if (!args.empty() && args[0] == "--record") {
    if (args.size() < 3) {
      std::fprintf(stderr, "usage: quillbox [--record SCRIPT LOG] [FILE]\n");
      return 2;
    }
    std::ifstream in(args[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "quillbox: cannot read %s\n", args[1].c_str());
      return 2;
    }
    std::stringstream s;
    s << in.rdbuf();
    log = args[2];
    args.erase(args.begin(), args.begin() + 3);
    gui::init_gui(gui::recording_backend(s.str()));
  } else {
#ifdef KORV_GUI_HAVE_QT
    gui::init_gui(gui::qt_backend());
#else
    std::fprintf(stderr, "quillbox: built without a display backend; use --record SCRIPT LOG\n");
    return 2;
#endif
  }
  quillbox::Install_Refinement_Dialogs();
  quillbox::Install_Constraints_Dialog();
  quillbox::Install_Refinement_Page_Dialogs();
  const int status = quillbox::Editor_Main(args, resource_file(argv[0]));
  gui::finish_gui();
  if (!log.empty() && !gui::write_recording_log(log)) {
    std::fprintf(stderr, "quillbox: cannot write %s\n", log.c_str());
    return 2;
  }
  return status;
}
