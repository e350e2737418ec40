// The final output sequence: the control file or its .new copy, the
// completed profiles and plot limits, the parameter listings, the pattern
// loop by Cry and the dimensions report.
#include "refine_final_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"
#include "refine_control_file.h"
#include "refine_messages.h"
#include "refine_output_test_job.h"

namespace refine_final_output_test {

using namespace refine;
using namespace refine::output_test;
namespace io = korv::io;

class FinalOutput : public Output_Test {
 protected:
  void SetUp() override {
    Output_Test::SetUp();
    Control_File_Hooks = Default_Pcr_Hooks();
    Control_File_Hooks.Read_Control_File_Body = [] {};
    Control_File_Hooks.Write_Control_File_Body = [](std::vector<std::string>&) {};
    Control_File_Hooks.Size_Run_Arrays = [] {};
    Control_File_Hooks.Allocate_SA_Pattern = [] {};
    korv::test::write_file("job.dat", "data\n");
  }
  void TearDown() override {
    Control_File_Hooks = Default_Pcr_Hooks();
    Output_Test::TearDown();
  }
  // Reads the fixture as job.pcr into the job model.
  void read_fixture() {
    korv::test::write_file("job.pcr", korv::test::read_file(std::string(KORV_TEST_DATA_DIR) + "/single_plain.pcr"));
    read_back();
  }
  void read_back(const char* name = "job.pcr") {
    Job = Job_Model_Type{};
    Clear_Run_Error();
    io::OpenSpec how;
    how.status = io::FileStatus::Old;
    ASSERT_EQ(io::open_unit(1, name, how), io::io_ok);
    Read_Control_File();
    io::close_unit(1);
    ASSERT_EQ(korv::FindFMT_Error_Code, 0);
  }
};

TEST_F(FinalOutput, NewFileRuleTable) {
  const float ref = 10.0f;
  const float at = 1.2f * ref;  // the product in single precision
  struct Case {
    const char* what;
    float chi2;
    int pcr, cry, job, sequential;
    bool pcr_rewritten, new_written, warned;
  } cases[] = {
      {"final = 1.2 x reference", at, 1, 0, 0, 0, false, true, true},
      {"slightly below", std::nextafter(at, 0.0f), 1, 0, 0, 0, true, false, false},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), 1, 0, 0, 0, false, true, true},
      {"a Job 2 pattern", 100.0f, 1, 0, 2, 0, true, false, false},
      {"sequential mode", 100.0f, 1, 0, 0, 1, true, false, false},
      {"Cry 3", 100.0f, 1, 3, 0, 0, true, false, false},
      {"Pcr 2 asks for .new", 1.0f, 2, 0, 0, 0, false, true, false},
      {"Pcr 0", 100.0f, 0, 0, 0, 0, false, false, false},
  };
  for (const Case& c : cases) {
    read_fixture();
    const std::string original = korv::test::read_file("job.pcr");
    fs::remove("job.new");
    pane.clear();
    Job.Options.Chi2_Recorded = ref;
    Job.Options.Pcr = c.pcr;
    Job.Options.Cry = c.cry;
    Job.Patterns(1).Job = c.job;
    Sequential_Mode = c.sequential;
    // The refined model differs from the file in its zero.
    Job.Patterns(1).Pattern_Values(1) = 0.03125f;
    Final_Run_Values.Final_Chi2 = c.chi2;
    io::OpenSpec how;
    how.status = io::FileStatus::Old;
    ASSERT_EQ(io::open_unit(1, "job.pcr", how), io::io_ok);
    EXPECT_TRUE(Final_Control_File()) << c.what;
    EXPECT_FALSE(io::unit_connected(1)) << c.what;
    EXPECT_EQ(fs::exists("job.new"), c.new_written) << c.what;
    EXPECT_EQ(korv::test::read_file("job.pcr") != original, c.pcr_rewritten) << c.what;
    EXPECT_EQ(pane_has("W A R N I N G!"), c.warned) << c.what;
    EXPECT_EQ(pane_has("Current parameters are saved in a file of extension NEW"), c.warned) << c.what;
    EXPECT_EQ(pane_has("final(Chi2) > 1.2*initial(Chi2)"), c.warned) << c.what;
    if (c.warned) {
      EXPECT_EQ(Job.Options.Pcr, 2) << c.what;
    }
    const char* written = c.pcr_rewritten ? "job.pcr" : (c.new_written ? "job.new" : nullptr);
    Sequential_Mode = 0;
    // (A Cry 3 file carries the annealing lines this fixture lacks.)
    if (written && c.cry == 0) {
      read_back(written);
      EXPECT_FLOAT_EQ(Job.Patterns(1).Pattern_Values(1), 0.03125f) << c.what;
    }
  }
}

