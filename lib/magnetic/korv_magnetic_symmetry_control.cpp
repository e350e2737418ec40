// korv_magnetic_symmetry, control-file lines: Read_Magnetic_Space_Group,
// Moment_Symbol_From_Xyz.
#include "korv_magnetic_symmetry_control.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_magnetic_symmetry.h"
#include "korv_math_3d.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

void fail(std::string_view text) { set_error(MagSymmetry_Error_Flag, MagSymmetry_Error_Message, text); }

// Largest count of listed operators, centrings or anti-centrings accepted in
// explicit mode.
// Working copy of a line: leading blanks removed, at most 132 characters.
std::string work_line(const Array1<std::string>& lines, int i) {
  if (i < 1 || i > lines.size()) return std::string();
  std::string s = adjustl(lines(i));
  s = std::string(trimmed(s));
  if (s.size() > 132) s.resize(132);
  return s;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool has(std::string_view s, std::string_view key) { return s.find(key) != std::string_view::npos; }

// Text after key up to the character before "<--" (the rest of the line
// when there is none), trimmed.
std::string after_key(std::string_view s, std::string_view key) {
  size_t p = s.find(key);
  if (p == std::string_view::npos) return std::string();
  std::string_view r = s.substr(p + key.size());
  const size_t c = r.find("<--");
  if (c != std::string_view::npos) r = r.substr(0, c);
  return std::string(trimmed(adjustl(r)));
}

std::string first_word(std::string_view s) {
  std::string a = adjustl(s);
  const size_t b = a.find(' ');
  return b == std::string::npos ? std::string(trimmed(a)) : a.substr(0, b);
}

// Free-format numbers of a line (blank or comma separated); false when fewer
// than n values read.
bool read_numbers(std::string_view s, int n, std::vector<double>& v) {
  v.clear();
  size_t i = 0;
  while (static_cast<int>(v.size()) < n && i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != ',' && s[j] != '\t') ++j;
    double x = 0.0;
    if (io::read_list_real(s.substr(i, j - i), x) != 0) return false;
    v.push_back(x);
    i = j;
  }
  return static_cast<int>(v.size()) == n;
}

bool read_int_word(std::string_view s, int& v) {
  const std::string a = adjustl(s);
  std::string_view t = trimmed(a);
  if (t.empty()) return false;
  for (size_t k = 0; k < t.size(); ++k)
    if (!(std::isdigit(static_cast<unsigned char>(t[k])) || ((t[k] == '+' || t[k] == '-') && k == 0))) return false;
  return io::read_list_int(t, v) == 0;
}

bool is_comment(std::string_view s) { return !s.empty() && s.front() == '!'; }

std::string without_comment(std::string_view s) {
  const size_t p = s.find('!');
  return std::string(trimmed(p == std::string_view::npos ? s : s.substr(0, p)));
}

std::vector<std::string> words_of(std::string_view s, bool& ok) {
  Array1<std::string> dire(20, blank_text(132));
  int n = 0;
  String_Error_Flag = false;
  getword(s, dire, n);
  ok = !String_Error_Flag;
  std::vector<std::string> w;
  for (int k = 1; k <= std::min(n, dire.size()); ++k) w.emplace_back(trimmed(dire(k)));
  return w;
}

