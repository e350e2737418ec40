// Orbital and multipole form factors: radial integrals against quadrature
// of textbook hydrogen functions and closed forms, Gaunt coefficients
// against hand values, the angular parts against the closed forms of single
// orbitals, the model entry point, and every derivative against central
// differences.
#include "refine_form_factor_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_spherical_harmonics.h"
#include "refine_job_model.h"
#include "refine_scatterers.h"
#include "refine_shell_state.h"
#include "korv_test_shell.h"

namespace refine_form_factor_models_test {

using namespace refine;

constexpr double Pi = 3.141592653589793;
constexpr double A0 = 0.52917725;

// Simpson's rule on [0, rmax] with n (even) steps.
double simpson(const std::function<double(double)>& f, double rmax, int n = 4000) {
  const double h = rmax / n;
  double s = f(0.0) + f(rmax);
  for (int i = 1; i < n; ++i) s += (i % 2 ? 4.0 : 2.0) * f(i * h);
  return s * h / 3.0;
}

// Normalised hydrogen radial functions in units of a0 (Bethe and Salpeter
// 1957, table 1), argument r in a0, charge Z.
double R_hydrogen(int n, int l, double Z, double r) {
  const double z3 = std::pow(Z, 1.5);
  if (n == 1 && l == 0) return 2.0 * z3 * std::exp(-Z * r);
  if (n == 2 && l == 0) return z3 / (2.0 * std::sqrt(2.0)) * (2.0 - Z * r) * std::exp(-Z * r / 2.0);
  if (n == 2 && l == 1) return z3 / (2.0 * std::sqrt(6.0)) * Z * r * std::exp(-Z * r / 2.0);
  if (n == 3 && l == 1)
    return 4.0 * z3 / (81.0 * std::sqrt(6.0)) * (6.0 - Z * r) * Z * r * std::exp(-Z * r / 3.0);
  if (n == 3 && l == 2) return 4.0 * z3 / (81.0 * std::sqrt(30.0)) * Z * Z * r * r * std::exp(-Z * r / 3.0);
  if (n == 4 && l == 3) return z3 / (768.0 * std::sqrt(35.0)) * std::pow(Z * r, 3) * std::exp(-Z * r / 4.0);
  return 0.0;
}

// <j_L> of a hydrogen function by quadrature, k in 1/Angstrom.
double hydrogen_jl(int n, int l, double Z, int L, double k) {
  const double ka = k * A0;
  return simpson([&](double r) { return std::pow(R_hydrogen(n, l, Z, r), 2) * std::sph_bessel(L, ka * r) * r * r; },
                 60.0 * n / Z);
}

TEST(RadialIntegrals, HydrogenAgainstQuadratureOfTextbookFunctions) {
  struct Case {
    int n, l;
    float Z, k;
  };
  const std::vector<Case> cases = {{1, 0, 1.0f, 2.0f}, {2, 0, 3.0f, 4.5f}, {2, 1, 2.5f, 3.0f}, {3, 1, 4.0f, 6.0f},
                                   {3, 2, 6.0f, 5.0f}, {3, 2, 8.0f, 9.0f},  {4, 3, 12.0f, 7.0f}};
  for (const Case& c : cases) {
    float jl[4], djl[4];
    Hydrogen_Radial_Integrals(c.n, c.l, 6, c.Z, c.k, jl, djl);
    for (int i = 0; i <= 3; ++i) {
      const double want = 2 * i <= 2 * c.l ? hydrogen_jl(c.n, c.l, c.Z, 2 * i, c.k) : jl[i];
      EXPECT_NEAR(jl[i], want, 2e-5) << c.n << c.l << " order " << 2 * i;
    }
    // Z derivative against a central difference
    float jp[4], jm[4], d[4];
    const float h = 1e-2f * c.Z;
    Hydrogen_Radial_Integrals(c.n, c.l, 6, c.Z + h, c.k, jp, d);
    Hydrogen_Radial_Integrals(c.n, c.l, 6, c.Z - h, c.k, jm, d);
    for (int i = 0; i <= c.l; ++i) EXPECT_NEAR(djl[i], (jp[i] - jm[i]) / (2 * h), 2e-3 * (1.0 + std::abs(djl[i])));
  }
  // 1s closed form: <j0> = 1 / (1 + (k a0 / 2Z)^2)^2
  for (float k : {0.0f, 1.0f, 3.0f, 8.0f}) {
    float jl[1], djl[1];
    Hydrogen_Radial_Integrals(1, 0, 0, 1.5f, k, jl, djl);
    const double x = k * A0 / 3.0;
    EXPECT_NEAR(jl[0], 1.0 / std::pow(1.0 + x * x, 2), 1e-6) << k;
  }
  // lmax decides how many orders are filled; the rest stay cleared.
  float jl[4] = {9, 9, 9, 9}, djl[4] = {9, 9, 9, 9};
  Hydrogen_Radial_Integrals(3, 2, 5, 6.0f, 0.0f, jl, djl);
  EXPECT_FLOAT_EQ(jl[0], 1.0f);
  EXPECT_EQ(jl[1], 0.0f);
  EXPECT_EQ(jl[3], 0.0f);
  Hydrogen_Radial_Integrals(3, 2, -2, 6.0f, 3.0f, jl, djl);
  EXPECT_EQ(jl[0], 0.0f);
}

// The orders filled are 0, 2, .. up to 2 trunc(lmax / 2), trunc towards
// zero: at k = 0 a normalised radial function has <j0> = 1 and every higher
// order 0, and an order not filled stays cleared.
TEST(RadialIntegrals, OrdersFilledForEachLmax) {
  struct Case {
    int lmax, filled;
  } cases[] = {{6, 4}, {5, 3}, {1, 1}, {0, 1}, {-1, 1}, {-2, 0}};
  for (const Case& c : cases)
    for (int form = 0; form < 2; ++form) {
      SCOPED_TRACE(std::string(form ? "Slater" : "hydrogen") + " lmax " + std::to_string(c.lmax));
      float jl[4] = {9, 9, 9, 9}, djl[4] = {9, 9, 9, 9};
      if (form == 0)
        Hydrogen_Radial_Integrals(4, 3, c.lmax, 10.0f, 0.0f, jl, djl);
      else
        Slater_Radial_Integrals(3, c.lmax, 2.5f, 0.0f, jl, djl);
      EXPECT_NEAR(jl[0], c.filled > 0 ? 1.0f : 0.0f, 1e-5);
      for (int i = 1; i < 4; ++i) EXPECT_EQ(jl[i], 0.0f) << "order " << 2 * i;
    }
}

// n <= l (n < 2 for the s-p overlap) and an effective charge of 0 or below
// stop the run with their box, the n test first.
TEST(RadialIntegrals, HydrogenLikeStops) {
  std::vector<std::string> boxes;
  Installed_Services.Stop_Warning_Box = [&](std::string_view t, int) { boxes.emplace_back(t); };
  float jl[4], djl[4];
  struct Case {
    std::function<void()> call;
    std::string_view box;
  };
  const std::vector<Case> cases = {
      {[&] { Hydrogen_Radial_Integrals(2, 2, 4, 3.0f, 2.0f, jl, djl); }, " Invalid n in hydrogen-like radial function"},
      {[&] { Hydrogen_Radial_Integrals(2, 2, 4, -3.0f, 2.0f, jl, djl); }, " Invalid n in hydrogen-like radial function"},
      {[&] { Hydrogen_Radial_Integrals(3, 2, 4, -1.0f, 2.0f, jl, djl); },
       "Zeff smaller or equal zero in hydrogen-like radial function"},
      {[&] { Hydrogen_Radial_Integrals(3, 2, 4, 0.0f, 2.0f, jl, djl); },
       "Zeff smaller or equal zero in hydrogen-like radial function"},
      {[&] { Hydrogen_SP_Cross_Integral(1, 3.0f, 4.0f, 2.0f, jl, djl); },
       " Invalid n in hydrogen-like radial function "},
      {[&] { Hydrogen_SP_Cross_Integral(2, 3.0f, -4.0f, 2.0f, jl, djl); },
       "Zeff smaller or equal zero in hydrogen-like radial function"},
      {[&] { Hydrogen_SP_Cross_Integral(2, 0.0f, 4.0f, 2.0f, jl, djl); },
       "Zeff smaller or equal zero in hydrogen-like radial function"}};
  for (size_t i = 0; i < cases.size(); ++i) {
    boxes.clear();
    EXPECT_THROW(cases[i].call(), Run_Abort) << i;
    ASSERT_EQ(boxes.size(), 1u) << i;
    EXPECT_EQ(boxes[0], cases[i].box) << i;
  }
  EXPECT_EQ(std::string(Invalid_N_Text).size(), 43u);
  EXPECT_EQ(std::string(Invalid_N_Cross_Text).size(), 44u);
  EXPECT_EQ(std::string(Zeff_Text).size(), 59u);
  Installed_Services.Stop_Warning_Box = nullptr;
}

TEST(RadialIntegrals, SlaterAgainstItsClosedFormAndTheNodelessHydrogen) {
  // <j0> of N r^n exp(-zeta r): N^2 (2n+1)! Im[(2 zeta - i k)^-(2n+2)] / k
  for (int n : {1, 2, 3}) {
    for (float k : {0.5f, 2.0f, 6.0f}) {
      const float zeta = 2.2f;
      float jl[4], djl[4];
      Slater_Radial_Integrals(n, 6, zeta, k, jl, djl);
      double f = 1.0;
      for (int i = 2; i <= 2 * n + 2; ++i) f *= i;
      const double N2 = std::pow(2.0 * zeta, 2 * n + 3) / f;
      const std::complex<double> w = std::pow(std::complex<double>(2.0 * zeta, -k), -(2 * n + 2));
      EXPECT_NEAR(jl[0], N2 * (f / (2 * n + 2)) * w.imag() / k, 1e-5) << n << " " << k;
      // orders above 2n + 1 vanish
      for (int i = 0; i <= 3; ++i) {
        if (2 * i > 2 * n + 1) {
          EXPECT_EQ(jl[i], 0.0f) << n << " order " << 2 * i;
        }
      }
      float jp[4], jm[4], d[4];
      Slater_Radial_Integrals(n, 6, zeta + 0.01f, k, jp, d);
      Slater_Radial_Integrals(n, 6, zeta - 0.01f, k, jm, d);
      EXPECT_NEAR(djl[0], (jp[0] - jm[0]) / 0.02f, 1e-3);
      EXPECT_NEAR(djl[1], (jp[1] - jm[1]) / 0.02f, 1e-3);
    }
  }
  // A nodeless hydrogen function (n = l + 1) is the Slater function of
  // power l with zeta = Z / (n a0).
  float jh[4], js[4], d[4];
  Hydrogen_Radial_Integrals(4, 3, 6, 10.0f, 5.0f, jh, d);
  Slater_Radial_Integrals(3, 6, static_cast<float>(10.0 / (4 * A0)), 5.0f, js, d);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(jh[i], js[i], 1e-5) << i;
}

// Normalised functions give <j0>(0) = 1 also where the factorials pass 12!.
TEST(RadialIntegrals, NormalisedBeyondTwelveFactorial) {
  float jl[4], djl[4];
  Hydrogen_Radial_Integrals(8, 6, 6, 20.0f, 0.0f, jl, djl);  // (n + l)! = 14!
  EXPECT_NEAR(jl[0], 1.0f, 1e-5);
  EXPECT_NEAR(jl[1], 0.0f, 1e-7);
  Slater_Radial_Integrals(6, 6, 4.0f, 0.0f, jl, djl);  // (2n + 2)! = 14!
  EXPECT_NEAR(jl[0], 1.0f, 1e-5);
  float s[2];
  Hydrogen_SP_Cross_Integral(12, 20.0f, 22.0f, 0.0f, s, djl);  // (n + 1)! = 13!
  EXPECT_NEAR(s[0], 0.0f, 1e-7);
  // at k > 0 the 8i function (7 orders of r in its square's polynomial)
  // against quadrature of R_nl from the associated Laguerre polynomial
  // (Bethe and Salpeter 1957, eq. 3.17, modern normalisation)
  for (float k : {2.0f, 4.0f}) {
    Hydrogen_Radial_Integrals(8, 6, 6, 20.0f, k, jl, djl);
    const double Z = 20.0, scale = 2.0 * Z / 8.0;
    const double N = std::sqrt(std::pow(scale, 3) * std::tgamma(2.0) / (16.0 * std::tgamma(15.0)));
    auto R = [&](double r) {
      const double rho = scale * r;
      return N * std::exp(-rho / 2) * std::pow(rho, 6) * std::assoc_laguerre(1, 13, rho);
    };
    for (int i = 0; i < 4; ++i) {
      const double want =
          simpson([&](double r) { return R(r) * R(r) * std::sph_bessel(2 * i, k * A0 * r) * r * r; }, 30.0, 8000);
      EXPECT_NEAR(jl[i], want, 2e-5) << k << " order " << 2 * i;
    }
  }
}

TEST(RadialIntegrals, SpCrossTermAgainstQuadrature) {
  for (float k : {1.0f, 4.0f, 9.0f}) {
    const float zp = 3.0f, zs = 4.0f;
    float j[1], dj[2];
    Hydrogen_SP_Cross_Integral(2, zp, zs, k, j, dj);
    const double ka = k * A0;
    const double want = simpson(
        [&](double r) { return R_hydrogen(2, 0, zs, r) * R_hydrogen(2, 1, zp, r) * std::sph_bessel(1, ka * r) * r * r; },
        60.0);
    EXPECT_NEAR(j[0], want, 2e-5) << k;
    float jp[1], jm[1], d[2];
    Hydrogen_SP_Cross_Integral(2, zp + 0.01f, zs, k, jp, d);
    Hydrogen_SP_Cross_Integral(2, zp - 0.01f, zs, k, jm, d);
    EXPECT_NEAR(dj[0], (jp[0] - jm[0]) / 0.02f, 2e-3);
    Hydrogen_SP_Cross_Integral(2, zp, zs + 0.01f, k, jp, d);
    Hydrogen_SP_Cross_Integral(2, zp, zs - 0.01f, k, jm, d);
    EXPECT_NEAR(dj[1], (jp[0] - jm[0]) / 0.02f, 2e-3);
  }
  float j[1], dj[2];
  Hydrogen_SP_Cross_Integral(3, 3.0f, 4.0f, 0.0f, j, dj);
  EXPECT_NEAR(j[0], 0.0f, 1e-7);
}

TEST(RadialIntegrals, TabulatedFromTheSpeciesCoefficients) {
  Create_Species_Tables();
  // Mn3+ <j0> and <j2> of International Tables C, table 4.4.5.2 and 4.4.5.3
  const float j0[7] = {0.4198f, 14.2829f, 0.6054f, 5.4689f, 0.9241f, -0.0088f, -0.9498f};
  const float j2[7] = {1.2427f, 14.997f, 1.9567f, 6.118f, 0.5732f, 2.258f, 0.0031f};
  for (int w = 1; w <= 7; ++w) {
    Species.Species_Coeff(w, 2, 1) = j0[w - 1];
    Species.Species_Coeff(7 + w, 2, 1) = j2[w - 1];
  }
  float jl[3], djl[3] = {5, 5, 5};
  Tabulated_Radial_Integrals(1, 2, 0.0f, jl, djl);
  EXPECT_NEAR(jl[0], 1.0f, 1e-3);  // the <j0> set is normalised to 1 at s = 0
  EXPECT_EQ(jl[1], 0.0f);
  EXPECT_EQ(djl[0], 0.0f);
  // at s = 0.4: <j2> = s^2 (A e^-as^2 + B e^-bs^2 + C e^-cs^2 + D), by hand 0.3985
  Tabulated_Radial_Integrals(1, 2, 0.16f, jl, djl);
  EXPECT_NEAR(jl[1], 0.16 * (1.2427 * std::exp(-14.997 * 0.16) + 1.9567 * std::exp(-6.118 * 0.16) +
                             0.5732 * std::exp(-2.258 * 0.16) + 0.0031),
              1e-6);
  EXPECT_EQ(jl[2], 0.0f);  // no <j4> set given
  float one[1];
  Tabulated_Radial_Integrals(1, 0, 0.16f, one, djl);  // no species row
  EXPECT_EQ(one[0], 0.0f);
}

TEST(GauntCoefficients, HandValuesAndThePrintedConstants) {
  const double y00 = 1.0 / std::sqrt(4.0 * Pi);
  // int y_lm y_lm y00 = 1/sqrt(4 pi) for every harmonic
  for (int l = 1; l <= 3; ++l)
    for (int m = 0; m <= l; ++m)
      for (int p : {1, -1}) {
        if (m > 0 || p == 1) {
          EXPECT_NEAR(Real_Gaunt(l, m, p, l, m, p, 0, 0, 1), y00, 1e-6) << l << m << p;
        }
      }
  // int y10 y10 y20 = (2/5) sqrt(5 / 4 pi), by hand
  EXPECT_NEAR(Real_Gaunt(1, 0, 1, 1, 0, 1, 2, 0, 1), 0.4 * std::sqrt(5.0 / (4.0 * Pi)), 1e-6);
  // parity and the triangle rule
  EXPECT_EQ(Real_Gaunt(1, 0, 1, 1, 0, 1, 1, 0, 1), 0.0);
  EXPECT_EQ(Real_Gaunt(1, 0, 1, 1, 0, 1, 4, 0, 1), 0.0);
  struct Printed {
    int l1, m1, p1, l2, m2, p2, L, M, P;
    double g;
  };
  const std::vector<Printed> printed = {
      {1, 1, 1, 1, 1, 1, 2, 2, 1, 0.2185097},     {1, 1, -1, 1, 1, -1, 2, 2, 1, -0.2185097},
      {1, 1, 1, 1, 1, -1, 2, 2, -1, 0.2185097},   {1, 1, 1, 1, 1, 1, 2, 0, 1, -0.12615664},
      {1, 0, 1, 1, 0, 1, 2, 0, 1, 0.2523133},     {2, 2, 1, 2, 2, 1, 4, 4, 1, 0.23841363},
      {2, 2, -1, 2, 2, -1, 4, 4, 1, -0.23841363}, {2, 2, 1, 2, 2, -1, 4, 4, -1, 0.23841363},
      {2, 0, 1, 2, 0, 1, 4, 0, 1, 0.24179555},    {2, 1, 1, 2, 1, 1, 4, 0, 1, -0.16119704},
      {2, 1, -1, 2, 1, -1, 4, 0, 1, -0.16119704}, {2, 2, 1, 2, 2, 1, 4, 0, 1, 0.04029926},
      {3, 3, 1, 3, 3, 1, 6, 6, 1, 0.2548006},     {3, 3, 1, 3, 3, 1, 2, 0, 1, -0.2102610},
      {3, 0, 1, 3, 0, 1, 2, 0, 1, 0.1682088},     {3, 0, 1, 3, 0, 1, 6, 0, 1, 0.2370879},
      {3, 3, 1, 3, 2, 1, 6, 5, 1, 0.1801712},
  };
  for (const Printed& c : printed)
    EXPECT_NEAR(Real_Gaunt(c.l1, c.m1, c.p1, c.l2, c.m2, c.p2, c.L, c.M, c.P), c.g, 2e-7)
        << c.l1 << c.m1 << c.p1 << " " << c.l2 << c.m2 << c.p2 << " " << c.L << c.M << c.P;
}

// A job of one pattern and n atoms with model records.
class ModelAtoms : public ::testing::Test {
 protected:
  std::vector<std::string> pane;
  void SetUp() override {
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 4));
    Create_Species_Tables();
    Reset_Form_Model_Messages();
    Message_Sink = [this](std::string_view l) { pane.emplace_back(l); };
  }
  void TearDown() override { Message_Sink = nullptr; }
  // Atom i of type typ with values {slot, value} and a record with the
  // given integers.
  static Refine_Atom_Type& atom(int i, const char* typ, std::initializer_list<std::pair<int, float>> v,
                                std::initializer_list<int> exps) {
    Refine_Atom_Type& a = Job.Atoms(i);
    a.Typ = typ;
    a.Label = "Fe" + std::to_string(i) + "   ";
    for (auto [s, x] : v) a.Values(s) = x;
    Form_Model_Record r;
    int e = 1;
    for (int x : exps) r.Exponents(e++) = x;
    Job.Form_Models.push_back(r);
    a.Spc = static_cast<int>(Job.Form_Models.size());
    return a;
  }
  static korv::Vec3f along(float x, float y, float z) { return korv::Vec3f{{x, y, z}}; }
};

