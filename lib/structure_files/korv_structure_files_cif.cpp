#include "korv_structure_files_cif.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <forward_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "korv_crystallographic_symmetry_identify.h"
#include "korv_error_pair.h"
#include "korv_string_utilities.h"
#include "korv_structure_files_lines.h"
#include "korv_symmetry_tables.h"
#include "korv_structure_files_internal.h"
#include "korv_text.h"

namespace korv {
using structure_files_detail::at_line;
using structure_files_detail::cell_refused;
namespace {

// 8 pi^2: B = 8 pi^2 U (International Tables Vol. C, 8.2.1).
constexpr float eight_pi2 = 78.95683f;

// A token is a view of its line, or of the text kept for a text field.
struct Token {
  std::string_view text;
  bool quoted = false;  // a string or a text field: never a data name
  char quote = 0;       // ' or " for a string, ; for a text field
  int line = 0;         // line on which the token begins
  size_t col = 0;       // its first character (0-based), quotes included
};

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }

// CIF 1.1 tokens of lines n1..n2, one at a time; the joined lines of text
// fields are kept in texts (whose elements never move).
class Tokenizer {
 public:
  Tokenizer(const Array1<std::string>& lines, int n1, int n2, std::forward_list<std::string>& texts)
      : lines_(lines), texts_(texts), i_(n1), n2_(n2) {}
  // The next token into t; false at the end of the range.
  bool next(Token& t);

