// Form factors of particle atoms: an atom with its own anomalous terms
// (ANOM), an atom on a spherical shell (SPHS), a homogeneous sphere (SPHE)
// and oriented particles made of two or three nested parts: cylinders
// (CYLI), boxes (PARA) and ellipsoids of revolution (ELLI).
#pragma once

#include <string>

namespace refine {

// The cycle the particle cache belongs to: an object's orientation and
// parameters are taken at its first use in a cycle.  The cycle driver (and
// the global search) set it.
extern int Current_Cycle;

// Complex form factor fr + i fi of atom a (species N < 0 of pattern p, phase
// ph) at the rotated reflection vector hp, s2 = (sin theta / lambda)^2.  When
// given, dfr and dfi (64 each, indexed from 0 for value 1) receive the
// derivatives with respect to the atom's values (zero on entry).
void Particle_Form_Factor(int p, int ph, int N, int a, float s2, const float* hp, float& fr, float& fi,
                          float* dfr = nullptr, float* dfi = nullptr);

// Object form factor of a CYLI, PARA or ELLI atom at the vector u of the
// object frame (|u| = Q), and its gradient in u and its derivatives with
// respect to values 19 .. 24 and the weights 29 .. 31 (d[0] for value 19).
// vals holds values 19 .. 31 of the atom (vals[0] is value 19).
double Object_Form_Factor(const std::string& code, const double* vals, const double u[3], double grad[3],
                           double d[13]);

// Form factor of one box of half-edges e at the vector u of its frame:
// 8 e1 e2 e3 sinc(e1 u1) sinc(e2 u2) sinc(e3 u3), 1 for a box with an edge
// below 1e-8.  dB_de and dB_du (optional) receive its derivatives.
double Box_Form_Factor(const double e[3], const double u[3], double* dB_de = nullptr, double* dB_du = nullptr);

// The shell function of a homogeneous sphere or ellipsoid,
// Phi(x) = 3 (sin x - x cos x) / x^3 (1 at x = 0), and dPhi/dx in dphi.
double Ellipsoid_Shell_Function(double x, double* dphi = nullptr);

// Set-up of an oriented object at its first use in a cycle: the object
// header on the listing (once a cycle), its values 19 .. 31 and its
// rotation by the Euler angles (values 26 .. 28) with their derivatives
// taken into the cycle's cache, and its line on the listing.  Returns the
// cache entry's index.
int Particle_Object_Setup(int a, const std::string& code);

}  // namespace refine
