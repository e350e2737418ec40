// Cell and standard deviations from the reciprocal metric: the reciprocal
// cell of International Tables (Vol. B, 1.1.3) gives the coefficients; the
// cell back and its sigmas against sqrt(diag(J V J^T)) with J by central
// differences through the same reciprocal-cell formulas.
#include "refine_lsq_cell.h"
#include "korv_test_shell.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace refine_lsq_cell_test {

using namespace refine;

constexpr double Deg = 3.14159265358979323846 / 180.0;
using Six = std::array<double, 6>;

// The reciprocal of a cell (a, b, c, alpha, beta, gamma): the same formulas
// turn a reciprocal cell back into its direct cell.
Six reciprocal(const Six& c) {
  const double ca = std::cos(c[3] * Deg), cb = std::cos(c[4] * Deg), cg = std::cos(c[5] * Deg);
  const double sa = std::sin(c[3] * Deg), sb = std::sin(c[4] * Deg), sg = std::sin(c[5] * Deg);
  const double v = c[0] * c[1] * c[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  return {c[1] * c[2] * sa / v,
          c[0] * c[2] * sb / v,
          c[0] * c[1] * sg / v,
          std::acos((cb * cg - ca) / (sb * sg)) / Deg,
          std::acos((ca * cg - cb) / (sa * sg)) / Deg,
          std::acos((ca * cb - cg) / (sa * sb)) / Deg};
}

// A..F of a direct cell.
Six metric(const Six& cell) {
  const Six r = reciprocal(cell);
  return {r[0] * r[0], r[1] * r[1], r[2] * r[2], 2 * r[1] * r[2] * std::cos(r[3] * Deg),
          2 * r[0] * r[2] * std::cos(r[4] * Deg), 2 * r[0] * r[1] * std::cos(r[5] * Deg)};
}

// The direct cell of A..F.
Six cell_of(const Six& p) {
  const double as = std::sqrt(p[0]), bs = std::sqrt(p[1]), cs = std::sqrt(p[2]);
  const Six r = {as, bs, cs, std::acos(p[3] / (2 * bs * cs)) / Deg, std::acos(p[4] / (2 * as * cs)) / Deg,
                 std::acos(p[5] / (2 * as * bs)) / Deg};
  return reciprocal(r);
}

TEST(CellFromMetric, CellsAndPropagatedSigmas) {
  const std::vector<Six> cells = {
      {5.1, 6.3, 7.2, 80, 105, 95},   // triclinic
      {9.1, 5.4, 7.7, 90, 103.5, 90}, // monoclinic
      {4.0, 4.0, 6.5, 90, 90, 120},   // hexagonal
      {5.5, 5.6, 7.8, 90, 90, 90},    // orthorhombic
  };
  for (const auto& cell : cells) {
    SCOPED_TRACE(cell[4]);
    const Six m = metric(cell);
    // A covariance with correlations: V = s s^T-scaled plus a diagonal.
    korv::Array2<double> V(6, 6);
    for (int k = 1; k <= 6; ++k)
      for (int l = 1; l <= 6; ++l)
        V(k, l) = 1e-10 * std::fabs(m[static_cast<size_t>(k - 1)] * m[static_cast<size_t>(l - 1)]) * (k == l ? 2.0 : 0.3) +
                  (k == l ? 1e-12 : 0.0);
    const korv::Array2<double> V0 = V;
    korv::Array1<float> P(6);
    for (int k = 1; k <= 6; ++k) P(k) = static_cast<float>(m[static_cast<size_t>(k - 1)]);
    const float f = 2.5f;
    ASSERT_TRUE(Cell_From_Metric_Covariance(V, P, f));
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(P(k), cell[static_cast<size_t>(k - 1)], 2e-4 * cell[static_cast<size_t>(k - 1)]) << k;
    // J by central differences.
    double J[6][6];
    for (int l = 0; l < 6; ++l) {
      Six up = m, dn = m;
      const double h = 1e-6 * (std::fabs(m[static_cast<size_t>(l)]) + 1e-4);
      up[static_cast<size_t>(l)] += h;
      dn[static_cast<size_t>(l)] -= h;
      const Six cu = cell_of(up), cd = cell_of(dn);
      for (int k = 0; k < 6; ++k) J[k][l] = (cu[static_cast<size_t>(k)] - cd[static_cast<size_t>(k)]) / (2 * h);
    }
    for (int k = 0; k < 6; ++k) {
      if (k >= 3 && std::fabs(cell[static_cast<size_t>(k)] - 90.0) < 1e-9) {
        EXPECT_EQ(V(k + 1, k + 1), 0.0);  // right angles: sigma 0
        continue;
      }
      double s = 0;
      for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) s += J[k][a] * V0(a + 1, b + 1) * J[k][b];
      const double want = std::sqrt(f * s);
      EXPECT_NEAR(V(k + 1, k + 1), want, 2e-3 * want) << k;
    }
  }
}

