#pragma once

// Rotations about a scattering vector (azimuth psi), psi scans and the
// flat-cone setting about a direct-lattice direction.  psi = 0 puts the
// crystal reference r = UB.k (Psi_Reference_Vectors) in the plane of the axis
// and the laboratory vertical, on the side of the vertical; psi grows as a
// right-handed turn about the axis (Busing & Levy, Acta Cryst. 22 (1967) 457).

#include "korv_arrays.h"

namespace korv {

// Four-circle angles at azimuth psi of the reflection h (z1 = UB.h), keeping
// the laboratory direction of z1 at the incoming omega, chi, phi.  ierr -1
// (angles unchanged) for a zero vector or a reference along the axis.
void Angles_At_Psi(const Vec3f& h, const Vec3f& z1, float psi, const Mat3f& ub, float& omega, float& chi,
                   float& phi, int& ierr);

// Azimuth of the setting omega, chi, phi about the unit vector n of the
// direction uvw (phi-axis frame).  ierr -1 (psi not written) as above.
void Axis_Azimuth(const Vec3f& uvw, const Vec3f& n, float omega, float chi, float phi, const Mat3f& ub, float& psi,
                  int& ierr);

// Flat-cone setting: [uvw] (reversed when it points away from the layer of
// z) becomes the rotation axis, gamma the detector angle of the whole layer,
// nu that of the reflection.  ierr 1 zero vector, 2 beyond lambda, -1 zero
// direction, layer out of reach or degenerate triad, -2 no nu; every angle
// is then 0.
void Flat_Cone_Setting(float lambda, const Vec3f& z, const Mat3f& ub, Vec3f& uvw, float& psi, float& chi,
                       float& phi, float& gamma, float& omega, float& nu, int& ierr);

// psi scan of the scattering vector z brought onto (0, sin p, cos p): n
// points from psi1 to psi2 (one point at psi1 when n = 1); limits(1..2, 1..3)
// the lower and upper limits of omega, chi, phi.  A point outside the limits
// is tried in its equivalent setting (omega + 180, -chi, phi + 180); oks(i)
// tells whether point i is within them.  The arrays are cleared over their
// whole extent and filled up to n or their size.  A point whose matrix is
// not a rotation is skipped, the message of the geometry module written to
// unit 6.
void Psi_Scan_Angles(const Vec3f& z, float p, float psi1, float psi2, int n, const Array2<float>& limits,
                     Array1<float>& psis, Array1<float>& omegas, Array1<float>& chis, Array1<float>& phis,
                     Array1<bool>& oks, Mat3f* r0 = nullptr);

}  // namespace korv
