// Laue and single-crystal pattern block: the set line and its headings,
// intensity-file names, every spectrum model, both absorption models, the
// detector efficiency, the keyword switches of VARY and FIX, the count
// checks and the missing-file messages; round trips of each layout.
#include "refine_control_file_laue.h"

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

namespace refine_control_file_laue_test {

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

class LaueBlock : public ::testing::Test {
 protected:
  fs::path home_;
  Lines pane;
  void SetUp() override {
    home_ = fs::current_path();
    const auto dir = home_ / (std::string("laue_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    korv::set_text(Control_File_Code, "job");
    Message_Sink = [this](std::string_view l) { pane.emplace_back(l); };
    Control_File_Hooks = Default_Pcr_Hooks();
    // The global section alone.
    Control_File_Hooks.Read_Control_File_Body = [] {};
    Control_File_Hooks.Write_Control_File_Body = [](Lines&) {};
    Control_File_Hooks.Size_Run_Arrays = [] {};
    Control_File_Hooks.Allocate_SA_Pattern = [] {};
    Pcr_State = Pcr_State_Type{};
    Sequential_Mode = 0;
    Multi_Pattern_Job = false;
    Job = Job_Model_Type{};
    Clear_Run_Error();
    for (const char* f : {"job.dat", "crystal_a.int", "crystal_b.int", "flux.his"}) korv::test::write_file(f, "data\n");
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
  static Refine_Pattern_Type& pat() { return Job.Patterns(1); }
  // Read, write, read, write: the same lines and the same pattern.
  void fixed_point(const std::string& text, const std::string& what) {
    ASSERT_TRUE(read_text(text)) << what << ": " << message(1);
    const Refine_Pattern_Type first = pat();
    const Lines w1 = Control_File_Lines();
    ASSERT_TRUE(read_text(joined(w1))) << what << ": " << message(1) << "\n" << joined(w1);
    EXPECT_TRUE(pat().Laue == first.Laue) << what;
    EXPECT_TRUE(pat().Pattern_Values == first.Pattern_Values) << what;
    EXPECT_TRUE(pat().Pattern_Codes == first.Pattern_Codes) << what;
    EXPECT_EQ(joined(Control_File_Lines()), joined(w1)) << what;
  }
};

const std::string laue_text() { return korv::test::read_file(fixture("laue_histogram.pcr")); }

TEST_F(LaueBlock, HistogramSpectrumAbsorptionAndEfficiency) {
  ASSERT_TRUE(read_text(laue_text())) << message(1) << " | " << message(2);
  const Laue_Setup_Type& l = pat().Laue;
  EXPECT_EQ(l.Laue_Sets, 2);
  // The comment among the names is skipped, the indented name left-adjusted.
  ASSERT_EQ(l.Laue_Files.size(), 2u);
  EXPECT_EQ(l.Laue_Files[1], "crystal_b.int");
  EXPECT_FLOAT_EQ(pat().Thmin, 0.05f);
  EXPECT_FLOAT_EQ(pat().Thmax, 0.8f);
  // Delta 0 becomes 0.01.
  EXPECT_FLOAT_EQ(l.Delta_SinT_Lamb, 0.01f);
  // Five histogram points: the range from the first and fifth wavelengths.
  EXPECT_FLOAT_EQ(l.Lambda_min, 0.8f);
  EXPECT_FLOAT_EQ(l.Lambda_max, 2.4f);
  EXPECT_FLOAT_EQ(pat().Pattern_Values(42), 2.5f);
  EXPECT_FLOAT_EQ(pat().Pattern_Values(45), 1.25f);
  // VARY flux_5 switches 41-45 on, FIX flux_3 turns 43 on: 41, 42 stay on
  // (42 kept its own code 101).
  EXPECT_FLOAT_EQ(pat().Pattern_Codes(41), 1.0f);
  EXPECT_FLOAT_EQ(pat().Pattern_Codes(42), 101.0f);
  for (int s = 43; s <= 46; ++s) EXPECT_FLOAT_EQ(pat().Pattern_Codes(s), 0.0f) << s;
  // Absorption: A-D with their codes, then the Chebychev coefficients.
  EXPECT_FLOAT_EQ(pat().Pattern_Values(13), 0.1f);
  EXPECT_FLOAT_EQ(pat().Pattern_Codes(14), 21.0f);
  EXPECT_FLOAT_EQ(pat().Pattern_Values(28), 0.12f);
  EXPECT_FLOAT_EQ(pat().Pattern_Values(40), 0.24f);
  // VARY abs_3: 17-19 and 29-31 on; FIX abs_11: 27-28 and 39-40 off.
  for (int s : {17, 18, 19, 29, 30, 31}) EXPECT_FLOAT_EQ(pat().Pattern_Codes(s), 1.0f) << s;
  for (int s : {20, 26, 27, 28, 32, 39, 40}) EXPECT_FLOAT_EQ(pat().Pattern_Codes(s), 0.0f) << s;
  // VARY eff_15 switches slots 1 to 11 only.
  for (int s = 1; s <= 11; ++s) EXPECT_FLOAT_EQ(pat().Pattern_Codes(s), 1.0f) << s;
  EXPECT_FLOAT_EQ(pat().Pattern_Codes(12), 0.0f);
  EXPECT_FLOAT_EQ(pat().Pattern_Values(12), 0.5f);
  EXPECT_FALSE(l.Multiphase_Sets);
  const std::string w = joined(Control_File_Lines());
  EXPECT_NE(w.find("!   Information about Laue patterns\n"
                   "! Laue_Sets   Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)\n"
                   "         2         5         1         1          0.05000          0.80000          0.01000\n"
                   "!   List of Intensity files:\n     crystal_a.int\n     crystal_b.int\n!\nVARY eff_15 flux_5 abs_3\n"
                   "FIX flux_3 abs_11\n!\n"),
            std::string::npos)
      << w;
  EXPECT_NE(w.find("        1.20000        2.50000         101.00\n"), std::string::npos);
  // Job 1: no polarisation comment.
  EXPECT_EQ(w.find("synchrotron polarisation"), std::string::npos);
  fixed_point(laue_text(), "histogram");
}

TEST_F(LaueBlock, EverySpectrumModel) {
  const std::string base = laue_text();
  const std::string set_line = "         2         5         1         1          0.05000           0.80000            0.00000";
  const size_t from = base.find("!\n! Histogram coefficients");
  const size_t to = base.find("!\n! Coefficients for modelling the absorption");
  ASSERT_NE(from, std::string::npos);
  auto with_spectrum = [&](int inc, const std::string& lines) {
    std::string t = base.substr(0, from) + lines + base.substr(to);
    return edited(t, set_line,
                  "         2" + io::fmt("(I10)", inc) + "         1         1          0.05000           0.80000            0.00000");
  };
  // None: the range is 0 to 0.
  ASSERT_TRUE(read_text(with_spectrum(0, ""))) << message(1);
  EXPECT_FLOAT_EQ(pat().Laue.Lambda_min, 0.0f);
  EXPECT_FLOAT_EQ(pat().Laue.Lambda_max, 0.0f);
  fixed_point(with_spectrum(0, ""), "Inc_Spect 0");
  // Chebychev: range, normalisation and sixty coefficients.
  std::string cheb = "   0.5 3.0 1.0\n";
  for (int r = 0; r < 10; ++r) {
    for (int i = 1; i <= 6; ++i) cheb += " " + std::to_string(0.125 * (6 * r + i));
    cheb += "\n";
  }
  ASSERT_TRUE(read_text(with_spectrum(1, cheb))) << message(1);
  EXPECT_FLOAT_EQ(pat().Laue.Lambda_max, 3.0f);
  EXPECT_FLOAT_EQ(pat().Laue.Lambda_norm, 1.0f);
  EXPECT_FLOAT_EQ(pat().Pattern_Values(100), 7.5f);
  fixed_point(with_spectrum(1, cheb), "Inc_Spect 1");
  // A fixed spectrum: data lines before the keyword are passed over.
  const std::string fixed = "some line\n! comment\n   W_HISTOGRAM    flux.his\n";
  ASSERT_TRUE(read_text(with_spectrum(2, fixed))) << message(1);
  EXPECT_EQ(pat().Laue.Spectrum_File, "flux.his");
  EXPECT_NE(joined(Control_File_Lines()).find("! The incident spectrum is fixed and stored in the file below\n"
                                              "W_HISTOGRAM  flux.his\n!\n"),
            std::string::npos);
  fixed_point(with_spectrum(2, fixed), "Inc_Spect 2");
  fs::remove("flux.his");
  EXPECT_FALSE(read_text(with_spectrum(2, fixed)));
  EXPECT_EQ(korv::FindFMT_Error_Code, 100);
  EXPECT_EQ(message(1), " The F(L) histogram file: flux.his does not exist! -> Pattern#  1");
  // No keyword before the end of the file.
  EXPECT_FALSE(read_text(with_spectrum(2, "no keyword\n")));
  EXPECT_EQ(message(1), " Error reading the name of Flux vs. wavelength histogram file of pattern   1");
}

TEST_F(LaueBlock, SingleCrystalHeadingAndPseudoSphericalAbsorption) {
  std::string t = laue_text();
  const size_t from = t.find("!\n! Histogram coefficients");
  const size_t to = t.find("!NCY");
  t = t.substr(0, from) + t.substr(to);
  t = edited(t, "         2         5         1         1", "         2         0         0         0");
  t = edited(t, "VARY eff_15 flux_5 abs_3", "VARY multiphase");
  ASSERT_TRUE(read_text(t)) << message(1);
  EXPECT_TRUE(pat().Laue.Multiphase_Sets);
  const std::string w = joined(Control_File_Lines());
  EXPECT_NE(w.find("!   Information about Monochromatic multiphasic single crystals\n! SXtal_Sets  Inc_Spect."),
            std::string::npos)
      << w;
  EXPECT_EQ(w.find("Coefficients"), std::string::npos);
  fixed_point(t, "single crystals");
  // Abs_Model 2: six values and their codes; Job 0 writes the polarisation line.
  std::string s = edited(t, "         2         0         0         0", "         2         0         2         1");
  s = edited(s, "!NCY", "   0.1 0.2 0.3 0.4 0.5 0.6\n 11 21 0 0 0 0\n 0.9 0 0 0 0 0\n 0 0 0 0 0 0\n!NCY");
  s = edited(s, "   1   7   1   0   0   0   0   0   0   0   0   0   0   0   0  10",
             "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0  10");
  ASSERT_TRUE(read_text(s)) << message(1);
  EXPECT_FLOAT_EQ(pat().Pattern_Values(18), 0.6f);
  EXPECT_FLOAT_EQ(pat().Pattern_Codes(14), 21.0f);
  EXPECT_FLOAT_EQ(pat().Pattern_Values(1), 0.9f);
  EXPECT_NE(joined(Control_File_Lines()).find("! The First coefficient is the synchrotron polarisation: rho \n"),
            std::string::npos);
  fixed_point(s, "pseudo-spherical");
}

// The counts after flux_ and abs_ switch the slots their ranges name; a
// range that holds no slot switches none, and the reading goes on.
TEST_F(LaueBlock, KeywordCountsSwitchTheirRangesOnly) {
  const std::string base = laue_text();
  struct Case {
    const char* vary;
    const char* fix;
    std::vector<int> on, off;  // codes 1.0 and 0.0 after reading
  };
  const std::vector<Case> cases = {
      // abs_ below 0 switches nothing on: the absorption slots keep code 0.
      {"VARY abs_-2", "FIX eff_1", {}, {17, 18, 29, 30, 40}},
      // flux_ beyond 260 fixes no slot up to 300: 41 and 43-45 stay on (42
      // keeps its code 101).
      {"VARY flux_5", "FIX flux_300", {41, 43, 44, 45}, {46}},
      // flux_-2 fixes slots 38 to 300; 29-31 stay on.
      {"VARY flux_5 abs_3", "FIX flux_-2", {29, 30, 31}, {37, 38, 39, 40, 41, 45}},
      // abs_-3 fixes slots 13 to 28 and 25 to 40, the A-D coefficients too.
      {"VARY flux_5 abs_3", "FIX abs_-3", {41, 45}, {13, 14, 17, 19, 29, 31, 40}},
      // flux_-50 would start before slot 1: every slot from 1 is fixed.
      {"VARY eff_15 flux_5", "FIX flux_-50", {}, {1, 11, 14, 41, 45}},
  };
  for (const Case& c : cases) {
    std::string t = edited(base, "VARY eff_15 flux_5 abs_3", c.vary);
    t = edited(t, "FIX flux_3 abs_11", c.fix);
    ASSERT_TRUE(read_text(t)) << c.vary << " / " << c.fix << ": " << message(1);
    for (int s : c.on) EXPECT_FLOAT_EQ(pat().Pattern_Codes(s), 1.0f) << c.vary << " / " << c.fix << " slot " << s;
    for (int s : c.off) EXPECT_FLOAT_EQ(pat().Pattern_Codes(s), 0.0f) << c.vary << " / " << c.fix << " slot " << s;
  }
  // Without a FIX line the code of A-D is the file's: 21 for B.
  ASSERT_TRUE(read_text(edited(base, "FIX flux_3 abs_11", "FIX eff_1")));
  EXPECT_FLOAT_EQ(pat().Pattern_Codes(14), 21.0f);
}

TEST_F(LaueBlock, CountsAndFilesChecked) {
  const std::string base = laue_text();
  const std::string set_line = "         2         5         1         1";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no set", edited(base, set_line, "         0         5         1         1"),
       " The number of intensity files must be at least 1, not     0 -> Pattern#  1"},
      {"negative spectrum", edited(base, set_line, "         2        -3         1         1"),
       " Inc_Spect must be 0 to 260, not    -3 -> Pattern#  1"},
      {"spectrum above 260", edited(base, set_line, "         2       261         1         1"),
       " Inc_Spect must be 0 to 260, not   261 -> Pattern#  1"},
      {"abs_ above 12", edited(base, "VARY eff_15 flux_5 abs_3", "VARY abs_13"),
       " The count after abs_ must be 12 or less, not    13 -> Pattern#  1"},
      {"missing file", edited(base, "     crystal_a.int", "     crystal_c.int"),
       " The LAUE reflection file: crystal_c.int does not exist! -> Pattern#  1"},
      {"names cut short", base.substr(0, base.find("     crystal_a.int")) + "     crystal_a.int\n! only\n",
       " Error reading the names of Laue reflections files of pattern   1"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(read_text(c.text)) << c.what;
    EXPECT_EQ(korv::FindFMT_Error_Code, 100) << c.what;
    EXPECT_EQ(message(1), c.message) << c.what;
  }
}


}  // namespace refine_control_file_laue_test
