/*
 * Calculates the intensity along streaks, lines of varying l at fixed h and k, and broadens it
 * with an instrument and size profile. CALC_STREAK runs the two stages in order: integration
 * writes one value and one angle per l step into the shared spectrum arrays, and broadening reads
 * both. Each streak owns the places from its streak_start up to the next one's, so those starts
 * must be filled in after SET_STREAK_COUNT and before the integration.
 */
#include "layerfault_streaks.h"

#include <cmath>

#include "korv_io_format.h"
#include "korv_peak_shapes.h"
#include "layerfault_intensity.h"

namespace layerfault {

void SET_STREAK_COUNT(int n) {
  Engine_State& e = engine;
  e.n_streaks = n;
  e.h_streak = korv::Array1<int>(n, 0);
  e.k_streak = korv::Array1<int>(n, 0);
  e.l0_streak = korv::Array1<float>(n, 0.0f);
  e.l1_streak = korv::Array1<float>(n, 0.0f);
  e.dl_streak = korv::Array1<double>(n, 0.0);
  // Holds one entry more than there are streaks, because broadening finds the end of streak s from
  // entry s + 1.
  e.streak_start = korv::Array1<int>(n + 1, 1);
}

void INTEGRATE_STREAKS(Integrator integrator, bool& ok) {
  Engine_State& e = engine;
  const double limit = 4.0 / (e.lambda1 * e.lambda1);
  for (int s = 1; s <= e.n_streaks; ++s) {
    const int h = e.h_streak(s), k = e.k_streak(s);
    const double l0 = e.l0_streak(s), l1 = e.l1_streak(s);
    double st = e.dl_streak(s);
    if (l1 == l0) {
      engine_line(" => Illegal input: l0 equals l1");
      engine_line(korv::io::fmt("(a,f10.5)", " => ERROR encountered in streak integration at l = ", l0));
      ok = false;
      return;
    }
    if (st == 0.0) {
      st = (l1 - l0) / 500.0;
      engine_line(" => Illegal zero value of dl entered");
      engine_line(korv::io::fmt("(a,f10.5,a)", " => A value of ", st, " is assumed"));
    } else if (l1 > l0 && st < 0.0) {
      engine_line(" => l1 is greater than l0. +ve dl assumed");
      // A step of the wrong sign would leave the streak empty: from 0 to 1 with -0.25 the count
      // below comes to -3.
      st = -st;
    } else if (l0 > l1 && st > 0.0) {
      engine_line(" => l0 is greater than l1. -ve dl assumed");
      st = -st;
    }
    const bool skip_origin = h == 0 && k == 0 && l0 * l1 <= 0.0 && e.radiation == RAD_ELECTRON;
    if (skip_origin) {
      engine_line(" => Cannot scan the origin with electron radiation");
      engine_line(" => Origin will be skipped.");
    }
    for (double l : {l0, l1})
      if (recip_d2(h, k, l) > limit)
        engine_line(korv::io::fmt("(a,i3,i3,f10.5,a)", " ", h, k, l, " exceeds 180 degree scattering angle!"));
    // Both depend on h and k but not on l, so they run once per streak, ahead of the integrator
    // calls.
    ATOM_HK_PHASES(h, k);
    HK_MATRIX(h, k);
    // Counts both ends: from 0 to 1 in steps of 0.25 gives 5 steps, starting at 0, 0.25, 0.5, 0.75
    // and 1.
    const int np = nint((l1 - l0) / st + 1.0);
    for (int i = 0; i < np; ++i) {
      const double a = l0 + i * st, b = a + st;
      const int p = e.streak_start(s) + i;
      // Places past the end of the spectrum are dropped; p only grows, so the rest of this streak
      // can be left out too.
      if (p < 1 || p > MAX_SPECTRUM) break;
      const double lm = a + st / 2.0;
      const double sin_t = e.lambda1 / 2.0 * std::sqrt(recip_d2(h, k, lm));
      // A step beyond the 180-degree scattering angle (sin theta > 1) is
      // given the angle of 180 degrees, which its arcsine has not.
      const double theta = sin_t > 1.0 ? e.pi / 2.0 : std::asin(sin_t);
      // The ends count as well, so the steps on both sides of l = 0 are set to 0 when it falls on
      // a step boundary.
      if (skip_origin && std::min(a, b) <= 0.0 && std::max(a, b) >= 0.0) {
        e.spectrum(p) = 0.0;
        e.spec_2theta(p) = static_cast<float>(2.0 * theta * e.rad2deg);
        continue;
      }
      double value = integrator(h, k, std::min(a, b), std::max(a, b), ok);
      if (!ok) {
        engine_line(korv::io::fmt("(a,f10.5)", " => ERROR encountered in streak integration at l = ", a));
        return;
      }
      if (e.radiation == RAD_XRAY) {
        const double c2 = std::cos(2.0 * theta);
        // Polarization factor for X-rays: 1 at a scattering angle of 0, one half at 90 degrees.
        value *= (1.0 + c2 * c2) / 2.0;
      }
      e.spectrum(p) = value;
      e.spec_2theta(p) = static_cast<float>(2.0 * theta * e.rad2deg);
    }
  }
}

void BROADEN_STREAKS() {
  Engine_State& e = engine;
  for (int p = 1; p <= e.n_points; ++p) e.broad_spectrum(p) = 0.0;
  constexpr double four_ln2 = 2.772588722239781;
  // A zero pv_dl or pv_dg switches its size term off instead of dividing by zero.
  const float cl = e.pv_dl != 0.0f ? static_cast<float>(2.0 * e.lambda1 * e.rad2deg / (e.pi * e.pv_dl)) : 0.0f;
  const float cg = e.pv_dg != 0.0f ? static_cast<float>(four_ln2 * e.lambda1 * e.lambda1 * e.rad2deg * e.rad2deg /
                                                        (e.pi * e.pv_dg * e.pv_dg))
                                   : 0.0f;
  for (int s = 1; s <= e.n_streaks; ++s) {
    // The points of streak s: up to, not including, the first of the next.
    const int first = e.streak_start(s), last = std::min(e.streak_start(s + 1) - 1, MAX_SPECTRUM);
    for (int j = first; j <= last; ++j) {
      const float theta = static_cast<float>(e.spec_2theta(j) * e.deg2rad / 2.0);
      const float cs = std::cos(theta), tn = std::tan(theta);
      const float hl = e.pv_x * tn + cl / cs;
      const float hg2 = static_cast<float>((e.pv_u * tn + e.pv_v) * tn + cg / (cs * cs) + e.pv_w);
      const float hg = hg2 > 0.0f ? std::sqrt(hg2) : 0.0f;
      const float g5 = std::pow(hg, 5.0f) + 2.69269f * std::pow(hg, 4.0f) * hl + 2.42843f * std::pow(hg, 3.0f) * hl * hl +
                       4.47163f * hg * hg * std::pow(hl, 3.0f) + 0.07842f * hg * std::pow(hl, 4.0f) + std::pow(hl, 5.0f);
      const float H = std::pow(g5, 0.2f);
      // Also catches a NaN, which the fifth root gives when a negative hl makes g5 negative.
      if (!(H > 0.0f) || !std::isfinite(H)) {
        e.broad_spectrum(j) += e.spectrum(j);  // no width: the point stays as it is
        continue;
      }
      const float q = hl / H;
      // Lorentzian share of the peak. With hg = 0, q is 1 and the coefficients add up to 1; with
      // hl = 0 the share is 0 and is raised to the small floor.
      float eta = 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q;
      if (eta < 1.0e-6f) eta = 1.0e-6f;
      const korv::Vec<float, 2> par{{H, eta}};
      const double src = e.spectrum(j);
      // Spreads point j over its own streak only, so neighbouring streaks do not mix. The sums
      // start from the zeros set above, so n_points must reach the last streak's end.
      for (int p = first; p <= last; ++p) e.broad_spectrum(p) += src * korv::Pseudo_Voigt_Value(e.spec_2theta(p) - e.spec_2theta(j), par);
    }
  }
}

void CALC_STREAK(bool& ok) {
  Engine_State& e = engine;
  engine_line(" ");
  INTEGRATE_STREAKS(e.adapt_quad == 1 ? AGLQ16 : GLQ16, ok);
  if (e.unbroadened) {
    for (int p = 1; p <= MAX_SPECTRUM; ++p) e.broad_spectrum(p) = e.spectrum(p);
  } else {
    BROADEN_STREAKS();
  }
}

}  // namespace layerfault
