// Magnetic parameters after a cycle: range rules of the slots, moduli and
// crystal-axis components with their standard deviations (against a
// numerical Jacobian in a monoclinic cell), the helix condition and its
// guards, domain populations and the lines of a moment in crystal-axis
// components.
#include "refine_lsq_magnetic_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_lsq_shifts.h"
#include "refine_run_arrays.h"

namespace refine_lsq_magnetic_results_test {

using namespace refine;

constexpr double Deg = 3.14159265358979323846 / 180.0;

korv::Cell_Type cell_of(float a, float b, float c, float al, float be, float ga) {
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{a, b, c}}, korv::Vec3f{{al, be, ga}}, cell);
  return cell;
}

korv::Vec3f cosines_of(const korv::Cell_Type& c) {
  return korv::Vec3f{{static_cast<float>(std::cos(c.cell_ang(1) * Deg)), static_cast<float>(std::cos(c.cell_ang(2) * Deg)),
                      static_cast<float>(std::cos(c.cell_ang(3) * Deg))}};
}

// |Cr_Orth (R/abc)| in double, for the numerical Jacobians.
double cartesian_modulus(const korv::Cell_Type& cell, const double R[3]) {
  double s = 0;
  for (int i = 1; i <= 3; ++i) {
    double u = 0;
    for (int k = 1; k <= 3; ++k) u += cell.Cr_Orth_cel(i, k) * R[k - 1] / cell.cell_len(k);
    s += u * u;
  }
  return std::sqrt(s);
}

TEST(MagneticResults, RangeRulesOfTheSlots) {
  struct Case {
    const char* what;
    int j, hel, spherical, jbt;
    float before, after;
    int check;  // the slot to look at (j unless a floor acts on slot 6/7)
  } cases[] = {
      {"Rphi 370 folds to 10", 7, 0, 1, -1, 370.0f, 10.0f, 7},
      {"Rphi -370 keeps its sign", 7, 0, 1, -1, -370.0f, -10.0f, 7},
      {"Rphi 359 stays", 7, 0, 1, -1, 359.0f, 359.0f, 7},
      {"Im (slot 9) is a modulus, not folded", 9, 0, 1, -1, 370.0f, 370.0f, 9},
      {"MagPh 1.25 -> 0.25", 12, 0, 0, 1, 1.25f, 0.25f, 12},
      {"MagPh -1.25 -> -0.25", 12, 0, 0, 1, -1.25f, -0.25f, 12},
      {"MagPh 0.75 stays", 12, 0, 0, 1, 0.75f, 0.75f, 12},
      {"Rm 0.0004 floored", 6, 0, 1, -1, 0.0004f, 0.001f, 6},
      {"Rm -0.0004 floored positive", 6, 0, 1, -1, -0.0004f, 0.001f, 6},
      {"Hel 2: Mr -0.00005 -> 0.0001", 6, 2, 1, -1, -0.00005f, 0.0001f, 6},
      {"Hel 2: Chi 400 -> 40", 8, 2, 1, -1, 400.0f, 40.0f, 8},
      {"Hel 2: MagPh not reduced", 12, 2, 1, -1, 1.25f, 1.25f, 12},
      {"Jbt 5: slot 9 folded", 9, 0, 0, 5, 400.0f, 40.0f, 9},
      {"Jbt 5: slot 12 not reduced", 12, 0, 0, 5, 1.25f, 1.25f, 12},
      {"Jbt -5: slot 8 folded", 8, 0, 1, -5, 365.0f, 5.0f, 8},
      {"Jbt -5: slot 12 reduced", 12, 0, 1, -5, 1.5f, 0.5f, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    korv::Array1<float> v(15, 0.0f);
    v(6) = v(7) = 1.0f;
    v(c.check) = c.before;
    Magnetic_Range_Rules(v, c.j, c.hel, c.spherical, c.jbt);
    EXPECT_NEAR(v(c.check), c.after, 1e-5f);
  }
}

// Moment (1, 0, 1) along a and c of a monoclinic cell (beta = 100): M^2 =
// 2 + 2 cos(beta) by hand; its sigma against J V J' with J the numerical
// gradient of the Cartesian modulus, for a full covariance.
TEST(MagneticResults, ModulusAndItsSigmaInAMonoclinicCell) {
  const auto cell = cell_of(5.1f, 6.2f, 7.3f, 90.0f, 100.0f, 90.0f);
  const auto cs = cosines_of(cell);
  korv::Mat3d V{};
  V(1, 1) = 0.01, V(2, 2) = 0.04, V(3, 3) = 0.02, V(1, 3) = V(3, 1) = 0.006, V(1, 2) = V(2, 1) = -0.003;
  struct Case {
    korv::Vec3f R;
  } cases[] = {{korv::Vec3f{{1, 0, 1}}}, {korv::Vec3f{{2.5f, -1.2f, 0.7f}}}, {korv::Vec3f{{0, 3, 0}}}};
  for (const auto& c : cases) {
    float M = 0, sM = 0;
    EXPECT_TRUE(Moment_Modulus(c.R, cell, cs, V, M, sM));
    const double R[3] = {c.R(1), c.R(2), c.R(3)};
    EXPECT_NEAR(M, cartesian_modulus(cell, R), 2e-5);
    double J[3];
    for (int p = 0; p < 3; ++p) {
      double up[3] = {R[0], R[1], R[2]}, dn[3] = {R[0], R[1], R[2]};
      up[p] += 1e-6, dn[p] -= 1e-6;
      J[p] = (cartesian_modulus(cell, up) - cartesian_modulus(cell, dn)) / 2e-6;
    }
    double var = 0;
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q) var += J[p] * J[q] * V(p + 1, q + 1);
    EXPECT_NEAR(sM, std::sqrt(var), 1e-4 * std::sqrt(var));
  }
  // the hand case
  float M = 0, sM = 0;
  Moment_Modulus(korv::Vec3f{{1, 0, 1}}, cell, cs, V, M, sM);
  EXPECT_NEAR(M, std::sqrt(2.0 + 2.0 * std::cos(100.0 * Deg)), 1e-5);
  // a zero moment has no direction: sigma 0, not a division by zero
  Moment_Modulus(korv::Vec3f{{0, 0, 0}}, cell, cs, V, M, sM);
  EXPECT_EQ(M, 0.0f);
  EXPECT_EQ(sM, 0.0f);
}

