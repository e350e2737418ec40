// Line handling shared by the .flts section readers (internal to the
// program's reader sources).
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace layerfault::detail {

// An instruction line: upper-cased and left-adjusted, its keyword (first
// word, at most 25 characters) and the left-adjusted remainder.
struct Flts_Line {
  std::string text;
  std::string keyword;
  std::string rest;
};

// False for a blank or comment line ("!" or "{" first); otherwise fills line.
bool prepare_line(std::string_view raw, Flts_Line& line);

// Line n of the file (1-based), left-adjusted, case kept; empty past the end.
std::string file_line(int n);

// Free-format read of the targets from text: items separated by blanks or a
// comma, quoted texts kept whole, a slash ends the read.  Targets are filled
// in order up to the first failure; false when an item is missing or bad.
using Free_Target = std::variant<float*, double*, int*, std::string*>;
bool read_free(std::string_view text, std::initializer_list<Free_Target> targets);
// Reads n reals into the first n places of out.
bool read_free_reals(std::string_view text, int n, float* out);
bool read_free_ints(std::string_view text, int n, int* out);

// A refinement code is 10 p + m with the parameter number p kept in 16 bits:
// its size stays below this.
inline constexpr float Max_Refinement_Code = 327680.0f;

// True when the count codes are finite and below Max_Refinement_Code in
// size; otherwise the reader fails naming the code and line n.
bool codes_fit(const float* codes, int count, int n, bool& ok);

// The reader fails with message: flts.read_error set, its text stored.
void fail(bool& ok, std::string_view message);

// Text with " (line n)" appended.
std::string at_line(std::string_view text, int n);

// True when text contains word anywhere.
bool contains(std::string_view text, std::string_view word);

}  // namespace layerfault::detail
