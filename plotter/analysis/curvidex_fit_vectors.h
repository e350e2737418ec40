// The least-squares parameter vectors of the two peak fits, built from the
// job as the fit-parameter dialogs take it over on OK, and the preparation
// of the job's background and start values when a dialog opens.
#pragma once

#include <string>

namespace curvidex {

// The refusals of both dialogs: "" when the job can be shown, else the
// message ("ERROR: The background line is not yet selected!", "ERROR: No
// peak has been selected!").  Takes peak_count from Peak_Table when that
// holds peaks.
std::string Check_Fit_Job();

// Fewer than three background points: rebuilt from the range ends and the
// backgrounds under Peak_Table entries 1, 3, 5, ...; otherwise the range
// follows the first and last point.  Sets background_count.
void Prepare_Fit_Background();

// Constant wavelength: lambda_ratio and job_type from the wavelengths, the
// conditions' cycles from the job, then entries 1..9 + n + 4P with codes and
// names (R, S_L, D_L, U, V, W, Z, Eta0, X, background_j, then Bragg_Pos_k,
// Intensity_k, Shf_Gamma_k, Shf_EtaPV_k of the used peaks).
void CW_Build_Parameter_Vector();

// Time of flight: the start values after a detection (d-to-TOF 5000, sig-1
// from the mean width, widths cleared), every background flag set, alpha
// and beta below 1e-4 made 0.7 and 0.3, as the dialog opens.
void TOF_Prepare_Start_Values();
// d_to_tof below 10 made 6000, the conditions' cycles from the job, then
// entries 1..6 + n + 6P with codes and names.
void TOF_Build_Parameter_Vector();

}  // namespace curvidex
