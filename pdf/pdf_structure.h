// The structure of a phase as the pair sum needs it: the atoms of a block of
// unit cells generated from the asymmetric unit, and the pair kinds with
// their weights for a radiation.
#pragma once

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystallographic_symmetry.h"
#include "pdf_calculation.h"

namespace pdf {

// Fills str.Atoms (the asymmetric unit; a site multiplicity of 0 is set
// from the orbit), str.Supercell_Atoms, str.Parent, str.Atom_Operator_Number and
// str.Multip from the atoms, the group and the multipliers na, nb, nc.
// The images of an atom are not wrapped into the cell; their U is turned by
// the operator's rotation (R B* R^T for B* the fractional-coordinate form
// of U).  Positions stay in fractions of the unit cell, (i + x, j + y, k + z),
// so str.Cell remains the unit cell and a block of cells gives the G of one
// cell.  Occupancies of the generated atoms are site occupancies:
// occ / (mult / Multip).  Labels: parent label, "_", image number (three
// digits), "_", cell indices (two digits each; "**" from 100 on).  A
// multiplier below 1, or a block of more than Max_Supercell_Atoms atoms,
// gives an empty list.  Returns the number of atoms of one unit cell.
int Generate_Supercell_Atoms(const korv::Atom_List_Type& atoms, const korv::Space_Group_Type& spg,
                             const korv::Vec3i& supcel, PDF_Structure& str);

// The most atoms a block of cells may hold (each some 700 bytes, and the
// pair list grows with them).
inline constexpr long long Max_Supercell_Atoms = 5000000;

// The atoms of a super cell of na x nb x nc cells in fractions of the super
// cell: cell (i, j, k) (0-based, i outermost) holds every atom m of the list
// at ((i + x)/na, (j + y)/nb, (k + z)/nc), labelled "<label>_iijjkk" (two
// digits each: O1 of cell (1, 2, 0) is O1_010200), multiplicity 1, the rest
// copied.  parent(n) is the atom of the list that atom n copies.  A
// multiplier below 1 gives an empty list.
void Set_Supercell_Atoms(const korv::Atom_List_Type& atoms, const korv::Vec3i& supcel, korv::Atom_List_Type& supercell,
                         korv::Array1<int>& parent);

// Ucart(1..6, n): U11, U22, U33, U12, U13, U23 of atom n in the Cartesian
// frame of the cell, A N U N A^T with A = Cr_Orth_cel and N = diag(a*, b*,
// c*) (Grosse-Kunstleve & Adams, J. Appl. Cryst. 35 (2002) 477, eq. 3); an
// isotropic atom gives Biso/(8 pi^2) times the unit tensor.
korv::Array2<float> Set_Cartesian_U(const korv::Atom_List_Type& atoms, const korv::Cell_Type& cell);

// Scattering power of an atom label or element symbol: Z for X-rays
// (radiation 0), the coherent scattering length for neutrons (1); 0 for an
// element the tables lack (no Z, no length).  Another radiation ends the
// program: " Don't understand the radiation type" between empty lines, the
// prompt for Enter, one line read, status 1.
float Get_Scattering_Power(int radiation, std::string_view label);

// Pair kinds of the asymmetric unit: numbered along the upper triangle
// (1,1), (1,2), ..., (nat,nat); weights b_s b_t / <b>^2, <b> the phase's
// mean scattering power for the pattern (its Scatt_Mean, from its formula).
// A pair with an atom of power 0 weighs 0.  An unknown radiation ends the
// program as Get_Scattering_Power does; returns false (error pair set) for
// a mean power of 0.
bool Set_Pair_Kinds(const PDF_Structure& str, int radiation, float scatt_mean, Pair_Type_Table& kinds);

}  // namespace pdf
