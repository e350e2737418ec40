#include "refine_integrated_intensities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_magnetic_symmetry.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"
#include "refine_sx_least_squares.h"
#include "refine_sx_merging.h"

namespace refine {
namespace refine_integrated_intensities_test {

constexpr int MaxR = 10;

// One pattern, two phases (cubic P, a = 10 A), small reflection arrays; the
// listing in memory, screen lines captured; .int files named after the test.
struct Int_Job : ::testing::Test {
  std::vector<std::string> screen;
  void SetUp() override {
    Deallocate_Run_Arrays();
    Run_Dimensions = Run_Dimensions_Type{};
    Run_Dimensions.NPATT = 1;
    Run_Dimensions.MaxPOINT = 40;
    Run_Dimensions.MaxREFLX = MaxR;
    Run_Dimensions.MaxPARAM = 4;
    Run_Dimensions.MaxOVERL = 4;
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 2, 1));
    ASSERT_TRUE(Allocate_Run_Arrays(Job));
    Job.Options.Nph = 2;
    Pattern_File_Source = [](int n) {
      if (n < 1 || n > Job.Patterns.size()) return Pattern_File_Ref{};
      Refine_Pattern_Type& p = Job.Patterns(n);
      return Pattern_File_Ref{&p.Data_File_Name, &p.Data_File_Ext, &p.IRF_File_Name, p.Int};
    };
    korv::set_text(Control_File_Code, "job");
    Clear_Run_Error();  // a failed open of an earlier test leaves the flag
    for (int ph = 1; ph <= 2; ++ph) {
      Refine_Phase_Type& f = Job.Phases(ph);
      korv::Set_SpaceGroup("P 1", f.SpG);
      korv::set_crystal_cell(korv::Vec3f{{10.0f, 10.0f, 10.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, f.Cell, 'A');
      Job.Patterns(1).Phase(ph).Irf = 4;
      Job.Patterns(1).Phase(ph).Contribution = 1;
    }
    korv::io::open_unit_memory(7);
    Message_Unit = 6;
    Message_Sink = [this](std::string_view l) { screen.emplace_back(l); };
  }
  void TearDown() override {
    korv::io::close_unit(7);
    Message_Sink = nullptr;
    Pattern_File_Source = nullptr;
    Deallocate_Run_Arrays();
  }
  static std::string listing() { return korv::io::memory_contents(7); }
  // The .int file of the pattern (code 6 finds the data file name + ".int").
  static void int_file(const std::string& text, const std::string& tag = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string("sx_") + info->name() + tag;
    korv::test::write_file(name + ".int", text);
    korv::set_text(Job.Patterns(1).Data_File_Name, name);
    korv::set_text(Job.Patterns(1).Data_File_Ext, ".dat");
  }
  bool shown(std::string_view text) const {
    for (const auto& l : screen)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  static std::string abort_text(int ph = 1) {
    try {
      Read_Integrated_Intensities(1, ph);
    } catch (const Run_Abort& a) {
      return a.message;
    }
    return "";
  }
  static Phase_Pattern_Type& stats(int ph = 1) { return Job.Phases(ph).Pattern(1); }
  static float& FOBS(int k) { return Run_Arrays.FOBS(k, 1); }
  static float& SIGM(int k) { return Run_Arrays.SIGM(k, 1); }
  static int& ICOD(int k) { return Run_Arrays.ICOD(k, 1); }
};

TEST(IntegratedFormat, RealsCountedAndShortFormatsCompleted) {
  struct Case {
    const char* format;
    int required, reals;
    const char* used;
  } cases[] = {
      {"(3i4,2f10.2,i4)", 5, 2, "(3i4,2f10.2,i4,3f8.0)"},
      {"(3i4,2f10.2,i4,3f8.2)", 5, 5, "(3i4,2f10.2,i4,3f8.2)"},
      {"(3i4,f10.2,f10.2,i4,f8.2,f8.2,f8.2)", 5, 5, "(3i4,f10.2,f10.2,i4,f8.2,f8.2,f8.2)"},
      {"(3i4,2f8.3,i4,3F8.2)", 7, 5, "(3i4,2f8.3,i4,3F8.2,2f8.0)"},
      {"(3i4,2f8.3,i4)", 8, 2, "(3i4,2f8.3,i4,6f8.0)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format_Real_Count(c.format), c.reals) << c.format;
    EXPECT_EQ(Amend_Integrated_Format(c.format, c.required), c.used) << c.format;
  }
}

TEST(IntegratedFormat, MosaicCoefficientsAndClusterFactor) {
  // Becker & Coppens (1974) at 2theta = 90 deg (u = 0) and 60 deg (u = 0.5)
  EXPECT_FLOAT_EQ(Gaussian_Mosaic_A(0.0f), 0.58f);
  EXPECT_FLOAT_EQ(Gaussian_Mosaic_A(0.5f), 0.58f + 0.24f + 0.06f);
  EXPECT_FLOAT_EQ(Gaussian_Mosaic_B(0.5f), 0.0075f);
  EXPECT_FLOAT_EQ(Lorentzian_Mosaic_A(0.5f), 0.1675f);
  EXPECT_FLOAT_EQ(Lorentzian_Mosaic_B(0.5f), 0.15f - 0.2f * 0.0625f);
  EXPECT_FLOAT_EQ(Lorentzian_Mosaic_B(-0.2f), 0.09f);
  // theta = 30 deg, no absorption: 1/(2 sin^2 cos) = 2.3094; X-rays with
  // K = 0.5: (1 - K) + K cos^2 60 = 0.625
  const float s2 = 0.25f, c = std::sqrt(0.75f);
  EXPECT_NEAR(Powder_Lp_Absorption(1, 0.0f, 0.0f, 0.0f, s2, c), 2.309401f, 1e-5f);
  EXPECT_NEAR(Powder_Lp_Absorption(0, 0.0f, 0.5f, 0.0f, s2, c), 2.309401f * 0.625f, 1e-5f);
  // monochromator term without K: 1 + c2m cos^2 2theta
  EXPECT_NEAR(Powder_Lp_Absorption(2, 0.8f, 0.0f, 0.0f, s2, c), 2.309401f * 1.2f, 1e-5f);
  // muR = 1 at s2 = 0.25: exp(-1.7041 + 0.18645)
  EXPECT_NEAR(Powder_Lp_Absorption(1, 0.0f, 0.0f, 1.0f, s2, c), 2.309401f * std::exp(-1.51765f), 1e-5f);
}

// F^2 file with a short FORMAT, unit weights: the example of two observed
// reflections F^2 = 10, 20 with sigma 1, 3 gives MeanVariance 5 and
// SumF2w = (100 + 400)/5; code 25 is stored but not observed; a comment is
// skipped and a blank line ends the list.
TEST_F(Int_Job, ShortFormatUnitWeightsAndCodes) {
  Job.Patterns(1).Iwg = 1;
  Job.Patterns(1).Phase(1).RMub = 3.0f;
  int_file(
      "LaMnO3 test\n"
      "! comment before the format\n"
      "(3i4,2f10.2,i4)\n"
      "  0.84 0 0\n"
      "   1   0   0     10.00      1.00   1\n"
      "! a comment inside the list\n"
      "   1   1   0     20.00      3.00   2\n"
      "   1   1   1     30.00      1.00  25\n"
      "   2   0   0      5.00      0.00   1\n"
      "\n"
      "   2   1   0     50.00      1.00   1\n");
  Read_Integrated_Intensities(1, 1);
  EXPECT_TRUE(shown(" WARNING: For integrated intensity data the program expect to read 3 final real numbers"));
  EXPECT_TRUE(shown(" WARNING: The format has been changed accordingly to: (3i4,2f10.2,i4,3f8.0)"));
  const Phase_Pattern_Type& s = stats();
  EXPECT_EQ(s.Int_NRef, 4);
  EXPECT_EQ(s.Int_NObs, 2);  // 5 < 3 * 2 (sigma 0 became 2)
  EXPECT_FLOAT_EQ(s.Mean_Variance, 5.0f);
  EXPECT_FLOAT_EQ(s.SumF2w, 100.0f);
  EXPECT_FLOAT_EQ(s.SumF2, 30.0f);
  EXPECT_NEAR(s.SumF, std::sqrt(10.0f) + std::sqrt(20.0f), 1e-5f);
  // file order from the top slot down
  const auto c = Unpack_Reflection_Code(Run_Arrays.IREFS(MaxR, 1));
  EXPECT_EQ(c.h, 1);
  EXPECT_EQ(c.k, 0);
  EXPECT_EQ(c.phase, 1);
  EXPECT_FLOAT_EQ(FOBS(MaxR - 1), 20.0f);
  EXPECT_EQ(ICOD(MaxR - 1), 2);
  EXPECT_EQ(ICOD(MaxR - 2), 0);        // code 25
  EXPECT_FLOAT_EQ(SIGM(MaxR - 3), 2.0f);  // sigma 0
  // d = 1/(2s): s of (1 0 0) in a 10 A cubic cell is 0.05
  EXPECT_NEAR(Run_Arrays.REFS(MaxR, 4, 1), 0.05f, 1e-6f);
  // x1 .. x3 read as 0 from the missing columns
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(Run_Arrays.REFS(MaxR, j, 1), 0.0f);
  EXPECT_NE(listing().find("    Mean Variance for unit Weighting:         5.0"), std::string::npos) << listing();
}

// F data: F = 2, sigma(F) = 0.5, n = 3 counts while reading (2 >= 1.5) and
// fails after conversion (F^2 = 4 < 3 * 2): code 0, still in Nobserv, but
// out of SumF and the mean variance, which cover the observations the
// passes compare (F = 10 alone).  A negative F stays as read.  Conventional
// weights: SumF2w = F^4/sigma(F^2)^2.
TEST_F(Int_Job, AmplitudesConvertedAndRetested) {
  Job.Patterns(1).Iwg = 0;
  Job.Patterns(1).Phase(1).RMub = 3.0f;
  int_file(
      "F data\n(3i4,2f8.2,i4,3f8.2)\n1.5 1 0\n"
      "   1   0   0    2.00    0.50   1\n"
      "   0   1   0   10.00    1.00   1\n"
      "   0   0   1   -3.00    1.00   1\n");
  Read_Integrated_Intensities(1, 1);
  const Phase_Pattern_Type& s = stats();
  EXPECT_EQ(s.Int_NObs, 2);
  EXPECT_FLOAT_EQ(FOBS(MaxR), 4.0f);
  EXPECT_FLOAT_EQ(SIGM(MaxR), 2.0f);
  EXPECT_EQ(ICOD(MaxR), 0);
  EXPECT_FLOAT_EQ(FOBS(MaxR - 1), 100.0f);
  EXPECT_FLOAT_EQ(SIGM(MaxR - 1), 20.0f);
  EXPECT_FLOAT_EQ(FOBS(MaxR - 2), -3.0f);
  // SumF: the F of both observations counted while reading (2 >= 3 * 0.5,
  // 10 >= 3 * 1), the one that fails the F^2 test after conversion included
  EXPECT_FLOAT_EQ(s.SumF, 2.0f + 10.0f);
  EXPECT_FLOAT_EQ(s.SumF2, 100.0f);
  EXPECT_FLOAT_EQ(s.SumF2w, 100.0f * 100.0f / 400.0f);
  EXPECT_FLOAT_EQ(s.Mean_Variance, 400.0f);
  EXPECT_NE(listing().find(" -> Reflection: (   1   0   0)  of domain  1 is excluded because fobs <   3.0*sigma"),
            std::string::npos)
      << listing();
}

// Two phases of one pattern: the second phase's block lies below the first;
// a second file without reflections leaves NREF 0 and does not stop.
TEST_F(Int_Job, TwoPhasesShareThePatternSlots) {
  int_file("one\n(3i4,2f8.2,i4,3f8.2)\n1.0\n   1   0   0   10.00    1.00   1\n   0   1   0   20.00    1.00   1\n",
           "_1");
  Read_Integrated_Intensities(1, 1);
  int_file("two\n(3i4,2f8.2,i4,3f8.2)\n1.0\n   0   0   2   30.00    1.00   1\n", "_2");
  Read_Integrated_Intensities(1, 2);
  EXPECT_EQ(stats(1).Int_NRef, 2);
  EXPECT_EQ(stats(2).Int_NRef, 1);
  EXPECT_EQ(Integrated_Block_First(1, 2), MaxR - 2);
  EXPECT_FLOAT_EQ(FOBS(MaxR - 2), 30.0f);
  EXPECT_EQ(Unpack_Reflection_Code(Run_Arrays.IREFS(MaxR - 2, 1)).phase, 2);
  int_file("empty\n(3i4,2f8.2,i4,3f8.2)\n1.0\n", "_3");
  Read_Integrated_Intensities(1, 2);
  EXPECT_EQ(stats(2).Int_NRef, 0);
  EXPECT_NE(listing().find("Total Number of reflections:          0"), std::string::npos);
}

// Gaussian mosaic computed by the reader: 2theta of (1 0 0) at lambda 1 in
// a 10 A cell, sin theta = lambda/2d = 0.05; REFS(1) = 2000 lambda^3/(V^2
// sin 2theta).
TEST_F(Int_Job, MosaicExtinctionFactorsOfTheReader) {
  int_file("mosaic\n(3i4,2f8.2,i4,3f8.2)\n1.0 0 0 0 0 0 1\n   1   0   0   10.00    1.00   1    9.00    9.00    9.00\n");
  Read_Integrated_Intensities(1, 1);
  const double th = std::asin(0.05), s2t = std::sin(2.0 * th), u = std::cos(2.0 * th);
  EXPECT_NEAR(Run_Arrays.REFS(MaxR, 1, 1), 2000.0 / (1.0e6 * s2t), 1e-7);
  EXPECT_NEAR(Run_Arrays.REFS(MaxR, 2, 1), 0.58 + 0.48 * u + 0.24 * u * u, 1e-5);
  EXPECT_NEAR(Run_Arrays.REFS(MaxR, 3, 1), 0.02 - 0.025 * u, 1e-6);
}

// Flipping ratios: zero polarisations become 1; without a UB matrix x1 is
// q and x2..x4 the extinction reals; R = 1 is never observed (n = 1).
TEST_F(Int_Job, FlippingRatiosHeaderAndReals) {
  Job.Phases(1).Jbt = 10;  // flipping ratios belong to crystal+magnetic phases
  Job.Patterns(1).Phase(1).RMub = 1.0f;
  int_file(
      "flip\n(3i4,2f8.4,i4,5f8.3)\n0.84 2 0\n"
      "   1   0   0  1.2000  0.0100   1   0.500   1.000   2.000   3.000   4.000\n"
      "   0   1   0  1.0000  0.0100   1   0.250   0.000   0.000   0.000   0.000\n");
  Read_Integrated_Intensities(1, 1);
  EXPECT_FLOAT_EQ(Integrated_State.polarp, 1.0f);
  EXPECT_FLOAT_EQ(Integrated_State.polarm, 1.0f);
  EXPECT_EQ(stats().Int_NObs, 1);
  EXPECT_FLOAT_EQ(Run_Arrays.GAM(MaxR, 1), 0.5f);
  EXPECT_FLOAT_EQ(Run_Arrays.REFS(MaxR, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(Run_Arrays.REFS(MaxR, 3, 1), 3.0f);
  EXPECT_NEAR(stats().SumF2, 0.2f, 1e-6f);
  EXPECT_NEAR(stats().SumF2w, 0.04f / 1.0e-4f, 1e-2f);
  EXPECT_NE(listing().find(" => Header of the Flipping Ratios file:"), std::string::npos);
}

// Fatal conditions end the run with their message.
TEST_F(Int_Job, FatalConditionsStopTheRun) {
  int_file("no format\n3i4,2f8.2\n1.0\n", "_a");
  EXPECT_EQ(abort_text(), "Error reading the format item in the integrated intensity file");
  int_file("none\n(3i4,2f8.2,i4,3f8.2)\n1.0\n   0   0   0    1.00    1.00   1\n", "_b");
  EXPECT_EQ(abort_text(), " Zero reflections!!");
  EXPECT_TRUE(shown(" No reflection read: Probably the format given in the INT file is wrong"));
  std::string many = "many\n(3i4,2f8.2,i4,3f8.2)\n1.0\n";
  for (int i = 1; i <= MaxR + 2; ++i) many += korv::io::fmt("(3i4,2f8.2,i4)", i, 0, 0, 10.0f, 1.0f, 1) + "\n";
  int_file(many, "_c");
  EXPECT_EQ(abort_text(), " Too many reflections");
  int_file("bad header\n(3i4,2f8.2,i4,3f8.2)\n1.0 x\n", "_d");
  EXPECT_NE(abort_text().find("Error reading the header line"), std::string::npos);
  korv::set_text(Job.Patterns(1).Data_File_Name, "sx_no_such_file");
  EXPECT_NE(abort_text().find("Error opening"), std::string::npos);
}

// No phase type is refused when its file is read: given intensities,
// rigid bodies, modes and modulated phases have their structure factors in
// the passes, as have crystal+magnetic phases and their flipping ratios.
TEST_F(Int_Job, EveryPhaseTypeIsRead) {
  struct Case {
    int jbt, itypd;
  } cases[] = {{2, 0}, {4, 0}, {6, 0}, {15, 0}, {1, 2}, {10, 0}, {10, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.jbt) + " " + std::to_string(c.itypd));
    Job.Phases(1).Jbt = c.jbt;
    int_file("x\n(3i4,2f8.4,i4,5f8.3)\n0.84 " + std::to_string(c.itypd) + " 0\n   1   0   0  1.2000  0.0100   1\n",
             std::to_string(c.jbt) + "_" + std::to_string(c.itypd));
    EXPECT_EQ(abort_text(), "");
  }
}

// A reflection absent in I m -3 m ((1 0 0): h + k + l odd) of a
// crystal+magnetic phase stays in use with a negative code when a magnetic
// part may lie on it: the phase has magnetic matrices or "Mag" on its
// symmetry line; otherwise it is forbidden and excluded.
TEST_F(Int_Job, AbsentReflectionKeptWhenMagneticPartsLieOnIt) {
  struct Case {
    int magmat, mag_word, icod;
  } cases[] = {{0, 0, 0}, {1, 0, -2}, {0, 1, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.magmat) + " " + std::to_string(c.mag_word));
    korv::io::open_unit_memory(7);
    Refine_Phase_Type& f = Job.Phases(1);
    f.Jbt = 10;
    korv::Set_SpaceGroup("I m -3 m", f.SpG);
    f.Pcr.Magnetic_Symmetry.MagMat = c.magmat;
    f.Pcr.Mag_Word = c.mag_word;
    int_file("x\n(3i4,2f8.4,i4,3f8.3)\n0.84 0 0\n   1   0   0  1.2000  0.0100   2\n   1   1   0  3.0000  0.1000   1\n",
             std::to_string(c.magmat) + std::to_string(c.mag_word));
    Read_Integrated_Intensities(1, 1);
    EXPECT_EQ(ICOD(MaxR), c.icod);
    EXPECT_EQ(ICOD(MaxR - 1), 1);  // (1 1 0) allowed
    EXPECT_EQ(listing().find("is forbidden (excluded)") != std::string::npos, c.icod == 0) << listing();
  }
}

// Time-of-flight peak clusters (iPow -2): the header gives the bank, 2theta
// = 150 degrees, which the pattern takes, with 2 sin(75) = 1.931852 in its
// wavelength slot.
TEST_F(Int_Job, TimeOfFlightClustersSetTheBank) {
  Job.Patterns(1).Phase(1).Jtyp = -1;
  int_file("x\n(3i4,2f10.2,i4,4f8.3)\n150.0 0 -2\n   1   0   0     10.00      1.00   1   1.000   150.0   1.000   1.000\n");
  Read_Integrated_Intensities(1, 1);
  EXPECT_FLOAT_EQ(Job.Patterns(1).TwoThetaBank, 150.0f);
  EXPECT_NEAR(Job.Patterns(1).Pattern_Values(9), 2.0 * std::sin(75.0 * 3.14159265358979 / 180.0), 1e-6);
  EXPECT_NE(listing().find(" -> T.O.F. Powder data, Sin(Theta_BANK) : 150.0000"), std::string::npos) << listing();
}

// A pattern of integrated data (Int 1) widens its sin(theta)/lambda range to
// hold every observation: (1 0 0) and (2 2 2) of the 10 A cubic cell are at
// s = 1/20 and sqrt(12)/20; a pattern without the flag keeps its range.
TEST_F(Int_Job, IntegratedPatternRangeHoldsTheObservations) {
  struct Case {
    int flag;
    float lo, hi;
  } cases[] = {{1, 0.05f, std::sqrt(12.0f) / 20.0f}, {0, 0.1f, 0.12f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Int = c.flag;
    pat.Thmin = 0.1f;
    pat.Thmax = 0.12f;
    int_file("x\n(3i4,2f10.2,i4,3f8.3)\n0.84 0 0\n   1   0   0     10.00      1.00   1\n   2   2   2     20.00      1.00   1\n",
             std::to_string(c.flag));
    Read_Integrated_Intensities(1, 1);
    EXPECT_NEAR(pat.Thmin, c.lo, 1e-6f);
    EXPECT_NEAR(pat.Thmax, c.hi, 1e-6f);
  }
}

// The calculated-intensity file reads back through the reader: the lines
// follow the FORMAT they declare, with and without propagation vectors.
TEST_F(Int_Job, CalculatedIntensityFileReadsBack) {
  struct Case {
    int nvk;
    const char* tag;
  } cases[] = {{0, "_plain"}, {1, "_kvec"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nvk);
    Refine_Phase_Type& f = Job.Phases(1);
    f.Nvk = c.nvk;
    f.Kvec_Values(1, 1) = 0.5f;
    f.Pattern(1).Lambda = 0.84f;
    struct Refl {
      int h, k, l, kv;
      float g, y, q;
    } refl[] = {{1, 0, 0, 0, 123.4567f, 0.95f, 0.25f}, {0, 1, 1, c.nvk, 2.5f, 0.9f, 0.5f}, {2, 0, 0, 0, 0.5f, 1.0f, 0.0f}};
    for (int j = 0; j < 3; ++j) {
      const int K = MaxR - j;
      Run_Arrays.IREFS(K, 1) = Pack_Reflection_Code(refl[j].h, refl[j].k, refl[j].l, 1, 1);
      Run_Arrays.IHKL(K, 1) = refl[j].kv;
      Run_Arrays.FOBS(K, 1) = refl[j].g;
      Run_Arrays.CORR(K, 1) = refl[j].y;
      Run_Arrays.GAM(K, 1) = refl[j].q;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string code = std::string("sx_") + info->name() + c.tag;
    korv::set_text(Control_File_Code, code);
    ASSERT_EQ(Write_SX_Int_File(1, 1, 3), 0);
    const std::string text = korv::test::read_file(code + ".int");
    if (c.nvk != 0) {
      // the vector line as the reader takes it: the count, then i kx ky kz
      EXPECT_NE(text.find("\n    1\n    1   0.50000   0.00000   0.00000\n"), std::string::npos) << text;
    }
    for (int j = 0; j < 3; ++j) Run_Arrays.FOBS(MaxR - j, 1) = -99.0f;
    korv::set_text(Job.Patterns(1).Data_File_Name, code);
    korv::set_text(Control_File_Code, "job");
    Read_Integrated_Intensities(1, 1);
    ASSERT_EQ(stats().Int_NRef, 3);
    for (int j = 0; j < 3; ++j) {
      const int K = MaxR - j;
      const auto p = Unpack_Reflection_Code(Run_Arrays.IREFS(K, 1));
      EXPECT_EQ(p.h, refl[j].h);
      EXPECT_EQ(p.l, refl[j].l);
      EXPECT_EQ(Run_Arrays.IHKL(K, 1), refl[j].kv);
      EXPECT_NEAR(FOBS(K), refl[j].g, 1e-4f);
      EXPECT_NEAR(SIGM(K), 0.1f, 1e-6f);
      EXPECT_EQ(ICOD(K), 1);
      EXPECT_NEAR(Run_Arrays.REFS(K, 1, 1), refl[j].y, 1e-4f);  // x1 = y
      EXPECT_NEAR(Run_Arrays.REFS(K, 2, 1), refl[j].q, 1e-4f);  // x2 = q
    }
    EXPECT_NEAR(stats().Lambda, 0.84f, 1e-6f);
  }
}

// Line 1 of the calculated-intensity file is the job title without its
// trailing blanks, a title that begins with COMM from its fifth character on.
TEST_F(Int_Job, CalculatedIntensityFileTitleLine) {
  struct Case {
    const char* title;
    const char* line;
  } cases[] = {{"COMM X", " X"}, {"  LaMnO3 Pnma   ", "  LaMnO3 Pnma"}, {"COMMENT", "ENT"}, {"Comm x", "Comm x"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    korv::set_text(Job.Options.Title, c.title);
    const std::string code = "sx_title_" + std::to_string(++n);
    korv::set_text(Control_File_Code, code);
    ASSERT_EQ(Write_SX_Int_File(1, 1, 3), 0);
    const auto lines = korv::test::read_lines(code + ".int");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.line);
  }
  korv::set_text(Control_File_Code, "job");
}

// A propagation-vector number the phase has not (here -1 and 2 of one
// vector) keeps the line, excluded, instead of reading past the vectors.
TEST_F(Int_Job, UnknownPropagationVectorIsExcluded) {
  Job.Phases(1).Nvk = 1;
  Job.Phases(1).Kvec_Values(1, 1) = 0.5f;
  int_file(
      "k\n(4i4,2f8.2,i4,3f8.2)\n1.0\n    1\n    1   0.50000   0.00000   0.00000\n"
      "   1   0   0   1   10.00    1.00   1\n   1   0   0  -1   10.00    1.00   1\n   0   1   0   2   10.00    1.00   1\n");
  Read_Integrated_Intensities(1, 1);
  ASSERT_EQ(stats().Int_NRef, 3);
  EXPECT_EQ(ICOD(MaxR), 1);
  EXPECT_NEAR(Run_Arrays.REFS(MaxR, 4, 1), 0.075f, 1e-6f);  // |(1.5 0 0)| / 2 / 10 A
  for (int K : {MaxR - 1, MaxR - 2}) {
    EXPECT_EQ(ICOD(K), 0);
    EXPECT_EQ(Run_Arrays.IHKL(K, 1), 0);
  }
  EXPECT_EQ(stats().Int_NObs, 1);
  EXPECT_NE(listing().find("of an unknown propagation vector (excluded)"), std::string::npos);
}

// A vector of the file that differs from the control file's is named by the
// number its line gives, or, on a line of three components only, by its
// place in the list; the control file's vectors stay in use.
TEST_F(Int_Job, DifferingPropagationVectorIsNamedByItsNumber) {
  struct Case {
    const char* what;
    const char* second;  // the line of the second vector (0 0 1/2 in the control file)
    int named;           // 0: no difference
  } cases[] = {
      {"its own number", "    7   0.00000   0.00000   0.30000\n", 7},
      {"three components", "   0.00000   0.00000   0.30000\n", 2},
      {"the same vector", "    7   0.00000   0.00000   0.50000\n", 0},
      // three items, the first an integer: the components, not a number
      {"three items, the same", "   0   0   0.5\n", 0},
      {"three items, another", "   0   0   0.3\n", 2},
  };
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen.clear();
    Job.Phases(1).Nvk = 2;
    Job.Phases(1).Kvec_Values(1, 1) = 0.5f;
    Job.Phases(1).Kvec_Values(2, 3) = 0.5f;
    int_file(std::string("k\n(4i4,2f8.2,i4,3f8.2)\n1.0\n    2\n    1   0.50000   0.00000   0.00000\n") + c.second +
                 "   1   0   0   2   10.00    1.00   1\n",
             std::to_string(++file));
    Read_Integrated_Intensities(1, 1);
    int named = 0, lines = 0;
    for (const std::string& l : screen) {
      const size_t at = l.find("Difference between read and supplied K-vectors:");
      if (at == std::string::npos) continue;
      ++lines;
      named = std::stoi(l.substr(at + 48));
    }
    EXPECT_EQ(lines, c.named != 0 ? 1 : 0);
    EXPECT_EQ(named, c.named);
    // the satellite takes the control file's (0 0 1/2): |(1 0 0.5)| / 2 / 10 A
    EXPECT_NEAR(Run_Arrays.REFS(MaxR, 4, 1), std::sqrt(1.25f) / 20.0f, 1e-6f);
  }
}

// A phase with propagation vectors takes no lambda/2 companion and leaves the
// range of an integrated pattern as it is, whatever x-Lambda/2; the same
// observations of a phase without them take both (codes 2 and 1, the range
// s = 1/20 to sqrt(12)/20 of the 10 A cubic cell).
TEST_F(Int_Job, PropagationVectorsTakeNoCompanionAndLeaveTheRange) {
  struct Case {
    int nvk;
    int iww[2];
    float lo, hi;
  } cases[] = {{1, {0, 0}, 0.1f, 0.12f}, {0, {2, 1}, 0.05f, std::sqrt(12.0f) / 20.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nvk);
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Int = 1;
    pat.Thmin = 0.1f;
    pat.Thmax = 0.12f;
    Job.Phases(1).Nvk = c.nvk;
    Job.Patterns(1).Phase(1).Params.Values(Slot_Lambda_Half) = 0.05f;
    int_file(c.nvk != 0 ? "k\n(4i4,2f8.2,i4,3f8.2)\n1.0\n    1\n    1   0.00000   0.00000   0.00000\n"
                          "   1   0   0   0   10.00    1.00   2\n   2   2   2   0   20.00    1.00   1\n"
                        : "x\n(3i4,2f8.2,i4,3f8.2)\n1.0\n"
                          "   1   0   0   10.00    1.00   2\n   2   2   2   20.00    1.00   1\n",
             std::to_string(c.nvk));
    Read_Integrated_Intensities(1, 1);
    ASSERT_EQ(stats().Int_NRef, 2);
    for (int j = 0; j < 2; ++j) EXPECT_EQ(Run_Arrays.IWW(MaxR - j, 1), c.iww[j]) << j;
    EXPECT_NEAR(pat.Thmin, c.lo, 1e-6f);
    EXPECT_NEAR(pat.Thmax, c.hi, 1e-6f);
  }
}

// The merge of equal calculated intensities (MAG_MERGE): (1 0 0) and
// (0 1 0), Ic 2000 each, average to 2050 with sigma sqrt(var) = 50; (0 0 1)
// (same s in the 10 A cell) stays alone; (1 1 0) of code 0 has Ic 0 and is not written.  RF = 100
// (50 + 100 + 30)/(2050 + 500 + 30).  The merged file reads back through
// the reader, intensities of 1000 and more included.
TEST_F(Int_Job, MergedIntensityFileReadsBack) {
  for (int nvk : {0, 1}) {
    SCOPED_TRACE(nvk);
    Refine_Phase_Type& f = Job.Phases(1);
    f.Jbt = 1;
    f.Nvk = nvk;
    f.Kvec_Values(1, 1) = 0.5f;
    f.Pattern(1).Lambda = 0.84f;
    f.Pattern(1).Int_NRef = 4;
    Job.Phases(2).Pattern(1).Int_NRef = 0;
    Job.Patterns(1).Phase(1).Params.Values(1) = 2.0f;
    struct Refl {
      int h, k, l, kv;
      float F, sig, s, ff;
      int code;
    } refl[] = {{1, 0, 0, nvk, 2000.0f, 20.0f, 0.05f, 1000.0f, 1},
                {0, 1, 0, nvk, 2100.0f, 20.0f, 0.05f, 1000.0f, 1},
                {0, 0, 1, 0, 500.0f, 10.0f, 0.05f, 300.0f, 1},
                {1, 1, 0, 0, 30.0f, 3.0f, 0.0707f, 0.0f, 0}};
    for (int j = 0; j < 4; ++j) {
      const int K = MaxR - j;
      Run_Arrays.IREFS(K, 1) = Pack_Reflection_Code(refl[j].h, refl[j].k, refl[j].l, 1, 1);
      Run_Arrays.IHKL(K, 1) = refl[j].kv;
      Run_Arrays.FOBS(K, 1) = refl[j].F;
      Run_Arrays.SIGM(K, 1) = refl[j].sig;
      Run_Arrays.REFS(K, 4, 1) = refl[j].s;
      Run_Arrays.FF(K, 1) = refl[j].ff;
      Run_Arrays.CORR(K, 1) = 1.0f;
      Run_Arrays.ICOD(K, 1) = refl[j].code;
    }
    const std::string code = ::testing::TempDir() + "sxmerge_" + std::to_string(nvk);
    korv::set_text(Control_File_Code, code);
    const float rf = Merge_Magnetic_Reflections(1, 1);
    EXPECT_NEAR(rf, 100.0f * 180.0f / 2580.0f, 1e-3f);
    const std::string mrg = korv::test::read_file(code + "_1_1.mrg");
    EXPECT_NE(mrg.find(" => RF-factor (obs-calc) after averaging     :   6.98"), std::string::npos) << mrg;
    EXPECT_NE(mrg.find(" => Number of valid independent   reflections:      3"), std::string::npos) << mrg;
    for (int j = 0; j < 4; ++j) Run_Arrays.FOBS(MaxR - j, 1) = -99.0f;
    f.Pattern(1).Int_NRef = 0;
    korv::set_text(Job.Patterns(1).Data_File_Name, code + "_1_1_merged");
    korv::set_text(Control_File_Code, "job");
    Read_Integrated_Intensities(1, 1);
    ASSERT_EQ(stats().Int_NRef, 2) << korv::test::read_file(code + "_1_1_merged.int");
    EXPECT_NEAR(FOBS(MaxR), 2050.0f, 1e-3f);
    EXPECT_NEAR(SIGM(MaxR), 50.0f, 1e-3f);
    EXPECT_EQ(ICOD(MaxR), 1);
    EXPECT_EQ(Run_Arrays.IHKL(MaxR, 1), nvk);
    EXPECT_NEAR(FOBS(MaxR - 1), 500.0f, 1e-3f);
    EXPECT_NEAR(Run_Arrays.REFS(MaxR - 1, 4, 1), 0.05f, 1e-5f);  // 1/(2 x 10 A)
  }
}

// The lambda/2 companion takes the observation's code when x-Lambda/2 is
// refined or above 1e-4, except where (2h 2k 2l) is absent: in P 41, 00l
// needs l = 4n, so (0 0 1) (itself absent) and (0 0 3) have none, (1 0 0)
// and (0 0 2) have one.  Without the switch no observation has one; with
// it, observations and companions that do not fit stop the run.
TEST_F(Int_Job, LambdaHalfCompanionCodes) {
  korv::Set_SpaceGroup("P 41", Job.Phases(1).SpG);
  const std::string text =
      "P41 lambda/2\n(3i4,2f10.2,i4)\n  0.84 0 0\n"
      "   1   0   0     10.00      1.00   2\n"
      "   0   0   1     20.00      1.00   2\n"
      "   0   0   2     30.00      1.00   1\n"
      "   0   0   3     40.00      1.00   1\n";
  struct Case {
    float x;
    int refined;
    int iww[4];
  } cases[] = {{0.0f, 0, {0, 0, 0, 0}}, {0.05f, 0, {2, 0, 1, 0}}, {0.0f, 7, {2, 0, 1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x + c.refined);
    auto& par = Job.Patterns(1).Phase(1).Params;
    par.Values(Slot_Lambda_Half) = c.x;
    par.Numbers(Slot_Lambda_Half) = c.refined;
    int_file(text);
    Read_Integrated_Intensities(1, 1);
    ASSERT_EQ(stats().Int_NRef, 4);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(Run_Arrays.IWW(MaxR - j, 1), c.iww[j]) << j;
    EXPECT_EQ(ICOD(MaxR - 1), 0);  // (0 0 1) is absent itself
  }
  // 8 observations and their companions from slot 10 - 8 - 1 down: 8 + 1 +
  // 6 > 10
  Job.Patterns(1).Phase(1).Params.Values(Slot_Lambda_Half) = 0.05f;
  int_file(
      "P41 lambda/2\n(3i4,2f10.2,i4)\n  0.84 0 0\n"
      "   1   0   0     10.00      1.00   1\n   1   1   0     10.00      1.00   1\n"
      "   2   0   0     10.00      1.00   1\n   2   1   0     10.00      1.00   1\n"
      "   2   2   0     10.00      1.00   1\n   3   0   0     10.00      1.00   1\n"
      "   0   0   1     10.00      1.00   1\n   0   0   3     10.00      1.00   1\n",
      "_full");
  EXPECT_EQ(abort_text(), " Too many reflections");
  EXPECT_NE(listing().find("with their lambda/2 companions"), std::string::npos);
}

// A phase given by its magnetic space group (Jbt 10, Isy 2): each
// observation is nuclear and magnetic (IHKL 2), magnetic only (IHKL 1, the
// code kept negative) or nuclear only (IHKL 0) by the group's absences, and
// a reflection forbidden by the lattice centring is excluded (and stays so,
// although the anti-translation (1/2,1/2,1/2) gives it a magnetic phase).
// Expected values worked by hand from the operators with hR = h: magnetic
// absence by the sum of nint(cos 2 pi h.t) times the trace of the moment
// matrix, the anti-translations for a group of type 4:
//  C_c2/c (BNS 15.90): C centring, anti-translation (0,0,1/2).  Nuclear
//   reflections have l even; l odd is magnetic only; 100 breaks the centring.
//  Pn'ma' (BNS 62.448), the magnetic group of LaMnO3 on Pnma: a general
//   123 is both; 012 (k+l odd, n' glide: 3 - 1 = 2) and 010 (2_1 along b,
//   {1, 2y, n'x, a'z}: 3 + 1 - 1 + 1 = 4) are magnetic only; 020 (the same
//   four operators, every phase 0 or 1: 3 - 1 + 1 + 1 = 4) is both.
TEST_F(Int_Job, MagneticSpaceGroupSortsTheObservations) {
  setenv("PRAVELIN", KORV_SUITE_DIR, 1);
  struct Reflection {
    int h, k, l;
    int ihkl, icod;  // the observation's code is 3
  };
  struct Group {
    const char* symbol;
    float a, b, c, beta;
    std::vector<Reflection> expect;
  } groups[] = {
      {"C_c2/c", 10.0f, 11.0f, 12.0f, 100.0f,
       {{1, 1, 1, 1, -3}, {2, 0, 1, 1, -3}, {1, 1, 2, 0, 3}, {0, 2, 0, 0, 3}, {1, 0, 0, 2, 0}}},
      {"Pn'ma'", 5.5f, 7.7f, 5.5f, 90.0f, {{1, 2, 3, 2, 3}, {0, 1, 2, 1, -3}, {0, 1, 0, 1, -3}, {0, 2, 0, 2, 3}}},
  };
  for (const Group& G : groups) {
    SCOPED_TRACE(G.symbol);
    Refine_Phase_Type& f = Job.Phases(1);
    f.Jbt = 10;
    f.Isy = 2;
    korv::set_crystal_cell(korv::Vec3f{{G.a, G.b, G.c}}, korv::Vec3f{{90.0f, G.beta, 90.0f}}, f.Cell, 'A');
    korv::Set_Magnetic_Space_Group(G.symbol, "", f.Pcr.Magnetic_Group.Group);
    ASSERT_FALSE(korv::MagSymmetry_Error_Flag) << korv::MagSymmetry_Error_Message;
    ASSERT_GT(f.Pcr.Magnetic_Group.Group.multiplicity, 0);
    std::string text = "mag\n(3i4,2f8.2,i4,3f8.2)\n0.84 0 0\n";
    for (const Reflection& r : G.expect) text += korv::io::fmt("(3i4,2f8.2,i4)", r.h, r.k, r.l, 50.0f, 1.0f, 3) + "\n";
    korv::io::close_unit(7);
    korv::io::open_unit_memory(7);
    int_file(text, G.symbol[0] == 'C' ? "_C" : "_P");
    Read_Integrated_Intensities(1, 1);
    ASSERT_EQ(stats().Int_NRef, static_cast<int>(G.expect.size()));
    int forbidden = 0;
    for (size_t i = 0; i < G.expect.size(); ++i) {
      const Reflection& r = G.expect[i];
      const int K = MaxR - static_cast<int>(i);
      SCOPED_TRACE(::testing::Message() << r.h << " " << r.k << " " << r.l);
      EXPECT_EQ(Run_Arrays.IHKL(K, 1), r.ihkl);
      EXPECT_EQ(ICOD(K), r.icod);
      forbidden += r.icod == 0 ? 1 : 0;
    }
    // the excluded one is named in the listing and not counted as observed
    const std::string line = korv::io::fmt("(a,3i4,a,i2,a)", " -> Reflection: (", 1, 0, 0, ")  of domain ", 3,
                                           " is forbidden (excluded)");
    EXPECT_EQ(listing().find(line) != std::string::npos, forbidden == 1) << listing();
    EXPECT_EQ(stats().Int_NObs, static_cast<int>(G.expect.size()) - forbidden);
  }
}

// A FORMAT the reader cannot use stops the run with its text, also for a
// second phase whose slots would otherwise be left empty in silence: an
// unknown descriptor, a real descriptor for the integer code, and a FORMAT
// cut at 60 characters before its closing parenthesis.  A line whose
// values do not fit the FORMAT only ends the list.
TEST_F(Int_Job, UnreadableFormatsStopTheRun) {
  int_file("one\n(3i4,2f8.2,i4,3f8.2)\n1.0\n   1   0   0   10.00    1.00   1\n", "_1");
  Read_Integrated_Intensities(1, 1);
  ASSERT_EQ(stats(1).Int_NRef, 1);
  const std::string long_format = "(3i4,1x,1x,1x,1x,1x,1x,1x,1x,1x,1x,1x,1x,1x,1x,1x,2f8.2,i4,3f8.2)";
  ASSERT_GT(long_format.size(), 60u);
  for (const std::string& f : {std::string("(3i4,2f8.2,i4,3q8.2)"), std::string("(3i4,2f8.2,f4.0,3f8.2)"), long_format}) {
    SCOPED_TRACE(f);
    int_file("two\n" + f + "\n1.0\n   0   0   2   30.00    1.00   1\n", "_2");
    const std::string text = abort_text(2);
    EXPECT_NE(text.find("Error in the FORMAT of the integrated intensity file"), std::string::npos) << text;
    EXPECT_NE(text.find(f.substr(0, 16)), std::string::npos) << text;
  }
  // a line whose values do not fit the FORMAT is refused with its number
  int_file("three\n(3i4,2f8.2,i4,3f8.2)\n1.0\n   0   0   2   30.00    1.00   1\n   0   0   x   40.00    1.00   1\n",
           "_3");
  EXPECT_NE(abort_text(2).find(", line 5): 0   0   x   40.00"), std::string::npos) << abort_text(2);
  // Before the pattern's first observation the list ends there: the run
  // stops as one of zero reflections, with the hint on the FORMAT.
  for (const std::string& f : {std::string("(3i4,2f8.2,i4,3q8.2)"), std::string("(3i4,2f8.2,i4,3f8.2)")}) {
    SCOPED_TRACE(f);
    screen.clear();
    int_file("first\n" + f + "\n1.0\n   0   0   x   40.00    1.00   1\n   0   0   2   30.00    1.00   1\n", "_4");
    EXPECT_EQ(abort_text(1), " Zero reflections!!");
    EXPECT_TRUE(shown(" No reflection read: Probably the format given in the INT file is wrong"));
    EXPECT_TRUE(shown(" The used format is: " + f.substr(0, f.size() - 1)));
  }
}

// What the reflection loop refuses (with the file's line) and what it
// does without a word: an F^2 that does not read is refused; a reflection
// beyond the limiting sphere (lambda 1.5 A, a = 10 A: sin(theta) of
// (14 0 0) is 1.05) is stored as any other, sigmas set to 2, negative F^2
// taken as cluster members and the lines after the end of the list are no
// notice of their own.
TEST_F(Int_Job, ReflectionLinesRefusedOrReported) {
  const std::string head = "t\n(3i4,2f8.2,i4,3f8.2)\n1.5\n";
  struct Case {
    const char* tag;
    const char* lines;
    const char* refusal;  // in the stop's text, or "" for a run that goes on
    const char* notice;   // on neither the listing nor the screen
    int nref;
  } cases[] = {
      {"abc", "   1   0   0   10.00    1.00   1\n   0   1   0     abc    1.00   1\n   0   0   1   20.00    1.00   1\n",
       "does not read with the FORMAT (3i4,2f8.2,i4,3f8.2) (file ", "", 0},
      // a comment is one with "!" or "#" in the first column; an indented
      // one is a reflection line
      {"indented", "   1   0   0   10.00    1.00   1\n  ! an indented comment\n   0   0   1   20.00    1.00   1\n",
       "does not read with the FORMAT (3i4,2f8.2,i4,3f8.2) (file ", "", 0},
      {"comments", "   1   0   0   10.00    1.00   1\n! one\n# two\n   0   0   1   20.00    1.00   1\n", "", "comment", 2},
      {"sphere", "   1   0   0   10.00    1.00   1\n   0   1   0   10.00    1.00   1\n  14   0   0   10.00    1.00   1\n",
       "", "limiting sphere", 3},
      {"sigma",
       "   1   0   0   10.00    0.00   1\n   0   1   0   10.00    1.00   1\n   0   0   1   10.00\n"
       "   1   1   0   10.00    1.00   1\n",
       "", " => Sigmas missing or below 1e-8", 4},
      {"cluster",
       "   1   0   0   -1.00    1.00   1\n   0   1   0   30.00    1.00   1\n   0   0   1   -1.00    1.00   1\n"
       "   1   1   0   -1.00    1.00   1\n   1   1   1   10.00    1.00   1\n",
       "",
       " => Observations with a negative value",
       5},
      {"end", "   1   0   0   10.00    1.00   1\n\n   0   1   0   10.00    1.00   1\n! a comment\n   0   0   1   10.00    1.00   1\n",
       "", " => The reflection list ends at line", 1},
  };
  const int refused_line[] = {5, 5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    korv::io::close_unit(7);
    korv::io::open_unit_memory(7);
    screen.clear();
    int_file(head + c.lines, c.tag);
    const std::string text = abort_text();
    if (*c.refusal != '\0') {
      EXPECT_NE(text.find(c.refusal), std::string::npos) << text;
      const int n = refused_line[&c - cases];
      EXPECT_NE(text.find(c.tag + std::string(".int, line ") + std::to_string(n) + "): "), std::string::npos)
          << text;
      continue;
    }
    EXPECT_EQ(text, "");
    EXPECT_EQ(stats().Int_NRef, c.nref);
    EXPECT_EQ(listing().find(c.notice), std::string::npos) << listing();
    EXPECT_FALSE(shown(c.notice));
    if (std::string(c.tag) == "sigma") {  // sigma 0 and a blank sigma
      EXPECT_FLOAT_EQ(SIGM(MaxR), 2.0f);
      EXPECT_FLOAT_EQ(SIGM(MaxR - 2), 2.0f);
    } else if (std::string(c.tag) == "sphere") {  // s = 14/20, its code as read
      EXPECT_NEAR(Run_Arrays.REFS(MaxR - 2, 4, 1), 0.7f, 1e-6f);
      EXPECT_EQ(Run_Arrays.ICOD(MaxR - 2, 1), 1);
      EXPECT_FLOAT_EQ(FOBS(MaxR - 2), 10.0f);
    } else if (std::string(c.tag) == "cluster") {  // a member keeps its F^2
      EXPECT_FLOAT_EQ(FOBS(MaxR), -1.0f);
    }
  }
}

// The d limit of the phase (cubic a = 10 A): d of 100, 200, 300 is 10, 5
// and 3.33 A.  With dmin 5 the reflection at d = 5 is kept and 300 passed
// over, with the report line; dmin 0.001 or less keeps all without it.
TEST_F(Int_Job, ReflectionsBeyondTheDLimitArePassedOver) {
  const std::string text =
      "dlim\n(3i4,2f8.2,i4,3f8.2)\n1.0\n   1   0   0   10.00    1.00   1\n   2   0   0   20.00    1.00   1\n"
      "   3   0   0   30.00    1.00   1\n";
  struct Case {
    float dmin;
    int nref;
    bool reported;
  } cases[] = {{5.0f, 2, true}, {0.001f, 3, false}, {0.0f, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dmin);
    korv::io::close_unit(7);
    korv::io::open_unit_memory(7);
    stats().D_Limit = c.dmin;
    int_file(text);
    Read_Integrated_Intensities(1, 1);
    EXPECT_EQ(stats().Int_NRef, c.nref);
    EXPECT_FLOAT_EQ(FOBS(MaxR - 1), 20.0f);
    EXPECT_EQ(listing().find(" => Only reflections with d > dmin:  5.0000 Angstroms are considered") != std::string::npos,
              c.reported)
        << listing();
  }
}

// Constant-wavelength peak clusters of a neutron pattern (cubic a = 10 A,
// P 1): sin(theta) = lambda/(2d).  (1 0 0) at 1.5 A gives sin^2(theta) =
// 0.075^2 = 0.005625 and, with the Friedel multiplicity 2 and no absorption,
// the factor 2/(2 sin^2(theta) cos(theta)) = 178.280; (14 0 0) at 1.5 A lies
// beyond sin(theta) = 1 (1.05) and stops the run with the check of the cell;
// a header without its wavelength makes sin^2(theta) 0, whose stop says so.
TEST_F(Int_Job, PowderClustersOutsideBraggsLawStopTheRun) {
  struct Case {
    const char* tag;
    const char* lambda;
    const char* hkl;
    const char* message;  // the listing line, whole ("" for a run that goes on)
    const char* stop;
  } cases[] = {
      {"inside", "1.5", "   1   0   0", "", ""},
      {"beyond", "1.5", "  14   0   0",
       " Error in the list of reflections (sin^2(Theta) > 1, Check unit cell!)  Reflection: 14.00  0.00  0.00",
       " Error in the list of reflections"},
      {"nolambda", "0.0", "   1   0   0",
       " Error in the list of reflections (sin^2(Theta) > 1, Check unit cell!)  Reflection:  1.00  0.00  0.00"
       " (sin^2(Theta) = 0: the wavelength of the header line is 0)",
       " Error in the list of reflections (sin^2(Theta) = 0: the wavelength of the header line is 0)"},
  };
  Job.Patterns(1).Phase(1).Jtyp = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    korv::io::close_unit(7);
    korv::io::open_unit_memory(7);
    screen.clear();
    int_file(std::string("clusters\n(3i4,2f8.2,i4,3f8.2)\n") + c.lambda + " 0 2\n" + c.hkl +
                 "   10.00    1.00   1\n",
             c.tag);
    EXPECT_EQ(abort_text(), c.stop);
    if (*c.message == '\0') {
      EXPECT_EQ(stats().Int_NRef, 1);
      EXPECT_EQ(Run_Arrays.MLT(MaxR, 1), 2);
      EXPECT_NEAR(Run_Arrays.REFS(MaxR, 1, 1), 178.280f, 0.005f);
      EXPECT_EQ(listing().find("Error in the list"), std::string::npos) << listing();
      continue;
    }
    EXPECT_NE(listing().find(std::string(" -> \n") + c.message + "\n"), std::string::npos) << listing();
    EXPECT_TRUE(shown(c.message));
  }
}

// Peak-cluster lines (cubic a = 10 A, P 1, 1.5 A): codes 0, -3, 2 and 25.
// Code 0 counts as 1 and a negative one as 0 in the statistics, so the
// line of code -3 is not observed; every line then takes part in the
// refinement with code 1.
TEST_F(Int_Job, PowderClusterLinesAllTakePart) {
  Job.Patterns(1).Phase(1).Jtyp = 1;
  int_file("clusters\n(3i4,2f8.2,i4,3f8.2)\n1.5 0 2\n"
           "   1   0   0   10.00    1.00   0\n   0   1   0   20.00    1.00  -3\n"
           "   0   0   1   30.00    1.00   2\n   1   1   0   40.00    1.00  25\n");
  Read_Integrated_Intensities(1, 1);
  ASSERT_EQ(stats().Int_NRef, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Run_Arrays.ICOD(MaxR - i, 1), 1) << i;
  EXPECT_EQ(stats().Int_NObs, 3);
}

// The title is the first 120 characters of the first line, listed as that
// field: a short title with its blanks padded to 120, a longer one cut.
TEST_F(Int_Job, TitleListedAsItsField) {
  const std::string long_title = "  " + std::string(125, 'x');
  struct Case {
    const char* tag;
    std::string title;
    std::string listed;
  } cases[] = {
      {"short", "  LaMnO3 at 300 K  ", "  LaMnO3 at 300 K" + std::string(103, ' ')},
      {"long", long_title, "  " + std::string(118, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    korv::io::close_unit(7);
    korv::io::open_unit_memory(7);
    int_file(c.title + "\n(3i4,2f8.2,i4,3f8.2)\n1.0\n   1   0   0   10.00    1.00   1\n", c.tag);
    Read_Integrated_Intensities(1, 1);
    ASSERT_EQ(c.listed.size(), 120u);
    EXPECT_NE(listing().find("\n -> Title: " + c.listed + "\n"), std::string::npos) << listing();
  }
}

}  // namespace refine_integrated_intensities_test

}  // namespace refine
