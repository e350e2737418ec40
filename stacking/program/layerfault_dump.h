// layerfault input listing: every input value as the engine is about to use
// it, written to the listing file.
#pragma once

#include <string>

namespace layerfault {

// Writes the listing of the input file input_file to unit.  Atom positions
// are listed as fractions also after SCALE_ATOM_COORDS.  Changes nothing.
void DUMP(const std::string& input_file, int unit);

}  // namespace layerfault
