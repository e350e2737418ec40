// Restraints as observations: linear restraints and the distance and angle
// geometry against explicit outer products, Cartesian coordinates built from
// the cell and numerical derivatives.
#include "refine_lsq_restraints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "refine_messages.h"
#include "refine_run_arrays.h"

namespace refine_lsq_restraints_test {

using namespace refine;

constexpr double Deg = 3.14159265358979323846 / 180.0;

void set_run(int n_refined, std::vector<float> valx) {
  auto& P = Run_Arrays.Param;
  P.N_Refined = n_refined;
  P.VX = korv::Array1<double>(n_refined + 2, 0.0);
  P.VALX = korv::Array1<float>(0, n_refined + 2, 0.0f);
  for (size_t i = 0; i < valx.size(); ++i) P.VALX(static_cast<int>(i) + 1) = valx[i];
  Run_Arrays.RJAC = korv::Array2<double>(n_refined + 2, n_refined + 2);
}

Linear_Restraint_Type restraint(float target, float sigma, std::vector<std::pair<float, int>> terms) {
  Linear_Restraint_Type r;
  r.N_Coef = static_cast<int>(terms.size());
  r.Value = target;
  r.Sigma = sigma;
  for (size_t k = 0; k < terms.size(); ++k) {
    r.Coef(static_cast<int>(k) + 1) = terms[k].first;
    r.Param(static_cast<int>(k) + 1) = terms[k].second;
  }
  return r;
}

// Each restraint is the observation row J (J_q = sum of the coefficients on
// parameter q): the normal matrix gains w J J^T (kept on and above the
// diagonal), the vector w d J, LR the sum of w d^2.
TEST(LinearRestraints, ObservationRowsOfTheNormalEquations) {
  struct Row {
    const char* what;
    std::vector<Linear_Restraint_Type> r;
  };
  const std::vector<Row> rows = {
      {"one term", {restraint(2.0f, 0.5f, {{3.0f, 2}})}},
      {"two terms on one parameter", {restraint(1.0f, 0.1f, {{1.5f, 3}, {-0.5f, 3}})}},
      {"pair q < r, reversed order", {restraint(0.0f, 0.2f, {{1.0f, 4}, {-2.0f, 1}})}},
      {"unrefined parameters left out", {restraint(5.0f, 1.0f, {{1.0f, 0}, {2.0f, 9}, {1.0f, 2}})}},
      {"two restraints", {restraint(1.0f, 0.5f, {{1, 1}, {1, 2}}), restraint(0.3f, 0.05f, {{1, 2}, {-1, 3}, {0.5f, 4}})}},
  };
  const std::vector<float> valx = {0.4f, 1.1f, -0.7f, 2.0f};
  for (float chi2 : {1.0f, 3.5f}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.what);
      set_run(4, valx);
      Job.Options.Linear_Restraints = row.r;
      Job.Options.NLI = static_cast<int>(row.r.size());
      Apply_Linear_Restraints(chi2);
      std::vector<std::vector<double>> N(5, std::vector<double>(5, 0.0));
      std::vector<double> b(5, 0.0);
      double lr = 0.0;
      for (size_t i = 0; i < row.r.size(); ++i) {
        const auto& r = row.r[i];
        std::vector<double> J(5, 0.0);
        double calc = 0.0;
        for (int k = 1; k <= r.N_Coef; ++k) {
          const int q = r.Param(k);
          if (q >= 1 && q <= 4) {
            J[static_cast<size_t>(q)] += r.Coef(k);
            calc += r.Coef(k) * valx[static_cast<size_t>(q - 1)];
          }
        }
        EXPECT_NEAR(Job.Options.Linear_Restraints[i].Calc, calc, 1e-6);
        const double w = chi2 / (r.Sigma * r.Sigma), d = r.Value - calc;
        for (int q = 1; q <= 4; ++q) {
          b[static_cast<size_t>(q)] += w * d * J[static_cast<size_t>(q)];
          for (int s = 1; s <= 4; ++s) N[static_cast<size_t>(q)][static_cast<size_t>(s)] += w * J[static_cast<size_t>(q)] * J[static_cast<size_t>(s)];
        }
        lr += w * d * d;
      }
      for (int q = 1; q <= 4; ++q) {
        EXPECT_NEAR(Run_Arrays.Param.VX(q), b[static_cast<size_t>(q)], 1e-4 * (1 + std::fabs(b[static_cast<size_t>(q)])));
        for (int s = 1; s <= 4; ++s) {
          const double want = s >= q ? N[static_cast<size_t>(q)][static_cast<size_t>(s)] : 0.0;
          EXPECT_NEAR(Run_Arrays.RJAC(q, s), want, 1e-4 * (1 + std::fabs(want))) << q << "," << s;
        }
      }
      EXPECT_NEAR(LR, lr, 1e-4 * lr + 1e-6);
    }
  }
}

