// Tests of the Niggli reduction.  Reference values are hand calculations
// (the metric of the new basis vectors written out) and the Niggli
// conditions of International Tables Vol. A, 9.2.5 (Krivy & Gruber 1976),
// checked here by an independent routine in double precision; random cells
// are reduced from several bases of one lattice, which must all give the
// same Niggli cell.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "korv_crystal_metrics.h"
#include "korv_math_general.h"
#include "korv_text.h"

namespace korv {
namespace korv_crystal_metrics_niggli_test {

struct G6 {
  double A, B, C, xi, eta, zeta;
};

G6 g6_of(const Cell_Type& c) {
  return {c.GD(1, 1), c.GD(2, 2), c.GD(3, 3), 2.0 * c.GD(2, 3), 2.0 * c.GD(1, 3), 2.0 * c.GD(1, 2)};
}

// M G M^T in double: the metric of the basis whose rows are given by m.
G6 transformed(const Cell_Type& c, const Mat3f& m) {
  double g[3][3], r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g[i][j] = c.GD(i + 1, j + 1);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) s += m(i + 1, k + 1) * g[k][l] * m(j + 1, l + 1);
      r[i][j] = s;
    }
  return {r[0][0], r[1][1], r[2][2], 2.0 * r[1][2], 2.0 * r[0][2], 2.0 * r[0][1]};
}

// Main and special conditions of a Niggli-reduced (Buerger-reduced, type I
// or II) cell; e is the comparison tolerance.  Returns the first condition
// that fails, empty when all hold.
std::string niggli_violation(const G6& g, double e) {
  const double A = g.A, B = g.B, C = g.C, xi = g.xi, eta = g.eta, zeta = g.zeta;
  if (A > B + e || B > C + e) return "A <= B <= C";
  if (std::fabs(xi) > B + e || std::fabs(eta) > A + e || std::fabs(zeta) > A + e) return "|xi| <= B, |eta|, |zeta| <= A";
  // Within the tolerance a product near zero may count as either sign.
  const bool type1 = xi > -e && eta > -e && zeta > -e;
  const bool type2 = xi <= e && eta <= e && zeta <= e;
  if (!type1 && !type2) return "all products positive or all non-positive";
  if (type2 && xi + eta + zeta + A + B < -e) return "xi + eta + zeta + A + B >= 0";
  auto eq = [e](double x, double y) { return std::fabs(x - y) <= e; };
  if (eq(A, B) && std::fabs(xi) > std::fabs(eta) + e) return "A = B: |xi| <= |eta|";
  if (eq(B, C) && std::fabs(eta) > std::fabs(zeta) + e) return "B = C: |eta| <= |zeta|";
  if (!type2) {
    if (eq(xi, B) && zeta > 2.0 * eta + e) return "xi = B: zeta <= 2 eta";
    if (eq(eta, A) && zeta > 2.0 * xi + e) return "eta = A: zeta <= 2 xi";
    if (eq(zeta, A) && eta > 2.0 * xi + e) return "zeta = A: eta <= 2 xi";
  } else {
    if (eq(xi, -B) && std::fabs(zeta) > e) return "xi = -B: zeta = 0";
    if (eq(eta, -A) && std::fabs(zeta) > e) return "eta = -A: zeta = 0";
    if (eq(zeta, -A) && std::fabs(eta) > e) return "zeta = -A: eta = 0";
    if (eq(xi + eta + zeta + A + B, 0.0) && 2.0 * (A + eta) + zeta > e) return "sum = 0: 2A + 2eta + zeta <= 0";
  }
  return "";
}

float det3(const Mat3f& m) {
  return m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) - m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
         m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
}

void expect_integer_unimodular(const Mat3f& t) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(t(i, j), std::round(t(i, j)));
  EXPECT_FLOAT_EQ(det3(t), 1.0f);
}

void expect_g6_near(const G6& x, const G6& y, double tol) {
  EXPECT_NEAR(x.A, y.A, tol);
  EXPECT_NEAR(x.B, y.B, tol);
  EXPECT_NEAR(x.C, y.C, tol);
  EXPECT_NEAR(x.xi, y.xi, tol);
  EXPECT_NEAR(x.eta, y.eta, tol);
  EXPECT_NEAR(x.zeta, y.zeta, tol);
}

