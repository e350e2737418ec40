// The program's routines of the readers, writers, plot files and tools: the
// slots of the dispatcher, the command line and the command files filled
// with them, their questions asked by the kit's boxes and item dialogs.
#include "curvidex_classic_modules.h"
#include "curvidex_dialog_fields.h"
#include "curvidex_format.h"

#include "curvidex_classic_plot_routines.h"
#include "curvidex_classic_viewers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "curvidex_cgf_file.h"
#include "curvidex_combine.h"
#include "curvidex_conversions.h"
#include "curvidex_crystal_tools.h"
#include "curvidex_cvx_file.h"
#include "curvidex_dessin.h"
#include "curvidex_export_dialogs.h"
#include "curvidex_export_files.h"
#include "curvidex_fit_point_dialogs.h"
#include "curvidex_format_dialogs.h"
#include "curvidex_macros.h"
#include "curvidex_menu.h"
#include "curvidex_microstructure.h"
#include "curvidex_multicolumn.h"
#include "curvidex_point_lists.h"
#include "curvidex_profiles.h"
#include "curvidex_readers.h"
#include "curvidex_reflection_text_dialogs.h"
#include "curvidex_region_dialogs.h"
#include "curvidex_selection_dialogs.h"
#include "curvidex_shifts.h"
#include "curvidex_space_groups.h"
#include "curvidex_system.h"
#include "curvidex_texts.h"
#include "curvidex_tool_windows.h"
#include "curvidex_yscale.h"
#include "korv_gui.h"
#include "korv_io_format.h"

