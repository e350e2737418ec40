// The annealing stage of a run on fluorapatite, Ca5(PO4)3F in P 63/m
// (testdata/fluorapatite.cif): integrated intensities of its unique
// reflections up to sin(theta)/lambda = 0.45, with 2 % noise, stand in the
// run's reflection arrays as the set-up leaves them; every free coordinate
// of Ca, P and O starts at random, and the search finds the published
// structure up to the group's operators and its Euclidean normaliser.
#include "korv_test_files.h"
#include "refine_run_search.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "korv_crystallographic_symmetry.h"
#include "korv_gui.h"
#include "korv_os.h"
#include "korv_io_units.h"
#include "korv_random.h"
#include "korv_text.h"
#include "refine_control_file_spr.h"
#include "refine_corrections.h"
#include "refine_dimensions.h"
#include "korv_string_utilities.h"
#include "refine_file_codes.h"
#include "refine_fluorapatite_test_data.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_run_cycles.h"
#include "refine_main_window.h"
#include "refine_monte_carlo.h"
#include "refine_run_plot.h"
#include "refine_run_setup.h"
#include "refine_run_stages.h"
#include "refine_search_plot.h"
#include "refine_scatterers.h"
#include "refine_shell_state.h"

namespace refine {
namespace refine_run_search_test {

constexpr double kPi = 3.14159265358979323846;

struct Site {
  const char* label;
  int species;
  float x, y, z, Uiso, occ;  // occ: site multiplicity / 12
  int free[3];               // search parameter of x, y, z (0: fixed)
};
// testdata/fluorapatite.cif
constexpr Site kSites[] = {
    {"Ca1", 1, 1.0f / 3.0f, 2.0f / 3.0f, 0.001913f, 0.006079f, 4.0f / 12.0f, {0, 0, 1}},
    {"Ca2", 1, 0.241976f, 0.992603f, 0.25f, 0.004561f, 6.0f / 12.0f, {2, 3, 0}},
    {"P3", 2, 0.397416f, 0.367704f, 0.25f, 0.003978f, 6.0f / 12.0f, {4, 5, 0}},
    {"F4", 3, 0.0f, 0.0f, 0.25f, 0.013850f, 2.0f / 12.0f, {0, 0, 0}},
    {"O5", 4, 0.325053f, 0.484763f, 0.25f, 0.004916f, 6.0f / 12.0f, {6, 7, 0}},
    {"O6", 4, 0.591494f, 0.469954f, 0.25f, 0.006609f, 6.0f / 12.0f, {8, 9, 0}},
    {"O7", 4, 0.339510f, 0.258126f, 0.070641f, 0.006713f, 1.0f, {10, 11, 12}}};
constexpr int kAtoms = 7, kParams = 12;
using namespace fluorapatite_test;

float uniform(korv::Pcg32& g) { return static_cast<float>(g.next() >> 8) * (1.0f / 16777216.0f); }

std::string file_text(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct RunSearch : ::testing::Test {
  std::filesystem::path dir;
  int nref = 0;

  void SetUp() override {
    dir = korv::test::scratch_directory("run_search");
    korv::set_text(Control_File_Code, (dir / "fap").string());
    Message_Sink = [](std::string_view) {};
    for (int u : {7, 8}) korv::io::open_unit_memory(u);
  }
  void TearDown() override {
    for (int u : {7, 8}) korv::io::close_unit(u);
    Message_Sink = nullptr;
    Deallocate_Run_Arrays();
    std::filesystem::remove_all(dir);
  }

  // The run as the set-up leaves it: the phase, its species, the integrated
  // observations in the top slots and the limits lines of the search.
  void build(bool noise) {
    Deallocate_Run_Arrays();
    Run_Dimensions = Run_Dimensions_Type{};
    Run_Dimensions.NPATT = 1;
    Run_Dimensions.MaxPOINT = 4000;
    Run_Dimensions.MaxREFLX = 600;
    Run_Dimensions.MaxPARAM = 20;
    Run_Dimensions.MaxOVERL = 2;
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, kAtoms));
    ASSERT_TRUE(Allocate_Run_Arrays(Job));
    Job.Options.Nph = 1;
    Job.Options.Cry = 3;
    Refine_Phase_Type& ph = Job.Phases(1);
    ph.Nat = kAtoms;
    korv::Set_SpaceGroup("P 63/m", ph.SpG);
    Pattern_Phase_Type& pp = Job.Patterns(1).Phase(1);
    pp.Irf = 4;
    pp.Params.Values(1) = 1.0f;
    // The reciprocal metric of the hexagonal cell: A = B = F = 4 / (3 a^2), C = 1 / c^2.
    const float A = 4.0f / (3.0f * kA * kA);
    pp.Params.Values(Slot_Cell_A) = A;
    pp.Params.Values(Slot_Cell_A + 1) = A;
    pp.Params.Values(Slot_Cell_A + 2) = 1.0f / (kC * kC);
    pp.Params.Values(Slot_Cell_A + 5) = A;
    Create_Species_Tables();
    for (int s = 1; s <= 4; ++s)
      for (int c = 1; c <= 9; ++c) Species.Species_Coeff(c, s, 1) = kCoef[s - 1][c - 1];
    Refined_Param_Type& par = Run_Arrays.Param;
    for (int i = 1; i <= kAtoms; ++i) {
      const Site& st = kSites[i - 1];
      Refine_Atom_Type& a = Job.Atoms(i);
      a.Label = st.label;
      a.Values(1) = st.x;
      a.Values(2) = st.y;
      a.Values(3) = st.z;
      a.Values(4) = static_cast<float>(8.0 * kPi * kPi * st.Uiso);
      a.Values(5) = st.occ;
      Species.Atom_Species(i, 1) = st.species;
      for (int j = 0; j < 3; ++j)
        if (st.free[j] != 0) {
          a.Numbers(j + 1) = st.free[j];
          a.Codes(j + 1) = 1.0f;
        }
    }
    Job.Options.Codes_Decoded = true;
    // Limits lines: every coordinate periodic in [0, 1].
    Job.Options.Nre = kParams;
    Job.Options.Limits.clear();
    const size_t np = static_cast<size_t>(Run_Dimensions.MaxPARAM);
    Job.Options.Lower_Limit.assign(np, 0.0f);
    Job.Options.Upper_Limit.assign(np, 1.0f);
    Job.Options.Param_Name.assign(np, std::string(20, ' '));
    for (int n = 1; n <= kParams; ++n) {
      Parameter_Limit_Type l;
      l.Number = n;
      l.Step = 0.1f;
      l.Boundary = 1;
      Job.Options.Limits.push_back(l);
      par.VLIM1(n) = 0.0f;
      par.VLIM2(n) = 1.0f;
      par.NAMPAR(n) = "Coord_" + std::to_string(n);
      Job.Options.Param_Name[static_cast<size_t>(n - 1)] = korv::fixed_text("Coord_" + std::to_string(n), 20);
    }
    // Unique reflections of 6/m (l >= 0; h > 0, k >= 0, or 0 0 l).
    Run_Arrays_Type& ra = Run_Arrays;
    const int maxr = Run_Dimensions.MaxREFLX;
    nref = 0;
    for (int h = 0; h <= 12; ++h)
      for (int k = 0; k <= 12; ++k)
        for (int l = 0; l <= 8; ++l) {
          if (!((h > 0) || (h == 0 && k == 0 && l > 0))) continue;
          const float s2 = 0.25f * (A * (h * h + k * k + h * k) + l * l / (kC * kC));
          if (s2 > 0.45f * 0.45f) continue;
          const int g = maxr - nref;
          ++nref;
          ra.IREFS(g, 1) = Pack_Reflection_Code(h, k, l, 1, 1);
          ra.IHKL(g, 1) = 0;
          ra.CORR(g, 1) = 1.0f;
          ra.ICOD(g, 1) = 1;
        }
    Job.Phases(1).Pattern(1).Int_NRef = nref;
    Job.Phases(1).Pattern(1).Int_NObs = nref;
    // The observations: the published structure's intensities, 2 % noise.
    Anneal_Data d;
    Anneal_Phase_Input in;
    ASSERT_TRUE(Search_Data_From_Run(1, 1, d, in)) << d.message;
    float cost = 0.0f;
    ASSERT_TRUE(Anneal_Cost(1, 1, 0, in.last, in.first, 1.0f, cost, d, false, Job));
    korv::Pcg32 rng;
    rng.seed(35, 7);
    float sum = 0.0f;
    for (int r = 1; r <= nref; ++r) {
      const int g = maxr - nref + r;
      float u1 = 0.0f, u2 = 0.0f;
      do u1 = uniform(rng); while (u1 <= 0.0f);
      u2 = uniform(rng);
      const float z = std::sqrt(-2.0f * std::log(u1)) * std::cos(2.0f * static_cast<float>(kPi) * u2);
      const float I = d.refl(r).ff * (noise ? 1.0f + 0.02f * z : 1.0f);
      ra.FOBS(g, 1) = I;
      ra.SIGM(g, 1) = 0.02f * I + 1.0e-3f;
      sum += I;
    }
    Job.Phases(1).Pattern(1).SumF2 = sum;
    // The search settings (a random start, a fixed seed).
    Run_Options_Type& o = Job.Options;
    o.T_ini = 20.0f;
    o.Anneal = 0.9f;
    o.Accept = 0.01f;
    o.NumTemps = 120;
    o.NumThCyc = 2;
    o.InitConf = 0;
    for (int i = 1; i <= 8; ++i) o.Seed_Random(i) = 5;
    o.NCyclM = 25;
    o.Nsolu = 3;
    o.Num_Ref = 0;
    o.Nscalef = 1;
    o.NAlgor = 0;
    // Random starts.
    for (int i = 1; i <= kAtoms; ++i)
      for (int j = 1; j <= 3; ++j)
        if (Job.Atoms(i).Numbers(j) != 0) Job.Atoms(i).Values(j) = 0.5f;
  }

