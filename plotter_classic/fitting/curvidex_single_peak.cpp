/*
 * Prepares start values for peak fits, either from the visible window of the current pattern or
 * from the result of an automatic peak search. Each model is one flat parameter vector, global
 * values first, then backgrounds, then a block per peak, with a parallel vector of codes in which
 * 1 marks a refined value and 0 a fixed one. Only the window procedure starts a fit, through the
 * callback it is given, with the stored pattern cut down around that call. Input checks precede
 * the first write to the model, so a false return leaves it unchanged.
 */
#include "curvidex_single_peak.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace curvidex_classic {

int cwl_auto_single_peak_run(curvidex_params& p, CW_Fit_Context& f, int lun, const Fit_Services& s, float& chi2) {
  f.npeaks = 1;
  f.LSQ_conditions.max_cycles = 99;
  f.LSQ_state.values(8) = 1.0e-5f;
  // These indices assume two background values, so Nbac must already be 2. Other codes are not
  // reset: code 1, set for a doublet, stays refined.
  for (const int m : {8, 10, 11, 12, 13, 14}) f.LSQ_state.codes(m) = 1;
  Fit_Points pts;
  const int k = current_pattern(p);
  cwl_fit_points(p, k, f, pts);
  return cwl_least_squares(f, pts, lun, s, chi2);
}

bool fit_single_peak_procedure(curvidex_params& p, CW_Fit_Context& f, std::string_view mode, const Single_Peak_Run& run) {
  const int k = current_pattern(p);
  Pattern_Store_Type& st = p.store;
  const int n = st.nombre_de_points(k);
  const float xmin = p.state.view.view_x_min, xmax = p.state.view.view_x_max;
  int i1 = 0;
  // The scans rely on ascending X. In a window lying between two samples i1 is already past xmax,
  // so i2 equals i1 and the count of 1 is refused.
  for (int i = 1; i <= n && i1 == 0; ++i)
    if (st.X(i, k) > xmin) i1 = i;
  if (i1 == 0) return false;
  int i2 = n;
  for (int i = i1 + 1; i <= n; ++i)
    if (st.X(i, k) > xmax) {
      i2 = i - 1;
      break;
    }
  if (i2 - i1 + 1 < 3) return false;

  f.model.Nbac = 2;
  Array1<float>& v = f.LSQ_state.values;
  f.LSQ_state.n_params = cw_parameter_count(2, 1);
  f.model.Ang_init = f.model.bkg_pos(1) = st.X(i1, k);
  f.model.Ang_fin = f.model.bkg_pos(2) = st.X(i2, k);
  v(10) = st.Y(i1, k);
  v(11) = st.Y(i2, k);
  // Background line through the two end points.
  const long double slope = (static_cast<long double>(st.Y(i2, k)) - st.Y(i1, k)) /
                            (static_cast<long double>(st.X(i2, k)) - st.X(i1, k));
  const long double icpt = st.Y(i1, k) - slope * st.X(i1, k);
  const auto bg = [&](float x) { return icpt + slope * x; };
  float ymax = 1.0e-9f;
  int top = i1;
  // The strict comparison keeps the first of equal maxima; if no Y exceeds 1e-9, the window's
  // first point stands as the top.
  for (int i = i1; i <= i2; ++i)
    if (st.Y(i, k) > ymax) {
      ymax = st.Y(i, k);
      top = i;
    }
  const float x0 = st.X(top, k);
  v(12) = x0;
  const float height = static_cast<float>(ymax - bg(x0));
  // FWHM from the second moment of the peak above the line.
  long double s0 = 0.0L, s2 = 0.0L;
  for (int i = i1; i <= i2; ++i) {
    // Points under the line count negatively, so the quotient below can be negative; fabs keeps
    // the root real.
    const long double r = st.Y(i, k) - bg(st.X(i, k));
    const long double dx = st.X(i, k) - x0;
    s0 += r;
    s2 += dx * dx * r;
  }
  const float root = static_cast<float>(std::sqrt(std::fabs(static_cast<double>(s2 / s0))));
  // The factor is about 1.177: a root of 0.05 gives w = 0.059, and a height of 1000 then a start
  // intensity of about 59.
  const float w = static_cast<float>(std::sqrt(2.0 * std::log(2.0))) * root;
  v(14) = w;
  v(6) = 0.0f;
  v(13) = height * w;
  f.npeaks = 1;
  p.state.modes.add_peaks_mode = false;

  std::string m(mode);
  // Only trailing blanks go. For an all-blank mode find_last_not_of gives npos, npos + 1 wraps to
  // 0 and the whole string is erased.
  m.erase(m.find_last_not_of(' ') + 1);
  if (m.empty() || m == "CMD") {
    f.model.lambda_ratio = 1.0f;
    f.model.Jobt = 2;
  } else {
    // The comparison is case-sensitive: CMD_CU picks copper, while cmd ends in md, matches no line
    // and keeps the wavelengths already in the model.
    const std::string end = m.size() >= 2 ? m.substr(m.size() - 2) : m;
    const Cell_State& c = p.state.cell;
    const struct {
      const char* name;
      float l1, l2;
    } lines[] = {{"CU", c.lambda_cu_ka1, c.lambda_cu_ka2},
                 {"MO", c.lambda_mo_ka1, c.lambda_mo_ka2},
                 {"CO", c.lambda_co_ka1, c.lambda_co_ka2},
                 {"FE", c.lambda_fe_ka1, c.lambda_fe_ka2}};
    for (const auto& l : lines)
      if (end == l.name) {
        f.model.Lambda1 = l.l1;
        f.model.Lambda2 = l.l2;
        break;
      }
    f.LSQ_state.codes(1) = 1;
    v(1) = 0.5f;
    f.model.lambda_ratio = f.model.Lambda2 / f.model.Lambda1;
    f.model.Jobt = 1;
    // The program's wavelengths become the doublet's.
    p.readers.lambda1 = f.model.Lambda1, p.readers.lambda2 = f.model.Lambda2;
    p.readers.lambda_ratio = 0.5f;
  }

  // The pattern cut down to the window for the run, and restored after it.
  Array1<float> keep_x(n, 0.0f), keep_y(n, 0.0f);
  // All n points are kept, since the shift overwrites the front of the column: with i1 = 102 and
  // i2 = 301, point 102 moves to slot 1 and 200 points remain.
  for (int i = 1; i <= n; ++i) {
    keep_x(i) = st.X(i, k);
    keep_y(i) = st.Y(i, k);
  }
  const int mcount = i2 - i1 + 1;
  for (int i = 1; i <= mcount; ++i) {
    st.X(i, k) = keep_x(i1 + i - 1);
    st.Y(i, k) = keep_y(i1 + i - 1);
  }
  st.nombre_de_points(k) = mcount;
  const int saved = p.state.selection.selected_pattern;
  if (run) run(p, f);
  // Restoring writes to column k, fixed at the start, so a run that selects another pattern cannot
  // redirect it; the fitted values in f stay.
  p.state.selection.selected_pattern = saved;
  st.nombre_de_points(k) = n;
  for (int i = 1; i <= n; ++i) {
    st.X(i, k) = keep_x(i);
    st.Y(i, k) = keep_y(i);
  }
  return true;
}

