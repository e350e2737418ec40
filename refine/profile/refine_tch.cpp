/*
 * Combines a Gaussian and a Lorentzian FWHM into one width and mixing parameter, differentiates
 * that relation, evaluates pseudo-Voigt curves and converts back to two widths. The private
 * helpers serve both the mode-driven routine and the separate functions, so the two routes agree.
 * Derivatives take H as input, so a width evaluation for the same HG and HL must come first.
 */
#include "refine_tch.h"

#include <cmath>

namespace refine {

namespace {

// Returns H to the fifth power: widths 1 and 1 give 11.67117, whose fifth root is 1.63464.
inline float tch_sum(float HG, float HL) {
  const float g2 = HG * HG, l2 = HL * HL;
  return g2 * g2 * HG + 2.69269f * g2 * g2 * HL + 2.42843f * g2 * HG * l2 + 4.47163f * g2 * l2 * HL +
         0.07842f * HG * l2 * l2 + l2 * l2 * HL;
}

inline float tch_eta(float Q) {
  const float e = Q * (1.36603f + Q * (-0.47719f + Q * 0.11116f));
  return e < 1.0e-6f ? 1.0e-6f : e;
}

inline void tch_dh(float HG, float HL, float H, float& dg, float& dl) {
  const float h2 = H * H;
  // From H = S^0.2 follows dH = 0.2 dS / H^4, so H must not be zero; each coefficient below is the
  // one in tch_sum times its exponent, as 4 * 2.69269 = 10.77076.
  const float F = 0.2f / (h2 * h2);
  const float g2 = HG * HG, l2 = HL * HL;
  dg = F * (5.0f * g2 * g2 + 10.77076f * g2 * HG * HL + 7.2852902f * g2 * l2 + 8.94326f * HG * l2 * HL +
            0.07842f * l2 * l2);
  dl = F * (2.69269f * g2 * g2 + 4.85686f * g2 * HG * HL + 13.41489f * g2 * l2 + 0.31368f * HG * l2 * HL +
            5.0f * l2 * l2);
}

inline float eta_slope(float Q) { return 1.36603f - 0.95438f * Q + 0.33348f * Q * Q; }

constexpr float k_ln2x4 = 2.7725887f;    // 4 ln 2
constexpr float k_gnorm = 0.93943727f;   // 2 sqrt(ln 2 / pi)
constexpr float k_lnorm = 0.63661975f;   // 2 / pi

}  // namespace

void TCH_Width_Terms(int mode, float HG, float HL, float& H, float& Q, float* eta, float* dH_dHG, float* dH_dHL,
                     float* deta_dQ) {
  switch (mode) {
    case 0:
      H = std::pow(std::fabs(tch_sum(HG, HL)), 0.2f);
      // At least one width must be nonzero, or this is 0/0.
      Q = HL / H;
      if (eta) *eta = tch_eta(Q);
      break;
    case 1:
      if (dH_dHG && dH_dHL) tch_dh(HG, HL, H, *dH_dHG, *dH_dHL);
      break;
    case 2:
      if (deta_dQ) *deta_dQ = eta_slope(Q);
      break;
    default:
      break;
  }
}

void TCH_FWHM_Eta(float HG, float HL, float& H, float& eta) {
  H = std::pow(tch_sum(HG, HL), 0.2f);
  eta = tch_eta(HL / H);
}

void TCH_Derivatives(float HG, float HL, float H, float& dH_dHG, float& dH_dHL, float& deta_dHG, float& deta_dHL) {
  tch_dh(HG, HL, H, dH_dHG, dH_dHL);
  const float Q = HL / H;
  const float e = eta_slope(Q);
  // Chain rule through Q = HL/H: HG acts only through H, while HL also acts directly, hence the 1
  // in the next line.
  deta_dHG = -e * Q * dH_dHG / H;
  deta_dHL = e * (1.0f - Q * dH_dHL) / H;
}

float Pseudo_Voigt_Shape(float eta, float x) {
  return (1.0f - eta) * k_gnorm * std::exp(-k_ln2x4 * x) + eta * k_lnorm / (1.0f + 4.0f * x);
}

float Pseudo_Voigt_Slope(float eta, float x) {
  const float d = 1.0f + 4.0f * x;
  // The factors come from differentiating the shape: 2.546479 is 4 * 2/pi and 2.6046731 is k_ln2x4
  // * k_gnorm.
  return 2.546479f * eta / (d * d) + (1.0f - eta) * 2.6046731f * std::exp(-k_ln2x4 * x);
}

float Pseudo_Voigt_Eta_Slope(float x) { return k_lnorm / (1.0f + 4.0f * x) - k_gnorm * std::exp(-k_ln2x4 * x); }

float Pseudo_Voigt_Unit_Peak(float eta, float x) {
  return (1.0f - eta) * std::exp(-k_ln2x4 * x) + eta / (1.0f + 4.0f * x);
}

float Pseudo_Voigt_Unit_Eta_Slope(float x) { return 1.0f / (1.0f + 4.0f * x) - std::exp(-k_ln2x4 * x); }

void Voigt_Widths_From_PV(float H, float eta, float& HG, float& HL) {
  // phi is FWHM over integral breadth, from 2/pi = 0.6366 (Lorentzian) to 0.9394 (Gaussian).
  const float phi = 2.0f * (eta / 3.1415927f + (1.0f - eta) / 2.1289341f);
  const float beta = H / phi;
  const float r = phi - 0.63661975f;
  // An eta above 1 pushes phi below the Lorentzian limit, where the square root below would be
  // NaN.
  if (r < 0.0f) {
    HG = 2.0f * beta / 2.1289341f;
    HL = 0.0f;
    return;
  }
  const float bg = beta * (0.642f + 1.4187f * std::sqrt(r) - 2.2043f * phi + 1.8706f * phi * phi);
  const float bl = beta * (2.0207f - 0.4803f * phi - 1.7756f * phi * phi);
  HG = 2.0f * bg / 2.1289341f;
  HL = 0.63661975f * bl;
}

}  // namespace refine