// (M, phi, theta) = (3, 30, 60) in an orthorhombic cell: (Ma, Mb, Mc) =
// M (sin t cos p, sin t sin p, cos t) = (2.25, 1.299, 1.5) by hand; in a
// monoclinic cell the sigmas against the numerical Jacobian; M = 0 gives
// zero sigmas.
TEST(MagneticResults, CrystalAxisComponentsOfASphericalMoment) {
  korv::Mat3d V{};
  V(1, 1) = 0.04, V(2, 2) = 4.0, V(3, 3) = 9.0, V(2, 3) = V(3, 2) = 1.5;
  korv::Vec3f comp{}, sig{};
  Spherical_Moment_Components(korv::Vec3f{{3, 30, 60}}, cell_of(5, 6, 7, 90, 90, 90), V, comp, sig);
  EXPECT_NEAR(comp(1), 2.25f, 1e-5f);
  EXPECT_NEAR(comp(2), 1.5f * std::sqrt(3.0f) / 2.0f, 1e-5f);
  EXPECT_NEAR(comp(3), 1.5f, 1e-5f);

  const auto mono = cell_of(5.1f, 6.2f, 7.3f, 90.0f, 104.0f, 90.0f);
  Spherical_Moment_Components(korv::Vec3f{{3, 30, 60}}, mono, V, comp, sig);
  auto components = [&](double M, double p, double t, int k) {
    const double u[3] = {M * std::sin(t * Deg) * std::cos(p * Deg), M * std::sin(t * Deg) * std::sin(p * Deg),
                         M * std::cos(t * Deg)};
    double w = 0;
    for (int i = 1; i <= 3; ++i) w += mono.Orth_Cr_cel(k, i) * u[i - 1];
    return w * mono.cell_len(k);
  };
  const double x[3] = {3, 30, 60};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(comp(k), components(3, 30, 60, k), 1e-5);
    double J[3];
    for (int p = 0; p < 3; ++p) {
      double up[3] = {x[0], x[1], x[2]}, dn[3] = {x[0], x[1], x[2]};
      up[p] += 1e-5, dn[p] -= 1e-5;
      J[p] = (components(up[0], up[1], up[2], k) - components(dn[0], dn[1], dn[2], k)) / 2e-5;
    }
    double var = 0;
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q) var += J[p] * J[q] * V(p + 1, q + 1);
    EXPECT_NEAR(sig(k), std::sqrt(var), 1e-4 * std::sqrt(var) + 1e-6) << k;
  }
  Spherical_Moment_Components(korv::Vec3f{{0, 30, 60}}, mono, V, comp, sig);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(comp(k), 0.0f);
    EXPECT_EQ(sig(k), 0.0f);
  }
}

