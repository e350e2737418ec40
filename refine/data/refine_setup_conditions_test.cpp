// Run set-up conditions: supplied scattering-factor entries looked up in the
// X-ray table, and the low-angle scale line of X-ray patterns.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_codewords.h"
#include "refine_data_test_job.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_run_setup.h"
#include "refine_setup_internal.h"
#include "refine_shell_state.h"

using Lines = std::vector<std::string>;

namespace refine_setup_conditions_test {
using namespace refine;

void one_pattern_job(int job) {
  Job = Job_Model_Type{};
  ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 1));
  Run_Dimensions.NPATT = 1;
  Job.Options.Nph = 1;
  Job.Patterns(1).Job = job;
}

int count_lines(const Lines& l, const std::string& want) {
  int n = 0;
  for (const auto& s : l) n += korv::trimmed(s) == korv::trimmed(want);
  return n;
}

// Fe and O from International Tables Vol. C, Table 6.1.1.4; a neutral
// atom's f(0) = a1 + a2 + a3 + a4 + c is its number of electrons.
TEST(ScatteringFactorConditions, TypeTwoEntriesTakeTheXrayTable) {
  korv::Set_Xray_Form_Table();
  for (int job : {0, 1}) {
    one_pattern_job(job);
    Refine_Pattern_Type& a = Job.Patterns(1);
    a.Nsc = 2;
    a.Sf_Symbol(1) = "FE  ";
    a.Sf_Type(1) = 2;
    a.Sf_Symbol(2) = "O   ";
    a.Sf_Type(2) = 2;
    const Lines o = korv::test::unit_lines(7, [] { setup::Scattering_Factor_Lines(1); });
    SCOPED_TRACE(job);
    EXPECT_NEAR(a.Sf_Coef(1, 1), 11.7695f, 1e-4);  // a1
    EXPECT_NEAR(a.Sf_Coef(2, 1), 4.7611f, 1e-4);   // b1
    EXPECT_NEAR(a.Sf_Coef(8, 1), 76.8805f, 1e-4);  // b4
    for (int i = 1; i <= 2; ++i) {
      const float f0 = a.Sf_Coef(1, i) + a.Sf_Coef(3, i) + a.Sf_Coef(5, i) + a.Sf_Coef(7, i) + a.Sf_Coef(9, i);
      EXPECT_NEAR(f0, i == 1 ? 26.0f : 8.0f, 0.02f) << i;
    }
    // Entries of type 2 are X-ray factors even in a neutron pattern.
    EXPECT_EQ(count_lines(o, " => Scattering factors ==>"), 1);
    EXPECT_EQ(count_lines(o, " => Scattering lengths (real & imaginary parts) ==>"), 0);
  }
  // A symbol the table does not hold ends the run with its message.
  one_pattern_job(0);
  Refine_Pattern_Type& a = Job.Patterns(1);
  a.Nsc = 1;
  a.Sf_Symbol(1) = "Qq  ";
  a.Sf_Type(1) = 2;
  Lines pane;
  Message_Unit = 6;
  Message_Sink = [&pane](std::string_view l) { pane.emplace_back(l); };
  std::string stop;
  const Lines o = korv::test::unit_lines(7, [&] {
    try {
      setup::Scattering_Factor_Lines(1);
    } catch (const Run_Abort& e) {
      stop = e.message;
    }
  });
  Message_Sink = nullptr;
  EXPECT_EQ(korv::trimmed(korv::adjustl(stop)), "Some scattering coefficients NOT FOUND");
  EXPECT_EQ(count_lines(o, " => Scattering coefficients NOT FOUND for * Qq"), 1);
  EXPECT_FALSE(pane.empty());
  korv::Remove_Xray_Form_Table();
}

