#include "refine_particle_form_factor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "korv_chemical_tables.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_crystal_kernel.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {
namespace refine_particle_form_factor_test {

constexpr double PI = 3.14159265358979323846;
constexpr double A = 10.0;  // cubic cell edge of the fixture phase

class Particles : public ::testing::Test {
 protected:
  void SetUp() override {
    korv::Set_Element_Table();
    korv::Set_Xray_Form_Table();
    korv::Set_Anomalous_Table();
    Create_Species_Tables();
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 150));
    Job.Phases(1).Nat = 150;
    Job.Phases(1).Cell.BL_M = korv::Mat3f::from_rows({{0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}});
    Species.Species_Symbol(1, 1) = "fe  ";
    Xray_Coefficients_Lookup(1, 1);
    Species.Species_Fp(1, 1) = -1.1f;
    Species.Species_Fpp(1, 1) = 3.2f;
    Run_Arrays.Param.N_Refined = 40;
    Job.Options.Cry = 0;
    Crystal_Kernel_Phases(1).No_Atom_Codes = false;
    ++Current_Cycle;
  }
  // atom a with code typ and values 19.. from v
  void atom(int a, const char* typ, std::initializer_list<std::pair<int, float>> v) {
    auto& at = Job.Atoms(a);
    korv::set_text(at.Typ, typ);
    korv::set_text(at.Label, "Obj");
    for (int k = 1; k <= 64; ++k) at.Values(k) = 0, at.Numbers(k) = k >= 19 ? k : 0;
    for (auto [k, x] : v) at.Values(k) = x;
    ++Current_Cycle;
  }
  // fr at the reflection vector h' (components in the cubic reciprocal cell)
  float fr(int a, const double h[3], float* dfr = nullptr) {
    const float hp[3] = {float(h[0]), float(h[1]), float(h[2])};
    const double q2 = (h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) / (A * A);
    float r = 0, i = 0, dr[64], di[64];
    Particle_Form_Factor(1, 1, -1, a, float(q2 / 4.0), hp, r, i, dfr ? dfr : dr, di);
    return r;
  }
};

TEST_F(Particles, AnomAndSpheres) {
  atom(1, "ANOM", {{19, 0.5f}, {20, 0.3f}});
  float r = 0, i = 0, dr[64], di[64];
  const float hp[3] = {0, 0, 0};
  Particle_Form_Factor(1, 1, -1, 1, 0.0f, hp, r, i, dr, di);
  const auto& c = Species.Species_Coeff;
  EXPECT_NEAR(r, c(1, 1, 1) + c(3, 1, 1) + c(5, 1, 1) + c(7, 1, 1) + c(9, 1, 1) + 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(i, 0.3f);
  EXPECT_EQ(dr[18], 1.0f);
  EXPECT_EQ(di[19], 1.0f);
  // Q R -> 0: a sphere tends to its weight, a shell to weight x f
  const double tiny[3] = {1e-4, 0, 0};
  for (int kind : {1, 2}) {
    atom(2, "SPHE", {{19, 3.0f}, {20, 0.7f}, {21, float(kind)}});
    EXPECT_NEAR(fr(2, tiny), 0.7f, 1e-6f) << kind;
    const double h[3] = {0, 0, 0};
    EXPECT_NEAR(fr(2, h), 0.7f, 1e-6f) << kind;  // R Q = 0 exactly: the limit, not 0/0
  }
  atom(3, "SPHS", {{19, 2.0f}, {20, 0.5f}});
  const double zero[3] = {0, 0, 0};
  EXPECT_NEAR(fr(3, zero), 0.5f * (c(10, 1, 1) - 1.1f), 1e-4f);
  // sphere of radius R: 3 (sin x - x cos x) / x^3 (International Tables C, 2.6.1)
  atom(4, "SPHE", {{19, 4.0f}, {20, 1.0f}, {21, 1.0f}});
  const double h[3] = {3, 4, 0};
  const double x = 2 * PI * 0.5 * 4.0;  // Q = 2 pi |h| / a
  EXPECT_NEAR(fr(4, h), 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x), 1e-5);
}

