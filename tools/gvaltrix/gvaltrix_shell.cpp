/*
 * Runs a window that edits one valtrix job, keeps it in a .klf file, starts the valtrix program on
 * that file and shows the reports. The global Job is the shared state: Fill_Main_Dialog copies it
 * into the form and Read_Main_Dialog copies it back, so the commands that save or run read the
 * form first. Gvaltrix_Main sets up Job, Settings and the dialogs, then passes menu commands to
 * run_command until one ends the loop. Job files and reports are named relative to the current
 * directory, which the command line and the form's directory field can change.
 */
#include "gvaltrix_shell.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "gvaltrix_job.h"
#include "korv_crystallographic_symmetry_symel.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_os.h"

namespace gvaltrix {

// Gvaltrix_Main resets and fills this before its message loop starts; the other functions here
// only read it.
Front_End_Settings Settings;

namespace {

namespace gui = korv::gui;
namespace os = korv::os;
namespace io = korv::io;
namespace fs = std::filesystem;

constexpr const char* Klf_Filter = "Valtrix Input File|*.klf|";
constexpr const char* Cif_Filter = "Valtrix Input File|*.cif|";
constexpr const char* Dialog_Title = "Valtrix GU-Interface";

// Strips blanks, tabs and carriage returns from both ends, so lines from files with CR LF endings
// compare like others. A newline is not stripped, and text of nothing but blanks gives an empty
// string.
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}
// The error_code form makes an unreadable path count as missing instead of throwing. A directory
// also gives false.
bool exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}
void error_box(const std::string& text) { korv::Error_Message(text); }
void info_box(const std::string& text) { korv::Info_Message(text); }

// Ties a count field (spinner) to the grid whose rows it governs. empty_rows is the number of rows
// left on view, disabled, when the count is zero; count_name is used in the message for an
// unreadable count.
struct Grid_Spec {
  int spinner, grid;
  const char* row_label;
  int empty_rows;
  const char* count_name;
};
constexpr Grid_Spec Atom_Grid{1020, 1013, "Atom #", 3, "Number of Atoms"};
constexpr Grid_Spec Param_Grid{1025, 1015, "BVSpar #", 2, "Number of user-given Bond-Valence parameters"};
constexpr Grid_Spec Command_Grid{1035, 1033, "Lvs #", 2, "Number of LVS/VESTA commands"};

// Looks the control up in the main dialog's resource record, where callers find its minimum and
// maximum. Null when the dialog or the id is not found, so callers must test the result.
const gui::Control* main_control(int id) {
  const gui::DialogRecord* d = gui::find_dialog(main_dialog);
  if (d == nullptr) return nullptr;
  for (const gui::Control& c : d->controls)
    if (c.id == id) return &c;
  return nullptr;
}

// Sizes a grid to n rows and numbers them from 1: n = 2 on Atom_Grid gives "Atom #1" and "Atom
// #2". For zero or less the grid keeps its empty_rows rows but is disabled.
void show_rows(const Grid_Spec& g, int n) {
  if (n <= 0) {
    gui::grid_rows(g.grid, g.empty_rows);
    gui::dialog_set_enabled(g.grid, false);
    return;
  }
  gui::dialog_set_enabled(g.grid, true);
  gui::grid_rows(g.grid, n);
  for (int r = 1; r <= n; ++r) gui::grid_row_label(g.grid, r, g.row_label + std::to_string(r));
}

void fill_grid(const Grid_Spec& g, const std::vector<std::string>& rows) {
  const int n = static_cast<int>(rows.size());
  if (!gui::dialog_put_integer(g.spinner, n)) {
    // A job with more rows than the field offers keeps them all: the range
    // grows to its count.
    gui::info_error();
    const gui::Control* c = main_control(g.spinner);
    // The lower bound is kept at 0 or below, so that a count of zero can still be entered. With a
    // declared minimum of 1 and 40 rows, the range becomes 0..40.
    gui::dialog_range_integer(g.spinner, c ? std::min(c->minimum, 0) : 0, n);
    gui::dialog_put_integer(g.spinner, n);
  }
  // An empty list only disables its grid, whose rows stay as they are.
  if (n > 0) show_rows(g, n);
  else gui::dialog_set_enabled(g.grid, false);
  // Grid rows count from 1 and the vector from 0, hence r - 1. The grid must already have its n
  // rows from show_rows at this point.
  for (int r = 1; r <= n; ++r) gui::grid_put_cell(g.grid, 1, r, rows[static_cast<size_t>(r - 1)]);
}