// Jbt 1: the condition makes I perpendicular to R in Cartesian space; a zero
// divisor leaves Iz as it was.  Jbt -1: theta difference > 90 sets Itheta
// and Iphi; an arc cosine argument outside [-1, 1] leaves Iphi alone.
TEST(MagneticResults, HelixConditionAndItsGuards) {
  const auto cell = cell_of(5.1f, 6.2f, 7.3f, 90.0f, 100.0f, 90.0f);
  const auto cs = cosines_of(cell);
  korv::Array1<int> n(15, 0);
  n(8) = 3;
  korv::Array1<float> v(15, 0.0f);
  v(6) = 1.0f, v(7) = 0.5f, v(8) = 2.0f, v(9) = 0.7f, v(10) = -0.4f, v(11) = 9.0f;
  ASSERT_TRUE(Helix_Condition(v, n, 1, cs));
  auto cart = [&](int first) {
    korv::Vec3d u{};
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) u(i) += cell.Cr_Orth_cel(i, k) * v(first + k - 1) / cell.cell_len(k);
    return u;
  };
  const auto r = cart(6), im = cart(9);
  EXPECT_NEAR(r(1) * im(1) + r(2) * im(2) + r(3) * im(3), 0.0, 1e-6);

  // Rz + cb Rx + ca Ry = 0: no value
  v(6) = 1.0f, v(7) = 0.3f, v(8) = -cs(2) * 1.0f, v(11) = 5.0f;
  EXPECT_FALSE(Helix_Condition(v, n, 1, cs));
  EXPECT_EQ(v(11), 5.0f);

  korv::Array1<int> ns(15, 0);
  ns(7) = 2;
  korv::Array1<float> s(15, 0.0f);
  s(7) = 20.0f, s(8) = 10.0f, s(11) = 150.0f;  // thetas 140 apart
  ASSERT_TRUE(Helix_Condition(s, ns, -1, cs));
  EXPECT_FLOAT_EQ(s(11), 100.0f);
  EXPECT_FLOAT_EQ(s(10), 20.0f);
  // -cot(10) cot(60) = -3.27: no angle
  s(8) = 10.0f, s(11) = 60.0f, s(10) = 33.0f;
  EXPECT_FALSE(Helix_Condition(s, ns, -1, cs));
  EXPECT_EQ(s(10), 33.0f);
  EXPECT_FALSE(std::isnan(s(10)));
  // -cot(60) cot(120) = 1/3: Iphi = Rphi + acos(1/3)
  s(8) = 60.0f, s(11) = 120.0f;
  ASSERT_TRUE(Helix_Condition(s, ns, -1, cs));
  EXPECT_NEAR(s(10), 20.0 + std::acos(1.0 / 3.0) / Deg, 1e-3);
}

// Two atoms, weights 0.5 and 1, moments (2, 0, 1) and (1, 1, 0): with the
// identity alone Mcell = (2, 1, 0.5) and sigma_j = sqrt(sum (w s_j)^2); with
// a two-fold axis along c added the a and b parts cancel: (0, 0, 0.5).  In a
// monoclinic cell the modulus is the Cartesian length of the vector, its
// sigma the length of the sigma vector along the axes; no operators:
// undefined.
TEST(MagneticResults, MagnetizationPerCell) {
  Magnetic_Results_State W;
  W.Cell = cell_of(5.1f, 6.2f, 7.3f, 90.0f, 110.0f, 90.0f);
  W.N_Magnetic_Atoms = 2;
  W.Moment = {korv::Vec3f{{2, 0, 1}}, korv::Vec3f{{1, 1, 0}}};
  W.Moment_Sigma = {korv::Vec3f{{0.1f, 0.2f, 0.3f}}, korv::Vec3f{{0.4f, 0.0f, 0.1f}}};
  W.Weight = {0.5f, 1.0f};
  const auto I = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const auto C2 = korv::Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
  Cell_Magnetization cm;
  ASSERT_TRUE(Magnetization_Per_Cell({I}, W, cm));
  EXPECT_FLOAT_EQ(cm.M(1), 2.0f);
  EXPECT_FLOAT_EQ(cm.M(2), 1.0f);
  EXPECT_FLOAT_EQ(cm.M(3), 0.5f);
  EXPECT_NEAR(cm.Sigma(1), std::sqrt(0.05 * 0.05 + 0.4 * 0.4), 1e-6);
  EXPECT_NEAR(cm.Sigma(3), std::sqrt(0.15 * 0.15 + 0.1 * 0.1), 1e-6);
  const double m[3] = {2, 1, 0.5};
  EXPECT_NEAR(cm.Modulus, cartesian_modulus(W.Cell, m), 1e-5);
  // the sigma vector along the unit axes a and c (beta 110) and b
  const double sa = cm.Sigma(1), sb = cm.Sigma(2), sc = cm.Sigma(3);
  const double len = std::sqrt(sa * sa + sb * sb + sc * sc + 2.0 * sa * sc * std::cos(110.0 * Deg));
  EXPECT_NEAR(cm.Modulus_Sigma, len, 1e-5);
  // in an orthogonal cell: sqrt of the sum of the squared sigmas
  W.Cell = cell_of(5.1f, 6.2f, 7.3f, 90.0f, 90.0f, 90.0f);
  ASSERT_TRUE(Magnetization_Per_Cell({I}, W, cm));
  EXPECT_NEAR(cm.Modulus_Sigma, std::sqrt(sa * sa + sb * sb + sc * sc), 1e-5);
  W.Cell = cell_of(5.1f, 6.2f, 7.3f, 90.0f, 110.0f, 90.0f);

  ASSERT_TRUE(Magnetization_Per_Cell({I, C2}, W, cm));
  EXPECT_FLOAT_EQ(cm.M(1), 0.0f);
  EXPECT_FLOAT_EQ(cm.M(2), 0.0f);
  EXPECT_FLOAT_EQ(cm.M(3), 0.5f);
  EXPECT_FALSE(Magnetization_Per_Cell({}, W, cm));
}

// --- whole calls ---------------------------------------------------------

void set_solution(const std::vector<double>& vx, const std::vector<double>& var) {
  auto& P = Run_Arrays.Param;
  const int n = static_cast<int>(vx.size());
  P.N_Refined = n;
  P.VX = korv::Array1<double>(n, 0.0);
  P.DVX = korv::Array1<float>(n, 0.0f);
  P.VALX = korv::Array1<float>(0, n, 0.0f);
  P.SVALX = korv::Array1<float>(0, n, 0.0f);
  Run_Arrays.RJAC = korv::Array2<double>(n, n, 0.0);
  for (int i = 1; i <= n; ++i) {
    P.VX(i) = vx[static_cast<size_t>(i - 1)];
    Run_Arrays.RJAC(i, i) = var[static_cast<size_t>(i - 1)];
  }
  Shift_Results.Param_Stored.assign(static_cast<size_t>(n) + 1, false);
  Shift_Results.Out_Of_Limits = 0;
}

