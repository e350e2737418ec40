// korv_crystallographic_symmetry, keys and fields of the tabulated settings
// (shared by the identification and Set_SpaceGroup only).
#pragma once

#include <cstdint>
#include <vector>

#include "korv_crystallographic_symmetry_records.h"

namespace korv::detail {

// Number, HM and Hall symbols, Laue class, point group and asymmetric unit
// of settings row d (1..612) into g; the module's error pair is kept.
void tabulated_fields(Space_Group_Type& g, int d);

// Special positions of the Wyckoff row keyed by g's Hermann-Mauguin symbol
// (its first 12 characters, in either case); none when there is no row.
void fill_tabulated_wyckoff(Space_Group_Type& g);

// The keys of the settings rows, compiled in (the sorted codes of the
// operators of each row's Hall symbol), made ready once.
bool setting_keys_built();
void build_setting_keys();
// The key of settings row `row` (1 ..) as compiled in, and as the operators
// Set_SpaceGroup builds from the row's Hall symbol give it (false when the
// build fails or an operator has no code).
const std::vector<uint64_t>& compiled_setting_key(int row);
bool setting_key_of_row(int row, std::vector<uint64_t>& codes);

}  // namespace korv::detail