Cell_Type make_cell(float a, float b, float c, float al, float be, float ga) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{a, b, c}}, Vec3f{{al, be, ga}}, cell);
  return cell;
}

struct ReducedCase {
  const char* name;
  float in[6];
  float out[6];  // reduced a, b, c, alpha, beta, gamma
};

// Reduced cells worked out by hand:
// - gamma = 150, a = b = 1: |a + b| = sqrt(2 + 2 cos 150) = 0.51764, and the
//   angle of a + b with -a is 180 - 75 = 105 degrees;
// - fcc lattice of edge 4 from a skewed basis: the primitive cell of the
//   face-centring vectors, edge 4/sqrt(2), angles 60;
// - bcc lattice of edge 4: edge 2 sqrt(3), angles arccos(-1/3) = 109.4712.
const ReducedCase kReduced[] = {
    {"cubic unchanged", {5, 5, 5, 90, 90, 90}, {5, 5, 5, 90, 90, 90}},
    {"edges sorted", {5, 3, 4, 90, 90, 90}, {3, 4, 5, 90, 90, 90}},
    {"gamma 150", {1, 1, 1, 90, 90, 150}, {0.517638f, 1, 1, 90, 90, 105}},
};

TEST(NiggliReduction, HandCalculatedCells) {
  for (const auto& cs : kReduced) {
    SCOPED_TRACE(cs.name);
    Vec6f cell{{cs.in[0], cs.in[1], cs.in[2], cs.in[3], cs.in[4], cs.in[5]}};
    Mat3f t;
    niggli_cell_abc(cell, nullptr, nullptr, &t);
    EXPECT_FALSE(Crys_Error_Flag);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(cell(i), cs.out[i - 1], 1.0e-4f);
    for (int i = 4; i <= 6; ++i) EXPECT_NEAR(cell(i), cs.out[i - 1], 2.0e-3f);
    expect_integer_unimodular(t);
    const Cell_Type start = make_cell(cs.in[0], cs.in[1], cs.in[2], cs.in[3], cs.in[4], cs.in[5]);
    const Cell_Type red = make_cell(cell(1), cell(2), cell(3), cell(4), cell(5), cell(6));
    expect_g6_near(transformed(start, t), g6_of(red), 1.0e-4);
  }
}

TEST(NiggliReduction, NiggliPointOfCubicCell) {
  NiggliMat n;
  n(1, 1) = n(1, 2) = n(1, 3) = 25.0f;
  n(2, 1) = n(2, 2) = n(2, 3) = 0.0f;
  Vec5f p;
  Mat3f t = Mat3f::from_rows({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}});
  Niggli_Cell_NiggliMat(n, &p, nullptr, &t);
  EXPECT_FALSE(Crys_Error_Flag);
  const float want[5] = {1, 1, 0, 0, 0};
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(p(i), want[i - 1], 1.0e-6f);
  EXPECT_FLOAT_EQ(n(1, 1), 25.0f);
  EXPECT_FLOAT_EQ(n(1, 3), 25.0f);
  for (float v : t.e) EXPECT_EQ(v, 7.0f);  // without a reduced cell the matrix is not given
  // The core does not clear an earlier failure by itself; building the
  // reduced cell, or the starting cell when the matrix is asked for, does.
  set_crys_error(" earlier");
  Niggli_Cell_NiggliMat(n, &p);
  EXPECT_TRUE(Crys_Error_Flag);
  Cell_Type red;
  Niggli_Cell_NiggliMat(n, &p, &red);
  EXPECT_FALSE(Crys_Error_Flag);
  set_crys_error(" earlier");
  Niggli_Cell_NiggliMat(n, &p, nullptr, &t);
  EXPECT_FALSE(Crys_Error_Flag);

  // A reduced matrix with A = 0 gives no cell, but its point is written:
  // (0, 1, 1 / 0 0 0) reduces to (0, 1, 1), point (0, 1, 0, 0, 0).
  NiggliMat flat;
  flat(1, 1) = 1.0f;
  flat(1, 2) = 1.0f;
  flat(1, 3) = 0.0f;
  flat(2, 1) = flat(2, 2) = flat(2, 3) = 0.0f;
  Vec5f q{{9, 9, 9, 9, 9}};
  Niggli_Cell_NiggliMat(flat, &q, &red);
  EXPECT_TRUE(Crys_Error_Flag);
  const float want_flat[5] = {0, 1, 0, 0, 0};
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(q(i), want_flat[i - 1], 1.0e-6f) << i;
}

