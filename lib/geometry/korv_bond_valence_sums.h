// korv_bond_valence, sums: bond-valence sums, polyhedral distortions and
// global instability indices of a structure (Calc_BVS), and the two cost
// functions of the structure optimizer.
//
// All three read the coordination table of the geometry module as the caller
// left it: filled for the atoms of A, in the same order, at the current
// positions.  Bond valences follow s = exp((d0 - d)/b0) (Brown & Altermatt,
// Acta Cryst. B41 (1985) 244) with d0, b0 from BV_Table_D0 / BV_Table_B0.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_bond_valence_records.h"

namespace korv {

// Bond-valence sum, effective coordination, average distance, distortion and
// predicted distance of every atom of A; then the old GII and the normalised
// GII(a), GII(b), GII(c).  lun: listing unit (no listing without it).
// n_lines with lines: user d0/b0 lines applied first (Set_BV_User_Parameters);
// n_lines alone only changes the listing header.  The summary file is
// filecode + "_sum.bvs" ("summary.bvs" without filecode), written anew.
// Clears the error pair on entry; a summary file that cannot be opened or
// written, or a listing write that fails, sets it (the sums are still done).
// natoms = 0 gives old GII 0 and atoms_in_cell <= 0 gives GII(a,b,c) 0.
void Calc_BVS(const Atom_Species_List_Type& A, std::optional<int> lun = std::nullopt,
              std::optional<int> n_lines = std::nullopt, const Array1<std::string>* lines = nullptr,
              std::optional<std::string_view> filecode = std::nullopt);

// Bond-valence cost: 100 sum(|BVS - |q|| m o)/U, or with gii
// 100 sqrt(sum((BVS - |q|)^2 m o)/U), U = atoms_in_cell; atoms whose
// free_val(5) > 0.01 are left out.  repulsion: sum over like-charge contacts
// of (0.8 (r_i + r_j)/d)^18.  free_val(3) of every atom treated = its
// effective coordination number.  U <= 0 gives cost 0.  Silent.
void Calc_BVS_Cost(Atom_Species_List_Type& A, float& cost, float* repulsion = nullptr, bool gii = false);

// As Calc_BVS_Cost without gii, every atom counted; coulomb: sum over
// like-charge contacts of q_i q_j/d + ((r_i + r_j)/d)^18.  natoms <= 0 or
// U <= 0 gives cost 0 (and coulomb 0 when natoms <= 0).  Silent.
void Calc_BVS_Coulomb_Cost(Atom_Species_List_Type& A, float& cost, float& coulomb);

}  // namespace korv
