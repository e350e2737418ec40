// Tests of Read_KLF_Molecular_Crystal and Read_Molecular_Crystal_File.
// Expected values are read off the fixtures by hand: multiplicities from
// International Tables Vol. A (P 1 21/c 1, No. 14: general position 4e,
// inversion centre 2a); frames worked out from their definition (origin
// P3, z along P3->P1, P2 in the xz plane at positive x) for axes along the
// cell edges of an orthogonal cell.
#include "korv_structure_files_molecular.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_molecular_crystals.h"
#include "korv_test_lines.h"
#include "korv_text.h"

namespace korv {
namespace korv_structure_files_molecular_test {

std::string fixture(const char* name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

Array1<std::string> make_lines(const std::vector<std::string>& v) { return korv::test::line_array(v, 132); }

// A crystal with an orthogonal 8 x 10 x 12 cell (x along a).
Molecular_Crystal_Type crystal_with_cell() {
  Molecular_Crystal_Type c;
  set_crystal_cell(Vec3f{{8.f, 10.f, 12.f}}, Vec3f{{90.f, 90.f, 90.f}}, c.cell, 'A');
  return c;
}

void expect_matrix(const Mat3f& m, const Mat3f& expected, float tol = 1.0e-5f) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m(i, j), expected(i, j), tol) << "element " << i << "," << j;
}

// Frame of the fixture: z along +x (P1 - P3 along a), P2 - P3 along +y, so
// y = z x (P2 - P3) = +z and x = y x z = +y: columns (y^, z^, x^).
const Mat3f frame_y_z_x = Mat3f::from_rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}});

TEST(ReadMolecularCrystalFile, FixtureGivesTheCrystal) {
  Molecular_Crystal_Type c;
  Read_Molecular_Crystal_File(fixture("klf_molecular.klf"), c);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;

  EXPECT_FLOAT_EQ(c.cell.cell_len(1), 8.0f);
  EXPECT_FLOAT_EQ(c.cell.cell_len(2), 10.0f);
  EXPECT_FLOAT_EQ(c.cell.cell_len(3), 12.0f);
  EXPECT_NEAR(c.cell.len_sigma(1), 0.0004f, 1e-7f);
  EXPECT_EQ(c.space_group.Spg_Number, 14);
  EXPECT_EQ(c.space_group.Multiplicity, 4);

  // Free atoms: Na1 on 2a gets 2/4; Cl1 keeps its own occupancy.
  ASSERT_EQ(c.free_atom_count, 2);
  ASSERT_EQ(c.free_atoms.size(), 2);
  const Atom_Type& na = c.free_atoms(1);
  const Atom_Type& cl = c.free_atoms(2);
  EXPECT_EQ(trimmed(na.label), "Na1");
  EXPECT_EQ(na.mult, 2);
  EXPECT_FLOAT_EQ(na.occ, 0.5f);
  EXPECT_FLOAT_EQ(na.biso, 1.0f);
  EXPECT_EQ(trimmed(cl.label), "Cl1");
  EXPECT_EQ(cl.mult, 4);
  EXPECT_FLOAT_EQ(cl.occ, 0.9f);
  EXPECT_FLOAT_EQ(cl.biso, 0.8f);
  EXPECT_FLOAT_EQ(cl.x(2), 0.10f);

  ASSERT_EQ(c.molecule_count, 1);
  const Molecule_Type& m = c.molecules(1);
  EXPECT_EQ(trimmed(m.mol_name), "water");
  EXPECT_EQ(m.coord_type, "Z");
  EXPECT_EQ(m.angle_type, "P");
  EXPECT_EQ(m.thermal_type, "T  ");
  ASSERT_EQ(m.atom_count, 3);
  EXPECT_TRUE(m.has_crystal);
  EXPECT_TRUE(m.has_orientation_matrix);

  // XYZ_FRAME: centre on P3, frame (y^, z^, x^), polar angles (0, 90, 90).
  EXPECT_FLOAT_EQ(m.centre(1), 0.25f);
  EXPECT_FLOAT_EQ(m.centre(2), 0.20f);
  EXPECT_FLOAT_EQ(m.centre(3), 0.30f);
  EXPECT_NEAR(m.angles(1), 0.0f, 1e-3f);
  EXPECT_NEAR(m.angles(2), 90.0f, 1e-3f);
  EXPECT_NEAR(m.angles(3), 90.0f, 1e-3f);
  expect_matrix(m.orientation_matrix, frame_y_z_x);

  // Codes and the T tensor from the block.
  EXPECT_FLOAT_EQ(m.centre_mult(1), 11.0f);
  EXPECT_FLOAT_EQ(m.centre_mult(2), 21.0f);
  EXPECT_FLOAT_EQ(m.centre_mult(3), 31.0f);
  EXPECT_FLOAT_EQ(m.angles_mult(1), 0.0f);
  const float t[6] = {0.010f, 0.020f, 0.030f, 0.001f, 0.002f, 0.003f};
  const float tc[6] = {41, 51, 61, 0, 0, 0};
  for (int k = 1; k <= 6; ++k) {
    EXPECT_FLOAT_EQ(m.tls_t(k), t[k - 1]);
    EXPECT_FLOAT_EQ(m.tls_t_mult(k), tc[k - 1]);
    EXPECT_FLOAT_EQ(m.tls_l(k), 0.0f);
  }

  // Atoms.
  struct AtomCase {
    const char* label;
    const char* species;
    float c1, c2, c3;
    int n1, n2, n3;
    float biso, occ;
  } atoms[] = {{"Ow", "O", 0.0f, 0.0f, 0.0f, 0, 0, 0, 1.5f, 1.0f},
               {"Hw1", "H", 0.9572f, 0.0f, 0.0f, 1, 0, 0, 2.0f, 1.0f},
               {"Hw2", "H", 0.9572f, 104.52f, 0.0f, 1, 2, 0, 2.5f, 0.5f}};
  for (int i = 1; i <= 3; ++i) {
    const AtomCase& a = atoms[i - 1];
    SCOPED_TRACE(a.label);
    EXPECT_EQ(trimmed(m.atom_label(i)), a.label);
    EXPECT_EQ(trimmed(m.atom_species(i)), a.species);
    EXPECT_FLOAT_EQ(m.coords(1, i), a.c1);
    EXPECT_FLOAT_EQ(m.coords(2, i), a.c2);
    EXPECT_FLOAT_EQ(m.coords(3, i), a.c3);
    EXPECT_EQ(m.connectivity(1, i), a.n1);
    EXPECT_EQ(m.connectivity(2, i), a.n2);
    EXPECT_EQ(m.connectivity(3, i), a.n3);
    EXPECT_FLOAT_EQ(m.biso(i), a.biso);
    EXPECT_FLOAT_EQ(m.occ(i), a.occ);
  }
  EXPECT_FLOAT_EQ(m.coords_mult(1, 3), 71.0f);
  EXPECT_FLOAT_EQ(m.coords_mult(2, 3), 81.0f);
  EXPECT_FLOAT_EQ(m.biso_mult(3), 91.0f);
  EXPECT_FLOAT_EQ(m.coords_mult(1, 2), 0.0f);
}

