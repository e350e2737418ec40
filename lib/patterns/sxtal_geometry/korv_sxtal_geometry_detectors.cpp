#include "korv_sxtal_geometry_detectors.h"

#include <cmath>

#include "korv_math_general.h"

namespace korv {

Detector_Geometry_Type Current_Detector_Geometry;
Tof_Detector_Type Current_Tof_Detector;

namespace {

constexpr double deg_per_rad = 57.29577951308232;

float centre(int n) { return static_cast<float>(n - 1) / 2.0f; }

bool inside(float p, int n) { return p > 0.0f && p < static_cast<float>(n - 1); }

// Position of a pixel on the vertically curved shape, frame of the arm.
void curved_position(const Detector_Geometry_Type& g, float dx, float dz, float& x, float& y, float& z) {
  const float alpha = dz / g.distance;
  x = g.x_offset + dx;
  y = g.distance * std::cos(alpha) + g.y_offset;
  z = g.distance * std::sin(alpha) + g.z_offset;
}

}  // namespace

void Set_Detector_Geometry(float distance, float horiz_pitch, float vert_pitch, int horiz_pixels, int vert_pixels,
                           int detector_type) {
  Detector_Geometry_Type& g = Current_Detector_Geometry;
  g = Detector_Geometry_Type{};
  g.distance = distance;
  g.horiz_pitch = horiz_pitch;
  g.vert_pitch = vert_pitch;
  g.horiz_pixels = horiz_pixels;
  g.vert_pixels = vert_pixels;
  g.detector_type = detector_type;
}

void Convert_Psd_Pixel(int mode, float gamma_d, float& gamma, float& nu, float& x, float& z, float& px, float& pz,
                       int& ierr) {
  const Detector_Geometry_Type& g = Current_Detector_Geometry;
  const float cx = centre(g.horiz_pixels), cz = centre(g.vert_pixels);
  ierr = 0;
  if (mode >= 0) {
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
    gamma = gamma + atan2d_sp(x, y);
    nu = atan2d_sp(z, std::sqrt(x * x + y * y));
    return;
  }
  px = cx + g.x_offset / g.horiz_pitch;
  if (!inside(px, g.horiz_pixels)) {
    ierr = -1;
    return;
  }
  const float alpha = static_cast<float>(nu / deg_per_rad) -
                      std::asin((g.z_offset * cosd_sp(nu) - g.y_offset * sind_sp(nu)) / g.distance);
  pz = cz - g.distance * alpha / g.vert_pitch;
  if (!inside(pz, g.vert_pixels)) ierr = -1;
}

void Convert_Tof_Pixel(int mode, float gamma_d, float& lambda, float& nu, float& gamma, float& x, float& z,
                       float& px, float& tof, float& pz, int& ierr) {
  const Tof_Detector_Type& t = Current_Tof_Detector;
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
    lambda = t.tof_constant * (tof + t.time_offset) / (std::sqrt(zz * zz + r * r) + t.primary_path);
    return;
  }
  const float d = gamma - gamma_d;
  if (std::abs(d) >= 90.0f) {
    ierr = -1;
    return;
  }
  const float yy = t.distance + t.y_offset;
  const float td = tand_sp(d);
  const float xx = yy * td;
  x = xx - t.x_offset;
  px = x * static_cast<float>(t.horiz_pixels) / t.width;
  const float zz = std::sqrt(td * td + 1.0f) * yy * tand_sp(nu);
  z = zz - t.z_offset;
  pz = z * static_cast<float>(t.vert_pixels) / t.height;
  if (std::abs(px) > hx || std::abs(pz) > hz) {
    ierr = -1;
    return;
  }
  tof = (std::sqrt(xx * xx + yy * yy + zz * zz) + t.primary_path) * lambda / t.tof_constant - t.time_offset;
}

}  // namespace korv
