/*
 * Turns the plotted part of one pattern into a list of background points or peaks and stores that
 * list as a new pattern. automatic_search drives the rest: it copies the window, sorts it,
 * resamples it by spline and derives the slopes, then has the background points chosen, the peaks
 * located, a background value given to each peak, and weak peaks and doublet companions removed.
 * The background points travel between the steps in p.arith.background_X and background_Y, so the
 * point search must run before the functions that read them. The Array1 tables count from 1, while
 * the peak vectors of Peak_Search_Result count from 0.
 */
#include "curvidex_peak_search.h"
#include "curvidex_format.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "curvidex_arithmetic_internal.h"
#include "curvidex_math.h"
#include "curvidex_shifts.h"
#include "korv_math_general.h"
#include "korv_peak_fitting.h"
#include "korv_io_replace.h"

namespace curvidex_classic {

// Splits the X range into m equal intervals, takes the lowest point of each as candidate and keeps
// it when the slope hardly varies around it. The arrays in p.arith are replaced on each call, even
// when nothing is found.
int recherche_du_bruit_de_fond(curvidex_params& p, const Array1<float>& xdom, const Array1<float>& ydom, int n,
                               const Array1<float>& d1, int nc, int m, float background_threshold,
                               bool auto_peaks_found, const Report_Sinks& out) {
  float dmax = -1.0e30f;
  for (int i = 2; i <= nc - 1; ++i) dmax = std::max(dmax, std::fabs(d1(i - 1) - d1(i + 1)));
  // The limit is relative to the largest slope change of the whole range. With a perfectly flat
  // pattern it is 0, and with nc below 3 it stays negative, so the strict comparison below accepts
  // no point.
  const float t = dmax * background_threshold;
  p.arith.background_X = Array1<float>(std::max(m, 1), 0.0f);
  p.arith.background_Y = Array1<float>(std::max(m, 1), 0.0f);
  const float w = xdom(n) - xdom(1);
  // Candidates run from 2 to n - 1 because the stored height is a mean over both neighbours. start
  // carries over from one interval to the next, so the points are walked through once.
  int found = 0, start = 2, best = 2;
  for (int k = 1; k <= m && n >= 3; ++k) {
    const float limit = xdom(1) + (w * k) * (1.0f / m);
    float ymin = 1.0e30f;
    for (int j = start; j <= n - 1; ++j) {
      if (xdom(j) < limit) {
        if (ydom(j) < ymin) {
          ymin = ydom(j);
          best = j;
        }
      } else {
        start = j;
        break;
      }
    }
    // On evenly spaced abscissae, point j of the range is point 2j - 1 of the fine grid, so the
    // three slopes tested are centred on the candidate: best = 5 gives i2 = 8 and the slopes 8, 9
    // and 10.
    const int i2 = 2 * best - 2;
    if (i2 < 1 || i2 + 2 > nc) continue;
    const float hi = std::max({d1(i2), d1(i2 + 1), d1(i2 + 2)}), lo = std::min({d1(i2), d1(i2 + 1), d1(i2 + 2)});
    // An interval without a point of its own repeats the last candidate:
    // it is taken once.
    if (hi - lo < t && !(found > 0 && p.arith.background_X(found) == xdom(best))) {
      ++found;
      p.arith.background_X(found) = xdom(best);
      p.arith.background_Y(found) = (ydom(best - 1) + ydom(best) + ydom(best + 1)) * 0.33333334f;
    }
  }
  if (found < 2 && out.box)
    out.box(std::string("Curvidex message: ") +
                (auto_peaks_found ? "Peak search procedure:" : "Background points search procedure"),
            "! Not enough data points to determine correctly background points !\n"
            "   ==> Increase number of data points or change the background threshold");
  // Fewer than two points are no list: none is left pending to be saved.
  p.state.modes.nb_background_points = found < 2 ? 0 : found;
  // A single point is still returned as 1 although the state records 0, so callers have to test
  // for fewer than 2.
  return found;
}

// Positions are taken as 2theta in degrees, hence the division by 360 to get the sine of theta.
// Each peak is compared with its immediate left neighbour, even if that one is already marked for
// removal, so the list must be sorted and its background filled in.
void search_doublets(int doublet_search, Peak_Search_Result& r) {
  const float ratio = doublet_search == 2 ? 1.0025f : doublet_search == 3 ? 1.0060f : 1.0022f;
  constexpr double pi = 3.141592653589793;
  std::vector<bool> keep(static_cast<size_t>(r.npk), true);
  for (int i = 1; i < r.npk; ++i) {
    const size_t a = static_cast<size_t>(i - 1), b = static_cast<size_t>(i);
    const double s = std::sin(pi * r.position[b] / 360.0) / std::sin(pi * r.position[a] / 360.0);
    const double net_a = r.intensity[a] - r.background[a], net_b = r.intensity[b] - r.background[b];
    // Example for setting 2: peaks at 40.0 and 40.104 have a sine ratio of about 1.0025. With net
    // heights 1000 and 500 the second is dropped; with 1000 and 750 the height ratio is 0.25 away
    // from 0.5 and both stay. A zero net height on the left skips the division and keeps the peak.
    if (std::fabs(s - ratio) < 0.005 && net_a != 0.0 && std::fabs(net_b / net_a - 0.5) < 0.2) keep[b] = false;
  }
  int m = 0;
  // Compacts in place: m never passes i, so a kept peak is read before its place is overwritten.
  for (int i = 0; i < r.npk; ++i)
    if (keep[static_cast<size_t>(i)]) {
      r.position[static_cast<size_t>(m)] = r.position[static_cast<size_t>(i)];
      r.intensity[static_cast<size_t>(m)] = r.intensity[static_cast<size_t>(i)];
      r.background[static_cast<size_t>(m)] = r.background[static_cast<size_t>(i)];
      ++m;
    }
  r.npk = m;
  r.position.resize(static_cast<size_t>(m));
  r.intensity.resize(static_cast<size_t>(m));
  r.background.resize(static_cast<size_t>(m));
}

// Copies the 1-based results of the kernel into the 0-based vectors. r.background is not sized
// here; bruit_de_fond_pic has to follow before the peaks are checked or searched for doublets.
void new_recherche_de_pics(const curvidex_params& p, const Array1<float>& x, const Array1<float>& y,
                           const Array1<float>& d1, const Array1<float>& d2, int nc, int m,
                           const Peak_Search_Settings& s, Peak_Search_Result& r) {
  Array1<float> positions(nc, 0.0f), intensities(nc, 0.0f);
  r.npk = korv::Find_Derivative_Peaks(x, y, d1, d2, nc, p.arith.background_X, m, s.peak_threshold,
                                      s.shoulder_threshold, nc, positions, intensities);
  r.position.assign(static_cast<size_t>(r.npk), 0.0f);
  r.intensity.assign(static_cast<size_t>(r.npk), 0.0f);
  for (int i = 1; i <= r.npk; ++i) {
    r.position[static_cast<size_t>(i - 1)] = positions(i);
    r.intensity[static_cast<size_t>(i - 1)] = intensities(i);
  }
}

void bruit_de_fond_pic(const curvidex_params& p, int m, Peak_Search_Result& r) {
  const Array1<float>& bx = p.arith.background_X;
  const Array1<float>& by = p.arith.background_Y;
  Array1<float> y2(std::max(m, 1), 0.0f);
  derivee_seconde(bx, by, m, y2);
  // The value -1 marks a peak without background, and verif_intensite drops peaks with a negative
  // one. It remains for a peak at or left of the first point, and also where splint leaves its
  // result unchanged. Right of the last point the spline extrapolates.
  r.background.assign(static_cast<size_t>(r.npk), -1.0f);
  for (int i = 0; i < r.npk; ++i)
    if (m >= 1 && r.position[static_cast<size_t>(i)] > bx(1))
      splint(bx, by, m, y2, r.position[static_cast<size_t>(i)], r.background[static_cast<size_t>(i)]);
}

namespace {

// Peak s of the list kept as peak m (m <= s), and the list cut to its first m.
void keep_peak(Peak_Search_Result& r, int m, size_t s) {
  r.position[static_cast<size_t>(m)] = r.position[s];
  r.intensity[static_cast<size_t>(m)] = r.intensity[s];
  r.background[static_cast<size_t>(m)] = r.background[s];
}
void keep_first_peaks(Peak_Search_Result& r, int m) {
  r.npk = m;
  r.position.resize(static_cast<size_t>(m));
  r.intensity.resize(static_cast<size_t>(m));
  r.background.resize(static_cast<size_t>(m));
}

}  // namespace

namespace {

// Peaks left of the background, or not standing clear of it over five
// points of the profile, are dropped.
void verif_intensite(const Array1<float>& x, const Array1<float>& y, int nc, float peak_threshold,
                     Peak_Search_Result& r) {
  int m = 0;
  for (int i = 0; i < r.npk; ++i) {
    const size_t s = static_cast<size_t>(i);
    bool ok = false;
    if (r.background[s] < 0.0f) {
      r.dropped.push_back("  X= " + fixed_field(r.position[s], 15, 5) + " :   >> negative background value !");
    } else {
      // j becomes the last point not beyond the peak, limited to 3 .. nc - 2 so that two
      // neighbours exist on each side. With fewer than five points that is impossible and the test
      // on j below rejects the peak.
      int j = nc - 2;
      for (int q = 4; q <= nc - 2; ++q)
        if (x(q) > r.position[s]) {
          j = q - 1;
          break;
        }
      // With a threshold of 0.02 and a background of 100, all five points must exceed 102. A peak
      // failing here goes without a line in r.dropped, which lists only negative backgrounds.
      const float t = (1.0f + peak_threshold) * r.background[s];
      ok = j - 2 >= 1 && j + 2 <= nc;
      for (int q = j - 2; ok && q <= j + 2; ++q) ok = y(q) > t;
    }
    if (!ok) continue;
    keep_peak(r, m++, s);
  }
  keep_first_peaks(r, m);
}

// One file of a search, replacing an old one; a failure to open it or to
// write it is reported, and false: the search ends there.
bool write_search_file(const std::filesystem::path& path, const std::string& text, const char* opening,
                       const char* writing, const Report_Sinks& out) {
  const char* title = "Curvidex message: Automatic peaks search procedure:";
  std::error_code ec;
  std::string reason;
  korv::io::Replacing_File file;
  // A folder in the file's place, or a file that cannot be created: the open fails.
  if (std::filesystem::is_directory(path, ec) || !korv::io::begin_replacing(file, path.string(), false, reason)) {
    if (out.box) out.box(title, opening);
    return false;
  }
  if (!korv::io::replacing_write(file, text)) {
    korv::io::abandon_replacing(file);
    if (out.box) out.box(title, writing);
    return false;
  }
  // A failed commit is reported with the same text as a failed write; only a failure to begin uses
  // the opening text.
  if (!korv::io::commit_replacing(file, reason)) {
    if (out.box) out.box(title, writing);
    return false;
  }
  return true;
}

}  // namespace

// Works on copies of the data, so the searched pattern itself is not altered. The new pattern
// counts only once nb_patterns is set to slot, which happens after the files are written: a failed
// search leaves the number of patterns as it was.
bool automatic_search(curvidex_params& p, const Peak_Search_Settings& s, bool background_mode, Peak_Search_Result& r,
                      const Report_Sinks& out, const std::filesystem::path& folder, const Search_Windows& windows,
                      bool auto_peaks_found) {
  r = Peak_Search_Result{};
  const bool prf = p.state.kind.prf_file;
  const int k = prf ? 3 : current_pattern(p);
  const int np = p.store.nombre_de_points(k);
  const float lo = p.arith.frame_x_min, hi = p.arith.frame_x_max;
  int n = 0;
  for (int i = 1; i <= np; ++i)
    if (lo <= p.store.X(i, k) && p.store.X(i, k) <= hi) ++n;
  // Checked before any computation, so a full store leaves the earlier background points and files
  // untouched.
  const int slot = p.state.selection.nb_patterns + 1;
  if (slot > p.store.nombre_de_points.size()) {
    if (out.box) out.box("Curvidex message: ", "! No room for the results pattern: too many patterns loaded !");
    return false;
  }
  // The number of background intervals is the root of the point count, cut to an integer: 1001
  // points give 31.
  const int m0 = static_cast<int>(std::sqrt(static_cast<float>(n)));
  if (n < 4) {
    // Called with nothing to search, for its side effects: it says the message and resets the
    // pending background points to 0.
    recherche_du_bruit_de_fond(p, Array1<float>(1, 0.0f), Array1<float>(1, 0.0f), 1, Array1<float>(1, 0.0f), 0, 0,
                               s.background_threshold, auto_peaks_found, out);
    r.too_few_background = true;
    return false;
  }
  Array1<float> xdom(n), ydom(n);
  n = 0;
  for (int i = 1; i <= np; ++i)
    if (lo <= p.store.X(i, k) && p.store.X(i, k) <= hi) {
      ++n;
      xdom(n) = p.store.X(i, k);
      ydom(n) = p.store.Y(i, k);
    }
  // Stays 0 except on a profile plot. The search runs on the raised curve, and the shift is taken
  // off again in the texts, the stored patterns and the peak list, while p.arith.background_Y
  // keeps the raised level. An observed minimum of 100 with an offset of -500 gives -400.
  float shift = 0.0f;
  if (prf) {
    // The difference curve raised to the level of the observed minimum.
    float ymin = 1.0e9f;
    for (int i = 1; i <= p.store.nombre_de_points(1); ++i) {
      int excluded = 0;
      if (!p.state.drawing.plot_in_excluded_regions) test_zone_exclue(p, i, 1, excluded);
      if (excluded == 0) ymin = std::min(ymin, p.store.Y(i, 1));
    }
    shift = ymin + p.arith.difference_offset;
    p.arith.peak_level_offset = shift;
    for (int i = 1; i <= n; ++i) ydom(i) += shift;
  }
  // Equal or unordered abscissae (d falls along a 2theta scan) would break
  // the splines: sorted by an index sort, n log n, and equal ones merged.
  {
    Array1<int> order(n, 0);
    korv::sort_r(xdom, n, order);
    // Copies are needed because xdom and ydom are rewritten while being read in sorted order.
    // Among equal abscissae the first one in that order is kept and the others are discarded, not
    // averaged.
    const Array1<float> xs = xdom, ys = ydom;
    int merged = 0;
    for (int i = 1; i <= n; ++i) {
      const float x = xs(order(i)), y = ys(order(i));
      if (merged > 0 && x <= xdom(merged)) continue;
      ++merged;
      xdom(merged) = x;
      ydom(merged) = y;
    }
    n = merged;
  }
  r.range_first = xdom(1);
  r.range_last = xdom(n);
  Array1<float> y2(n, 0.0f);
  derivee_seconde(xdom, ydom, n, y2);
  // The fine grid has a point at each end and a step of half the mean spacing: 1001 points on 20
  // .. 40 give nf = 2001 and h = 0.01. The derivatives are used on the first nc = nf - 1 points
  // only.
  const int nf = 2 * n - 1, nc = nf - 1;
  const float h = (xdom(n) - xdom(1)) / (n - 1) * 0.5f;
  Array1<float> xf(nf), yf(nf), y2f(nf, 0.0f), d1(nc, 0.0f);
  for (int q = 1; q <= nf - 1; ++q) {
    xf(q) = xdom(1) + (q - 1) * h;
    splint(xdom, ydom, n, y2, xf(q), yf(q));
  }
  // The last point is copied rather than computed, so rounding in the step cannot move the end of
  // the range.
  xf(nf) = xdom(n);
  yf(nf) = ydom(n);
  derivee_seconde(xf, yf, nf, y2f);
  derivee_premiere(xf, yf, nc, d1, y2f);
  smoothing_proc(d1, nc, s.smoothing_iterations);
  const int m =
      recherche_du_bruit_de_fond(p, xdom, ydom, n, d1, nc, m0, s.background_threshold, auto_peaks_found, out);
  const Array1<float>& bx = p.arith.background_X;
  const Array1<float>& by = p.arith.background_Y;
  if (m < 2) {
    r.too_few_background = true;
    return false;
  }
  r.background_text = "! Data file: " + trimmed_path(p, k) + "\n! Format:    " +
                      curvidex_classic::fmt("(i4)", p.store.data_file_features(k).format_code) +
                      "\n! position      background_value\n";
  for (int b = 1; b <= m; ++b) r.background_text += fixed_field(bx(b), 15, 5) + fixed_field(by(b) - shift, 15, 5) + "\n";
  if (!folder.empty() &&
      !write_search_file(folder / "background.xy", r.background_text,
                         " Problem opening the 'background.xy' file: please check file properties. ",
                         " Problem writing in the 'background.xy' file: please check file properties ! ", out)) {
    // Clearing the count leaves no background points pending after the failed write.
    p.state.selection.calc_pattern = 0;
    p.state.modes.nb_background_points = 0;
    return false;
  }
  if (windows.background) windows.background(p, m);
  if (background_mode) {
    p.state.selection.calc_pattern = 0;
    p.state.selection.nb_patterns = slot;
    for (int b = 1; b <= m; ++b) {
      p.store.X(b, slot) = bx(b);
      p.store.Y(b, slot) = by(b) - shift;
    }
    p.store.nombre_de_points(slot) = m;
    p.store.data_file_features(slot).format_code = 1;
    // Named "background" and no file of its own: the slot's last path (a
    // search's peak.aps, a closed file) would be taken for its source.
    p.store.data_file_features(slot).short_name = "background";
    p.store.data_file_features(slot).full_path.clear();
    p.store.trace_pattern(slot) = 1;
    // The points as green markers joined by a line.
    p.store.pattern_features(slot) = p.store.pattern_features_in_setting_file(slot) = {32768, 5, 3.0f, 1, 0};
    p.arith.auto_background = true;
    return true;
  }
  // Smoothed only now because derivee_premiere needs the spline's own second derivatives to
  // compute d1; smoothing them earlier would change the slopes as well.
  smoothing_proc(y2f, nc, s.smoothing_iterations);
  new_recherche_de_pics(p, xf, yf, d1, y2f, nc, m, s, r);
  // The order matters: the check needs the background of each peak, and the doublet search
  // compares net heights among the peaks that passed.
  bruit_de_fond_pic(p, m, r);
  if (prf)
    verif_intensite(xdom, ydom, n, s.peak_threshold, r);
  else
    verif_intensite(xf, yf, nc, s.peak_threshold, r);
  if (s.doublet_search != 1) search_doublets(s.doublet_search, r);
  if (r.npk == 0) {
    if (out.box) out.box("Curvidex message: Automatic peaks search results:", " ! No peak detected !");
    p.state.selection.calc_pattern = 0;
    r.no_peak = true;
    return false;
  }
  // Done after the check, which compares the background with the raised profile.
  for (int i = 0; i < r.npk; ++i) {
    r.intensity[static_cast<size_t>(i)] -= shift;
    r.background[static_cast<size_t>(i)] -= shift;
  }
  r.aps_text = "! " + pattern_name(p, k) + "\n! peak_position   peak_intensity   background\n";
  for (int i = 0; i < r.npk; ++i)
    r.aps_text += fixed_field(r.position[static_cast<size_t>(i)], 15, 5) +
                  fixed_field(r.intensity[static_cast<size_t>(i)], 15, 5) +
                  fixed_field(r.background[static_cast<size_t>(i)], 15, 5) + "\n";
  if (!folder.empty() &&
      !write_search_file(folder / "peak.aps", r.aps_text,
                         " Problem opening the 'peak.aps' file: please check the file properties. ",
                         " Problem writing in the 'peak.aps' file: please check the file properties ! ", out)) {
    p.state.selection.calc_pattern = 0;
    return false;
  }
  p.state.selection.calc_pattern = 0;
  p.state.selection.nb_patterns = slot;
  // The stored pattern is cut to the room in the store; r.npk, the text of the file and the count
  // in the message keep the full number.
  const int stored = std::min(r.npk, p.store.X.extent(1));
  for (int i = 1; i <= stored; ++i) {
    p.store.X(i, slot) = r.position[static_cast<size_t>(i - 1)];
    p.store.Y(i, slot) = r.intensity[static_cast<size_t>(i - 1)];
  }
  p.store.nombre_de_points(slot) = stored;
  p.store.data_file_features(slot).short_name = "peaks.aps";
  p.store.data_file_features(slot).full_path = (folder / "peak.aps").string();
  p.store.data_file_features(slot).format_code = 1;
  p.store.trace_pattern(slot) = 1;
  // Each peak a green tick from the frame's foot to its top, not a curve.
  p.store.pattern_features(slot) = p.store.pattern_features_in_setting_file(slot) = {32768, 1, 0.0f, 4, 0};
  // Called once the new pattern is complete, so the window can already read it from the store.
  if (windows.peaks) windows.peaks(p, r);
  if (out.box)
    out.box("Curvidex message: Automatic peaks search results:",
            curvidex_classic::fmt("(i3)", r.npk) + " peaks have been found");
  return true;
}

}  // namespace curvidex_classic
