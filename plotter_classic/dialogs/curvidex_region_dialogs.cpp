/*
 * Runs three modal dialogs and writes their answers into the shared curvidex_params. Each one
 * prepares the values to show, loads the dialog, fills it, shows it, reads the controls back while
 * it is still loaded, unloads it, and only then looks at which button closed it. What the user
 * last confirmed is kept in Dialog_State apart from the plot state, so a reopened dialog shows
 * that memory even if the plot state has changed since. The two radio dialogs share one helper;
 * the region dialog builds its own record because its size depends on the region count.
 */
#include "curvidex_region_dialogs.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "korv_gui.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// The radio group (item 1) of a dialog whose OK is item 3; 0 when closed.
int radio_at_ok(int id, int shown) {
  if (!gui::dialog_load(id)) return 0;
  gui::dialog_put_option(1, shown);
  const int button = gui::dialog_show();
  int k = 0;
  if (button == 3) gui::dialog_get_option(1, k);
  gui::dialog_unload(id);
  // OK with no button selected counts as choice 1, so a result of 0 can only mean that the dialog
  // did not load or was not confirmed.
  return button == 3 ? std::max(k, 1) : 0;
}

// The region dialog: two headings, a number and two fields a region, OK
// and Cancel below (items 3N+3 and 3N+4).
gui::DialogRecord regions_record(int n) {
  gui::DialogRecord d;
  d.id = regions_dialog_id;
  d.caption = "Enter excluded regions limits:";
  auto add = [&d](int id, gui::ControlKind kind, const std::string& text, int x, int y, int w, int h) {
    gui::Control c;
    c.id = id, c.kind = kind, c.text = text;
    c.x = x, c.y = y, c.width = w, c.height = h;
    d.controls.push_back(c);
  };
  add(1, gui::ControlKind::Label, "Lower limit", 30, 10, 45, 10);
  add(2, gui::ControlKind::Label, "Upper limit", 80, 10, 45, 10);
  d.controls[0].bold = d.controls[1].bold = true;  // the column heads
  for (int i = 1; i <= n; ++i) {
    // Region i owns the ids 3i to 3i+2, which dialog_box_excluded_regions relies on when it fills
    // and reads the fields. With n = 2 the fields are 4, 5, 7 and 8, OK is 9 and Cancel 10; row 2
    // sits at y = 42.
    add(3 * i, gui::ControlKind::Label, field_text(float(i)), 10, 20 + 11 * i, 12, 10);
    add(3 * i + 1, gui::ControlKind::EditField, "", 25, 20 + 11 * i, 45, 10);
    add(3 * i + 2, gui::ControlKind::EditField, "", 75, 20 + 11 * i, 45, 10);
  }
  append_ok_cancel(d, 3 * n + 3, 50, 40 + 11 * n);
  d.width = 150, d.height = 60 + 11 * n;
  return d;
}

}  // namespace

void dialog_box_excluded_regions(curvidex_params& p) {
  Dialog_State& d = p.dialogs;
  Pattern_Store_Type& st = p.store;
  d.dialog_accepted = 0;
  const int n = std::clamp(p.state.drawing.nb_excluded_regions, 0, std::min(10, st.angle_min_zone_exclue.size()));
  // The texts are taken from the store only when the count changes; with an equal count, limits
  // changed elsewhere are not shown. Region i keeps its lower text at index 2i-2 and its upper at
  // 2i-1.
  if (n != d.region_count || d.region_texts.size() != size_t(2 * n)) {
    d.region_count = n;
    d.region_texts.clear();
    for (int i = 1; i <= n; ++i) {
      d.region_texts.push_back(field_text(st.angle_min_zone_exclue(i)));
      d.region_texts.push_back(field_text(st.angle_max_zone_exclue(i)));
    }
  }
  gui::DialogRecord record = regions_record(n);
  in_dialog_font(p, record);
  if (!gui::dialog_load(record)) return;
  for (int i = 1; i <= n; ++i) {
    gui::dialog_put_string(3 * i + 1, d.region_texts[size_t(2 * i - 2)]);
    gui::dialog_put_string(3 * i + 2, d.region_texts[size_t(2 * i - 1)]);
  }
  const int button = gui::dialog_show();
  // Read into a local copy so that Cancel leaves the remembered texts untouched.
  std::vector<std::string> texts(size_t(2 * n));
  for (int i = 1; i <= n; ++i) {
    gui::dialog_get_string(3 * i + 1, texts[size_t(2 * i - 2)]);
    gui::dialog_get_string(3 * i + 2, texts[size_t(2 * i - 1)]);
  }
  gui::dialog_unload(regions_dialog_id);
  if (button != 3 * n + 3) return;
  d.dialog_accepted = 1;
  // A blank limit is read as 0.0, and shown so at the next opening.
  for (std::string& t : texts)
    if (trimmed(t).empty()) t = "0.0";
  // Remembered before parsing and ordering: 20 and 10 come back as typed, although the store then
  // holds 10 and 20.
  d.region_texts = texts;
  // Each limit stored as it is read: one that does not read ends the
  // reading, the limits before it kept.
  for (int i = 1; i <= n; ++i) {
    float lo = 0.0f, hi = 0.0f;
    if (!read_field_real(texts[size_t(2 * i - 2)], lo)) return;
    st.angle_min_zone_exclue(i) = lo;
    if (!read_field_real(texts[size_t(2 * i - 1)], hi)) return;
    st.angle_max_zone_exclue(i) = hi;
    if (lo > hi) st.angle_min_zone_exclue(i) = hi, st.angle_max_zone_exclue(i) = lo;
  }
  p.state.drawing.plot_in_excluded_regions = false;
}

void orientation_box(curvidex_params& p) {
  Dialog_State& d = p.dialogs;
  // 0 marks a choice not yet set; 1 is landscape, 2 portrait.
  if (d.orientation_choice == 0) d.orientation_choice = p.state.drawing.landscape_output ? 1 : 2;
  const int k = radio_at_ok(orientation_dialog_id, d.orientation_choice);
  if (k == 0) return;
  d.orientation_choice = k;
  p.state.drawing.landscape_output = k == 1;
}

bool dialog_box_2theta_tof(curvidex_params& p, bool& time_of_flight) {
  Dialog_State& d = p.dialogs;
  if (d.gsas_choice == 0) d.gsas_choice = 1;
  const int k = radio_at_ok(gsas_type_dialog_id, d.gsas_choice);
  if (k == 0) return true;
  // Stored before the check below, so a refused kind is still the one preselected next time.
  d.gsas_choice = k;
  // With at most one pattern counted there is nothing to clash with, and either kind is accepted.
  const bool tof = k == 2, first = p.state.selection.nb_patterns <= 1;
  if (!first && tof != p.state.x.tof_data) {
    const std::string text = tof ? "! Time of flight data cannot be mixed with constant wavelength data !"
                                 : "! Constant wavelength data can not be midex with time of flight data !";
    p.window.box_answer = gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::None, 1, text, "Curvidex message: ");
    dialog_log(p, tof ? " => ! Time of flight data cannot be mixed with constant wavelength data !"
                      : " => ! Constant wavelength data cannot be mixed with time of flight data !");
    dialog_log(p, " ");
    return false;
  }
  p.state.x.tof_data = tof;
  if (!tof) p.state.x.two_theta_data = true;
  time_of_flight = tof;
  return true;
}

}  // namespace curvidex_classic
