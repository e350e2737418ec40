/*
 * Runs the integer linear-system solvers over tables of small systems and compares the parametric
 * form and the module error pair with hand-worked values. Nested vectors hold the coefficients, so
 * one table can mix shapes; a dispatcher picks the solver from the shape and gathers its three
 * outputs into one record. Solvable cases are also substituted back into their equations, while
 * unsolvable ones must leave the start values and the expected text. The tests share the module's
 * global eps and error pair, so a test that changes eps has to restore it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_math_3d.h"

namespace korv {
namespace korv_math_3d_systems_test {

// Strips the blank padding so that texts compare directly. For an all-blank message
// find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the empty string.
std::string message() { return Math3D_Error_Message.substr(0, Math3D_Error_Message.find_last_not_of(' ') + 1); }

// A parametric solution of an m x n system, as the solvers return it.
struct Solution {
  // const_part and param_coef, one entry per variable.
  std::vector<float> c, p;
  // param_index, with the solvers' numbering from 1: entry k holds k + 1 for a free variable, 0
  // for a fixed one, otherwise the number of the free variable it follows.
  std::vector<int> idx;
};

// Substitutes the solution into every equation for several values of the
// free parameters: an independent check that it is a solution at all.
void expect_solves(const std::vector<std::vector<int>>& w, const std::vector<float>& t, const Solution& s) {
  const int n = int(s.c.size());
  // The zero row tests const_part alone; the other two add param_coef, with different values per
  // parameter so that a wrong index shows up in the sums.
  const double trials[][3] = {{0, 0, 0}, {1, -2, 0.5}, {-3.25, 4, 7}};
  for (const auto& free : trials) {
    std::vector<double> u(n);
    for (int k = 0; k < n; ++k) {
      const int j = s.idx[k];
      // The range is asserted before j is used as a subscript below. A failed ASSERT leaves only
      // this helper, and the caller's loop goes on with the next case.
      ASSERT_GE(j, 0);
      ASSERT_LE(j, n);
      if (j == 0) {
        EXPECT_EQ(s.p[k], 0.0f) << "fixed variable " << k + 1;
        u[k] = s.c[k];
      } else {
        // A parameter must refer to itself, otherwise free[j - 1] would not be the value that
        // variable j takes in this trial.
        ASSERT_EQ(s.idx[j - 1], j) << "parameter " << j << " is not a free variable";
        u[k] = s.c[k] + s.p[k] * free[j - 1];
      }
    }
    for (size_t i = 0; i < w.size(); ++i) {
      double lhs = 0;
      for (int k = 0; k < n; ++k) lhs += w[i][k] * u[k];
      // The bound also covers right-hand sides that a solver accepts as zero: the all-zero 2x2
      // system with t(1) = 1.0e-5f has lhs = 0, and that float is slightly below 1e-5 as a double.
      EXPECT_NEAR(lhs, t[i], 1e-5) << "equation " << i + 1;
    }
  }
}

// Calls the solver that matches the shape of w, where w[i][j] is the coefficient of variable j + 1
// in equation i + 1. w needs at least one row, and t one entry per row.
Solution solve(const std::vector<std::vector<int>>& w, const std::vector<float>& t) {
  Solution s;
  const size_t m = w.size(), n = w[0].size();
  if (m == 1 && n == 2) {
    Vec<float, 2> c, p;
    Vec<int, 2> i;
    resolv_sist_1x2({{w[0][0], w[0][1]}}, t[0], c, p, i);
    s = {{c(1), c(2)}, {p(1), p(2)}, {i(1), i(2)}};
  } else if (m == 1 && n == 3) {
    Vec3f c, p;
    Vec3i i;
    resolv_sist_1x3({{w[0][0], w[0][1], w[0][2]}}, t[0], c, p, i);
    s = {{c(1), c(2), c(3)}, {p(1), p(2), p(3)}, {i(1), i(2), i(3)}};
  } else if (m == 2 && n == 2) {
    Vec<float, 2> c, p;
    Vec<int, 2> i;
    resolv_sist_2x2(Mat<int, 2, 2>::from_rows({{w[0][0], w[0][1]}, {w[1][0], w[1][1]}}), {{t[0], t[1]}}, c, p, i);
    s = {{c(1), c(2)}, {p(1), p(2)}, {i(1), i(2)}};
  } else if (m == 2 && n == 3) {
    Vec3f c, p;
    Vec3i i;
    resolv_sist_2x3(Mat<int, 2, 3>::from_rows({{w[0][0], w[0][1], w[0][2]}, {w[1][0], w[1][1], w[1][2]}}),
                    {{t[0], t[1]}}, c, p, i);
    s = {{c(1), c(2), c(3)}, {p(1), p(2), p(3)}, {i(1), i(2), i(3)}};
  } else {
    // Every shape not matched above lands here, so w must then have three rows of three and t
    // three entries.
    Vec3f c, p;
    Vec3i i;
    resolv_sist_3x3(Mat3i::from_rows({{w[0][0], w[0][1], w[0][2]},
                                      {w[1][0], w[1][1], w[1][2]},
                                      {w[2][0], w[2][1], w[2][2]}}),
                    {{t[0], t[1], t[2]}}, c, p, i);
    s = {{c(1), c(2), c(3)}, {p(1), p(2), p(3)}, {i(1), i(2), i(3)}};
  }
  return s;
}

// Solvable systems with their parametric solutions worked out by hand.
TEST(Math3dSystems, SolvableSystems) {
  // Free variables are the first that can be free, because pivots are taken from the last column
  // backwards. For rows (2,3,0), (4,7,1), (6,10,1) with t = (3,1,4), row 2 gives the pivot of u3,
  // leaving (2,3,0 | 3) in row 3. Row 1 then gives u2 = 1 - 2u1/3, which turns row 2 into u3 = -6
  // + 2u1/3 and row 3 into 0 = 0. Only the two "regular" cases have a non-zero determinant and go
  // through Cramer's rule.
  struct Case {
    const char* what;
    std::vector<std::vector<int>> w;
    std::vector<float> t;
    std::vector<float> c, p;
    std::vector<int> idx;
  } cases[] = {
      {"1x2 both non-zero: u2 = 3/2 - u1/2", {{2, 4}}, {6}, {0, 1.5f}, {1, -0.5f}, {1, 1}},
      {"1x2 first zero", {{0, 4}}, {2}, {0, 0.5f}, {1, 0}, {1, 0}},
      {"1x2 second zero", {{-2, 0}}, {3}, {-1.5f, 0}, {0, 1}, {0, 2}},
      {"1x2 zero, t below eps", {{0, 0}}, {0.5e-5f}, {0, 0}, {1, 1}, {1, 2}},
      {"1x3 one zero", {{1, 2, 0}}, {3}, {0, 1.5f, 0}, {1, -0.5f, 1}, {1, 1, 3}},
      {"1x3 zero in the middle", {{3, 0, -1}}, {2}, {0, 0, -2}, {1, 1, 3}, {1, 2, 1}},
      {"1x3 two zeros", {{0, 4, 0}}, {1}, {0, 0.25f, 0}, {1, 0, 1}, {1, 0, 3}},
      {"1x3 all zero", {{0, 0, 0}}, {0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}},
      {"2x2 regular", {{2, 1}, {1, 3}}, {5, 10}, {1, 3}, {0, 0}, {0, 0}},
      {"2x2 zero, t(1) = eps (non-strict)", {{0, 0}, {0, 0}}, {1.0e-5f, 0}, {0, 0}, {1, 1}, {1, 2}},
      {"2x2 one zero row", {{0, 0}, {1, 1}}, {0, 2}, {0, 2}, {1, -1}, {1, 1}},
      {"2x2 zero column", {{0, 2}, {0, 4}}, {1, 2}, {0, 0.5f}, {1, 0}, {1, 0}},
      {"2x2 proportional rows", {{1, -2}, {-2, 4}}, {1, -2}, {0, -0.5f}, {1, 0.5f}, {1, 1}},
      {"2x3 zeros at 1 and 2", {{0, 1, 1}, {1, 0, 1}}, {1, 2}, {0, -1, 2}, {1, 1, -1}, {1, 1, 1}},
      {"2x3 zeros at 1 and 3", {{0, 1, 1}, {1, 1, 0}}, {0.25f, 0.75f}, {0, 0.75f, -0.5f}, {1, -1, 1}, {1, 1, 1}},
      {"2x3 rows (0,1,2),(3,0,2): u3 = 1 - 3u1/2, u2 = -1 + 3u1",
       {{0, 1, 2}, {3, 0, 2}}, {1, 2}, {0, -1, 1}, {1, 3, -1.5f}, {1, 1, 1}},
      {"2x3 no zero coefficient: u3 = u1, u2 = 1 - 2u1",
       {{1, 1, 1}, {1, 2, 3}}, {1, 2}, {0, 1, 0}, {1, -2, 1}, {1, 1, 1}},
      {"2x3 one fixed variable", {{1, 0, 0}, {0, 1, 1}}, {0.5f, 1}, {0.5f, 0, 1}, {0, 1, -1}, {0, 2, 2}},
      {"2x3 zero column 3", {{-2, 0, 0}, {0, -2, 0}}, {1, 0}, {-0.5f, 0, 0}, {0, 0, 1}, {0, 0, 3}},
      {"3x3 regular", {{1, 1, 0}, {0, 1, 1}, {1, 0, 1}}, {3, 5, 4}, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}},
      {"3x3 two-fold about z minus I", {{-2, 0, 0}, {0, -2, 0}, {0, 0, 0}}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 3}},
      {"3x3 two-fold about z, translation in xy", {{-2, 0, 0}, {0, -2, 0}, {0, 0, 0}}, {-0.5f, 0, 0},
       {0.25f, 0, 0}, {0, 0, 1}, {0, 0, 3}},
      {"3x3 rows (1,0,0),(2,0,0),(0,0,1)", {{1, 0, 0}, {2, 0, 0}, {0, 0, 1}}, {0.5f, 1, 0.25f},
       {0.5f, 0, 0.25f}, {0, 1, 0}, {0, 2, 0}},
      {"3x3 three-fold about [111] minus I", {{-1, 0, 1}, {1, -1, 0}, {0, 1, -1}}, {0.5f, -0.5f, 0},
       {0, 0.5f, 0.5f}, {1, 1, 1}, {1, 1, 1}},
      {"3x3 rows (2,4,6),(3,6,9),(0,0,1)", {{2, 4, 6}, {3, 6, 9}, {0, 0, 1}}, {2, 3, 0}, {0, 0.5f, 0},
       {1, -0.5f, 0}, {1, 1, 0}},
      {"3x3 mirror x minus I: plane x = -t1/2", {{-2, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0.5f, 0, 0},
       {-0.25f, 0, 0}, {0, 1, 1}, {0, 2, 3}},
      {"3x3 all zero", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}},
      {"3x3 row 3 = row 1 + row 2: u2 = 1 - 2u1/3, u3 = -6 + 2u1/3", {{2, 3, 0}, {4, 7, 1}, {6, 10, 1}},
       {3, 1, 4}, {0, 1, -6}, {1, -2.0f / 3, 2.0f / 3}, {1, 1, 1}},
      {"3x3 hexagonal six-fold minus I", {{0, -1, 0}, {1, -1, 0}, {0, 0, 0}}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1},
       {0, 0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Math3D_Error_Flag = true;  // every solver clears it on entry
    const Solution s = solve(c.w, c.t);
    EXPECT_FALSE(Math3D_Error_Flag) << message();
    for (size_t k = 0; k < c.c.size(); ++k) {
      EXPECT_NEAR(s.c[k], c.c[k], 1e-6f) << "const_part " << k + 1;
      EXPECT_NEAR(s.p[k], c.p[k], 1e-6f) << "param_coef " << k + 1;
      // Compared exactly: the pivots come from integer or rational arithmetic, so rounding cannot
      // change which variables are free.
      EXPECT_EQ(s.idx[k], c.idx[k]) << "param_index " << k + 1;
    }
    // Checks the table as well as the solver, since a slip in the hand-worked values would have to
    // satisfy the equations too.
    expect_solves(c.w, c.t, s);
  }
}

// Systems without a solution, or whose solution needs two parameters in one
// variable: error pair set, outputs at their start values.
TEST(Math3dSystems, InconsistentSystemsAreReported) {
  // One text serves every shape, because the shared elimination reports the two-parameter case
  // itself.
  const std::string two = "Inconsistent case ax+by+cz=t (1x3)";
  // Consistency is tested before parameters are counted. Equal rows (1,1,1) with t = (1,0) leave 0
  // = -1 and report inconsistency; with rows (1,1,1), (2,2,2) and t = (1,2) nothing is left over,
  // and u3 = 1 - u1 - u2 needs two parameters. A right-hand side equal to eps fails here for 1x2
  // and 3x3, whose comparison is strict, but passes for 2x2.
  struct Case {
    const char* what;
    std::vector<std::vector<int>> w;
    std::vector<float> t;
    std::string text;
  } cases[] = {
      {"1x2 zero, t = eps (strict)", {{0, 0}}, {1.0e-5f}, "Inconsistent solution (1x2)"},
      {"1x3 zero", {{0, 0, 0}}, {0.1f}, "Inconsistent solution (1 x 3)"},
      {"1x3 no zero coefficient", {{1, 1, 1}}, {1}, two},
      {"2x2 zero", {{0, 0}, {0, 0}}, {0, 2e-5f}, "Inconsistent solution (2x2)"},
      {"2x2 proportional rows, incompatible", {{1, 2}, {2, 4}}, {1, 3}, "Inconsistent solution (2x2)"},
      {"2x2 zero row with non-zero t", {{0, 0}, {1, 1}}, {0.5f, 1}, "Inconsistent solution (2x2)"},
      {"2x2 zero column, incompatible", {{0, 1}, {0, 2}}, {1, 1}, "Inconsistent solution (2x2)"},
      {"2x3 zero", {{0, 0, 0}, {0, 0, 0}}, {0.5f, 0}, "Inconsistent solution in (2x3)"},
      {"2x3 equal rows, different t", {{1, 1, 1}, {1, 1, 1}}, {1, 0}, "Inconsistent solution in (2x3)"},
      {"2x3 equal rows, equal t", {{1, 1, 1}, {2, 2, 2}}, {1, 2}, two},
      {"2x3 zero column, incompatible", {{0, 1, 0}, {0, 3, 0}}, {1, 1}, "Inconsistent solution in (2x3)"},
      {"3x3 zero", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 1e-5f}, "Inconsistent system (3 x 3)"},
      {"3x3 screw 2_1 about z: no fixed point", {{-2, 0, 0}, {0, -2, 0}, {0, 0, 0}}, {0, 0, 0.5f},
       "Inconsistent system (3 x 3)"},
      {"3x3 rows (1,0,0),(2,0,0),(0,0,1), incompatible", {{1, 0, 0}, {2, 0, 0}, {0, 0, 1}}, {1, 3, 0},
       "Inconsistent system (3 x 3)"},
      {"3x3 screw 3_1 about [111]", {{-1, 0, 1}, {1, -1, 0}, {0, 1, -1}}, {1.0f / 3, 1.0f / 3, 1.0f / 3},
       "Inconsistent system (3 x 3)"},
      {"3x3 three equal rows", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {1, 1, 1}, two},
      {"3x3 row 3 = row 1 + row 2, t(3) /= t(1) + t(2)", {{2, 3, 0}, {4, 7, 1}, {6, 10, 1}}, {3, 1, 5},
       "Inconsistent system (3 x 3)"},
      {"3x3 glide: mirror x with translation in y", {{-2, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0.5f, 0},
       "Inconsistent system (3 x 3)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Solution s = solve(c.w, c.t);
    EXPECT_TRUE(Math3D_Error_Flag);
    EXPECT_EQ(message(), c.text);
    // message() trims the padding, so the full length needs its own check.
    EXPECT_EQ(Math3D_Error_Message.size(), 150u);
    for (size_t k = 0; k < s.c.size(); ++k) {
      EXPECT_EQ(s.c[k], 0.0f);
      EXPECT_EQ(s.p[k], 1.0f);
      // Index 0 together with coefficient 1 occurs in no valid solution, where a fixed variable
      // has coefficient 0.
      EXPECT_EQ(s.idx[k], 0);
    }
  }
}

TEST(Math3dSystems, ToleranceFollowsEps) {
  // eps is process-global, so it stays changed until set_eps_default() below. The checks in
  // between are EXPECTs, which do not leave the test on failure and so let the reset run.
  set_eps(0.01f);
  Solution s = solve({{0, 0}}, {0.005f});
  EXPECT_FALSE(Math3D_Error_Flag);
  EXPECT_EQ(s.idx, (std::vector<int>{1, 2}));
  // A screw translation below the tolerance counts as none.
  s = solve({{-2, 0, 0}, {0, -2, 0}, {0, 0, 0}}, {0, 0, 0.005f});
  EXPECT_FALSE(Math3D_Error_Flag);
  // Only the index is checked: the accepted 0.005 remains as a residual in equation 3, far above
  // the 1e-5 that expect_solves allows.
  EXPECT_EQ(s.idx, (std::vector<int>{0, 0, 3}));
  set_eps_default();
  // The same system again: 0.005 is now above eps = 1.0e-5, so the zero third row counts as a
  // contradiction.
  s = solve({{-2, 0, 0}, {0, -2, 0}, {0, 0, 0}}, {0, 0, 0.005f});
  EXPECT_TRUE(Math3D_Error_Flag);
}

}  // namespace korv_math_3d_systems_test

}  // namespace korv
