// fetchruns: the PX7 detector image.  PX7 has 128 detectors side by side in
// 2theta, 1.25 degrees apart, each of 128 vertical cells (counts of frame f:
// cell c of detector d at (d - 1) 128 + c).  The active numors are merged
// into an image of 128 cells by 128 F columns on a 2theta grid from 0.05
// degrees, written to px7.bin, and integrated along the Debye-Scherrer
// rings over the central cells into a pattern.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_diffraction_patterns.h"
#include "korv_instrm_data_records.h"

namespace fetchruns {

inline constexpr int px7_detectors = 128;
inline constexpr int px7_cells = 128;

// The efficiency and active-cell tables (cell, detector) of the image; a
// calibration replaces them and the replacement stays for later calls.
struct PX7_Tables {
  korv::Array2<float> efficiency = korv::Array2<float>(px7_cells, px7_detectors, 1.0f);
  korv::Array2<bool> active = korv::Array2<bool>(px7_cells, px7_detectors, true);
  bool calibration_given = false;
};

// Fills pattern from the active numors; failure sets the instrument-data
// error pair and leaves the pattern without points.  image_file is written
// (replaced) on success.  first_cell and last_cell receive the cells used
// for the vertical integration.
void Build_PX7_Image(const korv::Array1<korv::Powder_Numor_Type>& numors, int n, const korv::Array1<bool>& active,
                     const korv::Array1<bool>& excluded_detectors, korv::Diffraction_Pattern& pattern,
                     std::optional<float> norm, float percentage, const korv::Detector_Calibration_Type* calibration,
                     PX7_Tables& tables, std::string_view image_file, int& first_cell, int& last_cell);

// calib_px7.bin: 128, 128, then NINT(1000 efficiency) of the active cells
// (0 elsewhere), cells fastest; false, with the reason and an older file
// kept, when the file cannot be written.
bool Write_PX7_Calibration_Image(const korv::Detector_Calibration_Type& calibration, std::string_view file,
                                 std::string& reason);

}  // namespace fetchruns
