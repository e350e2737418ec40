/*
 * Turns the shown patterns into plot limits, graduations and a linear mapping between data and
 * window. calcul_extrema scans the points and sets the limits in p.state.view, set_plot_frame
 * places the frame, and new_graduations combines both into the axis ends and scales in p.plot. The
 * mapping functions at the end only read that shared state, so limits and frame must be set before
 * new_graduations, and new_graduations before any mapping. In the same way point_excluded answers
 * from the tables that sort_excluded_regions last filled.
 */
#include "curvidex_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <limits>

#include "curvidex_macros.h"
#include "curvidex_plot_text.h"

namespace curvidex_classic {

namespace {

// Start values with the minimum above the maximum: a pair still in that order after a scan means
// that no point was taken.
constexpr float unset_min = 1.0e9f;
constexpr float unset_max = -1.0e9f;

// Pattern numbers count from 1, and k is checked against the array size before it is used as an
// index.
bool shown(const curvidex_params& p, int k) {
  const Pattern_Store_Type& st = p.store;
  return k >= 1 && k <= st.trace_pattern.size() && st.trace_pattern(k) != 0 && st.nombre_de_points(k) > 0;
}

bool valid_range(float lo, float hi) { return std::isfinite(lo) && std::isfinite(hi) && hi > lo; }

// The largest multiple of p not above v.
float floor_multiple(float v, float p) { return p * std::floor(v / p); }

// The smallest n >= 0 with start + n step >= vmax.
int intervals_to_reach(float start, float step, float vmax) {
  // Starts one below the computed quotient and climbs with the same float expression the callers
  // use for the end, so rounding cannot leave the last graduation short of vmax. From 0 by 20 to
  // 125: ceil(6.25) - 1 = 6 gives 120, one more step gives 7 and 140. The limit of 100000 ends the
  // loop when a step is too small to move the sum.
  int n = std::max(0, static_cast<int>(std::ceil((vmax - start) / step)) - 1);
  while (start + static_cast<float>(n) * step < vmax && n < 100000) ++n;
  return n;
}

}  // namespace

void set_drawing_loop(curvidex_params& p) {
  Plot_Redraw_State& r = p.plot;
  const int n = drawing_loop_patterns(p);
  if (p.state.drawing.ascending_order) {
    r.pat_first = 1, r.pat_last = n, r.pat_step = 1;
  } else {
    // Three patterns run 3, 2, 1, so pattern 1 is handled last.
    r.pat_first = n, r.pat_last = 1, r.pat_step = -1;
  }
}

// Builds two parallel tables: the lower bounds in ascending order, and for each place the highest
// upper bound met up to there. The running maximum is what lets a single lookup handle regions
// that overlap.
void sort_excluded_regions(curvidex_params& p) {
  Plot_Redraw_State& r = p.plot;
  const int n = std::clamp(p.state.drawing.nb_excluded_regions, 0, p.store.angle_min_zone_exclue.size());
  r.zone_low.resize(static_cast<size_t>(n));
  r.zone_high_so_far.resize(static_cast<size_t>(n));
  // zone_low first holds region numbers, so that the sort can look up the bounds without a second
  // buffer.
  for (int i = 1; i <= n; ++i) r.zone_low[static_cast<size_t>(i - 1)] = static_cast<float>(i);
  // Sort region numbers by lower bound, then write bounds in that order.
  std::sort(r.zone_low.begin(), r.zone_low.end(), [&](float a, float b) {
    return p.store.angle_min_zone_exclue(static_cast<int>(a)) < p.store.angle_min_zone_exclue(static_cast<int>(b));
  });
  float high = -std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < r.zone_low.size(); ++i) {
    // The region number must be read before its slot is overwritten with the lower bound below.
    const int region = static_cast<int>(r.zone_low[i]);
    high = std::max(high, p.store.angle_max_zone_exclue(region));
    r.zone_high_so_far[i] = high;
    r.zone_low[i] = p.store.angle_min_zone_exclue(region);
  }
}

