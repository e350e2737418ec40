#include "curvidex_classic_dialog_commands.h"

#include <cmath>
#include <vector>

#include "curvidex_appearance_dialogs.h"
#include "curvidex_classic_modules.h"
#include "curvidex_conversions.h"
#include "curvidex_dialog_fields.h"
#include "curvidex_extrema_dialogs.h"
#include "curvidex_frame_dialogs.h"
#include "curvidex_graduation_dialogs.h"
#include "curvidex_legend_dialogs.h"
#include "curvidex_line_dialogs.h"
#include "curvidex_menu.h"
#include "curvidex_pattern_dialogs.h"
#include "curvidex_reflection_text_dialogs.h"
#include "curvidex_region_dialogs.h"
#include "curvidex_select_files_dialogs.h"
#include "curvidex_selection_dialogs.h"
#include "curvidex_shifts.h"
#include "curvidex_x_space_dialogs.h"
#include "korv_gui.h"
#include "korv_text.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

void redraw(curvidex_params& p) {
  if (const auto d = session().routines.modules.dessin) d(p, "plot");
}

Dialog_Hooks hooks() {
  Dialog_Hooks h;
  h.redraw = redraw;
  return h;
}

// Commands that need data: the dialog only with a pattern loaded.
bool with_data(Curvidex_Session& s) {
  if (s.p.state.selection.nb_patterns > 0) return true;
  if (const auto w = s.routines.modules.warning_no_file) {
    w(s.p);
    return false;
  }
  s.p.window.box_answer =
      gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::None, 1, "! No data on screen!", "CURVIDEX WARNING !");
  dialog_log(s.p, " => WARNING: ! No data on screen!");
  dialog_log(s.p, " ");
  return false;
}

void grid_command(Curvidex_Session& s) {
  dialog_box_grille(s.p, s.settings, hooks());
  dialog_log(s.p, "> Grid: ");
  dialog_log(s.p, s.settings.x_grid ? "        grid on X axis" : "        no grid on X axis");
  dialog_log(s.p, s.settings.y_grid ? "        grid on Y axis" : "        no grid on Y axis");
}

void write_graduations_command(Curvidex_Session& s) {
  dialog_box_write_grad(s.p, hooks());
  const Drawing_State& d = s.p.state.drawing;
  dialog_log(s.p, "> Write or not graduations: ");
  dialog_log(s.p, std::string(10, ' ') + (d.write_x_graduations ? " . on X axis: Y" : " . on X axis: N"));
  dialog_log(s.p, std::string(10, ' ') + (d.write_y_graduations ? " . on Y axis: Y" : " . on Y axis: N"));
}

// 502: back to the primary variable (asked when none is known yet).
void primary_space_command(Curvidex_Session& s) {
  curvidex_params& p = s.p;
  dialog_log(p, "> Plot in 2Theta/tof/energy space");
  X_Space_State& x = p.state.x;
  if (x.x_space == 1 && !x.two_theta_data && !x.tof_data && !x.energy_data) {
    dialog_box_x_space(p);
  } else if (x.x_space >= 2 && x.x_space <= 5) {
    transf_x_space(p, x_space_word(p, x.x_space), x_space_word(p, 1), x_space_conversion_dialogs());
  }
  x.x_space = 1;
  redraw(p);
  modification_menus(p);
  file_infos_again(p);
}

// The scope question of 205, 308-311 and 501.  With more than one file on
// screen it asks all / each / one; with one file or none it is not asked,
// same_for_all is cleared and only_one_file keeps the last answer.  The
// curve number is asked whenever only_one_file is set (ask_number_alone:
// also with one file on screen).  False when the scope question was
// cancelled; number_cancelled tells a cancelled curve number.
bool scope_question(curvidex_params& p, const std::string& label, bool ask_number_alone, bool& number_cancelled) {
  Drawing_State& d = p.state.drawing;
  Dialog_State& g = p.dialogs;
  number_cancelled = false;
  d.same_for_all = false;
  const bool several = drawn_patterns(p) > 1;
  if (several) {
    dialog_box_same_for_all(p, label);
    if (g.dialog_accepted == 0) return false;
  }
  if (d.only_one_file && (several || ask_number_alone)) {
    dialog_box_enter_integer(p, "only_one_file", g.selected_file_number);
    number_cancelled = g.dialog_accepted == 0;
  }
  return true;
}

