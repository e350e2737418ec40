// Distances, angles, torsions and their standard deviations.  Deviations are
// checked against a finite-difference propagation done here in double
// precision from the cell parameters (own crystal-to-Cartesian matrix, a
// along x), perturbing every coordinate and every cell parameter.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_geometry.h"


namespace korv_geometry_distances_test {
using namespace korv;

constexpr double kPi = 3.14159265358979323846;

// Parameters: p[0..2] a, b, c; p[3..5] alpha, beta, gamma (degrees);
// then the fractional coordinates of the points, three per point.
using Params = std::vector<double>;

std::array<double, 3> cart(const Params& p, int point) {
  double a = p[0], b = p[1], c = p[2];
  double al = p[3] * kPi / 180, be = p[4] * kPi / 180, ga = p[5] * kPi / 180;
  double cx = c * std::cos(be);
  double cy = c * (std::cos(al) - std::cos(be) * std::cos(ga)) / std::sin(ga);
  double cz = std::sqrt(c * c - cx * cx - cy * cy);
  const double* x = &p[6 + 3 * point];
  return {a * x[0] + b * std::cos(ga) * x[1] + cx * x[2], b * std::sin(ga) * x[1] + cy * x[2], cz * x[2]};
}

std::array<double, 3> diff(const std::array<double, 3>& u, const std::array<double, 3>& v) {
  return {u[0] - v[0], u[1] - v[1], u[2] - v[2]};
}
double dotp(const std::array<double, 3>& u, const std::array<double, 3>& v) {
  return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}
std::array<double, 3> crossp(const std::array<double, 3>& u, const std::array<double, 3>& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// sqrt(sum_k (dq/dp_k sigma_k)^2) by central differences.
double propagate(const std::function<double(const Params&)>& q, const Params& p, const Params& sig) {
  double v = 0.0;
  for (size_t k = 0; k < p.size(); ++k) {
    if (sig[k] == 0.0) continue;
    double h = 1.0e-6 * std::max(1.0, std::fabs(p[k]));
    Params up = p, dn = p;
    up[k] += h;
    dn[k] -= h;
    double d = (q(up) - q(dn)) / (2 * h);
    v += d * d * sig[k] * sig[k];
  }
  return std::sqrt(v);
}

struct Triclinic {
  Cell_Type cell;
  Array3<float> d;
  Params cellp{7.1, 8.3, 9.6, 78.0, 103.5, 96.2};
  Params cells{0.002, 0.003, 0.004, 0.03, 0.05, 0.02};
  Triclinic() {
    set_crystal_cell(Vec3f{{7.1f, 8.3f, 9.6f}}, Vec3f{{78.0f, 103.5f, 96.2f}}, cell, std::nullopt,
                     Vec3f{{0.002f, 0.003f, 0.004f}}, Vec3f{{0.03f, 0.05f, 0.02f}});
    get_deriv_orth_cell(cell, d);
  }
};

Params join(const Params& a, const std::vector<Vec3f>& pts) {
  Params p = a;
  for (const Vec3f& v : pts)
    for (int i = 1; i <= 3; ++i) p.push_back(v(i));
  return p;
}

TEST(GeometryDistances, DistanceSigmaEqualsFiniteDifferencePropagation) {
  Triclinic t;
  const Vec3f x1{{0.12f, 0.23f, 0.31f}}, x2{{0.35f, 0.08f, 0.52f}};
  const Vec3f s1{{0.0004f, 0.0006f, 0.0003f}}, s2{{0.0007f, 0.0002f, 0.0005f}};
  auto dist = [](const Params& p) {
    auto u = diff(cart(p, 1), cart(p, 0));
    return std::sqrt(dotp(u, u));
  };
  Params p = join(t.cellp, {x1, x2});
  Params sig = join(t.cells, {s1, s2});
  float r = 0, s = 0;
  Distance_With_Sigma(t.cell, t.d, x1, x2, s1, s2, r, s);
  EXPECT_NEAR(r, dist(p), 2e-5);
  EXPECT_NEAR(Distance_Fractional(x1, x2, t.cell), dist(p), 2e-5);
  EXPECT_NEAR(Distance_Fractional_DP(Vec3d{{0.12, 0.23, 0.31}}, Vec3d{{0.35, 0.08, 0.52}}, t.cell), dist(p), 2e-5);
  double ref = propagate(dist, p, sig);
  EXPECT_NEAR(s, ref, 1e-3 * ref);
  // A derivative array in the other Cartesian frame (x along a) serves too.
  Array3<float> da;
  get_deriv_orth_cell(t.cell, da, 'A');
  float ra = 0, sa = 0;
  Distance_With_Sigma(t.cell, da, x1, x2, s1, s2, ra, sa);
  EXPECT_NEAR(sa, ref, 1e-3 * ref);
  // Cell sigmas alone and coordinate sigmas alone.
  Params only_cell = join(t.cells, {Vec3f{}, Vec3f{}});
  Distance_With_Sigma(t.cell, t.d, x1, x2, Vec3f{}, Vec3f{}, r, s);
  ref = propagate(dist, p, only_cell);
  EXPECT_NEAR(s, ref, 1e-3 * ref);
}

// Angle deviation from the three distance deviations taken as independent:
// sigma^2 = (s02 d02 / (d01 d21))^2 + (s01 / d01)^2 + (s21 / d21)^2, worked
// here by hand.  Without cell sigmas a distance's deviation is
// s sqrt(2) |G delta| / r for the same fractional sigma s on all six
// coordinates (d r / d x = G delta / r, G the metric tensor).
TEST(GeometryDistances, AngleSigmaFromThreeDistanceDeviationsByHand) {
  // Monoclinic 5, 6, 7, beta 100: G = diag(25, 36, 49), G13 = 35 cos(beta).
  const double a = 5, b = 6, c = 7, cb = std::cos(100 * kPi / 180);
  const double g[3][3] = {{a * a, 0, a * c * cb}, {0, b * b, 0}, {a * c * cb, 0, c * c}};
  Cell_Type cell;
  set_crystal_cell(Vec3f{{5, 6, 7}}, Vec3f{{90, 100, 90}}, cell);
  Array3<float> d;
  get_deriv_orth_cell(cell, d);
  const double sf = 0.001;
  const Vec3f s{{0.001f, 0.001f, 0.001f}};
  // x1 at the vertex, x0 along a, x2 along c: the angle is beta.
  const Vec3f x1{{0.1f, 0.2f, 0.3f}}, x0{{0.3f, 0.2f, 0.3f}}, x2{{0.1f, 0.2f, 0.5f}};
  auto dist_sigma = [&](const double dl[3], double& r) {
    double gd[3] = {0, 0, 0}, rr = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) gd[i] += g[i][j] * dl[j];
    for (int i = 0; i < 3; ++i) rr += dl[i] * gd[i];
    r = std::sqrt(rr);
    return sf * std::sqrt(2.0) * std::sqrt(gd[0] * gd[0] + gd[1] * gd[1] + gd[2] * gd[2]) / r;
  };
  const double d10[3] = {0.2, 0, 0}, d12[3] = {0, 0, 0.2}, d20[3] = {0.2, 0, -0.2};
  double d01 = 0, d21 = 0, d02 = 0;
  const double s01 = dist_sigma(d10, d01), s21 = dist_sigma(d12, d21), s02 = dist_sigma(d20, d02);
  EXPECT_NEAR(d01, 1.0, 1e-12);
  EXPECT_NEAR(d21, 1.4, 1e-12);
  // d02^2 = 1 + 1.96 - 2 (1)(1.4) cos(100).
  EXPECT_NEAR(d02 * d02, 2.96 - 2.8 * cb, 1e-12);
  const double ref =
      std::sqrt(std::pow(s02 * d02 / (d01 * d21), 2) + std::pow(s01 / d01, 2) + std::pow(s21 / d21, 2)) * 180 / kPi;
  float ang = 0, sa = 0;
  Angle_With_Sigma(cell, d, x0, x1, x2, s, s, s, ang, sa);
  ASSERT_FALSE(Geometry_Error_Flag);
  EXPECT_NEAR(ang, 100.0, 2e-4);
  EXPECT_NEAR(sa, ref, 1e-4 * ref);

  // Cubic 10, unit bonds along x and y, e = 0.01 angstrom on every atom:
  // s01 = s21 = s02 = e sqrt(2), d02 = sqrt(2), so sigma = e sqrt(8) rad,
  // not the e sqrt(4 - 2 cos 90) = 2e of a propagation over the nine
  // coordinates.
  Cell_Type cub;
  set_crystal_cell(Vec3f{{10, 10, 10}}, Vec3f{{90, 90, 90}}, cub);
  Array3<float> dc;
  get_deriv_orth_cell(cub, dc);
  const Vec3f y1{{0.5f, 0.5f, 0.5f}}, y0{{0.6f, 0.5f, 0.5f}}, y2{{0.5f, 0.6f, 0.5f}};
  Angle_With_Sigma(cub, dc, y0, y1, y2, s, s, s, ang, sa);
  EXPECT_NEAR(ang, 90.0, 2e-4);
  EXPECT_NEAR(sa, 0.01 * std::sqrt(8.0) * 180 / kPi, 1e-4);
  EXPECT_NEAR(sa, 1.6206, 1e-4);

  // Cell sigmas enter through the distances: sigma(a) = 0.01 alone on the
  // cubic cell moves only d01 (along a), s01 = 0.1 * 0.01 = 0.001, and d02,
  // s02 = 0.1^2 * 10 * 0.01 / sqrt(2) (d r / d a = x^2 a / r).
  Cell_Type cs;
  set_crystal_cell(Vec3f{{10, 10, 10}}, Vec3f{{90, 90, 90}}, cs, std::nullopt, Vec3f{{0.01f, 0, 0}}, Vec3f{});
  get_deriv_orth_cell(cs, dc);
  Angle_With_Sigma(cs, dc, y0, y1, y2, Vec3f{}, Vec3f{}, Vec3f{}, ang, sa);
  const double c01 = 0.001, c02 = 0.01 * 0.01 * 10 / std::sqrt(2.0);
  EXPECT_NEAR(sa, std::sqrt(std::pow(c02 * std::sqrt(2.0), 2) + c01 * c01) * 180 / kPi, 1e-5);
}

// Torsion deviation from isotropic sigmas sigma_k = sqrt(|(|M| s_k)|^2 / 3):
// V = (s0/(d1 sin t1))^2 + (s1/d2)^2 (cot^2 t2 - 2 A cot t2 cos tau + A^2)
//   + (s2/d2)^2 (cot^2 t1 - 2 B cot t1 cos tau + B^2) + (s3/(d3 sin t2))^2,
// A = (d2 - d1 cos t1)/(d1 sin t1), B = (d2 - d3 cos t2)/(d3 sin t2), with
// cos t1 = U1.U2, cos t2 = U2.U3 for B1 = X1 - X0, B2 = X1 - X2, B3 = X3 - X2.
TEST(GeometryDistances, TorsionSigmaFromIsotropicSigmasByHand) {
  Cell_Type unit_cell;
  set_crystal_cell(Vec3f{{1, 1, 1}}, Vec3f{{90, 90, 90}}, unit_cell);
  const Vec3f p1{{1, 0, 0}}, p2{{0, 0, 0}}, p3{{0, 0, 1}}, p4{{0, 1, 1}};
  const Vec3f z{}, e{{0.01f, 0.01f, 0.01f}}, along{{0.01f, 0, 0}};
  float t = 0, s = 0;
  // Right angles, unit bonds: cot = 0, A = B = 1, V = s0^2 + s1^2 + s2^2 + s3^2.
  Torsion_With_Sigma(unit_cell, p1, p2, p3, p4, e, e, e, e, t, s);
  EXPECT_NEAR(t, 90.0f, 1e-4);
  EXPECT_NEAR(s, 0.02 * 180 / kPi, 1e-5);
  // A sigma along the first bond alone still counts, as its isotropic
  // equivalent 0.01 / sqrt(3).
  Torsion_With_Sigma(unit_cell, p1, p2, p3, p4, along, z, z, z, t, s);
  EXPECT_NEAR(s, 0.01 / std::sqrt(3.0) * 180 / kPi, 1e-5);
  EXPECT_NEAR(s, 0.3308, 1e-4);
  // The cell's sigmas take no part.
  Cell_Type unit_s;
  set_crystal_cell(Vec3f{{1, 1, 1}}, Vec3f{{90, 90, 90}}, unit_s, std::nullopt, Vec3f{{0.01f, 0.01f, 0.01f}},
                   Vec3f{{0.5f, 0.5f, 0.5f}});
  Torsion_With_Sigma(unit_s, p1, p2, p3, p4, e, e, e, e, t, s);
  EXPECT_NEAR(s, 0.02 * 180 / kPi, 1e-5);
  Torsion_With_Sigma(unit_s, p1, p2, p3, p4, z, z, z, z, t, s);
  EXPECT_EQ(s, 0.0f);

  // Cubic 2, X0 = (1, 0, -1), X1 = 0, X2 = (0, 0, 1), X3 = (1, 1, 1):
  // d1 = sqrt 2, cos t1 = -1/sqrt 2, cot t1 = -1, A = 2; d3 = sqrt 2,
  // cos t2 = 0, B = 1/sqrt 2; tau = +45, cos tau = 1/sqrt 2.
  // V = s^2 (1 + 4 + (1 + 1 + 1/2) + 1/2) = 8 s^2.
  Cell_Type two;
  set_crystal_cell(Vec3f{{2, 2, 2}}, Vec3f{{90, 90, 90}}, two);
  const Vec3f h{{0.005f, 0.005f, 0.005f}};
  Torsion_With_Sigma(two, Vec3f{{0.5f, 0, -0.5f}}, Vec3f{{0, 0, 0}}, Vec3f{{0, 0, 0.5f}}, Vec3f{{0.5f, 0.5f, 0.5f}}, h,
                     h, h, h, t, s);
  ASSERT_FALSE(Geometry_Error_Flag);
  EXPECT_NEAR(t, 45.0f, 1e-4);
  EXPECT_NEAR(s, 0.01 * std::sqrt(8.0) * 180 / kPi, 1e-5);
  // Each term alone: sigma on X1 only gives A s = 0.02; on X2 only
  // sqrt(2.5) s; on X3 only s / sqrt 2.
  struct {
    int point;
    double factor;
  } terms[] = {{0, 1.0}, {1, 2.0}, {2, std::sqrt(2.5)}, {3, 1.0 / std::sqrt(2.0)}};
  for (auto c : terms) {
    Vec3f sg[4] = {z, z, z, z};
    sg[c.point] = h;
    Torsion_With_Sigma(two, Vec3f{{0.5f, 0, -0.5f}}, Vec3f{{0, 0, 0}}, Vec3f{{0, 0, 0.5f}},
                       Vec3f{{0.5f, 0.5f, 0.5f}}, sg[0], sg[1], sg[2], sg[3], t, s);
    EXPECT_NEAR(s, 0.01 * c.factor * 180 / kPi, 1e-5) << c.point;
  }

  // Monoclinic 5, 6, 7, beta 100 with x along a: M = ((5, 0, 7 cos b),
  // (0, 6, 0), (0, 0, 7 sin b)); |M| (s, 0, s) has the length
  // s sqrt((5 + 7 |cos b|)^2 + (7 sin b)^2), (s, 0, 0) the length 5 s.  Only
  // X0 carries a sigma, so the two deviations stand in that ratio.
  Cell_Type mono;
  set_crystal_cell(Vec3f{{5, 6, 7}}, Vec3f{{90, 100, 90}}, mono, 'A');
  const double cb = std::cos(100 * kPi / 180), sb = std::sin(100 * kPi / 180);
  const Vec3f q0{{0.1f, 0.4f, 0.3f}}, q1{{0.2f, 0.2f, 0.2f}}, q2{{0.4f, 0.25f, 0.35f}}, q3{{0.45f, 0.1f, 0.6f}};
  float s_ac = 0, s_a = 0;
  Torsion_With_Sigma(mono, q0, q1, q2, q3, Vec3f{{0.001f, 0, 0.001f}}, z, z, z, t, s_ac);
  Torsion_With_Sigma(mono, q0, q1, q2, q3, Vec3f{{0.001f, 0, 0}}, z, z, z, t, s_a);
  ASSERT_GT(s_a, 0.0f);
  EXPECT_NEAR(s_ac / s_a, std::sqrt(std::pow(5 - 7 * cb, 2) + std::pow(7 * sb, 2)) / 5, 1e-4);
}

// Cubic ZrO2 (Fm-3m, a = 5.09): Zr-O = a sqrt(3)/4, O-O = a/2, O-Zr-O of
// acos(1/3), acos(-1/3) and 180 degrees.
TEST(GeometryDistances, ZirconiaDistancesAndAngles) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{5.09f, 5.09f, 5.09f}}, Vec3f{{90, 90, 90}}, cell);
  Array3<float> d;
  get_deriv_orth_cell(cell, d);
  const Vec3f zr{{0, 0, 0}}, o1{{0.25f, 0.25f, 0.25f}}, o2{{-0.25f, -0.25f, 0.25f}}, o3{{0.25f, 0.25f, -0.25f}},
      o4{{-0.25f, -0.25f, -0.25f}};
  EXPECT_NEAR(Distance_Fractional(zr, o1, cell), 5.09 * std::sqrt(3.0) / 4, 1e-5);
  EXPECT_NEAR(Distance_Fractional(zr, o1, cell), 2.2040, 5e-5);
  EXPECT_NEAR(Distance_Fractional(o1, Vec3f{{0.75f, 0.25f, 0.25f}}, cell), 2.545, 1e-5);
  const Vec3f s0{};
  struct Case {
    Vec3f other;
    double angle;
  } cases[] = {{o3, std::acos(1.0 / 3) * 180 / kPi}, {o2, std::acos(-1.0 / 3) * 180 / kPi}, {o4, 180.0}};
  for (const auto& c : cases) {
    float a = 0, s = 0;
    Angle_With_Sigma(cell, d, o1, zr, c.other, s0, s0, s0, a, s);
    EXPECT_NEAR(a, c.angle, 2e-4);
    EXPECT_EQ(s, 0.0f);
  }
  EXPECT_NEAR(cases[0].angle, 70.53, 5e-3);
  EXPECT_NEAR(cases[1].angle, 109.47, 5e-3);
  // The straight O-Zr-O with the same fractional sigma sf on every atom:
  // each Zr-O deviation is u sqrt(2) (u = sf a, the bond along a body
  // diagonal), the O-O one u sqrt(2) too, with d02 = 2 r:
  // sigma^2 = (u sqrt(2) 2r / r^2)^2 + 2 (u sqrt(2) / r)^2 = 12 u^2 / r^2.
  const float sf = 0.001f;  // fractional
  const Vec3f s{{sf, sf, sf}};
  float a = 0, sa = 0;
  Angle_With_Sigma(cell, d, o1, zr, o4, s, s, s, a, sa);
  double u = sf * 5.09, r = 5.09 * std::sqrt(3.0) / 4;
  double ref = std::sqrt(12 * u * u / (r * r)) * 180 / kPi;
  EXPECT_NEAR(a, 180.0, 2e-4);
  EXPECT_NEAR(sa, ref, 1e-3 * ref);
}

