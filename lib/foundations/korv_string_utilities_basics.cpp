/*
 * Searches, cuts and rewrites text in which trailing blanks are generally ignored and positions
 * run from 1, with 0 for not found. Replacement uses the position search when the new text
 * contains the old. Both position searches set the module error pair and stop once the caller's
 * array is full. File names are cut at the last separator or dot, a free unit number is found by
 * probing, and a real goes into the first columns of a 40-column field.
 */
#include "korv_string_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace korv {

namespace {

constexpr int max_logunit = 499;
constexpr size_t piece_length = 1024;  // field of one piece in sstring_replace
constexpr int real_field_length = 40;

bool is_dir_separator(char c) { return c == '/' || c == '\\'; }

// 1-based position of the last directory separator of s, 0 when none.
int last_dir_separator(std::string_view s) {
  for (size_t i = s.size(); i > 0; --i)
    if (is_dir_separator(s[i - 1])) return static_cast<int>(i);
  return 0;
}

// Appends position p to pos(1..n); false when pos is full.
bool push_position(Array1<int>& pos, int& n, int p) {
  if (n >= pos.size()) return false;
  ++n;
  pos(n) = p;
  return true;
}

// y > 10^k - 1 decided exactly for a finite y >= 0.
bool exceeds_power_limit(float y, int k) {
  if (k < 0) return true;  // the power counts as 0: limit -1
  if (k <= 15) {
    std::int64_t p = 1;
    for (int i = 0; i < k; ++i) p *= 10;
    return static_cast<double>(y) > static_cast<double>(p - 1);  // exact in double
  }
  // Here 10^k - 1 > 2^24, so only integral floats can exceed it: y > 10^k - 1
  // exactly when y has more than k integer digits.
  char buf[64];
  // The largest finite float has 39 integer digits, so the buffer suffices. With no sign and no
  // fraction printed, n is the digit count.
  const int n = std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(y));
  return n > k;
}

std::string format_text(char letter, int w, int d) {
  return "(" + std::string(1, letter) + std::to_string(w) + "." + std::to_string(d) + ")";
}

}  // namespace

std::string u_case(std::string_view text) {
  std::string out(text);
  const int n = len_trim(out);
  for (int i = 0; i < n; ++i)
    if (out[static_cast<size_t>(i)] >= 'a' && out[static_cast<size_t>(i)] <= 'z') out[static_cast<size_t>(i)] -= 32;
  return out;
}

std::string l_case(std::string_view text) {
  std::string out(text);
  const int n = len_trim(out);
  for (int i = 0; i < n; ++i)
    if (out[static_cast<size_t>(i)] >= 'A' && out[static_cast<size_t>(i)] <= 'Z') out[static_cast<size_t>(i)] += 32;
  return out;
}

void ucase(std::string& text) { text = u_case(text); }

void lcase(std::string& text) { text = l_case(text); }

// The length asked for is the trimmed length of the input, not the count of characters kept: "a b
// c" passes "abc" with length 5.
std::string pack_string(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return fixed_text(out, static_cast<size_t>(len_trim(text)));
}

// Occurrences may share one character but no more: "aba" counts twice in "ababa", while "aaa"
// counts once in "aaaa".
int string_count(std::string_view string, std::string_view substr) {
  const std::string_view sub = trimmed(substr);
  const int lc = static_cast<int>(sub.size());
  if (lc == 0) return 0;
  std::string_view work = trimmed(string);
  int count = 0;
  for (;;) {
    const int i = text_index(work, sub);
    if (i == 0) return count;
    ++count;
    // Resume at the occurrence's last character (at the next one when lc = 1).
    const size_t from = static_cast<size_t>(lc == 1 ? i : i + lc - 2);
    work = work.substr(from);
  }
}