  // The found structure is the published one when, after one of the
  // normaliser's cosets (International Tables A, Table 15.2.1.4: P 6/mmm on
  // a, b, c/2, so the mirror (y, x, z) and the shift (0, 0, 1/2)), every
  // atom lies within 0.02 of an image of its site; O5 and O6 (both 6h) may
  // exchange sites.
  static float structure_distance() { return Structure_Distance(Job, kSites, true); }
};

// The search takes each reflection's extinction correction as the
// integrated-intensity refinement does (isotropic model: y = (1 + Ext1 C)^-1/2,
// C = 0.001 lambda^3 F^2 / sin 2theta), and without a model 1.
TEST_F(RunSearch, ReflectionsCarryTheirExtinctionCorrection) {
  build(false);
  const float lambda = 0.8f, ext1 = 0.3f, f2 = 400.0f;
  Job.Phases(1).Pattern(1).Lambda = lambda;
  Job.Patterns(1).Phase(1).Params.Values(Slot_Ext1) = ext1;
  const int maxr = Run_Dimensions.MaxREFLX;
  for (int r = 1; r <= nref; ++r) {
    Run_Arrays.FF(maxr - nref + r, 1) = f2;
    Run_Arrays.CORR(maxr - nref + r, 1) = 0.25f;  // whatever was there before
  }
  for (const int model : {1, 0}) {
    SCOPED_TRACE(model);
    Job.Phases(1).Ext_Model = model;
    Anneal_Data d;
    Anneal_Phase_Input in;
    ASSERT_TRUE(Search_Data_From_Run(1, 1, d, in)) << d.message;
    for (int r = 1; r <= nref; r += 7) {
      const double st = lambda * d.refl(r).s, s2t = std::sin(2.0 * std::asin(st));
      const double C = 0.001 * lambda * lambda * lambda * f2 / s2t;
      const double y = model == 1 ? 1.0 / std::sqrt(1.0 + ext1 * C) : 1.0;
      EXPECT_NEAR(d.refl(r).corr, y, 1e-5) << r;
    }
  }
}

// A phase given by its operators (Isy 1): the six of P 63 listed, the
// centre added by Cen 2, is P 63/m: at the published structure the search
// gives the intensities of the group built from its symbol.
TEST_F(RunSearch, ListedOperatorsWithTheCentreGiveTheSymbolsIntensities) {
  build(false);
  for (int i = 1; i <= kAtoms; ++i) {
    Job.Atoms(i).Values(1) = kSites[i - 1].x;
    Job.Atoms(i).Values(2) = kSites[i - 1].y;
    Job.Atoms(i).Values(3) = kSites[i - 1].z;
  }
  Refine_Phase_Type& ph = Job.Phases(1);
  const char* ops[] = {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-x,-y,z+1/2", "y,-x+y,z+1/2", "x-y,x,z+1/2"};
  korv::Array1<std::string> t(6);
  for (int i = 1; i <= 6; ++i) t(i) = ops[i - 1];
  korv::Set_SpaceGroup("P 63/m", ph.SpG, &t, 6, "FIX");
  ASSERT_FALSE(korv::Symm_Error_Flag) << korv::Symm_Error_Message;
  ph.Isy = 1;
  ph.Nsym = 6;
  ph.Cen = 2;
  Anneal_Data d;
  Anneal_Phase_Input in;
  ASSERT_TRUE(Search_Data_From_Run(1, 1, d, in)) << d.message;
  float cost = 0.0f;
  ASSERT_TRUE(Anneal_Cost(1, 1, 0, in.last, in.first, 1.0f, cost, d, false, Job));
  const int maxr = Run_Dimensions.MaxREFLX;
  for (int r = 1; r <= nref; ++r) {
    const float want = Run_Arrays.FOBS(maxr - nref + r, 1);
    EXPECT_NEAR(d.refl(r).ff, want, 1e-4f * want + 1e-4f) << r;
  }
}

// Every evaluation of the search refreshes the extinction corrections
// before the intensities, from the intensities the last evaluation left
// (the first from those the run held); not for flipping ratios, nor with
// ipow set.  The Monte Carlo search takes them from each trial's own
// intensities.  Isotropic model as above; R = 100 sum |Fobs - y F2| / sum
// Fobs with the scale 1.
TEST_F(RunSearch, EveryEvaluationRefreshesTheExtinctionCorrection) {
  const float lambda = 0.8f, ext1 = 0.3f, f2 = 400.0f;
  auto y_of = [&](double s, double f) {
    const double st = lambda * s, s2t = std::sin(2.0 * std::asin(st));
    return 1.0 / std::sqrt(1.0 + ext1 * 0.001 * lambda * lambda * lambda * f / s2t);
  };
  const struct {
    int itypd, ipow;
    bool refreshed;
  } cases[] = {{0, 0, true}, {1, 0, true}, {2, 0, false}, {0, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "itypd " << c.itypd << " ipow " << c.ipow);
    build(false);
    Job.Options.Nscalef = 0;
    Job.Phases(1).Pattern(1).Lambda = lambda;
    Job.Phases(1).Pattern(1).itypd = c.itypd;
    Job.Phases(1).Pattern(1).ipow = c.ipow;
    Job.Phases(1).Ext_Model = 1;
    Job.Patterns(1).Phase(1).Params.Values(Slot_Ext1) = ext1;
    const int maxr = Run_Dimensions.MaxREFLX;
    for (int r = 1; r <= nref; ++r) Run_Arrays.FF(maxr - nref + r, 1) = f2;
    Anneal_Data d;
    Anneal_Phase_Input in;
    ASSERT_TRUE(Search_Data_From_Run(1, 1, d, in)) << d.message;
    const float sum_obs = Job.Phases(1).Pattern(1).SumF2;
    float cost = 0.0f;
    ASSERT_TRUE(Anneal_Cost(1, 1, 0, in.last, in.first, sum_obs, cost, d, false, Job));
    for (int r = 1; r <= nref; r += 5) EXPECT_NEAR(d.refl(r).corr, y_of(d.refl(r).s, f2), 1e-5) << r;
    ASSERT_TRUE(Anneal_Cost(1, 1, 0, in.last, in.first, sum_obs, cost, d, false, Job));
    double R = 0.0;
    for (int r = 1; r <= nref; ++r) {
      const double F = d.refl(r).ff;  // the same configuration in both evaluations
      const double y = y_of(d.refl(r).s, c.refreshed ? F : f2);
      EXPECT_NEAR(d.refl(r).corr, y, 1e-5) << r;
      R += std::abs(d.refl(r).fobs - y * F);
    }
    EXPECT_NEAR(cost, 100.0 * R / sum_obs, 1e-3);
    // A Monte Carlo trial: the corrections of its own intensities.
    for (int r = 1; r <= nref; ++r) d.refl(r).corr = 0.25f;
    Monte_Carlo_RF2(Job, 1, 1, 0, in.first, in.last, false, 0.0f, d);
    for (int r = 1; r <= nref; r += 5) EXPECT_NEAR(d.refl(r).corr, y_of(d.refl(r).s, d.refl(r).ff), 1e-5) << r;
  }
}

TEST_F(RunSearch, FluorapatiteFromRandomPositions) {
  build(true);
  const Run_Stages stages = Refinement_Run_Stages();
  stages.Simulated_Annealing(1, Job.Options.Nre);
  EXPECT_LT(structure_distance(), 0.02f);
  // The published structure's own R on these intensities is about the
  // noise (2 %); the search's best is no worse than a few times that.
  EXPECT_LT(Job.Patterns(1).Phase(1).R_Bragg, 5.0f);
  const std::string code(korv::trimmed(Control_File_Code));
  EXPECT_TRUE(std::filesystem::exists(code + ".anl"));
  EXPECT_TRUE(std::filesystem::exists(code + ".so1"));
  EXPECT_EQ(Job.Options.Num_Ref, nref);
}

// A Cry 3 job in the window, with Ls2 4: the search's poll comes after
// every temperature and shows the search's own points (one per observation,
// sin(theta)/lambda within the 0.45 of the data), drawn at every
// temperature.  Without Ls2 4 no poll.
TEST_F(RunSearch, WindowPlotsTheSearchAtEveryTemperature) {
  build(false);
  Job.Patterns(1).Ls2 = 4;
  Job.Options.NumTemps = 12;
  Job.Options.NCyclM = 4;
  const Job_Model_Type start = Job;
  for (int u : {7, 8}) korv::io::close_unit(u);
  const std::filesystem::path here = std::filesystem::current_path();
  const std::string saved_home = korv::os::get_environment("HOME");
  std::filesystem::create_directories(dir / "home");
  korv::os::set_environment("HOME", (dir / "home").string());
  std::filesystem::current_path(dir);
  std::ofstream(dir / "fap.pcr") << "COMM search\n";
  std::ofstream(dir / "fap.dat") << "1\n";
  korv::set_text(Control_File_Code, "");

  Run_Stages s = Refinement_Run_Stages();
  s.Read_Control_File = [&](std::optional<int>) { Job = start; };
  s.Run_Setup = [] {};
  s.Final_Output = [](int) {};
  std::vector<std::string> events;
  int polls = 0;
  bool in_poll = false;
  Search_Step_Poll = [&](int NT, const Anneal_Data& d) {
    ++polls;
    events.push_back("poll");
    in_poll = true;
    Show_Search_Points(NT, d);
    in_poll = false;
  };
  Plot_Source = [] { return Search_Or_Job_Plot(nullptr); };
  struct Drawn {
    size_t points;
    float lower, upper;
  };
  std::vector<Drawn> drawn;
  Plot_Drawer = [&](const Plot_Picture& p) {
    const Plot_Pattern* shown = Search_Or_Job_Plot(nullptr);
    ASSERT_NE(shown, nullptr);
    drawn.push_back({p.obs_x.size(), shown->Lower, shown->Upper});
    events.push_back(in_poll ? "poll draw" : "draw");
  };
  korv::gui::init_gui(korv::gui::recording_backend("close\n"));
  const int status = Main_Window_Program({"fap"}, s, [](const std::vector<std::string>&) {
    korv::os::ProcessResult r;
    return r;
  });
  korv::gui::finish_gui();
  std::filesystem::current_path(here);
  korv::os::set_environment("HOME", saved_home);
  Plot_Drawer = nullptr;
  Plot_Source = nullptr;

  EXPECT_EQ(status, 0);
  ASSERT_GE(polls, 2);
  ASSERT_GE(drawn.size(), 2u);
  // Every temperature draws within its poll; nothing is drawn besides.
  EXPECT_EQ(std::count(events.begin(), events.end(), "poll draw"), polls);
  EXPECT_EQ(std::count(events.begin(), events.end(), "draw"), 0);
  EXPECT_EQ(drawn.size(), static_cast<size_t>(polls));
  for (const Drawn& d : drawn) {
    EXPECT_EQ(d.points, static_cast<size_t>(nref));
    EXPECT_GT(d.lower, 0.0f);
    EXPECT_LE(d.upper, 0.45f + 1.0e-5f);
    EXPECT_LT(d.lower, d.upper);
  }

  // Without Ls2 4 the search never polls.
  Clear_Search_Plot();
  polls = 0;
  Job = start;
  Job.Patterns(1).Ls2 = 0;
  for (int u : {7, 8}) korv::io::open_unit_memory(u);
  korv::set_text(Control_File_Code, (dir / "fap").string());
  Refinement_Run_Stages().Simulated_Annealing(1, Job.Options.Nre);
  EXPECT_EQ(polls, 0);
  Search_Step_Poll = nullptr;
}

// Two runs of one seed write the same logs and solution file; the steps of
// the search go back into the limits lines.
TEST_F(RunSearch, SameSeedSameLogs) {
  build(true);
  Job.Options.NumTemps = 4;
  const Job_Model_Type start = Job;
  const Run_Stages stages = Refinement_Run_Stages();
  stages.Simulated_Annealing(1, Job.Options.Nre);
  const std::string code(korv::trimmed(Control_File_Code));
  const std::string anl = file_text(code + ".anl"), cfg = file_text(code + ".cfg"), so1 = file_text(code + ".so1");
  EXPECT_FALSE(anl.empty());
  bool moved = false;
  for (const auto& l : Job.Options.Limits) moved = moved || l.Step != 0.1f;
  EXPECT_TRUE(moved);
  Job = start;
  stages.Simulated_Annealing(1, Job.Options.Nre);
  EXPECT_EQ(file_text(code + ".anl"), anl);
  EXPECT_EQ(file_text(code + ".cfg"), cfg);
  EXPECT_FALSE(so1.empty());
  EXPECT_EQ(file_text(code + ".so1"), so1);
}

// With Ls2 4 or 5 every cycle rewrites simann.lvs in the working
// directory with the viewer file of the searched phase (replaced, not
// added to), wherever the control file stands.
TEST_F(RunSearch, CycleViewerFileInTheWorkingDirectory) {
  for (const int ls2 : {4, 5}) {
    SCOPED_TRACE(ls2);
    build(true);
    Job.Options.NumTemps = 2;
    Job.Patterns(1).Ls2 = ls2;
    const std::filesystem::path work = dir / "work";
    std::filesystem::create_directories(work);
    std::filesystem::remove(dir / "simann.lvs");
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(work);
    const Run_Stages stages = Refinement_Run_Stages();
    stages.Simulated_Annealing(1, Job.Options.Nre);
    std::filesystem::current_path(home);
    EXPECT_FALSE(std::filesystem::exists(dir / "simann.lvs"));
    const std::string lvs = file_text((work / "simann.lvs").string());
    // One viewer file: a single title line and one atom line per atom.
    size_t titles = 0, atoms = 0;
    std::istringstream in(lvs);
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("!Title:", 0) == 0) ++titles;
      if (l.rfind("ATOM ", 0) == 0) ++atoms;
    }
    EXPECT_EQ(titles, 1u) << lvs;
    EXPECT_EQ(atoms, static_cast<size_t>(kAtoms)) << lvs.substr(0, 400);
    std::filesystem::remove_all(work);
  }
}

