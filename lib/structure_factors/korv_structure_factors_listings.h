// korv_structure_factors, listings: the information blocks of the scattering
// data (X-rays, electrons, neutrons), the listing of a species scattering
// record and the list of reflections with their structure factors.  Lines
// are records of a unit the caller has opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_reflections_utilities.h"
#include "korv_structure_factors_records.h"

namespace korv {

// h, k, l, multiplicity, s, d = 0.5/s, |F|, phase, A, B, |F|^2 and the
// running number of every reflection under a heading of the mode's radiation
// ("NUC"/"nuc" neutrons, "ELE"/"ele" electrons, else X-rays; without a mode
// no empty lines before the heading).  At s = 0 the spacing is written
// "Infinity".
void Write_Structure_Factors(int unit, const Reflection_List_Type& reflections,
                             std::optional<std::string_view> mode = std::nullopt);

// The blocks written by the set-up routines.  rec: X-ray table record of each
// atom; first: first atom of each of the nspecies species.
void write_xray_block_head(int unit, bool lambda_given);
void write_xray_block_species(int unit, const Atom_List_Type& atoms, const Array1<int>& rec,
                              const Array1<int>& first, int nspecies, const Array1<float>& afp,
                              const Array1<float>& afpp);
void write_electron_block_head(int unit);
void write_electron_block_species(int unit, const Atom_List_Type& atoms, const Array1<int>& rec,
                                  const Array1<int>& first, int nspecies);
void write_neutron_block(int unit, const std::vector<std::string>& keys, const std::vector<float>& lengths);
void write_species_scatter_listing(int unit, const Species_Scatter_Type& record, std::optional<float> lambda);

}  // namespace korv