bool point_excluded(const curvidex_params& p, float x) {
  const std::vector<float>& low = p.plot.zone_low;
  if (low.empty()) return false;
  // Finds the first lower bound above x; the regions before it all start at or below x, and one of
  // them contains x exactly when their highest upper bound reaches it. With 10..20 and 12..14, x =
  // 18 stops after 12, and the stored 20, not 14, marks it as excluded. Both bounds count as
  // inside.
  const auto it = std::upper_bound(low.begin(), low.end(), x);
  if (it == low.begin()) return false;
  return p.plot.zone_high_so_far[static_cast<size_t>(it - low.begin() - 1)] >= x;
}

namespace {

// The extrema of n points (a NaN never taken), widening lo/hi: four lanes at
// a time, each its own running minimum and maximum (a vector register).
using vf4 = float __attribute__((vector_size(16)));

void extrema_of(const float* xs, const float* ys, int n, float& xlo, float& xhi, float& ylo, float& yhi) {
  vf4 a = {xlo, xlo, xlo, xlo}, b = {xhi, xhi, xhi, xhi}, c = {ylo, ylo, ylo, ylo}, d = {yhi, yhi, yhi, yhi};
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    vf4 x, y;
    // memcpy because the points need not lie on the 16-byte boundary of a vector.
    std::memcpy(&x, xs + i, sizeof x);
    std::memcpy(&y, ys + i, sizeof y);
    // The new value stands on the left of the comparison: a NaN compares false and the running
    // value stays.
    a = x < a ? x : a;
    b = x > b ? x : b;
    c = y < c ? y : c;
    d = y > d ? y : d;
  }
  // Folds the four lanes into one result; the loop after it takes the up to three points left
  // over, such as the last two of ten.
  for (int t = 0; t < 4; ++t) {
    xlo = a[t] < xlo ? a[t] : xlo;
    xhi = b[t] > xhi ? b[t] : xhi;
    ylo = c[t] < ylo ? c[t] : ylo;
    yhi = d[t] > yhi ? d[t] : yhi;
  }
  for (; i < n; ++i) {
    const float x = xs[i], y = ys[i];
    xlo = x < xlo ? x : xlo;
    xhi = x > xhi ? x : xhi;
    ylo = y < ylo ? y : ylo;
    yhi = y > yhi ? y : yhi;
  }
}

}  // namespace