TEST_F(FinalOutput, FailedWriteLeavesTheControlFileWhole) {
  read_fixture();
  const std::string original = korv::test::read_file("job.pcr");
  Job.Options.Pcr = 1;
  Job.Options.Chi2_Recorded = 10.0f;
  Final_Run_Values.Final_Chi2 = 1.0f;
  Job.Patterns(1).Pattern_Values(1) = 0.5f;
  // The disk fills up after 100 bytes of the new file.
  korv::io::set_write_fault(100);
  const bool written = Final_Control_File();
  korv::io::set_write_fault(-1);
  EXPECT_FALSE(written);
  EXPECT_EQ(korv::test::read_file("job.pcr"), original);
  EXPECT_TRUE(pane_has("left as it was"));
  EXPECT_TRUE(pane_has("cannot write job.pcr: No space left on device"));
  for (const auto& [name, bytes] : korv::test::folder_files(".")) EXPECT_FALSE(name.ends_with(".tmp")) << name;
  // A value that is not a finite number: the screen shows the line refused.
  pane.clear();
  Job.Patterns(1).Pattern_Values(1) = std::nanf("");
  EXPECT_FALSE(Final_Control_File());
  EXPECT_EQ(korv::test::read_file("job.pcr"), original);
  EXPECT_TRUE(pane_has("not written: a value is not a finite number or does not fit its field"));
  bool named = false;
  for (const auto& l : pane) named = named || (l.find("NaN") != std::string::npos && l.find("not written") == std::string::npos);
  EXPECT_TRUE(named);
}

TEST_F(FinalOutput, CompletedProfilesAndPlotLimits) {
  Make_Job(2, 1, 50, 10.0f, 0.1f, 40.0f, {{1, 0, 0, 1, 12.0f, 0.2f, 1000.0f}});
  Job.Patterns(2).Job = 2;  // a calculation job: Y takes the calculated profile
  Run_Arrays.BK(7, 1) = 25.0f;
  Run_Arrays.Y(3, 1) = 5000.0f;
  const float net21 = Run_Arrays.YC(21, 1);
  for (int p = 1; p <= 2; ++p) Complete_Profiles(p);
  EXPECT_FLOAT_EQ(Run_Arrays.YC(21, 1), net21 + 40.0f);
  EXPECT_FLOAT_EQ(Plot_Limits.Bmin(1), 25.0f);
  EXPECT_FLOAT_EQ(Plot_Limits.Ymax(1), 5000.0f);
  // Peak at 12.0 (point 21): 1000 * sqrt(4 ln2 / pi) / 0.2 + 40.
  EXPECT_NEAR(Plot_Limits.Ymax(2), 1000.0 * std::sqrt(4.0 * std::log(2.0) / M_PI) / 0.2 + 40.0, 0.05);
  EXPECT_FLOAT_EQ(Run_Arrays.Y(21, 2), Run_Arrays.YC(21, 2));
  EXPECT_FLOAT_EQ(Plot_Limits.Bmin(2), 40.0f);
}

