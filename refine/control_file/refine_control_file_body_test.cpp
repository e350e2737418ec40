// Control-file phases and tail: round trips on the phase fixtures, space
// groups and their operator counts, the reciprocal metric at the end of a
// group, atom checks, commands, per-pattern rules, domains, propagation
// vectors, soft constraints, the file's tail and the count checks.
#include "refine_control_file_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_messages.h"

namespace {

using namespace refine;
namespace io = korv::io;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using korv::trimmed;

std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

struct Model {
  Job_Model_Type job;
  korv::Array1<Pcr_Phase_Type> phases;
  Pcr_Body_State_Type body;
  bool operator==(const Model& o) const {
    return job.Options == o.job.Options && job.Patterns == o.job.Patterns && job.Phases == o.job.Phases &&
           job.Atoms == o.job.Atoms && phases == o.phases && body == o.body;
  }
};

// Replaces the first occurrence of from by to (the test fails when absent).
std::string edited(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class PhaseBody : public ::testing::Test {
 protected:
  fs::path home_;
  Lines pane;

  void SetUp() override {
    home_ = fs::current_path();
    const auto dir = home_ / (std::string("body_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    korv::set_text(Control_File_Code, "job");
    Message_Sink = [this](std::string_view l) { pane.emplace_back(l); };
    Control_File_Hooks = Default_Pcr_Hooks();
    Control_File_Hooks.Size_Run_Arrays = [] {};
    Control_File_Hooks.Allocate_SA_Pattern = [] {};
    Pcr_State = Pcr_State_Type{};
    Sequential_Mode = 0;
    Multi_Pattern_Job = false;
    Job = Job_Model_Type{};
    Clear_Run_Error();
    for (const char* f : {"job.dat", "pat_a.dat"}) korv::test::write_file(f, "data\n");
    fs::create_directories("../multi_excluded_data");
    korv::test::write_file("../multi_excluded_data/pat_b.v2.xy", "data\n");
  }
  void TearDown() override {
    Message_Sink = nullptr;
    Control_File_Hooks = Default_Pcr_Hooks();
    io::close_unit(1);
    fs::current_path(home_);
  }
  bool read_text(std::string_view text) {
    korv::test::write_file("job.pcr", text);
    Job = Job_Model_Type{};
    Open_File_By_Code(1, 1, 1);
    Read_Control_File();
    io::close_unit(1);
    return korv::FindFMT_Error_Code == 0;
  }
  static std::string text_of(const std::string& name) { return korv::test::read_file(fixture(name)); }
  static Model model() { return {Job, Pcr_Phases, Pcr_Body}; }
  static std::string joined(const Lines& l) {
    std::string s;
    for (const auto& x : l) s += x + "\n";
    return s;
  }
  static std::string message(int i) { return std::string(trimmed(korv::FindFMT_Messages.txt(i))); }
  static Phase_Pattern_Params& pp(int p, int k) { return Job.Patterns(p).Phase(k).Params; }
  // Read, write, read, write, read, write: the second and third writings
  // agree byte for byte and the models read from them are equal.
  void fixed_point(const std::string& text, const std::string& what) {
    ASSERT_TRUE(read_text(text)) << what << ": " << message(1) << " | " << message(2);
    const Lines w1 = Control_File_Lines();
    ASSERT_TRUE(read_text(joined(w1))) << what << ": " << message(1) << " | " << message(2);
    const Model m1 = model();
    const Lines w2 = Control_File_Lines();
    ASSERT_TRUE(read_text(joined(w2))) << what;
    const Lines w3 = Control_File_Lines();
    EXPECT_EQ(joined(w2), joined(w3)) << what;
    EXPECT_EQ(joined(w1), joined(w2)) << what;
    EXPECT_TRUE(model() == m1) << what;
  }
};

const std::vector<std::string> phase_fixtures = {"phase_fluorapatite.pcr", "phase_lamno3.pcr", "phase_multi.pcr"};

TEST_F(PhaseBody, FixturesReachAFixedPoint) {
  for (const auto& f : phase_fixtures) fixed_point(text_of(f), f);
}

TEST_F(PhaseBody, FluorapatiteFromItsPublishedStructure) {
  ASSERT_TRUE(read_text(text_of("phase_fluorapatite.pcr"))) << message(1);
  const Refine_Phase_Type& ph = Job.Phases(1);
  EXPECT_EQ(trimmed(ph.Space_Group_Symbol), "P 63/m");
  // P 63/m: 12 operators, centrosymmetric, Laue class 6/m (11).
  EXPECT_EQ(ph.Nsym, 6);
  EXPECT_EQ(ph.Cen, 2);
  EXPECT_EQ(ph.Laue, 11);
  ASSERT_EQ(ph.Nat, 7);
  // Ca2 at 6h: occupancy 6/12; Biso = 8 pi^2 Uiso = 78.9568 * 0.004561.
  EXPECT_EQ(trimmed(Job.Atoms(2).Label), "Ca2");
  EXPECT_NEAR(Job.Atoms(2).Values(5), 0.5f, 1e-5f);
  EXPECT_NEAR(Job.Atoms(2).Values(4), 0.36012f, 1e-5f);
  EXPECT_EQ(Job.Atoms(7).N_t, 2);
  EXPECT_FLOAT_EQ(Job.Atoms(7).Values(15), 0.0025f);
  // The cell is kept; positions 6-11 hold the reciprocal metric.
  EXPECT_FLOAT_EQ(Job.Patterns(1).Phase(1).Cell_Par(1), 9.371724f);
  const double a = 9.371724, c = 6.885867;
  EXPECT_NEAR(pp(1, 1).Values(6), 4.0 / (3.0 * a * a), 1e-7);
  EXPECT_NEAR(pp(1, 1).Values(8), 1.0 / (c * c), 1e-7);
  EXPECT_NEAR(pp(1, 1).Values(11), 4.0 / (3.0 * a * a), 1e-7);
  EXPECT_EQ(trimmed(ph.Cell_Info), "# published structure");
}

TEST_F(PhaseBody, SpaceGroupsByTheirSymbols) {
  struct Case {
    std::string symbol;
    int nsym, cen, laue;
  };
  // International Tables: general positions over lattice translations and
  // over the centre of symmetry.
  const std::vector<Case> cases = {{"P 21/c", 2, 2, 2},  {"P n m a", 4, 2, 3},  {"F m -3 m", 24, 2, 14},
                                   {"R -3 m", 6, 2, 9},  {"P 1 1 21/b", 2, 2, -2}, {"P 63/m m c", 12, 2, 12},
                                   {"P -1", 1, 2, 1}, {"HALL -P 2ac 2n", 4, 2, 3}};
  const std::string text = text_of("phase_fluorapatite.pcr");
  for (const auto& c : cases) {
    std::string sym = c.symbol;
    sym.resize(25, ' ');
    ASSERT_TRUE(read_text(edited(text, "P 63/m                   <--Space group symbol", sym))) << c.symbol << message(1);
    const Refine_Phase_Type& ph = Job.Phases(1);
    EXPECT_EQ(ph.Laue, c.laue) << c.symbol;
    EXPECT_EQ(ph.Nsym, c.nsym) << c.symbol;
    EXPECT_EQ(ph.Cen, c.cen) << c.symbol;
  }
  // A Hall symbol is written back after "HALL ".
  ASSERT_TRUE(read_text(text_of("phase_lamno3.pcr")));
  EXPECT_EQ(Pcr_Phases(1).Sym_Kind, 1);
  const Lines w = Control_File_Lines();
  EXPECT_NE(joined(w).find("\nHALL -P 2ac 2n"), std::string::npos);
}

TEST_F(PhaseBody, RoundTripAfterChangingEveryValueAndCode) {
  for (const auto& f : phase_fixtures) {
    ASSERT_TRUE(read_text(text_of(f))) << f;
    for (int p = 1; p <= Run_Dimensions.NPATT; ++p) {
      Pcr_Patterns(p).Vary_Present = Pcr_Patterns(p).Fix_Present = false;
    }
    // Atoms: values k/8 + 0.125 and codes 10 k + 1, exact in every field.
    for (int i = 1; i <= Job.Atoms.size(); ++i)
      for (int s : {1, 2, 3, 4, 5}) {
        Job.Atoms(i).Values(s) = 0.125f * static_cast<float>((i + s) % 7) + 0.125f;
        Job.Atoms(i).Codes(s) = 10.0f * static_cast<float>(i + s) + 1.0f;
      }
    for (int k = 1; k <= Job.Options.Nph; ++k)
      for (int p = 1; p <= Run_Dimensions.NPATT; ++p) {
        if (Job.Patterns(p).Phase(k).Contribution == 0) continue;
        for (int s : {1, 2, 3, 4, 5, 12, 13, 14, 15, 16, 35, 36, 37}) {
          pp(p, k).Values(s) = 0.25f * static_cast<float>(s % 9) + 0.5f;
          pp(p, k).Codes(s) = 10.0f * static_cast<float>(s) + 1.0f;
        }
        Job.Patterns(p).Phase(k).Cell_Par(2) += 0.5f;
      }
    const Lines w1 = Control_File_Lines();
    const Model changed = model();
    ASSERT_TRUE(read_text(joined(w1))) << f << message(1);
    for (int i = 1; i <= changed.job.Atoms.size(); ++i)
      for (int s : {1, 2, 3, 4, 5}) {
        EXPECT_FLOAT_EQ(Job.Atoms(i).Values(s), changed.job.Atoms(i).Values(s)) << f << " atom " << i;
        EXPECT_FLOAT_EQ(Job.Atoms(i).Codes(s), changed.job.Atoms(i).Codes(s)) << f << " atom " << i;
      }
    for (int k = 1; k <= Job.Options.Nph; ++k)
      for (int p = 1; p <= Run_Dimensions.NPATT; ++p) {
        if (Job.Patterns(p).Phase(k).Contribution == 0) continue;
        for (int s : {1, 2, 3, 4, 5, 12, 13, 14, 15, 16, 35, 36, 37}) {
          EXPECT_FLOAT_EQ(pp(p, k).Values(s), changed.job.Patterns(p).Phase(k).Params.Values(s)) << f << " " << s;
          EXPECT_FLOAT_EQ(pp(p, k).Codes(s), changed.job.Patterns(p).Phase(k).Params.Codes(s)) << f << " " << s;
        }
        EXPECT_FLOAT_EQ(Job.Patterns(p).Phase(k).Cell_Par(2), changed.job.Patterns(p).Phase(k).Cell_Par(2));
      }
    EXPECT_EQ(joined(Control_File_Lines()), joined(w1)) << f;
  }
}

TEST_F(PhaseBody, HexagonalCellEndsItsGroupWithTheReciprocalMetric) {
  std::string text = edited(text_of("phase_fluorapatite.pcr"),
                            "   9.371724   9.371724   6.885867  90.000000  90.000000 120.000000",
                            "   5.000000   5.000000   8.000000  90.000000  90.000000 120.000000");
  ASSERT_TRUE(read_text(text)) << message(1);
  // a* = 2 / (a sqrt 3): GR11 = 4 / (3 a^2) = 4/75; GR12 = a*^2 cos 60 = 2/75.
  EXPECT_NEAR(pp(1, 1).Values(6), 4.0 / 75.0, 1e-7);
  EXPECT_NEAR(pp(1, 1).Values(7), 4.0 / 75.0, 1e-7);
  EXPECT_NEAR(pp(1, 1).Values(8), 1.0 / 64.0, 1e-7);
  EXPECT_NEAR(pp(1, 1).Values(9), 0.0, 1e-7);
  EXPECT_NEAR(pp(1, 1).Values(10), 0.0, 1e-7);
  EXPECT_NEAR(pp(1, 1).Values(11), 4.0 / 75.0, 1e-7);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Phase(1).Cell_Par(3), 8.0f);
  // The preferred-orientation direction (0 0 1) has the squared length c*^2.
  EXPECT_NEAR(Pcr_Phases(1).Pattern(1).PO_Axis_Norm2(1), 1.0 / 64.0, 1e-7);
}

TEST_F(PhaseBody, ConnInstructionsBecomeChemicalSymbols) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"# CONN fe+3 O-2 0.0 2.5", "# CONN Fe   O   0.0 2.5"},
      {"# CONN CU o 0.0 2.1", "# CONN Cu O 0.0 2.1"},
      {"# CONN FE O 0.0 2.1 mn", "# CONN Fe O 0.0 2.1 mn"},
      {"# no instruction fe+3", "# no instruction fe+3"},
      {"# CONN o-2 ni+2 1.9", "# CONN O   Ni   1.9"},
  };
  for (const auto& c : cases) {
    std::string t = c.in;
    t.resize(80, ' ');
    Normalise_Conn(t);
    EXPECT_EQ(trimmed(t), c.out) << c.in;
  }
  ASSERT_TRUE(read_text(text_of("phase_lamno3.pcr")));
  EXPECT_EQ(trimmed(Job.Atoms(1).Comment), "# CONN La   O   0.0 3.2");
  EXPECT_EQ(trimmed(Job.Atoms(2).Comment), "# CONN Mn O 0.0 2.3 Mn");
}

