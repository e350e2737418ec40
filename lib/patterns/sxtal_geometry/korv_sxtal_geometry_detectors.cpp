/*
 * Turns detector pixels into the angles gamma and nu and back, and carries a pixel of a scan frame
 * on to a scattering vector in the phi-axis frame. The area conversions read
 * Current_Detector_Geometry and the time-of-flight one Current_Tof_Detector, so these have to be
 * filled first. Z_From_Pixel chains the steps: Frame_Angles picks the angles, Pixel_Z4 goes
 * through Convert_Psd_Pixel and the wavelength of Current_Orientation, and a rotation kept from
 * the previous call takes z4 to z1.
 */
#include "korv_sxtal_geometry_detectors.h"

#include <cmath>

#include "korv_math_general.h"
#include "korv_sxtal_geometry_frames.h"
#include "korv_text.h"

namespace korv {

Detector_Geometry_Type Current_Detector_Geometry;
Tof_Detector_Type Current_Tof_Detector;

namespace {

constexpr double deg_per_rad = 57.29577951308232;

// May fall between two pixels: 101 pixels give 50, 256 give 127.5.
float centre(int n) { return static_cast<float>(n - 1) / 2.0f; }

// Both edge pixels count as outside: with 101 pixels, 0 and 100 fail. A NaN fails too, so an angle
// that cannot be reached ends as ierr -1.
bool inside(float p, int n) { return p > 0.0f && p < static_cast<float>(n - 1); }

// Position of a pixel on the vertically curved shape, frame of the arm.
void curved_position(const Detector_Geometry_Type& g, float dx, float dz, float& x, float& y, float& z) {
  // dz is a length along the arc, so dz over the radius is the angle in radians: 10 at distance
  // 100 gives 0.1. The offsets shift the arc's centre away from the sample, which is why alpha is
  // in general not nu.
  const float alpha = dz / g.distance;
  x = g.x_offset + dx;
  y = g.distance * std::cos(alpha) + g.y_offset;
  z = g.distance * std::sin(alpha) + g.z_offset;
}

}  // namespace

void Set_Detector_Geometry(std::optional<float> distance, std::optional<float> horiz_pitch,
                           std::optional<float> vert_pitch, std::optional<int> horiz_pixels,
                           std::optional<int> vert_pixels, std::optional<int> detector_type) {
  Detector_Geometry_Type& g = Current_Detector_Geometry;
  // Clears offsets left by an earlier call; the branch with six arguments does not write them, so
  // a caller who wants offsets sets them afterwards.
  g = Detector_Geometry_Type{};
  if (distance && horiz_pitch && vert_pitch && horiz_pixels && vert_pixels && detector_type) {
    g.distance = *distance;
    g.horiz_pitch = *horiz_pitch;
    g.vert_pitch = *vert_pitch;
    g.horiz_pixels = *horiz_pixels;
    g.vert_pixels = *vert_pixels;
    g.detector_type = *detector_type;
    return;
  }
  const Diffractometer_Type& d = Current_Instrm;
  g.x_offset = d.det_offset(1);
  g.y_offset = d.det_offset(2);
  g.z_offset = d.det_offset(3);
  g.distance = d.dist_sdetr;
  g.horiz_pitch = d.cathode_gap;
  g.vert_pitch = d.anode_gap;
  g.horiz_pixels = d.horiz_pxel;
  g.vert_pixels = d.vert_pxel;
  g.detector_type = d.ipsd;
}

void Convert_Psd_Pixel(int mode, float gamma_d, float& gamma, float& nu, float& x, float& z, float& px, float& pz,
                       int& ierr) {
  const Detector_Geometry_Type& g = Current_Detector_Geometry;
  const float cx = centre(g.horiz_pixels), cz = centre(g.vert_pixels);
  ierr = 0;
  if (mode >= 0) {
    // Pixel numbers run against x: with centre 50 and pitch 1, px 40 gives dx = +10.
    const float dx = (cx - px) * g.horiz_pitch;
    const float dz = (cz - pz) * g.vert_pitch;
    float xx = 0.0f, yy = 0.0f, zz = 0.0f;
    switch (g.detector_type) {
      case 1:
        curved_position(g, dx, dz, xx, yy, zz);
        break;
      case 2:
        xx = g.x_offset + dx;
        yy = g.distance + g.y_offset;
        // Type 2 counts rows upwards, so dz enters with the opposite sign to types 1 and 3; the
        // returned z and the inverse for type 2 follow the same sign.
        zz = g.z_offset - dz;
        break;
      case 3:
        xx = g.x_offset + dx;
        yy = g.distance + g.y_offset;
        zz = g.z_offset + dz;
        break;
      default:
        return;
    }
    x = dx;
    z = g.detector_type == 2 ? -dz : dz;
    if (g.detector_type == 3) {
      // Type 3 is an arc in the horizontal plane with radius yy: xx is an arc length, so xx / yy
      // is already the angle in radians. The horizontal distance to the pixel is yy in every
      // column, hence nu below uses yy and not the root of xx and yy.
      gamma = gamma_d + static_cast<float>(static_cast<double>(xx / yy) * deg_per_rad);
      nu = atan2d_sp(zz, yy);
    } else {
      gamma = gamma_d + atan2d_sp(xx, yy);
      nu = atan2d_sp(zz, std::sqrt(xx * xx + yy * yy));
    }
    return;
  }
  const float d = gamma - gamma_d;
  const float td = tand_sp(d), tn = tand_sp(nu);
  switch (g.detector_type) {
    case 2: {
      const float y = g.distance + g.y_offset;
      x = y * td - g.x_offset;
      // y / cos(d) is the horizontal distance from the sample to the pixel's column; times tan(nu)
      // it gives the height.
      z = y * tn / cosd_sp(d) - g.z_offset;
      px = cx - x / g.horiz_pitch;
      pz = cz + z / g.vert_pitch;
      break;
    }
    case 3: {
      const float y = g.distance + g.y_offset;
      x = static_cast<float>(static_cast<double>(d) / deg_per_rad * static_cast<double>(y) - g.x_offset);
      z = y * tn - g.z_offset;
      px = cx - x / g.horiz_pitch;
      pz = cz - z / g.vert_pitch;
      break;
    }
    case 1: {
      const float k = std::sqrt(1.0f + td * td);
      // Solves D sin(alpha) + z_offset = T (D cos(alpha) + y_offset) for alpha, with D the
      // distance, T = tan(nu) k and k = 1 / cos(d). Collecting the sine and cosine gives D sqrt(1
      // + T^2) sin(alpha - atan(T)) = y_offset T - z_offset. Without offsets the asin term
      // vanishes and alpha = atan(T).
      const float alpha = std::atan(tn * k) + std::asin((g.y_offset * tn * k - g.z_offset) /
                                                        (g.distance * std::sqrt(1.0f + tn * tn * k * k)));
      z = g.distance * alpha;
      x = td * (g.y_offset + g.distance * std::cos(alpha)) - g.x_offset;
      px = cx - x / g.horiz_pitch;
      pz = cz - z / g.vert_pitch;
      break;
    }
    default:
      break;
  }
  if (!(inside(px, g.horiz_pixels) && inside(pz, g.vert_pixels))) ierr = -1;
}

void Convert_Curved_Psd_Pixel(int mode, float& gamma, float& nu, float& px, float& pz, int& ierr) {
  const Detector_Geometry_Type& g = Current_Detector_Geometry;
  const float cx = centre(g.horiz_pixels), cz = centre(g.vert_pixels);
  if (mode >= 0) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    curved_position(g, (cx - px) * g.horiz_pitch, (cz - pz) * g.vert_pitch, x, y, z);
    // gamma is input and output: a loop over pixels has to restore the arm angle before each call,
    // or the angles add up.
    gamma = gamma + atan2d_sp(x, y);
    nu = atan2d_sp(z, std::sqrt(x * x + y * y));
    return;
  }
  // The column where x_offset + dx = 0, so the pixel lies in the arm's plane and gamma is not read
  // in this direction. If it is off the detector, pz stays as it was.
  px = cx + g.x_offset / g.horiz_pitch;
  if (!inside(px, g.horiz_pixels)) {
    ierr = -1;
    return;
  }
  // The relation solved for type 1 above, with d = 0, so that atan(T) is nu itself.
  const float alpha = static_cast<float>(nu / deg_per_rad) -
                      std::asin((g.z_offset * cosd_sp(nu) - g.y_offset * sind_sp(nu)) / g.distance);
  pz = cz - g.distance * alpha / g.vert_pitch;
  if (!inside(pz, g.vert_pixels)) ierr = -1;
}

