#include "layerfault_powder.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "korv_checked_numbers.h"
#include "korv_io_format.h"
#include "layerfault_intensity.h"

namespace layerfault {

bool ADD_BRAGG_REFLECTION(int h, int k, double l) {
  Engine_State& e = engine;
  const int L = nint(l);
  if (std::abs(L - l) >= 0.01) return true;
  // The rows are walked one after the other: only the entries of this row,
  // at the end of the list, can hold the same reflection.
  for (int n = e.hkl_count; n >= 1; --n) {
    if (e.hkl_list(1, n) != h || e.hkl_list(2, n) != k) break;
    if (e.hkl_list(3, n) == L) return true;
  }
  if (e.hkl_count >= e.reflection_capacity) {
    engine_line(korv::io::fmt("(a,i8,a)", " => ERROR: The reflection list is full (", e.reflection_capacity,
                              " entries)."));
    return false;
  }
  const int n = ++e.hkl_count;
  e.hkl_list(1, n) = h;
  e.hkl_list(2, n) = k;
  e.hkl_list(3, n) = L;
  e.hkl_two_theta(n) =
      static_cast<float>(2.0 * e.rad2deg * std::asin(e.lambda1 / 2.0 * std::sqrt(recip_d2(h, k, L))));
  return true;
}

namespace {

// Weight n of the one-sided 00l profile: D ((1 - e) D sqrt(n) + e),
// D = 1/(g n + 1).
double one_sided_weight(double g, double e, double n) {
  const double D = 1.0 / (g * n + 1.0);
  return D * ((1.0 - e) * D * std::sqrt(n) + e);
}

// Its derivative in n.
double one_sided_slope(double g, double e, double n) {
  const double D = 1.0 / (g * n + 1.0);
  return (1.0 - e) * (0.5 * D * D / std::sqrt(n) - 2.0 * g * std::sqrt(n) * D * D * D) - e * g * D * D;
}

// The integral of the weight from a to b:
// (1 - e)/g [atan(sqrt(g n))/sqrt(g) - sqrt(n)/(g n + 1)] + e/g ln(g n + 1).
double one_sided_integral(double g, double e, double a, double b) {
  const double sa = std::sqrt(g * a), sb = std::sqrt(g * b);
  const double atan_diff = std::atan((sb - sa) / (1.0 + sa * sb));
  const double first = (atan_diff / std::sqrt(g) - (std::sqrt(b) / (g * b + 1.0) - std::sqrt(a) / (g * a + 1.0))) / g;
  return (1.0 - e) * first + e / g * std::log((g * b + 1.0) / (g * a + 1.0));
}

// Sum of the weights n = from+1 .. N, N the first n past from whose weight
// is below 1e-5, for from >= 100000.  Up to n = 1/(3g) every weight is
// above 1e-5 (the first term exceeds 0.56 (1-e) sqrt(n), the second
// 0.75 e), and from there both terms fall, so N is found by bisection; the
// sum by the Euler-Maclaurin formula, whose next term is below 1e-20 of it
// this far out (Abramowitz and Stegun 23.1.30).
double one_sided_tail(double g, double e, int from) {
  double lo = std::max(double(from) + 1.0, std::ceil(1.0 / (3.0 * g)));
  if (one_sided_weight(g, e, lo) < 1.0e-5) {
    // N = lo, reached only when lo = from + 1
  } else {
    double hi = 2.0 * lo;
    while (one_sided_weight(g, e, hi) >= 1.0e-5) hi *= 2.0;
    while (hi - lo > 1.0) {
      const double mid = std::floor(0.5 * (lo + hi));
      if (!(mid > lo && mid < hi)) break;  // beyond 2^53 no integer lies between
      (one_sided_weight(g, e, mid) >= 1.0e-5 ? lo : hi) = mid;
    }
    lo = hi;
  }
  const double a = double(from) + 1.0, b = lo;
  const double fa = one_sided_weight(g, e, a), fb = one_sided_weight(g, e, b);
  return one_sided_integral(g, e, a, b) + 0.5 * (fa + fb) +
         (one_sided_slope(g, e, b) - one_sided_slope(g, e, a)) / 12.0;
}

}  // namespace

void SPREAD_FINITE_WIDTH(int h, int k, double l0, double l1, double x, int m, int max_index) {
  Engine_State& e = engine;
  korv::Array1<double>& w = e.spread_weights;
  korv::Array1<double>& raw = e.spectrum;
  if (m < 1 || m > max_index) return;
  if (h == 0 && k == 0 && x > 10.0 * e.sym_min_intensity) {
    // One-sided onset on the 00l axis: sharp below, long tail above.
    double ratio = e.width_a / e.width_b;
    if (ratio > 1.0) ratio = e.width_b / e.width_a;
    const double g = (l0 + l1) * e.d_theta / (e.lambda1 * e.cell_c * e.axial_width * e.axial_width);
    if (g > 0.0 && std::isfinite(g)) {
      double total = 0.0;
      int last = 0;
      bool ended = false;
      // Summed one by one up to 100000 weights past the spectrum's end; the
      // rest of the tail, which only adds to the total, in closed form.
      const int exact = max_index - m + 1 + 100000;
      for (int n = 1; n <= exact; ++n) {
        const double wn = one_sided_weight(g, ratio, n);
        if (m + n - 1 <= max_index) w(m + n - 1) = wn;
        total += wn;
        last = n;
        if (wn < 1.0e-5) {
          ended = true;
          break;
        }
      }
      if (!ended) total += one_sided_tail(g, ratio, exact);
      const double scale = x / total;
      for (int n = 1; n <= last && m + n - 1 <= max_index; ++n) raw(m + n - 1) += w(m + n - 1) * scale;
      return;
    }
    raw(m) += x;  // no onset to spread over
    return;
  }
  const double lm = 0.5 * (l0 + l1);
  const double q = std::sqrt(recip_d2(h, k, lm));
  double g = 201.0;
  if (q > 0.0) {
    const double ew = e.size_half_width / q;
    if (ew > 0.0 && e.shape_step > 0.0) g = e.d_theta / (ew * e.shape_step);
  }
  if (!(g > 0.0) || !std::isfinite(g)) g = 201.0;
  w(m) = 1.0;
  double total = 1.0;
  int N = 1;
  for (int n = 1;; ++n) {
    const double t = n * g;
    const int i = static_cast<int>(t);
    N = n;
    if (i >= 100) break;
    const double v = (1.0 - (t - i)) * e.shape_table(i) + (t - i) * e.shape_table(i + 1);
    if (m + n <= max_index) w(m + n) = v;
    if (m - n >= 1) w(m - n) = v;
    total += 2.0 * v;
  }
  const double scale = x / total;
  raw(m) += w(m) * scale;
  for (int n = 1; n <= N - 1; ++n) {
    if (m - n >= 1) raw(m - n) += w(m - n) * scale;
    if (m + n <= max_index) raw(m + n) += w(m + n) * scale;
  }
}

bool GETSPC(Integrator integrator) {
  Engine_State& e = engine;
  const double th_min = 0.5 * e.th2_min, th_max = 0.5 * e.th2_max;
  auto q2_of = [&](double theta) {
    const double v = 2.0 * std::sin(theta) / e.lambda1;
    return v * v;
  };
  // Points of the range; a range that is a whole number of steps keeps its
  // last point although (max - min) / step may fall just below that number.
  int n = static_cast<int>(std::floor((th_max - th_min) / e.d_theta + 1.0e-6)) + 1;
  if (n > MAX_SPECTRUM) {
    e.d_theta = (th_max - th_min) / (MAX_SPECTRUM - 1);
    n = static_cast<int>((th_max - th_min) / e.d_theta + 1.0);
    n = std::min(n, MAX_SPECTRUM);
    engine_line("");
    engine_line(korv::io::fmt("(a,e12.5)", " d_theta is too small and has been adjusted to ", 2.0 * e.d_theta * e.rad2deg));
  }
  e.n_points = n;
  e.spectrum.fill(0.0);
  bool ok = true;
  L_STEP(ok);
  if (!ok) return false;
  const bool sharp_spots = l_periodic;

  const double a0 = e.a0, b0 = e.b0, c0 = e.c0, d0 = e.d0;
  const double D = 4.0 * a0 * b0 - d0 * d0;
  if (D <= 0.0) {
    engine_line(" Illegal cell parameters in GETSPC.");
    engine_line(korv::io::fmt("(a,e12.5)", " 4*a0*b0-d0*d0 = ", D));
    return false;
  }
  const double q2_max = q2_of(th_max), q2_min = q2_of(th_min);
  const double X = 2.0 * std::sqrt(q2_max) * std::sqrt(1.0 / D);
  const double h_reach = std::sqrt(b0) * X, k_reach = std::sqrt(a0) * X;

  // The reflection list, 80 reflections per row, within its bound.
  const double rows = (2.0 * std::floor(h_reach) + 1.0) * (2.0 * std::floor(k_reach) + 1.0);
  if (!(80.0 * rows * 16.0 <= MAX_REFLECTION_BYTES)) {
    engine_line(" ERROR: the cell and the 2theta range need a reflection list of more than 0.5 GigaBytes in GETSPC.");
    engine_line(korv::io::fmt("(a,2e12.5)", " h and k reach ", h_reach, k_reach));
    return false;
  }
  const int h_max = korv::Clamped_Int(h_reach, 0, INT_MAX, 0);
  const int k_max = korv::Clamped_Int(k_reach, 0, INT_MAX, 0);
  const long capacity = 80L * (2 * h_max + 1) * (2 * k_max + 1);
  if (capacity > e.reflection_capacity || e.hkl_list.empty()) {
    e.reflection_capacity = static_cast<int>(std::min<long>(capacity, 1L << 28));
    e.hkl_list = korv::Array2<int>(3, e.reflection_capacity, 0);
    e.hkl_two_theta = korv::Array1<float>(e.reflection_capacity, 0.0f);
  }
  e.hkl_count = 0;

  const double s_ab = std::sqrt(a0 * b0 - d0 * d0 / 4.0);
  const double cg = std::cos(e.cell_gamma), sg = std::sin(e.cell_gamma);
  for (int h = -h_max; h <= h_max; ++h) {
    for (int k = -k_max; k <= k_max; ++k) {
      const double q2_hk = h * h * a0 + k * k * b0 + h * k * d0;
      if (q2_hk > q2_max) continue;
      const bool origin_row = h == 0 && k == 0;
      const double phi = origin_row ? e.wedge_phi_min : std::atan2(k * s_ab, h * a0 + k * d0 / 2.0);
      constexpr double eps = 0.001;
      if ((e.wedge_phi_min - phi) * (e.wedge_phi_max - phi) > eps) {
        if (e.symmetry_code != 1) continue;
      } else if (e.skip_upper_edge && e.wedge_phi_max - phi <= eps) {
        if (e.symmetry_code != 1) continue;
      } else if (e.symmetry_code == 11 && !origin_row) {
        continue;
      }
      const bool on_edge = std::abs(e.wedge_phi_min - phi) <= eps || std::abs(e.wedge_phi_max - phi) <= eps;

      ATOM_HK_PHASES(h, k);
      HK_MATRIX(h, k);
      if (e.finite_width) {
        const double u = (h - k * cg) / (e.width_a * sg), v = k / e.width_b;
        e.size_half_width = 0.25 * e.lambda1 * std::sqrt(u * u * a0 + v * v * b0);
      }
      double th_s, l_s;
      if (origin_row) {
        th_s = std::max(th_min, std::min(th_max, e.d_theta));
        l_s = std::sqrt(q2_of(th_s) / c0);
      } else {
        const double th_hk = std::asin(e.lambda1 / 2.0 * std::sqrt(q2_hk));
        if (th_hk >= th_min) {
          th_s = th_hk;
          l_s = 0.0;
        } else {
          l_s = std::sqrt((q2_min - q2_hk) / c0);
          th_s = std::asin(e.lambda1 / 2.0 * std::sqrt(q2_hk + c0 * l_s * l_s));
        }
      }
      if (!ADD_BRAGG_REFLECTION(h, k, l_s)) return false;
      int j = static_cast<int>((th_s - th_min) / e.d_theta) + 1;
      const int m = nint((th_max - 1.0e-10 - th_s) / e.d_theta + 1.0);
      double l0 = l_s;
      for (int i = 0; i < m; ++i) {
        const double th_i = th_s + i * e.d_theta;
        const double delta = std::min(th_max - th_i, e.d_theta);
        const double l1 = std::sqrt(std::max(0.0, (q2_of(th_i + delta) - q2_hk) / c0));
        bool iok = true;
        double x = sharp_spots ? AGLQ16(h, k, l0, l1, iok) : integrator(h, k, l0, l1, iok);
        if (!iok) {
          engine_line(" GLQ16 returned error in GETSPC.");
          return false;
        }
        const double th_m = th_i + delta / 2.0;
        const double lp = std::sin(th_m) * std::sin(2.0 * th_m);
        if (e.radiation == RAD_XRAY) {
          const double c2 = std::cos(2.0 * th_m);
          x = 2.0 * x * (1.0 + c2 * c2) / lp;
        } else if (e.radiation == RAD_NEUTRON || e.radiation == RAD_ELECTRON) {
          x = 2.0 * x / lp;
        } else {
          engine_line(" ERROR: Radiation type is undefined in GETSPC");
          return false;
        }
        if (!origin_row) {
          x *= e.wedge_factor;
          if (on_edge) x *= e.edge_factor;
        }
        if (!ADD_BRAGG_REFLECTION(h, k, l1)) return false;
        if (j >= 1 && j <= n) {
          if (e.finite_width) {
            SPREAD_FINITE_WIDTH(h, k, l0, l1, x, j, n);
          } else {
            e.spectrum(j) += x;
          }
        }
        ++j;
        l0 = l1;
      }
    }
  }
  return true;
}

bool FIND_CUTOFF(double& th2_low) {
  const Engine_State& e = engine;
  const int n = std::min(static_cast<int>(0.5 * (e.th2_max - e.th2_min) / e.d_theta) + 1, e.spectrum.size());
  for (int m = 3; m <= n; ++m) {
    if (e.spectrum(m) > e.spectrum(m - 1)) {
      // the minimum at m - 1: the cut-off (m - 1) d_theta, so that the
      // first (m - 1) / 2 points are left out
      th2_low = (m - 1) * e.d_theta;
      return true;
    }
  }
  engine_line(" No peaks were found in spectrum.");
  return true;
}

bool PV(double& cut_off) {
  Engine_State& e = engine;
  if (e.pv_u == 0.0 && e.pv_v == 0.0 && e.pv_w == 0.0) {
    engine_line("  pseudo-Voigt parameters are zero in PV()");
    engine_line("  pseudo-Voigt instrumental broadening not added");
    return false;
  }
  if (e.pv_gamma < 0.0f || e.pv_gamma > 1.0f) {
    engine_line("  Illegal pseudo-Voigt gamma value in PV()");
    engine_line("  pseudo-Voigt instrumental broadening not added");
    return false;
  }
  if (cut_off < 0.0 || cut_off >= e.th2_max) {
    engine_line(korv::io::fmt("(a,e12.5,a)", "  PV: Cut-off angle ", cut_off, " is out of bounds. Angle reset to zero."));
    cut_off = 0.0;
  }
  const int np = e.n_points;
  const int n_low = static_cast<int>(0.5 * cut_off / e.d_theta);
  // Widths first: a width that is not a positive real number anywhere leaves
  // broad_spectrum untouched.
  const double step = 2.0 * e.d_theta * e.rad2deg;
  constexpr double four_ln2 = 2.7725887222397811;
  const double pi = e.pi;
  const double gnorm = std::sqrt(four_ln2 / pi);
  const bool two_lines = e.lambda2 != 0.0;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      for (int k = 1; k <= np; ++k) e.broad_spectrum(k) = 0.0;
      if (np < n_low + 1) return true;
    }
    for (int j = n_low + 1; j <= np; ++j) {
      const double theta = 0.5 * e.th2_min + j * e.d_theta;
      const double t = std::tan(theta), cs = std::cos(theta);
      double hg2 = e.pv_u * t * t + e.pv_v * t + e.pv_w;
      if (e.pv_dg != 0.0f) {
        const double sz = e.lambda1 * e.rad2deg / (e.pv_dg * cs);
        hg2 += four_ln2 / pi * sz * sz;
      }
      double hl = e.pv_x * t;
      if (e.pv_dl != 0.0f) hl += (2.0 / pi) * e.lambda1 * e.rad2deg / (e.pv_dl * cs);
      const double hg = hg2 > 0.0 ? std::sqrt(hg2) : 0.0;
      const double g5 = std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                        4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5);
      const double gam = g5 > 0.0 ? std::pow(g5, 0.2) : 0.0;
      if (hg2 < 0.0 || !(gam * gam > 0.0) || !std::isfinite(gam)) {
        engine_line(korv::io::fmt("(a,e12.5)", " ERROR: pseudo-Voigt spread function is complex at theta = ",
                                  j * e.d_theta));
        engine_line("   u, v, w parameters are illegal.");
        engine_line("   pseudo-Voigt instrumental broadening not added");
        return false;
      }
      if (pass == 0) continue;
      const double q = hl / gam;
      double eta = 1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q;
      if (eta < 1.0e-6) eta = 1.0e-6;
      e.pv_gamma = static_cast<float>(eta);
      const float ag = static_cast<float>(gnorm * (1.0 - eta) * step / gam);
      const float al = static_cast<float>((2.0 / pi) * eta * step / gam);
      const float J = static_cast<float>((step / gam) * (step / gam));
      const double src = e.spectrum(j);
      if (src == 0.0) continue;
      // The Gaussian part underflows single precision beyond 88 / (4 ln 2 J) steps^2.
      // (no further than the pattern: a width of 2^31 reaches 1e11 steps)
      const double steps = std::sqrt(88.0 / (four_ln2 * J));
      const int reach = (steps < static_cast<double>(np) ? static_cast<int>(steps) : np) + 1;
      auto add_profile = [&](double shift_steps, double weight) {
        // Profile at R - shift_steps (R = k - j), R in steps.
        const float fj = static_cast<float>(j + shift_steps);
        const float w = static_cast<float>(src * weight);
        const float wal = w * al, j4 = 4.0f * J;
        double* out = e.broad_spectrum.data() - 1;  // out[k] = broad_spectrum(k)
        for (int k = n_low + 1; k <= np; ++k) {
          const float r = static_cast<float>(k) - fj;
          out[k] += wal / (1.0f + j4 * r * r);
        }
        const int lo = std::max(n_low + 1, static_cast<int>(std::floor(fj)) - reach);
        const int hi = std::min(np, static_cast<int>(std::ceil(fj)) + reach);
        for (int k = lo; k <= hi; ++k) {
          const float r = static_cast<float>(k) - fj;
          e.broad_spectrum(k) += w * (ag * std::exp(-static_cast<float>(four_ln2) * J * r * r));
        }
      };
      add_profile(0.0, 1.0);
      if (two_lines) {
        // The second line of the doublet lies at 2 theta + delta, below the
        // first when lambda2 < lambda1 (Bragg's law, differentiated).
        const double delta = 2.0 * e.rad2deg * t * (e.lambda2 - e.lambda1) / e.lambda1;
        add_profile(delta / step, e.ratio);
      }
    }
  }
  return true;
}

void GOSPEC(bool& ok) {
  Engine_State& e = engine;
  ok = GETSPC(AGLQ16);
  if (!ok) return;
  double cut_off = 0.0;
  if (e.th2_min == 0.0 && e.trim_origin) FIND_CUTOFF(cut_off);
  bool applied = false;
  switch (e.broadening) {
    case BROAD_PSEUDO_VOIGT:
    case BROAD_GAUSSIAN:
    case BROAD_LORENTZIAN:
      // A refused broadening holds for this call only.
      applied = PV(cut_off);
      break;
    case BROAD_NONE:
      break;
    default:
      engine_line(" Instrumental broadening type is undefined in GOSPEC.");
      break;
  }
  if (!applied)
    for (int k = 1; k <= e.n_points; ++k) e.broad_spectrum(k) = e.spectrum(k);
}

}  // namespace layerfault
