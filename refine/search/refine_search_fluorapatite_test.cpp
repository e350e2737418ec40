// Annealing on intensities computed from fluorapatite, Ca5(PO4)3F in P 63/m
// (testdata/fluorapatite.cif), with 2 % noise: the P and the two O atoms on
// the mirror plane, moved off their sites, come back; and all twelve free
// coordinates, drawn at random, end at the published structure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "korv_random.h"
#include "refine_fluorapatite_test_data.h"
#include "refine_simulated_annealing.h"

namespace refine {
namespace refine_search_fluorapatite_test {

constexpr double kPi = 3.14159265358979323846;

struct Site {
  const char* label;
  int species;
  float x, y, z, Uiso;
};
// testdata/fluorapatite.cif
constexpr Site kSites[] = {
    {"Ca1", 1, 0.333333f, 0.666667f, 0.001913f, 0.006079f}, {"Ca2", 1, 0.241976f, 0.992603f, 0.25f, 0.004561f},
    {"P3", 2, 0.397416f, 0.367704f, 0.25f, 0.003978f},      {"F4", 3, 0.0f, 0.0f, 0.25f, 0.013850f},
    {"O5", 4, 0.325053f, 0.484763f, 0.25f, 0.004916f},      {"O6", 4, 0.591494f, 0.469954f, 0.25f, 0.006609f},
    {"O7", 4, 0.339510f, 0.258126f, 0.070641f, 0.006713f}};
using namespace fluorapatite_test;

// (h k l) of the search list at sin(theta)/lambda = sqrt(s2).
Search_Reflection Reflection(int h, int k, int l, float s2) {
  Search_Reflection rf;
  rf.h = h;
  rf.k = k;
  rf.l = l;
  rf.s = std::sqrt(s2);
  return rf;
}

// The published structure as phase 1 of `job` (occupancies 1, scale 1) and
// its species in `data`.  Call through ASSERT_NO_FATAL_FAILURE.
void Build_Fluorapatite(Job_Model_Type& job, Anneal_Data& data) {
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 7));
  korv::Set_SpaceGroup("P 63/m", job.Phases(1).SpG);
  Set_Search_Symmetry(job.Phases(1).SpG, data);
  job.Phases(1).Nat = 7;
  job.Patterns(1).Phase(1).Params.Values(1) = 1.0f;
  for (int s = 1; s <= 4; ++s)
    for (int c = 1; c <= 9; ++c) data.species(s).coef(c) = kCoef[s - 1][c - 1];
  data.atom_species = korv::Array1<int>(7, 0);
  for (int i = 1; i <= 7; ++i) {
    const Site& st = kSites[i - 1];
    auto& v = job.Atoms(i).Values;
    v(1) = st.x;
    v(2) = st.y;
    v(3) = st.z;
    v(4) = static_cast<float>(8.0 * kPi * kPi * st.Uiso);
    v(5) = 1.0f;
    data.atom_species(i) = st.species;
  }
}

TEST(FluorapatiteSearch, MovedMirrorAtomsReturn) {
  Job_Model_Type job;
  Anneal_Data data;
  ASSERT_NO_FATAL_FAILURE(Build_Fluorapatite(job, data));
  // Reflections of a half sphere up to sin(theta)/lambda = 0.3.
  korv::Vec<float, 9> metric{};
  metric(1) = metric(5) = metric(4) = 4.0f / (3.0f * kA * kA);
  metric(9) = 1.0f / (kC * kC);
  std::vector<Search_Reflection> list;
  for (int h = -6; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = 0; l <= 4; ++l) {
        if (l == 0 && (k < 0 || (k == 0 && h <= 0))) continue;
        const float s2 = 0.25f * (metric(1) * (h * h + k * k + h * k) + metric(9) * l * l);
        if (s2 > 0.09f) continue;
        list.push_back(Reflection(h, k, l, s2));
      }
  const int n = static_cast<int>(list.size());
  data.refl = korv::Array1<Search_Reflection>(n);
  for (int r = 1; r <= n; ++r) data.refl(r) = list[static_cast<size_t>(r - 1)];
  ASSERT_TRUE(Size_Term_Table(data, 7, n, 7 * n));
  ASSERT_TRUE(Precompute_Atom_Reflection_Terms(job.Phases(1), n, 1, metric, data));

  // Observations: the structure's intensities with 2 % Gaussian noise.
  float c = 0.0f;
  ASSERT_TRUE(Anneal_Cost(1, 1, 0, n, 1, 1.0f, c, data, false, job));
  korv::Pcg32 g;
  g.seed(42, 7);
  auto uniform = [&] { return (static_cast<float>(g.next() >> 8) + 0.5f) * (1.0f / 16777216.0f); };
  float sum_obs = 0.0f;
  for (int r = 1; r <= n; ++r) {
    const float z = std::sqrt(-2.0f * std::log(uniform())) * std::cos(2.0f * static_cast<float>(kPi) * uniform());
    auto& rf = data.refl(r);
    rf.fobs = std::max(0.0f, rf.ff * (1.0f + 0.02f * z));
    rf.sigma = 0.02f * rf.ff + 1.0f;
    sum_obs += rf.fobs;
  }

  // P3, O5, O6 moved by up to 0.05 in x and y; each coordinate is searched
  // in a window of 0.2 around its moved value.
  const int moved[] = {3, 5, 6};
  const float dx[] = {0.05f, -0.04f, 0.03f}, dy[] = {-0.03f, 0.05f, -0.05f};
  std::vector<Search_Parameter> params;
  int num = 0;
  for (int m = 0; m < 3; ++m) {
    auto& atom = job.Atoms(moved[m]);
    atom.Values(1) += dx[m];
    atom.Values(2) += dy[m];
    for (int s = 1; s <= 2; ++s) {
      atom.Numbers(s) = ++num;
      atom.Codes(s) = 1.0f;
      params.push_back({num, atom.Values(s) - 0.1f, atom.Values(s) + 0.1f, 0.05f, false, false});
    }
  }
  Refined_Param_Type par;
  for (auto* a : {&par.IANA, &par.ILI}) *a = korv::Array1<int>(10, 0);
  for (auto* a : {&par.DVX, &par.SHF, &par.DERIV, &par.VALX, &par.SVALX}) *a = korv::Array1<float>(10, 0.0f);
  data.rescale = true;
  Anneal_Settings set;
  set.T_ini = 5.0f;
  set.Anneal = 0.85f;
  set.NumTemps = 40;
  set.NCyclM = 20;
  set.Nsolu = 3;
  set.Seed = 35;
  Anneal_Result res;
  ASSERT_TRUE(Simulated_Annealing_Phase(1, 1, 0, 1, n, sum_obs, set, params, data, res, job, par)) << data.message;
  EXPECT_LT(res.final_cost, 5.0f);
  EXPECT_LT(res.final_cost, res.initial_cost);
  for (int m = 0; m < 3; ++m) {
    const Site& st = kSites[moved[m] - 1];
    EXPECT_NEAR(job.Atoms(moved[m]).Values(1), st.x, 0.02f) << st.label;
    EXPECT_NEAR(job.Atoms(moved[m]).Values(2), st.y, 0.02f) << st.label;
  }
}