TEST(ReadMolecularCrystalFile, OtherFormatsAndFailures) {
  // A CIF file gives free atoms and no molecules.
  Molecular_Crystal_Type c;
  Read_Molecular_Crystal_File(fixture("cif_rutile.cif"), c, "CIF");
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_EQ(c.free_atom_count, 2);
  EXPECT_EQ(c.molecule_count, 0);
  EXPECT_FLOAT_EQ(c.cell.cell_len(1), 4.5937f);

  // So do SHELX files, named by the mode "shx".
  for (const char* mode : {"SHX", "shx"}) {
    Read_Molecular_Crystal_File(fixture("shelx_latt4.res"), c, mode);
    ASSERT_FALSE(StructFiles_Error_Flag) << mode << ": " << StructFiles_Error_Message;
    EXPECT_EQ(c.free_atom_count, 2) << mode;
    EXPECT_EQ(c.molecule_count, 0) << mode;
    EXPECT_FLOAT_EQ(c.cell.cell_len(1), 5.6402f) << mode;
  }
  // The file's extension is no mode of its own: "res" reads it as a keyword file.
  Read_Molecular_Crystal_File(fixture("shelx_latt4.res"), c, "res");
  EXPECT_TRUE(StructFiles_Error_Flag);

  // A missing file: the dispatcher's message, an empty crystal.
  Read_Molecular_Crystal_File("no_such_molecular_file.klf  ", c);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(trimmed(StructFiles_Error_Message),
            "The file no_such_molecular_file.klf contains nothing: no_such_molecular_file.klf does not exist");
  EXPECT_EQ(c.free_atom_count, 0);
  EXPECT_EQ(c.molecule_count, 0);
  EXPECT_FLOAT_EQ(c.cell.cell_len(1), 0.0f);
}

