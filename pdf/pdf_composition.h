// Chemical composition of a phase: formulas with groups and multipliers,
// a formula built from the atoms, number and mass densities.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_atoms.h"

namespace pdf {

// Symbols (as written, two characters blank-padded) and counts of a formula
// such as "Ca(OH)2" or "(SiO2)3(Al2O3)1.5": a number after a group or an
// element multiplies it; nested groups are not read.  At most capacity
// entries, and at most capacity pieces between parentheses (more: the error
// " Formula is too long! Limited to  20 elements").  False (error pair set)
// for a multiplier or count that is not a number, or too many entries.
bool Read_Chemical_Formula(std::string_view formula, std::vector<std::string>& symbols, std::vector<float>& counts,
                           int capacity = 20, int* distinct = nullptr);

// A plain element list ("Mg0.5Fe0.5SiO3") into symbols and counts (replaced;
// at most capacity of them, entries their number): a symbol is a character
// and a lower-case letter after it, the digits and points after it (their
// first 6) its count, 1 without.  text keeps what was not scanned, blank
// when the scan reached its end.  False (error pair set, lists empty) for a
// count that is not a number.
bool Read_Element_Counts(std::string& text, std::vector<std::string>& symbols, std::vector<float>& counts,
                         int capacity = 20, int* entries = nullptr);

// "Si4.000O8.000" from the atoms: per distinct chemical symbol the sum of
// occupancy times m.
std::string Get_Formula_From_Atoms(const korv::Atom_List_Type& atoms, int m);

// Number density sum(occ m)/V (atoms per cubic angstrom) and mass density
// 1.66058 sum(weight occ m)/V (g/cm^3; the atomic mass unit in 1e-24 g).
void Get_Compound_Densities(const korv::Atom_List_Type& atoms, int m, float volume, float& number_density,
                            float& mass_density);

}  // namespace pdf