// Correlations above 50 % are listed (50.5 % as 51 %); 50.4 % is not, nor
// is a negative one, -90 %.
TEST_F(FinalOutput, CorrelationsAboveFiftyPercent) {
  Make_Job(1, 1, 10, 10.0f, 0.1f, 1.0f, {});
  const int np = 4;
  auto& rj = Run_Arrays.RJAC;
  for (int k = 1; k <= np; ++k) rj(k, k) = 4.0;
  // Covariances 4 r: r(1,2) = 50.5 %, r(1,3) = -90 %, r(1,4) = 50.4 %, r(2,3) = 0.
  rj(1, 2) = 4.0 * 0.505;
  rj(1, 3) = -4.0 * 0.90;
  rj(1, 4) = 4.0 * 0.504;
  const char* names[] = {"Scale_ph1", "Zero", "Cell_A_ph1", "SyCos"};
  for (int k = 1; k <= np; ++k) Run_Arrays.Param.NAMPAR(k) = korv::Fixed_Text<20>(names[k - 1]);
  const auto lines = korv::test::unit_lines(7, [&] { List_Correlations(np, 1); });
  std::vector<std::string> listed;
  for (const auto& l : lines)
    if (l.find("-> Correlation of parameter:") != std::string::npos) listed.push_back(l);
  ASSERT_EQ(listed.size(), 1u);
  const std::string head = " -> Correlation of parameter: " + std::string(11, ' ') + "Scale_ph1" + "      with: ";
  EXPECT_EQ(listed[0], head + std::string(16, ' ') + "Zero" + "  -> " + "  51" + "%");
  // Mat 0 and NP 1 list nothing.
  EXPECT_TRUE(korv::test::unit_output(7, [&] { List_Correlations(np, 0); }).empty());
  EXPECT_TRUE(korv::test::unit_output(7, [&] { List_Correlations(1, 1); }).empty());
}

TEST_F(FinalOutput, InverseMatrixRowsAndParameterNames) {
  Make_Job(1, 1, 10, 10.0f, 0.1f, 1.0f, {});
  Run_Arrays.RJAC(1, 1) = 2.0;
  Run_Arrays.RJAC(2, 2) = 0.5;
  Run_Arrays.Param.VX(1) = 0.25;
  Run_Arrays.Param.NAMPAR(1) = korv::Fixed_Text<20>("Zero");
  Run_Arrays.Param.NAMPAR(2) = korv::Fixed_Text<20>("Scale");
  Run_Arrays.Param.VALX(1) = -0.0125f;
  Run_Arrays.Param.SVALX(1) = 0.0009765625f;  // 2^-10, exact in binary
  const auto m = korv::test::unit_lines(7, [&] { List_Correlations(2, 3); });
  ASSERT_GE(m.size(), 5u);
  EXPECT_EQ(m[1], " ==> Inverse of the LSQ matrix and final list of shifts:");
  EXPECT_EQ(m[3], "              1          2");
  // I4, two G11.3 (F7.2 and four blanks), G14.3 of 0.25 (F10.3 and four blanks).
  EXPECT_EQ(m[4], std::string("   1") + "   2.00    " + "   0.00    " + "     0.250    ");
  const auto f = korv::test::unit_lines(7, [&] { List_Final_Parameters(1, 0); });
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[1], "     " + std::string(65, '-'));
  EXPECT_EQ(f[2], "      SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:");
  // G18.8 below 0.1 takes the exponent form E18.8.
  EXPECT_EQ(f[3], "     " + std::string(65, '-'));
  EXPECT_EQ(f[4], "");
  EXPECT_EQ(f[5], std::string(5, ' ') + " ->  Parameter number " + "   1" + " : " + std::string(16, ' ') + "Zero" +
                      "   -0.12500000E-01" + "( +/-" + "    0.97656250E-03" + " )");
  const auto sa = korv::test::unit_lines(7, [&] { List_Final_Parameters(0, 3); });
  ASSERT_EQ(sa.size(), 5u);
  EXPECT_EQ(sa[1], "     " + std::string(87, '-'));
}

