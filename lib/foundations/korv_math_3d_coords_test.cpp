#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_math_3d.h"

namespace korv {
namespace korv_math_3d_coords_test {

constexpr double pi = 3.141592653589793;

std::string message() { return Math3D_Error_Message.substr(0, Math3D_Error_Message.find_last_not_of(' ') + 1); }

// 3 x n array, column i = vertex i.
Array2<float> columns(const std::vector<Vec3f>& p) {
  Array2<float> a(3, int(p.size()));
  for (size_t j = 0; j < p.size(); ++j)
    for (int i = 1; i <= 3; ++i) a(i, int(j) + 1) = p[j](i);
  return a;
}

std::vector<Vec3f> shifted(std::vector<Vec3f> p, const Vec3f& by) {
  for (auto& v : p)
    for (int i = 1; i <= 3; ++i) v(i) += by(i);
  return p;
}

std::vector<Vec3f> cube(float half) {
  std::vector<Vec3f> p;
  for (int sx : {-1, 1})
    for (int sy : {-1, 1})
      for (int sz : {-1, 1}) p.push_back(Vec3f{{sx * half, sy * half, sz * half}});
  return p;
}

std::vector<Vec3f> octahedron() {
  return {{{1, 0, 0}}, {{-1, 0, 0}}, {{0, 1, 0}}, {{0, -1, 0}}, {{0, 0, 1}}, {{0, 0, -1}}};
}

// Regular hexagon of side 1 in the planes z = -1 and z = +1.
std::vector<Vec3f> hexagonal_prism() {
  std::vector<Vec3f> p;
  for (float z : {-1.0f, 1.0f})
    for (int k = 0; k < 6; ++k)
      p.push_back(Vec3f{{float(std::cos(k * pi / 3)), float(std::sin(k * pi / 3)), z}});
  return p;
}

std::vector<Vec3f> cuboctahedron() {
  std::vector<Vec3f> p;
  for (int s : {-1, 1})
    for (int t : {-1, 1}) {
      p.push_back(Vec3f{{float(s), float(t), 0}});
      p.push_back(Vec3f{{float(s), 0, float(t)}});
      p.push_back(Vec3f{{0, float(s), float(t)}});
    }
  return p;
}

TEST(Math3dCoords, CylindricalFromCartesian) {
  struct Case {
    Vec3f car;
    const char* mode;
    float rho, phi, zeta;
  } cases[] = {
      {{{0, 0, 2}}, nullptr, 0, 0, 2},
      {{{1e-6f, 1e-6f, 0}}, nullptr, 1.41421356e-6f, 0, 0},  // within eps of the axis: phi 0
      {{{-1, 0, 0}}, nullptr, 1, float(pi), 0},
      {{{-1, 0, 0}}, "D", 1, 180, 0},
      {{{1, std::sqrt(3.0f), -4}}, "deg", 2, 60, -4},
      {{{0, -3, 1}}, "d", 3, -90, 1},
      {{{1, -1, 0}}, "R", std::sqrt(2.0f), float(-pi / 4), 0},
      {{{1, -1, 0}}, "", std::sqrt(2.0f), float(-pi / 4), 0},
  };
  for (const Case& c : cases) {
    float rho = -1, phi = -1, zeta = -1;
    std::optional<std::string_view> mode;
    if (c.mode) mode = c.mode;
    get_cylindr_coord_sp(c.car, rho, phi, zeta, mode);
    EXPECT_NEAR(rho, c.rho, 1e-6f * std::max(1.0f, c.rho)) << c.car(1) << " " << c.car(2);
    EXPECT_NEAR(phi, c.phi, 1e-5f) << c.car(1) << " " << c.car(2);
    EXPECT_EQ(zeta, c.zeta);
    double rd, pd, zd;
    get_cylindr_coord_dp(Vec3d{{c.car(1), c.car(2), c.car(3)}}, rd, pd, zd, mode);
    EXPECT_NEAR(rd, c.rho, 1e-6 * std::max(1.0f, c.rho));
    EXPECT_NEAR(pd, c.phi, 1e-5);
    EXPECT_EQ(zd, c.zeta);
  }
}

TEST(Math3dCoords, SphericalFromCartesian) {
  struct Case {
    Vec3d car;
    const char* mode;
    double r, theta, phi;
  } cases[] = {
      {{{0, 0, -5}}, nullptr, 5, pi, 0},
      {{{0, 0, 0}}, nullptr, 0, 0, 0},
      {{{0, 0, 0}}, "D", 0, 0, 0},
      {{{0, 0, 3}}, "D", 3, 0, 0},
      {{{1, 1, 0}}, "D", std::sqrt(2.0), 90, 45},
      {{{1, 1, std::sqrt(2.0)}}, "d", 2, 45, 45},
      {{{-1, 0, -1}}, "D", std::sqrt(2.0), 135, 180},
      {{{0, -2, 0}}, nullptr, 2, pi / 2, -pi / 2},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> mode;
    if (c.mode) mode = c.mode;
    double r, t, p;
    get_spheric_coord_dp(c.car, r, t, p, mode);
    EXPECT_NEAR(r, c.r, 1e-12);
    EXPECT_NEAR(t, c.theta, 1e-12);
    EXPECT_NEAR(p, c.phi, 1e-12);
    float rs, ts, ps;
    get_spheric_coord_sp(Vec3f{{float(c.car(1)), float(c.car(2)), float(c.car(3))}}, rs, ts, ps, mode);
    EXPECT_NEAR(rs, c.r, 1e-6);
    EXPECT_NEAR(ts, c.theta, 1e-4);
    EXPECT_NEAR(ps, c.phi, 1e-4);
  }
}

TEST(Math3dCoords, CartesianFromAnglesAndModes) {
  Vec3f car;
  get_cart_from_spher_sp(2, 90, 180, car, "D");
  EXPECT_NEAR(car(1), -2, 1e-6f);
  EXPECT_NEAR(car(2), 0, 1e-6f);
  EXPECT_NEAR(car(3), 0, 1e-6f);
  get_cart_from_spher_sp(2, 90, 180, car, "degrees");
  EXPECT_NEAR(car(1), -2, 1e-6f);
  // R, an empty text or no text: radians.
  for (std::optional<std::string_view> mode : {std::optional<std::string_view>("R"),
                                               std::optional<std::string_view>(""),
                                               std::optional<std::string_view>()}) {
    get_cart_from_spher_sp(2, float(pi / 2), float(pi), car, mode);
    EXPECT_NEAR(car(1), -2, 1e-6f);
    EXPECT_NEAR(car(3), 0, 1e-6f);
  }
  Vec3d cd;
  get_cart_from_spher_dp(4, 60, -45, cd, "D");  // sin 60 = sqrt(3)/2, cos 60 = 1/2
  EXPECT_NEAR(cd(1), 4 * std::sqrt(3.0) / 2 * std::sqrt(0.5), 1e-14);
  EXPECT_NEAR(cd(2), -4 * std::sqrt(3.0) / 2 * std::sqrt(0.5), 1e-14);
  EXPECT_NEAR(cd(3), 2, 1e-14);
  get_cart_from_cylin_dp(2, 120, 7, cd, "d");
  EXPECT_NEAR(cd(1), -1, 1e-14);
  EXPECT_NEAR(cd(2), std::sqrt(3.0), 1e-14);
  EXPECT_EQ(cd(3), 7);
  get_cart_from_cylin_sp(2, float(pi / 2), -1, car);
  EXPECT_NEAR(car(1), 0, 1e-6f);
  EXPECT_NEAR(car(2), 2, 1e-6f);
  EXPECT_EQ(car(3), -1);
}

// Cartesian -> angles -> Cartesian over points of every octant, the axes
// excluded (there phi is set to 0 and the round trip still holds).
TEST(Math3dCoords, RoundTrips) {
  const std::vector<Vec3d> pts = {{{1.5, -2.0, 0.3}}, {{-0.7, -0.2, -3.0}}, {{0, 0, 4}},  {{0, 0, -2}},
                                  {{-5, 0, 0}},       {{0.01, 3, -0.01}},   {{-2, 2, 2}}};
  for (const Vec3d& p : pts) {
    for (const char* mode : {"D", "R"}) {
      double r, t, f, rho, phi, z;
      Vec3d back;
      get_spheric_coord_dp(p, r, t, f, mode);
      get_cart_from_spher_dp(r, t, f, back, mode);
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(back(i), p(i), 1e-12);
      get_cylindr_coord_dp(p, rho, phi, z, mode);
      get_cart_from_cylin_dp(rho, phi, z, back, mode);
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(back(i), p(i), 1e-12);

      const Vec3f ps{{float(p(1)), float(p(2)), float(p(3))}};
      float rs, ts, fs, rhos, phis, zs;
      Vec3f bs;
      get_spheric_coord_sp(ps, rs, ts, fs, mode);
      get_cart_from_spher_sp(rs, ts, fs, bs, mode);
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(bs(i), ps(i), 2e-6f * 5);
      get_cylindr_coord_sp(ps, rhos, phis, zs, mode);
      get_cart_from_cylin_sp(rhos, phis, zs, bs, mode);
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(bs(i), ps(i), 2e-6f * 5);
    }
  }
}

// Volumes by formula: octahedron 4/3, cube (2h)^3, regular tetrahedron of
// alternate cube corners 8/3, hexagonal prism (3 sqrt 3 / 2) s^2 h,
// cuboctahedron of the (+-1, +-1, 0) permutations 8 - 8/6 = 20/3.
TEST(Math3dCoords, PolyhedronVolumes) {
  const float hex = float(3 * std::sqrt(3.0) / 2 * 2);
  struct Case {
    const char* name;
    std::vector<Vec3f> v;
    Vec3f centre;
    float volume;
  } cases[] = {
      {"octahedron", octahedron(), {}, 4.0f / 3},
      {"cube", cube(1), {}, 8},
      {"tetrahedron", {{{1, 1, 1}}, {{1, -1, -1}}, {{-1, 1, -1}}, {{-1, -1, 1}}}, {}, 8.0f / 3},
      {"hexagonal prism", hexagonal_prism(), {}, hex},
      {"cuboctahedron", cuboctahedron(), {}, 20.0f / 3},
      {"cube, centre off the middle", cube(1), {{0.3f, -0.5f, 0.9f}}, 8},
      {"cube, centre outside", cube(1), {{5, 0, 0}}, 8},
      {"cube, centre on a vertex", cube(1), {{1, 1, 1}}, 8},
      {"cube with a vertex inside", [] { auto c = cube(1); c.push_back({{0.2f, 0.1f, 0}}); return c; }(), {}, 8},
      // The 3 x 3 x 3 grid of [-1, 1]^3: face centres and edge midpoints lie
      // in the faces, one point inside; the hull is still the cube.
      {"cube as a 27-point grid", [] {
         std::vector<Vec3f> g;
         for (int x = -1; x <= 1; ++x)
           for (int y = -1; y <= 1; ++y)
             for (int z = -1; z <= 1; ++z) g.push_back({{float(x), float(y), float(z)}});
         return g;
       }(), {}, 8},
      {"hexagonal prism far out", shifted(hexagonal_prism(), {{80, -75, 90}}), {{80, -75, 90}}, hex},
  };
  for (const Case& c : cases) {
    const float v = polyhedron_volume(int(c.v.size()), columns(c.v), c.centre);
    EXPECT_FALSE(Math3D_Error_Flag) << c.name;
    EXPECT_NEAR(v, c.volume, 1e-4f * c.volume) << c.name;
  }
}

TEST(Math3dCoords, PolyhedronVolumeFailures) {
  const auto tri = columns({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}});
  Math3D_Error_Flag = false;
  EXPECT_EQ(polyhedron_volume(3, tri, Vec3f{}), 0.0f);
  EXPECT_TRUE(Math3D_Error_Flag);
  EXPECT_EQ(message(), "The number of vertices for polyhedron volume is less than 4");

