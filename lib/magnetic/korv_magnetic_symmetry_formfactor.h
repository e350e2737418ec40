// korv_magnetic_symmetry, magnetic form-factor label of a species text.
#pragma once

#include <string>
#include <string_view>

namespace korv {

// Six-character label of the magnetic form-factor tables (upper case, blank
// padded): "J" + symbol + charge for Ce Pr Nd Sm Eu Gd Tb Dy Ho Er Tm Yb,
// "M" + symbol + charge otherwise.  The charge is the digit next to "+"
// (Fe3+ and Fe+3 both give MFE3); 3 for a rare earth without one, 2 for
// another species without "+".  Only the first six characters are read.
// j0_index, when given, receives the record of the label in the <j0> table
// (Magnetic_j0, loaded on demand), 0 when the table has no such label.
std::string Get_Magnetic_Form_Label(std::string_view species, int* j0_index = nullptr);

}  // namespace korv
