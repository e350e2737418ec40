// Atom lines of magnetic phases: layout A (four lines per atom), layout B
// (lines chosen by N_type) and layout C (with modulation waves), their
// warnings, the propagation-vector flags and layered phases.
#include "refine_control_file_magnetic_atoms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refine_control_file_test_job.h"

namespace refine_control_file_magnetic_atoms_test {

using namespace refine;
using namespace refine::test;
using korv::trimmed;

class MagneticAtoms : public Pcr_Job_Test {
 protected:
  // The LaMnO3 magnetic phase with the given phase-line head (Nat ... Jbt
  // Irf Isy), atom lines and, when given, a replacement of the symmetry
  // block from the space-group line to the profile group.
  static std::string job(const std::string& phase_line, const std::string& atoms, const std::string& symmetry = "") {
    std::string t = korv::test::read_file(fixture("phase_lamno3_magnetic.pcr"));
    t = edited(t, "   0   0   0 0.0 0.0 1.0  -1   0   3", phase_line);
    const size_t p = t.find("!-------> Profile");
    if (!symmetry.empty()) {
      const size_t s = t.find("P n m a                  <--");
      t.replace(s, p - s, symmetry);
    }
    return t.insert(t.find("!-------> Profile"), atoms);
  }
  static const Refine_Atom_Type& atom(int i) { return Job.Atoms(i); }
  size_t warnings(const std::string& text) const {
    size_t n = 0;
    for (const auto& l : pane) n += l.find(text) != std::string::npos;
    return n;
  }
};

// Mn on 4b of P n m a with a moment of 3.87 muB along a (the A-type order of
// Pn'ma'), in the four lines of layout A.
const std::string mn_layout_a =
    "Mn     MN3   1  2  0.00000 0.00000 0.50000 0.18160  0.50000   3.870   0.000   0.000  # CONN mn O 0.0 2.3\n"
    "                      0.00    0.00    0.00    0.00     0.00   81.00    0.00    0.00\n"
    "     0.100   0.200   0.300   0.010   0.020   0.030  0.25000\n"
    "      0.00    0.00    0.00    0.00    0.00    0.00     0.00\n";

TEST_F(MagneticAtoms, LayoutAFourLinesPerAtom) {
  const std::string text = job("   1   0   0 0.0 0.0 1.0   1   0   3", mn_layout_a);
  fixed_point(text, "layout A");
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  const Refine_Atom_Type& a = atom(1);
  EXPECT_EQ(trimmed(a.Label), "Mn");
  EXPECT_EQ(trimmed(a.Typ), "MN3");
  EXPECT_EQ(a.Mag, 1);
  EXPECT_EQ(a.Vek, 0);  // the phase has no propagation vector
  EXPECT_EQ(a.N_t, 1);
  EXPECT_FLOAT_EQ(a.Values(3), 0.5f);
  EXPECT_FLOAT_EQ(a.Values(6), 3.87f);
  EXPECT_FLOAT_EQ(a.Codes(6), 81.0f);
  // The second line: slots 9-11, 13-15, then MagPh into 12.
  const std::vector<float> second = {0.1f, 0.2f, 0.3f, 0.01f, 0.02f, 0.03f, 0.25f};
  const std::vector<int> slots = {9, 10, 11, 13, 14, 15, 12};
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_FLOAT_EQ(a.Values(slots[i]), second[i]) << slots[i];
  EXPECT_EQ(trimmed(a.Comment), "# CONN Mn O 0.0 2.3");
  EXPECT_EQ(Job.Phases(1).Magnetic_K_Flag(1), 1);  // Vek 0 stands for the first vector
  const std::string w = written();
  EXPECT_NE(w.find("!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Rx      Ry      Rz\n"
                   "!     Ix     Iy     Iz    beta11  beta22  beta33    MagPh\n"
                   "Mn     MN3   1  0  0.00000 0.00000 0.50000 0.18160  0.50000   3.870   0.000   0.000  # CONN Mn O 0.0 2.3\n"
                   "                      0.00    0.00    0.00    0.00     0.00   81.00    0.00    0.00\n"
                   "     0.100   0.200   0.300   0.010   0.020   0.030  0.25000\n"
                   "      0.00    0.00    0.00    0.00    0.00    0.00     0.00\n"),
            std::string::npos)
      << w;
  // The comment lines of each variant.
  struct Variant {
    std::string phase_line, first_end, symmetry = "";
  };
  const std::vector<Variant> variants = {
      {"   1   0   0 0.0 0.0 1.0  -1   0   3", "Rm      Rphi  Rtheta"},
      {"   1   0   0 0.0 0.0 1.0   5   0   3", "Mom     Phic   Phase"},
      {"   1   0   0 0.0 0.0 1.0  -5   0   3", "Mom     Phic   Phase"},
      // a type no other layout takes (by its space-group symbol): four
      // lines per atom as well
      {"   1   0   0 0.0 0.0 1.0   7   0   0", "Mom     Phic   Phase", "P n m a                  <--Space group symbol\n"},
      {"   1   0   0 0.0 0.0 1.0  -8   0   0", "Mom     Phic   Phase", "P n m a                  <--Space group symbol\n"},
  };
  for (const Variant& v : variants) {
    const std::string t = job(v.phase_line, mn_layout_a, v.symmetry);
    fixed_point(t, v.phase_line);
    ASSERT_TRUE(read_text(t)) << message(1);
    EXPECT_NE(written().find("Occ      " + v.first_end + "\n"), std::string::npos) << v.phase_line;
  }
}

// A run that refines a Biso or a coordinate of a layout-A atom below zero
// (a value that fills its eight columns) writes the control file, and the
// file reads back with the values it was given: the negative number stands
// apart from the one before it.
TEST_F(MagneticAtoms, LayoutANegativeValuesFillingTheirFieldsReadBack) {
  struct Case {
    const char* what;
    int slot;
    float value;
  };
  const std::vector<Case> cases = {
      {"Biso", 4, -0.17354f}, {"z", 3, -0.5f}, {"y", 2, -0.375f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(read_text(job("   1   0   0 0.0 0.0 1.0   1   0   3", mn_layout_a))) << message(1);
    Job.Options.Pcr = 1;
    Job.Atoms(1).Values(c.slot) = c.value;
    korv::FindFMT_Error_Code = 0;
    Write_Control_File();
    ASSERT_EQ(korv::FindFMT_Error_Code, 0) << message(1) << " | " << message(2);
    const std::string w = korv::test::read_file("job.pcr");
    ASSERT_TRUE(read_text(w)) << message(1) << "\n" << w;
    EXPECT_FLOAT_EQ(atom(1).Values(c.slot), c.value);
    EXPECT_FLOAT_EQ(atom(1).Values(6), 3.87f);
    EXPECT_FLOAT_EQ(atom(1).Codes(6), 81.0f);
  }
}

// A layout-A atom line that stops after Occ reads its moments as 0; one
// that stops after Biso reads Occ as 0 too.
TEST_F(MagneticAtoms, LayoutALineWithoutItsMomentsReadsThemAsZero) {
  const struct {
    std::string to;
    float occ;
  } cases[] = {{"  0.50000", 0.5f}, {"", 0.0f}};
  for (const auto& c : cases) {
    const std::string text =
        edited(job("   1   0   0 0.0 0.0 1.0   1   0   3", mn_layout_a), "  0.50000   3.870   0.000   0.000  # CONN mn O 0.0 2.3", c.to);
    ASSERT_TRUE(read_text(text)) << "[" << c.to << "] " << message(1);
    EXPECT_FLOAT_EQ(atom(1).Values(5), c.occ);
    for (int s = 6; s <= 8; ++s) EXPECT_FLOAT_EQ(atom(1).Values(s), 0.0f) << s;
    EXPECT_FLOAT_EQ(atom(1).Codes(6), 81.0f);  // the code line as before
  }
}

TEST_F(MagneticAtoms, WarningsAndTheirThresholds) {
  struct Case {
    std::string jbt, from, to, warning;
    size_t count;
  };
  const std::string moment = " Warning!!, Some magnetic moment component of atom Mn     exceeds 14 muB!";
  const std::string occ = " Warning!!, Occupation factor of atom Mn     is negative !";
  const std::vector<Case> cases = {
      {"   1", "   3.870   0.000   0.000", "  20.000 -15.000   0.000", moment, 2},  // one per component
      {"  -1", "   3.870   0.000   0.000", "  20.000 -15.000   0.000", moment, 0},  // spherical: no test
      {"   1", "0.18160  0.50000", "0.18160 -0.50000", occ, 0},                      // layout A: below -1 only
      {"   1", "0.18160  0.50000", "0.18160 -1.50000", occ, 1},
      {"   1", " 0.00000 0.00000 0.50000", " 1.30000 0.00000 0.50000",
       " Warning!!, Fractional coordidate of atom Mn     exceeds 1.2!", 1},
  };
  for (const Case& c : cases) {
    pane.clear();
    const std::string text = edited(job("   1   0   0 0.0 0.0 1.0" + c.jbt + "   0   3", mn_layout_a), c.from, c.to);
    ASSERT_TRUE(read_text(text)) << message(1);
    EXPECT_EQ(warnings(c.warning), c.count) << c.jbt << " " << c.to;
  }
  // Layout B warns from an occupation below 0.
  pane.clear();
  const std::string b = job("   1   0   0 0.0 0.0 1.0  10   0   0",
                            "Mn     MN3      1  0   0.00000   0.00000   0.50000   0.18160  -0.50000    0    0\n"
                            "                      0.00      0.00      0.00      0.00      0.00\n",
                            "P n m a                  <--Space group symbol\n");
  ASSERT_TRUE(read_text(b)) << message(1);
  EXPECT_EQ(warnings(occ), 1u);
}

TEST_F(MagneticAtoms, LayoutBLinesChosenByTheType) {
  // Jbt 10: a crystal and magnetic phase given by its space-group symbol.
  const std::string sym = "P n m a                  <--Space group symbol\n";
  const std::string atom_line = "Mn     MN3      1  2   0.00000   0.00000   0.50000   0.18160   0.50000";
  const std::string codes = "\n                      0.00      0.00      0.00      0.00      0.00\n";
  const std::string moments = "    3.87000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000 <-MagPar\n"
                              "      81.00      0.00      0.00      0.00      0.00      0.00      0.00\n";
  const std::string betas = "    0.00300   0.00200   0.00350   0.00010  -0.00020   0.00030 <-Betas\n"
                            "       0.00      0.00      0.00      0.00      0.00      0.00\n";
  struct Case {
    int nt;
    bool moment_lines, beta_lines;
  };
  const std::vector<Case> cases = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true},
                                   {-2, false, false}, {-3, true, false}, {-1, false, false}, {6, false, false}};
  for (const Case& c : cases) {
    const std::string lines = atom_line + korv::io::fmt("(2i5)", c.nt, 0) + codes + (c.moment_lines ? moments : "") +
                              (c.beta_lines ? betas : "");
    const std::string text = job("   1   0   0 0.0 0.0 1.0  10   0   0", lines, sym);
    const std::string what = "N_type " + std::to_string(c.nt);
    fixed_point(text, what);
    ASSERT_TRUE(read_text(text)) << what << ": " << message(1);
    EXPECT_EQ(atom(1).N_t, c.nt) << what;
    EXPECT_EQ(atom(1).Vek, 0) << what;
    EXPECT_FLOAT_EQ(atom(1).Values(6), c.moment_lines ? 3.87f : 0.0f) << what;
    EXPECT_FLOAT_EQ(atom(1).Codes(6), c.moment_lines ? 81.0f : 0.0f) << what;
    EXPECT_FLOAT_EQ(atom(1).Values(17), c.beta_lines ? -0.0002f : 0.0f) << what;
    const std::string w = written();
    EXPECT_EQ(w.find(" <-MagPar") != std::string::npos, c.moment_lines) << what;
    EXPECT_EQ(w.find(" <-Betas") != std::string::npos, c.beta_lines) << what;
  }
  // The code line of the betas may hold six codewords of seven fields.
  const std::string text = job("   1   0   0 0.0 0.0 1.0  10   0   0",
                               atom_line + "    2    0" + codes + betas, sym);
  ASSERT_TRUE(read_text(text)) << message(1);
  EXPECT_FLOAT_EQ(atom(1).Values(13), 0.003f);
  // The comment lines of Jbt -10 with Hel 0.
  ASSERT_TRUE(read_text(job("   1   0   0 0.0 0.0 1.0 -10   0   0", atom_line + "    1    0" + codes + moments, sym)))
      << message(1);
  EXPECT_NE(written().find("!       Rm      Rphi   Rtheta        Im       Rphi     Rtheta      MagPh  / Line below:Codes\n"),
            std::string::npos);
  // N_t 4 is followed by its form-factor lines (two groups for this type):
  // without them the next block is not taken for them silently.
  EXPECT_FALSE(read_text(job("   1   0   0 0.0 0.0 1.0  10   0   0", atom_line + "    4    0" + codes, sym)));
  EXPECT_NE(korv::FindFMT_Error_Code, 0);
  const std::string groups = "   0.1 0.2 0.3 0.4 0.5 0.6 0.7 <-FormFactor\n 0 0 0 0 0 0 0\n"
                             "   0.8 0.9 1.0 1.1 1.2 1.3 1.4\n 0 0 0 0 0 0 21\n";
  ASSERT_TRUE(read_text(job("   1   0   0 0.0 0.0 1.0  10   0   0", atom_line + "    4    0" + codes + groups, sym)))
      << message(1);
  EXPECT_FLOAT_EQ(atom(1).Values(32), 1.4f);
  EXPECT_FLOAT_EQ(atom(1).Codes(32), 21.0f);
}

