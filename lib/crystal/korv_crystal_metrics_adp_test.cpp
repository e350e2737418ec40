// Tests of the displacement-parameter conversions, rotations and cell
// derivatives.  Expected values: hand calculations, the identities
// beta = 2 pi^2 a*_i a*_j U_ij, B = 8 pi^2 U and U_eq(isotropic U) = U
// (International Tables Vol. C, 8.2; Fischer & Tillmanns 1988), Rodrigues'
// formula, and numerical derivatives of the crystal-to-Cartesian matrix
// written out here in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "korv_crystal_metrics.h"

namespace korv {
namespace korv_crystal_metrics_adp_test {

using V6 = Vec<float, 6>;

struct CellCase {
  const char* name;
  float a, b, c, al, be, ga;
};

const CellCase kCells[] = {
    {"cubic", 10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f},
    {"hexagonal", 3.0f, 3.0f, 5.0f, 90.0f, 90.0f, 120.0f},
    {"monoclinic", 5.1f, 6.2f, 7.3f, 90.0f, 103.5f, 90.0f},
    {"triclinic", 5.0f, 6.0f, 7.0f, 80.0f, 95.0f, 105.0f},
};

Cell_Type build(const CellCase& k, std::optional<char> frame = std::nullopt) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{k.a, k.b, k.c}}, Vec3f{{k.al, k.be, k.ga}}, cell, frame);
  EXPECT_FALSE(Crys_Error_Flag);
  return cell;
}

// Conversions there and back return the input, on every cell.
TEST(CellAdp, RoundTrips) {
  const V6 x{{0.012f, 0.020f, 0.015f, 0.003f, -0.002f, 0.001f}};
  for (const CellCase& k : kCells) {
    SCOPED_TRACE(k.name);
    const Cell_Type cell = build(k);
    const V6 r[] = {convert_betas_u(convert_u_betas(x, cell), cell), convert_betas_b(convert_b_betas(x, cell), cell),
                    convert_b_u(convert_u_b(x)), convert_u_b(convert_b_u(x))};
    for (const V6& y : r)
      for (int i = 1; i <= 6; ++i) EXPECT_NEAR(y(i), x(i), 1e-6f * std::fabs(x(i)) + 1e-9f) << i;
  }
}

// Orthorhombic a = 2, b = 4, c = 5: a* = 1/2, b* = 1/4, c* = 1/5, so with all
// U_ij = 1: beta = 2 pi^2 (1/4, 1/16, 1/25, 1/8, 1/10, 1/20) in the order
// 11, 22, 33, 12, 13, 23; B = 4 beta / (a*_i a*_j).
TEST(CellAdp, ComponentOrderByHand) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{2, 4, 5}}, Vec3f{{90, 90, 90}}, cell);
  const double tp2 = 2 * std::numbers::pi * std::numbers::pi;
  const double f[6] = {0.25, 1.0 / 16, 1.0 / 25, 0.125, 0.1, 0.05};
  const V6 ones{{1, 1, 1, 1, 1, 1}};
  const V6 beta = convert_u_betas(ones, cell);
  const V6 bb = convert_b_betas(ones, cell);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(beta(i), tp2 * f[i - 1], 1e-5 * tp2 * f[i - 1]) << i;
    EXPECT_NEAR(bb(i), 0.25 * f[i - 1], 1e-6 * f[i - 1]) << i;
  }
  const V6 b = convert_betas_b(ones, cell);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(b(i), 4.0 / f[i - 1], 1e-5 * 4.0 / f[i - 1]) << i;
  // B = 8 pi^2 U: U = 0.01 gives 0.7895684.
  const V6 u{{0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f}};
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(convert_u_b(u)(i), 0.7895684, 1e-6);
}

// Cubic edge 10: U = 0.01 I gives beta11 = 2 pi^2 0.01 0.01 = 0.0019739208
// and U_eq = 0.01; B_iso = 1 gives beta11 = 0.25 0.01 = 0.0025.
TEST(CellAdp, CubicHandValues) {
  const Cell_Type cell = build(kCells[0]);
  const V6 u{{0.01f, 0.01f, 0.01f, 0, 0, 0}};
  const V6 beta = convert_u_betas(u, cell);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(beta(i), 0.0019739208, 1e-9);
  for (int i = 4; i <= 6; ++i) EXPECT_EQ(beta(i), 0.0f);
  EXPECT_NEAR(u_equiv(cell, u), 0.01, 1e-8);
  const V6 bi = get_betas_from_biso(1.0f, cell);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(bi(i), 0.0025, 1e-9);
  for (int i = 4; i <= 6; ++i) EXPECT_NEAR(bi(i), 0.0, 1e-12);
}