void database_mode(const Array1<std::string>& lines, int F, int Last, Magnetic_Space_Group_Type& Grp) {
  const std::string l1 = work_line(lines, F);
  if (!has(l1, "Magnetic Space")) {
    fail(" The Magnetic Space Group symbol is not provided in the PCR file! ");
    return;
  }
  std::string symbol = first_word(l1);
  if (symbol.size() > 40) symbol.resize(40);
  const std::string l2 = F + 1 <= Last ? work_line(lines, F + 1) : std::string();
  const std::string key = "Transform to standard:";
  if (!has(l2, key)) {
    fail(" The transformation to standard is needed even if it is: a,b,c;0,0,0 ");
    return;
  }
  std::string setting;
  {
    std::string_view r = std::string_view(l2).substr(l2.find(key) + key.size());
    const size_t c = r.find("<--");
    setting = c != std::string_view::npos ? std::string(trimmed(adjustl(r.substr(0, c)))) : first_word(r);
  }
  std::string parent;
  const std::string l3 = F + 2 <= Last ? work_line(lines, F + 2) : std::string();
  if (has(l3, "Parent space group:") && has(l3, "IT_number:")) {
    const size_t a = l3.find("Parent space group:") + 19;
    const size_t b = l3.find("IT_number:");
    std::string sym = b > a ? std::string(trimmed(adjustl(l3.substr(a, b - a)))) : std::string();
    parent = sym + " " + after_key(l3, "IT_number:");
  }
  const std::string l4 = F + 3 <= Last ? work_line(lines, F + 3) : std::string();
  if (has(l4, "Transform from Parent:"))
    parent = std::string(trimmed(parent)) + "  " + after_key(l4, "Transform from Parent:");
  if (len_trim(parent) > 0)
    Set_Magnetic_Space_Group(symbol, setting, Grp, std::string_view(parent), std::nullopt, std::nullopt, true);
  else
    Set_Magnetic_Space_Group(symbol, setting, Grp, std::nullopt, std::nullopt, std::nullopt, true);
}

// The counts line of explicit mode: listed operators, centrosymmetry code,
// centrings and anti-centrings.
struct Explicit_Counts {
  int Nsym = 0, Cen = 0, N_Clat = 0, N_Ant = 0;
};

// The first line: BNS symbol, and number when there is "number:".
bool read_group_symbol(const Array1<std::string>& lines, int First, Magnetic_Space_Group_Type& Grp) {
  const std::string l1 = work_line(lines, First);
  const int pm = text_index(l1, "Magnetic Space");
  if (pm == 0) {
    fail(" The Magnetic Space Group symbol is not provided in the PCR file! ");
    return false;
  }
  const int pn = text_index(l1, "number:");
  if (pn > 0) {
    set_text(Grp.bns_symbol, trimmed(slice(l1, 1, pn - 1)));
    set_text(Grp.bns_number, trimmed(slice(l1, pn + 7, pm - 4)));
  } else {
    // no number: the symbol is what precedes "Magnetic Space" and its "<--"
    std::string_view sym = trimmed(slice(l1, 1, pm - 1));
    if (sym.size() >= 3 && sym.substr(sym.size() - 3) == "<--") sym = trimmed(sym.substr(0, sym.size() - 3));
    set_text(Grp.bns_symbol, sym);
  }
  return true;
}

// Header keywords from line i up to the line after "N_Clat" (the counts);
// i is left on the line after the counts.
bool read_header(const Array1<std::string>& lines, int& i, int Last, Magnetic_Space_Group_Type& Grp,
                 Explicit_Counts& c) {
  bool counts = false;
  for (; i <= Last && !counts; ++i) {
    const std::string s = work_line(lines, i);
    if (has(s, "Transform to standard:")) set_text(Grp.to_standard, adjustl(s.substr(s.find("Transform to standard:") + 22)));
    if (has(s, "Parent Space Group:")) {
      const size_t a = s.find("Parent Space Group:") + 19;
      if (has(s, "IT_number:")) {
        const size_t b = s.find("IT_number:");
        set_text(Grp.parent_symbol, b > a ? adjustl(s.substr(a, b - a)) : std::string());
        int n = 0;
        Grp.parent_number = io::read_list_int(s.substr(b + 10), n) == 0 ? n : 0;
      } else {
        set_text(Grp.parent_symbol, adjustl(s.substr(a)));
      }
    }
    if (has(s, "Transform from Parent:"))
      set_text(Grp.from_parent, adjustl(s.substr(s.find("Transform from Parent:") + 22)));
    if (has(s, "N_Clat")) {
      counts = true;
      std::vector<double> v;
      const std::string t = work_line(lines, i + 1);
      // Four integers (a count such as 2.5 is no integer and is not read).
      bool whole = i + 1 <= Last && read_numbers(t, 4, v);
      for (size_t k = 0; whole && k < v.size(); ++k)
        whole = std::abs(v[k]) <= 1.0e9 && v[k] == std::trunc(v[k]);  // fits an int
      if (!whole) {
        fail(" The number of symmetry operators is not provided in the PCR file! ");
        return false;
      }
      c.Nsym = static_cast<int>(v[0]);
      c.Cen = static_cast<int>(v[1]);
      c.N_Clat = static_cast<int>(v[2]);
      c.N_Ant = static_cast<int>(v[3]);
      ++i;  // the counts line
    }
  }
  if (!counts || c.Nsym == 0) {
    fail(" The number of symmetry operators is not provided in the PCR file! ");
    return false;
  }
  return true;
}

