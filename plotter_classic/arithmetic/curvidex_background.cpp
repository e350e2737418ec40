/*
 * Turns picked background points into a curve, subtracts the curve from the current pattern and
 * estimates a crystallinity rate from the same points. The points lie in p.arith, counted by
 * nb_background_points, and are sorted in place before use. interpolate_background_points writes
 * the curve into slot nb_patterns and sets the count to 0; data_moins_background then reads that
 * slot and fills the next one, so it has to run second. crystallinity_rate needs the points
 * themselves and must come before they are used up.
 */
#include "curvidex_background.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "curvidex_arithmetic_internal.h"
#include "curvidex_math.h"

namespace curvidex_classic {

int prepare_background_points(curvidex_params& p, bool merge_equal_x) {
  Array1<float>& bx = p.arith.background_X;
  Array1<float>& by = p.arith.background_Y;
  // The count is held to the size of both arrays, so the loops below never read past either.
  const int n = std::min({p.state.modes.nb_background_points, bx.size(), by.size()});
  // Stable: points of one X keep the order they were given in.
  std::vector<std::pair<float, float>> pts;
  // A negative count would turn into a huge size_t, hence the floor at 0.
  pts.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int i = 1; i <= n; ++i) pts.emplace_back(bx(i), by(i));
  std::stable_sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  int m = 0;
  for (size_t i = 0; i < pts.size();) {
    // j ends one past the group that shares this X. Without merging the group is a single point
    // and the mean is its own Y; with merging, (4, 18) and (4, 22) become (4, 20).
    size_t j = i + 1;
    double sum = pts[i].second;
    if (merge_equal_x)
      while (j < pts.size() && pts[j].first == pts[i].first) sum += pts[j++].second;
    ++m;
    bx(m) = pts[i].first;
    by(m) = static_cast<float>(sum / static_cast<double>(j - i));
    i = j;
  }
  p.state.modes.nb_background_points = m;
  return m;
}

bool interpolate_background_points(curvidex_params& p, int kind, const Report_Sinks& out) {
  // The line takes a step at points of equal X; the spline needs
  // increasing X.
  const int nb = prepare_background_points(p, kind == 2);
  const int cur = current_pattern(p), np = p.state.selection.nb_patterns;
  if (nb < 1 || np < 1) return false;
  if (kind == 2 && nb < 2) {
    // The end slopes of the spline are chords between two points; one point
    // has none.  The point stays for the line.
    if (out.box) out.box("Curvidex message:", " A spline needs two background points at least !");
    return false;
  }
  const Array1<float>& bx = p.arith.background_X;
  const Array1<float>& by = p.arith.background_Y;
  const int n = p.store.nombre_de_points(cur);
  Array1<float> y2(nb, 0.0f);
  // The second derivatives must be ready before the loop, as splint takes them for every point.
  if (kind == 2) derivee_seconde(bx, by, nb, y2);
  for (int i = 1; i <= n; ++i) {
    const float x = p.store.X(i, cur);
    float y = 0.0f;
    if (kind == 2) {
      splint(bx, by, nb, y2, x, y);
    } else if (x <= bx(1)) {
      y = by(1);
    } else if (x > bx(nb)) {
      y = by(nb);
    } else {
      // Stops with bx(k) < x <= bx(k + 1), so the division below never meets two equal X. With
      // points at 2, 5, 5, 8, x = 5 takes k = 1 and x = 6 takes k = 3; the empty interval k = 2 is
      // passed over.
      int k = 1;
      while (k < nb - 1 && x > bx(k + 1)) ++k;
      y = by(k) + (x - bx(k)) * (by(k + 1) - by(k)) / (bx(k + 1) - bx(k));
    }
    p.store.X(i, np) = x;
    p.store.Y(i, np) = y;
  }
  p.store.nombre_de_points(np) = n;
  p.store.trace_pattern(np) = 1;
  // The slot's own pen width is read back so that it outlives the reset of the other settings.
  p.store.pattern_features_in_setting_file(np) = {32768, 5, 0.0f, 1, p.store.pattern_features_in_setting_file(np).pen_width};
  p.store.data_file_features(np).format_code = 1;
  p.store.data_file_features(np).short_name =
      kind == 2 ? "background (spline interpol.)" : "background (linear interpol.)";
  if (out.log)
    out.log(kind == 2 ? "   . background points determination by Spline interpolation"
                      : "   . background points determination by linear interpolation");
  // The points are used up: another call without new ones returns false.
  p.state.modes.nb_background_points = 0;
  return true;
}

