/*
 * Carries the working directory from one run to the next by changing the current directory of the
 * process. Read_Settings notes the start directory before it moves to the saved one;
 * Write_Settings saves whichever directory is then current and moves back, so it relies on
 * Read_Settings having run.
 */
#include "recipscope_settings.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "korv_io_replace.h"
#include "korv_io_units.h"

namespace recipscope {

namespace fs = std::filesystem;

Settings_Type Settings;

namespace {

std::string left_adjusted(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a);
}

std::string right_trimmed(std::string s) {
  // A string of blanks alone is emptied; the \r also drops the end of a CRLF line.
  const size_t b = s.find_last_not_of(" \t\r");
  s.erase(b == std::string::npos ? 0 : b + 1);
  return s;
}

void change_to(const std::string& dir) {
  std::error_code ec;
  // Failures go into ec instead of throwing, so a directory that is gone leaves the current one in
  // place.
  if (!dir.empty() && fs::is_directory(dir, ec)) fs::current_path(dir, ec);
}

}  // namespace

std::string Settings_Path() {
  const char* home = std::getenv("HOME");
  return (fs::path(home ? home : ".") / ".pvs" / "lumo.set").string();
}

void Read_Settings() {
  const char* suite = std::getenv("PRAVELIN");
  Settings.Suite_Directory = suite ? suite : "";
  Settings.Platform_Tag = "UNIX";
  Settings.Path_Buffer = Settings_Path();
  std::error_code ec;
  Settings.Start_Directory = fs::current_path(ec).string();
  std::istringstream in;
  korv::io::open_settings_stream(Settings.Path_Buffer, in);
  std::string line;
  while (std::getline(in, line)) {
    line = left_adjusted(line);
    if (line.empty() || line[0] == '!') continue;
    std::string key = line.substr(0, 5);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t eq = line.find('=');
    // Five letters in either case decide the key, and the value starts after the first '=':
    // "LastDirectory = /data/a=b" gives /data/a=b.
    if (key != "lastd" || eq == std::string::npos) continue;
    Settings.Last_Directory = right_trimmed(left_adjusted(line.substr(eq + 1)));
    change_to(Settings.Last_Directory);
  }
}

void Read_Command_Line(const std::string& argument) {
  // "data/run1" changes to data, taken from the current directory; a bare name or one directly
  // under the root changes nothing.
  const size_t sep = argument.rfind('/');
  if (sep == std::string::npos || sep == 0) return;
  change_to(argument.substr(0, sep));
}

bool Write_Settings(std::string& reason) {
  const fs::path path = Settings_Path();
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  Settings.Last_Directory = fs::current_path(ec).string();
  const std::string text = "! Last Working Directory \n  LastDirectory = " + Settings.Last_Directory + "\n   \n";
  const bool ok = korv::io::write_settings_file(path.string(), text, reason);
  // Done after a failed write too.
  change_to(Settings.Start_Directory);
  return ok;
}

}  // namespace recipscope
