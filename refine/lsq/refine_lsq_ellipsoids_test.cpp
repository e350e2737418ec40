// Thermal ellipsoids from betas: U_ii = beta_ii a_i^2 / (2 pi^2) in an
// orthogonal cell (International Tables C, 8.7.5), Uequiv the trace / 3,
// Bequiv = 8 pi^2 Uequiv, and the listing block from its layout.
#include "refine_lsq_ellipsoids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "korv_crystal_metrics.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace refine_lsq_ellipsoids_test {

using namespace refine;

constexpr double Pi = 3.141592653589793;

// beta_ii x 1e4 for U_ii along a cell edge of length a.
float beta4(double U, double a) { return static_cast<float>(2 * Pi * Pi * U / (a * a) * 1e4); }

// EXPECT_TRUE rather than ASSERT_TRUE, because the fatal form of GoogleTest needs a function that
// returns void.
Job_Model_Type job_with_cell(float a, float b, float c) {
  Job_Model_Type job;
  EXPECT_TRUE(Create_Job_Model(job, 1, 1, 0));
  korv::set_crystal_cell(korv::Vec3f{{a, b, c}}, korv::Vec3f{{90, 90, 90}}, job.Phases(1).Cell, 'A');
  return job;
}

// With right angles and no mixed betas U is diagonal, so the eigenvalues must be the very U values
// that beta4 started from. For U = 0.01 and a = 5, beta4 gives 78.957; the code divides by 2 pi^2
// to get 4, multiplies by 25 to get 100, and the final 1e-4 restores 0.01.
TEST(ThermalEllipsoid, PrincipalDisplacementsOfOrthogonalCells) {
  struct Row {
    const char* what;
    float a, b, c;
    double U11, U22, U33;
    bool positive;
  };
  // The rows sit on both sides of the sign test: an eigenvalue of 0 still counts as positive,
  // -0.002 does not. The unequal edges 4, 5, 6 would expose a mix-up of axes that the cubic row
  // cannot show.
  const std::vector<Row> rows = {
      {"isotropic, cubic", 5, 5, 5, 0.01, 0.01, 0.01, true},
      {"orthorhombic", 4, 5, 6, 0.01, 0.02, 0.005, true},
      {"one zero axis", 4, 5, 6, 0.01, 0.02, 0.0, true},
      {"one negative axis", 4, 5, 6, 0.01, 0.02, -0.002, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto job = job_with_cell(r.a, r.b, r.c);
    const korv::Vec<float, 6> betas{{beta4(r.U11, r.a), beta4(r.U22, r.b), beta4(r.U33, r.c), 0, 0, 0}};
    const auto out = korv::test::unit_lines(41, [&] { Write_Thermal_Ellipsoid(1, betas, job, 41); });
    // The results are global, so they are checked before the next row calls the function again.
    const auto& T = Thermal_Ellipsoid;
    // the diagonalization keeps the order of the diagonal
    EXPECT_NEAR(T.lambda(1), r.U11, 1e-7);
    EXPECT_NEAR(T.lambda(2), r.U22, 1e-7);
    EXPECT_NEAR(T.lambda(3), r.U33, 1e-7);
    // The mean includes a negative eigenvalue: the last row expects (0.01 + 0.02 - 0.002) / 3 =
    // 0.009333.
    const double ueq = (r.U11 + r.U22 + r.U33) / 3;
    EXPECT_NEAR(T.U_equiv, ueq, 1e-7);
    EXPECT_NEAR(T.B_equiv, 8 * Pi * Pi * ueq, 1e-5);
    EXPECT_EQ(T.positive, r.positive);
    // This heading is written after the early return for a negative eigenvalue, so its presence
    // shows which way the call went.
    const bool has_rms = std::find(out.begin(), out.end(), "     R.M.S. in ANGSTROMS ------       Angles with A, B, C") != out.end();
    EXPECT_EQ(has_rms, r.positive);
    if (!r.positive) {
      // The message is written once per negative eigenvalue, and this row has one.
      EXPECT_EQ(std::count(out.begin(), out.end(), "   -> Matrix U non-positive definite! "), 1);
      // The angles are not computed for such a matrix, so there is nothing further to compare.
      continue;
    }
    EXPECT_NEAR(T.rms(2), std::sqrt(r.U22), 1e-6);
    // distinct eigenvalues: the principal axes are the cell axes (the
    // isotropic case has no preferred axes)
    if (r.U11 != r.U22) {
      // An angle of 0 also fixes the sign of the eigenvector: the opposite vector describes the
      // same axis but would give 180 degrees.
      EXPECT_NEAR(T.angles(1, 1), 0.0f, 1e-3f);   // axis 1 along a
      EXPECT_NEAR(T.angles(2, 1), 90.0f, 1e-3f);
      EXPECT_NEAR(T.angles(3, 3), 0.0f, 1e-3f);
    }
  }
}

// The block of an atom with U11, U22, U33 = 0.01, 0.02, 0.005 A^2 in a cell
// 4 x 5 x 6 A: Uequiv 0.011667, Bequiv 8 pi^2 Uequiv = 0.92116, r.m.s.
// 0.1, 0.141421, 0.070711 along a, b, c.
TEST(ThermalEllipsoid, ListingBlock) {
  auto job = job_with_cell(4, 5, 6);
  const korv::Vec<float, 6> betas{{beta4(0.01, 4), beta4(0.02, 5), beta4(0.005, 6), 0, 0, 0}};
  const auto out = korv::test::unit_lines(41, [&] { Write_Thermal_Ellipsoid(1, betas, job, 41); });
  const std::string arrow = "          ----";
  // The empty lines come from the slashes in the formats: a leading one before the heading and
  // before Uequiv, a trailing one after Bequiv. The last line holds one blank, not an empty
  // string.
  const std::vector<std::string> want = {
      "",
      "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)",
      "        0.01000" + arrow + "    1.00000    0.00000    0.00000",
      "        0.02000" + arrow + "    0.00000    1.00000    0.00000",
      "        0.00500" + arrow + "    0.00000    0.00000    1.00000",
      "",
      "    Isotropic temperature factor Uequiv(A**2):   0.0117",
      "    Isotropic temperature factor Bequiv(A**2):   0.9212",
      "",
      "     R.M.S. in ANGSTROMS ------       Angles with A, B, C",
      "        0.10000" + arrow + "      0.000     90.000     90.000",
      "        0.14142" + arrow + "     90.000      0.000     90.000",
      "        0.07071" + arrow + "     90.000     90.000      0.000",
      " ",
  };
  EXPECT_EQ(out, want);
}

// Oblique cells against cctbx's adptbx (an independent implementation):
// the principal mean-square displacements and Uequiv of the same betas.
TEST(ThermalEllipsoid, ObliqueCellsAgainstCctbx) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  const fs::path dir = fs::temp_directory_path() / ("korv_ellipsoid_cctbx_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string script = (dir / "oracle.py").string(), out = (dir / "oracle.out").string();
  // The cell is a, b, c, alpha, beta, gamma; the betas are in the order 11, 22, 33, 12, 13, 23 and
  // without the factor 1e4, as the script takes them.
  struct Case {
    float cell[6];
    float beta[6];
  } cases[] = {
      {{5.1f, 6.2f, 7.3f, 81, 97, 112}, {0.004f, 0.003f, 0.002f, 0.0005f, -0.0003f, 0.0002f}},
      {{9.1f, 5.4f, 7.7f, 90, 103.5f, 90}, {0.003f, 0.008f, 0.004f, 0.0f, 0.0009f, 0.0f}},
  };
  {
    // The stream lives in its own block, so the script is flushed and closed before python reads
    // it.
    std::ofstream py(script);
    // Exit status 77 sets a missing cctbx apart from a script that fails for another reason.
    py << "import sys\ntry:\n    from cctbx import uctbx, adptbx\nexcept ImportError:\n    sys.exit(77)\n";
    for (const auto& c : cases) {
      py << "uc = uctbx.unit_cell((" << c.cell[0] << "," << c.cell[1] << "," << c.cell[2] << "," << c.cell[3] << ","
         << c.cell[4] << "," << c.cell[5] << "))\n";
      py << "us = adptbx.beta_as_u_star((" << c.beta[0] << "," << c.beta[1] << "," << c.beta[2] << "," << c.beta[3]
         << "," << c.beta[4] << "," << c.beta[5] << "))\n";
      // Two solvers may return the eigenvalues in different orders, so both sides are sorted
      // before they are compared.
      py << "e = sorted(adptbx.eigenvalues(adptbx.u_star_as_u_cart(uc, us)))\n";
      py << "print('%.10g %.10g %.10g %.10g' % (e[0], e[1], e[2], adptbx.u_star_as_u_iso(uc, us)))\n";
    }
  }
  const int rc = std::system(("/usr/bin/python3 " + korv::test::shell_quoted(script) + " > " + korv::test::shell_quoted(out) + " 2>&1").c_str());
  // Status 127 is the shell's answer when the interpreter is not found. Other failures are not
  // skipped: error text goes to the same output file, where the reading of numbers below then
  // fails.
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127) {
    // GTEST_SKIP returns from the test at once, so the directory has to go first.
    fs::remove_all(dir);
    GTEST_SKIP() << "python3 cctbx not present";
  }
  std::ifstream in(out);
  for (const auto& c : cases) {
    // gamma, 112 or 90, tells the two cells apart in a failure message.
    SCOPED_TRACE(c.cell[5]);
    Job_Model_Type job;
    ASSERT_TRUE(Create_Job_Model(job, 1, 1, 0));
    korv::set_crystal_cell(korv::Vec3f{{c.cell[0], c.cell[1], c.cell[2]}}, korv::Vec3f{{c.cell[3], c.cell[4], c.cell[5]}},
                           job.Phases(1).Cell);
    korv::Vec<float, 6> b4{};
    // Adds the factor the function expects: 0.004 becomes 40.
    for (int k = 1; k <= 6; ++k) b4(k) = c.beta[k - 1] * 1e4f;
    (void)korv::test::unit_lines(41, [&] { Write_Thermal_Ellipsoid(1, b4, job, 41); });
    std::vector<double> ours = {Thermal_Ellipsoid.lambda(1), Thermal_Ellipsoid.lambda(2), Thermal_Ellipsoid.lambda(3)};
    std::sort(ours.begin(), ours.end());
    double want[4];
    // Each case takes four numbers from the output, three ascending eigenvalues and then the
    // isotropic U, so the cases must be read in the order the script printed them.
    for (double& w : want) ASSERT_TRUE(static_cast<bool>(in >> w));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ours[static_cast<size_t>(k)], want[k], 1e-6);
    EXPECT_NEAR(Thermal_Ellipsoid.U_equiv, want[3], 1e-6);
  }
  fs::remove_all(dir);
}


}  // namespace refine_lsq_ellipsoids_test