// 501: one wavelength for all drawn patterns, one each, or that of one
// pattern; a cancelled curve number goes on with the previous one.
void wavelength_command(Curvidex_Session& s) {
  curvidex_params& p = s.p;
  Drawing_State& d = p.state.drawing;
  Dialog_State& g = p.dialogs;
  dialog_log(p, "> Enter wavelength (A)");
  g.dialog_accepted = 1;
  bool number_cancelled = false;
  if (!scope_question(p, "wavelength", true, number_cancelled)) return;
  const bool one = d.only_one_file;
  const int n = listed_patterns(p);
  int first = 0;
  for (int k = 1; k <= n; ++k) {
    if (p.store.trace_pattern(k) == 0 || (one && k != g.selected_file_number)) continue;
    if (first != 0 && d.same_for_all) {
      p.store.wavelength(k) = p.store.wavelength(first);
      continue;
    }
    select_longueurdonde(p, k);
    if (first == 0) first = k;
  }
  modification_menus(p);
}

// 216: the number of excluded regions, then their limits.
void excluded_regions_command(Curvidex_Session& s) {
  curvidex_params& p = s.p;
  Drawing_State& d = p.state.drawing;
  int n = d.nb_excluded_regions;
  dialog_box_enter_integer(p, "excluded regions", n);
  // The points inside the regions are left out after a cancelled count;
  // an accepted count draws them until the limits have all been read.
  d.plot_in_excluded_regions = false;
  if (p.dialogs.dialog_accepted == 0) return;
  d.nb_excluded_regions = n;
  d.plot_in_excluded_regions = true;
  if (n == 0) {
    redraw(p);
  } else {
    dialog_box_excluded_regions(p);
    if (p.dialogs.dialog_accepted == 1) redraw(p);
  }
  dialog_log(p, "> Excluded regions:     " + fixed_integer(n, 3));
  for (int i = 1; i <= n; ++i)
    dialog_log(p, fixed_real(p.store.angle_min_zone_exclue(i), 10, 4) + fixed_real(p.store.angle_max_zone_exclue(i), 10, 4));
}

void modify_space_command(Curvidex_Session& s) {
  dialog_box_modify_x_space(s.p);
  if (s.p.dialogs.dialog_accepted == 1 && drawn_patterns(s.p) > 0) redraw(s.p);
  modification_menus(s.p);
}

// 308-311: colours, markers, styles, pen widths of the drawn patterns,
// for all of them, one by one or for one of them.
void appearance_command(Curvidex_Session& s, int code) {
  curvidex_params& p = s.p;
  Drawing_State& d = p.state.drawing;
  Dialog_State& g = p.dialogs;
  static const char* const headings[] = {"> Change patterns colors", "> Change patterns markers",
                                         "> Change patterns styles:", "> Change pen width:"};
  static const char* const words[] = {"color", "marker", "style", "pen width"};
  const int which = code - 308;
  dialog_log(p, headings[which]);
  bool number_cancelled = false;
  if (!scope_question(p, words[which], true, number_cancelled) || number_cancelled) return;
  if (which == 0) {
    change_pattern_color(p);
    if (d.colours_changed) redraw(p);
    return;
  }
  bool Drawing_State::*const flags[] = {&Drawing_State::style_changed, &Drawing_State::line_style_changed,
                                        &Drawing_State::pen_width_changed};
  void (*const dialogs[])(curvidex_params&, int) = {dialog_box_select_marker, dialog_box_select_style,
                                                     dialog_box_select_pen_width};
  bool& changed = d.*flags[which - 1];
  changed = false;
  if (d.same_for_all) {
    if (const int k = first_drawn_pattern(p)) dialogs[which - 1](p, k);
  } else {
    const int n = listed_patterns(p);
    for (int i = 1; i <= n; ++i)
      if (p.store.trace_pattern(i) != 0 && (!d.only_one_file || i == g.selected_file_number)) dialogs[which - 1](p, i);
  }
  if (changed) redraw(p);
}

