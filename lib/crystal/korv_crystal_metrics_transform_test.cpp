#include <gtest/gtest.h>

#include <cmath>

#include "korv_crystal_metrics.h"

namespace korv {
namespace korv_crystal_metrics_transform_test {

constexpr double to_rad = 3.141592653589793 / 180.0;

Cell_Type make_cell(float a, float b, float c, float al, float be, float ga) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{a, b, c}}, Vec3f{{al, be, ga}}, cell);
  EXPECT_FALSE(Crys_Error_Flag);
  return cell;
}

void expect_params(const Cell_Type& cell, const double (&want)[6], double len_tol, double ang_tol, const char* what) {
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(cell.cell_len(i), want[i - 1], len_tol) << what << " length " << i;
    EXPECT_NEAR(cell.cell_ang(i), want[i + 2], ang_tol) << what << " angle " << i;
  }
}

double acosd(double x) { return std::acos(x) / to_rad; }

TEST(CrystalTransform, IdentityGivesTheCellWithoutSigmas) {
  Cell_Type cell, out;
  set_crystal_cell(Vec3f{{5.1f, 6.2f, 7.3f}}, Vec3f{{81, 95, 103}}, cell, 'A', Vec3f{{0.1f, 0.1f, 0.1f}},
                   Vec3f{{0.2f, 0.2f, 0.2f}});
  out.frame_type = 'X';
  change_setting_cell(cell, Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), out);
  EXPECT_FALSE(Crys_Error_Flag);
  expect_params(out, {5.1, 6.2, 7.3, 81, 95, 103}, 1e-5, 2e-3, "identity");
  EXPECT_EQ(out.len_sigma, Vec3f{});
  EXPECT_EQ(out.ang_sigma, Vec3f{});
  EXPECT_EQ(out.frame_type, 'C');
}

// (a', b', c') = (b, a, -c): alpha' = angle(a, -c) = 180 - beta, beta' =
// angle(b, -c) = 180 - alpha, gamma' = gamma.
TEST(CrystalTransform, AxisSwapAndReadings) {
  const Cell_Type cell = make_cell(5, 6, 7, 80, 95, 100);
  const Mat3f swap = Mat3f::from_rows({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}});
  Cell_Type out;
  change_setting_cell(cell, swap, out);
  expect_params(out, {6, 5, 7, 85, 100, 100}, 1e-5, 2e-3, "swap");

  // A matrix rows-as-vectors equals its transpose read columns-as-vectors;
  // only "it" and "IT" select that reading.
  const Mat3f m = Mat3f::from_rows({{1, 0, 1}, {0, 1, 0}, {0, 0, 1}});  // a' = a + c
  Mat3f mt;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) mt(i, j) = m(j, i);
  Cell_Type rows, it_upper, it_lower, it_mixed, plain_t;
  change_setting_cell(cell, m, rows);
  change_setting_cell(cell, mt, it_upper, "IT");
  change_setting_cell(cell, mt, it_lower, "it_convention");
  change_setting_cell(cell, mt, it_mixed, "It");
  change_setting_cell(cell, mt, plain_t);
  EXPECT_EQ(rows.cell_len, it_upper.cell_len);
  EXPECT_EQ(rows.cell_ang, it_upper.cell_ang);
  EXPECT_EQ(rows.cell_len, it_lower.cell_len);
  EXPECT_EQ(it_mixed.cell_len, plain_t.cell_len);  // "It" is no matkind
  EXPECT_EQ(it_mixed.cell_ang, plain_t.cell_ang);
  // |a + c|^2 = a^2 + c^2 + 2ac cos(beta); the transposed matrix read as rows
  // gives c' = a + c instead.
  const double ac = std::sqrt(25 + 49 + 70 * std::cos(95 * to_rad));
  EXPECT_NEAR(rows.cell_len(1), ac, 1e-5);
  EXPECT_NEAR(rows.cell_len(3), 7, 1e-5);
  EXPECT_NEAR(plain_t.cell_len(1), 5, 1e-5);
  EXPECT_NEAR(plain_t.cell_len(3), ac, 1e-5);
}

// A cell taken to a new setting and back by the inverse matrix.
TEST(CrystalTransform, InverseRestoresTheCell) {
  const Cell_Type cell = make_cell(4.9f, 8.3f, 11.2f, 72, 101, 94);
  const Mat3f m = Mat3f::from_rows({{1, 1, 0}, {0, 1, 1}, {1, 0, 2}});     // det 3
  const Mat3f inv = Mat3f::from_rows({{2, -2, 1}, {1, 2, -1}, {-1, 1, 1}});  // 3 m^-1
  Cell_Type mid, back;
  change_setting_cell(cell, m, mid);
  EXPECT_FALSE(Crys_Error_Flag);
  EXPECT_NEAR(mid.cell_vol, 3 * cell.cell_vol, 1e-3 * cell.cell_vol);
  Mat3f mi;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) mi(i, j) = inv(i, j) / 3.0f;
  change_setting_cell(mid, mi, back);
  expect_params(back, {4.9, 8.3, 11.2, 72, 101, 94}, 1e-4, 5e-3, "round trip");
}

