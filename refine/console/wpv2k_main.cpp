// wpv2k: the windowed refinement program.
//
//   wpv2k [job [data] | cyc|seq command]         the Qt window (when Qt is built)
//   wpv2k --record SCRIPT LOG [job ...]          scripted run on the recording backend
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include <string_view>

#include "korv_gui.h"
#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_job_plot.h"
#include "refine_main_window.h"
#include "refine_run_arrays.h"
#include "refine_run_cycles.h"
#include "refine_run_plot.h"
#include "refine_run_search.h"
#include "refine_run_stages.h"
#include "refine_search_plot.h"
#include "refine_stop_file.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#include "korv_io_units.h"
#endif

namespace {

int usage() {
  std::fprintf(stderr, "usage: wpv2k [--record SCRIPT LOG] [job [data] | cyc command]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korv;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("Usage: wpv2k [CODE [DATAFILE] | seq|cyc ...]   the refinement program in its window\n"
                "       wpv2k --record SCRIPT LOG [CODE ...]     a scripted run on the recording backend\n"
                "  The window needs a display (DISPLAY or WAYLAND_DISPLAY); pv2k is the console program.\n");
    return 0;
  }
  // The job model holds pattern 1 from the start: the command line's data
  // file is written into it before the control file is read.
  if (refine::Job.Patterns.size() < 1) refine::Create_Job_Model(refine::Job, 1, 1, 0);
  const refine::Run_Stages stages = refine::Refinement_Run_Stages();
  // The pattern, or during an annealing search the search's own points.
  refine::Plot_Source = [] { return refine::Search_Or_Job_Plot(refine::Job_Plot_Pattern()); };
  // After each cycle the window served; as Ls2 of pattern 1 asks, the plot
  // (4 and -4, at most every 0.2 s) and the stop file (-4).
  refine::Refinement_Cycle_Poll = [](int& current_cycle) {
    const refine::Cycle_Window_Actions a = refine::Cycle_Window_Actions_Of_Job();
    refine::Clear_Search_Plot();
    if (a.refresh)
      refine::Serve_Run_Window();
    else
      korv::gui::serve_events();
    if (a.stop_file) refine::Check_Stop_File(current_cycle, refine::Job.Options.NCY);
  };
  // After each temperature of an annealing search (Ls2 4): its points, at
  // most every 0.2 s, and the window served; the main window draws once more
  // after the search.
  refine::Search_Step_Poll = [](int NT, const refine::Anneal_Data& data) {
    refine::Show_Search_Points(NT, data);
    korv::gui::serve_events();
  };
  if (!args.empty() && args[0] == "--record") {
    if (args.size() < 3) return usage();
    std::istringstream in;
    // (/dev/null: an empty session)
    if (std::string_view(args[1]) != "/dev/null") korv::io::open_text_stream(args[1], in);
    if (!in) {
      std::fprintf(stderr, "wpv2k: cannot read %s\n", args[1].c_str());
      return 2;
    }
    std::stringstream script;
    script << in.rdbuf();
    const std::string log = args[2];
    args.erase(args.begin(), args.begin() + 3);
    gui::init_gui(gui::recording_backend(script.str()));
    const int status = refine::Main_Window_Program(args, stages);
    gui::finish_gui();
    std::string log_reason;
    if (!gui::write_recording_log(log, log_reason)) {
      std::fprintf(stderr, "wpv2k: %s\n", log_reason.c_str());
      return 2;
    }
    if (gui::report_recording_refusals("wpv2k")) return 3;
    return status;
  }
#ifdef KORV_GUI_HAVE_QT
  if (!gui::display_available()) {
    gui::report_no_display("wpv2k", "       Run it on a desktop or under xvfb-run, or use the console program pv2k.");
    return 1;
  }
  gui::init_gui(gui::qt_backend());
  const int status = refine::Main_Window_Program(args, stages);
  gui::finish_gui();
  return status;
#else
  std::fprintf(stderr, "wpv2k: built without Qt; only --record is available\n");
  return 2;
#endif
}
