// Tests of the molecular keyword-file writers: the lines of a small
// molecule against the layouts worked out by hand (Fw.d and Iw fields
// counted character by character), the round trip through the readers of a
// Z-matrix molecule and of a Cartesian molecule with T, L and S tensors and
// refinement codes, and numbers too wide for their fields.
#include "korv_structure_files_molecular_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_molecular_crystals.h"
#include "korv_structure_files_molecular.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace korv {
namespace korv_structure_files_molecular_writer_test {

using korv::test::unit_lines;

constexpr int test_unit = 78;

// Runs a writer on the test unit and returns the lines it produced. The writer's status is checked
// inside, so each test that uses this also checks for a zero return.
template <class F>
std::vector<std::string> capture(F&& write) {
  return unit_lines(test_unit, [&](int u) { EXPECT_EQ(write(u), io::io_ok); });
}

// One atom row in the order of the written columns, followed by the five codes. The codes default
// to 0, so an initializer that stops after occ describes an atom without a VARY line.
struct AtomIn {
  const char* label;
  const char* species;
  float c1, c2, c3;
  int n1, n2, n3;
  float biso, occ;
  float m1 = 0, m2 = 0, m3 = 0, mb = 0, mo = 0;  // codes
};

// Builds a molecule from plain rows, leaving placement, codes of the placement and tensors to the
// caller.
Molecule_Type make_molecule(const char* name, const char* coord_type, const std::vector<AtomIn>& atoms) {
  Molecule_Type m;
  // This call has to come first: it gives the arrays their size and sets the atom_count that
  // bounds the loop.
  Init_Molecule(m, static_cast<int>(atoms.size()));
  set_text(m.mol_name, name);
  m.coord_type = coord_type;
  for (int i = 1; i <= m.atom_count; ++i) {
    // The vector counts from 0 and the molecule arrays from 1.
    const AtomIn& a = atoms[static_cast<size_t>(i - 1)];
    set_text(m.atom_label(i), a.label);
    set_text(m.atom_species(i), a.species);
    m.coords(1, i) = a.c1;
    m.coords(2, i) = a.c2;
    m.coords(3, i) = a.c3;
    m.connectivity(1, i) = a.n1;
    m.connectivity(2, i) = a.n2;
    m.connectivity(3, i) = a.n3;
    m.biso(i) = a.biso;
    m.occ(i) = a.occ;
    m.coords_mult(1, i) = a.m1;
    m.coords_mult(2, i) = a.m2;
    m.coords_mult(3, i) = a.m3;
    m.biso_mult(i) = a.mb;
    m.occ_mult(i) = a.mo;
  }
  return m;
}

// Sets the position and orientation together with the three state flags. expect_same_molecule
// compares those flags with the ones the reader sets, so a molecule for the round trip has to go
// through here.
void place(Molecule_Type& m, Vec3f centre, Vec3f angles, const char* angle_type, const char* thermal) {
  m.centre = centre;
  m.angles = angles;
  m.angle_type = angle_type;
  m.thermal_type = thermal;
  m.has_crystal = true;
  // The matrix depends on the angle convention, so angle_type must already be assigned.
  Get_Orientation_Matrix(m.angle_type, angles(1), angles(2), angles(3), m.orientation_matrix);
  m.has_orientation_matrix = true;
  m.has_connectivity = true;
}

// The reference molecule of the layout tests. O1 and H1 have no codes while H2 has some, so both
// forms of the atom row appear; the blank thermal type leaves out the tensor lines.
Molecule_Type water() {
  Molecule_Type m = make_molecule("water", "C",
                                  {{"O1", "O", 0.0f, 0.0f, 0.0f, 0, 0, 0, 1.5f, 1.0f},
                                   {"H1", "H", 0.9572f, 0.0f, 0.0f, 1, 0, 0, 2.0f, 1.0f},
                                   {"H2", "H", -0.24f, 0.9266f, 0.0f, 1, 2, 0, 2.0f, 0.5f, 101, 111, 0, 0, 0.5f}});
  place(m, Vec3f{{0.25f, 0.5f, 0.125f}}, Vec3f{{30.f, 90.f, -45.f}}, "P", "   ");
  m.centre_mult = Vec3f{{11, 21, 31}};
  // The zero between two codes checks that an unrefined parameter still fills its column.
  m.angles_mult = Vec3f{{41, 0, -51}};
  return m;
}

// Wraps a molecule in a cubic cell of edge 10 and sets no free atoms, so the output of
// Write_KLF_Molecules starts directly with the empty line of the molecule block.
Molecular_Crystal_Type one_molecule_crystal(const Molecule_Type& m) {
  Molecular_Crystal_Type c;
  set_crystal_cell(Vec3f{{10.f, 10.f, 10.f}}, Vec3f{{90.f, 90.f, 90.f}}, c.cell, 'A');
  c.molecule_count = 1;
  c.molecules = Array1<Molecule_Type>(1);
  c.molecules(1) = m;
  return c;
}

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// Compares whole lines, so a shift of one column fails. In the last line the code 101 is padded to
// twelve characters, and 0.5 shows that a fractional code keeps its shortest form.
TEST(KlfMolecularWriter, MoleculeBlockLineByLine) {
  const auto lines = capture([&](int u) { return Write_KLF_Molecules(one_molecule_crystal(water()), u); });
  // MOLEX, 2X, I3, 2X, name, 2X, type; 6 x F11.5, 6X, conv, 10X, thermal
  // (blanks as "-"); 6 codes right-justified in 10; then the atoms: label
  // (A20), 2X, species (A4), 3 x F12.5, 3 x I4, 2 x F12.5.
  const std::vector<std::string> expected = {
      "",
      "MOLEX    3  water  C",
      "!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles TypeThermal",
      "    0.25000    0.50000    0.12500   30.00000   90.00000  -45.00000      P          -",
      "        11        21        31        41         0       -51   ! Refinemencodes",
      "!Atom   Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ",
      "O1" + blanks(18) + "  O   " + "     0.00000     0.00000     0.00000   0   0   0     1.50000     1.00000",
      "H1" + blanks(18) + "  H   " + "     0.95720     0.00000     0.00000   1   0   0     2.00000     1.00000",
      "H2" + blanks(18) + "  H   " + "    -0.24000     0.92660     0.00000   1   2   0     2.00000     0.50000  VARY",
      blanks(26) + "         101         111           0" + blanks(12) + "           0         0.5",
  };
  // The sizes must agree before the loop, which indexes both lists by the expected length.
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

// Checks the pieces around the atom rows: the column titles, the two ways of handling a crystal
// without free atoms, and the header that precedes the molecules.
TEST(KlfMolecularWriter, HeaderTitlesAndEmptyTables) {
  // Column titles by coordinate type, either case.
  struct Case {
    const char* type;
    const char* title;
  } cases[] = {
      {"z", "!Atom   Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ "},
      {"F", "!Atom   Type        X           Y           Z     N1  N2  N3      Biso        Occ "},
      {"s", "!Atom   Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ "},
      {"Q", "!Atom   Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ "},
  };
  for (const Case& k : cases) {
    Molecule_Type m = water();
    // Lower-case z and s check that the letter is upper-cased before the choice, and Q reaches the
    // default titles.
    m.coord_type = k.type;
    const auto lines = capture([&](int u) { return Write_KLF_Molecules(one_molecule_crystal(m), u); });
    ASSERT_GE(lines.size(), 6u);
    // Index 5 is the sixth line of the block, after the empty line, the head, the placement
    // titles, the values and their codes.
    EXPECT_EQ(lines[5], k.title) << k.type;
  }

  // No free atoms: the atom table says so, the molecule writer writes none.
  const Molecular_Crystal_Type c = one_molecule_crystal(water());
  const auto table = capture([&](int u) { return Write_KLF_Atom_Table(c, u); });
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0], "!  No atoms ...");

