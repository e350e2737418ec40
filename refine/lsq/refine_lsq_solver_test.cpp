// Solution of the normal equations: numpy.linalg's solve, inv and cond
// (testdata/capture_numpy_values.py), hand cases of the pivoting and the
// equilibration, and the singular cases with their report.
#include "refine_lsq_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "refine_messages.h"

namespace refine_lsq_solver_test {

using namespace refine;

struct Numpy_Case {
  std::string name;
  int n = 0;
  std::vector<double> A, b, x, inv;  // matrices by columns
  double cond = 0.0;
};

std::vector<double> numbers_after(std::istringstream& line) {
  std::vector<double> v;
  double d;
  while (line >> d) v.push_back(d);
  return v;
}

std::vector<Numpy_Case> numpy_cases() {
  std::ifstream in(std::string(KORV_TEST_DATA_DIR) + "/solver_cases.txt");
  std::vector<Numpy_Case> cases;
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream line(text);
    std::string key;
    line >> key;
    if (key == "case") {
      cases.emplace_back();
      line >> cases.back().name >> cases.back().n;
    } else if (key == "A") {
      cases.back().A = numbers_after(line);
    } else if (key == "b") {
      cases.back().b = numbers_after(line);
    } else if (key == "x") {
      cases.back().x = numbers_after(line);
    } else if (key == "inv") {
      cases.back().inv = numbers_after(line);
    } else if (key == "cond") {
      line >> cases.back().cond;
    }
  }
  return cases;
}

// A matrix of order n inside a larger run-sized array (leading dimension 2n).
korv::Array2<double> run_matrix(int n, const std::vector<double>& by_columns) {
  korv::Array2<double> A(2 * n, 2 * n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) A(i, j) = by_columns[static_cast<size_t>((j - 1) * n + (i - 1))];
  return A;
}

korv::Array1<double> run_vector(int n, const std::vector<double>& v) {
  korv::Array1<double> b(2 * n);
  for (int i = 1; i <= n; ++i) b(i) = v[static_cast<size_t>(i - 1)];
  return b;
}

TEST(SolveNormalEquations, AgreesWithNumpyLinalg) {
  const auto cases = numpy_cases();
  ASSERT_EQ(cases.size(), 5u);
  Solver_Work work;
  Size_Solver_Work(work, 3);  // smaller than most cases: resized on demand
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.n;
    auto A = run_matrix(n, c.A);
    auto b = run_vector(n, c.b);
    float cond = -1.0f;
    const Solve_Status st = Solve_Normal_Equations(A, b, n, cond, work);
    ASSERT_FALSE(st.singular) << st.column;
    // Tolerances follow the conditioning of each case (numpy's cond).
    const double tol = 1.0e-13 * c.cond;
    double xmax = 0.0, imax = 0.0;
    for (int i = 1; i <= n; ++i) xmax = std::max(xmax, std::fabs(c.x[static_cast<size_t>(i - 1)]));
    for (double v : c.inv) imax = std::max(imax, std::fabs(v));
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(b(i), c.x[static_cast<size_t>(i - 1)], tol * xmax) << i;
      for (int j = 1; j <= n; ++j)
        EXPECT_NEAR(A(i, j), c.inv[static_cast<size_t>((j - 1) * n + (i - 1))], tol * imax) << i << "," << j;
    }
    EXPECT_NEAR(cond, c.cond, 1.0e-5 * c.cond);
    // Elements outside the leading block are not touched.
    EXPECT_EQ(A(n + 1, 1), 0.0);
    EXPECT_EQ(b(n + 1), 0.0);
  }
}

// A x A^-1 = I with the input kept aside, for the case with a zero leading
// diagonal element (pivoting is needed).
TEST(SolveNormalEquations, ProductWithTheInverseIsTheIdentity) {
  const std::vector<double> a = {0.0, 1.0, 3.0, 2.0, 1.0, 0.5, 1.0, 0.5, 2.0};  // by columns
  auto A = run_matrix(3, a);
  const auto A0 = run_matrix(3, a);
  auto b = run_vector(3, {1.0, -2.0, 0.5});
  Solver_Work work;
  float cond = 0.0f;
  ASSERT_FALSE(Solve_Normal_Equations(A, b, 3, cond, work).singular);
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      double s = 0.0;
      for (int k = 1; k <= 3; ++k) s += A0(i, k) * A(k, j);
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1.0e-14);
    }
    double r = 0.0;
    for (int k = 1; k <= 3; ++k) r += A0(i, k) * b(k);
    const double rhs[] = {1.0, -2.0, 0.5};
    EXPECT_NEAR(r, rhs[i - 1], 1.0e-14);
  }
}

