/*
 * Parses and formats short texts: data lines, numbers with a standard deviation, colours, paths
 * and Windows-1252 or UTF-8 strings. It also adjusts axis ranges and reports file errors. The
 * functions keep no state between calls; results go to the return value, the caller's references,
 * the stream position or p.state.command. nombre_de_colonnes and gestion_des_erreurs leave their
 * verdict in command.read_ok and show messages through Report_Sinks. For numbers, determ_format
 * finds the decimals that format_ecriture and transf_variable_text_formate then work with.
 */
#include "curvidex_macros.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "korv_io_format.h"

namespace curvidex_classic {

namespace {

// Length without trailing blanks, 0 for a blank text. Tabs count as text here, as they do in
// left_adjusted.
size_t trimmed_length(std::string_view s) {
  const size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? 0 : e + 1;
}

std::string left_adjusted(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

bool read_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // Lines ending in CR LF would otherwise keep the CR, which is not a blank and would survive
  // trimming.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool is_separator(char c) { return c == ' ' || c == ','; }

// The free-format text items of a line, in order: blanks or a comma
// separate them, a double-quoted text is one item without its quotes, and an
// unquoted slash ends the reading.
std::vector<std::string> text_items(std::string_view line) {
  std::vector<std::string> items;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    while (i < n && line[i] == ' ') ++i;
    if (i >= n || line[i] == '/') break;
    std::string item;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      const size_t e = close == std::string_view::npos ? n : close;
      item = std::string(line.substr(i + 1, e - i - 1));
      i = e == n ? n : e + 1;
    } else if (line[i] != ',') {
      while (i < n && !is_separator(line[i]) && line[i] != '/') item += line[i++];
    }
    // One comma at most is consumed after an item, so a second one yields an empty item: "1,,2"
    // gives "1", "" and "2", while "1," gives just "1".
    items.push_back(std::move(item));
    if (i < n && line[i] == '/') break;
    while (i < n && line[i] == ' ') ++i;
    if (i < n && line[i] == ',') ++i;
  }
  return items;
}

// The result is a view into text, so the caller's string must outlive it and stay unchanged. It is
// empty when the first non-blank character is a comma.
std::string_view first_item(std::string_view text) {
  const size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = b;
  while (e < text.size() && !is_separator(text[e])) ++e;
  return text.substr(b, e - b);
}

}  // namespace

int nombre_de_colonnes(curvidex_params& p, std::string_view line, const Report_Sinks& out) {
  Command_State& c = p.state.command;
  int count = 1;
  const std::string w = left_adjusted(line);
  const size_t len = trimmed_length(w);
  if (len == 0) {
    c.read_ok = false;
    return count;
  }
  // len is at least 1 here, so len - 1 cannot wrap. Counting starts after the last quote with
  // count already 1 for the quoted part: "a b" in quotes followed by 1.5 2.5 gives 3.
  const size_t quote = w.rfind('"', len - 1);
  const size_t start = quote == std::string::npos ? 0 : quote + 1;
  // Only blanks separate columns (not commas, not tabulations).
  for (size_t i = start; i < len; ++i)
    if (w[i] != ' ' && i > 0 && w[i - 1] == ' ') ++count;

  if (p.state.kind.single_scan_read || p.state.kind.xrdml_data) {
    c.read_ok = true;
    return count;
  }
  // The item check works on an altered copy, after counting. Turning commas into underscores keeps
  // "-NaN,3" one item, "-NaN_3", which does not match; turning apostrophes into blanks exposes a
  // -NaN written between them.
  std::string copy(line);
  replace_car(copy, ",", "_");
  replace_car(copy, "'", " ");
  const std::vector<std::string> items = text_items(copy);
  // Both bounds are needed: a slash can leave fewer items than columns, and quoted texts can make
  // the two counts differ.
  for (int k = 1; k <= count && k <= static_cast<int>(items.size()); ++k) {
    if (items[k - 1] == "-NaN") {
      char num[16];
      std::snprintf(num, sizeof num, "%2d", k);
      c.message_text = std::string(" ==> Error reading: string ") + num + " is -NaN !!";
      // Either sink may be left unset, and calling an empty std::function throws.
      if (out.box) out.box("Curvidex WARNING:", c.message_text);
      c.read_ok = false;
      return count;
    }
  }
  c.read_ok = true;
  return count;
}

