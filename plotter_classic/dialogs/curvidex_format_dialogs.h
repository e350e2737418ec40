// The format choice of a file about to be opened: pattern files (codes 1 to
// 16), raw data files (51 to 58) and profile files (100 to 106), and the
// count kind of an INSTRM=11 file.  Dialogs 5520 to 5523 of the program's
// resource file.  The three format dialogs take their labels at their first
// opening and then show the choice of their last OK.
#pragma once

#include <string>

#include "curvidex_dialog_fields.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

inline constexpr int format_dialog_id = 5520, raw_format_dialog_id = 5521, profile_format_dialog_id = 5522,
                     instrm11_dialog_id = 5523;

// The chosen entry's label and file patterns, the filter of the open-file
// dialog.
struct Format_Filter {
  std::string label, patterns;
};

// numero_format (command.format_code) becomes the chosen code, or 0 after
// Cancel (the filter then keeps what it held).  The profile dialog also sets
// dialog_accepted and, on OK, the profile-kind flag of the code.
void dialog_box_format(curvidex_params& p, const Plot_Settings_Type& s, Format_Filter& filter);
void dialog_box_format_raw_data(curvidex_params& p, const Plot_Settings_Type& s, Format_Filter& filter);
void select_rietveld_format(curvidex_params& p, const Plot_Settings_Type& s, Format_Filter& filter);

// Normalised (1) or raw (0) counts; dialog_accepted 1 on OK, 0 on Cancel
// (normalised then kept).
void instrm11_data_type(curvidex_params& p, int& normalised);

}  // namespace curvidex_classic
