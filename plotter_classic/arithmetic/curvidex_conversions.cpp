/*
 * Converts the X values of the plotted patterns in place between raw variable (2theta, time of
 * flight or energy), Q, d, sin(theta)/lambda and 1/d. transf_x_space picks the chain of steps and
 * asks for missing constants before the first one. A step runs each_point with the pattern's own
 * constant, then each_region and set_range for the bounds that all patterns share, where a single
 * constant has to serve. Spaces that run in opposite directions, such as 2theta and d, need their
 * bounds exchanged. Steps that depend on a constant return false, with X untouched, if it is
 * refused.
 */
#include "curvidex_conversions.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace curvidex_classic {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double inv_360 = 0.002777777777777778;
constexpr double four_pi = 12.566370614359172;
constexpr double inv_four_pi = 0.07957747154594767;
constexpr double two_pi = 6.283185307179586;
constexpr double inv_pi = 0.3183098861837907;
constexpr float eps = 1.0e-6f;
// A finite result for reciprocals of nearly zero. It does not convert back to zero: 2 pi / 99 is
// about 0.063.
constexpr float no_image = 99.0f;

// calc_pattern is added as 0 or 1, so the calculated curve is included only while it is shown.
int last_slot(const curvidex_params& p) { return p.state.selection.nb_patterns + p.state.selection.calc_pattern; }

bool plotted(const curvidex_params& p, int k) {
  return k <= p.store.trace_pattern.size() && p.store.trace_pattern(k) != 0;
}

// Applies f(k, x) to X of every plotted pattern.
template <class F>
void each_point(curvidex_params& p, F f) {
  for (int k = 1; k <= last_slot(p); ++k) {
    if (!plotted(p, k)) continue;
    const int n = p.store.nombre_de_points(k);
    for (int i = 1; i <= n; ++i) p.store.X(i, k) = f(k, p.store.X(i, k));
  }
}

// The excluded regions and, kept after them in the same arrays, the ranges
// of the converged fits: each bound through f; with reverse the new lower
// bound comes from the old upper one, so that lower < upper stays.
template <class F>
void each_region(curvidex_params& p, bool reverse, F f) {
  const int n = std::min({p.state.drawing.nb_excluded_regions + p.state.drawing.nb_fitted_ranges,
                          p.store.angle_min_zone_exclue.size(), p.store.angle_max_zone_exclue.size()});
  for (int r = 1; r <= n; ++r) {
    float& lo = p.store.angle_min_zone_exclue(r);
    float& hi = p.store.angle_max_zone_exclue(r);
    // Both bounds are converted before either is written, since lo and hi refer to the stored
    // values. Example with 2 pi / x and reverse: 2 and 4 give 3.14 and 1.57, stored as 1.57 and
    // 3.14.
    const float a = f(lo), b = f(hi);
    lo = reverse ? b : a;
    hi = reverse ? a : b;
  }
}

// The plot X range, then the frame limits and graduations.
void set_range(curvidex_params& p, float lo, float hi, bool ordered, bool graduations = true) {
  // Needed where a reciprocal turns the limits round, or where the no-image value lands on the
  // wrong side.
  if (ordered && lo > hi) std::swap(lo, hi);
  p.state.view.view_x_min = lo;
  p.state.view.view_x_max = hi;
  p.arith.frame_x_min = lo;
  p.arith.frame_x_max = hi;
  if (graduations) {
    p.arith.x_graduation_first = lo;
    p.arith.x_graduation_last = hi;
  }
}

float bragg(double s) {
  float t = 0.0f;
  bragg_get_2theta(static_cast<float>(s), t);
  return t;
}

// c / v, or the no-image value where v vanishes.
float inverse(double c, float v) { return std::fabs(v) > eps ? static_cast<float>(c / v) : no_image; }

// Wavelength for the shared view limits; pattern 1 serves when nothing is plotted.
float first_plotted_wavelength(const curvidex_params& p) {
  for (int k = 1; k <= last_slot(p); ++k)
    if (plotted(p, k)) return p.store.wavelength(k);
  return p.store.wavelength(1);
}

float first_plotted_p1(const curvidex_params& p) {
  for (int k = 1; k <= last_slot(p); ++k)
    if (plotted(p, k)) return p.store.p1(k);
  return p.store.p1(1);
}

