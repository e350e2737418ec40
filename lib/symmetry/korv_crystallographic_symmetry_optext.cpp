/*
 * Turns operator texts such as "x+1/2,-y,z" into integer rotations and translations and writes
 * them back, and does the same for magnetic operators, generators and translation codes such as
 * "_3.654". The two operator readers clear the error state, then take the text field by field and
 * stop at the first one they cannot read, so a caller must look at the error state before using
 * the result. The writers build their text in a local buffer and fit it to the length the caller's
 * string already has. Fractions are formatted through one small table of recent values that the
 * writers share.
 */
#include "korv_crystallographic_symmetry_optext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "korv_io_format.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

// It is also the tolerance within which get_symsymbr takes a coefficient for 1 or -1, so 0.9999 is
// written as a bare letter.
constexpr float significant = 0.0002f;  // smallest translation written

bool is_coord_letter(char c) { return c == 'x' || c == 'y' || c == 'z' || c == 'X' || c == 'Y' || c == 'Z'; }

// Whatever is not x or y gives column 3, so the character must have passed is_coord_letter first.
int coord_column(char c) {
  switch (c) {
    case 'x': case 'X': return 1;
    case 'y': case 'Y': return 2;
    default: return 3;
  }
}

std::string without_blanks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ') out.push_back(c);
  return out;
}

// Short text held in place (a fraction, an operator row).
template <int Cap>
struct Small_Text {
  // The characters are not initialised; just the first n of them mean anything.
  char c[Cap];
  int n = 0;
  // Characters beyond the capacity are dropped without notice, so Cap has to cover the longest
  // text expected.
  void push(char ch) {
    if (n < Cap) c[n++] = ch;
  }
  void append(std::string_view t) {
    for (char ch : t) push(ch);
  }
  // The view points into this object, so the object must outlive it. get_symsymbr therefore keeps
  // each fraction in a local variable before taking its view.
  std::string_view view() const { return std::string_view(c, static_cast<size_t>(n)); }
};

using Fraction_Text = Small_Text<24>;

// Text of get_fraction_2dig without blanks: "+1", "0", "-1/2", "+0.1234"
// (at most 11 characters: the widest edit field is 10, with its sign).
// The text depends only on x and on the tolerance epsg, so the texts of
// the last values seen are kept, keyed by both bit patterns: the operator
// texts of a group ask for the same few twelfths over and over.
Fraction_Text fraction_of(float x) {
  struct Entry {
    uint32_t x_bits = 0, eps_bits = 0;
    bool used = false;
    Fraction_Text text;
  };
  static Entry cache[64];
  uint32_t xb = 0, eb = 0;
  // Comparing bit patterns makes the key exact: 0.0 and -0.0 get separate entries, and a change of
  // epsg can never bring back a text made with the old tolerance.
  std::memcpy(&xb, &x, sizeof xb);
  std::memcpy(&eb, &epsg, sizeof eb);
  // The product wraps at 32 bits and the shift by 26 leaves its top 6 bits, a slot from 0 to 63.
  // The shift and the table size of 64 must be changed together. Values that share a slot replace
  // each other, which costs time but not correctness, as both keys are compared.
  Entry& e = cache[((xb ^ (eb >> 7)) * 2654435761u) >> 26];
  if (e.used && e.x_bits == xb && e.eps_bits == eb) return e.text;
  std::string t = blank_text(16);
  get_fraction_2dig(x, t);
  Fraction_Text f;
  for (char ch : t)
    if (ch != ' ') f.push(ch);
  e.x_bits = xb;
  e.eps_bits = eb;
  e.text = f;
  e.used = true;
  // The text is returned as a copy, so a later value landing in the same slot does not alter it.
  return f;
}

std::string fraction(float x) { return std::string(fraction_of(x).view()); }

// src into field, keeping the field's length (set_text without its
// temporary; src must not alias field).
void put_field(std::string& field, std::string_view src) {
  // With a field of 5 characters "-x,y,z" leaves "-x,y,"; a longer field gets blanks after the
  // text. The field never grows, so an empty one stays empty.
  const size_t n = std::min(field.size(), src.size());
  if (n > 0) std::memcpy(field.data(), src.data(), n);
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), ' ');
}

void replace_all(std::string& s, char from, char to) {
  for (char& c : s)
    if (c == from) c = to;
}

