/*
 * Turns each angle set of the job into a scattering vector and fills the table of points from it.
 * Reciprocal_Points_From_Angles checks geometry and detector distance first, then
 * scattering_vector picks the formula by Job.Diff_Geometry, through the small helpers or the korv
 * library. Input and results go through the shared globals Job and Points, so wavelength,
 * distance, box limits and angle sets must be set before the call.
 */
#include "recipscope_angles.h"

#include <cmath>

#include "korv_geometry_rotations.h"
#include "korv_messages.h"
#include "korv_sxtal_geometry_frames.h"
#include "recipscope_job.h"

namespace recipscope {

using namespace korv;

namespace {

const Vec3f beam{{0.0f, 1.0f, 0.0f}};

// The rotation is orthogonal, so its transpose undoes it and carries a laboratory vector back into
// the crystal's frame.
Vec3f crystal_frame(const Vec3f& z_lab, float omega, float chi, float phi) {
  const Mat3f R = mat_mul(mat_mul(Axis_Rotation_Z(omega, 'D'), Axis_Rotation_Y(chi, 'D')), Axis_Rotation_Z(phi, 'D'));
  return mat_vec(transposed(R), z_lab);
}

Vec3f spot_direction(float x, float y, float D) {
  const float n = std::sqrt(x * x + D * D + y * y);
  return Vec3f{{x / n, D / n, y / n}};
}

Vec3f scattering_vector(const Angle_Set_Type& a, float lambda, float D) {
  Vec3f z{};
  switch (Job.Diff_Geometry) {
    case 0: {
      // The detector stands at twice omega. With lambda 1 and omega 30, d is (-0.866, 0.5, 0), zl
      // is (-0.866, -0.5, 0), and undoing omega gives (-1, 0, 0).
      const Vec3f d = mat_vec(Axis_Rotation_Z(2.0f * a.omega, 'D'), beam);
      const Vec3f zl{{d(1) / lambda, (d(2) - 1.0f) / lambda, d(3) / lambda}};
      z = crystal_frame(zl, a.omega, a.chi, a.phi);
      break;
    }
    case 1: Z1_From_Angles(lambda, a.gamma, a.omega, a.chi, a.phi, z); break;
    case 2: {
      const Vec3f d = mat_vec(Axis_Rotation_Z(a.gamma, 'D'), spot_direction(a.pixel_x, a.pixel_y, D));
      const Vec3f zl{{d(1) / lambda, (d(2) - 1.0f) / lambda, d(3) / lambda}};
      z = crystal_frame(zl, a.omega, a.chi, a.phi);
      break;
    }
    case 3: Z_From_Normal_Beam_Angles(lambda, a.gamma, a.omega, a.nu, z); break;
    case 4:
    case 5: {
      // Kind 5 without its plane file is read as the normal-beam area
      // detector. The detector lifted by nu about x, then turned by gamma in the
      // library's sense (from +y towards +x), as Z4_From_Detector_Angles.
      const Vec3f d = mat_vec(mat_mul(Axis_Rotation_Z(-a.gamma, 'D'), Axis_Rotation_X(a.nu, 'D')),
                              spot_direction(a.pixel_x, a.pixel_y, D));
      const Vec3f z4{{d(1) / lambda, (d(2) - 1.0f) / lambda, d(3) / lambda}};
      Z3_From_Z4(z4, a.omega, z);
      break;
    }
    default: break;
  }
  return z;
}

}  // namespace

void Reciprocal_Points_From_Angles(const std::optional<Mat3f>& T) {
  const int g = Job.Diff_Geometry;
  if (g < 0 || g > 5) {
    Error_Message("Diffractometer Geometry not known!");
    Job.Input_Error = true;
    return;
  }
  const float D = Job.Det_Distance;
  // A spot at the detector centre with the detector at the sample has no
  // direction (0/0); any other distance, also zero or negative, gives one.
  if (g == 2 || g == 4 || g == 5) {
    // Runs before Points is touched, so a refusal leaves the earlier points as they were.
    for (const Angle_Set_Type& a : Job.Angle_Sets)
      if (D == 0.0f && a.pixel_x == 0.0f && a.pixel_y == 0.0f) {
        Error_Message("A spot at the detector centre needs the distance between detector and sample (DETSAMP)");
        Job.Input_Error = true;
        return;
      }
  }
  const float lambda = Job.Wavelength;
  const int n = static_cast<int>(Job.Angle_Sets.size());
  Points.Recip_Points = Array2<float>(n, 5, 0.0f);
  Points.Point_Selected = Array1<char>(n, 0);
  Points.Point_Indices = Array2<int>(3, n, 0);
  int count = 0;
  for (Angle_Set_Type& a : Job.Angle_Sets) {
    // The unturned vector is stored back in the job's angle set; T changes only the copy in
    // Recip_Points.
    a.z = scattering_vector(a, lambda, D);
    const float len = std::sqrt(a.z(1) * a.z(1) + a.z(2) * a.z(2) + a.z(3) * a.z(3));
    ++count;
    bool inside = true;
    // Limits 1 to 3 are the lower bounds and 4 to 6 the upper ones, and a point on a bound counts
    // as inside. Points outside keep their row and are just not selected.
    for (int k = 1; k <= 3; ++k)
      if (a.z(k) < Job.Box_Limits(k) || a.z(k) > Job.Box_Limits(k + 3)) inside = false;
    const Vec3f w = T ? mat_vec(*T, a.z) : a.z;
    for (int k = 1; k <= 3; ++k) Points.Recip_Points(count, k) = w(k);
    Points.Recip_Points(count, 4) = 100.0f;
    Points.Recip_Points(count, 5) = 1.0f / len;  // infinite for a zero vector
    Points.Point_Selected(count) = inside ? 1 : 0;
  }
  Points.Num_Points = count;
}

}  // namespace recipscope
