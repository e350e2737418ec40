/*
 * Fills the program's text windows (user guides, help sections, settings, data file infos, file
 * names) and shifts the patterns of a 3D plot. A text routine builds a path or a vector of lines
 * and passes it to show_text_window together with a window handle kept in p.plot, so a later call
 * finds the same window again. Message boxes, log lines and the start of the editor go through
 * Text_Hooks, whose members may be empty and are tested before use. The 3D routine is apart from
 * these: it changes stored coordinates and drawing flags, and opens no window.
 */
#include "curvidex_texts.h"
#include "curvidex_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "curvidex_plot_text.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// Every point of each shown pattern p >= 2 moved by (p - 1) steps along X
// or Y (hidden patterns count in p).
void shift_patterns(curvidex_params& p, bool along_x, float step) {
  // Added patterns behind the loaded ones are moved too; the store's size caps the count, as it
  // bounds the index k.
  const int n = std::min(p.state.selection.nb_patterns + p.plot.nb_added_patterns, p.store.nombre_de_points.size());
  for (int k = 2; k <= n; ++k) {
    if (p.store.trace_pattern(k) == 0) continue;
    // The distance grows with the pattern's number: with a step of 2.5, pattern 2 moves by 2.5 and
    // pattern 4 by 7.5, even when pattern 3 is hidden and stays where it is.
    const float d = static_cast<float>(k - 1) * step;
    for (int j = 1; j <= std::min(p.store.nombre_de_points(k), p.store.X.rows()); ++j) (along_x ? p.store.X(j, k) : p.store.Y(j, k)) += d;
  }
}

// The carriage return of a CR-LF file goes before the trimming, so that blanks standing in front
// of it are at the line's end and are trimmed as well.
std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> v;
  std::istringstream in;
  korv::io::open_text_stream(path, in);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    v.push_back(right_trimmed(l));
  }
  return v;
}

// With no directory known the bare name is returned, which the system resolves against the current
// directory; there is no docs folder in that case.
std::string docs_path(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/docs/" + name;
}

// Shared body of the four guide routines. An unknown directory ends it at once, leaving an open
// guide as it is, unless fallback_here lets the bare name be tried. Past that point the old window
// is closed before the file is looked for, so a missing file leaves a message and no outdated
// guide on the screen.
void guide(int& window, const std::string& dir, const char* name, const char* title, float top, int first_line,
           const char* box_title, bool fallback_here, const Text_Hooks& hooks) {
  if (dir.empty() && !fallback_here) return;
  const std::string path = docs_path(dir, name);
  close_text_window(window);
  if (!std::filesystem::exists(path)) {
    if (hooks.box) hooks.box(box_title, path + " does not exist ");
    return;
  }
  // The whole guide, opened at the given line; the window flashes.
  show_text_window(window, std::string(title) + path, 0.4f, top, 0.57f, 0.4f, file_lines(path));
  // Scrolling and flashing act on the handle that show_text_window has just been given, so they
  // must follow it.
  gui::text_scroll_to(window, first_line, 1);
  gui::window_flash(window);
}

}  // namespace

// One step of the 3D view: each call moves the patterns again from where the last call left them,
// because the stored points themselves are changed. With 4 patterns, an extent of 100 in X and 50
// in Y, and a sign other than '-', the steps are 0.1 * 100 / 4 = 2.5 and 2 * 50 / 4 = 25; pattern
// 3 then moves by 5 and 50, and pattern 1 stays in place.
void plot_3d_options(curvidex_params& p, const Plot_Settings_Type& s, char sign) {
  const int n = p.state.selection.nb_patterns;
  // Also keeps the divisions by n below away from zero.
  if (n < 1) return;
  Shift_State& sh = p.state.shifts;
  const float dir = sign == '-' ? -1.0f : 1.0f;
  // A step marked as fixed is taken as it stands; only a computed one gets its direction from the
  // sign.
  if (!p.plot.shift_step_x_fixed) sh.x_shift_step = dir * 0.1f * p.state.view.view_extent_3d_x / static_cast<float>(n);
  if (!p.plot.shift_step_y_fixed) sh.y_shift_step = dir * 2.0f * p.state.view.view_extent_3d_y / static_cast<float>(n);
  // Running totals of the steps over successive calls, kept beside the shifted points.
  sh.x_shift_3d += sh.x_shift_step;
  sh.y_shift_3d += sh.y_shift_step;
  const Plot3d_Settings& f3 = s.plot3d_settings;
  // The loaded patterns all take the one 3D style, which replaces their own colours and markers in
  // the store; added patterns are shifted but not restyled.
  for (int k = 1; k <= std::min(n, p.store.pattern_features.size()); ++k)
    p.store.pattern_features(k) = Pattern_Features_Type{f3.colour, f3.marker, f3.size, f3.style, f3.pen_width};
  // A step this close to zero is skipped, sparing a pass over all the points.
  if (std::fabs(sh.x_shift_step) >= 1.0e-5f) shift_patterns(p, true, sh.x_shift_step);
  if (std::fabs(sh.y_shift_step) >= 1.0e-5f) shift_patterns(p, false, sh.y_shift_step);
  Drawing_State& d = p.state.drawing;
  d.lines_3d_colour = f3.colour;
  d.colours_changed = d.style_changed = d.line_style_changed = d.pen_width_changed = true;
  d.plot_hidden_parts = sign != '-';
  d.write_filenames = false;
}