// A refined background point inside an excluded region (bounds included)
// is fixed, for points interpolated linearly (Nba 3) as for Nba 6 and more;
// the listing of the points themselves is for Nba 6 and more only.
TEST(BackgroundConditions, PointsInExcludedRegionsAreFixed) {
  for (int nba : {3, 6}) {
    SCOPED_TRACE(nba);
    one_pattern_job(0);
    Refine_Pattern_Type& a = Job.Patterns(1);
    a.Nba = nba;
    a.Bkg_Sign = 1;
    a.Bkg_Heights_Refined = true;
    for (int i = 1; i <= nba; ++i) {
      a.Bkg_Pos(i) = 10.0f * static_cast<float>(i);  // 10, 20, 30, ...
      a.Pattern_Values(13 + i) = 100.0f + static_cast<float>(i);
      a.Pattern_Codes(13 + i) = 1.0f;
    }
    a.Nex = 1;
    a.LowT(1) = 20.0f;  // 20 and 30 lie in [20, 30]
    a.HighT(1) = 30.0f;
    const Lines o = korv::test::unit_lines(7, [] { setup::Background_And_Excluded(1); });
    for (int i = 1; i <= nba; ++i) EXPECT_EQ(a.Pattern_Codes(13 + i), (i == 2 || i == 3) ? 0.0f : 1.0f) << i;
    int fixed = 0;
    for (const auto& l : o) fixed += l.find(" => Background height fixed to") == 0;
    EXPECT_EQ(fixed, 2);
    EXPECT_EQ(count_lines(o, " => Background ==> "), nba >= 6 ? 1 : 0);
  }
}

TEST(CycleConditions, LowAngleScaleOfXrayPatterns) {
  struct Case {
    int job, ilo, integrated;
    float sent0;
    bool listed;
  };
  const Case cases[] = {{0, 0, 0, 20.0f, true},  {0, 3, 0, 20.0f, true},   {0, -1, 0, 20.0f, true},
                        {0, 1, 0, 20.0f, false}, {0, 0, 0, 0.0f, false},   {1, 0, 0, 20.0f, false},
                        {0, 0, 1, 20.0f, false}};
  for (const Case& c : cases) {
    one_pattern_job(c.job);
    Refine_Pattern_Type& a = Job.Patterns(1);
    a.Ilo = c.ilo;
    a.Int = c.integrated;
    a.Sent0 = c.sent0;
    a.Pcr.Xray = c.job == 0;
    const Lines o = korv::test::unit_lines(7, [] { setup::Cycle_Lines(); });
    // Reference 2theta 20 degrees: t0 = 10.
    EXPECT_EQ(count_lines(o, " => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=   10.0000"),
              c.listed ? 1 : 0)
        << c.job << " " << c.ilo << " " << c.integrated << " " << c.sent0;
  }
}

// Cu K-alpha: lambda1 1.54056, lambda2 1.54439 A, I(alpha2)/I(alpha1) = 0.5
// (International Tables Vol. C, Table 4.2.2.1).  The listing gives the
// ratio the control file holds; the reader keeps alpha1's own weight, 1, in
// the first slot.
TEST(InstrumentConditions, ListsTheAlpha2Ratio) {
  const std::pair<float, const char*> cases[] = {{0.5f, " => Alpha2/Alpha1 ratio:    0.50000"},
                                                 {0.0f, " => Alpha2/Alpha1 ratio:    0.00000"}};
  for (const auto& [ratio, line] : cases) {
    one_pattern_job(0);
    Refine_Pattern_Type& a = Job.Patterns(1);
    a.Uni = 0;
    a.Pattern_Lambda(1) = 1.54056f;
    a.Pattern_Lambda(2) = 1.54439f;
    a.Ratio(1) = 1.0f;
    a.Ratio(2) = ratio;
    const Lines o = korv::test::unit_lines(7, [] { setup::Instrument_Lines(1); });
    EXPECT_EQ(count_lines(o, line), 1) << ratio;
  }
}