float smallest_wavelength(const curvidex_params& p) {
  if (p.state.selection.nb_patterns < 2) return p.store.wavelength(1);
  float m = p.store.wavelength(1);
  for (int k = 2; k <= last_slot(p); ++k) m = std::min(m, p.store.wavelength(k));
  return m;
}

// Each plotted pattern of 1..last without a wavelength is asked for one; a
// refusal stops before anything changed.
bool check_wavelengths(curvidex_params& p, const Conversion_Dialogs& dlg, int last) {
  for (int k = 1; k <= last; ++k) {
    if (!plotted(p, k)) continue;
    if (p.store.wavelength(k) < eps) {
      p.arith.wavelength_ok = false;
      if (dlg.select_longueurdonde) dlg.select_longueurdonde(p, k);
      // The dialog has to set wavelength_ok and store a usable wavelength; either one alone is a
      // refusal, and so is a missing dialog. The negated comparison also rejects NaN.
      if (!p.arith.wavelength_ok || !(p.store.wavelength(k) >= eps)) {
        p.arith.wavelength_ok = false;
        return false;
      }
    } else {
      p.arith.wavelength_ok = true;
    }
  }
  return true;
}

// The energy constant: asked while none was accepted.
bool check_energy_constant(curvidex_params& p, const Conversion_Dialogs& dlg) {
  const int last = (p.arith.single_crystal_profile ? 1 : p.state.selection.nb_patterns) + p.state.selection.calc_pattern;
  for (int k = 1; k <= last; ++k) {
    // Goes by the flag, not by the value of p1: once a constant is accepted, the remaining
    // patterns are not asked about.
    if (!plotted(p, k) || p.arith.p1_ok) continue;
    if (dlg.coefficient_passage) dlg.coefficient_passage(p, k);
    p.state.x.zero_shift_z2 = p.store.p1(k);
    if (!p.arith.p1_ok) return false;
  }
  return true;
}

// The time-of-flight constants of every plotted pattern, all asked before
// any pattern is converted.
bool check_tof_constants(curvidex_params& p, const Conversion_Dialogs& dlg) {
  for (int k = 1; k <= last_slot(p); ++k) {
    if (!plotted(p, k)) continue;
    // Tests the stored constant of each pattern, unlike the energy check, so one accepted value
    // does not cover the others. The absolute value lets negative constants pass.
    if (std::fabs(p.store.p1(k)) < eps) {
      p.arith.p1_ok = false;
      if (dlg.coefficient_passage) dlg.coefficient_passage(p, k);
      if (!p.arith.p1_ok || !(std::fabs(p.store.p1(k)) >= eps)) {
        p.arith.p1_ok = false;
        return false;
      }
    }
  }
  return true;
}

float two_theta_to_q(double lambda, float x) {
  return static_cast<float>(four_pi * std::sin(x * pi * inv_360) / lambda);
}

// Lambda 1.54 and x = 60 give d = 1.54 / (2 * 0.5) = 1.54. The sine vanishes at x = 0, so callers
// keep x above or at 0.1.
float two_theta_to_d(double lambda, float x) {
  return static_cast<float>(lambda / (2.0 * std::sin(x * pi * inv_360)));
}

// Reverses two_theta_to_d: lambda 1.54 and d = 1.54 give a sine of 0.5 and thus 60 degrees. A d
// near zero is out of reach and goes to 180.
float d_to_two_theta(double lambda, float d) {
  return std::fabs(d) > eps ? bragg(lambda / (2.0 * d)) : 180.0f;
}

}  // namespace

// Takes s = sin(theta) and gets theta as atan(s / cos(theta)): s = 0.5 gives 30 degrees, so 2theta
// = 60. The negated test sends NaN and sines of magnitude 1 or more to 180, which also keeps c
// from being zero.
void bragg_get_2theta(float s, float& two_theta) {
  if (!(s * s < 1.0f)) {
    two_theta = 180.0f;
    return;
  }
  const float c = static_cast<float>(std::sqrt(1.0 - static_cast<double>(s) * s));
  const float theta = static_cast<float>(std::atan(static_cast<double>(s) / c));
  two_theta = static_cast<float>((static_cast<double>(theta) + theta) * 180.0 * inv_pi);
}

