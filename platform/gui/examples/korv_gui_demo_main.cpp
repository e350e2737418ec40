// korv_gui_demo: the GUI-kit layer's demonstration program (command line in
// korv_gui_demo_runner.h).
#include "korv_gui_demo.h"
#include "korv_gui_demo_runner.h"

int main(int argc, char** argv) {
  using namespace korv::gui_demo;
  return Run_Demo_Program(argc, argv, "korv_gui_demo", open_demo_window, run_demo_loop);
}
