// Initialisers of the molecule records and the module error pair.
#include <gtest/gtest.h>

#include "korv_molecular_crystals.h"
#include "korv_text.h"

namespace korv {
namespace korv_molecular_crystals_records_test {

// Checks that the initialisers bring used records back to their starting state and that the error
// pair is set, cut and cleared. The tests first fill a record, then initialise it again, because a
// reset of an untouched record would prove nothing. One helper states what an empty molecule looks
// like, and both the molecule and the crystal tests rely on it.
void expect_empty(const Molecule_Type& m) {
  EXPECT_EQ(m.atom_count, 0);
  EXPECT_EQ(m.mol_name, blank_text(80));
  EXPECT_EQ(m.coord_type, " ");
  EXPECT_FALSE(m.has_crystal || m.has_orientation_matrix || m.has_connectivity);
  EXPECT_EQ(m.atom_label.size(), 0);
  EXPECT_EQ(m.coords.size(), 0u);
  EXPECT_EQ(m.connectivity.size(), 0u);
}

TEST(MoleculeRecords, InitWithoutOrWithBadCountIsEmpty) {
  for (std::optional<int> n : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{-5}}) {
    Molecule_Type m;
    Init_Molecule(m, 7);
    set_text(m.mol_name, "water");
    m.has_crystal = true;
    Init_Molecule(m, n);
    expect_empty(m);
  }
}

TEST(MoleculeRecords, ReinitResizesAndZeroes) {
  Molecule_Type m;
  Init_Molecule(m, 50);
  set_text(m.mol_name, "big");
  m.coord_type = "Z";
  for (int i = 1; i <= 50; ++i) {
    set_text(m.atom_label(i), "C" + std::to_string(i));
    m.coords(1, i) = 1.5f;
    m.occ(i) = 1.0f;
    // Atom i refers to atom i - 1, so atoms 2 and 3 hold the nonzero references 1 and 2, which the
    // smaller record must not keep.
    m.connectivity(1, i) = i - 1;
  }
  Init_Molecule(m, 3);
  EXPECT_EQ(m.atom_count, 3);
  EXPECT_EQ(m.mol_name, blank_text(80));
  EXPECT_EQ(m.coord_type, " ");
  ASSERT_EQ(m.atom_label.size(), 3);
  EXPECT_EQ(m.atom_extra_pair.extent(1), 2);
  EXPECT_EQ(m.extra_list_a.extent(1), 10);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(m.atom_label(i), blank_text(20));
    EXPECT_EQ(m.atom_species(i), blank_text(4));
    EXPECT_EQ(m.occ(i), 0.0f);  // 0, not 1
    EXPECT_EQ(m.biso(i), 0.0f);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(m.coords(k, i), 0.0f);
      EXPECT_EQ(m.connectivity(k, i), 0);
    }
  }
  // The copy is whole and independent.
  Molecule_Type c = m;
  c.coords(2, 2) = 4.0f;
  EXPECT_EQ(m.coords(2, 2), 0.0f);
  EXPECT_NE(c, m);
}

TEST(MoleculeRecords, CrystalInit) {
  Molecular_Crystal_Type x;
  Init_Molecular_Crystal(x, 2, 3);
  x.free_atoms(1).occ = 0.5f;
  Init_Molecular_Crystal(x);
  EXPECT_EQ(x.free_atom_count, 0);
  EXPECT_EQ(x.molecule_count, 0);
  EXPECT_EQ(x.free_atoms.size(), 0);
  EXPECT_EQ(x.molecules.size(), 0);
  EXPECT_EQ(x.cell, Cell_Type{});

  // The two counts are independent: leaving out the free atoms still creates the molecules, each
  // without atoms.
  Init_Molecular_Crystal(x, std::nullopt, 2);
  EXPECT_EQ(x.molecule_count, 2);
  ASSERT_EQ(x.molecules.size(), 2);
  for (int i = 1; i <= 2; ++i) expect_empty(x.molecules(i));
  EXPECT_EQ(x.free_atom_count, 0);

  Init_Molecular_Crystal(x, 4, std::nullopt);
  ASSERT_EQ(x.free_atoms.size(), 4);
  EXPECT_EQ(x.free_atoms(4), Atom_Type{});
}

TEST(MoleculeRecords, ErrorPair) {
  // The 200 characters are cut to 150, which leaves no room for blank padding; the cleared message
  // is 150 blanks.
  set_molecule_error(std::string(200, 'x'));
  EXPECT_TRUE(Molecule_Error_Flag);
  EXPECT_EQ(Molecule_Error_Message, std::string(150, 'x'));
  Init_Err_Molecule();
  EXPECT_FALSE(Molecule_Error_Flag);
  EXPECT_EQ(Molecule_Error_Message, blank_text(150));
}

}  // namespace korv_molecular_crystals_records_test

}  // namespace korv
