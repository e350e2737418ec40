// korv_symmetry_tables, internal: the searches of find_spgr_by_hm,
// find_spgr_by_hall (case folded) and find_wyckoff_by_hm by hash over the
// compiled-in constants.  They give the row the linear searches give only
// while the tables hold the constants, that is right after set_spgr_info and
// set_wyckoff_info (the group builder calls them at its start); for the
// group builder's use, not part of the module's interface.
#pragma once

#include <string_view>

namespace korv {

int find_spgr_by_hm_filled(std::string_view symbol);
int find_spgr_by_hall_filled(std::string_view symbol);
int find_wyckoff_by_hm_filled(std::string_view hm);

}  // namespace korv