// Rows 1..n of a grid; false when one is blank.  A count that does not read
// leaves rows as they are and gives false with why.
bool read_grid(const Grid_Spec& g, std::vector<std::string>& rows, size_t width, std::string& why) {
  int n = 0;
  if (!gui::dialog_get_integer(g.spinner, n)) {
    gui::info_error();
    std::string text;
    gui::dialog_get_string(g.spinner, text);
    const gui::Control* c = main_control(g.spinner);
    why = std::string("The ") + g.count_name + " does not read as a whole number" +
          (c ? " in " + std::to_string(c->minimum) + ".." + std::to_string(c->maximum) : std::string()) + ": \"" +
          text + "\"; nothing was saved";
    return false;
  }
  // Rows are gathered here and moved over only at the end, so the early return above leaves the
  // caller's list untouched. A blank cell does not stop the loop: all n rows are still stored, and
  // only the result tells that one was blank.
  std::vector<std::string> read;
  bool whole = true;
  for (int r = 1; r <= n; ++r) {
    std::string s;
    gui::grid_get_cell(g.grid, 1, r, s);
    if (trim(s).empty()) whole = false;
    // Longer cells are cut to width characters, which is 130 for atom lines and 80 for the other
    // two grids.
    read.push_back(s.substr(0, width));
  }
  rows = std::move(read);
  return whole;
}

std::string operator_list() {
  std::string list;
  // The loop stops once the text has reached 65500 characters. The line that crosses the limit may
  // overshoot it, so the return cuts the rest off.
  for (int k = 1; k <= Job.group.Multiplicity && list.size() < 65500; ++k) {
    list += "Symm  " + trim(Job.group.SymopSymb(k)) + "\n";
  }
  return list.substr(0, 65500);
}

// The reason of a run that failed, from the end of its screen: the last
// line of text before " => PROGRAM VALTRIX finished in error!" (or the
// lines of a normal end) and the prompt for <cr>, without its arrow; empty
// when there is none.  At most the
// last 64 kB are read.
std::string Failure_Reason(const std::string& screen) {
  std::string text;
  if (io::read_file_text(screen, text) != io::io_ok) return {};
  // Cutting from the front may split the first kept line, which matters little because the search
  // below starts from the end.
  if (text.size() > 65536) text.erase(0, text.size() - 65536);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(trim(l));
  // Walks backwards, so the first line that passes all the filters is the last meaningful one on
  // the screen. With "Bad cell", then "=> PROGRAM VALTRIX finished in error!", the second is
  // skipped and "Bad cell" is returned.
  for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
    std::string t = *l;
    if (t.rfind("=>", 0) == 0) t = trim(t.substr(2));
    // Skips blank lines and rules drawn only from the characters + - * = and blanks.
    if (t.empty() || t.find_first_not_of("+-*= ") == std::string::npos) continue;
    if (t.find("finished in error") != std::string::npos || t.find("press <cr>") != std::string::npos) continue;
    // the lines of a normal end (a run whose sums were not made ends so)
    bool tail = false;
    for (const char* head : {"Normal End of:", "Global results in File:", "CPU-time:", "Summary of BVS in File:",
                             "Bond Valence Map in File:", "Bond Valence Energy Landscape in File:", "VESTA File:"})
      tail = tail || t.rfind(head, 0) == 0;
    if (tail) continue;
    return t;
  }
  return {};
}


// When the time cannot be read, present becomes false and the returned time means nothing, so
// callers check present before they compare times.
fs::file_time_type written_at(const std::string& path, bool& present) {
  std::error_code ec;
  const fs::file_time_type t = fs::last_write_time(path, ec);
  present = !ec;
  return t;
}

}  // namespace

