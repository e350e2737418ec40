// Tests of Read_Magnetic_CIF: hand-written files of three generations of
// magnetic CIF data names, each read to the database group of its BNS
// number, its cell, atoms and moments (values worked out by hand); CIF
// lines as the reader scans them (quotes, loops closed by a blank line);
// failures and the row capacities.
#include "korv_magnetic_symmetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_test_magnetic.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_symmetry_mcif_test {

using korv::test::Magnetic_Op_Phase_Key;
using korv::test::magnetic_op_phase_set;

const std::string Suite = KORV_SUITE_DIR;
const std::string Data = std::string(KORV_TEST_DATA_DIR) + "/";
void use_suite() { setenv("PRAVELIN", Suite.c_str(), 1); }
std::string err() { return std::string(trimmed(MagSymmetry_Error_Message)); }

Magnetic_Space_Group_Type database_group(const std::string& bns_symbol) {
  use_suite();
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Space_Group(bns_symbol, "", g);
  EXPECT_FALSE(MagSymmetry_Error_Flag) << err();
  return g;
}

struct Expected_Atom {
  const char* label;
  const char* chem;   // two characters
  const char* type;   // scatt_symbol, four characters
  Vec3f x;
  int mult;
  float occ;          // stored: site fraction x mult / group multiplicity
  bool magnetic;
  Vec3f moment;       // column 1 of skr
};

struct Fixture {
  const char* file;
  const char* bns_number;
  const char* bns_symbol;  // as in the database
  int multiplicity;
  int group_type;
  Vec3f len, ang;
  std::vector<Expected_Atom> atoms;
};

// MnF2 (rutile, P4_2/mnm, a = 4.8734, c = 3.3103 A): Mn on 2a (0,0,0), F on
// 4f (x,x,0); P4_2'/mnm' has 16 operators, the eight that move (0,0,0) to
// (1/2,1/2,1/2) or turn mz about a horizontal axis being primed.  bcc Fe in
// I4/mm'm': 32 operators (16 and the I centring), Fe on 2a; a ferromagnet
// along c keeps 4/m unprimed and primes the vertical mirrors.  Stored
// occupancies: 1.0 x 2/16, 1.0 x 4/16, 1.0 x 2/32.
const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> f = {
      {"mcif_mnf2_early.mcif", "136.499", "P4_2'/mnm'", 16, 3, Vec3f{{4.8734f, 4.8734f, 3.3103f}},
       Vec3f{{90.0f, 90.0f, 90.0f}},
       {{"Mn1", "Mn", "Mn2+", Vec3f{{0.0f, 0.0f, 0.0f}}, 2, 0.125f, true, Vec3f{{0.0f, 0.0f, 4.6f}}},
        {"F1", "F ", "F1- ", Vec3f{{0.305f, 0.305f, 0.0f}}, 4, 0.25f, false, Vec3f{}}}},
      {"mcif_fe_intermediate.mcif", "139.537", "I4/mm'm'", 32, 3, Vec3f{{2.8665f, 2.8665f, 2.8665f}},
       Vec3f{{90.0f, 90.0f, 90.0f}},
       {{"Fe1", "Fe", "Fe3+", Vec3f{{0.0f, 0.0f, 0.0f}}, 2, 0.0625f, true, Vec3f{{0.0f, 0.0f, 2.22f}}}}},
      {"mcif_mnf2_magcif.mcif", "136.499", "P4_2'/mnm'", 16, 3, Vec3f{{4.8734f, 4.8734f, 3.3103f}},
       Vec3f{{90.0f, 90.0f, 90.0f}},
       {{"Mn 1", "Mn", "Mn2+", Vec3f{{0.0f, 0.0f, 0.0f}}, 2, 0.125f, true, Vec3f{{0.0f, 0.0f, 4.6f}}},
        {"F1", "F ", "F1- ", Vec3f{{0.305f, 0.305f, 0.0f}}, 4, 0.25f, false, Vec3f{}}}},
  };
  return f;
}

TEST(ReadMagneticCif, ThreeGenerationsGiveTheDatabaseGroupCellAtomsAndMoments) {
  for (const Fixture& fx : fixtures()) {
    SCOPED_TRACE(fx.file);
    const Magnetic_Space_Group_Type db = database_group(fx.bns_symbol);
    ASSERT_EQ(std::string(trimmed(db.bns_number)), fx.bns_number);

    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_CIF(Data + fx.file, cell, g, atoms);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    EXPECT_EQ(err(), "");

    EXPECT_EQ(std::string(trimmed(g.bns_number)), fx.bns_number);
    EXPECT_EQ(std::string(trimmed(g.bns_symbol)), fx.bns_symbol);
    EXPECT_EQ(g.multiplicity, fx.multiplicity);
    EXPECT_EQ(db.multiplicity, fx.multiplicity);
    EXPECT_EQ(g.group_type, fx.group_type);
    EXPECT_EQ(magnetic_op_phase_set(g), magnetic_op_phase_set(db));
    EXPECT_TRUE(g.mcif_symbols);
    EXPECT_TRUE(g.standard_setting || std::string(fx.file) == "mcif_mnf2_magcif.mcif");

    ASSERT_TRUE(g.cell_read);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(cell.cell_len(k), fx.len(k), 1e-5);
      EXPECT_NEAR(cell.cell_ang(k), fx.ang(k), 1e-5);
    }
    // V = a^2 c for the tetragonal cells.
    EXPECT_NEAR(cell.cell_vol, fx.len(1) * fx.len(2) * fx.len(3), 1e-3);

    ASSERT_EQ(atoms.natoms, static_cast<int>(fx.atoms.size()));
    for (int i = 1; i <= atoms.natoms; ++i) {
      const Expected_Atom& e = fx.atoms[static_cast<size_t>(i - 1)];
      const Magnetic_Atom_Type& a = atoms.atom(i);
      SCOPED_TRACE(e.label);
      EXPECT_EQ(std::string(trimmed(a.label)), e.label);
      EXPECT_EQ(a.chem_symbol, e.chem);
      EXPECT_EQ(a.scatt_symbol, e.type);
      EXPECT_EQ(a.u_type, "u_ij");
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(a.x(k), e.x(k), 1e-6);
      EXPECT_EQ(a.mult, e.mult);
      EXPECT_NEAR(a.occ, e.occ, 1e-6);
      EXPECT_EQ(a.moment > 1.0f, e.magnetic);
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(a.skr(k, 1), e.moment(k), 1e-6);
    }
  }
}