// The cost of a phase type without a search kernel of its own goes through
// the run's kernels: the nuclear reflections of a Jbt 10 phase (crystal and
// magnetic, no magnetic symmetry given) are computed by the crystal kernel, whose intensities must agree with the search's own
// block kernel (R about 0 at the published structure, and one R for both
// when O7 is moved).
TEST_F(RunSearch, OtherPhaseTypesUseTheRunKernels) {
  build(false);
  for (int i = 1; i <= kAtoms; ++i)
    for (int j = 1; j <= 3; ++j) Job.Atoms(i).Values(j) = (&kSites[i - 1].x)[j - 1];
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Nsym = ph.SpG.Num_Ops;
  ph.Cen = ph.SpG.Centric_Code > 0 ? ph.SpG.Centric_Code : 1;
  ph.Sym_Factor = static_cast<float>(ph.Cen);
  ph.Sym_Factor_Sq = ph.Cen * ph.Cen;
  auto cost_of = [&](int jbt) {
    Job.Phases(1).Jbt = jbt;
    Prepare_Kernel_Phases();
    Anneal_Data d;
    Anneal_Phase_Input in;
    EXPECT_TRUE(Search_Data_From_Run(1, 1, d, in)) << d.message;
    EXPECT_EQ(static_cast<bool>(d.kernel), jbt != 0);
    d.rescale = true;
    float c = -1.0f;
    EXPECT_TRUE(Anneal_Cost(1, 1, 0, in.last, in.first, in.sum_obs_all, c, d, false, Job)) << d.message;
    return c;
  };
  const float own = cost_of(0), run = cost_of(10);
  EXPECT_LT(own, 1.0e-3f);
  EXPECT_LT(run, 1.0e-2f);
  Job.Atoms(7).Values(1) += 0.05f;
  const float own2 = cost_of(0), run2 = cost_of(10);
  EXPECT_GT(own2, 1.0f);
  EXPECT_NEAR(run2, own2, 0.01f * own2);
}