TEST_F(PhaseBody, AtomWarningsAndTheirThresholds) {
  struct Case {
    std::string field;  // replaces Ca1's x y z Biso Occ
    int warnings;
    std::string text;
  };
  const std::string ca1 = "  0.33333  0.66667  0.00191  0.47998   0.33333";
  const std::vector<Case> cases = {
      {"  1.20000  0.66667  0.00191  0.47998   0.33333", 0, ""},
      {"  1.21000  0.66667  0.00191  0.47998   0.33333", 1, " exceeds 1.2!"},
      {" -1.21000  1.30000  0.00191  0.47998   0.33333", 2, " exceeds 1.2!"},
      {"  0.33333  0.66667  0.00191 -1.00000   0.33333", 0, ""},
      {"  0.33333  0.66667  0.00191 -1.01000   0.33333", 1, " is strongly negative !"},
      {"  0.33333  0.66667  0.00191  0.47998  -0.50000", 0, ""},
      {"  0.33333  0.66667  0.00191  0.47998  -1.50000", 1, " Warning!!, Occupation factor of atom Ca1    is negative !"},
  };
  const std::string text = text_of("phase_fluorapatite.pcr");
  for (const auto& c : cases) {
    pane.clear();
    ASSERT_TRUE(read_text(edited(text, ca1, c.field))) << c.field << message(1);
    int n = 0;
    for (const auto& l : pane) n += l.find("Warning!!") != std::string::npos;
    EXPECT_EQ(n, c.warnings) << c.field;
    if (!c.text.empty()) {
      ASSERT_FALSE(pane.empty());
      EXPECT_NE(pane.back().find(c.text), std::string::npos) << pane.back();
    }
  }
  // Betas: 0.5 gives none, 0.51 one per slot.
  for (auto [betas, n] : std::vector<std::pair<std::string, int>>{
           {"     0.50000  0.00150  0.00250  0.00075  0.00000   0.00000", 0},
           {"     0.51000 -0.52000  0.00250  0.00075  0.00000   0.00000", 2}}) {
    pane.clear();
    ASSERT_TRUE(read_text(edited(text, "     0.00150  0.00150  0.00250  0.00075  0.00000   0.00000", betas)));
    int w = 0;
    for (const auto& l : pane) w += l.find("Some anisotropic Beta of atom O7") != std::string::npos;
    EXPECT_EQ(w, n) << betas;
  }
}