TEST_F(MagneticAtoms, LayoutCWithModulationWaves) {
  const std::string sym = "P n m a                  <--Space group symbol\n";
  const std::string lines =
      "Mn     MN3      1  2   0.00000   0.00000   0.50000   0.18160   0.50000    3    2  # wave test\n"
      "                      0.00      0.00      0.00      0.00      0.00\n"
      "   3.87000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000 <-MagPar\n"
      "     81.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
      "   0.00300   0.00200   0.00350   0.00010  -0.00020   0.00030 <-Betas\n"
      "      0.00      0.00      0.00      0.00      0.00      0.00\n"
      "   0.01000   0.02000   0.03000   0.04000   0.05000   0.06000   0.07000    1    1 <-DepPar\n"
      "     91.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
      "   0.11000   0.12000   0.13000   0.14000   0.15000   0.16000   0.17000    0    2 <-DepPar\n"
      "      0.00      0.00      0.00      0.00      0.00      0.00    101.00\n";
  const std::string text = job("   1   0   0 0.0 0.0 1.0  15   0   0", lines, sym);
  fixed_point(text, "layout C");
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  const Refine_Atom_Type& a = atom(1);
  EXPECT_EQ(a.Vek, 2);  // kept, though the phase has no vectors
  EXPECT_EQ(a.Nki, 2);
  EXPECT_FLOAT_EQ(a.Values(6), 3.87f);
  EXPECT_FLOAT_EQ(a.Values(18), 0.0003f);
  // Wave w in slots 7w+12 .. 7w+18.
  EXPECT_FLOAT_EQ(a.Values(19), 0.01f);
  EXPECT_FLOAT_EQ(a.Codes(19), 91.0f);
  EXPECT_FLOAT_EQ(a.Values(26), 0.11f);
  EXPECT_FLOAT_EQ(a.Values(32), 0.17f);
  EXPECT_FLOAT_EQ(a.Codes(32), 101.0f);
  EXPECT_EQ(a.Dep(1), 1);
  EXPECT_EQ(a.Dvek(2), 2);
  const Refine_Phase_Type& ph = Job.Phases(1);
  EXPECT_EQ(ph.Modulation_K_Flag(0), 1);
  EXPECT_EQ(ph.Modulation_K_Flag(1), 1);
  EXPECT_EQ(ph.Modulation_K_Flag(2), 0);  // wave 2 does not contribute
  EXPECT_EQ(ph.Magnetic_K_Flag(2), 1);
  EXPECT_NE(written().find("!       Rx       Ry        Rz        Ix        Iy        Iz      MagPh  Dep  Dvek\n"
                           "!Line below:Codes \n"),
            std::string::npos);
  // Refused: a label of five characters (missing separator) and more than
  // 15 waves.
  struct Bad {
    std::string from, to;
    int code;
  };
  const std::vector<Bad> bad = {{"Mn     MN3 ", "Mn123  MN3 ", 10}, {"0.50000    3    2", "0.50000    3   16", 100}};
  for (const Bad& b : bad) {
    EXPECT_FALSE(read_text(edited(text, b.from, b.to))) << b.to;
    EXPECT_EQ(korv::FindFMT_Error_Code, b.code) << b.to << ": " << message(1);
  }
}

