// korv_spherical_harmonics: angular and radial functions of aspherical atomic
// densities -- associated Legendre functions, real spherical harmonics in
// wave-function normalisation (from a direction or from polar angles) and in
// density normalisation up to l = 10, cubic harmonics and the harmonics each
// cubic point group allows, the Fourier-Bessel integral of a Slater-type
// radial function, spherical Bessel functions with their derivatives.
//
// Real harmonics: y_lm(+/-)(theta, phi) = N_lm P_l^m(cos theta) {cos m phi |
// sin m phi}, N_l0 = sqrt((2l+1)/(4 pi)), N_lm = sqrt((2l+1)(l-m)!/(2 pi (l+m)!)),
// P_l^m with the Condon-Shortley sign (-1)^m.  Parity p >= 1 selects the
// cosine harmonic, p < 1 the sine harmonic.  Angles are in degrees;
// directions are Cartesian and need not be unit vectors.
//
// Out-of-range indices give 0, not an error.  Module state: the error pair,
// set only by pikout_lj_cubic, and the density-normalisation table, filled
// on first use; call the module from one thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace korv {

// Error pair of the module (message of 150 characters, blank-padded).
extern bool SpHarm_Error_Flag;
extern std::string SpHarm_Error_Message;
void init_err_spher_harm();

// P_l^m(x) by the upward recurrence in l; 0 for m < 0, m > l or |x| > 1.
float Assoc_Legendre(int l, int m, float x);

// y_lm(p) at polar angles theta (from z) and phi (from x), degrees.
float Real_Spher_Harm_Ang(int l, int m, int p, float theta, float phi);

// y_lm(p) of the direction of v; 0.2820948 for l = m = 0 whatever v is, 0
// for |v|^2 <= 1e-5 otherwise.
float Real_Spher_Harm(int l, int m, int p, const Vec3f& v);

// Density-normalised harmonic d_lm(p) = c(l, m, q) y_lm(p), l, m <= 10, with
// q = 1 for p = 1, 2 for p <= 0 and p otherwise; 0 outside the table (l or m
// above 10, m < 0, m > l, p above 2).
float Real_Spher_Harm_L10(int l, int m, int p, const Vec3f& v);

// The factor c(l, m, q) = (2 - delta_l0) / integral of |y_lm| over the
// sphere (q = 1 cosine, q = 2 sine harmonic), so that the density-normalised
// harmonic integrates in absolute value to 2 (1 for l = 0).  0 for m > l,
// for (l, 0, 2) and outside l, m in 0..10, q in 1..2.  Computed once, in
// double precision, on first use.
double Spher_Harm_Density_Factor(int l, int m, int q);

// Cubic harmonic K_lj of the direction of v: a fixed combination of real
// harmonics for l = 0, 3, 4, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20; j = 1 the
// first combination, any other j the second; 0 for any other l.
float Cubic_Harmonic(int l, int j, const Vec3f& v);

// K_lj at polar angles (degrees), l <= 10.
float Cubic_Harmonic_Ang(int l, int j, float theta, float phi);

// The cubic harmonics (l, j) allowed by the point group "23", "m3", "432",
// "-43m" or "m3m" (compared whole, trailing blanks ignored): pair i in
// lj(1, i) = l, lj(2, i) = j, their number in count; printed on unit when it
// is given and >= 1.  Any other group sets the error pair and touches
// nothing.  An lj with fewer than 2 rows or too few columns gets the pairs
// that fit, count their number, and the error pair is set.
void pikout_lj_cubic(std::string_view group, Array2<int>& lj, int& count, std::optional<int> unit = std::nullopt);

// integral_0^inf r^(n+2) exp(-zeta r) j_l(k r) dr in closed form (upward
// recurrence in n from n = l - 1 and n = l); 0 unless n >= -1, l >= 0 and
// n >= l - 1.  Evaluated in double precision (l! too, so l above 12 is
// fine).
float Slater_Bessel_Integral(int n, int l, float zeta, float k);

// Spherical Bessel functions j_k(x) and derivatives j_k'(x), k = 0..nm, into
// sj(0..nm), dj(0..nm), by backward recurrence (S. Zhang and J. Jin,
// Computation of Special Functions, Wiley 1996, section 8.1).  nm = n unless
// the orders above nm underflow at this x, or the arrays hold fewer than
// n + 1 values (nm is then the last order that fits).
void Sph_Bessel_Jn(int n, double x, int& nm, std::span<double> sj, std::span<double> dj);

// Starting orders for the backward recurrence (Zhang and Jin 1996):
// Bessel_Envelope(n, x) = 0.5 log10(6.28 n) - n log10(1.36 x / n) estimates
// -log10 |J_n(x)|; Bessel_Start_Magnitude gives the order where |J_n(x)| is
// about 10^-mp; Bessel_Start_Precision the order that gives mp significant
// digits to J_n(x).
double Bessel_Envelope(int n, double x);
int Bessel_Start_Magnitude(double x, int mp);
int Bessel_Start_Precision(double x, int n, int mp);

}  // namespace korv