// Any Cry but 0 leaves the pattern loop after the first pattern's passes.
TEST_F(FinalOutput, IntegratedJobsAndSearchesTreatTheirFirstPattern) {
  struct Case {
    int cry;
    int passes;  // patterns reaching the weight fractions and phase passes
  } cases[] = {{1, 1}, {4, 1}, {2, 1}, {3, 1}, {-2, 1}, {-3, 1}};
  for (const Case& c : cases) {
    Make_Job(3, 1, 20, 10.0f, 0.1f, 1.0f, {{1, 0, 0, 1, 11.0f, 0.2f, 100.0f}});
    Job.Options.Cry = c.cry;
    for (int p = 1; p <= 3; ++p) Job.Patterns(p).Phase(1).Irf = 4;
    Final_Output_Stub_Calls.clear();
    int nph = 1;
    Final_Output(nph);
    int n = 0;
    for (const auto& s : Final_Output_Stub_Calls)
      if (s.rfind("Integrated_R_Factors", 0) == 0) ++n;
    EXPECT_EQ(n, c.passes) << "Cry " << c.cry;
  }
}

// The viewer files of the phases are written in the pass of each pattern in
// use (each pass writes them anew): none without a pattern in use, once for
// a search, which treats its first pattern only.
TEST_F(FinalOutput, ViewerFilesInThePassOfEachPatternInUse) {
  const struct {
    int cry;
    std::vector<int> in_use;
    int writes;
  } cases[] = {{0, {1, 1, 1}, 3}, {0, {0, 1, 0}, 1}, {0, {0, 0, 0}, 0},
               {3, {1, 1, 1}, 1}, {-2, {1, 1, 1}, 1}, {-3, {0, 1, 1}, 1}};
  for (const auto& c : cases) {
    Make_Job(3, 1, 20, 10.0f, 0.1f, 1.0f, {{1, 0, 0, 1, 11.0f, 0.2f, 100.0f}});
    Job.Options.Pcr = 0;
    Job.Options.Cry = c.cry;
    for (int p = 1; p <= 3; ++p) Job.Patterns(p).Pattern_Flag = c.in_use[static_cast<size_t>(p - 1)];
    int n = 0;
    Output_Hooks.Neighbour = [&n](std::string_view call) { n += call == "Write_Viewer_File 1"; };
    int nph = 1;
    Final_Output(nph);
    EXPECT_EQ(n, c.writes) << "Cry " << c.cry << ", patterns in use " << c.in_use[0] << c.in_use[1] << c.in_use[2];
  }
}

// The exports of each phase follow one another phase by phase: its
// magnetic CIF, then its structure file (the Schakal file for Jvi 1 or 2,
// else the viewer file, none for profile matching), then its distances
// file, before those of the next phase.
TEST_F(FinalOutput, ExportsOfEachPhaseInTurn) {
  Make_Job(1, 3, 20, 10.0f, 0.1f, 1.0f, {{1, 0, 0, 1, 11.0f, 0.2f, 100.0f}});
  Job.Options.Pcr = 0;
  const struct {
    int jbt, jvi, jdi;
  } phases[] = {{1, 0, 3}, {2, 0, 4}, {0, 1, 3}};
  for (int j = 1; j <= 3; ++j) {
    Job.Phases(j).Jbt = phases[j - 1].jbt;
    Job.Phases(j).Jvi = phases[j - 1].jvi;
    Job.Phases(j).Jdi = phases[j - 1].jdi;
    Job.Phases(j).Nvk = 1;
  }
  std::vector<std::string> calls;
  Output_Hooks.Neighbour = [&calls](std::string_view call) {
    for (const char* w : {"MCIF", "Viewer", "Schakal", "KLF"})
      if (call.find(w) != std::string_view::npos) calls.emplace_back(call);
  };
  int nph = 3;
  Final_Output(nph);
  const std::vector<std::string> want = {"Write_Simple_MCIF_P1 1", "Write_Viewer_File 1", "Write_KLF_Distances 1",
                                         "Write_KLF_Distances 2", "Write_Schakal_File 3", "Write_KLF_Distances 3"};
  EXPECT_EQ(calls, want);
}

