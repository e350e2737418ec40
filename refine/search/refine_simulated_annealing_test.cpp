#include "korv_test_files.h"
#include "refine_simulated_annealing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "refine_file_codes.h"

namespace refine {
namespace refine_simulated_annealing_test {

TEST(Metropolis, AcceptanceRuleTable) {
  struct Case {
    float d, T, u;
    bool accepted;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 0.999f, true},        // d = 0 always
      {-5.0f, 1.0e-6f, 0.999f, true},    // downhill always
      {1.0f, 1.0f, 0.367f, true},        // exp(-1) = 0.3679
      {1.0f, 1.0f, 0.368f, false},
      {88.72f, 1.0f, 0.0f, true},        // p = exp(-88.72) > 0 still
      {88.73f, 1.0f, 0.0f, false},       // beyond 88.7228: p = 0
      {1.0e30f, 1.0e-30f, 0.0f, false},  // a = d / T overflows: rejected
  };
  for (const Case& c : cases) EXPECT_EQ(Metropolis_Accept(c.d, c.T, c.u), c.accepted) << c.d << " " << c.T;
}

// Two atoms in P 1, a = 5 A: f = 10 at the origin (fixed) and f = 5 at a
// searched position; observations are the model's own intensities at
// (0.23, 0.11, 0.37), which are also those of the inverted position.
// Phase 1 of job with one set of count magnetic domains.
Magdom_Refine_Type& One_Domain_Set(Job_Model_Type& job, int count) {
  job.Magnetic_Domains.resize(1);
  job.Phases(1).Magdom_Index = 1;
  Magdom_Refine_Type& d = job.Magnetic_Domains[0];
  d.Domain.domain_count = count;
  return d;
}

struct TwoAtomSearch : ::testing::Test {
  Job_Model_Type job;
  Anneal_Data data;
  Refined_Param_Type par;
  std::vector<Search_Parameter> params;
  Anneal_Settings set;
  float sum_obs = 0.0f;
  const float truth[3] = {0.23f, 0.11f, 0.37f};

  void SetUp() override {
    ASSERT_TRUE(Create_Job_Model(job, 1, 1, 2));
    korv::Set_SpaceGroup("P 1", job.Phases(1).SpG);
    Set_Search_Symmetry(job.Phases(1).SpG, data);
    job.Phases(1).Nat = 2;
    for (int a = 1; a <= 2; ++a) job.Atoms(a).Values(5) = 1.0f;
    job.Patterns(1).Phase(1).Params.Values(1) = 1.0f;
    data.species(1).coef = {{6.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f}};
    data.species(2).coef = {{3.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f}};
    data.atom_species = korv::Array1<int>{1, 2};
    int n = 0;
    for (int h = -3; h <= 3; ++h)
      for (int k = -3; k <= 3; ++k)
        for (int l = 0; l <= 3; ++l)
          if (l > 0 || k > 0 || (k == 0 && h > 0)) ++n;
    data.refl = korv::Array1<Search_Reflection>(n);
    n = 0;
    for (int h = -3; h <= 3; ++h)
      for (int k = -3; k <= 3; ++k)
        for (int l = 0; l <= 3; ++l)
          if (l > 0 || k > 0 || (k == 0 && h > 0)) {
            auto& rf = data.refl(++n);
            rf.h = h;
            rf.k = k;
            rf.l = l;
            rf.s = 0.1f * std::sqrt(static_cast<float>(h * h + k * k + l * l));
          }
    korv::Vec<float, 9> metric{};
    metric(1) = metric(5) = metric(9) = 0.04f;
    ASSERT_TRUE(Size_Term_Table(data, 2, n, 2 * n));
    ASSERT_TRUE(Precompute_Atom_Reflection_Terms(job.Phases(1), n, 1, metric, data));
    // The observations: the true structure's intensities.
    for (int j = 1; j <= 3; ++j) job.Atoms(2).Values(j) = truth[j - 1];
    float c = 0.0f;
    ASSERT_TRUE(Anneal_Cost(1, 1, 0, n, 1, 1.0f, c, data, false, job));
    for (int r = 1; r <= n; ++r) sum_obs += (data.refl(r).fobs = data.refl(r).ff);
    for (int j = 1; j <= 3; ++j) {
      job.Atoms(2).Values(j) = 0.5f;
      job.Atoms(2).Numbers(j) = j;
      job.Atoms(2).Codes(j) = 1.0f;
      params.push_back({j, 0.0f, 1.0f, 0.1f, true, false});
    }
    for (auto* a : {&par.IANA, &par.ILI}) *a = korv::Array1<int>(10, 0);
    for (auto* a : {&par.DVX, &par.SHF, &par.DERIV, &par.VALX, &par.SVALX}) *a = korv::Array1<float>(10, 0.0f);
    data.rescale = true;
    set.T_ini = 10.0f;
    set.Anneal = 0.85f;
    set.NumTemps = 60;
    set.NCyclM = 30;
    set.Nsolu = 4;
    set.Seed = 20261227;
  }
  // Population 1 of domain 1 of d as search parameter 4 drawn at the
  // random start in [0, 1], with no temperature after it.
  void Flag_First_Population(Magdom_Refine_Type& d) {
    d.Lpop(1, 1) = 4.0f;
    d.Mpop(1, 1) = 1.0f;
    params.push_back({4, 0.0f, 1.0f, 0.1f, false, true});
    set.NumTemps = 0;
  }

