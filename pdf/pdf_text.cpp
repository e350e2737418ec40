/*
 * Edits, splits, scans and converts texts that behave like fixed-length character fields. In-place
 * editors build a new string and hand it to Put, which restores the old length. The word cutters
 * first normalize blanks, then scan with Word_To_Delimiter, which steps over escaped characters.
 * Text-to-number routines share one path, Read_Number_Text and then Read_Double, and differ in
 * their range tests and in what a failure leaves in the target. Numbers become text through
 * To_Text, which Name_Value wraps to write a labelled line. Nothing here keeps changing state
 * between calls.
 */
#include "pdf_text.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace pdf {

namespace {

bool Is_Blank(char c) { return c == ' ' || c == '\t'; }
// The cast keeps characters above 127 from turning negative where char is signed, which would
// class them as control characters.
bool Is_Control(char c) { return static_cast<unsigned char>(c) < 33 && !Is_Blank(c); }

// Replaces text by r, kept at text's length.
void Put(std::string& text, std::string r) {
  // r is a separate copy, so callers may build it from text itself. Resizing both pads a short
  // result and cuts a long one.
  r.resize(text.size(), ' ');
  text = r;
}

std::string Left(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && Is_Blank(t[i])) ++i;
  return std::string(t.substr(i));
}

std::string Case_Unquoted(std::string_view text, bool upper) {
  std::string t(korv::trimmed(text));
  char quote = 0;
  for (char& c : t) {
    // Only the character that opened the quote closes it, so the apostrophe in "it's" does not end
    // a double-quoted part. A quote left open protects everything to the end.
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (upper && c >= 'a' && c <= 'z') c = char(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = char(c + 32);
  }
  return t;
}

// Copies a word up to the first delimiter, a backslash taking the next
// character with it; pos is left at the delimiter (or the end).
std::string Word_To_Delimiter(const std::string& t, std::string_view delims, size_t& pos) {
  std::string w;
  while (pos < t.size()) {
    char c = t[pos];
    // The backslash stays in the word, so Split_At_Delimiters can strip it later while
    // Cut_First_Word hands it on. A backslash that is the last character has nothing to escape and
    // is treated like any other character.
    if (c == '\\' && pos + 1 < t.size()) {
      w += c;
      w += t[pos + 1];
      pos += 2;
      continue;
    }
    if (delims.find(c) != std::string_view::npos) break;
    w += c;
    ++pos;
  }
  return w;
}

// Free-format read of one number; 0 on success.
int Read_Double(std::string_view text, double& v) {
  std::string t = Left(text);
  // Only the first item counts: "12 abc" reads as 12, and a text starting with a comma leaves
  // nothing and gives 1.
  size_t e = t.find_first_of(" ,\t");
  if (e != std::string::npos) t.resize(e);
  if (t.empty()) return 1;
  // A free-format read takes no hexadecimal number (strtod would: 0x10).
  if (t.find_first_of("xX") != std::string::npos) return 2;
  // strtod knows no d exponent, so "1.5D3" is read as 1.5e3.
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'e';
  char* end = nullptr;
  double x = std::strtod(t.c_str(), &end);
  // strtod stops quietly at the first character it cannot use. Requiring it to reach the end
  // rejects "12abc", and v stays unset.
  if (end != t.c_str() + t.size()) return 2;
  v = x;
  return 0;
}

// Steps 1-3 of every text-to-number conversion.
int Read_Number_Text(std::string_view text, double& v) {
  const int last = korv::len_trim(text);
  if (last < 1) return 1;
  // "1.5E" and "1.5E+" end here with their own status. "1.5D" passes this test and fails in
  // Read_Double with 2.
  if (text.find_first_of("eE") != std::string_view::npos && !Is_Digit(text[size_t(last - 1)]))
    return Text_Status_Exponent;
  return Read_Double(text.substr(0, size_t(last)), v);
}

// Out of range: a magnitude above limit, or a rounded value T cannot hold
// (2^63 itself for an int64).
template <class T>
int Text_To_Int(std::string_view text, T& value, double limit) {
  double v = 0.0;
  int st = Read_Number_Text(text, v);
  // The second test is negated so that a NaN, for which every comparison is false, is refused too.
  // It compares with 2^63 as the negated minimum because the int64 maximum has no exact double.
  if (st == 0 && (std::fabs(v) > limit || !(std::round(v) < -double(std::numeric_limits<T>::min()))))
    return Text_Status_Range;
  // llround takes halves away from zero: 2.5 gives 3, -2.5 gives -3. An unreadable text sets value
  // to 0, whereas a range failure has already returned with value untouched.
  value = st == 0 ? T(std::llround(v)) : T(0);
  return st;
}

template <class T>
void To_Text(T value, std::string& text, std::string_view format) {
  std::string f = "(" + std::string(korv::trimmed(format)) + ")";
  std::string s = korv::io::fmt(f, value);
  // An empty text takes the full formatted width before left adjustment, so "   42" ends up as "42
  // ".
  if (text.empty()) text = std::string(s.size(), ' ');
  Put(text, Left(s));
}

template <class T>
void Name_Value(int unit, std::string_view name, T value, std::string_view format) {
  std::string s(32, ' ');
  To_Text(value, s, format);
  Trim_Trailing_Zeros(s);
  korv::io::write_line(unit, " " + std::string(korv::trimmed(name)) + " = " + std::string(korv::trimmed(s)));
}

}  // namespace