void remove_character_left(char c, std::string& text) {
  // A text that does not begin with c stays as it is, leading blanks and all.
  while (!text.empty() && text[0] == c) text = left_adjusted(std::string_view(text).substr(1));
}

bool get_texte(std::istream& in, std::string& text) {
  std::string line;
  while (read_line(in, line)) {
    text = left_adjusted(line);
    if (text.empty() || text[0] != '!') return true;
  }
  text.clear();
  return false;
}

// Gives the shortest text that reads back as the same float. to_chars writes no terminating zero,
// so r.ptr marks the end.
std::string chaine_caractere(float value) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// Counts the decimals worth showing, at most n, by scaling the fraction to an n-digit integer and
// dropping its trailing zeros. With n = 8, 12.25 gives k = 25000000, six zeros, hence 2 decimals.
int determ_format(float value, int largest) {
  const int n = std::clamp(largest, 1, 8);
  // The decimals are read off the single-precision fraction itself, so a
  // value held inexactly (1.5406 is 1.54059994...) shows the eight decimals
  // of its binary fraction.
  const float a = std::fabs(value);
  if (!std::isfinite(a)) return 0;
  const float f = a - std::trunc(a);
  // The product is rounded back to single precision before it becomes an integer. Above 2^24
  // floats are at least 2 apart, so this can change the last digit and with it the number of
  // trailing zeros.
  const float scaled = static_cast<float>(static_cast<double>(f) * std::pow(10.0, n));
  const long long k = std::llround(scaled);
  // Covers whole numbers and fractions too small for n digits, such as 0.004 on 2. It must precede
  // the zero-counting loop, which would never end on k = 0.
  if (k == 0) return 0;
  // A fraction that rounds up to 1 (k = 10^n) does not fit n digits: no
  // zero is counted, n decimals.
  if (static_cast<double>(k) >= std::pow(10.0, n)) return n;
  int zeros = 0;
  for (long long m = k; m % 10 == 0; m /= 10) ++zeros;
  return n - zeros;
}

namespace {

std::string integer_text(float value) {
  const double t = std::trunc(static_cast<double>(value));
  // The magnitude is tested before the cast because converting a double outside the range of long
  // long is undefined.
  const long long v = std::fabs(t) < 9.0e15 ? static_cast<long long>(t) : (t < 0 ? -999999999999999LL : 999999999999999LL);
  return std::to_string(v);
}

// The callers ask for 9 decimals at most, so the longest float takes 50 characters: a sign, 39
// digits, the point and 9 decimals.
std::string fixed_text(float value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
  return buf;
}

}  // namespace

// Builds a Fortran-style descriptor whose width is the length of the text actually produced, sign
// and point included: -12.25 with 2 decimals is 6 characters long, giving (F6.2).
std::string format_ecriture(float value, int decimals) {
  if (decimals <= 0) return "(I" + std::to_string(integer_text(value).size()) + ")";
  const int d = std::min(decimals, 9);
  return "(F" + std::to_string(fixed_text(value, d).size()) + "." + std::to_string(d) + ")";
}

std::string transf_variable_text_formate(float value) {
  const int d = determ_format(value);
  return d == 0 ? integer_text(value) : fixed_text(value, d);
}

