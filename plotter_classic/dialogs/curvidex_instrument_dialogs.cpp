/*
 * Asks for resolution coefficients and a 2theta range, checks them and stores them in the fit, the
 * irf_params array or the caller's range. The text dialogs follow one path: remembered texts are
 * shown, read back with defaults for blanks, converted in field order, and tested before the full
 * set is stored. Texts are remembered once OK is pressed, even if the values are then refused, so
 * the next opening shows what was typed. The diffractometer list either copies a preset or hands
 * over to the U, V, W dialog and relies on its dialog_accepted.
 */
#include "curvidex_instrument_dialogs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "korv_gui.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

struct Preset {
  const char* label;
  float u, v, w;
};
// The order is that of the list: choice k, counted from 1, takes presets[k - 1]. The own-values
// label is appended as choice 8, so a new preset shifts the numbers tested in
// dialog_box_diffractometer.
constexpr Preset presets[7] = {
    {"  conventionnal diffractometer (U=0.008; V=-0.008; W=0.009)", 0.008f, -0.008f, 0.009f},
    {"  INEL CPS120 (U=0.016; V=-0.01; W=0.008)", 0.016f, -0.01f, 0.008f},
    {"  synchrotron radiation (U=0.0; V=0.0; W=0.002)", 0.0f, 0.0f, 0.002f},
    {"  PY8 (VQN) l=2.343A (U=0.113; V=-0.208; W=0.223)", 0.113f, -0.208f, 0.223f},
    {"  PY1 (VQN) l=2.42A  (U=0.81 ; V=-0.28 ; W=0.08)", 0.81f, -0.28f, 0.08f},
    {"  PY2 (VQN) l=1.225A (U=0.306; V=-0.468; W=0.236)", 0.306f, -0.468f, 0.236f},
    {"  PX7 (KXT) l=1.59A  (U=0.086; V=-0.229; W=0.254)", 0.086f, -0.229f, 0.254f},
};
constexpr const char* own_values_label = "  other diffractometer (enter your own U,V,W values)";
constexpr const char* fwhm_refusal = " ! FWHM**2 <= 0 in the 2theta range: check U, V, W !";
constexpr const char* hg_refusal = " ! HG**2 < 0 in the 2theta range: check U, V, W !";

// The texts of the edit items after the dialog, blank ones given their
// defaults (null: left blank).
std::vector<std::string> texts_after(const std::vector<int>& items, const std::vector<const char*>& defaults) {
  std::vector<std::string> t(items.size());
  for (size_t k = 0; k < items.size(); ++k) {
    gui::dialog_get_string(items[k], t[k]);
    // A null default leaves the blank text for read_field_real to judge.
    if (trimmed(t[k]).empty() && k < defaults.size() && defaults[k]) t[k] = defaults[k];
  }
  return t;
}

// Four Caglioti-type texts that are all "0.0" (blanks after it aside) give
// W (the third) "0.05".
void all_zero_rule(std::vector<std::string>& t, size_t first) {
  // Compares text, not value: a "0" or "0.00" among the four leaves W alone. The vector must hold
  // at least first + 4 texts.
  for (size_t k = first; k < first + 4; ++k)
    if (trimmed(t[k]) != "0.0") return;
  t[first + 2] = "0.05";
}

// Reads the texts in order; the count read before the first that does not
// read (all: t.size()).
size_t read_in_order(const std::vector<std::string>& t, std::vector<float>& v) {
  v.assign(t.size(), 0.0f);
  for (size_t k = 0; k < t.size(); ++k)
    if (!read_field_real(t[k], v[k])) return k;
  return t.size();
}

// An answer whose field `read` does not read: the fields before it are
// stored in their targets, as they are read one after another.
void store_read(const std::vector<float>& v, size_t read, const std::vector<float*>& targets) {
  // A list may omit the last field's target: if that field fails, only the ones before it are
  // stored, and if it reads this function is not called.
  for (size_t k = 0; k < read && k < targets.size(); ++k) *targets[k] = v[k];
}

