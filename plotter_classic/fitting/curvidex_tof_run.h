// One time-of-flight job end to end: the listing, the points of the range,
// the least squares, then the refined job file, the profile file
// "_TOF.prf", the peak table appended to "_PF.REF", the agreement factors
// and the result curves.
#pragma once

#include <string>
#include <vector>

#include "curvidex_cw_results.h"
#include "curvidex_cw_run.h"
#include "curvidex_tof_output.h"

namespace curvidex_classic {

struct TOF_Run_Result {
  float chi2 = 0.0f;
  Agreement_Factors agreement;
  std::vector<std::string> table;   // the refined peak table
  std::vector<std::string> window;  // the least squares' cycle report
  bool table_cut = false;           // a width root not found: the table ends there, no statistics
};

// The report of a fit in the result window: the data file (after two
// empty lines for a refit), the title, the range and peak count, the
// refined job's d-to-TOF, global, background and peak blocks, the peak
// table, the agreement factors and the output files named after the
// chosen data file.
std::vector<std::string> tof_report_lines(const TOF_Job& job, const TOF_Run_Result& r, const CW_Report_Names& n);

// The "_PF.OUT" listing's lines before the least squares: the banner, the
// job's range and counts, the starting globals, background and peaks, and
// the number of refined parameters.
std::vector<std::string> tof_out_header(const TOF_Fit_Context& f, const std::string& title);
// The same lines for the program's log, each trimmed, the empty ones kept:
// the two lines of one blank, the banner (its program and version lines one
// blank further in) and summary, then the starting model with the globals
// as F12.4 and the peaks as (F14.4, F14.2, 4F14.5, 5X, 6I2).
std::vector<std::string> tof_log_header(const TOF_Fit_Context& f, const std::string& title);

// Returns fit_error: 0, or 1 when the job has no usable result.
int tof_profile_fitting(curvidex_params& p, TOF_Job& job, const Fit_Services& s, const CW_Run_Options& o,
                        TOF_Run_Result& result);

}  // namespace curvidex_classic
