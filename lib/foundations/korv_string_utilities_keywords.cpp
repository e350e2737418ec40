/*
 * Brings text files into arrays of lines and picks out the text or numbers that follow a keyword.
 * A caller can size an array with number_lines, fill it with reading_lines and then pass it to the
 * keyword readers, which share one search and differ in how they convert the text it returns.
 * nline_ini is both the start of the search and, on success, the line found. Failures are reported
 * through the module's error pair, which reading_lines clears on entry and number_lines does not.
 */
#include "korv_string_utilities.h"

#include <algorithm>
#include <string>

#include "korv_io_units.h"
#include "korv_text.h"

namespace korv {

namespace {

// Opens an existing file for reading on the first free unit; 0 when no unit
// is free or the open fails.
int open_for_reading(std::string_view filename) {
  int unit = 0;
  get_logunit(unit);
  // Refusing units of 0 or less is what leaves 0 free to mean failure. On success the caller owns
  // the unit and has to close it.
  if (unit <= 0) return 0;
  const io::OpenSpec how{io::FileStatus::Old, io::FileAction::Read, io::FilePosition::Rewind};
  return io::open_unit(unit, filename, how) == io::io_ok ? unit : 0;
}

// The keyword search shared by the keyword readers.  Returns the number of
// the first line of the range holding the key (0 when none) and, in after,
// the text that follows the word beginning with the key, left-adjusted, taken
// from the lower-case copy of the line when lower is set.
int find_keyword(const Array1<std::string>& filevar, int nline_ini, int nline_end, std::string_view keyword,
                 std::optional<char> comment, bool lower, std::string& after) {
  // Left adjustment keeps the length, so leading blanks of the keyword move to its end and become
  // part of the key: " cell" is searched as "cell ".
  const std::string key = l_case(adjustl(keyword));
  // The range is cut to the bounds of the array, so a caller may pass a generous nline_end. A
  // start beyond the end simply finds nothing.
  const int first = std::max(nline_ini, filevar.lbound());
  const int last = std::min(nline_end, filevar.ubound());
  for (int i = first; i <= last; ++i) {
    const std::string line = adjustl(filevar(i));
    if (len_trim(line) == 0 || line[0] == '!' || (comment && line[0] == *comment)) continue;
    const std::string low = l_case(line);
    // Positions count from 1 and 0 means not found. Changing case moves no characters, so d is
    // valid in line as well as in low.
    const int d = text_index(low, key);
    if (d == 0) continue;
    // The slice still begins with the key, and cutst then removes that whole first word. For key
    // "cell" in "xcell 7 8", d is 2, the slice is "cell 7 8" and after becomes "7 8".
    after = fixed_text(slice(lower ? low : line, d, static_cast<int>(line.size())), line.size());
    cutst(after);
    return i;
  }
  return 0;
}

}  // namespace

void number_lines(std::string_view filename, int& n, std::optional<std::string_view> input_string) {
  n = 0;
  const std::string name(trimmed(filename));
  if (!io::file_exists(name)) return;
  const int unit = open_for_reading(name);
  if (unit == 0) {
    set_string_error("The file" + name + " cannot be opened for reading");
    return;
  }
  std::string marker;
  if (input_string) marker = u_case(slice(*input_string, 1, len_trim(*input_string)));
  std::string record;
  while (io::read_line(unit, record) == io::io_ok) {
    if (input_string) {
      const std::string line = u_case(adjustl(fixed_text(record, file_line_length)));
      if (text_equal(slice(line, 1, static_cast<int>(marker.size())), marker)) break;
    }
    ++n;
  }
  io::close_unit(unit);
}

void reading_lines(std::string_view filename, int nlines, Array1<std::string>& lines) {
  init_err_string();
  const std::string name(trimmed(filename));
  if (!io::file_exists(name)) {
    set_string_error("The file" + name + " does not exist ");
    return;
  }
  const int unit = open_for_reading(name);
  if (unit == 0) {
    set_string_error("The file" + name + " cannot be opened for reading");
    return;
  }
  // Asking for too many lines still fills the array before the error is set at the end: nlines =
  // 10 with 8 elements reads 8 lines and then reports the excess.
  const int wanted = std::min(nlines, lines.size());
  std::string record;
  for (int k = 1; k <= wanted; ++k) {
    const int ios = io::read_line(unit, record);
    if (ios != io::io_ok) {
      set_string_error(ios == io::io_end ? "The file" + name + " ends before line " + std::to_string(k)
                                         : "Error reading line " + std::to_string(k) + " of the file" + name);
      // The unit must be given back on this early exit too, or it would stay in use.
      io::close_unit(unit);
      return;
    }
    set_text(lines(lines.lbound() + k - 1), record);
  }
  io::close_unit(unit);
  if (nlines > lines.size()) set_string_error("Dimension of LINES exceeded in reading_lines");
}

void read_key_str(const Array1<std::string>& filevar, int& nline_ini, int nline_end, std::string_view keyword,
                  std::string& string, std::optional<char> comment) {
  // Blanks are written in place because the length of the string is the width that set_text later
  // fills or cuts to.
  std::fill(string.begin(), string.end(), ' ');
  std::string after;
  const int i = find_keyword(filevar, nline_ini, nline_end, keyword, comment, false, after);
  if (i == 0) return;
  set_text(string, after);
  // The next search starts on this same line, so several keywords on one line can be read in turn.
  // To find a later line with the same key, the caller must go on from nline_ini + 1.
  nline_ini = i;
}

void read_key_strval(const Array1<std::string>& filevar, int& nline_ini, int nline_end, std::string_view keyword,
                     std::string& string, Array1<float>* vet, Array1<int>* ivet, int* iv, std::optional<char> comment) {
  std::fill(string.begin(), string.end(), ' ');
  // Numbers are read only when all three outputs are given; with one or two of them, those are
  // left untouched.
  const bool numbers = vet && ivet && iv;
  if (numbers) {
    vet->fill(0.0f);
    ivet->fill(0);
    *iv = 0;
  }
  std::string after;
  const int i = find_keyword(filevar, nline_ini, nline_end, keyword, comment, false, after);
  if (i == 0) return;
  set_text(string, after);
  nline_ini = i;
  if (numbers && len_trim(string) > 0) {
    // The numbers come from string after it was cut to the caller's length. With four characters,
    // "12 345" would be read as 12 and 3.
    GETNUM(string, *vet, *ivet, *iv);
    if (*iv < 1) {
      vet->fill(0.0f);
      ivet->fill(0);
    }
  }
}

void read_key_value(const Array1<std::string>& filevar, int& nline_ini, int nline_end, std::string_view keyword,
                    Array1<float>& vet, Array1<int>& ivet, int& iv, std::optional<char> comment,
                    std::string* line_key) {
  iv = 0;
  vet.fill(0.0f);
  ivet.fill(0);
  std::string after;
  const int i = find_keyword(filevar, nline_ini, nline_end, keyword, comment, true, after);
  if (i == 0) return;
  GETNUM(after, vet, ivet, iv);
  // The text is handed over before the error test, so the caller can still see what failed to
  // read. When the keyword is missing, line_key keeps its old content.
  if (line_key) set_text(*line_key, after);
  if (!String_Error_Flag) nline_ini = i;
}

void read_key_valuestd(const Array1<std::string>& filevar, int& nline_ini, int nline_end, std::string_view keyword,
                       Array1<float>& vet1, Array1<float>& vet2, int& iv, std::optional<char> comment) {
  iv = 0;
  vet1.fill(0.0f);
  vet2.fill(0.0f);
  std::string after;
  const int i = find_keyword(filevar, nline_ini, nline_end, keyword, comment, true, after);
  if (i == 0) return;
  getnum_std(after, vet1, vet2, iv);
  // An unchanged nline_ini can mean a missing keyword, a failed read or a match on the starting
  // line, so callers need iv and the error flag to tell them apart.
  if (!String_Error_Flag) nline_ini = i;
}

}  // namespace korv