void calcul_extrema(curvidex_params& p, const Plot_Settings_Type& s) {
  Pattern_Store_Type& st = p.store;
  View_State& v = p.state.view;
  Plot_Redraw_State& r = p.plot;
  const Data_Kind_State& kind = p.state.kind;
  const float old_ymin = v.view_y_min, old_ymax = v.view_y_max;
  set_drawing_loop(p);
  const int n = drawn_pattern_count(p);
  v.data_x_min = v.data_y_min = unset_min;
  v.data_x_max = v.data_y_max = unset_max;
  const bool skip_excluded = p.state.drawing.nb_excluded_regions > 0 && !p.state.drawing.plot_in_excluded_regions;
  if (skip_excluded) sort_excluded_regions(p);
  for (int k = 1; k <= n; ++k) {
    // Reset before the test, so a pattern that is not shown keeps no extrema from an earlier
    // redraw.
    st.Xmin(k) = st.Ymin(k) = unset_min;
    st.Xmax(k) = st.Ymax(k) = unset_max;
    if (!shown(p, k)) continue;
    const int points = std::min(st.nombre_de_points(k), st.X.rows());
    float xlo = unset_min, xhi = unset_max, ylo = unset_min, yhi = unset_max;
    // The points of a pattern are read as one contiguous column, with point j at xs[j - 1].
    const float* xs = &st.X(1, k);
    const float* ys = &st.Y(1, k);
    if (skip_excluded) {
      for (int j = 1; j <= points; ++j) {
        const float x = xs[j - 1], y = ys[j - 1];
        // An excluded point counts for neither axis, which is why this case cannot use the plain
        // scan of extrema_of.
        if (point_excluded(p, x)) continue;
        if (x < xlo) xlo = x;
        if (x > xhi) xhi = x;
        if (y < ylo) ylo = y;
        if (y > yhi) yhi = y;
      }
    } else {
      extrema_of(xs, ys, points, xlo, xhi, ylo, yhi);
    }
    st.Xmin(k) = xlo, st.Xmax(k) = xhi, st.Ymin(k) = ylo, st.Ymax(k) = yhi;
    v.data_x_min = std::min(v.data_x_min, xlo);
    v.data_x_max = std::max(v.data_x_max, xhi);
    v.data_y_min = std::min(v.data_y_min, ylo);
    v.data_y_max = std::max(v.data_y_max, yhi);
  }
  if (v.data_x_min > v.data_x_max) {
    v.data_x_min = -10.0f;
    v.data_x_max = 130.0f;
  }
  if (v.data_y_min > v.data_y_max) {
    // No shown point: Y keeps the range it had, or 0..1.
    if (valid_range(old_ymin, old_ymax)) {
      v.data_y_min = old_ymin, v.data_y_max = old_ymax;
    } else {
      v.data_y_min = 0.0f, v.data_y_max = 1.0f;
    }
  }
  // With kept limits only the data extrema are renewed, and the view stays as it was.
  if (!r.keep_plot_limits) {
    v.view_x_min = v.data_x_min, v.view_x_max = v.data_x_max;
    v.view_y_min = v.data_y_min, v.view_y_max = v.data_y_max;
    if (kind.sx_prf_file && kind.sx_f2_plot) {
      // Both axes get one common range: X 10..90 with Y 5..80 gives 5..90 on each.
      const float lo = std::min(v.data_x_min, v.data_y_min), hi = std::max(v.data_x_max, v.data_y_max);
      v.view_x_min = v.view_y_min = lo;
      v.view_x_max = v.view_y_max = hi;
    }
  }
  test_min_max(p, v.view_x_min, v.view_x_max, v.view_y_min, v.view_y_max);
  // The data extrema themselves only widen when degenerate.
  float dx0 = v.data_x_min, dx1 = v.data_x_max, dy0 = v.data_y_min, dy1 = v.data_y_max;
  test_min_max(p, dx0, dx1, dy0, dy1);
  v.data_x_min = dx0, v.data_x_max = dx1, v.data_y_min = dy0, v.data_y_max = dy1;
  // A minimum above the maximum marks home limits not set yet; they take the view after
  // test_min_max has adjusted it.
  if (v.saved_x_min > v.saved_x_max) {
    v.saved_x_min = v.view_x_min, v.saved_x_max = v.view_x_max;
    v.saved_y_min = v.view_y_min, v.saved_y_max = v.view_y_max;
  }
  if (v.saved_y_min > v.saved_y_max) v.saved_y_min = v.view_y_min, v.saved_y_max = v.view_y_max;
  if (p.state.selection.error_bars) {
    r.max_sigma_y = unset_max;
    const bool per_pattern = s.sigma_arrays;
    for (int k = 1; k <= n; ++k) {
      if (!shown(p, k) || st.sigY.empty()) continue;
      // Without separate sigma arrays the patterns share column 1.
      const int col = per_pattern ? k : 1;
      if (col > st.sigY.cols()) continue;
      const int points = std::min(st.nombre_de_points(k), st.sigY.rows());
      for (int j = 1; j <= points; ++j) r.max_sigma_y = std::max(r.max_sigma_y, st.sigY(j, col));
    }
  }
}

