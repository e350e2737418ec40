#include "refine_anneal_cost.h"
#include "refine_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace refine {
namespace refine_anneal_cost_test {

constexpr double kPi = 3.14159265358979323846;

// A cubic cell a = 5 A in P 1 with two atoms: a scatterer of f = 10 at the
// origin and one of f = 5 (f'' = 2 when anomalous) at (1/4, 0, 0).
struct TwoAtomCell : ::testing::Test {
  Job_Model_Type job;
  Anneal_Data data;
  korv::Vec<float, 9> metric{};
  void SetUp() override {
    ASSERT_TRUE(Create_Job_Model(job, 1, 1, 2));
    korv::Set_SpaceGroup("P 1", job.Phases(1).SpG);
    Set_Search_Symmetry(job.Phases(1).SpG, data);
    job.Phases(1).Nat = 2;
    place(1, 0.0f, 0.0f, 0.0f);
    place(2, 0.25f, 0.0f, 0.0f);
    data.species(1).coef(9) = 10.0f;
    data.species(1).Z = 10.0f;
    data.species(2).coef(9) = 5.0f;
    data.atom_species = korv::Array1<int>{1, 2};
    metric(1) = metric(5) = metric(9) = 1.0f / 25.0f;
    job.Patterns(1).Phase(1).Params.Values(1) = 1.0f;  // scale
  }
  void place(int a, float x, float y, float z) {
    auto& v = job.Atoms(a).Values;
    v(1) = x;
    v(2) = y;
    v(3) = z;
    v(5) = 1.0f;
  }
  // Reflections 1..n with their sin(theta)/lambda in the a = 5 cell.
  void reflections(std::initializer_list<std::array<int, 3>> hkl) {
    data.refl = korv::Array1<Search_Reflection>(static_cast<int>(hkl.size()));
    int r = 0;
    for (const auto& m : hkl) {
      auto& rf = data.refl(++r);
      rf.h = m[0];
      rf.k = m[1];
      rf.l = m[2];
      rf.s = static_cast<float>(0.5 * std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]) / 5.0);
    }
    ASSERT_TRUE(Size_Term_Table(data, 2, r, 2 * r));
    ASSERT_TRUE(Precompute_Atom_Reflection_Terms(job.Phases(1), r, 1, metric, data)) << data.message;
  }
  float cost(float sum_obs, bool plot = false) {
    float c = -1.0f;
    EXPECT_TRUE(Anneal_Cost(1, 1, 0, data.refl.size(), 1, sum_obs, c, data, plot, job)) << data.message;
    return c;
  }
};