 private:
  const Array1<std::string>& lines_;
  std::forward_list<std::string>& texts_;
  int i_;
  int n2_;
  size_t p_ = 0;                             // position in line i_
  size_t end_ = std::string::npos;           // its length without trailing blanks, once known
};

bool Tokenizer::next(Token& t) {
  while (i_ <= n2_) {
    const std::string& raw = lines_(i_);
    if (p_ == 0 && !raw.empty() && raw[0] == ';') {
      // Text field: up to the next line that begins with ";".
      std::string text(trimmed(std::string_view(raw).substr(1)));
      int j = i_ + 1;
      for (; j <= n2_; ++j) {
        if (!lines_(j).empty() && lines_(j)[0] == ';') break;
        if (!text.empty()) text += '\n';
        text += trimmed(lines_(j));
      }
      t = Token{texts_.emplace_front(std::move(text)), true, ';', i_, 0};
      i_ = j + 1;
      end_ = std::string::npos;
      return true;
    }
    // Trailing blanks end a line as its end does (lines are blank-padded).
    if (end_ == std::string::npos) end_ = static_cast<size_t>(len_trim(raw));
    const size_t n = end_;
    while (p_ < n && is_blank_char(raw[p_])) ++p_;
    if (p_ >= n || raw[p_] == '#') {
      ++i_;
      p_ = 0;
      end_ = std::string::npos;
      continue;
    }
    const size_t p = p_;
    const char c = raw[p];
    if (c == '\'' || c == '"') {
      size_t q = p + 1;
      while (q < n && !(raw[q] == c && (q + 1 >= n || is_blank_char(raw[q + 1])))) ++q;
      // An unclosed quote runs to the end of the line.
      std::string_view v = std::string_view(raw).substr(p + 1, q - p - 1);
      if (q >= n) v = trimmed(v);
      t = Token{v, true, c, i_, p};
      p_ = q + 1;
      return true;
    }
    size_t q = p;
    while (q < n && !is_blank_char(raw[q])) ++q;
    t = Token{std::string_view(raw).substr(p, q - p), false, 0, i_, p};
    p_ = q;
    return true;
  }
  return false;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// A data name as written is name (lower case) in any case.
bool name_is(std::string_view written, std::string_view name) {
  if (written.size() != name.size()) return false;
  for (size_t k = 0; k < name.size(); ++k)
    if (ascii_lower(written[k]) != name[k]) return false;
  return true;
}

// A data name as written begins with prefix (lower case) in any case.
bool name_starts(std::string_view written, std::string_view prefix) {
  return written.size() >= prefix.size() && name_is(written.substr(0, prefix.size()), prefix);
}

bool is_tag(const Token& t) { return !t.quoted && !t.text.empty() && t.text[0] == '_'; }

// An unquoted token beginning with word (lower case), in any case.
bool is_reserved(const Token& t, std::string_view word) {
  if (t.quoted || t.text.size() < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (ascii_lower(t.text[k]) != word[k]) return false;
  return true;
}

bool ends_list(const Token& t) { return is_tag(t) || is_reserved(t, "loop_") || is_reserved(t, "data_"); }

// Loops whose every row is read; of other loops (reflections, geometry)
// only the first row is kept, which is all a single-item search needs.
bool rows_wanted(const std::vector<std::string_view>& tags) {
  for (std::string_view t : tags)
    if (name_starts(t, "_atom_site_") || name_starts(t, "_symmetry_equiv_pos_") ||
        name_starts(t, "_space_group_symop_"))
      return true;
  return false;
}

struct Cif_Loop {
  std::vector<std::string_view> tags;  // data names as written
  std::vector<Token> values;
  int first_line = 0;  // line of the first data name
  int last_line = 0;   // line of the last value (or data name)
  int column(std::string_view tag) const {
    for (size_t k = 0; k < tags.size(); ++k)
      if (name_is(tags[k], tag)) return static_cast<int>(k);
    return -1;
  }
  int rows() const { return tags.empty() ? 0 : static_cast<int>(values.size() / tags.size()); }
  // A loop whose values do not fill whole rows: a short last row, or a
  // value missing somewhere that shifts every later one.
  bool ragged() const { return !tags.empty() && values.size() % tags.size() != 0; }
  // The line to name for a ragged loop: the first line holding a number of
  // values other than the number of data names, where the rows are one per
  // line; else the loop's last line.
  int ragged_line() const {
    const int odd = first_odd_line();
    return odd > 0 ? odd : last_line;
  }
  // True when the damaged line is known (rows one per line).
  bool ragged_known() const { return first_odd_line() > 0; }
  // Rows of a ragged loop that lie whole before its damaged line.
  int intact_rows() const {
    const int bad = first_odd_line();
    size_t k = 0;
    while (bad > 0 && k < values.size() && values[k].line < bad) ++k;
    return static_cast<int>(k / tags.size());
  }
  // First line with a number of values other than the number of data names,
  // when another line holds a whole row; 0 otherwise.
  int first_odd_line() const {
    const size_t n = tags.size();
    int first_odd = 0, whole = 0;
    for (size_t k = 0; k < values.size();) {
      size_t m = k;
      while (m < values.size() && values[m].line == values[k].line) ++m;
      if (m - k == n) ++whole;
      else if (first_odd == 0) first_odd = values[k].line;
      k = m;
    }
    return whole > 0 ? first_odd : 0;
  }
  const Token& at(int row, int col) const { return values[static_cast<size_t>(row) * tags.size() + col]; }
};

struct Cif_Item {
  std::string_view name;  // as written
  Token value;
  int name_line = 0;
  size_t name_col = 0;
};

struct Cif_Block {
  std::forward_list<std::string> texts;  // text fields, viewed by their tokens
  std::vector<Cif_Item> items;            // in file order
  std::vector<Cif_Loop> loops;
  std::vector<Cif_Item> bare;             // data names without a value
  const Cif_Loop* loop_with(std::string_view tag) const {
    for (const Cif_Loop& l : loops)
      if (l.column(tag) >= 0) return &l;
    return nullptr;
  }
  // The first item of that data name (lower case).
  const Cif_Item* item(std::string_view tag) const {
    for (const Cif_Item& it : items)
      if (name_is(it.name, tag)) return &it;
    return nullptr;
  }
};

Cif_Block parse_block(const Array1<std::string>& lines, int n1, int n2) {
  Cif_Block b;
  // Room for the items and loops of a usual block, and below for 64 rows of
  // a loop whose rows are all kept, so that they seldom grow.
  b.items.reserve(64);
  b.loops.reserve(8);
  Tokenizer tz(lines, n1, n2, b.texts);
  Token t;
  bool have = tz.next(t);
  while (have) {
    if (is_reserved(t, "loop_")) {
      Cif_Loop l;
      l.first_line = l.last_line = t.line;
      have = tz.next(t);
      while (have && is_tag(t)) {
        l.last_line = t.line;
        l.tags.push_back(t.text);
        have = tz.next(t);
      }
      const bool all_rows = rows_wanted(l.tags);
      const size_t ntags = l.tags.size();
      l.values.reserve(all_rows ? 64 * ntags : ntags + 1);
      auto kept = [all_rows, ntags](size_t k) { return all_rows || k < ntags; };  // value k (from 0)
      // A value the loop keeps is read in its place in the list, not into t
      // and copied there; the token that ends the list is moved back to t.
      size_t count = 0;
      Token* cur = &t;
      while (have && !ends_list(*cur)) {
        l.last_line = cur->line;
        if (cur == &t && kept(count)) l.values.push_back(t);
        ++count;
        cur = kept(count) ? &l.values.emplace_back() : &t;
        have = tz.next(*cur);
      }
      if (cur != &t) {
        if (have) t = *cur;
        l.values.pop_back();
      }
      if (!l.tags.empty()) b.loops.push_back(std::move(l));
      continue;
    }
    if (is_tag(t)) {
      // A data name directly followed by another name or a reserved word has
      // no value.
      Token name = std::move(t);
      have = tz.next(t);
      if (have && !ends_list(t)) {
        b.items.push_back(Cif_Item{name.text, t, name.line, name.col});
        have = tz.next(t);
      } else {
        b.bare.push_back(Cif_Item{name.text, Token{}, name.line, name.col});
      }
      continue;
    }
    have = tz.next(t);
  }
  return b;
}

Cif_Block parse_range(const Array1<std::string>& lines, int n1, int n2) {
  n2 = std::min(n2, lines.size());
  n1 = std::max(n1, 1);
  return n1 > n2 ? Cif_Block{} : parse_block(lines, n1, n2);
}

// True for a CIF value that is unknown ("?") or inapplicable (".").
bool is_null(const Token& t) { return !t.quoted && (t.text == "?" || t.text == "."); }

// 10^m in single precision, rounded once from the double power as the
// number readers of the string utilities form it (overflow to infinity).
float power_of_ten(int m) {
  const double p = std::pow(10.0, static_cast<double>(m));
  return p > static_cast<double>(std::numeric_limits<float>::max()) ? std::numeric_limits<float>::infinity()
                                                                      : static_cast<float>(p);
}

// The powers a number of ordinary length needs, formed once.
constexpr int ten_lim = 64;
const std::array<float, 2 * ten_lim + 1> ten_table = [] {
  std::array<float, 2 * ten_lim + 1> a{};
  for (int k = -ten_lim; k <= ten_lim; ++k) a[static_cast<size_t>(k + ten_lim)] = power_of_ten(k);
  return a;
}();

float ten_to(int m) {
  return m >= -ten_lim && m <= ten_lim ? ten_table[static_cast<size_t>(m + ten_lim)] : power_of_ten(m);
}

// One numeric word of number characters only (digits, a leading "-",
// points, E or e and an exponent of an optional "-" and digits), p its first
// point and k its first E (npos when none), points the points before k and
// minus whether a "-" stands before k other than first, summed digit by
// digit in single precision as GETNUM reads it, so that both give the same
// bits.  false for a word GETNUM would refuse.
bool numeric_word(std::string_view w, size_t p, size_t k, size_t points, bool minus, float& value) {
  const size_t n = w.size();
  const bool negative = n > 0 && w[0] == '-';
  const size_t j = negative ? 1 : 0;
  const size_t last = k != std::string_view::npos ? k : n;  // one past the mantissa
  // Power of the first digit: the digits before the first point, less one.
  int m = p != std::string_view::npos ? static_cast<int>(p) - static_cast<int>(j) - 1
                                      : static_cast<int>(last) - static_cast<int>(j) - 1;
  float v = 0.0f;
  if (minus) return false;
  const int digits = static_cast<int>(last - j - points);
  if (points <= 1 && m <= 38 && m - digits + 1 >= -ten_lim) {
    // Every power finite and in the table: a zero digit adds +0 to the
    // (never negative) sum, which leaves it as it is, so the digits are
    // summed without a test each.  The digits before and after the point.
    const size_t point = points == 1 ? p : last;
    size_t t = static_cast<size_t>(m + ten_lim);
    for (size_t i = j; i < point; ++i, --t) v += static_cast<float>(w[i] - '0') * ten_table[t];
    for (size_t i = point + 1; i < last; ++i, --t) v += static_cast<float>(w[i] - '0') * ten_table[t];
  } else {
    for (size_t i = j; i < last; ++i) {
      const char c = w[i];
      if (c == '.') continue;
      const int d = c - '0';
      if (d != 0) v += static_cast<float>(d) * ten_to(m);
      --m;
    }
  }
  int e = 0;
  if (k != std::string_view::npos) {
    size_t i = k + 1;
    bool negative_exponent = false;
    if (i < n && w[i] == '-') {
      negative_exponent = true;
      ++i;
    }
    for (; i < n; ++i) {
      const char c = w[i];
      if (!(c >= '0' && c <= '9')) return false;
      if (e < 100000) e = 10 * e + (c - '0');
    }
    if (negative_exponent) e = -e;
  }
  const float sign = negative ? -1.0f : 1.0f;
  if (k != std::string_view::npos) {
    if (v == 0.0f) {
      value = sign * 0.0f;
    } else {
      const double x = static_cast<double>(sign) * static_cast<double>(v) * std::pow(10.0, e);
      const double big = static_cast<double>(std::numeric_limits<float>::max());
      value = x > big ? std::numeric_limits<float>::infinity()
                      : x < -big ? -std::numeric_limits<float>::infinity() : static_cast<float>(x);
    }
  } else {
    value = sign * v;
  }
  return true;
}

// value(su) of a word of the common forms 0.1234 and 0.1234(5), read as
// getnum_std reads it; false for anything else, which is left to getnum_std.
bool plain_value_su(std::string_view w, float& v, float& s) {
  // One "(", and a ")" only as the last character; the first point and E of
  // the value and of the deviation (from the "(").
  // Of each part, the points before its E and whether a "-" stands there
  // other than first.
  constexpr size_t none = std::string_view::npos;
  size_t g = none, p[2] = {none, none}, k[2] = {none, none}, points[2] = {0, 0};
  bool minus[2] = {false, false};
  for (size_t i = 0; i < w.size(); ++i) {
    const char c = w[i];
    const int part = g == none ? 0 : 1;
    if (c >= '0' && c <= '9') continue;
    if (c == '.') {
      if (p[part] == none) p[part] = i;
      if (k[part] == none) ++points[part];
    } else if (c == 'E' || c == 'e') {
      if (k[part] == none) k[part] = i;
    } else if (c == '(') {
      if (g != none) return false;
      g = i;
    } else if (c == ')') {
      if (g == none || i + 1 != w.size()) return false;
    } else if (c == '-') {
      if (k[part] == none && i != (part == 0 ? 0 : g + 1)) minus[part] = true;
    } else {
      return false;
    }
  }
  if (g == none) {
    if (w.empty() || !numeric_word(w, p[0], k[0], points[0], minus[0], v)) return false;
    s = 0.0f;
    return true;
  }
  if (g == 0 || w.back() != ')' || w.size() < g + 3) return false;
  const std::string_view value_text = w.substr(0, g), deviation_text = w.substr(g + 1, w.size() - g - 2);
  auto from_g = [g](size_t q) { return q == none ? none : q - g - 1; };
  float x = 0.0f, d = 0.0f;
  if (!numeric_word(value_text, p[0], k[0], points[0], minus[0], x) ||
      !numeric_word(deviation_text, from_g(p[1]), from_g(k[1]), points[1], minus[1], d))
    return false;
  // The deviation counts in units of the last decimal of the value.
  const size_t point = p[0];
  const float scale = point != std::string_view::npos ? ten_to(static_cast<int>(g - point - 1)) : 1.0f;
  v = x;
  s = d / scale;
  return true;
}

// value(su) of one token; false when it is no number.  blank, where given,
// is true while the message of the string utilities is known to be blank
// (a run of values read without getnum_std blanks it once).
bool value_su(const Token& t, float& v, float& s, bool* blank = nullptr) {
  if (is_null(t)) return false;
  const bool flag = String_Error_Flag;
  if (plain_value_su(t.text, v, s)) {
    // getnum_std would have cleared the message of the string utilities.
    if (!blank || !*blank) {
      init_err_string();
      String_Error_Flag = flag;
      if (blank) *blank = true;
    }
    return true;
  }
  if (trimmed(t.text).empty() || t.text.find('\n') != std::string::npos) return false;
  if (blank) *blank = false;
  Array1<float> val(1), sd(1);
  int ic = 0;
  getnum_std(t.text, val, sd, ic);
  const bool bad = ic != 1 || String_Error_Flag;
  String_Error_Flag = flag;
  if (bad) return false;
  v = val(1);
  s = sd(1);
  return true;
}

// A single value: a data name's value, or the first row of a loop holding
// it.  Null values count as absent unless null_is_value.  line = the line of
// the data name.
const Token* first_value(const Cif_Block& b, std::string_view data_name, int* line = nullptr,
                         bool null_is_value = false) {
  // l_case of the name, on the stack for names of ordinary length.
  std::array<char, 96> buf;
  std::string long_name;
  std::string_view name;
  if (data_name.size() <= buf.size()) {
    const size_t n = static_cast<size_t>(len_trim(data_name));
    for (size_t k = 0; k < data_name.size(); ++k) {
      const char c = data_name[k];
      buf[k] = k < n && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    name = std::string_view(buf.data(), data_name.size());
  } else {
    long_name = l_case(data_name);
    name = long_name;
  }
  if (const Cif_Item* it = b.item(name)) {
    if ((!null_is_value && is_null(it->value)) || trimmed(it->value.text).empty()) return nullptr;
    if (line) *line = it->name_line;
    return &it->value;
  }
  if (const Cif_Loop* l = b.loop_with(name); l && l->rows() > 0) {
    const Token& t = l->at(0, l->column(name));
    if ((!null_is_value && is_null(t)) || trimmed(t.text).empty()) return nullptr;
    if (line) *line = l->first_line;
    return &t;
  }
  return nullptr;
}

// A text value on one line: the lines of a text field joined by blanks.
std::string one_line(const Token& t) {
  std::string s(t.text);
  std::replace(s.begin(), s.end(), '\n', ' ');
  return std::string(trimmed(adjustl(s)));
}

// one_line(t) as a view, of t itself when it holds no line break, else of buf.
std::string_view one_line_view(const Token& t, std::string& buf) {
  if (t.text.find('\n') != std::string::npos) {
    buf = one_line(t);
    return buf;
  }
  const std::string_view s = t.text;
  const size_t first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : trimmed(s.substr(first));
}

// The first single item of that data name (lower case), with a value or
// without; nullptr when there is none.  rest = the text after the data name
// on its line, comments included.
const Cif_Item* single_item(const Array1<std::string>& lines, const Cif_Block& b, std::string_view data_name,
                            std::string_view& rest) {
  const Cif_Item* it = nullptr;
  for (const std::vector<Cif_Item>* v : {&b.items, &b.bare})
    for (const Cif_Item& c : *v)
      if (name_is(c.name, data_name) && (!it || c.name_line < it->name_line)) {
        it = &c;
        break;
      }
  if (!it) return nullptr;
  rest = trimmed(std::string_view(lines(it->name_line)).substr(it->name_col + it->name.size()));
  const size_t first = rest.find_first_not_of(" \t");
  rest = first == std::string_view::npos ? std::string_view() : rest.substr(first);
  return it;
}

// True when the first single item of that data name (lower case), with a
// value or without, has only "#" or "; ?" after it on its line: an entry
// left empty.  line = the line of the data name then.
bool empty_entry(const Array1<std::string>& lines, const Cif_Block& b, std::string_view data_name, int& line) {
  std::string_view rest;
  const Cif_Item* it = single_item(lines, b, data_name, rest);
  if (!it || (rest != "#" && rest != "; ?")) return false;
  line = it->name_line;
  return true;
}

// Setting suffix: a trailing origin or axes letter becomes ":1", ":R" or is
// dropped (R -3 m R -> R -3 m:R, F d -3 m Z -> F d -3 m, R -3 :H -> R -3).
std::string hm_suffix(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (s.empty()) return s;
  const char L = static_cast<char>(std::toupper(static_cast<unsigned char>(s.back())));
  const char P = s.size() > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(s[s.size() - 2]))) : ' ';
  const size_t n = s.size();
  if (L == '1') {
    if (P == 'S' || P == 'Z') s = s.substr(0, n - 2) + ":1";
  } else if (L == 'S' || L == 'Z') {
    if (P == 'H') s = s.substr(0, n - 2);
    else if (P == 'R') s = s.substr(0, n - 2) + ":R";
    else s = s.substr(0, n - 1);
  } else if (L == 'R') {
    if (P == 'H') s = s.substr(0, n - 2);
    else if (P != ':') s = s.substr(0, n - 1) + ":R";
  } else if (L == 'H') {
    s = s.substr(0, P == ':' ? n - 2 : n - 1);
  } else if (L == '2' && P == ':') {
    // Origin choice 2 is the tabulated default setting.
    s = s.substr(0, n - 2);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // The suffix joins the symbol as the group builder spells it: R -3 m:R.
  if (const size_t colon = s.rfind(':'); colon != std::string::npos && colon + 3 > s.size()) {
    size_t b = colon;
    while (b > 0 && s[b - 1] == ' ') --b;
    s.erase(b, colon - b);
  }
  return s;
}

// Element symbol from a type symbol or a label: Fe3+ -> Fe, O2- -> O, CL1 -> Cl.
std::string chem_from(std::string_view s) {
  std::string out;
  if (s.empty()) return out;
  out += static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  if (s.size() > 1 && std::isalpha(static_cast<unsigned char>(s[1])))
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(s[1])));
  return out;
}

// A text that is exactly one unsigned decimal number (a letter never starts one).
bool count_number(std::string_view s, float& v) {
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.')) return false;
  const std::string t(s);
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return false;
  v = static_cast<float>(d);
  return true;
}

// --- Readers on a parsed range ---

// Cell values; false when a length is missing or unreadable (name = its data name).
// good_line, where given, is the line of gamma when it was read.
bool cell_of(const Cif_Block& b, Vec<float, 6>& cv, Vec<float, 6>& cs, int& line, std::string& missing,
             int* good_line = nullptr) {
  static constexpr const char* names[6] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                           "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  bool ok = true;
  for (int k = 0; k < 6; ++k) {
    cv(k + 1) = k < 3 ? 1.0f : 90.0f;
    cs(k + 1) = 0.0f;
    const Token* t = first_value(b, names[k], &line);
    float v = 0, s = 0;
    if (t && value_su(*t, v, s)) {
      cv(k + 1) = v;
      cs(k + 1) = s;
      if (good_line && k == 5) *good_line = line;
    } else if (k < 3 || t) {
      // A length must be given; an angle may be absent (90), not unreadable.
      if (ok) missing = names[k];
      ok = false;
    }
  }
  return ok;
}

// A value in single or double quotes.
bool in_quotes(const Token& t) { return t.quote == '\'' || t.quote == '"'; }

// A symbol value: the text of a quoted one; an unquoted one (or a text
// field) is blank.
std::string symbol_text(const Token& t) { return in_quotes(t) ? one_line(t) : std::string(); }

// A symbol of the older data name, else (when that one is absent or has
// nothing on its line) of the newer one.  A value written as ?, . or # is
// a blank symbol, not a reason to read the newer name.  With next_line, the
// older name's value may stand on the following line.
std::string symbol_of(const Array1<std::string>& lines, const Cif_Block& b, std::string_view older,
                      std::string_view newer, bool next_line, int& line) {
  int l = 0;
  std::string_view rest;
  const Cif_Item* it = single_item(lines, b, older, rest);
  const Token* t = first_value(b, older, &l, true);
  if (it && (!rest.empty() || (next_line && t))) {
    line = it->name_line;
    return t && (next_line || t->line == l) ? symbol_text(*t) : std::string();
  }
  if (!it && t) {  // a looped value
    line = l;
    return symbol_text(*t);
  }
  if (it && next_line) line = it->name_line;
  l = 0;
  if (empty_entry(lines, b, newer, l)) {
    line = l;
    return std::string();
  }
  if (const Token* n = first_value(b, newer, &l, true)) {
    line = l;
    return symbol_text(*n);
  }
  return std::string();
}

std::string hm_of(const Array1<std::string>& lines, const Cif_Block& b, int& line) {
  return hm_suffix(symbol_of(lines, b, "_symmetry_space_group_name_h-m", "_space_group_name_h-m_alt", false, line));
}

std::string hall_of(const Array1<std::string>& lines, const Cif_Block& b, int& line) {
  return symbol_of(lines, b, "_symmetry_space_group_name_hall", "_space_group_name_hall", true, line);
}

// Operator texts of the first operator loop or item; false at capacity.
bool operators_of(const Cif_Block& b, std::vector<std::string>& ops, int& line, size_t capacity) {
  ops.clear();
  static constexpr std::string_view names[2] = {"_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz"};
  for (std::string_view name : names) {
    if (const Cif_Item* it = b.item(name)) {
      line = it->name_line + 1;
      if (!in_quotes(it->value)) return true;
      if (capacity == 0) return false;
      ops.push_back(one_line(it->value));
      return true;
    }
    const Cif_Loop* l = b.loop_with(name);
    if (!l) continue;
    line = l->last_line + 1;
    // Only quoted operators are taken: from their column, or, where
    // unquoted operators with blanks break the rows, the first quoted
    // text of each line.
    const int col = l->column(name);
    std::vector<std::string> texts;
    if (!l->ragged()) {
      for (int r = 0; r < l->rows(); ++r)
        if (in_quotes(l->at(r, col))) texts.push_back(one_line(l->at(r, col)));
    } else {
      int last = 0;
      for (const Token& v : l->values)
        if (v.line != last && in_quotes(v)) {
          last = v.line;
          texts.push_back(one_line(v));
        }
    }
    for (const std::string& s : texts) {
      if (ops.size() == capacity) return false;
      ops.push_back(s);
    }
    return true;
  }
  return true;
}

// The first of a list of labels equal to a given one (0-based, -1 for
// none), looked up in an open-addressed hash table of the list instead of
// a search of it: the rows of an aniso loop take one comparison each.
class First_Of_Label {
 public:
  explicit First_Of_Label(const std::vector<std::string_view>& labels) : labels_(labels) {
    size_t n = 16;
    while (n < 2 * labels.size()) n *= 2;
    slot_.assign(n, -1);
    mask_ = n - 1;
    for (size_t i = 0; i < labels.size(); ++i) {
      int& s = slot_[probe(labels[i])];
      if (s < 0) s = static_cast<int>(i);
    }
  }
  int find(std::string_view label) const { return slot_[probe(label)]; }