void Convert_Tof_Pixel(int mode, float gamma_d, float& lambda, float& nu, float& gamma, float& x, float& z,
                       float& px, float& tof, float& pz, int& ierr) {
  const Tof_Detector_Type& t = Current_Tof_Detector;
  // Integer halves: 60 pixels allow -30 to 30, both ends included, unlike the strict bounds of the
  // area detectors.
  const float hx = static_cast<float>(t.horiz_pixels / 2), hz = static_cast<float>(t.vert_pixels / 2);
  if (mode >= 0) {
    if (std::abs(px) > hx || std::abs(pz) > hz) {
      ierr = -1;
      return;
    }
    x = px * t.width / static_cast<float>(t.horiz_pixels);
    z = pz * t.height / static_cast<float>(t.vert_pixels);
    const float xx = t.x_offset + x, yy = t.distance + t.y_offset, zz = t.z_offset + z;
    const float r = std::sqrt(xx * xx + yy * yy);
    gamma = atan2d_sp(xx, yy) + gamma_d;
    nu = atan2d_sp(zz, r);
    // The flight path is the primary path plus the straight line from sample to pixel, so for one
    // time a pixel further out gives a shorter wavelength.
    lambda = t.tof_constant * (tof + t.time_offset) / (std::sqrt(zz * zz + r * r) + t.primary_path);
    return;
  }
  const float d = gamma - gamma_d;
  // At 90 degrees or more from the arm the ray never meets the detector plane, and the tangent
  // would give a point behind the sample.
  if (std::abs(d) >= 90.0f) {
    ierr = -1;
    return;
  }
  const float yy = t.distance + t.y_offset;
  const float td = tand_sp(d);
  const float xx = yy * td;
  x = xx - t.x_offset;
  px = x * static_cast<float>(t.horiz_pixels) / t.width;
  // sqrt(td^2 + 1) is 1 / cos(d), which makes the factor before tan(nu) the horizontal distance to
  // the pixel.
  const float zz = std::sqrt(td * td + 1.0f) * yy * tand_sp(nu);
  z = zz - t.z_offset;
  pz = z * static_cast<float>(t.vert_pixels) / t.height;
  if (std::abs(px) > hx || std::abs(pz) > hz) {
    ierr = -1;
    return;
  }
  tof = (std::sqrt(xx * xx + yy * yy + zz * zz) + t.primary_path) * lambda / t.tof_constant - t.time_offset;
}

