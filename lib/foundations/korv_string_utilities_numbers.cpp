#include "korv_string_utilities.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "korv_io_format.h"
#include "korv_text.h"

namespace korv {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 10^m as a single-precision real (rounded once from double; overflows to infinity).
float power_of_ten(int m) {
  const double p = std::pow(10.0, static_cast<double>(m));
  return p > static_cast<double>(std::numeric_limits<float>::max()) ? std::numeric_limits<float>::infinity()
                                                                      : static_cast<float>(p);
}

// A double narrowed to float, out-of-range magnitudes going to infinity.
float to_float(double x) {
  const double big = static_cast<double>(std::numeric_limits<float>::max());
  if (x > big) return std::numeric_limits<float>::infinity();
  if (x < -big) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(x);
}

// Outcome of converting one word.
enum class WordRead { Number, BadCharacter, BadDigits };

// Converts one upper-case numeric word w (its significant characters).
// Positions below are 1-based (p the first point, k the first E).
WordRead read_numeric_word(std::string_view w, float& value, int& integer_part) {
  const int n = static_cast<int>(w.size());
  for (char c : w) {
    if (c != 'E' && !is_digit(c) && c != '.' && c != '-') return WordRead::BadCharacter;
  }
  const bool negative = n > 0 && w[0] == '-';
  const int j = negative ? 2 : 1;
  const int p = text_index(w, ".");
  const int k = text_index(w, "E");
  const int last = k > 0 ? k - 1 : n;

  // Mantissa: digit d at power M adds d * 10^M; M counts down from the power
  // of the first digit, points being skipped.
  int m = p > 0 ? p - j - 1 : last - j;
  float v = 0.0f;
  std::uint32_t whole = 0;  // digits before the point; wraps past 32 bits
  for (int pos = j; pos <= last; ++pos) {
    const char c = w[static_cast<size_t>(pos - 1)];
    if (c == '.') continue;
    if (c == '-') return WordRead::BadDigits;
    const int d = c - '0';
    if (d != 0) v += static_cast<float>(d) * power_of_ten(m);
    if (m >= 0) whole = whole * 10u + static_cast<std::uint32_t>(d);
    --m;
  }

  // Exponent: an optional "-", then digits only.
  int e = 0;
  if (k > 0) {
    int pos = k + 1;
    bool negative_exponent = false;
    if (pos <= n && w[static_cast<size_t>(pos - 1)] == '-') {
      negative_exponent = true;
      ++pos;
    }
    for (; pos <= n; ++pos) {
      const char c = w[static_cast<size_t>(pos - 1)];
      if (!is_digit(c)) return WordRead::BadDigits;
      if (e < 100000) e = 10 * e + (c - '0');  // far beyond the range of a real already
    }
    if (negative_exponent) e = -e;
  }

  const std::uint32_t signed_whole = negative ? 0u - whole : whole;
  integer_part = static_cast<int>(signed_whole);
  const float s = negative ? -1.0f : 1.0f;
  if (k > 0) {
    value = (v == 0.0f) ? s * 0.0f : to_float(static_cast<double>(s) * static_cast<double>(v) * std::pow(10.0, e));
  } else {
    value = s * v;
  }
  return WordRead::Number;
}

// Length of a single-precision real in the general form of a free-format
// write, without blanks: nine significant digits, fixed form for magnitudes
// in [0.1, 1.0e9) after rounding (0.500000000, 5.43100023, 100000000.),
// exponent form otherwise (1.00000005E-03).  Zero is written 0.00000000.
int list_form_length(float x) {
  if (std::isnan(x)) return 3;                 // NaN
  if (std::isinf(x)) return x > 0 ? 8 : 9;     // Infinity, -Infinity
  const int sign = std::signbit(x) ? 1 : 0;
  if (x == 0.0f) return sign + 10;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.8e", std::fabs(static_cast<double>(x)));
  const char* ep = std::strchr(buf, 'e');
  const int e = ep ? std::atoi(ep + 1) : 0;
  if (e == -1) return sign + 11;               // 0.ddddddddd
  if (e >= 0 && e < 9) return sign + 10;       // nine digits and the point
  return sign + 14;                            // d.ddddddddE+xx
}

// The edit forms Fw.d and Ew.d of the system's listings.
std::string fixed_form(float x, int w, int d) {
  return io::fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", x);
}

std::string exponent_form(float x, int w, int d) {
  return io::fmt("(e" + std::to_string(w) + "." + std::to_string(d) + ")", x);
}

std::string without_blanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// A deviation below 2 scaled by powers of ten into [2, 20): the number of
// decimals i and the scaled deviation rounded to an integer, halves away from
// zero.  The scaling works on the shortest decimal that reads back as s, so
// that a deviation read from "0.0002" scales to exactly 2 (repeated
// multiplication of the binary value by 10 would stop at 19.999998).
void scale_small_deviation(float s, int& i, long long& sd) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, s, std::chars_format::scientific);
  const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  const size_t epos = text.find('e');
  std::string digits;
  for (char c : text.substr(0, epos))
    if (is_digit(c)) digits += c;
  const int exponent = std::atoi(std::string(text.substr(epos + 1)).c_str());
  // s = d1.d2d3... * 10^exponent; a leading 1 keeps two digits before the point.
  const size_t whole_digits = digits[0] >= '2' ? 1 : 2;
  i = static_cast<int>(whole_digits) - 1 - exponent;
  while (digits.size() <= whole_digits) digits += '0';
  sd = std::atoll(digits.substr(0, whole_digits).c_str());
  if (digits[whole_digits] >= '5') ++sd;
}

}  // namespace

