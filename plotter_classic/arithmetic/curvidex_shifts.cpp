/*
 * Changes plotted curves in place in the pattern store and works out the angular zero correction.
 * shift_calc and offset_calc turn the axis name into a letter and hand one pattern at a time to
 * move, which adds a constant to that coordinate. position_y3y4 first scans patterns 1 and 2 for
 * their visible Y range, with test_zone_exclue dropping excluded points, then places patterns 3
 * and 4 from that range.
 */
#include "curvidex_shifts.h"

#include <algorithm>
#include <cmath>

#include "korv_text.h"

namespace curvidex_classic {

namespace {

// "X", "Y" or 0, compared blank-padded.
char axis_of(std::string_view axis) {
  if (korv::text_equal(axis, "X")) return 'X';
  if (korv::text_equal(axis, "Y")) return 'Y';
  return 0;
}

void move(curvidex_params& p, char axis, float by, int k) {
  Array2<float>& v = axis == 'X' ? p.store.X : p.store.Y;
  const int n = p.store.nombre_de_points(k);
  for (int i = 1; i <= n; ++i) v(i, k) += by;
}

}  // namespace

void shift_calc(curvidex_params& p, std::string_view axis, float shift) {
  const char a = axis_of(axis);
  if (a == 0) return;
  float w = 0.0f;
  const int last = p.state.selection.nb_patterns + p.state.selection.calc_pattern;
  for (int k = 2; k <= last; ++k) {
    w += 1.0f;
    if (p.store.trace_pattern(k) != 0) move(p, a, w * shift, k);
  }
}

void offset_calc(curvidex_params& p, std::string_view axis, float offset, int k) {
  const char a = axis_of(axis);
  if (a == 0 || k < 1 || k > p.store.nombre_de_points.size()) return;
  move(p, a, offset, k);
}

void decalage_angulaire(const curvidex_params& p, float two_theta, float& correction) {
  constexpr double pi = 3.141592653589793, inv_360 = 0.002777777777777778, inv_180 = 0.005555555555555556;
  const long double t = two_theta;
  // t is 2theta in degrees, so pi/360 gives theta in radians and pi/180 gives 2theta: 90 leads to
  // cos(45 degrees) and sin(90 degrees).
  correction = static_cast<float>(p.state.x.zero_shift_z1 +
                                  p.state.x.zero_shift_z2 * std::cos(t * pi * inv_360) +
                                  p.state.x.zero_shift_z3 * std::sin(t * pi * inv_180));
}

void test_zone_exclue(const curvidex_params& p, int i, int k, int& excluded) {
  const int nr = std::min(p.state.drawing.nb_excluded_regions, p.store.angle_min_zone_exclue.size());
  if (nr <= 0) return;
  excluded = 0;
  const float x = p.store.X(i, k);
  for (int r = 1; r <= nr; ++r)
    if (p.store.angle_min_zone_exclue(r) <= x && x <= p.store.angle_max_zone_exclue(r)) {
      excluded = 1;
      return;
    }
}

void position_y3y4(curvidex_params& p) {
  // The limits start crossed and stay so when no point counts, which the test after the loop
  // detects.
  float ymax = -1.0e9f, ymin = 1.0e9f;
  const int n1 = p.store.nombre_de_points(1);
  const float xlo = p.state.view.view_x_min, xhi = p.state.view.view_x_max;
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= n1; ++i) {
      // Reset for each point, because test_zone_exclue leaves it untouched when there are no
      // regions.
      int excluded = 0;
      test_zone_exclue(p, i, j, excluded);
      if (excluded != 0) continue;
      const float x = p.store.X(i, j);
      if (!(xlo < x && x < xhi)) continue;
      ymax = std::max(ymax, p.store.Y(i, j));
      ymin = std::min(ymin, p.store.Y(i, j));
    }
  if (ymax < ymin) return;  // no point inside the X range
  const float range = ymax - ymin;
  const int phases = p.state.seq.nb_phases;
  // Y from 100 to 1100, one phase and a prf_diff_shift of 0.1875 give |100 - 0.2 * 1000 * 1.1875|
  // = 137.5.
  p.arith.difference_offset = std::fabs(ymin - 0.2f * range * (1.0f + p.state.shifts.prf_diff_shift * phases));
  for (int i = 1; i <= n1; ++i) p.store.Y(i, 3) = p.store.Y(i, 1) - p.store.Y(i, 2) - p.arith.difference_offset;
  const bool sc_or_gra = p.arith.single_crystal_profile || p.state.kind.gra_file;
  if (sc_or_gra && !(p.state.kind.xnd_file && p.arith.xnd_reflections)) return;
  const float tics = p.state.shifts.tics_shift;
  for (int i = 1; i <= p.store.nombre_de_points(4); ++i) {
    // Ticks beyond the reflection list count as phase 1. With Y from 100 to 1100, tics 20 and
    // tics_interval 1, phase 1 goes to 50 and phase 2 to 0.
    const int phase = i <= p.store.H_ref.size() ? p.store.H_ref(i).phase : 1;
    if (phase == 1 || p.arith.gr_profile)
      p.store.Y(i, 4) = ymin - range / tics;
    else
      p.store.Y(i, 4) = ymin - p.state.shifts.tics_interval * phase * range / tics;
  }
}

}  // namespace curvidex_classic
