/*
 * Tabulates the calculated pattern from Ang_init to Ang_fin and writes it as text. The narrowest
 * peak sets the grid; at each grid point a peak's width and mixing go into calcul_pv_function,
 * whose value is scaled by the peak's intensity and added to the background. The functions share
 * f.LSQ_state.values: entries 4 to 9 serve all peaks, the background heights start at 10, and four
 * entries per peak follow (position, intensity, width shift, mixing shift).
 */
#include "curvidex_cw_simulation.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "korv_io_replace.h"

namespace curvidex_classic {

namespace {

// One (2F15.5) line; a value too wide for its field fills it with "*".
std::string two_f15_5(float a, float b) {
  std::string line;
  for (const float v : {a, b}) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%15.5f", static_cast<double>(v));
    line += std::string(buf).size() > 15 ? std::string(15, '*') : std::string(buf);
  }
  return line;
}

// With Nbac 2, peak 1 starts at entry 12 and peak 2 at 16.
int first_index(const CW_Fit_Context& f, int j) { return f.model.Nbac + 10 + 4 * (j - 1); }

}  // namespace

void calcul_fwhm(const CW_Fit_Context& f, float x, int k, float& h) {
  const Array1<float>& p = f.LSQ_state.values;
  const float theta = static_cast<float>(0.5 * x * (3.141592653589793 / 180.0));
  const float t = std::tan(theta);
  const float arg = (p(4) * t + p(5)) * t + p(6);
  const float hc = arg > 0.0f ? std::sqrt(arg) : 0.0f;
  h = p(7) / std::cos(theta) + hc + p(k + 2);
}

void calcul_eta(const CW_Fit_Context& f, float x, int k, float& eta) {
  const Array1<float>& p = f.LSQ_state.values;
  eta = x * p(9) + p(8) + p(k + 3);
}

void calcul_pv_function(const CW_Fit_Context& f, float x, int k, float h, float eta, float& v) {
  // Unit-area Gaussian and Lorentzian of full width h at half maximum.
  const float delta = x - f.LSQ_state.values(k);
  const float ln2 = 0.6931472f;
  // At delta = h/2 both shapes fall to one half of their tops, so the mixture keeps the width h
  // whatever eta is. h is a divisor and must not be 0.
  const float g0 = static_cast<float>(2.0 * std::sqrt(ln2 / 3.141592653589793) / h);
  const float e = std::exp(-4.0f * ln2 * delta * delta / (h * h));
  const float l0 = static_cast<float>(2.0 / (3.141592653589793 * h));
  const float lz = l0 / (1.0f + 4.0f * delta * delta / (h * h));
  v = eta * lz + (1.0f - eta) * g0 * e;
}

void determination_nombre_de_points(const CW_Fit_Context& f, int& n) {
  float hmin = 999999.0f;
  for (int j = 1; j <= f.model.Npeak; ++j) {
    const int k = first_index(f, j);
    float h = 0.0f;
    calcul_fwhm(f, f.LSQ_state.values(k), k, h);
    if (h < hmin) hmin = h;
  }
  // Truncation comes before the factor 20, so n is a multiple of 20: a range of 10 with hmin 0.125
  // gives 20 * 80 = 1600. The smallest width decides, so one of zero or less gives 0.
  n = hmin > 0.0f ? 20 * static_cast<int>((static_cast<double>(f.model.Ang_fin) - f.model.Ang_init) / hmin) : 0;
}

int cwl_profile_simulation(const CW_Fit_Context& f, const std::string& directory) {
  const int peaks = f.model.Npeak;
  std::string total;
  std::vector<std::string> each(peaks >= 2 ? static_cast<size_t>(peaks) : 0);
  int n = 0;
  determination_nombre_de_points(f, n);
  // n points span n - 1 steps, which puts the last point on Ang_fin.
  const double s = n > 1 ? (static_cast<double>(f.model.Ang_fin) - f.model.Ang_init) / (n - 1) : 0.0;
  for (int i = 1; i <= n; ++i) {
    const float x = static_cast<float>(f.model.Ang_init + s * (i - 1));
    const float b = backa_cwl(f, x);
    float sum = 0.0f;
    for (int j = 1; j <= peaks; ++j) {
      const int k = first_index(f, j);
      float h = 0.0f, eta = 0.0f, v = 0.0f;
      calcul_fwhm(f, x, k, h);
      calcul_eta(f, x, k, eta);
      calcul_pv_function(f, x, k, h, eta, v);
      const float q = v * f.LSQ_state.values(k + 1);
      if (peaks >= 2) each[static_cast<size_t>(j - 1)] += two_f15_5(x, b + q) + '\n';
      sum += q;
    }
    total += two_f15_5(x, b + sum) + '\n';
  }
  std::string reason;
  // The total goes first; a later failure leaves the files already written in place.
  if (!korv::io::write_file_replacing(directory + "profile.som", total, reason)) return -1;
  for (size_t j = 0; j < each.size(); ++j)
    if (!korv::io::write_file_replacing(directory + "profile_" + std::to_string(j + 1) + ".sim", each[j], reason))
      return -1;
  return n;
}

}  // namespace curvidex_classic