// Every free coordinate of Ca, P and O at random: the twelve coordinates of
// the asymmetric unit (F on 0, 0, 1/4 fixed), periodic in [0, 1], against
// the unique reflections of 6/m up to sin(theta)/lambda = 0.45 with 2 %
// noise.  Occupancies are the site multiplicities over 12.
struct FluorapatiteRandomStart : ::testing::Test {
  struct Free_Site {
    float occ;
    int free[3];  // search parameter of x, y, z (0: fixed)
  };
  static constexpr Free_Site kFree[] = {{4.0f / 12.0f, {0, 0, 1}}, {0.5f, {2, 3, 0}},  {0.5f, {4, 5, 0}},
                                        {2.0f / 12.0f, {0, 0, 0}}, {0.5f, {6, 7, 0}},  {0.5f, {8, 9, 0}},
                                        {1.0f, {10, 11, 12}}};
  static constexpr int kParams = 12;
  Job_Model_Type job;
  Anneal_Data data;
  Refined_Param_Type par;
  std::vector<Search_Parameter> params;
  int n = 0;
  float sum_obs = 0.0f;
  float published_R = 0.0f;  // R of the published structure on the noisy data
  Job_Model_Type start;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Build_Fluorapatite(job, data));
    job.Patterns(1).Phase(1).Irf = 4;
    data.Irf = 4;
    for (int i = 1; i <= 7; ++i) {
      job.Atoms(i).Values(5) = kFree[i - 1].occ;
      for (int j = 0; j < 3; ++j)
        if (kFree[i - 1].free[j] != 0) {
          job.Atoms(i).Numbers(j + 1) = kFree[i - 1].free[j];
          job.Atoms(i).Codes(j + 1) = 1.0f;
        }
    }
    // Unique reflections of 6/m: l >= 0 and h > 0, k >= 0, or 0 0 l.
    const float A = 4.0f / (3.0f * kA * kA), C = 1.0f / (kC * kC);
    korv::Vec<float, 9> metric{};
    metric(1) = metric(5) = metric(4) = A;
    metric(9) = C;
    std::vector<Search_Reflection> list;
    for (int h = 0; h <= 12; ++h)
      for (int k = 0; k <= 12; ++k)
        for (int l = 0; l <= 8; ++l) {
          if (!(h > 0 || (h == 0 && k == 0 && l > 0))) continue;
          const float s2 = 0.25f * (A * (h * h + k * k + h * k) + C * l * l);
          if (s2 > 0.45f * 0.45f) continue;
          list.push_back(Reflection(h, k, l, s2));
        }
    n = static_cast<int>(list.size());
    data.refl = korv::Array1<Search_Reflection>(n);
    for (int r = 1; r <= n; ++r) data.refl(r) = list[static_cast<size_t>(n - r)];
    ASSERT_TRUE(Size_Term_Table(data, 7, n, 7 * n));
    ASSERT_TRUE(Precompute_Atom_Reflection_Terms(job.Phases(1), n, 1, metric, data));
    float c = 0.0f;
    ASSERT_TRUE(Anneal_Cost(1, 1, 0, n, 1, 1.0f, c, data, false, job));
    korv::Pcg32 g;
    g.seed(35, 7);
    auto uniform = [&] { return static_cast<float>(g.next() >> 8) * (1.0f / 16777216.0f); };
    for (int r = 1; r <= n; ++r) {
      float u1 = 0.0f;
      do u1 = uniform(); while (u1 <= 0.0f);
      const float u2 = uniform();
      const float z = std::sqrt(-2.0f * std::log(u1)) * std::cos(2.0f * static_cast<float>(kPi) * u2);
      auto& rf = data.refl(r);
      rf.fobs = rf.ff * (1.0f + 0.02f * z);
      rf.sigma = 0.02f * rf.fobs + 1.0e-3f;
      sum_obs += rf.fobs;
    }
    for (int p = 1; p <= kParams; ++p) params.push_back({p, 0.0f, 1.0f, 0.1f, true, false});
    for (auto* a : {&par.IANA, &par.ILI}) *a = korv::Array1<int>(20, 0);
    for (auto* a : {&par.DVX, &par.SHF, &par.DERIV, &par.VALX, &par.SVALX}) *a = korv::Array1<float>(20, 0.0f);
    data.rescale = true;
    ASSERT_TRUE(Anneal_Cost(1, 1, 0, n, 1, sum_obs, published_R, data, false, job));
    start = job;
  }

  static Anneal_Settings Settings(std::uint64_t seed) {
    Anneal_Settings set;
    set.T_ini = 3.0f;
    set.Anneal = 0.97f;
    set.Accept = 0.001f;
    set.NumTemps = 120;
    set.NumThCyc = 2;
    set.InitConf = 0;
    set.NCyclM = 25;
    set.Nsolu = 3;
    set.NAlgor = 0;
    set.Seed = seed;
    return set;
  }

  struct Outcome {
    float R, distance;
  };
  // A search from a random start (the start's coordinates are drawn).
  Outcome Search(std::uint64_t seed) {
    job = start;
    Anneal_Result res;
    EXPECT_TRUE(Simulated_Annealing_Phase(1, 1, 0, 1, n, sum_obs, Settings(seed), params, data, res, job, par))
        << data.message;
    return {res.final_cost, Structure_Distance()};
  }

  // Distance of the model to the published structure up to the operators
  // and the origin shift (0, 0, 1/2) of the Euclidean normaliser of
  // P 63/m (International Tables A, Table 15.2.1.4: P 6/mmm on a, b, c/2);
  // O5 and O6, both O on 6h, may exchange sites.  The normaliser's mirror
  // (y, x, z) is left out: it takes I(h k l) to I(k h l), which Laue class
  // 6/m does not equate, so the mirrored structure does not fit the data.
  float Structure_Distance() const { return fluorapatite_test::Structure_Distance(job, kSites, false); }
};