TEST(LinearRestraints, NoneAndNonPositiveSigma) {
  set_run(2, {1.0f, 2.0f});
  LR = 7.0f;
  Job.Options.Linear_Restraints.clear();
  Job.Options.NLI = 0;
  Apply_Linear_Restraints(1.0f);
  EXPECT_EQ(LR, 0.0f);
  EXPECT_EQ(Run_Arrays.RJAC(1, 1), 0.0);
  std::vector<std::string> shown;
  Message_Unit = 6;
  Message_Sink = [&](std::string_view l) { shown.emplace_back(l); };
  for (float sigma : {0.0f, -1.0f}) {
    Job.Options.Linear_Restraints = {restraint(1.0f, sigma, {{1.0f, 1}})};
    Job.Options.NLI = 1;
    Apply_Linear_Restraints(1.0f);
    EXPECT_EQ(LR, 0.0f);
    EXPECT_EQ(Run_Arrays.RJAC(1, 1), 0.0);
    EXPECT_EQ(Run_Arrays.Param.VX(1), 0.0);
    EXPECT_FLOAT_EQ(Job.Options.Linear_Restraints[0].Calc, 1.0f);
  }
  Message_Sink = nullptr;
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], " => Linear restraint 1 has no positive sigma: not applied!");
}

// All atoms of one restraint together: with x of atom 1 and x of atom 2 on
// one parameter, the diagonal receives (m1 g1 + m2 g2)^2, the products
// between the two atoms' parameters included.
// One block per atom: the outer product of each atom's own terms, none
// between two atoms.  An atom and its own image on one parameter (g 0.8
// and -0.5) give 0.8^2 + 0.5^2 = 0.89, not (0.8 - 0.5)^2.
TEST(RestraintObservation, OneBlockPerAtom) {
  const std::vector<Restraint_Term> terms = {
      {1, 1.0f, 0.8f}, {2, 1.0f, -0.3f}, {3, 0.5f, 0.4f},   // atom 1: x, y, z
      {1, -1.0f, 0.5f}, {4, 1.0f, 0.2f}, {0, 1.0f, 9.0f},   // atom 2: x tied to atom 1's x, y, z fixed
      {7, 1.0f, 1.0f}};                                     // beyond N_Refined
  korv::Array2<double> rjac(6, 6);
  korv::Array1<double> vx(6);
  const float w = 2.5f, delta = 0.12f;
  Add_Restraint_Observation(terms, w, delta, 5, rjac, vx);
  // by hand: the gradient of the restrained value per parameter
  const double G[6] = {0, 0.8 - 0.5, -0.3, 0.5 * 0.4, 0.2, 0};
  for (int q = 1; q <= 5; ++q) EXPECT_NEAR(vx(q), w * delta * G[q], 1e-7) << q;
  // atom 1's block (1, 2, 3) and atom 2's (1, 4), on and above the diagonal
  const double want[6][6] = {{0, 0, 0, 0, 0, 0},
                             {0, 0.64 + 0.25, 0.8 * -0.3, 0.8 * 0.2, -0.5 * 0.2, 0},
                             {0, 0, 0.09, -0.3 * 0.2, 0, 0},
                             {0, 0, 0, 0.04, 0, 0},
                             {0, 0, 0, 0, 0.04, 0},
                             {0, 0, 0, 0, 0, 0}};
  for (int q = 1; q <= 5; ++q)
    for (int r = 1; r <= 5; ++r) EXPECT_NEAR(rjac(q, r), w * want[q][r], 1e-6) << q << "," << r;
}