void calcul_yextrema_range(curvidex_params& p) {
  const Pattern_Store_Type& st = p.store;
  View_State& v = p.state.view;
  const int n = drawn_pattern_count(p);
  float lo = unset_min, hi = unset_max;
  for (int k = 1; k <= n; ++k) {
    if (!shown(p, k)) continue;
    const int points = std::min(st.nombre_de_points(k), st.X.rows());
    for (int j = 1; j <= points; ++j) {
      const float x = st.X(j, k);
      // Written as a negation so that a NaN in X is skipped too.
      if (!(v.view_x_min < x && x < v.view_x_max)) continue;
      lo = std::min(lo, st.Y(j, k));
      hi = std::max(hi, st.Y(j, k));
    }
  }
  // A single point in view passes this test and leaves both limits equal, with no widening here.
  if (lo > hi) return;  // no point in view: the previous range stays
  v.view_y_min = lo, v.view_y_max = hi;
}

void graduations_automatiques(float vmin, float vmax, float& step, int& n, float& start, float& end) {
  const float eps = 1.0e-6f;
  // The negated comparison also catches NaN, and the last test catches two finite limits whose
  // difference overflows.
  if (!(vmax > vmin) || !std::isfinite(vmin) || !std::isfinite(vmax) || !std::isfinite(vmax - vmin)) {
    step = 1.0f, n = 1, start = std::isfinite(vmin) ? vmin : 0.0f, end = start + 1.0f;
    return;
  }
  float step0 = (vmax - vmin) * 0.1f;
  long e = std::lround(std::log10(step0));
  int k = 0;
  // Small ranges are multiplied by ten until the rounded power is at least 1. For 0.012..0.087
  // that takes k = 3: the limits become 12..87, step0 is about 7.5, the step is 10 and the
  // graduations run 10..90 in 8 intervals, scaled back to 0.01..0.09.
  while (e < 1 && k < 45) {
    ++k;
    vmin *= 10.0f, vmax *= 10.0f;
    step0 = (vmax - vmin) * 0.1f;
    e = std::lround(std::log10(step0));
  }
  const float pw = std::pow(10.0f, static_cast<float>(e));
  const float q = step0 / pw;
  float m = std::trunc(q);
  // Rounds m up unless q is already whole within eps: 1.2 gives 2, and 2 stays 2. As e is the
  // nearest power, q lies between about 0.32 and 3.16, so m runs from 1 to 4.
  if (std::fabs(m - q) > eps) m += 1.0f;
  step = m * pw;
  // A multiple of the power, not of the step: 15..135 has step 20 but starts at 10, giving 10, 30,
  // 50 and so on.
  start = floor_multiple(vmin, pw);
  n = intervals_to_reach(start, step, vmax);
  end = start + static_cast<float>(n) * step;
  if (k > 0) {
    const float back = std::pow(10.0f, static_cast<float>(k));
    // The count n is the same at either scale, so only the three lengths are divided.
    step /= back, start /= back, end /= back;
  }
}

namespace {

// Step of the imposed-graduation rule: 1 to 10 times a power of ten, the
// power from the integer part of log10 of a tenth of the range.
float imposed_step(float vmin, float vmax) {
  const float range = vmax - vmin;
  if (!(range > 0.0f) || !std::isfinite(range)) return 1.0f;
  const float step0 = range * 0.1f;
  // floor instead of the nearest power keeps q from 1 up to 10. A range of 35 gives step0 3.5,
  // power 1 and step 4, where graduations_automatiques would take 10.
  const float e = std::floor(std::log10(step0));
  const float pw = std::pow(10.0f, e);
  const float q = step0 / pw;
  float m = std::trunc(q);
  if (std::fabs(m - q) > 1.0e-6f * q) m += 1.0f;
  return m * pw;
}

}  // namespace

void new_graduations_automatiques(float vmin, float vmax, float& step, int& n, float start, float& end) {
  step = imposed_step(vmin, vmax);
  // A start at or above vmax gives n = 0 and end = start.
  n = intervals_to_reach(start, step, vmax);
  end = start + static_cast<float>(n) * step;
}