// Cuts at the last occurrence and drops all that follows it: "run.out.log" with ".out" keeps
// "run", in a field of the original trimmed length, 11. Without a match the trimmed input comes
// back.
std::string strip_string(std::string_view string, std::string_view to_strip) {
  const size_t n = static_cast<size_t>(len_trim(string));
  const std::string_view sub = trimmed(to_strip);
  if (sub.empty()) return std::string(trimmed(string));
  const int p = text_index(string, sub, true);
  if (p == 0) return std::string(trimmed(string));
  return fixed_text(slice(string, 1, p - 1), n);
}

// The scan advances one character at a time, so overlaps are all reported: "aaa" in "aaaa" gives 1
// and 2. A blank substr matches at every position up to the trimmed length. When pos is full, the
// positions already stored and their count remain valid.
void get_substring_positions(std::string_view string, std::string_view substr, Array1<int>& pos, int& nsubs) {
  nsubs = 0;
  const int n = len_trim(string);
  if (n == 0) return;
  const std::string_view sub = trimmed(substr);
  const size_t lc = sub.size();
  for (int i = 1; i <= n; ++i) {
    const size_t start = static_cast<size_t>(i - 1);
    if (start + lc > string.size()) break;
    if (string.substr(start, lc) != sub) continue;
    if (!push_position(pos, nsubs, i)) {
      set_string_error("Dimension of POS exceeded in get_substring_positions");
      return;
    }
  }
}

// Separators between double quotes are skipped: a,"b,c",d with a comma gives 2 and 8. An unclosed
// quote hides the rest of the line.
void get_separator_pos(std::string_view line, char car, Array1<int>& pos, int& ncar) {
  ncar = 0;
  const int n = len_trim(line);
  bool quoted = false;
  for (int i = 1; i <= n; ++i) {
    const char c = line[static_cast<size_t>(i - 1)];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted || c != car) continue;
    if (!push_position(pos, ncar, i)) {
      set_string_error("Dimension of POS exceeded in get_separator_pos");
      return;
    }
  }
}

void sstring_replace(std::string& string, std::string_view substr, std::string_view repstr, std::string& warning) {
  set_text(warning, "");
  if (len_trim(substr) == 0) return;  // a blank substr would be found for ever

  // Rescanning is possible only because repstr does not bring substr back by itself. Removing "ab"
  // from "aabb" leaves "ab" after one pass and nothing after the second.
  if (repstr.find(substr) == std::string_view::npos) {
    // Each pass scans from the start, so occurrences formed at a junction go too.
    const size_t ls = substr.size();
    for (;;) {
      const size_t t = string.find(substr);
      if (t == std::string::npos) return;
      std::string next = string.substr(0, t);
      next += repstr;
      next += trimmed(std::string_view(string).substr(t + ls));
      set_text(string, next);
    }
  }

  // repstr contains substr: find the occurrences once and rebuild.
  const std::string_view sub = trimmed(substr);
  const int lc = static_cast<int>(sub.size());
  // At most one occurrence starts at each character, so this size cannot overflow and the search
  // never sets the error pair here.
  Array1<int> pos(std::max(len_trim(string), 1));
  int k = 0;
  get_substring_positions(string, sub, pos, k);

  const std::string_view s(string);
  const int n = static_cast<int>(s.size());
  auto piece = [&](int from, int to) { return fixed_text(slice(s, from, to), piece_length); };
  for (int j = 1; j < k; ++j)
    if (pos(j + 1) - pos(j) > static_cast<int>(piece_length)) {
      set_text(warning, " => Warning! ... string too long to be fetch into the splitted_string");
      break;
    }

  // Each step is assigned to the field, so a cut made early stays made.
  std::string out(s.size(), ' ');
  const std::string_view rep = trimmed(repstr);
  int from = 1;
  for (int j = 1; j <= k; ++j) {
    // Replacing "a" by "aa" in "xay" builds "xaa" here and leaves from at 3; the tail "y" is added
    // after the loop.
    std::string next(trimmed(out));
    next += trimmed(piece(from, pos(j) - 1));
    next += rep;
    set_text(out, next);
    from = pos(j) + lc;
  }
  std::string next(trimmed(out));
  next += trimmed(piece(from, n));
  set_text(string, next);
}

