#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_structure_files.h"
#include "korv_test_lines.h"
#include "korv_text.h"

namespace korv {
namespace korv_structure_files_shelx_test {

constexpr double two_pi2 = 19.739208802178716;  // 2 pi^2
constexpr double eight_pi2 = 78.95683520871486;  // 8 pi^2

struct Structure {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
};

Structure read_fixture(const std::string& name) {
  File_Lines_Type fl;
  Load_File_Lines(std::string(KORV_TEST_DATA_DIR) + "/" + name, fl);
  EXPECT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  Structure s;
  Init_Err_Structure_Files();
  Read_Shelx_File(fl.line, fl.nlines, s.cell, s.spg, s.atoms);
  EXPECT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  return s;
}

Array1<std::string> as_lines(const std::vector<std::string>& v) { return korv::test::line_array(v, 256); }

const Atom_Type* find_atom(const Atom_List_Type& list, const char* label) {
  for (int i = 1; i <= list.natoms; ++i)
    if (text_equal(list.atom(i).label, label)) return &list.atom(i);
  return nullptr;
}

// C2 (No. 5): LATT -7 is C-centred without inversion; one twofold axis.
TEST(ShelxFile, LattMinus7GivesC2AndFixedValues) {
  Structure s = read_fixture("shelx_latt_m7.ins");
  EXPECT_FLOAT_EQ(s.cell.cell_len(1), 10.0f);
  EXPECT_FLOAT_EQ(s.cell.cell_len(2), 6.0f);
  EXPECT_FLOAT_EQ(s.cell.cell_len(3), 8.0f);
  EXPECT_FLOAT_EQ(s.cell.cell_ang(2), 100.0f);
  EXPECT_FLOAT_EQ(s.cell.len_sigma(3), 0.003f);
  EXPECT_FLOAT_EQ(s.cell.ang_sigma(2), 0.01f);
  EXPECT_EQ(s.spg.Multiplicity, 4);
  EXPECT_EQ(s.spg.Num_Ops, 2);
  EXPECT_EQ(s.spg.Centric_Code, 1);
  EXPECT_EQ(trimmed(s.spg.Lattice_Letter), "C");
  EXPECT_EQ(s.spg.Spg_Number, 5);
  ASSERT_EQ(s.atoms.natoms, 2);
  const Atom_Type& cu = s.atoms.atom(1);
  EXPECT_EQ(trimmed(cu.label), "CU1");
  EXPECT_EQ(cu.chem_symbol, "Cu");
  EXPECT_NEAR(cu.x(1), 0.0, 1e-6);  // 10.0 is a fixed 0
  EXPECT_NEAR(cu.x(3), 0.0, 1e-6);
  EXPECT_NEAR(cu.occ, 0.5, 1e-6);
  EXPECT_EQ(cu.mult, 2);  // Wyckoff 2a (0,y,0)
  const Atom_Type& o = s.atoms.atom(2);
  EXPECT_EQ(o.chem_symbol, "O ");
  EXPECT_NEAR(o.occ, 1.0, 1e-6);
  EXPECT_EQ(o.mult, 4);
  EXPECT_NEAR(o.biso, eight_pi2 * 0.03, 1e-5);
}

// NaCl, Fm-3m (No. 225) from four generators and LATT 4.  Q-peaks, UNIT,
// SUMP, L.S. and REM lines are not atoms; nothing after HKLF is read.
TEST(ShelxFile, Latt4GivesFm3mAndSkipsNonAtoms) {
  Structure s = read_fixture("shelx_latt4.res");
  EXPECT_FLOAT_EQ(s.cell.cell_len(1), 5.6402f);
  EXPECT_EQ(s.spg.Multiplicity, 192);
  EXPECT_EQ(s.spg.Num_Ops, 24);
  EXPECT_NE(s.spg.Centric_Code, 1);
  EXPECT_EQ(trimmed(s.spg.Lattice_Letter), "F");
  EXPECT_EQ(s.spg.Spg_Number, 225);
  ASSERT_EQ(s.atoms.natoms, 2);
  EXPECT_EQ(s.atoms.atom(1).chem_symbol, "Na");
  EXPECT_EQ(s.atoms.atom(2).chem_symbol, "Cl");
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(s.atoms.atom(i).mult, 4);  // 4a and 4b
    EXPECT_NEAR(s.atoms.atom(i).occ, 0.02083, 1e-6);
  }
}

// A-centred, centrosymmetric: free-variable references, riders on
// anisotropic and isotropic parents; the REM "symmetry" line adds no operator;
// an isotropic atom continued with "=" on the next line.
TEST(ShelxFile, Latt5FreeVariablesAndRiders) {
  Structure s = read_fixture("shelx_latt5_fvar.ins");
  EXPECT_EQ(s.spg.Multiplicity, 4);
  EXPECT_EQ(s.spg.Centric_Code, 2);
  EXPECT_EQ(trimmed(s.spg.Lattice_Letter), "A");
  ASSERT_EQ(s.atoms.natoms, 10);

  struct OccCase {
    const char* label;
    double occ;
  };
  // fv(2) = 0.6, fv(3) = 0.25: 21 -> fv2, -21 -> 1 - fv2, 41 has no fv(4).
  const OccCase occs[] = {{"FE1", 0.6}, {"CO1", 0.4}, {"NI1", 41.0}, {"C1", 1.0}, {"H1A", 1.0}};
  for (const OccCase& c : occs) {
    const Atom_Type* a = find_atom(s.atoms, c.label);
    ASSERT_NE(a, nullptr) << c.label;
    EXPECT_NEAR(a->occ, c.occ, 1e-5) << c.label;
  }
  const Atom_Type* ni = find_atom(s.atoms, "NI1");
  EXPECT_NEAR(ni->x(1), 0.25, 1e-6);   // 10.25: fixed
  EXPECT_NEAR(ni->x(3), 0.125, 1e-6);  // 30.5: 0.5 * fv(3)
  EXPECT_EQ(ni->chem_symbol, "Ni");

  // C1: orthogonal cell, so U_eq = (U11 + U22 + U33)/3 = 0.04; beta_ij =
  // 2 pi^2 U_ij a*_i a*_j with a* = 1/a.
  const Atom_Type* c1 = find_atom(s.atoms, "C1");
  EXPECT_EQ(trimmed(c1->th_type), "aniso");
  EXPECT_EQ(c1->u_type, "beta");
  EXPECT_NEAR(c1->u_eq, 0.04, 1e-6);
  const double len[3] = {5.0, 6.0, 7.0};
  const double uij[6] = {0.03, 0.04, 0.05, 0.003, 0.002, 0.001};  // 11 22 33 12 13 23
  const int pi[6] = {0, 1, 2, 0, 0, 1}, pj[6] = {0, 1, 2, 1, 2, 2};
  for (int k = 0; k < 6; ++k)
    EXPECT_NEAR(c1->u(k + 1), two_pi2 * uij[k] / (len[pi[k]] * len[pj[k]]), 1e-7) << k;
  EXPECT_EQ(c1->mult, 4);

  struct UCase {
    const char* label;
    double ueq;
  };
  // H1B rides on C1, not on H1A; H2A on the isotropic C2; -0.3 is no rider.
  const UCase us[] = {{"H1A", 1.2 * 0.04}, {"H1B", 1.5 * 0.04}, {"C2", 0.04}, {"H2A", 1.5 * 0.04}, {"H2B", -0.3}, {"O1", 0.025}};
  for (const UCase& c : us) {
    const Atom_Type* a = find_atom(s.atoms, c.label);
    ASSERT_NE(a, nullptr) << c.label;
    EXPECT_NEAR(a->u_eq, c.ueq, 1e-6) << c.label;
    EXPECT_NEAR(a->biso, eight_pi2 * c.ueq, 1e-4) << c.label;
    EXPECT_EQ(trimmed(a->th_type), "isotr") << c.label;
  }
}

TEST(ShelxFile, MissingCellIsAnError) {
  Array1<std::string> lines = as_lines({"TITL no cell here", "LATT 1", "SFAC C", "C1 1 0.1 0.2 0.3 11.0 0.02"});
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Init_Err_Structure_Files();
  Read_Shelx_File(lines, lines.size(), cell, spg, atoms);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(atoms.natoms, 0);
  // A CELL line without the wavelength (6 numbers) is not a cell either.
  Init_Err_Structure_Files();
  lines(1) = fixed_text("CELL 5 5 5 90 90 90", 256);
  Init_Err_Structure_Files();
  Read_Shelx_File(lines, lines.size(), cell, spg, atoms);
  EXPECT_TRUE(StructFiles_Error_Flag);
  Init_Err_Structure_Files();
}

// A coordinate too large to be a coded value (10m + p) is kept as read; it
// must not be taken for a reference to a free variable far out of range.
// Coded occupations and U: above 10 and below 20 fixed (15.0 gives 5.0),
// from -20 to 10 as read (5.5 stays 5.5, -10.25 and -15.0 refer to no free
// variable and stay), below that free variable m with 10m < |occ| < 10(m+1)
// and p = |occ| - 10m, p (1 - fv(m)): with fv(2) = 0.6 and fv(3) = 0.25,
// -21 gives 1 x 0.4, -25.5 5.5 x 0.4 = 2.2, -26 6 x 0.4 = 2.4, -31
// 1 x 0.75, -36 6 x 0.75 = 4.5; -20.0 and -30.0 give 0, -45 (no fv(4))
// stays.  A U of 10.05 is fixed, -6.0 and 6.0 stay as read.
TEST(ShelxFile, CodedOccupationsAndUOfEachRange) {
  const struct {
    const char* occ;
    const char* u;
    double want_occ, want_u;
  } cases[] = {
      {"15.0", "0.02", 5.0, 0.02},   {"5.5", "0.02", 5.5, 0.02},    {"-5.5", "0.02", -5.5, 0.02},
      {"-21.0", "0.02", 0.4, 0.02},  {"-26.0", "0.02", 2.4, 0.02},  {"-20.0", "0.02", 0.0, 0.02},
      {"-25.5", "0.02", 2.2, 0.02},  {"-31.0", "0.02", 0.75, 0.02}, {"-36.0", "0.02", 4.5, 0.02},
      {"-30.0", "0.02", 0.0, 0.02},  {"-45.0", "0.02", -45.0, 0.02},
      {"-10.25", "0.02", -10.25, 0.02}, {"-15.0", "0.02", -15.0, 0.02}, {"-19.5", "0.02", -19.5, 0.02},
      {"-10.0", "0.02", -10.0, 0.02}, {"11.0", "10.05", 1.0, 0.05}, {"11.0", "-6.0", 1.0, -6.0},
      {"11.0", "6.0", 1.0, 6.0},     {"11.0", "21.0", 1.0, 0.6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.occ) + " " + c.u);
    Array1<std::string> lines =
        as_lines({"TITL coded", "CELL 1.54178 5.0 6.0 7.0 90.0 90.0 90.0", "LATT 1", "SFAC C", "FVAR 1.0 0.6 0.25",
                  std::string("C1 1 0.1 0.2 0.3 ") + c.occ + " " + c.u, "END"});
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Init_Err_Structure_Files();
    Read_Shelx_File(lines, lines.size(), cell, spg, atoms);
    ASSERT_EQ(atoms.natoms, 1);
    EXPECT_NEAR(atoms.atom(1).occ, c.want_occ, 1e-5);
    EXPECT_NEAR(atoms.atom(1).u_eq, c.want_u, 1e-5);
  }
}

