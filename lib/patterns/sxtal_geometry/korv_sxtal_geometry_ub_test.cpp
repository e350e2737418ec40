/*
 * Tests the construction of UB and the cell read back from it. Expected values are computed apart
 * from the library where possible: the reciprocal metric in double by cofactors, matrix products
 * written out, cubic cases by hand and, where Python has it, 1/d from gemmi. Two properties carry
 * most checks: expect_metric shows that UB keeps the cell whatever the orientation, and Z4_From_Z1
 * shows that the given reflections diffract at the stated omega. The refusal tests start from a
 * marked matrix, to show that UB is left alone.
 */
#include "korv_sxtal_geometry.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "korv_crystal_metrics.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"
#include "korv_text.h"

namespace korv {
namespace korv_sxtal_geometry_ub_test {

constexpr double kPi = 3.14159265358979323846;
double rad(double deg) { return deg * kPi / 180.0; }

// Fills a Cell_Type through set_crystal_cell, so the reciprocal quantities and matrices that the
// UB routines read are those of the library.
Cell_Type make_cell(float a, float b, float c, float al, float be, float ga) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{a, b, c}}, Vec3f{{al, be, ga}}, cell);
  return cell;
}

Vec3f mv(const Mat3f& m, const Vec3f& v) {
  Vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}

// Written out here so that the expected matrices do not rest on the mul that the code under test
// uses.
Mat3f mm(const Mat3f& a, const Mat3f& b) {
  Mat3f c;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) c(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
  return c;
}

// A rotation: Phi(a).X(b).Phi(c).
Mat3f rotation(float a, float b, float c) {
  // Any three angles give a proper rotation, so the result can stand for U in U.B without changing
  // the metric.
  Mat3f p1, x, p2;
  Phi_Rotation_Matrix(a, p1);
  Chi_Rotation_Matrix(b, x);
  Phi_Rotation_Matrix(c, p2);
  return mm(mm(p1, x), p2);
}

// Reciprocal metric in double from the direct cell: G* = G^-1
// (International Tables Vol. B, 1.1.3).
void reciprocal_metric(double a, double b, double c, double al, double be, double ga, double gs[3][3]) {
  const double ca = std::cos(rad(al)), cb = std::cos(rad(be)), cg = std::cos(rad(ga));
  const double g[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
  // The determinant of the direct metric, which is the square of the cell volume.
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                     g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cyclic indices give the cofactors their signs without a separate factor. For i = j = 0 the
      // term is g11 g22 - g12^2, which for a right-angled cell is b^2 c^2, and over the
      // determinant 1/a^2.
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      gs[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
    }
}

void expect_metric(const Mat3f& ub, const double gs[3][3], double tol) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      // Element (i, j) of UB^T.UB, the dot product of columns i and j. A rotation drops out of it,
      // so this checks lengths and angles of the cell but not its orientation.
      double g = 0;
      for (int k = 1; k <= 3; ++k) g += ub(k, i) * ub(k, j);
      EXPECT_NEAR(g, gs[i - 1][j - 1], tol) << i << "," << j;
    }
}

struct CellCase {
  float a, b, c, al, be, ga;
};
// From cubic through hexagonal and monoclinic to two triclinic cells. Other tests refer to entries
// by index, so the order must be kept and new cells belong at the end.
const CellCase kCells[] = {{5, 5, 5, 90, 90, 90},
                           {3, 3, 5, 90, 90, 120},
                           {5.4f, 8.1f, 6.2f, 90, 103.5f, 90},
                           {6.698f, 6.293f, 5.882f, 96.90f, 104.64f, 79.55f},
                           {7.1f, 9.3f, 4.4f, 63.0f, 111.0f, 99.0f}};