// Each key is matched, with case, against the start of a line, and the first matching line wins.
// The key "Prefi" on the line "Prefix = xterm -e" gives "xterm -e". Lines starting with "!" are
// skipped, a matching line without "=" gives an empty value, and a key that is never met is absent
// from the map.
std::map<std::string, std::string> Read_Toolbar_Settings(const std::string& settings_file,
                                                         const std::vector<std::string>& keys) {
  std::map<std::string, std::string> found;
  std::istringstream in;
  korv::io::open_settings_stream(settings_file, in);
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '!') continue;
    for (const std::string& key : keys) {
      if (found.count(key) || line.compare(0, key.size(), key) != 0) continue;
      const size_t eq = line.find('=');
      found[key] = eq == std::string::npos ? std::string() : trim(line.substr(eq + 1));
    }
  }
  return found;
}

// Only the first argument counts, and only when it has an extension; otherwise Job keeps its empty
// names and no job is loaded at the start.
void Read_Command_Line_Code(const std::vector<std::string>& args) {
  if (args.empty()) return;
  const std::string& a = args[0];
  if (!korv::has_extension(a)) return;
  // The job's folder becomes the current directory, so that the job's files
  // are found beside it.
  const std::string folder(korv::folder_part(a));
  // The closing slash is dropped unless it is the whole folder part: "/data/job.klf" changes to
  // "/data", while "/job.klf" changes to "/".
  if (!folder.empty()) os::change_directory(folder.size() == 1 ? folder : folder.substr(0, folder.size() - 1));
  Split_Job_Name(std::string(korv::file_part(a)), Job.path_code, Job.code);
}

// Puts go to the selected dialog, so the operator list is written first with its own dialog
// selected, and the main dialog is left selected for whatever follows.
void Fill_Main_Dialog() {
  if (!gui::dialog_loaded(operators_dialog)) gui::dialog_load(operators_dialog);
  gui::select_dialog(operators_dialog);
  gui::dialog_put_string(1046, operator_list());
  gui::select_dialog(main_dialog);
  gui::dialog_put_string(1002, Job.code);
  gui::dialog_put_string(1041, Job.restraints_file);
  gui::dialog_put_check_box(1044, Job.operator_mode ? 1 : 0);
  // Here the process decides and the form follows: the field shows the directory in which relative
  // names are really looked up. Read_Main_Dialog goes the other way.
  Job.working_directory = os::current_directory();
  gui::dialog_put_string(1022, Job.working_directory);
  gui::dialog_put_string(1004, Job.title);
  gui::dialog_put_string(1006, Job.space_group);
  gui::dialog_put_string(1012, Job.cell);
  gui::dialog_put_string(1016, Job.tolerance);
  gui::dialog_put_string(1014, Job.distance_limits);
  gui::dialog_put_string(1040, Job.restraint_limits);
  gui::dialog_put_check_box(1009, Job.distances);
  gui::dialog_put_check_box(1011, Job.restraints);
  gui::dialog_put_check_box(1036, Job.soft_bvs);
  gui::dialog_put_check_box(1047, Job.percolation);
  gui::dialog_put_string(1049, Job.percolation_energy);
  // A value outside 1..3 has no button of its own, so the option group is then left as it stands.
  if (Job.map_kind >= 1 && Job.map_kind <= 3) gui::dialog_put_option(1031, Job.map_kind);
  if (Job.ascii_output >= 1 && Job.ascii_output <= 3) gui::dialog_put_option(1037, Job.ascii_output);
  fill_grid(Atom_Grid, Job.atoms);
  gui::dialog_put_string(1029, Job.map_line);
  fill_grid(Param_Grid, Job.bv_params);
  fill_grid(Command_Grid, Job.lvs_cmds);
}

