// Tests of the species list and the species parameter tables.  Reference
// numbers: cubic ZrO2 (fluorite, Fm-3m, Zr 4a, O 8c, 12 atoms a cell);
// Shannon, Acta Cryst. A32 (1976) 751 (Zr4+ CN VI 0.72 A); bvparm
// (Zr4+-O 1.928/0.37, Brown & Altermatt, Acta Cryst. B41 (1985) 244); the
// softBV parameters and the BVEL cation values of Adams & Rao, Phys. Status
// Solidi A 208 (2011) 1746.
#include "korv_bond_valence_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "korv_bond_valence_tables.h"
#include "korv_text.h"

namespace korv {
namespace korv_bond_valence_parameters_test {

struct Atom {
  const char* label;
  const char* symbol;
  float charge;
  int mult = 1;
  float occ = 1.0f;
  float occ_std = 0.0f;
};

void fill(Atom_Species_List_Type& A, const std::vector<Atom>& atoms) {
  Free_Atom_Species_List(A);
  Init_Atom_Species_List(static_cast<int>(atoms.size()), A);
  for (size_t i = 0; i < atoms.size(); ++i) {
    Atom_Type& t = A.atom(static_cast<int>(i) + 1);
    t.label = fixed_text(atoms[i].label, 20);
    t.chem_symbol = fixed_text(atoms[i].symbol, 2);
    t.charge = atoms[i].charge;
    t.mult = atoms[i].mult;
    t.occ = atoms[i].occ;
    t.occ_std = atoms[i].occ_std;
  }
}

std::string message() { return std::string(trimmed(BondValence_Error_Message)); }

// Fm-3m: general multiplicity 192; Zr on 4a, O on 8c, occupancies in the
// multiplicity convention (site fraction x m/M).
std::vector<Atom> zirconia(float zr_fraction = 1.0f) {
  return {{"Zr1", "Zr", 4.0f, 4, zr_fraction * 4.0f / 192.0f, 0.01f * 4.0f / 192.0f},
          {"O1", "O", -2.0f, 8, 8.0f / 192.0f, 0.0f}};
}

class BondValenceSpecies : public ::testing::Test {
 protected:
  void SetUp() override { Init_Err_Bond_Valence(); }
  void TearDown() override {
    Free_Atom_Species_List(A);
    Init_Err_Bond_Valence();
  }
  Atom_Species_List_Type A;
};

TEST_F(BondValenceSpecies, ZirconiaSpeciesRadiiAndOccupancies) {
  fill(A, zirconia());
  Set_Species_From_Atoms(A, 192, 15.0f);
  ASSERT_FALSE(BondValence_Error_Flag) << message();
  EXPECT_EQ(A.nspecies, 2);
  EXPECT_EQ(A.n_cations, 1);
  EXPECT_EQ(A.n_anions, 1);
  EXPECT_FLOAT_EQ(A.tolerance, 15.0f);
  ASSERT_EQ(A.species.size(), 2);
  EXPECT_EQ(A.species(1), "ZR+4");
  EXPECT_EQ(A.species(2), "O-2 ");
  EXPECT_FLOAT_EQ(A.radius(1), 0.72f);  // Shannon Zr4+ CN VI
  EXPECT_FLOAT_EQ(A.radius(2), 1.40f);
  EXPECT_EQ(A.atom(1).table_index(1), 1);
  EXPECT_EQ(A.atom(2).table_index(1), 2);
  EXPECT_FLOAT_EQ(A.atom(1).free_val(1), 1.0f);
  EXPECT_FLOAT_EQ(A.atom(2).free_val(1), 1.0f);
  EXPECT_FLOAT_EQ(A.atom(1).free_val(2), 0.01f);
  EXPECT_NEAR(A.atoms_in_cell, 12.0f, 1e-5f);  // 4 Zr + 8 O
}

// Site fractions per atom: a partly occupied first atom is not the reference.
TEST_F(BondValenceSpecies, OccupancyNormalisation) {
  struct Case {
    std::vector<Atom> atoms;
    std::optional<int> multip;
    std::vector<float> fraction;
    float in_cell;
  };
  const std::vector<Case> cases = {
      // half-occupied Zr site: 2 Zr + 8 O in the cell
      {zirconia(0.5f), 192, {0.5f, 1.0f}, 10.0f},
      // multiplicity convention: a full 4-fold site in a group of 8, then a half-occupied 8-fold site
      {{{"A", "Fe", 3.0f, 4, 0.5f}, {"B", "O", -2.0f, 8, 0.5f}}, 8, {1.0f, 0.5f}, 8.0f},
      // first atom partly occupied (0.3 of a 4-fold site), second full
      {{{"A", "Fe", 3.0f, 4, 0.15f}, {"B", "O", -2.0f, 8, 1.0f}}, 8, {0.3f, 1.0f}, 9.2f},
      // without the group's multiplicity the occupancies are taken as they are
      {{{"A", "Fe", 3.0f, 4, 0.15f}, {"B", "O", -2.0f, 8, 0.75f}}, std::nullopt, {0.15f, 0.75f}, 6.6f},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    fill(A, cases[c].atoms);
    Set_Species_From_Atoms(A, cases[c].multip);
    ASSERT_FALSE(BondValence_Error_Flag) << message();
    for (size_t i = 0; i < cases[c].fraction.size(); ++i)
      EXPECT_NEAR(A.atom(static_cast<int>(i) + 1).free_val(1), cases[c].fraction[i], 1e-6f) << "case " << c;
    EXPECT_NEAR(A.atoms_in_cell, cases[c].in_cell, 1e-5f) << "case " << c;
  }
}

TEST_F(BondValenceSpecies, SpeciesOrderNumbersAndCharges) {
  fill(A, {{"Fe1", "Fe", 3.0f}, {"O1", "O", -2.0f}, {"Fe2", "fe", 2.0f}, {"O2", "O", -2.0f}, {"H1", "H", 0.5f}});
  Set_Species_From_Atoms(A);
  ASSERT_FALSE(BondValence_Error_Flag);
  ASSERT_EQ(A.nspecies, 4);
  EXPECT_EQ(A.species(1), "FE+2");
  EXPECT_EQ(A.species(2), "FE+3");
  EXPECT_EQ(A.species(3), "H+1 ");  // charge 0.5 rounds to 1
  EXPECT_EQ(A.species(4), "O-2 ");
  const int numbers[] = {2, 4, 1, 4, 3};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(A.atom(i).table_index(1), numbers[i - 1]) << i;

  // A charge that rounds to zero stops with the atom's full label.
  fill(A, {{"Fe1", "Fe", 3.0f}, {"Ox", "O", 0.4f}});
  Set_Species_From_Atoms(A);
  EXPECT_TRUE(BondValence_Error_Flag);
  EXPECT_EQ(message(), " The Atom " + fixed_text("Ox", 20) + "has not charge");

  // Re-initialising for more atoms than the array holds makes room for them;
  // a larger array keeps its bounds.
  Init_Atom_Species_List(7, A);
  EXPECT_EQ(A.natoms, 7);
  EXPECT_GE(A.atom.size(), 7);
  Init_Atom_Species_List(3, A);
  EXPECT_EQ(A.natoms, 3);
  EXPECT_EQ(A.atom.size(), 7);
  EXPECT_EQ(A.atom(1).charge, 0.0f);

  // No atoms: nothing changes.
  Init_Err_Bond_Valence();
  Free_Atom_Species_List(A);
  Init_Atom_Species_List(0, A);
  A.atoms_in_cell = -3.0f;
  Set_Species_From_Atoms(A, 8, 5.0f);
  EXPECT_FALSE(BondValence_Error_Flag);
  EXPECT_FLOAT_EQ(A.tolerance, 20.0f);
  EXPECT_FLOAT_EQ(A.atoms_in_cell, -3.0f);
}

// 50 species fit; a 51st is an error that leaves the species list alone.
TEST_F(BondValenceSpecies, SpeciesCapacity) {
  const char* symbols[] = {"Fe", "Co", "Ni", "Cu", "Mn", "Cr"};
  std::vector<Atom> atoms;
  for (const char* s : symbols)
    for (int v = 1; v <= 9; ++v) atoms.push_back({"X", s, static_cast<float>(v)});
  ASSERT_EQ(atoms.size(), 54u);

  std::vector<Atom> fifty(atoms.begin(), atoms.begin() + 50);
  fifty.push_back(atoms[0]);  // a repeat after the 50th species is fine
  fill(A, fifty);
  Set_Species_From_Atoms(A);
  ASSERT_FALSE(BondValence_Error_Flag) << message();
  EXPECT_EQ(A.nspecies, 50);
  EXPECT_EQ(A.atom(51).table_index(1), A.atom(1).table_index(1));
  EXPECT_GT(A.atom(51).table_index(1), 0);

  fill(A, zirconia());
  Set_Species_From_Atoms(A, 192);
  ASSERT_FALSE(BondValence_Error_Flag);
  const Array1<std::string> before = A.species;

  std::vector<Atom> many(atoms.begin(), atoms.begin() + 50);
  many.push_back({"O", "O", -2.0f});
  fill(A, many);
  Set_Species_From_Atoms(A);
  EXPECT_TRUE(BondValence_Error_Flag);
  EXPECT_NE(message().find("More than 50 different species"), std::string::npos) << message();
  EXPECT_TRUE(A.species == before);
  EXPECT_EQ(A.nspecies, 0);
  for (int i = 1; i <= 51; ++i) EXPECT_EQ(A.atom(i).table_index(1), 0);
}

TEST_F(BondValenceSpecies, RadiusChoices) {
  // Covalent radii (chemical table: Zr 1.45, O 0.73).
  fill(A, zirconia());
  Set_Species_From_Atoms(A, 192, std::nullopt, true);
  EXPECT_FLOAT_EQ(A.radius(1), 1.45f);
  EXPECT_FLOAT_EQ(A.radius(2), 0.73f);
  // Ion table, set up again after a release: ZR+4 1.41, O-2 1.33.
  Remove_Ion_Table();
  fill(A, zirconia());
  Set_Species_From_Atoms(A, 192, std::nullopt, true, true);
  EXPECT_FALSE(Ion_Table.empty());
  EXPECT_FLOAT_EQ(A.radius(1), 1.41f);
  EXPECT_FLOAT_EQ(A.radius(2), 1.33f);
  // An ion without an ionic radius gets 0.8; an anion outside the list 0.
  fill(A, {{"Zr", "Zr", 2.0f}, {"C", "C", -4.0f}});
  Set_Species_From_Atoms(A);
  EXPECT_EQ(A.species(2), "C-4 ");
  EXPECT_FLOAT_EQ(A.radius(1), 0.8f);
  EXPECT_FLOAT_EQ(A.radius(2), 0.0f);
}

TEST_F(BondValenceSpecies, IonRadiusLookup) {
  Set_Ion_Table();
  struct Case {
    const char* key;
    float radius;
  };
  const Case cases[] = {{"H+1", 0.37f}, {"H+1 ", 0.37f}, {"H+1    ", 0.37f}, {"h+1", 1.0f},
                        {"O-2 ", 1.33f}, {"AR-0", 1.0f},  {"KR-0", 1.0f},     {"ZR+3", 1.41f}, {"XX+1", 1.0f}};
  for (const Case& c : cases) {
    float r = -1.0f;
    Get_Ion_Radius(c.key, r);
    EXPECT_FLOAT_EQ(r, c.radius) << c.key;
  }
  Remove_Ion_Table();
  float r = -1.0f;
  Get_Ion_Radius("O-2 ", r);
  EXPECT_FLOAT_EQ(r, 1.0f);
}

TEST_F(BondValenceSpecies, BondValence) {
  float s = 0.0f, sig = 0.0f;
  Get_Bond_Valence(1.928f, 0.37f, 1.928f, 0.002f, s, sig);
  EXPECT_FLOAT_EQ(s, 1.0f);
  EXPECT_FLOAT_EQ(sig, 0.002f / 0.37f);
  // Zr-O in cubic ZrO2: d = 5.09 sqrt(3)/4 = 2.2040 A gives s = 0.47424.
  Get_Bond_Valence(1.928f, 0.37f, 5.09f * std::sqrt(3.0f) / 4.0f, 0.0f, s, sig);
  EXPECT_NEAR(s, 0.47424f, 5e-5f);
  EXPECT_NEAR(8.0f * s, 3.794f, 5e-4f);
  Get_Bond_Valence(1.9f, 0.0f, 2.0f, 0.01f, s, sig);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(sig, 0.0f);
}

TEST_F(BondValenceSpecies, BondValenceTables) {
  fill(A, zirconia());
  Set_Species_From_Atoms(A, 192);
  Set_BV_Species_Tables(A);
  ASSERT_FALSE(BondValence_Error_Flag) << message();
  EXPECT_FLOAT_EQ(BV_Table_D0(1, 2), 1.928f);
  EXPECT_FLOAT_EQ(BV_Table_D0(2, 1), 1.928f);
  EXPECT_FLOAT_EQ(BV_Table_B0(1, 2), 0.37f);
  EXPECT_EQ(Species_Table_Ref(2, 1), 1);
  EXPECT_NE(BV_Reference_Table(Species_Table_Ref(1, 2)).find("Brown and Altermatt"), std::string::npos);
  EXPECT_FLOAT_EQ(BV_Table_D0(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(BV_Table_B0(2, 2), 0.37f);
  EXPECT_TRUE(BV_Pair_Table.empty());

  // softBV parameters; a cation the soft table lacks comes from the pair table;
  // an absent soft pair is stored as it is.
  fill(A, {{"Zr", "Zr", 4.0f}, {"Ac", "Ac", 3.0f}, {"Ag", "Ag", 1.0f}, {"O", "O", -2.0f}, {"N", "N", -3.0f}});
  Set_Species_From_Atoms(A);
  Set_BV_Species_Tables(A, std::nullopt, nullptr, true);
  ASSERT_FALSE(BondValence_Error_Flag) << message();
  ASSERT_EQ(A.species(1), "AC+3");
  ASSERT_EQ(A.species(2), "AG+1");
  ASSERT_EQ(A.species(3), "ZR+4");
  ASSERT_EQ(A.species(4), "N-3 ");
  EXPECT_FLOAT_EQ(BV_Table_D0(3, 5), 1.84505f);
  EXPECT_FLOAT_EQ(BV_Table_B0(5, 3), 0.490f);
  EXPECT_EQ(Species_Table_Ref(3, 5), 33);
  EXPECT_FLOAT_EQ(BV_Table_D0(1, 5), 2.24f);
  EXPECT_EQ(Species_Table_Ref(1, 5), 2);
  EXPECT_FLOAT_EQ(BV_Table_D0(2, 4), 0.0f);
  EXPECT_FLOAT_EQ(BV_Table_B0(2, 4), 0.0f);
  EXPECT_EQ(Species_Table_Ref(2, 4), 0);
  EXPECT_FLOAT_EQ(BV_Table_D0(2, 5), 1.78239f);
  EXPECT_TRUE(BV_Pair_Table.empty());
  EXPECT_TRUE(BVEL_Pair_Table.empty());

  // A cation in no table: an error without user lines (tables left set up),
  // the user's d0 with them.
  fill(A, {{"Zr", "Zr", 3.0f}, {"O", "O", -2.0f}});
  Set_Species_From_Atoms(A);
  Set_BV_Species_Tables(A);
  EXPECT_TRUE(BondValence_Error_Flag);
  EXPECT_EQ(message(), " Cation not found on the internal list: ZR+3");
  EXPECT_FALSE(BV_Pair_Table.empty());
  Init_Err_Bond_Valence();
  const Array1<std::string> lines{"ZR+3 O-2 1.95"};
  Set_BV_Species_Tables(A, 1, &lines);
  ASSERT_FALSE(BondValence_Error_Flag) << message();
  EXPECT_FLOAT_EQ(BV_Table_D0(1, 2), 1.95f);
  EXPECT_FLOAT_EQ(BV_Table_B0(2, 1), 0.37f);
  EXPECT_EQ(Species_Table_Ref(1, 2), 0);

  // An anion outside the list.
  fill(A, {{"Zr", "Zr", 4.0f}, {"C", "C", -4.0f}});
  Set_Species_From_Atoms(A);
  Set_BV_Species_Tables(A);
  EXPECT_EQ(message(), " Anion not found on the internal list: C-4");
  Init_Err_Bond_Valence();
  Atom_Species_List_Type empty;
  Set_BV_Species_Tables(empty);
  EXPECT_EQ(message(), " The number of different species is zero, tables cannot be set");
}

TEST_F(BondValenceSpecies, UserBondValenceLines) {
  fill(A, {{"Zn", "Zn", 2.0f}, {"O", "O", -2.0f}, {"F", "F", -1.0f}});
  Set_Species_From_Atoms(A);
  Set_BV_Species_Tables(A);
  ASSERT_FALSE(BondValence_Error_Flag);
  ASSERT_EQ(A.species(2), "F-1 ");
  ASSERT_EQ(A.species(3), "O-2 ");
  const float zn_o = BV_Table_D0(1, 3), zn_f = BV_Table_D0(1, 2);

  struct Case {
    std::vector<std::string> lines;
    const char* error;  // nullptr: none
    float d0_o, b0_o, d0_f, b0_f;
  };
  const std::vector<Case> cases = {
      {{"ZN+2 O-2 1.70 0.40"}, nullptr, 1.70f, 0.40f, -1, -1},
      {{"zn+2 o-2 1.71 0.41"}, nullptr, 1.71f, 0.41f, -1, -1},
      {{"", "ZN+2 O-2 1.72 0.45", "ZN+2 F-1 1.62"}, nullptr, 1.72f, 0.45f, 1.62f, 0.37f},
      {{"ZN+2 F-1 1.63"}, nullptr, -1, -1, 1.63f, 0.37f},
      {{"ZN+2 O-2 1.5d0 4.2E-1"}, nullptr, 1.5f, 0.42f, -1, -1},
      {{"ZN+2 O 1.7"}, "The given Cation or Anion cannot be found in the atom list", -1, -1, -1, -1},
      {{"ZN+2 O-2"}, "Cation-Anion D0,b parameters must be provided", -1, -1, -1, -1},
      {{"O-2 F-1 1.5"}, "One of the given cations is not found in the atom list", -1, -1, -1, -1},
      {{"ZN+2 O-2 abc"}, "Cation-Anion D0,b parameters: not a number: abc", -1, -1, -1, -1},
      {{"ZN+2 O-2 1.7 0.4x"}, "Cation-Anion D0,b parameters: not a number: 0.4x", -1, -1, -1, -1},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    Init_Err_Bond_Valence();
    Set_BV_Species_Tables(A);
    Array1<std::string> lines(static_cast<int>(cases[c].lines.size()));
    for (int i = 1; i <= lines.size(); ++i) lines(i) = cases[c].lines[static_cast<size_t>(i - 1)];
    Set_BV_User_Parameters(A, lines.size(), lines);
    if (cases[c].error) {
      EXPECT_TRUE(BondValence_Error_Flag) << c;
      EXPECT_EQ(message(), cases[c].error) << c;
      EXPECT_FLOAT_EQ(BV_Table_D0(1, 3), zn_o) << c;
      EXPECT_FLOAT_EQ(BV_Table_B0(1, 3), 0.37f) << c;
      continue;
    }
    EXPECT_FALSE(BondValence_Error_Flag) << c << message();
    const float d0_o = cases[c].d0_o < 0 ? zn_o : cases[c].d0_o, b0_o = cases[c].b0_o < 0 ? 0.37f : cases[c].b0_o;
    const float d0_f = cases[c].d0_f < 0 ? zn_f : cases[c].d0_f, b0_f = cases[c].b0_f < 0 ? 0.37f : cases[c].b0_f;
    EXPECT_FLOAT_EQ(BV_Table_D0(1, 3), d0_o) << c;
    EXPECT_FLOAT_EQ(BV_Table_D0(3, 1), d0_o) << c;
    EXPECT_FLOAT_EQ(BV_Table_B0(3, 1), b0_o) << c;
    EXPECT_FLOAT_EQ(BV_Table_D0(2, 1), d0_f) << c;
    EXPECT_FLOAT_EQ(BV_Table_B0(1, 2), b0_f) << c;
    if (cases[c].d0_o >= 0) {
      EXPECT_EQ(Species_Table_Ref(3, 1), 0) << c;
    }
  }
  // More lines announced than given: stops at the array's extent.
  Init_Err_Bond_Valence();
  const Array1<std::string> one{"ZN+2 O-2 1.69 0.39"};
  Set_BV_User_Parameters(A, 5, one);
  EXPECT_FALSE(BondValence_Error_Flag);
  EXPECT_FLOAT_EQ(BV_Table_D0(1, 3), 1.69f);
}

// Cation-table and soft-pair modes of the BVEL tables.  In the soft mode the
// Morse depth and minimum come from each ion's own record; for oxides they
// reproduce the BVEL cation values (H+1 block 0, NA+1 block 1, FE+3 block 2).
TEST_F(BondValenceSpecies, BvelTables) {
  fill(A, {{"Fe", "Fe", 3.0f}, {"H", "H", 1.0f}, {"Na", "Na", 1.0f}, {"O", "O", -2.0f}});
  Set_Species_From_Atoms(A);
  ASSERT_EQ(A.species(1), "FE+3");
  ASSERT_EQ(A.species(2), "H+1 ");
  ASSERT_EQ(A.species(3), "NA+1");
  struct Expect {
    int i;
    float nc, r0, rc, d0, rmin, alpha;
  };
  const Expect rows[] = {{1, 5.733f, 1.7084f, 5.0f, 1.66681f, 1.86647f, 2.380952f},
                         {2, 1.923f, 0.87045f, 4.0f, 1.8858f, 1.12768f, 2.188184f},
                         {3, 6.52f, 1.56225f, 6.0f, 0.57523f, 2.37433f, 2.074689f}};
  for (bool soft : {false, true}) {
    Init_Err_Bond_Valence();
    Set_BVEL_Species_Tables(A, std::nullopt, nullptr, soft);
    ASSERT_FALSE(BondValence_Error_Flag) << message();
    const float tol = soft ? 3e-5f : 1e-6f;
    for (const Expect& e : rows) {
      EXPECT_NEAR(BVEL_Table_Nc(e.i, 4), e.nc, 1e-6f) << soft << e.i;
      EXPECT_NEAR(BVEL_Table_R0(4, e.i), e.r0, 1e-6f) << soft << e.i;
      EXPECT_NEAR(BVEL_Table_Rcutoff(e.i, 4), e.rc, 1e-6f) << soft << e.i;
      EXPECT_NEAR(BVEL_Table_D0(e.i, 4), e.d0, tol) << soft << e.i;
      EXPECT_NEAR(BVEL_Table_D0(4, e.i), e.d0, tol) << soft << e.i;
      EXPECT_NEAR(BVEL_Table_Rmin(e.i, 4), e.rmin, tol) << soft << e.i;
      EXPECT_NEAR(BVEL_Table_Alpha(e.i, 4), e.alpha, 1e-5f) << soft << e.i;
      EXPECT_EQ(Species_Table_Ref(e.i, 4), 33);
    }
    EXPECT_EQ(BVEL_Table_D0(1, 2), 0.0f);
  }
  EXPECT_TRUE(Ion_Table.empty());
  EXPECT_TRUE(BVEL_Pair_Table.empty());
  EXPECT_TRUE(BVEL_Cation_Table.empty());

  // Soft mode: an absent pair is an error; a missing Nc becomes 6.
  fill(A, {{"Ag", "Ag", 1.0f}, {"Se", "Se", -2.0f}, {"N", "N", -3.0f}});
  Set_Species_From_Atoms(A);
  ASSERT_EQ(A.species(2), "N-3 ");
  Init_Err_Bond_Valence();
  Set_BVEL_Species_Tables(A, std::nullopt, nullptr, true);
  EXPECT_EQ(message(), " Bond-Valence parameters not found for pair: AG+1-N-3");
  EXPECT_FALSE(BVEL_Pair_Table.empty());
  fill(A, {{"Ag", "Ag", 1.0f}, {"Se", "Se", -2.0f}});
  Set_Species_From_Atoms(A);
  Init_Err_Bond_Valence();
  Set_BVEL_Species_Tables(A, std::nullopt, nullptr, true);
  ASSERT_FALSE(BondValence_Error_Flag) << message();
  EXPECT_FLOAT_EQ(BVEL_Table_Nc(1, 2), 6.0f);
  EXPECT_FLOAT_EQ(BVEL_Table_Alpha(1, 2), 1.0f / 0.385f);

  // Cation-table mode: oxide only; ammonium's row is not a 4-character key.
  fill(A, {{"Fe", "Fe", 3.0f}, {"F", "F", -1.0f}, {"O", "O", -2.0f}});
  Set_Species_From_Atoms(A);
  Init_Err_Bond_Valence();
  Set_BVEL_Species_Tables(A);
  EXPECT_EQ(message(), " Anion not found on the internal list: F-1");
  fill(A, {{"N", "Nh", 1.0f}, {"O", "O", -2.0f}});
  Set_Species_From_Atoms(A);
  ASSERT_EQ(A.species(1), "NH+1");
  Init_Err_Bond_Valence();
  Set_BVEL_Species_Tables(A);
  EXPECT_EQ(message(), " Cation not found on the internal list: NH+1");
}

TEST_F(BondValenceSpecies, UserBvelLines) {
  fill(A, {{"Zr", "Zr", 3.0f}, {"O", "O", -2.0f}});
  Set_Species_From_Atoms(A);
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"ZR+3 O-2 4.5 1.7 5.5 1.2 2.0 2.1", nullptr},
      {"ZR+3 O-2 4.5 1.7 5.5 1.2 2.0", "Cation-Anion {Nc,R0,D0,Rmin,alpha} parameters must be provided"},
      {"ZR+3 O-2 4.5 1.7 5.5 1.2 two 2.1", "Cation-Anion {Nc,R0,D0,Rmin,alpha} parameters: not a number: two"},
      {"ZR+3 ZR+3 4.5 1.7 5.5 1.2 2.0 2.1", nullptr},
      {"O-2 O-2 4.5 1.7 5.5 1.2 2.0 2.1", "One of the given cations is not found in the atom list"},
  };
  for (const Case& c : cases) {
    Init_Err_Bond_Valence();
    // ZR+3 is not in the cation table: the user lines give its parameters.
    const Array1<std::string> lines{c.line};
    Set_BVEL_Species_Tables(A, 1, &lines);
    if (c.error) {
      EXPECT_EQ(message(), c.error) << c.line;
      continue;
    }
    ASSERT_FALSE(BondValence_Error_Flag) << c.line << message();
    const int j = std::string(c.line).find("ZR+3 ZR+3") == 0 ? 1 : 2;
    EXPECT_FLOAT_EQ(BVEL_Table_Nc(1, j), 4.5f);
    EXPECT_FLOAT_EQ(BVEL_Table_R0(j, 1), 1.7f);
    EXPECT_FLOAT_EQ(BVEL_Table_Rcutoff(1, j), 5.5f);
    EXPECT_FLOAT_EQ(BVEL_Table_D0(1, j), 1.2f);
    EXPECT_FLOAT_EQ(BVEL_Table_Rmin(1, j), 2.0f);
    EXPECT_FLOAT_EQ(BVEL_Table_Alpha(j, 1), 2.1f);
    EXPECT_EQ(Species_Table_Ref(1, j), 0);
  }
}

// Pairs the cation's own line lacks.  The bond-valence table has no
// Ag+1-Br-1 value; its Ag line of unspecified valence ("AG+9", d0 = 2.22)
// belongs to that label alone, so the pair keeps the initial d0 = 0 and
// b0 = 0.37 with reference 0, and is named.
TEST_F(BondValenceSpecies, PairsWithoutParametersAreNamed) {
  fill(A, {{"Ag1", "Ag", 1.0f}, {"Br1", "Br", -1.0f}});
  Set_Species_From_Atoms(A);
  Set_BV_Species_Tables(A);
  ASSERT_FALSE(BondValence_Error_Flag) << message();
  ASSERT_EQ(A.species(1), "AG+1");
  ASSERT_EQ(A.species(2), "BR-1");
  for (const auto& [i, j] : {std::pair{1, 2}, std::pair{2, 1}}) {
    EXPECT_EQ(BV_Table_D0(i, j), 0.0f);
    EXPECT_FLOAT_EQ(BV_Table_B0(i, j), 0.37f);
    EXPECT_EQ(Species_Table_Ref(i, j), 0);
  }
  EXPECT_NE(BondValence_Warning.find("No bond-valence parameters for the pair AG+1-BR-1"), std::string::npos)
      << BondValence_Warning;
  EXPECT_EQ(BondValence_Warning.find("AG+9"), std::string::npos) << BondValence_Warning;

  // Ag+1 with peroxide O-1 (no line of either Ag valence has it) and with
  // O-2 (its own line, 1.842): only the first is named.
  fill(A, {{"Ag1", "Ag", 1.0f}, {"O1", "O", -1.0f}, {"O2", "O", -2.0f}});
  Set_Species_From_Atoms(A);
  Set_BV_Species_Tables(A);
  ASSERT_FALSE(BondValence_Error_Flag) << message();
  ASSERT_EQ(A.species(2), "O-1 ");
  ASSERT_EQ(A.species(3), "O-2 ");
  EXPECT_FLOAT_EQ(BV_Table_D0(1, 3), 1.842f);
  EXPECT_FLOAT_EQ(BV_Table_D0(1, 2), 0.0f);
  EXPECT_NE(BondValence_Warning.find("No bond-valence parameters for the pair AG+1-O-1"), std::string::npos)
      << BondValence_Warning;
  EXPECT_EQ(BondValence_Warning.find("O-2"), std::string::npos) << BondValence_Warning;

  // Zirconia has every pair: no warning.
  fill(A, zirconia());
  Set_Species_From_Atoms(A, 192);
  Set_BV_Species_Tables(A);
  EXPECT_TRUE(BondValence_Warning.empty()) << BondValence_Warning;
}

}  // namespace korv_bond_valence_parameters_test

}  // namespace korv
