/*
 * Evaluates unit-area peak functions at one point of a powder pattern and supplies the derivatives
 * that refinement needs. Profile_Value gathers the phase's shape values and passes them with the
 * shared Profile_State to Profile_Value_Of, which switches on the profile code, returns the height
 * and leaves the logarithmic derivative in dprdx. The caller fills the state first, and for code 6
 * Pearson_VII_Value must have run for the current exponent. Code 8 interpolates in the shared
 * Numerical_Profile instead of using a formula.
 */
#include "refine_peak_shapes.h"

#include <algorithm>
#include <cmath>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_powderprofiles_finger.h"
#include "korv_tof_profiles.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_peak_shapes_data.h"
#include "refine_tch.h"

namespace refine {

Profile_State_Type Profile_State;
// While nx is below 2, as it is by default, code 8 yields 0 everywhere.
Numerical_Profile_Type Numerical_Profile;

namespace {

constexpr float k_g0 = 0.93943727f;     // 2 sqrt(ln 2/pi)
// Makes exp(-k_cg q) equal 1/2 at q = 0.25, which is half a width from the centre.
constexpr float k_cg = 2.7725887f;      // 4 ln 2
constexpr float k_l0 = 0.63661975f;     // 2/pi
constexpr float k_pi_minus_a = 1.0126586f;  // pi - sqrt(pi/ln 2)
constexpr float k_a = 2.128934f;            // sqrt(pi/ln 2)
constexpr float k_sqrt_pi = 1.7724538f;

// Modified Lorentzians of exponents 2 and 3/2 with unit area and FWHM 1.
constexpr float k_ml2 = 1.6568543f;    // 4 (sqrt 2 - 1)
// Inverse of the integral of (1 + k x^2)^-2, which is 2 sqrt(k)/pi; for exponent 3/2 below it is
// sqrt(k)/2.
constexpr float k_ml2_norm = 0.81944966f;
constexpr float k_ml3 = 2.3496041f;    // 4 (2^(2/3) - 1)
constexpr float k_ml3_norm = 0.76642096f;

float numerical_profile(Profile_State_Type& st, float x, float position) {
  const Numerical_Profile_Type& np = Numerical_Profile;
  int j = 1;
  float w = 0.0f;
  if (np.np >= 2) {
    // Before the first tabulated angle the first two profiles are
    // extrapolated (w < 0); past the last the last profile applies.
    j = std::min(korv::locate_r(np.Tth, np.np, position), np.np - 1);
    const float span = np.Tth(j + 1) - np.Tth(j);
    // With profiles at 20 and 60 degrees, position 10 gives w = -0.25 and position 80 is capped at
    // 1. Equal angles give w = 0, avoiding a division by zero.
    w = span > 0.0f ? std::min((position - np.Tth(j)) / span, 1.0f) : 0.0f;
  }
  if (np.nx < 2 || x < np.X(1)) return 0.0f;
  const int i = korv::locate_r(np.X, np.nx, x);
  // The last abscissa itself already counts as outside, because the interpolation needs a point i
  // + 1.
  if (i >= np.nx) return 0.0f;
  const float dx = np.X(i + 1) - np.X(i);
  float b, s;
  if (np.np >= 2) {
    b = w * np.P(i, j + 1) + (1.0f - w) * np.P(i, j);
    s = (w * np.P(i + 1, j + 1) + (1.0f - w) * np.P(i + 1, j) - b) / dx;
  } else {
    b = np.P(i, 1);
    s = (np.P(i + 1, 1) - b) / dx;
  }
  const float omega = b + (x - np.X(i)) * s;
  // The slope s is per unit x, and q = x^2, so dOmega/dq = s/(2x). For x = 0.5, s = -0.8 and omega
  // = 0.6 this gives 1.333. Near the centre or where omega vanishes, dprdx keeps the 0 set by
  // Profile_Value_Of.
  if (std::fabs(x) > 1.0e-5f && omega > 1.0e-5f) st.dprdx = -s / (2.0f * x * omega);
  return omega;
}

}  // namespace

bool Pearson_VII_Constants(float m, korv::Vec<float, 7>& c) {
  // Written as a negation so that NaN is refused too; c is then left untouched.
  if (!(m >= 0.6f)) return false;
  // Whole steps are taken off m to bring it into the table's range. For m = 2.45, n = 1 and mp =
  // 1.45, giving j = 43 and tt = 0.01, halfway between the entries for 1.44 and 1.46.
  const int n = static_cast<int>(m - 0.6f);
  const float mp = m - static_cast<float>(n);
  // The extra 0.0001 keeps a tabulated m from rounding down into the interval before it.
  int j = static_cast<int>((mp - 0.6f) / 0.02f + 1.0001f);
  j = std::clamp(j, 1, Pearson_Ratio_Entries - 1);
  const float tt = mp - (0.58f + 0.02f * static_cast<float>(j));
  float r = Pearson_Ratio_Table[j - 1] + (Pearson_Ratio_Table[j] - Pearson_Ratio_Table[j - 1]) * tt / 0.02f;
  float rp = Pearson_Ratio_Slope_Table[j - 1] +
             (Pearson_Ratio_Slope_Table[j] - Pearson_Ratio_Slope_Table[j - 1]) * tt / 0.02f;
  for (int i = 0; i < n; ++i) {
    const float u = mp + static_cast<float>(i);
    const float um = u - 0.5f;
    // Derivative of R(u) u/(u - 1/2) by the product rule. It needs R at the old u, so rp must be
    // updated before r.
    rp = rp * u / um - 0.5f * r / (um * um);
    r = r * u / um;
  }
  const float p = std::pow(2.0f, 1.0f / m);
  const float r2 = p - 1.0f;
  const float rr = std::sqrt(r2);
  const float ln2 = 0.69314718f;
  c(1) = rr;
  c(2) = ln2 * p / (2.0f * r2);
  c(3) = 4.0f * ln2 * p / m;
  c(4) = 4.0f * m * r2;
  // This is d ln c7/dm: R'/R from the ratio, and -c2/m^2 from the factor sqrt(2^(1/m) - 1).
  c(5) = rp / r - c(2) / (m * m);
  c(6) = 4.0f * r2;
  c(7) = 2.0f * r * rr / k_sqrt_pi;
  return true;
}

void Pearson_VII_Value(int t) {
  Pattern_Phase_Type& ph = Job.Patterns(t).Phase(Profile_State.phase);
  const float m = ph.Cur_Shape1;
  if (!Pearson_VII_Constants(m, ph.PVII_Coef)) {
    if (korv::io::unit_connected(7))
      korv::io::write_fmt(7, "(a,f12.5)", " => Unacceptable M value in calculating Pearson VII function", m);
    Stop_Warning_Box(" Pearson VII M-value unacceptable!", 1);
  }
}

float Profile_Value(int t, int code, float q, float position) {
  Peak_Shape_Values shape;
  if ((code >= 4 && code <= 7) || code == 11 || code == 12) {  // the shapes with values of the phase
    const Pattern_Phase_Type& ph = Job.Patterns(t).Phase(Profile_State.phase);
    // No axial set-up is passed, so codes 7 and 12 go through prof_val here. The constants are
    // passed by pointer and are not recomputed from Cur_Shape1.
    shape = {ph.Cur_Shape1, ph.Cur_Shape2, &ph.PVII_Coef};
  }
  return Profile_Value_Of(Profile_State, t, code, q, position, shape);
}

float Profile_Value_Of(Profile_State_Type& s, int t, int code, float q, float position,
                       const Peak_Shape_Values& shape) {
  // Codes 7, 9, 10, 12 and 13 leave this at 0; 7 and 12 report their derivatives in the other
  // state fields.
  s.dprdx = 0.0f;
  const float h = s.fwhm;
  switch (code) {
    case 0: {
      s.dprdx = k_cg;
      return k_g0 * std::exp(-k_cg * q) / h;
    }
    case 1: {
      const float d = 1.0f + 4.0f * q;
      s.dprdx = 4.0f / d;
      return k_l0 / d / h;
    }
    case 2: {
      const float d = 1.0f + k_ml2 * q;
      s.dprdx = 2.0f * k_ml2 / d;
      return k_ml2_norm / (d * d) / h;
    }
    case 3: {
      const float d = 1.0f + k_ml3 * q;
      s.dprdx = 1.5f * k_ml3 / d;
      return k_ml3_norm / (d * std::sqrt(d)) / h;
    }
    case 4: {
      const float eta = shape.eta;
      // The satellites are centred at delta = -d3 and +d3 with weights x3 and y3. The main peak
      // takes the remainder, so the weights sum to 1 and the area stays 1.
      const float up = (s.delta + s.d3) / h, dn = (s.delta - s.d3) / h;
      const float qp = up * up, qm = dn * dn;
      const float c0 = 1.0f - s.x3 - s.y3;
      const float omega = s.x3 * Pseudo_Voigt_Shape(eta, qp) + c0 * Pseudo_Voigt_Shape(eta, q) +
                          s.y3 * Pseudo_Voigt_Shape(eta, qm);
      const float slope = s.x3 * Pseudo_Voigt_Slope(eta, qp) + c0 * Pseudo_Voigt_Slope(eta, q) +
                          s.y3 * Pseudo_Voigt_Slope(eta, qm);
      if (omega != 0.0f) s.dprdx = slope / omega;
      return omega / h;
    }
    case 5: {
      const float eta = shape.eta;
      const float omega = Pseudo_Voigt_Shape(eta, q);
      if (omega != 0.0f) s.dprdx = Pseudo_Voigt_Slope(eta, q) / omega;
      return omega / h;
    }
    case 6: {
      const float m = shape.eta;
      const float c6 = (*shape.pvii)(6);
      const float d = 1.0f + c6 * q;
      s.dprdx = m * c6 / d;
      return (*shape.pvii)(7) / std::pow(d, m) / h;
    }
    case 7:
    case 12: {
      const float eta = shape.eta;
      float value = 0.0f;
      // A kept set-up needs both pointers, since nodes is dereferenced as well. The value already
      // includes the 1/H that the closed forms apply themselves.
      if (shape.axial)
        korv::prof_val_peak(*shape.axial, *shape.nodes, eta, h, s.tth_point, s.tth_peak, s.dprdt, s.dprdg, s.dprde,
                            s.dprds, s.dprdd, value, true);
      else
        korv::prof_val(eta, h, s.s_l, s.d_l, s.tth_point, s.tth_peak, s.dprdt, s.dprdg, s.dprde, s.dprds, s.dprdd,
                       value, s.use_asym, s.use_hps);
      return value;
    }
    case 8: {
      const float x = s.delta / h;
      return numerical_profile(s, x, position) / h;
    }
    case 9:
    case 10: {
      float value = 0.0f;
      korv::tof_jorgensen_vondreele(s.delta, s.tof_alpha, s.tof_beta, s.tof_fwhm, s.tof_eta, value);
      return value;
    }
    case 11: {
      const float eta_l = shape.eta, eta_r = shape.eta_right;
      // The caller must form q with the width of the side that delta lies on, while fwhm stays the
      // left width. Both sides give omega = 1 at q = 0, so the halves join.
      const float eta = s.delta <= 0.0f ? eta_l : eta_r;
      const float d = 1.0f + 4.0f * q;
      const float g = std::exp(-k_cg * q);
      const float omega = eta / d + (1.0f - eta) * g;
      if (std::fabs(omega) > 1.0e-6f) s.dprdx = (4.0f * eta / (d * d) + (1.0f - eta) * k_cg * g) / omega;
      // Each half contributes H/4 (eta pi + (1 - eta) sqrt(pi/ln 2)). Widths 0.2 and 0.5 with eta
      // 0.2 and 0.8 give 0.1166 + 0.3674 = 0.484, so the peak height is about 2.07.
      const float quarter_area =
          0.25f * (h * (k_pi_minus_a * eta_l + k_a) + s.fwhm_right * (k_pi_minus_a * eta_r + k_a));
      return omega / quarter_area;
    }
    case 13: {
      // lambda = 2 d sin(theta) of the bank: d times 2 sin(theta).
      const float two_sin = 2.0f * std::sin(0.5f * Job.Patterns(t).TwoThetaBank * 0.017453293f);
      float value = 0.0f;
      korv::tof_ikeda_carpenter(s.delta, s.tof_dsp, s.tof_alpha, s.tof_beta, s.tof_fwhm, s.tof_eta, s.tof_kappa,
                                two_sin, value);
      return value;
    }
    default:
      Stop_Warning_Box(" Illegal profile function request", 1);
      return 0.0f;
  }
}

float Gauss_Asymmetry_Terms(float z, float& Fa, float& Fb) {
  const float e = std::exp(-z * z);
  Fa = 2.0f * z * e;
  Fb = Fa * (4.0f * z * z - 3.0f);
  return e;
}

void Tripled_PV_Derivatives(int t, int selector, float& out) {
  const Profile_State_Type& s = Profile_State;
  const float eta = Job.Patterns(t).Phase(s.phase).Cur_Shape1;
  const float h = s.fwhm;
  const float u0 = s.delta / h, up = (s.delta + s.d3) / h, dn = (s.delta - s.d3) / h;
  const float q0 = u0 * u0, qp = up * up, qm = dn * dn;
  switch (selector) {
    case 1:
      out = s.x3 * Pseudo_Voigt_Eta_Slope(qp) + (1.0f - s.x3 - s.y3) * Pseudo_Voigt_Eta_Slope(q0) +
            s.y3 * Pseudo_Voigt_Eta_Slope(qm);
      break;
    // The centre term is subtracted because raising X lowers the central weight 1 - X - Y by the
    // same amount.
    case 2: out = Pseudo_Voigt_Shape(eta, qp) - Pseudo_Voigt_Shape(eta, q0); break;
    case 3: out = Pseudo_Voigt_Shape(eta, qm) - Pseudo_Voigt_Shape(eta, q0); break;
    case 4:
      // Pseudo_Voigt_Slope is -d/dq. Through q, D moves the two satellites in opposite directions,
      // hence the opposite signs.
      out = 2.0f * (-s.x3 * up * Pseudo_Voigt_Slope(eta, qp) + s.y3 * dn * Pseudo_Voigt_Slope(eta, qm)) / h;
      break;
    default: break;
  }
}

float Quadratic_Form_Sigma(const korv::Array2<float>& M, const korv::Vec<float, 6>& v, float f) {
  float sum = 0.0f;
  for (int i = 1; i <= 6; ++i) {
    sum += M(i, i) * v(i) * v(i);
    // Each off-diagonal pair is counted twice from the upper triangle alone, so the lower one need
    // not be filled.
    for (int j = i + 1; j <= 6; ++j) sum += 2.0f * M(i, j) * v(i) * v(j);
  }
  return std::sqrt(std::max(0.0f, sum) * f);
}

}  // namespace refine
