// The compiled-in index of the 1651 magnetic space groups of the magnetic
// database (lib/magnetic/data/magnetic_data.txt), in the database's order,
// written by tools/gen_magnetic_group_index.py: enough to number a group
// from its parent and BNS symbol without loading the database.
#pragma once

namespace refine {

struct Magnetic_Group_Index_Entry {
  short parent;        // parent space-group number, ascending through the table
  const char* symbol;  // BNS symbol without blanks and subscript marks (P21'/c')
  const char* number;  // BNS number ("14.77")
  const char* og_number;  // OG number ("62.8.509")
  const char* og_symbol;  // OG symbol as the database writes it
};

inline constexpr int Magnetic_Group_Index_Entries = 1651;
extern const Magnetic_Group_Index_Entry Magnetic_Group_Index[Magnetic_Group_Index_Entries];

}  // namespace refine
