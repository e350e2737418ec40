// korv_tof_profiles: peak shapes of time-of-flight neutron powder patterns and
// the special functions they need.
//
//   tof_jorgensen            back-to-back exponentials (rise alpha, decay beta)
//                            convoluted with a Gaussian of variance sigma^2
//   tof_jorgensen_vondreele  the same exponentials convoluted with a
//                            pseudo-Voigt of one full width H, mixed by eta
//   tof_ikeda_carpenter      Ikeda-Carpenter moderator pulse convoluted with
//                            the same pseudo-Voigt
//   derfcc, erfcc            complementary error function; derfccp, erfccp
//                            its derivative; derfcx the scaled erfc
//   expi_e1                  exp(z) E1(z) of a complex argument
//
// The shapes take and return single-precision reals and compute in double
// precision; dt is the time offset of the point from the peak position, in
// the time unit of 1/alpha, 1/beta, sigma and H.  Nothing here reports
// errors.  Module state: TOF_Lorentzian_Active, and the set-up of the last
// Ikeda-Carpenter peak (reused while its parameters stay the same), so the
// module is called from one thread.
#pragma once

#include <complex>
#include <span>

namespace korv {

// Derivatives of a shape with respect to its parameters.  A routine writes
// only the fields of its own parameters; the others keep their contents.
struct Deriv_TOF_Type {
  float alfa = 0.0f;   // alpha
  float beta = 0.0f;   // beta
  float dt = 0.0f;     // time offset
  float sigma = 0.0f;  // Gaussian variance sigma^2
  float gamma = 0.0f;  // full width at half maximum H
  float eta = 0.0f;    // Lorentzian fraction (pseudo-Voigt shapes)
  float kappa = 0.0f;  // kappa (Ikeda-Carpenter)
};

// The pseudo-Voigt shapes add their Lorentzian part only while this is true;
// the caller sets it before the calls.  Initially false.
extern bool TOF_Lorentzian_Active;

// erfc(x) by the Chebyshev-fitted approximation t exp(-x^2 + P(t)),
// t = 1/(1 + |x|/2), fractional error below 1.2e-7 on the whole real line.
// erfcc evaluates the same formula in single precision.
double derfcc(double x);
float erfcc(float x);

// d erfc / dx = -(2/sqrt(pi)) exp(-x^2).
double derfccp(double x);
float erfccp(float x);

// Scaled complementary error function exp(x^2) erfc(x), finite for every
// x >= 0 (about 1/(x sqrt(pi)) for large x), relative error near 1e-15.
// For x < 0 it is 2 exp(x^2) - derfcx(-x), which overflows below -26.6.
double derfcx(double x);

// exp(z) E1(z), principal branch (cut along the negative real axis, taken
// from above on the axis); (1e300, 0) at z = 0.  The power series for
// |z| <= 10, or |z| < 20 with Re z <= 0, which loses about e^(|z| + Re z)
// times the rounding (5e-8 at z = 10); elsewhere the continued fraction of
// 120 levels, within 1e-12 on the right half-plane and 1e-6 near the
// negative real axis.
std::complex<double> expi_e1(std::complex<double> z);

// Back-to-back exponentials convoluted with a Gaussian of variance sigma
// (sigma^2 of the literature).  Writes alfa, beta, dt, sigma and gamma of
// deriv when it is given (all 0 when the value is at or below 1e-30).
void tof_jorgensen(float dt, float alfa, float beta, float sigma, float& tof_theta,
                   Deriv_TOF_Type* deriv = nullptr);

// Back-to-back exponentials convoluted with a pseudo-Voigt of full width
// gamma (H) and Lorentzian fraction eta.  Writes alfa, beta, dt, sigma,
// gamma and eta of deriv.
void tof_jorgensen_vondreele(float dt, float alfa, float beta, float gamma, float eta, float& tof_theta,
                             Deriv_TOF_Type* deriv = nullptr);

// Ikeda-Carpenter pulse (fast decay alfa, slow decay beta, mixing fraction
// R = exp(-81.799 / (kappa lambda^2)), lambda = lambda1 * lambda2 in
// angstrom) convoluted with the pseudo-Voigt of full width gamma and
// Lorentzian fraction eta.  Writes every field of deriv.  Where beta meets
// one of the decay constants alpha, 0.95 alpha or 1.05 alpha the closed form
// has removable poles; there the value and derivatives are the limit.
void tof_ikeda_carpenter(float dt, float lambda1, float alfa, float beta, float gamma, float eta, float kappa,
                         float lambda2, float& tof_theta, Deriv_TOF_Type* deriv = nullptr);

// Values of one peak at many time offsets: values(i) of the point dt(i), as
// the single-point routines give them, for the first min(dt.size(),
// values.size()) points (the number written is returned).  The peak's
// set-up is done once; nothing is allocated.
int tof_jorgensen_values(float alfa, float beta, float sigma, std::span<const float> dt, std::span<float> values);
int tof_jorgensen_vondreele_values(float alfa, float beta, float gamma, float eta, std::span<const float> dt,
                                   std::span<float> values);
int tof_ikeda_carpenter_values(float lambda1, float alfa, float beta, float gamma, float eta, float kappa,
                               float lambda2, std::span<const float> dt, std::span<float> values);

}  // namespace korv
