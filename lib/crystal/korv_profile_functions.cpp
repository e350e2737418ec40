/*
 * Evaluates peak shapes and their analytic derivatives in single precision. The Gaussian and
 * Lorentzian rest on small helpers that take the value already computed and build the slopes from
 * it. The simplest value functions call those helpers directly, while the others call their
 * derivative twin with the default null dpar, so value and slopes share one formula. The
 * Thompson-Cox-Hastings shape first turns its two widths into a total width and a mixing, calls
 * the pseudo-Voigt with them, then carries the derivatives back to the two widths by the chain
 * rule.
 */
#include "korv_profile_functions.h"

#include <algorithm>
#include <cmath>

namespace korv {

namespace {

constexpr float Four_Ln2 = 2.7725887f;    // 4 ln 2
constexpr float G_Norm = 0.93943727f;     // 2 sqrt(ln 2 / pi)
constexpr float L_Norm = 0.63661975f;     // 2 / pi
constexpr float Split_A = 2.128934f;      // sqrt(pi / ln 2)
// Split_A + Split_B is pi, so the area factor runs from the pure Gaussian case at eta = 0 to the
// pure Lorentzian case at eta = 1.
constexpr float Split_B = 1.0126586f;     // pi - sqrt(pi / ln 2)
constexpr float Split_B4 = 0.25316465f;   // Split_B / 4

// At x = h / 2 the exponent is -ln 2, so the value is half the peak and h is the full width at
// half maximum.
float gauss(float x, float h) { return (G_Norm / h) * std::exp(-Four_Ln2 * x * x / (h * h)); }
float lorentz(float x, float h) { return (L_Norm / h) / (1.0f + 4.0f * x * x / (h * h)); }
// dG/dx, dG/dH
void gauss_d(float x, float h, float g, float& dx, float& dh) {
  const float c = Four_Ln2 / (h * h);
  dx = -2.0f * c * x * g;
  dh = (2.0f * c * x * x - 1.0f) * g / h;
}
// dL/dx, dL/dH
void lorentz_d(float x, float h, float l, float& dx, float& dh) {
  // l / b equals 1 / (1 + c x^2), so the squared denominator of the derivative comes from l
  // itself.
  const float b = L_Norm / h, c = 4.0f / (h * h);
  dx = -2.0f * c * x * l * l / b;
  dh = (2.0f * c * x * x * l / b - 1.0f) * l / h;
}

}  // namespace

// One width may be zero, but not both, since q divides by h.
void TCH_Width_And_Mixing(float hg, float hl, float& h, float& eta) {
  // Thompson, Cox & Hastings (1987): the total width as the fifth root of a
  // polynomial in HG and HL, the mixing as a cubic in q = HL / H.
  const float s = std::pow(hg, 5.0f) + 2.69269f * std::pow(hg, 4.0f) * hl + 2.42843f * std::pow(hg, 3.0f) * hl * hl +
                  4.47163f * hg * hg * std::pow(hl, 3.0f) + 0.07842f * hg * std::pow(hl, 4.0f) + std::pow(hl, 5.0f);
  h = std::pow(std::fabs(s), 0.2f);
  const float q = hl / h;
  // With hl = 0 the cubic is 0 and eta becomes the floor 1e-6; with hg = 0, q is 1 and the
  // coefficients add up to 1.
  eta = std::max(1.0e-6f, 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q);
}

float Back_To_Back_Exp_Value(float x, const Vec<float, 2>& par) { return Back_To_Back_Exp_Derivs(x, par); }
float Exponential_Value(float x, const Vec<float, 1>& par) { return Exponential_Derivs(x, par); }
float Gaussian_Value(float x, const Vec<float, 1>& par) { return gauss(x, par(1)); }
float Hat_Value(float x, const Vec<float, 1>& par) { return Hat_Derivs(x, par); }
float Ikeda_Carpenter_Value(float x, const Vec<float, 3>& par) { return Ikeda_Carpenter_Derivs(x, par); }
float Lorentzian_Value(float x, const Vec<float, 1>& par) { return lorentz(x, par(1)); }
float Split_Pseudo_Voigt_Value(float x, const Vec<float, 4>& par) { return Split_Pseudo_Voigt_Derivs(x, par); }
float TCH_Pseudo_Voigt_Value(float x, const Vec<float, 2>& par) { return TCH_Pseudo_Voigt_Derivs(x, par); }

float Back_To_Back_Exp_Derivs(float x, const Vec<float, 2>& par, Vec<float, 3>* dpar) {
  const float a = par(1), b = par(2);
  const float c = 0.5f * a * b / (a + b);
  // e / a^2 and e / b^2 are the logarithmic derivatives of c with respect to a and b, which the
  // parameter slopes below use.
  const float e = a * b / (a + b);
  // Both branches meet at c when x = 0. Their areas c / a and c / b add to 1/2: for a = 3 and b =
  // 1.5, c is 0.5 and the sum is 1/6 + 1/3.
  const float v = x < 0.0f ? c * std::exp(a * x) : c * std::exp(-b * x);
  if (dpar != nullptr) {
    if (x < 0.0f)
      *dpar = {a * v, v * (e / (a * a) + x), v * e / (b * b)};
    else
      *dpar = {-b * v, v * e / (a * a), v * (e / (b * b) - x)};
  }
  return v;
}

float Exponential_Derivs(float x, const Vec<float, 1>& par, Vec<float, 2>* dpar) {
  const float a = par(1);
  // x = 0 belongs to the decay, so the value there is a and not 0.
  if (x < 0.0f) {
    if (dpar != nullptr) *dpar = {0.0f, 0.0f};
    return 0.0f;
  }
  const float v = a * std::exp(-a * x);
  if (dpar != nullptr) *dpar = {-a * v, v * (1.0f / a - x)};
  return v;
}

float Gaussian_Derivs(float x, const Vec<float, 1>& par, Vec<float, 2>* dpar) {
  const float h = par(1), v = gauss(x, h);
  if (dpar != nullptr) gauss_d(x, h, v, (*dpar)(1), (*dpar)(2));
  return v;
}

float Hat_Derivs(float x, const Vec<float, 1>& par, Vec<float, 2>* dpar) {
  const float h = par(1);
  // Both edges count as inside. The slope in x is given as zero throughout, so the jumps at the
  // edges do not appear in dpar.
  if (x < -0.5f * h || x > 0.5f * h) {
    if (dpar != nullptr) *dpar = {0.0f, 0.0f};
    return 0.0f;
  }
  if (dpar != nullptr) *dpar = {0.0f, -1.0f / (h * h)};
  return 1.0f / h;
}

float Ikeda_Carpenter_Derivs(float x, const Vec<float, 3>& par, Vec<float, 4>* dpar) {
  const float a = par(1), b = par(2), r = par(3);
  if (x < 0.0f) {
    if (dpar != nullptr) *dpar = {0.0f, 0.0f, 0.0f, 0.0f};
    return 0.0f;
  }
  // S. Ikeda & J. M. Carpenter, Nucl. Instrum. Methods A239 (1985) 536:
  // the slowing-down term and the storage term of a moderated pulse.
  const float k = 0.5f * a * a * a;
  // d is cubed and divided by below, hence the need for a and b to differ.
  const float d = a - b;
  // m holds the first three terms of the series of exp(d x). As l = g exp(d x), o starts at the
  // order (d x)^3 / 6, which balances the division by d^3.
  const float m = 1.0f + d * x + 0.5f * d * d * x * x;
  const float g = std::exp(-a * x), l = std::exp(-b * x);
  const float rd = 1.0f / (d * d * d);
  const float t = 2.0f * r * b * rd;
  const float o = l - m * g;
  const float v = k * ((1.0f - r) * x * x * g + t * o);
  if (dpar != nullptr) {
    // A links the derivatives of m: dm/dx = d A and dm/da = x A.
    const float A = 1.0f + d * x;
    (*dpar)(1) = k * ((2.0f * x - a * x * x) * (1.0f - r) * g + ((a * m - d * A) * g - b * l) * t);
    (*dpar)(2) = 3.0f * v / a + k * (t * (g * x * (m - A) - 3.0f * o / d) - (1.0f - r) * x * x * x * g);
    (*dpar)(3) = 2.0f * r * k * rd * (b * (A * x * g - x * l) + (1.0f + 3.0f * b / d) * o);
    (*dpar)(4) = k * (2.0f * b * rd * o - x * x * g);
  }
  return v;
}

float Lorentzian_Derivs(float x, const Vec<float, 1>& par, Vec<float, 2>* dpar) {
  const float h = par(1), v = lorentz(x, h);
  if (dpar != nullptr) lorentz_d(x, h, v, (*dpar)(1), (*dpar)(2));
  return v;
}

float Pseudo_Voigt_Derivs(float x, const Vec<float, 2>& par, Vec<float, 3>* dpar) {
  const float h = par(1), eta = par(2);
  const float g = gauss(x, h), l = lorentz(x, h);
  const float v = (1.0f - eta) * g + eta * l;
  if (dpar != nullptr) {
    float gx, gh, lx, lh;
    gauss_d(x, h, g, gx, gh);
    lorentz_d(x, h, l, lx, lh);
    *dpar = {(1.0f - eta) * gx + eta * lx, (1.0f - eta) * gh + eta * lh, l - g};
  }
  return v;
}

// The side of x picks the width and mixing, but both sides share the norm n. At x = 0, g and o are
// 1, so either side gives 1 / n and the peak is continuous. For widths 0.5 and 0.2 with mixings
// 0.7 and 0.2, n is about 0.4713 and the peak about 2.122.
float Split_Pseudo_Voigt_Derivs(float x, const Vec<float, 4>& par, Vec<float, 5>* dpar) {
  const float h1 = par(1), h2 = par(2), e1 = par(3), e2 = par(4);
  const bool left = x < 0.0f;
  const float h = left ? h1 : h2, eta = left ? e1 : e2;
  // unit area over both halves: each half of width H and mixing eta has the
  // area H (sqrt(pi/ln 2)(1 - eta) + pi eta) / 4
  const float n = 0.25f * (h1 * (Split_A + Split_B * e1) + h2 * (Split_A + Split_B * e2));
  // g and o have unit height, unlike gauss and lorentz; the whole normalisation is in n.
  const float g = std::exp(-Four_Ln2 * x * x / (h * h));
  const float o = 1.0f / (1.0f + 4.0f * x * x / (h * h));
  const float v = ((1.0f - eta) * g + eta * o) / n;
  if (dpar != nullptr) {
    // w1 and w2 are the derivatives of n with respect to h1 and h2. Because n depends on both
    // sides, a parameter of the far side still has a non-zero derivative through the -v w / n
    // term.
    const float w1 = 0.25f * (Split_A + Split_B * e1), w2 = 0.25f * (Split_A + Split_B * e2);
    const float dx = (-(1.0f - eta) * 2.0f * (Four_Ln2 / (h * h)) * x * g - eta * (8.0f * x / (h * h)) * o * o) / n;
    const float dh_side =
        ((1.0f - eta) * g * 2.0f * Four_Ln2 * x * x / (h * h * h) + eta * o * o * 8.0f * x * x / (h * h * h)) / n;
    const float de_side = (o - g) / n;
    (*dpar)(1) = dx;
    (*dpar)(2) = (left ? dh_side : 0.0f) - v * w1 / n;
    (*dpar)(3) = (left ? 0.0f : dh_side) - v * w2 / n;
    (*dpar)(4) = (left ? de_side : 0.0f) - v * Split_B4 * h1 / n;
    (*dpar)(5) = (left ? 0.0f : de_side) - v * Split_B4 * h2 / n;
  }
  return v;
}

float TCH_Pseudo_Voigt_Derivs(float x, const Vec<float, 2>& par, Vec<float, 3>* dpar) {
  const float hg = par(1), hl = par(2);
  float h = 0.0f, eta = 0.0f;
  TCH_Width_And_Mixing(hg, hl, h, eta);
  Vec<float, 3> pv{};
  // pv receives the slopes in x, h and eta, and is requested only when the caller wants
  // derivatives.
  const float v = Pseudo_Voigt_Derivs(x, {h, eta}, dpar != nullptr ? &pv : nullptr);
  if (dpar != nullptr) {
    const float q = hl / h;
    // h is s to the power 1/5, so its derivative is that of s divided by 5 h^4. The coefficients
    // below are those of s times their exponents, such as 2 x 2.42843 = 4.85686.
    const float h4 = 5.0f * std::pow(h, 4.0f);
    // dH/dHG and dH/dHL of the fifth-root polynomial
    const float dhg = (5.0f * std::pow(hg, 4.0f) + 10.77076f * std::pow(hg, 3.0f) * hl + 7.2852902f * hg * hg * hl * hl +
                       8.94326f * hg * std::pow(hl, 3.0f) + 0.07842f * std::pow(hl, 4.0f)) / h4;
    const float dhl = (2.69269f * std::pow(hg, 4.0f) + 4.85686f * std::pow(hg, 3.0f) * hl +
                       13.41489f * hg * hg * hl * hl + 0.31368f * hg * std::pow(hl, 3.0f) + 5.0f * std::pow(hl, 4.0f)) / h4;
    // d eta / dq (the floor of eta aside)
    const float deq = 1.36603f - 0.95438f * q + 0.33348f * q * q;
    // q = hl / h changes with hg only through h, giving -(q / h) dhg, but with hl also directly,
    // giving (1 - q dhl) / h.
    const float lg = pv(3);  // L - G
    (*dpar)(1) = pv(1);
    (*dpar)(2) = dhg * (pv(2) - (q / h) * deq * lg);
    (*dpar)(3) = pv(2) * dhl + (1.0f / h) * (1.0f - q * dhl) * deq * lg;
  }
  return v;
}

}  // namespace korv
