// korv_structure_factors, calculation: structure factors of a reflection
// list from the work tables, updates after a few atoms changed, single
// structure factors from the species form factors, derivatives, and the
// structure factors of a species scattering record.
//
// F(h) = sum_j f_j occ_j exp(-B_j s^2) sum_k T_jk exp(2 pi i h.(R_k x_j + t_k))
// over the reduced operators; the factor m of a centre at the origin and of
// the lattice centring is carried by the scattering factors.  T_jk is the
// anisotropic factor of an atom whose th_type is "aniso" (its u read as beta).
#pragma once

#include <complex>
#include <optional>
#include <string_view>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_reflections_utilities.h"
#include "korv_structure_factors_records.h"

namespace korv {

// fc, phase, f_real and f_imag of every reflection.  The set-up runs first
// when the tables are not ready, are shaped for other lists or hold another
// radiation than mode; a failed set-up ends the call with the error pair
// set.  Without a mode the radiation of the tables is used.
void Calc_Structure_Factors(const Atom_List_Type& atoms, const Space_Group_Type& group,
                            Reflection_List_Type& reflections, std::optional<std::string_view> mode = std::nullopt,
                            std::optional<float> lambda = std::nullopt);

// Aj and Bj of reflections 1..n_ref (Bj stays 0 with a centre at the origin).
void Set_Aj_Bj_Tables(int n_ref, const Atom_List_Type& atoms, const Space_Group_Type& group);

// Final sums of every reflection: X-rays and electrons (AF0, AFPP) or
// neutrons (AFP).  centred: the group's Centric_Code.
void Sum_Xray_Structure_Factors(Reflection_List_Type& reflections, const Atom_List_Type& atoms, int centred);
void Sum_Neutron_Structure_Factors(Reflection_List_Type& reflections, const Atom_List_Type& atoms, int centred);

// After atoms list(1..n) changed: what "CO" (default) refreshes their
// geometric sums, "TH" their thermal table; then the final sums of every
// reflection in the radiation of the tables (mode, when given, must name
// it).  Refused when the tables do not fit the lists or a list entry is not
// an atom of the list.
void Update_Structure_Factors(Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                              const Space_Group_Type& group, const Array1<int>& list, int n,
                              std::optional<std::string_view> what = std::nullopt,
                              std::optional<std::string_view> mode = std::nullopt);

// sf2 of one reflection from the species form factors of Set_Form_Factors:
// mode "P" the powder value (|F(h)|^2 + |F(-h)|^2)/2, else |F(h)|^2;
// radiation "N", "X", "E" (capitals; or a word of Radiation_Of).  Scattering factors
// m (f0 + f') + i m f''; electrons m 0.023934 (Z - f0)/s^2.  deriv: derivative
// contributions multiplier x d(sf2)/dp added at each refined parameter's
// code; fc: (Re F, Im F).
void Calc_Single_Structure_Factor(std::string_view mode, std::string_view radiation, const Vec3i& h, float s2,
                                  const Atom_List_Type& atoms, const Space_Group_Type& group, float& sf2,
                                  Array1<float>* deriv = nullptr, std::complex<float>* fc = nullptr);

// The same from the work tables for reflection nn of their list (radiation
// "N": AFP, else AF0; OTF must be current).
void Calc_Structure_Factor_Derivatives(std::string_view mode, std::string_view radiation, int nn, float s2,
                                       const Atom_List_Type& atoms, const Space_Group_Type& group, float& sf2,
                                       Array1<float>* deriv = nullptr, std::complex<float>* fc = nullptr);

// Neutron, X-ray and electron structure factors at a point h of reciprocal
// space from a species record (entry of each atom in table_index(1)): fn with
// b = Br + i Bi, fx with f0 + Dfp + i Dfpp, fe with (Z - f0) (times
// 0.023934/s^2 for angstrom).  Refused when an atom's entry is outside it.
void Calc_Species_Structure_Factors(const Vec3f& h, float s2, const Atom_List_Type& atoms,
                                    const Space_Group_Type& group, const Species_Scatter_Type& species,
                                    std::complex<float>& fn, std::complex<float>& fx, std::complex<float>& fe);

}  // namespace korv
