/*
 * Computes Gaussian and Lorentzian peak widths against 2theta from the resolution parameters, and
 * writes them out as text tables. calcul_hg_hl chooses the law by IRESO; for -1 it solves the
 * T.C.H. equations through zbrent, with feta and fgau as the functions to bring to zero. Those two
 * take their targets from p.arith, so each target must be stored before its solve, and zbrent
 * reports success in p.state.command.read_ok. irf_tables steps through whole degrees, taking
 * widths from calcul_hg_hl or from splines through a width table. A negative width stands for
 * failure, and the table loops stop at it.
 */
#include "curvidex_widths.h"

#include <cmath>
#include <string>

#include "curvidex_arithmetic_internal.h"
#include "curvidex_math.h"
#include "korv_io_format.h"
#include "korv_peak_fitting.h"

namespace curvidex_classic {

namespace {

constexpr double pi = 3.141592653589793, inv_180 = 0.005555555555555556;
const std::string title = "Curvidex message: ";

// Without a box sink the message is dropped, and the caller still sees the failure in its returned
// value or flag.
void say(const Report_Sinks& out, const std::string& text) {
  if (out.box) out.box(title, text);
}

double theta_of(float two_theta) { return 0.5 * two_theta * pi * inv_180; }


}  // namespace

// The formula gives the square of the width, so a negative sum has no root and fwhm becomes -0.1,
// which caglioti_table tests for. With U 0.01, V -0.02, W 0.03 and Z 0 at 2theta 90, tan(theta) is
// 1, the sum 0.02 and the width about 0.141.
void caglioti_formula(float u, float v, float w, float z, float two_theta, float& fwhm, const Report_Sinks& out) {
  const double th = theta_of(two_theta), t = std::tan(th);
  const float s = static_cast<float>(u * t * t + v * t + w + z / std::cos(th));
  if (s < 0.0f) {
    say(out, "! Square of FWHM negative: check your U,V,W,Z parameters !");
    fwhm = -0.1f;
    return;
  }
  fwhm = std::sqrt(s);
}

// Zero when the ratio q = HL/H gives the eta held in p.arith.tch_eta. irf_tables stores that eta
// for each angle; calcul_hg_hl does not set it.
float feta(const curvidex_params& p, float q) {
  korv::TCH_Targets t;
  t.eta = p.arith.tch_eta;
  return korv::TCH_Eta_Residual(t, q);
}

// Zero when a Gaussian width g, combined with p.arith.tch_hl, gives the total width
// p.arith.tch_fwhm. Both must belong to the current angle.
float fgau(const curvidex_params& p, float g) {
  korv::TCH_Targets t;
  t.fwhm = p.arith.tch_fwhm;
  t.hl = p.arith.tch_hl;
  return korv::TCH_FWHM_Residual(t, g);
}

// Finds x between x1 and x2 where f is zero. A value is returned even when no root was bracketed,
// so read_ok has to be looked at before the result is used; each call overwrites it.
float zbrent(curvidex_params& p, const std::function<float(float)>& f, float x1, float x2, float tol,
             const Report_Sinks& out) {
  // A root at an end of the interval (a pure Gaussian or Lorentzian in the
  // TCH equations) counts as bracketed, whatever the rounding of its sign.
  for (const float end : {x1, x2})
    if (std::fabs(f(end)) <= 1.0e-6f) {
      p.state.command.read_ok = true;
      return end;
    }
  bool bracketed = false;
  const float root = korv::Find_Root_Brent(f, x1, x2, tol, bracketed);
  p.state.command.read_ok = bracketed;
  if (!bracketed) say(out, " Wrong values to apply T.C.H. formulae !!");
  return root;
}

float tch_total_fwhm(float hg, float hl) {
  korv::TCH_Targets t;  // a target of 0 leaves minus the width
  t.hl = hl;
  // The residual is target minus width, so the sign is turned to give the width itself.
  return -korv::TCH_FWHM_Residual(t, hg);
}

// In cases -2 and 1, hg holds the square of the width until the root at the end. Case -1 gets a
// finished width from the solver and returns before that root, which would otherwise be taken
// twice.
void calcul_hg_hl(curvidex_params& p, float two_theta, float& hg, float& hl, const Report_Sinks& out) {
  const std::array<float, 6>& r = p.arith.irf_params;  // U V W X Y Z
  const double th = theta_of(two_theta), t = std::tan(th), c = std::cos(th);
  switch (p.arith.IRESO) {
    case -2:
      hg = static_cast<float>(r[0] * t * t + r[1] * t + r[2] + r[5] / c);
      hl = 0.0f;
      break;
    case -1: {
      const float h2 = static_cast<float>(r[0] * t * t + r[1] * t + r[2]);
      if (h2 < 0.0f) {
        say(out, "! Square of H negative: check your U,V,W parameters !");
        hg = -0.1f;
        return;
      }
      const float h = std::sqrt(h2);
      p.arith.tch_fwhm = h;
      // First the ratio from eta, then HL = q * H, then HG from H and HL; the second solve reads
      // tch_fwhm and tch_hl, hence the order. An eta of 0 gives q = 0, HL = 0 and HG = H; an eta
      // of 1 gives HL = H and HG = 0.
      const float q = zbrent(p, [&](float x) { return feta(p, x); }, 0.0f, 1.0f, 1.0e-6f, out);
      p.arith.tch_ratio = q;
      if (!p.state.command.read_ok) {
        say(out, "! Problem to solve the TCH equations !");
        hg = -0.1f;
        return;
      }
      hl = q * h;
      p.arith.tch_hl = hl;
      hg = zbrent(p, [&](float x) { return fgau(p, x); }, 0.0f, h, 1.0e-6f, out);
      if (hg < 0.0f) {
        say(out, "! Square of HG negative: check U,V,W parameters !");
        hg = -0.1f;
      }
      return;
    }
    case 1:
      hg = static_cast<float>(r[0] * t * t + r[1] * t + r[2]);
      hl = static_cast<float>(r[3] * t + r[4] / c + r[5]);
      break;
    // No law here: hl keeps the caller's value and hg passes through the root below, so the 0 that
    // irf_tables starts with stays 0.
    default:
      break;
  }
  if (hg < 0.0f) {
    say(out, "! Square of HG negative: check U,V,W parameters !");
    hg = -0.1f;
  } else {
    hg = std::sqrt(hg);
  }
}

// Combines a Gaussian breadth bg and a Lorentzian breadth bl into one. bg must not be 0, since k
// divides by it. With bl = 0, k is 0, the divisor is 0.5 * 2 = 1 and beta equals bg.
void calcul_beta(float bg, float bl, float& beta) {
  const double sqrt_pi = std::sqrt(pi);
  const float k = static_cast<float>(bl / (sqrt_pi * bg));
  const float e = std::exp(-2.176f * k);
  beta = static_cast<float>(bg / (0.5 * std::sqrt(pi * k * k + 4.0) - 0.5 * sqrt_pi * k - 0.234f * k * e));
}

std::string caglioti_table(float u, float v, float w, float z, float from, float to, const Report_Sinks& out) {
  using korv::io::fixed_or_whole;
  std::string text = "! Instrumental resolution fonction: U = " + fixed_field(u, 7, 4) + " V = " +
                     fixed_field(v, 7, 4) + " W = " + fixed_field(w, 7, 4) + " Z = " + fixed_field(z, 7, 4) + "\n";
  text += "! Modified Caglioti formula: (FWHM)2 = U*TAN2(theta) + V.TAN(theta) + W +Z/cos(theta)\n";
  text += "! " + fixed_field(from, 6, 1) + fixed_field(1.0f, 6, 1) + fixed_field(to, 6, 1) + "\n";
  // Both limits are cut to whole degrees, so 10.7 to 12.9 lists 10, 11 and 12, while the range
  // line above shows them to one decimal.
  for (int k = static_cast<int>(from); k <= static_cast<int>(to); ++k) {
    float h = 0.0f;
    caglioti_formula(u, v, w, z, static_cast<float>(k), h, out);
    if (h < 0.0f) {
      text += " " + fixed_field(static_cast<float>(k), 6, 2) + " problem\n";
      break;
    }
    text += " " + fixed_field(static_cast<float>(k), 6, 2) + " " + fixed_or_whole(h, 8, 4) + "\n";
  }
  return text;
}

IRF_Tables irf_tables(curvidex_params& p, float from, float to, const std::vector<float>& table_2theta,
                      const std::vector<float>& table_hg, const std::vector<float>& table_hl,
                      const Report_Sinks& out) {
  IRF_Tables t;
  const std::array<float, 6>& r = p.arith.irf_params;
  const int ireso = p.arith.IRESO;
  const std::string dashes = "!  -----------------------------------------------------------------\n";
  const std::string head = "!  Instrumental resolution fonction:\n";
  using korv::io::fixed_or_whole;
  // The parameters in F7.4 (asterisks when wider): comment lines only.
  const std::string uvw = "!      U = " + fixed_field(r[0], 7, 4) + ";  V = " + fixed_field(r[1], 7, 4) +
                          ";  W = " + fixed_field(r[2], 7, 4) + "\n";
  const std::string xyz = "!      X = " + fixed_field(r[3], 7, 4) + ";  Y = " + fixed_field(r[4], 7, 4) +
                          ";  Z = " + fixed_field(r[5], 7, 4) + "\n";
  const std::string range = "! " + fixed_field(from, 6, 1) + fixed_field(1.0f, 6, 1) + fixed_field(to, 6, 1) + "\n";
  t.hg = "!  GAUSSIAN PART OF THE VOIGT PROFILE FONCTION USED FOR THE I.R.F.\n" + dashes + head;
  t.hl = "!  LORENTZIAN PART OF THE VOIGT PROFILE FONCTION USED FOR THE I.R.F.\n" + dashes + head;
  t.hpv = "!  VOIGT PROFILE FONCTION USED FOR THE I.R.F.\n" + dashes + head;
  if (ireso == 1) {
    // Parentheses mark the law of the width that the text does not list; hpv combines both widths
    // and shows both laws plain.
    t.hg += "!   HG**2 = U.tan**2(theta) + V.tan(theta) + W\n!   (HL    = X.tan(theta) + Y/cos(theta) + Z)\n" + uvw;
    t.hl += "!   (HG**2 = U.tan**2(theta) + V.tan(theta) + W)\n!   HL    = X.tan(theta) + Y/cos(theta) + Z\n";
    t.hpv += "!   HG**2 = U.tan**2(theta) + V.tan(theta) + W\n!   HL    = X.tan(theta) + Y/cos(theta) + Z\n";
  } else if (ireso == -1) {
    t.hg += "!   FWHM**2 = U.tan**2(theta) + V.tan(theta) + W\n!   (ETA     = Eta_0 + X.2theta  + Y.2theta**2)\n" + uvw;
    t.hl += "!   (FWHM**2 = U.tan**2(theta) + V.tan(theta) + W)\n!   ETA     = Eta_0 + X.2theta  + Y.2theta**2\n";
    t.hpv += "!   FWHM**2 = U.tan**2(theta) + V.tan(theta) + W\n!   ETA     = Eta_0 + X.2theta  + Y.2theta**2\n";
  }
  t.hl += xyz;
  t.hpv += "!   T.C.H.: H = f(HG; HL)\n";
  t.hg += range;
  t.hl += range;
  t.hpv += range;
  for (int k = static_cast<int>(from); k <= static_cast<int>(to); ++k) {
    const float x = static_cast<float>(k);
    float hg = 0.0f, hl = 0.0f;
    if (ireso == 4 || ireso == 8) {
      const int n = static_cast<int>(table_2theta.size());
      // A spline needs at least two points; with fewer, the three texts end after their heading
      // lines.
      if (n < 2) break;
      Array1<float> tx(n), tg(n), tl(n);
      // Array1 counts from 1, the vectors from 0. table_hg and table_hl must be at least as long
      // as table_2theta, whose size sets n.
      for (int i = 1; i <= n; ++i) {
        tx(i) = table_2theta[static_cast<size_t>(i - 1)];
        tg(i) = table_hg[static_cast<size_t>(i - 1)];
        tl(i) = table_hl[static_cast<size_t>(i - 1)];
      }
      interpolation_cubic_spline(tx, tg, n, x, hg);
      interpolation_cubic_spline(tx, tl, n, x, hl);
    } else {
      // Must come before calcul_hg_hl, whose solver reads tch_eta. Here r[3] is the constant term
      // and x is 2theta in degrees: 0.1, 0.01 and 0 at 20 give an eta of 0.3.
      if (ireso == -1) p.arith.tch_eta = r[3] + r[4] * x + r[5] * x * x;
      calcul_hg_hl(p, x, hg, hl, out);
      // Only the hg text gets the problem line; hl and hpv end at the angle before.
      if (hg < 0.0f) {
        t.hg += " " + fixed_field(x, 6, 2) + " problem\n";
        break;
      }
    }
    t.hg += " " + fixed_field(x, 6, 2) + " " + fixed_or_whole(hg, 8, 4) + "\n";
    t.hl += " " + fixed_field(x, 6, 2) + " " + fixed_or_whole(hl, 8, 4) + "\n";
    t.hpv += " " + fixed_field(x, 6, 2) + " " + fixed_or_whole(tch_total_fwhm(hg, hl), 8, 4) + "\n";
  }
  return t;
}

}  // namespace curvidex_classic
