// The limits of the excluded regions, the page orientation of the graphics
// exports and the data type of a GSAS file.  Dialogs 5560 and 5561 of the
// program's resource file; the excluded-region dialog is laid out for the
// number of regions.
#pragma once

#include "curvidex_dialog_fields.h"

namespace curvidex_classic {

inline constexpr int orientation_dialog_id = 5560, gsas_type_dialog_id = 5561, regions_dialog_id = 5562;

// The lower and upper limit of each of the drawing.nb_excluded_regions
// regions (at most 10).  Every limit is read before any is stored (a blank
// one reads 0.0, a reversed pair is put in order); then the regions are
// switched on and dialog_accepted is 1.  The texts typed are offered again
// while the number of regions stays.
void dialog_box_excluded_regions(curvidex_params& p);

// Landscape (drawing.landscape_output) or half-page portrait; the choice of
// the last OK is shown again.  Closing the box changes nothing.
void orientation_box(curvidex_params& p);

// Constant wavelength or time of flight for a GSAS file being read; a kind
// other than that of the patterns already loaded is refused with its box
// (false: the reader abandons the file).  Closing the box keeps the kind.
bool dialog_box_2theta_tof(curvidex_params& p, bool& time_of_flight);

}  // namespace curvidex_classic
