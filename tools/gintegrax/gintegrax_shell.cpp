#include "gintegrax_shell.h"

#include <sys/stat.h>

#include <cmath>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "gintegrax_job.h"
#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_os.h"

namespace gintegrax {

Shell_State Shell;

namespace {

namespace gui = korv::gui;
namespace os = korv::os;
namespace fs = std::filesystem;

constexpr const char* Red_Filter = "Integrax Input Files (*.red) |*.red|";
constexpr const char* Hkl_Filter = "Reflection Files (*.hkl) |*.hkl|*.int|";
constexpr int Domain_Grid = 1038;
constexpr int Twin_Fields[] = {1027, 1034, 1030, 1032, 1037, 1038, 1042, 1043};
constexpr int Job_Commands[] = {cmd_save, cmd_print, cmd_run};

bool vector_typed = false;  // the K-vector field holds three numbers
bool twin_shown = false;    // the twin fields are enabled

std::string rtrim(const std::string& s) {
  const size_t e = s.find_last_not_of(" \t\r");
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}
bool blank(const std::string& s) { return s.find_first_not_of(" \t\r") == std::string::npos; }
bool is_program(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  return !ec && fs::is_regular_file(st) && (st.permissions() & fs::perms::owner_exec) != fs::perms::none;
}
void error_box(const std::string& text) { korv::Error_Message(text); }
void info_box(const std::string& text) { korv::Info_Message(text); }

void enable_job_commands(bool on) {
  for (int c : Job_Commands) gui::menu_set_enabled(c, on);
}
void enable_editing_commands() {
  gui::menu_set_enabled(cmd_save, true);
  gui::menu_set_enabled(cmd_run, true);
}
void set_twin_fields(bool on) {
  for (int f : Twin_Fields) gui::dialog_set_enabled(f, on);
}
std::string domain_label(int i) { return "Domain " + std::to_string(i); }

void show_status() {
  gui::set_status_text(0, 2, Shell.working_directory);
  gui::set_status_text(0, 4, Job.code);
}

// The path a file dialog gave: its folder becomes the working (and the
// current) directory, the rest the job file name and the code.
void take_path_apart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) {
    Shell.working_directory = path.substr(0, slash + 1);
    os::change_directory(Shell.working_directory);
  }
  Job.job_file_name = slash == std::string::npos ? path : path.substr(slash + 1);
  Job.code = Code_Of(Job.job_file_name);
  show_status();
}

bool read_job_file() {
  std::string why;
  if (Read_Red_File(why)) return true;
  error_box(why);
  Shell.command_status = -1;
  return false;
}

// Form to job, then the job file; false when a check or the write failed.
bool save_job(bool ask_name) {
  if (!Collect_Job_Dialog()) {
    Shell.command_status = 1;
    return false;
  }
  if (!blank(Job.code)) Job.job_file_name = rtrim(Job.code) + ".red";
  if (ask_name || blank(Job.job_file_name)) {
    gui::FileRequest r;
    r.title = "Save Integrax Files";
    r.filter = Red_Filter;
    r.flags = gui::file_save | gui::file_prompt | gui::file_append_ext;
    r.start_name = Job.job_file_name;
    std::string name;
    if (!gui::select_file(r, name)) return false;
    take_path_apart(name);  // the status bar shows the new code; the form keeps its own
  }
  std::string why;
  if (!Write_Red_File(why)) {
    error_box(why);
    Shell.command_status = -1;
    return false;
  }
  // The file names its outputs after the code (OUTFIL).
  Job.output_stem = rtrim(Job.code);
  return true;
}

fs::file_time_type written_at(const std::string& path, bool& present) {
  std::error_code ec;
  const fs::file_time_type t = fs::last_write_time(path, ec);
  present = !ec;
  return t;
}

void show_manual() {
  if (blank(Shell.suite_directory)) return;
  gui::help_show(rtrim(Shell.suite_directory) + "/Html/integrax.html");
}

void show_about() {
  gui::dialog_load(about_dialog);
  gui::dialog_put_string(1047, "Version: July - 2010");
  gui::dialog_show(gui::ShowMode::Modal, -1, -1);
  gui::dialog_unload(about_dialog);
  gui::select_dialog(job_dialog);
}

}  // namespace

