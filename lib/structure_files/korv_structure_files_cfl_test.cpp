// Tests of the control-file phase reader and the phase locators.  Expected
// values are read off the fixtures by hand; site multiplicities are those
// of International Tables Vol. A (P 42/m n m: Ti 2a, O 4f; F d -3 m origin
// choice 2: Si 8a; F m -3 m: 4a, 4b).
#include "korv_structure_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "korv_text.h"

namespace korv {
namespace korv_structure_files_cfl_test {

std::string fixture(const char* name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

struct Phase {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
};

Phase read(const char* name, int phase) {
  File_Lines_Type f;
  Load_File_Lines(fixture(name), f);
  EXPECT_FALSE(StructFiles_Error_Flag) << name;
  Phase p;
  Read_PCR_Phases(f.line, f.nlines, p.cell, p.spg, p.atoms, 'A', phase);
  return p;
}

std::string t(const std::string& s) { return std::string(trimmed(s)); }

TEST(PcrPhases, SinglePatternLayoutTwoPhases) {
  // The job line (third line) gives two phases; the title line is not read.
  Phase r = read("pcr_single_two_phases.pcr", 1);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_NEAR(r.cell.cell_len(1), 4.5937, 1e-4);
  EXPECT_NEAR(r.cell.cell_len(3), 2.9587, 1e-4);
  EXPECT_EQ(r.spg.Spg_Number, 136);
  ASSERT_EQ(r.atoms.natoms, 2);
  const Atom_Type& ti = r.atoms.atom(1);
  const Atom_Type& o = r.atoms.atom(2);
  EXPECT_EQ(t(ti.label), "Ti");
  EXPECT_EQ(t(ti.chem_symbol), "Ti");  // from TI+4
  EXPECT_EQ(ti.mult, 2);
  EXPECT_FLOAT_EQ(ti.biso, 0.4f);
  EXPECT_FLOAT_EQ(ti.occ, 0.125f);  // as written: 2/16
  EXPECT_EQ(t(o.chem_symbol), "O");  // from O-2
  EXPECT_EQ(o.mult, 4);
  EXPECT_FLOAT_EQ(o.x(1), 0.3048f);
  EXPECT_FLOAT_EQ(o.occ, 0.25f);
  EXPECT_EQ(o.th_type, "isotr");

  // Phase 2: silicon with anisotropic beta on the line two below the atom.
  Phase s = read("pcr_single_two_phases.pcr", 2);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_NEAR(s.cell.cell_len(1), 5.4309, 1e-4);
  EXPECT_EQ(s.spg.Spg_Number, 227);
  ASSERT_EQ(s.atoms.natoms, 1);  // the beta line and its codes are no atoms
  const Atom_Type& si = s.atoms.atom(1);
  EXPECT_EQ(si.mult, 8);
  EXPECT_EQ(si.th_type, "aniso");
  EXPECT_EQ(si.u_type, "beta");
  const float beta[6] = {0.002f, 0.003f, 0.004f, 0.0001f, 0.0002f, 0.0003f};
  for (int k = 1; k <= 6; ++k) EXPECT_FLOAT_EQ(si.u(k), beta[k - 1]);
}

TEST(PcrPhases, MultiPatternLayout) {
  // NPATT marks the layout; the "!Nph..." line followed by a lone number is
  // passed over, the one followed by a line of numbers gives one phase.
  Phase r = read("pcr_multi_nacl.pcr", 1);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_NEAR(r.cell.cell_len(2), 5.6402, 1e-4);
  EXPECT_EQ(r.spg.Multiplicity, 192);
  ASSERT_EQ(r.atoms.natoms, 2);
  EXPECT_EQ(t(r.atoms.atom(1).chem_symbol), "Na");
  EXPECT_EQ(t(r.atoms.atom(2).chem_symbol), "Cl");
  EXPECT_EQ(r.atoms.atom(1).mult, 4);
  EXPECT_EQ(r.atoms.atom(2).mult, 4);
  // A phase the file does not have is an error, not an empty success.
  Phase none = read("pcr_multi_nacl.pcr", 2);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(none.atoms.natoms, 0);
}

// A beta line with fewer than six numbers gives those it has, the others
// stay 0, without an error; the reader leaves the error pair to its caller,
// so a flag set before stays set after a good read.
TEST(PcrPhases, ShortBetaLineAndTheCallersErrorPair) {
  File_Lines_Type f;
  Load_File_Lines(fixture("pcr_single_two_phases.pcr"), f);
  bool changed = false;
  for (int i = 1; i <= f.nlines && !changed; ++i)
    if (f.line(i).find("  0.00200  0.00300  0.00400") == 0) {
      f.line(i) = "  0.00200  0.00300  0.00400   # the rest to come";
      changed = true;
    }
  ASSERT_TRUE(changed);
  Init_Err_Structure_Files();
  Phase p;
  Read_PCR_Phases(f.line, f.nlines, p.cell, p.spg, p.atoms, 'A', 2);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(p.atoms.natoms, 1);
  const Atom_Type& si = p.atoms.atom(1);
  EXPECT_EQ(si.th_type, "aniso");
  const float beta[6] = {0.002f, 0.003f, 0.004f, 0, 0, 0};
  for (int k = 1; k <= 6; ++k) EXPECT_FLOAT_EQ(si.u(k), beta[k - 1]) << k;

  set_structfiles_error("an earlier failure");
  Phase q;
  Read_PCR_Phases(f.line, f.nlines, q.cell, q.spg, q.atoms, 'A', 1);
  EXPECT_EQ(q.atoms.natoms, 2);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(t(StructFiles_Error_Message), "an earlier failure");
  Init_Err_Structure_Files();
}

TEST(PcrPhases, Failures) {
  // Edited copies of the single-pattern file: one line changed each.
  struct Case {
    const char* find;
    const char* replace;
    const char* message_part;
    int phase = 1;
  } cases[] = {
      {"   4.593700   4.593700   2.958700  90.000000  90.000000  90.000000   #Cell Info",
       "   4.593700   4.593700   2.958700  90.000000  90.000000  90.000000  1.0", "Cell Parameters"},
      {"P 42/m n m                <--Space", "                          <--Space", "Space group"},
      {"P 42/m n m                <--Space", "Q 9 z                     <--Space", "Space group"},
      {"   0   5   2   0", "   0   5   0   0", "No Phase information"},
      {"   0   5   2   0", "   0   5   3   0", "Locating Phases failed"},
      {"   1   0   0 0.0 0.0 1.0", "   2   0   0 0.0 0.0 1.0", "Fewer atom lines", 2},
  };
  File_Lines_Type f;
  Load_File_Lines(fixture("pcr_single_two_phases.pcr"), f);
  for (const Case& c : cases) {
    File_Lines_Type g = f;
    bool changed = false;
    for (int i = 1; i <= g.nlines && !changed; ++i)
      if (g.line(i).find(c.find) == 0) {
        set_text(g.line(i), c.replace);
        changed = true;
      }
    ASSERT_TRUE(changed) << c.find;
    Phase p;
    Read_PCR_Phases(g.line, g.nlines, p.cell, p.spg, p.atoms, 'A', c.phase);
    EXPECT_TRUE(StructFiles_Error_Flag) << c.replace;
    EXPECT_NE(StructFiles_Error_Message.find(c.message_part), std::string::npos)
        << c.replace << ": " << StructFiles_Error_Message;
    if (c.phase == 2) {
      EXPECT_EQ(p.atoms.natoms, 1);  // the atom read is kept, no blank record added
    }
  }
}

// A failed search leaves the outputs as the text gives them: a missing CIF
// file gives blank names and zero ranges; a control file that promises
// three phases and holds two gives their first lines, and every last line
// stays at the end of the file.
TEST(PhaseLocators, FailuresLeaveTheirOutputsPlain) {
  int n = 7;
  Array1<std::string> names(4, std::string(40, 'x'));
  Array2<int> ranges(2, 4);
  for (int k = 1; k <= 4; ++k) ranges(1, k) = ranges(2, k) = 99;
  Locate_CIF_Blocks("PhaseLocators_missing.cif", n, names, ranges);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(n, 0);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(t(names(k)), "") << k;
    EXPECT_EQ(ranges(1, k), 0) << k;
    EXPECT_EQ(ranges(2, k), 0) << k;
  }
  File_Lines_Type f;
  Load_File_Lines(fixture("pcr_single_two_phases.pcr"), f);
  const std::string three = "PhaseLocators_three.pcr";
  {
    std::ofstream o(three);
    for (int i = 1; i <= f.nlines; ++i) {
      std::string l(t(f.line(i)));
      if (l.find("   0   5   2   0") == 0) l = "   0   5   3   0" + l.substr(16);
      o << l << "\n";
    }
  }
  Locate_PCR_Phases(three, n, names, ranges);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_NE(StructFiles_Error_Message.find("Locating Phases failed"), std::string::npos) << StructFiles_Error_Message;
  EXPECT_EQ(t(names(1)), "Rutile TiO2");
  EXPECT_EQ(t(names(2)), "Silicon");
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(ranges(2, k), f.nlines) << k;
  Init_Err_Structure_Files();
}

TEST(PhaseLocators, ControlFileAndCifByExtension) {
  int n = 0;
  Array1<std::string> names(4, blank_text(40));
  Array2<int> ranges(2, 4);
  Locate_Phases_In_File(fixture("pcr_single_two_phases.pcr"), n, names, ranges);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(n, 2);
  EXPECT_EQ(t(names(1)), "Rutile TiO2");
  EXPECT_EQ(t(names(2)), "Silicon");
  File_Lines_Type f;
  Load_File_Lines(fixture("pcr_single_two_phases.pcr"), f);
  EXPECT_EQ(t(f.line(ranges(1, 1))), "Rutile TiO2");
  EXPECT_EQ(ranges(2, 1), ranges(1, 2) - 1);
  EXPECT_EQ(t(f.line(ranges(1, 2))), "Silicon");
  EXPECT_EQ(ranges(2, 2), f.nlines);

  // Too small arrays: stop at their size and report it.
  Array1<std::string> one(1, blank_text(40));
  Array2<int> r1(2, 1);
  Locate_PCR_Phases(fixture("pcr_single_two_phases.pcr"), n, one, r1);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(r1(2, 1), ranges(2, 1));

  // A .cif name (any case) lists the data blocks; data_global is not one.
  const std::string upper = "PhaseLocators_blocks.Cif";
  {
    std::ofstream o(upper);
    o << "data_global\n_journal_name 'x'\ndata_one\n_cell_length_a 1\nDATA_two\ndata_three\n_cell_length_a 2\n";
  }
  Locate_Phases_In_File(upper, n, names, ranges);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(n, 2);  // DATA_two (capitals) starts no block here
  EXPECT_EQ(t(names(1)), "one");
  EXPECT_EQ(ranges(1, 1), 3);
  EXPECT_EQ(ranges(2, 1), 5);
  EXPECT_EQ(t(names(2)), "three");
  EXPECT_EQ(ranges(2, 2), 7);
  // A NUL byte in a comment line is text like any other: the blocks are listed.
  const std::string nul_name = "PhaseLocators_nul.cif";
  {
    std::ofstream o(nul_name, std::ios::binary);
    o << "data_one\n# a stray " << '\0' << " byte\n_cell_length_a 1\ndata_two\n_cell_length_a 2\n";
  }
  Locate_Phases_In_File(nul_name, n, names, ranges);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(n, 2);
  EXPECT_EQ(t(names(2)), "two");
  EXPECT_EQ(ranges(1, 2), 4);

  struct Bad {
    const char* name;
    const char* message;
  } bad[] = {
      {"no_extension", "No extension was found in the name of the file!"},
      {"notes.txt", "Extension for this file not valid!"},
      {"missing_file.pcr", "No lines were readen for missing_file.pcr !!"},
  };
  for (const Bad& b : bad) {
    Locate_Phases_In_File(b.name, n, names, ranges);
    EXPECT_TRUE(StructFiles_Error_Flag) << b.name;
    EXPECT_EQ(t(StructFiles_Error_Message), b.message);
    EXPECT_EQ(n, 0);
  }
}

}  // namespace korv_structure_files_cfl_test

}  // namespace korv
