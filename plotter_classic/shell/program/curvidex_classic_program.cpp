#include "curvidex_classic_program.h"
#include "curvidex_classic_modules.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "curvidex_dialog_fields.h"
#include "curvidex_menu.h"
#include "curvidex_store.h"
#include "curvidex_toolbars.h"
#include "curvidex_zoom_mode.h"
#include "korv_gui.h"
#include "korv_io_units.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

bool is_blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

std::unique_ptr<Curvidex_Session>& session_slot() {
  static std::unique_ptr<Curvidex_Session> s = std::make_unique<Curvidex_Session>();
  return s;
}

// A start or a reset: dimensions, store, plot state and settings.
bool start_state(Curvidex_Session& s) {
  const Start_Report r = curvidex_start_state(s.p, s.settings, s.env, curvidex_box);
  if (!r.failed_array.empty()) return false;
  s.p.state.dirs.log_enabled = s.settings.write_log_file;
  if (s.p.state.dirs.log_enabled && !r.dimension_notes.empty()) {
    write_log_file(s.p, "=> WARNING: dimensions of arrays in " + s.p.state.dirs.settings_file_name + ":");
    size_t at = 0;
    while (at < r.dimension_notes.size()) {
      const size_t nl = r.dimension_notes.find('\n', at);
      write_log_file(s.p, "    " + r.dimension_notes.substr(at, nl == std::string::npos ? nl : nl - at));
      if (nl == std::string::npos) break;
      at = nl + 1;
    }
    write_log_file(s.p, " ");
  }
  return true;
}

// The main window's place from the settings' desktop fractions.
gui::WindowLayout main_layout(const Plot_Settings_Type& st) {
  const gui::ScreenSize screen = gui::screen_size();
  const int w = screen.width > 0 ? screen.width : 1280, h = screen.height > 0 ? screen.height : 1024;
  gui::WindowLayout l;
  l.title = window_title;
  l.x = static_cast<int>(st.window_x * w);
  l.y = static_cast<int>(st.window_y * h);
  l.width = std::max(200, static_cast<int>(st.window_width * w));
  l.height = std::max(150, static_cast<int>(st.window_height * h));
  return l;
}

void log_start_lines(curvidex_params& p) {
  write_log_file(p, " ");
  write_log_file(p, " ");
  for (const std::string& l : log_banner()) write_log_file(p, l);
  write_log_file(p, " ");
  write_log_file(p, date_time_line_now());
  write_log_file(p, " ");
}

}  // namespace

Curvidex_Session& session() { return *session_slot(); }

void curvidex_box(const std::string& title, const std::string& text) {
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::None, 1, text, title);
}

bool chosen_file_refused(const std::string& path) {
  const std::string why = korv::io::input_file_refusal(path);
  if (why.empty()) return false;
  curvidex_box("Curvidex message: ", "The file " + path + " cannot be read: " + why);
  return true;
}

bool curvidex_ask(const std::string& question, const std::string& title) {
  return gui::ask_yes_no(question, title) == gui::answer_yes;
}

bool curvidex_ask_at(const std::string& question, float left, float top) {
  return gui::ask_yes_no(question, "", left, top) == gui::answer_yes;
}

bool curvidex_start(Curvidex_Session& s, const std::string& resource_file) {
  if (is_blank(s.env("CURVIDEX")) && is_blank(s.env("PRAVELIN"))) curvidex_box(box_title, no_environment_text);
  // A curvidex.dir that is there but cannot be opened ends the start.
  Directories_State dirs;
  dirs.settings_dir = curvidex_settings_dir(s.env);
  const std::string dir_file = dir_file_name(dirs);
  std::error_code ec;
  if (!is_blank(dirs.settings_dir) && std::filesystem::exists(dir_file, ec)) {
    const std::string why = korv::io::input_file_refusal(dir_file);
    if (!why.empty()) {
      curvidex_box(box_title, std::string(dir_file_refused_text) + " " + dir_file + ": " + why);
      return false;
    }
  }
  if (!gui::resource_load_or_report(resource_file, s.resources)) return false;
  return start_state(s);
}

