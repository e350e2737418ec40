/*
 * Derives a new curve from the current pattern, by spline derivative, repeated smoothing or a
 * Fourier low-pass filter, and measures the peak in the plotted range. Each calculation works on a
 * copy of Y and hands it to store_result, which fills the slot right after the loaded patterns, so
 * the source pattern stays as it is and a later result replaces an earlier one while nb_patterns
 * is the same. The Fourier path goes through smooft and realft, whose scale factors belong
 * together. The centroid and zoom routines only read the store.
 */
#include "curvidex_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curvidex_arithmetic_internal.h"
#include "curvidex_math.h"
#include "korv_fft.h"

namespace curvidex_classic {

namespace {

std::string i2(int v) { return v >= 0 && v <= 99 ? (v < 10 ? " " : "") + std::to_string(v) : "**"; }


// The calculated slot, or 0 with a message.
int slot_for(curvidex_params& p, const Report_Sinks& out) {
  const int slot = p.state.selection.nb_patterns + 1;
  if (slot > p.store.nombre_de_points.size()) {
    if (out.box) out.box("Curvidex message:", "! No room for the calculated pattern: too many patterns loaded !");
    return 0;
  }
  return slot;
}

// Gives the result the X values of its source pattern k and reads just y(1..n), so a longer work
// array may be passed. Callers come here after their last check, so a refused calculation keeps
// the earlier curve.
void store_result(curvidex_params& p, int slot, int k, const Array1<float>& y, int n, const std::string& name,
                  const std::string& label, const Report_Sinks& out) {
  for (int i = 1; i <= n; ++i) {
    p.store.X(i, slot) = p.store.X(i, k);
    p.store.Y(i, slot) = y(i);
  }
  p.store.nombre_de_points(slot) = n;
  p.store.data_file_features(slot).short_name = name;
  if (slot <= p.store.sigma.size()) p.store.sigma(slot) = 0;
  p.state.selection.calc_pattern_title = label.substr(0, 128);
  p.state.selection.calc_pattern = 1;
  if (out.log) out.log("          " + p.state.selection.calc_pattern_title);
}

}  // namespace

bool calcul_derivative(curvidex_params& p, const Report_Sinks& out) {
  const int k = current_pattern(p), n = p.store.nombre_de_points(k);
  if (n < 2) return false;
  const int slot = slot_for(p, out);
  if (slot == 0) return false;
  Array1<float> x(n), y(n), y2(n, 0.0f), dy(n, 0.0f);
  for (int i = 1; i <= n; ++i) {
    x(i) = p.store.X(i, k);
    y(i) = p.store.Y(i, k);
  }
  // The order matters: derivee_premiere takes y2 as filled by derivee_seconde.
  derivee_seconde(x, y, n, y2);
  derivee_premiere(x, y, n, dy, y2);
  store_result(p, slot, k, dy, n, "derivative_curve", pattern_name(p, k) + " derivative_curve", out);
  return true;
}

bool calcul_smoothing(curvidex_params& p, int& smoothing_iterations, const Integer_Dialog& ask, const Report_Sinks& out) {
  // Working on a copy keeps the caller's count when the dialog is cancelled; a confirmed entry is
  // written back even if it is 0 and nothing is calculated.
  int value = smoothing_iterations;
  if (!ask || !ask("iterations", value)) return false;
  value = std::min(value, 100);
  smoothing_iterations = value;
  if (value <= 0) return false;
  const int k = current_pattern(p), n = p.store.nombre_de_points(k);
  const int slot = slot_for(p, out);
  if (slot == 0) return false;
  Array1<float> w(n, 0.0f);
  for (int i = 1; i <= n; ++i) w(i) = p.store.Y(i, k);
  smoothing_proc(w, n, value);
  store_result(p, slot, k, w, n, "smoothed_curve",
               pattern_name(p, k) + " smoothed_curve with " + i2(value) + " iterations:", out);
  return true;
}

// Both directions use the same library transform on n complex values. For data 1, 2, 3, 4 the
// packed result is 10, -2, -2, -2, that is F(0) = 10, F(2) = -2 and F(1) = -2 - 2i; its inverse
// gives 2, 4, 6, 8, n/2 = 2 times the input.
void realft(Array1<float>& data, int n, int isign) {
  if (n < 2 || (n & (n - 1)) != 0 || data.size() < n) return;
  const int h = n / 2;
  Array1<korv::fft_complex> c(n);
  if (isign >= 0) {
    // G(k) = sum x(j) exp(-2 pi i jk/n) by the library; F(k) = conj G(k)
    // for real x.
    for (int j = 1; j <= n; ++j) c(j) = korv::fft_complex(data(j), 0.0f);
    korv::FFT_Radix2_In_Place(c);
    data(1) = c(1).real();
    data(2) = c(h + 1).real();
    for (int k = 1; k < h; ++k) {
      data(2 * k + 1) = c(k + 1).real();
      data(2 * k + 2) = -c(k + 1).imag();
    }
    return;
  }
  // Every F(k) from the packing (F(n - k) = conj F(k)), then
  // x(j) n/2 = 1/2 sum F(k) exp(-2 pi i jk/n).
  c(1) = korv::fft_complex(data(1), 0.0f);
  c(h + 1) = korv::fft_complex(data(2), 0.0f);
  for (int k = 1; k < h; ++k) {
    c(k + 1) = korv::fft_complex(data(2 * k + 1), data(2 * k + 2));
    c(n - k + 1) = std::conj(c(k + 1));
  }
  korv::FFT_Radix2_In_Place(c);
  for (int j = 1; j <= n; ++j) data(j) = 0.5f * c(j).real();
}

bool smooft(Array1<float>& y, int n, float pts, int nmax, const Report_Sinks& out) {
  const int nmin = static_cast<int>(n + 2.0f * pts);
  int m = 2;
  while (m < nmin) m *= 2;
  if (m > nmax) {
    if (out.box) {
      char buf[96];
      std::snprintf(buf, sizeof buf, " M is too big! ....m = %6d  Maximun: %6d", m, nmax);
      out.box("Curvidex message:", buf);
    }
    return false;
  }
  // With pts 10 and m 256 cst is about 0.001526, so 1 - cst j^2 is still 0.046 at j = 25 and is
  // cut to zero at j = 26.
  const float cst = (pts / m) * (pts / m);
  for (int i = n + 1; i <= std::min(m, y.size()); ++i) y(i) = 0.0f;
  const int l = m / 2;
  // The transform of y(1..l); then the weights divided by l: 1 at k = 0,
  // 1 - cst k^2 (0 when not positive, and 0 from then on), 1 - pts^2/4 at
  // l/2.  The pairs beyond the frequencies (k >= l/2) are the padding's.
  realft(y, l, 1);
  y(1) /= static_cast<float>(l);
  float fac = 1.0f;
  for (int j = 1; j <= l - 1; ++j) {
    const int k = 2 * j + 1;
    if (k + 1 > y.size()) break;
    // This tests the weight of the previous pair: the first zero weight is still multiplied in,
    // and from then on fac stays zero and the pairs are cleared.
    if (std::fabs(fac) > 1.0e-8f) {
      fac = std::max(0.0f, (1.0f - cst * static_cast<float>(j) * static_cast<float>(j)) / static_cast<float>(l));
      y(k) *= fac;
      y(k + 1) *= fac;
    } else {
      y(k) = y(k + 1) = 0.0f;
    }
  }
  y(2) *= std::max(0.0f, (1.0f - 0.25f * pts * pts) / static_cast<float>(l));
  realft(y, l, -1);
  for (int i = l + 1; i <= std::min(m, y.size()); ++i) y(i) = 0.0f;
  return true;
}

bool calcul_fourier_filtering(curvidex_params& p, int& window, const Integer_Dialog& ask, const Report_Sinks& out) {
  int value = window;
  if (!ask || !ask("points in window", value)) return false;
  value = std::min(value, 1000);
  window = value;
  if (value <= 0) return false;
  const int k = current_pattern(p), n = p.store.nombre_de_points(k);
  if (n < 2) return false;
  const int slot = slot_for(p, out);
  if (slot == 0) return false;
  // Passing 2n makes half of m, the length transformed, hold the n points and at least value
  // zeros: n = 100 with a window of 10 gives m = 256 and a transform of 128. A window of 30 would
  // need m = 512, above the limit 4n = 400, and is refused.
  Array1<float> w(4 * n, 0.0f);
  for (int i = 1; i <= n; ++i) w(i) = p.store.Y(i, k);
  if (!smooft(w, 2 * n, static_cast<float>(value), 4 * n, out)) return false;
  // The inverse transform returns l/2 times the values and the weights carry 1/l, which leaves one
  // half; doubling restores the scale of the data.
  for (int i = 1; i <= n; ++i) w(i) *= 2.0f;
  store_result(p, slot, k, w, n, "Fourier_smoothed_curve",
               pattern_name(p, k) + " smoothed_curve with a window of " + i2(value) + " points", out);
  return true;
}

bool calcul_centroide(const curvidex_params& p, Centroid_Result& r) {
  const int k = current_pattern(p), n = p.store.nombre_de_points(k);
  const Array2<float>& X = p.store.X;
  const Array2<float>& Y = p.store.Y;
  const float lo = p.state.view.view_x_min, hi = p.state.view.view_x_max;
  int i1 = 0, i2 = 0;
  float ymax = 1.0e-9f;
  for (int i = 1; i <= n; ++i) {
    if (!(lo <= X(i, k) && X(i, k) <= hi)) continue;
    if (i1 == 0) i1 = i;
    i2 = i;
    if (Y(i, k) > ymax) {
      ymax = Y(i, k);
      r.xmax = X(i, k);
    }
  }
  // Each end of the background line averages three points, hence the minimum of three. r may
  // already be partly filled when false is returned.
  if (i1 == 0 || i2 - i1 < 2) return false;
  r.ymax = ymax;
  r.x1 = X(i1, k);
  r.b1 = (Y(i1, k) + Y(i1 + 1, k) + Y(i1 + 2, k)) * 0.33333334f;
  r.x2 = X(i2, k);
  r.b2 = (Y(i2, k) + Y(i2 - 1, k) + Y(i2 - 2, k)) * 0.33333334f;
  const long double s = (static_cast<long double>(r.b1) - r.b2) / (static_cast<long double>(r.x1) - r.x2);
  const long double a = r.b1 - s * r.x1;
  const auto bg = [&](float x) { return static_cast<float>(a + s * x); };
  r.bmax = bg(r.xmax);
  double d = 0.0, dx = 0.0;
  for (int i = i1; i <= i2; ++i) {
    const double net = Y(i, k) - bg(X(i, k));
    d += net;
    dx += net * X(i, k);
  }
  if (d == 0.0) return false;
  r.centroid = static_cast<float>(dx / d);
  const bool falling = p.state.x.x_space == 3;  // d falls with the index
  // Finds the first interval whose end reaches the centroid and interpolates the net height in it:
  // nets 4 and 8 at X 10 and 11 give 5 at 10.25.
  for (int i = i1 + 1; i <= i2; ++i) {
    if (falling ? X(i, k) > r.centroid : X(i, k) < r.centroid) continue;
    const float n0 = Y(i - 1, k) - bg(X(i - 1, k)), n1 = Y(i, k) - bg(X(i, k));
    r.net_at_centroid = n0 + (n1 - n0) * (r.centroid - X(i - 1, k)) / (X(i, k) - X(i - 1, k));
    break;
  }
  r.integrated = 0.0f;
  double v = 0.0;
  for (int i = i1; i <= i2; ++i) {
    const float net = Y(i, k) - bg(X(i, k));
    if (net > 0.0f) r.integrated += Y(i, k);
    v += net * (X(i, k) - r.centroid) * (X(i, k) - r.centroid);
  }
  // v / d is the variance about the centroid, negative at times because points below the
  // background count with their sign, hence the fabs. The Gaussian factor is 2.3548: a variance of
  // 0.04 gives a FWHM of 0.471.
  const float root = static_cast<float>(std::sqrt(std::fabs(v / d)));
  r.fwhm = 2.0f * static_cast<float>(std::sqrt(2.0 * std::log(2.0))) * root;
  r.lines = {"",
             "=> CENTROID:",
             "   . position             = " + fixed_field(r.centroid, 10, 4),
             "   . intensity            = " + fixed_field(r.net_at_centroid, 10, 0),
             "   . integrated intensity = " + fixed_field(r.integrated, 10, 0),
             "   . estimated FWHM       = " + fixed_field(r.fwhm, 10, 4),
             "",
             "=> MAX. INTENSITY:",
             "   . position   = " + fixed_field(r.xmax, 10, 4),
             "   . intensity  = " + fixed_field(r.ymax, 10, 0),
             "   . background = " + fixed_field(r.bmax, 10, 0),
             "   . Int. - BG  = " + fixed_field(r.ymax - r.bmax, 10, 0)};
  return true;
}

void get_ymax_zoom(const curvidex_params& p, int k, float lo, float hi, float& ymax) {
  ymax = -999.0f;
  for (int i = 1; i <= p.store.nombre_de_points(k); ++i) {
    const float x = p.store.X(i, k);
    if (x < lo) continue;
    // Stopping here relies on rising X; with falling X a first point above hi would end the search
    // and leave -999.
    if (x > hi) break;
    ymax = std::max(ymax, p.store.Y(i, k));
  }
}

}  // namespace curvidex_classic