bool equal_sets_text(const Array1<std::string>& text1, int count1, const Array1<std::string>& text2, int count2) {
  if (count1 != count2) return false;
  // The first element stands for the declared text length of its array, so even two empty sets
  // differ when these lengths differ.
  const size_t len1 = text1.empty() ? 0 : text1(1).size();
  const size_t len2 = text2.empty() ? 0 : text2(1).size();
  if (len1 != len2) return false;
  if (count1 <= 0) return true;
  if (count1 > text1.size() || count2 > text2.size()) return false;
  for (int i = 1; i <= count1; ++i) {
    bool found = false;
    for (int j = 1; j <= count2 && !found; ++j) found = text_equal(text2(j), text1(i));
    if (!found) return false;
  }
  return true;
}

void get_basename(std::string_view filename, std::string_view separator, std::string& basename) {
  const std::string_view sep = trimmed(separator);
  const int p = sep.empty() ? 0 : text_index(filename, sep, true);
  if (p == 0) {
    set_text(basename, filename);
    return;
  }
  set_text(basename, slice(filename, p + static_cast<int>(sep.size()), static_cast<int>(filename.size())));
}

// A name without a separator is returned whole, not as a blank directory.
void get_dirname(std::string_view filename, std::string& dirname) {
  const int p = last_dir_separator(filename);
  set_text(dirname, p == 0 ? filename : slice(filename, 1, p - 1));
}

void get_extension(std::string_view filename, std::string& extension, std::optional<bool> dotted) {
  const int p = text_index(filename, ".", true);
  // A dot before the last separator belongs to a directory: "run.d/input" has its dot at 4 and
  // separator at 6, so the extension is blank.
  if (p == 0 || p < last_dir_separator(filename)) {
    set_text(extension, "");
    return;
  }
  const int from = dotted.value_or(true) ? p : p + 1;
  set_text(extension, slice(filename, from, static_cast<int>(filename.size())));
}

// Nothing reserves the unit found, so connect it before asking for another. The result is -1 when
// all units up to the limit are connected.
void get_logunit(int& lun) {
  for (lun = 1; lun <= max_logunit; ++lun)
    if (!io::unit_connected(lun)) return;
  lun = -1;
}

std::string real_field_text(float value, int w) {
  std::string r(real_field_length, ' ');
  w = std::min(w, real_field_length);
  if (w < 1) return r;
  const size_t uw = static_cast<size_t>(w);

  // These values are right-aligned in the w columns, or shown as stars when three letters do not
  // fit. Both infinities give INF.
  if (std::isnan(value) || std::isinf(value)) {
    if (w < 3)
      r.replace(0, uw, uw, '*');
    else
      r.replace(uw - 3, 3, std::isnan(value) ? "NaN" : "INF");
    return r;
  }

  // The decision works on value + 0.001; the number written is value itself.
  float y = value + 0.001f;
  int g = w;
  if (!(y > 0.0f)) {
    g = w - 1;  // room for the sign
    y = std::abs(y);
  }

  std::string field;
  // One column is kept for the decimal point. With w = 8, a positive y above 9999999 takes the
  // format (e8.2).
  if (exceeds_power_limit(y, g - 1)) {
    field = io::fmt(format_text('e', w, g >= 6 ? g - 6 : 1), value);
  } else {
    // m ends as the integer digits plus 2, with at least one digit counted. For 123.456 and w =
    // 10, three divisions bring y below 1, m is 5 and the format is (f10.5). For 5000000 and w =
    // 8, g - m is -1, hence the floor at 0.
    int m = 2;
    do {
      y /= 10.0f;
      ++m;
    } while (y > 1.0f);
    field = io::fmt(format_text('f', w, std::max(g - m, 0)), value);
  }
  r.replace(0, std::min(field.size(), uw), field, 0, std::min(field.size(), uw));
  return r;
}

}  // namespace korv
