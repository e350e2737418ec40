#include "refine_microstructure.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "korv_crystal_metrics.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_shell_state.h"

namespace refine {
namespace refine_microstructure_test {

constexpr double kPi = 3.14159265358979323846;
const double kC0 = std::pow(180.0 / kPi, 2) * 8.0 * std::log(2.0) * 1e-8;  // 2theta patterns

// Q = 1/d^2 of a monoclinic (b unique) cell, angles in degrees.
double q_mono(double a, double b, double c, double beta, double H, double K, double L) {
  const double sb = std::sin(beta * kPi / 180), cb = std::cos(beta * kPi / 180);
  return (H * H / (a * a) + L * L / (c * c) - 2 * H * L * cb / (a * c)) / (sb * sb) + K * K / (b * b);
}

class Strain : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 0));
    Run_Dimensions.MaxREFLX = 20000;
    set_cell(4, 5, 6, 90, 90, 90);
  }
  Pattern_Phase_Type& pp() { return Job.Patterns(1).Phase(1); }
  Refine_Phase_Type& ph() { return Job.Phases(1); }

  // Cell of the phase in the pattern, its metric record and Cartesian frame.
  void set_cell(double a, double b, double c, double al, double be, double ga) {
    const float v[6] = {float(a), float(b), float(c), float(al), float(be), float(ga)};
    for (int i = 1; i <= 6; ++i) pp().Cell_Par(i) = v[i - 1];
    korv::set_crystal_cell(korv::Vec3f{{v[0], v[1], v[2]}}, korv::Vec3f{{v[3], v[4], v[5]}}, ph().Cell);
    const korv::Mat3f& g = ph().Cell.GR;
    metric = korv::Mat3f{};
    metric(1, 1) = g(1, 1);
    metric(2, 2) = g(2, 2);
    metric(3, 3) = g(3, 3);
    metric(1, 2) = 2 * g(1, 2);
    metric(1, 3) = 2 * g(1, 3);
    metric(2, 3) = 2 * g(2, 3);
  }
  double q_of(double H, double K, double L) const {
    return metric(1, 1) * H * H + metric(2, 2) * K * K + metric(3, 3) * L * L + metric(2, 3) * K * L +
           metric(1, 3) * H * L + metric(1, 2) * H * K;
  }
  void params(std::initializer_list<float> v) {
    int i = 18;
    for (float x : v) pp().Params.Values(i++) = x;
  }
  double strain(double H, double K, double L, Microstructure_Derivative_Vector* d = nullptr, int u = 1) {
    float s = -1.0f;
    const korv::Vec3f h{{float(H), float(K), float(L)}};
    STRAIN(1, u, h, 1, s, static_cast<float>(q_of(H, K, L)), metric, d);
    return s;
  }
  korv::Mat3f metric{};
};

TEST_F(Strain, ScaleConstants) {
  EXPECT_NEAR(Strain_Scale(0, 0.0f), kC0, 1e-10);
  EXPECT_NEAR(Strain_Scale(1, 6000.0f), 2.5e-9 * 6000.0 * 6000.0, 1e-7);
  EXPECT_NEAR(Strain_Scale(2, 30.0f), 1e-8 * 30.0, 1e-12);
  EXPECT_EQ(Strain_Scale(3, 30.0f), 0.0f);
}

TEST_F(Strain, SpecialModelsWorkedValues) {
  ph().Str = 0;
  // Model 2 for (2 0 0), a = 4: x = 2, S = 4 c0 S1^2.
  ph().Strain_Model = 2;
  params({3.0f});
  Microstructure_Derivative_Vector d{};
  EXPECT_NEAR(strain(2, 0, 0, &d), 4 * kC0 * 9, 1e-9);
  EXPECT_NEAR(d(1), 8 * kC0 * 3, 1e-9);
  // Models 0 and 12 give nothing.
  for (int model : {0, 12, -3}) {
    ph().Strain_Model = model;
    params({3.0f, 2.0f, 1.0f});
    d(1) = 99.0f;
    EXPECT_EQ(strain(2, 1, 1, &d), 0.0f) << model;
    for (int i = 1; i <= Microstructure_Derivatives; ++i) EXPECT_EQ(d(i), 0.0f) << model << " " << i;
  }
  // Model 4 with S1 = 0 has no S1 derivative.
  ph().Strain_Model = 4;
  params({0.0f, 2.0f});
  strain(1, 2, 3, &d);
  EXPECT_EQ(d(1), 0.0f);
  EXPECT_GT(d(2), 0.0f);
  // Model 7: along the axis c^2 = 1, S = c0 S1^2; perpendicular 0.
  set_cell(4, 4, 4, 90, 90, 90);
  ph().Strain_Model = 7;
  ph().Strain_Axis = korv::Vec<float, 4>{{0, 0, 1, 1.0f / 16}};
  params({5.0f});
  EXPECT_NEAR(strain(0, 0, 2), kC0 * 25, 1e-9);
  EXPECT_NEAR(strain(2, 0, 0), 0.0, 1e-12);
  // At 45 degrees from the axis c^2 = 1/2.
  EXPECT_NEAR(strain(1, 0, 1), kC0 * 25 * 0.25, 1e-8);
  // Model 9 has no c0: it does not vanish for Uni 3.
  Job.Patterns(1).Uni = 3;
  ph().Strain_Model = 9;
  params({0.1f, 0.2f, 0.3f, 0.4f});
  // (1 1 1): N = 3, L^4/N^2 = 1/9, (H^2K^2 + K^2L^2)/N^2 = 2/9, H^2K^2/N^2 = 1/9.
  EXPECT_NEAR(strain(1, 1, 1), 0.1 + 0.2 / 9 + 0.3 * 2 / 9 + 0.4 / 9, 1e-7);
  ph().Strain_Model = 2;
  params({3.0f});
  EXPECT_EQ(strain(2, 0, 0), 0.0f);
}

