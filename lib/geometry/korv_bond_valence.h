// korv_bond_valence: chemical species of a structure, their bond-valence and
// bond-valence-energy parameters, bond-valence sums and distortion reports,
// the cost functions of the structure optimizer, and the energy-landscape and
// valence-sum maps.  The compiled-in tables are in korv_bond_valence_tables.h.
//
// Module state: the error pair and the species parameter tables, process-
// global and unguarded: call the module from one thread.
#pragma once

#include <string>

#include "korv_arrays.h"
#include "korv_atoms_records.h"

namespace korv {

// Error pair of the module (message of 150 characters, blank-padded).
extern bool BondValence_Error_Flag;
extern std::string BondValence_Error_Message;
void Init_Err_Bond_Valence();

// Sets the module's error pair.
void set_bond_valence_error(const std::string& text);

// The bond-valence working record: the atoms, the species they form
// (cations 1..n_cations ascending, then anions ascending), the effective radii,
// the bond tolerance in percent and the number of atoms in the cell.
struct Atom_Species_List_Type {
  int natoms = 0;
  int nspecies = 0;
  int n_anions = 0;
  int n_cations = 0;
  float tolerance = 20.0f;
  float atoms_in_cell = 0.0f;
  Array1<std::string> species;  // 4 characters: "FE+3", "O-2 "
  Array1<float> radius;
  Array1<Atom_Type> atom;
};

}  // namespace korv

// Topic headers of the module.
#include "korv_bond_valence_parameters.h"
#include "korv_bond_valence_sums.h"
#include "korv_bond_valence_maps.h"
