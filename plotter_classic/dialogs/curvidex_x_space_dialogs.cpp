/*
 * Asks for the X variable, wavelength, conversion constant and X space of the patterns, and stores
 * the answers in the shared curvidex_params. Each dialog is loaded, preset from the current state,
 * shown, read while still loaded, then unloaded; any button but OK leaves the stored values alone.
 * The wavelength and constant dialogs are also handed to transf_x_space as callbacks, so a
 * conversion can ask for a value it lacks. They report through flags in p, which they clear on
 * entry, and not through a return value.
 */
#include "curvidex_x_space_dialogs.h"

#include <string>

#include "curvidex_cif_profiles.h"
#include "curvidex_macros.h"
#include "korv_gui.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// The field's text, or "" after Cancel; the button that ended the dialog.
int run_field_dialog(int id, int field, int ok, std::string& text) {
  // After any button but ok, text keeps what the caller passed in, so callers must test the
  // returned button and not the text. The field is read before the unload.
  const int button = gui::dialog_show();
  if (button == ok) gui::dialog_get_string(field, text);
  gui::dialog_unload(id);
  return button;
}

// True for an empty string too, as find_first_not_of then finds nothing.
bool blank(const std::string& t) { return t.find_first_not_of(' ') == std::string::npos; }

// Checks neither i nor w: the caller must have done both.
void take_wavelength(curvidex_params& p, int i, float w) {
  p.store.wavelength(i) = w;
  p.readers.default_lambda1 = p.readers.default_lambda2 = w;
  p.arith.wavelength_ok = true;
}


}  // namespace

// Any k outside 2 to 5 falls to the primary variable, where tof_data is tested before energy_data
// and 2theta is the answer when neither is set. x_space_legend chooses in the same order, so
// keyword and legend agree.
const char* x_space_word(const curvidex_params& p, int k) {
  switch (k) {
    case 2:
      return "q";
    case 3:
      return "d";
    case 4:
      return "stl";
    case 5:
      return "1sd";
    default:
      return p.state.x.tof_data ? "tof" : p.state.x.energy_data ? "energy" : "2theta";
  }
}

// Returns a reference into p's legends, so it must not outlive p.
const std::string& x_space_legend(const curvidex_params& p, int k) {
  const Legend_Texts& l = p.state.legends;
  switch (k) {
    case 2:
      return l.legend_q;
    case 3:
      return l.legend_d;
    case 4:
      return l.legend_stl;
    case 5:
      return l.legend_1sd;
    default:
      return p.state.x.tof_data ? l.legend_tof : p.state.x.energy_data ? l.legend_energy : l.legend_2theta;
  }
}

void dialog_box_x_space(curvidex_params& p) {
  Dialog_State& d = p.dialogs;
  if (!gui::dialog_load(x_space_dialog_id)) return;
  gui::dialog_put_option(1, d.x_space_choice >= 1 && d.x_space_choice <= 3 ? d.x_space_choice : 1);
  const int button = gui::dialog_show();
  int k = 0;
  if (button == 5) gui::dialog_get_option(1, k);
  gui::dialog_unload(x_space_dialog_id);
  if (button != 5 || k < 1 || k > 3) return;
  d.x_space_choice = k;
  X_Space_State& x = p.state.x;
  // Sets exactly one of the three flags, and must come before the legend, which is chosen from
  // them: k = 2 sets tof_data and so picks legend_tof.
  x.two_theta_data = k == 1, x.tof_data = k == 2, x.energy_data = k == 3;
  p.state.legends.x_legend = x_space_legend(p, 1);
}

void select_longueurdonde(curvidex_params& p, int i) {
  Dialog_State& d = p.dialogs;
  // Cleared before the first return, so every early exit reads as "not taken".
  d.dialog_accepted = 0;
  p.arith.wavelength_ok = false;
  if (i < 1 || i > p.store.wavelength.size()) return;
  // A refinement profile in sin(theta)/lambda is named by its file.
  const bool profile = p.state.kind.prf_file && p.arith.single_crystal_profile;
  const bool added = i != first_drawn_pattern(p) && p.state.x.wavelength_change_mode;
  if (!load_dialog_titled(wavelength_dialog_id,
                         added ? " Enter new wavelength (\xC3\x85):" : " Enter wavelength (\xC3\x85):"))
    return;
  gui::dialog_put_string(1, profile ? trimmed(p.state.files.rietveld_file_name) : pattern_label(p, i));
  std::string text = field_text(p.store.wavelength(i));
  gui::dialog_put_string(2, text);
  if (run_field_dialog(wavelength_dialog_id, 2, 3, text) != 3 || blank(text)) return;
  float w = 0.0f;
  if (!read_field_real(text, w)) return;
  // Written as a negated comparison so that a NaN is refused as well. A typed 0.1 is not above the
  // limit and is refused; 0.1001 is taken.
  if (!(w > 0.1f)) return;  // 0.1 A or less is not taken
  take_wavelength(p, i, w);
  d.dialog_accepted = 1;
}

