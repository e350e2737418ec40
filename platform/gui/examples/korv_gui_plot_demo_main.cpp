// korv_gui_plot_demo: the GUI-kit layer's dialog and plot demonstration
// (command line in korv_gui_demo_runner.h).
#include "korv_gui_demo_runner.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif
#include "korv_gui_plot_demo.h"

int main(int argc, char** argv) {
  using namespace korv::gui_demo;
#ifdef KORV_GUI_HAVE_QT
  korv::gui::Backend (*qt)() = korv::gui::qt_backend;
#else
  korv::gui::Backend (*qt)() = nullptr;
#endif
  return Run_Demo_Program(argc, argv, "korv_gui_plot_demo", open_plot_demo, run_plot_demo_loop, qt);
}
