/*
 * Evaluates the time-of-flight peak model and runs the least-squares fit over it.
 * tof_least_squares checks the job, names the parameters and passes sum_jorgensen_vondreele_peaks
 * to the Marquardt routine, which calls it point by point. The call for point 1 expands the free
 * values into the full vector f.work and builds the peak tables; the calls for later points reuse
 * both. After the fit, the sub-profiles are drawn from the stored values with the intensities and
 * tables the last pass left in the context.
 */
#include "curvidex_tof_model.h"

#include <algorithm>
#include <cmath>

#include "korv_text.h"
#include "korv_tof_profiles.h"

namespace curvidex_classic {

namespace {

// Counts a peak from its first entry on: 20 parameters with Nbac = 2 give (20 - 9 + 6) / 6 = 2,
// and 8 parameters give 5 / 6 = 0.
int peak_count(const TOF_Fit_Context& f) {
  return std::clamp((f.LSQ_state.n_params - (f.model.Nbac + 7) + 6) / 6, 0, tof_max_peaks);
}

}  // namespace

int tof_parameter_count(int nbac, int npeaks) { return 6 + nbac + 6 * npeaks; }

// Every name is blanked first, so none is left from an earlier job with more peaks. Names past the
// end of the array are dropped.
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
  korv::TOF_Peak_Tables& t = f.tables;
  // Point 1 must come first whenever the free values change, otherwise the later points would be
  // computed from the old vector and tables.
  if (i == 1) {
    int free = 0;
    // The free values are packed in parameter order: with codes 0, 1, 0, 1, a(1) goes to entry 2
    // and a(2) to entry 4, the others keeping their stored values.
    for (int m = 1; m <= np; ++m) v(m) = f.LSQ_state.codes(m) != 0 ? a(++free) : f.LSQ_state.values(m);
    f.model.first_peak_index = f.model.Nbac + 7;
    // An eta of zero still counts when its code is 1, since the fit may move it away from zero.
    bool lorentzian_active = std::fabs(f.LSQ_state.values(6)) > 1.0e-5f || f.LSQ_state.codes(6) == 1;
    for (int j = 1; j <= peaks; ++j) {
      const int b = f.model.first_peak_index + 6 * (j - 1);
      f.intensity(j) = v(b + 1);
      lorentzian_active = lorentzian_active || std::fabs(v(b + 5)) > 1.0e-5f || f.LSQ_state.codes(b + 5) == 1;
    }
    // With no peaks this index would fall before the first peak's entries, hence the test.
    if (peaks > 0) f.model.last_d = (1.0f / f.model.Dtt1) * v(f.model.first_peak_index + 6 * (peaks - 1));
    korv::Size_TOF_Peak_Tables(t, peaks, 6);
    korv::TOF_Build_Peak_Tables(v, f.model.first_peak_index, f.model.Dtt1, t);
    t.full_slopes = false;  // Marquardt slopes: the centre, the variance as it stands
    // This switch belongs to korv and not to the context, so it holds the choice of whichever
    // context last evaluated its point 1.
    korv::TOF_Lorentzian_Active = lorentzian_active;
  }
  Array1<float>* acc = nullptr;
  if (der) {
    acc = &f.derivatives;
    // The background and the peaks both write into this full-length array, so it is cleared at
    // each point.
    for (int m = 1; m <= np; ++m) (*acc)(m) = 0.0f;
  }
  float y = broken_line_background(f.model.bkg_pos, f.model.Nbac, v, 7, x, acc);
  y += korv::TOF_Add_Peaks(x, v, f.model.first_peak_index, t, acc);
  ycalc = y;
  if (der) {
    // Packs the derivatives in the same order in which the free values were unpacked at point 1,
    // so that der(k) belongs to a(k).
    int free = 0;
    for (int m = 1; m <= np; ++m)
      if (f.LSQ_state.codes(m) != 0) (*der)(++free) = (*acc)(m);
  }
}

