// Control-file microstructure lines: every strain class (quartic and
// harmonic forms, general and additional parameters, the axial vector), every
// size model (axis, selective conditions, harmonics, quadratic form) and every
// hkl-shift model, read into their positions, written back to a fixed point,
// and read again after every value and code changed; the quartic term lists
// against the invariants of each Laue group (Stephens, J. Appl. Cryst. 32
// (1999) 281).
#include "refine_control_file_microstructure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_control_file_body.h"
#include "refine_control_file_lines.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_messages.h"

namespace refine_control_file_microstructure_test {

using namespace refine;
namespace io = korv::io;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using korv::trimmed;

std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

// Ends each line with a newline, the last one too, so searches in the result can anchor a line at
// both ends.
std::string joined(const Lines& l) {
  std::string s;
  for (const auto& x : l) s += x + "\n";
  return s;
}

// Replaces the first occurrence only. Text that isn't found is reported as a failure and returned
// unchanged, so a changed fixture file shows up here and not as a puzzling read error later.
std::string edited(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Right-justifies like a Fortran Iw field: i_w(-3, 8) is six blanks and \"-3\". A number wider
// than the field is kept whole; the subtraction is done in int so that it can go negative before
// being limited to 0.
std::string i_w(int v, int w) {
  std::string s = std::to_string(v);
  return std::string(static_cast<size_t>(std::max(0, w - static_cast<int>(s.size()))), ' ') + s;
}

// One value line with its code line in a block: positions first .. first +
// written - 1 stand in the file, the reader's descriptor names `read` items.
struct Block_Line {
  // When read exceeds written, the remaining positions must come back as 0.
  int first, written, read;
};

// Each position gets its own value and code, so a coefficient stored one place off is noticed:
// position 18 has 0.518 and 181, position 19 has 0.519 and 191.
float value_at(int pos) { return 0.5f + 0.001f * static_cast<float>(pos); }
float code_at(int pos) { return 10.0f * static_cast<float>(pos) + 1.0f; }

// The value and code lines of a block, free format.
std::string block_text(const std::vector<Block_Line>& lines) {
  std::string s;
  char buf[32];
  for (const auto& l : lines) {
    std::string v, c;
    for (int i = 0; i < l.written; ++i) {
      // Four decimals hold these values without loss, since value_at steps by 0.001.
      std::snprintf(buf, sizeof buf, " %.4f", static_cast<double>(value_at(l.first + i)));
      v += buf;
      std::snprintf(buf, sizeof buf, " %.2f", static_cast<double>(code_at(l.first + i)));
      c += buf;
    }
    s += v + "\n" + c + "\n";
  }
  return s;
}

// Consecutive lines from first: each line's positions follow the previous
// line's descriptor.
std::vector<Block_Line> run(int first, std::vector<int> written, std::vector<int> read) {
  // Advances by the items read, not by those written: run(18, {5, 1}, {5, 5}) gives lines at 18
  // and 23, and a third line would start at 28. Both vectors must have the same length.
  std::vector<Block_Line> out;
  for (size_t i = 0; i < written.size(); ++i) {
    out.push_back({first, written[i], read[i]});
    first += read[i];
  }
  return out;
}

// The tests fill this by position, as in {0, 9, 0, 0}, so the order of the members is part of its
// use.
struct Selectors {
  int str = 0, strain_model = 0, size_model = 0, mods = 0;
};

// Gives each test a directory of its own and a fresh set of the global job state, then offers the
// cycle of reading, writing and comparing that the tests share. The tests work on the global Job,
// so they can't run side by side in one process.
class Microstructure : public ::testing::Test {
 protected:
  fs::path home_;
  Lines pane;

  void SetUp() override {
    home_ = fs::current_path();
    const auto dir = home_ / (std::string("micro_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removes what an earlier run left, so that no old control file can be picked up.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    korv::set_text(Control_File_Code, "job");
    // The sink captures this fixture; TearDown has to clear it before the object goes away.
    Message_Sink = [this](std::string_view l) { pane.emplace_back(l); };
    Control_File_Hooks = Default_Pcr_Hooks();
    // The hooks for sizing arrays are replaced by empty functions, since these tests read and
    // write the control file and run no refinement.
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
    // The working directory belongs to the whole process, so it is put back for the next test,
    // whose SetUp builds its path from it.
    fs::current_path(home_);
  }
  // Writes the text as job.pcr and reads it into an empty Job. Clearing the job matters: what a
  // test finds afterwards must have come from this text and can't be left from the previous read.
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
  static Refine_Phase_Type& ph() { return Job.Phases(1); }
  struct Model {
    Job_Model_Type job;
    Pcr_Body_State_Type body;
    // Compares the parts of the job that are listed here and the body state. The fourth elements
    // of the axes and the condition counters are part of the phase, so derived values are compared
    // along with the ones read.
    bool operator==(const Model& o) const {
      return job.Options == o.job.Options && job.Patterns == o.job.Patterns && job.Phases == o.job.Phases &&
             job.Atoms == o.job.Atoms && body == o.body;
    }
  };
  // Returns copies, so the snapshot survives the reset of Job in read_text.
  static Model model() { return {Job, Pcr_Body}; }
  // Phases, patterns and atoms: what the phase part of the file holds (the
  // job-wide options keep the run's own items).
  static bool same_phase_part(const Model& a, const Model& b) {
    return a.job.Patterns == b.job.Patterns && a.job.Phases == b.job.Phases && a.job.Atoms == b.job.Atoms;
  }

  // The LaMnO3 job (Npr 7, Sol 1) with the selectors set and the block text
  // after the Shift line.
  static std::string job_text(const Selectors& s, const std::string& block, int npr = 7) {
    std::string t = korv::test::read_file(fixture("phase_lamno3.pcr"));
    // Sets Str and Npr in the phase's line. The replaced text must match the fixture file to the
    // blank, and i_w keeps the columns in place.
    t = edited(t, "   4   2   0 0.0 0.0 1.0   0   0   0   0   0       967.260   0   7   1",
               "   4   2   0 0.0 0.0 1.0   0   0   0" + i_w(s.str, 4) + "   0       967.260   0" + i_w(npr, 4) +
                   "   1");
    // Besides Strain-Model this sets Str1 to Str3 to 0.01, 0.02 and 0.03, values that differ from
    // value_at, so a test can tell whether 18 to 20 came from the scale line or from a class line.
    t = edited(t, "   1.5000       0.00000   0.00000   0.00000   0.00000   0.00000       0",
               "   1.5000       0.00000   0.00000   0.01000   0.02000   0.03000" + i_w(s.strain_model, 8));
    // LorSiz becomes 0.04 for the same reason: it shares position 51 with the size blocks.
    t = edited(t, "   0.150000  -0.300000   0.200000   0.000000   0.050000   0.000000   0.000000    0",
               "   0.150000  -0.300000   0.200000   0.000000   0.050000   0.000000   0.040000" + i_w(s.size_model, 5));
    // The ModS item ends the line of the shifts, and the block goes after the code line that
    // follows it, where read_microstructure_blocks takes over.
    t = edited(t, "   0.00000   0.00000   0.00000       0\n      0.00      0.00      0.00\n",
               "   0.00000   0.00000   0.00000" + i_w(s.mods, 8) + "\n      0.00      0.00      0.00\n" + block);
    return t;
  }

  // New axes (along c*: v.G*.v = 4 g*33) and new condition rows where the
  // selectors bring them.
  static void change_axes_and_conditions(const Selectors& s, int npr) {
    // Element 4 is set by hand to what the next read will compute. With v = (0, 0, 2) the product
    // is 2 * 2 * g*33; leaving the old norm would make the final comparison of the models fail.
    auto along_c = [](korv::Vec<float, 4>& a) {
      a = korv::Vec<float, 4>{{0.0f, 0.0f, 2.0f, 4.0f * pp().Values(8)}};
    };
    if (s.str == 0 && s.strain_model == 7) along_c(ph().Strain_Axis);
    // An axis is changed only where the file holds it. If Str keeps the size lines out of the
    // file, the change would be lost in writing and the models would differ.
    if ((s.size_model == 1 || s.size_model == -1) && (s.str < 2 || s.str == 4)) along_c(ph().Size_Axis);
    if (s.mods == 1 || s.mods == -1) along_c(ph().Shift_Axis);
    if (s.size_model >= -9 && s.size_model <= -2 && (s.str < 2 || s.str == 4)) {
      // The new n1 to n3 are at least 1.0, so no row is without a condition and the count expected
      // after the read is 0.
      ph().Size_Cond_Zero_Count = 0;
      for (int c = 1; c <= -s.size_model; ++c) {
        for (int j = 1; j <= 3; ++j) ph().Size_Hkl_Cond(j, c) = (c + j) % 3 - 1;
        // Steps of 0.25 from 1.0 to 1.75 are exact in binary and in the two decimals of F7.2, so
        // they come back unchanged. The steps of 0.125 and 0.0625 below fit the five decimals of
        // F12.5 in the same way.
        for (int j = 1; j <= 5; ++j) ph().Size_Line_Values(j, c) = 0.25f * static_cast<float>((c + j) % 4) + 1.0f;
        pp().Values(50 + c) = 0.125f * static_cast<float>(c);
        pp().Codes(50 + c) = 10.0f * static_cast<float>(50 + c) + 3.0f;
      }
    }
    // Stops at -10, the largest number of conditions the reader takes, and so also leaves out the
    // class -102.
    if (s.mods <= -2 && s.mods >= -10) {
      for (int c = 1; c <= -s.mods; ++c) {
        for (int j = 1; j <= 5; ++j) ph().Shift_Integers(j, c) = (2 * c + j) % 5 - 2;
        pp().Values(63 + c) = 0.0625f * static_cast<float>(c);
        pp().Codes(63 + c) = 10.0f * static_cast<float>(63 + c) + 7.0f;
      }
    }
    // The same test as the reader's for the Lorentzian line; without that line a new value at 33
    // would not reach the file.
    if (s.strain_model != 0 && npr >= 7) {
      pp().Values(33) = 0.375f;
      pp().Codes(33) = 335.0f;
    }
  }

  // Read the file; the block's positions hold their values and codes and
  // the positions a descriptor names beyond the written items are 0; then
  // read, write, read, write reach the same lines and the same model.
  void check_case(const std::string& what, const Selectors& s, const std::vector<Block_Line>& lines,
                  bool lorentzian, const std::string& before = "", int npr = 7) {
    // The block follows the file's order: axis or condition rows first, then the value and code
    // lines, then the Lorentzian line.
    std::string block = before + block_text(lines);
    if (lorentzian) block += "   0.12500   331.00\n";
    const std::string text = job_text(s, block, npr);
    // A failed ASSERT leaves this function but not the test that called it, so the remaining cases
    // of a table still run; what names the case in each message.
    ASSERT_TRUE(read_text(text)) << what << ": " << message(1) << " | " << message(2);
    if (lorentzian) {
      EXPECT_FLOAT_EQ(pp().Values(33), 0.125f) << what;
      EXPECT_FLOAT_EQ(pp().Codes(33), 331.0f) << what;
    }
    for (const auto& l : lines)
      for (int i = 0; i < l.read; ++i) {
        const int pos = l.first + i;
        // Runs over the items the reader takes. Size-Model 17 writes 51 to 55 and reads 51 to 56,
        // so 56 is expected to be 0.
        const bool given = i < l.written;
        EXPECT_FLOAT_EQ(pp().Values(pos), given ? value_at(pos) : 0.0f) << what << " position " << pos;
        EXPECT_FLOAT_EQ(pp().Codes(pos), given ? code_at(pos) : 0.0f) << what << " position " << pos;
      }
    const Model m0 = model();
    const Lines w1 = Control_File_Lines();
    // The hand-made text may differ in layout from what the program writes, so the first written
    // file is read again, and from there the lines must repeat exactly.
    ASSERT_TRUE(read_text(joined(w1))) << what << ": " << message(1) << " | " << message(2) << "\n" << joined(w1);
    EXPECT_TRUE(same_phase_part(model(), m0)) << what;
    const Lines w2 = Control_File_Lines();
    EXPECT_EQ(joined(w1), joined(w2)) << what;
    // Every value and code of the block changed.
    for (const auto& l : lines)
      for (int i = 0; i < l.written; ++i) {
        // The new values are multiples of 0.125 and the new codes end in 5 instead of 1: position
        // 18 goes from 0.518 and 181 to 0.625 and 185. A writer that put out stale numbers would
        // be caught.
        pp().Values(l.first + i) = 0.25f + 0.125f * static_cast<float>((l.first + i) % 5);
        pp().Codes(l.first + i) = 10.0f * static_cast<float>(l.first + i) + 5.0f;
      }
    change_axes_and_conditions(s, npr);
    // The copy has to be taken before read_text, which clears Job. It holds what the file written
    // next must bring back.
    const Model changed = model();
    const Lines w3 = Control_File_Lines();
    ASSERT_TRUE(read_text(joined(w3))) << what << ": " << message(1);
    for (const auto& l : lines)
      for (int i = 0; i < l.written; ++i) {
        EXPECT_FLOAT_EQ(pp().Values(l.first + i), changed.job.Patterns(1).Phase(1).Params.Values(l.first + i)) << what;
        EXPECT_FLOAT_EQ(pp().Codes(l.first + i), changed.job.Patterns(1).Phase(1).Params.Codes(l.first + i)) << what;
      }
    // The single positions are compared above to give readable failures; this covers everything
    // else the models hold, the axes and condition rows among them.
    EXPECT_TRUE(model() == changed) << what;
    EXPECT_EQ(joined(Control_File_Lines()), joined(w3)) << what;
  }
};

const std::vector<Block_Line> general_size = {{51, 6, 6}};
const std::vector<Block_Line> twelve = {{21, 6, 6}, {27, 6, 6}};

// Appends the second list to a copy of the first, in the order in which the blocks stand in the
// file.
std::vector<Block_Line> operator+(std::vector<Block_Line> a, const std::vector<Block_Line>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Lines of the Laue-class strain blocks: written items and reader's items.
struct Strain_Class {
  int model;
  std::vector<int> quartic_written, quartic_read, harmonic_written, harmonic_read;
};
// The counts are stated here apart from the tables of Strain_Class_Lines, so a wrong count in
// either place shows as a difference. Class 13, for instance, writes two quartic terms and reads
// five items, and has five harmonic terms.
const std::vector<Strain_Class> strain_classes = {
    {-2, {5, 4}, {5, 4}, {5, 4}, {5, 4}},  {1, {5, 5, 5}, {5, 5, 5}, {5, 1}, {5, 5}}, {2, {5, 4}, {5, 4}, {5, 4}, {5, 4}},
    {3, {6}, {6}, {6}, {6}},               {4, {4}, {4}, {4, 4}, {4, 4}},             {5, {4}, {4}, {4, 2}, {4, 4}},
    {6, {4}, {4}, {4, 1}, {4, 4}},         {7, {4}, {4}, {4, 3}, {4, 4}},             {8, {3}, {3}, {4, 1}, {4, 4}},
    {9, {3}, {3}, {4, 3}, {4, 4}},         {10, {3}, {3}, {4, 3}, {4, 4}},            {11, {3}, {3}, {4, 2}, {4, 4}},
    {12, {3}, {3}, {4, 1}, {4, 4}},        {13, {2}, {5}, {5}, {5}},                  {14, {2}, {5}, {4}, {5}}};

// The Lorentzian line after the strain lines (Strain-Model not 0, Npr 7).
std::string with_lorentzian(const std::string& block) { return block + "   0.12500   331.00\n"; }

// Runs each class through the quartic form with and without the size form, and through the
// harmonics: 15 classes by three values of Str.
TEST_F(Microstructure, EveryStrainClassInBothForms) {
  for (const auto& c : strain_classes) {
    for (int str : {1, -1, 4}) {
      const bool harm = str == 4;
      std::vector<Block_Line> lines = run(18, harm ? c.harmonic_written : c.quartic_written,
                                          harm ? c.harmonic_read : c.quartic_read);
      // Str -1 puts the quadratic size form ahead of the class lines, so the list must begin with
      // 51 to 56.
      if (str == -1) lines = general_size + lines;
      const std::string what = "Str " + std::to_string(str) + " Strain-Model " + std::to_string(c.model);
      const std::string text = job_text({str, c.model, 0, 0}, with_lorentzian(block_text(lines)));
      ASSERT_TRUE(read_text(text)) << what << ": " << message(1);
      EXPECT_FLOAT_EQ(pp().Values(33), 0.125f) << what;
      EXPECT_FLOAT_EQ(pp().Codes(33), 331.0f) << what;
      // The scale line's Str1..Str3 are overwritten by the class lines.
      EXPECT_FLOAT_EQ(pp().Values(18), value_at(18)) << what;
      for (const auto& l : lines)
        for (int i = 0; i < l.read; ++i)
          EXPECT_FLOAT_EQ(pp().Values(l.first + i), i < l.written ? value_at(l.first + i) : 0.0f) << what;
      const Lines w1 = Control_File_Lines();
      const Model m0 = model();
      ASSERT_TRUE(read_text(joined(w1))) << what << ": " << message(1) << "\n" << joined(w1);
      EXPECT_TRUE(same_phase_part(model(), m0)) << what;
      EXPECT_EQ(joined(Control_File_Lines()), joined(w1)) << what;
      // The Lorentzian line closes the block.
      EXPECT_NE(joined(w1).find("!  Lorentzian strain coeff.+ code \n       0.12500     331.00000\n"),
                std::string::npos)
          << what;
    }
  }
  // Two layouts in full: the first code line of 2/m with six decimals, and
  // the harmonic 2/m (c unique) with its second comment.
  ASSERT_TRUE(read_text(job_text({1, 2, 0, 0}, with_lorentzian(block_text(run(18, {5, 4}, {5, 4})))))) << message(1);
  // The layouts are compared as text because reading them back would not show a changed column or
  // number of decimals.
  const std::string w = joined(Control_File_Lines());
  EXPECT_NE(w.find("!   S_400         S_040         S_004         S_220         S_202\n"
                   "      0.518000      0.519000      0.520000      0.521000      0.522000\n"
                   "    181.000000    191.000000    201.000000    211.000000    221.000000\n"
                   "!       S_022         S_121         S_301         S_103\n"
                   "      0.523000      0.524000      0.525000      0.526000\n"
                   "        231.00        241.00        251.00        261.00\n"),
            std::string::npos)
      << w;
  ASSERT_TRUE(read_text(job_text({4, -2, 0, 0}, with_lorentzian(block_text(run(18, {5, 4}, {5, 4})))))) << message(1);
  EXPECT_NE(joined(Control_File_Lines()).find("!     Y42+          Y42-         Y44+          Y44-                (Strain)\n"),
            std::string::npos);
}

// Covers the choices outside the class tables: which of the five, the twelve and the size
// parameters a Str brings, and models without a table. The lorentzian flag is true where the model
// is not 0, whatever Str is, since all cases use Npr 7.
TEST_F(Microstructure, StrainLinesOfEachStrAndModel) {
  struct Case {
    const char* what;
    Selectors s;
    std::vector<Block_Line> lines;
    bool lorentzian;
  };
  const std::vector<Case> cases = {
      {"Str 0, five additional", {0, 9, 0, 0}, {{21, 5, 5}}, true},
      {"Str 0, model 12", {0, 12, 0, 0}, {{21, 5, 5}}, true},
      {"Str 1, twelve general", {1, 0, 0, 0}, twelve, false},
      {"Str -1, twelve general", {-1, 0, 0, 0}, twelve, false},
      {"Str 4, twelve general", {4, 0, 0, 0}, twelve, false},
      {"Str 3, size and twelve additional", {3, 0, 0, 0}, general_size + twelve, false},
      {"Str 3 with a model", {3, 5, 0, 0}, general_size + twelve, true},
      {"Str 2, quadratic size", {2, 0, 0, 0}, general_size, false},
      {"Str 0, Size-Model 30", {0, 0, 30, 0}, general_size, false},
      {"Str -1, model -1: size only", {-1, -1, 0, 0}, general_size, true},
      {"Str -1, model 15: size only", {-1, 15, 0, 0}, general_size, true},
      {"Str 1, model 15: no lines", {1, 15, 0, 0}, {}, true},
      {"Str 5: no strain lines", {5, 3, 0, 0}, {}, true},
  };
  for (const auto& c : cases) check_case(c.what, c.s, c.lines, c.lorentzian);
}

// Size-Model 30 and -30 take different paths: 30 reads the quadratic form, -30 one line of six
// size coefficients. The positions are the same, 51 to 56.
TEST_F(Microstructure, EverySizeModel) {
  struct Case {
    int size_model, str;
    std::vector<Block_Line> lines;
  };
  // Harmonics by crystal system: written items and reader's items per line.
  const std::vector<Case> cases = {
      {15, 0, run(51, {6, 3}, {6, 3})}, {16, 0, run(51, {6, 1}, {6, 3})}, {17, 0, run(51, {5}, {6})},
      {18, 0, run(51, {6}, {6})},       {19, 0, run(51, {6}, {6})},       {20, 0, run(51, {5}, {6})},
      {21, 0, run(51, {6, 2}, {6, 3})}, {22, 0, run(51, {6}, {6})},       {-17, 0, run(51, {5}, {6})},
      {-21, 1, run(51, {6, 2}, {6, 3})}, {-15, 4, run(51, {6, 3}, {6, 3})},
      // Beyond the harmonic classes: one line of six the reader expects.
      {23, 0, run(51, {6}, {6})},       {-23, 0, run(51, {6}, {6})},      {-30, 0, run(51, {6}, {6})},
      {40, -1, run(51, {6}, {6})},
      // Str 2 and 3: no size lines of the model, the quadratic form only.
      {15, 2, general_size},            {-5, 3, general_size + twelve},   {30, 0, general_size}};
  for (const auto& c : cases) {
    const std::string what = "Size-Model " + std::to_string(c.size_model) + " Str " + std::to_string(c.str);
    std::vector<Block_Line> lines = c.lines;
    // Str 1, -1 and 4 with Strain-Model 0 go on to the twelve general parameters after the size
    // lines, so these must be in the text.
    if (c.str == 1 || c.str == -1 || c.str == 4) lines = lines + twelve;
    check_case(what, {c.str, 0, c.size_model, 0}, lines, false);
  }
  // Str 2 with harmonics asked: the written file has none and reads back.
  ASSERT_TRUE(read_text(job_text({2, 0, 15, 0}, block_text(general_size))));
  const std::string w = joined(Control_File_Lines());
  EXPECT_EQ(w.find("!   Y00        Y20         Y22+"), std::string::npos);
  EXPECT_NE(w.find("! Generalised size parameters (quadratic form): \n"
                   "!      h2           k2           l2          2hk          2hl          2kl\n"
                   "  0.55100      0.55200      0.55300      0.55400      0.55500      0.55600    \n"),
            std::string::npos)
      << w;
}

TEST_F(Microstructure, PlateletAxisAndSelectiveSizeBroadening) {
  for (int sm : {1, -1}) {
    // The words after the three numbers stand for the label that the writer puts there and must
    // not disturb the read.
    ASSERT_TRUE(read_text(job_text({0, 0, sm, 0}, "  0.0000  0.0000  1.0000 anything here\n"))) << message(1);
    EXPECT_FLOAT_EQ(ph().Size_Axis(3), 1.0f);
    // v.G*.v of [001]* is 1/c^2.
    EXPECT_NEAR(ph().Size_Axis(4), 1.0 / (5.53544 * 5.53544), 1e-6);
    const std::string w = joined(Control_File_Lines());
    EXPECT_NE(w.find("\n  0.0000  0.0000  1.0000             Platelet-Needle vector (Size)\n"), std::string::npos) << w;
    check_case("platelet", {0, 0, sm, 0}, {}, false, "  0.0000  0.0000  1.0000\n");
  }
  // Three conditions, the second without an index condition (n1 = n2 = n3 = 0).
  const std::string conditions =
      "  1  0  0       1.00   0.00   0.00   2.00   0.00     0.20000   511.000\n"
      "  0  0  0       0.00   0.00   0.00   0.00   0.00     0.30000   521.000\n"
      "  0  2  3       0.00   1.00   1.00   2.00   1.00     0.40000   531.000\n";
  ASSERT_TRUE(read_text(job_text({0, 0, -3, 0}, conditions))) << message(1);
  EXPECT_EQ(ph().N_Size_Lines, 3);
  // The second row of the conditions has n1 = n2 = n3 = 0 and is the one counted; its value and
  // code are stored all the same, at 52.
  EXPECT_EQ(ph().Size_Cond_Zero_Count, 1);
  EXPECT_EQ(ph().Size_Hkl_Cond(2, 3), 2);
  EXPECT_FLOAT_EQ(ph().Size_Line_Values(4, 1), 2.0f);
  EXPECT_FLOAT_EQ(pp().Values(51), 0.2f);
  EXPECT_FLOAT_EQ(pp().Values(53), 0.4f);
  EXPECT_FLOAT_EQ(pp().Codes(52), 521.0f);
  const std::string w = joined(Control_File_Lines());
  // The conditions were typed in the writer's own columns, so they must come back character for
  // character under the two comment lines.
  EXPECT_NE(w.find("! Selective Size-Broadening:\n"
                   "! hkl cond.      (n1.h + n2.k + n3.l=n n4 +/- n5)   Size-par      Code\n" +
                   conditions),
            std::string::npos)
      << w;
  check_case("selective", {0, 0, -3, 0}, {}, false, conditions);
}

TEST_F(Microstructure, EveryShiftModel) {
  struct Case {
    int mods;
    std::vector<int> quadratic, quartic;
  };
  const std::vector<Case> cases = {{101, {6}, {5, 5, 5}}, {102, {4}, {5, 4}}, {-102, {4}, {5, 4}}, {103, {3}, {6}},
                                   {104, {2}, {4}},       {105, {2}, {4}},    {106, {2}, {4}},     {107, {2}, {4}},
                                   {108, {2}, {3}},       {109, {2}, {3}},    {110, {2}, {3}},     {111, {2}, {3}},
                                   {112, {2}, {3}},       {113, {1}, {2}},    {114, {1}, {2}}};
  // The quadratic and quartic lines are two separate runs because the quartic terms start at 70 in
  // every class. Class 113 writes one term at 64 and two at 70; a single run would place them at
  // 65.
  for (const auto& c : cases)
    check_case("ModS " + std::to_string(c.mods), {0, 0, 0, c.mods},
               run(64, c.quadratic, c.quadratic) + run(70, c.quartic, c.quartic), false);
  // Models without lines.
  for (int mods : {0, 2, 50, 100, 115}) check_case("ModS " + std::to_string(mods), {0, 0, 0, mods}, {}, false);
  // The axis of the cosine and sine shifts.
  for (int mods : {1, -1}) check_case("shift axis", {0, 0, 0, mods}, {}, false, "  1.0000  0.0000  0.0000 text\n");
  ASSERT_TRUE(read_text(job_text({0, 0, 0, 1}, "  1.0000  0.0000  0.0000\n")));
  EXPECT_NE(joined(Control_File_Lines()).find("\n  1.0000  0.0000  0.0000             Shift-cos(1) or Shift-sin(-1) axis\n"),
            std::string::npos);
  // The squared length of [100]* is 1/a^2, about 0.0304 for a = 5.7327, and it is there after the
  // read without being in the file.
  EXPECT_NEAR(ph().Shift_Axis(4), 1.0 / (5.7327 * 5.7327), 1e-6);
}

TEST_F(Microstructure, ShiftConditionsUpToTen) {
  std::string ten;
  // Builds ten rows in the writer's columns. Row 10 has the value 0.00100 and the code 731, which
  // belong to position 73; the digits come from 10000 + c with the leading 1 dropped, which keeps
  // the zeros.
  for (int c = 1; c <= 10; ++c)
    ten += "             " + i_w(c % 3, 7) + i_w(1, 7) + i_w(0, 7) + i_w(2, 7) + i_w(c % 2, 7) + "     0." +
           std::to_string(10000 + c).substr(1) + "0" + i_w(630 + 10 * c + 1, 6) + ".000\n";
  ASSERT_TRUE(read_text(job_text({0, 0, 0, -10}, ten))) << message(1);
  EXPECT_EQ(ph().Shift_Integers(1, 4), 1);
  EXPECT_EQ(ph().Shift_Integers(4, 10), 2);
  EXPECT_FLOAT_EQ(pp().Values(64), 0.0001f);
  EXPECT_FLOAT_EQ(pp().Values(73), 0.001f);
  EXPECT_FLOAT_EQ(pp().Codes(73), 731.0f);
  const std::string w = joined(Control_File_Lines());
  EXPECT_NE(w.find("! Shift integers (n1.h + n2.k + n3.l = n4.n + n5)   Shift-par    Code \n" + ten), std::string::npos)
      << w;
  check_case("ten conditions", {0, 0, 0, -10}, {}, false, ten);
  // Three conditions fill 64 .. 66.
  const std::string three = ten.substr(0, 3 * (ten.find('\n') + 1));
  ASSERT_TRUE(read_text(job_text({0, 0, 0, -3}, three)));
  EXPECT_FLOAT_EQ(pp().Values(66), 0.0003f);
  // More than ten, and -101 (not a class), fail before any line is read.
  for (int mods : {-11, -101}) {
    // Twenty rows are supplied, so for -11 the failure can't come from the file running out of
    // conditions. The single message then shows that the reader stopped at the limit.
    EXPECT_FALSE(read_text(job_text({0, 0, 0, mods}, ten + ten)));
    EXPECT_EQ(korv::FindFMT_Error_Code, 100);
    EXPECT_EQ(korv::FindFMT_Messages.nlines, 1);
    EXPECT_EQ(korv::FindFMT_Messages.txt(1).substr(0, 28), " Too many shift conditions! ");
  }
}

TEST_F(Microstructure, AxialVectorAndTheLorentzianLine) {
  // Str 0, Strain-Model 7: the axis, no additional parameters.
  ASSERT_TRUE(read_text(job_text({0, 7, 0, 0}, "  1.0000  1.0000  0.0000 ignored\n   0.12500   331.00\n")));
  // The cell is orthorhombic here, so the mixed term 2xy g*12 is 0 and the two squares remain.
  EXPECT_FLOAT_EQ(ph().Strain_Axis(2), 1.0f);
  // [110]*: a*^2 + b*^2.
  EXPECT_NEAR(ph().Strain_Axis(4), 1.0 / (5.7327 * 5.7327) + 1.0 / (7.67381 * 7.67381), 1e-6);
  EXPECT_NE(joined(Control_File_Lines()).find("\n  1.0000  1.0000  0.0000             Axial vector for microstrains\n"),
            std::string::npos);
  check_case("axial", {0, 7, 0, 0}, {}, true, "  1.0000  1.0000  0.0000\n");
  // Npr 5 with a model: no Lorentzian line.
  check_case("Npr 5", {1, 5, 0, 0}, run(18, {4}, {4}), false, "", 5);
  // Strain-Model 0 with Str 1 and Npr 7: no Lorentzian line is written.
  ASSERT_TRUE(read_text(job_text({1, 0, 0, 0}, block_text(twelve))));
  EXPECT_EQ(joined(Control_File_Lines()).find("Lorentzian"), std::string::npos);
}

// Picks cases whose blocks do not touch 18 to 20, so the scale line alone carries Str1 to Str3.
// The values are checked after a second read, from the file the program wrote: a writer that left
// them out of the scale line would lose them.
TEST_F(Microstructure, StrOneToThreeKeptWhereNoLineGivesThemAgain) {
  for (const Selectors& s : {Selectors{2, 0, 0, 0}, Selectors{4, 0, 0, 0}, Selectors{1, 15, 0, 0}}) {
    // Str 2 needs the size form, Str 4 the twelve parameters, and Str 1 with model 15 has no lines
    // before the Lorentzian one.
    std::string block = block_text(s.str == 2 ? general_size : s.str == 4 ? twelve : std::vector<Block_Line>{});
    if (s.strain_model != 0) block += "   0.12500   331.00\n";
    ASSERT_TRUE(read_text(job_text(s, block))) << message(1);
    ASSERT_TRUE(read_text(joined(Control_File_Lines()))) << message(1);
    EXPECT_FLOAT_EQ(pp().Values(18), 0.01f) << s.str;
    EXPECT_FLOAT_EQ(pp().Values(20), 0.03f) << s.str;
  }
  // LorSiz with a model whose lines are not read (Str 5).
  ASSERT_TRUE(read_text(job_text({5, 0, 17, 0}, "")));
  ASSERT_TRUE(read_text(joined(Control_File_Lines())));
  // Str 5 does not read the harmonics of Size-Model 17, so 51 must still hold the 0.04 given by
  // job_text.
  EXPECT_FLOAT_EQ(pp().Values(51), 0.04f);
}

// Quartic forms in h, k, l invariant under a Laue group: the trace of the
// group's average on the 15 monomials h^a k^b l^c, a + b + c = 4.
using M3 = std::array<std::array<int, 3>, 3>;
// Plain matrix product a * b; the result starts from zeros because the loops add to it.
M3 mul(const M3& a, const M3& b) {
  M3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}
// Builds the group from its generators by multiplying each element found so far by each generator
// until a full pass adds nothing. It starts from the identity: {inv} gives two elements, {two_z,
// inv} four. It ends only if the generators give a finite group.
std::vector<M3> closure(std::vector<M3> gens) {
  std::vector<M3> g = {M3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  for (bool grown = true; grown;) {
    grown = false;
    // The list grows while it is walked, so elements are reached by index; an iterator or a
    // reference into g could be invalid after push_back.
    for (size_t i = 0; i < g.size(); ++i)
      for (const M3& s : gens) {
        const M3 p = mul(g[i], s);
        if (std::find(g.begin(), g.end(), p) == g.end()) {
          g.push_back(p);
          grown = true;
        }
      }
  }
  return g;
}
// Coefficient of the monomial itself in its image under g.
int diagonal_trace(const M3& g) {
  // Sums, over the 15 monomials, the coefficient with which each appears in its own image. For
  // two_z a monomial keeps its sign if a + b is even and changes it if odd: 9 keep it and 6 change
  // it, so the trace is 3.
  int t = 0;
  for (int a = 0; a <= 4; ++a)
    for (int b = 0; a + b <= 4; ++b) {
      const int e[3] = {a, b, 4 - a - b};
      // Writes the monomial as four factors: h^2 k l becomes the indices 0, 0, 1, 2.
      int idx[4], n = 0;
      for (int v = 0; v < 3; ++v)
        for (int r = 0; r < e[v]; ++r) idx[n++] = v;
      // Each factor turns into a sum of three terms, so the expanded product has 3^4 = 81 terms.
      // The base-3 digits of m choose one term per factor.
      for (int m = 0; m < 81; ++m) {
        int ms[4] = {m % 3, m / 3 % 3, m / 9 % 3, m / 27}, cnt[3] = {0, 0, 0}, prod = 1;
        for (int j = 0; j < 4; ++j) {
          ++cnt[ms[j]];
          prod *= g[idx[j]][ms[j]];
        }
        // Only the choices that give back the same powers of h, k and l belong to the diagonal;
        // the others belong to other monomials.
        if (cnt[0] == e[0] && cnt[1] == e[1] && cnt[2] == e[2]) t += prod;
      }
    }
  return t;
}
// The average of the traces over a finite group is the number of independent invariant forms. For
// {two_z, inv} the traces are 15, 15, 3 and 3, and 36 / 4 = 9, the five and four terms of class
// -2.
int invariant_quartics(const std::vector<M3>& gens) {
  const std::vector<M3> g = closure(gens);
  int sum = 0;
  for (const M3& x : g) sum += diagonal_trace(x);
  // The sum must divide evenly. A remainder would mean that closure did not return a whole group
  // or that a trace is wrong.
  EXPECT_EQ(sum % static_cast<int>(g.size()), 0);
  return sum / static_cast<int>(g.size());
}

TEST(StrainTerms, QuarticTermsOfEachLaueClassAgainstTheGroupInvariants) {
  // The matrices act on the indices h, k and l. Those marked hex use hexagonal axes and have two
  // entries in a row; the others only permute the indices or change signs.
  const M3 inv{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  const M3 two_y{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, two_z{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  const M3 two_x{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, four_z{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  const M3 three_111{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, two_110{{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}};
  const M3 three_hex{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, six_hex{{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  const M3 two_100_hex{{{1, -1, 0}, {0, -1, 0}, {0, 0, -1}}};
  struct Case {
    int model;
    std::vector<M3> generators;
  };
  // Generators of the point groups, International Tables Vol. A, Table
  // 10.1.2.2 (hexagonal axes for 6/m and 6/mmm).  Stephens (1999), Table 1,
  // gives the same number of terms for these classes.
  const std::vector<Case> cases = {{1, {inv}},
                                   {2, {two_y, inv}},
                                   {-2, {two_z, inv}},
                                   {3, {two_z, two_y, inv}},
                                   {5, {four_z, two_x, inv}},
                                   {7, {three_111, two_110, inv}},
                                   {11, {six_hex, inv}},
                                   {12, {six_hex, two_100_hex, inv}},
                                   {13, {two_z, two_y, three_111, inv}},
                                   {14, {four_z, three_111, inv}}};
  for (const auto& c : cases) {
    int terms = 0;
    std::set<std::string> names;
    for (const Pcr_Value_Line& l : Strain_Class_Lines(1, c.model)) {
      // Counts the terms written, not the items read, since class 13 reads five items for two
      // terms.
      terms += l.Count;
      const std::string comment(l.Comment);
      // Takes the three digits after each \"S_\" in the comment as the powers of h, k and l, so
      // S_220 is h^2 k^2; they must add up to 4.
      for (size_t at = comment.find("S_"); at != std::string::npos; at = comment.find("S_", at + 1)) {
        const std::string e = comment.substr(at + 2, 3);
        EXPECT_EQ((e[0] - '0') + (e[1] - '0') + (e[2] - '0'), 4) << c.model << " " << e;
        names.insert(e);
      }
    }
    EXPECT_EQ(terms, invariant_quartics(c.generators)) << "Laue class " << c.model;
    // The set drops repeated names, so equal sizes mean that the comment names as many different
    // terms as the line has values.
    EXPECT_EQ(static_cast<int>(names.size()), terms) << "Laue class " << c.model;
  }
  // The file's forms of 4/m and of the trigonal classes keep fewer terms
  // than their groups allow (S_310 of 4/m; the l times cubic terms of -3).
  EXPECT_EQ(invariant_quartics({four_z, inv}), 5);
  // The group allows five terms, while the table of classes 6 and 7 has four and that of class 8
  // has three. These classes are therefore not in the list above, and the count is fixed here.
  EXPECT_EQ(invariant_quartics({three_hex, inv}), 5);
  EXPECT_EQ(invariant_quartics({three_hex, two_100_hex, inv}), 4);
}


}  // namespace refine_control_file_microstructure_test
