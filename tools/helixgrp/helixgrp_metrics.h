// The cell metrics report of the symmetry calculators: direct and reciprocal
// cell parameters and volumes, both metric tensors, the Cartesian frame with
// its matrices and the Busing-Levy B matrix with its inverse, as fixed-layout
// text.  Helixgrp and groupcalc show it for their "Metrics Data" button.
#pragma once

#include <cstddef>
#include <string>

#include "korv_crystal_metrics_records.h"

namespace helixgrp {

// Capacities of the report text in the two programs.
inline constexpr std::size_t helixgrp_report_capacity = 290000;
inline constexpr std::size_t groupcalc_report_capacity = 65500;

// The frame line follows the letter as the cell routines read it: "A" or
// "a" is x along a, anything else z along c.
// Replaces report by the 28-line report of cell (lines end in CR LF, trailing
// blanks removed), cut at capacity characters.  Reads the cell only; every
// number is the cell record's own.
void Write_Cell_Metrics(const korv::Cell_Type& cell, std::string& report,
                        std::size_t capacity = helixgrp_report_capacity);

}  // namespace helixgrp
