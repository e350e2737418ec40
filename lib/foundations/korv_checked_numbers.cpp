// Checked conversions of read numbers.
#include "korv_checked_numbers.h"

#include <cfloat>
#include <cmath>

namespace korv {

namespace {

// The int range as doubles: every int is exact in a double, so the tests
// below are exact.
bool in_int_range(double t, int lo, int hi) { return t >= static_cast<double>(lo) && t <= static_cast<double>(hi); }

}  // namespace

// Truncation comes before the range test, so 2147483647.9 becomes 2147483647 and passes, while
// 2147483648.0 is refused; the cast then sees only values an int holds.
bool Real_To_Int(double v, int& out, int lo, int hi) {
  if (!std::isfinite(v)) return false;
  const double t = std::trunc(v);
  if (!in_int_range(t, lo, hi)) return false;
  out = static_cast<int>(t);
  return true;
}

bool Real_To_Float(double v, float& out, double max_abs) {
  // The negated comparison also refuses a NaN limit. The FLT_MAX test still matters when max_abs
  // is infinite: 1.0e39 would pass the limit, but no finite float holds it.
  if (!std::isfinite(v) || !(std::fabs(v) <= max_abs) || std::fabs(v) > FLT_MAX) return false;
  out = static_cast<float>(v);
  return true;
}

bool Real_To_Nint(double v, int& out, int lo, int hi) {
  if (!std::isfinite(v)) return false;
  const double t = std::round(v);
  if (!in_int_range(t, lo, hi)) return false;
  out = static_cast<int>(t);
  return true;
}

int Clamped_Int(double v, int lo, int hi, int if_nan) {
  if (std::isnan(v)) return if_nan;
  const double t = std::trunc(v);
  // Both bounds are settled before the cast, infinities included, so the cast only meets values
  // strictly between lo and hi.
  if (t <= static_cast<double>(lo)) return lo;
  if (t >= static_cast<double>(hi)) return hi;
  return static_cast<int>(t);
}

bool Count_Fits(long long n, long long limit) { return n >= 0 && n <= limit; }

bool Add_Int(int a, int b, int& out) {
  int r = 0;
  // The builtin stores the wrapped sum even on overflow, hence the local r that keeps out
  // untouched.
  if (__builtin_add_overflow(a, b, &r)) return false;
  out = r;
  return true;
}

bool Multiply_Int(int a, int b, int& out) {
  int r = 0;
  if (__builtin_mul_overflow(a, b, &r)) return false;
  out = r;
  return true;
}

std::string At_File_Line(std::string_view text, std::string_view name, int line) {
  const size_t a = name.find_first_not_of(' ');
  if (a == std::string_view::npos) return std::string(text);
  // A non-blank exists here, so the last-character search succeeds: "  job.dat  " gives a = 2,
  // last 8, length 7.
  const std::string_view n = name.substr(a, name.find_last_not_of(' ') - a + 1);
  std::string r(text);
  r += " (file ";
  r += n;
  if (line >= 1) r += ", line " + std::to_string(line);
  r += ')';
  return r;
}

}  // namespace korv