bool Is_Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

void Compress_Blanks(std::string& text) {
  std::string t = Left(text), r;
  bool in_run = false;
  for (char c : t) {
    if (Is_Control(c)) continue;  // dropped, a run goes on across it
    if (Is_Blank(c)) {
      if (!in_run) r += ' ';
      in_run = true;
      continue;
    }
    in_run = false;
    r += c;
  }
  // A control character at the start can hide a blank from the first Left; this second pass
  // removes the blank it leaves in front.
  Put(text, Left(r));
}

void Remove_Blanks(std::string& text) {
  std::string r;
  for (char c : Left(text))
    if (static_cast<unsigned char>(c) >= 33) r += c;
  Put(text, r);
}

void Keep_Letters(std::string& text) {
  std::string r;
  for (char c : Left(text))
    if (Is_Letter(c)) r += c;
  Put(text, r);
}

void Remove_Escapes(std::string& text) {
  std::string t = Left(text), r;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\') {
      // Taking the next character here, whatever it is, makes a double backslash yield one
      // backslash. A lone one at the end is dropped.
      if (i + 1 < t.size()) r += t[++i];
      continue;
    }
    r += t[i];
  }
  Put(text, r);
}

std::string Upper_Case_Unquoted(std::string_view text) { return Case_Unquoted(text, true); }
std::string Lower_Case_Unquoted(std::string_view text) { return Case_Unquoted(text, false); }

void Shift_Text(std::string& text, int n) {
  const int len = int(text.size());
  if (n == 0) return;
  // Beyond this point the shift is shorter than the text, which keeps both substr calls in range.
  // "abcde" becomes "  abc" for 2 and "cde  " for -2.
  if (std::abs(n) >= len) {
    text.assign(size_t(len), ' ');
    return;
  }
  if (n < 0)
    Put(text, text.substr(size_t(-n)));
  else
    Put(text, std::string(size_t(n), ' ') + text.substr(0, size_t(len - n)));
}

void Insert_Text(std::string& text, std::string_view insert, int position) {
  std::string_view ins = korv::trimmed(insert);
  if (ins.empty() || position < 1 || position > int(text.size())) return;
  // The tail moves right and falls off the end: "XY" at position 3 of "abcdef" gives "abXYcd".
  Put(text, text.substr(0, size_t(position - 1)) + std::string(ins) + text.substr(size_t(position - 1)));
}

void Cut_Substring(std::string& text, std::string_view substring) {
  const size_t n = size_t(korv::len_trim(substring));
  if (n == 0) return;
  size_t p = text.find(substring);
  if (p == std::string::npos) return;
  // Trailing blanks help to find the place but are not removed: cutting "ab " from "ab cd" leaves
  // " cd  ".
  Put(text, text.substr(0, p) + text.substr(p + n));
}

// Each search restarts at the beginning, so an occurrence formed by a cut goes too: "ab" in "aabb"
// leaves only blanks. The loop ends because every cut removes a nonblank character and Put adds
// only blanks.
void Cut_All_Substrings(std::string& text, std::string_view substring) {
  if (korv::len_trim(substring) == 0) return;  // a blank pattern is found everywhere and removes nothing
  while (text.find(substring) != std::string::npos) Cut_Substring(text, substring);
}

int Split_At_Delimiters(std::string_view text, std::string_view delimiters, korv::Array1<std::string>& words) {
  for (int k = 1; k <= words.size(); ++k) words(k).assign(words(k).size(), ' ');
  std::string rest(text);
  // Tabs become blanks here, so words separated by tabs are cut only if delimiters contains a
  // blank.
  Compress_Blanks(rest);
  rest = std::string(korv::trimmed(rest));
  int n = 0;
  while (!korv::trimmed(rest).empty()) {
    ++n;
    Compress_Blanks(rest);
    rest = std::string(korv::trimmed(rest));
    size_t pos = 0;
    std::string w = Word_To_Delimiter(rest, delimiters, pos);
    if (pos < rest.size()) {
      size_t next = pos + 1;
      // With " ," as the set, "a ,b" gives two words, while "a,,b" gives three, the middle one
      // blank.
      if (rest[pos] == ' ' && next < rest.size() && delimiters.find(rest[next]) != std::string_view::npos) ++next;
      rest = rest.substr(next);
    } else {
      rest.clear();
    }
    // Escapes may go only after the cut, since until then they shield delimiters inside the word.
    Remove_Escapes(w);
    if (n <= words.size()) korv::set_text(words(n), korv::trimmed(w));
  }
  return n;
}