// The matrix is the first of elements -2..2 of determinant +1 that takes
// the start within 0.3 of the reduced cell, the candidates running column
// by column (T(1,1) outermost, then T(2,1), T(3,1), T(1,2), ..., T(3,3)
// innermost, each from -2 upward), worked out by hand: for the cubic cell
// -a comes before every other vector of length 5, then -b, and c for
// determinant +1; for 5, 3, 4 the rows must be +-b, +-c, +-a, and the
// first column (0, 0, -1) comes before (0, 0, 1), then T(1,2) = -1 and
// T(2,3) = +1 for determinant +1: rows -b, c, -a; for gamma = 150 the
// first vector of length 0.5176 is -a-b, of the two of length 1 at 105
// degrees to it (a and b) b has the smaller T(2,1), and then -c.  The
// same search of get_transfm_matrix from the start onto the reduced cell
// gives the same matrix.
TEST(NiggliReduction, MatrixIsTheFirstSmallMatrixThatGivesTheReducedCell) {
  struct Case {
    const char* name;
    float in[6];
    float t[3][3];
  };
  const Case cases[] = {
      {"cubic", {5, 5, 5, 90, 90, 90}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},
      {"edges sorted", {5, 3, 4, 90, 90, 90}, {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}},
      {"gamma 150", {1, 1, 1, 90, 90, 150}, {{-1, -1, 0}, {0, 1, 0}, {0, 0, -1}}},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    Vec6f cell{{cs.in[0], cs.in[1], cs.in[2], cs.in[3], cs.in[4], cs.in[5]}};
    Mat3f t;
    niggli_cell_abc(cell, nullptr, nullptr, &t);
    ASSERT_FALSE(Crys_Error_Flag);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(t(i, j), cs.t[i - 1][j - 1]) << i << " " << j;
    Cell_Type red;
    Mat3f t2;
    float p[6] = {cs.in[0], cs.in[1], cs.in[2], cs.in[3], cs.in[4], cs.in[5]};
    niggli_cell_params(p[0], p[1], p[2], p[3], p[4], p[5], nullptr, &red, &t2);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(t2(i, j), cs.t[i - 1][j - 1]) << i << " " << j;
    Mat3f t3;
    bool ok = false;
    get_transfm_matrix(make_cell(cs.in[0], cs.in[1], cs.in[2], cs.in[3], cs.in[4], cs.in[5]), red, t3, ok);
    ASSERT_TRUE(ok);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(t3(i, j), cs.t[i - 1][j - 1]) << i << " " << j;
  }
}

TEST(NiggliReduction, CentredCubicLatticesFromSkewedBases) {
  // Cartesian bases of the fcc and bcc lattices of edge 4, deliberately
  // skewed by adding lattice vectors.
  struct Case {
    const char* name;
    Vec3f a, b, c;
    float len, ang;
  };
  const float s3 = std::sqrt(3.0f);
  const Case cases[] = {
      {"fcc", Vec3f{{0, 2, 2}}, Vec3f{{2, 2, 4}}, Vec3f{{4, 6, 6}}, 4.0f / std::sqrt(2.0f), 60.0f},
      {"bcc", Vec3f{{-2, 2, 2}}, Vec3f{{0, 0, 4}}, Vec3f{{2, 2, 2}}, 2.0f * s3, 109.47122f},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    Cell_Type red;
    Vec5f p;
    niggli_cell_vect(cs.a, cs.b, cs.c, &p, &red);
    ASSERT_FALSE(Crys_Error_Flag);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(red.cell_len(i), cs.len, 1.0e-4f);
      EXPECT_NEAR(red.cell_ang(i), cs.ang, 5.0e-3f);
    }
    EXPECT_EQ(red.frame_type, 'C');
    EXPECT_NEAR(p(1), 1.0f, 1.0e-5f);
    EXPECT_NEAR(p(3), 2.0f * cosd_sp(cs.ang), 1.0e-4f);  // xi / C = 2 cos(alpha)
  }
}