 private:
  // The slot holding label, or the empty slot where it would go.
  size_t probe(std::string_view label) const {
    uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : label) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    size_t k = h & mask_;
    while (slot_[k] >= 0 && labels_[static_cast<size_t>(slot_[k])] != label) k = (k + 1) & mask_;
    return k;
  }
  const std::vector<std::string_view>& labels_;
  std::vector<int> slot_;
  size_t mask_ = 0;
};

std::string ragged_message(const Cif_Loop& l) {
  return " => The loop of " + std::string(l.tags.front()) + " has a short or damaged row" + at_line(l.ragged_line()) +
         ": " + std::to_string(l.values.size()) + " values for " + std::to_string(l.tags.size()) + " data names";
}

// Atoms of the first atom-site loop; false with the error pair set (and
// the list empty) on failure.
bool atoms_of(const Cif_Block& b, Atom_List_Type& atoms, int& line, bool* aniso_rows = nullptr) {
  if (aniso_rows) *aniso_rows = false;
  atoms = Atom_List_Type{};
  const Cif_Loop* al = b.loop_with("_atom_site_fract_x");
  const int cx = al ? al->column("_atom_site_fract_x") : -1, cy = al ? al->column("_atom_site_fract_y") : -1,
            cz = al ? al->column("_atom_site_fract_z") : -1;
  if (!al || cx < 0 || cy < 0 || cz < 0 || al->rows() == 0) {
    set_structfiles_error(" Error reading atoms");
    return false;
  }
  // A damaged loop is an error; the rows before the damaged line are kept.
  int nat = al->rows();
  if (al->ragged()) {
    set_structfiles_error(ragged_message(*al));
    nat = al->ragged_known() ? al->intact_rows() : 0;
    if (nat == 0) return false;
  }
  line = al->last_line;
  const int cl = al->column("_atom_site_label"), ct = al->column("_atom_site_type_symbol"),
            co = al->column("_atom_site_occupancy"), cu = al->column("_atom_site_u_iso_or_equiv"),
            cb = al->column("_atom_site_b_iso_or_equiv");
  Allocate_Atom_List(nat, atoms);
  std::string buf, type_buf;  // hold a label or type symbol written as a text field
  bool blank = false;         // the message of the string utilities (value_su)
  for (int r = 0; r < nat; ++r) {
    Atom_Type& a = atoms.atom(r + 1);
    // The label as written, also "?" or ".".
    const std::string_view lab = cl >= 0 ? one_line_view(al->at(r, cl), buf) : std::string_view();
    set_text(a.label, lab);
    const int cc[3] = {cx, cy, cz};
    for (int k = 0; k < 3; ++k) {
      if (!value_su(al->at(r, cc[k]), a.x(k + 1), a.x_std(k + 1), &blank)) {
        set_structfiles_error(" => Unknown or unreadable coordinate of atom " + std::string(lab));
        atoms = Atom_List_Type{};
        return false;
      }
    }
    if (ct >= 0 && !is_null(al->at(r, ct))) {
      const std::string_view ts = one_line_view(al->at(r, ct), type_buf);
      set_text(a.chem_symbol, chem_from(ts));
      set_text(a.scatt_symbol, ts.substr(0, 4));
    } else {
      set_text(a.chem_symbol, chem_from(lab));
      set_text(a.scatt_symbol, trimmed(a.chem_symbol));
    }
    a.occ = 1.0f;
    a.occ_std = 0.0f;
    if (co >= 0 && !value_su(al->at(r, co), a.occ, a.occ_std, &blank)) {
      a.occ = 1.0f;
      a.occ_std = 0.0f;
    }
    float v = 0, s = 0;
    if (cu >= 0 && value_su(al->at(r, cu), v, s, &blank)) {
      a.u_eq = v;
      a.biso = eight_pi2 * v;
      a.biso_std = eight_pi2 * s;
    } else if (cb >= 0 && value_su(al->at(r, cb), v, s, &blank)) {
      a.u_eq = v / eight_pi2;
      a.biso = v;
      a.biso_std = s;
    }
    a.u_type = "u_ij";
  }

  // Anisotropic loop, matched to atoms on the whole label.
  if (const Cif_Loop* ul = b.loop_with("_atom_site_aniso_label")) {
    static constexpr const char* un[6] = {"_atom_site_aniso_u_11", "_atom_site_aniso_u_22", "_atom_site_aniso_u_33",
                                          "_atom_site_aniso_u_12", "_atom_site_aniso_u_13", "_atom_site_aniso_u_23"};
    int uc[6];
    bool all = true;
    for (int k = 0; k < 6; ++k) all = all && (uc[k] = ul->column(un[k])) >= 0;
    const int ulc = ul->column("_atom_site_aniso_label");
    if (all && ul->ragged()) {
      // The atoms stay, isotropic where their row is not known to be whole.
      set_structfiles_error(ragged_message(*ul));
      all = false;
    }
    if (all && ul->rows() > 0) {
      line = std::max(line, ul->last_line);
      if (aniso_rows) *aniso_rows = true;
    }
    std::vector<std::string_view> labels;  // trimmed labels of the atoms, in order
    if (all) {
      labels.reserve(static_cast<size_t>(nat));
      for (int i = 1; i <= nat; ++i) labels.push_back(trimmed(atoms.atom(i).label));
    }
    const First_Of_Label first(labels);
    for (int r = 0; all && r < ul->rows(); ++r) {
      const int i = first.find(one_line_view(ul->at(r, ulc), buf));
      if (i < 0) continue;
      Atom_Type& a = atoms.atom(i + 1);
      for (int k = 0; k < 6; ++k)
        if (!value_su(ul->at(r, uc[k]), a.u(k + 1), a.u_std(k + 1), &blank)) a.u(k + 1) = a.u_std(k + 1) = 0.0f;
      a.th_type = "aniso";
      a.biso = a.biso_std = 0.0f;
    }
  }
  return true;
}