// Cartesian coordinates of fractional ones (a along x, b in the x-y plane).
std::array<double, 3> cartesian(const Restraint_Cell& c, const korv::Vec3f& x) {
  const double ca = std::cos(c.alpha * Deg), cb = std::cos(c.beta * Deg), cg = std::cos(c.gamma * Deg),
               sg = std::sin(c.gamma * Deg);
  const double cy = (ca - cb * cg) / sg, cz = std::sqrt(1 - cb * cb - cy * cy);
  return {c.a * x(1) + c.b * cg * x(2) + c.c * cb * x(3), c.b * sg * x(2) + c.c * cy * x(3), c.c * cz * x(3)};
}

korv::Vec3f apply(const korv::Mat3f& R, int s, const korv::Vec3f& x, const korv::Vec3f& t) {
  korv::Vec3f p;
  for (int i = 1; i <= 3; ++i) p(i) = s * (R(i, 1) * x(1) + R(i, 2) * x(2) + R(i, 3) * x(3)) + t(i);
  return p;
}

double cart_distance(const Restraint_Cell& c, const korv::Vec3f& a, const korv::Vec3f& b) {
  const auto p = cartesian(c, a), q = cartesian(c, b);
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

double cart_angle(const Restraint_Cell& c, const korv::Vec3f& a, const korv::Vec3f& o, const korv::Vec3f& b) {
  const auto p = cartesian(c, a), q = cartesian(c, o), r = cartesian(c, b);
  double u[3], v[3], uv = 0, uu = 0, vv = 0;
  for (int i = 0; i < 3; ++i) {
    u[i] = p[static_cast<size_t>(i)] - q[static_cast<size_t>(i)];
    v[i] = r[static_cast<size_t>(i)] - q[static_cast<size_t>(i)];
    uv += u[i] * v[i];
    uu += u[i] * u[i];
    vv += v[i] * v[i];
  }
  return std::acos(uv / std::sqrt(uu * vv)) / Deg;
}

// Central difference of f along coordinate j of x.
double numeric(const std::function<double(const korv::Vec3f&)>& f, korv::Vec3f x, int j) {
  const float h = 1.0e-3f;
  korv::Vec3f p = x, m = x;
  p(j) += h;
  m(j) -= h;
  return (f(p) - f(m)) / (static_cast<double>(p(j)) - m(j));
}

TEST(RestrainedDistance, MetricImagesAndDerivatives) {
  struct Row {
    Restraint_Cell cell;
    int code;
    korv::Vec3f x1, x2, t2;
  };
  const std::vector<Row> rows = {
      {{5, 5, 5, 90, 90, 90}, 1, {{0.1f, 0.2f, 0.3f}}, {{0.4f, 0.2f, 0.3f}}, {{0, 0, 0}}},
      {{5.1f, 6.3f, 7.2f, 80, 105, 95}, 1, {{0.1f, 0.2f, 0.3f}}, {{0.25f, 0.1f, 0.45f}}, {{0, 0, 0}}},
      {{5.1f, 6.3f, 7.2f, 80, 105, 95}, -1, {{0.1f, 0.2f, 0.3f}}, {{-0.75f, 0.1f, -0.15f}}, {{1, 0, 0}}},
      {{4.0f, 4.0f, 6.5f, 90, 90, 120}, 26, {{0.3f, 0.1f, 0.2f}}, {{0.15f, 0.3f, 0.05f}}, {{0, 1, 0}}},
      {{5.0f, 6.0f, 7.0f, 90, 110, 90}, 5, {{0.4f, 0.3f, 0.2f}}, {{0.1f, 0.35f, 0.5f}}, {{0, 0, 0.5f}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    korv::Mat3f R;
    int s = 0;
    ASSERT_TRUE(Restraint_Rotation(r.code, R, s));
    float D = 0;
    korv::Vec3f d1, d2;
    ASSERT_TRUE(Restrained_Distance(r.x1, r.x2, R, s, r.t2, r.cell, D, d1, d2));
    EXPECT_NEAR(D, cart_distance(r.cell, r.x1, apply(R, s, r.x2, r.t2)), 2e-5 * D);
    for (int j = 1; j <= 3; ++j) {
      auto f1 = [&](const korv::Vec3f& x) { return cart_distance(r.cell, x, apply(R, s, r.x2, r.t2)); };
      auto f2 = [&](const korv::Vec3f& x) { return cart_distance(r.cell, r.x1, apply(R, s, x, r.t2)); };
      EXPECT_NEAR(d1(j), numeric(f1, r.x1, j), 2e-3 * (1 + std::fabs(d1(j)))) << j;
      EXPECT_NEAR(d2(j), numeric(f2, r.x2, j), 2e-3 * (1 + std::fabs(d2(j)))) << j;
    }
  }
  // 1.5 A along a of an orthogonal cell: derivative a/D * (a dx) / a = a for x1.
  korv::Mat3f R;
  int s;
  Restraint_Rotation(1, R, s);
  float D;
  korv::Vec3f d1, d2;
  ASSERT_TRUE(Restrained_Distance({{0.5f, 0, 0}}, {{0.2f, 0, 0}}, R, s, {{0, 0, 0}}, {5, 6, 7, 90, 90, 90}, D, d1, d2));
  EXPECT_NEAR(D, 1.5f, 1e-6);
  EXPECT_NEAR(d1(1), 5.0f, 1e-5);
  EXPECT_NEAR(d2(1), -5.0f, 1e-5);
  // Coincident atoms have no direction: refused.
  EXPECT_FALSE(Restrained_Distance({{0.2f, 0.3f, 0}}, {{0.2f, 0.3f, 0}}, R, s, {{0, 0, 0}}, {5, 6, 7, 90, 90, 90}, D, d1, d2));
}

TEST(RestrainedAngle, MetricDerivativesRightAngleAndCollinear) {
  const Restraint_Cell tric{5.1f, 6.3f, 7.2f, 80, 105, 95};
  korv::Mat3f R2, R3;
  int s2, s3;
  ASSERT_TRUE(Restraint_Rotation(-1, R2, s2));
  ASSERT_TRUE(Restraint_Rotation(2, R3, s3));
  const korv::Vec3f x1{{0.1f, 0.2f, 0.3f}}, x2{{-0.3f, -0.1f, -0.35f}}, x3{{-0.2f, -0.5f, 0.4f}};
  const korv::Vec3f t2{{0, 0, 0}}, t3{{0.5f, 0.5f, 0}};
  float th;
  korv::Vec3f d1, d2, d3;
  ASSERT_TRUE(Restrained_Angle(x1, x2, x3, R2, s2, t2, R3, s3, t3, tric, th, d1, d2, d3));
  auto angle = [&](const korv::Vec3f& a, const korv::Vec3f& b, const korv::Vec3f& c) {
    return cart_angle(tric, a, apply(R2, s2, b, t2), apply(R3, s3, c, t3));
  };
  EXPECT_NEAR(th, angle(x1, x2, x3), 1e-3);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_NEAR(d1(j), numeric([&](const korv::Vec3f& x) { return angle(x, x2, x3); }, x1, j), 2e-3 * (1 + std::fabs(d1(j))));
    EXPECT_NEAR(d2(j), numeric([&](const korv::Vec3f& x) { return angle(x1, x, x3); }, x2, j), 2e-3 * (1 + std::fabs(d2(j))));
    EXPECT_NEAR(d3(j), numeric([&](const korv::Vec3f& x) { return angle(x1, x2, x); }, x3, j), 2e-3 * (1 + std::fabs(d3(j))));
  }
  // A right angle at a2 in an orthogonal cell: 90 degrees, and for atom a1
  // the derivative -(180/pi) len_i GV_i / (|U| |V|).
  korv::Mat3f I;
  int s;
  Restraint_Rotation(1, I, s);
  const Restraint_Cell ortho{4, 5, 6, 90, 90, 90};
  ASSERT_TRUE(Restrained_Angle({{0.5f, 0, 0}}, {{0, 0, 0}}, {{0, 0.4f, 0}}, I, s, {{0, 0, 0}}, I, s, {{0, 0, 0}}, ortho, th, d1, d2, d3));
  EXPECT_NEAR(th, 90.0f, 1e-4);
  // U = (2, 0, 0), V = (0, 2, 0): GV = V, so along b only: -(180/pi) 5 * 2 / (2 * 2).
  EXPECT_NEAR(d1(1), 0.0f, 1e-4);
  EXPECT_NEAR(d1(2), -(180.0 / 3.14159265358979) * 5 * 2 / (2 * 2), 1e-3);
  // Collinear and coincident atoms: refused.
  EXPECT_FALSE(Restrained_Angle({{0.5f, 0, 0}}, {{0, 0, 0}}, {{0.25f, 0, 0}}, I, s, {{0, 0, 0}}, I, s, {{0, 0, 0}}, ortho, th, d1, d2, d3));
  EXPECT_FALSE(Restrained_Angle({{0, 0, 0}}, {{0, 0, 0}}, {{0.25f, 0, 0}}, I, s, {{0, 0, 0}}, I, s, {{0, 0, 0}}, ortho, th, d1, d2, d3));
}

// The operators of the codes as International Tables A writes them: 2 is
// -x,-y,z; 5 is z,x,y (Pm-3m); 26 is -y,x-y,z; 36 is x,x-y,-z (P6/mmm).
TEST(RestraintRotation, CodesOfTheTwoTables) {
  struct Row {
    int code;
    korv::Mat3i want;
    int s;
  };
  const std::vector<Row> rows = {
      {2, korv::Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), 1},
      {5, korv::Mat3i::from_rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}), 1},
      {26, korv::Mat3i::from_rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}), 1},
      {36, korv::Mat3i::from_rows({{1, 0, 0}, {1, -1, 0}, {0, 0, -1}}), 1},
      {-1, korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), -1},
  };
  for (const auto& r : rows) {
    korv::Mat3f R;
    int s = 0;
    ASSERT_TRUE(Restraint_Rotation(r.code, R, s)) << r.code;
    EXPECT_EQ(s, r.s);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(R(i, j), static_cast<float>(r.want(i, j))) << r.code;
  }
  korv::Mat3f R;
  int s;
  for (int bad : {0, 37, -40}) EXPECT_FALSE(Restraint_Rotation(bad, R, s)) << bad;
}

