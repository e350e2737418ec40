/*
 * Edits refine::Job.Options through two dialogs, the general one and the annealing one that it
 * opens from its own message loop. Each dialog is loaded, filled from the options, recorded in a
 * Shown_Fields snapshot and then shown, and its loop handles messages until OK, Cancel or a close
 * request. On OK the snapshot decides for several fields whether the model is written, so values
 * the controls can't show exactly survive. The annealing dialog stores on its own OK, and a later
 * Cancel of the general dialog doesn't undo that.
 */
#include "quillbox_general.h"

#include <algorithm>
#include <map>
#include <string>

#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_text.h"
#include "quillbox_run.h"
#include "refine_job_model.h"

namespace quillbox {

namespace {

namespace gui = korv::gui;

constexpr int general_dialog = 103;
constexpr int annealing_dialog = 146;
constexpr int title_field = 1023, kind_group = 1001, annealing_button = 1040, optimise_box = 1038;
constexpr int max_switches = 12;  // real/imaginary flags the model holds

const char* const percentage_label = "Percentage of accepted configurations for convergence:";
const char* const step_label = "Lowest admissible average step for convergence:";

// Cry by radio entry (1 .. 3), and the entry of a code (0: none).
constexpr int kind_codes[] = {0, 1, 3};
// Searches the table, so Cry 3 gives entry 3, while Cry 2 gives 0 and the caller then selects no
// button.
int kind_entry(int cry) {
  for (int i = 0; i < 3; ++i)
    if (kind_codes[i] == cry) return i + 1;
  return 0;
}
// NAlgor by entry of list 1220.
constexpr int algorithm_codes[] = {2, 0, 1};
// The inverse of algorithm_codes[entry - 1]: NAlgor 2 is entry 1, 0 is entry 2 and 1 is entry 3.
int algorithm_entry(int nalgor) {
  for (int i = 0; i < 3; ++i)
    if (algorithm_codes[i] == nalgor) return i + 1;
  return 0;
}

// The fields as shown (text, selected entry, check mark), to tell the ones
// the user changed.
struct Shown_Fields {
  struct Value {
    std::string text;
    int option = 0, check = 0;
    // Text is compared as characters: 8.0 typed over 8.000 counts as a change, the same text typed
    // again does not.
    bool operator==(const Value&) const = default;
  };
  std::map<int, Value> shown;
  // Reads a control in all three ways, so one snapshot type serves text, list and check fields
  // without knowing their kind.
  static Value now(int control) {
    Value v;
    gui::dialog_get_string(control, v.text);
    gui::dialog_get_option(control, v.option);
    gui::dialog_get_check_box(control, v.check);
    gui::info_error();  // a kind without options or marks
    return v;
  }
  void keep(int control) { shown[control] = now(control); }
  // A control that was never kept counts as changed. The test reads the field again through now(),
  // which also clears the pending error state.
  bool changed(int control) const {
    const auto it = shown.find(control);
    return it == shown.end() || !(it->second == now(control));
  }
};

// The title without its "COMM " keyword.
std::string shown_title(const std::string& title) {
  std::string t(korv::trimmed(title));
  // The length test comes first because substr(5) on a bare "COMM" of four characters would throw.
  if (t.rfind("COMM", 0) == 0) t = t.size() > 5 ? t.substr(5) : std::string();
  return t;
}

void annealing_label(int entry) { gui::dialog_put_string(1009, entry == 1 ? percentage_label : step_label); }

// Ticks come from the stored options, not from the grid, so a refill drops ticks that OK has not
// stored yet.
void fill_switch_grid(int n) {
  const refine::Run_Options_Type& o = refine::Job.Options;
  gui::grid_rows(1231, n);
  for (int k = 1; k <= n; ++k) {
    gui::grid_row_label(1231, k, "Coefficient #" + std::to_string(k));
    gui::grid_put_cell_check(1231, 1, k, k <= max_switches && o.Real_Imag_Switch(k) != 0 ? 1 : 0);
  }
}

// Stores dialog 146; false (nothing stored) when a field holds no number.
// The spinners and boxes are stored as they read; a real shown rounded and a
// code that its list has no entry for keep their value while left alone.
bool store_annealing(const Shown_Fields& shown, int shown_seed) {
  // All edits go to a copy that is assigned back in one step at the end, so the model never holds
  // half of the dialog.
  refine::Run_Options_Type o = refine::Job.Options;
  // which fields changed, before any read (the test clears the error state)
  std::map<int, bool> changed;
  for (const auto& [control, value] : shown.shown) changed[control] = shown.changed(control);
  // a field that holds no number keeps its value (the kit leaves it)
  gui::info_error();
  auto read_ok = [&] { gui::info_error(); };
  int entry = 0;
  gui::dialog_get_option(1220, entry);
  // The range test guards the table index. With a code outside the table and the list untouched,
  // NAlgor stays as it is.
  if (entry >= 1 && entry <= 3 && (changed[1220] || algorithm_entry(o.NAlgor) > 0))
    o.NAlgor = algorithm_codes[entry - 1];
  gui::dialog_get_option(1223, entry);
  if (changed[1223] || o.InitConf == 0 || o.InitConf == 1)
    o.InitConf = entry == 1 ? 1 : (entry == 2 ? 0 : o.InitConf);
  int swap_on = 0;
  gui::dialog_get_check_box(1228, swap_on);
  // Starting from the stored value keeps it if the field holds no number. With ISwap 4, typing 7
  // stores 7, and unticking the box stores 0.
  int swap = o.ISwap;
  if (swap_on) {
    gui::dialog_get_integer(1229, swap);
    read_ok();
  }
  o.ISwap = swap_on ? swap : 0;
  // There is no test for a change here: a model value outside the spinner's range is replaced by
  // what the spinner shows, as when Nsolu 0 appears as 5 and 5 is stored.
  auto integer = [&](int control, int& item) {
    gui::dialog_get_integer(control, item);
    read_ok();
  };
  auto real = [&](int control, float& item) {
    // Reals are shown with three decimals, so storing an untouched 0.12345 would turn it into
    // 0.123.
    if (!changed[control]) return;
    gui::dialog_get_real(control, item);
    read_ok();
  };
  integer(1218, o.Num_Ref);
  {
    int s = 0;
    gui::dialog_get_check_box(1219, s);
    // a switch the model set to another nonzero value stays on as it is
    if ((s != 0) != (o.Nscalef != 0)) o.Nscalef = s;
  }
  integer(1217, o.Nsolu);
  real(1221, o.T_ini);
  real(1285, o.Anneal);
  integer(1224, o.NumTemps);
  integer(1226, o.NCyclM);
  real(1225, o.Accept);
  integer(1227, o.NumThCyc);
  if (changed[1029]) {
    // Beginning at shown_seed means text that is no number compares equal below and leaves all
    // eight seeds alone. A new number, or 0 for a blank field, goes into all eight.
    int seed = shown_seed;
    std::string text;
    gui::dialog_get_string(1029, text);
    if (korv::trimmed(text).empty()) {
      seed = 0;  // the seed removed
    } else {
      gui::dialog_get_integer(1029, seed);
      read_ok();
    }
    if (seed != shown_seed)
      for (int i = 1; i <= 8; ++i) o.Seed_Random(i) = seed;
  }
  // A positive count is processed even when its field is unchanged, because the ticks in the grid
  // may have changed and the snapshot doesn't cover them.
  if (changed[1230] || o.Var_Real_Imag > 0) {
    int n = o.Var_Real_Imag;
    std::string text;
    gui::dialog_get_string(1230, text);
    if (korv::trimmed(text).empty()) {
      n = 0;  // none switched
    } else {
      gui::dialog_get_integer(1230, n);
      read_ok();
    }
    // Keeps k inside the model's switches. Those past n are not written and keep their values.
    n = std::clamp(n, 0, max_switches);
    o.Var_Real_Imag = n;
    for (int k = 1; k <= n; ++k) {
      int state = 0;
      gui::grid_get_cell_check(1231, 1, k, state);
      o.Real_Imag_Switch(k) = state != 0 ? 1 : 0;
    }
  }
  refine::Job.Options = o;
  return true;
}

}  // namespace

void Simulated_Annealing_Dialog() {
  const refine::Run_Options_Type& o = refine::Job.Options;
  if (!gui::dialog_load(annealing_dialog)) return;
  gui::dialog_field_colours(1230, -1, gui::rgb_colour(255, 255, 0));
  gui::dialog_field_state(1229, 0);
  gui::dialog_field_state(1231, 0);
  if (const int e = algorithm_entry(o.NAlgor); e > 0) {
    gui::dialog_put_option(1220, e);
    if (e != 1) annealing_label(e);
  }
  // Any other InitConf selects nothing here, and store_annealing leaves it alone until the user
  // picks an entry.
  if (o.InitConf == 0 || o.InitConf == 1) gui::dialog_put_option(1223, o.InitConf == 1 ? 1 : 2);
  if (o.ISwap != 0) {
    gui::dialog_put_check_box(1228, 1);
    gui::dialog_field_state(1229, 1);
    gui::dialog_put_integer(1229, o.ISwap);
  }
  gui::dialog_put_integer(1217, o.Nsolu);
  gui::dialog_put_integer(1218, o.Num_Ref);
  gui::dialog_put_check_box(1219, o.Nscalef != 0 ? 1 : 0);
  gui::dialog_put_real(1221, o.T_ini, "(f8.3)");
  gui::dialog_put_real(1285, o.Anneal, "(f8.3)");
  gui::dialog_put_real(1225, o.Accept, "(f8.3)");
  gui::dialog_put_integer(1224, o.NumTemps);
  gui::dialog_put_integer(1226, o.NCyclM);
  gui::dialog_put_integer(1227, o.NumThCyc);
  const int seed = o.Seed_Random(1);
  if (seed > 0) gui::dialog_put_integer(1029, seed);
  // Read back from the field, so that OK compares with what the control really holds; a seed of 0
  // or less is not put there.
  int shown_seed = seed;
  gui::dialog_get_integer(1029, shown_seed);
  gui::info_error();
  if (o.Var_Real_Imag != 0) {
    gui::dialog_put_integer(1230, std::clamp(o.Var_Real_Imag, 0, max_switches));
    fill_switch_grid(std::clamp(o.Var_Real_Imag, 0, max_switches));
  }
  // Taken after the last put and before the dialog is shown; a field filled later would look like
  // a change by the user.
  Shown_Fields shown;
  for (int c : {1220, 1223, 1228, 1229, 1217, 1218, 1219, 1221, 1285, 1225, 1224, 1226, 1227, 1029, 1230})
    shown.keep(c);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == annealing_dialog) {
      // the field entered (1220, 1230), the box changed in place (1228): leaving
      // the count for the grid keeps the ticks given there
      if (m.value2 == 1220) {
        // Stays 1, the percentage label, if the list yields no entry.
        int e = 1;
        gui::dialog_get_option(1220, e);
        annealing_label(e);
      }
      if (m.value2 == 1230) {
        int n = 0;
        // A blank or zero count disables the grid; a count of 3 enables it and lays out three
        // rows.
        if (gui::dialog_get_integer(1230, n) && n > 0) {
          gui::dialog_field_state(1231, 1);
          fill_switch_grid(std::clamp(n, 0, max_switches));
        } else {
          gui::dialog_field_state(1231, 0);
        }
        gui::info_error();
      }
      // Both values must name the box, so merely moving the focus into or out of it does nothing.
      if (m.value1 == 1228 && m.value2 == 1228) {
        int on = 0;
        gui::dialog_get_check_box(1228, on);
        gui::dialog_field_state(1229, on ? 1 : 0);
      }
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != annealing_dialog) continue;
    if (m.value1 == 9) Show_Help_Page("dialog_simann.htm");
    if (m.value1 == 2) break;
    if (m.value1 == 1 && store_annealing(shown, shown_seed)) break;
    gui::select_dialog(annealing_dialog);
  }
  gui::dialog_unload(annealing_dialog);
}

