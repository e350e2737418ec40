// Tests of the cell record.  Expected values come from independent routes:
// hand calculation, the metric tensor inverted in double precision, numerical
// derivatives of V = abc sqrt(1 - ca^2 - cb^2 - cg^2 + 2 ca cb cg)
// (International Tables Vol. B, 1.1), and the layout of the printed report
// and of the binary block as documented.
#include <gtest/gtest.h>

#include <limits>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_io_units.h"
#include "korv_math_3d_records.h"
#include "korv_text.h"

namespace korv {
namespace korv_crystal_metrics_cell_test {

struct CellCase {
  const char* name;
  float a, b, c, al, be, ga;
};

// Cubic, hexagonal, monoclinic (unique axis b) and two triclinic cells.
const CellCase kCells[] = {
    {"cubic", 10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f},
    {"hexagonal", 3.0f, 3.0f, 5.0f, 90.0f, 90.0f, 120.0f},
    {"monoclinic", 5.1f, 6.2f, 7.3f, 90.0f, 103.5f, 90.0f},
    {"triclinic", 5.0f, 6.0f, 7.0f, 80.0f, 95.0f, 105.0f},
    {"oblique", 4.2f, 7.7f, 9.1f, 50.0f, 60.0f, 70.0f},
};

using M3 = double[3][3];

// Direct metric tensor in double precision straight from the definition
// G(i,j) = a_i . a_j.
void metric_dp(const CellCase& k, M3 g) {
  const double d = std::numbers::pi / 180.0;
  const double l[3] = {k.a, k.b, k.c};
  const double ca = std::cos(k.al * d), cb = std::cos(k.be * d), cg = std::cos(k.ga * d);
  const double cosines[3][3] = {{1, cg, cb}, {cg, 1, ca}, {cb, ca, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g[i][j] = l[i] * l[j] * cosines[i][j];
}

double det_dp(const M3 m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

void inverse_dp(const M3 m, M3 r) {
  const double d = det_dp(m);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      r[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / d;
    }
}

// Volume in double from the definition, for numerical derivatives.
double volume_dp(const double p[6]) {
  const double d = std::numbers::pi / 180.0;
  const double ca = std::cos(p[3] * d), cb = std::cos(p[4] * d), cg = std::cos(p[5] * d);
  return p[0] * p[1] * p[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
}

double matprod(const Mat3f& a, const Mat3f& b, int i, int j, bool transpose_a = false) {
  double s = 0;
  for (int k = 1; k <= 3; ++k) s += double(transpose_a ? a(k, i) : a(i, k)) * double(b(k, j));
  return s;
}

Cell_Type build(const CellCase& k, std::optional<char> frame = std::nullopt) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{k.a, k.b, k.c}}, Vec3f{{k.al, k.be, k.ga}}, cell, frame);
  return cell;
}

// Metric identities on every cell and in every frame: M^T M = G, G* G = I,
// the inverses, B^T B = G*, V = det M = sqrt(det G), and the reciprocal cell
// read from the inverse of G computed independently in double precision.
TEST(CellMetrics, IdentitiesOnTableOfCells) {
  for (const CellCase& k : kCells) {
    for (std::optional<char> frame : {std::optional<char>{}, std::optional<char>{'A'}, std::optional<char>{'a'},
                                      std::optional<char>{'C'}, std::optional<char>{'Z'}}) {
      SCOPED_TRACE(std::string(k.name) + " frame " + (frame ? std::string(1, *frame) : std::string("none")));
      const Cell_Type cell = build(k, frame);
      ASSERT_FALSE(Crys_Error_Flag);
      M3 g, gr;
      metric_dp(k, g);
      inverse_dp(g, gr);
      const double scale = std::max({double(k.a), double(k.b), double(k.c)});
      for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
          const double id = i == j ? 1.0 : 0.0;
          EXPECT_NEAR(cell.GD(i, j), g[i - 1][j - 1], 2e-6 * scale * scale);
          EXPECT_NEAR(cell.GR(i, j), gr[i - 1][j - 1], 2e-6 / (scale * scale) * 10);
          EXPECT_NEAR(matprod(cell.Cr_Orth_cel, cell.Cr_Orth_cel, i, j, true), g[i - 1][j - 1], 5e-6 * scale * scale);
          EXPECT_NEAR(matprod(cell.GR, cell.GD, i, j), id, 2e-6);
          EXPECT_NEAR(matprod(cell.Cr_Orth_cel, cell.Orth_Cr_cel, i, j), id, 2e-6);
          EXPECT_NEAR(matprod(cell.BL_M, cell.BL_Minv, i, j), id, 2e-6);
          EXPECT_NEAR(matprod(cell.BL_M, cell.BL_M, i, j, true), gr[i - 1][j - 1], 1e-6);
        }
      }
      const double v = std::sqrt(det_dp(g));
      EXPECT_NEAR(cell.cell_vol, v, 2e-6 * v);
      EXPECT_NEAR(cell.rec_cell_vol, 1.0 / v, 2e-6 / v);
      double mdet = 0;
      {
        M3 m;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) m[i][j] = cell.Cr_Orth_cel(i + 1, j + 1);
        mdet = det_dp(m);
      }
      EXPECT_NEAR(mdet, v, 5e-6 * v);
      // Reciprocal cell from G* = G^-1.
      const double ra[3] = {std::sqrt(gr[0][0]), std::sqrt(gr[1][1]), std::sqrt(gr[2][2])};
      const double r2d = 180.0 / std::numbers::pi;
      EXPECT_NEAR(cell.rec_len(1), ra[0], 2e-6 * ra[0]);
      EXPECT_NEAR(cell.rec_len(2), ra[1], 2e-6 * ra[1]);
      EXPECT_NEAR(cell.rec_len(3), ra[2], 2e-6 * ra[2]);
      EXPECT_NEAR(cell.rec_ang(1), std::acos(gr[1][2] / (ra[1] * ra[2])) * r2d, 2e-4);
      EXPECT_NEAR(cell.rec_ang(2), std::acos(gr[0][2] / (ra[0] * ra[2])) * r2d, 2e-4);
      EXPECT_NEAR(cell.rec_ang(3), std::acos(gr[0][1] / (ra[0] * ra[1])) * r2d, 2e-4);
      // Frame: x // a puts a on the x axis and b in the xy plane; z // c puts c
      // on the z axis and b in the yz plane.  B is upper triangular in both.
      if (frame && (*frame == 'A' || *frame == 'a')) {
        EXPECT_NEAR(cell.Cr_Orth_cel(1, 1), k.a, 1e-5 * k.a);
        EXPECT_EQ(cell.Cr_Orth_cel(2, 1), 0.0f);
        EXPECT_EQ(cell.Cr_Orth_cel(3, 1), 0.0f);
        EXPECT_EQ(cell.Cr_Orth_cel(3, 2), 0.0f);
      } else {
        EXPECT_NEAR(cell.Cr_Orth_cel(3, 3), k.c, 1e-5 * k.c);
        EXPECT_EQ(cell.Cr_Orth_cel(1, 2), 0.0f);
        EXPECT_EQ(cell.Cr_Orth_cel(1, 3), 0.0f);
        EXPECT_EQ(cell.Cr_Orth_cel(2, 3), 0.0f);
      }
      EXPECT_EQ(cell.frame_type, frame ? *frame : 'C');
      EXPECT_NEAR(cell.BL_M(3, 3), 1.0 / k.c, 1e-6);
      EXPECT_NEAR(std::fabs(cell.BL_M(2, 1)) + std::fabs(cell.BL_M(3, 1)) + std::fabs(cell.BL_M(3, 2)), 0.0, 1e-6);
      // The Busing-Levy frame (x // a*, z // c) is that of z // c: B = (M^-1)^T
      // there, whatever the letter.
      if (!frame || (*frame != 'A' && *frame != 'a')) {
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) EXPECT_NEAR(cell.BL_M(i, j), cell.Orth_Cr_cel(j, i), 1e-6);
      }
    }
  }
}

