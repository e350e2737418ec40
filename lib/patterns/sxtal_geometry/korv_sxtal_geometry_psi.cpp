/*
 * Turns a reflection or a lattice direction to a chosen azimuth and reads settings back as angles.
 * psi_setting joins a crystal triad and a laboratory triad by a turn of psi, setting_of splits the
 * result into omega, chi and phi, and Axis_Azimuth undoes the same product to recover psi.
 * Flat_Cone_Setting chains them: it stands the axis at gamma, measures the azimuth there, then
 * adds the turn that brings the reflection onto the detector. Psi_Scan_Angles uses none of the
 * triads and starts from a rotation between two vectors.
 */
#include "korv_sxtal_geometry_psi.h"

#include <algorithm>
#include <cmath>

#include "korv_crystal_metrics.h"
#include "korv_geometry.h"
#include "korv_io_units.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_sxtal_geometry_frames.h"
#include "korv_sxtal_geometry_internal.h"
#include "korv_text.h"

namespace korv {

using namespace sxtal_detail;

namespace {

// Omega(omega).X(chi).Phi(phi)
Mat3f setting_matrix(float omega, float chi, float phi) {
  Mat3f o, x, p;
  Phi_Rotation_Matrix(omega, o);
  Chi_Rotation_Matrix(chi, x);
  Phi_Rotation_Matrix(phi, p);
  return mul(o, mul(x, p));
}

// omega, chi, phi of R = Omega.X.Phi with |R(3,3)| < 1; chi in [0, 180].
void euler_of(const Mat3f& r, float& omega, float& chi, float& phi) {
  // R(1,3) and R(2,3) are cos omega and -sin omega times sin chi, and the third row carries phi
  // the same way. Taking the root as sin chi >= 0 fixes the quadrants; at sin chi = 0 the
  // arguments vanish, which is why setting_of treats that case itself.
  omega = atan2d_sp(-r(2, 3), r(1, 3));
  chi = atan2d_sp(std::sqrt(r(1, 3) * r(1, 3) + r(2, 3) * r(2, 3)), r(3, 3));
  phi = atan2d_sp(-r(3, 2), -r(3, 1));
}

// R = T2.Psi(psi).T1^T for the axis a1 (crystal) and its laboratory
// direction a2 with the references r and l; false for a degenerate triad.
bool psi_setting(Vec3f a1, Vec3f r, Vec3f a2, Vec3f l, float psi, Mat3f& rot) {
  Mat3f t1, t2, ps;
  int ierr = 0;
  Orthonormal_Triad(a1, r, t1, ierr);
  if (ierr != 0) return false;
  Orthonormal_Triad(a2, l, t2, ierr);
  if (ierr != 0) return false;
  Psi_Rotation_Matrix(psi, ps);
  rot = mul(t2, mul(ps, transpose(t1)));
  return true;
}

// Setting of R; when chi is 0 or 180 only omega +- phi is fixed: omega is
// taken from the laboratory direction lab of the axis.
void setting_of(const Mat3f& r, const Vec3f& lab, float& omega, float& chi, float& phi) {
  if (std::abs(r(3, 3)) < 1.0f) {
    euler_of(r, omega, chi, phi);
    return;
  }
  omega = atan2d_sp(-lab(2), lab(1)) + 90.0f;
  chi = r(3, 3) > 0.0f ? 0.0f : 180.0f;
  // The angle read from R is omega + phi at chi = 0 and omega - phi at chi = 180. With omega = 90
  // and 120 read, phi is 30 in the first case and -30 in the second.
  const float s = r(3, 3) < 0.0f ? -1.0f : 1.0f;
  phi = fold_turn((atan2d_sp(r(1, 2), r(2, 2)) - omega) * s);
}

}  // namespace

void Angles_At_Psi(const Vec3f& h, const Vec3f& z1, float psi, const Mat3f& ub, float& omega, float& chi,
                   float& phi, int& ierr) {
  // Taken first, because setting_of overwrites the incoming angles that define the direction to be
  // held.
  const Vec3f z4 = mul(setting_matrix(omega, chi, phi), z1);
  Vec3f r, l;
  Psi_Reference_Vectors(h, ub, r, l, ierr);
  if (ierr != 0) return;
  Mat3f rot;
  if (!psi_setting(z1, r, z4, l, psi, rot)) {
    ierr = -1;
    return;
  }
  setting_of(rot, z4, omega, chi, phi);
}

void Axis_Azimuth(const Vec3f& uvw, const Vec3f& n, float omega, float chi, float phi, const Mat3f& ub, float& psi,
                  int& ierr) {
  const Mat3f s = setting_matrix(omega, chi, phi);
  Vec3f a = mul(s, n);
  Vec3f r, l;
  Psi_Reference_Vectors(uvw, ub, r, l, ierr);
  if (ierr != 0) return;
  Vec3f nc = n;
  Mat3f t1, t2;
  Orthonormal_Triad(nc, r, t1, ierr);
  if (ierr == 0) Orthonormal_Triad(a, l, t2, ierr);
  if (ierr != 0) {
    ierr = -1;
    return;
  }
  // S = T2.Psi.T1^T, so this product is Psi itself, a turn about the first triad axis.
  const Mat3f v = mul(transpose(t2), mul(s, t1));
  psi = atan2d_sp(-v(2, 3), v(2, 2));
}

void Flat_Cone_Setting(float lambda, const Vec3f& z, const Mat3f& ub, Vec3f& uvw, float& psi, float& chi,
                       float& phi, float& gamma, float& omega, float& nu, int& ierr) {
  auto fail = [&] { psi = chi = phi = gamma = omega = nu = 0.0f; };
  // With z = UB.h the product n.z equals uvw.h before scaling, so all reflections of a layer share
  // one height along n.
  Vec3f n = mul(invert_sp(transpose(ub)), uvw);
  const float n2 = dot(n, n);
  if (n2 <= 0.0f) {
    ierr = -1;
    fail();
    return;
  }
  n = scaled(n, 1.0f / std::sqrt(n2));
  float v = dot(n, z);
  if (v < 0.0f) {
    n = scaled(n, -1.0f);
    // The caller's uvw is reversed together with n and stays so even if a later test fails.
    uvw = scaled(uvw, -1.0f);
    v = -v;
  }
  const float r = std::sqrt(dot(z, z));
  if (r <= 0.0001f) {
    ierr = 1;
    fail();
    return;
  }
  if (std::abs(lambda * r / 2.0f) > 1.0f) {
    ierr = 2;
    fail();
    return;
  }
  ierr = 0;
  const float theta = asind_sp(lambda * r / 2.0f);
  if (lambda * v > 1.0f) {
    ierr = -1;
    fail();
    return;
  }
  float a = asind_sp(lambda * v);
  // Past 2 theta = 90 this gives cos A the negative sign of cos 2theta, so cn stays >= 0 and nu
  // falls in [0, 90].
  if (std::abs(theta) > 45.0f) a = 180.0f - a;
  gamma = a;
  // Only lambda v = 1 arrives here; cos A is then 0 and could not divide below.
  if (lambda * v >= 1.0f) {
    nu = 0.0f;
  } else {
    const float cn = cosd_sp(2.0f * theta) / cosd_sp(a);
    if (std::abs(cn) > 1.0f) {
      ierr = -2;
      fail();
      return;
    }
    nu = acosd_sp(cn);
  }
  // The axis horizontal at (cos A, -sin A, 0), normal to every diffracted
  // beam of the layer.
  float axis_chi = 0.0f, axis_phi = 0.0f;
  Chi_Phi_Of_Vector(n, axis_chi, axis_phi);
  float psi0 = 0.0f;
  Axis_Azimuth(uvw, n, a, axis_chi, axis_phi, ub, psi0, ierr);
  if (ierr != 0) {
    fail();
    return;
  }
  Vec3f z3, t, det;
  Z3_From_Z1(z, axis_chi, axis_phi, z3);
  // With the axis along x, alpha1 is the present angle of z about it and alpha2 the angle the
  // detector position asks for; their difference is the turn to add to psi0.
  const float alpha1 = atan2d_sp(z3(3), z3(2));
  Z4_From_Detector_Angles(lambda, a, nu, det);
  Z3_From_Z4(det, a, t);
  const float alpha2 = atan2d_sp(t(3), t(2));
  psi = fold_turn(psi0 - alpha1 + alpha2);
  Vec3f rr, l;
  Psi_Reference_Vectors(uvw, ub, rr, l, ierr);
  const Vec3f lab = mul(setting_matrix(a, axis_chi, axis_phi), n);
  Mat3f rot;
  if (ierr != 0 || !psi_setting(n, rr, lab, l, psi, rot)) {
    ierr = -1;
    fail();
    return;
  }
  setting_of(rot, lab, omega, chi, phi);
}

void Psi_Scan_Angles(const Vec3f& z, float p, float psi1, float psi2, int n, const Array2<float>& limits,
                     Array1<float>& psis, Array1<float>& omegas, Array1<float>& chis, Array1<float>& phis,
                     Array1<bool>& oks, Mat3f* r0) {
  std::fill(psis.begin(), psis.end(), 0.0f);
  std::fill(omegas.begin(), omegas.end(), 0.0f);
  std::fill(chis.begin(), chis.end(), 0.0f);
  std::fill(phis.begin(), phis.end(), 0.0f);
  std::fill(oks.begin(), oks.end(), false);
  // One point stands at psi1.
  const float step = n > 1 ? (psi2 - psi1) / static_cast<float>(n - 1) : 0.0f;
  // A unit vector: the rotation changes only the direction of z. psi is counted from the setting
  // m, not from the reference vectors used by the other functions.
  const Vec3f target{{0.0f, sind_sp(p), cosd_sp(p)}};
  Mat3f m;
  Rotation_Between_Vectors(z, target, m);
  if (r0 != nullptr) *r0 = m;
  if (n < 1) return;
  // The step still follows n: 10 points from 0 to 90 in arrays of 3 give 0, 10 and 20.
  const int last = std::min({n, psis.size(), omegas.size(), chis.size(), phis.size(), oks.size()});
  Array1<float> angles(3);
  for (int i = 1; i <= last; ++i) {
    const float psi = psi1 + static_cast<float>(i - 1) * step;
    const Mat3f r = mul(rot_matrix(target, psi), m);
    float om = 0.0f, ch = 0.0f, ph = 0.0f;
    // The flag is not cleared here: one left set by an earlier call skips
    // every point.
    Get_OmegaChiPhi(r, om, ch, ph, "D");
    if (Geometry_Error_Flag) {
      io::write_line(6, trimmed(Geometry_Error_Message));
      continue;
    }
    angles(1) = om;
    angles(2) = ch;
    angles(3) = ph;
    bool inside = in_limits_sp(3, limits, angles);
    if (!inside) {
      angles(1) = Fold_Angle_180(om + 180.0f);
      angles(2) = Fold_Angle_180(-ch);
      angles(3) = Fold_Angle_180(ph + 180.0f);
      inside = in_limits_sp(3, limits, angles);
      if (!inside) {
        angles(1) = om;
        angles(2) = ch;
        angles(3) = ph;
      }
    }
    // A point outside the limits keeps psi 0 but still reports the angles of its first setting.
    if (inside) psis(i) = psi;
    omegas(i) = angles(1);
    chis(i) = angles(2);
    phis(i) = angles(3);
    oks(i) = inside;
  }
}

}  // namespace korv
