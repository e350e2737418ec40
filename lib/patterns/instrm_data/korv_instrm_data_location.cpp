/*
 * Finds the file of a numor on disk and keeps the directories needed for this in global strings
 * padded with blanks to a fixed width. The setters fill a directory and its existence flag from an
 * argument, the environment or a fallback. Locate_Numor_File runs the data base and temporary
 * setters itself while their flags are false, then tries folders below the root and, where it
 * finds only a compressed copy in a cycle folder, unpacks it with the archiver. The backward
 * search over years and cycles keeps its position in file-level variables that Get_Year_Cycle also
 * reads and moves.
 */
#include "korv_instrm_data_location.h"

#include <cctype>
#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>

#include "korv_instrm_data_internal.h"
#include "korv_instrm_data_records.h"
#include "korv_io_format.h"
#include "korv_os.h"
#include "korv_string_utilities_basics.h"
#include "korv_text.h"

namespace korv {

using namespace instrm_detail;

namespace {

constexpr int Directory_Length = 512;

// The date is taken in UTC, so around New Year the year can differ from the local one.
int system_year() {
  auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  return static_cast<int>(std::chrono::year_month_day(today).year());
}

// Year and cycle of the backward search, shared with Get_Year_Cycle.
int search_year = 0;
int search_cycle = 7;

// Trims the text and ends it with one separator if it has none: "/data  " becomes "/data/". A
// blank text stays empty, which callers rely on to recognise a directory that is not set.
std::string dir_text(std::string_view s) {
  std::string d(trimmed(s));
  if (!d.empty() && d.back() != Path_Separator()) d += Path_Separator();
  return d;
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports an unreadable path as false instead of throwing; a folder of
  // that name does not count either.
  return std::filesystem::is_regular_file(path, ec);
}

// Years have two digits and cycles run from 7 down to 1: year 24 cycle 1 is followed by year 23
// cycle 7, and year 0 cycle 1 by year 99 cycle 7.
void step_back(int& year, int& cycle) {
  if (cycle == 1) {
    cycle = 7;
    year = year == 0 ? 99 : year - 1;
  } else {
    --cycle;
  }
}

// An instrument folder that stays below the data base: no separator, no
// "..", no control character.  The archiver is started with an argument
// vector, so no other character has a meaning to a command interpreter.
bool safe_folder(const std::string& folder) {
  if (folder == "..") return false;
  for (char c : folder) {
    // Without the cast, bytes above 0x7f would be negative where char is signed and would be
    // refused as control characters.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '/' || c == '\\') return false;
  }
  return true;
}

// A file name in the temporary directory that no file has yet.
std::string unique_temp_name(const std::string& temp, const std::string& run) {
  static std::mt19937 gen{std::random_device{}()};
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Both bounds are included: 0 to 35 covers the 26 letters and 10 digits and leaves out the
  // terminating null.
  std::uniform_int_distribution<int> pick(0, 35);
  for (;;) {
    std::string name = temp + run + ".";
    for (int i = 0; i < 8; ++i) name += alphabet[pick(gen)];
    if (!std::filesystem::exists(name)) return name;
  }
}

// Unpacks zpath into a new file of the temporary directory; its name, or
// "" with the error set.
std::string unpack(const std::string& zpath, const std::string& run) {
  std::vector<std::string> args = os::split_command_line(trimmed(Archiver_Command));
  // Added after the command is split, so a path with blanks stays one argument.
  args.push_back(zpath);
  std::string out = unique_temp_name(dir_text(Temp_Directory), run);
  // The archiver's output goes to the new file. Waiting is needed because the exit status and the
  // file size are examined next; each failure below deletes the file again.
  os::ProcessResult r = os::start_process_to_file(args, out, os::process_wait | os::process_hide);
  if (!r.started) {
    os::delete_file(out);
    set_instrmdata_error(" The archiver could not be started: " + r.error);
    return "";
  }
  if (r.exit_code != 0) {
    os::delete_file(out);
    set_instrmdata_error(" The archiver failed on " + zpath + " (exit status " + std::to_string(r.exit_code) + ")");
    return "";
  }
  if (os::file_size(out) <= 0) {
    os::delete_file(out);
    set_instrmdata_error(" The archiver wrote nothing for " + zpath);
    return "";
  }
  // The unpacked file is left in place, and nothing in this code deletes it later, so removing it
  // falls to the caller.
  return out;
}

}  // namespace

// The data base's usual place, until a setter looks at the environment.
std::string Data_Base_Directory = fixed_text("/usr/local/kxtdata/", Directory_Length);
std::string Temp_Directory = fixed_text("/usr/local/kxtdata/", Directory_Length);
std::string Instrm_Directory = blank_text(Directory_Length);
std::string Instrm_Geometry_Directory = blank_text(Directory_Length);
std::string Archiver_Command = blank_text(Directory_Length);
// Starting as false makes the first Locate_Numor_File look at the environment, unless a setter has
// found the directories before.
bool Data_Base_Exists = false;
bool Temp_Directory_Exists = false;
bool Instrm_Directory_Exists = false;
bool Instrm_Geometry_Exists = false;
std::string Data_Base_Setting;
std::function<int()> Current_Year = system_year;

char Path_Separator() { return static_cast<char>(std::filesystem::path::preferred_separator); }

void Init_Data_Directories() {
  Set_Data_Base_From_Environment();
  Set_Temp_Directory();
}

void Set_Data_Base_From_Environment() {
  // The environment variable wins over Data_Base_Setting. If both are blank, the directory is
  // blank and the flag false, with no error set.
  std::string root(trimmed(os::get_environment("KXTDATA")));
  if (root.empty()) root = std::string(trimmed(Data_Base_Setting));
  root = dir_text(root);
  Data_Base_Directory = fixed_text(root, Directory_Length);
  Data_Base_Exists = !root.empty() && os::is_directory(root);
}

void Set_Temp_Directory() {
  std::string t;
  // The first variable that is not blank decides, even if it names no directory: with a missing
  // folder in TEMP, a good one in TMP is not tried and the flag becomes false.
  for (const char* name : {"TEMP", "TMP", "USERPROFILE", "TMPDIR"}) {
    t = std::string(trimmed(os::get_environment(name)));
    if (!t.empty()) break;
  }
  if (t.empty()) {
    std::error_code ec;
    t = std::filesystem::temp_directory_path(ec).string();
  }
  t = dir_text(t);
  Temp_Directory = fixed_text(t, Directory_Length);
  Temp_Directory_Exists = !t.empty() && os::is_directory(t);
}

void Set_Data_Base_Directory(std::string_view path) {
  init_err_instrmdata();
  std::string root = dir_text(path);
  Data_Base_Directory = fixed_text(root, Directory_Length);
  if (root.empty()) {
    // A blank root counts as existing; the paths built from it are then relative to the current
    // directory.
    Data_Base_Exists = true;
    return;
  }
  // A missing directory keeps its text but not the flag, so the next Locate_Numor_File with a
  // valid instrument name replaces it from the environment.
  Data_Base_Exists = os::is_directory(root);
  if (!Data_Base_Exists) set_instrmdata_error("The KXT directory: '" + root + "' doesn't exist");
}

void Set_Instrm_Directory(std::optional<std::string_view> working_dir, std::optional<std::string_view> instrument,
                          std::optional<int> year, std::optional<int> cycle) {
  init_err_instrmdata();
  std::string d;
  // A working directory takes precedence, and the instrument, year and cycle are then ignored.
  if (working_dir) {
    d = dir_text(*working_dir);
    if (d.empty()) {
      Instrm_Directory = blank_text(Directory_Length);
      set_instrmdata_error("Provided working directory string is empty");
      return;
    }
  } else if (!instrument) {
    set_instrmdata_error("A working directory or an instrument name must be at least provided.");
    return;
  } else if (len_trim(*instrument) == 0) {
    set_instrmdata_error("An instrument name must be at least provided");
    return;
  } else {
    std::string root(trimmed(Data_Base_Directory));
    // Year and cycle count only together; with one of them missing the folder is "data". The
    // instrument name keeps its case here, whereas Locate_Numor_File puts it in lower case.
    std::string folder = year && cycle ? Cycle_Folder(*year, *cycle) : std::string("data");
    d = root + folder + Path_Separator() + std::string(trimmed(*instrument)) + Path_Separator();
  }
  Instrm_Directory = fixed_text(d, Directory_Length);
  Instrm_Directory_Exists = os::is_directory(d);
  if (!Instrm_Directory_Exists) {
    set_instrmdata_error("The INSTRM directory: '" + d + "' doesn't exist");
    Instrm_Directory = blank_text(Directory_Length);
  }
}

void Set_Instrm_Geometry_Directory(std::optional<std::string_view> path) {
  // No path means a blank directory that counts as existing, unlike a path that is given but
  // blank.
  if (!path) {
    Instrm_Geometry_Directory = blank_text(Directory_Length);
    Instrm_Geometry_Exists = true;
    return;
  }
  // A blank path gives the separator alone: the root.
  std::string d(trimmed(*path));
  if (d.empty() || d.back() != Path_Separator()) d += Path_Separator();
  Instrm_Geometry_Directory = fixed_text(d, Directory_Length);
  init_err_instrmdata();
  Instrm_Geometry_Exists = os::is_directory(d);
  if (!Instrm_Geometry_Exists) {
    set_instrmdata_error("The INSTRM Geometry directory doesn't exist, current directory assumed");
    Instrm_Geometry_Directory = blank_text(Directory_Length);
  }
}

void Set_Archiver_Command(std::string_view command) { Archiver_Command = fixed_text(command, Directory_Length); }

// The year is reduced to 0 to 99, also when negative, and the cycle is expected to be one digit.
// Year 2005 and cycle 3 give "00053", of which "053" is kept.
std::string Cycle_Folder(int year, int cycle) {
  // The last three characters of (I4.4,I1.1).
  std::string t = io::fmt("(i4.4,i1.1)", ((year % 100) + 100) % 100, cycle);
  return t.substr(t.size() - 3);
}

// True restarts at the current year and cycle 7, false returns the present position without
// moving, and no value steps back first. In 2024 a reset gives "247" and the next call without a
// value "246". Year 72 marks the end and gives blanks.
void Get_Year_Cycle(std::string& text, std::optional<bool> reset) {
  if (reset && *reset) {
    search_year = Current_Year() % 100;
    search_cycle = 7;
  } else if (!reset) {
    step_back(search_year, search_cycle);
  }
  std::string t = search_year == 72 ? std::string() : Cycle_Folder(search_year, search_cycle);
  text = text.size() >= 5 ? fixed_text(t, text.size()) : fixed_text(t, 5);
}

// Tries the given cycle, then "data" and "data-1", then the cycles backwards from the current
// year. A run that is not found leaves path blank without an error, as does a missing data base or
// temporary directory, so callers must test the path as well as the flag.
void Locate_Numor_File(int numor, std::string_view instrument, std::string& path, std::optional<int> year,
                       std::optional<int> cycle, std::string* source) {
  const size_t path_length = std::max<size_t>(path.size(), Directory_Length);
  auto give = [&](const std::string& p, const std::string& s) {
    path = fixed_text(p, path_length);
    if (source) *source = fixed_text(s, std::max<size_t>(source->size(), Directory_Length));
  };
  // Blanks the results before the checks, so that an early return does not leave an earlier path
  // in them.
  give("", "");
  init_err_instrmdata();
  // The instrument folder: at most eight characters of the name.
  std::string name = adjustl(instrument);
  if (name.size() > 8) name.resize(8);
  name = std::string(trimmed(name));
  if (!safe_folder(name)) {
    set_instrmdata_error(" Invalid instrument name: '" + std::string(trimmed(instrument)) + "'");
    return;
  }
  if (!Data_Base_Exists) Set_Data_Base_From_Environment();
  if (!Temp_Directory_Exists) Set_Temp_Directory();
  if (!Data_Base_Exists || !Temp_Directory_Exists) return;
  // The -so option makes 7z write to standard output, which unpack directs into a file.
  if (len_trim(Archiver_Command) == 0) Set_Archiver_Command("7z e -y -so");

  const char sep = Path_Separator();
  const std::string run = run_text(numor);
  const std::string folder = l_case(name);
  std::string range;
  // These instruments have one more folder level, named after the second of the six digits: run
  // 12345 of px5 is "012345" and lies in px5/px5_1/. For the others range stays empty.
  for (const char* r : {"px5", "px9", "sc", "sct", "m3p", "scm"})
    if (folder == r) range = folder + "_" + run.substr(1, 1) + sep;
  const std::string root(trimmed(Data_Base_Directory));
  auto numor_path = [&](const std::string& f) { return root + f + sep + folder + sep + range + run; };

  // A cycle folder holds the run or its compressed copy; true when done.
  auto try_cycle = [&](const std::string& f) {
    std::string p = numor_path(f);
    if (file_exists(p)) {
      give(p, p);
      return true;
    }
    if (file_exists(p + ".Z")) {
      std::string out = unpack(p + ".Z", run);
      if (!out.empty()) give(out, p + ".Z");
      // Also true when unpacking failed: the search ends there, with path blank and the archiver's
      // error kept.
      return true;
    }
    return false;
  };
  if (year && cycle && try_cycle(Cycle_Folder(*year, *cycle))) return;
  // Only uncompressed files are looked for in these two folders.
  for (const char* f : {"data", "data-1"}) {
    std::string p = numor_path(f);
    if (file_exists(p)) {
      give(p, p);
      return;
    }
  }
  search_year = Current_Year() % 100;
  search_cycle = 7;
  // Starting in 2024, the years 24 to 0 and 99 to 73 give at most 52 x 7 = 364 folders. When a run
  // is found, the position stays there, so Get_Year_Cycle with false returns its folder.
  while (search_year != 72) {
    if (try_cycle(Cycle_Folder(search_year, search_cycle))) return;
    step_back(search_year, search_cycle);
  }
}

}  // namespace korv
