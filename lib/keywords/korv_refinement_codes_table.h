// korv_refinement_codes, the refinable-parameter table: sizing, appending,
// removing an entry from the table and from the models that share it, and
// the reset of the models' codes.
#pragma once

#include <string_view>

#include "korv_atoms.h"
#include "korv_magnetic_symmetry.h"
#include "korv_molecular_crystals.h"
#include "korv_refinement_codes_records.h"

namespace korv {

// Frees and reallocates every vector for n entries, cleared (n <= 0: none,
// Max_Refinable 0).  Num_Refinable and Relation_Count are kept.
void Init_Refinable_Vectors(int n);

// Appends an entry: Num_Refinable + 1 gets value, name (cut to 20), bounds,
// condition and owner; sigma and shift 0.  Grows the vectors when full.
// Returns the new number.
int Append_Refinable_Parameter(float value, std::string_view name, float low, float high, float step,
                               int condition, int owner);

// Removes table entry n (1..Num_Refinable; else nothing): the entries above
// move down with their values, names, bounds, conditions, owners, sigmas and
// shifts; the last is cleared.  Looks at no model.
void Delete_Refinable_Parameter(int n);

// Models that share the table with the one a removal is given: a removal
// fixes code n and lowers every higher code in each of them too.  A shared
// model must be unshared before it is destroyed or moved.
void Share_Refinable_Table(Atom_List_Type& atoms);
void Share_Refinable_Table(NonAtomic_Parameter_List_Type& list);
void Share_Refinable_Table(Magnetic_Atom_List_Type& atoms);
void Share_Refinable_Table(Magnetic_Domain_Type& domains);
void Share_Refinable_Table(Molecule_Type& molecule);
void Share_Refinable_Table(Molecular_Crystal_Type& crystal);
void Unshare_Refinable_Table(const Atom_List_Type& atoms);
void Unshare_Refinable_Table(const NonAtomic_Parameter_List_Type& list);
void Unshare_Refinable_Table(const Magnetic_Atom_List_Type& atoms);
void Unshare_Refinable_Table(const Magnetic_Domain_Type& domains);
void Unshare_Refinable_Table(const Molecule_Type& molecule);
void Unshare_Refinable_Table(const Molecular_Crystal_Type& crystal);
void Unshare_All_Refinable_Table();

// Removes refinable parameter n from the atoms: every code n becomes 0 with
// multiplier 0, every code above n is lowered by one; when the list (or a
// model sharing the table) used n, the table entry goes too and the sharing
// models are renumbered as well.  When nobody used n, only this list's codes
// above n are lowered and the table is left alone.
void Fix_Atom_Code(int n, Atom_List_Type& atoms);

// The same over the codes of a non-atomic list, over the moment parts,
// phases and basis coefficients of the components 1..n_sk of magnetic
// atoms, and over the populations in use of magnetic domains.
void Fix_NonAtomic_Code(int n, NonAtomic_Parameter_List_Type& list);
void Fix_Magnetic_Atom_Code(int n, Magnetic_Atom_List_Type& atoms);
void Fix_Domain_Code(int n, Magnetic_Domain_Type& domains);
// The same over a molecule: its atoms' coordinates, B and occupancy, its
// centre, orientation and T, L, S tensors.
void Fix_Molecule_Code(int n, Molecule_Type& molecule);
// The same over a molecular crystal: its free atoms and its molecules.
void Fix_MolCrys_Code(int n, Molecular_Crystal_Type& crystal);

// Codes and multipliers of every model given set to 0 (values untouched):
// of atoms their coordinates, occupancy, B and six tensor terms; of magnetic
// atoms the moment parts, phases and basis coefficients of all twelve
// components; of domains both populations of each domain; of a molecular
// crystal its free atoms and molecules; of a molecule its atoms'
// coordinates, B and occupancy, its centre, orientation and tensors.
void Init_Refinement_Codes(Atom_List_Type* atoms = nullptr, Magnetic_Atom_List_Type* magnetic_atoms = nullptr,
                           Magnetic_Domain_Type* domains = nullptr, Molecular_Crystal_Type* crystal = nullptr,
                           Molecule_Type* molecule = nullptr, NonAtomic_Parameter_List_Type* list = nullptr);

}  // namespace korv