void Fill_Job_Dialog() {
  gui::select_dialog(job_dialog);
  gui::dialog_put_string(1004, rtrim(Job.code));
  gui::dialog_put_string(1002, rtrim(Job.title));
  gui::dialog_put_check_box(1024, Job.powder_output ? 1 : 0);
  gui::dialog_put_string(1006, Job.cell_present ? Cell_Text(Job) : std::string());
  gui::dialog_put_string(1008, rtrim(Job.space_group));
  gui::dialog_put_real(1016, Job.wavelength_present ? Job.wavelength : 1.0, "(f12.5)");
  gui::dialog_put_string(1011, rtrim(Job.reflection_file));
  if (Job.format_code >= 0 && Job.format_code <= 9) gui::dialog_put_option(1014, Job.format_code + 1);
  gui::dialog_put_string(1019, Job.transformation_present ? Matrix_Text(Job.transformation, 12) : std::string());
  gui::dialog_put_check_box(1017, Job.friedel_law ? 1 : 0);
  gui::dialog_put_real(1045, Job.scale_present ? Job.scale : 1.0, "(g12.4)");
  gui::dialog_put_string(1021, Job.vector_present ? Vector_Text(Job.propagation_vector) : std::string());
  vector_typed = Job.vector_present;
  if (!Job.domain_averaging) gui::dialog_put_check_box(1022, 0);
  else if (Job.vector_present) gui::dialog_put_check_box(1022, 1);
  gui::grid_rows(Domain_Grid, std::max(Job.domain_count, 3));
  // An earlier job's twin values are not left in the fields of this one.
  gui::dialog_put_string(1032, Job.twin_space_group_present ? rtrim(Job.twin_space_group) : std::string());
  gui::dialog_put_string(1042, Job.ub_present ? Matrix_Text(Job.ub_matrix, 10) : std::string());
  gui::dialog_put_string(1043, Job.twin_transformation_present ? Matrix_Text(Job.twin_transformation, 10) : std::string());
  if (!Job.twin_present) {
    // no twin: the box unchecked and the twin fields disabled, nothing more
    gui::dialog_put_check_box(1025, 0);
    set_twin_fields(false);
    twin_shown = false;
    return;
  }
  gui::dialog_put_string(1027, rtrim(Job.twin_name));
  gui::dialog_put_string(1034, rtrim(Job.diffractometer));
  gui::dialog_put_integer(1037, Job.domain_count);
  if (Job.twin_type >= 1 && Job.twin_type <= 3) gui::dialog_put_option(1030, Job.twin_type);
  gui::dialog_put_check_box(1025, 1);
  set_twin_fields(true);
  twin_shown = true;
  // A twin without domains: the grid disabled, its rows as they were.
  if (Job.domain_count == 0) {
    gui::dialog_set_enabled(Domain_Grid, false);
    return;
  }
  for (int i = 1; i <= std::max(Job.domain_count, 3); ++i) {
    const bool used = i <= Job.domain_count;
    gui::grid_row_label(Domain_Grid, i, used ? domain_label(i) : std::string());
    if (used) gui::grid_put_cell(Domain_Grid, 1, i, Matrix_Text(Job.domain_matrices[static_cast<size_t>(i - 1)], 10));
    gui::grid_cell_state(Domain_Grid, 1, i, used ? 1 : 2);
  }
}