TEST_F(Strain, QuarticFormsAndHarmonicsWorkedValues) {
  set_cell(5.43102, 5.43102, 5.43102, 90, 90, 90);
  // m-3m quartic for (h00): S = c0 S1 a^4.
  ph().Str = 1;
  ph().Strain_Model = 14;
  params({0.02f, 0.05f});
  EXPECT_NEAR(strain(3, 0, 0), kC0 * 0.02 * std::pow(5.43102, 4), 1e-6 * kC0 * 0.02 * std::pow(5.43102, 4));
  // (hhh): H^4 + K^4 + L^4 = 3h^4, H^2K^2 + ... = 3h^4, Q = 3h^2/a^2.
  const double q = 3.0 / (5.43102 * 5.43102);
  EXPECT_NEAR(strain(1, 1, 1), kC0 * (0.02 * 3 + 0.05 * 3) / (q * q), 1e-5 * kC0 * 0.21 / (q * q));
  // m-3m harmonics along a Cartesian axis: K41 = 1, K61 = 0.5625, K81 = 1.
  ph().Str = 4;
  params({0.3f, 0.1f, 0.2f, -0.05f});
  Microstructure_Derivative_Vector d{};
  const double tsum = 0.3 + 0.1 + 0.5625 * 0.2 - 0.05;
  EXPECT_NEAR(strain(0, 0, 4, &d), kC0 * tsum * tsum, 1e-5 * kC0 * tsum * tsum);
  EXPECT_NEAR(d(3), 2 * kC0 * tsum * 0.5625, 1e-5 * kC0);
  // Along [111] the cubic harmonics have x = y = z = 1/sqrt 3: s4 = 1/3,
  // s6 = 1/9, s8 = 1/27: K41 = -2/3, K61 = 21.65625/9 + 8.4375 - 29.53125/3.
  const double k41 = 2.5 / 3 - 1.5, k61 = 21.65625 / 9 + 8.4375 - 29.53125 / 3,
               k81 = (97.5 / 27 - 17.5 - 182.0 / 9 + 105.0 / 3) / 3;
  const double t111 = 0.3 + 0.1 * k41 + 0.2 * k61 - 0.05 * k81;
  EXPECT_NEAR(strain(1, 1, 1), kC0 * t111 * t111, 1e-5 * kC0);
}