  // More vertices claimed than the array holds: nothing is read past it.
  EXPECT_EQ(polyhedron_volume(9, columns(cube(1)), Vec3f{}), 0.0f);
  EXPECT_TRUE(Math3D_Error_Flag);

  // The plane tolerances are fixed (|e h| < 0.001 square angstrom puts a
  // vertex in a face's plane): in an octahedron of radius 0.01 every vertex
  // lies within it of each face (e h at most 0.0115 x 0.0058 = 6.7e-5), so
  // each of the 8 faces, area sqrt(3)/2 x 1e-4 at h = 0.01/sqrt(3), adds
  // A h / 6: 8 x 1e-6/12 = 6.667e-7 (half the true 4/3 x 1e-6).
  std::vector<Vec3f> tiny;
  for (const Vec3f& p : octahedron()) tiny.push_back(Vec3f{{0.01f * p(1), 0.01f * p(2), 0.01f * p(3)}});
  EXPECT_NEAR(polyhedron_volume(6, columns(tiny), Vec3f{}), 8.0e-6f / 12.0f, 1e-11f);
  EXPECT_FALSE(Math3D_Error_Flag);

  // Four vertices of a square: no volume, and the call succeeds.
  const auto square = columns({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}});
  EXPECT_EQ(polyhedron_volume(4, square, Vec3f{{0.5f, 0.5f, 0}}), 0.0f);
  EXPECT_FALSE(Math3D_Error_Flag);
}

