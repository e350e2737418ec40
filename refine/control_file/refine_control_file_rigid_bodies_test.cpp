// Rigid-body atom lines: the label kinds, the conversions of internal
// coordinates and angle units, the writer's layouts and layered phases;
// the TLS lines and the special-reflection table of a phase's tail.
#include "refine_control_file_rigid_bodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "refine_codeword_listing.h"
#include "refine_control_file_body.h"
#include "refine_control_file_test_job.h"
#include "refine_run_arrays.h"

namespace refine_control_file_rigid_bodies_test {

using namespace refine;
using namespace refine::test;
using korv::trimmed;

TEST(RigidBodyLabels, FreeFirstAndFollowingAtoms) {
  struct Case {
    std::string label;
    bool no_digit, index_one;
  };
  const std::vector<Case> cases = {
      {"O", true, false},    {"O0", true, false},   {"", true, false},       {"C1", false, true},
      {"Fe1", false, true},  {"C01", false, true},  {"C2", false, false},    {"C10", false, false},
      {"C11", false, false}, {"Fe12", false, false}, {"C1A", false, false},  {"Mn1 x", false, true},
  };
  for (const Case& c : cases) {
    const std::string field = (c.label + "        ").substr(0, 8);
    EXPECT_EQ(Has_No_Digit(field, 8), c.no_digit) << c.label;
    EXPECT_EQ(Label_Index_Is_One(field, 8), c.index_one) << c.label;
  }
}

class RigidBodies : public Pcr_Job_Test {
 protected:
  // The fluorapatite job as a rigid-body phase with the given atom lines.
  static std::string job(int nat, const std::string& atoms) {
    std::string t = korv::test::read_file(fixture("phase_fluorapatite.pcr"));
    const size_t a = t.find("!Atom   Typ"), b = t.find("!-------> Profile");
    t.replace(a, b - a, atoms);
    return edited(t, "   7   0   0 0.0 0.0 1.0   0   0", korv::io::fmt("(i4)", nat) + "   0   0 0.0 0.0 1.0   4   0");
  }
  // Read, angles to radians as the set-up does, write; twice: the two
  // writings agree and so do the models read.
  void settled_fixed_point(const std::string& text, const std::string& what) {
    ASSERT_TRUE(read_text(text)) << what << ": " << message(1) << " | " << message(2);
    Rigid_Body_Angles_To_Radians(1);
    const std::string w1 = written();
    ASSERT_TRUE(read_text(w1)) << what << ": " << message(1) << " | " << message(2) << "\n" << w1;
    const Job_Snapshot m1 = snapshot();
    Rigid_Body_Angles_To_Radians(1);
    const std::string w2 = written();
    EXPECT_EQ(w1, w2) << what;
    ASSERT_TRUE(read_text(w2)) << what;
    EXPECT_TRUE(snapshot() == m1) << what;
  }
  static const Refine_Atom_Type& atom(int i) { return Job.Atoms(i); }
};

// A PO4 group of fluorapatite: P at the centre of the molecule, three O
// around it by their internal coordinates, and two free atoms.
const std::string po4 =
    "Ca       Ca    0.33333  0.66667  0.00191  0.47998  0.33333  0.00000  0.00000  0.00000  0\n"
    "            0.00     0.00     0.00     0.00     0.00\n"
    "P1       P     0.00000  0.00000  0.00000  0.31409  0.50000  0.00000 10.00000 20.00000  0\n"
    "            0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
    "    0.00000  0.00000  0.00000  0.39742  0.36770  0.25000 30.00000  0.00000     1     0\n"
    "            0.00     0.00     0.00    21.00    31.00     0.00    41.00\n"
    "O2       O     0.00000  0.00000  0.00000  0.38815  0.50000       0   0   0         0\n"
    "            0.00     0.00     0.00     0.00     0.00\n"
    "    1.53000 90.00000  0.00000\n"
    "       51.00     0.00     0.00\n"
    "O3       O     0.00000  0.00000  0.00000  0.52183  0.50000       0   0   0         0\n"
    "            0.00     0.00     0.00     0.00     0.00\n"
    "    1.54000 90.00000 120.00000\n"
    "       51.00     0.00     0.00\n"
    "F        F     0.00000  0.00000  0.25000  1.09355  0.16667 -1.50000  0.00000  0.00000  0\n"
    "            0.00     0.00     0.00     0.00     0.00\n";

TEST_F(RigidBodies, MoleculeAndFreeAtomsRoundTrip) {
  const std::string text = job(5, po4);
  settled_fixed_point(text, "PO4");
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  EXPECT_EQ(atom(1).Mag, 0);
  EXPECT_EQ(atom(1).N_t, 0);
  EXPECT_EQ(atom(2).Vek, 1);  // DEG of the molecule
  EXPECT_FLOAT_EQ(atom(2).Values(12), 0.39742f);
  EXPECT_FLOAT_EQ(atom(2).Codes(12), 21.0f);
  EXPECT_FLOAT_EQ(atom(2).Values(15), 30.0f);
  EXPECT_EQ(atom(3).Vek, 1);  // copied from the first atom
  EXPECT_EQ(atom(4).Mag, 0);
  EXPECT_FLOAT_EQ(atom(4).Values(11), 120.0f);
  EXPECT_FLOAT_EQ(atom(4).Codes(9), 51.0f);
  EXPECT_EQ(atom(5).N_t, -2);  // P6 -1.5 rounds away from zero
  // The set-up's radians and the writer's degrees.
  Rigid_Body_Angles_To_Radians(1);
  EXPECT_NEAR(atom(4).Values(11), 2.0943951f, 1e-6f);
  EXPECT_NEAR(atom(2).Values(7), 0.17453293f, 1e-7f);
  const std::string w = written();
  EXPECT_NE(w.find("!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc\n"
                   "!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND\n"
                   "Ca     Ca      0.33333  0.66667  0.00191  0.47998  0.33333                      0  0  0  0\n"),
            std::string::npos)
      << w;
  EXPECT_NE(w.find("P1     P       0.00000  0.00000  0.00000  0.31409  0.50000  0.00000   10.000   20.000  0\n"
                   "                  0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
                   "      0.00000    0.000    0.000  0.39742  0.36770  0.25000   30.000    0.000     1     0\n"),
            std::string::npos)
      << w;
  EXPECT_NE(w.find("O3     O       0.00000  0.00000  0.00000  0.52183  0.50000           0   0   0         0\n"
                   "                  0.00     0.00     0.00     0.00     0.00\n      1.54000   90.000  120.000\n"),
            std::string::npos)
      << w;
  // One |P6| that rounds to 4 switches the second comment line.
  ASSERT_TRUE(read_text(edited(text, "0.50000  0.00000 10.00000", "0.50000 -4.00000 10.00000"))) << message(1);
  EXPECT_NE(written().find("!     dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND\n"),
            std::string::npos);
}

// A rigid-body atom line cut short reads its missing items as zero: Ca cut
// after Biso has Occ 0, F cut after y has z, Biso, Occ and P6 0 (N_t 0).
TEST_F(RigidBodies, AtomLinesCutShortReadZeros) {
  std::string text = edited(job(5, po4), "Ca       Ca    0.33333  0.66667  0.00191  0.47998  0.33333  0.00000  0.00000  0.00000  0",
                            "Ca       Ca    0.33333  0.66667  0.00191  0.47998");
  text = edited(text, "F        F     0.00000  0.00000  0.25000  1.09355  0.16667 -1.50000  0.00000  0.00000  0",
                "F        F     0.00000  0.00000");
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  EXPECT_FLOAT_EQ(atom(1).Values(4), 0.47998f);
  EXPECT_FLOAT_EQ(atom(1).Values(5), 0.0f);
  for (int s = 3; s <= 6; ++s) EXPECT_FLOAT_EQ(atom(5).Values(s), 0.0f) << s;
  EXPECT_EQ(atom(5).N_t, 0);
  EXPECT_FLOAT_EQ(atom(2).Codes(12), 21.0f);  // the molecule after Ca is read as before
}

// A phase value too wide for the field it is written back in is read and
// written whole after a blank: the file reads back.
TEST_F(RigidBodies, ValuesTheWrittenFileCannotHoldAreWrittenWhole) {
  const std::string text = job(5, po4);
  const std::string pcr1 = "   0   0   1   0   1   0   0   0   0   1   9";
  const std::string pcr0 = "   0   0   1   0   0   0   0   0   0   1   9";
  struct Case {
    const char* what;
    std::string from, to;
    bool too_wide;  // for the field it is written back in
  };
  const std::vector<Case> cases = {
      // 1800 degrees fit F9.3; their radians times 57.3 would not matter
      {"theta of 1800 degrees", "0.50000  0.00000 10.00000", "0.50000  0.00000 1800.000", false},
      {"theta of 100000 degrees", "0.50000  0.00000 10.00000", "0.50000  0.00000 100000.0", true},
      {"chi of 100000 degrees", "0.25000 30.00000", "0.25000 100000.0", true},
      {"free atom x too wide for F9.5", "Ca    0.33333", "Ca    12345.67", true},
  };
  for (const Case& c : cases) {
    for (bool written_back : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (written_back ? ", Pcr 1" : ", Pcr 0"));
      std::string t = edited(text, c.from, c.to);
      if (!written_back) t = edited(t, pcr1, pcr0);
      ASSERT_TRUE(read_text(t)) << message(1) << " | " << message(2);
      if (written_back) {
        // the run writes a value too wide for its field whole: it reads back
        const Control_File_Values_Whole_Scope whole;
        const std::string w = written();
        EXPECT_EQ(w.find("**"), std::string::npos) << w;
        EXPECT_TRUE(read_text(w)) << message(1) << " | " << message(2);
      }
    }
  }
  // the model read is the one of the file, not the one the writer tried
  ASSERT_TRUE(read_text(edited(text, "0.50000  0.00000 10.00000", "0.50000  0.00000 1800.000")));
  EXPECT_FLOAT_EQ(atom(2).Values(7), 1800.0f);
}