  // The header of the crystal writer, then the molecule block.
  Molecular_Crystal_Type d = c;
  // Number and symbol are filled in by hand, since the header lines checked below need just these
  // two.
  d.space_group.Spg_Number = 1;
  set_text(d.space_group.HM_Symbol, "P 1");
  // The blanks at the end of the title check that it is trimmed before it is written.
  const auto all = capture([&](int u) { return Write_KLF_Molecular_Crystal(u, d, "water in a box   "); });
  // Eight lines reach from the title to the MOLEX head: title, remark, cell titles, cell, two for
  // the space group, the empty line and the head.
  ASSERT_GE(all.size(), 8u);
  EXPECT_EQ(all[0], "TITLE water in a box");
  EXPECT_EQ(all[1], "!  Automatically generated KLF file (Write_KLF)");
  // The cell has no standard deviations, so the numbers carry no brackets; each is padded to 16
  // characters.
  EXPECT_EQ(all[3], "Cell " + fixed_text(" 10.0000", 16) + fixed_text(" 10.0000", 16) + fixed_text(" 10.0000", 16) +
                        fixed_text(" 90.0000", 16) + fixed_text(" 90.0000", 16) + fixed_text(" 90.0000", 16));
  EXPECT_EQ(all[4], "!     Space Group #   1");
  EXPECT_EQ(all[5], "Spgr  " + fixed_text("P 1", 20));
  EXPECT_EQ(all[6], "");
  EXPECT_EQ(all[7], "MOLEX    3  water  C");
}