TEST(ReadMolecularCrystalFile, GivenLinesAreUsedAndKept) {
  File_Lines_Type fl;
  Molecular_Crystal_Type c;
  Read_Molecular_Crystal_File(fixture("klf_molecular.klf"), c, "KLF", std::nullopt, nullptr, &fl);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_EQ(fl.nlines, 24);
  // The same lines again, the file name no longer pointing to a file.
  Molecular_Crystal_Type d;
  Read_Molecular_Crystal_File("not_there.klf", d, std::nullopt, std::nullopt, nullptr, &fl);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_EQ(d.free_atom_count, 2);
  ASSERT_EQ(d.molecule_count, 1);
  EXPECT_EQ(d.molecules(1), c.molecules(1));
}

TEST(ReadMolecularCrystalFile, PlainBlocksArePlacedInAGoodCell) {
  // Plain blocks carry no placement; with a cell of positive lengths both
  // molecules are marked as in the crystal, and the free atom is stored.
  File_Lines_Type fl;
  fl.line = make_lines({"CELL 5 6 7 90 90 90", "SPGR P -1", "Atom  Fe1  Fe  0.1 0.2 0.3", "MOLE 1 first C",
                        "A1 C 0 0 0", "MOLE 2 second F", "B1 C 0 0 0", "B2 C 0.1 0 0"});
  fl.nlines = fl.line.size();
  Molecular_Crystal_Type c;
  Read_Molecular_Crystal_File("lines_only", c, std::nullopt, std::nullopt, nullptr, &fl);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_EQ(c.free_atom_count, 1);
  EXPECT_EQ(c.free_atoms.size(), 1);
  EXPECT_EQ(c.free_atoms(1).mult, 2);  // P -1: general position 2i
  ASSERT_EQ(c.molecule_count, 2);
  EXPECT_TRUE(c.molecules(1).has_crystal);
  EXPECT_TRUE(c.molecules(2).has_crystal);
  EXPECT_FALSE(c.molecules(2).has_orientation_matrix);
  EXPECT_EQ(c.molecules(2).coord_type, "F");
}

TEST(ReadMolecularCrystalFile, FailuresAreNotSuccesses) {
  // A bad free-atom line: the structure reader's error stands (the molecule
  // reader does not overwrite it) and no molecule or free atom is kept.
  const std::vector<std::string> base = {
      "CELL 10 10 10 90 90 90", "SPGR P 1", "Atom  C1  C  0.1", "Atom  C2  C  0.1 0.2 0.3",
      "MOLE 1 single C", "X1 C 0 0 0"};
  File_Lines_Type fl;
  fl.nlines = static_cast<int>(base.size());
  fl.line = make_lines(base);
  Molecular_Crystal_Type c;
  Read_Molecular_Crystal_File("lines_only", c, std::nullopt, std::nullopt, nullptr, &fl);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(trimmed(StructFiles_Error_Message), "Error reading Coordinates of atom:C1");
  EXPECT_EQ(c.free_atom_count, 0);
  EXPECT_EQ(c.molecule_count, 0);

  // A bad molecule: its message, the molecules before it kept, no free atoms.
  fl.line = make_lines({"CELL 10 10 10 90 90 90", "SPGR P 1", "Atom  C2  C  0.1 0.2 0.3", "MOLE 1 single C",
                        "X1 C 0 0 0", "MOLE 1 other Q", "X2 C 0 0 0"});
  fl.nlines = fl.line.size();
  Read_Molecular_Crystal_File("lines_only", c, std::nullopt, std::nullopt, nullptr, &fl);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(trimmed(StructFiles_Error_Message), "Coordinates Type for Molecule Unknown!");
  EXPECT_EQ(c.free_atom_count, 0);
  ASSERT_EQ(c.molecule_count, 1);
  EXPECT_EQ(trimmed(c.molecules(1).mol_name), "single");
}