bool Collect_Job_Dialog() {
  gui::select_dialog(job_dialog);
  std::string s;
  int on = 0;
  gui::dialog_get_string(1004, s);
  Job.code = rtrim(s);
  gui::dialog_get_string(1002, s);
  Job.title = rtrim(s).substr(0, 80);
  gui::dialog_get_check_box(1024, on);
  Job.powder_output = on != 0;
  gui::dialog_get_string(1006, s);
  float c[9];
  Job.cell_present = Exact_Numbers(s, 6, c);
  if (!Job.cell_present) {
    error_box("Bad Cell Parameters were introduced!");
    return false;
  }
  Job.cell_lengths = {c[0], c[1], c[2]};
  Job.cell_angles = {c[3], c[4], c[5]};
  gui::dialog_get_string(1008, s);
  Job.space_group = rtrim(s).substr(0, 60);
  // A number field that is blank, or that the kit cannot read, saves the
  // job without that value.
  auto number = [&](int field, const char*, float& value, bool& present) {
    gui::dialog_get_string(field, s);
    present = !blank(s) && gui::dialog_get_real(field, value) && std::isfinite(value);
    return true;
  };
  if (!number(1016, "Wavelength", Job.wavelength, Job.wavelength_present)) return false;
  gui::dialog_get_string(1011, s);
  Job.reflection_file = rtrim(s);
  int option = 1;
  gui::dialog_get_option(1014, option);
  Job.format_code = option - 1;
  gui::dialog_get_string(1019, s);
  Job.transformation_present = false;
  if (!blank(s)) {
    if (!Exact_Numbers(s, 9, Job.transformation.data())) {
      error_box("Incorrect Transformation Matrix!");
      return false;
    }
    Job.transformation_present = true;
  }
  gui::dialog_get_check_box(1017, on);
  Job.friedel_law = on != 0;
  if (!number(1045, "Scale Factor", Job.scale, Job.scale_present)) return false;
  gui::dialog_get_string(1021, s);
  Job.vector_present = false;
  if (!blank(s)) {
    if (!Exact_Numbers(s, 3, Job.propagation_vector.data())) {
      error_box("Incorrect Propagation Vector!");
      return false;
    }
    Job.vector_present = true;
    gui::dialog_get_check_box(1022, on);
    Job.domain_averaging = on != 0;
  }
  gui::dialog_get_check_box(1025, on);
  if (on == 0) {
    Job.twin_present = false;
    return true;
  }
  gui::dialog_get_string(1027, s);
  Job.twin_name = rtrim(s).substr(0, 80);
  gui::dialog_get_string(1034, s);
  Job.diffractometer = rtrim(s).substr(0, 20);
  gui::dialog_get_string(1032, s);
  Job.twin_space_group = rtrim(s).substr(0, 40);
  Job.twin_space_group_present = !blank(s);
  gui::dialog_get_option(1030, Job.twin_type);
  // A domain count that does not read keeps the job's TWIN_mat lines: the
  // Save is refused.
  int n = 0;
  if (!gui::dialog_get_integer(1037, n) || n < 0 || n > Max_Domains) {
    gui::info_error();
    gui::dialog_get_string(1037, s);
    error_box("The N. Domains field does not read as a whole number in 0.." + std::to_string(Max_Domains) + ": \"" +
              s + "\"");
    return false;
  }
  Job.domain_count = n;
  for (int i = 1; i <= Job.domain_count; ++i) {
    Matrix3& m = Job.domain_matrices[static_cast<size_t>(i - 1)];
    gui::grid_get_cell(Domain_Grid, 1, i, s);
    if (blank(s)) {
      m = Matrix3{};
    } else if (!Exact_Numbers(s, 9, m.data())) {
      error_box("Bad TWIN Matrix parameters!");
      return false;
    }
  }
  auto matrix = [&](int field, Matrix3& m, bool& present, const char* message) {
    gui::dialog_get_string(field, s);
    present = false;
    if (blank(s)) {
      m = Matrix3{};
      return true;
    }
    if (!Exact_Numbers(s, 9, m.data())) {
      error_box(message);
      return false;
    }
    present = true;
    return true;
  };
  if (!matrix(1042, Job.ub_matrix, Job.ub_present, "Bad UB Matrix parameters!")) return false;
  if (!matrix(1043, Job.twin_transformation, Job.twin_transformation_present, "Bad UB-Tranf Vector parameters!"))
    return false;
  Job.twin_present = true;
  return true;
}

