/*
 * Holds the module's process-wide error pair and sizes a pattern's arrays. A refused count goes
 * through set_diffpatt_error, while a successful allocation leaves the pair as it was, so callers
 * clear it first with Init_Err_DiffPatt.
 */
#include "korv_diffraction_patterns_records.h"

namespace korv {

bool DiffPatt_Error_Flag = false;
std::string DiffPatt_Error_Message = blank_text(150);

void Init_Err_DiffPatt() { clear_error(DiffPatt_Error_Flag, DiffPatt_Error_Message); }

void set_diffpatt_error(std::string_view text) {
  if (DiffPatt_Error_Message.size() != 150) DiffPatt_Error_Message = blank_text(150);
  set_error(DiffPatt_Error_Flag, DiffPatt_Error_Message, text);
}

void Allocate_Diffraction_Pattern(Diffraction_Pattern& pattern, std::optional<int> npts) {
  // The count is stored before it is checked: after a refused 0 or -3, npts holds that value while
  // the arrays keep their earlier size.
  if (npts) pattern.npts = *npts;
  const int n = pattern.npts;
  if (n < 1) {
    set_diffpatt_error(" Attempt to allocate Diffraction_Pattern with 0-dimension ");
    return;
  }
  pattern.y.resize(n, 0.0f);
  pattern.has_y = pattern.alloc_y = true;
  pattern.ycalc.resize(n, 0.0f);
  pattern.has_ycalc = pattern.alloc_ycalc = true;
  pattern.background.resize(n, 0.0f);
  pattern.has_background = pattern.alloc_background = true;
  pattern.x.resize(n, 0.0f);
  pattern.alloc_x = true;
  pattern.sigma.resize(n, 0.0f);
  pattern.has_sigma = pattern.alloc_sigma = true;
  pattern.status.resize(n, 1);
  pattern.alloc_status = true;
  pattern.contributions.resize(n, 0);
}

}  // namespace korv
