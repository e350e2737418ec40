// Printing and graphics export of curvidex-2006: the current picture drawn
// again onto a hardcopy page with the program's name in the lower right
// corner, written as PostScript (Print) or as PS, SVG, PNG, BMP, PCX or DXF.
#pragma once

#include <string>

namespace curvidex {

inline constexpr int Dlg_Graphic_Format = 122;

// Print: a PostScript file ("filename.ps" offered).
void Print_Plot();
// Save Graphic into file: dialog 122 for the format, then the file.
void Export_Graphics();

// The current mode drawn into the file of the request's device; false
// with the reason when nothing could be written.
bool Write_Hardcopy(int format_choice, const std::string& path, std::string& reason);

}  // namespace curvidex