// The Monte Carlo stage (Cry 2): O7's x and y drawn at random, everything
// else at the published values; the best of 4000 configurations lies at the
// published O7 and becomes solution 1 in the model and in fap.so1.  No
// configuration to try stops the run.
TEST_F(RunSearch, MonteCarloStageFindsO7) {
  build(false);
  Job.Options.Cry = 2;
  for (int i = 1; i <= kAtoms; ++i)
    for (int j = 1; j <= 3; ++j) Job.Atoms(i).Values(j) = (&kSites[i - 1].x)[j - 1];
  std::vector<Parameter_Limit_Type> limits;
  for (const auto& l : Job.Options.Limits)
    if (l.Number == 10 || l.Number == 11) limits.push_back(l);
  Job.Options.Limits = limits;
  Job.Options.Nre = 2;
  Job.Options.NCyclM = 4000;
  Job.Options.Nsolu = 3;
  Job.Atoms(7).Values(1) = Job.Atoms(7).Values(2) = 0.9f;
  const Job_Model_Type start = Job;
  const Run_Stages stages = Refinement_Run_Stages();
  stages.Monte_Carlo_Search(1);
  EXPECT_LT(structure_distance(), 0.02f);
  const std::string code(korv::trimmed(Control_File_Code));
  EXPECT_TRUE(std::filesystem::exists(code + ".so1"));
  EXPECT_TRUE(std::filesystem::exists(code + ".so3"));
  // Num_Ref 0 searched all the observations and says so in the job.
  EXPECT_EQ(Job.Options.Num_Ref, nref);
  Job = start;
  Job.Options.NCyclM = 0;
  EXPECT_THROW(stages.Monte_Carlo_Search(1), Run_Abort);
}

