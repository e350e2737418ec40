// Lattice vectors of a plane and the Cartesian frame attached to it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "tabulix_geometry.h"

namespace tabulix {

namespace {

using korv::Mat3f;
using korv::Vec3f;

// Computes x^T g y. With a metric tensor as g this is the scalar product of two vectors given by
// lattice components. Cubic cell of edge 4: g has 16 on its diagonal, and (1,1,0) with itself
// gives 32.
float quad(const Vec3f& x, const Mat3f& g, const Vec3f& y) {
  float s = 0.0f;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) s += x(i) * g(i, j) * y(j);
  return s;
}

float length(const Vec3f& x, const Mat3f& g) { return std::sqrt(quad(x, g, x)); }

Vec3f real(const korv::Vec3i& v) { return Vec3f{{float(v(1)), float(v(2)), float(v(3))}}; }

// Trial third vectors, in the order they are tried.
constexpr int trials[16][3] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},   {1, 0, 1},   {0, 1, 1},
                               {-1, 1, 0}, {-1, 0, 1}, {0, -1, 1}, {1, 1, 1},   {-1, 1, 1},  {1, -1, 1},
                               {1, 1, -1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};

}  // namespace

// Builds the matrix that takes lattice components to Cartesian ones, with a1 along x and a2 in the
// xy plane. Both must be nonzero and not parallel, since their lengths and the sine between them
// are divisors.
void Plane_Frame_Matrix(const Vec3f& a1, const Vec3f& a2, const korv::Cell_Type& cell, Mat3f& frame,
                        std::optional<char> option) {
  frame = Mat3f{};
  // Only the presence of option matters, not its character: present selects the direct metric,
  // absent the reciprocal one.
  const Mat3f& g = option ? cell.GD : cell.GR;
  const float e = length(a1, g), f = length(a2, g);
  const float cg = quad(a1, g, a2) / (e * f);
  // Rounding may lift cg * cg above 1; the min keeps the root real.
  const float sg = std::sqrt(1.0f - std::min(1.0f, cg * cg));
  const Vec3f w1{{e, 0.0f, 0.0f}}, w2{{f * cg, f * sg, 0.0f}};
  Vec3f a3;
  float t = 0.0f;
  for (const auto& tr : trials) {
    a3 = Vec3f{{float(tr[0]), float(tr[1]), float(tr[2])}};
    t = korv::determ_v_r(a1, a2, a3);
    if (t > 0.1f) break;
    // A left-handed triple is reversed through a3. For a1 = (0,1,0), a2 = (1,0,0) the trial
    // (0,0,1) gives t = -1, so a3 becomes (0,0,-1); t itself stays negative, hence the fabs below.
    if (t < -0.1f) {
      a3 = Vec3f{{-a3(1), -a3(2), -a3(3)}};
      break;
    }
  }
  const float r = length(a3, g);
  const float cb = quad(a1, g, a3) / (e * r);
  // Cell volume over base area times r, so r * d is the height of a3 above the plane. Cubic edge 4
  // in direct space: 64 / (4 * 4 * 1 * 4) = 1, height 4.
  const float d = std::fabs(t) * std::sqrt(korv::determ_a_r(g)) / (e * f * sg * r);
  // y of a3 from its angle with a2 (not only its size), so that the frame is
  // an isometry of the whole lattice, not only of the plane.
  const float ca = quad(a2, g, a3) / (f * r);
  const float y3 = sg > 0.0f ? (ca - cb * cg) / sg : std::sqrt(std::max(0.0f, 1.0f - cb * cb - d * d));
  const Vec3f w3{{r * cb, r * y3, r * d}};
  Mat3f w{}, a{};
  for (int i = 1; i <= 3; ++i) {
    w(i, 1) = w1(i);
    w(i, 2) = w2(i);
    w(i, 3) = w3(i);
    a(i, 1) = a1(i);
    a(i, 2) = a2(i);
    a(i, 3) = a3(i);
  }
  // w holds the Cartesian images of the columns of a, so w times the inverse of a sends each of
  // a1, a2, a3 to its image.
  const Mat3f ai = korv::invert_sp(a);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k) frame(i, j) += w(i, k) * ai(k, j);
}

void Set_Plane_Vectors(const korv::Vec3i& a1, const korv::Vec3i& a2, float bound, const korv::Cell_Type& cell,
                       Plane_Vectors_Type& list, std::optional<char> option) {
  Mat3f frame;
  Plane_Frame_Matrix(real(a1), real(a2), cell, frame, option);
  const Mat3f& g = option ? cell.GD : cell.GR;
  // With option, bound is a greatest length; without it, a least d-spacing, which must not be 0: 2
  // becomes a reciprocal length limit of 0.5.
  const float b = option ? bound : 1.0f / bound;
  const int n1 = static_cast<int>(std::lround(b / length(real(a1), g)));
  const int n2 = static_cast<int>(std::lround(b / length(real(a2), g)));
  std::vector<korv::Vec3i> kept;
  for (int i = -(n1 + 1); i <= n1 + 1; ++i)
    for (int j = -(n2 + 1); j <= n2 + 1; ++j) {
      if (i == 0 && j == 0) continue;
      const korv::Vec3i v{{i * a1(1) + j * a2(1), i * a1(2) + j * a2(2), i * a1(3) + j * a2(3)}};
      // The co-prime test keeps multiples out: (2,0,0) is not listed beside (1,0,0).
      if (korv::co_prime(v) && length(real(v), g) <= b) kept.push_back(v);
    }
  list.nv = static_cast<int>(kept.size());
  list.ind = korv::Array2<int>(3, list.nv);
  list.vlen = korv::Array1<float>(list.nv);
  list.cart = korv::Array2<float>(3, list.nv);
  for (int k = 1; k <= list.nv; ++k) {
    const korv::Vec3i& v = kept[static_cast<size_t>(k - 1)];
    float s = 0.0f;
    for (int i = 1; i <= 3; ++i) {
      list.ind(i, k) = v(i);
      float c = 0.0f;
      for (int j = 1; j <= 3; ++j) c += frame(i, j) * float(v(j));
      list.cart(i, k) = c;
      s += c * c;
    }
    list.vlen(k) = std::sqrt(s);
  }
}

float Angle_Cart_Vectors(const Vec3f& x, float len1, const Vec3f& y, float len2) {
  const float c = (x(1) * y(1) + x(2) * y(2) + x(3) * y(3)) / len1 / len2;
  return korv::acosd_sp(std::clamp(c, -1.0f, 1.0f));
}

}  // namespace tabulix