// Copies the form into Job and reports through Job.error, which callers must test before they save
// or run. Reading goes on after a failure, so several boxes may appear in one pass and Job can
// hold new values although the check failed.
void Read_Main_Dialog() {
  Job.error = false;
  gui::select_dialog(main_dialog);
  auto failed = [](const std::string& text) {
    error_box(text);
    Job.error = true;
  };
  std::string s;
  gui::dialog_get_string(1002, s);
  Job.code = trim(s);
  if (Job.code.empty()) failed("Codefil is not defined");
  gui::dialog_get_string(1041, Job.restraints_file);
  gui::dialog_get_string(1022, s);
  Job.working_directory = trim(s);
  // Done while reading the form, so that the save which follows writes its relative file name into
  // the chosen directory.
  if (!Job.working_directory.empty()) os::change_directory(Job.working_directory);
  gui::dialog_get_string(1004, Job.title);
  // In operator mode the job needs no space group, so the field is neither read nor required. The
  // mode itself comes from Job, not from the check box.
  if (!Job.operator_mode) {
    gui::dialog_get_string(1006, Job.space_group);
    if (trim(Job.space_group).empty()) failed("Space Group is not defined");
  }
  gui::dialog_get_string(1012, Job.cell);
  gui::dialog_get_string(1016, Job.tolerance);
  gui::dialog_get_string(1014, Job.distance_limits);
  gui::dialog_get_string(1040, Job.restraint_limits);
  gui::dialog_get_check_box(1009, Job.distances);
  gui::dialog_get_check_box(1011, Job.restraints);
  gui::dialog_get_check_box(1036, Job.soft_bvs);
  gui::dialog_get_check_box(1047, Job.percolation);
  gui::dialog_get_string(1049, Job.percolation_energy);
  gui::dialog_get_option(1031, Job.map_kind);
  gui::dialog_get_option(1037, Job.ascii_output);
  auto grid = [&](const Grid_Spec& g, std::vector<std::string>& rows, size_t width, const char* blank_cells) {
    std::string why;
    // An empty why means that the count was read but some cell is blank, so the grid's own text is
    // used. A filled why tells of a count that could not be read.
    if (!read_grid(g, rows, width, why)) failed(why.empty() ? std::string(blank_cells) : why);
  };
  grid(Atom_Grid, Job.atoms, 130, "Maybe some cells of the Atom information lines are not defined");
  gui::dialog_get_string(1029, Job.map_line);
  grid(Param_Grid, Job.bv_params, 80, "Maybe some cells of the BVS parameters grids are not defined");
  grid(Command_Grid, Job.lvs_cmds, 80, "Maybe some cells of the LVS commands grids are not defined");
}

// Called for each changed field of the main dialog, so ids other than the three count fields are
// ignored.
void Update_Grid_Rows(int field) {
  const Grid_Spec* g = field == 1020 ? &Atom_Grid : field == 1025 ? &Param_Grid : field == 1035 ? &Command_Grid : nullptr;
  if (g == nullptr) return;
  gui::select_dialog(main_dialog);
  int n = 0;
  // A count that does not read, such as one only partly typed, leaves the grid as it is without a
  // message.
  if (!gui::dialog_get_integer(field, n)) return;
  show_rows(*g, n);
}

void Select_Working_Directory() {
  std::string dir;
  gui::select_directory("Select Working Directory", os::current_directory(), dir);
  gui::select_dialog(main_dialog);
  gui::dialog_put_string(1022, dir);
}

bool Select_Input_File(const std::string& filter, std::string& name) {
  gui::FileRequest r;
  r.title = Dialog_Title;
  r.filter = filter;
  // Changing to the file's folder matters: callers keep only the bare file name and open it
  // relative to the current directory.
  r.flags = gui::file_change_dir | gui::file_must_exist;
  return gui::select_file(r, name);
}

// Loads the file named by Job.path_code and shows it. With no name, or a file that is refused or
// missing, it returns before the form is touched.
void Load_Instruction_File() {
  if (trim(Job.path_code).empty()) return;
  if (const std::string why = io::input_file_refusal(trim(Job.path_code) + ".klf"); !why.empty()) {
    error_box("The file " + trim(Job.path_code) + ".klf cannot be read: " + why);
    return;
  }
  if (!exists(trim(Job.path_code) + ".klf")) {
    error_box("Operation Cancelled: File does not exist");
    return;
  }
  std::string why;
  if (!Read_Instruction_File(why)) {
    error_box(why);
    // After a failed read the atom list is emptied, and the form is still filled below, so that it
    // shows what Job now holds.
    Job.atoms.clear();
  } else {
    for (int k = 0; k < Job.extra_atom_lines; ++k) info_box(why);
  }
  Fill_Main_Dialog();
}