// The header record of the .rpa file: one run GLB1, then the records of
// each pattern after their REM line.  NBCKGD is the count of background
// terms or points as a positive number, whatever the sign that selects the
// model (-1 Debye-like terms, 5 linear points).
TEST(OutputOptions, RefinedParameterSummaryHeader) {
  Job = Job_Model_Type{};
  ASSERT_TRUE(Create_Job_Model(Job, 2, 1, 1));
  Run_Dimensions.NPATT = 2;
  Job.Options.Nph = 1;
  Job.Options.Rpa = 1;
  Job.Options.Nre = 3;
  Job.Options.Cry = 0;
  const int nba[2] = {1, 5}, sign[2] = {-1, 1}, npr[2] = {7, 5};
  for (int p = 1; p <= 2; ++p) {
    Refine_Pattern_Type& a = Job.Patterns(p);
    a.Job = 0;
    a.Npr = npr[p - 1];
    a.Nba = nba[p - 1];
    a.Bkg_Sign = sign[p - 1];
    a.Nex = p;
  }
  const Lines r = korv::test::unit_lines(setup::Rpa_Unit, [] {
    korv::test::unit_lines(7, [] { setup::Output_Option_Lines(); });
  });
  std::vector<Lines> fields;
  for (const auto& l : r)
    if (l.rfind("GLB1 ", 0) == 0) fields.push_back(korv::test::words(l));
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], (Lines{"GLB1", "1", "0", "0", "3", "0"}));
  EXPECT_EQ(fields[1], (Lines{"GLB1", "0", "7", "1", "1", "0", "0"}));
  EXPECT_EQ(fields[2], (Lines{"GLB1", "0", "5", "5", "2", "0", "0"}));
  int glb2 = 0, out1 = 0, out2 = 0, out3 = 0;
  for (const auto& l : r) {
    glb2 += l.rfind("GLB2 ", 0) == 0;
    out1 += l.rfind("OUT1 ", 0) == 0;
    out2 += l.rfind("OUT2 ", 0) == 0;
    out3 += l.rfind("OUT3 ", 0) == 0;
  }
  EXPECT_EQ(glb2, 2);
  EXPECT_EQ(out1, 3);
  EXPECT_EQ(out2, 4);
  EXPECT_EQ(out3, 2);
}

// A limit line of a rigid-body angle that the phases' set-up turned into
// radians lists the step the annealing takes, in radians: 5 degrees is
// 0.08727 rad, and its limits -90 .. 90 degrees -1.57080 .. 1.57080.
TEST(LimitConditions, AngleStepsAreListedInRadians) {
  one_pattern_job(0);
  Run_Options_Type& o = Job.Options;
  o.Nre = 1;
  Parameter_Limit_Type lim;
  lim.Number = 2;
  lim.Step = 5.0f;
  lim.Boundary = 1;
  o.Limits = {lim};
  o.Lower_Limit.assign(4, 0.0);
  o.Upper_Limit.assign(4, 0.0);
  o.Lower_Limit[1] = -90.0;
  o.Upper_Limit[1] = 90.0;
  Refined_Param_Type& par = Run_Arrays.Param;
  par.ILI = korv::Array1<int>(2, 0);
  par.JPOUT = korv::Array1<int>(2, 0);
  par.DVX = korv::Array1<float>(2, 0.0f);
  par.VLIM1 = korv::Array1<float>(4, 0.0f);
  par.VLIM2 = korv::Array1<float>(4, 0.0f);
  Setup_State.SA_Limit_In_Radians = {1};
  const Lines out = korv::test::unit_lines(7, [] { setup::Limit_Lines(); });
  Setup_State.SA_Limit_In_Radians.clear();
  EXPECT_EQ(count_lines(out, "  -> Parameter no.:    2 Limits:     -1.57080     1.57080 Step for SA & BoundaryCond:    0.08727  1"), 1);
}