// A pattern in which no phase has Irf 4: nothing is searched, the logs hold
// their opening lines only, the limits keep their steps, and the solution
// step still runs: it writes no solution but gives a phase of Jbt 2 (profile
// matching with atoms) its intensities from structure factors (Irf 2).
TEST_F(RunSearch, NoPhaseToSearchStillEndsWithTheSolutionStep) {
  build(false);
  Job.Phases(1).Jbt = 2;
  Job.Patterns(1).Phase(1).Irf = 0;
  const Run_Stages stages = Refinement_Run_Stages();
  stages.Simulated_Annealing(1, Job.Options.Nre);
  EXPECT_EQ(Job.Patterns(1).Phase(1).Irf, 2);
  for (const Parameter_Limit_Type& l : Job.Options.Limits) EXPECT_FLOAT_EQ(l.Step, 0.1f);
  const std::string code(korv::trimmed(Control_File_Code));
  EXPECT_FALSE(std::filesystem::exists(code + ".so1"));
  for (const char* e : {".anl", ".cfg"})
    EXPECT_EQ(file_text(code + e), "! Simulated Anneling Run from Pravelin 2000\n") << e;
  // The Monte Carlo stage (Cry 2) in the same way.
  Job.Options.Cry = 2;
  Job.Patterns(1).Phase(1).Irf = 0;
  stages.Monte_Carlo_Search(1);
  EXPECT_EQ(Job.Patterns(1).Phase(1).Irf, 2);
  EXPECT_FALSE(std::filesystem::exists(code + ".so1"));
}

// Seed 0 takes a seed from the clock, without a line of its own in the
// listing; any other seed is used.
TEST_F(RunSearch, SeedZeroIsTakenFromTheClock) {
  build(false);
  EXPECT_EQ(Anneal_Settings_From_Run(1).Seed, 5u);
  for (int i = 1; i <= 8; ++i) Job.Options.Seed_Random(i) = 0;
  const std::string before = korv::io::memory_contents(7);
  const Anneal_Settings s = Anneal_Settings_From_Run(1);
  EXPECT_NE(s.Seed, 0u);
  EXPECT_EQ(korv::io::memory_contents(7), before);
}