// The angle at x1 is the cosine rule on the three single-precision
// distances, cos = (d01/d21 + d21/d01 - d02^2/(d01 d21))/2, as in the
// distance listings: for straight and nearly straight arrangements in an
// oblique cell that is what the routine gives (not a separate vector
// formula), and it stays within a few hundredths of a degree of the true
// angle.
TEST(GeometryDistances, AngleIsTheCosineRuleOnTheDistances) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{5.4311f, 7.2093f, 9.8765f}}, Vec3f{{83.3f, 101.7f, 97.1f}}, cell);
  Array3<float> d;
  get_deriv_orth_cell(cell, d);
  const Vec3f s0{};
  struct Case {
    Vec3f x0, x1, x2;
    double truth;  // degrees
  };
  std::vector<Case> cases;
  for (int k = 0; k < 40; ++k) {
    const float t = 0.013f * static_cast<float>(k);
    const Vec3f x1{{0.31f + t, 0.27f - t, 0.55f + 0.5f * t}};
    const Vec3f u{{0.137f - 0.2f * t, 0.0917f + 0.1f * t, -0.0733f + t}};
    cases.push_back({Vec3f{{x1(1) - u(1), x1(2) - u(2), x1(3) - u(3)}}, x1,
                     Vec3f{{x1(1) + 1.7f * u(1), x1(2) + 1.7f * u(2), x1(3) + 1.7f * u(3)}}, 180.0});
  }
  for (const Case& c : cases) {
    float a = 0, sa = 0;
    Angle_With_Sigma(cell, d, c.x0, c.x1, c.x2, s0, s0, s0, a, sa);
    ASSERT_FALSE(Geometry_Error_Flag);
    const float d01 = Distance_Fractional(c.x0, c.x1, cell), d21 = Distance_Fractional(c.x2, c.x1, cell),
                d02 = Distance_Fractional(c.x0, c.x2, cell);
    const float cr = (d01 / d21 + d21 / d01 - d02 * d02 / (d01 * d21)) / 2.0f;
    const float rule = cr <= -1.0f ? 180.0f : static_cast<float>(std::acos(double(cr)) * 180.0 / kPi);
    EXPECT_NEAR(a, rule, 2e-3) << "case at " << c.x1(1);
    EXPECT_NEAR(a, c.truth, 0.1);
  }
}