// 205: one offset for all drawn patterns, one pattern's, or pattern by
// pattern (a cancel ends the round); the offsets answered are applied and
// the plot redrawn when the last dialog was confirmed.
void offsets_command(Curvidex_Session& s) {
  curvidex_params& p = s.p;
  Drawing_State& d = p.state.drawing;
  Dialog_State& g = p.dialogs;
  Pattern_Store_Type& st = p.store;
  dialog_log(p, "> Offset X and Y values for all the patterns");
  g.dialog_accepted = 0;
  bool number_cancelled = false;
  if (!scope_question(p, "offset value", false, number_cancelled) || number_cancelled) return;
  std::vector<int> answered;
  if (drawn_patterns(p) > 1) {
    if (d.same_for_all) {
      dialog_box_offsets(p, -1);
      if (g.dialog_accepted == 1) redraw(p);
      return;
    }
    const int chosen = g.selected_file_number;
    if (d.only_one_file)
      for (int i = 1; i <= st.offset_X.size(); ++i) st.offset_X(i) = st.offset_Y(i) = 0.0f;
    const int n = listed_patterns(p);
    for (int i = 1; i <= n; ++i) {
      if (st.trace_pattern(i) == 0 || (d.only_one_file && i != chosen)) continue;
      dialog_box_offsets(p, i);
      if (g.dialog_accepted == 0) break;
      answered.push_back(i);
    }
  } else {
    // One file on screen (or none): the selected pattern alone.
    dialog_box_offsets(p, p.state.selection.selected_pattern);
    if (g.dialog_accepted == 0) return;
    answered.push_back(p.state.selection.selected_pattern);
  }
  // Only the offsets answered now: one kept from an earlier command would
  // move its curve again.
  for (const int i : answered) {
    if (std::fabs(st.offset_X(i)) > 1.0e-6f) offset_calc(p, "X", st.offset_X(i), i);
    if (std::fabs(st.offset_Y(i)) > 1.0e-6f) offset_calc(p, "Y", st.offset_Y(i), i);
  }
  if (g.dialog_accepted == 1) redraw(p);
}

// 113: the patterns drawn (the counters of the one section drawn of
// multi-counter data), then a log line a listed pattern.
void select_files_command(Curvidex_Session& s) {
  curvidex_params& p = s.p;
  dialog_log(p, "> Select files to plot:");
  if (p.state.kind.multi_counter_data_loaded && p.state.modes.nb_selected_sections == 1) {
    dialog_box_select_detecteurs(p);
    if (p.state.selection.nb_files_on_screen != 0) {
      redraw(p);
      modification_menus(p);
    }
    return;
  }
  const int n = listed_patterns(p);
  if (n > 26)
    new_dialog_box_select_files(p, n + 2);
  else
    dialob_box_select_files_nb_item(p, n + 2);
  if (!p.state.command.dialog_ok) return;
  modification_menus(p);
  // The plot of the curves chosen goes without a main title; with none
  // chosen the frame is drawn empty, not left showing the curves dropped.
  if (p.state.selection.nb_files_on_screen != 0) p.state.legends.main_title.clear();
  redraw(p);
  if (p.state.selection.nb_files_on_screen != 0) modification_menus(p);
  // One file chosen: it becomes the file a reload brings back (for ISIS
  // data with its point count, kind of X and title).
  const int chosen = p.state.selection.selected_pattern;
  if (p.state.selection.nb_files_on_screen == 1 && chosen >= 1 && chosen <= p.store.data_file_features.size()) {
    Reader_State& r = p.readers;
    r.current_file.format_code = p.store.data_file_features(chosen).format_code;
    r.current_file.full_path = p.store.data_file_features(chosen).full_path;
    if (p.state.kind.isis_data_loaded && chosen <= p.store.nombre_de_points.size()) {
      r.first_copy_points = p.store.nombre_de_points(chosen);
      r.first_copy_two_theta = p.state.x.two_theta_data;
      r.first_copy_tof = p.state.x.tof_data;
      r.first_copy_title = p.state.legends.main_title;
    }
  }
  for (int i = 1; i <= n; ++i)
    dialog_log(p, std::string(10, ' ') + korv::fixed_text(trimmed(p.store.data_file_features(i).short_name), 32) +
                      (p.store.trace_pattern(i) != 0 ? ": Y" : ": N"));
}

// 114: the sections of multi-counter data drawn.
void select_sections_command(Curvidex_Session& s) {
  curvidex_params& p = s.p;
  dialog_log(p, "> Select sections:");
  dialog_box_select_sections(p);
  if (p.state.modes.nb_selected_sections != 0) redraw(p);
  modification_menus(p);
  for (int k = 1; k <= 7; ++k)
    dialog_log(p, std::string(10, ' ') + "section no " + fixed_integer(k, 2) + (p.store.trace_section(k) != 0 ? ": Y" : ": N"));
}