// Builds spg from a symbol; true on success.
bool group_from_symbol(const std::string& symb, Space_Group_Type& spg) {
  if (symb.empty()) return false;
  init_err_symm();
  Set_SpaceGroup(symb, spg);
  return !Symm_Error_Flag && spg.Multiplicity > 0;
}

}  // namespace

namespace {
// The data blocks of lines 1..nlines: found(i, s) for the line i of each,
// s the line from its "data_" on, for at most cap blocks; false (after
// them) when the lines hold more.
template <class F>
bool each_data_block(const Array1<std::string>& lines, int nlines, int cap, F&& found) {
  int nblocks = 0;
  nlines = std::min(nlines, lines.size());
  for (int i = 1; i <= nlines; ++i) {
    // The line left-adjusted: its leading blanks dropped (they add nothing
    // but trailing blanks).
    std::string_view s = lines(i);
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) continue;
    s.remove_prefix(first);
    if (s.compare(0, 5, "data_") != 0 || s.find("data_global") != std::string_view::npos) continue;
    if (nblocks == cap) return false;
    ++nblocks;
    found(i, s);
  }
  return true;
}
}  // namespace

void Locate_CIF_Blocks(const Array1<std::string>& lines, int nlines, int& nblocks, Array1<std::string>& names,
                       Array2<int>& ranges) {
  nblocks = 0;
  for (int k = 1; k <= names.size(); ++k) names(k) = blank_text(names(k).size());
  for (int k = 1; k <= ranges.cols(); ++k) ranges(1, k) = ranges(2, k) = 0;
  nlines = std::min(nlines, lines.size());
  const int cap = std::min(names.size(), ranges.cols());
  const bool fit = each_data_block(lines, nlines, cap, [&](int i, std::string_view s) {
    ++nblocks;
    set_text(names(nblocks), trimmed(s.substr(5)));
    ranges(1, nblocks) = i;
    if (nblocks > 1) ranges(2, nblocks - 1) = i - 1;
  });
  if (!fit) set_structfiles_error(" => Too many data blocks for the arrays given");
  if (nblocks > 0 && ranges(2, nblocks) == 0) ranges(2, nblocks) = nlines;
}

