// Solution files of fluorapatite's control file: O5 x refined as parameter
// 13 (multiplier 1) and O6 x tied to it with multiplier -0.5.  Each file
// holds the phase blocks in control-file layout; the values expected follow
// the rule by hand: O5 x takes the solution v, O6 x moves by -0.5 (v -
// 0.32505).
#include "refine_solution_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "refine_codewords.h"
#include "refine_control_file_body.h"
#include "refine_control_file_rigid_bodies.h"
#include "refine_control_file_test_job.h"

namespace refine {
namespace refine_solution_files_test {

struct SolutionFiles : test::Pcr_Job_Test {
  Refined_Param_Type par;
  std::vector<Search_Parameter> params{{13, 0.0f, 1.0f, 0.1f, false, false}};

  void SetUp() override {
    Pcr_Job_Test::SetUp();
    std::string text = text_of("phase_fluorapatite.pcr");
    const std::string codes = "\n                  0.00     0.00";
    text = test::edited(text, "O5     O       0.32505  0.48476  0.25000  0.38815   0.50000   0   0   0    0" + codes,
                        "O5     O       0.32505  0.48476  0.25000  0.38815   0.50000   0   0   0    0"
                        "\n                131.00     0.00");
    text = test::edited(text, "O6     O       0.59149  0.46995  0.25000  0.52183   0.50000   0   0   0    0" + codes,
                        "O6     O       0.59149  0.46995  0.25000  0.52183   0.50000   0   0   0    0"
                        "\n               -130.50     0.00");
    ASSERT_TRUE(read_text(text)) << message(1);
    for (auto* a : {&par.IANA, &par.ILI, &par.NUMPAR}) *a = korv::Array1<int>(200, 0);
    for (auto* a : {&par.DVX, &par.SHF, &par.DERIV, &par.VALX, &par.SVALX}) *a = korv::Array1<float>(200, 0.0f);
    Decode_Codewords(Job, par, 200);
    ASSERT_TRUE(Job.Options.Codes_Decoded);
  }
  static int atom(const char* label) {
    for (int i = 1; i <= Job.Atoms.size(); ++i)
      if (korv::trimmed(Job.Atoms(i).Label) == label) return i;
    return 0;
  }
  bool read_back(const std::string& name) { return read_text(korv::test::read_file(name)); }
};

TEST_F(SolutionFiles, EachFileHoldsThePhaseBlockOfItsSolution) {
  const int o5 = atom("O5"), o6 = atom("O6");
  ASSERT_GT(o5, 0);
  ASSERT_GT(o6, 0);
  std::string msg;
  ASSERT_TRUE(Write_Solution_Files(1, "job", {2.5f, 4.0f, Solution_Unfilled}, {{0.300002f}, {0.350002f}, {0.0f}},
                                   params, msg, par))
      << msg;
  // The model holds solution 1, its multipliers still decoded.
  EXPECT_TRUE(Job.Options.Codes_Decoded);
  EXPECT_FLOAT_EQ(Job.Atoms(o5).Values(1), 0.300002f);
  EXPECT_NEAR(Job.Atoms(o6).Values(1), 0.59149f + 0.012524f, 2e-6f);
  EXPECT_FLOAT_EQ(Job.Atoms(o6).Codes(1), -0.5f);
  // Filled rows only: so1 and so2.
  EXPECT_TRUE(std::filesystem::exists("job.so1"));
  EXPECT_TRUE(std::filesystem::exists("job.so2"));
  EXPECT_FALSE(std::filesystem::exists("job.so3"));
  struct Case {
    const char* file;
    const char* fom;
    const char *o5x, *o6x;  // O6: 0.59149 - 0.5 (v - 0.32505)
  };
  const std::string z = "     0.00";
  for (const Case c : {Case{"job.so1", "    2.50", "0.30000", "0.60401"}, Case{"job.so2", "    4.00", "0.35000", "0.57901"}}) {
    const std::vector<std::string> l = korv::test::read_lines(c.file);
    const std::vector<std::string> head = {
        "!",
        std::string("!  Data for PHASE number:   1  ==> Current R_Bragg: ") + c.fom,
        korv::fixed_text("Fluorapatite Ca5(PO4)3F", 164),
        "!",
        "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More",
        "   7   0   0 0.0 0.0 1.0   0   0   0   0   0     1008.62   0   7   0",
        "!",
        "P 63/m                   <--Space group symbol",
        "!Atom   Typ       X        Y        Z     Biso      Occ     In Fin N_t  /Codes"};
    ASSERT_GE(l.size(), head.size() + 14) << c.file;
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + static_cast<long>(head.size())), head) << c.file;
    // O5, O6 and O7 (anisotropic: its betas, then zeros for their codes).
    const std::vector<std::string> atoms = {
        std::string("O5     O       ") + c.o5x + "  0.48476  0.25000  0.38815  0.50000   0   0   0",
        "                131.00" + z + z + z + z,
        std::string("O6     O       ") + c.o6x + "  0.46995  0.25000  0.52183  0.50000   0   0   0",
        "               -130.50" + z + z + z + z,
        "O7     O       0.33951  0.25813  0.07064  0.53004  1.00000   0   0   2",
        "             " + z + z + z + z + z,
        "      0.00150  0.00150  0.00250  0.00075  0.00000  0.00000",
        "    " + z + z + z + z + z + z};
    EXPECT_EQ(std::vector<std::string>(l.end() - 8, l.end()), atoms) << c.file;
  }
}

