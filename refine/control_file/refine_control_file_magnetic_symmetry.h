// Control file: the symmetry of magnetic phases and of phases with atomic
// displacement matrices, given as operators in the file: magnetic and
// displacement matrices, basis functions of irreducible representations,
// operators with their time inversion, and the time-reversal line of a
// magnetic phase given by its space-group symbol.
#pragma once

#include "refine_control_file_body_internal.h"

namespace refine::pcr {

// The phase's operators are read here rather than by the plain operator
// reader: magnetic phases, Isy 2 and -2, and Jbt +-15.
bool magnetic_operator_input(int k);

// Heading line and operators of such a phase (Isy not 0, no Shubnikov
// group); false when reading stops (code set).
bool Read_Magnetic_Operators(int k);

// The time-reversal line after the space-group symbol (Isy 0, Jbt +-10 or
// +-15, the symbol marked "Mag"); a phase without it returns true at once.
bool Read_Time_Reversal(int k);

// A phase given by a Shubnikov group (Isy not 2, its line marked "Mag")
// keeps its time-reversal heading and line at the end of its stored lines:
// they are taken off the stored lines into the phase's time-reversal values
// (none when the block does not end with them); false when a value is
// neither +1 nor -1 (code set).
bool Take_Shubnikov_Time_Reversal(int k);

// Writers of the same lines; a Shubnikov group's time-reversal lines follow
// its stored lines, where the reader takes them back.
void write_magnetic_operators(Lines& out, int k);
void write_time_reversal(Lines& out, int k);

// The matrix at a signed position of the rotation table (cubic positions
// 1-24, hexagonal 25-36; the sign that of the matrix).
korv::Mat3i Table_Matrix(int index);

}  // namespace refine::pcr