TEST_F(PhaseBody, LayeredPhaseKeepsItsLengthsThroughTheSetUpDivision) {
  std::string text = edited(text_of("phase_fluorapatite.pcr"), "\nFluorapatite Ca5(PO4)3F\n",
                            "\nFluorapatite Ca5(PO4)3F\nCOMMANDS\nLAYER_B 3\nEND COMMANDS\n");
  text = edited(text, "  0.24198  0.99260  0.25000", "  0.24198  5.40000  0.25000");
  pane.clear();
  ASSERT_TRUE(read_text(text)) << message(1);
  EXPECT_EQ(Job.Phases(1).Layer_Axis, 2);
  EXPECT_EQ(Pcr_Phases(1).Layer_Order, 3);
  for (const auto& l : pane) EXPECT_EQ(l.find("Fractional coordidate"), std::string::npos) << l;
  Scale_Layer_Coordinates(1, true);
  EXPECT_NEAR(Job.Atoms(2).Values(2), 5.4 / 9.371724, 1e-6);
  const Lines w = Control_File_Lines();
  EXPECT_NE(joined(w).find("Ca2    Ca      0.24198  5.40000  0.25000"), std::string::npos);
  ASSERT_TRUE(read_text(joined(w)));
  EXPECT_FLOAT_EQ(Job.Atoms(2).Values(2), 5.4f);
}

