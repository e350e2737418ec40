#pragma once

// Area and time-of-flight detector pixels and the detector angles gamma
// (horizontal, from the beam towards +x) and nu (elevation).  Area pixels run
// from 0 to the count less one, centre ((n - 1)/2); their axes run opposite
// to x and up.  Time-of-flight pixels are signed from the centre.  mode >= 0
// converts a pixel into angles, mode < 0 angles into a pixel.

#include "korv_sxtal_geometry_records.h"

namespace korv {

// The six settings, offsets 0.
void Set_Detector_Geometry(float distance, float horiz_pitch, float vert_pitch, int horiz_pixels, int vert_pixels,
                           int detector_type);

// Pixel (px, pz) <-> (gamma, nu) with the arm at gamma_d, for the current
// detector type; x, z the offsets on the detector.  Angles to pixel gives
// ierr -1 unless the pixel lies strictly inside the detector.
void Convert_Psd_Pixel(int mode, float gamma_d, float& gamma, float& nu, float& x, float& z, float& px, float& pz,
                       int& ierr);

// The same for the vertically curved shape, whatever the current type; gamma
// in is the arm angle.  Angles to pixel uses the column of the arm's plane.
// ierr is written only on failure.
void Convert_Curved_Psd_Pixel(int mode, float& gamma, float& nu, float& px, float& pz, int& ierr);

// Time-of-flight pixel (px, pz) and time <-> (gamma, nu) and lambda with the
// current time-of-flight detector.  ierr -1 (written only on failure) for a
// pixel off the detector or |gamma - gamma_d| >= 90.
void Convert_Tof_Pixel(int mode, float gamma_d, float& lambda, float& nu, float& gamma, float& x, float& z,
                       float& px, float& tof, float& pz, int& ierr);

}  // namespace korv