void Locate_CIF_Blocks(std::string_view filename, int& nblocks, Array1<std::string>& names, Array2<int>& ranges) {
  Init_Err_Structure_Files();
  // The outputs start blank and zero, also when the file gives no lines.
  for (int k = 1; k <= names.size(); ++k) names(k) = blank_text(names(k).size());
  for (int k = 1; k <= ranges.cols(); ++k) ranges(1, k) = ranges(2, k) = 0;
  File_Lines_Type f;
  Load_File_Lines(filename, f);
  if (StructFiles_Error_Flag || f.nlines < 1) {
    nblocks = 0;
    Init_Err_Structure_Files();
    set_structfiles_error("No lines were readen for " + std::string(trimmed(filename)) + " !!");
    return;
  }
  Locate_CIF_Blocks(f.line, f.nlines, nblocks, names, ranges);
}

void Read_CIF_Cell(const Array1<std::string>& lines, int& n_ini, int& n_end, Vec<float, 6>& cell,
                   Vec<float, 6>* stdev) {
  const Cif_Block b = parse_range(lines, n_ini, n_end);
  Vec<float, 6> cv, cs;
  int line = 0;
  std::string missing;
  int good = 0;
  cell_of(b, cv, cs, line, missing, &good);  // an item reader reports nothing
  cell = cv;
  if (stdev) *stdev = cs;
  if (good > 0) n_ini = good;
}

