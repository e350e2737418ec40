// The further atom blocks of a phase's results: the anisotropic displacement
// parameters moved by R_an m VX(n) and listed (betas x 1e4), and the listings
// of the distance and angle restraints with their sums for the cycle.
#pragma once

#include <functional>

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

// The distance and angle restraints of phase iph with the statistics of the
// cycle (Restraint_Stats), SM = N S chi2 and S2 = Chi2_Sum of Shift_Results.
// A restraint with sigma <= 0 shows a difference of 0, SM/S2 is 0 when S2 is.
void Restraint_Listings(int iph, const Job_Model_Type& job = Job);

}  // namespace refine