namespace {

// First replaces a range lying wholly outside the data, then widens one that is too narrow. The
// order matters because the data extent may itself have no width. A range that overlaps the data
// is not clipped to it.
void keep_on_data(float& lo, float& hi, float data_lo, float data_hi) {
  if ((lo < data_lo && hi < data_lo) || (lo > data_hi && hi > data_hi)) {
    lo = data_lo;
    hi = data_hi;
  }
  if (std::fabs(hi - lo) < 0.0001f) {
    // Near zero a percentage would add almost nothing, so a fixed unit is used on each side.
    if (lo > -0.0001f && lo < 0.0001f && hi > -0.0001f && hi < 0.0001f) {
      lo -= 1.0f;
      hi += 1.0f;
    } else {
      const float a = 0.95f * lo, b = 1.05f * hi;
      if (a < b) {
        lo = a;
        hi = b;
      } else {  // below zero the same factors would turn the range over
        lo = 1.05f * lo;
        hi = 0.95f * hi;
      }
    }
  }
}

}  // namespace

void test_min_max(const curvidex_params& p, float& xmin, float& xmax, float& ymin, float& ymax) {
  const View_State& v = p.state.view;
  keep_on_data(xmin, xmax, v.data_x_min, v.data_x_max);
  keep_on_data(ymin, ymax, v.data_y_min, v.data_y_max);
}

// Splits at the last slash of either kind. The directory keeps that separator, so directory + name
// restores the path apart from trailing blanks. path must not be a view of directory, which is
// overwritten before the name is read.
void get_name_directory(std::string_view path, std::string& name, std::string& directory) {
  const size_t i = path.find_last_of("/\\");
  const std::string_view t = path.substr(0, trimmed_length(path));
  if (i == std::string_view::npos) {
    directory.clear();
    name = std::string(t);
    return;
  }
  directory = std::string(path.substr(0, i + 1));
  name = i + 1 < t.size() ? std::string(t.substr(i + 1)) : std::string();
}

// key is a copy because it is lower-cased here, and k views that copy. Trailing blanks of the key
// are ignored, leading ones are not; a blank key matches the first line read.
bool recherche(std::istream& in, std::string key, std::string& line) {
  lower_case(key);
  const std::string_view k = std::string_view(key).substr(0, trimmed_length(key));
  std::string raw;
  while (read_line(in, raw)) {
    line = left_adjusted(raw);
    lower_case(line);
    if (line.find(k) == std::string::npos) continue;
    // The stream now stands just after the matching line, so get_texte can read what follows the
    // key.
    return !(line[0] == '!' || line[0] == '#');
  }
  return false;
}

// Finds the first point, counted from 1, whose X is strictly greater than x. index is left
// untouched when no pattern is valid or no point lies beyond x, so the caller should preset it.
void determine_indice(const curvidex_params& p, float x, int& index) {
  const int sel = current_pattern(p);
  const Pattern_Store_Type& s = p.store;
  if (sel < 1 || sel > s.nombre_de_points.size()) return;
  // The stored count is capped by the number of rows so that the scan stays inside X.
  const int n = std::min(s.nombre_de_points(sel), s.X.rows());
  for (int i = 1; i <= n; ++i) {
    if (s.X(i, sel) > x) {
      index = i;
      return;
    }
  }
}

// Changes ASCII letters alone, independent of the locale, so the high bytes of Windows-1252 texts
// are left as they are.
void lower_case(std::string& text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
}

void upper_case(std::string& text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
}

void without_car(std::string& text, char c) { std::erase(text, c); }

// Trailing blanks of the pattern are dropped, and an empty or blank pattern stands for one blank.
// The search resumes where it erased, so a match formed by joining the two sides is kept: "aabb"
// without "ab" gives "ab".
std::string remove_car(std::string_view text, std::string_view pattern) {
  std::string pat(pattern.substr(0, trimmed_length(pattern)));
  if (pat.empty()) pat = " ";
  std::string out(text);
  for (size_t i = out.find(pat); i != std::string::npos; i = out.find(pat, i)) out.erase(i, pat.size());
  return out;
}

