// The result curves of a fit: observed, calculated, difference below the
// plot's Y limits (widened to the observed points) and the peak-position
// markers (and for the constant-wavelength fit
// one curve per peak) put into the pattern store from slot 1 on and
// written as two-column files.
#pragma once

#include <string>

#include "curvidex_cw_model.h"
#include "curvidex_fit_job.h"
#include "curvidex_params.h"
#include "curvidex_tof_model.h"

namespace curvidex_classic {

// Where the curve files go: "cvx_fit.dom" into current_dir, the others into
// data_dir (each "" or ending in a separator); title: the data file's name.
struct Fit_Plot_Files {
  std::string current_dir, data_dir, title;
};

// The constant-wavelength curves; ysub (n x npeaks) the individual peaks
// (used with two peaks or more; the peak_N.xy files of an earlier fit are
// deleted first).  Returns the number of curves.
int cwl_fit_final_plot(curvidex_params& p, const CW_Fit_Context& f, const Fit_Points& pts, const Array2<float>* ysub,
                       const Fit_Plot_Files& files);

// The time-of-flight curves.
int tof_fit_final_plot(curvidex_params& p, const TOF_Fit_Context& f, const Fit_Points& pts, const Fit_Plot_Files& files);

// The curves of a fit in progress, no file written: "Yobs", "Ycalc",
// "Yobs-Ycalc" below the data and the "peaks positions" markers; the
// caller redraws.  Returns the number of curves.
int plot_fit_(curvidex_params& p, const CW_Fit_Context& f, const Fit_Points& pts);
int tof_plot_fit_(curvidex_params& p, const TOF_Fit_Context& f, const Fit_Points& pts);

}  // namespace curvidex_classic