TEST(ShelxFile, HugeCodedValuesAreNotFreeVariableReferences) {
  Array1<std::string> lines =
      as_lines({"TITL huge", "CELL 1.54178 5.0 6.0 7.0 90.0 90.0 90.0", "LATT 1", "SFAC C", "FVAR 1.0 0.5",
                "C1 1 0.1 099999999999999999999999994 -3e30 11.0 0.02", "END"});
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Init_Err_Structure_Files();
  Read_Shelx_File(lines, lines.size(), cell, spg, atoms);
  ASSERT_EQ(atoms.natoms, 1);
  EXPECT_FLOAT_EQ(atoms.atom(1).x(1), 0.1f);
  EXPECT_FLOAT_EQ(atoms.atom(1).x(2), 1.0e26f);
  EXPECT_FLOAT_EQ(atoms.atom(1).x(3), -3.0e30f);
}

// Integers read from numbers out of the range of int (a species number, Z)
// are no integers: the species gives no symbol, Z stays 0.  A LATT number
// beyond them has no integer value: the file is refused, naming the line,
// and the item reader keeps its default 1 (P, centrosymmetric: P -1 has 2
// general positions, as the file with LATT 1 gives).
TEST(ShelxFile, IntegersOutOfRangeKeepTheirDefaults) {
  Array1<std::string> lines =
      as_lines({"TITL out of range", "CELL 0.71073 5.0 6.0 7.0 90.0 90.0 90.0", "ZERR 1e30 0 0 0 0 0 0",
                "LATT 1e30", "SFAC C", "C1 1e30 0.1 0.2 0.3 11.0 0.02", "END"});
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Init_Err_Structure_Files();
  Read_Shelx_File(lines, lines.size(), cell, spg, atoms);
  ASSERT_TRUE(StructFiles_Error_Flag);
  EXPECT_NE(StructFiles_Error_Message.find("LATT (line 4)"), std::string::npos) << StructFiles_Error_Message;
  Init_Err_Structure_Files();
  lines(4) = "LATT 1";
  Init_Err_Structure_Files();
  Read_Shelx_File(lines, lines.size(), cell, spg, atoms);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_EQ(spg.Multiplicity, 2);
  EXPECT_EQ(spg.Centric_Code, 2);
  ASSERT_EQ(atoms.natoms, 1);
  EXPECT_EQ(trimmed(atoms.atom(1).chem_symbol), "");
  int n_ini = 1, latt = 0, z = -1;
  Vec<float, 6> c{};
  Read_Shelx_Cell(lines, n_ini, lines.size(), c, nullptr, nullptr, &z);
  EXPECT_EQ(z, 0);
  n_ini = 1;
  lines(4) = "LATT 1e30";
  Read_Shelx_Latt(lines, n_ini, lines.size(), latt);
  EXPECT_EQ(latt, 1);
}