// A phase is given by its magnetic group when |Jbt| is 10 with Isy 2, or
// Jbt is -6, whatever the form of its symmetry lines: such a phase gets the
// structure file and the magnetic CIF of its group, and no magnetic
// structure-factor file.  Other magnetic phases (|Jbt| 1 or 10) of at most
// two propagation vectors get the P1 magnetic CIF, also when their listed
// operators make a magnetic group; with three or more they get neither.
TEST_F(FinalOutput, PhasesGivenByTheirMagneticGroup) {
  const struct {
    int jbt, isy, nvk;
    bool listed_group;
    bool group_cif, p1_cif, sf_file;
  } cases[] = {{1, 1, 1, false, false, true, true},    {1, 1, 1, true, false, true, true},
               {1, -1, 0, true, false, true, true},    {-1, 1, 2, false, false, true, true},
               {10, 2, 1, false, true, false, false},  {-10, 2, 1, false, true, false, false},
               {-6, 0, 1, false, true, false, false},  {10, 1, 1, false, false, true, true},
               {1, 1, 3, true, false, false, true},    {-10, 1, 3, false, false, false, true},
               {10, 2, 3, false, true, false, false},  {0, 0, 1, true, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Jbt " << c.jbt << " Isy " << c.isy << " Nvk " << c.nvk << " listed group "
                                    << c.listed_group);
    Make_Job(1, 1, 20, 10.0f, 0.1f, 1.0f, {{1, 0, 0, 1, 11.0f, 0.2f, 100.0f}});
    Job.Options.Pcr = 0;
    Job.Phases(1).Jbt = c.jbt;
    Job.Phases(1).Isy = c.isy;
    Job.Phases(1).Nvk = c.nvk;
    Job.Phases(1).Magnetic_Group = c.listed_group;
    std::vector<std::string> calls;
    Output_Hooks.Neighbour = [&calls](std::string_view call) { calls.emplace_back(call); };
    int nph = 1;
    Final_Output(nph);
    auto called = [&](const std::string& head) {
      return std::any_of(calls.begin(), calls.end(), [&](const std::string& s) { return s.rfind(head, 0) == 0; });
    };
    EXPECT_EQ(called("Write_MCIF "), c.group_cif);
    EXPECT_EQ(called("Write_VESTA_Structure p 1"), c.group_cif);
    EXPECT_EQ(called("Write_Simple_MCIF_P1 1"), c.p1_cif);
    if (c.isy != 0) {
      EXPECT_EQ(fs::exists("job1.hkl"), c.sf_file);
    }
    fs::remove("job1.hkl");
  }
}

TEST_F(FinalOutput, DimensionsReportOfTheDefaultRun) {
  Run_Dimensions = Run_Dimensions_Type{};
  Job = Job_Model_Type{};
  const auto l = korv::test::unit_lines(7, [] { Write_Dimensions_Report(7); });
  auto has = [&](const std::string& t) {
    for (const auto& x : l)
      if (x == t) return true;
    return false;
  };
  EXPECT_TRUE(has("    MaxPOINT=    70000 Max.num. of points(+int. Inten.)/diffraction pattern       "));
  EXPECT_TRUE(has("    MaxREFLT=    20000 Max.num. of reflections/diffraction pattern               "));
  EXPECT_TRUE(has("    MaxPARAM=      500 Max.num. of refinable parameters                          "));
  EXPECT_TRUE(has("    MaxOVERL=     2024 Max.num. of overlapping reflections                       "));
  EXPECT_TRUE(has("    NPATT   =       80 Max.num. of powder diffraction patterns                    "));
  EXPECT_TRUE(has("    NATS    =      830 Max.num. of atoms (all kind) in asymmetric unit            "));
  EXPECT_TRUE(has("    MPAR    =     1800 Max.num. of non atomic parameters/phase                    "));
  EXPECT_TRUE(has("    IBACP   =      277 Max.num. of background points for interpolation            "));
  EXPECT_TRUE(has("    NPHT    =       16 Max.num. of phases                                         "));
}

