// korv_geometry, rotations: rotation matrices, orientation angles and frames.
#include "korv_geometry_rotations.h"

#include <cmath>

#include "korv_crystal_metrics.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"

namespace korv {
namespace {

constexpr double pi_d = 3.14159265358979323846;
constexpr float pi_f = 3.1415927f;

bool degrees(std::optional<char> option) { return option && (*option == 'D' || *option == 'd'); }
bool degrees(std::optional<std::string_view> option) {
  return option && !option->empty() && ((*option)[0] == 'D' || (*option)[0] == 'd');
}

float to_radians(float angle, bool deg) { return deg ? static_cast<float>(double(angle) * (pi_d / 180.0)) : angle; }
float to_degrees(float angle) { return static_cast<float>(double(angle) * (180.0 / pi_d)); }

Vec3f sub(const Vec3f& a, const Vec3f& b) { return Vec3f{{a(1) - b(1), a(2) - b(2), a(3) - b(3)}}; }
float dot(const Vec3f& a, const Vec3f& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }
float norm(const Vec3f& a) { return std::sqrt(dot(a, a)); }
Vec3f unit(const Vec3f& a) {
  float n = norm(a);
  return n > 0.0f ? Vec3f{{a(1) / n, a(2) / n, a(3) / n}} : a;
}
Vec3f mul(const Mat3f& m, const Vec3f& v) {
  Vec3f r{};
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}
Mat3f identity() { return Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}); }

// Index of the component of largest magnitude (lowest index on ties).
int largest(const Vec3f& u) {
  int k = 1;
  for (int j = 2; j <= 3; ++j)
    if (std::fabs(u(j)) > std::fabs(u(k))) k = j;
  return k;
}

// Sum over the nine elements of |M^T M - I|.
bool orthogonal(const Mat3f& m) {
  float s = 0.0f;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float g = m(1, i) * m(1, j) + m(2, i) * m(2, j) + m(3, i) * m(3, j);
      s += std::fabs(g - (i == j ? 1.0f : 0.0f));
    }
  return s <= 5.0e-5f;
}

}  // namespace

Mat3f Euler_Rotation_Matrix(float alpha, float beta, float gamma, std::optional<char> option) {
  bool deg = degrees(option);
  float a = to_radians(alpha, deg), b = to_radians(beta, deg), g = to_radians(gamma, deg);
  float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cg = std::cos(g), sg = std::sin(g);
  return Mat3f::from_rows({{ca * cb * cg - sa * sg, -ca * cb * sg - sa * cg, ca * sb},
                           {sa * cb * cg + ca * sg, -sa * cb * sg + ca * cg, sa * sb},
                           {-sb * cg, sb * sg, cb}});
}

Mat3f Axis_Rotation_X(float angle, std::optional<char> option) {
  float t = to_radians(angle, degrees(option));
  float c = std::cos(t), s = std::sin(t);
  return Mat3f::from_rows({{1, 0, 0}, {0, c, -s}, {0, s, c}});
}

Mat3f Axis_Rotation_Y(float angle, std::optional<char> option) {
  float t = to_radians(angle, degrees(option));
  float c = std::cos(t), s = std::sin(t);
  return Mat3f::from_rows({{c, 0, s}, {0, 1, 0}, {-s, 0, c}});
}

Mat3f Axis_Rotation_Z(float angle, std::optional<char> option) {
  float t = to_radians(angle, degrees(option));
  float c = std::cos(t), s = std::sin(t);
  return Mat3f::from_rows({{c, -s, 0}, {s, c, 0}, {0, 0, 1}});
}

void Axis_Rotation_XYZ(const Vec3f& angles, Mat3f& m) {
  float c[3], s[3];
  for (int k = 0; k < 3; ++k) {
    float t = static_cast<float>(double(angles(k + 1)) * 0.017453292519943295);
    c[k] = std::cos(t);
    s[k] = std::sin(t);
  }
  m = Mat3f::from_rows({{c[1] * c[2], -c[1] * s[2], s[1]},
                        {c[0] * s[2] + s[0] * s[1] * c[2], c[0] * c[2] - s[0] * s[1] * s[2], -s[0] * c[1]},
                        {s[0] * s[2] - c[0] * s[1] * c[2], s[0] * c[2] + c[0] * s[1] * s[2], c[0] * c[1]}});
}