namespace {

// The model's background points from the m points of the search: the
// lowest of each complete group of five when there are more than ten (at
// most limit of them), else the first and the last.
std::vector<std::pair<float, float>> search_background(const curvidex_params& p, int limit) {
  const Array1<float>& bx = p.arith.background_X;
  const Array1<float>& by = p.arith.background_Y;
  const int m = std::min({p.state.modes.nb_background_points, bx.size(), by.size()});
  std::vector<std::pair<float, float>> points;
  if (m > 10) {
    // Of 12 points, 1-5 and 6-10 give one each and the last two are dropped; on a tie the earlier
    // point wins.
    for (int g = 1; g + 4 <= m && points.size() < static_cast<size_t>(limit); g += 5) {
      int low = g;
      for (int q = g + 1; q <= g + 4; ++q)
        if (by(q) < by(low)) low = q;
      points.emplace_back(bx(low), by(low));
    }
  } else if (m >= 1) {
    // A single point is entered twice, so the model still gets two backgrounds; with no points the
    // list stays empty.
    points = {{bx(1), by(1)}, {bx(m), by(m)}};
  }
  return points;
}

}  // namespace

bool cwl_model_from_peak_search(const curvidex_params& p, const Peak_Search_Result& r, int doublet_search,
                                CW_Fit_Context& f) {
  if (r.npk < 1 || r.npk > cw_max_peaks) return false;
  CW_Peak_Fit_Model_Type& md = f.model;
  korv::LSQ_State_Vector_Type& s = f.LSQ_state;
  md.Ang_init = r.range_first;
  md.Ang_fin = r.range_last;
  const std::vector<std::pair<float, float>> points = search_background(p, cw_max_background);
  md.Nbac = static_cast<int>(points.size());
  s.n_params = cw_parameter_count(md.Nbac, r.npk);
  const float globals[9] = {0.0f, 0.0f, 0.0f, 0.2f, -0.1f, 0.2f, 0.0f, 0.1f, 0.0f};
  for (int i = 1; i <= 9; ++i) {
    s.values(i) = globals[i - 1];
    s.codes(i) = 0;
  }
  for (int i = 1; i <= md.Nbac; ++i) {
    md.bkg_pos(i) = points[static_cast<size_t>(i - 1)].first;
    s.values(9 + i) = points[static_cast<size_t>(i - 1)].second;
    s.codes(9 + i) = 0;
  }
  for (int j = 1; j <= r.npk; ++j) {
    // Nine globals and Nbac backgrounds precede the peaks: with Nbac 2, peak 2 starts at 16. Only
    // the net height at k + 1 is refined.
    const int k = md.Nbac + 10 + 4 * (j - 1);
    const size_t q = static_cast<size_t>(j - 1);
    s.values(k) = r.position[q];
    s.values(k + 1) = r.intensity[q] - r.background[q];
    s.values(k + 2) = s.values(k + 3) = 0.0f;
    s.codes(k) = s.codes(k + 2) = s.codes(k + 3) = 0;
    s.codes(k + 1) = 1;
  }
  f.npeaks = r.npk;
  md.Npeak = r.npk;
  if (doublet_search <= 1) {
    md.Jobt = 2;
    md.lambda_ratio = 1.0f;
  } else {
    const Cell_State& c = p.state.cell;
    const float l1[4] = {c.lambda_cu_ka1, c.lambda_mo_ka1, c.lambda_co_ka1, c.lambda_fe_ka1};
    const float l2[4] = {c.lambda_cu_ka2, c.lambda_mo_ka2, c.lambda_co_ka2, c.lambda_fe_ka2};
    // Maps 2, 3, 4 and 5 to copper, molybdenum, cobalt and iron, with larger values capped to
    // iron. Value 1 has to be set after the globals loop, which zeroes it.
    const int a = std::min(doublet_search, 5) - 2;
    s.values(1) = 0.5f;
    md.Jobt = 1;
    md.Lambda1 = l1[a];
    md.Lambda2 = l2[a];
    md.lambda_ratio = md.Lambda2 / md.Lambda1;
  }
  md.Cont = 0;
  md.Inte = 0;
  return true;
}