// Mended: layout C refused every atom of N_type 4 or 5.  Such an atom
// reads two form-factor groups (a value and a code line each) into slots
// 19-32 and, for 5, the anisotropic lines with the beta warning between
// them; waves then take their slots from 19 on.  The file written reads
// back to the same atoms and is written again the same, the anisotropic
// lines of an N_type 2 atom of the same phase included.
TEST_F(MagneticAtoms, LayoutCFormFactorGroupsReadAndWriteBack) {
  const std::string sym = "P n m a                  <--Space group symbol\n";
  const std::string beta = " Warning!!, Some anisotropic Beta of atom Fe     exceeds 0.5!";
  const std::string groups = "   0.1 0.2 0.3 0.4 0.5 0.6 0.7\n 11 0 0 0 0 0 21\n"
                             "   0.8 0.9 1.0 1.1 1.2 1.3 1.4\n 0 0 0 0 0 0 31\n";
  const std::string betas = "   0.60000   0.00200   0.00350   0.00010  -0.00020   0.00030\n"
                            "     41.00      0.00      0.00      0.00      0.00      0.00\n";
  const std::string wave = "   0.01000   0.02000   0.03000   0.04000   0.05000   0.06000   0.07000    1    1\n"
                           "     91.00      0.00      0.00      0.00      0.00      0.00      0.00\n";
  const std::string o_atom = "O1     O        0  0   0.25000   0.25000   0.00000   0.50000   1.00000    2    0\n"
                             "                      0.00      0.00      0.00      0.00      0.00\n"
                             "   0.00300   0.00200   0.00350   0.00010  -0.00020   0.00030\n"
                             "      0.00      0.00      0.00      0.00      0.00     51.00\n";
  auto fe = [](int nt, int nki) {
    return "Fe     MFE3     1  0   0.00000   0.00000   0.50000   0.18160   0.50000" + korv::io::fmt("(2i5)", nt, nki) +
           "\n                      0.00      0.00      0.00      0.00      0.00\n";
  };
  struct Case {
    const char* what;
    int nt, nki;
    std::vector<float> slot19_26_32;  // values of slots 19, 26 and 32 read
    float beta11;
    size_t beta_warnings;
  };
  const std::vector<Case> cases = {
      {"N_type 4", 4, 0, {0.1f, 0.8f, 1.4f}, 0.0f, 0},
      {"N_type 5", 5, 0, {0.1f, 0.8f, 1.4f}, 0.6f, 1},
      {"N_type 5 and a wave", 5, 1, {0.01f, 0.8f, 1.4f}, 0.6f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string lines = fe(c.nt, c.nki) + groups + (c.nt == 5 ? betas : "") + (c.nki > 0 ? wave : "") + o_atom;
    const std::string text = job("   2   0   0 0.0 0.0 1.0  15   0   0", lines, sym);
    pane.clear();
    ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
    EXPECT_EQ(warnings(beta), c.beta_warnings);
    const Refine_Atom_Type first = atom(1);
    EXPECT_EQ(first.N_t, c.nt);
    EXPECT_EQ(first.Nki, c.nki);
    EXPECT_FLOAT_EQ(first.Values(19), c.slot19_26_32[0]);
    EXPECT_FLOAT_EQ(first.Values(26), c.slot19_26_32[1]);
    EXPECT_FLOAT_EQ(first.Values(32), c.slot19_26_32[2]);
    EXPECT_FLOAT_EQ(first.Codes(19), c.nki > 0 ? 91.0f : 11.0f);
    EXPECT_FLOAT_EQ(first.Codes(25), c.nki > 0 ? 0.0f : 21.0f);
    EXPECT_FLOAT_EQ(first.Codes(32), 31.0f);
    EXPECT_FLOAT_EQ(first.Values(13), c.beta11);
    EXPECT_FLOAT_EQ(first.Codes(13), c.nt == 5 ? 41.0f : 0.0f);
    EXPECT_EQ(trimmed(atom(2).Label), "O1");
    EXPECT_FLOAT_EQ(atom(2).Codes(18), 51.0f);
    const std::string w = written();
    ASSERT_TRUE(read_text(w)) << message(1) << "\n" << w;
    for (int s = 1; s <= 32; ++s) {
      EXPECT_FLOAT_EQ(atom(1).Values(s), first.Values(s)) << s;
      EXPECT_FLOAT_EQ(atom(1).Codes(s), first.Codes(s)) << s;
    }
    EXPECT_FLOAT_EQ(atom(2).Values(13), 0.003f);
    EXPECT_FLOAT_EQ(atom(2).Codes(18), 51.0f);
    fixed_point(text, c.what);
  }
}

// Layout B warns of a large beta after the betas' code line, so a code line
// that cannot be read stops the reading with no warning; layout C reads an
// atom whose number of waves is below 1 with no wave lines.
TEST_F(MagneticAtoms, BetaWarningAfterItsCodeLineAndAtomsWithoutWaves) {
  const std::string sym = "P n m a                  <--Space group symbol\n";
  const std::string beta = " Warning!!, Some anisotropic Beta of atom Mn     exceeds 0.5!";
  const std::string lines = "Mn     MN3      1  2   0.00000   0.00000   0.50000   0.18160   0.50000    2    0\n"
                            "                      0.00      0.00      0.00      0.00      0.00\n"
                            "    0.60000   0.00200   0.00350   0.00010  -0.00020   0.00030 <-Betas\n"
                            "       0.00      0.00      0.00      0.00      0.00      0.00\n";
  struct Case {
    std::string codes;  // the betas' code line
    bool read;
    size_t warnings;
  };
  const std::vector<Case> cases = {{"       0.00      0.00      0.00      0.00      0.00      0.00", true, 1},
                                   {"       0.00      abc       0.00      0.00      0.00      0.00", false, 0}};
  for (const Case& c : cases) {
    pane.clear();
    const std::string text = job("   1   0   0 0.0 0.0 1.0  10   0   0",
                                 edited(lines, "       0.00      0.00      0.00      0.00      0.00      0.00", c.codes),
                                 sym);
    EXPECT_EQ(read_text(text), c.read) << c.codes;
    EXPECT_EQ(warnings(beta), c.warnings) << c.codes;
  }

  // Two atoms of layout C, the first with -1 waves: no wave lines for it.
  const std::string c_lines =
      "Mn     MN3      1  2   0.00000   0.00000   0.50000   0.18160   0.50000    1   -1\n"
      "                      0.00      0.00      0.00      0.00      0.00\n"
      "   3.87000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000 <-MagPar\n"
      "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
      "O1     O        0  0   0.25000   0.25000   0.00000   0.50000   1.00000    0    1\n"
      "                      0.00      0.00      0.00      0.00      0.00\n"
      "   0.01000   0.02000   0.03000   0.04000   0.05000   0.06000   0.07000    1    1 <-DepPar\n"
      "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n";
  const std::string text = job("   2   0   0 0.0 0.0 1.0  15   0   0", c_lines, sym);
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  EXPECT_EQ(atom(1).Nki, -1);
  EXPECT_FLOAT_EQ(atom(1).Values(6), 3.87f);
  EXPECT_EQ(trimmed(atom(2).Label), "O1");
  EXPECT_EQ(atom(2).Nki, 1);
  EXPECT_FLOAT_EQ(atom(2).Values(19), 0.01f);
  EXPECT_EQ(atom(2).Dep(1), 1);
  fixed_point(text, "no waves");
}

TEST_F(MagneticAtoms, LayeredPhasesHoldTheLayerCoordinateAsALength) {
  // LAYER_B: y stands in the file in angstrom (b = 7.67381); the set-up's
  // division makes it fractional, and every writer multiplies it back.
  const std::string sym = "P n m a                  <--Space group symbol\n";
  struct Case {
    std::string what, phase_line, atoms, symmetry;
  };
  const std::vector<Case> cases = {
      {"layout A", "   1   0   0 0.0 0.0 1.0   1   0   3",
       edited(mn_layout_a, " 0.00000 0.00000 0.50000", " 0.00000 3.83691 0.50000"), ""},
      {"layout B", "   1   0   0 0.0 0.0 1.0  10   0   0",
       "Mn     MN3      1  0   0.00000   3.83691   0.50000   0.18160   0.50000    0    0\n"
       "                      0.00      0.00      0.00      0.00      0.00\n",
       sym},
      {"layout C", "   1   0   0 0.0 0.0 1.0  15   0   0",
       "Mn     MN3      1  0   0.00000   3.83691   0.50000   0.18160   0.50000    0    0\n"
       "                      0.00      0.00      0.00      0.00      0.00\n",
       sym},
  };
  for (const Case& c : cases) {
    std::string text = job(c.phase_line, c.atoms, c.symmetry);
    text = edited(text, "magnetic group Pn'ma'\n", "magnetic group Pn'ma'\nCOMMANDS\nLAYER_B 1\nEND COMMANDS\n");
    pane.clear();
    ASSERT_TRUE(read_text(text)) << c.what << ": " << message(1);
    // Layouts A and C skip the coordinate test in a layered phase; layout
    // B makes it, and warns for y = 3.83691.
    EXPECT_EQ(warnings("exceeds 1.2!"), c.what == "layout B" ? 1u : 0u) << c.what;
    if (c.what == "layout B") {
      EXPECT_EQ(warnings(" Warning!!, Fractional coordinate of atom Mn     exceeds 1.2!"), 1u);
    }
    Scale_Layer_Coordinates(1, true);
    EXPECT_NEAR(atom(1).Values(2), 0.5f, 1e-5f) << c.what;  // 3.83691 / 7.67381
    const std::string w1 = written();
    EXPECT_NE(w1.find(" 3.83691 "), std::string::npos) << c.what << "\n" << w1;
    ASSERT_TRUE(read_text(w1)) << c.what;
    Scale_Layer_Coordinates(1, true);
    EXPECT_EQ(written(), w1) << c.what;
  }
}

// Every value and codeword a layout writes, changed to values that every
// field holds exactly, reads back unchanged.
TEST_F(MagneticAtoms, RoundTripAfterChangingEveryValueAndCode) {
  const std::string sym = "P n m a                  <--Space group symbol\n";
  const std::string b_atom =
      "Mn     MN3      1  2   0.00000   0.00000   0.50000   0.18160   0.50000    3    0\n"
      "                      0.00      0.00      0.00      0.00      0.00\n"
      "    3.87000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n"
      "       0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
      "    0.00300   0.00200   0.00350   0.00010  -0.00020   0.00030\n"
      "       0.00      0.00      0.00      0.00      0.00      0.00\n";
  std::string c_atom = edited(b_atom, "0.50000    3    0", "0.50000    3    2");
  c_atom += "   0.01 0.02 0.03 0.04 0.05 0.06 0.07 1 1\n 0 0 0 0 0 0 0\n   0.1 0.1 0.1 0.1 0.1 0.1 0.1 0 2\n 0 0 0 0 0 0 0\n";
  struct Case {
    std::string what, text;
    std::vector<int> slots;
    bool waves;
  };
  std::vector<int> a_slots, b_slots, c_slots;
  for (int s = 1; s <= 15; ++s) a_slots.push_back(s);
  for (int s = 1; s <= 18; ++s) b_slots.push_back(s);
  for (int s = 1; s <= 32; ++s) c_slots.push_back(s);
  const std::vector<Case> cases = {
      {"layout A", job("   1   0   0 0.0 0.0 1.0   1   0   3", mn_layout_a), a_slots, false},
      {"layout B", job("   1   0   0 0.0 0.0 1.0  10   0   0", b_atom, sym), b_slots, false},
      {"layout C", job("   1   0   0 0.0 0.0 1.0  15   0   0", c_atom, sym), c_slots, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(read_text(c.text)) << c.what << ": " << message(1);
    Refine_Atom_Type& a = Job.Atoms(1);
    for (int s : c.slots) {
      a.Values(s) = 0.125f * static_cast<float>(s % 7) + 0.125f;
      a.Codes(s) = 10.0f * static_cast<float>(s) + 1.0f;
    }
    a.Mag = 3;
    if (c.waves) {
      a.Vek = 4;
      a.Dep(1) = 0;
      a.Dvek(1) = 3;
      a.Dep(2) = 1;
      a.Dvek(2) = 5;
    }
    const Refine_Atom_Type changed = a;
    const std::string w1 = written();
    ASSERT_TRUE(read_text(w1)) << c.what << ": " << message(1);
    for (int s : c.slots) {
      EXPECT_FLOAT_EQ(atom(1).Values(s), changed.Values(s)) << c.what << " slot " << s;
      EXPECT_FLOAT_EQ(atom(1).Codes(s), changed.Codes(s)) << c.what << " slot " << s;
    }
    EXPECT_EQ(atom(1).Mag, 3) << c.what;
    if (c.waves) {
      EXPECT_EQ(atom(1).Vek, 4);
      EXPECT_EQ(atom(1).Dep, changed.Dep);
      EXPECT_EQ(atom(1).Dvek, changed.Dvek);
      EXPECT_EQ(Job.Phases(1).Modulation_K_Flag(5), 1);
      EXPECT_EQ(Job.Phases(1).Modulation_K_Flag(3), 0);
    }
    EXPECT_EQ(written(), w1) << c.what;
  }
}


}  // namespace refine_control_file_magnetic_atoms_test
