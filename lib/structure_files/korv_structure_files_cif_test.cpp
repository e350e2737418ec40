// Tests of the CIF reader.  Expected values are hand calculations: site
// multiplicities of International Tables Vol. A (Fm-3m: 4a, 8c, 192 general
// positions; P 21/c: 4e general), B = 8 pi^2 U, beta_ii = 2 pi^2 a*_i^2 U_ii
// (International Tables Vol. C, 8.2.1) with a* = 1/a for a cubic cell.
#include "korv_structure_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "korv_text.h"

namespace korv {
namespace {

std::string fixture(const char* name) {
  return std::string(KORV_TEST_DATA_DIR) + "/" + name;
}

struct Read {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
};

Read read(const char* name, int block = 1) {
  File_Lines_Type f;
  Load_File_Lines(fixture(name), f);
  EXPECT_FALSE(StructFiles_Error_Flag) << name;
  Read r;
  Read_CIF_Structure(f.line, f.nlines, r.cell, r.spg, r.atoms, 'A', block);
  return r;
}

constexpr double eight_pi2 = 8.0 * M_PI * M_PI;

TEST(CifStructure, QuotedSymbolLabelsAndTextFields) {
  // NaCl, Fm-3m; a ;-text field holding item-like text and a quoted label with a
  // blank inside the atom loop.
  Read r = read("cif_nacl_unquoted.cif");
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_NEAR(r.cell.cell_len(1), 5.6402, 1e-4);
  EXPECT_NEAR(r.cell.len_sigma(1), 0.0003, 1e-6);
  EXPECT_EQ(r.spg.Multiplicity, 192);
  ASSERT_EQ(r.atoms.natoms, 2);
  EXPECT_EQ(std::string(trimmed(r.atoms.atom(1).label)), "Na 1");
  EXPECT_EQ(r.atoms.atom(1).mult, 4);  // 4a
  EXPECT_NEAR(r.atoms.atom(1).occ, 4.0 / 192.0, 1e-6);
  EXPECT_NEAR(r.atoms.atom(1).biso, eight_pi2 * 0.0120, 1e-4);
  EXPECT_EQ(std::string(trimmed(r.atoms.atom(2).scatt_symbol)), "Cl1-");
  EXPECT_EQ(std::string(trimmed(r.atoms.atom(2).chem_symbol)), "Cl");
  EXPECT_NEAR(r.atoms.atom(2).x(1), 0.5, 1e-6);
}

TEST(CifStructure, GlobalBlockSkippedAndAnisoMatchedOnWholeLabels) {
  // Block 2 of the file (after data_global): unquoted operators of P 21/c
  // (4 rows), labels C1 and C10 that share their first characters.
  Read r = read("cif_two_blocks_aniso.cif", 2);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_EQ(r.spg.Multiplicity, 4);
  ASSERT_EQ(r.atoms.natoms, 2);
  const Atom_Type& c1 = r.atoms.atom(1);
  const Atom_Type& c10 = r.atoms.atom(2);
  EXPECT_EQ(c1.th_type, "isotr");
  EXPECT_EQ(c10.th_type, "aniso");
  // a = 10: beta_11 = 2 pi^2 U11 / a^2.
  EXPECT_NEAR(c10.u(1), 2.0 * M_PI * M_PI * 0.02 / 100.0, 1e-7);
  EXPECT_EQ(c10.u_type, "beta");
  EXPECT_NEAR(c1.occ, 1.0, 1e-6);  // general position: 4/4

  int nb = 0;
  Array1<std::string> names(5, blank_text(20));
  Array2<int> ranges(2, 5);
  Locate_CIF_Blocks(fixture("cif_two_blocks_aniso.cif"), nb, names, ranges);
  ASSERT_EQ(nb, 2);  // the global block is not listed
  EXPECT_EQ(std::string(trimmed(names(2))), "second");

  Read first = read("cif_two_blocks_aniso.cif", 1);
  EXPECT_FALSE(StructFiles_Error_Flag);
  EXPECT_EQ(std::string(trimmed(first.atoms.atom(1).label)), "Si1");
}

TEST(CifStructure, Failures) {
  struct Case {
    const char* file;
    const char* message_part;
  } cases[] = {
      {"cif_no_cell.cif", "cell"},
      {"cif_unknown_coordinate.cif", "O2"},
      {"cif_bad_group.cif", "space group"},
      {"cif_no_symmetry.cif", "No Space Group"},
  };
  for (const Case& c : cases) {
    Read r = read(c.file);
    EXPECT_TRUE(StructFiles_Error_Flag) << c.file;
    EXPECT_NE(StructFiles_Error_Message.find(c.message_part), std::string::npos)
        << c.file << ": " << StructFiles_Error_Message;
  }
  Read r = read("cif_two_blocks_aniso.cif", 3);
  EXPECT_TRUE(StructFiles_Error_Flag);
}

}  // namespace
}  // namespace korv
