/*
 * Moves text between files and lists of lines and takes apart the names that a file dialog
 * returns. Reading goes through a logical unit, while line lists are written as one text in a
 * single replacing call. Failures come back as false or 0, and only the check for a single name
 * shows a message itself.
 */
#include "curvidex_io_files_internal.h"

#include <algorithm>
#include <cctype>

#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "korv_io_replace.h"

namespace curvidex::io_detail {

namespace io = korv::io;

std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }

std::string upper(std::string s) {
  // The cast to unsigned char matters because toupper is undefined for negative char values.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void set_name_text(std::string& field, std::string_view name) {
  // The field never shrinks and widens for a longer name, so 25 characters in a field of 20 give
  // 25.
  field = korv::fixed_text(name, std::max(field.size(), name.size()));
}

// Returns the open unit, which the caller must close, or 0 on failure.
int open_for_writing(const std::string& name) {
  int lun = 0;
  korv::get_logunit(lun);
  io::OpenSpec how;
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  if (lun < 1 || io::open_unit(lun, name, how) != io::io_ok) return 0;
  return lun;
}

bool write_lines_replacing(const std::string& name, const std::vector<std::string>& lines, std::string& reason) {
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += '\n';
  }
  return io::write_file_replacing(name, text, reason);
}

bool read_all_lines(const std::string& name, std::vector<std::string>& lines, size_t max_length) {
  // Cleared first, so a false return leaves no old lines.
  lines.clear();
  if (!io::file_exists(name)) return false;
  int lun = 0;
  korv::get_logunit(lun);
  io::OpenSpec how;
  how.status = io::FileStatus::Old;
  how.action = io::FileAction::Read;
  if (lun < 1 || io::open_unit(lun, name, how) != io::io_ok) return false;
  std::string line;
  while (io::read_line(lun, line) == io::io_ok) {
    // The carriage return goes before the cut, so it does not count towards max_length.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > max_length) line.resize(max_length);
    lines.push_back(line);
  }
  io::close_unit(lun);
  return true;
}

void split_selection(std::string sel, std::string& dir, std::vector<std::string>& names, const std::string& bare_dir) {
  while (!sel.empty() && (sel.back() == '\0' || sel.back() == ' ')) sel.pop_back();
  names.clear();
  const size_t nul = sel.find('\0');
  // With NULs, "/d", "a", "b" give dir "/d" and names a and b; without, "/d/a" is split at its
  // last separator.
  if (nul != std::string::npos) {
    dir = sel.substr(0, nul);
    size_t a = nul + 1;
    while (a <= sel.size()) {
      const size_t b = sel.find('\0', a);
      const std::string part = sel.substr(a, b == std::string::npos ? std::string::npos : b - a);
      if (!part.empty()) names.push_back(part);
      if (b == std::string::npos) break;
      a = b + 1;
    }
    return;
  }
  const size_t s = sel.rfind(io::path_separator());
  dir = s == std::string::npos ? bare_dir : sel.substr(0, s);
  names.push_back(s == std::string::npos ? sel : sel.substr(s + 1));
}

bool one_file_name(std::string& name) {
  const size_t nul = name.find('\0');
  const int lt = korv::len_trim(name);
  // Exactly two closing NULs are dropped; any NUL left is taken as several names.
  if (nul != std::string::npos && static_cast<int>(nul) == lt - 2) name.resize(static_cast<size_t>(lt - 2));
  if (name.find('\0') != std::string::npos) {
    korv::Error_Message("Trying to select more than one file!");
    return false;
  }
  return true;
}

}  // namespace curvidex::io_detail