TEST_F(Strain, CellVarianceAgainstPropagatedErrors) {
  // Monoclinic: Var(Q) = g' C g with g the gradient of Q in (a, b, c, beta in
  // degrees) by central differences, C from the sigmas and correlations.
  set_cell(5.1, 6.3, 7.2, 90, 103.5, 90);
  const float sig[4] = {0.01f, 0.02f, 0.015f, 0.2f};
  const float rho_deg[6] = {10, -20, 30, 5, -15, 25};  // ab, ac, abeta, bc, bbeta, cbeta (asin of rho)
  ph().Str = 2;
  for (int i = 0; i < 4; ++i) pp().Params.Values(18 + i) = sig[i];
  for (int i = 0; i < 6; ++i) pp().Params.Values(22 + i) = rho_deg[i];
  const int pi[6] = {0, 0, 0, 1, 1, 2}, pj[6] = {1, 2, 3, 2, 3, 3};
  const double H = 2, K = 1, L = -3;
  const double base[4] = {5.1, 6.3, 7.2, 103.5};
  double g[4];
  for (int i = 0; i < 4; ++i) {
    double p[4] = {base[0], base[1], base[2], base[3]}, m[4] = {base[0], base[1], base[2], base[3]};
    const double h = 1e-5 * base[i];
    p[i] += h;
    m[i] -= h;
    g[i] = (q_mono(p[0], p[1], p[2], p[3], H, K, L) - q_mono(m[0], m[1], m[2], m[3], H, K, L)) / (2 * h);
  }
  double var = 0;
  for (int i = 0; i < 4; ++i) var += sig[i] * sig[i] * g[i] * g[i];
  for (int k = 0; k < 6; ++k)
    var += 2 * std::sin(rho_deg[k] * kPi / 180) * sig[pi[k]] * sig[pj[k]] * g[pi[k]] * g[pj[k]];
  const double q = q_mono(5.1, 6.3, 7.2, 103.5, H, K, L);
  ASSERT_NEAR(q, q_of(H, K, L), 1e-6 * q);
  for (int laue : {2, 3, 0}) {
    ph().Laue_Number = laue;
    EXPECT_NEAR(strain(H, K, L), kC0 * var / (q * q), 2e-4 * kC0 * var / (q * q)) << laue;
  }
  // Str 1 with model 0 takes the same model.
  ph().Str = 1;
  ph().Strain_Model = 0;
  EXPECT_NEAR(strain(H, K, L), kC0 * var / (q * q), 2e-4 * kC0 * var / (q * q));

  // Hexagonal: Q = 4(H^2 + HK + K^2)/(3a^2) + L^2/c^2.
  set_cell(3.2, 3.2, 5.2, 90, 90, 120);
  ph().Laue_Number = 12;
  params({0.01f, 0.03f, 40.0f});
  const double a = 3.2, c = 5.2, m2 = H * H + H * K + K * K;
  const double ga = -8 * m2 / (3 * a * a * a), gc = -2 * L * L / (c * c * c);
  const double varh = 1e-4 * ga * ga + 2 * 0.01 * 0.03 * std::sin(40 * kPi / 180) * ga * gc + 9e-4 * gc * gc;
  const double qh = 4 * m2 / (3 * a * a) + L * L / (c * c);
  EXPECT_NEAR(strain(H, K, L), kC0 * varh / (qh * qh), 2e-4 * kC0 * varh / (qh * qh));
}

// Every model of every family: derivatives against central differences of S.
TEST_F(Strain, DerivativesAgainstDifferences) {
  struct Case {
    int str, model, laue, n;
    double a, b, c, al, be, ga;
  } cases[] = {
      {0, 1, 5, 1, 4, 4, 6, 90, 90, 90},    {0, 2, 3, 1, 4, 5, 6, 90, 90, 90},
      {0, 3, 2, 1, 4, 4.2, 6, 90, 90, 95},  {0, 4, 2, 2, 4, 4.2, 6, 90, 90, 95},
      {0, 5, 3, 3, 4, 5, 6, 90, 90, 90},    {0, 6, 3, 3, 4, 5, 6, 90, 90, 90},
      {0, 7, 3, 1, 4, 5, 6, 90, 90, 90},    {0, 8, 12, 3, 3, 3, 5, 90, 90, 120},
      {0, 9, 12, 4, 3, 3, 5, 90, 90, 120},  {0, 10, 3, 6, 4, 5, 6, 90, 90, 90},
      {0, 11, 2, 8, 4, 5, 6, 90, 90, 100},  {1, 1, 1, 15, 4, 5, 6, 80, 95, 100},
      {1, 2, 2, 9, 4, 5, 6, 90, 100, 90},   {1, -2, 2, 9, 4, 5, 6, 90, 90, 100},
      {1, 3, 3, 6, 4, 5, 6, 90, 90, 90},    {1, 5, 5, 4, 4, 4, 6, 90, 90, 90},
      {1, 7, 7, 4, 3, 3, 5, 90, 90, 120},   {1, 12, 12, 3, 3, 3, 5, 90, 90, 120},
      {1, 14, 14, 2, 4, 4, 4, 90, 90, 90},  {4, 1, 1, 6, 4, 5, 6, 80, 95, 100},
      {4, 2, 2, 9, 4, 5, 6, 90, 100, 90},   {4, -2, 2, 9, 4, 5, 6, 90, 90, 100},
      {4, 3, 3, 6, 4, 5, 6, 90, 90, 90},    {4, 4, 4, 8, 4, 4, 6, 90, 90, 90},
      {4, 5, 5, 6, 4, 4, 6, 90, 90, 90},    {4, 6, 6, 5, 3, 3, 5, 90, 90, 120},
      {4, 9, 9, 7, 3, 3, 5, 90, 90, 120},   {4, 11, 11, 6, 3, 3, 5, 90, 90, 120},
      {4, 12, 12, 5, 3, 3, 5, 90, 90, 120}, {4, 13, 13, 5, 4, 4, 4, 90, 90, 90},
      {4, 14, 14, 4, 4, 4, 4, 90, 90, 90},  {2, 0, 3, 10, 4, 5, 6, 90, 101, 90},
      {2, 0, 9, 3, 3, 3, 5, 90, 90, 120},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE("Str " + std::to_string(cs.str) + " model " + std::to_string(cs.model));
    ph().Str = cs.str;
    ph().Strain_Model = cs.model;
    ph().Laue_Number = cs.laue;
    ph().Strain_Axis = korv::Vec<float, 4>{{1, 1, 2, 0}};
    set_cell(cs.a, cs.b, cs.c, cs.al, cs.be, cs.ga);
    const double ua[3] = {1, 1, 2};
    ph().Strain_Axis(4) = static_cast<float>(q_of(ua[0], ua[1], ua[2]));
    for (int i = 1; i <= 15; ++i) pp().Params.Values(17 + i) = static_cast<float>(0.3 + 0.17 * i);
    if (cs.str == 2) {  // correlation angles in degrees
      for (int i = 1; i <= 10; ++i) pp().Params.Values(17 + i) = static_cast<float>(i <= 4 ? 0.01 * i : 7.0 * i - 50);
      if (cs.laue == 9) pp().Params.Values(20) = 35.0f;
    }
    for (const auto& hkl : {korv::Vec3f{{1, 2, 3}}, korv::Vec3f{{-2, 1, 4}}}) {
      Microstructure_Derivative_Vector d{};
      const double s0 = strain(hkl(1), hkl(2), hkl(3), &d);
      EXPECT_NE(s0, 0.0);
      for (int i = 1; i <= Microstructure_Derivatives; ++i) {
        const int slot = 17 + i;
        double fd = 0.0;
        if (i <= 15) {
          const float v = pp().Params.Values(slot);
          const float h = 1e-2f * std::max(1.0f, std::fabs(v));
          pp().Params.Values(slot) = v + h;
          const double sp = strain(hkl(1), hkl(2), hkl(3));
          pp().Params.Values(slot) = v - h;
          const double sm = strain(hkl(1), hkl(2), hkl(3));
          pp().Params.Values(slot) = v;
          fd = (sp - sm) / (2 * h);
        }
        if (i > cs.n) {
          EXPECT_EQ(d(i), 0.0f) << "entry " << i;
        } else {
          EXPECT_NEAR(d(i), fd, 1e-3 * std::fabs(fd) + 1e-5 * std::fabs(s0) + 1e-12) << "entry " << i;
        }
      }
    }
  }
}