TEST_F(RigidBodies, FreeAtomTypesChooseTheirLines) {
  // P6 4.6: N_t 5, the form-factor lines and then the betas.
  const std::string atoms =
      "F        F     0.00000  0.00000  0.25000  1.09355  0.16667  4.60000  0.00000  0.00000  0\n"
      "            0.00     0.00     0.00     0.00     0.00\n"
      "    0.1000    0.2000    0.3000    0.4000    0.5000    0.6000    0.7000\n"
      "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
      "    1.1000    1.2000    1.3000    1.4000    1.5000    1.6000    1.7000\n"
      "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
      "    0.00150  0.00150  0.00250  0.00075  0.00000   0.00000\n"
      "       0.00     0.00     0.00     0.00     0.00      0.00\n";
  const std::string text = job(1, atoms);
  settled_fixed_point(text, "N_t 5");
  ASSERT_TRUE(read_text(text)) << message(1);
  EXPECT_EQ(atom(1).N_t, 5);
  EXPECT_FLOAT_EQ(atom(1).Values(32), 1.7f);
  EXPECT_FLOAT_EQ(atom(1).Values(16), 0.00075f);
  // N_t -5: the form-factor lines only, as the reader reads them.
  const std::string minus = job(1, edited(atoms.substr(0, atoms.find("    0.00150")), "4.60000", "-4.60000"));
  settled_fixed_point(minus, "N_t -5");
  ASSERT_TRUE(read_text(minus)) << message(1);
  EXPECT_EQ(atom(1).N_t, -5);
  EXPECT_EQ(written().find("<- Betas"), std::string::npos);
}

