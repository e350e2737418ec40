// layerfault refinement: the observed data, the background patterns, the
// Levenberg-Marquardt cost function, the fit itself, the average cell with
// its Bragg marks and the profile file.
#pragma once

#include <string>

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "korv_diffraction_patterns.h"

namespace layerfault {

// What the refined items touch, and so what each evaluation recomputes.
struct Refine_Kinds {
  bool refine_pos = false, refine_trans = false, refine_cell = false, refine_alpha = false, refine_num = false,
       refine_biso = false, refine_struct = false;
  bool width = false;  // layer widths: the in-plane size profile
};

// State of a refinement, one per run.
struct Fit_State {
  Refine_Kinds kinds;
  korv::Diffraction_Pattern obs_pattern;
  korv::Array1<korv::Diffraction_Pattern> streak_patterns;
  korv::Array1<int> streak_points;  // points of each observed streak as read
  korv::Array2<float> bgr_pattern;  // (point, background pattern)
  korv::Array1<int> bgr_n_refl;
  korv::Array3<int> bgr_hkl;
  korv::Array2<float> bgr_refl_pos;
  korv::Array1<float> lm_last_x = korv::Array1<float>(300, 0.0f);
  korv::Array1<float> lm_shift = korv::Array1<float>(300, 0.0f);
  korv::Array1<float> final_shift = korv::Array1<float>(300, 0.0f);  // fitted value minus the start value
  korv::Array1<float> ref_new_value = korv::Array1<float>(300, 0.0f);
  korv::Array1<float> ref_mult_copy = korv::Array1<float>(300, 0.0f);
  int n_full_evals = 0;
  int lm_iteration = -1;
  float chi2_best = 1.0e35f;
  float chi2 = 0.0f;
  float r_factor = 0.0f;
  korv::Array1<float> phase_percent = korv::Array1<float>(17, 0.0f);
  bool engine_failed = false;  // an evaluation could not compute the pattern
  std::string lm_info;
  korv::Cell_Type aver_cell_record;
  // Spline work of the interpolation, sized once per fit.
  korv::Array1<float> grid, grid_values, grid_second;
  korv::Array1<double> work;
};

extern Fit_State fit;

// Kinds of the refined items, from their slots: positions, transitions
// (alpha, vectors and Fats-Waller factors), cell, probabilities, layer count,
// Debye-Waller factors and occupancies, widths.
void classify_refined_items();

// Reads the observed pattern (or streaks), the background file and the
// background patterns.  False, with a message, when one cannot be read.
bool read_observed_data();

// The background patterns of BGRPATT: intensities at the observed points and
// their reflection lists.  False, with a message naming the file, when a
// file is missing or short.
bool READ_BGR_PATTERNS();

// Length of a file name up to its first blank (the trimmed length without one).
int WORD_LEN(const std::string& text);

// The cost function of LM_Dif.
void LM_COST(int m, int n, const korv::Array1<float>& x, korv::Array1<float>& fvec, int& iflag);

// Applies the item values and recalculates the pattern.
void RECALC_PATTERN(const korv::Array1<float>& values, bool& ok);

// broad_spectrum at the observed positions (aberrations included), by a
// natural cubic spline through the calculated grid.
void INTERPOLATE_SPECTRUM();

// Calculated profile, phase percentages, weighted residuals, chi-square and
// R-factor (percent) of the pattern.
void CALC_RESIDUALS(korv::Diffraction_Pattern& pattern, korv::Array1<float>& fvec, float& chi2, float& r_factor);

// Chebyshev background at x of a pattern spanning xa..xb.
double chebyshev_background(double x, double xa, double xb);

// The fit of a LMA run: LM_Dif, report, refined values, profile files and
// the refined input file.  run.ok takes its outcome.
void RUN_REFINEMENT();

// The average cell from the layer cell and the sum of the chosen stacking
// vectors.
void AVERAGE_CELL();

// Writes a pattern as a profile file to unit.
void WRITE_PRF_FILE(const korv::Diffraction_Pattern& pattern, int unit);

// Scaling of the profile file: the multiplier H and the decimals of the
// intensity columns for a largest intensity M; f = M H.
void prf_scaling(float M, float& H, int& decimals, float& f);

}  // namespace layerfault
