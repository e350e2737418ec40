// Control-file phases and tail: round trips on the phase fixtures, space
// groups and their operator counts, the reciprocal metric at the end of a
// group, atom checks, commands, per-pattern rules, domains, propagation
// vectors, soft constraints, the file's tail and the count checks.
#include "refine_control_file_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_control_file_lines.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_messages.h"

namespace refine_control_file_body_test {

using namespace refine;
namespace io = korv::io;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using korv::trimmed;

std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

struct Model {
  Job_Model_Type job;
  Pcr_Body_State_Type body;
  bool operator==(const Model& o) const {
    return job.Options == o.job.Options && job.Patterns == o.job.Patterns && job.Phases == o.job.Phases &&
           job.Atoms == o.job.Atoms && body == o.body;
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
  // Reads the phases and the tail of written lines into the job as it
  // stands (the global section is the job's own).
  bool read_body_of(const Lines& written) {
    size_t first = 0;
    while (first < written.size() && written[first].rfind("!  Data for PHASE number:", 0) != 0) ++first;
    Lines body(written.begin() + static_cast<long>(first) - 1, written.end());
    korv::test::write_file("job.pcr", joined(body));
    Open_File_By_Code(1, 1, 1);
    Pcr_Start_Reading(1);
    korv::FindFMT_Error_Code = 0;
    korv::init_findfmt(0);
    Read_Control_File_Body();
    io::close_unit(1);
    return korv::FindFMT_Error_Code == 0;
  }
  static std::string text_of(const std::string& name) { return korv::test::read_file(fixture(name)); }
  static Model model() { return {Job, Pcr_Body}; }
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
  // A whole file written from an edited job reads back; written again from
  // what was read, it reads back to the same model and the same lines.
  void reads_back(const std::string& written, const std::string& what) {
    ASSERT_TRUE(read_text(written)) << what << ": " << message(1) << " | " << message(2);
    const std::string w1 = joined(Control_File_Lines());
    ASSERT_TRUE(read_text(w1)) << what << ": " << message(1) << " | " << message(2);
    const Model m1 = model();
    const std::string w2 = joined(Control_File_Lines());
    EXPECT_EQ(w1, w2) << what;
    ASSERT_TRUE(read_text(w2)) << what << ": " << message(1) << " | " << message(2);
    EXPECT_TRUE(model() == m1) << what;
  }
};

const std::vector<std::string> phase_fixtures = {"phase_fluorapatite.pcr", "phase_lamno3.pcr", "phase_multi.pcr"};

TEST_F(PhaseBody, FixturesReachAFixedPoint) {
  for (const auto& f : phase_fixtures) fixed_point(text_of(f), f);
  // The transposed multiple-cell matrix.
  const std::string jdi = edited(text_of("phase_lamno3.pcr"), "   0   2   0   1   0   0  1.0000", "   0  -2   0   1   0   0  1.0000");
  fixed_point(jdi, "Jdi -2");
  ASSERT_TRUE(read_text(jdi));
  EXPECT_NE(joined(Control_File_Lines()).find("\n! Transpose of IT convention : (a',b',c')t = M . (a, b, c)t  \n"),
            std::string::npos);
  // Operators as text lines (Isy 3), the comment before the first one lost.
  std::string ops = text_of("phase_multi.pcr");
  ops = edited(ops, "   2   0   0   0   1   0   0        100.0000", "   2   0   0   0   3   0   0        100.0000");
  ops = edited(ops,
               "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3\n"
               "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n"
               "  -1   0   0    0.000000   0   1   0    0.500000   0   0  -1    0.500000\n"
               "  -1   0   0    0.000000   0  -1   0    0.000000   0   0  -1    0.000000\n"
               "   1   0   0    0.000000   0  -1   0    0.500000   0   0   1    0.500000\n",
               "! the operators\nSYMM x,y,z\nSYMM -x,y+1/2,-z+1/2\nSYMM -x,-y,-z\nSYMM x,-y+1/2,z+1/2\n");
  fixed_point(ops, "Isy 3");
  ASSERT_TRUE(read_text(ops)) << message(1);
  EXPECT_EQ(Job.Phases(1).N_Sym_Lines, 4);
  EXPECT_EQ(Job.Phases(1).SpG.Multiplicity, 4);
  EXPECT_NE(joined(Control_File_Lines()).find("!\nSYMM x,y,z\nSYMM -x,y+1/2,-z+1/2\nSYMM -x,-y,-z\nSYMM x,-y+1/2,z+1/2\n!\n"),
            std::string::npos);
  // Operators as rows (Isy 1): the group is built from the four operators.
  ASSERT_TRUE(read_text(text_of("phase_multi.pcr")));
  EXPECT_EQ(Job.Phases(1).SpG.Multiplicity, 4);
  EXPECT_EQ(Job.Phases(1).Nsym, 4);
}

// An operator given twice (P 1 21/c 1 has four, International Tables A,
// group 14): the group holds it once.  As text lines every line given
// stays and is counted, and the file written back reads back; as rows the
// count is the group's, since the rows written back are the group's.
TEST_F(PhaseBody, OperatorGivenTwice) {
  const std::string rows =
      "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3\n"
      "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n"
      "  -1   0   0    0.000000   0   1   0    0.500000   0   0  -1    0.500000\n"
      "  -1   0   0    0.000000   0  -1   0    0.000000   0   0  -1    0.000000\n"
      "   1   0   0    0.000000   0  -1   0    0.500000   0   0   1    0.500000\n";
  const std::string again = "  -1   0   0    0.000000   0   1   0    0.500000   0   0  -1    0.500000\n";
  struct Case {
    const char* what;
    int isy;
    std::string block;
    int nsym;
  };
  const std::vector<Case> cases = {
      {"text lines", 3,
       "   5   1   2   0\nSYMM x,y,z\nSYMM -x,y+1/2,-z+1/2\nSYMM -x,-y,-z\nSYMM x,-y+1/2,z+1/2\nSYMM -x,y+1/2,-z+1/2\n", 5},
      {"text lines, the repeat a cell apart", 3,
       "   5   1   2   0\nSYMM x,y,z\nSYMM -x,y+1/2,-z+1/2\nSYMM -x,-y,-z\nSYMM x,-y+1/2,z+1/2\nSYMM x+1,y,z\n", 5},
      {"rows", 1, "   5   1   2   0\n" + rows + again, 4},
  };
  const std::string base = text_of("phase_multi.pcr");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = edited(base, "   4   1   2   0\n" + rows, c.block);
    text = edited(text, "   2   0   0   0   1   0   0        100.0000",
                  "   2   0   0   0   " + std::to_string(c.isy) + "   0   0        100.0000");
    ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
    EXPECT_EQ(Job.Phases(1).SpG.Multiplicity, 4);
    EXPECT_EQ(Job.Phases(1).Nsym, c.nsym);
    fixed_point(text, c.what);
    EXPECT_EQ(Job.Phases(1).Nsym, c.nsym);
  }
}

// The plot-range line: two limits and the pattern, an integer; a line
// that does not read so leaves pattern 1 and its own range.
TEST_F(PhaseBody, PlotRangeLineNamesThePatternByAnInteger) {
  struct Case {
    std::string values;
    int pattern;
    float lo, hi;
  };
  const std::string text = text_of("phase_multi.pcr");
  ASSERT_TRUE(read_text(text)) << message(1);
  const float th1 = Job.Patterns(1).Thmin, th2 = Job.Patterns(1).Thmax;
  const std::vector<Case> cases = {{"  10.0  120.0  2", 2, 10.0f, 120.0f}, {"  10.0, 120.0, 1", 1, 10.0f, 120.0f},
                                   {"  10.0  120.0  1.5", 1, th1, th2},   {"  10.0  120.0  2.0", 1, th1, th2},
                                   {"  10.0  120.0  2 junk", 2, 10.0f, 120.0f}, {"  10.0  120.0", 1, th1, th2}};
  for (const auto& c : cases) {
    ASSERT_TRUE(read_text(text + "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n" + c.values + "\n")) << c.values;
    EXPECT_EQ(Job.Options.Plot_Pattern, c.pattern) << c.values;
    EXPECT_FLOAT_EQ(Job.Patterns(c.pattern).Plot_Min, c.lo) << c.values;
    EXPECT_FLOAT_EQ(Job.Patterns(c.pattern).Plot_Max, c.hi) << c.values;
  }
}

// Operators given in the file leave out the lattice translations of the
// symbol and the centre: the structure factor is multiplied by their number
// (International Tables: C and I two lattice points, F four).
TEST_F(PhaseBody, GivenOperatorsCarryTheLatticeAndCentreFactor) {
  struct Case {
    std::string what, symbol, heading, ops;
    int isy;
    float factor;
  };
  const std::string rows = "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3\n";
  const std::string e = "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n";
  const std::string c2 = "  -1   0   0    0.000000   0   1   0    0.500000   0   0  -1    0.500000\n";
  const std::string c2z = "  -1   0   0    0.000000   0  -1   0    0.000000   0   0   1    0.000000\n";
  const std::string c2y = "  -1   0   0    0.000000   0   1   0    0.000000   0   0  -1    0.000000\n";
  const std::string c2x = "   1   0   0    0.000000   0  -1   0    0.000000   0   0  -1    0.000000\n";
  const std::string i = "  -1   0   0    0.000000   0  -1   0    0.000000   0   0  -1    0.000000\n";
  const std::string c2i = "   1   0   0    0.000000   0  -1   0    0.500000   0   0   1    0.500000\n";
  const std::vector<Case> cases = {
      {"P, all four", "P 1 21/c 1", "   4   1   2   0\n", rows + e + c2 + i + c2i, 1, 1.0f},
      {"P, centre left out", "P 1 21/c 1", "   2   2   2   0\n", rows + e + c2, 1, 2.0f},
      {"C, centre left out", "C 1 2/m 1", "   2   2   2   0\n", rows + e + c2y, 1, 4.0f},
      {"I, no centre", "I 2 2 2", "   4   1   3   0\n", rows + e + c2z + c2y + c2x, 1, 2.0f},
      {"F, centre left out", "F m m m", "   4   2   3   0\n", rows + e + c2z + c2y + c2x, 1, 8.0f},
      {"F as text", "F m m m", "   4   2   3   0\n", "SYMM x,y,z\nSYMM -x,-y,z\nSYMM -x,y,-z\nSYMM x,-y,-z\n", 3,
       8.0f}};
  const std::string base = text_of("phase_multi.pcr");
  const std::string block = "   4   1   2   0\n" + rows + e + c2 + i + c2i;
  for (const auto& c : cases) {
    std::string text = edited(base, block, c.heading + c.ops);
    text = edited(text, "P 1 21/c 1               <--Space group symbol",
                  (c.symbol + std::string(25 - c.symbol.size(), ' ')) + "<--Space group symbol");
    if (c.isy != 1)
      text = edited(text, "   2   0   0   0   1   0   0        100.0000",
                    "   2   0   0   0   " + std::to_string(c.isy) + "   0   0        100.0000");
    ASSERT_TRUE(read_text(text)) << c.what << ": " << message(1) << " | " << message(2);
    const Refine_Phase_Type& ph = Job.Phases(1);
    EXPECT_FLOAT_EQ(ph.Sym_Factor, c.factor) << c.what;
    EXPECT_EQ(ph.Sym_Factor_Sq, static_cast<int>(c.factor * c.factor)) << c.what;
    // every operator read stays in the list
    EXPECT_EQ(ph.Nsym, std::stoi(c.heading.substr(0, 4))) << c.what;
  }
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
  // over the centre of symmetry; the Laue class numbered 1 -1, 2 2/m (any
  // unique axis), 3 mmm, ..., 9 -3m1, 10 -31m, ..., 14 m-3m, so P3m1 and
  // R3c (hexagonal axes) are -3m1, P31m is -31m.
  const std::vector<Case> cases = {{"P 21/c", 2, 2, 2},  {"P n m a", 4, 2, 3},  {"F m -3 m", 24, 2, 14},
                                   {"R -3 m", 6, 2, 9},  {"P 1 1 21/b", 2, 2, 2}, {"P 63/m m c", 12, 2, 12},
                                   {"P 3 m 1", 6, 1, 9}, {"P 3 1 m", 6, 1, 10}, {"R 3 c", 6, 1, 9},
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
  // Written without blanks, or with a lattice letter that is none: the
  // symbol goes to the group builder as typed, which knows no such symbol;
  // its error stays in the symmetry library's state, the reading goes on,
  // and the phase keeps the symbol as written with a group of number 0,
  // which the run set-up refuses.
  for (const char* written : {"Pnma", "P21/c", "Fm-3m", "Pxma", "Q 9 9 9", "HALL Q 2"}) {
    SCOPED_TRACE(written);
    std::string sym = written;
    sym.resize(25, ' ');
    ASSERT_TRUE(read_text(edited(text, "P 63/m                   <--Space group symbol", sym))) << message(1);
    EXPECT_EQ(Job.Phases(1).SpG.Spg_Number, 0);
    EXPECT_TRUE(std::string_view(written).starts_with("HALL") ||
                trimmed(Job.Phases(1).Space_Group_Symbol) == written);
  }
  // A Hall symbol is written back after "HALL ".
  ASSERT_TRUE(read_text(text_of("phase_lamno3.pcr")));
  EXPECT_EQ(Job.Phases(1).Pcr.Sym_Kind, 1);
  const Lines w = Control_File_Lines();
  EXPECT_NE(joined(w).find("\nHALL -P 2ac 2n"), std::string::npos);
}

TEST_F(PhaseBody, RoundTripAfterChangingEveryValueAndCode) {
  for (const auto& f : phase_fixtures) {
    ASSERT_TRUE(read_text(text_of(f))) << f;
    for (int p = 1; p <= Run_Dimensions.NPATT; ++p) {
      Job.Patterns(p).Pcr.Vary_Present = Job.Patterns(p).Pcr.Fix_Present = false;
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
  EXPECT_NEAR(Job.Phases(1).Pattern(1).Pcr.PO_Axis_Norm2(1), 1.0 / 64.0, 1e-7);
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
  EXPECT_EQ(Job.Phases(1).Pcr.Layer_Order, 3);
  for (const auto& l : pane) EXPECT_EQ(l.find("Fractional coordidate"), std::string::npos) << l;
  Scale_Layer_Coordinates(1, true);
  EXPECT_NEAR(Job.Atoms(2).Values(2), 5.4 / 9.371724, 1e-6);
  const Lines w = Control_File_Lines();
  EXPECT_NE(joined(w).find("Ca2    Ca      0.24198  5.40000  0.25000"), std::string::npos);
  ASSERT_TRUE(read_text(joined(w)));
  EXPECT_FLOAT_EQ(Job.Atoms(2).Values(2), 5.4f);
}

// Values that fill their fields run into the number before them unless a
// blank parts them: each such value of an atom line is written after one,
// and the file reads back to the values written.
TEST_F(PhaseBody, AtomLineValuesFillingTheirFieldsReadBack) {
  const std::string ca2 = "Ca2    Ca      0.24198  0.99260  0.25000  0.36012   0.50000   0   0   0    0";
  struct Case {
    const char* what;
    std::string line;
    float x, y, z, biso, occ;
    int in, fin;
  };
  const std::vector<Case> cases = {
      {"z fills, then Biso fills", "Ca2    Ca      0.24198  0.99260 -9.99989 -10.49783  0.50000   0   0   0    0",
       0.24198f, 0.99260f, -9.99989f, -10.49783f, 0.5f, 0, 0},
      {"y and z fill", "Ca2    Ca      0.24198 -10.12345 -20.54321  0.36012   0.50000   0   0   0    0", 0.24198f,
       -10.12345f, -20.54321f, 0.36012f, 0.5f, 0, 0},
      {"Occ fills after Biso", "Ca2    Ca      0.24198  0.99260  0.25000 -99.12345 -100.12345   0   0   0    0",
       0.24198f, 0.99260f, 0.25f, -99.12345f, -100.12345f, 0, 0},
      {"a positive Biso fills after z", "Ca2    Ca      0.24198  0.99260  0.25000 123.45678   0.50000   0   0   0    0",
       0.24198f, 0.99260f, 0.25f, 123.45678f, 0.5f, 0, 0},
      {"x fills after the type", "Ca2    Ca    -10.00000  0.99260  0.25000  0.36012   0.50000   0   0   0    0",
       -10.0f, 0.99260f, 0.25f, 0.36012f, 0.5f, 0, 0},
      {"In and Fin fill after Occ", "Ca2    Ca      0.24198  0.99260  0.25000  0.36012 -10.50000 -100 -200   0    0",
       0.24198f, 0.99260f, 0.25f, 0.36012f, -10.5f, -100, -200},
  };
  for (bool whole : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (whole ? ", values whole" : ""));
      ASSERT_TRUE(read_text(edited(text_of("phase_fluorapatite.pcr"), ca2, c.line))) << message(1);
      std::string w;
      if (whole) {
        const Control_File_Values_Whole_Scope scope;
        w = joined(Control_File_Lines());
      } else {
        w = joined(Control_File_Lines());
      }
      // the atom line holds the label, the type and nine numbers, each a
      // word of its own
      const size_t at = w.find("\nCa2 ");
      ASSERT_NE(at, std::string::npos) << w;
      std::istringstream words(w.substr(at + 1, w.find('\n', at + 1) - at - 1));
      std::vector<std::string> items;
      for (std::string word; words >> word;) items.push_back(word);
      ASSERT_EQ(items.size(), 11u) << w.substr(at + 1, 90);
      for (size_t i = 2; i < items.size(); ++i) {
        char* end = nullptr;
        std::strtod(items[i].c_str(), &end);
        EXPECT_EQ(*end, '\0') << items[i];
      }
      ASSERT_TRUE(read_text(w)) << message(1) << "\n" << w;
      const Refine_Atom_Type& a = Job.Atoms(2);
      EXPECT_EQ(trimmed(a.Label), "Ca2");
      EXPECT_FLOAT_EQ(a.Values(1), c.x);
      EXPECT_FLOAT_EQ(a.Values(2), c.y);
      EXPECT_FLOAT_EQ(a.Values(3), c.z);
      EXPECT_FLOAT_EQ(a.Values(4), c.biso);
      EXPECT_FLOAT_EQ(a.Values(5), c.occ);
      EXPECT_EQ(a.In, c.in);
      EXPECT_EQ(a.Fin, c.fin);
      EXPECT_EQ(a.N_t, 0);
      // the next atom is read where it stands
      EXPECT_EQ(trimmed(Job.Atoms(3).Label), "P3");
      EXPECT_FLOAT_EQ(Job.Atoms(3).Values(1), 0.39742f);
    }
  }
  // a value that fills its field after blanks keeps the columns of the layout
  ASSERT_TRUE(read_text(edited(text_of("phase_fluorapatite.pcr"), ca2, cases[4].line)));
  EXPECT_NE(joined(Control_File_Lines()).find("Ca2    Ca    -10.00000  0.99260  0.25000  0.36012   0.50000"),
            std::string::npos);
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
  const Pcr_Phase_Type& x = Job.Phases(1).Pcr;
  EXPECT_TRUE(x.Content_Given);
  ASSERT_EQ(x.Content_Count, 3);
  EXPECT_EQ(x.Content_Z, (std::vector<int>{57, 25, 8}));
  EXPECT_EQ(x.Content_Number, (std::vector<int>{4, 4, 12}));
  EXPECT_EQ(x.NN_Grid(1), 40);
  EXPECT_EQ(x.NN_Grid(2), 60);
  // A CONTENT line gives at most 30 pairs: a 31st, even one that is no
  // number, is not read.
  std::string pairs = "CONTENT";
  for (int i = 0; i < 30; ++i) pairs += " O 1";
  pairs += " Fe x";
  ASSERT_TRUE(read_text(edited(text_of("phase_lamno3.pcr"), "CONTENT La 4 Mn 4 O 12", pairs))) << message(1);
  const Pcr_Phase_Type& y = Job.Phases(1).Pcr;
  EXPECT_EQ(y.Content_Count, 30);
  EXPECT_EQ(y.Content_Z, std::vector<int>(30, 8));
}

// The block is read to its END before the count is tested: a line past
// the 20th is examined like the others, so its own fault is the one named;
// a block of 21 good lines is refused at its END.
TEST_F(PhaseBody, CommandLinesBeyondTwentyAreReadToTheEndOfTheBlock) {
  struct Case {
    int n;             // DLIM lines before the last line
    const char* last;  // the last line of the block before END
    const char* message;
  } cases[] = {
      {21, "NN_GRID 10 ten 10", " Error reading the grid for density map in phase number:   1"},
      {20, "NN_GRID 10 10 10", " Too many command lines for Phase:   1 # limited to:  20"},
      {19, "NN_GRID 10 ten 10", " Error reading the grid for density map in phase number:   1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::string block = "COMMANDS\n";
    for (int i = 1; i <= c.n; ++i) block += "DLIM " + std::to_string(i) + "\n";
    block += std::string(c.last) + "\nEND COMMANDS";
    const std::string text = edited(text_of("phase_fluorapatite.pcr"), "\nFluorapatite Ca5(PO4)3F\n",
                                    "\nFluorapatite Ca5(PO4)3F\n" + block + "\n");
    EXPECT_FALSE(read_text(text));
    EXPECT_EQ(korv::FindFMT_Error_Code, 100);
    EXPECT_EQ(message(1), c.message);
  }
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

// Items missing at the end of an atom, scale or width line read as zero;
// the code line after it is read as before.
TEST_F(PhaseBody, LinesCutShortReadTheirMissingItemsAsZero) {
  const std::string text = text_of("phase_lamno3.pcr");
  struct Case {
    const char* from;
    const char* to;
    int atom;      // atom checked (0: the pattern's phase values)
    int slot;      // value slot read as 0
    float before;  // the value of the slot before it (read as given)
  } cases[] = {
      {"La1    LA      0.04820  0.25000 -0.00784  0.17055   0.50000   0   0   0    0  # CONN la+3 O-2 0.0 3.2",
       "La1    LA      0.04820  0.25000 -0.00784  0.17055", 1, 5, 0.17055f},
      {"O3     O       0.48775  0.25000  0.07436  0.26372   0.50000   0   0   0    0",
       "O3     O       0.48775  0.25000", 3, 3, 0.25f},
      {"   1.5000       0.00000   0.00000   0.00000   0.00000   0.00000       0", "   1.5000", 0, 17, 1.5f},
      {"   0.150000  -0.300000   0.200000   0.000000   0.050000   0.000000   0.000000    0",
       "   0.150000  -0.300000   0.200000", 0, 16, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    ASSERT_TRUE(read_text(edited(text, c.from, c.to))) << message(1) << " | " << message(2);
    if (c.atom > 0) {
      const Refine_Atom_Type& a = Job.Atoms(c.atom);
      EXPECT_FLOAT_EQ(a.Values(c.slot), 0.0f);
      EXPECT_FLOAT_EQ(a.Values(c.slot - 1), c.before);
      EXPECT_EQ(a.Spc, 0);
      EXPECT_FLOAT_EQ(a.Codes(1), 21.0f);  // the code line follows
      EXPECT_FLOAT_EQ(a.Codes(4), 41.0f);
    } else {
      const auto& v = pp(1, 1).Values;
      EXPECT_FLOAT_EQ(v(c.slot), 0.0f);
      EXPECT_FLOAT_EQ(c.slot == 17 ? v(1) : v(5), c.before);
      EXPECT_FLOAT_EQ(pp(1, 1).Codes(1), 11.0f);
    }
  }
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

TEST_F(PhaseBody, PreferredOrientationModels) {
  const std::string pref = "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.02100  0.01000\n"
                           "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00";
  const std::string nor0 = "   0   0   0   0   0   0   0   0   0\n!\n!Ipr";
  auto with_nor = [&](int nor, const std::string& pref1, const std::string& code, const std::string& axes) {
    std::string t = edited(text_of("phase_fluorapatite.pcr"), "   0   7   1  -3   0   0   0",
                           "   0   7   1  -3   0   0   " + std::to_string(nor));
    return edited(t, pref, pref1 + "  0.00000  0.00000  0.00000  0.00000  0.00000  0.02100  0.01000\n" + code +
                               "     0.00     0.00     0.00     0.00     0.00     0.00     0.00" + axes);
  };
  (void)nor0;
  struct Case {
    int nor;
    std::string pref1, code;
    float read;
  };
  // Nor 0: only the neutral value 1 of a fixed Pref1 becomes 0; Nor 1: a
  // Pref1 below 1e-5 becomes 1.
  const std::vector<Case> cases = {{0, "  1.00000", "     0.00", 0.0f}, {0, "  0.50000", "     0.00", 0.5f},
                                   {0, "  1.00000", "    21.00", 1.0f}, {1, "  0.00000", "     0.00", 1.0f},
                                   {1, "  0.70000", "     0.00", 0.7f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(read_text(with_nor(c.nor, c.pref1, c.code, ""))) << c.nor << message(1);
    EXPECT_FLOAT_EQ(pp(1, 1).Values(12), c.read) << c.nor << c.pref1 << c.code;
  }
  // Nor 3: two axes, 20 integration steps for 0, the last fraction fixed.
  const std::string axes =
      "\n!  March-Dollase-Wright multi-axial model for preferred orientation (naxes, N_Int_steps)\n     2     0\n"
      "  0.00  0.00  1.00      0.8000   31.000      0.6000   41.000\n"
      "  1.00  0.00  0.00      0.0000    0.000      0.4000   51.000";
  ASSERT_TRUE(read_text(with_nor(3, "  1.00000", "     0.00", axes))) << message(1);
  EXPECT_EQ(Job.Phases(1).Pattern(1).naxes, 2);
  EXPECT_EQ(Job.Phases(1).Pattern(1).N_Int_steps, 20);
  EXPECT_FLOAT_EQ(pp(1, 1).Values(85), 0.8f);
  EXPECT_FLOAT_EQ(pp(1, 1).Codes(86), 41.0f);
  EXPECT_FLOAT_EQ(pp(1, 1).Values(87), 1.0f);  // MD-r 0 becomes 1
  EXPECT_FLOAT_EQ(pp(1, 1).Codes(88), 0.0f);   // the last fraction is fixed
  // The axis (1 0 0) has the squared length a*^2 = 4 / (3 a^2).
  EXPECT_NEAR(Job.Phases(1).Pattern(1).Pcr.PO_Axis_Norm2(2), 4.0 / (3.0 * 9.371724 * 9.371724), 1e-7);
  fixed_point(with_nor(3, "  1.00000", "     0.00", axes), "Nor 3");
  // Nor 1 writes no axis lines.
  ASSERT_TRUE(read_text(with_nor(1, "  1.00000", "     0.00", "")));
  EXPECT_EQ(joined(Control_File_Lines()).find("Pref-hkl"), std::string::npos);
  // Six axes: code -2 before any axis line.
  std::string six = axes;
  six = edited(six, "     2     0", "     6     0");
  EXPECT_FALSE(read_text(with_nor(3, "  1.00000", "     0.00", six)));
  EXPECT_EQ(korv::FindFMT_Error_Code, -2);
  EXPECT_EQ(message(1), "  Maximum 5 preferred orientation directions");
  // No axes, or a count below 0: no axis lines are read and the reading goes
  // on; the file written reads back to the same count.
  for (const std::string count : {"     0     0", "    -1     0", "   -90     0"}) {
    const std::string none =
        "\n!  March-Dollase-Wright multi-axial model for preferred orientation (naxes, N_Int_steps)\n" + count;
    ASSERT_TRUE(read_text(with_nor(3, "  1.00000", "     0.00", none))) << count << ": " << message(1);
    EXPECT_EQ(Job.Phases(1).Pattern(1).naxes, std::stoi(count)) << count;
    EXPECT_EQ(Job.Phases(1).Pattern(1).N_Int_steps, 20) << count;
    fixed_point(with_nor(3, "  1.00000", "     0.00", none), count);
  }
}

TEST_F(PhaseBody, SixDomainsWriteTheLastFractionAsOneMinusTheRest) {
  ASSERT_TRUE(read_text(text_of("phase_fluorapatite.pcr")));
  Refine_Phase_Type& ph = Job.Phases(1);
  Pattern_Phase_Type& q = Job.Patterns(1).Phase(1);
  q.Irf = 4;
  q.RMua = 1.0f;  // as the reader holds an integrated block, its cell fixed
  for (int j = 6; j <= 11; ++j) pp(1, 1).Codes(j) = 0.0f;
  ph.More = 1;
  ph.N_Domains = 6;
  const float f[5] = {0.1f, 0.2f, 0.1f, 0.2f, 0.05f};
  const int pos[5] = {2, 3, 4, 5, 12};
  for (int i = 0; i < 5; ++i) {
    pp(1, 1).Values(pos[i]) = f[i];
    pp(1, 1).Codes(pos[i]) = 10.0f * static_cast<float>(i + 2) + 1.0f;
  }
  const Lines w = Control_File_Lines();
  const std::string text = joined(w);
  // 1 - (0.1 + 0.2 + 0.1 + 0.2 + 0.05) = 0.35, without a codeword.
  EXPECT_NE(text.find("    0.100000    0.200000    0.100000    0.200000    0.050000    0.350000\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("!    Scale           Dom1        Dom2        Dom3        Dom4        Dom5        Dom6\n"),
            std::string::npos);
  ASSERT_TRUE(read_text(text)) << message(1);
  EXPECT_EQ(Job.Phases(1).N_Domains, 6);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(pp(1, 1).Values(pos[i]), f[i]);
    EXPECT_FLOAT_EQ(pp(1, 1).Codes(pos[i]), 10.0f * static_cast<float>(i + 2) + 1.0f);
  }
  EXPECT_EQ(joined(Control_File_Lines()), text);
  // Seven domains: the second group holds fractions 6 and 7.
  Job.Phases(1).N_Domains = 7;
  pp(1, 1).Values(20) = 0.15f;
  const std::string seven = joined(Control_File_Lines());
  EXPECT_NE(seven.find("!       Dom 6       Dom 7\n     0.150000    0.200000\n"), std::string::npos) << seven;
  ASSERT_TRUE(read_text(seven)) << message(1);
  EXPECT_FLOAT_EQ(pp(1, 1).Values(20), 0.15f);
  EXPECT_FLOAT_EQ(pp(1, 1).Values(21), 0.2f);
  EXPECT_EQ(joined(Control_File_Lines()), seven);
}

TEST_F(PhaseBody, SingleVectorNotEquivalentToItsOppositeIsRefused) {
  ASSERT_TRUE(read_text(text_of("phase_fluorapatite.pcr")));
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 1;
  ph.Nat = 0;
  ph.Nvk = 1;
  ph.Kvec_Values(1, 1) = 1.0f / 3.0f;
  ph.Kvec_Values(1, 2) = 1.0f / 3.0f;
  ph.Kvec_Values(1, 3) = 0.0f;
  const std::string text = joined(Control_File_Lines());
  EXPECT_NE(text.find("   0.3333333   0.3333333   0.0000000          Propagation Vector  1\n"), std::string::npos);
  EXPECT_FALSE(read_text(text));
  EXPECT_EQ(korv::FindFMT_Error_Code, -2);
  EXPECT_EQ(message(1), "  K is not equivalent to -K and you have provided only a single vector: put Nvk=-1!");
  // (1/2, 0, 0) is equivalent to its opposite: read, Irf 0 becomes -1.
  ASSERT_TRUE(read_text(edited(text, "   0.3333333   0.3333333   0.0000000", "   0.5000000   0.0000000   0.0000000")))
      << message(1);
  EXPECT_FALSE(Job.Phases(1).Pcr.Kvec_Chiral);
  EXPECT_EQ(Job.Patterns(1).Phase(1).Irf, -1);
}

TEST_F(PhaseBody, GlobalSearchAndSingleCrystalTails) {
  ASSERT_TRUE(read_text(text_of("phase_fluorapatite.pcr")));
  Run_Options_Type& o = Job.Options;
  // Annealing with two limits of negative steps, no seed, Accept negative;
  // the phase's blocks are integrated ones in a global search.
  o.Cry = 3;
  Job.Patterns(1).Phase(1).Irf = 4;
  Job.Patterns(1).Phase(1).RMua = 1.0f;
  o.Nre = 2;
  o.Limits = {{1, 0.5f, 1, 1.0f}, {2, 0.0002f, 0, 1.0f}};
  o.Lower_Limit[0] = 0.1f;
  o.Upper_Limit[0] = 0.9f;
  o.Lower_Limit[1] = -1.0f;
  o.Upper_Limit[1] = 1.0f;
  korv::set_text(o.Param_Name[0], "Scale");
  korv::set_text(o.Param_Name[1], "Zero");
  o.T_ini = 3.0f;
  o.Anneal = 0.9f;
  o.Accept = 0.5f;
  o.Accept_Negative = true;
  o.NumTemps = 80;
  o.NumThCyc = 10;
  o.InitConf = 1;
  o.NCyclM = 100;
  o.Nsolu = 2;
  const std::string sa = joined(Control_File_Lines());
  EXPECT_NE(sa.find("! Limits for selected parameters (+ steps & BoundCond for SA):\n"
                    "   1      0.1000      0.9000     -0.5000   1  Scale"),
            std::string::npos)
      << sa;
  EXPECT_NE(sa.find("   2     -1.0000      1.0000     -0.0010   0  Zero"), std::string::npos);
  EXPECT_NE(sa.find("!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf\n  3.00000   0.9000 -0.50000       80"),
            std::string::npos);
  reads_back(sa, "Cry 3");
  EXPECT_FLOAT_EQ(o.Accept, 0.5f);
  EXPECT_TRUE(o.Accept_Negative);
  EXPECT_EQ(o.Seed_Random(1), 0);
  ASSERT_EQ(o.Limits.size(), 2u);
  EXPECT_FLOAT_EQ(o.Limits[0].Step, 0.5f);
  EXPECT_FLOAT_EQ(o.Limits[0].Step_Negative, 1.0f);
  EXPECT_EQ(o.N_Refined, 2);  // the largest limited parameter number
  EXPECT_EQ(o.NCyclM, 100);
  // Least squares: steps and boundary conditions are written as 0.
  o.Cry = 0;
  const std::string ls = joined(Control_File_Lines());
  EXPECT_NE(ls.find("! Limits for selected parameters :\n   1      0.1000      0.9000      0.0000   0  Scale"),
            std::string::npos);
  // Monte Carlo.
  o.Cry = 2;
  o.Nsolu = 3;
  o.Num_Ref = 500;
  o.Nscalef = 1;
  const std::string mc = joined(Control_File_Lines());
  EXPECT_NE(mc.find("! Nconfg   Nsolu  Num_Ref  Nscalef\n     100       3     500       1\n"), std::string::npos);
  reads_back(mc, "Cry 2");
  EXPECT_EQ(o.Num_Ref, 500);
  // Single-crystal calculations with a UB matrix: no limits.
  o.Cry = 4;
  o.Lambda = 0.8400f;
  o.itypd = 1;
  o.UB_Given = true;
  for (int i = 1; i <= 3; ++i) o.UB_matrix(i, i) = 0.125f * static_cast<float>(i);
  o.Nre = 0;
  const Lines sx_lines = Control_File_Lines();
  const std::string sx = joined(sx_lines);
  EXPECT_NE(sx.find("! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\n  0.8400       1"), std::string::npos) << sx;
  reads_back(sx, "Cry 4");
  // A global line with Nre 2: no limits line is read.
  o.Nre = 2;
  ASSERT_TRUE(read_body_of(sx_lines)) << message(1);
  EXPECT_TRUE(o.UB_Given);
  EXPECT_FLOAT_EQ(o.UB_matrix(3, 3), 0.375f);
  EXPECT_EQ(o.Nre, 0);
  EXPECT_EQ(joined(Control_File_Lines()).find("Limits for selected"), std::string::npos);
}

TEST_F(PhaseBody, AnnealingOnProfilePointsReadsTheProfileFile) {
  ASSERT_TRUE(read_text(text_of("phase_fluorapatite.pcr")));
  Run_Options_Type& o = Job.Options;
  o.Cry = 3;
  Job.Patterns(1).Phase(1).Irf = 4;
  Job.Patterns(1).Phase(1).RMua = 1.0f;
  o.T_ini = 3.0f;
  o.Anneal = 0.9f;
  o.Accept = 0.5f;
  o.NumTemps = 80;
  o.NumThCyc = 10;
  o.NCyclM = 100;
  o.Nsolu = 2;
  Job.Patterns(1).Ipr = -1;
  const std::string sa = joined(Control_File_Lines());
  // Ipr -1: the file is the control file's code with ".spr".
  fs::copy_file(fixture("two_points.spr"), "job.spr");
  ASSERT_TRUE(read_text(sa)) << message(1);
  EXPECT_EQ(Job.Spr.Spr_Points, 2);
  EXPECT_EQ(Job.Options.Num_Ref, 40);
  EXPECT_FLOAT_EQ(Job.Spr.Spr_Mean_Sigma2, 1700.0f);
  fs::remove("job.spr");
  EXPECT_FALSE(read_text(sa));
  EXPECT_EQ(korv::FindFMT_Error_Code, 100);
  EXPECT_EQ(message(1), " Error reading the profile intensity file: job.spr");
}

TEST_F(PhaseBody, SearchJobsReadBackInBothLayouts) {
  struct Case {
    std::string fixture, title;
  };
  // A title beginning with COMM keeps the single-pattern layout; the job of
  // two patterns is written with its first phase only (its second is a
  // profile-matching phase, no search job's).
  const std::vector<Case> cases = {{"phase_fluorapatite.pcr", "COMM fluorapatite"},
                                   {"phase_fluorapatite.pcr", "fluorapatite"},
                                   {"phase_multi.pcr", "two patterns"}};
  for (const Case& c : cases) {
    for (int cry : {2, 3, 4, -2, -3}) {
      const std::string what = c.fixture + " " + c.title + " Cry " + std::to_string(cry);
      ASSERT_TRUE(read_text(text_of(c.fixture))) << what << ": " << message(1);
      korv::set_text(Job.Options.Title, c.title);
      Job.Options.Cry = cry;
      Job.Options.Nph = 1;
      const std::string written = joined(Control_File_Lines());
      // The two-pattern job has Nre 1: a single-crystal job writes no limits.
      EXPECT_EQ(written.find("Limits for selected") == std::string::npos, cry == 4 || Job.Options.Nre == 0) << what;
      reads_back(written, what);
      // Pattern 1 of a job whose Cry is above 0 holds integrated intensities:
      // no range line in the multi-pattern layout.
      EXPECT_EQ(Job.Patterns(1).Int, cry > 0 ? 1 : 0) << what;
      EXPECT_EQ(Run_Dimensions.NPATT, 1) << what;
    }
  }
}

// With a resolution file the writer adds, below the comment of the
// time-of-flight width and asymmetry lines, the instrumental values plus the
// stored shifts, or a note that the file's list gives them.  The NaCaAlF
// job stores Sig-2..0 281.386 -167.422 56.032, Gam 0, and alph0 .. beta1
// 0 0.111602 0.132505 0.002727.
TEST_F(PhaseBody, ResolutionFileCommentsOfTheTofWidthLines) {
  const std::string text =
      korv::test::read_file(std::string(KORV_TEST_DATA_DIR) + "/../../console/testdata/nac_tof.pcr");
  struct Case {
    bool lists;
    Lines want;  // the lines after each of the three comments
  };
  const std::vector<Case> cases = {
      {false,
       {"!   291.386   -165.422     57.032 <- Instr. par. + shifts. Only shifts are refined",
        "!    1.500     0.250     0.000 <- Instr. par. + shifts. Only shifts are refined",
        "!  Instr. par. + shifts:    0.500000    0.121602    0.132505    0.003727 <- Only shifts are refined"}},
      {true,
       {"!  Instrumental Sigma interpolated from list in IRF file (Only sample contribution is refined)",
        "!  Instrumental Gamma interpolated from list in IRF file (Only sample contribution is refined)",
        "!  Instrumental alpha & beta interpolated from list in IRF file (Only shifts can be refined)"}}};
  const Lines heads = {"!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model",
                       "!    Gam-2     Gam-1     Gam-0     LStr       LSiz  ",
                       "!      Pref1      Pref2        alph0       beta0       alph1       beta1"};
  for (const Case& c : cases) {
    ASSERT_TRUE(read_text(text)) << message(1) << message(2);
    Refine_Pattern_Type& a = Job.Patterns(1);
    // Without a resolution file no such line.
    const Lines plain = Control_File_Lines();
    for (const std::string& h : heads) {
      const auto at = std::find(plain.begin(), plain.end(), h);
      ASSERT_NE(at, plain.end()) << h;
      EXPECT_NE((at + 1)->substr(0, 1), "!") << h;
    }
    a.Res = 1;
    Instrument_Resolution_Type& r = a.Instrument;
    r.Sig2_i = 10.0f, r.Sig1_i = 2.0f, r.Sig0_i = 1.0f;
    r.Gamma2_i = 1.5f, r.Gamma1_i = 0.25f, r.Gamma0_i = 0.0f;
    r.Alpha0_i = 0.5f, r.Beta0_i = 0.01f, r.Alpha1_i = 0.0f, r.Beta1_i = 0.001f;
    r.IRF_SigGam_Table = r.IRF_AlfBet_Table = c.lists;
    const Lines out = Control_File_Lines();
    for (size_t i = 0; i < heads.size(); ++i) {
      const auto at = std::find(out.begin(), out.end(), heads[i]);
      ASSERT_NE(at, out.end()) << heads[i];
      ASSERT_NE(at + 1, out.end());
      EXPECT_EQ(*(at + 1), c.want[i]) << c.lists;
    }
  }
}

TEST_F(PhaseBody, RestraintsConstraintsAndTheCellMatrix) {
  pane.clear();
  ASSERT_TRUE(read_text(text_of("phase_lamno3.pcr"))) << message(1);
  const Refine_Phase_Type& ph = Job.Phases(1);
  ASSERT_EQ(ph.Distances.size(), 2u);
  EXPECT_EQ(ph.Distances[0].Atom_Index(1), 2);
  EXPECT_EQ(ph.Distances[0].Atom_Index(2), 3);
  // An unknown label: kept without a message, its number left 0; sigma 0
  // becomes 1e-5.
  EXPECT_EQ(ph.Distances[1].Atom_Index(2), 0);
  EXPECT_FLOAT_EQ(ph.Distances[1].Sigma, 1e-5f);
  for (const auto& l : pane) EXPECT_EQ(l.find("Xx9"), std::string::npos) << l;
  EXPECT_NE(joined(Control_File_Lines()).find("Mn2    Xx9      1"), std::string::npos);
  // The multiple-cell matrix keeps 1/3 through writing: (3f6.1,f9.4), the
  // field of 1/3 widened for its decimals.
  EXPECT_FLOAT_EQ(ph.Multi_Cell_Matrix(2, 2), 0.333333f);
  EXPECT_FLOAT_EQ(ph.Multi_Cell_Origin(3), 0.5f);
  EXPECT_NE(joined(Control_File_Lines()).find("\n   1.0   0.0   0.0   0.0000\n   0.0  0.333333   0.0   0.0000\n"),
            std::string::npos)
      << joined(Control_File_Lines());
  ASSERT_TRUE(read_text(joined(Control_File_Lines())));
  EXPECT_FLOAT_EQ(Job.Phases(1).Multi_Cell_Matrix(2, 2), 0.333333f);
  // Special reflection at position 98 (97 + 1), phase zero, the Shift line.
  EXPECT_EQ(Job.Phases(1).Pattern(1).Pcr.Special[0].h, 1);
  EXPECT_FLOAT_EQ(pp(1, 1).Values(98), 0.01f);
  EXPECT_FLOAT_EQ(pp(1, 1).Values(95), 0.01f);
  // The linear restraint's parameter 120 stays apart from its coefficient.
  ASSERT_TRUE(read_text(text_of("phase_multi.pcr"))) << message(1);
  const Linear_Restraint_Type& r = Job.Options.Linear_Restraints.at(0);
  EXPECT_EQ(r.Param(2), 120);
  // (10(F8.4,I3,1X)) with a blank before a wider field: one record, the
  // blank after each pair kept
  EXPECT_NE(joined(Control_File_Lines()).find("\n  1.0000    1   1.0000  120\n"), std::string::npos);
  ASSERT_TRUE(read_text(joined(Control_File_Lines())));
  EXPECT_EQ(Job.Options.Linear_Restraints.at(0).Param(2), 120);
  EXPECT_FLOAT_EQ(Job.Options.Linear_Restraints.at(0).Coef(2), 1.0f);
  // numbers of two digits: the format as quoted
  Job.Options.Linear_Restraints.at(0).Param(2) = 12;
  Job.Options.Linear_Restraints.at(0).Coef(2) = -0.5f;
  EXPECT_NE(joined(Control_File_Lines()).find("\n  1.0000  1  -0.5000 12\n"), std::string::npos);
  // The profile-matching phase skips pattern 2 and has Irf 2 written.
  EXPECT_EQ(Job.Patterns(2).Phase(2).Contribution, 0);
  EXPECT_EQ(Job.Patterns(1).Phase(2).Irf, 2);
}

// A phase that no pattern in use takes keeps its reflections out of the
// lists: phase 2 of phase_multi.pcr contributes to pattern 1 only, which
// the flags "0 1" leave out of the refinement.
TEST_F(PhaseBody, PhaseOfNoPatternInUseIsKeptOut) {
  std::string text = text_of("phase_multi.pcr");
  ASSERT_TRUE(read_text(text)) << message(1);
  EXPECT_FALSE(Job.Phases(1).Reflections_Kept_Out);
  EXPECT_FALSE(Job.Phases(2).Reflections_Kept_Out);
  const std::string head = "NPATT      2       1 0";
  ASSERT_EQ(text.find(head), text.find("NPATT"));
  text.replace(text.find(head), head.size(), "NPATT      2       0 1");
  ASSERT_TRUE(read_text(text)) << message(1);
  EXPECT_FALSE(Job.Phases(1).Reflections_Kept_Out);
  EXPECT_TRUE(Job.Phases(2).Reflections_Kept_Out);
}

TEST_F(PhaseBody, CountsCheckedBeforeStoring) {
  struct Case {
    std::string fixture, from, to, text;
  };
  const std::vector<Case> cases = {
      {"phase_fluorapatite.pcr", "   7   0   0 0.0 0.0 1.0", " 831   0   0 0.0 0.0 1.0", " Too many atoms:   831"},
      {"phase_fluorapatite.pcr", "1008.620   0   7   0", "1008.620 385   7   0", " Too many propagation vectors:"},
      {"phase_multi.pcr", "   0   1   1  -5", "   0   1  31  -5", " Too many linear restraints:  31"},
      {"phase_multi.pcr", "occsum    2", "occsum   11", " Too many coefficients in a linear restraint:"},
      {"phase_multi.pcr", "   1      0.0000      1.0000", " 501      0.0000      1.0000",
       " Limited parameter number out of range:   501"},
      {"phase_lamno3.pcr", "    1      1      1      0\n!\nHALL", "    1      1      1     25\n!\nHALL",
       " Number of domains out of 0..24:"},
      {"phase_lamno3.pcr", "    1      1      1      0\n!\nHALL", "    1      1      1     -1\n!\nHALL",
       " Number of domains out of 0..24:"},
      {"phase_lamno3.pcr", "    1      1      1      0\n!\nHALL", "    1    400      1      0\n!\nHALL",
       " Too many special reflections:"},
      {"phase_lamno3.pcr", "   4   2   0 0.0", "   4 501   0 0.0", " Too many soft distance constraints:"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(read_text(edited(text_of(c.fixture), c.from, c.to))) << c.to;
    EXPECT_EQ(korv::FindFMT_Error_Code, 100) << c.to;
    EXPECT_EQ(message(1).substr(0, c.text.size()), c.text) << message(1);
  }
}

// A linear-restraint coefficient too wide for its field (F8.4) is read and
// written back whole after a blank, never as stars: the file reads back.
TEST_F(PhaseBody, RestraintCoefficientTooWideIsWrittenBackWhole) {
  const std::string text = text_of("phase_multi.pcr");
  struct Case {
    const char* what;
    const char* pairs;
    bool too_wide;  // for the field it is written back in
  };
  const Case cases[] = {
      {"coefficient 999.5 fits", "999.5000   1   1.0000 120", false},
      {"coefficient 123456.0", "123456.0   1   1.0000 120", true},
      {"second coefficient -12345.0", "  1.0000   1 -12345.0 120", true},
  };
  for (const Case& c : cases) {
    for (bool written_back : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (written_back ? ", Pcr 1" : ", Pcr 0"));
      std::string t = edited(text, "  1.0000   1   1.0000 120", c.pairs);
      if (!written_back) t = edited(t, "   0   1   1  -5", "   0   0   1  -5");
      ASSERT_TRUE(read_text(t)) << message(1) << " | " << message(2);
      if (written_back) {
        // the run writes a value too wide for its field whole: it reads back
        const Control_File_Values_Whole_Scope whole;
        const std::string w = joined(Control_File_Lines());
        EXPECT_EQ(w.find("**"), std::string::npos) << w;
        EXPECT_TRUE(read_text(w)) << message(1) << " | " << message(2);
      }
    }
  }
}

// A restraint whose coefficient count is 0 or negative reads its pairs
// line and takes no pair; the file reads on to its end and writes back.
TEST_F(PhaseBody, RestraintWithoutCoefficientsReadsItsPairsLine) {
  const std::string text = text_of("phase_multi.pcr");
  for (const char* count : {"   0", "  -1", "  -7"}) {
    SCOPED_TRACE(count);
    const std::string t = edited(text, "occsum    2", std::string("occsum") + count) + "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n     12.000     95.000       1\n";
    ASSERT_TRUE(read_text(t)) << message(1);
    ASSERT_EQ(Job.Options.Linear_Restraints.size(), 1u);
    const Linear_Restraint_Type& r = Job.Options.Linear_Restraints.at(0);
    EXPECT_EQ(r.N_Coef, std::atoi(count));
    EXPECT_EQ(r.Param(1), 0);
    EXPECT_FLOAT_EQ(r.Value, 1.0f);
    // the lines after the pairs line are read as the plot range
    EXPECT_FLOAT_EQ(Job.Patterns(1).Plot_Min, 12.0f);
    EXPECT_FLOAT_EQ(Job.Patterns(1).Plot_Max, 95.0f);
    ASSERT_TRUE(read_text(joined(Control_File_Lines()))) << message(1);
    EXPECT_EQ(Job.Options.Linear_Restraints.at(0).N_Coef, std::atoi(count));
  }
}

TEST_F(PhaseBody, ProfileMatchingWithReflectionFiles) {
  std::string text = text_of("phase_fluorapatite.pcr");
  const size_t a = text.find("!Atom   Typ"), b = text.find("!-------> Profile");
  ASSERT_NE(a, std::string::npos);
  text.erase(a, b - a);
  text = edited(text, "\nFluorapatite Ca5(PO4)3F\n",
                "\nFluorapatite Ca5(PO4)3F\nCOMMANDS\nFILE_HKL 1 2 refl.hkl\nEND COMMANDS\n");
  text = edited(text, "   7   0   0 0.0 0.0 1.0   0   0", "   0   0   0 0.0 0.0 1.0   3   0");
  struct Case {
    std::string spgr, cell;
    std::string symbol;
    float a;
  };
  // A symbol that contains the phase's stays; a cell that differs by more
  // than 4 in total replaces the phase's.
  const std::vector<Case> cases = {
      {"P 63/m m c", "9.871724 9.371724 6.885867 90 90 120", "P 63/m", 9.371724f},
      {"P -6", "9.371724 9.371724 6.885867 95 90 120", "P -6", 9.371724f},
  };
  for (const auto& c : cases) {
    korv::test::write_file("refl.hkl", "Phase No.: 1\nSpGr: P 1 ; CELL: 1 1 1 90 90 90\nPhase No.: 2\nSpGr: " +
                                           c.spgr + " ; CELL: " + c.cell + "\n");
    pane.clear();
    ASSERT_TRUE(read_text(text)) << message(1);
    EXPECT_EQ(trimmed(Job.Phases(1).Space_Group_Symbol), c.symbol);
    EXPECT_EQ(Job.Phases(1).Pcr.Hkl_File_Phase, 2);
    EXPECT_EQ(Job.Phases(1).Pattern(1).Pcr.Hkl_File, "refl.hkl");
    // the reflections of pattern 1 are read from block 2 of that file
    EXPECT_EQ(trimmed(Job.Phases(1).Pattern(1).Reflection_File), "refl.hkl");
    EXPECT_EQ(Job.Phases(1).Pattern(1).Reflection_Block, 2);
    EXPECT_FLOAT_EQ(Job.Patterns(1).Phase(1).Cell_Par(1), c.a);
  }
  // The 5 degrees of the second case replace the cell, silently.
  EXPECT_FLOAT_EQ(Job.Patterns(1).Phase(1).Cell_Par(4), 95.0f);
  for (const auto& l : pane) EXPECT_EQ(l.find("Cell of phase"), std::string::npos) << l;
  fixed_point(text, "Jbt 3");
  // A cell line of zeros takes the reflection file's cell; without one in
  // the file it is an impossible cell.
  const std::string zero_cell = edited(text, "   9.371724   9.371724   6.885867  90.000000  90.000000 120.000000",
                                       "   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000");
  korv::test::write_file("refl.hkl", "Phase No.: 2\nSpGr: P 63/m ; CELL: 9.371724 9.371724 6.885867 90 90 120\n");
  ASSERT_TRUE(read_text(zero_cell)) << message(1);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Phase(1).Cell_Par(1), 9.371724f);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Phase(1).Cell_Par(6), 120.0f);
  korv::test::write_file("refl.hkl", "Phase No.: 2\nSpGr: P 63/m\n");
  EXPECT_FALSE(read_text(zero_cell));
  EXPECT_EQ(message(1).substr(0, 16), " Impossible cell") << message(1);
  // A phase number that is no integer stops with the read-error message.
  korv::test::write_file("refl.hkl", "Phase No.: two\nSpGr: P 1 ;\n");
  try {
    read_text(text);
    ADD_FAILURE() << "no stop";
  } catch (const Run_Abort& e) {
    EXPECT_NE(e.message.find("Error reading the phase number in the file refl.hkl when checking space group"),
              std::string::npos)
        << e.message;
  }
  // A pattern number beyond the job.
  EXPECT_FALSE(read_text(edited(text, "FILE_HKL 1 2", "FILE_HKL 2 2")));
  EXPECT_EQ(message(1).substr(0, 38), " FILE_HKL pattern number out of range:");
}

TEST_F(PhaseBody, FormFactorAndSashRecords) {
  std::string text = edited(text_of("phase_fluorapatite.pcr"),
                            "  0.32505  0.48476  0.25000  0.38815   0.50000   0   0   0    0",
                            "  0.32505  0.48476  0.25000  0.38815   0.50000   0   0   4    0");
  text = edited(text, "O5     O   ", "O5     SASH");
  text = edited(text, "\nO6     O",
                "\n"
                "  1.0 2.0 3.0 4.0 5.0 6.0 7.0\n 0 0 0 0 0 0 0\n  0.5 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
                "KLJ 12 0 0 0 0 0 0 0 0 0\n 1 0 2 1 3 2 4 1 4 2 5 1 5 2 6 1 6 2 7 1 7 2 8 1\nO6     O");
  ASSERT_TRUE(read_text(text)) << message(1);
  const Refine_Atom_Type& o5 = Job.Atoms(5);
  EXPECT_EQ(o5.Spc, 1);
  EXPECT_FLOAT_EQ(o5.Values(25), 7.0f);
  EXPECT_FLOAT_EQ(o5.Values(26), 0.5f);
  const Refine_Sash_Type& r = Pcr_Body.Sash[0];
  EXPECT_EQ(r.Sash_Kind, "klj ");
  EXPECT_EQ(r.N_Terms, 12);
  EXPECT_EQ(r.Terms(1, 12), 8);
  EXPECT_EQ(r.Terms(2, 12), 1);
  EXPECT_FLOAT_EQ(r.Local_Frame(2, 2), 1.0f);  // nine zeros give the identity
  // Twelve "klj" pairs on one line, as they are read.
  const std::string w = joined(Control_File_Lines());
  EXPECT_NE(w.find("\n    1  0    2  1    3  2    4  1    4  2    5  1    5  2    6  1    6  2    7  1    7  2    8  1\n"),
            std::string::npos)
      << w;
  fixed_point(text, "SASH");
  // No terms, or a count below 0: the terms line is read and fills no tuple;
  // the file written reads back.
  for (const std::string count : {"KLJ 0 ", "KLJ -2 ", "ylmp -1 "}) {
    const std::string none = edited(text, "KLJ 12 ", count);
    ASSERT_TRUE(read_text(none)) << count << ": " << message(1);
    const Refine_Sash_Type& z = Pcr_Body.Sash[0];
    EXPECT_EQ(z.N_Terms, std::stoi(count.substr(count.find(' ')))) << count;
    for (int t = 1; t <= 12; ++t) EXPECT_EQ(z.Terms(1, t), 0) << count << t;
    EXPECT_EQ(trimmed(Job.Atoms(6).Label), "O6") << count;
    fixed_point(none, count);
  }
  // An unknown kind.
  EXPECT_FALSE(read_text(edited(text, "KLJ 12", "abc 12")));
  EXPECT_EQ(message(1), " Error in the type of SASH! allowed types: ylmp or klj !");
}

// Operator counts, Laue classes and a reciprocal cell checked against two
// independent libraries (Debian's python3-gemmi and python3-spglib).
TEST_F(PhaseBody, GroupsAndReciprocalCellAgainstGemmiAndSpglib) {
  {
    std::ofstream py("oracle.py");
    py << "import sys, math\n"
          "try:\n"
          "    import gemmi, spglib\n"
          "except ImportError:\n"
          "    sys.exit(77)\n"
          "for s in ['P 1 21/c 1', 'P n m a', 'F m -3 m', 'R -3 m:H']:\n"
          "    g = gemmi.SpaceGroup(s)\n"
          "    o = g.operations()\n"
          "    trip = [op.triplet() for op in o.sym_ops]\n"
          "    origin = '-x,-y,-z' in trip\n"
          "    reduced = len(o.sym_ops) // (2 if origin else 1)\n"
          "    laue = g.laue_str()\n"
          "    if laue == '-3m':\n"
          "        along_a = any(op.rot[0][0] == 24 and op.rot[1][0] == 0 and op.rot[2][0] == 0 and\n"
          "                      op.rot[0][0] + op.rot[1][1] + op.rot[2][2] == -24 for op in o.sym_ops)\n"
          "        laue = '-3m1' if along_a else '-31m'\n"
          "    hexa = s.startswith('R')\n"
          "    lat = [[5, 0, 0], [-2.5, 2.5 * math.sqrt(3), 0], [0, 0, 8]] if hexa else [[5, 0, 0], [0, 6, 0], [0, 0, 7]]\n"
          "    if s.startswith('F'):\n"
          "        lat = [[5, 0, 0], [0, 5, 0], [0, 0, 5]]\n"
          "    if s.startswith('P 1 21'):\n"
          "        lat = [[5, 0, 0], [0, 6, 0], [-1.2, 0, 7]]\n"
          "    pos = [op.apply_to_xyz([0.1234, 0.2345, 0.3456]) for op in o]\n"
          "    pos = [[x % 1.0 for x in p] for p in pos]\n"
          "    d = spglib.get_symmetry_dataset((lat, pos, [1] * len(pos)), symprec=1e-4)\n"
          "    cen = len(o.cen_ops)\n"
          "    print(s, reduced, laue, len(d['rotations']) // cen // (2 if origin else 1), d['pointgroup'])\n"
          "r = gemmi.UnitCell(5, 5, 8, 90, 90, 120).reciprocal()\n"
          "print('%.9f %.9f' % (r.a * r.a, 2 * r.a * r.b * math.cos(math.radians(r.gamma))))\n";
  }
  const int rc = std::system("/usr/bin/python3 oracle.py > oracle.out 2>&1");
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127)
    GTEST_SKIP() << "python3 gemmi or spglib not present";
  ASSERT_EQ(WEXITSTATUS(rc), 0) << korv::test::read_file("oracle.out");
  const Lines out = korv::test::split_lines(korv::test::read_file("oracle.out"), false);
  ASSERT_EQ(out.size(), 5u);
  const std::vector<std::pair<std::string, std::string>> symbols = {
      {"P 1 21/c 1", "P 1 21/c 1"}, {"P n m a", "P n m a"}, {"F m -3 m", "F m -3 m"}, {"R -3 m:H", "R -3 m"}};
  const std::map<std::string, int> laue_number = {{"2/m", 2}, {"mmm", 3}, {"m-3m", 14}, {"-3m1", 9}, {"-31m", 10}};
  const std::string text = text_of("phase_fluorapatite.pcr");
  for (size_t i = 0; i < symbols.size(); ++i) {
    const std::string& line = out[i];
    std::istringstream in(line.substr(symbols[i].first.size()));
    int reduced = 0, spg_reduced = 0;
    std::string laue, pg;
    in >> reduced >> laue >> spg_reduced >> pg;
    std::string sym = symbols[i].second;
    sym.resize(25, ' ');
    ASSERT_TRUE(read_text(edited(text, "P 63/m                   <--Space group symbol", sym))) << sym;
    EXPECT_EQ(Job.Phases(1).Nsym, reduced) << line;
    EXPECT_EQ(Job.Phases(1).Nsym, spg_reduced) << line;
    ASSERT_EQ(laue_number.count(laue), 1u) << line;
    EXPECT_EQ(Job.Phases(1).Laue, laue_number.at(laue)) << line;
  }
  std::istringstream cell(out[4]);
  double gr11 = 0, two_gr12 = 0;
  cell >> gr11 >> two_gr12;
  ASSERT_TRUE(read_text(edited(text, "   9.371724   9.371724   6.885867  90.000000  90.000000 120.000000",
                               "   5.000000   5.000000   8.000000  90.000000  90.000000 120.000000")));
  EXPECT_NEAR(pp(1, 1).Values(6), gr11, 1e-7);
  EXPECT_NEAR(pp(1, 1).Values(11), two_gr12, 1e-7);  // gamma* = 60: 2 GR12 = 2 a* b* cos 60 = 4/75
  EXPECT_NEAR(gr11, 4.0 / 75.0, 1e-9);
}

TEST_F(PhaseBody, CellLimitsOfTheSearchPutBackBeforeWriting) {
  ASSERT_TRUE(read_text(text_of("phase_multi.pcr"))) << message(1);
  Run_Options_Type& o = Job.Options;
  ASSERT_EQ(o.Limits.size(), 1u);
  // Parameter 1 is the cell length a of phase 1 in pattern 1; the search
  // replaced its limits.
  pp(1, 1).Numbers(6) = 1;
  o.Lower_Limit[0] = 5.0f;
  o.Upper_Limit[0] = 5.3f;
  const std::string w = joined(Control_File_Lines());
  EXPECT_NE(w.find("\n   1      0.0000      1.0000      0.0000   0  Scale1"), std::string::npos) << w;
  EXPECT_FLOAT_EQ(o.Upper_Limit[0], 1.0f);
  // A limited parameter that is no cell parameter keeps the search's limits.
  pp(1, 1).Numbers(6) = 0;
  pp(1, 1).Numbers(1) = 1;
  o.Upper_Limit[0] = 5.3f;
  Restore_Cell_Limits();
  EXPECT_FLOAT_EQ(o.Upper_Limit[0], 5.3f);
}

TEST_F(PhaseBody, DistanceAndBondValenceLines) {
  std::string text = edited(text_of("phase_lamno3.pcr"), "   0   2   0   1   0   0  1.0000", "   0   3   0   1   0   0  1.0000");
  text = edited(text,
                "! Multiple Cell Transformation (origin in old cell)\n! IT convention : (a',b',c') = (a, b, c) . M \n"
                "  1.0  0.0  0.0  0.0000\n  0.0  0.333333  0.0  0.0000\n  0.0  0.0  1.0  0.5000\n",
                "");
  text = edited(text, "   1      1      1      0\n!\n", "   1      1      1      0\n!\n   3.2000  2.9000  bvs\n"
                                                      "   2   1   5.0\nLA+3 MN+3 XX\nO-2\n");
  fixed_point(text, "BVS");
  ASSERT_TRUE(read_text(text)) << message(1);
  const Refine_Phase_Type& ph = Job.Phases(1);
  EXPECT_EQ(ph.Bond_Valence_Calc, "BVS");
  EXPECT_FLOAT_EQ(ph.Max_dst_dist, 3.2f);
  EXPECT_EQ(ph.N_cations, 2);
  EXPECT_EQ(ph.N_anions, 1);
  EXPECT_EQ(ph.Cation_Names(2).str(), "MN+3");
  EXPECT_EQ(ph.Anion_Names(1).str(), "O-2 ");
  EXPECT_FLOAT_EQ(ph.BV_Tolerance, 5.0f);
  // No multiple-cell lines with Jdi 3: the identity.
  EXPECT_FLOAT_EQ(ph.Multi_Cell_Matrix(2, 2), 1.0f);
  const std::string w = joined(Control_File_Lines());
  EXPECT_NE(w.find("\n      3.2000      2.9000        BVS\n"), std::string::npos) << w;
  // Each name in its 4 columns and a blank: "O-2" takes two blanks after it.
  EXPECT_NE(w.find("\nLA+3 MN+3 \nO-2  \n!\n"), std::string::npos) << w;
  // An atom line without comment ends with the two blanks before it
  // ("(...,i5,2x,a)").
  const size_t la = w.find("\nO4 ");
  ASSERT_NE(la, std::string::npos);
  const std::string atom = w.substr(la + 1, w.find('\n', la + 1) - la - 1);
  EXPECT_EQ(atom.substr(atom.size() - 7), "    0  ") << atom;
  // The tables hold 30 names: 20 cations read the 16 of the line, the rest
  // blank; 31 cannot be held.
  const std::string twenty = edited(text, "   2   1   5.0\n", "  20   1   5.0\n");
  ASSERT_TRUE(read_text(twenty)) << message(1);
  EXPECT_EQ(Job.Phases(1).N_cations, 20);
  EXPECT_EQ(Job.Phases(1).Cation_Names(2).str(), "MN+3");
  EXPECT_EQ(Job.Phases(1).Cation_Names(20).str(), "    ");
  // A line of 18 names: 16 are taken, the 17th and 18th stay blank, and the
  // names go back on one line of 16, the anions on the next.
  std::string names;
  for (int i = 1; i <= 18; ++i) names += (i < 10 ? "C" : "D") + std::to_string(i % 10) + "+2 ";
  const std::string eighteen = edited(edited(text, "   2   1   5.0\n", "  18   1   5.0\n"), "LA+3 MN+3 XX\n", names + "\n");
  ASSERT_TRUE(read_text(eighteen)) << message(1);
  EXPECT_EQ(Job.Phases(1).Cation_Names(16).str(), "D6+2");
  EXPECT_EQ(Job.Phases(1).Cation_Names(17).str(), "    ");
  EXPECT_EQ(Job.Phases(1).Cation_Names(18).str(), "    ");
  EXPECT_EQ(Job.Phases(1).Anion_Names(1).str(), "O-2 ");
  const std::string w18 = joined(Control_File_Lines());
  EXPECT_NE(w18.find("\n" + names.substr(0, 16 * 5) + "\nO-2  \n!\n"), std::string::npos) << w18;
  fixed_point(eighteen, "18 cations");
  EXPECT_FALSE(read_text(edited(text, "   2   1   5.0\n", "  31   1   5.0\n")));
  EXPECT_EQ(message(1).substr(0, 44), " Numbers of cations and anions out of 0..30:");
}

TEST_F(PhaseBody, ShubnikovGroupBlock) {
  std::string text = text_of("phase_fluorapatite.pcr");
  const size_t a = text.find("!Atom   Typ"), b = text.find("!-------> Profile");
  text.erase(a, b - a);
  text = edited(text, "   7   0   0 0.0 0.0 1.0   0   0   0", "   0   0   0 0.0 0.0 1.0  10   0   2");
  text = edited(text, "P 63/m                   <--Space group symbol\n",
                "Pn'ma  number: 62.443  <--Magnetic Space Group Symbol\n"
                "Transform to standard: a,b,c;0,0,0\n"
                "Parent Space Group: Pnma  IT_number: 62\n"
                "!Nsym  Cen  N_Clat  N_Ant\n4 2 1 0\n! Centring vectors\n0.5 0.5 0.0\n"
                "SYMM x,y,z,+1\nSYMM -x,-y,z,-1\nSYMM -x,y,-z,-1\nSYMM x,-y,-z,+1\n"
                "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n");
  ASSERT_TRUE(read_text(text)) << message(1) << message(2);
  const Refine_Phase_Type& ph = Job.Phases(1);
  // Listed operators 4, the centre at the origin, one centring: 16 in all.
  EXPECT_TRUE(ph.Shubnikov_Given);
  EXPECT_EQ(ph.N_Sym_Lines, 11);  // the space-group line first, the "Atom" line not stored
  EXPECT_EQ(ph.SpG.Spg_Number, 62);
  EXPECT_EQ(trimmed(ph.SpG.HM_Symbol), "Pnma");
  EXPECT_EQ(ph.SpG.Multiplicity, 16);
  EXPECT_EQ(ph.SpG.Num_Latt, 2);
  EXPECT_EQ(ph.Nsym, 4);
  EXPECT_EQ(ph.Cen, 2);
  EXPECT_FLOAT_EQ(ph.Sym_Factor, 4.0f);  // 2 translations x Cen 2
  EXPECT_EQ(ph.Sym_Factor_Sq, 16);
  // The group itself is held by the phase: the zero translation and the one
  // centring given, no anti-translation, the four listed operators.
  const korv::Magnetic_Space_Group_Type& mg = ph.Pcr.Magnetic_Group.Group;
  EXPECT_EQ(mg.centring_count, 2);
  EXPECT_EQ(mg.anti_translation_count, 0);
  EXPECT_EQ(mg.reduced_op_count, 4);
  const Lines w = Control_File_Lines();
  const std::string stored = "Pn'ma  number: 62.443  <--Magnetic Space Group Symbol";
  bool padded = false;
  for (const auto& l : w) padded = padded || (l.rfind(stored, 0) == 0 && l.size() == 256);
  EXPECT_TRUE(padded);
  fixed_point(text, "Shubnikov");
}

TEST_F(PhaseBody, SymmetryModePhasesFixTheirCoordinates) {
  struct Case {
    std::string name, written;
  };
  const std::string forty = "Phase with a name of forty characters xx";
  const std::vector<Case> cases = {{"Modes", "Modes                          FIX xyz"},
                                   {"Modes VARY xyz", "Modes                          FIX xyz"},
                                   {forty, forty + " FIX xyz"},
                                   {"Modes FIX xyz", "Modes FIX xyz"}};
  for (const auto& c : cases) {
    std::string text = edited(text_of("phase_multi.pcr"), "Profile matching phase of pattern 1 only", c.name);
    text = edited(text, "   0   0   0   2   0   0   0          0.0000", "   0   0   0   6   0   0   0          0.0000");
    // A mode phase without atoms still has its mode blocks.
    text = edited(text, "F m -3 m                 <--Space group symbol\n",
                  "F m -3 m                 <--Space group symbol\nV_MODES    1\n   1  Xx1     GM1+  0 0 1 1\nA_MODES    0\n");
    ASSERT_TRUE(read_text(text)) << c.name << message(1);
    EXPECT_EQ(trimmed(Job.Phases(2).Phase_Name), c.written) << c.name;
  }
}

TEST_F(PhaseBody, SingleCrystalJobTakesTheIntegratedBlockWhateverIrf) {
  ASSERT_TRUE(read_text(text_of("phase_fluorapatite.pcr")));
  Run_Options_Type& o = Job.Options;
  o.Cry = 4;
  o.Nre = 0;
  Pattern_Phase_Type& q = Job.Patterns(1).Phase(1);
  q.Irf = 0;
  q.Npr = 11;  // would ask for the extra width line of a profile block
  q.RMua = 1.0f;
  Job.Phases(1).More = 1;
  Job.Phases(1).N_Domains = 7;
  for (int j = 6; j <= 11; ++j) pp(1, 1).Codes(j) = 0.0f;
  const Lines w = Control_File_Lines();
  const std::string text = joined(w);
  EXPECT_NE(text.find("Scale, Extinction and  Cell Parameters"), std::string::npos);
  EXPECT_NE(text.find("!       Dom 6       Dom 7\n"), std::string::npos);
  EXPECT_EQ(text.find("Ur        Vr"), std::string::npos);
  ASSERT_TRUE(read_body_of(w)) << message(1);
  // The group reads back as written (Irf 0 then becomes 4 at the end of a
  // single-pattern reading with Cry not 0).
  const std::string again = joined(Control_File_Lines());
  EXPECT_EQ(again.substr(again.find("!-------> Scale")), text.substr(text.find("!-------> Scale")));
  EXPECT_EQ(Job.Patterns(1).Phase(1).Irf, 4);
}

// The count of scale factors of an integrated block chooses how many further
// scale lines follow (one for more than 6, 12 and 18); any count reads.
TEST_F(PhaseBody, AnyCountOfScaleFactorsReadsItsScaleLines) {
  struct Case {
    int nsf;
    int further;  // scale lines after the first
  };
  for (const Case& c : {Case{0, 0}, Case{7, 1}, Case{19, 3}, Case{24, 3}, Case{30, 3}, Case{-2, 0}}) {
    ASSERT_TRUE(read_text(text_of("phase_fluorapatite.pcr")));
    Job.Options.Cry = 4;
    Job.Options.Nre = 0;
    Pattern_Phase_Type& q = Job.Patterns(1).Phase(1);
    q.Irf = 4;
    q.RMua = 1.0f;
    Job.Phases(1).Pattern(1).Num_ScaleFact = c.nsf;
    // Sc7..Sc24 at positions 20-34 and 36-38; the cell is not refined.
    for (int j = 20; j <= 38; ++j) pp(1, 1).Values(j) = j == 35 ? 0.0f : 0.5f + 0.01f * static_cast<float>(j);
    for (int j = 6; j <= 11; ++j) pp(1, 1).Codes(j) = 0.0f;
    const Lines w = Control_File_Lines();
    int heads = 0;
    for (const auto& l : w)
      if (l.rfind("!   Sc7 ", 0) == 0 || l.rfind("!   Sc13 ", 0) == 0 || l.rfind("!   Sc19 ", 0) == 0) ++heads;
    EXPECT_EQ(heads, c.further) << c.nsf;
    for (int j = 20; j <= 38; ++j) pp(1, 1).Values(j) = 0.0f;
    ASSERT_TRUE(read_body_of(w)) << c.nsf << ": " << message(1);
    EXPECT_EQ(Job.Phases(1).Pattern(1).Num_ScaleFact, c.nsf);
    // Sc7 (position 20) and Sc18 (position 31) come back from their lines.
    EXPECT_NEAR(pp(1, 1).Values(20), c.further >= 1 ? 0.70f : 0.0f, 1e-4) << c.nsf;
    EXPECT_NEAR(pp(1, 1).Values(31), c.further >= 2 ? 0.81f : 0.0f, 1e-4) << c.nsf;
    EXPECT_NEAR(pp(1, 1).Values(33), c.further >= 3 ? 0.83f : 0.0f, 1e-4) << c.nsf;
  }
}

TEST_F(PhaseBody, UnreadableOperatorStopsWithItsLine) {
  std::string ops = text_of("phase_multi.pcr");
  ops = edited(ops, "   2   0   0   0   1   0   0        100.0000", "   2   0   0   0   3   0   0        100.0000");
  ops = edited(ops,
               "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3\n"
               "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n"
               "  -1   0   0    0.000000   0   1   0    0.500000   0   0  -1    0.500000\n"
               "  -1   0   0    0.000000   0  -1   0    0.000000   0   0  -1    0.000000\n"
               "   1   0   0    0.000000   0  -1   0    0.500000   0   0   1    0.500000\n",
               "SYMM x,y,z\nSYMM -x,y+1/2,-q+1/2\nSYMM -x,-y,-z\nSYMM x,-y+1/2,z+1/2\n");
  EXPECT_FALSE(read_text(ops));
  EXPECT_EQ(korv::FindFMT_Error_Code, 100);
  EXPECT_EQ(message(1).substr(0, 28), " Symmetry error in phase  1:");
  EXPECT_EQ(message(2), " SYMM -x,y+1/2,-q+1/2");
}

// The operator list holds 384 operators: every further one read is shown
// with two warning lines and not listed, and reading goes on.
TEST_F(PhaseBody, OperatorsBeyondTheListAreWarnedAndLeftOut) {
  // Shubnikov form (centring copies listed too) in P 1: 386 identities.
  std::string shub;
  for (int i = 0; i < 386; ++i) shub += "SHUB x,y,z,+1\n";
  std::string magnetic = text_of("phase_lamno3_magnetic.pcr");
  const size_t a = magnetic.find("!Nsym Cen Laue MagMat\n"), b = magnetic.find("!-------> Profile");
  magnetic.replace(a, b - a, "!Nsym Cen Laue MagMat\n 386   1   1   1\n" + shub);
  magnetic = edited(edited(magnetic, "P n m a                  <--", "P 1                      <--"), "  -1   0   3   0",
                    "  -1   0   2   0");
  // A phase without magnetic matrices, operators as rows: the four of
  // P 1 21/c 1 and 382 identities.
  std::string rows = text_of("phase_multi.pcr");
  std::string more;
  for (int i = 0; i < 382; ++i) more += "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n";
  const std::string atoms = "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\nZr1";
  rows = edited(edited(rows, "   4   1   2   0\n", " 386   1   2   0\n"), atoms, more + atoms);
  const Lines warned = {" => Warning!!, symmetry op. are possibly wrong!", " => Please, supply your own symmetry operators",
                        " => Warning!!, symmetry op. are possibly wrong!", " => Please, supply your own symmetry operators"};
  struct Case {
    std::string what, text;
    int nsym, magnetic_listed;
  };
  // Without magnetic matrices the phase keeps the group's four operators.
  for (const Case& c :
       {Case{"Shubnikov operators", magnetic, 384, 384}, Case{"rows without magnetic matrices", rows, 4, 0}}) {
    pane.clear();
    ASSERT_TRUE(read_text(c.text)) << c.what << ": " << message(1) << " | " << message(2);
    EXPECT_EQ(Job.Phases(1).Nsym, c.nsym) << c.what;
    Lines shown;
    for (const auto& l : pane)
      if (l.find("symmetry op") != std::string::npos) shown.push_back(l);
    EXPECT_EQ(shown, warned) << c.what;
    EXPECT_EQ(Job.Phases(1).Pcr.Magnetic_Symmetry.N_Ops, c.magnetic_listed) << c.what;
  }
}

}  // namespace refine_control_file_body_test
