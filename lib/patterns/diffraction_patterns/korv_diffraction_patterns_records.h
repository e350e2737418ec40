// korv_diffraction_patterns, records and module state: the powder pattern
// record, its allocation and the module's error pair.
//
// Texts are blank-padded fields of their declared length (korv_text.h);
// arrays run from 1 and the points in use are 1..npts.  Uncertainties travel
// as variances (sigma_is_variance true) unless a reader is asked for
// standard deviations.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_text.h"

namespace korv {

// Error pair of the module (message of 150 characters, blank-padded).  Every
// routine of the module but Allocate_Diffraction_Pattern and
// Purge_Diffraction_Pattern clears it on entry.  Process-global: call the
// module from one thread.
extern bool DiffPatt_Error_Flag;
extern std::string DiffPatt_Error_Message;
void Init_Err_DiffPatt();

// Sets the module's error pair (the text cut or padded to 150 characters).
void set_diffpatt_error(std::string_view text);

// Largest 32-bit real: y_min of a pattern without points (y_max its negative).
inline constexpr float diffpatt_huge = 3.4028235e38f;

// One powder diffraction pattern.
struct Diffraction_Pattern {
  std::string title = blank_text(180);
  std::string experiment_kind = blank_text(20);   // "neutrons_cw", "xrays_cw", "neutrons_tof", "unknown", ...
  std::string scattering_variable = blank_text(20);  // "2theta", "TOF", "Distance", "d-spacing", ...
  std::string x_legend = blank_text(40);
  std::string y_legend = blank_text(40);
  std::string instrument = blank_text(20);        // format tag of Read_Pattern_File
  std::string file_name = blank_text(512);
  std::string file_path = blank_text(512);
  float x_min = 0.0f;
  float x_max = 0.0f;
  float y_min = 0.0f;
  float y_max = 0.0f;
  float scale = 0.0f;
  float monitor = 0.0f;
  float norm_monitor = 0.0f;
  float count_time = 0.0f;
  float step = 0.0f;
  float t_sample = 0.0f;
  float t_set = 0.0f;
  int npts = 0;
  bool constant_step = false;
  bool has_y = false;
  bool has_ycalc = false;
  bool has_background = false;
  bool has_sigma = false;
  bool sigma_is_variance = true;
  bool alloc_x = false;
  bool alloc_y = false;
  bool alloc_ycalc = false;
  bool alloc_background = false;
  bool alloc_sigma = false;
  bool alloc_status = false;
  Vec<float, 4> conv{};   // lambda1, lambda2, ratio, K-beta (TOF: Dtt1, Dtt2)
  Array1<float> x;
  Array1<float> y;
  Array1<float> sigma;
  Array1<int> status;
  Array1<float> ycalc;
  Array1<float> background;
  Array1<int> contributions;
};

// Gives the pattern its seven arrays of npts elements (npts stored first when
// given): status 1, the others 0, the content and allocation flags true.
// npts < 1: error " Attempt to allocate Diffraction_Pattern with 0-dimension ",
// no array touched.  Does not clear the error pair.
void Allocate_Diffraction_Pattern(Diffraction_Pattern& pattern, std::optional<int> npts = std::nullopt);

}  // namespace korv