TEST(GeometryDistances, TorsionSignConventions) {
  const Vec3f p1{{1, 0, 0}}, p2{{0, 0, 0}}, p3{{0, 0, 1}}, p4{{0, 1, 1}};
  EXPECT_NEAR(Calc_Torsion_Angle(p1, p2, p3, p4), -90.0f, 1e-4);
  EXPECT_NEAR(Calc_Torsion_From_Bonds(Vec3f{{-1, 0, 0}}, Vec3f{{0, 0, 1}}, Vec3f{{0, 1, 0}}), -90.0f, 1e-4);
  Cell_Type unit_cell;
  set_crystal_cell(Vec3f{{1, 1, 1}}, Vec3f{{90, 90, 90}}, unit_cell);
  float t = 0, s = 0;
  Torsion_With_Sigma(unit_cell, p1, p2, p3, p4, Vec3f{}, Vec3f{}, Vec3f{}, Vec3f{}, t, s);
  EXPECT_NEAR(t, 90.0f, 1e-4);
  EXPECT_EQ(s, 0.0f);
  // Collinear: 0; planar trans: -180.
  EXPECT_EQ(Calc_Torsion_Angle(Vec3f{{0, 0, 0}}, Vec3f{{1, 0, 0}}, Vec3f{{2, 0, 0}}, Vec3f{{3, 1, 0}}), 0.0f);
  EXPECT_NEAR(Calc_Torsion_Angle(Vec3f{{1, 1, 0}}, Vec3f{{1, 0, 0}}, Vec3f{{2, 0, 0}}, Vec3f{{2, -1, 0}}), -180.0f,
              1e-3);
}

