// korv_structure_factors, work tables: set-up of the tables of one reflection
// list, atom list and space group, their fillers and the four-Gaussian form
// factor.
#pragma once

#include <optional>
#include <string_view>

#include "korv_atoms.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_reflections_utilities.h"
#include "korv_structure_factors_records.h"

namespace korv {

// Allocates every work table for the lists (zeroed), then fills HR, HTR and,
// by radiation, AF0, AFP and AFPP (Fill_Structure_Factor_Tables).  Clears the
// error pair on entry; a success sets StrFac_Ready, a failure leaves it as
// it was.  unit: listing unit for the information block.
void Init_Structure_Factors(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                            const Space_Group_Type& group, std::optional<std::string_view> mode = std::nullopt,
                            std::optional<float> lambda = std::nullopt, std::optional<int> unit = std::nullopt);

// Init_Structure_Factors, then OTF as Set_OTF_Table (unless an allocation failed).
void Init_Structure_Factors_OTF(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                                const Space_Group_Type& group, std::optional<std::string_view> mode = std::nullopt,
                                std::optional<float> lambda = std::nullopt,
                                std::optional<int> unit = std::nullopt);

// OTF(j, r) = occ_j exp(-B_j s_r^2).  Refused (error pair set) when the
// table is not sized for the lists.
void Set_OTF_Table(const Reflection_List_Type& reflections, const Atom_List_Type& atoms);

// HR(k, r) = h_r R_k and HTR(k, r) = h_r . t_k (cycles).  Refused when the
// tables are not sized for the lists.
void Set_HR_HTR_Tables(const Reflection_List_Type& reflections, const Space_Group_Type& group);

// a1 exp(-b1 s^2) + ... + a4 exp(-b4 s^2) + c, s = sin(theta)/lambda.
float Four_Gaussian_Form_Factor(float s, const Vec<float, 4>& a, const Vec<float, 4>& b, float c);

// HR, HTR and the scattering tables of the radiation, AF0/AFPP (X-rays,
// electrons) or AFP (neutrons) multiplied by the symmetry factor m.  The
// tables must be sized for the lists (Init_Structure_Factors).
void Fill_Structure_Factor_Tables(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                                  const Space_Group_Type& group,
                                  std::optional<std::string_view> mode = std::nullopt,
                                  std::optional<float> lambda = std::nullopt,
                                  std::optional<int> unit = std::nullopt);

// AF0(i, r) = f0(s_r) + f' of atom i; AFP, AFPP = f', f'' from the anomalous
// column nearest to lambda (0 without lambda).  Unscaled.
void Fill_Xray_AF0_Table(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                         std::optional<float> lambda = std::nullopt, std::optional<int> unit = std::nullopt);

// AF0(i, r) = 0.023934 (Z - f0(s_r)) / s_r^2 (Mott-Bethe); at s = 0 the
// neutral-atom limit 0.023934 sum(a_i b_i), an error for an ion.  Unscaled.
void Fill_Electron_AF0_Table(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                             std::optional<int> unit = std::nullopt);

// Bytes held by the work tables.
size_t Structure_Factor_Tables_Bytes();

}  // namespace korv