// Looks for lower-case letters only; check_generator lowers its text before coming here.
bool has_xyz(std::string_view s) { return s.find_first_of("xyz") != std::string_view::npos; }

// ---- read_xsym / read_msymm: one field ----------------------------------

// Outcome of reading one field of an operator text.
enum class Field_Status { ok, blank, invalid, zero_denominator };

// The position next means something only when separator is true. After an invalid character it is
// still 0, and at the end of the text it lies beyond the last character.
struct Field_Result {
  Field_Status status = Field_Status::ok;
  bool separator = false;  // the field ended at "," or "*"
  int next = 0;            // position after the separator
  char bad = ' ';          // the invalid character
};

// One field of an operator text from position pos (1-based) up to L: row i
// of rot and, in tr, its translation.
Field_Result read_field(std::string_view text, int pos, int L, int i, Mat3i& rot, float& tr) {
  Field_Result r;
  // The sign and the coefficient wait for the next letter, while tsign keeps the sign that belongs
  // to the number. They are separate because in "-x+1/2" the letter and the translation have
  // different signs.
  int sign = 1, coef = 1, tsign = 1;
  float value = 0.0f;
  double den = 0.0;
  bool den_read = false, point = false, slash = false, any = false;
  int ndec = 0;
  int j = pos;
  for (; j <= L; ++j) {
    const char c = text[static_cast<size_t>(j - 1)];
    if (c == ' ') continue;
    if (c == ',' || c == '*') {
      r.separator = true;
      break;
    }
    any = true;
    if (c == '+') {
      sign = 1;
    } else if (c == '-') {
      sign = -1;
    } else if (is_coord_letter(c)) {
      // Resetting the sign and the coefficient after a letter keeps them from spilling over to the
      // next one.
      rot(i, coord_column(c)) = sign * coef;  // set, not added
      sign = 1;
      coef = 1;
    } else if (c == '.') {
      point = true;
    } else if (c == '/') {
      slash = true;
    } else if (c >= '0' && c <= '9') {
      const int d = c - '0';
      // With j counted from 1, text[j] is the very next character, blanks included. A digit right
      // before a letter is its coefficient, so "2x" sets 2 in the matrix, while in "2 x" the 2
      // counts as a translation.
      const char after = j < static_cast<int>(text.size()) ? text[static_cast<size_t>(j)] : ' ';
      if (is_coord_letter(after)) {
        coef = d;  // one digit only
      } else {
        // The sign is not reset after a digit, because each later digit sets tsign again: in
        // "-1/2" the 2 must still find the minus, or the translation would turn positive.
        tsign = sign;
        if (slash) {
          den = den * 10.0 + d;
          den_read = true;
        } else if (point) {
          ++ndec;
          value += static_cast<float>(d) / std::pow(10.0f, static_cast<float>(ndec));
        } else {
          value = value * 10.0f + static_cast<float>(d);
        }
      }
    } else {
      // Letters read before the bad character have already been stored in the row, but the
      // translation is left as it was.
      r.status = Field_Status::invalid;
      r.bad = c;
      return r;
    }
  }
  r.next = j + 1;
  if (!any) {
    r.status = Field_Status::blank;
    return r;
  }
  // The test needs den_read, since the denominator is also 0 when there is none. A slash with no
  // digit after it, as in "1/", leaves den_read false and the number stands as 1.
  if (den_read && den == 0.0) {
    r.status = Field_Status::zero_denominator;
    return r;
  }
  // For "x-1/2" value is 1, tsign -1 and den 2, which gives -0.5. The division is done in double
  // and rounded once to float.
  tr = static_cast<float>(tsign) * value;
  if (den_read) tr = static_cast<float>(static_cast<double>(tr) / den);
  return r;
}

// One field of a magnetic operator text (letters u v w, no numbers).
Field_Result read_mag_field(std::string_view text, int pos, int L, int i, Mat3i& rot) {
  Field_Result r;
  int sign = 1;
  bool any = false;
  int j = pos;
  for (; j <= L; ++j) {
    const char c = text[static_cast<size_t>(j - 1)];
    if (c == ' ') continue;
    if (c == ',' || c == '*') {
      r.separator = true;
      break;
    }
    any = true;
    if (c == '+') {
      sign = 1;
    } else if (c == '-') {
      sign = -1;
    } else if (c == 'u' || c == 'v' || c == 'w') {
      // The letters u, v, w follow one another in the character set, so the difference gives
      // columns 1, 2, 3. Upper case is rejected as invalid, which is why read_msymm lowers the
      // text first.
      rot(i, c - 'u' + 1) = sign;
      sign = 1;
    } else {
      r.status = Field_Status::invalid;
      r.bad = c;
      return r;
    }
  }
  r.next = j + 1;
  if (!any) r.status = Field_Status::blank;
  return r;
}