TEST_F(Strain, ReflectionNumberLimit) {
  ph().Str = 0;
  ph().Strain_Model = 2;
  params({1.0f});
  Run_Dimensions.MaxREFLX = 50;
  EXPECT_NO_THROW(strain(2, 0, 0, nullptr, 50));
  try {
    strain(2, 0, 0, nullptr, 51);
    ADD_FAILURE() << "no stop";
  } catch (const Run_Abort& a) {
    EXPECT_EQ(a.message, "  Too many reflections passed to STRAIN!");
  }
}

class Size : public Strain {
 protected:
  void SetUp() override {
    Strain::SetUp();
    Job.Patterns(1).Pattern_Lambda = korv::Vec<float, 2>{{1.54056f, 1.54439f}};
    tau = 0.36 / (kPi * kPi) * 1.54056;
  }
  void sizes(std::initializer_list<float> v) {
    int i = 51;
    for (float x : v) pp().Params.Values(i++) = x;
  }
  double size(double H, double K, double L, Microstructure_Derivative_Vector* d = nullptr, int kvec = 0, int w = 1) {
    float s = -1.0f;
    const korv::Vec3f h{{float(H), float(K), float(L)}};
    Size_Broadening(1, 1, w, h, 1, s, static_cast<float>(q_of(H, K, L)), metric, d, kvec);
    return s;
  }
  double tau = 0.0;
};

TEST_F(Size, ScaleConstants) {
  EXPECT_NEAR(Size_Scale(0, 1.54056f, 0.0f), 0.36 / (kPi * kPi) * 1.54056, 1e-8);
  EXPECT_NEAR(Size_Scale(1, 0.0f, 6000.0f), 2 / kPi * 1e-3 * 6000, 1e-5);
  EXPECT_NEAR(Size_Scale(2, 0.0f, 30.0f), 2 / kPi * 1e-3 * 30, 1e-8);
  EXPECT_EQ(Size_Scale(3, 1.5f, 30.0f), 0.0f);
  // The second wavelength scales with its own lambda.
  ph().Size_Model = 25;
  sizes({2.0f});
  EXPECT_NEAR(size(1, 0, 0, nullptr, 0, 2), 2 * 0.36 / (kPi * kPi) * 1.54439, 1e-6);
}

