// Control-file reader and writer: the head, job lines, ranges, background
// and scattering-factor forms, instrument and zero lines, keyword switches,
// the limits, the round trip on every fixture and the new-file rule.
#include "refine_control_file.h"
#include "refine_control_file_stages.h"
#include "refine_control_file_internal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"
#include "refine_run_driver.h"

namespace refine_control_file_test {

using namespace refine;
namespace io = korv::io;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using korv::trimmed;

std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

// Everything the reader fills.
struct Read_Result {
  Job_Model_Type job;
  int npatt = 0;
  const Pcr_Pattern_Type& extra(int p) const { return job.Patterns(p).Pcr; }
  bool operator==(const Read_Result& o) const {
    return job.Options == o.job.Options && job.Patterns == o.job.Patterns && job.Phases == o.job.Phases &&
           job.Atoms == o.job.Atoms && npatt == o.npatt;
  }
};

class ControlFile : public ::testing::Test {
 protected:
  fs::path home_;
  Lines pane;
  int sized = 0;

  void SetUp() override {
    home_ = fs::current_path();
    const auto dir = home_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    korv::set_text(Control_File_Code, "job");
    Message_Sink = [this](std::string_view l) { pane.emplace_back(l); };
    Control_File_Hooks = Default_Pcr_Hooks();
    // The global section alone: the phases are read by their own tests.
    Control_File_Hooks.Read_Control_File_Body = [] { Pcr_Stub_Calls.emplace_back("Read_Control_File_Body_Stub"); };
    Control_File_Hooks.Write_Control_File_Body = [](Lines&) { Pcr_Stub_Calls.emplace_back("Write_Control_File_Body_Stub"); };
    Control_File_Hooks.Size_Run_Arrays = [this] { ++sized; };
    Control_File_Hooks.Allocate_SA_Pattern = [] {};
    Pcr_State = Pcr_State_Type{};
    Sequential_Mode = 0;
    Multi_Pattern_Job = false;
    Job = Job_Model_Type{};
    Clear_Run_Error();
    // Data files the fixtures name.
    for (const char* f : {"job.dat", "pat_a.dat", "PG3_22048.dat", "p1.dat", "p2.dat", "p3.dat", "p4.dat", "p5.dat", "p6.dat",
                          "p7.dat"})
      korv::test::write_file(f, "data\n");
    fs::create_directories("../multi_excluded_data");
    korv::test::write_file("../multi_excluded_data/pat_b.v2.xy", "data\n");
  }
  void TearDown() override {
    Message_Sink = nullptr;
    Control_File_Hooks = Default_Pcr_Hooks();
    io::close_unit(1);
    fs::current_path(home_);
  }

  // Reads a control file given as text (as job.pcr); true when no error.
  bool read_text(std::string_view text, std::optional<int> flag = std::nullopt) {
    korv::test::write_file("job.pcr", text);
    return read_job(flag);
  }
  bool read_file(const std::string& name) { return read_text(korv::test::read_file(fixture(name))); }
  bool read_job(std::optional<int> flag = std::nullopt) {
    Job = Job_Model_Type{};
    Open_File_By_Code(1, 1, 1);
    EXPECT_FALSE(Run_Error_Flag);
    Read_Control_File(flag);
    io::close_unit(1);
    return korv::FindFMT_Error_Code == 0;
  }
  static Read_Result result() { return {Job, Run_Dimensions.NPATT}; }
  static std::string joined(const Lines& l) {
    std::string s;
    for (const auto& x : l) s += x + "\n";
    return s;
  }
  static std::string message(int i) { return std::string(trimmed(korv::FindFMT_Messages.txt(i))); }
};

// The slots a pattern's lines carry (the layout of the per-pattern groups).
std::vector<int> written_slots(const Refine_Pattern_Type& a, const Pcr_Pattern_Type& x) {
  std::vector<int> s = {1, 2, 3};
  if (a.Uni != 1 && a.Uni != 2) s.push_back(9);
  if ((a.Uni == 1 || a.Uni == 2) && a.Npr == 10)
    for (int k = 4; k <= 8; ++k) s.push_back(k);
  if (a.MORE == 1 || a.MORE == 3)
    for (int k = 10; k <= 12; ++k) s.push_back(k);
  if (a.MORE == 2 || a.MORE == 3)
    for (int k = 1; k <= x.N_Back_Profiles; ++k) s.push_back(290 + k);
  const int nba = a.Nba * a.Bkg_Sign;
  int last = 13;
  if (nba == 0) last = 19;
  if (nba == -3) last = 25;
  if (nba == -4) last = 31;
  if (nba == -5 || nba == -1) last = 37;
  if (nba == 1) last = 17;
  if (nba >= 2 || nba <= -6) last = 13 + a.Nba;
  for (int k = 14; k <= last; ++k)
    if (nba != -1 || k <= 19 || k >= 26) s.push_back(k);
  return s;
}

TEST_F(ControlFile, HeadOfASinglePatternFile) {
  ASSERT_TRUE(read_file("single_comm.pcr")) << message(1);
  const Run_Options_Type& o = Job.Options;
  EXPECT_EQ(trimmed(o.Title), "COMM LaMnO3 at 50 K, neutrons 1.5403 A (BT1, Cu 311)");
  EXPECT_FLOAT_EQ(o.Chi2_Recorded, 12.34f);
  EXPECT_TRUE(o.Single_Layout);
  EXPECT_EQ(Run_Dimensions.NPATT, 1);
  EXPECT_EQ(sized, 1);
  // No data file given: the control-file code after the three prompt lines.
  EXPECT_EQ(trimmed(Job.Patterns(1).Data_File_Name), "job");
  ASSERT_EQ(pane.size(), 3u);
  EXPECT_EQ(pane[2], " => (<cr> =job):");
  EXPECT_EQ(Job.Patterns(1).Job, 1);
  EXPECT_EQ(Job.Patterns(1).Npr, 7);
  EXPECT_TRUE(o.Aut);
  EXPECT_FALSE(o.Opt);
  EXPECT_EQ(o.NCY, 10);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Thmin, 3.0f);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Thmax, 167.75f);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Pattern_Lambda(1), 1.5403f);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Pattern_Values(1), 0.0004f);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Pattern_Codes(1), 11.0f);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Pattern_Values(16), 3.25f);
  EXPECT_EQ(o.N_Refined, 5);
  EXPECT_FLOAT_EQ(Job.Patterns(1).HighT(2), 180.0f);
  // A COMM title keeps the single layout when written.
  const Lines out = Control_File_Lines();
  EXPECT_EQ(out[0], "COMM LaMnO3 at 50 K, neutrons 1.5403 A (BT1, Cu 311)");
  EXPECT_EQ(out[1], "! Files => DAT-file: job,  PCR-file: job");
  EXPECT_EQ(out[2], "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
  EXPECT_EQ(out[3], "   1   7   1   0   2   0   0   0   0   0   0   0   0   0   0   0   0   0   1");
  // The cycle line as (I3,1X,5(F5.2,1X),F11.4,F11.6,F11.4,2F8.3): the blank
  // after the last relaxation factor stands before the range.
  bool cycle_line = false;
  for (const std::string& l : out)
    cycle_line = cycle_line || l == " 10  0.10  1.00  1.00  1.00  1.00      3.0000   0.050000   167.7500   0.000   0.000";
  EXPECT_TRUE(cycle_line) << joined(out);
}

