#include "curvidex_shifts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curvidex_store.h"

namespace curvidex_shifts_test {

using namespace curvidex_classic;

curvidex_params store_of(int patterns, int points) {
  curvidex_params p;
  p.dims = Store_Dimensions{6, 40, 10};
  EXPECT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = patterns;
  for (int k = 1; k <= patterns; ++k) {
    p.store.nombre_de_points(k) = points;
    p.store.trace_pattern(k) = 1;
    for (int i = 1; i <= points; ++i) {
      p.store.X(i, k) = static_cast<float>(i);
      p.store.Y(i, k) = 0.0f;
    }
  }
  return p;
}

TEST(CurvidexShifts, ShiftStaggersByPatternNumber) {
  curvidex_params p = store_of(3, 4);
  shift_calc(p, "Y", 100.0f);
  EXPECT_EQ(p.store.Y(2, 1), 0.0f);
  EXPECT_EQ(p.store.Y(2, 2), 100.0f);
  EXPECT_EQ(p.store.Y(2, 3), 200.0f);
  // An unplotted pattern keeps its weight: pattern 3 still moves by 2 shifts.
  curvidex_params q = store_of(3, 4);
  q.store.trace_pattern(2) = 0;
  shift_calc(q, "X ", 0.5f);
  EXPECT_EQ(q.store.X(1, 2), 1.0f);
  EXPECT_EQ(q.store.X(1, 3), 2.0f);
  shift_calc(q, "Z", 5.0f);
  EXPECT_EQ(q.store.X(1, 3), 2.0f);
}

TEST(CurvidexShifts, OffsetMovesOnePattern) {
  curvidex_params p = store_of(2, 3);
  p.store.trace_pattern(2) = 0;
  offset_calc(p, "X", -0.25f, 2);
  offset_calc(p, "Y", 7.0f, 2);
  EXPECT_EQ(p.store.X(3, 2), 2.75f);
  EXPECT_EQ(p.store.Y(3, 2), 7.0f);
  EXPECT_EQ(p.store.X(3, 1), 3.0f);
}

TEST(CurvidexShifts, ZeroCorrection) {
  curvidex_params p = store_of(1, 1);
  p.state.x.zero_shift_z1 = 0.1f;
  p.state.x.zero_shift_z2 = 0.02f;
  p.state.x.zero_shift_z3 = -0.03f;
  const float angles[] = {0.0f, 40.0f, 90.0f, 150.0f};
  for (float t : angles) {
    float c = 0.0f;
    decalage_angulaire(p, t, c);
    const double th = t * M_PI / 360.0;
    EXPECT_NEAR(c, 0.1 + 0.02 * std::cos(th) - 0.03 * std::sin(2.0 * th), 1e-7) << t;
  }
}

// A profile plot: observed from 100 to 1100, calculated a little lower,
// reflections of two phases.
curvidex_params profile(float y_low, float y_high) {
  curvidex_params p = store_of(4, 11);
  for (int i = 1; i <= 11; ++i) {
    p.store.Y(i, 1) = y_low + (y_high - y_low) * (i - 1) / 10.0f;
    p.store.Y(i, 2) = p.store.Y(i, 1) - 1.0f;
  }
  p.store.nombre_de_points(4) = 3;
  p.store.H_ref(1).phase = 1;
  p.store.H_ref(2).phase = 2;
  p.store.H_ref(3).phase = 1;
  p.state.view.view_x_min = 0.5f;
  p.state.view.view_x_max = 11.5f;
  p.state.seq.nb_phases = 1;
  return p;
}

TEST(CurvidexShifts, ProfileLayoutTable) {
  // Observed from low to high, calculated one below: ymin = low - 1.
  const struct {
    float low, high;
  } cases[] = {{100.0f, 1100.0f}, {1000.0f, 1100.0f}, {-50.0f, 20.0f}};
  for (const auto& c : cases) {
    curvidex_params p = profile(c.low, c.high);
    position_y3y4(p);
    const float ymin = c.low - 1.0f, range = c.high - ymin;
    EXPECT_NEAR(p.arith.difference_offset, std::fabs(ymin - 0.2f * range * 1.1875f), 1e-3);
    EXPECT_NEAR(p.store.Y(5, 3), 1.0f - p.arith.difference_offset, 1e-3);
    EXPECT_NEAR(p.store.Y(1, 4), ymin - range / 20.0f, 1e-3);
    EXPECT_NEAR(p.store.Y(2, 4), ymin - 2.0f * range / 20.0f, 1e-3);
  }
  // The case of the numbers above, with the calculated curve on the observed.
  curvidex_params e = profile(100.0f, 1100.0f);
  for (int i = 1; i <= 11; ++i) e.store.Y(i, 2) = e.store.Y(i, 1);
  position_y3y4(e);
  EXPECT_FLOAT_EQ(e.arith.difference_offset, 137.5f);
  EXPECT_FLOAT_EQ(e.store.Y(1, 4), 50.0f);
  EXPECT_FLOAT_EQ(e.store.Y(2, 4), 0.0f);
  EXPECT_FLOAT_EQ(e.store.Y(4, 3), -137.5f);
  curvidex_params h = profile(1000.0f, 1100.0f);
  for (int i = 1; i <= 11; ++i) h.store.Y(i, 2) = h.store.Y(i, 1);
  position_y3y4(h);
  EXPECT_FLOAT_EQ(h.arith.difference_offset, 976.25f);
}

TEST(CurvidexShifts, ProfileLayoutKinds) {
  // G(r): every phase on the first row.  Single crystal: no ticks moved.
  curvidex_params g = profile(100.0f, 1100.0f);
  g.arith.gr_profile = true;
  position_y3y4(g);
  EXPECT_EQ(g.store.Y(2, 4), g.store.Y(1, 4));
  curvidex_params s = profile(100.0f, 1100.0f);
  s.arith.single_crystal_profile = true;
  position_y3y4(s);
  EXPECT_EQ(s.store.Y(1, 4), 0.0f);
  s.state.kind.xnd_file = true;
  s.arith.xnd_reflections = true;
  position_y3y4(s);
  EXPECT_LT(s.store.Y(1, 4), 99.0f);
  // Points on the X limits and in excluded regions do not count; a zoom
  // lays out the visible part only.
  curvidex_params z = profile(100.0f, 1100.0f);
  z.state.view.view_x_min = 1.0f;   // point 1 (Y 99) on the limit
  z.state.view.view_x_max = 11.0f;  // point 11 on the limit
  z.state.drawing.nb_excluded_regions = 1;
  z.store.angle_min_zone_exclue(1) = 9.5f;
  z.store.angle_max_zone_exclue(1) = 10.0f;  // point 10 excluded
  position_y3y4(z);
  const float ymin = z.store.Y(2, 2), range = z.store.Y(9, 1) - ymin;
  EXPECT_NEAR(z.store.Y(1, 4), ymin - range / 20.0f, 1e-3);
  // Nothing inside the range: nothing moves.
  curvidex_params n = profile(100.0f, 1100.0f);
  n.state.view.view_x_min = 50.0f;
  n.state.view.view_x_max = 60.0f;
  position_y3y4(n);
  EXPECT_EQ(n.store.Y(1, 3), 0.0f);
  EXPECT_EQ(n.arith.difference_offset, 0.0f);
}

}  // namespace curvidex_shifts_test