// ---- check_generator ------------------------------------------------------

// Cuts a translation standing at the end or the start of one component.
void cut_translation(std::string& part) {
  // The last sign is tried first: in "x+1/2" no letter follows it and the tail goes, leaving "x".
  // Otherwise the first sign is tried: in "1/2-x" no letter precedes it and the head goes, with
  // the minus kept, leaving "-x".
  auto cut_with = [&part](char s, bool keep_sign) {
    const size_t last = part.rfind(s);
    if (last == std::string::npos) return false;
    if (!has_xyz(std::string_view(part).substr(last + 1))) {
      part.erase(last);
      return true;
    }
    const size_t first = part.find(s);
    // A sign at the very start is not a cut. For "+x-1/2" it would otherwise remove the plus and
    // report success, and the minus with the real translation would not be tried.
    if (first >= 1 && !has_xyz(std::string_view(part).substr(0, first))) {
      part.erase(0, keep_sign ? first : first + 1);
      return true;
    }
    return false;
  };
  if (!cut_with('+', false)) cut_with('-', true);
}

// Trace and determinant fix the kind of rotation but not the translation along the axis or plane,
// so the names cover screw axes and glide planes too. For -y,x,z they are 1 and 1, a four-fold.
// Other pairs give a null pointer, which the caller must test.
const char* element_kind(int tr, int det) {
  if (det == 1) {
    switch (tr) {
      case 3: return "1";
      case 2: return "6 or 61,62,...";
      case 1: return "4 or 41,42...";
      case 0: return "3 or 31/32";
      case -1: return "2 or 21";
      default: return nullptr;
    }
  }
  if (det == -1) {
    switch (tr) {
      case 1: return "m or g";
      case 0: return "-3";
      case -1: return "-4";
      case -2: return "-6";
      case -3: return "-1";
      default: return nullptr;
    }
  }
  return nullptr;
}

using Row_Text = Small_Text<192>;

// Row text of get_symsymbi before the clean-up of its leading "+", appended
// to out.
void int_row(const Mat3i& rot, const Vec3f& tr, int i, Row_Text& out) {
  static constexpr char letters[] = {'x', 'y', 'z'};
  // The three rows share one buffer, so the row's own start is kept to find its leading "+".
  const int start = out.n;
  for (int j = 1; j <= 3; ++j) {
    const int k = rot(i, j);
    const char l = letters[j - 1];
    if (k == 1) {
      out.push('+');
      out.push(l);
    } else if (k == -1) {
      out.push('-');
      out.push(l);
    } else if (k != 0) {
      if (k > 0) out.push('+');
      // The number prints its own minus but no plus, so 2 needs the added "+" to become "+2x" and
      // -2 gives "-2x". Sixteen characters hold any 32-bit integer with its sign and end mark.
      char digits[16];
      const int nd = std::snprintf(digits, sizeof digits, "%d", k);
      out.append(std::string_view(digits, static_cast<size_t>(nd)));
      out.push(l);
    }
  }
  // The fraction brings its own sign, so it can follow the letters directly. A row with neither
  // coefficient nor translation stays empty.
  if (std::abs(tr(i)) > significant) out.append(fraction_of(tr(i)).view());
  if (out.n > start && out.c[start] == '+') {
    std::memmove(out.c + start, out.c + start + 1, static_cast<size_t>(out.n - start - 1));
    --out.n;
  }
}

}  // namespace

