// The choice of the listed patterns that are drawn: one check box a
// pattern, twenty a column, OK and Cancel below the last column; one
// routine for every count of listed patterns.
#pragma once

#include <vector>

#include "korv_gui.h"

#include "curvidex_dialog_fields.h"

namespace curvidex_classic {

inline constexpr int select_files_dialog_id = 5600;

// The dialog of n listed patterns (the check boxes 1 .. n, OK n + 1,
// Cancel n + 2) from the drawn flags and the file names.
korv::gui::DialogRecord select_files_record(const curvidex_params& p, int n);

// Shows it for the listed patterns (nb_item = their number + 2, 4 .. 28;
// another count does nothing).  OK: the drawn flags as ticked,
// command.dialog_ok; the number of drawn patterns and the first of them
// follow the flags after OK and Cancel alike; one drawn pattern names the
// plot's title.
void dialob_box_select_files_nb_item(curvidex_params& p, int nb_item);

// The dialog of the first n listed patterns shown and read (n >= 2).
void select_files_shown(curvidex_params& p, int n);

// After a selection of the first n patterns (ticked by pattern, 1 .. n):
// the flags on OK, and the counts, the first drawn and the title.
void apply_file_selection(curvidex_params& p, int n, bool ok, const std::vector<int>& ticked, bool title = true);

}  // namespace curvidex_classic