// Hand values: hexagonal a = 3, c = 5: V = a^2 c sin 120 = 38.97114,
// a* = 2 / (a sqrt 3) = 0.3849002, c* = 0.2, gamma* = 60.
TEST(CellMetrics, HexagonalHandValues) {
  const Cell_Type cell = build(kCells[1]);
  ASSERT_FALSE(Crys_Error_Flag);
  EXPECT_NEAR(cell.cell_vol, 38.97114, 1e-4);
  EXPECT_NEAR(cell.rec_len(1), 0.3849002, 1e-6);
  EXPECT_NEAR(cell.rec_len(2), 0.3849002, 1e-6);
  EXPECT_NEAR(cell.rec_len(3), 0.2, 1e-7);
  EXPECT_NEAR(cell.rec_ang(1), 90.0, 1e-4);
  EXPECT_NEAR(cell.rec_ang(2), 90.0, 1e-4);
  EXPECT_NEAR(cell.rec_ang(3), 60.0, 1e-4);
  EXPECT_NEAR(cell.GD(1, 2), -4.5, 1e-5);         // a b cos 120
  EXPECT_NEAR(cell.GR(1, 2), 0.0740741, 1e-6);    // a*^2 cos 60 = (4/27)/2
}

// Cubic edge 10: V = 1000, V* = 0.001, a* = 0.1, G = 100 I, G* = 0.01 I,
// M = 10 I in either frame, B = 0.1 I.
TEST(CellMetrics, CubicHandValues) {
  for (std::optional<char> frame : {std::optional<char>{}, std::optional<char>{'A'}}) {
    const Cell_Type cell = build(kCells[0], frame);
    ASSERT_FALSE(Crys_Error_Flag);
    EXPECT_FLOAT_EQ(cell.cell_vol, 1000.0f);
    EXPECT_FLOAT_EQ(cell.rec_cell_vol, 0.001f);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_FLOAT_EQ(cell.rec_len(i), 0.1f);
      EXPECT_FLOAT_EQ(cell.rec_ang(i), 90.0f);
      for (int j = 1; j <= 3; ++j) {
        const float id = i == j ? 1.0f : 0.0f;
        EXPECT_NEAR(cell.GD(i, j), 100.0f * id, 1e-5);
        EXPECT_NEAR(cell.GR(i, j), 0.01f * id, 1e-9);
        EXPECT_NEAR(cell.Cr_Orth_cel(i, j), 10.0f * id, 1e-6);
        EXPECT_NEAR(cell.BL_M(i, j), 0.1f * id, 1e-8);
      }
    }
  }
}

