// Species table of every pattern: the scattering power of each chemical
// species for the pattern's radiation (X-ray or electron form-factor
// coefficients with anomalous terms, neutron Fermi lengths, magnetic
// form-factor coefficients), and which species each atom scatters as.
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace refine {

inline constexpr int Max_Species = 30;          // per pattern, user entries included
inline constexpr int Species_Words = 60;        // coefficient words of an entry
inline constexpr int Species_Max_Patterns = 80;
inline constexpr int Species_Max_Atoms = 830;
inline constexpr int Species_Max_Phases = 16;

struct Species_Tables_Type {
  korv::Array2<std::string> Species_Symbol;       // (j, p), 4 characters
  korv::Array3<float> Species_Coeff;              // (word, j, p)
  korv::Array2<float> Species_Fp, Species_Fpp;    // (j, p)
  korv::Array2<int> Species_Table_Points;         // (j, p)
  korv::Array3<float> Species_Table_S;            // (point, j, p)
  korv::Array1<int> Species_Count;                // (p)
  korv::Array2<int> Atom_Species;                 // (atom, p)
  korv::Array2<int> Atom_Magnetic_Species;        // (atom, p)
  korv::Array1<int> Phase_Object_Count;           // (ph)
};
extern Species_Tables_Type Species;

// The four-letter object and form-factor keywords of an atom's Typ, 1..15.
extern const korv::Array1<std::string> Object_Keywords;

// Sizes the tables (blank symbols, zero coefficients and counts).
void Create_Species_Tables();

// Starts the species of pattern p afresh: its appended entries are rebuilt
// by the next Set_Scattering_Coefficients, whichever phase comes first.
void Begin_Pattern_Species(int p);

// Fills the species of the atoms of phase ph for pattern p and writes the
// listing block (unit 7).  nat atoms of the phase, nsc = |Nsc| user entries,
// col the anomalous-table column (1..5), rad = |Jtyp| (1, 3 neutrons, 4
// electrons, else X-rays).  A species found in no table, or more than
// Max_Species entries, ends the run (Stop_Warning_Box).
void Set_Scattering_Coefficients(int p, int ph, int nat, int nsc, int col, int rad);

// Completes user entry j of pattern p from the X-ray table; returns f(0).
float Xray_Coefficients_Lookup(int j, int p);

// Linear interpolation in the tabulated form factor of species j of pattern p.
void Form_Factor_Lookup(int p, float s, int j, float& f);

}  // namespace refine