// A file the final output opens that cannot be made ends the run with the
// open's message and the stop box naming it; the files written before it
// are there, those after it are not.
TEST_F(FinalOutput, AFileThatCannotBeOpenedEndsTheRun) {
  struct Case {
    const char* what;
    const char* blocked;  // a folder of that name
    int fou, hkl;
  };
  const Case cases[] = {{"profile file", "job.prf", 0, 0}, {"Fourier file", "job.fou", 1, 0},
                        {"reflection file", "job.hkl", 0, 1}, {"sequential results", "job.seq", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* f : {"job.prf", "job.fou", "job.hkl", "job.seq", "job.bac"}) fs::remove_all(f);
    Make_Job(1, 1, 20, 10.0f, 0.1f, 3.0f, {{1, 0, 0, 1, 11.0f, 0.2f, 100.0f}});
    Job.Options.Pcr = 0;
    Job.Patterns(1).Prf = 3;
    Job.Patterns(1).Ppl = 2;
    Job.Patterns(1).Fou = c.fou;
    Job.Patterns(1).Hkl = c.hkl;
    Job.Options.Rpa = -3;
    fs::create_directory(c.blocked);
    int nph = 1;
    EXPECT_THROW(Final_Output(nph), Run_Abort);
    EXPECT_TRUE(pane_has(std::string("Error opening file: ") + c.blocked));
    EXPECT_TRUE(fs::is_regular_file("job.bac"));  // written before
    if (std::string(c.blocked) != "job.seq") {
      EXPECT_FALSE(fs::exists("job.seq"));  // written after
    }
  }
}

TEST_F(FinalOutput, NamesCarryTheWholeCode) {
  // A code longer than 256 characters (the field holds 512), with a
  // directory part so that no name component passes the system's limit.
  const std::string dir = "dir_" + std::string(150, 'd');
  const std::string code = dir + "/" + std::string(150, 'x');
  fs::create_directory(dir);
  korv::set_text(Control_File_Code, code);
  Make_Job(1, 1, 20, 10.0f, 0.1f, 3.0f, {});
  Job.Options.Pcr = 0;
  Job.Patterns(1).Prf = 3;
  int nph = 1;
  Final_Output(nph);
  EXPECT_TRUE(fs::exists(code + ".prf"));
}

TEST_F(FinalOutput, RunDriverCallsTheFinalOutput) {
  Run_Stages s = Stub_Run_Stages();
  Install_Final_Output(s);
  Make_Job(1, 1, 20, 10.0f, 0.1f, 3.0f, {{1, 0, 0, 1, 11.0f, 0.2f, 100.0f}});
  Job.Options.Pcr = 0;
  Job.Patterns(1).Prf = 3;
  s.Final_Output(16);
  // The final output ran: the profile file of the pattern is there.
  EXPECT_TRUE(fs::exists("job.prf"));
  EXPECT_FLOAT_EQ(Run_Arrays.YC(1, 1), Run_Arrays.Y(1, 1));
}

