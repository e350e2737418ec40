#include "refine_monte_carlo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_shell_state.h"

namespace refine {
namespace refine_monte_carlo_test {

// P 1, a = 5 A: f = 10 at the origin and f = 5 at x = (1/4, 0, 0) give
// |F(h00)|^2 = 125, 25, 125, 225 for h = 1..4.
struct MonteCarlo : ::testing::Test {
  Job_Model_Type job;
  Anneal_Data data;
  Refined_Param_Type par;
  std::vector<Search_Parameter> params;
  void SetUp() override {
    ASSERT_TRUE(Create_Job_Model(job, 1, 1, 2));
    korv::Set_SpaceGroup("P 1", job.Phases(1).SpG);
    Set_Search_Symmetry(job.Phases(1).SpG, data);
    for (int a = 1; a <= 2; ++a) job.Atoms(a).Values(5) = 1.0f;
    job.Atoms(2).Values(1) = 0.25f;
    job.Patterns(1).Phase(1).Params.Values(1) = 1.0f;
    data.species(1).coef(9) = 10.0f;
    data.species(2).coef(9) = 5.0f;
    data.atom_species = korv::Array1<int>{1, 2};
    data.refl = korv::Array1<Search_Reflection>(4);
    for (int r = 1; r <= 4; ++r) {
      data.refl(r).h = r;
      data.refl(r).s = 0.1f * r;
    }
    korv::Vec<float, 9> metric{};
    metric(1) = metric(5) = metric(9) = 0.04f;
    ASSERT_TRUE(Size_Term_Table(data, 2, 4, 8));
    ASSERT_TRUE(Precompute_Atom_Reflection_Terms(job.Phases(1), 4, 1, metric, data));
    for (auto* a : {&par.IANA, &par.ILI}) *a = korv::Array1<int>(10, 0);
    for (auto* a : {&par.DVX, &par.SHF, &par.DERIV}) *a = korv::Array1<float>(10, 0.0f);
  }
};

// Walking 4, 3, 2, 1 with threshold 1 sigma: 400 (obs 10, sigma 20) and 300
// (obs -1) are carried into 200 (obs 400): |400 - (225 + 125 + 25)| = 25;
// 100 alone: |100 - 125| = 25.  W = 500 (the observations above it), so
// RF2 = 100 * 50 / 500 without rescale.  With it, M = 500 / 500 = 1 too.
TEST_F(MonteCarlo, RF2OfGroupedObservationsByHand) {
  const float obs[] = {100.0f, 400.0f, -1.0f, 10.0f};
  for (int r = 1; r <= 4; ++r) {
    data.refl(r).fobs = obs[r - 1];
    data.refl(r).sigma = 1.0f;
  }
  data.refl(4).sigma = 20.0f;
  float M = 0.0f;
  EXPECT_NEAR(Monte_Carlo_RF2(job, 1, 1, 0, 1, 4, false, 1.0f, data, &M), 10.0f, 1e-4);
  EXPECT_FLOAT_EQ(M, 1.0f);
  // Rescaled: W = 500, sum c = 500: M = 1; doubling the scale slot halves M.
  job.Patterns(1).Phase(1).Params.Values(1) = 2.0f;
  EXPECT_NEAR(Monte_Carlo_RF2(job, 1, 1, 0, 1, 4, true, 1.0f, data, &M), 10.0f, 1e-4);
  EXPECT_NEAR(M, 0.5f, 1e-6);
}

// A parameter that changes no intensity (the B of an atom at zero
// occupancy) gives equal RF2 in every trial: each enters after its equals,
// so the list keeps the first trials in their order.
TEST_F(MonteCarlo, TiesRankAfterEarlierEquals) {
  for (int r = 1; r <= 4; ++r) data.refl(r).fobs = 100.0f;
  job.Atoms(2).Values(5) = 0.0f;
  job.Atoms(2).Numbers(4) = 1;
  job.Atoms(2).Codes(4) = 1.0f;
  params.push_back({1, 0.0f, 2.0f, 0.1f, false, false});
  Monte_Carlo_Settings set;
  set.Nconfg = 10;
  set.Nsolu = 3;
  Monte_Carlo_Result res;
  ASSERT_TRUE(Monte_Carlo_Phase(1, 1, 0, 1, 4, set, params, data, res, job, par)) << data.message;
  EXPECT_EQ(res.trial, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(res.improvements, 3);
  EXPECT_FLOAT_EQ(res.rf2[0], res.rf2[2]);
  EXPECT_FLOAT_EQ(job.Atoms(2).Values(4), res.rows[0][0]);  // solution 1 in the model
}

// With a title the search lists itself: every fourth improvement the title,
// each improvement its RF2 line and parameter rows, then the best
// configurations on the screen, the listing and the summary.  Atom 2 empty:
// every configuration gives F^2 = 100 = Fobs, RF2 = 0, so trials 1, 2, 3
// fill places 1, 2, 3 (ties rank after) and the later ones are dropped.
// A trial draws its values by walking the phase's atom slots: the B of
// atom 1 (parameter 2) before the x of atom 2 (parameter 1), whatever the
// order of the search list, so the same seed gives the same
// configurations for either order.
TEST_F(MonteCarlo, TrialsDrawInTheOrderOfThePlaces) {
  const float obs[] = {130.0f, 20.0f, 110.0f, 230.0f};
  for (int r = 1; r <= 4; ++r) data.refl(r).fobs = obs[r - 1];
  job.Atoms(2).Numbers(1) = 1, job.Atoms(2).Codes(1) = 1.0f;
  job.Atoms(1).Numbers(4) = 2, job.Atoms(1).Codes(4) = 1.0f;
  const Search_Parameter x2{1, 0.0f, 0.5f, 0.1f, false, false}, b1{2, 0.0f, 2.0f, 0.1f, false, false};
  Monte_Carlo_Settings set;
  set.Nconfg = 6;
  set.Nsolu = 6;
  set.Seed = 12345;
  const Job_Model_Type start = job;
  std::vector<std::vector<float>> by_number[2];
  int k = 0;
  for (const auto& list : {std::vector<Search_Parameter>{x2, b1}, std::vector<Search_Parameter>{b1, x2}}) {
    job = start;
    Monte_Carlo_Result res;
    ASSERT_TRUE(Monte_Carlo_Phase(1, 1, 0, 1, 4, set, list, data, res, job, par)) << data.message;
    for (const auto& row : res.rows) {
      // (x of atom 2, B of atom 1) of each ranked configuration
      by_number[k].push_back(list[0].number == 1 ? std::vector<float>{row[0], row[1]}
                                                 : std::vector<float>{row[1], row[0]});
    }
    ++k;
  }
  EXPECT_EQ(by_number[0], by_number[1]);
  ASSERT_GE(by_number[0].size(), 2u);
  EXPECT_NE(by_number[0][0], by_number[0][1]);  // the trials drew different configurations
}

TEST_F(MonteCarlo, SearchListsItsImprovementsAndBestConfigurations) {
  for (int r = 1; r <= 4; ++r) data.refl(r).fobs = 100.0f;
  job.Atoms(2).Values(5) = 0.0f;
  job.Atoms(2).Numbers(4) = 1;
  job.Atoms(2).Codes(4) = 1.0f;
  params.push_back({1, 1.5f, 1.5f, 0.1f, false, false});
  Monte_Carlo_Settings set;
  set.Nconfg = 10;
  set.Nsolu = 3;
  set.Title = " **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****";
  std::vector<std::string> screen;
  Installed_Services.Show_Message = [&](std::string_view t) { screen.emplace_back(t); };
  Installed_Services.Show_Message_Int = [&](std::string_view t, int i, float, int, std::optional<std::string_view>) {
    screen.push_back(std::string(t) + "|" + std::to_string(i));
  };
  for (int u : {7, 8}) ASSERT_EQ(korv::io::open_unit_memory(u), 0);
  Monte_Carlo_Result res;
  const bool ok = Monte_Carlo_Phase(1, 1, 0, 1, 4, set, params, data, res, job, par);
  Installed_Services.Show_Message = nullptr;
  Installed_Services.Show_Message_Int = nullptr;
  const std::string out = korv::io::memory_contents(7), sum = korv::io::memory_contents(8);
  for (int u : {7, 8}) korv::io::close_unit(u);
  ASSERT_TRUE(ok) << data.message;
  const std::string rows = "          1\n     1.5000\n";
  const std::string conf = korv::fixed_text(" -> Configuration parameters (     4 reflections):", 80);
  std::string want = "\n          => BEST STARTING CONFIGURATIONS FOR PHASE:  1\n\n" + conf + "\n\n";
  for (int k = 1; k <= 3; ++k) want += "\n Sol#: " + std::to_string(k) + " RF2=   0.000 :: \n" + rows;
  EXPECT_EQ(out, want);
  EXPECT_EQ(sum, want);
  const std::vector<std::string> first = {"",
                                          set.Title,
                                          "",
                                          "",
                                          " => RF2-Factor for the best 1th solution:    0.000",
                                          "        1",
                                          "   1.5000",
                                          "",
                                          " => RF2-Factor for the best 2th solution:    0.000",
                                          " -> Parameters of configuration no.: |2",
                                          "        1",
                                          "   1.5000"};
  ASSERT_GE(screen.size(), first.size());
  EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + static_cast<long>(first.size())), first);
  const std::vector<std::string> last = {" Sol#: 3 RF2=   0.000 :: ", "          1", "     1.5000", "",
                                         " => RF2-Factor for the best solution (all reflections):    0.000", ""};
  EXPECT_EQ(std::vector<std::string>(screen.end() - static_cast<long>(last.size()), screen.end()), last);
  EXPECT_NE(std::find(screen.begin(), screen.end(), "     => BEST STARTING CONFIGURATIONS FOR PHASE:|1"), screen.end());
}

TEST_F(MonteCarlo, SearchRanksWindowAndRefusals) {
  for (int r = 1; r <= 4; ++r) data.refl(r).fobs = data.refl(r).h % 2 == 1 ? 125.0f : (r == 2 ? 25.0f : 225.0f);
  job.Atoms(2).Numbers(1) = 1;
  job.Atoms(2).Codes(1) = 1.0f;
  params.push_back({1, 0.0f, 0.5f, 0.1f, false, false});
  Monte_Carlo_Settings set;
  set.Nconfg = 400;
  set.Nsolu = 5;
  set.Num_Ref = 3;
  set.Seed = 9;
  Monte_Carlo_Result res;
  ASSERT_TRUE(Monte_Carlo_Phase(1, 1, 0, 1, 4, set, params, data, res, job, par));
  EXPECT_EQ(res.Num_Ref, 3);
  for (size_t k = 1; k < res.rf2.size(); ++k) EXPECT_LE(res.rf2[k - 1], res.rf2[k]);
  // In [0, 1/2] only x = 1/4 fits: 400 draws come within 0.01 of it.
  EXPECT_NEAR(res.rows[0][0], 0.25f, 0.01f);
  EXPECT_LT(res.rf2_all, 2.0f);
  // The final scale takes W and sum c over the same (whole) range: about
  // 500 / 500, not the window's 375 over the whole 500.
  EXPECT_NEAR(res.scale, 1.0f, 0.02f);
  // The search scale, applied to scale factors 1..6.
  EXPECT_NEAR(job.Patterns(1).Phase(1).Params.Values(1), res.scale, 1e-6);
  // Same seed, same ranking.
  Monte_Carlo_Result again;
  ASSERT_TRUE(Monte_Carlo_Phase(1, 1, 0, 1, 4, set, params, data, again, job, par));
  EXPECT_EQ(again.rows, res.rows);
  EXPECT_EQ(again.trial, res.trial);
  // No configuration, no list: refused.
  set.Nconfg = 0;
  EXPECT_FALSE(Monte_Carlo_Phase(1, 1, 0, 1, 4, set, params, data, res, job, par));
  set.Nconfg = 1;
  set.Nsolu = 0;
  EXPECT_FALSE(Monte_Carlo_Phase(1, 1, 0, 1, 4, set, params, data, res, job, par));
}

// A search without parameters (a grid search, Cry -2, without limits
// lines) tries the model as it stands in every trial: every trial gives
// the same RF2 and enters after its equals until the list is full; the
// model is left as it was.  Here x = 0.3 against the observations of
// x = 1/4: |F(h00)|^2 = 125 + 100 cos(2 pi h 0.3), by hand.
TEST_F(MonteCarlo, SearchWithoutParametersTriesTheModelAsItStands) {
  for (int r = 1; r <= 4; ++r) data.refl(r).fobs = data.refl(r).h % 2 == 1 ? 125.0f : (r == 2 ? 25.0f : 225.0f);
  job.Atoms(2).Values(1) = 0.3f;
  Monte_Carlo_Settings set;
  set.Nconfg = 5;
  set.Nsolu = 3;
  set.Nscalef = false;
  Monte_Carlo_Result res;
  ASSERT_TRUE(Monte_Carlo_Phase(1, 1, 0, 1, 4, set, {}, data, res, job, par)) << data.message;
  double R = 0.0, W = 0.0;
  for (int h = 1; h <= 4; ++h) {
    const double calc = 125.0 + 100.0 * std::cos(2.0 * M_PI * h * 0.3);
    R += std::abs(data.refl(h).fobs - calc);
    W += data.refl(h).fobs;
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(res.rf2[static_cast<size_t>(k)], 100.0 * R / W, 1e-3) << k;
  EXPECT_EQ(res.trial, (std::vector<int>{1, 2, 3}));
  EXPECT_FLOAT_EQ(job.Atoms(2).Values(1), 0.3f);
}

// Nscalef = 0: M = 1 and the scale slots stay; unreached rows keep 9.9999e24.
TEST_F(MonteCarlo, NoRescaleAndUnreachedRows) {
  for (int r = 1; r <= 4; ++r) data.refl(r).fobs = 100.0f;
  job.Atoms(2).Numbers(1) = 1;
  job.Atoms(2).Codes(1) = 1.0f;
  params.push_back({1, 0.0f, 1.0f, 0.1f, false, false});
  Monte_Carlo_Settings set;
  set.Nconfg = 1;
  set.Nsolu = 3;
  set.Nscalef = false;
  Monte_Carlo_Result res;
  ASSERT_TRUE(Monte_Carlo_Phase(1, 1, 0, 1, 4, set, params, data, res, job, par));
  EXPECT_FLOAT_EQ(res.scale, 1.0f);
  EXPECT_FLOAT_EQ(job.Patterns(1).Phase(1).Params.Values(1), 1.0f);
  EXPECT_FLOAT_EQ(res.rf2[1], 9.9999e24f);
  EXPECT_FLOAT_EQ(res.rf2[2], 9.9999e24f);
}

}  // namespace refine_monte_carlo_test

}  // namespace refine