// By hand: F(h00) = 10 + 5 exp(i pi h / 2): |F(100)|^2 = 125, |F(200)|^2 = 25,
// |F(300)|^2 = 125, |F(400)|^2 = 225.
TEST_F(TwoAtomCell, IntensitiesAndRFactorOnF2ByHand) {
  reflections({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  const float obs[] = {120.0f, 30.0f, 125.0f, 200.0f};
  float sum = 0.0f;
  for (int r = 1; r <= 4; ++r) sum += (data.refl(r).fobs = obs[r - 1]);
  const float R = cost(sum, true);
  const float expect[] = {125.0f, 25.0f, 125.0f, 225.0f};
  for (int r = 1; r <= 4; ++r) EXPECT_NEAR(data.refl(r).ff, expect[r - 1], 1e-3) << r;
  // 100 (5 + 5 + 0 + 25) / 475
  EXPECT_NEAR(R, 100.0f * 35.0f / 475.0f, 1e-3);
  // The plot has one point per observation, in sweep order (last first).
  ASSERT_EQ(data.plot_points, 4);
  EXPECT_FLOAT_EQ(data.plot_obs[0], 200.0f);
  EXPECT_NEAR(data.plot_calc[0], 225.0f, 1e-3);
  EXPECT_NEAR(data.plot_x[0], 0.4f, 1e-6);
  // Its own intensities give R = 0.
  sum = 0.0f;
  for (int r = 1; r <= 4; ++r) sum += (data.refl(r).fobs = expect[r - 1]);
  EXPECT_NEAR(cost(sum), 0.0f, 1e-3);
}

// Displacements: exp(-B s^2) with B = 2 on atom 2 and beta11 = 0.01 on atom 1
// (exp(-beta11 h^2)) at 200: F = 10 exp(-0.04) - 5 exp(-2 * 0.04).
TEST_F(TwoAtomCell, IsotropicAndAnisotropicDisplacements) {
  job.Atoms(2).Values(4) = 2.0f;
  job.Atoms(1).Values(13) = 0.01f;
  reflections({{2, 0, 0}});
  data.refl(1).fobs = 1.0f;
  cost(1.0f);
  const double F = 10.0 * std::exp(-0.04) - 5.0 * std::exp(-0.08);
  EXPECT_NEAR(data.refl(1).ff, F * F, 1e-3);
}

// f'' of atom 2: F(h) = 10 + (5 + 2i) i^h.  Friedel average for any Irf
// but 4; with |Irf| = 4 and |ipow| < 2, |F(h)|^2 itself.
TEST_F(TwoAtomCell, AnomalousScatteringAndFriedelPairs) {
  data.species(2).fpp = 2.0f;
  struct Case {
    int Irf, ipow;
    float I100, Im100;
  };
  const Case cases[] = {{0, 0, 129.0f, 129.0f}, {4, 0, 89.0f, 169.0f}, {-4, 1, 89.0f, 169.0f}, {4, 2, 129.0f, 129.0f}};
  for (const Case& c : cases) {
    data.Irf = c.Irf;
    data.ipow = c.ipow;
    reflections({{1, 0, 0}, {-1, 0, 0}});
    data.refl(1).fobs = data.refl(2).fobs = 1.0f;
    cost(2.0f);
    EXPECT_NEAR(data.refl(1).ff, c.I100, 1e-3) << c.Irf << " " << c.ipow;
    EXPECT_NEAR(data.refl(2).ff, c.Im100, 1e-3) << c.Irf << " " << c.ipow;
  }
}

// Irf 3: the phase's sum continues the one stored, which is kept.
TEST_F(TwoAtomCell, CoherentSumWithAnEarlierPhase) {
  reflections({{1, 0, 0}});
  data.refl(1).fobs = 1.0f;
  data.refl(1).asfa = 3.0f;
  data.refl(1).bsfa = -1.0f;
  data.Irf = 3;
  cost(1.0f);
  EXPECT_NEAR(data.refl(1).ff, 13.0f * 13.0f + 4.0f * 4.0f, 1e-3);
  EXPECT_FLOAT_EQ(data.refl(1).asfa, 3.0f);
  data.Irf = 0;
  cost(1.0f);
  EXPECT_NEAR(data.refl(1).asfa, 10.0f, 1e-4);
  EXPECT_NEAR(data.refl(1).bsfa, 5.0f, 1e-4);
}

// Groups close at the reflection holding their observation; ICOD 0 drops a
// reflection; scale n is profile slot 1, 2, .., 5, 12, 20, ...
TEST_F(TwoAtomCell, GroupedObservationsScalesAndUnusedReflections) {
  reflections({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  auto& slots = job.Patterns(1).Phase(1).Params.Values;
  slots(12) = 2.0f;  // scale factor 6
  // Sweep 4, 3, 2, 1: 400 and 300 form a group closed at 300; 200 unused;
  // 100 alone with scale 6.
  data.refl(4).fobs = -1.0f;
  data.refl(3).fobs = 340.0f;
  data.refl(2).icod = 0;
  data.refl(2).fobs = 1000.0f;
  data.refl(1).fobs = 260.0f;
  data.refl(1).icod = -6;
  data.refl(3).corr = 0.8f;  // 225 + 0.8 * 125 = 325
  const float R = cost(600.0f, true);
  EXPECT_NEAR(R, 100.0f * (15.0f + 10.0f) / 600.0f, 1e-3);
  EXPECT_EQ(data.plot_points, 2);
  EXPECT_NEAR(data.plot_calc[0], 325.0f, 1e-3);
  EXPECT_NEAR(data.plot_calc[1], 250.0f, 1e-3);
}

TEST_F(TwoAtomCell, RescaleMatchesTheObservedSumAndSkipsAZeroSum) {
  reflections({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  for (int r = 1; r <= 4; ++r) data.refl(r).fobs = 1.0f;
  data.refl(2).icod = 2;
  auto& slots = job.Patterns(1).Phase(1).Params.Values;
  slots(2) = 3.0f;
  data.rescale = true;
  cost(100.0f);
  double S = 0.0;
  for (int r = 1; r <= 4; ++r) S += slots(Scale_Factor_Slot(data.refl(r).icod)) * data.refl(r).ff;
  EXPECT_NEAR(S, 100.0, 1e-3);
  EXPECT_NEAR(slots(2) / slots(1), 3.0f, 1e-5);  // every scale by one factor
  // No scattering at all: the scales stay finite and unchanged.
  job.Atoms(1).Values(5) = job.Atoms(2).Values(5) = 0.0f;
  const float before = slots(1);
  cost(100.0f);
  EXPECT_FLOAT_EQ(slots(1), before);
  EXPECT_TRUE(std::isfinite(slots(1)));
}

// Reduced chi-square by weighting scheme, one observation 100 against
// |F(100)|^2 = 125 (sigma 5, s = 0.1); divisor n_obs - refined atom params.
TEST_F(TwoAtomCell, ChiSquareByWeightingScheme) {
  reflections({{1, 0, 0}});
  data.refl(1).fobs = 100.0f;
  data.refl(1).sigma = 5.0f;
  data.chi_square = true;
  data.n_obs = 3;
  data.refined_atom_params = 1;
  data.mean_variance = 50.0f;
  const double d2 = 625.0;
  const double P2 = (100.0 + 250.0) / 3.0;
  struct Case {
    int Iwg;
    korv::Vec<float, 6> w;
    double expect;
  };
  const Case cases[] = {
      {0, {}, d2 / 25.0 / 2.0},
      {1, {}, d2 / 50.0 / 2.0},
      {2, {}, d2 / (25.0 + 0.04 * P2 * P2) / 2.0},
      // P = 0.5 * 100 + 0.5 * 125; v = 25 + w4 + w5 s + (w1 P)^2 + w2 P
      {3, {{0.1f, 0.01f, 0.0f, 2.0f, 10.0f, 0.5f}}, d2 / (25.0 + 2.0 + 1.0 + 11.25 * 11.25 + 1.125) / 2.0},
      // q = exp(w3 s^2) for w3 > 1e-4, 1 - exp(w3 s^2) for w3 < -1e-4
      {3, {{0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f}}, std::exp(0.02) * d2 / 25.0 / 2.0},
      {3, {{0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 1.0f}}, (1.0 - std::exp(-0.005)) * d2 / 25.0 / 2.0},
  };
  for (const Case& c : cases) {
    data.Iwg = c.Iwg;
    data.w = c.w;
    EXPECT_NEAR(cost(100.0f), c.expect, 1e-4 * c.expect) << c.Iwg;
  }
}

// Weight i belongs to the reflection start + n - i; the rescale brings the
// clusters' calculated sum to their observed sum.
TEST_F(TwoAtomCell, ClustersWeightInReverseAndRescale) {
  reflections({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  data.use_clusters = true;
  Search_Cluster c;
  c.start = 2;
  c.weights = {0.2f, 0.3f, 0.5f};
  c.yobs = 100.0f;
  data.clusters = {c};
  data.cluster_sum_obs = 100.0f;
  cost(1.0f);
  // 0.5 * 25 + 0.3 * 125 + 0.2 * 225
  EXPECT_NEAR(data.clusters[0].ycalc, 95.0f, 1e-3);
  data.rescale = true;
  const float R = cost(1.0f);
  EXPECT_NEAR(data.clusters[0].ycalc, 100.0f, 1e-3);
  EXPECT_NEAR(R, 0.0f, 1e-3);
  // A cluster past the phase's reflections is refused, not read.
  data.clusters[0].start = 3;
  float cst = 0.0f;
  EXPECT_FALSE(Anneal_Cost(1, 1, 0, 4, 1, 1.0f, cst, data, false, job));
  EXPECT_NE(data.message.find("Cluster"), std::string::npos);
}

TEST_F(TwoAtomCell, BadInputIsRefused) {
  reflections({{1, 0, 0}});
  float c = 0.0f;
  data.refl(1).icod = 25;
  EXPECT_FALSE(Anneal_Cost(1, 1, 0, 1, 1, 1.0f, c, data, false, job));
  data.refl(1).icod = 1;
  EXPECT_FALSE(Anneal_Cost(1, 1, 0, 2, 1, 1.0f, c, data, false, job));  // past the list
  EXPECT_FALSE(Anneal_Cost(1, 1, 1, 1, 1, 1.0f, c, data, false, job));  // atoms past the job
  data.atom_species(2) = 31;
  EXPECT_FALSE(Precompute_Atom_Reflection_Terms(job.Phases(1), 1, 1, metric, data));
  data.atom_species(2) = -31;
  EXPECT_FALSE(Precompute_Atom_Reflection_Terms(job.Phases(1), 1, 1, metric, data));
}

// Term table: entry (last - r) Nat + i, reflections 5..3 of two atoms fill
// entries 1..6; species < 1 scatter nothing; the capacity bound is inclusive.
TEST_F(TwoAtomCell, TermTableOrderSpeciesAndCapacity) {
  data.species(1).coef = {{2.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};  // 1 + 2 exp(-10 s^2)
  data.atom_species(2) = 0;
  data.atom_mag_species = korv::Array1<int>{0, 3};
  data.species(3).mag = {{1.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f}};
  data.refl = korv::Array1<Search_Reflection>(5);
  for (int r = 1; r <= 5; ++r) data.refl(r).h = r;
  EXPECT_TRUE(Size_Term_Table(data, 2, 3, 6));
  EXPECT_FALSE(Size_Term_Table(data, 2, 4, 6));
  // The warning with the product through the message service's integer
  // form, then the stop box's text alone.
  EXPECT_EQ(data.message, " To overcome this problem increase MaxPOINT above NATM x NREF in pravelin.dim");
  std::vector<std::string> shown;
  Message_Sink = [&](std::string_view l) { shown.emplace_back(l); };
  Too_Big_Warning(data);
  Message_Sink = nullptr;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find(" => W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF =       8"),
            std::string::npos)
      << shown[0];
  data.terms(1, 2) = 7.0f;
  ASSERT_TRUE(Precompute_Atom_Reflection_Terms(job.Phases(1), 5, 3, metric, data));
  for (int r = 5, e = 1; r >= 3; --r, e += 2) {
    const double s2 = r * r / 100.0;
    EXPECT_NEAR(data.terms(e, 1), 1.0 + 2.0 * std::exp(-10.0 * s2), 1e-5) << r;
    EXPECT_EQ(data.terms(e + 1, 1), 0.0f);
    EXPECT_NEAR(data.terms(e + 1, 2), std::exp(-5.0 * s2) + 0.5, 1e-5);
  }
  EXPECT_FLOAT_EQ(data.terms(1, 2), 7.0f);  // no magnetic species: kept
  EXPECT_FALSE(Precompute_Atom_Reflection_Terms(job.Phases(1), 5, 2, metric, data));
}

// Species given as tables (a pattern with Nsc < 0, species 1..|Nsc|) take
// their factors from the table, at 2000 sin(theta)/lambda, f' added to the
// nuclear one; electrons keep the table's value; species beyond |Nsc| and
// magnetic species beyond it use their coefficients.  The table here runs
// linearly from 8 at 0 to 4 at 1000 (sin(theta)/lambda 0.5).
TEST_F(TwoAtomCell, TabulatedSpeciesAreLookedUp) {
  data.species(1).coef = {{2.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
  data.species(1).fp = 0.5f;
  data.species(2).coef = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f}};
  data.atom_mag_species = korv::Array1<int>{1, 2};
  data.species(2).mag = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.75f}};
  data.table_species = 1;
  data.table_lookup = [](int j, float x, float& f) {
    if (j != 1) return false;
    f = 8.0f - 4.0f * x / 1000.0f;
    return true;
  };
  const struct {
    bool electrons;
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    data.electrons = c.electrons;
    data.refl = korv::Array1<Search_Reflection>(3);
    for (int r = 1; r <= 3; ++r) data.refl(r).h = r;  // s = h / 10 in the a = 5 cell
    ASSERT_TRUE(Size_Term_Table(data, 2, 3, 6));
    ASSERT_TRUE(Precompute_Atom_Reflection_Terms(job.Phases(1), 3, 1, metric, data)) << data.message;
    for (int r = 3, e = 1; r >= 1; --r, e += 2) {
      const double s = r / 10.0;
      SCOPED_TRACE(r);
      EXPECT_NEAR(data.terms(e, 1), 8.0 - 4.0 * 2000.0 * s / 1000.0 + 0.5, 1e-4);  // table + f'
      EXPECT_NEAR(data.terms(e, 2), 8.0 - 4.0 * 2000.0 * s / 1000.0, 1e-4);        // magnetic table
      const double f2 = 5.0;
      EXPECT_NEAR(data.terms(e + 1, 1), c.electrons ? 0.023934 * (0.0 - f2) / (s * s) : f2, 1e-3);
      EXPECT_NEAR(data.terms(e + 1, 2), 0.75, 1e-6);  // species 2 beyond |Nsc|: its coefficients
    }
  }
}

// Mott-Bethe: f_e = 0.023934 (Z - f_x) / s^2, and at s = 0 its limit
// 0.023934 sum a_i b_i, with no division by zero.
TEST_F(TwoAtomCell, ElectronScatteringFactorAndItsLimitAtZero) {
  auto& sp = data.species(1);
  sp.coef = {{3.0f, 20.0f, 2.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
  sp.Z = 6.0f;
  data.electrons = true;
  data.refl = korv::Array1<Search_Reflection>(2);
  data.refl(1).h = 1;  // s^2 = 0.01
  ASSERT_TRUE(Size_Term_Table(data, 2, 2, 4));
  ASSERT_TRUE(Precompute_Atom_Reflection_Terms(job.Phases(1), 2, 1, metric, data));
  const double fx = 1.0 + 3.0 * std::exp(-0.2) + 2.0 * std::exp(-0.05);
  EXPECT_NEAR(data.terms(3, 1), 0.023934 * (6.0 - fx) / 0.01, 1e-4);
  EXPECT_NEAR(data.terms(1, 1), 0.023934 * (60.0 + 10.0), 1e-5);
  EXPECT_TRUE(std::isfinite(data.terms(2, 1)));
}

// A centrosymmetric group at the origin forms cosine sums over its reduced
// set; P 21/c intensities are those of the full direct sum over its four
// operators divided by 4 (F = 2 sum over the reduced set).
TEST_F(TwoAtomCell, CentricGroupAgainstTheFullDirectSum) {
  korv::Set_SpaceGroup("P 1 21/c 1", job.Phases(1).SpG);
  Set_Search_Symmetry(job.Phases(1).SpG, data);
  ASSERT_EQ(data.centring, 2);
  place(1, 0.1f, 0.2f, 0.3f);
  place(2, 0.37f, 0.05f, 0.71f);
  job.Atoms(2).Values(13) = 0.004f;
  job.Atoms(2).Values(14) = 0.006f;
  job.Atoms(2).Values(17) = 0.001f;
  reflections({{1, 2, 3}, {2, 1, -1}, {0, 3, 1}, {1, 0, 2}});
  for (int r = 1; r <= 4; ++r) data.refl(r).fobs = 1.0f;
  cost(4.0f);
  const auto& g = job.Phases(1).SpG;
  for (int r = 1; r <= 4; ++r) {
    const auto& rf = data.refl(r);
    std::complex<double> F = 0.0;
    for (int a = 1; a <= 2; ++a) {
      const auto& v = job.Atoms(a).Values;
      const double f = a == 1 ? 10.0 : 5.0;
      for (int o = 1; o <= g.Multiplicity; ++o) {
        const auto& op = g.SymOp(o);
        // atom image x' = R x + t and its beta' = R beta R^T; exp(2 pi i h.x')
        double x[3], hb[3] = {0, 0, 0};
        const double h[3] = {double(rf.h), double(rf.k), double(rf.l)};
        const double b[3][3] = {{v(13), v(16), v(17)}, {v(16), v(14), v(18)}, {v(17), v(18), v(15)}};
        for (int i = 0; i < 3; ++i) {
          x[i] = op.Translation(i + 1);
          for (int j = 0; j < 3; ++j) x[i] += op.Rotation(i + 1, j + 1) * v(j + 1);
        }
        double q[3] = {0, 0, 0};  // h R
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i) q[j] += h[i] * op.Rotation(i + 1, j + 1);
        double arg = 0.0;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) arg += q[i] * b[i][j] * q[j];
        (void)hb;
        const double phase = 2.0 * kPi * (h[0] * x[0] + h[1] * x[1] + h[2] * x[2]);
        F += f * std::exp(-arg) * std::polar(1.0, phase);
      }
    }
    EXPECT_NEAR(rf.ff, std::norm(F) / 4.0, 1e-3 * (1.0 + std::norm(F))) << r;
  }
}

}  // namespace refine_anneal_cost_test

}  // namespace refine

namespace refine {
namespace refine_anneal_cost_test {

// Jbt 6: the kernel sees the atoms displaced by their modes.  Mode 1 moves
// atom "B" by 0.5 * (0.1, 0, 0) * amplitude; amplitude 0.5 puts it at
// x = 0.275: F(100) = 10 + 5 exp(2 pi i 0.275).
TEST_F(TwoAtomCell, ModeDisplacedPositions) {
  job.Phases(1).Jbt = 6;
  job.Atoms(1).Label = korv::fixed_text("A", 6);
  job.Atoms(2).Label = korv::fixed_text("B", 6);
  Mode_Vector_Type m;
  m.Nm = 1;
  m.Atm = "B";
  m.V = korv::Vec3f{{0.1f, 0.0f, 0.0f}};
  m.Coeff = 0.5f;
  job.Phases(1).Modes.Vector_Modes = {m};
  auto& amp = job.Patterns(1).Phase(1).Params.Values;
  amp(Base_Phase_Param_Count + 1) = 0.5f;
  reflections({{1, 0, 0}});
  data.refl(1).fobs = 1.0f;
  cost(1.0f);
  const std::complex<double> F = 10.0 + 5.0 * std::polar(1.0, 2.0 * kPi * 0.275);
  EXPECT_NEAR(data.refl(1).ff, std::norm(F), 1e-3);
  EXPECT_FLOAT_EQ(job.Atoms(2).Values(1), 0.25f);  // the stored position is kept
  // Without clearing the flag the kernel keeps the old positions.
  amp(Base_Phase_Param_Count + 1) = 0.0f;
  float out = 0.0f;
  Struct_Factor_Modes_Sim(job, 1, 1, 1, 0, 2, korv::Vec3f{{1.0f, 0.0f, 0.0f}}, 0.0f, data, out);
  EXPECT_NEAR(out, std::norm(F), 1e-3);
  // The cost clears it on entry: amplitude 0 gives back 125.
  cost(1.0f);
  EXPECT_NEAR(data.refl(1).ff, 125.0f, 1e-3);
}

}  // namespace refine_anneal_cost_test

}  // namespace refine
