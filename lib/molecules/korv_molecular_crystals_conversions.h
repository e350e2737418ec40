// korv_molecular_crystals, conversions: Z-matrix to Cartesian, Cartesian to
// fractional and to spherical, and the five conversions made of two steps
// through Cartesian coordinates.
//
// Every routine follows the conversion rules of
// korv_molecular_crystals_frames.h: molecule is read and replaced by the
// result only when new_molecule is absent (or is molecule itself) and the
// call succeeds; a given new_molecule is emptied first, so a failed call
// leaves it empty and molecule unchanged; the error pair is set on failure
// and never cleared.  Single precision, angles in degrees.
#pragma once

#include "korv_crystal_metrics.h"
#include "korv_molecular_crystals_records.h"

namespace korv {

// "Z" to "C", in the molecule's own frame: atom 1 at the origin, atom 2 on
// +x at its distance, atom 3 in the xy plane (y > 0 for bond angles between
// 0 and 180): bonded to atom 1 when its N1 is 1, references then (1, 2, 0),
// else bonded to atom 2, references (2, 1, 0).  Atoms from the fourth on
// are placed by Get_Cartesian_From_Z from their N1, N2, N3 (a positive
// torsion on the side of (r2 - r1) x (r3 - r2)).  Molecules of one or two
// atoms are converted for the atoms they have.
// Messages, in the order tested:
//   "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix"
//   "Error in Zmatrix_to_Cartesian: Not atoms are defined"
//   "Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: "
//     and the 20-character label, for an atom from the fourth on whose N1,
//     N2 or N3 is not an earlier atom (0, negative, itself or later) or
//     whose references repeat an atom;
//   "Error in Zmatrix_to_Cartesian: degenerate reference atoms for atom: "
//     and the label, when N1 and N2 coincide or N1, N2, N3 lie on one line
//     (no frame for the torsion).
void Zmatrix_to_Cartesian(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr);

// "C" to "F" for a molecule placed in the crystal: f = Orth_Cr_cel (M r) +
// centre, with M = orientation_matrix when has_orientation_matrix is set,
// else M from Get_Orientation_Matrix(angle_type, angles), stored in the
// result with has_orientation_matrix set.  Nothing is brought into the cell.
// Messages, in the order tested:
//   "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates"
//   "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable"
//   "Error in Cartesian_to_Fractional: the input molecule haven't crystal information"
void Cartesian_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule = nullptr);

// "C" to "S" about the origin of the Cartesian coordinates, by
// get_spheric_coord_sp in degrees: (distance, theta from +z in 0..180, phi
// from +x towards +y in -180..180, 0 on the z axis).
// Messages:
//   "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates"
//   "Error in Cartesian_to_Spherical: No atoms are defined"
void Cartesian_to_Spherical(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr);

// Conversions made of two steps, each run in place on a private copy.
// After a failed step nothing is delivered (molecule unchanged, a given
// new_molecule empty).  Except in Zmatrix_to_Fractional, a step counts as
// failed when Molecule_Error_Flag is set after it (so a flag left set
// before the call stops the conversion), and its message is replaced by
// the routine's "Intermediate procedure fail (I)!" or "(II)!" text.

// Zmatrix_to_Cartesian, then Cartesian_to_Fractional with the cell.  A flag
// set on entry does not stop it and stays set on success; a failing step
// leaves its own message.  Messages of its own:
//   "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates"
//   "Error in Zmatrix_to_Fractional: No atoms found"
void Zmatrix_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule = nullptr);

// Spherical_to_Cartesian, then Cartesian_to_Fractional with the cell.
//   "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates"
//   "Error in Spherical_to_Fractional: No atoms are defined"
//   "Error in Spherical_to_Fractional: Intermediate procedure fail (I)!" / "(II)!"
void Spherical_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule = nullptr);

// Zmatrix_to_Cartesian, then Cartesian_to_Spherical.
//   "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates"
//   "Error in Zmatrix_to_Spherical: No atoms are defined"
//   "Error in Zmatrix_to_Spherical: Intermediate procedure fail (I)!" / "(II)!"
void Zmatrix_to_Spherical(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr);

// Fractional_to_Cartesian with the cell, then Cartesian_to_Spherical.  For a
// molecule not placed in the crystal the first step orients it on atoms 1,
// 2, 3 and clears the error pair.
//   "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates"
//   "Error in Fractional_to_Spherical: No atoms are defined"
//   "Error in Fractional_to_Spherical: Intermediate procedure fail (I)!" / "(II)!"
void Fractional_to_Spherical(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule = nullptr);

// Fractional_to_Cartesian with the cell, then Cartesian_to_Zmatrix with the
// cell and its default bond limits (connectivity found where the input has
// none).
//   "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates"
//   "Error in Fractional_to_Zmatrix: No atoms are defined"
//   "Error in Fractional_to_Zmatrix: Intermediate procedure fail (I)!" / "(II)!"
void Fractional_to_Zmatrix(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule = nullptr);

}  // namespace korv
