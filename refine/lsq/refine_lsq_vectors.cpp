/*
 * Turns spherical coordinates into vector components and applies 3x3 matrices to positions and
 * differences; each function works only on its arguments and keeps no state.
 */
#include "refine_lsq_vectors.h"

#include <cmath>

#include "korv_math_general.h"

namespace refine {

bool Spherical_To_Cell_Components(float rho, float A, float B, float G, korv::Vec3f& out) {
  const float sg = korv::sind_sp(G);
  // Leaves out untouched and returns false, since sg divides two of the components below.
  if (std::fabs(sg) < 1.0e-6f) return false;
  const float cg = korv::cosd_sp(G);
  const float sa = korv::sind_sp(A), ca = korv::cosd_sp(A);
  const float sb = korv::sind_sp(B), cb = korv::cosd_sp(B);
  // With cg = 0 and sg = 1 the second term vanishes, leaving rho * ca * sb.
  out(1) = rho * ca * sb - (cg / sg) * rho * sa * sb;
  out(2) = rho * sa * sb / sg;
  out(3) = rho * cb;
  return true;
}

void Spherical_To_Crystal_Components(float rho, float A, float B, const korv::Mat3f& M,
                                     const korv::Vec3f& s, korv::Vec3f& out) {
  const float sb = korv::sind_sp(B);
  const korv::Vec3f u{{rho * sb * korv::cosd_sp(A), rho * sb * korv::sind_sp(A), rho * korv::cosd_sp(B)}};
  for (int i = 1; i <= 3; ++i) out(i) = s(i) * (M(i, 1) * u(1) + M(i, 2) * u(2) + M(i, 3) * u(3));
}

void Transform_Position(const korv::Mat3f& M, const korv::Vec3f& v, korv::Vec3f& out,
                        const korv::Vec3f& t, int k) {
  const float fk = static_cast<float>(k);
  // Built apart from out, so out may be the same object as v or t.
  korv::Vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = M(i, 1) * v(1) + M(i, 2) * v(2) + M(i, 3) * v(3) + fk * t(i);
  out = r;
}

void Transform_Difference(const korv::Mat3f& M, const korv::Vec3f& a, korv::Vec3f& b) {
  // Taken before the loop because b is both an input and the result.
  const korv::Vec3f d{{b(1) - a(1), b(2) - a(2), b(3) - a(3)}};
  for (int i = 1; i <= 3; ++i) b(i) = M(i, 1) * d(1) + M(i, 2) * d(2) + M(i, 3) * d(3);
}

}  // namespace refine