void Rotation_Between_Vectors(const Vec3f& u, const Vec3f& v, Mat3f& r, Vec3f* axis, float* angle) {
  if (angle) *angle = 0.0f;
  if (axis) *axis = Vec3f{};
  // A zero vector has no direction: the identity, as for parallel vectors
  // (the general branch would divide by a zero length).
  if (norm(u) < 1.0e-30f || norm(v) < 1.0e-30f) {
    r = identity();
    return;
  }
  // Parallel test on the largest components.
  int i = largest(u), k = largest(v);
  bool parallel = false;
  if (i == k) {
    if (std::fabs(v(k)) <= 1.0e-5f) {
      parallel = true;
    } else {
      float f = u(i) / v(k);
      parallel = true;
      for (int j = 1; j <= 3; ++j)
        if (std::fabs(u(j) - f * v(j)) > 1.0e-5f) parallel = false;
    }
  }
  if (parallel) {
    if (u(i) * v(k) >= 0.0f) {
      r = identity();
      return;
    }
    // Antiparallel: the proper rotation by 180 degrees about the unit axis n
    // normal to u, R = 2 n n^T - I (a rotation, det +1, unlike -I).  n is
    // u crossed with the coordinate axis along u's smallest component.
    int small = 1;
    for (int j = 2; j <= 3; ++j)
      if (std::fabs(u(j)) < std::fabs(u(small))) small = j;
    Vec3f e{};
    e(small) = 1.0f;
    Vec3f n = unit(cross_product_sp(u, e));
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) r(a, b) = 2.0f * n(a) * n(b) - (a == b ? 1.0f : 0.0f);
    if (axis) *axis = n;
    if (angle) *angle = 180.0f;
    return;
  }
  Vec3f ax = cross_product_sp(u, v);
  float ang = acosd_sp(dot(u, v) / norm(u) / norm(v));
  r = rot_matrix(ax, ang);
  if (angle) *angle = ang;
  if (axis) *axis = ax;
}

void Rotation_Axis_And_Angle(const Mat3f& m, Vec3f& axis, float& angle) {
  // cos t = (trace - 1) / 2.
  const Vec3f anti{{m(2, 3) - m(3, 2), m(3, 1) - m(1, 3), m(1, 2) - m(2, 1)}};
  float q = (m(1, 1) + m(2, 2) + m(3, 3) - 1.0f) / 2.0f;
  q = std::clamp(q, -1.0f, 1.0f);
  angle = acosd_sp(q);
  // A symmetric matrix with cos t < 0 is a half turn, also where the
  // single-precision trace puts the arc cosine 0.02 degrees short of 180
  // (the antisymmetric part would give the axis (0, 0, 0)).
  const bool symmetric = anti(1) == 0.0f && anti(2) == 0.0f && anti(3) == 0.0f;
  if (symmetric && q < 0.0f) angle = 180.0f;
  if (std::fabs(std::fabs(angle) - 180.0f) < 0.001f) {
    // 180 degrees: M = 2 n n^T - I, so |n_i| = sqrt((M(i,i) + 1) / 2) and the
    // signs follow from M(k, j) = 2 n_k n_j against the largest diagonal
    // element k (taking signs from row 1 alone fails for axes normal to x).
    // Scaled by sqrt(2) and with n_1 >= 0.
    int k = 1;
    for (int j = 2; j <= 3; ++j)
      if (m(j, j) > m(k, k)) k = j;
    for (int j = 1; j <= 3; ++j) {
      float a = std::sqrt(std::max(0.0f, m(j, j) + 1.0f));
      axis(j) = (j != k && m(k, j) < 0.0f) ? -a : a;
    }
    if (axis(1) < 0.0f)
      for (int j = 1; j <= 3; ++j) axis(j) = -axis(j);
    return;
  }
  axis = anti;
}