TEST_F(Particles, EllipsoidWithNuOneIsThreeSpheres) {
  atom(5, "ELLI", {{19, 3.0f}, {20, 2.0f}, {21, 1.0f}, {22, 1.0f}, {26, 0.4f}, {27, 1.1f}, {28, -0.3f},
                   {29, 0.5f}, {30, 0.3f}, {31, 0.2f}});
  const double dirs[][3] = {{2, 1, 0}, {0, 0, 2.2360680}, {1.2909944, 1.2909944, 1.2909944}};  // one |h|
  const double q = 2 * PI * std::sqrt(5.0) / A;
  double ref = 0;
  const double R[3] = {3, 2, 1}, w[3] = {0.5, 0.3, 0.2};
  for (int k = 0; k < 3; ++k) {
    const double x = q * R[k];
    ref += w[k] * 4 * PI / 3 * R[k] * R[k] * R[k] * 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  }
  for (const auto& d : dirs) EXPECT_NEAR(fr(5, d), ref, 1e-4 * std::fabs(ref) + 1e-4);
}

// Fourier integral of a cylinder (radius R, z from -L to L) at (qx, 0, qz),
// by the midpoint rule in cylindrical coordinates; the object counts half.
double cylinder_integral(double R, double L, double qx, double qz) {
  const int nr = 200, nf = 200;
  double s = 0;
  for (int i = 0; i < nr; ++i) {
    const double r = (i + 0.5) * R / nr;
    for (int j = 0; j < nf; ++j) {
      const double f = (j + 0.5) * 2 * PI / nf;
      s += r * std::cos(qx * r * std::cos(f));
    }
  }
  const double radial = s * (R / nr) * (2 * PI / nf);
  const double axial = std::fabs(qz) < 1e-12 ? 2 * L : 2 * std::sin(qz * L) / qz;
  return 0.5 * radial * axial;
}
// Fourier integral of a box [-a,a] x [-b,b] x [-c,c] by the midpoint rule.
double box_integral(const double e[3], const double q[3]) {
  const int n = 40;
  double s = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        const double x = -e[0] + (i + 0.5) * 2 * e[0] / n, y = -e[1] + (j + 0.5) * 2 * e[1] / n,
                     z = -e[2] + (k + 0.5) * 2 * e[2] / n;
        s += std::cos(q[0] * x + q[1] * y + q[2] * z);
      }
  return s * 8 * e[0] * e[1] * e[2] / (n * n * n);
}

TEST_F(Particles, CylinderAndBoxAgainstFourierIntegralsOfTheirShapes) {
  // the object's axis along z (Euler angles 0): h' along z is along the axis
  atom(6, "CYLI", {{19, 3.0f}, {20, 1.5f}, {21, 4.0f}, {29, 1.0f}, {30, -0.4f}});
  const double hs[][3] = {{0, 0, 1.5}, {1.5, 0, 0}, {1.0, 0, 1.0}, {0.3, 0, 0.2}, {1e-5, 0, 0}};
  for (const auto& h : hs) {
    const double qx = 2 * PI * h[0] / A, qz = 2 * PI * h[2] / A;
    const double ref = 1.0 * cylinder_integral(3.0, 4.0, qx, qz) - 0.4 * cylinder_integral(1.5, 4.0, qx, qz);
    EXPECT_NEAR(fr(6, h), ref, 2e-3 * std::fabs(ref) + 1e-3) << h[0] << " " << h[2];
  }
  atom(7, "PARA", {{19, 2.0f}, {20, 3.0f}, {21, 1.5f}, {22, 1.0f}, {23, 0.5f}, {24, 0.8f}, {29, 1.0f}, {30, 0.5f}});
  const double ps[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0.7, 0.4, 1.1}};
  for (const auto& h : ps) {
    const double q[3] = {2 * PI * h[0] / A, 2 * PI * h[1] / A, 2 * PI * h[2] / A};
    const double e1[3] = {2, 3, 1.5}, e2[3] = {1, 0.5, 0.8};
    const double ref = box_integral(e1, q) + 0.5 * box_integral(e2, q);
    EXPECT_NEAR(fr(7, h), ref, 2e-3 * std::fabs(ref) + 1e-3) << h[0] << h[1] << h[2];
  }
  // inner box with a zero edge counts its weight
  atom(8, "PARA", {{19, 2.0f}, {20, 3.0f}, {21, 1.5f}, {29, 1.0f}, {30, 0.5f}});
  const double h[3] = {0.7, 0.4, 1.1};
  const double q[3] = {2 * PI * h[0] / A, 2 * PI * h[1] / A, 2 * PI * h[2] / A};
  const double e1[3] = {2, 3, 1.5};
  EXPECT_NEAR(fr(8, h), box_integral(e1, q) + 0.5, 2e-3 * std::fabs(box_integral(e1, q)) + 1e-3);
}

