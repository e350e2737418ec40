// Tests of the CIF reader.  Expected values are hand calculations: site
// multiplicities of International Tables Vol. A (Fm-3m: 4a, 8c, 192 general
// positions; P 21/c: 4e general), B = 8 pi^2 U, beta_ii = 2 pi^2 a*_i^2 U_ii
// (International Tables Vol. C, 8.2.1) with a* = 1/a for a cubic cell.
#include "korv_structure_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "korv_string_utilities.h"
#include "korv_test_shell.h"
#include "korv_text.h"

namespace korv {
namespace korv_structure_files_cif_test {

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
  Init_Err_Structure_Files();
  Load_File_Lines(fixture(name), f);
  EXPECT_FALSE(StructFiles_Error_Flag) << name;
  Read r;
  Init_Err_Structure_Files();  // the reader leaves the pair to its caller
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
  // Block 2 of the file (after data_global): the quoted operators of P 21/c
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

// Blocks are chosen by number, a data_global block (indented here) not
// counted: each block reads its own cell (a = 3 + its number), a number
// below 1 is refused, one beyond the blocks reads the last line alone, and a
// file of more blocks than 249 is refused.
TEST(CifStructure, BlockChosenByNumberAmongAtMost249) {
  auto file = [](int nblocks) {
    std::vector<std::string> t = {"# blocks", "   data_global", "_journal_year 2000"};
    for (int b = 1; b <= nblocks; ++b)
      for (const std::string& l : std::vector<std::string>{"data_b" + std::to_string(b), "_cell_length_a " + std::to_string(3 + b), "_cell_length_b 5",
            "_cell_length_c 6", "_symmetry_space_group_name_H-M 'P 1'", "loop_", "_atom_site_label",
            "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "Na1 0 0 0", ""})
        t.push_back(l);
    Array1<std::string> l(static_cast<int>(t.size()));
    for (int k = 1; k <= l.size(); ++k) l(k) = t[static_cast<size_t>(k - 1)];
    return l;
  };
  const struct {
    int nblocks, block;
    bool read;
  } cases[] = {{3, 1, true},  {3, 2, true},     {3, 3, true},     {3, 0, false},
               {3, 4, false}, {249, 249, true}, {250, 1, false}, {250, 250, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nblocks) + " " + std::to_string(c.block));
    const Array1<std::string> l = file(c.nblocks);
    Read r;
    Init_Err_Structure_Files();  // the reader leaves the pair to its caller
    Read_CIF_Structure(l, l.size(), r.cell, r.spg, r.atoms, 'A', c.block);
    ASSERT_EQ(StructFiles_Error_Flag, !c.read) << StructFiles_Error_Message;
    if (c.read) {
      EXPECT_FLOAT_EQ(r.cell.cell_len(1), static_cast<float>(3 + c.block));
      EXPECT_EQ(r.atoms.natoms, 1);
    } else {
      EXPECT_EQ(r.spg.Multiplicity, 0);
      if (c.nblocks > 249) {
        EXPECT_EQ(std::string(trimmed(StructFiles_Error_Message)), " => Too many phases in this file");
      } else if (c.block < 1) {
        EXPECT_NE(StructFiles_Error_Message.find("is not in the file"), std::string::npos);
      } else {
        // A block beyond the file's is its last line alone, which holds no cell.
        EXPECT_NE(StructFiles_Error_Message.find("Missing or unreadable cell parameter"), std::string::npos)
            << StructFiles_Error_Message;
      }
    }
  }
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


// Lines held as a loaded file holds them.
Array1<std::string> lines_of(std::initializer_list<const char*> text) {
  Array1<std::string> a(static_cast<int>(text.size()), blank_text(256));
  int i = 0;
  for (const char* t : text) set_text(a(++i), t);
  return a;
}
Array1<std::string> lines_of(const std::vector<std::string>& text) {
  Array1<std::string> a(static_cast<int>(text.size()), blank_text(256));
  int i = 0;
  for (const std::string& t : text) set_text(a(++i), t);
  return a;
}

double deg(double x) { return x * M_PI / 180.0; }

// After the first structure block every line beginning with data_ in any
// case begins the next block, a later data_global line included: each
// block has its own cell edge a, which tells which block was read.
TEST(CifStructure, BlocksBeginAtDataLinesInAnyCase) {
  auto block = [](const char* head, int a) {
    return std::vector<std::string>{head, "_cell_length_a " + std::to_string(a), "_cell_length_b 5", "_cell_length_c 6",
                                    "_symmetry_space_group_name_H-M 'P 1'", "loop_", "_atom_site_label",
                                    "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "Na1 0 0 0"};
  };
  std::vector<std::string> t = {"data_global", "_journal_year 2000"};
  for (const auto& [head, a] : {std::pair{"data_first", 3}, {"DATA_second", 4}, {"  Data_third", 7},
                                std::pair{"data_global", 8}, {"data_fifth", 9}})
    for (const std::string& l : block(head, a)) t.push_back(l);
  const Array1<std::string> l = lines_of(t);
  const struct {
    int block;
    float a;
  } cases[] = {{1, 3}, {2, 4}, {3, 7}, {4, 8}, {5, 9}};
  for (const auto& c : cases) {
    Read r;
    Init_Err_Structure_Files();
    Read_CIF_Structure(l, l.size(), r.cell, r.spg, r.atoms, 'A', c.block);
    ASSERT_FALSE(StructFiles_Error_Flag) << c.block << ": " << StructFiles_Error_Message;
    EXPECT_FLOAT_EQ(r.cell.cell_len(1), c.a) << c.block;
  }
}

// The group comes from the quoted Hermann-Mauguin symbol, else the quoted
// Hall symbol, else the quoted operators; an unquoted symbol or operator
// counts as absent.  A P 1 cell with one atom at 0,0,0 and one in a general
// position: the multiplicity of the general atom is the order of the group.
TEST(CifStructure, SymbolsAndOperatorsCountOnlyInQuotes) {
  const struct {
    std::vector<const char*> symmetry;
    int order;  // 0: the no-symmetry error
  } cases[] = {
      {{"_symmetry_space_group_name_H-M 'P -1'", "_space_group_name_Hall '-P 2ybc'"}, 2},
      {{"_symmetry_space_group_name_H-M P-1", "_space_group_name_Hall '-P 2ybc'"}, 4},
      {{"_symmetry_space_group_name_H-M P-1", "_space_group_name_Hall -P 2ybc", "loop_",
        "_symmetry_equiv_pos_as_xyz", "'x,y,z'", "'-x,-y,z'"},
       2},
      {{"_symmetry_space_group_name_H-M P-1", "loop_", "_symmetry_equiv_pos_as_xyz", "x,y,z", "-x,-y,-z"}, 0},
      // The symbol wins over a loop that describes another group.
      {{"_symmetry_space_group_name_H-M 'P 2/m'", "loop_", "_symmetry_equiv_pos_as_xyz", "'x,y,z'", "'-x,-y,-z'"},
       4},
  };
  for (const auto& c : cases) {
    std::vector<std::string> t = {"data_x", "_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7"};
    for (const char* s : c.symmetry) t.push_back(s);
    for (const char* s : {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                          "_atom_site_fract_z", "C1 0.11 0.23 0.37"})
      t.push_back(s);
    const Array1<std::string> l = lines_of(t);
    Read r;
    Init_Err_Structure_Files();
    Read_CIF_Structure(l, l.size(), r.cell, r.spg, r.atoms, 'A');
    SCOPED_TRACE(c.symmetry.front());
    if (c.order == 0) {
      EXPECT_TRUE(StructFiles_Error_Flag);
      EXPECT_EQ(std::string(trimmed(StructFiles_Error_Message)), " => No Space Group/No Symmetry information in this file");
      continue;
    }
    ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
    EXPECT_EQ(r.spg.Multiplicity, c.order);
    ASSERT_EQ(r.atoms.natoms, 1);
    EXPECT_EQ(r.atoms.atom(1).mult, c.order);
  }
}


TEST(CifStructure, RutileCompactSymbolAndTextFieldInLoop) {
  // Rutile, P 42/m n m written without blanks as 'P42/mnm': Ti at 2a, O at 4f (x, x, 0)
  // with x = 0.3048 (International Tables Vol. A, No. 136: 16 general
  // positions).  The O row holds a ;-text field and the Ti row is 344
  // characters long.
  // The compact symbol is passed on as written, and the group builder
  // refuses it; written with its blanks, the group is built.
  Read compact = read("cif_rutile_compact.cif");
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_NE(std::string(StructFiles_Error_Message).find("space group could not be built"), std::string::npos);
  EXPECT_EQ(compact.spg.Multiplicity, 0);
  Read r = read("cif_rutile.cif");
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_NEAR(r.cell.cell_len(1), 4.5937, 1e-4);
  EXPECT_NEAR(r.cell.cell_len(3), 2.9587, 1e-4);
  EXPECT_NEAR(r.cell.len_sigma(3), 0.0003, 1e-6);
  EXPECT_EQ(r.spg.Spg_Number, 136);
  EXPECT_EQ(r.spg.Multiplicity, 16);
  ASSERT_EQ(r.atoms.natoms, 2);
  const Atom_Type& ti = r.atoms.atom(1);
  const Atom_Type& o = r.atoms.atom(2);
  EXPECT_EQ(std::string(trimmed(ti.chem_symbol)), "Ti");
  EXPECT_EQ(std::string(trimmed(ti.scatt_symbol)), "Ti4+");
  EXPECT_EQ(ti.mult, 2);
  EXPECT_NEAR(ti.occ, 2.0 / 16.0, 1e-6);
  EXPECT_NEAR(ti.biso, eight_pi2 * 0.0050, 1e-4);
  EXPECT_EQ(std::string(trimmed(o.label)), "O1");
  EXPECT_EQ(o.mult, 4);
  EXPECT_NEAR(o.occ, 4.0 / 16.0, 1e-6);
  EXPECT_NEAR(o.x(1), 0.3048, 1e-6);
  EXPECT_NEAR(o.x_std(2), 0.0002, 1e-7);
  EXPECT_NEAR(o.x(3), 0.0, 1e-7);
}

TEST(CifStructure, MonoclinicHallAndAnisotropicU) {
  // P 1 21/c 1 from the Hall symbol '-P 2ybc'.  Monoclinic (b unique):
  // a* = 1/(a sin beta), b* = 1/b, c* = 1/(c sin beta); beta_ij = 2 pi^2 U_ij
  // a*_i a*_j.  O1 at (1/2, 0, 1/2) is the centre 2d (multiplicity 2).
  Read r = read("cif_p21c_hall_aniso.cif");
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_EQ(r.spg.Spg_Number, 14);
  EXPECT_EQ(r.spg.Multiplicity, 4);
  EXPECT_NEAR(r.cell.cell_ang(2), 105.0, 1e-4);
  EXPECT_NEAR(r.cell.ang_sigma(2), 0.02, 1e-6);
  ASSERT_EQ(r.atoms.natoms, 3);  // the row of C1A matches no atom
  const double as = 1.0 / (7.0 * std::sin(deg(105.0))), bs = 1.0 / 9.0, cs = 1.0 / (11.0 * std::sin(deg(105.0)));
  const double tp2 = 2.0 * M_PI * M_PI;
  // The row of C1011 belongs to C1011, not to C101 listed before it.
  const Atom_Type& c101 = r.atoms.atom(1);
  EXPECT_EQ(c101.th_type, "isotr");
  EXPECT_NEAR(c101.biso, eight_pi2 * 0.030, 1e-4);
  const Atom_Type& c1 = r.atoms.atom(2);
  EXPECT_EQ(std::string(trimmed(c1.label)), "C1011");
  EXPECT_EQ(c1.th_type, "aniso");
  EXPECT_EQ(c1.u_type, "beta");
  EXPECT_NEAR(c1.u(1), tp2 * 0.0200 * as * as, 1e-7);
  EXPECT_NEAR(c1.u(2), tp2 * 0.0300 * bs * bs, 1e-7);
  EXPECT_NEAR(c1.u(3), tp2 * 0.0400 * cs * cs, 1e-7);
  EXPECT_NEAR(c1.u(5), tp2 * 0.0050 * as * cs, 1e-7);
  EXPECT_NEAR(c1.u(6), tp2 * -0.0020 * bs * cs, 1e-7);
  EXPECT_EQ(c1.mult, 4);
  EXPECT_NEAR(c1.occ, 1.0, 1e-6);
  const Atom_Type& o1 = r.atoms.atom(3);
  EXPECT_EQ(o1.mult, 2);
  EXPECT_NEAR(o1.occ, 0.5 * 2.0 / 4.0, 1e-6);
}

TEST(CifItems, RutileItems) {
  File_Lines_Type f;
  Load_File_Lines(fixture("cif_rutile_compact.cif"), f);
  ASSERT_FALSE(StructFiles_Error_Flag);
  int gamma_line = 0, hm_line = 0;
  for (int i = 1; i <= f.nlines; ++i) {
    if (f.line(i).find("_cell_angle_gamma") != std::string::npos) gamma_line = i;
    if (f.line(i).find("_symmetry_space_group_name_H-M") != std::string::npos) hm_line = i;
  }
  int n_end = f.nlines;
  int n = 1;
  Vec<float, 6> cell, sd;
  Read_CIF_Cell(f.line, n, n_end, cell, &sd);
  EXPECT_FALSE(StructFiles_Error_Flag);
  EXPECT_NEAR(cell(1), 4.5937f, 1e-5);
  EXPECT_NEAR(sd(2), 0.0002f, 1e-7);
  EXPECT_NEAR(cell(6), 90.0f, 1e-5);
  EXPECT_EQ(n, gamma_line);

  std::string text = blank_text(60);
  n = 1;
  Read_CIF_HM_Symbol(f.line, n, n_end, text);
  EXPECT_EQ(std::string(trimmed(text)), "P42/mnm");  // as written
  EXPECT_EQ(n, hm_line);
  n = 1;
  Read_CIF_Hall_Symbol(f.line, n, n_end, text);
  EXPECT_EQ(std::string(trimmed(text)), "");
  EXPECT_EQ(n, 1);  // not found: unchanged
  n = 1;
  Read_CIF_Title(f.line, n, n_end, text);
  EXPECT_EQ(std::string(trimmed(text)), "Rutile at ambient conditions");
  n = 1;
  Read_CIF_Chemical_Name(f.line, n, n_end, text);
  EXPECT_EQ(std::string(trimmed(text)), "Rutile");

  int ne = 0;
  Array1<std::string> el(4, blank_text(4));
  Array1<float> cnt(4);
  n = 1;
  Read_CIF_Chemical_Formula(f.line, n, n_end, ne, el, &cnt);
  ASSERT_EQ(ne, 2);
  EXPECT_EQ(std::string(trimmed(el(1))), "Ti");
  EXPECT_EQ(std::string(trimmed(el(2))), "O");
  EXPECT_FLOAT_EQ(cnt(1), 1.0f);
  EXPECT_FLOAT_EQ(cnt(2), 2.0f);

  float v = 0, s = 0;
  int z = 0;
  n = 1;
  Read_CIF_Z(f.line, n, n_end, z);
  EXPECT_EQ(z, 2);  // two TiO2 units in the rutile cell
  n = 1;
  Read_CIF_Wavelength(f.line, n, n_end, v);
  EXPECT_FLOAT_EQ(v, 1.5406f);
  n = 1;
  Read_CIF_Temperature(f.line, n, n_end, v, s);
  EXPECT_FLOAT_EQ(v, 295.0f);
  EXPECT_FLOAT_EQ(s, 2.0f);
  n = 1;
  Read_CIF_Pressure(f.line, n, n_end, v, s);  // 101.325 kPa
  EXPECT_NEAR(v, 1.01325e-4f, 1e-10);

  int nat = 0;
  Atom_List_Type atoms;
  n = 1;
  Read_CIF_Atoms(f.line, n, n_end, nat, atoms);
  ASSERT_EQ(nat, 2);
  EXPECT_FLOAT_EQ(atoms.atom(2).occ, 1.0f);  // as written: no site rescaling here
  EXPECT_FLOAT_EQ(atoms.atom(2).u_eq, 0.0060f);
}

// The chemical name is taken as written, ? and . included; the systematic
// name only where the file has no common one.
TEST(CifItems, ChemicalNameAsWritten) {
  const struct {
    std::vector<std::string> items;
    const char* name;
  } cases[] = {
      {{"_chemical_name_common ?", "_chemical_name_systematic 'sodium chloride'"}, "?"},
      {{"_chemical_name_common .", "_chemical_name_systematic 'sodium chloride'"}, "."},
      {{"_chemical_name_common 'rock salt'", "_chemical_name_systematic 'sodium chloride'"}, "rock salt"},
      {{"_chemical_name_systematic 'sodium chloride'"}, "sodium chloride"},
      {{"_chemical_name_systematic ?"}, "?"},
      {{"_cell_length_a 5.64"}, ""},
      // Unquoted: the rest of the line; a multi-line text field: blank.
      {{"_chemical_name_common rock salt"}, "rock salt"},
      {{"_chemical_name_common", ";", "multi line name", ";"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> t = {"data_x"};
    t.insert(t.end(), c.items.begin(), c.items.end());
    const Array1<std::string> l = lines_of(t);
    int n = 1, n_end = l.size();
    std::string name = blank_text(40);
    Read_CIF_Chemical_Name(l, n, n_end, name);
    EXPECT_EQ(std::string(trimmed(name)), c.name) << c.items.front();
  }
}

// A name or title written as "#" (an entry left empty) or "; ?" is blank,
// and the systematic name is not read in its place; the first line is left
// at the data name that was found.
TEST(CifItems, EmptyNameEntriesAreBlank) {
  const struct {
    std::vector<std::string> items;  // from line 2
    bool title;                      // the title, else the chemical name
    const char* text;
    int line;
  } cases[] = {
      {{"_chemical_name_common #", "_chemical_name_systematic 'sodium chloride'"}, false, "", 2},
      {{"_chemical_name_common ; ?", "_chemical_name_systematic 'sodium chloride'"}, false, "", 2},
      {{"_chemical_name_systematic #"}, false, "", 2},
      {{"_chemical_name_systematic   ; ?"}, false, "", 2},
      {{"_cell_length_a 5.64", "_chemical_name_common", "_chemical_name_systematic 'sodium chloride'"}, false,
       "sodium chloride", 4},
      {{"_chemical_name_common '#'"}, false, "#", 2},
      {{"_publ_section_title #", "_cell_length_a 5.64"}, true, "", 2},
      {{"_publ_section_title ; ?"}, true, "", 2},
      {{"_publ_section_title 'Halite'"}, true, "Halite", 2},
      {{"_publ_section_title ?", "_cell_length_a 5.64"}, true, "", 2},
      {{"_publ_section_title ."}, true, "", 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> t = {"data_x"};
    t.insert(t.end(), c.items.begin(), c.items.end());
    const Array1<std::string> l = lines_of(t);
    int n = 1, n_end = l.size();
    std::string text = "leftover" + blank_text(32);
    if (c.title)
      Read_CIF_Title(l, n, n_end, text);
    else
      Read_CIF_Chemical_Name(l, n, n_end, text);
    EXPECT_EQ(std::string(trimmed(text)), c.text) << c.items.front();
    EXPECT_EQ(n, c.line) << c.items.front();
  }
}

// A numeric item moves the first line to its data name only when its value
// was read; a value that is no number leaves it where it was.  The cell
// leaves it at the last of its six values that was read.  A formula moves
// it whenever its data name is found, ? included.
TEST(CifItems, FirstLineOfTheItemReaders) {
  using Reader = void (*)(const Array1<std::string>&, int&, int&);
  const Reader wavelength = [](const Array1<std::string>& l, int& n, int& e) {
    float v = 0;
    Read_CIF_Wavelength(l, n, e, v);
  };
  const Reader pressure = [](const Array1<std::string>& l, int& n, int& e) {
    float v = 0, s = 0;
    Read_CIF_Pressure(l, n, e, v, s);
  };
  const Reader temperature = [](const Array1<std::string>& l, int& n, int& e) {
    float v = 0, s = 0;
    Read_CIF_Temperature(l, n, e, v, s);
  };
  const Reader z = [](const Array1<std::string>& l, int& n, int& e) {
    int v = 0;
    Read_CIF_Z(l, n, e, v);
  };
  const Reader cell = [](const Array1<std::string>& l, int& n, int& e) {
    Vec<float, 6> v;
    Read_CIF_Cell(l, n, e, v, nullptr);
  };
  const Reader formula = [](const Array1<std::string>& l, int& n, int& e) {
    int ne = 5;
    Array1<std::string> el(4, blank_text(4));
    Read_CIF_Chemical_Formula(l, n, e, ne, el, nullptr);
    EXPECT_EQ(ne, 0);
  };
  const struct {
    std::vector<std::string> items;  // from line 3
    Reader read;
    int line;
  } cases[] = {
      {{"_diffrn_radiation_wavelength abc"}, wavelength, 1},
      {{"_diffrn_radiation_wavelength 1.5406"}, wavelength, 3},
      {{"_diffrn_ambient_pressure 1.2(3"}, pressure, 1},
      {{"_diffrn_ambient_pressure 101.325"}, pressure, 3},
      {{"_diffrn_ambient_temperature warm"}, temperature, 1},
      {{"_diffrn_ambient_temperature 295(2)"}, temperature, 3},
      {{"_cell_formula_units_Z two"}, z, 1},
      {{"_cell_formula_units_Z 4"}, z, 3},
      // The cell reader leaves the line of gamma, or the first line as it
      // was when gamma is absent or unreadable.
      {{"_cell_length_a 4", "_cell_length_b 4", "_cell_length_c 4", "_cell_angle_gamma x1"}, cell, 1},
      {{"_cell_length_a 4", "_cell_length_b four", "_cell_angle_beta 1-2"}, cell, 1},
      {{"_cell_length_a 4", "_cell_length_b 4", "_cell_length_c 4", "_cell_angle_alpha 90", "_cell_angle_beta 90"},
       cell, 1},
      {{"_cell_length_a 4", "_cell_length_b 4", "_cell_length_c 4", "_cell_angle_gamma 120"}, cell, 6},
      {{"_chemical_formula_sum ?", "_cell_length_a 4"}, formula, 3},
      {{"_chemical_formula_sum ."}, formula, 3},
  };
  for (const auto& c : cases) {
    std::vector<std::string> t = {"data_x", "_journal_year 2001"};
    t.insert(t.end(), c.items.begin(), c.items.end());
    const Array1<std::string> l = lines_of(t);
    int n = 1, n_end = l.size();
    c.read(l, n, n_end);
    EXPECT_EQ(n, c.line) << c.items.back();
  }
}

TEST(CifItems, DefaultsWhenAbsent) {
  Array1<std::string> l = lines_of({"data_x", "_cell_length_a 5.4307(2)", "_cell_length_b ?", "_cell_length_c 3"});
  int n = 1, n_end = l.size();
  Vec<float, 6> cell, sd;
  Init_Err_Structure_Files();
  Read_CIF_Cell(l, n, n_end, cell, &sd);
  EXPECT_NEAR(cell(1), 5.4307f, 1e-6);
  EXPECT_NEAR(sd(1), 0.0002f, 1e-8);
  EXPECT_FLOAT_EQ(cell(2), 1.0f);  // "?" is no length
  EXPECT_FLOAT_EQ(cell(5), 90.0f);
  EXPECT_FALSE(StructFiles_Error_Flag);  // an item reader reports nothing

  float v = 0, s = 0;
  int z = 7;
  n = 1;
  Read_CIF_Wavelength(l, n, n_end, v);
  EXPECT_FLOAT_EQ(v, 0.71073f);
  Read_CIF_Pressure(l, n, n_end, v, s);
  EXPECT_FLOAT_EQ(v, 0.0f);
  EXPECT_FLOAT_EQ(s, 1.0e-5f);
  Read_CIF_Temperature(l, n, n_end, v, s);
  EXPECT_FLOAT_EQ(v, 298.0f);
  EXPECT_FLOAT_EQ(s, 1.0f);
  Read_CIF_Z(l, n, n_end, z);
  EXPECT_EQ(z, 0);
  std::string t = "leftover";
  Read_CIF_Title(l, n, n_end, t);
  EXPECT_EQ(std::string(trimmed(t)), "");
  EXPECT_EQ(n, 1);

  // A data name in a comment is no item; angles may be absent, not unreadable.
  Array1<std::string> c = lines_of({"# _cell_length_a 99", "_cell_length_a 4", "_cell_length_b 4", "_cell_length_c 4",
                                    "_cell_angle_beta ?"});
  n = 1;
  n_end = c.size();
  Init_Err_Structure_Files();
  Read_CIF_Cell(c, n, n_end, cell);
  EXPECT_FLOAT_EQ(cell(1), 4.0f);
  EXPECT_FLOAT_EQ(cell(5), 90.0f);
  EXPECT_FALSE(StructFiles_Error_Flag);
}

TEST(CifItems, ValuesWithStandardUncertainties) {
  // value(su): the su counts in units of the last decimal written.
  struct Case {
    const char* text;
    double value, su;
  };
  const Case cases[] = {
      {"10.2345(12)", 10.2345, 0.0012}, {"103.456(8)", 103.456, 0.008}, {"12(3)", 12.0, 3.0},
      {"-0.0011(2)", -0.0011, 0.0002},  {".5(1)", 0.5, 0.1},            {"5.", 5.0, 0.0},
      {"2.5E-1", 0.25, 0.0},            {"1.5e2", 150.0, 0.0},          {"7", 7.0, 0.0},
      {"'4.25(3)'", 4.25, 0.03},        {"\"0.0150(2)\"", 0.0150, 0.0002},
  };
  for (const Case& c : cases) {
    const std::string item = std::string("_cell_length_a ") + c.text;
    Array1<std::string> l = lines_of({"data_x", item.c_str(), "_cell_length_b 1", "_cell_length_c 1"});
    int n = 1, n_end = l.size();
    Vec<float, 6> cell, sd;
    Init_Err_Structure_Files();
    Read_CIF_Cell(l, n, n_end, cell, &sd);
    EXPECT_FALSE(StructFiles_Error_Flag) << c.text;
    EXPECT_NEAR(cell(1), c.value, 1e-6 * std::max(1.0, std::fabs(c.value))) << c.text;
    EXPECT_NEAR(sd(1), c.su, 1e-7 * std::max(1.0, c.su)) << c.text;
  }
  // Unreadable lengths: an unclosed or empty su, a word that is no number;
  // the default stays, and an item reader reports nothing.
  for (const char* text : {"1.2(3", "1.2()", "x1", "1-2"}) {
    const std::string item = std::string("_cell_length_a ") + text;
    Array1<std::string> l = lines_of({"data_x", item.c_str(), "_cell_length_b 1", "_cell_length_c 1"});
    int n = 1, n_end = l.size();
    Vec<float, 6> cell;
    Init_Err_Structure_Files();
    Read_CIF_Cell(l, n, n_end, cell);
    EXPECT_FALSE(StructFiles_Error_Flag) << text;
    EXPECT_FLOAT_EQ(cell(1), 1.0f) << text;
  }
}

// A number and its su take the bits getnum_std gives the same word, on the
// reader's own path for the common forms and on its fall-back: zero digits
// anywhere, leading zeros, a trailing or leading point, exponents, a
// mantissa whose first digit lies beyond 10^38 or whose last lies below
// 10^-64 (powers outside the reader's table), two points, the su of each
// form, and damaged words (a word is refused exactly when getnum_std
// refuses it).  getnum_std is the library's general number reader.
TEST(CifItems, ValuesTakeTheBitsOfTheGeneralReader) {
  const std::string zeros70(70, '0');
  const std::string words[] = {
      "0.01230(11)", "10.2345(12)", "103.456(8)", "0.0000001", "1000000.5", "1000000.05(10)", "0.5000000001(3)",
      "007.50(20)", "-0.0", "-0", "0", "5.", ".5", "-.25(5)", "1.5e2", "2.5E-1", "-3.0e-2(4)", "1e0",
      "9.87654321", "0.000000000000000000000000000000000000123", "12345678.9(123)", "4.321(1001)",
      "1234567890123456789012345678901234567.5", "12345678901234567890123456789012345678.5",
      "123456789012345678901234567890123456789.5", "1000000000000000000000000000000000000000000.0",
      "0." + zeros70 + "15", "1." + zeros70 + "1", "1.2.3", "0.1.0(2)", "2.5(0.3)", "1.25(3e1)",
      // Words the reader's own path must leave to the general one, or read as it does.
      "1-2", "-1-2", "--5", "1E-2(3)", "1.5E-3(12)", "2(5", "(5)", "1.0()", "1.2)3", "1.2(3)4", "1.2((3)",
      "1.2(3))", "1e5e3", "1E2.5", "1.5E", "1.5E-", "-", "E5", "1..2", "1.2(-3)", "1.2(3-)", "+1.5"};
  for (const std::string& w : words) {
    SCOPED_TRACE(w);
    Array1<float> val(1), sd(1);
    int ic = 0;
    init_err_string();
    getnum_std(w, val, sd, ic);
    const bool readable = ic == 1 && !String_Error_Flag;
    const std::string item = "_cell_length_a " + w;
    Array1<std::string> l = lines_of({"data_x", item.c_str(), "_cell_length_b 1", "_cell_length_c 1"});
    int n = 1, n_end = l.size();
    Vec<float, 6> cell, su;
    Init_Err_Structure_Files();
    Read_CIF_Cell(l, n, n_end, cell, &su);
    EXPECT_FALSE(StructFiles_Error_Flag);
    if (!readable) {
      EXPECT_EQ(cell(1), 1.0f);  // the default of an unreadable length
      continue;
    }
    // The bits, so that -0 and 0 differ.
    EXPECT_EQ(std::signbit(cell(1)), std::signbit(val(1)));
    EXPECT_EQ(cell(1), val(1));
    EXPECT_EQ(su(1), sd(1));
  }
}

// A value read leaves the string utilities' error pair as getnum_std on
// that word leaves it: a message there before is blanked, the flag is kept;
// a damaged value that only getnum_std reads (its message set) followed by
// plain values ends blank too.
TEST(CifItems, ValuesLeaveTheStringMessageAsTheGeneralReader) {
  for (const char* occupancy : {"1", "x1"}) {
    SCOPED_TRACE(occupancy);
    const std::string row1 = std::string("Na1 0.1 0.2 0.3 ") + occupancy, row2 = "Cl1 0.5(1) 0.5 0.5 1";
    Array1<std::string> l = lines_of({"data_x", "loop_", "_atom_site_label", "_atom_site_fract_x",
                                      "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy",
                                      row1.c_str(), row2.c_str()});
    String_Error_Flag = true;
    String_Error_Message = fixed_text("left by an earlier read", String_Error_Message.size());
    int n = 1, n_end = l.size(), nat = 0;
    Atom_List_Type atoms;
    Init_Err_Structure_Files();
    Read_CIF_Atoms(l, n, n_end, nat, atoms);
    ASSERT_EQ(nat, 2);
    EXPECT_TRUE(String_Error_Flag);
    EXPECT_EQ(std::string(trimmed(String_Error_Message)), "");
    EXPECT_FLOAT_EQ(atoms.atom(1).occ, 1.0f);
    init_err_string();
  }
}

// The newer data names of the symbols are read only when the older one is
// absent or has nothing on its line; an older name written as ?, . or # gives
// a blank symbol.
TEST(CifItems, NewerSymbolNamesOnlyWhenTheOlderIsBlank) {
  struct Case {
    std::vector<std::string> items;
    const char* hm;
    const char* hall;
  } cases[] = {
      {{"_symmetry_space_group_name_H-M ?", "_space_group_name_H-M_alt 'P 21/c'"}, "", ""},
      {{"_symmetry_space_group_name_H-M .", "_space_group_name_H-M_alt 'P 21/c'"}, "", ""},
      {{"_symmetry_space_group_name_H-M # none", "_space_group_name_H-M_alt 'P 21/c'"}, "", ""},
      {{"_space_group_name_H-M_alt 'P 21/c'"}, "P 21/c", ""},
      {{"_symmetry_space_group_name_H-M", "'P 21/c'", "_space_group_name_H-M_alt 'P 2/m'"}, "P 2/m", ""},
      {{"_space_group_name_H-M_alt", "'P 2/m'"}, "P 2/m", ""},
      {{"_symmetry_space_group_name_Hall ?", "_space_group_name_Hall '-P 2ybc'"}, "", ""},
      {{"_symmetry_space_group_name_Hall .", "_space_group_name_Hall '-P 2ybc'"}, "", ""},
      {{"_space_group_name_Hall '-P 2ybc'"}, "", "-P 2ybc"},
      {{"_symmetry_space_group_name_Hall", "'-P 2ybc'", "_space_group_name_Hall '-P 1'"}, "", "-P 2ybc"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> t = {"data_x"};
    t.insert(t.end(), c.items.begin(), c.items.end());
    const Array1<std::string> l = lines_of(t);
    int n = 1, n_end = l.size();
    std::string hm = blank_text(20), hall = blank_text(20);
    Read_CIF_HM_Symbol(l, n, n_end, hm);
    EXPECT_EQ(std::string(trimmed(hm)), c.hm) << c.items[0];
    n = 1;
    Read_CIF_Hall_Symbol(l, n, n_end, hall);
    EXPECT_EQ(std::string(trimmed(hall)), c.hall) << c.items[0];
  }
  // The structure reader then falls back to the Hall symbol: P-1 (two
  // general positions), not the P1 of the newer Hermann-Mauguin name.
  const Array1<std::string> l = lines_of({"data_x", "_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7",
                                          "_symmetry_space_group_name_H-M ?", "_space_group_name_H-M_alt 'P 1'",
                                          "_space_group_name_Hall '-P 1'", "loop_", "_atom_site_label",
                                          "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                                          "C1 0.1 0.2 0.3"});
  Read r;
  Init_Err_Structure_Files();
  Read_CIF_Structure(l, l.size(), r.cell, r.spg, r.atoms, 'A', 1);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_EQ(r.spg.Multiplicity, 2);
  EXPECT_EQ(r.spg.Spg_Number, 2);
}

TEST(CifItems, HermannMauguinSettingSuffix) {
  struct Case {
    const char* line;
    const char* symbol;
  } cases[] = {
      {"_symmetry_space_group_name_H-M 'R -3 m R'", "R -3 m:R"},  // as the builder spells it
      {"_symmetry_space_group_name_H-M 'R -3 :H'", "R -3"},
      {"_symmetry_space_group_name_H-M 'R -3 H'", "R -3"},
      {"_symmetry_space_group_name_H-M 'R -3 :R'", "R -3:R"},
      {"_symmetry_space_group_name_H-M 'F d -3 m Z'", "F d -3 m"},
      {"_symmetry_space_group_name_H-M 'F d -3 m S1'", "F d -3 m:1"},
      {"_space_group_name_H-M_alt 'F d -3 m :2'", "F d -3 m"},  // origin choice 2: the default
      {"_space_group_name_H-M_alt 'P n n n :2'", "P n n n"},
      {"_symmetry_space_group_name_H-M 'P 21/c'", "P 21/c"},
      {"_space_group_name_H-M_alt 'Fm-3m'", "Fm-3m"},  // as written
      {"_space_group_name_H-M_alt \"P 21/c\"", "P 21/c"},
      // An unquoted symbol is blank.
      {"_space_group_name_H-M_alt Fm-3m", ""},
      {"_space_group_name_H-M_alt P 21/c", ""},
      {"_symmetry_space_group_name_H-M ?", ""},
  };
  for (const Case& c : cases) {
    Array1<std::string> l = lines_of({"data_x", c.line});
    int n = 1, n_end = 2;
    std::string hm = blank_text(20);
    Read_CIF_HM_Symbol(l, n, n_end, hm);
    EXPECT_EQ(std::string(trimmed(hm)), c.symbol) << c.line;
  }
  // Each non-blank spaced result names a group that can be built; a compact
  // symbol is passed on as written, and the group builder refuses it.
  for (const char* s : {"R -3 m:R", "R -3:R", "F d -3 m:1", "F m -3 m"}) {
    Space_Group_Type g;
    init_err_symm();
    Set_SpaceGroup(s, g);
    EXPECT_FALSE(Symm_Error_Flag) << s;
  }
  {
    Space_Group_Type g;
    init_err_symm();
    Set_SpaceGroup("Fm-3m", g);
    EXPECT_TRUE(Symm_Error_Flag);
  }
  // Origin choice 2 of F d -3 m and P n n n puts the inversion centre at the
  // origin; origin choice 1 puts it at 1/8,1/8,1/8 and 1/4,1/4,1/4
  // (International Tables Vol. A, groups 227 and 48).
  for (const char* s : {"F d -3 m", "P n n n"}) {
    Space_Group_Type g2, g1;
    Set_SpaceGroup(s, g2);
    Set_SpaceGroup(std::string(s) + ":1", g1);
    EXPECT_EQ(g2.Centric_Code, 2) << s;
    EXPECT_EQ(g1.Centric_Code, 0) << s;
  }
}

TEST(CifItems, ChemicalFormula) {
  struct Case {
    const char* value;
    std::vector<std::pair<const char*, float>> entries;
  } cases[] = {
      {"'C6 H12 O6'", {{"C", 6}, {"H", 12}, {"O", 6}}},
      {"'Fe2 O3'", {{"Fe", 2}, {"O", 3}}},
      {"'Cl2'", {{"Cl", 2}}},
      // Only a formula in single quotes is split.
      {"Cl2", {}},
      {"\"Fe2 O3\"", {}},
      {"'Si O2'", {{"Si", 1}, {"O", 2}}},
      {"?", {}},
  };
  for (const Case& c : cases) {
    const std::string line = std::string("_chemical_formula_sum ") + c.value;
    Array1<std::string> l = lines_of({"data_x", line.c_str()});
    int n = 1, n_end = 2, ne = -1;
    Array1<std::string> el(5, blank_text(4));
    Array1<float> cnt(5);
    Read_CIF_Chemical_Formula(l, n, n_end, ne, el, &cnt);
    ASSERT_EQ(ne, static_cast<int>(c.entries.size())) << c.value;
    for (int k = 1; k <= ne; ++k) {
      EXPECT_EQ(std::string(trimmed(el(k))), c.entries[k - 1].first) << c.value;
      EXPECT_FLOAT_EQ(cnt(k), c.entries[k - 1].second) << c.value;
    }
  }
  // More entries than the arrays hold: stop at their size, reporting nothing.
  Array1<std::string> l = lines_of({"_chemical_formula_sum 'C6 H12 O6'"});
  int n = 1, n_end = 1, ne = 0;
  Array1<std::string> el(2, blank_text(4));
  Init_Err_Structure_Files();
  Read_CIF_Chemical_Formula(l, n, n_end, ne, el);
  EXPECT_EQ(ne, 2);
  EXPECT_FALSE(StructFiles_Error_Flag);
}

TEST(CifItems, SymmetryOperatorsQuotedOrNot) {
  // Operators written without quotes are not taken.
  File_Lines_Type f;
  Load_File_Lines(fixture("cif_p21c_hall_aniso.cif"), f);
  int n = 1, n_end = f.nlines, nop = -1;
  Array1<std::string> ops(8, blank_text(40));
  Read_CIF_Symmetry_Operators(f.line, n, n_end, nop, ops);
  EXPECT_EQ(nop, 0);
  EXPECT_NE(f.line(n - 1).find("z+1/2"), std::string::npos);  // n: the line after the loop
  // P 21/c: the four operators of International Tables Vol. A, No. 14.
  const char* expected[] = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};

  Array1<std::string> q = lines_of({"loop_", "_space_group_symop_operation_xyz", "'x, y, z'", "'-x, -y, -z'", ""});
  n = 1;
  n_end = q.size();
  Read_CIF_Symmetry_Operators(q, n, n_end, nop, ops);
  ASSERT_EQ(nop, 2);
  EXPECT_EQ(std::string(trimmed(ops(2))), "-x, -y, -z");
  // The blank line ends the loop; the first line is left after it.
  Array1<std::string> b = lines_of({"loop_", "_symmetry_equiv_pos_as_xyz", "'x,y,z'", "'-x,-y,-z'", "", "_cell_length_a 5"});
  n = 1;
  n_end = b.size();
  Read_CIF_Symmetry_Operators(b, n, n_end, nop, ops);
  ASSERT_EQ(nop, 2);
  EXPECT_EQ(n, 6);

  // Two rows on one line (legal CIF) are two operators.
  Array1<std::string> two = lines_of({"loop_", "_symmetry_equiv_pos_site_id", "_symmetry_equiv_pos_as_xyz",
                                      "1 'x,y,z' 2 '-x,y+1/2,-z+1/2'", "3 '-x,-y,-z' 4 'x,-y+1/2,z+1/2'", ""});
  n = 1;
  n_end = two.size();
  Read_CIF_Symmetry_Operators(two, n, n_end, nop, ops);
  ASSERT_EQ(nop, 4);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(std::string(trimmed(pack_string(ops(k)))), expected[k - 1]);

  // An array too small: stop at its size and report it.
  Array1<std::string> small(2, blank_text(40));
  n = 1;
  n_end = two.size();
  Init_Err_Structure_Files();
  Read_CIF_Symmetry_Operators(two, n, n_end, nop, small);
  EXPECT_EQ(nop, 2);
  EXPECT_TRUE(StructFiles_Error_Flag);

  // A single operator item and no room at all.
  Array1<std::string> one = lines_of({"_symmetry_equiv_pos_as_xyz 'x,y,z'"});
  Array1<std::string> none(0, blank_text(40));
  n = 1;
  n_end = 1;
  Init_Err_Structure_Files();
  Read_CIF_Symmetry_Operators(one, n, n_end, nop, none);
  EXPECT_EQ(nop, 0);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(n, 2);  // the line after the item
  n = 1;
  Read_CIF_Symmetry_Operators(one, n, n_end, nop, small);
  ASSERT_EQ(nop, 1);
  EXPECT_EQ(std::string(trimmed(small(1))), "x,y,z");
  Array1<std::string> bare = lines_of({"_symmetry_equiv_pos_as_xyz x,y,z"});
  n = 1;
  Read_CIF_Symmetry_Operators(bare, n, n_end, nop, small);
  EXPECT_EQ(nop, 0);
}

// A loop of one data name whose rows carry a number before the quoted
// operator (or a word after it): the quoted text is the operator.
TEST(CifItems, QuotedOperatorAmongOtherWordsOfItsLine) {
  Array1<std::string> l = lines_of({"loop_", "_symmetry_equiv_pos_as_xyz", "1 'x, y, z'", "2 '-x,-y,-z'",
                                    "'x+1/2,y,-z' 3", "", "_cell_length_a 5"});
  int n = 1, n_end = l.size(), nop = 0;
  Array1<std::string> ops(8, blank_text(40));
  Read_CIF_Symmetry_Operators(l, n, n_end, nop, ops);
  ASSERT_EQ(nop, 3);
  const char* expected[] = {"x, y, z", "-x,-y,-z", "x+1/2,y,-z"};
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(std::string(trimmed(ops(k))), expected[k - 1]) << k;
  EXPECT_EQ(n, 7);  // the line after the blank line
}

// The first line after the atom rows: the line that ends them (a comment
// line passed over), or the line after the range when it runs out.
TEST(CifItems, AtomLoopLeavesTheFirstLineWhereItsRowsEnd) {
  const std::vector<std::string> head = {"data_x", "loop_", "_atom_site_label", "_atom_site_fract_x",
                                         "_atom_site_fract_y", "_atom_site_fract_z", "O1 0.1 0.2 0.3",
                                         "O2 0.4 0.5 0.6"};
  struct Case {
    std::vector<std::string> tail;
    int first;  // line numbers counted by hand
  };
  const Case cases[] = {
      {{"", "_cell_length_a 5"}, 9},
      {{"# a note", "_cell_length_a 5"}, 10},
      {{"loop_", "_geom_bond_distance", "1.5"}, 9},
      {{}, 9},
  };
  for (const Case& c : cases) {
    std::vector<std::string> text = head;
    text.insert(text.end(), c.tail.begin(), c.tail.end());
    Array1<std::string> l = lines_of(text);
    int n = 1, n_end = l.size(), nat = 0;
    Atom_List_Type atoms;
    Init_Err_Structure_Files();
    Read_CIF_Atoms(l, n, n_end, nat, atoms);
    ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
    EXPECT_EQ(nat, 2);
    EXPECT_EQ(n, c.first) << text.size();
  }
}

// The label is the value as written, ? and . included; the element comes
// from the type symbol, else from the label: a second character that is no
// letter (a digit, a sign, a bracket) leaves a one-letter element.
TEST(CifItems, AtomLabelsAndElements) {
  struct Case {
    const char* row;
    const char* label;
    const char* chem;
    const char* scatt;
  };
  const Case cases[] = {
      {"? Fe 0.1 0.2 0.3", "?", "Fe", "Fe"},
      {". O2- 0 0 0", ".", "O", "O2-"},
      {"Fe1 ? 0 0 0", "Fe1", "Fe", "Fe"},
      {"O(1) . 0 0 0", "O(1)", "O", "O"},
      {"CL1 ? 0 0 0", "CL1", "Cl", "Cl"},
      {"X Fe3+ 0 0 0", "X", "Fe", "Fe3+"},
  };
  for (const Case& c : cases) {
    Array1<std::string> l = lines_of({"data_x", "loop_", "_atom_site_label", "_atom_site_type_symbol",
                                      "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", c.row});
    int n = 1, n_end = l.size(), nat = 0;
    Atom_List_Type atoms;
    Init_Err_Structure_Files();
    Read_CIF_Atoms(l, n, n_end, nat, atoms);
    ASSERT_FALSE(StructFiles_Error_Flag) << c.row << ": " << StructFiles_Error_Message;
    ASSERT_EQ(nat, 1) << c.row;
    EXPECT_EQ(std::string(trimmed(atoms.atom(1).label)), c.label) << c.row;
    EXPECT_EQ(std::string(trimmed(atoms.atom(1).chem_symbol)), c.chem) << c.row;
    EXPECT_EQ(std::string(trimmed(atoms.atom(1).scatt_symbol)), c.scatt) << c.row;
  }
}

TEST(CifItems, AtomsAnisotropicRowsOnWholeLabels) {
  File_Lines_Type f;
  Load_File_Lines(fixture("cif_p21c_hall_aniso.cif"), f);
  int n = 1, n_end = f.nlines, nat = 0;
  Atom_List_Type atoms;
  Init_Err_Structure_Files();
  Read_CIF_Atoms(f.line, n, n_end, nat, atoms);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(nat, 3);
  EXPECT_EQ(atoms.atom(1).th_type, "isotr");  // C101 shares its first four characters with C1011
  EXPECT_EQ(atoms.atom(2).th_type, "aniso");
  EXPECT_FLOAT_EQ(atoms.atom(2).u(1), 0.0200f);
  EXPECT_NEAR(atoms.atom(2).u_std(1), 0.0010f, 1e-7);
  EXPECT_FLOAT_EQ(atoms.atom(2).u(6), -0.0020f);
  EXPECT_FLOAT_EQ(atoms.atom(3).occ, 0.5f);
  EXPECT_NE(f.line(n).find("C1A"), std::string::npos);  // n: last line read

  // An unknown coordinate is reported, not read as 0.
  Load_File_Lines(fixture("cif_unknown_coordinate.cif"), f);
  n = 1;
  n_end = f.nlines;
  Read_CIF_Atoms(f.line, n, n_end, nat, atoms);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_NE(StructFiles_Error_Message.find("O2"), std::string::npos);
  EXPECT_EQ(nat, 0);
}


// Aniso rows in another order than the atoms, a label given twice (its
// first atom takes the row, the second stays isotropic), a row naming no
// atom, and more atoms than a small label table holds.
TEST(CifItems, AnisoRowsFindTheFirstAtomOfTheirLabel) {
  std::vector<std::string> text = {"data_x", "loop_", "_atom_site_label", "_atom_site_fract_x",
                                   "_atom_site_fract_y", "_atom_site_fract_z"};
  const int nat = 40, twice = 25;  // atom 25 is labelled A3 again
  auto label = [](int i) { return "A" + std::to_string(i == twice ? 3 : i); };
  for (int i = 1; i <= nat; ++i) text.push_back(label(i) + " 0.1 0.2 0.3");
  for (const char* t : {"loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
                        "_atom_site_aniso_U_33", "_atom_site_aniso_U_23", "_atom_site_aniso_U_13",
                        "_atom_site_aniso_U_12", "Q9 0.5 0.5 0.5 0 0 0"})
    text.push_back(t);
  // Rows from the last atom to the first; U11 = i/1000 for atom i.
  for (int i = nat; i >= 1; --i)
    if (i != twice) text.push_back(label(i) + " " + std::to_string(i) + "e-3 0.02 0.03 0 0 0");
  Array1<std::string> l(static_cast<int>(text.size()));
  for (int k = 1; k <= l.size(); ++k) l(k) = text[static_cast<size_t>(k - 1)];
  int n = 1, n_end = l.size(), read = 0;
  Atom_List_Type atoms;
  Init_Err_Structure_Files();
  Read_CIF_Atoms(l, n, n_end, read, atoms);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(read, nat);
  for (int i = 1; i <= nat; ++i) {
    SCOPED_TRACE(i);
    const Atom_Type& a = atoms.atom(i);
    EXPECT_EQ(a.th_type, i == twice ? "isotr" : "aniso");
    EXPECT_FLOAT_EQ(a.u(1), i == twice ? 0.0f : static_cast<float>(i) / 1000.0f);
  }
}

TEST(CifItems, HallSymbolAndOtherLoops) {
  // The Hall symbol of P 21/c in quotes (without them it is blank); a
  // wavelength given as a loop; a reflection loop before the atom loop does
  // not hide the atoms.
  File_Lines_Type f;
  Load_File_Lines(fixture("cif_p21c_hall_aniso.cif"), f);
  int n = 1, n_end = f.nlines;
  std::string hall = blank_text(16);
  Read_CIF_Hall_Symbol(f.line, n, n_end, hall);
  EXPECT_EQ(std::string(trimmed(hall)), "-P 2ybc");
  EXPECT_EQ(n, 3);
  const Array1<std::string> bare = lines_of({"data_x", "_space_group_name_Hall  -P 2ybc"});
  n = 1;
  int two = 2;
  Read_CIF_Hall_Symbol(bare, n, two, hall);
  EXPECT_EQ(std::string(trimmed(hall)), "");

  Array1<std::string> l = lines_of({"data_x", "loop_", "_diffrn_radiation_wavelength",
                                    "_diffrn_radiation_wavelength_wt", "1.5406 1.0", "1.5444 0.5", "loop_",
                                    "_refln_index_h", "_refln_index_k", "_refln_index_l", "1 0 0", "1 1 0", "1 1 1",
                                    "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                    "_atom_site_fract_z", "Cu1 0 0 0", "Cu2 0.5 0.5 0"});
  n = 1;
  n_end = l.size();
  float lambda = 0;
  Read_CIF_Wavelength(l, n, n_end, lambda);
  EXPECT_FLOAT_EQ(lambda, 1.5406f);
  int nat = 0;
  Atom_List_Type atoms;
  n = 1;
  Init_Err_Structure_Files();
  Read_CIF_Atoms(l, n, n_end, nat, atoms);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(nat, 2);
  EXPECT_EQ(std::string(trimmed(atoms.atom(2).chem_symbol)), "Cu");
  EXPECT_FLOAT_EQ(atoms.atom(2).x(2), 0.5f);
  EXPECT_EQ(n, l.size() + 1);  // the rows run to the end of the range
}

// The output of a command, or nothing when it cannot run.
std::string command_output(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

TEST(CifStructure, IndependentReaderAgrees) {
  // gemmi (Debian python3-gemmi) reads the same fixtures: cell, space-group
  // number and order, and per site its label, position and multiplicity
  // (order / (1 + images of the site on itself)).  The monoclinic fixture is
  // left out: its unquoted Hall symbol with a blank is no strict CIF 1.1,
  // and gemmi refuses it.
  if (std::system("/usr/bin/python3 -c 'import gemmi' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-gemmi absent";
  for (const char* name : {"cif_rutile.cif", "cif_nacl_unquoted.cif"}) {
    const std::string script =
        "import gemmi,sys\n"
        "b = gemmi.cif.read_file(sys.argv[1])[0]\n"
        "ss = gemmi.make_small_structure_from_block(b)\n"
        "sg = ss.find_spacegroup(); ss.setup_cell_images(); n = len(sg.operations())\n"
        "print(*ss.cell.parameters, sg.number, n, len(ss.sites))\n"
        "for s in ss.sites: print(s.label.replace(' ', '_'), s.fract.x, s.fract.y, s.fract.z,"
        " n // (1 + ss.cell.is_special_position(s.fract, 0.01)))\n";
    std::ofstream("CifStructure_IndependentReaderAgrees.py") << script;
    std::istringstream in(
        command_output("/usr/bin/python3 CifStructure_IndependentReaderAgrees.py " + korv::test::shell_quoted(fixture(name)) + " 2>&1"));
    double cell[6];
    int number = 0, order = 0, nsites = 0;
    for (double& c : cell) in >> c;
    in >> number >> order >> nsites;
    ASSERT_TRUE(in) << name;
    Read r = read(name);
    ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(r.cell.cell_len(k + 1), cell[k], 1e-4) << name;
      EXPECT_NEAR(r.cell.cell_ang(k + 1), cell[k + 3], 1e-4) << name;
    }
    EXPECT_EQ(r.spg.Spg_Number, number) << name;
    EXPECT_EQ(r.spg.Multiplicity, order) << name;
    ASSERT_EQ(r.atoms.natoms, nsites) << name;
    for (int i = 1; i <= nsites; ++i) {
      std::string label;
      double x, y, z;
      int mult = 0;
      in >> label >> x >> y >> z >> mult;
      const Atom_Type& a = r.atoms.atom(i);
      std::string ours(trimmed(a.label));
      std::replace(ours.begin(), ours.end(), ' ', '_');
      EXPECT_EQ(ours, label) << name;
      EXPECT_NEAR(a.x(1), x, 1e-6) << name;
      EXPECT_NEAR(a.x(2), y, 1e-6) << name;
      EXPECT_NEAR(a.x(3), z, 1e-6) << name;
      EXPECT_EQ(a.mult, mult) << name << " " << label;
    }
  }
}

}  // namespace korv_structure_files_cif_test

}  // namespace korv
