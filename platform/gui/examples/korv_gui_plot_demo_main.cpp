// korv_gui_plot_demo: the GUI-kit layer's dialog and plot demonstration
// (command line in korv_gui_demo_runner.h).
#include "korv_gui_demo_runner.h"
#include "korv_gui_plot_demo.h"

int main(int argc, char** argv) {
  using namespace korv::gui_demo;
  return Run_Demo_Program(argc, argv, "korv_gui_plot_demo", open_plot_demo, run_plot_demo_loop);
}
