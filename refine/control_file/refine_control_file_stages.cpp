// The control-file reader as a stage of a run.
#include "refine_control_file_stages.h"

#include "refine_control_file.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"

namespace refine {

void Install_Pattern_File_Source() {
  Pattern_File_Source = [](int n) {
    // Patterns count from 1; with two patterns, 0 and 3 both give an empty reference.
    if (n < 1 || n > Job.Patterns.size()) return Pattern_File_Ref{};
    Refine_Pattern_Type& p = Job.Patterns(n);
    // Points into the job's own record, so the pointers hold only while that record stays in
    // place.
    return Pattern_File_Ref{&p.Data_File_Name, &p.Data_File_Ext, &p.IRF_File_Name, p.Int};
  };
}

Run_Stages Control_File_Run_Stages() {
  Install_Pattern_File_Source();
  Run_Stages s = Stub_Run_Stages();
  s.Read_Control_File = [](std::optional<int> flag) { Read_Control_File(flag); };
  // Job is read when this is called, not when the stages are built, so it must run after
  // Read_Control_File.
  s.Job_Values = [] {
    Run_Job_Values v;
    v.NPATT = Run_Dimensions.NPATT;
    v.Cry = Job.Options.Cry;
    v.Nre = Job.Options.Nre;
    v.NCY = Job.Options.NCY;
    v.Nph = Job.Options.Nph;
    return v;
  };
  return s;
}

}  // namespace refine