// Counts a group can have.
bool counts_valid(const Explicit_Counts& c) {
  if (c.Nsym < 0 || c.N_Clat < 0 || c.N_Ant < 0) {
    fail(" Negative count of operators or translations in the PCR file! ");
    return false;
  }
  // Cen up to 1 adds no inversion, 2 the inversion at the origin; a larger
  // code would size lists the expansion never fills.
  if (c.Cen > 2) {
    fail(" The centrosymmetry code (Cen) must be at most 2 in the PCR file! Cen = " + std::to_string(c.Cen));
    return false;
  }
  return true;
}

// Counts of the group derived from the counts line, and its lists sized.
// False, with the error pair, when the multiplicity overflows a 32-bit count
// or its lists cannot be allocated.
bool size_group(Magnetic_Space_Group_Type& Grp, const Explicit_Counts& c) {
  const int centre_kind = c.Cen > 1 ? c.Cen : 1;
  const std::int64_t mult64 = (static_cast<std::int64_t>(c.N_Ant) + c.N_Clat + 1) * centre_kind * c.Nsym;
  const std::string counts = std::to_string(mult64) + " operators";
  if (mult64 > std::numeric_limits<int>::max()) {
    fail(" The counts of the PCR file give " + counts + ", beyond a 32-bit count! ");
    return false;
  }
  Grp.reduced_op_count = c.Nsym;
  Grp.centring_count = c.N_Clat + 1;
  Grp.anti_translation_count = c.N_Ant;
  Grp.centre_kind = centre_kind;
  Grp.multiplicity = static_cast<int>(mult64);
  if (c.N_Ant > 0) Grp.group_type = 4;
  const int mult = Grp.multiplicity;
  try {
    Grp.centring_vectors = Array2<float>(3, Grp.centring_count, 0.0f);
    if (c.N_Ant > 0) Grp.anti_translations = Array2<float>(3, c.N_Ant, 0.0f);
    Grp.ops = Array1<Sym_Oper_Type>(mult);
    Grp.mag_ops = Array1<Magnetic_Oper_Type>(mult);
    Grp.op_symbols = Array1<std::string>(mult, blank_text(40));
    Grp.mag_op_symbols = Array1<std::string>(mult, blank_text(40));
  } catch (const std::bad_alloc&) {
    Grp = Magnetic_Space_Group_Type{};
    fail(" The counts of the PCR file give " + counts + ", which cannot be allocated: not enough memory! ");
    return false;
  } catch (const std::length_error&) {
    Grp = Magnetic_Space_Group_Type{};
    fail(" The counts of the PCR file give " + counts + ", which cannot be allocated: not enough memory! ");
    return false;
  }
  return true;
}

// A block of n translations after its title line ("Centring vectors" or
// "Anti-Centring vectors"), searched from line i, into columns col0 + 1 ..
// col0 + n of dest; i is left on the line after the block.
bool read_translations(const Array1<std::string>& lines, int& i, int Last, int n, bool anti, Array2<float>& dest,
                       int col0) {
  const char* missing = anti ? " 'Anti-Centring vectors' line is not provided in the PCR file! "
                             : " 'Centring vectors' line is not provided in the PCR file! ";
  for (; i <= Last; ++i) {
    const std::string s = work_line(lines, i);
    if (anti ? has(s, "Anti-Centring vectors") : (has(s, "Centring vectors") && !has(s, "Anti-Centring"))) break;
  }
  if (i > Last) {
    fail(missing);
    return false;
  }
  ++i;
  for (int k = 1; k <= n; ++k, ++i) {
    std::vector<double> v;
    if (i > Last || !read_numbers(work_line(lines, i), 3, v)) {
      fail(std::string(" Error reading the ") + (anti ? "anti-centring" : "centring") +
           " translations in the PCR file! ");
      return false;
    }
    for (int c = 1; c <= 3; ++c) dest(c, col0 + k) = static_cast<float>(v[static_cast<size_t>(c - 1)]);
  }
  return true;
}