// No filled row: no file; a profile-matching phase with atoms (Jbt 2) is
// set to take its intensities from its structure factors (Irf 2) all the
// same.
TEST_F(SolutionFiles, NoFilledRowWritesNothing) {
  std::string msg;
  const float x = Job.Atoms(atom("O5")).Values(1);
  Job.Phases(1).Jbt = 2;
  Job.Patterns(1).Phase(1).Irf = 0;
  EXPECT_TRUE(Write_Solution_Files(1, "job", {Solution_Unfilled}, {{0.9f}}, params, msg, par));
  EXPECT_EQ(Job.Patterns(1).Phase(1).Irf, 2);
  Job.Phases(1).Jbt = 0;
  EXPECT_TRUE(Write_Solution_Files(1, "job", {}, {}, params, msg, par));
  EXPECT_FALSE(std::filesystem::exists("job.so1"));
  EXPECT_EQ(Job.Atoms(atom("O5")).Values(1), x);
  // A file that cannot be written is reported.
  EXPECT_FALSE(Write_Solution_Files(1, "no_such_dir/job", {1.0f}, {{0.3f}}, params, msg, par));
  EXPECT_NE(msg.find("no_such_dir/job.so1"), std::string::npos);
}

// The codeword of a further place is 10 p + |m| with the sign of its
// multiplier m: O7 y tied to parameter 5 (P3 x) with m = -0.5 is written
// -50.50, and moves by -0.5 times the shift of P3 x.
TEST_F(SolutionFiles, TiedPlaceKeepsItsCodewordAndMovesByItsMultiplier) {
  std::string text = text_of("phase_fluorapatite.pcr");
  const std::string zero = "\n                  0.00     0.00     0.00     0.00      0.00";
  text = test::edited(text, "P3     P       0.39742  0.36770  0.25000  0.31409   0.50000   0   0   0    0" + zero,
                      "P3     P       0.39742  0.36770  0.25000  0.31409   0.50000   0   0   0    0"
                      "\n                 51.00     0.00     0.00     0.00      0.00");
  text = test::edited(text, "O7     O       0.33951  0.25813  0.07064  0.53004   1.00000   0   0   2    0" + zero,
                      "O7     O       0.33951  0.25813  0.07064  0.53004   1.00000   0   0   2    0"
                      "\n                  0.00   -50.50     0.00     0.00      0.00");
  ASSERT_TRUE(read_text(text)) << message(1);
  Decode_Codewords(Job, par, 200);
  std::string msg;
  const std::vector<Search_Parameter> p5{{5, 0.0f, 1.0f, 0.1f, false, false}};
  ASSERT_TRUE(Write_Solution_Files(1, "tie", {3.0f}, {{0.45f}}, p5, msg, par)) << msg;
  const std::string so1 = korv::test::read_file("tie.so1");
  // 0.25813 - 0.5 (0.45 - 0.39742) = 0.23184
  EXPECT_NE(so1.find("\nP3     P       0.45000  0.36770  0.25000  0.31409  0.50000   0   0   0\n"
                     "                 51.00     0.00     0.00     0.00     0.00\n"),
            std::string::npos)
      << so1;
  EXPECT_NE(so1.find("\nO7     O       0.33951  0.23184  0.07064  0.53004  1.00000   0   0   2\n"
                     "                  0.00   -50.50     0.00     0.00     0.00\n"),
            std::string::npos)
      << so1;
}

