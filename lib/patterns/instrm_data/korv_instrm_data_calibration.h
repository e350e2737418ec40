// korv_instrm_data, detector calibration files of the powder instruments
// PX3, PX7, LQ and PX9.  Every reader starts from a fresh record, clears the
// error pair and Calibration_Loaded, and reports failure through the pair.
#pragma once

#include <string_view>

#include "korv_instrm_data_records.h"

namespace korv {

// Picks the reader by instrument name (trailing blanks ignored, upper case).
void Load_Calibration_File(std::string_view file_name, std::string_view instrument_name,
                           Detector_Calibration_Type& calibration);

// PX3: line 2 the 25 positions, line 3 the 25 efficiencies.
void Load_Calibration_PX3(std::string_view file_name, Detector_Calibration_Type& calibration);

// PX7: the blocks "angles" (128 positions, at most six a line), "zones"
// (z1 z2 z3 z4 per pair of detectors, the pair numbered as one run of 256
// cells) and "efficiencies" (per detector 21 lines of six and one of two).
// More than 128 positions or 128 efficiencies of a detector are errors.
void Load_Calibration_PX7(std::string_view file_name, Detector_Calibration_Type& calibration);

// LQ: the blocks "angles" (label and position of detectors 1-9) and "effic"
// (detector, cell, efficiency); lines starting with # are skipped.  A
// detector outside 1-9 or a cell outside 1-64 is an error.
void Load_Calibration_LQ(std::string_view file_name, Detector_Calibration_Type& calibration);

// PX9: line 1 holds the number of cells N between "(" and ")", then N
// positions and, from the next line, N efficiencies in free format.  Stores
// 1/efficiency; a cell of efficiency <= 0 is inactive.  Leaves the ascending
// order of the positions in Calibration_Cell_Order.
void Load_Calibration_PX9(std::string_view file_name, Detector_Calibration_Type& calibration);

}  // namespace korv
