// What the constant-wavelength parameter dialog does with its entries on
// OK: the edit texts read into the fit state, the refinement boxes into the
// codes, the peaks whose keep box is cleared (or that lie outside the
// range) taken out of the list with their codes, the output choice and the
// wavelength mode.  The dialog itself is the kit's.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "curvidex_cw_model.h"
#include "curvidex_params.h"
#include "korv_gui_records.h"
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
  std::string refusal;       // why bad_edit, read as a number, was refused ("": no number)
  int ncyc = 0;
  bool create_irf = false, create_ipc = false;
  std::vector<std::string> messages;
};

// Applies the entries; nothing after the first unreadable edit is applied.
CW_Dialog_Outcome cwl_dialog_ok(CW_Fit_Context& f, const CW_Dialog_Entries& e, bool irf_loaded);

// The adjustments at every exit: Eta0 at least 0.0002, the asymmetry flags.
void cwl_dialog_exit(CW_Fit_Context& f);

// What the dialog needs to know when it opens: whether a fit result is
// shown, the resolution loaded (its IRESO, 0 when none), the output asked
// last, and the program's wavelengths and K-alpha2/K-alpha1 ratio.
struct CW_Dialog_Setting {
  bool fit_result_shown = false, irf_loaded = false, create_irf = false, create_ipc = false;
  int IRESO = 0;
  float lambda1 = 0.0f, lambda2 = 0.0f, ratio = 0.0f;
};

// The adjustments before the dialog opens (two background points; U, V
// cleared without a resolution, Z and X fixed, X cleared unless IRESO is
// -1; Eta0 at least 1e-4; 30 cycles when none; the ratio from the program
// when below 1e-6), then what its boxes show: the texts of the values,
// the codes, with the ticks a first fit after the mouse entry gets.
CW_Dialog_Entries cwl_dialog_open(CW_Fit_Context& f, const CW_Dialog_Setting& s);

// The dialog's controls at their places (dialog units): the edits from
// cw_dialog_edit_id on in creation order, the refine boxes from
// cw_dialog_box_id, the keep boxes from peak_keep_box, the output
// choice cw_dialog_output_id; the buttons OK 1, Cancel 2, "Load IRF file"
// 3 and "Add peak(s)" 4.
inline constexpr int cw_dialog_id = 5680, cw_dialog_edit_id = 1001, cw_dialog_box_id = 2001, peak_keep_box = 3001,
                     cw_dialog_output_id = 4001, cw_dialog_load_irf = 3, cw_dialog_add_peaks = 4;
korv::gui::DialogRecord cwl_dialog_record(const CW_Dialog_Entries& e, int npeaks);

// The entries as the loaded dialog holds them now.
CW_Dialog_Entries cwl_dialog_entries(int npeaks);

// The time-of-flight dialog at opening: two background points, 30 cycles
// when none, the presets of the resolution (tof_dialog_presets), then the
// texts and codes shown, the backgrounds and each peak's position and
// intensity ticked before a first fit.
CW_Dialog_Entries tof_dialog_open(TOF_Fit_Context& f, const IRF_Resolution& irf, bool fit_result_shown);

// Its controls at their places, numbered as those of the
// constant-wavelength dialog (no output choice).
inline constexpr int tof_dialog_id = 5681;
korv::gui::DialogRecord tof_dialog_record(const CW_Dialog_Entries& e, int npeaks);
CW_Dialog_Entries tof_dialog_entries(int npeaks);

// The time-of-flight dialog: the presets at opening (the exponentials and
// the mixing of the resolution at the middle of the range) and the entries
// on OK: edits 1-11 (Xmin, Xmax, d to TOF, the two backgrounds, alpha, beta,
// Sig-2, Sig-1, Sig-0, eta), six per peak, the cycles; boxes 1-8 then six
// per peak; the keep boxes.
void tof_dialog_presets(TOF_Fit_Context& f, const IRF_Resolution& irf);

// What a resolution file just read gives the constant-wavelength model
// (types other than the width tables 4 and 8 and 0): from a 2theta file the
// ASYM values as S_L and D_L, and from its U V W X Y Z line U, V, W (with
// IRESO -1 also X and Y as Eta0 and X-PV) and a zero FWHM shift for every
// peak; then, when the file was read through (read_through), the
// refinement codes of the nine global parameters cleared.
void cwl_take_irf(CW_Fit_Context& f, const IRF_Resolution& r, const std::array<float, 6>& params, int ireso,
                  bool tof_data, bool read_through = true);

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
