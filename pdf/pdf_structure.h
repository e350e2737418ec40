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
// from the orbit), str.Supercell, str.Parent, str.Generator_Op and
// str.Multip from the atoms, the group and the multipliers na, nb, nc.
// The images of an atom are not wrapped into the cell; their U is turned by
// the operator's rotation (R B* R^T for B* the fractional-coordinate form
// of U).  Positions stay in fractions of the unit cell, (i + x, j + y, k + z),
// so str.Cell remains the unit cell and a block of cells gives the G of one
// cell.  Occupancies of the generated atoms are site occupancies:
// occ / (mult / Multip).  Labels: parent label, "_", image number (three
// digits), "_", cell indices (two digits each).  A multiplier below 1 gives
// an empty list.
void Generate_Supercell_Atoms(const korv::Atom_List_Type& atoms, const korv::Space_Group_Type& spg,
                              const korv::Vec3i& supcel, PDF_Structure& str);

// Scattering power of an atom label or element symbol: Z for X-rays
// (radiation 0), the coherent scattering length for neutrons (1).  Sets the
// error pair and returns 0 for an unknown element or radiation.
float Get_Scattering_Power(int radiation, std::string_view label);

// Pair kinds of the asymmetric unit: numbered along the upper triangle
// (1,1), (1,2), ..., (nat,nat); weights b_s b_t / <b>^2, <b> the
// occupancy-weighted mean power of the super-cell atoms.  Returns false
// (error pair set) for an unknown element or a mean power of 0.
bool Set_Pair_Kinds(const PDF_Structure& str, int radiation, Pair_Kind_Table_Type& kinds, float* mean = nullptr);

}  // namespace pdf