// Cubic a = 5: B = diag(0.2); any cell: B^T B = G*, B upper triangular
// (Busing & Levy 1967, eq. 3).
TEST(SxtalUB, BusingLevyBMatrix) {
  Mat3f b;
  Busing_Levy_B_Matrix(make_cell(5, 5, 5, 90, 90, 90), b);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(b(i, j), i == j ? 0.2 : 0.0, 1e-7);
  for (const CellCase& c : kCells) {
    Busing_Levy_B_Matrix(make_cell(c.a, c.b, c.c, c.al, c.be, c.ga), b);
    double gs[3][3];
    reciprocal_metric(c.a, c.b, c.c, c.al, c.be, c.ga, gs);
    expect_metric(b, gs, 2e-6);
    // Exact zeros, with no tolerance: these elements are cleared and not computed.
    EXPECT_EQ(b(2, 1), 0.0f);
    EXPECT_EQ(b(3, 1), 0.0f);
    EXPECT_EQ(b(3, 2), 0.0f);
  }
}

// UB from two reflections and their phi-axis vectors recovers a known
// orientation; a third reflection then gets the vector of the known UB.
TEST(SxtalUB, ReflectionVectorsRecoverOrientation) {
  Mat3f b;
  const Cell_Type cubic = make_cell(5, 5, 5, 90, 90, 90);
  Busing_Levy_B_Matrix(cubic, b);
  Mat3f ub;
  // Starts at a value that is no result code, so the 0 below must have been written by the call.
  int ierr = 3;
  const Vec3f x{{1, 0, 0}}, y{{0, 1, 0}};
  // Vectors taken from B itself mean that U is the identity, so UB must come back equal to B.
  UB_From_Reflection_Vectors(b, x, y, mv(b, x), mv(b, y), ub, ierr);
  EXPECT_EQ(ierr, 0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(ub(i, j), b(i, j), 1e-7);

  const float rots[][3] = {{30, 20, -50}, {-120, 75, 10}, {200, 150, 33}};
  const Vec3f h1{{1, 2, -1}}, h2{{0, -1, 3}}, h3{{2, 1, 1}};
  for (const CellCase& c : kCells) {
    Busing_Levy_B_Matrix(make_cell(c.a, c.b, c.c, c.al, c.be, c.ga), b);
    for (const auto& r : rots) {
      const Mat3f known = mm(rotation(r[0], r[1], r[2]), b);
      // The second vector need only lie in the plane of the pair.
      Vec3f u2 = mv(known, h2);
      const Vec3f u1 = mv(known, h1);
      // Mixing in u1 keeps u2 in the plane of the pair, and the positive factor 0.5 keeps it on
      // the same side of u1. The triad is then unchanged; a negative factor would turn its normal
      // round.
      for (int i = 1; i <= 3; ++i) u2(i) = 0.5f * u2(i) + 0.8f * u1(i);
      UB_From_Reflection_Vectors(b, h1, h2, u1, u2, ub, ierr);
      ASSERT_EQ(ierr, 0);
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(ub(i, j), known(i, j), 2e-6);
      // h3 took no part in the construction, so it tests the matrix away from the two reflections
      // that fixed it.
      const Vec3f z = mv(ub, h3), zk = mv(known, h3);
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(z(i), zk(i), 2e-6);
    }
  }
  // (-2 0 0) is antiparallel to (100), so the crystal pair spans no plane although the measured
  // pair does.
  UB_From_Reflection_Vectors(b, x, Vec3f{{-2, 0, 0}}, mv(b, x), mv(b, y), ub, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(ub, Mat3f{});
  // Now the crystal pair is good and the measured one is degenerate; both failures give the same
  // code and a zero matrix.
  UB_From_Reflection_Vectors(b, x, y, mv(b, x), Vec3f{}, ub, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(ub, Mat3f{});
}

// Measured four-circle angles of two reflections (bisecting setting,
// Busing & Levy 1967) -> UB -> the angles of a third reflection.
TEST(SxtalUB, AnglesToUBToThirdReflectionAngles) {
  const float lambda = 1.2f;
  const Vec3f hs[3] = {{{1, 2, -1}}, {{0, -1, 3}}, {{2, 1, 1}}};
  for (const CellCase& c : kCells) {
    Mat3f b;
    Busing_Levy_B_Matrix(make_cell(c.a, c.b, c.c, c.al, c.be, c.ga), b);
    // The orientation to be recovered; the angles of all three reflections are derived from it.
    const Mat3f known = mm(rotation(-40, 63, 115), b);
    float tth[3], om[3], chi[3], phi[3];
    Vec3f u[3];
    for (int n = 0; n < 3; ++n) {
      const Vec3f z = mv(known, hs[n]);
      float d = 0, th = 0;
      int ierr = 0;
      Dspacing_Theta_From_Z(lambda, z, d, th, ierr);
      ASSERT_EQ(ierr, 0);
      // Bisecting setting: chi and phi are the elevation and azimuth of z, and omega equals theta.
      Chi_Phi_Of_Vector(z, chi[n], phi[n]);
      tth[n] = 2 * th;
      om[n] = th;
      Z1_From_Four_Circle_Angles(lambda, tth[n], om[n], chi[n], phi[n], u[n]);
    }
    Mat3f ub;
    int ierr = 0;
    // Only the first two reflections enter; the third is kept back for the comparison.
    UB_From_Reflection_Vectors(b, hs[0], hs[1], u[0], u[1], ub, ierr);
    ASSERT_EQ(ierr, 0);
    const Vec3f z3 = mv(ub, hs[2]);
    float d = 0, th = 0, ch = 0, ph = 0;
    // The angles of the third reflection are computed from the new UB in the same way as from the
    // known one, so they differ only by the error of the matrix.
    Dspacing_Theta_From_Z(lambda, z3, d, th, ierr);
    Chi_Phi_Of_Vector(z3, ch, ph);
    EXPECT_NEAR(2 * th, tth[2], 1e-3);
    EXPECT_NEAR(ch, chi[2], 1e-3);
    EXPECT_NEAR(ph, phi[2], 1e-3);
  }
}

// The UB of two reflections of the horizontal plane puts both in diffraction
// at chi = phi = 0: h2 at omega2, h1 at omega2 + theta1 - theta2 + phi12,
// and keeps the metric.
TEST(SxtalUB, TwoReflectionsOfTheHorizontalPlane) {
  const float lambda = 1.0f;
  const struct {
    int cell;
    Vec3f h1, h2;
    float omega2;
  } cases[] = {{0, {{1, 0, 0}}, {{0, 1, 0}}, 5.739170f},
               {0, {{1, 1, 0}}, {{0, 0, 2}}, 30.0f},
               {1, {{1, 0, 0}}, {{1, 1, 0}}, -12.0f},
               {3, {{1, 2, -1}}, {{0, -1, 3}}, 47.0f},
               {4, {{2, 0, 1}}, {{-1, 1, 1}}, 100.0f}};
  for (const auto& t : cases) {
    const CellCase& c = kCells[t.cell];
    const Cell_Type cell = make_cell(c.a, c.b, c.c, c.al, c.be, c.ga);
    Mat3f ub;
    bool ok = false;
    // Filled with x so that the blanks expected afterwards show that success clears the message
    // and keeps its length.
    std::string mess(80, 'x');
    UB_From_Two_Reflections(lambda, cell, t.h1, t.h2, t.omega2, ub, ok, mess);
    ASSERT_TRUE(ok) << mess;
    EXPECT_EQ(mess, std::string(80, ' '));
    double gs[3][3];
    reciprocal_metric(c.a, c.b, c.c, c.al, c.be, c.ga, gs);
    expect_metric(ub, gs, 5e-6);
    // Squares of the two reciprocal lengths and their scalar product, summed in double from the
    // independent metric and not from the cell under test.
    double q1 = 0, q2 = 0, q12 = 0;
    const float h1[3] = {t.h1(1), t.h1(2), t.h1(3)}, h2[3] = {t.h2(1), t.h2(2), t.h2(3)};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        q1 += h1[i] * gs[i][j] * h1[j];
        q2 += h2[i] * gs[i][j] * h2[j];
        q12 += h1[i] * gs[i][j] * h2[j];
      }
    const double d1 = std::sqrt(q1), d2 = std::sqrt(q2);
    const double th1 = std::asin(lambda * d1 / 2) * 180 / kPi, th2 = std::asin(lambda * d2 / 2) * 180 / kPi;
    const double phi12 = std::acos(q12 / (d1 * d2)) * 180 / kPi;
    // The first reflection is expected ahead of the second by the angle between them. For the
    // first case this is 5.739 + 90 = 95.739, since both theta are equal.
    const double om1 = t.omega2 + th1 - th2 + phi12;
    const struct {
      Vec3f h;
      double omega, theta, dstar;
    } refl[2] = {{t.h1, om1, th1, d1}, {t.h2, t.omega2, th2, d2}};
    for (const auto& r : refl) {
      Vec3f z4;
      // Rotates by omega alone, as chi and phi are 0 in this construction.
      Z4_From_Z1(mv(ub, r.h), static_cast<float>(r.omega), 0, 0, z4);
      // The diffracting position of a vector in the horizontal plane: d*(cos theta, -sin theta,
      // 0).
      EXPECT_NEAR(z4(1), r.dstar * std::cos(rad(r.theta)), 5e-6);
      EXPECT_NEAR(z4(2), -r.dstar * std::sin(rad(r.theta)), 5e-6);
      EXPECT_NEAR(z4(3), 0, 5e-6);
    }
  }
  // By hand, cubic a = 5: (010) at omega2 = theta lies along x, (100) along
  // +y, so (001) is along -z.
  Mat3f ub;
  bool ok = false;
  std::string mess(10, ' ');
  UB_From_Two_Reflections(1.0f, make_cell(5, 5, 5, 90, 90, 90), Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}},
                          static_cast<float>(std::asin(0.1) * 180 / kPi), ub, ok, mess);
  ASSERT_TRUE(ok);
  // Columns are the images of (100), (010) and (001). With the first along y and the second along
  // x, a right-handed set needs the third along y cross x = -z.
  const Mat3f hand = Mat3f::from_rows({{0, 0.2f, 0}, {0.2f, 0, 0}, {0, 0, -0.2f}});
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(ub(i, j), hand(i, j), 2e-6);
}