// Only atom slots take the solution: a profile slot sharing the searched
// parameter (the scale, given parameter 13 as well) and the first place of
// the parameter when that is the profile slot are written as they stand.
TEST_F(SolutionFiles, ProfileSlotsAreWrittenAsTheyStand) {
  const int o5 = atom("O5");
  auto& pp = Job.Patterns(1).Phase(1).Params;
  const float scale = pp.Values(1);
  pp.Numbers(1) = 13;
  pp.Codes(1) = 1.0f;
  std::string msg;
  ASSERT_TRUE(Write_Solution_Files(1, "prof", {2.5f}, {{0.300002f}}, params, msg, par)) << msg;
  EXPECT_FLOAT_EQ(Job.Atoms(o5).Values(1), 0.300002f);
  EXPECT_EQ(Job.Patterns(1).Phase(1).Params.Values(1), scale);
}

// A MAGDOM command whose colon stands near column 132 has no room for the
// values written after it: the line would pass the 132 columns the reader
// takes, so the solution file is refused with the line named.  The same
// command with its colon further left is written with the domain's
// population and codeword after its colon, in its full 132 columns; the
// phase's symmetry lines follow as stored, and the magnetic atom layout of
// a phase without atoms is its two heading lines and one empty line.
TEST_F(SolutionFiles, MagdomColonNearColumn132IsRefused) {
  const std::string base = text_of("phase_lamno3_magnetic.pcr");
  auto with_colon_at = [&](size_t column) {
    std::string cmd = "MAGDOM u,v,w,0.0";
    cmd.resize(column - 1, ' ');
    return test::edited(base, "magnetic group Pn'ma'\n",
                        "magnetic group Pn'ma'\nCOMMANDS\n" + cmd + ": 0.7 0.0\nEND COMMANDS\n");
  };
  const std::vector<Search_Parameter> none;
  for (size_t column : {20u, 114u, 115u, 120u}) {
    const std::string file = "dom" + std::to_string(column);
    std::filesystem::remove(file + ".so1");
    ASSERT_TRUE(read_text(with_colon_at(column))) << column << ": " << message(1);
    ASSERT_GE(Job.Phases(1).Magdom_Index, 1);
    Decode_Codewords(Job, par, 200);
    std::string msg;
    // Head, colon and (F10.5, F8.2): 18 columns after the colon.
    const bool fits = column + 18 <= 132;
    EXPECT_EQ(Write_Solution_Files(1, file, {1.0f}, {{}}, none, msg, par), fits) << column << ": " << msg;
    EXPECT_EQ(std::filesystem::exists(file + ".so1"), fits) << column;
    if (fits) {
      std::string cmd = "MAGDOM u,v,w,0.0";
      cmd.resize(column - 1, ' ');
      cmd += ":   0.70000    0.00";
      const std::vector<std::string> l = korv::test::read_lines(file + ".so1");
      ASSERT_GE(l.size(), 10u);
      EXPECT_EQ(l[4], "COMMANDS");
      EXPECT_EQ(l[5], korv::fixed_text(cmd, 132)) << column;
      EXPECT_EQ(l[6], "END COMMANDS");
      EXPECT_EQ(l[8], "   0   0   0 0.0 0.0 1.0  -1   0   3   0   0      967.26   0   7   0");
      EXPECT_EQ(korv::trimmed(Job.Phases(1).Phase_Commands[0]), korv::trimmed(cmd)) << column;
      const std::vector<std::string> tail = {
          "P n m a                  <--Space group symbol", "!Nsym Cen Laue MagMat", "   8   1   3   1",
          "SYMM x,y,z", "MSYM u,v,w,0.0"};
      EXPECT_EQ(std::vector<std::string>(l.begin() + 10, l.begin() + 15), tail);
      const std::vector<std::string> atoms = {
          "!Atom   Typ  Mag Vek    X      Y      Z       Biso   Occ      Rm      Rphi  Rtheta",
          "!       Im   Iphi   Itheta  beta11  beta22  beta33   MagPh", ""};
      EXPECT_EQ(std::vector<std::string>(l.end() - 3, l.end()), atoms);
    } else {
      EXPECT_NE(msg.find("passes column 132"), std::string::npos) << msg;
      EXPECT_NE(msg.find(file + ".so1"), std::string::npos) << msg;
    }
  }
}

