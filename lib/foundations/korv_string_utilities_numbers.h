// korv_string_utilities: number and word readers of free-form text lines.
//
//   cutst       takes the first word off a line
//   getword     splits a line into words, double-quoted phrases kept whole
//   GETNUM      reads every number of a line
//   getnum_std  reads values written with their deviations, 1.234(5)
//   setnum_std  writes a value and its deviation in that notation
//
// A word is a maximal run of characters without a blank (tabs and commas are
// not separators).  Texts are blank-padded fields (korv_text.h); out texts
// keep the length the caller gave them.  getword, GETNUM and getnum_std clear
// the module's error pair on entry; cutst and setnum_std never touch it.
//
// The readers never write past the arrays they are given: a line with more
// words or numbers than the arrays hold stops the reading with an error, the
// elements already filled being kept.
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace korv {

// line1 loses its first word (and is left-adjusted); line2 gets that word,
// cut to line2's length; nlong2 the whole word's length, nlong1 the
// significant length of what is left in line1.
void cutst(std::string& line1, int* nlong1 = nullptr, std::string* line2 = nullptr, int* nlong2 = nullptr);

// The words of line in dire(1..iwords), each cut or padded to its element's
// length.  A phrase in double quotes is one word (without the quotes).
// Errors: "Non balanced quotes!"; "Dimension of DIRE exceeded" (iwords is
// then dire.size() + 1).
void getword(std::string_view line, Array1<std::string>& dire, int& iwords);

// The numbers of line: vet(k) the value, ivet(k) its signed integer part,
// k = 1..iv.  Numeric words hold only 0-9, '.', '-' and E (any case).
// Errors: "The variable cannot be computed as a number in GETNUM",
// "Limits of digit variable exceeded in GETNUM", and
// "Dimension of VET/IVET exceeded in GETNUM" when the line holds more numbers
// than min(vet.size(), ivet.size()).
void GETNUM(std::string_view line, Array1<float>& vet, Array1<int>& ivet, int& iv);

// The values of line and their standard deviations (0 when none is written),
// ic of them.  The line is cut at its first "!" (else at its first "#").
// Errors: "Blank line", "Wrong format using Standard values", "Bad format",
// and "Dimension of VALUE/STD exceeded in getnum_std" when the line holds more
// values than min(value.size(), stdev.size()).
void getnum_std(std::string_view line, Array1<float>& value, Array1<float>& stdev, int& ic);

// line = value with its deviation in parentheses, 1.237(5), or value alone
// when the deviation is below 1.0e-7 in magnitude or is not finite.  Texts
// that do not begin with "-" get one leading blank.
void setnum_std(float value, float stdev, std::string& line);

}  // namespace korv
