// korv_molecular_crystals, frames: the rules that every conversion of a
// molecule between coordinate forms shares, spherical and fractional to
// Cartesian, the orientation matrix of a molecule, the Z-matrix geometry of
// one atom, and the reordering and orienting of a molecule on three of its
// own atoms.
//
// Coordinate forms (coord_type): "C" Cartesian x, y, z in angstrom; "F"
// fractional x, y, z; "S" distance r, theta from +z and phi from +x towards
// +y, in degrees; "Z" distance, bond angle and torsion against the atoms
// N1, N2, N3 of connectivity.  Single precision throughout.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "korv_molecular_crystals_records.h"

namespace korv {

// ---------------------------------------------------------------------------
// Conversion rules.  Every conversion Xxx_to_Yyy(molecule, [cell,]
// new_molecule = nullptr) of the module follows them:
//  1. molecule is read; it is replaced by the result only when new_molecule
//     is absent and the call succeeds.  Passing the same record as molecule
//     and new_molecule is the same as passing no new_molecule.
//  2. A given new_molecule is emptied (Init_Molecule) before anything else,
//     so a failed call always leaves it empty.
//  3. The error pair is never cleared by a conversion; a failure sets it with
//     the routine's own text and returns at once.  Callers clear it with
//     Init_Err_Molecule before the call.
//  4. Tests, before any computation: coord_type equals the input letter
//     (exact, upper case), then atom_count > 0.
//  5. The work is done on a whole copy of molecule; only the coordinates of
//     atoms 1..atom_count and coord_type change (coord_mult and coord_code
//     are copied as they are).
//  6. Delivery is a whole copy of the working molecule into new_molecule,
//     or over molecule when none is given.
//  7. A conversion made of two steps runs both in place on its working copy
//     and tests Molecule_Error_Flag after each; after a failed step it ends
//     without delivering.
// A single-step conversion reads:
//   Molecule_Type work;
//   if (!Prepare_Conversion(molecule, new_molecule, "S", type_text, count_text, work)) return;
//   ... convert work.coords for atoms 1..work.atom_count ...
//   work.coord_type = "C";
//   Deliver_Conversion(work, molecule, new_molecule);
// ---------------------------------------------------------------------------

// Rule 2: empties new_molecule when it is given and is not molecule itself.
void Empty_Conversion_Output(const Molecule_Type& molecule, Molecule_Type* new_molecule);

// Rules 2, 4 and 5: empties new_molecule, tests coord_type against
// input_letter (failure: type_message) and atom_count > 0 (failure:
// count_message), then makes work a whole copy of molecule.  Returns false,
// with the error pair set and work untouched, when a test fails.
bool Prepare_Conversion(const Molecule_Type& molecule, Molecule_Type* new_molecule, std::string_view input_letter,
                        std::string_view type_message, std::string_view count_message, Molecule_Type& work);

// Rule 6: whole copy of work into new_molecule when given (and distinct from
// molecule), otherwise over molecule.  work is emptied afterwards.
void Deliver_Conversion(Molecule_Type& work, Molecule_Type& molecule, Molecule_Type* new_molecule);

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

// "S" to "C": x = (sind(theta) cosd(phi)) r, y = (sind(theta) sind(phi)) r,
// z = cosd(theta) r.  Nothing is wrapped or tested beyond the conversion
// rules.  Messages: "Error in Spherical_to_Cartesian: the input molecule is
// not in Spherical coordinates", "Error in Spherical_to_Cartesian: No atoms
// are defined".
void Spherical_to_Cartesian(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr);

// "F" to "C" with the cell's Cr_Orth_cel (A).
// has_crystal true: the molecule's own frame, x = M^T A (f - centre), with
//   M = orientation_matrix when has_orientation_matrix, else formed by
//   Get_Orientation_Matrix from angle_type and angles and stored in the
//   result with has_orientation_matrix set.  The error pair is left alone on
//   success.
// has_crystal false: x = A f, then Fix_Orient_Cartesian on atoms 1, 2, 3,
//   which clears the error pair on success.  A molecule of fewer than three
//   atoms, or whose atoms 1 and 2 coincide or 1, 2, 3 lie on one line, is
//   refused with Fix_Orient_Cartesian's message and nothing is delivered.
// Messages: "Error in Fractional_to_Cartesian: the input molecule is not in
// fractional coordinates", "Error in Fractional_to_Cartesian: No atoms are
// defined".
void Fractional_to_Cartesian(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule = nullptr);

// ---------------------------------------------------------------------------
// Orientation matrix and Z-matrix geometry of one atom
// ---------------------------------------------------------------------------

// M = Rz(phi) Ry(theta) Rz(chi).  First character of option "E" (upper case
// only): Euler angles, phi = angle1 + 90, theta = angle2, chi = angle3 - 90;
// anything else (empty included): polar angles phi, theta, chi = angle1..3.
void Get_Orientation_Matrix(std::string_view option, float angle1, float angle2, float angle3, Mat3f& m);

// Places an atom from zmat = (distance to r1, bond angle at r1 towards r2,
// torsion atom-r1-r2-r3) in degrees.  A positive torsion puts the atom on
// the side of (r2 - r1) x (r3 - r2).  Degenerate references (r1 = r2, or
// r1, r2, r3 on one line) give a finite position at the right distance from
// r1 in some frame; nothing is reported.  The sum is r1 + u1 e1 + u2 e2 +
// u3 e3 from the left, or with r1 added last.
enum class Z_Sum { origin_first, origin_last };
void Get_Cartesian_From_Z(const Vec3f& zmat, Vec3f& position, const Vec3f& r1, const Vec3f& r2, const Vec3f& r3,
                          Z_Sum order = Z_Sum::origin_first);

// The inverse: zmat = (|p - r1|, angle p-r1-r2, torsion p-r1-r2-r3), the
// torsion in -180 < t <= 180 (within 0.001 of -180 reported as 180).  When
// p = r1 or r2 = r1 the bond angle is 0; nothing is reported.
void Get_Z_From_Cartesian(Vec3f& zmat, const Vec3f& p, const Vec3f& r1, const Vec3f& r2, const Vec3f& r3);

// ---------------------------------------------------------------------------
// Reference atoms
// ---------------------------------------------------------------------------

// Reorders the atoms so that origin_atom (default 1), x_axis_atom (default
// 2) and xy_plane_atom (default 3) stand at positions 1, 2, 3, the others
// behind them in their old order.  Every per-atom array moves; connectivity
// is renumbered only when has_connectivity is true.  Coordinates are not
// looked at.  Clears the error pair on entry.  Refusals (molecule unchanged,
// a given new_molecule empty): "The atom defining origin and X axis is the
// same"; "The atom defining the Plane XY is equal to the origin or that
// define the X axis"; "Error in Fix_Reference: reference atom number outside
// 1 to the number of atoms" (a number that differs from its target
// position); "Error in Fix_Reference: The optional variable was not
// dimensioned!" (new_molecule given, no atoms).
void Fix_Reference(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr,
                   std::optional<int> origin_atom = std::nullopt, std::optional<int> x_axis_atom = std::nullopt,
                   std::optional<int> xy_plane_atom = std::nullopt);

// Reorders as Fix_Reference does, then moves and turns the Cartesian
// coordinates: the origin atom to (0, 0, 0), the X-axis atom onto +x, the
// XY-plane atom into the xy plane with y > 0, right-handed (never mirrored).
// frame_matrix, when given, receives M with columns e1, e2, e3 (old offset =
// M . new position).  coord_type is neither tested nor changed.  The error
// pair is cleared on entry (by Fix_Reference).  Besides Fix_Reference's
// refusals: "Error in Fix_Orient_Cartesian: the molecule has fewer than three
// atoms", "Error in Fix_Orient_Cartesian: the origin and X-axis atoms
// coincide", "Error in Fix_Orient_Cartesian: the three reference atoms are
// collinear".  On failure molecule is unchanged, a given new_molecule empty
// and frame_matrix untouched.
void Fix_Orient_Cartesian(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr,
                          std::optional<int> origin_atom = std::nullopt, std::optional<int> x_axis_atom = std::nullopt,
                          std::optional<int> xy_plane_atom = std::nullopt, Mat3f* frame_matrix = nullptr);

}  // namespace korv
