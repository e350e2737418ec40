/*
 * Rescales six-component displacement tensors between conventions, and builds axis rotations and
 * derivatives of the orthogonalisation matrix. The cell must already have been filled by
 * set_crystal_cell: the beta conversions read its stored reciprocal lengths and metric, while
 * u_equiv and get_deriv_orth_cell recompute sines or cosines from its angles in degrees.
 */
#include "korv_crystal_metrics_adp.h"

#include <cmath>

#include "korv_math_general.h"

namespace korv {
namespace {

constexpr float two_pi2 = 19.739208f;    // 2 pi^2
constexpr float eight_pi2 = 78.95683f;   // 8 pi^2

// Reciprocal-length products a*_i a*_j of the off-diagonal terms 12, 13, 23.
void off_products(const Cell_Type& c, float p[3]) {
  p[0] = c.rec_len(1) * c.rec_len(2);
  p[1] = c.rec_len(1) * c.rec_len(3);
  p[2] = c.rec_len(2) * c.rec_len(3);
}

}  // namespace

Vec<float, 6> convert_b_betas(const Vec<float, 6>& b, const Cell_Type& cell) {
  float p[3];
  off_products(cell, p);
  Vec<float, 6> r;
  // GR(k,k) is rec_len(k) squared, the diagonal counterpart of off_products, and 0.25 is 2 pi^2 /
  // 8 pi^2. With a* = 1/4 and B11 = 0.8, beta11 = 0.25 * 0.8 * 0.0625 = 0.0125.
  for (int k = 1; k <= 3; ++k) r(k) = 0.25f * b(k) * cell.GR(k, k);
  // p counts from 0 and r from 1, so p[0], p[1], p[2] belong to components 4, 5, 6; both must keep
  // the order 12, 13, 23.
  for (int k = 0; k < 3; ++k) r(k + 4) = 0.25f * b(k + 4) * p[k];
  return r;
}

Vec<float, 6> convert_betas_b(const Vec<float, 6>& beta, const Cell_Type& cell) {
  float p[3];
  off_products(cell, p);
  Vec<float, 6> r;
  // Exact inverse of convert_b_betas; it divides by the reciprocal products, so no reciprocal
  // length may be zero.
  for (int k = 1; k <= 3; ++k) r(k) = 4.0f * beta(k) / cell.GR(k, k);
  for (int k = 0; k < 3; ++k) r(k + 4) = 4.0f * beta(k + 4) / p[k];
  return r;
}

Vec<float, 6> convert_u_betas(const Vec<float, 6>& u, const Cell_Type& cell) {
  float p[3];
  off_products(cell, p);
  Vec<float, 6> r;
  for (int k = 1; k <= 3; ++k) r(k) = two_pi2 * u(k) * cell.GR(k, k);
  for (int k = 0; k < 3; ++k) r(k + 4) = two_pi2 * u(k + 4) * p[k];
  return r;
}

Vec<float, 6> convert_betas_u(const Vec<float, 6>& beta, const Cell_Type& cell) {
  float p[3];
  off_products(cell, p);
  Vec<float, 6> r;
  for (int k = 1; k <= 3; ++k) r(k) = beta(k) / (two_pi2 * cell.GR(k, k));
  for (int k = 0; k < 3; ++k) r(k + 4) = beta(k + 4) / (two_pi2 * p[k]);
  return r;
}

Vec<float, 6> convert_b_u(const Vec<float, 6>& b) {
  Vec<float, 6> r;
  // B and U refer to the same axes, so one factor serves all six components and no cell is needed.
  for (int k = 1; k <= 6; ++k) r(k) = b(k) / eight_pi2;
  return r;
}

Vec<float, 6> convert_u_b(const Vec<float, 6>& u) {
  Vec<float, 6> r;
  for (int k = 1; k <= 6; ++k) r(k) = eight_pi2 * u(k);
  return r;
}

Vec<float, 6> get_betas_from_biso(float biso, const Cell_Type& cell) {
  const float m = 0.25f * biso;
  const Mat3f& o = cell.Orth_Cr_cel;
  // Dotting rows i and j of Orth_Cr_cel cancels the choice of Cartesian frame, so either frame
  // gives the same beta.
  auto bij = [&](int i, int j) { return m * (o(i, 1) * o(j, 1) + o(i, 2) * o(j, 2) + o(i, 3) * o(j, 3)); };
  Vec<float, 6> r;
  r(1) = bij(1, 1);
  r(2) = bij(2, 2);
  r(3) = bij(3, 3);
  r(4) = bij(1, 2);
  r(5) = bij(1, 3);
  r(6) = bij(2, 3);
  return r;
}

float u_equiv(const Cell_Type& cell, const Vec<float, 6>& u) {
  const Vec3f& a = cell.cell_len;
  const Vec3f& s = cell.rec_len;
  const float ca = cosd_sp(cell.cell_ang(1)), cb = cosd_sp(cell.cell_ang(2)), cg = cosd_sp(cell.cell_ang(3));
  // Off-diagonal terms count twice because U is symmetric, and 12, 13, 23 pair with gamma, beta,
  // alpha. On orthogonal axes a(i) * s(i) = 1, leaving the plain mean: 0.01, 0.02, 0.03 give 0.02.
  const float sum = u(1) * a(1) * a(1) * s(1) * s(1) + u(2) * a(2) * a(2) * s(2) * s(2) +
                    u(3) * a(3) * a(3) * s(3) * s(3) + 2.0f * u(4) * a(1) * a(2) * s(1) * s(2) * cg +
                    2.0f * u(5) * a(1) * a(3) * s(1) * s(3) * cb + 2.0f * u(6) * a(2) * a(3) * s(2) * s(3) * ca;
  return 0.33333334f * sum;
}

Mat3f rot_matrix(const Vec3f& axis, float angle, const Cell_Type* cell) {
  Vec3f u = axis;
  if (cell) {
    const Mat3f& m = cell->Cr_Orth_cel;
    // Converted before normalising, since crystal components of an oblique cell do not give a true
    // length.
    for (int i = 1; i <= 3; ++i) u(i) = m(i, 1) * axis(1) + m(i, 2) * axis(2) + m(i, 3) * axis(3);
  }
  const float len = std::sqrt(u(1) * u(1) + u(2) * u(2) + u(3) * u(3));
  if (len < 1.1754944e-38f) {
    u = Vec3f{{0.0f, 0.0f, 1.0f}};
  } else {
    for (int i = 1; i <= 3; ++i) u(i) /= len;
  }
  // Rodrigues' rotation formula.
  const float x = u(1), y = u(2), z = u(3);
  const float c = cosd_sp(angle), s = sind_sp(angle), t = 1.0f - c;
  // Orthogonal only because u has unit length. For z and 90 degrees, t = 1 and the rows are
  // (0,-1,0), (1,0,0), (0,0,1).
  return Mat3f::from_rows({{x * x * t + c, x * y * t - z * s, x * z * t + y * s},
                           {x * y * t + z * s, y * y * t + c, y * z * t - x * s},
                           {x * z * t - y * s, y * z * t + x * s, z * z * t + c}});
}

void get_deriv_orth_cell(const Cell_Type& cell, Array3<float>& d, std::optional<char> frame) {
  // Elements not assigned below stay zero because they do not depend on that parameter.
  d = Array3<float>(3, 3, 6, 0.0f);
  const float a = cell.cell_len(1), b = cell.cell_len(2), c = cell.cell_len(3);
  const float ca = cosd_sp(cell.cell_ang(1)), cb = cosd_sp(cell.cell_ang(2)), cg = cosd_sp(cell.cell_ang(3));
  const float sa = sind_sp(cell.cell_ang(1)), sb = sind_sp(cell.cell_ang(2)), sg = sind_sp(cell.cell_ang(3));
  enum { pa = 1, pb, pc, pal, pbe, pga };
  // The letter must match the one given to set_crystal_cell, as cell.frame_type is not consulted
  // here.
  if (frame && (*frame == 'A' || *frame == 'a')) {
    // M(2,3) = c n, M(3,3) = c q.
    const float n = (ca - cb * cg) / sg;
    // The c column has length c, so cb^2 + n^2 + q^2 = 1; q is a divisor below and must not be
    // zero.
    const float q = std::sqrt(sb * sb - n * n);
    const float dn_dg = (cb - ca * cg) / (sg * sg);  // dn/dgamma
    d(1, 1, pa) = 1.0f;
    d(1, 2, pb) = cg;
    d(2, 2, pb) = sg;
    d(1, 3, pc) = cb;
    d(2, 3, pc) = n;
    d(3, 3, pc) = q;
    d(2, 3, pal) = -c * sa / sg;
    d(3, 3, pal) = c * n * sa / (q * sg);
    d(1, 3, pbe) = -c * sb;
    d(2, 3, pbe) = c * sb * cg / sg;
    d(3, 3, pbe) = c * (sb * cb - n * sb * cg / sg) / q;
    d(1, 2, pga) = -b * sg;
    // The derivatives of q follow from q^2 = sb^2 - n^2; only beta also changes sb, hence the
    // extra sb * cb term.
    d(2, 2, pga) = b * cg;
    d(2, 3, pga) = c * dn_dg;
    d(3, 3, pga) = -c * n * dn_dg / q;
  } else {
    // M(1,1) = a r, M(2,1) = a m.
    const float m = (cg - ca * cb) / sa;
    // Same construction for the a column: cb^2 + m^2 + r^2 = 1.
    const float r = std::sqrt(sb * sb - m * m);
    const float dm_da = (cb - ca * cg) / (sa * sa);  // dm/dalpha
    d(1, 1, pa) = r;
    d(2, 1, pa) = m;
    d(3, 1, pa) = cb;
    d(2, 2, pb) = sa;
    d(3, 2, pb) = ca;
    d(3, 3, pc) = 1.0f;
    d(1, 1, pal) = -a * m * dm_da / r;
    d(2, 1, pal) = a * dm_da;
    d(2, 2, pal) = b * ca;
    d(3, 2, pal) = -b * sa;
    // Check with a = 4, alpha = gamma = 90, beta = 120: m = 0 and r = sb, so this is 4 * cb = -2,
    // the slope of a sin(beta).
    d(1, 1, pbe) = a * (sb * cb - m * ca * sb / sa) / r;
    d(2, 1, pbe) = a * ca * sb / sa;
    d(3, 1, pbe) = -a * sb;
    d(1, 1, pga) = a * m * sg / (sa * r);
    d(2, 1, pga) = -a * sg / sa;
  }
}

}  // namespace korv