namespace curvidex_classic {

namespace {

namespace gui = korv::gui;

// What the routines keep between commands.
struct Module_State {
  Export_Values values;
  Export_State exports;
  Hkl_Generation_Type gen;
  Space_Group_List groups;
  Plot_File_View view;  // the view of the last plot file read, written back on a save
  int weight_window = -1;
  int sg_input_window = -1, sg_output_window = -1;  // the space-group tool's windows
};

Module_State& kept() {
  static Module_State m;
  return m;
}

}  // namespace

void take_pcr_cell_wave_group(curvidex_params& p, const std::string& pcr) {
  for (const char* item : {"CELL", "WAVE", "SPACE_GROUP"}) read_pcr_file(p, kept().gen, pcr, item);
}

namespace {

bool blank_text(const std::string& t) { return t.find_first_not_of(' ') == std::string::npos; }

void log_line(curvidex_params& p, const std::string& line) {
  if (p.state.dirs.log_enabled) write_log_file(p, line);
}

Report_Sinks sinks(curvidex_params& p) {
  return {curvidex_box, [&p](const std::string& line) { log_line(p, line); }};
}

void redraw(curvidex_params& p) {
  if (const auto d = session().routines.modules.dessin) d(p, "plot");
}

// An item dialog of edit fields, check boxes and one combo, with OK and
// Cancel; true on OK.
struct Field {
  const char* caption;
  std::string* text = nullptr;
  int* flag = nullptr;  // a check box
  bool beside = false;  // to the right of the field before
};
bool fields_dialog(const std::string& caption, const std::vector<Field>& fields, int* combo = nullptr,
                   const std::vector<std::string>& combo_items = {}, const char* combo_caption = "") {
  gui::ItemDialog d;
  d.caption = caption;
  for (const Field& f : fields) {
    gui::DialogItem i;
    i.caption = f.caption;
    if (f.text) i.kind = gui::ItemKind::Edit, i.text = f.text;
    if (f.flag) i.kind = gui::ItemKind::Check, i.integer = f.flag;
    i.same_row = f.beside;
    d.items.push_back(i);
  }
  if (combo) {
    gui::DialogItem i;
    i.kind = gui::ItemKind::Combo;
    i.caption = combo_caption;
    i.integer = combo;
    i.items = combo_items;
    d.items.push_back(i);
  }
  gui::DialogItem ok, cancel;
  ok.kind = cancel.kind = gui::ItemKind::Button;
  ok.caption = "OK", ok.code = 1;
  cancel.caption = "Cancel", cancel.code = 2;
  d.items.push_back(ok);
  d.items.push_back(cancel);
  return gui::item_dialog_run(in_session_dialog_font(d)) == 1;
}

// A number field as text and back; false when it is no number.
std::string text_of(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6g", static_cast<double>(v));
  return b;
}
bool number_of(const std::string& t, float& v) {
  try {
    size_t used = 0;
    const float x = std::stof(t, &used);
    if (t.find_first_not_of(' ', used) != std::string::npos) return false;
    v = x;
    return true;
  } catch (...) {
    return false;
  }
}
// The first value out of its range (values without a range: finite), with
// the box that names its field and the limit; -1 when all lie in range.
int out_of_range(const std::vector<std::pair<const char*, float*>>& values, const std::vector<float>& read,
                 const std::vector<Number_Range>& ranges) {
  for (size_t i = 0; i < read.size(); ++i) {
    const float v = read[i];
    if (!std::isfinite(v)) {
      curvidex_box("Curvidex message: ", std::string("! ") + values[i].first + " must be a finite number !");
      return static_cast<int>(i);
    }
    if (i >= ranges.size()) continue;
    const Number_Range& r = ranges[i];
    if ((r.above ? v > r.lo : v >= r.lo) && v <= r.hi) continue;
    curvidex_box("Curvidex message: ", std::string("! ") + values[i].first + " must be " +
                                           (r.above ? "above " : "at least ") + text_of(r.lo) + " and at most " +
                                           text_of(r.hi) + " !");
    return static_cast<int>(i);
  }
  return -1;
}
bool numbers_dialog(const std::string& caption, const std::vector<std::pair<const char*, float*>>& values,
                    const std::vector<std::pair<const char*, int*>>& checks,
                    const std::vector<Number_Range>& ranges = {}) {
  std::vector<std::string> texts;
  for (const auto& v : values) texts.push_back(text_of(*v.second));
  for (;;) {
    std::vector<Field> fields;
    for (size_t i = 0; i < values.size(); ++i) fields.push_back({values[i].first, &texts[i], nullptr});
    for (const auto& c : checks) fields.push_back({c.first, nullptr, c.second});
    if (!fields_dialog(caption, fields)) return false;
    bool all = true;
    std::vector<float> read(values.size());
    for (size_t i = 0; i < values.size() && all; ++i) all = number_of(texts[i], read[i]);
    if (!all) {
      curvidex_box("Curvidex message: ", "! Please enter numbers !");
      continue;
    }
    if (out_of_range(values, read, ranges) >= 0) continue;
    for (size_t i = 0; i < values.size(); ++i) *values[i].second = read[i];
    return true;
  }
}

// The save dialog of the writers and the plot files; blank when cancelled.
// A file that is added to is taken as it is, without the question.
std::string save_dialog(const std::string& title, const std::string& label, const std::string& pattern,
                        const std::string& folder, const std::string& initial, bool replace_question = true) {
  gui::FileRequest r;
  r.title = title;
  r.filter = label + "|" + pattern;
  r.flags = replace_question ? gui::file_save | gui::file_prompt : gui::file_save;
  r.start_name = initial.empty() ? folder : initial;
  std::string name;
  if (!gui::select_file(r, name)) return {};
  return name;
}

// The readers' questions.
Reader_Callbacks reader_callbacks(curvidex_params& p) {
  Reader_Callbacks cb;
  cb.out = sinks(p);
  cb.two_theta_tof = [&p](bool& tof) { return dialog_box_2theta_tof(p, tof); };
  // The reading box while the file is read, then the processing box until
  // the plot is drawn; a read that fails closes it.
  cb.reading_box = [&p](const std::string& mode) {
    if (mode == "read" || mode == "process")
      create_reading_data_box(p, mode, p.readers.data_file_name);
    else
      close_reading_data_box(p);
  };
  cb.counts_per_second = [&p](bool& cps, const std::string& title) {
    int c = cps ? 1 : 0;
    if (!dialog_box_cps(p, c, title)) return false;
    cps = c != 0;
    return true;
  };
  cb.instrm11_data_type = [&p](bool& normalised) {
    int k = normalised ? 1 : 0;
    instrm11_data_type(p, k);
    normalised = k == 1;
    return p.dialogs.dialog_accepted == 1;
  };
  cb.redraw = [&p] { redraw(p); };
  cb.reinitialise = [](curvidex_params&) { reinitialisation(session()); };
  // The walk window: a small box without title, its one button "Stop
  // HKLrama" closing it and asking the walk to stop.
  cb.walk_window = [&p](bool open) {
    static gui::ItemDialog box;
    static int shown = 0;
    if (!open) {
      if (shown != 0 && gui::item_dialog_modeless() == shown) gui::item_dialog_close();
      shown = 0;
      return;
    }
    gui::DialogItem stop;
    stop.kind = gui::ItemKind::Button;
    stop.caption = "Stop HKLrama";
    stop.pressed = [&p] {
      curvidex_params& q = p;
      shown = 0;
      proc_stop_hklrama(q);
      // Last: closing the box destroys this closure with it.
      gui::item_dialog_close();
    };
    box = gui::ItemDialog{};
    box.items = {stop};
    shown = gui::item_dialog_open(box);
  };
  // One second in hundredths, the Stop button served.
  cb.walk_wait = [&p] {
    for (int i = 0; i < 100 && !p.readers.walk_stop_request; ++i) {
      gui::pause_serving(10);
      gui::serve_callbacks();
      if (gui::input_ended() && !p.readers.walk_stop_request) return false;
    }
    return true;
  };
  cb.choose_scan = [](const std::vector<std::string>& names, int& chosen) {
    gui::ItemDialog d;
    d.caption = "Select reflexion to plot:";
    gui::DialogItem list, ok, cancel;
    list.kind = gui::ItemKind::List;
    list.items = names;
    chosen = 1;
    list.integer = &chosen;
    ok.kind = cancel.kind = gui::ItemKind::Button;
    ok.caption = "OK", ok.code = 1;
    cancel.caption = "Cancel", cancel.code = 2;
    d.items = {list, ok, cancel};
    return gui::item_dialog_run(in_session_dialog_font(d)) == 1;
  };
  return cb;
}

// Readers' slots: the file named by input_file_name, of code format_code.
// Every reader of the program: the file read is no longer a fit's profile
// file shown (the profile reader and the fits' own loads mark it after the
// read).
void read_data_file(curvidex_params& p) {
  p.state.kind.profile_file_shown = false;
  Reader_State& r = p.readers;
  r.data_file_name = p.state.files.input_file_name;
  r.data_file_format = p.state.command.format_code;
  r.command_line_load = p.state.command.from_command_line || p.state.command.command_file_mode;
  Reader_Callbacks cb = reader_callbacks(p);
  // The columns of a multi-column file to draw (up to 80 of them); a
  // command file runs without questions.
  if (!p.state.command.command_file_mode)
    cb.select_files = [](curvidex_params& q, int items) { dialog_box_select_files(q, items); };
  lecture_fichier(p, session().settings, cb);
  if (p.state.command.read_ok) p.state.files.current_file_name = r.data_file_name;
  // 70 counters, seven sections of ten, whichever way the file came (menu,
  // command line, command file): 114 chooses the sections drawn, 113 the
  // counters of a single one.
  if (p.state.command.read_ok && r.mpd_counters_read) {
    p.state.kind.sections_file = p.state.kind.multi_counter_data_loaded = true;
    p.state.modes.nb_selected_sections = 7;
  }
}

// The tab-separated multicolumn file chosen (code -2).
void read_xyy_file(curvidex_params& p) {
  p.state.kind.profile_file_shown = false;
  // The file asked for (dialog, command line or command file) is the one read.
  if (!blank_text(p.state.files.input_file_name)) p.state.files.current_file_name = p.state.files.input_file_name;
  lecture_fichier_xyy(p, session().settings, reader_callbacks(p));
}

// The scans of a multi-scan load at one counting time: the report in a text
// window (one at a time), the file read back unless a command file runs it.
void normalise_scans(curvidex_params& p, const char* mode) {
  static int window = -1;
  Reader_Callbacks cb = reader_callbacks(p);
  // The report window comes in a command-file run too.
  cb.text_window = [](const std::string& title, const std::vector<std::string>& lines) {
    if (window >= 0 && gui::find_window(window)) gui::close_child_window(window);
    gui::LineWindowOptions o;
    o.title = title;
    o.left = 0.1f, o.top = 0.05f, o.width = 0.8f, o.height = 0.4f;
    o.font_face = "courier";
    window = gui::line_window_open(o);
    gui::window_icon(window, "glyphs/curvidex_icon.png");  // the program's icon
    for (const std::string& l : lines) gui::line_window_write(window, l);
  };
  if (constant_time_normalization(p, session().settings, cb, mode)) {
    modification_menus(p);
    redraw(p);
  }
}

// The calculations menu with the multi-scan normalisation (609).
bool calculations_and_normalisation(curvidex_params& p, int code) {
  if (code != 609) return calculations_menu(p, code);
  log_line(p, "> Constant time normalization of data");
  normalise_scans(p, "");
  return true;
}

void read_buffer_file(curvidex_params& p) {
  p.state.kind.profile_file_shown = false;
  p.readers.data_file_name = p.state.files.input_file_name;
  lecture_fichier_tampon(p, reader_callbacks(p));
  if (p.state.command.read_ok) p.state.command.buffer_file_mode = true;
}

// The result files: the file named by input_file_name, of code format_code,
// handed to the result readers as the file to read.
void set_result_file(curvidex_params& p) {
  p.state.results.file_to_read = p.state.files.input_file_name;
  p.state.results.format_to_read = p.state.command.format_code;
}

// The reading box of the result file to read: "read" or "process" shows
// it titled with the file, anything else closes it.
std::function<void(const std::string&)> result_reading_box(curvidex_params& p) {
  return [&p](const std::string& m) {
    m == "read" || m == "process" ? create_reading_data_box(p, m, p.state.results.file_to_read)
                                  : close_reading_data_box(p);
  };
}

void read_profile_file(curvidex_params& p) {
  p.state.kind.profile_file_shown = false;
  set_result_file(p);
  Profile_Io io;
  io.report = sinks(p);
  io.select_plot_type = select_plot_type;
  io.reading_box = result_reading_box(p);
  lecture_rietveld_file(p, session().settings, io);
  if (p.state.command.read_ok) p.state.files.current_file_name = p.state.results.file_to_read;
  // A peak fit's profile file: what is shown is a fit's result, on the
  // data file it names.
  if (p.state.command.read_ok && p.state.results.format_to_read == 100) p.state.kind.profile_file_shown = true;
}

void read_microstructure_file(curvidex_params& p) {
  p.state.kind.profile_file_shown = false;
  set_result_file(p);
  lecture_mic_file(p, sinks(p), result_reading_box(p));
  if (p.state.command.read_ok) p.state.files.current_file_name = p.state.results.file_to_read;
}

// The command files' arithmetic: every plotted pattern shifted, one pattern
// offset, the X space changed without questions (a missing wavelength or
// constant leaves the patterns as they were).
void command_shift(curvidex_params& p, const char* axis, float value, int) { shift_calc(p, axis, value); }
void command_offset(curvidex_params& p, const char* axis, float value, int pattern, int) {
  offset_calc(p, axis, value, pattern);
}
int x_space_code(std::string_view w) {
  if (w == "q") return x_space_q;
  if (w == "d") return x_space_d;
  if (w == "stl") return x_space_stl;
  if (w == "1sd") return x_space_1sd;
  return x_space_raw;
}
// Reached from command files only: the message on the standard error, as
// the command files' own, and in the log.
void command_file_message(curvidex_params& p, const std::string& text) {
  std::fprintf(stderr, "curvidex: Curvidex message: %s\n", text.c_str());
  log_line(p, " => " + text);
}
void command_x_space(curvidex_params& p, const char* from, const char* to) {
  // The patterns are converted from the space they are in, never twice.
  if (p.state.x.x_space != x_space_code(from)) {
    command_file_message(p, std::string("! The patterns are not in ") + from + " space !");
    return;
  }
  if (transf_x_space(p, from, to))
    p.state.x.x_space = x_space_code(to);
  else
    command_file_message(p, std::string("! No conversion from ") + from + " to " + to +
                                " without the wavelength or constant !");
}

// The plot's text fonts are the settings' ones: written with a plot or
// session file, replaced by those such a file carries.
void fonts_to_view(Plot_File_View& v) {
  const std::array<Text_Font*, 8> f = text_fonts(session().settings);
  for (size_t k = 0; k < f.size(); ++k) v.fonts[k] = *f[k];
}
void fonts_from_view(const Plot_File_View& v) {
  Plot_Settings_Type& s = session().settings;
  const std::array<Text_Font*, 8> f = text_fonts(s);
  for (size_t k = 0; k < f.size(); ++k) {
    const float rotation = f[k]->rotation;  // the legends keep their rotation
    *f[k] = v.fonts[k];
    if (k < 3) f[k]->rotation = rotation;
  }
  font_for_dialog_box(s);
  use_dialog_font(session().p, s);
}

// A plot or session file of more patterns than Max_Patterns.
std::string store_full_text(const curvidex_params& p) {
  return " !! Increase MaxPoints in " + std::string(trimmed(p.state.dirs.settings_file_name)) +
         " to plot all the data files !!";
}

Cgf_Limits cgf_limits(const curvidex_params& p) { return {p.dims.Max_Patterns, p.dims.MaxPoints, p.dims.MaxRefl}; }

// A plot or session file's graduations: its values the user's, with
// their automatic switches.
void graduations_to_plot(const Plot_File_View& fv, curvidex_params& p) {
  View_State& v = p.state.view;
  Plot_Redraw_State& r = p.plot;
  r.x_user_first_grad = fv.x_first_graduation, r.x_user_last_grad = fv.x_last_graduation;
  r.y_user_first_grad = fv.y_first_graduation, r.y_user_last_grad = fv.y_last_graduation;
  v.auto_x_first = fv.auto_x_first_graduation, v.auto_x_last = fv.auto_x_last_graduation;
  v.auto_y_first = fv.auto_y_first_graduation, v.auto_y_last = fv.auto_y_last_graduation;
  v.auto_x_intervals = fv.auto_x_major_intervals, v.auto_y_intervals = fv.auto_y_major_intervals;
}

// The plot's excluded regions, as a plot file writes them.
void excluded_regions_to_view(const curvidex_params& p, Plot_File_View& v) {
  const Pattern_Store_Type& st = p.store;
  const int n = std::min({p.state.drawing.nb_excluded_regions, st.angle_min_zone_exclue.size(),
                          st.angle_max_zone_exclue.size()});
  v.excluded_regions.clear();
  for (int k = 1; k <= n; ++k) v.excluded_regions.push_back({st.angle_min_zone_exclue(k), st.angle_max_zone_exclue(k)});
}

// The view lines of a plot file or template, as far as they were read: the
// look, the legends, the X space and kind of plot, and the Y scale.
void plot_file_view_to_plot(const Plot_Graphic_File& file, bool tpl, curvidex_params& p) {
  const Plot_File_View& v = file.view;
  kept().view = v;
  fonts_from_view(v);
  view_to_plot(v, session().settings, p);
  graduations_to_plot(v, p);
  // The file's excluded regions are the plot's.
  Pattern_Store_Type& regions = p.store;
  const int nr = std::min(int(v.excluded_regions.size()), regions.angle_min_zone_exclue.size());
  for (int k = 1; k <= nr; ++k) {
    regions.angle_min_zone_exclue(k) = v.excluded_regions[std::size_t(k - 1)][0];
    regions.angle_max_zone_exclue(k) = v.excluded_regions[std::size_t(k - 1)][1];
  }
  p.state.drawing.nb_excluded_regions = nr;
  p.state.legends.main_title = v.main_legend;
  p.state.legends.x_legend = v.x_legend;
  p.state.legends.y_legend = v.y_legend;
  p.state.selection.error_bars = v.error_bars;
  // A "DATA: X Y COMM" block switches the (hkl) labels off; a TEXT block
  // leaves them as they were.
  if (!v.write_hkl_texts) p.state.drawing.hkl_texts = false;
  // The file's X space, and in the scattering variable the kind of data.
  X_Space_State& x = p.state.x;
  x.x_space = v.x_space;
  if (v.x_space == 1) {
    // An unknown kind is taken as time of flight.
    x.tof_data = true;
    if (v.data_kind >= 0 && v.data_kind <= 2) {
      x.two_theta_data = v.data_kind == 0;
      x.tof_data = v.data_kind == 1;
      x.energy_data = v.data_kind == 2;
    }
  }
  // The kind of plot the X space names: a microstructure plot (Williamson-
  // Hall or average size-strain) or a single-crystal profile's view.
  Data_Kind_State& kind = p.state.kind;
  if (v.mic_file_shown) {
    kind.microstructure_plot = true;
    kind.whp_plot = v.williamson_hall_plot;
    kind.ass_plot = v.size_strain_plot;
  }
  kind.sx_intensity_plot = kind.sx_intensity_plot || v.sc_sinthl_plot;
  kind.sx_f2_plot = v.sc_f2_plot;
  kind.sx_flipping_plot = kind.sx_flipping_plot || v.sc_flipping_plot;
  // A template's scale converts the profile plot's values (template_scale_to_plot).
  if (tpl) return;
  // The points are stored as the file's plot showed them: its scale,
  // unconverted.  A file without a Y SCALE word (a refinement program's)
  // keeps the scale of the plot it is read over.
  if (!v.y_linear && !v.y_log && !v.y_sqrt) return;
  Y_Scale_State& y = p.state.y_scale;
  y.y_log = v.y_log && !v.y_linear;
  y.y_sqrt = v.y_sqrt && !v.y_linear && !y.y_log;
  y.y_iq2 = false;
  y.y_linear = !y.y_log && !y.y_sqrt;
}

// The profile curves' features of a template's blocks.
void template_features_to_plot(const Plot_Graphic_File& file, curvidex_params& p) {
  Pattern_Store_Type& st = p.store;
  const int blocks = int(file.patterns.size());
  // Only the features a block gives change: the others keep the curve's
  // current look.
  for (int k = 1; k <= blocks && k <= st.PRF_pattern_features.size(); ++k)
    if (file.patterns[std::size_t(k - 1)].features_read)
      st.PRF_pattern_features(k) = features_given(file.patterns[std::size_t(k - 1)], st.PRF_pattern_features(k));
}

// A template's scale is applied to the profile plot's linear values.
void template_scale_to_plot(const Plot_File_View& v, curvidex_params& p) {
  if (v.y_sqrt)
    sqrt_y_scale(p, "no_plot");
  else if (v.y_log)
    log_y_scale(p, "no_plot");
}

// "CGF": the plot file input_file_name into the store; "TPL": the template
// template_file_name over the kept view.  A file that fails part way keeps
// what its lines gave before the failure, but its patterns are not taken.
void read_plot_file(curvidex_params& p, const char* mode) {
  p.state.kind.profile_file_shown = false;
  const bool tpl = std::string(mode) == "TPL";
  const std::string path = tpl ? p.state.files.template_file_name : p.state.files.input_file_name;
  Plot_Graphic_File file;
  file.data_directory = p.state.dirs.data_dir;
  file.view = kept().view;
  view_from_plot(file.view, session().settings, p);
  fonts_to_view(file.view);
  excluded_regions_to_view(p, file.view);
  // What the file does not give keeps the plot's current value.
  file.view.main_legend = p.state.legends.main_title;
  file.view.x_legend = p.state.legends.x_legend;
  file.view.y_legend = p.state.legends.y_legend;
  file.view.write_hkl_texts = p.state.drawing.hkl_texts;
  file.view.x_space = p.state.x.x_space;
  file.view.data_kind = p.state.x.energy_data ? 2 : p.state.x.tof_data ? 1 : 0;
  const Data_Kind_State& kind_before = p.state.kind;
  file.view.mic_file_shown = kind_before.microstructure_plot;
  file.view.williamson_hall_plot = kind_before.whp_plot;
  file.view.size_strain_plot = kind_before.ass_plot;
  file.view.sc_sinthl_plot = kind_before.sx_intensity_plot;
  file.view.sc_flipping_plot = kind_before.sx_flipping_plot;
  // The file's Y SCALE word alone tells the scale: cleared here, the flags
  // show whether the file has one.
  Plot_File_View& v = file.view;
  v.y_linear = v.y_log = v.y_sqrt = v.y_yq2 = false;
  std::string message, warning;
  p.state.command.read_ok = lecture_fichier_cgf(path, tpl, cgf_limits(p), file, message, warning);
  if (!p.state.command.read_ok) {
    // A file that does not open has no message of its own and gives nothing.
    if (message.empty() && file.declared_patterns <= p.dims.Max_Patterns) return;
    plot_file_view_to_plot(file, tpl, p);
    if (tpl) {
      template_features_to_plot(file, p);
      template_scale_to_plot(v, p);
    }
    // A count beyond the store: said first with the settings file to change.
    if (file.declared_patterns > p.dims.Max_Patterns) {
      curvidex_box("Curvidex message: Read CGF file:", store_full_text(p));
      return;
    }
    // The menu command shows its own box after this one's log line.
    log_line(p, " => " + message);
    std::string where = path;
    where.erase(where.find_last_not_of(' ') + 1);
    const auto said = [&message](const char* text) { return message.rfind(text, 0) == 0; };
    const char* title = said("! NUMBER OF POINTS = 0 !") ? "Curvidex message:" : "Curvidex message: ";
    // The reader's own three boxes are shown whoever asked for the file; the
    // other failures from the command line or a command file.
    const bool own = said("PATTERN NUMBER NOT DEFINED !") || said("! NUMBER OF POINTS = 0 !") ||
                     said("NUMBER OF POINTS NOT DEFINED !");
    if (own || p.state.command.from_command_line || p.state.command.command_file_mode)
      curvidex_box(said("PATTERN NUMBER NOT DEFINED !") || said("NUMBER OF POINTS NOT DEFINED !")
                       ? "Curvidex message: " + where
                       : title,
                   message);
    return;
  }
  // A block cut at MaxPoints or MaxRefl: the array to enlarge is named.
  std::istringstream cuts(warning);
  for (std::string line; std::getline(cuts, line);) {
    if (line.find("cut to MaxPoints") != std::string::npos) {
      increase_maxpoints(p, p.dims.MaxPoints, sinks(p));
      p.state.command.read_ok = true;  // the points that follow are read
    } else if (line.find("Increase MaxRefl") != std::string::npos) {
      curvidex_box("Curvidex message:", trimmed(korv::adjustl(line)));
    }
  }
  // Both ranges given by the file: the plot is held at them; an F2 plot
  // keeps the file's extrema.
  const auto hold_range = [&p, &v]() {
    View_State& shown = p.state.view;
    shown.view_x_min = shown.saved_x_min = shown.data_x_min = v.xmin;
    shown.view_x_max = shown.saved_x_max = shown.data_x_max = v.xmax;
    shown.view_y_min = shown.saved_y_min = shown.data_y_min = v.ymin;
    shown.view_y_max = shown.saved_y_max = shown.data_y_max = v.ymax;
    shown.zoom_range_set = true;
  };
  if (tpl) {
    plot_file_view_to_plot(file, tpl, p);
    if (v.x_range_read && v.y_range_read) hold_range();
    // Each block's features are the profile curve's of its place, and the
    // plot takes as many patterns as the template has blocks.
    template_features_to_plot(file, p);
    const int blocks = int(file.patterns.size());
    if (blocks == 0) {
      p.state.command.read_ok = false;
      return;
    }
    p.state.selection.nb_patterns = p.state.selection.nb_files_on_screen = std::min(blocks, p.dims.Max_Patterns);
    template_scale_to_plot(v, p);
    return;
  }
  if (!cgf_to_store(file, p)) {
    curvidex_box("Curvidex message: ", "! The pattern store cannot hold the patterns of " + path + " !");
    p.state.command.read_ok = false;
    return;
  }
  plot_file_view_to_plot(file, tpl, p);
  if ((v.x_range_read && v.y_range_read) || v.sc_f2_plot) hold_range();
  p.state.files.plot_file_name = p.state.files.current_file_name = path;
}

// The extent of the loaded patterns' points.
void points_extent(const curvidex_params& p, Plot_File_View& v) {
  const Pattern_Store_Type& st = p.store;
  bool first = true;
  for (int i = 1; i <= p.state.selection.nb_patterns && i <= st.nombre_de_points.size(); ++i)
    for (int k = 1; k <= st.nombre_de_points(i) && k <= st.X.extent(1); ++k) {
      const float x = st.X(k, i), y = st.Y(k, i);
      if (first) v.xmin = v.xmax = x, v.ymin = v.ymax = y, first = false;
      v.xmin = std::min(v.xmin, x), v.xmax = std::max(v.xmax, x);
      v.ymin = std::min(v.ymin, y), v.ymax = std::max(v.ymax, y);
    }
}

// The view written with a plot file: the kept one with the extrema of the
// plot shown (the points' extent before the first drawing).
Plot_File_View current_view(const curvidex_params& p) {
  Plot_File_View v = kept().view;
  points_extent(p, v);
  const View_State& shown = p.state.view;
  if (shown.view_x_min < shown.view_x_max) v.xmin = shown.view_x_min, v.xmax = shown.view_x_max;
  if (shown.view_y_min < shown.view_y_max) v.ymin = shown.view_y_min, v.ymax = shown.view_y_max;
  view_from_plot(v, session().settings, p);
  excluded_regions_to_view(p, v);
  // The graduations in use and whether their ends are automatic.
  v.x_first_graduation = p.plot.x_grad_first, v.x_last_graduation = p.plot.x_grad_last;
  v.y_first_graduation = p.plot.y_grad_first, v.y_last_graduation = p.plot.y_grad_last;
  v.auto_x_first_graduation = p.state.view.auto_x_first, v.auto_x_last_graduation = p.state.view.auto_x_last;
  v.auto_y_first_graduation = p.state.view.auto_y_first, v.auto_y_last_graduation = p.state.view.auto_y_last;
  v.x_space = p.state.x.x_space;
  const Y_Scale_State& y = p.state.y_scale;
  v.y_linear = y.y_linear, v.y_log = y.y_log, v.y_sqrt = y.y_sqrt, v.y_yq2 = y.y_iq2;
  v.write_hkl_texts = p.state.drawing.hkl_texts;
  v.peak_search_write_2t = p.state.drawing.reflection_texts_2t;
  fonts_to_view(v);
  const auto& l = p.state.legends;
  if (!blank_text(l.main_title)) v.main_legend = l.main_title;
  if (!blank_text(l.x_legend)) v.x_legend = l.x_legend;
  if (!blank_text(l.y_legend)) v.y_legend = l.y_legend;
  return v;
}

Plot_File_Services plot_file_services() {
  Plot_File_Services svc;
  svc.save_dialog = [](const std::string& title, const std::string& label, const std::string& pattern,
                       const std::string& folder) { return save_dialog(title, label, pattern, folder, ""); };
  svc.box = curvidex_box;
  return svc;
}

// The plot of the last redraw drawn again on the current target: the page
// while printing.
void print_patterns(curvidex_params& p) {
  plot_patterns(p, session().settings, Plot_Canvas{p.window.main_window, 0, 0, 0});
}

void write_last_plot(curvidex_params& p) {
  if (p.state.selection.nb_patterns < 1) return;
  save_as_cgf(p, current_view(p), session().settings.sigma_arrays, "last", plot_file_services());
}

Writer_Services writer_services(curvidex_params& p) {
  Writer_Services w;
  w.box = curvidex_box;
  w.ask = [](const std::string& title, const std::string& text) { return curvidex_ask(text, title); };
  w.log = [&p](const std::string& line) { log_line(p, line); };
  w.save_dialog = [](const std::string& title, const std::string& label, const std::string& pattern,
                     const std::string& folder, const std::string& initial) {
    return save_dialog(title, label, pattern, folder, initial);
  };
  w.append_dialog = [](const std::string& title, const std::string& label, const std::string& pattern,
                       const std::string& folder, const std::string& initial) {
    return save_dialog(title, label, pattern, folder, initial, false);
  };
  w.xy_range = [&p](float& xmin, float& xmax, int& header, int& esds) {
    if (!dialog_box_2theta_limits_xy(p, header, esds)) return false;
    xmin = p.state.scan.export_x_min, xmax = p.state.scan.export_x_max;
    return true;
  };
  w.instrm0_range = [&p](float& xmin, float& step, float& xmax, int& header) {
    if (!dialog_box_2theta_limits(p, header)) return false;
    const Scan_State& sc = p.state.scan;
    xmin = sc.export_x_min, step = sc.export_x_step, xmax = sc.export_x_max;
    return true;
  };
  // The columns to save: X and Y boxes a pattern, or Y boxes only.
  w.columns = [&p](int n, std::vector<int>& x, std::vector<int>& y) {
    korv::Array1<int> xs(n), ys(n);
    save_colonnes_dialog_box(p, 3 * n + 3, xs, ys);
    if (p.dialogs.dialog_accepted != 1) return false;
    x.assign(std::size_t(n) + 1, 0), y.assign(std::size_t(n) + 1, 0);
    for (int i = 1; i <= n; ++i) x[std::size_t(i)] = xs(i), y[std::size_t(i)] = ys(i);
    return true;
  };
  w.y_columns = [&p](int n, std::vector<int>& y) {
    korv::Array1<int> ys(n);
    save_colonnes_yy_dialog_box(p, 2 * n + 3, ys);
    if (p.dialogs.dialog_accepted != 1) return false;
    y.assign(std::size_t(n) + 1, 0);
    for (int i = 1; i <= n; ++i) y[std::size_t(i)] = ys(i);
    return true;
  };
  w.edit = [](const std::string& path) {
    Curvidex_Session& s = session();
    const int slot = s.settings.editor_program.program_slot;
    const std::string version = slot >= 1 && slot <= s.p.store.version.size() ? s.p.store.version(slot) : "";
    edition_fichier(s.p, s.settings.editor_program.command, version, path, curvidex_box,
                    [&s](std::vector<std::string>& args) { return editor_console_arguments(s.p, args); });
  };
  w.logging = p.state.dirs.log_enabled;
  return w;
}

Export_Values& export_values(const curvidex_params& p) {
  Export_Values& v = kept().values;
  v.lambda1 = p.readers.lambda1, v.lambda2 = p.readers.lambda2, v.lambda_ratio = p.readers.lambda_ratio;
  v.mean_cell_count = p.readers.mean_cell_count;
  // The plot's title (the data file's own) and the calculated curve's description.
  v.data_title = p.state.legends.main_title.substr(0, 256);
  v.calculation_comment = p.state.selection.calc_pattern_title.substr(0, 128);
  // The X values at the ends of the drawn axis (the view after a zoom or a
  // shrink).  No plot drawn yet: the patterns' X range with a margin of 1 %
  // each side, so that the end points are inside.
  if (p.plot.plot_xrange > 0.0f) {
    v.plot_x_left = p.plot.axis_x0, v.plot_x_right = p.plot.axis_x1;
  } else {
    Plot_File_View view;
    points_extent(p, view);
    const float margin = std::max(0.01f * (view.xmax - view.xmin), 1.0e-3f);
    v.plot_x_left = view.xmin - margin, v.plot_x_right = view.xmax + margin;
  }
  // The file of the pattern written, as the export's head names it.
  const int cur = p.state.selection.selected_pattern;
  if (cur >= 1 && cur <= p.store.data_file_features.size()) {
    std::string short_name, folder;
    get_name_directory(p.store.data_file_features(cur).full_path, short_name, folder);
    v.dialog_short_name = short_name;
  }
  return v;
}

void xy_export(curvidex_params& p, const char* mode, const char* origin, float factor) {
  save_as_xy_file(p, export_values(p), kept().exports, writer_services(p), mode, origin, factor);
}

void instrm0_export(curvidex_params& p, const char* mode) {
  save_as_instrm_0_file(p, export_values(p), kept().exports, writer_services(p), mode);
}

// The points clicked on the plot, offered for saving at a reset or a quit.
void pending_background_points(curvidex_params& p) { save_background_points(p, kept().exports, writer_services(p)); }
void pending_selected_points(curvidex_params& p) {
  save_selected_points(p, export_values(p), kept().exports, writer_services(p));
}

// The File menu.
void after_load(curvidex_params& p) {
  redraw(p);
  p.state.selection.calc_pattern = 0;
  p.state.modes.peak_list_active = p.state.modes.background_list_active = false;
  modification_menus(p);
}

// An open dialog over a format list; code: the chosen pair's place.  With
// a kind's name (the file chosen last of that kind) the dialog proposes it
// and the choice is kept there; else it starts in the data folder,
// proposing the file patterns given ("*.XY;*.DAT") when there are some.
bool choose_file(curvidex_params& p, const char* title, const std::string& filter, int& pair, std::string& name,
                 std::string* kind_name = nullptr, const std::string& patterns = {}) {
  gui::FileRequest r;
  r.title = title;
  r.filter = filter;
  r.flags = gui::file_must_exist;
  r.filter_index = pair;
  if (kind_name && !blank_text(*kind_name)) {
    r.start_name = *kind_name;
  } else {
    r.start_name = p.state.dirs.data_dir;
    if (!blank_text(patterns)) {
      if (!r.start_name.empty() && r.start_name.back() != '/') r.start_name += '/';
      r.start_name += trimmed(patterns);
    }
  }
  if (!gui::select_file(r, name)) return false;
  pair = r.filter_index;
  // Its folder is the data folder, its bare name the heading's (an
  // INSTRM=14 file's name over the list).
  std::string folder;
  get_name_directory(name, p.state.files.current_file_short, folder);
  if (!folder.empty()) p.state.dirs.data_dir = folder;
  p.state.files.input_file_name = p.state.files.current_file_name = name;
  (kind_name ? *kind_name : p.state.files.open_dialog_file_name) = name;
  return true;
}

// The file dialog's filter of one format: its label and patterns.
std::string format_entry_filter(const Format_Filter& f) {
  const std::string label = trimmed(f.label);
  return (label.empty() ? std::string("format") : label) + "|" + (blank_text(f.patterns) ? "*.*" : trimmed(f.patterns));
}

// 101 and 102: a pattern or raw-data file of the format chosen first.
// The Y scale shown, put back over all the patterns (no redraw).  Y Q^2
// only over a plot in Q: with X in 2theta, a time or an energy the product
// would not be Y Q^2.
void apply_y_scale(curvidex_params& p, const Y_Scale_State& want) {
  const Y_Scale_State& now = p.state.y_scale;
  if (want.y_log && !now.y_log) log_y_scale(p, "no_plot");
  else if (want.y_sqrt && !now.y_sqrt) sqrt_y_scale(p, "no_plot");
  else if (want.y_iq2 && !now.y_iq2 && p.state.x.x_space == x_space_q) y_q2_scale(p, "no_plot");
}

// Whether the format dialog's answer may join the patterns loaded: never
// constant-wavelength with time-of-flight data, nor diffraction data with a
// resolution curve (each said in a box and the log).
bool format_joins(curvidex_params& p, bool raw, int code) {
  std::string refused;
  if (p.state.x.tof_data && (raw || (code != 11 && code != 1 && code != 14)))
    refused = raw ? "! Constant wavelength data cannot be mixed with time of flight data: please reset !"
                  : "! Constant wavelength data cannot be mixed with time of flight data !";
  else if (p.state.kind.fwhm_curve_loaded || p.state.kind.irf_curve_loaded)
    refused = "! Diffraction data can not be mixed with a IRF file: please Reset !";
  if (refused.empty()) return true;
  curvidex_box("Curvidex message: ", refused);
  if (!raw && p.state.x.tof_data) refused = "! Constant wavelength data can not be mixed with time of flight data !";
  log_line(p, " => " + refused);
  log_line(p, " ");
  return false;
}

// 101 and 102: a pattern added to those loaded (a plot of another kind is
// reset first).  It is read in 2theta on a linear Y scale; then all are
// shown again in the plot's X space and Y scale.
void open_data_file(Curvidex_Session& s, bool raw) {
  curvidex_params& p = s.p;
  Data_Kind_State& k = p.state.kind;
  Selection_State& sel = p.state.selection;
  log_line(p, raw ? "> Open a raw data file:" : "> Open a data file:");
  // A raw file goes beside a single-crystal scan; a pattern file does not.
  bool reset = k.microstructure_plot || k.sx_prf_file;
  if (raw)
    reset = reset || k.profile_file_loaded || k.scan_py6_loaded || k.xrdml_data;
  else
    reset = reset || (p.state.x.single_crystal_data && !k.single_scan_read);
  if (reset) {
    reinitialisation(s);
    init_reader_state(p);
  }
  // The format first; its label and patterns are the file dialog's filter.
  Format_Filter f;
  int code = 0;
  for (;;) {
    if (sel.nb_patterns >= p.dims.Max_Patterns) {
      const std::string m = "!! Max_Patterns = " + curvidex_classic::fmt("(i3)", p.dims.Max_Patterns) + " in Curvidex.set !!";
      curvidex_box("Curvidex Warning!", m);
      log_line(p, " => WARNING: " + m);
      log_line(p, " ");
      return;
    }
    // A slot for a computed curve after this file, unless two are left now.
    sel.room_for_pattern = sel.nb_patterns + 2 != p.dims.Max_Patterns;
    p.state.command.format_code = 0;
    (raw ? dialog_box_format_raw_data : dialog_box_format)(p, s.settings, f);
    code = p.state.command.format_code;
    if (code == 0) return;
    if (sel.nb_patterns == 0) break;
    if (!raw && code == 100) {
      reinitialisation(s);
      init_reader_state(p);
      sel.room_for_pattern = sel.nb_patterns + 1 != p.dims.Max_Patterns;
      break;
    }
    if (format_joins(p, raw, code)) break;
  }
  std::string name;
  int pair = 1;
  // A pattern file's dialog proposes the format's file patterns while no
  // pattern file was chosen yet; a raw file's proposes no patterns.
  if (!choose_file(p, "Select a data file:", format_entry_filter(f), pair, name,
                   raw ? &p.state.files.raw_file_name : &p.state.files.open_dialog_file_name,
                   raw ? std::string() : f.patterns))
    return;
  p.state.command.format_code = code;
  // The loaded patterns on a linear scale and back in 2theta while it is
  // read.  The scale goes first: Y Q^2 is undone with the X values in Q.
  // A raw file drops a square-root scale for good; the log and Y Q^2
  // scales are put back over all the patterns once it is read.
  Y_Scale_State scale = p.state.y_scale;
  if (raw && scale.y_sqrt) {
    linear_y_scale(p, "plot", {[&p] { redraw(p); }, curvidex_box});
    scale = p.state.y_scale;
  }
  if (!scale.y_linear && sel.nb_patterns > 0) linear_y_scale(p, "no_plot");
  static constexpr const char* spaces[] = {"", "2theta", "q", "d", "stl", "1sd"};
  const int space = p.state.x.x_space;
  const bool convert = (raw || !p.state.x.x_space_modified) && space >= 2 && space <= 5 && sel.nb_patterns > 0;
  if (convert && transf_x_space(p, spaces[space], "2theta")) p.state.x.x_space = 1;
  log_line(p, "          format:    " + f.label);
  log_line(p, "          file name: " + name);
  // The slot set before the read stands, but never beyond a full store.
  const bool room = sel.room_for_pattern;
  read_data_file(p);
  sel.room_for_pattern = room && sel.nb_patterns < p.dims.Max_Patterns;
  if (convert && p.state.x.x_space == 1 && transf_x_space(p, "2theta", spaces[space])) p.state.x.x_space = space;
  if (!p.state.command.read_ok) {
    apply_y_scale(p, scale);
    return;
  }
  // The first pattern takes the settings' scale, then the scale shown before.
  if (sel.nb_patterns == 1 && !raw) {
    Y_Scale_State by_default;
    by_default.y_log = s.settings.y_scale_default == Y_Scale_Default::logarithmic;
    by_default.y_sqrt = s.settings.y_scale_default == Y_Scale_Default::square_root;
    by_default.y_iq2 = s.settings.y_scale_default == Y_Scale_Default::yq2;
    apply_y_scale(p, by_default);
  }
  apply_y_scale(p, scale);
  if (raw) k.raw_data_loaded = true, p.state.files.raw_file_name = name;
  if (k.isis_data_loaded) p.state.files.isis_file_name = p.state.files.current_file_name;
  after_load(p);
  file_infos_again(p);
  // The scans of a multi-scan file may be saved one by one.
  if (raw && (code == 56 || code == 58)) {
    p.window.menu_item_state[123] = 0;
    apply_menu_states(p, p.window.main_window);
  }
}

// 110: the files of a buffer file, all of the chosen pattern format.
void open_buffer_file(Curvidex_Session& s) {
  curvidex_params& p = s.p;
  log_line(p, "> Open a buffer file:");
  std::string name;
  reinitialisation(s);
  init_reader_state(p);
  int chosen = 1;
  if (!choose_file(p, "Select a buffer file:", "Buffer file|*.buf", chosen, name, &p.state.files.buffer_file_name))
    return;
  log_line(p, "          buffer file name: " + name);
  read_buffer_file(p);
  if (!p.state.command.read_ok) return;
  // One format for all the listed files, from the pattern-format dialog.
  Format_Filter f;
  p.state.command.format_code = 0;
  dialog_box_format(p, s.settings, f);
  const int code = p.state.command.format_code;
  if (code == 0) {
    p.state.selection.nb_files_on_screen = 0;
    p.readers.list_mode = false;  // a later open reads one file again
    return;
  }
  log_line(p, "          format:    " + f.label);
  if (load_buffer_files(p, s.settings, reader_callbacks(p), code)) after_load(p);
}

// The view of a session file over the plot of its files: its legends,
// extrema held as the session showed them, graduations, switches, frame,
// hidden parts and 3-D lines, colours and legend places.
void session_view_to_plot(Curvidex_Session& s, const Plot_Session_File& f) {
  curvidex_params& p = s.p;
  const Plot_File_View& fv = f.view;
  view_to_plot(fv, s.settings, p);
  s.settings.frame_width_saved = fv.frame_width;
  Legend_Texts& l = p.state.legends;
  // A blank session title leaves the title read with the files.
  if (!blank_text(fv.main_legend)) l.main_title = fv.main_legend;
  l.x_legend = fv.x_legend, l.y_legend = fv.y_legend;
  View_State& v = p.state.view;
  if (fv.x_range_read && fv.y_range_read) {
    v.view_x_min = v.saved_x_min = v.data_x_min = fv.xmin;
    v.view_x_max = v.saved_x_max = v.data_x_max = fv.xmax;
    v.view_y_min = v.saved_y_min = v.data_y_min = fv.ymin;
    v.view_y_max = v.saved_y_max = v.data_y_max = fv.ymax;
    v.zoom_range_set = true;
  }
  graduations_to_plot(fv, p);
  Drawing_State& d = p.state.drawing;
  d.plot_hidden_parts = !f.hidden_parts_removed;
  d.lines_3d_step = f.lines_3d_step;
  d.plot_3d_lines = s.settings.plot3d_lines = f.lines_3d_step != 0;
  // The 3-D lines take the patterns' colour when they all have one (a list
  // that ends the file leaves it as it was).
  if (!f.list_closed) return;
  int colour = f.patterns.empty() ? 0 : f.patterns.front().features.colour;
  for (const Session_Pattern& sp : f.patterns)
    if (sp.features.colour != colour) colour = 0;
  d.lines_3d_colour = s.settings.plot3d_settings.colour = colour;
}

// 111: a plot session, its files read again.
void open_session_file(Curvidex_Session& s) {
  curvidex_params& p = s.p;
  log_line(p, "> Open a Curvidex file:");
  reinitialisation(s);
  init_reader_state(p);
  int pair = 1;
  std::string name;
  if (!choose_file(p, "Select a template file:", "Curvidex file|*.cvx", pair, name, &p.state.files.cvx_file_name))
    return;
  log_line(p, " ");
  log_line(p, "          file name: " + name);
  Plot_Session_File session_file;
  session_file.view = kept().view;
  fonts_to_view(session_file.view);
  std::string error_line, warning;
  if (!lecture_fichier_cvx(name, p.dims.Max_Patterns, session_file, error_line, warning)) {
    curvidex_box("Curvidex message: ", "! Error reading the " + std::string(trimmed(name)) +
                                           " file: " + std::string(trimmed(error_line)) + " line !");
    reinitialisation(session());
    init_reader_state(p);
    return;
  }
  // More files than the store holds: the settings file to change is named.
  if (!warning.empty()) curvidex_box("Curvidex message: ", store_full_text(p));
  if (!cvx_to_store(session_file, p)) {
    curvidex_box("Curvidex message: ", "! The pattern store cannot hold the files of " + name + " !");
    return;
  }
  kept().view = session_file.view;
  fonts_from_view(session_file.view);
  // The session's kind of data, before its files are read: a microstructure
  // plot of either kind, else constant wavelength, time of flight or energy.
  const Plot_File_View& sv = session_file.view;
  if (sv.x_space == 0) {
    p.state.kind.microstructure_plot = true;
    p.state.kind.whp_plot = sv.williamson_hall_plot;
    p.state.kind.ass_plot = sv.size_strain_plot;
  } else if (sv.data_kind >= 0 && sv.data_kind <= 2) {
    p.state.x.two_theta_data = sv.data_kind == 0;
    p.state.x.tof_data = sv.data_kind == 1;
    p.state.x.energy_data = sv.data_kind == 2;
  }
  // Each listed file read again into its slot.
  Reader_State& r = p.readers;
  Selection_State& sel = p.state.selection;
  const int count = sel.nb_files_on_screen;
  r.list_mode = r.cvx_restore = true;
  bool ok = true, profile_read = false;
  int kept_patterns = count;  // those read before a file that does not read
  for (int i = 1; i <= count && ok; ++i) {
    kept_patterns = i - 1;
    const Data_File_Features_Type entry = p.store.data_file_features(i);
    sel.nb_patterns = i;
    std::string folder;
    get_name_directory(entry.full_path, p.state.files.current_file_short, folder);
    if (!folder.empty()) p.state.dirs.data_dir = folder;
    const bool profile = entry.format_code >= 100 && entry.format_code <= 106;
    if (profile || (entry.format_code >= 201 && entry.format_code <= 204)) {
      // A refinement's profile file gives its curves at once: it is read
      // once.  A microstructure file adds its curve after the others.
      if (profile && profile_read) continue;
      profile_read = profile_read || profile;
      if (!profile) sel.nb_patterns = sel.nb_files_on_screen = i - 1;
      p.state.files.input_file_name = entry.full_path;
      int error = 0;
      lecture_fichier_cmd(p, entry.format_code, error, s.routines.readers, curvidex_box);
      if (error != 0) p.state.command.read_ok = false;
    } else {
      r.data_file_name = entry.full_path;
      r.data_file_format = entry.format_code;
      lecture_fichier(p, s.settings, reader_callbacks(p));
    }
    ok = p.state.command.read_ok;
  }
  r.list_mode = r.cvx_restore = false;
  // A file that does not read ends the list: the patterns read before it
  // are those counted (its slot and those after it hold no points).
  sel.nb_patterns = sel.nb_files_on_screen = ok ? count : kept_patterns;
  if (!ok && sel.nb_patterns == 0) return;
  if (count == 1) sel.selected_pattern = 1;
  // The patterns as the session showed them: its shifts once every file is
  // read, then each pattern's multipliers and offsets.
  constexpr float small = 1.0e-6f;
  if (ok && std::fabs(session_file.total_shift_x) > small) shift_calc(p, "X", session_file.total_shift_x);
  if (ok && std::fabs(session_file.total_shift_y) > small) shift_calc(p, "Y", session_file.total_shift_y);
  Pattern_Store_Type& st = p.store;
  for (int i = 1; i <= sel.nb_patterns; ++i) {
    const float mx = st.total_coef_mult_X(i), my = st.total_coef_mult_Y(i);
    const bool sigmas = s.settings.sigma_arrays && st.sigma(i) != 0 && i <= st.sigY.cols();
    const int n = std::min(st.nombre_de_points(i), st.X.rows());
    for (int j = 1; j <= n; ++j) {
      st.X(j, i) *= mx;
      st.Y(j, i) *= my;
      if (sigmas) st.sigY(j, i) *= my;
    }
    if (std::fabs(st.total_offset_X(i)) > small) offset_calc(p, "X", st.total_offset_X(i), i);
    if (std::fabs(st.total_offset_Y(i)) > small) offset_calc(p, "Y", st.total_offset_Y(i), i);
  }
  session_view_to_plot(s, session_file);
  after_load(p);
}

// 103: a profile file of the format of the chosen filter.
void open_profile_file(Curvidex_Session& s) {
  curvidex_params& p = s.p;
  log_line(p, "> Open a Rietveld file:");
  reinitialisation(s);
  Format_Filter f;
  select_rietveld_format(p, s.settings, f);
  const Data_File_Format_Code code = p.state.command.format_code;
  if (p.dialogs.dialog_accepted == 0) return;
  std::string name;
  int pair = 1;
  if (!choose_file(p, "Select a Rietveld file:", format_entry_filter(f), pair, name,
                   &p.state.files.rietveld_file_name))
    return;
  int error = 0;
  lecture_fichier_cmd(p, code, error, s.routines.readers, curvidex_box);
  if (error != 0 || !p.state.command.read_ok) return;
  after_load(p);
  // The patterns of a powder CIF are stepped through by the toolbar's
  // previous and next buttons.
  if (p.state.kind.cif_profile_file && p.state.seq.prf_series) {
    p.state.drawing.prf_buttons_shown = false;
    modif_toolbar(p, "prf");
  }
}

// 105 and 108: a refinement's .MIC or a peak fitting's .IPC file, shown in
// Williamson-Hall or average size-strain coordinates.
void open_microstructure(Curvidex_Session& s, int code) {
  curvidex_params& p = s.p;
  log_line(p, code == 105 ? "> Open a .MIC file (created by Pravelin)" : "> Open a .IPC file (created by Curvidex)");
  Microstructure_Io io;
  io.report = sinks(p);
  io.reading_box = result_reading_box(p);
  // The filter's description is the settings table's row of the code.
  const int row = code == 105 ? 1 : 4;
  const std::string label =
      p.store.MIC_file.size() >= row ? std::string(korv::trimmed(p.store.MIC_file(row).label)) : std::string();
  io.choose_file = [label](const std::string& title, const std::string& filter, const std::string& folder,
                           const std::string& last) {
    gui::FileRequest r;
    r.title = title;
    r.filter = (label.empty() ? std::string("Microstructure file") : label) + "|" + filter;
    r.flags = gui::file_must_exist;
    r.start_name = blank_text(last) ? folder : last;
    std::string name;
    return gui::select_file(r, name) && !chosen_file_refused(name) ? name : std::string();
  };
  io.plot_kind = [&p] {
    pvmic_dialog_box(p);
    return p.dialogs.dialog_accepted == 1 ? (p.state.kind.whp_plot ? 1 : 2) : 0;
  };
  io.reinitialisation = [](curvidex_params&) { reinitialisation(session()); };
  io.close_fit_window = [&p] {
    int& w = p.plot.fit_info_window;
    if (w >= 0 && gui::find_window(w)) gui::close_child_window(w);
    w = -1;
  };
  open_microstructure_file(p, code, io);
  if (p.state.command.read_ok && p.state.kind.microstructure_plot) after_load(p);
}

bool file_menu(curvidex_params& p, int code) {
  Curvidex_Session& s = session();
  const bool data = p.state.selection.nb_patterns > 0;
  switch (code) {
    case 101:
    case 102:
      open_data_file(s, code == 102);
      return true;
    case 103:
      open_profile_file(s);
      return true;
    case 105:
    case 108:
      open_microstructure(s, code);
      return true;
    case 110:
      open_buffer_file(s);
      return true;
    case 111:
      open_session_file(s);
      return true;
    case 117: {
      // The calculated pattern after the others, else the one pattern shown.
      const Selection_State& sel = p.state.selection;
      const int n = sel.calc_pattern == 1 ? sel.nb_patterns + sel.calc_pattern
                    : sel.nb_files_on_screen == 1 ? sel.selected_pattern
                                                  : 0;
      if (data && n >= 1) save_as_sup_file(p, export_values(p), kept().exports, writer_services(p), n);
      return true;
    }
    case 119:
      if (data) save_as_multi_file(p, export_values(p), kept().exports, writer_services(p));
      return true;
    case 120:
      if (data) save_as_xyy_file(p, export_values(p), kept().exports, writer_services(p));
      return true;
    case 123:
      if (data) save_as_single_scans(p, export_values(p), writer_services(p));
      return true;
    case 121:
      if (data) xy_export(p, "", "", 1.0f);
      return true;
    case 122:
      if (data) instrm0_export(p, "");
      return true;
    case 125:
    case 126: {
      // The line names the file saved last, before the dialog asks for this one.
      std::string& held = code == 125 ? p.state.files.cvx_file_name : p.state.files.plot_file_name;
      log_line(p, "> Save current plot as a Curvidex file: " + std::string(korv::trimmed(held)));
      if (!data) return true;
      const std::string written = code == 125 ? save_as_cvx(p, current_view(p), plot_file_services())
                                              : save_as_cgf(p, current_view(p), s.settings.sigma_arrays, "save",
                                                            plot_file_services());
      if (!written.empty()) held = written;
      return true;
    }
    default:
      return false;
  }
}

// After a step to another numbered scan file: the data-file information
// window, when open, written anew for it.
void refresh_file_infos(curvidex_params& p) {
  if (!p.readers.scan_replot) file_infos_again(p);
}

// The profile-plot menu: the plot's view and features as a template.
bool rietveld_menu(curvidex_params& p, int code) {
  // The single-crystal toolbar's pair: the scan before or after the one shown.
  if ((code == 2013 || code == 2014) && p.readers.single_crystal_mode) {
    const Reader_Callbacks cb = reader_callbacks(p);
    // Within a file of several scans the lists of a search stay; a step to
    // another numbered file has cleared them.
    const bool end = plot_another_hkl(p, session().settings, cb, code == 2013 ? -1 : 1);
    if (!end) {
      redraw(p);
      refresh_file_infos(p);
    }
    return true;
  }
  if (sequential_browse(p, code)) return true;
  if (code == 703) {
    reload_profile_file(p);
    return true;
  }
  if (code != 708) return false;
  log_line(p, "> Save as PRF template");
  if (p.state.selection.nb_patterns > 0)
    save_as_cgf(p, current_view(p), session().settings.sigma_arrays, "PRF_template", plot_file_services());
  return true;
}

// The Tools menu.

bool hkl_dialog(Hkl_Dialog_Texts& t) {
  // The entries (I3,2A): " 14. P 21/C".
  std::vector<std::string> symbols;
  for (int k = 1; k <= 230; ++k) {
    const std::string& g = kept().groups[size_t(k)];
    symbols.push_back(curvidex_classic::fmt("(i3)", k) + ". " + std::string(korv::trimmed(g)));
  }
  return fields_dialog("Enter HKL generation parameters:",
                       // a, b, c on the left, each angle beside its length.
                       {{"TITLE :", &t.title},
                        {"a (A):", &t.cell[0]},
                        {"alpha (deg):", &t.cell[3], nullptr, true},
                        {"b (A):", &t.cell[1]},
                        {"beta (deg) :", &t.cell[4], nullptr, true},
                        {"c (A):", &t.cell[2]},
                        {"gamma (deg):", &t.cell[5], nullptr, true},
                        {"Enter wavelength (A):", &t.wavelength},
                        {"2Theta_min (deg):", &t.two_theta_min},
                        {"2Theta_max (deg):", &t.two_theta_max}},
                       &t.entry, symbols, "Space group:");
}

// The reflection list's window: at 0.5, 0.05 of the screen, 0.45 x 0.45 of
// it, with the program's icon.
int show_hkl_list(const std::string& title, const std::string& path) {
  const int w = show_text_file_at(title, path, 0.5f, 0.05f, 0.45f, 0.45f);
  if (w >= 0) gui::window_icon(w, "glyphs/curvidex_icon.png");
  return w;
}

bool cell_dialog(std::array<std::string, 6>& c) {
  // The lengths on the left, their angles on the right.
  return fields_dialog("Enter unit cell parameters:", {{"a (A):", &c[0]},
                                                       {"alpha (deg):", &c[3], nullptr, true},
                                                       {"b (A):", &c[1]},
                                                       {"beta (deg) :", &c[4], nullptr, true},
                                                       {"c (A):", &c[2]},
                                                       {"gamma (deg):", &c[5], nullptr, true}});
}

void close_window_of(int& handle) {
  if (handle >= 0 && gui::find_window(handle)) gui::close_child_window(handle);
  handle = -1;
}

// The window of sg.out, the one shown before closed first: the control
// file's group at 0.15, 0.05 of the screen, the tool's under its input
// window at 0.15, 0.25; 0.7 x 0.6 of the screen.
Tool_Windows sg_listing_windows(curvidex_params& p, bool below_input) {
  return {sinks(p), [below_input](const std::string& title, const std::string& path) {
            int& out = kept().sg_output_window;
            close_window_of(out);
            out = show_text_file_at(title, path, 0.15f, below_input ? 0.25f : 0.05f, 0.7f, 0.6f);
            if (out >= 0) {
              gui::text_append(out, "\n");  // one empty line after the listing
              gui::window_icon(out, "glyphs/curvidex_icon.png");  // the program's icon
            }
            return out;
          }};
}

// The space-group tool's question-and-answer window (the one open before
// closed first), above the listing's window.
Spg_Info_Windows spg_windows(curvidex_params& p) {
  Spg_Info_Windows w;
  w.out = sg_listing_windows(p, true);
  int& handle = kept().sg_input_window;
  close_window_of(handle);
  gui::LineWindowOptions o;
  o.title = "Space group infos (sg.out): ";
  o.left = 0.15f, o.top = 0.01f, o.width = 0.7f, o.height = 0.24f;
  handle = gui::line_window_open(o);
  if (handle >= 0) gui::window_icon(handle, "glyphs/curvidex_icon.png");  // the program's icon
  w.write_line = [](const std::string& line) { gui::line_window_write(kept().sg_input_window, line); };
  w.read_line = [](std::string& line) {
    const int h = kept().sg_input_window;
    return h >= 0 && gui::line_window_read(h, line);
  };
  w.close_windows = [] {
    close_window_of(kept().sg_input_window);
    close_window_of(kept().sg_output_window);
  };
  return w;
}

bool tools_menu(curvidex_params& p, int code) {
  Module_State& m = kept();
  switch (code) {
    case 1004: {
      log_line(p, "> Get informations on space group present in edited PCR file");
      // The control file of the plot, else one chosen now.
      if (blank_text(p.state.files.pcr_file_name)) {
        int pair = 1;
        std::string name;
        // The data folder and file stay those of the plot.
        File_Names& files = p.state.files;
        const File_Names names = files;
        const std::string folder = p.state.dirs.data_dir;
        const bool chosen = choose_file(p, "Select a .PCR file:", "PCR file|*.pcr;*.PCR", pair, name);
        files.input_file_name = names.input_file_name;
        files.current_file_name = names.current_file_name;
        files.current_file_short = names.current_file_short;
        p.state.dirs.data_dir = folder;
        if (!chosen || chosen_file_refused(name)) return true;
        p.state.files.pcr_file_name = name;
      }
      const std::string pcr = p.state.files.pcr_file_name;
      const std::string refused = read_pcr_file(p, m.gen, pcr, "SPACE_GROUP");
      if (!refused.empty()) {
        curvidex_box("Curvidex message: ", refused);
        return true;
      }
      get_spg_info(m.gen, "PCR", ".", {sg_listing_windows(p, false), {}, {}, {}});  // sg.out in the current folder
      return true;
    }
    case 1005: {
      log_line(p, "> Get space group informations");
      get_spg_info(m.gen, "", ".", spg_windows(p));
      return true;
    }
    case 1006:
      log_line(p, " > Hkl list generation:");
      definition_space_groups(m.groups);
      {
        // The two lists go to the current folder, named by its full path.
        std::error_code ec;
        const std::string here = std::filesystem::current_path(ec).string();
        hkl_generation(p, m.gen, m.groups, hkl_dialog, ec ? std::string(".") : here, {sinks(p), show_hkl_list});
      }
      return true;
    case 1007:
      log_line(p, "> Unit cell volume calculation");
      uc_volume(p, m.gen, cell_dialog, sinks(p));
      return true;
    case 1008:
      log_line(p, "> Molecular weight calculation");
      molecular_weight(molecular_weight_line_window(m.weight_window));
      return true;
    case 1002:
      log_line(p, "> Run a script (.bat) file");
      run_picked_file(p, "bat");
      return true;
    case 1003:
      log_line(p, "> Run Curvidex command file");
      run_picked_file(p, "cmd");
      return true;
    default:
      return false;
  }
}

// The viewers of External applications (944-948), then the rest of it.
bool external_and_viewers(curvidex_params& p, int code) {
  // The timed walk through single-crystal scans: back, stop, forward.
  if (code >= 2031 && code <= 2033) {
    Reader_Callbacks cb = reader_callbacks(p);
    cb.redraw = [&p] {
      redraw(p);
      refresh_file_infos(p);
    };
    hklrama(p, session().settings, cb, code == 2031 ? "rewind" : code == 2032 ? "stop" : "forward");
    return true;
  }
  return viewers_menu(p, session().settings, code) || external_menu(p, code);
}
// The manuals, pages and help file of the Help menu.
bool help_viewers(curvidex_params& p, int code) { return viewers_menu(p, session().settings, code); }

// The Points selection menu: the searches, then the front ends.
// 403, 404, 407, 409: the peaks of the last search, the background points
// and the selected points saved.
bool point_lists_menu(curvidex_params& p, int code) {
  Mode_State& m = p.state.modes;
  switch (code) {
    case 403:
    case 404:
      m.prn_output = code == 404;
      if (m.peak_list_active) {
        log_line(p, code == 403 ? "> Save results of automatic peak search :"
                                : "> Save results of automatic peak search in a .PRN file :");
        Export_Values& v = export_values(p);
        v.position_pic = p.plot.peak_position;
        v.intensite_pic = p.plot.peak_intensity;
        v.background_pic = p.plot.peak_background;
        save_peak_search_results(p, v, kept().exports, writer_services(p));
      }
      m.prn_output = false;
      return true;
    case 407:
    case 409: {
      log_line(p, code == 407 ? "> Save background points" : "> Save selected points");
      const int n = code == 407 ? m.nb_background_points : m.nb_selected_points;
      if (n == 0)
        gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1,
                         code == 407 ? "!No selected background points !" : "!No selected points !",
                         "Curvidex message: ");
      else if (code == 407)
        pending_background_points(p);
      else
        pending_selected_points(p);
      return true;
    }
    default:
      return false;
  }
}

bool points_menu(curvidex_params& p, int code) {
  return search_menu(p, code) || point_lists_menu(p, code) || front_end_menu(p, code);
}

// 220: a scan of the sequential hkl series picked from its list.
bool plot_menu(curvidex_params& p, int code) {
  if (code != 220) return false;
  log_line(p, "> Select (hkl) reflexion:");
  select_hkl_reflexion(p, session().settings, reader_callbacks(p));
  return true;
}

}  // namespace

