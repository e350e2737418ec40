#include "layerfault_intensity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "layerfault_test_models.h"

namespace layerfault {
namespace layerfault_intensity_test {

using test::add_atom;
using test::prepare_model;
using test::set_transition;
using test::start_model;

constexpr double kPi = 3.14159265358979323846;
const cplx I1(0.0, 1.0);
cplx expi(double x) { return cplx(std::cos(x), std::sin(x)); }

// One layer type of one atom at the origin, infinitely repeated by (0, 0, 1).
void single_layer_crystal(double b_length) {
  start_model(1, 1, b_length);
  add_atom(1, 0.0, 0.0, 0.0);
  set_transition(1, 1, 1.0, 0.0, 0.0, 1.0);
  ASSERT_TRUE(prepare_model());
}

TEST(LayerfaultIntensity, InfiniteSingleLayerCrystal) {
  const double b = 0.6646;
  single_layer_crystal(b);
  // T = 0.999 exp(2 pi i l): I = |f|^2 Re[(1 + T)/(1 - T)], 1999 |f|^2 at integer l.
  for (double l : {0.0, 1.0, 2.0, 0.5, 0.25, 1.1}) {
    bool ok = false;
    const double x = PNTINT(1, 0, l, ok);
    ASSERT_TRUE(ok);
    const cplx T = 0.999 * expi(2 * kPi * l);
    const double expect = b * b * ((1.0 + T) / (1.0 - T)).real();
    EXPECT_NEAR(x, expect, 1e-10 * std::abs(expect)) << "l " << l;
  }
  bool ok = false;
  EXPECT_NEAR(PNTINT(0, 0, 1.0, ok), 1999.0 * b * b, 1e-9);
}

TEST(LayerfaultIntensity, FiniteRecursiveCrystalSumsTheSeries) {
  const double b = 0.5;
  single_layer_crystal(b);
  Engine_State& e = engine;
  e.infinite_stacking = false;
  const double l = 0.3;
  const cplx T = 0.999 * expi(2 * kPi * l);
  for (int N : {1, 2, 3, 7, 100, 1022}) {
    e.l_cnt = static_cast<float>(N);
    bool ok = true;
    OPTIMZ(ok);
    ASSERT_TRUE(ok);
    korv::Array1<cplx> f(MAX_LAYERS, cplx(b, 0.0));
    korv::Array1<cplx> s(MAX_LAYERS, cplx(0, 0));
    ATOM_HK_PHASES(0, 0);
    HK_MATRIX(0, 0);
    SET_STACK_MATRIX(0, 0, l);
    ASSERT_TRUE(GET_S2(f, s, 0, 0, l));
    // Direct sum over m < N of (1 - m/N) T^m f.
    cplx expect = 0.0, Tm = 1.0;
    for (int m = 0; m < N; ++m, Tm *= T) expect += (1.0 - double(m) / N) * Tm * b;
    EXPECT_NEAR(std::abs(s(1) - expect), 0.0, 1e-10 * std::abs(expect)) << "N " << N;
    if (N == 2) {
      EXPECT_NEAR(std::abs(s(1) - (1.0 + T / 2.0) * b), 0.0, 1e-14);
    }
    if (N == 1) {
      EXPECT_NEAR(std::abs(s(1) - cplx(b, 0)), 0.0, 1e-14);
    }
  }
}

TEST(LayerfaultIntensity, ExplicitSequenceOfOneLayerType) {
  const double b = 0.9;
  for (int N : {2, 4, 10, 11}) {
    single_layer_crystal(b);
    Engine_State& e = engine;
    e.recursive_stacking = false;
    e.explicit_stacking = true;
    e.l_cnt = static_cast<float>(N);
    for (int p = 1; p <= N; ++p) e.layer_seq(p) = 1;
    bool ok = true;
    testing::internal::CaptureStdout();
    OPTIMZ(ok);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok);
    ASSERT_TRUE(e.uniform_sequence);
    // Bragg points: N |f|^2; half-way: |sum of (-1)^p|^2 / N = 0 for even N, 1/N for odd N.
    for (double l : {0.0, 1.0, 3.0}) {
      EXPECT_NEAR(PNTINT(0, 0, l, ok), N * b * b, 1e-9) << N;
    }
    EXPECT_NEAR(PNTINT(0, 0, 0.5, ok), N % 2 == 0 ? 0.0 : b * b / N, 1e-9) << N;
    // Laue interference function sin^2(N pi l) / (N sin^2(pi l)) between them.
    const double l = 0.13;
    const double laue = std::pow(std::sin(N * kPi * l), 2) / (N * std::pow(std::sin(kPi * l), 2));
    EXPECT_NEAR(PNTINT(0, 0, l, ok), b * b * laue, 1e-9) << N;
  }
  // One layer: |f|^2 whatever the stacking vector.
  single_layer_crystal(b);
  engine.recursive_stacking = false;
  engine.l_cnt = 1.0f;
  engine.layer_seq(1) = 1;
  bool ok = false;
  EXPECT_NEAR(PNTINT(2, 1, 0.37, ok), b * b, 1e-12);
}

// Three layer types of random atoms and random transitions: the recursion
// against the series sum over layer sequences formed in the test, and the
// explicit sum against the phase accumulated layer by layer.
TEST(LayerfaultIntensity, RandomThreeTypeModelsAgainstDirectSums) {
  unsigned state = 12345u;
  auto rnd = [&] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1 << 24);
  };
  for (int model = 0; model < 4; ++model) {
    start_model(3, 3);
    Engine_State& e = engine;
    e.n_atom_types = 2;
    e.neutron_length(2) = -0.3739;
    for (int t = 1; t <= 3; ++t)
      for (int a = 0; a < 3; ++a) add_atom(t, rnd(), rnd(), 0.4 * rnd(), 0.5 + 0.5 * rnd(), 2.0 * rnd(), 1 + a % 2);
    for (int i = 1; i <= 3; ++i) {
      double w[3] = {rnd(), rnd(), rnd()};
      const double sum = w[0] + w[1] + w[2];
      for (int j = 1; j <= 3; ++j) set_transition(i, j, w[j - 1] / sum, rnd(), rnd(), 0.8 + 0.4 * rnd());
    }
    ASSERT_TRUE(prepare_model());
    // Stationary probabilities: g = g P by power iteration.
    double g[3] = {1.0 / 3, 1.0 / 3, 1.0 / 3};
    for (int it = 0; it < 2000; ++it) {
      double ng[3] = {0, 0, 0};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ng[j] += g[i] * e.alpha_ij(i + 1, j + 1);
      for (int j = 0; j < 3; ++j) g[j] = ng[j];
    }
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(e.layer_prob(i), g[i - 1], 1e-12);

    const int h = 1 + model % 2, k = model % 3 - 1;
    const double l = 0.37 + model;
    bool ok = false;
    const double x = PNTINT(h, k, l, ok);
    ASSERT_TRUE(ok);
    const korv::Array1<cplx> f = e.layer_form_factor;
    // Form factors from the atom list.
    const double s2 = recip_d2(h, k, l);
    for (int t = 1; t <= 3; ++t) {
      cplx ft = 0.0;
      for (int a = 1; a <= e.layer_n_atoms(t); ++a) {
        const korv::Vec3d p = e.atom_pos(a, t);
        ft += e.atom_occ(a, t) * std::exp(-e.atom_B(a, t) * s2 / 4.0) * e.neutron_length(e.atom_type(a, t)) *
              expi(h * p(1) + k * p(2) + l * p(3));
      }
      EXPECT_NEAR(std::abs(f(t) - ft), 0.0, 1e-12);
    }
    // T(i, j) and the wave s = sum over m of T^m f.
    cplx T[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        T[i][j] = 0.999 * e.alpha_ij(i + 1, j + 1) *
                  expi(2 * kPi * (h * e.Rx_ij(i + 1, j + 1) + k * e.Ry_ij(i + 1, j + 1) + l * e.Rz_ij(i + 1, j + 1)));
    cplx term[3] = {f(1), f(2), f(3)}, s[3] = {f(1), f(2), f(3)};
    for (int m = 0; m < 100000; ++m) {
      cplx next[3] = {0, 0, 0};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) next[i] += T[i][j] * term[j];
      double size = 0.0;
      for (int i = 0; i < 3; ++i) {
        term[i] = next[i];
        s[i] += next[i];
        size += std::abs(next[i]);
      }
      if (size < 1e-18) break;
    }
    double expect = 0.0;
    for (int i = 0; i < 3; ++i) expect += g[i] * (2.0 * (std::conj(f(i + 1)) * s[i]).real() - std::norm(f(i + 1)));
    EXPECT_NEAR(x, expect, 1e-10 * std::max(1.0, std::abs(expect))) << "model " << model;

    // An explicit sequence of the three types.
    e.recursive_stacking = false;
    e.explicit_stacking = true;
    const int N = 37;
    e.l_cnt = static_cast<float>(N);
    for (int p = 1; p <= N; ++p) e.layer_seq(p) = 1 + (p * p + model) % 3;
    ok = true;
    testing::internal::CaptureStdout();
    OPTIMZ(ok);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok);
    const double x2 = PNTINT(h, k, l, ok);
    cplx A = 0.0;
    double phase = 0.0;
    for (int p = 1; p <= N; ++p) {
      const int t = e.layer_seq(p);
      A += f(t) * expi(phase);
      if (p < N) {
        const int u = e.layer_seq(p + 1);
        phase += 2 * kPi * (h * e.Rx_ij(t, u) + k * e.Ry_ij(t, u) + l * e.Rz_ij(t, u));
      }
    }
    EXPECT_NEAR(x2, std::norm(A) / N, 1e-10 * std::max(1.0, std::norm(A) / N)) << "model " << model;
  }
}