// One parameter and diagonal matrices, by hand: x_i = b_i / a_ii, the inverse
// is the reciprocal diagonal, cond = max|a_ii| max(1/|a_ii|) (1 for n = 1).
TEST(SolveNormalEquations, OneParameterAndDiagonalMatrices) {
  struct Row {
    std::vector<double> diag, rhs;
  };
  const std::vector<Row> rows = {
      {{4.0}, {2.0}},
      {{-0.25}, {3.0}},
      {{2.0, 8.0}, {1.0, 1.0}},
      {{1.0e-6, 5.0, 250.0}, {1.0, -2.0, 3.0}},
  };
  Solver_Work work;
  for (const auto& r : rows) {
    const int n = static_cast<int>(r.diag.size());
    korv::Array2<double> A(n, n);
    korv::Array1<double> b(n);
    double dmax = 0.0, rmax = 0.0;
    for (int i = 1; i <= n; ++i) {
      const double d = r.diag[static_cast<size_t>(i - 1)];
      A(i, i) = d;
      b(i) = r.rhs[static_cast<size_t>(i - 1)];
      dmax = std::max(dmax, std::fabs(d));
      rmax = std::max(rmax, 1.0 / std::fabs(d));
    }
    float cond = 0.0f;
    ASSERT_FALSE(Solve_Normal_Equations(A, b, n, cond, work).singular);
    for (int i = 1; i <= n; ++i) {
      const double d = r.diag[static_cast<size_t>(i - 1)];
      EXPECT_DOUBLE_EQ(A(i, i), 1.0 / d);
      EXPECT_DOUBLE_EQ(b(i), r.rhs[static_cast<size_t>(i - 1)] / d);
      for (int j = 1; j <= n; ++j) {
        if (j != i) {
          EXPECT_EQ(A(i, j), 0.0);
        }
      }
    }
    EXPECT_FLOAT_EQ(cond, n == 1 ? 1.0f : static_cast<float>(dmax * rmax));
  }
  korv::Array2<double> A(1, 1);
  korv::Array1<double> b(1);
  float cond = 5.0f;
  EXPECT_FALSE(Solve_Normal_Equations(A, b, 0, cond, work).singular);
  EXPECT_EQ(cond, 0.0f);
}

// Multiplying one equation by 1e6 leaves the pivot order and the solution as
// they were (each row is divided by its largest element first); equal pivot
// candidates keep the earlier row.
TEST(SolveNormalEquations, RowScalingAndPivotTies) {
  const auto cases = numpy_cases();
  const auto& c = cases.at(4);  // general_7
  ASSERT_EQ(c.name, "general_7");
  auto A = run_matrix(c.n, c.A);
  auto b = run_vector(c.n, c.b);
  Solver_Work work;
  float cond = 0.0f;
  ASSERT_FALSE(Solve_Normal_Equations(A, b, c.n, cond, work).singular);
  const auto perm = work.perm;
  auto As = run_matrix(c.n, c.A);
  auto bs = run_vector(c.n, c.b);
  for (int j = 1; j <= c.n; ++j) As(3, j) *= 1.0e6;
  bs(3) *= 1.0e6;
  ASSERT_FALSE(Solve_Normal_Equations(As, bs, c.n, cond, work).singular);
  for (int i = 1; i <= c.n; ++i) {
    EXPECT_EQ(work.perm(i), perm(i));
    EXPECT_NEAR(bs(i), b(i), 1.0e-12 * std::fabs(b(i)) + 1.0e-14);
  }
  // |M(1,1)| = |M(2,1)| = 1 after equilibration: row 1 stays the first pivot.
  korv::Array2<double> T(2, 2);
  T(1, 1) = 1.0, T(1, 2) = 1.0, T(2, 1) = -2.0, T(2, 2) = 2.0;
  korv::Array1<double> t(2);
  t(1) = 3.0, t(2) = 2.0;
  ASSERT_FALSE(Solve_Normal_Equations(T, t, 2, cond, work).singular);
  EXPECT_EQ(work.perm(1), 1);
  EXPECT_EQ(work.perm(2), 2);
  EXPECT_NEAR(t(1), 1.0, 1.0e-15);  // x + y = 3, -2x + 2y = 2
  EXPECT_NEAR(t(2), 2.0, 1.0e-15);
}