TEST_F(Particles, DerivativesMatchCentralDifferences) {
  struct Case {
    const char* typ;
    std::initializer_list<std::pair<int, float>> v;
  } cases[] = {
      {"CYLI", {{19, 3.0f}, {20, 1.5f}, {21, 4.0f}, {26, 0.3f}, {27, 0.8f}, {28, 0.2f}, {29, 1.0f}, {30, -0.4f}}},
      {"PARA", {{19, 2.0f}, {20, 3.0f}, {21, 1.5f}, {22, 1.0f}, {23, 0.5f}, {24, 0.8f}, {26, 0.5f}, {27, 0.7f},
                {28, -0.4f}, {29, 1.0f}, {30, 0.5f}}},
      {"ELLI", {{19, 3.0f}, {20, 2.0f}, {21, 1.0f}, {22, 1.6f}, {26, 0.4f}, {27, 1.1f}, {28, -0.3f}, {29, 0.5f},
                {30, 0.3f}, {31, 0.2f}}},
      {"SPHE", {{19, 3.0f}, {20, 0.7f}, {21, 2.0f}}},
      {"SPHS", {{19, 2.0f}, {20, 0.5f}}},
  };
  const double h[3] = {1.1, 0.6, 0.9};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typ);
    atom(9, c.typ, c.v);
    float d[64];
    fr(9, h, d);
    for (int k = 19; k <= 31; ++k) {
      if (k == 25) continue;
      auto& val = Job.Atoms(9).Values(k);
      const std::string t = c.typ;
      if ((t == "SPHE" && k == 21) || ((t == "SPHE" || t == "SPHS") && k > 20)) continue;
      const float keep = val, step = 1e-3f;
      val = keep + step;
      ++Current_Cycle;
      const double up = fr(9, h);
      val = keep - step;
      ++Current_Cycle;
      const double dn = fr(9, h);
      val = keep;
      ++Current_Cycle;
      const double num = (up - dn) / (2 * step);
      EXPECT_NEAR(d[k - 1], num, 2e-3 * std::fabs(num) + 2e-3) << k;
    }
  }
}

TEST_F(Particles, MultipoleCodesAndManyObjects) {
  atom(10, "DIPO", {{19, 3.0f}});
  float r = 0, i = 5, dr[64], di[64];
  const float hp[3] = {1, 2, 3};
  Particle_Form_Factor(1, 1, -1, 10, 0.1f, hp, r, i, dr, di);
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(i, 0.0f);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(dr[k] + di[k], 0.0f);
  // the 150th atom is an object like any other: the cache holds every atom
  atom(150, "ELLI", {{19, 1.0f}, {20, 1.0f}, {21, 1.0f}, {22, 1.0f}, {29, 1.0f}});
  const double h[3] = {0, 0, 0};
  EXPECT_NEAR(fr(150, h), 4 * PI / 3, 1e-5);
}

