/*
 * Computes the peak part of a diffraction pattern and its derivatives for constant-wavelength and
 * time-of-flight data, and adds a root finder, a width split and a peak search. Both models follow
 * one order: size the tables, build them from the parameter vector, then add the peaks at each x.
 * The tables hold quantities that do not depend on x, so they must be rebuilt whenever the vector
 * changes; otherwise widths and slopes belong to old parameters. TCH_Width_Split uses
 * Find_Root_Brent twice, while Find_Derivative_Peaks works on its own from the slopes of a
 * pattern.
 */
#include "korv_peak_fitting.h"

#include <algorithm>
#include <cmath>

#include "korv_powderprofiles_finger.h"
#include "korv_tof_profiles.h"

namespace korv {

namespace {

constexpr float Deg_Per_Rad = 57.29578f;
constexpr float Width_Floor = 1.0e-4f;  // degrees: the narrowest peak the model draws

// h is in degrees of 2theta and dpos is its slope per degree of 2theta, so both go with the
// position entry of the parameter vector without conversion.
struct Width_Law {
  float h, du, dv, dw, dz, dpos;
};

// Caglioti width at theta (radians) with its derivatives; a negative
// argument of the root or a width below the floor gives the floor and zero
// derivatives.
Width_Law width_at(float theta, float u, float v, float w, float z, float shift) {
  Width_Law r{};
  const float t = std::tan(theta);
  const float c = std::cos(theta);
  // Horner form of u t^2 + v t + w. With t = 0.5, u = 0.04, v = -0.02 and w = 0.01 it gives 0.01,
  // so d = 0.1, and the slopes below are du = 1.25, dv = 2.5 and dw = 5.
  const float arg = (u * t + v) * t + w;
  // An argument that is not positive leaves d at 0, and h is then z / c + shift alone.
  const float d = arg > 0.0f ? std::sqrt(arg) : 0.0f;
  r.h = d + z / c + shift;
  float dh_dtheta = z * std::sin(theta) / (c * c);
  // The slopes of the root go as 1 / d and would grow without limit as d nears 0, so they stay 0
  // for a very small d.
  if (d > 1.0e-4f) {
    r.du = t * t / (2.0f * d);
    r.dv = t / (2.0f * d);
    r.dw = 1.0f / (2.0f * d);
    dh_dtheta += (2.0f * u * t + v) / (2.0f * d) / (c * c);
  }
  // At or below 1e-6 the slope for z stays 0, although z / c still enters h.
  if (z > 1.0e-6f) r.dz = 1.0f / c;
  r.dpos = dh_dtheta / (2.0f * Deg_Per_Rad);  // theta in radians is 2theta/(2 x 57.29578)
  // The negated test also catches a NaN width. A floored width no longer responds to the
  // parameters, so its slopes are cleared with it.
  if (!(r.h >= Width_Floor)) r = Width_Law{Width_Floor, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  return r;
}

}  // namespace

// The arrays only grow. Loops run to t.peaks, so entries left beyond p from an earlier, larger fit
// are not read.
void Size_TOF_Peak_Tables(TOF_Peak_Tables& t, int p, int stride) {
  t.peaks = p;
  t.stride = stride;
  for (Array1<float>* a : {&t.sigma2, &t.dsig2, &t.dsig1, &t.dsig0, &t.dsig_dpos})
    if (a->size() < p) a->resize(p);
}

void TOF_Build_Peak_Tables(const Array1<float>& v, int first_peak, float dtt1, TOF_Peak_Tables& t) {
  for (int k = 1; k <= t.peaks; ++k) {
    const float d = v(first_peak + t.stride * (k - 1)) / dtt1;
    const float d2 = d * d;
    // With d = 2, v(3) = 0.5, v(4) = 1 and v(5) = 3 this is (0.5 * 4 + 1) * 4 + 3 = 15; the slopes
    // are then 16, 4 and 1, and 20 / dtt1 for the position.
    t.sigma2(k) = (v(3) * d2 + v(4)) * d2 + v(5);
    if (t.sigma2(k) > 1.0e-4f) {
      t.dsig2(k) = d2 * d2;
      t.dsig1(k) = d2;
      t.dsig0(k) = 1.0f;
      t.dsig_dpos(k) = (2.0f * v(4) * d + 4.0f * v(3) * d2 * d) / dtt1;
    } else {
      // The small or negative variance itself is kept; just its slopes are dropped.
      t.dsig2(k) = t.dsig1(k) = t.dsig0(k) = t.dsig_dpos(k) = 0.0f;
    }
  }
}

namespace {

constexpr float Fwhm_Per_Sigma = 2.35482f;  // sqrt(8 ln 2)
// Divided by a decay rate, this is the distance over which an exponential falls to a quarter.
constexpr float Ln4 = 1.3862944f;

// Peak k at x: its profile value, with the derivatives when der is given;
// false when x is beyond its reach.
bool tof_peak(float x, const Array1<float>& v, int p, const TOF_Peak_Tables& t, int k, float& var, float& prof,
              Deriv_TOF_Type* der) {
  // The per-peak shift can make the sum negative. The width uses its absolute value, and var goes
  // back to the caller, which needs the sign for the slope.
  var = t.sigma2(k) + v(p + 2);
  const float h = Fwhm_Per_Sigma * std::sqrt(std::fabs(var));
  // Each is a global value plus a shift of this peak, which is why the derivative of one goes to
  // both entries in TOF_Add_Peaks.
  const float alpha = v(1) + v(p + 3), beta = v(2) + v(p + 4), eta = v(6) + v(p + 5);
  const float dt = x - v(p);
  // Left of the peak the rise rate alpha sets the tail, right of it the decay rate beta. With beta
  // = 0.01386 the reach is about 100, and with h = 20 the peak is cut beyond 15 * 120 = 1800.
  const float reach = Ln4 / (dt <= 0.0f ? alpha : beta);
  if (std::fabs(dt) > 15.0f * (reach + h)) return false;
  prof = 0.0f;
  tof_jorgensen_vondreele(dt, alpha, beta, h, eta, prof, der);
  return true;
}

}  // namespace

float TOF_Peak_Value(float x, const Array1<float>& v, int first_peak, const TOF_Peak_Tables& t, int k) {
  float var = 0.0f, prof = 0.0f;
  if (!tof_peak(x, v, first_peak + t.stride * (k - 1), t, k, var, prof, nullptr)) return 0.0f;
  return v(first_peak + t.stride * (k - 1) + 1) * prof;
}

float TOF_Add_Peaks(float x, const Array1<float>& v, int first_peak, const TOF_Peak_Tables& t, Array1<float>* deriv) {
  float y = 0.0f;
  Deriv_TOF_Type der;
  for (int k = 1; k <= t.peaks; ++k) {
    const int p = first_peak + t.stride * (k - 1);
    float var = 0.0f, prof = 0.0f;
    if (!tof_peak(x, v, p, t, k, var, prof, deriv ? &der : nullptr)) continue;
    const float ik = v(p + 1);
    y += ik * prof;
    if (!deriv) continue;
    Array1<float>& d = *deriv;
    // d/d(shift + sigma2), through its absolute value with full slopes
    const float g = ik * der.sigma * (t.full_slopes && var < 0.0f ? -1.0f : 1.0f);
    // The global entries 1 to 6 collect a term from each peak within reach, while the entries from
    // p on get the term of their own peak.
    d(1) += ik * der.alfa;
    d(2) += ik * der.beta;
    d(3) += g * t.dsig2(k);
    d(4) += g * t.dsig1(k);
    d(5) += g * t.dsig0(k);
    d(6) += ik * der.eta;
    // dt is x - v(p), so moving the peak to the right lowers dt, hence the minus sign. The first
    // term is the change of variance with position.
    d(p) += (t.full_slopes ? g * t.dsig_dpos(k) : 0.0f) - ik * der.dt;
    d(p + 1) += prof;
    d(p + 2) += g;
    d(p + 3) += ik * der.alfa;
    d(p + 4) += ik * der.beta;
    d(p + 5) += ik * der.eta;
  }
  return y;
}

// Only the peak count and the arrays are set; doublet, lambda_ratio and the switches stay as the
// caller left them and must be right before the tables are built.
void Size_CW_Peak_Tables(CW_Peak_Tables& t, int p) {
  t.peaks = p;
  for (Array1<float>* a : {&t.fwhm, &t.eta, &t.intensity1, &t.position2, &t.eta2, &t.fwhm2, &t.intensity2,
                           &t.dh_du, &t.dh_dv, &t.dh_dw, &t.dh_dz, &t.dh2_du, &t.dh2_dv, &t.dh2_dw, &t.dh2_dz,
                           &t.dh_dpos, &t.dh2_dpos, &t.position_factor})
    if (a->size() < p) a->resize(p);
}

void CW_Build_Peak_Tables(const Array1<float>& v, int first_peak, CW_Peak_Tables& t) {
  const float r = v(1);
  // Splits the intensity so that both components add up to v(p + 1): with R = 0.5 and intensity
  // 300 they get 200 and 100. R = -1 would divide by zero.
  const float uu = 1.0f / (1.0f + r);
  for (int k = 1; k <= t.peaks; ++k) {
    const int p = first_peak + 4 * (k - 1);
    const float pos = v(p);
    const float theta = pos / (2.0f * Deg_Per_Rad);
    t.intensity1(k) = v(p + 1) * uu;
    const Width_Law w1 = width_at(theta, v(4), v(5), v(6), v(7), v(p + 2));
    t.fwhm(k) = w1.h;
    t.dh_du(k) = w1.du;
    t.dh_dv(k) = w1.dv;
    t.dh_dw(k) = w1.dw;
    t.dh_dz(k) = w1.dz;
    t.dh_dpos(k) = w1.dpos;
    // The mixing is linear in 2theta in degrees, not in the angle theta used for the width.
    t.eta(k) = v(8) + v(9) * pos + v(p + 3);
    if (t.doublet) {
      // Both components come from the same lattice spacing, so the sines of their angles are in
      // the ratio of the wavelengths. Near 90 degrees the product can pass 1, and the clamp keeps
      // asin defined.
      const float s2 = std::clamp(t.lambda_ratio * std::sin(theta), -1.0f, 1.0f);
      const float theta2 = std::asin(s2);
      t.position2(k) = 2.0f * Deg_Per_Rad * theta2;
      t.eta2(k) = v(8) + v(9) * t.position2(k) + v(p + 3);
      t.intensity2(k) = t.intensity1(k) * r;
      const Width_Law w2 = width_at(theta2, v(4), v(5), v(6), v(7), v(p + 2));
      t.fwhm2(k) = w2.h;
      t.dh2_du(k) = w2.du;
      t.dh2_dv(k) = w2.dv;
      t.dh2_dw(k) = w2.dw;
      t.dh2_dz(k) = w2.dz;
      const float c2 = std::cos(theta2);
      // Slope of asin(ratio * sin(theta)) with respect to theta. It has no finite value where
      // cos(theta2) is 0, so 0 is used there.
      t.position_factor(k) = c2 > 0.0f ? t.lambda_ratio * std::cos(theta) / c2 : 0.0f;
      // w2.dpos is per degree of the second position; the factor makes it a slope with respect to
      // the first, which is the fitted parameter.
      t.dh2_dpos(k) = w2.dpos * t.position_factor(k);
    } else {
      t.position2(k) = pos;
      t.intensity2(k) = 0.0f;
      t.fwhm2(k) = 0.0f;
      t.eta2(k) = t.eta(k);
      t.dh2_du(k) = t.dh2_dv(k) = t.dh2_dw(k) = t.dh2_dz(k) = t.dh2_dpos(k) = 0.0f;
      t.position_factor(k) = 1.0f;
    }
  }
}

float CW_Add_Peaks(float x, const Array1<float>& v, int first_peak, const CW_Peak_Tables& t, Array1<float>* deriv) {
  const float sl = v(2), dl = v(3);
  const float uu = 1.0f / (1.0f + v(1));
  float sum = 0.0f, sum_i_p2 = 0.0f;
  for (int k = 1; k <= t.peaks; ++k) {
    const int p = first_peak + 4 * (k - 1);
    const float pos = v(p);
    float dpdt = 0.0f, dpdg = 0.0f, dpde = 0.0f, dpds = 0.0f, dpdd = 0.0f, p1 = 0.0f;
    // Component 1, K-alpha1 (its mixing floored at 1e-6).
    if (std::fabs(2.0f * (x - pos) / t.fwhm(k)) < 80.0f) {
      const float e1 = std::max(t.eta(k), 1.0e-6f);
      prof_val(e1, t.fwhm(k), sl, dl, x, pos, dpdt, dpdg, dpde, dpds, dpdd, p1, t.use_asym, t.use_hps);
      // A floored mixing does not change the drawn profile, so its slope is 0 unless the switch
      // asks for the one at the floor.
      if (t.eta(k) < 1.0e-6f && !t.floored_eta_has_slope) dpde = 0.0f;
      const float i1 = t.intensity1(k);
      sum += i1 * p1;
      if (deriv) {
        Array1<float>& d = *deriv;
        // Moving the peak shifts its centre, changes its width and, through v(9), its mixing; the
        // switch keeps the first effect alone.
        d(p) += i1 * (t.position_moves_widths ? dpdt + dpdg * t.dh_dpos(k) + dpde * v(9) : dpdt);
        d(p + 1) += uu * p1;
        d(p + 2) += i1 * dpdg;
        d(p + 3) += i1 * dpde;
        d(2) += i1 * dpds;
        d(3) += i1 * dpdd;
        d(4) += i1 * dpdg * t.dh_du(k);
        d(5) += i1 * dpdg * t.dh_dv(k);
        d(6) += i1 * dpdg * t.dh_dw(k);
        d(7) += i1 * dpdg * t.dh_dz(k);
        d(8) += i1 * dpde;
        d(9) += i1 * dpde * pos;
      }
    }
    // Component 2, K-alpha2.
    if (t.doublet && t.fwhm2(k) > 0.0f && std::fabs(2.0f * (x - t.position2(k)) / t.fwhm2(k)) <= 80.0f) {
      float p2 = 0.0f;
      // Overwrites the slopes of the first component, so those must already have been added to
      // deriv.
      prof_val(t.eta2(k), t.fwhm2(k), sl, dl, x, t.position2(k), dpdt, dpdg, dpde, dpds, dpdd, p2, t.use_asym,
               t.use_hps);
      const float i2 = t.intensity2(k);
      sum += i2 * p2;
      // Uses the full intensity v(p + 1), not the share i2, as the slope for R needs. With
      // intensity 300, R = 0.5, P1 = 1 and P2 = 0.2, the sum is 220 and this term 60, giving (60 -
      // 220) / 1.5 = -106.7.
      sum_i_p2 += v(p + 1) * p2;
      if (deriv) {
        Array1<float>& d = *deriv;
        const float f = t.position_factor(k);
        // dh2_dpos already contains the factor f, so only the centre and mixing terms are
        // multiplied by it here.
        d(p) += i2 * (t.position_moves_widths ? dpdt * f + dpdg * t.dh2_dpos(k) + dpde * v(9) * f : dpdt * f);
        d(p + 1) += uu * v(1) * p2;
        d(p + 2) += i2 * dpdg;
        d(p + 3) += i2 * dpde;
        d(2) += i2 * dpds;
        d(3) += i2 * dpdd;
        d(4) += i2 * dpdg * t.dh2_du(k);
        d(5) += i2 * dpdg * t.dh2_dv(k);
        d(6) += i2 * dpdg * t.dh2_dw(k);
        d(7) += i2 * dpdg * t.dh2_dz(k);
        d(8) += i2 * dpde;
        d(9) += i2 * dpde * t.position2(k);
      }
    }
  }
  // d/dR of I u (P1 + R P2) summed: u (sum I P2 - sum of the peaks).
  if (deriv && t.doublet) (*deriv)(1) = uu * (sum_i_p2 - sum);
  return sum;
}

float Find_Root_Brent(const std::function<float(float)>& f, float x1, float x2, float tol, bool& bracketed) {
  constexpr float eps = 3.0e-8f;
  // b is the current best estimate, a the one before it, and c the other end of the bracket. c
  // starts equal to b, so the first pass resets it to a unless f(b) is 0.
  float a = x1, b = x2, c = x2, d = 0.0f, e = 0.0f;
  float fa = f(a), fb = f(b);
  // A zero at either end counts as bracketed.
  bracketed = !((fa > 0.0f && fb > 0.0f) || (fa < 0.0f && fb < 0.0f));
  float fc = fb;
  for (int iter = 1; iter <= 100; ++iter) {
    if ((fb > 0.0f && fc > 0.0f) || (fb < 0.0f && fc < 0.0f)) {
      c = a;
      fc = fa;
      e = d = b - a;
    }
    // Keeps the end with the smaller residual in b, since b is what is returned.
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    // The first part stands for float rounding at b, so the search does not ask for more than the
    // precision can give even with tol = 0.
    const float tol1 = 2.0f * eps * std::fabs(b) + 0.5f * tol;
    const float xm = 0.5f * (c - b);
    if (tol1 > std::fabs(xm) || std::fabs(fb) < eps) return b;
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      // Inverse quadratic interpolation (secant when a = c).
      const float s = fb / fa;
      float p, q;
      if (std::fabs(a - c) < eps) {
        p = 2.0f * xm * s;
        q = 1.0f - s;
      } else {
        q = fa / fc;
        const float r = fb / fc;
        p = s * (2.0f * xm * q * (q - r) - (b - a) * (r - 1.0f));
        q = (q - 1.0f) * (r - 1.0f) * (s - 1.0f);
      }
      // Moves the sign into q, so that p is not negative and the step is still p / q.
      if (p > 0.0f) q = -q;
      p = std::fabs(p);
      // An interpolated step is taken only if it stays within three quarters of the way from b to
      // c and is shorter than half the step before last; otherwise the interval is halved.
      if (2.0f * p < std::min(3.0f * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    // Moves by at least tol1 towards c, so that tiny steps cannot stall the search.
    b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
    fb = f(b);
  }
  // Reached after 100 steps without convergence; the last estimate is returned and bracketed does
  // not tell of it.
  return b;
}

float TCH_Eta_Residual(const TCH_Targets& t, float r) {
  // The cubic is 0 at r = 0 and 1.36603 - 0.47719 + 0.11116 = 1 at r = 1, so for eta from 0 to 1
  // the root lies in [0, 1].
  return t.eta - (1.36603f * r - 0.47719f * r * r + 0.11116f * r * r * r);
}

float TCH_FWHM_Residual(const TCH_Targets& t, float hg) {
  const float hl = t.hl;
  const float s = std::pow(hg, 5.0f) + 2.69269f * std::pow(hg, 4.0f) * hl + 2.42843f * hg * hg * hg * hl * hl +
                  4.47163f * hg * hg * hl * hl * hl + 0.07842f * hg * std::pow(hl, 4.0f) + std::pow(hl, 5.0f);
  return t.fwhm - std::pow(s, 0.2f);
}

bool TCH_Width_Split(float fwhm, float eta, float& hg, float& hl) {
  hg = hl = 0.0f;
  if (fwhm < 1.0e-6f || eta > 1.0f || eta < 1.0e-6f) return false;
  TCH_Targets t;
  t.eta = eta;
  t.fwhm = fwhm;
  bool bracketed = false;
  const float r = Find_Root_Brent([&t](float x) { return TCH_Eta_Residual(t, x); }, 0.0f, 1.0f, 1.0e-6f, bracketed);
  // Must be stored in t before the second search, because TCH_FWHM_Residual reads the Lorentzian
  // width from there. At hg = 0 that residual is fwhm - hl, and at hg = fwhm it is not positive
  // apart from rounding, which brackets the root.
  hl = r * fwhm;
  t.hl = hl;
  hg = Find_Root_Brent([&t](float x) { return TCH_FWHM_Residual(t, x); }, 0.0f, fwhm, 1.0e-6f, bracketed);
  return true;
}

namespace {

float spread_of(const Array1<float>& a, int from, int to) {
  float lo = a(from), hi = a(from);
  for (int i = from + 1; i <= to; ++i) {
    lo = std::min(lo, a(i));
    hi = std::max(hi, a(i));
  }
  return hi - lo;
}

}  // namespace

int Find_Derivative_Peaks(const Array1<float>& xx, const Array1<float>& yy, const Array1<float>& d1,
                          const Array1<float>& g2, int n, const Array1<float>& bx, int nb, float peak_threshold,
                          float shoulder_threshold, int room, Array1<float>& positions, Array1<float>& intensities) {
  int count = 0;
  // From a sign change at j, climbs left to the steepest rise l and right to the steepest fall r.
  // Slopes 1, 4, 2, -3, -5, -1 with j = 3 and n = 7 give l = 4 and r = -5, a swing of 9.
  auto walks = [&](int j, float& l, float& r) {
    int q = j;
    while (q - 1 > 1 && d1(q - 1) > d1(q)) --q;
    l = d1(q);
    q = j + 1;
    while (q + 1 < n && d1(q) > d1(q + 1)) ++q;
    r = d1(q);
  };
  // Main peaks: the largest swing of the slope about a zero of d1, then the
  // zeros whose swing exceeds its fraction peak_threshold.
  float largest = -1.0e30f;
  // A pass of its own, since the threshold is relative to the largest swing and no peak can be
  // accepted before that is known.
  for (int j = 2; j <= n - 2; ++j) {
    if (d1(j) > 0.0f && d1(j + 1) < 0.0f) {
      float l, r;
      walks(j, l, r);
      largest = std::max(largest, l - r);
    }
  }
  for (int j = 2; j <= n - 2 && count < room; ++j) {
    if (!(d1(j) > 0.0f && d1(j + 1) < 0.0f)) continue;
    float l, r;
    walks(j, l, r);
    if (!(l - r > largest * peak_threshold)) continue;
    // Zero of the line through the two slopes; they have strictly opposite signs, so the divisor
    // is not 0. With xx = 10 and 10.1 and slopes 2 and -3 the position is 10.04.
    const float p = xx(j) - d1(j) * (xx(j + 1) - xx(j)) / (d1(j + 1) - d1(j));
    ++count;
    positions(count) = p;
    intensities(count) = yy(j) + (yy(j + 1) - yy(j)) * (p - xx(j)) / (xx(j + 1) - xx(j));
  }
  // Noise of the slope: its largest spread over seven values at a
  // background point.
  float noise = -1.0e30f;
  if (n >= 7) {
    for (int q = 1; q <= nb; ++q) {
      // Used when no grid point in the range lies beyond the background point. The range 4 to n -
      // 3 keeps all seven values inside d1.
      int k = n - 3;
      for (int i = 4; i <= n - 3; ++i) {
        if (xx(i) > bx(q)) {
          k = i;
          break;
        }
      }
      noise = std::max(noise, spread_of(d1, k - 3, k + 3));
    }
  }
  const float limit = noise * shoulder_threshold;
  // Shoulders on the falling side: a local maximum of a negative slope.
  for (int j = 4; j <= n - 3 && count < room; ++j) {
    // Three strict steps up and three down are required, so a flat stretch or a single noisy point
    // does not count as a shoulder.
    if (!(d1(j) < 0.0f && d1(j - 3) < d1(j - 2) && d1(j - 2) < d1(j - 1) && d1(j - 1) < d1(j) &&
          d1(j) > d1(j + 1) && d1(j + 1) > d1(j + 2) && d1(j + 2) > d1(j + 3)))
      continue;
    // Follows the slope down to its next minimum; the drop from j to there is the size of the
    // shoulder, compared with the noise limit.
    int r = j;
    while (r < n - 2 && d1(r + 1) <= d1(r)) ++r;
    if (!(std::fabs(d1(r) - d1(j)) > limit)) continue;
    // Places the shoulder at the nearby minimum of the second derivative, on a grid point and
    // without interpolation.
    int e = j;
    while (e < n - 2 && g2(e + 1) <= g2(e)) ++e;
    ++count;
    positions(count) = xx(e);
    intensities(count) = yy(e);
  }
  // Shoulders on the rising side: a local minimum of a positive slope.
  for (int k = 4; k <= n - 3 && count < room; ++k) {
    if (!(d1(k) > 0.0f && d1(k - 3) > d1(k - 2) && d1(k - 2) > d1(k - 1) && d1(k - 1) > d1(k) &&
          d1(k) < d1(k + 1) && d1(k + 1) < d1(k + 2) && d1(k + 2) < d1(k + 3)))
      continue;
    // Mirror image of the falling side: walks left to the preceding maximum of the slope, and the
    // second derivative is followed to the left as well.
    int r = k;
    while (r > 3 && d1(r) <= d1(r - 1)) --r;
    if (!(std::fabs(d1(r) - d1(k)) > limit)) continue;
    int e = k;
    while (e > 3 && g2(e - 1) <= g2(e)) --e;
    ++count;
    positions(count) = xx(e);
    intensities(count) = yy(e);
  }
  // Exchange sort by position (equal positions keep their order).
  for (int i = 1; i < count; ++i)
    for (int j = i + 1; j <= count; ++j)
      if (positions(i) > positions(j)) {
        // Both arrays are swapped together, so that each intensity stays with its position.
        std::swap(positions(i), positions(j));
        std::swap(intensities(i), intensities(j));
      }
  return count;
}

}  // namespace korv
