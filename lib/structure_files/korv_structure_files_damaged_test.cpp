// Damaged SHELX and control files: each fault is an error that names the
// file's line, and what was read before it stays.  Multiplicities are those
// of International Tables Vol. A (P -1: 2 general positions; F m -3 m: 4a).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_structure_files.h"
#include "korv_test_lines.h"
#include "korv_text.h"

namespace korv {
namespace korv_structure_files_damaged_test {

struct Structure {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
};

bool names(const std::string& message, int line) {
  return message.find("(line " + std::to_string(line) + ")") != std::string::npos;
}

// SHELX: atom lines that do not read.
TEST(ShelxDamaged, ErrorsNameTheLineAndKeepTheAtomsRead) {
  struct Case {
    const char* name;
    std::string latt;  // line 3
    std::string atom;  // line 6, between two good atoms
    int line;          // line named, 0 for a clean file
    const char* message_part;
  };
  const Case cases[] = {
      {"clean", "LATT 1", "C2 1 0.3 0.2 0.1 11.0 0.02", 0, ""},
      {"coordinate no number", "LATT 1", "C2 1 0.3 abc 0.1 11.0 0.02", 6, "atom line"},
      {"atom line cut short", "LATT 1", "C2 1 0.3 0.2", 6, "atom line"},
      {"ten words", "LATT 1", "C2 1 0.3 0.2 0.1 11.0 0.02 0.03 0.04 0.05", 6, "atom line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Array1<std::string> lines = test::line_array({"TITL damaged", "CELL 0.71073 5.0 6.0 7.0 90.0 95.0 90.0",
                                                        c.latt, "SFAC C", "C1 1 0.1 0.2 0.3 11.0 0.02", c.atom,
                                                        "C3 1 0.4 0.1 0.2 11.0 0.02", "HKLF 4", "END"});
    Structure s;
    Init_Err_Structure_Files();
    Read_Shelx_File(lines, lines.size(), s.cell, s.spg, s.atoms);
    if (c.line == 0) {
      ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
      EXPECT_EQ(s.spg.Multiplicity, 2);  // LATT 1: P -1
      EXPECT_EQ(s.atoms.natoms, 3);
      continue;
    }
    EXPECT_TRUE(StructFiles_Error_Flag);
    EXPECT_TRUE(names(StructFiles_Error_Message, c.line)) << StructFiles_Error_Message;
    EXPECT_NE(StructFiles_Error_Message.find(c.message_part), std::string::npos) << StructFiles_Error_Message;
    EXPECT_FLOAT_EQ(s.cell.cell_len(3), 7.0f);  // the cell read stays
    if (c.line == 6) {
      // The good atoms on both sides of the bad line are kept, in the group.
      ASSERT_EQ(s.atoms.natoms, 2);
      EXPECT_EQ(trimmed(s.atoms.atom(1).label), "C1");
      EXPECT_EQ(trimmed(s.atoms.atom(2).label), "C3");
      EXPECT_EQ(s.atoms.atom(2).mult, 2);
    }
  }
}

// An instruction continued with "=" on the next line is no atom line.
TEST(ShelxDamaged, ContinuedInstructionIsNoAtom) {
  const Array1<std::string> lines = test::line_array({"TITL continued", "CELL 0.71073 5.0 6.0 7.0 90.0 90.0 90.0",
                                                      "LATT -1", "SFAC C =", "  Nb O", "UNIT 1 1 1",
                                                      "C1 1 0.1 0.2 0.3 11.0 0.02", "END"});
  Structure s;
  Init_Err_Structure_Files();
  Read_Shelx_File(lines, lines.size(), s.cell, s.spg, s.atoms);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(s.atoms.natoms, 1);
  EXPECT_EQ(s.spg.Multiplicity, 1);  // LATT -1: P 1
}

// SHELX LATT lines: the code is the integer value of the line's one
// number; its sign adds the inversion, magnitudes 2-7 the centrings, and
// 0 or a magnitude beyond 7 none (LATT 8: P -1, 2 operators; LATT -8 and
// 0: P 1; LATT 2.5: 2, I -1 with 4); a line without one number keeps 1.
TEST(ShelxDamaged, LattLinesGiveTheirIntegerCode) {
  struct Case {
    const char* latt;
    int multiplicity;
  } cases[] = {{"LATT 8", 2}, {"LATT -8", 1}, {"LATT 0", 1}, {"LATT 2.5", 4}, {"LATT P", 2}, {"LATT -2", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latt);
    const Array1<std::string> lines = test::line_array({"TITL latt", "CELL 0.71073 5.0 6.0 7.0 90.0 95.0 90.0",
                                                        c.latt, "SFAC C", "C1 1 0.1 0.2 0.3 11.0 0.02", "END"});
    Structure s;
    Init_Err_Structure_Files();
    Read_Shelx_File(lines, lines.size(), s.cell, s.spg, s.atoms);
    ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
    EXPECT_EQ(s.spg.Multiplicity, c.multiplicity);
  }
}

// SHELX cells the cell routine refuses.
TEST(ShelxDamaged, ImpossibleCellsAreRefused) {
  for (const char* cell : {"CELL 0.71073 5.0 -6.0 7.0 90.0 90.0 90.0", "CELL 0.71073 5.0 6.0 7.0 90.0 200.0 90.0"}) {
    SCOPED_TRACE(cell);
    const Array1<std::string> lines =
        test::line_array({"TITL bad cell", cell, "LATT 1", "SFAC C", "C1 1 0.1 0.2 0.3 11.0 0.02", "END"});
    Structure s;
    Init_Err_Structure_Files();
    Read_Shelx_File(lines, lines.size(), s.cell, s.spg, s.atoms);
    EXPECT_TRUE(StructFiles_Error_Flag);
    EXPECT_TRUE(names(StructFiles_Error_Message, 2)) << StructFiles_Error_Message;
    EXPECT_NE(StructFiles_Error_Message.find("describe no cell"), std::string::npos) << StructFiles_Error_Message;
  }
}

// The atom count of a control-file phase is the first number of the first
// five characters of the line after !Nat.  A count below 1, no number, or
// no !Nat line at all: no error and no atoms.  "3000000000" reads as 30000,
// more than the two atom lines: the two atoms and the shortfall reported.
// Cell and group stay.
TEST(PcrDamaged, AtomCountsThatReadNoAtoms) {
  struct Case {
    const char* count;  // nullptr: no !Nat line
    int natoms;
    bool error;
  } cases[] = {{"   2", 2, false},  {"   0", 0, false},     {"  -3", 0, false},
               {"   NaN", 0, false}, {"   abc", 0, false}, {nullptr, 0, false},
               {"   3000000000", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count ? c.count : "no !Nat line");
    Array1<std::string> lines = test::line_array({
        "NaCl",
        "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
        "   0   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1",
        "!  Data for PHASE number:   1",
        "NaCl rock salt",
        "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
        std::string(c.count ? c.count : "") + "   0   0 0.0 0.0 1.0   0   0   0   0   0         0.000   0   5   0",
        "F m -3 m                  <--Space group symbol",
        "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
        "Na1    NA+1   0.00000  0.00000  0.00000  0.80000   0.02083   0   0   0    0",
        "                 0.00     0.00     0.00     0.00      0.00",
        "Cl1    CL-1   0.50000  0.50000  0.50000  1.00000   0.02083   0   0   0    0",
        "                 0.00     0.00     0.00     0.00      0.00",
        "!     a          b         c        alpha      beta       gamma      #Cell Info",
        "   5.640200   5.640200   5.640200  90.000000  90.000000  90.000000",
    });
    if (!c.count) {
      lines(6) = "! Dis Ang Pr1 Pr2";
      lines(7) = "!";
    }
    Init_Err_Structure_Files();
    Structure s;
    Read_PCR_Phases(lines, lines.size(), s.cell, s.spg, s.atoms, 'A', 1);
    EXPECT_FLOAT_EQ(s.cell.cell_len(1), 5.6402f);
    EXPECT_EQ(s.spg.Spg_Number, 225);
    EXPECT_EQ(StructFiles_Error_Flag, c.error) << StructFiles_Error_Message;
    if (c.error) {
      EXPECT_NE(StructFiles_Error_Message.find("Fewer atom lines"), std::string::npos);
    }
    ASSERT_EQ(s.atoms.natoms, c.natoms);
    if (c.natoms > 0) {
      EXPECT_EQ(s.atoms.atom(1).mult, 4);
    }
  }
}

}  // namespace korv_structure_files_damaged_test

}  // namespace korv