// Singular matrices: two equal rows (gamma' would be 0, which the cell
// builder alone reads as 90 and so gives a sound-looking cube), a zero row,
// and coplanar rows a, b, a + b.
TEST(CrystalTransform, SingularMatrixIsReported) {
  const Cell_Type cell = make_cell(5, 5, 5, 90, 90, 90);
  const Mat3f singular[] = {Mat3f::from_rows({{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}),
                            Mat3f::from_rows({{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}),
                            Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {1, 1, 0}})};
  for (const Mat3f& m : singular) {
    Cell_Type out;
    change_setting_cell(cell, m, out);
    EXPECT_TRUE(Crys_Error_Flag);
    EXPECT_EQ(Crys_Error_Message.substr(0, 21), " Bad cell parameters ");
    change_setting_cell(cell, m, out, "IT");
    EXPECT_TRUE(Crys_Error_Flag);
  }
  // A sound matrix afterwards clears the pair.
  Cell_Type out;
  change_setting_cell(cell, Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), out);
  EXPECT_FALSE(Crys_Error_Flag);
}

// Flat but genuine cells (V / abc of 1e-3 and below) that the cell builder
// accepts keep their setting under a unimodular matrix: no error.
TEST(CrystalTransform, FlatCellsAreCells) {
  struct Case {
    float a, b, c, al, be, ga;
  } cases[] = {{5, 6, 7, 90, 90, 0.05f}, {5, 6, 7, 90, 90, 0.02f}, {5, 6, 7, 90, 0.05f, 90}};
  for (const Case& k : cases) {
    const Cell_Type cell = make_cell(k.a, k.b, k.c, k.al, k.be, k.ga);
    for (const Mat3f& m : {Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}),
                           Mat3f::from_rows({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}})}) {
      Cell_Type out;
      change_setting_cell(cell, m, out);
      EXPECT_FALSE(Crys_Error_Flag) << k.al << " " << k.be << " " << k.ga;
      EXPECT_NEAR(out.cell_vol, cell.cell_vol, 0.2 * cell.cell_vol);  // single-precision acos near 1
    }
  }
}

// Primitive cells by hand (vectors of the table, International Tables
// Vol. A, 5.1): volume V/2 for A, B, C, I; V/4 for F; V/3 for R.
TEST(CrystalTransform, PrimitiveCells) {
  const double a = 3, b = 4, c = 5;
  const Cell_Type ortho = make_cell(3, 4, 5, 90, 90, 90);
  const double ha = std::sqrt(a * a + b * b) / 2, hb = std::sqrt(b * b + c * c) / 2, hc = std::sqrt(a * a + c * c) / 2;
  struct Case {
    const char* lattice;
    Cell_Type cell;
    double want[6];
    double volume_ratio;
  } cases[] = {
      {"A", ortho, {a, hb, hb, acosd((c * c - b * b) / (b * b + c * c)), 90, 90}, 0.5},
      {"b", ortho, {hc, b, hc, 90, acosd((c * c - a * a) / (a * a + c * c)), 90}, 0.5},
      {"C", ortho, {ha, ha, c, 90, 90, acosd((b * b - a * a) / (a * a + b * b))}, 0.5},
      {"I", make_cell(4, 4, 4, 90, 90, 90), {4, 4, 2 * std::sqrt(3.0), acosd(1 / std::sqrt(3.0)), acosd(1 / std::sqrt(3.0)), 90}, 0.5},
      {" f", make_cell(4, 4, 4, 90, 90, 90), {4 / std::sqrt(2.0), 4 / std::sqrt(2.0), 4 / std::sqrt(2.0), 60, 60, 60}, 0.25},
      // Hexagonal a = 5, c = 13: a_r = sqrt(3 a^2 + c^2)/3 and
      // sin(alpha_r/2) = 3 / (2 sqrt(3 + (c/a)^2)).
      {"R",
       make_cell(5, 5, 13, 90, 90, 120),
       {std::sqrt(244.0) / 3, std::sqrt(244.0) / 3, std::sqrt(244.0) / 3, 2 * std::asin(1.5 / std::sqrt(3 + 6.76)) / to_rad,
        2 * std::asin(1.5 / std::sqrt(3 + 6.76)) / to_rad, 2 * std::asin(1.5 / std::sqrt(3 + 6.76)) / to_rad},
       1.0 / 3},
  };
  for (const Case& k : cases) {
    Cell_Type prim;
    Mat3f t;
    get_primitive_cell(k.lattice, k.cell, prim, t);
    EXPECT_FALSE(Crys_Error_Flag) << k.lattice;
    expect_params(prim, k.want, 2e-5 * 13, 2e-3, k.lattice);
    EXPECT_NEAR(prim.cell_vol, k.volume_ratio * k.cell.cell_vol, 1e-4 * k.cell.cell_vol) << k.lattice;
    // The returned matrix gives the same cell through the metric.
    Cell_Type again;
    change_setting_cell(k.cell, t, again);
    expect_params(again, k.want, 2e-5 * 13, 2e-3, k.lattice);
  }
}