// The crystal of the round trip: two free atoms, a Z-matrix molecule
// (hydrogen peroxide, Euler angles, no tensors) and a Cartesian molecule
// with a blank in its name, polar angles and all three tensors.
Molecular_Crystal_Type round_trip_crystal() {
  Molecular_Crystal_Type c;
  // Standard deviations are given for the three lengths and for beta, so the cell line must carry
  // values with and without a deviation through the reader.
  set_crystal_cell(Vec3f{{7.5f, 9.25f, 11.0f}}, Vec3f{{90.f, 101.5f, 90.f}}, c.cell, 'A',
                   Vec3f{{0.001f, 0.002f, 0.003f}}, Vec3f{{0.f, 0.05f, 0.f}});
  Set_SpaceGroup("P 1 21/c 1", c.space_group);

  c.free_atom_count = 2;
  c.free_atoms = Array1<Atom_Type>(2);
  Atom_Type& na = c.free_atoms(1);
  set_text(na.label, "Na1");
  set_text(na.chem_symbol, "Na");
  na.x = Vec3f{{0.125f, 0.25f, 0.375f}};
  // Na1 has coordinate deviations and Cl12 has none, which covers both forms in the free-atom
  // table.
  na.x_std = Vec3f{{0.0002f, 0.0003f, 0.0004f}};
  na.biso = 1.25f;
  na.occ = 1.0f;
  Atom_Type& cl = c.free_atoms(2);
  set_text(cl.label, "Cl12");
  set_text(cl.chem_symbol, "Cl");
  cl.x = Vec3f{{-0.1f, 0.6f, 0.05f}};
  cl.biso = 0.75f;
  cl.occ = 0.5f;

  // In a Z-matrix row the three numbers are distance, bond angle and torsion angle, and the
  // connectivity names the earlier atoms they refer to: H2 is placed from atoms 2, 1 and 3. O2 is
  // coded through its occupancy alone, the last value tested before VARY is written.
  Molecule_Type hooh = make_molecule(
      "HOOH", "Z",
      {{"O1", "O", 0.0f, 0.0f, 0.0f, 0, 0, 0, 1.1f, 1.0f},
       {"O2", "O", 1.475f, 0.0f, 0.0f, 1, 0, 0, 1.2f, 1.0f, 0, 0, 0, 0, 0.25f},
       {"H1", "H", 0.95f, 94.8f, 0.0f, 1, 2, 0, 2.5f, 1.0f},
       {"H2", "H", 0.95f, 94.8f, 119.8f, 2, 1, 3, 2.6f, 0.875f, 0, 0, 41, 51, 0}});
  place(hooh, Vec3f{{0.1f, 0.2f, 0.3f}}, Vec3f{{10.f, 20.f, 30.f}}, "E", "   ");
  // The fractional code 1.5 stands beside integral ones, so a reader or writer that treated codes
  // as integers would fail.
  hooh.centre_mult = Vec3f{{1.5f, 0, 21}};
  hooh.angles_mult = Vec3f{{0, 31, 0}};

  // The blank in the name forces the quoted form in the head line.
  Molecule_Type no2 = make_molecule("nitrite ion", "C",
                                    {{"N1", "N", 0.0f, 0.0f, 0.0f, 0, 0, 0, 2.5f, 1.0f, 161, 171, 181, 191, 0},
                                     {"O1", "O", 1.24f, 0.0f, 0.0f, 1, 0, 0, 3.0f, 1.0f, 0, 0, 201},
                                     {"O2", "O", -0.43f, 1.16f, 0.0f, 1, 2, 0, 3.1f, 0.5f}});
  place(no2, Vec3f{{0.75f, -0.25f, 0.5f}}, Vec3f{{-30.f, 45.f, 170.f}}, "P", "TLS");
  no2.centre_mult = Vec3f{{11, 21, 31}};
  no2.angles_mult = Vec3f{{41, 0, -51}};
  no2.tls_t = Vec<float, 6>{{0.0123f, 0.02f, 0.03f, 0.001f, -0.002f, 0.003f}};
  no2.tls_t_mult = Vec<float, 6>{{61, 71, 81, 0, 0, 0}};
  no2.tls_l = Vec<float, 6>{{1.5f, 2.25f, 3.0f, 0.1f, 0.2f, -0.3f}};
  no2.tls_l_mult = Vec<float, 6>{{0, 0, 0, 91, 101, 111}};
  // The matrix is not symmetric, with 0.02 at (1,2) and 0.04 at (2,1), so writing or reading S by
  // columns instead of rows would be noticed.
  no2.tls_s = Mat3f::from_rows({{0.01f, 0.02f, 0.03f}, {0.04f, -0.05f, 0.06f}, {0.07f, 0.08f, 0.09f}});
  no2.tls_s_mult = Mat3f::from_rows({{121, 131, 141}, {0, 0, 0}, {0, 0, -151}});

  c.molecule_count = 2;
  c.molecules = Array1<Molecule_Type>(2);
  c.molecules(1) = hooh;
  c.molecules(2) = no2;
  return c;
}

