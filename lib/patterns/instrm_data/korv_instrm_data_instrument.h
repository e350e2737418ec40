// korv_instrm_data, the current instrument and orientation: the instrument
// definition file (a keyword file), the two built-in diffractometers, the
// orientation matrix and the rewrite of the file's WAVE and UBMAT lines.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "korv_arrays.h"
#include "korv_instrm_data_records.h"

namespace korv {

// Current_Instrm from an instrument definition file.  Keywords (any case,
// any order, the last one counting): INFO, NAME, GEOM code text, BLFR,
// DIST_UNITS, ANGL_UNITS, DET_TYPE (with "ipsd n"), DIST_DET, WAVE,
// WAVE_LIMITS, DIM_XY h v nh nv, GAPS_DET, UBMAT (three rows on the lines
// after it), SETTING (nine values), NUM_ANG, NUM_DISP, ANG_LIMITS and
// DISP_LIMITS (a record per motor after them: name, min, max, offset),
// DET_OFF, DET_ALPHAS (nv rows of nh efficiencies, square detectors only).
// Keyword lines count for their first 120 characters.  A failing keyword
// leaves the fields read before it; a UB matrix of a file read to its end
// becomes the current orientation, with the wavelength of WAVE or half the
// range of WAVE_LIMITS.  Sets the error pair on failure and never clears it.
void Read_Current_Instrm(std::string_view filename);

// The built-in four-circle diffractometer, or the Laue one when laue is
// given (wave_limits then its wavelength range, else 0.7-5.5).
void Set_Default_Instrm(std::optional<bool> laue = std::nullopt,
                        std::optional<std::pair<float, float>> wave_limits = std::nullopt);

// Current_Orientation = setting x ub (setting the identity when absent) with
// its inverse and the wavelength; a product of |det| < 1e-5 is refused
// ("Singular UB or Setting Matrix") and leaves all but setting as they were.
void Set_Current_Instrm_UB(float wavelength, const Mat3f& ub, const Mat3f* setting = nullptr);
void Set_Current_Instrm_UB_Plain(float wavelength, const Mat3f& ub);

// Writes wavelength and ub into the WAVE line and the three lines after
// UBMAT of an instrument file, keeping the old contents in <file>.bak and
// every other line as it stands; the file is replaced in one step (a new
// file renamed over it).  A file without a WAVE line, or without three
// lines after its UBMAT line, is refused untouched.  Stores ub and the
// wavelength with the current instrument's setting.
void Update_Current_Instrm_UB(std::string_view filename, const Mat3f& ub, float wavelength);

// Writes the current instrument and orientation to unit (6 when absent):
// with keywords given, as an instrument definition file that
// Read_Current_Instrm reads back (the UB matrix as given, before the
// setting; efficiencies of square detectors up to 512 pixels), else as a
// report.
void Write_Current_Instrm(std::optional<int> unit = std::nullopt, std::optional<bool> keywords = std::nullopt);

}  // namespace korv
