// What the constant-wavelength parameter dialog does with its entries on
// OK: the edit texts read into the fit state, the refinement boxes into the
// codes, the peaks whose keep box is cleared (or that lie outside the
// range) taken out of the list with their codes, the output choice and the
// wavelength mode.  The dialog itself is the kit's.
#pragma once

#include <string>
#include <vector>

#include "curvidex_cw_model.h"
#include "curvidex_params.h"
#include "curvidex_resolution.h"
#include "curvidex_tof_model.h"

namespace curvidex_classic {

// The entries in the dialog's creation order: edits 1-15 (Xmin, Xmax,
// lambda1, lambda2, ratio, left and right background, S_L, D_L, U, V, W, Z,
// Eta0, X), four per peak, then the cycles; boxes 1-11 (ratio, the two
// backgrounds, S_L, D_L, U, V, W, Z, Eta0, X) then four per peak; one keep
// box per peak; the output choice 0 none, 1 ".IRF", 2 ".IPC".
struct CW_Dialog_Entries {
  std::vector<std::string> edits;
  std::vector<bool> boxes, keep;
  int output = 0;
};

struct CW_Dialog_Outcome {
  bool read = false;         // every edit was read
  int bad_edit = 0;          // the first edit that did not read (1-based)
  int ncyc = 0;
  bool create_irf = false, create_ipc = false;
  std::vector<std::string> messages;
};

// Applies the entries; nothing after the first unreadable edit is applied.
CW_Dialog_Outcome cwl_dialog_ok(CW_Fit_Context& f, const CW_Dialog_Entries& e, bool irf_loaded);

// The adjustments at every exit: Eta0 at least 0.0002, the asymmetry flags.
void cwl_dialog_exit(CW_Fit_Context& f);

// The time-of-flight dialog: the presets at opening (the exponentials and
// the mixing of the resolution at the middle of the range) and the entries
// on OK: edits 1-11 (Xmin, Xmax, d to TOF, the two backgrounds, alpha, beta,
// Sig-2, Sig-1, Sig-0, eta), six per peak, the cycles; boxes 1-8 then six
// per peak; the keep boxes.
void tof_dialog_presets(TOF_Fit_Context& f, const IRF_Resolution& irf);

struct TOF_Dialog_Outcome {
  bool read = false;
  bool ask_again = false;  // no d-to-TOF constant: the dialog comes back
  int bad_edit = 0;
  int ncyc = 0;
  std::vector<std::string> messages;
};

// p1: the current pattern's constant, set with Dtt1 (kept when none is given).
TOF_Dialog_Outcome tof_dialog_ok(TOF_Fit_Context& f, const CW_Dialog_Entries& e, float& p1);

}  // namespace curvidex_classic
