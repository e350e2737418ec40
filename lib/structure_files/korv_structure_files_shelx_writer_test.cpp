/*
 * Tests Write_Shelx_Template by writing small files in the working directory and comparing their
 * lines with literal text. Space groups come from Set_SpaceGroup and cells from one cubic helper,
 * so the expected CELL, ZERR, LATT and SYMM lines follow from the symbol and edge given. One test
 * also sends its file back through Read_Shelx_File, which ties the writer's number coding to the
 * reader's. The last test checks how the writer treats units that are already open and a path it
 * cannot open.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_structure_files.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace korv {
namespace korv_structure_files_shelx_writer_test {

using korv::test::read_lines;

// Builds a cubic cell of edge a. The length sigmas of 0.0003 and zero angle sigmas are what the
// ZERR line shows.
Cell_Type cubic(float a) {
  Cell_Type c;
  set_crystal_cell(Vec3f{{a, a, a}}, Vec3f{{90.0f, 90.0f, 90.0f}}, c, 'A', Vec3f{{0.0003f, 0.0003f, 0.0003f}},
                   Vec3f{{0.0f, 0.0f, 0.0f}});
  return c;
}

// LATT sign and magnitude and the SYMM count (reduced set minus identity):
// International Tables A, Vol. A, Table 4.3.2.1 and the group tables.
TEST(ShelxWriter, LatticeCodeAndSymmLines) {
  struct Case {
    const char* symbol;
    const char* latt;
    int nsymm;
  };
  // The number is negative for groups without inversion: C c gives -7 and P 1 gives -1. nsymm is
  // Num_Ops - 1, because the identity is not written.
  const Case cases[] = {
      {"P 21/c", "LATT  1", 1},   // 2/m: 2 operators without -1
      {"C c", "LATT -7", 1},      // m, C-centred
      {"P 1", "LATT -1", 0},
      {"F m -3 m", "LATT  4", 23},  // m-3m: 24 operators without -1
  };
  Atom_List_Type none;
  for (const Case& c : cases) {
    Space_Group_Type spg;
    Set_SpaceGroup(c.symbol, spg);
    ASSERT_FALSE(Symm_Error_Flag) << c.symbol;
    const std::string name = "shelx_writer_latt.ins";
    ASSERT_EQ(Write_Shelx_Template(name, 1, "test", 0.71073f, 4, cubic(5.0f), spg, none), 0);
    std::vector<std::string> v = read_lines(name);
    // Nine is the shortest complete file for code 1: TITL, CELL, ZERR, LATT, SFAC, UNIT, TREF,
    // HKLF and END, which is all P 1 produces.
    ASSERT_GE(v.size(), 9u) << c.symbol;
    EXPECT_EQ(v[0], "TITL test");
    EXPECT_EQ(v[1], "CELL  0.71073   5.0000   5.0000   5.0000 90.000 90.000 90.000");
    EXPECT_EQ(v[2], "ZERR   4       0.0003  0.0003  0.0003  0.000  0.000  0.000");
    EXPECT_EQ(v[3], c.latt) << c.symbol;
    int nsymm = 0;
    for (const std::string& s : v)
      if (s.rfind("SYMM ", 0) == 0) {
        ++nsymm;
        // Five characters of "SYMM " plus the operator padded to 50 make 55, whatever the
        // operator's own length.
        EXPECT_EQ(s.size(), 55u);
      }
    EXPECT_EQ(nsymm, c.nsymm) << c.symbol;
    // Four lines, TITL to LATT, come before the SYMM block, so everything after it shifts by
    // nsymm.
    EXPECT_EQ(v[4 + c.nsymm], "SFAC ");
    EXPECT_EQ(v[5 + c.nsymm], "UNIT ");
    EXPECT_EQ(v[6 + c.nsymm], "TREF ");
    EXPECT_EQ(v[7 + c.nsymm], "HKLF 4");
    EXPECT_EQ(v.back(), "END ");
  }
}

TEST(ShelxWriter, OriginOffInversionStopsAfterZerr) {
  Space_Group_Type spg;
  Set_SpaceGroup("P n n n:1", spg);  // origin choice 1: -1 at 1/4,1/4,1/4
  ASSERT_FALSE(Symm_Error_Flag);
  ASSERT_EQ(spg.Centric_Code, 0);
  Atom_List_Type none;
  // Code 2 would add the least-squares block, but the writer returns before LATT, leaving TITL,
  // CELL, ZERR and the error text: four lines.
  Write_Shelx_Template("shelx_writer_origin.ins", 2, "pnnn", 1.5406f, 8, cubic(4.0f), spg, none);
  std::vector<std::string> v = read_lines("shelx_writer_origin.ins");
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[3], " ERROR: Origin not at -1 ");
}

// Job code 2: the atoms, cut to 4 characters, with fixed occupations; the
// file reads back with the same cell and group.
TEST(ShelxWriter, AtomsAndRoundTrip) {
  Space_Group_Type spg;
  Set_SpaceGroup("F m -3 m", spg);
  Atom_List_Type atoms;
  // Atom 1 keeps the coordinates it has after allocation, and the expected line below relies on
  // these being zero.
  Allocate_Atom_List(3, atoms);
  set_text(atoms.atom(1).label, "Na1");
  atoms.atom(1).occ = 1.0f;
  set_text(atoms.atom(2).label, "Cl1long");
  atoms.atom(2).x = Vec3f{{0.5f, 0.5f, 0.5f}};
  atoms.atom(2).occ = 0.5f;
  set_text(atoms.atom(3).label, "O1");
  atoms.atom(3).x = Vec3f{{0.25f, 0.125f, 0.0f}};
  atoms.atom(3).occ = 1.0f;
  const std::string name = "shelx_writer_atoms.ins";
  ASSERT_EQ(Write_Shelx_Template(name, 2, "NaCl", 0.71073f, 4, cubic(5.6402f), spg, atoms), 0);
  std::vector<std::string> v = read_lines(name);
  // The atom lines directly follow FMAP 2. Searching for it avoids counting the 23 SYMM lines of
  // this group.
  size_t f = 0;
  while (f < v.size() && v[f] != "FMAP 2") ++f;
  ASSERT_LT(f + 4, v.size());
  EXPECT_EQ(v[f + 1], "Na1   0    0.00000    0.00000    0.00000   11.00000");
  EXPECT_EQ(v[f + 2], "Cl1l  0    0.50000    0.50000    0.50000   10.50000");
  EXPECT_EQ(v[f + 3], "O1    0    0.25000    0.12500    0.00000   11.00000");
  EXPECT_EQ(v[f + 4], "HKLF 4");

  File_Lines_Type fl;
  Load_File_Lines(name, fl);
  Cell_Type cell;
  Space_Group_Type back;
  Atom_List_Type read;
  // Read_Shelx_File leaves a standing failure in place and then does not complete the atoms, so
  // the error pair is cleared first; the multiplicity check below depends on that.
  Init_Err_Structure_Files();
  Read_Shelx_File(fl.line, fl.nlines, cell, back, read);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_NEAR(cell.cell_len(1), 5.6402, 1e-4);
  EXPECT_EQ(back.Multiplicity, 192);
  EXPECT_EQ(back.Spg_Number, 225);
  ASSERT_EQ(read.natoms, 3);
  // Written as 10.50000, which lies between 10 and 20, so the reader takes off 10 and gets 0.5.
  EXPECT_NEAR(read.atom(2).occ, 0.5, 1e-6);
  EXPECT_EQ(read.atom(3).mult, 96);  // (x,y,0) is Wyckoff 96j of Fm-3m
}

// A file the program has open is closed and written again; another open unit
// is left alone.
TEST(ShelxWriter, UnitsOfOtherFilesAreLeftAlone) {
  // Unit 61 holds an unrelated file and unit 12 the very file about to be written, so the two
  // cases are told apart by which unit is still connected afterwards.
  ASSERT_EQ(io::open_unit(61, "shelx_writer_other.txt", {io::FileStatus::Unknown, io::FileAction::Write}), 0);
  ASSERT_EQ(io::open_unit(12, "shelx_writer_open.ins", {io::FileStatus::Unknown, io::FileAction::Write}), 0);
  Space_Group_Type spg;
  Set_SpaceGroup("P 1", spg);
  Atom_List_Type none;
  EXPECT_EQ(Write_Shelx_Template("shelx_writer_open.ins", 0, "t", 1.0f, 1, cubic(3.0f), spg, none), 0);
  EXPECT_TRUE(io::unit_connected(61));
  EXPECT_FALSE(io::unit_connected(12));
  // Writing through unit 61 after the call shows that it still leads to its own file. It is closed
  // before the file is read back.
  EXPECT_EQ(io::write_line(61, "still mine"), 0);
  io::close_unit(61);
  EXPECT_EQ(read_lines("shelx_writer_other.txt"), std::vector<std::string>{"still mine"});
  std::vector<std::string> v = read_lines("shelx_writer_open.ins");
  ASSERT_GE(v.size(), 7u);
  // P 1 has no SYMM lines, so six lines, TITL to UNIT, come before the job line, and PATT has
  // index 6.
  EXPECT_EQ(v[6], "PATT ");
  // A file that cannot be opened is reported, by name in the error pair.
  Init_Err_Structure_Files();
  // The directory does not exist, so opening fails. The error pair was cleared just before, so the
  // flag and message can only come from this call.
  EXPECT_NE(Write_Shelx_Template("no_such_directory/x.ins", 0, "t", 1.0f, 1, cubic(3.0f), spg, none), 0);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(std::string(trimmed(StructFiles_Error_Message)), "Error opening the file: no_such_directory/x.ins");
}

}  // namespace korv_structure_files_shelx_writer_test

}  // namespace korv
