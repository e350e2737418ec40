/*
 * Turns numbers into short fraction texts and back, and does the same for 3x3 matrices written as
 * combinations of three letters, such as "a-b,a+b,2c". Writing goes through fraction_text, whose
 * output get_symb_from_mat splits and joins to the letters. Reading runs downwards: get_transf
 * parts matrix from origin, get_mat_from_symb takes the components, get_num_string the signed
 * terms, read_fract the coefficients. Errors travel in the module's error pair; get_mat_from_symb
 * and get_transf clear it on entry, whereas read_fract and get_num_string only set it, so their
 * direct callers must clear it beforehand.
 */
#include "korv_string_utilities.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_math_general.h"
#include "korv_text.h"

namespace korv {

namespace {

// Widths of one fraction family: the largest numerator and denominator tried,
// the integer fields for x > 0 and x <= 0, the fixed forms Fw.d of the decimals.
struct FractionStyle {
  int max_nm;
  // The positive widths leave out the sign, because fraction_text puts the "+" in front itself;
  // the others include a column for "-".
  int int_w_pos, int_w_neg;
  int dec_w_pos, dec_d_pos;
  int dec_w_neg, dec_d_neg;
  // Must hold the widest decimal with its sign: "+" and F7.3 make 8, as does F8.4.
  size_t slot;  // characters the family needs for one number
};

constexpr FractionStyle one_digit{9, 2, 3, 7, 3, 8, 4, 8};
constexpr FractionStyle two_digit{24, 3, 4, 9, 4, 10, 4, 10};

// A negative d leaves out the decimals: ('i', 2) gives "(i2)", ('f', 7, 3) gives "(f7.3)".
std::string edit(char letter, int w, int d = -1) {
  std::string f = "(" + std::string(1, letter) + std::to_string(w);
  if (d >= 0) f += "." + std::to_string(d);
  return f + ")";
}

std::string without_blanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out.push_back(c);
  return out;
}

// The fraction text of x, blanks removed.
std::string fraction_text(float x, const FractionStyle& st) {
  if (!std::isnan(x) && zbelongn(x)) {
    const int k = static_cast<int>(std::lround(x));  // zbelongn keeps x inside the int range
    if (x > 0.0f) return without_blanks("+" + io::fmt(edit('i', st.int_w_pos), k));
    return without_blanks(io::fmt(edit('i', st.int_w_neg), k));
  }
  const float ax = std::abs(x);
  // Numerators rise from 1 and the first match wins, so the fraction comes out in lowest terms:
  // 0.5 stops at 1/2 before 2/4 is tried, and 1.5 is found as 3/2.
  for (int n = 1; n <= st.max_nm; ++n)
    for (int m = 2; m <= st.max_nm; ++m) {
      const float diff = static_cast<float>(n) / static_cast<float>(m) - ax;  // single precision
      if (negligibler(diff)) return (x > 0.0f ? "+" : "-") + std::to_string(n) + "/" + std::to_string(m);
    }
  if (x > 0.0f) return without_blanks("+" + io::fmt(edit('f', st.dec_w_pos, st.dec_d_pos), x));
  return without_blanks(io::fmt(edit('f', st.dec_w_neg, st.dec_d_neg), x));
}

void fraction_triplet(const Vec3f& v, std::string& text, const FractionStyle& st) {
  std::string out = "(";
  for (int i = 1; i <= 3; ++i) {
    std::string slot = fixed_text(fraction_text(v(i), st), st.slot);
    // Triplets show no plus signs: the "+" becomes a blank that the final without_blanks removes,
    // so (0.5, -0.5, 0) ends as "(1/2,-1/2,0)".
    const size_t plus = slot.find('+');
    if (plus != std::string::npos) slot[plus] = ' ';
    out += slot;
    out += i < 3 ? "," : ")";
  }
  set_text(text, without_blanks(out));
}

// k counts from 1. A code shorter than k gives a blank, which get_num_string cannot find in its
// blank-free terms, so that column stays zero.
char code_letter(std::string_view code, int k) {
  return static_cast<size_t>(k) <= code.size() ? code[static_cast<size_t>(k - 1)] : ' ';
}

// Reads one real in free format; false when the text holds none or its value
// is not a finite single-precision number.
bool read_one_real(std::string_view text, float& x) {
  double d = 0.0;
  if (io::read_list_real(text, d) != 0) return false;
  // Checked while still a double: 1e39 is finite there but exceeds the float range, where the cast
  // would be undefined.
  if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
  x = static_cast<float>(d);
  return true;
}

void illegal_symbol(std::string_view piece) {
  set_string_error(" The provided symbol is illegal: " + std::string(trimmed(piece)));
}

// 1-based positions of '+' and '-' in text(1..n), outside double-quoted stretches.
std::vector<int> sign_positions(std::string_view text, int n) {
  std::vector<int> signs;
  bool quoted = false;
  for (int i = 1; i <= n; ++i) {
    const char c = text[static_cast<size_t>(i - 1)];
    // A quote that is never closed hides the signs up to the end of the text.
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && (c == '+' || c == '-'))
      signs.push_back(i);
  }
  return signs;
}

