// The peak tables, the detection conditions and the one peak-fitting job of
// curvidex-2006, shared by the detection, the peak-fitting input file, the
// fit-parameter dialogs and the two fitting engines.
#pragma once

#include <string>

#include "curvidex_exports.h"
#include "korv_arrays.h"
#include "korv_optimization_lsq_records.h"

namespace curvidex {

inline constexpr int Max_Fit_Peaks = 300;
inline constexpr int Max_File_Background_Points = 120;

// The marked peaks and background points are the lists the main plot draws
// and the peak and background files write (entries 1..count, by position).
using Peak_Table_Type = Peak_List_Type;
using Background_Point_Table_Type = Background_Point_List_Type;
extern Peak_Table_Type& Peak_Table;
extern Background_Point_Table_Type& Background_Point_Table;

// The conditions of the automatic detection, kept for the run of the program.
struct Detection_Settings_Type {
  float peak_threshold = 0.02f;     // relative height of a slope swing that makes a peak
  float shoulder_threshold = 2.0f;  // multiple of the slope noise that makes a shoulder
  float bkg_threshold = 0.05f;      // relative slope spread below which a point is background
  int peak_type = 1;                // 1 single peaks, 2 Cu, 3 Mo, 4 Co K-alpha doublets
  int iterations = 3;               // smoothing passes over the derivatives
};
extern Detection_Settings_Type Detection_Settings;

// One peak to fit.  After the fit preparation intensity is the peak height,
// width its full width at half maximum and (shift_alpha, shift_beta) a
// half-width marker; after a read or a dialog they hold the fit parameters
// (width the width shift).
struct Fit_Peak {
  std::string label = korv::blank_text(10);
  float position = 0.0f, intensity = 0.0f;
  bool marked = false;
  float shift_alpha = 0.0f, shift_beta = 0.0f, width = 0.0f, shift_eta = 0.0f;
  bool marker_set = false;
  int used = 1;
  // CW: position, intensity, width, eta (5, 6 stay 0); TOF: position,
  // intensity, sigma, alpha, beta, eta.
  int flags[6] = {1, 1, 1, 0, 0, 0};
};

struct Peak_Fit_Job_Type {
  std::string title = korv::blank_text(150);
  float x_init = 0.0f, x_fin = 0.0f, y_init = 0.0f, y_fin = 0.0f;
  bool low_limit_set = false, high_limit_set = false;
  int background_count = 0;
  int peak_count = 0;
  int cycles = 30;
  int inst = 0, job_type = 0, cont = 0;
  float lambda1 = 1.540599f, lambda2 = 1.540599f;
  float ka_ratio = 0.0f;
  int ka_ratio_flag = 0;
  float asymmetry[2] = {0.0f, 0.0f};
  int asymmetry_flags[2] = {0, 0};
  float lambda_ratio = 1.0f;
  float d_to_tof = 0.0f;
  // CW: U V W Z Eta0 X; TOF: alpha beta sig-2 sig-1 sig-0 eta.
  float globals[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  int global_flags[6] = {0, 0, 0, 0, 0, 0};
  korv::Array1<int> background_flags = korv::Array1<int>(Max_Marked_Points, 0);
  korv::Array1<Fit_Peak> Fit_Peaks = korv::Array1<Fit_Peak>(Max_Fit_Peaks);
  bool loaded_from_file = false, fit_done = false, fit_shown = false;
  bool plot_individual_peaks = false, save_calculated_pattern = false;
  bool create_irf = false, create_ipc = false;
  bool peaks_from_detection = false, peaks_prepared = false;
};
extern Peak_Fit_Job_Type Peak_Fit_Job;

// The least-squares conditions and parameter vector of the job, built by the
// fit-parameter dialogs and the input-file reader and fitted by the engines.
extern korv::LSQ_Conditions_Type Peak_Fit_Conditions;
extern korv::LSQ_State_Vector_Type Peak_Fit_State;

// Before a new fitting range: cycles 30, range and counts 0, every peak used
// with flags 1 1 1 0 0 0 and zero values, globals and asymmetry 0; the
// wavelengths, the ratio and its flag, background_flags, loaded_from_file
// and fit_done kept.
void Reset_Peak_Fit_Job();

// Empties both tables (the store was cleared).
void Clear_Peak_Tables();

}  // namespace curvidex