// The steps of the limits lines are those the set-up leaves in the run's
// limit arrays, in the unit of the limits: a rigid-body angle's limits and
// step in radians (5 degrees = 0.0872665 rad, -90 .. 90 degrees =
// -1.5707963 .. 1.5707963), the other lines' as given.  The step the search
// ends with goes back to its line in the control file's degrees: with no
// temperature run, the 5 degrees given.
TEST_F(RunSearch, SearchStepsInTheUnitOfTheRunsLimits) {
  build(false);
  struct Reset {
    ~Reset() { Setup_State = Setup_State_Type{}; }
  } reset;
  Refined_Param_Type& par = Run_Arrays.Param;
  constexpr double rad = kPi / 180.0;
  Job.Options.Limits[0].Step = 5.0f;
  par.VLIM1(1) = static_cast<float>(-90.0 * rad);
  par.VLIM2(1) = static_cast<float>(90.0 * rad);
  par.DVX(1) = static_cast<float>(5.0 * rad);
  for (int i = 2; i <= kParams; ++i) par.DVX(i) = 0.1f;
  Setup_State.SA_Limit_In_Radians.assign(static_cast<size_t>(kParams), 0);
  Setup_State.SA_Limit_In_Radians[0] = 1;
  const std::vector<Search_Parameter> params = Search_Parameters_From_Run();
  ASSERT_EQ(params.size(), static_cast<size_t>(kParams));
  struct Case {
    size_t j;
    float step, lo, hi;
  };
  const Case cases[] = {{0, 0.0872665f, -1.5707963f, 1.5707963f},
                        {1, 0.1f, 0.0f, 1.0f},
                        {static_cast<size_t>(kParams - 1), 0.1f, 0.0f, 1.0f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(params[c.j].step, c.step, 1e-6f) << c.j;
    EXPECT_NEAR(params[c.j].lo, c.lo, 1e-6f) << c.j;
    EXPECT_NEAR(params[c.j].hi, c.hi, 1e-6f) << c.j;
  }
  Job.Options.NumTemps = 0;
  Job.Options.NAlgor = 1;
  Refinement_Simulated_Annealing(1, kParams);
  EXPECT_NEAR(Job.Options.Limits[0].Step, 5.0f, 1e-5f);
  for (size_t j = 1; j < Job.Options.Limits.size(); ++j) EXPECT_NEAR(Job.Options.Limits[j].Step, 0.1f, 1e-7f) << j;
}

// The switch line of the control file lists the coefficients the search
// may flip; none without it, and no more than the line holds.
TEST_F(RunSearch, RealImaginarySwitchesComeFromTheRunOptions) {
  build(false);
  EXPECT_TRUE(Anneal_Settings_From_Run(1).Real_Imag_List.empty());
  Job.Options.Var_Real_Imag = 3;
  Job.Options.Real_Imag_Switch(1) = 2;
  Job.Options.Real_Imag_Switch(2) = 5;
  Job.Options.Real_Imag_Switch(3) = 7;
  Job.Options.Real_Imag_Switch(4) = 9;
  EXPECT_EQ(Anneal_Settings_From_Run(1).Real_Imag_List, (std::vector<int>{2, 5, 7}));
  Job.Options.Var_Real_Imag = -1;
  EXPECT_TRUE(Anneal_Settings_From_Run(1).Real_Imag_List.empty());
}

// A phase without observations stops the run with its message.
TEST_F(RunSearch, PhaseWithoutObservationsStopsTheRun) {
  build(false);
  Job.Phases(1).Pattern(1).Int_NRef = 0;
  const Run_Stages stages = Refinement_Run_Stages();
  EXPECT_THROW(stages.Simulated_Annealing(1, Job.Options.Nre), Run_Abort);
}

// A reflection naming a propagation vector the phase has not is refused
// with its indices; one of the phase's vectors is taken.
TEST_F(RunSearch, ReflectionOfAnAbsentPropagationVectorIsRefused) {
  build(false);
  const int g = Run_Dimensions.MaxREFLX - 4;  // file reflection 5
  const Reflection_Code_Parts c = Unpack_Reflection_Code(Run_Arrays.IREFS(g, 1));
  Anneal_Data d;
  Anneal_Phase_Input in;
  for (int v : {1, -1}) {
    Run_Arrays.IHKL(g, 1) = v;
    EXPECT_FALSE(Search_Data_From_Run(1, 1, d, in)) << v;
    EXPECT_NE(d.message.find("Reflection " + std::to_string(c.h) + " " + std::to_string(c.k) + " " + std::to_string(c.l) +
                             " of phase 1 names propagation vector " + std::to_string(v)),
              std::string::npos)
        << d.message;
  }
  EXPECT_THROW(Refinement_Run_Stages().Simulated_Annealing(1, Job.Options.Nre), Run_Abort);
  Job.Phases(1).Nvk = 1;
  Job.Phases(1).Kvec_Values(1, 3) = 0.5f;
  Run_Arrays.IHKL(g, 1) = 1;
  ASSERT_TRUE(Search_Data_From_Run(1, 1, d, in)) << d.message;
  const Search_Reflection& rf = d.refl(in.last - 4);
  EXPECT_EQ(rf.nvk, 1);
  // s of (h, k, l + 1/2) in the hexagonal cell.
  const float A = 4.0f / (3.0f * kA * kA), l = static_cast<float>(c.l) + 0.5f;
  EXPECT_NEAR(rf.s * rf.s, 0.25f * (A * static_cast<float>(c.h * c.h + c.k * c.k + c.h * c.k) + l * l / (kC * kC)), 1e-6f);
}

// The searches keep their observations, plot points and term table in
// records of their own: the pattern's point arrays (Y, YC, TXV, BK, VAR,
// the point count) stand as they were, after annealing and Monte Carlo.
TEST_F(RunSearch, SearchesLeaveThePatternsPointArraysAlone) {
  build(true);
  Job.Options.NumTemps = 3;
  Job.Options.NCyclM = 3;
  Job.Patterns(1).Ls2 = 4;
  Run_Arrays_Type& ra = Run_Arrays;
  std::vector<korv::Array2<float>*> arrays = {&ra.Y, &ra.YC, &ra.TXV, &ra.BK, &ra.VAR};
  float v = 0.5f;
  for (korv::Array2<float>* a : arrays)
    for (int j = 1; j <= a->extent(2); ++j)
      for (int i = 1; i <= a->extent(1); ++i) (*a)(i, j) = (v += 0.25f);
  Job.Patterns(1).NPTS = 1234;
  std::vector<korv::Array2<float>> before;
  for (korv::Array2<float>* a : arrays) before.push_back(*a);
  const Run_Stages stages = Refinement_Run_Stages();
  stages.Simulated_Annealing(1, Job.Options.Nre);
  Job.Options.NCyclM = 50;
  stages.Monte_Carlo_Search(1);
  const char* names[] = {"Y", "YC", "TXV", "BK", "VAR"};
  for (size_t k = 0; k < arrays.size(); ++k) EXPECT_TRUE(*arrays[k] == before[k]) << names[k];
  EXPECT_EQ(Job.Patterns(1).NPTS, 1234);
}

// The chi-square divisor takes the refined atom parameters of the phase as
// the set-up of a refinement run counts them: none in a search run, whose
// set-up does not count them, whatever the job refines.
TEST_F(RunSearch, ChiSquareDivisorTakesTheSetUpsCount) {
  build(false);
  Run_Arrays.Param.N_Refined = kParams;
  Anneal_Data d;
  Anneal_Phase_Input in;
  for (const int count : {0, 7}) {
    Setup_State.Refined_Atom_Param_Count[1] = count;
    ASSERT_TRUE(Search_Data_From_Run(1, 1, d, in)) << d.message;
    EXPECT_EQ(d.refined_atom_params, count);
  }
  Setup_State.Refined_Atom_Param_Count[1] = 0;
}

// The chi-square cost of weighting scheme 3 takes the pattern's w1..w6:
// v = sigma^2 + w4 + w5 s + (w1 P)^2 + w2 P, P = w6 Yobs + (1 - w6) Ycalc,
// times q = exp(w3 s^2) (w3 > 0), 1 - exp(w3 s^2) (w3 < 0) or 1, summed by
// hand over the reflections and divided by their count.
TEST_F(RunSearch, WeightingSchemeThreeTakesThePatternsCoefficients) {
  build(true);
  Job.Options.Accept_Negative = true;
  Job.Patterns(1).Iwg = 3;
  struct Case {
    float w[6];
  };
  const Case cases[] = {
      {{0.05f, 0.3f, 0.0f, 2.0f, 5.0f, 0.25f}},
      {{0.1f, 0.0f, 0.8f, 0.5f, 0.0f, 1.0f}},
      {{0.0f, 1.5f, -0.5f, 0.0f, 20.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    for (int i = 1; i <= 6; ++i) Job.Patterns(1).WGHT.Par(i) = c.w[i - 1];
    Anneal_Data d;
    Anneal_Phase_Input in;
    ASSERT_TRUE(Search_Data_From_Run(1, 1, d, in)) << d.message;
    d.rescale = false;
    float cost = -1.0f;
    ASSERT_TRUE(Anneal_Cost(1, 1, 0, in.last, in.first, in.sum_obs_all, cost, d, false, Job)) << d.message;
    const double w1 = c.w[0], w2 = c.w[1], w3 = c.w[2], w4 = c.w[3], w5 = c.w[4], w6 = c.w[5];
    double sum = 0.0;
    for (int r = in.first; r <= in.last; ++r) {
      const Search_Reflection& rf = d.refl(r);
      const double yo = rf.fobs, yc = static_cast<double>(rf.corr) * rf.ff, s = rf.s;
      const double P = w6 * yo + (1.0 - w6) * yc;
      const double v = static_cast<double>(rf.sigma) * rf.sigma + w4 + w5 * s + (w1 * P) * (w1 * P) + w2 * P;
      const double q = w3 > 1.0e-4 ? std::exp(w3 * s * s) : w3 < -1.0e-4 ? 1.0 - std::exp(w3 * s * s) : 1.0;
      sum += q * (yo - yc) * (yo - yc) / v;
    }
    const double want = sum / nref;
    EXPECT_NEAR(cost, want, 1.0e-4 * want) << "w1 " << w1 << " w3 " << w3;
  }
}

// A .spr file of the fluorapatite reflections as a powder pattern would
// give it: file reflection m (slot MaxREFLX - m + 1) grouped into points of
// 1, 2 and 3 reflections with unequal contributions, each point's observed
// value the contributions times the reflections' intensities.  Returns the
// path; clusters[i] holds the reflections and weights of point i.
struct Spr_Point_By_Hand {
  int n1, n2;
  std::vector<float> w;
  float yobs;
};
std::string write_spr(const std::filesystem::path& dir, int nref, int declared, std::vector<Spr_Point_By_Hand>& pts) {
  const std::vector<std::vector<float>> weights = {{0.7f}, {0.3f, 0.9f}, {0.2f, 0.5f, 1.1f}};
  const int maxr = Run_Dimensions.MaxREFLX;
  pts.clear();
  for (int m = 1, k = 0; m <= nref; ++k) {
    const std::vector<float>& w = weights[static_cast<size_t>(k % 3)];
    const int c = std::min(static_cast<int>(w.size()), nref - m + 1);
    Spr_Point_By_Hand p{m, m + c - 1, std::vector<float>(w.begin(), w.begin() + c), 0.0f};
    for (int i = 0; i < c; ++i) p.yobs += p.w[static_cast<size_t>(i)] * Run_Arrays.FOBS(maxr - (m + i) + 1, 1);
    pts.push_back(p);
    m += c;
  }
  const std::string path = (dir / "fap_points.spr").string();
  std::ofstream f(path);
  f << "! Npoi  Neff x-unit\n" << pts.size() << " " << declared << " 0\n! points\n! contributions\n";
  char b[256];
  for (size_t i = 0; i < pts.size(); ++i) {
    const Spr_Point_By_Hand& p = pts[i];
    std::snprintf(b, sizeof b, "%6zu %6d %6d %6d %.7g %.7g %.7g %.7g %.7g\n", i + 1, 0, p.n1, p.n2, p.yobs,
                  1.0 + 0.01 * p.yobs, 0.0, 5.0 + static_cast<double>(i), 10.0 + 0.5 * static_cast<double>(i));
    f << b;
    f << std::string(24, ' ');
    for (float w : p.w) {
      std::snprintf(b, sizeof b, "%12.4f", static_cast<double>(w));
      f << b;
    }
    f << "\n";
  }
  return path;
}

bool read_spr(const std::string& path) {
  korv::set_text(Job.Patterns(1).Pcr.Spr_File_Name, path);
  korv::FindFMT_Error_Code = 0;
  Read_SPR_File(1);
  return korv::FindFMT_Error_Code == 0;
}

// With Ipr -2 the search's observations are the points of the .spr file:
// at the published structure each point's value comes back from its
// reflections (R about 0), and a point's calculated value is its
// contributions times the intensities of reflections NRef1, NRef1 + 1, ...
TEST_F(RunSearch, SprPointsBecomeTheClustersOfTheirReflections) {
  build(false);
  for (int i = 1; i <= kAtoms; ++i)
    for (int j = 1; j <= 3; ++j) Job.Atoms(i).Values(j) = (&kSites[i - 1].x)[j - 1];
  std::vector<Spr_Point_By_Hand> pts;
  ASSERT_TRUE(read_spr(write_spr(dir, nref, nref, pts)));
  ASSERT_EQ(Job.Spr.Spr_Points, static_cast<int>(pts.size()));
  Job.Patterns(1).Ipr = -2;
  Anneal_Data d;
  Anneal_Phase_Input in;
  ASSERT_TRUE(Search_Data_From_Run(1, 1, d, in)) << d.message;
  ASSERT_TRUE(d.use_clusters);
  ASSERT_EQ(d.clusters.size(), pts.size());
  d.rescale = false;
  float cost = -1.0f;
  ASSERT_TRUE(Anneal_Cost(1, 1, 0, in.last, in.first, in.sum_obs_all, cost, d, false, Job)) << d.message;
  EXPECT_LT(cost, 1.0e-3f);
  const int maxr = Run_Dimensions.MaxREFLX;
  for (size_t k : {size_t{0}, size_t{1}, size_t{2}, pts.size() - 1}) {
    const Spr_Point_By_Hand& p = pts[k];
    float want = 0.0f;
    for (int i = 0; i <= p.n2 - p.n1; ++i) want += p.w[static_cast<size_t>(i)] * Run_Arrays.FOBS(maxr - (p.n1 + i) + 1, 1);
    EXPECT_NEAR(d.clusters[k].ycalc, want, 1.0e-5f * want) << "point " << k + 1;
    EXPECT_FLOAT_EQ(d.clusters[k].abscissa, 10.0f + 0.5f * static_cast<float>(k));
    EXPECT_FLOAT_EQ(d.clusters[k].backg, 5.0f + static_cast<float>(k));
  }
  // Without Ipr -1 or -2 the reflections' own observations are used.
  Job.Patterns(1).Ipr = 0;
  ASSERT_TRUE(Search_Data_From_Run(1, 1, d, in)) << d.message;
  EXPECT_FALSE(d.use_clusters);
}

// The points of a .spr file under weighting scheme 3: v = w4 + variance +
// (w1 P)^2 + w2 P, P = w6 Yobs + (1 - w6) Ycalc, without the w5 term and
// the factor q, summed by hand and divided by the points less Nre.
TEST_F(RunSearch, SprPointsTakeTheWeightingCoefficients) {
  build(false);
  std::vector<Spr_Point_By_Hand> pts;
  ASSERT_TRUE(read_spr(write_spr(dir, nref, nref, pts)));
  Job.Patterns(1).Ipr = -2;
  Job.Patterns(1).Iwg = 3;
  Job.Options.Accept_Negative = true;
  const float w[6] = {0.05f, 0.3f, 0.8f, 2.0f, 5.0f, 0.25f};
  for (int i = 1; i <= 6; ++i) Job.Patterns(1).WGHT.Par(i) = w[i - 1];
  Anneal_Data d;
  Anneal_Phase_Input in;
  ASSERT_TRUE(Search_Data_From_Run(1, 1, d, in)) << d.message;
  ASSERT_TRUE(d.use_clusters);
  d.rescale = false;
  float cost = -1.0f;
  ASSERT_TRUE(Anneal_Cost(1, 1, 0, in.last, in.first, in.sum_obs_all, cost, d, false, Job)) << d.message;
  double sum = 0.0;
  for (const Search_Cluster& c : d.clusters) {
    const double yo = c.yobs, yc = c.ycalc;
    const double P = w[5] * yo + (1.0 - w[5]) * yc;
    const double v = w[3] + static_cast<double>(c.variance) + (w[0] * P) * (w[0] * P) + w[1] * P;
    sum += (yo - yc) * (yo - yc) / v;
  }
  const double want = sum / (static_cast<double>(d.clusters.size()) - Job.Options.Nre);
  EXPECT_GT(want, 0.0);
  EXPECT_NEAR(cost, want, 1.0e-4 * want);
}

// A search stage on a pattern with Ipr -2 ends its listing with the profile
// of the best configuration, one row per point of the .spr file.
TEST_F(RunSearch, SprSearchListsTheBestProfile) {
  build(true);
  Job.Options.NumTemps = 3;
  Job.Options.NCyclM = 3;
  std::vector<Spr_Point_By_Hand> pts;
  ASSERT_TRUE(read_spr(write_spr(dir, nref, nref, pts)));
  Job.Patterns(1).Ipr = -2;
  const Run_Stages stages = Refinement_Run_Stages();
  stages.Simulated_Annealing(1, Job.Options.Nre);
  std::vector<std::string> lines;
  std::istringstream out(korv::io::memory_contents(7));
  for (std::string l; std::getline(out, l);) lines.push_back(l);
  const std::string title = "--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED ANNEALING ---";
  const auto at = std::find(lines.begin(), lines.end(), title);
  ASSERT_NE(at, lines.end());
  ASSERT_GE(lines.end() - at, 4 + static_cast<long>(pts.size()));
  for (size_t k = 0; k < pts.size(); ++k) {
    float x = 0.0f, yo = 0.0f, yc = 0.0f, bg = 0.0f;
    std::istringstream row(at[static_cast<long>(4 + k)]);
    ASSERT_TRUE(row >> x >> yo >> yc >> bg) << at[static_cast<long>(4 + k)];
    EXPECT_NEAR(x, 10.0f + 0.5f * static_cast<float>(k), 1e-4f);
    EXPECT_NEAR(bg, 5.0f + static_cast<float>(k), 1e-4f);
    EXPECT_NEAR(yo, pts[k].yobs + bg, 1e-5f * yo + 1e-4f);
  }
}

// Points whose reflections or contributions do not fit the phase are
// refused with the point's number, and the stage stops.
TEST_F(RunSearch, SprPointsOutsideThePhaseAreRefused) {
  build(false);
  std::vector<Spr_Point_By_Hand> pts;
  // One reflection more than the phase has: the last point reaches past it.
  const std::string path = write_spr(dir, nref + 1, nref + 1, pts);
  ASSERT_TRUE(read_spr(path));
  Job.Patterns(1).Ipr = -2;
  const Spr_Profile_Type good_past = Job.Spr;
  struct Case {
    const char* what;
    std::function<void(Spr_Profile_Type&)> spoil;
    std::string expect;
  };
  const std::string last = std::to_string(pts.size());
  const std::vector<Case> cases = {
      {"past the phase", [](Spr_Profile_Type&) {}, "Profile point " + last + " of the .spr file: reflections"},
      {"contributions past the ones read",
       [](Spr_Profile_Type& s) { s.Points[0].Contrib_Offset = static_cast<long>(s.jLPC_x_Omega.size()); },
       "Profile point 1 of the .spr file: its contributions"},
      {"count against NRef1..NRef2", [](Spr_Profile_Type& s) { s.Points[1].N_Contrib = 5; },
       "Profile point 2 of the .spr file: its reflection count"},
      {"before the phase's first slot",
       [](Spr_Profile_Type& s) { s.Points[0].Top_Index_Last = s.Points[0].Top_Index_First = 1; },
       "Profile point 1 of the .spr file: reflections"},
      {"no observed intensity", [](Spr_Profile_Type& s) { s.Spr_Sum_Yobs = 0.0f; },
       "The points of the .spr file hold no observed intensity"}};
  for (const Case& c : cases) {
    Job.Spr = good_past;
    if (std::string(c.what) != "past the phase") {
      // Every point within the phase but the spoilt one.
      Job.Spr.Points.pop_back();
      Job.Spr.Spr_Points = static_cast<int>(Job.Spr.Points.size());
    }
    c.spoil(Job.Spr);
    Anneal_Data d;
    Anneal_Phase_Input in;
    EXPECT_FALSE(Search_Data_From_Run(1, 1, d, in)) << c.what;
    EXPECT_NE(d.message.find(c.expect), std::string::npos) << c.what << ": " << d.message;
    EXPECT_TRUE(d.clusters.empty()) << c.what;
  }
  Job.Spr = good_past;
  const Run_Stages stages = Refinement_Run_Stages();
  EXPECT_THROW(stages.Simulated_Annealing(1, Job.Options.Nre), Run_Abort);
}

}  // namespace refine_run_search_test

}  // namespace refine
