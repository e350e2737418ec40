// The plot in the program: the redraw slot and the mouse routine of the
// mode it registers, the exports of the File menu and of the command files,
// the plot, Y-scale, point, reflection, text and help commands.
#include "curvidex_classic_plot_routines.h"
#include "curvidex_classic_fit_mouse.h"
#include "curvidex_classic_viewers.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "curvidex_background.h"
#include "curvidex_bitmap.h"
#include "curvidex_conversions.h"
#include "curvidex_dessin.h"
#include "curvidex_frame.h"
#include "curvidex_front_end_dialogs.h"
#include "curvidex_hpgl.h"
#include "curvidex_integration.h"
#include "curvidex_log.h"
#include "curvidex_menu.h"
#include "curvidex_peak_modes.h"
#include "curvidex_plot_text.h"
#include "curvidex_point_modes.h"
#include "curvidex_postscript.h"
#include "curvidex_profiles.h"
#include "curvidex_reflection_lists.h"
#include "curvidex_reflections.h"
#include "curvidex_system.h"
#include "curvidex_region_dialogs.h"
#include "curvidex_texts.h"
#include "curvidex_toolbars.h"
#include "curvidex_yscale.h"
#include "curvidex_zoom_mode.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_os.h"

namespace curvidex_classic {

namespace {

namespace gui = korv::gui;

// The hooks the registered mouse routines call (they must outlive the
// registration) and the menu routines the plot's stand in front of.
struct Plot_Routines_State {
  Command_Slots behind;
  Point_Mode_Hooks points;
  Peak_Mode_Hooks peaks;
  Reflection_Hooks reflections;
  int integration_window = -1;
  std::string integration_file;
};

Plot_Routines_State& kept() {
  static Plot_Routines_State k;
  return k;
}

const Plot_Settings_Type& settings() { return session().settings; }
Plot_Canvas main_canvas(const curvidex_params& p) { return Plot_Canvas{p.window.main_window, 0, 0, 0}; }

void log_line(curvidex_params& p, const std::string& line) {
  if (p.state.dirs.log_enabled) write_log_file(p, line);
}

// ---- the redraw and the mouse modes ---------------------------------------

void register_mouse(curvidex_params& p) {
  const Plot_Settings_Type& s = settings();
  const Plot_Canvas c = main_canvas(p);
  const Mode_State& m = p.state.modes;
  constexpr int events = gui::mouse_click | gui::mouse_right_click | gui::mouse_moved;
  if (m.background_mode || m.points_mode || m.integration_mode)
    install_mouse_mode(p, s, c, kept().points);
  else if (m.mouse_fit_mode)
    install_mouse_fit(p, c, kept().points.mouse);
  // The canvas copied for the call: a redraw from the callback replaces it.
  else if (m.add_peaks_mode)
    gui::mouse_watch(c.window, events, [&p, &s, c](const gui::MouseEvent& e) {
      const Plot_Canvas canvas = c;
      add_peaks_proc(p, s, canvas, e, kept().peaks);
    });
  else if (m.remove_peaks_mode)
    gui::mouse_watch(c.window, events, [&p, &s, c](const gui::MouseEvent& e) {
      const Plot_Canvas canvas = c;
      remove_peaks_proc(p, s, canvas, e, kept().peaks);
    });
  else
    install_mouse_zoom(p, s, c.window, kept().points.mouse);
}

// The redraw of the main window ("no_plot": the limits and mapping only).
void plot_redraw(curvidex_params& p, const char* mode) {
  p.plot.status_field_count = p.window.status_item_count == 6 ? 6 : 3;
  if (std::string(mode) == "no_plot") {
    prepare_redraw(p, settings());
    return;
  }
  dessin(p, settings(), main_canvas(p), Redraw_Hooks{register_mouse, [&p](const std::string& line) { log_line(p, line); }});
  // The navigation buttons stand on the toolbar while a zoom or a focus
  // holds the view; a redraw of the whole data (that read) hides them.
  const View_State& v = p.state.view;
  const bool held = v.zoom_range_set || v.focus_range_set;
  if (!held && !p.state.command.read_ok) return;
  if (held != p.state.drawing.nav_buttons_shown) modif_powder_toolbar(p);
  // The browse pairs of a listed profile series or folder and of a
  // sequential reflection list; single-crystal scans take their own toolbar.
  Drawing_State& d = p.state.drawing;
  if (p.state.seq.prf_series || p.state.seq.prf_folder_list) {
    d.prf_buttons_shown = false;
    modif_toolbar(p, "prf");
  }
  if (p.state.kind.seq_hkl_plot) {
    d.hkl_buttons_shown = false;
    modif_toolbar(p, "hkl");
  }
  if (p.state.x.single_crystal_data || p.readers.single_crystal_toolbar) set_single_crystal_toolbar(p);
}

void redraw_now() { plot_redraw(session().p, "plot"); }

void status_field(int field, const std::string& text) {
  curvidex_params& p = session().p;
  if (field < 1 || field > p.window.status_item_count) return;
  p.window.status_items[static_cast<size_t>(field - 1)].text = text;
  show_status_bar(p);
}

// The point popup on the screen: the window's place plus the pixel of the
// last click, moved right and down.
void show_popup(const std::vector<std::string>& items, int right, int down) {
  const curvidex_params& p = session().p;
  const gui::WindowRecord* w = gui::find_window(p.window.main_window);
  if (!w || items.empty()) return;
  gui::popup_clear();
  const int n = std::min(static_cast<int>(items.size()), gui::popup_slots);
  for (int i = 0; i < n; ++i) gui::popup_set_item(i + 1, items[static_cast<size_t>(i)]);
  const int x = static_cast<int>(p.plot.cursor_u * static_cast<float>(w->width));
  const int y = static_cast<int>(p.plot.cursor_v * static_cast<float>(w->height));
  gui::popup_show_on_screen(p.window.main_window, w->x + x + right, w->y + y + down, n);
}

// The results of an integration between two points: the window, the log
// and the results file of the mode.
void integrate(int lower, int upper) {
  curvidex_params& p = session().p;
  Plot_Routines_State& k = kept();
  const Integration_Result r = calcul_integration(p, lower, upper);
  const int P = current_pattern(p);
  filled_polygone(p, main_canvas(p), P, lower, upper);
  // The window titled with the pattern's file.
  const std::string title = P <= p.store.data_file_features.size() ? right_trimmed(p.store.data_file_features(P).full_path)
                                                                     : std::string();
  // Black lines, the heading (line 2) red.
  std::vector<int> colours(r.window_lines.size(), 0);
  if (colours.size() > 1) colours[1] = 255;
  show_text_window(k.integration_window, title, 0.6f, 0.05f, 0.35f, 0.3f, r.window_lines, 160, colours);
  for (const std::string& line : r.window_lines) log_line(p, line);
  if (k.integration_file.empty() || r.file_line.empty()) return;
  std::string reason;
  if (!append_file_replacing(k.integration_file, right_trimmed(r.file_line) + '\n', reason))
    curvidex_box("Curvidex message:", "! " + reason + " !");
}

void crystallinity() {
  curvidex_params& p = session().p;
  // The estimate reads the background arrays: the mouse's sorted points.
  const std::vector<float>& xs = p.plot.background_x;
  const int n = static_cast<int>(std::min(xs.size(), p.plot.background_y.size()));
  p.arith.background_X = Array1<float>(std::max(n, 1), 0.0f);
  p.arith.background_Y = Array1<float>(std::max(n, 1), 0.0f);
  for (int i = 1; i <= n; ++i)
    p.arith.background_X(i) = xs[size_t(i - 1)], p.arith.background_Y(i) = p.plot.background_y[size_t(i - 1)];
  p.state.modes.nb_background_points = n;
  float rate = 0.0f;
  std::string text;
  crystallinity_rate(p, rate, text);
  if (!text.empty()) curvidex_box("Curvidex message:", text);
  // The list of the background points, when open, gets the result too.
  const int list = p.plot.background_window;
  if (list >= 0 && gui::find_window(list)) {
    gui::line_window_write(list, "");
    gui::line_window_write(list, text.substr(0, 256));
  }
}

// A refinement's profile file rewritten since it was read (the mouse moves
// over the plot while the refinement runs): read again, the view kept.
bool profile_rewritten() {
  curvidex_params& p = session().p;
  const auto read = session().routines.readers.lecture_rietveld_file;
  if (!read || !profile_file_changed(p)) return false;
  const View_State view = p.state.view;
  p.state.files.input_file_name = p.store.data_file_features(1).full_path;
  p.state.command.format_code = 101;
  p.state.selection.nb_patterns = p.state.selection.nb_files_on_screen = 0;
  read(p);
  p.state.view = view;
  log_line(p, "> Profile file read again: " + p.state.files.input_file_name);
  return p.state.command.read_ok;
}

void set_hooks() {
  Plot_Routines_State& k = kept();
  Mouse_Hooks mouse;
  mouse.redraw = redraw_now;
  mouse.status = status_field;
  mouse.profile_changed = profile_rewritten;
  mouse.click = [](float u, float v) {
    curvidex_params& p = session().p;
    click_identification(p, settings(), main_canvas(p), u, v, kept().reflections);
  };
  mouse.hover = [](float u, float v) {
    curvidex_params& p = session().p;
    affichage_hkl(p, settings(), main_canvas(p), false, u, v, kept().reflections);
  };
  k.points = Point_Mode_Hooks{};
  k.points.mouse = mouse;
  k.points.integrate = integrate;
  k.points.crystallinity = crystallinity;
  k.points.close_integration_window = [] { close_text_window(kept().integration_window); };
  k.peaks = Peak_Mode_Hooks{};
  k.peaks.mouse = mouse;
  k.reflections.info_line = [](const std::string& line) { affichage_info_reflexions(session().p, line); };
  k.reflections.peak_line = [](const std::string& line) { affichage_info_reflexions_plv(session().p, line); };
  k.reflections.popup = show_popup;
  k.reflections.redraw = redraw_now;
}

bool no_data(curvidex_params& p);

// ---- the exports ----------------------------------------------------------

std::string save_name(const std::string& title, const std::string& folder, const std::string& description,
                      const std::string& pattern) {
  gui::FileRequest r;
  r.title = title;
  r.filter = description + "|" + pattern;
  r.flags = gui::file_save | gui::file_prompt;
  r.start_name = folder;
  std::string name;
  if (!gui::select_file(r, name)) return {};
  return name;
}

Export_Hooks export_hooks(curvidex_params& p) {
  Export_Hooks h;
  h.save_name = save_name;
  h.box = curvidex_box;
  h.log = [&p](const std::string& line) { log_line(p, line); };
  return h;
}

// The viewer of an interactive export, asked for first, on the written file
// (remembered as the file of its kind).
void launch_appli(const std::string& kind, const std::string& path) {
  const bool ps = kind == "PS" || kind == "EPS", hgl = kind == "HGL";
  if (!viewer_question(ps ? "Launch the PostScript viewer ?" : hgl ? "Launch the HGL viewer ?" : "Launch the BMP viewer ?"))
    return;
  curvidex_params& p = session().p;
  File_Names& f = p.state.files;
  (ps ? f.ps_file_name : hgl ? f.hpgl_file_name : f.bmp_file_name) = f.current_file_name = path;
  if (ps)
    run_ps_viewer(p, settings());
  else if (hgl)
    run_hgl_viewer(p, settings());
  else
    run_bmp_viewer(p, settings());
}

// The orientation of the page: the dialog of the page orientation, which
// has no Cancel.
bool page_orientation(curvidex_params& p) {
  orientation_box(p);
  return true;
}

void postscript_command(curvidex_params& p) {
  if (no_data(p) || !page_orientation(p)) return;
  const std::string path = create_postscript_file(p, settings(), "", export_hooks(p));
  if (!path.empty()) launch_appli("PS", path);
}

void hpgl_command(curvidex_params& p) {
  if (no_data(p) || !page_orientation(p)) return;
  const std::string path = create_hpgl_file(p, settings(), export_hooks(p));
  if (!path.empty()) launch_appli("HGL", path);
}

void bmp_command(curvidex_params& p) {
  if (no_data(p)) return;
  const std::string path = create_bmp_file(p, settings(), "", export_hooks(p));
  if (!path.empty()) launch_appli("BMP", path);
}

// The command files' exports: the name follows the current file.
void command_postscript(curvidex_params& p, const char* mode, const std::string&) {
  create_postscript_file(p, settings(), mode, export_hooks(p));
}
void command_bmp(curvidex_params& p, const char* mode, const std::string&) {
  create_bmp_file(p, settings(), mode, export_hooks(p));
}

// ---- the texts ------------------------------------------------------------

Text_Hooks text_hooks(curvidex_params& p) {
  Text_Hooks h;
  h.box = curvidex_box;
  h.log = [&p](const std::string& line) { log_line(p, line); };
  h.start = [](const std::vector<std::string>& args) {
    const korv::os::ProcessResult r = korv::os::start_process(args);
    if (!r.started) curvidex_box("Curvidex message:", "! " + args.front() + " could not be started: " + r.error + " !");
    return r.started;
  };
  return h;
}

void warning_no_file_slot(curvidex_params& p) { warning_no_file(p, text_hooks(p)); }

bool no_data(curvidex_params& p) {
  if (p.state.selection.nb_patterns > 0) return false;
  warning_no_file_slot(p);
  return true;
}

void calcul_extrema_slot(curvidex_params& p) { calcul_extrema(p, settings()); }

// ---- the menus ------------------------------------------------------------

bool behind(Command_Group_Routine Command_Slots::* slot, curvidex_params& p, int code) {
  const Command_Group_Routine r = kept().behind.*slot;
  return r && r(p, code);
}

bool file_menu(curvidex_params& p, int code) {
  switch (code) {
    case 116:
      log_line(p, "> Display infos about the data files:");
      display_file_infos(p);
      return true;
    case 132:
      postscript_command(p);
      return true;
    case 133:
      hpgl_command(p);
      return true;
    case 134:
      bmp_command(p);
      return true;
    default:
      return behind(&Command_Slots::file_menu, p, code);
  }
}

// The view buttons: moves and scales of the view of the last redraw.
void view_button(curvidex_params& p, int code) {
  View_State& v = p.state.view;
  const float w = p.plot.plot_xrange, h = p.plot.plot_yrange;
  switch (code) {
    case 2001: v.view_x_min = v.data_x_min, v.view_x_max = v.data_x_min + w; break;
    case 2002: v.view_x_min -= 0.1f * w, v.view_x_max -= 0.1f * w; break;
    case 2003: v.view_x_min += 0.1f * w, v.view_x_max += 0.1f * w; break;
    case 2004: v.view_x_min = v.data_x_max - w, v.view_x_max = v.data_x_max; break;
    case 2005:
      if (v.view_x_min + 0.1f * w < v.view_x_max - 0.1f * w) v.view_x_min += 0.1f * w, v.view_x_max -= 0.1f * w;
      break;
    case 2006: v.view_x_min -= 0.1f * w, v.view_x_max += 0.1f * w; break;
    case 2007: v.view_x_min = v.data_x_min, v.view_x_max = v.data_x_max; break;
    case 2008:
      if (v.view_y_min < v.view_y_max - 0.1f * h)
        v.view_y_max -= 0.1f * h;
      else
        v.view_y_min -= 0.1f * h;
      break;
    case 2009: v.view_y_max += 0.1f * h; break;
    case 2010: calcul_yextrema_range(p); break;
    case 2011: v.view_y_min += 0.1f * h, v.view_y_max += 0.1f * h; break;
    case 2012: v.view_y_min -= 0.1f * h, v.view_y_max -= 0.1f * h; break;
    default: return;
  }
  // The view stays as the button left it (the buttons are shown only
  // while a zoom or a focus holds the view); an X button puts both X
  // graduation switches on, a Y button both Y ones, the other axis as it was.
  if (!v.focus_range_set) v.zoom_range_set = true;
  if (code <= 2007)
    v.auto_x_first = v.auto_x_last = true;
  else
    v.auto_y_first = v.auto_y_last = true;
  if ((p.state.modes.add_peaks_mode || p.state.modes.remove_peaks_mode) && code != 2011) {
    clear_status(p);
    show_status_bar(p);
  }
  plot_redraw(p, "plot");
}

bool plot_menu(curvidex_params& p, int code) {
  if (code == 207 || code == 208) {
    plot_3d_options(p, settings(), code == 207 ? '-' : '+');
    plot_redraw(p, "plot");
    return true;
  }
  if (code >= 2001 && code <= 2012) {
    if (!no_data(p)) view_button(p, code);
    return true;
  }
  return behind(&Command_Slots::plot_menu, p, code);
}

Y_Scale_Hooks y_scale_hooks() { return {redraw_now, curvidex_box}; }

bool options_menu(curvidex_params& p, int code) {
  struct Scale_Item {
    int code;
    bool Y_Scale_State::* current;
    const char* log;
    bool (*apply)(curvidex_params&, const std::string&, const Y_Scale_Hooks&);
  };
  static const Scale_Item items[] = {{302, &Y_Scale_State::y_linear, "> Change Y scale to linear Y", linear_y_scale},
                                     {303, &Y_Scale_State::y_log, "> Change Y scale to log(Y)", log_y_scale},
                                     {304, &Y_Scale_State::y_sqrt, "> Change Y scale to SQRT(Y)", sqrt_y_scale},
                                     {305, &Y_Scale_State::y_iq2, "> Change Y scale to Y(Q).Q2", y_q2_scale}};
  for (const Scale_Item& i : items) {
    if (i.code != code) continue;
    if (p.state.y_scale.*i.current) return true;  // the scale in use: nothing
    log_line(p, i.log);
    // Y Q^2 only over Q.
    if (code != 305 || p.state.x.x_space == x_space_q) i.apply(p, "plot", y_scale_hooks());
    return true;
  }
  return behind(&Command_Slots::options_menu, p, code);
}

// The status bar of a point mode: its help in the first field.
void mode_status(curvidex_params& p, const char* help) {
  new_status(p);
  if (help) {
    p.window.status_items[0].width = 0.5f;
    p.window.status_items[0].style = gui::status_plain;
    p.window.status_items[0].text = help;
  }
  show_status_bar(p);
}

// 406 (background points) and 408 (a selection), mirrors of each other:
// the points of the other mode are offered for saving first.
void start_pick_mode(curvidex_params& p, bool background) {
  Mode_State& m = p.state.modes;
  const Quit_Hooks& saves = session().routines.quit;
  log_line(p, background ? "> Select background points" : "> Select points");
  m.mouse_fit_mode = m.integration_mode = false;
  (background ? m.points_mode : m.background_mode) = false;
  int& other = background ? m.nb_selected_points : m.nb_background_points;
  const auto save = background ? saves.save_selected_points : saves.save_background_points;
  if (other != 0 && save) save(p);
  other = 0;
  (background ? m.background_mode : m.points_mode) = true;
  mode_status(p, nullptr);
  plot_redraw(p, "plot");
  m.satellite_search = false;
  m.peak_list_active = !background;
  m.background_list_active = background;
  // The selection is the active list now, not the search's.
  if (!background) p.plot.peak_list_from_search = false;
  // The menus follow the list now active (its Cancel display among them).
  modification_menus(p);
}

bool points_menu(curvidex_params& p, int code) {
  Mode_State& m = p.state.modes;
  switch (code) {
    case 406:
    case 408:
      start_pick_mode(p, code == 406);
      return true;
    case 417:
    case 418:
      log_line(p, code == 417 ? "> Add reflexions to the automatic peaks list:"
                              : "> Remove reflexions from the automatic peaks list:");
      m.add_peaks_mode = code == 417;
      m.remove_peaks_mode = code == 418;
      mode_status(p, code == 417 ? "Mouse: Left: select position & intensity  / Right: Valid & exit"
                                 : "Mouse: Left: select peak to remove / Right: Valid & exit");
      // The redraw registers the mode's routine; the flag is cleared at once,
      // so the routine lasts until its right click or the next redraw.
      plot_redraw(p, "plot");
      m.add_peaks_mode = m.remove_peaks_mode = false;
      return true;
    case 419: {
      log_line(p, "> Cancel display of peak/background points");
      p.state.scan.nb_edited_peaks = 0;
      p.state.selection.calc_pattern = 0;
      m.nb_selected_points = m.nb_background_points = 0;
      m.points_mode = m.background_mode = false;
      // With one pattern or none nothing is drawn again; every other item
      // keeps its state.
      if (p.state.selection.nb_patterns <= 1) return true;
      // The last curve goes, whatever it holds (a list or a file).
      --p.state.selection.nb_patterns;
      if (p.state.selection.nb_patterns == 1) p.state.selection.selected_pattern = 1;
      m.peak_list_active = m.background_list_active = false;
      grey_menu_items(p, {113, 417, 418, 419});
      plot_redraw(p, "plot");
      return true;
    }
    default:
      return behind(&Command_Slots::points_menu, p, code);
  }
}

// The results file of an integration, in the current folder: the selected
// file's name (no folder) up to its first "." with "_INT"; for a scan
// series without a "." the entry's title after its last separator with
// "_INT"; else cvx_integration.int.
std::string integration_file_name(const curvidex_params& p) {
  const int k = p.state.selection.selected_pattern;
  if (k < 1 || k > p.store.data_file_features.size()) return "cvx_integration.int";
  const Data_File_Features_Type& f = p.store.data_file_features(k);
  const std::string name(korv::file_part(right_trimmed(f.full_path)));
  const size_t dot = name.find('.');
  if (dot != std::string::npos) return name.substr(0, dot + 1) + "_INT";
  if (p.state.kind.scan_series_loaded) {
    const std::string title = right_trimmed(f.title);
    const size_t sep = title.find_last_of("\\/");
    if (sep != std::string::npos) return title.substr(sep + 1) + "_INT";
  }
  return "cvx_integration.int";
}

bool calculations_menu(curvidex_params& p, int code) {
  if (code != 611) return behind(&Command_Slots::calculations_menu, p, code);
  log_line(p, "> Integration calculation");
  Mode_State& m = p.state.modes;
  m.background_mode = m.mouse_fit_mode = m.points_mode = false;
  m.nb_selected_points = m.nb_background_points = 0;
  mode_status(p, nullptr);
  m.integration_mode = true;
  kept().integration_file = integration_file_name(p);
  const std::string head =
      "        Xlow       Xhigh    centroid     left BG  right BG   Integr. int.      pos. part      neg. part";
  std::string reason;
  if (append_file_replacing(kept().integration_file, head + '\n', reason))
    log_line(p, head);
  else
    curvidex_box("Curvidex message:", "! " + reason + " !");
  plot_redraw(p, "plot");
  return true;
}

bool rietveld_menu(curvidex_params& p, int code) {
  switch (code) {
    case 701:
      log_line(p, "> Display the Bragg reflexions");
      close_text_window(p.plot.bragg_list_window);
      if (const std::string why = liste_hkl(p, [&p](const std::string& line) { log_line(p, line); }); !why.empty())
        curvidex_box("Curvidex message:", "! " + why + " !");
      return true;
    case 2013:
    case 2014:
      // A sequential reflection or microstructure plot steps its series
      // (the routine installed before).
      if (behind(&Command_Slots::rietveld_menu, p, code)) return true;
      if (code == 2013)
        affichage_reflexion_precedente(p, settings(), main_canvas(p));
      else
        affichage_reflexion_suivante(p, settings(), main_canvas(p));
      return true;
    default:
      return behind(&Command_Slots::rietveld_menu, p, code);
  }
}

bool text_menu(curvidex_params& p, int code) {
  switch (code) {
    case 802:
      log_line(p, "> Display the reflexions list");
      close_text_window(p.plot.positions_list_window);
      display_liste_reflexions(p, curvidex_box, {}, [&p](const std::string& line) { log_line(p, line); });
      return true;
    case 804: {
      bool& on = p.state.drawing.filenames_window;
      on = !on;
      log_line(p, on ? "> Write files names in a window" : "> Don't write files names in a window");
      p.window.menu_item_state[804] = on ? gui::menu_checked : 0;
      apply_menu_states(p, p.window.main_window);
      write_filenames_in_a_window(p, on);
      return true;
    }
    default:
      return behind(&Command_Slots::text_menu, p, code);
  }
}

bool help_menu(curvidex_params& p, int code) {
  struct Guide {
    int code;
    const char* name;
    const char* log;
  };
  static constexpr Guide guides[] = {
      {1101, "curvidex.ins", "> Edit Curvidex user's guide (Curvidex.ins file)"},
      {1103, "pravelin.ins", "> Edit PRAVELIN user's guide (PRAVELIN.ins file)"},
      {1108, "wdicvol04.ins", "> Edit DICVOL user's guide (WDICVOL04.ins file)"},
      {1109, "treor.ins", "> Edit TREOR user's guide (TREOR.ins file)"},
      {1110, "ito.ins", "> Edit ITO user's guide (ITO.ins file)"},
      {1111, "SuperCell.inf", "> Edit SuperCell user's guide (SuperCell.inf file)"},
      {1113, "Symmodes.inf", "> Edit Symmodes user's guide (Symmodes.inf file)"},
      {1115, "Integrax.inf", "> Edit Integrax user's guide (Integrax.inf file)"},
      {1117, "curvidex.new", "> Display Curvidex news (Curvidex.new file)"},
      {1120, "pv2k.inf", "> Display Pravelin news (pv2k.inf)"}};
  for (const Guide& g : guides)
    if (g.code == code) {
      log_line(p, g.log);
      edit_user_guide(p, settings(), g.name, text_hooks(p));
      return true;
    }
  if (code == 1123) {
    log_line(p, "> Display Curvidex settings (Curvidex.set file)");
    curvidex_set(p, settings(), text_hooks(p));
    return true;
  }
  if (code == 1139) {
    text_about_curvidex(p, text_hooks(p));
    return true;
  }
  return behind(&Command_Slots::help_menu, p, code);
}

}  // namespace

void install_plot_routines(Command_Slots& sl) {
  Plot_Routines_State& k = kept();
  k.behind = sl;
  set_hooks();
  sl.file_menu = file_menu;
  sl.plot_menu = plot_menu;
  sl.options_menu = options_menu;
  sl.points_menu = points_menu;
  sl.calculations_menu = calculations_menu;
  sl.rietveld_menu = rietveld_menu;
  sl.text_menu = text_menu;
  sl.help_menu = help_menu;
  sl.modules.dessin = plot_redraw;
  sl.modules.warning_no_file = warning_no_file_slot;
  sl.modules.calcul_extrema = calcul_extrema_slot;
  sl.modules.calcul_yextrema_range = calcul_yextrema_range;
  sl.modules.create_postscript_file = command_postscript;
  sl.modules.create_bmp_file = command_bmp;
}

}  // namespace curvidex_classic