TEST(ReadKlfMolecularCrystal, PhasesAndHeadLines) {
  // Words such as "molecule" in titles and phase names open no block.
  const Array1<std::string> lines = make_lines({
      "TITLE  a molecule test",               // 1
      "PHASE_ first molecule phase",         // 2
      "MOLE 1 a C",                          // 3
      "A1 C 0 0 0",                          // 4
      "  mole 2 b cartesian   ! indented",   // 5
      "B1 C 0 0 0",                          // 6
      "! MOLE in a comment",                 // 7
      "B2 C 1 0 0",                          // 8
      "PHASE_ second: molecules here",       // 9
      "MOLEX 1 c F",                         // 10
      "0.5 0.5 0.5 0 0 0 E TLS-free",        // 11 (thermal "TLS": tensors follow)
      "0 0 0 0 0 0",                         // 12
      "1 2 3 4 5 6", "0 0 0 0 0 0",          // 13, 14 T
      "1 2 3 4 5 6", "0 0 0 0 0 0",          // 15, 16 L
      "1 2 3 4 5 6 7 8 9", "0 0 0 0 0 0 0 0 0",  // 17, 18 S
      "C1 C 0.1 0.2 0.3",                    // 19
  });
  struct Case {
    int phase;
    int count;
    const char* names[2];
  } cases[] = {{1, 2, {"a", "b"}}, {2, 1, {"c", ""}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.phase);
    Molecular_Crystal_Type c = crystal_with_cell();
    Init_Err_Structure_Files();
    Read_KLF_Molecular_Crystal(lines, lines.size(), c, k.phase);
    ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
    ASSERT_EQ(c.molecule_count, k.count);
    ASSERT_EQ(c.molecules.size(), k.count);
    for (int i = 1; i <= k.count; ++i) EXPECT_EQ(trimmed(c.molecules(i).mol_name), k.names[i - 1]);
  }

  // Phase 1 gives "b" its two atoms (the comment line is no atom).
  Molecular_Crystal_Type c = crystal_with_cell();
  Read_KLF_Molecular_Crystal(lines, lines.size(), c);
  ASSERT_EQ(c.molecule_count, 2);
  EXPECT_EQ(c.molecules(2).atom_count, 2);
  EXPECT_FLOAT_EQ(c.molecules(2).coords(1, 2), 1.0f);

  // A phase that the file does not have.
  for (int p : {0, 3, 25}) {
    Molecular_Crystal_Type d;
    Init_Err_Structure_Files();
    Read_KLF_Molecular_Crystal(lines, lines.size(), d, p);
    EXPECT_TRUE(StructFiles_Error_Flag) << p;
    EXPECT_EQ(trimmed(StructFiles_Error_Message), " The phase number " + std::to_string(p) + " is not in the file");
  }
}

TEST(ReadKlfMolecularCrystal, NoBlockLeavesTheMoleculesAlone) {
  Molecular_Crystal_Type c = crystal_with_cell();
  c.molecule_count = 1;
  c.molecules = Array1<Molecule_Type>(1);
  Init_Molecule(c.molecules(1), 2);
  set_text(c.molecules(1).mol_name, "kept");
  const Molecular_Crystal_Type before = c;
  const Array1<std::string> lines = make_lines({"CELL 1 1 1 90 90 90", "! MOLE 3 x C", "", "TITLE molecule"});
  Init_Err_Structure_Files();
  Read_KLF_Molecular_Crystal(lines, lines.size(), c);
  EXPECT_FALSE(StructFiles_Error_Flag);
  EXPECT_EQ(c.molecule_count, 1);
  EXPECT_EQ(c.molecules(1), before.molecules(1));
}

TEST(ReadKlfMolecularCrystal, FrameLines) {
  // Frames in the 8 x 10 x 12 cell, P3 at the origin.
  //  z along a, P2 along b: columns (y^, z^, x^);
  //  z along c, P2 along a: z = c^, y = c^ x a^ = b^, x = b^ x c^ = a^: identity.
  struct Case {
    const char* frame_line;
    const char* conv;
    bool placed;
    Mat3f expected;
  } cases[] = {
      {"XYZ_FRAME 0.1 0 0  0 0.1 0  0 0 0", "polar", true, frame_y_z_x},
      {"xyz_frame 0.1 0 0  0 0.1 0  0 0 0", "euler", true, frame_y_z_x},
      {"Xyz_Frame 0 0 0.25  0.5 0 0  0 0 0", "euler", true, Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})},
      {"XYZ_FRAME 0.1 0.2 0.3", "polar", false, {}},                    // three numbers: ignored
      {"XYZ_FRAME 0.1 0.2 0.3 0.4 abc 0.6 0 0 0", "polar", false, {}},  // not a number: ignored
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.frame_line);
    const Array1<std::string> lines =
        make_lines({"MOLEX 1 m C", std::string("0.5 0.5 0.5 10 20 30 ") + k.conv + " none", "1 2 3 4 5 6",
                    "A1 C 0 0 0", "! a comment before the frame", k.frame_line});
    Molecular_Crystal_Type c = crystal_with_cell();
    Init_Err_Structure_Files();
    Read_KLF_Molecular_Crystal(lines, lines.size(), c);
    ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
    ASSERT_EQ(c.molecule_count, 1);
    const Molecule_Type& m = c.molecules(1);
    if (k.placed) {
      EXPECT_FLOAT_EQ(m.centre(1), 0.0f);
      EXPECT_FLOAT_EQ(m.centre(3), 0.0f);
      expect_matrix(m.orientation_matrix, k.expected);
      // The stored angles give the same matrix in the molecule's convention.
      Mat3f again{};
      Get_Orientation_Matrix(m.angle_type, m.angles(1), m.angles(2), m.angles(3), again);
      expect_matrix(again, k.expected);
    } else {
      EXPECT_FLOAT_EQ(m.centre(1), 0.5f);
      EXPECT_FLOAT_EQ(m.angles(1), 10.0f);
      EXPECT_FLOAT_EQ(m.angles(3), 30.0f);
    }
    EXPECT_TRUE(m.has_crystal);
    EXPECT_TRUE(m.has_orientation_matrix);
  }
}