bool data_moins_background(curvidex_params& p, const Report_Sinks& out) {
  const int cur = current_pattern(p), np = p.state.selection.nb_patterns, r = np + 1;
  if (r > p.store.nombre_de_points.size()) {
    if (out.box) out.box("Curvidex message:", "! No room for the calculated pattern: too many patterns loaded !");
    return false;
  }
  const int n = p.store.nombre_de_points(cur);
  // Sigmas are carried over only if the pattern has them and the array has a column for the
  // result.
  const bool sig = p.store.sigY.extent(2) >= r && p.store.sigma(cur) != 0;
  for (int i = 1; i <= n; ++i) {
    p.store.X(i, r) = p.store.X(i, cur);
    // Subtracts point by point without comparing X, so the current pattern must still be the one
    // the curve was drawn over.
    p.store.Y(i, r) = p.store.Y(i, cur) - p.store.Y(i, np);
    if (sig) {
      const float s = p.store.sigY(i, cur);
      // The floor at 0 keeps a negative background from giving the root of a negative number:
      // sigma 3 with background -16 yields 0.
      p.store.sigY(i, r) = std::sqrt(std::max(0.0f, s * s + p.store.Y(i, np)));  // background as Poisson variance
    }
  }
  if (p.store.sigma.size() >= r) p.store.sigma(r) = sig ? 1 : 0;
  p.store.nombre_de_points(r) = n;
  p.store.trace_pattern(r) = 1;
  p.store.data_file_features(r).format_code = 1;
  p.store.data_file_features(r).short_name = "data - background";
  p.store.pattern_features_in_setting_file(r) = {8388608, 5, 0.0f, 1, p.store.pattern_features_in_setting_file(r).pen_width};
  p.state.selection.calc_pattern_title = "data - background";
  p.state.selection.calc_pattern = 1;
  if (out.log) out.log("   . data - background calculation");
  return true;
}

bool crystallinity_rate(curvidex_params& p, float& rate, std::string& text) {
  rate = 0.0f;
  const int nb = std::min({p.state.modes.nb_background_points, p.arith.background_X.size(),
                           p.arith.background_Y.size()});
  // Points of equal X stay apart: no point lies strictly between them.
  classement_par_ordre_croissant(p.arith.background_X, p.arith.background_Y, nb);
  const Array1<float>& bx = p.arith.background_X;
  const Array1<float>& by = p.arith.background_Y;
  double sy = 0.0, sb = 0.0;
  for (int i = 1; i <= p.store.nombre_de_points(1); ++i) {
    const float x = p.store.X(i, 1);
    // Both comparisons are strict, so a data point on a background point is left out and an
    // interval of zero width never divides. With data of 100 at 0..10 and a line from 40 to 60,
    // nine points count: 1 - 450 / 900 = 0.5.
    for (int k = 1; k <= nb - 1; ++k)
      if (bx(k) < x && x < bx(k + 1)) {
        sy += p.store.Y(i, 1);
        sb += by(k) + (x - bx(k)) * (by(k + 1) - by(k)) / (bx(k + 1) - bx(k));
        break;
      }
  }
  p.state.modes.crystallinity_mode = false;
  // Also guards the division below.
  if (sy == 0.0) {
    text = " > Estimated crystallinity rate of polymer: no data point between the background points";
    return false;
  }
  // Not limited to 0..1: a background above the data gives a negative rate.
  rate = static_cast<float>(1.0 - sb / sy);
  text = " > Estimated crystallinity rate of polymer: " + fixed_field(rate, 6, 2);
  return true;
}

}  // namespace curvidex_classic
