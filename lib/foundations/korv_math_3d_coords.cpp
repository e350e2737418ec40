#include "korv_math_3d_coords.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "korv_math_3d.h"
#include "korv_math_general.h"

namespace korv {
namespace {

constexpr double to_radians = 0.017453292519943295;
constexpr double to_degrees = 57.29577951308232;
constexpr double pi_dp = 3.141592653589793;

bool degree_mode(const std::optional<std::string_view>& mode) {
  return mode && !mode->empty() && ((*mode)[0] == 'D' || (*mode)[0] == 'd');
}

// Single-precision angle scaled in double and rounded back.
float scaled_sp(float angle, double factor) { return static_cast<float>(static_cast<double>(angle) * factor); }

struct P3 {
  double x = 0, y = 0, z = 0;
};
P3 operator-(const P3& a, const P3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 operator*(double s, const P3& a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(const P3& a, const P3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P3 cross(const P3& a, const P3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(const P3& a) { return std::sqrt(dot(a, a)); }

float norm3(const Vec3f& v) {
  Array1<float> a(3);
  for (int i = 1; i <= 3; ++i) a(i) = v(i);
  return euclidean_norm(3, a);
}

Vec3f sub(const Vec3f& a, const Vec3f& b) { return Vec3f{{a(1) - b(1), a(2) - b(2), a(3) - b(3)}}; }
float dot_sp(const Vec3f& a, const Vec3f& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }

// Cramer's rule for A x = rhs with the determinants of determ_a_r; false when
// |det A| <= 1.0e-4.
bool cramer(const Mat3f& a, const Vec3f& rhs, Vec3f& x) {
  const float det = determ_a_r(a);
  if (std::fabs(det) <= 1.0e-4f) return false;
  for (int k = 1; k <= 3; ++k) {
    Mat3f ak = a;
    for (int i = 1; i <= 3; ++i) ak(i, k) = rhs(i);
    x(k) = determ_a_r(ak) / det;
  }
  return true;
}

}  // namespace

void get_cart_from_cylin_sp(float rho, float phi, float zeta, Vec3f& car, std::optional<std::string_view> mode) {
  if (degree_mode(mode)) phi = scaled_sp(phi, to_radians);
  car = Vec3f{{rho * std::cos(phi), rho * std::sin(phi), zeta}};
}

void get_cart_from_cylin_dp(double rho, double phi, double zeta, Vec3d& car, std::optional<std::string_view> mode) {
  if (degree_mode(mode)) phi *= to_radians;
  car = Vec3d{{rho * std::cos(phi), rho * std::sin(phi), zeta}};
}

void get_cylindr_coord_sp(const Vec3f& car, float& rho, float& phi, float& zeta, std::optional<std::string_view> mode) {
  zeta = car(3);
  phi = (std::fabs(car(2)) > eps || std::fabs(car(1)) > eps) ? std::atan2(car(2), car(1)) : 0.0f;
  rho = std::sqrt(car(1) * car(1) + car(2) * car(2));
  if (degree_mode(mode)) phi = scaled_sp(phi, to_degrees);
}

void get_cylindr_coord_dp(const Vec3d& car, double& rho, double& phi, double& zeta,
                          std::optional<std::string_view> mode) {
  const double e = eps;
  zeta = car(3);
  phi = (std::fabs(car(2)) > e || std::fabs(car(1)) > e) ? std::atan2(car(2), car(1)) : 0.0;
  rho = std::sqrt(car(1) * car(1) + car(2) * car(2));
  if (degree_mode(mode)) phi *= to_degrees;
}

void get_cart_from_spher_sp(float r, float theta, float phi, Vec3f& car, std::optional<std::string_view> mode) {
  if (degree_mode(mode)) {
    theta = scaled_sp(theta, to_radians);
    phi = scaled_sp(phi, to_radians);
  }
  const float st = std::sin(theta);
  car = Vec3f{{r * st * std::cos(phi), r * st * std::sin(phi), r * std::cos(theta)}};
}

void get_cart_from_spher_dp(double r, double theta, double phi, Vec3d& car, std::optional<std::string_view> mode) {
  if (degree_mode(mode)) {
    theta *= to_radians;
    phi *= to_radians;
  }
  const double st = std::sin(theta);
  car = Vec3d{{r * st * std::cos(phi), r * st * std::sin(phi), r * std::cos(theta)}};
}

void get_spheric_coord_sp(const Vec3f& car, float& r, float& theta, float& phi, std::optional<std::string_view> mode) {
  r = std::sqrt(car(1) * car(1) + car(2) * car(2) + car(3) * car(3));
  if (!(r > 0.0f)) {
    theta = 0.0f;
    phi = 0.0f;
  } else {
    float w = car(3) / r;
    if (std::fabs(w) > 1.0f) w = w >= 0.0f ? 1.0f : -1.0f;
    theta = std::acos(w);
    const bool on_axis = eps > std::fabs(theta) || static_cast<double>(eps) > std::fabs(theta - pi_dp);
    phi = on_axis ? 0.0f : std::atan2(car(2), car(1));
  }
  if (degree_mode(mode)) {
    theta = scaled_sp(theta, to_degrees);
    phi = scaled_sp(phi, to_degrees);
  }
}

void get_spheric_coord_dp(const Vec3d& car, double& r, double& theta, double& phi,
                          std::optional<std::string_view> mode) {
  r = std::sqrt(car(1) * car(1) + car(2) * car(2) + car(3) * car(3));
  if (!(r > 0.0)) {
    theta = 0.0;
    phi = 0.0;
  } else {
    double w = car(3) / r;
    if (std::fabs(w) > 1.0) w = w >= 0.0 ? 1.0 : -1.0;
    theta = std::acos(w);
    const double e = eps;
    phi = (e > std::fabs(theta) || e > std::fabs(theta - pi_dp)) ? 0.0 : std::atan2(car(2), car(1));
  }
  if (degree_mode(mode)) {
    theta *= to_degrees;
    phi *= to_degrees;
  }
}

// Volume of a convex polyhedron by the divergence theorem (Gauss): with c
// any point, V = (1/3) sum over faces F of area(F) * (n_F . (p_F - c)), n_F
// the outward unit normal and p_F a point of F.  The faces are found by
// brute force over vertex triples:
//  1. a triple (i, j, k) of non-collinear vertices spans a plane; it supports
//     the hull when no other vertex lies strictly on both sides of it;
//  2. the face is then every vertex within the plane tolerance, and the
//     normal is turned to point away from the other vertices;
//  3. each face, known by its set of vertices, is counted once: its area is
//     that of the convex hull of its vertices in the plane.
// Computed in double from the single-precision input.  O(n^4): meant for
// coordination polyhedra of a few dozen vertices at most.
float polyhedron_volume(int n, const Array2<float>& vertices, const Vec3f& centre) {
  init_err_math3d();
  if (n <= 3) {
    set_math3d_error("The number of vertices for polyhedron volume is less than 4");
    return 0.0f;
  }
  if (vertices.rows() < 3 || n > vertices.cols()) {
    set_math3d_error("The vertex array holds fewer vertices than the number given for polyhedron volume");
    return 0.0f;
  }

  std::vector<P3> r(static_cast<size_t>(n));
  double size = 0.0;
  for (int i = 0; i < n; ++i) {
    r[size_t(i)] = {double(vertices(1, i + 1)) - centre(1), double(vertices(2, i + 1)) - centre(2),
                    double(vertices(3, i + 1)) - centre(3)};
  }
  for (int i = 1; i < n; ++i) size = std::max(size, norm(r[size_t(i)] - r[0]));
  if (!(size > 0.0)) return 0.0f;
  const double min_cross = 1.0e-10 * size * size;

  std::vector<std::vector<int>> faces_seen;
  std::vector<int> on_plane;
  double volume = 0.0;
  for (int i = 0; i < n - 2; ++i) {
    for (int j = i + 1; j < n - 1; ++j) {
      for (int k = j + 1; k < n; ++k) {
        P3 nrm = cross(r[size_t(j)] - r[size_t(i)], r[size_t(k)] - r[size_t(i)]);
        const double len = norm(nrm);
        if (len <= min_cross) continue;  // collinear triple: no plane
        nrm = (1.0 / len) * nrm;
        // h: distance of the plane from the centre; a plane through the
        // centre (|h| < 1e-5) adds nothing and is skipped.  For another
        // vertex, e is its distance from the plane and d = e h: |d| < 0.001
        // puts it in the plane; the plane is a face when the others all lie
        // on one side of it.
        const double hc = dot(r[size_t(i)], nrm);
        if (std::fabs(hc) < 1.0e-5) continue;
        bool above = false, below = false;
        on_plane.clear();
        for (int l = 0; l < n; ++l) {
          if (l == i || l == j || l == k) {
            on_plane.push_back(l);
            continue;
          }
          const double e = dot(r[size_t(l)] - r[size_t(i)], nrm);
          if (std::fabs(e * hc) < 0.001) on_plane.push_back(l);
          else if (e > 0.0) above = true;
          else below = true;
        }
        if (above && below) continue;  // vertices on both sides: no face
        if (!above && !below) {
          // Every vertex within the tolerance of this plane: the triangle
          // adds A |h| / 6, as one of a face with coplanar vertices.
          volume += 0.5 * len * std::fabs(hc) / 6.0;
          continue;
        }
        if (above) nrm = -1.0 * nrm;  // outward: away from the other vertices
        if (std::find(faces_seen.begin(), faces_seen.end(), on_plane) != faces_seen.end()) continue;
        faces_seen.push_back(on_plane);

        // Face area: convex hull of its vertices in the plane (monotone
        // chain, Andrew, Inf. Process. Lett. 9 (1979) 216), so that vertices
        // inside the face or on its edges add nothing; then the shoelace sum.
        P3 e1 = r[size_t(j)] - r[size_t(i)];
        e1 = (1.0 / norm(e1)) * e1;
        const P3 e2 = cross(nrm, e1);
        std::vector<std::pair<double, double>> q;
        for (int l : on_plane) {
          const P3 d = r[size_t(l)] - r[size_t(i)];
          q.emplace_back(dot(d, e1), dot(d, e2));
        }
        std::sort(q.begin(), q.end());
        auto turn = [](const std::pair<double, double>& o, const std::pair<double, double>& a,
                       const std::pair<double, double>& b) {
          return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
        };
        std::vector<std::pair<double, double>> hull(2 * q.size());
        size_t h = 0;
        for (size_t m = 0; m < q.size(); ++m) {  // lower chain
          while (h >= 2 && turn(hull[h - 2], hull[h - 1], q[m]) <= 0.0) --h;
          hull[h++] = q[m];
        }
        for (size_t m = q.size() - 1, lower = h + 1; m-- > 0;) {  // upper chain
          while (h >= lower && turn(hull[h - 2], hull[h - 1], q[m]) <= 0.0) --h;
          hull[h++] = q[m];
        }
        double twice_area = 0.0;
        for (size_t m = 0; m + 1 < h; ++m)
          twice_area += hull[m].first * hull[m + 1].second - hull[m + 1].first * hull[m].second;
        volume += 0.5 * std::fabs(twice_area) * dot(r[size_t(i)], nrm) / 3.0;
      }
    }
  }
  return static_cast<float>(volume);
}

void get_baricentre(int n, const Array2<float>& points, Vec3f& barycentre, const Array2<float>* sigmas,
                    Vec3f* mean_sigma) {
  init_err_math3d();
  if (mean_sigma) *mean_sigma = Vec3f{};
  barycentre = Vec3f{};
  if (n <= 0) {
    set_math3d_error("Number of Points for Baricenter calculations was zero or negative!");
    return;
  }
  if (points.cols() < 3 || n > points.rows() || (sigmas && (sigmas->cols() < 3 || n > sigmas->rows()))) {
    set_math3d_error("The point arrays hold fewer points than the number given for the barycentre");
    return;
  }
  for (int j = 1; j <= 3; ++j) {
    float s = 0.0f;
    for (int i = 1; i <= n; ++i) s += points(i, j);
    barycentre(j) = s / static_cast<float>(n);
  }
  if (sigmas && mean_sigma) {
    for (int j = 1; j <= 3; ++j) {
      float s = 0.0f;
      for (int i = 1; i <= n; ++i) s += std::fabs((*sigmas)(i, j));
      (*mean_sigma)(j) = s / static_cast<float>(n);
    }
  }
}

// Both methods work on the vertices less their mean, so that the sums of
// squares and cubes keep their precision far from the origin; the mean is
// added back to the centre found.
void get_centroid_coord(int n, const Array2<float>& vertices, Vec3f& centroid, Vec3f& barycentre) {
  init_err_math3d();
  centroid = Vec3f{};
  barycentre = Vec3f{};
  if (n <= 2) {
    set_math3d_error("Centroid calculation needs 3 vertives as minimum");
    return;
  }
  if (vertices.rows() < 3 || n > vertices.cols()) {
    set_math3d_error("The vertex array holds fewer vertices than the number given for the centroid");
    return;
  }
  Vec3f mean;
  for (int k = 1; k <= 3; ++k) {
    float s = 0.0f;
    for (int i = 1; i <= n; ++i) s += vertices(k, i);
    mean(k) = s / static_cast<float>(n);
  }
  auto vertex = [&](int i) { return Vec3f{{vertices(1, i) - mean(1), vertices(2, i) - mean(2), vertices(3, i) - mean(3)}}; };

  Vec3f c;
  if (n == 3) {
    // Circumcentre: intersection of the plane of the points with the two
    // perpendicular bisector planes of P1P2 and P1P3.
    const Vec3f p1 = vertex(1), p2 = vertex(2), p3 = vertex(3);
    const Vec3f d12 = sub(p2, p1), d13 = sub(p3, p1);
    const Vec3f nrm = cross_product_sp(d12, d13);
    const float nn = norm3(nrm);
    if (nn <= 1.0e-4f) {
      set_math3d_error("Imposible to define a Plane with the three given points ");
      return;
    }
    const float l12 = norm3(d12), l13 = norm3(d13);
    if (l12 <= 1.0e-4f || l13 <= 1.0e-4f) {
      set_math3d_error("Check your points! Seems that two of them are equal");
      return;
    }
    Vec3f u, u12, u13, m12, m13;
    for (int k = 1; k <= 3; ++k) {
      u(k) = nrm(k) / nn;
      u12(k) = d12(k) / l12;
      u13(k) = d13(k) / l13;
      m12(k) = p1(k) + d12(k) / 2.0f;
      m13(k) = p1(k) + d13(k) / 2.0f;
    }
    Mat3f a;
    for (int k = 1; k <= 3; ++k) {
      a(1, k) = u(k);
      a(2, k) = u12(k);
      a(3, k) = u13(k);
    }
    const Vec3f rhs{{dot_sp(u, p2), dot_sp(u12, m12), dot_sp(u13, m13)}};
    if (!cramer(a, rhs, c)) {
      set_math3d_error("Determinant is singular to calculate Centroid point");
      return;
    }
  } else {
    // Least-squares sphere: minimising sum (|p_i - c|^2 - R^2)^2 over c and
    // R^2 gives S c = b, S the centred scatter matrix and
    // b = (1/2) sum (p_i - mean) |p_i|^2.
    float sx = 0, sy = 0, sz = 0, sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
    float sxxx = 0, syyy = 0, szzz = 0, sxyy = 0, sxzz = 0, sxxy = 0, syzz = 0, sxxz = 0, syyz = 0;
    for (int i = 1; i <= n; ++i) {
      const Vec3f p = vertex(i);
      const float x = p(1), y = p(2), z = p(3);
      sx += x;
      sy += y;
      sz += z;
      sxx += x * x;
      syy += y * y;
      szz += z * z;
      sxy += x * y;
      sxz += x * z;
      syz += y * z;
      sxxx += x * x * x;
      syyy += y * y * y;
      szzz += z * z * z;
      sxyy += x * y * y;
      sxzz += x * z * z;
      sxxy += x * x * y;
      syzz += y * z * z;
      sxxz += x * x * z;
      syyz += y * y * z;
    }
    const float fn = static_cast<float>(n);
    Mat3f s;
    s(1, 1) = sxx - sx * sx / fn;
    s(2, 2) = syy - sy * sy / fn;
    s(3, 3) = szz - sz * sz / fn;
    s(1, 2) = s(2, 1) = sxy - sx * sy / fn;
    s(1, 3) = s(3, 1) = sxz - sx * sz / fn;
    s(2, 3) = s(3, 2) = syz - sy * sz / fn;
    const float rr = sxx + syy + szz;
    const Vec3f b{{(sxxx - sx * rr / fn + sxyy + sxzz) / 2.0f, (syyy - sy * rr / fn + sxxy + syzz) / 2.0f,
                   (szzz - sz * rr / fn + sxxz + syyz) / 2.0f}};
    if (!cramer(s, b, c)) {
      set_math3d_error("Determinant is singular to calculate Centroid point");
      return;
    }
  }
  for (int k = 1; k <= 3; ++k) centroid(k) = c(k) + mean(k);
  barycentre = mean;
}

}  // namespace korv
