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

}  // namespace refine
