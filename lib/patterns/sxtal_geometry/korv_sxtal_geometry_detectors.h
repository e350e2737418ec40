#pragma once

// Area and time-of-flight detector pixels and the detector angles gamma
// (horizontal, from the beam towards +x) and nu (elevation).  Area pixels run
// from 0 to the count less one, centre ((n - 1)/2); their axes run opposite
// to x and up.  Time-of-flight pixels are signed from the centre.  mode >= 0
// converts a pixel into angles, mode < 0 angles into a pixel.

#include <optional>

#include "korv_arrays.h"
#include "korv_instrm_data.h"
#include "korv_sxtal_geometry_records.h"

namespace korv {

// The six settings, offsets 0.  When any of them is absent all nine fields
// come from Current_Instrm (det_offset, dist_sdetr, cathode_gap and
// anode_gap as the horizontal and vertical pitch, the pixel counts, ipsd)
// and the given ones are ignored.
void Set_Detector_Geometry(std::optional<float> distance = std::nullopt, std::optional<float> horiz_pitch = std::nullopt,
                           std::optional<float> vert_pitch = std::nullopt,
                           std::optional<int> horiz_pixels = std::nullopt,
                           std::optional<int> vert_pixels = std::nullopt,
                           std::optional<int> detector_type = std::nullopt);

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

// Scattering vector z1 (phi-axis frame) of pixel (ix, iz) of a frame of a
// single-crystal run: the run's angles, with the scanned ones from the
// frame's values (omega or phi from row 4; a q-scan gamma, omega, chi, phi
// from rows 4-7), the pixel's gamma and nu with the arm at the run's gamma,
// and the wavelength of Current_Orientation:
// z1 = Phi^T X^T Omega^T z4(lambda, gamma_p, nu_p).  Any pixel index is
// converted, also one beyond the detector.  Returns 0, or -1 (z1 zero) for
// a frame whose angles the run does not hold or a detector type other than
// 1-3.
int Z_From_Pixel(int iz, int ix, int frame, const SXTAL_Numor_Type& numor, Vec3f& z1);

// The pieces of Z_From_Pixel, for callers that turn every pixel of many
// frames: the angles of a frame (the run's, the scanned ones from its
// values; false for a frame the run does not hold), the rotation
// Phi^T X^T Omega^T of a frame's angles, and a pixel's z4 (lambda of
// Current_Orientation) with the arm at gamma (-1 for a detector type other
// than 1-3).
bool Frame_Angles(int frame, const SXTAL_Numor_Type& numor, float& gamma, float& omega, float& chi, float& phi);
void Frame_Rotation_To_Z1(float omega, float chi, float phi, Mat3f& m);
int Pixel_Z4(int iz, int ix, float gamma, Vec3f& z4);

}  // namespace korv