// An isotropic displacement written as a tensor, U_ij = U G*_ij / (a*_i a*_j),
// has U_eq = U on any cell, its beta is 2 pi^2 U G*, and that equals the
// beta of B_iso = 8 pi^2 U.
TEST(CellAdp, IsotropicTensorOnObliqueCells) {
  const float uiso = 0.02f;
  for (const CellCase& k : kCells) {
    for (std::optional<char> frame : {std::optional<char>{}, std::optional<char>{'A'}}) {
      SCOPED_TRACE(k.name);
      const Cell_Type cell = build(k, frame);
      const Mat3f& g = cell.GR;
      const Vec3f& s = cell.rec_len;
      const V6 u{{uiso, uiso, uiso, uiso * g(1, 2) / (s(1) * s(2)), uiso * g(1, 3) / (s(1) * s(3)),
                  uiso * g(2, 3) / (s(2) * s(3))}};
      EXPECT_NEAR(u_equiv(cell, u), uiso, 1e-6);
      const V6 beta = convert_u_betas(u, cell);
      const V6 fromb = get_betas_from_biso(78.95683f * uiso, cell);
      const int ii[6] = {1, 2, 3, 1, 1, 2}, jj[6] = {1, 2, 3, 2, 3, 3};
      for (int p = 0; p < 6; ++p) {
        const double expect = 2 * std::numbers::pi * std::numbers::pi * uiso * g(ii[p], jj[p]);
        EXPECT_NEAR(beta(p + 1), expect, 1e-5 * std::fabs(expect) + 1e-10) << p;
        EXPECT_NEAR(fromb(p + 1), expect, 1e-5 * std::fabs(beta(1)) + 1e-10) << p;
      }
    }
  }
}

Vec3f apply(const Mat3f& m, const Vec3f& v) {
  Vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}

void expect_vec(const Vec3f& got, double x, double y, double z, double tol = 1e-6) {
  EXPECT_NEAR(got(1), x, tol);
  EXPECT_NEAR(got(2), y, tol);
  EXPECT_NEAR(got(3), z, tol);
}

// Rotations: 90 about z maps x to y; a zero axis means z; 120 about (1,1,1)
// permutes x -> y -> z; an axis given in crystal components goes through the
// cell (hexagonal c is Cartesian z in the z // c frame, a is Cartesian x in
// the x // a frame); every result is orthogonal with the axis fixed.
TEST(CellAdp, RotationMatrix) {
  const Vec3f ex{{1, 0, 0}}, ey{{0, 1, 0}}, ez{{0, 0, 1}};
  expect_vec(apply(rot_matrix(ez, 90.0f), ex), 0, 1, 0);
  expect_vec(apply(rot_matrix(Vec3f{}, 90.0f), ex), 0, 1, 0);
  expect_vec(apply(rot_matrix(Vec3f{{1e-39f, 0, 0}}, 90.0f), ex), 0, 1, 0);  // below the smallest normal
  const Mat3f r3 = rot_matrix(Vec3f{{2, 2, 2}}, 120.0f);
  expect_vec(apply(r3, ex), 0, 1, 0);
  expect_vec(apply(r3, ey), 0, 0, 1);
  const Cell_Type hex = build(kCells[1]);
  expect_vec(apply(rot_matrix(Vec3f{{0, 0, 1}}, 90.0f, &hex), ex), 0, 1, 0);
  const Cell_Type tri_a = build(kCells[3], 'A');
  expect_vec(apply(rot_matrix(Vec3f{{1, 0, 0}}, 90.0f, &tri_a), ey), 0, 0, 1);
  const Vec3f axis{{0.3f, -1.2f, 0.5f}};
  const Mat3f r = rot_matrix(axis, 37.0f, &tri_a);
  const Vec3f ac = apply(tri_a.Cr_Orth_cel, axis);
  const Vec3f fixed = apply(r, ac);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(fixed(i), ac(i), 1e-5);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0;
      for (int k = 1; k <= 3; ++k) s += double(r(k, i)) * r(k, j);
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-6);
    }
}