  bool run(Anneal_Result& res) {
    return Simulated_Annealing_Phase(1, 1, 0, 1, data.refl.size(), sum_obs, set, params, data, res, job, par);
  }
  // The log of the search of atom 2's coordinates, listed on unit `out`
  // (0: none).
  static Anneal_Log_Type atom_2_log(int out = 0) {
    Anneal_Log_Type log;
    log.out = out;
    log.names = {"X_a2", "Y_a2", "Z_a2"};
    log.numbers = {1, 2, 3};
    return log;
  }
  // Two copies of the phase, both of Irf 4, the second's atoms refining
  // parameters 4 to 6 where the first's refine 1 to 3.
  void two_phase_job(Job_Model_Type& two) {
    ASSERT_TRUE(Create_Job_Model(two, 1, 2, 4));
    for (int ph = 1; ph <= 2; ++ph) {
      two.Phases(ph) = job.Phases(1);
      two.Patterns(1).Phase(ph).Params.Values(1) = 1.0f;
      two.Patterns(1).Phase(ph).Irf = 4;
      for (int a = 1; a <= 2; ++a) {
        Refine_Atom_Type& at = two.Atoms(2 * (ph - 1) + a);
        at = job.Atoms(a);
        for (int j = 1; j <= 3; ++j)
          if (at.Numbers(j) != 0) at.Numbers(j) += 3 * (ph - 1);
      }
    }
  }
  // The inputs of those two phases: phase 1 reads d1, phase 2 d2, each its
  // reflections 1 to last (0: all).
  std::function<bool(int, Anneal_Phase_Input&)> two_phase_input(Anneal_Data& d1, Anneal_Data& d2, int last1 = 0,
                                                                int last2 = 0) {
    return [this, &d1, &d2, last1, last2](int ph, Anneal_Phase_Input& in) {
      const int last = ph == 1 ? last1 : last2;
      in.offset = 2 * (ph - 1);
      in.last = last > 0 ? last : data.refl.size();
      in.sum_obs_all = sum_obs;
      in.data = ph == 1 ? &d1 : &d2;
      return true;
    };
  }
  // A phase's input for Simulated_Annealing: every reflection of `data`.
  bool all_reflections(Anneal_Phase_Input& in) {
    in.last = data.refl.size();
    in.sum_obs_all = sum_obs;
    in.data = &data;
    return true;
  }
};

TEST_F(TwoAtomSearch, RandomStartsReturnToTheKnownPosition) {
  for (std::uint64_t seed : {1u, 77u, 20261227u}) {
    set.Seed = seed;
    Anneal_Result res;
    ASSERT_TRUE(run(res)) << data.message;
    EXPECT_LT(res.final_cost, 0.5f) << seed;
    EXPECT_FLOAT_EQ(job.Patterns(1).Phase(1).R_Bragg, res.final_cost);
    // The position or its inverse, modulo 1.
    const auto& v = job.Atoms(2).Values;
    auto near = [](float a, float b) {
      const float d = std::abs(a - b);
      return std::min(d, 1.0f - d) < 0.01f;
    };
    const bool same = near(v(1), truth[0]) && near(v(2), truth[1]) && near(v(3), truth[2]);
    const bool inverted = near(v(1), 1 - truth[0]) && near(v(2), 1 - truth[1]) && near(v(3), 1 - truth[2]);
    EXPECT_TRUE(same || inverted) << seed << ": " << v(1) << " " << v(2) << " " << v(3);
    // The table: best first, rows in the order met, the model holds row 1.
    for (size_t i = 1; i < res.fom.size(); ++i) EXPECT_LE(res.fom[i - 1], res.fom[i]);
    EXPECT_FLOAT_EQ(v(1), res.rows[0][0]);
  }
}

// A parameter whose first place carries a multiplier other than 1 moves
// that place by the multiplier times the search's shift: the kept
// configurations hold the model's values, so that the configuration put
// back at the end is the best one evaluated, its cost the best cost (the
// window is every reflection).
TEST_F(TwoAtomSearch, BestConfigurationIsTheOneEvaluated) {
  const float multipliers[] = {2.0f, -1.0f, 0.5f, 1.0f};
  for (float m : multipliers) {
    SCOPED_TRACE(m);
    for (int j = 1; j <= 3; ++j) {
      job.Atoms(2).Values(j) = 0.5f;
      job.Atoms(2).Codes(j) = j == 1 ? m : 1.0f;
    }
    set.NumTemps = 4;
    set.NCyclM = 10;
    set.InitConf = 1;
    Anneal_Result res;
    ASSERT_TRUE(run(res)) << data.message;
    ASSERT_LT(res.best_cost, res.initial_cost);
    EXPECT_NEAR(res.final_cost, res.best_cost, 1e-4f * res.best_cost);
    for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(job.Atoms(2).Values(j), res.rows[0][static_cast<size_t>(j - 1)]) << j;
  }
}

TEST_F(TwoAtomSearch, SameSeedSameSearch) {
  Anneal_Result a, b;
  const Job_Model_Type start = job;
  ASSERT_TRUE(run(a));
  const float x1 = job.Atoms(2).Values(1);
  job = start;
  ASSERT_TRUE(run(b));
  EXPECT_EQ(a.evaluations, b.evaluations);
  EXPECT_EQ(a.fom, b.fom);
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(a.steps, b.steps);
  EXPECT_EQ(job.Atoms(2).Values(1), x1);
}

TEST_F(TwoAtomSearch, NoTemperatureKeepsTheStartAndRefusals) {
  set.NumTemps = 0;
  set.InitConf = 1;
  set.Num_Ref = 0;
  Anneal_Result res;
  ASSERT_TRUE(run(res));
  EXPECT_EQ(res.Num_Ref, data.refl.size());
  EXPECT_EQ(res.evaluations, 2);
  EXPECT_FLOAT_EQ(job.Atoms(2).Values(1), 0.5f);
  EXPECT_FLOAT_EQ(res.fom[0], res.initial_cost);
  EXPECT_FLOAT_EQ(res.fom[1], 1.0e35f);
  EXPECT_FLOAT_EQ(res.final_cost, res.initial_cost);
  set.Nsolu = 0;
  EXPECT_FALSE(run(res));
  set.Nsolu = 1;
  set.NumThCyc = set.NCyclM;
  EXPECT_FALSE(run(res));
  set.NumThCyc = 0;
  params[1].number = 11;
  EXPECT_FALSE(run(res));
  params.clear();
  EXPECT_FALSE(run(res));
}

// A parameter standing nowhere in the phase takes its turn as the others:
// one temperature of one cycle evaluates the start, the four moves and the
// end, and its move, which changes no cost (d = 0), is accepted.
TEST_F(TwoAtomSearch, ParameterStandingNowhereTakesItsTurn) {
  set.NumTemps = 1;
  set.NCyclM = 1;
  params.insert(params.begin() + 1, {7, 0.0f, 1.0f, 0.1f, false, false});
  Anneal_Result res;
  ASSERT_TRUE(run(res)) << data.message;
  EXPECT_EQ(res.evaluations, 1 + 4 + 1);
  EXPECT_EQ(res.rows[0].size(), 4u);
}

// A window of Num_Ref reflections at the top of the block.
TEST_F(TwoAtomSearch, WindowOfTheLastReflections) {
  set.NumTemps = 0;
  set.InitConf = 1;
  set.Num_Ref = 5;
  Anneal_Result res;
  ASSERT_TRUE(run(res));
  EXPECT_EQ(res.Num_Ref, 5);
  // The window's cost by hand from its intensities at the start.
  const int n = data.refl.size();
  float c = 0.0f, s = 0.0f;
  for (int r = n - 4; r <= n; ++r) s += data.refl(r).fobs;
  ASSERT_TRUE(Anneal_Cost(1, 1, 0, n, n - 4, s, c, data, false, job));
  EXPECT_FLOAT_EQ(res.initial_cost, c);
}

std::vector<std::string> file_lines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The search of a pattern with its logs: the phase of Irf 4 is searched,
// .anl carries the opening line, the phase's two header lines and one line
// per temperature, .cfg one line per cycle, and two runs of one seed write
// the same bytes.  A pattern without such a phase leaves the logs with their
// opening lines and returns no steps.
TEST_F(TwoAtomSearch, PatternSearchWritesReproducibleLogs) {
  const korv::test::Scratch_Dir scratch("sa");
  const std::filesystem::path& dir = scratch.path;
  const std::string code = (dir / "two").string();
  set.NumTemps = 6;
  set.NCyclM = 5;
  job.Patterns(1).Phase(1).Irf = 4;
  const Job_Model_Type start = job;
  std::vector<std::string> screen;
  auto search = [&](Anneal_Search_Result& out) {
    Anneal_Log_Type log = atom_2_log();
    log.show = [&](std::string_view l) { screen.emplace_back(l); };
    auto prepare = [&](int ph, Anneal_Phase_Input& in) {
      EXPECT_EQ(ph, 1);
      return all_reflections(in);
    };
    return Simulated_Annealing(1, code, 0, set, params, prepare, log, out, job, par);
  };
  Anneal_Search_Result a, b;
  ASSERT_TRUE(search(a)) << a.message;
  ASSERT_EQ(a.phases, std::vector<int>{1});
  const int nt = a.results[0].temperatures;
  const auto anl = file_lines(code + ".anl"), cfg = file_lines(code + ".cfg");
  ASSERT_EQ(static_cast<int>(anl.size()), 3 + nt);
  EXPECT_EQ(anl[0], "! Simulated Anneling Run from Pravelin 2000");
  EXPECT_EQ(anl[2].substr(0, 54), "! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp   ");
  EXPECT_EQ(anl[2].substr(54), "  X_a2      Y_a2      Z_a2    ");
  EXPECT_EQ(static_cast<int>(cfg.size()), 2 + nt * set.NCyclM);
  // The first temperature is T_ini; the line's columns are I4 then F10.4.
  EXPECT_EQ(anl[3].substr(0, 14), "   1   10.0000");
  EXPECT_EQ(cfg[2].substr(0, 14), "   1   10.0000");
  EXPECT_EQ(a.final_steps, a.results[0].steps);
  EXPECT_NE(std::find(screen.begin(), screen.end(), " => Initial configuration state vector: "), screen.end());
  const std::string anl1 = file_text(code + ".anl"), cfg1 = file_text(code + ".cfg");
  job = start;
  ASSERT_TRUE(search(b));
  EXPECT_EQ(file_text(code + ".anl"), anl1);
  EXPECT_EQ(file_text(code + ".cfg"), cfg1);
  // No phase of Irf 4.
  job = start;
  job.Patterns(1).Phase(1).Irf = 0;
  Anneal_Search_Result c;
  ASSERT_TRUE(search(c));
  EXPECT_TRUE(c.phases.empty());
  EXPECT_TRUE(c.final_steps.empty());
  EXPECT_EQ(file_lines(code + ".anl").size(), 1u);
  EXPECT_EQ(file_lines(code + ".cfg").size(), 1u);
  EXPECT_FLOAT_EQ(job.Atoms(2).Values(1), 0.5f);
  std::filesystem::remove_all(dir);
}

// The best configurations list every kept rank: with no temperature only
// the start is reached, and ranks 2 and 3 show their 1.0E35, which F8.3
// cannot hold, and the values of no configuration (zeros).
TEST_F(TwoAtomSearch, BestConfigurationsListEveryKeptRank) {
  const korv::test::Scratch_Dir scratch("sa");
  const std::string code = (scratch.path / "two").string();
  set.NumTemps = 0;
  set.Nsolu = 3;
  job.Patterns(1).Phase(1).Irf = 4;
  std::vector<std::string> screen;
  Anneal_Log_Type log = atom_2_log();
  log.show = [&](std::string_view l) { screen.emplace_back(l); };
  Anneal_Search_Result out;
  ASSERT_TRUE(Simulated_Annealing(1, code, 0, set, params, [&](int, Anneal_Phase_Input& in) { return all_reflections(in); },
                                  log, out, job, par))
      << out.message;
  auto at = [&](const std::string& l) { return std::find(screen.begin(), screen.end(), l); };
  ASSERT_NE(at(" Sol#: 1 <R-factor(F2)>: " + korv::io::fmt("(f8.3)", out.results[0].initial_cost) + " :: "), screen.end());
  for (const char* sol : {" Sol#: 2 <R-factor(F2)>: ******** :: ", " Sol#: 3 <R-factor(F2)>: ******** :: "}) {
    const auto it = at(sol);
    ASSERT_NE(it, screen.end()) << sol;
    ASSERT_LT(it + 3, screen.end());
    EXPECT_EQ(*(it + 3), "     0.0000   0.0000   0.0000") << sol;
  }
}

// A pattern of clusters (one reflection each, with a background) and Ipr -1
// or -2: the listing ends with the best profile, whose calculated
// intensities are those of the best configuration; Ipr 0 lists none.
TEST_F(TwoAtomSearch, BestProfileOfClustersEndsTheListing) {
  const korv::test::Scratch_Dir scratch("sa");
  const std::filesystem::path& dir = scratch.path;
  const std::string code = (dir / "two").string();
  set.NumTemps = 3;
  set.NCyclM = 3;
  job.Patterns(1).Phase(1).Irf = 4;
  data.use_clusters = true;
  data.clusters.clear();
  data.cluster_sum_obs = 0.0f;
  for (int r = 1; r <= data.refl.size(); ++r) {
    Search_Cluster c;
    c.start = r;
    c.weights = {1.0f};
    c.yobs = data.refl(r).fobs;
    c.variance = 1.0f;
    c.abscissa = static_cast<float>(r);
    c.backg = 2.0f * static_cast<float>(r);
    data.clusters.push_back(c);
    data.cluster_sum_obs += c.yobs;
  }
  const Job_Model_Type start = job;
  const std::string title = "--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED ANNEALING ---";
  for (int ipr : {-1, -2, 0}) {
    job = start;
    korv::io::open_unit_memory(77);
    Anneal_Log_Type log = atom_2_log(77);
    auto prepare = [&](int, Anneal_Phase_Input& in) { return all_reflections(in); };
    Anneal_Search_Result out;
    ASSERT_TRUE(Simulated_Annealing(1, code, ipr, set, params, prepare, log, out, job, par)) << out.message;
    std::vector<std::string> lines;
    std::istringstream in(korv::io::memory_contents(77));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    korv::io::close_unit(77);
    const auto at = std::find(lines.begin(), lines.end(), title);
    if (ipr == 0) {
      EXPECT_EQ(at, lines.end());
      continue;
    }
    ASSERT_NE(at, lines.end()) << ipr;
    ASSERT_EQ(lines.end() - at, 4 + static_cast<long>(data.clusters.size()));
    // The best configuration stands in the model: its clusters by hand.
    Anneal_Data again = data;
    float c = 0.0f;
    ASSERT_TRUE(Anneal_Cost(1, 1, 0, again.refl.size(), 1, sum_obs, c, again, false, job));
    for (size_t k = 0; k < data.clusters.size(); ++k) {
      const Search_Cluster& cl = again.clusters[k];
      float x = 0.0f, yo = 0.0f, yc = 0.0f, bg = 0.0f;
      std::istringstream row(at[static_cast<long>(4 + k)]);
      row >> x >> yo >> yc >> bg;
      EXPECT_FLOAT_EQ(x, static_cast<float>(k + 1));
      EXPECT_NEAR(bg, 2.0f * static_cast<float>(k + 1), 1e-5f);
      EXPECT_NEAR(yo, cl.yobs + bg, 1e-4f * std::abs(yo) + 1e-5f);
      EXPECT_NEAR(yc, cl.ycalc + bg, 1e-4f * std::abs(yc) + 1e-5f);
    }
  }
  std::filesystem::remove_all(dir);
}

// Viewer output of the cycles: a Jbt 6 phase with Ls2 5 rewrites simann.lvs
// with its current structure; other phases go to the caller's writer, once
// per cycle.
TEST_F(TwoAtomSearch, CycleViewerOutput) {
  set.NumTemps = 2;
  set.NCyclM = 3;
  for (int jbt : {6, 0}) {
    job.Phases(1).Jbt = jbt;
    std::filesystem::remove("simann.lvs");
    Anneal_Log_Type log;
    log.Ls2 = 5;
    log.names = {"X", "Y", "Z"};
    int calls = 0;
    log.write_lvs = [&](int ph, int offset) {
      EXPECT_EQ(ph, 1);
      EXPECT_EQ(offset, 0);
      ++calls;
    };
    Anneal_Result res;
    ASSERT_TRUE(Simulated_Annealing_Phase(1, 1, 0, 1, data.refl.size(), sum_obs, set, params, data, res, job, par,
                                          &log))
        << data.message;
    if (jbt == 6) {
      EXPECT_EQ(calls, 0);
      const auto l = file_lines("simann.lvs");
      ASSERT_FALSE(l.empty());
      EXPECT_EQ(l[0], "!Title: Current Structure output by Simulated Annealing");
      EXPECT_EQ(l.size(), 4u + 2u);  // heading lines and the two atoms
    } else {
      EXPECT_EQ(calls, res.temperatures * set.NCyclM);
      EXPECT_FALSE(std::filesystem::exists("simann.lvs"));
    }
  }
  std::filesystem::remove("simann.lvs");
}

// simann.lvs is the working directory's, whatever folder the control file
// stands in.
TEST_F(TwoAtomSearch, CycleViewerFileInTheWorkingDirectory) {
  set.NumTemps = 1;
  set.NCyclM = 2;
  job.Phases(1).Jbt = 6;
  const korv::test::Scratch_Dir scratch("sa");
  const std::filesystem::path work = scratch.path / "work", jobs = scratch.path / "jobs";
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(jobs);
  const std::filesystem::path home = std::filesystem::current_path();
  const std::string code = Control_File_Code;
  Control_File_Code = (jobs / "two").string();
  std::filesystem::current_path(work);
  Anneal_Log_Type log;
  log.Ls2 = 4;
  log.names = {"X", "Y", "Z"};
  Anneal_Result res;
  const bool ok =
      Simulated_Annealing_Phase(1, 1, 0, 1, data.refl.size(), sum_obs, set, params, data, res, job, par, &log);
  std::filesystem::current_path(home);
  Control_File_Code = code;
  ASSERT_TRUE(ok) << data.message;
  EXPECT_TRUE(std::filesystem::exists(work / "simann.lvs"));
  EXPECT_FALSE(std::filesystem::exists(jobs / "simann.lvs"));
}

// Two phases searched in one call, each its own copy of the two-atom cell
// (parameters 1-3 in phase 1, 4-6 in phase 2): the second phase's search is
// the one it has alone, with the steps of the limits lines (NAlgor 1) and
// not those the first left behind.
TEST_F(TwoAtomSearch, SecondPhaseReadsItsOwnSteps) {
  Job_Model_Type two;
  ASSERT_NO_FATAL_FAILURE(two_phase_job(two));
  for (int j = 4; j <= 6; ++j) params.push_back({j, 0.0f, 1.0f, 0.05f * static_cast<float>(j), true, false});
  for (auto* a : {&par.IANA, &par.ILI}) *a = korv::Array1<int>(10, 0);
  set.NAlgor = 1;
  set.NumTemps = 8;
  set.NCyclM = 6;
  Anneal_Data d2 = data;
  auto search = [&](Job_Model_Type& m, bool first_too, Anneal_Search_Result& out) {
    m.Patterns(1).Phase(1).Irf = first_too ? 4 : 0;
    Anneal_Log_Type log;
    log.names = {"a", "b", "c", "d", "e", "f"};
    const korv::test::Scratch_Dir scratch("sa");
    const std::string code = (scratch.path / "two").string();
    const auto prepare = two_phase_input(data, d2);
    const bool ok = Simulated_Annealing(1, code, 0, set, params, prepare, log, out, m, par);
    for (const char* e : {".anl", ".cfg"}) std::filesystem::remove(code + e);
    return ok;
  };
  Job_Model_Type alone = two;
  const Anneal_Data d1_start = data, d2_start = d2;
  Anneal_Search_Result both, only;
  ASSERT_TRUE(search(two, true, both)) << both.message;
  ASSERT_EQ(both.phases, (std::vector<int>{1, 2}));
  // The same two phases one after the other, each from the steps of the
  // limits lines, the generator running on from phase 1 to phase 2.
  {
    korv::Pcg32 rng;
    Seed_Search_Generator(rng, set.Seed);
    Anneal_Data a1 = d1_start, a2 = d2_start;
    Anneal_Result r1, r2;
    alone.Patterns(1).Phase(1).Irf = 4;
    const int n = data.refl.size();
    ASSERT_TRUE(Simulated_Annealing_Phase(1, 1, 0, 1, n, sum_obs, set, params, a1, r1, alone, par, nullptr, &rng));
    ASSERT_TRUE(Simulated_Annealing_Phase(1, 2, 2, 1, n, sum_obs, set, params, a2, r2, alone, par, nullptr, &rng));
    EXPECT_EQ(both.results[1].rows, r2.rows);
    EXPECT_EQ(both.results[1].fom, r2.fom);
    EXPECT_EQ(both.final_steps, r2.steps);
    for (int j = 4; j <= 6; ++j) EXPECT_EQ(two.Atoms(4).Values(j - 3), alone.Atoms(4).Values(j - 3));
  }
  // Searched alone, phase 2 starts the sequence afresh.
  Job_Model_Type fresh = alone;
  ASSERT_TRUE(search(fresh, false, only)) << only.message;
  ASSERT_EQ(only.phases, std::vector<int>{2});
  EXPECT_NE(both.results[1].rows, only.results[0].rows);
}

// One generator for the whole search: with a random start and no
// temperature, phase 1 starts from the first six uniforms of the seed and
// phase 2 from the next six, not from the first six again.
TEST_F(TwoAtomSearch, GeneratorRunsOnThroughThePhases) {
  Job_Model_Type two;
  ASSERT_NO_FATAL_FAILURE(two_phase_job(two));
  for (int j = 4; j <= 6; ++j) params.push_back({j, 0.0f, 1.0f, 0.1f, true, false});
  set.NumTemps = 0;
  set.InitConf = 0;
  Anneal_Data d2 = data;
  Anneal_Log_Type log;
  log.names = {"a", "b", "c", "d", "e", "f"};
  const korv::test::Scratch_Dir scratch("sa");
  const std::string code = (scratch.path / "two").string();
  const auto prepare = two_phase_input(data, d2);
  Anneal_Search_Result out;
  ASSERT_TRUE(Simulated_Annealing(1, code, 0, set, params, prepare, log, out, two, par)) << out.message;
  ASSERT_EQ(out.results.size(), 2u);
  korv::Pcg32 g;
  g.seed(static_cast<std::uint64_t>(set.Seed), 0x9e3779b97f4a7c15ULL);
  // Each phase draws all six (in j order); its kept row holds the draws of
  // its own three, and those of the other phase as the model holds them.
  for (int ph = 0; ph < 2; ++ph)
    for (size_t j = 0; j < 6; ++j) {
      const float u = static_cast<float>(g.next() >> 8) * (1.0f / 16777216.0f);
      if (j / 3 != static_cast<size_t>(ph)) continue;
      EXPECT_FLOAT_EQ(out.results[static_cast<size_t>(ph)].rows[0][j], u) << "phase " << ph + 1 << " j " << j + 1;
    }
  // Phase 2's atom holds the draws of its own parameters 4 to 6.
  for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(two.Atoms(4).Values(j), out.results[1].rows[0][static_cast<size_t>(j + 2)]);
}

// Two phases searched in turn: the configurations kept for phase 2 hold
// phase 1's parameters as phase 1's search left them (its best), so that
// the solutions written after the search, which put every row into every
// phase, leave phase 1 at its own best configuration.
TEST_F(TwoAtomSearch, LaterPhaseKeepsTheEarlierPhasesBest) {
  Job_Model_Type two;
  ASSERT_NO_FATAL_FAILURE(two_phase_job(two));
  for (int j = 4; j <= 6; ++j) params.push_back({j, 0.0f, 1.0f, 0.1f, true, false});
  set.NumTemps = 3;
  set.NCyclM = 10;
  Anneal_Data d1 = data, d2 = data;
  Anneal_Log_Type log;
  log.names = {"a", "b", "c", "d", "e", "f"};
  const korv::test::Scratch_Dir scratch("sa");
  Anneal_Search_Result out;
  ASSERT_TRUE(Simulated_Annealing(1, (scratch.path / "two").string(), 0, set, params, two_phase_input(d1, d2), log,
                                  out, two, par))
      << out.message;
  ASSERT_EQ(out.results.size(), 2u);
  const Anneal_Result &one = out.results[0], &second = out.results[1];
  for (size_t j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    // phase 1 holds its best; phase 2's kept rows carry it unchanged
    EXPECT_FLOAT_EQ(two.Atoms(2).Values(static_cast<int>(j) + 1), one.rows[0][j]);
    for (int s = 0; s < second.Filled_Rows(); ++s) EXPECT_FLOAT_EQ(second.rows[static_cast<size_t>(s)][j], one.rows[0][j]);
    // and phase 2's own parameters are its atom's values
    EXPECT_FLOAT_EQ(two.Atoms(4).Values(static_cast<int>(j) + 1), second.rows[0][j + 3]);
  }
}

// The number of reflections a phase used is the next phase's Num_Ref: with
// Num_Ref 0, a first phase of 4 reflections leaves phase 2 a window of its
// last 4; a first phase of all reflections leaves phase 2 (of 4) all of its.
TEST_F(TwoAtomSearch, NumRefOfAPhaseCarriesToTheNext) {
  const int n = data.refl.size();
  ASSERT_GT(n, 4);
  const struct {
    int last1, last2, used2;
  } cases[] = {{4, n, 4}, {n, 4, 4}, {n, n, n}};
  for (const auto& c : cases) {
    Job_Model_Type two;
    ASSERT_NO_FATAL_FAILURE(two_phase_job(two));
    set.NumTemps = 0;
    set.Num_Ref = 0;
    Anneal_Data d1 = data, d2 = data;
    Anneal_Log_Type log = atom_2_log();
    const korv::test::Scratch_Dir scratch("sa");
    const auto prepare = two_phase_input(d1, d2, c.last1, c.last2);
    Anneal_Search_Result out;
    ASSERT_TRUE(Simulated_Annealing(1, (scratch.path / "two").string(), 0, set, params, prepare, log, out, two, par))
        << out.message;
    ASSERT_EQ(out.results.size(), 2u);
    EXPECT_EQ(out.results[0].Num_Ref, c.last1);
    EXPECT_EQ(out.results[1].Num_Ref, c.used2) << c.last1 << " then " << c.last2;
  }
}

// The cost label follows the rules of every phase in turn, a phase that is
// not searched included: phase 1 of flipping ratios (Irf 2) names the cost
// of phase 2 (Irf 4, integrated intensities) "<R-factor(Flip)"; a negative
// Accept makes every cost a chi-square.
TEST_F(TwoAtomSearch, CostLabelFollowsEveryPhase) {
  const struct {
    int itypd1;
    bool chi_square;
    const char* label;
  } cases[] = {{2, false, " <R-factor(Flip): "}, {0, false, " <R-factor(F2)>: "}, {2, true, " <Chi-squared>: "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Job_Model_Type two;
    ASSERT_NO_FATAL_FAILURE(two_phase_job(two));
    two.Patterns(1).Phase(1).Irf = 2;
    two.Phases(1).Pattern(1).itypd = c.itypd1;
    two.Phases(2).Pattern(1).itypd = 0;
    two.Options.Accept_Negative = c.chi_square;
    set.NumTemps = 0;
    Anneal_Data d1 = data, d2 = data;
    Anneal_Log_Type log = atom_2_log();
    std::vector<std::string> screen;
    log.show = [&](std::string_view l) { screen.emplace_back(l); };
    const korv::test::Scratch_Dir scratch("sa");
    const auto prepare = two_phase_input(d1, d2);
    Anneal_Search_Result out;
    ASSERT_TRUE(Simulated_Annealing(1, (scratch.path / "two").string(), 0, set, params, prepare, log, out, two, par))
        << out.message;
    ASSERT_EQ(out.phases, std::vector<int>{2});
    int sol = 0;
    for (const std::string& l : screen)
      if (l.starts_with(" Sol#:")) {
        ++sol;
        EXPECT_NE(l.find(c.label), std::string::npos) << l;
      }
    EXPECT_GE(sol, 1);
  }
}

// The header lines of a searched phase open its part of the annealing log
// before its observations are prepared: a phase whose observations cannot
// be prepared (the search stops there) has them in the log all the same.
TEST_F(TwoAtomSearch, PhaseHeaderBeforeItsObservations) {
  job.Phases(1).Phase_Name = "Two atoms";
  job.Patterns(1).Phase(1).Irf = 4;
  const struct {
    bool prepared;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prepared);
    set.NumTemps = 0;
    Anneal_Log_Type log = atom_2_log();
    const korv::test::Scratch_Dir scratch("sa");
    const std::string code = (scratch.path / "one").string();
    Anneal_Search_Result out;
    const bool ok = Simulated_Annealing(
        1, code, 0, set, params, [&](int, Anneal_Phase_Input& in) { return c.prepared && all_reflections(in); }, log,
        out, job, par);
    EXPECT_EQ(ok, c.prepared);
    const std::string anl = korv::test::read_file(code + ".anl");
    const std::string cfg = korv::test::read_file(code + ".cfg");
    const std::string names = "  X_a2      Y_a2      Z_a2    ";
    EXPECT_EQ(anl.substr(0, anl.find('\n', anl.find("! NT")) + 1),
              "! Simulated Anneling Run from Pravelin 2000\n! Two atoms" + std::string(21, ' ') +
                  "\n! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp   " + names + "\n");
    EXPECT_EQ(cfg.substr(0, cfg.find('\n', cfg.find("! NT")) + 1),
              "! Simulated Anneling Run from Pravelin 2000\n! NT    Temp   R-optimum" + names + "\n");
    // the header once, also where the phase was searched
    EXPECT_EQ(anl.find("! NT", anl.find("! NT") + 1), std::string::npos);
  }
}

// Ls2 4: after every temperature the plot points of the current
// configuration (one per observation of the window) and a redraw.
TEST_F(TwoAtomSearch, PlotRefreshedEveryTemperature) {
  set.NumTemps = 3;
  set.NCyclM = 2;
  set.Num_Ref = 7;
  Anneal_Log_Type log;
  log.Ls2 = 4;
  log.names = {"X", "Y", "Z"};
  std::vector<int> redraws;
  log.refresh_plot = [&](int NT) {
    redraws.push_back(NT);
    EXPECT_EQ(data.plot_points, 7);
  };
  Anneal_Result res;
  ASSERT_TRUE(Simulated_Annealing_Phase(1, 1, 0, 1, data.refl.size(), sum_obs, set, params, data, res, job, par, &log))
      << data.message;
  std::vector<int> expect;
  for (int t = 1; t <= res.temperatures; ++t) expect.push_back(t);
  EXPECT_EQ(redraws, expect);
}

// Ls2 4 evaluates the current configuration for the plot after every
// temperature, with a window to redraw or without one (the console): one
// evaluation more per temperature than the initial, trial and final ones,
// and the plot points of the window's observations left in place.  Other
// Ls2 values evaluate no plot.
TEST_F(TwoAtomSearch, PlotEvaluatedEveryTemperatureWithOrWithoutAWindow) {
  struct Case {
    int Ls2;
    bool window;
    int plots_per_temperature;
  };
  const Case cases[] = {{4, true, 1}, {4, false, 1}, {0, false, 0}, {5, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Ls2 * 10 + c.window);
    for (int j = 1; j <= 3; ++j) job.Atoms(2).Values(j) = 0.5f;
    data.plot_points = -1;
    set.NumTemps = 3;
    set.NCyclM = 2;
    set.Num_Ref = 7;
    Anneal_Log_Type log;
    log.Ls2 = c.Ls2;
    log.names = {"X", "Y", "Z"};
    int redraws = 0;
    if (c.window) log.refresh_plot = [&](int) { ++redraws; };
    Anneal_Result res;
    ASSERT_TRUE(
        Simulated_Annealing_Phase(1, 1, 0, 1, data.refl.size(), sum_obs, set, params, data, res, job, par, &log))
        << data.message;
    ASSERT_FALSE(res.figures.empty());
    const int trials = res.figures.back().evaluations;
    EXPECT_EQ(trials, 3 * 2 * res.temperatures);  // every move of every cycle evaluated
    EXPECT_EQ(res.evaluations, 1 + trials + c.plots_per_temperature * res.temperatures + 1);
    EXPECT_EQ(redraws, c.window ? res.temperatures : 0);
    EXPECT_EQ(data.plot_points, c.plots_per_temperature ? 7 : -1);
  }
}

// With every move refused the temperature's statistics fall back on the
// last trial: no counted acceptance, %Acc 0 (so the search stops there),
// <cost> the current cost.
TEST_F(TwoAtomSearch, AllMovesRefusedStopsWithTheCurrentCost) {
  set.T_ini = 1.0e-30f;  // every uphill move refused
  set.InitConf = 1;
  for (int j = 1; j <= 3; ++j) job.Atoms(2).Values(j) = truth[j - 1];  // start at the minimum
  set.NumTemps = 5;
  Anneal_Result res;
  ASSERT_TRUE(run(res));
  ASSERT_EQ(res.figures.size(), 1u);
  EXPECT_EQ(res.figures[0].pacc, 0.0f);
  EXPECT_FLOAT_EQ(res.figures[0].mean_cost, res.initial_cost);
  EXPECT_FLOAT_EQ(res.figures[0].Cp, 0.0f);
}

// A domain population moves against population 1 of the last domain; a move
// pushing that one outside [0, 1] is halved until it fits, and refused
// when it never does.
TEST(SearchShift, DomainPopulationHalvingIsBounded) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 1));
  auto& d = One_Domain_Set(job, 2);
  d.Domain.populations(1, 1) = 0.7f;
  d.Domain.populations(1, 2) = 0.3f;
  d.Mpop(1, 1) = 1.0f;
  korv::Array1<int> ap(2, 0), pp(2, 0), dp(2, 0);
  dp(1) = 1;
  int cursor = 2;
  float shift = 0.8f;
  bool halved = false;
  EXPECT_TRUE(Shift_SA_Parameter(1, 1, 1, cursor, -1, ap, pp, dp, shift, halved, job));
  EXPECT_TRUE(halved);
  EXPECT_FLOAT_EQ(shift, 0.2f);  // 0.8 -> 0.4 -> 0.2
  EXPECT_FLOAT_EQ(d.Domain.populations(1, 1), 0.9f);
  EXPECT_NEAR(d.Domain.populations(1, 2), 0.1f, 1e-6);
  EXPECT_EQ(cursor, 2);
  d.Domain.populations(1, 2) = 1.5f;  // already outside
  shift = 0.1f;
  EXPECT_FALSE(Shift_SA_Parameter(1, 1, 1, cursor, -1, ap, pp, dp, shift, halved, job));
  EXPECT_FLOAT_EQ(d.Domain.populations(1, 1), 0.9f);
  EXPECT_FLOAT_EQ(d.Domain.populations(1, 2), 1.5f);
}

