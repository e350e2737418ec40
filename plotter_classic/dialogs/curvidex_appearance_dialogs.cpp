/*
 * Asks for a colour, marker, line style or pen width and writes the answer into the records the
 * curves are drawn by. The marker, style and pen width dialogs share one path: check k, load the
 * titled dialog, show it, read its controls, unload it, then store the answer. appearance_record
 * picks the record for each of these writes, while colours chosen curve by curve go through
 * colour_record, which may refuse one. Patterns are numbered from 1 throughout, and a cancelled
 * dialog leaves the records as they were.
 */
#include "curvidex_appearance_dialogs.h"
#include "curvidex_format.h"

#include <algorithm>

#include "korv_gui.h"
#include "korv_io_format.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

bool common_mode(const curvidex_params& p) { return p.state.drawing.same_for_all; }

bool drawn(const curvidex_params& p, int i) { return p.store.trace_pattern(i) != 0; }

// Empty for an index outside the data file list, so a log line can still be written for such a
// pattern.
std::string file_name(const curvidex_params& p, int i) {
  return i >= 1 && i <= p.store.data_file_features.size() ? trimmed(p.store.data_file_features(i).short_name)
                                                          : std::string();
}

// The title of a per-pattern dialog: the pattern's number and file name.
std::string pattern_title(const curvidex_params& p, int i) { return pattern_label(p, i).substr(0, 128); }

// Shows the loaded dialog; the radio group's choice (1-based) at OK, else 0.
int radio_at_ok(int group, int ok) {
  // The dialog stays loaded on return, so the caller can still read its other fields and must
  // unload it itself. OK with no button set counts as choice 1, which keeps 0 free to mean
  // cancelled.
  const int button = gui::dialog_show();
  int k = 0;
  if (button == ok) gui::dialog_get_option(group, k);
  return button == ok ? std::max(k, 1) : 0;
}

void log_markers(curvidex_params& p) {
  if (!p.state.dirs.log_enabled) return;
  const int n = listed_patterns(p);
  for (int i = 1; i <= n; ++i) {
    const Pattern_Features_Type& f = appearance_record(p, i);
    const int m = f.marker;
    // Markers count from 1 and the label array from 0: marker 4 takes marker_label[3], "Circle". A
    // kind outside 1 .. 8 is logged with a blank label.
    const std::string label = m >= 1 && m <= 8 ? marker_label[size_t(m - 1)] : "";
    dialog_log(p, trimmed(curvidex_classic::fmt("(8x,i3,1x,a24,a16,3x,f4.0)", i, file_name(p, i), label, f.size)));
  }
}

void log_styles(curvidex_params& p) {
  if (!p.state.dirs.log_enabled) return;
  const int n = listed_patterns(p);
  for (int i = 1; i <= n; ++i) {
    const int s = appearance_record(p, i).style;
    // Styles count from 0 like their labels, so no shift is needed here: style 4 is "Histogram".
    const std::string label = s >= 0 && s <= 5 ? style_label[size_t(s)] : "";
    dialog_log(p, trimmed(curvidex_classic::fmt("(8x,i3,1x,a24,a24)", i, file_name(p, i), label)));
  }
}

}  // namespace

// Tries the profile records first, then the microstructure ones, then the pattern's own. With a
// refinement profile plotted, curve 5 therefore falls through to the later records instead of
// failing.
Pattern_Features_Type& appearance_record(curvidex_params& p, int i) {
  Pattern_Store_Type& st = p.store;
  const Data_Kind_State& k = p.state.kind;
  if (k.profile_file_loaded && !k.fit_profile_file && i >= 1 && i <= std::min(4, st.PRF_pattern_features.size()))
    return st.PRF_pattern_features(i);
  if (k.fit_profile_file && i >= 1 && i <= std::min(5, st.PLV_pattern_features.size()))
    return st.PLV_pattern_features(i);
  if (k.microstructure_plot && i >= 1 && i <= st.MIC_pattern_features.size()) return st.MIC_pattern_features(i);
  // The clamp makes an index past the end share the last record; it needs at least one record in
  // the list.
  return st.pattern_features(std::clamp(i, 1, st.pattern_features.size()));
}

// Unlike appearance_record, gives null where no record takes the colour, so callers must test the
// result.
Pattern_Features_Type* colour_record(curvidex_params& p, int i) {
  Pattern_Store_Type& st = p.store;
  const Data_Kind_State& k = p.state.kind;
  if (i < 1) return nullptr;
  // A profile plot: the profile's own curves only; the colour of any other
  // curve is not kept.
  if (k.profile_file_loaded) {
    if (!k.fit_profile_file && i <= std::min(4, st.PRF_pattern_features.size())) return &st.PRF_pattern_features(i);
    if (k.fit_profile_file && i <= std::min(5, st.PLV_pattern_features.size())) return &st.PLV_pattern_features(i);
    return nullptr;
  }
  if (k.microstructure_plot && i <= st.MIC_pattern_features.size()) return &st.MIC_pattern_features(i);
  return i <= st.pattern_features.size() ? &st.pattern_features(i) : nullptr;
}