// A basis whose reduction needs b - 7a: no matrix with elements in -2..2
// relates the two cells, so only a matrix accumulated through the steps can
// map the start onto the reduced cell.
TEST(NiggliReduction, MatrixBeyondSmallElementsIsAccumulated) {
  const Vec3f a{{1, 0, 0}}, b{{7, 1.2f, 0}}, c{{0.3f, 0.4f, 3}};
  Cell_Type red;
  Mat3f t;
  niggli_cell_vect(a, b, c, nullptr, &red, &t);
  ASSERT_FALSE(Crys_Error_Flag);
  expect_integer_unimodular(t);
  float biggest = 0.0f;
  for (float v : t.e) biggest = std::max(biggest, std::fabs(v));
  EXPECT_GE(biggest, 7.0f);
  // Start cell from the Cartesian vectors by hand.
  auto dot = [](const Vec3f& u, const Vec3f& v) { return u(1) * v(1) + u(2) * v(2) + u(3) * v(3); };
  Cell_Type start;
  start.GD = Mat3f::from_rows({{dot(a, a), dot(a, b), dot(a, c)}, {dot(a, b), dot(b, b), dot(b, c)},
                               {dot(a, c), dot(b, c), dot(c, c)}});
  expect_g6_near(transformed(start, t), g6_of(red), 1.0e-3);
  EXPECT_EQ(niggli_violation(g6_of(red), 1.0e-3), "");
}

// Product of a few shears v_i += f v_j (f in -1..1): a skewed basis of the
// same lattice whose single-precision metric is still accurate.
Mat3f random_unimodular(std::mt19937& rng) {
  Mat3f m = Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  std::uniform_int_distribution<int> pick(0, 2), fac(-1, 1);
  for (int step = 0; step < 4; ++step) {
    const int i = pick(rng), j = (i + 1 + pick(rng) % 2) % 3, f = fac(rng);
    for (int col = 1; col <= 3; ++col) m(i + 1, col) += static_cast<float>(f) * m(j + 1, col);
  }
  return m;
}

TEST(NiggliReduction, RandomCellsReduceToOneNiggliCellPerLattice) {
  std::mt19937 rng(20261219);
  std::uniform_real_distribution<float> len(3.0f, 9.0f), ang(60.0f, 120.0f);
  int lattices = 0;
  while (lattices < 40) {
    const float al = ang(rng), be = ang(rng), ga = ang(rng);
    if (ga + 10.0f > al + be || be + 10.0f > al + ga || al + 10.0f > be + ga || al + be + ga > 340.0f) continue;
    // The lengths drawn one by one (c first): the order in which the
    // arguments of one call are evaluated is the compiler's, and GCC and
    // clang would otherwise reduce different lattices.
    const float c = len(rng), b = len(rng), a = len(rng);
    const Cell_Type base = make_cell(a, b, c, al, be, ga);
    ASSERT_FALSE(Crys_Error_Flag);
    ++lattices;
    G6 first{};
    for (int basis = 0; basis < 4; ++basis) {
      Cell_Type start;
      change_setting_cell(base, random_unimodular(rng), start);
      ASSERT_FALSE(Crys_Error_Flag);
      Cell_Type red;
      Mat3f t;
      niggli_cell_type(start, nullptr, &red, &t);
      ASSERT_FALSE(Crys_Error_Flag);
      const G6 g = g6_of(red);
      const double e = 1.0e-4 * g.C;
      EXPECT_EQ(niggli_violation(g, 10.0 * e), "") << "lattice " << lattices << " basis " << basis << ": " << g.A << " " << g.B << " " << g.C << " " << g.xi
                                                  << " " << g.eta << " " << g.zeta;
      expect_integer_unimodular(t);
      // The matrix takes the start within 0.3 of the reduced cell (lengths
      // and angles summed); it may give, say, b and c in the other order
      // when their lengths differ by less.  A matrix that needs an element
      // beyond 2 is the product of the steps, which gives the cell itself.
      Cell_Type tc;
      change_setting_cell(start, t, tc);
      double miss = 0.0;
      for (int i = 1; i <= 3; ++i)
        miss += std::fabs(tc.cell_len(i) - red.cell_len(i)) + std::fabs(tc.cell_ang(i) - red.cell_ang(i));
      EXPECT_LT(miss, 0.3) << "lattice " << lattices << " basis " << basis;
      EXPECT_NEAR(red.cell_vol, base.cell_vol, 1.0e-3f * base.cell_vol);
      if (basis == 0)
        first = g;
      else
        expect_g6_near(g, first, 2.0e-3 * g.C);
    }
  }
}