TEST(GeometryDistances, AnglesBetweenVectors) {
  EXPECT_NEAR(Angle_Between_Vectors(Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}), 90.0f, 1e-5);
  EXPECT_NEAR(Angle_Between_Vectors(Vec3f{{1, 2, 3}}, Vec3f{{-1, -2, -3}}), 180.0f, 1e-5);
  EXPECT_EQ(Angle_Between_Vectors(Vec3f{{0, 0, 0}}, Vec3f{{0, 1, 0}}), 0.0f);
  // Metric of a hexagonal cell: a and b at 120, a and a+b at 60.
  Cell_Type hex;
  set_crystal_cell(Vec3f{{3, 3, 5}}, Vec3f{{90, 90, 120}}, hex);
  EXPECT_NEAR(Angle_Between_Vectors(Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}, &hex.GD), 120.0f, 1e-3);
  EXPECT_NEAR(Angle_Between_Int_Vectors(Vec3i{{1, 0, 0}}, Vec3i{{1, 1, 0}}, &hex.GD), 60.0f, 1e-3);
  Array2<float> g(4, 4, 0.0f);
  for (int i = 1; i <= 4; ++i) g(i, i) = 1.0f;
  g(1, 1) = 4.0f;  // first axis of length 2
  // (1,0,0,0) and (1,1,0,0): cos = 4 / (2 sqrt(5)).
  EXPECT_NEAR(Angle_Between_Vectors(Array1<float>{1, 0, 0, 0}, Array1<float>{1, 1, 0, 0}, &g),
              std::acos(2 / std::sqrt(5.0)) * 180 / kPi, 1e-3);
  EXPECT_NEAR(Angle_Between_Int_Vectors(Array1<int>{1, 0, 0, 0}, Array1<int>{0, 0, 0, 1}), 90.0f, 1e-5);
}

