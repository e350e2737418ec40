// densiview: the text forms of a density map.  A MAP-format file (.map,
// written by the bond-valence map programs) is converted into a binary map
// file; the ASCII section file (.asc) holds one grid layer of the current
// view, one line per point.
#pragma once

#include <string>

#include "densiview_input.h"
#include "densiview_map.h"

namespace densiview {

// The binary map file of an input file: fourier's rule, the name up to its
// code's first "." followed by ".bin" (".bin" appended without a ".").
std::string Binary_Name(const std::string& input_file);

// Reads map_file (its structure by the keyword-file reader, then the GRID
// line, DENSITY_MAP and nx·ny·nz values, x fastest) and writes bin_file in
// the layout of fourier's binary map, with the reflection settings of job,
// no peaks and limits (0, 1).  Returns false with the message on failure
// (bin_file is then not written).
bool Convert_Map_File(const std::string& map_file, const std::string& bin_file, const Edit_Job& job,
                      std::string& message);

// Writes the current grid layer of the view: the title, "CELL " and the
// six constants, then u, v (fractional) and the density of every point,
// the horizontal index outermost, replacing the file whole
// (korv_io_replace).  False with the reason, the old file kept, on failure.
bool Write_Section_Ascii(const Map_Data& map, const Map_View& view, const std::string& file, std::string& message);

}  // namespace densiview