TEST_F(Size, QuadraticFormComesFirst) {
  ph().Str = 3;
  ph().Size_Model = 17;
  sizes({0.1f, 0.2f, 0.3f, 0.04f, 0.05f, 0.06f});
  const double H = 1, K = 2, L = 3, q = q_of(H, K, L);
  const double expect = tau / q * (0.1 * 1 + 0.2 * 4 + 0.3 * 9 + 0.04 * 12 + 0.05 * 6 + 0.06 * 4);
  Microstructure_Derivative_Vector d{};
  EXPECT_NEAR(size(H, K, L, &d), expect, 1e-6 * expect);
  EXPECT_NEAR(d(4), tau / q * 2 * K * L, 1e-7);
  EXPECT_NEAR(d(6), tau / q * 2 * H * K, 1e-7);
}

TEST_F(Size, SelectionRules) {
  sizes({3.0f});
  const struct {
    int model;
    int h, k, l;
    bool broadened;
  } cases[] = {
      {0, 1, 1, 1, false},   {25, 1, 2, 3, true},   {-12, 1, 0, 0, true},  {2, 0, 0, 4, true},
      {2, 0, 0, 0, false},   {2, 1, 0, 4, false},   {3, 0, 2, 0, true},    {4, 2, 0, 0, true},
      {5, 1, 0, 0, false},   {5, 1, 1, 0, true},    {6, 1, 0, 1, true},    {7, 0, 1, 1, true},
      {9, 1, 3, 0, true},    {9, 1, 2, 0, false},   {10, 1, 0, 1, true},   {10, 1, 0, 2, false},
      {11, 1, 1, 0, false},  {11, 1, 2, 0, true},   {12, 3, 0, 0, true},   {13, 2, 1, 0, true},
      {13, 1, 1, 0, false},  {14, 1, 0, 1, true},   {14, 2, 2, 1, false},  {-14, 1, 1, 1, false},
      {-14, 2, 0, 0, false}, {-14, 1, 1, 0, true},  {-14, 2, 1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + " (" + std::to_string(c.h) + std::to_string(c.k) +
                 std::to_string(c.l) + ")");
    ph().Size_Model = c.model;
    Microstructure_Derivative_Vector d{};
    EXPECT_NEAR(size(c.h, c.k, c.l, &d), c.broadened ? 3 * tau : 0.0, 1e-7);
    EXPECT_NEAR(d(1), c.broadened ? tau : 0.0, 1e-8);
  }
  // Satellites only.
  ph().Size_Model = 8;
  EXPECT_EQ(size(1, 0, 0, nullptr, 0), 0.0f);
  EXPECT_NEAR(size(1, 0, 0, nullptr, 2), 3 * tau, 1e-7);
}

TEST_F(Size, IndexConditions) {
  // (1 1 0, n4 = 2, n5 = 1) then (0 0 1, n4 = 3, n5 = 0).
  Refine_Phase_Type& f = ph();
  f.N_Size_Lines = 2;
  const float c1[5] = {1, 1, 0, 2, 1}, c2[5] = {0, 0, 1, 3, 0};
  for (int j = 1; j <= 5; ++j) {
    f.Size_Line_Values(j, 1) = c1[j - 1];
    f.Size_Line_Values(j, 2) = c2[j - 1];
  }
  f.Size_Model = -3;
  sizes({0.5f, 0.7f});
  Microstructure_Derivative_Vector d{};
  EXPECT_NEAR(size(1, 0, 0, &d), 0.5 * tau, 1e-7);  // N = 1: 1 - 1 a multiple of 2
  EXPECT_NEAR(d(1), tau, 1e-8);
  EXPECT_NEAR(size(0, 0, 3, &d), 0.7 * tau, 1e-7);  // the second only
  EXPECT_NEAR(d(2), tau, 1e-8);
  EXPECT_EQ(d(1), 0.0f);
  EXPECT_EQ(size(0, 0, 2, &d), 0.0f);
  // A sign triple (1, 0, 0): h0 > 0, k0 = l0 = 0 only.
  f.Size_Hkl_Cond(1, 1) = 1;
  EXPECT_NEAR(size(1, 0, 0), 0.5 * tau, 1e-7);
  // Other signs skip the first condition and go on to the second, which any
  // l0 = 0 meets (N = 0 is a multiple of 3).
  EXPECT_NEAR(size(-1, 0, 0), 0.7 * tau, 1e-7);
  EXPECT_NEAR(size(1, 2, 0), 0.7 * tau, 1e-7);  // N = 3 would meet the first
  EXPECT_EQ(size(-1, 0, 1), 0.0f);
}

