/*
 * Finds background points or peaks in a range of a pattern and writes them to a file and to the
 * caller's result. Detect_Peaks_Background copies the range into the shared work lists W, splines
 * it onto a grid of half the point spacing and takes derivatives there. The step functions then
 * run in a fixed order on W, each reading what the one before left: background points, peak
 * backgrounds, height filter, doublet filter. Failures are reported through the global flag and
 * message.
 */
#include "curvidex_detection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "curvidex_peak_records.h"
#include "korv_io_format.h"
#include "korv_math_general_functions.h"
#include "korv_math_general_splines.h"
#include "korv_peak_fitting.h"
#include "korv_text.h"
#include "korv_io_replace.h"

namespace curvidex {

bool Detection_Error_Flag = false;
std::string Detection_Error_Message = korv::blank_text(120);

namespace {

// Work lists of one run, grown as needed and reused.
struct Detection_Work {
  // For o = 5 the grid has m = 9 points, and mp = 8 derivative values are used.
  int o = 0, m = 0, mp = 0;  // range points, grid points, derivative values
  korv::Array1<float> X, F, F2, xx, yy, g2, d1;
  int nb = 0;
  korv::Array1<float> bx, by, b2;
  int np = 0;
  korv::Array1<float> px, pi, pb;
  korv::Array1<bool> drop;
};
// Shared by all steps, so runs must not overlap, and a step called by itself works on whatever the
// last run left.
Detection_Work W;

// Lists never shrink here, so size() may exceed the valid entries; o, m, mp, nb and np hold the
// real counts.
void grow(korv::Array1<float>& a, int n) {
  if (a.size() < n) a.resize(n);
}

void fail(std::string_view text) {
  Detection_Error_Flag = true;
  Detection_Error_Message = korv::fixed_text(text, 120);
}

bool has_profile(const korv::Array1<float>& a, int n) { return a.size() >= n && n > 0; }

// Header and point lines of background.xy / peak.aps; false when the file
// cannot be opened (open_message) or its header not written (write_message).
bool write_points_file(const char* name, const korv::Diffraction_Pattern& pattern, const char* column_line,
                       int n, const korv::Array1<float>& a, const korv::Array1<float>& b,
                       const korv::Array1<float>* c, const char* open_message, const char* write_message) {
  std::string text = "! Data file: " + std::string(korv::trimmed(pattern.file_name)) + "\n";
  text += "! Format:    " + std::string(korv::trimmed(pattern.instrument)) + "\n";
  text += std::string(column_line) + "\n";
  for (int i = 1; i <= n; ++i) {
    text += c ? korv::io::fmt("(3F15.5)", a(i), b(i), (*c)(i)) : korv::io::fmt("(2F15.5)", a(i), b(i));
    text += "\n";
  }
  // A file that cannot be opened for writing (its folder missing or not
  // writable, a folder or a read-only file in its place) is told apart from
  // one whose writing fails.
  std::string reason;
  korv::io::Replacing_File file;
  if (!korv::io::may_open_for_writing(name) || !korv::io::begin_replacing(file, name, false, reason)) {
    fail(open_message);
    return false;
  }
  if (korv::io::replacing_write(file, text) && korv::io::commit_replacing(file, reason)) return true;
  korv::io::abandon_replacing(file);
  fail(write_message);
  return false;
}

// Copies into arrays of exactly n entries, so the caller holds nothing of W. With c null,
// backgrounds is not touched.
void set_result(Detection_Result& r, int n, const korv::Array1<float>& a, const korv::Array1<float>& b,
                const korv::Array1<float>* c) {
  r.count = n;
  r.positions = korv::Array1<float>(n);
  r.intensities = korv::Array1<float>(n);
  if (c) r.backgrounds = korv::Array1<float>(n);
  for (int i = 1; i <= n; ++i) {
    r.positions(i) = a(i);
    r.intensities(i) = b(i);
    if (c) r.backgrounds(i) = (*c)(i);
  }
}

}  // namespace

void Select_Background_Points() {
  const int o = W.o;
  float u = -1.0e30f;
  // The largest slope change across two grid steps sets the scale, so the threshold is a fraction
  // of the pattern's own sharpest bend.
  for (int i = 1; i <= W.mp - 2; ++i) u = std::max(u, std::fabs(W.d1(i) - W.d1(i + 2)));
  const float t = Detection_Settings.bkg_threshold * u;
  // One candidate per interval, with about sqrt(o) equal intervals: 100 points give 10.
  const int nb = static_cast<int>(std::sqrt(static_cast<float>(o)));
  grow(W.bx, nb);
  grow(W.by, nb);
  W.nb = 0;
  // Candidates stay within 2 to o - 1, so that both neighbours exist for the mean and the slope
  // test below.
  int start = 2, low = 2;
  for (int k = 1; k <= nb; ++k) {
    const float bound = W.X(1) + static_cast<float>(k) * (W.X(o) - W.X(1)) / static_cast<float>(nb);
    float fmin = 1.0e30f;
    if (start <= o - 1 && W.X(start) < bound) {
      for (int i = start;; ++i) {
        if (W.F(i) < fmin) {
          fmin = W.F(i);
          low = i;
        }
        if (i == o - 1) break;
        if (W.X(i + 1) >= bound) {
          start = i + 1;
          break;
        }
      }
    }
    // Data point k sits at grid index 2k - 1 when points are evenly spaced, so these are the
    // slopes at the lowest point and half a step to either side. For low = o - 1 the last index is
    // 2o - 2 = mp, the end of the list.
    const float a = W.d1(2 * low - 2), b = W.d1(2 * low - 1), c = W.d1(2 * low);
    const float spread = std::max({a, b, c}) - std::min({a, b, c});
    // Accepts the point only where the slope hardly changes, which rejects minima on peak flanks.
    // The comparison is strict, so t = 0 accepts nothing.
    if (t > spread) {
      ++W.nb;
      W.bx(W.nb) = W.X(low);
      W.by(W.nb) = (W.F(low - 1) + W.F(low) + W.F(low + 1)) / 3.0f;
    }
  }
}

void Interpolate_Peak_Backgrounds() {
  grow(W.b2, W.nb);
  korv::second_derivative(W.bx, W.by, W.nb, W.b2);
  for (int k = 1; k <= W.np; ++k) {
    if (W.px(k) > W.bx(1)) {
      float v = 0.0f;
      korv::splint(W.bx, W.by, W.b2, W.nb, W.px(k), v);
      W.pb(k) = v;
    } else {
      // A peak at or before the first background point gets -1 as a mark, and
      // Keep_Peaks_Above_Background drops it.
      W.pb(k) = -1.0f;
    }
  }
}

void Keep_Peaks_Above_Background() {
  const float factor = 1.0f + Detection_Settings.peak_threshold;
  int kept = 0;
  for (int k = 1; k <= W.np; ++k) {
    int n = W.mp - 1;
    if (W.mp < 6) {
      n = 4;
    } else {
      // Finds the first grid point beyond the peak. Starting at 4 keeps n - 3 at 1 or above.
      for (int i = 4; i <= W.mp - 2; ++i) {
        if (W.xx(i) > W.px(k)) {
          n = i;
          break;
        }
      }
    }
    const float b = W.pb(k);
    bool keep = b >= 0.0f;
    // All five grid values around the peak must exceed the raised background. With n = 10,
    // threshold 0.1 and b = 100, yy(7) to yy(11) must each be above 110.
    for (int i = n - 3; i <= n + 1 && keep; ++i) keep = W.yy(i) > factor * b;
    if (!keep) continue;
    ++kept;
    W.px(kept) = W.px(k);
    W.pi(kept) = W.pi(k);
    W.pb(kept) = W.pb(k);
  }
  W.np = kept;
}

void Remove_Kalpha2_Peaks() {
  const int type = Detection_Settings.peak_type;
  if (type == 1 || W.np < 2) return;
  const float r0 = type == 2 ? 1.0025f : type == 3 ? 1.006f : type == 4 ? 1.0022f : 0.0f;
  if (W.drop.size() < W.np) W.drop.resize(W.np);
  for (int i = 1; i <= W.np; ++i) W.drop(i) = false;
  for (int i = 1; i < W.np; ++i) {
    const float ratio = korv::sind_sp(W.px(i + 1) / 2.0f) / korv::sind_sp(W.px(i) / 2.0f);
    const float heights = (W.pi(i + 1) - W.pb(i + 1)) / (W.pi(i) - W.pb(i));
    // Only marked here: peak i + 1 stays in place and is still compared with i + 2. Compacting
    // waits until all pairs are tested.
    if (std::fabs(ratio - r0) < 0.005f && std::fabs(heights - 0.5f) < 0.2f) W.drop(i + 1) = true;
  }
  int kept = 0;
  for (int i = 1; i <= W.np; ++i) {
    if (W.drop(i)) continue;
    ++kept;
    W.px(kept) = W.px(i);
    W.pi(kept) = W.pi(i);
    W.pb(kept) = W.pb(i);
  }
  W.np = kept;
}

void Detect_Peaks_Background(const korv::Diffraction_Pattern& pattern, float x_min, float x_max,
                             std::string_view mode, Detection_Result& result) {
  // Only the flag is cleared; the message keeps the text of an earlier failure, so read it only
  // when the flag is set.
  Detection_Error_Flag = false;
  const std::string_view kind = korv::trimmed(mode);
  const bool background_mode = kind == "background";
  const bool satellites = kind == "satellites";
  const int n = std::min(pattern.npts, std::min(pattern.x.size(), pattern.y.size()));
  if (satellites && !(has_profile(pattern.ycalc, n) && has_profile(pattern.background, n))) {
    fail(No_Calculated_Profile_Message);
    return;
  }
  // Range.
  int s = 1;
  for (int i = 1; i <= n; ++i) {
    if (pattern.x(i) >= x_min) {
      s = i;
      break;
    }
  }
  // Counts consecutive points up to x_max and stops at the first one beyond it, so x must ascend.
  int o = 0;
  while (s + o <= n && pattern.x(s + o) <= x_max) ++o;
  // Under four points the grid has no step (one point) or the range no two
  // intervals of background (two or three): none gives two background points.
  if (o < 4) {
    fail(Too_Few_Background_Message);
    return;
  }
  W.o = o;
  W.m = 2 * o - 1;
  W.mp = W.m - 1;
  grow(W.X, o);
  grow(W.F, o);
  grow(W.F2, o);
  for (int k = 1; k <= o; ++k) {
    const int i = s + k - 1;
    W.X(k) = pattern.x(i);
    // Satellites are sought in what the calculated profile leaves, put back on the background and
    // cut at zero: y 500, ycalc 450, background 100 give 150.
    W.F(k) = satellites ? std::max(0.0f, pattern.y(i) - pattern.ycalc(i) + pattern.background(i)) : pattern.y(i);
  }
  // The grid at twice the density.
  korv::second_derivative(W.X, W.F, o, W.F2);
  const int m = W.m;
  grow(W.xx, m);
  grow(W.yy, m);
  grow(W.g2, m);
  grow(W.d1, W.mp);
  // Half the mean spacing: 5 points from 10 to 12 give 0.25.
  const float h = (W.X(o) - W.X(1)) / static_cast<float>(o - 1) * 0.5f;
  for (int v = 1; v <= m - 1; ++v) {
    W.xx(v) = W.X(1) + static_cast<float>(v - 1) * h;
    korv::splint(W.X, W.F, W.F2, o, W.xx(v), W.yy(v));
  }
  // The end is copied from the data, so the grid closes exactly on the last point without
  // rounding.
  W.xx(m) = W.X(o);
  W.yy(m) = W.F(o);
  korv::second_derivative(W.xx, W.yy, m, W.g2);
  korv::first_derivative(W.xx, W.yy, W.mp, W.g2, W.d1);
  // The slopes are smoothed before the background test reads them. The second derivative is
  // smoothed only later, after the raw one has served to compute these slopes.
  korv::smoothingvec(W.d1, W.mp, Detection_Settings.iterations);

  Select_Background_Points();
  if (W.nb < 2) {
    fail(Too_Few_Background_Message);
    return;
  }
  if (background_mode) {
    if (!write_points_file("background.xy", pattern, "! position      background_value", W.nb, W.bx, W.by, nullptr,
                           " Problem opening the 'background.xy' file",
                           " Problem writing in the 'background.xy' file: please check file properties ! "))
      return;
    set_result(result, W.nb, W.bx, W.by, nullptr);
    return;
  }
  // Peaks and shoulders.
  korv::smoothingvec(W.g2, W.mp, Detection_Settings.iterations);
  grow(W.px, o);
  grow(W.pi, o);
  grow(W.pb, o);
  W.np = korv::Find_Derivative_Peaks(W.xx, W.yy, W.d1, W.g2, W.mp, W.bx, W.nb, Detection_Settings.peak_threshold,
                                     Detection_Settings.shoulder_threshold, o, W.px, W.pi);
  if (W.np == 0) {
    fail(No_Peak_Message);
    return;
  }
  // Backgrounds come first because both filters read them: one for the height limit, the other for
  // net heights.
  Interpolate_Peak_Backgrounds();
  Keep_Peaks_Above_Background();
  Remove_Kalpha2_Peaks();
  // When the filters remove every peak, the run ends with the flag clear, no file written and the
  // result unchanged.
  if (W.np == 0) return;
  if (!write_points_file("peak.aps", pattern, "! peak_position   peak_intensity   background", W.np, W.px, W.pi, &W.pb,
                         " Problem opening the 'peak.aps' file: please check the file properties. ",
                         " Problem writing in the 'peak.xy' file. Please check the file properties ! "))
    return;
  // Set only after the file is written, so a failed write leaves the caller's result as it was.
  set_result(result, W.np, W.px, W.pi, &W.pb);
}

// Takes about n * n / 2 comparisons, so it suits short lists. Points of equal x can still change
// their relative order: 2a, 2b, 1 becomes 1, 2b, 2a.
void Sort_Points_By_X(korv::Array1<float>& x, korv::Array1<float>& y, int n, korv::Array1<float>* z) {
  for (int i = 1; i < n; ++i)
    for (int j = i + 1; j <= n; ++j)
      if (x(i) > x(j)) {
        std::swap(x(i), x(j));
        std::swap(y(i), y(j));
        if (z) std::swap((*z)(i), (*z)(j));
      }
}

}  // namespace curvidex