TEST_F(PhaseBody, CommandLinesTwentyAcceptedTwentyOneRefusedBeforeStoring) {
  for (int n : {20, 21}) {
    std::string block = "COMMANDS\n";
    for (int i = 1; i <= n; ++i) block += "DLIM " + std::to_string(i) + "\n";
    block += "END COMMANDS";
    const std::string text =
        edited(text_of("phase_fluorapatite.pcr"), "\nFluorapatite Ca5(PO4)3F\n",
               "\nFluorapatite Ca5(PO4)3F\n" + block + "\n");
    const bool ok = read_text(text);
    if (n == 20) {
      EXPECT_TRUE(ok) << message(1);
      EXPECT_EQ(Job.Phases(1).N_Command_Lines, 20);
      const Lines w = Control_File_Lines();
      EXPECT_NE(joined(w).find("DLIM 20\nEND COMMANDS\n"), std::string::npos);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(korv::FindFMT_Error_Code, 100);
      EXPECT_EQ(message(1), " Too many command lines for Phase:   1 # limited to:  20");
      EXPECT_EQ(Job.Phases(1).Phase_Commands.size(), 20u);
    }
  }
  ASSERT_TRUE(read_text(text_of("phase_lamno3.pcr")));
  const Pcr_Phase_Type& x = Pcr_Phases(1);
  EXPECT_TRUE(x.Content_Given);
  ASSERT_EQ(x.Content_Count, 3);
  EXPECT_EQ(x.Content_Z, (std::vector<int>{57, 25, 8}));
  EXPECT_EQ(x.Content_Number, (std::vector<int>{4, 4, 12}));
  EXPECT_EQ(x.NN_Grid(1), 40);
  EXPECT_EQ(x.NN_Grid(2), 60);
}