// Items particular to each file: constraints, standard deviations, the
// propagation vector, displacement parameters, setting texts, form factors.
TEST(ReadMagneticCif, ItemsOfEachGeneration) {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;

  Read_Magnetic_CIF(Data + "mcif_mnf2_early.mcif", cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(std::string(trimmed(g.og_number)), "136.5.1156");
  EXPECT_EQ(std::string(trimmed(g.point_group_symbol)), "4'/mmm'");
  EXPECT_NEAR(cell.len_sigma(1), 0.0002, 1e-7);
  EXPECT_NEAR(cell.len_sigma(3), 0.0003, 1e-7);
  EXPECT_NEAR(atoms.atom(2).x_std(1), 0.0002, 1e-7);
  // The site 2a of P4_2'/mnm' allows (0,0,mz): the file's moment (0.1, 0.2,
  // 4.60) is projected by the constraint row, which comes after the moments.
  EXPECT_TRUE(g.moment_constraints);
  EXPECT_EQ(std::string(trimmed(atoms.atom(1).info)), "Mn1 0,0,mz");
  EXPECT_NEAR(atoms.atom(1).skr_std(3, 1), 0.05, 1e-7);
  ASSERT_EQ(g.propagation_vector_count, 1);
  EXPECT_EQ(std::string(trimmed(g.propagation_vector_id(1))), "k1");
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(g.propagation_vector(k, 1), 0.0f);
  // Mn2+ is the <j0> record MMN2.
  ASSERT_GT(atoms.atom(1).table_index(1), 0);
  EXPECT_EQ(Magnetic_j0(atoms.atom(1).table_index(1)).Label.substr(0, 4), "MMN2");

  Read_Magnetic_CIF(Data + "mcif_fe_intermediate.mcif", cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(std::string(trimmed(g.parent_symbol)), "I 4/m m m");
  EXPECT_EQ(g.parent_number, 139);
  EXPECT_EQ(g.irrep_count, 0);  // the "?" row
  EXPECT_EQ(g.centring_count, 2);
  EXPECT_FALSE(g.moment_constraints);
  // U = 0.0050(3): B = 8 pi^2 U.
  const double eight_pi2 = 8.0 * std::acos(-1.0) * std::acos(-1.0);
  EXPECT_NEAR(atoms.atom(1).u_eq, 0.005, 1e-7);
  EXPECT_NEAR(atoms.atom(1).biso, 0.005 * eight_pi2, 1e-5);
  EXPECT_NEAR(atoms.atom(1).biso_std, 0.0003 * eight_pi2, 1e-5);
  ASSERT_GT(atoms.atom(1).table_index(1), 0);
  EXPECT_EQ(Magnetic_j0(atoms.atom(1).table_index(1)).Label.substr(0, 4), "MFE3");

  Read_Magnetic_CIF(Data + "mcif_mnf2_magcif.mcif", cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(std::string(trimmed(g.parent_symbol)), "P 42/m n m");  // quoted, with blanks
  EXPECT_EQ(g.parent_number, 136);                                 // after a tab
  EXPECT_EQ(std::string(trimmed(g.to_standard)), "a,b,c;0,0,0");
  EXPECT_FALSE(g.standard_setting);
  // The cell item inside the text field is no item: a stays 4.8734.
  EXPECT_NEAR(cell.cell_len(1), 4.8734, 1e-5);
  // _atom_site_fract_symmform is no column of the reader: it ends the
  // columns, so the B column after it is not read.
  EXPECT_EQ(atoms.atom(1).biso, 0.0f);
  EXPECT_EQ(atoms.atom(2).biso, 0.0f);
  // The _parent_propagation_vector loop is not one of the reader's loops.
  EXPECT_EQ(g.propagation_vector_count, 0);
}

std::string write_file(const std::string& name, const std::string& text) {
  std::ofstream(name) << text;
  return name;
}

const char* const Header =
    "data_t\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";

// Operator texts: moment matrices derived from x,y,z,s as s det(R) R, the
// time inversion required, the cell kept when the file has none.
TEST(ReadMagneticCif, OperatorRowsAndTheirFailures) {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  const std::string ops =
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n";

  // P-1': the inversion primed; -1 acting on an axial vector is +1, primed -1.
  Read_Magnetic_CIF(write_file("mcif_test_pm1p.mcif", std::string(Header) + ops + "1 x,y,z,+1\n2 -x,-y,-z,-1\n"),
                    cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(g.multiplicity, 2);
  EXPECT_EQ(g.group_type, 3);
  const Mat3i minus_i = Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
  EXPECT_EQ(g.mag_ops(2).rotation, minus_i);
  EXPECT_EQ(std::string(trimmed(g.mag_op_symbols(2))), "-mx,-my,-mz");

  // P-1 (unprimed): moment matrix of -1 is the identity.
  Read_Magnetic_CIF(write_file("mcif_test_pm1.mcif", std::string(Header) + ops + "1 x,y,z,+1\n2 -x,-y,-z,+1\n"),
                    cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(g.group_type, 1);
  EXPECT_EQ(g.mag_ops(2).rotation, Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));

  // A grey group P-11': 1' is the anti-translation (0,0,0), type 4.
  Read_Magnetic_CIF(write_file("mcif_test_grey.mcif", std::string(Header) + ops +
                                                          "1 x,y,z,+1\n2 -x,-y,-z,+1\n3 x,y,z,-1\n4 -x,-y,-z,-1\n"),
                    cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(g.group_type, 4);
  EXPECT_EQ(g.anti_translation_count, 1);

  // No time inversion: x,y,z without a fourth part and no time-reversal column.
  Cell_Type kept;
  kept.cell_len = Vec3f{{7.0f, 8.0f, 9.0f}};
  Read_Magnetic_CIF(write_file("mcif_test_notime.mcif", ops + "1 x,y,z\n"), kept, g, atoms);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(), " Error reading the time inversion in line: 1 x,y,z");
  EXPECT_EQ(kept.cell_len(2), 8.0f);  // no cell in the file: the cell as passed in

  // The time inversion belongs to the x,y,z word: a word of three parts
  // is an error even beside a time-reversal column.
  Read_Magnetic_CIF(write_file("mcif_test_tcol.mcif",
                               std::string(Header) +
                                   "loop_\n_magnetic_space_group_symop_id\n_magnetic_space_group_symop_operation_xyz\n"
                                   "_magnetic_space_group_symop_operation_mxmymz\n"
                                   "_magnetic_space_group_symop_operation_timereversal\n1 x,y,z mx,my,mz 1\n"),
                    cell, g, atoms);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(), " Error reading the time inversion in line: 1 x,y,z mx,my,mz 1");

  // The operator loop _space_group_magn_symop_operation.* is none of the
  // reader's loops: the file has no operators.
  Read_Magnetic_CIF(write_file("mcif_test_oldwriter.mcif",
                               std::string(Header) +
                                   "loop_\n_space_group_magn_symop_operation.id\n"
                                   "_space_group_magn_symop_operation.xyz\n_space_group_magn_symop_operation.mxmymz\n"
                                   "  1 x,y,z,+1 mx,my,mz\n  2 -x,-y,z,-1 mx,my,-mz\n"),
                    cell, g, atoms);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(), " No symmetry operators have been provided in the MCIF file mcif_test_oldwriter.mcif");

  // No operators at all; a file that does not exist.
  Read_Magnetic_CIF(write_file("mcif_test_noops.mcif", Header), cell, g, atoms);
  EXPECT_EQ(err(), " No symmetry operators have been provided in the MCIF file mcif_test_noops.mcif");
  Read_Magnetic_CIF("mcif_test_missing_file.mcif", cell, g, atoms);
  EXPECT_TRUE(MagSymmetry_Error_Flag);

  // An operator row without its x,y,z word.
  Read_Magnetic_CIF(write_file("mcif_test_short.mcif", std::string(Header) + ops + "1 x,y,z,+1\n2\n"), cell, g,
                    atoms);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(), " Error reading the time inversion in line: 2");
  // A moment loop whose second row lacks its mz: that row's number (in four
  // columns) and the values it holds.
  Read_Magnetic_CIF(write_file("mcif_test_short_moment.mcif",
                               std::string(Header) + ops + "1 x,y,z,+1\n\n" +
                                   "loop_\n_atom_site_moment.label\n_atom_site_moment.crystalaxis_x\n"
                                   "_atom_site_moment.crystalaxis_y\n_atom_site_moment.crystalaxis_z\n"
                                   "Fe1 1.0 0.0 2.5\nFe2 -1.0 0.5\n"),
                    cell, g, atoms);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(), " Error reading magnetic moment #   2 -> 4-5 items expected in this line: 'Label mx my mz', read: "
                   "Fe2 -1.0 0.5");

  // Centrings: the null translation, then the C-centred anti-translation
  // (1/2,1/2,0)': a type-4 group of 4 operators.
  Read_Magnetic_CIF(write_file("mcif_test_anti.mcif",
                               std::string(Header) + ops + "1 x,y,z,+1\n2 -x,-y,-z,+1\n\n" +
                                   "loop_\n_space_group_symop_magn_centering.id\n"
                                   "_space_group_symop_magn_centering.xyz\n1 x,y,z,+1\n2 x+1/2,y+1/2,z,-1\n"),
                    cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(g.multiplicity, 4);
  EXPECT_EQ(g.group_type, 4);
  ASSERT_EQ(g.anti_translation_count, 1);
  EXPECT_NEAR(g.anti_translations(1, 1), 0.5, 1e-6);
  EXPECT_NEAR(g.anti_translations(2, 1), 0.5, 1e-6);
}

// Unquoted yes is no standard setting, an unquoted Pnma is kept whole; a
// blank-separated constraint text in quotes reads as mx,my,mz-form; a
// moment row for an unknown label is ignored.
TEST(ReadMagneticCif, ValuesReadAsWritten) {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  const std::string text = std::string(Header) +
                           "_magnetic_space_group_standard_setting yes\n"
                           "_parent_space_group.name_H-M_alt Pnma\n"
                           "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
                           "1 x,y,z,+1\n\n"
                           "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                           "Co1 0.1 0.2 0.3\nCo2 0.4 0.2 0.3\n\n"
                           "loop_\n_atom_site_moment_label\n_atom_site_moment_crystalaxis_x\n"
                           "_atom_site_moment_crystalaxis_y\n_atom_site_moment_crystalaxis_z\n"
                           "Co1 1.0 2.0 3.0\nXx9 7 7 7\nCo2 1.0 2.0 3.0\n\n"
                           "loop_\n_magnetic_atom_site_moment_symmetry_constraints_label\n"
                           "_atom_site_magnetic_moment_symmetry_constraints_mxmymz\n"
                           "  Co1   'mx mx 0'\n  Co2 mx my 0\n";
  Read_Magnetic_CIF(write_file("mcif_test_values.mcif", text), cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_FALSE(g.standard_setting);
  EXPECT_EQ(std::string(trimmed(g.parent_symbol)), "Pnma");
  ASSERT_EQ(atoms.natoms, 2);
  EXPECT_EQ(atoms.atom(1).chem_symbol, "Co");  // from the label, no type column
  EXPECT_EQ(atoms.atom(1).mult, 1);
  // (mx, mx, 0) applied to (1, 2, 3) gives (1, 1, 0).
  EXPECT_EQ(atoms.atom(1).skr(1, 1), 1.0f);
  EXPECT_EQ(atoms.atom(1).skr(2, 1), 1.0f);
  EXPECT_EQ(atoms.atom(1).skr(3, 1), 0.0f);
  // The constraint row as the file gives it, left-adjusted.
  EXPECT_EQ(std::string(trimmed(atoms.atom(1).info)), "Co1   'mx mx 0'");
  // Unquoted, the words after the label are the constraint: (mx, my, 0)
  // keeps (1, 2, 3) as (1, 2, 0).
  EXPECT_EQ(atoms.atom(2).skr(1, 1), 1.0f);
  EXPECT_EQ(atoms.atom(2).skr(2, 1), 2.0f);
  EXPECT_EQ(atoms.atom(2).skr(3, 1), 0.0f);
  EXPECT_EQ(std::string(trimmed(atoms.atom(2).info)), "Co2 mx my 0");
}

// An empty global block before the structure's block (as the refinement
// program writes its files) is passed over; of two blocks the loops of the
// later one replace those of the first.
TEST(ReadMagneticCif, EmptyGlobalBlockIsPassedOver) {
  const std::string block = std::string(Header) +
                            "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
                            "1 x,y,z,+1\n2 -x,-y,-z,-1\n\n"
                            "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                            "Co1 0.1 0.2 0.3\n\n";
  const std::string second = "data_other\n_cell_length_a 9.0\n_cell_length_b 9.0\n_cell_length_c 9.0\n"
                             "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
                             "1 x,y,z,+1\n\n"
                             "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                             "Ni1 0.5 0.5 0.5\n";
  struct Case {
    std::string text;
    int multiplicity;
    const char* label;
    float a;
  };
  for (const Case& c : {Case{"#=====\n data_global\n#=====\n \n" + block, 2, "Co1", 5.0f},
                        Case{block + second, 1, "Ni1", 9.0f}}) {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_CIF(write_file("mcif_test_blocks.mcif", c.text), cell, g, atoms);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    EXPECT_EQ(g.multiplicity, c.multiplicity);
    ASSERT_EQ(atoms.natoms, 1);
    EXPECT_EQ(std::string(trimmed(atoms.atom(1).label)), c.label);
    EXPECT_EQ(cell.cell_len(1), c.a);
  }
}

// Propagation vectors as quoted triples, blank-separated columns and lists.
TEST(ReadMagneticCif, PropagationVectorForms) {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  const std::string ops =
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n1 x,y,z,+1\n\n";
  const char* const forms[] = {
      "loop_\n_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kxkykz\nk1 '1/2,0,0.25'\n",
      ("loop_\n_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kx\n"
       "_magnetic_propagation_vector_ky\n_magnetic_propagation_vector_kz\n1 0.5 0 1/4\n")};
  for (const char* form : forms) {
    Read_Magnetic_CIF(write_file("mcif_test_kforms.mcif", std::string(Header) + ops + form), cell, g, atoms);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    ASSERT_EQ(g.propagation_vector_count, 1) << form;
    EXPECT_EQ(g.propagation_vector(1, 1), 0.5f) << form;
    EXPECT_EQ(g.propagation_vector(2, 1), 0.0f) << form;
    EXPECT_EQ(g.propagation_vector(3, 1), 0.25f) << form;
  }
  Read_Magnetic_CIF(write_file("mcif_test_kbad.mcif", std::string(Header) + ops +
                                                          "loop_\n_magnetic_propagation_vector_seq_id\n"
                                                          "_magnetic_propagation_vector_kxkykz\nk1 '1/2,a,0'\n"),
                    cell, g, atoms);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
}

// Centring rows: the first is the null translation and is not read; each
// later row moves the four operators of P2/m by its translation, takes only
// that translation from its x,y,z text and multiplies moment matrix and
// time inversion by its own.  With (1/2,1/2,0)' that is C_c2/m, the eight
// operators (R, t, s) and (R, t + (1/2,1/2,0), -s), moment matrix s det(R) R.
TEST(ReadMagneticCif, CentringsFromTheirSecondRow) {
  const std::string ops = "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
                          "1 x,y,z,+1\n2 -x,y,-z,+1\n3 -x,-y,-z,+1\n4 x,-y,z,+1\n\n"
                          "loop_\n_space_group_symop_magn_centering.id\n_space_group_symop_magn_centering.xyz\n";
  const Mat3i e = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const Mat3i two_y = Mat3i::from_rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}});
  const Mat3i m_y = Mat3i::from_rows({{1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
  const Mat3i minus = Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
  std::vector<test::Magnetic_Op_In> p2m, ccp2m;
  for (const Mat3i& r : {e, two_y, minus, m_y}) p2m.push_back({r, Vec3f{}, 1});
  ccp2m = p2m;
  for (const Mat3i& r : {e, two_y, minus, m_y}) ccp2m.push_back({r, Vec3f{{0.5f, 0.5f, 0.0f}}, -1});
  struct Case {
    const char* rows;
    const std::vector<test::Magnetic_Op_In>* group;
    int type;
  };
  for (const Case& c : {Case{"1 x,y,z,+1\n2 x+1/2,y+1/2,z,-1\n", &ccp2m, 4},
                        // the rotation of a centring row is not used
                        Case{"1 x,y,z,+1\n2 -x+1/2,y+1/2,-z,-1\n", &ccp2m, 4},
                        // a first row that is no null translation is passed over
                        Case{"1 x+1/2,y+1/2,z,-1\n", &p2m, 1}}) {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_CIF(write_file("mcif_test_centrings.mcif", std::string(Header) + ops + c.rows), cell, g, atoms);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << c.rows << err();
    EXPECT_EQ(g.multiplicity, static_cast<int>(c.group->size())) << c.rows;
    EXPECT_EQ(g.group_type, c.type) << c.rows;
    EXPECT_EQ(magnetic_op_phase_set(g), magnetic_op_phase_set(test::magnetic_group_from_ops(*c.group))) << c.rows;
  }
  // Rows of four columns (x,y,z, mx,my,mz and the time inversion), marked
  // by a centring loop without the moment-form tag: its centrings are not
  // applied, so the P-1 of the operator rows stays P-1.
  {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    const std::string four =
        "loop_\n_magnetic_space_group_symop_id\n_magnetic_space_group_symop_operation_xyz\n"
        "_magnetic_space_group_symop_operation_mxmymz\n_magnetic_space_group_symop_operation_timereversal\n"
        "1 x,y,z mx,my,mz 1\n2 -x,-y,-z mx,my,mz 1\n\n"
        "loop_\n_space_group_symop.magn_centering_id\n_space_group_symop.magn_centering_xyz\n"
        "_space_group_symop.magn_centering_timereversal\n1 x,y,z 1\n2 x+1/2,y+1/2,z -1\n";
    Read_Magnetic_CIF(write_file("mcif_test_four.mcif", std::string(Header) + four), cell, g, atoms);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    EXPECT_EQ(g.multiplicity, 2);
    EXPECT_EQ(g.group_type, 1);
    EXPECT_EQ(g.mag_ops(2).rotation, e);
    EXPECT_EQ(g.ops(2).Rotation, minus);
  }
  // Its time inversion is read as that of an operator row.
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_CIF(write_file("mcif_test_centrings.mcif", std::string(Header) + ops + "1 x,y,z,+1\n2 x+1/2,y+1/2,z\n"),
                    cell, g, atoms);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(), " Error reading the time inversion in line: 2 x+1/2,y+1/2,z");
  // The group keeps the operators read before the failure, in lists of
  // 4 x 2 entries.
  ASSERT_EQ(g.multiplicity, 8);
  ASSERT_EQ(g.op_symbols.size(), 8);
  EXPECT_EQ(std::string(trimmed(g.op_symbols(4))), "x,-y,z");
  EXPECT_EQ(g.mag_ops(4).rotation, two_y);  // det(m_y) m_y
  EXPECT_EQ(std::string(trimmed(g.op_symbols(5))), "");
}

// The four-column form (a centring loop without the moment-form tag): the
// time inversion is the word after the moment text, even where the x,y,z
// word has a fourth part.  -1 unprimed has the
// moment matrix det(-I)(-I) = I; -1' has -I and phase -1, giving P-1'
// (type 3) instead of P-1 (type 1).
TEST(ReadMagneticCif, FourColumnTimeInversionFromItsColumn) {
  const std::string head =
      "loop_\n_magnetic_space_group_symop_id\n_magnetic_space_group_symop_operation_xyz\n"
      "_magnetic_space_group_symop_operation_mxmymz\n_magnetic_space_group_symop_operation_timereversal\n";
  const std::string centrings =
      "\nloop_\n_space_group_symop.magn_centering_id\n_space_group_symop.magn_centering_xyz\n"
      "_space_group_symop.magn_centering_timereversal\n1 x,y,z 1\n";
  const Mat3i e = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const Mat3i minus = Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
  struct Case {
    const char* rows;
    float phase1, phase2;
    Mat3i mag2;
    int type;
  };
  const Case cases[] = {
      {"1 x,y,z,+1 mx,my,mz 1\n2 -x,-y,-z,-1 mx,my,mz 1\n", 1.0f, 1.0f, e, 1},
      {"1 x,y,z,-1 mx,my,mz 1\n2 -x,-y,-z,+1 -mx,-my,-mz -1\n", 1.0f, -1.0f, minus, 3},
      {"1 x,y,z mx,my,mz 1\n2 -x,-y,-z -mx,-my,-mz -1\n", 1.0f, -1.0f, minus, 3},
  };
  for (const Case& c : cases) {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_CIF(write_file("mcif_test_four_time.mcif", std::string(Header) + head + c.rows + centrings), cell,
                      g, atoms);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << c.rows << err();
    ASSERT_EQ(g.multiplicity, 2) << c.rows;
    EXPECT_EQ(g.group_type, c.type) << c.rows;
    EXPECT_EQ(g.ops(2).Rotation, minus) << c.rows;
    EXPECT_EQ(g.mag_ops(2).rotation, c.mag2) << c.rows;
    const std::set<float> phases{g.mag_ops(1).phase, g.mag_ops(2).phase};
    EXPECT_EQ(phases, (std::set<float>{c.phase1, c.phase2})) << c.rows;
  }
  // A row without the time-inversion word is refused, whatever its x,y,z word.
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_CIF(
      write_file("mcif_test_four_time.mcif", std::string(Header) + head + "1 x,y,z,+1 mx,my,mz\n" + centrings), cell,
      g, atoms);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(), " Error reading the time inversion in line: 1 x,y,z,+1 mx,my,mz");
}