float k_of(float stl2) { return static_cast<float>(4.0 * Pi * std::sqrt(stl2)); }

TEST_F(ModelAtoms, SingleOrbitalsAgainstTheirClosedForms) {
  const float s2 = 0.09f;
  // p_z, d_z2 and f_z3 (m = 0 only), hydrogen-like 2p, 3d, 4f
  atom(1, "DIPO", {{19, 1.0f}, {23, 1.0f}, {25, 2.0f}}, {0, 2});
  atom(2, "QUAD", {{19, 2.0f}, {27, 0.7f}, {29, 5.0f}}, {0, 3});
  atom(3, "HXAP", {{19, 1.0f}, {31, 2.0f}, {33, 9.0f}}, {0, 4});
  float j[4], d[4];
  float re, im;
  Hydrogen_Radial_Integrals(2, 1, 2, 2.0f, k_of(s2), j, d);
  Form_Factor_P_Orbital(1, 1, s2, along(0, 0, 1), re, im);
  EXPECT_NEAR(re, j[0] - 2 * j[1], 1e-6);
  EXPECT_EQ(im, 0.0f);
  Form_Factor_P_Orbital(1, 1, s2, along(3, 0, 0), re, im);
  EXPECT_NEAR(re, j[0] + j[1], 1e-6);
  Hydrogen_Radial_Integrals(3, 2, 4, 5.0f, k_of(s2), j, d);
  Form_Factor_D_Orbital(1, 2, s2, along(0, 0, 2), re, im);
  EXPECT_NEAR(re, 2.0 * (j[0] - 10.0 / 7 * j[1] + 18.0 / 7 * j[2]), 2e-6);
  Form_Factor_D_Orbital(1, 2, s2, along(1, 0, 0), re, im);
  EXPECT_NEAR(re, 2.0 * (j[0] + 5.0 / 7 * j[1] + 27.0 / 28 * j[2]), 2e-6);
  Hydrogen_Radial_Integrals(4, 3, 6, 9.0f, k_of(s2), j, d);
  Form_Factor_F_Orbital(1, 3, s2, along(0, 0, 1), re, im);
  EXPECT_NEAR(re, j[0] - 4.0 / 3 * j[1] + 18.0 / 11 * j[2] - 100.0 / 33 * j[3], 2e-6);
  Form_Factor_F_Orbital(1, 3, s2, along(1, 0, 0), re, im);
  EXPECT_NEAR(re, j[0] + 2.0 / 3 * j[1] + 27.0 / 44 * j[2] + 125.0 / 132 * j[3], 2e-6);
  // A p orbital along x or y is symmetric about its axis: at a general
  // direction j0 - 2 j2 P2(cos angle to the axis).
  const korv::Vec3f g = along(0.3f, -0.5f, 0.8f);
  const double glen = std::sqrt(0.3 * 0.3 + 0.25 + 0.64);
  Hydrogen_Radial_Integrals(2, 1, 2, 2.0f, k_of(s2), j, d);
  auto P2 = [](double x) { return 1.5 * x * x - 0.5; };
  Job.Atoms(1).Values(23) = 0.0f;
  Job.Atoms(1).Values(20) = 1.0f;
  Form_Factor_P_Orbital(1, 1, s2, g, re, im);
  EXPECT_NEAR(re, j[0] - 2 * j[1] * P2(0.3 / glen), 1e-6);
  Job.Atoms(1).Values(20) = 0.0f;
  Job.Atoms(1).Values(21) = 1.0f;
  Form_Factor_P_Orbital(1, 1, s2, g, re, im);
  EXPECT_NEAR(re, j[0] - 2 * j[1] * P2(-0.5 / glen), 1e-6);
  // d(x2-y2) seen at azimuth phi equals d(xy) seen at phi + 45 degrees
  Job.Atoms(2).Values(27) = 0.0f;
  Job.Atoms(2).Values(20) = 1.0f;
  Form_Factor_D_Orbital(1, 2, s2, along(0.6f * std::cos(0.3f), 0.6f * std::sin(0.3f), 0.8f), re, im);
  Job.Atoms(2).Values(20) = 0.0f;
  Job.Atoms(2).Values(21) = 1.0f;
  float re45, im45;
  const float p45 = 0.3f + static_cast<float>(Pi / 4);
  Form_Factor_D_Orbital(1, 2, s2, along(0.6f * std::cos(p45), 0.6f * std::sin(p45), 0.8f), re45, im45);
  EXPECT_NEAR(re45, re, 2e-6);
  // A hydrogen-like charge pushed below zero by a cycle stops the run.
  Job.Atoms(3).Values(33) = -2.0f;
  std::vector<std::string> boxes;
  Installed_Services.Stop_Warning_Box = [&](std::string_view t, int) { boxes.emplace_back(t); };
  EXPECT_THROW(Form_Factor_F_Orbital(1, 3, s2, along(1, 0, 0), re, im), Run_Abort);
  Installed_Services.Stop_Warning_Box = nullptr;
  EXPECT_EQ(boxes, std::vector<std::string>{std::string(Zeff_Text)});
  EXPECT_FLOAT_EQ(Job.Atoms(3).Values(33), -2.0f);
  // A Slater exponent (model -4) there is kept positive and the form
  // factor stays finite.
  Job.Form_Models[static_cast<size_t>(Job.Atoms(3).Spc - 1)].Exponents(2) = -4;
  Form_Factor_F_Orbital(1, 3, s2, along(1, 0, 0), re, im);
  EXPECT_FLOAT_EQ(Job.Atoms(3).Values(33), Zeff_Floor);
  EXPECT_TRUE(std::isfinite(re));
  // At s = 0 every orbital gives its population, whatever the direction.
  atom(4, "QUAD", {{19, 1.5f}, {20, 0.3f}, {21, -0.4f}, {22, 30}, {25, 0.9f}, {26, 75}, {29, 1.7f}}, {0, -2});
  Form_Factor_D_Orbital(1, 4, 0.0f, along(0.2f, -0.7f, 0.4f), re, im);
  EXPECT_NEAR(re, 1.5f, 1e-6);
}