namespace {

// Copies the lines from the first one that begins with start, included, up to the next one that
// begins with end, left out. Without an end marker the copy runs to the end of the stream; without
// a start marker the result is empty.
std::vector<std::string> help_section_of(std::istringstream& in, const std::string& start, const std::string& end) {
  std::vector<std::string> out;
  bool inside = false;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // The cut comes before the comparison, so a marker is recognised only within the first 120
    // characters.
    if (l.size() > 120) l.resize(120);
    // The markers compared over their own length, a short line padded
    // with blanks: a marker's trailing blanks match the line's end.
    std::string a = left_adjusted(l);
    if (a.size() < std::max(start.size(), end.size())) a.resize(std::max(start.size(), end.size()), ' ');
    if (!inside) {
      if (a.compare(0, start.size(), start) != 0) continue;
      inside = true;
      out.push_back(right_trimmed(l));
      // The start line is not tested against end, so the same text can serve as both markers: the
      // section then stops at its next occurrence.
      continue;
    }
    if (a.compare(0, end.size(), end) == 0) break;
    out.push_back(right_trimmed(l));
  }
  return out;
}

}  // namespace

std::vector<std::string> help_section(const std::string& path, const std::string& start, const std::string& end) {
  std::istringstream in;
  korv::io::open_text_stream(path, in);
  return help_section_of(in, start, end);
}

// Unlike the guides, a missing file gives no message: the previous help window is closed and
// nothing replaces it.
void curvidex_ins_text(curvidex_params& p, const std::string& start, const std::string& end) {
  const std::string path = docs_path(p.state.dirs.program_dir, "curvidex.ins");
  close_text_window(p.plot.help_window);
  if (!std::filesystem::exists(path)) return;
  // The window opens before the file is read; a file that cannot be read
  // (a folder of that name, one without read permission) closes it again.
  std::istringstream in;
  const bool readable = korv::io::open_text_stream(path, in) == korv::io::io_ok;
  show_text_window(p.plot.help_window, "Curvidex.ins: " + path, 0.4f, 0.05f, 0.57f, 0.4f,
                   readable ? help_section_of(in, start, end) : std::vector<std::string>{});
  if (!readable) {
    close_text_window(p.plot.help_window);
    return;
  }
  gui::text_scroll_to(p.plot.help_window, 1, 1);
  gui::window_flash(p.plot.help_window);
}

// The one guide sought in the suite's directory, and the one that falls back to the current
// directory when that is unknown.
void pravelin_ins_affichage(curvidex_params& p, const Text_Hooks& hooks) {
  guide(p.plot.refinement_guide_window, p.state.dirs.suite_dir, "pravelin.ins", "Pravelin user's guide: ", 0.05f, 492, "Curvidex message:", true, hooks);
}
void windic_ins_affichage(curvidex_params& p, const Text_Hooks& hooks) {
  guide(p.plot.dicvol_guide_window, p.state.dirs.program_dir, "wdicvol04.ins", "WinDICVOL04 user's guide: ", 0.0f, 67, "Curvidex message:", false, hooks);
}
void treor_ins_affichage(curvidex_params& p, const Text_Hooks& hooks) {
  guide(p.plot.treor_guide_window, p.state.dirs.program_dir, "treor.ins", "WinTREOR90 user's guide: ", 0.0f, 300, "Curvidex message", false, hooks);
}
void supercell_ins_affichage(curvidex_params& p, const Text_Hooks& hooks) {
  guide(p.plot.supercell_guide_window, p.state.dirs.program_dir, "supercel.ins", "SuperCell user's guide: ", 0.0f, 1, "Curvidex message", false, hooks);
}

