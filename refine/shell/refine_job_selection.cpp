// Control-file and data-file selection of the windowed refinement.
#include "refine_job_selection.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_messages.h"
#include "refine_shell_state.h"

namespace refine {

int Job_Scan = 0;

namespace {

namespace gui = korv::gui;
namespace io = korv::io;
using korv::trimmed;

constexpr int scan_unit = 73;
constexpr int gui_file_flags = gui::file_must_exist | gui::file_append_ext | gui::file_change_dir;  // 168

std::string left(std::string_view s) {
  const std::string a = korv::adjustl(s);
  return std::string(trimmed(a));
}

bool exists(const std::string& path) { return io::file_exists(path); }

// Free format: the first item of a line as an integer (false when it is none).
bool first_integer(std::string_view line, int& v) {
  std::string t = left(line);
  const std::size_t end = t.find_first_of(" ,\t/");
  t = t.substr(0, end);
  if (t.empty()) return false;
  char* stop = nullptr;
  errno = 0;
  const long x = std::strtol(t.c_str(), &stop, 10);
  if (errno != 0 || stop == t.c_str() || *stop != '\0' || x < -2147483647L || x > 2147483647L) return false;
  v = static_cast<int>(x);
  return true;
}

void set_pattern_one(std::string_view name, std::string_view ext) {
  korv::set_text(Shell_Data_File_Name(1), name);
  korv::set_text(Shell_Data_File_Ext(1), ext);
}

bool is_absolute(std::string_view path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  return path.size() > 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

void change_to(std::string_view dir) {
  const std::string d(trimmed(dir));
  if (!d.empty()) korv::os::change_directory(d);
}

// The chosen data file (absolute after the dialog): its folder becomes
// Working_Dir, its name and extension those of pattern 1.
void take_chosen_data_file(const std::string& chosen) {
  std::string name, dir;
  Split_Path(chosen, name, dir);
  korv::set_text(Working_Dir, dir);
  const std::size_t dot = korv::extension_dot(name);
  if (dot == std::string::npos) {
    korv::set_text(Shell_Data_File_Name(1), name);
  } else {
    set_pattern_one(name.substr(0, dot), name.substr(dot, 6));
  }
}

// The data-file dialog; true with the chosen file taken.
bool ask_data_file() {
  gui::FileRequest r;
  r.flags = gui_file_flags;
  r.title = "Select data file";
  r.filter = "Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|";
  std::string chosen;
  if (!gui::gui_state().started || !gui::select_file(r, chosen) || trimmed(chosen).empty()) return false;
  take_chosen_data_file(std::string(trimmed(chosen)));
  return true;
}

bool open_for_scan(std::string_view file) {
  io::OpenSpec how;
  how.status = io::FileStatus::Old;
  how.action = io::FileAction::Read;
  return io::open_unit(scan_unit, trimmed(file), how) == io::io_ok;
}

}  // namespace

std::string& Shell_Data_File_Name(int n) {
  if (Pattern_File_Source) {
    const Pattern_File_Ref r = Pattern_File_Source(n);
    if (r.Data_File_Name) return *r.Data_File_Name;
  }
  return Pattern_Files(n).Data_File_Name;
}

std::string& Shell_Data_File_Ext(int n) {
  if (Pattern_File_Source) {
    const Pattern_File_Ref r = Pattern_File_Source(n);
    if (r.Data_File_Ext) return *r.Data_File_Ext;
  }
  return Pattern_Files(n).Data_File_Ext;
}

std::string Strip_Quotes(std::string_view arg) {
  const std::size_t first = arg.find('"');
  if (first == std::string_view::npos) return std::string(arg);
  const std::size_t last = arg.rfind('"');
  if (last <= first + 1) return std::string();
  return std::string(arg.substr(first + 1, last - first - 1));
}

void Split_Path(std::string_view path, std::string& name, std::string& dir) {
  const std::string_view p = trimmed(path);
  const std::size_t sep = p.rfind(Dir_Separator);
  if (sep == std::string_view::npos) {
    dir.clear();
    name = std::string(p);
  } else {
    dir = std::string(p.substr(0, sep + 1));
    name = std::string(p.substr(sep + 1));
  }
}

bool Search_Data_File(std::string_view code) {
  struct Try {
    const char* suffix;
    const char* ext;
  };
  static constexpr Try order[] = {{".dat", ".dat"}, {".uxd", ".uxd"},     {".int", ".int"}, {"1.int", ".int"},
                                  {".udf", ".udf"}, {".csv", ".csv"},     {".xrdml", ".xrdml"},
                                  {".xys", ".xys"}};
  const std::string c(trimmed(code));
  for (const Try& t : order) {
    if (exists(c + t.suffix)) {
      set_pattern_one(c, t.ext);
      return true;
    }
  }
  return false;
}

bool Scan_Command_Line_Control_File(std::string_view file, std::string_view code) {
  Multi_Pattern_Job = false;
  if (!io::input_file_refusal(file).empty() || !open_for_scan(file)) return false;
  std::string line;
  for (int n = 1; n <= 10; ++n) {
    if (io::read_line(scan_unit, line) != io::io_ok) break;
    if (line.find("NPATT") != std::string::npos) {
      Multi_Pattern_Job = true;
      break;
    }
    if (line.find("!Job") == std::string::npos) continue;
    if (io::read_line(scan_unit, line) != io::io_ok) break;
    ++n;  // the value line counts as read
    if (first_integer(line, Job_Scan) && (Job_Scan == 2 || Job_Scan == 3 || Job_Scan == -2 || Job_Scan == -3)) {
      korv::set_text(Shell_Data_File_Name(1), trimmed(code));
      Multi_Pattern_Job = true;
      break;
    }
  }
  Close_Run_Unit(scan_unit);
  return true;
}

bool Scan_Load_Control_File(std::string_view file) {
  Multi_Pattern_Job = false;
  const std::string f(trimmed(file));
  if (!open_for_scan(f)) {
    Error_Box("! error opening the " + f + " file !");
    return false;
  }
  const std::string read_error = "! Error reading the " + f + " file !";
  std::string line;
  // The title; a failed read is shown and the scan goes on all the same.
  if (io::read_line(scan_unit, line) != io::io_ok) Error_Box(read_error);
  for (;;) {
    if (io::read_line(scan_unit, line) != io::io_ok) {
      Error_Box(read_error);
      break;
    }
    if (!line.empty() && line[0] == '!') continue;
    if (line.compare(0, 5, "NPATT") == 0) {
      Multi_Pattern_Job = true;
      continue;
    }
    if (line.compare(0, 5, "W_PAT") == 0) continue;
    if (!first_integer(line, Job_Scan)) Error_Box(read_error);
    break;
  }
  Close_Run_Unit(scan_unit);
  return true;
}

void Command_Line_Job(const std::vector<std::string>& args) {
  if (args.empty()) return;
  // 1-2. The control file, relative to the directory at start unless absolute.
  const std::string arg = std::string(trimmed(Strip_Quotes(args[0])));
  const std::string path = is_absolute(arg) ? arg : std::string(trimmed(Working_Dir)) + arg;
  std::string name, dir;
  Split_Path(path, name, dir);
  korv::set_text(Working_Dir, dir);
  change_to(Working_Dir);
  // 3. Only these spellings of the extension are cut.
  const std::size_t dot = korv::extension_dot(name);
  if (dot != std::string::npos) {
    const std::string e = name.substr(dot + 1, 3);
    if (e == "pcr" || e == "PCR" || e == "Pcr" || e == "PCr") name.resize(dot);
  }
  korv::set_text(Control_File_Code, name);
  // 4-5. The head of the control file.
  Job_Scan = 0;
  if (!Scan_Command_Line_Control_File(name + ".pcr", name)) {
    const std::string why = io::input_file_refusal(name + ".pcr");
    Error_Box("! Error opening the " + name + ".pcr file !" + (why.empty() ? "" : " (" + why + ")"));
  }
  if (Multi_Pattern_Job) return;
  // 6. The data file: the second argument, the search, the dialog.
  if (args.size() > 1) {
    // The extension runs from the last dot on (six characters at most),
    // also when that dot stands in a folder ("d.x/yy": "d" and ".x/yy").  A
    // folder's dot followed by more than five characters would cut the name:
    // such a name is kept whole, as a name without a dot is.
    const std::string data = left(Strip_Quotes(args[1]));
    std::size_t d = data.rfind('.');
    if (d != std::string::npos && korv::extension_dot(data) == std::string::npos && data.size() - d > 6)
      d = std::string::npos;
    if (d == std::string::npos)
      set_pattern_one(data, ".dat");
    else
      set_pattern_one(data.substr(0, d), data.substr(d, 6));
    const std::string n(trimmed(Shell_Data_File_Name(1)));
    const std::string e(trimmed(Shell_Data_File_Ext(1)));
    // Found as named, or as the name with ".int" (integrated intensities,
    // which the reflection reader opens under that name).
    if (!n.empty() && (exists(n + e) || exists(n + ".int"))) return;
  }
  if (Search_Data_File(name)) return;
  if (!ask_data_file()) set_pattern_one("", "");
}

void Load_Job(bool& cancelled) {
  cancelled = false;
  const std::string previous_code = Control_File_Code;
  korv::set_text(Shell_Data_File_Name(1), "");
  gui::FileRequest r;
  r.flags = gui_file_flags;
  r.title = "Select input PCR file";
  r.filter = "PCR files|*.pcr;*.new|";
  r.start_name = std::string(trimmed(Working_Dir));
  std::string chosen;
  if (!gui::select_file(r, chosen) || trimmed(chosen).empty()) {
    cancelled = true;
    Control_File_Code = previous_code;
    return;
  }
  // A FIFO or a device would hang the scan: refused with the reason.  Any
  // other file that does not open is shown by the scan, and the job goes on.
  if (const std::string why = io::input_file_refusal(chosen);
      why.rfind("a FIFO", 0) == 0 || why.rfind("a device", 0) == 0) {
    std::string shown, folder;
    Split_Path(chosen, shown, folder);
    Error_Box("! error opening the " + std::string(trimmed(shown)) + " file ! (" + why + ")");
    cancelled = true;
    Control_File_Code = previous_code;
    return;
  }
  std::string name, dir;
  Split_Path(chosen, name, dir);
  if (!trimmed(dir).empty()) {
    korv::set_text(Working_Dir, dir);
    change_to(dir);
  }
  // A .new file written by a run replaces the control file only when the
  // user agrees.
  const std::size_t dot = korv::extension_dot(name);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  if (ext.find("new") != std::string::npos || ext.find("NEW") != std::string::npos) {
    const std::string pcr = name.substr(0, dot) + ".pcr";
    const int answer = gui::message_box(gui::BoxButtons::YesNo, gui::BoxIcon::Question, 1,
                                        "Copy " + name + " over " + pcr + "?", "Load");
    if (answer != gui::exit_yes) {
      cancelled = true;
      Control_File_Code = previous_code;
      return;
    }
    std::string why;
    if (!Copy_File_Replacing(name, pcr, why)) Error_Box("! Error copying " + name + " to " + pcr + " ! (" + why + ")");
    name = pcr;
  }
  Job_Scan = 0;
  Scan_Load_Control_File(name);
  korv::set_text(Control_File_Code, korv::without_extension(name));
  const std::string code(trimmed(Control_File_Code));
  if (Job_Scan == 2 || Job_Scan == 3 || Job_Scan == -3 || Multi_Pattern_Job) {
    set_pattern_one(code, "");
    return;
  }
  if (Search_Data_File(code)) return;
  if (!ask_data_file()) {
    set_pattern_one("", "");
    cancelled = true;
  }
}

}  // namespace refine
