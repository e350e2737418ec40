// Reports of free atoms, molecules and molecular crystals, against texts laid
// out by hand from the column layout of each line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_molecular_crystals.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace korv {
namespace korv_molecular_crystals_reports_test {

using korv::test::unit_lines;

// Compares the reports line by line with expected texts built from literal strings and runs of
// blanks. Builder functions supply one molecule for the short form and one for the long form;
// tests change single fields of these to reach the other branches. The writers print to the unit
// below and unit_lines returns what was written there, so both must be given the same number. The
// crystal test takes the cell and space-group parts from their own writers, and so checks only the
// order and the blank lines between the parts.
constexpr int lun = 47;

// Stands for the columns skipped by a T position: t5 leaves sp(4) in front of the text and t29
// leaves sp(28).
std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }

// The size check comes first because the loop indexes got by the length of want. When it fails, it
// ends only this helper, and the calling test runs on.
void expect_lines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
}

Atom_Type atom(const char* label, const char* chem, float x, float y, float z, float occ, float biso) {
  Atom_Type a;
  set_text(a.label, label);
  set_text(a.chem_symbol, chem);
  a.x = Vec3f{{x, y, z}};
  a.occ = occ;
  a.biso = biso;
  return a;
}

// The header and rule are shared by the free-atom tests and the crystal test, so a change of the
// table's layout is made once here.
const std::string free_header = sp(4) + " Atom      Chem        x/a        y/b        z/c       Occ     Biso";
const std::string free_rule = sp(4) + std::string(68, '=');

// --- free atoms --------------------------------------------------------------

TEST(MoleculeReports, FreeAtomTable) {
  Array1<Atom_Type> atoms(2);
  atoms(1) = atom("O1", "O", 0.1f, 0.2f, 0.3f, 1.0f, 0.5f);
  // The long label shows which of its characters survive the symbol written over it. As a float,
  // 12345.6789 is stored as about 12345.6787, and that is the text expected; 1234567.0000 needs 12
  // characters and overflows its field of 11.
  atoms(2) = atom("ABCDEFGHIJKLMNOP", "Fe", -0.25f, 12345.6789f, 1234567.0f, 0.5f, 100.0f);
  const auto got = unit_lines(lun, [&] { Write_Free_Atoms(atoms, 2, lun); });
  expect_lines(got, {
                        " ",
                        " => Number of Free Atoms:    2",
                        " ",
                        free_header,
                        free_rule,
                        // label 5-6, symbol at 16, blanks to 20, 5f11.4 from 21
                        "    O1" + sp(9) + "O" + sp(4) + "     0.1000     0.2000     0.3000     1.0000     0.5000",
                        // label 1-11 in 5-15, symbol 16-17, label 14-16 in 18-20; z too wide
                        "    ABCDEFGHIJKFeNOP    -0.2500 12345.6787***********     0.5000   100.0000",
                    });
  // The header is 4 blanks and 67 characters, the rule 4 blanks and 68, so the rule ends one
  // column further right.
  EXPECT_EQ(got[3].size(), 71u);
  EXPECT_EQ(got[4].size(), 72u);
}

TEST(MoleculeReports, FreeAtomTableCounts) {
  Array1<Atom_Type> one(1);
  one(1) = atom("Na", "Na", 0, 0, 0, 1, 1);
  // With a count of 0 the header and rule are still written and only the rows are absent, even
  // though the array holds an atom.
  expect_lines(unit_lines(lun, [&] { Write_Free_Atoms(one, 0, lun); }),
               {" ", " => Number of Free Atoms:    0", " ", free_header, free_rule});
  // A count beyond the array prints asterisks and only the rows the array holds.
  const auto got = unit_lines(lun, [&] { Write_Free_Atoms(one, 10000, lun); });
  // Five heading lines and the single row the array holds make 6, although 10000 rows were asked
  // for.
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[1], " => Number of Free Atoms: ****");
}

// --- molecules ---------------------------------------------------------------

