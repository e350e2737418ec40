// korv_refinement_codes, refined values back into the models.
//
// Mode "V"/"v": quantity = Param_Value(code) x multiplier; "S"/"s" (also
// when absent): quantity += Param_Shift(code) x multiplier; any other
// character: values unchanged.  The standard deviation becomes
// |multiplier| x Param_Sigma(code) in every mode.  Code 0 leaves a quantity
// alone; a code above Num_Refinable stops the walk with the error
// "Number of Refinable parameters is wrong".
#pragma once

#include <optional>

#include "korv_atoms.h"
#include "korv_magnetic_symmetry.h"
#include "korv_molecular_crystals.h"
#include "korv_refinement_codes_records.h"

namespace korv {

// Per atom: x(1..3), biso, occ, u(1..6).
void State_Vector_To_Atoms(Atom_List_Type& atoms, std::optional<char> mode = std::nullopt);

// Per magnetic atom with a component k = n_sk (1..12; other atoms are
// passed over): the real and imaginary parts of component k, into the
// spherical arrays when the frame is "Spherical_Frame", else the Cartesian
// ones (their deviations only in modes V and S), the phase and the twelve
// basis coefficients; then the populations in use of the domains.
void State_Vector_To_Magnetic(Magnetic_Atom_List_Type& atoms, std::optional<char> mode,
                              const Magnetic_Symmetry_Type& symmetry, Magnetic_Domain_Type& domains);

// Per atom of the molecule its coordinates, B and occupancy; then the
// centre, orientation and T, L, S tensors.  No deviations are kept.
void State_Vector_To_Molecule(Molecule_Type& molecule, std::optional<char> mode = std::nullopt);

// The free atoms as State_Vector_To_Atoms does (deviations set), then each
// molecule as State_Vector_To_Molecule.
void State_Vector_To_MolCrys(Molecular_Crystal_Type& crystal, std::optional<char> mode = std::nullopt);

// Per entry: value (sigma as its standard deviation).
void State_Vector_To_NonAtomic(NonAtomic_Parameter_List_Type& list, std::optional<char> mode = std::nullopt);

}  // namespace korv
