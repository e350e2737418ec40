// korv_geometry, distances: distances, angles, torsions and their standard
// deviations; reduction routines; the point set.
#include "korv_geometry_distances.h"

#include <cmath>
#include <new>

#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_text.h"

namespace korv {
namespace {

constexpr double pi_d = 3.14159265358979323846;
constexpr double to_rad = pi_d / 180.0;

Vec3f sub(const Vec3f& a, const Vec3f& b) { return Vec3f{{a(1) - b(1), a(2) - b(2), a(3) - b(3)}}; }
float dot(const Vec3f& a, const Vec3f& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }
float norm(const Vec3f& a) { return std::sqrt(dot(a, a)); }

Vec3f mul(const Mat3f& m, const Vec3f& v) {
  Vec3f r{};
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}

// Double-precision helpers for the error propagation.
using V3 = Vec3d;
V3 to_d(const Vec3f& a) { return V3{{a(1), a(2), a(3)}}; }
V3 subd(const V3& a, const V3& b) { return V3{{a(1) - b(1), a(2) - b(2), a(3) - b(3)}}; }
double dotd(const V3& a, const V3& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }
V3 scaled(const V3& a, double f) { return V3{{a(1) * f, a(2) * f, a(3) * f}}; }
V3 crossd(const V3& a, const V3& b) {
  return V3{{a(2) * b(3) - a(3) * b(2), a(3) * b(1) - a(1) * b(3), a(1) * b(2) - a(2) * b(1)}};
}
V3 muld(const Mat3f& m, const V3& v) {
  V3 r{};
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}
// Gradient with respect to the fractional coordinates of a Cartesian
// gradient g: M^T g.
V3 to_fractional_gradient(const Mat3f& m, const V3& g) {
  V3 r{};
  for (int j = 1; j <= 3; ++j) r(j) = m(1, j) * g(1) + m(2, j) * g(2) + m(3, j) * g(3);
  return r;
}
// Variance contribution of a fractional gradient h with fractional sigmas s.
double coordinate_variance(const V3& h, const Vec3f& s) {
  double v = 0.0;
  for (int j = 1; j <= 3; ++j) v += h(j) * h(j) * double(s(j)) * s(j);
  return v;
}
// Derivative of the direct metric tensor G (G(i,j) = a_i . a_j) with respect
// to cell parameter k (a, b, c per angstrom; alpha, beta, gamma per radian).
// Frame-free: the cell part of a deviation does not depend on the Cartesian
// frame in which the caller built the derivative array of Cr_Orth_cel.
Mat3d metric_derivative(const Cell_Type& cell, int k) {
  const double a = cell.cell_len(1), b = cell.cell_len(2), c = cell.cell_len(3);
  const double al = cell.cell_ang(1) * to_rad, be = cell.cell_ang(2) * to_rad, ga = cell.cell_ang(3) * to_rad;
  Mat3d g{};
  auto sym = [&g](int i, int j, double v) {
    g(i, j) = v;
    g(j, i) = v;
  };
  switch (k) {
    case 1: g(1, 1) = 2 * a; sym(1, 2, b * std::cos(ga)); sym(1, 3, c * std::cos(be)); break;
    case 2: g(2, 2) = 2 * b; sym(1, 2, a * std::cos(ga)); sym(2, 3, c * std::cos(al)); break;
    case 3: g(3, 3) = 2 * c; sym(1, 3, a * std::cos(be)); sym(2, 3, b * std::cos(al)); break;
    case 4: sym(2, 3, -b * c * std::sin(al)); break;
    case 5: sym(1, 3, -a * c * std::sin(be)); break;
    default: sym(1, 2, -a * b * std::sin(ga)); break;
  }
  return g;
}
double form(const V3& u, const Mat3d& g, const V3& w) {
  double t = 0.0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t += u(i) * g(i, j) * w(j);
  return t;
}
double cell_sigma(const Cell_Type& cell, int k) {
  return k <= 3 ? double(cell.len_sigma(k)) : double(cell.ang_sigma(k - 3)) * to_rad;
}

float torsion_from_bonds(const Vec3f& b1, const Vec3f& b2, const Vec3f& b3) {
  Vec3f p = cross_product_sp(b1, b2);
  Vec3f q = cross_product_sp(b2, b3);
  float pn = norm(p);
  float qn = norm(q);
  if (pn < 1.0e-5f || qn < 1.0e-5f) return 0.0f;
  float a = acosd_sp(dot(p, q) / pn / qn);
  Vec3f r = cross_product_sp(p, q);
  return dot(r, b2) < 0.0f ? a : -a;
}

float angle_with_metric(int n, const float* u, const float* v, const Array2<float>* g) {
  if (g == nullptr || g->rows() < n || g->cols() < n) {
    double uu = 0.0, vv = 0.0, uv = 0.0;
    for (int i = 0; i < n; ++i) {
      uu += double(u[i]) * u[i];
      vv += double(v[i]) * v[i];
      uv += double(u[i]) * v[i];
    }
    float un = static_cast<float>(std::sqrt(uu));
    float vn = static_cast<float>(std::sqrt(vv));
    if (un < 1.0e-5f || vn < 1.0e-5f) return 0.0f;
    // The cosine is formed in double: near +-1 a single-precision quotient
    // is off by an ulp, which acos turns into 0.02 degrees.
    return acosd_sp(static_cast<float>(uv / std::sqrt(uu * vv)));
  }
  double uu = 0.0, vv = 0.0, uv = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      uu += double(u[i - 1]) * (*g)(i, j) * u[j - 1];
      vv += double(v[i - 1]) * (*g)(i, j) * v[j - 1];
      uv += double(u[i - 1]) * (*g)(i, j) * v[j - 1];
    }
  float un = static_cast<float>(std::sqrt(std::max(uu, 0.0)));
  float vn = static_cast<float>(std::sqrt(std::max(vv, 0.0)));
  if (un < 1.0e-5f || vn < 1.0e-5f) return 0.0f;
  return acosd_sp(static_cast<float>(uv / std::sqrt(uu * vv)));
}

Array2<float> to_array2(const Mat3f& g) {
  Array2<float> a(3, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) a(i, j) = g(i, j);
  return a;
}

}  // namespace