// A failure that an earlier call left in the symmetry module's error state
// does not make the group of a good file fail.
TEST(ShelxFile, EarlierSymmetryErrorIsNotTaken) {
  Space_Group_Type bad;
  Set_SpaceGroup("X 99 q", bad);
  ASSERT_TRUE(Symm_Error_Flag);
  Array1<std::string> lines =
      as_lines({"TITL p-1", "CELL 0.71073 5.0 6.0 7.0 90.0 90.0 90.0", "LATT 1", "SFAC C", "C1 1 0.1 0.2 0.3 11.0 0.02",
                "END"});
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Init_Err_Structure_Files();
  Read_Shelx_File(lines, lines.size(), cell, spg, atoms);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_EQ(spg.Multiplicity, 2);  // P -1
  ASSERT_EQ(atoms.natoms, 1);
  EXPECT_EQ(atoms.atom(1).mult, 2);
}

// The error pair belongs to the caller: a failure it left standing stays,
// and the atoms of the file are then read (decoded, riders and equivalent
// U of anisotropic atoms set) but not completed: no multiplicity, no Biso
// for an isotropic atom, U left as U. Without it they are completed (P -1:
// 2 general positions; Biso = 8 pi^2 U).  A failure of the file itself
// replaces the standing one.
TEST(ShelxFile, FailureLeftStandingByTheCallerStaysAndAtomsAreNotCompleted) {
  const std::vector<std::string> good = {"TITL p-1",
                                         "CELL 0.71073 5.0 6.0 7.0 90.0 90.0 90.0",
                                         "LATT 1",
                                         "SFAC C",
                                         "C1 1 0.1 0.2 0.3 11.0 0.02",
                                         "C2 1 0.3 0.2 0.1 11.0 0.03 0.04 =",
                                         "   0.05 0.0 0.0 0.0",
                                         "END"};
  const struct {
    bool standing;
    int mult;
    double biso1;
    const char* u_type2;
  } cases[] = {{false, 2, eight_pi2 * 0.02, "beta"}, {true, 0, 0.0, "u_ij"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.standing ? "standing failure" : "no failure");
    Init_Err_Structure_Files();
    if (c.standing) {
      StructFiles_Error_Flag = true;
      set_text(StructFiles_Error_Message, "earlier failure");
    }
    Array1<std::string> lines = as_lines(good);
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Read_Shelx_File(lines, lines.size(), cell, spg, atoms);
    EXPECT_EQ(StructFiles_Error_Flag, c.standing);
    if (c.standing) {
      EXPECT_EQ(trimmed(StructFiles_Error_Message), "earlier failure");
    }
    EXPECT_EQ(spg.Multiplicity, 2);
    ASSERT_EQ(atoms.natoms, 2);
    EXPECT_NEAR(atoms.atom(1).occ, 1.0, 1e-6);
    EXPECT_EQ(atoms.atom(1).mult, c.mult);
    EXPECT_NEAR(atoms.atom(1).biso, c.biso1, 1e-5);
    EXPECT_EQ(atoms.atom(2).u_type, c.u_type2);
    EXPECT_NEAR(atoms.atom(2).u_eq, 0.04, 1e-6);  // (0.03 + 0.04 + 0.05) / 3
    EXPECT_NEAR(atoms.atom(2).biso, eight_pi2 * 0.04, 1e-4);
  }
  // A file without its cell reports that, standing failure or not.
  Init_Err_Structure_Files();
  StructFiles_Error_Flag = true;
  set_text(StructFiles_Error_Message, "earlier failure");
  Array1<std::string> lines = as_lines({"TITL no cell", "LATT 1", "SFAC C", "C1 1 0.1 0.2 0.3 11.0 0.02"});
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Read_Shelx_File(lines, lines.size(), cell, spg, atoms);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_NE(StructFiles_Error_Message.find("No CELL instruction"), std::string::npos) << StructFiles_Error_Message;
  Init_Err_Structure_Files();
}

