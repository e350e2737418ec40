/*
 * Turns a rotation matrix or a table number, with a translation, into the texts that name a
 * symmetry operation. Matrix-based routines clear the error state, look R up through searchop and
 * copy columns of the entry found; number-based ones index the tables directly. Current_Hexagonal
 * is the shared switch between the two tables. The Shubnikov routines use no table but spell out
 * the matrices and reletter the moment part.
 */
#include "korv_crystallographic_symmetry_seitz.h"

#include <cmath>
#include <string>

#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_rottables.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_3d.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

// The entry of R on the side Current_Hexagonal selects (positions 1-24 or
// 25-36); null, with the error state set by searchop, when absent.
const Rot_Table_Entry* find_on_current_side(const Mat3i& R) {
  // searchop gives a signed position, negative when R is the negative of the entry there;
  // rot_table_entry resolves it, so -2 is cubic entry 26.
  int isl = 0;
  if (Current_Hexagonal)
    searchop(R, 25, 36, isl);
  else
    searchop(R, 1, 24, isl);
  if (isl == 0) return nullptr;
  return rot_table_entry(isl, Current_Hexagonal);
}

std::string without_blanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out.push_back(c);
  return out;
}

// Seitz text {R|t} of a table entry.
std::string seitz_text(const Rot_Table_Entry& e, const Vec3f& T) {
  std::string s = "{";
  // Without its parentheses the operator text has 8 or 12 characters, so a full symbol with three
  // 4-character fractions has 23 or 27.
  s += e.Op_Text.substr(1, e.Op_Text.size() - 2);
  s += '|';
  for (int i = 1; i <= 3; ++i) {
    const float a = std::abs(T(i));
    for (int k = 1; k <= Fraction_Values.size(); ++k) {
      // The sign is written apart from the matched magnitude. A component matching no fraction
      // adds nothing, so 0.1 makes the symbol 4 characters shorter.
      if (std::abs(Fraction_Values(k) - a) < 2e-4f) {
        s += T(i) < 0.0f ? '-' : ' ';
        s += Fraction_Texts(k);
        break;
      }
    }
  }
  s += '}';
  return s;
}

}  // namespace

void get_symel(const Mat3i& R, std::string& Symel) {
  init_err_symm();
  const Rot_Table_Entry* e = find_on_current_side(R);
  // After a failed search the empty view blanks Symel, so no old text survives.
  set_text(Symel, e ? e->Symel : std::string_view());
}

void get_symkov(const Mat3i& R, std::string& Symkov) {
  init_err_symm();
  const Rot_Table_Entry* e = find_on_current_side(R);
  if (!e) {
    set_text(Symkov, "");
    return;
  }
  set_text(Symkov, std::string(e->Symel) + " -> " + std::string(e->Kovalev));
}

void decodmatmag(const Mat3i& R, std::string& Text) {
  init_err_symm();
  int isl = 0;
  searchop(R, 1, 36, isl);
  const int a = isl < 0 ? -isl : isl;
  // Positions above 24 are hexagonal: -y,x-y,z is found at 26 and read from hexagonal entry 2,
  // whatever Current_Hexagonal says.
  const Rot_Table_Entry* e = isl == 0 ? nullptr : rot_table_entry(isl, a > 24);
  set_text(Text, e ? e->Mag_Text : std::string_view());
}

void get_seitz(int N, const Vec3f& T, std::string& Symb) {
  const int n_max = Current_Hexagonal ? Hexa_Rot_Table.size() : Cubic_Rot_Table.size();
  if (N < 1 || N > n_max) return;  // no such entry: nothing written
  const Rot_Table_Entry& e = Current_Hexagonal ? Hexa_Rot_Table(N) : Cubic_Rot_Table(N);
  const std::string s = seitz_text(e, T);
  // Characters of Symb past the symbol keep their old value; a shorter Symb cuts the symbol off.
  for (size_t k = 0; k < s.size() && k < Symb.size(); ++k) Symb[k] = s[k];
}

void get_seitz_symbol(int N, int Inv, const Vec3f& T, std::string& Symb) {
  const int n_max = Current_Hexagonal ? Hexa_Seitz_Labels.size() : Cubic_Seitz_Labels.size();
  if (N < 1 || N > n_max) {  // no such operator: blank symbol
    set_text(Symb, "");
    return;
  }
  // N counts in Kovalev order here, not in table order as in get_seitz: cubic label 4 is 2z, which
  // is table entry 2.
  const std::string_view label = Current_Hexagonal ? Hexa_Seitz_Labels(N) : Cubic_Seitz_Labels(N);
  std::string tr;
  for (int i = 1; i <= 3; ++i) {
    std::string f = blank_text(12);
    get_fraction_2dig(T(i), f);
    tr += f;
    if (i < 3) tr += ',';
  }
  // Plus signs become blanks and go out with the padding below; minus signs stay, as in -1/4.
  for (char& c : tr)
    if (c == '+') c = ' ';
  std::string s = without_blanks("(" + std::string(label) + " | " + tr + ")");
  if (Inv == -1) s += '\'';
  set_text(Symb, s);
}

