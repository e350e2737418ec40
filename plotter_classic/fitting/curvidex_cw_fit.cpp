#include "curvidex_cw_fit.h"

#include <cmath>
#include <cstdint>

#include "korv_math_general.h"
#include "korv_powderprofiles_finger.h"

namespace curvidex_classic {

namespace {

void say(const CW_Fit_Services& s, const std::string& title, const std::string& text) {
  if (s.message) s.message(title, text);
  if (s.log) s.log(" => " + text);
}

}  // namespace

int cwl_fit_points(const curvidex_params& p, int k, CW_Fit_Context& f, CW_Fit_Points& pts) {
  pts.n = 0;
  pts.skipped = 0;
  const Pattern_Store_Type& st = p.store;
  if (k < 1 || k > st.nombre_de_points.size()) return 0;
  const int np = st.nombre_de_points(k);
  float lo = f.model.Ang_init, hi = f.model.Ang_fin;
  if (lo > hi) std::swap(lo, hi);
  const bool has_sigma = k <= st.sigma.size() && st.sigma(k) != 0 && st.sigY.extent(2) >= k;
  int m = 0;
  for (int i = 1; i <= np; ++i)
    if (lo <= st.X(i, k) && st.X(i, k) <= hi) ++m;
  if (m == 0) return 0;
  Array1<float> xs(m), ys(m), vs(m);
  Array1<int> order(m, 0);
  m = 0;
  for (int i = 1; i <= np; ++i) {
    const float x = st.X(i, k);
    if (!(lo <= x && x <= hi)) continue;
    ++m;
    xs(m) = x;
    ys(m) = st.Y(i, k);
    const float s = has_sigma ? st.sigY(i, k) : 0.0f;
    vs(m) = s > 0.0f ? s * s : std::fabs(ys(m));  // counting statistics: sigma^2 = |y|
  }
  korv::sort_r(xs, m, order);
  pts.x = Array1<float>(m, 0.0f);
  pts.y = Array1<float>(m, 0.0f);
  pts.w = Array1<float>(m, 0.0f);
  pts.yc = Array1<float>(m, 0.0f);
  for (int j = 1; j <= m; ++j) {
    const int i = order(j);
    if (!(vs(i) > 0.0f)) {
      ++pts.skipped;
      continue;
    }
    ++pts.n;
    pts.x(pts.n) = xs(i);
    pts.y(pts.n) = ys(i);
    pts.w(pts.n) = 1.0f / vs(i);
  }
  if (pts.n == 0) return 0;
  f.model.Ang_init = pts.x(1);
  f.model.Ang_fin = pts.x(pts.n);
  if (f.model.Nbac >= 1) {
    f.model.bkg_pos(1) = f.model.Ang_init;
    f.model.bkg_pos(f.model.Nbac) = f.model.Ang_fin;
  }
  return pts.n;
}

int cwl_least_squares(CW_Fit_Context& f, CW_Fit_Points& pts, int lun, const CW_Fit_Services& s, float& chi2,
                      Array2<float>* ysub, Array1<std::string>* progress) {
  chi2 = 0.0f;
  f.LSQ_conditions.converged = false;
  const int np = cw_parameter_count(f.model.Nbac, f.npeaks);
  if (f.npeaks > cw_max_peaks || f.model.Nbac > cw_max_background || np > korv::Max_Free_Parameters) {
    say(s, "Curvidex message:", "Too many peaks or background points (at most 100 of each)");
    return 1;
  }
  f.LSQ_state.n_params = np;
  if (f.model.Jobt == 2 || f.model.Jobt == 4) {
    f.LSQ_state.values(1) = 0.0f;
    f.LSQ_state.codes(1) = 0;
  }
  int nfree = 0;
  for (int m = 1; m <= np; ++m) nfree += f.LSQ_state.codes(m) != 0 ? 1 : 0;
  f.LSQ_conditions.n_free = nfree;
  set_nampar(f, f.model.Nbac, f.npeaks);
  if (pts.n == 0) {
    say(s, "Curvidex message:", "No data point in the fitted range");
    return 1;
  }
  if (nfree == 0) {
    say(s, "Curvidex message:", "No parameter to refine");
    return 1;
  }
  if (pts.n <= nfree) {
    say(s, "Curvidex message:", "Fewer points than refined parameters: widen the X range");
    return 1;
  }
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  const korv::Marquardt_Function model = [&f](int i, float xi, float& yci, const Array1<float>& a,
                                              Array1<float>* der) { sum_pv_peaks(f, i, xi, yci, a, der); };
  for (;;) {
    korv::Marquardt_Fit_V1(model, pts.x, pts.y, pts.w, pts.yc, pts.n, f.LSQ_conditions, f.LSQ_state, lun, chi2,
                           progress);
    if (ysub) cwl_sub_profile(f, pts.n, pts.x, f.npeaks, *ysub);
    if (f.LSQ_conditions.converged) {
      if (s.log) s.log(" => Profile fitting:  Convergence Reached !");
      break;
    }
    if (!s.ask_continue || !s.ask_continue()) break;
  }
  if (!(chi2 >= 1.0e-6f)) {
    say(s, "Curvidex message: profile fitting ", "Chi2 below 1.0e-6: the fit has no usable result");
    return 1;
  }
  return 0;
}

}  // namespace curvidex_classic