// Solves tof = zero + dtt1 d + dtt2 d^2 for d. Both outputs stay 0 when tof is below 0.1, dtt1 is
// about zero or no real root exists.
void calcul_tof(const curvidex_params& p, float tof, float& x, float& d) {
  x = 0.0f;
  d = 0.0f;
  if (tof < 0.1f) return;
  const float zero = p.state.x.zero_shift_z1, dtt1 = p.state.x.zero_shift_z2, dtt2 = p.state.x.zero_shift_z3;
  if (std::fabs(dtt1) < eps) return;
  // m x^2 + x + h = 0 in x = dtt1 d; the smaller root from the product of
  // the roots, h/m, to keep its digits (Numerical Recipes, 2nd ed., 5.6).
  const float m = dtt2 / (dtt1 * dtt1);
  const float h = zero - tof;
  // Dividing by m needs it clear of zero; below the limit the quadratic term is dropped and x is
  // linear in tof.
  if (std::fabs(m) > 1.0e-4f) {
    const float disc = 1.0f - 4.0f * m * h;
    if (!(disc >= 0.0f)) return;
    const float s = std::sqrt(disc);
    float u = (s - 1.0f) / (2.0f * m);
    float w = (-1.0f - s) / (2.0f * m);
    // Example: zero = 0, dtt1 = dtt2 = 1000, tof = 6000 give m = 0.001, disc = 25, u = 2000 and w
    // = -3000. w is larger in size, so u is recomputed as -6000 / 0.001 / -3000 = 2000, and d = 2.
    if (std::fabs(u) > std::fabs(w))
      w = h / m / u;
    else
      u = h / m / w;
    x = u > 0.0f ? u : w;
  } else {
    x = tof - zero;
  }
  d = x / dtt1;
}

// The factor must be positive, because the bounds are not exchanged. The graduations keep their
// values.
void multiplication_x(curvidex_params& p, float factor) {
  each_point(p, [&](int, float x) { return factor * x; });
  each_region(p, false, [&](float b) { return factor * b; });
  set_range(p, factor * p.state.view.view_x_min, factor * p.state.view.view_x_max, false, false);
}

bool passage_2theta_q(curvidex_params& p, const Conversion_Dialogs& dlg) {
  if (!check_wavelengths(p, dlg, last_slot(p))) return false;
  const double lf = first_plotted_wavelength(p);
  each_point(p, [&](int k, float x) { return x > eps ? two_theta_to_q(p.store.wavelength(k), x) : 0.0f; });
  // Regions hold for all patterns at once, so the first plotted wavelength is used, and negative
  // results are cut to 0.
  each_region(p, false, [&](float b) { return std::max(0.0f, two_theta_to_q(lf, b)); });
  set_range(p, two_theta_to_q(lf, p.state.view.view_x_min), two_theta_to_q(lf, p.state.view.view_x_max), false);
  return true;
}

bool passage_q_2theta(curvidex_params& p, const Conversion_Dialogs& dlg) {
  // For a single-crystal profile only the first pattern, and the calculated one if shown, is
  // checked; transf_x_space uses the same count for this step.
  const int last = p.arith.single_crystal_profile ? 1 + p.state.selection.calc_pattern : last_slot(p);
  if (!check_wavelengths(p, dlg, last)) return false;
  const double l1 = p.store.wavelength(1), lmin = smallest_wavelength(p);
  each_point(p, [&](int k, float x) { return bragg(x * static_cast<double>(p.store.wavelength(k)) * inv_four_pi); });
  each_region(p, false, [&](float b) { return bragg(b * l1 * inv_four_pi); });
  set_range(p, bragg(p.state.view.view_x_min * lmin * inv_four_pi), bragg(p.state.view.view_x_max * lmin * inv_four_pi),
            false);
  return true;
}

bool passage_2theta_d(curvidex_params& p, const Conversion_Dialogs& dlg) {
  if (!check_wavelengths(p, dlg, last_slot(p))) return false;
  const double l1 = p.store.wavelength(1), lf = first_plotted_wavelength(p);
  each_point(p, [&](int k, float x) {
    return std::fabs(x) > 0.1f ? two_theta_to_d(p.store.wavelength(k), x) : no_image;
  });
  // d falls as the angle grows, hence the exchange. The floor of 0.1 keeps the sine off zero: for
  // lambda 1.54 the region 20 to 60 degrees becomes 1.54 to 4.43.
  each_region(p, true, [&](float b) { return two_theta_to_d(l1, std::max(b, 0.1f)); });
  const float lo = std::max(p.state.view.view_x_min, 0.1f), hi = std::max(p.state.view.view_x_max, 0.1f);
  set_range(p, two_theta_to_d(lf, hi), two_theta_to_d(lf, lo), true);
  return true;
}