// Laue patterns: the spectrum by histogram points in the control file, or
// from a fixed histogram file.
TEST(LaueConditions, SpectrumFromHistogramPoints) {
  one_pattern_job(1);
  Refine_Pattern_Type& a = Job.Patterns(1);
  a.Uni = 10;
  Laue_Setup_Type& l = a.Laue;
  l.Laue_Sets = 2;
  l.Laue_Files = {"first.int", "second.int"};
  l.Inc_Spect = 5;
  for (int i = 1; i <= 5; ++i) {
    l.Spectrum_Wavelengths(i) = 0.8f + 0.4f * static_cast<float>(i - 1);
    a.Pattern_Values(40 + i) = 100.0f * static_cast<float>(i);
  }
  const Lines o = korv::test::unit_lines(7, [] { setup::Pattern_Global_Lines(1); });
  EXPECT_EQ(count_lines(o, "      -> File #  1:first.int"), 1);
  EXPECT_EQ(count_lines(o, "      -> File #  2:second.int"), 1);
  EXPECT_EQ(count_lines(o, " => Global parameters and codes ==>"), 0);
  int rows = 0;
  const int at = [&] {
    for (std::size_t i = 0; i < o.size(); ++i)
      if (o[i].rfind("=> Histogram coefficients", 0) == 0) return static_cast<int>(i);
    return -1;
  }();
  ASSERT_GE(at, 0);
  for (std::size_t i = static_cast<std::size_t>(at) + 2; i < o.size() && o[i].find("0.00") != std::string::npos; ++i) ++rows;
  EXPECT_EQ(rows, 5);
  EXPECT_FLOAT_EQ(l.Lambda_min, 0.8f);
  EXPECT_FLOAT_EQ(l.Lambda_max, 2.4f);
  EXPECT_FLOAT_EQ(l.Lambda_norm, 1.6f);
  EXPECT_EQ(count_lines(o, " => No absorption correction (Transmission factor A=1)"), 1);
  EXPECT_EQ(count_lines(o, " => No Efficiency correction (just use 1/cos(Nu))"), 1);
}

TEST(LaueConditions, FixedHistogramFile) {
  const std::string file = ::testing::TempDir() + "laue_fixed_histogram_" + std::to_string(::getpid()) + ".dat";
  // 40 lines: a title, an XY line, 3 comments, one line without numbers and 34 points.
  std::string text = "TITLE incident flux\nXYDATA\n";
  for (int i = 1; i <= 3; ++i) text += "  ! comment\n";
  text += "   lambda flux\n";
  for (int i = 1; i <= 34; ++i) text += korv::io::fmt("(f8.3,a,f10.2)", 0.5f + 0.05f * static_cast<float>(i - 1), ",", 10.0f * i) + "\n";
  korv::test::write_file(file, text);
  one_pattern_job(1);
  Refine_Pattern_Type& a = Job.Patterns(1);
  a.Uni = 10;
  a.Laue.Laue_Sets = 1;
  a.Laue.Laue_Files = {"one.int"};
  a.Laue.Inc_Spect = 2;
  a.Laue.Spectrum_File = file;
  const Lines o = korv::test::unit_lines(7, [] { setup::Pattern_Global_Lines(1); });
  std::remove(file.c_str());
  const Laue_Setup_Type& l = a.Laue;
  EXPECT_EQ(l.Spect_X.size(), 40);
  EXPECT_EQ(l.Spect_Count, 34);
  EXPECT_FLOAT_EQ(l.Spect_X(1), 0.5f);
  EXPECT_FLOAT_EQ(l.Spect_Value(34), 340.0f);
  EXPECT_NEAR(l.Lambda_max, 0.5f + 0.05f * 33.0f, 1e-5);
  EXPECT_NEAR(l.Lambda_norm, 0.5f * (0.5f + 2.15f), 1e-5);
  EXPECT_EQ(l.Spect_Table, 1);
  EXPECT_EQ(count_lines(o, " => Modelling of incident spectrum with FIXED Histogram"), 1);
  EXPECT_FALSE(korv::io::unit_connected(12));
  // A missing file ends the run naming it.
  a.Laue.Spectrum_File = file;
  std::string stop;
  korv::test::unit_lines(7, [&] {
    try {
      setup::Pattern_Global_Lines(1);
    } catch (const Run_Abort& e) {
      stop = e.message;
    }
  });
  EXPECT_NE(stop.find(file), std::string::npos);
}