using namespace refine;

// A job of one phase (orthogonal cell 5 x 6 x 7 unless changed) with n atoms;
// atom slot k refined as parameter q with multiplier m, as the decoded
// codewords of a run hold them (the number in Numbers, the multiplier in Codes).
void one_phase_job(int natoms) {
  Job.Phases = korv::Array1<Refine_Phase_Type>(1);
  Job.Atoms = korv::Array1<Refine_Atom_Type>(natoms);
  auto& ph = Job.Phases(1);
  ph.Nat = natoms;
  ph.Cell.cell_len = korv::Vec3f{{5, 6, 7}};
  ph.Cell.cell_ang = korv::Vec3f{{90, 90, 90}};
}

void refine_slot(int atom, int slot, int q, float m) {
  auto& at = Job.Atoms(atom);
  at.Numbers(slot) = q;
  at.Codes(slot) = m;
}

void set_xyz(int atom, float x, float y, float z) {
  Job.Atoms(atom).Values(Atom_Slot_X) = x;
  Job.Atoms(atom).Values(Atom_Slot_X + 1) = y;
  Job.Atoms(atom).Values(Atom_Slot_X + 2) = z;
}

Distance_Restraint_Type distance(int a1, int a2, int symop, korv::Vec3f t, float target, float sigma) {
  Distance_Restraint_Type r;
  r.Atom_Index = korv::Vec<int, 2>{{a1, a2}};
  r.Symop = symop;
  r.Trans = t;
  r.Dobs = target;
  r.Sigma = sigma;
  return r;
}

