// One constant-wavelength job end to end: the listing "_PF.OUT", the points
// of the range, the least squares, then the refined job file, the profile
// file, the rows of "_PF.REF", "_PF.RST" and (the job's IRF set) "_PF.IRF", each
// headed when new, the agreement factors and the result curves; a
// simulation job writes its profiles instead.
#pragma once

#include <string>
#include <vector>

#include "curvidex_cw_files.h"
#include "curvidex_cw_results.h"
#include "curvidex_fit_plots.h"

namespace curvidex_classic {

struct CW_Run_Options {
  std::string fit_file_name;  // the data file: its name up to the last "." names the files
  std::string data_dir, data_name;
  std::string title;        // the current pattern's, for a fit started on the plot
  int pattern = 1;          // the pattern fitted
  int fit_format_code = 0;  // the format it was read in, named by the profile file (0: the job's)
  float lambda1 = 0.0f;     // the program's wavelength, for d in "_PF.RST"
  float lambda2 = 0.0f, ratio = 0.0f;  // and the rest of its header
  bool refit = false;       // a result is shown: the fit is a refit of it (time of flight: its rows replaced)
  bool result_shown = false;  // a fit result is on screen: no fitted range recorded
  int previous_peaks = 0;   // time of flight: rows of the previous fit in "_PF.REF"
  bool make_plots = true;   // the result curves into the store
  bool from_job_file = false;  // the jobs of a job file (not a fit started on the plot)
  bool open_ipc = false;    // "Create .IPC file" with a resolution loaded: "_PF.IPC" made at the start when new
  int listing_unit = 7;
};

struct CW_Run_Result {
  float chi2 = 0.0f;
  Agreement_Factors agreement;
  std::vector<CW_Peak_Result> peaks;
  std::vector<std::string> window;  // the cycles of the least squares
  std::vector<std::string> report;  // the peak rows and the agreement factors
  int simulated_points = 0;
  bool irf_written = false;  // the resolution table's rows went to "_PF.IRF"
};

// The log lines and the box of a resolution table the fit wrote, said
// after the fit's result window.
void cwl_irf_created(const Fit_Services& s, const std::string& fit_file_name);

// The header lines of a new "_PF.RST" (with the d column when lambda1 is
// above 1e-6) and of a new "_PF.IRF" of npeaks rows.
std::vector<std::string> cwl_rst_header(const std::string& data_name, float lambda1, float lambda2, float ratio);
std::vector<std::string> cwl_irf_header(int npeaks);
// The "_PF.OUT" listing's lines before the least squares: the banner, the
// job's range and counts, the starting model (wavelengths, globals,
// background, peaks) and the number of refined parameters.
std::vector<std::string> cwl_out_header(const CW_Fit_Context& f, const std::string& title, float lambda1,
                                        float lambda2);
// The same for the program's log: two empty lines, the banner, title and
// summary, then the starting model under the log's own labels, without
// the empty lines.
std::vector<std::string> cwl_log_header(const CW_Fit_Context& f, const std::string& title, float lambda1,
                                        float lambda2);

// Returns fit_error: 0, or 1 when the job has no usable result (then no
// output file but the listing is written).
int cwl_profile_fitting(curvidex_params& p, CW_Job& job, const Fit_Services& s, const CW_Run_Options& o,
                        CW_Run_Result& result);

}  // namespace curvidex_classic
