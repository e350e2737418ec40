#include "layerfault_symmetry_setup.h"

#include <cmath>

#include "korv_io_format.h"
#include "layerfault_intensity.h"

namespace layerfault {

double SUBTRACTIVE_RANDOM(int& seed) {
  constexpr double MBIG = 4000000.0, MSEED = 1618033.0, MZ = 0.0, FAC = 1.0 / MBIG;
  Engine_State& e = engine;
  double* ma = e.ran_table;
  if (seed < 0 || !e.ran_ready) {
    double mj = std::fmod(MSEED - std::abs(static_cast<double>(seed)), MBIG);
    ma[55] = mj;
    double mk = 1.0;
    for (int i = 1; i <= 54; ++i) {
      const int ii = (21 * i) % 55;
      ma[ii] = mk;
      mk = mj - mk;
      if (mk < MZ) mk += MBIG;
      mj = ma[ii];
    }
    for (int k = 1; k <= 4; ++k)
      for (int i = 1; i <= 55; ++i) {
        ma[i] -= ma[1 + (i + 30) % 55];
        if (ma[i] < MZ) ma[i] += MBIG;
      }
    e.ran_next = 0;
    e.ran_next2 = 31;
    e.ran_ready = true;
    seed = 1;
  }
  if (++e.ran_next == 56) e.ran_next = 1;
  if (++e.ran_next2 == 56) e.ran_next2 = 1;
  double mj = ma[e.ran_next] - ma[e.ran_next2];
  if (mj < MZ) mj += MBIG;
  ma[e.ran_next] = mj;
  return mj * FAC;
}

void SAMPLE_BOUNDS() {
  Engine_State& e = engine;
  const double r = 2.0 * std::sin(e.sample_angle_max / 2.0);
  // Bounds taken in double and cut at 10 before they become integers (a
  // metric of zero, not yet set, gives the largest bounds).
  auto bound = [&](double recip) {
    const double v = r / (e.lambda1 * std::sqrt(recip));
    return !(v < 10.0) ? 10 : static_cast<int>(v);
  };
  int h = 0, k = 0;
  for (int halvings = 0;; ++halvings) {
    h = bound(e.recip_a2);
    k = bound(e.recip_b2);
    if ((h >= 2 && k >= 2) || halvings > 60) break;
    e.lambda1 *= 0.5;
  }
  e.h_bound = h;
  e.k_bound = k;
  e.l_bound = bound(e.recip_c2);
}

void THRESH(bool& ok) {
  Engine_State& e = engine;
  const double lambda0 = e.lambda1;
  e.sample_angle_max = 0.25 * e.pi;
  SAMPLE_BOUNDS();
  int seed = -1;  // restarts the generator: every run draws the same points
  double sum = 0.0;
  int accepted = 0;
  // A bounded number of draws: with sample_angle_max = pi/4 about half the
  // points are accepted.
  for (int draws = 0; accepted < e.n_trials && draws < 100000; ++draws) {
    double u[3];
    for (double& v : u) v = SUBTRACTIVE_RANDOM(seed);
    const int h = static_cast<int>(u[0] * (e.h_bound + 1));
    const int k = static_cast<int>(u[1] * (e.k_bound + 1));
    const double l = u[2] * e.l_bound;
    const double q = recip_d2(h, k, l);
    const double st = e.lambda1 * std::sqrt(q) / 2.0;
    if (st > 1.0 || 2.0 * std::asin(st) > e.sample_angle_max) continue;
    const double x = PNTINT(h, k, l, ok);
    if (!ok) {
      engine_line(" ERROR in intensity calculation in THRESH");
      engine_line(korv::io::fmt("(a,i3,a,i3,a,f7.2)", "    at h,k,l = ", h, ",", k, ",", l));
      e.lambda1 = lambda0;
      return;
    }
    sum += x;
    ++accepted;
  }
  e.threshold_intensity = sum * 1.0e-5 / e.n_trials;
  e.lambda1 = lambda0;
}

double row_angle(double h, double k) {
  const Engine_State& e = engine;
  const double s = std::sqrt(e.recip_a2 * e.recip_b2 - e.recip_hk * e.recip_hk / 4.0);
  return std::atan2(k * s, h * e.recip_a2 + k * e.recip_hk / 2.0);
}

void SET_WEDGE() {
  Engine_State& e = engine;
  struct Wedge {
    double h1, k1, h2, k2, count, weight;
    bool rotation;
  };
  static const Wedge table[12] = {
      {0, 0, 0, 0, 0, 0, true},
      {1, 0, 1, 0, 1, 1, true},     // -1
      {1, 0, -1, 0, 2, 1, true},    // 2/M(1)
      {1, 0, -1, 0, 2, 0.5, false}, // 2/M(2), mirror about h-l
      {1, 0, 0, 1, 4, 0.5, false},  // MMM
      {1, 0, -1, 1, 3, 1, true},    // -3
      {1, 0, 0, 1, 6, 0.5, false},  // -3M
      {1, 0, 0, 1, 4, 1, true},     // 4/M
      {1, 0, 1, 1, 8, 0.5, false},  // 4/MMM
      {1, 0, 0, 1, 6, 1, true},     // 6/M
      {1, 0, 1, 1, 12, 0.5, false}, // 6/MMM
      {1, 0, 1, 0, 1, 1, true},     // axial
  };
  int code = e.symmetry_code;
  if (code < 1 || code > 11) return;
  e.l_mirror = !(code == 1 || code == 3 || code == 5 || code == 6 || code == 11);
  Wedge w = table[code];
  if (code == 3) {
    if (e.mirror_kl && !e.mirror_hl) {
      w = {0, 1, 0, -1, 2, 0.5, false};
    } else if (e.mirror_hl == e.mirror_kl) {
      engine_line(" => The vertical mirrors of the pattern contradict each other.");
      engine_line(" => To be safe, symmetry is being set to -1");
      e.symmetry_code = code = 1;
      e.point_group = "-1          ";
      w = table[1];
    }
  }
  e.wedge_count = w.count;
  e.boundary_weight = w.weight;
  e.rotation_only = w.rotation;
  if (code == 1 || code == 11) {
    e.wedge_angle1 = -e.pi;
    e.wedge_angle2 = e.pi;
  } else {
    e.wedge_angle1 = row_angle(w.h1, w.k1);
    e.wedge_angle2 = row_angle(w.h2, w.k2);
  }
}

}  // namespace layerfault
