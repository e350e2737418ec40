#include "curvidex_tof_model.h"

#include <algorithm>
#include <cmath>

#include "korv_text.h"
#include "korv_tof_profiles.h"

namespace curvidex_classic {

namespace {

int peak_count(const TOF_Fit_Context& f) {
  return std::clamp((f.LSQ_state.n_params - (f.model.Nbac + 7) + 6) / 6, 0, tof_max_peaks);
}

struct Peak_Shape {
  float dt, h, alpha, beta, eta, sign;
  bool inside;
};

Peak_Shape shape_of(const TOF_Fit_Context& f, const Array1<float>& v, int j, float x) {
  const int b = f.model.first_peak_index + 6 * (j - 1);
  Peak_Shape s{};
  const float var = v(b + 2) + f.peak_sigma2(j);
  s.sign = var < 0.0f ? -1.0f : 1.0f;
  s.dt = x - v(b);
  s.h = 2.35482f * std::sqrt(std::fabs(var));
  s.alpha = v(1) + v(b + 3);
  s.beta = v(2) + v(b + 4);
  s.eta = v(6) + v(b + 5);
  const float rate = x <= v(b) ? s.alpha : s.beta;
  s.inside = std::fabs(s.dt) <= 15.0f * (s.h + 1.386294f / rate);
  return s;
}

}  // namespace

int tof_parameter_count(int nbac, int npeaks) { return 6 + nbac + 6 * npeaks; }

void set_nampar(TOF_Fit_Context& f, int nbac, int npeaks) {
  Array1<std::string>& n = f.LSQ_state.names;
  for (int i = 1; i <= n.size(); ++i) n(i) = korv::blank_text(korv::LSQ_Name_Length);
  const auto name = [&](int i, const std::string& s) {
    if (i <= n.size()) n(i) = korv::fixed_text(s, korv::LSQ_Name_Length);
  };
  const char* global[6] = {"Global-alpha", "Global-beta", "Global-Sig-2", "Global-Sig-1", "Global-Sig-0",
                           "Global-eta"};
  for (int i = 1; i <= 6; ++i) name(i, global[i - 1]);
  for (int k = 1; k <= nbac; ++k) name(6 + k, "background_" + std::to_string(k));
  const char* per_peak[5] = {"Bragg_Pos_", "Intensity_", "Shf_Sigma_", "Shf_Alpha_", "Shf__Beta_"};
  for (int j = 1; j <= npeaks; ++j)
    for (int m = 0; m < 5; ++m) name(nbac + 7 + 6 * (j - 1) + m, per_peak[m] + std::to_string(j));
}

void sum_jorgensen_vondreele_peaks(TOF_Fit_Context& f, int i, float x, float& ycalc, const Array1<float>& a,
                                   Array1<float>* der) {
  const int np = f.LSQ_state.n_params;
  Array1<float>& v = f.work;
  const int peaks = peak_count(f);
  if (i == 1) {
    int free = 0;
    for (int m = 1; m <= np; ++m) v(m) = f.LSQ_state.codes(m) != 0 ? a(++free) : f.LSQ_state.values(m);
    f.model.first_peak_index = f.model.Nbac + 7;
    bool lorentzian_active = std::fabs(f.LSQ_state.values(6)) > 1.0e-5f || f.LSQ_state.codes(6) == 1;
    for (int j = 1; j <= peaks; ++j) {
      const int b = f.model.first_peak_index + 6 * (j - 1);
      f.intensity(j) = v(b + 1);
      lorentzian_active = lorentzian_active || std::fabs(v(b + 5)) > 1.0e-5f || f.LSQ_state.codes(b + 5) == 1;
      const float d = (1.0f / f.model.Dtt1) * v(b);
      f.model.last_d = d;
      const float d2 = d * d;
      f.peak_sigma2(j) = v(5) + v(4) * d2 + v(3) * d2 * d2;
      const bool slope = f.peak_sigma2(j) > 1.0e-4f;
      f.dsig2(j) = slope ? d2 * d2 : 0.0f;
      f.dsig1(j) = slope ? d2 : 0.0f;
      f.dsig0(j) = slope ? 1.0f : 0.0f;
      f.dsig_dpos(j) = slope ? (2.0f * v(4) * d + 4.0f * v(3) * d2 * d) / f.model.Dtt1 : 0.0f;
    }
    korv::TOF_Lorentzian_Active = lorentzian_active;
  }
  Array1<float>* acc = nullptr;
  if (der) {
    acc = &f.derivatives;
    for (int m = 1; m <= np; ++m) (*acc)(m) = 0.0f;
  }
  float y = broken_line_background(f.model.bkg_pos, f.model.Nbac, v, 7, x, acc);
  korv::Deriv_TOF_Type dp;
  for (int j = 1; j <= peaks; ++j) {
    const Peak_Shape s = shape_of(f, v, j, x);
    if (!s.inside) continue;
    float p = 0.0f;
    korv::tof_jorgensen_vondreele(s.dt, s.alpha, s.beta, s.h, s.eta, p, der ? &dp : nullptr);
    const float in = f.intensity(j);
    y += in * p;
    if (!der) continue;
    Array1<float>& d = *acc;
    const int b = f.model.first_peak_index + 6 * (j - 1);
    const float g = in * dp.sigma * s.sign;  // d/d(shift + sigma^2) through its absolute value
    d(1) += in * dp.alfa;
    d(b + 3) += in * dp.alfa;
    d(2) += in * dp.beta;
    d(b + 4) += in * dp.beta;
    d(3) += g * f.dsig2(j);
    d(4) += g * f.dsig1(j);
    d(5) += g * f.dsig0(j);
    d(b + 2) += g;
    d(6) += in * dp.eta;
    d(b + 5) += in * dp.eta;
    d(b) += g * f.dsig_dpos(j) - in * dp.dt;
    d(b + 1) += p;
  }
  ycalc = y;
  if (der) {
    int free = 0;
    for (int m = 1; m <= np; ++m)
      if (f.LSQ_state.codes(m) != 0) (*der)(++free) = (*acc)(m);
  }
}

void sum_jorgensen_peaks(TOF_Fit_Context& f, int i, float x, float& ycalc, const Array1<float>& a, Array1<float>* der) {
  const int np = f.LSQ_state.n_params;
  Array1<float>& v = f.work;
  const int first = f.model.Nbac + 7;
  const int peaks = std::clamp((np - first + 5) / 5, 0, tof_max_peaks);
  if (i == 1) {
    int free = 0;
    for (int m = 1; m <= np; ++m) v(m) = f.LSQ_state.codes(m) != 0 ? a(++free) : f.LSQ_state.values(m);
    f.model.first_peak_index = first;
    for (int j = 1; j <= peaks; ++j) {
      const int b = first + 5 * (j - 1);
      f.intensity(j) = v(b + 1);
      const float d = (1.0f / f.model.Dtt1) * v(b), d2 = d * d;
      f.peak_sigma2(j) = v(5) + v(4) * d2 + v(3) * d2 * d2;
      const bool slope = f.peak_sigma2(j) > 1.0e-4f;
      f.dsig2(j) = slope ? d2 * d2 : 0.0f;
      f.dsig1(j) = slope ? d2 : 0.0f;
      f.dsig0(j) = slope ? 1.0f : 0.0f;
      f.dsig_dpos(j) = slope ? (2.0f * v(4) * d + 4.0f * v(3) * d2 * d) / f.model.Dtt1 : 0.0f;
    }
  }
  Array1<float>* acc = nullptr;
  if (der) {
    acc = &f.derivatives;
    for (int m = 1; m <= np; ++m) (*acc)(m) = 0.0f;
  }
  float y = broken_line_background(f.model.bkg_pos, f.model.Nbac, v, 7, x, acc);
  korv::Deriv_TOF_Type dp;
  for (int j = 1; j <= peaks; ++j) {
    const int b = first + 5 * (j - 1);
    float p = 0.0f;
    korv::tof_jorgensen(x - v(b), v(1) + v(b + 3), v(2) + v(b + 4), v(b + 2) + f.peak_sigma2(j), p,
                        der ? &dp : nullptr);
    const float in = f.intensity(j);
    y += in * p;
    if (!der) continue;
    Array1<float>& d = *acc;
    const float g = in * dp.sigma;
    d(1) += in * dp.alfa;
    d(b + 3) += in * dp.alfa;
    d(2) += in * dp.beta;
    d(b + 4) += in * dp.beta;
    d(3) += g * f.dsig2(j);
    d(4) += g * f.dsig1(j);
    d(5) += g * f.dsig0(j);
    d(b + 2) += g;
    d(b) += g * f.dsig_dpos(j) - in * dp.dt;
    d(b + 1) += p;
  }
  ycalc = y;
  if (der) {
    int free = 0;
    for (int m = 1; m <= np; ++m)
      if (f.LSQ_state.codes(m) != 0) (*der)(++free) = (*acc)(m);
  }
}

void tof_sub_profile_jorgensen_vondreele(TOF_Fit_Context& f, int n, const Array1<float>& x, int npk,
                                         Array2<float>& ysub) {
  Array1<float>& v = f.work;
  for (int m = 1; m <= f.LSQ_state.n_params; ++m) v(m) = f.LSQ_state.values(m);
  const int peaks = std::min({npk, peak_count(f), ysub.extent(2)});
  for (int j = 1; j <= peaks; ++j)
    for (int i = 1; i <= std::min(n, ysub.extent(1)); ++i) {
      float y = broken_line_background(f.model.bkg_pos, f.model.Nbac, v, 7, x(i), nullptr);
      const Peak_Shape s = shape_of(f, v, j, x(i));
      if (s.inside) {
        float p = 0.0f;
        korv::tof_jorgensen_vondreele(s.dt, s.alpha, s.beta, s.h, s.eta, p, nullptr);
        y += f.intensity(j) * p;
      }
      ysub(i, j) = y;
    }
}

float backa_tof(const TOF_Fit_Context& f, float x) {
  return broken_line_background(f.model.bkg_pos, f.model.Nbac, f.LSQ_state.values, 7, x, nullptr);
}

int tof_fit_points(const curvidex_params& p, int k, TOF_Fit_Context& f, Fit_Points& pts) {
  return fit_points_of_range(p, k, f.model.TOF_init, f.model.TOF_fin, f.model.bkg_pos, f.model.Nbac, pts);
}

int tof_least_squares(TOF_Fit_Context& f, Fit_Points& pts, int lun, const Fit_Services& s, float& chi2,
                      Array2<float>* ysub, Array1<std::string>* progress) {
  chi2 = 0.0f;
  f.LSQ_conditions.converged = false;
  if (f.npeaks > tof_max_peaks || f.model.Nbac > tof_max_background) {
    fit_message(s, "Curvidex message:", "Too many peaks or background points (at most 81 peaks, 60 points)");
    return 1;
  }
  if (!(std::fabs(f.model.Dtt1) > 1.0e-6f)) {
    fit_message(s, "Curvidex message:", "No Dtt1 constant: the d-spacing of the peaks is unknown");
    return 1;
  }
  set_nampar(f, f.model.Nbac, f.npeaks);
  if (!fit_job_ready(f.LSQ_state, f.LSQ_conditions, tof_parameter_count(f.model.Nbac, f.npeaks), pts.n, s)) return 1;
  const korv::Marquardt_Function model = [&f](int i, float xi, float& yci, const Array1<float>& a,
                                              Array1<float>* der) {
    sum_jorgensen_vondreele_peaks(f, i, xi, yci, a, der);
  };
  return run_marquardt(model, pts, f.LSQ_conditions, f.LSQ_state, lun, s, chi2, progress, [&] {
    if (ysub) tof_sub_profile_jorgensen_vondreele(f, pts.n, pts.x, f.npeaks, *ysub);
  }, "Curvidex message: Profile fitting ", 1.0e-5f);
}

}  // namespace curvidex_classic
