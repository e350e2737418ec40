// Tests of korv_refinement_codes: the module state put back to its start
// and small atom lists and line sets.
#pragma once

#include <string>
#include <vector>

#include "korv_refinement_codes.h"
#include "korv_text.h"

namespace korv::test {

// Empty table (capacity n), no relations, no restraints, no sharing, no error.
inline void reset_refinement_codes(int n = 0) {
  Num_Refinable = 0;
  Relation_Count = 0;
  Init_Refinable_Vectors(n);
  Unshare_All_Refinable_Table();
  Allocate_Restraints_From_Lines(File_Lines_Type{});
  Init_Err_Refinement_Codes();
}

struct Site {
  std::string label;
  Vec3f x;
};

// Atoms with occupancy 1, B 0.5, zero tensor, all codes 0.
inline Atom_List_Type atoms_at(const std::vector<Site>& sites) {
  Atom_List_Type a;
  a.natoms = static_cast<int>(sites.size());
  a.atom.resize(a.natoms);
  for (int i = 1; i <= a.natoms; ++i) {
    const Site& s = sites[static_cast<size_t>(i - 1)];
    a.atom(i).label = fixed_text(s.label, 20);
    a.atom(i).x = s.x;
    a.atom(i).occ = 1.0f;
    a.atom(i).biso = 0.5f;
  }
  return a;
}

inline File_Lines_Type file_lines(const std::vector<std::string>& texts) {
  File_Lines_Type f;
  f.nlines = static_cast<int>(texts.size());
  f.line.resize(f.nlines);
  for (int i = 1; i <= f.nlines; ++i) f.line(i) = fixed_text(texts[static_cast<size_t>(i - 1)], 256);
  return f;
}

inline std::string parser_message() { return std::string(trimmed(Parser_Error_Message)); }

}  // namespace korv::test