bool passage_d_2theta(curvidex_params& p, const Conversion_Dialogs& dlg) {
  if (!check_wavelengths(p, dlg, last_slot(p))) return false;
  const double l1 = p.store.wavelength(1), lmin = smallest_wavelength(p);
  each_point(p, [&](int k, float x) { return d_to_two_theta(p.store.wavelength(k), x); });
  each_region(p, true, [&](float b) { return d_to_two_theta(l1, b); });
  float lo = p.state.view.view_x_min, hi = p.state.view.view_x_max;
  // Limits at or below zero have no angle of their own; as 0 they convert to 180. The lower d
  // limit then becomes the upper angle limit.
  if (lo < eps) lo = 0.0f;
  if (hi < eps) hi = 0.0f;
  set_range(p, d_to_two_theta(lmin, hi), d_to_two_theta(lmin, lo), false);
  return true;
}

// Serves both directions, since d = 2 pi / Q and Q = 2 pi / d have the same form.
void passage_d_q_q_d(curvidex_params& p) {
  each_point(p, [&](int, float x) { return inverse(two_pi, x); });
  each_region(p, true, [&](float b) { return inverse(two_pi, b); });
  float lo = p.state.view.view_x_min, hi = p.state.view.view_x_max;
  if (lo < eps) lo = 0.0f;
  if (hi < eps) hi = 0.0f;
  set_range(p, inverse(two_pi, hi), inverse(two_pi, lo), true);
}

void passage_q_stl(curvidex_params& p) {
  const auto f = [](float x) { return static_cast<float>(x * inv_four_pi); };
  each_point(p, [&](int, float x) { return f(x); });
  each_region(p, false, f);
  set_range(p, f(p.state.view.view_x_min), f(p.state.view.view_x_max), false);
}

void passage_stl_q(curvidex_params& p) {
  const auto f = [](float x) { return static_cast<float>(x * four_pi); };
  each_point(p, [&](int, float x) { return f(x); });
  each_region(p, false, f);
  set_range(p, f(p.state.view.view_x_min), f(p.state.view.view_x_max), false);
}

// Also its own reverse: 0.25 gives 0.5 / 0.25 = 2, and 2 gives 0.25 again.
void passage_stl_d_d_stl(curvidex_params& p) {
  const auto f = [](float x) { return inverse(0.5, x); };
  each_point(p, [&](int, float x) { return f(x); });
  each_region(p, true, f);
  set_range(p, f(p.state.view.view_x_max), f(p.state.view.view_x_min), true);
}

// Uses only the linear term, p1 times d, without the zero shift or quadratic term that calcul_tof
// handles. passage_tof_d divides by the same constant, so the two undo each other.
bool passage_d_tof(curvidex_params& p, const Conversion_Dialogs& dlg) {
  if (!check_tof_constants(p, dlg)) return false;
  const float p11 = p.store.p1(1), pf = first_plotted_p1(p);
  each_point(p, [&](int k, float x) { return p.store.p1(k) * x; });
  each_region(p, false, [&](float b) { return b * p11; });
  set_range(p, p.state.view.view_x_min * pf, p.state.view.view_x_max * pf, false);
  return true;
}

bool passage_tof_d(curvidex_params& p, const Conversion_Dialogs& dlg) {
  if (!check_tof_constants(p, dlg)) return false;
  const float p11 = p.store.p1(1), pf = first_plotted_p1(p);
  each_point(p, [&](int k, float x) { return x * (1.0f / p.store.p1(k)); });
  each_region(p, false, [&](float b) { return b * (1.0f / p11); });
  set_range(p, p.state.view.view_x_min / pf, p.state.view.view_x_max / pf, false);
  return true;
}

// Energy is p1 * Q / (2 pi), the same as p1 / d: with p1 = 12, Q = pi gives 6, and so does d = 2.
// The three energy conversions must keep this relation, or different routes would disagree.
bool passage_q_energy(curvidex_params& p, const Conversion_Dialogs& dlg) {
  if (!check_energy_constant(p, dlg)) return false;
  const double c1 = p.store.p1(1) / two_pi;
  each_point(p, [&](int k, float x) { return static_cast<float>(p.store.p1(k) * static_cast<double>(x) / two_pi); });
  each_region(p, false, [&](float b) { return static_cast<float>(b * c1); });
  set_range(p, static_cast<float>(p.state.view.view_x_min * c1), static_cast<float>(p.state.view.view_x_max * c1),
            false);
  return true;
}

