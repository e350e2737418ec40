/*
 * Asks for the thresholds of the background and peak searches and stores them in the plot
 * settings, with the smoothing count and the other choices in Dialog_State. Both dialogs follow
 * one path: seed the remembered texts at the first opening, show them, read the controls before
 * unloading, remember the texts on OK, then parse field by field. The background threshold and the
 * smoothing count are shared by both, but each dialog remembers its own texts, so a value
 * confirmed in one does not appear in the other once that has been opened.
 */
#include "curvidex_search_dialogs.h"

#include <string>
#include <vector>

#include "curvidex_texts.h"
#include "korv_gui.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// The texts of the edit items, a blank one given its default (null: none).
std::vector<std::string> read_texts(const std::vector<int>& items, const std::vector<const char*>& defaults) {
  // The two lists run in parallel, so defaults needs an entry, possibly null, for every item.
  std::vector<std::string> t(items.size());
  for (size_t k = 0; k < items.size(); ++k) {
    gui::dialog_get_string(items[k], t[k]);
    if (trimmed(t[k]).empty() && defaults[k]) t[k] = defaults[k];
  }
  return t;
}

void put_texts(const std::vector<int>& items, const std::vector<std::string>& t) {
  for (size_t k = 0; k < items.size() && k < t.size(); ++k) gui::dialog_put_string(items[k], t[k]);
}

// Noisy data overrides whatever was typed. Otherwise 0 and 10 are kept, while -1 or 11 becomes 3.
int smoothing_passes(int n, bool noisy) {
  if (noisy) return 50;
  return n < 0 || n > 10 ? 3 : n;
}

}  // namespace

float doublet_wavelength(const curvidex_params& p, int mode) {
  const Cell_State& c = p.state.cell;
  switch (mode) {
    case 2:
      return 0.0f;  // no wavelength: the X-space conversions ask for one
    case 3:
      return c.lambda_mo_ka1;
    case 4:
      return c.lambda_co_ka1;
    case 5:
      return c.lambda_fe_ka1;
    default:
      return 0.0f;
  }
}

void dialog_box_background_threshold(curvidex_params& p, Plot_Settings_Type& s) {
  Dialog_State& d = p.dialogs;
  d.dialog_accepted = 0;
  // Empty texts mark the first opening; a Cancel does not empty them again, so the seeding happens
  // once.
  if (d.background_texts.empty()) {
    d.background_texts = {field_text(s.background_threshold), field_text(3.0f)};
    d.smoothing_iterations = 3;
  }
  if (!gui::dialog_load(background_threshold_dialog_id)) return;
  const std::vector<int> items = {2, 4};
  put_texts(items, d.background_texts);
  gui::dialog_put_check_box(5, d.background_noisy);
  const int button = gui::dialog_show();
  const std::vector<std::string> t = read_texts(items, {"0.05", nullptr});
  int noisy = 0;
  gui::dialog_get_check_box(5, noisy);
  gui::dialog_unload(background_threshold_dialog_id);
  if (button != 6) return;
  // Remembered before parsing, so a text that does not read is offered again for correction.
  d.background_texts = t;
  d.background_noisy = noisy;
  // Each field stored as it reads: one that does not ends the answer.
  if (!read_field_real(t[0], s.background_threshold)) return;
  int passes = 0;
  if (!read_field_integer(t[1], passes)) return;
  d.smoothing_iterations = smoothing_passes(passes, noisy != 0);
  // Reached only when both fields read; after a failed count the new threshold is stored but the
  // flag is still 0.
  d.dialog_accepted = 1;
}

void dialog_box_peak_thresholds(curvidex_params& p, Plot_Settings_Type& s) {
  Dialog_State& d = p.dialogs;
  d.dialog_accepted = 0;
  if (d.peak_texts.empty()) {
    // The help text's section on the search, once, at the first opening.
    if (s.help_file) curvidex_ins_text(p, "4.1 Automatic peak search", "4.4 Select background ");
    d.peak_texts = {field_text(s.peak_threshold), field_text(s.shoulder_threshold), field_text(s.background_threshold),
                    field_text(3.0f)};
    // The radio group needs a choice from 1 to 5; a mode outside that range is shown as 1.
    d.peak_doublet = d.doublet_mode >= 1 && d.doublet_mode <= 5 ? d.doublet_mode : 1;
    d.smoothing_iterations = 3;
  }
  if (!gui::dialog_load(peak_thresholds_dialog_id)) return;
  const std::vector<int> items = {2, 4, 6, 13};
  put_texts(items, d.peak_texts);
  gui::dialog_put_option(7, d.peak_doublet);
  gui::dialog_put_check_box(14, d.peak_noisy);
  gui::dialog_put_check_box(15, d.peak_bragg);
  const int button = gui::dialog_show();
  // Blank thresholds become 0.02, 2 and 0.05; a blank smoothing count has no default and is passed
  // on as it is.
  const std::vector<std::string> t = read_texts(items, {"0.02", "2.", "0.05", nullptr});
  int doublet = 1, noisy = 0, bragg = 0;
  gui::dialog_get_option(7, doublet);
  gui::dialog_get_check_box(14, noisy);
  gui::dialog_get_check_box(15, bragg);
  gui::dialog_unload(peak_thresholds_dialog_id);
  if (button != 16) return;
  d.peak_texts = t;
  d.peak_doublet = doublet >= 1 && doublet <= 5 ? doublet : 1;
  d.peak_noisy = noisy, d.peak_bragg = bragg;
  // Each field stored as it reads: one that does not ends the answer, the
  // ones before it (and the doublet choice before the count) kept.
  if (!read_field_real(t[0], s.peak_threshold) || !read_field_real(t[1], s.shoulder_threshold) ||
      !read_field_real(t[2], s.background_threshold))
    return;
  d.doublet_mode = d.peak_doublet;
  const int current = current_pattern(p);
  // Mode 1 leaves the pattern's wavelength alone, and a pattern number beyond the wavelength array
  // is skipped. Mode 3, for example, writes lambda_mo_ka1.
  if (d.doublet_mode >= 2 && current <= p.store.wavelength.size())
    p.store.wavelength(current) = doublet_wavelength(p, d.doublet_mode);
  int passes = 0;
  if (!read_field_integer(t[3], passes)) return;
  d.smoothing_iterations = smoothing_passes(passes, noisy != 0);
  // Noisy data raises low thresholds after parsing: a peak threshold of 0.02 becomes 0.05, and a
  // shoulder threshold of 2 becomes 10 while 7 stays 7. The remembered texts are not raised, so
  // the next opening shows 0.02 and 2 again.
  if (noisy) {
    if (s.peak_threshold < 0.05f) s.peak_threshold = 0.05f;
    if (s.shoulder_threshold < 5.0f) s.shoulder_threshold = 10.0f;
  }
  d.show_reflection_positions = bragg;
  d.dialog_accepted = 1;
}

}  // namespace curvidex_classic