float Distance_Fractional(const Vec3f& x1, const Vec3f& x2, const Cell_Type& cell) {
  return norm(mul(cell.Cr_Orth_cel, sub(x2, x1)));
}

double Distance_Fractional_DP(const Vec3d& x1, const Vec3d& x2, const Cell_Type& cell) {
  V3 x = muld(cell.Cr_Orth_cel, subd(x2, x1));
  return std::sqrt(dotd(x, x));
}

float Distance_Coordinates(const Vec3f& x1, const Vec3f& x2, std::optional<char> option) {
  char c = option.value_or('C');
  if (c == 'C' || c == 'c') return norm(sub(x2, x1));
  if (c == 'S' || c == 's') {
    auto cart = [](const Vec3f& p) {
      float st = sind_sp(p(2)), ct = cosd_sp(p(2)), sp = sind_sp(p(3)), cp = cosd_sp(p(3));
      return Vec3f{{p(1) * st * cp, p(1) * st * sp, p(1) * ct}};
    };
    return norm(sub(cart(x2), cart(x1)));
  }
  return 0.0f;
}

float Angle_Between_Vectors(const Array1<float>& u, const Array1<float>& v, const Array2<float>* g) {
  int n = std::min(u.size(), v.size());
  return angle_with_metric(n, u.data(), v.data(), g);
}

float Angle_Between_Vectors(const Vec3f& u, const Vec3f& v, const Mat3f* g) {
  if (g == nullptr) return angle_with_metric(3, u.data(), v.data(), nullptr);
  Array2<float> a = to_array2(*g);
  return angle_with_metric(3, u.data(), v.data(), &a);
}

float Angle_Between_Int_Vectors(const Array1<int>& u, const Array1<int>& v, const Array2<float>* g) {
  int n = std::min(u.size(), v.size());
  Array1<float> fu(n), fv(n);
  for (int i = 1; i <= n; ++i) {
    fu(i) = static_cast<float>(u(i));
    fv(i) = static_cast<float>(v(i));
  }
  return angle_with_metric(n, fu.data(), fv.data(), g);
}

float Angle_Between_Int_Vectors(const Vec3i& u, const Vec3i& v, const Mat3f* g) {
  Vec3f fu{{float(u(1)), float(u(2)), float(u(3))}};
  Vec3f fv{{float(v(1)), float(v(2)), float(v(3))}};
  return Angle_Between_Vectors(fu, fv, g);
}

float Calc_Torsion_Angle(const Vec3f& p1, const Vec3f& p2, const Vec3f& p3, const Vec3f& p4) {
  return torsion_from_bonds(sub(p2, p1), sub(p3, p2), sub(p4, p3));
}

float Calc_Torsion_From_Bonds(const Vec3f& b1, const Vec3f& b2, const Vec3f& b3) {
  return torsion_from_bonds(b1, b2, b3);
}