TEST(DistanceAngleRestraints, DistanceAlongAOfAnOrthogonalCell) {
  one_phase_job(2);
  set_xyz(1, 0.5f, 0.1f, 0.2f);
  set_xyz(2, 0.2f, 0.1f, 0.2f);  // 0.3 a = 1.5 A
  refine_slot(1, Atom_Slot_X, 1, 1.0f);
  refine_slot(2, Atom_Slot_X, 2, 0.5f);
  Job.Phases(1).Dis = 1;
  Job.Phases(1).Distances = {distance(1, 2, 1, {{0, 0, 0}}, 1.5f, 0.01f)};
  set_run(2, {});
  const float chi2 = 2.0f;
  Apply_Distance_Angle_Restraints(chi2);
  const double w = chi2 / (0.01 * 0.01);
  EXPECT_NEAR(Job.Phases(1).Distances[0].Dcalc, 1.5f, 1e-5);
  EXPECT_NEAR(Run_Arrays.Param.VX(1), 0.0, 1e-3);
  EXPECT_NEAR(Run_Arrays.RJAC(1, 1), w * 5.0 * 5.0, 1e-3 * w * 25);
  // d/dx1 = a, d/dx2 = -a, multipliers 1 and 0.5: each atom its own block,
  // no product between the two atoms.
  EXPECT_EQ(Run_Arrays.RJAC(1, 2), 0.0);
  EXPECT_NEAR(Run_Arrays.RJAC(2, 2), w * 2.5 * 2.5, 1e-3 * w * 6.25);
  EXPECT_EQ(Run_Arrays.RJAC(2, 1), 0.0);
  EXPECT_EQ(Restraint_Stats(1, 1).N, 1);
  EXPECT_NEAR(Restraint_Stats(1, 1).RMS, 0.0f, 1e-5);
}