Job_Model_Type magnetic_job(int natoms) {
  Job_Model_Type job;
  EXPECT_TRUE(Create_Job_Model(job, 1, 1, natoms));
  job.Options.Nph = 1;
  job.Options.Relax = korv::Vec<float, 4>{{1, 1, 1, 1}};
  auto& ph = job.Phases(1);
  ph.Nat = natoms;
  ph.Jbt = 1;
  ph.Cell = cell_of(4, 4, 6, 90, 90, 90);
  auto& pat = job.Patterns(1);
  pat.Pattern_Flag = 1;
  pat.Phase(1).Contribution = 1;
  pat.Phase(1).Cell_Par = korv::Vec<float, 6>{{4, 4, 6, 90, 90, 90}};
  return job;
}

std::vector<std::string> rtrim(std::vector<std::string> v) {
  for (auto& s : v) s = s.substr(0, korv::len_trim(s));
  return v;
}

// Rx refined (parameter 1, shift 0.1, variance 0.0004), Ry and Rz fixed:
// M = |(2.1, 0, 1)| = 2.32594, sigma(M) = Rx sigma(Rx) / M = 0.0181 by hand.
// A second atom's Ry shares parameter 1 with multiplier -1: it moves by
// -0.1 and the record keeps the first atom's value.
TEST(MagneticResults, MomentInCrystalAxisComponents) {
  auto job = magnetic_job(2);
  set_solution({0.1}, {0.0004});
  for (int i = 1; i <= 2; ++i) {
    auto& at = job.Atoms(i);
    at.N_t = 1;
    at.Values(5) = 1.0f;
  }
  korv::set_text(job.Atoms(1).Label, "Mn1");
  korv::set_text(job.Atoms(2).Label, "Mn2");
  auto& a1 = job.Atoms(1);
  a1.Values(6) = 2.0f, a1.Values(8) = 1.0f, a1.Values(12) = 0.0f;
  a1.Numbers(6) = 1, a1.Codes(6) = 1.0f;
  auto& a2 = job.Atoms(2);
  a2.Values(7) = 2.0f;
  a2.Numbers(7) = 1, a2.Codes(7) = -1.0f;
  // a magnetic group of the identity alone: Mcell = sum w M
  auto& G = job.Phases(1).Pcr.Magnetic_Group.Group;
  job.Phases(1).Magnetic_Group = true;
  G.multiplicity = 1;
  G.mag_ops = korv::Array1<korv::Magnetic_Oper_Type>(1);
  G.mag_ops(1).rotation = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  Shift_Results.units = Results_Units{41, 42, 43};
  job.Options.Rpa = 1;
  std::vector<std::string> out, sum, rpa;
  out = korv::test::unit_lines(41, [&] {
    sum = korv::test::unit_lines(42, [&] {
      rpa = korv::test::unit_lines(43, [&] { Magnetic_Shifts_Results(2, 1, 0, 0, true, true, false, job); });
    });
  });
  out = rtrim(out), sum = rtrim(sum), rpa = rtrim(rpa);
  EXPECT_FLOAT_EQ(a1.Values(6), 2.1f);
  EXPECT_FLOAT_EQ(a2.Values(7), 1.9f);
  EXPECT_FLOAT_EQ(Run_Arrays.Param.VALX(1), 2.1f);
  EXPECT_FLOAT_EQ(Run_Arrays.Param.SVALX(1), 0.02f);
  const std::vector<std::string> want_sum = {
      "",
      " ==> MAGNETIC MOMENT PARAMETERS:",
      "",
      "  Name     Mx   sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas",
      "",
      " Mn1      2.100( 20)   0.000(  0)   1.000(  0)    2.3259( 180)    0.0000(   0)",
      " Mn2      0.000(  0)   1.900( 20)   0.000(  0)    1.9000( 200)    0.0000(   0)",
      "",
      "                                            Ma  (sMa)        Mb  (sMb)        Mc  (sMc)",
      // (2.1, 1.9, 1), modulus sqrt(9.02), sigma sqrt(0.02^2 + 0.02^2)
      " => Vector Magnetization per unit cell:   2.100( 0.020)    1.900( 0.020)    1.000( 0.000)",
      " => Module of Magnetization per unit cell:   3.003( 0.028)",
  };
  EXPECT_EQ(sum, want_sum);
  ASSERT_EQ(rpa.size(), 4u);
  EXPECT_EQ(rpa[0], "MOMR Mn1      2.10000   0.00000   1.00000   2.32594   0.00000");
  EXPECT_EQ(rpa[1], "SIGM        0.02000   0.00000   0.00000   0.01806   0.00000");
  ASSERT_GE(out.size(), 6u);
  // 1X, A6, 2X, 3(3F7.3, 1X), 2(F8.4, 1X), 3F7.4
  EXPECT_EQ(out[5],
            " Mn1       2.100  0.100  0.020   0.000  0.000  0.000   1.000  0.000  0.000   2.3259   0.0181  0.0000 0.0000 0.0000");
  // the final-cycle store
  ASSERT_EQ(Magnetic_Results.N_Magnetic_Atoms, 2);
  EXPECT_FLOAT_EQ(Magnetic_Results.Moment[1](2), 1.9f);
  EXPECT_FLOAT_EQ(Magnetic_Results.Weight[0], 1.0f);
}

