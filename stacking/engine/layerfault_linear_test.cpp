/*
 * Checks the real and complex LU routines and the vector helpers under them against answers worked
 * out by hand or by direct multiplication. Each solve test factors a matrix in place, then hands
 * the overwritten matrix and its pivot vector to the solver, which replaces the right-hand side
 * with the solution. Array1 and Array2 count from 1 and plain C arrays from 0, hence the shifts by
 * one in the loops.
 */
#include "layerfault_linear.h"

#include <gtest/gtest.h>

#include <vector>

namespace layerfault {
namespace layerfault_linear_test {

using korv::Array1;
using korv::Array2;

TEST(LayerfaultLinear, CroutSwapsRowsOfThePermutationMatrix) {
  Array2<double> a(2, 2, 0.0);
  a(1, 2) = 1.0;
  a(2, 1) = 1.0;
  Array1<int> indx(2, 0);
  double d = 0.0;
  ASSERT_TRUE(LUDCMP(a, indx, 2, d));
  // Column 1 has its only nonzero entry in row 2, so the rows are swapped; column 2 then has just
  // row 2 left as pivot. That single swap turns the sign d to -1.
  EXPECT_EQ(indx(1), 2);
  EXPECT_EQ(indx(2), 2);
  EXPECT_EQ(d, -1.0);
  Array1<double> b{3.0, 4.0};
  LU_SOLVE(a, b, indx, 2);
  EXPECT_DOUBLE_EQ(b(1), 4.0);
  EXPECT_DOUBLE_EQ(b(2), 3.0);
}

TEST(LayerfaultLinear, CroutSolvesAHandSolvedSystem) {
  // 2x + y + z = 4, x + 3y + 2z = 5, x = 6  =>  x = 6, y = 15, z = -23.
  Array2<double> a(20, 20, 0.0);
  // A system of order 3 sits in 20 by 20 storage, so the order passed in, not the array size, must
  // bound the work.
  const double rows[3][3] = {{2, 1, 1}, {1, 3, 2}, {1, 0, 0}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) a(i, j) = rows[i - 1][j - 1];
  Array1<int> indx(20, 0);
  double d = 0.0;
  ASSERT_TRUE(LUDCMP(a, indx, 3, d));
  Array1<double> b(20, 0.0);
  b(1) = 4;
  b(2) = 5;
  b(3) = 6;
  LU_SOLVE(a, b, indx, 3);
  EXPECT_NEAR(b(1), 6.0, 1e-12);
  EXPECT_NEAR(b(2), 15.0, 1e-12);
  EXPECT_NEAR(b(3), -23.0, 1e-12);
}

TEST(LayerfaultLinear, CroutRefusesSingularAndOversizedMatrices) {
  struct Case {
    const char* what;
    std::vector<double> by_rows;
  };
  const Case cases[] = {
      {"dependent rows", {1, 2, 2, 4}},
      {"row of zeros", {1, 2, 0, 0}},
      {"column of zeros", {0, 2, 0, 4}},
  };
  for (const Case& c : cases) {
    Array2<double> a(2, 2, 0.0);
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j) a(i, j) = c.by_rows[static_cast<size_t>((i - 1) * 2 + j - 1)];
    Array1<int> indx(2, 0);
    double d = 0.0;
    EXPECT_FALSE(LUDCMP(a, indx, 2, d)) << c.what;
  }
  Array2<double> big(101, 101, 1.0);
  Array1<int> indx(101, 0);
  double d = 0.0;
  testing::internal::CaptureStdout();
  // Order 101 is refused before the matrix is touched, yet d, set to 0 above, has already become
  // 1.
  EXPECT_FALSE(LUDCMP(big, indx, 101, d));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " Matrix too large for LUDCMP\n");
  EXPECT_EQ(d, 1.0);
  EXPECT_EQ(big(1, 1), 1.0);
}

