/*
 * Turns the text of numeric data files into numbers, with helpers for the patterns that hold them.
 * Line_Source feeds lines from an open unit to two styles of reader: free-format ones split a line
 * at separators, fixed-column ones cut it by position. Both end in parse_real and parse_int, which
 * accept a word only if the whole of it is a number. Failure is reported by return value;
 * allocate_points also sets the module's error pair. Lines, columns and points count from 1, while
 * the plain output arrays count from 0.
 */
#include "korv_diffraction_patterns_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "korv_file_names.h"
#include "korv_io_units.h"
#include "korv_os.h"

namespace korv::diffpatt {

// A pushed-back line is served from previous without touching the unit. A failed read leaves
// previous as it was, so back() after the end of the file still gives the last line that was read.
int Line_Source::next(std::string& line) {
  if (pushed) {
    pushed = false;
    line = previous;
    return io::io_ok;
  }
  const int ios = io::read_line(unit, line);
  if (ios != io::io_ok) return ios;
  // The cut comes before the copy into previous, so a replayed line has the same length as at its
  // first reading.
  if (length > 0 && static_cast<int>(line.size()) > length) line.resize(static_cast<size_t>(length));
  previous = line;
  have_previous = true;
  return io::io_ok;
}

// One step only: a second call before next() changes nothing, and before the first successful read
// there is no line to repeat.
void Line_Source::back() {
  if (have_previous) pushed = true;
}

// Carriage returns and null characters count as separators, so a CR LF line end does not stick to
// the last item.
static bool is_sep(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\0'; }

// Rewrites the word into a buffer that std::from_chars understands: it takes no leading + and
// knows only E as exponent mark, so "+1.5D3" is parsed as "1.5E3". v is set only on success.
bool parse_real(std::string_view w, float& v) {
  if (w.empty()) return false;
  if (w.front() == '+') w.remove_prefix(1);
  // The limit of 64 characters keeps the copy inside buf.
  if (w.empty() || w.size() > 64) return false;
  // Letters other than an exponent mark are refused (no inf or nan words).
  char buf[72];
  size_t n = 0;
  bool digit = false;
  for (char c : w) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
      c = 'E';
    } else if (!(c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
      return false;
    }
    buf[n++] = c;
  }
  if (!digit) return false;
  double d = 0.0;
  const auto r = std::from_chars(buf, buf + n, d);
  // The end pointer must reach the end of the word: "10-5" passes the character test, but parsing
  // stops after 10 and the word is refused.
  if (r.ec != std::errc() || r.ptr != buf + n) return false;
  v = static_cast<float>(d);
  return true;
}

// v can change even when the result is false: "12.5" stores 12 and then fails on the rest.
bool parse_int(std::string_view w, int& v) {
  if (!w.empty() && w.front() == '+') w.remove_prefix(1);
  if (w.empty()) return false;
  const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
  return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

// The words are views into text, so text must outlive them. A run of separators counts as one:
// "1,,2" gives two items, not an empty one between them.
int free_items(std::string_view text, std::string_view* words, int n) {
  int k = 0;
  size_t i = 0;
  const size_t L = text.size();
  while (k < n) {
    while (i < L && is_sep(text[i])) ++i;
    if (i >= L) break;
    const size_t s = i;
    while (i < L && !is_sep(text[i])) ++i;
    words[k++] = text.substr(s, i - s);
  }
  return k;
}

// Stops at the first missing or bad item; the values before it are already in v.
bool read_reals(std::string_view text, float* v, int n) {
  size_t i = 0;
  const size_t L = text.size();
  for (int k = 0; k < n; ++k) {
    while (i < L && is_sep(text[i])) ++i;
    if (i >= L) return false;
    const size_t s = i;
    while (i < L && !is_sep(text[i])) ++i;
    if (!parse_real(text.substr(s, i - s), v[k])) return false;
  }
  return true;
}

bool read_ints(std::string_view text, int* v, int n) {
  size_t i = 0;
  const size_t L = text.size();
  for (int k = 0; k < n; ++k) {
    while (i < L && is_sep(text[i])) ++i;
    if (i >= L) return false;
    const size_t s = i;
    while (i < L && !is_sep(text[i])) ++i;
    if (!parse_int(text.substr(s, i - s), v[k])) return false;
  }
  return true;
}

// k runs on across lines, so blank lines are passed over and n = 0 reads no line at all.
int read_reals(Line_Source& src, float* v, int n) {
  int k = 0;
  std::string line;
  while (k < n) {
    const int ios = src.next(line);
    if (ios != io::io_ok) return ios == io::io_end ? io::io_end : ios;
    const std::string_view t(line);
    size_t i = 0;
    const size_t L = t.size();
    while (k < n) {
      while (i < L && is_sep(t[i])) ++i;
      if (i >= L) break;
      const size_t s = i;
      while (i < L && !is_sep(t[i])) ++i;
      if (!parse_real(t.substr(s, i - s), v[k])) return io::io_bad_value;
      ++k;
    }
  }
  return io::io_ok;
}

// The width is clipped at the line end: column 8, width 5 of a 10-character line gives the last 3
// characters. col must be at least 1.
static std::string_view field_of(std::string_view line, int col, int width) {
  const int L = static_cast<int>(line.size());
  if (col > L) return {};
  const int w = std::min(width, L - col + 1);
  return line.substr(static_cast<size_t>(col - 1), static_cast<size_t>(w));
}

// Blanks inside the field are dropped, not taken as its end: "1 2" reads as 12.
bool fixed_real(std::string_view line, int col, int width, int d, float& v) {
  const std::string_view f = field_of(line, col, width);
  char buf[64];
  size_t n = 0;
  bool point = false, expo = false;
  for (char c : f) {
    if (c == ' ' || c == '\r' || c == '\t') continue;
    if (n >= 60) return false;
    if (c == '.') point = true;
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
      expo = true;
      c = 'E';
    }
    buf[n++] = c;
  }
  if (n == 0) {
    v = 0.0f;
    return true;
  }
  float r = 0.0f;
  if (!parse_real(std::string_view(buf, n), r)) return false;
  // With d = 2, "300" becomes 3.00, while "4.5" and "3E2" keep their written value.
  if (!point && !expo && d > 0) r = static_cast<float>(r / std::pow(10.0, d));
  v = r;
  return true;
}

bool fixed_int(std::string_view line, int col, int width, int& v) {
  const std::string_view f = field_of(line, col, width);
  char buf[32];
  size_t n = 0;
  for (char c : f) {
    if (c == ' ' || c == '\r' || c == '\t') continue;
    if (n >= 30) return false;
    buf[n++] = c;
  }
  if (n == 0) {
    v = 0;
    return true;
  }
  return parse_int(std::string_view(buf, n), v);
}

// Each record restarts at column 1 and each field begins where the one before it ended. With
// widths 2 and 8, value 0 takes columns 1-2 and value 1 columns 3-10. fields must not be empty,
// since its size is the divisor of k.
bool read_records(Line_Source& src, const std::vector<Field>& fields, int per_record, float* out, long n,
                  bool& ended) {
  ended = false;
  std::string line;
  long k = 0;
  const long nf = static_cast<long>(fields.size());
  while (k < n) {
    // Any failed read counts as ended, not only the end of the file.
    if (src.next(line) != io::io_ok) {
      ended = true;
      return false;
    }
    int col = 1;
    for (int j = 0; j < per_record && k < n; ++j) {
      // The field is chosen by k, not j, so the cycle carries over to the next record if
      // per_record is not a multiple of the field count.
      const Field& f = fields[static_cast<size_t>(k % nf)];
      float v = 0.0f;
      if (f.integer) {
        int iv = 0;
        if (!fixed_int(line, col, f.width, iv)) return false;
        v = static_cast<float>(iv);
      } else if (!fixed_real(line, col, f.width, f.decimals, v)) {
        return false;
      }
      out[k++] = v;
      col += f.width;
    }
  }
  return true;
}

// The smaller of npts and the array size bounds the loop, so an npts larger than y does not read
// past it.
void set_extremes(Diffraction_Pattern& pat) {
  float lo = diffpatt_huge, hi = -diffpatt_huge;
  const int n = std::min(pat.npts, pat.y.size());
  for (int i = 1; i <= n; ++i) {
    lo = std::min(lo, pat.y(i));
    hi = std::max(hi, pat.y(i));
  }
  pat.y_min = lo;
  pat.y_max = hi;
}

// The cut-off is 2.0e9, a little inside the int range, so the cast cannot overflow. A value such
// as -1.5 also gives -1, the same as a refusal.
int checked_int(double v) {
  if (!std::isfinite(v) || v >= 2.0e9 || v <= -2.0e9) return -1;
  return static_cast<int>(v);
}

bool allocate_points(Diffraction_Pattern& pat, int extra_bytes) {
  // Bytes of one point: x, y, sigma, ycalc, background, status, contributions.
  const std::int64_t per_point = 5 * static_cast<std::int64_t>(sizeof(float)) + 2 * sizeof(int) + extra_bytes;
  const std::int64_t memory = os::physical_memory_bytes();
  // Dividing the memory avoids a product that could overflow: at 28 bytes a point, 2.8e9 bytes
  // admit 100 million points. A memory size of 0 or less skips the test.
  bool ok = pat.npts < 1 || memory <= 0 || pat.npts <= memory / per_point;
  if (ok) {
    try {
      Allocate_Diffraction_Pattern(pat);
      return !DiffPatt_Error_Flag;
    } catch (const std::bad_alloc&) {
      ok = false;
    } catch (const std::length_error&) {
      ok = false;
    }
  }
  // Kept for the message, because npts is set to 0 before the text is built.
  const int n = pat.npts;
  pat.x = pat.y = pat.sigma = pat.ycalc = pat.background = Array1<float>();
  pat.status = pat.contributions = Array1<int>();
  pat.has_y = pat.has_ycalc = pat.has_background = pat.has_sigma = false;
  pat.alloc_x = pat.alloc_y = pat.alloc_ycalc = pat.alloc_background = pat.alloc_sigma = pat.alloc_status = false;
  pat.npts = 0;
  set_diffpatt_error(" Error in Intensity file, " + std::to_string(n) +
                     " points cannot be allocated: not enough memory!");
  return false;
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// Removes spaces only; a leading tab stays, unlike in columns().
std::string_view left_trimmed(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// Tabs, and a carriage return at the end, go as well: columns 3 to 20 of "AB  12\r" give "12". A
// range that is empty after clipping gives an empty view.
std::string_view columns(std::string_view s, int i, int j) {
  const int L = static_cast<int>(s.size());
  i = std::max(i, 1);
  j = std::min(j, L);
  if (j < i) return {};
  std::string_view t = s.substr(static_cast<size_t>(i - 1), static_cast<size_t>(j - i + 1));
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
  return t;
}

std::string_view data_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < korv::file_part_start(name)) return {};
  return name.substr(dot);
}

// The result has 6 characters whatever the name: ".dat" gives ".DAT" and two blanks, ".profile"
// gives ".PROFI". Text compared with it must be padded the same way.
std::string extension_code(std::string_view name) {
  std::string e = upper(data_extension(name));
  while (!e.empty() && e.back() == ' ') e.pop_back();
  e.resize(6, ' ');
  return e;
}

}  // namespace korv::diffpatt