// Returns false when the guide does not exist, when no editor is set or when there is no start
// hook; only the first case shows a message. Otherwise the result is that of the start hook.
bool edit_user_guide(curvidex_params& p, const Plot_Settings_Type& s, const std::string& name, const Text_Hooks& hooks) {
  const std::string n = right_trimmed(left_adjusted(name));
  // Compares the first 12 characters, the full length of the literal, so a name that merely begins
  // with it also selects the suite's directory.
  const std::string& dir = n.compare(0, 12, "pravelin.ins") == 0 ? p.state.dirs.suite_dir : p.state.dirs.program_dir;
  const std::string path = dir.empty() ? n : dir + "/docs/" + n;
  if (!std::filesystem::exists(path)) {
    if (hooks.box) hooks.box("Curvidex message:", path + " does not exist");
    return false;
  }
  // The editor and the file as two arguments: a path with blanks stays one.
  const std::string editor = right_trimmed(s.editor_program.command);
  if (editor.empty() || !hooks.start) return false;
  return hooks.start({editor, path});
}

// Shows the settings file if there is one; otherwise a message, then a window with the array
// dimensions in force, laid out as lines of such a file.
void curvidex_set(curvidex_params& p, const Plot_Settings_Type& s, const Text_Hooks& hooks) {
  close_text_window(p.plot.settings_window);
  const std::string path = p.state.dirs.settings_file_name;
  if (!path.empty() && std::filesystem::exists(path)) {
    show_text_window(p.plot.settings_window, "Curvidex.set: " + right_trimmed(path), 0.5f, 0.05f, 0.47f, 0.5f, file_lines(path));
    return;
  }
  const std::string text = "Curvidex setting file (curvidex.set) does not exist. Default parameters values will be used";
  if (hooks.box) hooks.box("Curvidex settings:", text);
  char a[96], b[96], c[96];
  std::snprintf(a, sizeof a, " Max_Patterns = %6d! max. number of patterns", p.dims.Max_Patterns);
  std::snprintf(b, sizeof b, " Max_Points   = %6d! max. number of data points", p.dims.MaxPoints);
  std::snprintf(c, sizeof c, " Max_Refl     = %6d! max. number of Bragg reflexions", p.dims.MaxRefl);
  show_text_window(p.plot.settings_window, "Curvidex settings:", 0.5f, 0.05f, 0.47f, 0.5f,
       {"!", "! dimensions of arrays", a, b, c, "!", std::string("! Sigma arrays: ") + (s.sigma_arrays ? "Y" : "N"), "!"});
}

std::string file_infos_title(const curvidex_params& p) {
  const X_Space_State& x = p.state.x;
  static constexpr const char* spaces[][3] = {
      {"Constant wavelength data: plot in 2theta (deg.) space:", "Time of flight data: plot in t.o.f. (microsec.) space:",
       "Energy dispersive data: plot in energy (KeV) space:"},
      {"Constant wavelength data: plot in Q(A-1) space", "Time of flight data: plot in Q(A-1) space",
       "Energy dispersive data: plot in Q(A-1) space"},
      {"Constant wavelength data: plot in d(A) space", "Time of flight data: plot in d(A) space",
       "Energy dispersive data: plot in d(A) space"},
      {"Constant wavelength data: plot in sinTheta/lambda (A-1) space",
       "Time of flight data: plot in sinTheta/lambda (A-1) space",
       "Energy dispersive data: plot in sinTheta/lambda (A-1) space"},
      {"Constant wavelength data: plot in 1/d (A-1) space", "Time of flight data: plot in 1/d (A-1) space",
       "Energy dispersive data: plot in 1/d (A-1) space"}};
  // The flags are tested in this order, so 2theta wins if several are set. Time-of-flight data
  // with x_space 3 give spaces[2][1], "Time of flight data: plot in d(A) space".
  const int kind = x.two_theta_data ? 0 : x.tof_data ? 1 : x.energy_data ? 2 : -1;
  // Guards both indices of the table; x_space counts from 1.
  if (kind < 0 || x.x_space < 1 || x.x_space > 5) return "Data file infos:";
  return spaces[x.x_space - 1][kind];
}

