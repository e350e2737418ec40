// Run driver of the refinement program: one job from its control file to
// its result files.
//
// The stages of a run are function parameters (Run_Stages): the control-file
// reader, the set-up, the least-squares cycles, the two global searches, the
// final output and the sequential series.  A stage that is not built yet is
// one of the named stubs below, which records its call and does nothing.
//
// A fatal error of a run (a stop box with a non-zero stop, a failed
// allocation) throws Run_Abort: Run_Refinement closes the run's units,
// keeping every file written, and lets it pass to its caller.
// Run_From_Menu catches it, sets Run_Stopped and returns its status: the
// windowed program and the console program then end with that status.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refine_shell_state.h"

namespace refine {

// The job-model values the driver reads after the control file is read.
struct Run_Job_Values {
  int NPATT = 1;
  int Cry = 0;
  int Nre = 0;
  int NCY = 1;
  int Nph = 1;         // phases of the job
  float Chi2 = 0.0f;   // chi-square of pattern 1 after the run (0 when none)
  std::string Extinction_Warning;  // 120 characters when raised, else empty
};

struct Run_Stages {
  std::function<void(std::optional<int> reader_flag)> Read_Control_File;
  std::function<void()> Run_Setup;
  std::function<void(int& no_final_output, int ncy)> LSQ_Cycles;
  std::function<void(int mode)> Monte_Carlo_Search;
  std::function<void(int mode, int nre)> Simulated_Annealing;
  std::function<void(int max_phases)> Final_Output;
  std::function<void(std::string_view command)> Sequential_Runs;
  std::function<Run_Job_Values()> Job_Values;
};

// Stubs of the stages not built yet: each appends its name to
// Stage_Stub_Calls.
extern std::vector<std::string> Stage_Stub_Calls;
void Read_Control_File_Stub(std::optional<int> reader_flag);
void Run_Setup_Stub();
void LSQ_Cycles_Stub(int& no_final_output, int ncy);
void Monte_Carlo_Search_Stub(int mode);
void Simulated_Annealing_Stub(int mode, int nre);
void Final_Output_Stub(int max_phases);
void Sequential_Runs_Stub(std::string_view command);
Run_Job_Values Job_Values_Stub();
// Every stage a stub.
Run_Stages Stub_Run_Stages();

// What a shipped program installs where a hook has no routine of its own: the
// run stops with " => Hook not connected in this program: " and the name.
[[noreturn]] void Unconnected_Hook(std::string_view name);

// Runs done in the current sequential series (0 after Run_From_Menu).
extern int Run_Count;
// True once Run_From_Menu has returned: the next plot refresh starts anew.
extern bool New_Run;
// True when the last Run_From_Menu ended in a stop (Run_Abort).
extern bool Run_Stopped;
// 1 when the cycles stopped on a singular matrix or an unrecoverable
// divergence: the final output is skipped.
extern int No_Final_Output;
// Runs that ended abnormally (the cycles stopped, no final output) since the
// program or the menu's run started: the exit status is then 1.
extern int Abnormal_Run_Ends;
// " => START Date:dd/mm/yyyy  Time => hh:mm:ss.sss" and the END text.
extern std::string Start_Text;  // 80 characters
extern std::string End_Text;    // 80 characters

// One run: clock, control file (code 1), listing and summary (code 2), the
// banner and start stamp, the reader, the pattern suffix for a multi-pattern
// job, the set-up, one of the three runs by |Cry| (3 annealing, 2 Monte
// Carlo, else the cycles), the final output unless suppressed, the elapsed
// time and the end stamp.  mode is 0 (the control file by code 1).
void Run_Refinement(int mode, std::optional<int> reader_flag, const Run_Stages& stages);

// The menu's Run and Load and the command line: the banner and one run, or
// the sequential series.  Returns 0, or the status of a run abort (after the
// stop box).
int Run_From_Menu(const Run_Stages& stages);

}  // namespace refine