TEST(SxtalUB, TwoReflectionsRefused) {
  const Cell_Type cubic = make_cell(5, 5, 5, 90, 90, 90);
  // Nine different values, so that a partial write or a cleared matrix would be noticed in the
  // comparison below.
  const Mat3f before = Mat3f::from_rows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  const struct {
    Vec3f h1, h2;
    const char* message;
  } cases[] = {
      {{{1, 1, 0}}, {{2, 2, 0}}, "The two provided reflections are co-linear, no UB-matrix can be calculated"},
      // lambda d*/2 = 2 and 1.08: no Bragg angle, no UB.
      {{{20, 0, 0}}, {{0, 1, 0}},
       "A reflection is beyond the reach of the wavelength (lambda/(2d) > 1), no UB-matrix can be calculated"},
      {{{1, 0, 0}}, {{0, 6, 9}},
       "A reflection is beyond the reach of the wavelength (lambda/(2d) > 1), no UB-matrix can be calculated"},
  };
  // The two unreachable cases differ in which reflection is too long, so the check of either one
  // is covered.
  for (const auto& c : cases) {
    Mat3f ub = before;
    bool ok = true;
    std::string mess(120, ' ');
    UB_From_Two_Reflections(1.0f, cubic, c.h1, c.h2, 10.0f, ub, ok, mess);
    EXPECT_FALSE(ok);
    EXPECT_EQ(trimmed(mess), c.message);
    // The text is blank-padded and the string keeps the size the caller gave it, which is why the
    // comparison above trims.
    EXPECT_EQ(mess.size(), 120u);
    EXPECT_EQ(ub, before);
  }
}

