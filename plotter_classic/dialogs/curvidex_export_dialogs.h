// The export-range dialogs of the INSTRM_0 and XY exports and the count-unit
// question of the diffractometer readers.  Dialogs 5530 to 5532 of the
// program's resource file.
#pragma once

#include <string>

#include "curvidex_dialog_fields.h"

namespace curvidex_classic {

inline constexpr int instrm0_dialog_id = 5530, xy_range_dialog_id = 5531, cps_dialog_id = 5532;

// The range and constant step of an INSTRM_0 export, starting from the data
// range and the mean step of the first drawn pattern, and its layout (1 the
// program's, 0 Checkcell's).  All three fields are read and checked before
// the export values are stored: the minimum at most one step below the
// data, not above them, the maximum at most one step above; a step that is
// not positive is refused.  True (dialog_accepted 1) when stored.
bool dialog_box_2theta_limits(curvidex_params& p, int& layout);

// The X range of an XY export (the last one used, or the data range) and
// its header and esd switches; the minimum not below nor above the data.
bool dialog_box_2theta_limits_xy(curvidex_params& p, int& header, int& esds);

// Counts (0) or counts per second (1); true on OK.
bool dialog_box_cps(curvidex_params& p, int& cps, const std::string& title);

}  // namespace curvidex_classic
