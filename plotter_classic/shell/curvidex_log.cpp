/*
 * Lays out the status bar, sends log lines to a file and a text window, paints the start screen
 * and runs the quit sequence. The shared state is in curvidex_params: the layout functions only
 * change its status fields, and show_status_bar then passes them to the kit. The log window's
 * handle and the lines waiting for the main window are kept there too. shutdown_check ties the
 * parts together: after the question it saves points, records the data folder, removes scratch
 * files, logs the exit and writes the last plot, in that order.
 */
#include "curvidex_log.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "curvidex_macros.h"
#include "curvidex_menu.h"
#include "curvidex_toolbars.h"
#include "korv_gui_callbacks.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "korv_gui_core.h"
#include "korv_gui_shell.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// The log file is opened and closed again for every line.
constexpr int log_unit = 78;

std::string trim_right(std::string_view s) { return std::string(korv::trimmed(s)); }

// The default text is one blank, so laying out a field again also wipes the text an earlier layout
// left in it.
void set_field(Status_Item& f, float width, int style, std::string text = " ") {
  f.width = width;
  f.style = style;
  f.text = std::move(text);
}

// The widths are shares of the bar: 0.5 + 0.25 + 0.25 = 1. Entries from index 3 on keep their old
// contents and are hidden by the count alone.
void three_fields(curvidex_params& p, const std::string& first) {
  auto& f = p.window.status_items;
  set_field(f[0], 0.5f, gui::status_plain, first);
  set_field(f[1], 0.25f, gui::status_plain);
  set_field(f[2], 0.25f, gui::status_plain);
  p.window.status_item_count = 3;
}

}  // namespace

// Four fields of 0.1 and two of 0.3 fill the width. The two text fields come out blank, so set
// their texts after this call.
void general_status_bar(curvidex_params& p) {
  auto& f = p.window.status_items;
  set_field(f[0], 0.1f, gui::status_date);
  set_field(f[1], 0.1f, gui::status_clock);
  set_field(f[2], 0.1f, gui::status_num_lock);
  set_field(f[3], 0.1f, gui::status_caps_lock);
  set_field(f[4], 0.3f, gui::status_plain);
  set_field(f[5], 0.3f, gui::status_plain);
  p.window.status_item_count = 6;
}

void new_status(curvidex_params& p) { three_fields(p, "Mouse: Left : select point / Right: Valid & exit"); }

void clear_status(curvidex_params& p) { three_fields(p, " "); }

void show_status_bar(const curvidex_params& p) {
  std::vector<gui::StatusField> fields;
  for (int i = 0; i < p.window.status_item_count; ++i) {
    const Status_Item& f = p.window.status_items[static_cast<size_t>(i)];
    fields.push_back({f.width, f.style, utf8_text(f.text)});
  }
  gui::status_bar_show(p.window.main_window, fields);
}