// Two phases of two atoms each: the restraints hold atom numbers over all
// phases, so phase 2's restraint names atoms 3 and 4; its distance is worked
// in phase 2's own cell (4 x 4 x 4: 0.25 b = 1 A) and its statistics kept
// under phase 2.
TEST(DistanceAngleRestraints, NumbersOverAllPhases) {
  Job.Phases = korv::Array1<Refine_Phase_Type>(2);
  Job.Atoms = korv::Array1<Refine_Atom_Type>(4);
  for (int k = 1; k <= 2; ++k) {
    Job.Phases(k).Nat = 2;
    Job.Phases(k).Cell.cell_len = k == 1 ? korv::Vec3f{{5, 6, 7}} : korv::Vec3f{{4, 4, 4}};
    Job.Phases(k).Cell.cell_ang = korv::Vec3f{{90, 90, 90}};
    Job.Phases(k).Dis = 1;
  }
  set_xyz(1, 0.5f, 0.1f, 0.2f);
  set_xyz(2, 0.2f, 0.1f, 0.2f);  // 0.3 a = 1.5 A
  set_xyz(3, 0.1f, 0.5f, 0.1f);
  set_xyz(4, 0.1f, 0.25f, 0.1f);
  refine_slot(3, Atom_Slot_X + 1, 1, 1.0f);
  Job.Phases(1).Distances = {distance(1, 2, 1, {{0, 0, 0}}, 1.5f, 0.1f)};
  Job.Phases(2).Distances = {distance(3, 4, 1, {{0, 0, 0}}, 1.2f, 0.1f)};
  set_run(1, {});
  std::vector<std::string> shown;
  Message_Unit = 6;
  Message_Sink = [&](std::string_view l) { shown.emplace_back(l); };
  Apply_Distance_Angle_Restraints(1.0f);
  Message_Sink = nullptr;
  EXPECT_TRUE(shown.empty()) << shown.front();
  EXPECT_NEAR(Job.Phases(1).Distances[0].Dcalc, 1.5f, 1e-5);
  EXPECT_NEAR(Job.Phases(2).Distances[0].Dcalc, 1.0f, 1e-5);
  // y of atom 3: dD/dy = b = 4, weight 1/0.01, difference 0.2.
  EXPECT_NEAR(Run_Arrays.Param.VX(1), 100.0 * 0.2 * 4.0, 1e-3);
  EXPECT_NEAR(Run_Arrays.RJAC(1, 1), 100.0 * 16.0, 1e-2);
  EXPECT_EQ(Restraint_Stats(1, 1).N, 1);
  EXPECT_EQ(Restraint_Stats(1, 2).N, 1);
  EXPECT_NEAR(Restraint_Stats(1, 2).RMS, 0.2f, 1e-5);
}