TEST_F(PhaseBody, ShapeRulesOfTheProfileFunctions) {
  struct Case {
    int npr;
    float shape_in, shape, shape_code, str_code;
  };
  // Scale line Scale Shape1 Bov Str1 Str2 Str3 with codes 11 21 0 31 41 51.
  const std::vector<Case> cases = {{2, 0.3f, 0.0f, 0.0f, 0.0f}, {7, 0.3f, 0.0f, 21.0f, 31.0f},
                                   {5, 0.0f, 1e-5f, 21.0f, 31.0f}, {5, 0.3f, 0.3f, 21.0f, 31.0f}};
  for (const auto& c : cases) {
    std::string text = edited(text_of("phase_fluorapatite.pcr"),
                              "  0.12345E-02   0.00000   0.00000   0.00000   0.00000   0.00000       0\n"
                              "    11.00000     0.000     0.000     0.000     0.000     0.000",
                              "  0.12345E-02   " + io::fmt("(F7.5)", c.shape_in) +
                                  "   0.00000   0.00000   0.00000   0.00000       0\n"
                                  "    11.00000    21.000     0.000    31.000    41.000    51.000");
    text = edited(text, "   0   7   0\n!\nP 63/m", "   0   " + std::to_string(c.npr) + "   0\n!\nP 63/m");
    if (c.npr != 7)
      text = edited(text, "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.02100  0.01000\n"
                          "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00",
                    "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
                    "     0.00     0.00     0.00     0.00     0.00     0.00");
    if (c.npr == 5) text = edited(text, "S_L      D_L\n", "\n");
    ASSERT_TRUE(read_text(text)) << c.npr << message(1);
    EXPECT_FLOAT_EQ(pp(1, 1).Values(17), c.shape) << c.npr;
    EXPECT_FLOAT_EQ(pp(1, 1).Codes(17), c.shape_code) << c.npr;
    EXPECT_FLOAT_EQ(pp(1, 1).Codes(18), c.str_code) << c.npr;
  }
}

