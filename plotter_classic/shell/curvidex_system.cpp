/*
 * Starts other programs, reads and rewrites text files, and copies picked reflections into a
 * pattern of their own. Program starts run through start_command_line, which splits a quoted line
 * into arguments, resolves the program and reports a failed start through the caller's message
 * box. New file texts are built whole in memory before they go to the replacing writer, and a
 * failed write comes back as a return value or a text. The directories, the REDO command and the
 * selection live in the shared curvidex_params.
 */
#include "curvidex_system.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "curvidex_toolbars.h"
#include "korv_file_names.h"
#include "korv_gui_core.h"
#include "korv_io_replace.h"
#include "korv_os.h"
#include "korv_text.h"
#include "korv_io_units.h"

namespace curvidex_classic {

namespace fs = std::filesystem;

namespace {

std::string trim_right(std::string_view s) { return std::string(korv::trimmed(s)); }

std::string lower(std::string s) {
  // tolower is undefined for a negative char, hence the cast through unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The old names of the system's editor and file manager.
std::string desktop_program(const std::string& program) {
  const std::string l = lower(fs::path(program).filename().string());
  if (l == "notepad" || l == "notepad.exe" || l == "explorer" || l == "explorer.exe") return "xdg-open";
  return program;
}

// A program of the suite beside this program, else in $PRAVELIN, else by PATH.
std::string find_program(const std::string& name) {
  // A name with a slash is already a path and is not searched for.
  if (name.find('/') != std::string::npos) return name;
  std::error_code ec;
  // The link names the running binary, so the search does not depend on the current folder; if it
  // cannot be read, the next place is tried.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && fs::is_regular_file(self.parent_path() / name, ec)) return (self.parent_path() / name).string();
  const char* suite = std::getenv("PRAVELIN");
  if (suite && *suite && fs::is_regular_file(fs::path(suite) / name, ec)) return (fs::path(suite) / name).string();
  return name;
}

std::string value_line(const char* name, const std::string& value) {
  return value.empty() ? std::string(" ") + name + ":  not defined" : std::string(" ") + name + ":   " + value;
}

}  // namespace

std::string quoted_command_line(std::string_view program, std::string_view argument) {
  std::string line = "\"" + trim_right(program) + "\"";
  if (!argument.empty()) line += " \"" + trim_right(argument) + "\"";
  return line;
}

bool start_command_line(curvidex_params& p, const std::string& line, const std::string& folder,
                        const std::string& setting, Message_Sink box, bool wait) {
  (void)p, (void)setting;
  std::vector<std::string> args = korv::os::split_command_line(line);
  // A line without arguments ends here without a box; args.front() below needs at least one.
  if (args.empty()) return false;
  args.front() = find_program(desktop_program(args.front()));
  const korv::os::ProcessResult r =
      korv::os::start_process_in(args, folder, wait ? korv::os::process_wait : 0, [] { korv::gui::serve_events(); });
  // The box shows the line as given, not the program put in its place.
  if (!r.started && box) box("Curvidex message:", "Unable to spawn process: " + line);
  return r.started;
}

void edition_fichier(curvidex_params& p, const std::string& editor, const std::string& version,
                     std::string_view file, Message_Sink box, const Console_Arguments& console_arguments) {
  std::string line = quoted_command_line(editor, file);
  // REDO gets the line before the argument files are asked for, so it holds the editor and the
  // file alone, and it stays set after a cancel or a failed start.
  p.state.command.redo_command = line;
  update_toolbar_redo(p, p.state.command.redo_command);
  const bool console = !version.empty() && version[0] == 'D';
  if (console && console_arguments) {
    // The slot's argument files after the file; a cancel starts nothing.
    std::vector<std::string> args = korv::os::split_command_line(line);
    // Only what the callback added is appended: with two arguments before and three after, args[2]
    // goes onto the line, in quotes that keep a name with blanks in one piece when the line is
    // split again.
    const size_t given = args.size();
    if (!console_arguments(args)) return;
    for (size_t k = given; k < args.size(); ++k) line += " \"" + args[k] + "\"";
  }
  start_command_line(p, line, console ? p.state.dirs.data_dir : std::string(), "EDIT of RUN PROGRAMS", box);
}

void open_dos_window(curvidex_params& p, Message_Sink box) {
  std::error_code ec;
  const std::string dir = p.state.dirs.data_dir;
  // A data folder that does not exist is replaced by the current folder.
  const bool there = fs::is_directory(dir, ec);
  start_command_line(p, "x-terminal-emulator", there ? dir : std::string(), "the system's terminal", box);
}

std::string get_environment_variables(curvidex_params& p, const Env_Lookup& env) {
  Directories_State& d = p.state.dirs;
  auto directory = [&env](const char* name) {
    std::string v = trim_right(env(name));
    // The blank test comes first because back() needs a non-empty string. One closing separator is
    // dropped, so "/opt/cvx/" becomes "/opt/cvx".
    if (v.find_first_not_of(' ') == std::string::npos) return std::string();
    if (v.back() == '/' || v.back() == '\\') v.pop_back();
    return v;
  };
  d.program_dir = directory("CURVIDEX");
  d.program_dir_set = !d.program_dir.empty();
  d.suite_dir = directory("PRAVELIN");
  d.suite_dir_set = !d.suite_dir.empty();
  return ("\n     " + value_line("CURVIDEX", d.program_dir) + "\n     " + value_line("PRAVELIN", d.suite_dir))
      .substr(0, 1024);
}

std::string no_empty_lines_name(std::string_view path) {
  return std::string(korv::without_extension(path)) + "_noemptylines" + std::string(korv::extension_of(path));
}

bool remove_empty_lines(const std::string& from, const std::string& to) {
  std::istringstream in;
  korv::io::open_text_stream(from, in);
  if (!in || korv::io::same_file(from, to)) return false;
  std::string out;
  for (std::string line; std::getline(in, line);) {
    // getline leaves the CR of a CRLF line in place; dropped here, it cannot make a blank line
    // count as text, and the copy ends its lines with LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = trim_right(line);
    if (t.find_first_not_of(' ') != std::string::npos) out += t + '\n';  // a tab is no blank
  }
  if (in.bad()) return false;
  std::string reason;
  return korv::io::write_file_replacing(to, out, reason);
}

bool read_whole_file(const std::string& path, std::string& text) {
  std::istringstream in;
  korv::io::open_text_stream(path, in);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool append_file_replacing(const std::string& path, std::string_view text, std::string& reason) {
  std::string all;
  std::error_code ec;
  // An existing file that cannot be read stops the append; going on would replace its old text by
  // the new text alone.
  if (fs::exists(path, ec) && !read_whole_file(path, all)) {
    reason = "cannot read " + path;
    return false;
  }
  all += text;
  return korv::io::write_file_replacing(path, all, reason);
}

bool copy_file_replacing(const std::string& from, const std::string& to, std::string& reason) {
  return korv::io::copy_file_replacing(from, to, reason);
}

std::string create_buffer_file(const std::string& extension, int& count, std::string& buffer_name) {
  const std::string ext = trim_right(extension);
  const std::string pattern = "*." + ext;
  buffer_name = "data_" + ext + ".buf";
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(".", ec)) {
    const std::string n = e.path().filename().string();
    // The length test asks for at least one character before the dot and keeps the subtraction in
    // substr from wrapping below zero. With "xy", "a.XY" matches and "notxy" does not. The buffer
    // file is left out because with the extension "buf" it would list itself.
    if (e.is_regular_file(ec) && n.size() > ext.size() + 1 && n != buffer_name &&
        lower(n.substr(n.size() - ext.size() - 1)) == lower("." + ext))
      names.push_back(n);
  }
  // A directory is listed in no fixed order.
  std::sort(names.begin(), names.end());
  count = static_cast<int>(names.size());
  // No file: the listing of none, that is no buffer file (one left from
  // before goes).
  if (count == 0) {
    fs::remove(buffer_name, ec);
    return " no data file with " + pattern + " extension in the current folder !";
  }
  std::string text, reason;
  for (const std::string& n : names) text += n + '\n';
  if (!korv::io::write_file_replacing(buffer_name, text, reason)) {
    // Names were found but not written, so the count goes back to none.
    count = 0;
    return " ! " + reason + " !";
  }
  char c[8];
  std::snprintf(c, sizeof c, "%4d", count);
  return " data.buf buffer file has been created (" + std::string(c) + " with files extension = " + pattern + ").";
}

float get_time() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // Local time: 01:02:03.500 gives 3600 + 120 + 3 + 0.5 = 3723.5. The value starts again from 0 at
  // midnight.
  return 3600.0f * tm.tm_hour + 60.0f * tm.tm_min + static_cast<float>(tm.tm_sec) + 0.001f * static_cast<float>(ms);
}

void create_selected_hkl_file(curvidex_params& p, int point, int& count) {
  ++count;
  Selection_State& sel = p.state.selection;
  Pattern_Store_Type& st = p.store;
  const int s = sel.nb_patterns + 1, k = current_pattern(p);
  // s is the 1-based slot after the loaded patterns and has to exist in both arrays it indexes
  // below.
  if (!sel.room_for_pattern || s > st.nombre_de_points.size() || s > st.MIC_pattern_features.size()) return;
  // k is checked before nombre_de_points(k) is read; the point must lie within both the pattern's
  // own points and the rows of X.
  if (k < 1 || k > st.nombre_de_points.size() || point < 1 || point > std::min(st.nombre_de_points(k), st.X.rows()))
    return;
  // count is also the row written, so a full column stops here, before calc_pattern is set.
  if (count > st.X.rows()) return;
  sel.calc_pattern = 1;
  st.X(count, s) = st.X(point, k);
  st.Y(count, s) = st.Y(point, k);
  st.nombre_de_points(s) = count;
  Pattern_Features_Type& f = st.MIC_pattern_features(s);
  const Pattern_Features_Type& of = st.MIC_pattern_features(k);
  f.colour = 255;
  f.marker = of.marker;
  f.size = of.size;
  f.style = 0;
}

}  // namespace curvidex_classic
