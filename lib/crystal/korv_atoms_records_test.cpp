// Atom records and lists, the neighbour record and species pairs.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"

namespace korv_atoms_records_test {

using namespace korv;

// Checks the atom containers through the free functions that initialise, allocate, copy, convert
// and release them. Arrays are indexed from 1, and a list keeps its count beside its array, so the
// two are tested separately. Text fields have a fixed width padded with blanks, so expected
// strings are spelt out with their padding. Many tests first plant an unusual value, then check
// whether the call overwrote it or left it alone. The conversion tests share the module-wide error
// pair and clear it with Init_Err_Atoms before the call under test.
TEST(AtomRecords, ConstructedRecordsHoldTheInitialValues) {
  Atom_Type a;
  a.label = "changed";
  a.occ = 3.0f;
  Init_Atom_Type(a);
  EXPECT_EQ(a.label, std::string(20, ' '));
  EXPECT_EQ(a.wyckoff, ".");
  EXPECT_TRUE(a.active);
  EXPECT_EQ(a.mult, 0);
  EXPECT_EQ(a.occ, 0.0f);
  EXPECT_EQ(a.u_type, "none");
  EXPECT_EQ(a.th_type, "isotr");
  // The four letters and 36 blanks make the field 40 characters wide; the comparison covers the
  // padding too.
  EXPECT_EQ(a.info, "None" + std::string(36, ' '));

  Magnetic_Atom_Type m;
  m.mult = 7;
  Init_Magnetic_Atom(m);
  EXPECT_EQ(m.label.size(), 10u);
  // The magnetic record starts at multiplicity 1, unlike the plain atom above, which starts at 0.
  EXPECT_EQ(m.mult, 1);
  EXPECT_EQ(m.info, std::string(40, ' '));
  // The trailing blank belongs to the value: the field is five characters wide.
  EXPECT_EQ(m.chi_type, "none ");
  EXPECT_EQ(m.n_sk, 0);
}

TEST(AtomLists, AllocationKeepsTheCountApartFromTheArray) {
  Atom_List_Type l;
  // Starts as true so that the check below proves the call wrote to it.
  bool err = true;
  Allocate_Atom_List(0, l, &err);
  EXPECT_EQ(l.natoms, 0);
  EXPECT_EQ(l.atom.size(), 0);
  EXPECT_FALSE(err);

  // A negative count is stored as given while the array stays empty, so the count alone does not
  // tell how many atoms can be read.
  Allocate_Atom_List(-3, l);
  EXPECT_EQ(l.natoms, -3);
  EXPECT_EQ(l.atom.size(), 0);

  Allocate_Atom_List(5, l);
  ASSERT_EQ(l.atom.size(), 5);
  EXPECT_EQ(l.atom(5).wyckoff, ".");
  // Releasing empties the array but leaves natoms at 5. Code that loops over a list therefore has
  // to bound itself by atom.size() as well, as Write_Atom_List does.
  Deallocate_Atom_List(l);
  EXPECT_EQ(l.natoms, 5);
  EXPECT_EQ(l.atom.size(), 0);
}

TEST(AtomLists, CopyIsIndependentAndEqualFieldByField) {
  Atom_List_Type s;
  Allocate_Atom_List(2, s);
  for (int i = 1; i <= 2; ++i) {
    Atom_Type& a = s.atom(i);
    set_text(a.label, "Fe" + std::to_string(i));
    set_text(a.chem_symbol, "Fe");
    set_text(a.scatt_symbol, "Fe3+");
    a.wyckoff = "b";
    // Label, active, type_number and x depend on i, so a copy that repeats one atom or swaps the
    // two is caught.
    a.active = i == 1;
    a.type_number = 4 + i;
    a.mult = 8;
    a.x = Vec3f{{0.1f * i, 0.2f, 0.3f}};
    a.x_code = Vec3i{{1, 2, 3}};
    a.occ = 0.5f;
    // Elements inside the array members are set too, some far from the start such as free_val(25),
    // so a copy that stops early does not compare equal.
    a.u(4) = 0.003f;
    a.table_index(2) = 9;
    a.free_val(25) = 1.5f;
    a.free_code(1) = 7;
    set_text(a.info, "comment");
  }
  Atom_List_Type t;
  // The target starts with seven atoms; the copy has to bring both its count and its array down to
  // two.
  Allocate_Atom_List(7, t);
  Copy_Atom_List(s, t);
  ASSERT_EQ(t.natoms, 2);
  ASSERT_EQ(t.atom.size(), 2);
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(t.atom(i), s.atom(i));
  // Writes to the copy must not show in the source, which would happen if the two lists shared
  // storage.
  t.atom(1).x(1) = 0.9f;
  t.atom(2).label = fixed_text("other", 20);
  EXPECT_FLOAT_EQ(s.atom(1).x(1), 0.1f);
  EXPECT_EQ(std::string(trimmed(s.atom(2).label)), "Fe2");
}

TEST(AtomLists, EquivalentIsotropicUIsTheMeanOfTheDiagonalInAnOrthogonalCell) {
  // For an orthogonal cell U_eq = (U11 + U22 + U33) / 3 (Fischer & Tillmanns 1988).
  Cell_Type cell;
  // The edges differ on purpose: in an orthogonal cell they cancel, so the result has to be (0.01
  // + 0.02 + 0.06) / 3 = 0.03 whatever their lengths.
  set_crystal_cell(Vec3f{{4.0f, 5.0f, 6.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  Atom_List_Type l;
  Allocate_Atom_List(1, l);
  l.atom(1).u = Vec<float, 6>{{0.01f, 0.02f, 0.06f, 0.0f, 0.0f, 0.0f}};
  Set_Atoms_U_Equiv(cell, l);
  EXPECT_NEAR(l.atom(1).u_eq, 0.03f, 1e-6f);
}

TEST(AtomLists, MagneticListTakesTheAppliedField) {
  Magnetic_Atom_List_Type l;
  Allocate_Magnetic_Atom_List(3, l, 2.5f);
  EXPECT_EQ(l.natoms, 3);
  EXPECT_TRUE(l.field_applied);
  EXPECT_FLOAT_EQ(l.field_strength, 2.5f);
  // No direction was passed, so the field points along the third axis by default.
  EXPECT_EQ(l.field_dir, (Vec3f{{0.0f, 0.0f, 1.0f}}));
  EXPECT_EQ(l.atom(3).mult, 1);
  // The same list is reused without a strength: field_applied has to go back to false, yet the
  // direction passed is still stored.
  Allocate_Magnetic_Atom_List(1, l, std::nullopt, Vec3f{{1.0f, 0.0f, 0.0f}});
  EXPECT_FALSE(l.field_applied);
  EXPECT_EQ(l.field_dir, (Vec3f{{1.0f, 0.0f, 0.0f}}));
  Deallocate_Magnetic_Atom_List(l);
  EXPECT_EQ(l.natoms, 1);
  EXPECT_TRUE(l.atom.empty());
}

TEST(CellAtomNeighbours, NeighbourBoundFromTheClosePackingEstimate) {
  struct Case {
    int n_asym, mult;
    float dmax;
    int natoms, max_neigh;
  };
  // 0.74048 (3.3/1.1)^3 = 19.99 -> 20 < 24 atoms; 0.74048 (5.5/1.1)^3 = 92.56 -> 93.
  const Case cases[] = {{4, 6, 3.3f, 24, 24}, {4, 6, 5.5f, 24, 93}, {1, 2, 11.0f, 2, 740}};
  // natoms is n_asym times mult, and the neighbour bound is the larger of natoms and the estimate.
  // The last case gives 0.74048 * 10^3 = 740.48, expected as 740, so the estimate is rounded to
  // nearest and not up.
  for (const Case& c : cases) {
    Cell_Atom_Neighbours_Type ca;
    // A marker value: allocation sizes the arrays but leaves the distance count to its owner.
    ca.n_dist = 17;
    Allocate_Cell_Atom_Neighbours(c.n_asym, c.mult, c.dmax, ca);
    EXPECT_EQ(ca.natoms, c.natoms);
    EXPECT_EQ(ca.neigh_atom.extent(1), c.max_neigh);
    EXPECT_EQ(ca.neigh_trans.extent(2), c.max_neigh);
    // The distance table is flat with one entry per atom and neighbour slot, for example 24 * 93 =
    // 2232 in the second case.
    EXPECT_EQ(ca.dist_value.size(), c.natoms * c.max_neigh);
    EXPECT_EQ(ca.label(c.natoms), std::string(20, ' '));
    EXPECT_EQ(ca.n_dist, 17);
  }
}

TEST(CellAtomNeighbours, CountsBeyondThirtyTwoBitsAreAnAllocationFailure) {
  // 0.74048 (1000/1.1)^3 = 5.56e8 neighbours x 19200 atoms = 1.07e13 distance
  // entries; 50000 x 50000 = 2.5e9 atoms; 0.74048 (1e4/1.1)^3 = 5.6e11
  // neighbours: none of them fits a 32-bit count.
  struct Case {
    int n_asym, mult;
    float dmax;
  };
  const Case cases[] = {{100, 192, 1000.0f}, {50000, 50000, 1.0f}, {1, 1, 1.0e4f}};
  for (const Case& c : cases) {
    Cell_Atom_Neighbours_Type ca;
    // The type matters: a bad_alloc from a real attempt to allocate would fail this check, so the
    // size has to be refused by its count.
    EXPECT_THROW(Allocate_Cell_Atom_Neighbours(c.n_asym, c.mult, c.dmax, ca), std::length_error)
        << c.n_asym << " " << c.mult << " " << c.dmax;
  }
}

TEST(CellAtomNeighbours, ReuseKeepsLargeArraysAndRenewsTooSmallOnes) {
  Cell_Atom_Neighbours_Type ca;
  Allocate_Cell_Atom_Neighbours(10, 4, 3.3f, ca);  // 40 atoms, 40 neighbours
  // Column 40 lies beyond the 6 atoms of the next call, so finding zero there shows that the whole
  // kept array is cleared, not just the part in use.
  ca.xyz(1, 40) = 0.5f;
  Allocate_Cell_Atom_Neighbours(2, 3, 3.3f, ca);   // smaller: extents kept, contents zeroed
  EXPECT_EQ(ca.natoms, 6);
  EXPECT_EQ(ca.xyz.extent(2), 40);
  EXPECT_EQ(ca.xyz(1, 40), 0.0f);
  // Larger than the present extents: every index up to natoms must exist.
  Allocate_Cell_Atom_Neighbours(12, 8, 3.3f, ca);
  // 12 * 8 = 96 atoms exceed the estimate of 20 neighbours, so 96 bounds the neighbours too and
  // the distance arrays need 96 * 96 = 9216 entries. The checks use "at least" because kept arrays
  // may be larger than needed.
  EXPECT_EQ(ca.natoms, 96);
  EXPECT_GE(ca.label.size(), 96);
  EXPECT_GE(ca.xyz.extent(2), 96);
  EXPECT_GE(ca.neigh_atom.extent(1), 96);
  EXPECT_GE(ca.neigh_trans.extent(3), 96);
  EXPECT_GE(ca.dist_label.size(), 96 * 96);
  Deallocate_Cell_Atom_Neighbours(ca);
  EXPECT_TRUE(ca.xyz.empty());
  EXPECT_TRUE(ca.dist_label.empty());
}

TEST(CellAtomNeighbours, ConversionsToAndFromAtomLists) {
  Cell_Atom_Neighbours_Type ca;
  Allocate_Cell_Atom_Neighbours(1, 3, 1.0f, ca);
  ca.label(1) = fixed_text("Fe12", 20);
  ca.xyz(1, 1) = 0.25f;
  ca.xyz(3, 1) = 0.75f;
  ca.charge(1) = 3.0f;
  ca.moment(1) = 4.5f;
  ca.free_val(10, 1) = 2.0f;
  Atom_List_Type l;
  Allocate_Atom_List(3, l);
  // Planted to tell reset fields from untouched ones: the conversion turns type_number back to 0
  // but leaves u as it is.
  l.atom(1).type_number = 5;
  l.atom(1).u(1) = 0.02f;
  Init_Err_Atoms();
  Neighbours_To_Atom_List(ca, l);
  EXPECT_FALSE(Atoms_Error_Flag);
  EXPECT_EQ(l.natoms, 3);
  const Atom_Type& a = l.atom(1);
  EXPECT_EQ(std::string(trimmed(a.label)), "Fe12");
  // The symbol is derived from the label: "Fe12" without its digits.
  EXPECT_EQ(a.chem_symbol, "Fe");
  EXPECT_EQ(a.occ, 1.0f);
  EXPECT_EQ(a.biso, 0.0f);
  EXPECT_EQ(a.mult, 1);
  EXPECT_EQ(a.type_number, 0);
  EXPECT_EQ(a.charge, 3.0f);
  EXPECT_EQ(a.moment, 4.5f);
  EXPECT_EQ(a.free_val(10), 2.0f);
  EXPECT_EQ(a.x, (Vec3f{{0.25f, 0.0f, 0.75f}}));
  EXPECT_EQ(a.u(1), 0.02f);  // untouched

  // Back into a fresh record: label, xyz and free values; charge untouched.
  Cell_Atom_Neighbours_Type cb;
  Allocate_Cell_Atom_Neighbours(1, 3, 1.0f, cb);
  // The list atom carries charge 3.0 from the first conversion, so -1.0 surviving below shows that
  // the charge is not copied in this direction.
  cb.charge(1) = -1.0f;
  Atom_List_To_Neighbours(l, cb);
  EXPECT_EQ(cb.natoms, 3);
  EXPECT_EQ(cb.label(1), ca.label(1));
  EXPECT_EQ(cb.xyz(3, 1), 0.75f);
  EXPECT_EQ(cb.free_val(10, 1), 2.0f);
  EXPECT_EQ(cb.charge(1), -1.0f);
}

TEST(CellAtomNeighbours, ConversionsStopAtTheTargetsCapacity) {
  Cell_Atom_Neighbours_Type ca;
  Allocate_Cell_Atom_Neighbours(5, 1, 1.0f, ca);
  Atom_List_Type l;
  Allocate_Atom_List(2, l);
  Init_Err_Atoms();
  Neighbours_To_Atom_List(ca, l);
  EXPECT_TRUE(Atoms_Error_Flag);
  // Five entries meet room for two: the count is cut to what was stored, so natoms stays a valid
  // loop bound, and the error flag reports the loss.
  EXPECT_EQ(l.natoms, 2);

  Atom_List_Type big;
  Allocate_Atom_List(9, big);
  // The flag stays set until cleared; without this reset the next check would pass on the error
  // left by the first conversion.
  Init_Err_Atoms();
  Atom_List_To_Neighbours(big, ca);
  EXPECT_TRUE(Atoms_Error_Flag);
  EXPECT_EQ(ca.natoms, 5);
  Init_Err_Atoms();
  EXPECT_FALSE(Atoms_Error_Flag);
  EXPECT_EQ(Atoms_Error_Message, std::string(150, ' '));
}

TEST(SpeciesPairs, PairOfTheSpeciesParts) {
  struct Case {
    const char *l1, *l2, *pair;
  };
  // The species part is the text before "_", or the whole label if there is none. Each part is cut
  // or padded to four characters and the two are joined into eight, so "Oxygen1" gives "Oxyg" and
  // "_2" gives four blanks.
  const Case cases[] = {
      {"Fe1_2", "O_3", "Fe1 O   "},
      {"Fe1", "O2", "Fe1 O2  "},
      {"Oxygen1", "Mn", "OxygMn  "},
      {"Mnabcdef_1", "_2", "Mnab    "},
  };
  for (const Case& c : cases) EXPECT_EQ(Get_Species_Pair(c.l1, c.l2), c.pair) << c.l1 << " " << c.l2;
}

// A species part matches the leading characters of a half, in either order.
TEST(SpeciesPairs, EquivalenceComparesLeadingCharactersInEitherOrder) {
  struct Case {
    const char *l1, *l2, *pair;
    bool equiv;
  };
  // The label's part has to lead the half, not the other way round: "Fe" matches "Fe1 " but not "F
  // ". A letter that follows the matched part makes it another element, so "C" fails on "Ca  ",
  // whereas a digit does not, so "C" matches "C1  ".
  const Case cases[] = {
      {"O_1", "Fe_2", "Fe  O   ", true},     // pair in the other order
      {"Fe_2", "O_1", "Fe  O   ", true},
      {"O1", "Fe_2", "Fe  O   ", false},    // no "_"
      {"Fe1_1", "O_2", "Fe2 O   ", false},  // two species of iron stay apart
      {"Fe1_1", "O_2", "Fe1 O   ", true},
      {"Fe_1", "O_2", "Fe1 O1  ", true},    // a leading part of the half
      {"Fe_1", "O_2", "FE1 O1  ", false},   // case significant
      {"Fe_1", "O_2", "F   O   ", false},   // Fe is longer than the half's F
      {"O_1", "Fe_2", "O2- Fe  ", true},
      {"O2-_1", "Fe_2", "O   Fe  ", false},
      {"Fe3+_1", "O_2", "Fe2+O2- ", false},
      {"_1", "O_2", "Fe  O   ", true},     // an empty species part matches any half
      {"O_1", "Fe_2", "        ", false},   // a blank pair matches no species
      {"Mnabcdef_1", "O_2", "MnabO   ", true},  // species parts cut to four
      {"F_1", "O_2", "Fe  O   ", false},    // F is not Fe
      {"C_1", "O_2", "Ca  O   ", false},    // C is not Ca
      {"C_1", "O_2", "C1  O   ", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Equiv_Species_Pair(c.l1, c.l2, c.pair), c.equiv) << c.l1 << " " << c.l2 << " [" << c.pair << "]";
}

}  // namespace korv_atoms_records_test
