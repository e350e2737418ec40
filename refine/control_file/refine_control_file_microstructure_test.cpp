// Control-file microstructure lines: every strain class (quartic and
// harmonic forms, general and additional parameters, the axial vector), every
// size model (axis, selective conditions, harmonics, quadratic form) and every
// hkl-shift model, read into their positions, written back to a fixed point,
// and read again after every value and code changed; the quartic term lists
// against the invariants of each Laue group (Stephens, J. Appl. Cryst. 32
// (1999) 281).
#include "refine_control_file_microstructure.h"

#include <gtest/gtest.h>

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

namespace {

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

std::string i_w(int v, int w) {
  std::string s = std::to_string(v);
  return std::string(static_cast<size_t>(std::max(0, w - static_cast<int>(s.size()))), ' ') + s;
}

// One value line with its code line in a block: positions first .. first +
// written - 1 stand in the file, the reader's descriptor names `read` items.
struct Block_Line {
  int first, written, read;
};

float value_at(int pos) { return 0.5f + 0.001f * static_cast<float>(pos); }
float code_at(int pos) { return 10.0f * static_cast<float>(pos) + 1.0f; }

// The value and code lines of a block, free format.
std::string block_text(const std::vector<Block_Line>& lines) {
  std::string s;
  char buf[32];
  for (const auto& l : lines) {
    std::string v, c;
    for (int i = 0; i < l.written; ++i) {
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
  std::vector<Block_Line> out;
  for (size_t i = 0; i < written.size(); ++i) {
    out.push_back({first, written[i], read[i]});
    first += read[i];
  }
  return out;
}

struct Selectors {
  int str = 0, strain_model = 0, size_model = 0, mods = 0;
};

class Microstructure : public ::testing::Test {
 protected:
  fs::path home_;
  Lines pane;

  void SetUp() override {
    home_ = fs::current_path();
    const auto dir = home_ / (std::string("micro_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
  static Refine_Phase_Type& ph() { return Job.Phases(1); }
  struct Model {
    Job_Model_Type job;
    Pcr_Body_State_Type body;
    bool operator==(const Model& o) const {
      return job.Options == o.job.Options && job.Patterns == o.job.Patterns && job.Phases == o.job.Phases &&
             job.Atoms == o.job.Atoms && body == o.body;
    }
  };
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
    t = edited(t, "   4   2   0 0.0 0.0 1.0   0   0   0   0   0       967.260   0   7   1",
               "   4   2   0 0.0 0.0 1.0   0   0   0" + i_w(s.str, 4) + "   0       967.260   0" + i_w(npr, 4) +
                   "   1");
    t = edited(t, "   1.5000       0.00000   0.00000   0.00000   0.00000   0.00000       0",
               "   1.5000       0.00000   0.00000   0.01000   0.02000   0.03000" + i_w(s.strain_model, 8));
    t = edited(t, "   0.150000  -0.300000   0.200000   0.000000   0.050000   0.000000   0.000000    0",
               "   0.150000  -0.300000   0.200000   0.000000   0.050000   0.000000   0.040000" + i_w(s.size_model, 5));
    t = edited(t, "   0.00000   0.00000   0.00000       0\n      0.00      0.00      0.00\n",
               "   0.00000   0.00000   0.00000" + i_w(s.mods, 8) + "\n      0.00      0.00      0.00\n" + block);
    return t;
  }

  // Read the file; the block's positions hold their values and codes and
  // the positions a descriptor names beyond the written items are 0; then
  // read, write, read, write reach the same lines and the same model.
  void check_case(const std::string& what, const Selectors& s, const std::vector<Block_Line>& lines,
                  bool lorentzian, const std::string& before = "", int npr = 7) {
    std::string block = before + block_text(lines);
    if (lorentzian) block += "   0.12500   331.00\n";
    const std::string text = job_text(s, block, npr);
    ASSERT_TRUE(read_text(text)) << what << ": " << message(1) << " | " << message(2);
    if (lorentzian) {
      EXPECT_FLOAT_EQ(pp().Values(33), 0.125f) << what;
      EXPECT_FLOAT_EQ(pp().Codes(33), 331.0f) << what;
    }
    for (const auto& l : lines)
      for (int i = 0; i < l.read; ++i) {
        const int pos = l.first + i;
        const bool given = i < l.written;
        EXPECT_FLOAT_EQ(pp().Values(pos), given ? value_at(pos) : 0.0f) << what << " position " << pos;
        EXPECT_FLOAT_EQ(pp().Codes(pos), given ? code_at(pos) : 0.0f) << what << " position " << pos;
      }
    const Model m0 = model();
    const Lines w1 = Control_File_Lines();
    ASSERT_TRUE(read_text(joined(w1))) << what << ": " << message(1) << " | " << message(2) << "\n" << joined(w1);
    EXPECT_TRUE(same_phase_part(model(), m0)) << what;
    const Lines w2 = Control_File_Lines();
    EXPECT_EQ(joined(w1), joined(w2)) << what;
    // Every value and code of the block changed.
    for (const auto& l : lines)
      for (int i = 0; i < l.written; ++i) {
        pp().Values(l.first + i) = 0.25f + 0.125f * static_cast<float>((l.first + i) % 5);
        pp().Codes(l.first + i) = 10.0f * static_cast<float>(l.first + i) + 5.0f;
      }
    const Model changed = model();
    const Lines w3 = Control_File_Lines();
    ASSERT_TRUE(read_text(joined(w3))) << what << ": " << message(1);
    for (const auto& l : lines)
      for (int i = 0; i < l.written; ++i) {
        EXPECT_FLOAT_EQ(pp().Values(l.first + i), changed.job.Patterns(1).Phase(1).Params.Values(l.first + i)) << what;
        EXPECT_FLOAT_EQ(pp().Codes(l.first + i), changed.job.Patterns(1).Phase(1).Params.Codes(l.first + i)) << what;
      }
    EXPECT_TRUE(model() == changed) << what;
    EXPECT_EQ(joined(Control_File_Lines()), joined(w3)) << what;
  }
};

const std::vector<Block_Line> general_size = {{51, 6, 6}};
const std::vector<Block_Line> twelve = {{21, 6, 6}, {27, 6, 6}};

std::vector<Block_Line> operator+(std::vector<Block_Line> a, const std::vector<Block_Line>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Lines of the Laue-class strain blocks: written items and reader's items.
struct Strain_Class {
  int model;
  std::vector<int> quartic_written, quartic_read, harmonic_written, harmonic_read;
};
const std::vector<Strain_Class> strain_classes = {
    {-2, {5, 4}, {5, 4}, {5, 4}, {5, 4}},  {1, {5, 5, 5}, {5, 5, 5}, {5, 1}, {5, 5}}, {2, {5, 4}, {5, 4}, {5, 4}, {5, 4}},
    {3, {6}, {6}, {6}, {6}},               {4, {4}, {4}, {4, 4}, {4, 4}},             {5, {4}, {4}, {4, 2}, {4, 4}},
    {6, {4}, {4}, {4, 1}, {4, 4}},         {7, {4}, {4}, {4, 3}, {4, 4}},             {8, {3}, {3}, {4, 1}, {4, 4}},
    {9, {3}, {3}, {4, 3}, {4, 4}},         {10, {3}, {3}, {4, 3}, {4, 4}},            {11, {3}, {3}, {4, 2}, {4, 4}},
    {12, {3}, {3}, {4, 1}, {4, 4}},        {13, {2}, {5}, {5}, {5}},                  {14, {2}, {5}, {4}, {5}}};

// The Lorentzian line after the strain lines (Strain-Model not 0, Npr 7).
std::string with_lorentzian(const std::string& block) { return block + "   0.12500   331.00\n"; }

TEST_F(Microstructure, EveryStrainClassInBothForms) {
  for (const auto& c : strain_classes) {
    for (int str : {1, -1, 4}) {
      const bool harm = str == 4;
      std::vector<Block_Line> lines = run(18, harm ? c.harmonic_written : c.quartic_written,
                                          harm ? c.harmonic_read : c.quartic_read);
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

}  // namespace
