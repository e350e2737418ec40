/*
 * Turns reciprocal vectors between the crystal's phi-axis frame and the laboratory by applying one
 * axis rotation after another, and derives d-spacings, Bragg angles and orthonormal bases. The
 * inverse changes multiply by the transposed matrices in the opposite order, which undoes the
 * forward ones because each matrix is a pure rotation. Routines that start from detector angles
 * first build the laboratory vector, then go back through omega, chi and phi. Results come back
 * through reference arguments, and no state is kept between calls.
 */
#include "korv_sxtal_geometry_frames.h"

#include <cmath>

#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_sxtal_geometry_internal.h"

namespace korv {

using namespace sxtal_detail;

float Fold_Angle_180(float a) {
  // One turn is removed per pass, so 725.5 goes through 365.5 to 5.5. A NaN fails both comparisons
  // and is returned at once.
  while (true) {
    if (a > 180.0f) {
      a -= 360.0f;
    } else if (a < -180.0f) {
      a += 360.0f;
    } else {
      return a;
    }
  }
}

void Phi_Rotation_Matrix(float a, Mat3f& m) {
  const float c = cosd_sp(a), s = sind_sp(a);
  m = Mat3f::from_rows({{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}});
}

void Chi_Rotation_Matrix(float a, Mat3f& m) {
  const float c = cosd_sp(a), s = sind_sp(a);
  m = Mat3f::from_rows({{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}});
}

void Psi_Rotation_Matrix(float a, Mat3f& m) {
  const float c = cosd_sp(a), s = sind_sp(a);
  m = Mat3f::from_rows({{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}});
}

void Z2_From_Z1(const Vec3f& v, float phi, Vec3f& out) {
  Mat3f p;
  Phi_Rotation_Matrix(phi, p);
  out = mul(p, v);
}

void Z3_From_Z1(const Vec3f& z1, float chi, float phi, Vec3f& z3) {
  Mat3f p, x;
  Phi_Rotation_Matrix(phi, p);
  Chi_Rotation_Matrix(chi, x);
  z3 = mul(x, mul(p, z1));
}

void Z4_From_Z1(const Vec3f& z1, float omega, float chi, float phi, Vec3f& z4) {
  Mat3f o;
  Vec3f z3;
  Z3_From_Z1(z1, chi, phi, z3);
  Phi_Rotation_Matrix(omega, o);
  z4 = mul(o, z3);
}

void Z3_From_Z4(const Vec3f& v, float omega, Vec3f& out) {
  Mat3f o;
  Phi_Rotation_Matrix(omega, o);
  out = mul_t(o, v);
}

void Z1_From_Z3(const Vec3f& z3, float chi, float phi, Vec3f& z1) {
  Mat3f p, x;
  Phi_Rotation_Matrix(phi, p);
  Chi_Rotation_Matrix(chi, x);
  // The last rotation applied is undone first: chi, then phi. Rotations about different axes do
  // not commute, so swapping the two would give another vector.
  z1 = mul_t(p, mul_t(x, z3));
}

void Z1_From_Z4(const Vec3f& z4, float omega, float chi, float phi, Vec3f& z1) {
  Vec3f z3;
  Z3_From_Z4(z4, omega, z3);
  Z1_From_Z3(z3, chi, phi, z1);
}

void Z4_From_Detector_Angles(float lambda, float gamma, float nu, Vec3f& z4) {
  const float cn = cosd_sp(nu);
  z4(1) = sind_sp(gamma) * cn / lambda;
  // The -1 takes away the unit vector of the incident beam, so gamma = nu = 0 gives the zero
  // vector.
  z4(2) = (cosd_sp(gamma) * cn - 1.0f) / lambda;
  z4(3) = sind_sp(nu) / lambda;
}

void Z_From_Normal_Beam_Angles(float lambda, float gamma, float omega, float nu, Vec3f& z) {
  Vec3f z4;
  Z4_From_Detector_Angles(lambda, gamma, nu, z4);
  Z3_From_Z4(z4, omega, z);
}

void Z1_From_Angles(float lambda, float gamma, float omega, float chi, float phi, Vec3f& z1) {
  // The callee takes chi and phi ahead of gamma and omega. All are floats, so a wrong order here
  // would still compile.
  Z1_From_Lifting_Detector_Angles(lambda, chi, phi, gamma, omega, 0.0f, z1);
}

void Z1_From_Lifting_Detector_Angles(float lambda, float chi, float phi, float gamma, float omega, float nu,
                                     Vec3f& z1) {
  Vec3f z4;
  Z4_From_Detector_Angles(lambda, gamma, nu, z4);
  Z1_From_Z4(z4, omega, chi, phi, z1);
}

void Z1_From_Four_Circle_Angles(float lambda, float two_theta, float omega, float chi, float phi, Vec3f& z1) {
  const float theta = 0.5f * two_theta;
  const float dstar = 2.0f * sind_sp(theta) / lambda;
  // Offset from the bisecting position: two_theta 40 and omega 12 give 12 - 20 = -8. At zero
  // offset the sd terms vanish, and chi and phi are directly the elevation and azimuth of z1.
  const float delta = omega - theta;
  const float cp = cosd_sp(phi), sp = sind_sp(phi), cc = cosd_sp(chi), sc = sind_sp(chi);
  const float cd = cosd_sp(delta), sd = sind_sp(delta);
  z1(1) = dstar * (cp * cc * cd - sp * sd);
  z1(2) = dstar * (sp * cc * cd + cp * sd);
  z1(3) = dstar * sc * cd;
}

void Chi_Phi_Of_Vector(const Vec3f& v, float& chi, float& phi) {
  if (v(1) != 0.0f || v(2) != 0.0f) {
    phi = atan2d_sp(v(2), v(1));
    chi = atan2d_sp(v(3), std::sqrt(v(1) * v(1) + v(2) * v(2)));
  } else {
    phi = 0.0f;
    chi = v(3) < 0.0f ? -90.0f : 90.0f;
  }
}

void Dspacing_Theta_From_Z(float lambda, const Vec3f& z, float& d, float& theta, int& ierr) {
  const float r = std::sqrt(dot(z, z));
  if (r > 0.0001f) {
    d = 1.0f / r;
    const float s = lambda * r / 2.0f;
    // asin has no value beyond 1. d is set before this test and stays valid when the reflection is
    // out of reach.
    if (std::abs(s) <= 1.0f) {
      ierr = 0;
      theta = asind_sp(s);
    } else {
      ierr = 2;
      theta = 0.0f;
    }
  } else {
    ierr = 1;
    d = 0.0f;
    theta = 0.0f;
  }
}

void Dspacing_From_Cell_Parameters(float lambda, const Vec3f& h, const Vec<float, 6>& p, float& d, float& theta,
                                   int& ierr) {
  const float u = h(1) / p(1), v = h(2) / p(2), w = h(3) / p(3);
  const float ca = cosd_sp(p(4)), cb = cosd_sp(p(5)), cg = cosd_sp(p(6));
  const float m = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  if (m == 0.0f) {
    d = 0.0f;
    theta = 0.0f;
    ierr = -1;
    return;
  }
  // q is 1/d^2. With three right angles the cross terms drop out: (1,1,1) in a 5, 5, 7 cell gives
  // 2/25 + 1/49 = 0.1004, so d = 3.156.
  const float q = ((1.0f - ca * ca) * u * u + (1.0f - cb * cb) * v * v + (1.0f - cg * cg) * w * w +
                   2.0f * u * v * (ca * cb - cg) + 2.0f * u * w * (ca * cg - cb) + 2.0f * v * w * (cb * cg - ca)) /
                  m;
  if (q <= 0.0f) {
    d = q;
    theta = 0.0f;
    ierr = 1;
    return;
  }
  d = 1.0f / std::sqrt(q);
  const float s = lambda / (2.0f * d);
  if (std::abs(s) > 1.0f) {
    theta = 0.0f;
    ierr = 2;
  } else {
    theta = asind_sp(s);
  }
}

void Normalize_Vector(Vec3f& v, int& ierr) {
  const float n2 = dot(v, v);
  if (n2 <= 0.0f) {
    ierr = -1;
    return;
  }
  v = scaled(v, 1.0f / std::sqrt(n2));
  ierr = 0;
}

void Orthonormal_Triad(Vec3f& p1, Vec3f& p2, Mat3f& t, int& ierr) {
  Normalize_Vector(p1, ierr);
  Vec3f t3 = cross_product_sp(p1, p2);
  Normalize_Vector(t3, ierr);
  const Vec3f t2 = cross_product_sp(t3, p1);
  p2 = t2;
  Normalize_Vector(p2, ierr);
  // Each call above overwrites ierr, yet testing the last is enough: a zero p1 or a zero cross
  // product makes t3 and then p2 zero too. By this point p1 and p2 may have changed, even on
  // failure.
  if (ierr != 0) return;
  for (int i = 1; i <= 3; ++i) {
    t(i, 1) = p1(i);
    t(i, 2) = p2(i);
    t(i, 3) = t3(i);
  }
}

void Psi_Reference_Vectors(const Vec3f& h, const Mat3f& ub, Vec3f& r, Vec3f& l, int& ierr) {
  static constexpr Vec3f k_z{{0.0f, 0.0f, 1.0f}};
  static constexpr Vec3f k_y{{0.0f, 1.0f, 0.0f}};
  if (std::abs(h(1)) + std::abs(h(2)) + std::abs(h(3)) < 0.0001f) {
    ierr = -1;
    return;
  }
  ierr = 0;
  const Vec3f c = cross_product_sp(h, k_z);
  // The cross product is (h2, -h1, 0), so this measures how far h leans from (0,0,1). A reference
  // parallel to h would map onto the scattering vector itself and fix no azimuth, hence the switch
  // to k_y.
  const bool along_z = std::abs(c(1)) + std::abs(c(2)) + std::abs(c(3)) <= 0.0001f;
  r = mul(ub, along_z ? k_y : k_z);
  l = k_z;
}

}  // namespace korv