// Slots 9-11 by their kind, computed here from the definitions
// x = r sin(theta) cos(phi), y = r sin(theta) sin(phi), z = r cos(theta)
// and x = rho cos(phi), y = rho sin(phi).
TEST_F(RigidBodies, ConversionsOfInternalCoordinates) {
  const double d = 180.0 / std::acos(-1.0);
  struct Case {
    int kind, deg;
    std::vector<double> in;  // as in the file
    int kind_after;
    std::vector<double> out;  // in degrees where angles
  };
  const double r = 1.5, th = 60.0, ph = 30.0;
  const double x = r * std::sin(th / d) * std::cos(ph / d), y = r * std::sin(th / d) * std::sin(ph / d),
               z = r * std::cos(th / d);
  const double rho = std::hypot(x, y);
  const std::vector<Case> cases = {
      {-1, 1, {r, th, ph}, 1, {x, y, z}},
      {-2, 1, {r, th, ph}, 2, {rho, ph, z}},
      {-10, 1, {x, y, z}, 0, {r, th, ph}},
      {-12, 1, {x, y, z}, 2, {rho, ph, z}},
      {-20, 1, {rho, ph, z}, 0, {r, th, ph}},
      {-21, 1, {rho, ph, z}, 1, {x, y, z}},
      // radians read, degrees written
      {-10, -1, {x, y, z}, 0, {r, th, ph}},
      {-1, -1, {r, th / d, ph / d}, 1, {x, y, z}},
      {-20, -1, {rho, ph / d, z}, 0, {r, th, ph}},
      {0, -1, {r, th / d, ph / d}, 0, {r, th, ph}},
      {3, -1, {r, th / d, ph / d}, 3, {r, th, ph}},
      {2, -1, {rho, ph / d, z}, 2, {rho, ph, z}},
      {1, 1, {x, y, z}, 1, {x, y, z}},
      {-5, 1, {x, y, z}, -5, {x, y, z}},  // no conversion
  };
  for (const Case& c : cases) {
    const std::string what = "KIND " + std::to_string(c.kind) + " DEG " + std::to_string(c.deg);
    std::string first = korv::io::fmt("(4x,3f10.6,5f9.5,2i6)", c.in[0], c.in[1], c.in[2], 0.1f, 0.2f, 0.3f,
                                      c.deg < 0 ? 0.5f : 30.0f, 0.0f, c.deg, c.kind);
    const std::string atoms =
        "C1       C     0.00000  0.00000  0.00000  1.00000  1.00000  0.00000  0.20000  0.30000  0\n"
        "            0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n" +
        first + "\n            0.00     0.00     0.00     0.00     0.00     0.00     0.00\n" +
        "C2       C     0.00000  0.00000  0.00000  1.00000  1.00000       0   0   0         0\n"
        "            0.00     0.00     0.00     0.00     0.00\n" +
        korv::io::fmt("(4x,3f10.6)", c.in[0], c.in[1], c.in[2]) + "\n       0.00     0.00     0.00\n";
    const std::string text = job(2, atoms);
    ASSERT_TRUE(read_text(text)) << what << ": " << message(1) << " | " << message(2);
    for (int i : {1, 2}) {
      EXPECT_EQ(atom(i).Mag, c.kind_after) << what;
      EXPECT_EQ(atom(i).Vek, 1) << what;
      for (int s = 0; s < 3; ++s) EXPECT_NEAR(atom(i).Values(9 + s), c.out[static_cast<size_t>(s)], 2e-4) << what << " slot " << 9 + s;
    }
    // Orientation angles of a molecule given in radians become degrees.
    if (c.deg < 0) {
      EXPECT_NEAR(atom(1).Values(7), 0.2 * d, 1e-3) << what;
      EXPECT_NEAR(atom(1).Values(15), 0.5 * d, 1e-3) << what;
    } else {
      EXPECT_NEAR(atom(1).Values(15), 30.0, 1e-4) << what;
    }
    settled_fixed_point(text, what);
    // Written with the resulting kind and DEG 1.
    ASSERT_TRUE(read_text(text));
    Rigid_Body_Angles_To_Radians(1);
    EXPECT_NE(written().find(korv::io::fmt("(2i6)", 1, c.kind_after) + "\n"), std::string::npos) << what;
  }
}