void set_plot_frame(curvidex_params& p, const Plot_Settings_Type& s) {
  Plot_Redraw_State& r = p.plot;
  const Data_Kind_State& kind = p.state.kind;
  // The plot with a common range on both axes has a fixed width, whatever the setting.
  r.frame_width = (kind.sx_prf_file && kind.sx_f2_plot) ? 0.5f : std::clamp(s.frame_width, 0.2f, 0.8f);
  r.frame_height = 0.7f;
  // Window Y grows downwards, so the top has the smaller value.
  r.frame_top = 0.15f, r.frame_bottom = 0.85f;
  r.frame_left = 0.5f - 0.5f * r.frame_width;
  r.frame_right = 0.5f + 0.5f * r.frame_width;
  r.edge_tolerance_x = 0.005f * r.frame_width;
  r.edge_tolerance_y = 0.01f * r.frame_height;
}

namespace {

// One axis, with its inputs by value and its results by pointer, so that X and Y share one rule.
// new_graduations fills it by position: a changed member order must be changed in both calls there
// as well.
struct Axis_Graduations {
  bool grad_auto, first_auto, last_auto;
  int user_count;
  float user_first, user_last, lo, hi, extent;
  float* step;
  int* count;
  float *first, *last, *axis0, *axis1, *scale;
};

void axis_graduations(Axis_Graduations a) {
  // An imposed first graduation takes precedence over an imposed last one. Counting down from the
  // last is done on negated values: for 5..125 with last 120 the step is 20, and from -120 it
  // takes 6 steps to reach -5, so the first is 0. Afterwards a free end puts the axis end on its
  // graduation, while an imposed one leaves it at the plot limit.
  if (a.grad_auto) {
    if (!a.first_auto) {
      new_graduations_automatiques(a.lo, a.hi, *a.step, *a.count, a.user_first, *a.last);
      *a.first = a.user_first;
    } else if (!a.last_auto) {
      // Downwards from the imposed last graduation.
      *a.step = imposed_step(a.lo, a.hi);
      *a.count = intervals_to_reach(-a.user_last, *a.step, -a.lo);
      *a.last = a.user_last;
      *a.first = a.user_last - static_cast<float>(*a.count) * *a.step;
    } else {
      graduations_automatiques(a.lo, a.hi, *a.step, *a.count, *a.first, *a.last);
    }
  } else {
    *a.count = std::max(1, a.user_count);
    *a.first = a.first_auto ? a.lo : a.user_first;
    *a.last = a.last_auto ? a.hi : a.user_last;
    *a.step = (*a.last - *a.first) / static_cast<float>(*a.count);
  }
  *a.axis0 = a.first_auto ? *a.first : a.lo;
  *a.axis1 = a.last_auto ? *a.last : a.hi;
  // Imposed graduations can leave the axis empty or reversed; it then falls back to the plot
  // limits, and next to a width of 1, so that the scale has a width to divide by.
  if (!(*a.axis1 > *a.axis0)) *a.axis0 = a.lo, *a.axis1 = a.hi;
  if (!(*a.axis1 > *a.axis0)) *a.axis1 = *a.axis0 + 1.0f;
  *a.scale = a.extent / (*a.axis1 - *a.axis0);
}

}  // namespace

void new_graduations(curvidex_params& p, const Plot_Settings_Type& s) {
  const View_State& v = p.state.view;
  Plot_Redraw_State& r = p.plot;
  axis_graduations({v.auto_x_intervals, v.auto_x_first, v.auto_x_last, s.x_major_intervals, r.x_user_first_grad,
                    r.x_user_last_grad, v.view_x_min, v.view_x_max, r.frame_width, &r.x_grad_step, &r.x_grad_count,
                    &r.x_grad_first, &r.x_grad_last, &r.axis_x0, &r.axis_x1, &r.scale_x});
  axis_graduations({v.auto_y_intervals, v.auto_y_first, v.auto_y_last, s.y_major_intervals, r.y_user_first_grad,
                    r.y_user_last_grad, v.view_y_min, v.view_y_max, r.frame_height, &r.y_grad_step, &r.y_grad_count,
                    &r.y_grad_first, &r.y_grad_last, &r.axis_y0, &r.axis_y1, &r.scale_y});
}

