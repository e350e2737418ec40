// Runs of the program from job files: structures found again from random
// starts (rutile; fluorapatite), repeated runs, several configurations, the
// resolution cut and the error ends.  The observations are |F| of the
// published structures, computed here by a direct double-precision sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_structure_files.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"
#include "korv_text.h"
#include "thermopt_general_cost.h"
#include "thermopt_observations.h"
#include "thermopt_program.h"
#include "thermopt_test_structures.h"

#ifndef APATITE_TEMPERS
#define APATITE_TEMPERS "5.0 0.90 60"
#define APATITE_ALGOR "0 4 60 5 0.001"
#endif

namespace thermopt_program_test {

namespace fs = std::filesystem;
using namespace korv;
using namespace thermopt::test_structures;

fs::path Scratch() {
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::path d = fs::temp_directory_path() / ("thermopt_program_test_" + std::to_string(::getpid())) / name;
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// The program waits for Enter at its end: give it one.
int Run_Job(const std::string& code) {
  io::open_unit_text(5, "\n\n");
  const int s = thermopt::Run_Thermopt({code});
  io::close_unit(5);
  return s;
}

// Rutile TiO2, P4_2/mnm: a = 4.5937, c = 2.9587 A, Ti 2a, O 4f (x, x, 0),
// x = 0.30478 (Burdett, Hughbanks, Miller, Richardson & Smith, J. Am. Chem.
// Soc. 109 (1987) 3639).
constexpr double rutile_a = 4.5937, rutile_c = 2.9587, rutile_x = 0.30478;
std::vector<Cell_Atom> Rutile_Cell(double x) {
  return {{"Ti", 0, 0, 0, 0.4},         {"Ti", 0.5, 0.5, 0.5, 0.4},       {"O", x, x, 0, 0.5},
          {"O", -x, -x, 0, 0.5},        {"O", 0.5 + x, 0.5 - x, 0.5, 0.5}, {"O", 0.5 - x, 0.5 + x, 0.5, 0.5}};
}

std::string Rutile_Job(const fs::path& dir, const std::string& costs, int seed, int nconf, const std::string& extra = "") {
  std::ostringstream j;
  j << "TITLE Rutile TiO2\n"
       "CELL 4.5937 4.5937 2.9587 90 90 90\n"
       "SPGR P 42/m n m\n"
       "ATOM Ti1 Ti 0.0 0.0 0.0 0.4 0.125 0.0 4.0\n"
       "ATOM O1  O  0.1 0.1 0.0 0.5 0.25 0.0 -2.0\n"
       "vary xyz O1 0.0 0.5 0.05 0\n"
    << costs << "\n"
    << "radi x-rays\nwave 1.540562\n"
    << "HKL-OBS " << (dir / "rutile.hkl").string() << "\n"
       "SIM_ANN\n"
       "CostNam  rutile\n"
       "TemParM  2.0 0.85 25\n"
       "Algor_T  0 "
    << nconf << " 40 4 0.01\n"
    << "SeedVal  " << seed << "\n"
    << "InitCon  RAN\n"
    << extra;
  return j.str();
}

// The written job's O1 x, read back through the library's keyword reader.
double Read_Back_X(const fs::path& klf, const std::string& label) {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Read_Structure_File(klf.string(), cell, spg, atoms, "klf");
  EXPECT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  for (int i = 1; i <= atoms.natoms; ++i)
    if (trimmed(atoms.atom(i).label) == label) return atoms.atom(i).x(1);
  ADD_FAILURE() << "no atom " << label << " in " << klf;
  return 0;
}

// The value printed after "Final Cost:" on the line of term `tag`.
double Final_Cost(const fs::path& out, const std::string& tag) {
  for (const std::string& l : test::read_lines(out.string()))
    if (l.find(tag) != std::string::npos && l.find("Final Cost:") != std::string::npos)
      return std::stod(l.substr(l.find("Final Cost:") + 11));
  ADD_FAILURE() << "no final cost " << tag << " in " << out;
  return 1e9;
}

// O of rutile is at x or -x (the orbit), so the error is the smaller one,
// along (1,1,0): |dx| a sqrt 2.
double Rutile_Error(double x) {
  double d = std::fabs(x - rutile_x);
  d = std::min(d, std::fabs(1 - x - rutile_x));
  d = std::min(d, std::fabs(-x - rutile_x));
  return d * rutile_a * std::sqrt(2.0);
}

TEST(ThermoptProgram, RutileFoundAgainFromRandomStarts) {
  const fs::path d = Scratch();
  Write_Hkl(d / "rutile.hkl", {rutile_a, rutile_a, rutile_c, 90, 90, 90}, Rutile_Cell(rutile_x), 0.5, false);
  for (int seed : {11, 4242}) {
    test::write_file((d / "rutile.klf").string(), Rutile_Job(d, "opti fobs-fcal 1.0", seed, 1));
    ASSERT_EQ(Run_Job((d / "rutile").string()), 0);
    const double x = Read_Back_X(d / "rutile_sol.klf", "O1");
    EXPECT_LT(Rutile_Error(x), 0.03) << "seed " << seed << " x = " << x;
    EXPECT_LT(Final_Cost(d / "rutile.out", "C1="), 2.0) << "seed " << seed;
  }
  for (const char* f : {"rutile.out", "rutile_sol.klf", "rutile_gen.cif", "rutile.vesta"})
    EXPECT_TRUE(fs::exists(d / f)) << f;
  EXPECT_FALSE(fs::exists(d / "rutile.lvs"));  // no LVS_CMD line
}

// Term 0 alone reads the observations (F^2 in the file) and finds the
// structure; the F^2 agreement is an honest cost, not 0/0.
TEST(ThermoptProgram, SquaredTermAloneReadsItsObservations) {
  const fs::path d = Scratch();
  Write_Hkl(d / "rutile.hkl", {rutile_a, rutile_a, rutile_c, 90, 90, 90}, Rutile_Cell(rutile_x), 0.5, true);
  test::write_file((d / "rutile.klf").string(), Rutile_Job(d, "opti f2obs-f2cal", 7, 1));
  ASSERT_EQ(Run_Job((d / "rutile").string()), 0);
  EXPECT_LT(Rutile_Error(Read_Back_X(d / "rutile_sol.klf", "O1")), 0.03);
  const double c0 = Final_Cost(d / "rutile.out", "C0=");
  EXPECT_TRUE(std::isfinite(c0));
  EXPECT_LT(c0, 3.0);
}

// Everything but the CPU-time lines of the listing.
std::vector<std::string> Listing_Without_Times(const fs::path& out) {
  std::vector<std::string> kept;
  for (const std::string& l : test::read_lines(out.string()))
    if (l.find("CPU-Time") == std::string::npos && l.find("CPU time") == std::string::npos &&
        l.find("CPU-time") == std::string::npos)
      kept.push_back(l);
  return kept;
}

TEST(ThermoptProgram, OneSeedGivesTheSameListingTwice) {
  const fs::path d = Scratch();
  Write_Hkl(d / "rutile.hkl", {rutile_a, rutile_a, rutile_c, 90, 90, 90}, Rutile_Cell(rutile_x), 0.5, false);
  test::write_file((d / "rutile.klf").string(), Rutile_Job(d, "opti fobs-fcal", 99, 1));
  ASSERT_EQ(Run_Job((d / "rutile").string()), 0);
  const std::vector<std::string> first = Listing_Without_Times(d / "rutile.out");
  ASSERT_EQ(Run_Job((d / "rutile").string()), 0);
  EXPECT_EQ(first, Listing_Without_Times(d / "rutile.out"));
  EXPECT_GT(first.size(), 100u);
}

// Two configurations: one keyword file each, both readable, and the viewer
// file when an LVS_CMD line asks for it.
TEST(ThermoptProgram, TwoConfigurationsWriteTwoSolutions) {
  const fs::path d = Scratch();
  Write_Hkl(d / "rutile.hkl", {rutile_a, rutile_a, rutile_c, 90, 90, 90}, Rutile_Cell(rutile_x), 0.5, false);
  test::write_file((d / "rutile.klf").string(),
                           Rutile_Job(d, "opti fobs-fcal", 5, 2, "LVS_CMD  CONN Ti O 0 2.2;POLY Ti\n"));
  ASSERT_EQ(Run_Job((d / "rutile").string()), 0);
  for (const char* f : {"rutile_sol01.klf", "rutile_sol02.klf"}) {
    ASSERT_TRUE(fs::exists(d / f)) << f;
    const double x = Read_Back_X(d / f, "O1");
    EXPECT_GE(x, 0.0);
    EXPECT_LE(x, 0.5);
  }
  EXPECT_FALSE(fs::exists(d / "rutile_sol.klf"));
  const std::string sol = test::read_file((d / "rutile_sol01.klf").string());
  EXPECT_NE(sol.find("Configuration # 1 found by SimAnneal_MultiConf,  cost="), std::string::npos);
  ASSERT_TRUE(fs::exists(d / "rutile.lvs"));
  const std::vector<std::string> lvs = test::read_lines((d / "rutile.lvs").string());
  ASSERT_GE(lvs.size(), 4u);
  EXPECT_EQ(lvs[lvs.size() - 3], "  CONN Ti O 0 2.2");
  EXPECT_EQ(lvs[lvs.size() - 2], "POLY Ti");
}

// MIN-DSPACING 1.0 against reflections at s = 0.4899, 0.5, 0.5099, 0.5196
// (cubic a = 10 A, s = sqrt(h^2+k^2+l^2)/20): the limit is 0.505 and the
// first reflection beyond it stays, so three are kept.
TEST(ThermoptProgram, ResolutionCutKeepsTheFirstReflectionBeyond) {
  const fs::path d = Scratch();
  test::write_file((d / "cut.hkl").string(),
                           "   4   4   8   10.0   0.1\n  10   0   0   9.0   0.1\n  10   2   0   8.0   0.1\n"
                           "  10   2   2   7.0   0.1\n");
  test::write_file((d / "cut.klf").string(),
                           "TITLE cut\nCELL 10 10 10 90 90 90\nSPGR P 1\nATOM C1 C 0.1 0.2 0.3 0.5 1.0\n"
                           "vary xyz C1 0 1 0.05 1\nopti fobs-fcal\nradi xrays\nwave 1.54\nHKL-OBS " + (d / "cut.hkl").string() +
                               "\n"
                           "MIN-DSPACING 1.0\nSIM_ANN\nTemParM 1.0 0.8 2\nAlgor_T 0 1 4 1 0.01\nSeedVal 3\n");
  ASSERT_EQ(Run_Job((d / "cut").string()), 0);
  const std::string out = test::read_file((d / "cut.out").string());
  EXPECT_NE(out.find(" => Number of reflections to consider:     3"), std::string::npos);
  EXPECT_NE(out.find("    Resolution:   1.0000"), std::string::npos);
}

// Error ends: a non-zero status after the message, the listing written up
// to the failure (none when the keyword file is missing), no solution.
TEST(ThermoptProgram, ErrorEnds) {
  const fs::path d = Scratch();
  const std::string structure = "TITLE t\nCELL 5 5 5 90 90 90\nSPGR P 1\nATOM C1 C 0.1 0.2 0.3 0.5 1.0 0.0 4.0\n"
                                "ATOM O1 O 0.3 0.2 0.3 0.5 1.0 0.0 -2.0\nvary xyz C1 0 1 0.05 1\n";
  const std::string anneal = "SIM_ANN\nTemParM 1.0 0.8 2\nAlgor_T 0 1 4 1 0.01\n";
  struct Case {
    const char* name;
    std::string klf;  // empty: no keyword file
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing", "", "missing.cif (or .klf) does'nt exist!"},
      {"nocost", structure + anneal, " => No cost function is active"},
      {"zeroweight", structure + "opti anti_bump 0.0\ndamin C O 1.0 6\n" + anneal, " => No cost function is active"},
      {"nocharge", "TITLE t\nCELL 5 5 5 90 90 90\nSPGR P 1\nATOM C1 C 0.1 0.2 0.3 0.5 1.0\nopti anti_bump\n" + anneal,
       "has not charge"},
      {"noanneal", structure + "opti anti_bump\ndamin C O 1.0 6\n", " => No Simulated Annealing conditions"},
      {"toomany", structure + "opti anti_bump\ndamin C O 1.0 6\nSIM_ANN\nTemParM 1.0 0.8 2\nAlgor_T 0 31 4 1 0.01\n",
       " => Error setting Simulated Annealing State Vector"},
  };
  for (const Case& c : cases) {
    if (!c.klf.empty()) test::write_file((d / (std::string(c.name) + ".klf")).string(), c.klf);
    int status = 0;
    const std::string console = test::unit_output(6, [&] { status = Run_Job((d / c.name).string()); });
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_NE(console.find(c.message), std::string::npos) << c.name << "\n" << console;
    EXPECT_NE(console.find(" => Press <Enter> to finish ..."), std::string::npos) << c.name;
    // The listing, with its banner, whatever the keyword file.
    EXPECT_TRUE(fs::exists(d / (std::string(c.name) + ".out"))) << c.name;
    EXPECT_FALSE(fs::exists(d / (std::string(c.name) + "_sol.klf"))) << c.name;
  }
}


// Fluorapatite from random starts: the job of the text (Fobs-Fcal, bond
// valence and P-O distance restraints, 12 free coordinates).
std::string Apatite_Job(const fs::path& dir, int seed) {
  std::ostringstream j;
  j << "TITLE fluorapatite\nCELL 9.371724 9.371724 6.885867 90 90 120\nSPGR P 63/m\n"
    << Apatite_Atoms(Apatite_Published())
    << "vary xyz Ca1 0 1 0.05 1 Ca2 0 1 0.05 1 P3 0 1 0.05 1\n"
       "vary xyz O5 0 1 0.05 1 O6 0 1 0.05 1 O7 0 1 0.05 1\n"
       "DFIX 1.54 0.05 P3 O5 P3 O6 P3 O7\n"
       "opti fobs-fcal 1.0 bond-valence 0.05 dis-restr 0.01\n"
       "radi xrays\nwave 1.540562\n"
    << "HKL-OBS " << (dir / "fap.hkl").string() << "\n"
    << "SIM_ANN\nCostNam  fluorapatite\nTemParM  " << APATITE_TEMPERS << "\nAlgor_T  " << APATITE_ALGOR << "\n"
    << "SeedVal  " << seed << "\nInitCon  RAN\n";
  return j.str();
}

// Largest distance (A) of a found site from the nearest published site of
// the same element and multiplicity (two sites of one kind may trade their
// labels), over the atoms, modulo the operators of P6_3/m and the origin
// shift (0, 0, 1/2) that keeps every |F|.
double Apatite_Error(const std::vector<double>& found) {
  const std::vector<double> pub = Apatite_Published();
  const auto& sites = Apatite_Sites();
  double best = 1e9;
  for (double shift : {0.0, 0.5}) {
    double worst = 0;
    for (size_t i = 0; i < sites.size(); ++i) {
      double nearest = 1e9;
      for (size_t p = 0; p < sites.size(); ++p) {
        if (sites[p].element != sites[i].element || sites[p].mult != sites[i].mult) continue;
        for (int k = 0; k < 12; ++k) {
          double u, v, w;
          Apatite_Operator(k, found[3 * i], found[3 * i + 1], found[3 * i + 2] + shift, u, v, w);
          double d[3] = {u - pub[3 * p], v - pub[3 * p + 1], w - pub[3 * p + 2]};
          for (double& e : d) e -= std::round(e);
          const double dd = apatite_a * apatite_a * (d[0] * d[0] + d[1] * d[1] - d[0] * d[1]) +
                            apatite_c * apatite_c * d[2] * d[2];
          nearest = std::min(nearest, std::sqrt(dd));
        }
      }
      worst = std::max(worst, nearest);
    }
    best = std::min(best, worst);
  }
  return best;
}

std::vector<double> Read_Back_Sites(const fs::path& file, const char* mode) {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Read_Structure_File(file.string(), cell, spg, atoms, mode);
  EXPECT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  std::vector<double> xyz;
  for (int i = 1; i <= atoms.natoms; ++i)
    for (int j = 1; j <= 3; ++j) xyz.push_back(atoms.atom(i).x(j));
  return xyz;
}

TEST(ThermoptProgram, FluorapatiteFoundAgainFromRandomStarts) {
  // The comparison itself: the published sites, their images under the
  // origin shift and an operator, and one O moved by 0.1 A along c.
  std::vector<double> image = Apatite_Published();
  for (size_t i = 0; i < image.size(); i += 3) Apatite_Operator(7, image[i], image[i + 1], image[i + 2] + 0.5, image[i], image[i + 1], image[i + 2]);
  EXPECT_LT(Apatite_Error(Apatite_Published()), 1e-9);
  EXPECT_LT(Apatite_Error(image), 1e-6);
  std::vector<double> moved = Apatite_Published();
  moved[20] += 0.1 / apatite_c;
  EXPECT_NEAR(Apatite_Error(moved), 0.1, 1e-6);

  const fs::path d = Scratch();
  Write_Hkl(d / "fap.hkl", {apatite_a, apatite_a, apatite_c, 90, 90, 120}, Apatite_Cell(Apatite_Published()), 0.5,
            false);
  for (int seed : {1, 2, 3}) {
    test::write_file((d / "fap.klf").string(), Apatite_Job(d, seed));
    ASSERT_EQ(Run_Job((d / "fap").string()), 0);
    // The best of the four configurations: the atoms of the CIF file.
    const std::vector<double> xyz = Read_Back_Sites(d / "fap_gen.cif", "cif");
    ASSERT_EQ(xyz.size(), 21u);
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(Read_Back_Sites(d / ("fap_sol0" + std::to_string(c) + ".klf"), "klf").size(), 21u);
    std::string listed;
    for (double c : xyz) listed += " " + std::to_string(c);
    EXPECT_LT(Apatite_Error(xyz), 0.03) << "seed " << seed << ":" << listed;
    EXPECT_LT(Final_Cost(d / "fap.out", "C1="), 2.0) << "seed " << seed;
  }
}

// An integrated profile of rutile: one point per reflection of the hkl file
// (in the reader's order, by increasing s), yobs = |F|^2, weight 1.
void Write_Rutile_Profile(const fs::path& dir, int npoints) {
  const Metric m{rutile_a, rutile_a, rutile_c, 90, 90, 90};
  std::vector<std::pair<double, double>> refl;  // s, |F|^2
  for (const std::string& l : test::read_lines((dir / "rutile.hkl").string())) {
    std::istringstream in(l);
    int h, k, ll;
    double F;
    if (in >> h >> k >> ll >> F) refl.push_back({m.s(h, k, ll), F * F});
  }
  std::stable_sort(refl.begin(), refl.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const int n = std::min<int>(npoints, static_cast<int>(refl.size()));
  std::ostringstream o;
  o << "rutile profile\n" << n << " " << refl.size() << "\nskip\nskip\n";
  for (int i = 1; i <= n; ++i) {
    char line[160];
    std::snprintf(line, sizeof line, "%d 0 %d %d %.4f %.4f 0 0 %.3f\n%24s%12.4f\n", i, i, i, refl[i - 1].second,
                  0.01 * refl[i - 1].second + 1.0, 10.0 + i, "", 1.0);
    o << line;
  }
  test::write_file((dir / "rutile.spr").string(), o.str());
}

// The profile costs: a WEIGHT line after PROFILE-OBS is not seen (the plain
// agreement is used) and the structure is found; a chi-square over no more
// points than parameters is refused.
TEST(ThermoptProgram, PowderProfileRuns) {
  const fs::path d = Scratch();
  Write_Hkl(d / "rutile.hkl", {rutile_a, rutile_a, rutile_c, 90, 90, 90}, Rutile_Cell(rutile_x), 0.5, false);
  Write_Rutile_Profile(d, 1000);
  const std::string spr = "PROFILE-OBS " + (d / "rutile.spr").string() + "\n";
  test::write_file((d / "rutile.klf").string(),
                   Rutile_Job(d, "opti fobs-fcal powder_profile", 21, 1, spr + "WEIGHT 1\n"));
  ASSERT_EQ(Run_Job((d / "rutile").string()), 0);
  EXPECT_FALSE(thermopt::Profile_Weight_Given);
  // Each term keeps its own scale: |F| for term 1, |F|^2 for the profile.
  double sum_fc = 0, sum_fc2 = 0;
  for (int i = 1; i <= thermopt::Obs_Reflections.nref; ++i) {
    const double fc = thermopt::Obs_Reflections.Ref(i).fc;
    sum_fc += std::fabs(fc);
    if (i <= thermopt::Obs_Profile.npoints) sum_fc2 += fc * fc;
  }
  EXPECT_NEAR(thermopt::Cost_Scale(1), thermopt::Obs_Sum / sum_fc, 1e-4 * thermopt::Cost_Scale(1));
  EXPECT_NEAR(thermopt::Cost_Scale(10), thermopt::Obs_Profile.sum_yobs / sum_fc2, 1e-3 * thermopt::Cost_Scale(10));
  EXPECT_LT(Rutile_Error(Read_Back_X(d / "rutile_sol.klf", "O1")), 0.03);
  EXPECT_LT(Final_Cost(d / "rutile.out", "C10="), 2.0);
  EXPECT_TRUE(fs::exists(d / "rutile.prf"));

  Write_Rutile_Profile(d, 1);
  test::write_file((d / "rutile.klf").string(),
                   Rutile_Job(d, "opti powder_wprofile", 21, 1, "WEIGHT 1\n" + spr));
  int status = 0;
  const std::string console = test::unit_output(6, [&] { status = Run_Job((d / "rutile").string()); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(console.find("The weighted profile needs more points than refined parameters"), std::string::npos)
      << console;
}

// The WEIGHT line before PROFILE-OBS: its value is read as an integer, and
// one that does not read as an integer gives the mode 0.
TEST(ThermoptProgram, ProfileWeightModeIsAnInteger) {
  const fs::path d = Scratch();
  Write_Hkl(d / "rutile.hkl", {rutile_a, rutile_a, rutile_c, 90, 90, 90}, Rutile_Cell(rutile_x), 0.5, false);
  Write_Rutile_Profile(d, 1000);
  const std::string spr = "PROFILE-OBS " + (d / "rutile.spr").string() + "\n";
  struct Case {
    const char* line;
    int mode;
  };
  for (const Case& c : {Case{"WEIGHT 2\n", 2}, Case{"WEIGHT 2.5\n", 0}, Case{"WEIGHT two\n", 0}}) {
    SCOPED_TRACE(c.line);
    test::write_file((d / "rutile.klf").string(), Rutile_Job(d, "opti powder_profile", 21, 1, c.line + spr));
    ASSERT_EQ(Run_Job((d / "rutile").string()), 0);
    EXPECT_TRUE(thermopt::Profile_Weight_Given);
    EXPECT_EQ(thermopt::Profile_Weight_Mode, c.mode);
  }
}

// The bundled example, run where it lies copied (its hkl file is named
// relative to the working directory).
TEST(ThermoptProgram, BundledExample) {
  const fs::path d = Scratch();
  for (const char* f : {"rutile.klf", "rutile.hkl"}) fs::copy_file(fs::path(KORV_EXAMPLE_DIR) / f, d / f);
  const fs::path here = fs::current_path();
  fs::current_path(d);
  int status = 1;
  const std::string console = test::unit_output(6, [&] { status = Run_Job("rutile.klf"); });
  fs::current_path(here);
  ASSERT_EQ(status, 0);
  // the closing text as it stands, its trailing blank kept
  EXPECT_NE(console.find("\n Normal End of: PROGRAM FOR OPTIMIZING X-TAL STRUCTURES \n"), std::string::npos) << console;
  EXPECT_LT(Rutile_Error(Read_Back_X(d / "rutile_sol.klf", "O1")), 0.03);
  for (const char* f : {"rutile.out", "rutile_gen.cif", "rutile.vesta", "rutile.lvs", "summary.bvs"})
    EXPECT_TRUE(fs::exists(d / f)) << f;
  // The bond-valence summary is the one of no file code.
  EXPECT_NE(test::read_file((d / "summary.bvs").string()).find("  Title: Summary of Bond-Valence calculations \n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(d / "rutile_sum.bvs"));
}

TEST(ThermoptProgram, CodeFromArgument) {
  EXPECT_EQ(thermopt::Code_From_Argument("rutile.klf"), "rutile");
  EXPECT_EQ(thermopt::Code_From_Argument("dir/rutile.klf.bak"), "dir/rutile");
  EXPECT_EQ(thermopt::Code_From_Argument("rutile"), "rutile");
  EXPECT_EQ(thermopt::Code_From_Argument("rutile.cif"), "rutile.cif");
  // ".klf" in a folder is no extension.
  EXPECT_EQ(thermopt::Code_From_Argument("old.klf files/rutile.klf"), "old.klf files/rutile");
  EXPECT_EQ(thermopt::Code_From_Argument("old.klf files/rutile"), "old.klf files/rutile");
}

// The bundled example copied into dir.
void Copy_Example(const fs::path& dir) {
  for (const char* f : {"rutile.klf", "rutile.hkl"})
    fs::copy_file(fs::path(KORV_EXAMPLE_DIR) / f, dir / f, fs::copy_options::overwrite_existing);
}

test::Program_Run Thermopt(const std::vector<std::string>& args, const fs::path& dir,
                           const std::vector<std::pair<std::string, std::string>>& env = {}) {
  return test::run_program(THERMOPT_EXE, args, dir, env, "\n");
}

// Starts that read no job, and jobs that name an output as an input, write
// nothing: the folder, older results in it, is left byte for byte.
TEST(ThermoptProgram, StartsThatWriteNothing) {
  const test::Scratch_Dir dir("thermopt_starts");
  Copy_Example(dir.path);
  // The observations named like the listing, the profile like the
  // solution, the restraints like the viewer file: each refused.
  std::string klf = test::read_file((dir.path / "rutile.klf").string());
  auto job = [&](const std::string& from, const std::string& to) {
    std::string j = klf;
    j.replace(j.find(from), from.size(), to);
    return j;
  };
  fs::copy_file(dir.path / "rutile.hkl", dir.path / "obs.out");
  test::write_file((dir.path / "obs.klf").string(), job("HKL-OBS  rutile.hkl", "HKL-OBS  obs.out"));
  test::write_file((dir.path / "prof.klf").string(), klf + "PROFILE-OBS prof_sol.klf\n");
  test::write_file((dir.path / "prof_sol.klf").string(), "an older solution\n");
  test::write_file((dir.path / "rest.klf").string(), klf + "RESTR_FILE rest.lvs\n");
  test::write_file((dir.path / "rest.lvs").string(), "DFIX 2.0 0.1 Ti1 O1\n");
  for (const char* f : {"empty_sol.klf", "--help.out", ".out"})
    test::write_file((dir.path / f).string(), std::string("an older result: ") + f + "\n");
  const std::vector<korv::test::Start_Case> cases = {
      {"no argument, end of input: nothing done, status 1", {}, 1, "Code of the file xx.klf"},
      {"--help", {"--help"}, 0, "Usage: Thermopt"},
      {"observations named like the listing", {"obs"}, 1,
       " => The file obs.out is named like a file the run writes: refused, nothing written"},
      {"a profile named like the solution", {"prof.klf"}, 1, "prof_sol.klf is named like a file the run writes"},
      {"restraints named like the viewer file", {"rest"}, 1, "rest.lvs is named like a file the run writes"},
  };
  test::expect_starts_keep_folder(THERMOPT_EXE, cases, dir.path, "Normal End", {}, "\n");
}

// A job that is missing or does not read leaves its listing, replaced and
// holding the banner, beside the message on the screen; a job that names
// an HKL-OBS file that is not there runs on without the observation costs.
TEST(ThermoptProgram, FailedStartsLeaveTheListingWithItsBanner) {
  const test::Scratch_Dir dir("thermopt_failed_starts");
  Copy_Example(dir.path);
  test::write_file((dir.path / "empty.klf").string(), "");
  const struct {
    const char* code;
    const char* said;
  } cases[] = {{"nosuchjob", " File: nosuchjob.cif (or .klf) does'nt exist!"}, {"empty", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const fs::path out = dir.path / (std::string(c.code) + ".out");
    test::write_file(out.string(), "an older listing\n");
    const test::Program_Run r = Thermopt({c.code}, dir.path);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    ASSERT_TRUE(fs::exists(out));
    const std::string listing = test::read_file(out.string());
    EXPECT_NE(listing.find("                                         T H E R M O P T"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("an older listing"), std::string::npos) << listing;
    EXPECT_FALSE(fs::exists(dir.path / (std::string(c.code) + "_sol.klf")));
  }
  std::string klf = test::read_file((dir.path / "rutile.klf").string());
  klf.replace(klf.find("HKL-OBS  rutile.hkl"), 19, "HKL-OBS  nosuch.hkl");
  test::write_file((dir.path / "rutile.klf").string(), klf);
  const test::Program_Run r = Thermopt({"rutile"}, dir.path);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("\n => No hkl-file (or wrong name!) has been provided! \n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Normal End"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::exists(dir.path / "rutile_sol.klf"));
  // The observation cost is off: the final costs show the bond valence alone.
  const std::string listing = test::read_file((dir.path / "rutile.out").string());
  const std::string final_costs = listing.substr(listing.find("= Final Cost of minimized functions ="));
  EXPECT_EQ(final_costs.find("C1="), std::string::npos) << final_costs;
  EXPECT_NE(final_costs.find("C5="), std::string::npos) << final_costs;
}

// An empty answer to the prompt (or one that is only an extension) ends
// the program at once: after the prompt nothing more is written, not even
// the closing prompt.
TEST(ThermoptProgram, EmptyCodeEndsAtOnce) {
  const test::Scratch_Dir dir("thermopt_empty_code");
  for (const char* answer : {"\n", "   \n", ".klf\n"}) {
    const test::Program_Run r = test::run_program(THERMOPT_EXE, {}, dir.path, {}, answer);
    SCOPED_TRACE(answer);
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string prompt = " => Code of the file xx.klf (give xx): ";
    const size_t at = r.output.find(prompt);
    ASSERT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find_first_not_of(" \n", at + prompt.size()), std::string::npos) << r.output;
    EXPECT_TRUE(test::folder_files(dir.path).empty());
  }
}

// Every write failing (a full disk) keeps each older result byte for byte
// and ends with status 1, no "Normal End"; a kill while the listing is
// written leaves the older listing.  The job lies in folders with dots,
// blanks and a non-ASCII letter, more than 300 characters long, given from
// the folder above them.
TEST(ThermoptProgram, FailedWritesKeepTheOlderResults) {
  const test::Scratch_Dir dir("thermopt_fault");
  std::string folder = "my run.v2";
  while (folder.size() < 300) folder += "/and.one more \xC3\xBC";
  const fs::path job = dir.path / folder;
  fs::create_directories(job);
  Copy_Example(job);
  std::string klf = test::read_file((job / "rutile.klf").string());
  klf.replace(klf.find("HKL-OBS  rutile.hkl"), 19, "HKL-OBS  " + folder + "/rutile.hkl");
  test::write_file((job / "rutile.klf").string(), klf);
  const std::string code = folder + "/rutile";
  ASSERT_EQ(Thermopt({code}, dir.path).status, 0);
  const std::vector<std::string> results = {"rutile.out", "rutile_sol.klf", "rutile_gen.cif", "rutile.vesta",
                                            "rutile.lvs"};
  for (const std::string& f : results) {
    ASSERT_TRUE(fs::exists(job / f)) << f;
    test::write_file((job / f).string(), "an older " + f + "\n");
  }
  // the bond-valence summary in the working folder
  ASSERT_TRUE(fs::exists(dir.path / "summary.bvs"));
  test::write_file((dir.path / "summary.bvs").string(), "an older summary.bvs\n");
  const auto before = test::folder_files(dir.path);
  const test::Program_Run r = Thermopt({code}, dir.path, {test::write_fault(0)});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("cannot write"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Normal End"), std::string::npos) << r.output;
  EXPECT_EQ(test::folder_files(dir.path), before);
  const test::Program_Run killed = Thermopt({code}, dir.path, {test::write_fault(2000, true)});
  EXPECT_NE(killed.status, 0);
  EXPECT_EQ(test::read_file((job / "rutile.out").string()), "an older rutile.out\n");
}


// Damaged copies of the bundled example: each refused with status 1 and a
// message naming the file (and the line), no solution written and the
// user's files left as they were.
TEST(ThermoptProgram, DamagedInputsAreRefused) {
  struct Case {
    const char* what;
    const char* file;  // the file changed
    std::string from, to;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"no reflection", "rutile.hkl", "", "", "No reflection could be read from the file: rutile.hkl"},
      {"an index of 3e9", "rutile.hkl", "   0   1   1", "3000000000 1 1", "(file rutile.hkl, line 2)"},
      {"an index of -2^31", "rutile.hkl", "   0   2   0", "-2147483648 2 0", "(file rutile.hkl, line 3)"},
      {"|F| NaN", "rutile.hkl", "24.7237", "nan", "A value is not a finite number (file rutile.hkl, line 2)"},
      {"|F| beyond a float", "rutile.hkl", "24.7237", "1e39", "A value is not a finite number (file rutile.hkl, line 2)"},
      // read as written; the cost then comes out as no number
      {"a coordinate of 2^32", "rutile.klf", "Ti1   Ti    0.0", "Ti1   Ti    4294967296",
       " => The cost is not a finite number: the job's values give no structure (nothing written)"},
      {"a coordinate of 1e308", "rutile.klf", "Ti1   Ti    0.0", "Ti1   Ti    1e308", "atom:Ti1"},
      {"a cell edge of 0", "rutile.klf", "CELL   4.5937", "CELL   0.0", " => The cell parameters describe no cell"},
      // a charge beyond the F8.2 field is refused by the valence check
      {"a charge of -1e5", "rutile.klf", "0.25     0.0   -2.0", "0.25     0.0   -1e5",
       " The Atom O1                  has a valence of more than one digit"},
      // a search range to 2e10 runs: its coordinates give no structure
      {"a search range to 2e10", "rutile.klf", "vary xyz O1 0.0 0.5 0.05 0", "vary xyz O1 2e10 0.5 0.05 0",
       " => The cost is not a finite number: the job's values give no structure (nothing written)"},
  };
  for (const Case& c : cases) {
    const test::Scratch_Dir dir("thermopt_damaged");
    Copy_Example(dir.path);
    const fs::path changed = dir.path / c.file;
    std::string text = test::read_file(changed.string());
    if (c.from.empty()) {
      text.clear();
    } else {
      ASSERT_NE(text.find(c.from), std::string::npos) << c.what;
      text.replace(text.find(c.from), c.from.size(), c.to);
    }
    test::write_file(changed.string(), text);
    const std::string klf = test::read_file((dir.path / "rutile.klf").string());
    const std::string hkl = test::read_file((dir.path / "rutile.hkl").string());
    const test::Program_Run r = Thermopt({"rutile"}, dir.path);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << c.what << "\n" << r.output;
    EXPECT_EQ(r.output.find("Normal End"), std::string::npos) << c.what;
    EXPECT_FALSE(fs::exists(dir.path / "rutile_sol.klf")) << c.what;
    EXPECT_EQ(test::read_file((dir.path / "rutile.klf").string()), klf) << c.what;
    EXPECT_EQ(test::read_file((dir.path / "rutile.hkl").string()), hkl) << c.what;
  }
}

// Values beyond what an atom or a cell commonly has run to their end, and
// the solution file holds them whole: a moment of 500 (written 500.00 in its
// F8.2 field), an a edge of 1500 A; an edge of 1e8 A, an occupancy of 2e7
// and a moment of 3e9 beyond their fields, with two decimals.
TEST(ThermoptProgram, LargeValuesTheFilesHoldRun) {
  const struct {
    const char* what;
    std::string from, to, written;
  } cases[] = {{"a moment of 500", "0.25     0.0   -2.0", "0.25   500.0   -2.0", "  500.00   -2.00"},
               {"an edge of 1500 A", "CELL   4.5937", "CELL   1500.0", "Cell  1500.00"},
               {"an edge of 1e8 A", "CELL   4.5937", "CELL   99999999", "Cell  100000000.00 "},
               {"an occupancy of 2e7", "0.25     0.0   -2.0", "2e7     0.0   -2.0", "20000000.00      0.00   -2.00"},
               {"a moment of 3e9", "0.25     0.0   -2.0", "0.25     3e9   -2.0", " 3000000000.00   -2.00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::Scratch_Dir dir("thermopt_large");
    Copy_Example(dir.path);
    std::string text = test::read_file((dir.path / "rutile.klf").string());
    ASSERT_NE(text.find(c.from), std::string::npos);
    text.replace(text.find(c.from), c.from.size(), c.to);
    test::write_file((dir.path / "rutile.klf").string(), text);
    const test::Program_Run r = Thermopt({"rutile"}, dir.path);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(" Normal End of: PROGRAM FOR OPTIMIZING X-TAL STRUCTURES "), std::string::npos) << r.output;
    const std::string sol = test::read_file((dir.path / "rutile_sol.klf").string());
    EXPECT_NE(sol.find(c.written), std::string::npos) << sol;
  }
}

// --help and -h: the usage and status 0, no listing named after the word.
TEST(ThermoptProgram, HelpWritesNoFiles) {
  const fs::path d = Scratch();
  const fs::path home = fs::current_path();
  fs::current_path(d);
  for (const char* word : {"--help", "-h"}) {
    int status = -1;
    const std::string console = test::unit_output(6, [&] { status = thermopt::Run_Thermopt({word}); });
    EXPECT_EQ(status, 0) << word;
    EXPECT_EQ(console.rfind("Usage: Thermopt", 0), 0u) << console;
  }
  fs::current_path(home);
  EXPECT_TRUE(fs::is_empty(d));
}

}  // namespace thermopt_program_test