// Shows dialog id with the texts in its edit items; the button pressed and
// the texts after it.
int show_texts(int id, const std::vector<int>& items, const std::vector<std::string>& shown,
               const std::vector<const char*>& defaults, std::vector<std::string>& after) {
  // The order matters: texts go in before the dialog is shown and are fetched before it is
  // unloaded, whichever button was pressed.
  for (size_t k = 0; k < items.size() && k < shown.size(); ++k) gui::dialog_put_string(items[k], shown[k]);
  const int button = gui::dialog_show();
  after = texts_after(items, defaults);
  gui::dialog_unload(id);
  return button;
}

}  // namespace

// A lower bound under -179 becomes 0, not -179: -200 .. 50 gives 0 .. 50. A reversed range, or one
// narrower than 1 degree, is replaced whole: 50 .. 50.4 gives 0 .. 179.
void two_theta_range_rule(float& lo, float& hi) {
  if (lo < -179.0f) lo = 0.0f;
  if (hi > 179.0f) hi = 179.0f;
  if (lo > hi || hi - lo < 1.0f) lo = 0.0f, hi = 179.0f;
}

// Tests the squared width over the range in three parts: steps of 0.05 degrees, the minimum of the
// quadratic, and the upper end.
bool caglioti_positive(float u, float v, float w, float z, float lo, float hi, bool zero_allowed) {
  const double deg = std::numbers::pi / 360.0;  // half of 2theta, in radians
  // With t = tan(theta); for the first preset at 2theta = 90, t is 1 and the sum is 0.008 - 0.008
  // + 0.009 = 0.009 when z is 0.
  auto h2 = [&](double t2) {
    const double t = std::tan(t2 * deg);
    return u * t * t + v * t + w + z / std::cos(t2 * deg);
  };
  auto fine = [&](double h) { return zero_allowed ? h >= 0.0 : h > 0.0; };
  // Stopping at 179 degrees keeps theta clear of 90, where the tangent and 1/cos grow without
  // bound.
  const double a = std::max(lo, -179.0f), b = std::min(hi, 179.0f);
  for (double t2 = a; t2 < b; t2 += 0.05)
    if (!fine(h2(t2))) return false;
  // The lowest point of the quadratic in tan(theta), when inside.
  if (u > 0.0f) {
    // A narrow dip could fall between two steps, so the vertex t = -v / (2u) is tested by itself.
    // The first preset gives t = 0.5, or 2theta near 53.13. With u at or below 0 the quadratic has
    // no inner minimum.
    const double t2 = std::atan(-v / (2.0 * u)) / deg;
    if (t2 > a && t2 < b && !fine(h2(t2))) return false;
  }
  // The loop stops short of b, so the upper end is tested here; for an empty range it is the only
  // point tested.
  return fine(h2(b));
}

// The first opening takes its texts from irf_params, where elements 0, 1, 2 and 5 pair with fit.u,
// fit.v, fit.w and fit.z. An accepted answer goes to both places.
void dialog_box_u_v_w(curvidex_params& p, Fit_Resolution& fit) {
  Dialog_State& d = p.dialogs;
  std::array<float, 6>& r = p.arith.irf_params;
  d.dialog_accepted = 0;
  if (d.uvw_texts.empty()) d.uvw_texts = {field_text(r[0]), field_text(r[1]), field_text(r[2]), field_text(r[5])};
  if (!gui::dialog_load(uvw_dialog_id)) return;
  std::vector<std::string> t;
  const int button = show_texts(uvw_dialog_id, {4, 6, 8, 10}, d.uvw_texts, {"0.0", "0.0", "0.0", "0.0"}, t);
  // Four zeros would give a zero width and be refused; W = 0.05 makes the sum positive at every
  // angle. On Cancel the change is lost with the local texts.
  all_zero_rule(t, 0);
  if (button != 11) return;
  d.uvw_texts = t;
  std::vector<float> v;
  // If the third text does not read, fit.u and fit.v already hold the new values while irf_params
  // and dialog_accepted stay as they were.
  if (const size_t read = read_in_order(t, v); read < t.size()) {
    store_read(v, read, {&fit.u, &fit.v, &fit.w, &fit.z});
    return;
  }
  // This dialog has no range fields, so the whole 0 .. 179 is tested.
  if (!caglioti_positive(v[0], v[1], v[2], v[3], 0.0f, 179.0f)) {
    dialog_refusal(p, fwhm_refusal);
    return;
  }
  fit.u = v[0], fit.v = v[1], fit.w = v[2], fit.z = v[3];
  r[0] = v[0], r[1] = v[1], r[2] = v[2], r[5] = v[3];
  d.dialog_accepted = 1;
}