TEST_F(RigidBodies, LayeredPhaseDividesFreeAtomsAndCentres) {
  // LAYER_C: z of free atoms and the molecule's Z0 stand in angstrom
  // (c = 6.885867), the atoms' own z as held.
  std::string text = job(5, edited(edited(po4, "0.36770  0.25000 30.00000", "0.36770  1.72147 30.00000"),
                                   "0.00000  0.25000  1.09355", "0.00000  1.72147  1.09355"));
  text = edited(text, "\nFluorapatite Ca5(PO4)3F\n", "\nFluorapatite Ca5(PO4)3F\nCOMMANDS\nLAYER_C 1\nEND COMMANDS\n");
  pane.clear();
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  Scale_Layer_Coordinates(1, true);
  EXPECT_NEAR(atom(2).Values(14), 0.25f, 1e-5f);  // 1.72147 / 6.885867
  EXPECT_NEAR(atom(5).Values(3), 0.25f, 1e-5f);
  EXPECT_FLOAT_EQ(atom(3).Values(3), 0.0f);
  Rigid_Body_Angles_To_Radians(1);
  const std::string w1 = written();
  EXPECT_NE(w1.find("0.36770  1.72147"), std::string::npos) << w1;
  EXPECT_NE(w1.find("0.00000  1.72147  1.09355"), std::string::npos) << w1;
  ASSERT_TRUE(read_text(w1));
  Scale_Layer_Coordinates(1, true);
  Rigid_Body_Angles_To_Radians(1);
  EXPECT_EQ(written(), w1);
}

