/*
 * Checks numbers before they reach the control file, and finds lines in its text that hold no
 * usable number. Range_Refusal tests one value and builds its message with Range_Words, so test
 * and wording follow the same bound flags. First_Unreadable_Line works on finished text instead,
 * carrying one flag from line to line to step over the command block.
 */
#include "quillbox_value_ranges.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "korv_text.h"

namespace quillbox {

namespace {

// Nine significant digits without trailing zeros: 1234567.5 stays whole, 50.0 becomes "50" and
// 1e15 becomes "1e+15".
std::string number(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

bool starts_with_word(const std::string& line, const char* word) {
  const std::string t(korv::trimmed(line));
  const std::string w(word);
  return t.size() >= w.size() && korv::text_equal(t.substr(0, w.size()), w);
}

}  // namespace

std::string Range_Words(const Value_Range& r) {
  const bool low = std::isfinite(r.low), high = std::isfinite(r.high);
  if (!low && !high) return "a finite number";
  if (!high) return std::string(r.low_allowed ? "at least " : "above ") + number(r.low);
  if (!low) return std::string(r.high_allowed ? "at most " : "below ") + number(r.high);
  // The short form is used only when both bounds are themselves allowed; otherwise each side gets
  // its own wording.
  if (r.low_allowed && r.high_allowed) return "from " + number(r.low) + " to " + number(r.high);
  return std::string(r.low_allowed ? "at least " : "above ") + number(r.low) + " and " +
         (r.high_allowed ? "at most " : "below ") + number(r.high);
}

std::string Range_Refusal(const std::string& field, double value, const Value_Range& r) {
  // NaN and infinity are handled before the comparisons: an infinite value would otherwise pass
  // against an infinite bound that is allowed.
  if (std::isnan(value)) return field + " is not a number.";
  if (std::isinf(value)) return field + " is not a finite number.";
  const bool above = r.low_allowed ? value >= r.low : value > r.low;
  const bool below = r.high_allowed ? value <= r.high : value < r.high;
  if (above && below) return "";
  return field + " = " + number(value) + ": it must be " + Range_Words(r) + ".";
}

size_t First_Unreadable_Line(const std::vector<std::string>& lines) {
  bool commands = false;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const size_t first = line.find_first_not_of(" \t");
    if (n == 0 || first == std::string::npos || line[first] == '!' || line[first] == '#') continue;
    if (starts_with_word(line, "COMMANDS")) commands = true;
    // The flag is set just above, so the COMMANDS line itself is skipped too, as is the END line
    // that clears it.
    if (commands) {
      if (starts_with_word(line, "END")) commands = false;
      continue;
    }
    // Searched in the whole line and not word by word, since a full field can run into its
    // neighbour, as in "0.50000**********".
    if (line.find("**") != std::string::npos) return n + 1;
    for (size_t i = line.find_first_not_of(' '); i != std::string::npos; i = line.find_first_not_of(' ', i)) {
      const size_t e = std::min(line.find(' ', i), line.size());
      std::string w = line.substr(i, e - i);
      // One sign is dropped so that "-Infinity" matches; the comparison takes the whole word, so a
      // label such as "Infant" passes.
      if (!w.empty() && (w[0] == '-' || w[0] == '+')) w.erase(0, 1);
      for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (w == "nan" || w == "inf" || w == "infinity") return n + 1;
      i = e;
    }
  }
  return 0;
}

}  // namespace quillbox