void dialog_box_diffractometer(curvidex_params& p, Fit_Resolution& fit) {
  Dialog_State& d = p.dialogs;
  if (!gui::dialog_load(diffractometer_dialog_id)) return;
  std::vector<std::string> labels;
  for (const Preset& k : presets) labels.push_back(k.label);
  labels.push_back(own_values_label);
  gui::dialog_put_items(2, labels, d.diffractometer_choice);
  const int button = gui::dialog_show();
  int k = 0;
  if (button == 14) gui::dialog_get_option(2, k);
  gui::dialog_unload(diffractometer_dialog_id);
  // Cleared before the checks, so that 0 means no choice was completed, whatever an earlier call
  // left.
  d.chosen_diffractometer = 0;
  if (button != 14 || k < 1 || k > 8) return;
  // The line is remembered for the next opening even if the U, V, W dialog that may follow is
  // cancelled.
  d.diffractometer_choice = k;
  int choice = k;
  if (k <= 7) {
    fit.u = presets[k - 1].u, fit.v = presets[k - 1].v, fit.w = presets[k - 1].w;
  } else {
    dialog_box_u_v_w(p, fit);
    // The nested dialog reports through dialog_accepted, and a Cancel or refusal there turns the
    // choice into 0, which skips the log.
    choice = d.dialog_accepted == 1 ? 8 : 0;
  }
  d.chosen_diffractometer = choice;
  if (choice == 0) return;
  dialog_log(p, trimmed(std::string(" => diffractometer: ") + labels[size_t(k - 1)]));
  dialog_log(p, "    => instrumental resolution parameters:");
  const std::string pad(17, ' ');
  dialog_log(p, pad + "U:" + fixed_real(fit.u, 10, 5));
  dialog_log(p, pad + "V:" + fixed_real(fit.v, 10, 5));
  dialog_log(p, pad + "W:" + fixed_real(fit.w, 10, 5));
}

void dialog_box_caglioti_params(curvidex_params& p, Fit_Resolution& fit, float& two_theta_min, float& two_theta_max) {
  Dialog_State& d = p.dialogs;
  std::array<float, 6>& r = p.arith.irf_params;
  d.dialog_accepted = 0;
  // Only the first opening looks at the current values: the fit's own range and coefficients when
  // all are refined, otherwise irf_params and the caller's range.
  if (d.caglioti_texts.empty()) {
    if (fit.all_refined)
      d.caglioti_texts = {field_text(fit.u), field_text(fit.v), field_text(fit.w), field_text(fit.z),
                          field_text(fit.two_theta_min), field_text(fit.two_theta_max)};
    else
      d.caglioti_texts = {field_text(r[0]), field_text(r[1]), field_text(r[2]), field_text(r[5]),
                          field_text(two_theta_min), field_text(two_theta_max)};
  }
  if (!gui::dialog_load(caglioti_dialog_id)) return;
  std::vector<std::string> t;
  const int button =
      show_texts(caglioti_dialog_id, {4, 6, 8, 10, 12, 14}, d.caglioti_texts, {"0.0", "0.0", "0.0", "0.0", "0.0", "179."}, t);
  all_zero_rule(t, 0);
  if (button != 15) return;
  d.caglioti_texts = t;
  std::vector<float> v;
  if (const size_t read = read_in_order(t, v); read < t.size()) {
    store_read(v, read, {&fit.u, &fit.v, &fit.w, &fit.z, &two_theta_min});
    // With four or more fields read, the coefficients are complete and irf_params follows the fit;
    // a bad fifth or sixth text spoils just the range.
    if (read >= 4) r[0] = v[0], r[1] = v[1], r[2] = v[2], r[5] = v[3];
    return;
  }
  // The range is put right first because the positivity test runs over it, and v[4] and v[5] are
  // changed in place.
  two_theta_range_rule(v[4], v[5]);
  if (!caglioti_positive(v[0], v[1], v[2], v[3], v[4], v[5])) {
    dialog_refusal(p, fwhm_refusal);
    return;
  }
  fit.u = v[0], fit.v = v[1], fit.w = v[2], fit.z = v[3];
  r[0] = v[0], r[1] = v[1], r[2] = v[2], r[5] = v[3];
  two_theta_min = v[4], two_theta_max = v[5];
  d.dialog_accepted = 1;
}