// The moved population is compensated by the population of the last domain
// that the set leaves dependent: the first without chirality, the second
// with it.  Two domains, populations 0.4, 0.3 (first) and 0.2, 0.1
// (second); place k is the first population of domain k, k - 2 the second.
TEST(SearchShift, ChiralSetCompensatesTheSecondPopulationOfTheLastDomain) {
  struct Case {
    bool chirality;
    int k;
    float shift;
    bool halved;
    float shift_made, p11, p12, p21, p22;
  };
  const Case cases[] = {
      {false, 1, 0.05f, false, 0.05f, 0.45f, 0.25f, 0.2f, 0.1f},
      {true, 1, 0.05f, false, 0.05f, 0.45f, 0.3f, 0.2f, 0.05f},
      // 0.1 - 0.3 and 0.1 - 0.15 below 0: halved twice, to 0.075
      {true, 3, 0.3f, true, 0.075f, 0.4f, 0.3f, 0.275f, 0.025f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k + 10 * c.chirality);
    Job_Model_Type job;
    ASSERT_TRUE(Create_Job_Model(job, 1, 1, 1));
    auto& d = One_Domain_Set(job, 2);
    d.Domain.chirality = c.chirality;
    d.Domain.populations(1, 1) = 0.4f;
    d.Domain.populations(1, 2) = 0.3f;
    d.Domain.populations(2, 1) = 0.2f;
    d.Domain.populations(2, 2) = 0.1f;
    for (int p = 1; p <= 2; ++p)
      for (int j = 1; j <= 2; ++j) d.Mpop(p, j) = 1.0f;
    korv::Array1<int> ap(2, 0), pp(2, 0), dp(2, 0);
    dp(1) = c.k;
    int cursor = 2;
    float shift = c.shift;
    bool halved = !c.halved;
    ASSERT_TRUE(Shift_SA_Parameter(1, 1, 1, cursor, -1, ap, pp, dp, shift, halved, job));
    EXPECT_EQ(halved, c.halved);
    EXPECT_FLOAT_EQ(shift, c.shift_made);
    EXPECT_NEAR(d.Domain.populations(1, 1), c.p11, 1e-6f);
    EXPECT_NEAR(d.Domain.populations(1, 2), c.p12, 1e-6f);
    EXPECT_NEAR(d.Domain.populations(2, 1), c.p21, 1e-6f);
    EXPECT_NEAR(d.Domain.populations(2, 2), c.p22, 1e-6f);
  }
}

