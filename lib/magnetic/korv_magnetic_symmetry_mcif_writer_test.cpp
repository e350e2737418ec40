// Tests of Write_Magnetic_CIF: MnF2 in P4_2'/mnm' (database group 136.499)
// written and read back by Read_Magnetic_CIF; the same file parsed by an
// independent CIF parser (gemmi, skipped when absent); the optional parts
// of the layout.
#include "korv_magnetic_symmetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_test_magnetic.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_symmetry_mcif_writer_test {

using korv::test::Magnetic_Op_Phase_Key;
using korv::test::magnetic_op_phase_set;

using korv::test::read_lines;

const std::string Suite = KORV_SUITE_DIR;
void use_suite() { setenv("PRAVELIN", Suite.c_str(), 1); }
std::string err() { return std::string(trimmed(MagSymmetry_Error_Message)); }

bool has_line(const std::vector<std::string>& v, const std::string& l) {
  for (const std::string& s : v)
    if (s == l) return true;
  return false;
}

// MnF2: a = 4.8734(2), c = 3.3103(3) A; Mn on 2a with its moment -4.60(5)
// along c, F on 4f written at the equivalent (-x,-x,0) so that a negative
// number follows the type column.  Labels longer than the old 6 and 8
// columns.  Stored occupancies are site fraction x mult / 16.
struct MnF2 {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
};