void rw_main(Curvidex_Session& s) {
  curvidex_params& p = s.p;
  s.menu = menu_definition(s.resources, p, s.settings.pravelin_program.command, s.settings.help_file);
  gui::resource_use(s.resources);
  use_dialog_font(p, s.settings);
  general_status_bar(p);
  p.state.drawing.nav_buttons_shown = true;
  p.window.main_window = gui::open_main_window(main_layout(s.settings));
  if (p.window.main_window < 0) p.window.main_window = 0;
  p.window.main_window_open = true;
  gui::window_icon(p.window.main_window, "glyphs/curvidex_icon.png");  // beside the resource file
  gui::set_menu(p.window.main_window, s.menu);
  watch_text_marking();  // marked text of every text window to the clipboard
  define_toolbars(p, s.resources, s.settings.pravelin_program.command, s.settings.default_profile_format);
  set_powder_toolbar(p);
  gui::menu_help_part(p.window.main_window, 5);
  show_status_bar(p);
  show_start_screen(p, s.settings.background_screen_colour, s.settings.background_text_colour);
  if (p.state.dirs.log_enabled) log_start_lines(p);
}

void reinitialisation(Curvidex_Session& s) {
  curvidex_params& p = s.p;
  if (p.window.log_window >= 0 && !gui::find_window(p.window.log_window)) p.window.log_window = -1;
  const int log_window = p.window.log_window;
  // The secondary windows go (texts, results, lists, boxes); the log, the
  // settings file's window and the View file windows stay.
  const int settings_window = p.plot.settings_window;
  std::erase_if(s.viewed_files, [](int id) { return !gui::find_window(id); });
  auto stays = [&](int id) {
    return id == p.window.main_window || id == log_window || id == settings_window ||
           std::find(s.viewed_files.begin(), s.viewed_files.end(), id) != s.viewed_files.end();
  };
  for (const int id : gui::window_ids()) {
    const gui::WindowRecord* w = gui::find_window(id);
    if (w && w->open && w->kind == gui::WindowKind::Child && !stays(id)) gui::close_child_window(id);
  }
  if (gui::item_dialog_modeless() != 0) gui::item_dialog_close();
  gui::mouse_watch(p.window.main_window, 0, {});  // no mouse mode survives
  write_curvidex_dir(p, false);
  effacer_ecran(p);
  clear_peak_fit_table();
  // The settings file is looked for again as at the start (the record just
  // written may name another data folder), unless Load a setting file chose it.
  const std::string settings_file =
      p.state.dirs.settings_file_chosen ? p.state.dirs.settings_file_name : start_settings_file(p);
  p.state.dirs.settings_file_chosen = false;
  // The copy of pattern 1 as first read outlives the reset (Reload data
  // file puts it back); the work arrays are sized anew.
  const Work_Arrays copy = p.work;
  deallocate_arrays(p);
  get_dimensions_arrays(p.dims, settings_file);
  std::string failed = allocate_arrays(p);
  if (failed.empty()) failed = allocate_tmp_arrays(p);
  if (failed.empty()) {
    const int n = std::min({p.readers.first_copy_points, copy.tmp_X.size(), copy.tmp_Y.size(), copy.tmp_sigY.size(),
                            p.work.tmp_X.size()});
    for (int i = 1; i <= n; ++i)
      p.work.tmp_X(i) = copy.tmp_X(i), p.work.tmp_Y(i) = copy.tmp_Y(i), p.work.tmp_sigY(i) = copy.tmp_sigY(i);
    p.readers.first_copy_points = std::max(n, 0);
  }
  if (!failed.empty()) {
    // As at the start: the array named, every array released, the program stopped.
    write_err(p, failed, curvidex_box);
    std::exit(0);
  }
  const Window_State window = p.window;
  // The toolbar's folder follows the option as the settings held it before
  // this reset: a start never follows it.
  const bool follow_tpv_folder = s.settings.follow_tpv_folder;
  init_param(p, s.env);
  p.state.dirs.settings_file_name = settings_file;
  read_curvidex_set(s.settings, p, false, curvidex_box);
  use_dialog_font(p, s.settings);
  p.state.dirs.log_enabled = s.settings.write_log_file;
  if (follow_tpv_folder) get_tpv_working_directory(p, s.env);
  definition_couleurs(p);
  p.window = window;
  p.window.log_window = log_window;
  p.plot.settings_window = settings_window >= 0 && gui::find_window(settings_window) ? settings_window : -1;
  general_status_bar(p);
  show_status_bar(p);
  redefinition_menus(p);
  set_powder_toolbar(p);
  show_start_screen(p, s.settings.background_screen_colour, s.settings.background_text_colour);
}