// The analysis of a refined pattern goes to the summary after the final
// pass: for Job -1, 0, 1 with parameters refined and Ana set, unless the
// NPATT line leaves the pattern out.  Two phases
// whose peaks (1000 and 500 counts, well apart, no noise) are fitted
// exactly share the integrated intensity 2:1, so %Cont is 66.67 and 33.33.
TEST_F(FinalOutput, RefinedPatternsAreAnalysed) {
  const struct {
    int job, np, ana, in_use;
    bool analysed;
  } cases[] = {{0, 3, 1, 1, true},  {-1, 3, 1, 1, true}, {1, 3, 1, 1, true}, {0, 3, 0, 1, false},
               {2, 3, 1, 1, false}, {0, 0, 1, 1, false}, {0, 3, 1, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Job " << c.job << " NP " << c.np << " Ana " << c.ana << " in use " << c.in_use);
    Make_Job(1, 2, 80, 10.0f, 0.05f, 5.0f, {{1, 0, 0, 1, 11.0f, 0.2f, 1000.0f}, {1, 1, 0, 2, 13.0f, 0.2f, 500.0f}});
    Job.Options.Pcr = 0;
    Job.Patterns(1).Job = c.job;
    Job.Patterns(1).Ana = c.ana;
    Job.Patterns(1).Pattern_Flag = c.in_use;
    Final_Run_Values.NP = c.np;
    Final_Output_Stub_Calls.clear();
    korv::io::open_unit_memory(8);
    int nph = 2;
    Final_Output(nph);
    const auto sum = korv::test::split_lines(korv::io::memory_contents(8));
    korv::io::close_unit(8);
    int head = -1, table = -1;
    for (std::size_t i = 0; i < sum.size(); ++i) {
      if (sum[i].find("ANALYSIS OF THE REFINEMENT FOR PATTERN #  1") != std::string::npos) head = static_cast<int>(i);
      if (sum[i].find(" Phase    %Cont") == 0) table = static_cast<int>(i);
    }
    EXPECT_EQ(head >= 0, c.analysed);
    for (const auto& s : Final_Output_Stub_Calls) EXPECT_NE(s.rfind("Analyse_Refinement", 0), 0u) << s;
    if (!c.analysed) continue;
    ASSERT_GE(table, 0);
    double share[3] = {};
    for (int j = 1; j <= 2; ++j) {
      ASSERT_LT(static_cast<std::size_t>(table + 2 * j), sum.size());
      std::istringstream in(sum[static_cast<std::size_t>(table + 2 * j)]);
      int phase = 0;
      in >> phase >> share[j];
      EXPECT_EQ(phase, j);
    }
    EXPECT_NEAR(share[1], 200.0 / 3.0, 0.02);
    EXPECT_NEAR(share[2], 100.0 / 3.0, 0.02);
  }
}

// Counting-weight rescaling (Ins -11): a .dat file of four comment lines,
// the range, then five pairs of weight (F6.0) and counts (F10.0) to a line.
std::string weights_file(const std::string& range, const std::vector<std::pair<int, int>>& pairs,
                         const std::string& tail = "") {
  std::string s = "one\ntwo\nthree\nfour\n" + range + "\n";
  for (size_t i = 0; i < pairs.size(); ++i) {
    char f[32];
    std::snprintf(f, sizeof f, "%5d.%9d.", pairs[i].first, pairs[i].second);
    s += f;
    if (i % 5 == 4 || i + 1 == pairs.size()) s += "\n";
  }
  return s + tail;
}

TEST_F(FinalOutput, CountingWeightsRescaleTheCalculatedProfile) {
  std::vector<std::pair<int, int>> ten, twenty;
  for (int i = 1; i <= 10; ++i) ten.push_back({(i - 1) % 5 + 1, 100 + i});
  twenty = ten;
  for (int i = 11; i <= 20; ++i) twenty.push_back({9, 100 + i});
  const std::vector<std::pair<int, int>> five(ten.begin(), ten.begin() + 5);
  struct Case {
    const char* what;
    std::string file;  // empty: no file
    bool done;
    int read;  // points whose weight is read
  };
  const Case cases[] = {
      {"whole file", weights_file("20.0 0.5 24.5", ten), true, 10},
      {"range over two lines", weights_file("20.0,0.5\n24.5", ten), true, 10},
      {"a bad line stops the reading", weights_file("20.0 0.5 24.5", five, "  abc.\n"), true, 5},
      {"more points announced than the pattern has", weights_file("20.0 0.5 29.5", twenty), true, 10},

      {"zero step", weights_file("20.0 0.0 24.5", ten), false, 0},
      {"no range", "one\ntwo\nthree\nfour\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make_Job(1, 1, 10, 20.0f, 0.5f, 0.0f, {});
    korv::set_text(Job.Patterns(1).Data_File_Name, "data");
    for (int i = 1; i <= 10; ++i) {
      Run_Arrays.YC(i, 1) = 50.0f;
      Run_Arrays.VAR(i, 1) = 3.0f;
    }
    fs::remove("data.dat");
    if (!c.file.empty()) korv::test::write_file("data.dat", c.file);
    EXPECT_EQ(Rescale_Counting_Weights(1), c.done);
    // Weights 1..5, 1..5 (points not read keep 3): the mean is 3 in every case.
    for (int i = 1; i <= 10; ++i) {
      const float w = i <= c.read ? static_cast<float>((i - 1) % 5 + 1) : 3.0f;
      EXPECT_FLOAT_EQ(Run_Arrays.VAR(i, 1), w) << i;
      EXPECT_FLOAT_EQ(Run_Arrays.YC(i, 1), c.done ? 50.0f * w / 3.0f : 50.0f) << i;
      if (i <= c.read) {
        EXPECT_FLOAT_EQ(Run_Arrays.Y(i, 1), 100.0f + i) << i;
      }
    }
    if (!c.done) {
      EXPECT_TRUE(pane_has("the profile is not rescaled")) << c.what;
    }
  }
  // The data file gone since the start: the run ends naming it.
  Make_Job(1, 1, 10, 20.0f, 0.5f, 0.0f, {});
  korv::set_text(Job.Patterns(1).Data_File_Name, "data");
  fs::remove("data.dat");
  try {
    Rescale_Counting_Weights(1);
    ADD_FAILURE() << "the run went on";
  } catch (const Run_Abort& stop) {
    EXPECT_EQ(stop.message, "Error opening file: data.dat");
  }
}

TEST_F(FinalOutput, CountingWeightsRescaleBeforeTheProfileFile) {
  Make_Job(1, 1, 10, 20.0f, 0.5f, 2.0f, {});
  korv::set_text(Job.Patterns(1).Data_File_Name, "data");
  std::vector<std::pair<int, int>> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back({i <= 5 ? 1 : 3, 100});
  korv::test::write_file("data.dat", weights_file("20.0 0.5 24.5", ten));
  for (int i = 1; i <= 10; ++i) Run_Arrays.YC(i, 1) = 48.0f;
  Job.Options.Pcr = 0;
  Job.Patterns(1).Ins = -11;
  Job.Patterns(1).Prf = 1;
  int nph = 1;
  Final_Output(nph);
  // Total profile 48 + 2, times 1/2 and 3/2 (mean weight 2).
  for (int i = 1; i <= 10; ++i) EXPECT_FLOAT_EQ(Run_Arrays.YC(i, 1), i <= 5 ? 25.0f : 75.0f) << i;
  const auto l = korv::test::read_lines("job.prf");
  ASSERT_GT(l.size(), 8u);
  // The calculated block of the legacy layout follows the two observed lines.
  EXPECT_EQ(l[7].substr(0, 8), "25.0000 ");
}


// The keep option of a sequential series that asks for calculated patterns
// writes the .calc file of each run; without it, or outside a series, none.
TEST_F(FinalOutput, SequentialSeriesKeepsTheCalculatedPattern) {
  const struct {
    int sequential;
    bool keep_calc;
    bool written;
  } cases[] = {{1, true, true}, {1, false, false}, {0, true, false}};
  for (const auto& c : cases) {
    Make_Job(1, 1, 20, 10.0f, 0.1f, 1.0f, {{1, 0, 0, 1, 11.0f, 0.2f, 100.0f}});
    Job.Options.Pcr = 0;
    korv::set_text(Job.Patterns(1).Data_File_Name, "scan_07");
    fs::remove("scan_07.calc");
    Sequential_Mode = c.sequential;
    Save_Calc_Files = c.keep_calc;
    int nph = 1;
    Final_Output(nph);
    EXPECT_EQ(fs::exists("scan_07.calc"), c.written) << "sequential " << c.sequential << ", keep " << c.keep_calc;
    if (c.written) {
      EXPECT_EQ(korv::test::read_file("scan_07.calc").rfind("! Calculated Pattern for scan_07", 0), 0u);
    }
  }
  Sequential_Mode = 0;
}

}  // namespace refine_final_output_test