// Every value and codeword the layout writes, changed to values that every
// field holds exactly, reads back unchanged (angles in degrees).
TEST_F(RigidBodies, RoundTripAfterChangingEveryValueAndCode) {
  ASSERT_TRUE(read_text(job(5, po4))) << message(1);
  struct Slots {
    int atom;
    std::vector<int> values, codes;
  };
  const std::vector<Slots> slots = {{1, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
                                    {2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                                     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
                                    {3, {1, 2, 3, 4, 5, 9, 10, 11}, {1, 2, 3, 4, 5, 9, 10, 11}},
                                    {4, {1, 2, 3, 4, 5, 9, 10, 11}, {1, 2, 3, 4, 5, 9, 10, 11}},
                                    {5, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}}};
  for (const Slots& a : slots) {
    for (int s : a.values) Job.Atoms(a.atom).Values(s) = 0.125f * static_cast<float>((a.atom + s) % 7) + 0.125f;
    for (int s : a.codes) Job.Atoms(a.atom).Codes(s) = 10.0f * static_cast<float>(s) + 1.0f;
  }
  Job.Atoms(1).Spc = 2;
  Job.Atoms(2).Mag = 3;  // Z-matrix
  for (int i : {3, 4}) Job.Atoms(i).Mag = 3;
  const Job_Model_Type changed = Job;
  Rigid_Body_Angles_To_Radians(1);
  const std::string w1 = written();
  ASSERT_TRUE(read_text(w1)) << message(1);
  for (const Slots& a : slots) {
    for (int s : a.values)
      EXPECT_NEAR(atom(a.atom).Values(s), changed.Atoms(a.atom).Values(s), 1e-5f) << a.atom << " slot " << s;
    for (int s : a.codes) EXPECT_FLOAT_EQ(atom(a.atom).Codes(s), changed.Atoms(a.atom).Codes(s)) << a.atom << " " << s;
  }
  EXPECT_EQ(atom(1).Spc, 2);
  EXPECT_EQ(atom(4).Mag, 3);
  Rigid_Body_Angles_To_Radians(1);
  EXPECT_EQ(written(), w1);
}

// TLS lines of a rigid-body phase close each pattern's group: positions 98
// to 97 + Furth.
TEST_F(RigidBodies, TlsLinesOfARigidBodyPhase) {
  std::string text = edited(job(5, po4), "   4   0   0   0   0      1008.620", "   4   0   0   0   3      1008.620");
  text = edited(text, "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.02100  0.01000\n"
                      "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n",
                "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.02100  0.01000\n"
                "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
                "! TLS parameters: \nT11       0.010000  131.000000\nL11   0.250000  0.0\nS12 -0.5 141\n");
  settled_fixed_point(text, "TLS");
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  const Phase_Pattern_Params& pp = Job.Patterns(1).Phase(1).Params;
  EXPECT_EQ(Job.Phases(1).Pcr.Phase_Param_Count, 100);
  ASSERT_EQ(Job.Phases(1).Pcr.TLS_Names.size(), 3u);
  EXPECT_EQ(trimmed(Job.Phases(1).Pcr.TLS_Names[1]), "L11");
  EXPECT_FLOAT_EQ(pp.Values(98), 0.01f);
  EXPECT_FLOAT_EQ(pp.Codes(98), 131.0f);
  EXPECT_FLOAT_EQ(pp.Values(100), -0.5f);
  EXPECT_FLOAT_EQ(pp.Codes(100), 141.0f);
  // The codeword listing names each TLS parameter as its line gave it.
  korv::io::open_unit_memory(71);
  Write_Codeword_Listing(1, 1, Job, nullptr, 71);
  const auto listing = korv::test::split_lines(korv::io::memory_contents(71));
  korv::io::close_unit(71);
  const std::vector<std::string> tls = {" => TLS parameters : ", "", "", "  T11                 0.0100    131.0000",
                                        "  L11                 0.2500      0.0000", "  S12                -0.5000    141.0000"};
  const auto at = std::find(listing.begin(), listing.end(), tls[0]);
  ASSERT_GE(listing.end() - at, static_cast<long>(tls.size())) << "no TLS block";
  EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(tls.size())), tls);
  Rigid_Body_Angles_To_Radians(1);
  EXPECT_NE(written().find("! TLS parameters: \nT11                 0.010000    131.000000\n"
                           "L11                 0.250000      0.000000\nS12                -0.500000    141.000000\n"),
            std::string::npos)
      << written();
  // Every value and codeword changed reads back.
  Job.Patterns(1).Phase(1).Params.Values(99) = 0.375f;
  Job.Patterns(1).Phase(1).Params.Codes(99) = 151.0f;
  Rigid_Body_Angles_To_Radians(1);
  ASSERT_TRUE(read_text(written())) << message(1);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Phase(1).Params.Values(99), 0.375f);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Phase(1).Params.Codes(99), 151.0f);
}