// Singular and near-singular matrices: the failing parameter is named and
// the arrays are left as they were.  The nearly dependent pair differs by
// 1e-14, which an absolute pivot threshold of 1e-40 would let through.
TEST(SolveNormalEquations, SingularMatricesNameTheParameter) {
  struct Row {
    const char* what;
    int n;
    std::vector<double> A;  // by columns
    int column;
  };
  const std::vector<Row> rows = {
      {"one zero element", 1, {0.0}, 1},
      {"all-zero second column", 3, {1.0, 0.0, 2.0, 0.0, 0.0, 0.0, 1.0, 1.0, 3.0}, 2},
      {"all-zero third row", 3, {1.0, 2.0, 0.0, 2.0, 5.0, 0.0, 0.0, 0.0, 0.0}, 3},
      {"dependent columns", 2, {1.0, 2.0, 2.0, 4.0}, 2},
      {"nearly dependent columns", 2, {1.0, 1.0, 1.0, 1.0 + 1.0e-14}, 2},
      {"third = first + second", 3, {1.0, 2.0, 0.5, 2.0, 1.0, 3.0, 3.0, 3.0, 3.5}, 3},
  };
  Solver_Work work;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto A = run_matrix(r.n, r.A);
    const auto A0 = run_matrix(r.n, r.A);
    auto b = run_vector(r.n, std::vector<double>(static_cast<size_t>(r.n), 1.0));
    float cond = 0.0f;
    const Solve_Status st = Solve_Normal_Equations(A, b, r.n, cond, work);
    EXPECT_TRUE(st.singular);
    EXPECT_EQ(st.column, r.column);
    for (int i = 1; i <= r.n; ++i) {
      EXPECT_EQ(b(i), 1.0);
      for (int j = 1; j <= r.n; ++j) EXPECT_EQ(A(i, j), A0(i, j));
    }
  }
}

// The report: listing lines, screen lines naming the parameter, then the stop
// box ends the run with Run_Abort (not the process).
TEST(SolveNormalEquations, SingularReportEndsTheRun) {
  Refined_Param_Type param;
  param.NAMPAR = korv::Array1<korv::Fixed_Text<20>>(3);
  param.NAMPAR(1) = "Scale_ph1_pat1";
  param.NAMPAR(2) = "Zero_pat1";
  param.NAMPAR(3) = "Bck_0_pat1";
  Solve_Status st;
  st.singular = true;
  st.column = 2;
  std::vector<std::string> screen;
  Message_Unit = 6;
  Message_Sink = [&](std::string_view l) { screen.emplace_back(l); };
  korv::gui::init_gui(korv::gui::recording_backend("answer ok\n"));
  constexpr int listing = 47;
  bool aborted = false;
  const auto lines = korv::test::unit_lines(listing, [&] {
    try {
      Report_Singular_Matrix(st, param, listing);
    } catch (const Run_Abort& a) {
      aborted = true;
      EXPECT_EQ(a.message, " Singular Matrix!!");
    }
  });
  const std::string log = korv::gui::recording_log();
  korv::gui::finish_gui();
  Message_Sink = nullptr;
  EXPECT_TRUE(aborted);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " ==> Singular matrix!!, fix some parameters!");
  EXPECT_EQ(lines[1], " ==> Parameter 2 (Zero_pat1) depends linearly on the parameters before it");
  ASSERT_EQ(screen.size(), 2u);
  EXPECT_EQ(screen[0], " => Singular matrix!!, fix some parameters!");
  EXPECT_EQ(screen[1], " => Parameter 2 (Zero_pat1) depends linearly on the parameters before it");
  EXPECT_NE(log.find("Singular Matrix!!"), std::string::npos) << log;
}


}  // namespace refine_lsq_solver_test