// One reflection in diffraction at omega1 and the zone axis of the
// horizontal plane: h diffracts at omega1, the zone axis is vertical.
TEST(SxtalUB, ReflectionAndPlane) {
  const float lambda = 1.0f;
  const struct {
    int cell;
    Vec3i uvw;
    Vec3f h;
    float omega1;
  } cases[] = {{0, {{0, 0, 1}}, {{1, 0, 0}}, 5.739170f},
               {0, {{1, -1, 0}}, {{1, 1, 2}}, 20.0f},
               {2, {{0, 1, 0}}, {{1, 0, 1}}, -35.0f},
               {4, {{1, 1, 1}}, {{1, -1, 0}}, 75.0f}};
  for (const auto& t : cases) {
    const CellCase& c = kCells[t.cell];
    const Cell_Type cell = make_cell(c.a, c.b, c.c, c.al, c.be, c.ga);
    Zone_Basis_Type zone;
    // The axis is the one input in zone; the two basis vectors used further down are filled by the
    // call.
    zone.uvw = t.uvw;
    Mat3f ub;
    bool ok = false;
    std::string mess(80, 'x');
    UB_From_Reflection_And_Plane(lambda, cell, zone, t.h, t.omega1, ub, ok, mess);
    ASSERT_TRUE(ok) << mess;
    EXPECT_EQ(trimmed(mess), "");
    double gs[3][3];
    reciprocal_metric(c.a, c.b, c.c, c.al, c.be, c.ga, gs);
    expect_metric(ub, gs, 5e-6);
    // Both basis vectors lie in the zone.
    for (const Vec3i& v : {zone.basis_x, zone.basis_y})
      EXPECT_EQ(v(1) * t.uvw(1) + v(2) * t.uvw(2) + v(3) * t.uvw(3), 0);
    // The reciprocal length of h from the independent metric, in double.
    const double d = std::sqrt(
        [&] {
          double q = 0;
          const float h[3] = {t.h(1), t.h(2), t.h(3)};
          for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) q += h[i] * gs[i][j] * h[j];
          return q;
        }());
    // In radians, so the cosine and sine below take it without rad.
    const double th = std::asin(lambda * d / 2);
    Vec3f z4;
    Z4_From_Z1(mv(ub, t.h), t.omega1, 0, 0, z4);
    EXPECT_NEAR(z4(1), d * std::cos(th), 5e-6);
    EXPECT_NEAR(z4(2), -d * std::sin(th), 5e-6);
    EXPECT_NEAR(z4(3), 0, 5e-6);
    // Every reflection of the zone is horizontal: the zone's basis vectors.
    for (const Vec3i& v : {zone.basis_x, zone.basis_y}) {
      // With the zone axis vertical, a reflection of the zone has no z component. This holds for
      // both basis vectors and so for all their combinations.
      const Vec3f z = mv(ub, Vec3f{{float(v(1)), float(v(2)), float(v(3))}});
      EXPECT_NEAR(z(3), 0, 5e-6);
    }
  }
}

