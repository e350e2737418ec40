// korv_crystallographic_symmetry, keys of the tabulated settings (shared by
// the identification and Set_SpaceGroup only).
#pragma once

namespace korv::detail {

// The keys are made (once) by Set_SpaceGroup; a caller inside Set_SpaceGroup
// saves its working storage around the first build.
bool setting_keys_built();
void build_setting_keys();

}  // namespace korv::detail
