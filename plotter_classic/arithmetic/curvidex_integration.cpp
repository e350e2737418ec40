/*
 * Integrates one stretch of the current pattern above a straight background and prepares the text
 * that reports it. The limits are first put in order, then the background line is drawn through
 * the two levels kept in the slot after the last pattern. One pass over the intervals sums the
 * area and its error, and a second pass over the points gives the centroid and the maximum. The
 * report lines are built last from those numbers.
 */
#include "curvidex_integration.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "curvidex_arithmetic_internal.h"

namespace curvidex_classic {

namespace {


}  // namespace

// lo and hi are 1-based rows of the current pattern and index the store directly, so the caller
// must pass existing points. Both are references and come back in ascending order.
Integration_Result calcul_integration(curvidex_params& p, int& lo, int& hi) {
  Integration_Result r;
  const int k = current_pattern(p);
  const int lim = p.state.selection.nb_patterns + 1;
  const Array2<float>& X = p.store.X;
  const Array2<float>& Y = p.store.Y;
  if (hi < lo) {
    std::swap(lo, hi);
    // The levels are exchanged in the store itself, so that each stays with its limit: lo = 13 and
    // hi = 1 with levels 10 and 40 become 1 and 13 with 40 and 10. A second call with the ordered
    // limits does not swap again.
    std::swap(p.store.Y(1, lim), p.store.Y(2, lim));
  }
  r.n = hi - lo + 1;
  const float y1 = Y(1, lim), y2 = Y(2, lim);
  const float span = X(hi, k) - X(lo, k);
  // Equal abscissas would divide by zero, so the background is then flat at the first level.
  const float a = span != 0.0f ? (y2 - y1) / span : 0.0f;
  const float b = y1 - a * X(lo, k);
  const auto bg = [&](float x) { return a * x + b; };
  // A store with a single column of deviations: that column, whichever
  // pattern is current.  With a column per pattern: the pattern's own
  // column, or its counts when it has no deviations.
  const bool one_column = p.store.sigY.extent(2) == 1;
  // The size tests stand before or beside the lookups so that a pattern beyond either array falls
  // back to its counts.
  const bool own = !one_column && k <= p.store.sigma.size() && p.store.sigma(k) != 0 && p.store.sigY.extent(2) >= k;
  const auto sigma2 = [&](int i) {
    if (one_column) return p.store.sigY(i, 1) * p.store.sigY(i, 1);
    if (own) return p.store.sigY(i, k) * p.store.sigY(i, k);
    return std::fabs(Y(i, k));
  };
  r.has_error = p.state.kind.raw_data_loaded;
  const float v_lo = sigma2(lo), v_hi = sigma2(hi);
  // The variance of the background runs linearly from that of the first point to that of the last.
  const auto v_bg = [&](float x) { return span != 0.0f ? v_lo + (v_hi - v_lo) * (x - X(lo, k)) / span : v_lo; };
  double err = 0.0;
  for (int i = lo + 1; i <= hi; ++i) {
    const float dx = X(i, k) - X(i - 1, k);
    const float d = 0.5f * ((Y(i, k) - bg(X(i, k))) + (Y(i - 1, k) - bg(X(i - 1, k)))) * dx;
    r.integral += d;
    (d >= 0.0f ? r.positive : r.negative) += d;
    if (r.has_error) {
      // Variances of both data points and both background values add under the root. With every
      // sigma 2 and dx = 0.5 this is 0.5 x 0.5 x sqrt(16) = 1.
      const double s = 0.5 * dx * std::sqrt(sigma2(i - 1) + sigma2(i) + v_bg(X(i - 1, k)) + v_bg(X(i, k)));
      err += s;  // the plain sum of the intervals' errors
    }
  }
  r.error = static_cast<float>(err);
  double sw = 0.0, swx = 0.0;
  // Starts at the lowest float, so data that are negative throughout still give their true
  // maximum.
  r.maximum = -3.4028235e38f;
  for (int i = lo; i <= hi; ++i) {
    const double net = Y(i, k) - bg(X(i, k));
    sw += net;
    swx += net * X(i, k);
    r.maximum = std::max(r.maximum, Y(i, k));
  }
  // Net intensities that cancel to zero have no centre of gravity; the midpoint of the limits is
  // given instead.
  r.centroid = sw != 0.0 ? static_cast<float>(swx / sw) : 0.5f * (X(lo, k) + X(hi, k));
  // The maximum is the raw ordinate with its background: an area of 100 under a top of 110 gives
  // 0.909.
  r.breadth = r.maximum != 0.0f ? r.integral / r.maximum : 0.0f;
  r.window_lines = {"",
                    " INTEGRATION:",
                    " ",
                    "   . low limit            = " + fixed_field(X(lo, k), 12, 4),
                    "   . up limit             = " + fixed_field(X(hi, k), 12, 4),
                    "   . left background      = " + fixed_field(Y(lo, k), 12, 4),
                    "   . right background     = " + fixed_field(Y(hi, k), 12, 4),
                    "   . integrated intensity = " + fixed_field(r.integral, 12, 2)};
  // Pushed before the remaining lines so that it follows the integrated intensity directly.
  if (r.has_error) r.window_lines.push_back("                        +/-" + fixed_field(r.error, 12, 2));
  for (const std::string& l : {"   . positive part        = " + fixed_field(r.positive, 12, 2),
                               "   . negative part        = " + fixed_field(r.negative, 12, 2), std::string(),
                               "   . Centroid position    = " + fixed_field(r.centroid, 12, 2), std::string(),
                               "   . Max. of intensity    = " + fixed_field(r.maximum, 12, 2), std::string(),
                               "   . Estimated integral breath = " + fixed_field(r.breadth, 8, 4)})
    r.window_lines.push_back(l);
  r.file_line = fixed_field(X(lo, k), 10, 2) + fixed_field(X(hi, k), 10, 2) + fixed_field(r.centroid, 10, 2) + fixed_field(Y(lo, k), 10, 2) +
                fixed_field(Y(hi, k), 10, 2) + fixed_field(r.integral, 15, 2) + fixed_field(r.positive, 15, 2) + fixed_field(r.negative, 15, 2);
  return r;
}

}  // namespace curvidex_classic