void coefficient_passage(curvidex_params& p, int i) {
  p.arith.p1_ok = false;
  if (i < 1 || i > p.store.p1.size()) return;
  if (!load_dialog_titled(p1_dialog_id, p.state.x.tof_data ? "Enter p1 coefficient: t.o.f. = p1 . d(\xC3\x85):"
                                                          : "Enter p1 coefficient: energy (KeV) = p1 / d(\xC3\x85):"))
    return;
  gui::dialog_put_string(1, pattern_label(p, i));
  std::string text = field_text(p.store.p1(i));
  gui::dialog_put_string(2, text);
  if (run_field_dialog(p1_dialog_id, 2, 3, text) != 3 || blank(text)) return;
  float v = 0.0f;
  if (!read_field_real(text, v)) return;
  p.store.p1(i) = v;
  // The value is stored whatever its size, and p1_ok alone tells whether it is usable: 5.0E-7 is
  // stored but leaves p1_ok false, 10000 sets it. dialog_accepted is not touched here.
  p.arith.p1_ok = v > p.state.x.eps;
}

void dialog_box_modify_x_space(curvidex_params& p) {
  Dialog_State& d = p.dialogs;
  d.dialog_accepted = 0;
  if (!gui::dialog_load(modify_x_space_dialog_id)) return;
  X_Space_State& x = p.state.x;
  gui::dialog_put_option(2, x.x_space >= 1 && x.x_space <= 5 ? x.x_space : 1);
  const int button = gui::dialog_show();
  int k = 0;
  if (button == 7) gui::dialog_get_option(2, k);
  gui::dialog_unload(modify_x_space_dialog_id);
  if (button != 7 || k < 1 || k > 5) return;
  d.dialog_accepted = 1;
  x.x_space = k;
  p.state.legends.x_legend = x_space_legend(p, k);
  p.readers.x_legend_user = true;
  // The X values are the user's own now: opening a pattern converts none.
  x.x_space_modified = true;
}

Conversion_Dialogs x_space_conversion_dialogs() {
  Conversion_Dialogs c;
  c.select_longueurdonde = select_longueurdonde;
  c.coefficient_passage = coefficient_passage;
  // A powder CIF's time-of-flight pattern changes to d and back by its own
  // d column.
  c.passage_tof_d_cif = passage_tof_d_cif;
  c.passage_d_tof_cif = passage_d_tof_cif;
  return c;
}

namespace {

void change_x_space(curvidex_params& p, const Dialog_Hooks& h, bool single_pattern) {
  Dialog_State& d = p.dialogs;
  const int first = first_drawn_pattern(p);
  // With no drawn pattern there is no wavelength to show, so the single form falls back to the
  // plain dialog, whose OK is 13 instead of 15.
  const bool single = single_pattern && first >= 1;
  const int id = single ? x1_x2_single_dialog_id : x1_x2_dialog_id;
  const int ok = single ? 15 : 13;
  if (!gui::dialog_load(id)) return;
  const int space = p.state.x.x_space >= 1 && p.state.x.x_space <= 5 ? p.state.x.x_space : 1;
  gui::dialog_put_option(2, space);
  // Proposes the next space as the final one: 2 gives 3, while 4 and 5 go back to 1.
  gui::dialog_put_option(8, space <= 3 ? space + 1 : 1);
  std::string text;
  if (single) gui::dialog_put_string(14, field_text(p.store.wavelength(first)));
  const int button = gui::dialog_show();
  int x1 = 0, x2 = 0;
  if (button == ok) {
    gui::dialog_get_option(2, x1);
    gui::dialog_get_option(8, x2);
    if (single) gui::dialog_get_string(14, text);
  }
  gui::dialog_unload(id);
  if (button != ok) return;
  if (x1 >= 1 && x1 <= 5) d.x1_choice = x1;
  if (x2 >= 1 && x2 <= 5) d.x2_choice = x2;
  // A choice is 0 until an OK has set it; one out of range above keeps the earlier choice.
  if (d.x1_choice == 0 || d.x2_choice == 0) return;
  if (single) {
    float w = 0.0f;
    // An unreadable wavelength stops the conversion and the redraw, but the two choices above are
    // already stored.
    if (!read_field_real(text, w)) return;
    // Above 0.05 A the common wavelength; else the conversion uses the
    // pattern's former one.
    if (w > 0.05f) {
      p.store.wavelength(first) = w;
      p.arith.wavelength_ok = true;
    }
  }
  // The plot's declared X space is left as it was: Modify X space declares it.
  if (d.x1_choice == d.x2_choice)
    p.state.legends.x_legend = x_space_legend(p, d.x1_choice);
  else
    transf_x_space(p, x_space_word(p, d.x1_choice), x_space_word(p, d.x2_choice), x_space_conversion_dialogs());
  // Runs after both branches, since a change of legend alone also alters the plot; the hook may be
  // unset.
  if (h.redraw) h.redraw(p);
}

}  // namespace

void change_x_space_from_x1_to_x2(curvidex_params& p, const Dialog_Hooks& h) { change_x_space(p, h, false); }

void change_x_space_from_x1_to_x2_single_pat(curvidex_params& p, const Dialog_Hooks& h) { change_x_space(p, h, true); }

}  // namespace curvidex_classic