namespace refine {
namespace refine_monte_carlo_test {

// A random configuration walks atom 1, atom 2, then the profile slots:
// parameter 1 (x of atom 1, then -x of atom 2) draws at atom 1 in [0, 1);
// parameter 2 (y of atom 1 with multiplier 2, then profile slot 6) draws at
// atom 1 in [2, 4), its shift being the change over 2; parameter 3 has no
// limits line and keeps its places.  The draws are the generator's first
// two uniforms, u1 and u2.
TEST(RandomTrialConfiguration, FirstPlacesDrawFurtherPlacesFollow) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 2));
  Refined_Param_Type par;
  for (auto* a : {&par.IANA, &par.NUMPAR}) *a = korv::Array1<int>(4, 0);
  for (auto* a : {&par.SHF, &par.VLIM1, &par.VLIM2}) *a = korv::Array1<float>(4, 0.0f);
  par.NUMPAR(1) = par.NUMPAR(2) = 1;
  par.VLIM2(1) = 1.0f;
  par.VLIM1(2) = 2.0f;
  par.VLIM2(2) = 4.0f;
  par.VLIM1(3) = 5.0f;
  par.VLIM2(3) = 6.0f;
  struct Place {
    int atom, slot;  // atom 0: a profile slot
    int number;
    float multiplier, value;
  };
  const Place places[] = {{1, 1, 1, 1.0f, 0.5f}, {1, 2, 2, 2.0f, 3.0f}, {2, 1, 1, -1.0f, 0.2f},
                          {2, 4, 3, 1.0f, 0.7f}, {0, 6, 2, 1.0f, 0.04f}, {0, 1, 3, 1.0f, 1.5f}};
  auto& pp = job.Patterns(1).Phase(1).Params;
  for (const Place& p : places) {
    if (p.atom == 0) {
      pp.Values(p.slot) = p.value, pp.Numbers(p.slot) = p.number, pp.Codes(p.slot) = p.multiplier;
    } else {
      Refine_Atom_Type& a = job.Atoms(p.atom);
      a.Values(p.slot) = p.value, a.Numbers(p.slot) = p.number, a.Codes(p.slot) = p.multiplier;
    }
  }
  korv::Pcg32 rng, copy;
  Seed_Monte_Carlo_Generator(rng, 77);
  Seed_Monte_Carlo_Generator(copy, 77);
  const float u1 = static_cast<float>(copy.next() >> 8) / 16777216.0f;
  const float u2 = static_cast<float>(copy.next() >> 8) / 16777216.0f;
  Random_Trial_Configuration(1, 1, 0, 2, rng, job, par);
  const float x1 = u1, y1 = 2.0f + 2.0f * u2;
  EXPECT_FLOAT_EQ(job.Atoms(1).Values(1), x1);
  EXPECT_FLOAT_EQ(job.Atoms(1).Values(2), y1);
  EXPECT_FLOAT_EQ(job.Atoms(2).Values(1), 0.2f - (x1 - 0.5f));         // -1 times the shift of 1
  EXPECT_FLOAT_EQ(pp.Values(6), 0.04f + (y1 - 3.0f) / 2.0f);           // the shift of 2: its change over 2
  EXPECT_FLOAT_EQ(job.Atoms(2).Values(4), 0.7f);                       // parameter 3: no limits line
  EXPECT_FLOAT_EQ(pp.Values(1), 1.5f);
  EXPECT_EQ(par.IANA(1), 1);
  EXPECT_EQ(par.IANA(2), 1);
  EXPECT_EQ(par.IANA(3), 0);
  // the next uniform is the generator's third: two were drawn
  EXPECT_EQ(rng.next(), copy.next());
}

}  // namespace refine_monte_carlo_test
}  // namespace refine
