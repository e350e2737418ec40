// korv_string_utilities: text files held as arrays of lines, and readers of
// the values that follow a keyword in a range of those lines.
//
//   number_lines       how many lines a file has (or has before a marker line)
//   reading_lines      the lines themselves
//   read_key_str       the text after a keyword
//   read_key_strval    the text after a keyword and its numbers
//   read_key_value     the numbers after a keyword
//   read_key_valuestd  the values after a keyword with their deviations
//
// A file held as lines is an Array1<std::string>, element 1 the first line;
// the elements may have any (common) length, 256 by the system's convention.
// The keyword readers search the lines nline_ini..min(nline_end, size) in
// order, skipping lines that after left adjustment are blank, begin with "!"
// or begin with the caller's comment character.  The key is the keyword
// left-adjusted and in lower case, with the whole length of the keyword
// argument (trailing blanks included); it is found anywhere in the lower-case
// line.  A missing keyword is not an error: the outputs stay cleared and
// nline_ini is left unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace korv {

// Length of the lines of a file as the system holds them.
inline constexpr int file_line_length = 256;

// n = number of lines of the file, or, when input_string is given, of the
// lines before the first whose left-adjusted text begins with input_string
// (case ignored).  A missing file gives n = 0 and no message; a file that
// cannot be opened (or no free unit) gives n = 0 and sets the error pair.
void number_lines(std::string_view filename, int& n, std::optional<std::string_view> input_string = std::nullopt);

// lines(1..nlines) = the first nlines lines of the file, as read (each cut or
// padded to its element's length).  Clears the error pair; a missing file
// sets it ("The file<name> does not exist ") and leaves lines untouched.  A
// file with fewer than nlines lines, or nlines beyond lines.size(), stops the
// reading with an error, the lines read so far being kept.
void reading_lines(std::string_view filename, int nlines, Array1<std::string>& lines);

// string = the text after the keyword on the first line of the range that
// holds it, in the line's own case; nline_ini = that line's number.
void read_key_str(const Array1<std::string>& filevar, int& nline_ini, int nline_end, std::string_view keyword,
                  std::string& string, std::optional<char> comment = std::nullopt);

// As read_key_str and, when vet, ivet and iv are all given, the numbers of
// string (read with GETNUM).  nline_ini is set even when the numbers fail.
void read_key_strval(const Array1<std::string>& filevar, int& nline_ini, int nline_end, std::string_view keyword,
                     std::string& string, Array1<float>* vet = nullptr, Array1<int>* ivet = nullptr, int* iv = nullptr,
                     std::optional<char> comment = std::nullopt);

// The numbers after the keyword (GETNUM); line_key = the text after it, in
// lower case.  nline_ini = the keyword line only when the numbers read
// without error.
void read_key_value(const Array1<std::string>& filevar, int& nline_ini, int nline_end, std::string_view keyword,
                    Array1<float>& vet, Array1<int>& ivet, int& iv, std::optional<char> comment = std::nullopt,
                    std::string* line_key = nullptr);

// The values after the keyword in vet1 and their deviations in vet2, iv of
// them (getnum_std); nline_ini = the keyword line only when no error was set.
void read_key_valuestd(const Array1<std::string>& filevar, int& nline_ini, int nline_end, std::string_view keyword,
                       Array1<float>& vet1, Array1<float>& vet2, int& iv, std::optional<char> comment = std::nullopt);

}  // namespace korv