void sum_jorgensen_peaks(TOF_Fit_Context& f, int i, float x, float& ycalc, const Array1<float>& a, Array1<float>* der) {
  const int np = f.LSQ_state.n_params;
  Array1<float>& v = f.work;
  const int first = f.model.Nbac + 7;
  // The same count with five entries a peak: 18 parameters with Nbac = 2 give (18 - 9 + 5) / 5 =
  // 2.
  const int peaks = std::clamp((np - first + 5) / 5, 0, tof_max_peaks);
  if (i == 1) {
    int free = 0;
    for (int m = 1; m <= np; ++m) v(m) = f.LSQ_state.codes(m) != 0 ? a(++free) : f.LSQ_state.values(m);
    f.model.first_peak_index = first;
    for (int j = 1; j <= peaks; ++j) f.intensity(j) = v(first + 5 * (j - 1) + 1);
    korv::Size_TOF_Peak_Tables(f.tables, peaks, 5);
    korv::TOF_Build_Peak_Tables(v, first, f.model.Dtt1, f.tables);
  }
  const korv::TOF_Peak_Tables& t = f.tables;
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
    korv::tof_jorgensen(x - v(b), v(1) + v(b + 3), v(2) + v(b + 4), v(b + 2) + t.sigma2(j), p,
                        der ? &dp : nullptr);
    const float in = f.intensity(j);
    y += in * p;
    if (!der) continue;
    Array1<float>& d = *acc;
    // The variance is the peak's own shift plus sigma^2 from the three global terms. The shift
    // therefore takes this derivative as it stands, and each global term takes it times its table
    // slope, summed over the peaks.
    const float g = in * dp.sigma;
    d(1) += in * dp.alfa;
    d(b + 3) += in * dp.alfa;
    d(2) += in * dp.beta;
    d(b + 4) += in * dp.beta;
    d(3) += g * t.dsig2(j);
    d(4) += g * t.dsig1(j);
    d(5) += g * t.dsig0(j);
    d(b + 2) += g;
    d(b) -= in * dp.dt;  // the centre alone
    // The profile is linear in the intensity, so this derivative is the bare profile value.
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
  // The stored values, with the intensities of the last pass (as its
  // variances in the tables).
  Array1<float> v(f.LSQ_state.n_params, 0.0f);
  for (int m = 1; m <= f.LSQ_state.n_params; ++m) v(m) = f.LSQ_state.values(m);
  // Limited by the peaks asked for, the peaks in the vector and the columns of ysub, so a smaller
  // array just receives fewer peaks.
  const int peaks = std::min({npk, peak_count(f), ysub.extent(2)});
  for (int j = 1; j <= peaks; ++j) v(f.model.Nbac + 8 + 6 * (j - 1)) = f.intensity(j);
  for (int j = 1; j <= peaks; ++j)
    for (int i = 1; i <= std::min(n, ysub.extent(1)); ++i) {
      const float y = broken_line_background(f.model.bkg_pos, f.model.Nbac, v, 7, x(i), nullptr);
      ysub(i, j) = y + korv::TOF_Peak_Value(x(i), v, f.model.Nbac + 7, f.tables, j);
    }
}

// Reads the stored values and not f.work, so it needs no model pass beforehand.
float backa_tof(const TOF_Fit_Context& f, float x) {
  return broken_line_background(f.model.bkg_pos, f.model.Nbac, f.LSQ_state.values, 7, x, nullptr);
}

int tof_fit_points(const curvidex_params& p, int k, TOF_Fit_Context& f, Fit_Points& pts) {
  return fit_points_of_range(p, k, f.model.TOF_init, f.model.TOF_fin, f.model.bkg_pos, f.model.Nbac, pts);
}

// chi2 and the converged flag are reset before the checks, so a refused job doesn't show an
// earlier fit's result.
int tof_least_squares(TOF_Fit_Context& f, Fit_Points& pts, int lun, const Fit_Services& s, float& chi2,
                      Array2<float>* ysub, Array1<std::string>* progress) {
  chi2 = 0.0f;
  f.LSQ_conditions.converged = false;
  // The tables for background positions and intensities have fixed sizes, so this test precedes
  // anything that walks them.
  if (f.npeaks > tof_max_peaks || f.model.Nbac > tof_max_background) {
    fit_message(s, "Curvidex message:", "Too many peaks or background points (at most 81 peaks, 60 points)");
    return 1;
  }
  // Written as a negated comparison so that a NaN is refused too; the model divides by Dtt1.
  if (!(std::fabs(f.model.Dtt1) > 1.0e-6f)) {
    fit_message(s, "Curvidex message:", "No Dtt1 constant: the d-spacing of the peaks is unknown");
    return 1;
  }
  set_nampar(f, f.model.Nbac, f.npeaks);
  if (!fit_job_ready(f.LSQ_state, f.LSQ_conditions, tof_parameter_count(f.model.Nbac, f.npeaks), pts.n, s)) return 1;
  // Holds the context by reference, so the tables and intensities of the last pass are still there
  // for the sub-profiles below.
  const korv::Marquardt_Function model = [&f](int i, float xi, float& yci, const Array1<float>& a,
                                              Array1<float>* der) {
    sum_jorgensen_vondreele_peaks(f, i, xi, yci, a, der);
  };
  return run_marquardt(model, pts, f.LSQ_conditions, f.LSQ_state, lun, s, chi2, progress, [&] {
    if (ysub) tof_sub_profile_jorgensen_vondreele(f, pts.n, pts.x, f.npeaks, *ysub);
  }, "Curvidex message: Profile fitting ", 1.0e-5f);
}

}  // namespace curvidex_classic
