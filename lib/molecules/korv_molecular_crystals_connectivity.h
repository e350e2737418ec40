// korv_molecular_crystals, connectivity: the Z-matrix reference atoms
// (N1, N2, N3) of a Cartesian molecule found from its interatomic distances,
// and the conversions of a molecule into Z-matrix form.
//
// Z-matrix frame: atom 1 at the origin, atom 2 on +x, atom 3 in the xy plane
// with y > 0, right-handed.  Single precision, angles in degrees, distances
// in angstrom.
#pragma once

#include <optional>

#include "korv_crystal_metrics.h"
#include "korv_molecular_crystals_records.h"

namespace korv {

// Fills connectivity(1..3, i) of a molecule with coord_type "C" (exact).
// Atoms a, b are bonded when dmin <= |x_a - x_b| <= dmax (defaults 0.6 and
// 3.0) and not both are hydrogen (species "H" after leading blanks, case
// sensitive).  When some atom r >= 2 has no bonded atom numbered below it,
// the atoms are first renumbered: atom 1, then a row-by-row scan of the bond
// table in the old numbering appends each partner not yet listed; atoms with
// no partner at all follow in their old order.  Every per-atom array moves
// with its atom; the values held in them are not translated.  For atom i:
// N1 the nearest earlier partner; N2 the nearest earlier partner of N1 (of i
// when N1 has none below itself), else the lowest earlier atom other than
// N1; N3 likewise from N2, N1, i, else the lowest earlier atom other than N1
// and N2.  Ties go to the lower atom number.  has_connectivity is not
// changed.  atom_count <= 0 does nothing.  The error pair is never cleared.
// Failures (conn is not written; a renumbering already made stays, the
// per-atom values moved with their atoms):
//   "Error in Connectivity: the input molecule is not in Cartesian coordinates"
//   "Error in Connectivity: Some Index are zeros"  (an atom without an
//     earlier partner after renumbering)
//   "Error in Connectivity: the per-atom arrays are shorter than the number of atoms"
void Connectivity(Molecule_Type& molecule, std::optional<float> dmin = std::nullopt,
                  std::optional<float> dmax = std::nullopt);

// "C" to "Z".  When has_connectivity is false, Connectivity (with dmin and
// dmax) runs on molecule itself first; what it writes (conn, a renumbering)
// stays there whatever follows, and has_connectivity becomes true when it
// succeeds.  Atom 1 becomes (0, 0, 0) with references
// (0, 0, 0); atom 2 (|p2 - p1|, 0, 0) with (1, 0, 0); atom 3, when its N1 is
// 1, (|p3 - p1|, angle p3-p1-p2, 0) with (1, 2, 0), else (|p3 - p2|, angle
// p3-p2-p1, 0) with (2, 1, 0); atoms from the fourth on (distance to N1,
// angle at N1 towards N2, torsion atom-N1-N2-N3 in the sign convention of
// Calc_Torsion_Angle, -180 given as 180) against their own N1, N2, N3.
// With has_crystal the orientation becomes R = M E (M the old orientation,
// E the columns e1, e2, e3 of the Z-matrix frame), stored with
// has_orientation_matrix set and its angles (polar, or the Euler triple when
// angle_type is "E"), and centre becomes the fractional position of atom 1
// when cell is given; without a cell atom 1 must lie at the origin
// (|p1|^2 <= 1e-5).
// On success the result has has_connectivity true; when new_molecule is
// given (and is not molecule) molecule keeps its Cartesian coordinates but
// takes the connectivity just found (and its atom order).  On failure
// molecule is unchanged and a given new_molecule is empty.  The error pair
// is never cleared.  Messages, in the order tested:
//   "Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates"
//   "Error in Cartesian_to_Zmatrix: Not atoms are defined"
//   "Error in Cartesian_to_Zmatrix: You need at least three atoms"
//   "Error in Cartesian_to_Zmatrix: the connectivity is wrong"  (the flag
//     set after Connectivity)
//   "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided"
//   "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: "
//     and the 20-character label, for the first atom from the fourth on
//     whose N1, N2, N3 are not three distinct earlier atoms (0, negative,
//     itself, later or repeated).
// A molecule whose per-atom arrays are shorter than atom_count is refused:
//   "Error in Cartesian_to_Zmatrix: the per-atom arrays are shorter than the number of atoms"
// Bond and torsion angles are evaluated in double (atan2 of sine and
// cosine parts), so that angles near 0 and 180 degrees keep single
// precision.
void Cartesian_to_Zmatrix(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr,
                          const Cell_Type* cell = nullptr, std::optional<float> dmin = std::nullopt,
                          std::optional<float> dmax = std::nullopt);

// "S" to "Z": Spherical_to_Cartesian, then Cartesian_to_Zmatrix (cell passed
// on, default bond limits), both in place on a private copy.  Messages:
//   "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates"
//   "Error in Spherical_to_ZMatrix: No atoms are defined"
//   "Error in Spherical_to_Zmatrix: Intermediate procedure fail (I)!"
//   "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!"
void Spherical_to_ZMatrix(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr,
                          const Cell_Type* cell = nullptr);

}  // namespace korv