// A phase matched with free intensities (Jbt 2) but no reflection file (Irf
// 0) in the pattern: the written job has Aut 0 and no refined parameters.
TEST_F(ControlFile, FreeIntensitiesWithoutAFileWriteNoCodes) {
  struct Case {
    int jbt, irf;
    const char* aut;
    const char* refined;
  } cases[] = {
      {2, 0, "   0", "       0    !Number of refined parameters"},
      {2, 2, "   1", "       5    !Number of refined parameters"},
      {-2, 0, "   1", "       5    !Number of refined parameters"},
      {0, 0, "   1", "       5    !Number of refined parameters"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(read_file("single_comm.pcr")) << message(1);
    ASSERT_TRUE(Job.Options.Aut);
    ASSERT_GE(Job.Phases.size(), 1);
    Job.Phases(1).Jbt = c.jbt;
    Job.Patterns(1).Phase(1).Irf = c.irf;
    const Lines out = Control_File_Lines();
    ASSERT_GT(out.size(), 4u);
    EXPECT_EQ(out[3].substr(out[3].size() - 4), c.aut) << c.jbt << " " << c.irf;
    EXPECT_NE(std::find(out.begin(), out.end(), std::string(c.refined)), out.end()) << c.jbt << " " << c.irf << "\n"
                                                                                   << joined(out);
  }
}

TEST_F(ControlFile, RecordedChi2AndItsAbsence) {
  const std::string job_lines =
      "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0\n"
      "   0   0   1   0   1   0   0   0   0   1  10   0   0   0   0   0   0\n"
      " 10  0.10  1.00  1.00  1.00  1.00     3.0000   0.050000   167.7500   0.000   0.000\n"
      "       0    !Number of refined parameters\n";
  ASSERT_TRUE(read_text("COMM t\n! Current global Chi2 (Bragg contrib.) =     0.1234E+02\n" + job_lines));
  EXPECT_FLOAT_EQ(Job.Options.Chi2_Recorded, 12.34f);
  ASSERT_TRUE(read_text("COMM t\n! Current global Chi2 (Bragg contrib.) =   bad\n" + job_lines));
  EXPECT_FLOAT_EQ(Job.Options.Chi2_Recorded, 1.0e8f);
  ASSERT_TRUE(read_text("COMM t\n" + job_lines));
  EXPECT_FLOAT_EQ(Job.Options.Chi2_Recorded, 1.0e8f);
  // The writer's field: G14.4.
  struct Case {
    float chi2;
    std::string field;
  };
  for (const Case& c : {Case{12.34f, "     12.34    "}, Case{1.2e5f, "    0.1200E+06"}, Case{0.5f, "    0.5000    "}}) {
    Pcr_State.Current_Global_Chi2 = c.chi2;
    const Lines out = Control_File_Lines();
    EXPECT_EQ(out[1], "! Current global Chi2 (Bragg contrib.) = " + c.field) << c.chi2;
  }
  Pcr_State.Current_Global_Chi2 = 0.0f;
  EXPECT_EQ(Control_File_Lines()[1].substr(0, 10), "! Files =>");
}

TEST_F(ControlFile, MultiPatternHeadWithAnExcludedPattern) {
  ASSERT_TRUE(read_file("multi_excluded.pcr")) << message(1) << message(2);
  EXPECT_EQ(Run_Dimensions.NPATT, 2);
  EXPECT_FALSE(Job.Options.Single_Layout);
  EXPECT_EQ(Job.Patterns(1).Pattern_Flag, 1);
  EXPECT_EQ(Job.Patterns(2).Pattern_Flag, 0);
  // 3 and 1 over the included weight 3: 1 and 1/3.
  EXPECT_FLOAT_EQ(Job.Patterns(1).W_PAT, 1.0f);
  EXPECT_NEAR(Job.Patterns(2).W_PAT, 1.0 / 3.0, 1e-6);
  const Lines out = Control_File_Lines();
  EXPECT_EQ(out[1], "NPATT      2       1 0 <- Flags for patterns (1:refined, 0: excluded)");
  EXPECT_EQ(out[2], "W_PAT   1.000 0.333");
  // Names split at the last point after the last separator.
  EXPECT_EQ(trimmed(Job.Patterns(2).Data_File_Name), "../multi_excluded_data/pat_b.v2");
  EXPECT_EQ(trimmed(Job.Patterns(2).Data_File_Ext), ".xy");
  EXPECT_EQ(trimmed(Job.Patterns(1).Data_File_Ext), ".dat");
  // Weighting line, output flags, the profile-points file.
  EXPECT_TRUE(Job.Patterns(1).WGHT.Refine);
  EXPECT_FLOAT_EQ(Job.Patterns(1).WGHT.Par(1), 0.5f);
  EXPECT_FLOAT_EQ(Job.Patterns(1).WGHT.Par(6), 0.2f);
  EXPECT_EQ(trimmed(Job.Patterns(2).Pcr.Spr_File_Name), "pat_b_profile");
  EXPECT_EQ(Job.Options.Rpa, -5);
  bool rpa_written = false;
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == "!Mat Pcr NLI Rpa Sym Sho") rpa_written = out[i + 1] == "   0   1   0  -2   0   0";
  EXPECT_TRUE(rpa_written);
  // Eps 0.004 is kept (two decimals would read back as 0.01).
  EXPECT_FLOAT_EQ(Job.Options.Eps, 0.004f);
  // Background points: VARY backgd refines the points outside the excluded
  // region whose codes were 0; the one at 105 (in 100..110) stays 0.
  const auto& c = Job.Patterns(1).Pattern_Codes;
  EXPECT_FLOAT_EQ(c(14), 1.0f);
  EXPECT_FLOAT_EQ(c(15), 1.0f);
  EXPECT_FLOAT_EQ(c(16), 11.0f);
  EXPECT_FLOAT_EQ(c(17), 1.0f);
  EXPECT_FLOAT_EQ(c(18), 0.0f);
  EXPECT_TRUE(Job.Patterns(1).Bkg_Heights_Refined);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Pattern_Values(17), 85.5f);
  // muR 0.2 with Ilo 0: Iabscor 2; ratio 0.5 with no second muR takes muR.
  EXPECT_EQ(Job.Patterns(1).Iabscor, 2);
  EXPECT_FLOAT_EQ(Job.Patterns(1).muR(2), 0.2f);
  // FIX zero on pattern 2.
  EXPECT_FLOAT_EQ(Job.Patterns(2).Pattern_Codes(1), 0.0f);
  // Nba -4 with two groups and a comment: 12 coefficients, the comment consumed.
  EXPECT_FLOAT_EQ(Job.Patterns(2).Pattern_Values(20), 1.0f);
  EXPECT_FLOAT_EQ(Job.Patterns(2).Pattern_Values(26), 0.0f);
  EXPECT_EQ(Job.Patterns(2).Bkg_Sign, -1);
  EXPECT_EQ(Job.Patterns(2).Nba, 4);
}

TEST_F(ControlFile, TimeOfFlightPattern) {
  ASSERT_TRUE(read_file("tof.pcr")) << message(1) << message(2);
  const Refine_Pattern_Type& a = Job.Patterns(1);
  // Bank 150: 2 sind(75) = 1.9318517 (sin 75 = 0.96592583).
  EXPECT_FLOAT_EQ(a.TwoThetaBank, 150.0f);
  EXPECT_NEAR(a.Pattern_Values(9), 1.9318517, 2e-7);
  EXPECT_FLOAT_EQ(a.Pattern_Codes(9), 0.0f);
  EXPECT_EQ(a.MORE, 3);
  EXPECT_EQ(a.Prf, 3);  // Prf 1 of a TOF pattern
  EXPECT_EQ(a.Npr, 10);
  EXPECT_FLOAT_EQ(a.Dtt1, a.Pattern_Values(2));
  // Keyword switches: dtt2t (also dtt2), xcross, Tau; FIX P0.
  EXPECT_FLOAT_EQ(a.Pattern_Codes(6), 1.0f);
  EXPECT_FLOAT_EQ(a.Pattern_Codes(3), 1.0f);
  EXPECT_FLOAT_EQ(a.Pattern_Codes(7), 1.0f);
  EXPECT_FLOAT_EQ(a.Pattern_Codes(12), 1.0f);
  EXPECT_FLOAT_EQ(a.Pattern_Codes(10), 0.0f);
  EXPECT_FLOAT_EQ(a.Pattern_Codes(5), 0.0f);
  // Added background profiles and their files.
  EXPECT_EQ(Job.Patterns(1).Pcr.N_Back_Profiles, 2);
  EXPECT_FLOAT_EQ(a.Pattern_Values(292), 0.5f);
  EXPECT_FLOAT_EQ(a.Pattern_Codes(291), 41.0f);
  EXPECT_EQ(trimmed(Job.Patterns(1).Pcr.Back_Profile_Files(2)), "empty_can");
  // Chebychev: two groups and an optional third; the "!" line ends them.
  EXPECT_FLOAT_EQ(a.Pattern_Values(26), 0.5f);
  EXPECT_FLOAT_EQ(a.Pattern_Values(32), 0.0f);
  // Written back: the angle 150.000, its code and MORE on the zero line.
  const Lines out = Control_File_Lines();
  bool zero_line = false;
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i].substr(0, 35) == "!    Zero    Code      Dtt1    Code") {
      EXPECT_EQ(out[i + 1].substr(54), "   150.000    0.00   3");
      zero_line = true;
    }
  EXPECT_TRUE(zero_line);
}

TEST_F(ControlFile, EnergyPatternConstantFromTheBankFactor) {
  ASSERT_TRUE(read_file("energy.pcr")) << message(1) << message(2);
  const Refine_Pattern_Type& a = Job.Patterns(1);
  // 12.398419 / 0.2.
  EXPECT_NEAR(a.Dtt1, 61.992095, 2e-5);
  EXPECT_NEAR(a.Pattern_Values(2), 61.992095, 2e-5);
  // 2 asind(0.1) = 11.478341 degrees.
  EXPECT_NEAR(a.TwoThetaBank, 11.478341, 2e-5);
  EXPECT_FLOAT_EQ(a.FWINDOW, 25.0f);
  EXPECT_TRUE(Job.Options.Single_Layout);
}