// Atom places: the first and the further ones, each by its multiplier.
TEST(SearchShift, AtomPlacesMoveByTheirMultipliers) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 3));
  job.Atoms(2).Codes(1) = 1.0f;
  job.Atoms(3).Codes(2) = -0.5f;
  korv::Array1<int> ap(3, 0), pp(3, 0), dp(3, 0);
  ap(1) = Atom_Place_Code(2, 1);
  ap(3) = Atom_Place_Code(3, 2);
  int cursor = 3;
  float shift = 0.2f;
  bool halved = true;
  ASSERT_TRUE(Shift_SA_Parameter(1, 1, 1, cursor, 2, ap, pp, dp, shift, halved, job));
  EXPECT_FALSE(halved);
  EXPECT_EQ(cursor, 4);
  EXPECT_FLOAT_EQ(job.Atoms(2).Values(1), 0.2f);
  EXPECT_FLOAT_EQ(job.Atoms(3).Values(2), -0.1f);
}

// A phase with three magnetic domains: a random start draws the flagged
// parameter (population 1 of domain 1) with the compensating population
// (domain 3) and divides both by their sum; after a temperature all
// populations are divided by their sum, and a zero sum stays zero.
TEST_F(TwoAtomSearch, DomainPopulationsDrawnAndNormalised) {
  auto& d = One_Domain_Set(job, 3);
  d.Domain.populations(1, 1) = 0.2f;
  d.Domain.populations(1, 2) = 0.2f;
  d.Domain.populations(1, 3) = 0.2f;
  Flag_First_Population(d);
  Anneal_Result res;
  ASSERT_TRUE(run(res)) << data.message;
  const float p1 = d.Domain.populations(1, 1), p3 = d.Domain.populations(1, 3);
  EXPECT_NEAR(p1 + p3, 1.0f, 1.0e-6f);
  EXPECT_NE(p1, 0.2f);
  EXPECT_FLOAT_EQ(d.Domain.populations(1, 2), 0.2f);  // neither drawn nor normalised yet
  EXPECT_FLOAT_EQ(res.rows[0][3], p1);                 // the drawn value is the parameter's
  // Limits of 0 only: the draws sum to 0 and are left undivided, not NaN.
  params.back().hi = 0.0f;
  ASSERT_TRUE(run(res)) << data.message;
  EXPECT_EQ(d.Domain.populations(1, 1), 0.0f);
  EXPECT_EQ(d.Domain.populations(1, 3), 0.0f);

  // One temperature, from the model: the three populations sum to 1 after it.
  params.pop_back();
  set.InitConf = 1;
  set.NumTemps = 1;
  d.Domain.populations(1, 1) = 0.3f;  // the sum of both populations of all domains: 1.2
  d.Domain.populations(1, 2) = 0.2f;
  d.Domain.populations(1, 3) = 0.5f;
  d.Domain.populations(2, 1) = 0.2f;
  ASSERT_TRUE(run(res)) << data.message;
  EXPECT_NEAR(d.Domain.populations(1, 1), 0.25f, 1.0e-6f);
  EXPECT_NEAR(d.Domain.populations(1, 3), 0.5f / 1.2f, 1.0e-6f);
  EXPECT_NEAR(d.Domain.populations(2, 1), 0.2f / 1.2f, 1.0e-6f);
  for (int k = 1; k <= 2; ++k)
    for (int j = 1; j <= 3; ++j) d.Domain.populations(k, j) = 0.0f;
  ASSERT_TRUE(run(res)) << data.message;
  for (int k = 1; k <= 2; ++k)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(d.Domain.populations(k, j), 0.0f);
}

