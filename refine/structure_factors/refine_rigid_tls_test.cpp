#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "korv_crystal_metrics.h"
#include "refine_rigid_groups.h"

namespace refine {
namespace refine_rigid_tls_test {

using korv::Vec3f;

constexpr double PI = 3.14159265358979323846;

TEST(RigidTls, GroupAtomUAgreesWithMmtbx) {
  // U of group atoms captured from mmtbx.tls (testdata/capture_tls_u.py),
  // with the TLS origin at the centre of mass: r = X - centre.
  std::ifstream in(std::string(KORV_TEST_DATA_DIR) + "/tls_u_mmtbx.txt");
  ASSERT_TRUE(in.good());
  int cases = 0, sites = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream head(line);
    int k = 0, n = 0;
    double v[24];
    head >> k;
    for (double& x : v) head >> x;
    head >> n;
    ASSERT_TRUE(head) << line;
    Rigid_Group_Type g;
    for (int i = 1; i <= 6; ++i) {
      g.t_tensor(i) = float(v[i - 1]);
      g.l_tensor(i) = float(v[5 + i]);
    }
    // Rows S11 S12 S13 / S21 S22 S23 / S31 S32 S33 into the group's order.
    const int to[9] = {1, 4, 5, 7, 2, 6, 8, 9, 3};
    for (int i = 0; i < 9; ++i) g.s_tensor(to[i]) = float(v[12 + i]);
    g.centre_of_mass = Vec3f{{float(v[21]), float(v[22]), float(v[23])}};
    ++cases;
    for (int s = 0; s < n; ++s) {
      ASSERT_TRUE(std::getline(in, line));
      std::istringstream row(line);
      double x[3], u[6];
      for (double& e : x) row >> e;
      for (double& e : u) row >> e;
      korv::Vec<float, 6> got{};
      TLS_Atom_U(g, Vec3f{{float(x[0]), float(x[1]), float(x[2])}}, got);
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(got(i + 1), u[i], 2e-7) << "case " << k << " site " << s << " U" << i;
      ++sites;
    }
  }
  EXPECT_EQ(cases, 2);
  EXPECT_EQ(sites, 7);
}

// The libration of a rigid body is referred to its centre of mass: two
// equal atoms 1 A either side of it along x, librating about z (L33 only),
// move by the same amount along y, U22 = L33 * 1^2, and an atom on the
// centre keeps U = T.  Referring them to the point that lies opposite the
// centre across the group origin (origin - centre) would give the first
// two 9 L33 and 25 L33, and the central one 4 L33.
TEST(RigidTls, LibrationIsAboutTheCentreOfMass) {
  Rigid_Group_Type g;
  g.t_tensor(2) = 0.004f;
  g.l_tensor(3) = 0.01f;
  g.centre_of_mass = Vec3f{{2.0f, 0.0f, 0.0f}};
  struct Site {
    float x;
    double u22;
  };
  for (const Site& c : {Site{1.0f, 0.004 + 0.01}, Site{3.0f, 0.004 + 0.01}, Site{2.0f, 0.004}}) {
    korv::Vec<float, 6> u{};
    TLS_Atom_U(g, Vec3f{{c.x, 0.0f, 0.0f}}, u);
    EXPECT_NEAR(u(2), c.u22, 1e-7) << c.x;
    for (int i : {1, 3, 4, 5, 6}) EXPECT_NEAR(u(i), 0.0, 1e-7) << c.x << " " << i;
  }
}

TEST(RigidTls, IsotropicTranslationGivesTheDebyeWallerFactor) {
  // T = u I, L = S = 0: exp(-h'^T beta h') = exp(-8 pi^2 u s^2),
  // s^2 = h^T G* h / 4, in any cell and wherever the atom is.
  struct Cell {
    float a, b, c, al, be, ga;
  } cells[] = {{9.37f, 9.37f, 6.88f, 90, 90, 120}, {7.1f, 9.4f, 6.9f, 90, 104.5f, 90}, {5.1f, 6.2f, 7.3f, 81, 95, 103}};
  const int hkl[][3] = {{1, 0, 0}, {2, -1, 3}, {0, 4, -2}, {3, 3, 1}};
  const float u = 0.0125f;
  Rigid_Group_Type g;
  g.t_tensor = korv::Vec<float, 6>{{u, u, u, 0, 0, 0}};
  for (const Cell& c : cells) {
    korv::Cell_Type cell;
    korv::set_crystal_cell(Vec3f{{c.a, c.b, c.c}}, Vec3f{{c.al, c.be, c.ga}}, cell);
    korv::Vec<float, 6> uu{}, beta{};
    TLS_Atom_U(g, Vec3f{{1.3f, -0.4f, 2.2f}}, uu);
    TLS_Beta(cell.Orth_Cr_cel, uu, beta);
    for (const auto& h : hkl) {
      double e = 0, s2 = 0;
      const double b[3][3] = {{beta(1), beta(4), beta(5)}, {beta(4), beta(2), beta(6)}, {beta(5), beta(6), beta(3)}};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          e += h[i] * b[i][j] * h[j];
          s2 += h[i] * cell.GR(i + 1, j + 1) * h[j] / 4.0;
        }
      EXPECT_NEAR(std::exp(-e) / std::exp(-8 * PI * PI * u * s2), 1.0, 2e-6) << c.a << " " << h[0] << h[1] << h[2];
    }
  }
}