void replace_car(std::string& text, std::string_view old_text, std::string_view new_text) {
  // An empty text is found at every position, so the loop below would never end.
  if (old_text.empty()) return;
  for (size_t i = text.find(old_text); i != std::string::npos; i = text.find(old_text, i + new_text.size()))
    text.replace(i, old_text.size(), new_text);
}

void wait(float seconds) {
  // Blocks the calling thread; zero and negative times return at once.
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<float>(seconds));
}

void test_extension(std::string& file_name, std::string_view extension) {
  // A dot anywhere, a folder's included, leaves the name as typed.
  if (file_name.find('.') != std::string::npos) return;
  // No dot is inserted, so the extension must bring its own.
  file_name = file_name.substr(0, trimmed_length(file_name)) + std::string(extension.substr(0, trimmed_length(extension)));
}

bool test_alpha_character(std::string_view text) {
  return !text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

bool decode_rgb_color(std::string_view text, int& colour) {
  const size_t open = text.find('(');
  const size_t c1 = text.find(',');
  const size_t c2 = text.rfind(',');
  const size_t close = text.find(')');
  if (open == std::string_view::npos || c1 == std::string_view::npos || close == std::string_view::npos) return false;
  // Requires two different commas inside the parentheses, and also keeps the substr lengths below
  // from wrapping. A lone comma fails because c1 equals c2.
  if (!(open < c1 && c1 < c2 && c2 < close)) return false;
  int rgb[3] = {0, 0, 0};
  const std::string_view parts[3] = {text.substr(open + 1, c1 - open - 1), text.substr(c1 + 1, c2 - c1 - 1),
                                     text.substr(c2 + 1, close - c2 - 1)};
  for (int k = 0; k < 3; ++k)
    if (parts[k].find_first_not_of(' ') == std::string_view::npos || korv::io::read_list_int(parts[k], rgb[k]) != 0)
      return false;
  // Red is the lowest byte and blue the highest: RGB(0,128,255) becomes 32768 + 16711680 =
  // 16744448. colour is written after all three parts have been read, so a failure leaves it
  // unchanged.
  colour = rgb[0] + 256 * rgb[1] + 65536 * rgb[2];
  return true;
}

// Undoes the packing of decode_rgb_color by peeling off blue, then green: 16744448 gives 255, the
// remaining 32768 gives 128, and red is 0. The padded text can be decoded again.
std::string get_rgb_color(int colour) {
  const int blue = colour / 65536;
  const int green = (colour - 65536 * blue) / 256;
  const int red = colour - 65536 * blue - 256 * green;
  char buf[48];
  std::snprintf(buf, sizeof buf, "RGB(%3d,%3d,%3d)", red, green, blue);
  return buf;
}

char verif_logical_item(bool flag) { return flag ? 'T' : 'F'; }

void gestion_des_erreurs(curvidex_params& p, std::string_view file_name, const Report_Sinks& out,
                         std::string_view message) {
  Command_State& c = p.state.command;
  // Only a positive status is an error; negative means end of file, as with Fortran's IOSTAT. The
  // caller must set io_status before calling.
  if (c.io_status <= 0) {
    c.read_ok = true;
    return;
  }
  c.read_ok = false;
  const std::string file(file_name.substr(0, trimmed_length(file_name)));
  const std::string msg(message.substr(0, trimmed_length(message)));
  if (!msg.empty()) {
    if (out.box) out.box("Curvidex message: ERROR in file " + file, msg);
    c.log_line = " => ERROR in file " + file + " : " + msg;
  } else {
    if (out.box) out.box("Curvidex message:" + file, "! Problem !");
    c.log_line = " => ! Problem !";
  }
  // log_line has been stored by now even if the log is off or has no sink.
  if (p.state.dirs.log_enabled && out.log) {
    out.log(c.log_line);
    out.log(" ");
  }
}

// Reads "value(esd)", where the esd counts units of the value's last decimal: 5.4309(2) has 4
// decimals, so esd is 2 x 10^-4 = 0.0002. The caller's text comes back left-adjusted.
bool get_value_esd(std::string& text, float& value, float& esd) {
  text = left_adjusted(text);
  esd = 0.0f;
  const size_t open = text.find('(');
  double v = 0.0;
  if (open == std::string::npos) {
    if (korv::io::read_list_real(first_item(text), v) != 0) return false;
    value = static_cast<float>(v);
    return true;
  }
  size_t close = text.find(')');
  // Without a usable closing parenthesis the esd runs to the end of the text, so "2.5(4" still
  // gives 0.4.
  if (close == std::string::npos || close < open) close = trimmed_length(text);
  const std::string_view value_text = first_item(std::string_view(text).substr(0, open));
  const std::string_view esd_text = first_item(std::string_view(text).substr(open + 1, close - open - 1));
  if (value_text.empty() || korv::io::read_list_real(value_text, v) != 0) return false;
  // value is stored before the esd is read, so an unreadable esd returns false with value already
  // changed and esd 0.
  value = static_cast<float>(v);
  const size_t point = value_text.find('.');
  const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(value_text.size() - point - 1);
  if (esd_text.empty()) return true;
  double e = 0.0;
  if (korv::io::read_list_real(esd_text, e) != 0) return false;
  esd = static_cast<float>(e * std::pow(10.0, -decimals));
  return true;
}

namespace {

// Unicode of the bytes 0x80..0x9F of Windows-1252 (0: not assigned).
constexpr unsigned cp1252_high[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                      0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// The length of the UTF-8 sequence at t[i], 0 when none starts there.
size_t utf8_length(std::string_view t, size_t i) {
  const unsigned char c = static_cast<unsigned char>(t[i]);
  // The leading bits give the length: 110 for 2 bytes, 1110 for 3, 11110 for 4. A continuation
  // byte such as 0xB0 fits none of them and gives 0.
  const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  // A sequence cut off by the end of the text is refused before the loop reads its bytes.
  if (n == 0 || i + n > t.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

// Writes three bytes at most, so u must be below 0x10000, which the code page table respects.
// U+2030 becomes E2 80 B0.
void append_utf8(std::string& out, unsigned u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace

// Decides for the whole text: one byte that does not fit UTF-8 makes every byte be read as
// Windows-1252. Plain ASCII passes the check and is returned unchanged.
std::string utf8_text(std::string_view text) {
  bool utf8 = true;
  for (size_t i = 0; i < text.size() && utf8;) {
    const size_t n = utf8_length(text, i);
    utf8 = n != 0;
    i += n;
  }
  if (utf8) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Bytes from 0xA0 up have the same number in Unicode, so only 0x80..0x9F need the table. Its
    // unassigned entries are 0 and become "?" below.
    const unsigned u = c >= 0x80 && c < 0xA0 ? cp1252_high[c - 0x80] : c;
    append_utf8(out, u == 0 ? '?' : u);
  }
  return out;
}

// Unlike utf8_text, this decides character by character, so a text mixing UTF-8 sequences and
// single code page bytes is converted piece by piece.
std::string cp1252_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = utf8_length(text, i);
    if (n <= 1) {  // ASCII, or a byte of the code page already
      out += text[i++];
      continue;
    }
    // The mask strips the length bits from the first byte: 0x1F for 2 bytes, 0x0F for 3, 0x07 for
    // 4. For C3 85 this leaves 3, and 3 x 64 + 5 = 0xC5.
    unsigned u = static_cast<unsigned char>(text[i]) & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) u = u << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += n;
    char c = '?';
    if (u >= 0xA0 && u <= 0xFF) {
      c = static_cast<char>(u);
    } else {
      // Searches the table backwards, from character to byte: U+2030 is entry 9, hence byte 0x89.
      // With no match c stays "?".
      for (unsigned b = 0; b < 32; ++b)
        if (cp1252_high[b] == u) c = static_cast<char>(0x80 + b);
    }
    out += c;
  }
  return out;
}

}  // namespace curvidex_classic