// With chirality the random start's further value goes to the second
// population of the last domain: the drawn population and that one sum to
// 1, the first population of the last domain keeps its value.
TEST_F(TwoAtomSearch, ChiralDomainsDrawTheSecondPopulationOfTheLastDomain) {
  auto& d = One_Domain_Set(job, 2);
  d.Domain.chirality = true;
  for (int p = 1; p <= 2; ++p)
    for (int j = 1; j <= 2; ++j) d.Domain.populations(p, j) = 0.25f;
  Flag_First_Population(d);
  Anneal_Result res;
  ASSERT_TRUE(run(res)) << data.message;
  const float p11 = d.Domain.populations(1, 1), p22 = d.Domain.populations(2, 2);
  EXPECT_NE(p11, 0.25f);
  EXPECT_NEAR(p11 + p22, 1.0f, 1.0e-6f);
  EXPECT_FLOAT_EQ(d.Domain.populations(1, 2), 0.25f);
  EXPECT_FLOAT_EQ(d.Domain.populations(2, 1), 0.25f);
}

// A phase whose intensities depend on the real/imaginary indicator of
// basis coefficient 3: with indicator 1 they are the observations, with 0
// every second one is doubled.  The search flips the indicator to 1, and
// every cycle evaluates each listed switch once more; a coefficient number
// outside 1..12 is not listed.  Switches accepted in fewer than 5 % of the
// counted moves are turned off for the rest of the phase.
TEST_F(TwoAtomSearch, RealImaginarySwitchFindsTheIndicator) {
  job.Phases(1).Jbt = 1;
  const int n = data.refl.size();
  for (int r = 1; r <= n; ++r) data.refl(r).fobs = 1.0f + static_cast<float>(r % 3);
  sum_obs = 0.0f;
  for (int r = 1; r <= n; ++r) sum_obs += data.refl(r).fobs;
  data.kernel = [this](int r, const korv::Vec3f&, float) {
    const float f = 1.0f + static_cast<float>(r % 3);
    return job.Phases(1).Real_Imag_Ind(3) == 1 || r % 2 == 0 ? f : 2.0f * f;
  };
  job.Phases(1).Real_Imag_Ind(3) = 0;
  set.Real_Imag_List = {3, 13, 0};
  set.T_ini = 0.01f;
  set.Anneal = 1.0f;
  set.NumTemps = 4;
  set.NCyclM = 10;
  Anneal_Result res;
  ASSERT_TRUE(run(res)) << data.message;
  EXPECT_EQ(job.Phases(1).Real_Imag_Ind(3), 1);
  EXPECT_LT(res.final_cost, 1.0e-4f);
  EXPECT_GT(res.initial_cost, 10.0f);
  // The start, 3 moves and 1 switch per cycle, the end.
  EXPECT_EQ(res.evaluations, 1 + set.NumTemps * set.NCyclM * (3 + 1) + 1);

  // 20 more parameters standing nowhere, each evaluated in its turn: at
  // most 10 accepted switches of 23 x 10 counted moves (4.3 %) turn the
  // switches off after the first temperature.
  for (auto* a : {&par.IANA, &par.ILI}) *a = korv::Array1<int>(30, 0);
  for (auto* a : {&par.DVX, &par.SHF, &par.DERIV, &par.VALX, &par.SVALX}) *a = korv::Array1<float>(30, 0.0f);
  for (int k = 10; k < 30; ++k) params.push_back({k, 0.0f, 1.0f, 0.1f, false, false});
  job.Phases(1).Real_Imag_Ind(3) = 0;
  ASSERT_TRUE(run(res)) << data.message;
  EXPECT_EQ(res.evaluations, 1 + set.NumTemps * set.NCyclM * 23 + set.NCyclM + 1);
}