// Uses the same quote toggle as the position loop in get_transf; the two must agree.
int count_commas_outside_quotes(std::string_view text) {
  int count = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && c == ',')
      ++count;
  }
  return count;
}

}  // namespace

void get_fraction_1dig(float x, std::string& text) { set_text(text, fraction_text(x, one_digit)); }

void get_fraction_2dig(float x, std::string& text) { set_text(text, fraction_text(x, two_digit)); }

void frac_trans_1dig(const Vec3f& v, std::string& text) { fraction_triplet(v, text, one_digit); }

void frac_trans_2dig(const Vec3f& v, std::string& text) { fraction_triplet(v, text, two_digit); }

void read_fract(std::string_view text, float& value) {
  const int n = len_trim(text);
  if (n == 0) {
    // A missing coefficient counts as one and a lone sign as plus or minus one; get_num_string
    // relies on the latter once it has blanked the letter of "-a".
    value = 1.0f;
    return;
  }
  if (n == 1 && (text[0] == '+' || text[0] == '-')) {
    value = text[0] == '+' ? 1.0f : -1.0f;
    return;
  }
  const std::string_view t = text.substr(0, static_cast<size_t>(n));
  const int p = text_index(t, "/");
  if (p == 0) {
    float x = 0.0f;
    if (!read_one_real(t, x)) {
      value = 0.0f;
      illegal_symbol(t);
      return;
    }
    value = x;
    return;
  }
  const std::string_view num_text = slice(t, 1, p - 1);
  const std::string_view den_text = slice(t, p + 1, n);
  float num = 0.0f, den = 0.0f;
  // The message quotes only the half that could not be read; value is 0 after every failure.
  if (!read_one_real(num_text, num)) {
    value = 0.0f;
    illegal_symbol(num_text);
    return;
  }
  if (!read_one_real(den_text, den)) {
    value = 0.0f;
    illegal_symbol(den_text);
    return;
  }
  const float q = num / den;  // single precision
  // Also catches 0/0, which is NaN and not an infinity.
  if (!std::isfinite(q)) {     // a zero denominator, or an overflow
    value = 0.0f;
    illegal_symbol(t);
    return;
  }
  value = q;
}

