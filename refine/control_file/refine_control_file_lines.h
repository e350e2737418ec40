// Line reader of the control file: raw lines with given-back lines pushed
// back, item lines through FindFMT, free-format values of keyword lines, and
// one line count (FindFMT_Line_Number) that names the true line of the file
// in every message, whatever was given back before.
#pragma once

#include <cmath>
#include <string>
#include <type_traits>
#include <string_view>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"

namespace refine {

inline constexpr int pcr_line_length = 512;

// Working state of one reading.
struct Pcr_Reader_State {
  int unit = 1;                          // the control file
  int echo_unit = 0;                     // 111 when the echo is on, else 0
  std::vector<std::string> given_back;   // lines given back, the next one last
  std::string line = std::string(pcr_line_length, ' ');  // the last item line
  std::string format = std::string(pcr_line_length, ' ');  // its format text
  std::vector<std::string> file_lines;   // the lines read from the file, in order
};
extern Pcr_Reader_State Pcr_Reader;

// Starts a reading of unit: no lines given back, the echo off.
void Pcr_Start_Reading(int unit);

// The next line as read (a given-back line first), cut to 512 characters
// unless whole; counted in FindFMT_Line_Number and, when first read from the
// file, copied to the echo unit.  Returns the iostat (io_end at the end of
// the file).
int Pcr_Read_Raw(std::string& line, bool whole = false);

// Gives a line back: the next Pcr_Read_Raw returns it; the count goes back
// by one.
void Pcr_Give_Back(std::string_view line);

// The next line that is neither blank nor a comment ('!' or '#' first, after
// leading blanks and tabs), measured by FindFMT with the descriptor: on
// success Pcr_Reader.line and Pcr_Reader.format hold the line and the format
// that reads its items.  Every line read is counted.  False with
// FindFMT_Error_Code and FindFMT_Messages set on failure (-1 at the end of
// the file).
bool Pcr_Item_Line(std::string_view descriptor);

namespace detail {
void pcr_read_failure();
void pcr_not_finite_failure();
template <class T>
bool pcr_finite(const T& v) {
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(v);
  else return true;
}
}  // namespace detail

// Reads the items of the last item line into the targets (integers, floats,
// texts), as the format says.  False (code 2, the line quoted) when a value
// does not read or a real read is not a finite number (beyond the single
// precision range, "Infinity", "NaN").
template <class... A>
bool Pcr_Items(A&... a) {
  if (korv::io::read_fmt(Pcr_Reader.line, Pcr_Reader.format, a...) != korv::io::io_ok) {
    detail::pcr_read_failure();
    return false;
  }
  if (!(detail::pcr_finite(a) && ...)) {
    detail::pcr_not_finite_failure();
    return false;
  }
  return true;
}

// The next line not beginning with '!' (after its leading blanks when
// shift_left), shifted left when asked.  Returns the iostat.
int Pcr_Next_Uncommented(std::string& line, bool shift_left);

// Free-format reading of n reals (or integers) from a text: blanks and
// commas separate values.  Returns the number read before the first value
// that is missing, malformed or (a real) not a finite number.
int Read_Free_Reals(std::string_view text, int n, float* v);
int Read_Free_Ints(std::string_view text, int n, int* v);

// Sets FindFMT_Error_Code to 100 with the given lines (1 to 3) as messages.
void Pcr_Error(std::initializer_list<std::string> lines);

}  // namespace refine