// Notation of the operator lines: moments as u,v,w, as mx,my,mz, or by the
// time inversion only.
enum class Notation { uvw, mxyz, time };

// The notation from the whole first operator line, its label included.
Notation notation_of(std::string_view line) {
  if (has(line, "u") || has(line, "U")) return Notation::uvw;
  if (has(line, "mx") || has(line, "MX")) return Notation::mxyz;
  return Notation::time;
}

// The parts of one operator line.
struct Operator_Parts {
  std::string xyz, mag;  // mag empty in time notation
  int t = 0;             // time inversion
  bool have_t = false;
};

// Words of an operator line to its parts: "SYMM xyz,t", "SYMM xyz t",
// "SYMM xyz moment" or "SYMM xyz moment t".  line is the file's line for
// the messages.
bool split_operator(const std::vector<std::string>& words, Notation notation, std::string_view line,
                    Operator_Parts& p) {
  const size_t w = words.size();
  if (w == 2) {
    const size_t c = words[1].rfind(',');
    p.xyz = words[1].substr(0, c == std::string::npos ? 0 : c);
    p.have_t = c != std::string::npos && read_int_word(words[1].substr(c + 1), p.t);
    if (!p.have_t) {
      fail(" Error reading the time inversion in line: " + std::string(trimmed(line)));
      return false;
    }
  } else {
    p.xyz = words[1];
    if (notation == Notation::time) {
      // Without a moment part the second word is the time inversion.
      p.have_t = read_int_word(words[2], p.t);
    } else {
      p.mag = words[2];
      if (w == 4) p.have_t = read_int_word(words[3], p.t);
    }
    if ((w == 4 || notation == Notation::time) && !p.have_t) {
      fail(" Error reading the time inversion in line: " + std::string(trimmed(line)));
      return false;
    }
  }
  return true;
}

// The matrix acting on moments of an operator of rotation R: t det(R) R in
// time notation, otherwise read from the moment text (mx,my,mz read as
// u,v,w).  False when the text does not read.
bool moment_matrix(const Mat3i& R, const Operator_Parts& p, Notation notation, Mat3i& MR) {
  if (notation == Notation::time) {
    MR = R;
    const int f = determ_a_i(R) * p.t;
    for (int& v : MR.e) v *= f;
    return true;
  }
  std::string m = p.mag;
  if (notation == Notation::mxyz) {
    std::string r;
    for (char c : m) {
      if (c == 'm' || c == 'M') continue;
      if (c == 'x' || c == 'X') r += 'u';
      else if (c == 'y' || c == 'Y') r += 'v';
      else if (c == 'z' || c == 'Z') r += 'w';
      else if (c != ' ') r += c;
    }
    m = r;
  }
  int unused = 0;
  read_msymm(m + ",0.0", MR, unused);
  return !Symm_Error_Flag;
}