void cutst(std::string& line1, int* nlong1, std::string* line2, int* nlong2) {
  if (nlong1) *nlong1 = 0;
  if (nlong2) *nlong2 = 0;
  if (line2) std::fill(line2->begin(), line2->end(), ' ');

  line1 = adjustl(line1);
  if (len_trim(line1) == 0) return;

  const int len = static_cast<int>(line1.size());
  const int b = text_index(line1, " ");
  if (len == 1 || b == 0) {
    if (line2) set_text(*line2, line1);
    if (nlong2) *nlong2 = len_trim(line1);
    std::fill(line1.begin(), line1.end(), ' ');
  } else {
    if (line2) set_text(*line2, slice(line1, 1, b - 1));
    if (nlong2) *nlong2 = b - 1;
    set_text(line1, std::string(slice(line1, b, len)));
  }
  line1 = adjustl(line1);
  if (nlong1) *nlong1 = len_trim(line1);
}

void getword(std::string_view line, Array1<std::string>& dire, int& iwords) {
  init_err_string();
  iwords = 0;
  std::string copy(line);
  std::string word(line.size(), ' ');
  for (;;) {
    copy = adjustl(copy);
    int length = 0;
    if (!copy.empty() && copy[0] == '"') {
      const size_t close = copy.find('"', 1);
      if (close == std::string::npos) {
        set_string_error("Non balanced quotes!");
        return;
      }
      const std::string_view phrase = std::string_view(copy).substr(1, close - 1);
      length = len_trim(phrase);
      set_text(word, phrase);
      set_text(copy, std::string(std::string_view(copy).substr(close + 1)));
    } else {
      cutst(copy, nullptr, &word, &length);
    }
    if (length == 0) return;
    ++iwords;
    if (iwords > dire.size()) {
      set_string_error("Dimension of DIRE exceeded");
      return;
    }
    set_text(dire(dire.lbound() + iwords - 1), slice(word, 1, length));
  }
}

void GETNUM(std::string_view line, Array1<float>& vet, Array1<int>& ivet, int& iv) {
  init_err_string();
  vet.fill(0.0f);
  ivet.fill(0);
  iv = 0;
  const int capacity = std::min(vet.size(), ivet.size());

  std::string rest = u_case(line);
  std::string word(line.size(), ' ');
  int r = 0;
  int n = 0;
  do {
    cutst(rest, &r, &word, &n);
    if (n == 0) return;
    float value = 0.0f;
    int whole = 0;
    switch (read_numeric_word(slice(word, 1, n), value, whole)) {
      case WordRead::BadCharacter:
        set_string_error("The variable cannot be computed as a number in GETNUM");
        return;
      case WordRead::BadDigits:
        set_string_error("Limits of digit variable exceeded in GETNUM");
        return;
      case WordRead::Number:
        break;
    }
    if (iv >= capacity) {
      set_string_error("Dimension of VET/IVET exceeded in GETNUM");
      return;
    }
    ++iv;
    vet(vet.lbound() + iv - 1) = value;
    ivet(ivet.lbound() + iv - 1) = whole;
  } while (r >= 1);
}