// Writes Job as it stands without reading the form, so Read_Main_Dialog must have succeeded
// beforehand. A chosen name replaces both path_code and code, and the form is then filled again to
// show it.
void Save_Instruction_File_As() {
  gui::FileRequest r;
  r.title = Dialog_Title;
  r.filter = Klf_Filter;
  r.flags = gui::file_save | gui::file_prompt | gui::file_change_dir | gui::file_append_ext;
  r.start_name = Job.code.empty() ? std::string() : Job.code + ".klf";
  std::string name;
  // cancelled: written under the current code
  if (gui::select_file(r, name)) Split_Job_Name(name, Job.path_code, Job.code);
  std::string why;
  if (!Save_Instruction_File(why)) error_box(why);
  Fill_Main_Dialog();
}

void Import_CIF_File() {
  std::string name;
  if (!Select_Input_File(Cif_Filter, name)) {
    // The empty code is how run_command learns of a cancelled choice: it then loads nothing.
    Job.code.clear();
    Job.path_code.clear();
    return;
  }
  std::string why;
  const std::string file = fs::path(name).filename().string();
  if (!Import_CIF_Structure(file, why, Job)) error_box(why);
}

// Tries the front end's own folder first, then the suite directory. The bare name is the last
// resort and is left for On_Path to resolve.
std::string Valtrix_Program() {
  std::error_code ec;
  const fs::path beside = fs::path(os::executable_directory()) / "valtrix";
  if (fs::is_regular_file(beside, ec)) return beside.string();
  if (!Settings.suite_directory.empty()) {
    const fs::path there = fs::path(Settings.suite_directory) / "valtrix";
    if (fs::is_regular_file(there, ec)) return there.string();
  }
  return "valtrix";
}

// A program named without a folder, as the shell would find it on PATH;
// empty when it is on none of its folders.
static std::string On_Path(const std::string& name) {
  // A name with a slash already tells where the program is and is returned without a check.
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::error_code ec;
  for (std::string d; std::getline(dirs, d, ':');) {
    // An empty PATH entry stands for the current directory: with ":/usr/bin", "./valtrix" is tried
    // before "/usr/bin/valtrix".
    const fs::path p = fs::path(d.empty() ? "." : d) / name;
    if (fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}

// Runs valtrix on the saved job and waits for it, then judges the run by its exit status and by
// whether the report's time has changed. The .klf file must be saved beforehand, since the program
// is given only the code.
void Run_Valtrix() {
  const std::string code = !trim(Job.code).empty() ? trim(Job.code) : trim(Job.path_code);
  const std::string report = code + ".bvs";
  bool before = false, after = false;
  // Taken before the start, so that a report left by an earlier run can be told from a new one.
  const fs::file_time_type t0 = written_at(report, before);
  const std::string program = On_Path(Valtrix_Program());
  if (program.empty()) {
    error_box("The program valtrix could not be started (not found); looked for beside gvaltrix, in $PRAVELIN (" +
              Settings.suite_directory + ") and on PATH");
    return;
  }
  gui::wait_cursor(true);
  gui::dialog_load(running_dialog);
  gui::dialog_field_colours(1001, 0x0000ff, -1);
  gui::dialog_show(gui::ShowMode::Modeless);
  // valtrix runs in a console window of its own ("dummy": it waits there for
  // Enter at its end); its screen is also kept in a file, and its status,
  // so that a failed run can say why.
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  // The process id keeps the temporary files of two front ends running at once apart.
  const std::string stem = "gvaltrix-" + std::to_string(::getpid());
  const fs::path screen = tmp / (stem + ".out"), status = tmp / (stem + ".status");
  // Process ids are reused, so a leftover status file could otherwise be taken for the result of
  // this run.
  fs::remove(status, ec);
  std::vector<std::string> args = os::split_command_line(Settings.console_prefix);
  // The word after the script becomes $0, so program, code, screen and status are $1 to $4. Passed
  // as arguments, they may hold blanks or quotes without escaping. The status is echoed inside the
  // braces because the pipeline itself would return that of tee.
  args.insert(args.end(), {"sh", "-c", "{ \"$1\" \"$2\" dummy; echo $? > \"$4\"; } 2>&1 | tee \"$3\"", "valtrix",
                           program, code, screen.string(), status.string()});
  // The callback lets the front end go on handling window events during the wait.
  const os::ProcessResult p = os::start_process(args, os::process_wait, [] { gui::serve_events(); });
  const std::string said = Failure_Reason(screen.string());
  std::string status_text;
  // A missing or blank status file means that the shell never reached its echo, for example
  // because the console did not start or was closed early.
  const bool ran = io::read_file_text(status.string(), status_text) == io::io_ok && !trim(status_text).empty();
  fs::remove(screen, ec);
  fs::remove(status, ec);
  gui::dialog_unload(running_dialog);
  gui::wait_cursor(false);
  gui::select_dialog(main_dialog);
  const fs::file_time_type t1 = written_at(report, after);
  if (!p.started || !ran) {
    error_box("The program valtrix could not be run in a console window (" + Settings.console_prefix + ")" +
              (p.started ? std::string() : ": " + p.error));
    return;
  }
  // atoi stops at the newline that echo wrote and trim leaves, so "2" and a newline give 2.
  const int exit_code = std::atoi(trim(status_text).c_str());
  if (exit_code != 0) {
    error_box("The program valtrix ended with status " + std::to_string(exit_code) + " on " + code + ".klf" +
              (said.empty() ? std::string() : ": " + said));
    // a new report is shown; none at all is said as for any missing file
    if (!after || !before || t1 != t0) View_Text_File("bvs");
    return;
  }
  // Only an old report with an unchanged time is caught here. When there is no report at all,
  // View_Text_File says so.
  if (after && before && t1 == t0) {
    error_box("The program valtrix wrote no report " + report);
    return;
  }
  View_Text_File("bvs");
}

void Run_VESTA() {
  const std::string path = trim(Settings.vesta_path);
  const std::string file = trim(Job.code) + "_str.vesta";
  if (!exists(file)) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1, "The file: " + file + " does not exist!",
                     "Info_Message");
    return;
  }
  // A path without quotes is the program (blanks and all); one with them
  // is a command line, split as the quotes group it, the file after it.
  std::vector<std::string> args = {path};
  // For example, "/opt/my apps/VESTA" in quotes followed by -x becomes two arguments, while the
  // same path without quotes stays one program name.
  if (path.find('"') != std::string::npos) args = os::split_command_line(path);
  if (args.empty()) {
    error_box("VESTA could not be started: the VESTA line names no program (VESTA = " + path + " in " +
              Settings.settings_file + ")");
    return;
  }
  args.push_back(file);
  // Unlike the valtrix run, this one is started without process_wait, so the form stays in use
  // while VESTA is open.
  const os::ProcessResult p = os::start_process(args, 0);
  if (!p.started) error_box("VESTA could not be started: " + p.error + " (VESTA = " + path + " in " + Settings.settings_file + ")");
}

