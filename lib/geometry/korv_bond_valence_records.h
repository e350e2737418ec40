// korv_bond_valence, records and module state: the error pair, the species
// list record and the species parameter tables.  The state is process-global
// and unguarded: call the module from one thread.
#pragma once

#include <string>

#include "korv_arrays.h"
#include "korv_atoms.h"

namespace korv {

// Error pair of the module (message of 150 characters, blank-padded).
extern bool BondValence_Error_Flag;
extern std::string BondValence_Error_Message;
void Init_Err_Bond_Valence();

// Sets the module's error pair.
void set_bond_valence_error(const std::string& text);

// Warnings of the last Set_BV_Species_Tables: pairs without parameters and
// pairs given the parameters of the table's line of unspecified valence,
// one text per line ("\n" between them); empty when there is none.
// Cleared on entry of that routine.
extern std::string BondValence_Warning;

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

// Species parameter tables (nspecies x nspecies), module data.
extern Array2<float> BV_Table_D0;       // d0, angstrom (initial 0)
extern Array2<float> BV_Table_B0;       // b0, angstrom (initial 0.37)
extern Array2<int> Species_Table_Ref;   // index into BV_Reference_Table (0 user/unknown)
extern Array2<float> BVEL_Table_Nc;     // average coordination number
extern Array2<float> BVEL_Table_R0;     // angstrom
extern Array2<float> BVEL_Table_Rcutoff;  // angstrom
extern Array2<float> BVEL_Table_D0;     // Morse depth, eV
extern Array2<float> BVEL_Table_Rmin;   // Morse minimum, angstrom
extern Array2<float> BVEL_Table_Alpha;  // Morse exponent, 1/angstrom

}  // namespace korv