void Cut_First_Word(std::string& text, std::string_view delimiters, std::string& word, char* found) {
  if (found) *found = ' ';
  std::string t(text);
  Compress_Blanks(t);
  t = std::string(korv::trimmed(t));
  // A blank text leaves both text and word as they were.
  if (t.empty()) return;
  size_t pos = 0;
  std::string w = Word_To_Delimiter(t, delimiters, pos);
  std::string rest;
  if (pos < t.size()) {
    char d = t[pos];
    size_t next = pos + 1;
    // The blank gives way to the delimiter behind it: "a ,b" reports the comma and leaves "b".
    if (d == ' ' && next < t.size() && delimiters.find(t[next]) != std::string_view::npos) d = t[next++];
    if (found) *found = d;
    rest = Left(t.substr(next));
  }
  if (word.empty()) word = std::string(w.size(), ' ');
  Put(word, w);
  Put(text, rest);
}

void Find_Matching_Delimiter(std::string_view text, int position, int& match) {
  auto say = [](const std::string& m) { korv::io::write_line(korv::io::stdout_unit, m); };
  // A position outside the text becomes a blank, which is no bracket and so ends in the message
  // below.
  const char ch = position >= 1 && position <= int(text.size()) ? text[size_t(position - 1)] : ' ';
  static const std::string open = "([{<", close = ")]}>";
  char partner = 0;
  int dir = 0;
  if (size_t k = open.find(ch); k != std::string::npos) {
    partner = close[k];
    dir = 1;
  } else if (size_t q = close.find(ch); q != std::string::npos) {
    partner = open[q];
    dir = -1;
  } else {
    say(std::string(1, ch) + " is not a valid delimiter");
    return;
  }
  const int end = dir > 0 ? korv::len_trim(text) : 1;
  // Depth counts the starting bracket, and only its own kind matters. From position 1 of "(a(b))"
  // it goes to 2, 1 and 0, so match is 6.
  int depth = 1;
  for (int i = position + dir; dir > 0 ? i <= end : i >= end; i += dir) {
    char c = text[size_t(i - 1)];
    if (c == ch) ++depth;
    if (c == partner && --depth == 0) {
      match = i;
      return;
    }
  }
  say(std::string(1, ch) + " has no matching delimiter");
}

int Text_To_Real_dp(std::string_view text, double& value) {
  double v = 0.0;
  int st = Read_Number_Text(text, v);
  // Unlike the float and integer versions, an unreadable text leaves value unchanged.
  if (st == 0) value = v;
  return st;
}

int Text_To_Real_sp(std::string_view text, float& value) {
  double v = 0.0;
  int st = Read_Number_Text(text, v);
  if (st == 0 && std::fabs(v) > std::numeric_limits<float>::max()) return Text_Status_Range;
  value = st == 0 ? float(v) : 0.0f;
  return st;
}

int Text_To_Int_i8(std::string_view text, std::int64_t& value) { return Text_To_Int(text, value, 9223372036854775808.0); }
int Text_To_Int_i4(std::string_view text, int& value) { return Text_To_Int(text, value, 2147483647.0); }

void Number_To_Text_dp(double value, std::string& text, std::string_view format) { To_Text(value, text, format); }
void Number_To_Text_sp(float value, std::string& text, std::string_view format) { To_Text(value, text, format); }
void Number_To_Text_i8(std::int64_t value, std::string& text, std::string_view format) {
  // std::int64_t is long on some platforms; the cast gives the template the same type everywhere.
  To_Text(static_cast<long long>(value), text, format);
}
void Number_To_Text_i4(int value, std::string& text, std::string_view format) { To_Text(value, text, format); }

void Write_Name_Value_dp(int unit, std::string_view name, double value, std::string_view format) {
  Name_Value(unit, name, value, format);
}
void Write_Name_Value_sp(int unit, std::string_view name, float value, std::string_view format) {
  Name_Value(unit, name, value, format);
}
void Write_Name_Value_i8(int unit, std::string_view name, std::int64_t value, std::string_view format) {
  Name_Value(unit, name, static_cast<long long>(value), format);
}
void Write_Name_Value_i4(int unit, std::string_view name, int value, std::string_view format) {
  Name_Value(unit, name, value, format);
}

void Trim_Trailing_Zeros(std::string& text) {
  std::string t(korv::trimmed(text));
  std::string expo;
  size_t e = t.find_first_of("eE");
  if (e != std::string::npos) {
    // Setting the exponent aside protects its own zeros, as in "1.50E+10", which becomes
    // "1.5E+10".
    expo = t.substr(e, 10);
    t.resize(e);
  }
  // Without a point the zeros are significant, so 100 stays 100.
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t += '0';
  }
  Put(text, t + expo);
}

int Read_Noncomment_Line(int unit, std::string& line) {
  for (;;) {
    std::string l;
    int st = korv::io::read_line(unit, l);
    // On any nonzero status line keeps its former content.
    if (st != 0) return st;
    l = Left(l);
    if (!l.empty() && l[0] == '!') continue;
    size_t p = l.find('!');
    if (p != std::string::npos) l.resize(p);
    if (korv::trimmed(l).empty()) continue;
    line = std::string(korv::trimmed(l));
    return 0;
  }
}

}  // namespace pdf
