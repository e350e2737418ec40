// korv_instrm_data, summation of powder numors into one diffraction pattern:
// the list dispatcher, the cell-by-cell sum of position-sensitive-detector
// runs (PX5, PX9) and the spline rebinning of multi-detector runs (LQ, PX3).
// Every routine reads numors(1..n) with active(1..n) and reports through the
// module's error pair; a calibration is used exactly when it is given.
#pragma once

#include <optional>

#include "korv_arrays.h"
#include "korv_diffraction_patterns.h"
#include "korv_instrm_data_records.h"

namespace korv {

// The active numors of the list as one pattern, by the instrument of the
// first active one (first four characters, upper case): PX5 and PX9 merged
// cell by cell, PX3 and LQ rebinned.  Any other instrument is an error.  The
// title gets " Numors added from <first> to <last>" after every outcome but
// the refusals of the list itself.  The two switches act only with a
// calibration, and use_cell_positions wins over use_sorted_cells.
void Sum_Numors_List(const Array1<Powder_Numor_Type>& numors, int n, const Array1<bool>& active,
                     Diffraction_Pattern& pattern, std::optional<float> norm_monitor = std::nullopt,
                     std::optional<int> bank = std::nullopt, const Detector_Calibration_Type* calibration = nullptr,
                     bool use_cell_positions = false, bool use_sorted_cells = false);

// merged = the first active numor with monitors and times added and the
// counts of frame 1 added cell by cell (divided by efficiency(1, cell) with
// a calibration; a cell of efficiency <= 0 adds nothing).  Refused, merged
// left reset, when a wavelength or start angle differs from the first
// active one by more than 0.1, or an active numor has fewer cells.
void Sum_Numors_To_Numor(const Array1<Powder_Numor_Type>& numors, int n, const Array1<bool>& active,
                         Powder_Numor_Type& merged, const Detector_Calibration_Type* calibration = nullptr);

// Frame 1 of a numor as a pattern: x = scan_start + (i - 1) scan_step, or
// with a calibration and a switch the cells in Calibration_Cell_Order (x
// from their positions with use_cell_positions).  norm_monitor K >= 0 scales
// to monitor K, K < 0 to a counting time of |K| s (sigma by the square).
// A zero monitor or time to scale by, missing counts or a cell order that
// does not cover the cells are errors and leave the pattern reset.
void Powder_Numor_To_Pattern(const Powder_Numor_Type& numor, Diffraction_Pattern& pattern,
                             std::optional<float> norm_monitor = std::nullopt,
                             const Detector_Calibration_Type* calibration = nullptr, bool use_cell_positions = false,
                             bool use_sorted_cells = false);

// LQ: nine banks of 64 cells, bank b at (b - 1) 15 + frame_values(3, 1) (+
// position(b)), cells 0.125 degrees apart; every bank curve of every active
// numor is splined and the splines averaged on a 0.125-degree grid.  With
// bank given only that bank contributes.  Points no curve covers get y 0,
// sigma 1 and no contributions.
void Sum_Numors_LQ(const Array1<Powder_Numor_Type>& numors, int n, const Array1<bool>& active,
                   Diffraction_Pattern& pattern, std::optional<float> norm_monitor = std::nullopt,
                   std::optional<int> bank = std::nullopt, const Detector_Calibration_Type* calibration = nullptr);

// PX3: npixels (of list entry 1) detectors moved in frames; detector r lies
// 6 degrees below detector r - 1 (or at position(r) from detector 1 with a
// calibration); each detector's curve over the frames is splined and the
// splines averaged on a grid of the first active numor's frame step.
void Sum_Numors_PX3(const Array1<Powder_Numor_Type>& numors, int n, const Array1<bool>& active,
                    Diffraction_Pattern& pattern, std::optional<float> norm_monitor = std::nullopt,
                    const Detector_Calibration_Type* calibration = nullptr);

}  // namespace korv