// Code -1 with translation (1, 0, 0): the image -x2 + (1, 0, 0); an atom
// restrained to its own image adds two one-atom blocks on its parameter
// (the sum of both derivatives goes to the vector); x and y on one
// parameter receive (m_x g_x + m_y g_y)^2 within a block.
TEST(DistanceAngleRestraints, ImagesAndSharedParameters) {
  one_phase_job(2);
  set_xyz(1, 0.3f, 0.2f, 0.1f);
  set_xyz(2, 0.6f, -0.1f, 0.0f);  // image (0.4, 0.1, 0): delta = (-0.1 a, 0.1 b, 0.1 c)
  Job.Phases(1).Dis = 2;
  Job.Phases(1).Distances = {distance(1, 2, -1, {{1, 0, 0}}, 1.0f, 0.1f), distance(1, 1, -1, {{1, 0, 0}}, 2.0f, 0.1f)};
  refine_slot(1, Atom_Slot_X, 1, 1.0f);
  refine_slot(1, Atom_Slot_X + 1, 1, 1.0f);
  set_run(1, {});
  Apply_Distance_Angle_Restraints(1.0f);
  const double D1 = std::sqrt(0.25 + 0.36 + 0.49);
  EXPECT_NEAR(Job.Phases(1).Distances[0].Dcalc, D1, 1e-5);
  // Own image -x1 + (1,0,0) = (0.7, -0.2, -0.1): delta = (-0.4 a, 0.4 b, 0.2 c).
  const double dx = -2.0, dy = 2.4, dz = 1.4, D2 = std::sqrt(dx * dx + dy * dy + dz * dz);
  EXPECT_NEAR(Job.Phases(1).Distances[1].Dcalc, D2, 1e-5);
  // First: g_x = a dx/D, g_y = b dy/D (atom 1 only refined).  Second: atom 1
  // and its image move together: g = 2 (a dx/D, b dy/D) in the vector, the
  // two blocks of h = (a dx/D + b dy/D) each in the matrix: 2 h^2.
  const double g1 = (5 * -0.5 + 6 * 0.6) / D1;
  const double h2 = 5 * dx / D2 + 6 * dy / D2, g2 = 2 * h2;
  const double w = 1.0 / 0.01;
  EXPECT_NEAR(Run_Arrays.RJAC(1, 1), w * (g1 * g1 + 2 * h2 * h2), 1e-3 * w * (g1 * g1 + 2 * h2 * h2));
  EXPECT_NEAR(Run_Arrays.Param.VX(1), w * ((1.0 - D1) * g1 + (2.0 - D2) * g2), 1e-3 * w);
}

