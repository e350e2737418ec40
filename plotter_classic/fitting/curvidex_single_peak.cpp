#include "curvidex_single_peak.h"

#include <cmath>
#include <string>

namespace curvidex_classic {

int cwl_auto_single_peak_run(curvidex_params& p, CW_Fit_Context& f, int lun, const Fit_Services& s, float& chi2) {
  f.npeaks = 1;
  f.LSQ_conditions.max_cycles = 99;
  f.LSQ_state.values(8) = 1.0e-5f;
  for (const int m : {8, 10, 11, 12, 13, 14}) f.LSQ_state.codes(m) = 1;
  Fit_Points pts;
  const int k = std::max(1, p.state.selection.chosen_curve);
  cwl_fit_points(p, k, f, pts);
  return cwl_least_squares(f, pts, lun, s, chi2);
}

bool fit_single_peak_procedure(curvidex_params& p, CW_Fit_Context& f, std::string_view mode, const Single_Peak_Run& run) {
  const int k = std::max(1, p.state.selection.chosen_curve);
  Pattern_Store_Type& st = p.store;
  const int n = st.nombre_de_points(k);
  const float xmin = p.state.view.view_x_min, xmax = p.state.view.view_x_max;
  int i1 = 0;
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
    const long double r = st.Y(i, k) - bg(st.X(i, k));
    const long double dx = st.X(i, k) - x0;
    s0 += r;
    s2 += dx * dx * r;
  }
  const float root = static_cast<float>(std::sqrt(std::fabs(static_cast<double>(s2 / s0))));
  const float w = static_cast<float>(std::sqrt(2.0 * std::log(2.0))) * root;
  v(14) = w;
  v(6) = 0.0f;
  v(13) = height * w;
  f.npeaks = 1;
  p.state.modes.add_peaks_mode = false;

  std::string m(mode);
  m.erase(m.find_last_not_of(' ') + 1);
  if (m.empty() || m == "CMD") {
    f.model.lambda_ratio = 1.0f;
    f.model.Jobt = 2;
  } else {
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
  }

  // The pattern cut down to the window for the run, and restored after it.
  Array1<float> keep_x(n, 0.0f), keep_y(n, 0.0f);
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
  const int saved = p.state.selection.chosen_curve;
  if (run) run(p, f);
  p.state.selection.chosen_curve = saved;
  st.nombre_de_points(k) = n;
  for (int i = 1; i <= n; ++i) {
    st.X(i, k) = keep_x(i);
    st.Y(i, k) = keep_y(i);
  }
  return true;
}

}  // namespace curvidex_classic