// Compares what was read with what was written. The tolerances follow the formats: five decimals
// can be off by half a unit in the fifth place, so 1e-5 is allowed there, while codes are written
// exactly and must match as floats.
void expect_same_molecule(const Molecule_Type& got, const Molecule_Type& want) {
  SCOPED_TRACE(want.mol_name);
  EXPECT_EQ(got.mol_name, want.mol_name);
  EXPECT_EQ(got.coord_type, want.coord_type);
  EXPECT_EQ(got.angle_type, want.angle_type);
  // The atom loop below runs to the expected count, so a shorter result has to stop the comparison
  // here.
  ASSERT_EQ(got.atom_count, want.atom_count);
  EXPECT_EQ(got.has_crystal, want.has_crystal);
  EXPECT_EQ(got.has_orientation_matrix, want.has_orientation_matrix);
  EXPECT_EQ(got.has_connectivity, want.has_connectivity);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(got.centre(k), want.centre(k), 1e-5f);
    EXPECT_NEAR(got.angles(k), want.angles(k), 1e-5f);
    EXPECT_FLOAT_EQ(got.centre_mult(k), want.centre_mult(k));
    EXPECT_FLOAT_EQ(got.angles_mult(k), want.angles_mult(k));
  }
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      // The matrix itself is not written to the file, so a match shows that the angles and their
      // convention were enough to rebuild it.
      EXPECT_NEAR(got.orientation_matrix(i, j), want.orientation_matrix(i, j), 1e-5f);
      EXPECT_NEAR(got.tls_s(i, j), want.tls_s(i, j), 1e-7f);
      EXPECT_FLOAT_EQ(got.tls_s_mult(i, j), want.tls_s_mult(i, j));
    }
  for (int k = 1; k <= 6; ++k) {
    EXPECT_NEAR(got.tls_t(k), want.tls_t(k), 1e-7f);
    // The limit is wider than for T because the L elements are larger: near 3 neighbouring floats
    // are already about 2.4e-7 apart.
    EXPECT_NEAR(got.tls_l(k), want.tls_l(k), 1e-6f);
    EXPECT_FLOAT_EQ(got.tls_t_mult(k), want.tls_t_mult(k));
    EXPECT_FLOAT_EQ(got.tls_l_mult(k), want.tls_l_mult(k));
  }
  for (int i = 1; i <= want.atom_count; ++i) {
    SCOPED_TRACE(want.atom_label(i));
    EXPECT_EQ(got.atom_label(i), want.atom_label(i));
    EXPECT_EQ(got.atom_species(i), want.atom_species(i));
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(got.coords(k, i), want.coords(k, i), 1e-5f);
      EXPECT_EQ(got.connectivity(k, i), want.connectivity(k, i));
      EXPECT_FLOAT_EQ(got.coords_mult(k, i), want.coords_mult(k, i));
    }
    EXPECT_NEAR(got.biso(i), want.biso(i), 1e-5f);
    EXPECT_NEAR(got.occ(i), want.occ(i), 1e-5f);
    EXPECT_FLOAT_EQ(got.biso_mult(i), want.biso_mult(i));
    EXPECT_FLOAT_EQ(got.occ_mult(i), want.occ_mult(i));
  }
}

