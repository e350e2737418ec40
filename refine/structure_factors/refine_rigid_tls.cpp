#include <cmath>

#include "refine_rigid_groups.h"

namespace refine {

namespace {

using korv::Mat3f;
using korv::Vec3f;

constexpr double Two_Pi2 = 19.739208802178716;   // 2 pi^2
constexpr double Four_Pi2 = 39.478417604357432;  // 4 pi^2

Mat3f sym(const korv::Vec<float, 6>& x) {
  return Mat3f::from_rows({{x(1), x(4), x(5)}, {x(4), x(2), x(6)}, {x(5), x(6), x(3)}});
}

}  // namespace

void TLS_Atom_U(const Rigid_Group_Type& g, const Vec3f& x, korv::Vec<float, 6>& u) {
  // 1. Position from the TLS origin (the centre of mass when it is on).
  const double rx = x(1) - g.centre_of_mass(1), ry = x(2) - g.centre_of_mass(2), rz = x(3) - g.centre_of_mass(3);
  const double a[3][3] = {{0.0, rz, -ry}, {-rz, 0.0, rx}, {ry, -rx, 0.0}};
  const Mat3f t = sym(g.t_tensor), l = sym(g.l_tensor);
  // S(i, j) from S11 S22 S33 S12 S13 S23 S21 S31 S32.
  const auto& sv = g.s_tensor;
  const double s[3][3] = {{sv(1), sv(4), sv(5)}, {sv(7), sv(2), sv(6)}, {sv(8), sv(9), sv(3)}};
  // 2. U = T + A L A^T + A S + (A S)^T.
  double m[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double all = 0.0, as = 0.0, asj = 0.0;
      for (int p = 0; p < 3; ++p) {
        as += a[i][p] * s[p][j];
        asj += a[j][p] * s[p][i];
        for (int q = 0; q < 3; ++q) all += a[i][p] * l(p + 1, q + 1) * a[j][q];
      }
      m[i][j] = t(i + 1, j + 1) + all + as + asj;
    }
  u = korv::Vec<float, 6>{{float(m[0][0]), float(m[1][1]), float(m[2][2]), float(m[0][1]), float(m[0][2]),
                            float(m[1][2])}};
}

void TLS_Beta(const Mat3f& m, const korv::Vec<float, 6>& u, korv::Vec<float, 6>& beta) {
  const Mat3f uu = sym(u);
  double b[3][3];
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) {
      double t = 0.0;
      for (int p = 1; p <= 3; ++p)
        for (int q = 1; q <= 3; ++q) t += double(m(i, p)) * uu(p, q) * m(k, q);
      b[i - 1][k - 1] = Two_Pi2 * t;
    }
  beta = korv::Vec<float, 6>{{float(b[0][0]), float(b[1][1]), float(b[2][2]), float(b[0][1]), float(b[0][2]),
                               float(b[1][2])}};
}

void TLS_Exponent_Derivatives(const Vec3f& hp, const Mat3f& m, float x, float y, float z, korv::Vec<float, 21>& d) {
  // 1. h* = M^T h' and w = r x h*.
  double h[3], w[3];
  for (int i = 0; i < 3; ++i) h[i] = m(1, i + 1) * hp(1) + m(2, i + 1) * hp(2) + m(3, i + 1) * hp(3);
  w[0] = y * h[2] - z * h[1];
  w[1] = z * h[0] - x * h[2];
  w[2] = x * h[1] - y * h[0];
  // 2. T and L: h*^T T h* and w^T L w.
  const int pi[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int i = 0; i < 3; ++i) {
    d(1 + i) = float(-Two_Pi2 * h[i] * h[i]);
    d(4 + i) = float(-Four_Pi2 * h[pi[i][0]] * h[pi[i][1]]);
    d(7 + i) = float(-Two_Pi2 * w[i] * w[i]);
    d(10 + i) = float(-Four_Pi2 * w[pi[i][0]] * w[pi[i][1]]);
  }
  // 3. S: E_S = -4 pi^2 w^T S h*; with S22 = -(S11 + S33) the S11 and S33
  // slots take -4 pi^2 (w_i h_i - w_2 h_2), the S22 slot 0.
  d(13) = float(-Four_Pi2 * (w[0] * h[0] - w[1] * h[1]));
  d(14) = 0.0f;
  d(15) = float(-Four_Pi2 * (w[2] * h[2] - w[1] * h[1]));
  d(16) = float(-Four_Pi2 * w[0] * h[1]);  // S12
  d(17) = float(-Four_Pi2 * w[0] * h[2]);  // S13
  d(18) = float(-Four_Pi2 * w[1] * h[2]);  // S23
  d(19) = float(-Four_Pi2 * w[1] * h[0]);  // S21
  d(20) = float(-Four_Pi2 * w[2] * h[0]);  // S31
  d(21) = float(-Four_Pi2 * w[2] * h[1]);  // S32
}

void Rigid_Body_Position_Derivatives(float Th, float Ph, float Ch, float r, float th, float ph,
                                     korv::Vec<Vec3f, 6>& d) {
  Rigid_Group_Type g;
  g.theta = Th;
  g.phi = Ph;
  g.chi = Ch;
  Set_Group_Rotation(g);
  const float st = std::sin(th), ct = std::cos(th), sp = std::sin(ph), cp = std::cos(ph);
  const Vec3f u{{st * cp, st * sp, ct}};
  const Vec3f du_th{{ct * cp, ct * sp, -st}};
  const Vec3f du_ph{{-st * sp, st * cp, 0.0f}};
  auto apply = [](const Mat3f& m, const Vec3f& v, float f) {
    Vec3f o{};
    for (int i = 1; i <= 3; ++i) o(i) = f * (m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3));
    return o;
  };
  d(1) = apply(g.d_rotation_theta, u, r);
  d(2) = apply(g.d_rotation_phi, u, r);
  d(3) = apply(g.rotation, du_ph, r);  // Chi and phi enter as their sum
  d(4) = apply(g.rotation, u, 1.0f);
  d(5) = apply(g.rotation, du_th, r);
  d(6) = d(3);
}

}  // namespace refine