// Angles in [0, 1.0e-5) are stored and used as 90 (negative ones are
// refused: BadParametersReported).
TEST(CellMetrics, SmallAnglesTakenAsRightAngles) {
  const float given[] = {0.0f, 1.0e-6f, 9.9e-6f};
  for (float g : given) {
    SCOPED_TRACE(g);
    Cell_Type cell;
    set_crystal_cell(Vec3f{{4.0f, 5.0f, 6.0f}}, Vec3f{{g, g, g}}, cell);
    ASSERT_FALSE(Crys_Error_Flag);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(cell.cell_ang(i), 90.0f);
    EXPECT_FLOAT_EQ(cell.cell_vol, 120.0f);
  }
}

// Sigmas are copied only when both triples are given; otherwise the sigma
// and auxiliary triples are zeroed.
TEST(CellMetrics, SigmaTriples) {
  const Vec3f s{{0.01f, 0.02f, 0.03f}}, t{{0.1f, 0.2f, 0.3f}}, aux{{7.0f, 8.0f, 9.0f}};
  struct Case {
    const char* name;
    bool with_s, with_t;
  } cases[] = {{"neither", false, false}, {"lengths only", true, false}, {"angles only", false, true}, {"both", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cell_Type cell;
    cell.len_aux = aux;
    cell.ang_aux = aux;
    cell.len_sigma = aux;
    cell.ang_sigma = aux;
    set_crystal_cell(Vec3f{{4.0f, 5.0f, 6.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell, std::nullopt,
                     c.with_s ? std::optional<Vec3f>(s) : std::nullopt,
                     c.with_t ? std::optional<Vec3f>(t) : std::nullopt);
    const bool both = c.with_s && c.with_t;
    EXPECT_EQ(cell.len_sigma, both ? s : Vec3f{});
    EXPECT_EQ(cell.ang_sigma, both ? t : Vec3f{});
    EXPECT_EQ(cell.len_aux, both ? aux : Vec3f{});
    EXPECT_EQ(cell.ang_aux, both ? aux : Vec3f{});
  }
}

// Parameters that describe no cell: a zero length, angles that cannot close
// a cell (10, 10, 90: alpha + beta < gamma, det G < 0, whose square roots
// are NaN), a flat cell (60, 60, 120: det G = 0) and a NaN.  Each gives the
// error, and the next good cell clears it.
TEST(CellMetrics, BadParametersReported) {
  const CellCase bad[] = {
      {"zero length", 5.0f, 0.0f, 7.0f, 90.0f, 90.0f, 90.0f},
      {"impossible angles", 5.0f, 6.0f, 7.0f, 10.0f, 10.0f, 90.0f},
      {"impossible, other order", 5.0f, 6.0f, 7.0f, 90.0f, 20.0f, 30.0f},
      {"flat cell", 5.0f, 6.0f, 7.0f, 60.0f, 60.0f, 120.0f},
      {"NaN length", std::nanf(""), 6.0f, 7.0f, 90.0f, 90.0f, 90.0f},
      {"NaN angle", 5.0f, 6.0f, 7.0f, 90.0f, std::nanf(""), 90.0f},
      // A negative length gives a negative volume; 200 degrees has the
      // cosine of 160 and 180 closes no cell; an infinite length.
      {"negative length", 5.0f, -6.0f, 7.0f, 90.0f, 90.0f, 90.0f},
      {"all lengths negative", -5.0f, -6.0f, -7.0f, 90.0f, 90.0f, 90.0f},
      {"angle of 200", 5.0f, 6.0f, 7.0f, 90.0f, 200.0f, 90.0f},
      {"angle of 180", 5.0f, 6.0f, 7.0f, 180.0f, 90.0f, 90.0f},
      {"angle of 560 (200 past a turn)", 5.0f, 6.0f, 7.0f, 90.0f, 560.0f, 90.0f},
      {"angle of 360", 5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 360.0f},
      {"infinite angle", 5.0f, 6.0f, 7.0f, 90.0f, std::numeric_limits<float>::infinity(), 90.0f},
      {"infinite length", std::numeric_limits<float>::infinity(), 6.0f, 7.0f, 90.0f, 90.0f, 90.0f},
  };
  for (const CellCase& k : bad) {
    for (std::optional<char> frame : {std::optional<char>{}, std::optional<char>{'A'}}) {
      SCOPED_TRACE(k.name);
      build(k, frame);
      EXPECT_TRUE(Crys_Error_Flag);
      EXPECT_EQ(Crys_Error_Message.size(), 150u);
      EXPECT_EQ(std::string(trimmed(Crys_Error_Message)), " Bad cell parameters");
      build(kCells[3], frame);
      EXPECT_FALSE(Crys_Error_Flag);
      EXPECT_EQ(Crys_Error_Message, std::string(150, ' '));
    }
  }
  // The volume of impossible angles is still computed, with the absolute
  // value under the root: V = abc sqrt|1 - 2 cos^2 10| = 210 sqrt(0.9396926).
  const Cell_Type cell = build(bad[1]);
  EXPECT_NEAR(cell.cell_vol, 210.0 * std::sqrt(0.9396926), 1e-3);
}

// A zero length makes the crystal-to-orthonormal matrix singular: its
// inversion fails, reports through the 3-D mathematics pair and leaves its
// own result (the adjugate, no longer the previous cell's inverse).
TEST(CellMetrics, ZeroLengthFailsInTheInversion) {
  Cell_Type cell = build(kCells[3]);
  const Mat3f before = cell.Orth_Cr_cel;
  Math3D_Error_Flag = false;
  set_crystal_cell(Vec3f{{5.0f, 0.0f, 7.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  EXPECT_TRUE(Crys_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Crys_Error_Message)), " Bad cell parameters");
  EXPECT_TRUE(Math3D_Error_Flag);
  EXPECT_NE(cell.Orth_Cr_cel, before);
}

// Angles below 1e-5, negative ones included, are stored and used as 90.
TEST(CellMetrics, AnglesBelowTheFloorAreNinety) {
  const CellCase cases[] = {
      {"negative angle", 5.0f, 6.0f, 7.0f, 90.0f, 90.0f, -120.0f},
      {"small negative angle", 5.0f, 6.0f, 7.0f, -5.0f, 90.0f, 90.0f},
      {"all angles negative", 5.0f, 6.0f, 7.0f, -90.0f, -90.0f, -90.0f},
      {"negative below 1e-5", 5.0f, 6.0f, 7.0f, 90.0f, -1.0e-6f, 90.0f},
      {"zero", 5.0f, 6.0f, 7.0f, 0.0f, 90.0f, 0.0f},
      {"minus infinity", 5.0f, 6.0f, 7.0f, 90.0f, -std::numeric_limits<float>::infinity(), 90.0f},
  };
  for (const CellCase& k : cases) {
    SCOPED_TRACE(k.name);
    const Cell_Type cell = build(k);
    EXPECT_FALSE(Crys_Error_Flag);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(cell.cell_ang(i), 90.0f);
    EXPECT_NEAR(cell.cell_vol, 210.0f, 1e-3f);  // 5 x 6 x 7, right angles
  }
}

// Angles beyond a turn read through their sine and cosine: 450 is a right
// angle, 420 is 60 (V = abc sqrt(1 - cos^2 60) = 210 sqrt(0.75)); they are
// stored as given.
TEST(CellMetrics, AnglesBeyondATurn) {
  const struct {
    CellCase k;
    double vol;
  } cases[] = {
      {{"450", 5.0f, 6.0f, 7.0f, 450.0f, 90.0f, 90.0f}, 210.0},
      {{"810 and 450", 5.0f, 6.0f, 7.0f, 90.0f, 810.0f, 450.0f}, 210.0},
      {{"420", 5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 420.0f}, 210.0 * std::sqrt(0.75)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.k.name);
    const Cell_Type cell = build(c.k);
    EXPECT_FALSE(Crys_Error_Flag);
    EXPECT_NEAR(cell.cell_vol, c.vol, 1e-3);
    EXPECT_EQ(cell.cell_ang(1), c.k.al);
  }
}

TEST(CellMetrics, FreeRoutinesMatchTheRecord) {
  const CellCase& k = kCells[3];
  const Vec3f len{{k.a, k.b, k.c}}, ang{{k.al, k.be, k.ga}};
  const Cell_Type cell = build(k);
  EXPECT_EQ(metrics(len, ang), cell.GD);
  Vec3f rl, ra;
  float v = 0, rv = 0;
  recip(len, ang, rl, ra, v, rv);
  EXPECT_EQ(rl, cell.rec_len);
  EXPECT_EQ(ra, cell.rec_ang);
  EXPECT_EQ(v, cell.cell_vol);
  EXPECT_EQ(rv, cell.rec_cell_vol);
  Mat3f m;
  get_cryst_orthog_matrix(len, ang, m);
  EXPECT_EQ(m, cell.Cr_Orth_cel);
  get_cryst_orthog_matrix(len, ang, m, 'a');
  EXPECT_EQ(m, build(k, 'a').Cr_Orth_cel);
}

// Cartesian vectors: |d-mode (1,0,0)| = a; the r and bl modes of a reflection
// give a vector of length 1/d(hkl); bld of a direct vector equals its d-mode
// in the z // c frame.  Hexagonal: d(100) = a sqrt(3)/2, d(110) = a/2.
TEST(CellMetrics, CartesianVectors) {
  const Cell_Type cell = build(kCells[1]);
  auto len = [](const Vec3f& v) { return std::sqrt(double(v(1)) * v(1) + double(v(2)) * v(2) + double(v(3)) * v(3)); };
  const Vec3f h100{{1, 0, 0}}, h110{{1, 1, 0}}, h001{{0, 0, 1}};
  for (const char* m : {"d", "D", "d  "}) EXPECT_NEAR(len(cart_vector(m, h100, cell)), 3.0, 1e-6) << m;
  for (const char* m : {"r", "R", "bl", "BL", "bl "}) {
    SCOPED_TRACE(m);
    EXPECT_NEAR(len(cart_vector(m, h100, cell)), 1.0 / (3.0 * std::sqrt(3.0) / 2.0), 1e-6);
    EXPECT_NEAR(len(cart_vector(m, h110, cell)), 1.0 / 1.5, 1e-6);
    EXPECT_NEAR(len(cart_vector(m, h001, cell)), 0.2, 1e-7);
  }
  const Vec3f x{{0.3f, -0.2f, 0.7f}};
  for (const char* m : {"bld", "BLD"}) {
    const Vec3f p = cart_vector(m, x, cell), q = cart_vector("d", x, cell);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(p(i), q(i), 1e-5) << m;
  }
  // Modes are matched exactly, case by case, after trailing blanks only.
  for (const char* m : {" d", "Bl", "bL", "Bld", "bLD", "x", "", "dd"}) {
    EXPECT_EQ(cart_vector(m, h110, cell), Vec3f{}) << "[" << m << "]";
    EXPECT_EQ(cart_u_vector(m, h110, cell), Vec3f{}) << "[" << m << "]";
  }
  for (const char* m : {"d", "r", "bl", "bld"}) {
    EXPECT_NEAR(len(cart_u_vector(m, h110, cell)), 1.0, 1e-6) << m;
    EXPECT_EQ(cart_u_vector(m, Vec3f{}, cell), Vec3f{}) << m;
  }
}

// sigma(V)^2 = sum over the six parameters of (dV/dp sigma_p)^2, with the
// derivatives taken numerically from the definition of V.  On the oblique
// cell (D = 0.44) a 1/D weighting of the angular terms would give a sigma
// smaller by about a third.
TEST(CellMetrics, VolumeSigmaAgreesWithNumericalDerivatives) {
  const Vec3f s{{0.002f, 0.003f, 0.001f}};
  struct SigmaCase {
    const char* name;
    Vec3f t;
  } cases[] = {{"angles only", {{0.05f, 0.08f, 0.03f}}}, {"lengths only", {{0, 0, 0}}}};
  for (const CellCase& k : kCells) {
    for (const SigmaCase& sc : cases) {
      SCOPED_TRACE(std::string(k.name) + " " + sc.name);
      const Vec3f ls = std::string(sc.name) == "angles only" ? Vec3f{} : s;
      const Vec3f& t = sc.t;
      const double p[6] = {k.a, k.b, k.c, k.al, k.be, k.ga};
      const double sig[6] = {ls(1), ls(2), ls(3), t(1), t(2), t(3)};
      double var = 0;
      for (int i = 0; i < 6; ++i) {
        double pp[6], pm[6];
        std::memcpy(pp, p, sizeof p);
        std::memcpy(pm, p, sizeof p);
        const double h = 1e-4;
        pp[i] += h;
        pm[i] -= h;
        const double dv = (volume_dp(pp) - volume_dp(pm)) / (2 * h);
        var += dv * dv * sig[i] * sig[i];
      }
      const double expected = std::sqrt(var);
      Cell_Type cell;
      set_crystal_cell(Vec3f{{k.a, k.b, k.c}}, Vec3f{{k.al, k.be, k.ga}}, cell, std::nullopt, ls, t);
      if (expected == 0.0) continue;
      EXPECT_NEAR(cell_volume_sigma(cell), expected, 2e-3 * expected + 1e-6);
      float v = 0, sv = 0;
      volume_sigma_from_cell(cell.cell_len, cell.cell_ang, ls, t, v, sv);
      EXPECT_NEAR(sv, expected, 2e-3 * expected + 1e-6);
      EXPECT_NEAR(v, volume_dp(p), 2e-6 * v);
    }
  }
}

TEST(CellMetrics, VolumeSigmaWithoutSigmas) {
  const Cell_Type cell = build(kCells[3]);
  EXPECT_EQ(cell_volume_sigma(cell), 0.0f);
  float v = -1, sv = -1;
  const CellCase& k = kCells[1];
  volume_sigma_from_cell(Vec3f{{k.a, k.b, k.c}}, Vec3f{{k.al, k.be, k.ga}}, Vec3f{}, Vec3f{}, v, sv);
  EXPECT_EQ(sv, 0.0f);
  EXPECT_NEAR(v, 38.97114, 1e-4);
  // Impossible angles: no absolute value under the root here.
  volume_sigma_from_cell(Vec3f{{5, 6, 7}}, Vec3f{{10, 10, 90}}, Vec3f{{0.01f, 0, 0}}, Vec3f{}, v, sv);
  EXPECT_TRUE(std::isnan(v));
  EXPECT_TRUE(std::isnan(sv));
}

// The report of the cubic cell of edge 10 in the z // c frame, line by line.
// Every value is known by hand; the tiny residuals of cos 90 = 6.1e-17 are
// positive in G, G* and M and carry the signs of the cofactors in M^-1 (and
// so in B = (M^-1)^T), where a negative residual or a negative zero prints
// as -0.0...
TEST(CellReport, CubicByteExact) {
  // Labels and their lengths, as documented.
  const std::vector<std::pair<std::string, size_t>> labels = {
      {"        Metric information:", 27},
      {"        -------------------", 27},
      {" => Direct cell parameters:", 27},
      {"         a = ", 13},
      {"      b = ", 10},
      {"      c = ", 10},
      {"     alpha = ", 13},
      {"   beta = ", 10},
      {"  gamma = ", 10},
      {"                        Direct Cell Volume = ", 45},
      {" => Reciprocal cell parameters:", 31},
      {"         a*= ", 13},
      {"      b*= ", 10},
      {"      c*= ", 10},
      {"     alpha*= ", 13},
      {"   beta*= ", 10},
      {"  gamma*= ", 10},
      {"                    Reciprocal Cell Volume = ", 45},
      {" => Direct and Reciprocal Metric Tensors:", 41},
      {"                   GD                                       GR", 62},
      {" =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   ", 65},
      {"     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix", 77},
      {"              Cr_Orth_cel                               Orth_Cr_cel  ", 69},
      {"     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix", 80},
      {"                BL_M                                      BL_Minv  ", 67},
  };
  for (const auto& [text, n] : labels) EXPECT_EQ(text.size(), n) << "[" << text << "]";
  auto L = [&](int i) { return labels[size_t(i)].first; };
  const std::string six(6, ' ');
  const std::string expected_lines[] = {
      "",
      L(0),
      L(1),
      "",
      L(2),
      "",
      L(3) + "     10.0000" + L(4) + "     10.0000" + L(5) + "     10.0000",
      L(6) + "      90.000" + L(7) + "      90.000" + L(8) + "      90.000",
      L(9) + "   1000.0000",
      "",
      L(10),
      "",
      L(11) + "    0.100000" + L(12) + "    0.100000" + L(13) + "    0.100000",
      L(14) + "      90.000" + L(15) + "      90.000" + L(16) + "      90.000",
      L(17) + "  0.00100000",
      "",
      L(18),
      "",
      L(19),
      "    100.0000      0.0000      0.0000" + six + "    0.010000    0.000000    0.000000",
      "      0.0000    100.0000      0.0000" + six + "    0.000000    0.010000    0.000000",
      "      0.0000      0.0000    100.0000" + six + "    0.000000    0.000000    0.010000",
      "",
      L(20),
      "",
      L(21),
      L(22),
      "     10.0000      0.0000      0.0000" + six + "    0.100000   -0.000000    0.000000",
      "      0.0000     10.0000      0.0000" + six + "   -0.000000    0.100000   -0.000000",
      "      0.0000      0.0000     10.0000" + six + "   -0.000000   -0.000000    0.100000",
      "",
      L(23),
      L(24),
      "    0.100000   -0.000000   -0.000000" + six + "     10.0000      0.0000      0.0000",
      "   -0.000000    0.100000   -0.000000" + six + "      0.0000     10.0000      0.0000",
      "    0.000000   -0.000000    0.100000" + six + "      0.0000      0.0000     10.0000",
  };
  std::string expected;
  for (const std::string& l : expected_lines) expected += l + "\n";

  const Cell_Type cell = build(kCells[0]);
  const int lun = 71;
  ASSERT_EQ(io::open_unit_memory(lun), 0);
  EXPECT_EQ(write_crystal_cell(cell, lun), 0);
  const std::string got = io::memory_contents(lun);
  io::close_unit(lun);
  EXPECT_EQ(got, expected);
}

// The frame line follows the frame letter; an unconnected unit is reported.
TEST(CellReport, FrameLineAndFailedUnit) {
  const std::string x_a = " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   \n";
  const std::string z_c = " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   \n";
  const struct {
    std::optional<char> frame;
    const std::string* line;
  } cases[] = {{'A', &x_a}, {'a', &x_a}, {'C', &z_c}, {'q', &z_c}, {std::nullopt, &z_c}};
  for (const auto& c : cases) {
    const int lun = 72;
    ASSERT_EQ(io::open_unit_memory(lun), 0);
    write_crystal_cell(build(kCells[3], c.frame), lun);
    const std::string got = io::memory_contents(lun);
    io::close_unit(lun);
    EXPECT_NE(got.find("\n\n" + *c.line + "\n"), std::string::npos) << (c.frame ? *c.frame : '-');
  }
  EXPECT_EQ(write_crystal_cell(build(kCells[0]), 73), io::io_not_connected);
}

// Cubes whose volume a^3 or metric diagonal a^2 is too wide for F12.4 (from
// 10^7): the listing's field is filled with twelve asterisks.  a = 300: the
// volume 2.7e7 is, the diagonal 90000.0000 is not; a = 4000: both are.
TEST(CellReport, WideVolumeAndMetricDiagonalFillTheirFields) {
  const std::string stars(12, '*');
  for (const float a : {300.0f, 4000.0f}) {
    SCOPED_TRACE(a);
    const int lun = 74;
    ASSERT_EQ(io::open_unit_memory(lun), 0);
    ASSERT_EQ(write_crystal_cell(build({"cube", a, a, a, 90, 90, 90}), lun), 0);
    std::istringstream text(io::memory_contents(lun));
    io::close_unit(lun);
    std::vector<std::string> lines;
    for (std::string l; std::getline(text, l);) lines.push_back(l);
    const std::string label = "                        Direct Cell Volume = ";
    bool volume = false, metric = false;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(label, 0) == 0) {
        volume = true;
        EXPECT_EQ(lines[i].substr(label.size()), stars) << lines[i];
      }
      if (lines[i].find(" GD ") != std::string::npos) {
        ASSERT_LT(i + 1, lines.size());
        metric = true;
        const std::string first = lines[i + 1].substr(0, 12);
        if (a < 1000.0f) {
          EXPECT_EQ(first, "  90000.0000") << lines[i + 1];
        } else {
          EXPECT_EQ(first, stars) << lines[i + 1];
        }
      }
    }
    EXPECT_TRUE(volume);
    EXPECT_TRUE(metric);
  }
}

// A cell nearly flat (beta = 0.009 degrees): a* = 1/(a sin beta) = 1806.6
// fits F12.6 and the reciprocal volume 1/V = 145.5 fits F12.8; the metric
// entry a*^2 = 3.26e6 does not fit F12.6: its field is asterisks.
TEST(CellReport, NearlyFlatCellGivesItsReciprocalEdgesWhole) {
  const int lun = 74;
  ASSERT_EQ(io::open_unit_memory(lun), 0);
  ASSERT_EQ(write_crystal_cell(build({"flat", 3.524f, 3.524f, 3.524f, 90, 0.009f, 90}), lun), 0);
  const std::string text = io::memory_contents(lun);
  io::close_unit(lun);
  const size_t gr = text.find(" GR\n");
  ASSERT_NE(gr, std::string::npos) << text;
  const std::string row1 = text.substr(gr + 4, text.find('\n', gr + 4) - gr - 4);
  EXPECT_EQ(row1.substr(42, 12), std::string(12, '*')) << row1;  // after three F12.4 and six blanks
  const double beta = 0.009 * 3.14159265358979323846 / 180.0;
  const size_t at = text.find("         a*= ");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_NEAR(std::strtod(text.c_str() + at + 14, nullptr), 1.0 / (3.524 * std::sin(beta)), 1.0);
  const size_t vol = text.find("Reciprocal Cell Volume = ");
  ASSERT_NE(vol, std::string::npos);
  EXPECT_NEAR(std::strtod(text.c_str() + vol + 25, nullptr), 1.0 / (3.524 * 3.524 * 3.524 * std::sin(beta)), 0.5);
}

// The printed volumes in their last digits.  V = abc sqrt|1 - ca^2 - cb^2
// - cg^2 + 2 ca cb cg| with every operation rounded to single precision
// (the cosines of the angles first), worked by hand with each step rounded;
// the exact volumes are 1662.79028, 299.55680 (1/V = 0.003338265) and
// 972.04866 (1/V = 0.001028755), which round otherwise in the last place.
// The cell with beta = 0.009 degrees, whose cosine rounds to 1 in single
// precision (the form then gives 0), prints abc sin(beta) = 0.006874 and
// 1/V = 145.4697.
TEST(CellReport, VolumesInTheirLastDigits) {
  struct Case {
    CellCase cell;
    const char* volume;
    const char* rec_volume;
  };
  const Case cases[] = {
      {{"monoclinic", 16.93f, 7.56f, 13.11f, 90, 82.29f, 90}, "   1662.7902", "  0.00060140"},
      {{"monoclinic short c", 7.71f, 12.91f, 3.08f, 90, 102.28f, 90}, "    299.5568", "  0.00333826"},
      {{"triclinic", 5.88f, 16.94f, 12.14f, 111.52f, 119.19f, 86.38f}, "    972.0486", "  0.00102876"},
      {{"nearly flat", 3.524f, 3.524f, 3.524f, 90, 0.009f, 90}, "      0.0069", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell.name);
    const int lun = 74;
    ASSERT_EQ(io::open_unit_memory(lun), 0);
    ASSERT_EQ(write_crystal_cell(build(c.cell), lun), 0);
    const std::string text = io::memory_contents(lun);
    io::close_unit(lun);
    const std::string direct = "                        Direct Cell Volume = ";
    const std::string rec = "                    Reciprocal Cell Volume = ";
    const size_t d = text.find(direct), r = text.find(rec);
    ASSERT_NE(d, std::string::npos) << text;
    ASSERT_NE(r, std::string::npos) << text;
    EXPECT_EQ(text.substr(d + direct.size(), 13), std::string(c.volume) + "\n");
    if (c.rec_volume)
      EXPECT_EQ(text.substr(r + rec.size(), 13), std::string(c.rec_volume) + "\n");
    else  // 1/V = 145.4697 to the single precision of the cell
      EXPECT_NEAR(std::strtod(text.c_str() + r + rec.size(), nullptr), 145.4697, 0.05);
  }
}

// --- Binary block ---------------------------------------------------------

float le_float(const std::string& s, size_t off) {
  std::uint32_t u = 0;
  for (int b = 0; b < 4; ++b) u |= std::uint32_t(static_cast<unsigned char>(s[off + size_t(b)])) << (8 * b);
  return std::bit_cast<float>(u);
}

struct Item {
  const char* name;
  size_t offset;
  int count;
  const float* (*field)(const Cell_Type&);
};

const Item kItems[] = {
    {"cell_len", 0, 3, [](const Cell_Type& c) { return c.cell_len.data(); }},
    {"cell_ang", 12, 3, [](const Cell_Type& c) { return c.cell_ang.data(); }},
    {"len_sigma", 24, 3, [](const Cell_Type& c) { return c.len_sigma.data(); }},
    {"ang_sigma", 36, 3, [](const Cell_Type& c) { return c.ang_sigma.data(); }},
    {"rec_len", 48, 3, [](const Cell_Type& c) { return c.rec_len.data(); }},
    {"rec_ang", 60, 3, [](const Cell_Type& c) { return c.rec_ang.data(); }},
    {"GD", 72, 9, [](const Cell_Type& c) { return c.GD.data(); }},
    {"GR", 108, 9, [](const Cell_Type& c) { return c.GR.data(); }},
    {"Cr_Orth_cel", 144, 9, [](const Cell_Type& c) { return c.Cr_Orth_cel.data(); }},
    {"Orth_Cr_cel", 180, 9, [](const Cell_Type& c) { return c.Orth_Cr_cel.data(); }},
    {"BL_M", 216, 9, [](const Cell_Type& c) { return c.BL_M.data(); }},
    {"BL_Minv", 252, 9, [](const Cell_Type& c) { return c.BL_Minv.data(); }},
    {"cell_vol", 288, 1, [](const Cell_Type& c) { return &c.cell_vol; }},
    {"rec_cell_vol", 292, 1, [](const Cell_Type& c) { return &c.rec_cell_vol; }},
};

bool same_bits(const float* a, const float* b, int n) { return std::memcmp(a, b, sizeof(float) * size_t(n)) == 0; }

Cell_Type triclinic_with_sigmas(char frame) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{5.0f, 6.0f, 7.0f}}, Vec3f{{80.0f, 95.0f, 105.0f}}, cell, frame,
                   Vec3f{{0.001f, 0.002f, 0.003f}}, Vec3f{{0.01f, 0.02f, 0.03f}});
  return cell;
}