void Get_Frame_Orientation(const Vec3f& a, const Vec3f& b, const Vec3f& o, const Mat3f& m, float& phi,
                           float& theta, float& chi, Mat3f* r, std::optional<std::string_view> option) {
  Vec3f z = unit(mul(m, sub(a, o)));
  Vec3f w = unit(mul(m, sub(b, o)));
  Vec3f y = unit(cross_product_sp(z, w));
  Vec3f x = cross_product_sp(y, z);
  Mat3f f{};
  for (int i = 1; i <= 3; ++i) {
    f(i, 1) = x(i);
    f(i, 2) = y(i);
    f(i, 3) = z(i);
  }
  if (r) *r = f;
  if (option)
    Get_PhiTheChi_Units(f, phi, theta, chi, option);
  else
    Get_PhiTheChi(f, phi, theta, chi);
}

void Get_PhiTheChi(const Mat3f& m, float& phi, float& theta, float& chi) {
  if (!orthogonal(m)) {
    set_geometry_error(" Error in Get_PhiTheChi ... the input matrix is not orthogonal! ");
    return;
  }
  if (std::fabs(m(3, 3) - 1.0f) < 1.0e-5f) {
    // theta = 0: M = Rz(phi + chi); phi = 0 and chi keeps its sign.
    theta = 0.0f;
    phi = 0.0f;
    chi = std::atan2(m(2, 1), m(1, 1));
  } else if (std::fabs(m(3, 3) + 1.0f) < 1.0e-5f) {
    // theta = pi: Ry(pi) Rz(chi) has M(1,1) = -cos(chi), M(1,2) = sin(chi).
    theta = pi_f;
    phi = 0.0f;
    chi = std::atan2(m(1, 2), -m(1, 1));
  } else {
    theta = std::acos(std::clamp(m(3, 3), -1.0f, 1.0f));
    phi = std::atan2(m(2, 3), m(1, 3));
    chi = std::atan2(m(3, 2), -m(3, 1));
  }
}

void Get_PhiTheChi_Units(const Mat3f& m, float& phi, float& theta, float& chi,
                         std::optional<std::string_view> option) {
  if (!orthogonal(m)) {
    set_geometry_error(" Error in Get_PhiTheChi ... the input matrix is not orthogonal! ");
    return;
  }
  Get_PhiTheChi(m, phi, theta, chi);
  if (degrees(option)) {
    phi = to_degrees(phi);
    theta = to_degrees(theta);
    chi = to_degrees(chi);
  }
}

void Get_OmegaChiPhi(const Mat3f& m, float& omega, float& chi, float& phi, std::optional<std::string_view> option) {
  if (!orthogonal(m)) {
    set_geometry_error(" Error in Get_OmegaChiPhi ... the input matrix is not orthogonal! ");
    return;
  }
  float w, c, p;
  if (std::fabs(m(3, 3) - 1.0f) < 1.0e-5f) {
    w = 0.0f;
    c = 0.0f;
    p = std::atan2(m(1, 2), m(1, 1));
  } else if (std::fabs(m(3, 3) + 1.0f) < 1.0e-5f) {
    w = 0.0f;
    c = pi_f;
    p = std::atan2(-m(1, 2), m(1, 1));
  } else {
    w = std::atan2(-m(2, 3), m(1, 3));
    c = std::atan2(std::sqrt(m(3, 1) * m(3, 1) + m(3, 2) * m(3, 2)), m(3, 3));
    p = std::atan2(-m(3, 2), -m(3, 1));
  }
  if (degrees(option)) {
    w = to_degrees(w);
    c = to_degrees(c);
    p = to_degrees(p);
  }
  omega = w;
  chi = c;
  phi = p;
}

}  // namespace korv