// changed: the field left (an edit field tells its change as the focus
// moves on) or the check box or spinner changed, which keeps the focus; the
// form's rules act only on a change made inside the field with the focus.
void Handle_Field_Change(int changed, int focus) {
  gui::select_dialog(job_dialog);
  std::string s;
  if (changed == 1021) {
    gui::dialog_get_string(1021, s);
    float v[3];
    vector_typed = Exact_Numbers(s, 3, v);
  }
  enable_editing_commands();
  if (changed != focus) return;
  int on = 0;
  if (changed == 1022) {
    // Average K-domains only with a valid K-vector.
    gui::dialog_get_check_box(1022, on);
    if (!(on != 0 && vector_typed)) gui::dialog_put_check_box(1022, 0);
  } else if (changed == 1025) {
    gui::dialog_get_check_box(1025, on);
    set_twin_fields(on != 0);
    twin_shown = on != 0;
    if (on != 0) {
      for (int i = 1; i <= std::max(Job.domain_count, 3); ++i) {
        const bool used = i <= Job.domain_count;
        gui::grid_row_label(Domain_Grid, i, used ? domain_label(i) : std::string());
        gui::grid_cell_state(Domain_Grid, 1, i, used ? 1 : 0);
      }
    }
  } else if (changed == 1037) {
    // The domain rows follow the spin, one row a step; a count typed in
    // takes the steps in between one by one.
    int n = Job.domain_count;
    if (!gui::dialog_get_integer(1037, n)) return;
    n = std::clamp(n, 0, Max_Domains);
    const int m = Job.domain_count;
    if (n == 0 && m == 0) return;
    auto step = [](int to, int from) {
      if (to < from) {
        if (to >= 3) {
          gui::grid_delete_rows(Domain_Grid, from, 1);
        } else {
          gui::grid_put_cell(Domain_Grid, 1, from, "");
          gui::grid_cell_state(Domain_Grid, 1, from, 0);
          gui::grid_row_label(Domain_Grid, from, "");
        }
      } else {
        if (to > 3)
          gui::grid_rows(Domain_Grid, to);
        else
          gui::grid_cell_state(Domain_Grid, 1, to, 1);
        gui::grid_row_label(Domain_Grid, to, domain_label(to));
      }
    };
    if (n == m) step(n, m);
    for (int k = m; k != n; k += k < n ? 1 : -1) step(k < n ? k + 1 : k - 1, k);
    Job.domain_count = n;
  }
}

void Handle_Push_Button(int value) {
  if (value == help_button) {
    show_manual();
  } else if (value == browse_button) {
    gui::FileRequest r;
    r.title = "Select Reflections Files";
    r.filter = Hkl_Filter;
    // A missing file is asked about, a name without extension gets the
    // filter's; the current directory stays the job's folder, where Run
    // and the views look for the job's files.
    r.flags = gui::file_prompt | gui::file_append_ext;
    std::string name;
    if (!gui::select_file(r, name)) return;
    gui::select_dialog(job_dialog);
    gui::dialog_put_string(1011, rtrim(name));
    enable_editing_commands();
  }
}

std::string Console_Prefix(const std::string& settings_file) {
  std::istringstream in;
  korv::io::open_settings_stream(settings_file, in);
  for (std::string line; std::getline(in, line);) {
    const size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos || line[a] == '!' || line.compare(a, 5, "Prefi") != 0) continue;
    const size_t eq = line.find('=');
    const std::string prefix = eq == std::string::npos ? std::string() : rtrim(line.substr(eq + 1));
    const size_t b = prefix.find_first_not_of(" \t");
    return b == std::string::npos ? "xterm -e" : prefix.substr(b);
  }
  return "xterm -e";
}

std::string Integrax_Program(std::string& where) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "";
  where = "PATH (" + dirs + ") and $PRAVELIN (" + Shell.suite_directory + ")";
  size_t b = 0;
  while (b <= dirs.size()) {
    const size_t e = std::min(dirs.find(':', b), dirs.size());
    const std::string d = dirs.substr(b, e - b);
    const fs::path p = fs::path(d.empty() ? "." : d) / "integrax";
    if (is_program(p)) return p.string();
    b = e + 1;
  }
  if (!Shell.suite_directory.empty()) {
    const fs::path p = fs::path(Shell.suite_directory) / "integrax";
    if (is_program(p)) return p.string();
  }
  return {};
}

