// The further atom blocks of a phase's results: the anisotropic displacement
// parameters moved by R_an m VX(n) and listed (betas x 1e4), and the listings
// of the distance and angle restraints with their sums for the cycle.
#pragma once

#include <functional>
#include <vector>

#include "korv_arrays.h"
#include "refine_job_model.h"

namespace refine {

// The thermal ellipsoid of an atom from its six betas x 1e4 (phase, betas).
using Thermal_Ellipsoid_Writer = std::function<void(int phase, const korv::Vec<float, 6>& betas)>;

// Slots 13..18 (beta11, beta22, beta33, beta12, beta13, beta23) of every atom
// of phase iph (atoms off+1 .. off+Nat) for a phase of parameter class 1, 3
// or 4 or with third-kind atoms; listed with Cycle_Listing and Full_Listing
// of Shift_Results, each atom's ellipsoid after its summary lines (through
// ellipsoids, or Write_Thermal_Ellipsoid).  Each slot moves once per cycle.
void Anisotropic_Atom_Block(int iph, int off, const Thermal_Ellipsoid_Writer& ellipsoids = {},
                            Job_Model_Type& job = Job);

// Displacement waves of a modulated phase (|Jbt| 15 with DepMat): for each
// atom its Nki waves, slots 19+7(w-1) .. 25+7(w-1) (real Dx, Dy, Dz,
// imaginary Dx, Dy, Dz, phase) moved by R_at m VX(n) and listed.
void Displacement_Wave_Block(int iph, int off, Job_Model_Type& job = Job);

// Internal coordinates of the group atoms of a rigid-body phase (|Jbt| 4):
// slots 9..15 (r, theta, phi, the origin Xo, Yo, Zo and chi; angles in
// radians) moved by R_an m VX(n) and listed; per run-wide atom, degree_flag
// > 0 lists the angles of its internal-coordinate kind (kind: 0 or 3 theta
// and phi, 2 theta, 1 none; chi always) in degrees.
void Rigid_Body_Internal_Block(int iph, int off, const std::vector<int>& degree_flag, const std::vector<int>& kind,
                               Job_Model_Type& job = Job);

// Form-factor parameters (slots 19..64) and the betas (13..18) of the atoms
// of a phase of parameter class 3 or 4, with the moment of the atom's model
// (MULT: f1 + f3; DIPO, DISP, QUAD, HXAP: f1).  A shift above 10 in size is
// refused for the cycle (shift and sigma 0) with a warning.  When
// betas_moved, the anisotropic block has moved slots 13..18 in this cycle:
// they are listed with their cycle shift, not moved again.
void Form_Factor_Block(int iph, int off, bool betas_moved, Job_Model_Type& job = Job);

// The distance and angle restraints of phase iph with the statistics of the
// cycle (Restraint_Stats), SM = N S chi2 and S2 = Chi2_Sum of Shift_Results.
// A restraint with sigma <= 0 shows a difference of 0, SM/S2 is 0 when S2 is.
void Restraint_Listings(int iph, const Job_Model_Type& job = Job);

}  // namespace refine