Report_Sinks program_sinks(curvidex_params& p) { return sinks(p); }
void program_log(curvidex_params& p, const std::string& line) { log_line(p, line); }
void program_redraw(curvidex_params& p) { redraw(p); }
void file_infos_again(curvidex_params& p) {
  if (p.plot.file_infos_window >= 0 && gui::find_window(p.plot.file_infos_window)) display_file_infos(p);
}
bool program_fields_dialog(const std::string& caption, const std::vector<Dialog_Field>& fields) {
  std::vector<Field> f;
  for (const Dialog_Field& d : fields) f.push_back({d.caption, d.text, d.flag});
  return fields_dialog(caption, f);
}
bool program_numbers_dialog(const std::string& caption, const std::vector<std::pair<const char*, float*>>& values,
                            const std::vector<std::pair<const char*, int*>>& checks,
                            const std::vector<Number_Range>& ranges) {
  return numbers_dialog(caption, values, checks, ranges);
}

Command_Slots installed_routines() {
  Command_Slots sl;
  sl.file_menu = file_menu;
  sl.tools_menu = tools_menu;
  sl.rietveld_menu = rietveld_menu;
  sl.external_menu = external_and_viewers;
  sl.help_menu = help_viewers;
  sl.points_menu = points_menu;
  sl.text_menu = reflections_text_menu;
  sl.calculations_menu = calculations_and_normalisation;
  sl.x_space_menu = x_space_menu;
  sl.plot_menu = plot_menu;
  sl.readers.lecture_fichier = read_data_file;
  sl.readers.lecture_fichier_tampon = read_buffer_file;
  sl.readers.lecture_fichier_xyy = read_xyy_file;
  sl.readers.lecture_fichier_cgf = read_plot_file;
  sl.readers.lecture_rietveld_file = read_profile_file;
  sl.readers.lecture_fichier_cif_profile = read_cif_pattern;
  sl.readers.lecture_mic_file = read_microstructure_file;
  sl.modules.shift_calc = command_shift;
  sl.modules.offset_calc = command_offset;
  sl.modules.transf_x_space = command_x_space;
  sl.modules.soustraction = [](curvidex_params& p, const char* mode, const Report_Sinks& out) {
    return soustraction(p, mode, out);
  };
  sl.modules.fit_single_peak_procedure = command_single_peak;
  sl.modules.save_as_xy_file = xy_export;
  sl.modules.save_as_instrm_0_file = instrm0_export;
  sl.modules.constant_time_normalization = normalise_scans;
  sl.modules.plot_patterns = print_patterns;
  sl.quit.write_last_plot = write_last_plot;
  sl.quit.save_background_points = pending_background_points;
  sl.quit.save_selected_points = pending_selected_points;
  install_plot_routines(sl);
  return sl;
}

}  // namespace curvidex_classic

namespace curvidex_classic {

void load_program_result(curvidex_params& p, const std::string& file, int format, bool menus) {
  reinitialisation(session());
  p.state.files.input_file_name = file;
  p.state.command.format_code = format;
  read_data_file(p);
  if (menus) modification_menus(p);
  if (!p.state.command.read_ok) return;
  p.state.view.zoom_range_set = p.state.view.focus_range_set = false;
  redraw(p);
}

}  // namespace curvidex_classic
