// Spin-density synthesis against a direct Fourier sum.
#include "refine_final_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_test_files.h"
#include "korv_test_groups.h"
#include "refine_file_codes.h"
#include "refine_output_test_job.h"

namespace refine_spin_density_test {

using namespace refine;
using namespace refine::output_test;

class SpinDensity : public Output_Test {
 protected:
  // One P 1 phase of the given cell edges (right angles).
  Refine_Phase_Type& p1_phase(float a, float b, float c, int maxreflx) {
    Make_Job(1, 1, 4, 10.0f, 1.0f, 0.0f, {});
    Run_Dimensions.MaxREFLX = maxreflx;
    Refine_Phase_Type& ph = Job.Phases(1);
    ph.SpG = korv::test::space_group("P 1");
    korv::set_crystal_cell(korv::Vec3f{{a, b, c}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, ph.Cell);
    return ph;
  }
};

TEST_F(SpinDensity, EqualsTheDirectFourierSum) {
  p1_phase(5.0f, 5.0f, 5.0f, 5000);
  // Two reflections and their Friedel mates carry a magnetic structure factor.
  struct Term {
    int h, k, l;
    std::complex<double> F;
  } terms[] = {{1, 0, 0, {2.0, 1.0}}, {0, 1, 1, {-1.0, 0.5}}, {2, -1, 3, {0.25, -0.75}}};
  // The atoms of the phase reach the terms: atoms 2 .. 4 here.
  int seen_offset = -1, seen_atoms = -1;
  Output_Hooks.Spin_Density_Terms = [&](int, int, int offset, int atoms, const korv::Vec3f& h, float, float& A,
                                        float& B) {
    seen_offset = offset;
    seen_atoms = atoms;
    A = B = 0.0f;
    for (const Term& t : terms) {
      if (h(1) == t.h && h(2) == t.k && h(3) == t.l) {
        A = static_cast<float>(t.F.real());
        B = static_cast<float>(t.F.imag());
      } else if (h(1) == -t.h && h(2) == -t.k && h(3) == -t.l) {
        A = static_cast<float>(t.F.real());
        B = static_cast<float>(-t.F.imag());
      }
    }
  };
  korv::Array3<float> rho;
  ASSERT_TRUE(Spin_Density_Synthesis(1, 1, 1, 3, &rho));
  EXPECT_EQ(seen_offset, 1);
  EXPECT_EQ(seen_atoms, 3);
  // 5 / 0.2 = 25 points are raised to 64 on every axis.
  ASSERT_EQ(rho.extent(1), 64);
  ASSERT_EQ(rho.extent(3), 64);
  const double V = 125.0;
  // rho(r) = (1/V) sum over h and -h of F(h) exp(-2 pi i h.r).
  auto direct = [&](int i, int j, int k) {
    const double x = (i - 1) / 64.0, y = (j - 1) / 64.0, z = (k - 1) / 64.0;
    double s = 0.0;
    for (const Term& t : terms) {
      const double a = -2.0 * M_PI * (t.h * x + t.k * y + t.l * z);
      s += 2.0 * (t.F * std::complex<double>(std::cos(a), std::sin(a))).real();
    }
    return s / V;
  };
  for (const auto& pt : {std::array<int, 3>{1, 1, 1}, {5, 17, 33}, {64, 2, 40}, {20, 50, 7}, {33, 33, 33}})
    EXPECT_NEAR(rho(pt[0], pt[1], pt[2]), direct(pt[0], pt[1], pt[2]), 2e-5) << pt[0] << " " << pt[1] << " " << pt[2];
  // The grid file: 152-byte head and 64^3 single-precision values.
  EXPECT_EQ(fs::file_size("job_dens.pgrid"), 152u + 4u * 64u * 64u * 64u);
  EXPECT_TRUE(fs::exists("job_dens.fou"));
}

// Each axis takes its own grid: a cell of 5 x 5 x 20 A with reflections to
// sin(theta)/lambda 1 has |h|, |k| up to 10 and |l| up to 40, so a and b get
// 64 points (5 / 0.2 = 25 raised to 64) and c 128 (20 / 0.2 = 100, at least
// 2 x 40 + 1, raised to 128).
TEST_F(SpinDensity, EachAxisTakesItsOwnGrid) {
  p1_phase(5.0f, 5.0f, 20.0f, 20000);
  Output_Hooks.Spin_Density_Terms = [&](int, int, int, int, const korv::Vec3f& h, float, float& A, float& B) {
    A = h(1) == 1 && h(2) == 0 && h(3) == 0 ? 1.0f : 0.0f;
    B = 0.0f;
  };
  korv::Array3<float> rho;
  ASSERT_TRUE(Spin_Density_Synthesis(1, 1, 0, 1, &rho));
  EXPECT_EQ(rho.extent(1), 64);
  EXPECT_EQ(rho.extent(2), 64);
  EXPECT_EQ(rho.extent(3), 128);
}

TEST_F(SpinDensity, OverflowWritesNoGrid) {
  p1_phase(5.0f, 5.0f, 5.0f, 10);
  EXPECT_FALSE(Spin_Density_Synthesis(1, 1, 0, 0));
  EXPECT_TRUE(pane_has("Spin Density not calculated!"));
  EXPECT_FALSE(fs::exists("job_dens.pgrid"));
}

// A phase with no magnetic density (every term 0) still writes its list, its
// work file and its grid, replacing those an earlier phase or run left: the
// files of the last phase synthesised are the ones that remain.
TEST_F(SpinDensity, PhaseWithoutDensityStillWritesItsFiles) {
  p1_phase(5.0f, 5.0f, 5.0f, 5000);
  korv::test::write_file("job_dens.fou", "an earlier phase's list\n");
  korv::test::write_file("job_dens.pgrid", "an earlier phase's grid\n");
  int calls = 0;
  Output_Hooks.Spin_Density_Terms = [&](int, int, int, int, const korv::Vec3f&, float, float& A, float& B) {
    ++calls;
    A = B = 0.0f;
  };
  korv::Array3<float> rho;
  ASSERT_TRUE(Spin_Density_Synthesis(1, 1, 0, 1, &rho));
  const std::vector<std::string> rows = korv::test::read_lines("job_dens.fou");
  ASSERT_EQ(static_cast<int>(rows.size()), calls);
  EXPECT_GT(calls, 100);
  EXPECT_EQ(rows[0].substr(12), "      0.0000      0.0000      0.0000");
  EXPECT_EQ(fs::file_size("job_dens.pgrid"), 152u + 4u * 64u * 64u * 64u);
  EXPECT_TRUE(fs::exists("do_fft_Pravelin.inf"));
  float largest = 0.0f;
  for (int k = 1; k <= 64; ++k)
    for (int j = 1; j <= 64; ++j)
      for (int i = 1; i <= 64; ++i) largest = std::max(largest, std::abs(rho(i, j, k)));
  EXPECT_EQ(largest, 0.0f);
  EXPECT_FALSE(pane_has("carries no magnetic density"));
}

// The phase column of the list: atan2 of the term in [0, 360) for an
// acentric phase, 0 or 180 for a centric one and for a term whose |F|^2 is
// below 1e-5 (there the sign of A alone).
TEST_F(SpinDensity, ListedPhasesOfCentricAcentricAndWeakTerms) {
  struct Case {
    int cen;
    float A, B;
    double phase;
  } cases[] = {{1, 0.0f, 1.0f, 90.0},    {1, -1.0f, -1.0f, 225.0}, {1, -0.001f, 0.002f, 180.0},
               {1, 0.001f, -0.002f, 0.0}, {2, -0.5f, 0.3f, 180.0},  {2, 0.5f, -0.3f, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cen << " " << c.A << " " << c.B);
    p1_phase(5.0f, 5.0f, 5.0f, 5000).Cen = c.cen;
    Output_Hooks.Spin_Density_Terms = [&](int, int, int, int, const korv::Vec3f& h, float, float& A, float& B) {
      const bool one = h(1) == 1 && h(2) == 0 && h(3) == 0;
      A = one ? c.A : 0.0f;
      B = one ? c.B : 0.0f;
    };
    ASSERT_TRUE(Spin_Density_Synthesis(1, 1, 0, 1));
    bool seen = false;
    for (const std::string& row : korv::test::read_lines("job_dens.fou")) {
      std::istringstream in(row);
      int h = 0, k = 0, l = 0;
      double F = 0, Fc = 0, ph = -1;
      ASSERT_TRUE(in >> h >> k >> l >> F >> Fc >> ph) << row;
      if (h != 1 || k != 0 || l != 0) continue;
      seen = true;
      EXPECT_NEAR(ph, c.phase, 1e-3) << row;
    }
    EXPECT_TRUE(seen);
  }
}

// A grid file that cannot be written (a folder of its name) is named with
// its reason among the run's write failures and on the screen.
TEST_F(SpinDensity, GridThatCannotBeWrittenIsNamed) {
  p1_phase(5.0f, 5.0f, 5.0f, 5000);
  fs::create_directory("job_dens.pgrid");
  Write_Failures.clear();
  Output_Hooks.Spin_Density_Terms = [&](int, int, int, int, const korv::Vec3f& h, float, float& A, float& B) {
    A = h(1) == 1 && h(2) == 0 && h(3) == 0 ? 1.0f : 0.0f;
    B = 0.0f;
  };
  Spin_Density_Synthesis(1, 1, 0, 1);
  ASSERT_EQ(Write_Failures.size(), 1u);
  EXPECT_NE(Write_Failures[0].find("job_dens.pgrid"), std::string::npos) << Write_Failures[0];
  EXPECT_NE(Write_Failures[0].find("folder"), std::string::npos) << Write_Failures[0];
  EXPECT_TRUE(pane_has("job_dens.pgrid"));
  // the failure is not named again when the next phase's grid is written
  Write_Failures.clear();
  fs::remove("job_dens.pgrid");
  Spin_Density_Synthesis(1, 1, 0, 1);
  EXPECT_TRUE(fs::is_regular_file("job_dens.pgrid"));
  EXPECT_TRUE(Write_Failures.empty()) << Write_Failures[0];
  Write_Failures.clear();
}

// A phase given by its full list of operators (Isy -1: the eight operators
// of P n m a, the images under the centre of symmetry among them) lists the
// reflections of the Laue class of its symbol for hkl generation, P m m m:
// h, k, l >= 0, each class once, as a count of the cell's lattice points
// with sin(theta)/lambda <= 1 shows.  Its map is still made with the
// phase's own eight operators.
TEST_F(SpinDensity, PhaseGivenByItsOperatorsListsTheReflectionsOfItsSymbol) {
  Refine_Phase_Type& ph = p1_phase(5.74f, 7.665f, 5.545f, 20000);
  const char* ops[] = {"x,y,z",      "-x+1/2,-y,z+1/2", "-x,y+1/2,-z",     "x+1/2,-y+1/2,-z+1/2",
                       "-x,-y,-z",   "x+1/2,y,-z+1/2",  "x,-y+1/2,z",      "-x+1/2,y+1/2,z+1/2"};
  korv::Array1<std::string> texts(8);
  for (int i = 1; i <= 8; ++i) texts(i) = ops[i - 1];
  korv::Set_SpaceGroup("P m m m", ph.SpG, &texts, 8, "FIX");
  ASSERT_FALSE(korv::Symm_Error_Flag) << korv::Symm_Error_Message;
  ASSERT_EQ(ph.SpG.Multiplicity, 8);
  ph.Isy = -1;
  ph.Space_Group_Symbol = "P m m m";
  ph.Nsym = 8;
  ph.Cen = 1;
  int calls = 0;
  Output_Hooks.Spin_Density_Terms = [&](int, int, int, int, const korv::Vec3f& h, float, float& A, float& B) {
    ++calls;
    A = h(1) == 1 && h(2) == 0 && h(3) == 0 ? 1.0f : 0.0f;
    B = 0.0f;
  };
  korv::Array3<float> rho;
  ASSERT_TRUE(Spin_Density_Synthesis(1, 1, 0, 1, &rho));
  // the octant h, k, l >= 0 (not all 0) inside s = 1: (h/2a)^2 + ... <= 1
  int expected = 0;
  const double a = 5.74, b = 7.665, c = 5.545;
  for (int h = 0; h <= 12; ++h)
    for (int k = 0; k <= 16; ++k)
      for (int l = 0; l <= 12; ++l)
        if ((h || k || l) && h * h / (4 * a * a) + k * k / (4 * b * b) + l * l / (4 * c * c) <= 1.0) ++expected;
  EXPECT_EQ(calls, expected);
  const std::vector<std::string> rows = korv::test::read_lines("job_dens.fou");
  ASSERT_EQ(static_cast<int>(rows.size()), expected);
  for (const std::string& row : rows) {
    std::istringstream in(row);
    int h = -1, k = -1, l = -1;
    ASSERT_TRUE(in >> h >> k >> l) << row;
    EXPECT_TRUE(h >= 0 && k >= 0 && l >= 0) << row;
  }
  // F(100) = 1 and its images under the eight operators: 2 cos(2 pi x)/V
  // at every point (the translations of the operators give h.t = 0 or 1/2,
  // and the image that falls last on +-(100) decides its sign).
  float largest = 0.0f;
  for (int k = 1; k <= rho.extent(3); ++k)
    for (int j = 1; j <= rho.extent(2); ++j)
      for (int i = 1; i <= rho.extent(1); ++i) largest = std::max(largest, std::abs(rho(i, j, k)));
  EXPECT_NEAR(largest, 2.0 / (a * b * c), 1e-6);
}

}  // namespace refine_spin_density_test
