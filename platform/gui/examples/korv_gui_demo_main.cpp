// korv_gui_demo: the GUI-kit layer's demonstration program (command line in
// korv_gui_demo_runner.h).
#include "korv_gui_demo.h"
#include "korv_gui_demo_runner.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

int main(int argc, char** argv) {
  using namespace korv::gui_demo;
#ifdef KORV_GUI_HAVE_QT
  korv::gui::Backend (*qt)() = korv::gui::qt_backend;
#else
  korv::gui::Backend (*qt)() = nullptr;
#endif
  return Run_Demo_Program(argc, argv, "korv_gui_demo", open_demo_window, run_demo_loop, qt);
}
