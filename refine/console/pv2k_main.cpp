// pv2k: the console refinement program.
#include <vector>
#include <string>

#include "refine_console_main.h"
#include "refine_job_model.h"
#include "refine_run_stages.h"

int main(int argc, char** argv) {
  // The job model holds pattern 1 from the start: the command line's data
  // file is written into it before the control file is read.
  if (refine::Job.Patterns.size() < 1) refine::Create_Job_Model(refine::Job, 1, 1, 0);
  const refine::Run_Stages stages = refine::Refinement_Run_Stages();
  // The console program has no poll after a cycle: the stop file is the
  // windowed program's.
  std::vector<std::string> args(argv + 1, argv + argc);
  return refine::console::Main_Console_Program(args, stages);
}
