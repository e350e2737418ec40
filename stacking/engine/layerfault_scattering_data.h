// layerfault scattering-factor data: the atom types of the layers and their
// X-ray coefficients, neutron lengths and atomic numbers from data.sfc.
#pragma once

#include "layerfault_engine_state.h"

namespace layerfault {

// Unit of the scattering-factor file.
inline constexpr int SFC_UNIT = 4;

// Collects the distinct upper-case atom names of the layer types into
// type_name / atom_type and reads their data for the current
// radiation from the file sf_file_name (columns 1-4 name, 5-103 nine X-ray
// coefficients a1, b1, ..., a4, b4, c, 104-114 neutron length, 115-117 Z; the
// first line of a name counts).  False, with its lines, on more than
// MAX_ATOM_TYPES names, an unreadable file or line, or a name not in the file.
bool READ_SFC_FILE();

// Lists the atom names of the file from its "H   " line on, ten to a line.
void ATOMS();

}  // namespace layerfault