int graduation_decimals(float first, float step, int count, int largest) {
  int d = 0;
  // The graduation needing the most decimals decides for the whole axis: 0, 0.5, 1, 1.5 are all
  // written with one.
  for (int i = 0; i <= count; ++i) d = std::max(d, determ_format(first + static_cast<float>(i) * step, largest));
  return d;
}

std::string graduation_label(float value, int decimals) {
  char buf[48];
  // Values that would round to zero are made exactly zero, or a small negative remainder would
  // print a minus sign: with 2 decimals the threshold is 0.005, and -1e-7 gives "0.00".
  if (std::fabs(value) < 0.5f * std::pow(10.0f, static_cast<float>(-std::max(decimals, 0)))) value = 0.0f;
  if (decimals <= 0)
    std::snprintf(buf, sizeof buf, "%.0f", std::nearbyint(static_cast<double>(value)) + 0.0);
  else
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
  std::string t = buf;
  if (t == "-0") t = "0";
  return t;
}

// On an axis 0..140 in a frame from 0.15 with width 0.7 the scale is 0.005, so x = 70 falls at
// 0.5.
float window_x(const curvidex_params& p, float x) { return p.plot.frame_left + (x - p.plot.axis_x0) * p.plot.scale_x; }
float window_y(const curvidex_params& p, float y) {
  return p.plot.frame_bottom - (y - p.plot.axis_y0) * p.plot.scale_y;
}
// The inverse of window_x, valid only with the axis and scale of the same redraw.
float data_x(const curvidex_params& p, float wx) { return p.plot.axis_x0 + (wx - p.plot.frame_left) / p.plot.scale_x; }
float data_y(const curvidex_params& p, float wy) {
  return p.plot.axis_y0 + (p.plot.frame_bottom - wy) / p.plot.scale_y;
}

void extra_minor_positions(const curvidex_params& p, const Plot_Settings_Type& s, char axis, float start, float end,
                           float size, float spacing, std::vector<float>& out) {
  out.clear();
  const Plot_Redraw_State& r = p.plot;
  const View_State& v = p.state.view;
  const bool x_axis = axis == 'x';
  // A count of 1 or less gives no minor ticks, as the loop below starts at 1 and stops before
  // count.
  const int count = std::max(1, x_axis ? s.x_minor_intervals : s.y_minor_intervals);
  const float lo = x_axis ? v.view_x_min : v.view_y_min, range = x_axis ? r.plot_xrange : r.plot_yrange;
  if (!(range > 0.0f)) return;
  const float first = x_axis ? r.x_grad_first : r.y_grad_first;
  const float last = first + static_cast<float>(x_axis ? r.x_grad_count : r.y_grad_count) * (x_axis ? r.x_grad_step : r.y_grad_step);
  for (int side = 0; side < 2; ++side) {
    // Side 0 goes outwards from the first graduation, side 1 from the last, each first converted
    // to a page position through the plot limits.
    const float at0 = start + ((side == 0 ? first : last) - lo) / range * size;
    for (int k = 1; k < count; ++k) {
      const float m = at0 + (side == 0 ? -1.0f : 1.0f) * static_cast<float>(k) / static_cast<float>(count) * spacing;
      // The small tolerance keeps a tick that rounding puts just past the edge. With 5 minor
      // intervals, spacing 10 and a first graduation 3 after start, the tick at 1 is kept and the
      // one at -1 ends this side.
      if (m < start - 1e-3f || m > end + 1e-3f) break;  // the next ones lie farther out
      out.push_back(m);
    }
  }
}

}  // namespace curvidex_classic