bool passage_energy_q(curvidex_params& p, const Conversion_Dialogs& dlg) {
  if (!check_energy_constant(p, dlg)) return false;
  const double c1 = two_pi / p.store.p1(1);
  each_point(p, [&](int k, float x) { return static_cast<float>(x * two_pi * (1.0 / p.store.p1(k))); });
  each_region(p, false, [&](float b) { return static_cast<float>(b * c1); });
  set_range(p, static_cast<float>(p.state.view.view_x_min * c1), static_cast<float>(p.state.view.view_x_max * c1),
            false);
  return true;
}

bool passage_energy_d_d_energy(curvidex_params& p, const Conversion_Dialogs& dlg) {
  if (!check_energy_constant(p, dlg)) return false;
  const double p11 = p.store.p1(1);
  // Points at or below zero stay as they are, whereas the bounds go through inverse and can become
  // 99.
  each_point(p, [&](int k, float x) { return x > 0.0f ? static_cast<float>(p.store.p1(k) / static_cast<double>(x)) : x; });
  each_region(p, true, [&](float b) { return inverse(p11, b); });
  float lo = p.state.view.view_x_min, hi = p.state.view.view_x_max;
  if (lo < eps) lo = 0.0f;
  if (hi < eps) hi = 0.0f;
  set_range(p, inverse(p11, hi), inverse(p11, lo), true);
  return true;
}

}  // namespace curvidex_classic