void get_num_string(std::string_view text, Vec3f& v, std::string_view code) {
  // Letters that do not occur keep this zero, as does the whole vector on the two early returns
  // below, which set no error.
  for (int k = 1; k <= 3; ++k) v(k) = 0.0f;
  const int n = len_trim(text);
  const std::vector<int> signs = sign_positions(text, n);
  if (signs.size() > 3) return;

  // Terms are cut before each sign; a "+" is dropped, a "-" heads its term.
  std::vector<std::string_view> terms;
  // Text before the first sign is a term of its own: "a-b+c" has signs at 2 and 4 and gives "a",
  // "-b" and "c". A leading sign has nothing before it, so no term is pushed here.
  if (signs.empty() || signs.front() > 1) terms.push_back(slice(text, 1, signs.empty() ? n : signs.front() - 1));
  for (size_t j = 0; j < signs.size(); ++j) {
    const int from = signs[j];
    const int to = j + 1 < signs.size() ? signs[j + 1] - 1 : n;
    terms.push_back(slice(text, text[static_cast<size_t>(from - 1)] == '+' ? from + 1 : from, to));
  }
  if (terms.size() > 3) return;  // three signs, none leading: not a combination of three terms

  bool used[3] = {false, false, false};
  for (std::string_view term : terms) {
    std::string t = without_blanks(term);
    int k = 0;
    size_t q = std::string::npos;
    for (int kk = 1; kk <= 3 && k == 0; ++kk) {
      q = t.find(code_letter(code, kk));
      if (q != std::string::npos) k = kk;
    }
    // A term without a code letter, such as a bare number, adds nothing.
    if (k == 0) continue;
    // A letter may head one term only: "a+a" is an error, not 2, and the value of the first term
    // stays in v.
    if (used[k - 1]) {
      illegal_symbol(text);
      return;
    }
    used[k - 1] = true;
    // The letter stands for 1 where nothing else gives the coefficient: 'a',
    // 'a/2', '-a/2'; otherwise it is dropped: '2a', '-a', '1/2a'.
    const bool slash_after = q + 1 < t.size() && t[q + 1] == '/';
    const bool as_one = t.size() == 1 || (q == 0 && slash_after) || (q > 0 && t[q - 1] == '-' && slash_after);
    t[q] = as_one ? '1' : ' ';
    float value = 0.0f;
    // Blanks are removed again because the dropped letter may leave one inside: "2a/3" became "2
    // /3" and must read as 2/3. A failure does not end the loop; the error pair reports it.
    read_fract(without_blanks(t), value);
    v(k) = value;
  }
}

void get_mat_from_symb(std::string_view text, Mat3f& mat, std::string_view code) {
  init_err_string();
  const int p1 = text_index(text, ",");
  const int p2 = text_index(text, ",", true);
  const int n = static_cast<int>(text.size());
  std::string comp[3];
  if (p1 == 0) {
    comp[2] = without_blanks(text);
  } else {
    comp[0] = without_blanks(slice(text, 1, p1 - 1));
    comp[1] = without_blanks(slice(text, p1 + 1, p2 - 1));
    comp[2] = without_blanks(slice(text, p2 + 1, n));
  }
  for (int i = 1; i <= 3; ++i) {
    Vec3f row{};
    get_num_string(comp[i - 1], row, code);
    // Component i fills row i: "a-b,a+b,2c" gives the rows (1,-1,0), (1,1,0) and (0,0,2).
    for (int k = 1; k <= 3; ++k) mat(i, k) = row(k);
  }
}

