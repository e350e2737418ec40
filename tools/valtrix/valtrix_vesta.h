// valtrix: the VESTA file code_str.vesta that shows the structure of the
// generated CIF (code_gen.cif) with the computed map (the .pgrid of the
// bond-valence map or of the energy landscape), the box, bonds and
// polyhedra of the viewer command lines (BOX, CONN, POLY).
#pragma once

#include <string>
#include <vector>

#include "valtrix_instructions.h"

namespace valtrix {

// The lines of the file.
std::vector<std::string> Str_Vesta_Lines(const std::string& code, const Valtrix_Instructions& v);

// Writes code + "_str.vesta" whole or not at all; false with the reason
// (naming the file) when it cannot, an older file then left as it was.
bool Write_Str_Vesta(const std::string& code, const Valtrix_Instructions& v, std::string& why);

}  // namespace valtrix
