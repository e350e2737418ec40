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

}  // namespace curvidex_classic
