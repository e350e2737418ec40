// Test support: small crystal structures (cell, group and atoms) and atom
// lists.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"

namespace korv::test {

struct Test_Structure {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
};

// Cell of the lengths and angles, the group of the symbol, one atom per
// site with its label and fractional position.
Test_Structure make_structure(const char* group, Vec3f len, Vec3f ang,
                              const std::vector<std::pair<std::string, Vec3f>>& sites);

// Cubic ZrO2 (fluorite): F m -3 m, a = 5.09 A, Zr at 4a (0,0,0), O at 8c
// (1/4,1/4,1/4).
Test_Structure zirconia();

// An atom list holding the atoms in order.
Atom_List_Type make_atom_list(const std::vector<Atom_Type>& atoms);

}  // namespace korv::test