void Run_Integrax() {
  // The job is not saved first: integrax reads the job file as last saved.
  const std::string code = rtrim(Job.code);
  if (code.empty()) {
    info_box("The input file passed to Integrax program was empty!");
    return;
  }
  std::string where;
  const std::string program = Integrax_Program(where);
  if (program.empty()) {
    error_box("The program integrax was not found; it was looked for on " + where);
    return;
  }
  const std::string listing = rtrim(Job.output_stem) + ".out";
  bool before = false, after = false;
  const fs::file_time_type t0 = written_at(listing, before);
  gui::wait_cursor(true);
  // integrax runs in a console window of its own, the terminal of the
  // settings, which is its input too; its status is kept in a file, since
  // the terminal's own is not integrax's.
  std::error_code ec;
  const fs::path status = fs::temp_directory_path(ec) / ("gintegrax-" + std::to_string(::getpid()) + ".status");
  fs::remove(status, ec);
  std::vector<std::string> args = os::split_command_line(Shell.console_prefix);
  args.insert(args.end(), {"sh", "-c", "\"$1\" \"$2\"; echo $? > \"$3\"", "integrax", program, code, status.string()});
  const os::ProcessResult p =
      os::start_process_in(args, os::current_directory(), os::process_wait, [] { gui::serve_events(); });
  std::string status_text;
  const bool ran = korv::io::read_file_text(status.string(), status_text) == korv::io::io_ok && !blank(status_text);
  fs::remove(status, ec);
  gui::wait_cursor(false);
  show_status();
  gui::select_dialog(job_dialog);
  const fs::file_time_type t1 = written_at(listing, after);
  const bool fresh = after && (!before || t1 != t0);
  if (!p.started || !ran) {
    error_box("The program integrax could not be run in a console window (" + Shell.console_prefix + ")" +
              (p.started ? std::string() : ": " + p.error));
    return;
  }
  if (const int exit_code = std::atoi(status_text.c_str()); exit_code != 0) {
    error_box("The program integrax ended with status " + std::to_string(exit_code) + " on " + code + ".red");
    if (fresh) Show_Result_File(listing);
    return;
  }
  if (!fresh) {
    error_box("The program integrax wrote no listing " + listing);
    return;
  }
  Show_Result_File(listing);
}

void Show_Result_File(const std::string& name) {
  const std::string file = rtrim(name);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file, ec)) || (fs::is_symlink(file, ec) && !fs::exists(file, ec))) {
    info_box("The file " + file + " does not exist!");
    return;
  }
  gui::EditorOptions o;
  o.modal = true;
  o.drop_others = true;  // the main window serves no command meanwhile
  o.title = "Integrax Text Editor";
  std::string reason;
  if (gui::open_editor_window(0, file, o, reason) < 0) error_box("The file " + file + " cannot be read: " + reason);
  gui::select_dialog(job_dialog);
}

void Handle_Menu_Command(int command) {
  switch (command) {
    case cmd_new:
      Reset_Job();
      enable_job_commands(false);
      Fill_Job_Dialog();  // the status bar keeps what it showed
      break;
    case cmd_open: {
      gui::FileRequest r;
      r.title = "Open Integrax Files";
      r.filter = Red_Filter;
      // A missing file is asked about and then fails in the reader; the
      // chosen folder becomes current when the path is taken apart.
      r.flags = gui::file_prompt | gui::file_append_ext;
      std::string name;
      // The job is reset before the file is chosen: a cancelled dialog
      // leaves the form as it was and the job empty.
      Reset_Job();
      if (!gui::select_file(r, name)) break;
      take_path_apart(name);
      // A file that is no regular file (a FIFO would hang the read) fails
      // like one that does not read; the file is read by its bare name in
      // its folder, the current directory now.
      if (const std::string why = korv::io::input_file_refusal(Job.job_file_name); !why.empty()) {
        error_box("Open procedure was impossible for the Input Integrax File! (the file " + name + " cannot be read: " +
                  why + ")");
        Shell.command_status = -1;
        enable_job_commands(false);
      } else if (read_job_file()) {
        Fill_Job_Dialog();
        enable_job_commands(true);
      } else {
        enable_job_commands(false);
      }
      break;
    }
    case cmd_save:
      save_job(true);  // Print waits for a job file read
      break;
    case cmd_print: {
      if (blank(Job.job_file_name)) break;
      // The job file as text on the printer chosen in the print dialog,
      // which opens on a portrait page; a Cancel there prints nothing.
      gui::PrintOptions o;
      o.to_printer = true;
      o.printer.start_portrait = true;
      if (!gui::print_dialog(o.printer)) break;
      std::string reason;
      if (!gui::print_text_file(Job.job_file_name, o, reason))
        error_box("The file " + Job.job_file_name + " was not printed: " + reason);
      break;
    }
    case cmd_exit:
      Shell.quit_request = true;  // ends without a question
      break;
    case cmd_run: Run_Integrax(); break;
    case cmd_view_out: Show_Result_File(rtrim(Job.output_stem) + ".out"); break;
    case cmd_view_red: Show_Result_File(rtrim(Job.code) + ".red"); break;
    case cmd_view_int: Show_Result_File(rtrim(Job.output_stem) + ".int"); break;
    case cmd_view_rej: Show_Result_File(rtrim(Job.output_stem) + ".rej"); break;
    case cmd_manual: show_manual(); break;
    case cmd_about: show_about(); break;
    default: break;
  }
}