TEST(Math3dCoords, Barycentre) {
  Array2<float> pts(4, 3), sig(4, 3);
  const float xyz[4][3] = {{1, 2, 3}, {3, 2, 1}, {0, 0, 0}, {4, -4, 8}};
  const float s[4][3] = {{0.1f, -0.2f, 0.3f}, {-0.1f, 0.2f, -0.3f}, {0.2f, 0, 0.1f}, {-0.2f, -0.4f, 0.1f}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      pts(i + 1, j + 1) = xyz[i][j];
      sig(i + 1, j + 1) = s[i][j];
    }
  Vec3f b, ms;
  get_baricentre(4, pts, b, &sig, &ms);
  EXPECT_FALSE(Math3D_Error_Flag);
  EXPECT_NEAR(b(1), 2, 1e-6f);
  EXPECT_NEAR(b(2), 0, 1e-6f);
  EXPECT_NEAR(b(3), 3, 1e-6f);
  // Means of the absolute values: 0.6/4, 0.8/4, 0.8/4.
  EXPECT_NEAR(ms(1), 0.15f, 1e-6f);
  EXPECT_NEAR(ms(2), 0.2f, 1e-6f);
  EXPECT_NEAR(ms(3), 0.2f, 1e-6f);
  // The first two points only.
  get_baricentre(2, pts, b);
  EXPECT_NEAR(b(1), 2, 1e-6f);
  EXPECT_NEAR(b(2), 2, 1e-6f);

  ms = Vec3f{{9, 9, 9}};
  get_baricentre(0, pts, b, &sig, &ms);
  EXPECT_TRUE(Math3D_Error_Flag);
  EXPECT_EQ(message(), "Number of Points for Baricenter calculations was zero or negative!");
  EXPECT_EQ(b, Vec3f{});
  EXPECT_EQ(ms, Vec3f{});
  get_baricentre(5, pts, b);
  EXPECT_TRUE(Math3D_Error_Flag);
  EXPECT_EQ(b, Vec3f{});
}