void Read_CIF_Chemical_Name(const Array1<std::string>& lines, int& n_ini, int& n_end, std::string& name) {
  const Cif_Block b = parse_range(lines, n_ini, n_end);
  int line = 0;
  // A name written as ? or . is returned as written: the systematic name is
  // read only when there is no common one.  An empty entry ("#" or "; ?")
  // is a blank name.
  const Token* t = nullptr;
  if (!empty_entry(lines, b, "_chemical_name_common", line)) {
    t = first_value(b, "_chemical_name_common", &line, true);
    if (!t && !empty_entry(lines, b, "_chemical_name_systematic", line))
      t = first_value(b, "_chemical_name_systematic", &line, true);
  }
  // Only a name on the line of its data name is read (a text field is
  // blank); an unquoted one is the rest of that line.
  std::string text;
  if (t && t->line == line && in_quotes(*t)) text = one_line(*t);
  else if (t && t->line == line && !t->quoted)
    text = std::string(trimmed(std::string_view(lines(t->line)).substr(t->col)));
  set_text(name, text);
  if (line > 0) n_ini = line;
}

void Read_CIF_Chemical_Formula(const Array1<std::string>& lines, int& n_ini, int& n_end, int& n_elem,
                               Array1<std::string>& elem, Array1<float>* counts) {
  n_elem = 0;
  for (int k = 1; k <= elem.size(); ++k) elem(k) = blank_text(elem(k).size());
  if (counts)
    for (int k = 1; k <= counts->size(); ++k) (*counts)(k) = 0.0f;
  const Cif_Block b = parse_range(lines, n_ini, n_end);
  int line = 0;
  // A formula written as ? or . is found (the first line moves) but gives
  // no entries.
  const Token* t = first_value(b, "_chemical_formula_sum", &line, true);
  if (line > 0) n_ini = line;
  // Only a formula in single quotes is split.
  if (!t || t->quote != '\'') return;
  const int cap = counts ? std::min(elem.size(), counts->size()) : elem.size();
  std::string rest = one_line(*t);
  while (true) {
    std::string word = blank_text(rest.size() + 1);
    cutst(rest, nullptr, &word);
    word = std::string(trimmed(word));
    if (word.empty()) break;
    if (n_elem == cap) break;  // the arrays are full
    // Element symbol (one or two characters) followed by its count.
    std::string symbol = word.substr(0, std::min<size_t>(2, word.size()));
    float count = 1.0f, v = 0.0f;
    if (word.size() >= 2 && count_number(std::string_view(word).substr(1), v)) {
      symbol = word.substr(0, 1);
      count = v;
    } else if (word.size() >= 3 && count_number(std::string_view(word).substr(2), v)) {
      count = v;
    }
    ++n_elem;
    set_text(elem(n_elem), symbol);
    if (counts) (*counts)(n_elem) = count;
  }
}

