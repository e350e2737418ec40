// The magnetic parameters of one phase after a cycle: domain populations and
// the magnetic slots 6..15 of its atoms moved by R m VX(n) (R_pr for the
// populations, R_at for the slots), angles and magnetic phases kept in
// range, the helix condition, the moduli and crystal-axis components with
// their standard deviations from the covariance of the refined slots, and
// the magnetic block of the listing, the summary and the results file.
#pragma once

#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "refine_job_model.h"

namespace refine {

// Work data of Magnetic_Shifts_Results, rewritten by every call.
struct Magnetic_Results_State {
  // shift and sigma of the slots of the atom in hand (6..15 used)
  korv::Array1<float> Shift = korv::Array1<float>(15, 0.0f);
  korv::Array1<float> Sigma = korv::Array1<float>(15, 0.0f);
  // shift and sigma of the domain populations (j, d)
  korv::Mat<float, 2, korv::Max_Mag_Domains> Domain_Shift{}, Domain_Sigma{};
  // the cell of the phase in hand and the cosines of its angles
  korv::Cell_Type Cell;
  korv::Vec3f Cosines{{0, 0, 0}};  // cos alpha, cos beta, cos gamma
  // Final-cycle store: per magnetic atom of the call, its crystal-axis
  // components, their sigmas and its weight (occupancy); no fixed bound.
  int N_Magnetic_Atoms = 0;
  std::vector<korv::Vec3f> Moment, Moment_Sigma;
  std::vector<float> Weight;
  std::vector<std::string> Warnings;  // helix conditions that had no value
  // The table the exports read: per phase (index phase - 1), the
  // components and sigmas of its magnetic atoms in atom order, as the last
  // final listing of the phase left them.
  std::vector<std::vector<korv::Vec3f>> Phase_Moment, Phase_Moment_Sigma;
};
extern Magnetic_Results_State Magnetic_Results;

// Range rules of slot j (6..15) of one atom after its shift: Hel 2 floors
// the two moduli at 1e-4 and folds slots 8..10 into (-360, 360); spherical
// moments fold their angles; negative Jbt floors slot 6 at 1e-3; Jbt 5 folds
// the cone angles; the magnetic phase (slot 12) keeps its fractional part.
void Magnetic_Range_Rules(korv::Array1<float>& values, int j, int hel, int spherical, int jbt);

// Modulus of a moment (R1, R2, R3) along the unit vectors of the crystal
// axes and its sigma: M = |Cr_Orth (R1/a, R2/b, R3/c)|, var = d' V d / M^2
// with d = G1 R, G1 the metric of unit axis vectors, V the covariance of the
// three slots.  A zero modulus gives sigma 0.  Returns false when var < 0
// (sigma from |var|).
bool Moment_Modulus(const korv::Vec3f& R, const korv::Cell_Type& cell, const korv::Vec3f& cosines,
                    const korv::Mat3d& V, float& modulus, float& sigma);

// Crystal-axis components of a spherical moment (M, phi, theta; theta from
// the Cartesian z axis, phi from x, degrees): (a, b, c) times Orth_Cr u,
// u = M (sin t cos p, sin t sin p, cos t); the sigmas from J V J'.
void Spherical_Moment_Components(const korv::Vec3f& sph, const korv::Cell_Type& cell, const korv::Mat3d& V,
                                 korv::Vec3f& components, korv::Vec3f& sigma);

// Helix condition on the imaginary moment of atom w of the phase (Hel 1):
// Jbt 1 makes I perpendicular to R in the metric of unit axis vectors; Jbt
// -1 sets Iphi (and Itheta) from the polar angles.  When the condition has
// no value (a zero divisor, an arc cosine argument outside [-1, 1]) the
// slots keep their values and false is returned.
bool Helix_Condition(korv::Array1<float>& values, const korv::Array1<int>& numbers, int jbt,
                     const korv::Vec3f& cosines);

// Vector magnetization per unit cell from the final-cycle store: Mcell =
// (1/N) sum_k sum_s w_k R_s M_k over the N rotations of the magnetic
// operators; the sigma of component j is sqrt(sum (w_k (R_s s_k)_j)^2) / N;
// the modulus is |Cr_Orth (M1/a, M2/b, M3/c)| (the moment's own length in an
// oblique cell too) with its sigma from the component sigmas.  False, nothing
// computed, without operators.
struct Cell_Magnetization {
  korv::Vec3f M{}, Sigma{};
  float Modulus = 0.0f, Modulus_Sigma = 0.0f;
};
bool Magnetization_Per_Cell(const std::vector<korv::Mat3i>& rotations, const Magnetic_Results_State& state,
                            Cell_Magnetization& out);

// Shifts and listing of the magnetic parameters of phase `phase` (nat
// atoms after atom_offset), with the flags, records and out-of-limits count
// of Shift_Results; spherical = 1 for moments in spherical coordinates;
// write_listing writes the listing (.out), final the summary (.sum), the
// results file (.rpa, Rpa > 0) and the derived components; complex_moments
// lists the imaginary parts of the moments.  Then the phase's moment
// restraints (Mom != 0) and, on the final cycle of a phase with a magnetic
// group, the magnetization per cell.  A phase whose moments come from
// magnetic symmetry modes (Jbt -6) lists only its domains here.
void Magnetic_Shifts_Results(int nat, int phase, int atom_offset, int spherical, bool write_listing, bool final,
                             bool complex_moments = false, Job_Model_Type& job = Job);

}  // namespace refine