// log_enabled is not looked at here; the caller tests it, as shutdown_check does.
void write_log_file(curvidex_params& p, std::string_view message) {
  const std::string text = trim_right(message);
  const std::string name = trim_right(p.state.dirs.log_file_name);
  // With no name or a failed open only the file is skipped; the window still gets the line.
  if (!name.empty() &&
      korv::io::open_unit(log_unit, name,
                          {korv::io::FileStatus::Unknown, korv::io::FileAction::Write, korv::io::FilePosition::Append}) ==
          korv::io::io_ok) {
    // A blank line is one space in the file but an empty string in the window.
    if (text.empty() || text.front() == '>') korv::io::write_line(log_unit, " ");
    if (!text.empty()) korv::io::write_line(log_unit, text);
    korv::io::close_unit(log_unit);
  }
  // No window can open before the main window: the lines wait for it.
  std::vector<std::string> lines;
  if (text.empty() || text.front() == '>') lines.emplace_back();
  if (!text.empty()) lines.push_back(text);
  if (!p.window.main_window_open) {
    for (std::string& l : lines) p.window.log_lines_before_window.push_back(std::move(l));
    return;
  }
  // A reference, so the handle of a newly opened window is stored in p for the next call.
  int& w = p.window.log_window;
  // The close box does not reset log_window, so a handle that is not negative may belong to a
  // closed window; find_window tells.
  if (w < 0 || !gui::find_window(w)) {
    gui::LineWindowOptions o;
    o.title = "Log file:";
    o.left = 0.55f, o.top = 0.05f, o.width = 0.4f, o.height = 0.35f;
    o.font_face = "Courier";
    o.font_points = 8;
    o.wrap_columns = 0;  // each message one line: the window scrolls sideways
    w = gui::line_window_open(o);
    // The waiting lines have not been taken yet, so they stay queued for a later call.
    if (w < 0) return;
    gui::window_icon(w, "glyphs/curvidex_icon.png");  // beside the resource file
    // Its close box closes it; the next line opens a new one.
    gui::WindowCallbacks cb;
    // The callback copies this window's number, since w refers to a field that changes when
    // another log window opens.
    const int opened = w;
    cb.command = [opened](int code) {
      if (code != gui::kit_close) return false;
      gui::close_child_window(opened);
      return true;
    };
    gui::callbacks_register(w, cb);
    std::vector<std::string> before;
    // The swap empties the queue, so these lines are shown once, ahead of the current one.
    before.swap(p.window.log_lines_before_window);
    for (const std::string& l : before) gui::line_window_write(w, l);
  }
  for (const std::string& l : lines) gui::line_window_write(w, l);
  gui::window_to_front(w);
}