namespace curvidex_classic {

namespace {

enum class Raw_Kind { none, two_theta, tof, energy };

// If several flags are set, time of flight wins over energy, and energy over 2theta.
Raw_Kind raw_kind(const curvidex_params& p) {
  if (p.state.x.tof_data) return Raw_Kind::tof;
  if (p.state.x.energy_data) return Raw_Kind::energy;
  if (p.state.x.two_theta_data) return Raw_Kind::two_theta;
  return Raw_Kind::none;
}

const std::string& raw_legend(const curvidex_params& p, Raw_Kind k) {
  const Legend_Texts& l = p.state.legends;
  return k == Raw_Kind::tof ? l.legend_tof : k == Raw_Kind::energy ? l.legend_energy : l.legend_2theta;
}

// The three raw names share one space, so a request from "2theta" to "tof" changes nothing; the
// data flags decide which raw variable is meant. 0 marks an unknown name.
int space_of(std::string_view w) {
  if (w == "2theta" || w == "tof" || w == "energy") return x_space_raw;
  if (w == "q") return x_space_q;
  if (w == "d") return x_space_d;
  if (w == "stl") return x_space_stl;
  if (w == "1sd") return x_space_1sd;
  return 0;
}

}  // namespace

// Returns false only when a constant is refused, before X has moved. Unknown names and equal
// spaces return true with data and legend untouched.
bool transf_x_space(curvidex_params& p, std::string_view current, std::string_view target,
                    const Conversion_Dialogs& dlg) {
  const int from = space_of(current), to = space_of(target);
  if (from == 0 || to == 0 || from == to) return true;
  const Raw_Kind kind = raw_kind(p);
  const bool cif = p.state.kind.cif_profile_file;
  Legend_Texts& lg = p.state.legends;

  // The constants of the raw-space step, asked for before anything moves.
  if (from == x_space_raw || to == x_space_raw) {
    if (kind == Raw_Kind::two_theta) {
      // This route needs a wavelength before the general check: one below 0.1 is asked for once
      // and copied to slots 2 and 3, as far as the array reaches.
      if (from == x_space_stl && p.state.kind.prf_file && p.arith.single_crystal_profile &&
          p.store.wavelength(1) < 0.1f) {
        p.arith.wavelength_ok = false;
        if (dlg.select_longueurdonde) dlg.select_longueurdonde(p, 1);
        if (!p.arith.wavelength_ok) return false;
        for (int k = 2; k <= std::min(3, p.store.wavelength.size()); ++k) p.store.wavelength(k) = p.store.wavelength(1);
      }
      const int last = (to == x_space_raw && from == x_space_q && p.arith.single_crystal_profile)
                           ? 1 + p.state.selection.calc_pattern
                           : last_slot(p);
      if (!check_wavelengths(p, dlg, last)) return false;
    } else if (kind == Raw_Kind::tof) {
      if (!cif && !check_tof_constants(p, dlg)) return false;
    } else if (kind == Raw_Kind::energy) {
      if (!check_energy_constant(p, dlg)) return false;
    } else {
      return true;  // no data kind: the raw steps do nothing
    }
  }

  // Raw variable to d (2theta and TOF) or to Q (energy): returns the space reached.
  const auto raw_to_q = [&]() {
    if (kind == Raw_Kind::two_theta) {
      passage_2theta_q(p, dlg);
    } else if (kind == Raw_Kind::tof) {
      if (cif && dlg.passage_tof_d_cif)
        dlg.passage_tof_d_cif(p);
      else
        passage_tof_d(p, dlg);
      // Time of flight has only reached d at this point, so one more step brings it to Q like the
      // other kinds.
      passage_d_q_q_d(p);
    } else {
      passage_energy_q(p, dlg);
    }
  };
  const auto d_to_tof = [&]() {
    if (cif && dlg.passage_d_tof_cif)
      dlg.passage_d_tof_cif(p);
    else
      passage_d_tof(p, dlg);
  };
  // Runs the steps of raw_to_q backwards; for time of flight, Q must become d first, because
  // d_to_tof expects d.
  const auto q_to_raw = [&]() {
    if (kind == Raw_Kind::two_theta) {
      passage_q_2theta(p, dlg);
    } else if (kind == Raw_Kind::tof) {
      passage_d_q_q_d(p);
      d_to_tof();
    } else {
      passage_q_energy(p, dlg);
    }
  };

  // at follows the space X is in now. From 1/d everything starts by halving to sin(theta)/lambda,
  // so the branches below need no 1/d case.
  int at = from;
  if (at == x_space_1sd) {
    multiplication_x(p, 0.5f);
    at = x_space_stl;
  }
  if (at == x_space_raw) {
    if (to == x_space_d) {
      if (kind == Raw_Kind::two_theta)
        passage_2theta_d(p, dlg);
      else if (kind == Raw_Kind::tof) {
        if (cif && dlg.passage_tof_d_cif)
          dlg.passage_tof_d_cif(p);
        else
          passage_tof_d(p, dlg);
      } else
        passage_energy_d_d_energy(p, dlg);
      // Raw to d is a direct step that returns here; the other targets go through Q. Time of
      // flight to 1/d, for example, runs tof, d, Q, sin(theta)/lambda, then times 2.
      lg.x_legend = lg.legend_d;
      return true;
    }
    raw_to_q();
    at = x_space_q;
  } else if (at == x_space_d) {
    if (to == x_space_raw) {
      if (kind == Raw_Kind::two_theta)
        passage_d_2theta(p, dlg);
      else if (kind == Raw_Kind::tof)
        d_to_tof();
      else
        passage_energy_d_d_energy(p, dlg);
      lg.x_legend = raw_legend(p, kind);
      return true;
    }
    if (to == x_space_q) {
      passage_d_q_q_d(p);
    } else {
      // at stays at d, so the Q block below is skipped and X is not converted twice.
      passage_stl_d_d_stl(p);
      if (to == x_space_1sd) multiplication_x(p, 2.0f);
    }
  } else if (at == x_space_stl) {
    if (to == x_space_d) {
      passage_stl_d_d_stl(p);
    } else if (to == x_space_q || to == x_space_raw) {
      passage_stl_q(p);
      // Lets the Q block finish the way to the raw variable; when Q itself is the target, no
      // branch there applies.
      at = x_space_q;
    } else if (to == x_space_1sd) {
      multiplication_x(p, 2.0f);
    }
  }
  if (at == x_space_q) {
    if (to == x_space_raw)
      q_to_raw();
    else if (to == x_space_d)
      passage_d_q_q_d(p);
    else if (to == x_space_stl || to == x_space_1sd) {
      passage_q_stl(p);
      if (to == x_space_1sd) multiplication_x(p, 2.0f);
    }
  }
  // The legend changes only now, after the steps have run, so it names the space that X has
  // reached.
  switch (to) {
    case x_space_raw: lg.x_legend = raw_legend(p, kind); break;
    case x_space_q: lg.x_legend = lg.legend_q; break;
    case x_space_d: lg.x_legend = lg.legend_d; break;
    case x_space_stl: lg.x_legend = lg.legend_stl; break;
    default: lg.x_legend = lg.legend_1sd; break;
  }
  return true;
}

}  // namespace curvidex_classic