// Hendricks-Teller model: identical layers followed by (0, 0, 1) or
// (1/3, 2/3, 1) with probability 1/2 each (S. Hendricks and E. Teller,
// J. Chem. Phys. 10 (1942) 147): I = |f|^2 Re[(1 + c phi)/(1 - c phi)], phi
// the mean of the two phase factors, c = 0.999.
TEST(LayerfaultIntensity, HendricksTellerRandomShifts) {
  start_model(2, 1);
  add_atom(1, 0.0, 0.0, 0.0);
  for (int i = 1; i <= 2; ++i) {
    set_transition(i, 1, 0.5, 0.0, 0.0, 1.0);
    set_transition(i, 2, 0.5, 1.0 / 3.0, 2.0 / 3.0, 1.0);
  }
  ASSERT_TRUE(prepare_model());
  const double b = engine.neutron_length(1);
  struct Pt {
    int h, k;
    double l;
  };
  const Pt pts[] = {{0, 0, 1.0}, {1, 1, 2.0}, {3, 0, 0.5}, {1, 0, 0.0}, {1, 0, 0.4}, {2, 1, 1.7}, {-1, 2, 0.9}};
  for (const Pt& p : pts) {
    bool ok = false;
    const double x = PNTINT(p.h, p.k, p.l, ok);
    ASSERT_TRUE(ok);
    const cplx phi = 0.5 * (expi(2 * kPi * p.l) + expi(2 * kPi * ((p.h + 2.0 * p.k) / 3.0 + p.l)));
    const double expect = b * b * ((1.0 + 0.999 * phi) / (1.0 - 0.999 * phi)).real();
    EXPECT_NEAR(x, expect, 1e-9 * std::max(1.0, expect)) << p.h << " " << p.k << " " << p.l;
  }
  // Rows with h - k = 0 mod 3 keep sharp Bragg peaks (1999 |f|^2 at integer
  // l); the others are diffuse.
  bool ok = false;
  EXPECT_NEAR(PNTINT(2, -1, 3.0, ok), 1999.0 * b * b, 1e-8);
  EXPECT_LT(PNTINT(1, 0, 3.0, ok), 2.0 * b * b);
}

