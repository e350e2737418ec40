// korv_magnetic_symmetry, control-file lines: the magnetic space group of a
// phase, named from the database ("database" mode) or listed operator by
// operator with its centring and anti-centring translations ("pcr" mode).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_magnetic_symmetry_records.h"

namespace korv {

// Fills Grp from Lines(First..Last).  Mode (leading blanks dropped, any
// case): "pcr" explicit operators, "database" database symbol and setting
// (the setting line is the transformation to the standard setting), "klf"
// only a notice.  Lines with "transform to standard:" and "<--nonmagnetic"
// switch to database mode.  Moment_Form present: moment symbols in the
// u,v,w form.  Errors (an unknown mode included) go to MagSymmetry_Error_*.
void Read_Magnetic_Space_Group(const Array1<std::string>& Lines, int First, int Last, Magnetic_Space_Group_Type& Grp,
                               std::string_view Mode,
                               std::optional<std::string_view> Moment_Form = std::nullopt);

// Copy of Text with x, y, z replaced by u, v, w (by mx, my, mz when Mcif).
std::string Moment_Symbol_From_Xyz(std::string_view Text, bool Mcif);

}  // namespace korv