TEST_F(ControlFile, BackgroundAndScatteringFactorForms) {
  ASSERT_TRUE(read_file("nba_forms.pcr")) << message(1) << message(2) << message(3);
  const auto& p1 = Job.Patterns(1);
  // Nba -1: slots 32-37 below 1e-5 become 1.0.
  EXPECT_FLOAT_EQ(p1.Pattern_Values(32), 1.0f);
  EXPECT_FLOAT_EQ(p1.Pattern_Values(33), 0.5f);
  EXPECT_FLOAT_EQ(p1.Pattern_Values(26), 2.0f);
  // Coefficient form with two table rows before the coefficients.
  EXPECT_EQ(trimmed(std::string(p1.Sf_Symbol(1))), "ti4+");
  EXPECT_EQ(Job.Patterns(1).Pcr.Sfac_Table_Count, 2);
  EXPECT_FLOAT_EQ(p1.Sf_Entry1(2), 9.5f);
  EXPECT_FLOAT_EQ(p1.Sf_Entry2(2), 0.5f);
  EXPECT_FLOAT_EQ(p1.Sf_Coef(9, 1), 1.6883f);
  EXPECT_EQ(p1.Sf_Type(2), 2);
  // Nba 1: slot 14 read as 0 becomes 1.
  const auto& p2 = Job.Patterns(2);
  EXPECT_FLOAT_EQ(p2.Pattern_Values(14), 1.0f);
  EXPECT_FLOAT_EQ(p2.Pattern_Values(17), 0.125f);
  EXPECT_FLOAT_EQ(p2.Pattern_Codes(14), 11.0f);
  // Job 1: Fe of type 0 reads no line; the table of O2- ends at -100.
  EXPECT_EQ(trimmed(std::string(p2.Sf_Symbol(1))), "Fe");
  EXPECT_EQ(p2.Sf_NTab(2), 3);
  EXPECT_FLOAT_EQ(p2.Sf_Abscissa(3, 2), 0.2f);
  EXPECT_FLOAT_EQ(p2.Sf_Coef(3, 2), 5.9f);
  // Nba -8: eight points, two items each (codes zero).
  const auto& p3 = Job.Patterns(3);
  EXPECT_FLOAT_EQ(p3.Bkg_Pos(8), 80.0f);
  EXPECT_FLOAT_EQ(p3.Pattern_Values(21), 42.0f);
  EXPECT_EQ(trimmed(std::string(p3.Sf_Symbol(2))), "nb");
  EXPECT_FLOAT_EQ(p3.Sf_Coef(1, 2), 17.6142f);
  // Nba -4 with a blank line and a third group: 18 coefficients.
  EXPECT_FLOAT_EQ(Job.Patterns(4).Pattern_Values(26), 302.0f);
  // Nba -5 with three groups.
  EXPECT_FLOAT_EQ(Job.Patterns(5).Pattern_Values(26), 402.0f);
  EXPECT_FLOAT_EQ(Job.Patterns(5).Pattern_Values(32), 0.0f);
  // "back_ 3" on pattern 7: codes of slots 14-16 that were 0 become 1.
  const auto& c7 = Job.Patterns(7).Pattern_Codes;
  EXPECT_FLOAT_EQ(c7(14), 11.0f);
  EXPECT_FLOAT_EQ(c7(15), 21.0f);
  EXPECT_FLOAT_EQ(c7(16), 1.0f);
  EXPECT_FLOAT_EQ(c7(17), 0.0f);
  // Dum 3 widens the excluded regions.
  EXPECT_FLOAT_EQ(Job.Patterns(4).Excl_Margin_Factor, 1.0f);
  // Nba -8 points are written with their codes.
  const std::string text = joined(Control_File_Lines());
  EXPECT_NE(text.find("        80.0000        42.0000          0.00\n"), std::string::npos);
}

TEST_F(ControlFile, InstrumentLineSignsAndLimits) {
  ASSERT_TRUE(read_file("single_plain.pcr")) << message(1);
  const Refine_Pattern_Type& a = Job.Patterns(1);
  EXPECT_FLOAT_EQ(a.muR(1), 0.5f);
  EXPECT_EQ(a.Iabscor, 4);
  EXPECT_FLOAT_EQ(a.Ratio(2), 0.5f);
  EXPECT_FLOAT_EQ(a.Ratio(1), 1.0f);
  EXPECT_EQ(Job.Patterns(1).Pcr.Ratio_Negative, 1);
  EXPECT_FLOAT_EQ(a.Wdt, 3.0f);
  EXPECT_FLOAT_EQ(a.muR(2), 0.5f);
  // VARY ratio: slot 13 takes the ratio with code 1; VARY zero switches slot 1.
  EXPECT_FLOAT_EQ(a.Pattern_Values(13), 0.5f);
  EXPECT_FLOAT_EQ(a.Pattern_Codes(13), 1.0f);
  EXPECT_FLOAT_EQ(a.Pattern_Codes(1), 1.0f);
  EXPECT_FLOAT_EQ(a.Pattern_Codes(2), 21.0f);
  // Eps 0.0005 reads as 0.01; the plain title writes an NPATT line for one pattern.
  EXPECT_FLOAT_EQ(Job.Options.Eps, 0.01f);
  const Lines out = Control_File_Lines();
  EXPECT_EQ(out[1], "NPATT      1       1 <- Flags for patterns (1:refined, 0: excluded)");
  EXPECT_EQ(out[2], "W_PAT   1.000");
  bool line = false;
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i].substr(0, 27) == "! Lambda1  Lambda2    Ratio") {
      EXPECT_EQ(out[i + 1], " 1.540500 1.544300 -0.50000   70.000  3.0000  0.0000 -0.5000   40.00    0.7000  0.5000");
      line = true;
    }
  EXPECT_TRUE(line);
}

TEST_F(ControlFile, NpattCountAndFlagsAreReadFromTheirColumns) {
  // The count stands in characters 6-15, the flags from character 15 on; flags
  // that do not all read there are all 1, and the weights 3 and 1 are then
  // normalised over both patterns.
  struct Case {
    std::string line;
    int flag1, flag2;
    float w1, w2;
  };
  const std::vector<Case> cases = {
      {"NPATT      2       1 0", 1, 0, 1.0f, 1.0f / 3.0f},       // as written
      {"NPATT      2       0 1", 0, 1, 3.0f, 1.0f},              // as written
      {"NPATT 2 1 0", 1, 1, 0.75f, 0.25f},                       // typed by hand: before character 15
      {"NPATT 2 0 1", 1, 1, 0.75f, 0.25f},                       // typed by hand: before character 15
      {"NPATT  2      1 0", 1, 0, 1.0f, 1.0f / 3.0f},            // 1 at character 15
      {"NPATT      2       1", 1, 1, 0.75f, 0.25f},              // one flag of two
      {"NPATT      2       x y", 1, 1, 0.75f, 0.25f},            // no flags that read
      {"npatt      2       0 1 <- Flags", 0, 1, 3.0f, 1.0f},     // lower case
  };
  const std::string base = korv::test::read_file(fixture("multi_excluded.pcr"));
  const std::string writer_line = "NPATT      2       1 0";
  for (const Case& c : cases) {
    std::string text = base;
    text.replace(text.find(writer_line), writer_line.size(), c.line);
    ASSERT_TRUE(read_text(text)) << c.line << ": " << message(1);
    EXPECT_EQ(Run_Dimensions.NPATT, 2) << c.line;
    EXPECT_EQ(Job.Patterns(1).Pattern_Flag, c.flag1) << c.line;
    EXPECT_EQ(Job.Patterns(2).Pattern_Flag, c.flag2) << c.line;
    EXPECT_NEAR(Job.Patterns(1).W_PAT, c.w1, 1e-6) << c.line;
    EXPECT_NEAR(Job.Patterns(2).W_PAT, c.w2, 1e-6) << c.line;
  }
}