// Centres known by construction: the circumcentre of a triangle, the centre
// of a cube, points on a sphere; near the origin and 80 A away from it.
TEST(Math3dCoords, CentroidOfKnownShapes) {
  const Vec3f far{{80, 80, 80}};
  struct Case {
    const char* name;
    std::vector<Vec3f> v;
    Vec3f centroid, barycentre;
    float tol;
  } cases[] = {
      {"triangle", {{{1, 0, 0}}, {{0, 1, 0}}, {{-1, 0, 0}}}, {}, {{0, 1.0f / 3, 0}}, 1e-6f},
      {"triangle far out", shifted({{{1, 0, 0}}, {{0, 1, 0}}, {{-1, 0, 0}}}, far), far, {{80, 80 + 1.0f / 3, 80}}, 1e-4f},
      {"right triangle", {{{0, 0, 2}}, {{4, 0, 2}}, {{0, 6, 2}}}, {{2, 3, 2}}, {{4.0f / 3, 2, 2}}, 1e-5f},
      {"cube at (1, 2, 3)", shifted(cube(1), {{1, 2, 3}}), {{1, 2, 3}}, {{1, 2, 3}}, 1e-5f},
      {"cube far out", shifted(cube(1), far), far, far, 1e-4f},
      {"octahedron far out", shifted(octahedron(), far), far, far, 1e-4f},
      // Five points of the sphere of radius 2 about (10, -3, 5): not
      // symmetric, so barycentre and centre differ.
      {"sphere cap",
       {{{12, -3, 5}}, {{10, -1, 5}}, {{10, -3, 7}}, {{8, -3, 5}}, {{10, -5, 5}}},
       {{10, -3, 5}},
       {{10, -3, 5.4f}},
       1e-4f},
      // The same 80 A from the origin, and an octahedron of 2.1 A about
      // (80.37, -79.61, 80.13): sums of cubes of uncentred coordinates lose
      // 0.02 and 0.06 A of the centre in single precision.
      {"sphere cap far out",
       {{{82, -80, 80}}, {{80, -78, 80}}, {{80, -80, 82}}, {{78, -80, 80}}, {{80, -82, 80}}},
       {{80, -80, 80}},
       {{80, -80, 80.4f}},
       1e-3f},
      {"octahedron at (80.37, -79.61, 80.13)",
       shifted({{{2.1f, 0, 0}}, {{-2.1f, 0, 0}}, {{0, 2.1f, 0}}, {{0, -2.1f, 0}}, {{0, 0, 2.1f}}, {{0, 0, -2.1f}}},
               {{80.37f, -79.61f, 80.13f}}),
       {{80.37f, -79.61f, 80.13f}},
       {{80.37f, -79.61f, 80.13f}},
       1e-3f},
  };
  for (const Case& c : cases) {
    Vec3f cen, bar;
    get_centroid_coord(int(c.v.size()), columns(c.v), cen, bar);
    EXPECT_FALSE(Math3D_Error_Flag) << c.name << ": " << message();
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(cen(k), c.centroid(k), c.tol) << c.name << " centroid " << k;
      EXPECT_NEAR(bar(k), c.barycentre(k), c.tol) << c.name << " barycentre " << k;
    }
  }
}

