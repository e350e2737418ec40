// pv2k: the console refinement program.
#include <vector>
#include <string>

#include "refine_console_main.h"
#include "refine_job_model.h"
#include "refine_run_cycles.h"
#include "refine_run_stages.h"
#include "refine_stop_file.h"

int main(int argc, char** argv) {
  // The job model holds pattern 1 from the start: the command line's data
  // file is written into it before the control file is read.
  if (refine::Job.Patterns.size() < 1) refine::Create_Job_Model(refine::Job, 1, 1, 0);
  const refine::Run_Stages stages = refine::Refinement_Run_Stages();
  // After each cycle, with Ls2 -4 for pattern 1, the stop file.
  refine::Refinement_Cycle_Poll = [](int& current_cycle) {
    if (refine::Cycle_Window_Actions_Of_Job().stop_file)
      refine::Poll_Stop_File(current_cycle, refine::Job.Options.NCY);
  };
  std::vector<std::string> args(argv + 1, argv + argc);
  return refine::console::Main_Console_Program(args, stages);
}