MnF2 mnf2() {
  use_suite();
  MnF2 s;
  Set_Magnetic_Space_Group("P4_2'/mnm'", "", s.g, std::nullopt, true);
  EXPECT_FALSE(MagSymmetry_Error_Flag) << err();
  set_crystal_cell(Vec3f{{4.8734f, 4.8734f, 3.3103f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, s.cell, std::nullopt,
                   Vec3f{{0.0002f, 0.0002f, 0.0003f}}, Vec3f{});
  s.g.cell_read = true;
  s.g.standard_setting = true;
  s.g.moment_constraints = true;
  set_text(s.g.parent_symbol, "P 42/m n m");
  s.g.parent_number = 136;
  s.g.propagation_vector_count = 1;
  s.g.propagation_vector_id = Array1<std::string>(1, fixed_text("k1", 15));
  s.g.propagation_vector = Array2<float>(3, 1, 0.0f);
  s.g.irrep_count = 2;
  s.g.irrep_id = Array1<std::string>(2, blank_text(15));
  set_text(s.g.irrep_id(1), "mGM1+");
  set_text(s.g.irrep_id(2), "mGM5-");
  s.g.irrep_dimension = Array1<int>(2, 1);
  s.g.irrep_dimension(2) = 2;
  s.g.small_irrep_dimension = Array1<int>(2, 0);
  s.g.small_irrep_dimension(2) = 2;
  s.g.irrep_modes_number = Array1<int>(2, 0);
  s.g.irrep_direction_type = Array1<std::string>(2, fixed_text("(a)", 20));
  s.g.irrep_action = Array1<std::string>(2, fixed_text("primary", 20));

  Allocate_Magnetic_Atom_List(2, s.atoms);
  Magnetic_Atom_Type& mn = s.atoms.atom(1);
  set_text(mn.label, "Mn_long_01");
  mn.chem_symbol = "Mn";
  set_text(mn.scatt_symbol, "Mn2+");
  mn.mult = 2;
  mn.occ = 0.125f;
  mn.biso = 0.40f;
  mn.biso_std = 0.02f;
  mn.moment = 99.0f;
  mn.skr(3, 1) = -4.60f;
  mn.skr_std(3, 1) = 0.05f;
  mn.wyckoff = "a";
  set_text(mn.info, "Mn_long_01 0,0,mz");
  Magnetic_Atom_Type& f = s.atoms.atom(2);
  set_text(f.label, "F_long_001");
  f.chem_symbol = "F ";
  set_text(f.scatt_symbol, "F1-");
  f.x = Vec3f{{-0.3050f, -0.3050f, 0.0f}};
  f.x_std = Vec3f{{0.0002f, 0.0002f, 0.0f}};
  f.mult = 4;
  f.occ = 0.25f;
  f.occ_std = 0.005f;
  f.wyckoff = "f";
  return s;
}

std::string write_mnf2(const std::string& file) {
  const MnF2 s = mnf2();
  EXPECT_EQ(io::open_unit(31, file, {io::FileStatus::Replace, io::FileAction::Write}), 0);
  Write_Magnetic_CIF(31, s.cell, s.g, s.atoms, nullptr, "MnF2");
  io::close_unit(31);
  return file;
}

TEST(WriteMagneticCif, ReadBackGivesTheSameGroupAtomsAndMoments) {
  const std::string file = write_mnf2("mcif_writer_test_roundtrip.mcif");
  const MnF2 s = mnf2();
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_CIF(file, cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();

  EXPECT_EQ(std::string(trimmed(g.bns_number)), "136.499");
  EXPECT_EQ(std::string(trimmed(g.bns_symbol)), "P4_2'/mnm'");
  EXPECT_EQ(std::string(trimmed(g.og_number)), std::string(trimmed(s.g.og_number)));
  EXPECT_EQ(std::string(trimmed(g.parent_symbol)), "P 42/m n m");
  EXPECT_EQ(g.parent_number, 136);
  EXPECT_TRUE(g.standard_setting);
  EXPECT_EQ(g.multiplicity, 16);
  EXPECT_EQ(magnetic_op_phase_set(g), magnetic_op_phase_set(s.g));
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(cell.cell_len(k), s.cell.cell_len(k), 1e-5);
    EXPECT_NEAR(cell.len_sigma(k), s.cell.len_sigma(k), 1e-7);
  }

  ASSERT_EQ(g.irrep_count, 2);
  EXPECT_EQ(std::string(trimmed(g.irrep_id(2))), "mGM5-");
  EXPECT_EQ(g.irrep_dimension(2), 2);
  EXPECT_EQ(g.small_irrep_dimension(1), 0);
  EXPECT_EQ(g.small_irrep_dimension(2), 2);
  EXPECT_EQ(std::string(trimmed(g.irrep_action(1))), "primary");
  ASSERT_EQ(g.propagation_vector_count, 1);
  EXPECT_EQ(std::string(trimmed(g.propagation_vector_id(1))), "k1");

  ASSERT_EQ(atoms.natoms, 2);
  for (int i = 1; i <= 2; ++i) {
    const Magnetic_Atom_Type& a = atoms.atom(i);
    const Magnetic_Atom_Type& e = s.atoms.atom(i);
    SCOPED_TRACE(e.label);
    EXPECT_EQ(a.label, e.label);  // whole, 10 characters
    EXPECT_EQ(a.scatt_symbol, e.scatt_symbol);
    EXPECT_EQ(a.chem_symbol, e.chem_symbol);
    EXPECT_EQ(a.mult, e.mult);
    EXPECT_NEAR(a.occ, e.occ, 1e-6);
    // The deviation is written on the scale of the site fraction and read
    // back unscaled (F: 0.005 x 16/4 = 0.02 in the file, 0.02 read).
    EXPECT_NEAR(a.occ_std, e.occ_std * 16.0f / static_cast<float>(e.mult), 1e-6);
    // U goes out rounded to the digit of its deviation, 0.0051(3): half a unit
    // of 1e-4 in U is 0.004 in B.
    EXPECT_NEAR(a.biso, e.biso, 0.004);
    EXPECT_EQ(a.wyckoff, e.wyckoff);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(a.x(k), e.x(k), 1e-6);
      EXPECT_NEAR(a.x_std(k), e.x_std(k), 1e-7);
      EXPECT_NEAR(a.skr(k, 1), e.skr(k, 1), 1e-6);
      EXPECT_NEAR(a.skr_std(k, 1), e.skr_std(k, 1), 1e-7);
    }
    EXPECT_EQ(a.moment > 1.0f, e.moment > 1.0f);
  }
  // The constraint row is written as the atom holds it, and the reader
  // keeps it as the file gives it.
  EXPECT_EQ(std::string(trimmed(atoms.atom(1).info)), "Mn_long_01 0,0,mz");
}

TEST(WriteMagneticCif, LayoutOfTheBlock) {
  const std::vector<std::string> v = read_lines(write_mnf2("mcif_writer_test_layout.mcif"));
  EXPECT_TRUE(has_line(v, "data_MnF2"));
  EXPECT_TRUE(has_line(v, "_magnetic_space_group_standard_setting  'yes'"));
  EXPECT_TRUE(has_line(v, "_parent_space_group.IT_number  136"));
  EXPECT_TRUE(has_line(v, "_space_group.magn_number_BNS  136.499"));
  EXPECT_TRUE(has_line(v, "_space_group.magn_name_BNS  \"P4_2'/mnm'\""));
  EXPECT_TRUE(has_line(v, "_cell_length_a     4.8734(2)"));
  EXPECT_TRUE(has_line(v, "k1  '0,0,0'"));
  EXPECT_TRUE(has_line(v, "  1 x,y,z,+1 mx,my,mz"));
  // The dimensions in (i4) or (2i4) after two blanks; the second irrep row
  // has both, the first "?" for the small one.
  EXPECT_TRUE(has_line(v, "mGM1+     1   ?   (a)  primary"));
  EXPECT_TRUE(has_line(v, "mGM5-     2   2   (a)  primary"));
  // F: stored 0.25(5) on a 4-fold site of a 16-operator group is the site
  // fraction 0.25 x 16/4 = 1.00 with deviation 0.005 x 16/4 = 0.02.
  bool f_occ = false;
  for (const std::string& l : v)
    if (l.rfind("F_long_001", 0) == 0) f_occ = l.find(" 1.00(2) ") != std::string::npos;
  EXPECT_TRUE(f_occ);
  // Every atom and moment row holds one value per data name.
  for (const std::string& l : v) {
    if (l.rfind("Mn_long_01", 0) != 0 && l.rfind("F_long_001", 0) != 0) continue;
    std::istringstream in(l);
    int n = 0;
    for (std::string w; in >> w;) ++n;
    EXPECT_TRUE(n == 9 || n == 4 || n == 2) << l;  // atom, moment, constraint rows
  }

  // No BNS or OG texts, no irreps, no cell: lines 18-21 and the cell block
  // are left out, the question-mark irrep loop is written.
  MnF2 s = mnf2();
  set_text(s.g.bns_number, "");
  set_text(s.g.bns_symbol, "");
  set_text(s.g.og_number, "");
  set_text(s.g.og_symbol, "");
  s.g.irrep_count = 0;
  s.g.cell_read = false;
  s.g.standard_setting = false;
  set_text(s.g.parent_symbol, "");
  set_text(s.g.from_parent, "");
  set_text(s.g.to_standard, "");
  ASSERT_EQ(io::open_unit(32, "mcif_writer_test_bare.mcif", {io::FileStatus::Replace, io::FileAction::Write}), 0);
  Write_Magnetic_CIF(32, s.cell, s.g, s.atoms);
  io::close_unit(32);
  const std::vector<std::string> b = read_lines("mcif_writer_test_bare.mcif");
  EXPECT_TRUE(has_line(b, "data_magnetic_structure"));
  EXPECT_TRUE(has_line(b, "_magnetic_space_group_standard_setting  'no'"));
  EXPECT_TRUE(has_line(b, " ?  ?  ?  ?  ?  ?"));
  // Blank symbol and transformations are written as empty quoted texts.
  EXPECT_TRUE(has_line(b, "_parent_space_group.name_H-M  \"\""));
  EXPECT_TRUE(has_line(b, "_magnetic_space_group.transform_from_parent_Pp_abc  ''"));
  EXPECT_TRUE(has_line(b, "_magnetic_space_group.transform_to_standard_Pp_abc  ''"));
  for (const std::string& l : b) {
    EXPECT_EQ(l.find("magn_number_BNS"), std::string::npos);
    EXPECT_EQ(l.find("_cell_length"), std::string::npos);
  }

  // The second cell serves when the group has read none.
  Cell_Type other;
  set_crystal_cell(Vec3f{{5.0f, 6.0f, 7.0f}}, Vec3f{{90.0f, 100.0f, 90.0f}}, other);
  ASSERT_EQ(io::open_unit(33, "mcif_writer_test_cell2.mcif", {io::FileStatus::Replace, io::FileAction::Write}), 0);
  Write_Magnetic_CIF(33, s.cell, s.g, s.atoms, &other);
  io::close_unit(33);
  const std::vector<std::string> c = read_lines("mcif_writer_test_cell2.mcif");
  bool beta = false;
  for (const std::string& l : c)
    if (l.rfind("_cell_angle_beta ", 0) == 0) beta = std::abs(std::stod(l.substr(17)) - 100.0) < 1e-9;
  EXPECT_TRUE(beta);
}

// Every group of the database, written and read back, is the same set of
// operators (time inversion and moment matrices included) with its type
// and BNS number.  A grey group comes back as type 4, its 1' an
// anti-translation.
TEST(WriteMagneticCif, EveryDatabaseGroupReadsBack) {
  use_suite();
  Cell_Type cell;
  set_crystal_cell(Vec3f{{5.0f, 6.0f, 7.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  Magnetic_Atom_List_Type none;
  int checked = 0;
  for (int n = 1; n <= 1651; ++n) {
    Magnetic_Space_Group_Type g;
    Set_Magnetic_Space_Group(std::to_string(n), "", g, std::nullopt, true);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << n << ": " << err();
    g.cell_read = true;
    ASSERT_EQ(io::open_unit(34, "mcif_writer_test_all.mcif", {io::FileStatus::Replace, io::FileAction::Write}), 0);
    Write_Magnetic_CIF(34, cell, g, none);
    io::close_unit(34);
    Cell_Type c2;
    Magnetic_Space_Group_Type r;
    Magnetic_Atom_List_Type a2;
    Read_Magnetic_CIF("mcif_writer_test_all.mcif", c2, r, a2);
    const bool grey = g.group_type == 2;
    ASSERT_FALSE(MagSymmetry_Error_Flag) << n << ": " << err();
    EXPECT_EQ(r.multiplicity, g.multiplicity) << n;
    EXPECT_EQ(r.group_type, grey ? 4 : g.group_type) << n;
    EXPECT_EQ(r.bns_number, g.bns_number) << n;
    EXPECT_EQ(magnetic_op_phase_set(r), magnetic_op_phase_set(g)) << n;
    ++checked;
  }
  EXPECT_EQ(checked, 1651);
}

// Operator texts go out from the matrices: stored symbols with blanks
// (-x, -y, z), with the time inversion attached (x,y,z,+1) or in u,v,w form
// would otherwise split a row or add a fifth comma.  The group read back is
// the database group.
TEST(WriteMagneticCif, OperatorTextsComeFromTheMatrices) {
  MnF2 s = mnf2();
  const std::set<Magnetic_Op_Phase_Key> want = magnetic_op_phase_set(s.g);
  for (int k = 1; k <= s.g.multiplicity; ++k) {
    std::string t(trimmed(s.g.op_symbols(k)));
    std::string spaced;
    for (char c : t) spaced += c == ',' ? std::string(", ") : std::string(1, c);
    set_text(s.g.op_symbols(k), k % 2 == 0 ? spaced : t + ",+1");
    set_text(s.g.mag_op_symbols(k), "u, v, w");
  }
  ASSERT_EQ(io::open_unit(35, "mcif_writer_test_texts.mcif", {io::FileStatus::Replace, io::FileAction::Write}), 0);
  Write_Magnetic_CIF(35, s.cell, s.g, s.atoms);
  io::close_unit(35);
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_CIF("mcif_writer_test_texts.mcif", cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(g.multiplicity, 16);
  EXPECT_EQ(magnetic_op_phase_set(g), want);
}

// Sound operator texts are written as the group holds them: "+x,y,z" and
// "+mx,my,mz" for the identity stay as they are (the matrices would give
// x,y,z and mx,my,mz), and the file reads back to the database group.  An
// irrep with 3 modes writes them in (i4) after its action.
TEST(WriteMagneticCif, StoredOperatorTextsAndModesAsTheGroupHoldsThem) {
  MnF2 s = mnf2();
  const std::set<Magnetic_Op_Phase_Key> want = magnetic_op_phase_set(s.g);
  ASSERT_EQ(std::string(trimmed(s.g.op_symbols(1))), "x,y,z");
  set_text(s.g.op_symbols(1), "+x,y,z");
  set_text(s.g.mag_op_symbols(1), "+mx,my,mz");
  s.g.irrep_modes_number(2) = 3;
  ASSERT_EQ(io::open_unit(36, "mcif_writer_test_stored.mcif", {io::FileStatus::Replace, io::FileAction::Write}), 0);
  Write_Magnetic_CIF(36, s.cell, s.g, s.atoms);
  io::close_unit(36);
  const std::vector<std::string> v = read_lines("mcif_writer_test_stored.mcif");
  EXPECT_TRUE(has_line(v, "  1 +x,y,z,+1 +mx,my,mz"));
  EXPECT_TRUE(has_line(v, "_irrep_modes_number"));
  EXPECT_TRUE(has_line(v, "mGM5-     2   2   (a)  primary   3"));
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_CIF("mcif_writer_test_stored.mcif", cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(g.multiplicity, 16);
  EXPECT_EQ(magnetic_op_phase_set(g), want);
  ASSERT_EQ(g.irrep_count, 2);
  EXPECT_EQ(g.irrep_modes_number(2), 3);
}

// A label with a blank ('Mn 1' of the DDLm fixture) stays whole in the
// atom, moment and constraint rows: read, written and read again, the Mn
// moment (0, 0, 4.60) keeps its 0,0,mz constraint and its label.
TEST(WriteMagneticCif, LabelWithABlankKeepsItsConstraint) {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_CIF(std::string(KORV_TEST_DATA_DIR) + "/mcif_mnf2_magcif.mcif", cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(atoms.natoms, 2);
  // The fixture's constraints, as a file of the early generation would give them.
  g.moment_constraints = true;
  set_text(atoms.atom(1).info, "Mn 1 0,0,mz");
  ASSERT_EQ(io::open_unit(37, "mcif_writer_test_blank.mcif", {io::FileStatus::Replace, io::FileAction::Write}), 0);
  Write_Magnetic_CIF(37, cell, g, atoms);
  io::close_unit(37);
  Cell_Type c2;
  Magnetic_Space_Group_Type g2;
  Magnetic_Atom_List_Type a2;
  Read_Magnetic_CIF("mcif_writer_test_blank.mcif", c2, g2, a2);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(a2.natoms, 2);
  EXPECT_EQ(std::string(trimmed(a2.atom(1).label)), "Mn 1");
  EXPECT_EQ(std::string(trimmed(a2.atom(1).info)), "'Mn 1'  0,0,mz");  // the row as written
  EXPECT_NEAR(a2.atom(1).skr(3, 1), 4.60f, 1e-6);
  EXPECT_GT(a2.atom(1).moment, 1.0f);
  EXPECT_TRUE(has_line(read_lines("mcif_writer_test_blank.mcif"), "'Mn 1'  0,0,mz"));
  // Written again from the row read back (quotes and all), it reads the same.
  ASSERT_EQ(io::open_unit(37, "mcif_writer_test_blank2.mcif", {io::FileStatus::Replace, io::FileAction::Write}), 0);
  Write_Magnetic_CIF(37, c2, g2, a2);
  io::close_unit(37);
  EXPECT_TRUE(has_line(read_lines("mcif_writer_test_blank2.mcif"), "'Mn 1'  0,0,mz"));
  Magnetic_Atom_List_Type a3;
  Read_Magnetic_CIF("mcif_writer_test_blank2.mcif", c2, g2, a3);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(std::string(trimmed(a3.atom(1).info)), "'Mn 1'  0,0,mz");
}

// An independent CIF parser finds the block, the operator loop and the
// moment loop with their values.
TEST(WriteMagneticCif, GemmiParsesTheOutput) {
  if (std::system("/usr/bin/python3 -c 'import gemmi' >/dev/null 2>&1") != 0) GTEST_SKIP() << "gemmi not available";
  const std::string file = write_mnf2("mcif_writer_test_gemmi.mcif");
  std::ofstream("mcif_writer_test_gemmi.py") << R"(import sys, gemmi
b = gemmi.cif.read(sys.argv[1]).sole_block()
print(b.name)
ops = b.find_values('_space_group_symop_magn_operation.xyz')
print(len(ops), ops[0], ops[len(ops) - 1])
m = b.find(['_atom_site_moment_label', '_atom_site_moment_crystalaxis_z'])
print(len(m), m[0][0], gemmi.cif.as_number(m[0][1]))
a = b.find(['_atom_site_label', '_atom_site_fract_x', '_atom_site_occupancy'])
print(len(a), a[1][0], gemmi.cif.as_number(a[1][1]), gemmi.cif.as_number(a[1][2]))
)";
  FILE* p = popen(("/usr/bin/python3 mcif_writer_test_gemmi.py " + file + " 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ASSERT_EQ(pclose(p), 0) << out;
  std::istringstream in(out);
  std::string name, first, last, mlabel, alabel;
  int nops = 0, nmom = 0, nat = 0;
  double mz = 0.0, fx = 0.0, occ = 0.0;
  in >> name >> nops >> first >> last >> nmom >> mlabel >> mz >> nat >> alabel >> fx >> occ;
  EXPECT_EQ(name, "MnF2");
  EXPECT_EQ(nops, 16);
  EXPECT_EQ(first, "x,y,z,+1");
  EXPECT_EQ(nmom, 1);
  EXPECT_EQ(mlabel, "Mn_long_01");
  EXPECT_NEAR(mz, -4.60, 1e-6);
  EXPECT_EQ(nat, 2);
  EXPECT_EQ(alabel, "F_long_001");
  EXPECT_NEAR(fx, -0.3050, 1e-6);
  EXPECT_NEAR(occ, 1.0, 1e-6);  // 0.25 x 16 / 4

  // Database groups of the four types, hexagonal and centred ones among
  // them: gemmi finds one operator row per operator, each with its four
  // comma-separated parts, and the moment column beside it.
  use_suite();
  Cell_Type cell;
  set_crystal_cell(Vec3f{{5.0f, 5.0f, 7.0f}}, Vec3f{{90.0f, 90.0f, 120.0f}}, cell);
  Magnetic_Atom_List_Type none;
  std::string files;
  std::vector<int> want;
  for (int n : {1, 2, 3, 87, 665, 1000, 1300, 1651}) {
    Magnetic_Space_Group_Type g;
    Set_Magnetic_Space_Group(std::to_string(n), "", g, std::nullopt, true);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << n << ": " << err();
    g.cell_read = true;
    const std::string f = "mcif_writer_test_gemmi_" + std::to_string(n) + ".mcif";
    ASSERT_EQ(io::open_unit(36, f, {io::FileStatus::Replace, io::FileAction::Write}), 0);
    Write_Magnetic_CIF(36, cell, g, none);
    io::close_unit(36);
    files += " " + f;
    want.push_back(g.multiplicity);
  }
  std::ofstream("mcif_writer_test_gemmi_all.py") << R"(import sys, gemmi
for f in sys.argv[1:]:
    b = gemmi.cif.read(f).sole_block()
    t = b.find(['_space_group_symop_magn_operation.xyz', '_space_group_symop_magn_operation.mxmymz'])
    ok = all(len(r[0].split(',')) == 4 and len(r[1].split(',')) == 3 for r in t)
    print(len(t), int(ok))
)";
  p = popen(("/usr/bin/python3 mcif_writer_test_gemmi_all.py" + files + " 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  out.clear();
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ASSERT_EQ(pclose(p), 0) << out;
  std::istringstream all(out);
  for (int m : want) {
    int rows = -1, ok = 0;
    all >> rows >> ok;
    EXPECT_EQ(rows, m) << out;
    EXPECT_EQ(ok, 1) << out;
  }
}

}  // namespace korv_magnetic_symmetry_mcif_writer_test

}  // namespace korv