TEST(CellFromMetric, NotAMetricIsRefused) {
  korv::Array2<double> V(6, 6);
  korv::Array1<float> P{1.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_FALSE(Cell_From_Metric_Covariance(V, P, 1.0f));
  EXPECT_EQ(P(3), -1.0f);
}

// The coefficients A..F from gemmi's reciprocal cell (an independent
// implementation of the same geometry) turn back into the direct cell.
TEST(CellFromMetric, CellsAgainstGemmi) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("korv_cell_gemmi_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string script = (dir / "oracle.py").string(), out = (dir / "oracle.out").string();
  const std::vector<Six> cells = {
      {5.1, 6.2, 7.3, 81, 97, 112}, {9.1, 5.4, 7.7, 90, 103.5, 90}, {4.0, 4.0, 6.5, 90, 90, 120}, {3.9, 3.9, 3.9, 60, 60, 60}};
  {
    std::ofstream py(script);
    py << "import math, sys\ntry:\n    import gemmi\nexcept ImportError:\n    sys.exit(77)\n";
    for (const auto& c : cells) {
      py << "r = gemmi.UnitCell(" << c[0] << ", " << c[1] << ", " << c[2] << ", " << c[3] << ", " << c[4] << ", "
         << c[5] << ").reciprocal()\n";
      py << "print('%.12g %.12g %.12g %.12g %.12g %.12g' % (r.a**2, r.b**2, r.c**2, "
            "2*r.b*r.c*math.cos(math.radians(r.alpha)), 2*r.a*r.c*math.cos(math.radians(r.beta)), "
            "2*r.a*r.b*math.cos(math.radians(r.gamma))))\n";
    }
  }
  const int rc = std::system(("/usr/bin/python3 " + korv::test::shell_quoted(script) + " > " + korv::test::shell_quoted(out) + " 2>&1").c_str());
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127) {
    fs::remove_all(dir);
    GTEST_SKIP() << "python3 gemmi not present";
  }
  std::ifstream in(out);
  for (const auto& cell : cells) {
    SCOPED_TRACE(cell[5]);
    korv::Array1<float> P(6, 0.0f);
    for (int k = 1; k <= 6; ++k) {
      double x = 0;
      ASSERT_TRUE(static_cast<bool>(in >> x));
      P(k) = static_cast<float>(x);
    }
    korv::Array2<double> V(6, 6);
    ASSERT_TRUE(Cell_From_Metric_Covariance(V, P, 1.0f));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(P(k + 1), cell[static_cast<size_t>(k)], 2e-5 * cell[static_cast<size_t>(k)]);
    for (int k = 3; k < 6; ++k) EXPECT_NEAR(P(k + 1), cell[static_cast<size_t>(k)], 2e-3);
  }
  fs::remove_all(dir);
}


}  // namespace refine_lsq_cell_test
