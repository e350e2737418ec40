// Molecules and molecular crystals flattened into atom lists; chemical
// formula and molecular weight.  Fractional positions are worked by hand in
// an orthorhombic cell; weights are the standard atomic weights.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_molecular_crystals.h"
#include "korv_text.h"

namespace korv {
namespace korv_molecular_crystals_atom_lists_test {

using P = std::array<double, 3>;

// The species also serves as the stem of the label: atom 2 with species "N3" is labelled "N3_2".
struct Atom_In {
  const char* species;
  P x;
};

// Builds a molecule whose values differ by atom or by component where an index mix-up could hide:
// coords_code for atom 2, component 3 is 23, and its atom_extra is 102. It isn't placed in a
// crystal, so fractional conversions need place() as well.
Molecule_Type make_molecule(const std::vector<Atom_In>& atoms, const char* type) {
  Molecule_Type m;
  const int n = static_cast<int>(atoms.size());
  Init_Molecule(m, n);
  m.coord_type = type;
  for (int i = 1; i <= n; ++i) {
    set_text(m.atom_species(i), atoms[i - 1].species);
    set_text(m.atom_label(i), std::string(atoms[i - 1].species) + "_" + std::to_string(i));
    for (int r = 1; r <= 3; ++r) {
      m.coords(r, i) = static_cast<float>(atoms[i - 1].x[r - 1]);
      m.coords_mult(r, i) = 0.5f * r;
      m.coords_code(r, i) = 10 * i + r;
    }
    m.biso(i) = 1.0f + i;
    m.biso_mult(i) = 2.0f;
    m.biso_code(i) = 30 + i;
    m.occ(i) = 0.25f * i;
    m.occ_mult(i) = 3.0f;
    m.occ_code(i) = 40 + i;
    m.atom_extra(i) = 100 + i;
  }
  return m;
}

// Orthorhombic a = 10, b = 20, c = 5 A: fractional = Cartesian / (a, b, c).
Cell_Type ortho_cell() {
  Cell_Type cell;
  // With all angles at 90 degrees the axes are independent, which lets the tests divide each
  // Cartesian component by its own cell length.
  set_crystal_cell(Vec3f{{10.0f, 20.0f, 5.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  return cell;
}

// Placed with a quarter turn about z: (x, y, z) -> (-y, x, z).
void place(Molecule_Type& m, P centre) {
  // Sets what the fractional conversions of these tests rely on: the placement flags, the
  // orientation matrix and the centre, which is given in fractional coordinates.
  m.has_crystal = true;
  m.has_orientation_matrix = true;
  m.angle_type = "P";
  m.orientation_matrix = Mat3f::from_rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
  for (int r = 1; r <= 3; ++r) m.centre(r) = static_cast<float>(centre[r - 1]);
}

// Padding is trimmed so that messages can be compared with plain literals.
std::string message() { return std::string(trimmed(Molecule_Error_Message)); }

// from is a record number counted from 1. Just the records covered by x are checked, so callers
// test the list length themselves beforehand.
void expect_positions(const Atom_List_Type& list, int from, const std::vector<P>& x, double tol = 1e-6) {
  for (size_t k = 0; k < x.size(); ++k)
    for (int r = 1; r <= 3; ++r)
      EXPECT_NEAR(list.atom(from + static_cast<int>(k)).x(r), x[k][r - 1], tol) << "record " << from + k << " r " << r;
}

// ---------------------------------------------------------------------------
// Molecule to atom list
// ---------------------------------------------------------------------------

TEST(MoleculeToAtomList, PlacedCartesianMoleculeGivesFractionalRecords) {
  // Atom at x lies at centre + (M x) / (a, b, c) with M x = (-y, x, z).
  const Cell_Type cell = ortho_cell();
  // The turn takes (1, 0, 0) to (0, 1, 0), which divided by b = 20 adds 0.05 to y: 0.55. It takes
  // (0, 2, 0) to (-2, 0, 0), or -0.2 in x: 0.05. (0, 0, 1) stays, and divided by c = 5 adds 0.2 to
  // z: 0.3.
  Molecule_Type m = make_molecule({{"CL", {1, 0, 0}}, {"N3", {0, 2, 0}}, {"O", {0, 0, 1}}}, "C");
  place(m, {0.25, 0.5, 0.1});
  const Molecule_Type before = m;
  // The converters set the flag but don't clear it, so tests reset it before a call whose success
  // they check.
  Init_Err_Molecule();
  Atom_List_Type list;
  Molecule_To_Atom_List(m, list, std::nullopt, &cell);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_TRUE(m == before);
  ASSERT_EQ(list.natoms, 3);
  expect_positions(list, 1, {{0.25, 0.55, 0.1}, {0.05, 0.5, 0.1}, {0.25, 0.5, 0.3}});
  // Symbols are stored at fixed width, hence the trailing blanks here and in the next array.
  const char* chem[] = {"Cl", "N ", "O "};
  const char* scatt[] = {"CL  ", "N3  ", "O   "};
  for (int i = 1; i <= 3; ++i) {
    const Atom_Type& a = list.atom(i);
    SCOPED_TRACE(i);
    // The substr strips the padding from the species again, which gives "CL_1", "N3_2" and "O_3"
    // before filling up to 20 characters.
    EXPECT_EQ(a.label, fixed_text(std::string(scatt[i - 1]).substr(0, i == 3 ? 1 : 2) + "_" + std::to_string(i), 20));
    EXPECT_EQ(a.chem_symbol, chem[i - 1]);
    EXPECT_EQ(a.scatt_symbol, scatt[i - 1]);
    EXPECT_TRUE(a.active);
    EXPECT_EQ(a.type_number, 100 + i);
    EXPECT_EQ(a.mult, 1);
    for (int r = 1; r <= 3; ++r) {
      EXPECT_FLOAT_EQ(a.x_std(r), 0.0f);
      EXPECT_FLOAT_EQ(a.x_mult(r), 0.5f * r);
      EXPECT_EQ(a.x_code(r), 10 * i + r);
    }
    EXPECT_FLOAT_EQ(a.occ, 0.25f * i);
    EXPECT_FLOAT_EQ(a.occ_mult, 3.0f);
    EXPECT_EQ(a.occ_code, 40 + i);
    EXPECT_FLOAT_EQ(a.biso, 1.0f + i);
    EXPECT_FLOAT_EQ(a.biso_mult, 2.0f);
    EXPECT_EQ(a.biso_code, 30 + i);
    EXPECT_EQ(a.u_type, "none");
    EXPECT_EQ(a.th_type, "isotr");
    // Molecule_To_Atom_List doesn't assign these two fields; the values come from allocating the
    // list.
    EXPECT_EQ(a.wyckoff, ".");
    EXPECT_EQ(trimmed(a.info), "None");
  }
}

TEST(MoleculeToAtomList, FormsAndConversions) {
  const Cell_Type cell = ortho_cell();
  // Water as a Z-matrix: O; H 0.96; H 0.96, 104.5 against atoms 1, 2.
  Molecule_Type zwater = make_molecule({{"O", {0, 0, 0}}, {"H", {0.96, 0, 0}}, {"H", {0.96, 104.5, 0}}}, "Z");
  // The second index is the atom being placed and the first selects its reference: atom 3 takes
  // its distance from atom 1 and its angle with atom 2.
  zwater.connectivity(1, 2) = 1;
  zwater.connectivity(1, 3) = 1;
  zwater.connectivity(2, 3) = 2;
  zwater.has_connectivity = true;
  // The angle is beyond 90 degrees, so the third atom lies on the negative side of x: about
  // (-0.240, 0.929, 0).
  const double c = 0.96 * std::cos(104.5 * M_PI / 180.0), s = 0.96 * std::sin(104.5 * M_PI / 180.0);
  Molecule_Type cwater = make_molecule({{"O", {0, 0, 0}}, {"H", {0.96, 0, 0}}, {"H", {c, s, 0}}}, "C");
  Molecule_Type spherical = make_molecule({{"C", {2, 90, 90}}, {"C", {1.5, 0, 33}}, {"C", {1, 180, 0}}}, "S");
  Molecule_Type cart = make_molecule({{"C", {0, 3, 0}}, {"C", {0, 0, 2}}, {"C", {-1, 0, 0}}}, "C");
  Molecule_Type fractional = make_molecule({{"C", {0.1, 0.2, 0.3}}}, "F");
  Molecule_Type odd = make_molecule({{"C", {7, 8, 9}}}, "X");
  Molecule_Type placed_cart = make_molecule({{"C", {1, 0, 0}}}, "C");
  place(placed_cart, {0.5, 0.5, 0.5});
  // Same atom as placed_cart but without place(), so the pair separates the error for a missing
  // cell from the one for a missing placement.
  Molecule_Type unplaced_cart = make_molecule({{"C", {1, 0, 0}}}, "C");

  // error chooses the branch: if it is empty, x and tol are checked; otherwise the message is
  // compared and the list must be empty.
  struct Case {
    const char* name;
    const Molecule_Type* m;
    std::optional<std::string_view> form;
    bool with_cell;
    std::string error;    // empty: success
    std::vector<P> x;     // expected coordinates on success
    double tol;
  };
  const std::string no_cell = "You need the Cell_Type on this routine";
  // The placed row turns (1, 0, 0) into (0, 1, 0), adds 1 / 20 to the centre's y and so expects
  // 0.55. The rows without a cell cover both sides of the rule, fractional coordinates as source
  // and as target.
  const std::vector<Case> cases = {
      {"F as it is, no cell", &fractional, std::nullopt, false, "", {{0.1, 0.2, 0.3}}, 1e-7},
      {"F asked of F", &fractional, "F", false, "", {{0.1, 0.2, 0.3}}, 1e-7},
      {"lower-case form", &cart, "f", false, "", {{0, 3, 0}, {0, 0, 2}, {-1, 0, 0}}, 1e-7},
      {"empty form", &cart, "", false, "", {{0, 3, 0}, {0, 0, 2}, {-1, 0, 0}}, 1e-7},
      {"unknown form", &cart, "Q", true, "", {{0, 3, 0}, {0, 0, 2}, {-1, 0, 0}}, 1e-7},
      {"unknown coord_type", &odd, "C", true, "", {{7, 8, 9}}, 1e-7},
      // (r, theta, phi): (2, 90, 90) -> (0, 2, 0); theta 0 and 180 on z.
      {"S to C", &spherical, "C", false, "", {{0, 2, 0}, {0, 0, 1.5}, {0, 0, -1}}, 1e-6},
      // (0, 3, 0) -> (3, 90, 90); (0, 0, 2) -> (2, 0, 0); (-1, 0, 0) -> (1, 90, 180).
      {"C to S", &cart, "S", false, "", {{3, 90, 90}, {2, 0, 0}, {1, 90, 180}}, 1e-4},
      {"C to Z", &cwater, "Z", false, "", {{0, 0, 0}, {0.96, 0, 0}, {0.96, 104.5, 0}}, 1e-4},
      {"Z to C", &zwater, "C", false, "", {{0, 0, 0}, {0.96, 0, 0}, {c, s, 0}}, 1e-5},
      {"placed C to F", &placed_cart, std::nullopt, true, "", {{0.5, 0.55, 0.5}}, 1e-6},
      {"placed C to F without cell", &placed_cart, std::nullopt, false, no_cell, {}, 0},
      {"F to C without cell", &fractional, "C", false, no_cell, {}, 0},
      {"Z to F without cell", &zwater, "F", false, no_cell, {}, 0},
      {"unplaced C to F", &unplaced_cart, "F", true,
       "Error in Cartesian_to_Fractional: the input molecule haven't crystal information", {}, 0},
      {"two atoms to Z", &unplaced_cart, "Z", false, "Error in Cartesian_to_Zmatrix: You need at least three atoms",
       {}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Init_Err_Molecule();
    // Taken anew for each row, because the molecules are shared by several rows and must come
    // through every call unchanged.
    const Molecule_Type before = *k.m;
    Atom_List_Type list;
    Allocate_Atom_List(5, list);  // discarded on entry
    Molecule_To_Atom_List(*k.m, list, k.form, k.with_cell ? &cell : nullptr);
    EXPECT_TRUE(*k.m == before);
    if (k.error.empty()) {
      ASSERT_FALSE(Molecule_Error_Flag) << message();
      ASSERT_EQ(list.natoms, k.m->atom_count);
      expect_positions(list, 1, k.x, k.tol);
    } else {
      EXPECT_TRUE(Molecule_Error_Flag);
      EXPECT_EQ(message(), k.error);
      EXPECT_EQ(list.natoms, 0);
      // The storage is checked as well as the count, since a failed call has to drop the five
      // records allocated above.
      EXPECT_EQ(list.atom.size(), 0);
    }
  }
}

TEST(MoleculeToAtomList, EmptyMoleculeAndEarlierError) {
  const Cell_Type cell = ortho_cell();
  Init_Err_Molecule();
  Molecule_Type none;
  none.coord_type = "C";
  Atom_List_Type list;
  Molecule_To_Atom_List(none, list, "F", &cell);
  EXPECT_FALSE(Molecule_Error_Flag);
  EXPECT_EQ(list.natoms, 0);

  // A flag left set: a due conversion gives an empty list, none due is fine.
  set_molecule_error("earlier");
  // This molecule would convert without trouble, so the empty list that follows is due to the old
  // flag alone. Asking for "C", its own form, needs no conversion, and the one record is delivered
  // in spite of the flag.
  Molecule_Type m = make_molecule({{"C", {1, 0, 0}}}, "C");
  place(m, {0.5, 0.5, 0.5});
  Molecule_To_Atom_List(m, list, "F", &cell);
  EXPECT_EQ(list.natoms, 0);
  Molecule_To_Atom_List(m, list, "C", &cell);
  EXPECT_EQ(list.natoms, 1);
  EXPECT_EQ(message(), "earlier");
  // The error pair is global, so it is cleared here to keep "earlier" out of the tests that
  // follow.
  Init_Err_Molecule();
}

// ---------------------------------------------------------------------------
// Molecular crystal to atom list
// ---------------------------------------------------------------------------

Molecular_Crystal_Type test_crystal() {
  Molecular_Crystal_Type crys;
  // Two free atoms and three molecules. With the molecules of 3, 2 and 3 atoms assigned below, the
  // flattened list has 10 records.
  Init_Molecular_Crystal(crys, 2, 3);
  crys.cell = ortho_cell();
  set_text(crys.free_atoms(1).label, "Na1");
  crys.free_atoms(1).x = Vec3f{{0.0f, 0.0f, 0.0f}};
  set_text(crys.free_atoms(2).label, "Cl1");
  crys.free_atoms(2).x = Vec3f{{0.5f, 0.5f, 0.5f}};
  // Placed Cartesian molecule, centre (0.25, 0.5, 0.1).
  crys.molecules(1) = make_molecule({{"C", {1, 0, 0}}, {"N", {0, 2, 0}}, {"O", {0, 0, 1}}}, "C");
  place(crys.molecules(1), {0.25, 0.5, 0.1});
  // Not placed: counted, not converted.
  crys.molecules(2) = make_molecule({{"C", {1, 1, 1}}, {"C", {2, 2, 2}}}, "C");
  // Placed Z-matrix O; H 1.0; H 1.0, 90 -> (0,0,0), (1,0,0), (0,1,0), turned
  // to (0,0,0), (0,1,0), (-1,0,0), centre (0.5, 0.5, 0.5).
  Molecule_Type& z = crys.molecules(3);
  z = make_molecule({{"O", {0, 0, 0}}, {"H", {1, 0, 0}}, {"H", {1, 90, 0}}}, "Z");
  // Connectivity is filled in after the assignment above, which replaces the whole molecule and
  // would wipe out earlier entries.
  z.connectivity(1, 2) = 1;
  z.connectivity(1, 3) = 1;
  z.connectivity(2, 3) = 2;
  z.has_connectivity = true;
  place(z, {0.5, 0.5, 0.5});
  return crys;
}

TEST(MolecularCrystalToAtomList, FreeAtomsThenPlacedMolecules) {
  const Molecular_Crystal_Type crys = test_crystal();
  Init_Err_Molecule();
  Atom_List_Type list;
  Molecular_Crystal_To_Atom_List(crys, list);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  // Records 1 and 2 are the free atoms, 3 to 5 the first molecule and 6 to 8 the third; the second
  // leaves no gap, but its two atoms still count in the total.
  ASSERT_EQ(list.natoms, 10);
  EXPECT_EQ(trimmed(list.atom(1).label), "Na1");
  EXPECT_EQ(trimmed(list.atom(2).label), "Cl1");
  expect_positions(list, 2, {{0.5, 0.5, 0.5}});
  expect_positions(list, 3, {{0.25, 0.55, 0.1}, {0.05, 0.5, 0.1}, {0.25, 0.5, 0.3}});
  // The centre is (0.5, 0.5, 0.5). The first H, turned to (0, 1, 0), adds 1 / 20 to y: 0.55. The
  // second, turned to (-1, 0, 0), takes 1 / 10 from x: 0.4.
  expect_positions(list, 6, {{0.5, 0.5, 0.5}, {0.5, 0.55, 0.5}, {0.4, 0.5, 0.5}});
  EXPECT_EQ(trimmed(list.atom(3).label), "C_1");
  EXPECT_EQ(trimmed(list.atom(8).label), "H_3");
  // The unplaced molecule's two records stay as initialised.
  Atom_Type fresh;
  Init_Atom_Type(fresh);
  EXPECT_TRUE(list.atom(9) == fresh);
  EXPECT_TRUE(list.atom(10) == fresh);
}

TEST(MolecularCrystalToAtomList, StopsAtFailuresAndEarlierErrors) {
  Molecular_Crystal_Type crys = test_crystal();
  // The Z-matrix molecule's third atom refers to itself ...
  crys.molecules(3) = make_molecule(
      {{"O", {0, 0, 0}}, {"H", {1, 0, 0}}, {"H", {1, 90, 0}}, {"H", {1, 90, 90}}}, "Z");
  place(crys.molecules(3), {0.5, 0.5, 0.5});
  crys.molecules(3).connectivity(1, 3) = 1;
  crys.molecules(3).connectivity(2, 3) = 2;
  // Atom 4 is given as its own reference, which the conversion rejects; the entries for atom 3 are
  // valid.
  crys.molecules(3).connectivity(1, 4) = 4;
  Init_Err_Molecule();
  Atom_List_Type list;
  Molecular_Crystal_To_Atom_List(crys, list);
  EXPECT_TRUE(Molecule_Error_Flag);
  // The fractional conversion gets there by way of Cartesian coordinates, so the message names
  // that inner routine and the label of the atom at fault.
  EXPECT_EQ(message(), "Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: H_4");
  // Two free atoms and molecules of 3, 2 and 4 atoms. The length is settled before any conversion,
  // so a later failure doesn't shorten the list.
  ASSERT_EQ(list.natoms, 11);
  expect_positions(list, 3, {{0.25, 0.55, 0.1}});
  Atom_Type fresh;
  Init_Atom_Type(fresh);
  // None of the failing molecule's atoms arrives, not even those before the bad one; the first
  // molecule's records stay.
  for (int i = 6; i <= 11; ++i) EXPECT_TRUE(list.atom(i) == fresh) << i;

  // A flag set before the call: the free atoms only.
  const Molecular_Crystal_Type good = test_crystal();
  // Free atoms are copied before the flag is looked at, which is why they arrive. The first placed
  // molecule needs a conversion, meets the old flag and ends the loop.
  set_molecule_error("earlier");
  Molecular_Crystal_To_Atom_List(good, list);
  ASSERT_EQ(list.natoms, 10);
  EXPECT_EQ(trimmed(list.atom(2).label), "Cl1");
  for (int i = 3; i <= 10; ++i) EXPECT_TRUE(list.atom(i) == fresh) << i;
  EXPECT_EQ(message(), "earlier");
  Init_Err_Molecule();
}

TEST(MolecularCrystalToAtomList, FreeAtomsOnlyAndEmpty) {
  Molecular_Crystal_Type crys;
  Init_Molecular_Crystal(crys, 3, 0);
  set_text(crys.free_atoms(3).label, "Fe3");
  Atom_List_Type list;
  Init_Err_Molecule();
  Molecular_Crystal_To_Atom_List(crys, list);
  ASSERT_EQ(list.natoms, 3);
  EXPECT_EQ(trimmed(list.atom(3).label), "Fe3");

  Molecular_Crystal_Type empty;
  Init_Molecular_Crystal(empty);
  // The list still holds three records from the call above, so the zero size shows that it was
  // emptied and not just left alone.
  Molecular_Crystal_To_Atom_List(empty, list);
  EXPECT_EQ(list.natoms, 0);
  EXPECT_EQ(list.atom.size(), 0);
  EXPECT_FALSE(Molecule_Error_Flag);
}

// ---------------------------------------------------------------------------
// Chemical formula and molecular weight
// ---------------------------------------------------------------------------

Atom_List_Type list_of(const std::vector<const char*>& symbols) {
  Atom_List_Type list;
  Allocate_Atom_List(static_cast<int>(symbols.size()), list);
  // Vector positions start at 0 and records at 1. The symbols go in as written, so the cases can
  // try small letters and unknown elements.
  for (size_t i = 0; i < symbols.size(); ++i) set_text(list.atom(static_cast<int>(i) + 1).chem_symbol, symbols[i]);
  return list;
}

TEST(Formula, EthanolFromAllThreeSources) {
  // C2H6O: 2 x 12.011 + 6 x 1.008 + 15.999 = 46.069 g/mol (IUPAC standard
  // atomic weights, conventional values); hydrogen first in table order.
  const std::string expected = "H    6C    2O    1";
  std::string formula = blank_text(30);
  // A negative start value can't be mistaken for a computed weight, so an untouched result would
  // show.
  float weight = -1.0f;
  Get_Formula_Atom_List(list_of({"C", "H", "H", "O", "C", "H", "H", "H", "H"}), formula, &weight);
  EXPECT_EQ(formula, fixed_text(expected, 30));
  EXPECT_NEAR(weight, 46.07, 0.01);

  // Numbered and charged species are used on purpose: "H5" and "H+" have to be reduced to hydrogen
  // for the count of six.
  Molecule_Type m = make_molecule({{"C1", {0, 0, 0}}, {"C2", {0, 0, 0}}, {"O1", {0, 0, 0}}, {"H1", {0, 0, 0}},
                                   {"H2", {0, 0, 0}}, {"H3", {0, 0, 0}}, {"H4", {0, 0, 0}}, {"H5", {0, 0, 0}},
                                   {"H+", {0, 0, 0}}},
                                  "C");
  // Three elements take 3 x 6 = 18 characters, so the result fills the field exactly and is
  // compared without padding.
  formula = blank_text(18);
  Get_Formula_Molecule(m, formula, &weight);
  EXPECT_EQ(formula, expected);
  EXPECT_NEAR(weight, 46.07, 0.01);

  // In a crystal the molecule's species are compared as they stand: "C1"
  // is no element.  Free atoms C, C, O and a molecule of plain symbols.
  Molecular_Crystal_Type crys;
  Init_Molecular_Crystal(crys, 3, 2);
  set_text(crys.free_atoms(1).chem_symbol, "C");
  // The small letter is counted as carbon, because symbols are compared in capitals.
  set_text(crys.free_atoms(2).chem_symbol, "c");
  set_text(crys.free_atoms(3).chem_symbol, "O");
  // Neither molecule is placed, yet both supply hydrogens: 3 + 3 = 6. If "C1" in the second were
  // taken as carbon, the formula would show C with 3 and not 2.
  crys.molecules(1) = make_molecule({{"H", {0, 0, 0}}, {"H", {0, 0, 0}}, {"H", {0, 0, 0}}}, "C");
  crys.molecules(2) = make_molecule({{"H", {0, 0, 0}}, {"H", {0, 0, 0}}, {"H", {0, 0, 0}}, {"C1", {0, 0, 0}}}, "C");
  formula = blank_text(18);
  Get_Formula_Molecular_Crystal(crys, formula, &weight);
  EXPECT_EQ(formula, expected);
  EXPECT_NEAR(weight, 46.07, 0.01);
}

TEST(Formula, OrderCutsAndUnknownSymbols) {
  struct Case {
    std::vector<const char*> symbols;
    size_t length;
    std::string formula;
    double weight;  // standard atomic weights
  };
  // The first row is too narrow for its elements: the numbers of C and O are lost from the text,
  // while the weight still covers both carbons and the oxygen. In the fourth row the input order
  // CL, NA, O comes out in table order. "D" has a record of its own after H and isn't merged with
  // it.
  const std::vector<Case> cases = {
      {{"C", "C", "H", "H", "H", "H", "H", "H", "O"}, 10, "H    6CO  ", 46.069},
      {{"Cl"}, 12, "Cl    1", 35.45},
      {{"fe"}, 8, "Fe    1", 55.845},
      {{"CL", "NA", "O"}, 20, "O    1Na    1Cl    1", 15.999 + 22.990 + 35.45},
      {{"D", "H"}, 12, "H    1D    1", 1.008 + 2.014},
      {{"XX", "**"}, 8, "", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    // The filler would stay visible if any part of the field weren't blanked before use.
    std::string formula(c.length, '#');
    float weight = -1.0f;
    Get_Formula_Atom_List(list_of(c.symbols), formula, &weight);
    EXPECT_EQ(formula, fixed_text(c.formula, c.length));
    EXPECT_NEAR(weight, c.weight, 0.01);
    EXPECT_EQ(Element_Table.size(), 0);  // released at the end
  }
}

TEST(Formula, NothingToCountLeavesTheTableAlone) {
  // Clears a table that an earlier test may have left, so the size checked below speaks for the
  // calls in between.
  Remove_Element_Table();
  std::string formula = "xxxx";
  float weight = -1.0f;
  Atom_List_Type list;
  Get_Formula_Atom_List(list, formula, &weight);
  EXPECT_EQ(formula, "    ");
  EXPECT_EQ(weight, 0.0f);
  Molecule_Type m;
  Get_Formula_Molecule(m, formula, &weight);
  Molecular_Crystal_Type crys;
  // No weight is passed here, which covers the path where the early return has nowhere to store a
  // zero.
  Get_Formula_Molecular_Crystal(crys, formula);
  EXPECT_EQ(Element_Table.size(), 0);
  // A molecule without atoms in a crystal is skipped.
  Init_Molecular_Crystal(crys, 0, 1);
  // Filled again because the earlier calls already blanked it; otherwise the check below would
  // pass without any work done. With one molecule present, the counting path runs this time and
  // finds no symbols.
  formula = "xxxx";
  Get_Formula_Molecular_Crystal(crys, formula, &weight);
  EXPECT_EQ(formula, "    ");
  EXPECT_EQ(weight, 0.0f);
}

}  // namespace korv_molecular_crystals_atom_lists_test

}  // namespace korv