// Rotation and translation are set to zero before reading, so after a failure the rows already
// read are followed by zeros. A Start below 1 counts as 1, and a null Tr just discards the
// translations.
void read_xsym(std::string_view Text, int Start, Mat3i& Rot, Vec3f* Tr, std::optional<bool> Check) {
  init_err_symm();
  Rot = Mat3i{};
  if (Tr) *Tr = Vec3f{};
  const int L = len_trim(Text);
  int pos = std::max(Start, 1);
  for (int i = 1; i <= 3; ++i) {
    // Reached with an empty text, or when the text ends in a separator: in "x,y," the third field
    // would begin at 5 while L is 4.
    if (pos > L) {
      set_symm_error(" Blank operator field");
      return;
    }
    float t = 0.0f;
    const Field_Result r = read_field(Text, pos, L, i, Rot, t);
    switch (r.status) {
      case Field_Status::blank:
        set_symm_error(" Blank operator field");
        return;
      case Field_Status::invalid:
        set_symm_error(std::string(" Invalid character... ") + r.bad + " in operator string");
        return;
      case Field_Status::zero_denominator:
        // x+1/0 has no value: the text is rejected as a wrong operator.
        set_symm_error(" The above operator is wrong: " + std::string(trimmed(Text)));
        return;
      case Field_Status::ok:
        break;
    }
    if (Tr) (*Tr)(i) = t;
    // Without a separator the remaining rows repeat this field.
    if (r.separator) pos = r.next;
  }
  // This also catches texts with too few fields: "x,y" gives the rows x, y, y, whose determinant
  // is 0. With Check given as false such a matrix is accepted.
  if ((!Check.has_value() || *Check) && determ_a_i(Rot) == 0)
    set_symm_error(" The above operator is wrong: " + std::string(trimmed(Text)));
}

void read_msymm(std::string_view Text, Mat3i& Rot, int& TimeInv, std::optional<bool> Check) {
  init_err_symm();
  // The last comma separates the time inversion from the three fields, so "u,v,w,-1" gives -1. The
  // text has to carry that fourth part: in "u,v,w" the w would be taken for it.
  const int last = text_index(Text, ",", true);
  TimeInv = 0;
  {
    // The number goes through a local variable so that an unreadable or empty part leaves TimeInv
    // at 0.
    int v = 0;
    const std::string_view after = last > 0 ? Text.substr(static_cast<size_t>(last)) : Text;
    if (io::read_list_int(after, v) == 0 && len_trim(after) > 0) TimeInv = v;
  }
  Rot = Mat3i{};
  const std::string work = adjustl(l_case(Text));
  const int wlast = text_index(work, ",", true);
  // The fields end just before the last comma, which keeps the digits of the time inversion away
  // from read_mag_field, where they would be invalid characters.
  const int L = wlast > 0 ? wlast - 1 : len_trim(work);
  int pos = 1;
  // The prefix has four letters and one character after it, so in "msym u,v,w,1" reading starts at
  // position 6, the u. This relies on the text being left-adjusted above.
  if (work.compare(0, 4, "msym") == 0 || work.compare(0, 4, "dsym") == 0) pos = 6;
  for (int i = 1; i <= 3; ++i) {
    if (pos > L) {
      set_symm_error(" Blank operator field " + std::string(trimmed(Text)));
      return;
    }
    const Field_Result r = read_mag_field(work, pos, L, i, Rot);
    if (r.status == Field_Status::blank) {
      set_symm_error(" Blank operator field " + std::string(trimmed(Text)));
      return;
    }
    if (r.status == Field_Status::invalid) {
      set_symm_error(std::string(" Invalid character... ") + r.bad + " in Sym. Op.");
      return;
    }
    if (r.separator) pos = r.next;
  }
  // Here the determinant is tested only on request, unlike read_xsym, which tests it unless told
  // not to.
  if (Check.has_value() && *Check && determ_a_i(Rot) == 0)
    set_symm_error(" The above operator is wrong " + std::string(trimmed(Text)));
}