bool tof_model_from_peak_search(const curvidex_params& p, const Peak_Search_Result& r, const IRF_Resolution& irf,
                                float dtt1, TOF_Fit_Context& f) {
  // The negated comparison also refuses a NaN dtt1.
  if (r.npk < 1 || r.npk > tof_max_peaks || !(dtt1 > 1.0e-6f) || p.state.x.x_space != 1) return false;
  const size_t npk = static_cast<size_t>(r.npk);
  if (r.position.size() < npk || r.intensity.size() < npk || r.background.size() < npk) return false;
  TOF_Peak_Fit_Model_Type& md = f.model;
  korv::LSQ_State_Vector_Type& s = f.LSQ_state;
  // The range and Dtt1 go in before the presets call, which gets them through f; the search may
  // give the range in descending order.
  md.TOF_init = std::min(r.range_first, r.range_last);
  md.TOF_fin = std::max(r.range_first, r.range_last);
  md.Dtt1 = dtt1;
  // alpha, beta and the mixing of the resolution at the middle of the range,
  // as the parameter dialog presets them; the Gaussian variance terms as read.
  tof_dialog_presets(f, irf);
  for (int i = 0; i < 3; ++i) s.values(3 + i) = irf.irf_sigma[static_cast<size_t>(i)];
  for (int i = 1; i <= 6; ++i) s.codes(i) = 0;
  std::vector<std::pair<float, float>> points = search_background(p, tof_max_background);
  // Without background points the two ends of the range take the backgrounds of the first and last
  // peak, so Nbac is at least 2 from here on.
  if (points.empty()) points = {{md.TOF_init, r.background[0]}, {md.TOF_fin, r.background[npk - 1]}};
  md.Nbac = static_cast<int>(points.size());
  md.first_peak_index = md.Nbac + 7;
  for (int k = 1; k <= md.Nbac; ++k) {
    md.bkg_pos(k) = points[static_cast<size_t>(k - 1)].first;
    s.values(6 + k) = points[static_cast<size_t>(k - 1)].second;
    s.codes(6 + k) = 1;
  }
  // Position and net height of each peak, both refined as in a first fit of
  // the mouse's peaks; the shifts 0 and fixed.
  for (int j = 1; j <= r.npk; ++j) {
    // Six globals, Nbac backgrounds, then six per peak: with Nbac 2 the peaks start at 9 and 15,
    // and two peaks make 20 parameters.
    const int b = md.first_peak_index + 6 * (j - 1);
    const size_t q = static_cast<size_t>(j - 1);
    s.values(b) = r.position[q];
    s.values(b + 1) = r.intensity[q] - r.background[q];
    for (int i = 0; i < 6; ++i) {
      if (i >= 2) s.values(b + i) = 0.0f;
      s.codes(b + i) = i < 2 ? 1 : 0;
    }
  }
  f.npeaks = md.Npeak = r.npk;
  s.n_params = tof_parameter_count(md.Nbac, r.npk);
  // Codes past the last parameter may remain from an earlier model with more peaks, so they are
  // cleared.
  for (int i = s.n_params + 1; i <= s.codes.size(); ++i) s.codes(i) = 0;
  // Heights to intensities by the Gaussian FWHM of the resolution.
  tof_scale_start_intensities(f);
  return true;
}

}  // namespace curvidex_classic
