// The irreps block of a symmodes input file (FULL_GROUP_IR or
// EXTENDED_LITTLE_GROUP), written from the table of physically irreducible
// representations for a space group and a propagation vector.
#pragma once

#include <iosfwd>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "gsymmodes_pir_table.h"
#include "korv_arrays.h"

namespace gsymmodes {

// Compact Hermann-Mauguin symbols of the 230 groups, by number - 1.
extern const char* const SG_Compact_Symbols[230];

// "P 21/c" -> "P2_1/c", "P 63/m m c" -> "P6_3/mmc" (10 characters at most).
std::string Compact_SG_Symbol(std::string_view symbol);

// The group number of a compact symbol (trailing blanks aside), 0 when none.
int SG_Number_Of_Compact_Symbol(std::string_view compact);

// Group number of a space-group text: a number, or a symbol whose compact
// form is in the table; 0 when neither.
int SG_Number_Of_Text(std::string_view text);

// The irreps of group `number` whose star has `star_arms` arms and one of
// whose k-vector records gives k for some values of its free parameters
// (within 0.001 summed over the components); their parameters.
struct Selected_Irrep {
  int irrep = 0;
  int dimension = 0;
  std::string label;
  Vec3d params{};
};
std::vector<Selected_Irrep> Select_Irreps(int number, const korv::Vec3f& k, int star_arms);

// Writes the block for the space group and k on unit; reads the table from
// directory the first time (table_loaded).  written stays false when the
// table cannot be read, the group is unknown, or no irrep matches; the
// caller then writes no block, and *why (when given) says which.
// With extended present the block is of the extended little group.
void Write_Irreps_Block(int unit, std::string_view directory, std::string_view space_group, const korv::Vec3f& k,
                        bool& table_loaded, bool& written, std::optional<std::string_view> extended = std::nullopt,
                        std::string* why = nullptr);

// The console dialogue: asks for a group, k and the kind of block, lists
// the group's irreps and the chosen ones until a blank or unknown group (or
// the end of input), then writes their blocks to output (korv_io_replace;
// no block: output left as it was).  False when the table
// ($PRAVELIN/PIR_data.txt) cannot be read or the file cannot be written.
bool Irreps_Block_Dialogue(std::istream& in, std::ostream& screen, const std::string& output = "smb_file.smb");

}  // namespace gsymmodes
