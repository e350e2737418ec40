// The reader of the profile files that the plotters show: the column and
// fixed-column layouts written by Write_PRF_File and Write_PRF_Legacy, the
// single-crystal layout, the peak-fitting (.plv) layout and the
// pair-distribution layout with its pairs files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "korv_diffraction_patterns.h"
#include "korv_text.h"

namespace refine {

inline constexpr int PRF_Max_Phases = 16;
inline constexpr int PRF_Max_Excluded = 100;
inline constexpr int PRF_Label_Length = 80;

// Where a profile came from, its reflections and its excluded regions; the
// plotters keep one beside each pattern they hold.
struct Profile_Info_Type {
  std::string file_name = korv::blank_text(250);
  std::string file_dir = korv::blank_text(250);  // without a trailing separator
  std::string kind = korv::blank_text(10);       // "DATA", "RIETV", "RAW", "PRF", "MONO", "SMOO", ...
  std::string format_name = korv::blank_text(30);
  int nphases = 0;
  int nref = 0;
  korv::Array1<int> nvk;       // (nphases)
  korv::Array3<float> kvec;    // (3, largest nvk, nphases)
  std::vector<std::string> kvec_lines;  // the vector lines as written, phase by phase
  korv::Array1<int> refl_code;
  korv::Array1<int> refl_kvec;
  korv::Array1<int> refl_phase;
  korv::Array1<float> refl_pos;
  korv::Array1<std::string> refl_label;  // 80 characters each
  korv::Array1<float> refl_level;        // tick level as written (column layout)
  korv::Array1<int> refl_wave;           // wavelength component (column and fixed layouts)
  // The constants of line 2 (column layout) or line 4 (fixed layout):
  // wavelengths, zero and the two shift or conversion terms; space_code is
  // the code of columns 71-75 (0 2theta, 1 TOF, 2 energy), -1 when absent.
  float lambda1 = 0, lambda2 = 0, glb1 = 0, glb8 = 0, glb9 = 0;
  int space_code = -1;
  int layout = 0;  // 3 or -3 (column layout, by its heading), 1 (fixed layout)
  int n_excl = 0;
  korv::Array1<float> excl_min = korv::Array1<float>(PRF_Max_Excluded);
  korv::Array1<float> excl_max = korv::Array1<float>(PRF_Max_Excluded);
};

// How the reader treats the positions: with shift_x false every point,
// reflection and excluded-region position is kept as written (a caller that
// applies its own correction from glb1, glb8, glb9).
// With seven_values, a line 2 of the seven values alone (no space code, no
// further field) is read too, the kind of data told by GLB8.
struct PRF_Read_Options {
  bool shift_x = true;
  bool seven_values = false;
  // A propagation-vector line is kept as text: only a missing line fails
  // (its components read as 0 when they do not read).
  bool kvec_lines_as_text = false;
  // The variable of a peak-fitting (.plv) file without a "Scattering
  // Variable:" line.
  std::string_view plv_variable = "2theta";
  // A point record past the peaks of a peak-fitting file, and one of a
  // pair-distribution file, is one line; off, it is a free-format read
  // that goes on to the next lines until it has its values.
  bool point_records_by_line = true;
  // The fixed layout: the step of line 3 (columns 17-24) by this one-field
  // format; with fixed_rows_read_on, a row of reflection codes or Bragg
  // positions that does not read keeps its values from the field that fails
  // on as they were (0) and the reading goes on with the next row.
  std::string_view fixed_step_format = "(f8.5)";
  bool fixed_rows_read_on = false;
};

// Reads one profile file into the two records (both reset first).  failed is
// true on entry and false on success; on failure message holds why, cut to
// the length the caller gave it (a message beginning "ERROR 00" means the file
// does not exist).
void Read_PRF_File(std::string_view file_name, korv::Diffraction_Pattern& pattern, Profile_Info_Type& profile,
                   bool& failed, std::string& message, const PRF_Read_Options& options = {});

// The zero and peak-shift correction of a constant-wavelength profile file:
// glb1 + glb8 cos(v/2) + glb9 sin(v/2), degrees, single precision; with
// tof_form, glb1 alone.
float PRF_Shift(float v, float glb1, float glb8, float glb9, bool tof_form = false);

}  // namespace refine