// Words of the irrep and atom-type rows lose their double quotes, so a
// double-quoted ? or . is the CIF null as the bare word is; a single-quoted
// one is a value.
TEST(ReadMagneticCif, DoubleQuotedNullsAreNulls) {
  const std::string ops = "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
                          "1 x,y,z,+1\n\n";
  struct Irrep_Case {
    const char* row;
    int count;
  };
  for (const Irrep_Case& c : {Irrep_Case{"\"?\" 1\n", 0}, Irrep_Case{"? 1\n", 0}, Irrep_Case{"'?' 1\n", 1},
                              Irrep_Case{"mGM1+ 1\n", 1}}) {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_CIF(write_file("mcif_test_nulls.mcif",
                                 std::string(Header) + ops + "loop_\n_irrep_id\n_irrep_dimension\n" + c.row),
                      cell, g, atoms);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << c.row << err();
    EXPECT_EQ(g.irrep_count, c.count) << c.row;
  }
  // Atom types: only a type whose form-factor word is not the null marks its
  // atoms magnetic (none of them has a moment row).
  const std::string text = std::string(Header) + ops +
                           "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                           "Fe1 0 0 0\nNi1 0.5 0 0\nCo1 0 0.5 0\nMn1 0 0 0.5\n\n"
                           "loop_\n_atom_type_symbol\n_atom_type_symbol_mag_form\n_atom_type_symbol_a\n"
                           "_atom_type_symbol_b\nFe \".\" 0 0\nNi '.' 0 0\nCo . 0 0\nMn Mn2+ 0 0\n";
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_CIF(write_file("mcif_test_nulls.mcif", text), cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(atoms.natoms, 4);
  const bool magnetic[4] = {false, true, false, true};
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(atoms.atom(i).moment == 99.0f, magnetic[i - 1]) << atoms.atom(i).label;
}

// Propagation vectors by position: the word after the identifier holds the
// three components, apart at the commas of the quoted kxkykz triple, or at
// single blanks whatever the names of the header lines; 1/2 is 0.5.  A list
// in brackets, or two blanks between components, leaves a component that
// is no number, and the row is refused.
TEST(ReadMagneticCif, PropagationVectorsByPosition) {
  const std::string ops =
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n1 x,y,z,+1\n\n";
  const std::string kxkykz = "loop_\n_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kxkykz\n";
  const std::string columns = "loop_\n_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kz\n"
                              "_magnetic_propagation_vector_ky\n_magnetic_propagation_vector_kx\n";
  struct Case {
    std::string loop;
    const char* id;
    Vec3f k;
    bool refused;
  };
  for (const Case& c : {Case{kxkykz + "k1 '1/2, 0, 1/4'\n", "k1", Vec3f{{0.5f, 0.0f, 0.25f}}, false},
                        Case{kxkykz + "k2 \"0,-1/3,0.5\"\n", "k2", Vec3f{{0.0f, -1.0f / 3.0f, 0.5f}}, false},
                        Case{columns + "1 0.5 0 0.25\n", "1", Vec3f{{0.5f, 0.0f, 0.25f}}, false},
                        Case{kxkykz + "k1 '[1/2 0 0]'\n", "k1", Vec3f{}, true},
                        Case{kxkykz + "k1 [1/2,0,0]\n", "k1", Vec3f{{0.5f, 0.0f, 0.0f}}, false},
                        Case{columns + "1 0.5  0 0.25\n", "1", Vec3f{}, true}}) {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_CIF(write_file("mcif_test_kpos.mcif", std::string(Header) + ops + c.loop), cell, g, atoms);
    if (c.refused) {
      EXPECT_TRUE(MagSymmetry_Error_Flag) << c.loop;
      const std::string row = c.loop.substr(c.loop.rfind('\n', c.loop.size() - 2) + 1);
      EXPECT_EQ(err(), " Error reading the propagation vector loop: " + row.substr(0, row.size() - 1));
      continue;
    }
    ASSERT_FALSE(MagSymmetry_Error_Flag) << c.loop << err();
    ASSERT_EQ(g.propagation_vector_count, 1);
    EXPECT_EQ(std::string(trimmed(g.propagation_vector_id(1))), c.id);
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(g.propagation_vector(k, 1), c.k(k)) << c.loop << k;
  }
}

// Atom rows take their words as written.  In P-1 (2 operators) a general
// site has 2 images and the origin 1; the stored occupancy is the fraction
// times the site multiplicity over 2, its deviation as read.  A
// multiplicity word that does not read gives the counted orbit, one that
// reads is used as it stands (0 included); a "?" type or Wyckoff word is
// taken as that word.
TEST(ReadMagneticCif, AtomWordsAsWritten) {
  const std::string text =
      std::string(Header) +
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
      "1 x,y,z,+1\n2 -x,-y,-z,+1\n\n"
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "_atom_site_fract_z\n_atom_site_occupancy\n_atom_site_symmetry_multiplicity\n_atom_site_Wyckoff_label\n"
      "Fe1 Fe3+ 0.1 0.2 0.3 1.0(2) . i\n"
      "Ni1 Ni2+ 0 0 0 1.0(2) ? a\n"
      "O1 ? 0.5 0.5 0.5 0.8 0 ?\n";
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_CIF(write_file("mcif_test_atomwords.mcif", text), cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(g.multiplicity, 2);
  ASSERT_EQ(atoms.natoms, 3);
  struct Want {
    const char* chem;
    const char* type;
    int mult;
    float occ, occ_std;
    const char* wyckoff;
  };
  const Want want[3] = {{"Fe", "Fe3+", 2, 1.0f, 0.2f, "i"},
                        {"Ni", "Ni2+", 1, 0.5f, 0.2f, "a"},
                        // a count of 0 is counted: the orbit of 1/2,1/2,1/2 in P -1
                        {"? ", "?   ", 1, 0.4f, 0.0f, "?"}};
  for (int i = 1; i <= 3; ++i) {
    const Magnetic_Atom_Type& a = atoms.atom(i);
    const Want& w = want[i - 1];
    EXPECT_EQ(a.chem_symbol, w.chem) << i;
    EXPECT_EQ(a.scatt_symbol, w.type) << i;
    EXPECT_EQ(a.mult, w.mult) << i;
    EXPECT_FLOAT_EQ(a.occ, w.occ) << i;
    EXPECT_FLOAT_EQ(a.occ_std, w.occ_std) << i;
    EXPECT_EQ(a.wyckoff, w.wyckoff) << i;
  }
}

// Loops beyond the row capacities are reported, not stored past the end.
TEST(ReadMagneticCif, RowCapacitiesAreChecked) {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  std::string k = "loop_\n_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kxkykz\n";
  for (int i = 1; i <= Mcif_Max_Short_Rows + 1; ++i) k += "k" + std::to_string(i) + " '0,0,1/2'\n";
  const std::string ops = "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
                          "1 x,y,z,+1\n\n";
  Read_Magnetic_CIF(write_file("mcif_test_kcap.mcif", std::string(Header) + ops + k), cell, g, atoms);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_NE(err().find("propagation-vector loop has 35 rows"), std::string::npos) << err();

  std::string a = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
  for (int i = 1; i <= Mcif_Max_Rows + 1; ++i) a += "C" + std::to_string(i) + " 0.1 0.2 0.3\n";
  Read_Magnetic_CIF(write_file("mcif_test_acap.mcif", std::string(Header) + ops + a), cell, g, atoms);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_NE(err().find("atom-site loop has 385 rows"), std::string::npos) << err();
  EXPECT_EQ(atoms.natoms, 0);

  // At capacity: read.
  std::string k34 = "loop_\n_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kxkykz\n";
  for (int i = 1; i <= Mcif_Max_Short_Rows; ++i) k34 += "k" + std::to_string(i) + " '1/2,0,0.25'\n";
  Read_Magnetic_CIF(write_file("mcif_test_k34.mcif", std::string(Header) + ops + k34), cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(g.propagation_vector_count, Mcif_Max_Short_Rows);
  EXPECT_EQ(g.propagation_vector(1, 34), 0.5f);
  EXPECT_EQ(g.propagation_vector(3, 34), 0.25f);
}

// Cell angles left out are 90 degrees, the CIF core dictionary's default:
// a = 4, b = 5, c = 6 without angles gives the orthorhombic cell of volume
// 120 A^3.  Angles outside (0, 180) and a missing length are errors.
TEST(ReadMagneticCif, CellDefaultsAndImpossibleCells) {
  const std::string ops = "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
                          "1 x,y,z,+1\n";
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_CIF(write_file("mcif_test_noangles.mcif",
                               "data_t\n_cell_length_a 4\n_cell_length_b 5\n_cell_length_c 6\n" + ops),
                    cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(cell.cell_ang(k), 90.0f);
  EXPECT_NEAR(cell.cell_len(3), 6.0f, 1e-6);
  // An angle given as 0 is 90 degrees, as an absent one; the cell is built
  // anew, so refinement triples of the cell passed in do not stay.
  cell.len_aux = Vec3f{{1.0f, 1.0f, 1.0f}};
  Read_Magnetic_CIF(write_file("mcif_test_zeroangle.mcif",
                               "data_t\n_cell_length_a 4\n_cell_length_b 5\n_cell_length_c 6\n_cell_angle_beta 0\n"
                               "_cell_angle_gamma 120(1)\n" + ops),
                    cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(cell.cell_ang(2), 90.0f);
  EXPECT_EQ(cell.cell_ang(3), 120.0f);
  EXPECT_EQ(cell.ang_sigma(3), 1.0f);
  // V = abc sin(gamma) for alpha = beta = 90: 4*5*6*sqrt(3)/2.
  EXPECT_NEAR(cell.cell_vol, 60.0 * std::sqrt(3.0), 1e-3);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(cell.len_aux(k), 0.0f);
  struct Bad {
    const char* cell;
    const char* says;
  };
  for (const Bad& b : {Bad{"_cell_length_a 4\n_cell_length_b 5\n_cell_length_c 6\n_cell_angle_gamma 190\n", "'gamma'"},
                       Bad{"_cell_length_a 4\n_cell_length_c 6\n", "'b'"},
                       Bad{"_cell_length_a -4\n_cell_length_b 5\n_cell_length_c 6\n", "'a'"}}) {
    Read_Magnetic_CIF(write_file("mcif_test_badcell.mcif", std::string("data_t\n") + b.cell + ops), cell, g, atoms);
    EXPECT_TRUE(MagSymmetry_Error_Flag) << b.cell;
    EXPECT_NE(err().find(b.says), std::string::npos) << err();
  }
}

// A loop is known by its first tag and its header lines must hold the
// texts of its kind: a header without them stops the read with the loop's
// own message, before any operator is built.
TEST(ReadMagneticCif, HeaderFailuresNameTheirLoop) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"loop_\n_space_group_magn_transforms.id\n_space_group_magn_transforms.Pp_abc\n_transform_note\n",
       " Error reading _space_group_magn_transforms in loop"},
      {"loop_\n_magnetic_propagation_vector_seq_id\n_parent_propagation_vector.kxkykz\nk1 '0,0,0'\n",
       " Error reading the propagation vector loop"},
      {"loop_\n_atom_type_symbol\n_atom_type_symbol_mag_form\n_atom_type_oxidation_number\n"
       "_atom_type_radius_bond\nMn 2 1.2 0\n",
       " Error reading the _atom_type_symbol in loop"},
      {"loop_\n_magnetic_atom_site_moment_symmetry_constraints_label\n_atom_site_moment.symmform\nMn1 0,0,mz\n",
       " Error reading the magnetic_atom_site_moment_symmetry_constraints loop"},
      // The early operator loop needs three operation tags.
      {"loop_\n_magnetic_space_group_symop_id\n_magnetic_space_group_symop_operation_xyz\n"
       "_magnetic_space_group_symop_operation_mxmymz\n1 x,y,z,+1 mx,my,mz\n",
       " Error reading the _magnetic_space_group_symop_operation loop"},
      {"loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.mxmymz\n1 mx,my,mz\n",
       " Error reading the _space_group_symop_magn_operation loop"},
      {"loop_\n_space_group_symop.magn_id\n_space_group_symop.magn_operation_xyz\n1 x,y,z,+1\n",
       " Error reading the _space_group_symop.magn_operation loop"},
      {"loop_\n_space_group_symop_magn.id\n_space_group_symop_magn.xyz\n1 x,y,z,+1\n",
       " Error reading the _space_group_symop.magn_operation loop"},
      {"loop_\n_space_group_symop.magn_centering_id\n_space_group_symop.magn_centering_xyz\n1 x,y,z,+1\n",
       " Error reading the _space_group_symop_magn_centering loop"},
      {"loop_\n_space_group_symop_magn_centering.id\n_space_group_symop_magn_centering.mxmymz\n1 mx,my,mz\n",
       " Error reading the _space_group_symop_magn_centering.xyz loop"},
      // A tag that is no atom column ends the columns: z is hidden.
      {"loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_adp_type\n"
       "_atom_site_fract_z\nFe1 0 0 Uiso 0\n",
       " Error reading the asymmetric unit of magnetic atoms"},
      {"loop_\n_atom_site_moment_label\n_atom_site_moment_crystalaxis_x\n_atom_site_moment_crystalaxis_y\n"
       "_atom_site_moment_symmform\nFe1 0 0 0,0,mz\n",
       " Error reading the magnetic_atom_site_moment loop"},
      {"_parent_space_group.IT_number ?\n", " Error reading the number of the parent space group"},
  };
  const std::string ops = "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
                          "1 x,y,z,+1\n";
  for (const Case& c : cases) {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_CIF(write_file("mcif_test_header.mcif", std::string(Header) + c.text + "\n" + ops), cell, g,
                      atoms);
    EXPECT_TRUE(MagSymmetry_Error_Flag) << c.text;
    EXPECT_EQ(err(), c.message) << c.text;
    EXPECT_EQ(g.multiplicity, 0) << c.text;  // stopped in the scan
  }
}

// Rows are the lines up to the first blank line, one row a line: a loop
// not closed by a blank line takes the next "loop_" as a row, and a line
// after the blank line is no row.  P-1' (x,y,z and -x,-y,-z primed) has
// two operators, P1 one.
TEST(ReadMagneticCif, RowsEndAtTheFirstBlankLine) {
  const std::string ops = "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n";
  const std::string atom = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                           "Co1 0.1 0.2 0.3\n";
  struct Case {
    std::string rows;
    int multiplicity;  // 0: an error
    const char* message;
  };
  const Case cases[] = {
      {"1 x,y,z,+1\n2 -x,-y,-z,-1\n\n", 2, ""},
      {"1 x,y,z,+1\n2 -x,-y,-z,-1\n", 0, " Error reading the time inversion in line: loop_"},
      {"1 x,y,z,+1\n\n2 -x,-y,-z,-1\n\n", 1, ""},
      // One line is one row: its third word stands where the moment text does.
      {"1 x,y,z,+1  2 -x,-y,-z,-1\n\n", 0, " Error reading the moment operator in line: 1 x,y,z,+1  2 -x,-y,-z,-1"},
  };
  for (const Case& c : cases) {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_CIF(write_file("mcif_test_rows.mcif", std::string(Header) + ops + c.rows + atom), cell, g, atoms);
    if (c.multiplicity == 0) {
      EXPECT_TRUE(MagSymmetry_Error_Flag) << c.rows;
      EXPECT_EQ(err(), c.message) << c.rows;
      continue;
    }
    ASSERT_FALSE(MagSymmetry_Error_Flag) << c.rows << err();
    EXPECT_EQ(g.multiplicity, c.multiplicity) << c.rows;
    ASSERT_EQ(atoms.natoms, 1) << c.rows;
    EXPECT_EQ(std::string(trimmed(atoms.atom(1).label)), "Co1");
  }
}

// A moment row of the wrong length stops the read where the moments are
// built: the cell, the group and the atoms are in place by then, and the
// rows before it are stored; without operators the file fails on that
// first.
TEST(ReadMagneticCif, MomentRowFailsAfterCellGroupAndAtoms) {
  const std::string ops = "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
                          "1 x,y,z,+1\n2 -x,-y,-z,-1\n\n";
  const std::string rest = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                           "Fe1 0.1 0.2 0.3\nFe2 0.4 0.5 0.6\n\n"
                           "loop_\n_atom_site_moment.label\n_atom_site_moment.crystalaxis_x\n"
                           "_atom_site_moment.crystalaxis_y\n_atom_site_moment.crystalaxis_z\n"
                           "Fe1 1.0 0.0 2.5\nFe2 -1.0 0.5\n";
  const std::string short_row =
      " Error reading magnetic moment #   2 -> 4-5 items expected in this line: 'Label mx my mz', read: "
      "Fe2 -1.0 0.5";
  Cell_Type cell;
  cell.cell_len = Vec3f{{7.0f, 8.0f, 9.0f}};
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_CIF(write_file("mcif_test_moment_order.mcif", std::string(Header) + ops + rest), cell, g, atoms);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(), short_row);
  EXPECT_EQ(cell.cell_len(2), 5.0f);
  EXPECT_EQ(g.multiplicity, 2);  // P-1'
  EXPECT_EQ(g.group_type, 3);
  ASSERT_EQ(atoms.natoms, 2);
  EXPECT_NEAR(atoms.atom(2).x(3), 0.6f, 1e-6);
  EXPECT_EQ(atoms.atom(1).skr(3, 1), 2.5f);  // row 1 is stored
  EXPECT_EQ(atoms.atom(2).skr(1, 1), 0.0f);

  Read_Magnetic_CIF(write_file("mcif_test_moment_noops.mcif", std::string(Header) + rest), cell, g, atoms);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(), " No symmetry operators have been provided in the MCIF file mcif_test_moment_noops.mcif");
}

