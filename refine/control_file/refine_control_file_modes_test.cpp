// Symmetry-mode blocks: the A_MODES grammar and the lines written for each
// kind of selection, a mode phase read into its amplitude positions and
// written back to a fixed point, literal selections beyond 100 modes, the
// occupational blocks, the magnetic amplitudes of a Jbt -6 phase, the
// Max_Amplitude line and the counts, each met by its lines.
#include "refine_control_file_modes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_control_file_lines.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_messages.h"

namespace refine_control_file_modes_test {

using namespace refine;
namespace io = korv::io;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using korv::trimmed;

std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }
std::string joined(const Lines& l) {
  std::string s;
  for (const auto& x : l) s += x + "\n";
  return s;
}
std::string edited(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The integers of an A_MODES line after its word.
std::vector<int> entries_of(const std::string& line) {
  std::vector<int> v(2000, 0);
  const int n = Read_Free_Ints(std::string_view(line).substr(8), 2000, v.data());
  v.resize(static_cast<size_t>(n));
  return v;
}

TEST(ModeSelection, GrammarOfTheAModesLine) {
  struct Case {
    int n;
    std::vector<int> entries, selection;
  };
  const std::vector<Case> cases = {
      {12, {12}, std::vector<int>(12, 1)},
      {12, {-12}, std::vector<int>(12, 0)},
      {12, {}, std::vector<int>(12, -1)},
      {12, {-3}, std::vector<int>(12, -1)},
      {8, {4, 1, 3, -5, 7}, {1, -1, 1, -1, 0, -1, 1, -1}},
      {6, {1, 0, 1, 1, 0, 0}, {1, 0, 1, 1, 0, 0}},
      {4, {-2, 1, 0, -1}, {-2, 1, 0, -1}},
      {5, {-7}, std::vector<int>(5, -1)},
      {3, {-3}, std::vector<int>(3, 0)},
      // Named modes past the n-th entry: one or two modes none selected.
      {1, {3, -1, -1, -1}, {0}},
      {2, {3, -1, -2, -2}, {0, 0}},
      {2, {3, 2, -1, -1}, {0, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(Mode_Selection_From_Entries(c.n, c.entries), c.selection) << c.n;
}

TEST(ModeSelection, EverySelectionReadsBackFromItsLine) {
  struct Case {
    int n;
    std::vector<int> selection;
    std::string line;  // empty: only the read-back is checked
  };
  std::vector<int> mixed_long(150, -1);
  mixed_long[9] = 1;
  mixed_long[99] = 0;
  mixed_long[149] = 1;
  std::vector<int> literal_long(150);
  for (size_t i = 0; i < literal_long.size(); ++i) literal_long[i] = static_cast<int>(i % 3 == 0);
  const std::vector<Case> cases = {
      {12, std::vector<int>(12, 1), "A_MODES   12       12"},
      {12, std::vector<int>(12, 0), "A_MODES   12      -12"},
      {12, std::vector<int>(12, -1), "A_MODES   12    -3"},
      {6, {1, 0, 1, 1, 0, 0}, "A_MODES    6     1 0 1 1 0 0"},
      {5, {2, 0, 0, 0, 0}, "A_MODES    5     2"},
      {5, {-2, 1, 0, 0, 1}, ""},
      // Two modes both 1: "2" would read as a list of 2 and 0.
      {2, {1, 1}, "A_MODES    2     1 1"},
      // Three modes none refined: -3 would read as "every mode 0".
      {3, {-1, -1, -1}, "A_MODES    3    -4"},
      // One or two modes none selected: -1 and -2 would read as lists.
      {1, {0}, "A_MODES    1        3   -1   -1   -1"},
      {2, {0, 0}, "A_MODES    2        3   -1   -2   -2"},
      // Mixed selections in the counted form, names repeated up to three.
      {8, {1, -1, 1, -1, 0, -1, 1, -1}, "A_MODES    8        4    1    3   -5    7"},
      {6, {-1, -1, 1, -1, -1, -1}, "A_MODES    6        3    3    3    3"},
      // Too few modes for the counted form: the list, read as given.
      {3, {1, -1, -1}, "A_MODES    3        1   -1   -1"},
      {150, mixed_long, ""},
      {150, literal_long, ""},
  };
  for (const auto& c : cases) {
    const std::string line = A_Modes_Line(c.n, c.selection);
    if (!c.line.empty()) {
      EXPECT_EQ(line, c.line) << c.n;
    }
    const std::vector<int> e = entries_of(line);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e[0], c.n);
    EXPECT_EQ(Mode_Selection_From_Entries(c.n, std::vector<int>(e.begin() + 1, e.end())), c.selection)
        << c.n << ": " << line;
  }
}

// Every selection of up to five modes from -1, 0 and 1, and those whose
// first entry is 2 or -2, reads back from the line written for it.
TEST(ModeSelection, EverySmallSelectionReadsBack) {
  for (int n = 1; n <= 5; ++n) {
    int count = 1;
    for (int i = 0; i < n; ++i) count *= 3;
    for (int code = 0; code < count; ++code) {
      std::vector<int> sel(static_cast<size_t>(n));
      for (int i = 0, c = code; i < n; ++i, c /= 3) sel[static_cast<size_t>(i)] = c % 3 - 1;
      for (int first : {sel[0], 2, -2}) {
        sel[0] = first;
        const std::string line = A_Modes_Line(n, sel);
        const std::vector<int> e = entries_of(line);
        ASSERT_FALSE(e.empty()) << line;
        EXPECT_EQ(e[0], n) << line;
        EXPECT_EQ(Mode_Selection_From_Entries(n, std::vector<int>(e.begin() + 1, e.end())), sel) << line;
      }
    }
  }
}

class ModePhase : public ::testing::Test {
 protected:
  fs::path home_;
  Lines pane;
  void SetUp() override {
    home_ = fs::current_path();
    const auto dir = home_ / (std::string("modes_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
    korv::test::write_file("job.dat", "data\n");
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
  static std::string message(int i) { return std::string(trimmed(korv::FindFMT_Messages.txt(i))); }
  static Phase_Pattern_Params& pp() { return Job.Patterns(1).Phase(1).Params; }
  static const Symmetry_Modes_Type& md() { return Job.Phases(1).Modes; }

  // LaMnO3 as a mode phase (Jbt 6) with the mode blocks after its atoms.
  static std::string mode_job(const std::string& blocks) {
    std::string t = korv::test::read_file(fixture("phase_lamno3.pcr"));
    t = edited(t, "   4   2   0 0.0 0.0 1.0   0   0", "   4   2   0 0.0 0.0 1.0   6   0");
    t = edited(t, "! Multiple Cell Transformation", blocks + "! Multiple Cell Transformation");
    return t;
  }
  // LaMnO3 in its Shubnikov group Pn'ma' (Jbt -6) with the given mode
  // blocks in place of its own.
  static std::string magnetic_mode_job(const std::string& blocks) {
    std::string t = korv::test::read_file(fixture("phase_lamno3_shubnikov.pcr"));
    const size_t s = t.find("! Polarisation Vectors");
    return t.replace(s, t.find("!-------> Profile") - s, blocks);
  }
  static std::string magnetic_vectors() {
    return "! Basis Vectors of Magnetic Symmetry Modes for each atom\n"
           "M_MODES    1\n"
           "   1  Mn      mGM4+           1.000000  0.000000  0.000000    1.000000\n";
  }
  static std::string amplitudes(int n, int first_code = 11) {
    std::string s;
    for (int i = 1; i <= n; ++i)
      s += "      A" + std::to_string(i) + "_X5      " + std::to_string(0.125 * (i % 8)) + "  " +
           std::to_string(first_code + 10 * (i - 1)) + ".0\n";
    return s;
  }
  static std::string vectors() {
    return "! Polarisation Vectors of Symmetry Modes for each atom\n"
           "V_MODES    3\n"
           "   1  La1     GM1+            0.100000  0.000000  0.200000    1.000000\n"
           "   2  O3      GM1+            0.000000  0.000000  1.000000    1.000000\n"
           "   3  O4      X5              0.500000  0.500000  0.000000    0.707107\n";
  }
  // From the first written file on (the multi-pattern fixture's first
  // reading keeps items that its written file does not repeat).
  void written_fixed_point(const std::string& text, const std::string& what) {
    ASSERT_TRUE(read_text(text)) << what << ": " << message(1);
    fixed_point(joined(Control_File_Lines()), what);
  }
  void fixed_point(const std::string& text, const std::string& what) {
    ASSERT_TRUE(read_text(text)) << what << ": " << message(1) << " | " << message(2);
    const auto phases = Job.Phases;
    const auto patterns = Job.Patterns;
    const Lines w1 = Control_File_Lines();
    ASSERT_TRUE(read_text(joined(w1))) << what << ": " << message(1) << "\n" << joined(w1);
    EXPECT_TRUE(Job.Phases == phases) << what;
    EXPECT_TRUE(Job.Patterns == patterns) << what;
    EXPECT_EQ(joined(Control_File_Lines()), joined(w1)) << what;
  }
};

TEST_F(ModePhase, AmplitudesFillTheirPositionsAndTheSpecialReflectionsFollow) {
  const std::string text =
      mode_job(vectors() + "! Amplitudes of Symmetry Modes\nA_MODES    8    4 1 3 -5 7\nMAX_AMPLITUDE  0.5\n" +
               amplitudes(8));
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  ASSERT_EQ(md().Vector_Modes.size(), 3u);
  EXPECT_EQ(md().Vector_Modes[2].Atm, "O4    ");
  EXPECT_EQ(md().Vector_Modes[2].Irrep, "X5          ");
  EXPECT_FLOAT_EQ(md().Vector_Modes[2].Coeff, 0.707107f);
  EXPECT_EQ(md().N_amplitudes, 8);
  EXPECT_EQ(md().Mode_Selection, (std::vector<int>{1, -1, 1, -1, 0, -1, 1, -1}));
  EXPECT_TRUE(md().Max_Amplitude_Given);
  EXPECT_FLOAT_EQ(md().Max_Amplitude, 0.5f);
  EXPECT_EQ(Job.Phases(1).Furth, 8);
  EXPECT_EQ(Job.Phases(1).Pcr.Phase_Param_Count, 105);
  // Amplitude i at 97 + i with its label.
  EXPECT_FLOAT_EQ(pp().Values(98), 0.125f);
  EXPECT_FLOAT_EQ(pp().Codes(105), 81.0f);
  EXPECT_EQ(trimmed(Job.Phases(1).Extra_Par_Name(99)), "A2_X5");
  // The special reflection's parameters come after the amplitudes.
  EXPECT_FLOAT_EQ(pp().Values(106), 0.01f);
  const std::string w = joined(Control_File_Lines());
  EXPECT_NE(w.find("! Amplitudes of Symmetry Modes  \nA_MODES    8        4    1    3   -5    7\nMax_Amplitude    0.5000\n"
                   "      A1_X5               0.125000     11.000000\n"),
            std::string::npos)
      << w;
  EXPECT_NE(w.find("V_MODES    3\n! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff\n"
                   "   1  La1     GM1+            0.100000  0.000000  0.200000    1.000000\n"),
            std::string::npos);
  EXPECT_NE(w.find("\n   3  O4      X5              0.500000  0.500000  0.000000    0.707107\n"), std::string::npos);
  fixed_point(text, "mode phase");
}

TEST_F(ModePhase, LiteralSelectionBeyondAHundredModes) {
  std::string sel = "A_MODES  150  ";
  for (int i = 1; i <= 150; ++i) sel += i % 3 == 0 ? " 1" : " 0";
  const std::string text = mode_job(vectors() + sel + "\n" + amplitudes(150));
  ASSERT_TRUE(read_text(text)) << message(1);
  ASSERT_EQ(md().Mode_Selection.size(), 150u);
  EXPECT_EQ(md().Mode_Selection[149], 1);
  EXPECT_EQ(md().Mode_Selection[148], 0);
  // Modes 101 and 102 (past the old hundred entries).
  EXPECT_EQ(md().Mode_Selection[100], 0);
  EXPECT_EQ(md().Mode_Selection[101], 1);
  fixed_point(text, "150 literal");
}

TEST_F(ModePhase, OccupationalModesAndTheirAmplitudes) {
  const std::string occ =
      "O_MODES    2\n   1  La1     GM1+           0.500000\n   2  O4      X5             1.000000\n";
  const std::string text = mode_job(vectors() + occ + "A_MODES    2    2\n" + amplitudes(2) +
                                    "OA_MODES    2\n" + amplitudes(2, 501));
  ASSERT_TRUE(read_text(text)) << message(1);
  ASSERT_EQ(md().Scalar_Modes.size(), 2u);
  EXPECT_FLOAT_EQ(md().Scalar_Modes[0].Occ_funct, 0.5f);
  EXPECT_EQ(md().N_occupational_amplitudes, 2);
  EXPECT_EQ(Job.Phases(1).Furth, 4);
  // Occupational amplitude 2 after the two displacive ones: position 101.
  EXPECT_FLOAT_EQ(pp().Codes(101), 511.0f);
  EXPECT_FLOAT_EQ(pp().Values(101), 0.25f);
  EXPECT_TRUE(md().Occupational_Amplitudes_Refined);
  // A literal "2" for two modes: the selection 2, 0 stands as given.
  EXPECT_EQ(md().Mode_Selection, (std::vector<int>{2, 0}));
  fixed_point(text, "occupational");
  // Functions without an OA_MODES line: the next line goes to the next block.
  const std::string no_oa = mode_job(vectors() + occ + "A_MODES    2    2\n" + amplitudes(2));
  ASSERT_TRUE(read_text(no_oa)) << message(1);
  EXPECT_EQ(md().N_occupational_amplitudes, 0);
  EXPECT_EQ(Job.Phases(1).Furth, 2);
}

TEST_F(ModePhase, MaxAmplitudeLineAndItsDefault) {
  const std::string text = mode_job(vectors() + "A_MODES    1    1\nMax_Amplitude none\n" + amplitudes(1));
  ASSERT_TRUE(read_text(text)) << message(1);
  EXPECT_TRUE(md().Max_Amplitude_Given);
  EXPECT_FLOAT_EQ(md().Max_Amplitude, 2.0f);
  const std::string without = mode_job(vectors() + "A_MODES    1    1\n" + amplitudes(1));
  ASSERT_TRUE(read_text(without)) << message(1);
  EXPECT_FALSE(md().Max_Amplitude_Given);
  EXPECT_FLOAT_EQ(pp().Values(98), 0.125f);
}

TEST_F(ModePhase, PhaseWithoutAtomsWritesItsModeBlocks) {
  std::string t = korv::test::read_file(fixture("phase_multi.pcr"));
  t = edited(t, "   0   0   0   2   0   0   0          0.0000", "   0   0   0   6   0   0   1          0.0000");
  t = edited(t, "F m -3 m                 <--Space group symbol\n",
             "F m -3 m                 <--Space group symbol\n" + vectors() + "A_MODES    1    1\n" + amplitudes(1));
  korv::test::write_file("pat_a.dat", "data\n");
  fs::create_directories("../multi_excluded_data");
  korv::test::write_file("../multi_excluded_data/pat_b.v2.xy", "data\n");
  ASSERT_TRUE(read_text(t)) << message(1);
  EXPECT_EQ(Job.Phases(2).Modes.N_amplitudes, 1);
  EXPECT_NE(joined(Control_File_Lines()).find("A_MODES    1        1\n      A1_X5"), std::string::npos);
  written_fixed_point(t, "Nat 0");
}

// One or two amplitudes, none selected (as an editor sets them): the file
// written reads back to the same selection and then to a fixed point.
TEST_F(ModePhase, NoModeSelectedOfOneOrTwoReadsBack) {
  for (int n : {1, 2}) {
    const std::string text = mode_job(vectors() + "A_MODES    " + std::to_string(n) + "    -3\n" + amplitudes(n));
    ASSERT_TRUE(read_text(text)) << n << ": " << message(1);
    ASSERT_EQ(md().Mode_Selection, std::vector<int>(static_cast<size_t>(n), -1)) << n;
    Job.Phases(1).Modes.Mode_Selection.assign(static_cast<size_t>(n), 0);
    const std::string w = joined(Control_File_Lines());
    ASSERT_TRUE(read_text(w)) << n << ": " << message(1);
    EXPECT_EQ(md().Mode_Selection, std::vector<int>(static_cast<size_t>(n), 0)) << n << "\n" << w;
    fixed_point(w, "no mode selected");
  }
}

// Counts of vector and scalar modes are read as given: more lines than the
// amplitudes the parameter table holds, and a negative scalar count reading
// none.
TEST_F(ModePhase, ModeCountsReadAsGiven) {
  std::string many = "V_MODES 1705\n";
  for (int m = 1; m <= 1705; ++m) many += "   " + std::to_string(m) + "  O3      GM1+            0.000000  0.000000  1.000000    1.000000\n";
  std::string occ = "O_MODES 1704\n";
  for (int m = 1; m <= 1704; ++m) occ += "   " + std::to_string(m) + "  La1     GM1+           0.500000\n";
  const struct {
    const char* what;
    std::string blocks;
    size_t vectors, scalars;
  } cases[] = {
      {"1705 vector modes", many + "A_MODES    2    2\n" + amplitudes(2), 1705, 0},
      {"1704 scalar modes", vectors() + occ + "A_MODES    2    2\n" + amplitudes(2), 3, 1704},
      {"a negative scalar count", vectors() + "O_MODES   -2\nA_MODES    2    2\n" + amplitudes(2), 3, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(read_text(mode_job(c.blocks))) << c.what << ": " << message(1);
    EXPECT_EQ(md().Vector_Modes.size(), c.vectors) << c.what;
    EXPECT_EQ(md().Scalar_Modes.size(), c.scalars) << c.what;
  }
  EXPECT_EQ(trimmed(md().Vector_Modes[2].Atm), "O4");
}

// The M_MODES line is written with the count read, "(a,i4)": a negative
// count reads no vector lines and comes back as it was given.
TEST_F(ModePhase, MagneticModeCountIsWrittenAsRead) {
  const struct {
    const char* count_line;  // as read, and as it must be written
    size_t vectors;
  } cases[] = {
      {"M_MODES    1", 1},
      {"M_MODES    0", 0},
      {"M_MODES   -2", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count_line);
    std::string mv = magnetic_vectors();
    if (c.vectors == 0) mv = mv.substr(0, mv.find("M_MODES")) + c.count_line + "\n";
    const std::string text = magnetic_mode_job(vectors() + mv + "A_MODES    1    1\n" + amplitudes(1) + "MA_MODES    0\n");
    ASSERT_TRUE(read_text(text)) << message(1);
    EXPECT_EQ(md().Magnetic_Modes.size(), c.vectors);
    const std::string w = joined(Control_File_Lines());
    EXPECT_NE(w.find(std::string("for each atom \n") + c.count_line + "\n! Nm  Atm     Irrep               Mx"),
              std::string::npos)
        << w;
    fixed_point(text, c.count_line);
  }
}

// An A_MODES line that ends after its word reads its missing count as 0:
// no amplitudes, no amplitude lines, and the phase's parameters keep their
// positions.
TEST_F(ModePhase, AModesLineWithoutCountHasNoAmplitudes) {
  for (const char* line : {"A_MODES", "A_MODES     ", "A_MODES    0"}) {
    SCOPED_TRACE(std::string("\"") + line + "\"");
    const std::string text = mode_job(vectors() + line + "\n");
    ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
    EXPECT_EQ(md().N_amplitudes, 0);
    EXPECT_TRUE(md().Mode_Selection.empty());
    EXPECT_EQ(Job.Phases(1).Furth, 0);
    EXPECT_EQ(Job.Phases(1).Pcr.Phase_Param_Count, 97);
    // the special reflection's parameters start right after the phase's own
    EXPECT_FLOAT_EQ(pp().Values(98), 0.01f);
    fixed_point(text, line);
  }
}

// Occupational amplitudes take the positions after the displacive ones, so
// the table of 1800 positions (97 of the phase's own) holds 1703 of all
// kinds: the amplitude that would pass it stops the reading, however large
// the count, and a negative count is refused.
TEST_F(ModePhase, OccupationalAmplitudeCountBeyondTheTable) {
  const std::string occ = "O_MODES    1\n   1  La1     GM1+           0.500000\n";
  struct Case {
    const char* what;
    std::string blocks;
    const char* message;
  };
  const std::vector<Case> cases = {
      // 97 + 1704 = 1801
      {"1704 with none displacive", vectors() + occ + "A_MODES    0\nOA_MODES 1704\n" + amplitudes(1704),
       " Too many amplitudes ! Maximum number:   1703"},
      // 97 + 2 + 1702 = 1801: the lines after the 1701st are never read
      {"a count near the int limit", vectors() + occ + "A_MODES    2    2\n" + amplitudes(2) +
       "OA_MODES 2147483647\n" + amplitudes(1701), " Too many amplitudes ! Maximum number:   1703"},
      {"a negative count", vectors() + occ + "A_MODES    2    2\n" + amplitudes(2) + "OA_MODES   -1\n",
       " Number of occupational amplitudes out of range:      -1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(read_text(mode_job(c.blocks)));
    EXPECT_EQ(korv::FindFMT_Error_Code, 100);
    EXPECT_EQ(korv::FindFMT_Messages.nlines, 1);
    EXPECT_EQ(message(1), c.message);
  }
  // 1696 after two displacive ones leave the five positions of the
  // fixture's special reflection at the end of the table.
  const std::string full =
      vectors() + occ + "A_MODES    2    2\n" + amplitudes(2) + "OA_MODES 1696\n" + amplitudes(1696, 501);
  ASSERT_TRUE(read_text(mode_job(full))) << message(1);
  EXPECT_EQ(Job.Phases(1).Furth, 1698);
  EXPECT_EQ(Job.Phases(1).Pcr.Phase_Param_Count, 1795);
  EXPECT_FLOAT_EQ(pp().Codes(1795), 501.0f + 10.0f * 1695);
  EXPECT_FLOAT_EQ(pp().Values(1796), 0.01f);
}

TEST_F(ModePhase, CountsChecked) {
  struct Case {
    const char* what;
    std::string blocks;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no vector", "V_MODES    0\nA_MODES    0\n", " Number of vector modes equal to ZERO !"},
      {"a count that does not read", vectors() + "A_MODES  three\n", "*"},
      {"amplitude lines short", vectors() + "A_MODES    3    3\n" + amplitudes(1) + "not an amplitude\n",
       ""},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(read_text(mode_job(c.blocks))) << c.what;
    if (c.message[0] == '*') {
      // the reader's own message for the item line, not one of this block
      EXPECT_NE(korv::FindFMT_Error_Code, 0) << c.what;
      EXPECT_EQ(message(1), " FindFMT: invalid character in a numeric field !") << c.what;
    } else if (c.message[0] != '\0') {
      EXPECT_EQ(korv::FindFMT_Error_Code, 100) << c.what;
      EXPECT_EQ(message(1), c.message) << c.what;
    } else {
      bool told = false;
      for (int i = 1; i <= korv::FindFMT_Messages.nlines; ++i)
        told = told || message(i) == " Is the number of given amplitudes correct? Reading amplitude #      2";
      EXPECT_TRUE(told) << c.what << ": " << message(1) << " | " << message(2) << " | " << message(3) << " | "
                        << message(4) << " | " << message(5);
    }
  }
}

// A Jbt -6 phase: its magnetic amplitudes take the positions after the
// displacive ones, set the refined flag from value and codeword, and the
// file written reads back to a fixed point.
TEST_F(ModePhase, MagneticAmplitudesFollowTheDisplaciveOnes) {
  const std::string text = magnetic_mode_job(
      vectors() + magnetic_vectors() + "A_MODES    2    2\n" + amplitudes(2) + "MA_MODES    3\nMax_Amplitude 4.5\n" +
      "      M1_GM4          3.870000     31.000000\n"
      "      M2_GM4          0.000000     41.000000\n"
      "      M3_GM4          0.500000      0.000000\n");
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  ASSERT_EQ(md().Magnetic_Modes.size(), 1u);
  EXPECT_EQ(trimmed(md().Magnetic_Modes[0].Irrep), "mGM4+");
  EXPECT_EQ(md().N_magnetic_amplitudes, 3);
  EXPECT_TRUE(md().Max_Magnetic_Amplitude_Given);
  EXPECT_FLOAT_EQ(md().Max_Magnetic_Amplitude, 4.5f);
  EXPECT_FALSE(md().Max_Amplitude_Given);
  // 97 + 2 displacive, then 100, 101, 102
  EXPECT_FLOAT_EQ(pp().Values(100), 3.87f);
  EXPECT_FLOAT_EQ(pp().Codes(101), 41.0f);
  EXPECT_EQ(trimmed(Job.Phases(1).Extra_Par_Name(102)), "M3_GM4");
  EXPECT_EQ(Job.Phases(1).Furth, 5);
  EXPECT_EQ(Job.Phases(1).Pcr.Phase_Param_Count, 102);
  EXPECT_TRUE(md().Magnetic_Amplitudes_Refined);
  const std::string w = joined(Control_File_Lines());
  EXPECT_NE(w.find("! Amplitudes of Magnetic Symmetry Modes  \nMA_MODES    3\nMax_Amplitude    4.5000\n"
                   "      M1_GM4                  3.870000         31.000000\n"),
            std::string::npos)
      << w;
  fixed_point(text, "magnetic modes");
  // Neither amplitude of both value and codeword: not refined.
  const std::string fixed = magnetic_mode_job(vectors() + magnetic_vectors() + "A_MODES    1    1\n" + amplitudes(1) +
                                              "MA_MODES    2\n      M1_GM4   3.87  0.0\n      M2_GM4   0.0  31.0\n");
  ASSERT_TRUE(read_text(fixed)) << message(1);
  EXPECT_FALSE(md().Max_Magnetic_Amplitude_Given);
  EXPECT_FALSE(md().Magnetic_Amplitudes_Refined);
}

// A count is read first and its lines after it: a count past the table
// reads its lines until the amplitude that would pass position 1800 (97 of
// the phase's own, 1703 for the amplitudes of all kinds), or until its list
// ends short, and a huge count of any block sizes nothing before its lines.
TEST_F(ModePhase, CountsMetByTheirLines) {
  const std::string bad = "not an amplitude\n";
  const char* const too_many = " Too many amplitudes ! Maximum number:   1703";
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // the one message line, or the last of the reading's lines
    bool alone;
  };
  const std::vector<Case> cases = {
      // 97 + 1704 = 1801
      {"A_MODES 1704, all its lines", mode_job(vectors() + "A_MODES 1704 1704\n" + amplitudes(1704)), too_many, true},
      {"A_MODES 1704, three lines", mode_job(vectors() + "A_MODES 1704 1704\n" + amplitudes(3) + bad),
       " Is the number of given amplitudes correct? Reading amplitude #      4", false},
      {"A_MODES 2000000000, two lines", mode_job(vectors() + "A_MODES 2000000000\nMax_Amplitude 1.0\n" + amplitudes(2) + bad),
       " Is the number of given amplitudes correct? Reading amplitude #      3", false},
      // 97 + 2 + 1702 = 1801
      {"MA_MODES 1702 after two", magnetic_mode_job(vectors() + magnetic_vectors() + "A_MODES    2    2\n" + amplitudes(2) +
                                  "MA_MODES 1702\n" + amplitudes(1702)), too_many, true},
      {"MA_MODES 2000000000, one line", magnetic_mode_job(vectors() + magnetic_vectors() + "A_MODES    1    1\n" +
                                        amplitudes(1) + "MA_MODES 2000000000\n" + amplitudes(1) + bad),
       " Is the number of given magnetic amplitudes correct? Reading amplitude #      2", false},
      {"MA_MODES negative", magnetic_mode_job(vectors() + magnetic_vectors() + "A_MODES    1    1\n" + amplitudes(1) +
                            "MA_MODES   -1\n"), " Number of magnetic amplitudes out of range:      -1", true},
      {"V_MODES 2000000000, three lines", mode_job(vectors().substr(0, vectors().find("V_MODES")) +
                                          edited(vectors().substr(vectors().find("V_MODES")), "V_MODES    3", "V_MODES 2000000000") + bad),
       " Is the number of given polarisation vectors correct? Reading pol.vec. #      4", false},
      {"M_MODES 2000000000, one line", magnetic_mode_job(vectors() + edited(magnetic_vectors(), "M_MODES    1", "M_MODES 2000000000") + bad),
       " Is the number of given magnetic polarisation vectors correct? Reading mag.vec. #      2", false},
      {"O_MODES 2000000000, two lines", mode_job(vectors() + "O_MODES 2000000000\n   1  La1     GM1+           0.500000\n"
                                                 "   2  O4      X5             1.000000\n" + bad),
       " Is the number of given scalar modes correct? Reading scalar mode: #      3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(read_text(c.text));
    const int n = korv::FindFMT_Messages.nlines;
    ASSERT_GE(n, 1);
    if (c.alone) {
      EXPECT_EQ(korv::FindFMT_Error_Code, 100);
      EXPECT_EQ(n, 1);
      EXPECT_EQ(message(1), c.message);
    } else {
      // the line reader's own error first, then the block's question
      EXPECT_NE(korv::FindFMT_Error_Code, 0);
      EXPECT_NE(korv::FindFMT_Error_Code, 100);
      EXPECT_GE(n, 2);
      EXPECT_EQ(message(n), c.message);
      const std::string m = c.message;
      const size_t at = m.find(" Reading amplitude #");
      // the unnumbered question stands before it where the five lines have room
      if (at != std::string::npos && n >= 2) {
        EXPECT_TRUE(message(n - 1) == m.substr(0, at) || n == 5) << message(n - 1);
      }
    }
  }
}

}  // namespace refine_control_file_modes_test