void View_Text_File(const std::string& extension) { View_Text_File(extension, trim(Job.code) + "." + extension); }

// Shows exactly the file named; the extension plays no part here, which is why callers with a full
// name can pass an empty one.
void View_Text_File(const std::string&, const std::string& file_name) {
  const std::string name = trim(file_name);
  if (!exists(name)) {
    info_box("The file " + name + " does not exist!");
    return;
  }
  gui::EditorOptions o;
  o.modal = true;
  o.drop_others = true;  // the main window serves no command meanwhile
  o.title = "Valtrix Text Editor";
  std::string reason;
  if (gui::open_editor_window(0, name, o, reason) < 0) error_box("The file " + name + " cannot be read: " + reason);
  // Later puts and gets act on the selected dialog, so the main one is selected again once the
  // editor has closed.
  gui::select_dialog(main_dialog);
}

namespace {

void show_help() {
  if (Settings.suite_directory.empty()) return;
  gui::help_show(Settings.suite_directory + "/Html/Valtrix.html");
}

// False when the program is to end.
bool run_command(int command) {
  std::string why;
  switch (command) {
    case cmd_new:
      Reset_Job();
      Fill_Main_Dialog();
      break;
    case cmd_open: {
      Reset_Job();
      std::string name;
      if (Select_Input_File(Klf_Filter, name)) {
        Split_Job_Name(fs::path(name).filename().string(), Job.path_code, Job.code);
        Load_Instruction_File();
      }
      break;
    }
    case cmd_import:
      Reset_Job();
      Import_CIF_File();
      if (!trim(Job.code).empty()) Load_Instruction_File();
      break;
    case cmd_save:
      Read_Main_Dialog();
      if (Job.error) break;
      if (!Save_Instruction_File(why)) error_box(why);
      break;
    case cmd_save_as:
      Read_Main_Dialog();
      if (!Job.error) Save_Instruction_File_As();
      break;
    case cmd_exit:
    case cmd_quit: return false;  // ends without a question
    case cmd_run:
      Read_Main_Dialog();
      // a failed check runs nothing; the form shows the job file again
      if (Job.error) {
        Load_Instruction_File();
        break;
      }
      // The form's values reach valtrix only through this file, so a failed save must stop the
      // run.
      if (!Save_Instruction_File(why)) {
        error_box(why);
        break;
      }
      Run_Valtrix();
      // Load_Instruction_File goes by path_code. Without this line, a job whose code was edited in
      // the form would reload its old file instead of the one just saved and run.
      Job.path_code = Job.code;
      Load_Instruction_File();
      break;
    case cmd_vesta:
      if (!trim(Settings.vesta_path).empty()) Run_VESTA();  // without a VESTA line, nothing
      break;
    case cmd_bvs: View_Text_File("bvs"); break;
    case cmd_restraints: View_Text_File("", Job.restraints_file); break;
    case cmd_summary: View_Text_File("", trim(Job.code) + "_sum.bvs"); break;
    case cmd_help: show_help(); break;
    default: break;
  }
  return true;
}

}  // namespace