TEST_F(ControlFile, CountsCheckedBeforeStoring) {
  struct Case {
    std::string from, to;
    std::vector<std::string> lines;
  };
  const std::string base = korv::test::read_file(fixture("multi_excluded.pcr"));
  const std::vector<Case> cases = {
      {"NPATT      2       1 0", "NPATT     81       1 0",
       {"Number of patterns:  81", "Maximum number of patterns:  80", "Too many patterns"}},
      {"   0   7   5   1   0   0   3", "   0   7 278   1   0   0   3",
       {"Number of backg. points/pattern: 278", "Maximum Number of backg. points/pattern: 277",
        "Too many background points"}},
      {"   0   7   5   1   0   0   3", "   0   7   5  31   0   0   3",
       {"Number of excl. regions/pattern:   31", "Maximum number of excl. regions/pattern:   30",
        "Too many excluded regions"}},
      {"   0   7   5   1   0   0   3", "   0   7   5   1 -31   0   3",
       {"Number of scattering factors/pattern:  31", "Maximum number of scattering factors/pattern:  30",
        "Too many additional scattering factors"}},
      {"pat_a.dat", "missing.dat", {"The data file: missing.dat does not exist! -> Pattern#  1"}},
  };
  for (const auto& c : cases) {
    std::string text = base;
    text.replace(text.find(c.from), c.from.size(), c.to);
    EXPECT_FALSE(read_text(text)) << c.to;
    EXPECT_EQ(korv::FindFMT_Error_Code, 100) << c.to;
    ASSERT_EQ(korv::FindFMT_Messages.nlines, static_cast<int>(c.lines.size())) << c.to;
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(trimmed(korv::adjustl(message(static_cast<int>(i) + 1))), c.lines[i]) << c.to;
  }
  // Nba 277 is accepted as a count (the points are then read).
  std::string text = base;
  text.replace(text.find("   0   7   5   1   0   0   3"), 28, "   0   7 277   1   0   0   3");
  read_text(text);
  EXPECT_NE(korv::FindFMT_Error_Code, 100);
  // "back_" beyond the 24 coefficient slots.
  text = korv::test::read_file(fixture("nba_forms.pcr"));
  text.replace(text.find("VARY back_ 3"), 12, "VARY back_ 25");
  EXPECT_FALSE(read_text(text));
  EXPECT_EQ(korv::FindFMT_Error_Code, 100);
  EXPECT_EQ(trimmed(korv::adjustl(message(3))), "Too many background coefficients switched for pattern#   7");
  // More than ten added background profiles.
  text = korv::test::read_file(fixture("tof.pcr"));
  text.replace(text.find("   2      1.0000      0.5000"), 28, "  11      1.0000      0.5000");
  EXPECT_FALSE(read_text(text));
  EXPECT_EQ(message(1), " Too many profiles contributing to background of pattern#   1");
  // A count below 0 reads on with no profile, and the file written reads back.
  text = korv::test::read_file(fixture("tof.pcr"));
  text.replace(text.find("   2      1.0000      0.5000"), 28, "  -2      1.0000      0.5000");
  ASSERT_TRUE(read_text(text)) << message(1);
  EXPECT_EQ(Job.Patterns(1).Pcr.N_Back_Profiles, -2);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Pattern_Values(291), 0.0f);
  const std::string written = joined(Control_File_Lines());
  ASSERT_TRUE(read_text(written)) << message(1) << "\n" << written;
  EXPECT_EQ(Job.Patterns(1).Pcr.N_Back_Profiles, -2);
  EXPECT_EQ(joined(Control_File_Lines()), written);
}

TEST_F(ControlFile, FirstLineAndEndOfFile) {
  EXPECT_FALSE(read_text(""));
  EXPECT_EQ(korv::FindFMT_Error_Code, -2);
  EXPECT_EQ(message(1), "  Error reading the *.PCR at the first line");
  EXPECT_FALSE(read_text("COMM only a title\n! and a comment\n"));
  EXPECT_EQ(korv::FindFMT_Error_Code, -1);
}

TEST_F(ControlFile, ErrorAfterGivenBackLinesNamesTheTrueLine) {
  // Line 14 holds a bad item; before it the reader gave back the line after
  // the comment block and, twice, the line after the instrument line (no
  // VARY, no FIX).
  std::string text = korv::test::read_file(fixture("single_comm.pcr"));
  text.replace(text.find(" 10  0.10  1.00"), 15, " 10  0.1.0 1.00");
  EXPECT_FALSE(read_text(text));
  bool named = false;
  for (int i = 1; i <= korv::FindFMT_Messages.nlines; ++i)
    named |= message(i) == " => Please check your input file at line:     14 !";
  EXPECT_TRUE(named) << message(1) << "|" << message(2) << "|" << message(3) << "|" << message(4);
}

TEST_F(ControlFile, VaryAndFixLines) {
  struct Case {
    std::string after;  // lines after the instrument line
    bool vary, fix;
    std::string vary_line, fix_line;
  };
  const std::vector<Case> cases = {
      {"", false, false, "", ""},
      {"VARY zero\n", true, false, "VARY zero", ""},
      {"FIX zero\n", false, true, "", "FIX zero"},
      {"! a comment\nVARY sycos\n! another\nFIX zero\n", true, true, "VARY sycos", "FIX zero"},
      {"FIX zero\nVARY sycos\n", false, true, "", "FIX zero"},
  };
  const std::string base = korv::test::read_file(fixture("single_comm.pcr"));
  const std::string mark = "!\n!NCY";
  for (const auto& c : cases) {
    std::string text = base;
    text.insert(text.find(mark), c.after);
    if (c.after == "FIX zero\nVARY sycos\n") {
      // The VARY line after FIX is no longer read as the pattern's: it is
      // taken as the cycle line and fails.
      EXPECT_FALSE(read_text(text));
      continue;
    }
    ASSERT_TRUE(read_text(text)) << c.after << message(1);
    EXPECT_EQ(Job.Patterns(1).Pcr.Vary_Present, c.vary) << c.after;
    EXPECT_EQ(Job.Patterns(1).Pcr.Fix_Present, c.fix) << c.after;
    EXPECT_EQ(trimmed(Job.Patterns(1).Pcr.Vary_Line), c.vary_line);
    EXPECT_EQ(trimmed(Job.Patterns(1).Pcr.Fix_Line), c.fix_line);
    EXPECT_EQ(Job.Options.NCY, 10) << c.after;  // no line lost
  }
}

TEST_F(ControlFile, RoundTripOnEveryFixture) {
  struct Case {
    std::string name;
    bool exact;  // the fixture is in the writer's own precision
  };
  const std::vector<Case> cases = {{"single_comm.pcr", true},  {"single_plain.pcr", false},
                                   {"multi_excluded.pcr", false}, {"tof.pcr", false},
                                   {"energy.pcr", false},      {"nba_forms.pcr", false}};
  // The run writes its current chi2: here the one recorded.
  auto keep_chi2 = [] {
    Pcr_State.Current_Global_Chi2 = Job.Options.Chi2_Recorded < 1.0e8f ? Job.Options.Chi2_Recorded : 0.0f;
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(read_file(c.name)) << c.name << message(1);
    keep_chi2();
    const Lines w1 = Control_File_Lines();
    const Read_Result m1 = result();
    ASSERT_TRUE(read_text(joined(w1))) << c.name << message(1) << message(2);
    keep_chi2();
    const Lines w2 = Control_File_Lines();
    const Read_Result m2 = result();
    ASSERT_TRUE(read_text(joined(w2))) << c.name;
    keep_chi2();
    const Lines w3 = Control_File_Lines();
    EXPECT_EQ(joined(w2), joined(w3)) << c.name;
    EXPECT_TRUE(result() == m2) << c.name;
    EXPECT_EQ(joined(w1), joined(w2)) << c.name;
    if (c.exact) {
      EXPECT_TRUE(m1 == m2) << c.name;
      EXPECT_TRUE(m1.job.Options == m2.job.Options) << c.name;
      EXPECT_TRUE(m1.job.Patterns == m2.job.Patterns) << c.name;
      for (int p = 1; p <= m1.npatt; ++p) EXPECT_TRUE(m1.extra(p) == m2.extra(p)) << c.name << " pattern " << p;
      EXPECT_EQ(m1.npatt, m2.npatt);
    }
  }
}

TEST_F(ControlFile, RoundTripAfterChangingEveryRefinableValue) {
  for (const char* name : {"single_comm.pcr", "single_plain.pcr", "multi_excluded.pcr", "tof.pcr", "energy.pcr",
                           "nba_forms.pcr"}) {
    ASSERT_TRUE(read_file(name)) << name;
    // Values k/4 + 0.5 and codes 10 k + 1: exact in every field they are written in.
    for (int p = 1; p <= Run_Dimensions.NPATT; ++p) {
      Job.Patterns(p).Pcr.Vary_Present = Job.Patterns(p).Pcr.Fix_Present = false;
      for (int s : written_slots(Job.Patterns(p), Job.Patterns(p).Pcr)) {
        Job.Patterns(p).Pattern_Values(s) = 0.25f * static_cast<float>(s % 40) + 0.5f;
        Job.Patterns(p).Pattern_Codes(s) = 10.0f * static_cast<float>(s % 40) + 1.0f;
      }
    }
    const Lines w1 = Control_File_Lines();
    const Read_Result changed = result();
    ASSERT_TRUE(read_text(joined(w1))) << name << message(1);
    for (int p = 1; p <= Run_Dimensions.NPATT; ++p) {
      for (int s : written_slots(changed.job.Patterns(p), changed.extra(p))) {
        EXPECT_FLOAT_EQ(Job.Patterns(p).Pattern_Values(s), changed.job.Patterns(p).Pattern_Values(s))
            << name << " pattern " << p << " slot " << s;
        EXPECT_FLOAT_EQ(Job.Patterns(p).Pattern_Codes(s), changed.job.Patterns(p).Pattern_Codes(s))
            << name << " pattern " << p << " slot " << s;
      }
    }
    EXPECT_EQ(joined(Control_File_Lines()), joined(w1)) << name;
  }
}