// Operator k of the group from the parts of its line: the matrices and the
// symbols.  s is the
// line without its comment, for the messages.
bool store_operator(Magnetic_Space_Group_Type& Grp, int k, const Operator_Parts& p, Notation notation,
                    bool moment_form, const std::string& s) {
  Grp.mag_ops(k).phase = static_cast<float>(p.t);
  set_text(Grp.op_symbols(k), p.xyz);
  Mat3i R{};
  Vec3f tr{};
  read_xsym(p.xyz, 1, R, &tr);
  if (Symm_Error_Flag) {
    fail(" Error in Shubnikov operator: " + s);
    return false;
  }
  Grp.ops(k).Rotation = R;
  Grp.ops(k).Translation = tr;
  Mat3i MR{};
  if (!moment_matrix(R, p, notation, MR)) {
    fail(" Error in Shubnikov operator: " + s);
    return false;
  }
  Grp.mag_ops(k).rotation = MR;
  const bool mcif = notation == Notation::mxyz && !moment_form;
  Grp.mcif_symbols = mcif;
  std::string text = blank_text(132);
  int inv = 1;
  if (mcif) {
    get_shubnikov_operator_symbol(R, MR, tr, text, true, &inv);
    std::vector<std::string> parts;
    bool okw = true;
    parts = words_of(text, okw);
    set_text(Grp.mag_op_symbols(k), parts.size() > 1 ? parts[1] : std::string());
  } else {
    get_shubnikov_operator_symbol(R, MR, tr, text, std::nullopt, &inv);
    const size_t a = text.find(';');
    const size_t b = text.find(')');
    set_text(Grp.mag_op_symbols(k),
             a != std::string::npos && b != std::string::npos && b > a ? text.substr(a + 1, b - a - 1)
                                                                      : std::string());
  }
  Grp.mag_ops(k).phase = static_cast<float>(inv);
  return true;
}

// The Nsym operator lines from line i on (comment lines skipped, a blank
// line read as an operator line; every line is read with the word count and
// notation of the first).
bool read_operators(const Array1<std::string>& lines, int& i, int Last, int Nsym, bool moment_form,
                    Magnetic_Space_Group_Type& Grp) {
  Notation notation = Notation::time;
  int w = 0;
  int read = 0;
  for (; i <= Last && read < Nsym; ++i) {
    const std::string raw = work_line(lines, i);
    if (is_comment(raw)) continue;
    const std::string s = without_comment(raw);
    bool ok = true;
    std::vector<std::string> words = words_of(s, ok);
    if (w == 0) {
      w = static_cast<int>(words.size());
      if (!ok || w < 2 || w > 4) {
        fail(" Error in Shubnikov operator: " + s);
        return false;
      }
      notation = notation_of(s);
    }
    if (!ok) {
      fail(" Error in Shubnikov operator: " + s);
      return false;
    }
    // Every line is read as the first: words beyond its count are not
    // used, a word it lacks is read as blank.
    words.resize(static_cast<size_t>(w));
    Operator_Parts p;
    if (!split_operator(words, notation, lines(i), p)) return false;
    ++read;
    if (!store_operator(Grp, read, p, notation, moment_form, s)) return false;
  }
  if (read < Nsym) {
    fail(" Missing symmetry operator lines in the PCR file: " + std::to_string(read) + " read of " +
         std::to_string(Nsym));
    return false;
  }
  return true;
}

// Expansion of the listed operators: inversion partners (Cen 2), centred
// copies, anti-translated copies with reversed moments.
void expand_listed(Magnetic_Space_Group_Type& Grp, const Explicit_Counts& c) {
  const int Nsym = c.Nsym;
  int m = Nsym;
  int n = Nsym;
  auto symbols = [&](int k) {
    get_symsymbi(Grp.ops(k).Rotation, Grp.ops(k).Translation, Grp.op_symbols(k));
    std::string x = blank_text(40);
    get_symsymbi(Grp.mag_ops(k).rotation, Vec3f{}, x);
    set_text(Grp.mag_op_symbols(k), Moment_Symbol_From_Xyz(x, Grp.mcif_symbols));
  };
  if (c.Cen == 2) {
    for (int j = 1; j <= Nsym; ++j) {
      ++n;
      Mat3i r = Grp.ops(j).Rotation;
      for (int& v : r.e) v = -v;
      Vec3f t;
      for (int q = 1; q <= 3; ++q) t(q) = -Grp.ops(j).Translation(q);
      Grp.ops(n).Rotation = r;
      Grp.ops(n).Translation = modulo_lat_v(t);
      Grp.mag_ops(n) = Grp.mag_ops(j);
      symbols(n);
    }
    m = 2 * Nsym;
  }
  for (int L = 2; L <= Grp.centring_count; ++L)
    for (int j = 1; j <= m; ++j) {
      ++n;
      Vec3f t;
      for (int q = 1; q <= 3; ++q) t(q) = Grp.ops(j).Translation(q) + Grp.centring_vectors(q, L);
      Grp.ops(n).Rotation = Grp.ops(j).Rotation;
      Grp.ops(n).Translation = modulo_lat_v(t);
      Grp.mag_ops(n) = Grp.mag_ops(j);
      symbols(n);
    }
  for (int a = 1; a <= c.N_Ant; ++a)
    for (int j = 1; j <= m; ++j) {
      ++n;
      Vec3f t;
      for (int q = 1; q <= 3; ++q) t(q) = Grp.ops(j).Translation(q) + Grp.anti_translations(q, a);
      Grp.ops(n).Rotation = Grp.ops(j).Rotation;
      Grp.ops(n).Translation = modulo_lat_v(t);
      Grp.mag_ops(n).rotation = Grp.mag_ops(j).rotation;
      for (int& v : Grp.mag_ops(n).rotation.e) v = -v;
      Grp.mag_ops(n).phase = -Grp.mag_ops(j).phase;
      symbols(n);
    }
}