TEST(DistanceAngleRestraints, RefusedRestraintsAndMoments) {
  one_phase_job(3);
  set_xyz(1, 0.1f, 0.1f, 0.1f);
  set_xyz(2, 0.1f, 0.1f, 0.1f);
  set_xyz(3, 0.3f, 0.1f, 0.1f);
  auto& ph = Job.Phases(1);
  ph.Dis = 4;
  ph.Distances = {distance(1, 0, 1, {{0, 0, 0}}, 1, 0.1f), distance(1, 2, 1, {{0, 0, 0}}, 1, 0.1f),
                  distance(1, 3, 0, {{0, 0, 0}}, 1, 0.1f), distance(1, 3, 37, {{0, 0, 0}}, 1, 0.1f)};
  Angle_Restraint_Type ang;
  ang.Atom_Index = korv::Vec<int, 3>{{1, 3, 2}};  // atoms 1 and 2 coincide: no angle
  ang.Symop = korv::Vec<int, 2>{{1, 1}};
  ang.Ang_obs = 90;
  ang.Sigma = 1;
  ph.Ang = 1;
  ph.Angles = {ang};
  // Moments: Jbt -1 restrains M1 alone.
  ph.Jbt = -1;
  ph.Mom = 1;
  Moment_Restraint_Type mom;
  mom.Atom = "Mn1   ";
  mom.Mobs = 3.5f;
  mom.Sigma = 0.5f;
  ph.Moments = {mom};
  Job.Atoms(3).Label = "Mn1   ";
  Job.Atoms(3).N_t = 1;
  Job.Atoms(3).Values(Atom_Slot_M1) = 3.0f;
  Job.Atoms(3).Values(Atom_Slot_M1 + 1) = 4.0f;
  refine_slot(3, Atom_Slot_M1, 1, 1.0f);
  refine_slot(3, Atom_Slot_M1 + 1, 2, 1.0f);
  set_run(2, {});
  std::vector<std::string> shown;
  Message_Unit = 6;
  Message_Sink = [&](std::string_view l) { shown.emplace_back(l); };
  Apply_Distance_Angle_Restraints(1.0f);
  Message_Sink = nullptr;
  const std::vector<std::string> want = {
      " => Warning distance constraint:   1 not applied!", " => Warning distance constraint:   2 not applied!",
      " => Warning distance constraint:   3 not applied!", " => Warning distance constraint:   4 not applied!",
      " => Warning angle constraint:   1 not applied!"};
  EXPECT_EQ(shown, want);
  EXPECT_EQ(Restraint_Stats(1, 1).N, 0);
  EXPECT_EQ(Restraint_Stats(2, 1).N, 0);
  EXPECT_EQ(Restraint_Stats(3, 1).N, 1);
  const double w = 1.0 / 0.25;
  EXPECT_NEAR(Run_Arrays.Param.VX(1), w * 0.5, 1e-6);
  EXPECT_NEAR(Run_Arrays.RJAC(1, 1), w, 1e-6);
  EXPECT_EQ(Run_Arrays.RJAC(2, 2), 0.0);
  EXPECT_NEAR(Restraint_Stats(3, 1).RMS, 0.5f, 1e-6);
  // Jbt 1: the modulus |M| = 5 of (3, 4, 0) in the orthogonal cell.
  ph.Jbt = 1;
  ph.Dis = ph.Ang = 0;
  set_run(2, {});
  Apply_Distance_Angle_Restraints(1.0f);
  EXPECT_NEAR(Run_Arrays.Param.VX(1), w * (3.5 - 5.0) * 0.6, 1e-5);
  EXPECT_NEAR(Run_Arrays.RJAC(1, 2), w * 0.6 * 0.8, 1e-5);
}


}  // namespace refine_lsq_restraints_test
