// symmodes, reports of the representations: the report of representations
// read from the input (space group, generators, k and the echo of the
// block used) and the tables of irreps written after either route
// (operators brought to translations in [0,1), matrices multiplied by the
// phase factor exp(2 pi i k.s) of that shift, numeric and symbolic tables,
// the list of constants; then characters and determinants recomputed).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "symmodes_tables.h"

namespace symmodes {

// Builds job.Job_Space_Group from symbol, writes its block and generators,
// the kind of representations, k with its label, and echoes the block used
// (the last line whose first word is LITTLE_GROUP, FULL_GROUP_IR or
// EXTENDED_LITTLE_GROUP, in any case, with the lines the reader took for
// it; declared_dims the signed dimensions of its keyword line).  False, with
// the library's message, when the group cannot be built.
bool Report_Read_Irreps(int unit, const korv::Vec3f& k, std::string_view label, std::string_view symbol,
                        const std::vector<std::string>& lines, const std::vector<int>& declared_dims,
                        std::string& message);

// Constants named in the symbolic table: phase (fraction of 2 pi) and name.
struct Irreps_Constant {
  float phase = 0.0f;
  std::string name;
};

// The tables of irreps on lun; changes the group tables in place (call
// once).  Returns the constants defined.
std::vector<Irreps_Constant> Write_Irreps_Tables(int lun);

}  // namespace symmodes