// A measured Laue pattern's profile data file is read like that of any
// measured pattern, and its range (1 to 10 degrees) leaves the
// sin(theta)/lambda range of the Laue block as it was; without the file the
// run stops, naming it.
TEST(LaueConditions, ProfileFileReadAndTheRangeKept) {
  const std::string dat = ::testing::TempDir() + "laue_profile_" + std::to_string(::getpid());
  korv::test::write_file(dat + ".dat", "Laue pattern: the profile\n  1.0000  1.0000 10.0000\n 1 2 3 4 5 6 7 8 9 10\n");
  for (const bool present : {true, false}) {
    if (!present) std::remove((dat + ".dat").c_str());
    refine::test::Data_Job job;
    Refine_Pattern_Type& a = Job.Patterns(1);
    a.Uni = 10;
    a.Ins = 0;
    a.Thmin = 0.05f;
    a.Thmax = 0.42f;
    korv::set_text(a.Data_File_Name, dat);
    korv::set_text(a.Data_File_Ext, "");
    std::string stop;
    try {
      setup::Load_Pattern_Points(1, Setup_Hooks{});
    } catch (const Run_Abort& e) {
      stop = e.message;
    }
    if (!present) {
      EXPECT_NE(stop.find(dat), std::string::npos) << stop;
      continue;
    }
    EXPECT_EQ(stop, "");
    EXPECT_FLOAT_EQ(a.Thmin, 0.05f);
    EXPECT_FLOAT_EQ(a.Thmax, 0.42f);
    ASSERT_EQ(a.NPTS, 10);
    EXPECT_FLOAT_EQ(Run_Arrays.Y(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(Run_Arrays.Y(10, 1), 10.0f);
  }
}

// The hole check searches the atoms of every phase before any propagation
// vector: parameter 2 stands in a vector of phase 1 and in an atom of phase
// 2, and counts among phase 2's atom parameters (2 of them: 2 and 3).
TEST(HoleCheck, AtomsOfEveryPhaseBeforeThePropagationVectors) {
  ASSERT_TRUE(Create_Job_Model(Job, 1, 2, 2));
  Run_Dimensions.NPATT = 1;
  Job.Options.Nph = 2;
  Job.Phases(1).Nat = 1;
  Job.Phases(2).Nat = 1;
  Job.Atoms(1).Numbers(1) = 1;
  Job.Atoms(2).Numbers(1) = 2;
  Job.Atoms(2).Numbers(2) = 3;
  Job.Phases(1).Nvk = 1;
  Job.Phases(1).Kvec_Numbers(1, 1) = 2;
  Codeword_State.Site_Held_Numbers.clear();
  Run_Arrays.Param.N_Refined = 3;
  Check_Normal_Matrix_Holes();
  EXPECT_EQ(Setup_State.Refined_Atom_Param_Count[1], 1);
  EXPECT_EQ(Setup_State.Refined_Atom_Param_Count[2], 2);
  Run_Arrays.Param.N_Refined = 0;
}

// A magnetic domain population (a MAGDOM line) carries its refined number in
// the phase's domain record, whether or not the phase has twin domains
// (N_Domains 0 here): parameter 3 as the first population of domain 1, or
// only as the second (chirality) population, is found; a number used nowhere
// stops the run.
TEST(HoleCheck, MagneticDomainPopulationsAreSearched) {
  struct Case {
    const char* what;
    int pop;  // 1 or 2: which population of domain 1 carries parameter 3; 0 none
    bool hole;
  };
  for (const Case& c : {Case{"first population", 1, false}, Case{"chirality population", 2, false},
                        Case{"used nowhere", 0, true}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 1));
    Run_Dimensions.NPATT = 1;
    Job.Options.Nph = 1;
    auto& ph = Job.Phases(1);
    ph.Nat = 1;
    ph.N_Domains = 0;
    Job.Atoms(1).Numbers(1) = 1;
    Job.Atoms(1).Numbers(2) = 2;
    Job.Magnetic_Domains.assign(1, Magdom_Refine_Type{});
    ph.Magdom_Index = 1;
    auto& md = Job.Magnetic_Domains[0];
    md.Domain.domain_count = 2;
    md.Domain.chirality = c.pop == 2;
    if (c.pop != 0) md.Lpop(c.pop, 1) = 3.0f, md.Mpop(c.pop, 1) = 1.0f;
    Codeword_State.Site_Held_Numbers.clear();
    Run_Arrays.Param.N_Refined = 3;
    std::string stop;
    try {
      Check_Normal_Matrix_Holes();
    } catch (const Run_Abort& e) {
      stop = e.message;
    }
    EXPECT_EQ(stop, c.hole ? " Hole(s) in the Normal Matrix" : "");
    EXPECT_EQ(Setup_State.Refined_Atom_Param_Count[1], 2);
    Run_Arrays.Param.N_Refined = 0;
    Job.Magnetic_Domains.clear();
  }
}

}  // namespace refine_setup_conditions_test
