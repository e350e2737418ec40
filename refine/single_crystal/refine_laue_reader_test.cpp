// The Laue raw intensity reader and the linking of its observations: the
// slots and fields of each line, the limits, the files of a pattern read
// once per run, and each observation linked in the list of its own phase.
#include "refine_laue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"

namespace refine {
namespace refine_laue_reader_test {

constexpr int MaxR = 12;

// A Laue pattern with two phases (cubic P, a = 5 A, and I, a = 5 A), the
// wavelength range 1.0-2.0 A, files named after the test.
struct Laue_Read : ::testing::Test {
  std::string dir;
  std::filesystem::path home_, work_;
  void SetUp() override {
    // the wavelength histogram goes to the working directory
    home_ = std::filesystem::current_path();
    work_ = korv::test::scratch_directory("laue_read");
    std::filesystem::current_path(work_);
    Deallocate_Run_Arrays();
    Run_Dimensions = Run_Dimensions_Type{};
    Run_Dimensions.NPATT = 1;
    Run_Dimensions.MaxPOINT = 40;
    Run_Dimensions.MaxREFLX = MaxR;
    Run_Dimensions.MaxPARAM = 2;
    Run_Dimensions.MaxOVERL = 2;
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 2, 0));
    ASSERT_TRUE(Allocate_Run_Arrays(Job));
    Job.Options.Nph = 2;
    const char* groups[2] = {"P m -3 m", "I m -3 m"};
    for (int ph = 1; ph <= 2; ++ph) {
      Refine_Phase_Type& f = Job.Phases(ph);
      korv::Set_SpaceGroup(groups[ph - 1], f.SpG);
      korv::set_crystal_cell(korv::Vec3f{{5.0f, 5.0f, 5.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, f.Cell, 'A');
      Job.Patterns(1).Phase(ph).Irf = 4;
      Job.Patterns(1).Phase(ph).Contribution = 1;
    }
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Uni = 10;
    pat.Laue.Lambda_min = 1.0f;
    pat.Laue.Lambda_max = 2.0f;
    pat.Laue.Delta_SinT_Lamb = 0.01f;
    pat.Thmin = 0.05f;
    pat.Thmax = 0.5f;
    dir = ::testing::TempDir() + "laue_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    korv::set_text(Control_File_Code, dir);
    korv::io::open_unit_memory(7);
    korv::io::open_unit_memory(6);
    Message_Unit = 6;
    Message_Sink = [](std::string_view) {};
    Reset_Laue_Read_Marks();
  }
  void TearDown() override {
    korv::io::close_unit(7);
    korv::io::close_unit(6);
    Message_Sink = nullptr;
    Deallocate_Run_Arrays();
    std::filesystem::current_path(home_);
    std::error_code ec;
    std::filesystem::remove_all(work_, ec);
  }
  std::string file(const std::string& tag, const std::string& body) {
    const std::string name = dir + tag + ".raw";
    korv::test::write_file(name, "title line\n" + body);
    return name;
  }
  static std::string abort_text(int ph = 1) {
    try {
      Read_Laue_Raw_Intensities(1, ph);
    } catch (const Run_Abort& a) {
      return a.message;
    }
    return "";
  }
  static int K(int n) { return MaxR - n + 1; }  // slot of the n-th observation
};

// Fields of the lines, two files, and the limits: the second file's spots
// follow the first's, IWW telling them apart; d equal to dmin and lambda
// equal to the range ends are accepted; sigma 0 becomes 2; an absent
// reflection outside the range gets both lines; a line short of a value
// ends its file.
TEST_F(Laue_Read, LinesFilesAndLimits) {
  Job.Phases(1).Pattern(1).D_Limit = 1.25f;
  //                 h k l   F2    sig  x1  d     x3 beta lambda x6  x7
  const std::string a = file("a",
                             "1 0 0 100.0 5.0 0.1 5.0 0.3 12.0 1.0 0.6 0.7\n"
                             "! comment\n"
                             "2 0 0  50.0 0.0 0 2.5 0 0 2.0 0 0\n"
                             "2 2 0  40.0 1.0 0 1.2 0 0 1.5 0 0\n"   // d below dmin: skipped
                             "2 1 0  30.0 1.0 0 1.25 0 0 1.5\n");     // one value short: ends the file
  const std::string b = file("b",
                             "0 1 0  80.0 4.0 0 5.0 0 0 1.5 0 0\n"
                             "1 1 1  20.0 1.0 0 2.88675 0 0 2.5 0 0\n"  // outside the range
                             "2 1 1  25.0 1.0 0 2.04124 0 0 1.6 0 0\n");
  Job.Patterns(1).Laue.Laue_Files = {a, b};
  // phase 1 in I m -3 m: (1 0 0), (1 1 1)... absent
  korv::Set_SpaceGroup("I m -3 m", Job.Phases(1).SpG);
  Read_Laue_Raw_Intensities(1, 1);
  const auto& ra = Run_Arrays;
  ASSERT_EQ(Job.Phases(1).Pattern(1).Int_NRef, 5);
  // first line of file a: every field in its array
  EXPECT_FLOAT_EQ(ra.FOBS(K(1), 1), 100.0f);
  EXPECT_FLOAT_EQ(ra.HALFG(K(1), 1), 0.1f);
  EXPECT_FLOAT_EQ(ra.HALFL(K(1), 1), 5.0f);
  EXPECT_FLOAT_EQ(ra.ALFI(K(1), 1), 0.3f);
  EXPECT_FLOAT_EQ(ra.BETI(K(1), 1), 12.0f);
  EXPECT_FLOAT_EQ(ra.REFS(K(1), 5, 1), 1.0f);
  EXPECT_FLOAT_EQ(ra.REFS(K(1), 4, 1), 0.1f);   // 0.5/d
  EXPECT_FLOAT_EQ(ra.REFS(K(1), 3, 1), 100.0f);  // 4 (d/lambda)^2
  EXPECT_FLOAT_EQ(ra.SL_I(K(1), 1), 0.6f);
  EXPECT_FLOAT_EQ(ra.DL_I(K(1), 1), 0.7f);
  EXPECT_EQ(ra.ICOD(K(1), 1), 0);  // (1 0 0) absent in I
  EXPECT_FLOAT_EQ(ra.SIGM(K(2), 1), 2.0f);
  EXPECT_EQ(ra.ICOD(K(2), 1), 1);  // lambda = Lambda_max is inside
  EXPECT_EQ(ra.IWW(K(2), 1), 1);
  // file b after file a
  EXPECT_EQ(Unpack_Reflection_Code(ra.IREFS(K(3), 1)).k, 1);
  EXPECT_EQ(ra.IWW(K(3), 1), 2);
  EXPECT_EQ(ra.ICOD(K(3), 1), 0);  // (0 1 0) absent
  EXPECT_EQ(ra.ICOD(K(4), 1), 0);  // (1 1 1) allowed in I but outside the range
  EXPECT_EQ(ra.ICOD(K(5), 1), 1);
  const std::string out = korv::io::memory_contents(7);
  EXPECT_NE(out.find(" -> Reflection: (   1   0   0) with intensity:      100.00(        5.00)  of set  1 is forbidden (excluded)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("    because it is outside then considered wavelength range. Observed Lambda = 2.50000"),
            std::string::npos);
  EXPECT_EQ(Job.Phases(1).Pattern(1).Int_NObs, 2);  // (2 0 0) and (2 1 1): the excluded are not counted
}

// The closing report is the integrated-intensity reader's: with unit weights
// (Iwg 1) and n = 3, F^2 = 10 and 20 with sigma 1 and 3 are both observed,
// MeanVariance = (1 + 9)/2 = 5, SumF2w = (100 + 400)/5 = 100, SumF2 = 30 and
// SumF = sqrt(10) + sqrt(20).
TEST_F(Laue_Read, ClosingReportAsForIntegratedIntensities) {
  Job.Patterns(1).Iwg = 1;
  Job.Patterns(1).Phase(1).RMub = 3.0f;
  Job.Patterns(1).Laue.Laue_Files = {file("a", "1 0 0 10.0 1.0 0 5.0 0 0 1.5 0 0\n1 1 0 20.0 3.0 0 3.53553 0 0 1.5 0 0\n")};
  Read_Laue_Raw_Intensities(1, 1);
  const std::string out = korv::io::memory_contents(7);
  const double sumf = std::sqrt(10.0) + std::sqrt(20.0);
  const std::string lines[] = {
      " -> Reflections included only when F2> 3.0* sF2",
      " -> Nobserv (I>n*sigma):      2 -> Total Number of reflections:          2",
      korv::io::fmt("(3(a,f12.1))", " -> SumF:", sumf, " SumF2:", 30.0, " SumF2w:", 100.0),
      "",
      " => Weighting Scheme:",
      " => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance",
      "    Mean Variance for unit Weighting:         5.0",
      "",
  };
  std::string block;
  for (const std::string& l : lines) block += l + "\n";
  EXPECT_NE(out.find(block), std::string::npos) << out;
}

// The first phase reads the pattern's files, the second reads nothing and
// gets NREF 0 without a stop; a new run reads them again.  A file that
// cannot be opened stops the run naming it.
TEST_F(Laue_Read, FilesReadOncePerRun) {
  Job.Patterns(1).Laue.Laue_Files = {file("a", "1 0 0 100.0 5.0 0 5.0 0 0 1.5 0 0\n2 0 0 50.0 2.0 0 2.5 0 0 1.5 0 0\n")};
  Read_Laue_Raw_Intensities(1, 1);
  EXPECT_EQ(Job.Phases(1).Pattern(1).Int_NRef, 2);
  Read_Laue_Raw_Intensities(1, 2);
  EXPECT_EQ(Job.Phases(2).Pattern(1).Int_NRef, 0);
  EXPECT_EQ(Unpack_Reflection_Code(Run_Arrays.IREFS(K(1), 1)).phase, 1);
  Reset_Laue_Read_Marks();
  Job.Phases(2).Pattern(1).Int_NRef = 0;
  Read_Laue_Raw_Intensities(1, 1);
  EXPECT_EQ(Job.Phases(1).Pattern(1).Int_NRef, 2);
  Reset_Laue_Read_Marks();
  Job.Patterns(1).Laue.Laue_Files = {dir + "none.raw"};
  EXPECT_NE(abort_text().find("none.raw"), std::string::npos);
}

// With "multiphase" each spot carries its phase (3.7 is phase 3, stored
// truncated) and is linked in the list of its own phase: (1 0 0) of phase
// 1, (1 1 0) of phase 2 and its equivalent (0 -1 1); (1 0 0) of phase 2 is
// absent there and finds no entry.  The histogram of the wavelengths:
// lambda_min in bin 1, lambda_max in bin 100.
TEST_F(Laue_Read, SpotsLinkedInTheirOwnPhase) {
  Job.Patterns(1).Laue.Multiphase_Sets = true;
  Job.Patterns(1).Laue.Laue_Files = {file("m",
                                          "1 0 0 100.0 5.0 0 5.0 0 0 1.0 0 0 1\n"
                                          "1 1 0  80.0 4.0 0 3.5355 0 0 1.5 0 0 2\n"
                                          "0 -1 1 82.0 4.0 0 3.5355 0 0 2.0 0 0 2.4\n"
                                          "1 0 0  90.0 4.0 0 5.0 0 0 1.2 0 0 2\n"
                                          "1 1 1  10.0 1.0 0 2.88675 0 0 1.3 0 0 3.7\n")};
  Read_Laue_Raw_Intensities(1, 1);
  Read_Laue_Raw_Intensities(1, 2);
  ASSERT_EQ(Job.Phases(1).Pattern(1).Int_NRef, 5);
  EXPECT_EQ(Run_Arrays.Code_ph(K(5), 1), 3);
  Laue_Wavelength_Histogram();
  const auto& L1 = Laue_Reflection_List[1];
  const auto& L2 = Laue_Reflection_List[2];
  ASSERT_FALSE(L1.empty());
  ASSERT_FALSE(L2.empty());
  // the whole pattern sits in phase 1's block: each spot is linked in the
  // list of its own phase
  auto entry = [](const std::vector<Laue_List_Entry>& L, int g) {
    const int t = Laue_Link(g, 1);
    return t >= 1 && t <= static_cast<int>(L.size()) ? L[static_cast<size_t>(t - 1)] : Laue_List_Entry{};
  };
  const Laue_List_Entry e1 = entry(L1, K(1)), e2 = entry(L2, K(2));
  EXPECT_EQ(std::abs(e1.h) + std::abs(e1.k) + std::abs(e1.l), 1);
  EXPECT_EQ(std::abs(e2.h) + std::abs(e2.k) + std::abs(e2.l), 2);
  EXPECT_NE(Laue_Link(K(2), 1), 0);
  EXPECT_EQ(Laue_Link(K(3), 1), Laue_Link(K(2), 1));  // (0 -1 1) with (1 1 0)
  EXPECT_EQ(Laue_Link(K(4), 1), 0);  // (1 0 0) is absent in phase 2
  EXPECT_EQ(Laue_Link(K(5), 1), 0);  // no phase 3
  EXPECT_TRUE(e2.measured);
  std::ifstream h("exp_wavelength_histogram.dat");
  std::string head;
  std::getline(h, head);
  std::vector<int> bins;
  int c = 0;
  while (h >> c) bins.push_back(c);
  ASSERT_EQ(bins.size(), 100u);
  EXPECT_EQ(bins[0], 1);   // 1.0 A
  EXPECT_EQ(bins[99], 1);  // 2.0 A
  int total = 0;
  for (int b : bins) total += b;
  EXPECT_EQ(total, 4);  // the spot of no phase is not counted
}

// A value that is not finite makes a line unreadable: it ends the file's
// list.  Indices the packed code cannot hold (beyond -128..127: found by the
// fuzzer, such indices overflowed the packing) stop the run naming the file
// and the line, where ending the list would drop the spots after it.
TEST_F(Laue_Read, UnreadableLinesEndTheListAndUnpackableIndicesStop) {
  // a blank line too: it cannot be read with all its values; so cannot an
  // index that is no integer, nor a comment whose mark is not in column 1
  for (const char* bad : {"2 0 0 nan 2.0 0 2.5 0 0 1.5 0 0\n", "2 0 0 50.0 2.0 0 2.5 0 0 1e39 0 0\n", "\n", "   \n",
                          "1.5 0 2 50.0 2.0 0 2.5 0 0 1.5 0 0\n", "2 0 0.0 50.0 2.0 0 2.5 0 0 1.5 0 0\n",
                          "2,0,1e1,50.0,2.0,0,2.5,0,0,1.5,0,0\n", "  ! an indented comment\n", " # another\n"}) {
    SCOPED_TRACE(bad);
    Reset_Laue_Read_Marks();
    Job.Patterns(1).Laue.Laue_Files = {
        file("p", std::string("1 0 0 100.0 5.0 0 5.0 0 0 1.5 0 0\n") + bad + "2 0 0 50.0 2.0 0 2.5 0 0 1.5 0 0\n")};
    Read_Laue_Raw_Intensities(1, 1);
    EXPECT_EQ(Job.Phases(1).Pattern(1).Int_NRef, 1);
  }
  for (const char* bad : {"300 0 0 50.0 2.0 0 2.5 0 0 1.5 0 0", "0 -129 0 50.0 2.0 0 2.5 0 0 1.5 0 0",
                          "0 0 128 50.0 2.0 0 2.5 0 0 1.5 0 0"}) {
    SCOPED_TRACE(bad);
    Reset_Laue_Read_Marks();
    const std::string name = file("i", std::string("1 0 0 100.0 5.0 0 5.0 0 0 1.5 0 0\n") + bad +
                                           "\n1 2 1 50.0 2.0 0 2.5 0 0 1.5 0 0\n");
    Job.Patterns(1).Laue.Laue_Files = {name};
    EXPECT_EQ(abort_text(), " Reflection indices outside -128..127 in the Laue intensity file " + name + ": " + bad);
  }
  // -128 is the code's lowest index
  Reset_Laue_Read_Marks();
  Job.Patterns(1).Laue.Laue_Files = {file("m", "1 0 0 100.0 5.0 0 5.0 0 0 1.5 0 0\n-128 0 0 50.0 2.0 0 2.5 0 0 1.5 0 0\n")};
  Read_Laue_Raw_Intensities(1, 1);
  ASSERT_EQ(Job.Phases(1).Pattern(1).Int_NRef, 2);
  EXPECT_EQ(Unpack_Reflection_Code(Run_Arrays.IREFS(K(2), 1)).h, -128);
}

// A "multiphase" phase code is the integer part of its value, kept in one
// byte: 3.7 is 3, -2.5 is -2, 257 is 1 (phase 1) and 200 is -56; the
// fuzzer's 8.9e21 (a multiple of 256 as a double) is 0.
TEST_F(Laue_Read, PhaseCodeIsItsIntegerPartInOneByte) {
  const struct {
    const char* code;
    int want;
  } cases[] = {{"3.7", 3}, {"-2.5", -2}, {"257", 1}, {"200", -56}, {"8888888888888888888888", 0}};
  Job.Patterns(1).Laue.Multiphase_Sets = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Reset_Laue_Read_Marks();
    Job.Patterns(1).Laue.Laue_Files = {file("q", std::string("1 0 0 100.0 5.0 0 5.0 0 0 1.5 0 0 ") + c.code + "\n")};
    Read_Laue_Raw_Intensities(1, 1);
    ASSERT_EQ(Job.Phases(1).Pattern(1).Int_NRef, 1);
    EXPECT_EQ(Run_Arrays.Code_ph(K(1), 1), c.want);
    EXPECT_EQ(Laue_Own_Phase(1, K(1)), c.want);
  }
}

// A spot whose wavelength lies below the range, a negative one included, is
// kept excluded (ICOD 0) with its two lines and counts among the spots; a
// d or wavelength of 0, which would divide by zero in 0.5/d and
// 4 (d/lambda)^2, is left out with its reason.
TEST_F(Laue_Read, SpotsOutsideTheWavelengthRangeAreKeptExcluded) {
  struct Case {
    const char* spot;  // (2 0 0), d 2.5
    int kept;
    const char* line;
  } cases[] = {
      {"2 0 0 50.0 2.0 0 2.5 0 0 -1.0 0 0\n", 2, "    because it is outside then considered wavelength range. Observed Lambda =-1.00000"},
      {"2 0 0 50.0 2.0 0 2.5 0 0 0.5 0 0\n", 2, "    because it is outside then considered wavelength range. Observed Lambda = 0.50000"},
      {"2 0 0 50.0 2.0 0 2.5 0 0 0.0 0 0\n", 1, " -> Reflection: (   2   0   0) with d or lambda zero (excluded)"},
      {"2 0 0 50.0 2.0 0 0.0 0 0 1.5 0 0\n", 1, " -> Reflection: (   2   0   0) with d or lambda zero (excluded)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spot);
    Reset_Laue_Read_Marks();
    korv::io::close_unit(7);
    korv::io::open_unit_memory(7);
    Job.Patterns(1).Laue.Laue_Files = {file("w", std::string(c.spot) + "1 0 0 100.0 5.0 0 5.0 0 0 1.5 0 0\n")};
    Read_Laue_Raw_Intensities(1, 1);
    const std::string out = korv::io::memory_contents(7);
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    ASSERT_EQ(Job.Phases(1).Pattern(1).Int_NRef, c.kept);
    EXPECT_EQ(Job.Phases(1).Pattern(1).Int_NObs, 1);  // (1 0 0) alone is in use
    if (c.kept == 2) {
      EXPECT_NE(out.find(" -> Reflection: (   2   0   0) with intensity:       50.00(        2.00)  of set  1 is excluded\n"),
                std::string::npos)
          << out;
      EXPECT_EQ(Run_Arrays.ICOD(K(1), 1), 0);
      EXPECT_FLOAT_EQ(Run_Arrays.REFS(K(1), 4, 1), 0.2f);  // 0.5/d
      EXPECT_EQ(Unpack_Reflection_Code(Run_Arrays.IREFS(K(2), 1)).h, 1);
    }
  }
}

// A spot whose propagation-vector number the phase has not (one vector
// here) is kept, excluded with its line, as a fundamental; numbers 0 and 1
// are in use.
TEST_F(Laue_Read, SpotOfAnUnknownPropagationVectorIsKeptExcluded) {
  struct Case {
    int ivk, icod, ihkl;
  } cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 0, 0}, {-1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ivk);
    Reset_Laue_Read_Marks();
    korv::io::close_unit(7);
    korv::io::open_unit_memory(7);
    Job.Phases(1).Nvk = 1;
    Job.Phases(1).Kvec_Values(1, 3) = 0.5f;
    Job.Patterns(1).Laue.Laue_Files = {
        file("v", "1 0 0 0 100.0 5.0 0 5.0 0 0 1.5 0 0\n2 0 0 " + std::to_string(c.ivk) + " 50.0 2.0 0 2.5 0 0 1.5 0 0\n")};
    Read_Laue_Raw_Intensities(1, 1);
    const std::string out = korv::io::memory_contents(7);
    ASSERT_EQ(Job.Phases(1).Pattern(1).Int_NRef, 2);
    EXPECT_EQ(Run_Arrays.ICOD(K(2), 1), c.icod);
    EXPECT_EQ(Run_Arrays.IHKL(K(2), 1), c.ihkl);
    EXPECT_EQ(out.find(" -> Reflection: (   2   0   0)  of an unknown propagation vector (excluded)") != std::string::npos,
              c.icod == 0)
        << out;
    EXPECT_EQ(Job.Phases(1).Pattern(1).Int_NObs, c.icod == 0 ? 1 : 2);
  }
  // the vector number is an integer: 1.0 makes the line unreadable, which
  // ends the file's list
  Reset_Laue_Read_Marks();
  Job.Patterns(1).Laue.Laue_Files = {
      file("w", "1 0 0 0 100.0 5.0 0 5.0 0 0 1.5 0 0\n2 0 0 1.0 50.0 2.0 0 2.5 0 0 1.5 0 0\n")};
  Read_Laue_Raw_Intensities(1, 1);
  EXPECT_EQ(Job.Phases(1).Pattern(1).Int_NRef, 1);
}

// A spot absent in I m -3 m stays in use (ICOD -1) when the phase has
// magnetic matrices or "Mag" on its symmetry line, else it is forbidden.
TEST_F(Laue_Read, AbsentSpotKeptWhenMagneticPartsLieOnIt) {
  struct Case {
    int magmat, mag_word, icod;
  } cases[] = {{0, 0, 0}, {1, 0, -1}, {0, 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.magmat) + " " + std::to_string(c.mag_word));
    korv::io::open_unit_memory(7);
    Reset_Laue_Read_Marks();
    Refine_Phase_Type& f = Job.Phases(1);
    f.Jbt = 10;
    korv::Set_SpaceGroup("I m -3 m", f.SpG);
    f.Pcr.Magnetic_Symmetry.MagMat = c.magmat;
    f.Pcr.Mag_Word = c.mag_word;
    Job.Patterns(1).Laue.Laue_Files = {file("m" + std::to_string(c.magmat) + std::to_string(c.mag_word),
                                            "1 0 0 60.0 4.0 0 5.0 0 0 1.5 0 0\n1 1 0 80.0 4.0 0 3.5355 0 0 1.5 0 0\n")};
    Read_Laue_Raw_Intensities(1, 1);
    EXPECT_EQ(Run_Arrays.ICOD(K(1), 1), c.icod);
    EXPECT_EQ(Run_Arrays.ICOD(K(2), 1), 1);
    EXPECT_EQ(korv::io::memory_contents(7).find("is forbidden (excluded)") != std::string::npos, c.icod == 0);
  }
}