TEST(ReadKlfMolecularCrystal, FrameBelongsToTheBlockBeforeIt) {
  const Array1<std::string> lines = make_lines({"MOLE 1 first C", "A1 C 0 0 0", "MOLE 1 second C", "B1 C 0 0 0",
                                                "XYZ_FRAME 0.1 0 0  0 0.1 0  0.2 0.3 0.4"});
  Molecular_Crystal_Type c = crystal_with_cell();
  Init_Err_Structure_Files();
  Read_KLF_Molecular_Crystal(lines, lines.size(), c);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(c.molecule_count, 2);
  EXPECT_FALSE(c.molecules(1).has_orientation_matrix);
  EXPECT_FLOAT_EQ(c.molecules(1).centre(1), 0.0f);
  EXPECT_TRUE(c.molecules(2).has_orientation_matrix);
  EXPECT_FLOAT_EQ(c.molecules(2).centre(1), 0.2f);
  EXPECT_FLOAT_EQ(c.molecules(2).centre(3), 0.4f);
}

TEST(ReadKlfMolecularCrystal, DegenerateFrameIsRefused) {
  struct Case {
    const char* frame_line;
  } cases[] = {
      {"XYZ_FRAME 0 0 0  0 0.1 0  0 0 0"},        // P1 on P3
      {"XYZ_FRAME 0.1 0 0  0.3 0 0  0 0 0"},      // collinear
      {"XYZ_FRAME 0.1 0 0  0 0 0  0 0 0"},        // P2 on P3
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.frame_line);
    const Array1<std::string> lines =
        make_lines({"MOLE 1 first C", "A1 C 0 0 0", "MOLE 1 second C", "B1 C 0 0 0", k.frame_line});
    Molecular_Crystal_Type c = crystal_with_cell();
    Init_Err_Structure_Files();
    Read_KLF_Molecular_Crystal(lines, lines.size(), c);
    EXPECT_TRUE(StructFiles_Error_Flag);
    EXPECT_EQ(trimmed(StructFiles_Error_Message), " The XYZ_FRAME points of the molecule second define no frame");
    EXPECT_EQ(c.molecule_count, 1);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_TRUE(std::isfinite(c.molecules(2).orientation_matrix(i, j)));
  }
}

TEST(ReadKlfMolecularCrystal, ABlockReadWellClearsTheErrorPair) {
  // The pair follows the molecule reader block by block: an error left by
  // an earlier call is gone after a block that reads well.
  const Array1<std::string> lines = make_lines({"MOLE 1 first C", "A1 C 0 0 0"});
  Molecular_Crystal_Type c = crystal_with_cell();
  Init_Err_Structure_Files();
  set_structfiles_error(" an earlier failure");
  Read_KLF_Molecular_Crystal(lines, lines.size(), c);
  EXPECT_FALSE(StructFiles_Error_Flag);
  EXPECT_EQ(trimmed(StructFiles_Error_Message), "");
  EXPECT_EQ(c.molecule_count, 1);
}

TEST(ReadKlfMolecularCrystal, MoleculeErrorsArePassedOn) {
  // The second block is short: it takes the third block's head line and
  // atom as its own, and the third block is then not found.
  const Array1<std::string> lines = make_lines(
      {"MOLE 1 first C", "A1 C 0 0 0", "MOLE 3 second C", "B1 C 0 0 0", "MOLE 1 third C", "C1 C 0 0 0"});
  Molecular_Crystal_Type c = crystal_with_cell();
  Init_Err_Structure_Files();
  Read_KLF_Molecular_Crystal(lines, lines.size(), c);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(trimmed(StructFiles_Error_Message), "Not found Molecule");
  EXPECT_EQ(c.molecule_count, 2);
  EXPECT_EQ(trimmed(c.molecules(2).atom_label(2)), "MOLE");
  EXPECT_EQ(c.molecules.size(), 3);
  EXPECT_EQ(trimmed(c.molecules(1).mol_name), "first");
}

}  // namespace korv_structure_files_molecular_test

}  // namespace korv
