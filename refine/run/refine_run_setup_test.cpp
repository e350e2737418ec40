// Run set-up: the LaMnO3 neutron and fluorapatite X-ray powder jobs set up
// end to end from their control files and measured patterns, the listing
// blocks line by line, and the stops of the set-up each as a broken job.
#include "refine_lsq_limits.h"
#include "refine_run_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics_cell.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_control_file_body.h"
#include "refine_control_file_model_routines.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_form_factor_models.h"
#include "refine_lsq_restraints.h"
#include "refine_lsq_statistics.h"
#include "refine_preferred_orientation.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_run_cycles.h"
#include "refine_run_stages.h"
#include "refine_scatterers.h"
#include "refine_setup_internal.h"
#include "refine_shell_state.h"

namespace io = korv::io;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace refine_run_setup_test {
using namespace refine;

std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

Lines split_lines(const std::string& text) {
  Lines l;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    l.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return l;
}

std::string edited(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Index of the first line equal to want (trailing blanks ignored), -1 if none.
int line_index(const Lines& l, const std::string& want) {
  for (std::size_t i = 0; i < l.size(); ++i)
    if (korv::trimmed(l[i]) == korv::trimmed(want)) return static_cast<int>(i);
  return -1;
}
bool has_line_starting(const Lines& l, const std::string& head) {
  for (const auto& s : l)
    if (s.rfind(head, 0) == 0) return true;
  return false;
}

class RunSetup : public ::testing::Test {
 protected:
  fs::path home_;
  Lines pane;
  Setup_Hooks hooks;

  void SetUp() override {
    home_ = fs::current_path();
    const auto dir = home_ / (std::string("setup_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    korv::set_text(Control_File_Code, "job");
    Message_Unit = 6;
    Message_Sink = [this](std::string_view l) { pane.emplace_back(l); };
    Control_File_Hooks = Default_Pcr_Hooks();
    Install_Model_Routines();
    Sequential_Mode = 0;
    Multi_Pattern_Job = false;
    Temperature_File_Flag = false;
    Clear_Run_Error();
    korv::test::write_file("job.dat", korv::test::read_file(fixture("LaMnO3_50k.gsas")));
    hooks = Refinement_Setup_Hooks();
  }
  void TearDown() override {
    Message_Sink = nullptr;
    Control_File_Hooks = Default_Pcr_Hooks();
    for (int u : {1, 2, 3, 7, 8}) io::close_unit(u);
    fs::current_path(home_);
  }
  bool read_job(const std::string& text) {
    korv::test::write_file("job.pcr", text);
    Job = Job_Model_Type{};
    Open_File_By_Code(1, 1, 1);
    Read_Control_File();
    io::close_unit(1);
    io::open_unit_memory(7);
    io::open_unit_memory(8);
    return korv::FindFMT_Error_Code == 0;
  }
  static std::string lamno3() { return korv::test::read_file(fixture("setup_lamno3.pcr")); }
  static Lines listing() { return split_lines(io::memory_contents(7)); }
  static Lines summary() { return split_lines(io::memory_contents(8)); }
  // The limits line 5.70 5.76 on the refined a (parameter 6), with its
  // step for the annealing and the boundary conditions.
  static void limit_cell_a(float step = 0.0f) {
    Run_Options_Type& o = Job.Options;
    o.Nre = 1;
    Parameter_Limit_Type lim;
    lim.Number = 6;
    lim.Step = step;
    o.Limits = {lim};
    o.Has_Limits[5] = 1;
    o.Lower_Limit[5] = 5.70f;
    o.Upper_Limit[5] = 5.76f;
  }
  // The stop text of a set-up that ends the run, empty when it returns.
  std::string stop_of_setup() {
    try {
      Run_Setup(hooks);
    } catch (const Run_Abort& a) {
      const std::size_t k = a.message.find_first_not_of(' ');
      return k == std::string::npos ? std::string() : std::string(korv::trimmed(a.message.substr(k)));
    }
    return {};
  }
  // Position of reflection (h, k, l) of pattern 1 in its list, 0 if absent.
  static int find_reflection(int h, int k, int l) {
    const Refine_Pattern_Type& a = Job.Patterns(1);
    for (int r = 1; r <= a.Phase(1).Phase_Ref_Count; ++r) {
      const auto c = Unpack_Reflection_Code(Run_Arrays.IREFS(r, 1));
      if (c.h == h && c.k == k && c.l == l) return r;
    }
    return 0;
  }
};

// LaMnO3 at 50 K (BT1, 1.5403 A) from 3.00 to 167.75 degrees in steps of
// 0.05: (167.75 - 3.00)/0.05 + 1 = 3296 points.
TEST_F(RunSetup, LaMnO3NeutronJobIsSetUpEndToEnd) {
  ASSERT_TRUE(read_job(lamno3())) << korv::FindFMT_Messages.txt(1);
  ASSERT_EQ(stop_of_setup(), "");
  const Refine_Pattern_Type& a = Job.Patterns(1);
  EXPECT_EQ(a.NPTS, 3296);
  EXPECT_NEAR(a.Thmin, 3.00f, 1e-4);
  EXPECT_NEAR(a.Step, 0.05f, 1e-6);
  EXPECT_NEAR(a.Thmax, 167.75f, 1e-3);
  EXPECT_NEAR(Run_Arrays.TXV(3296, 1), 167.75f, 1e-3);
  EXPECT_EQ(Setup_State.Radiation_Index[1], 0) << "a neutron pattern keeps index 0";

  // Pnma (ITA No. 62, standard setting): 0kl k+l = 2n, hk0 h = 2n, h00,
  // 0k0, 00l even.  Multiplicities of Laue class mmm: hkl 8, zero one
  // index 4, two zero 2.  d = (h^2/a^2 + k^2/b^2 + l^2/c^2)^(-1/2) with
  // a = 5.7327, b = 7.67381, c = 5.53544 A.
  struct Case {
    int h, k, l, mult;
    double d;
  };
  const Case present[] = {{0, 2, 0, 2, 3.83690}, {1, 0, 1, 4, 3.98206}, {0, 1, 1, 4, 4.48934},
                          {1, 1, 1, 8, 3.53452}, {2, 0, 0, 2, 2.86635}, {2, 1, 0, 4, 2.68515},
                          {1, 2, 1, 8, 2.76299}, {0, 0, 2, 2, 2.76772}};
  const double lambda = 1.5403;
  for (const Case& c : present) {
    const int r = find_reflection(c.h, c.k, c.l);
    ASSERT_GT(r, 0) << c.h << c.k << c.l;
    EXPECT_EQ(Run_Arrays.MLT(r, 1), c.mult) << c.h << c.k << c.l;
    // Bragg's law; the position carries the zero shifts of the pattern
    // (0.0004) and of the phase (0.01 degrees).
    const double two_theta = 2.0 * std::asin(lambda / (2.0 * c.d)) * 180.0 / M_PI;
    EXPECT_NEAR(Run_Arrays.REFS(r, 2, 1), two_theta, 0.02) << c.h << c.k << c.l;
  }
  for (const auto& absent : {std::array<int, 3>{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 2}, {3, 0, 0}})
    EXPECT_EQ(find_reflection(absent[0], absent[1], absent[2]), 0) << absent[0] << absent[1] << absent[2];

  // Parameters: zero 1, background 2-4, scale 5, cell 6-8.
  EXPECT_EQ(Run_Arrays.Param.N_Refined, 8);
  EXPECT_EQ(korv::FindFMT_Error_Code, 0);
  // Sites of Pnma: La, O3 on 4c (m = 4), Mn on 4b, O4 general (8).
  const int mult[] = {4, 4, 4, 8};
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(Job.Atoms(j).Mult, mult[j - 1]) << j;
  // Density of LaMnO3 (Z = 4, M = 241.84 g/mol, V = 243.51 A^3): 6.597 g/cm3.
  const Lines out = listing();
  const int dens = line_index(out, " => The density (volumic mass) of the compound is:     6.5967 g/cm3");
  EXPECT_GE(dens, 0);
  // Neutron TCH pseudo-Voigt phase, no microstructure: mode 11.
  EXPECT_EQ(a.Calc_Mode, 11);
  EXPECT_GE(line_index(out, " => Calculation mode for patter#:   1  PV_NEUTRONS_N"), 0);
  EXPECT_GE(line_index(out, " => Number of Least-Squares parameters varied:     8"), 0);
  // O4 with anisotropic betas as the control file gives them.
  const int o4 = line_index(out, " O4     O                  0.30530   0.03865   0.72484   0.29688   1.00000           0    0"
                                 "    0    8");
  ASSERT_GE(o4, 0);
  EXPECT_EQ(out[static_cast<std::size_t>(o4) + 2],
            "                 Betas:    0.00300   0.00200   0.00350   0.00010  -0.00020   0.00030");
  EXPECT_FALSE(io::unit_connected(3));
}

// The conditions block of a neutron powder pattern, line by line.
// The cell content of each phase as its atom lines read: the magnetic phase
// of LaMnO3 (moment layout, Mn3+ form factor MMN3) holds Mn on 4b of its
// eight operators with Occ 0.5, so f = 8 x 0.5 / 4 = 1, n = 1 and the cell
// holds 4 Mn of 54.938 g/mol (IUPAC) in a = 5.7327, b = 7.67381,
// c = 5.53544 A: 1.66058 x 4 x 54.938 / V g/cm3.  The occupation sentence
// stands before the mass lines of the atoms.
TEST_F(RunSetup, CellContentOfEveryPhaseFromItsAtomLines) {
  ASSERT_TRUE(read_job(korv::test::read_file(fixture("cycles_lamno3_magnetic.pcr")))) << korv::FindFMT_Messages.txt(1);
  ASSERT_EQ(stop_of_setup(), "");
  const Lines out = listing();
  const double mn = 54.938, volume = 5.7327 * 7.67381 * 5.53544;
  struct Case {
    const char* what;
    std::string line;
  } cases[] = {
      {"mass line of the magnetic atom", io::fmt("(a,f10.4)", "      -> Atom: MMN3,  Chemical element: MN  Atomic Mass: ", mn)},
      {"density of the magnetic phase",
       io::fmt("(a,f10.4,a)", " => The density (volumic mass) of the compound is: ", 1.66058 * 4.0 * mn / volume, " g/cm3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_GE(line_index(out, c.line), 0) << c.line;
  }
  // Phase 2's block: the sentence on the occupation factors, then the atoms.
  const int head = line_index(out, " => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED ");
  ASSERT_GE(head, 0);
  int second = -1;
  for (int i = head + 1; i < static_cast<int>(out.size()); ++i)
    if (korv::trimmed(out[i]) == korv::trimmed(out[head])) second = i;
  ASSERT_GT(second, head) << "one block for each phase";
  EXPECT_EQ(out[second + 3].rfind("    The given occupation factors have been obtained mutiplying m/M by ", 0), 0u)
      << out[second + 3];
  EXPECT_EQ(out[second + 4].rfind("      -> Atom: MMN3", 0), 0u) << out[second + 4];
}

TEST_F(RunSetup, ConditionsBlockListsThePatternAsDeclared) {
  ASSERT_TRUE(read_job(lamno3()));
  ASSERT_EQ(stop_of_setup(), "");
  const Lines out = listing();
  const int at = line_index(out, " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1");
  ASSERT_GE(at, 0);
  const Lines want = {" => Global Refinement of neutron powder data ",
                      " => Title: LaMnO3 at 50 K, neutrons 1.5403 A (BT1, Cu 311)",
                      " => Number of phases:   1",
                      " => Number of excluded regions:   2",
                      " => Number of scattering factors supplied:   0",
                      " => Conventional weights: w=1.0/Variance(yobs)",
                      " => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)",
                      " => Background refined by polynomial function",
                      " => The  7th default profile function was selected",
                      " => T-C-H Pseudo-Voigt function "};
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(korv::trimmed(out[static_cast<std::size_t>(at) + 1 + i]), korv::trimmed(want[i])) << i;
  // The kind of job is a line of 132 characters in both files.
  const std::string kind = korv::fixed_text(want[0], 132);
  EXPECT_EQ(out[static_cast<std::size_t>(at) + 1], kind);
  // The summary has the data-file line, the title without "COMM" and the
  // conditions header.
  const Lines s = summary();
  EXPECT_NE(std::find(s.begin(), s.end(), kind), s.end());
  EXPECT_TRUE(has_line_starting(s, " => DAT file code: job -> Relative contribution:  1.0000"));
  EXPECT_GE(line_index(s, " => Title: LaMnO3 at 50 K, neutrons 1.5403 A (BT1, Cu 311)"), 0);
  EXPECT_GE(line_index(s, " ==> Angular range, step and number of points:"), 0);
  EXPECT_GE(line_index(s, "     2Thmin:     3.0000  2Thmax:   167.7500  Step:   0.050000  No. of points:   3296"), 0);
}

// Every stop of the set-up as a broken job: its message, and the files the
// set-up opened closed (the .sym file, opened once the
// conditions are listed, keeps what was written to it).
TEST_F(RunSetup, BrokenJobsStopWithTheirMessage) {
  struct Case {
    const char* what;
    std::function<void()> edit;
    const char* message;
    bool sym = true;
  };
  const std::string base = lamno3();
  const Case cases[] = {
      {"invalid job", [] { Job.Patterns(1).Job = 5; }, "Invalid JOBTYP", false},
      {"Monte Carlo of nothing", [] { Job.Options.Cry = 2; Job.Options.Nre = 0; },
       "Montecarlo search for 0 parameters???", false},
      {"annealing of nothing", [] { Job.Options.Cry = 3; Job.Options.Nre = 0; },
       "Simulated Annealing for 0 parameters???", false},
      {"too many points of a calculated pattern",
       [] {
         Job.Patterns(1).Job = 3;
         Run_Dimensions.MaxPOINT = 3295;  // as a dimensions file gives it: a ceiling
         Run_Dimensions.Job_Sized = false;
       },
       "Too many data points"},
      {"Fourier transform too long",
       [] {
         Job.Patterns(1).Nba = 2;
         Job.Patterns(1).Bkg_Sign = -1;
         Job.Patterns(1).FWINDOW = 12.0f;
         Run_Dimensions.MaxPOINT = 8000;  // 2 (3296 + 12) = 6616 -> 8192
         Run_Dimensions.Job_Sized = false;
       },
       "You should diminish your maximum 2Theta/TOF/En !"},
      {"JBT 3 without IRF 2", [] { Job.Phases(1).Jbt = 3; }, "Illegal JBT and IRF"},
      {"IRF 5", [] { Job.Patterns(1).Phase(1).Irf = 5; }, "Illegal IRF value"},
      {"hole",
       [] {
         Job.Options.Aut = false;  // numbers as given: 9 used, 5 not
         Job.Patterns(1).Phase(1).Params.Codes(1) = 91.0f;
       },
       "Hole(s) in the Normal Matrix"},
      {"reflections and points",
       [] {
         Run_Dimensions.MaxPOINT = 3300;
         Run_Dimensions.Job_Sized = false;
       },
       "Too many reflections or too many points!"},
  };
  for (const Case& c : cases) {
    pane.clear();
    fs::remove("job.sym");
    ASSERT_TRUE(read_job(base)) << c.what;
    Job.Options.Sym = 1;
    c.edit();
    EXPECT_EQ(stop_of_setup(), c.message) << c.what;
    EXPECT_FALSE(io::unit_connected(3)) << c.what << ": .sym left open";
    EXPECT_EQ(fs::exists("job.sym"), c.sym) << c.what;
    if (c.sym) {
      const Lines sym = split_lines(korv::test::read_file("job.sym"));
      EXPECT_GE(line_index(sym, " LaMnO3 at 50 K, neutrons 1.5403 A (BT1, Cu 311)"), 0) << c.what;
    }
    Run_Dimensions.MaxPOINT = Std_MaxPOINT;
  }
}

// The hole check lists every missing element before it stops.
TEST_F(RunSetup, HoleCheckListsEveryMissingParameter) {
  ASSERT_TRUE(read_job(lamno3()));
  // Without automatic numbering, the scale coded 111 is parameter 11:
  // 9 and 10 and the old scale number 5 are then used nowhere.
  Job.Options.Aut = false;
  Job.Patterns(1).Phase(1).Params.Codes(1) = 111.0f;
  EXPECT_EQ(stop_of_setup(), "Hole(s) in the Normal Matrix");
  const Lines out = listing();
  for (int i : {5, 9, 10})
    EXPECT_GE(line_index(out, " => Hole in the matrix!, element " + io::fmt("(i3)", i) + "in the Normal matrix is missing"),
              0)
        << i;
  // The screen line: the text and the number in eight columns.
  bool shown = false;
  for (const auto& l : pane) shown = shown || l.find("=> Hole in the matrix!, missing element:       5") != std::string::npos;
  EXPECT_TRUE(shown);
}

// A magnetic phase with two MAGDOM domains and the first population refined
// (codeword 71: the seventh parameter) and no twin domains: the population
// is a parameter of the matrix, listed by its name, and the set-up goes on.
TEST_F(RunSetup, RefinedMagneticDomainPopulationIsNoHole) {
  std::string pcr = korv::test::read_file(fixture("cycles_lamno3_magnetic.pcr"));
  pcr = edited(pcr, "       6    !Number of refined parameters", "       7    !Number of refined parameters");
  pcr = edited(pcr, "LaMnO3 magnetic Pn'ma'\n",
               "LaMnO3 magnetic Pn'ma'\nCOMMANDS\nMAGDOM  u,v,w :   0.60000   71.00\n"
               "MAGDOM  -u,v,w :   0.40000    0.00\nEND COMMANDS\n");
  ASSERT_TRUE(read_job(pcr)) << korv::FindFMT_Messages.txt(1);
  ASSERT_EQ(Job.Phases(2).Magdom_Index, 1);
  EXPECT_EQ(Job.Phases(2).N_Domains, 0);
  EXPECT_EQ(stop_of_setup(), "");
  EXPECT_EQ(Run_Arrays.Param.N_Refined, 7);
  EXPECT_TRUE(has_line_starting(listing(), "      ->  Parameter number    7   -> Symbolic Name:       Pop_MagD_1_ph2"));
}

// A point without counts gets intensity 1 and variance 1e6, once listed.
TEST_F(RunSetup, ZeroCountPointsAreRepaired) {
  std::string data = korv::test::read_file(fixture("LaMnO3_50k.gsas"));
  // The first point (523 +/- 48) becomes 0 +/- 0.
  data = edited(data, "    523.     48.", "      0.      0.");
  korv::test::write_file("job.dat", data);
  ASSERT_TRUE(read_job(lamno3()));
  ASSERT_EQ(stop_of_setup(), "");
  EXPECT_FLOAT_EQ(Run_Arrays.Y(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(Run_Arrays.VAR(1, 1), 1.0e6f);
  EXPECT_GE(line_index(listing(), " => Zero counts at step no.      1 at 2theta/TOF/E(KeV):     3.0000  Intensity fixed "
                                  "to 1.0 and variance to 1E6"),
            0);
}

// The two early returns: a codeword error after the second decoding, and a
// pattern calculation after the preliminaries.
TEST_F(RunSetup, EarlyReturns) {
  ASSERT_TRUE(read_job(lamno3()));
  Run_Dimensions.MaxPARAM = 6;  // parameter 8 cannot be numbered
  Job.Options.Sym = 1;
  EXPECT_EQ(stop_of_setup(), "");
  EXPECT_GT(korv::FindFMT_Error_Code, 0);
  EXPECT_GE(line_index(pane, " => W A R N I N G : error after modifying codes! "), 0);
  EXPECT_LT(line_index(listing(), " => No optimization for routine tasks"), 0);
  EXPECT_FALSE(io::unit_connected(3)) << "the .sym file closed on the early return";
  EXPECT_TRUE(fs::exists("job.sym"));
  Run_Dimensions.MaxPARAM = Std_MaxPARAM;

  korv::FindFMT_Error_Code = 0;
  pane.clear();
  ASSERT_TRUE(read_job(lamno3()));
  Job.Patterns(1).Job = 3;  // neutron pattern calculation
  Job.Options.Sym = 1;
  EXPECT_EQ(stop_of_setup(), "");
  EXPECT_FALSE(io::unit_connected(3)) << "the .sym file closed on the early return";
  EXPECT_EQ(Job.Patterns(1).NPTS, 3296) << "the grid of Thmin, Step, Thmax";
  EXPECT_NEAR(Run_Arrays.TXV(3296, 1), 167.75f, 1e-3);
  EXPECT_EQ(Job.Options.NCY, 1);
  EXPECT_GE(line_index(pane, " => End of preliminary calculations !"), 0);
  EXPECT_LT(line_index(listing(), " => Optimizations for routine tasks applied:"), 0);
}

// The run driver's set-up stage: one run of the job from its control file,
// the set-up between the reader and the cycles.
TEST_F(RunSetup, RunDriverRunsTheSetUpStage) {
  korv::test::write_file("job.pcr", lamno3());
  Stage_Stub_Calls.clear();
  Run_Refinement(0, std::nullopt, Refinement_Run_Stages());
  // The cycles and the final output are the program's own: no stub runs, and
  // the summary holds the results of the refinement.
  EXPECT_TRUE(Stage_Stub_Calls.empty()) << Stage_Stub_Calls.front();
  const Lines out = split_lines(korv::test::read_file("job.out"));
  EXPECT_GE(line_index(out, " => Calculation mode for patter#:   1  PV_NEUTRONS_N"), 0);
  const Lines s = split_lines(korv::test::read_file("job.sum"));
  EXPECT_GE(line_index(s, " ==> RESULTS OF REFINEMENT:"), 0);
  // The extension is found when the data file is opened, after this line.
  EXPECT_TRUE(has_line_starting(s, " => DAT file code: job -> Relative contribution:  1.0000"));
  EXPECT_EQ(korv::trimmed(Job.Patterns(1).Data_File_Ext), ".dat");
  Default_Setup_Hooks = Setup_Hooks{};
  Pattern_File_Source = nullptr;
}

// The program's set-up stage clears the once-per-atom messages of the
// form-factor models, so a problem of a model atom is reported in every run:
// a tabulated radial model without coefficients once per atom and run; an
// orbital of zero norm at every call.
TEST_F(RunSetup, SetUpStageReportsModelProblemsAfresh) {
  ASSERT_TRUE(read_job(lamno3())) << korv::FindFMT_Messages.txt(1);
  const Run_Stages stages = Refinement_Run_Stages();
  ASSERT_TRUE(static_cast<bool>(stages.Run_Setup));
  // Atom 1 made, for the moment, a d orbital of the tabulated radial model
  // with no magnetic species, or a p orbital with no amplitudes; the
  // messages of two calls.
  auto reports = [this](bool zero_norm) {
    Refine_Atom_Type& a = Job.Atoms(1);
    const Refine_Atom_Type kept = a;
    Form_Model_Record r;
    if (!zero_norm) r.Exponents(2) = 2;
    Job.Form_Models.push_back(r);
    a.Typ = zero_norm ? "DIPO" : "QUAD";
    a.Spc = static_cast<int>(Job.Form_Models.size());
    for (int k = 19; k <= 29; ++k) a.Values(k) = 0.0f;
    if (!zero_norm) a.Values(19) = a.Values(27) = 1.0f;
    pane.clear();
    float re = 0.0f, im = 0.0f;
    for (int i = 0; i < 2; ++i) Form_Factor_By_Model_Value(1, 1, 0.01f, korv::Vec3f{{0.0f, 0.0f, 1.0f}}, re, im);
    a = kept;
    Job.Form_Models.pop_back();
    int n = 0;
    for (const std::string& l : pane)
      n += l.find(zero_norm ? "Zero norm of an orbital" : "No magnetic form-factor coefficients") != std::string::npos;
    return n;
  };
  Reset_Form_Model_Messages();
  EXPECT_EQ(reports(false), 1);
  EXPECT_EQ(reports(false), 0) << "once per atom";
  EXPECT_EQ(reports(true), 2) << "at every call";
  try {
    stages.Run_Setup();
  } catch (const Run_Abort& a) {
    ADD_FAILURE() << a.message;
  }
  EXPECT_EQ(reports(false), 1) << "reported again after the set-up";
  Default_Setup_Hooks = Setup_Hooks{};
  Pattern_File_Source = nullptr;
}

// A stop of the set-up ends the run, not the program: the same message
// reaches the caller with a non-zero status, the files the set-up opened
// are closed and the .sym file holds what was written to it.
TEST_F(RunSetup, StopOfTheSetUpEndsTheRunWithItsMessage) {
  std::string text = edited(lamno3(), "   3  12   0   0   0", "   3  12   0   1   0");  // Sym 1
  text = edited(text, "    51.00000     0.000", "    91.00000     0.000");
  text = edited(text, "   0   0   0   0   0   0   0   0   0   0   0   1   1\n",
                "   0   0   0   0   0   0   0   0   0   0   0   1   0\n");  // Aut 0: scale is parameter 9
  korv::test::write_file("job.pcr", text);
  Stage_Stub_Calls.clear();
  std::string message;
  try {
    Run_Refinement(0, std::nullopt, Refinement_Run_Stages());
  } catch (const Run_Abort& a) {
    message = a.message;
    EXPECT_NE(a.status, 0);
  }
  EXPECT_EQ(korv::trimmed(message), " Hole(s) in the Normal Matrix");
  EXPECT_TRUE(Stage_Stub_Calls.empty()) << "no cycles after a stop";
  for (int u : {2, 3, 7, 8}) EXPECT_FALSE(io::unit_connected(u)) << u;
  EXPECT_TRUE(fs::exists("job.sym")) << "the .sym file written so far is kept";
  EXPECT_TRUE(fs::exists("job.out")) << "the listing written so far is kept";
  Default_Setup_Hooks = Setup_Hooks{};
  Pattern_File_Source = nullptr;
}

// Fluorapatite, laboratory X-rays Cu K-alpha1/2: 15.00 to 130.04 degrees in
// steps of 0.02, (130.04 - 15.00)/0.02 + 1 = 5753 points.
TEST_F(RunSetup, FluorapatiteXrayJobIsSetUpEndToEnd) {
  korv::test::write_file("job.dat", korv::test::read_file(fixture("FAP.XRA")));
  ASSERT_TRUE(read_job(korv::test::read_file(fixture("setup_fluorapatite.pcr")))) << korv::FindFMT_Messages.txt(1);
  ASSERT_EQ(stop_of_setup(), "");
  const Refine_Pattern_Type& a = Job.Patterns(1);
  EXPECT_EQ(a.NPTS, 5753);
  EXPECT_NEAR(a.Thmin, 15.00f, 1e-4);
  EXPECT_NEAR(a.Thmax, 130.04f, 1e-3);
  EXPECT_TRUE(a.Pcr.Xray);
  EXPECT_EQ(Setup_State.Radiation_Index[1], 3) << "Cu K-alpha1";
  // P 63/m (ITA No. 176): Ca1 4f, Ca2 6h, P 6h, F 2a, O1 6h, O2 6h, O3 12i.
  const int mult[] = {4, 6, 6, 2, 6, 6, 12};
  for (int j = 1; j <= 7; ++j) EXPECT_EQ(Job.Atoms(j).Mult, mult[j - 1]) << j;
  // Z = 2, M = 504.31 g/mol, V = (sqrt 3/2) a^2 c = 523.76 A^3: 3.198 g/cm3.
  const Lines out = listing();
  EXPECT_GE(line_index(out, " => The density (volumic mass) of the compound is:     3.1978 g/cm3"), 0);
  // Laue class 6/m: (2 0 0) has multiplicity 6, (0 0 2) 2, (1 1 0) 6 and a
  // general (h k l) with h != k 12 (d 4.058, 3.443, 4.686, 2.802 A, all
  // within 15-130 degrees at 1.5405 A); (0 0 1) is absent (63 screw axis)
  // and (1 0 0) at d = 8.116 A lies below 15 degrees.
  struct Case {
    int h, k, l, mult;
  };
  for (const Case c : {Case{2, 0, 0, 6}, {0, 0, 2, 2}, {1, 1, 0, 6}, {2, 1, 1, 12}}) {
    const int r = find_reflection(c.h, c.k, c.l);
    if (r == 0) {
      // A reflection may be listed by an equivalent of its class.
      bool any = false;
      const int n = Job.Patterns(1).Phase(1).Phase_Ref_Count;
      for (int q = 1; q <= n && !any; ++q) {
        const auto u = Unpack_Reflection_Code(Run_Arrays.IREFS(q, 1));
        any = u.l == c.l && Run_Arrays.MLT(q, 1) == c.mult &&
              u.h * u.h + u.k * u.k + u.h * u.k == c.h * c.h + c.k * c.k + c.h * c.k;
      }
      EXPECT_TRUE(any) << c.h << c.k << c.l;
    } else {
      EXPECT_EQ(Run_Arrays.MLT(r, 1), c.mult) << c.h << c.k << c.l;
    }
  }
  EXPECT_EQ(find_reflection(0, 0, 1), 0);
  EXPECT_EQ(find_reflection(1, 0, 0), 0);
  // An X-ray TCH phase without microstructure: mode 15.
  EXPECT_EQ(a.Calc_Mode, 15);
  EXPECT_GE(line_index(out, "    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)"), 0);
}

// A calculation job of single-crystal intensities (Cry 4): the control
// file's single-crystal line belongs to phase 1 of pattern 1, and its UB
// matrix gives every generated reflection q = 1 - v3^2 / |v|^2, v = UB H
// (1 without a matrix).  By hand, (2 0 0) with the rows (0.1 0 0), (0 0.2 0),
// (0.05 0 0.3): v = (0.2, 0, 0.1), q = 1 - 0.01 / 0.05 = 0.8.
TEST_F(RunSetup, SingleCrystalCalculationTakesTheControlLine) {
  const float ub[3][3] = {{0.1f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f}, {0.05f, 0.0f, 0.3f}};
  for (const bool given : {true, false}) {
    ASSERT_TRUE(read_job(lamno3()));
    Run_Options_Type& o = Job.Options;
    o.Cry = 4;
    o.Lambda = 0.84f;
    o.itypd = 1;
    o.ipow = 1;
    o.UB_Given = given;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) o.UB_matrix(i, j) = ub[i - 1][j - 1];
    ASSERT_EQ(stop_of_setup(), "") << given;
    const Refine_Phase_Type& f = Job.Phases(1);
    EXPECT_FLOAT_EQ(f.Pattern(1).Lambda, 0.84f) << given;
    EXPECT_EQ(f.Pattern(1).itypd, 1) << given;
    EXPECT_EQ(f.Pattern(1).ipow, 1) << given;
    EXPECT_EQ(f.UB_mat, given);
    const int n = Job.Patterns(1).Phase(1).Phase_Ref_Count;
    ASSERT_GT(n, 10) << given;
    bool seen200 = false;
    for (int r = 1; r <= n; ++r) {
      const auto c = Unpack_Reflection_Code(Run_Arrays.IREFS(r, 1));
      const double h[3] = {double(c.h), double(c.k), double(c.l)};
      double v[3] = {0, 0, 0};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v[i] += ub[i][j] * h[j];
      const double q = given ? 1.0 - v[2] * v[2] / (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) : 1.0;
      EXPECT_NEAR(Run_Arrays.GAM(r, 1), q, 1e-5) << c.h << " " << c.k << " " << c.l << " matrix " << given;
      if (c.h == 2 && c.k == 0 && c.l == 0) {
        seen200 = true;
        EXPECT_NEAR(Run_Arrays.GAM(r, 1), given ? 0.8 : 1.0, 1e-6);
      }
    }
    EXPECT_TRUE(seen200) << given;
  }
}

// Scales of a phase fitted to integrated intensities follow the ratio of
// observed to calculated sums when it is off by more than 50 %; a ratio of
// 0 (no calculated intensity) leaves them alone.
TEST_F(RunSetup, IntegratedIntensityScalesFollowTheRatio) {
  struct Case {
    float ratio, scale;
  };
  // 1.5 x 1.6 = 2.4; 1.5 x 0.4 = 0.6.
  for (const Case c : {Case{1.4f, 1.5f}, {1.6f, 2.4f}, {0.4f, 0.6f}, {0.0f, 1.5f}, {-2.0f, 1.5f}}) {
    ASSERT_TRUE(read_job(lamno3()));
    Job.Patterns(1).Phase(1).Irf = 4;
    hooks.Simulate_Flipping_Ratios = [&c](int, float* ratios) { ratios[1] = c.ratio; };
    hooks.Read_Integrated_Intensities = nullptr;  // the powder job has no .int file
    ASSERT_EQ(stop_of_setup(), "") << c.ratio;
    EXPECT_NEAR(Job.Patterns(1).Phase(1).Params.Values(1), c.scale, 1e-5) << c.ratio;
  }
}

// The function correction of Cor = 2 divides Y by S and gives VAR/S^2 + V/Y,
// with the coefficients c and their deviations s read from the pattern's
// .cor file as pairs (c, s): a polynomial S = 2 with sigma 0.1 (V = 0.01)
// halves the counts, and at a point without counts only VAR/S^2 is kept.
TEST_F(RunSetup, FunctionCorrectionSkipsTheVarianceTermWithoutCounts) {
  std::string data = korv::test::read_file(fixture("LaMnO3_50k.gsas"));
  data = edited(data, "    523.     48.", "      0.      0.");
  korv::test::write_file("job.dat", data);
  korv::test::write_file("job.cor", "polynomial correction\n2 1 1\nc(1) s(1)\n2.0 0.1\n");
  ASSERT_TRUE(read_job(lamno3()));
  Job.Patterns(1).Cor = 2;
  ASSERT_EQ(stop_of_setup(), "");
  // Point 2: 442 +/- 44 counts -> 221 with variance 44^2/4 + 0.01/442.
  EXPECT_FLOAT_EQ(Run_Arrays.Y(2, 1), 442.0f / 2.0f);
  EXPECT_NEAR(Run_Arrays.VAR(2, 1), 44.0 * 44.0 / 4.0 + 0.01 / 442.0, 1e-3);
  // Point 1 had 0 counts and variance 0: still 0, repaired afterwards.
  EXPECT_FLOAT_EQ(Run_Arrays.Y(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(Run_Arrays.VAR(1, 1), 1.0e6f);
}

// The conditions of a crystal phase in its one pattern, line by line.
TEST_F(RunSetup, PhaseConditionsListTheModelOfThePhase) {
  ASSERT_TRUE(read_job(lamno3()));
  ASSERT_EQ(stop_of_setup(), "");
  const Lines out = listing();
  const std::string rule = " " + std::string(80, '-');
  const int at = line_index(out, " => Phase  No. 1");
  ASSERT_GE(at, 1);
  const Lines want = {rule,
                      " => Phase  No. 1",
                      "      LaMnO3 Pnma",
                      rule,
                      " =>-------> Pattern#  1",
                      " => Crystal Structure Refinement",
                      " => Preferred orientation vector:   0.0000  0.0000  1.0000",
                      "",
                      " =>-------> Data for PHASE: 1"};
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(korv::trimmed(out[static_cast<std::size_t>(at) - 1 + i]), korv::trimmed(want[i])) << i;
  const Lines s = summary();
  const int p = line_index(s, " =>-------> Pattern#  1");
  ASSERT_GE(p, 0);
  EXPECT_EQ(korv::trimmed(s[static_cast<std::size_t>(p) + 1]), " => Crystal Structure Refinement for phase:  1");
}

// A variable-scale profile-matching phase needs its reflections with
// intensities (Irf 2): the screen tells why before the stop.
TEST_F(RunSetup, VariableScaleProfileMatchingNeedsIrf2) {
  ASSERT_TRUE(read_job(lamno3()));
  Job.Phases(1).Jbt = -3;
  EXPECT_EQ(stop_of_setup(), "Illegal JBT and IRF");
  EXPECT_GE(line_index(listing(), " => Input data if irf=2: F(H)^2"), 0);
  bool why = false;
  for (const auto& l : pane) why = why || l.find("If ABS(JBT)=3 then IRF must be = 2") != std::string::npos;
  EXPECT_TRUE(why);
}

// With Sym 1 the .sym file gets the site of every atom: La1 on 4c (site
// group m, the mirror at y = 1/4), Mn2 on 4b (site group -1 at 0,0,1/2) and
// O4 on the general position 8d of P n m a (ITA No. 62).
TEST_F(RunSetup, SymmetryFileDescribesTheSiteOfEveryAtom) {
  ASSERT_TRUE(read_job(lamno3()));
  Job.Options.Sym = 1;
  ASSERT_EQ(stop_of_setup(), "");
  EXPECT_FALSE(io::unit_connected(3)) << "closed at the end of the set-up";
  const Lines sym = split_lines(korv::test::read_file("job.sym"));
  ASSERT_FALSE(sym.empty());
  EXPECT_EQ(korv::trimmed(sym[0]), " LaMnO3 at 50 K, neutrons 1.5403 A (BT1, Cu 311)") << "from the fifth character";
  const int la = line_index(sym, "  -> Information on Atom: La1    at position:    0.04820   0.25000  -0.00784  "
                                 "Multiplicity:   4");
  ASSERT_GE(la, 0);
  EXPECT_EQ(sym[static_cast<std::size_t>(la) + 1],
            "     List of symmetry operators and symmetry elements of the site point group:");
  EXPECT_EQ(sym[static_cast<std::size_t>(la) + 2].rfind("     Operator  2: ", 0), 0u);
  EXPECT_NE(sym[static_cast<std::size_t>(la) + 2].find(" m "), std::string::npos) << sym[la + 2];
  EXPECT_EQ(sym[static_cast<std::size_t>(la) + 3].rfind("     Codes for atom coordinates", 0), 0u);
  // The orbit of La1: four positions, listed after its heading.
  const int orbit = line_index(sym, "     --> Complete orbit of the atom: La1");
  ASSERT_GT(orbit, la);
  int n = 0;
  for (std::size_t i = static_cast<std::size_t>(orbit) + 2; i < sym.size() && sym[i].rfind("         La1(", 0) == 0; ++i)
    ++n;
  EXPECT_EQ(n, 4);
  const int mn = line_index(sym, "  -> Information on Atom: Mn2    at position:    0.00000   0.00000   0.50000  "
                                 "Multiplicity:   4");
  ASSERT_GE(mn, 0);
  EXPECT_NE(sym[static_cast<std::size_t>(mn) + 2].find("-1"), std::string::npos) << sym[mn + 2];
  const int o4 = line_index(sym, "  -> Information on Atom: O4     at position:    0.30530   0.03865   0.72484  "
                                 "Multiplicity:   8");
  ASSERT_GE(o4, 0);
  EXPECT_EQ(sym[static_cast<std::size_t>(o4) + 1],
            "     The above atom is in a general position (no constraints in atom positions)");
}

// The profile parameters of the phase in its pattern, as the control file
// gives them (scale 1.5, U, V, W 0.15, -0.30, 0.20, X 0, Y 0.05, S_L 0.03,
// D_L 0.02), and the cell volume abc of the orthorhombic cell.
TEST_F(RunSetup, ProfileParametersOfThePhaseInItsPattern) {
  ASSERT_TRUE(read_job(lamno3()));
  ASSERT_EQ(stop_of_setup(), "");
  const Lines out = listing();
  const int at = line_index(out, " =>-------> PROFILE PARAMETERS FOR PATTERN:  1");
  ASSERT_GE(at, 0);
  const Lines want = {" => Overall scale factor:     1.500000",
                      " => ETA (p-Voigt) OR M (Pearson VII):     0.000000",
                      " => Overall temperature factor:     0.000000",
                      " => Halfwidth U,V,W:     0.150000   -0.300000    0.200000",
                      " => X and Y parameters:     0.000000    0.050000",
                      " => Direct cell parameters:    5.73270   7.67381   5.53544   90.0000   90.0000   90.0000"};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(out[static_cast<std::size_t>(at) + 1 + i], want[i]) << i;
  EXPECT_GE(line_index(out, " => Further shape parameters (S_L and D_L):    0.030000    0.020000"), 0);
  // 5.7327 x 7.67381 x 5.53544 = 243.513 A^3.
  EXPECT_NEAR(Job.Patterns(1).Phase(1).Cell_Volume(1), 243.513f, 0.01f);
}

// Shift conditions of ModS -3 as the control file gives them: each
// condition's line in the listing shows the shift and code read with that
// condition (the shift its reflections move by), and the conditions of
// n1 = n2 = n3 = 0 are counted.
TEST_F(RunSetup, ShiftConditionsListTheShiftOfEachCondition) {
  const std::string text = edited(lamno3(), "   0.00000   0.00000   0.00000       0\n      0.00      0.00      0.00\n",
                                  "   0.00000   0.00000   0.00000      -3\n      0.00      0.00      0.00\n"
                                  "                   0      0      1      2      0     0.12500     0.000\n"
                                  "                   1      0      0      2      1    -0.25000     0.000\n"
                                  "                   0      0      0      0      0     0.37500     0.000\n");
  ASSERT_TRUE(read_job(text)) << korv::FindFMT_Messages.txt(1);
  ASSERT_EQ(Job.Phases(1).ModS, -3);
  ASSERT_EQ(stop_of_setup(), "");
  const Lines out = listing();
  const int at = line_index(out, " => Shift conditions and shift parameters");
  ASSERT_GE(at, 0);
  const Lines want = {"  0H +   0K +   1L =   2n +/-   0 ;    Shift-param:   0.12500  Code:     0.00",
                      "  1H +   0K +   0L =   2n +/-   1 ;    Shift-param:  -0.25000  Code:     0.00",
                      "  0H +   0K +   0L =   0n +/-   0 ;    Shift-param:   0.37500  Code:     0.00"};
  ASSERT_GE(out.size(), static_cast<std::size_t>(at) + 1 + want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(out[static_cast<std::size_t>(at) + 1 + i], want[i]) << i;
  EXPECT_EQ(Job.Phases(1).N_Shift_Zero_Hkl, 1);
}

// A negative X of the TCH function is replaced by 0.001 (Y, positive, is
// kept), with one message; a refined March-Dollase Pref1 of exactly 1 moves
// to 0.999.
TEST_F(RunSetup, NegativeTchXAndUnitPref1AreMoved) {
  ASSERT_TRUE(read_job(lamno3()));
  auto& v = Job.Patterns(1).Phase(1).Params;
  v.Values(15) = -0.02f;
  Job.Patterns(1).Nor = 1;
  v.Values(12) = 1.0f;
  v.Codes(12) = 91.0f;
  ASSERT_EQ(stop_of_setup(), "");
  EXPECT_FLOAT_EQ(v.Values(15), 0.001f);
  EXPECT_FLOAT_EQ(v.Values(16), 0.05f);
  EXPECT_FLOAT_EQ(v.Values(12), 0.999f);
  int n = 0;
  for (const auto& l : pane) n += l.find("Input X and/or Y parameters negative!") != std::string::npos ? 1 : 0;
  EXPECT_EQ(n, 1);
}

// Each pattern block ends with the cell constraints of the phase's Laue
// class; a distance constraint is listed with the operator applied to its
// second atom (-3: the twofold axis along y times the inversion, a mirror).
TEST_F(RunSetup, CellAndDistanceConstraintsOfThePhase) {
  ASSERT_TRUE(read_job(lamno3()));
  Refine_Phase_Type& f = Job.Phases(1);
  f.Dis = 1;
  Distance_Restraint_Type d;
  d.Atoms(1) = korv::Fixed_Text<6>("Mn2");
  d.Atoms(2) = korv::Fixed_Text<6>("O3");
  d.Symop = -3;
  d.Trans = korv::Vec3f{{0.0f, 1.0f, 0.0f}};
  d.Dobs = 1.96f;
  d.Sigma = 0.01f;
  f.Distances = {d};
  ASSERT_EQ(stop_of_setup(), "");
  const Lines out = listing();
  EXPECT_GE(line_index(out, " => Cell constraints according to Laue symmetry: mmm"), 0);
  const int at = line_index(out, " => Constraints on distances for phase  1");
  ASSERT_GE(at, 0);
  const Lines want = {"    Distance between Mn2 and O3 is   1.9600 with standard error:   0.0100",
                      " -> The following operation will be applied to the second atom:",
                      "    ITnum  Rotation part       Associated Translation",
                      "     (27) ( x,-y, z) + {  0.0000  1.0000  0.0000}"};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(out[static_cast<std::size_t>(at) + 1 + i], want[i]) << i;
  const Lines s = summary();
  const int sa = line_index(s, " => Constraints on distances for phase  1");
  ASSERT_GE(sa, 0);
  EXPECT_EQ(s[static_cast<std::size_t>(sa) + 1], want[0]);
  EXPECT_EQ(s[static_cast<std::size_t>(sa) + 2], "    (See output file *.OUT for symmetry details)");
}

// Two LaMnO3 phases, each with its own distance and angle restraints, read
// from the control file and applied as in a cycle: the reader numbers the
// atoms over both phases, and the restraints of phase 2 act on the atoms
// of phase 2.  The distances and the angle are worked out here from the
// orthorhombic cell (a, b, c) = (5.7327, 7.67381, 5.53544):
//   Mn2 (0, 0, 1/2) to the image -O3 + (1/2, 0, 1/2) = (0.01225, -0.25, 0.42564)
//   and to O4 (0.30530, 0.03865, 0.72484); the angle O4-Mn2-(image of O3).
TEST_F(RunSetup, RestraintsOfEveryPhaseActOnTheirOwnAtoms) {
  std::string text = edited(lamno3(), "   1   7   1   0   2   0", "   1   7   2   0   2   0");
  const std::size_t at = text.find("LaMnO3 Pnma\n");
  ASSERT_NE(at, std::string::npos);
  std::string phase = edited(text.substr(at), "   4   0   0 0.0 0.0 1.0", "   4   2   1 0.0 0.0 1.0");
  phase += "! Soft distance constraints:\n"
           "Mn2    O3      -1    0.50000    0.00000    0.50000    1.96000    0.01000\n"
           "Mn2    O4       1    0.00000    0.00000    0.00000    2.17000    0.01000\n"
           "! Soft angle constraints:\n"
           "O4   Mn2  O3     1  -1  0.0000 0.0000 0.0000  0.5000 0.0000 0.5000  90.00 0.50\n";
  text = text.substr(0, at) + phase + phase;
  ASSERT_TRUE(read_job(text)) << korv::FindFMT_Messages.txt(1);
  ASSERT_EQ(Job.Phases.size(), 2);
  ASSERT_EQ(stop_of_setup(), "");
  pane.clear();
  Apply_Distance_Angle_Restraints(1.0f);
  for (const auto& l : pane) EXPECT_EQ(l.find("not applied"), std::string::npos) << l;
  const double len[3] = {5.7327, 7.67381, 5.53544};
  const double mn[3] = {0.0, 0.0, 0.5}, o3[3] = {0.01225, -0.25, 0.42564}, o4[3] = {0.30530, 0.03865, 0.72484};
  double d3 = 0, d4 = 0, uv = 0;
  for (int i = 0; i < 3; ++i) {
    const double u = len[i] * (o4[i] - mn[i]), v = len[i] * (o3[i] - mn[i]);
    d3 += v * v;
    d4 += u * u;
    uv += u * v;
  }
  d3 = std::sqrt(d3);
  d4 = std::sqrt(d4);
  const double angle = std::acos(uv / (d3 * d4)) * 180.0 / 3.14159265358979323846;
  for (int k = 1; k <= 2; ++k) {
    const Refine_Phase_Type& ph = Job.Phases(k);
    // Phase 2's atoms follow the four of phase 1.
    EXPECT_EQ(ph.Distances[0].Atom_Index(1), 4 * (k - 1) + 2) << k;
    EXPECT_EQ(ph.Distances[1].Atom_Index(2), 4 * (k - 1) + 4) << k;
    EXPECT_NEAR(ph.Distances[0].Dcalc, d3, 2e-4) << k;
    EXPECT_NEAR(ph.Distances[1].Dcalc, d4, 2e-4) << k;
    EXPECT_NEAR(ph.Angles[0].Ang_calc, angle, 2e-3) << k;
    EXPECT_EQ(Restraint_Stats(1, k).N, 2) << k;
    EXPECT_EQ(Restraint_Stats(2, k).N, 1) << k;
  }
}

// A limit on the refined a (parameter 6, the metric slot A = 1/a^2) is
// listed as read and then as the internal limits of A: 1/5.76^2 = 0.0301408
// and 1/5.70^2 = 0.0307787.
TEST_F(RunSetup, LimitsOfACellParameterBecomeMetricLimits) {
  ASSERT_TRUE(read_job(lamno3()));
  limit_cell_a(0.01f);
  ASSERT_EQ(stop_of_setup(), "");
  const Lines out = listing();
  const int at = line_index(out, " => The following parameter limits have been read:");
  ASSERT_GE(at, 0);
  EXPECT_EQ(out[static_cast<std::size_t>(at) + 1],
            "  -> Parameter no.:    6 Limits:      5.70000     5.76000 Step for SA & BoundaryCond:    0.01000  0");
  EXPECT_EQ(out[static_cast<std::size_t>(at) + 2],
            "  -> Modified internal limit for cell parameter no.:    6 Limits:     0.03014081    0.03077870");
  EXPECT_NEAR(Run_Arrays.Param.VLIM1(6), 1.0 / (5.76 * 5.76), 1e-7);
  EXPECT_NEAR(Run_Arrays.Param.VLIM2(6), 1.0 / (5.70 * 5.70), 1e-7);
}

// A limits line puts its parameter in the box of its limits for the
// least-squares shifts: after the set-up a shift taking the metric slot A of
// the limited a (parameter 6) past 1/5.70^2 = 0.0307787 stops there, one
// below 1/5.76^2 = 0.0301408 stops there, one inside is made whole, and a
// parameter without a limits line (1) takes any shift.
TEST_F(RunSetup, LimitsLinesBoxTheLeastSquaresShifts) {
  ASSERT_TRUE(read_job(lamno3()));
  limit_cell_a();
  ASSERT_EQ(stop_of_setup(), "");
  Refined_Param_Type& par = Run_Arrays.Param;
  ASSERT_GE(par.NUMPAR.size(), 6);
  struct Case {
    int param;
    float value, shift, after;
    int out_of_limits;
  };
  const Case cases[] = {{6, 0.0305f, 0.001f, 0.0307787f, 1},
                        {6, 0.0305f, -0.001f, 0.0301408f, 1},
                        {6, 0.0305f, 0.0002f, 0.0307f, 0},
                        {1, 0.0305f, 0.001f, 0.0315f, 0}};
  for (const Case& c : cases) {
    for (int k = 1; k <= par.IANA.size(); ++k) par.IANA(k) = 0;
    float v = c.value;
    int nout = 0;
    Apply_Shift_In_Limits(v, c.shift, 1.0f, c.param, nout);
    EXPECT_NEAR(v, c.after, 1e-7f) << c.param << " " << c.shift;
    EXPECT_EQ(nout, c.out_of_limits) << c.param << " " << c.shift;
  }
}

// Both jobs as one of two patterns and two phases: LaMnO3 in the neutron
// pattern only, fluorapatite in the X-ray pattern only.
TEST_F(RunSetup, TwoPatternJobOfBothPatterns) {
  korv::test::write_file("lamno3.dat", korv::test::read_file(fixture("LaMnO3_50k.gsas")));
  korv::test::write_file("fap.dat", korv::test::read_file(fixture("FAP.XRA")));
  ASSERT_TRUE(read_job(korv::test::read_file(fixture("setup_two_patterns.pcr"))))
      << korv::FindFMT_Messages.txt(1) << korv::FindFMT_Messages.txt(2);
  ASSERT_EQ(Run_Dimensions.NPATT, 2);
  ASSERT_EQ(stop_of_setup(), "");
  EXPECT_EQ(Job.Patterns(1).NPTS, 3296);
  EXPECT_EQ(Job.Patterns(2).NPTS, 5753);
  EXPECT_NEAR(Run_Arrays.TXV(5753, 2), 130.04f, 1e-3);
  EXPECT_EQ(Setup_State.Radiation_Index[1], 0);
  EXPECT_EQ(Setup_State.Radiation_Index[2], 3);
  // Each phase has reflections in its own pattern only.
  EXPECT_GT(Job.Patterns(1).Phase(1).Phase_Ref_Count, 0);
  EXPECT_EQ(Job.Patterns(1).Phase(2).Phase_Ref_Count, 0);
  EXPECT_EQ(Job.Patterns(2).Phase(1).Phase_Ref_Count, 0);
  EXPECT_GT(Job.Patterns(2).Phase(2).Phase_Ref_Count, 0);
  // Sites: LaMnO3 4c, 4b, 4c, 8d; fluorapatite 4f, 6h, 6h, 2a, 6h, 6h, 12i.
  const int mult[] = {4, 4, 4, 8, 4, 6, 6, 2, 6, 6, 12};
  for (int j = 1; j <= 11; ++j) EXPECT_EQ(Job.Atoms(j).Mult, mult[j - 1]) << j;
  const Lines out = listing();
  EXPECT_GE(line_index(out, " => The density (volumic mass) of the compound is:     6.5967 g/cm3"), 0);
  EXPECT_GE(line_index(out, " => The density (volumic mass) of the compound is:     3.1978 g/cm3"), 0);
  EXPECT_EQ(Run_Arrays.Param.N_Refined, 14);
  // TCH in both patterns (base 10), phase modes 1 and 5: not all equal.
  EXPECT_EQ(Job.Patterns(1).Calc_Mode, 10);
  EXPECT_EQ(Job.Patterns(2).Calc_Mode, 10);
  EXPECT_GE(line_index(out, " => Calculation mode for patter#:   2  CM_PSEUDO_VOIGT"), 0);
  // The same job set up again in this process takes its own species: the
  // X-ray species of fluorapatite (phase 2, whose phase 1 has none in the
  // X-ray pattern) are found and listed afresh, with their f' and f''.
  const int coeff = line_index(out, " => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)");
  ASSERT_GE(coeff, 0);
  ASSERT_TRUE(read_job(korv::test::read_file(fixture("setup_two_patterns.pcr"))));
  ASSERT_EQ(stop_of_setup(), "");
  const Lines again = listing();
  const int coeff_again = line_index(again, " => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)");
  ASSERT_GE(coeff_again, 0);
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(again[static_cast<size_t>(coeff_again + k)], out[static_cast<size_t>(coeff + k)]) << k;
}

// Magnetic domains of a phase are listed under its pattern; with Hkl 10 the
// pattern's magnetic-domain contributions file is opened and headed, and
// left open for the structure factors of the first cycle.
TEST_F(RunSetup, MagneticDomainsAndTheirContributionFile) {
  ASSERT_TRUE(read_job(lamno3()));
  Magdom_Refine_Type d;
  d.Domain.domain_count = 2;
  d.Domain.domain_matrices(1) = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  d.Domain.domain_matrices(2) = korv::Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
  d.Domain.populations(1, 1) = 0.6f;
  d.Domain.populations(1, 2) = 0.4f;
  Job.Magnetic_Domains = {d};
  Job.Phases(1).Magdom_Index = 1;
  Job.Patterns(1).Hkl = 10;
  ASSERT_EQ(stop_of_setup(), "");
  const Lines out = listing();
  const int at = line_index(out, " => Magnetic Domains read for phase:  1");
  ASSERT_GE(at, 0);
  const Lines want = {"      Matrix of Magnetic Domain #: 1 -> Population:       0.6000  Code:      0.0000",
                      "                       1   0   0", "                       0   1   0",
                      "                       0   0   1",
                      "      Matrix of Magnetic Domain #: 2 -> Population:       0.4000  Code:      0.0000",
                      "                      -1   0   0"};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(out[static_cast<std::size_t>(at) + 1 + i], want[i]) << i;
  ASSERT_TRUE(io::unit_connected(Mdom_Unit));
  io::close_unit(Mdom_Unit);
  const Lines mdom = split_lines(korv::test::read_file("job_mdom.hkl"));
  ASSERT_GE(mdom.size(), 13u);
  EXPECT_EQ(mdom[0], " => Contributions to the square of Magnetic interaction vector of Magnetic Domains for phase:  1");
  EXPECT_EQ(mdom[1], " => Calculations displayed only for the first cycle");
  EXPECT_EQ(mdom[2], want[0]);
  EXPECT_EQ(mdom[10], "   ");
  EXPECT_EQ(mdom[11], "  " + std::string(85, '='));
  EXPECT_EQ(mdom[12], "  = h      k      l      F2mag                  F2-for each domain                    =");
}

// The sequential mode's temperature file: the first line naming the data
// file that holds "TSAMP" gives the temperature; a naming line without it
// is passed over.  A missing file leaves the temperature as it was.
TEST_F(RunSetup, SampleTemperatureFromTheExternalFile) {
  struct Case {
    const char* file;
    float tsamp;
    const char* line;
  };
  const std::string long_tsamp = "job.dat" + std::string(130, ' ') + "TSAMP 55\njob.dat TSAMP 60\n";
  const std::string long_name = std::string(130, ' ') + "job.dat TSAMP 5\n";
  const Case cases[] = {
      {"other.dat TSAMP 10.0\njob.dat no value here\njob.dat  TSAMP  49.85 K\njob.dat TSAMP 300\n", 49.85f,
       " => The temperature of pattern   1 is    49.85"},
      {"job.dat TSAMP\njob.dat TSAMP 300\n", 7.0f, " => Unable to read the temperature of pattern   1:  temps.txt"},
      {nullptr, 7.0f, " => Unable to read the temperature of pattern   1:  temps.txt"},
      // Lines are records of 132 characters: "TSAMP" from column 138 on is
      // not seen, nor a name from column 131 on.
      {long_tsamp.c_str(), 60.0f,
       " => The temperature of pattern   1 is    60.00"},
      {long_name.c_str(), 7.0f,
       " => Unable to read the temperature of pattern   1:  temps.txt"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(read_job(lamno3()));
    fs::remove("temps.txt");
    if (c.file) korv::test::write_file("temps.txt", c.file);
    Temperature_File_Flag = true;
    korv::set_text(Temperature_File_Name, "temps.txt");
    Job.Patterns(1).Tsamp = 7.0f;
    ASSERT_EQ(stop_of_setup(), "");
    EXPECT_NEAR(Job.Patterns(1).Tsamp, c.tsamp, 1e-4) << (c.file ? c.file : "no file");
    const Lines out = listing();
    EXPECT_GE(line_index(out, " => Trying to read temperature in the external file: temps.txt"), 0);
    EXPECT_GE(line_index(out, c.line), 0) << c.line;
  }
  Temperature_File_Flag = false;
}

// The moderator-spectrum correction (selector 2), its pairs (c, s) read
// from the .cor file, E = exp(-c3/t^2)/t^5, S = c1 + c2 E.  At the first
// point, t = 3, Y = 523, VAR = 48^2:
// - c = (1, 1, 0), s3 = 1e6: S = 1 + 1/243; the variance term
//   V = -E^2 s3^2 c2^2/t^2 would make VAR/S^2 + V/Y negative and is left out;
// - two pairs c = (1, 243) take c3 from the table as it stands (0 here):
//   S = 1 + 243/243 = 2 and V = 0;
// - c = (3, 0, 0) with s = (2, 0, 0): S = 3, V = 4, VAR = 48^2/9 + 4/523.
TEST_F(RunSetup, FunctionCorrectionOfTheModeratorSpectrum) {
  struct Case {
    int n;
    const char* pairs;
    double s, var;
  };
  const double e = 1.0 + 1.0 / 243.0;
  for (const Case c : {Case{3, "1 0 1 0 0 1e6\n", e, 48.0 * 48.0 / (e * e)},
                       {2, "1 0\n243 0\n", 2.0, 48.0 * 48.0 / 4.0},
                       {3, "3 2 0 0 0 0\n", 3.0, 48.0 * 48.0 / 9.0 + 4.0 / 523.0}}) {
    const std::string pairs(c.pairs);
    korv::test::write_file("job.cor", "moderator\n2 2 " + std::to_string(c.n) + "\nc s\n" + pairs);
    ASSERT_TRUE(read_job(lamno3()));
    Refine_Pattern_Type& a = Job.Patterns(1);
    a.Cor = 2;
    a.Cor_Val(3) = 0.0f;
    ASSERT_EQ(stop_of_setup(), "") << pairs;
    EXPECT_NEAR(Run_Arrays.Y(1, 1), 523.0 / c.s, 1e-3) << pairs;
    EXPECT_NEAR(Run_Arrays.VAR(1, 1), c.var, 1e-2) << pairs;
    for (int i = 1; i <= a.NPTS; ++i) ASSERT_GT(Run_Arrays.VAR(i, 1), 0.0f) << i;
  }
}

// The bundled example (examples/lamno3) run end to end: its A-type magnetic
// phase leaves the magnetic structure-factor file and the phase reflection
// file, and its split of the observed intensity is sound.  By hand (Halpern
// & Johnson, Phys. Rev. 55 (1939) 898) the four Mn of the cell give (010)
// M = 4 p f(s) m along a, perpendicular to Q along b, so M_perp = M and
// F2 = M^2; (100) has M = 0.  f is the <j0> of Mn3+ (International Tables C,
// Table 4.4.5.1), p = 0.2695 (10^-12 cm per Bohr magneton).
TEST_F(RunSetup, BundledExampleWritesItsMagneticFiles) {
  const std::string example = std::string(KORV_TEST_DATA_DIR) + "/../../../examples/lamno3/";
  if (!fs::exists(example + "lamno3.pcr")) GTEST_SKIP() << "no example at " << example;
  korv::test::write_file("job.pcr", korv::test::read_file(example + "lamno3.pcr"));
  korv::test::write_file("job.dat", korv::test::read_file(example + "LaMnO3_50k.gsas"));
  Run_Refinement(0, std::nullopt, Refinement_Run_Stages());
  ASSERT_EQ(Job.Options.Nph, 2);
  const float m = Job.Atoms(Job.Phases(1).Nat + 1).Values(6);
  ASSERT_GT(m, 3.0f);
  auto hand_m = [m](double d) {
    const double s2 = 1.0 / (4.0 * d * d);
    const double f = 0.4198 * std::exp(-14.2829 * s2) + 0.6054 * std::exp(-5.4689 * s2) +
                     0.9241 * std::exp(0.0088 * s2) - 0.9498;
    return 4.0 * 0.26954201 * f * m;
  };
  // Lines of a file starting with the given indices.
  auto row = [](const std::string& file, const std::string& hkl) {
    for (const std::string& l : split_lines(korv::test::read_file(file)))
      if (l.rfind(hkl, 0) == 0) return l;
    return std::string();
  };
  // .mstf: h k l n, Q, M (real, imaginary), M_perp (real, imaginary), d.
  ASSERT_TRUE(fs::exists("job_ph2.mstf"));
  {
    std::istringstream in(row("job_ph2.mstf", "   0   1   0"));
    std::vector<double> v(20, -1.0);
    for (double& x : v) in >> x;
    ASSERT_TRUE(in) << "the (010) line";
    const double want = hand_m(v[19]);
    EXPECT_NEAR(v[7], want, 2e-3 * want);
    EXPECT_NEAR(v[13], want, 2e-3 * want);
    std::istringstream z(row("job_ph2.mstf", "   1   0   0"));
    std::vector<double> w(20, -1.0);
    for (double& x : w) z >> x;
    ASSERT_TRUE(z) << "the (100) line";
    for (int c = 7; c <= 18; ++c) EXPECT_NEAR(w[static_cast<size_t>(c)], 0.0, 1e-5) << c;
  }
  // .hkl: h k l mult F2(obs) F2(calc) d; reflections without intensity left out.
  ASSERT_TRUE(fs::exists("job2.hkl"));
  std::istringstream in(row("job2.hkl", "   0   1   0"));
  int h = -1, k = -1, l = -1, mult = 0;
  double obs = 0, calc = 0, d = 0;
  in >> h >> k >> l >> mult >> obs >> calc >> d;
  ASSERT_TRUE(in) << "the (010) line";
  EXPECT_EQ(mult, 2);
  EXPECT_NEAR(calc, std::pow(hand_m(d), 2), 2e-3 * calc);
  EXPECT_NE(row("job2.hkl", "   1   1   1"), "");
  EXPECT_EQ(row("job2.hkl", "   1   0   0"), "") << "(100) has no magnetic intensity";
  // (010) stands alone near 11.5 degrees: its observed share over its
  // calculated one is that of the net counts under the peak, the background
  // taken linear between 10.3 and 12.7 degrees.
  const auto& tx = Run_Arrays.TXV;
  int i0 = 0, i1 = 0;
  for (int i = 1; i <= Job.Patterns(1).NPTS; ++i) {
    if (i0 == 0 && tx(i, 1) >= 10.3f) i0 = i;
    if (tx(i, 1) <= 12.7f) i1 = i;
  }
  const double b0 = Run_Arrays.YC(i0, 1), b1 = Run_Arrays.YC(i1, 1);
  double net_obs = 0, net_calc = 0;
  for (int i = i0; i <= i1; ++i) {
    const double b = b0 + (b1 - b0) * (i - i0) / (i1 - i0);
    net_obs += Run_Arrays.Y(i, 1) - b;
    net_calc += Run_Arrays.YC(i, 1) - b;
  }
  ASSERT_GT(net_calc, 0.0);
  EXPECT_NEAR(obs / calc, net_obs / net_calc, 0.03);
  // Both Bragg R-factors as the fit (Rwp 7.6 %) allows.
  EXPECT_LT(Job.Patterns(1).Phase(1).R_Bragg, 10.0f);
  EXPECT_LT(Job.Patterns(1).Phase(2).R_Bragg, 12.0f);
  Default_Setup_Hooks = Setup_Hooks{};
  Pattern_File_Source = nullptr;
}

// The bundled example with its analysis asked for (Ana 1) and the .rpa
// records (Rpa 1).  The summary's weighted averages are the per-phase Bragg
// R and RF of the results file (BRAGn) weighted by the phases' shares of
// the integrated intensity, which add up to 100 %; its observed Rp, cRp and
// reduced chi-square are those of the listing; the class counts add up to
// the parameters varied.  The expected Rp by hand: a Poisson count drawn at
// yobs with variance s^2 deviates from it by sqrt(2/pi) s on average, so
// Rp(exp) = 100 sqrt(2/pi) Sum s / Sum yobs, s over the points used, yobs
// over the points of Rp.
TEST_F(RunSetup, BundledExampleAnalysesItsRefinement) {
  const std::string example = std::string(KORV_TEST_DATA_DIR) + "/../../../examples/lamno3/";
  if (!fs::exists(example + "lamno3.pcr")) GTEST_SKIP() << "no example at " << example;
  std::string pcr = korv::test::read_file(example + "lamno3.pcr");
  const std::string flags = "   0   0   1   0   1   0   0   0   0   3  12   0   0   0   0   1   0";
  const std::size_t at = pcr.find(flags);
  ASSERT_NE(at, std::string::npos);
  pcr.replace(at, flags.size(), "   0   0   1   0   1   0   0   0   0   3  12   1   0   0   0   1   1");
  korv::test::write_file("job.pcr", pcr);
  korv::test::write_file("job.dat", korv::test::read_file(example + "LaMnO3_50k.gsas"));
  Run_Refinement(0, std::nullopt, Refinement_Run_Stages());
  ASSERT_EQ(Job.Options.Nph, 2);
  for (int u : {2, 7, 8}) io::close_unit(u);
  const Lines sum = split_lines(korv::test::read_file("job.sum"));
  const Lines rpa = split_lines(korv::test::read_file("job.rpa"));
  const Lines out = split_lines(korv::test::read_file("job.out"));
  ASSERT_GE(line_index(sum, "       -    ANALYSIS OF THE REFINEMENT FOR PATTERN #  1   -"), 0);
  // The numbers after the first line of l that holds head.
  auto numbers = [](const Lines& l, const std::string& head, std::size_t from = 0) {
    std::vector<double> v;
    for (std::size_t i = from; i < l.size(); ++i) {
      const std::size_t k = l[i].find(head);
      if (k == std::string::npos) continue;
      std::istringstream in(l[i].substr(k + head.size()));
      for (double x; in >> x;) v.push_back(x);
      break;
    }
    return v;
  };
  // Per phase: Bragg R and RF from the results file, share from the table.
  double rb_avg = 0, rf_avg = 0, share_sum = 0;
  const int table = line_index(sum, " Phase    %Cont  Nintdp  Nprofp   Nref      Enref(Effective)");
  ASSERT_GE(table, 0);
  for (int j = 1; j <= 2; ++j) {
    const std::vector<double> brag = numbers(rpa, "BRAG" + std::to_string(j));
    ASSERT_GE(brag.size(), 2u) << j;
    const std::vector<double> row = numbers(sum, "     " + std::to_string(j) + "  ", static_cast<std::size_t>(table));
    ASSERT_GE(row.size(), 2u) << j;
    share_sum += row[0];
    rb_avg += brag[0] * row[0] / 100.0;
    rf_avg += brag[1] * row[0] / 100.0;
  }
  EXPECT_NEAR(share_sum, 100.0, 0.02);
  EXPECT_NEAR(numbers(sum, "Weighted Average Bragg R-factor:").at(0), rb_avg, 0.01);
  EXPECT_NEAR(numbers(sum, "Weighted Average      RF-factor:").at(0), rf_avg, 0.01);
  // The final reliability factors of the summary: of all points, not
  // corrected and then conventional; then of points with Bragg contributions.
  std::vector<std::vector<double>> rp;
  for (const auto& l : sum)
    if (l.rfind(" => Rp:", 0) == 0) {
      std::istringstream in(l.substr(7));
      double r = 0, rwp = 0, rexp = 0, chi = 0;
      std::string w;
      in >> r >> w >> rwp >> w >> rexp >> w >> chi;
      rp.push_back({r, chi});
    }
  ASSERT_GE(rp.size(), 4u);
  const std::size_t last = rp.size() - 4;
  const std::vector<double> exp_rp = numbers(sum, "Expected Rp (background uncorrected):");
  const std::vector<double> exp_crp = numbers(sum, "Expected cRp(background   corrected):");
  ASSERT_EQ(exp_rp.size(), 1u);  // "Observed->" stops the read
  EXPECT_NEAR(numbers(sum, "Observed->").at(0), rp[last][0], 0.006);
  EXPECT_NEAR(numbers(sum, "Reduced Chi-square :").at(0), rp[last + 2][1], 0.006);
  {
    const std::string head = "Observed->";
    for (const auto& l : sum) {
      if (l.find("Expected cRp") == std::string::npos) continue;
      EXPECT_NEAR(std::stod(l.substr(l.find(head) + head.size())), rp[last + 1][0], 0.06);
    }
  }
  // Expected Rp by hand over the points the analysis uses.
  const Refine_Pattern_Type& pat = Job.Patterns(1);
  double sigma_sum = 0;
  for (int i = 1; i <= pat.NPTS; ++i) {
    const int first = Run_Arrays.KR_First(i, 1);
    if (first == -1 || (first == 0 && !pat.Bkg_Recalc)) continue;  // all points with a model background
    const float t = Run_Arrays.TXV(i, 1);
    bool excluded = false;
    for (int r = 1; r <= pat.Nex; ++r) excluded = excluded || (pat.LowT(r) <= t && t <= pat.HighT(r));
    if (excluded) continue;
    sigma_sum += std::sqrt(static_cast<double>(Run_Arrays.VAR(i, 1)));
  }
  const double yobs_sum = Pattern_Fit_Statistics(1).all_points.SumYobs;
  ASSERT_GT(yobs_sum, 0.0);
  const double hand = 100.0 * std::sqrt(2.0 / 3.14159265358979) * sigma_sum / yobs_sum;
  // the draw is seeded from the clock: runs scatter by about 2 %
  EXPECT_NEAR(exp_rp[0], hand, 0.08 * hand);
  ASSERT_FALSE(exp_crp.empty());
  EXPECT_GT(exp_crp[0], exp_rp[0]);  // the net counts are the smaller denominator
  // Results-file records of the analysis, in order after the Bragg records.
  const std::vector<double> refp = numbers(rpa, "REFP ");
  ASSERT_EQ(refp.size(), 3u);
  const std::vector<double> varied = numbers(out, " => Number of Least-Squares parameters varied:");
  ASSERT_EQ(varied.size(), 1u);
  EXPECT_EQ(refp[0] + refp[1] + refp[2], varied[0]);
  const std::vector<double> exrp = numbers(rpa, "EXRP ");
  ASSERT_EQ(exrp.size(), 2u);
  EXPECT_NEAR(exrp[0], exp_rp[0], 0.0051);
  EXPECT_NEAR(exrp[1], rp[last][0] / exrp[0], 0.01);
  int brag2 = -1, scor2 = -1;
  for (std::size_t i = 0; i < rpa.size(); ++i) {
    if (rpa[i].rfind("BRAG2", 0) == 0) brag2 = static_cast<int>(i);
    if (rpa[i].rfind("SCOR2", 0) == 0) scor2 = static_cast<int>(i);
  }
  ASSERT_GE(brag2, 0);
  EXPECT_GT(scor2, brag2);
  for (const char* r : {"REFL ", "SOLV ", "SCOR ", "SCOR1"}) EXPECT_TRUE(has_line_starting(rpa, r)) << r;
  Default_Setup_Hooks = Setup_Hooks{};
  Pattern_File_Source = nullptr;
}

// The bundled example refined as it stands: the nuclear phase against the
// published structure of the same data (LaMnO3.cif), every coordinate and
// Biso within 3 e.s.d.s, the larger of ours and the published one (B =
// 8 pi^2 U); the cell, which the file gives without e.s.d.s, within 3 of
// ours corrected for the serial correlation of the residuals (SCOR, J.-F.
// Berar and P. Lelann, J. Appl. Cryst. 24 (1991) 1-5; the Durbin-Watson
// statistic is 0.8 here): a, b and c stand 3.1-3.3 plain e.s.d.s high
// together, a scale of 4.5e-5 of all three.  The magnetic phase carries the
// moment along a.
TEST_F(RunSetup, BundledExampleRefinesToThePublishedStructure) {
  const std::string example = std::string(KORV_TEST_DATA_DIR) + "/../../../examples/lamno3/";
  if (!fs::exists(example + "lamno3.pcr")) GTEST_SKIP() << "no example at " << example;
  korv::test::write_file("job.pcr", korv::test::read_file(example + "lamno3.pcr"));
  korv::test::write_file("job.dat", korv::test::read_file(example + "LaMnO3_50k.gsas"));
  Run_Refinement(0, std::nullopt, Refinement_Run_Stages());
  ASSERT_EQ(Job.Options.Nph, 2);
  EXPECT_EQ(Refinement_LSQ_End, LSQ_End::Converged);
  const auto& pp = Job.Patterns(1).Phase(1).Params;
  const auto& P = Run_Arrays.Param;
  auto value = [](int a, int k) { return static_cast<double>(Job.Atoms(a).Values(k)); };
  auto esd = [&](int n) { return n >= 1 && n <= P.N_Refined ? static_cast<double>(P.SVALX(n)) : 0.0; };
  auto atom_esd = [&esd](int a, int k) { return esd(Job.Atoms(a).Numbers(k)); };
  // a, b, c from the metric of slots 6-8 (orthorhombic: a = 1/sqrt(A)); the
  // results step keeps the e.s.d. of the length itself with the parameter
  auto length = [&](int i, double& s) {
    s = esd(pp.Numbers(5 + i));
    return 1.0 / std::sqrt(static_cast<double>(pp.Values(5 + i)));
  };
  double sa = 0, sb = 0, sc = 0;
  const double a = length(1, sa), b = length(2, sb), c = length(3, sc);
  const double scor = Pattern_Fit_Statistics(1).Scor;
  ASSERT_GE(scor, 1.0);
  sa *= scor, sb *= scor, sc *= scor;
  const double b_of_u = 8.0 * M_PI * M_PI;
  const struct {
    const char* name;
    double got, esd, cif, cif_esd;
  } rows[] = {
      {"a", a, sa, 5.7327, 0},
      {"b", b, sb, 7.67381, 0},
      {"c", c, sc, 5.53544, 0},
      {"x La1", value(1, 1), atom_esd(1, 1), 0.04820, 0.00017},
      {"z La1", value(1, 3), atom_esd(1, 3), -0.00784, 0.00021},
      {"x O3", value(3, 1), atom_esd(3, 1), 0.48775, 0.00025},
      {"z O3", value(3, 3), atom_esd(3, 3), 0.07436, 0.00024},
      {"x O4", value(4, 1), atom_esd(4, 1), 0.30530, 0.00018},
      {"y O4", value(4, 2), atom_esd(4, 2), 0.03865, 0.00013},
      {"z O4", value(4, 3), atom_esd(4, 3), 0.72484, 0.00018},
      {"B La1", value(1, 4), atom_esd(1, 4), b_of_u * 0.00216, b_of_u * 0.00022},
      {"B Mn2", value(2, 4), atom_esd(2, 4), b_of_u * 0.0023, b_of_u * 0.0004},
      {"B O3", value(3, 4), atom_esd(3, 4), b_of_u * 0.00334, b_of_u * 0.00031},
      {"B O4", value(4, 4), atom_esd(4, 4), b_of_u * 0.00376, b_of_u * 0.00022},
  };
  for (const auto& r : rows) {
    ASSERT_GT(r.esd, 0.0) << r.name;
    EXPECT_LE(std::fabs(r.got - r.cif), 3.0 * std::max(r.esd, r.cif_esd))
        << r.name << " " << r.got << "(" << r.esd << ") published " << r.cif;
  }
  // the moment of Mn (slot 6 of the magnetic atom, along a): the data give
  // about 3.5 Bohr magnetons with no absorption correction
  const int mn = Job.Phases(1).Nat + 1;
  EXPECT_GT(value(mn, 6), 3.3);
  EXPECT_LT(value(mn, 6), 3.9);
  EXPECT_GT(atom_esd(mn, 6), 0.0);
  EXPECT_LT(Final_Run_Values.Final_Chi2, 2.0f);
  Default_Setup_Hooks = Setup_Hooks{};
  Pattern_File_Source = nullptr;
}

// The spherical-harmonics record of a SASH atom, as the installed set-up
// routines list it: indented by two blanks in a crystal listing (Jbt 0, or
// a crystal and magnetic phase listed as a crystal, Isy 2), without them in
// the listing of a crystal and magnetic phase.
TEST(RunSetupHooks, SashRecordLines) {
  Job = Job_Model_Type{};
  ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 1));
  Job.Phases(1).Nat = 1;
  Refine_Atom_Type& a = Job.Atoms(1);
  a.Typ = "SASH";
  a.Spc = 1;
  Pcr_Body.N_Sash = 1;
  Refine_Sash_Type& r = Pcr_Body.Sash[0];
  r = Refine_Sash_Type{};
  r.Sash_Kind = "ylmp";
  r.N_Terms = 2;
  for (int i = 1; i <= 3; ++i) r.Local_Frame(i, i) = 1.0f;
  const int t[2][3] = {{1, 0, 1}, {2, 2, -1}};
  for (int k = 1; k <= 2; ++k)
    for (int i = 1; i <= 3; ++i) r.Terms(i, k) = t[k - 1][i - 1];
  const Setup_Hooks hooks = Refinement_Setup_Hooks();
  ASSERT_TRUE(static_cast<bool>(hooks.Write_Form_Factor_Model));
  const Lines l = korv::test::unit_lines(7, [&] { hooks.Write_Form_Factor_Model(1, 1); });
  const Lines want = {"  Symmetry Adapted Spherical Harmonics: ylmp   Number of coefficients:   2",
                      "  Transformation matrix to local cartesian axes: ",
                      "                   1.0000    0.0000    0.0000",
                      "                   0.0000    1.0000    0.0000",
                      "                   0.0000    0.0000    1.0000",
                      "  Indices of ylmp (l,m,p):   1  0  1    2  2 -1  "};
  EXPECT_EQ(l, want);
  const struct {
    int jbt, isy;
    const char* indent;
  } kinds[] = {{10, 0, ""}, {-10, 0, ""}, {10, 2, "  "}, {2, 0, "  "}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.jbt);
    Job.Phases(1).Jbt = k.jbt;
    Job.Phases(1).Isy = k.isy;
    const Lines m = korv::test::unit_lines(7, [&] { hooks.Write_Form_Factor_Model(1, 1); });
    ASSERT_EQ(m.size(), want.size());
    EXPECT_EQ(m[0], std::string(k.indent) + "Symmetry Adapted Spherical Harmonics: ylmp   Number of coefficients:   2");
    EXPECT_EQ(m[1], std::string(k.indent) + "Transformation matrix to local cartesian axes: ");
    EXPECT_EQ(m[2], want[2]);
    EXPECT_EQ(m[5], std::string(k.indent) + "Indices of ylmp (l,m,p):   1  0  1    2  2 -1  ");
  }
  Job.Phases(1).Jbt = 0;
  Job.Phases(1).Isy = 0;
  // An atom of another type lists nothing.
  a.Typ = "FE  ";
  EXPECT_TRUE(korv::test::unit_lines(7, [&] { hooks.Write_Form_Factor_Model(1, 1); }).empty());
  Pcr_Body = Pcr_Body_State_Type{};
}

// A reflection read for a profile-matching phase of a time-of-flight
// pattern takes the orientation and Debye-Waller correction of the pattern's
// kind: without orientation or absorption terms CORR = exp(-2 Bov s^2), s^2
// = 1/(4 d^2) (d = 2 A for 200 of a = 4 A).
TEST(RunSetupHooks, TimeOfFlightReflectionTakesItsCorrection) {
  const struct {
    float bov;
    double corr;
  } cases[] = {{0.0f, 1.0}, {0.5f, 0.939413}, {2.0f, 0.778801}};
  for (const auto& c : cases) {
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 0));
    Job.Options.Nph = 1;
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Uni = 1;
    pat.Nor = 0;
    pat.Iabscor = 0;
    Job.Phases(1).Jbt = 2;
    Job.Phases(1).Cell.GR = korv::Mat3f{};
    for (int i = 1; i <= 3; ++i) Job.Phases(1).Cell.GR(i, i) = 1.0f / 16.0f;
    pat.Phase(1).Params.Values(Slot_Bov) = c.bov;
    pat.Phase(1).Cell_Volume(1) = 64.0f;
    Run_Arrays.CORR = korv::Array2<float>(4, 1, 0.0f);
    Run_Arrays.FF = korv::Array2<float>(4, 1, 0.0f);
    Run_Arrays.REFS = korv::Array3<float>(4, 6, 1, 0.0f);
    Run_Arrays.REFS(2, 4, 1) = 2.0f;
    const Setup_Hooks hooks = Refinement_Setup_Hooks();
    hooks.Reflections.Preferred_Orientation(1, 1, 2, 1, 0.0625f, korv::Vec3f{{2.0f, 0.0f, 0.0f}});
    EXPECT_NEAR(Run_Arrays.CORR(2, 1), c.corr, 1e-5) << "Bov " << c.bov;
  }
  Job = Job_Model_Type{};
  Run_Arrays = Run_Arrays_Type{};
}

// A user-supplied magnetic form factor (MPOL) is listed as the sum of its
// weighted radial integrals, 0.269542 [W1 <j0> + s^2 (W2 J2 + W3 J4 + W4 J6)]
// with W1..W4 the atom's values 19..22.  <j0> of Mn2+ (International Tables
// C, Table 4.4.5.1) is 0.9992 at s = 0 and 0.120733 at s = 0.5; with a J2
// set of constant 1, W1 = 2 and W2 = 0.4, by hand 0.538653 and 0.092039.
TEST(RunSetupHooks, MpolFormFactorIsTheWeightedGaussianSum) {
  Job = Job_Model_Type{};
  ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 2));
  Job.Atoms(1).Typ = "MPOL";
  Job.Atoms(2).Typ = "DIPO";
  Job.Atoms(1).Values(19) = 2.0f;
  Job.Atoms(1).Values(20) = 0.4f;
  Create_Species_Tables();
  Species.Atom_Magnetic_Species(1, 1) = -1;
  Species.Atom_Magnetic_Species(2, 1) = -1;
  const float j0[7] = {0.4220f, 17.684f, 0.5948f, 6.005f, 0.0043f, -0.609f, -0.0219f};
  for (int w = 1; w <= 7; ++w) Species.Species_Coeff(w, 1, 1) = j0[w - 1];
  Species.Species_Coeff(14, 1, 1) = 1.0f;  // J2 = 1 at every s
  const Setup_Hooks hooks = Refinement_Setup_Hooks();
  ASSERT_TRUE(static_cast<bool>(hooks.Initial_Form_Factor));
  float f = -1.0f;
  ASSERT_TRUE(hooks.Initial_Form_Factor(1, 1, 0.0f, f));
  EXPECT_NEAR(f, 0.538653f, 1e-5);
  ASSERT_TRUE(hooks.Initial_Form_Factor(1, 1, 0.25f, f));
  EXPECT_NEAR(f, 0.092039f, 1e-5);
  // A model atom without a model record gives none.
  EXPECT_FALSE(hooks.Initial_Form_Factor(1, 2, 0.25f, f));
  Species = Species_Tables_Type{};
}

// Model atoms of a crystal-plus-magnetic phase in a cubic cell, a = 4 A:
// Cu1 DIPO with axes by angle and axis, Cu2 QUAD with axes from atoms.
struct Model_Phase {
  Model_Phase() {
    Job = Job_Model_Type{};
    EXPECT_TRUE(Create_Job_Model(Job, 1, 1, 4));
    Refine_Phase_Type& f = Job.Phases(1);
    f.Nat = 4;
    f.Jbt = 10;
    korv::set_crystal_cell(korv::Vec3f{{4.0f, 4.0f, 4.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, f.Cell);
    const char* labels[4] = {"Cu1", "Cu2", "O1", "O2"};
    const char* types[4] = {"DIPO", "QUAD", "O", "O"};
    const float xyz[4][3] = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.5f, 0, 0}, {0, 0.5f, 0}};
    for (int i = 1; i <= 4; ++i) {
      Refine_Atom_Type& a = Job.Atoms(i);
      a.Label = korv::fixed_text(labels[i - 1], 6);
      a.Typ = korv::fixed_text(types[i - 1], 4);
      for (int k = 1; k <= 3; ++k) a.Values(k) = xyz[i - 1][k - 1];
    }
    // p orbital: Occ 1, A(11+) 0.3, A(10+) 1, Zeff 2, hydrogen-like n = 3.
    Refine_Atom_Type& cu1 = Job.Atoms(1);
    cu1.Values(19) = 1.0f;
    cu1.Values(20) = 0.3f;
    cu1.Values(23) = 1.0f;
    cu1.Values(25) = 2.0f;
    Form_Model_Record r1;
    r1.Exponents(1) = 0;
    r1.Exponents(2) = 3;
    r1.Frame_Angle = 90.0f;
    r1.Frame_Axis = korv::Vec3f{{0.0f, 0.0f, 1.0f}};
    Form_Model_Record r2;
    r2.Exponents(1) = 2;
    r2.Frame_By_Atoms = -1;
    korv::set_text(r2.Frame_Text, "3 1 Cu1 O1 Cu1 O2");
    Job.Form_Models = {r1, r2};
    cu1.Spc = 1;
    Job.Atoms(2).Spc = 2;
  }
  ~Model_Phase() { Job = Job_Model_Type{}; }
};

// The installed hooks hand the model records to the local-axes step and keep
// its rotation in them.  By hand: about z by minus 90 degrees,
// Rz(-90) = ((0, 1, 0), (-1, 0, 0), (0, 0, 1)); from atoms, local z along
// Cu1->O1 = a, local x in the plane with Cu1->O2 = b, so the columns (local
// axes in the cell's Cartesian frame) are x = b, y = z cross x = c, z = a.
TEST(RunSetupHooks, ModelRecordsGetTheirLocalAxes) {
  Model_Phase job;
  const Setup_Hooks hooks = Refinement_Setup_Hooks();
  ASSERT_TRUE(static_cast<bool>(hooks.Form_Factor_Axes));
  const Lines o = korv::test::unit_lines(7, [&] { setup::Phase_Metric(1, hooks); });
  const float want[2][3][3] = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
  for (int k = 0; k < 2; ++k) {
    const korv::Mat3f& m = Job.Form_Models[static_cast<std::size_t>(k)].Local_Frame;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m(i, j), want[k][i - 1][j - 1], 1e-6) << k << " " << i << j;
  }
  int listed = 0;
  for (const std::string& l : o) listed += l.find(" => Rotation matrix to local cartesian axis for atom: ") == 0;
  EXPECT_EQ(listed, 2);  // the oxygens have no model
  // An atom whose record number is out of range gives no axes.
  Job.Atoms(1).Spc = 3;
  Form_Factor_Axes_Type axes;
  EXPECT_FALSE(hooks.Form_Factor_Axes(1, 1, axes));
}

// The record lines of a model atom: its radial model, then its axes.
TEST(RunSetupHooks, ModelRecordLines) {
  Model_Phase job;
  const Setup_Hooks hooks = Refinement_Setup_Hooks();
  const Lines by_angle = korv::test::unit_lines(7, [&] { hooks.Write_Form_Factor_Model(1, 1); });
  const Lines want_angle = {" Radial Model (n):  0", " Rotation to local cartesian axes: ", " -> Angle:    90.0000",
                            "    -> Axis:     0.0000    0.0000    1.0000"};
  EXPECT_EQ(by_angle, want_angle);
  const Lines by_atoms = korv::test::unit_lines(7, [&] { hooks.Write_Form_Factor_Model(1, 2); });
  const Lines want_atoms = {" Radial Model (n):  2", " Local cartesian axes obtained from the following info: ",
                            " -> V1 V2  Atoms 1->4 : " + korv::fixed_text("3 1 Cu1 O1 Cu1 O2", 80)};
  EXPECT_EQ(by_atoms, want_atoms);
  // A multipole record lists its six Slater exponents.
  Job.Atoms(1).Typ = "MULT";
  for (int i = 1; i <= 6; ++i) Job.Form_Models[0].Exponents(i) = i;
  const Lines mult = korv::test::unit_lines(7, [&] { hooks.Write_Form_Factor_Model(1, 1); });
  ASSERT_FALSE(mult.empty());
  EXPECT_EQ(mult[0], " Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):  1  2  3  4  5  6");
}

// The initial form-factor block of a model atom: the model form factor
// along the local z axis.  By hand for a pure p_z orbital along z,
// f = 0.269542 (<j0> - 2 <j2>); hydrogen-like 3p with Z = 2 at s = 0.01
// (k = 4 pi s): quadrature of the textbook radial function gives 0.25373,
// the small-k series 0.269542 (1 - 0.3 k^2 <r^2>), <r^2> = 45 a0^2, 0.2535.
TEST(RunSetupHooks, ModelAtomInitialFormFactors) {
  Model_Phase job;
  Job.Atoms(1).Values(20) = 0.0f;  // p_z only
  Create_Species_Tables();
  Job.Patterns(1).Phase(1).Contribution = 1;
  Job.Patterns(1).Phase(1).Irf = 2;  // reflections from a file, the pattern unused: nothing read
  Job.Patterns(1).Pattern_Flag = 0;
  Setup_Hooks hooks;
  hooks.Initial_Form_Factor = Refinement_Setup_Hooks().Initial_Form_Factor;
  const Lines o = korv::test::unit_lines(7, [&] { setup::Phase_Reflections(1, hooks); });
  std::size_t at = o.size();
  for (std::size_t i = 0; i < o.size(); ++i)
    if (o[i] == " => Initial magnetic form-factor for atom: Cu1     DIPO") at = i;
  ASSERT_LT(at + 2, o.size());
  const std::vector<std::string> first = korv::test::words(o[at + 2]);
  ASSERT_EQ(first.size(), 10u);
  float re = 0.0f, im = 0.0f;
  Form_Factor_By_Model_Value(1, 1, 0.0001f, korv::Vec3f{{0.0f, 0.0f, 1.0f}}, re, im);
  EXPECT_EQ(first[0], korv::test::words(korv::io::fmt("(f12.5)", re))[0]);
  EXPECT_NEAR(std::stof(first[0]), 0.25373f, 2e-4f);
  Species = Species_Tables_Type{};
}

// The installed set-up turns a body's orientation (first atom, label number
// one) and internal angles (spherical: P10, P11) into radians; a free atom
// and the distance P9 stay.
TEST(RunSetupHooks, RigidBodyAnglesBecomeRadians) {
  Job = Job_Model_Type{};
  ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 3));
  Job.Options.Nph = 1;
  Job.Phases(1).Jbt = 4;
  Job.Phases(1).Nat = 3;
  const char* labels[] = {"C1", "C2", "O"};
  for (int j = 1; j <= 3; ++j) {
    Refine_Atom_Type& a = Job.Atoms(j);
    a.Label = korv::fixed_text(labels[j - 1], 6);
    a.Vek = j < 3 ? 1 : 0;  // angles in degrees
    a.Mag = 0;              // spherical coordinates
    for (int s : {7, 8, 15, 10, 11}) a.Values(s) = 90.0f;
    a.Values(9) = 1.5f;
  }
  const Setup_Hooks hooks = Refinement_Setup_Hooks();
  ASSERT_TRUE(static_cast<bool>(hooks.Rigid_Body_Angles_To_Radians));
  hooks.Rigid_Body_Angles_To_Radians(1);
  const float half_pi = 1.5707964f;
  for (int s : {7, 8, 15, 10, 11}) EXPECT_NEAR(Job.Atoms(1).Values(s), half_pi, 1e-6) << s;
  EXPECT_NEAR(Job.Atoms(2).Values(10), half_pi, 1e-6);
  EXPECT_FLOAT_EQ(Job.Atoms(2).Values(7), 90.0f);  // not the first atom of its body
  EXPECT_FLOAT_EQ(Job.Atoms(1).Values(9), 1.5f);
  EXPECT_FLOAT_EQ(Job.Atoms(3).Values(10), 90.0f);
}


}  // namespace refine_run_setup_test