namespace {

// Phi^T X^T Omega^T of the angles asked for last: the pixels of one frame
// share it.
struct Frame_Rotation {
  float omega = 0.0f, chi = 0.0f, phi = 0.0f;
  // Keeps the initial zero angles from matching a first request for (0, 0, 0) before a matrix has
  // been built.
  bool set = false;
  Mat3f m{};
};
Frame_Rotation frame_rotation;

// The reference points to shared storage that the next call with other angles overwrites; copy the
// matrix to keep it, as Frame_Rotation_To_Z1 does. Angles are compared exactly, so the slightest
// change rebuilds it.
const Mat3f& rotation_to_z1(float omega, float chi, float phi) {
  Frame_Rotation& r = frame_rotation;
  if (!r.set || r.omega != omega || r.chi != chi || r.phi != phi) {
    Mat3f o, x, p;
    Phi_Rotation_Matrix(omega, o);
    Chi_Rotation_Matrix(chi, x);
    Phi_Rotation_Matrix(phi, p);
    // (Omega X Phi)^T, Busing & Levy (1967) eq. 35 read backwards.
    Mat3f oxp{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        float s = 0.0f;
        for (int k = 1; k <= 3; ++k)
          for (int l = 1; l <= 3; ++l) s += o(i, k) * x(k, l) * p(l, j);
        oxp(i, j) = s;
      }
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) r.m(i, j) = oxp(j, i);
    r.omega = omega;
    r.chi = chi;
    r.phi = phi;
    r.set = true;
  }
  return r.m;
}

}  // namespace