// Sends a crystal through a real file and back, which also checks that header, free atoms and two
// successive molecules can be told apart by the reader.
TEST(KlfMolecularWriter, RoundTripKeepsEveryField) {
  const Molecular_Crystal_Type c = round_trip_crystal();
  const char* file = "KlfMolecularWriter_RoundTrip.klf";
  ASSERT_EQ(io::open_unit(test_unit, file, {io::FileStatus::Replace, io::FileAction::Write}), io::io_ok);
  ASSERT_EQ(Write_KLF_Molecular_Crystal(test_unit, c, "round trip"), io::io_ok);
  // The unit must be closed before the reader opens the same file by name, or the last lines might
  // not be on disk yet.
  io::close_unit(test_unit);

  Molecular_Crystal_Type r;
  Read_Molecular_Crystal_File(file, r);
  // A failed read stops the test, since the comparisons below would index arrays that may be
  // empty.
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;

  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(r.cell.cell_len(k), c.cell.cell_len(k), 1e-4f);
    EXPECT_NEAR(r.cell.cell_ang(k), c.cell.cell_ang(k), 1e-4f);
    EXPECT_NEAR(r.cell.len_sigma(k), c.cell.len_sigma(k), 1e-6f);
    EXPECT_NEAR(r.cell.ang_sigma(k), c.cell.ang_sigma(k), 1e-6f);
  }
  // 14 is the space group number of P 21/c.
  EXPECT_EQ(r.space_group.Spg_Number, 14);

  ASSERT_EQ(r.free_atom_count, 2);
  for (int i = 1; i <= 2; ++i) {
    const Atom_Type& a = r.free_atoms(i);
    const Atom_Type& b = c.free_atoms(i);
    EXPECT_EQ(a.label, b.label);
    EXPECT_EQ(a.chem_symbol, b.chem_symbol);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(a.x(k), b.x(k), 1e-5f);
      EXPECT_NEAR(a.x_std(k), b.x_std(k), 1e-7f);
    }
    EXPECT_NEAR(a.biso, b.biso, 1e-5f);
    EXPECT_NEAR(a.occ, b.occ, 1e-5f);
  }

  ASSERT_EQ(r.molecule_count, 2);
  // The Z-matrix molecule asks for no tensor: its blank thermal type comes
  // back as "-", which asks for none either.
  expect_same_molecule(r.molecules(1), c.molecules(1));
  EXPECT_EQ(r.molecules(1).thermal_type, "-  ");
  expect_same_molecule(r.molecules(2), c.molecules(2));
  EXPECT_EQ(r.molecules(2).thermal_type, "TLS");
}

