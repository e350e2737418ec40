// korv_molecular_crystals, atom lists: a molecule or a whole molecular
// crystal flattened into an atom list in the coordinate form asked for, and
// the chemical formula and molecular weight of a set of atoms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_molecular_crystals_records.h"

namespace korv {

// One atom record per atom of molecule, with coordinates in the form of the
// first character of form ("F" when form is absent; "C", "F", "S", "Z";
// any other character, or a form equal to coord_type, keeps the molecule's
// own coordinates).  The conversion runs on a private copy; molecule is
// never changed.  Record i: label, scatt_symbol = atom_species(i),
// chem_symbol by Get_Chemical_Symbol, active, type_number = atom_extra(i),
// mult 1, x with x_mult and x_code from coords_mult and coords_code, occ and
// biso with their multipliers and codes, u_type "none", th_type "isotr".
// atom_list is emptied first; atom_count <= 0 gives an empty list and no
// error.  Failures (empty list, error pair set, never cleared):
//   "You need the Cell_Type on this routine"  (a conversion to or from
//     fractional coordinates and no cell)
//   "Error in Molecule_To_Atom_List: the per-atom arrays are shorter than the number of atoms"
//   "Error in Molecule_To_Atom_List: the atom list could not be allocated"
//   the failing conversion's own message.
void Molecule_To_Atom_List(const Molecule_Type& molecule, Atom_List_Type& atom_list,
                           std::optional<std::string_view> form = std::nullopt, const Cell_Type* cell = nullptr);

// The free atoms, then the atoms of each placed molecule (has_crystal, atoms
// > 0) in fractional coordinates of the crystal's cell.  The list counts
// free_atom_count plus the atoms of every molecule; records of molecules
// skipped, or not reached after a failed conversion, keep their initial
// values.  A failure stops at the failing molecule (its conversion's
// message); a flag set on entry stops at the first placed molecule.
// Negative atom counts count as 0.
void Molecular_Crystal_To_Atom_List(const Molecular_Crystal_Type& crystal, Atom_List_Type& atom_list);

// Chemical formula: for every element record of the table in table order
// with a count n > 0, its symbol (capital, small letter) and n in a field of
// 5 characters, appended after the trimmed text and cut to formula's length
// (formula keeps the length the caller gave it; it is blanked first).
// weight, when given, is the sum of n times the record's atomic weight.
// Symbols that match no record are skipped.
//   Get_Formula_Atom_List: chem_symbol of atoms 1..natoms.
//   Get_Formula_Molecular_Crystal: the free atoms' chem_symbol, then the
//     first two characters of atom_species of every molecule with atoms,
//     placed or not, as they stand.
//   Get_Formula_Molecule: Get_Chemical_Symbol of atom_species (so "C1" is
//     carbon).
void Get_Formula_Atom_List(const Atom_List_Type& atom_list, std::string& formula, float* weight = nullptr);
void Get_Formula_Molecular_Crystal(const Molecular_Crystal_Type& crystal, std::string& formula,
                                   float* weight = nullptr);
void Get_Formula_Molecule(const Molecule_Type& molecule, std::string& formula, float* weight = nullptr);

}  // namespace korv
