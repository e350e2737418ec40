// Tracegen: the powder diffraction pattern of a crystal structure.
// Tracegen [--record SCRIPT LOG] [JOB.klf]
#include <string>
#include <vector>

#include "korv_gui.h"
#include "tracegen_shell.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

#ifdef KORV_GUI_HAVE_QT
constexpr auto display = gui::qt_backend;
#else
constexpr gui::Backend (*display)() = nullptr;
#endif

int main(int argc, char** argv) {
  return gui::windowed_main(argc, argv, "Tracegen", "Tracegen [--record SCRIPT LOG] [JOB.klf]",
                            "Calculates the powder pattern of a structure (File > Template writes an SrTiO3 job), writes\n"
                            "it and its listing, and starts curvidex-2006 on the pattern.\n",
                            "tracegen.rc", display,
                            [](const std::vector<std::string>& args, const std::string& resources) {
                              return tracegen::Tracegen_Main(args, resources);
                            });
}
