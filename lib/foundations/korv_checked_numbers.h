// Checked conversions of read numbers: a real to an int only when it is
// finite and in range, counts against what a table can hold, int sums and
// products without overflow, and the "(file NAME, line N)" tail that every
// refusal of a reader carries.  Readers and the index computations that
// take their values go through these instead of a bare cast.
#pragma once

#include <climits>
#include <string>
#include <string_view>

namespace korv {

// v truncated toward zero when it is finite and the result lies in lo..hi:
// true with out set; false (out untouched) for NaN, infinities and values
// outside.
bool Real_To_Int(double v, int& out, int lo = INT_MIN, int hi = INT_MAX);

// The same with v rounded to the nearest integer (halves away from zero).
bool Real_To_Nint(double v, int& out, int lo = INT_MIN, int hi = INT_MAX);

// v as a float when it is finite and |v| <= max_abs (a field's or a
// quantity's limit): true with out set; false (out untouched) otherwise.
bool Real_To_Float(double v, float& out, double max_abs);

// For sizing and indexing where a value out of range is no error: v
// truncated toward zero and clamped to lo..hi; if_nan for NaN.
int Clamped_Int(double v, int lo, int hi, int if_nan);

// True when 0 <= n <= limit.
bool Count_Fits(long long n, long long limit);

// a + b and a * b in int: false (out untouched) when the result overflows.
bool Add_Int(int a, int b, int& out);
bool Multiply_Int(int a, int b, int& out);

// text followed by " (file NAME, line N)"; " (file NAME)" when line < 1;
// text itself when name is blank.
std::string At_File_Line(std::string_view text, std::string_view name, int line = 0);

}  // namespace korv