// The run's settings (T_ini 20, Anneal 0.9, Accept 0.01) spend their first
// dozen temperatures accepting nearly every move, form the structure
// between T = 3 and 1 in a few temperatures, and stop once the mean step
// is below 0.01, with the positions only within about 0.005 (R 3-4 %).
// Here the search starts at T_ini 3 and cools by 0.97, and Accept 0.001
// lets the steps shrink to 0.001, so that a found structure is refined to
// the noise level.
TEST_F(FluorapatiteRandomStart, OneSeedFindsThePublishedStructure) {
  // The published structure's R on these data is the noise: 2 % Gaussian
  // noise gives 100 * 0.02 * E|z| = 1.6 % (E|z| = sqrt(2 / pi)).
  EXPECT_GT(published_R, 1.2f);
  EXPECT_LT(published_R, 2.2f);
  const Outcome o = Search(1);
  EXPECT_LT(o.distance, 0.01f);
  EXPECT_NEAR(o.R, published_R, 0.25f);
}

// Annealing is a random search: under the setting above about half of the
// random starts end in a false minimum (atoms of two species exchanging
// sites, or Ca2 and P3 displaced by about 0.15), at R 19-45 %.  The cost
// tells those from the structure, which the best of several seeds finds.
TEST_F(FluorapatiteRandomStart, BestOfSixSeedsFindsThePublishedStructure) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "six searches: run in optimised builds only";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "six searches: run in optimised builds only";
#endif
#endif
  int found = 0;
  Outcome best{1.0e30f, 1.0f};
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    const Outcome o = Search(seed);
    const bool here = o.distance < 0.02f;
    EXPECT_EQ(here, o.R < 5.0f) << "seed " << seed << ": R " << o.R << ", distance " << o.distance;
    if (here) {
      ++found;
      EXPECT_NEAR(o.R, published_R, 0.25f) << "seed " << seed;
    }
    if (o.R < best.R) best = o;
  }
  EXPECT_GE(found, 3);
  EXPECT_LT(best.distance, 0.01f);
  EXPECT_NEAR(best.R, published_R, 0.25f);
}

}  // namespace refine_search_fluorapatite_test

}  // namespace refine
