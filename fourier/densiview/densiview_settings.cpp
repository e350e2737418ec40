/*
 * Loads and saves the display settings and the last used directory as text files below a home
 * directory. The reader fills a caller's settings object in file order: two colours, the colour
 * set, the level lines that set calls for, then the browser command. The writer emits the same
 * order, so a change to one side needs the matching change in the other. Lines that are blank or
 * start with '!' are skipped between the sections, but not inside the level block.
 */
#include "densiview_settings.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "fourier_text.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"

namespace densiview {

namespace fs = std::filesystem;

std::string Settings_Path(const std::string& home) { return (fs::path(home) / ".pvs" / "densiview.set").string(); }
std::string Directory_File_Path(const std::string& home) { return (fs::path(home) / ".densiview_dir").string(); }
std::string Toolbar_Settings_Path(const std::string& home) { return (fs::path(home) / ".pvs" / "tpv.set").string(); }

namespace {

bool Comment(const std::string& line) {
  const std::string l = fourier::Left_Adjusted(line);
  return l.empty() || l[0] == '!';
}

// Next line that is not a comment; false at the end.
bool Next_Data_Line(std::istream& in, std::string& line) {
  while (std::getline(in, line))
    if (!Comment(line)) return true;
  return false;
}

std::string Strip_Cr(std::string s) {
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

}  // namespace

// False means the stream was unusable and s is untouched. After that the result is true even for a
// short or malformed file, and values that could not be read keep what the caller had put in s.
bool Read_Settings_File(const std::string& path, Densiview_Settings& s) {
  std::istringstream in;
  korv::io::open_settings_stream(path, in);
  if (!in) return false;
  std::string line;
  fourier::Numbers n;
  if (Next_Data_Line(in, line) && fourier::Read_Numbers(fourier::Left_Adjusted(line), n) >= 2) {
    s.Background = n.whole(1);
    s.Foreground = n.whole(2);
  }
  // Exactly one number is required; otherwise the caller's Colour_Set stays and still decides how
  // the level lines are read.
  if (Next_Data_Line(in, line) && fourier::Read_Numbers(fourier::Left_Adjusted(line), n) == 1)
    s.Colour_Set = n.whole(1);
  // Sets 1 and 2 carry line type and width, set 3 the user colour first;
  // another set carries no level lines.
  const bool styled = s.Colour_Set >= 1 && s.Colour_Set <= 3;
  const int wanted = s.Colour_Set == 3 ? 3 : 2;
  // The level count is tested before getline, so after the last level the following line is still
  // unread for the browser search.
  for (int k = 1; styled && k <= Level_Count && std::getline(in, line); ++k) {
    if (fourier::Read_Numbers(fourier::Left_Adjusted(Strip_Cr(line)), n) < wanted) break;
    int i = 1;
    // Keeps the low 24 bits, so 0x1FF0000 becomes 0xFF0000. The increment moves type and width to
    // numbers 2 and 3.
    if (s.Colour_Set == 3) s.User_Colour(k) = n.whole(i++) & 0xFFFFFF;
    s.Line_Type(k) = n.whole(i);
    s.Line_Width(k) = n.whole(i + 1);
  }
  while (Next_Data_Line(in, line)) {
    line = fourier::Left_Adjusted(Strip_Cr(line));
    // The first line starting with "Brow" ends the search; without '=' it clears the command.
    if (line.rfind("Brow", 0) != 0) continue;
    const size_t eq = line.find('=');
    s.Browser = eq == std::string::npos ? "" : fourier::Left_Adjusted(line.substr(eq + 1));
    while (!s.Browser.empty() && s.Browser.back() == ' ') s.Browser.pop_back();
    break;
  }
  return true;
}

bool Write_Settings_File(const std::string& path, const Densiview_Settings& s, std::string& reason) {
  using korv::io::fmt;
  std::error_code ec;
  // With ec the call reports failure without throwing; ec is not examined, so a missing directory
  // can show only through the final write.
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ostringstream out;
  out << "!---- Background /Foreground ----!\n";
  out << fmt("(2i20)", s.Background, s.Foreground) << '\n';
  out << "!---- Levels ----!\n";
  out << fmt("(i3)", s.Colour_Set) << '\n';
  for (int k = 1; k <= Level_Count && s.Colour_Set >= 1 && s.Colour_Set <= 3; ++k) {
    if (s.Colour_Set == 3)
      out << fmt("(i15,2i5)", s.User_Colour(k), s.Line_Type(k), s.Line_Width(k)) << '\n';
    else
      out << fmt("(2i5)", s.Line_Type(k), s.Line_Width(k)) << '\n';
  }
  out << "!---- Browser for Linux version ----!\n";
  // The command in its 150 characters (blank-filled).
  std::string browser = s.Browser.substr(0, std::max<std::size_t>(s.Browser.size(), 150));
  browser.resize(std::max<std::size_t>(browser.size(), 150), ' ');
  out << "  Browser = " << browser << "\n \n";
  return korv::io::write_settings_file(path, out.str(), reason);
}

// Once the toolbar file opens, it alone decides: entries without '=' or with a blank value are
// passed over, and if none remains the result is empty, without trying the directory file.
std::string Read_Last_Directory(const std::string& home) {
  std::string line;
  if (std::istringstream tpv; korv::io::open_settings_stream(Toolbar_Settings_Path(home), tpv)) {
    while (std::getline(tpv, line)) {
      line = Strip_Cr(line);
      if (line.find("LastD") == std::string::npos) continue;
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string dir = fourier::Left_Adjusted(line.substr(eq + 1));
      while (!dir.empty() && dir.back() == ' ') dir.pop_back();
      if (!dir.empty()) return dir;
    }
    return "";
  }
  std::istringstream in;
  korv::io::open_settings_stream(Directory_File_Path(home), in);
  if (in && std::getline(in, line)) {
    line = fourier::Left_Adjusted(Strip_Cr(line));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  return "";
}

bool Write_Last_Directory(const std::string& home, const std::string& dir, std::string& reason) {
  return korv::io::write_settings_file(Directory_File_Path(home), dir + '\n', reason);
}

}  // namespace densiview