// Domains without chirality: the last population is 1 minus the others even
// when refined, its record the shifted value; with chirality and nd = 2,
// pop(2,2) = 1 - pop(1,1) - pop(1,2) - pop(2,1) and four summary lines; a
// negative multiplier lists a negative sigma and never records.
TEST(MagneticResults, DomainPopulations) {
  auto job = magnetic_job(0);
  job.Magnetic_Domains.resize(1);
  job.Phases(1).Magdom_Index = 1;
  auto& md = job.Magnetic_Domains[0];
  md.Domain.domain_count = 3;
  md.Domain.populations(1, 1) = 0.5f, md.Domain.populations(1, 2) = 0.3f, md.Domain.populations(1, 3) = 0.2f;
  md.Lpop(1, 1) = 1, md.Mpop(1, 1) = 1.0f;
  md.Lpop(1, 3) = 2, md.Mpop(1, 3) = 1.0f;
  set_solution({0.05, 0.1}, {0.0001, 0.0004});
  Shift_Results.units = Results_Units{-1, -1, -1};
  Magnetic_Shifts_Results(0, 1, 0, 0, true, true, false, job);
  EXPECT_FLOAT_EQ(md.Domain.populations(1, 1), 0.55f);
  EXPECT_FLOAT_EQ(md.Domain.populations(1, 3), 1.0f - 0.55f - 0.3f);
  EXPECT_FLOAT_EQ(Run_Arrays.Param.VALX(2), 0.3f);  // 0.2 + 0.1 before renormalising

  md = Magdom_Refine_Type{};
  md.Domain.domain_count = 2;
  md.Domain.chirality = true;
  md.Domain.populations(1, 1) = 0.4f, md.Domain.populations(2, 1) = 0.1f, md.Domain.populations(1, 2) = 0.3f;
  md.Lpop(2, 1) = 1, md.Mpop(2, 1) = -1.0f;
  set_solution({0.05}, {0.0004});
  Shift_Results.units = Results_Units{-1, 42, -1};
  const auto sum = rtrim(korv::test::unit_lines(42, [&] { Magnetic_Shifts_Results(0, 1, 0, 0, false, true, false, job); }));
  EXPECT_FLOAT_EQ(md.Domain.populations(2, 1), 0.05f);
  EXPECT_FLOAT_EQ(md.Domain.populations(2, 2), 1.0f - 0.4f - 0.3f - 0.05f);
  EXPECT_FALSE(Shift_Results.Param_Stored[1]);
  const std::vector<std::string> want = {
      "",
      "",
      " ==>  MAGNETIC DOMAIN POPULATIONS (value, sigma):",
      "",
      "      Domain # 1 Pop:     0.40000     0.00000",
      " Chir-Domain # 1 Pop:     0.05000    -0.02000",
      "      Domain # 2 Pop:     0.30000     0.00000",
      " Chir-Domain # 2 Pop:     0.25000     0.00000",
      "",
  };
  ASSERT_GE(sum.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(sum.begin(), sum.begin() + static_cast<long>(want.size())), want);
}

// A Jbt -6 phase (cell 4 x 4 x 6) whose atom Mn1 (N_t 1, occupancy occ,
// Rx 0.5) takes its moment from two magnetic modes with vectors v1, v2
// (coefficients 1 and 0.5).
Job_Model_Type mode_moment_job(const korv::Vec3f& v1, const korv::Vec3f& v2, float occ) {
  auto job = magnetic_job(1);
  auto& ph = job.Phases(1);
  ph.Jbt = -6;
  ph.Modes.Magnetic_Amplitudes_Refined = true;
  ph.Modes.N_magnetic_amplitudes = 2;
  Mode_Vector_Type m1, m2;
  m1.Nm = 1, m1.Atm = "Mn1", m1.Coeff = 1.0f, m1.V = v1;
  m2.Nm = 2, m2.Atm = "Mn1", m2.Coeff = 0.5f, m2.V = v2;
  ph.Modes.Magnetic_Modes = {m1, m2};
  auto& at = job.Atoms(1);
  korv::set_text(at.Label, "Mn1");
  at.N_t = 1;
  at.Values(5) = occ, at.Values(6) = 0.5f;
  return job;
}