// A layered phase (LAYER_C) gives its z in angstroms; the set-up holds the
// fraction, and the solution file gives the length back, so that it reads
// as the control file did.  O5 at z = c/4 of fluorapatite (c = 6.885867):
// 1.72147 A, held as 0.25000.
TEST_F(SolutionFiles, LayeredPhaseWritesItsStackingCoordinateAsALength) {
  std::string text = test::edited(text_of("phase_fluorapatite.pcr"), "\nFluorapatite Ca5(PO4)3F\n",
                                  "\nFluorapatite Ca5(PO4)3F\nCOMMANDS\nLAYER_C 1\nEND COMMANDS\n");
  text = test::edited(text,
                      "O5     O       0.32505  0.48476  0.25000  0.38815   0.50000   0   0   0    0\n"
                      "                  0.00     0.00",
                      "O5     O       0.32505  0.48476  1.72147  0.38815   0.50000   0   0   0    0\n"
                      "                131.00     0.00");
  ASSERT_TRUE(read_text(text)) << message(1);
  ASSERT_EQ(Job.Phases(1).Layer_Axis, 3);
  Scale_Layer_Coordinates(1, true);
  const int o5 = atom("O5");
  ASSERT_GT(o5, 0);
  ASSERT_NEAR(Job.Atoms(o5).Values(3), 0.25f, 1e-6f);
  Decode_Codewords(Job, par, 200);
  std::string msg;
  ASSERT_TRUE(Write_Solution_Files(1, "layer", {2.0f}, {{0.300002f}}, params, msg, par)) << msg;
  const std::string so1 = korv::test::read_file("layer.so1");
  EXPECT_NE(so1.find("\nO5     O       0.30000  0.48476  1.72147  0.38815  0.50000   0   0   0\n"), std::string::npos)
      << so1;
  // O7 at z = 0.07064 A is held as 0.07064 / c and written as given.
  EXPECT_NE(so1.find("\nO7     O       0.33951  0.25813  0.07064  0.53004  1.00000   0   0   2\n"), std::string::npos)
      << so1;
  // The model keeps the fraction.
  EXPECT_NEAR(Job.Atoms(o5).Values(3), 0.25f, 1e-6f);
}

// A rigid-body group of a KIND outside 0-3 is not dropped from the
// solution file: the PO4 group of fluorapatite with KIND 7 (its internal
// coordinates taken as Cartesian, no angle among them), the O-P distances
// of O2 and O3 searched as parameter 5.  The code lines hold zeros.
TEST_F(SolutionFiles, RigidBodyAtomsOfAnUnknownKindAreWritten) {
  std::string text = text_of("phase_fluorapatite.pcr");
  const size_t a = text.find("!Atom   Typ"), b = text.find("!-------> Profile");
  text.replace(a, b - a,
               "P1       P     0.00000  0.00000  0.00000  0.31409  0.50000  0.00000 10.00000 20.00000  0\n"
               "            0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
               "    0.00000  0.00000  0.00000  0.39742  0.36770  0.25000 30.00000  0.00000     1     7\n"
               "            0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
               "O2       O     0.00000  0.00000  0.00000  0.38815  0.50000       0   0   0         0\n"
               "            0.00     0.00     0.00     0.00     0.00\n"
               "    1.53000  0.20000  0.10000\n"
               "       51.00     0.00     0.00\n"
               "O3       O     0.00000  0.00000  0.00000  0.52183  0.50000       0   0   0         0\n"
               "            0.00     0.00     0.00     0.00     0.00\n"
               "    1.54000 -0.30000  0.40000\n"
               "       51.00     0.00     0.00\n");
  text = test::edited(text, "   7   0   0 0.0 0.0 1.0   0   0", "   3   0   0 0.0 0.0 1.0   4   0");
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  ASSERT_EQ(Job.Atoms(1).Mag, 7);
  Rigid_Body_Angles_To_Radians(1);  // as the set-up leaves the model
  Decode_Codewords(Job, par, 200);
  std::string msg;
  const std::vector<Search_Parameter> p5{{5, 1.0f, 2.0f, 0.1f, false, false}};
  ASSERT_TRUE(Write_Solution_Files(1, "rigid", {2.0f}, {{1.6f}}, p5, msg, par)) << msg;
  const std::string so1 = korv::test::read_file("rigid.so1");
  // O2 takes the solution, O3 moves by the same shift (multiplier 1).
  const std::string z = "     0.00";
  for (const std::string& want :
       {std::string("\nP1     P       0.00000  0.00000  0.00000  0.31409  0.50000  0.00000 10.00000 20.00000  0\n") +
            "             " + z + z + z + z + z + z + z + z + "\n",
        std::string("\n      1.60000  0.20000  0.10000\n    ") + z + z + z + "\n",
        std::string("\n      1.61000 -0.30000  0.40000\n    ") + z + z + z + "\n"})
    EXPECT_NE(so1.find(want), std::string::npos) << want << "\n" << so1;
}

}  // namespace refine_solution_files_test

}  // namespace refine
