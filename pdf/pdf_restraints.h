// Distance and angle restraints of a phase as least-squares rows: the
// residuals (observed - calculated)/sigma of entries first..last of the
// keyword parser's restraint lists, or their derivatives by the refined
// coordinates.
#pragma once

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"

namespace pdf {

// Entry k goes to row row + (k - first).  With fvec: residual mode (the
// calculated values are stored in the entries, cost = sum of the squared
// residuals).  Without fvec and with fjac: the block's rows of fjac are
// cleared and filled with d residual / d x(code), from the calculated
// values the last residual call stored (a derivative call follows a
// residual call at the same positions).  With neither, nothing is done.
// The first atom of an entry stands at its own position, the others where
// their symmetry codes put them.
void Distance_Restraints_Residuals(int first, int last, int row, const korv::Cell_Type& cell,
                                   const korv::Atom_List_Type& atoms, const korv::Space_Group_Type& spg,
                                   korv::Array1<float>* fvec = nullptr, float* cost = nullptr,
                                   korv::Array2<float>* fjac = nullptr);

// Angles at the second atom of each entry; the derivatives by forward
// differences of 0.01 A along each coded axis, per unit of the parameter.
void Angle_Restraints_Residuals(int first, int last, int row, const korv::Cell_Type& cell,
                                const korv::Atom_List_Type& atoms, const korv::Space_Group_Type& spg,
                                korv::Array1<float>* fvec = nullptr, float* cost = nullptr,
                                korv::Array2<float>* fjac = nullptr);

// Sum of ((observed - calculated)/sigma)^2 over every torsion restraint
// (1 .. Torsion_Restraint_Count), the calculated angles stored; the first
// atom at its own position, the others through their codes.
float Torsion_Restraints_Cost(const korv::Cell_Type& cell, const korv::Atom_List_Type& atoms,
                              const korv::Space_Group_Type& spg);

}  // namespace pdf