void General_Dialog() {
  // The annealing dialog assigns to this same object, so the reference stays valid and shows its
  // new values at once.
  refine::Run_Options_Type& o = refine::Job.Options;
  if (!gui::dialog_load(general_dialog)) return;
  gui::dialog_field_state(annealing_button, 0);
  gui::dialog_put_string(title_field, shown_title(o.Title));
  const int entry = kind_entry(o.Cry);
  if (o.Cry == 2) korv::Info_Message("Option not available in Quillbox");
  if (entry > 0) gui::dialog_put_option(kind_group, entry);
  if (o.Cry == 3) gui::dialog_field_state(annealing_button, 1);
  gui::dialog_put_check_box(optimise_box, o.Opt ? 1 : 0);
  Shown_Fields shown;
  for (int c : {title_field, kind_group, optimise_box}) shown.keep(c);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == general_dialog) {
      int e = 0;
      // The group is read again on every field message, whichever field sent it. The button
      // follows the selection on screen, while Cry waits for OK.
      gui::dialog_get_option(kind_group, e);
      gui::dialog_field_state(annealing_button, e == 3 ? 1 : 0);
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != general_dialog) continue;
    if (m.value1 == 9) Show_Help_Page("dialog_general.htm");
    if (m.value1 == annealing_button) {
      Simulated_Annealing_Dialog();
      // Field calls name a control but no dialog, so this one must be made current again after the
      // nested one.
      gui::select_dialog(general_dialog);
      continue;
    }
    if (m.value1 == 2) break;
    // Help also ends here, leaving the dialog open.
    if (m.value1 != 1) continue;
    // OK: the fields as shown, checked first, then stored together
    std::string title = o.Title;
    {
      std::string text;
      gui::dialog_get_string(title_field, text);
      text = std::string(korv::trimmed(text));
      // The keyword and its blank take 5 of the 150 characters in a single layout, so 145 fit and
      // 146 are refused. The check precedes every store, so a refusal leaves kind and switch
      // untouched too.
      const size_t room = o.Single_Layout ? 145 : 150;
      if (text.size() > room) {
        korv::Error_Message("The title has " + std::to_string(text.size()) + " characters: at most " +
                            std::to_string(room) + " fit.");
        gui::select_dialog(general_dialog);
        continue;
      }
      korv::set_text(title, (o.Single_Layout ? "COMM " : "") + text);
    }
    int e = 0;
    gui::dialog_get_option(kind_group, e);
    // a kind the dialog does not offer (2) is shown as the first and stored so
    if ((shown.changed(kind_group) || kind_entry(o.Cry) == 0) && e >= 1 && e <= 3) o.Cry = kind_codes[e - 1];
    if (shown.changed(optimise_box)) {
      int on = 0;
      gui::dialog_get_check_box(optimise_box, on);
      o.Opt = on != 0;
    }
    // Stored without a test for a change: an untouched "COMM LaMnO3 at 50 K" becomes "LaMnO3 at 50
    // K" when the layout is not single.
    o.Title = title;
    break;
  }
  // Switched off only here; the annealing dialog leaves these messages on for the loop it returns
  // to.
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(general_dialog);
}

}  // namespace quillbox