// With twin domains in the job the lines keep their layout (the phase code
// last with "multiphase"): an accepted spot has code 1, an absent one that
// stays in use -1; a further value on the line is not read.
TEST_F(Laue_Read, TwinJobLinesKeepTheirLayout) {
  Job.Phases(2).N_Domains = 3;  // a twinned phase anywhere in the job
  Job.Patterns(1).Laue.Multiphase_Sets = true;
  Job.Phases(1).Pcr.Magnetic_Symmetry.MagMat = 1;
  korv::Set_SpaceGroup("I m -3 m", Job.Phases(1).SpG);
  Job.Patterns(1).Laue.Laue_Files = {file("t",
                                          "2 0 0 50.0 2.0 0 2.5 0 0 1.5 0 0 1 2\n"
                                          "1 1 0 80.0 4.0 0 3.5355 0 0 1.5 0 0 1\n"
                                          "1 0 0 60.0 4.0 0 5.0 0 0 1.5 0 0 1\n")};  // absent in I, in use
  Read_Laue_Raw_Intensities(1, 1);
  ASSERT_EQ(Job.Phases(1).Pattern(1).Int_NRef, 3);
  const int want[3] = {1, 1, -1};
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(Run_Arrays.ICOD(K(n), 1), want[n - 1]) << n;
}

}  // namespace refine_laue_reader_test

}  // namespace refine