TEST(SxtalUB, ReflectionAndPlaneRefused) {
  const Cell_Type cubic = make_cell(5, 5, 5, 90, 90, 90);
  const Mat3f before = Mat3f::from_rows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  Zone_Basis_Type zone;
  zone.uvw = Vec3i{{0, 0, 1}};
  Mat3f ub = before;
  bool ok = true;
  // The longer of the two messages expected below has exactly 100 characters, which this size just
  // holds.
  std::string mess(100, ' ');
  // h is parallel to the axis: the zone law gives 1 instead of 0, and the call is refused before
  // the basis is filled.
  UB_From_Reflection_And_Plane(1.0f, cubic, zone, Vec3f{{0, 0, 1}}, 10.0f, ub, ok, mess);
  EXPECT_FALSE(ok);
  EXPECT_EQ(trimmed(mess),
            "The given reflection:    0.000   0.000   1.000 is not perpendicular to:    0.000   0.000   1.000");
  EXPECT_EQ(ub, before);
  // (10 0 0) of a = 5 needs lambda/(2d) = 1: reachable; (12 0 0) is not.
  ok = true;
  // (12 0 0) lies in the zone and passes the first check, but lambda d* / 2 = 12 * 0.2 / 2 = 1.2.
  // ok is set back to true above so that the false below is a new result.
  UB_From_Reflection_And_Plane(1.0f, cubic, zone, Vec3f{{12, 0, 0}}, 10.0f, ub, ok, mess);
  EXPECT_FALSE(ok);
  EXPECT_EQ(trimmed(mess),
            "A reflection is beyond the reach of the wavelength (lambda/(2d) > 1), no UB-matrix can be calculated");
  EXPECT_EQ(ub, before);
}