std::string date_time_line(const std::tm& t) {
  char buf[64];
  // tm_mon counts from 0 and tm_year from 1900: 2 and 107 give 03/2007.
  std::snprintf(buf, sizeof buf, " Date: %02d/%02d/%04d     Time: %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1,
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

std::string date_time_line_now() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return date_time_line(t);
}

std::vector<std::string> log_banner() {
  const std::string stars = " " + std::string(42, '*');
  return {stars,
          " *" + std::string(16, ' ') + "Curvidex" + std::string(16, ' ') + "*",
          " *  a graphic tool for powder diffraction *",
          " *    part of the crystallographic suite  *",
          " *        (classic plotting program)      *",
          stars};
}

// With split_current, "/scans/C/sample.xy" and format 3 set data_dir to "/scans/C/" and write that
// folder, "sample.xy" and "   3" on three lines.
bool write_curvidex_dir(curvidex_params& p, bool split_current) {
  Directories_State& d = p.state.dirs;
  const std::string current = trim_right(p.state.files.current_file_name);
  // Nothing is written unless both folders were known before the split.
  const std::string folder = trim_right(d.program_dir);
  if (trim_right(d.data_dir).empty() || !d.program_dir_set || folder.empty()) return true;
  std::string short_name;
  if (split_current && !current.empty()) {
    std::string dir;
    get_name_directory(current, short_name, dir);
    // A name without a folder part leaves the previous data folder in force.
    if (!dir.empty()) d.data_dir = dir;
  } else if (!current.empty()) {
    std::string dir;
    get_name_directory(current, short_name, dir);
  }
  std::error_code ec;
  std::string text = trim_right(d.data_dir) + '\n';
  if (!short_name.empty()) {
    char code[16];
    std::snprintf(code, sizeof code, "%4d", p.state.command.format_code);
    text += trim_right(short_name) + '\n' + code + '\n';
  }
  // Written whatever the size of the file it replaces; a FIFO, a device or
  // a folder in its place is left as it is (a FIFO would hold the write).
  const std::string file = folder + "/curvidex.dir";
  if (std::filesystem::exists(file, ec)) {
    // These cases return true because shutdown_check shows its message on false.
    if (!korv::io::input_file_refusal(file).empty() || ::access(file.c_str(), W_OK) != 0) return true;
  } else if (::access(folder.c_str(), W_OK) != 0) {
    return true;
  }
  std::string reason;
  return korv::io::write_file_replacing(file, text, reason);
}

bool shutdown_check(curvidex_params& p, int window, bool skip_exit_message, const Quit_Hooks& hooks,
                    const std::function<bool(const std::string& question, const std::string& title)>& ask,
                    const std::function<void(const std::string& title, const std::string& text)>& box) {
  // The question is put only for the main window, and before anything is saved or removed, so a
  // refusal leaves all as it was.
  if (window == p.window.main_window && !skip_exit_message && ask &&
      !ask("Do you really want to quit Curvidex?", "Curvidex message:"))
    return false;
  if (p.state.modes.nb_background_points != 0 && hooks.save_background_points) hooks.save_background_points(p);
  if (p.state.modes.nb_selected_points != 0 && hooks.save_selected_points) hooks.save_selected_points(p);
  // The write stands first in the condition, so it runs even when box is null. A failure does not
  // stop the quit.
  if (!write_curvidex_dir(p, true) && box)
    box("Curvidex message:", " Curvidex.dir can not be updated: please check the file properties !!");
  // Only the scratch files this run wrote are removed.
  std::error_code ec;
  // The error code keeps a file that cannot be removed from throwing and ending the sequence
  // early.
  for (const std::string& f : p.window.scratch_files) std::filesystem::remove(f, ec);
  p.window.scratch_files.clear();
  if (p.state.dirs.log_enabled) {
    // The leading '>' puts a blank line before this one.
    write_log_file(p, "> Quit Curvidex");
    write_log_file(p, date_time_line_now());
    write_log_file(p, " ");
  }
  if (p.state.selection.nb_patterns != 0 && hooks.write_last_plot) hooks.write_last_plot(p);
  return true;
}

void introduction_proc(int window, int text_colour) {
  struct Line {
    int points, style;
    float y;
    const char* text;
  };
  constexpr Line lines[] = {{50, gui::text_bold | gui::text_italic, 0.3f, "Curvidex,"},
                            {20, gui::text_bold | gui::text_italic, 0.5f, "a graphic tool for powder diffraction"},
                            {16, gui::text_bold, 0.7f, "[Version: July 2017] "}};
  gui::portion_pen(text_colour);
  gui::portion_justify(gui::TextJustify::Centre);
  for (const Line& l : lines) {
    gui::portion_font(gui::font_new("Calibri", l.points, l.style));
    gui::portion_text(window, 0.5f, l.y, l.text, 0.0f);
  }
  // Font and justification are put back so that later drawing does not inherit the centred title
  // style.
  gui::portion_font(0);
  gui::portion_justify(gui::TextJustify::Left);
}

void show_start_screen(curvidex_params& p, int back_colour, int text_colour) {
  const int w = p.window.main_window;
  gui::drawing_record_begin(w);
  gui::portion_brush(gui::FillMode::Solid);
  gui::portion_pen(back_colour);
  // The background is filled before the texts are drawn, or it would cover them.
  gui::portion_rectangle(w, 0.0f, 0.0f, 1.0f, 1.0f);
  gui::portion_brush(gui::FillMode::Outline);
  introduction_proc(w, text_colour);
  gui::drawing_record_end(w);
  gui::drawing_repaint(w);
}

void effacer_ecran(curvidex_params& p) {
  Drawing_State& d = p.state.drawing;
  // The flags are raised before the modif_ calls, so those start from the same state whatever was
  // shown before.
  d.nav_buttons_shown = d.hkl_buttons_shown = d.prf_buttons_shown = d.dist_buttons_shown = true;
  modif_powder_toolbar(p);
  modif_toolbar(p, "hkl");
  modif_toolbar(p, "prf");
  modif_toolbar(p, "dist");
  const int w = p.window.main_window;
  gui::drawing_record_begin(w);
  set_powder_toolbar(p);
  gui::drawing_record_end(w);
  gui::drawing_repaint(w);
}

}  // namespace curvidex_classic
