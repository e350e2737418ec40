// Test support: species lists of the bond-valence tests.  Header only, for
// tests that link korv_bond_valence.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "korv_bond_valence.h"
#include "korv_text.h"

namespace korv::test {

struct Ion_Site {
  const char* label;
  const char* chem;
  float x, y, z;
  float charge;
  int mult = 1;
  float occ = 1.0f;
};

// The atoms of the sites with their species set (Set_Species_From_Atoms); a
// failure fails the calling test.
inline Atom_Species_List_Type make_species(const std::vector<Ion_Site>& sites) {
  Atom_Species_List_Type A;
  Init_Atom_Species_List(static_cast<int>(sites.size()), A);
  for (size_t k = 0; k < sites.size(); ++k) {
    Atom_Type& at = A.atom(static_cast<int>(k) + 1);
    at.label = fixed_text(sites[k].label, 20);
    at.chem_symbol = fixed_text(sites[k].chem, 2);
    at.scatt_symbol = fixed_text(sites[k].chem, 4);
    at.x = Vec3f{{sites[k].x, sites[k].y, sites[k].z}};
    at.charge = sites[k].charge;
    at.mult = sites[k].mult;
    at.occ = sites[k].occ;
  }
  Init_Err_Bond_Valence();
  Set_Species_From_Atoms(A);
  EXPECT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;
  return A;
}

}  // namespace korv::test
