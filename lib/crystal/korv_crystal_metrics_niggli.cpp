#include "korv_crystal_metrics_niggli.h"

#include <cmath>
#include <utility>

#include "korv_crystal_metrics.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"

namespace korv {
namespace {

// Rows as vectors: row i is current basis vector i in the starting basis.
struct Basis {
  int m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  void swap_negate(int i, int j) {  // (v_i, v_j, v_k) -> (-v_j, -v_i, -v_k)
    for (int col = 0; col < 3; ++col) {
      std::swap(m[i][col], m[j][col]);
      for (int r = 0; r < 3; ++r) m[r][col] = -m[r][col];
    }
  }
  void add(int dst, int src, int f) {  // v_dst += f v_src
    for (int col = 0; col < 3; ++col) m[dst][col] += f * m[src][col];
  }
  void scale(int r, int f) {
    for (int col = 0; col < 3; ++col) m[r][col] *= f;
  }
};

int sign_eps(float x, float eps) {
  if (std::fabs(x) < eps) return 0;
  return x < -eps ? -1 : 1;
}

// Cell of the six scalar products (A, B, C and the doubled products).
void cell_from_products(float A, float B, float C, float xi, float eta, float zeta, Cell_Type& cell) {
  const float a = std::sqrt(A), b = std::sqrt(B), c = std::sqrt(C);
  const Vec3f len{{a, b, c}};
  const Vec3f ang{{acosd_sp(xi / (2.0f * b * c)), acosd_sp(eta / (2.0f * a * c)), acosd_sp(zeta / (2.0f * a * b))}};
  set_crystal_cell(len, ang, cell);
}

// Diagonal matrix of signs (determinant +1) that brings the signs of xi, eta,
// zeta as close as possible to the wanted ones: flipping vector i changes
// the signs of the two products that involve it.  Products of magnitude
// below eps carry no sign, so a mismatch is weighed by the magnitude.
void sign_matrix(float xi, float eta, float zeta, int want, Basis& basis) {
  float best = -1.0f;
  int bi = 1, bj = 1, bk = 1;
  for (int i = -1; i <= 1; i += 2)
    for (int j = -1; j <= 1; j += 2) {
      const int k = i * j;  // determinant +1
      float miss = 0.0f;
      const float p[3] = {j * k * xi, i * k * eta, i * j * zeta};
      for (float v : p)
        if ((want > 0 && v < 0.0f) || (want < 0 && v > 0.0f)) miss += std::fabs(v);
      if (best < 0.0f || miss < best) {
        best = miss;
        bi = i;
        bj = j;
        bk = k;
      }
    }
  basis.scale(0, bi);
  basis.scale(1, bj);
  basis.scale(2, bk);
}

void fill_outputs(float A, float B, float C, float xi, float eta, float zeta, const Basis& basis, Vec5f* point,
                  Cell_Type* reduced, Mat3f* trans) {
  if (point) *point = Vec5f{{A / C, B / C, xi / C, eta / C, zeta / C}};
  if (reduced) cell_from_products(A, B, C, xi, eta, zeta, *reduced);
  if (trans)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) (*trans)(i + 1, j + 1) = static_cast<float>(basis.m[i][j]);
}

NiggliMat matrix_of_metric(const Mat3f& g) {
  NiggliMat n;
  n(1, 1) = g(1, 1);
  n(1, 2) = g(2, 2);
  n(1, 3) = g(3, 3);
  n(2, 1) = g(2, 3);
  n(2, 2) = g(1, 3);
  n(2, 3) = g(1, 2);
  return n;
}

// Runs the core into scratch outputs and hands them over only on success.
bool reduce(NiggliMat& n, Vec5f* point, Cell_Type& reduced, Mat3f* trans) {
  Vec5f p;
  Mat3f t;
  Cell_Type r;
  Niggli_Cell_NiggliMat(n, point ? &p : nullptr, &r, trans ? &t : nullptr);
  if (Crys_Error_Flag) return false;
  if (point) *point = p;
  if (trans) *trans = t;
  reduced = r;
  return true;
}

}  // namespace

