// korv_atoms, atom-list reports: the "Atoms information" block, and the
// positions of every atom in the conventional or a primitive cell.
//
// Reports are written to numbered units (korv_io_units.h).  Positions are
// compared with wrap-around (d - nint(d)), so a position at 0.9999 and one at
// 0.0001 along an axis are the same.
#pragma once

#include <optional>
#include <string>

#include "korv_arrays.h"
#include "korv_atoms_records.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_text.h"

namespace korv {

// level 0 (default) short form, 1 long form, other values no atom lines;
// unit default 6; cell (optional) for the beta/U conversions and the
// principal axes of anisotropic atoms.
void Write_Atom_List(const Atom_List_Type& atoms, std::optional<int> level = std::nullopt,
                     std::optional<int> unit = std::nullopt, const Cell_Type* cell = nullptr);

// Every atom over all Multiplicity operators: distinct positions (sum of
// |components| of the wrapped difference below 0.002), labelled label_1,
// label_2, ...; listed with Cartesian coordinates when unit is given.
void Write_Atoms_In_Cell(const Space_Group_Type& group, const Cell_Type& cell, const Atom_List_Type& atoms,
                         Atom_Positions_List_Type& positions, std::optional<int> unit = std::nullopt);

// The same into the atom part of cell_atoms (label, xyz, charge, moment),
// for the conventional cell (all operators, only whole-cell translations
// make repeats) or a primitive one (Num_Ops, doubled when Centric_Code = 2;
// centring translations make repeats too).  mult of every atom becomes its
// number of positions.  Stops at the capacity of the four arrays of
// cell_atoms (natoms = positions stored) and sets the module error pair.
void Set_Atoms_In_Cell(int unit, bool print, bool conventional, const Space_Group_Type& group,
                       Atom_List_Type& atoms, Cell_Atom_Neighbours_Type& cell_atoms);

}  // namespace korv
