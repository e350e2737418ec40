// Annealing on intensities computed from fluorapatite, Ca5(PO4)3F in P 63/m
// (testdata/fluorapatite.cif), with 2 % noise: the P and the two O atoms on
// the mirror plane, moved off their sites, come back.
#include <gtest/gtest.h>

#include <cmath>

#include "korv_random.h"
#include "refine_simulated_annealing.h"

namespace refine {
namespace {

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
constexpr float kA = 9.371724f, kC = 6.885867f;

// X-ray form factors a1, b1, .., a4, b4, c (International Tables C,
// Table 6.1.1.4) of Ca, P, F, O.
constexpr float kCoef[4][9] = {
    {8.6266f, 10.4421f, 7.3873f, 0.6599f, 1.5899f, 85.7484f, 1.0211f, 178.437f, 1.3751f},
    {6.4345f, 1.9067f, 4.1791f, 27.157f, 1.78f, 0.526f, 1.4908f, 68.1645f, 1.1149f},
    {3.5392f, 10.2825f, 2.6412f, 4.2944f, 1.517f, 0.2615f, 1.0243f, 26.1476f, 0.2776f},
    {3.0485f, 13.2771f, 2.2868f, 5.7011f, 1.5463f, 0.3239f, 0.867f, 32.9089f, 0.2508f}};

TEST(FluorapatiteSearch, MovedMirrorAtomsReturn) {
  Job_Model_Type job;
  Anneal_Data data;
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
        Search_Reflection rf;
        rf.h = h;
        rf.k = k;
        rf.l = l;
        rf.s = std::sqrt(s2);
        list.push_back(rf);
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

}  // namespace
}  // namespace refine
