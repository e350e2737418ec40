// The job files of the time-of-flight fit (.PIK and the refined .NEW),
// read job by job.
#pragma once

#include <string>
#include <vector>

#include "curvidex_tof_model.h"

namespace curvidex_classic {

struct TOF_Job {
  TOF_Fit_Context fit;
  int Inst = 0, Jobt = 1, Cont = 0;
  int format_code = 0;  // the data-format code of Inst
};

// The jobs of a job file one after the other, read directly whatever its
// extension.  On a refusal returns false with a message naming the file's
// line (an unreadable or missing line, an unknown Inst, more than 60
// background points or 81 peaks); jobs holds the jobs read whole before it
// and refused (when given) the refused job once its header passed, as the
// constant-wavelength reader does.  A non-zero Constr switches the box
// constraints on; a zero leaves them as they were: as the job before left
// them, for the first job as constrained says (the switch before the file).
bool tof_read_job_lines(const std::vector<std::string>& lines, std::vector<TOF_Job>& jobs, std::string& error,
                        TOF_Job* refused = nullptr, bool constrained = false);
bool tof_read_job_file(const std::string& path, std::vector<TOF_Job>& jobs, std::string& error,
                       TOF_Job* refused = nullptr, bool constrained = false);

// The base name of a time-of-flight fit's files: the data file's name up
// to its last "." ("/d/nac.dat" gives "/d/nac"); a name without one gives
// "", the files "_PF.OUT", "_PF.new", "_PF.REF" and "_TOF.prf" then going
// to the current folder.
std::string tof_file_code(const std::string& fit_file_name);

}  // namespace curvidex_classic