// Crystal-to-Cartesian matrix in double, from the frame definitions.
void orth_dp(const double p[6], bool x_along_a, double m[3][3]) {
  const double d = std::numbers::pi / 180.0;
  const double ca = std::cos(p[3] * d), cb = std::cos(p[4] * d), cg = std::cos(p[5] * d);
  const double sa = std::sin(p[3] * d), sb = std::sin(p[4] * d), sg = std::sin(p[5] * d);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = 0;
  if (x_along_a) {
    const double n = (ca - cb * cg) / sg;
    m[0][0] = p[0];
    m[0][1] = p[1] * cg;
    m[1][1] = p[1] * sg;
    m[0][2] = p[2] * cb;
    m[1][2] = p[2] * n;
    m[2][2] = p[2] * std::sqrt(sb * sb - n * n);
  } else {
    const double mm = (cg - ca * cb) / sa;
    m[0][0] = p[0] * std::sqrt(sb * sb - mm * mm);
    m[1][0] = p[0] * mm;
    m[2][0] = p[0] * cb;
    m[1][1] = p[1] * sa;
    m[2][1] = p[1] * ca;
    m[2][2] = p[2];
  }
}

// Every derivative against central differences (angles per radian), in
// both frames, and the matrix differentiated is the cell's own.
TEST(CellAdp, DerivativesOfOrthogonalisationMatrix) {
  for (const CellCase& k : {kCells[2], kCells[3], CellCase{"oblique", 4.2f, 7.7f, 9.1f, 50.0f, 60.0f, 70.0f}}) {
    for (std::optional<char> frame : {std::optional<char>{}, std::optional<char>{'a'}, std::optional<char>{'C'}}) {
      SCOPED_TRACE(std::string(k.name) + (frame ? std::string(1, *frame) : std::string("-")));
      const bool xa = frame && *frame == 'a';
      const Cell_Type cell = build(k, frame);
      Array3<float> d(1, 1, 1, 5.0f);
      get_deriv_orth_cell(cell, d, frame);
      ASSERT_EQ(d.extent(3), 6);
      const double p0[6] = {k.a, k.b, k.c, k.al, k.be, k.ga};
      double m0[3][3];
      orth_dp(p0, xa, m0);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(cell.Cr_Orth_cel(i + 1, j + 1), m0[i][j], 1e-5 * k.c);
      for (int p = 0; p < 6; ++p) {
        const double h = p < 3 ? 1e-5 : 1e-4;  // angstrom, degree
        double pp[6], pm[6], mp[3][3], mm[3][3];
        for (int q = 0; q < 6; ++q) pp[q] = pm[q] = p0[q];
        pp[p] += h;
        pm[p] -= h;
        orth_dp(pp, xa, mp);
        orth_dp(pm, xa, mm);
        const double per = p < 3 ? 1.0 : 180.0 / std::numbers::pi;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) {
            const double num = (mp[i][j] - mm[i][j]) / (2 * h) * per;
            EXPECT_NEAR(d(i + 1, j + 1, p + 1), num, 2e-4 * (std::fabs(num) + 1.0)) << "p " << p << " (" << i + 1
                                                                                      << "," << j + 1 << ")";
          }
      }
    }
  }
}

// Cubic edge 10, x // a: dM/da is the single element (1,1) = 1; dM/dgamma has
// (1,2) = -b sin 90 = -10 and (2,2) = b cos 90 = 0.
TEST(CellAdp, DerivativesCubicByHand) {
  const Cell_Type cell = build(kCells[0], 'A');
  Array3<float> d;
  get_deriv_orth_cell(cell, d, 'A');
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(d(i, j, 1), (i == 1 && j == 1) ? 1.0f : 0.0f);
      if (!(i == 1 && j == 2)) {
        EXPECT_NEAR(d(i, j, 6), 0.0, 1e-5);
      }
    }
  EXPECT_NEAR(d(1, 2, 6), -10.0, 1e-5);
}

}  // namespace korv_crystal_metrics_adp_test

}  // namespace korv