// The same closed forms with the radial integrals from mpmath quadrature
// of the textbook functions (Debian python3-mpmath, run live; skipped
// without it): p_z along z j0 - 2 j2 and along x j0 + j2 (2p, Z 2), d_z2
// along z j0 - 10/7 j2 + 18/7 j4 and along x j0 + 5/7 j2 + 27/28 j4 (3d,
// Z 5, population 2), f_z3 along z j0 - 4/3 j2 + 18/11 j4 - 100/33 j6 (4f,
// Z 9), and hydrogen 1s, 1 / (1 + (k a0 / 2Z)^2)^2.
TEST_F(ModelAtoms, SingleOrbitalsAgainstMpmathQuadrature) {
  if (std::system("/usr/bin/python3 -c 'import mpmath' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-mpmath absent";
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("korv_orbitals_mpmath_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  atom(1, "DIPO", {{19, 1.0f}, {23, 1.0f}, {25, 2.0f}}, {0, 2});
  atom(2, "QUAD", {{19, 2.0f}, {27, 0.7f}, {29, 5.0f}}, {0, 3});
  atom(3, "HXAP", {{19, 1.0f}, {31, 2.0f}, {33, 9.0f}}, {0, 4});
  struct Radial {
    int n, l;
    double Z;
  } const radial[] = {{2, 1, 2.0}, {3, 2, 5.0}, {4, 3, 9.0}, {1, 0, 1.5}};
  const float s2s[] = {0.02f, 0.09f, 0.25f};
  {
    std::ofstream in(dir / "in.txt");
    in.precision(12);
    for (float s2 : s2s)
      for (const Radial& r : radial)
        for (int L = 0; L <= 2 * r.l; L += 2) in << r.n << " " << r.l << " " << r.Z << " " << k_of(s2) << " " << L << " " << A0 << "\n";
  }
  const std::string script = std::string(KORV_TEST_DATA_DIR) + "/radial_integrals_mpmath.py";
  ASSERT_EQ(std::system(("/usr/bin/python3 " + korv::test::shell_quoted(script) + " " +
                         korv::test::shell_quoted((dir / "in.txt").string()) + " " +
                         korv::test::shell_quoted((dir / "out.txt").string()))
                            .c_str()), 0);
  std::ifstream out(dir / "out.txt");
  for (float s2 : s2s) {
    SCOPED_TRACE(testing::Message() << "s2 " << s2);
    double j[4][4] = {};
    for (int r = 0; r < 4; ++r)
      for (int L = 0; L <= radial[r].l; ++L) ASSERT_TRUE(out >> j[r][L]);
    float re, im;
    Form_Factor_P_Orbital(1, 1, s2, along(0, 0, 1), re, im);
    EXPECT_NEAR(re, j[0][0] - 2 * j[0][1], 2e-6);
    Form_Factor_P_Orbital(1, 1, s2, along(3, 0, 0), re, im);
    EXPECT_NEAR(re, j[0][0] + j[0][1], 2e-6);
    Form_Factor_D_Orbital(1, 2, s2, along(0, 0, 2), re, im);
    EXPECT_NEAR(re, 2.0 * (j[1][0] - 10.0 / 7 * j[1][1] + 18.0 / 7 * j[1][2]), 4e-6);
    Form_Factor_D_Orbital(1, 2, s2, along(1, 0, 0), re, im);
    EXPECT_NEAR(re, 2.0 * (j[1][0] + 5.0 / 7 * j[1][1] + 27.0 / 28 * j[1][2]), 4e-6);
    Form_Factor_F_Orbital(1, 3, s2, along(0, 0, 1), re, im);
    EXPECT_NEAR(re, j[2][0] - 4.0 / 3 * j[2][1] + 18.0 / 11 * j[2][2] - 100.0 / 33 * j[2][3], 4e-6);
    float j1s[1], d[1];
    Hydrogen_Radial_Integrals(1, 0, 0, 1.5f, k_of(s2), j1s, d);
    const double x = k_of(s2) * A0 / 3.0;
    EXPECT_NEAR(j[3][0], 1.0 / std::pow(1.0 + x * x, 2), 1e-9);  // the quadrature itself
    EXPECT_NEAR(j1s[0], j[3][0], 1e-6);
  }
  fs::remove_all(dir);
}

TEST_F(ModelAtoms, SpHybridRealAndImaginaryParts) {
  const float s2 = 0.05f;
  atom(1, "DISP", {{19, 1.0f}, {23, 1.0f}, {25, 1.0f}, {27, 3.0f}, {28, 4.0f}}, {2, 2, 1});
  float re, im;
  Form_Factor_SP_Hybrid(1, s2, along(0, 0, 1), re, im);
  float jp[2], js[1], jx[1], d[2];
  Hydrogen_Radial_Integrals(2, 1, 2, 3.0f, k_of(s2), jp, d);
  Hydrogen_Radial_Integrals(2, 0, 0, 4.0f, k_of(s2), js, d);
  Hydrogen_SP_Cross_Integral(2, 3.0f, 4.0f, k_of(s2), jx, d);
  EXPECT_NEAR(re, (js[0] + jp[0]) / 2 - jp[1], 1e-6);
  EXPECT_NEAR(im, std::sqrt(3.0) * jx[0], 1e-6);
  // Reversing the direction negates the odd part; so does half a turn of
  // the s phase.
  float re2, im2;
  Form_Factor_SP_Hybrid(1, s2, along(0, 0, -1), re2, im2);
  EXPECT_NEAR(re2, re, 1e-7);
  EXPECT_NEAR(im2, -im, 1e-7);
  Job.Atoms(1).Values(26) = 180.0f;
  Form_Factor_SP_Hybrid(1, s2, along(0, 0, 1), re2, im2);
  EXPECT_NEAR(re2, re, 1e-7);
  EXPECT_NEAR(im2, -im, 1e-6);
  // a pure s orbital at s = 0: its population, no odd part
  atom(2, "DISP", {{19, 0.8f}, {25, 1.0f}, {27, 3.0f}, {28, 4.0f}}, {-2, -1, -1});
  Form_Factor_SP_Hybrid(2, 0.0f, along(1, 1, 0), re, im);
  EXPECT_NEAR(re, 0.8f, 1e-6);
  EXPECT_EQ(im, 0.0f);
}

TEST_F(ModelAtoms, MultipoleMonopolesAndOddTerms) {
  const float s2 = 0.1f;
  // a monopole alone: <j0> of the Slater density of power 4, zeta = 3 / a0
  atom(1, "MULT", {{19, 1.0f}, {20, 3.0f}}, {4, 4, 4, 4, 4, 4});
  float re, im;
  Form_Factor_Multipole(1, s2, along(0.3f, 0.1f, 1), re, im);
  const double zeta = 3.0 / A0, k = k_of(s2);
  // int zeta^7/6! r^6 e^(-zeta r) sin(kr)/(kr) dr = zeta^7 Im[(zeta - ik)^-6] / (6 k)
  const double want = std::pow(zeta, 7) * std::pow(std::complex<double>(zeta, -k), -6).imag() / (6.0 * k);
  EXPECT_NEAR(re, want, 2e-6);
  EXPECT_EQ(im, 0.0f);
  Form_Factor_Multipole(1, 0.0f, along(1, 0, 0), re, im);
  EXPECT_NEAR(re, 1.0f, 1e-6);
  // both monopoles at s = 0: A(00+) + B(00+)
  atom(2, "MULT", {{19, 0.7f}, {20, 3.0f}, {21, 0.4f}, {22, 5.0f}, {24, 0.5f}, {26, 2.5f}, {29, 0.3f}, {32, 2.0f}},
       {2, 4, 3, 4, 4, 4});
  Form_Factor_Multipole(2, 0.0f, along(0.5f, 0.2f, 1), re, im);
  EXPECT_NEAR(re, 1.1f, 1e-6);
  EXPECT_NEAR(im, 0.0f, 1e-7);
  // a dipole alone: odd in the direction, purely imaginary
  atom(3, "MULT", {{24, 0.5f}, {26, 2.5f}}, {2, 2, 3, 2, 2, 2});
  float re2, im2;
  Form_Factor_Multipole(3, s2, along(0.2f, 0.3f, 1), re, im);
  Form_Factor_Multipole(3, s2, along(-0.2f, -0.3f, -1), re2, im2);
  EXPECT_EQ(re, 0.0f);
  EXPECT_NE(im, 0.0f);
  EXPECT_NEAR(im2, -im, 1e-7);
  // a power whose (n+2)! passes 12!: still the population at s = 0
  Job.Form_Models[0].Exponents(1) = 12;
  Form_Factor_Multipole(1, 0.0f, along(1, 0, 0), re, im);
  EXPECT_NEAR(re, 1.0f, 1e-5);
  // every exponent zero or negative: nothing
  atom(4, "MULT", {{19, 1.0f}, {20, -3.0f}, {24, 0.5f}}, {4, 4, 4, 4, 4, 4});
  Form_Factor_Multipole(4, s2, along(0, 0, 1), re, im);
  EXPECT_EQ(re, 0.0f);
  EXPECT_EQ(im, 0.0f);
}

// The density of a p_z orbital with a Slater radial function N r^n e^(-zeta r)
// is R^2 (1 + 2 P2(cos theta)) / (4 pi): as a multipole density, a monopole
// of power 2n and exponent 2 zeta and a quadrupole P20 with
// P20 d20 = 2 P2 / (4 pi), d20 = c20 sqrt(5 / 4 pi) P2.  Both models must
// give the same form factor at any direction.
TEST_F(ModelAtoms, MultipoleOfAPzDensityEqualsThePzOrbital) {
  const int n = 2;
  const float zeta = 3.0f;
  atom(1, "DIPO", {{19, 1.0f}, {23, 1.0f}, {25, zeta}}, {0, -n});
  const double c20 = korv::Spher_Harm_Density_Factor(2, 0, 1);
  const double p20 = 2.0 / (4.0 * Pi * c20 * std::sqrt(5.0 / (4.0 * Pi)));
  const float zed = static_cast<float>(2.0 * zeta * A0);
  atom(2, "MULT", {{19, 1.0f}, {20, zed}, {29, static_cast<float>(p20)}, {32, zed}}, {2 * n, 0, 0, 2 * n, 0, 0});
  for (float s2 : {0.0f, 0.04f, 0.15f})
    for (const korv::Vec3f& d : {along(0, 0, 1), along(1, 0, 0), along(0.3f, -0.5f, 0.8f)}) {
      float rp, ip, rm, im;
      Form_Factor_P_Orbital(1, 1, s2, d, rp, ip);
      Form_Factor_Multipole(2, s2, d, rm, im);
      EXPECT_NEAR(rm, rp, 2e-6) << s2;
      EXPECT_NEAR(im, 0.0f, 1e-7);
    }
}

// The same for d_z2: |y20|^2 = y00^2 + G(22 2) y20 + G(22 4) y40 with the
// Gaunt values sqrt(125 / 4 pi) 2/35 and sqrt(225 / 4 pi) 2/35 (the 3j
// symbols (2 2 L; 0 0 0)^2 = 2/35), so P20 = G(22 2) / c20, P40 = G(22 4) / c40.
TEST_F(ModelAtoms, MultipoleOfADz2DensityEqualsTheDOrbital) {
  const int n = 2;
  const float zeta = 2.5f;
  atom(1, "QUAD", {{19, 1.0f}, {27, 1.0f}, {29, zeta}}, {0, -n});
  const double g2 = std::sqrt(125.0 / (4.0 * Pi)) * 2.0 / 35.0, g4 = std::sqrt(225.0 / (4.0 * Pi)) * 2.0 / 35.0;
  const double p20 = g2 / korv::Spher_Harm_Density_Factor(2, 0, 1), p40 = g4 / korv::Spher_Harm_Density_Factor(4, 0, 1);
  const float zed = static_cast<float>(2.0 * zeta * A0);
  atom(2, "MULT", {{19, 1.0f}, {20, zed}, {29, static_cast<float>(p20)}, {32, zed}, {45, static_cast<float>(p40)}, {50, zed}},
       {2 * n, 0, 0, 2 * n, 0, 2 * n});
  for (float s2 : {0.03f, 0.12f})
    for (const korv::Vec3f& d : {along(0, 0, 1), along(1, 0, 0), along(0.3f, -0.5f, 0.8f)}) {
      float rq, iq, rm, im;
      Form_Factor_D_Orbital(1, 1, s2, d, rq, iq);
      Form_Factor_Multipole(2, s2, d, rm, im);
      EXPECT_NEAR(rm, rq, 2e-6) << s2;
    }
}

// An sp_z hybrid with Slater functions as a multipole density: s^2 and p^2
// monopoles, the p^2 quadrupole and the s.p cross term as a dipole whose
// radial function R_s R_p = K z^(N+3)/(N+2)! r^N e^(-z r), N = ns + np,
// z = zeta_s + zeta_p, K = N_s N_p (N+2)! / z^(N+3).
TEST_F(ModelAtoms, MultipoleOfAnSpDensityEqualsTheSpHybrid) {
  const int ns = 1, np = 2;
  const double zs = 4.0, zp = 3.0;
  atom(1, "DISP", {{19, 1.0f}, {23, 1.0f}, {25, 1.0f}, {27, static_cast<float>(zp)}, {28, static_cast<float>(zs)}},
       {np, ns, -1});
  auto fact = [](int k) { return std::tgamma(k + 1.0); };
  const double Ns = std::pow(2 * zs, ns + 1.5) / std::sqrt(fact(2 * ns + 2));
  const double Np = std::pow(2 * zp, np + 1.5) / std::sqrt(fact(2 * np + 2));
  const int N = ns + np;
  const double z = zs + zp, K = Ns * Np * fact(N + 2) / std::pow(z, N + 3);
  const double c10 = korv::Spher_Harm_Density_Factor(1, 0, 1), c20 = korv::Spher_Harm_Density_Factor(2, 0, 1);
  const double us = std::sqrt(0.5), up = std::sqrt(0.5);
  const double p10 = 2.0 * us * up * K / (std::sqrt(4.0 * Pi) * c10);
  const double p20 = up * up * 2.0 / (4.0 * Pi * c20 * std::sqrt(5.0 / (4.0 * Pi)));
  auto zed = [](double zeta) { return static_cast<float>(zeta * A0); };
  atom(2, "MULT",
       {{19, static_cast<float>(us * us)}, {20, zed(2 * zs)}, {21, static_cast<float>(up * up)}, {22, zed(2 * zp)},
        {24, static_cast<float>(p10)}, {26, zed(z)}, {29, static_cast<float>(p20)}, {32, zed(2 * zp)}},
       {2 * ns, 2 * np, N, 2 * np, 0, 0});
  for (float s2 : {0.02f, 0.1f})
    for (const korv::Vec3f& d : {along(0, 0, 1), along(0.3f, -0.5f, 0.8f), along(0.6f, 0.2f, -0.4f)}) {
      float rs, is, rm, im;
      Form_Factor_SP_Hybrid(1, s2, d, rs, is);
      Form_Factor_Multipole(2, s2, d, rm, im);
      EXPECT_NEAR(rm, rs, 2e-6) << s2;
      EXPECT_NEAR(im, is, 2e-6) << s2;
      EXPECT_NE(is, 0.0f);
    }
}

// Harmonics related by a rotation carry the same density normalisation:
// a population in one of them, seen along a direction, equals a population
// in the other seen along the rotated direction (with the Condon-Shortley
// sign, y(1,1,+/-) runs along -x and -y).
TEST_F(ModelAtoms, MultipoleHarmonicsRelatedByRotations) {
  struct Case {
    int slot_a, slot_b;  // populations: A(1m), A(2m) slots
    korv::Vec3f (*map)(const korv::Vec3f&);
    float sign;
  };
  const std::vector<Case> cases = {
      // d(11+) ~ x, d(11-) ~ y, d(10) ~ z
      {25, 24, [](const korv::Vec3f& v) { return korv::Vec3f{{v(2), v(3), v(1)}}; }, -1.0f},
      {23, 24, [](const korv::Vec3f& v) { return korv::Vec3f{{v(3), v(1), v(2)}}; }, -1.0f},
      // d(21+) ~ xz, d(21-) ~ yz
      {28, 30, [](const korv::Vec3f& v) { return korv::Vec3f{{v(2), v(1), v(3)}}; }, 1.0f},
      // d(22-) ~ xy is d(22+) ~ x2 - y2 turned by 45 degrees about z
      {27, 31,
       [](const korv::Vec3f& v) {
         const float c = std::sqrt(0.5f);
         return korv::Vec3f{{c * (v(1) + v(2)), c * (v(2) - v(1)), v(3)}};
       },
       1.0f},
  };
  const korv::Vec3f d = along(0.3f, -0.5f, 0.8f);
  for (const Case& c : cases) {
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 2));
    atom(1, "MULT", {{c.slot_a, 0.4f}, {26, 2.5f}, {32, 2.5f}}, {2, 2, 3, 3, 3, 3});
    atom(2, "MULT", {{c.slot_b, 0.4f}, {26, 2.5f}, {32, 2.5f}}, {2, 2, 3, 3, 3, 3});
    float ra, ia, rb, ib;
    Form_Factor_Multipole(1, 0.1f, d, ra, ia);
    Form_Factor_Multipole(2, 0.1f, c.map(d), rb, ib);
    EXPECT_NE(std::abs(ra) + std::abs(ia), 0.0f) << c.slot_a;
    EXPECT_NEAR(ra, c.sign * rb, 1e-6) << c.slot_a;
    EXPECT_NEAR(ia, c.sign * ib, 1e-6) << c.slot_a;
  }
}

// Every derivative of every model, at a general direction, against a
// central difference of the value (relative 1e-3 of the largest entry).
TEST_F(ModelAtoms, DerivativesMatchCentralDifferences) {
  struct Case {
    const char* typ;
    std::vector<std::pair<int, float>> values;
    std::vector<int> exps;
    std::vector<int> slots;
  };
  const std::vector<Case> cases = {
      {"DIPO", {{19, 1.2f}, {20, 0.6f}, {21, 0.3f}, {22, 40}, {23, 0.8f}, {24, -25}, {25, 3.0f}}, {0, 2}, {19, 20, 21, 22, 23, 24, 25}},
      {"DIPO", {{19, 1.2f}, {20, 0.6f}, {21, 0.3f}, {22, 40}, {23, 0.8f}, {24, -25}, {25, 4.0f}}, {0, -2}, {20, 22, 25}},
      {"QUAD",
       {{19, 0.9f}, {20, 0.5f}, {21, 0.2f}, {22, 60}, {23, 0.4f}, {24, 15}, {25, 0.3f}, {26, -70}, {27, 0.6f}, {28, 110}, {29, 6.0f}},
       {0, 3},
       {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
      {"HXAP",
       {{19, 1.0f}, {20, 0.4f}, {21, 0.3f}, {22, 20}, {23, 0.5f}, {24, -40}, {25, 0.2f}, {26, 80}, {27, 0.6f},
        {28, 10}, {29, 0.1f}, {30, 150}, {31, 0.7f}, {32, -60}, {33, 11.0f}},
       {0, 4},
       {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33}},
      {"DISP",
       {{19, 1.1f}, {20, 0.3f}, {21, 0.5f}, {22, 35}, {23, 0.7f}, {24, -50}, {25, 0.6f}, {26, 20}, {27, 3.0f}, {28, 4.0f}},
       {2, 2, 1},
       {19, 20, 21, 22, 23, 24, 25, 26, 27, 28}},
      {"DISP",
       {{19, 1.1f}, {20, 0.3f}, {21, 0.5f}, {22, 35}, {23, 0.7f}, {24, -50}, {25, 0.6f}, {26, 20}, {27, 4.0f}, {28, 5.0f}},
       {2, 1, -1},
       {20, 23, 25, 26, 27, 28}},
      {"MULT",
       {{19, 0.7f}, {20, 3.0f}, {21, 0.3f}, {22, 5.0f}, {23, 0.2f}, {24, 0.4f}, {25, -0.3f}, {26, 2.5f}, {27, 0.1f},
        {28, 0.2f}, {29, 0.3f}, {30, -0.2f}, {31, 0.15f}, {32, 2.8f}, {33, 0.1f}, {36, 0.2f}, {39, -0.1f}, {40, 3.2f},
        {41, 0.05f}, {45, 0.1f}, {49, 0.2f}, {50, 3.5f}},
       {2, 4, 2, 4, 4, 4},
       {19, 20, 21, 22, 23, 24, 25, 26, 27, 29, 31, 32, 33, 36, 39, 40, 41, 45, 49, 50}},
  };
  const float s2 = 0.08f;
  const korv::Vec3f dir = along(0.3f, -0.5f, 0.8f);
  for (size_t ci = 0; ci < cases.size(); ++ci) {
    const Case& c = cases[ci];
    Job.Form_Models.clear();
    Job.Atoms(1) = Refine_Atom_Type{};
    Refine_Atom_Type& a = atom(1, c.typ, {}, {});
    for (auto [s, v] : c.values) a.Values(s) = v;
    for (size_t e = 0; e < c.exps.size(); ++e) Job.Form_Models[0].Exponents(static_cast<int>(e) + 1) = c.exps[e];
    for (int s = 19; s <= 50; ++s) a.Numbers(s) = s;  // every parameter refined
    korv::Array1<float> dre(64, 0.0f), dim(64, 0.0f);
    float re, im;
    Form_Factor_By_Model(1, 1, s2, dir, re, im, &dre, &dim);
    float scale = 0.0f;
    for (int s : c.slots) scale = std::max({scale, std::abs(dre(s)), std::abs(dim(s))});
    for (int s : c.slots) {
      const float v = a.Values(s), h = 1e-2f * std::max(1.0f, std::abs(v));
      float rp, ip, rm, imm;
      a.Values(s) = v + h;
      Form_Factor_By_Model_Value(1, 1, s2, dir, rp, ip);
      a.Values(s) = v - h;
      Form_Factor_By_Model_Value(1, 1, s2, dir, rm, imm);
      a.Values(s) = v;
      EXPECT_NEAR(dre(s), (rp - rm) / (2 * h), 1e-3f * scale) << c.typ << " case " << ci << " slot " << s;
      EXPECT_NEAR(dim(s), (ip - imm) / (2 * h), 1e-3f * scale) << c.typ << " case " << ci << " slot " << s;
    }
  }
}

TEST_F(ModelAtoms, AmplitudeScaleAndPhaseReduction) {
  Refine_Atom_Type& a =
      atom(1, "QUAD", {{19, 1.0f}, {20, 0.5f}, {21, 0.2f}, {22, 370}, {23, 0.4f}, {24, -350}, {27, 0.6f}, {29, 5.0f}},
           {0, 3});
  korv::Array1<float> d1(64, 0.0f), i1(64, 0.0f), d2(64, 0.0f), i2(64, 0.0f);
  float r1, m1, r2, m2;
  const korv::Vec3f dir = along(0.4f, 0.1f, 0.9f);
  Form_Factor_D_Orbital(1, 1, 0.1f, dir, r1, m1, &d1, &i1);
  EXPECT_FLOAT_EQ(a.Values(22), 10.0f);   // 370 -> 10
  EXPECT_FLOAT_EQ(a.Values(24), -350.0f); // the remainder keeps the sign
  // the amplitude derivatives are orthogonal to the amplitudes
  double dot = 0.0;
  for (int s : {20, 21, 23, 25, 27}) dot += a.Values(s) * d1(s);
  EXPECT_NEAR(dot, 0.0, 1e-6);
  for (int s : {20, 21, 23, 25, 27}) a.Values(s) *= 3.0f;
  Form_Factor_D_Orbital(1, 1, 0.1f, dir, r2, m2, &d2, &i2);
  EXPECT_NEAR(r2, r1, 1e-6);
  for (int s : {19, 22, 24, 29}) EXPECT_NEAR(d2(s), d1(s), 1e-6) << s;
}

TEST_F(ModelAtoms, EntryPointScalesAndChoosesByTheExactType) {
  atom(1, "DIPO", {{19, 1.0f}, {20, 0.3f}, {23, 1.0f}, {25, 2.0f}}, {0, 3});
  float re = 7, im = 7;
  Form_Factor_By_Model_Value(1, 1, 0.0f, along(0, 0, 1), re, im);
  EXPECT_FLOAT_EQ(re, 0.269542f);
  EXPECT_EQ(im, 0.0f);
  // Another type runs no model: the values passed in come back times the
  // magnetic scattering length 0.269542, the derivatives all 0.
  for (const char* t : {"OCTU", "MPOL", "dipo", "DIPX", "FE3+"}) {
    Job.Atoms(1).Typ = t;
    korv::Array1<float> dre(64, 5.0f), dim(64, 5.0f);
    re = 7;
    im = -2;
    Form_Factor_By_Model(1, 1, 0.1f, along(0, 0, 1), re, im, &dre, &dim);
    EXPECT_FLOAT_EQ(re, 7 * 0.269542f) << t;
    EXPECT_FLOAT_EQ(im, -2 * 0.269542f) << t;
    for (int k = 1; k <= 64; ++k) EXPECT_EQ(dre(k), 0.0f) << t;
    for (int k = 1; k <= 64; ++k) EXPECT_EQ(dim(k), 0.0f) << t;
    re = 1;
    im = 0;
    Form_Factor_By_Model_Value(1, 1, 0.1f, along(0, 0, 1), re, im);
    EXPECT_FLOAT_EQ(re, 0.269542f) << t;
    EXPECT_EQ(im, 0.0f) << t;
  }
  // Derivatives only with both arrays; entries 19..32 only when refined,
  // 33 on whatever the codes say.
  Job.Atoms(1).Typ = "HXAP";
  Job.Atoms(1).Values(31) = 1.0f;
  Job.Atoms(1).Values(33) = 9.0f;
  Job.Form_Models[0].Exponents(2) = 4;
  korv::Array1<float> dre(64, 5.0f), dim(64, 5.0f);
  Form_Factor_By_Model(1, 1, 0.1f, along(0, 0, 1), re, im, &dre, nullptr);
  for (int k = 1; k <= 64; ++k) EXPECT_EQ(dre(k), 0.0f);
  Job.Atoms(1).Numbers(19) = 4;
  Form_Factor_By_Model(1, 1, 0.1f, along(0, 0, 1), re, im, &dre, &dim);
  EXPECT_NEAR(dre(19), re / Job.Atoms(1).Values(19), 1e-6);
  EXPECT_EQ(dre(31), 0.0f);
  EXPECT_NE(dre(33), 0.0f);
}

TEST_F(ModelAtoms, ZeroNormAtEveryCallMissingTableOnceWithZeroResults) {
  atom(1, "DIPO", {{19, 1.0f}, {22, 450}}, {0, 2});          // no amplitude
  atom(2, "QUAD", {{19, 1.0f}, {27, 1.0f}, {29, 3.0f}}, {0, 2});  // tabulated, no species
  atom(3, "DISP", {{19, 1.0f}, {23, 1.0f}, {27, 3.0f}, {28, 4.0f}}, {1, 2, 1});  // hydrogen-like 1p: a stop
  korv::Array1<float> dre(64, 5.0f), dim(64, 5.0f);
  float re, im;
  for (int rep = 0; rep < 3; ++rep)
    for (int i = 1; i <= 2; ++i) Form_Factor_By_Model(1, i, 0.1f, along(0, 0, 1), re, im, &dre, &dim);
  std::vector<std::string> boxes;
  Installed_Services.Stop_Warning_Box = [&](std::string_view t, int) { boxes.emplace_back(t); };
  EXPECT_THROW(Form_Factor_By_Model(1, 3, 0.1f, along(0, 0, 1), re, im, &dre, &dim), Run_Abort);
  Installed_Services.Stop_Warning_Box = nullptr;
  EXPECT_EQ(boxes, std::vector<std::string>{std::string(Invalid_N_Text)});
  EXPECT_FLOAT_EQ(Job.Atoms(1).Values(22), 90.0f);
  Form_Factor_By_Model(1, 1, 0.1f, along(0, 0, 1), re, im, &dre, &dim);
  EXPECT_EQ(re, 0.0f);
  for (int k = 1; k <= 64; ++k) EXPECT_EQ(dre(k), 0.0f);
  // the zero norm as the library's error message on the screen (the box
  // aside) at every call, its three lines with the text as it stands: the
  // three passes and the call after the stop; the missing table once
  const std::vector<std::string> zero_norm = {"****", "**** ERROR: Zero norm of an orbital, nothing is calculated",
                                              "****"};
  ASSERT_EQ(pane.size(), 4u * 3u + 1u);
  EXPECT_EQ(std::vector<std::string>(pane.begin(), pane.begin() + 3), zero_norm);
  EXPECT_NE(pane[3].find("No magnetic form-factor coefficients"), std::string::npos);
  for (size_t c = 1; c < 4; ++c)
    EXPECT_EQ(std::vector<std::string>(pane.begin() + 1 + 3 * c, pane.begin() + 4 + 3 * c), zero_norm) << c;
  pane.clear();
  Reset_Form_Model_Messages();
  Form_Factor_By_Model(1, 2, 0.1f, along(0, 0, 1), re, im);
  ASSERT_EQ(pane.size(), 1u);
  EXPECT_NE(pane[0].find("No magnetic form-factor coefficients"), std::string::npos);
}

// Slater exponents above 0 are taken as they are, however small, and keep
// their derivatives: for n = 0 the normalised density (2 zeta)^3/2 e^(-2 zeta
// r) has <j0>(k) = a^4 / (a^2 + k^2)^2 with a = 2 zeta (its Fourier
// transform), so zeta 0.0005 and k 0.001 give 1/4 and d<j0>/dzeta =
// 2 * 4 a^3 k^2 / (a^2 + k^2)^3 = 1000.  Only 0 and below take 0.001 (with
// derivative 0), and only those are written back into an atom.  The sp
// hybrid's cross term has no derivative for an exponent up to 1e-4.
TEST_F(ModelAtoms, SmallSlaterExponentsAreTakenAsGiven) {
  float jl[1], djl[1];
  Slater_Radial_Integrals(0, 0, 0.0005f, 0.001f, jl, djl);
  EXPECT_NEAR(jl[0], 0.25, 1e-3);
  EXPECT_NEAR(djl[0], 1000.0, 10.0);
  Slater_Radial_Integrals(0, 0, 0.0f, 0.001f, jl, djl);
  EXPECT_NEAR(jl[0], 0.64, 1e-3);  // a = 0.002: 16 / 25
  EXPECT_EQ(djl[0], 0.0f);
  const float s2 = 0.05f;
  float re, im;
  for (float zeta : {0.0005f, -0.2f}) {
    atom(1, "DIPO", {{19, 1.0f}, {23, 1.0f}, {25, zeta}}, {0, -2});
    Form_Factor_P_Orbital(1, 1, s2, along(0, 0, 1), re, im);
    EXPECT_FLOAT_EQ(Job.Atoms(1).Values(25), zeta > 0.0f ? zeta : Zeff_Floor);
    EXPECT_TRUE(std::isfinite(re));
  }
  korv::Array1<float> dre(64, 0.0f), dim(64, 0.0f);
  Job.Atoms(2).Numbers(27) = 1;
  Job.Atoms(2).Numbers(28) = 2;
  struct Case {
    float zp;
    bool slope;
  } cases[] = {{0.00005f, false}, {0.0005f, true}, {0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zp);
    atom(2, "DISP", {{19, 1.0f}, {23, 1.0f}, {25, 1.0f}, {27, c.zp}, {28, 4.0f}}, {2, 2, -1});
    Form_Factor_SP_Hybrid(2, s2, along(0, 0, 1), re, im, &dre, &dim);
    EXPECT_FLOAT_EQ(Job.Atoms(2).Values(27), c.zp > 0.0f ? c.zp : Zeff_Floor);
    EXPECT_EQ(dim(27) != 0.0f, c.slope) << dim(27);
    EXPECT_NE(dim(28), 0.0f);
  }
}

// Spin-density terms of a phase: a p_x orbital at the origin of P 4 sums
// its four rotated images, two along x and two along y.
class SpinDensity : public ModelAtoms {
 protected:
  void SetUp() override {
    ModelAtoms::SetUp();
    Species.Atom_Species(1, 1) = -1;
    Species.Atom_Species(2, 1) = -1;
  }
  static void phase(const char* group, float a, float c) {
    korv::Set_SpaceGroup(group, Job.Phases(1).SpG);
    korv::set_crystal_cell(korv::Vec3f{{a, a, c}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, Job.Phases(1).Cell);
  }
};

TEST_F(SpinDensity, RotatedOrbitalsAndLatticePoints) {
  phase("P 4", 4.0f, 6.0f);
  ASSERT_EQ(Job.Phases(1).SpG.Multiplicity, 4);
  Refine_Atom_Type& a = atom(1, "DIPO", {{4, 0.5f}, {5, 0.8f}, {19, 1.0f}, {20, 1.0f}, {25, 2.0f}}, {0, 2});
  const float s2 = 1.0f / (4.0f * 16.0f);  // (1 0 0): d = 4
  korv::Vec<float, 2> mp{{0.0f, 0.7f}}, ab{};
  Atom_Spin_Density_Terms(1, 1, 4, 1, 0, 1, korv::Vec3f{{1, 0, 0}}, s2, 0.8f, mp, &ab);
  float j[2], d[2];
  Hydrogen_Radial_Integrals(2, 1, 2, 2.0f, k_of(s2), j, d);
  const double want = 0.8 * std::exp(-0.5 * s2) * (2 * (j[0] - 2 * j[1]) + 2 * (j[0] + j[1])) / 0.8;
  EXPECT_NEAR(ab(1), want, 1e-5);
  EXPECT_NEAR(ab(2), 0.0f, 1e-6);
  EXPECT_NEAR(mp(1), want, 1e-5);
  EXPECT_NEAR(mp(2), 0.0f, 1e-6);
  // A positive species (an ordinary atom in this pattern), OCTU, a zero
  // normalisation or no operators: nothing.
  Species.Atom_Species(1, 1) = 3;
  Atom_Spin_Density_Terms(1, 1, 4, 1, 0, 1, korv::Vec3f{{1, 0, 0}}, s2, 0.8f, mp, &ab);
  EXPECT_EQ(ab(1), 0.0f);
  EXPECT_FLOAT_EQ(mp(2), 0.0f);  // the incoming phase kept (it was 0 here)
  Species.Atom_Species(1, 1) = -1;
  a.Typ = "OCTU";
  mp(2) = 1.25f;
  Atom_Spin_Density_Terms(1, 1, 4, 1, 0, 1, korv::Vec3f{{1, 0, 0}}, s2, 0.8f, mp, &ab);
  EXPECT_EQ(mp(1), 0.0f);
  EXPECT_FLOAT_EQ(mp(2), 1.25f);
  a.Typ = "DIPO";
  Atom_Spin_Density_Terms(1, 1, 4, 1, 0, 1, korv::Vec3f{{1, 0, 0}}, s2, 0.0f, mp, &ab);
  EXPECT_EQ(mp(1), 0.0f);
  // A negative normalisation divides as any other: the factor changes sign,
  // its phase turns by pi.
  Atom_Spin_Density_Terms(1, 1, 4, 1, 0, 1, korv::Vec3f{{1, 0, 0}}, s2, -0.8f, mp, &ab);
  EXPECT_NEAR(ab(1), -want, 1e-5);
  EXPECT_NEAR(mp(1), want, 1e-5);
  EXPECT_NEAR(mp(2), 3.1415927f, 1e-5);
  Atom_Spin_Density_Terms(1, 1, 0, 1, 0, 1, korv::Vec3f{{1, 0, 0}}, s2, 0.8f, mp, &ab);
  EXPECT_EQ(mp(1), 0.0f);
}

TEST_F(SpinDensity, CentricAndAcentricSumsAgree) {
  phase("P -1", 5.0f, 7.0f);
  atom(1, "DIPO", {{1, 0.1f}, {2, 0.2f}, {3, 0.3f}, {5, 1.0f}, {19, 1.0f}, {23, 1.0f}, {25, 3.0f}}, {0, 2});
  const float s2 = 1.0f / (4.0f * 49.0f);  // (0 0 1)
  float j[2], d[2];
  Hydrogen_Radial_Integrals(2, 1, 2, 3.0f, k_of(s2), j, d);
  const double want = 2.0 * (j[0] - 2 * j[1]) * std::cos(2 * Pi * 0.3);  // p_z along c*: j0 - 2 j2
  korv::Vec<float, 2> mp{}, ab{};
  Atom_Spin_Density_Terms(1, 1, 1, 1, 0, 2, korv::Vec3f{{0, 0, 1}}, s2, 1.0f, mp, &ab);
  EXPECT_NEAR(ab(1), want, 1e-5);
  EXPECT_NEAR(mp(1), std::abs(want), 1e-5);
  EXPECT_FLOAT_EQ(mp(2), 3.1415927f);  // negative: phase pi
  Atom_Spin_Density_Terms(1, 1, 2, 1, 0, 1, korv::Vec3f{{0, 0, 1}}, s2, 1.0f, mp, &ab);
  EXPECT_NEAR(ab(1), want, 1e-5);
  EXPECT_NEAR(ab(2), 0.0f, 1e-6);
  EXPECT_NEAR(mp(2), Pi, 1e-5);
}

TEST_F(SpinDensity, TabulatedAtomCountsEveryLatticePoint) {
  phase("F m -3 m", 8.0f, 8.0f);
  ASSERT_EQ(Job.Phases(1).SpG.Num_Latt, 4);
  const float j0[7] = {0.4198f, 14.2829f, 0.6054f, 5.4689f, 0.9241f, -0.0088f, -0.9498f};  // Mn3+
  for (int w = 1; w <= 7; ++w) Species.Species_Coeff(w, 3, 1) = j0[w - 1];
  Species.Atom_Magnetic_Species(1, 1) = -3;
  Species.Atom_Species(1, 1) = 0;
  Refine_Atom_Type& a = Job.Atoms(1);
  a.Typ = "MPOL";
  a.Values(4) = 0.4f;
  a.Values(5) = 0.5f;
  a.Values(19) = 1.0f;
  const float s2 = 0.05f;
  korv::Vec<float, 2> mp{}, ab{};
  Atom_Spin_Density_Terms(1, 1, 1, 1, 0, 1, korv::Vec3f{{1, 1, 1}}, s2, 2.0f, mp, &ab);
  double J0 = 0.0;
  for (int i = 0; i < 3; ++i) J0 += j0[2 * i] * std::exp(-j0[2 * i + 1] * s2);
  J0 += j0[6];
  EXPECT_NEAR(ab(1), 0.5 * std::exp(-0.4 * s2) * J0 * 4.0 / 2.0, 1e-5);
  EXPECT_NEAR(ab(2), 0.0f, 1e-7);
}

}  // namespace refine_form_factor_models_test