TEST(CrystalTransform, PrimitiveOfAPrimitiveLatticeCopiesTheRecord) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{5, 6, 7}}, Vec3f{{90, 100, 90}}, cell, 'A', Vec3f{{0.1f, 0.2f, 0.3f}}, Vec3f{{0, 0.5f, 0}});
  for (const char* lattice : {"P", " p", "X", ""}) {
    Cell_Type prim;
    Mat3f t;
    get_primitive_cell(lattice, cell, prim, t);
    EXPECT_EQ(prim, cell) << lattice;
    EXPECT_EQ(t, Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})) << lattice;
  }
}

int integer_det(const Mat3f& t) {
  const auto e = [&](int i, int j) { return int(std::lround(t(i, j))); };
  return e(1, 1) * (e(2, 2) * e(3, 3) - e(2, 3) * e(3, 2)) - e(1, 2) * (e(2, 1) * e(3, 3) - e(2, 3) * e(3, 1)) +
         e(1, 3) * (e(2, 1) * e(3, 2) - e(2, 2) * e(3, 1));
}

float mismatch(const Cell_Type& x, const Cell_Type& y) {
  float s = 0;
  for (int i = 1; i <= 3; ++i) s += std::fabs(x.cell_len(i) - y.cell_len(i)) + std::fabs(x.cell_ang(i) - y.cell_ang(i));
  return s;
}

TEST(CrystalTransform, SearchFindsTheFirstUnimodularMatch) {
  Mat3f t;
  bool ok = false;
  // Cubic cell onto itself: the matches are the rotations of the cube
  // (signed permutation matrices of det +1).  The first in the order is
  // the one with the smallest T(1,1) = -1, then T(2,2) = -1: diag(-1,-1,1).
  const Cell_Type cubic = make_cell(4, 4, 4, 90, 90, 90);
  get_transfm_matrix(cubic, cubic, t, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(t, Mat3f::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}));

  // A general triclinic cell has no lattice rotation but +-1; det +1
  // leaves the identity.
  const Cell_Type tric = make_cell(4.1f, 5.3f, 6.7f, 77, 84, 99);
  get_transfm_matrix(tric, tric, t, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(t, Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));

  // The strict comparison: tol 0 admits nothing.
  get_transfm_matrix(tric, tric, t, ok, 0.0f);
  EXPECT_FALSE(ok);
  // A cell of another size has no match.
  get_transfm_matrix(cubic, make_cell(5, 5, 5, 90, 90, 90), t, ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(Crys_Error_Flag);
}

// A monoclinic cell and its setting with c' = a + c (International Tables
// Vol. A, 5.1: unimodular change of basis); the matrix found maps one onto
// the other and its inverse maps back.
TEST(CrystalTransform, SearchRecoversASettingChange) {
  const Cell_Type mono = make_cell(5, 6, 7, 90, 100, 90);
  Cell_Type other;
  change_setting_cell(mono, Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {1, 0, 1}}), other);
  const double cp = std::sqrt(25 + 49 + 70 * std::cos(100 * to_rad));
  EXPECT_NEAR(other.cell_len(3), cp, 1e-5);
  EXPECT_NEAR(other.cell_ang(2), acosd((25 + 35 * std::cos(100 * to_rad)) / (5 * cp)), 2e-3);

  Mat3f t;
  bool ok = false;
  get_transfm_matrix(mono, other, t, ok, 0.01f);
  ASSERT_TRUE(ok);
  EXPECT_EQ(integer_det(t), 1);
  for (float x : t.e) EXPECT_EQ(x, std::round(x));
  Cell_Type mapped;
  change_setting_cell(mono, t, mapped);
  EXPECT_LT(mismatch(mapped, other), 0.01f);

  Mat3f back;
  get_transfm_matrix(other, mono, back, ok, 0.01f);
  ASSERT_TRUE(ok);
  change_setting_cell(other, back, mapped);
  EXPECT_LT(mismatch(mapped, mono), 0.01f);
}

}  // namespace korv_crystal_metrics_transform_test

}  // namespace korv