void Niggli_Cell_NiggliMat(NiggliMat& n, Vec5f* point, Cell_Type* reduced, Mat3f* trans) {
  // The error pair is cleared by building a cell: the starting cell when
  // the matrix is asked for, the reduced cell when that is.
  float A = n(1, 1), B = n(1, 2), C = n(1, 3);
  float xi = 2.0f * n(2, 1), eta = 2.0f * n(2, 2), zeta = 2.0f * n(2, 3);
  const float eps = 1.0e-4f * std::pow(A * B * C, 1.0f / 6.0f);
  Cell_Type start;
  if (trans) cell_from_products(A, B, C, xi, eta, zeta, start);
  Basis basis;

  bool done = false;
  for (int pass = 1; pass <= 100 && !done; ++pass) {
    // A1: A <= B, and |xi| <= |eta| when A = B.
    if (A > B + eps || (!(B > A + eps) && std::fabs(xi) > std::fabs(eta) + eps)) {
      std::swap(A, B);
      std::swap(xi, eta);
      basis.swap_negate(0, 1);
    }
    // A2: B <= C, and |eta| <= |zeta| when B = C.
    if (B > C + eps || (!(C > B + eps) && std::fabs(eta) > std::fabs(zeta) + eps)) {
      std::swap(B, C);
      std::swap(eta, zeta);
      basis.swap_negate(1, 2);
      continue;
    }
    // A3/A4: all products positive (type I) or all non-positive (type II).
    if (sign_eps(xi, eps) * sign_eps(eta, eps) * sign_eps(zeta, eps) > 0) {
      sign_matrix(xi, eta, zeta, 1, basis);
      xi = std::fabs(xi);
      eta = std::fabs(eta);
      zeta = std::fabs(zeta);
    } else {
      sign_matrix(xi, eta, zeta, -1, basis);
      xi = -std::fabs(xi);
      eta = -std::fabs(eta);
      zeta = -std::fabs(zeta);
    }
    // A5: c := c - sigma b.
    if (std::fabs(xi) > B + eps || (B - eps <= xi && xi <= B + eps && 2.0f * eta < zeta - eps) ||
        (-B - eps <= xi && xi <= -B + eps && zeta < -eps)) {
      const int s = xi < -eps ? -1 : 1;
      C = B + C - s * xi;
      eta = eta - s * zeta;
      xi = xi - 2.0f * s * B;
      basis.add(2, 1, -s);
      continue;
    }
    // A6: c := c - sigma a.
    if (std::fabs(eta) > A + eps || (A - eps <= eta && eta <= A + eps && 2.0f * xi < zeta - eps) ||
        (-A - eps <= eta && eta <= -A + eps && zeta < -eps)) {
      const int s = eta < -eps ? -1 : 1;
      C = A + C - s * eta;
      xi = xi - s * zeta;
      eta = eta - 2.0f * s * A;
      basis.add(2, 0, -s);
      continue;
    }
    // A7: b := b - sigma a.
    if (std::fabs(zeta) > A + eps || (A - eps <= zeta && zeta <= A + eps && 2.0f * xi < eta - eps) ||
        (-A - eps <= zeta && zeta <= -A + eps && eta < -eps)) {
      const int s = zeta < -eps ? -1 : 1;
      B = A + B - s * zeta;
      xi = xi - s * eta;
      zeta = zeta - 2.0f * s * A;
      basis.add(1, 0, -s);
      continue;
    }
    // A8: c := a + b + c.
    const float S = xi + eta + zeta + A + B;
    if (S < -eps || (std::fabs(S) < eps && 2.0f * (A + eta) + zeta > eps)) {
      C = A + B + C + xi + eta + zeta;
      xi = 2.0f * B + xi + zeta;
      eta = 2.0f * A + eta + zeta;
      basis.add(2, 0, 1);
      basis.add(2, 1, 1);
      continue;
    }
    done = true;
  }

  n(1, 1) = A;
  n(1, 2) = B;
  n(1, 3) = C;
  n(2, 1) = 0.5f * xi;
  n(2, 2) = 0.5f * eta;
  n(2, 3) = 0.5f * zeta;
  if (!done) {
    set_crys_error(" The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
    return;
  }
  // The point first; when set_crystal_cell rejects the reduced cell the
  // matrix stays untouched.
  fill_outputs(A, B, C, xi, eta, zeta, basis, point, nullptr, nullptr);
  Cell_Type r;
  if (reduced) {
    cell_from_products(A, B, C, xi, eta, zeta, r);
    if (Crys_Error_Flag) return;
    *reduced = r;
  }
  // The matrix, only with the reduced cell: the first matrix of elements
  // -2..2 and determinant +1, in the search order of get_transfm_matrix,
  // that takes the starting cell within 0.3 of the reduced one.  Where none
  // does (an element beyond 2 is needed) the product of the reduction
  // steps, which always does.
  if (reduced && trans) {
    Mat3f found;
    bool ok = false;
    get_transfm_matrix(start, r, found, ok);
    if (ok)
      *trans = found;
    else
      fill_outputs(A, B, C, xi, eta, zeta, basis, nullptr, nullptr, trans);
  }
}

void niggli_cell_abc(Vec6f& cell, Vec5f* point, Cell_Type* reduced, Mat3f* trans) {
  const float a = cell(1), b = cell(2), c = cell(3);
  NiggliMat n;
  n(1, 1) = a * a;
  n(1, 2) = b * b;
  n(1, 3) = c * c;
  n(2, 1) = b * c * cosd_sp(cell(4));
  n(2, 2) = c * a * cosd_sp(cell(5));
  n(2, 3) = a * b * cosd_sp(cell(6));
  Cell_Type r;
  if (!reduce(n, point, r, trans)) return;
  if (reduced) *reduced = r;
  const float ra = std::sqrt(n(1, 1)), rb = std::sqrt(n(1, 2)), rc = std::sqrt(n(1, 3));
  cell = Vec6f{{ra, rb, rc, acosd_sp(n(2, 1) / (rb * rc)), acosd_sp(n(2, 2) / (rc * ra)),
                acosd_sp(n(2, 3) / (ra * rb))}};
}

void niggli_cell_params(float& a, float& b, float& c, float& alpha, float& beta, float& gamma, Vec5f* point,
                        Cell_Type* reduced, Mat3f* trans) {
  init_err_crys();
  if (gamma + 1.0f > alpha + beta || beta + 1.0f > alpha + gamma || alpha + 1.0f > beta + gamma) {
    set_crys_error(" The provided angles cannot set a unit cell!");
    return;
  }
  Cell_Type cell;
  set_crystal_cell(Vec3f{{a, b, c}}, Vec3f{{alpha, beta, gamma}}, cell);
  if (Crys_Error_Flag) return;
  NiggliMat n = matrix_of_metric(cell.GD);
  Cell_Type r;
  if (!reduce(n, point, r, trans)) return;
  if (reduced) {
    *reduced = r;
    return;
  }
  a = r.cell_len(1);
  b = r.cell_len(2);
  c = r.cell_len(3);
  alpha = r.cell_ang(1);
  beta = r.cell_ang(2);
  gamma = r.cell_ang(3);
}

void niggli_cell_type(Cell_Type& cell, Vec5f* point, Cell_Type* reduced, Mat3f* trans) {
  init_err_crys();
  NiggliMat n = matrix_of_metric(cell.GD);
  Cell_Type r;
  if (!reduce(n, point, r, trans)) return;
  if (reduced)
    *reduced = r;
  else
    cell = r;
}

void niggli_cell_vect(const Vec3f& a, const Vec3f& b, const Vec3f& c, Vec5f* point, Cell_Type* reduced,
                      Mat3f* trans) {
  init_err_crys();
  if (std::fabs(determ_v_r(a, b, c)) < 1.0e-4f) {
    set_crys_error(" The three input vectors are nor linearly independent!");
    return;
  }
  auto dot = [](const Vec3f& u, const Vec3f& v) { return u(1) * v(1) + u(2) * v(2) + u(3) * v(3); };
  NiggliMat n;
  n(1, 1) = dot(a, a);
  n(1, 2) = dot(b, b);
  n(1, 3) = dot(c, c);
  n(2, 1) = dot(b, c);
  n(2, 2) = dot(c, a);
  n(2, 3) = dot(a, b);
  Cell_Type r;
  if (!reduce(n, point, r, trans)) return;
  if (reduced) *reduced = r;
}

}  // namespace korv
