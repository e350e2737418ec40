// korv_powderprofiles_finger: constant-wavelength powder peak shapes.
//
// Normalised Gaussian, Lorentzian and pseudo-Voigt peaks with their analytic
// derivatives, and the pseudo-Voigt convoluted with the axial-divergence
// asymmetry of L. W. Finger, D. E. Cox and A. P. Jephcoat, J. Appl. Cryst. 27
// (1994) 892-900, the mean being taken by Gauss-Legendre quadrature.
//
// Angles 2theta, 2theta0 and the full width gamma are in degrees; the
// asymmetry parameters are dimensionless ratios to the detector distance;
// eta is the Lorentzian fraction.  Single precision throughout except where
// a comment says double.
//
// Module state: the quadrature tables (made on demand after init_prof_val) and the
// asymmetry set-ups of recent peaks (a fixed cache of 512, shared by prof_val
// and calc_pseudo_voigt, so that overlapping peaks evaluated point by point
// are set up once each).  The state is
// process-global and unguarded: call the module from one thread, except
// prof_val_peak, which reads only what its caller keeps.  The module
// reports nothing: degenerate inputs give the values stated below.
#pragma once

#include <vector>

#include "korv_arrays.h"

namespace korv {

// True once init_prof_val has filled the quadrature tables.
extern bool Prof_Val_Tables_Set;

// Normalised Gaussian of full width gamma at x about x0: g, dg/dx0 and
// dg/dgamma.  Value and derivatives are 0 beyond 6 widths from x0.
void gaussian(float x, float x0, float gamma, float& dgdt, float& dgdg, float& gauss);

// Normalised Lorentzian of full width gamma at x about x0 (no cut-off).
void lorentzian(float x, float x0, float gamma, float& dldt, float& dldg, float& lorentz);

// Pseudo-Voigt (1 - eta) G + eta L with its derivatives with respect to x0,
// gamma and eta.  Note that eta comes before gamma.
void psvoigtian(float x, float x0, float eta, float gamma, float& dprdt, float& dprdg, float& dprde, float& psvoigt);

// Integral term of the axial-divergence weight from 2psi (both angles in
// radians): pi/2 - dfunc_int(2psi, 2theta0) is the integral of
// 1/(h |cos 2phi|) d2phi from 2psi to 2theta0, h the reduced axial height.
float dfunc_int(float twopsi, float twoth0);

// (ln|1 + sin 2psi| - ln|sin 2psi - 1|)/4, 2psi in radians: half the integral
// of sec from 0 to 2psi.
float extra_int(float twopsi);

// Sets Prof_Val_Tables_Set: from then on each Gauss-Legendre rule is made
// the first time a set-up or a caller of the tables needs it (once, whichever
// thread asks first), so that a job pays only for the orders its peaks take.
void init_prof_val();

// Profile value at twoth of a peak at twoth0 with its derivatives with
// respect to twoth0, gamma, eta and the two asymmetry arguments.  With
// use_asym false, or twoth0 within 0.4 degrees of 90, or both half-parameters
// below 1.0e-6, the plain pseudo-Voigt (asymmetry derivatives 0).  With
// use_hps the asymmetry arguments are S + D and D - S; otherwise S and D
// (with asym2 below 1.0e-6 both halves of asym1).  The asymmetric profile is
// the pseudo-Voigt averaged over the angles that axial divergence reaches,
// by Gauss-Legendre quadrature in the square root of the offset from
// 2theta0 (which takes away the weight's singularity there), on the two
// parts of the range either side of the inflection, each of an order that
// grows with its span against gamma (2 to 496 points); a range below 1e-5
// of gamma gives the plain pseudo-Voigt.  The derivative
// with respect to twoth0 is that of the rigid shift (the weights are not
// differentiated); those with respect to S and D differentiate the quadrature
// sums at fixed nodes.  When only one of S and D vanishes the weight is the
// limit for that height going to zero; when |S - D| exceeds |tan 2theta0|
// the range reaches 0 (180) degrees with the weight 2 min(S, D)/(h |cos|)
// throughout, whose shape depends on neither.  Before init_prof_val every
// asymmetric value is 0.
void prof_val(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0, float& dprdt, float& dprdg,
              float& dprde, float& dprds, float& dprdd, float& profval, bool use_asym, bool use_hps);

// The axial-divergence set-up of one peak, kept by the caller (one per
// reflection, made once per cycle) instead of the module's cache, so that
// points may be evaluated in any order and from several threads at once.
// Its expanded nodes lie in a pool of the caller's (Axial_Nodes) from
// index first on.
struct Axial_Peak {
  bool symmetric = true;  // the plain pseudo-Voigt (no asymmetry applied)
  bool halves = false;    // the arguments were the halves S + D, D - S
  bool degenerate = false, small_is_s = false, min_clamped = false;
  int order = 0;                  // quadrature order (both parts)
  int first = 0;                  // first node in the pool (0-based)
  int nodes = 0, count = 0;       // nodes, and nodes padded to whole blocks
  float s = 0.0f, d = 0.0f;       // half-parameters used
  float twophi_min = 0.0f, twophi_infl = 0.0f;  // degrees
  float sum_w = 0.0f, sum_ws = 0.0f, sum_wd = 0.0f;
  float weight_rad = 0.0f;  // radians of 2phi per unit of the weights' variable (0: no nodes)
  float edge_factor = 0.0f;
};
struct Axial_Nodes {
  std::vector<float> off, ww, ws, wd;  // offset from 2theta0, weights of the value, of d/dS, of d/dD
};

// Number of pool entries the set-up of a peak of full width gamma takes:
// its quadrature order rounded up to whole blocks of 8, 0 when its profile
// is the symmetric one (by the rules of prof_val).
int axial_peak_nodes(float twoth0, float asym1, float asym2, bool use_asym, bool use_hps, float gamma);

// Sets a up for the peak (arguments as prof_val's), its nodes at pool
// positions first on: the set-up prof_val makes, with the same order and
// nodes.  The pool must hold first + axial_peak_nodes(...) entries in each
// array, else the set-up gives the value 0.  Needs init_prof_val.
void set_up_axial_peak(Axial_Peak& a, Axial_Nodes& pool, int first, float twoth0, float asym1, float asym2,
                       bool use_asym, bool use_hps, float gamma);

// prof_val from a set-up of set_up_axial_peak: the value and derivatives
// of prof_val to the rounding of its sums (the Gaussian part is taken to 3.2
// widths of each node, where it is 5e-13 of its height; prof_val takes it to
// 6, and so does this with full_tails: then the sums are prof_val's, bit for
// bit, for a set-up of the same arguments).  Reads a and the pool only, so
// that it may be called from several threads at once.
void prof_val_peak(const Axial_Peak& a, const Axial_Nodes& pool, float eta, float gamma, float twoth, float twoth0,
                   float& dprdt, float& dprdg, float& dprde, float& dprds, float& dprdd, float& profval,
                   bool full_tails = false);

// Profile values y(i) at x(i), i = 1..size of x, of a peak at twoth0 (no
// derivatives), the asymmetric shape of prof_val with asym1, asym2 read as S
// and D, or for |asym2| below 1.0e-5 as both halves of asym1; symmetric when
// |asym1| + |asym2| < 1.0e-5.  Writes at most y.size() values and returns
// the number written (less than x.size() only when y is too short).
int calc_pseudo_voigt(const Array1<float>& x, Array1<float>& y, float twoth0, float eta, float gamma, float asym1,
                      float asym2);

// The tabulated quadrature: 14 orders (6 ... 1000) with, for order k, the
// n/2 positive abscissae of the n-point Gauss-Legendre rule on [-1, 1] in
// ascending order and their weights at positions start(k)+1 .. start(k)+n/2.
const Array1<int>& prof_val_orders();
const Array1<int>& prof_val_starts();
const Array1<float>& prof_val_nodes();
const Array1<float>& prof_val_weights();

// Full n-point Gauss-Legendre rule on [-1, 1] in double precision (n >= 1):
// x(1..n) ascending, w(1..n); the rule of gauss_legendre.
void prof_val_gauss_legendre(int n, Array1<double>& x, Array1<double>& w);

// Quadrature order of the asymmetry set-up of the last asymmetric peak
// evaluated (0 while there is none); for inspection.
int prof_val_memo_order();

// The node loops run eight lanes wide on x86-64 processors with AVX2, else
// four.  wanted = false keeps them at four (for tests and timing); returns
// whether the wide loops are in use.
bool prof_val_wide_loops(bool wanted);

}  // namespace korv