// Types A and B, each followed by A or B with probability 1/2, R = (0, 0, 1):
// I = |fA - fB|^2/4 + |(fA + fB)/2|^2 Re[(1 + c e)/(1 - c e)], e = exp(2 pi i l).
TEST(LayerfaultIntensity, TwoTypesAtRandomOnOneLattice) {
  start_model(2, 2);
  engine.n_atom_types = 2;
  engine.neutron_length(2) = -0.3739;
  add_atom(1, 0.0, 0.0, 0.0);
  add_atom(1, 1.0 / 3.0, 2.0 / 3.0, 0.25, 0.7);
  add_atom(2, 0.0, 0.0, 0.1, 1.0, 0.0, 2);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) set_transition(i, j, 0.5, 0.0, 0.0, 1.0);
  ASSERT_TRUE(prepare_model());
  for (double l : {0.0, 0.2, 1.0, 1.5, 2.35}) {
    for (int h : {0, 1}) {
      bool ok = false;
      const double x = PNTINT(h, 0, l, ok);
      ASSERT_TRUE(ok);
      const cplx fA = engine.layer_form_factor(1), fB = engine.layer_form_factor(2);
      const cplx ce = 0.999 * expi(2 * kPi * l);
      const double expect = 0.25 * std::norm(fA - fB) + std::norm(0.5 * (fA + fB)) * ((1.0 + ce) / (1.0 - ce)).real();
      EXPECT_NEAR(x, expect, 1e-9 * std::max(1.0, expect)) << h << " " << l;
    }
  }
}