void display_file_infos(curvidex_params& p) {
  const Pattern_Store_Type& st = p.store;
  const Data_Kind_State& kind = p.state.kind;
  std::vector<std::string> lines{"      File_name     data_format             points           Ymin             Ymax"
                                 "             Xmin             Xmax",
                                 "   "};
  for (int k = 1; k <= std::min(p.state.selection.nb_patterns, st.nombre_de_points.size()); ++k) {
    // The format's label from its family's table.
    const int code = st.data_file_features(k).format_code;
    const Array1<Format_File_Entry>* table = &st.curvidex_data_file;
    int entry = code;
    // Raw multi-scan data are the patterns of the codes 51 to 58.
    const bool raw = code >= 51 && code <= 58;
    // Each family numbers its codes from its own base, while the tables count from 1: profile code
    // 103 gives entry 4, microstructure code 201 entry 1, raw code 58 entry 8. The loaded kind is
    // tested before the raw range, and any other code is itself the entry.
    if (kind.profile_file_loaded) table = &st.prof_fit_file, entry = code - 100 + 1;
    else if (kind.microstructure_plot) table = &st.MIC_file, entry = code - 201 + 1;
    else if (raw) table = &st.curvidex_raw_data_file, entry = code - 51 + 1;
    // A code outside its table gives an empty label, which is still padded to 22 characters so
    // that the columns stay aligned.
    const std::string label = entry >= 1 && entry <= table->size() ? (*table)(entry).label : std::string();
    // Fields too narrow for their number are written as asterisks.
    char b[64];
    std::snprintf(b, sizeof b, "  %-12.12s  %-22.22s", left_adjusted(st.data_file_features(k).short_name).c_str(),
                  label.c_str());
    std::string line = curvidex_classic::fmt("(1x,i3)", k) + b +
                       curvidex_classic::fmt("(2x,i6,4(2x,f15.5))", st.nombre_de_points(k), st.Ymin(k), st.Ymax(k), st.Xmin(k),
                                     st.Xmax(k));
    // Plain data files get one more number after Xmax, the sum of their Y values.
    if (!kind.profile_file_loaded && !kind.microstructure_plot && !raw) {
      float sum = 0.0f;
      for (int j = 1; j <= std::min(st.nombre_de_points(k), st.Y.rows()); ++j) sum += st.Y(j, k);
      line += curvidex_classic::fmt("(2x,f15.5)", sum);
    }
    lines.push_back(line);
  }
  show_text_window(p.plot.file_infos_window, file_infos_title(p), 0.1f, 0.0f, 0.8f, 0.15f, lines);
  gui::window_to_front(p.plot.file_infos_window);
}

void text_about_curvidex(curvidex_params& p, const Text_Hooks& hooks) {
  // The release of the start screen; the authors and the contact as the
  // suite's copyright file gives them.
  const std::string text =
      "Curvidex (July 2017): plots of powder diffraction patterns and of the results of their refinement\n"
      "Authors: the Korv developers, Korv crystallographic suite\n"
      "Contact: Korv maintainers <korv@example.org>\n"
      "Documentation: the suite's README and its user pages (user/curvidex.md)";
  if (hooks.box) hooks.box("About Curvidex:", text);
  if (p.state.dirs.log_enabled && hooks.log) {
    hooks.log("");
    hooks.log(text);
    hooks.log("");
  }
}

void warning_no_file(curvidex_params& p, const Text_Hooks& hooks) {
  if (hooks.box) hooks.box("CURVIDEX WARNING !", "! No data on screen!");
  if (p.state.dirs.log_enabled && hooks.log) {
    hooks.log(" => WARNING: ! No data on screen!");
    hooks.log("");
  }
}

// Closing comes first, so a call with the option off just removes the window, and one with it on
// rebuilds the list from the current patterns.
void write_filenames_in_a_window(curvidex_params& p, bool option_on) {
  close_text_window(p.plot.file_names_window);
  if (!option_on) return;
  std::vector<std::string> lines{" ", "> List of data filenames :", " "};
  // The first name in blue, the following ones in black (r + 256 g + 65536 b).
  std::vector<int> colours{-1, -1, -1};
  for (int i = 1; i <= std::min(p.state.selection.nb_patterns, p.store.data_file_features.size()); ++i) {
    char b[32];
    std::snprintf(b, sizeof b, "%6d. ", i);
    lines.push_back(right_trimmed(b + right_trimmed(left_adjusted(p.store.data_file_features(i).short_name))));
    // The two vectors run in parallel: each line added needs its colour, as the three heading
    // lines have theirs above.
    colours.push_back(i == 1 ? 255 * 65536 : 0);
  }
  show_text_window(p.plot.file_names_window, "Filenames", 0.01f, 0.01f, 0.35f, 0.30f, lines, 160, colours, "courier");
}

}  // namespace curvidex_classic
