// Tests of Read_Structure_File: the mode word picks the reader, the caller's
// lines are used or filled.  Expected values are read off the fixtures by
// hand (cells as written; multiplicities of the general position from
// International Tables Vol. A: F m -3 m and F d -3 m 192, P 42/m n m 16,
// P -1 2).
#include "korv_structure_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "korv_text.h"

namespace korv {
namespace korv_structure_files_dispatch_test {

std::string fixture(const char* name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

TEST(ReadStructureFile, ModeWordPicksTheReader) {
  struct Case {
    const char* file;
    std::optional<std::string_view> mode;
    int phase;
    float a;
    int multiplicity;
    int natoms;
  } cases[] = {
      {"cif_rutile.cif", "CIF", 1, 4.5937f, 16, 2},
      {"cif_rutile.cif", "cif", 1, 4.5937f, 16, 2},
      {"cif_rutile.cif", "Cif", 1, 4.5937f, 16, 2},
      {"cif_rutile.cif", "CIFX", 1, 4.5937f, 16, 2},  // three characters count
      {"cif_two_blocks_aniso.cif", "cif", 2, 10.0f, 4, 2},
      {"pcr_single_two_phases.pcr", "PCR", 2, 5.4309f, 192, 1},
      {"shelx_latt4.res", "SHX", 1, 5.6402f, 192, 2},
      {"shelx_latt4.res", "shx", 1, 5.6402f, 192, 2},
      {"shelx_latt5_fvar.ins", "SHX", 1, 5.0f, 4, 10},  // A-centred, centrosymmetric: 4 positions
      {"klf_two_phases.klf", std::nullopt, 1, 5.6402f, 192, 2},
      {"klf_two_phases.klf", "KLF", 2, 4.0f, 2, 1},
      {"klf_two_phases.klf", "xyz", 2, 4.0f, 2, 1},
  };
  for (const Case& c : cases) {
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Read_Structure_File(fixture(c.file), cell, spg, atoms, c.mode, c.phase);
    const std::string what = std::string(c.file) + " " + std::string(c.mode.value_or("(none)"));
    ASSERT_FALSE(StructFiles_Error_Flag) << what << ": " << StructFiles_Error_Message;
    EXPECT_NEAR(cell.cell_len(1), c.a, 1e-4) << what;
    EXPECT_EQ(spg.Multiplicity, c.multiplicity) << what;
    EXPECT_EQ(atoms.natoms, c.natoms) << what;
  }
  // Only "shx" names a SHELX file: the words "ins" and "res", like any other
  // word, choose the keyword reader, which finds no CELL keyword in it.
  for (const char* mode : {"res", "INS"}) {
    Cell_Type c;
    Space_Group_Type g;
    Atom_List_Type a;
    Read_Structure_File(fixture("shelx_latt4.res"), c, g, a, mode);
    EXPECT_TRUE(StructFiles_Error_Flag) << mode;
    EXPECT_EQ(g.Multiplicity, 0) << mode;
  }
  // The extension is not looked at: a keyword file read as CIF has no cell.
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Read_Structure_File(fixture("klf_two_phases.klf"), cell, spg, atoms, "cif");
  EXPECT_TRUE(StructFiles_Error_Flag);
}

TEST(ReadStructureFile, KeptLinesAndJobInformation) {
  // A scratch copy of the control file, removed after the first read: the
  // second phase comes from the lines kept by the first call.
  const std::string copy = "ReadStructureFile_KeptLines.pcr";
  {
    std::ifstream in(fixture("pcr_single_two_phases.pcr"));
    std::ofstream out(copy);
    out << in.rdbuf();
  }
  File_Lines_Type kept;
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Read_Structure_File(copy, cell, spg, atoms, "pcr", 1, nullptr, &kept);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_EQ(spg.Spg_Number, 136);
  ASSERT_GT(kept.nlines, 40);
  std::remove(copy.c_str());
  Read_Structure_File(copy, cell, spg, atoms, "pcr", 2, nullptr, &kept);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_EQ(spg.Spg_Number, 227);

  // The CIF row of 344 characters is kept whole in the caller's lines, and
  // its coordinates (after the long text) are read.
  File_Lines_Type lines;
  Read_Structure_File(fixture("cif_rutile.cif"), cell, spg, atoms, "cif", 1, nullptr, &lines);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  bool long_row = false;
  for (int i = 1; i <= lines.nlines; ++i) long_row = long_row || trimmed(lines.line(i)).size() == 344;
  EXPECT_TRUE(long_row);
  EXPECT_EQ(std::string(trimmed(atoms.atom(1).label)), "Ti1");
  EXPECT_EQ(atoms.atom(1).mult, 2);

  // Job information comes from the keyword reader only; other modes leave it reset.
  Job_Info_Type job;
  Read_Structure_File(fixture("klf_two_phases.klf"), cell, spg, atoms, "klf", 2, &job);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(job.num_phases, 1);
  EXPECT_EQ(std::string(trimmed(job.phase_name(1))), "triclinic");
  Read_Structure_File(fixture("cif_rutile.cif"), cell, spg, atoms, "cif", 1, &job);
  EXPECT_EQ(job.num_phases, 0);

  // A missing file: the message, atoms and group reset, the cell kept.
  Read_Structure_File("no_such_file.cif  ", cell, spg, atoms, "cif");
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(std::string(trimmed(StructFiles_Error_Message)), "The file no_such_file.cif contains nothing: no_such_file.cif does not exist");
  EXPECT_EQ(atoms.natoms, 0);
  EXPECT_EQ(spg.Multiplicity, 0);
  EXPECT_NEAR(cell.cell_len(1), 4.5937, 1e-4);
}

// A NUL byte in a line no reader takes a value from (a REM line after END
// or among the atoms, a comment) changes nothing: the file is read as
// without it, and its lines are handed back as they are.
TEST(ReadStructureFile, NulBytesInCommentLinesAreRead) {
  std::ifstream in(fixture("shelx_latt4.res"));
  const std::string res((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(res.empty());
  const std::string nuls(6, '\0');
  const std::string klf =
      "Title  rutile\nSpgr  P 42/m n m\nCell  4.5937 4.5937 2.9587 90 90 90\n! note" + nuls +
      "\nAtom Ti Ti 0 0 0 0.5\nAtom O O 0.3048 0.3048 0 0.5\n";
  struct Case {
    const char* name;
    std::string text;
    const char* mode;
    float a;
    int natoms;
  } cases[] = {
      {"dispatch_nul_after_end.res", res + "REM " + nuls + "\n", "shx", 5.6402f, 2},
      {"dispatch_nul_in_atoms2.res", res.substr(0, res.find("NA1")) + "REM " + nuls + "\n" + res.substr(res.find("NA1")),
       "SHX", 5.6402f, 2},
      {"dispatch_nul_comment.klf", klf, "klf", 4.5937f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream out(c.name, std::ios::binary);
      out << c.text;
    }
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    File_Lines_Type lines;
    Read_Structure_File(c.name, cell, spg, atoms, std::string_view(c.mode), 1, nullptr, &lines);
    ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
    EXPECT_NEAR(cell.cell_len(1), c.a, 1e-4);
    EXPECT_EQ(atoms.natoms, c.natoms);
    EXPECT_GT(lines.nlines, 0);
    bool kept = false;
    for (int i = 1; i <= lines.nlines; ++i) kept |= lines.line(i).find(nuls) != std::string::npos;
    EXPECT_TRUE(kept);
    std::remove(c.name);
  }
}

}  // namespace korv_structure_files_dispatch_test

}  // namespace korv