void Read_CIF_Hall_Symbol(const Array1<std::string>& lines, int& n_ini, int& n_end, std::string& hall) {
  const Cif_Block b = parse_range(lines, n_ini, n_end);
  int line = 0;
  set_text(hall, hall_of(lines, b, line));
  if (line > 0) n_ini = line;
}

void Read_CIF_HM_Symbol(const Array1<std::string>& lines, int& n_ini, int& n_end, std::string& hm) {
  const Cif_Block b = parse_range(lines, n_ini, n_end);
  int line = 0;
  set_text(hm, hm_of(lines, b, line));
  if (line > 0) n_ini = line;
}

namespace {
// One number item: value (and su) when readable; true then.
bool number_item(const Array1<std::string>& lines, int& n_ini, int n_end, std::string_view name, float& v,
                 float* s) {
  const Cif_Block b = parse_range(lines, n_ini, n_end);
  int line = 0;
  const Token* t = first_value(b, name, &line);
  float x = 0, sx = 0;
  const bool ok = t && value_su(*t, x, sx);
  if (ok) {
    v = x;
    if (s) *s = sx;
    n_ini = line;
  }
  return ok;
}
}  // namespace

void Read_CIF_Wavelength(const Array1<std::string>& lines, int& n_ini, int& n_end, float& lambda) {
  lambda = 0.71073f;
  number_item(lines, n_ini, n_end, "_diffrn_radiation_wavelength", lambda, nullptr);
}

void Read_CIF_Pressure(const Array1<std::string>& lines, int& n_ini, int& n_end, float& p, float& sigp) {
  p = 0.0f;
  sigp = 1.0e-5f;
  float v = 0.0f, s = 0.0f;
  const bool found = number_item(lines, n_ini, n_end, "_diffrn_ambient_pressure", v, &s);
  if (found) {
    // kPa -> GPa.
    p = v * 1.0e-6f;
    sigp = s * 1.0e-6f;
  }
}

void Read_CIF_Temperature(const Array1<std::string>& lines, int& n_ini, int& n_end, float& t, float& sigt) {
  t = 298.0f;
  sigt = 1.0f;
  number_item(lines, n_ini, n_end, "_diffrn_ambient_temperature", t, &sigt);
}

void Read_CIF_Symmetry_Operators(const Array1<std::string>& lines, int& n_ini, int& n_end, int& nop,
                                 Array1<std::string>& ops) {
  nop = 0;
  for (int k = 1; k <= ops.size(); ++k) ops(k) = blank_text(ops(k).size());
  const Cif_Block b = parse_range(lines, n_ini, n_end);
  std::vector<std::string> v;
  int line = 0;
  if (!operators_of(b, v, line, static_cast<size_t>(ops.size())))
    set_structfiles_error(" => Too many symmetry operators for the array given");
  for (const std::string& s : v) set_text(ops(++nop), s);
  // The loop ends at a blank line: the first line is left after it.
  if (line > 0)
    for (int k = line; k <= std::min(n_end, lines.size()); ++k)
      if (trimmed(lines(k)).empty()) {
        line = k + 1;
        break;
      }
  if (line > 0) n_ini = line;
}

void Read_CIF_Title(const Array1<std::string>& lines, int& n_ini, int& n_end, std::string& title) {
  const Cif_Block b = parse_range(lines, n_ini, n_end);
  int line = 0;
  // A title written as ?, ., # or ; ? is found but blank.
  const Token* t = empty_entry(lines, b, "_publ_section_title", line)
                       ? nullptr
                       : first_value(b, "_publ_section_title", &line, true);
  set_text(title, t && !is_null(*t) ? one_line(*t) : std::string());
  if (line > 0) n_ini = line;
}

