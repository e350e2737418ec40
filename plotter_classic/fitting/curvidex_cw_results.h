// The results of a constant-wavelength fit: per peak the standard
// deviations of its width and mixing, its height, the Gaussian and
// Lorentzian widths and integral breadths by the Thompson-Cox-Hastings
// relations, the rows of the result files and the window, and the
// agreement factors.
#pragma once

#include <string>
#include <vector>

#include "curvidex_cw_fit.h"
#include "curvidex_macros.h"
#include "curvidex_params.h"

namespace curvidex_classic {

struct CW_Peak_Result {
  float position = 0.0f, sigma_position = 0.0f, intensity = 0.0f, sigma_intensity = 0.0f;
  float fwhm = 0.0f, sigma_fwhm = 0.0f, eta = 0.0f, sigma_eta = 0.0f;
  float imax = 0.0f, hg = 0.0f, hl = 0.0f, beta_g = 0.0f, beta_l = 0.0f, beta = 0.0f;
  bool voigt = false;  // the TCH quantities are defined
  std::string ref_row, window_row, irf_row, rst_row;
};

// Rp, Rwp and Rexp (percent): Rwp = 100 sqrt(sum w (yo - yc)^2 / sum w yo^2),
// Rexp = 100 sqrt((n - m) / sum w yo^2), which with w = 1/yo are the
// usual sums over yo.
struct Agreement_Factors {
  double rp = 0.0, rwp = 0.0, rexp = 0.0;
};
Agreement_Factors cwl_agreement_factors(const Fit_Points& pts, int n_free);

// The peak rows of the last fit (after a model pass with point 1); lambda1
// of the program for the d column of the ".RST" rows.  False when a TCH
// root cannot be bracketed (the rows before it stay).
bool cwl_peak_results(curvidex_params& p, CW_Fit_Context& f, float lambda1, std::vector<CW_Peak_Result>& rows,
                      const Report_Sinks& out = {});

// The line of the agreement factors and chi2 of the window.
std::string cwl_agreement_line(const Agreement_Factors& a, float chi2);

// The names the report of a fit shows: the data file fitted, the job file
// and whether the fit came from it, the name (without folder) of the data
// file last chosen, whether a result was shown before (a refit), and the
// program's wavelengths.
struct CW_Report_Names {
  std::string fit_file_name, pik_file_name, chosen_name;
  bool fit_from_pik_file = false, refit = false;
  float lambda1 = 0.0f, lambda2 = 0.0f;
};

// The report's lines before the peak rows: the data file (twice after a
// 120-dash rule for a refit), the title, the range and peak count, the
// wavelengths, the nine global parameters and the background points with
// their standard deviations, and the column header of the peak rows.
std::vector<std::string> cwl_report_header(const CW_Fit_Context& f, const CW_Report_Names& n);

// The report's closing lines: the output files named after the chosen
// data file's base, then a rule of 80 "*".
std::vector<std::string> cwl_report_end(const std::string& chosen_name, bool create_irf, bool create_ipc);

// Replaces the rows of the previous fit at the end of a results file (the
// last `previous` lines) by `rows`, through a temporary file renamed over
// it; appends when previous is 0.  False when the file cannot be written.
bool replace_last_rows(const std::string& path, int previous, const std::vector<std::string>& rows);

}  // namespace curvidex_classic
