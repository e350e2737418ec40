/*
 * Runs a constant-wavelength peak fit on one CW_Fit_Context, which carries the model, the
 * parameter values and the peak tables between the calls. The points are picked first, then the
 * least-squares job checks its limits and hands the model to run_marquardt as callbacks. At the
 * end the peak tables are refreshed from the refined values and searched for a width or eta that
 * is not finite, which turns into the text of a failed fit.
 */
#include "curvidex_cw_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "korv_io_format.h"
#include "korv_powderprofiles_finger.h"

namespace curvidex_classic {

// The limits in f are overwritten, so a second call on the same context selects from the narrowed
// range; set them again to widen it.
int cwl_fit_points(const curvidex_params& p, int k, CW_Fit_Context& f, CW_Fit_Points& pts) {
  return fit_points_of_range(p, k, f.model.Ang_init, f.model.Ang_fin, f.model.bkg_pos, f.model.Nbac, pts);
}

int cwl_least_squares(CW_Fit_Context& f, CW_Fit_Points& pts, int lun, const CW_Fit_Services& s, float& chi2,
                      Array2<float>* ysub, Array1<std::string>* progress) {
  chi2 = 0.0f;
  f.LSQ_conditions.converged = false;
  const int np = cw_parameter_count(f.model.Nbac, f.npeaks);
  if (f.npeaks > cw_max_peaks || f.model.Nbac > cw_max_background || np > korv::Max_Free_Parameters) {
    fit_message(s, "Curvidex message:", "Too many peaks or background points (at most 100 of each)");
    return 1;
  }
  // Clearing the code as well as the value keeps the ratio out of the free parameters, even if the
  // caller had marked it refined.
  if (f.model.Jobt == 2 || f.model.Jobt == 4) {
    f.LSQ_state.values(1) = 0.0f;
    f.LSQ_state.codes(1) = 0;
  }
  set_nampar(f, f.model.Nbac, f.npeaks);
  if (!fit_job_ready(f.LSQ_state, f.LSQ_conditions, np, pts.n, s)) return 1;
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  const korv::Marquardt_Function model = [&f](int i, float xi, float& yci, const Array1<float>& a,
                                              Array1<float>* der) { sum_pv_peaks(f, i, xi, yci, a, der); };
  return run_marquardt(
      model, pts, f.LSQ_conditions, f.LSQ_state, lun, s, chi2, progress,
      [&] {
        if (ysub) cwl_sub_profile(f, pts.n, pts.x, f.npeaks, *ysub);
      },
      "Curvidex message: profile fitting ", 1.0e-6f,
      [&] {
        // The order matters: the check reads the tables that this pass fills.
        cwl_last_pass(f, pts);
        return cwl_beyond_pseudo_voigt(f);
      });
}

void cwl_last_pass(CW_Fit_Context& f, const CW_Fit_Points& pts) {
  if (pts.n < 1) return;
  float y = 0.0f;
  // At least one element, so the array is never empty when nothing is refined.
  Array1<float> a(std::max(f.LSQ_conditions.n_free, 1), 0.0f);
  // Packs the refined values in parameter order: codes 0, 1, 0, 1 give a(1) = values(2) and a(2) =
  // values(4).
  for (int m = 1, j = 0; m <= f.LSQ_state.n_params; ++m)
    if (f.LSQ_state.codes(m) != 0 && j < a.size()) a(++j) = f.LSQ_state.values(m);
  sum_pv_peaks(f, 1, pts.x(1), y, a, nullptr);
}

std::string cwl_beyond_pseudo_voigt(const CW_Fit_Context& f) {
  const korv::CW_Peak_Tables& t = f.tables;
  for (int k = 1; k <= std::min(f.npeaks, t.peaks); ++k) {
    const float h = t.fwhm(k), eta = t.eta(k);
    // A width or mixing outside the pseudo-Voigt's range is reported in the
    // peak's rows; one that is no number would be written as the result.
    const bool width = std::isfinite(h);
    if (width && std::isfinite(eta)) continue;
    // With two background values, peak 1 has its position at 12 and peak 2 at 16.
    const int i = f.model.Nbac + 10 + 4 * (k - 1);  // the peak's position
    // A value that is no number reads as the listings write it (NaN,
    // Infinity), not as the C library spells it.
    const auto number = [](float v) {
      if (std::isfinite(v)) {
        char t[32];
        std::snprintf(t, sizeof t, "%g", static_cast<double>(v));
        return std::string(t);
      }
      const std::string t = korv::io::fmt("(g14.6)", v);
      return t.substr(t.find_first_not_of(' '));
    };
    // When both are non-finite, the FWHM is the one named.
    return "The fit diverged: peak " + std::to_string(k) + " (at " + number(f.LSQ_state.values(i)) + ") ends with " +
           (width ? "eta" : "FWHM") + " = " + number(width ? eta : h) + ": no number, no result written";
  }
  return {};
}

}  // namespace curvidex_classic