void change_pattern_color(curvidex_params& p) {
  Drawing_State& d = p.state.drawing;
  const Dialog_State& g = p.dialogs;
  // Cleared first, so a wholly cancelled call ends with the flag down.
  d.colours_changed = false;
  const int n = listed_patterns(p);
  if (common_mode(p)) {
    const int colour = gui::choose_colour("Select color for all curves", appearance_record(p, first_drawn_pattern(p)).colour);
    if (colour < 0) return;
    d.colours_changed = true;
    for (int i = 1; i <= n; ++i)
      if (drawn(p, i)) appearance_record(p, i).colour = colour;
    d.lines_3d_colour = colour;
    return;
  }
  for (int i = 1; i <= n; ++i) {
    // With only_one_file set, just the selected pattern gets a chooser, and only if it is drawn.
    if (!drawn(p, i) || (d.only_one_file && i != g.selected_file_number)) continue;
    const int colour = gui::choose_colour(pattern_title(p, i), appearance_record(p, i).colour);
    if (colour < 0) continue;
    d.colours_changed = true;
    if (Pattern_Features_Type* f = colour_record(p, i)) f->colour = colour;
  }
}

void dialog_box_select_marker(curvidex_params& p, int k) {
  if (k < 1 || k > listed_patterns(p)) return;
  const bool common = common_mode(p);
  if (!load_dialog_titled(marker_dialog_id, common ? "Same marker for all curves" : pattern_title(p, k))) return;
  const Pattern_Features_Type& shown = appearance_record(p, k);
  gui::dialog_put_option(2, std::clamp(shown.marker, 1, 8));
  gui::dialog_put_real(11, shown.size, "(f4.1)");
  const int m = radio_at_ok(2, 12);
  std::string text;
  gui::dialog_get_string(11, text);
  // The size text has to be fetched before this unload, even when the dialog was cancelled.
  gui::dialog_unload(marker_dialog_id);
  if (m == 0) return;
  p.state.drawing.style_changed = true;
  // One pattern: its marker kind stored before its size is read.
  if (!common) appearance_record(p, k).marker = m;
  float size = 0.0f;
  if (!read_field_real(text, size)) return;
  size = std::clamp(size, 0.0f, 5.0f);
  const int n = listed_patterns(p);
  for (int i = 1; i <= n; ++i) {
    // Common mode skips the patterns not drawn; otherwise k alone is changed, drawn or not.
    if (common ? !drawn(p, i) : i != k) continue;
    Pattern_Features_Type& f = appearance_record(p, i);
    f.marker = m;
    f.size = size;
  }
  log_markers(p);
}

void dialog_box_select_style(curvidex_params& p, int k) {
  if (k < 1 || k > listed_patterns(p)) return;
  const bool common = common_mode(p);
  if (!load_dialog_titled(style_dialog_id, common ? "Same style for all curves" : pattern_title(p, k))) return;
  // The choice shown first is the pattern's own record's, whatever record
  // the curve is drawn by.
  gui::dialog_put_option(2, std::clamp(p.store.pattern_features(k).style, 0, 5) + 1);
  const int s = radio_at_ok(2, 8);
  gui::dialog_unload(style_dialog_id);
  if (s == 0) return;
  p.state.drawing.line_style_changed = true;
  const int n = listed_patterns(p);
  for (int i = 1; i <= n; ++i)
    if (common ? drawn(p, i) : i == k) appearance_record(p, i).style = s - 1;
  log_styles(p);
}

void dialog_box_select_pen_width(curvidex_params& p, int k) {
  if (k < 1 || k > listed_patterns(p)) return;
  const bool common = common_mode(p);
  if (!load_dialog_titled(pen_width_dialog_id, common ? "For all curves:" : pattern_title(p, k))) return;
  // The present width is not shown, so OK on an untouched field turns a width of 4 into 1.
  gui::dialog_put_string(2, " 1");
  const int button = gui::dialog_show();
  std::string text;
  gui::dialog_get_string(2, text);
  gui::dialog_unload(pen_width_dialog_id);
  if (button != 3) return;
  p.state.drawing.pen_width_changed = true;
  int w = 0;
  if (!read_field_integer(text, w)) return;
  w = std::clamp(w, 1, 5);
  const int n = listed_patterns(p);
  for (int i = 1; i <= n; ++i)
    if (common ? drawn(p, i) : i == k) appearance_record(p, i).pen_width = w;
  if (common) p.state.drawing.lines_3d_pen_width = w;
  // The width is read back from k's record, so in common mode an undrawn k logs the width it
  // already had.
  dialog_log(p, std::string(10, ' ') + fixed_integer(k, 3) + file_name(p, k) + fixed_integer(appearance_record(p, k).pen_width, 3));
}

}  // namespace curvidex_classic