void Read_CIF_Z(const Array1<std::string>& lines, int& n_ini, int& n_end, int& z) {
  z = 0;
  float v = 0.0f;
  if (number_item(lines, n_ini, n_end, "_cell_formula_units_Z", v, nullptr) && std::fabs(v) < 2.0e9f)
    z = static_cast<int>(std::lround(v));
}

void Read_CIF_Atoms(const Array1<std::string>& lines, int& n_ini, int& n_end, int& natoms, Atom_List_Type& atoms) {
  natoms = 0;
  atoms = Atom_List_Type{};
  const Cif_Block b = parse_range(lines, n_ini, n_end);
  int line = 0;
  bool aniso_rows = false;
  if (!atoms_of(b, atoms, line, &aniso_rows)) return;
  natoms = atoms.natoms;
  // Without anisotropic rows the first line is left at the line that ends
  // the atom rows (comment lines passed over), or after the range.
  if (line > 0 && !aniso_rows) {
    const int last = std::min(n_end, lines.size());
    int k = line + 1;
    while (k <= last && adjustl(lines(k)).starts_with('#')) ++k;
    line = k <= last ? k : n_end + 1;
  }
  if (line > 0) n_ini = line;
}

void Read_CIF_Structure(const Array1<std::string>& lines, int nlines, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, std::optional<char> frame, std::optional<int> block) {
  // The error pair is not cleared here: the caller clears it before the call.
  atoms = Atom_List_Type{};
  nlines = std::min(nlines, lines.size());
  // Set_SpaceGroup starts the group afresh; a read that stops before it
  // leaves the group empty.
  auto stop = [&spg](std::string_view message) {
    set_structfiles_error(message);
    spg = Space_Group_Type{};
  };

  // Blocks: the first data_ line that is no data_global line begins block
  // 1; from there every line beginning with data_ in any case begins the
  // next.  A file without any is one block.
  constexpr int max_blocks = 249;
  const int ib = block.value_or(1);
  int nb = 0, n1 = 1, n2 = nlines;
  for (int i = 1; i <= nlines; ++i) {
    const std::string head = l_case(adjustl(lines(i)).substr(0, 11));
    if (head.compare(0, 5, "data_") != 0 || (nb == 0 && head == "data_global")) continue;
    if (nb == max_blocks) {
      stop(" => Too many phases in this file ");
      return;
    }
    ++nb;
    if (nb == ib) n1 = i + 1;
    if (nb == ib + 1) n2 = i - 1;
  }
  if (ib < 1 || ib > max_blocks) {
    stop(" The data block " + std::to_string(ib) + " is not in the file");
    return;
  }
  // A block beyond those of the file: the last line alone.
  if (ib > std::max(nb, 1)) n1 = n2 = nlines;
  const Cif_Block b = parse_range(lines, n1, n2);
  int line = 0;

  // Cell: the three lengths are needed.
  Vec<float, 6> cv, cs;
  std::string missing;
  if (!cell_of(b, cv, cs, line, missing)) {
    stop(" => Missing or unreadable cell parameter " + missing);
    return;
  }
  set_crystal_cell(Vec3f{cv(1), cv(2), cv(3)}, Vec3f{cv(4), cv(5), cv(6)}, cell, frame.value_or('A'),
                   Vec3f{cs(1), cs(2), cs(3)}, Vec3f{cs(4), cs(5), cs(6)});
  if (Crys_Error_Flag) {
    stop(cell_refused(line, Crys_Error_Message));
    return;
  }

  // Atoms.
  if (!atoms_of(b, atoms, line)) {
    spg = Space_Group_Type{};
    return;
  }

  // Space group: from the Hermann-Mauguin symbol, else the Hall symbol,
  // and from the operator loop only when both are blank.
  const std::string hm = hm_of(lines, b, line), hall = hall_of(lines, b, line);
  if (!hm.empty() || !hall.empty()) {
    // An R symbol without its axes on a cell of rhombohedral metric is meant
    // on rhombohedral axes.
    const std::string symbol = !hm.empty() ? hm_symbol_for_cell(hm, cv(1), cv(2), cv(3), cv(4), cv(5), cv(6)) : hall;
    if (!group_from_symbol(symbol, spg)) {
      set_structfiles_error(" => The space group could not be built: " + std::string(trimmed(Symm_Error_Message)));
      spg = Space_Group_Type{};
      return;
    }
  } else {
    std::vector<std::string> opt;
    constexpr size_t max_ops = 192;
    if (!operators_of(b, opt, line, max_ops)) {
      set_structfiles_error(" => Too many symmetry operators (more than 192) in this file ");
      spg = Space_Group_Type{};
      return;
    }
    if (opt.empty()) {
      stop(" => No Space Group/No Symmetry information in this file ");
      return;
    }
    Array1<std::string> ops(static_cast<int>(opt.size()), blank_text(60));
    for (int r = 1; r <= ops.size(); ++r) set_text(ops(r), opt[static_cast<size_t>(r - 1)]);
    init_err_symm();
    // Up to Max_Generators texts are generators; a longer list is the whole group.
    Set_SpaceGroup("  ", spg, &ops, ops.size(), ops.size() <= Max_Generators ? "GEN" : "FIX");
    if (Symm_Error_Flag || spg.Multiplicity <= 0) {
      set_structfiles_error(" => The space group could not be built: " + std::string(trimmed(Symm_Error_Message)));
      spg = Space_Group_Type{};
      return;
    }
    // A loop that is a tabulated setting names its group.
    if (spg.Spg_Number <= 0) identify_tabulated_setting(spg);
  }

  // Conversion to the conventions of the library.
  const float M = static_cast<float>(std::max(1, spg.Multiplicity));
  for (int i = 1; i <= atoms.natoms; ++i) {
    Atom_Type& a = atoms.atom(i);
    a.mult = get_multip_pos(a.x, spg);
    a.occ = a.occ * static_cast<float>(a.mult) / M;
    if (a.occ < 1.0e-5f) a.occ = static_cast<float>(a.mult) / M;
    if (a.th_type == "aniso") {
      a.u = convert_u_betas(a.u, cell);
      a.u_std = convert_u_betas(a.u_std, cell);
      a.u_type = "beta";
    } else {
      a.biso = eight_pi2 * a.u_eq;
    }
  }
}

}  // namespace korv