TEST(RigidTls, ExponentDerivativesAgainstCentralDifferences) {
  // E = -h'^T beta h' with beta from T, L, S; every slot but S22, which
  // follows S11 and S33.
  korv::Cell_Type cell;
  korv::set_crystal_cell(Vec3f{{7.1f, 9.4f, 6.9f}}, Vec3f{{90, 104.5f, 90}}, cell);
  const float slots[21] = {0.012f, 0.015f, 0.01f,  0.002f,  -0.001f, 0.0005f, 0.002f,
                           0.0015f, 0.003f, 0.0004f, -0.0002f, 0.0003f, 0.001f,  0.0f,
                           -0.0015f, 0.002f, 0.0f,   0.0012f, 0.0005f, -0.0008f, 0.0009f};
  const Vec3f x{{0.9f, -1.2f, 0.7f}};
  const Vec3f hp{{2.0f, -3.0f, 1.0f}};
  auto exponent = [&](const double* p) {
    Rigid_Group_Type g;
    for (int i = 1; i <= 6; ++i) {
      g.t_tensor(i) = float(p[i - 1]);
      g.l_tensor(i) = float(p[5 + i]);
    }
    for (int i = 1; i <= 9; ++i) g.s_tensor(i) = float(p[11 + i]);
    g.s_tensor(2) = -(g.s_tensor(1) + g.s_tensor(3));
    korv::Vec<float, 6> u{}, b{};
    TLS_Atom_U(g, x, u);
    TLS_Beta(cell.Orth_Cr_cel, u, b);
    const double bb[3][3] = {{b(1), b(4), b(5)}, {b(4), b(2), b(6)}, {b(5), b(6), b(3)}};
    double e = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) e += hp(i + 1) * bb[i][j] * hp(j + 1);
    return -e;
  };
  korv::Vec<float, 21> d{};
  TLS_Exponent_Derivatives(hp, cell.Orth_Cr_cel, x(1), x(2), x(3), d);
  for (int k = 0; k < 21; ++k) {
    double p[21], m[21];
    const double h = k >= 6 && k < 12 ? 2e-4 : 1e-3;
    for (int i = 0; i < 21; ++i) p[i] = m[i] = slots[i];
    p[k] += h;
    m[k] -= h;
    const double num = (exponent(p) - exponent(m)) / (2 * h);
    EXPECT_NEAR(d(k + 1), num, 2e-3 * std::max(1.0, std::fabs(num))) << "slot " << k + 1;
  }
  EXPECT_EQ(d(14), 0.0f);
}

TEST(RigidTls, PositionDerivativesMatchTheGroupAtomDerivatives) {
  // dX/dChi equals dX/dphi; all six against central differences of
  // r R(Th, Ph, Ch) u(th, ph).
  const double p0[6] = {0.7, -0.4, 1.9, 1.45, 1.1, 0.6};  // Th, Ph, Ch, r, th, ph
  auto pos = [](const double* p) {
    Rigid_Group_Type g;
    g.theta = float(p[0]);
    g.phi = float(p[1]);
    g.chi = float(p[2]);
    Set_Group_Rotation(g);
    const double u[3] = {std::sin(p[4]) * std::cos(p[5]), std::sin(p[4]) * std::sin(p[5]), std::cos(p[4])};
    std::array<double, 3> x{};
    for (int i = 0; i < 3; ++i)
      x[size_t(i)] = p[3] * (g.rotation(i + 1, 1) * u[0] + g.rotation(i + 1, 2) * u[1] + g.rotation(i + 1, 3) * u[2]);
    return x;
  };
  korv::Vec<Vec3f, 6> d{};
  Rigid_Body_Position_Derivatives(float(p0[0]), float(p0[1]), float(p0[2]), float(p0[3]), float(p0[4]), float(p0[5]), d);
  for (int k = 0; k < 6; ++k) {
    double p[6], m[6];
    for (int i = 0; i < 6; ++i) p[i] = m[i] = p0[i];
    p[k] += 1e-3;
    m[k] -= 1e-3;
    const auto a = pos(p), b = pos(m);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d(k + 1)(i + 1), (a[size_t(i)] - b[size_t(i)]) / 2e-3, 2e-3) << k << i;
  }
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(d(3)(i), d(6)(i));
}

}  // namespace refine_rigid_tls_test

}  // namespace refine