// Moments from magnetic modes (Jbt -6), cell 4 x 4 x 6: slots 6..8 (0.5, 0,
// 0) plus A c (a vx, b vy, c vz) per entry: mode 1 (A 2, refined with
// multiplier -2, variance 0.01) adds (2, 0, 0), mode 2 (A 3, fixed) adds
// (0, 0, 1.5).  sigma(Mx) = |dM/dp| sqrt(V) = 1 x 2 x 0.1 = 0.2 (the
// multiplier enters squared); M = sqrt(2.5^2 + 1.5^2), sigma(M) = 2.5/M x 0.2.
TEST(MagneticResults, MomentsFromMagneticModes) {
  auto job = mode_moment_job(korv::Vec3f{{0.25f, 0, 0}}, korv::Vec3f{{0, 0, 1.0f / 6.0f}}, 0.5f);
  auto& pp = job.Patterns(1).Phase(1).Params;
  pp.Values(98) = 2.0f, pp.Numbers(98) = 1, pp.Codes(98) = -2.0f;
  pp.Values(99) = 3.0f;
  set_solution({0.0}, {0.01});
  Shift_Results.units = Results_Units{-1, 42, -1};
  const auto sum = rtrim(korv::test::unit_lines(42, [&] { Magnetic_Shifts_Results(1, 1, 0, 0, false, true, false, job); }));
  const std::vector<std::string> want = {
      "", " => Magnetic Moment Components and Standard Deviations", "",
      " Atom        Mx     sMx       My     sMy       Mz     sMz       M        sM", "",
      // 1X, A6, 2X, 3(2F8.4, 1X), 2(F8.4, 1X)
      " Mn1       2.5000  0.2000   0.0000  0.0000   1.5000  0.0000   2.9155   0.1715"};
  EXPECT_EQ(sum, want);
  EXPECT_FLOAT_EQ(Magnetic_Results.Weight[0], 0.5f);
  EXPECT_FLOAT_EQ(Magnetic_Results.Moment[0](3), 1.5f);
}

// The moments of a Jbt -6 phase with refined magnetic modes come from the
// amplitudes also when the phase is handed as spherical (an atom with slot 12
// above 1): the spherical header heads the mode components, and the atom's
// own slot 6, though it holds a refined parameter, is not shifted.
TEST(MagneticResults, ModeMomentsOfAPhaseHandedAsSpherical) {
  auto job = mode_moment_job(korv::Vec3f{{0.25f, 0, 0}}, korv::Vec3f{{0, 0, 1.0f / 6.0f}}, 0.5f);
  auto& pp = job.Patterns(1).Phase(1).Params;
  pp.Values(98) = 2.0f, pp.Numbers(98) = 1, pp.Codes(98) = -2.0f;
  pp.Values(99) = 3.0f;
  auto& at = job.Atoms(1);
  at.Values(12) = 1.5f;
  at.Numbers(6) = 2, at.Codes(6) = 1.0f;
  set_solution({0.0, 0.3}, {0.01, 0.0004});
  Shift_Results.units = Results_Units{41, 42, -1};
  std::vector<std::string> out, sum;
  out = korv::test::unit_lines(41, [&] {
    sum = korv::test::unit_lines(42, [&] { Magnetic_Shifts_Results(1, 1, 0, 1, true, true, false, job); });
  });
  out = rtrim(out), sum = rtrim(sum);
  EXPECT_FLOAT_EQ(at.Values(6), 0.5f);
  // Mx = 0.5 + 2 x 1 x 4 x 0.25, Mz = 3 x 0.5 x 6 / 6, as in the plain case
  const std::string line = " Mn1       2.5000  0.2000   0.0000  0.0000   1.5000  0.0000   2.9155   0.1715";
  for (const auto* lines : {&out, &sum}) {
    ASSERT_FALSE(lines->empty());
    EXPECT_EQ(lines->back(), line);
  }
  EXPECT_NE(std::find(out.begin(), out.end(),
                      " Atom         Mom     dMo     sMo      Ph      dPh     sPh     Tet      dTe     sTe   MPhas dMPhas sMPhas"),
            out.end());
  EXPECT_NE(std::find(sum.begin(), sum.end(), " ==> MAGNETIC MOMENT PARAMETERS:"), sum.end());
}

// Two refined magnetic amplitudes move Mx of one atom by 1 per unit each
// (cell 4 x 4 x 6: 1 x 4 x 0.25 and 0.5 x 4 x 0.5), with variances 0.01 and
// 0.04 and a covariance of -0.015 between them.  Each entry adds its own
// (c a vx)^2 RJAC(n, n): var(Mx) = 0.01 + 0.04, sigma 0.2236, whatever the
// covariance; M = 0.5 + 2 + 1 along a, so sigma(M) = sigma(Mx).
TEST(MagneticResults, ModeMomentVariancesAddEntryByEntry) {
  auto job = mode_moment_job(korv::Vec3f{{0.25f, 0, 0}}, korv::Vec3f{{0.5f, 0, 0}}, 1.0f);
  auto& pp = job.Patterns(1).Phase(1).Params;
  pp.Values(98) = 2.0f, pp.Numbers(98) = 1, pp.Codes(98) = 1.0f;
  pp.Values(99) = 1.0f, pp.Numbers(99) = 2, pp.Codes(99) = 1.0f;
  set_solution({0.0, 0.0}, {0.01, 0.04});
  Run_Arrays.RJAC(1, 2) = Run_Arrays.RJAC(2, 1) = -0.015;
  Shift_Results.units = Results_Units{-1, 42, -1};
  const auto sum = rtrim(korv::test::unit_lines(42, [&] { Magnetic_Shifts_Results(1, 1, 0, 0, false, true, false, job); }));
  ASSERT_FALSE(sum.empty());
  EXPECT_EQ(sum.back(), " Mn1       3.5000  0.2236   0.0000  0.0000   0.0000  0.0000   3.5000   0.2236");
  EXPECT_NEAR(Magnetic_Results.Moment_Sigma[0](1), std::sqrt(0.05), 1e-6);
}