// 801: what the plot writes beside the reflections, by what is plotted.
void reflection_text_command(Curvidex_Session& s) {
  curvidex_params& p = s.p;
  const Data_Kind_State& k = p.state.kind;
  if (k.fit_profile_file || p.state.modes.peak_list_active || p.state.drawing.reflections_file_read) {
    const int first = first_drawn_pattern(p);
    const bool d_space = p.state.x.x_space == 1 && first > 0 && p.store.wavelength(first) > p.state.x.eps;
    d_space ? reflexion_text_dialog_box_2t_d(p, hooks()) : reflexion_text_dialog_box1(p, hooks());
  } else if (k.prf_file || k.profile_file_loaded) {
    reflexion_text_dialog_box3(p, 4 * p.state.seq.nb_phases + 3, hooks());
  } else if (k.microstructure_plot) {
    p.state.seq.nb_phases = 1;
    p.state.results.mic_hkl ? reflexion_text_dialog_box3(p, 7, hooks()) : reflexion_text_dialog_box1(p, hooks());
    p.state.seq.nb_phases = 0;
  }
}

}  // namespace

bool dialog_command(Curvidex_Session& s, int code) {
  curvidex_params& p = s.p;
  switch (code) {
    case 201:
      dialog_log(p, "> Focus on plot:");
      if (with_data(s)) dialog_box_focus(p, hooks());
      return true;
    case 202:
      dialog_log(p, "> Zoom on plot:");
      if (with_data(s)) new_dialog_box_zoom(p, s.settings, hooks());
      return true;
    case 113:
      select_files_command(s);
      return true;
    case 114:
      select_sections_command(s);
      return true;
    case 210:
      dialog_box_3dlines_step(p);
      if (p.dialogs.dialog_accepted != 1) return true;
      dialog_log(p, p.state.drawing.plot_3d_lines ? "> Plot 3d lines: step = " + fixed_integer(p.state.drawing.lines_3d_step, 3)
                                                  : std::string("> Don't plot 3d lines"));
      redraw(p);
      return true;
    case 212:
      dialog_log(p, "> Enter frame width:" + fixed_real(p.plot.frame_width, 5, 2));
      dialog_box_frame_width(p, s.settings);
      if (p.dialogs.dialog_accepted == 1 && p.state.selection.nb_files_on_screen > 0) redraw(p);
      return true;
    case 216:
      excluded_regions_command(s);
      return true;
    case 218:
    case 219:
      dialog_log(p, code == 218 ? "> Draw an horizontal line (Y constant):" : "> Draw a vertical line (X constant):");
      select_xy_line_value(p, code == 218 ? "Y" : "X");
      if (p.dialogs.dialog_accepted == 1) redraw(p);
      return true;
    case 316:
      dialog_box_frame_features(p, s.settings);
      if (p.dialogs.dialog_accepted == 1) redraw(p);
      return true;
    case 306:
      dialog_log(p, "> Select number of X and Y graduations");
      dialog_box_graduations(p, s.settings, hooks());
      return true;
    case 307:
      grid_command(s);
      return true;
    case 806:
      write_graduations_command(s);
      return true;
    case 501:
      wavelength_command(s);
      return true;
    case 502:
      primary_space_command(s);
      return true;
    case 507:
      if (drawn_patterns(p) == 1)
        change_x_space_from_x1_to_x2_single_pat(p, hooks());
      else
        change_x_space_from_x1_to_x2(p, hooks());
      return true;
    case 513:
      modify_space_command(s);
      return true;
    case 203:
      dialog_log(p, "> Zero shift on 2theta: constant, COS, SIN");
      if (with_data(s)) dialog_box_zero_shifts(p, hooks());
      return true;
    case 204:
      dialog_log(p, "> Shifts X and Y values with respect to the first pattern");
      if (with_data(s)) dialog_box_shifts(p, hooks());
      return true;
    case 205:
      offsets_command(s);
      return true;
    case 705:
      if (with_data(s)) dialog_box_tics_positions(p, hooks());
      return true;
    case 805:
      dialog_log(p, " Enter X, Y, main legends");
      dialog_box_legende(p);
      if (p.state.drawing.legends_changed && p.state.selection.nb_patterns > 0) redraw(p);
      return true;
    case 801:
      reflection_text_command(s);
      return true;
    case 821:
      dialog_log(p, " > Change X_axis, Y_axis, main legend positions and rotation values:");
      select_legends_positions(p, s.settings);
      if (p.dialogs.dialog_accepted == 1 && p.state.selection.nb_patterns > 0) redraw(p);
      return true;
    case 308:
    case 309:
    case 310:
    case 311:
      appearance_command(s, code);
      return true;
    default:
      return false;
  }
}

}  // namespace curvidex_classic