float Wrap_Angle(float x) {
  double y = static_cast<float>(std::fmod(double(x) + 6.0 * pi_d, 2.0 * pi_d));
  if (y > pi_d) return static_cast<float>(y - 2.0 * pi_d);
  return static_cast<float>(y);
}

Array1<float> Wrap_Angles(const Array1<float>& x) {
  Array1<float> r(x.lbound(), x.ubound(), 0.0f);
  for (int i = x.lbound(); i <= x.ubound(); ++i) r(i) = Wrap_Angle(x(i));
  return r;
}

float Reduce_Coordinate(float x) {
  float y = x + 10.0f;
  return y - std::trunc(y);
}

Array1<float> Reduce_Coordinates(const Array1<float>& x) {
  Array1<float> r(x.lbound(), x.ubound(), 0.0f);
  for (int i = x.lbound(); i <= x.ubound(); ++i) r(i) = Reduce_Coordinate(x(i));
  return r;
}

Vec3f Reduce_Coordinates(const Vec3f& x) {
  return Vec3f{{Reduce_Coordinate(x(1)), Reduce_Coordinate(x(2)), Reduce_Coordinate(x(3))}};
}

// First-order propagation: r = |M (x2 - x1)|, dr/dx2 = M^T X / r,
// dr/dp_k = (D_k (x2 - x1)) . X / r, formed from the metric tensor, which is
// the same whatever Cartesian frame the caller's derivative array is in.
void Distance_With_Sigma(const Cell_Type& cell, const Array3<float>& /*d*/, const Vec3f& x1, const Vec3f& x2,
                         const Vec3f& s1, const Vec3f& s2, float& dis, float& s) {
  const Mat3f& m = cell.Cr_Orth_cel;
  Vec3f delta = sub(x2, x1);
  Vec3f xc = mul(m, delta);
  dis = norm(xc);
  s = 0.0f;
  if (dis <= 0.0f) return;
  V3 dd = to_d(delta);
  V3 g = to_fractional_gradient(m, to_d(xc));  // g_j = sum_i M(i,j) X_i
  double v = coordinate_variance(g, s1) + coordinate_variance(g, s2);
  // Cell part: h_k = (D_k delta) . X = delta^T dG_k delta / 2.
  for (int k = 1; k <= 6; ++k) {
    double h = form(dd, metric_derivative(cell, k), dd) / 2.0 * cell_sigma(cell, k);
    v += h * h;
  }
  s = static_cast<float>(std::sqrt(v) / dis);
}

// The angle at x1 from the three distances and their deviations, each
// distance's deviation taken as independent of the others:
//   sigma^2 = (s02 d02 / (d01 d21))^2 + (s01 / d01)^2 + (s21 / d21)^2  (rad^2).
void Angle_With_Sigma(const Cell_Type& cell, const Array3<float>& d, const Vec3f& x0, const Vec3f& x1,
                      const Vec3f& x2, const Vec3f& s0, const Vec3f& s1, const Vec3f& s2, float& ang, float& s) {
  Init_Err_Geometry();
  ang = 0.0f;
  s = 0.0f;
  float d01 = 0.0f, d21 = 0.0f, d02 = 0.0f, s01 = 0.0f, s21 = 0.0f, s02 = 0.0f;
  Distance_With_Sigma(cell, d, x0, x1, s0, s1, d01, s01);
  Distance_With_Sigma(cell, d, x2, x1, s2, s1, d21, s21);
  Distance_With_Sigma(cell, d, x0, x2, s0, s2, d02, s02);
  if (d01 <= 1.0e-4f || d21 <= 1.0e-4f || d02 <= 1.0e-4f) {
    set_geometry_error("Some of the distances between atoms are zero! ");
    return;
  }
  // Cosine rule on the three distances.
  const float c = (d01 / d21 + d21 / d01 - d02 * d02 / (d01 * d21)) / 2.0f;
  ang = acosd_sp(c);
  const double t02 = double(s02) * d02 / (double(d01) * d21), t01 = double(s01) / d01, t21 = double(s21) / d21;
  s = static_cast<float>(std::sqrt(t02 * t02 + t01 * t01 + t21 * t21) / to_rad);
}

