/*
 * Builds output file names and right-justified number fields of fixed width. The name builder puts
 * its optional parts together as strings that stay empty when they do not apply, so both orders of
 * phase and pattern share one path. The two field writers append to a caller's string and add
 * exactly w characters, with asterisks for a value that does not fit, so the columns after it keep
 * their place.
 */
#include "refine_output_names.h"

#include <cmath>
#include <cstdio>

#include "korv_text.h"

namespace refine {

std::string Output_File_Name(std::string_view stem, int pattern, int phase, std::string_view ext, int npatt,
                             Phase_Place place) {
  std::string name(korv::trimmed(stem));
  const std::string ph = phase >= 1 ? std::to_string(phase) : std::string();
  const std::string sfx = (npatt > 1 && pattern >= 1) ? "_" + std::to_string(pattern) : std::string();
  if (place == Phase_Place::Before_Suffix) {
    name += ph;
    name += sfx;
  } else {
    name += sfx;
    name += ph;
  }
  name += ext;
  return name;
}

long long Nearest_Int(double v) {
  // Casting an infinity or NaN to an integer is undefined in C++, so these give 0.
  if (!std::isfinite(v)) return 0;
  return static_cast<long long>(std::round(v));
}

void Append_I(std::string& out, long long v, int w) {
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%lld", v);
  if (n > w) {
    out.append(static_cast<size_t>(w), '*');
    return;
  }
  out.append(static_cast<size_t>(w - n), ' ');
  out.append(buf, static_cast<size_t>(n));
}

void Append_F(std::string& out, double v, int w, int d) {
  if (!std::isfinite(v)) {
    out.append(static_cast<size_t>(w), '*');
    return;
  }
  // d indexes this table, so it must lie between 0 and 9.
  static constexpr double pow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  // The sign comes from v before rounding: -0.00004 with d = 4 gives "-0.0000", while a negative
  // zero prints without a sign.
  const bool neg = std::signbit(v) && v != 0.0;
  // The product is exact for a float value and d <= 8, so the rounding is
  // that of the exact binary value.
  const double scaled = std::round(std::fabs(v) * pow10[d]);
  // Keeps the cast below within the range of unsigned long long.
  if (scaled >= 9.0e18) {
    out.append(static_cast<size_t>(w), '*');
    return;
  }
  const auto units = static_cast<unsigned long long>(scaled);
  const unsigned long long ip = units / static_cast<unsigned long long>(pow10[d]);
  // The fraction is zero-padded to d digits: 1.05 with d = 2 has units 105, ip 1 and fp 5, printed
  // as "1.05".
  const unsigned long long fp = units % static_cast<unsigned long long>(pow10[d]);
  char digits[48];
  int n;
  if (d > 0)
    n = std::snprintf(digits, sizeof digits, "%s%llu.%0*llu", neg ? "-" : "", ip, d, fp);
  else
    n = std::snprintf(digits, sizeof digits, "%s%llu.", neg ? "-" : "", ip);
  int start = 0;
  // A leading zero is dropped when it does not fit (F5.4 of 0.5 is ".5000").
  if (n > w && ip == 0) {
    if (neg) {
      // The minus overwrites the zero, and the text then starts one character later: "-0.5000"
      // becomes "-.5000".
      digits[1] = '-';
      start = 1;
    } else {
      start = 1;
    }
  }
  const int len = n - start;
  if (len > w) {
    out.append(static_cast<size_t>(w), '*');
    return;
  }
  out.append(static_cast<size_t>(w - len), ' ');
  out.append(digits + start, static_cast<size_t>(len));
}

}  // namespace refine
