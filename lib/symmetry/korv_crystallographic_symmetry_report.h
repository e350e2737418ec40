// korv_crystallographic_symmetry, space-group and Wyckoff reports.
//
// write_spacegroup prints the information block of a group on a unit
// (korv_io_units): the short form lists the reduced operators two to a line,
// the full form every operator with its symmetry-element symbol and the
// special Wyckoff positions.  write_wyckoff prints the Wyckoff table alone.
// Both only read their records and report no error; a number too wide for
// its field is written as asterisks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Iunit: output unit, 6 (standard output) when absent.  Full: the full form
// is written when Full is present (its value is not examined).
void write_spacegroup(const Space_Group_Type& SpG, std::optional<int> Iunit = std::nullopt,
                      std::optional<bool> Full = std::nullopt);

// Table of special positions titled " => Special Wyckoff Positions for "
// followed by Symbol.  Sort present and true: the orbits with the most
// positions are printed first (the letters still run from the last down to
// "a").  Nothing is written when Num_Orbit is 0.
void write_wyckoff(const Wyckoff_Type& Wyck, std::string_view Symbol, std::optional<int> Iunit = std::nullopt,
                   std::optional<bool> Sort = std::nullopt);

}  // namespace korv
