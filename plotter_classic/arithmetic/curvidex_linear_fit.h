// Straight-line fit of a microstructure plot (Williamson-Hall or average
// size-strain) with its report and the line as the calculated pattern.
#pragma once

#include <string>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_params.h"

namespace curvidex_classic {

// Unweighted least squares y = a + b x over the points i <= n with
// selected(i) != 0.  False (a = b = chi2 = 0) with fewer than two selected
// points or all of one abscissa.
bool line_fit(const Array1<float>& x, const Array1<float>& y, int n, const Array1<int>& selected, float& a, float& b,
              float& chi2);

// The report lines (the Halder-Wagner size and strain for a size-strain plot).
std::vector<std::string> affichage_info_linear_fit(const std::string& data_file, float intercept, float slope,
                                                   float chi2, bool size_strain_plot);

struct Linear_Fit_Result {
  float intercept = 0.0f, slope = 0.0f, chi2 = 0.0f;
  std::vector<std::string> lines;
};

// The fit of the current pattern over the points selected (all when
// selected is null; the selection must cover the pattern's points), the
// line into the calculated slot as n + 1 points sorted by X (the extra one
// at X = 0).  False when the slot or its points do not fit the store, or
// the fit has no line.
bool linear_fit(curvidex_params& p, const Array1<int>* selected, bool size_strain_plot, Linear_Fit_Result& r);

}  // namespace curvidex_classic
