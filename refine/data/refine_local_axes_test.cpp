/*
 * Checks the local axes against geometries simple enough to work out by hand. The fixture builds a
 * job of two phases in the global Job and connects unit 7 in memory, so that warnings can be read
 * back. Its tests place the atoms of phase 2, pass a line to Local_Axes_From_Atoms and compare
 * matrix and listing. A separate test calls Orthonormal_Frame directly for its two failures and
 * one good frame.
 */
#include "refine_local_axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "korv_crystal_metrics.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_job_model.h"

namespace refine {
namespace refine_local_axes_test {

// Phase 1 owns atom 1 and phase 2 owns atoms 2 to 6, hence the arguments 1 and 2 in the calls
// below. A test has to set the atoms of phase 2 itself; the cell is cubic with edge 4 unless it
// calls set_cell.
class LocalAxes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Create_Job_Model(Job, 1, 2, 6));
    Job.Phases(1).Nat = 1;  // one atom of phase 1 before the atoms of phase 2
    Job.Phases(2).Nat = 5;
    atom(1, "O1", 0.1f, 0.1f, 0.1f);
    set_cell(4, 4, 4);
    // Without a connected unit 7 the warning is skipped, and the tests that look for its text
    // would fail.
    ASSERT_EQ(korv::io::open_unit_memory(7), 0);
  }
  void TearDown() override { korv::io::close_unit(7); }
  void set_cell(float a, float b, float c) {
    korv::set_crystal_cell(korv::Vec3f{{a, b, c}}, korv::Vec3f{{90, 90, 90}}, Job.Phases(2).Cell);
  }
  void atom(int k, const char* label, float x, float y, float z) {
    korv::set_text(Job.Atoms(k).Label, label);
    Job.Atoms(k).Values(1) = x;
    Job.Atoms(k).Values(2) = y;
    Job.Atoms(k).Values(3) = z;
  }
  static double det(const korv::Mat3f& m) {
    return m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) - m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
           m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
  }
  // cols lists the expected axes one after another, so its first index is the matrix column and
  // its second the row.
  static void expect_columns(const korv::Mat3f& m, const double (&cols)[3][3]) {
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(m(i, j), cols[j - 1][i - 1], 1e-6) << "(" << i << "," << j << ")";
  }
  // Compares exactly: a refused line must leave the assigned 1 and 0, not computed values near
  // them.
  static bool is_unit(const korv::Mat3f& m) {
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        if (m(i, j) != (i == j ? 1.0f : 0.0f)) return false;
    return true;
  }
};

