// densiview: loading a binary density-map file (.bin) written by fourier
// into the map model and the editor's job.
#pragma once

#include <string>

#include "densiview_input.h"
#include "densiview_map.h"

namespace densiview {

// The display state after a load: Contour 2D viewed along c, first layers,
// no added layers or plane, no legends, pointer, atoms or peaks, 20 levels
// with automatic limits, isosurface at 1.5 sigma seen from its start angles,
// all values summed.
void Reset_Map_View(Map_View& view = View);

// Reads the whole file.  On success the map model holds its title, cell,
// group, atoms (followed by the peaks, labelled "Pk_" and their number),
// grid, limits, statistics, Rho and the display map Rho_Ext; the job gets
// the map's settings; the view is reset.  On failure (message: "Error
// opening the binary file" or the failing section's text) nothing is
// changed and map.error is set.  Without read_peaks the peak section is
// not read: the atoms are the file's own.  A map the memory cannot hold
// fails with no message.
bool Read_Binary_Map(const std::string& bin_file, Map_Data& map, Map_View& view, Edit_Job& job,
                     std::string& message, bool read_peaks = true);

}  // namespace densiview
