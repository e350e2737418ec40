// The instrument and resolution dialogs of the peak fits and of the FWHM
// and resolution curves: a diffractometer preset or own U, V, W, Z of the
// modified Caglioti law, the Caglioti parameters with a 2theta range, the
// parameters of the resolution function (Gaussian and Lorentzian widths, or
// pseudo-Voigt width and mixing) and the 2theta range alone.  Dialogs 5570
// to 5574 of the program's resource file, built at their first opening.
// The resolution kept by the program is arith.irf_params (U V W X Y Z).
#pragma once

#include "curvidex_dialog_fields.h"

namespace curvidex_classic {

inline constexpr int diffractometer_dialog_id = 5570, uvw_dialog_id = 5571, caglioti_dialog_id = 5572,
                     irf_dialog_id = 5573, ireso4_dialog_id = 5574;

// The fit model's instrumental widths as a fit hands them over: U, V, W,
// Z, whether all four are refined, and the 2theta range of the last fit.
struct Fit_Resolution {
  float u = 0.0f, v = 0.0f, w = 0.0f, z = 0.0f;
  bool all_refined = false;
  float two_theta_min = 0.0f, two_theta_max = 0.0f;
};

// Seven presets or own values; chosen_diffractometer (0 on Cancel).
void dialog_box_diffractometer(curvidex_params& p, Fit_Resolution& fit);
// Own U, V, W, Z (also kept as the program's resolution); dialog_accepted.
void dialog_box_u_v_w(curvidex_params& p, Fit_Resolution& fit);
// U, V, W, Z and a 2theta range; dialog_accepted.
void dialog_box_caglioti_params(curvidex_params& p, Fit_Resolution& fit, float& two_theta_min, float& two_theta_max);
// The six resolution parameters for type 1 (HG, HL) or -1 (FWHM, ETA) and a
// 2theta range; dialog_accepted.
void dialog_box_irf_hg_hl(curvidex_params& p, float& two_theta_min, float& two_theta_max, int type);
// The 2theta range alone; dialog_accepted.
void dialog_box_irf_ireso_4(curvidex_params& p, float& two_theta_min, float& two_theta_max);

// The range rule: a minimum below -179 becomes 0, a maximum above 179
// becomes 179, a reversed or narrower than 1 degree range 0 .. 179.
void two_theta_range_rule(float& lo, float& hi);

// Whether U tan^2 + V tan + W + Z / cos (theta) stays positive (with
// zero_allowed: not negative) over the 2theta range (degrees).
bool caglioti_positive(float u, float v, float w, float z, float lo, float hi, bool zero_allowed = false);

}  // namespace curvidex_classic