TEST(GeometryDistances, CoordinatesWrapAndReduce) {
  EXPECT_NEAR(Distance_Coordinates(Vec3f{{1, 90, 0}}, Vec3f{{1, 90, 90}}, 'S'), std::sqrt(2.0), 1e-5);
  EXPECT_EQ(Distance_Coordinates(Vec3f{{1, 90, 0}}, Vec3f{{1, 90, 90}}, 'X'), 0.0f);
  EXPECT_NEAR(Distance_Coordinates(Vec3f{{1, 2, 3}}, Vec3f{{4, 6, 3}}), 5.0f, 1e-6);
  EXPECT_NEAR(Distance_Coordinates(Vec3f{{1, 2, 3}}, Vec3f{{4, 6, 3}}, 'c'), 5.0f, 1e-6);
  const float pi = 3.14159265f;
  struct {
    float in, out;
  } wraps[] = {{1.5f * pi, -0.5f * pi}, {-0.5f * pi, -0.5f * pi}, {0, 0}, {3.0f, 3.0f}, {-3.0f, -3.0f}, {-4.0f, 2 * pi - 4.0f},
                {7.0f, 7.0f - 2 * pi}, {-17.0f, 6 * pi - 17.0f}};
  for (auto c : wraps) EXPECT_NEAR(Wrap_Angle(c.in), c.out, 1e-5) << c.in;
  Array1<float> w = Wrap_Angles(Array1<float>{1.5f * pi, 0.25f});
  EXPECT_NEAR(w(1), -0.5f * pi, 1e-5);
  EXPECT_NEAR(w(2), 0.25f, 1e-6);
  struct {
    float in, out;
  } reds[] = {{-0.25f, 0.75f}, {1.25f, 0.25f}, {-12.5f, -0.5f}, {0.0f, 0.0f}, {3.0f, 0.0f}};
  for (auto c : reds) EXPECT_NEAR(Reduce_Coordinate(c.in), c.out, 1e-6) << c.in;
  Vec3f r = Reduce_Coordinates(Vec3f{{-0.25f, 1.25f, 0.5f}});
  EXPECT_NEAR(r(1), 0.75f, 1e-6);
  EXPECT_NEAR(r(2), 0.25f, 1e-6);
  EXPECT_NEAR(Reduce_Coordinates(Array1<float>{2.5f})(1), 0.5f, 1e-6);
}