namespace {

void register_window(Curvidex_Session& s) {
  gui::WindowCallbacks cb;
  cb.command = [](int code) { return rw_control(session(), code); };
  cb.close_check = [](int) { return session().quitting; };
  gui::callbacks_register(s.p.window.main_window, cb);
}

bool window_open = false;

void open_window(Curvidex_Session& s) {
  if (window_open) return;
  rw_main(s);
  register_window(s);
  window_open = true;
}

// The user works in the window until the program is quit.
void user_loop(Curvidex_Session& s) {
  if (!s.quitting) gui::serve_callback_loop();
}

// The window on what the command line or a command file loaded.
void show_loaded(Curvidex_Session& s) {
  curvidex_params& p = s.p;
  open_window(s);
  if (s.routines.modules.dessin) s.routines.modules.dessin(p, "plot");
  p.state.selection.calc_pattern = 0;
  p.state.modes.peak_list_active = p.state.modes.background_list_active = false;
  modification_menus(p);
  // A powder CIF of several patterns: the previous and next buttons.
  if (p.state.kind.cif_profile_file && p.state.seq.prf_series) {
    p.state.drawing.prf_buttons_shown = false;
    modif_toolbar(p, "prf");
  }
}

// A command file's messages: in their boxes, and on the standard error.
void report_unattended(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "curvidex: %s %s\n", title.c_str(), text.c_str());
  curvidex_box(title, text);
}

bool command_file_window() {
  Curvidex_Session& s = session();
  open_window(s);
  if (s.p.state.command.from_command_line) return true;
  user_loop(s);
  return !s.quitting;
}

bool command_file_plot(bool loaded) {
  Curvidex_Session& s = session();
  if (!loaded) {
    s.p.state.command.from_command_line = false;
    return true;
  }
  show_loaded(s);
  user_loop(s);
  return !s.quitting;
}

void command_file_reset() { reinitialisation(session()); }

}  // namespace

int curvidex_main(const std::vector<std::string>& args, const std::string& resource_file, const Command_Slots& routines) {
  session_slot() = std::make_unique<Curvidex_Session>();
  window_open = false;
  Curvidex_Session& s = session();
  s.routines = routines;
  if (!curvidex_start(s, resource_file)) return 1;
  const Default_Formats defaults{s.settings.cmdline_dat_format, s.settings.cmdline_raw_format,
                                 s.settings.cmdline_prf_format};
  const Command_Line_Result start = ligne_commande(s.p, args, defaults, s.routines.readers, curvidex_box);
  if (start.start == Command_Line_Start::command_file) {
    const Command_File_Program program{command_file_window, command_file_plot, command_file_reset,
                                       report_unattended};
    return run_command_file(s.p, start.command_file, s.routines.readers, s.routines.modules, program);
  }
  if (start.start == Command_Line_Start::loaded)
    show_loaded(s);
  else
    open_window(s);
  user_loop(s);
  return 0;
}

}  // namespace curvidex_classic