TEST(SxtalUB, CellFromUB) {
  // Orthorhombic diag(0.2, 0.25, 0.1) by hand: a, b, c = 5, 4, 10.
  const Mat3f ub = Mat3f::from_rows({{0.2f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.1f}});
  Vec<float, 6> d{}, r{};
  // No unit is given, so the cells are returned through the pointers and no report is written.
  Write_UB_Cell_Info(ub, std::nullopt, &d, &r);
  const float dd[6] = {5, 4, 10, 90, 90, 90}, rr[6] = {0.2f, 0.25f, 0.1f, 90, 90, 90};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(d(i), dd[i - 1], 1e-5);
    EXPECT_NEAR(r(i), rr[i - 1], 1e-5);
  }
  // Any cell, any orientation: the cell comes back from U.B.
  for (const CellCase& c : kCells) {
    Mat3f b;
    Busing_Levy_B_Matrix(make_cell(c.a, c.b, c.c, c.al, c.be, c.ga), b);
    // The rotation must not affect the cell. The reciprocal cell is not wanted here, and a null
    // pointer skips it.
    Write_UB_Cell_Info(mm(rotation(17, -48, 230), b), std::nullopt, &d, nullptr);
    const float in[6] = {c.a, c.b, c.c, c.al, c.be, c.ga};
    // Lengths are compared relative to their size; the angles below have an absolute tolerance in
    // degrees.
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(d(i), in[i - 1], 2e-5 * in[i - 1]);
    for (int i = 4; i <= 6; ++i) EXPECT_NEAR(d(i), in[i - 1], 3e-3);
  }
}

TEST(SxtalUB, CellReport) {
  // diag(0.25, 0.5, 0.125): a, b, c = 4, 2, 8, exact in binary.
  const Mat3f ub = Mat3f::from_rows({{0.25f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.125f}});
  // The lines are compared as exact text, hence the powers of two: 1 / 0.25 = 4 prints without
  // rounding noise. An aligned axis gives a cosine of exactly 1, which stays out of the branch for
  // values above 1 and its extra line.
  const auto lines = test::unit_lines(31, [&](int lun) { Write_UB_Cell_Info(ub, lun); });
  const std::vector<std::string> expected = {
      "",
      " => Parameters deduced from the UB matrix ",
      " => Direct     cell dimensions:      4.00000     2.00000     8.00000      90.0000  90.0000  90.0000",
      " => Reciprocal cell dimensions:   0.25000000  0.50000000  0.12500000      90.0000  90.0000  90.0000",
      "",
      " =>  Inverse of UB-Matrix ",
      "",
      "             X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)",
      "          H    4.00000000    0.00000000    0.00000000",
      "          K    0.00000000    2.00000000    0.00000000",
      "          L    0.00000000    0.00000000    8.00000000",
      "",
      "    With all diffractometer angles set to 0, the angles between the ",
      "    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...",
      "    (A*-X  B*-X  C*-X)  (      0.0000     90.0000     90.0000)",
      "    (A*-Y  B*-Y  C*-Y)  (     90.0000      0.0000     90.0000)",
      "    (A*-Z  B*-Z  C*-Z)  (     90.0000     90.0000      0.0000)",
  };
  EXPECT_EQ(lines, expected);
  // Without a unit nothing is written.
  EXPECT_EQ(test::unit_output(31, [&] { Write_UB_Cell_Info(ub); }), "");
}

}  // namespace korv_sxtal_geometry_ub_test

}  // namespace korv

