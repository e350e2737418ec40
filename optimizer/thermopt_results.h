// thermopt_results: the files written for other programs at the end of a
// run: the structure display file (.vesta) and the integrated profile (.prf).
// A file that cannot be written keeps its older contents and is noted
// (Note_Write_Failure).
#pragma once

#include <string>

namespace thermopt {

// Viewer-command pieces the display file keeps.
inline constexpr int vesta_max_pieces = 30;

// <Opt_Code>.vesta: imports <Opt_Code>_gen.cif, with the box, bonds (CONN)
// and polyhedron centres (POLY) of Opt_Viewer_Commands.
void Write_VESTA_File();

// <code>.prf: observed and calculated profile of Obs_Profile, TAB-separated,
// scaled by a power of ten below 1e6, then one line per reflection.
void Write_Profile_File(const std::string& code);

}  // namespace thermopt