TEST(KlfMolecularWriter, WideNumbersWidenTheirFields) {
  // 1000 atoms (I3 would give ***), a centre beyond F11.5, a coordinate
  // beyond F12.5, a code of eleven characters.
  std::vector<AtomIn> atoms(1000, AtomIn{"C", "C", 0.5f, 0.25f, 0.125f, 0, 0, 0, 1.0f, 1.0f});
  // 2500000 with five decimals takes 13 characters and overflows F12.5; so does -123456.5 through
  // its sign.
  atoms[0].c1 = 2500000.0f;
  atoms[1].c2 = -123456.5f;
  Molecule_Type m = make_molecule("big", "C", atoms);
  // Both large centre values need twelve characters in a field of eleven. The one-letter thermal
  // type is shorter than three characters, so its padding is checked as well.
  place(m, Vec3f{{123456.78f, -98765.5f, 0.5f}}, Vec3f{{0.f, 0.f, 0.f}}, "P", "T");
  // This value is an exact single-precision number. Its ten digits and sign exceed the field of
  // ten.
  m.centre_mult = Vec3f{{-1234567936.0f, 0, 0}};
  m.tls_t = Vec<float, 6>{{12345678.0f, 0, 0, 0, 0, 0}};
  const Molecular_Crystal_Type c = one_molecule_crystal(m);

  const auto lines = capture([&](int u) { return Write_KLF_Molecules(c, u); });
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "MOLEX  1000  big  C");
  // A star anywhere would mean that a number was lost to overflow.
  for (const std::string& l : lines) EXPECT_EQ(l.find('*'), std::string::npos) << l;

  File_Lines_Type fl;
  fl.nlines = static_cast<int>(lines.size());
  fl.line = Array1<std::string>(fl.nlines, blank_text(256));
  // Each line is copied into a blank-filled text of 256 characters, numbered from 1, the form the
  // reader is given here in place of a file.
  for (int i = 1; i <= fl.nlines; ++i) set_text(fl.line(i), lines[static_cast<size_t>(i - 1)]);
  Molecular_Crystal_Type r;
  // The error state is shared between calls, so it is cleared before the reader runs and its flag
  // is tested.
  Init_Err_Structure_Files();
  Read_KLF_Molecular_Crystal(fl.line, fl.nlines, r);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(r.molecule_count, 1);
  const Molecule_Type& g = r.molecules(1);
  ASSERT_EQ(g.atom_count, 1000);
  // 123456.78 is stored as 123456.78125, which five decimals hold exactly, so the strict
  // comparison is justified.
  EXPECT_FLOAT_EQ(g.centre(1), 123456.78f);
  EXPECT_FLOAT_EQ(g.centre(2), -98765.5f);
  EXPECT_FLOAT_EQ(g.centre_mult(1), -1234567936.0f);
  EXPECT_FLOAT_EQ(g.tls_t(1), 12345678.0f);
  EXPECT_FLOAT_EQ(g.coords(1, 1), 2500000.0f);
  EXPECT_FLOAT_EQ(g.coords(2, 2), -123456.5f);
  // The last atom shows that the widened rows at the top did not shift the reading of the later
  // ones.
  EXPECT_FLOAT_EQ(g.coords(3, 1000), 0.125f);
}

}  // namespace korv_structure_files_molecular_writer_test

}  // namespace korv