// Fixed header positions: the transforms loop takes its setting from the
// first row only (when its third word is BNS), ignores the second and scans
// the lines after it as any others; an irrep header ends after six tag
// lines, the small dimension found under either form.
TEST(ReadMagneticCif, TransformsAndIrrepHeadersByPosition) {
  const std::string ops = "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
                          "1 x,y,z,+1\n\n";
  const std::string head = "loop_\n_space_group_magn_transforms.id\n_space_group_magn_transforms.Pp_abc\n"
                           "_space_group_magn_transforms.description\n";
  struct Case {
    const char* rows;
    const char* to_standard;
    float a;
  };
  const Case cases[] = {
      {"1 a,b,c;0,0,0 BNS\n2 a,b,2c;0,0,0 OG\n", "a,b,c;0,0,0", 5.0f},
      {"1 a,b,2c;0,0,0 OG\n2 a,b,c;0,0,0 BNS\n", "", 5.0f},
      // The line after the two rows is an item again.
      {"1 a-b,a+b,c;0,0,0 BNS\n2 a,b,c;0,0,0 OG\n_cell_length_a 6.5\n", "a-b,a+b,c;0,0,0", 6.5f},
  };
  for (const Case& c : cases) {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_CIF(write_file("mcif_test_transforms.mcif", std::string(Header) + head + c.rows + "\n" + ops),
                      cell, g, atoms);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    EXPECT_EQ(std::string(trimmed(g.to_standard)), c.to_standard) << c.rows;
    EXPECT_EQ(cell.cell_len(1), c.a) << c.rows;
  }

  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_CIF(write_file("mcif_test_irrep6.mcif",
                               std::string(Header) + ops +
                                   "loop_\n_irrep_id\n_irrep_dimension\n_irrep_small_dimension\n"
                                   "_irrep_direction_type\n_irrep_action\n_irrep_modes_number\n_irrep_presence\n"
                                   "mGM3+ 2 1 (a,0) primary 4 yes\nmGM1- 1 1 (a) secondary 1 no\n"),
                    cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(g.irrep_count, 2);
  EXPECT_EQ(std::string(trimmed(g.irrep_id(1))), "mGM3+");
  EXPECT_EQ(g.irrep_dimension(1), 2);
  EXPECT_EQ(g.small_irrep_dimension(1), 1);
  EXPECT_EQ(std::string(trimmed(g.irrep_direction_type(1))), "(a,0)");
  EXPECT_EQ(std::string(trimmed(g.irrep_action(2))), "secondary");
  EXPECT_EQ(g.irrep_modes_number(1), 4);
  EXPECT_EQ(g.irrep_modes_number(2), 1);
}

// A header tag written twice takes the next column each time, and the
// later one is the column read: the dimension 3 of the third word, and
// x = 0.2 of the third word with y and z after it.
TEST(ReadMagneticCif, RepeatedHeaderTagIsTheLaterColumn) {
  const std::string ops = "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
                          "1 x,y,z,+1\n\n";
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_CIF(write_file("mcif_test_repeated.mcif",
                               std::string(Header) + ops +
                                   "loop_\n_irrep_id\n_irrep_dimension\n_irrep_dimension\n_irrep_action\n"
                                   "mGM1+ 1 3 primary\n\n"
                                   "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_x\n"
                                   "_atom_site_fract_y\n_atom_site_fract_z\nFe1 0.1 0.2 0.3 0.4\n\n"),
                    cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(g.irrep_count, 1);
  EXPECT_EQ(g.irrep_dimension(1), 3);
  EXPECT_EQ(std::string(trimmed(g.irrep_action(1))), "primary");
  ASSERT_EQ(atoms.natoms, 1);
  EXPECT_FLOAT_EQ(atoms.atom(1).x(1), 0.2f);
  EXPECT_FLOAT_EQ(atoms.atom(1).x(2), 0.3f);
  EXPECT_FLOAT_EQ(atoms.atom(1).x(3), 0.4f);
}

// Two operator loops of different kinds share one store: the later loop's
// row 1 replaces row 1 of the earlier one, and the count of the
// "_space_group_symop.magn_id" kind (2) decides how many rows make the
// group: x,y,z and the primed inversion, P-1' (type 3).
TEST(ReadMagneticCif, TwoOperatorLoopsShareTheirRows) {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_CIF(write_file("mcif_test_twoloops.mcif",
                               std::string(Header) +
                                   "loop_\n_space_group_symop.magn_id\n_space_group_symop.magn_operation_xyz\n"
                                   "_space_group_symop.magn_operation_mxmymz\n1 x,y,z,-1 -mx,-my,-mz\n"
                                   "2 -x,-y,-z,-1 -mx,-my,-mz\n\n"
                                   "loop_\n_space_group_symop_magn_operation.id\n"
                                   "_space_group_symop_magn_operation.xyz\n1 x,y,z,+1\n\n"),
                    cell, g, atoms);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(g.multiplicity, 2);
  EXPECT_EQ(g.group_type, 3);
  EXPECT_EQ(g.mag_ops(1).phase, 1.0f);
  EXPECT_EQ(g.mag_ops(2).phase, -1.0f);
}

// Single values as the line gives them: yes counts only in quotes, a
// quoted parent name loses its quotes, an unquoted one is kept whole; the
// first word of a line is a tag in any case and after blanks, an indented
// "#" line is no item; header lines of a loop are compared as written, so a
// U column in lower case is no column.  B = 8 pi^2 U.
TEST(ReadMagneticCif, SingleValuesAndHeaderLinesAsWritten) {
  const std::string ops = "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
                          "1 x,y,z,+1\n\n";
  struct Setting {
    const char* value;
    bool standard;
  };
  for (const Setting& s : {Setting{"yes", false}, Setting{"'yes'", true}, Setting{"\"YES\"", true},
                           Setting{"'no'", false}}) {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_CIF(write_file("mcif_test_setting.mcif", std::string(Header) +
                                                               "_magnetic_space_group.standard_setting " + s.value +
                                                               "\n" + ops),
                      cell, g, atoms);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    EXPECT_EQ(g.standard_setting, s.standard) << s.value;
  }
  struct Parent {
    const char* value;
    const char* symbol;
  };
  for (const Parent& p : {Parent{"'Pnma'", "Pnma"}, Parent{"Pnma", "Pnma"}, Parent{"\"P 42/m n m\"", "P 42/m n m"}}) {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_CIF(write_file("mcif_test_parent.mcif",
                                 std::string(Header) + "_parent_space_group.name_H-M " + p.value + "\n" + ops),
                      cell, g, atoms);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    EXPECT_EQ(std::string(trimmed(g.parent_symbol)), p.symbol) << p.value;
  }
  // The parent number is read in free format: a comma or a slash ends it
  // as a blank does.
  for (const char* value : {"62", "62,", "62/", "62 Pnma", "+62"}) {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_CIF(write_file("mcif_test_parent.mcif",
                                 std::string(Header) + "_parent_space_group.IT_number " + value + "\n" + ops),
                      cell, g, atoms);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << value << ": " << err();
    EXPECT_EQ(g.parent_number, 62) << value;
  }

  // Capital and indented tags; an indented "#" line is no item.
  {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_CIF(write_file("mcif_test_indent.mcif",
                                 "data_t\n   _CELL_LENGTH_A 4.0\n_cell_length_b 5.0\n  # _cell_length_b 9.0\n"
                                 "_Cell_Length_C 6.0\n" + ops),
                      cell, g, atoms);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    EXPECT_EQ(cell.cell_len(1), 4.0f);
    EXPECT_EQ(cell.cell_len(2), 5.0f);
    EXPECT_EQ(cell.cell_len(3), 6.0f);
  }
  // b, c and the angles without a: the cell as passed in.
  {
    Cell_Type cell;
    cell.cell_len = Vec3f{{7.0f, 8.0f, 9.0f}};
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_CIF(write_file("mcif_test_noa.mcif", "data_t\n_cell_length_b 5\n_cell_length_c 5\n" + ops), cell,
                      g, atoms);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    EXPECT_FALSE(g.cell_read);
    EXPECT_EQ(cell.cell_len(2), 8.0f);
  }
  // U = 0.01: B = 0.7895683 under the column as written, 0 when the tag
  // is in lower case.
  struct U_Case {
    const char* tag;
    float biso;
  };
  for (const U_Case& u : {U_Case{"_atom_site_U_iso_or_equiv", 0.7895683f}, U_Case{"_atom_site_u_iso_or_equiv", 0.0f}}) {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_CIF(write_file("mcif_test_ucol.mcif", std::string(Header) + ops +
                                                            "loop_\n_atom_site_label\n_atom_site_fract_x\n"
                                                            "_atom_site_fract_y\n_atom_site_fract_z\n" +
                                                            u.tag + "\nCo1 0.1 0.2 0.3 0.01\n"),
                      cell, g, atoms);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    ASSERT_EQ(atoms.natoms, 1);
    EXPECT_NEAR(atoms.atom(1).biso, u.biso, 1e-6) << u.tag;
  }
}

// Every fixture cut after each of its lines, and with each line dropped,
// is read without a fault of memory: a cut file either gives a group or
// sets the error flag with a message.
TEST(ReadMagneticCif, DamagedFilesFailCleanly) {
  for (const Fixture& fx : fixtures()) {
    std::ifstream in(Data + fx.file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    for (size_t n = 0; n <= lines.size(); ++n) {
      for (int mode = 0; mode < 2; ++mode) {
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) {
          if (mode == 0 && i >= n) break;
          if (mode == 1 && i == n) continue;
          text += lines[i] + "\n";
        }
        Cell_Type cell;
        Magnetic_Space_Group_Type g;
        Magnetic_Atom_List_Type atoms;
        Read_Magnetic_CIF(write_file("mcif_test_damaged.mcif", text), cell, g, atoms);
        if (MagSymmetry_Error_Flag)
          EXPECT_FALSE(err().empty()) << fx.file << " line " << n;
        else
          EXPECT_GE(g.multiplicity, 1) << fx.file << " line " << n;
      }
    }
  }
}

}  // namespace korv_magnetic_symmetry_mcif_test

}  // namespace korv
