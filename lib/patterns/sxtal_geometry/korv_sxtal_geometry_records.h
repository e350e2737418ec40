#pragma once

// Records and module state of the single-crystal geometry module: the
// current area-detector and time-of-flight detector settings.

namespace korv {

// Area detector; lengths in the instrument's distance unit.  detector_type
// 1: curved about a horizontal axis (vertical arc of radius distance), 2:
// flat, 3: curved about the vertical axis (horizontal arc).
struct Detector_Geometry_Type {
  float x_offset = 0.0f;  // across the detector arm
  float z_offset = 0.0f;  // vertical
  float distance = 0.0f;  // sample to detector (radius of a curved one)
  float y_offset = 0.0f;  // along the arm, added to distance
  float horiz_pitch = 0.0f;
  float vert_pitch = 0.0f;
  int horiz_pixels = 0;
  int vert_pixels = 0;
  int detector_type = 0;
};

// Flat time-of-flight detector: lambda = tof_constant (t + time_offset) / (L1 + L2).
struct Tof_Detector_Type {
  float primary_path = 0.0f;
  float distance = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float x_offset = 0.0f;
  float y_offset = 0.0f;
  float z_offset = 0.0f;
  float time_offset = 0.0f;
  float tof_constant = 0.0f;
  int horiz_pixels = 0;
  int vert_pixels = 0;
};

// Zero until Set_Detector_Geometry.
extern Detector_Geometry_Type Current_Detector_Geometry;
// Set by the calling program.
extern Tof_Detector_Type Current_Tof_Detector;

}  // namespace korv
