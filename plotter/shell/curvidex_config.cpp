/*
 * Sets up the plotter's shared configuration at start-up and keeps the last working folder between
 * runs. init_configure resets the globals to defaults, and init_directories then fills in the
 * folders and may change the process's working directory, so it has to run second. Later code
 * reads the results from Plot_Config. Most file system failures here are absorbed through error
 * codes, leaving an empty string or an unchanged folder.
 */
#include "curvidex_config.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "curvidex_loader_state.h"
#include "curvidex_plot_state.h"
#include "korv_gui.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"

namespace curvidex {

namespace fs = std::filesystem;
namespace gui = korv::gui;

namespace {

bool Is_Directory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

std::string Current_Directory() {
  std::error_code ec;
  return fs::current_path(ec).string();
}

// A failed change is ignored, and the process stays in the folder it was in.
void Change_Directory(const std::string& path) {
  std::error_code ec;
  fs::current_path(path, ec);
}

// The size test keeps the root folder: "/a//" becomes "/a", but "/" stays "/".
std::string Without_Trailing_Separator(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// An integer as a Fortran read takes it: the whole text, within 32 bits.
std::optional<int> Read_Int(const std::string& text) {
  const std::string t = Trimmed(text);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an older ERANGE would otherwise reject
  // a good number.
  errno = 0;
  const long long x = std::strtoll(t.c_str(), &end, 10);
  // Text left after the digits fails the whole read: "12x" gives no value, and neither does
  // 2147483648, one above the 32-bit limit.
  if (*end != '\0' || errno == ERANGE || x < INT32_MIN || x > INT32_MAX) return std::nullopt;
  return static_cast<int>(x);
}

}  // namespace

void init_configure() {
  Program_Identity = Program_Identity_Type{};
  Plot_Config_Type& c = Plot_Config;
  c = Plot_Config_Type{};
  // This build knows one platform family: Linux.  The outside programs the
  // desktop opens go through xdg-open.
  c.os_tag = "LINU";
  c.sep = "/";
  c.exe_table = {"wpv2k", "quillbox", "lattiview", "gvaltrix", "gsymmodes", "densiview",
                 "dicvol06", "propscan", "treor90", "fetchruns", "ito15"};
  // Must be taken before init_directories, which can move the process to another folder.
  c.start_dir = Current_Directory();
  // "cvdx" + the digit before the version's last "." + the two after it.
  const std::string& v = Program_Identity.prog_version;
  const size_t dot = v.rfind('.');
  // A version "5.12" would give "cvdx512.set". The fallback covers a version with no "." or with
  // nothing before it.
  c.set_file = dot != std::string::npos && dot >= 1 ? "cvdx" + v.substr(dot - 1, 1) + v.substr(dot + 1, 2) + ".set"
                                                    : "cvdx050.set";
  c.mlf_file = "curvidex.mlf";
  for (int k = 1; k <= 5; ++k) Recent_Files(k) = "-";
  Startup_Directory = c.start_dir;
}

void init_directories() {
  Plot_Config_Type& c = Plot_Config;
  // A valid path already in the configuration wins over the PRAVELIN variable; if neither is a
  // directory the path ends up empty.
  if (!Is_Directory(c.pravelin_path)) {
    const char* e = std::getenv("PRAVELIN");
    c.pravelin_path = e ? e : "";
    if (!Is_Directory(c.pravelin_path)) c.pravelin_path.clear();
  }
  const char* home = std::getenv("HOME");
  c.settings_dir = std::string(home ? home : "") + c.sep + ".pvs";
  std::error_code ec;
  if (!Is_Directory(c.settings_dir)) fs::create_directories(c.settings_dir, ec);
  c.last_job.clear();
  c.pcr_job.clear();
  c.last_dir.clear();
  // Without a program folder no remembered folder or job is read, though settings_dir is already
  // set by now.
  if (c.pravelin_path.empty()) return;
  c.pravelin_path = Without_Trailing_Separator(c.pravelin_path);
  c.settings_dir = Without_Trailing_Separator(c.settings_dir);
  const std::string tpv = c.settings_dir + c.sep + "tpv.set";
  const std::string dir_file = Directory_File();
  // If tpv.set exists, curvidex.dir is not consulted, even when no LASTD line is found.
  if (fs::exists(tpv, ec)) {
    std::istringstream in;
    korv::io::open_settings_stream(tpv, in);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string t = Trimmed(line);
      if (t.empty() || t[0] == '!') continue;
      // Only the first five characters count, in any case, so "LastDir = /x" matches. The first
      // match ends the search.
      std::string key = t.substr(0, 5);
      for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (key != "LASTD") continue;
      const size_t eq = t.find('=');
      c.last_dir = eq == std::string::npos ? std::string() : Trimmed(t.substr(eq + 1));
      // The program works on in the last folder; a file named on the
      // command line is taken from where it was started.
      if (!c.last_dir.empty()) Change_Directory(c.last_dir);
      break;
    }
  } else if (fs::exists(dir_file, ec)) {
    std::istringstream in;
    korv::io::open_settings_stream(dir_file, in);
    std::string line;
    if (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      c.last_dir = Trimmed(line);
      if (!c.last_dir.empty()) Change_Directory(c.last_dir);
    }
  }
  const std::string pd = c.settings_dir + c.sep + "pravelin.dir";
  if (fs::exists(pd, ec)) {
    std::istringstream in;
    korv::io::open_settings_stream(pd, in);
    std::string l1, l2;
    std::getline(in, l1);
    const bool got2 = static_cast<bool>(std::getline(in, l2));
    for (std::string* l : {&l1, &l2})
      if (!l->empty() && l->back() == '\r') l->pop_back();
    // A second line containing a separator is used alone. Otherwise the lines are joined as they
    // stand: "/data/" and "a.pcr" give "/data/a.pcr".
    if (!got2 || Trimmed(l2).empty()) c.last_job.clear();
    else if (l2.find(c.sep) != std::string::npos) c.last_job = Trimmed(l2);
    else c.last_job = Trimmed(l1) + Trimmed(l2);
  }
}

void Update_Recent_Files_Menu() {
  static const int items[5] = {40038, 40067, 40068, 40069, 40070};
  for (int n = 1; n <= 5; ++n) {
    const std::string entry = Trimmed(Recent_Files(n));
    const std::string head = std::to_string(n) + ". ";
    // "-" is the empty-slot mark that init_configure stores.
    if (entry == "-" || entry.empty()) {
      gui::menu_set_text(items[n - 1], head + "<Empty>");
      gui::menu_set_enabled(items[n - 1], false);
    } else {
      gui::menu_set_text(items[n - 1], head + entry);
      gui::menu_set_enabled(items[n - 1], true);
    }
  }
}

Command_Line_Type Read_Command_Line(const std::vector<std::string>& args) {
  Command_Line_Type c;
  if (!args.empty()) {
    std::string f = args[0];
    // One quote at each end turns into a blank, which Trimmed removes; blanks inside the name
    // survive.
    if (!f.empty() && f.front() == '"') f.front() = ' ';
    const size_t last = f.find_last_not_of(' ');
    if (last != std::string::npos && f[last] == '"') f[last] = ' ';
    c.file = Trimmed(f);
  }
  // A width without a height is ignored.
  if (args.size() >= 3) {
    c.width = Read_Int(args[1]);
    c.height = Read_Int(args[2]);
  }
  return c;
}

// Unknown sizes or memory count as fitting. Widening before the product avoids int overflow. 1920
// x 1080 is 2073600, which needs memory of at least 8294400.
bool Window_Picture_Fits(int width, int height, std::int64_t memory) {
  if (width < 1 || height < 1 || memory <= 0) return true;
  return static_cast<std::int64_t>(width) * height <= memory / 4;
}

std::string Directory_File() { return Plot_Config.settings_dir + Plot_Config.sep + "curvidex.dir"; }

// Returns an empty string on success or when there is nothing to write, otherwise the reason for
// the failure.
std::string Write_Last_Directory() {
  Plot_Config.last_dir = Current_Directory();
  if (Plot_Config.settings_dir.empty()) return {};
  const std::string text = Plot_Config.last_dir + "\n";
  // The same folder as the file says: the file is left as it was.
  std::istringstream in;
  korv::io::open_settings_stream(Directory_File(), in);
  std::string old;
  // The '\0' delimiter makes getline take the whole text, newlines included, so the comparison
  // covers the full file.
  if (in && std::getline(in, old, '\0') && old == text) return {};
  std::string reason;
  return korv::io::write_settings_file(Directory_File(), text, reason) ? std::string() : reason;
}

}  // namespace curvidex