TEST_F(ControlFile, WriterReplacesThroughATemporaryFile) {
  ASSERT_TRUE(read_file("single_comm.pcr"));
  const std::string before = korv::test::read_file("job.pcr");
  Job.Options.Pcr = 1;
  // The control file stays open on unit 1 while the new one is written.
  Open_File_By_Code(1, 1, 1);
  Write_Control_File();
  EXPECT_EQ(korv::FindFMT_Error_Code, 0);
  EXPECT_FALSE(fs::exists("job.pcr.tmp"));
  EXPECT_EQ(korv::test::read_file("job.pcr"), joined(Control_File_Lines()));
  std::string first;
  EXPECT_EQ(io::read_line(1, first), io::io_ok);
  EXPECT_EQ(first, before.substr(0, before.find('\n')));
  io::close_unit(1);
  // Pcr 2: the .new file, the control file untouched.
  korv::test::write_file("job.pcr", before);
  Job.Options.Pcr = 2;
  Write_Control_File();
  EXPECT_EQ(korv::test::read_file("job.pcr"), before);
  EXPECT_TRUE(fs::exists("job.new"));
  // A directory in the way: the error, nothing left behind.
  fs::remove("job.new");
  fs::create_directory("job.new");
  Write_Control_File();
  EXPECT_EQ(korv::FindFMT_Error_Code, 100);
  EXPECT_EQ(message(1), "Error opening file: job.new");
  EXPECT_FALSE(fs::exists("job.new.tmp"));
}

