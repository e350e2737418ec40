// The BMP export: the screen's painting of the plot into an off-screen
// bitmap of the picture size, saved as a 24-bit BMP file.
#pragma once

#include <string>

#include "curvidex_export.h"
#include "curvidex_params.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// Width and height of the picture: 1024 x (window width / window height
// fractions), truncated, by 768.
void bmp_picture_size(const Plot_Settings_Type& s, int& width, int& height);

// The export from the state of the last redraw.  Mode blank: the save
// dialog names the file (".BMP" added to a name without "."), reported and
// offered to the viewer; mode "CMD...": the current file with ".BMP" (or
// curvidex_bmp.BMP), silently.  Returns the path written, "" when cancelled
// or failed (a box says why; no file is left).
std::string create_bmp_file(curvidex_params& p, const Plot_Settings_Type& s, const std::string& mode,
                            const Export_Hooks& hooks);

}  // namespace curvidex_classic
