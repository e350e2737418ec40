/*
 * Builds a calculated curve from the plotted patterns and writes it into the slot behind the
 * loaded ones. Sum and mean share one path: accumulate adds values and variances straight into the
 * slot, then combine scales them and turns the variances into sigmas. The difference pairs the
 * points of two patterns in a loop of its own. Both paths clear calc_pattern first and set it
 * again only on success, so a failed call leaves no curve on show. Indices are 1-based, and 0
 * stands for no pattern or no slot.
 */
#include "curvidex_combine.h"

#include <algorithm>
#include <cmath>

#include "curvidex_arithmetic_internal.h"

namespace curvidex_classic {

namespace {

constexpr float x_tolerance = 0.005f;

// The log line drops the first two characters, the "! " shown in the box, so text needs at least
// two characters or substr throws.
void warn(const Report_Sinks& out, const std::string& title, const std::string& text) {
  if (out.box) out.box(title, text);
  if (out.log) {
    out.log(" => WARNING: " + text.substr(2));
    out.log("");
  }
}

// The calculated slot, or 0 (with a message) when the store has none.
int calc_slot(curvidex_params& p, const Report_Sinks& out, const std::string& title) {
  const int slot = p.state.selection.nb_patterns + 1;
  if (slot > p.store.nombre_de_points.size() || slot > p.store.X.extent(2)) {
    if (out.box) out.box(title, "! No room for the calculated pattern: too many patterns loaded !");
    return 0;
  }
  return slot;
}

// Next plotted pattern behind index after, or 0 at the end; starting from 0 gives the first. The
// search stops at nb_patterns, so an earlier calculated curve is not taken as input.
int plotted(const curvidex_params& p, int after) {
  for (int k = after + 1; k <= p.state.selection.nb_patterns; ++k)
    if (p.store.trace_pattern(k) != 0) return k;
  return 0;
}

// The sigma arrays are sized apart from X and Y. A true result also covers the loaded patterns,
// whose indices lie below slot, so has_sigma is called only behind this test.
bool sigma_option(const curvidex_params& p, int slot) {
  return p.store.sigY.extent(2) >= slot && p.store.sigma.size() >= slot;
}

bool has_sigma(const curvidex_params& p, int k) { return p.store.sigma(k) != 0; }


// Sum over the patterns with the reference's point count: per point the
// value, the variance and the number of patterns that took part.
struct Accumulated {
  int reference = 0, count = 0, with_sigma = 0;
  std::string names;
};

// Leaves variances, not sigmas, in the slot's sigY; combine takes the root. taken must have room
// for the reference's point count.
Accumulated accumulate(curvidex_params& p, int slot, Array1<int>& taken) {
  Accumulated a;
  a.reference = plotted(p, 0);
  if (a.reference == 0) return a;
  const int f = a.reference, n = p.store.nombre_de_points(f);
  const bool sig = sigma_option(p, slot);
  // The slot may still hold an earlier result, and the loop below only adds.
  for (int k = 1; k <= n; ++k) {
    p.store.Y(k, slot) = 0.0f;
    if (sig) p.store.sigY(k, slot) = 0.0f;
    taken(k) = 0;
  }
  for (int i = f; i != 0; i = plotted(p, i)) {
    if (p.store.nombre_de_points(i) != n) continue;
    const bool s = sig && has_sigma(p, i);
    if (s) ++a.with_sigma;
    a.names += pattern_name(p, i) + " \\ ";
    for (int k = 1; k <= n; ++k) {
      // The negated test also skips a NaN X. The reference matches itself at finite X, so taken(k)
      // is then at least 1.
      if (!(std::fabs(p.store.X(k, i) - p.store.X(k, f)) < x_tolerance)) continue;
      p.store.Y(k, slot) += p.store.Y(k, i);
      if (s) p.store.sigY(k, slot) += p.store.sigY(k, i) * p.store.sigY(k, i);
      ++taken(k);
    }
    ++a.count;
  }
  return a;
}

}  // namespace

namespace {

// Sum (average false) or mean of the plotted patterns into the slot.
bool combine(curvidex_params& p, const Report_Sinks& out, bool average) {
  const std::string title = average ? "Curvidex message: Averaged curve" : "Curvidex message: Summed curve";
  p.state.selection.calc_pattern = 0;
  const int slot = calc_slot(p, out, title);
  if (slot == 0) return false;
  Array1<int> taken(p.store.X.extent(1), 0);
  const Accumulated a = accumulate(p, slot, taken);
  // The reference counts itself, so 1 means no partner of equal length. With nothing plotted count
  // is 0, and this return keeps index 0 from being used below.
  if (a.count <= 1) {
    warn(out, title, "! X values are not identical !");
    return false;
  }
  const int f = a.reference, n = p.store.nombre_de_points(f);
  // The sum carries sigmas when any part does, the mean when every loaded
  // pattern took part with its sigmas.
  const bool sig = sigma_option(p, slot) &&
                   (average ? a.with_sigma == p.state.selection.nb_patterns : a.with_sigma > 0);
  p.store.nombre_de_points(slot) = n;
  for (int k = 1; k <= n; ++k) {
    p.store.X(k, slot) = p.store.X(k, f);
    const float inv = average ? 1.0f / static_cast<float>(std::max(taken(k), 1)) : 1.0f;
    p.store.Y(k, slot) *= inv;
    // Parts with sigmas 3 and 4 left 9 + 16 = 25 here: the sum gets 5, the mean of two 5 * 0.5 =
    // 2.5.
    if (sig) p.store.sigY(k, slot) = std::sqrt(p.store.sigY(k, slot)) * inv;
  }
  if (sigma_option(p, slot)) p.store.sigma(slot) = sig ? 1 : 0;
  p.store.data_file_features(slot).short_name = average ? "averaged_curve" : "summed_curve";
  if (average) {
    p.state.selection.calc_pattern_title = "Average curve: " + a.names.substr(0, 113);
    if (out.log) out.log("          " + p.state.selection.calc_pattern_title);
  }
  p.state.selection.calc_pattern = 1;
  return true;
}

}  // namespace

bool addition(curvidex_params& p, const Report_Sinks& out) { return combine(p, out, false); }

bool moyenne(curvidex_params& p, const Report_Sinks& out) { return combine(p, out, true); }

bool soustraction(curvidex_params& p, std::string_view mode, const Report_Sinks& out,
                  const Difference_Order_Dialog& order) {
  const std::string title = "Curvidex message: Difference curve";
  p.state.selection.calc_pattern = 0;
  const int slot = calc_slot(p, out, title);
  if (slot == 0) return false;
  int i1 = plotted(p, 0), i2 = i1 != 0 ? plotted(p, i1) : 0;
  if (i2 == 0) {
    warn(out, title, "! Two plotted patterns are needed !");
    return false;
  }
  if (mode.substr(0, std::min<size_t>(3, mode.size())) != "CMD") {
    const std::string a = (pattern_name(p, i1) + " - " + pattern_name(p, i2)).substr(0, 64);
    const std::string b = (pattern_name(p, i2) + " - " + pattern_name(p, i1)).substr(0, 64);
    // Without a dialog the answer counts as Cancel.
    const int answer = order ? order(a, b) : 0;
    if (answer == 0) return false;
    if (answer == 2) std::swap(i1, i2);
    p.state.selection.calc_pattern_title = answer == 2 ? b : a;
  }
  const int na = p.store.nombre_de_points(i1), nb = p.store.nombre_de_points(i2);
  const int nmin = std::min(na, nb), nmax = std::max(na, nb);
  const bool sig = sigma_option(p, slot) && has_sigma(p, i1) && has_sigma(p, i2);
  const Array2<float>& X = p.store.X;
  int nout = 0;
  for (int k = 1; k <= nmin; ++k) {
    // Spacing to the previous point, or to the next one for the first point. On a 0.02 grid tol is
    // 0.005; a zero step matches nothing, as the test is strict.
    const float step = k == 1 ? (na >= 2 ? X(2, i1) - X(1, i1) : 0.0f) : X(k, i1) - X(k - 1, i1);
    const float tol = std::fabs(0.25f * step);
    int j = 0;
    bool same_index = false;
    if (std::fabs(X(k, i1) - X(k, i2)) < tol) {
      j = k;
      same_index = true;
    } else {
      // Handles shifted grids: with i1 starting at 10.00 and i2 at 10.02, k = 2 finds its partner
      // at m = 1. Starting behind nout skips the first points of i2, one for each match so far.
      for (int m = nout + 1; m <= std::min(nmax, nb); ++m)
        if (std::fabs(X(k, i1) - X(m, i2)) < tol) {
          j = m;
          break;
        }
    }
    if (j == 0) continue;
    // nout never exceeds k, so the result fits the rows of the inputs, and unmatched points leave
    // no gap.
    ++nout;
    p.store.X(nout, slot) = same_index ? X(k, i1) : X(j, i2);
    p.store.Y(nout, slot) = p.store.Y(k, i1) - p.store.Y(j, i2);
    if (sig) {
      const float s1 = p.store.sigY(k, i1), s2 = p.store.sigY(j, i2);
      p.store.sigY(nout, slot) = std::sqrt(s1 * s1 + s2 * s2);
    }
  }
  if (sigma_option(p, slot)) p.store.sigma(slot) = sig && nout > 0 ? 1 : 0;
  if (nout == 0) {
    warn(out, title, "! X values are not identical !");
  } else {
    p.state.selection.calc_pattern = 1;
    p.store.nombre_de_points(slot) = nout;
    p.store.data_file_features(slot).short_name = "difference_curve";
  }
  if (out.log) out.log("          " + p.state.selection.calc_pattern_title);
  return nout > 0;
}

}  // namespace curvidex_classic