// 297 bytes in the documented order, little-endian, matrices by columns.
TEST(CellBinary, LayoutByteExact) {
  const Cell_Type cell = triclinic_with_sigmas('a');
  std::ostringstream out(std::ios::binary);
  write_bin_crystal_cell(cell, out);
  const std::string s = out.str();
  ASSERT_EQ(s.size(), 297u);
  // 5.0f is 0x40A00000: bytes 00 00 A0 40.
  EXPECT_EQ(s.substr(0, 4), std::string("\x00\x00\xA0\x40", 4));
  for (const Item& it : kItems) {
    SCOPED_TRACE(it.name);
    std::vector<float> got;
    for (int k = 0; k < it.count; ++k) got.push_back(le_float(s, it.offset + size_t(4 * k)));
    EXPECT_TRUE(same_bits(got.data(), it.field(cell), it.count));
  }
  // Column order: bytes 72.. hold GD(1,1), GD(2,1), GD(3,1), GD(1,2), ...
  EXPECT_EQ(le_float(s, 72 + 4), cell.GD(2, 1));
  EXPECT_EQ(le_float(s, 144 + 4 * 3), cell.Cr_Orth_cel(1, 2));
  EXPECT_EQ(s[296], 'a');
}

TEST(CellBinary, RoundTripKeepsAuxiliaryTriples) {
  const Cell_Type cell = triclinic_with_sigmas('A');
  std::stringstream io(std::ios::in | std::ios::out | std::ios::binary);
  write_bin_crystal_cell(cell, io);
  write_bin_crystal_cell(build(kCells[1]), io);  // a second block follows
  Cell_Type back;
  back.len_aux = Vec3f{{1, 2, 3}};
  back.ang_aux = Vec3f{{4, 5, 6}};
  bool ok = false;
  read_bin_crystal_cell(back, io, ok);
  ASSERT_TRUE(ok);
  Cell_Type expect = cell;
  expect.len_aux = back.len_aux;
  expect.ang_aux = back.ang_aux;
  EXPECT_EQ(back, expect);
  read_bin_crystal_cell(back, io, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(back.cell_len, build(kCells[1]).cell_len);
  EXPECT_EQ(back.frame_type, 'C');
  read_bin_crystal_cell(back, io, ok);  // nothing left
  EXPECT_FALSE(ok);
}

// A stream that ends inside the block: ok is false, the items read whole
// hold the stream's values, the item cut short and all after it keep theirs.
TEST(CellBinary, TruncatedStream) {
  const Cell_Type src = triclinic_with_sigmas('A');
  std::ostringstream out(std::ios::binary);
  write_bin_crystal_cell(src, out);
  const std::string full = out.str();
  for (size_t cut : {size_t(0), size_t(5), size_t(12), size_t(200), size_t(288), size_t(294), size_t(296)}) {
    SCOPED_TRACE(cut);
    const Cell_Type before = build(kCells[2], 'Z');
    Cell_Type dst = before;
    std::istringstream in(full.substr(0, cut), std::ios::binary);
    bool ok = true;
    read_bin_crystal_cell(dst, in, ok);
    EXPECT_FALSE(ok);
    for (const Item& it : kItems) {
      const bool whole = it.offset + size_t(4 * it.count) <= cut;
      EXPECT_TRUE(same_bits(it.field(dst), it.field(whole ? src : before), it.count)) << it.name;
    }
    EXPECT_EQ(dst.frame_type, 'Z');
  }
}

}  // namespace korv_crystal_metrics_cell_test

}  // namespace korv
