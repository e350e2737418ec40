// korv_math_general: trigonometry in degrees, polar angle, Bessel functions
// of the first kind, Debye functions, error function, factorials, greatest
// common divisor and least common multiple.
//
// Only the Debye family (and ppcm on overflow) sets the module's error pair;
// nothing here clears it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "korv_arrays.h"

namespace korv {

inline constexpr double rad_to_deg = 57.29577951308232;
inline constexpr double deg_to_rad = 0.017453292519943295;

// Inverse functions in degrees.  Arguments outside [-1, 1] give the end
// values of the range.
double acosd_dp(double x);
float acosd_sp(float x);
double asind_dp(double x);
float asind_sp(float x);
double atan2d_dp(double y, double x);
float atan2d_sp(float y, float x);
double atand_dp(double x);
float atand_sp(float x);

// Direct functions of an angle in degrees.
double cosd_dp(double x);
float cosd_sp(float x);
double sind_dp(double x);
float sind_sp(float x);
double tand_dp(double x);
float tand_sp(float x);

// Polar angle of (x, y) in [-pi, pi]; in degrees when deg is given (only
// its presence counts).  Both |x| and |y| below 1e-5 give 0.
void rtan_dp(double y, double x, double& ang, std::optional<std::string_view> deg = std::nullopt);
void rtan_sp(float y, float x, float& ang, std::optional<std::string_view> deg = std::nullopt);

// Bessel functions of the first kind J0, J1 and Jn.  A negative order gives
// (-1)^n J|n|(x).
float bessj0(float x);
float bessj1(float x);
float bessj(int n, float x);

// Chebyshev series sum_{k=0..n} a(k) T_k(t) - a(0)/2; a holds a(0..n) and n
// is clipped to its length.  0 for n < 0.
double cheval(int n, std::span<const double> a, double t);

// Debye functions D_n(x) = (n / x^n) int_0^x t^n / (e^t - 1) dt, D_n(0) = 1.
// debye1..4 take x >= 0.  debye_dp/debye_sp take n >= 1; x < -2 pi, and
// x > 2 pi for n >= 5, are errors (result 0, error pair set).  debyen takes
// |x| <= 2 pi and does not check n (debyen(0, x) = 1).  For |x| <= 1.5 the
// power series in Bernoulli numbers is used; beyond, where twelve terms of
// it no longer suffice, orders 1-4 use debye1..4 and higher orders a
// quadrature, negative x through D_n(-x) = D_n(x) + n x / (n + 1).
double debye1(double x);
double debye2(double x);
double debye3(double x);
double debye4(double x);
double debye_dp(int n, double x);
float debye_sp(int n, float x);
double debyen(int n, double x);

// Error function in single precision.  Inside namespace korv it hides the
// C library's erf; call std::erf for the double one.
float erf(float x);

// n!: 1 for n <= 0; factorial gives 0 for n > 12 (no 32-bit value).
int factorial(int n);
float factorial_sp(int n);
double factorial_dp(int n);

// Greatest common divisor of the magnitudes: pgcd(0, n) = |n|;
// pgcd(-2^31, 0) is -2^31 (2^31 has no 32-bit value).  Least common
// multiple: when the smaller argument is below 2 the larger one
// (ppcm(1, n) = n, ppcm(0, 5) = 5, ppcm(-3, 4) = 4); one beyond the integer
// range sets the error pair and gives 0.
int pgcd(int a, int b);
int ppcm(int a, int b);

}  // namespace korv
