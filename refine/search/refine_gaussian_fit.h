// Fit of a tabulated scattering factor by a sum of Gaussians plus a
// constant, f(s) = sum_k a_k exp(-b_k s^2) + c, s = sin(theta)/lambda
// (the analytic form of International Tables C, 6.1.1.4), by least squares
// with the Davidon-Fletcher-Powell variable-metric method (Fletcher &
// Powell, Comput. J. 6 (1963) 163), three iterations from a fixed start.
//
// The parameter vector P(1..10) holds a1 b1 a2 b2 a3 b3 a4 b4 c and the
// exponent of c taken as a fifth Gaussian (held at 0).  With n table points
// m = min(n, 9) parameters are free and K = (m + 1) / 2 terms summed.
#pragma once

#include "korv_arrays.h"

namespace refine {

inline constexpr int Gaussian_Fit_Max_Points = 60;
inline constexpr int Gaussian_Fit_Params = 10;

// The points of the last fit and its parameter vector.
struct Gaussian_Fit_State_Type {
  int n = 0;
  korv::Array1<float> s2 = korv::Array1<float>(Gaussian_Fit_Max_Points, 0.0f);
  korv::Array1<float> f = korv::Array1<float>(Gaussian_Fit_Max_Points, 0.0f);
  korv::Array1<float> P = korv::Array1<float>(Gaussian_Fit_Params, 0.0f);
  int iterations_done = 0;  // iterations of the last minimisation that moved x
};
extern Gaussian_Fit_State_Type Gaussian_Fit_State;

// Sets the points (s_i, f_i), i = 1..npoints (at most 60, fewer ignored),
// fits them and writes record(1..10): a1 b1 .. a4 b4, c, f(0).  Other words
// of record keep their values.  A second amplitude within 1e-10 of zero is
// stored as -1e-6.  No non-finite number is written.
void Fit_Gaussians_To_Table(const korv::Array1<float>& s, const korv::Array1<float>& f, int npoints,
                            korv::Array1<float>& record);

// The species' own table of pattern p (Species_Table_S against the first
// words of Species_Coeff), fitted over its first npoints points; the result
// goes into words 1..10 of the species' coefficient record of the pattern.
// False when species or pattern is outside the tables or npoints outside
// 1..60.
bool Fit_Scattering_Gaussians(int species, int npoints, int pattern);

// Sum of squared residuals over the points of the state (0 without points).
void Gaussian_Fit_Cost(const korv::Array1<float>& x, float& cost);
// Its gradient with respect to x(1..10); components m + 1 .. 10 are 0.
void Gaussian_Fit_Gradient(const korv::Array1<float>& x, korv::Array1<float>& grad);

// DFP minimisation of the fit's cost over x(1..n), exactly `iterations`
// steps, each with a cubic interpolation along the search direction
// (Davidon, AEC R&D Report ANL-5990, 1959).  0 iterations: nothing
// evaluated; fewer: the start point evaluated only.  A step that would need
// a zero slope, a negative radicand, a zero denominator or a zero update
// ends the iterations at the last finite point.
void Variable_Metric_Minimize(korv::Array1<float>& x, int iterations, int n);

}  // namespace refine