// Ok stays false until the matrix has passed both tests. The translations are cut off first, as
// only the coefficients of x, y and z are judged.
void check_generator(std::string_view Text, bool& Ok, std::string* Summary) {
  init_err_symm();
  Ok = false;
  const int L = len_trim(Text);
  const int i1 = text_index(Text, ",");
  const int i2 = text_index(Text, ",", true);
  std::string part[3] = {std::string(slice(Text, 1, i1 - 1)), std::string(slice(Text, i1 + 1, i2 - 1)),
                         std::string(slice(Text, i2 + 1, L))};
  Mat3f m{};
  for (int i = 1; i <= 3; ++i) {
    std::string& p = part[i - 1];
    p = l_case(without_blanks(p));
    cut_translation(p);
    Vec3f v{};
    get_num_string(p, v, "xyz");
    for (int j = 1; j <= 3; ++j) m(i, j) = v(j);
  }
  // Adds up how far the nine elements lie from their nearest integers; a single 0.5 is enough to
  // fail the limit below.
  float off = 0.0f;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) off += std::abs(std::round(m(i, j)) - m(i, j));
  const float det_m = determ_a_r(m);
  const int det = static_cast<int>(std::lround(det_m));
  // The summary is written before the tests and so also for a rejected generator. When the kind is
  // unknown the caller's earlier text stays and gets the note added.
  if (Summary) {
    const int tr = static_cast<int>(std::lround(m(1, 1) + m(2, 2) + m(3, 3)));
    if (const char* kind = element_kind(tr, det)) set_text(*Summary, kind);
    set_text(*Summary, std::string(trimmed(*Summary)) + "  [undet. loc.]");
  }
  // Integers are tested before the determinant because a diagonal of 2, 0.5, 1 has determinant 1
  // and would pass the second test.
  if (off > 0.0002f) {
    set_symm_error("The matrix corresponding to a generator has non-integer values!");
  } else if (std::abs(std::abs(det_m) - 1.0f) > 0.0002f) {
    set_symm_error("The matrix corresponding to a generator has a determinant with absolute value different of 1.0");
  } else {
    Ok = true;
  }
}

void get_symsymbi(const Mat3i& Rot, const Vec3f& Tr, std::string& Text) {
  Row_Text t;
  int_row(Rot, Tr, 1, t);
  t.push(',');
  int_row(Rot, Tr, 2, t);
  t.push(',');
  int_row(Rot, Tr, 3, t);
  put_field(Text, t.view());
}

// Writes neither an end mark nor padding, so the returned count is the sole record of the length.
// A capacity of 0 or less gives 0 and leaves out untouched.
int symsymbi_chars(const Mat3i& Rot, const Vec3f& Tr, char* out, int cap) {
  Row_Text t;
  int_row(Rot, Tr, 1, t);
  t.push(',');
  int_row(Rot, Tr, 2, t);
  t.push(',');
  int_row(Rot, Tr, 3, t);
  const int n = std::min(t.n, std::max(cap, 0));
  if (n > 0) std::memcpy(out, t.c, static_cast<size_t>(n));
  return n;
}

void get_symsymbr(const Mat3f& Mat, const Vec3f& Tr, std::string& Text) {
  static constexpr char letters[] = {'x', 'y', 'z'};
  // Built without blanks: the fractions hold none, and the ", " between
  // rows is written as ",".
  Small_Text<192> out;
  for (int i = 1; i <= 3; ++i) {
    // Stays true until a coefficient has been written; it suppresses a leading "+" and, at the end
    // of the row, tells that the row is still empty.
    bool first = true;
    float sum = 0.0f;
    for (int j = 1; j <= 3; ++j) {
      const float a = Mat(i, j);
      sum += std::abs(a);
      if (a == 0.0f) continue;
      const char l = letters[j - 1];
      if (std::abs(std::abs(a) - 1.0f) <= significant) {
        // "-x", "+x", or "x" first in the row.
        if (a < 0.0f)
          out.push('-');
        else if (!first)
          out.push('+');
        out.push(l);
        first = false;
        continue;
      }
      const Fraction_Text f = fraction_of(a);
      std::string_view e = f.view();
      if (first && !e.empty() && e[0] == '+') e.remove_prefix(1);
      const size_t slash = e.find('/');
      if (slash != std::string_view::npos) {
        // "n/m" becomes "nx/m", and "1/m" becomes "x/m".
        const size_t num_start = (!e.empty() && (e[0] == '+' || e[0] == '-')) ? 1 : 0;
        out.append(e.substr(0, num_start));
        // A coefficient of -1/2 on y keeps its sign, drops the 1 and gives "-y/2"; 2/3 on x gives
        // "2x/3".
        if (e.substr(num_start, slash - num_start) == "1") {
          out.push(l);
          out.append(e.substr(num_start + 1));
        } else {
          out.append(e.substr(num_start, slash - num_start));
          out.push(l);
          out.append(e.substr(slash));
        }
      } else {
        out.append(e);
        out.push(l);
      }
      first = false;
    }
    // A row without coefficients writes its translation even when that is zero, so the text shows
    // "0" there and not an empty field.
    if (std::abs(Tr(i)) > significant || first) {
      const Fraction_Text f = fraction_of(Tr(i));
      std::string_view t = f.view();
      if (sum <= 0.0006f && !t.empty() && t[0] == '+') t.remove_prefix(1);
      out.append(t);
    }
    if (i < 3) out.push(',');
  }
  put_field(Text, out.view());
}

