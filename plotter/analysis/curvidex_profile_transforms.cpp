/*
 * Shifts or linearly rescales loaded profiles in place, with one dialog loop serving three
 * dialogs. Each dialog entry point passes its own constant to that loop, which writes the ticked
 * rows into the caller's selection. With the manual box ticked that selection is the whole result;
 * otherwise the typed values are applied to each chosen profile in the store. Both scalings take
 * factor and shift from the same map, computed in double and narrowed to float per value. A status
 * of true means that no profile was changed.
 */
#include "curvidex_profile_transforms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curvidex_dialog_loop.h"
#include "curvidex_profile_store.h"
#include "korv_gui.h"
#include "korv_text.h"

namespace curvidex {

namespace gui = korv::gui;

// Sized for a full store, so a store number is a valid index however many profiles are loaded.
korv::Array1<int> Profile_Selection(Max_Profiles, 0);

namespace {

// What tells the three dialogs apart.
struct Twin {
  int dialog, grid, manual_box;
  int fields[3];
  int field_count;
  const char* nothing_message;
};

// The third field id is a filler; a field_count of 2 keeps it from being used.
constexpr Twin Offset_Twin{105, 1340, 1343, {1341, 1342, 0}, 2,
                           "No files have been selected for offset/align. Operation cancelled"};
constexpr Twin Scale_X_Twin{154, 1416, 1417, {1418, 1419, 1420}, 3,
                            "No files have been selected for scaling X. Operation cancelled"};
constexpr Twin Scale_Y_Twin{152, 1412, 1411, {1413, 1414, 1415}, 3,
                            "No files have been selected for scaling Y. Operation cancelled"};

// Decides both which tick cells are locked and which rows Select all passes over, so the two can't
// disagree.
bool from_profile_file(int k) {
  const std::string_view kind = korv::trimmed(Profile_Store.profile(k).kind);
  return kind == "PRF" || kind == "MONO";
}

void fields_enabled(const Twin& t, bool on) {
  for (int f = 0; f < t.field_count; ++f) gui::dialog_field_state(t.fields[f], on ? 1 : 0);
}

// Scaling factor and shift of the map that keeps r and takes p to n; false
// when p equals r.

float mapped(float v, double f, double s) { return static_cast<float>(v * f + s); }

// The transform to apply is picked by the address of t, so t must be one of the three constants
// above, never a copy.
void Transform_Dialog(const Twin& t, bool& manual, korv::Array1<int>& selection, bool& status, std::string& message,
                      void (*expose)()) {
  const int n = Profile_Store.nperfiles;
  // The outputs describe a cancel from the start, so a dialog that fails to load and one closed
  // without button 1 report alike, with selection untouched.
  manual = true;
  status = true;
  message = "Cancelled";
  if (!gui::dialog_load(t.dialog)) return;
  gui::grid_rows(t.grid, n);
  // The typed fields are usable only while the manual box is off, and it starts ticked.
  fields_enabled(t, false);
  gui::dialog_put_check_box(t.manual_box, 1);
  char label[16];
  for (int k = 1; k <= n; ++k) {
    std::snprintf(label, sizeof label, "%4d", k);
    gui::grid_row_label(t.grid, k, label);
    gui::grid_put_cell(t.grid, 1, k, korv::trimmed(Profile_Store.profile(k).file_name));
    gui::grid_put_cell(t.grid, 2, k, korv::trimmed(Profile_Store.profile(k).kind));
    gui::grid_put_cell_check(t.grid, 3, k, 0);
    // State 2 makes the tick cell read-only.
    if (from_profile_file(k)) gui::grid_cell_state(t.grid, 3, k, 2);
  }
  gui::dialog_show(gui::ShowMode::SemiModeless);
  // Needed before the loop: a click on the manual box arrives as a field change, and without it
  // the fields would stay disabled.
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  bool ok = false;
  gui::Message m;
  while (Next_Dialog_Message(t.dialog, expose, m)) {
    if (m.dialog != t.dialog) continue;
    if (m.kind == gui::MessageKind::FieldChanged) {
      int state = 1;
      gui::dialog_get_check_box(t.manual_box, state);
      manual = state != 0;
      fields_enabled(t, !manual);
      continue;
    }
    const int b = Dialog_Button(t.dialog, m);
    if (b == 2) break;
    // Select all leaves profile-file rows alone, while Deselect all clears each row without a
    // test.
    if (b == 1332 || b == 1333) {
      for (int k = 1; k <= n; ++k)
        if (b == 1333 || !from_profile_file(k)) gui::grid_put_cell_check(t.grid, 3, k, b == 1332);
    } else if (b == 1) {
      ok = true;
      break;
    }
  }
  if (ok) {
    // The box as it was left, also without a field change after it.
    int state = 1;
    gui::dialog_get_check_box(t.manual_box, state);
    manual = state != 0;
    status = false;
    message.clear();
    // An array too short for the loaded profiles is replaced by one for a full store. In a longer
    // one, entries beyond n keep their old values.
    if (selection.size() < n) selection = korv::Array1<int>(Max_Profiles, 0);
    int chosen = 0;
    for (int k = 1; k <= n; ++k) {
      // A cell that can't be read counts as not ticked.
      int tick = 0;
      gui::grid_get_cell_check(t.grid, 3, k, tick);
      selection(k) = tick != 0 ? 1 : 0;
      chosen += selection(k);
    }
    // Refused in manual mode too, since the mouse would have nothing to act on.
    if (n < 1 || chosen == 0) {
      status = true;
      message = t.nothing_message;
    } else if (!manual) {
      float v[3] = {0.0f, 0.0f, 0.0f};
      for (int f = 0; f < t.field_count; ++f) gui::dialog_get_real(t.fields[f], v[f]);
      gui::info_error();
      double factor = 1.0, shift = 0.0;
      // Tested once before the loop, so a refusal leaves all chosen profiles as they were instead
      // of stopping partway. The factor and shift found here aren't passed on; each scaling works
      // them out again. The offset has two fields and skips the test.
      if (t.field_count == 3 && !Scaling_Map(v[0], v[1], v[2], factor, shift)) {
        status = true;
        message = "The present value equals the reference value: no scaling";
      } else {
        for (int k = 1; k <= n; ++k) {
          if (selection(k) != 1) continue;
          if (&t == &Offset_Twin) Offset_Profile(k, v[0], v[1]);
          else if (&t == &Scale_X_Twin) Scale_Profile_X(k, v[0], v[1], v[2]);
          else Scale_Profile_Y(k, v[0], v[1], v[2]);
        }
      }
    }
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(t.dialog);
}

}  // namespace

// For r 10, p 20, n 30 the factor is 20 / 10 = 2 and the shift 10 * (-10 / 10) = -10, so 10 stays
// 10 and 20 becomes 30.
bool Scaling_Map(float r, float p, float n, double& factor, double& shift) {
  if (!(p != r)) return false;
  factor = (static_cast<double>(n) - r) / (static_cast<double>(p) - r);
  shift = static_cast<double>(r) * ((static_cast<double>(p) - n) / (static_cast<double>(p) - r));
  // A finite double can still overflow as a float, hence the second pair of tests. factor and
  // shift have been written by now even if the result is false.
  return std::isfinite(factor) && std::isfinite(shift) && std::isfinite(static_cast<float>(factor)) &&
         std::isfinite(static_cast<float>(shift));
}

void Offset_Profile(int k, float dx, float dy) {
  Diffraction_Pattern& p = Profile_Store.pattern(k);
  Profile_Info_Type& info = Profile_Store.profile(k);
  for (int i = 1; i <= p.x.size(); ++i) p.x(i) += dx;
  for (int i = 1; i <= p.y.size(); ++i) p.y(i) += dy;
  p.x_min += dx;
  p.x_max += dx;
  p.y_min += dy;
  p.y_max += dy;
  // The count is capped by both array sizes, so a record with shorter arrays isn't read past its
  // end.
  for (int r = 1; r <= std::min({info.n_excl, info.excl_min.size(), info.excl_max.size()}); ++r) {
    info.excl_min(r) += dx;
    info.excl_max(r) += dx;
  }
}

bool Scale_Profile_X(int k, float r, float p, float n) {
  double f = 1.0, s = 0.0;
  // Returns before the store is touched, so a refused scaling changes nothing.
  if (!Scaling_Map(r, p, n, f, s)) return false;
  Diffraction_Pattern& d = Profile_Store.pattern(k);
  Profile_Info_Type& info = Profile_Store.profile(k);
  // Stops at npts, unlike the offset, which moves the whole array; values beyond the points in use
  // stay unscaled.
  for (int i = 1; i <= std::min(d.npts, d.x.size()); ++i) d.x(i) = mapped(d.x(i), f, s);
  d.x_min = mapped(d.x_min, f, s);
  d.x_max = mapped(d.x_max, f, s);
  for (int e = 1; e <= std::min({info.n_excl, info.excl_min.size(), info.excl_max.size()}); ++e) {
    info.excl_min(e) = mapped(info.excl_min(e), f, s);
    info.excl_max(e) = mapped(info.excl_max(e), f, s);
  }
  return true;
}

// The excluded regions are intervals in x, so a scaling of y leaves them alone.
bool Scale_Profile_Y(int k, float r, float p, float n) {
  double f = 1.0, s = 0.0;
  if (!Scaling_Map(r, p, n, f, s)) return false;
  Diffraction_Pattern& d = Profile_Store.pattern(k);
  for (int i = 1; i <= std::min(d.npts, d.y.size()); ++i) d.y(i) = mapped(d.y(i), f, s);
  // The stored uncertainties stay as they were: the scaling is one of display.
  d.y_min = mapped(d.y_min, f, s);
  d.y_max = mapped(d.y_max, f, s);
  return true;
}

void Offset_Align_Dialog(bool& manual, korv::Array1<int>& selection, bool& status, std::string& message,
                         void (*expose)()) {
  Transform_Dialog(Offset_Twin, manual, selection, status, message, expose);
}
void Scale_X_Dialog(bool& manual, korv::Array1<int>& selection, bool& status, std::string& message,
                    void (*expose)()) {
  Transform_Dialog(Scale_X_Twin, manual, selection, status, message, expose);
}
void Scale_Y_Dialog(bool& manual, korv::Array1<int>& selection, bool& status, std::string& message,
                    void (*expose)()) {
  Transform_Dialog(Scale_Y_Twin, manual, selection, status, message, expose);
}

}  // namespace curvidex
