// The pattern choice of per-pattern commands (the same for all files, file
// by file, or one particular file; every file or one for a multiplication)
// and the entry of one whole number with its limits.  Dialogs 5540 to 5542
// of the program's resource file.  The answers stay as the last OK left
// them: same_for_all_files and one_particular_file are drawing.same_for_all
// and drawing.only_one_file.
#pragma once

#include <string>

#include "curvidex_dialog_fields.h"

namespace curvidex_classic {

inline constexpr int same_for_all_dialog_id = 5540, every_or_single_dialog_id = 5541, enter_integer_dialog_id = 5542;

// word: "color", "marker", "style", "pen width", "offset value",
// "wavelength".  dialog_accepted and, on OK, the two choice flags.
void dialog_box_same_for_all(curvidex_params& p, const std::string& word);

// dialog_accepted and, on OK, multiply_one_file.
void dialog_box_select_every_or_single(curvidex_params& p);

// One whole number for caption "iterations" (0 .. 100), "excluded regions"
// (0 .. 10), "points in window" (0 .. 1000) or "only_one_file" (1 ..
// nb_pattern); an emptied field reads 0, a value above the range takes its
// top.  Unreadable or Cancel: value kept, dialog_accepted 0.
void dialog_box_enter_integer(curvidex_params& p, const std::string& caption, int& value);

}  // namespace curvidex_classic