TEST(NiggliReduction, DriversOverwriteOnlyWithoutReducedArgument) {
  // niggli_cell_params
  float a = 5, b = 3, c = 4, al = 90, be = 90, ga = 90;
  Cell_Type red;
  niggli_cell_params(a, b, c, al, be, ga, nullptr, &red);
  EXPECT_FALSE(Crys_Error_Flag);
  EXPECT_EQ(a, 5.0f);
  EXPECT_EQ(b, 3.0f);
  EXPECT_NEAR(red.cell_len(1), 3.0f, 1e-5f);
  niggli_cell_params(a, b, c, al, be, ga);
  EXPECT_NEAR(a, 3.0f, 1e-5f);
  EXPECT_NEAR(b, 4.0f, 1e-5f);
  EXPECT_NEAR(c, 5.0f, 1e-5f);
  // niggli_cell_type
  Cell_Type cell = make_cell(5, 3, 4, 90, 90, 90);
  const Cell_Type before = cell;
  niggli_cell_type(cell, nullptr, &red);
  EXPECT_EQ(cell, before);
  EXPECT_NEAR(red.cell_len(3), 5.0f, 1e-5f);
  niggli_cell_type(cell);
  EXPECT_NEAR(cell.cell_len(1), 3.0f, 1e-5f);
  EXPECT_NEAR(cell.cell_len(3), 5.0f, 1e-5f);
  // niggli_cell_abc always overwrites its array
  Vec6f arr{{5, 3, 4, 90, 90, 90}};
  niggli_cell_abc(arr, nullptr, &red);
  EXPECT_NEAR(arr(1), 3.0f, 1e-5f);
  EXPECT_NEAR(arr(3), 5.0f, 1e-5f);
}

TEST(NiggliReduction, SignNormalisationTreatsTinyProductsAsZero) {
  // One right angle and two acute ones: the product sign is zero, so all
  // three products become non-positive (angles 90 or obtuse).
  Vec6f cell{{4, 5, 6, 90, 80, 70}};
  niggli_cell_abc(cell);
  ASSERT_FALSE(Crys_Error_Flag);
  for (int i = 4; i <= 6; ++i) EXPECT_GE(cell(i), 90.0f - 1.0e-3f);
  EXPECT_NEAR(cell(4), 90.0f, 1e-3f);
  EXPECT_NEAR(cell(5), 100.0f, 1e-3f);
  EXPECT_NEAR(cell(6), 110.0f, 1e-3f);
}

TEST(NiggliReduction, FailuresLeaveOutputsUnchanged) {
  struct Case {
    const char* name;
    float al, be, ga;
    bool fails;
  };
  const Case cases[] = {{"angles 10 10 90", 10, 10, 90, true}, {"right angles", 90, 90, 90, false}};
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    float a = 4, b = 4, c = 4, al = cs.al, be = cs.be, ga = cs.ga;
    Cell_Type red = make_cell(9, 9, 9, 90, 90, 90);
    const Cell_Type before = red;
    niggli_cell_params(a, b, c, al, be, ga, nullptr, &red);
    EXPECT_EQ(Crys_Error_Flag, cs.fails);
    if (cs.fails) {
      EXPECT_EQ(trimmed(Crys_Error_Message), " The provided angles cannot set a unit cell!");
      EXPECT_EQ(red, before);
    }
  }
  Cell_Type red = make_cell(9, 9, 9, 90, 90, 90);
  const Cell_Type before = red;
  Mat3f t = Mat3f::from_rows({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}});
  niggli_cell_vect(Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}, Vec3f{{1, 1, 0}}, nullptr, &red, &t);
  EXPECT_TRUE(Crys_Error_Flag);
  EXPECT_EQ(trimmed(Crys_Error_Message), " The three input vectors are nor linearly independent!");
  EXPECT_EQ(Crys_Error_Message.size(), 150u);
  EXPECT_EQ(red, before);
  EXPECT_EQ(t(1, 1), 7.0f);
}

}  // namespace korv_crystal_metrics_niggli_test

}  // namespace korv
