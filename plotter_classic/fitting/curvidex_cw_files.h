// The files of a constant-wavelength fit: the job files (.PIK, and the
// refined "_PF.new" in the same layout) read job by job, the refined job
// file and the profile file "_PF.PLV" written after a fit.
#pragma once

#include <string>
#include <vector>

#include "curvidex_cw_fit.h"

namespace curvidex_classic {

// One job of a job file: the fit state with its header keywords.
struct CW_Job {
  CW_Fit_Context fit;
  int Ncyc = 0, Weight = 0, Corr = 0, Constr = 0, IRF = 0;
  float Percent = 0.0f;
  int format_code = 0;  // the data-format code of Inst
};

// Data-format code of the header's Inst: 0 -> 2, 1 -> 3, 3 -> 4, 4 -> 5,
// 5 -> 6, 6 -> 7, 8 -> 8, 9 -> 9, 10 -> 1, 11 -> 10; 0 when unknown.
int cwl_inst_format_code(int inst);

// The jobs of a job file one after the other, read directly whatever its
// extension; lines beginning with "!" skipped.  On a refusal returns false
// with a message naming the file's line (an unreadable or missing line, an
// unknown Inst, more than 100 background points or peaks); jobs then holds
// the jobs read whole before it, which run before the refusal is shown, and
// refused (when given) the refused job as far as read once its header
// passed (none: its title, header or Inst refused).
bool cwl_read_job_file(const std::string& path, std::vector<CW_Job>& jobs, std::string& error,
                       CW_Job* refused = nullptr);
bool cwl_read_job_lines(const std::vector<std::string>& lines, std::vector<CW_Job>& jobs, std::string& error,
                        CW_Job* refused = nullptr);

// The refined job file ("_PF.new") of a finished job: its text.
std::string cwl_new_file_text(const CW_Job& job, const std::string& data_name, float chi2);

// What the profile file names: the plot title line, the data file's folder
// and name, and the current data-format code.
struct CW_Profile_Names {
  std::string title;  // a job file's used as it stands when it holds "=> TITLE:"
  std::string data_dir, data_name;
  int format_code = 0;
  bool from_job_file = false;
};

// The profile file ("_PF.PLV") of the fitted points: its text.
std::string cwl_plv_text(const CW_Fit_Context& f, const Fit_Points& pts, const CW_Profile_Names& names);

// Base name of a fit's files: the data file's name up to its last "."
// ("cvx" without one).
std::string cwl_file_code(const std::string& fit_file_name);

// The profile file of a fit of that data file: its base + "_PF.PLV", only
// ".PLV" added when the base already ends in "_PF" ("cvx_PF.PLV" without
// a ".").
std::string cwl_plv_file_name(const std::string& fit_file_name);

// The data file a profile file names: the text after the first ":" of
// its line 2 (left-adjusted) and the integer after the ":" of line 3, its
// format code.  False (both left) when the file cannot be read or these
// lines do not give a name and a number.
bool cwl_plv_data_file(const std::string& plv_path, std::string& data_file, int& format_code);

// Writes file_code + "_PF.new" and the profile file; false when one of them
// could not be written.
bool cwl_output_files(const CW_Job& job, const Fit_Points& pts, float chi2, const CW_Profile_Names& names,
                      const std::string& fit_file_name);

}  // namespace curvidex_classic