bool Frame_Angles(int frame, const SXTAL_Numor_Type& numor, float& gamma, float& omega, float& chi, float& phi) {
  phi = numor.phi, chi = numor.chi, omega = numor.omega, gamma = numor.gamma;
  const std::string_view scan = trimmed(numor.scan_type);
  const int rows = scan == "q-scan" ? 7 : (scan == "omega" || scan == "phi" ? 4 : 0);
  // Other scan types keep the run's angles, and the frame number is not checked for them.
  if (rows == 0) return true;
  // Frames count from 1. On failure the outputs already hold the run's own angles, so the return
  // value has to be tested.
  if (frame < 1 || frame > numor.frame_values.cols() || numor.frame_values.rows() < rows) return false;
  const Array2<float>& v = numor.frame_values;
  if (scan == "omega") {
    omega = v(4, frame);
  } else if (scan == "phi") {
    phi = v(4, frame);
  } else {
    gamma = v(4, frame);
    omega = v(5, frame);
    chi = v(6, frame);
    phi = v(7, frame);
  }
  return true;
}

void Frame_Rotation_To_Z1(float omega, float chi, float phi, Mat3f& m) { m = rotation_to_z1(omega, chi, phi); }

int Pixel_Z4(int iz, int ix, float gamma, Vec3f& z4) {
  z4 = Vec3f{};
  const Detector_Geometry_Type& g = Current_Detector_Geometry;
  // Tested here because Convert_Psd_Pixel leaves gamma and nu unchanged, with ierr 0, for an
  // unknown type.
  if (g.detector_type < 1 || g.detector_type > 3) return -1;
  float gp = 0.0f, np = 0.0f, x = 0.0f, z = 0.0f;
  float px = static_cast<float>(ix), pz = static_cast<float>(iz);
  int ierr = 0;
  Convert_Psd_Pixel(0, gamma, gp, np, x, z, px, pz, ierr);
  Z4_From_Detector_Angles(Current_Orientation.wavelength, gp, np, z4);
  return 0;
}

int Z_From_Pixel(int iz, int ix, int frame, const SXTAL_Numor_Type& numor, Vec3f& z1) {
  z1 = Vec3f{};
  float gamma = 0.0f, omega = 0.0f, chi = 0.0f, phi = 0.0f;
  if (!Frame_Angles(frame, numor, gamma, omega, chi, phi)) return -1;
  Vec3f z4;
  if (Pixel_Z4(iz, ix, gamma, z4) != 0) return -1;
  // gamma is already contained in z4 through the pixel's angles, so just omega, chi and phi are
  // undone here.
  const Mat3f& m = rotation_to_z1(omega, chi, phi);
  for (int i = 1; i <= 3; ++i) z1(i) = m(i, 1) * z4(1) + m(i, 2) * z4(2) + m(i, 3) * z4(3);
  return 0;
}

}  // namespace korv
