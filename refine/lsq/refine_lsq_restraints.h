// Restraints added to the normal equations of a cycle as further weighted
// observations (weight chi2/sigma^2): general linear restraints on refined
// parameters, and the geometry of distance and angle restraints with their
// derivatives.
#pragma once

#include <span>

#include "korv_arrays.h"
#include "refine_job_model.h"

namespace refine {

// The weighted sum chi2 * sum ((target - calc)/sigma)^2 of the last cycle.
extern float LR;

// Adds each linear restraint of Job.Options (the first NLI) to the upper
// triangle of Run_Arrays.RJAC and to Run_Arrays.Param.VX, stores its
// calculated value (terms on parameters outside 1..N_Refined count 0) and
// forms LR.  A restraint with sigma <= 0 has no finite weight: it is left out
// of the equations and of LR, with a message.
void Apply_Linear_Restraints(float chi2);

// One derivative of a restrained quantity: refined-parameter number (valid
// when 1..N_Refined), codeword multiplier and derivative.
struct Restraint_Term {
  int q = 0;
  float m = 0;
  float g = 0;
};

// One observation target - calc with weight w: VX(q) += w delta m g for each
// valid term, RJAC(q, r) += w m g m' g' for every pair of valid terms of one
// atom (the terms of atom k are 3k-2 .. 3k), on or above the diagonal; no
// products between the terms of two atoms.
void Add_Restraint_Observation(std::span<const Restraint_Term> terms, float w, float delta, int n_refined,
                               korv::Array2<double>& rjac, korv::Array1<double>& vx);

// Cell metric of a restraint: a, b, c (Angstrom), alpha, beta, gamma (degrees).
struct Restraint_Cell {
  float a = 1, b = 1, c = 1, alpha = 90, beta = 90, gamma = 90;
};

// Distance from x1 to P2 = s R x2 + t2 (fractional coordinates) and the
// derivatives of the distance with respect to x1 (d1) and x2 (d2).  False
// (nothing written) for coincident points.
bool Restrained_Distance(const korv::Vec3f& x1, const korv::Vec3f& x2, const korv::Mat3f& R, int s,
                         const korv::Vec3f& t2, const Restraint_Cell& cell, float& D, korv::Vec3f& d1,
                         korv::Vec3f& d2);

// Angle at P2 between x1 and P3 (degrees), P2 = s2 R2 x2 + t2, P3 = s3 R3 x3
// + t3, with its derivatives with respect to x1, x2 and x3.  False for
// coincident or collinear atoms (no defined derivative).
bool Restrained_Angle(const korv::Vec3f& x1, const korv::Vec3f& x2, const korv::Vec3f& x3, const korv::Mat3f& R2,
                      int s2, const korv::Vec3f& t2, const korv::Mat3f& R3, int s3, const korv::Vec3f& t3,
                      const Restraint_Cell& cell, float& theta, korv::Vec3f& d1, korv::Vec3f& d2,
                      korv::Vec3f& d3);

// The rotation of a symmetry code +-n, 1 <= n <= 36: 1-24 the proper
// rotations of m-3m, 25-36 those of 6/mmm (International Tables A order); the
// sign gives s.  False for 0 or |code| > 36.
bool Restraint_Rotation(int code, korv::Mat3f& R, int& s);

// Slots of an atom's refinable values: x, y, z, then B and occupancy, then
// the moment components M1, M2, M3.
inline constexpr int Atom_Slot_X = 1;
inline constexpr int Atom_Slot_M1 = 6;

// Per phase and kind (1 distance, 2 angle, 3 moment): restraints applied N,
// mean weighted square S = sum w delta^2 / N, RMS = sqrt(sum delta^2 / N);
// S and RMS are 0 when none was applied.
struct Restraint_Statistics {
  int N = 0;
  float S = 0, RMS = 0;
};
extern korv::Array2<Restraint_Statistics> Restraint_Stats;  // (3, number of phases)

// Every distance, angle and moment restraint of every phase of Job as one
// observation into Run_Arrays (full outer product over the atoms of the
// restraint), the calculated distances and angles stored.  Atom_Index counts
// within the phase (0: label not found).  Refused with a message and left
// out: an unresolved atom, a symmetry code 0 or beyond 36, coincident atoms
// of a distance, collinear or coincident atoms of an angle, sigma <= 0.
void Apply_Distance_Angle_Restraints(float chi2);

}  // namespace refine