TEST(Math3dCoords, CentroidFailures) {
  struct Case {
    std::vector<Vec3f> v;
    const char* msg;
  } cases[] = {
      {{{{0, 0, 0}}, {{1, 0, 0}}}, "Centroid calculation needs 3 vertives as minimum"},
      {{{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}}, "Imposible to define a Plane with the three given points "},
      {{{{0, 0, 0}}, {{5e-5f, 0, 0}}, {{0, 10, 0}}}, "Check your points! Seems that two of them are equal"},
      // Coplanar points: the scatter matrix has a zero eigenvalue.
      {{{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}}, "Determinant is singular to calculate Centroid point"},
  };
  for (const Case& c : cases) {
    Vec3f cen{{9, 9, 9}}, bar{{9, 9, 9}};
    get_centroid_coord(int(c.v.size()), columns(c.v), cen, bar);
    EXPECT_TRUE(Math3D_Error_Flag) << c.msg;
    EXPECT_EQ(Math3D_Error_Message.substr(0, std::string(c.msg).size()), c.msg);  // trailing blank kept
    EXPECT_EQ(message(), std::string(c.msg).substr(0, std::string(c.msg).find_last_not_of(' ') + 1));
    EXPECT_EQ(cen, Vec3f{});
    EXPECT_EQ(bar, Vec3f{});
  }
  Vec3f cen, bar;
  get_centroid_coord(9, columns(cube(1)), cen, bar);
  EXPECT_TRUE(Math3D_Error_Flag);
  EXPECT_EQ(cen, Vec3f{});
}

}  // namespace korv_math_3d_coords_test

}  // namespace korv
