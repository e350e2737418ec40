// fetchruns: the settings of one instruction, the option parser and the
// help text.
#pragma once

#include <string>

#include "korv_arrays.h"

namespace fetchruns {

inline constexpr int max_separators = 50;
inline constexpr int max_blocks = 5;
inline constexpr int max_detectors = 128;
inline constexpr int max_cells = 6400;

// What one instruction asks for.  Fields commented "kept" carry over to the
// next instruction of a run; every other field is reset by Read_Instructions.
struct Retrieval_Settings {
  std::string instrument;  // first 4 characters as given
  bool powder = true;
  std::string data_dir;  // ends with "/"
  int nblocks = 0;
  int block_first[max_blocks + 1] = {};
  int block_last[max_blocks + 1] = {};
  int step = 1;
  bool skip_multiples = false;
  int skip_step = 0;
  bool info_only = false;
  int year = 0, cycle = 0;
  bool year_cycle_valid = false;
  bool add = false;
  bool add_by_count = false;  // -add N given in this instruction
  int group_size = 0;         // kept
  float temperature_window = 0.0f;
  std::string calibration_file;
  float zero_shift = 0.0f;        // kept
  bool use_cal_angles = false;    // kept
  bool permute_alphas = false;    // kept
  int format = 1;
  bool format_given = false;
  std::string code;
  float norm_value = -1.0f;
  float signed_norm = 0.0f;       // kept: monitor value, or minus the time
  float tth_min = 0.0f, tth_max = 0.0f;  // kept
  bool tth_min_given = false, tth_max_given = false;  // kept
  float percentage = 100.0f;      // kept
  bool temperature_label = false;
  int single_detector = 0;
  korv::Array1<bool> excluded_detectors = korv::Array1<bool>(max_detectors, false);  // kept
  int n_excluded_detectors = 0;   // kept
  korv::Array1<bool> excluded_cells = korv::Array1<bool>(max_cells, false);  // kept
  int n_excluded_cells = 0;       // kept
  float ub[3][3] = {};            // kept
  bool ub_from_file = false;      // kept
  float ub_wavelength = 0.0f;     // kept
  bool ub_wavelength_read = false;  // kept
  std::string ub_file;            // kept
  bool verbose = false;
};

// Parses one instruction into settings; 1 on any failure (after its message
// through Error_Message), else 0.
int Read_Instructions(const std::string& instruction, Retrieval_Settings& settings);

// The help text, 71 lines, to standard output.
void Write_Usage();

}  // namespace fetchruns
