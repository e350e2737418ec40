// Molecule blocks of keyword files and the free-atom reader, on hand-written
// fixtures (testdata/) and on small in-memory blocks.
#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_molecular_crystals.h"
#include "korv_test_lines.h"
#include "korv_text.h"

namespace korv {
namespace korv_molecular_crystals_readers_test {

using korv::test::line_array;

// The path is joined with its own slash, so KORV_TEST_DATA_DIR is expected without a trailing one.
// The build has to define that macro as a string.
std::string fixture(const char* name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

// The lines of a file, numbered from 1.
Array1<std::string> file_lines(const std::string& path) {
  // A file that cannot be opened is not reported here: the first getline fails and the result is
  // an empty array. A missing fixture therefore shows up in the test as a failed size check or as
  // a reader that finds no molecule.
  std::ifstream in(path);
  std::vector<std::string> v;
  // Blank lines and comment lines are kept, so an index into the result equals the line number in
  // the fixture. The index expectations in the tests depend on that.
  for (std::string s; std::getline(in, s);) v.push_back(s);
  Array1<std::string> lines(static_cast<int>(v.size()));
  for (int i = 1; i <= lines.size(); ++i) lines(i) = v[static_cast<size_t>(i - 1)];
  return lines;
}

// The global message is padded with blanks to a fixed width. Trimming gives a text that can be
// compared with a plain literal, and the copy stays valid after the next read overwrites the
// global.
std::string message() { return std::string(trimmed(Molecule_Error_Message)); }

// Rz(phi) Ry(theta) Rz(chi) by multiplying the elementary rotations, in double.
void rotation(double phi, double theta, double chi, double r[3][3]) {
  // Degrees to radians. The reference matrix is worked out in double so that its own rounding
  // stays far below the 1e-6 tolerance used against the float matrix of the reader.
  const double d = 3.14159265358979323846 / 180.0;
  auto rz = [](double a, double m[3][3]) {
    const double c = std::cos(a), s = std::sin(a);
    const double t[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = t[i][j];
  };
  auto ry = [](double a, double m[3][3]) {  // z towards x
    const double c = std::cos(a), s = std::sin(a);
    // The signs fix the sense of the turn: for 90 degrees the third column becomes (1, 0, 0), so
    // the z axis lands on x. Swapping the two sines would turn the other way.
    const double t[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = t[i][j];
  };
  // Each element of c is zeroed and then summed while a and b are still being read, so c must not
  // be the same array as a or b. That is why the first product goes to a separate ab.
  auto mul = [](const double a[3][3], const double b[3][3], double c[3][3]) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        c[i][j] = 0;
        for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
      }
  };
  double a[3][3], b[3][3], c[3][3], ab[3][3];
  rz(phi * d, a);
  ry(theta * d, b);
  rz(chi * d, c);
  // Applied to a column vector, the product turns by chi first, then theta, then phi. Matrix
  // products do not commute, so the order of these two calls is part of the definition.
  mul(a, b, ab);
  mul(ab, c, r);
}

// Checks one atom, numbered from 1, against literal values. In a Z-matrix block xyz holds
// distance, angle and torsion instead of Cartesian coordinates. Both vectors need at least three
// elements, as they are indexed without a check.
void expect_atom(const Molecule_Type& m, int i, const char* label, const char* species, std::vector<float> xyz,
                 std::vector<int> refs, float biso, float occ) {
  // Adds the label to the failure output, since the line number alone would point into this shared
  // helper and not tell which atom was wrong.
  SCOPED_TRACE(label);
  EXPECT_EQ(m.atom_label(i), fixed_text(label, 20));
  EXPECT_EQ(m.atom_species(i), fixed_text(species, 4));
  for (int k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(m.coords(k, i), xyz[static_cast<size_t>(k - 1)]);
    EXPECT_EQ(m.connectivity(k, i), refs[static_cast<size_t>(k - 1)]);
  }
  EXPECT_FLOAT_EQ(m.biso(i), biso);
  EXPECT_FLOAT_EQ(m.occ(i), occ);
}

// --- fixtures ---------------------------------------------------------------

TEST(MoleculeReaders, PlainZmatrixBlockFromLines) {
  const Array1<std::string> lines = file_lines(fixture("mole_zmatrix.klf"));
  ASSERT_GE(lines.size(), 16);
  Molecule_Type m;
  // The index is both input and output: it gives the line where the search starts and comes back
  // on the last line that belongs to the block.
  int index = 1;
  Read_Molecule_Lines(lines, index, lines.size(), m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(index, 11);  // the H2 line
  EXPECT_EQ(m.atom_count, 4);
  EXPECT_EQ(m.mol_name, fixed_text("HOOH", 80));
  EXPECT_EQ(m.coord_type, "Z");
  EXPECT_TRUE(m.has_connectivity);
  EXPECT_FALSE(m.has_crystal);
  EXPECT_FALSE(m.has_orientation_matrix);
  EXPECT_EQ(m.angle_type, " ");
  EXPECT_EQ(m.thermal_type, "   ");
  // Without position lines in the block there are no angles to build a matrix from, so the matrix
  // stays all zero and the flag above tells callers not to use it.
  EXPECT_EQ(m.orientation_matrix, Mat3f{});
  expect_atom(m, 1, "O1", "O", {0, 0, 0}, {0, 0, 0}, 0.5f, 1.0f);
  expect_atom(m, 2, "O2", "O", {1.475f, 0, 0}, {1, 0, 0}, 0.5f, 1.0f);  // N1 = 1 supplied
  expect_atom(m, 3, "H1", "H", {0.95f, 94.8f, 0}, {1, 2, 0}, 1.2f, 1.0f);
  expect_atom(m, 4, "H2", "H", {0.95f, 94.8f, 120.0f}, {2, 1, 3}, 1.3f, 0.9f);  // -240 + 360
  // No atom line of this block asks for refinement codes, so the multipliers must hold zero and
  // not leftovers.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(m.coords_mult(1, i), 0.0f);
    EXPECT_EQ(m.biso_mult(i), 0.0f);
  }

  // The caller goes on at the next line: the XYZ_FRAME line is passed over.
  index += 1;
  // The same molecule object is filled again on purpose: name, type, count and connectivity flag
  // must all be replaced by those of the second block.
  Read_Molecule_Lines(lines, index, lines.size(), m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(index, 16);
  EXPECT_EQ(m.mol_name, fixed_text("water", 80));
  EXPECT_EQ(m.coord_type, "C");
  EXPECT_FALSE(m.has_connectivity);  // atom 3 has no references
  expect_atom(m, 3, "Hw2", "H", {-0.24f, 0.9266f, 0}, {0, 0, 0}, 0.5f, 1.0f);

  index += 1;
  Read_Molecule_Lines(lines, index, lines.size(), m);
  EXPECT_TRUE(Molecule_Error_Flag);
  EXPECT_EQ(Molecule_Error_Message, fixed_text("Not found Molecule", 150));
  // A search that runs out of lines leaves the index one past the last line, so a caller that
  // loops on the index ends instead of reading the last block again.
  EXPECT_EQ(index, lines.size() + 1);
  // The object still held the three water atoms before this call. A failed search must not leave
  // them there to be taken for a new result.
  EXPECT_EQ(m.atom_count, 0);  // emptied: blanks, no arrays
  EXPECT_EQ(m.mol_name, blank_text(80));
  EXPECT_EQ(m.coord_type, " ");
  EXPECT_EQ(m.atom_label.size(), 0);
}

// With a unit the position in the file takes the place of the index. Each successful read has to
// stop right after the last line of its block, or the next call would miss the following head
// line.
TEST(MoleculeReaders, UnitReaderGoesFromBlockToBlock) {
  const int lun = 41;
  ASSERT_EQ(io::open_unit(lun, fixture("mole_zmatrix.klf"), {io::FileStatus::Old, io::FileAction::Read}), 0);
  Molecule_Type m;
  Read_Molecule_Unit(lun, m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(m.mol_name, fixed_text("HOOH", 80));
  expect_atom(m, 4, "H2", "H", {0.95f, 94.8f, 120.0f}, {2, 1, 3}, 1.3f, 0.9f);
  Read_Molecule_Unit(lun, m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(m.mol_name, fixed_text("water", 80));
  EXPECT_EQ(m.atom_count, 3);
  // The third call meets the end of the file. Its message differs from the one Read_Molecule_Lines
  // gives for the same situation, so code that compares the texts must know which reader was used.
  Read_Molecule_Unit(lun, m);
  EXPECT_EQ(Molecule_Error_Message, fixed_text("Molecule not found in file! ", 150));
  io::close_unit(lun);
}

// Covers the optional lines of a MOLEX block in their order: position and angles, their codes,
// then the T, L and S tensors with a code line after each, and last the atoms. A line taken out of
// order would shift all the later values.
TEST(MoleculeReaders, ExtendedBlockWithTensorsAndCodes) {
  const Array1<std::string> lines = file_lines(fixture("molex_tls.klf"));
  Molecule_Type m;
  int index = 1;
  Read_Molecule_Lines(lines, index, lines.size(), m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(index, lines.size());  // the O2 line is the last one
  EXPECT_EQ(m.mol_name, fixed_text("Nitrite ion", 80));
  EXPECT_EQ(m.coord_type, "C");
  EXPECT_EQ(m.atom_count, 3);
  EXPECT_TRUE(m.has_crystal);
  EXPECT_TRUE(m.has_orientation_matrix);
  EXPECT_TRUE(m.has_connectivity);  // (0,0,0), (1,0,0), (1,2,0) are complete
  EXPECT_EQ(m.angle_type, "P");
  EXPECT_EQ(m.thermal_type, "TLS");
  const float centre[3] = {0.25f, 0.5f, 0.125f}, angles[3] = {30, 90, -45};
  // The six codes stand on one line, the first three for the centre and the last three for the
  // angles. Signs are kept, as -51 shows, and a zero marks a value without a code.
  const float centre_codes[3] = {11, 21, 31}, angle_codes[3] = {41, 0, -51};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(m.centre(k), centre[k - 1]);
    EXPECT_FLOAT_EQ(m.angles(k), angles[k - 1]);
    EXPECT_FLOAT_EQ(m.centre_mult(k), centre_codes[k - 1]);
    EXPECT_FLOAT_EQ(m.angles_mult(k), angle_codes[k - 1]);
    EXPECT_EQ(m.centre_code(k), 0);  // integer codes are not set
  }
  // The codes of T sit on its first three elements and those of L on its last three, so exchanged
  // tensors or halves would be noticed.
  const float t[6] = {0.010f, 0.020f, 0.030f, 0.001f, 0.002f, 0.003f}, tc[6] = {61, 71, 81, 0, 0, 0};
  const float l[6] = {0.0010f, 0.0020f, 0.0030f, 0.0001f, 0.0002f, 0.0003f}, lc[6] = {0, 0, 0, 91, 101, 111};
  for (int k = 1; k <= 6; ++k) {
    EXPECT_FLOAT_EQ(m.tls_t(k), t[k - 1]);
    EXPECT_FLOAT_EQ(m.tls_t_mult(k), tc[k - 1]);
    EXPECT_FLOAT_EQ(m.tls_l(k), l[k - 1]);
    EXPECT_FLOAT_EQ(m.tls_l_mult(k), lc[k - 1]);
  }
  // S is read row by row: S12 = 2, S21 = 4.
  const float sc[9] = {121, 131, 141, 0, 0, 0, 0, 0, -151};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      // The expected value is the position in reading order, so element (3, 1) must be 7. A
      // transposed tensor would give 3 there.
      EXPECT_FLOAT_EQ(m.tls_s(i, j), static_cast<float>(3 * (i - 1) + j));
      EXPECT_FLOAT_EQ(m.tls_s_mult(i, j), sc[3 * (i - 1) + j - 1]);
    }
  double r[3][3];
  // The reference comes from the elementary rotations above and not from the library, so an error
  // in the library's formula cannot cancel out. Three different angles also make an exchange of
  // two of them visible.
  rotation(30, 90, -45, r);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m.orientation_matrix(i, j), r[i - 1][j - 1], 1e-6) << i << j;

  expect_atom(m, 1, "N1", "N", {0, 0, 0}, {0, 0, 0}, 2.5f, 1.0f);
  expect_atom(m, 2, "O1", "O", {1.24f, 0, 0}, {1, 0, 0}, 3.0f, 1.0f);
  expect_atom(m, 3, "O2", "O", {-0.43f, 1.16f, 0}, {1, 2, 0}, 3.1f, 0.5f);
  // One row per atom, in the order x, y, z, Biso, occupancy. The third atom has no codes, so its
  // row also checks that those of the atom before it are not carried over.
  const float codes[3][5] = {{161, 171, 181, 191, 0}, {0, 0, 201, 0, 0}, {0, 0, 0, 0, 0}};
  for (int i = 1; i <= 3; ++i) {
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(m.coords_mult(k, i), codes[i - 1][k - 1]);
    EXPECT_FLOAT_EQ(m.biso_mult(i), codes[i - 1][3]);
    EXPECT_FLOAT_EQ(m.occ_mult(i), codes[i - 1][4]);
  }
}

TEST(MoleculeReaders, BadReferenceInZmatrixIsRefused) {
  const Array1<std::string> lines = file_lines(fixture("mole_bad_reference.klf"));
  Molecule_Type m;
  int index = 1;
  Read_Molecule_Lines(lines, index, lines.size(), m);
  EXPECT_TRUE(Molecule_Error_Flag);
  // The message quotes the atom line from its first number on, with the blanks as they stand in
  // the file. Atom 4 names itself as its first reference, which is what makes the line wrong.
  EXPECT_EQ(message(), "The Z-matrix connectivity is wrong: 1.54  109.5   60.0   4 2 1");
  // After a wrong atom line the index stays on that line, so a caller can show it to the user.
  EXPECT_EQ(index, 6);
  // Unlike a failed search, a failure inside the atoms leaves a partly filled molecule, with the
  // count already taken from the head line. Callers have to look at the error flag, since a
  // positive count proves nothing.
  EXPECT_EQ(m.atom_count, 4);  // filled as far as reading got
  EXPECT_EQ(m.atom_label(3), fixed_text("C3", 20));
}

// A block's lines are counted: one short of its atoms takes the next
// block's head line as its last atom (label MOLE), and the lines after it
// then hold no head line.
TEST(MoleculeReaders, ShortBlockTakesTheNextHeadLineAsAnAtom) {
  const Array1<std::string> lines = file_lines(fixture("mole_short_block.klf"));
  Molecule_Type m;
  int index = 1;
  Read_Molecule_Lines(lines, index, lines.size(), m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(index, 5);  // the head line of NEXT, read as atom 3
  EXPECT_EQ(m.atom_count, 3);
  EXPECT_EQ(m.atom_label(2), fixed_text("A2", 20));
  EXPECT_EQ(m.atom_label(3), fixed_text("MOLE", 20));
  // The second word of the swallowed head line, its atom count, has become the species.
  EXPECT_EQ(trimmed(m.atom_species(3)), "2");

  // The search goes on behind the swallowed head line. What remains are the atom lines of NEXT,
  // which cannot start a block, so that molecule is lost.
  index += 1;
  Read_Molecule_Lines(lines, index, lines.size(), m);
  EXPECT_TRUE(Molecule_Error_Flag);
  EXPECT_EQ(trimmed(Molecule_Error_Message), "Not found Molecule");

  // From a unit the block reads the same way.
  const int lun = 42;
  ASSERT_EQ(io::open_unit(lun, fixture("mole_short_block.klf"), {io::FileStatus::Old, io::FileAction::Read}), 0);
  // The read just above has raised the error flag. Resetting it ties the check that follows to the
  // read from the unit.
  Init_Err_Molecule();
  Read_Molecule_Unit(lun, m);
  EXPECT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(m.atom_label(3), fixed_text("MOLE", 20));
  io::close_unit(lun);
}

// --- in-memory blocks ------------------------------------------------------

struct FailureCase {
  const char* what;
  std::vector<std::string> lines;
  const char* text;  // message, trimmed
};

// Errors of the head line quote that line without its comment, while later ones mostly name the
// molecule. Users see these texts, so a changed word counts as a failure.
TEST(MoleculeReaders, FailuresCarryTheirMessages) {
  // The letters T, L and S in the last word of the position line decide which tensor lines follow,
  // in either case. With ".L" the line after the position codes is already L, and with "..S" it is
  // S, so those rows hold no T lines. The count 1000001 passes the head line and fails only when
  // the atom lines run out. In the last row the reference error wins over the short codes line,
  // and VARY is left out of the quoted text.
  const std::vector<FailureCase> cases = {
      {"fifth word",
       {"MOLE 3 water C extra"},
       "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found!"},
      {"zero atoms", {"MOLE 0 water C ! none"}, "Error reading the number of atoms in a molecule: MOLE 0 water C"},
      {"negative atoms", {"MOLE -2 water C"}, "Error reading the number of atoms in a molecule: MOLE -2 water C"},
      {"atoms not a number",
       {"MOLE three water C"},
       "Error reading the number of atoms in a molecule: MOLE three water C"},
      {"a million atoms and one more, one atom line",
       {"MOLE 1000001 big C", "C1 C 0 0 0"},
       "Error reading Molecule information!"},
      {"unknown type", {"MOLE 1 w X", "O O"}, "Coordinates Type for Molecule Unknown!"},
      {"end of input in atoms", {"MOLE 2 w C", "O O 0 0 0"}, "Error reading Molecule information!"},
      {"seven position words",
       {"MOLEX 1 w C", "0 0 0 0 0 0 E", "0 0 0 0 0 0", "O O"},
       "Error reading the position and angles of the molecule: w"},
      {"word in centre",
       {"MOLEX 1 w C", "0 a 0 0 0 0 E T", "0 0 0 0 0 0", "O O"},
       "Error reading the position and angles of the molecule: w"},
      {"five position codes",
       {"MOLEX 1 w C", "0 0 0 0 0 0 E T", "0 0 0 0 0", "O O"},
       "Error reading the position and angles of the molecule: w"},
      {"T with five",
       {"MOLEX 1 w C", "0 0 0 0 0 0 E T", "0 0 0 0 0 0", "1 2 3 4 5"},
       "Error reading the tensor T of the molecule: w"},
      {"T codes with seven",
       {"MOLEX 1 w C", "0 0 0 0 0 0 E T", "0 0 0 0 0 0", "1 2 3 4 5 6", "1 2 3 4 5 6 7"},
       "Error reading the codes of tensor T of the molecule: w"},
      {"L with five",
       {"MOLEX 1 w C", "0 0 0 0 0 0 E tl", "0 0 0 0 0 0", "1 2 3 4 5 6", "0 0 0 0 0 0", "1 2"},
       "Error reading the tensor L of the molecule: w"},
      {"L codes",
       {"MOLEX 1 w C", "0 0 0 0 0 0 E .L", "0 0 0 0 0 0", "1 2 3 4 5 6", "0"},
       "Error reading the codes of the tensor L of the molecule: w"},
      {"S with six",
       {"MOLEX 1 w C", "0 0 0 0 0 0 P TLS", "0 0 0 0 0 0", "1 2 3 4 5 6", "0 0 0 0 0 0", "1 2 3 4 5 6", "0 0 0 0 0 0",
        "1 2 3 4 5 6"},
       "Error reading the tensor S of the molecule: w"},
      {"S codes",
       {"MOLEX 1 w C", "0 0 0 0 0 0 P ..S", "0 0 0 0 0 0", "1 2 3 4 5 6 7 8 9", "1"},
       "Error reading the code of tensor S of the molecule: w"},
      {"VARY alone", {"MOLE 1 w C", "O O VARY"}, "Error reading Molecule information (II)!"},
      {"nine numbers", {"MOLE 1 w C", "O O 1 2 3 0 0 0 0.5 1.0 7"}, "Error reading the atoms in the molecule: w"},
      {"four codes",
       {"MOLE 1 w C", "O O 0 0 0 vary", "1 2 3 4"},
       "Error reading the refinement codes of atoms in the molecule: w"},
      {"no codes line",
       {"MOLE 1 w C", "O O 0 0 0 vary"},
       "Error reading the refinement codes of atoms in the molecule: w"},
      {"codes line replaced by a head line",
       {"MOLE 1 w C", "O O 0 0 0 vary", "MOLE 1 v C", "O O"},
       "Error reading the refinement codes of atoms in the molecule: w"},
      // References of a Z-matrix: none i or greater; atom 3 needs two; from
      // atom 4 on three distinct atoms before it.
      {"atom 1 refers to itself", {"MOLE 1 z Z", "A C 0 0 0 1"}, "The Z-matrix connectivity is wrong: 0 0 0 1"},
      {"atom 3 lacks N2",
       {"MOLE 3 z Z", "A C", "B C 1", "C C 1 90 0 1 0"},
       "The Z-matrix connectivity is wrong: 1 90 0 1 0"},
      {"atom 4 refers to itself",
       {"MOLE 4 z Z", "A C", "B C 1", "C C 1 90 0 1 2", "D C 1 90 0 3 2 4"},
       "The Z-matrix connectivity is wrong: 1 90 0 3 2 4"},
      {"atom 4 lacks N3",
       {"MOLE 4 z Z", "A C", "B C 1", "C C 1 90 0 1 2", "D C 1 90 0 3 2"},
       "The Z-matrix connectivity is wrong: 1 90 0 3 2"},
      {"negative reference",
       {"MOLE 4 z Z", "A C", "B C 1", "C C 1 90 0 1 2", "D C 1 90 0 3 -2 1"},
       "The Z-matrix connectivity is wrong: 1 90 0 3 -2 1"},
      {"repeated reference",
       {"MOLE 4 z Z", "A C", "B C 1", "C C 1 90 0 1 2", "D C 1 90 0 3 2 2"},
       "The Z-matrix connectivity is wrong: 1 90 0 3 2 2"},
      {"atom 4 refers twice to atom 1",
       {"MOLE 4 z Z", "A C", "B C 1", "C C 1 90 0 1 2", "D C 1 90 0 1 1 2 VARY", "0 0 0"},
       "The Z-matrix connectivity is wrong: 1 90 0 1 1 2"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    Init_Err_Molecule();
    const Array1<std::string> lines = line_array(c.lines);
    // A new molecule for each row, so that nothing read by an earlier row can influence the
    // result.
    Molecule_Type m;
    int index = 1;
    Read_Molecule_Lines(lines, index, lines.size(), m);
    EXPECT_TRUE(Molecule_Error_Flag);
    EXPECT_EQ(message(), c.text);
    // Trimmed texts would hide a change of width. Other tests compare the untrimmed message with a
    // text padded to 150, so the width is checked by itself.
    EXPECT_EQ(Molecule_Error_Message.size(), 150u);
  }
}

TEST(MoleculeReaders, HeadLineForms) {
  struct Case {
    std::vector<std::string> lines;
    const char* name;
    const char* type;
    int atoms;
  };
  // The keyword may be in lower case, indented or longer, as in MOLECULE, and text before it is
  // skipped. The coordinate type is the first letter of its word in upper case: "frac" gives F. A
  // name of 25 letters is cut to 20, although the field holds 80.
  const std::vector<Case> cases = {
      {{"any text", "  mole 3 water c", "O O", "H H", "H H"}, "water", "C", 3},
      {{"MOLECULE 1 m frac ! a comment after the words", "A C"}, "m", "F", 1},
      {{"MOLE 1 \"two words\" sph", "A C"}, "two words", "S", 1},
      {{"MOLE 1 abcdefghijklmnopqrstuvwxy zmat", "A C"}, "abcdefghijklmnopqrst", "Z", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Array1<std::string> lines = line_array(c.lines);
    Molecule_Type m;
    int index = 1;
    Read_Molecule_Lines(lines, index, lines.size(), m);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_EQ(m.mol_name, fixed_text(c.name, 80));
    EXPECT_EQ(m.coord_type, c.type);
    EXPECT_EQ(m.atom_count, c.atoms);
    // Every block in the table ends with its last line, so the index must come back equal to the
    // number of lines.
    EXPECT_EQ(index, lines.size());
  }
}

TEST(MoleculeReaders, AtomLinesAreCompletedByTheirCount) {
  // Blank lines count as atoms; comment lines do not.
  const Array1<std::string> lines = line_array({
      "MOLE 6 atoms C",
      "Lbl0 Sp",
      "! a comment is no atom",
      "Lbl3 Sp 0.1 0.2 0.3",
      "Lbl7 Sp 0.1 0.2 0.3 0 0 0 2.0",
      "Lbl2 Sp 0.1 0.2 abc 1",
      "",
      "A_label_longer_than_twenty_chars Carbon 1 2 3 0 0 0 4 0.25 ! trailing comment",
  });
  Molecule_Type m;
  int index = 1;
  Read_Molecule_Lines(lines, index, lines.size(), m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(index, 8);
  // Defaults when no number is given: zero coordinates, no references, Biso 0.5 and occupancy 1.
  expect_atom(m, 1, "Lbl0", "Sp", {0, 0, 0}, {0, 0, 0}, 0.5f, 1.0f);
  expect_atom(m, 2, "Lbl3", "Sp", {0.1f, 0.2f, 0.3f}, {0, 0, 0}, 0.5f, 1.0f);
  // The seventh number is Biso. The three references before it have to be written, here as zeros,
  // because the meaning of a number depends on its position alone.
  expect_atom(m, 3, "Lbl7", "Sp", {0.1f, 0.2f, 0.3f}, {0, 0, 0}, 2.0f, 1.0f);
  // Reading numbers stops at the word abc, so the 1 behind it is not used and the third coordinate
  // keeps its zero.
  expect_atom(m, 4, "Lbl2", "Sp", {0.1f, 0.2f, 0}, {0, 0, 0}, 0.5f, 1.0f);
  expect_atom(m, 5, "", "", {0, 0, 0}, {0, 0, 0}, 0.5f, 1.0f);
  // Eight numbers fill everything. The label is cut to 20 characters and the species to 4, as
  // their fields are no wider.
  expect_atom(m, 6, "A_label_longer_than_", "Carb", {1, 2, 3}, {0, 0, 0}, 4.0f, 0.25f);
  EXPECT_FALSE(m.has_connectivity);
}

TEST(MoleculeReaders, ZmatrixTorsionsAreBroughtIntoRange) {
  const float given[4] = {270, -200, 180, 600};
  // One turn of 360 is added or taken away where needed: 270 becomes -90 and -200 becomes 160,
  // while 180 is a limit that stays as it is. For 600 a single step gives 240, which is still
  // above 180.
  const float expected[4] = {-90, 160, 180, 240};
  for (int k = 0; k < 4; ++k) {
    const Array1<std::string> lines =
        line_array({"MOLE 4 t Z", "A C", "B C 1", "C C 1 90 0 1 2", "D C 1 90 " + std::to_string(given[k]) + " 3 2 1"});
    Molecule_Type m;
    int index = 1;
    Read_Molecule_Lines(lines, index, lines.size(), m);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_FLOAT_EQ(m.coords(3, 4), expected[k]) << given[k];
    EXPECT_TRUE(m.has_connectivity);
  }
}

// The references of atoms 1 to 3 only have to stand before the atom (atom
// 3 with N1 and N2): a negative one or one atom named twice is read as
// given, in a Z-matrix and in a Cartesian block, whose connectivity stays.
// A large molecule is read whole (200000 Cartesian atoms, atom k at x = k);
// only a count whose atom arrays would not fit in memory is refused on its
// head line.
TEST(MoleculeReaders, LargeMoleculeAndAnImpossibleCount) {
  // Whole numbers of this size are exact in a float, so the x coordinate of the last atom can
  // stand for its number.
  const int n = 200000;
  std::vector<std::string> text{"MOLE " + std::to_string(n) + " big C"};
  text.reserve(static_cast<size_t>(n) + 1);
  // Atom k stands on line k + 1, behind the head line, which is why the index is expected at n +
  // 1.
  for (int k = 1; k <= n; ++k) text.push_back("C" + std::to_string(k) + " C " + std::to_string(k) + " 0 0");
  const Array1<std::string> lines = line_array(text);
  Molecule_Type m;
  int index = 1;
  Read_Molecule_Lines(lines, index, lines.size(), m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(m.atom_count, n);
  EXPECT_EQ(index, n + 1);
  EXPECT_FLOAT_EQ(m.coords(1, n), static_cast<float>(n));
  EXPECT_EQ(trimmed(m.atom_label(n)), "C200000");

  // The count still fits a 32-bit int, whose limit is 2147483647. It is therefore read as a valid
  // number, and the refusal comes from the size of the arrays and not from the parsing.
  const Array1<std::string> damaged = line_array({"MOLE 2000000000 big C", "C1 C 0 0 0"});
  index = 1;
  Read_Molecule_Lines(damaged, index, damaged.size(), m);
  EXPECT_TRUE(Molecule_Error_Flag);
  // Two thousand million atoms would take hundreds of gigabytes.
  EXPECT_EQ(message(),
            "Error reading the number of atoms in a molecule: MOLE 2000000000 big C (too many atoms for the memory)");
  // The object held 200000 atoms from the read before. Being refused on the head line has to empty
  // it.
  EXPECT_EQ(m.atom_count, 0);
}

// Shows where the strict checks begin. Up to atom 3 a repeated or negative reference is stored
// unchanged and the molecule still counts as connected, while the same thing on atom 4 of a
// Z-matrix is an error. Code that uses these references cannot take them to be distinct or
// positive.
TEST(MoleculeReaders, ReferencesOfTheFirstThreeAtomsAreReadAsGiven) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    // Number of the atom, from 1, whose references are compared. The other atoms are there to make
    // the block complete.
    int atom;
    std::array<int, 3> refs;
  };
  const Case cases[] = {
      {"atom 3 names atom 2 twice", {"MOLE 3 z Z", "A C", "B C 1", "C C 1.0 100.0 0.0 2 2 0"}, 3, {2, 2, 0}},
      {"atom 3 names atom 1 twice", {"MOLE 3 z Z", "A C", "B C 1", "C C 1 90 0 1 1 0"}, 3, {1, 1, 0}},
      {"atom 2 names atom 1 twice", {"MOLE 3 z Z", "A C", "B C 1 0 0 1 1", "C C 1 90 0 1 2"}, 2, {1, 1, 0}},
      {"atom 3 with a negative N3", {"MOLE 3 z Z", "A C", "B C 1", "C C 1 90 0 1 2 -1"}, 3, {1, 2, -1}},
      {"atom 2 with a negative N1", {"MOLE 2 z Z", "A C", "B C 1 0 0 -1"}, 2, {-1, 0, 0}},
      {"Cartesian atom 3 names atom 1 twice", {"MOLE 3 c C", "A C 0 0 0", "B C 1 0 0 1", "C C 0 1 0 1 1"}, 3,
       {1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Array1<std::string> lines = line_array(c.lines);
    Molecule_Type m;
    int index = 1;
    Read_Molecule_Lines(lines, index, lines.size(), m);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_TRUE(m.has_connectivity);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.connectivity(k, c.atom), c.refs[k - 1]) << k;
  }
}

// The same references on atom 4 would make a Z-matrix block fail. Cartesian coordinates do not
// need them, so the read succeeds and only the flag is withdrawn.
TEST(MoleculeReaders, CartesianWithBrokenReferencesIsReadWithoutConnectivity) {
  const Array1<std::string> lines =
      line_array({"MOLE 4 c C", "A C 0 0 0", "B C 1 0 0 1", "C C 0 1 0 1 2", "D C 0 0 1 3 3 1"});
  Molecule_Type m;
  int index = 1;
  Read_Molecule_Lines(lines, index, lines.size(), m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_FALSE(m.has_connectivity);  // atom 4 repeats atom 3
  // The numbers stay in the array as they were read, even though the connectivity is unusable.
  // Callers must test has_connectivity before they follow them.
  EXPECT_EQ(m.connectivity(2, 4), 3);
}

TEST(MoleculeReaders, AngleConventions) {
  struct Case {
    const char* word;
    const char* type;
  };
  // The words starting with e or E select the Euler convention. The others, even the meaningless
  // x, are taken as polar angles without an error.
  for (const Case c : {Case{"euler", "E"}, Case{"E", "E"}, Case{"polar", "P"}, Case{"x", "P"}, Case{"P", "P"}}) {
    const Array1<std::string> lines =
        line_array({"MOLEX 1 m C", std::string("0.5 0.5 0.5  10 20 30 ") + c.word + " none", "0 0 0 0 0 0", "A C"});
    Molecule_Type m;
    int index = 1;
    Read_Molecule_Lines(lines, index, lines.size(), m);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_EQ(m.angle_type, c.type) << c.word;
    // The word is cut to three letters in upper case. As "NON" contains neither T, L nor S, the
    // atom line follows directly after the position codes.
    EXPECT_EQ(m.thermal_type, "NON");  // no tensor asked for
    // Euler angles (alpha, beta, gamma) are the polar angles (alpha + 90, beta, gamma - 90).
    double r[3][3];
    // For the angles 10, 20, 30 the rule above gives 10 + 90 = 100 and 30 - 90 = -60, with the
    // middle angle unchanged.
    if (std::string(c.type) == "E")
      rotation(100, 20, -60, r);
    else
      rotation(10, 20, 30, r);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m.orientation_matrix(i, j), r[i - 1][j - 1], 1e-6);
  }
}

TEST(MoleculeReaders, StartBeyondTheLinesOrTheArray) {
  const Array1<std::string> lines = line_array({"MOLE 1 a C", "A C"});
  Molecule_Type m;
  int index = 3;
  // The start lies behind the last index, so there is nothing to search and the index comes back
  // unchanged.
  Read_Molecule_Lines(lines, index, 2, m);
  EXPECT_EQ(message(), "Not found Molecule");
  EXPECT_EQ(index, 3);
  // Lines that run out give the last index plus one, also past the array.
  index = 2;
  Read_Molecule_Lines(lines, index, 50, m);
  EXPECT_EQ(message(), "Not found Molecule");
  EXPECT_EQ(index, 51);
  index = 1;
  // The block promises two atoms but the array ends after one. Although the array has only two
  // lines, the index is set from the given last index: 9 + 1 = 10.
  Read_Molecule_Lines(line_array({"MOLE 2 a C", "A C"}), index, 9, m);
  EXPECT_EQ(message(), "Error reading Molecule information!");
  EXPECT_EQ(index, 10);
  // A last index past the array is clipped to it.
  index = 1;
  Read_Molecule_Lines(lines, index, 50, m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(index, 2);
  // The last index also bounds the block.
  index = 1;
  Read_Molecule_Lines(lines, index, 1, m);
  EXPECT_EQ(message(), "Error reading Molecule information!");
  EXPECT_EQ(index, 2);
}

// A block written by the rules of the reader's header (MOLEX, quoted name,
// integer position codes, tensors with codes, eight numbers per atom, VARY
// with five codes) reads back as the molecule that was written.
TEST(MoleculeReaders, WrittenBlockReadsBack) {
  Molecule_Type m;
  // Sets the atom count and gives the atom arrays room for four entries. This has to come before
  // the loop below, which writes to their elements.
  Init_Molecule(m, 4);
  set_text(m.mol_name, "two words");
  m.coord_type = "Z";
  m.angle_type = "E";
  m.thermal_type = "T S";
  m.centre = Vec3f{{0.25f, 0.5f, 0.75f}};
  m.centre_code = Vec3i{{1, 0, 2}};
  m.angles = Vec3f{{10.5f, 20.25f, -30.0f}};
  m.angles_code = Vec3i{{0, 3, 0}};
  // These values, like the others of this molecule, are binary fractions that need no more than
  // five decimals. They pass through the printed text without loss, which the exact comparison at
  // the end requires.
  m.tls_t = Vec<float, 6>{{0.5f, 0.25f, 0.125f, 0.0f, -0.5f, 1.0f}};
  m.tls_t_mult = Vec<float, 6>{{11, 0, 0, 0, 0, -21}};
  m.tls_s = Mat3f::from_rows({{1, 2, 3}, {4, 5, 6}, {7, 8, -9}});
  m.tls_s_mult(3, 1) = 31.0f;
  // Atom 4 has three distinct earlier references and its torsion lies within -180 to 180. The
  // reader therefore accepts the line and leaves the torsion as it is.
  const float z[4][3] = {{0, 0, 0}, {1.5f, 0, 0}, {1.25f, 109.5f, 0}, {1.0f, 90.0f, -120.0f}};
  const int refs[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {3, 1, 2}};
  for (int i = 1; i <= 4; ++i) {
    set_text(m.atom_label(i), "Atom_label_" + std::to_string(i));
    set_text(m.atom_species(i), i == 1 ? "Fe3+" : "C");
    for (int k = 1; k <= 3; ++k) {
      m.coords(k, i) = z[i - 1][k - 1];
      m.connectivity(k, i) = refs[i - 1][k - 1];
    }
    m.biso(i) = 0.5f * static_cast<float>(i);
    m.occ(i) = 1.0f / static_cast<float>(1 << i);
  }
  // Only atoms 3 and 4 carry a code, so the text has atoms both with and without a codes line.
  m.coords_mult(2, 3) = 41.0f;
  m.occ_mult(4) = -51.0f;

  // The block as the keyword writer lays it out, column headers as comments.
  auto f = [](float v) { return io::fmt("(f12.5)", v); };
  auto i4 = [](int v) { return io::fmt("(i4)", v); };
  std::vector<std::string> text = {
      "! molecule", "MOLEX " + std::to_string(m.atom_count) + " \"" + std::string(trimmed(m.mol_name)) + "\" Zmatrix"};
  text.push_back("!        xc          yc          zc        Phi       Theta         Chi   conv thermal");
  // The thermal word is written as T-S because the blank in "T S" would split it into two words.
  text.push_back(f(m.centre(1)) + f(m.centre(2)) + f(m.centre(3)) + f(m.angles(1)) + f(m.angles(2)) + f(m.angles(3)) +
                 " " + m.angle_type + " T-S");
  text.push_back(i4(m.centre_code(1)) + i4(m.centre_code(2)) + i4(m.centre_code(3)) + i4(m.angles_code(1)) +
                 i4(m.angles_code(2)) + i4(m.angles_code(3)));
  std::string t, tc, s, sc;
  for (int k = 1; k <= 6; ++k) t += f(m.tls_t(k)), tc += f(m.tls_t_mult(k));
  // The row index runs in the outer loop, since the reader takes S row by row.
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) s += f(m.tls_s(r, c)), sc += f(m.tls_s_mult(r, c));
  // The L tensor is not asked for, so S follows directly after the codes of T. Zero lines for L
  // would be read as S.
  text.insert(text.end(), {t, tc, s, sc, "! label species  coordinates  N1 N2 N3  Biso  Occ"});
  for (int i = 1; i <= 4; ++i) {
    std::string line = std::string(trimmed(m.atom_label(i))) + " " + std::string(trimmed(m.atom_species(i)));
    for (int k = 1; k <= 3; ++k) line += f(m.coords(k, i));
    for (int k = 1; k <= 3; ++k) line += i4(m.connectivity(k, i));
    line += f(m.biso(i)) + f(m.occ(i));
    // VARY and the codes line must appear together: the word makes the reader expect that line,
    // and without the word it would be taken for the next atom. All five codes are written even
    // when one is set.
    const bool codes = m.coords_mult(1, i) != 0 || m.coords_mult(2, i) != 0 || m.coords_mult(3, i) != 0 ||
                       m.biso_mult(i) != 0 || m.occ_mult(i) != 0;
    text.push_back(line + (codes ? " VARY" : ""));
    if (codes)
      text.push_back(f(m.coords_mult(1, i)) + f(m.coords_mult(2, i)) + f(m.coords_mult(3, i)) + f(m.biso_mult(i)) +
                     f(m.occ_mult(i)));
  }

  Molecule_Type back;
  int index = 1;
  const Array1<std::string> lines = line_array(text);
  Read_Molecule_Lines(lines, index, lines.size(), back);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  // The last atom has codes, so the block ends on its codes line and not on the atom line.
  EXPECT_EQ(index, lines.size());

  // Starts from the molecule that was written and changes only what the reader is known to
  // represent differently.
  Molecule_Type expected = m;
  for (int k = 1; k <= 3; ++k) {  // the integer codes come back as real codes
    expected.centre_mult(k) = static_cast<float>(m.centre_code(k));
    expected.angles_mult(k) = static_cast<float>(m.angles_code(k));
    expected.centre_code(k) = expected.angles_code(k) = 0;
  }
  expected.thermal_type = "T-S";
  // These flags are set by the reader from what the block contains. The molecule built by hand
  // never had them.
  expected.has_crystal = expected.has_orientation_matrix = expected.has_connectivity = true;
  // The library's own function is used here because the matrices are compared for exact equality.
  // Whether its values are right is checked in the AngleConventions test.
  Get_Orientation_Matrix("E", m.angles(1), m.angles(2), m.angles(3), expected.orientation_matrix);
  EXPECT_TRUE(back == expected);
  EXPECT_EQ(back.mol_name, expected.mol_name);
  EXPECT_EQ(back.coords_mult(2, 3), 41.0f);
  EXPECT_EQ(back.occ_mult(4), -51.0f);
  EXPECT_EQ(back.tls_s_mult(3, 1), 31.0f);
}

// Random blocks built from the words of the format: whatever they hold, the
// reader stays inside its arrays, returns an index within the range, and a
// molecule read without failure has arrays of its atom count and, for a
// Z-matrix, references that obey the rules (and torsions in range: one
// step of 360 suffices for the torsions of the vocabulary).
TEST(MoleculeReaders, RandomBlocksKeepTheInvariants) {
  const std::vector<std::string> vocabulary = {
      "MOLE", "MOLEX", "mole", "3", "2", "1", "0", "-1", "4", "12", "0.5", "-180.5", "270", "1E2", "abc", "VARY",
      "vary", "!", "! c", "\"", "\"a b\"", "C", "Z", "F", "S", "E", "P", "TLS", "T", "x", "", "1.5.2", "--1"};
  // The fixed seed gives the same 3000 blocks in every run, so a failing trial can be repeated.
  std::uint32_t state = 12345u;
  auto next = [&] {  // linear congruential generator, Numerical Recipes constants
    state = state * 1664525u + 1013904223u;
    // The lowest bits of a generator modulo a power of two repeat after a few steps. Dropping
    // eight of them keeps small remainders such as next() % 2 from alternating.
    return state >> 8;
  };
  int successes = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<std::string> text;
    const int nlines = 1 + static_cast<int>(next() % 12);
    for (int l = 0; l < nlines; ++l) {
      std::string line;
      // The first line always starts as a head line and later ones do so one time in five. Purely
      // random words would seldom form a block, and the atom reading would hardly be reached.
      if (l == 0 || next() % 5 == 0) line = (next() % 2 ? "MOLE " : "MOLEX ") + std::to_string(next() % 5) + " m Z";
      // Words are also added to head lines. A fifth word makes a head line invalid, so many trials
      // end there, while a comment sign as the first added word leaves it valid.
      const int nwords = static_cast<int>(next() % 12);
      for (int w = 0; w < nwords; ++w) line += " " + vocabulary[next() % vocabulary.size()];
      text.push_back(line);
    }
    const Array1<std::string> lines = line_array(text);
    Molecule_Type m;
    int index = 1 + static_cast<int>(next() % 3);
    Read_Molecule_Lines(lines, index, lines.size(), m);
    ASSERT_GE(index, 0);
    ASSERT_LE(index, lines.size() + 1);
    // A refused block is a proper result. The index has already been checked, and the contents of
    // a molecule after a failure are not promised.
    if (Molecule_Error_Flag) continue;
    ++successes;
    ASSERT_GE(m.atom_count, 1);
    ASSERT_EQ(m.atom_label.size(), m.atom_count);
    ASSERT_EQ(m.connectivity.cols(), m.atom_count);
    // Head lines made up of vocabulary words can also give other coordinate types, for which the
    // rules below do not hold.
    if (m.coord_type != "Z") continue;
    for (int i = 1; i <= m.atom_count; ++i)
      for (int k = 1; k <= 3; ++k) {
        const int n = m.connectivity(k, i);
        ASSERT_TRUE(n == 0 || (n >= 1 && n < i)) << "atom " << i << " reference " << n;
        ASSERT_GE(m.coords(3, i), -180.0f);
        ASSERT_LE(m.coords(3, i), 180.0f);
      }
  }
  // If every block were refused, the checks on good molecules would never run and the test would
  // pass without proving anything. This bound guards against that.
  EXPECT_GT(successes, 30) << successes;
}

// --- free atoms --------------------------------------------------------------

TEST(FreeAtomReader, Fixture) {
  const int lun = 43;
  ASSERT_EQ(io::open_unit(lun, fixture("free_atoms.dat"), {io::FileStatus::Old, io::FileAction::Read}), 0);
  Molecular_Crystal_Type crys;
  // There is room for more atoms than the four in the file, so the check at the end can show that
  // the fifth stays untouched.
  Init_Molecular_Crystal(crys, 6, 0);
  // A value that the file cannot give, so a reader that forgot to set the count would be noticed.
  int n = -1;
  Read_Free_Atoms(lun, crys.free_atoms, n);
  io::close_unit(lun);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  ASSERT_EQ(n, 4);
  struct Expect {
    const char* label;
    const char* chem;
    // The codes follow the order x, y, z, Biso, occupancy. Entries 3 and 4 are therefore compared
    // with biso_mult and occ_mult.
    float x[3], biso, occ, codes[5];
  };
  const Expect e[4] = {
      {"Ca1", "Ca", {0, 0, 0}, 0.45f, 1.0f, {0, 0, 0, 0, 0}},
      {"O1", "O", {0.5f, 0.5f, 0}, 0.8f, 1.0f, {11, 21, 31, 0, 0}},
      {"Oxygen12", "O", {0.25f, 0.25f, 0.25f}, 0.0f, 1.0f, {0, 0, 0, 0, 0}},  // whole label kept
      {"S1", "S", {0.1f, 0.2f, 0.3f}, 1.5f, 0.5f, {41, 51, 61, 71, 81}},
  };
  for (int i = 1; i <= 4; ++i) {
    const Atom_Type& a = crys.free_atoms(i);
    const Expect& x = e[i - 1];
    SCOPED_TRACE(x.label);
    EXPECT_EQ(a.label, fixed_text(x.label, 20));
    EXPECT_EQ(a.chem_symbol, fixed_text(x.chem, 2));
    for (int k = 1; k <= 3; ++k) {
      EXPECT_FLOAT_EQ(a.x(k), x.x[k - 1]);
      EXPECT_FLOAT_EQ(a.x_mult(k), x.codes[k - 1]);
    }
    EXPECT_FLOAT_EQ(a.biso, x.biso);
    EXPECT_FLOAT_EQ(a.occ, x.occ);
    EXPECT_FLOAT_EQ(a.biso_mult, x.codes[3]);
    EXPECT_FLOAT_EQ(a.occ_mult, x.codes[4]);
    EXPECT_EQ(a.info, fixed_text("None", 40));  // other fields untouched
  }
  // The reader must not write beyond the count of the file, so this entry still equals a default
  // atom.
  EXPECT_EQ(crys.free_atoms(5), Atom_Type{});
}

// One row: the text of the unit, the size of the atom array, and what the message, the count and
// the first label must be afterwards.
struct FreeCase {
  const char* what;
  const char* text;
  int room;
  const char* message;  // trimmed; empty for success
  int count;
  const char* first_label;  // label of atom 1 afterwards
};

TEST(FreeAtomReader, CountsAndFailures) {
  // The count is returned as read, even when it is negative, when atoms are missing or when it
  // exceeds the room. After a failure it can thus be larger than the array, and must not be used
  // as a loop limit. A comment line is taken as an atom with the label "!", but before a codes
  // line comments are skipped. Four or six codes are refused.
  const std::vector<FreeCase> cases = {
      {"zero count", "atom 0\nA A 1 2 3\n", 3, "", 0, ""},
      {"negative count", "ATOMS -2\n", 3, "", -2, ""},
      {"no count line", "nothing\nhere\n", 3, "Atoms Information not found in file!", 0, ""},
      {"label for a count", "ATOM S1 S 0.1 0.2 0.3\n", 3, "Number of Free atoms not found in file!", 0, ""},
      {"two numbers", "ATOM 3 4\n", 3, "Number of Free atoms not found in file!", 0, ""},
      {"comment read as an atom", "x\n  Atom 1\n! note\n", 3, "", 1, "!"},
      {"incomplete", "ATOM 3 free atoms\nA A\nB B\n", 3, "Free atoms Information was incomplete", 3, "A"},
      {"no codes line", "atom 1\nA A vary\n! only comments\n", 3, "Error reading the refinement codes of free atoms", 1,
       "A"},
      {"four codes", "atom 1\nA A 0 0 0 VARY\n1 2 3 4\n", 3, "Error reading the refinement codes of free atoms", 1,
       "A"},
      {"blank codes line", "atom 1\nA A 0 0 0 VARY\n\n", 3, "Error reading the refinement codes of free atoms", 1, "A"},
      {"six codes", "atom 1\nA A 0 0 0 VARY\n1 2 3 4 5 6\n", 3, "Error reading the refinement codes of free atoms", 1,
       "A"},
      {"more atoms than room", "atom 3\nA A\nB B\nC C\n", 2, "Free atoms: more atoms than room in the atom array", 3,
       "A"},
  };
  const int lun = 44;
  for (const FreeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(io::open_unit_text(lun, c.text), 0);
    Array1<Atom_Type> atoms(c.room);
    // Differs from every expected count, so a path that leaves n unset is found.
    int n = 99;
    Read_Free_Atoms(lun, atoms, n);
    // All rows use the same unit number, so it has to be free again before the next row opens it.
    io::close_unit(lun);
    EXPECT_EQ(n, c.count);
    // A row that succeeds can follow one that failed, and nothing here resets the error state in
    // between. The reader itself has to clear the flag and the message at its start.
    EXPECT_EQ(Molecule_Error_Flag, c.message[0] != '\0');
    EXPECT_EQ(message(), c.message);
    if (atoms.size() > 0) {
      EXPECT_EQ(atoms(1).label, fixed_text(c.first_label, 20));
    }
  }
}

// Puts three ways to end the numbers of an atom side by side: a foreign word, the end of the line,
// and VARY. The codes line of the third atom stands behind a comment.
TEST(FreeAtomReader, NumbersEndAtAWordOrVary) {
  const int lun = 45;
  ASSERT_EQ(io::open_unit_text(lun,
                               "ATOM 3\nS1 S 0.1 0.2 0.3 1.0 0.7 # x\nO1 O 0.1 0.2\nP1 P 0.4 0.5 0.6 VARY 9 9\n"
                               "! comment\n 1 2 3\n"),
            0);
  Array1<Atom_Type> atoms(3);
  int n = 0;
  Read_Free_Atoms(lun, atoms, n);
  io::close_unit(lun);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_FLOAT_EQ(atoms(1).biso, 1.0f);
  EXPECT_FLOAT_EQ(atoms(1).occ, 0.7f);
  // Fewer than three numbers are dropped altogether. The molecule reader differs here: it keeps
  // the two coordinates it has and sets the third to zero.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(atoms(2).x(k), 0.0f);  // two numbers: at the origin
  EXPECT_FLOAT_EQ(atoms(2).occ, 1.0f);
  EXPECT_FLOAT_EQ(atoms(3).x(3), 0.6f);  // the numbers after VARY are dropped
  // Without a number Biso is 0 for a free atom, while an atom of a molecule block gets 0.5.
  EXPECT_FLOAT_EQ(atoms(3).biso, 0.0f);
  // Three codes are enough here and belong to the coordinates, so the third one must arrive at z.
  EXPECT_FLOAT_EQ(atoms(3).x_mult(3), 3.0f);
}

}  // namespace korv_molecular_crystals_readers_test

}  // namespace korv