TEST_F(Size, AxesAndHarmonics) {
  set_cell(4, 4, 4, 90, 90, 90);
  ph().Size_Axis = korv::Vec<float, 4>{{0, 0, 1, 1.0f / 16}};
  sizes({2.0f});
  ph().Size_Model = 1;
  EXPECT_NEAR(size(0, 0, 2), 2 * tau, 1e-6);
  EXPECT_NEAR(size(1, 0, 1), 2 * tau / std::sqrt(2.0), 1e-6);
  ph().Size_Model = -1;
  EXPECT_NEAR(size(0, 0, 2), 0.0, 1e-6);
  EXPECT_NEAR(size(2, 0, 0), 2 * tau, 1e-6);
  // Only Size1 of the harmonic series: the isotropic term.
  for (int model = 15; model <= 22; ++model) {
    ph().Size_Model = model;
    EXPECT_NEAR(size(1, 2, 3), 2 * tau, 1e-6) << model;
  }
  // Cubic harmonics along [001]: K41 = 1, K61 = 0.5625, K81 = 1 (model 17 has K62 = 0 there).
  ph().Size_Model = 17;
  sizes({2.0f, 0.3f, 0.4f, 0.7f, 0.1f});
  Microstructure_Derivative_Vector d{};
  EXPECT_NEAR(size(0, 0, 1, &d), tau * (2 + 0.3 + 0.5625 * 0.4 + 0.1), 1e-6);
  EXPECT_NEAR(d(3), tau * 0.5625, 1e-7);
  EXPECT_NEAR(d(4), 0.0, 1e-7);
}

// L_S is linear in its parameters: the derivatives reproduce it and match
// central differences.
TEST_F(Size, DerivativesAgainstDifferences) {
  set_cell(4.2, 5.1, 6.3, 90, 97, 90);
  for (int model : {15, 17, 18, 19, 21, 22, 1, -1, 30}) {
    SCOPED_TRACE(model);
    ph().Str = 0;
    ph().Size_Model = model;
    ph().Size_Axis = korv::Vec<float, 4>{{1, 0, 1, float(q_of(1, 0, 1))}};
    for (int i = 1; i <= 9; ++i) pp().Params.Values(50 + i) = 0.2f + 0.1f * i;
    Microstructure_Derivative_Vector d{};
    const double s0 = size(1, 2, -3, &d);
    double sum = 0;
    for (int i = 1; i <= 9; ++i) {
      sum += pp().Params.Values(50 + i) * d(i);
      const float v = pp().Params.Values(50 + i);
      pp().Params.Values(50 + i) = v + 0.01f;
      const double sp = size(1, 2, -3);
      pp().Params.Values(50 + i) = v - 0.01f;
      const double sm = size(1, 2, -3);
      pp().Params.Values(50 + i) = v;
      EXPECT_NEAR(d(i), (sp - sm) / 0.02, 1e-3 * std::fabs(d(i)) + 1e-5) << "entry " << i;
    }
    EXPECT_NEAR(s0, sum, 1e-5 * std::fabs(s0) + 1e-7);
    EXPECT_NE(s0, 0.0);
  }
}

class Shifts : public Size {
 protected:
  double shift(double H, double K, double L, float a, Microstructure_Derivative_Vector* d = nullptr, int u = 1) {
    float s = -1.0f;
    const korv::Vec3f h{{float(H), float(K), float(L)}};
    HKL_Peak_Shifts(1, u, 1, h, 1, a, s, static_cast<float>(q_of(H, K, L)), metric, d);
    return s;
  }
  // tan(theta) of a reflection of Q for the first wavelength.
  static float tan_theta(double q) {
    const double st = 0.5 * 1.54056 * std::sqrt(q);
    return static_cast<float>(st / std::sqrt(1 - st * st));
  }
};

TEST_F(Shifts, ScaleConstants) {
  EXPECT_NEAR(Shift_Scale(0, 0.3f, 0.25f, 0.0f), 2 * 0.3 / 0.25 * 0.01, 1e-8);
  EXPECT_NEAR(Shift_Scale(1, 0.3f, 0.25f, 6000.0f), -0.01 * 0.3 * 6000 / 0.25, 1e-3);
  EXPECT_NEAR(Shift_Scale(2, 0.3f, 0.25f, 40.0f), 0.5 * 40 / 0.3 * 0.01, 1e-6);
  EXPECT_EQ(Shift_Scale(4, 0.3f, 0.25f, 40.0f), 0.0f);
  // Time of flight shifts the other way.
  EXPECT_LT(Shift_Scale(1, 0.3f, 0.25f, 6000.0f) * Shift_Scale(0, 0.3f, 0.25f, 0.0f), 0.0f);
}