TEST(GeometryDistances, DegenerateGeometryReportsAndNextCallClears) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{4, 4, 4}}, Vec3f{{90, 90, 90}}, cell);
  Array3<float> d;
  get_deriv_orth_cell(cell, d);
  const Vec3f a{{0.1f, 0.1f, 0.1f}}, b{{0.3f, 0.1f, 0.1f}}, c{{0.5f, 0.1f, 0.1f}}, e{{0.5f, 0.4f, 0.1f}}, z{};
  float v = 1, s = 1;
  Angle_With_Sigma(cell, d, a, a, b, z, z, z, v, s);
  EXPECT_TRUE(Geometry_Error_Flag);
  EXPECT_EQ(Geometry_Error_Message, fixed_text("Some of the distances between atoms are zero! ", 150));
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(s, 0.0f);
  v = s = 1;
  Torsion_With_Sigma(cell, a, b, c, e, z, z, z, z, v, s);  // a, b, c collinear
  EXPECT_TRUE(Geometry_Error_Flag);
  EXPECT_EQ(Geometry_Error_Message, fixed_text("Problem in Torsion and Sigma routine!. Please check!", 150));
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(s, 0.0f);
  Torsion_With_Sigma(cell, a, b, e, c, z, z, z, z, v, s);
  EXPECT_FALSE(Geometry_Error_Flag);
  Torsion_With_Sigma(cell, a, b, b, e, z, z, z, z, v, s);
  EXPECT_TRUE(Geometry_Error_Flag);
  EXPECT_EQ(Geometry_Error_Message, fixed_text("Some of the distances between atoms are zero! ", 150));
  // A coincident pair gives distance 0 and sigma 0, no division by zero.
  Distance_With_Sigma(cell, d, a, a, Vec3f{{0.01f, 0.01f, 0.01f}}, z, v, s);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(s, 0.0f);
  Init_Err_Geometry();
}

TEST(GeometryDistances, PointSetAllocation) {
  Point_Set_Type p;
  int status = -1;
  Allocate_Point_Set(0, p, status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(p.name.empty());
  Allocate_Point_Set(3, p, status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(p.name.size(), 3);
  EXPECT_EQ(p.name(2), blank_text(12));
  p.npoints = 2;
  p.tag(1) = 7;
  p.x(2, 3) = 0.5f;
  p.name(1) = fixed_text("O1", 12);
  Allocate_Point_Set(10, p, status);  // keeps its size, resets entries
  EXPECT_EQ(status, 0);
  EXPECT_EQ(p.name.size(), 3);
  EXPECT_EQ(p.x.cols(), 3);
  EXPECT_EQ(p.npoints, 0);
  EXPECT_EQ(p.tag(1), 0);
  EXPECT_EQ(p.x(2, 3), 0.0f);
  EXPECT_EQ(p.name(1), blank_text(12));
  p.npoints = 2;
  Free_Point_Set(p);
  EXPECT_TRUE(p.name.empty() && p.tag.empty() && p.x.empty());
  EXPECT_EQ(p.npoints, 2);
}

}  // namespace korv_geometry_distances_test
