// korv_crystallographic_symmetry, keys and fields of the tabulated settings
// (shared by the identification and Set_SpaceGroup only).
#pragma once

#include "korv_crystallographic_symmetry_records.h"

namespace korv::detail {

// Number, HM and Hall symbols, Laue class, point group and asymmetric unit
// of settings row d (1..612) into g; the module's error pair is kept.
void tabulated_fields(Space_Group_Type& g, int d);

// The keys are made (once) by Set_SpaceGroup; a caller inside Set_SpaceGroup
// saves its working storage around the first build.
bool setting_keys_built();
void build_setting_keys();

}  // namespace korv::detail