int Gvaltrix_Main(const std::vector<std::string>& args, const std::string& resource_file) {
  Job = Valtrix_Job{};
  Settings = Front_End_Settings{};
  Read_Command_Line_Code(args);
  static gui::ResourceSet set;
  if (!gui::resource_load_or_report(resource_file, set)) return 1;
  gui::open_main_window({"Valtrix GUI-Interface", 15, 15, 0, 0, 0});
  if (const gui::Menu* m = gui::resource_menu(30001)) gui::set_menu(0, *m);
  const char* suite = std::getenv("PRAVELIN");
  Settings.suite_directory = suite ? suite : "";
  const char* home = std::getenv("HOME");
  Settings.settings_file = std::string(home ? home : "") + "/.pvs/tpv.set";
  // The settings file read once: its VESTA and Prefix lines.
  std::map<std::string, std::string> lines = Read_Toolbar_Settings(Settings.settings_file, {"VESTA", "Prefi"});
  Settings.vesta_path = lines["VESTA"];
  Settings.console_prefix = lines["Prefi"];
  // Used when the settings file gives no prefix, so that Run_Valtrix has a console to start in.
  if (Settings.console_prefix.empty()) Settings.console_prefix = "xterm -e";
  gui::dialog_load(main_dialog);
  // the grids' first rows carry their labels before anything is loaded
  for (const auto& [g, labelled] : {std::pair{&Atom_Grid, 5}, {&Param_Grid, 7}, {&Command_Grid, 7}})
    for (int r = 1; r <= labelled; ++r) gui::grid_row_label(g->grid, r, g->row_label + std::to_string(r));
  gui::dialog_show(gui::ShowMode::ClientArea);
  // Shows the job named on the command line; without one path_code is empty and this returns at
  // once.
  Load_Instruction_File();
  // Switched on only after the first load, so that filling the form there is not reported as
  // changes by the user.
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    bool go_on = true;
    switch (m.kind) {
      case gui::MessageKind::Command:
        // Window 0 is the main window; commands from other windows are not meant for run_command.
        if (m.window == 0) go_on = run_command(m.value1);
        break;
      case gui::MessageKind::PushButton:
        // Button 1043 shows the symmetry operator list. Any other button of the main dialog opens
        // the directory choice.
        if (m.dialog == main_dialog && m.value1 == 1043) {
          gui::select_dialog(operators_dialog);
          gui::dialog_show();
          gui::select_dialog(main_dialog);
        } else if (m.dialog == main_dialog) {
          Select_Working_Directory();
        }
        break;
      case gui::MessageKind::FieldChanged:
        if (m.dialog == main_dialog) Update_Grid_Rows(m.value1);
        break;
      case gui::MessageKind::CloseRequest:
        if (m.window == 0) go_on = false;
        break;
      default: break;
    }
    if (!go_on) break;
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(main_dialog);
  return 0;
}

}  // namespace gvaltrix
