/*
 * Works out intensity corrections in two independent routes. Extinction_Factor handles one
 * reflection of integrated intensities: it settles a base factor y0, multiplies it by the y of the
 * chosen model, stores the product in CORR and adds slopes to DERIV through add_deriv, so FF and
 * the REFS entries must be filled first. Reflections it cannot treat keep y0 and raise the shared
 * warning line. TOF_Absorption_Extinction touches no run arrays: it returns absorption and
 * extinction with logarithmic slopes, blending the Sabine factors by bank angle.
 */
#include "refine_corrections.h"

#include <cmath>
#include <cstdlib>

#include "korv_io_format.h"
#include "korv_text.h"
#include "refine_run_error.h"

namespace refine {

namespace {

// Parameters that share a number add into one DERIV entry, each weighted by its own code. With
// codes 1.0 and 0.5, slopes 4 and 6 add 4 + 3 = 7. A number below 1 or beyond the array adds
// nothing.
void add_deriv(Run_Arrays_Type& ra, const Phase_Pattern_Params& pp, int slot, double d) {
  korv::Array1<float>& D = Reflection_DERIV(ra);
  const int n = pp.Numbers(slot);
  if (n < 1 || n >= D.size() + 1) return;
  D(n) += static_cast<float>(pp.Codes(slot) * d);
}

// There is one warning line for the run, so a later reflection overwrites the text of an earlier
// one.
void out_of_range(const korv::Vec3f& hkl) {
  Run_Warning_Line = korv::fixed_text(
      korv::io::fmt("(a,3f8.2,a)", " ----> WARNING!: Extinction correction fixed to 1.0 for reflection: ", hkl(1),
                    hkl(2), hkl(3), "  Check cell parameters !!!"),
      120);
  Run_Warning_Pending = true;
}

}  // namespace

void Extinction_Factor(int p, int refl, int ph, const korv::Vec3f& hkl, float s2, float lambda, Job_Model_Type& job,
                       Run_Arrays_Type& ra) {
  const auto& phase = job.Phases(ph);
  auto& pp = job.Patterns(p).Phase(ph).Params;
  const int jtyp = job.Patterns(p).Phase(ph).Jtyp;
  float& corr = ra.CORR(refl, p);
  double y0 = 1.0;
  if (phase.Minus_K && phase.Eff_Moment != 0 && ra.IHKL(refl, p) != 0) y0 = phase.Nvk;
  if (jtyp == -1 && ra.REFS(refl, 6, p) > 0.0f) y0 *= ra.REFS(refl, 6, p);
  if (std::fabs(hkl(1)) + std::fabs(hkl(2)) + std::fabs(hkl(3)) <= 1.0e-5f) {
    corr = static_cast<float>(y0);
    return;
  }
  if (std::abs(phase.Pattern(p).Int_Data_Type) >= 2) {
    // The stored factor is taken as it stands: y0 is not applied and no slopes are added.
    corr = ra.REFS(refl, 1, p);
    return;
  }
  const int model = phase.Ext_Model;
  if (model < 1 || model > 4) {
    corr = static_cast<float>(y0);
    return;
  }
  const double ff = ra.FF(refl, p);
  const double st = lambda * std::sqrt(std::max(s2, 0.0f));
  // Only the asin argument is capped at 1; st keeps its true value so that the range test below
  // can still see it.
  const double s2t = std::sin(2.0 * std::asin(std::min(st, 1.0)));
  // Outside the sphere of reflection; models 1 and 4 also at sin 2theta = 0
  // (theta 0 or 90 degrees), where they divide by it.
  const bool mosaic = model == 2 || model == 3;
  // The comparisons are negated so that a NaN also ends here.
  if (!(st <= 1.0) || (!mosaic && (!(st < 1.0) || !(s2t > 0.0)))) {
    out_of_range(hkl);
    corr = static_cast<float>(y0);
    return;
  }
  const double l3 = static_cast<double>(lambda) * lambda * lambda;
  if (model == 1) {
    const double C = 0.001 * l3 * ff / s2t;
    // The replacement is written into the job, so later reflections see it too.
    if (pp.Values(Slot_Ext1) < 0.0f) pp.Values(Slot_Ext1) = 1.0e-5f;
    const double y = 1.0 / std::sqrt(1.0 + pp.Values(Slot_Ext1) * C);
    corr = static_cast<float>(y0 * y);
    // The slope of y is -C y^3 / 2: with C = 1 and Ext1 = 3, y = 0.5 and the slope is -0.0625.
    add_deriv(ra, pp, Slot_Ext1, y0 * ff * (-0.5 * C * y * y * y));
    return;
  }
  if (model == 4) {
    // The scale sets the size of the refined values: 200 with jtyp 0 gives the same y as 0.2 with
    // jtyp 1.
    const double f = (jtyp == 0 || jtyp == 2) ? 1.0e-6 : 0.001;
    const double E = f * l3 * ff / s2t * 0.25 / s2;
    const double h = hkl(1), k = hkl(2), l = hkl(3);
    // The order ties each product to its slot: h*h belongs to Ext1, k*l to Ext6.
    const double mono[6] = {h * h, k * k, l * l, h * k, h * l, k * l};
    double q = 0;
    for (int i = 0; i < 6; ++i) q += pp.Values(Slot_Ext1 + i) * mono[i];
    const double y = 1.0 / std::sqrt(1.0 + q * E);
    corr = static_cast<float>(y0 * y);
    const double g = -0.5 * E * y * y * y;
    for (int i = 0; i < 6; ++i) add_deriv(ra, pp, Slot_Ext1 + i, y0 * ff * g * mono[i]);
    return;
  }
  // mosaic models: x = S phi T FF / 1.5 with S = 1.5 Ext1 / Q
  const double Q = jtyp == -1 ? 1.0 / s2 : lambda / s2t;
  // With lambda 0 the quotient is 0 / 0, and the negated test catches that NaN.
  if (!(Q > 0.0)) {  // a wavelength of 0
    out_of_range(hkl);
    corr = static_cast<float>(y0);
    return;
  }
  const double e1 = pp.Values(Slot_Ext1), e2 = pp.Values(Slot_Ext1 + 1);
  const double S = 1.5 * e1 / Q;
  const double T = ra.REFS(refl, 1, p), A = ra.REFS(refl, 2, p), B = ra.REFS(refl, 3, p);
  double phi = 0, dphi_dS = 0, dphi_de2 = 0;
  // Both forms divide by e2, so a width near zero takes its limit instead.
  if (std::fabs(e2) > 1.0e-12) {
    if (model == 2) {
      phi = 1.0 / std::sqrt(1.0 + S * S / (2 * e2 * e2));
      dphi_dS = -phi * phi * phi * S / (2 * e2 * e2);
      dphi_de2 = phi * phi * phi * S * S / (2 * e2 * e2 * e2);
    } else {
      phi = 1.0 / (1.0 + S / (1.5 * e2));
      dphi_dS = -phi * phi / (1.5 * e2);
      dphi_de2 = phi * phi * S / (1.5 * e2 * e2);
    }
  } else if (std::fabs(S) > 0.0) {
    // no width: no extinction; the slope in Ext2 is that of the limit Ext2 -> 0+
    dphi_de2 = model == 2 ? std::sqrt(2.0) / std::fabs(S) : 1.5 / S;
  }
  const double K = T * ff / 1.5;
  // With S = 0.03, e2 = 0.012, T = 1.3, FF = 400 and model 3, phi = 0.375 and x = 3.9; A = 0.2 and
  // B = 0.4 then give y = 0.3164.
  const double x = K * S * phi;
  const double w = 1.0 / (1.0 + 2 * x + A * x * x / (1 + B * x));
  const double y = std::sqrt(w);
  corr = static_cast<float>(y0 * y);
  if (pp.Numbers(Slot_Ext1) == 0 && pp.Numbers(Slot_Ext1 + 1) == 0) return;
  const double dy_dx = -0.5 * y * w * (2 + A * x * (2 + B * x) / ((1 + B * x) * (1 + B * x)));
  // S depends on Ext1 and phi depends on S, hence the product rule; the last factor is dS/dExt1.
  const double dx_de1 = K * (phi + S * dphi_dS) * 1.5 / Q;
  const double dx_de2 = K * S * dphi_de2;
  add_deriv(ra, pp, Slot_Ext1, y0 * ff * dy_dx * dx_de1);
  add_deriv(ra, pp, Slot_Ext1 + 1, y0 * ff * dy_dx * dx_de2);
}

double Sabine_EB(double x) { return 1.0 / std::sqrt(1.0 + x); }

// Sabine's Laue factor (Sabine, Von Dreele & Jorgensen, Acta Cryst. A44
// (1988) 374; International Tables C, 6.4.8): the series
// 1 - x/2 + x^2/4 - 5x^3/48 below x = 1, the asymptotic form
// sqrt(2/(pi x)) (1 - 1/(8x) - 3/(128x^2) - 15/(1024x^3)) from x = 1 on.
double Sabine_EL(double x) {
  if (x < 1.0) return 1 - x / 2 + x * x / 4 - 5 * x * x * x / 48;
  const double y = 1.0 / x;
  return 0.7978846 * std::sqrt(y) * (1 - ((0.0146484375 * y + 0.0234375) * y + 0.125) * y);
}

// dE_L/dx of the two forms above.
double Sabine_EL_Derivative(double x) {
  // The switch must stay at the same x as in Sabine_EL, whose two forms do not join there.
  if (x < 1.0) return -0.5 + x / 2 - 0.3125 * x * x;
  const double y = 1.0 / x, r = std::sqrt(y);
  const double P = 1 - ((0.0146484375 * y + 0.0234375) * y + 0.125) * y;
  const double dP = -((3 * 0.0146484375 * y + 2 * 0.0234375) * y + 0.125);
  return -y * y * 0.7978846 * (0.5 * P / r + r * dP);
}

korv::Vec<float, 10> TOF_Absorption_Coefficients{};

// An unlisted type leaves A at 1 with zero slopes; extinction is worked out whatever the type.
TOF_Factors TOF_Absorption_Extinction(int type, double bank, const korv::Vec<float, 10>& c, double a1, double a2,
                                      double ext, double ff, double d, double volume) {
  TOF_Factors r;
  const double lam = bank * d;
  auto C = [&](int i) { return static_cast<double>(c(i + 1)); };
  switch (type) {
    case 1: {
      const double t = a1 * lam + a2;
      double g;
      // Near t = 0 the closed form becomes 0 / 0 and loses digits, so a series takes over. In both
      // branches g is d ln A / dt.
      if (t > 0.001) {
        r.A = (1 - std::exp(-2 * t)) / (2 * t);
        g = (std::exp(-2 * t) / r.A - 1) / t;
      } else {
        r.A = 1 - t * (1 - 2 * t / 3);
        g = (4 * t / 3 - 1) / r.A;
      }
      r.D = lam * g;
      r.D2 = g;
      break;
    }
    case 2: {
      const double t = a1 * lam;
      r.A = std::exp(-(C(0) + C(1) * t) * t);
      r.D = -lam * (C(0) + 2 * C(1) * t);
      break;
    }
    case 3: {
      const double t = a1 * lam;
      r.A = std::exp(-t);
      r.D = -lam;
      break;
    }
    case 4: {
      const double t = a1 * lam;
      if (t < 3.0) {
        r.A = std::exp(-t * (((C(5) * t + C(4)) * t + C(3)) * t + C(2)));
        r.D = -lam * (t * ((4 * C(5) * t + 3 * C(4)) * t + 2 * C(3)) + C(2));
      } else {
        // v is 1 at t = 3, which makes C(6) the absorption there.
        const double v = (t - 3) * C(7) + 1;
        r.A = C(9) + (C(6) - C(9)) / std::pow(v, C(8));
        r.D = -C(7) * lam * C(8) * (C(6) - C(9)) / std::pow(v, 1 + C(8)) / r.A;  // d ln A, as the other types
      }
      break;
    }
    default:
      break;
  }
  if (ext > 0.0 && volume > 0.0) {
    const double dxde = ff * (lam / volume) * (lam / volume);
    const double x = ext * dxde;
    // This is sin^2 of the bank angle: bank = 2 gives 1, leaving pure E_B.
    const double s2b = bank * bank / 4;
    const double el = Sabine_EL(x), eb = Sabine_EB(x);
    r.E = el + (eb - el) * s2b;
    const double deb = -0.5 * eb * eb * eb;
    const double dE_dx = Sabine_EL_Derivative(x) * (1 - s2b) + deb * s2b;
    // x is linear in ext, so dxde converts the slope, and dividing by E makes it logarithmic.
    r.DE = dE_dx * dxde / r.E;
  }
  return r;
}

}  // namespace refine
