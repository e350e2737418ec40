#include "layerfault_symmetry_setup.h"

#include <cmath>

#include "korv_io_format.h"
#include "layerfault_intensity.h"

namespace layerfault {

double UNIFORM_RANDOM(int& seed) {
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
  const double r = 2.0 * std::sin(e.sym_max_angle / 2.0);
  // Bounds taken in double and cut at 10 before they become integers (a
  // metric of zero, not yet set, gives the largest bounds).
  auto bound = [&](double recip) {
    const double v = r / (e.lambda1 * std::sqrt(recip));
    return !(v < 10.0) ? 10 : static_cast<int>(v);
  };
  int h = 0, k = 0;
  for (int halvings = 0;; ++halvings) {
    h = bound(e.a0);
    k = bound(e.b0);
    if ((h >= 2 && k >= 2) || halvings > 60) break;
    e.lambda1 *= 0.5;
  }
  e.sym_h_bound = h;
  e.sym_k_bound = k;
  e.sym_l_bound = bound(e.c0);
}

void THRESH(bool& ok) {
  Engine_State& e = engine;
  const double lambda0 = e.lambda1;
  e.sym_max_angle = 0.25 * e.pi;
  SAMPLE_BOUNDS();
  int seed = -1;  // restarts the generator: every run draws the same points
  double sum = 0.0;
  int accepted = 0;
  // A bounded number of draws: with sym_max_angle = pi/4 about half the
  // points are accepted.
  for (int draws = 0; accepted < e.n_sym_trials && draws < 100000; ++draws) {
    double u[3];
    for (double& v : u) v = UNIFORM_RANDOM(seed);
    const int h = static_cast<int>(u[0] * (e.sym_h_bound + 1));
    const int k = static_cast<int>(u[1] * (e.sym_k_bound + 1));
    const double l = u[2] * e.sym_l_bound;
    const double q = recip_d2(h, k, l);
    const double st = e.lambda1 * std::sqrt(q) / 2.0;
    if (st > 1.0 || 2.0 * std::asin(st) > e.sym_max_angle) continue;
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
  e.sym_min_intensity = sum * 1.0e-5 / e.n_sym_trials;
  e.lambda1 = lambda0;
}

double row_angle(double h, double k) {
  const Engine_State& e = engine;
  const double s = std::sqrt(e.a0 * e.b0 - e.d0 * e.d0 / 4.0);
  return std::atan2(k * s, h * e.a0 + k * e.d0 / 2.0);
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
  // Before the symmetry step has tested the mirrors (OPTIMZ runs first) a
  // 2/M(2) keeps its code; the step derives its wedge again.
  if (code == 3 && e.symmetry_tested) {
    if (e.mirror_kl && !e.mirror_hl) {
      w = {0, 1, 0, -1, 2, 0.5, false};
    } else if (e.mirror_hl == e.mirror_kl) {
      engine_line(" => Plyscat is confused about vertical mirrors.");
      engine_line("  => To be safe, symmetry is being set to -1");  // after one blank column
      e.symmetry_code = code = 1;
      e.point_group = "-1          ";
      w = table[1];
    }
  }
  e.wedge_lo_h = w.h1;
  e.wedge_lo_k = w.k1;
  e.wedge_hi_h = w.h2;
  e.wedge_hi_k = w.k2;
  e.wedge_factor = w.count;
  e.edge_factor = w.weight;
  e.skip_upper_edge = w.rotation;
  // The boundary directions as azimuths; codes 1 and 11 take the whole plane.
  if (code == 1 || code == 11) {
    e.wedge_phi_min = -e.pi;
    e.wedge_phi_max = e.pi;
  } else {
    e.wedge_phi_min = row_angle(e.wedge_lo_h, e.wedge_lo_k);
    e.wedge_phi_max = row_angle(e.wedge_hi_h, e.wedge_hi_k);
  }
}

}  // namespace layerfault