// Torsion x0-x1-x2-x3 with the sign of B1.(B2 x B3) for consecutive bonds,
// and its deviation from isotropic coordinate sigmas (the cell's sigmas take
// no part): with the angles t1 at x1 and t2 at x2,
//   A = (d2 - d1 cos t1) / (d1 sin t1),  B = (d2 - d3 cos t2) / (d3 sin t2),
//   V = (s0 / (d1 sin t1))^2 + (s1 / d2)^2 (cot^2 t2 - 2 A cot t2 cos tau + A^2)
//     + (s2 / d2)^2 (cot^2 t1 - 2 B cot t1 cos tau + B^2) + (s3 / (d3 sin t2))^2.
void Torsion_With_Sigma(const Cell_Type& cell, const Vec3f& x0, const Vec3f& x1, const Vec3f& x2,
                        const Vec3f& x3, const Vec3f& s0, const Vec3f& s1, const Vec3f& s2, const Vec3f& s3,
                        float& tor, float& s) {
  Init_Err_Geometry();
  tor = 0.0f;
  s = 0.0f;
  const Mat3f& m = cell.Cr_Orth_cel;
  // Isotropic Cartesian sigma of a point: S = |M| s, sqrt(|S|^2 / 3).
  auto iso = [&m](const Vec3f& sf) {
    double t = 0.0;
    for (int i = 1; i <= 3; ++i) {
      double c = 0.0;
      for (int j = 1; j <= 3; ++j) c += std::fabs(double(m(i, j))) * sf(j);
      t += c * c;
    }
    return t > 0.0 ? std::sqrt(t / 3.0) : 0.0;
  };
  Vec3f p0 = mul(m, x0), p1 = mul(m, x1), p2 = mul(m, x2), p3 = mul(m, x3);
  Vec3f b1 = sub(p1, p0), b2 = sub(p1, p2), b3 = sub(p3, p2);
  float d1 = norm(b1), d2 = norm(b2), d3 = norm(b3);
  if (d1 <= 1.0e-4f || d2 <= 1.0e-4f || d3 <= 1.0e-4f) {
    set_geometry_error("Some of the distances between atoms are zero! ");
    return;
  }
  const std::string problem = "Problem in Torsion and Sigma routine!. Please check!";
  V3 u1 = scaled(to_d(b1), 1.0 / d1), u2 = scaled(to_d(b2), 1.0 / d2), u3 = scaled(to_d(b3), 1.0 / d3);
  double c1 = dotd(u1, u2), c2 = dotd(u2, u3);
  if (std::fabs(c1) > 0.9999 || std::fabs(c2) > 0.9999) {
    set_geometry_error(problem);
    return;
  }
  double sn1 = std::sqrt(1.0 - c1 * c1), sn2 = std::sqrt(1.0 - c2 * c2);
  double p = sn1 * sn2;
  if (std::fabs(p) < 1.0e-5) {
    set_geometry_error(problem);
    return;
  }
  V3 u21 = crossd(u2, u1);
  double xt = dotd(crossd(u3, u2), u21) / p;
  double yt = dotd(u3, u21) / p;
  double t = std::atan2(yt, xt) / to_rad;
  if (t > 180.0) t -= 360.0;

  const double sg0 = iso(s0), sg1 = iso(s1), sg2 = iso(s2), sg3 = iso(s3);
  const double ca = (d2 - d1 * c1) / (d1 * sn1), cb = (d2 - d3 * c2) / (d3 * sn2);
  const double cot1 = c1 / sn1, cot2 = c2 / sn2;
  const double e0 = sg0 / (d1 * sn1), e1 = sg1 / d2, e2 = sg2 / d2, e3 = sg3 / (d3 * sn2);
  const double v = e0 * e0 + e1 * e1 * (cot2 * cot2 - 2.0 * ca * cot2 * xt + ca * ca) +
                   e2 * e2 * (cot1 * cot1 - 2.0 * cb * cot1 * xt + cb * cb) + e3 * e3;
  if (!(v >= 0.0)) {
    set_geometry_error(problem);
    return;
  }
  tor = static_cast<float>(t);
  s = static_cast<float>(std::sqrt(v) / to_rad);
}

void Allocate_Point_Set(int n, Point_Set_Type& set, int& status) {
  if (n < 1) {
    status = 1;
    return;
  }
  status = 0;
  try {
    if (set.name.empty()) set.name = Array1<std::string>(n, blank_text(12));
    if (set.tag.empty()) set.tag = Array1<int>(n, 0);
    if (set.x.empty()) set.x = Array2<float>(3, n, 0.0f);
  } catch (const std::bad_alloc&) {
    status = 2;
  }
  for (auto& s : set.name) s = blank_text(12);
  set.tag.fill(0);
  set.x.fill(0.0f);
  set.npoints = 0;
}

void Free_Point_Set(Point_Set_Type& set) {
  set.name = Array1<std::string>();
  set.tag = Array1<int>();
  set.x = Array2<float>();
}

}  // namespace korv