void getnum_std(std::string_view line, Array1<float>& value, Array1<float>& stdev, int& ic) {
  value.fill(0.0f);
  stdev.fill(0.0f);
  ic = 0;
  init_err_string();
  if (len_trim(line) == 0) {
    set_string_error("Blank line");
    return;
  }
  std::string rest(line);
  int cut = text_index(rest, "!");
  if (cut == 0) cut = text_index(rest, "#");
  if (cut > 0) std::fill(rest.begin() + (cut - 1), rest.end(), ' ');

  const int capacity = std::min(value.size(), stdev.size());
  Array1<float> v1(1);
  Array1<int> i1(1);
  std::string word(line.size(), ' ');
  // Reads one value or deviation text: exactly one number without error.
  auto one_number = [&](std::string_view text, float& x) {
    int count = 0;
    GETNUM(text, v1, i1, count);
    if (String_Error_Flag || count != 1) return false;
    x = v1(1);
    return true;
  };
  auto store = [&](float x) {
    if (ic >= capacity) {
      set_string_error("Dimension of VALUE/STD exceeded in getnum_std");
      return false;
    }
    ++ic;
    value(value.lbound() + ic - 1) = x;
    return true;
  };

  for (;;) {
    int n = 0;
    cutst(rest, nullptr, &word, &n);
    if (n == 0) return;
    const std::string_view w = slice(word, 1, n);
    const int g = text_index(w, "(");
    const int h = text_index(w, ")");
    if (h < g || (g == 0 && h > 0)) {
      set_string_error("Wrong format using Standard values");
      return;
    }
    float x = 0.0f;
    if (g == 0) {
      if (!one_number(w, x)) {
        set_string_error("Bad format");
        return;
      }
      if (!store(x)) return;
      continue;
    }
    const std::string_view value_text = slice(w, 1, g - 1);
    const std::string_view deviation_text = slice(w, g + 1, h - 1);
    if (!one_number(value_text, x)) {
      set_string_error("Bad format");
      return;
    }
    if (!store(x)) return;
    float deviation = 0.0f;
    if (!one_number(deviation_text, deviation)) {
      set_string_error("Bad format");
      return;
    }
    // The deviation counts in units of the last decimal of the value.
    const int m = text_index(value_text, ".");
    const float scale = m > 0 ? power_of_ten(g - m - 1) : 1.0f;
    stdev(stdev.lbound() + ic - 1) = deviation / scale;
  }
}

void setnum_std(float value, float stdev, std::string& line) {
  const float s = std::fabs(stdev);
  std::string text;
  if (!(s >= 1.0e-7f) || std::isinf(s)) {
    // Value alone, in a field of width 8.
    if (std::isnan(value)) {
      text = "NaN";
    } else if (std::isinf(value)) {
      text = "INF";
    } else {
      float y = value + 0.001f;
      int f = 0;
      float limit = 9999999.0f;
      if (!(y > 0.0f)) {
        f = 1;
        y = std::fabs(y);
        limit = 999999.0f;
      }
      std::string field;
      if (y > limit) {
        field = exponent_form(value, 8, f == 0 ? 2 : 1);
      } else {
        int m = 2;
        do {
          y /= 10.0f;
          ++m;
        } while (y > 1.0f);
        field = fixed_form(value, 8, std::max(8 - f - m, 0));
      }
      text = std::string(trimmed(adjustl(field)));
    }
  } else {
    // Number of decimals i and the deviation in units of the last decimal.
    int i = 0;
    long long sd = 0;
    std::string digits;
    if (s < 2.0f) {
      scale_small_deviation(s, i, sd);
      digits = std::to_string(sd);
    } else {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.0f", std::round(static_cast<double>(s)));
      digits = buf;
    }
    const int w = std::max(i + 6, list_form_length(value));
    text = std::string(trimmed(adjustl(fixed_form(value, w, i))));
    if (i == 0 && !text.empty() && text.back() == '.') text.pop_back();
    text += '(';
    const int big_m = static_cast<int>(text.size());
    const int room = static_cast<int>(line.size()) - big_m - 1;
    if (static_cast<int>(digits.size()) <= room) {
      text += digits;
      text += ')';
    } else {
      text = text.substr(0, static_cast<size_t>(std::max(big_m - 2, 0))) + "(" +
             digits.substr(0, static_cast<size_t>(std::max(room, 0))) + ")";
    }
    text = without_blanks(text);
  }
  if (text.empty() || text[0] != '-') text.insert(text.begin(), ' ');
  set_text(line, text);
}

}  // namespace korv
