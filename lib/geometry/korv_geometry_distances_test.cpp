// Distances, angles, torsions and their standard deviations.  Deviations are
// checked against a finite-difference propagation done here in double
// precision from the cell parameters (own crystal-to-Cartesian matrix, a
// along x), perturbing every coordinate and every cell parameter.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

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

TEST(GeometryDistances, AngleSigmaEqualsFiniteDifferencePropagation) {
  Triclinic t;
  const Vec3f x0{{0.12f, 0.23f, 0.31f}}, x1{{0.35f, 0.08f, 0.52f}}, x2{{0.41f, 0.27f, 0.66f}};
  const Vec3f s0{{0.0004f, 0.0006f, 0.0003f}}, s1{{0.0007f, 0.0002f, 0.0005f}}, s2{{0.0003f, 0.0009f, 0.0004f}};
  auto angle = [](const Params& p) {
    auto u = diff(cart(p, 0), cart(p, 1));
    auto w = diff(cart(p, 2), cart(p, 1));
    return std::acos(dotp(u, w) / std::sqrt(dotp(u, u) * dotp(w, w))) * 180 / kPi;
  };
  Params p = join(t.cellp, {x0, x1, x2});
  Params sig = join(t.cells, {s0, s1, s2});
  float a = 0, s = 0;
  Angle_With_Sigma(t.cell, t.d, x0, x1, x2, s0, s1, s2, a, s);
  EXPECT_FALSE(Geometry_Error_Flag);
  EXPECT_NEAR(a, angle(p), 2e-3);
  double ref = propagate(angle, p, sig);
  EXPECT_NEAR(s, ref, 2e-3 * ref);
  Array3<float> da;
  get_deriv_orth_cell(t.cell, da, 'A');
  Angle_With_Sigma(t.cell, da, x0, x1, x2, s0, s1, s2, a, s);
  EXPECT_NEAR(s, ref, 2e-3 * ref);
  // Cell sigmas alone.
  Angle_With_Sigma(t.cell, t.d, x0, x1, x2, Vec3f{}, Vec3f{}, Vec3f{}, a, s);
  ref = propagate(angle, p, join(t.cells, {Vec3f{}, Vec3f{}, Vec3f{}}));
  EXPECT_NEAR(s, ref, 2e-3 * ref);
}

