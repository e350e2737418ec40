/*
 * Computes the diffraction pattern and its parameter slopes for the least squares, one point at a
 * time. The call at point 1 merges the free values with the fixed ones into f.work and builds the
 * peak tables; later points reuse both, so a pass cannot start elsewhere. Slopes are gathered over
 * the full vector and then packed down to the free parameters. The single-peak curves and the
 * background function start from the stored values instead.
 */
#include "curvidex_cw_model.h"

#include <algorithm>
#include <cmath>

#include "curvidex_fit_job.h"
#include "korv_powderprofiles_finger.h"

namespace curvidex_classic {

namespace {

constexpr float hg_floor = 1.0e-4f;

// Width derivatives of one component at theta (radians): the Caglioti part
// floored at 1e-4, and 1/cos(theta) for Z whatever Z is.
void width_derivatives(float theta, const Array1<float>& v, float& du, float& dv, float& dw, float& dz) {
  const float t = std::tan(theta);
  const float arg = (v(4) * t + v(5)) * t + v(6);
  const float hg = std::max(arg > 0.0f ? std::sqrt(arg) : 0.0f, hg_floor);
  du = 0.5f * t * t / hg;
  dv = 0.5f * t / hg;
  dw = 0.5f / hg;
  dz = 1.0f / std::cos(theta);
}

void load_tables(CW_Fit_Context& f, const Array1<float>& v) {
  korv::CW_Peak_Tables& t = f.tables;
  const int first = 10 + f.model.Nbac;
  // The number of peaks follows from the vector length. With Nbac = 2, 19 parameters give 11 / 4 =
  // 2 peaks, and 11 parameters give 3 / 4 = 0.
  const int peaks = std::max(0, (f.LSQ_state.n_params - (f.model.Nbac + 10) + 4) / 4);
  if (t.fwhm.size() < peaks || t.peaks != peaks) korv::Size_CW_Peak_Tables(t, peaks);
  t.doublet = f.model.Jobt == 1 || f.model.Jobt == 3;
  t.lambda_ratio = f.model.lambda_ratio;
  t.use_asym = f.model.asymmetry_on;
  t.use_hps = f.model.asymmetry_single;
  // Marquardt slopes of a peak's position: its centre only.
  t.position_moves_widths = false;
  t.floored_eta_has_slope = true;
  // Has to come before the loop, which reads the widths and the second component's positions from
  // the tables.
  korv::CW_Build_Peak_Tables(v, first, t);
  for (int k = 1; k <= peaks; ++k) {
    if (t.fwhm(k) <= hg_floor) continue;  // a floored width has no slope
    const float theta = v(first + 4 * (k - 1)) * (3.14159265f / 360.0f);
    width_derivatives(theta, v, t.dh_du(k), t.dh_dv(k), t.dh_dw(k), t.dh_dz(k));
    // The companion line lies at its own angle, so its width slopes are taken there and not at the
    // main line's.
    if (t.doublet && t.fwhm2(k) > hg_floor) {
      const float theta2 = t.position2(k) * (3.14159265f / 360.0f);
      width_derivatives(theta2, v, t.dh2_du(k), t.dh2_dv(k), t.dh2_dw(k), t.dh2_dz(k));
    }
  }
}

}  // namespace

int cw_parameter_count(int nbac, int npeaks) { return 9 + nbac + 4 * npeaks; }

void set_nampar(CW_Fit_Context& f, int nbac, int npeaks) {
  Array1<std::string>& n = f.LSQ_state.names;
  // Blanking first removes names left from an earlier call with more peaks or background points.
  for (int i = 1; i <= n.size(); ++i) n(i) = korv::blank_text(korv::LSQ_Name_Length);
  const char* global[9] = {"Ka2/Ka1-ratio", "Asym-1(S_L)", "Asym-2(D_L)", "U-Caglioti", "V-Caglioti",
                           "W-Caglioti",    "Z-parameter", "Eta0-PV",     "X-PV"};
  const auto name = [&](int i, const std::string& s) {
    // Names past the end of the vector are dropped, so large counts do not write out of bounds.
    if (i <= n.size()) n(i) = korv::fixed_text(s, korv::LSQ_Name_Length);
  };
  for (int i = 1; i <= 9; ++i) name(i, global[i - 1]);
  for (int i = 1; i <= nbac; ++i) name(9 + i, "background_" + std::to_string(i));
  for (int j = 1; j <= npeaks; ++j) {
    const int k = 10 + nbac + 4 * (j - 1);
    const std::string s = std::to_string(j);
    name(k, "Bragg_Pos_" + s);
    name(k + 1, "Intensity_" + s);
    name(k + 2, "Shf_Gamma_" + s);
    name(k + 3, "Shf_EtaPV_" + s);
  }
}

void sum_pv_peaks(CW_Fit_Context& f, int i, float x, float& ycalc, const Array1<float>& a, Array1<float>* der) {
  const int np = f.LSQ_state.n_params;
  Array1<float>& v = f.work;
  if (i == 1) {
    int free = 0;
    // a holds just the free values, packed in vector order. If codes 2 and 3 are 0 and the rest
    // are not, a(2) goes to v(4).
    for (int m = 1; m <= np; ++m) v(m) = f.LSQ_state.codes(m) != 0 ? a(++free) : f.LSQ_state.values(m);
    load_tables(f, v);
  }
  Array1<float>* acc = nullptr;
  if (der) {
    acc = &f.derivatives;
    // Cleared at each point, because background and peaks share this one accumulator.
    for (int m = 1; m <= np; ++m) (*acc)(m) = 0.0f;
  }
  const float yb = broken_line_background(f.model.bkg_pos, f.model.Nbac, v, 10, x, acc);
  ycalc = yb + korv::CW_Add_Peaks(x, v, 10 + f.model.Nbac, f.tables, acc);
  if (der) {
    int free = 0;
    // Packs the slopes in the same order as a, so der needs one entry for each non-zero code.
    for (int m = 1; m <= np; ++m)
      if (f.LSQ_state.codes(m) != 0) (*der)(++free) = (*acc)(m);
  }
}

void cwl_sub_profile(CW_Fit_Context& f, int n, const Array1<float>& x, int npk, Array2<float>& ysub) {
  const int np = f.LSQ_state.n_params;
  Array1<float>& v = f.work;
  // Overwrites f.work, so a model pass has to start again at point 1 after this. Widths and
  // intensities still come from the tables, and match these positions if the last pass used the
  // same values.
  for (int m = 1; m <= np; ++m) v(m) = f.LSQ_state.values(m);
  const korv::CW_Peak_Tables& t = f.tables;
  const int first = 10 + f.model.Nbac;
  // Columns of ysub beyond this count are left as they were.
  const int peaks = std::min({npk, t.peaks, ysub.extent(2)});
  const float sl = v(2), dl = v(3);
  for (int j = 1; j <= peaks; ++j) {
    const float pos = v(first + 4 * (j - 1));
    for (int i = 1; i <= std::min(n, ysub.extent(1)); ++i) {
      float y = broken_line_background(f.model.bkg_pos, f.model.Nbac, v, 10, x(i), nullptr);
      float d1, d2, d3, d4, d5, pv = 0.0f;
      // The width is tested first to avoid dividing by zero. A width of 0.2 draws the peak within
      // 2.5 degrees of its centre; farther out the curve is background alone.
      if (t.fwhm(j) > 0.0f && std::fabs(2.0f * (x(i) - pos) / t.fwhm(j)) < 25.0f) {
        korv::prof_val(std::max(t.eta(j), 1.0e-6f), t.fwhm(j), sl, dl, x(i), pos, d1, d2, d3, d4, d5, pv,
                       t.use_asym, t.use_hps);
        y += t.intensity1(j) * pv;
      }
      // The companion has its own window about its own centre, so it can contribute where the main
      // line is already cut off.
      if (t.doublet && t.fwhm2(j) > 0.0f && std::fabs(2.0f * (x(i) - t.position2(j)) / t.fwhm2(j)) < 25.0f) {
        korv::prof_val(t.eta2(j), t.fwhm2(j), sl, dl, x(i), t.position2(j), d1, d2, d3, d4, d5, pv, t.use_asym,
                       t.use_hps);
        y += t.intensity2(j) * pv;
      }
      ysub(i, j) = y;
    }
  }
}

// Reads the stored values and not f.work, so it needs no model pass beforehand.
float backa_cwl(const CW_Fit_Context& f, float x) {
  return broken_line_background(f.model.bkg_pos, f.model.Nbac, f.LSQ_state.values, 10, x, nullptr);
}

}  // namespace curvidex_classic