// The user's comment lines between the title and the first data line are
// written back in their order after the writer's own (the chi2 and files
// lines, which are not doubled); read and written again, the file keeps its
// length.  Both layouts: the job line first, or NPATT first.
TEST_F(ControlFile, HeadCommentsAreWrittenBackInTheirOrder) {
  const Lines notes = {"!", "! Start: the cell of the published structure, moments at 3.0.",
                       "!   an indented note (100 % kept)", "! Files are in the folder of the run"};
  struct Case {
    const char* fixture;
    size_t after;  // the notes go after this many lines
    Lines own;     // the writer's head before the notes
  } cases[] = {
      {"single_comm.pcr", 3,
       {"COMM LaMnO3 at 50 K, neutrons 1.5403 A (BT1, Cu 311)", "! Current global Chi2 (Bragg contrib.) =      12.34    ",
        "! Files => DAT-file: job,  PCR-file: job"}},
      {"multi_excluded.pcr", 1,
       {"Two patterns, the second excluded from the refinement", "! Current global Chi2 (Bragg contrib.) =      12.34    "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const Lines original = korv::test::read_lines(fixture(c.fixture));
    Lines with_notes(original.begin(), original.begin() + static_cast<long>(c.after));
    with_notes.insert(with_notes.end(), notes.begin(), notes.end());
    with_notes.insert(with_notes.end(), original.begin() + static_cast<long>(c.after), original.end());
    ASSERT_TRUE(read_text(joined(with_notes))) << message(1);
    Job.Options.Pcr = 1;
    Pcr_State.Current_Global_Chi2 = 12.34f;
    const Lines first = Control_File_Lines();
    ASSERT_GT(first.size(), c.own.size() + notes.size());
    EXPECT_EQ(Lines(first.begin(), first.begin() + static_cast<long>(c.own.size())), c.own);
    EXPECT_EQ(Lines(first.begin() + static_cast<long>(c.own.size()),
                    first.begin() + static_cast<long>(c.own.size() + notes.size())),
              notes);
    ASSERT_TRUE(read_text(joined(first))) << message(1);
    Pcr_State.Current_Global_Chi2 = 12.34f;
    EXPECT_EQ(joined(Control_File_Lines()), joined(first));
  }
  Pcr_State.Current_Global_Chi2 = 0.0f;
}

// Killed while the control file is written (as when the disk is pulled
// away): the file on disk is the old one, whole.
TEST_F(ControlFile, KilledWriteLeavesTheOldControlFile) {
  ASSERT_TRUE(read_file("single_comm.pcr"));
  const std::string before = korv::test::read_file("job.pcr");
  Job.Options.Pcr = 1;
  Job.Patterns(1).Pattern_Values(1) = 0.25f;  // the new file differs
  ASSERT_NE(joined(Control_File_Lines()), before);
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes in this test's folder
  for (long long limit : {0LL, 100LL, static_cast<long long>(before.size() / 2)}) {
    SCOPED_TRACE(limit);
    EXPECT_EXIT(
        {
          korv::io::set_write_fault(limit, true);
          Write_Control_File();
          std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(korv::test::read_file("job.pcr"), before);
  }
}

// A value refined to something its field cannot hold (the zero shift grown
// past F9.5, a NaN, numbers run together in the background line) is not
// written: the control file on disk stays as it was, the error names the
// line, and no temporary file is left.
TEST_F(ControlFile, WriterRefusesValuesThatWouldNotReadBack) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const std::vector<Case> cases = {
      {"zero shift NaN", [] { Job.Patterns(1).Pattern_Values(1) = std::nanf(""); }},
      {"infinite wavelength", [] { Job.Patterns(1).Pattern_Lambda(1) = INFINITY; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(read_file("single_comm.pcr"));
    const std::string before = korv::test::read_file("job.pcr");
    Job.Options.Pcr = 1;
    c.spoil();
    Write_Control_File();
    EXPECT_EQ(korv::FindFMT_Error_Code, 100);
    EXPECT_NE(message(1).find("not written: a value is not a finite number or does not fit its field"),
              std::string::npos)
        << message(1);
    EXPECT_EQ(korv::test::read_file("job.pcr"), before);
    EXPECT_FALSE(fs::exists("job.pcr.tmp"));
  }
  // A finite value too wide for its field is written whole and reads back.
  for (float zero : {1.0e9f, -123456.5f}) {
    SCOPED_TRACE(zero);
    ASSERT_TRUE(read_file("single_comm.pcr"));
    Job.Options.Pcr = 1;
    Job.Patterns(1).Pattern_Values(1) = zero;
    Write_Control_File();
    EXPECT_EQ(korv::FindFMT_Error_Code, 0) << message(1);
    const std::string written = korv::test::read_file("job.pcr");
    EXPECT_EQ(written.find("**"), std::string::npos) << written;
    ASSERT_TRUE(read_text(written)) << message(1);
    EXPECT_FLOAT_EQ(Job.Patterns(1).Pattern_Values(1), zero);
  }
  EXPECT_TRUE(pcr::detail::run_together("0.00000167.75000"));
  EXPECT_TRUE(pcr::detail::run_together("1.500-2.250"));
  EXPECT_FALSE(pcr::detail::run_together("-1.25E-05"));
  // G11.4 fields filled to their width: the reader splits at the sign
  EXPECT_FALSE(pcr::detail::run_together("0.1200E-01-0.8000E-02"));
  EXPECT_TRUE(pcr::detail::run_together("0.1200E-010.8000E-02"));
  EXPECT_FALSE(pcr::detail::run_together("job.dat"));
  EXPECT_FALSE(pcr::detail::run_together("Ca5(PO4)3F"));
  // letters other than an exponent make a word text, wherever they stand
  for (const char* text : {"11-BM", "5-300K", "2.5-3E", "E1-2", "1.5-2.5A", "0.00000167.75000x"})
    EXPECT_FALSE(pcr::detail::run_together(text)) << text;
  EXPECT_TRUE(pcr::detail::run_together("1.5-2.5E-3"));
}

TEST_F(ControlFile, EachNewFileConditionFlippedAlone) {
  // Base: Pcr 1, Cry 0, Job 0 and 1, not sequential, final chi2 1.2 times the recorded one.
  struct Case {
    const char* what;
    std::function<void()> flip;
  };
  auto base = [&] {
    ASSERT_TRUE(read_file("multi_excluded.pcr"));
    Job.Options.Pcr = 1;
    Job.Options.Chi2_Recorded = 10.0f;
    Sequential_Mode = 0;
  };
  const std::vector<Case> cases = {
      {"Pcr 0", [] { Job.Options.Pcr = 0; }},
      {"Pcr 2", [] { Job.Options.Pcr = 2; }},
      {"Cry 2", [] { Job.Options.Cry = 2; }},
      {"Cry -2", [] { Job.Options.Cry = -2; }},
      {"Job 2 on an included pattern", [] { Job.Patterns(1).Job = 2; }},
      {"sequential", [] { Sequential_Mode = 1; }},
      {"chi2 below 1.2 times", [] {}},
  };
  base();
  EXPECT_TRUE(Apply_New_Control_File_Rule(12.0f));
  EXPECT_EQ(Job.Options.Pcr, 2);
  Write_Control_File();
  EXPECT_TRUE(fs::exists("job.new"));
  const std::string pcr_before = korv::test::read_file("job.pcr");
  EXPECT_EQ(pcr_before, korv::test::read_file(fixture("multi_excluded.pcr")));
  // Job 2 on the excluded pattern does not count; Job 4 passes.
  base();
  Job.Patterns(2).Job = 2;
  Job.Patterns(1).Job = 4;
  EXPECT_TRUE(Apply_New_Control_File_Rule(12.0f));
  for (const auto& c : cases) {
    base();
    fs::remove("job.new");
    c.flip();
    const float chi2 = std::string(c.what) == "chi2 below 1.2 times" ? 11.9f : 12.0f;
    const int pcr_before_rule = Job.Options.Pcr;
    EXPECT_FALSE(Apply_New_Control_File_Rule(chi2)) << c.what;
    EXPECT_EQ(Job.Options.Pcr, pcr_before_rule) << c.what;
    Write_Control_File();
    // Pcr 1 writes over the control file, Pcr 2 as .new, Pcr 0 nothing.
    EXPECT_EQ(fs::exists("job.new"), pcr_before_rule == 2) << c.what;
    if (pcr_before_rule == 1) {
      EXPECT_NE(korv::test::read_file("job.pcr"), pcr_before) << c.what;
    }
    Sequential_Mode = 0;
  }
}

TEST_F(ControlFile, NamesSplitAtTheLastPointAfterTheLastSeparator) {
  struct Case {
    std::string text, name, ext;
  };
  const std::vector<Case> cases = {
      {"x.dat", "x", ".dat"},      {"../x.dat", "../x", ".dat"}, {"../dir.v1/x", "../dir.v1/x", ""},
      {"a.b.xrdml", "a.b", ".xrdml"}, {"run.xrdmlx", "run", ".xrdml"}, {"plain", "plain", ""},
      {"C:\\data.d\\scan.uxd", "C:\\data.d\\scan", ".uxd"},
      // a pattern without a name is written as its extension alone
      {".int", "", ".int"}, {"my run.v2/.int", "my run.v2/", ".int"}, {"my run.v2/Müller", "my run.v2/Müller", ""},
  };
  for (const auto& c : cases) {
    std::string name, ext;
    Split_File_Name(c.text, name, ext);
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(ext, c.ext) << c.text;
  }
}

TEST_F(ControlFile, NextFileOfANumberedSeries) {
  for (const char* f : {"sample_007.dat", "sample_008.dat", "sample_010.dat", "sample_0009.dat", "other_011.dat"})
    korv::test::write_file(f, "d\n");
  EXPECT_EQ(Next_Series_File("sample_007", ".dat"), "sample_008");
  EXPECT_EQ(Next_Series_File("sample_008", ".dat"), "sample_010");
  EXPECT_EQ(Next_Series_File("sample_010", ".dat"), "sample_010");
  EXPECT_EQ(Next_Series_File("sample_999", ".dat"), "sample_999");
  EXPECT_EQ(Next_Series_File("sample_007", ".xy"), "sample_007");
  EXPECT_EQ(Next_Series_File("noseries", ".dat"), "noseries");
  // A nine-digit number: one listing, no probing of a billion names.
  korv::test::write_file("big_123456790.dat", "d\n");
  EXPECT_EQ(Next_Series_File("big_000000001", ".dat"), "big_123456790");
  fs::create_directories("sub");
  korv::test::write_file("sub/s_02.dat", "d\n");
  EXPECT_EQ(Next_Series_File("sub/s_01", ".dat"), "sub/s_02");
}

TEST_F(ControlFile, SequentialWriterAdvancesTheDataFiles) {
  ASSERT_TRUE(read_file("multi_excluded.pcr"));
  korv::test::write_file("pat_a_001.dat", "d\n");
  korv::test::write_file("pat_a_002.dat", "d\n");
  korv::set_text(Job.Patterns(1).Data_File_Name, "pat_a_001");
  Sequential_Mode = 1;
  Multi_Pattern_Job = true;
  const std::string text = joined(Control_File_Lines());
  Sequential_Mode = 0;
  EXPECT_NE(text.find("\npat_a_002.dat\n"), std::string::npos);
}

TEST_F(ControlFile, ReaderFlagAndSearchSettings) {
  // The menu's run gives Ls2 4 to pattern 1 when no pattern has it.
  ASSERT_TRUE(read_file("multi_excluded.pcr"));
  EXPECT_EQ(Job.Patterns(1).Ls2, 0);
  ASSERT_TRUE(read_text(korv::test::read_file(fixture("multi_excluded.pcr")), 1));
  EXPECT_EQ(Job.Patterns(1).Ls2, 4);
  // Cry 2: one pattern, no background or instrument lines, output flags off.
  std::string text =
      "Search job\n"
      "   0   7   1   5   1   0   0   0   0   0   0   0   0   0   2   0   0   0   0\n"
      "   0   1   0   1   1   1   0   1   0   1  10   0   0   1   0   1   1\n"
      " 10  0.10  1.00  1.00  1.00  1.00     3.0000   0.050000   167.7500   0.000   0.000\n"
      "   0    !Number of refined parameters\n";
  ASSERT_TRUE(read_text(text)) << message(1);
  const Refine_Pattern_Type& a = Job.Patterns(1);
  EXPECT_EQ(a.Nba, 0);
  EXPECT_EQ(a.Nex, 0);
  EXPECT_EQ(a.Int, 1);
  EXPECT_EQ(a.Ppl, 0);
  EXPECT_EQ(a.Ls1, 0);
  EXPECT_EQ(a.Ana, 0);
  EXPECT_EQ(Job.Options.Sho, 0);
  EXPECT_FLOAT_EQ(a.Ratio(1), 1.0f);
  EXPECT_FLOAT_EQ(a.Ratio(2), 0.0f);
  const Lines out = Control_File_Lines();
  EXPECT_EQ(out.back(), "       0    !Number of refined parameters");
}

TEST_F(ControlFile, RunOfAMultiPatternJobWithTheReader) {
  korv::test::write_file("job.pcr", korv::test::read_file(fixture("multi_excluded.pcr")));
  Stage_Stub_Calls.clear();
  Run_Refinement(0, std::nullopt, Control_File_Run_Stages());
  EXPECT_EQ(Stage_Stub_Calls, (Lines{"Run_Setup_Stub", "LSQ_Cycles_Stub", "Final_Output_Stub"}));
  EXPECT_EQ(Job.Options.NCY, 5);
  // Two patterns: files opened from now on carry the suffix, and the names
  // come from the job model's records.
  EXPECT_TRUE(Pattern_Suffix_On);
  Open_File_By_Code(5, 2, 0);
  EXPECT_FALSE(Run_Error_Flag) << Run_Error_Message;
  EXPECT_EQ(trimmed(Opened_File_Name), "../multi_excluded_data/pat_b.v2.xy");
  io::close_unit(4);
  Open_File_By_Code(11, 2, 0);
  EXPECT_EQ(trimmed(Opened_File_Name), "job_2.prf");
  io::close_unit(17);
  Pattern_Suffix_On = false;
  Pattern_File_Source = nullptr;
}

TEST_F(ControlFile, RunStopsOnAReaderError) {
  std::string text = korv::test::read_file(fixture("multi_excluded.pcr"));
  text.replace(text.find("pat_a.dat"), 9, "missing.dat");
  korv::test::write_file("job.pcr", text);
  Stage_Stub_Calls.clear();
  pane.clear();
  try {
    Run_Refinement(0, std::nullopt, Control_File_Run_Stages());
    ADD_FAILURE() << "no abort";
  } catch (const Run_Abort& a) {
    EXPECT_EQ(a.message, " Program interrupted");
  }
  EXPECT_TRUE(Stage_Stub_Calls.empty());
  ASSERT_GE(pane.size(), 2u);
  EXPECT_EQ(pane[pane.size() - 2], " => Error reading the PCR file:");
  EXPECT_EQ(pane.back(), " => The data file: missing.dat does not exist! -> Pattern#  1");
  EXPECT_FALSE(io::unit_connected(1));
  Pattern_File_Source = nullptr;
}

// A single-pattern file around one job line, one flags line and the lines
// after the flags.
std::string single_job(const std::string& job_line, const std::string& flags_line, const std::string& rest) {
  return "COMM t\n" + job_line + "\n" + flags_line + "\n" + rest;
}
const std::string flags17 = "   0   0   1   0   1   0   0   0   0   1  10   0   0   0   0   0   0";
const std::string line_2theta =
    " 1.540560 1.544390  0.50000   50.000 12.0000  0.0000  0.0000   30.00    0.0000  0.0000\n";
const std::string cycles_2theta = " 10  0.10  1.00  1.00  1.00  1.00     5.0000   0.050000   120.0000   0.000   0.000\n";
const std::string groups_nba0 =
    "       0    !Number of refined parameters\n"
    "  0.00000    0.0  0.00000    0.0  0.00000    0.0 1.540560    0.00   0\n"
    "   1 2 3 4 5 6\n   0 0 0 0 0 0\n";

TEST_F(ControlFile, WeightingLines) {
  struct Case {
    std::string lines;
    float first, sixth;
    bool refine;
  };
  const std::vector<Case> cases = {
      {"WGHT 0.5 0 0 0 0 0.2 refine\n", 0.5f, 0.2f, true},
      {"WGHT 0.5 0 0 0 0 0.2 fixed\n", 0.5f, 0.2f, false},
      {"wght 0.5 0 x 0 0 0.2 refine\n", 0.1f, 0.3333333f, false},  // the single-layout default
      {"! c\nWght 0.7 0 0 0 0 0.1 refine\nWGHT 0.6 0 0 0 0 0.4 fixed\n", 0.6f, 0.4f, true},  // the last wins
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(read_text(single_job("   0   7   1   0   0   0   0   0   3   0   0   0   0   0   0   0   0   0   0",
                                     c.lines + flags17, line_2theta + cycles_2theta + groups_nba0)))
        << c.lines << message(1) << message(2);
    const WGHT_Type& w = Job.Patterns(1).WGHT;
    EXPECT_FLOAT_EQ(w.Par(1), c.first) << c.lines;
    EXPECT_FLOAT_EQ(w.Par(6), c.sixth) << c.lines;
    EXPECT_EQ(w.Refine, c.refine) << c.lines;
  }
  // The multi-pattern default first parameter is 0.2.
  std::string text = korv::test::read_file(fixture("multi_excluded.pcr"));
  text.replace(text.find("WGHT   0.5 0 0 0 0 0.2  refine"), 30, "WGHT   0.5 0 a 0 0 0.2  refine");
  ASSERT_TRUE(read_text(text));
  EXPECT_FLOAT_EQ(Job.Patterns(1).WGHT.Par(1), 0.2f);
  EXPECT_FALSE(Job.Patterns(1).WGHT.Refine);
}

TEST_F(ControlFile, ResolutionFileOfAPattern) {
  korv::test::write_file("inst.irf", "irf\n");
  Control_File_Hooks.Read_Instrument_Resolution = [](int p) {
    Job.Patterns(p).Pcr.IRF_Gives_Lambda = true;
    Job.Patterns(p).Pattern_Lambda = korv::Vec<float, 2>{{1.2f, 1.2f}};
    Job.Patterns(p).Thmin = 12.0f;  // the range of the resolution file
  };
  const std::string job = "   0   7   1   0   0   0   0   0   0   0   0   1   0   0   0   0   0   0   0";
  const std::string flags = "   0   0   0   0   1   0   0   0   0   1  10   0   0   0   0   0   0";
  ASSERT_TRUE(read_text(single_job(job, "! irf\ninst.irf\n" + flags, line_2theta + cycles_2theta + groups_nba0)))
      << message(1);
  const Refine_Pattern_Type& a = Job.Patterns(1);
  EXPECT_EQ(trimmed(a.IRF_File_Name), "inst.irf");
  EXPECT_EQ(a.Ioc, 1);                              // Res with Ioc 0
  EXPECT_FLOAT_EQ(a.Thmin, 12.0f);                  // larger than the 5.0 read
  EXPECT_FLOAT_EQ(a.Thmax, 120.0f);
  EXPECT_FLOAT_EQ(a.Pattern_Lambda(1), 1.2f);       // the resolution file's wavelength stays
  EXPECT_FLOAT_EQ(a.Bkpos, 50.0f);                  // the control file's
  // Written back with its name after the comment line.
  const std::string text = joined(Control_File_Lines());
  EXPECT_NE(text.find("!  Resolution file for Pattern#   1\ninst.irf\n"), std::string::npos);
  // A missing file, and a run error of the resolution reader.
  EXPECT_FALSE(read_text(single_job(job, "gone.irf\n" + flags, "")));
  EXPECT_EQ(message(1), " The IRF file: gone.irf does not exist! -> Pattern#  1");
  Control_File_Hooks.Read_Instrument_Resolution = [](int) {
    Run_Error_Flag = true;
    korv::set_text(Run_Error_Message, "Error opening Instrumental Resolution File: inst.irf");
  };
  Pcr_Stub_Calls.clear();
  read_text(single_job(job, "inst.irf\n" + flags, line_2theta + cycles_2theta + groups_nba0));
  EXPECT_TRUE(Run_Error_Flag);
  // The reading stopped there: no later stage ran.
  EXPECT_EQ(Pcr_Stub_Calls, (Lines{"Reset_Model_Data_Stub"}));
  EXPECT_EQ(Job.Options.NCY, 1);
  Clear_Run_Error();
}

TEST_F(ControlFile, JobRulesAfterReading) {
  struct Case {
    std::string job_line;
    std::function<void()> check;
  };
  Sequential_Mode = 0;
  const std::vector<Case> cases = {
      // Laue data without a search switch: Cry 1 and integrated intensities.
      {"   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0  10   0   0   0",
       [] {
         EXPECT_EQ(Job.Options.Cry, 1);
         EXPECT_EQ(Job.Patterns(1).Int, 1);
       }},
      // Cry 4: one phase, Job 0 becomes 2, the output flags off.
      {"   0   7   3   0   0   0   0   0   0   0   0   0   0   0   4   0   0   0   0",
       [] {
         EXPECT_EQ(Job.Options.Nph, 1);
         EXPECT_EQ(Job.Patterns(1).Job, 2);
         EXPECT_EQ(Job.Patterns(1).Ioc, 1);
       }},
      // Nex -1 passes, Nba -4 is 4 with sign -1, Job 1 gives the other angle form.
      {"   1   7   0  -4  -1   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
       [] {
         EXPECT_EQ(Job.Patterns(1).Nex, -1);
         EXPECT_EQ(Job.Patterns(1).Nba, 4);
         EXPECT_EQ(Job.Patterns(1).Bkg_Sign, -1);
         EXPECT_TRUE(Job.Patterns(1).Pcr.Alt_Angle_Form);
         EXPECT_EQ(Job.Options.Nph, 1);  // Nph 0 becomes 1
       }},
      {"   0   7   1   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
       [] { EXPECT_TRUE(Job.Patterns(1).Pcr.Bkg_Special); }},
      {"   0   7   1  -2   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
       [] { EXPECT_TRUE(Job.Patterns(1).Pcr.Bkg_Special); }},
      {"   0   7   1   2   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
       [] { EXPECT_FALSE(Job.Patterns(1).Pcr.Bkg_Special); }},
  };
  for (const auto& c : cases) {
    // Only the reading up to the flags matters; the rest may fail.
    read_text(single_job(c.job_line, flags17, ""));
    c.check();
  }
  // Sequential mode: the output flags of a series.
  Sequential_Mode = 1;
  read_text(single_job("   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
                       "   1   1   0   1   0   1   0   1   0   1  10   0   1   1   1   0   1", ""));
  Sequential_Mode = 0;
  EXPECT_EQ(Job.Options.Rpa, -2);
  EXPECT_EQ(Job.Options.Pcr, 1);
  EXPECT_EQ(Job.Options.Sho, 1);
  EXPECT_EQ(Job.Options.Sym, 0);
  EXPECT_EQ(Job.Patterns(1).Ipr, 0);
  EXPECT_EQ(Job.Patterns(1).Ioc, 1);
  EXPECT_EQ(Job.Patterns(1).Fou, 0);
}

TEST_F(ControlFile, DataFileWithoutExtension) {
  std::string text = korv::test::read_file(fixture("multi_excluded.pcr"));
  text.replace(text.find("pat_a.dat"), 9, "mydata");
  korv::test::write_file("mydata.int", "int\n");
  ASSERT_TRUE(read_text(text)) << message(1);
  EXPECT_EQ(trimmed(Job.Patterns(1).Data_File_Ext), ".int");
  korv::test::write_file("mydata.dat", "dat\n");
  ASSERT_TRUE(read_text(text));
  EXPECT_EQ(trimmed(Job.Patterns(1).Data_File_Ext), ".dat");
  // A name beginning with ../ keeps its directory part.
  fs::create_directories("../up");
  korv::test::write_file("../up/x.dat", "d\n");
  text.replace(text.find("mydata"), 6, "../up/x.dat");
  ASSERT_TRUE(read_text(text)) << message(1);
  EXPECT_EQ(trimmed(Job.Patterns(1).Data_File_Name), "../up/x");
}

TEST_F(ControlFile, EchoAndTheStagesAfterTheGlobalSection) {
  Pcr_Stub_Calls.clear();
  std::string text = korv::test::read_file(fixture("single_comm.pcr"));
  text.replace(0, 4, "COMM Print_PCR");
  ASSERT_TRUE(read_text(text));
  EXPECT_TRUE(Job.Options.Echo_On);
  EXPECT_EQ(Job.Options.Echo_Unit, 111);
  EXPECT_FALSE(io::unit_connected(111));  // closed at the end of the reading
  // Every line read is in the echo, once.
  const Lines echo = korv::test::read_lines("debug_PCR.lst");
  const Lines file = korv::test::split_lines(text, true);
  EXPECT_EQ(echo.size(), file.size());
  EXPECT_EQ(echo.front(), trimmed(file.front()));
  // the reading does not call the writer, also for a file written back (Pcr 1)
  EXPECT_EQ(Job.Options.Pcr, 1);
  EXPECT_EQ(Pcr_Stub_Calls, (Lines{"Reset_Model_Data_Stub", "Read_Control_File_Body_Stub",
                                   "Set_Phase_Symmetry_Codes_Stub"}));
  // The writer rebuilds the codewords when they were decoded.
  Pcr_Stub_Calls.clear();
  Job.Options.Codes_Decoded = true;
  Control_File_Lines();
  EXPECT_EQ(Pcr_Stub_Calls, (Lines{"Encode_Codewords_Stub", "Write_Control_File_Body_Stub"}));
}

TEST_F(ControlFile, ResolutionBankOfATofPattern) {
  // Res 5: the bank angle comes from the resolution file, whatever the file held.
  korv::test::write_file("tof.irf", "irf\n");
  Control_File_Hooks.Read_Instrument_Resolution = [](int p) {
    Job.Patterns(p).Pcr.IRF_TwoTheta_Bank = 90.0f;
    Job.Patterns(p).Pcr.IRF_Dtt1 = 100.0f;
  };
  std::string text = korv::test::read_file(fixture("tof.pcr"));
  text.replace(text.find("  -1  10  -5   1   0   0   0   0   0"), 36, "  -1  10  -5   1   0   0   0   0   5");
  text.replace(text.find("!Mat Pcr"), 0, "tof.irf\n");
  ASSERT_TRUE(read_text(text)) << message(1) << message(2);
  const Refine_Pattern_Type& a = Job.Patterns(1);
  EXPECT_FLOAT_EQ(a.TwoThetaBank, 90.0f);
  // 2 sind(45) = sqrt(2).
  EXPECT_NEAR(a.Pattern_Values(9), std::sqrt(2.0), 2e-7);
  EXPECT_NEAR(a.Dtt1, a.Pattern_Values(2) + 100.0f, 1e-3);
  const std::string out = joined(Control_File_Lines());
  EXPECT_NE(out.find("!    Zero_i+SHF    Dtt1_i+SHF    Dtt2_i+SHF    TwoThetaBank (Only shifts are refined)\n"),
            std::string::npos);
  EXPECT_NE(out.find("    90.000    0.00   3\n"), std::string::npos);
}

TEST_F(ControlFile, ThermalLinesOfAnEnergyPatternAndEmptyProfileBlocks) {
  // Npr 10 on an energy pattern: the thermal-branch lines are read, and
  // written back, for Uni 2 as for Uni 1.  MORE 2 with no profile: a codes
  // line of one zero keeps the next line in its place.
  std::string text = korv::test::read_file(fixture("energy.pcr"));
  text.replace(text.find("   0   7   1  -2   0"), 20, "   0  10   1  -2   0");
  const std::string zero = "   0.01000   11.00   0.00000    0.00   0.00000    0.00     0.200\n";
  text.replace(text.find(zero), zero.size(),
               "   0.01000   11.00   0.00000    0.00   0.00000    0.00    11.478    0.00   2\n"
               "  -2.5 7000.0 -1.25 1.5 0.25\n  0 41 0 0 0\n   0\n   0\n");
  ASSERT_TRUE(read_text(text)) << message(1) << message(2);
  const Refine_Pattern_Type& a = Job.Patterns(1);
  EXPECT_FLOAT_EQ(a.Pattern_Values(5), 7000.0f);
  EXPECT_FLOAT_EQ(a.Pattern_Codes(5), 41.0f);
  EXPECT_FLOAT_EQ(a.Dtt1t, 7000.0f);
  EXPECT_EQ(a.MORE, 2);
  EXPECT_EQ(Job.Patterns(1).Pcr.N_Back_Profiles, 0);
  EXPECT_FLOAT_EQ(a.FWINDOW, 25.0f);
  const Lines w1 = Control_File_Lines();
  const std::string out = joined(w1);
  EXPECT_NE(out.find("!   Zerot/Code    Dtt1t/Code    Dtt2t/Code    x-cross/Code   Width/Code\n"), std::string::npos);
  EXPECT_NE(out.find("\n   0\n          0.0000\n"), std::string::npos);
  ASSERT_TRUE(read_text(out)) << message(1);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Pattern_Values(5), 7000.0f);
  EXPECT_FLOAT_EQ(Job.Patterns(1).FWINDOW, 25.0f);
  EXPECT_EQ(joined(Control_File_Lines()), out);
}

TEST_F(ControlFile, ScatteringFactorTableLimits) {
  // Table form: 59 rows end the table without a closing row, and the writer
  // writes none.
  auto file = [](const std::string& nsc, const std::string& entry) {
    return single_job("   0   7   1   0   0  " + nsc + "   0   0   0   0   0   0   0   0   0   0   0   0   0", flags17,
                      line_2theta + cycles_2theta + entry + groups_nba0);
  };
  std::string rows;
  for (int i = 0; i < 59; ++i) rows += io::fmt("(F8.3,1X,F12.5)", 0.01 * i, 10.0 - 0.1 * i) + "\n";
  ASSERT_TRUE(read_text(file("-1", "Cu      0.00000   0.00000   1\n" + rows))) << message(1) << message(2);
  EXPECT_EQ(Job.Patterns(1).Sf_NTab(1), 59);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Sf_Coef(59, 1), 10.0f - 5.8f);
  const std::string out = joined(Control_File_Lines());
  EXPECT_EQ(out.find("-100.0"), std::string::npos);
  ASSERT_TRUE(read_text(out)) << message(1);
  EXPECT_EQ(Job.Patterns(1).Sf_NTab(1), 59);
  // Coefficient form: the 60th table row is an error.
  std::string table;
  for (int i = 0; i < 60; ++i) table += io::fmt("(2F8.3)", 0.01 * i, 5.0) + "\n";
  EXPECT_FALSE(read_text(file(" 1", "Cu      0.00000   0.00000   1\n" + table)));
  EXPECT_EQ(korv::FindFMT_Error_Code, 100);
  EXPECT_EQ(message(1), " Too many scattering factor entries");
}

TEST_F(ControlFile, BackgroundPositionDefault) {
  ASSERT_TRUE(read_file("multi_excluded.pcr"));
  // Bkpos 0 with the range 5 to 150: (150 - 5) / 2.
  EXPECT_FLOAT_EQ(Job.Patterns(2).Bkpos, 72.5f);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Bkpos, 50.0f);
}

TEST_F(ControlFile, RunArraysSizedByTheReaderAndAFailedAllocationEndsTheRun) {
  Control_File_Hooks.Size_Run_Arrays = Default_Pcr_Hooks().Size_Run_Arrays;
  korv::test::write_file("job.pcr", korv::test::read_file(fixture("single_comm.pcr")));
  Allocated_Bytes = 0;
  Run_Refinement(0, std::nullopt, Control_File_Run_Stages());
  EXPECT_GT(Allocated_Bytes, 0);
  // A refused allocation: its lines, the run ends, the process goes on.
  Allocation_Failure_Hook = [](int, std::string_view) { return true; };
  pane.clear();
  Stage_Stub_Calls.clear();
  EXPECT_EQ(Run_From_Menu(Control_File_Run_Stages()), 1);
  Allocation_Failure_Hook = nullptr;
  EXPECT_TRUE(Stage_Stub_Calls.empty());
  bool shown = false;
  for (const auto& l : pane) shown |= l.rfind(" => Error allocating ", 0) == 0;
  EXPECT_TRUE(shown);
  EXPECT_FALSE(io::unit_connected(1));
  EXPECT_FALSE(io::unit_connected(7));
  EXPECT_TRUE(fs::exists("job.out"));
  Deallocate_Run_Arrays();
  Pattern_File_Source = nullptr;
}


}  // namespace refine_control_file_test