TEST(GeometryDistances, TorsionSigmaEqualsFiniteDifferencePropagation) {
  Triclinic t;
  const std::vector<Vec3f> x{{{0.12f, 0.23f, 0.31f}}, {{0.35f, 0.08f, 0.52f}}, {{0.41f, 0.27f, 0.66f}},
                             {{0.62f, 0.31f, 0.58f}}};
  const std::vector<Vec3f> sg{{{0.0004f, 0.0006f, 0.0003f}}, {{0.0007f, 0.0002f, 0.0005f}},
                              {{0.0003f, 0.0009f, 0.0004f}}, {{0.0005f, 0.0005f, 0.0008f}}};
  // Sign of B1.(B2 x B3) for the consecutive bonds.
  auto torsion = [](const Params& p) {
    auto b1 = diff(cart(p, 1), cart(p, 0)), b2 = diff(cart(p, 2), cart(p, 1)), b3 = diff(cart(p, 3), cart(p, 2));
    auto n1 = crossp(b1, b2), n2 = crossp(b2, b3);
    return std::atan2(std::sqrt(dotp(b2, b2)) * dotp(b1, n2), dotp(n1, n2)) * 180 / kPi;
  };
  Params p = join(t.cellp, x);
  Params sig = join(t.cells, sg);
  float tau = 0, s = 0;
  Torsion_With_Sigma(t.cell, x[0], x[1], x[2], x[3], sg[0], sg[1], sg[2], sg[3], tau, s);
  EXPECT_FALSE(Geometry_Error_Flag);
  EXPECT_NEAR(tau, torsion(p), 2e-3);
  double ref = propagate(torsion, p, sig);
  EXPECT_NEAR(s, ref, 2e-3 * ref);
  // The same cell in the frame with x along a.
  Cell_Type ca;
  set_crystal_cell(Vec3f{{7.1f, 8.3f, 9.6f}}, Vec3f{{78.0f, 103.5f, 96.2f}}, ca, 'A', Vec3f{{0.002f, 0.003f, 0.004f}},
                   Vec3f{{0.03f, 0.05f, 0.02f}});
  float ta = 0, sa = 0;
  Torsion_With_Sigma(ca, x[0], x[1], x[2], x[3], sg[0], sg[1], sg[2], sg[3], ta, sa);
  EXPECT_NEAR(ta, torsion(p), 2e-3);
  EXPECT_NEAR(sa, ref, 2e-3 * ref);
  // The mirror image has the opposite torsion and the same deviation.
  std::vector<Vec3f> m = x;
  for (auto& v : m) v(3) = -v(3);
  float tau2 = 0, s2 = 0;
  Torsion_With_Sigma(t.cell, m[0], m[1], m[2], m[3], sg[0], sg[1], sg[2], sg[3], tau2, s2);
  Params pm = join(t.cellp, m);
  EXPECT_NEAR(tau2, torsion(pm), 2e-3);
  double refm = propagate(torsion, pm, sig);
  EXPECT_NEAR(s2, refm, 2e-3 * refm);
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
  // The straight O-Zr-O with isotropic sigma u (angstrom) on every atom:
  // sigma^2 = u^2/r^2 + u^2/r^2 + u^2 (2/r)^2 (radians), r = Zr-O.
  const float sf = 0.001f;  // fractional
  const Vec3f s{{sf, sf, sf}};
  float a = 0, sa = 0;
  Angle_With_Sigma(cell, d, o1, zr, o4, s, s, s, a, sa);
  double u = sf * 5.09, r = 5.09 * std::sqrt(3.0) / 4;
  double ref = std::sqrt(2 * u * u / (r * r) + 4 * u * u / (r * r)) * 180 / kPi;
  EXPECT_NEAR(a, 180.0, 2e-4);
  EXPECT_NEAR(sa, ref, 1e-3 * ref);
}

// Angle sigma by hand.  Bonds u = X0 - X1, w = X2 - X1 of unit length in the
// xy plane at angle t, isotropic Cartesian sigma e on every atom.  Only
// in-plane moves normal to a bond change t: dt/dX0 and dt/dX2 have length 1,
// dt/dX1 = -(dt/dX0 + dt/dX2), whose squared length is 2 + 2 cos(pi - t)
// = 2 - 2 cos t.  So sigma(t)^2 = e^2 (4 - 2 cos t).  Distances sharing an
// atom are correlated: adding three distance sigmas as independent terms
// would give e^2 (4 + 2 |X0 - X2|^2), twice the truth at 60 degrees.
TEST(GeometryDistances, AngleSigmaOfCorrelatedBondsByHand) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{10, 10, 10}}, Vec3f{{90, 90, 90}}, cell);
  Array3<float> d;
  get_deriv_orth_cell(cell, d);
  const double e = 0.01;  // angstrom
  const Vec3f s{{0.001f, 0.001f, 0.001f}};
  const Vec3f x1{{0.5f, 0.5f, 0.5f}};
  for (double t : {60.0, 90.0, 120.0, 150.0}) {
    const double r = t * kPi / 180;
    const Vec3f x0{{0.6f, 0.5f, 0.5f}};
    const Vec3f x2{{static_cast<float>(0.5 + 0.1 * std::cos(r)), static_cast<float>(0.5 + 0.1 * std::sin(r)), 0.5f}};
    float a = 0, sa = 0;
    Angle_With_Sigma(cell, d, x0, x1, x2, s, s, s, a, sa);
    ASSERT_FALSE(Geometry_Error_Flag);
    EXPECT_NEAR(a, t, 2e-4) << t;
    const double ref = e * std::sqrt(4 - 2 * std::cos(r)) * 180 / kPi;
    EXPECT_NEAR(sa, ref, 1e-3 * ref) << t;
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
