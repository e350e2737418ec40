// Line reader of the control file.
#include "refine_control_file_lines.h"

#include <cmath>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace refine {

// One state serves the whole reading, so only one control file can be read at a time.
Pcr_Reader_State Pcr_Reader;

namespace {

namespace io = korv::io;

// Tabs count as leading blanks here, so a line indented by tabs is still recognised as a comment.
bool blank_or_comment(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return true;
  return line[first] == '!' || line[first] == '#';
}

// Splits a text into its free-format values (blanks, tabs and commas).
template <class F>
int read_free(std::string_view text, int n, F&& one) {
  // A run of separators counts as one, so "1,,2" gives two values and no empty one between them.
  // The callback stores each word, and the first word it refuses ends the reading.
  int done = 0;
  size_t i = 0;
  while (done < n) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
    if (i >= text.size()) break;
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != ',') ++j;
    if (!one(text.substr(i, j - i), done)) break;
    ++done;
    i = j;
  }
  return done;
}

}  // namespace

namespace detail {
void pcr_read_failure() {
  korv::FindFMT_Error_Code = korv::findfmt_read_error;
  korv::findfmt_err(Pcr_Reader.line, 0);
  auto& m = korv::FindFMT_Messages;
  // The message table holds five lines; when it is full, the line number is left out.
  if (m.nlines < 5) {
    ++m.nlines;
    korv::set_text(m.txt(m.nlines), " => Please check your input file at line: " +
                                        korv::io::fmt("(i6)", korv::FindFMT_Line_Number) + " !");
  }
}

void pcr_not_finite_failure() {
  pcr_read_failure();
  auto& m = korv::FindFMT_Messages;
  // The reason first, where the quoted line and the line number follow.
  if (m.nlines >= 1) korv::set_text(m.txt(1), " => A value of this line is not a finite number (or too large)");
}
}  // namespace detail

void Pcr_Start_Reading(int unit) {
  // The fresh state also drops the stored file lines and turns the echo off, so an echo unit has
  // to be set after this call. The line count is not touched.
  Pcr_Reader = Pcr_Reader_State{};
  Pcr_Reader.unit = unit;
}

int Pcr_Read_Raw(std::string& line, bool whole) {
  // The list works as a stack: to give back two lines, give back the later one first. These lines
  // are neither echoed nor stored again, since that happened when they came from the file, and
  // whole has no effect on them.
  if (!Pcr_Reader.given_back.empty()) {
    line = std::move(Pcr_Reader.given_back.back());
    Pcr_Reader.given_back.pop_back();
    ++korv::FindFMT_Line_Number;
    return io::io_ok;
  }
  const int ios = io::read_line(Pcr_Reader.unit, line);
  if (ios != io::io_ok) return ios;
  // The cut comes before the line is stored and echoed, so both hold the shortened text.
  if (!whole && line.size() > static_cast<size_t>(pcr_line_length)) line.resize(pcr_line_length);
  ++korv::FindFMT_Line_Number;
  Pcr_Reader.file_lines.push_back(line);
  if (Pcr_Reader.echo_unit > 0) io::write_line(Pcr_Reader.echo_unit, korv::trimmed(line));
  return io::io_ok;
}

void Pcr_Give_Back(std::string_view line) {
  Pcr_Reader.given_back.emplace_back(line);
  --korv::FindFMT_Line_Number;
}

bool Pcr_Item_Line(std::string_view descriptor) {
  std::string raw;
  for (;;) {
    const int ios = Pcr_Read_Raw(raw);
    if (ios == io::io_end) {
      korv::FindFMT_Error_Code = korv::findfmt_end_of_file;
      korv::init_findfmt(korv::FindFMT_Line_Number);
      korv::FindFMT_Messages.nlines = 1;
      korv::set_text(korv::FindFMT_Messages.txt(1),
                     " => Non FATAL End of file !,  logical unit: " + korv::io::fmt("(i4)", Pcr_Reader.unit));
      return false;
    }
    if (ios != io::io_ok) {
      // Keeps other read failures apart from the end of the file: an iostat of 5 gives code -105.
      korv::FindFMT_Error_Code = -100 - ios;
      korv::findfmt_err(raw, 0);
      return false;
    }
    if (!blank_or_comment(raw)) break;
  }
  // FindFMT counts the line it is given itself.
  --korv::FindFMT_Line_Number;
  // Tabs become blanks before the left shift, so a line indented by tabs also starts at its first
  // item.
  for (char& c : raw)
    if (c == '\t') c = ' ';
  // The line is stored first because Pcr_Items later reads this same text with the format FindFMT
  // derives from it.
  korv::set_text(Pcr_Reader.line, korv::adjustl(raw));
  korv::FindFMT(0, Pcr_Reader.line, descriptor, Pcr_Reader.format);
  return korv::FindFMT_Error_Code == 0;
}

int Pcr_Next_Uncommented(std::string& line, bool shift_left) {
  for (;;) {
    const int ios = Pcr_Read_Raw(line);
    if (ios != io::io_ok) return ios;
    if (shift_left) line = korv::adjustl(line);
    // Only '!' marks a comment here: lines starting with '#' and blank lines are returned. Without
    // shift_left, an indented '!' does not count either.
    if (line.empty() || line[0] != '!') return io::io_ok;
  }
}

int Read_Free_Reals(std::string_view text, int n, float* v) {
  return read_free(text, n, [&](std::string_view word, int k) {
    double d = 0.0;
    if (io::read_list_real(word, d) != io::io_ok) return false;
    // The test is made after narrowing: 1e39 is a valid double but becomes infinite as a float, so
    // it is refused. Entries of v from that word on keep what the caller put there.
    if (!std::isfinite(static_cast<float>(d))) return false;
    v[k] = static_cast<float>(d);
    return true;
  });
}

int Read_Free_Ints(std::string_view text, int n, int* v) {
  return read_free(text, n, [&](std::string_view word, int k) {
    int i = 0;
    if (io::read_list_int(word, i) != io::io_ok) return false;
    v[k] = i;
    return true;
  });
}

void Pcr_Error(std::initializer_list<std::string> lines) {
  korv::FindFMT_Error_Code = 100;
  // Earlier messages are discarded and all five texts blanked, so nothing old remains behind the
  // new ones.
  korv::FindFMT_Messages.nlines = 0;
  for (int i = 1; i <= 5; ++i) korv::FindFMT_Messages.txt(i) = std::string(132, ' ');
  for (const auto& l : lines) {
    if (korv::FindFMT_Messages.nlines == 3) break;
    ++korv::FindFMT_Messages.nlines;
    korv::set_text(korv::FindFMT_Messages.txt(korv::FindFMT_Messages.nlines), l);
  }
}

}  // namespace refine