// The end of a phase of Jbt < 0 (and only of such a phase) lists the
// moments of the best configuration in the listing.
TEST_F(TwoAtomSearch, NegativePhaseTypeListsTheMoments) {
  for (int jbt : {-1, 1}) {
    Job = job;
    Job.Phases(1).Jbt = jbt;
    Job.Patterns(1).Phase(1).Irf = 4;
    data.kernel = [](int r, const korv::Vec3f&, float) { return 1.0f + static_cast<float>(r % 3); };
    set.NumTemps = 2;
    set.NCyclM = 3;
    korv::io::open_unit_memory(7);
    Anneal_Log_Type log = atom_2_log(7);
    auto prepare = [&](int, Anneal_Phase_Input& in) { return all_reflections(in); };
    const korv::test::Scratch_Dir scratch("sa");
    const std::filesystem::path& dir = scratch.path;
    Anneal_Search_Result out;
    ASSERT_TRUE(Simulated_Annealing(1, (dir / "mag").string(), 0, set, params, prepare, log, out, Job, par))
        << out.message;
    const std::string listing = korv::io::memory_contents(7);
    korv::io::close_unit(7);
    std::filesystem::remove_all(dir);
    const size_t at = listing.find(" => Crystallographic components of Fourier Coefficients of Magnetic Moments");
    EXPECT_EQ(at != std::string::npos, jbt < 0) << jbt;
  }
  Job = Job_Model_Type{};
}

}  // namespace refine_simulated_annealing_test

}  // namespace refine