// Monte-Carlo: the mean intensity of random sequences drawn from the same
// stacking probabilities approaches the Hendricks-Teller value.
TEST(LayerfaultIntensity, RandomSequencesAverageToTheRecursion) {
  start_model(2, 1);
  add_atom(1, 0.0, 0.0, 0.0);
  for (int i = 1; i <= 2; ++i) {
    set_transition(i, 1, 0.5, 0.0, 0.0, 1.0);
    set_transition(i, 2, 0.5, 1.0 / 3.0, 2.0 / 3.0, 1.0);
  }
  ASSERT_TRUE(prepare_model());
  Engine_State& e = engine;
  const double b = e.neutron_length(1);
  e.recursive_stacking = false;
  e.explicit_stacking = true;
  e.random_sequence = true;
  e.l_cnt = 1000.0f;
  const double ls[] = {0.15, 0.3, 0.45};
  double mean[3] = {0, 0, 0};
  const int n_runs = 300;
  testing::internal::CaptureStdout();
  for (int run = 0; run < n_runs; ++run) {
    for (int p = 1; p <= MAX_SEQUENCE; ++p) {
      e.layer_seq(p) = 0;
      e.layer_seq_drawn(p) = false;
    }
    ASSERT_TRUE(GETLAY(1000 + run));
    for (int q = 0; q < 3; ++q) {
      bool ok = false;
      mean[q] += PNTINT(1, 0, ls[q], ok) / n_runs;
    }
  }
  testing::internal::GetCapturedStdout();
  for (int q = 0; q < 3; ++q) {
    const cplx phi = 0.5 * (expi(2 * kPi * ls[q]) + expi(2 * kPi * (1.0 / 3.0 + ls[q])));
    const double expect = b * b * ((1.0 + phi) / (1.0 - phi)).real();
    // |A|^2/N of one sequence scatters like an exponential deviate: 300 runs
    // give a standard error near 6 %.
    EXPECT_NEAR(mean[q], expect, 0.25 * expect) << ls[q];
  }
}