// A magnetic phase takes its atoms' positions from the displacive modes of
// the companion phase "magph1" (x 0.1 + 2 x 0.01); a phase named "magph1x"
// is no companion.
TEST(MagneticResults, PositionsFromTheCompanionPhase) {
  for (const char* name : {"magph1", "magph1x"}) {
    SCOPED_TRACE(name);
    Job_Model_Type job;
    ASSERT_TRUE(Create_Job_Model(job, 1, 2, 2));
    job.Options.Nph = 2;
    job.Options.Relax = korv::Vec<float, 4>{{1, 1, 1, 1}};
    auto& c = job.Phases(1);
    c.Jbt = 6, c.Nat = 1;
    korv::set_text(c.Phase_Name, name);
    Mode_Vector_Type d;
    d.Nm = 1, d.Atm = "Mn1", d.Coeff = 1.0f, d.V = korv::Vec3f{{0.01f, 0, 0}};
    c.Modes.Vector_Modes = {d};
    job.Patterns(1).Phase(1).Params.Values(98) = 2.0f;
    auto& m = job.Phases(2);
    m.Jbt = 1, m.Nat = 1;
    m.Cell = cell_of(4, 4, 6, 90, 90, 90);
    for (int a = 1; a <= 2; ++a) {
      korv::set_text(job.Atoms(a).Label, "Mn1");
      job.Atoms(a).Values(1) = 0.1f, job.Atoms(a).Values(2) = 0.2f, job.Atoms(a).Values(3) = 0.3f;
    }
    job.Atoms(2).N_t = 1;
    set_solution({0.0}, {0.0});
    Shift_Results.units = Results_Units{-1, -1, -1};
    Magnetic_Shifts_Results(1, 2, 1, 0, false, true, false, job);
    EXPECT_FLOAT_EQ(job.Atoms(2).Values(1), std::string(name) == "magph1" ? 0.12f : 0.1f);
    EXPECT_FLOAT_EQ(job.Atoms(2).Values(2), 0.2f);
  }
}

// Basis-function coefficients (Isy -2): ten indicators continue on a second
// line without the six leading blanks, the number 10 in its one column an
// asterisk (a listing keeps the layout's asterisks); the summary line of an atom gives each coefficient with
// NINT(1e4 sigma).
TEST(MagneticResults, BasisFunctionCoefficients) {
  auto job = magnetic_job(1);
  auto& ph = job.Phases(1);
  ph.Isy = -2;
  ph.N_Bas = 10;
  for (int k = 1; k <= 10; ++k) ph.Real_Imag_Ind(k) = k % 2;
  auto& at = job.Atoms(1);
  korv::set_text(at.Label, "Fe1");
  at.N_t = 1;
  at.Values(6) = 1.5f, at.Values(13) = -0.25f, at.Values(12) = 0.125f;
  at.Numbers(6) = 1, at.Codes(6) = 1.0f;
  set_solution({0.0}, {0.000144});  // sigma 0.012 -> 120
  Shift_Results.units = Results_Units{-1, 42, -1};
  const auto sum = rtrim(korv::test::unit_lines(42, [&] { Magnetic_Shifts_Results(1, 1, 0, 0, false, true, false, job); }));
  const std::vector<std::string> want = {
      "",
      "",
      " ==>  COEFFICIENTS OF BASIS VECTORS:",
      "",
      "  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients",
      "        C1:1    C2:0    C3:1    C4:0    C5:1    C6:0    C7:1    C8:0    C9:1",
      "  C*:0",
      "",
      // 3X, A6, 3(1X, "C", I1, "=", F9.4, "(", I4, ")") ...
      "   Fe1    C1=   1.5000( 120) C2=   0.0000(   0) C3=   0.0000(   0)",
      "          C4=   0.0000(   0) C5=   0.0000(   0) C6=   0.0000(   0)",
      "          C7=  -0.2500(   0) C8=   0.0000(   0) C9=   0.0000(   0)",
      "          Phase/2pi=   0.1250(   0)",
  };
  EXPECT_EQ(sum, want);
}