TEST_F(Shifts, UniaxialAndUserCoefficient) {
  set_cell(4, 4, 6, 90, 90, 90);
  ph().Shift_Axis = korv::Vec<float, 4>{{0, 0, 1, 1.0f / 36}};
  pp().Params.Values(38) = 0.05f;
  for (int uni : {0, 1, 2}) {
    Job.Patterns(1).Uni = uni;
    ph().ModS = 1;
    EXPECT_NEAR(shift(0, 0, 2, 0.2f), 0.05, 1e-7) << uni;
    EXPECT_NEAR(shift(2, 0, 0, 0.2f), 0.0, 1e-7) << uni;
    ph().ModS = -1;
    EXPECT_NEAR(shift(2, 0, 0, 0.2f), 0.05, 1e-7) << uni;
  }
  // User coefficient c of the reflection, read beside it in the reflection
  // file (Irf 1, Sol 1): f = tan(theta) c.
  Job.Patterns(1).Uni = 0;
  ph().ModS = 2;
  pp().Irf = 1;
  ph().Sol = 1;
  Run_Arrays.Shift_Coef = korv::Array2<float>(3, 1, 0.0f);
  Run_Arrays.Shift_Coef(2, 1) = 0.8f;
  Microstructure_Derivative_Vector d{};
  const double q = q_of(1, 1, 1);
  EXPECT_NEAR(shift(1, 1, 1, 0.0f, &d, 2), 0.05 * tan_theta(q) * 0.8, 1e-7);
  EXPECT_NEAR(d(1), tan_theta(q) * 0.8, 1e-6);
  // the coefficient is the reflection's own: reflection 1 has none
  EXPECT_EQ(shift(1, 1, 1, 0.0f, &d, 1), 0.0f);
  EXPECT_EQ(d(1), 0.0f);
  // reflections generated, or read without coefficients: nothing moves
  for (auto [irf, sol] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{2, 1}}) {
    pp().Irf = irf;
    ph().Sol = sol;
    EXPECT_EQ(shift(1, 1, 1, 0.0f, &d, 2), 0.0f) << irf << " " << sol;
  }
  pp().Irf = 1;
  ph().Sol = 1;
  for (int mods : {0, 3, 50, 115, -11}) {
    ph().ModS = mods;
    EXPECT_EQ(shift(1, 1, 1, 0.2f, &d, 2), 0.0f) << mods;
  }
  Run_Arrays.Shift_Coef = korv::Array2<float>();
}

TEST_F(Shifts, CubicForms) {
  set_cell(4, 4, 4, 90, 90, 90);
  ph().ModS = 114;
  pp().Params.Values(64) = 0.3f;   // A1
  pp().Params.Values(70) = -0.02f;  // B1
  pp().Params.Values(71) = 0.0f;
  // (2 0 0): e (4 A1 + 16 B1), e = 2 d^2 tan(theta) 0.01 with d = 2.
  const float t200 = tan_theta(0.25);
  const double e = 2 * 4 * t200 * 0.01;
  EXPECT_NEAR(shift(2, 0, 0, t200), e * (4 * 0.3 + 16 * -0.02), 1e-6 * std::fabs(e));
  // (1 1 0) and (1 -1 0): quadratic terms 3 and 1.
  pp().Params.Values(70) = 0.0f;
  const float t110 = tan_theta(2.0 / 16);
  const double e110 = 2 * 8 * t110 * 0.01;
  EXPECT_NEAR(shift(1, 1, 0, t110), e110 * 3 * 0.3, 1e-6);
  EXPECT_NEAR(shift(1, -1, 0, t110), e110 * 1 * 0.3, 1e-6);
}

TEST_F(Shifts, IndexConditions) {
  set_cell(4, 4, 4, 90, 90, 90);
  ph().ModS = -2;
  ph().N_Shift_Zero_Hkl = 1;
  const int c1[5] = {1, 0, 0, 2, 1};
  for (int j = 1; j <= 5; ++j) ph().Shift_Integers(j, 1) = c1[j - 1];  // second condition all zero
  pp().Params.Values(64) = 0.4f;
  pp().Params.Values(65) = 9.0f;
  for (const auto& c : {std::array<int, 4>{1, 0, 0, 1}, {3, 1, 0, 1}, {2, 0, 0, 0}, {0, 1, 1, 0}}) {
    SCOPED_TRACE(std::to_string(c[0]) + std::to_string(c[1]) + std::to_string(c[2]));
    const double q = q_of(c[0], c[1], c[2]);
    const float a = tan_theta(q);
    Microstructure_Derivative_Vector d{};
    const double e = 2 * a / q * 0.01;
    EXPECT_NEAR(shift(c[0], c[1], c[2], a, &d), c[3] ? e * 0.4 : 0.0, 1e-7);
    EXPECT_NEAR(d(1), c[3] ? e : 0.0, 1e-7);
  }
}