TEST(ShelxItems, InstructionsAreFirstWordsOnly) {
  Array1<std::string> lines = as_lines({"TITL cell test 1 2 3", "CELL 1.5406 4 5 6 90 91 92", "ZERR 2 .1 .2 .3 0 0 0",
                                        "LATT -4", "SYMM -X,Y,-Z", "REM symm not an operator", "SYMM X,-Y,1/2+Z",
                                        "SFAC Fe Cu Na+", "UNIT 2 4 6", "FVAR 0.5 0.3"});
  int n_ini = 1;
  const int n_end = lines.size();
  std::string title = blank_text(40);
  Read_Shelx_Title(lines, n_ini, n_end, title);
  EXPECT_EQ(trimmed(title), "cell test 1 2 3");
  Vec<float, 6> cell{}, sd{};
  float wave = 0.0f;
  int z = 0;
  Read_Shelx_Cell(lines, n_ini, n_end, cell, &sd, &wave, &z);
  EXPECT_FLOAT_EQ(wave, 1.5406f);
  EXPECT_FLOAT_EQ(cell(1), 4.0f);
  EXPECT_FLOAT_EQ(cell(6), 92.0f);
  EXPECT_FLOAT_EQ(sd(3), 0.3f);
  EXPECT_EQ(z, 2);
  int latt = 0;
  Read_Shelx_Latt(lines, n_ini, n_end, latt);
  EXPECT_EQ(latt, -4);
  int nsym = 0;
  Array1<std::string> symm(4, blank_text(60));
  Read_Shelx_Symm(lines, n_ini, n_end, nsym, symm);
  ASSERT_EQ(nsym, 2);
  EXPECT_EQ(trimmed(symm(1)), "-X,Y,-Z");
  EXPECT_EQ(trimmed(symm(2)), "X,-Y,1/2+Z");
  EXPECT_EQ(n_ini, 8);
  int nel = 0;
  Array1<std::string> elem(15, blank_text(4));
  Array1<float> cont(15);
  Read_Shelx_Content(lines, n_ini, n_end, nel, elem, &cont);
  ASSERT_EQ(nel, 3);
  EXPECT_EQ(trimmed(elem(3)), "Na+");
  EXPECT_FLOAT_EQ(cont(3), 6.0f);
  EXPECT_FLOAT_EQ(cont(4), 0.0f);
  int nfv = 0;
  Array1<float> fv(15);
  Read_Shelx_Fvar(lines, n_ini, n_end, nfv, fv);
  EXPECT_EQ(nfv, 2);
  EXPECT_FLOAT_EQ(fv(2), 0.3f);

  // A symmetry array with room for one text stops there.
  n_ini = 1;
  Array1<std::string> one(1, blank_text(60));
  Read_Shelx_Symm(lines, n_ini, n_end, nsym, one);
  EXPECT_EQ(nsym, 1);
  // A SYMM line with nothing after the word ends the list: the lines
  // after it are not read, and with none before it the range starts again
  // at line 1.
  struct S { std::vector<std::string> file; int n; int n_ini; };
  const S ss[] = {{{"CELL 1 5 6 7 90 90 90", "SYMM -X,-Y,Z", "SYMM", "SYMM -X,Y,-Z"}, 1, 3},
                  {{"CELL 1 5 6 7 90 90 90", "SYMM  ", "SYMM -X,-Y,Z"}, 0, 1}};
  for (const S& t : ss) {
    Array1<std::string> f = as_lines(t.file);
    n_ini = 1;
    Read_Shelx_Symm(f, n_ini, f.size(), nsym, symm);
    EXPECT_EQ(nsym, t.n) << t.file[1];
    EXPECT_EQ(n_ini, t.n_ini) << t.file[1];
  }
  // Without FVAR: one free variable, all 1.0.
  Array1<std::string> none = as_lines({"CELL 1 2 3 4 90 90 90"});
  n_ini = 1;
  fv.fill(0.0f);
  Read_Shelx_Fvar(none, n_ini, 1, nfv, fv);
  EXPECT_EQ(nfv, 1);
  EXPECT_FLOAT_EQ(fv(15), 1.0f);
}

