// The files and the peak table of a time-of-flight fit: the refined job
// file "_PF.new", the profile file "_TOF.prf" (tab-separated columns) and
// the refined peak table with its Thompson-Cox-Hastings widths.
#pragma once

#include <string>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_params.h"
#include "curvidex_tof_files.h"

namespace curvidex_classic {

// The refined job file: the job's Inst code, Jobt 1, Constr 0.  whole: a
// value too wide for its field written whole after a blank (the file),
// else as the field of asterisks (the result window's copy).
std::string tof_new_file_text(const TOF_Job& job, const std::string& title, bool whole = true);

// The profile file of the fitted points (a value too wide for its field
// written whole after a blank).
std::string tof_prf_text(const TOF_Fit_Context& f, const Fit_Points& pts, const std::string& title);

// Both files of a job beside the data: code + "_PF.new" and code +
// "_TOF.prf" (code: the data file's name up to its last "."); false when
// one cannot be written.
bool tof_output_files(const TOF_Job& job, const Fit_Points& pts, const std::string& code, const std::string& title);

// The two lines a peak of the refined table, after its column header;
// false when a width root cannot be found (the lines before it stay).
bool tof_peak_table(curvidex_params& p, const TOF_Fit_Context& f, std::vector<std::string>& lines,
                    const Report_Sinks& out = {});

}  // namespace curvidex_classic