// Short form: a Cartesian molecule with a dummy atom, not placed in a crystal.
Molecule_Type water() {
  Molecule_Type m;
  Init_Molecule(m, 3);
  set_text(m.mol_name, "water");
  m.coord_type = "C";
  const char* labels[3] = {"O1", "X", "O2"};
  const char* species[3] = {"O", "DU", "O"};
  // The dummy atom lies far out at x = 100, so counting it by mistake would move the centre from
  // 1.5 to 34.33333.
  const float xyz[3][3] = {{1.0f, 0.5f, -0.25f}, {100.0f, 0.0f, 0.0f}, {2.0f, -0.5f, 0.25f}};
  const int refs[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
  for (int i = 1; i <= 3; ++i) {
    set_text(m.atom_label(i), labels[i - 1]);
    set_text(m.atom_species(i), species[i - 1]);
    for (int k = 1; k <= 3; ++k) {
      m.coords(k, i) = xyz[i - 1][k - 1];
      m.connectivity(k, i) = refs[i - 1][k - 1];
    }
    m.biso(i) = 9.0f;  // not shown in the short form
  }
  // Init_Molecule leaves the orientation matrix at zero, so the identity has to be set by hand to
  // get ones in the printed matrix.
  for (int k = 1; k <= 3; ++k) m.orientation_matrix(k, k) = 1.0f;
  return m;
}

TEST(MoleculeReports, ShortFormCartesian) {
  const std::vector<std::string> want = {
      "",
      "",
      " =>  MOLECULE of name :  water",
      "            Type of Molecular description: CARTESIAN COORDINATES",
      "                          Number of atoms:   3",
      sp(28) + "Atom    Type        XC          YC          ZC    N1  N2  N3 ",
      sp(28) + "O1" + sp(18) + "  " + "O   " + "     1.00000     0.50000    -0.25000   0   0   0",
      sp(28) + "X" + sp(19) + "  " + "DU  " + "   100.00000     0.00000     0.00000   1   0   0",
      sp(28) + "O2" + sp(18) + "  " + "O   " + "     2.00000    -0.50000     0.25000   1   2   0",
      "",
      "",
      // the DU atom is left out of the sum and of the divisor: (1 + 2) / 2
      "  => Geometrical centre of molecule ( water ):   1.50000   0.00000   0.00000",
      "",
      "  => Euler Matrix of molecule ( water ):",
      sp(28) + "   1.00000   0.00000   0.00000",
      sp(28) + "   0.00000   1.00000   0.00000",
      sp(28) + "   0.00000   0.00000   1.00000",
  };
  expect_lines(unit_lines(lun, [&] { Write_Molecule(water(), lun); }), want);
}

TEST(MoleculeReports, CentreSkipsTheMarkerOfItsForm) {
  // Long form: "ZE" is the marker and "DU" counts; "ze" in lower case counts.
  Molecule_Type m = water();
  // Only the form is switched; the centre, angles and tensors stay at their initial values, since
  // this test looks at the centre line alone.
  m.has_crystal = true;
  // Runs the whole report and picks out the line that begins with the centre's title, so the lines
  // the long form adds above it do not matter.
  const auto centre_line = [&](const Molecule_Type& mol) {
    for (const std::string& s : unit_lines(lun, [&] { Write_Molecule(mol, lun); }))
      if (s.rfind("  => Geometrical centre", 0) == 0) return s;
    // An empty string matches none of the expected texts, so a report without a centre line fails
    // the comparison.
    return std::string();
  };
  const std::string head = "  => Geometrical centre of molecule ( water ):";
  EXPECT_EQ(centre_line(m), head + "  34.33333   0.00000   0.00000");  // (1 + 100 + 2) / 3
  // With atom 2 now a marker of the long form, the mean is again (1 + 2) / 2 over two atoms.
  set_text(m.atom_species(2), "ZE");
  EXPECT_EQ(centre_line(m), head + "   1.50000   0.00000   0.00000");
  set_text(m.atom_species(2), "ze");
  EXPECT_EQ(centre_line(m), head + "  34.33333   0.00000   0.00000");
  // Every atom a marker: the centre stays at the origin, the line is written.
  m.has_crystal = false;
  for (int i = 1; i <= 3; ++i) set_text(m.atom_species(i), "DU");
  EXPECT_EQ(centre_line(m), head + "   0.00000   0.00000   0.00000");
}

// Long form: a fractional molecule placed in the crystal with T and S tensors.
Molecule_Type placed() {
  Molecule_Type m;
  Init_Molecule(m, 3);
  set_text(m.mol_name, "nitrite");
  // The lower-case letter also checks that the coordinate type is recognised in either case.
  m.coord_type = "f";
  m.has_crystal = true;
  m.angle_type = "E";
  // The blank in the second position leaves out the L tensor while T and S are printed.
  m.thermal_type = "T S";
  m.centre = Vec3f{{0.25f, 0.5f, 0.125f}};
  // Codes of different size and sign, with a zero between them, show that each is printed under
  // its own coordinate.
  m.centre_mult = Vec3f{{11.0f, 0.0f, -21.0f}};
  m.angles = Vec3f{{90.0f, 180.0f, -45.0f}};
  m.angles_mult = Vec3f{{0.0f, 31.0f, 0.0f}};
  m.tls_t = Vec<float, 6>{{0.01f, 0.02f, 0.03f, 0.001f, 0.002f, 0.003f}};
  m.tls_t_mult = Vec<float, 6>{{1, 2, 3, 0, 0, 0}};
  m.tls_l = Vec<float, 6>{{7, 7, 7, 7, 7, 7}};  // not asked for
  // Nine different values reveal exchanged indices: S12 is 2 and S21 is 4.
  m.tls_s = Mat3f::from_rows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  m.tls_s_mult(1, 3) = 1.0f;
  m.orientation_matrix = Mat3f::from_rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
  const char* labels[3] = {"N1", "Z0", "O1"};
  const char* species[3] = {"N", "ZE", "O"};
  // The ZE atom sits at (5, 5, 5); if it were counted, the x of the centre would be (0.1 + 5 +
  // 0.3) / 3 = 1.8 instead of 0.2.
  const float xyz[3][3] = {{0.1f, 0.2f, 0.3f}, {5.0f, 5.0f, 5.0f}, {0.3f, 0.2f, 0.1f}};
  const int refs[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
  const float biso[3] = {2.5f, 0.0f, 3.0f}, occ[3] = {1.0f, 0.0f, 0.5f};
  for (int i = 1; i <= 3; ++i) {
    set_text(m.atom_label(i), labels[i - 1]);
    set_text(m.atom_species(i), species[i - 1]);
    for (int k = 1; k <= 3; ++k) {
      m.coords(k, i) = xyz[i - 1][k - 1];
      m.connectivity(k, i) = refs[i - 1][k - 1];
    }
    m.biso(i) = biso[i - 1];
    m.occ(i) = occ[i - 1];
  }
  m.coords_mult(1, 2) = 1.0e-5f;  // exactly at the threshold: no codes line
  m.coords_mult(2, 2) = -1.0e-5f;
  // The code is negative, so the codes line appears only if the test for codes uses absolute
  // values.
  m.occ_mult(3) = -1.0f;  // one code: a codes line
  return m;
}

TEST(MoleculeReports, LongFormWithTensorsAndCodes) {
  const std::string codes = "                         Refinement codes: ";
  const std::vector<std::string> want = {
      "",
      "",
      " =>  MOLECULE of name :  nitrite",
      "            Type of Molecular description: FRACTIONAL COORDINATES",
      "                          Number of atoms:   3",
      "         Fractional coordinates of centre:     0.25000    0.50000    0.12500",
      codes + "   11.00000    0.00000  -21.00000",
      "   Orientation EULER angles (alp,bet,gam):    90.00000  180.00000  -45.00000 (radians:  1.57080  3.14159 "
      "-0.78540)",
      codes + "    0.00000   31.00000    0.00000",
      "       T-tensor (T11,T22,T33,T12,T13,T23):     0.01000    0.02000    0.03000    0.00100    0.00200    0.00300",
      codes + "    1.00000    2.00000    3.00000    0.00000    0.00000    0.00000",
      "       S-tensor             (S11,S12,S13):     1.00000    2.00000    3.00000" + sp(5) +
          "    0.00000    0.00000    1.00000",
      "     + Refinement codes     (S21,S22,S23):     4.00000    5.00000    6.00000" + sp(5) +
          "    0.00000    0.00000    0.00000",
      "                            (S31,S32,S33):     7.00000    8.00000    9.00000" + sp(5) +
          "    0.00000    0.00000    0.00000",
      sp(28) + "Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ ",
      sp(28) + "N1" + sp(18) + "  N   " + "     0.10000     0.20000     0.30000   0   0   0     2.50000     1.00000",
      sp(28) + "Z0" + sp(18) + "  ZE  " + "     5.00000     5.00000     5.00000   1   0   0     0.00000     0.00000",
      sp(28) + "O1" + sp(18) + "  O   " + "     0.30000     0.20000     0.10000   1   2   0     3.00000     0.50000",
      sp(40) + "     0.00000     0.00000     0.00000" + sp(12) + "     0.00000    -1.00000",
      "",
      "",
      // ZE left out: ((0.1 + 0.3) / 2, 0.2, 0.2)
      "  => Geometrical centre of molecule ( nitrite ):   0.20000   0.20000   0.20000",
      "",
      "  => Euler Matrix of molecule ( nitrite ):",
      sp(28) + "   0.00000  -1.00000   0.00000",
      sp(28) + "   1.00000   0.00000   0.00000",
      sp(28) + "   0.00000   0.00000   1.00000",
  };
  const auto got = unit_lines(lun, [&] { Write_Molecule(placed(), lun); });
  expect_lines(got, want);
  // The size check inside expect_lines does not stop this test, so it is repeated before lines are
  // taken by index.
  ASSERT_EQ(got.size(), want.size());
  // The angle line is 43 characters of label, 33 of degrees, 10 for the radians text, 27 of
  // radians and the closing bracket: 114.
  EXPECT_EQ(got[7].size(), 114u);
  // The 28 skipped columns are followed by 61 characters of titles and the 21 of the Biso and Occ
  // tail.
  EXPECT_EQ(got[14].size(), 28u + 82u);
  // An atom row has 28 skipped columns, 26 for label, gap and species, 36 for coordinates, 12 for
  // references and 24 for Biso and Occ: 126.
  EXPECT_EQ(got[15].size(), 126u);
}

TEST(MoleculeReports, TensorLinesFollowTheirOwnLetters) {
  // Only capital letters in their own positions ask for a tensor; any angle
  // convention but a capital E is polar.
  struct Case {
    const char* thermal;
    const char* angle;
    bool t, l, s, euler;
  };
  // "LS " holds two valid letters, each one place too far left, so no tensor is expected; "tls"
  // has the right places but the wrong case.
  const Case cases[] = {
      {"TLS", "E", true, true, true, true},    {"T  ", "e", true, false, false, false},
      {" L ", "P", false, true, false, false}, {"tls", " ", false, false, false, false},
      {"LS ", "E", false, false, false, true}, {"T S", "x", true, false, true, false},
  };
  for (const Case& c : cases) {
    // The placed molecule has has_crystal set; without it none of the lines looked for here would
    // be printed, whatever the letters say.
    Molecule_Type m = placed();
    m.thermal_type = c.thermal;
    m.angle_type = c.angle;
    const auto got = unit_lines(lun, [&] { Write_Molecule(m, lun); });
    // Searching from position 0 accepts a match only at the start of a line, so the same words
    // further along do not count.
    auto has = [&](const char* start) {
      for (const std::string& s : got)
        if (s.rfind(start, 0) == 0) return true;
      return false;
    };
    SCOPED_TRACE(c.thermal);
    EXPECT_EQ(has("       T-tensor"), c.t);
    EXPECT_EQ(has("       L-tensor"), c.l);
    EXPECT_EQ(has("       S-tensor"), c.s);
    EXPECT_EQ(has("   Orientation EULER"), c.euler);
    EXPECT_EQ(has("   Orientation POLAR angles (PHI,THE,CHI): "), !c.euler);
  }
}

TEST(MoleculeReports, FreshMoleculeAndOtherForms) {
  // The blank coordinate type gives the unknown description and no centre lines. The empty name
  // leaves two blanks between the brackets of the matrix title.
  Molecule_Type m;
  const std::vector<std::string> fresh = {
      "",
      "",
      " =>  MOLECULE of name :  ",
      "            Type of Molecular description: UNKNOWN ",
      "                          Number of atoms:   0",
      sp(28) + "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 ",
      "",
      "  => Euler Matrix of molecule (  ):",
      sp(28) + "   0.00000   0.00000   0.00000",
      sp(28) + "   0.00000   0.00000   0.00000",
      sp(28) + "   0.00000   0.00000   0.00000",
  };
  expect_lines(unit_lines(lun, [&] { Write_Molecule(m, lun); }), fresh);

  // Spherical and Z-matrix molecules: their header, and no centre line.
  struct Case {
    const char* type;
    const char* description;
    const char* header;
  };
  const Case cases[] = {
      {"s", "            Type of Molecular description: SPHERICAL COORDINATES",
       "Atom    Type    distance      Theta       Phi     N1  N2  N3 "},
      {"Z", "            Type of Molecular description: Z-MATRIX",
       "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 "},
  };
  for (const Case& c : cases) {
    Molecule_Type w = water();
    w.coord_type = c.type;
    const auto got = unit_lines(lun, [&] { Write_Molecule(w, lun); });
    // Six lines up to the column titles, three atoms, a blank line, the matrix title and its three
    // rows make 14.
    ASSERT_EQ(got.size(), 14u) << c.type;
    EXPECT_EQ(got[3], c.description);
    EXPECT_EQ(got[5], sp(28) + c.header);
    // The matrix block follows directly after the third atom row, which shows that the centre
    // lines are absent.
    EXPECT_EQ(got[9], "");
    EXPECT_EQ(got[10], "  => Euler Matrix of molecule ( water ):");
  }

  // More than 999 atoms: asterisks in the count, every row printed.
  Molecule_Type big;
  // 1000 is the smallest count that no longer fits the three columns of its field.
  Init_Molecule(big, 1000);
  big.coord_type = "Z";
  const auto got = unit_lines(lun, [&] { Write_Molecule(big, lun); });
  EXPECT_EQ(got[4], "                          Number of atoms: ***");
  // Six heading lines, 1000 rows, and five closing lines for the blank, the matrix title and its
  // rows; type "Z" adds no centre lines.
  EXPECT_EQ(got.size(), 6u + 1000u + 5u);
}

// --- molecular crystal -------------------------------------------------------

TEST(MoleculeReports, MolecularCrystalComposesItsParts) {
  Molecular_Crystal_Type crys;
  Init_Molecular_Crystal(crys, 1, 2);
  crys.free_atoms(1) = atom("O1", "O", 0.1f, 0.2f, 0.3f, 1.0f, 0.5f);
  // One molecule of each form is used, since the form is chosen for each molecule and not for the
  // crystal.
  crys.molecules(1) = water();
  crys.molecules(2) = placed();
  const auto cell = unit_lines(lun, [&] { write_crystal_cell(crys.cell, lun); });
  const auto group = unit_lines(lun, [&] { write_spacegroup(crys.space_group, lun); });
  // An empty cell or space-group report would let the comparison below succeed without those
  // parts, so the test stops here in that case.
  ASSERT_FALSE(cell.empty());
  ASSERT_FALSE(group.empty());

  std::vector<std::string> want = {"", "", "      Molecular Crystal Information  ",
                                   "      ----------------------------- ", " "};
  want.insert(want.end(), cell.begin(), cell.end());
  want.insert(want.end(), {" ", " "});
  want.insert(want.end(), group.begin(), group.end());
  // Of the three leading blanks, the first closes the space-group part, the second opens the
  // free-atom part and the third is the table's own first line.
  want.insert(want.end(),
              {" ", " ", " ", " => Number of Free Atoms:    1", " ", free_header, free_rule,
               "    O1" + sp(9) + "O" + sp(4) + "     0.1000     0.2000     0.3000     1.0000     0.5000", " "});
  const auto first = unit_lines(lun, [&] { Write_Molecule(crys.molecules(1), lun); });
  const auto second = unit_lines(lun, [&] { Write_Molecule(crys.molecules(2), lun); });
  // Each molecule report is framed by one blank line before and one after, which makes two between
  // neighbouring molecules.
  for (const auto* mol : {&first, &second}) {
    want.push_back(" ");
    want.insert(want.end(), mol->begin(), mol->end());
    want.push_back(" ");
  }
  expect_lines(unit_lines(lun, [&] { Write_Molecular_Crystal(crys, lun); }), want);

  // No free atoms and no molecules: nothing after the space-group report but a blank line.
  Molecular_Crystal_Type empty;
  Init_Molecular_Crystal(empty);
  const auto got = unit_lines(lun, [&] { Write_Molecular_Crystal(empty, lun); });
  // Five banner lines, the cell report, two blanks, the space-group report and one closing blank;
  // the free-atom table leaves out even its header.
  ASSERT_EQ(got.size(), 5 + cell.size() + 2 + group.size() + 1);
  EXPECT_EQ(got.back(), " ");
}

}  // namespace korv_molecular_crystals_reports_test

}  // namespace korv
