#pragma once

// Setting angles that bring a reflection into diffraction: four-circle
// (bisecting, chi = +-90, lifted detector), normal-beam and Laue geometries
// (Busing & Levy, Acta Cryst. 22 (1967) 457).  Frames and the detector vector
// z4(lambda, gamma, nu) as in korv_sxtal_geometry_frames.h.  Codes: 0 success,
// 1 zero vector or out of limits, 2 beyond the reach of lambda, negative for
// geometric impossibilities.

#include <optional>

#include "korv_arrays.h"

namespace korv {

// Bisecting setting of z1: omega = theta, chi and phi the elevation and
// azimuth of z1.  On failure all four angles are 0.
void Bisecting_Angles_From_Z1(float lambda, const Vec3f& z1, float& tth, float& omega, float& chi, float& phi,
                              int& ierr);

// Four-circle setting of h with UB and lambda.  code 1 bisecting, 2 its
// other solution (phi + 180, 180 - chi), 3 chi = -90, 4 chi = +90; any other
// code writes tth and omega only.  This form takes 2 theta in [0, 180] and
// chi at most 200 for code 2, 170 otherwise.
void Four_Circle_Angles_From_Hkl(const Vec3f& h, float& tth, float& omega, float& chi, float& phi, int& ierr,
                                 float lambda, const Mat3f& ub, int code);
// The same within an instrument's limits of 2 theta and the upper chi limit.
// ierr 1 when lambda |UB.h| / 2 exceeds 1 (nothing written) or 2 theta is
// outside the limits (tth and omega written).
void Four_Circle_Angles_From_Hkl(const Vec3f& h, float& tth, float& omega, float& chi, float& phi, int& ierr,
                                 float lambda, const Mat3f& ub, int code, float tth_low, float tth_high,
                                 float chi_max);

// The same with the current orientation's wavelength and UB, the current
// instrument's 2 theta limits (motor 1) and upper chi limit (motor 3), and
// the instrument's geometry code unless code is given.  Before any
// orientation or instrument these are zeros: a zero UB gives tth 0.
void Four_Circle_Angles_From_Hkl(const Vec3f& h, float& tth, float& omega, float& chi, float& phi, int& ierr,
                                 std::optional<int> code = std::nullopt);

// Four-circle setting with the detector lifted to the fixed elevation nu;
// z in the phi-axis frame.  ierr -1 (vertical detector off theta = 45) or -2
// (no gamma); on failure chi = phi = gamma = omega = 0.
void Four_Circle_Angles_Fixed_Nu(float lambda, const Vec3f& z, float nu, float& chi, float& phi, float& gamma,
                                 float& omega, int& ierr);

// Normal-beam setting (z4 = Omega(omega).z, detector on the +x side) of a
// sample-frame vector.  ierr -1 for a vector on the omega axis, -2 out of
// reach of the horizontal circle.
void Normal_Beam_Setting_From_Z(float lambda, const Vec3f& z, float& gamma, float& omega, float& nu, int& ierr);
// The same for X(chi).Phi(phi).z1.
void Normal_Beam_Setting_From_Z1(float lambda, const Vec3f& z1, float chi, float phi, float& gamma, float& omega,
                                 float& nu, int& ierr);

// Normal-beam angles (gamma, omega, nu, theta) of h: sigma the sense of the
// horizontal angles (0 becomes 1, written back), tau the sense of nu.
// ierr 4 zero vector, 1 beyond lambda, 2 nu out of reach or h on the axis,
// 3 no gamma.  offsets are added to gamma, omega and nu.
void Normal_Beam_Setting_From_Hkl(float lambda, const Mat3f& ub, const Vec3f& h, int& sigma, Vec<float, 4>& angles,
                                  int& ierr, const Vec3f* offsets = nullptr, std::optional<int> tau = std::nullopt);

// Laue (white-beam) setting of a laboratory vector: the wavelength that puts
// z on the Ewald sphere and the detector angles.  ierr is written (1) only on
// failure.
void Laue_Setting_From_Z4(const Vec3f& z, float& lambda, float& gamma, float& nu, int& ierr);

// (tth, omega, chi, phi) of a bisecting setting -> (gamma, omega, nu).
void Bisecting_To_Normal_Beam(const Vec<float, 4>& a4, Vec3f& nb, int& ierr);
// (gamma, omega, nu) -> the bisecting (tth, omega, chi, phi).
void Normal_Beam_To_Bisecting(const Vec3f& nb, Vec<float, 4>& a4);

}  // namespace korv