TEST_F(Shifts, DerivativesAgainstDifferences) {
  set_cell(4.2, 5.1, 6.3, 90, 97, 90);
  for (int mods : {101, 102, -102, 103, 105, 106, 110, 114, 1}) {
    SCOPED_TRACE(mods);
    ph().ModS = mods;
    ph().Shift_Axis = korv::Vec<float, 4>{{1, 0, 1, float(q_of(1, 0, 1))}};
    pp().Params.Values(38) = 0.07f;
    for (int i = 64; i <= 84; ++i) pp().Params.Values(i) = 0.01f * static_cast<float>(i - 60);
    Microstructure_Derivative_Vector d{};
    const float a = 0.35f;
    const double s0 = shift(1, 2, -3, a, &d);
    EXPECT_NE(s0, 0.0);
    // The number of quadratic (slots 64..) and quartic (slots 70..) terms.
    int nq = 0, nr = 0;
    switch (mods) {
      case 101: nq = 6; nr = 15; break;
      case 102: case -102: nq = 4; nr = 9; break;
      case 103: nq = 3; nr = 6; break;
      case 105: nq = 2; nr = 4; break;
      case 106: nq = 2; nr = 4; break;
      case 110: nq = 2; nr = 3; break;
      case 114: nq = 1; nr = 2; break;
      default: break;
    }
    for (int i = 1; i <= Microstructure_Derivatives; ++i) {
      // The reflection routines hand entry i to slot 63 + i (Shift1, slot
      // 38, for the axis): entry i is the derivative of that slot's value,
      // and 0 where the form has no term in it.
      const int slot = mods == 1 ? (i == 1 ? 38 : 0) : 63 + i;
      const bool used = mods == 1 ? i == 1 : (i <= 6 ? i <= nq : i - 6 <= nr);
      if (!used) {
        EXPECT_EQ(d(i), 0.0f) << "entry " << i;
        continue;
      }
      const float v = pp().Params.Values(slot);
      pp().Params.Values(slot) = v + 0.01f;
      const double sp = shift(1, 2, -3, a);
      pp().Params.Values(slot) = v - 0.01f;
      const double sm = shift(1, 2, -3, a);
      pp().Params.Values(slot) = v;
      EXPECT_NEAR(d(i), (sp - sm) / 0.02, 1e-3 * std::fabs(d(i)) + 1e-5) << "entry " << i;
    }
  }
}

// Time-of-flight and energy patterns: each term takes the pattern's own
// Dtt1 (StE1) at the call, with its instrumental part where the term asks
// for it, whoever calls.  By hand for (2 0 0) of a = 4 A (Q = 0.25):
// strain model 2 with S1 = 3 gives c0 (2 S1)^2 = 36 c0, c0 = 2.5e-9 T1^2 or
// 1e-8 E1; size model 25 with Size1 = 2 gives 2 tau, tau = 2/pi 1e-3 T1 or
// 2/pi 1e-3 StE1; the cubic shift (ModS 114) with A1 = 0.001 gives
// 4 A1 e, e = -0.01 a T1 / Q or 0.5 StE1 / a 0.01 (a = 1).
TEST_F(Shifts, TimeOfFlightAndEnergyTakeThePatternsCoefficient) {
  struct Case {
    int uni;
    float dtt1, instrumental;
    double strain, size, shift;
  };
  const double T1 = 6100.0, E1 = 32.0, StE1 = 30.0;
  const Case cases[] = {
      {1, 6000.0f, 100.0f, 36 * 2.5e-9 * T1 * T1, 2 * 2 / kPi * 1e-3 * T1, 4e-3 * (-0.01 * T1 / 0.25)},
      {2, 30.0f, 2.0f, 36 * 1e-8 * E1, 2 * 2 / kPi * 1e-3 * StE1, 4e-3 * (0.5 * StE1 * 0.01)},
  };
  for (const Case& c : cases) {
    Job.Patterns(1).Uni = c.uni;
    Job.Patterns(1).Pattern_Values(2) = c.dtt1;
    Job.Patterns(1).Pcr.IRF_Dtt1 = c.instrumental;
    ph().Str = 0;
    ph().Strain_Model = 2;
    params({3.0f});
    EXPECT_NEAR(strain(2, 0, 0), c.strain, 1e-5 * c.strain) << "Uni " << c.uni;
    ph().Size_Model = 25;
    sizes({2.0f});
    EXPECT_NEAR(size(2, 0, 0), c.size, 1e-5 * c.size) << "Uni " << c.uni;
    ph().ModS = 114;
    for (int i = 64; i <= 84; ++i) pp().Params.Values(i) = 0.0f;
    pp().Params.Values(64) = 0.001f;
    EXPECT_NEAR(shift(2, 0, 0, 1.0f), c.shift, 1e-5 * std::fabs(c.shift)) << "Uni " << c.uni;
  }
}

}  // namespace refine_microstructure_test

}  // namespace refine