// The listing of the objects of a cycle: at each object's first use the
// three header lines ("Form factor option", the method's line, 52 "=")
// and its line (label, x, y, z, its parameters); a code of no object kind
// gets the header and no line; a second use in the cycle writes nothing.
TEST_F(Particles, EachObjectListedWithItsHeaderOncePerCycle) {
  atom(1, "CYLI", {{19, 1.0f}, {20, 0.5f}, {21, 2.0f}, {29, 1.0f}});
  atom(2, "PARA", {{19, 1.0f}, {20, 1.0f}, {21, 1.0f}, {29, 1.0f}});
  atom(3, "BLOB", {{19, 1.0f}});
  ++Current_Cycle;
  ASSERT_EQ(korv::io::open_unit_memory(7), korv::io::io_ok);
  const double h[3] = {1, 2, 3};
  for (int rep = 0; rep < 2; ++rep)
    for (int a = 1; a <= 3; ++a) fr(a, h);
  const std::vector<std::string> lines = korv::test::split_lines(korv::io::memory_contents(7));
  korv::io::close_unit(7);
  ASSERT_EQ(lines.size(), 11u);
  for (size_t at : {size_t{0}, size_t{4}, size_t{8}}) {
    EXPECT_EQ(lines[at], "Form factor option") << at;
    EXPECT_EQ(lines[at + 1].size(), 70u) << at;
    EXPECT_EQ(lines[at + 2], std::string(52, '=')) << at;
  }
  EXPECT_EQ(lines[3].substr(0, 6), "Obj   ");
  EXPECT_EQ(lines[3].size(), 6u + 27u + 8u * 10u);   // CYLI: eight parameters
  EXPECT_EQ(lines[7].size(), 6u + 27u + 11u * 10u);  // PARA: eleven
}

// The box and the shell function on their own: a box at Q = 0 is its volume
// (8 e1 e2 e3 for half-edges e), a box with a zero edge counts 1; Phi is 1
// at 0 and has its first zero at x = 4.4934 (tan x = x); every derivative
// against central differences.
TEST(ParticleParts, BoxAndShellFunction) {
  const double zero[3] = {0, 0, 0};
  const double e[3] = {1.5, 2.0, 0.5};
  EXPECT_NEAR(Box_Form_Factor(e, zero), 8 * 1.5 * 2.0 * 0.5, 1e-12);
  const double flat[3] = {1.5, 0.0, 0.5};
  double de[3], du[3];
  EXPECT_EQ(Box_Form_Factor(flat, zero, de, du), 1.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(de[i] + du[i], 0.0);
  const double u[3] = {0.7, -1.1, 2.3};
  Box_Form_Factor(e, u, de, du);
  const double h = 1e-6;
  for (int i = 0; i < 3; ++i) {
    double ep[3] = {e[0], e[1], e[2]}, em[3] = {e[0], e[1], e[2]};
    double up[3] = {u[0], u[1], u[2]}, um[3] = {u[0], u[1], u[2]};
    ep[i] += h;
    em[i] -= h;
    up[i] += h;
    um[i] -= h;
    EXPECT_NEAR(de[i], (Box_Form_Factor(ep, u) - Box_Form_Factor(em, u)) / (2 * h), 1e-6) << i;
    EXPECT_NEAR(du[i], (Box_Form_Factor(e, up) - Box_Form_Factor(e, um)) / (2 * h), 1e-6) << i;
  }
  EXPECT_EQ(Ellipsoid_Shell_Function(0.0), 1.0);
  EXPECT_NEAR(Ellipsoid_Shell_Function(4.493409457909064), 0.0, 1e-12);
  for (double x : {1e-4, 5e-4, 3e-3, 0.5, 3.0, 10.0}) {
    double d = 0;
    Ellipsoid_Shell_Function(x, &d);
    EXPECT_NEAR(d, (Ellipsoid_Shell_Function(x + 1e-4) - Ellipsoid_Shell_Function(x - 1e-4)) / 2e-4, 1e-6) << x;
  }
}

}  // namespace refine_particle_form_factor_test

}  // namespace refine