// A spherical moment (Jbt -1): Rm 3, Rphi 30, Rtheta 60 in a 4 x 4 x 6
// orthorhombic cell; the summary gives the three values with their sigmas
// and then the crystal-axis components (2.25, 1.299, 1.5) by hand; the
// imaginary part (1, 45, 45) is listed when the atoms carry one, with its
// components (0.5, 0.5, 0.707).
TEST(MagneticResults, SphericalMomentLines) {
  auto job = magnetic_job(1);
  job.Phases(1).Jbt = -1;
  auto& at = job.Atoms(1);
  korv::set_text(at.Label, "Mn1");
  at.N_t = 1;
  at.Values(6) = 3.0f, at.Values(7) = 30.0f, at.Values(8) = 60.0f;
  at.Values(9) = 1.0f, at.Values(10) = 45.0f, at.Values(11) = 45.0f;
  at.Numbers(6) = 1, at.Codes(6) = 1.0f;
  set_solution({0.0}, {0.01});  // sigma(Rm) 0.1: sigma(Mc) = cos(60) 0.1
  Shift_Results.units = Results_Units{-1, 42, -1};
  const auto sum = rtrim(korv::test::unit_lines(42, [&] { Magnetic_Shifts_Results(1, 1, 0, 1, true, true, true, job); }));
  const std::vector<std::string> want = {
      "",
      " ==> MAGNETIC MOMENT PARAMETERS:",
      "",
      "  Name        Mom     sMo     Phi     sPhi     Tet     sTet     MPhas   sMPhas",
      "          Mx      sMx      My      sMy      Mz      sMz",
      "",
      // 1X, A6, 1X, 3(F8.3, "(", F6.3, ")", 1X), 2X, F7.4, "(", I4, ")"
      " Mn1       3.000( 0.100)   30.000( 0.000)   60.000( 0.000)    0.0000(   0)",
      // 1X, four blanks, 1X, then 3(F8.3, ...); 8X for the imaginary part; 6X for its components
      "         2.250( 0.075)    1.299( 0.043)    1.500( 0.050)",
      "           1.000( 0.000)   45.000( 0.000)   45.000( 0.000) -> Imag. components",
      "         0.500( 0.000)    0.500( 0.000)    0.707( 0.000) -> Imag. components",
      "",
  };
  EXPECT_EQ(sum, want);
}


// The atom's lines follow the phase (cone, Hel 2, basis functions of a
// |Jbt| 1 phase, then the rest) while the header above them follows the
// header's own order: a Jbt 1 phase with Hel 2 lists the Hel 2 values
// under the components header, a Jbt -1 phase with Isy -2 its basis
// coefficients under the spherical header, and a Jbt 10 phase with Isy -2
// its moment in crystal-axis components under the basis header.  Slot 6
// refined with sigma 0.02 throughout; in the 4 x 4 x 6 cell the moment
// (2, 0, 1) has M = sqrt(5) = 2.2361 and sigma(M) = 2 x 0.02 / M = 0.0179.
TEST(MagneticResults, AtomLinesFollowThePhaseNotTheHeader) {
  struct Case {
    const char* name;
    int jbt, isy, hel, spherical;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"Jbt 1, Hel 2",
       1,
       0,
       2,
       0,
       {"", " ==> MAGNETIC MOMENT PARAMETERS:", "",
        "  Name     Mx   sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas", "",
        // 1X, A6, 6(1X, F9.4) / 9X, 6(1X, F9.4): slots 6 to 10 and 12, then their sigmas
        " Fe1       2.0000    0.5000   30.0000   45.0000   60.0000    0.1250",
        "             0.0200    0.0000    0.0000    0.0000    0.0000    0.0000"}},
      {"Jbt -1, Isy -2",
       -1,
       -2,
       0,
       1,
       {"", " ==> MAGNETIC MOMENT PARAMETERS:", "",
        "  Name        Mom     sMo     Phi     sPhi     Tet     sTet     MPhas   sMPhas",
        "          Mx      sMx      My      sMy      Mz      sMz", "",
        "   Fe1    C1=   2.0000( 200) C2=   0.5000(   0) C3=  30.0000(   0)",
        "          C4=  45.0000(   0) C5=  60.0000(   0) C6=   0.0000(   0)",
        "          C7=  -0.2500(   0) C8=   0.0000(   0) C9=   0.0000(   0)",
        "          Phase/2pi=   0.1250(   0)"}},
      {"Jbt 10, Isy -2",
       10,
       -2,
       0,
       0,
       {"", "", " ==>  COEFFICIENTS OF BASIS VECTORS:", "",
        "  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients", "        C1:0    C2:1", "",
        " Fe1      2.000( 20)   0.000(  0)   1.000(  0)    2.2361( 178)    0.1250(   0)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto job = magnetic_job(1);
    auto& ph = job.Phases(1);
    ph.Jbt = c.jbt, ph.Isy = c.isy, ph.Hel = c.hel;
    ph.N_Bas = 2;
    ph.Real_Imag_Ind(1) = 0, ph.Real_Imag_Ind(2) = 1;
    auto& at = job.Atoms(1);
    korv::set_text(at.Label, "Fe1");
    at.N_t = 1;
    at.Values(6) = 2.0f, at.Values(12) = 0.125f, at.Values(13) = -0.25f;
    if (c.jbt == 10) {
      at.Values(8) = 1.0f;
    } else {
      at.Values(7) = 0.5f, at.Values(8) = 30.0f, at.Values(9) = 45.0f, at.Values(10) = 60.0f;
    }
    at.Numbers(6) = 1, at.Codes(6) = 1.0f;
    set_solution({0.0}, {0.0004});
    Shift_Results.units = Results_Units{-1, 42, -1};
    const auto sum = rtrim(
        korv::test::unit_lines(42, [&] { Magnetic_Shifts_Results(1, 1, 0, c.spherical, true, true, false, job); }));
    EXPECT_EQ(sum, c.want);
  }
}


}  // namespace refine_lsq_magnetic_results_test