TEST_F(LocalAxes, ColumnsFollowTheAxisNumbers) {
  // A1 -> A2 along x, A3 -> A4 in the xy plane: e1 = x, e2 = y, normal z.
  atom(2, "Cu", 0, 0, 0);
  atom(3, "O2", 0.5f, 0, 0);
  // In the cell of edge 4 this is the vector (1.2, 1.6, 0). Its part along x is dropped by the
  // frame, which leaves y as the second axis.
  atom(4, "O3", 0.3f, 0.4f, 0);
  atom(5, "O4", 0, 0, 0.5f);
  atom(6, "O1", 0.9f, 0.9f, 0.9f);  // same label as the atom of phase 1, other phase
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  const struct {
    const char* line;
    double cols[3][3];
    double det;
  } cases[] = {
      {"1 2 Cu O2 Cu O3", {{x[0], x[1], x[2]}, {y[0], y[1], y[2]}, {z[0], z[1], z[2]}}, 1},
      {"1 3 Cu O2 Cu O3", {{x[0], x[1], x[2]}, {z[0], z[1], z[2]}, {y[0], y[1], y[2]}}, -1},
      {"2 1 Cu O2 Cu O3", {{y[0], y[1], y[2]}, {x[0], x[1], x[2]}, {z[0], z[1], z[2]}}, -1},
      {"3 1 Cu O2 Cu O3", {{y[0], y[1], y[2]}, {z[0], z[1], z[2]}, {x[0], x[1], x[2]}}, 1},
      // A3 -> A4 along z: the normal is x cross z = -y.
      {"1 2 Cu O2 Cu O4", {{x[0], x[1], x[2]}, {z[0], z[1], z[2]}, {0, -1, 0}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    korv::Mat3f m{};
    Local_Axes_From_Atoms(1, 2, c.line, m);
    expect_columns(m, c.cols);
    EXPECT_NEAR(det(m), c.det, 1e-6);
  }
  // The unit has collected the output of all the cases, so one search covers them.
  EXPECT_EQ(korv::io::memory_contents(7).find("WARNING"), std::string::npos);
}

TEST_F(LocalAxes, CartesianGeometryNotFractionalDifferences) {
  atom(2, "Cu", 0, 0, 0);
  atom(3, "O2", 0.5f, 0, 0.25f);
  atom(4, "O3", 0, 0.5f, 0);
  atom(5, "O4", 0, 0, 0);
  atom(6, "O5", 0, 0, 0);
  korv::Mat3f m{};
  // Cubic: the same axes for any cell length; A1 -> A2 is (2, 0, 1)/sqrt 5.
  for (float a : {4.0f, 7.5f}) {
    set_cell(a, a, a);
    Local_Axes_From_Atoms(1, 2, "1 2 Cu O2 Cu O3", m);
    // With a = 4 the difference (0.5, 0, 0.25) becomes (2, 0, 1), of length sqrt 5. A longer edge
    // scales both parts alike and leaves the direction as it was.
    EXPECT_NEAR(m(1, 1), 2 / std::sqrt(5.0), 1e-6);
    EXPECT_NEAR(m(3, 1), 1 / std::sqrt(5.0), 1e-6);
  }
  // Tetragonal a = 4, c = 8: A1 -> A2 is (2, 0, 2) in angstrom, 45 degrees.
  set_cell(4, 4, 8);
  Local_Axes_From_Atoms(1, 2, "1 2 Cu O2 Cu O3", m);
  // The fractional difference is unchanged, but c = 8 turns its 0.25 into 2. Axes built from
  // fractional differences would still give 2/sqrt 5 here.
  EXPECT_NEAR(m(1, 1), 1 / std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(m(3, 1), 1 / std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(m(2, 2), 1.0, 1e-6);  // in-plane axis along y
  EXPECT_NEAR(det(m), 1.0, 1e-6);
}

TEST_F(LocalAxes, UnusableLinesGiveTheUnitMatrixAndAWarning) {
  atom(2, "Cu", 0, 0, 0);
  atom(3, "O2", 0.5f, 0, 0);
  atom(4, "O3", 0.25f, 0, 0);
  atom(5, "O4", 0, 0, 0);
  atom(6, "O5", 0.3f, 0.3f, 0);
  // The first four lines fail on the axis numbers (equal, below 1, above 3, not a number) and the
  // last has five words instead of six. The others pass that check and fail later, in the label
  // search or in the frame.
  for (const char* line : {"1 1 Cu O2 Cu O3", "0 2 Cu O2 Cu O5", "1 4 Cu O2 Cu O5", "x 2 Cu O2 Cu O5",
                           "1 2 Cu Cu O4 O5",      // A1 and A2 coincide
                           "1 2 Cu O2 O4 O3",      // parallel vectors
                           "1 2 Cu O2 Cu O1",      // O1 belongs to phase 1
                           "1 2 Cu O2 Cu"}) {
    SCOPED_TRACE(line);
    korv::io::open_unit_memory(7);
    korv::Mat3f m{};
    // A value off the diagonal shows that m is reset even when the line is refused before any atom
    // is looked up.
    m(1, 2) = 5.0f;
    Local_Axes_From_Atoms(1, 2, line, m);
    EXPECT_TRUE(is_unit(m));
    const std::string out = korv::io::memory_contents(7);
    EXPECT_NE(out.find("  => WARNING! The given atom information cannot be used for calculating the rotation matrix"),
              std::string::npos);
    EXPECT_NE(out.find("     The input line is:" + std::string(line) +
                       " -> The rotation matrix is fixed to be the unit matrix"),
              std::string::npos);
  }
}

TEST(OrthonormalFrame, Flags) {
  korv::Vec3f a{{0, 0, 0}}, b{{1, 0, 0}}, n{{9, 9, 9}};
  int flag = 0;
  Orthonormal_Frame(a, b, n, flag);
  EXPECT_EQ(flag, 1);
  // A zero a returns before the product is formed, so n keeps its 9.
  EXPECT_EQ(n(1), 9.0f);
  a = korv::Vec3f{{2, 0, 0}};
  b = korv::Vec3f{{-3, 0, 0}};
  // The vectors are antiparallel: a is already divided by its length when the zero product is
  // found, so this failure changes a but not b.
  Orthonormal_Frame(a, b, n, flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(a(1), 1.0f);   // a normalised
  EXPECT_EQ(b(1), -3.0f);  // b unchanged
  a = korv::Vec3f{{0, 3, 0}};
  b = korv::Vec3f{{1, 1, 0}};
  Orthonormal_Frame(a, b, n, flag);
  EXPECT_EQ(flag, 0);
  // a = y, n = y x (1,1,0) = -z, b = n x a = x.
  EXPECT_NEAR(n(3), -1.0, 1e-7);
  EXPECT_NEAR(b(1), 1.0, 1e-7);
  EXPECT_NEAR(b(2), 0.0, 1e-7);
}

}  // namespace refine_local_axes_test

}  // namespace refine