void get_transf(std::string_view text, Mat3f& mat, Vec3f& origin, std::optional<std::string_view> code) {
  init_err_string();
  std::string letters = "abc";
  char sep = ';';
  if (code) {
    // Three letters, then the separator. The text is lowered below but these letters are not, so
    // they must be given in lower case.
    const std::string c = fixed_text(*code, 4);
    letters = c.substr(0, 3);
    sep = c[3];
  }

  std::string copy(text);
  if (const size_t p = copy.find('('); p != std::string::npos) copy[p] = ' ';
  if (const size_t p = copy.find(')'); p != std::string::npos) copy[p] = ' ';
  copy = l_case(copy);
  copy = adjustl(copy);

  const size_t s = copy.find(sep);
  if (s == std::string::npos) {
    // mat and origin are left untouched on this return.
    set_string_error(" No appropriate separator (" + std::string(1, sep) + ") is present in the input string:" +
                     std::string(trimmed(text)));
    return;
  }
  std::string part_a = copy.substr(0, s);
  std::string part_b = copy.substr(s + 1);
  // The parts may come in either order, told apart by the first letter: "0,0,1/2;a,b,c" reads like
  // "a,b,c;0,0,1/2".
  const bool a_is_matrix = part_a.find(letters[0]) != std::string::npos;
  const std::string& matrix_part = a_is_matrix ? part_a : part_b;
  const std::string& origin_part = a_is_matrix ? part_b : part_a;

  // Must run before the origin is read: it clears the error pair and would wipe out a message from
  // read_fract.
  get_mat_from_symb(matrix_part, mat, letters);
  if (String_Error_Flag)
    set_string_error(" Bad matrix setting...: " + std::string(trimmed(String_Error_Message)));

  const std::string_view orig = trimmed(origin_part);
  // Exactly two commas must be sure before the loop below, which writes c[nc++] with no bound of
  // its own.
  if (count_commas_outside_quotes(orig) != 2) {
    set_string_error(" Bad origin setting...: " + std::string(orig));
    return;
  }
  // The two commas outside quotes.
  int c[2] = {0, 0};
  int nc = 0;
  bool quoted = false;
  for (int i = 1; i <= static_cast<int>(orig.size()); ++i) {
    const char ch = orig[static_cast<size_t>(i - 1)];
    if (ch == '"')
      quoted = !quoted;
    else if (!quoted && ch == ',')
      c[nc++] = i;
  }
  const std::string_view pieces[3] = {slice(orig, 1, c[0] - 1), slice(orig, c[0] + 1, c[1] - 1),
                                      slice(orig, c[1] + 1, static_cast<int>(orig.size()))};
  for (int i = 1; i <= 3; ++i) {
    // read_fract takes a blank text as 1.
    read_fract(pieces[i - 1], origin(i));
  }
  if (String_Error_Flag)
    set_string_error(" Bad origing setting...: " + std::string(trimmed(String_Error_Message)) + " :: " +
                     std::string(orig));
}

void get_symb_from_mat(const Mat3f& mat, std::string& text, std::string_view code) {
  std::string out;
  for (int i = 1; i <= 3; ++i) {
    const Vec3f row{{mat(i, 1), mat(i, 2), mat(i, 3)}};
    // Room for three slots, two commas and two parentheses: 3 * 10 + 4 = 34.
    std::string triplet(3 * two_digit.slot + 4, ' ');
    frac_trans_2dig(row, triplet);
    const std::string inner = std::string(slice(trimmed(triplet), 2, len_trim(triplet) - 1));

    std::string component;
    size_t from = 0;
    for (int k = 1; k <= 3; ++k) {
      const size_t comma = k < 3 ? inner.find(',', from) : inner.size();
      const std::string f = inner.substr(from, comma - from);
      from = comma + 1;
      // Zero coefficients are left out, so a row of zeros gives an empty component, though its
      // comma is still written.
      if (f.empty() || f == "0") continue;
      const std::string letter(1, code_letter(code, k));
      std::string term;
      // The letter goes between numerator and slash, and a 1 is not written: "2/3" becomes "2a/3",
      // "1/2" becomes "a/2", "-1" becomes "-a". get_num_string reads these forms back.
      const size_t slash = f.find('/');
      const std::string head = f.substr(0, slash);  // the whole text when no "/"
      const std::string tail = slash == std::string::npos ? "" : f.substr(slash);
      if (head == "1")
        term = letter + tail;
      else if (head == "-1")
        term = "-" + letter + tail;
      else
        term = head + letter + tail;
      // The triplet has lost its plus signs, so they are put back between terms: "1/2,1/2,0" gives
      // "a/2+b/2".
      if (!component.empty() && term[0] != '-') component += "+";
      component += term;
    }
    out += component;
    if (i < 3) out += ",";
  }
  set_text(text, without_blanks(out));
}

}  // namespace korv
