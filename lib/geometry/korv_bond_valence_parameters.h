// korv_bond_valence, species and their parameters: the species list of an Atom_Species_List_Type
// (labels, radii, species numbers, normalised occupancies) and the species
// parameter tables, square and symmetric over species numbers, that the sums,
// costs and maps read.
//
// Species numbers: cations 1..n_cations, anions n_cations+1..nspecies.  Each
// atom's table_index(1) is its species number, free_val(1) its normalised
// occupancy and free_val(2) the deviation of that.  None of these routines
// clears the error pair; failures set it and return at once.
#pragma once

#include <optional>
#include <string>

#include "korv_arrays.h"
#include "korv_bond_valence_records.h"

namespace korv {

// Most distinct species a list can hold.
inline constexpr int Max_BV_Species = 50;

// natoms = n, counters 0, tolerance 20, atoms_in_cell 0; allocates atom(1..n)
// when it is unallocated or holds fewer than n atoms (a large enough array
// keeps its bounds) and initialises atoms 1..n with Init_Atom_Type.
void Init_Atom_Species_List(int n, Atom_Species_List_Type& A);

// Normalises occupancies (with multip = M the site fraction occ(i) M/m(i) of
// every atom, atom 1 included; without it occ as given), sets
// atoms_in_cell, collects the species (cations then anions, each sorted),
// their radii (ionic; covalent; or with covalent and soft the ion table) and
// each atom's species number.  Errors: an atom whose charge rounds to 0;
// more than Max_BV_Species species (nothing of the species list changed).
void Set_Species_From_Atoms(Atom_Species_List_Type& A, std::optional<int> multip = std::nullopt,
                            std::optional<float> tol = std::nullopt, bool covalent = false, bool soft = false);

// Releases atom and zeroes natoms, nspecies, n_anions, n_cations.
void Free_Atom_Species_List(Atom_Species_List_Type& A);

// s = exp((d0 - d)/b0), sigma_s = s sd/b0 (Brown & Altermatt, Acta Cryst.
// B41 (1985) 244).  b0 <= 0 gives s = sigma_s = 0.
void Get_Bond_Valence(float d0, float b0, float d, float sd, float& s, float& sigma_s);

// Radius of the first Ion_Table record whose label equals label (trailing
// blanks not counting, case counting); below 0.01 (or not found) 1.0.
// Ion_Table must be set up.
void Get_Ion_Radius(const std::string& label, float& radius);

// (Re)creates BV_Table_D0 (0), BV_Table_B0 (0.37), Species_Table_Ref (0) and
// fills every cation-anion pair from BV_Pair_Table, or with soft from
// BVEL_Pair_Table first, matching the cation's label exactly.  A pair the
// cation's line lacks keeps d0 = 0 and is named in BondValence_Warning.  A cation in neither goes to the user lines when
// n_lines is given, else is an error.  Releases the pair tables at the end.
void Set_BV_Species_Tables(const Atom_Species_List_Type& A, std::optional<int> n_lines = std::nullopt,
                           const Array1<std::string>* lines = nullptr, bool soft = false);

// User lines "cation anion d0 [b0]" (labels upper-cased, cut to 4): d0, b0
// (0.37 when the line gives none) and reference 0 for the pair, both orders.
// Errors: fewer than 3 words; label not a species; neither label a cation;
// a number that does not read.  lines(1..n_lines), stops at lines' extent.
void Set_BV_User_Parameters(const Atom_Species_List_Type& A, int n_lines, const Array1<std::string>& lines);

// (Re)creates the six BVEL tables and Species_Table_Ref (all 0) and fills
// every cation-anion pair: with soft from BVEL_Pair_Table and Ion_Table
// (Morse D0 and Rmin estimated from the cation's and the anion's ion data;
// Adams & Rao, Phys. Status Solidi A 208 (2011) 1746), else from
// BVEL_Cation_Table (anion "O-2 " only).  Missing cations go to the user
// lines when n_lines is given, else are an error.
void Set_BVEL_Species_Tables(const Atom_Species_List_Type& A, std::optional<int> n_lines = std::nullopt,
                             const Array1<std::string>* lines = nullptr, bool soft = false);

// User lines "cation anion Nc R0 Rcutoff D0 Rmin alpha": the six values and
// reference 0 for the pair, both orders.  Errors as Set_BV_User_Parameters
// (fewer than 8 words).
void Set_BVEL_User_Parameters(const Atom_Species_List_Type& A, int n_lines, const Array1<std::string>& lines);

}  // namespace korv
