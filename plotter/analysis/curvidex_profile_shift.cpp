/*
 * Moves, rescales and reframes the plotted profiles, working in place on the arrays of the shared
 * store. Staggering is incremental: the steps already contained in the data are remembered, and a
 * new request applies only the difference. Normalisation keeps no such memory, so each call
 * multiplies the intensities again. The dialogs collect numbers and hand them to these functions,
 * except the one for the plot limits, which touches only its caller's variables.
 */
#include "curvidex_profile_shift.h"

#include <algorithm>
#include <limits>

#include "curvidex_loader_state.h"
#include "curvidex_profile_store.h"
#include "korv_gui.h"

namespace curvidex {

// These describe the offset the stored data carry now. Whoever fills the store with unshifted
// profiles must set both to 0, or the next staggering starts from a wrong base.
float Last_Shift_X = 0.0f, Last_Shift_Y = 0.0f;

namespace {

constexpr const char* Prf_Refusal = "Profile PRF in memory. Operation not permitted";

// Starting from reversed extremes lets the first value replace both. An empty array leaves lo
// above hi, and a NaN is passed over because its comparisons are false.
void limits(const korv::Array1<float>& a, float& lo, float& hi) {
  lo = std::numeric_limits<float>::max();
  hi = -std::numeric_limits<float>::max();
  for (int i = 1; i <= a.size(); ++i) {
    lo = std::min(lo, a(i));
    hi = std::max(hi, a(i));
  }
}

}  // namespace

// With y steps of 100 and then 50, profile 3 first gains 200, then 2 * (50 - 100) = -100, which
// leaves it 100 above its original place. Repeating the same steps changes nothing.
void Shift_Profiles(float shift_x, float shift_y) {
  for (int k = 1; k <= Profile_Store.nperfiles; ++k) {
    Diffraction_Pattern& p = Profile_Store.pattern(k);
    Profile_Info_Type& info = Profile_Store.profile(k);
    // The rank of profile 1 is 0, so it stays put as the reference.
    const float m = static_cast<float>(k - 1);
    const float dx = (shift_x - Last_Shift_X) * m;
    const float dy = m * (shift_y - Last_Shift_Y);
    for (int i = 1; i <= p.x.size(); ++i) p.x(i) += dx;
    for (int i = 1; i <= p.y.size(); ++i) p.y(i) += dy;
    for (int r = 1; r <= std::min(info.n_excl, info.excl_min.size()); ++r) {
      info.excl_min(r) += dx;
      info.excl_max(r) += dx;
    }
    limits(p.x, p.x_min, p.x_max);
    limits(p.y, p.y_min, p.y_max);
  }
  // Stored only after the loop, since every profile's difference is taken against the old steps.
  Last_Shift_X = shift_x;
  Last_Shift_Y = shift_y;
}

// A valid mean is at least 1, so the negative result cannot be confused with one.
float Average_Monitor() {
  const int n = Profile_Store.nperfiles;
  if (n < 1) return -1.0f;
  float sum = 0.0f;
  for (int k = 1; k <= n; ++k) {
    const float mon = Profile_Store.pattern(k).monitor;
    // Written as a negation so that a NaN monitor is rejected too.
    if (!(mon >= 1.0f)) return -1.0f;
    sum += mon;
  }
  return std::max(1.0f, sum / static_cast<float>(n));
}

// All refusals come before the first write, so a refused call leaves the profiles as they were. An
// m below 1, or NaN, is replaced by the mean: monitors 1000, 2000 and 3000 with m = 0.5 give a
// target of 2000 and factors 2, 1 and 2/3.
std::string Normalize_Profiles(float m) {
  if (Profile_Store.PRF_Loaded) return Prf_Refusal;
  if (!Uniform_Profiles) return "Normalization impossible: non-uniform profiles";
  const float average = Average_Monitor();
  if (average < 0.0f) return "Normalization impossible: some profile has no valid monitor";
  if (!(m >= 1.0f)) m = average;
  for (int k = 1; k <= Profile_Store.nperfiles; ++k) {
    Diffraction_Pattern& p = Profile_Store.pattern(k);
    // The divisor is at least 1, as Average_Monitor has checked each monitor.
    const float f = m / p.monitor;
    for (int i = 1; i <= p.y.size(); ++i) p.y(i) *= f;
    // The uncertainties follow the intensities: a variance by f^2, a
    // standard deviation by f.  The monitor stays as read.
    const float fs = p.sigma_is_variance ? f * f : f;
    for (int i = 1; i <= p.sigma.size(); ++i) p.sigma(i) *= fs;
    limits(p.y, p.y_min, p.y_max);
  }
  return {};
}

void Shift_Profiles_Dialog(bool& status, std::string& message) {
  namespace gui = korv::gui;
  status = true;
  if (Profile_Store.PRF_Loaded) {
    message = Prf_Refusal;
    return;
  }
  if (!gui::dialog_load(Dlg_Shift_Profiles)) return;
  // Each last step goes into two fields, but only 1334 and 1335 are read back; 1336 and 1337
  // merely show it.
  gui::dialog_put_real(1334, Last_Shift_X);
  gui::dialog_put_real(1336, Last_Shift_X);
  gui::dialog_put_real(1335, Last_Shift_Y);
  gui::dialog_put_real(1337, Last_Shift_Y);
  const int b = gui::dialog_show();
  float sx = Last_Shift_X, sy = Last_Shift_Y;
  gui::dialog_get_real(1334, sx);
  gui::dialog_get_real(1335, sy);
  gui::dialog_unload(Dlg_Shift_Profiles);
  if (b != 1) {
    message = "Cancelled";
    return;
  }
  Shift_Profiles(sx, sy);
  status = false;
}

void Normalize_Profiles_Dialog(bool& status, std::string& message) {
  namespace gui = korv::gui;
  status = true;
  if (Profile_Store.PRF_Loaded) {
    message = Prf_Refusal;
    return;
  }
  // The same conditions are tested in Normalize_Profiles; testing them here spares the user a
  // dialog whose answer would be refused.
  if (!Uniform_Profiles) {
    message = "Normalization impossible: non-uniform profiles";
    return;
  }
  const float average = Average_Monitor();
  if (average < 0.0f) {
    message = "Normalization impossible: some profile has no valid monitor";
    return;
  }
  if (!gui::dialog_load(Dlg_Normalize_Profiles)) return;
  gui::dialog_put_real(1345, average);
  gui::dialog_put_real(1346, average);
  const int b = gui::dialog_show();
  float m = average;
  gui::dialog_get_real(1346, m);
  gui::dialog_unload(Dlg_Normalize_Profiles);
  if (b != 1) {
    message = "Cancelled";
    return;
  }
  // An empty text means success, hence status false.
  message = Normalize_Profiles(m);
  status = !message.empty();
}

void Focus_Plot_Dialog(float& x_min, float& x_max, float& y_min, float& y_max, bool& status, std::string& message) {
  namespace gui = korv::gui;
  status = true;
  message = "Cancelled";
  if (!gui::dialog_load(Dlg_Focus)) return;
  gui::dialog_put_real(1716, x_min);
  gui::dialog_put_real(1717, x_max);
  gui::dialog_put_real(1714, y_min);
  gui::dialog_put_real(1715, y_max);
  const int b = gui::dialog_show();
  // The order is x min, x max, y min, y max, although the y fields have the lower numbers; v and
  // fields must stay in step. Reading into v keeps the caller's limits intact until the input is
  // accepted.
  float v[4] = {x_min, x_max, y_min, y_max};
  const int fields[4] = {1716, 1717, 1714, 1715};
  for (int f = 0; f < 4; ++f) gui::dialog_get_real(fields[f], v[f]);
  gui::info_error();
  gui::dialog_unload(Dlg_Focus);
  if (b != 1) return;
  // The limits are taken as typed, in either order; a range of no width
  // would leave the plot without a scale (a division by zero).
  if (v[0] == v[1] || v[2] == v[3]) {
    message = "ERROR: a minimal value equals its maximal value";
    return;
  }
  x_min = v[0];
  x_max = v[1];
  y_min = v[2];
  y_max = v[3];
  status = false;
  message.clear();
}

}  // namespace curvidex
