// korv_structure_files, CIF powder-profile skeleton: the data block of a
// powder profile with one row of "?" placeholders (the values are filled in
// later), the loop listing all three abscissa names (2-theta, energy,
// d-spacing: keep one), and the character-set test lines of CIF
// submission files.
#pragma once

#include <string_view>

namespace korv {

// Writes the skeleton into the file `filename` (trailing blanks ignored),
// replacing its content: 18 lines, "_pd_block_id" followed by block (I3,
// "***" when it does not fit) or by "?" when block is 0.  A connection of
// the process to that file is closed first and its unit reused; otherwise a
// free unit is taken, so no other open file is touched.  Returns the iostat
// (0 on success); the error pair of the module is not touched.
int Write_CIF_Powder_Profile(std::string_view filename, int block);

}  // namespace korv
