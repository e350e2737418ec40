// korv_peak_fitting: the peak models of the plotters' peak fits.
//
//   CW_Peak_Tables / CW_Build_Peak_Tables / CW_Add_Peaks
//       pseudo-Voigt peaks of Caglioti width (G. Caglioti, A. Paoletti,
//       F. P. Ricci, Nucl. Instr. 3 (1958) 223) with axial-divergence
//       asymmetry (prof_val) and an optional K-alpha doublet, with the
//       derivatives with respect to every global and per-peak parameter
//   TOF_Peak_Tables / TOF_Build_Peak_Tables / TOF_Add_Peaks
//       time-of-flight peaks: back-to-back exponentials convoluted with a
//       pseudo-Voigt (J. D. Jorgensen, R. B. Von Dreele et al., J. Appl.
//       Cryst. 18 (1985) 321), Gaussian variance
//       Sig-0 + Sig-1 d^2 + Sig-2 d^4, with the derivatives with respect to
//       every global and per-peak parameter
//   Find_Root_Brent, TCH_Width_Split
//       Brent's root finder and the split of a pseudo-Voigt (H, eta) into the
//       Gaussian and Lorentzian widths of P. Thompson, D. E. Cox and
//       J. B. Hastings, J. Appl. Cryst. 20 (1987) 79-83
//   Find_Derivative_Peaks
//       maxima and shoulders of a pattern from the first and second
//       derivatives of its spline
//
// The parameter vector of a constant-wavelength fit: 1 R (K-alpha2/K-alpha1
// ratio), 2 S_L, 3 D_L, 4..7 U V W Z, 8 Eta0, 9 X, then the background
// values, then four entries per peak: 2theta, integrated intensity, width
// shift, mixing shift.  Angles in degrees.  Single precision.
#pragma once

#include <functional>

#include "korv_arrays.h"

