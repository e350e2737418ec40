/*
 * Turns left clicks into starting fit parameters, for a constant-wavelength and a time-of-flight
 * model. The entry's click count selects the step: the first two clicks fix a straight background,
 * and later ones are matched against the number of finished peaks. Values go straight into the
 * parameter array of the fit context, so the click functions must run before the validating ones,
 * which publish the peak count to the model.
 */
#include "curvidex_cw_mouse.h"

#include <algorithm>
#include <cmath>

namespace curvidex_classic {

// With n finished peaks, click 2n + 3 is the next top and click 2n + 4 its half-height point:
// clicks 3 and 4 for the first peak, 5 and 6 for the second. Refused clicks return before the
// count moves, so the step stays the same.
std::vector<Mouse_Mark> cwl_pelvar_click(CW_Mouse_Entry& e, CW_Fit_Context& f, float x, float y, float x_lo,
                                         float x_hi, float y_lo, float y_hi, bool auto_peaks_found) {
  e.message.clear();
  const int n = f.npeaks;
  if (n >= cw_mouse_max_peaks) {
    e.message = "!! Maximum peaks number = 15 !!";
    return {};
  }
  if (x < x_lo || x > x_hi || y < y_lo || y > y_hi) return {};
  korv::Array1<float>& v = f.LSQ_state.values;
  f.model.Nbac = 2;
  const int next = e.click_count + 1;
  if (next == 2 && x == f.model.Ang_init) return {};  // no background line through one abscissa
  e.click_count = next;
  std::vector<Mouse_Mark> marks;
  if (next == 1) {
    f.model.Ang_init = f.model.bkg_pos(1) = x;
    v(10) = y;
    e.status = "Mouse: Left : select right background / Right: cancel";
    marks.push_back({x, y, x, y});
  } else if (next == 2) {
    f.model.Ang_fin = f.model.bkg_pos(2) = x;
    v(11) = y;
    e.status = "Mouse: Left : select intensity / Right: cancel";
    e.slope = (v(11) - v(10)) / (f.model.Ang_fin - f.model.Ang_init);
    e.intercept = v(10) - f.model.Ang_init * e.slope;
    marks.push_back({f.model.Ang_init, v(10), x, y});
  } else if (next == 2 * n + 3) {
    if (!auto_peaks_found) e.status = "Mouse: Left : select Fwhm / Right: cancel";
    v(4 * n + 12) = x;
    const float base = e.slope * x + e.intercept;
    v(4 * n + 13) = y - base;
    marks.push_back({x, std::max(base, y_lo), x, y});
  } else if (next == 2 * n + 4) {
    const float top = v(4 * n + 12);
    // Either flank may be clicked: a top at 40 and a point at 39.95 or 40.05 both give 0.1.
    const float w = 2.0f * std::fabs(x - top);
    v(4 * n + 14) = w;
    if (f.tables.fwhm.size() < n + 1) korv::Size_CW_Peak_Tables(f.tables, cw_mouse_max_peaks);
    f.tables.fwhm(n + 1) = w;
    e.status = "Mouse: Left : select intensity / Right: cancel";
    Mouse_Mark m{2.0f * top - x, y, x, y};
    m.second_marker = true;
    marks.push_back(m);
    // Counted only now, so validation ignores a peak that has a top but no width.
    f.npeaks = n + 1;
  }
  f.LSQ_state.n_params = cw_parameter_count(2, f.npeaks);
  return marks;
}

bool cwl_pelvar_validate(CW_Mouse_Entry& e, CW_Fit_Context& f) {
  e.status.clear();
  const int n = f.npeaks;
  if (n < 1) return false;
  korv::Array1<float>& v = f.LSQ_state.values;
  float mean = 0.0f;
  for (int k = 1; k <= n; ++k) mean += f.tables.fwhm(k);
  mean /= static_cast<float>(n);
  // Widths 0.2 and 0.1 give W = 0.15 squared = 0.0225; a single peak carries its width in its own
  // shift instead.
  v(6) = n > 1 ? mean * mean : 0.0f;
  for (int k = 1; k <= n; ++k) {
    v(4 * k + 9) *= f.tables.fwhm(k);
    v(4 * k + 10) = 0.0f;
  }
  // Must follow the loop, which has just zeroed this same element for k = 1.
  if (n == 1) v(14) = f.tables.fwhm(1);
  f.model.Npeak = n;
  f.LSQ_state.n_params = cw_parameter_count(2, n);
  return true;
}

std::vector<Mouse_Mark> tof_pelvar_click(CW_Mouse_Entry& e, TOF_Fit_Context& f, float x, float y, float x_lo,
                                         float x_hi, float y_lo, float y_hi) {
  e.message.clear();
  f.model.Nbac = 2;
  const int n = f.npeaks;
  if (n >= cw_mouse_max_peaks) {
    e.message = "!! Maximum peaks number = 15 !!";
    return {};
  }
  if (x < x_lo || x > x_hi || y < y_lo || y > y_hi) return {};
  const int next = e.click_count + 1;
  if (next == 2 && x == f.model.TOF_init) return {};
  e.click_count = next;
  korv::Array1<float>& v = f.LSQ_state.values;
  std::vector<Mouse_Mark> marks;
  if (next == 1) {
    f.model.TOF_init = f.model.bkg_pos(1) = x;
    v(7) = y;
    e.status = "Mouse: Left : select right background / Right: cancel";
    marks.push_back({x, y, x, y});
  } else if (next == 2) {
    f.model.TOF_fin = f.model.bkg_pos(2) = x;
    v(8) = y;
    e.status = "Mouse: Left: select intensity and position / Right: cancel";
    e.slope = (v(8) - v(7)) / (f.model.TOF_fin - f.model.TOF_init);
    e.intercept = v(7) - e.slope * f.model.TOF_init;
    marks.push_back({f.model.TOF_init, v(7), x, y});
  } else if (next == n + 3) {
    const float base = e.slope * x + e.intercept;
    v(6 * n + 9) = x;
    v(6 * n + 10) = y - base;
    // Only the drawn segment is clipped to the frame; the stored height uses the true base.
    marks.push_back({x, std::max(base, y_lo), x, y});
    f.npeaks = n + 1;
  }
  f.LSQ_state.n_params = tof_parameter_count(2, f.npeaks);
  return marks;
}

// Intensities remain heights here; tof_scale_start_intensities converts them separately, in place,
// so each call multiplies again.
bool tof_pelvar_validate(CW_Mouse_Entry& e, TOF_Fit_Context& f) {
  e.status.clear();
  if (f.npeaks < 1) return false;
  f.model.Npeak = f.npeaks;
  f.LSQ_state.n_params = tof_parameter_count(f.model.Nbac, f.npeaks);
  return true;
}

void tof_scale_start_intensities(TOF_Fit_Context& f) {
  korv::Array1<float>& v = f.LSQ_state.values;
  const int first = f.model.Nbac + 7;
  if (f.npeaks < 1 || f.model.Dtt1 == 0.0f) return;
  const float d = v(first) / f.model.Dtt1, d2 = d * d;
  const float var = v(3) * d2 * d2 + v(4) * d2 + v(5);
  // One width, from the first peak's d, serves all peaks. With d = 2.56 and coefficients 1, 20 and
  // 300 the variance is about 474 and h about 51.3. The absolute value keeps the root real.
  const float h = std::sqrt(8.0f * 0.6931472f * std::fabs(var));
  for (int j = 1; j <= f.npeaks; ++j) v(first + 6 * (j - 1) + 1) *= h;
}

}  // namespace curvidex_classic
