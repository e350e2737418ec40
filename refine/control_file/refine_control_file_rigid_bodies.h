// Control file: atom lines of rigid-body phases (Jbt +-4).  Each line is a
// free atom, the first atom of a molecule (with the molecule's centre,
// orientation, angle unit DEG and kind of internal coordinates KIND) or a
// following atom of it, told apart by the label.
//
// KIND: 0 spherical (r, theta, phi), 1 Cartesian, 2 cylindrical (rho, phi,
// z), 3 Z-matrix (distance, bond angle, torsion angle); in the file also a
// conversion request -1, -2, -10, -12, -20, -21 (from the first digit's kind
// to the second's).  DEG > 0: angles in degrees; 0: radians; < 0: radians
// turned into degrees at reading.  KIND is held in the atom's Mag, DEG in
// its Vek.
#pragma once

#include <string_view>

namespace refine {

// True when the text, up to its last non-blank character, holds none of
// the digits 1 to 9 (a free atom's label: "O", "O0").
bool Has_No_Digit(std::string_view text, int length);

// True when the label's number (from character 2, or else from character
// 3, when that character is a digit 1-9) reads as 1: "C1", "Fe1", "C01".
bool Label_Index_Is_One(std::string_view text, int length);

// For the run set-up: the angles of the molecules of phase k whose DEG is
// above 0 turned from degrees into radians (the writer turns them back).
void Rigid_Body_Angles_To_Radians(int k);

}  // namespace refine