// Every TLS count that fits the 1800 positions of a phase is read, up to
// 1703 (positions 98 to 1800); a count beyond them, or a negative one (the
// special reflections would start among the phase's own values), is
// refused with the count and the phase.
TEST_F(RigidBodies, TlsCountsUpToTheLastPosition) {
  struct Case {
    int furth;
    bool read;
  } cases[] = {{1, true}, {1698, true}, {1703, true}, {1704, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.furth);
    std::string text = edited(job(5, po4), "   4   0   0   0   0      1008.620",
                              "   4   0   0   0" + korv::io::fmt("(i5)", c.furth) + "      1008.620");
    std::string lines = "! TLS parameters: \n";
    for (int j = 1; j <= std::max(c.furth, 0); ++j) lines += "T" + std::to_string(j) + " " + std::to_string(j) + ".5 0.0\n";
    text = edited(text, "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.02100  0.01000\n"
                        "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n",
                  "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.02100  0.01000\n"
                  "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n" +
                      lines);
    const bool ok = read_text(text);
    EXPECT_EQ(ok, c.read) << message(1);
    if (c.read) {
      EXPECT_EQ(Job.Phases(1).Pcr.Phase_Param_Count, 97 + c.furth);
      EXPECT_FLOAT_EQ(Job.Patterns(1).Phase(1).Params.Values(97 + c.furth), static_cast<float>(c.furth) + 0.5f);
    } else {
      EXPECT_EQ(message(1), " Number of TLS parameters out of range:" + korv::io::fmt("(i6)", c.furth) + " in phase  1");
    }
  }
}
// The special-reflection table is sized by the first group that names
// special reflections (a negative count too): 4 integers, 16 bytes, for each
// of max(200, Nsp_Ref) reflections of every phase and pattern, added once to
// the run's count of allocated bytes.
class PhaseTail : public Pcr_Job_Test {};

TEST_F(PhaseTail, SpecialReflectionTableCountsItsBytes) {
  struct Group {
    int pattern, phase, nsp;
  };
  struct Case {
    const char* fixture_name;
    std::vector<Group> groups;
    std::int64_t bytes;
  } cases[] = {
      {"phase_lamno3.pcr", {{1, 1, 0}}, 0},
      {"phase_lamno3.pcr", {}, 16 * 200},  // its one special reflection
      {"phase_lamno3.pcr", {{1, 1, 2}}, 16 * 200},
      {"phase_lamno3.pcr", {{1, 1, 250}}, 16 * 250},
      {"phase_lamno3.pcr", {{1, 1, -1}}, 16 * 200},
      // two phases, two patterns; phase 2 is in pattern 1 only
      {"phase_multi.pcr", {{1, 2, 3}}, 16 * 200 * 2 * 2},
      {"phase_multi.pcr", {{1, 1, 250}, {1, 2, 3}}, 16 * 250 * 2 * 2},
      {"phase_multi.pcr", {{1, 1, 3}, {1, 2, 250}}, 16 * 200 * 2 * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fixture_name << " groups " << c.groups.size() << " bytes " << c.bytes);
    std::string base = text_of(c.fixture_name);
    const std::string elsewhere = "../multi_excluded_data/pat_b.v2.xy";  // a data file beside the scratch
    if (base.find(elsewhere) != std::string::npos) {
      base = edited(base, elsewhere, "pat_b.dat");
      korv::test::write_file("pat_b.dat", "data\n");
    }
    ASSERT_TRUE(read_text(base)) << message(1);
    for (const Group& g : c.groups) {
      Job.Patterns(g.pattern).Phase(g.phase).Nsp_Ref = g.nsp;
      Job.Phases(g.phase).Pattern(g.pattern).Pcr.Special.resize(static_cast<size_t>(std::max(g.nsp, 0)));
    }
    const std::string text = written();
    Allocated_Bytes = 1000;
    Special_Reflections_Counted = false;
    ASSERT_TRUE(read_text(text)) << message(1) << "\n" << text;
    EXPECT_EQ(Allocated_Bytes, 1000 + c.bytes);
    for (const Group& g : c.groups) EXPECT_EQ(Job.Patterns(g.pattern).Phase(g.phase).Nsp_Ref, g.nsp);
  }
  Allocated_Bytes = Fixed_Array_Bytes;
  Special_Reflections_Counted = false;
}

}  // namespace refine_control_file_rigid_bodies_test
