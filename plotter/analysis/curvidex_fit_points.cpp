#include "curvidex_fit_points.h"

#include <algorithm>
#include <cmath>

#include "curvidex_peak_records.h"
#include "korv_io_format.h"
#include "korv_messages.h"
#include "korv_text.h"

namespace curvidex {

Fit_Points_Type Fit_Points;
Fit_Plot_Layout_Type Fit_Plot_Layout;

bool Select_Fit_Points(const Diffraction_Pattern& pattern, float x_init, float x_fin) {
  const int n = std::min({pattern.npts, pattern.x.size(), pattern.y.size()});
  const bool has_variance = pattern.sigma.size() >= n;
  int m = 0;
  for (int i = 1; i <= n; ++i) {
    const float x = pattern.x(i);
    const float var = has_variance ? pattern.sigma(i) : pattern.y(i);
    if (x_init < x && x < x_fin && var > 0.0f) ++m;
  }
  Fit_Points_Type& f = Fit_Points;
  if (f.x.size() < m) {
    for (korv::Array1<float>* a : {&f.x, &f.y, &f.sigma, &f.w, &f.ycalc, &f.background}) a->resize(m);
    f.index.resize(m);
  }
  f.m = 0;
  for (int i = 1; i <= n; ++i) {
    const float x = pattern.x(i);
    const float var = has_variance ? pattern.sigma(i) : pattern.y(i);
    if (!(x_init < x && x < x_fin && var > 0.0f)) continue;
    const int k = ++f.m;
    f.x(k) = x;
    f.y(k) = pattern.y(i);
    f.sigma(k) = std::sqrt(var);
    f.w(k) = 1.0f / var;
    f.ycalc(k) = 0.0f;
    f.background(k) = 0.0f;
    f.index(k) = i;
  }
  return f.m > 0;
}

Background_Interval Interpolate_Fit_Background(float x, const korv::Array1<float>& v, int first) {
  const Background_Point_Table_Type& b = Background_Point_Table;
  const int n = Peak_Fit_Job.background_count;
  Background_Interval r;
  int j = 0;
  for (int q = 1; q <= n - 1; ++q) {
    if (b.position(q) <= x && x <= b.position(q + 1)) {
      j = q;
      break;
    }
  }
  float lo, hi;
  if (j == 0) {
    j = 1;
    lo = b.position(1);
    hi = b.position(n);
  } else {
    lo = b.position(j);
    hi = b.position(j + 1);
  }
  r.j = j;
  r.w = hi > lo ? (x - lo) / (hi - lo) : 0.0f;
  r.value = v(first + j) + (v(first + j + 1) - v(first + j)) * r.w;
  return r;
}

bool Ask_Continue_Fit() {
  return korv::Question_Message("Convergence not reached!. Do you want continue?") == 1;
}

void Run_Peak_Fit(const korv::LM_Der_Function& model, float& chi2, std::string& info, const Continue_Question& ask) {
  korv::LSQ_Conditions_Type& c = Peak_Fit_Conditions;
  float prev = 1.0e8f;
  info = korv::blank_text(256);
  korv::LM_Der(model, Fit_Points.m, c, Peak_Fit_State, chi2, true, info);
  while (!c.converged && !(c.tolerance >= std::fabs(prev - chi2))) {
    if (!(ask ? ask() : Ask_Continue_Fit())) break;
    prev = chi2;
    korv::LM_Der(model, Fit_Points.m, c, Peak_Fit_State, chi2, true, info);
  }
}

void Fill_Calculated_Profile(Diffraction_Pattern& pattern) {
  const int n = std::min({pattern.npts, pattern.x.size(), pattern.y.size()});
  if (pattern.ycalc.size() < n) pattern.ycalc.resize(n);
  for (int i = 1; i <= n; ++i) pattern.ycalc(i) = pattern.y(i);
  for (int k = 1; k <= Fit_Points.m; ++k) pattern.ycalc(Fit_Points.index(k)) = Fit_Points.ycalc(k);
  pattern.alloc_ycalc = pattern.has_ycalc = true;
}

void Set_Fit_Plot_State(Profile_Info_Type& profile, const korv::Array1<float>& positions, int count,
                        bool show_background) {
  const Fit_Points_Type& f = Fit_Points;
  float ymin = 1.0e30f, ymax = -1.0e30f;
  for (int i = 1; i <= f.m; ++i) {
    ymin = std::min({ymin, f.y(i), f.ycalc(i)});
    ymax = std::max({ymax, f.y(i), f.ycalc(i)});
  }
  if (f.m == 0) ymin = ymax = 0.0f;
  const float s = ymax - ymin;
  Fit_Plot_Layout_Type& l = Fit_Plot_Layout;
  l.profiles_ymin = ymin - 0.3f * s;
  l.difference_offset = ymin - 0.14f * s;
  l.difference_band = 0.14f * s;
  l.tick_rows = 1;
  l.tick_low = 0.14f * s - 17.0f * (0.14f * s / 28.0f);
  l.tick_high = 0.14f * s - 10.0f * (0.14f * s / 28.0f);
  l.plot_ymin = ymin - 0.3f * s;
  l.plot_ymax = ymax + 0.05f * s;
  l.show_ycalc = l.show_difference = l.show_reflections = true;
  l.show_background = show_background;
  Profile_Store.PRF_Loaded = true;
  Profile_Store.ProfilePRFactive = 1;
  profile.nphases = 1;
  profile.nref = count;
  profile.refl_code = korv::Array1<int>(count, 1);
  profile.refl_kvec = korv::Array1<int>(count, 0);
  profile.refl_phase = korv::Array1<int>(count, 1);
  profile.refl_pos = korv::Array1<float>(count);
  profile.refl_label = korv::Array1<std::string>(count);
  for (int k = 1; k <= count; ++k) {
    profile.refl_pos(k) = positions(k);
    profile.refl_label(k) = korv::fixed_text("Peak #" + korv::io::fmt("(I4)", k), 80);
  }
}

}  // namespace curvidex
