/*
 * Converts scattering vectors into diffractometer angles for four-circle, fixed-nu, normal-beam
 * and Laue settings. Most functions follow one path: the length of the vector gives theta through
 * sin theta = lambda |z| / 2, a vector too short or beyond reach is refused through ierr, and the
 * remaining angles come from the direction. The short overloads only supply a matrix, limits or a
 * rotated vector and pass on to a fuller one. The last two functions translate between bisecting
 * and normal-beam angles without needing lambda.
 */
#include "korv_sxtal_geometry_settings.h"

#include <cmath>

#include "korv_instrm_data.h"
#include "korv_math_general.h"
#include "korv_sxtal_geometry_frames.h"
#include "korv_sxtal_geometry_internal.h"

namespace korv {

using namespace sxtal_detail;

void Bisecting_Angles_From_Z1(float lambda, const Vec3f& z1, float& tth, float& omega, float& chi, float& phi,
                              int& ierr) {
  float e = 0.0f;
  Chi_Phi_Of_Vector(z1, e, phi);
  ierr = 0;
  const float r = std::sqrt(dot(z1, z1));
  if (r <= 0.0001f) {
    ierr = 1;
  } else {
    const float s = lambda * r / 2.0f;
    if (std::abs(s) > 1.0f) {
      ierr = 2;
    } else {
      chi = e;
      const float theta = asind_sp(s);
      omega = theta;
      tth = 2.0f * theta;
      return;
    }
  }
  // Reached by both refusals; it also wipes the phi already written by Chi_Phi_Of_Vector.
  tth = omega = chi = phi = 0.0f;
}

void Four_Circle_Angles_From_Hkl(const Vec3f& h, float& tth, float& omega, float& chi, float& phi, int& ierr,
                                 float lambda, const Mat3f& ub, int code) {
  // The 200 for code 2 lets chi run past 180, which the wrap in the full overload uses.
  Four_Circle_Angles_From_Hkl(h, tth, omega, chi, phi, ierr, lambda, ub, code, 0.0f, 180.0f,
                              code == 2 ? 200.0f : 170.0f);
}

void Four_Circle_Angles_From_Hkl(const Vec3f& h, float& tth, float& omega, float& chi, float& phi, int& ierr,
                                 std::optional<int> code) {
  const Orientation_Type& o = Current_Orientation;
  const Diffractometer_Type& d = Current_Instrm;
  // The motor slots hold zeros until an instrument fills them.
  auto limit = [&](int motor, int k) {
    // A slot outside the table reads as 0. With both tth limits at 0, any reflection with tth
    // above 0 is refused with ierr 1.
    return motor <= d.ang_limits.rows() && k <= d.ang_limits.cols() ? d.ang_limits(motor, k) : 0.0f;
  };
  Four_Circle_Angles_From_Hkl(h, tth, omega, chi, phi, ierr, o.wavelength, o.ub, code.value_or(d.geom_code),
                              limit(1, 1), limit(1, 2), limit(3, 2));
}

void Four_Circle_Angles_From_Hkl(const Vec3f& h, float& tth, float& omega, float& chi, float& phi, int& ierr,
                                 float lambda, const Mat3f& ub, int code, float tth_low, float tth_high,
                                 float chi_max) {
  const Vec3f z1 = mul(ub, h);
  const float s = lambda * std::sqrt(dot(z1, z1)) / 2.0f;
  // ierr 1 covers two cases. Here the angles stay as passed; when tth falls outside its limits
  // below, tth and omega are already written while chi and phi are not.
  if (std::abs(s) > 1.0f) {
    ierr = 1;
    return;
  }
  ierr = 0;
  const float theta = asind_sp(s);
  omega = theta;
  tth = 2.0f * theta;
  if (tth < tth_low || tth > tth_high) {
    ierr = 1;
    return;
  }
  const float rho = std::sqrt(z1(1) * z1(1) + z1(2) * z1(2));
  switch (code) {
    case 1:
    case 2: {
      phi = atan2d_sp(z1(2), z1(1));
      chi = atan2d_sp(z1(3), rho);
      // The same vector reached from the other side: phi + 180 reverses its horizontal part and
      // 180 - chi brings it back to the same place.
      if (code == 2) {
        phi += 180.0f;
        chi = 180.0f - chi;
      }
      for (float* a : {&phi, &chi}) {
        if (*a > 180.0f) *a -= 360.0f;
        if (*a < -180.0f) *a += 360.0f;
      }
      // With code 2 and chi_max 200, an elevation of -10 becomes 190, is folded to -170 and, being
      // below -160, returns to 190. An elevation of -30 ends at -150 and stays there, since 210
      // would pass the limit.
      if (chi_max > 180.0f && chi < chi_max - 360.0f && chi >= -180.0f) chi += 360.0f;
      break;
    }
    case 3:
      // chi = -90 puts z1 at X(-90).Phi(phi).z1 = (-z1z, rho, 0); omega
      // turns that onto d*(cos theta, -sin theta, 0).
      chi = -90.0f;
      phi = atan2d_sp(-z1(1), z1(2));
      omega = theta + atan2d_sp(rho, -z1(3));
      break;
    case 4:
      // The mirror of code 3: X(90).Phi(phi).z1 = (z1z, -rho, 0), which omega again turns onto the
      // bisecting direction.
      chi = 90.0f;
      phi = atan2d_sp(z1(1), -z1(2));
      omega = theta + atan2d_sp(-rho, z1(3));
      break;
    default:
      break;
  }
}

void Four_Circle_Angles_Fixed_Nu(float lambda, const Vec3f& z, float nu, float& chi, float& phi, float& gamma,
                                 float& omega, int& ierr) {
  float e = 0.0f;
  Chi_Phi_Of_Vector(z, e, phi);
  ierr = 0;
  const float r = std::sqrt(dot(z, z));
  if (r <= 0.0001f) {
    ierr = 1;
  } else if (std::abs(lambda * r / 2.0f) > 1.0f) {
    ierr = 2;
  } else {
    const float theta = asind_sp(lambda * r / 2.0f);
    // At nu = +-90 the diffracted beam is vertical and cos nu cannot divide. Then cos 2theta must
    // be 0, so only theta = 45 within 0.01 is accepted, and the vector stands 45 degrees above or
    // below the horizontal.
    if (std::abs(cosd_sp(nu)) <= 0.0001f) {
      if (theta > 44.99f && theta < 45.01f) {
        gamma = 90.0f;
        omega = 90.0f;
        chi = fold_turn(e - 45.0f * (nu < 0.0f ? -1.0f : 1.0f));
        return;
      }
      ierr = -1;
    } else {
      // From cos 2theta = cos gamma cos nu. With theta = 30 and nu = 0 this gives gamma = 60,
      // omega = 30 and chi = e.
      const float cg = cosd_sp(2.0f * theta) / cosd_sp(nu);
      if (std::abs(cg) > 1.0f) {
        ierr = -2;
      } else {
        gamma = acosd_sp(cg);
        Vec3f z4;
        Z4_From_Detector_Angles(lambda, gamma, nu, z4);
        omega = atan2d_sp(-z4(2), z4(1));
        // e would lay the vector horizontal. The arc sine is the elevation it needs for its
        // vertical part to match sin nu / lambda, and lowering chi raises it by that much.
        chi = fold_turn(e - asind_sp(sind_sp(nu) / (2.0f * sind_sp(theta))));
        return;
      }
    }
  }
  chi = phi = gamma = omega = 0.0f;
}

void Normal_Beam_Setting_From_Z(float lambda, const Vec3f& z, float& gamma, float& omega, float& nu, int& ierr) {
  gamma = omega = nu = 0.0f;
  const float r = std::sqrt(dot(z, z));
  if (r <= 0.0001f) {
    ierr = 1;
    return;
  }
  if (std::abs(lambda * r / 2.0f) > 1.0f) {
    ierr = 2;
    return;
  }
  ierr = 0;
  const float theta = asind_sp(lambda * r / 2.0f);
  const float rho = std::sqrt(z(1) * z(1) + z(2) * z(2));
  if (rho <= 1e-10f) {
    ierr = -1;
    return;
  }
  const float st = sind_sp(theta);
  // The sine of the angle by which the horizontal part rho must point against the beam to
  // diffract. Above 1 no omega brings the vector to reflection. a <= 1 also implies |lambda z(3)|
  // <= 1 and |cos 2theta| <= cos nu, which the last two arcs rely on.
  const float a = 2.0f * st * st / (lambda * rho);
  if (a > 1.0f) {
    ierr = -2;
    return;
  }
  omega = -asind_sp(a) - atan2d_sp(z(2), -z(1));
  Vec3f lab;
  Z4_From_Z1(z, omega, 0.0f, 0.0f, lab);
  const float t = lab(1), f = lab(2);
  // Two omegas satisfy the condition, mirrored in the first laboratory axis. This moves to the one
  // with a positive first component, to agree with the gamma >= 0 that acosd_sp returns.
  if (t <= 0.0f) omega -= 2.0f * atan2d_sp(-t, -f);
  omega = fold_turn(omega);
  nu = asind_sp(lambda * z(3));
  gamma = acosd_sp(cosd_sp(2.0f * theta) / cosd_sp(nu));
}

void Normal_Beam_Setting_From_Z1(float lambda, const Vec3f& z1, float chi, float phi, float& gamma, float& omega,
                                 float& nu, int& ierr) {
  Vec3f z;
  Z3_From_Z1(z1, chi, phi, z);
  Normal_Beam_Setting_From_Z(lambda, z, gamma, omega, nu, ierr);
}

void Normal_Beam_Setting_From_Hkl(float lambda, const Mat3f& ub, const Vec3f& h, int& sigma, Vec<float, 4>& angles,
                                  int& ierr, const Vec3f* offsets, std::optional<int> tau) {
  angles = Vec<float, 4>{};
  const float b = static_cast<float>(tau.value_or(1));
  // Written back to the caller: a sigma of 0 becomes 1.
  if (sigma == 0) sigma = 1;
  const float sg = static_cast<float>(sigma);
  const Vec3f z = mul(ub, h);
  const float r = std::sqrt(dot(z, z));
  const float rho2 = z(1) * z(1) + z(2) * z(2);
  if (r < 1e-6f) {
    ierr = 4;
    return;
  }
  if (std::abs(lambda * r / 2.0f) > 1.0f) {
    ierr = 1;
    return;
  }
  ierr = 0;
  const float theta = asind_sp(lambda * r / 2.0f);
  const float o = b * lambda * z(3);
  if (std::abs(o) > 1.0f || rho2 < 1e-5f) {
    ierr = 2;
    return;
  }
  const float cn = std::sqrt(1.0f - o * o);
  // Cosine rule in the horizontal plane, with sides 1 for the incident beam, cos nu for the
  // diffracted one and lambda rho between them. For lambda = 1, z = (1, 0, 0) and sigma = 1 this
  // is 0.5, and the result is gamma 60, omega 30, nu 0, theta 30.
  const float cg = (1.0f - lambda * lambda * rho2 + cn * cn) / (2.0f * cn);
  if (std::abs(cg) > 1.0f) {
    ierr = 3;
    return;
  }
  const float hh = sg * sg * cn * std::sqrt(1.0f - cg * cg);
  const float ee = 1.0f - cn * cg;
  const float om = atan2d_sp(sg * (z(2) * hh + z(1) * ee), z(1) * hh - z(2) * ee);
  angles(1) = sg * acosd_sp(cg);
  angles(2) = om;
  angles(3) = asind_sp(o);
  angles(4) = sg * theta;
  if (offsets != nullptr)
    for (int i = 1; i <= 3; ++i) angles(i) += (*offsets)(i);
}

void Laue_Setting_From_Z4(const Vec3f& z, float& lambda, float& gamma, float& nu, int& ierr) {
  const float z2 = dot(z, z);
  if (z(2) >= 0.0f || z2 <= 0.0f) {
    lambda = gamma = nu = 0.0f;
    ierr = 1;
    return;
  }
  // The wavelength at which this fixed vector diffracts; z(2) must be negative for it to be
  // positive. z = (1, -1, 0) gives lambda = 2 / 2 = 1, gamma = 90 and nu = 0.
  lambda = -2.0f * z(2) / z2;
  const float s = lambda * z(3);
  if (std::abs(s) > 1.0f) {
    gamma = nu = 0.0f;
    ierr = 1;
    return;
  }
  // The beam leaves vertically, as for z = (0, -1, 1). gamma then has no meaning and is set to 0,
  // and the division by cn = 0 is avoided.
  if (std::abs(s) == 1.0f) {
    nu = s > 0.0f ? 90.0f : -90.0f;
    gamma = 0.0f;
    return;
  }
  const float cn = std::sqrt(1.0f - s * s);
  const float x = lambda * z(1) / cn;
  if (std::abs(x) > 1.0f) {
    gamma = nu = 0.0f;
    ierr = 1;
    return;
  }
  nu = asind_sp(s);
  gamma = atan2d_sp(x, (1.0f + lambda * z(2)) / cn);
}

void Bisecting_To_Normal_Beam(const Vec<float, 4>& a4, Vec3f& nb, int& ierr) {
  ierr = 0;
  const float tth = a4(1), chi = a4(3), phi = a4(4);
  const float st = sind_sp(tth / 2.0f);
  const float q = 2.0f * st * sind_sp(chi);
  // nb serves as working space: after ierr 1 this slot holds a sine, and after ierr 2 nb(1) holds
  // a cosine, so nb is a setting only when ierr is 0.
  nb(3) = q;
  if (std::abs(q) > 1.0f) {
    ierr = 1;
    return;
  }
  const float nu = std::abs(asind_sp(q)) * sign_of(chi);
  nb(3) = nu;
  const float cg = cosd_sp(tth) / cosd_sp(nu);
  nb(1) = cg;
  if (std::abs(cg) > 1.0f) {
    ierr = 2;
    return;
  }
  nb(1) = acosd_sp(cg) * sign_of(tth);
  const float sn = sind_sp(nu);
  // The root is lambda rho written without lambda, so c3 is the same ratio as a in
  // Normal_Beam_Setting_From_Z. tth = 60 with chi = phi = 0 gives c3 = 0.5 and the setting gamma
  // 60, omega 30, nu 0.
  const float c3 = 2.0f * st * st / std::sqrt(4.0f * st * st - sn * sn);
  if (std::abs(c3) > 1.0f) {
    ierr = 3;
    return;
  }
  nb(2) = phi - (acosd_sp(c3) - 90.0f) * sign_of(tth);
}

// Inverse of Bisecting_To_Normal_Beam: (60, 30, 0) returns tth 60, omega 30, chi 0 and phi 0.
// gamma and nu must not both be 0, because sin theta divides below.
void Normal_Beam_To_Bisecting(const Vec3f& nb, Vec<float, 4>& a4) {
  const float gamma = nb(1), nu = nb(3);
  const float tth = acosd_sp(cosd_sp(gamma) * cosd_sp(nu)) * sign_of(gamma);
  a4(1) = tth;
  a4(2) = tth / 2.0f;
  const float st = sind_sp(tth / 2.0f);
  const float sn = sind_sp(nu);
  a4(3) = std::abs(asind_sp(sn / (2.0f * st))) * sign_of(nu);
  a4(4) = (acosd_sp(2.0f * st * st / std::sqrt(4.0f * st * st - sn * sn)) - 90.0f) * sign_of(gamma) + nb(2);
}

}  // namespace korv