void get_transl_symbol(const Vec3f& Tr, std::string& Text) {
  // The plus signs become blanks and are not removed, so (1/2, 0, -1/4) is written "(
  // 1/2,0,-1/4)".
  std::string t = fraction(Tr(1)) + "," + fraction(Tr(2)) + "," + fraction(Tr(3));
  replace_all(t, '+', ' ');
  set_text(Text, "(" + t + ")");
}

void get_trasfm_symbol(const Mat3i& Mat, const Vec3f& Origin, std::string& Text, std::optional<bool> MatrixFirst) {
  std::string a = blank_text(80);
  // The zero vector keeps translations out of the matrix part. An identity with origin (0, 0, 1/4)
  // gives "(0,0,1/4; a,b,c)" when MatrixFirst is absent.
  get_symsymbi(Mat, Vec3f{}, a);
  a = std::string(trimmed(a));
  replace_all(a, 'x', 'a');
  replace_all(a, 'y', 'b');
  replace_all(a, 'z', 'c');
  std::string b = fraction(Origin(1)) + "," + fraction(Origin(2)) + "," + fraction(Origin(3));
  std::string packed;
  for (char c : b)
    if (c != '+' && c != ' ') packed += c;
  if (MatrixFirst.has_value())
    set_text(Text, "(" + a + "; " + packed + ")");
  else
    set_text(Text, "(" + packed + "; " + a + ")");
}

void write_symtrans_code(int N, const Vec3f& Shift, std::string& Code) {
  if (N < 1) {
    set_text(Code, "");
    return;
  }
  std::string c = "_";
  c += N > 999 ? std::string("***") : std::to_string(N);
  int t[3];
  for (int i = 0; i < 3; ++i) {
    const float s = Shift(i + 1);
    // nint, kept far inside the int range; NaN counts as out of range
    const float clamped = std::isnan(s) ? 1000.0f : std::max(-1000.0f, std::min(1000.0f, s));
    // The offset 5 lets one digit hold shifts from -5 to 4: operator 3 with shift (1, 0, -1)
    // becomes "_3.654". Values outside that range are written as "*".
    t[i] = static_cast<int>(std::lround(clamped)) + 5;
  }
  // "555" means no shift and is left out; the identity without shift then becomes a blank code,
  // which read_symtrans_code reads back as N = 1.
  if (!(t[0] == 5 && t[1] == 5 && t[2] == 5)) {
    c += '.';
    for (int i = 0; i < 3; ++i) c += (t[i] >= 0 && t[i] <= 9) ? static_cast<char>('0' + t[i]) : '*';
  } else if (c == "_1") {
    c.clear();
  }
  set_text(Code, c);
}

void read_symtrans_code(std::string_view Code, int& N, Vec3f& Shift) {
  N = 1;
  Shift = Vec3f{};
  if (len_trim(Code) == 0) return;
  const std::string code = fixed_text(trimmed(adjustl(Code)), 20);
  const int L = len_trim(code);
  // Without an underscore p is 0 and the number starts at the first character, so "3.654" reads
  // like "_3.654".
  const int p = text_index(code, "_");
  const int dot = text_index(code, ".");
  const int q = dot > 0 ? dot : L + 1;
  int n = 0;
  const std::string_view num = slice(code, p + 1, q - 1);
  if (len_trim(num) == 0 || io::read_list_int(num, n) != 0) return;  // unreadable code: N = 1, no shift
  if (dot > 0) {
    // N is assigned only once the digits are read too, so "_3." gives N = 1 without shift.
    int f = 0;
    const std::string_view digits = slice(code, dot + 1, L);
    if (len_trim(digits) == 0 || io::read_list_int(digits, f) != 0) return;
    // Integer division and remainder truncate toward zero, also for f < 0.
    N = n;
    // For 654 the quotient 6, the middle digit 5 and the remainder 4, each less 5, give the shift
    // (1, 0, -1).
    Shift = Vec3f{{static_cast<float>(f / 100 - 5), static_cast<float>((f % 100) / 10 - 5),
                   static_cast<float>(f % 10 - 5)}};
    return;
  }
  N = n;
}

}  // namespace korv