namespace korv {
namespace korv_sxtal_geometry_ub_test {

// 1/d of a triclinic cell two ways, |B h| and the cell formula, against
// gemmi's UnitCell.calculate_d.
TEST(SxtalUB, InverseDSpacingAgainstGemmi) {
  const CellCase c = kCells[4];
  const int hkl[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {-2, 3, 1}, {4, -1, -3}, {3, 5, -2}};
  namespace fs = std::filesystem;
  // mkdtemp replaces the XXXXXX in place, so dir must be a writable string and holds the real name
  // afterwards.
  std::string dir = (fs::temp_directory_path() / "InverseDSpacingAgainstGemmi_XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  {
    std::ofstream py(dir + "/oracle.py");
    // Exit status 77 tells a missing gemmi module apart from a script that fails for another
    // reason.
    py << "import sys\n"
          "try:\n"
          "    import gemmi\n"
          "except ImportError:\n"
          "    sys.exit(77)\n"
          "cell = gemmi.UnitCell("
       << c.a << ", " << c.b << ", " << c.c << ", " << c.al << ", " << c.be << ", " << c.ga << ")\n";
    // One value for each line in the order of hkl; the reading loop below relies on that order.
    for (const auto& h : hkl) py << "print('%.9f' % (1.0 / cell.calculate_d([" << h[0] << ", " << h[1] << ", " << h[2] << "])))\n";
  }
  const int rc = std::system(("/usr/bin/python3 " + korv::test::shell_quoted(dir + "/oracle.py") + " > " + korv::test::shell_quoted(dir + "/out.txt") +
                              " 2> " + korv::test::shell_quoted(dir + "/err.txt")).c_str());
  // The output is read before the directory is removed, and the removal comes before the skip and
  // the later assertions, which leave the function early.
  const std::string out = test::read_file(dir + "/out.txt");
  fs::remove_all(dir);
  // 127 is the shell's status for a command it cannot find. Any other nonzero exit is a real
  // failure and is caught by the assertion that follows.
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127)
    GTEST_SKIP() << "/usr/bin/python3 with gemmi not present";
  ASSERT_EQ(WEXITSTATUS(rc), 0);
  Mat3f b;
  Busing_Levy_B_Matrix(make_cell(c.a, c.b, c.c, c.al, c.be, c.ga), b);
  std::istringstream values(out);
  for (const auto& h : hkl) {
    double inv_d = 0.0;
    ASSERT_TRUE(values >> inv_d);
    const Vec3f hv{{float(h[0]), float(h[1]), float(h[2])}};
    const Vec3f z = mv(b, hv);
    // |B.h| is 1/d, since B turns indices into a Cartesian reciprocal vector. The tolerance is
    // relative because the values span different sizes.
    EXPECT_NEAR(std::sqrt(z(1) * z(1) + z(2) * z(2) + z(3) * z(3)), inv_d, 1e-5 * inv_d) << h[0] << h[1] << h[2];
    float d = 0, theta = 0;
    int ierr = 0;
    // The second way to the spacing, directly from the six cell parameters without B. The
    // wavelength 1 affects theta, which is not compared.
    Dspacing_From_Cell_Parameters(1.0f, hv, Vec<float, 6>{{c.a, c.b, c.c, c.al, c.be, c.ga}}, d, theta, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_NEAR(1.0 / d, inv_d, 1e-5 * inv_d) << h[0] << h[1] << h[2];
  }
}

}  // namespace korv_sxtal_geometry_ub_test

}  // namespace korv