// Edits the six irf_params in array order, then the range. Type -1 selects the pseudo-Voigt
// wording and the stricter test; other types share the HG and HL wording.
void dialog_box_irf_hg_hl(curvidex_params& p, float& two_theta_min, float& two_theta_max, int type) {
  Dialog_State& d = p.dialogs;
  std::array<float, 6>& r = p.arith.irf_params;
  d.dialog_accepted = 0;
  if (d.irf_texts.empty()) {
    for (float x : r) d.irf_texts.push_back(field_text(x));
    d.irf_texts.push_back(field_text(two_theta_min));
    d.irf_texts.push_back(field_text(two_theta_max));
  }
  if (!gui::dialog_load(irf_dialog_id)) return;
  // The labels of the type asked now.
  const bool voigt = type == -1;
  // Written at each opening because one dialog and one set of remembered texts serve both
  // wordings.
  gui::dialog_put_string(2, voigt ? "  FWHM** = U.tan**2(theta) + V.tan(theta) + W"
                                  : "  HG**2 = U.tan**2(theta) + V.tan(theta) + W");
  gui::dialog_put_string(3, voigt ? "  ETA    = Eta0 + X.2theta + Y.2theta**" : "  HL    = X.tan(theta) + Y/cos(theta) + Z");
  gui::dialog_put_string(10, voigt ? "Eta0:" : "X:");
  gui::dialog_put_string(12, voigt ? "X:" : "Y:");
  gui::dialog_put_string(14, voigt ? "Y:" : "Z:");
  std::vector<std::string> t;
  const int button = show_texts(irf_dialog_id, {5, 7, 9, 11, 13, 15, 17, 19}, d.irf_texts,
                                {"0.0", "0.0", "0.0", "0.0", nullptr, nullptr, "0.0", "179."}, t);
  all_zero_rule(t, 0);
  if (button != 20) return;
  d.irf_texts = t;
  std::vector<float> v;
  if (const size_t read = read_in_order(t, v); read < t.size()) {
    // No fit is involved here: the values read go straight into irf_params, and the lower bound is
    // reached only if the eighth text alone fails.
    store_read(v, read, {&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &two_theta_min});
    return;
  }
  two_theta_range_rule(v[6], v[7]);
  // HG = 0 is a Lorentzian resolution; only the pseudo-Voigt FWHM must not vanish.
  if (!caglioti_positive(v[0], v[1], v[2], 0.0f, v[6], v[7], !voigt)) {
    dialog_refusal(p, voigt ? fwhm_refusal : hg_refusal);
    return;
  }
  for (size_t k = 0; k < 6; ++k) r[k] = v[k];
  two_theta_min = v[6], two_theta_max = v[7];
  d.dialog_accepted = 1;
}

// Handles the range alone, with no coefficients to test, so two readable numbers are always
// accepted once two_theta_range_rule has adjusted them.
void dialog_box_irf_ireso_4(curvidex_params& p, float& two_theta_min, float& two_theta_max) {
  Dialog_State& d = p.dialogs;
  d.dialog_accepted = 0;
  if (d.ireso_texts.empty()) d.ireso_texts = {field_text(two_theta_min), field_text(two_theta_max)};
  if (!gui::dialog_load(ireso4_dialog_id)) return;
  std::vector<std::string> t;
  const int button = show_texts(ireso4_dialog_id, {3, 5}, d.ireso_texts, {"0.0", "179."}, t);
  if (button != 6) return;
  d.ireso_texts = t;
  std::vector<float> v;
  if (const size_t read = read_in_order(t, v); read < t.size()) {
    // Reached with one value at most: a bad upper bound still lets the lower one through, without
    // the range rule applied.
    store_read(v, read, {&two_theta_min});
    return;
  }
  two_theta_range_rule(v[0], v[1]);
  two_theta_min = v[0], two_theta_max = v[1];
  d.dialog_accepted = 1;
}

}  // namespace curvidex_classic