TEST_F(PhaseBody, ZeroHalfWidthsNeedAResolutionFile) {
  const std::string text = edited(text_of("phase_fluorapatite.pcr"),
                                  "   0.012000  -0.008000   0.004500   0.000000   0.035000   0.000000   0.000000    0",
                                  "   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000    0");
  EXPECT_FALSE(read_text(text));
  EXPECT_EQ(korv::FindFMT_Error_Code, 100);
  EXPECT_EQ(message(1), " Zero half-width parameters for phase 1 and NO resolution-file provided!");
  EXPECT_EQ(message(2), " Please provide a resolution file (Res/=0) or give appropriate values for U,V,W,X,Y ..");
  // One width is enough.
  EXPECT_TRUE(read_text(edited(text, "   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000",
                               "   0.000000   0.000000   0.000000   0.000000   0.000000   0.000100   0.000000")));
}

TEST_F(PhaseBody, VaryAndFixKeywordsOfThePhaseParameters) {
  struct Case {
    std::string lines;
    bool aut;
    float scale, bov, u, y, cell_a;
  };
  // Fixture codes: scale 11, Bov 0, U 0, Y 81, a 91.
  const std::vector<Case> cases = {
      {"VARY zero Scale_Factors Cells", false, 11.0f, 0.0f, 0.0f, 81.0f, 91.0f},
      {"VARY Boveralls Ustrain Cells", true, 11.0f, 1.0f, 1.0f, 81.0f, 91.0f},
      {"FIX Cells Ysize", false, 11.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {"VARY Boveralls\nFIX Boveralls Scale_Factors", false, 0.0f, 0.0f, 0.0f, 81.0f, 91.0f},
  };
  for (const auto& c : cases) {
    std::string text = edited(text_of("phase_fluorapatite.pcr"), "VARY zero ratio", c.lines);
    if (c.aut) text = edited(text, "   0   0   0   0   0   0   0   0   0\n!\n!Ipr", "   0   0   0   0   0   0   0   0   1\n!\n!Ipr");
    ASSERT_TRUE(read_text(text)) << c.lines << message(1);
    EXPECT_FLOAT_EQ(pp(1, 1).Codes(1), c.scale) << c.lines;
    EXPECT_FLOAT_EQ(pp(1, 1).Codes(2), c.bov) << c.lines;
    EXPECT_FLOAT_EQ(pp(1, 1).Codes(3), c.u) << c.lines;
    EXPECT_FLOAT_EQ(pp(1, 1).Codes(16), c.y) << c.lines;
    EXPECT_FLOAT_EQ(pp(1, 1).Codes(6), c.cell_a) << c.lines;
  }
}

}  // namespace