// A LATT line whose numbers read moves the range whatever their count
// (the code stays 1 without exactly one number), and so do FVAR and UNIT
// lines without numbers; a line whose numbers do not read (three where
// there is room for two) leaves it.  SYMM lines before a LATT line that
// moved the range are not read: P -1 or C 1 (2 positions), not P 1 2/m 1 (4).
TEST(ShelxItems, InstructionLinesThatReadMoveTheRange) {
  const struct {
    const char* latt;
    int code, n_ini, mult;
  } cases[] = {
      {"LATT -7", -7, 3, 2}, {"LATT 1 2", 1, 3, 2}, {"LATT", 1, 3, 2}, {"LATT 1 2 3", 1, 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.latt);
    Array1<std::string> lines = as_lines({"CELL 0.71073 5.0 6.0 7.0 90.0 100.0 90.0", "SYMM -X,Y,-Z", c.latt,
                                          "SFAC C", "C1 1 0.1 0.2 0.3 11.0 0.02", "END"});
    int n_ini = 1, latt = 0;
    Read_Shelx_Latt(lines, n_ini, lines.size(), latt);
    EXPECT_EQ(latt, c.code);
    EXPECT_EQ(n_ini, c.n_ini);
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Init_Err_Structure_Files();
    Read_Shelx_File(lines, lines.size(), cell, spg, atoms);
    EXPECT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
    EXPECT_EQ(spg.Multiplicity, c.mult);
  }
  Array1<std::string> lines = as_lines({"CELL 1 5 6 7 90 90 90", "SFAC C", "UNIT", "FVAR", "C1 1 0.1 0.2 0.3"});
  int n_ini = 1, nel = 0, nfv = 0;
  Array1<std::string> elem(15, blank_text(4));
  Array1<float> cont(15), fv(15);
  Read_Shelx_Content(lines, n_ini, lines.size(), nel, elem, &cont);
  EXPECT_EQ(n_ini, 3);
  EXPECT_FLOAT_EQ(cont(1), 0.0f);
  Read_Shelx_Fvar(lines, n_ini, lines.size(), nfv, fv);
  EXPECT_EQ(n_ini, 4);
  EXPECT_EQ(nfv, 1);
  EXPECT_FLOAT_EQ(fv(1), 1.0f);
}

