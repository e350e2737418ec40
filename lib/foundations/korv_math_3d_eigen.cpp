#include <algorithm>
#include <cmath>

#include "korv_math_3d.h"

namespace korv {

void matrix_inverse(const Mat3f& a, Mat3f& b, int& fail) {
  fail = 0;
  init_err_math3d();
  // Adjugate: b(i,j) is the cofactor of a(j,i).
  b(1, 1) = a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2);
  b(2, 1) = -(a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1));
  b(3, 1) = a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1);
  b(1, 2) = -(a(1, 2) * a(3, 3) - a(1, 3) * a(3, 2));
  b(2, 2) = a(1, 1) * a(3, 3) - a(1, 3) * a(3, 1);
  b(3, 2) = -(a(1, 1) * a(3, 2) - a(1, 2) * a(3, 1));
  b(1, 3) = a(1, 2) * a(2, 3) - a(1, 3) * a(2, 2);
  b(2, 3) = -(a(1, 1) * a(2, 3) - a(1, 3) * a(2, 1));
  b(3, 3) = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
  // Expansion along the first row.
  const float det = a(1, 2) * b(2, 1) + a(1, 3) * b(3, 1) + a(1, 1) * b(1, 1);
  if (std::abs(det) < 1.0e-20f) {
    fail = 1;
    set_math3d_error("Singular Matrix: inversion imposible");
    return;
  }
  for (float& x : b.e) x /= det;
}

// Cyclic Jacobi method with plane reflections (Golub & Van Loan, Matrix
// Computations, 4th ed., sect. 8.5).  Diagonal elements within 1e-7 of each
// other get the 45-degree reflection; an off-diagonal element of 1e-7 or
// less is negligible (absolute thresholds).
void matrix_diageigen(const Mat3f& a, Vec3f& values, Mat3f& vectors) {
  init_err_math3d();
  constexpr float tiny = 1.0e-7f;
  constexpr float inv_sqrt2 = 0.70710677f;

  // Working symmetric matrix from the upper triangle.
  Mat3f s;
  float scale = 0.0f;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= j; ++i) {
      s(i, j) = a(i, j);
      s(j, i) = a(i, j);
      scale = std::max(scale, std::abs(a(i, j)));
    }
  vectors = Mat3f::from_rows({{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}});
  for (int i = 1; i <= 3; ++i) values(i) = s(i, i);
  // The zero matrix is diagonal: eigenvalues 0 along the axes.
  if (scale == 0.0f) return;
  const float thr = tiny;
  auto diag_squares = [&]() {
    float sum = 0.0f;
    for (int i = 1; i <= 3; ++i) sum += s(i, i) * s(i, i);
    return sum;
  };

  float s_old = diag_squares();
  constexpr int pairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  for (int sweep = 1; sweep <= 50; ++sweep) {
    for (const auto& pq : pairs) {
      const int p = pq[0], q = pq[1];
      const float d = s(p, p) - s(q, q);
      float cs = 0.0f, sn = 0.0f;
      bool rotate = true;
      bool half_turn = false;
      if (std::abs(d) <= thr) {
        cs = sn = inv_sqrt2;
        half_turn = true;
      } else if (std::abs(s(p, q)) <= thr) {
        rotate = false;
      } else {
        // Rotation angle from tan(2 theta) = 2 s(p,q) / d.  g = 2 s(p,q) |d| / d
        // is formed with the sign of d and r with hypot, so that neither
        // overflows nor underflows for tensors of extreme scale.
        const float g = d > 0.0f ? 2.0f * s(p, q) : -2.0f * s(p, q);
        const float r = std::hypot(d, g);
        cs = std::sqrt((std::abs(d) / r + 1.0f) * 0.5f);
        sn = g / (2.0f * cs * r);
      }
      if (rotate) {
        // S := R S R with R the reflection cs, sn / sn, -cs in the (p, q) plane.
        const int r3 = 6 - p - q;
        const float srp = s(r3, p), srq = s(r3, q);
        s(r3, p) = s(p, r3) = cs * srp + sn * srq;
        s(r3, q) = s(q, r3) = sn * srp - cs * srq;
        const float spp = s(p, p), sqq = s(q, q), spq = s(p, q);
        if (half_turn) {
          // cs = sn = 1/sqrt 2 taken exactly: equal diagonal elements stay
          // equal (in single precision cs * cs is not 1/2).
          const float mean = 0.5f * (spp + sqq);
          s(p, p) = mean + spq;
          s(q, q) = mean - spq;
        } else {
          s(p, p) = cs * cs * spp + 2.0f * cs * sn * spq + sn * sn * sqq;
          s(q, q) = sn * sn * spp - 2.0f * cs * sn * spq + cs * cs * sqq;
        }
        // vectors := vectors R.
        for (int i = 1; i <= 3; ++i) {
          const float vp = vectors(i, p), vq = vectors(i, q);
          vectors(i, p) = cs * vp + sn * vq;
          vectors(i, q) = sn * vp - cs * vq;
        }
      }
      s(p, q) = s(q, p) = 0.0f;
    }
    for (int i = 1; i <= 3; ++i) values(i) = s(i, i);
    const float s_new = diag_squares();
    if (1.0f - s_old / s_new <= tiny) return;
    s_old = s_new;
  }
  set_math3d_error(" Convergence not reached in diagonalization ");
}

}  // namespace korv