TEST(LayerfaultIntensity, FormFactorsOfRadiationsAndLayerSymmetry) {
  start_model(2, 2);
  Engine_State& e = engine;
  // Carbon, International Tables Vol. C Table 6.1.1.4: a1 b1 ... a4 b4 c.
  const double c_coef[9] = {2.31, 20.8439, 1.02, 10.2075, 1.5886, 0.5687, 0.865, 51.6512, 0.2156};
  for (int i = 1; i <= 9; ++i) e.xray_coef(i, 1) = c_coef[i - 1];
  e.electron_z(1) = 6;
  add_atom(1, 0.1, 0.2, 0.05, 0.8);
  e.layer_symmetry(2) = LAYER_CENTRO;
  add_atom(2, 0.1, 0.2, 0.05, 0.8);
  add_atom(2, 0.3, 0.1, 0.15, 0.5);
  set_transition(1, 2, 1.0, 0, 0, 1);
  set_transition(2, 1, 1.0, 0, 0, 1);
  ASSERT_TRUE(prepare_model());
  korv::Array1<cplx> f(MAX_LAYERS, cplx(0, 0));
  const int h = 1, k = 2;
  const double l = 0.7;
  ATOM_HK_PHASES(h, k);
  // Electrons at s2 = 4 (q2 = 1): (Z - fx) 0.023934 for the one atom of layer 1.
  e.radiation = RAD_ELECTRON;
  LAYER_FORM_FACTORS(f, 4.0, l);
  double fx = c_coef[8];
  for (int c = 0; c < 4; ++c) fx += c_coef[2 * c] * std::exp(-c_coef[2 * c + 1]);
  const cplx ph1 = expi(2 * kPi * (h * 0.1 + k * 0.2 + l * 0.05));
  EXPECT_NEAR(std::abs(f(1) - 0.8 * (6.0 - fx) * 0.023934 * ph1), 0.0, 1e-14);
  // X-rays at s2 = 0: f(0) = sum of a_i + c, within 0.001 of Z = 6.
  e.radiation = RAD_XRAY;
  LAYER_FORM_FACTORS(f, 0.0, 0.0);
  ATOM_HK_PHASES(0, 0);
  LAYER_FORM_FACTORS(f, 0.0, 0.0);
  EXPECT_NEAR(f(1).real(), 0.8 * 6.0, 0.8 * 0.001);
  // A centrosymmetric layer: real, atoms and their images at -x, -y, -z.
  e.radiation = RAD_NEUTRON;
  ATOM_HK_PHASES(h, k);
  LAYER_FORM_FACTORS(f, 0.3, l);
  const double b = e.neutron_length(1);
  const double expect = 2.0 * b * (0.8 * std::cos(2 * kPi * (0.1 * h + 0.2 * k + 0.05 * l)) +
                                   0.5 * std::cos(2 * kPi * (0.3 * h + 0.1 * k + 0.15 * l)));
  EXPECT_EQ(f(2).imag(), 0.0);
  EXPECT_NEAR(f(2).real(), expect, 1e-14);
  // A layer type without atoms scatters nothing; layers of one type share it.
  e.layer_n_atoms(2) = 0;
  e.layer_kind(1) = 1;
  LAYER_FORM_FACTORS(f, 0.3, l);
  EXPECT_EQ(f(2), cplx(0, 0));
}

TEST(LayerfaultIntensity, XRayPolarizationHalvesAtNinetyDegrees) {
  single_layer_crystal(1.0);
  Engine_State& e = engine;
  // 00l with l = 1 at 2 theta = 90 degrees: c = lambda / (2 sin 45 deg).
  e.cell_c = e.lambda1 / (2.0 * std::sin(kPi / 4));
  SET_RECIP_METRIC();
  bool ok = false;
  const double neutron = PNTINT(0, 0, 1.0, ok);
  e.radiation = RAD_XRAY;
  e.xray_coef(9, 1) = 1.0;  // a constant factor of 1
  EXPECT_NEAR(PNTINT(0, 0, 1.0, ok), 0.5 * neutron, 1e-9 * neutron);
  // Neutrons get no polarization factor: the same point at 2 theta = 90 degrees.
  e.radiation = RAD_NEUTRON;
  EXPECT_NEAR(PNTINT(0, 0, 1.0, ok), 1999.0, 1e-8);
}

TEST(LayerfaultIntensity, SingularRecursionFailsWithItsMessages) {
  single_layer_crystal(1.0);
  Engine_State& e = engine;
  e.alpha_factor(1, 1) = 1.0;  // T = 1 at l = 0: I - T singular
  bool ok = true;
  testing::internal::CaptureStdout();
  const double x = PNTINT(1, 0, 0.0, ok);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ok);
  EXPECT_EQ(x, 0.0);
  EXPECT_NE(out.find(" GET_S: Solving for sequence produces a singular matrix.\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" ERROR returned from INTENS in subroutine PNTINT\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" h,k,l =   1,  0,  0.0000    \n"), std::string::npos) << out;
}

}  // namespace layerfault_intensity_test

}  // namespace layerfault