// The chemical symbol of an atom is the first two characters of its SFAC
// word, the first in upper case and the second in lower case.
TEST(ShelxFile, ChemicalSymbolsAreTheFirstTwoCharactersOfTheSfacWord) {
  Array1<std::string> lines =
      as_lines({"CELL 0.71073 5.0 6.0 7.0 90.0 90.0 90.0", "SFAC Fe CU Na+ O2- c", "C1 1 0.1 0.2 0.3 11.0 0.02",
                "C2 2 0.1 0.2 0.3 11.0 0.02", "C3 3 0.1 0.2 0.3 11.0 0.02", "C4 4 0.1 0.2 0.3 11.0 0.02",
                "C5 5 0.1 0.2 0.3 11.0 0.02", "END"});
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Init_Err_Structure_Files();
  Read_Shelx_File(lines, lines.size(), cell, spg, atoms);
  EXPECT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  const char* want[] = {"Fe", "Cu", "Na", "O2", "C "};
  ASSERT_EQ(atoms.natoms, 5);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(atoms.atom(i).chem_symbol, want[i - 1]) << i;
}

// Each search starts at the instruction found before it: a LATT line
// placed before CELL is not seen (the group stays centrosymmetric P), only
// the first FVAR and SFAC lines count, and the atoms are read from the FVAR
// line on.  A file without HKLF or END reads without error.
TEST(ShelxFile, SearchesGoOnFromTheLastInstructionFound) {
  Array1<std::string> lines = as_lines({"TITL order", "LATT -1", "CELL 0.71073 5.0 6.0 7.0 90.0 90.0 90.0",
                                        "SFAC C O", "SFAC N", "FVAR 1.0 0.5", "FVAR 0.8 0.3",
                                        "C1 1 0.1 0.2 0.3 21.0 0.02", "N1 3 0.3 0.2 0.1 11.0 0.02"});
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Init_Err_Structure_Files();
  Read_Shelx_File(lines, lines.size(), cell, spg, atoms);
  EXPECT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_EQ(spg.Centric_Code, 2);  // LATT -1 unseen: code 1 adds -X,-Y,-Z
  EXPECT_EQ(spg.Multiplicity, 2);
  ASSERT_EQ(atoms.natoms, 2);
  EXPECT_NEAR(atoms.atom(1).occ, 0.5, 1e-6);  // 21.0 with fv(2) of the first FVAR line
  EXPECT_EQ(atoms.atom(2).chem_symbol, "  ");  // species 3: SFAC N is not read
  EXPECT_EQ(atoms.atom(1).chem_symbol, "C ");

  // The item readers: FVAR and SFAC read one line each.
  int n_ini = 1, nfv = 0, nel = 0;
  Array1<float> fv(15);
  Read_Shelx_Fvar(lines, n_ini, lines.size(), nfv, fv);
  EXPECT_EQ(nfv, 2);
  EXPECT_FLOAT_EQ(fv(2), 0.5f);
  EXPECT_FLOAT_EQ(fv(3), 0.0f);  // the 15 values of the number list: the numbers, then zeros
  EXPECT_EQ(n_ini, 6);
  n_ini = 1;
  Array1<std::string> elem(15, blank_text(4));
  Read_Shelx_Content(lines, n_ini, lines.size(), nel, elem);
  EXPECT_EQ(nel, 2);
  EXPECT_EQ(n_ini, 4);
}

}  // namespace korv_structure_files_shelx_test

}  // namespace korv