TEST(LayerfaultLinear, ComplexSolveOfPlainAndConjugateTransposedSystems) {
  const cplx I(0.0, 1.0);
  // A and a chosen solution x; the right-hand sides are formed by direct
  // multiplication A x and A^H x.
  const cplx A[3][3] = {{2.0 + I, 1.0, -I}, {0.5, 3.0 - 2.0 * I, 1.0 + I}, {I, 2.0, 1.0}};
  const cplx x[3] = {1.0 - I, 2.0, -0.5 + 3.0 * I};
  for (int job : {0, 1}) {
    // The factorisation overwrites a, so each job starts from a fresh copy of A.
    Array2<cplx> a(20, 20, cplx(0, 0));
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) a(i, j) = A[i - 1][j - 1];
    cplx b[3];
    for (int i = 0; i < 3; ++i) {
      b[i] = 0.0;
      // Element (i, j) of A^H is conj(A[j][i]); job 1 must therefore undo the conjugate transpose,
      // not the plain one.
      for (int j = 0; j < 3; ++j) b[i] += (job == 0 ? A[i][j] : std::conj(A[j][i])) * x[j];
    }
    Array1<int> ipvt(20, 0);
    // Starting from -1 shows that a 0 afterwards was written by the factorisation.
    int info = -1;
    COMPLEX_LU_FACTOR(a, 3, ipvt, info);
    ASSERT_EQ(info, 0);
    COMPLEX_LU_SOLVE(a, 3, ipvt, b, job);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(b[i].real(), x[i].real(), 1e-13) << "job " << job << " i " << i;
      EXPECT_NEAR(b[i].imag(), x[i].imag(), 1e-13) << "job " << job << " i " << i;
    }
  }
}

TEST(LayerfaultLinear, ComplexFactorReportsAZeroColumnAndLeavesIt) {
  Array2<cplx> a(3, 3, cplx(0, 0));
  a(1, 2) = 1.0;
  a(2, 2) = 2.0;
  a(3, 3) = 1.0;
  a(2, 3) = 4.0;
  Array1<int> ipvt(3, 0);
  int info = 0;
  COMPLEX_LU_FACTOR(a, 3, ipvt, info);
  // Columns 2 and 3 still offer the pivots 2 and 1, so info can name only column 1.
  EXPECT_EQ(info, 1);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(a(i, 1), cplx(0, 0));
  // n = 1 with a zero element.
  Array2<cplx> z(1, 1, cplx(0, 0));
  Array1<int> p1(1, 0);
  COMPLEX_LU_FACTOR(z, 1, p1, info);
  EXPECT_EQ(info, 1);
  EXPECT_EQ(p1(1), 1);
}

TEST(LayerfaultLinear, LevelOneRoutines) {
  const cplx I(0.0, 1.0);
  // Equal largest |Re| + |Im| (2 and 2): the first wins.
  const cplx v[4] = {0.5, 1.0 + I, -2.0, 2.0 * I};
  EXPECT_EQ(COMPLEX_MAX_INDEX(4, v, 1), 2);
  EXPECT_EQ(COMPLEX_MAX_INDEX(0, v, 1), 0);
  EXPECT_EQ(COMPLEX_MAX_INDEX(1, v, 1), 1);
  // Stride 2 sees v[0], v[2]; a negative stride walks from the far end.
  EXPECT_EQ(COMPLEX_MAX_INDEX(2, v, 2), 2);
  EXPECT_EQ(COMPLEX_DOT_CONJ(2, v, 1, v + 2, 1), std::conj(v[0]) * v[2] + std::conj(v[1]) * v[3]);
  EXPECT_EQ(COMPLEX_DOT_CONJ(2, v, 1, v + 2, -1), std::conj(v[0]) * v[3] + std::conj(v[1]) * v[2]);
  cplx y[2] = {1.0, I};
  COMPLEX_AXPY(2, 2.0 * I, v, 1, y, 1);
  EXPECT_EQ(y[0], 1.0 + I);
  // By hand: i + 2i(1 + i) = -2 + 3i.
  EXPECT_EQ(y[1], I + 2.0 * I * (1.0 + I));
  cplx w[2] = {1.0, 2.0};
  COMPLEX_AXPY(2, 0.0, v, 1, w, 1);
  EXPECT_EQ(w[0], 1.0);
  COMPLEX_SCALE(2, I, w, 1);
  EXPECT_EQ(w[1], 2.0 * I);
}

}  // namespace layerfault_linear_test

}  // namespace layerfault
