#pragma once

// Frames of a four-circle diffractometer after Busing & Levy, Acta Cryst. 22
// (1967) 457.  Laboratory: y along the incident beam, z up, x completing the
// right-handed set.  z1 = UB.h (phi-axis frame), z2 = Phi.z1, z3 = X.z2
// (omega-axis frame), z4 = Omega.z3 (laboratory).  Angles in degrees,
// reciprocal vectors in 1/angstrom without 2 pi.

#include "korv_arrays.h"

namespace korv {

// a folded into [-180, 180]; 180 and -180 are returned as they are.
float Fold_Angle_180(float a);

// Phi(a) (also the form of Omega(a)), X(a) and Psi(a) (about x).
void Phi_Rotation_Matrix(float a, Mat3f& m);
void Chi_Rotation_Matrix(float a, Mat3f& m);
void Psi_Rotation_Matrix(float a, Mat3f& m);

void Z2_From_Z1(const Vec3f& v, float phi, Vec3f& out);                              // Phi(phi).v
void Z3_From_Z1(const Vec3f& z1, float chi, float phi, Vec3f& z3);                   // X.Phi.z1
void Z4_From_Z1(const Vec3f& z1, float omega, float chi, float phi, Vec3f& z4);      // Omega.X.Phi.z1
void Z3_From_Z4(const Vec3f& v, float omega, Vec3f& out);                            // Omega^T.v
void Z1_From_Z3(const Vec3f& z3, float chi, float phi, Vec3f& z1);                   // Phi^T.X^T.z3
void Z1_From_Z4(const Vec3f& z4, float omega, float chi, float phi, Vec3f& z1);      // Phi^T.X^T.Omega^T.z4

// Scattering vector of a detector at horizontal angle gamma (from +y towards
// +x) and elevation nu: (sin g cos n, cos g cos n - 1, sin n) / lambda.
void Z4_From_Detector_Angles(float lambda, float gamma, float nu, Vec3f& z4);
// Omega^T(omega).z4(lambda, gamma, nu): sample frame of a normal-beam instrument.
void Z_From_Normal_Beam_Angles(float lambda, float gamma, float omega, float nu, Vec3f& z);
// Phi^T X^T Omega^T z4(lambda, gamma, 0).
void Z1_From_Angles(float lambda, float gamma, float omega, float chi, float phi, Vec3f& z1);
// Phi^T X^T Omega^T z4(lambda, gamma, nu).
void Z1_From_Lifting_Detector_Angles(float lambda, float chi, float phi, float gamma, float omega, float nu,
                                     Vec3f& z1);
// z1 of a reflection seen at two_theta with the sample at omega, chi, phi
// (Busing & Levy 1967, eq. 40, with delta = omega - theta).
void Z1_From_Four_Circle_Angles(float lambda, float two_theta, float omega, float chi, float phi, Vec3f& z1);

// Azimuth phi and elevation chi of v; along the vertical phi = 0 and chi = -90
// below, +90 otherwise (also for the zero vector).
void Chi_Phi_Of_Vector(const Vec3f& v, float& chi, float& phi);

// d = 1/|z| and the Bragg angle theta; ierr 1 for |z| <= 1e-4 (d = theta = 0),
// 2 when lambda |z| / 2 exceeds 1 (theta = 0).
void Dspacing_Theta_From_Z(float lambda, const Vec3f& z, float& d, float& theta, int& ierr);

// d-spacing and Bragg angle of h from a, b, c, alpha, beta, gamma (triclinic
// formula, International Tables Vol. B, 1.1.3).  ierr -1 for a degenerate cell,
// 1 for a non-positive 1/d^2 (d receives it), 2 when out of reach of lambda;
// on success ierr keeps the caller's value.
void Dspacing_From_Cell_Parameters(float lambda, const Vec3f& h, const Vec<float, 6>& p, float& d, float& theta,
                                   int& ierr);

// v / |v|; ierr -1 (v unchanged) for the zero vector.
void Normalize_Vector(Vec3f& v, int& ierr);

// Busing & Levy orthonormal triad: columns p1/|p1|, the unit vector of the
// plane (p1, p2) normal to p1 on the side of p2, and their cross product.
// On success p1 and p2 hold the first two columns.  ierr -1 when p1 is zero
// or parallel to p2; T is then not written.
void Orthonormal_Triad(Vec3f& p1, Vec3f& p2, Mat3f& t, int& ierr);

// Reference vectors of the azimuth origin: r = UB.k with k = (0,0,1), or
// (0,1,0) when h is along (0,0,1), and the laboratory vertical l = (0,0,1).
// ierr -1 (nothing written) when h is zero.
void Psi_Reference_Vectors(const Vec3f& h, const Mat3f& ub, Vec3f& r, Vec3f& l, int& ierr);

}  // namespace korv