int Reduction_Front_End_Main(const std::vector<std::string>& args, const std::string& resource_file) {
  Reset_Job();
  Shell = Shell_State{};
  Shell.start_directory = os::current_directory();
  if (!Shell.start_directory.empty() && Shell.start_directory.back() != '/') Shell.start_directory += '/';
  if (!args.empty()) {
    const std::string& a = args[0];
    const size_t slash = a.find_last_of('/');
    if (slash != std::string::npos) Shell.working_directory = a.substr(0, slash + 1);
    Job.job_file_name = slash == std::string::npos ? a : a.substr(slash + 1);
  }
  if (Shell.working_directory.empty()) {
    Shell.working_directory = Shell.start_directory;
  } else {
    os::change_directory(Shell.working_directory);
  }
  if (!blank(Job.job_file_name)) Job.code = Code_Of(Job.job_file_name);

  static gui::ResourceSet set;
  if (!gui::resource_load_or_report(resource_file, set)) return 1;
  gui::open_main_window({"GUI Integrax Program", 15, 15, 0, 0, 0});
  if (const gui::Menu* m = gui::resource_menu(30001)) gui::set_menu(0, *m);
  gui::toolbar_show(0, 1, 30101);
  // The values (parts 2, 4 and 6) have a border, their captions none.
  gui::set_status_parts(0, {1000, 5500, 650, 1400, 420, -1}, {false, true, false, true, false, true});
  gui::set_status_text(0, 1, "Work Directory:");
  gui::set_status_text(0, 3, "Code File:");
  gui::set_status_text(0, 5, "Date:");
  {
    const std::time_t now = std::time(nullptr);
    char date[16];
    std::strftime(date, sizeof date, "%d/%m/%Y", std::localtime(&now));
    gui::set_status_text(0, 6, date);
  }
  show_status();
  const char* suite = std::getenv("PRAVELIN");
  Shell.suite_directory = suite ? suite : "";
  const char* home = std::getenv("HOME");
  Shell.settings_file = std::string(home ? home : "") + "/.pvs/tpv.set";
  Shell.console_prefix = Console_Prefix(Shell.settings_file);
  gui::dialog_load(job_dialog);
  // the domain grid's first rows carry their labels before anything is loaded
  for (int i = 1; i <= 5; ++i) gui::grid_row_label(Domain_Grid, i, domain_label(i));
  gui::dialog_show(gui::ShowMode::ClientArea);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  enable_job_commands(false);
  if (!blank(Job.job_file_name)) {
    if (!read_job_file()) {
      gui::dialog_unload(job_dialog);
      return 1;
    }
    enable_job_commands(true);
  }
  Fill_Job_Dialog();
  while (!Shell.quit_request) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::Command && m.window == 0) {
      Handle_Menu_Command(m.value1);
      if (!Shell.quit_request) Shell.command_status = 0;
    } else if (m.kind == gui::MessageKind::FieldChanged && m.dialog == job_dialog) {
      Handle_Field_Change(m.value1, m.value2);
    } else if (m.kind == gui::MessageKind::PushButton && m.dialog == job_dialog) {
      Handle_Push_Button(m.value1);
    } else if (m.kind == gui::MessageKind::CloseRequest && m.window == 0) {
      // at the end of the input nothing can answer a question
      Shell.quit_request = true;
    }
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(job_dialog);
  return 0;
}

}  // namespace gintegrax