// Explicit ("pcr") mode: the symbol line, header keywords and counts, the
// translation blocks, the operator lines, then the whole list.
void explicit_mode(const Array1<std::string>& lines, int First, int Last, Magnetic_Space_Group_Type& Grp,
                   bool moment_form) {
  if (!read_group_symbol(lines, First, Grp)) return;
  Explicit_Counts c;
  int i = First + 1;
  if (!read_header(lines, i, Last, Grp, c) || !counts_valid(c)) return;
  if (!size_group(Grp, c)) return;
  if (c.N_Clat > 0 && !read_translations(lines, i, Last, c.N_Clat, false, Grp.centring_vectors, 1)) return;
  if (c.N_Ant > 0 && !read_translations(lines, i, Last, c.N_Ant, true, Grp.anti_translations, 0)) return;
  if (!read_operators(lines, i, Last, c.Nsym, moment_form, Grp)) return;
  expand_listed(Grp, c);
}

}  // namespace

std::string Moment_Symbol_From_Xyz(std::string_view Text, bool Mcif) {
  std::string r;
  for (char c : Text) {
    if (c == 'x' || c == 'y' || c == 'z') {
      if (Mcif) r += 'm', r += static_cast<char>(c);
      else r += static_cast<char>(c == 'x' ? 'u' : c == 'y' ? 'v' : 'w');
    } else {
      r += c;
    }
  }
  // A copy of the same length: the mx,my,mz form grows into trailing blanks.
  if (r.size() > Text.size()) {
    std::string_view t = trimmed(r);
    return t.size() <= Text.size() ? fixed_text(t, Text.size()) : std::string(t);
  }
  return r;
}

void Read_Magnetic_Space_Group(const Array1<std::string>& Lines, int First, int Last, Magnetic_Space_Group_Type& Grp,
                               std::string_view Mode, std::optional<std::string_view> Moment_Form) {
  Grp = Magnetic_Space_Group_Type{};
  Init_Magnetic_Space_Group(Grp);
  init_err_magsymmetry();
  Last = std::min(Last, Lines.size());
  std::string mode = lower(trimmed(adjustl(Mode)));
  if (mode.size() > 8) mode.resize(8);

  if (mode != "database") {
    bool to_std = false, nonmag = false;
    for (int i = First; i <= Last; ++i) {
      const std::string s = lower(work_line(Lines, i));
      to_std |= has(s, "transform to standard:");
      nonmag |= has(s, "<--nonmagnetic");
    }
    if (to_std && nonmag) mode = "database";
  }
  if (mode == "pcr") {
    explicit_mode(Lines, First, Last, Grp, Moment_Form.has_value());
  } else if (mode == "klf") {
    io::write_fmt(6, "(a)", " => KLF file not yet implemented!");
  } else if (mode == "database") {
    database_mode(Lines, First, Last, Grp);
  } else {
    fail(" Unknown mode for the magnetic space group lines: " + std::string(trimmed(Mode)));
  }
}

}  // namespace korv