namespace korv {

// Per-peak quantities of the model, rebuilt from the parameter vector once
// per evaluation of the pattern.  Arrays of the peak count (1..P).
struct CW_Peak_Tables {
  int peaks = 0;
  bool doublet = false;
  float lambda_ratio = 1.0f;  // lambda2 / lambda1
  bool use_asym = false, use_hps = false;
  Array1<float> fwhm, eta, intensity1;                // H_k, eta_k, I1_k
  Array1<float> position2, eta2, fwhm2, intensity2;   // the K-alpha2 component
  Array1<float> dh_du, dh_dv, dh_dw, dh_dz;           // dH_k / dU .. dZ
  Array1<float> dh2_du, dh2_dv, dh2_dw, dh2_dz;       // dH2_k / dU .. dZ
  Array1<float> dh_dpos, dh2_dpos;                    // dH_k / d(2theta_k), dH2_k / d(2theta_k)
  Array1<float> position_factor;                      // d(2theta2)/d(2theta)
  // With it off, the position derivative is that of the profile's centre
  // alone: the width and mixing laws are held at their values.
  bool position_moves_widths = true;
  // A K-alpha1 mixing below 1e-6 is drawn at 1e-6; with it on, its slopes
  // are those at 1e-6 (so that it can come back), else 0.
  bool floored_eta_has_slope = false;
};

// Sizes the tables for p peaks (called outside the point loops).
void Size_CW_Peak_Tables(CW_Peak_Tables& t, int p);

// The tables from the vector v: first_peak is the entry of the first peak's
// position (10 + background count), the peaks follow in fours.
void CW_Build_Peak_Tables(const Array1<float>& v, int first_peak, CW_Peak_Tables& t);

// Adds the peaks at x to the returned sum; with deriv (entries 1..np) adds
// their derivatives with respect to entries 1..9 and the per-peak entries
// (the caller clears deriv and fills the background entries).  The entry of
// R is (sum of I_k P2_k - sum of the peaks)/(1 + R) with the doublet, and
// untouched without.  The position derivative follows 2theta_k through the
// width and mixing laws as well (unless position_moves_widths is off).  A
// peak contributes only within 40 of its widths.
float CW_Add_Peaks(float x, const Array1<float>& v, int first_peak, const CW_Peak_Tables& t, Array1<float>* deriv);

// The parameter vector of a time-of-flight fit: 1 alpha, 2 beta, 3 Sig-2,
// 4 Sig-1, 5 Sig-0, 6 eta, then the background values, then six entries per
// peak (five for the Gaussian variant): position (time of flight),
// integrated intensity, variance shift, alpha shift, beta shift, eta shift.
//
// Per-peak instrumental variance and its derivatives, rebuilt once per
// evaluation of the pattern; arrays of the peak count.
struct TOF_Peak_Tables {
  int peaks = 0;
  int stride = 6;          // entries per peak
  Array1<float> sigma2;    // Sig-0 + Sig-1 d^2 + Sig-2 d^4, d = position / Dtt1
  Array1<float> dsig2, dsig1, dsig0;  // d sigma2 / d Sig-2, Sig-1, Sig-0 (0 when sigma2 <= 1e-4)
  Array1<float> dsig_dpos;            // d sigma2 / d position, through d (0 as well)
  // With it off, the position's slope is that of the profile's centre alone
  // (the variance held), and the variance sum's slope is taken as for a
  // positive sum also where the width takes its absolute value.
  bool full_slopes = true;
};

// Sizes the tables for p peaks of stride entries (outside the point loops).
void Size_TOF_Peak_Tables(TOF_Peak_Tables& t, int p, int stride = 6);

// The tables from the vector v; first_peak is the entry of the first peak's
// position (7 + background count), dtt1 the d to time-of-flight factor.
void TOF_Build_Peak_Tables(const Array1<float>& v, int first_peak, float dtt1, TOF_Peak_Tables& t);

// Peak k of the pseudo-Voigt model alone at x (stride 6): 0 beyond 15
// times its reach (the width plus ln 4 over the decay rate of its side).
// The Gaussian variance passed on is |shift + sigma2|.
float TOF_Peak_Value(float x, const Array1<float>& v, int first_peak, const TOF_Peak_Tables& t, int k);

// Adds the peaks of the pseudo-Voigt model at x to the returned sum; with
// deriv (entries 1..np) adds their derivatives with respect to entries 1..6
// and the per-peak entries (the caller clears deriv and fills the
// background entries).  The variance derivatives carry the sign of
// shift + sigma2; the position derivative follows sigma2 through d.
float TOF_Add_Peaks(float x, const Array1<float>& v, int first_peak, const TOF_Peak_Tables& t, Array1<float>* deriv);

// Brent's method (R. P. Brent, Algorithms for Minimization without
// Derivatives, 1973, ch. 4): a root of f in [x1, x2] to tol, at most 100
// steps; bracketed false when f(x1) and f(x2) have the same strict sign (the
// search still runs).
float Find_Root_Brent(const std::function<float(float)>& f, float x1, float x2, float tol, bool& bracketed);

// The Thompson-Cox-Hastings residuals, with their targets (eta, H and HL).
struct TCH_Targets {
  float eta = 0.0f, fwhm = 0.0f, hl = 0.0f;
};
float TCH_Eta_Residual(const TCH_Targets& t, float r);
float TCH_FWHM_Residual(const TCH_Targets& t, float hg);

// hl = r H with eta(r) = 1.36603 r - 0.47719 r^2 + 0.11116 r^3, then hg from
// H^5 = hg^5 + 2.69269 hg^4 hl + 2.42843 hg^3 hl^2 + 4.47163 hg^2 hl^3
// + 0.07842 hg hl^4 + hl^5, both by Find_Root_Brent to 1e-6.  False (and 0
// widths) when H < 1e-6 or eta is outside [1e-6, 1].
bool TCH_Width_Split(float fwhm, float eta, float& hg, float& hl);

// Peaks of the grid (xx, yy)(1..n+1) from its smoothed first derivatives
// d1(1..n) and second derivatives g2(1..n): the zeros of d1 whose steepest
// rise minus steepest fall exceeds peak_threshold times the largest such
// swing, then the shoulders whose slope change exceeds shoulder_threshold
// times the noise of d1 around the background positions bx(1..nb).  At
// most room peaks go to (positions, intensities), ordered by position;
// returns their number.
int Find_Derivative_Peaks(const Array1<float>& xx, const Array1<float>& yy, const Array1<float>& d1,
                          const Array1<float>& g2, int n, const Array1<float>& bx, int nb, float peak_threshold,
                          float shoulder_threshold, int room, Array1<float>& positions, Array1<float>& intensities);

}  // namespace korv