namespace {

// A short text on the stack.
struct Op_Text {
  // Only the first n characters are set. push drops whatever would pass the 200, and view must not
  // outlive this object.
  char c[200];
  int n = 0;
  void push(char ch) {
    if (n < static_cast<int>(sizeof c)) c[n++] = ch;
  }
  void append(std::string_view t) {
    for (char ch : t) push(ch);
  }
  std::string_view view() const { return std::string_view(c, static_cast<size_t>(n)); }
};

// Operator text of get_symsymbi in a 40-character field, with the rule of
// fill_empty_fields applied: an empty field becomes "0".
Op_Text filled_operator_text(const Mat3i& R, const Vec3f& T) {
  char raw[40];
  const int n = symsymbi_chars(R, T, raw, 40);
  std::string_view v(raw, static_cast<size_t>(n));
  Op_Text t;
  // An empty field shows as a leading comma, a ",," pair or a trailing comma. "x,,z" becomes
  // "x,0,z"; ",," meets all three cases and becomes "0,0,0".
  if (!v.empty() && v.front() == ',') t.push('0');
  const size_t pair = v.find(",,");
  for (size_t k = 0; k < v.size(); ++k) {
    t.push(v[k]);
    if (k == pair) t.push('0');
  }
  if (!v.empty() && v.back() == ',') t.push('0');
  return t;
}

}  // namespace

void get_shubnikov_operator_symbol(const Mat3i& Mat, const Mat3i& Mom, const Vec3f& T, std::string& Symb,
                                   std::optional<bool> Mag, int* Inv) {
  // The texts hold no blanks: the rule's trim and blank removal have
  // nothing to do.  The pair ",," is looked for before a leading or
  // trailing "0" is added; neither addition can make a new pair.
  const Op_Text a = filled_operator_text(Mat, T);
  Op_Text b = filled_operator_text(Mom, Vec3f{});
  for (int k = 0; k < b.n; ++k) {
    char& c = b.c[k];
    if (c == 'x') c = 'u';
    else if (c == 'y') c = 'v';
    else if (c == 'z') c = 'w';
  }
  const int det = determ_a_i(Mat);
  // A moment is an axial vector, so without time reversal it transforms by det * Mat. For the
  // inversion that product is the identity, so an identity Mom gives +1. One differing element is
  // enough for -1.
  bool same = true;
  for (size_t k = 0; k < 9; ++k)
    if (Mom.e[k] != det * Mat.e[k]) same = false;
  const char* tinv = same ? "+1" : "-1";
  Op_Text s;
  // Only the presence of Mag selects this form; its value is not read.
  if (Mag.has_value()) {
    s.append(a.view());
    s.push(' ');
    for (int k = 0; k < b.n; ++k) {
      const char c = b.c[k];
      if (c == 'u') s.append("mx");
      else if (c == 'v') s.append("my");
      else if (c == 'w') s.append("mz");
      else s.push(c);
    }
    s.push(' ');
    s.append(tinv);
  } else {
    s.push('(');
    s.append(a.view());
    s.push(';');
    s.append(b.view());
    s.push(')');
  }
  set_text(Symb, s.view());
  if (Inv) *Inv = same ? 1 : -1;
}

void shubnikov_operator_fields(const Mat3i& Mat, const Mat3i& Mom, const Vec3f& T, std::string& Xyz,
                               std::string* Uvw) {
  // The temporary lives until the end of this statement, so its view holds through the copy.
  set_text(Xyz, filled_operator_text(Mat, T).view());
  if (!Uvw) return;
  Op_Text b = filled_operator_text(Mom, Vec3f{});
  for (int k = 0; k < b.n; ++k) {
    char& c = b.c[k];
    if (c == 'x') c = 'u';
    else if (c == 'y') c = 'v';
    else if (c == 'z') c = 'w';
  }
  set_text(*Uvw, b.view());
}

void write_sym(int Lun, int N, const Mat3i& R, const Vec3f& T, float Phas, bool Mag) {
  init_err_symm();
  // A rotation not in the table leaves e null and the error state set; the line is still written,
  // with the table-based fields empty.
  const Rot_Table_Entry* e = find_on_current_side(R);
  std::string op = blank_text(35);
  get_symsymbi(R, T, op);
  std::string seitz = blank_text(40);
  if (e) set_text(seitz, seitz_text(*e, T));
  const std::string_view symel = e ? e->Symel : std::string_view();
  const std::string_view kov = e ? e->Kovalev : std::string_view();
  std::string line = io::fmt("(i4)", N);
  line += " :: ";
  line += trimmed(symel);
  line += " :: ";
  line += trimmed(kov);
  line += " :: ";
  line += trimmed(op);
  line += " :: ";
  line += trimmed(seitz);
  io::write_line(Lun, line);
  if (Mag) {
    // 13 characters on the cubic side, 19 on the hexagonal (blank when R was not found)
    const std::string mag = fixed_text(e ? e->Mag_Text : std::string_view(), Current_Hexagonal ? 19 : 13);
    std::string l2 = "      (" + io::fmt("(i2)", N) + "): " + mag + " MPhas: " + io::fmt("(f12.4)", Phas);
    io::write_line(Lun, l2);
  }
}

}  // namespace korv
