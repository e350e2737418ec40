// korv_refinement_codes, listings: the refinable parameters of an atom list
// with its constraint relations and restraints, the whole table, the
// non-atomic parameters, and the restraints with their costs.  Written on
// unit (standard output, 6, when absent); nothing is changed.
#pragma once

#include <optional>

#include "korv_atoms.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_magnetic_symmetry.h"
#include "korv_molecular_crystals.h"
#include "korv_refinement_codes_records.h"

namespace korv {

// Refined parameters of the atoms, constraint relations, and the distance,
// angle and torsion restraints read with this atom list; each block only
// when it has something to show.
void Write_Atom_Refinable_Codes(const Atom_List_Type& atoms, const Space_Group_Type& space_group,
                                std::optional<int> unit = std::nullopt);

// Refined moment parts and phases of the magnetic atoms (at their component
// n_sk; spherical names when the frame is "Spherical_Frame"), their basis
// coefficients, and the domain populations.
void Write_Magnetic_Refinable_Codes(const Magnetic_Atom_List_Type& atoms, const Magnetic_Domain_Type& domains,
                                    const Magnetic_Symmetry_Type& symmetry, std::optional<int> unit = std::nullopt);

// Refined parameters of a molecule: its atoms' x, y, z, B, occupancy; its
// centre (Xc_entre ...), orientation (Theta_Orient ...), T (Th_T_), L
// (Th_L_) and S (Th_S_) components; then the constraint relations.
void Write_Molecule_Refinable_Codes(const Molecule_Type& molecule, std::optional<int> unit = std::nullopt);

// Refined parameters of a molecular crystal: the free atoms as in the atom
// listing, then per molecule its atoms, a blank line and its centre,
// orientation and tensor components; then the relations among the free
// atoms and within each molecule's own parameters.
void Write_MolCrys_Refinable_Codes(const Molecular_Crystal_Type& crystal, std::optional<int> unit = std::nullopt);

// Every entry of the table in number order.
void Write_Refinable_Parameters(std::optional<int> unit = std::nullopt);

// The coded entries of a non-atomic list.
void Write_NonAtomic_Refinable_Codes(const NonAtomic_Parameter_List_Type& list,
                                     std::optional<int> unit = std::nullopt);

// The restraints read with this atom list, each with observed, calculated
// (as the caller filled it) and sigma values and (obs - calc)/sigma, and the
// cost sum{[(obs - calc)/sigma]^2} of each kind.  A restraint whose sigma is
// not positive shows asterisks for its deviation and adds nothing.
void Write_Restraints_Cost(const Atom_List_Type& atoms, std::optional<int> unit = std::nullopt);

}  // namespace korv
