// korv_magnetic_symmetry, magnetic CIF reader: Read_Magnetic_CIF.
#include "korv_magnetic_symmetry_mcif.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_magnetic_symmetry.h"
#include "korv_magnetic_symmetry_formfactor.h"
#include "korv_magnetic_symmetry_internal.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_structure_files_lines.h"
#include "korv_text.h"

namespace korv {

std::string Mcif_Warning;

namespace {

constexpr float Eight_Pi2 = 78.95683f;  // B = 8 pi^2 U
constexpr float Magnetic_Mark = 99.0f;  // moment of an atom known to be magnetic

void fail(std::string_view text) { set_error(MagSymmetry_Error_Flag, MagSymmetry_Error_Message, text); }

void warn(std::string_view text) {
  if (!Mcif_Warning.empty()) Mcif_Warning += '\n';
  Mcif_Warning += text;
}

// ---------------------------------------------------------------------------
// Words of a row.

struct Token {
  std::string text;
  int line = 0;
  char quote = 0;  // the quote character of a quoted word, 0 for a bare one
  bool quoted() const { return quote != 0; }
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The words of one row: blank-separated, '...' and "..." as one word (a
// quote closes only before a blank or the line end), a list [1/2 0 0] as
// one word.
std::vector<Token> words_of(std::string_view s, int line) {
  std::vector<Token> out;
  size_t p = 0;
  while (p < s.size()) {
    if (is_blank(s[p])) {
      ++p;
      continue;
    }
    if (s[p] == '\'' || s[p] == '"') {
      const char q = s[p];
      size_t e = p + 1;
      while (e < s.size() && !(s[e] == q && (e + 1 == s.size() || is_blank(s[e + 1])))) ++e;
      out.push_back({std::string(s.substr(p + 1, std::min(e, s.size()) - p - 1)), line, q});
      p = e + 1;
      continue;
    }
    size_t e = p;
    if (s[p] == '[') {
      int depth = 0;
      for (; e < s.size(); ++e) {
        depth += s[e] == '[' ? 1 : s[e] == ']' ? -1 : 0;
        if (depth == 0) break;
      }
      e = std::min(e + 1, s.size());
    }
    while (e < s.size() && !is_blank(s[e])) ++e;
    out.push_back({std::string(s.substr(p, e - p)), line});
    p = e;
  }
  return out;
}

bool is_null(const Token& t) { return !t.quoted() && (t.text == "?" || t.text == "."); }

// The word as the word splitter gives it: double quotes are dropped, so a
// double-quoted ? or . is the word itself.
bool is_word(const Token& t, std::string_view w) { return t.text == w && (!t.quoted() || t.quote == '"'); }

// A loop as kept by the scan: the column names, and each row as its words
// (short rows filled with "?") and its line without trailing blanks.
struct Loop {
  std::vector<std::string> tags;  // lower case
  std::vector<std::vector<Token>> rows;
  std::vector<std::string> lines;
  // A name given on two header lines is the column of the later one.
  int col(std::initializer_list<std::string_view> names) const {
    for (size_t k = tags.size(); k-- > 0;)
      for (std::string_view n : names)
        if (tags[k] == n) return static_cast<int>(k);
    return -1;
  }
};

// ---------------------------------------------------------------------------
// Small readers.

bool read_int(std::string_view s, int& n) {
  std::string v(trimmed(adjustl(s)));
  if (!v.empty() && v[0] == '+') v.erase(0, 1);
  if (v.empty()) return false;
  auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

// value(su) of a text; false when it is no number.
bool read_value(std::string_view s, float& v, float& sd) {
  Array1<float> a(1, 0.0f), b(1, 0.0f);
  int ic = 0;
  getnum_std(s, a, b, ic);
  if (String_Error_Flag || ic != 1) return false;
  v = a(1);
  sd = b(1);
  return true;
}

std::string without_m(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c == 'm' || c == 'M') c = ' ';
  return std::string(trimmed(pack_string(r)));
}

// mx,my,mz text of a moment rotation in 40 characters.
std::string moment_text(const Mat3i& m) { return fixed_text(magnetic_detail::moment_text(m), 40); }

std::string op_text(const Sym_Oper_Type& op) {
  std::string t = blank_text(40);
  get_symsymbi(op.Rotation, op.Translation, t);
  return fixed_text(trimmed(t), 40);
}

Vec3f reduced(const Vec3f& v) {
  Array1<float> u(3);
  for (int i = 1; i <= 3; ++i) u(i) = v(i);
  Array1<float> r = modulo_lat(u);
  Vec3f out;
  for (int i = 1; i <= 3; ++i) out(i) = r(i);
  return out;
}

struct Oper {
  Sym_Oper_Type op;
  Magnetic_Oper_Type mag;
  std::string xyz, mxyz;
};

// One operator (or centring) row: the x,y,z text, with its time inversion
// after a fourth comma or in the time-reversal word; the moment text when
// given, else s det(R) R.  In the four-column form (time_column) the time
// inversion is always the word after the moment text and the x,y,z word is
// kept whole.
bool read_operator(const std::vector<Token>& row, const std::string& row_text, int cx, int cm, int ct, Oper& o,
                   bool time_column = false) {
  const std::string bad_time = " Error reading the time inversion in line: " + row_text;
  std::string xyz = pack_string(row[static_cast<size_t>(cx)].text);
  xyz = std::string(trimmed(xyz));
  const size_t commas = static_cast<size_t>(std::count(xyz.begin(), xyz.end(), ','));
  int s = 0;
  if (time_column) {
    if (ct < 0 || !read_int(row[static_cast<size_t>(ct)].text, s)) {
      fail(bad_time);
      return false;
    }
  } else if (commas == 3) {
    const size_t last = xyz.rfind(',');
    if (!read_int(xyz.substr(last + 1), s)) {
      fail(bad_time);
      return false;
    }
    xyz.erase(last);
  } else if (commas == 2 && ct >= 0) {
    if (!read_int(row[static_cast<size_t>(ct)].text, s)) {
      fail(bad_time);
      return false;
    }
  } else {
    fail(bad_time);
    return false;
  }
  if (s != 1 && s != -1) {
    fail(bad_time);
    return false;
  }
  Vec3f tr{};
  read_xsym(xyz, 1, o.op.Rotation, &tr);
  if (Symm_Error_Flag) {
    fail(" Error reading the operator in line: " + row_text);
    return false;
  }
  o.op.Translation = tr;
  o.mag.phase = static_cast<float>(s);
  o.xyz = fixed_text(xyz, 40);
  if (cm >= 0 && !is_null(row[static_cast<size_t>(cm)])) {
    const std::string mt(trimmed(row[static_cast<size_t>(cm)].text));
    read_xsym(without_m(mt), 1, o.mag.rotation);
    if (Symm_Error_Flag) {
      fail(" Error reading the moment operator in line: " + row_text);
      return false;
    }
    o.mxyz = fixed_text(mt, 40);
  } else {
    const int d = determ_a_i(o.op.Rotation);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) o.mag.rotation(i, j) = d * s * o.op.Rotation(i, j);
    o.mxyz = moment_text(o.mag.rotation);
  }
  return true;
}

// First character upper case, second lower case unless it is a digit or a
// sign (Fe3+ gives Fe, O2- and O1 give O).
std::string element_of(std::string_view w) {
  std::string e = blank_text(2);
  if (w.empty()) return e;
  e[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
  if (w.size() > 1 && std::string_view("1234567890+-").find(w[1]) == std::string_view::npos && w[1] != ' ')
    e[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(w[1])));
  return e;
}

bool too_many(const Loop& lp, int cap, std::string_view what) {
  if (static_cast<int>(lp.rows.size()) <= cap) return false;
  fail(" The " + std::string(what) + " loop has " + std::to_string(lp.rows.size()) + " rows; at most " +
       std::to_string(cap) + " are read");
  return true;
}

// The loops of the file that this reader uses.
struct Row_Store {
  const Loop* operators = nullptr;
  const Loop* centrings = nullptr;
  const Loop* irreps = nullptr;
  const Loop* kvectors = nullptr;
  const Loop* atom_types = nullptr;
  const Loop* constraints = nullptr;
  const Loop* atoms = nullptr;
  const Loop* moments = nullptr;
  bool four_column = false;  // id, x,y,z, mx,my,mz and the time inversion
  bool kxkykz = false;       // propagation vectors as one quoted triple
};

// Data names of one item in the forms of the three dictionary generations.
const std::initializer_list<std::string_view> Op_Xyz = {
    "_magnetic_space_group_symop_operation_xyz", "_space_group_symop.magn_operation_xyz",
    "_space_group_symop_magn_operation_xyz", "_space_group_symop_magn_operation.xyz",
    "_space_group_magn_symop_operation.xyz"};
const std::initializer_list<std::string_view> Op_Mxyz = {
    "_magnetic_space_group_symop_operation_mxmymz", "_space_group_symop.magn_operation_mxmymz",
    "_space_group_symop_magn_operation_mxmymz", "_space_group_symop_magn_operation.mxmymz",
    "_space_group_magn_symop_operation.mxmymz"};
const std::initializer_list<std::string_view> Op_Time = {
    "_magnetic_space_group_symop_operation_timereversal", "_space_group_symop.magn_operation_timereversal",
    "_space_group_symop_magn_operation_timereversal", "_space_group_symop_magn_operation.timereversal"};
const std::initializer_list<std::string_view> Cen_Xyz = {
    "_space_group_symop.magn_centering_xyz", "_space_group_symop_magn_centering_xyz",
    "_space_group_symop_magn_centering.xyz", "_magnetic_space_group_symop_centering_xyz"};
const std::initializer_list<std::string_view> Cen_Time = {
    "_space_group_symop.magn_centering_timereversal", "_space_group_symop_magn_centering_timereversal",
    "_space_group_symop_magn_centering.timereversal", "_magnetic_space_group_symop_centering_timereversal"};
const std::initializer_list<std::string_view> Cen_Mxyz = {
    "_space_group_symop.magn_centering_mxmymz", "_space_group_symop_magn_centering_mxmymz",
    "_space_group_symop_magn_centering.mxmymz", "_magnetic_space_group_symop_centering_mxmymz"};

// Atom-site and moment data names with the "_magnetic" prefix and the DDLm
// dot reduced to one form: _atom_site_fract_x, _atom_site_moment_crystalaxis_x.
std::string site_name(const std::string& tag) {
  std::string t = tag;
  if (t.rfind("_magnetic_atom_site", 0) == 0) t.erase(0, 9);
  if (t.rfind("_atom_site_moment.", 0) == 0) t[17] = '_';
  if (t.rfind("_atom_site.", 0) == 0) t[10] = '_';
  return t;
}

int site_col(const Loop& lp, std::initializer_list<std::string_view> names) {
  for (size_t k = lp.tags.size(); k-- > 0;) {
    const std::string t = site_name(lp.tags[k]);
    for (std::string_view n : names)
      if (t == n) return static_cast<int>(k);
  }
  return -1;
}

// ---------------------------------------------------------------------------
// The scan: single-value items at once, the rows of each loop kept.

struct Scan {
  Loop operators, centrings, irreps, kvectors, atom_types, constraints, atoms, moments;
  int operator_row_count = 0, symop_row_count = 0;
  bool four_column = false, kxkykz = false;
  Vec3f len{}, ang{}, len_s{}, ang_s{};
};

struct Lines {
  std::vector<std::string> s;  // tabs made blanks, trailing blanks removed
  int n = 0;
  bool has(int k, std::string_view t) const { return k >= 1 && k <= n && s[static_cast<size_t>(k - 1)].find(t) != std::string::npos; }
  bool blank(int k) const { return s[static_cast<size_t>(k - 1)].empty(); }
  const std::string& operator()(int k) const { return s[static_cast<size_t>(k - 1)]; }
};

// First word of a line, left-adjusted and in lower case.
std::string first_word(const Lines& f, int k) {
  if (k < 1 || k > f.n) return {};
  const std::string l = lower(adjustl(f(k)));
  return l.substr(0, l.find(' '));
}

// Rows from line k up to the first blank line or the end of the file, each
// kept as its words (short rows filled with "?") from row 1 of the store;
// returns the last row's line.
int take_rows(const Lines& f, int k, Loop& lp, int& count) {
  count = 0;
  int i = k;
  for (; i <= f.n && !f.blank(i); ++i) {
    std::vector<Token> w = words_of(std::string(adjustl(f(i))).substr(0, 132), i);
    std::string raw(trimmed(adjustl(f(i))));
    const auto r = static_cast<size_t>(count);
    if (r < lp.rows.size()) {
      lp.rows[r] = std::move(w);
      lp.lines[r] = std::move(raw);
    } else {
      lp.rows.push_back(std::move(w));
      lp.lines.push_back(std::move(raw));
    }
    ++count;
  }
  return i - 1;
}

void fill_rows(Loop& lp) {
  for (size_t r = 0; r < lp.rows.size(); ++r)
    while (lp.rows[r].size() < lp.tags.size()) lp.rows[r].push_back({"?", 0});
}

std::vector<std::string> tag_lines(const Lines& f, int from, int to) {
  std::vector<std::string> t;
  for (int k = from; k <= to; ++k) t.push_back(first_word(f, k));
  return t;
}

// The loop whose "loop_" stands at line l; i is set to the last line the
// loop takes.  False with the error set when its header fails.
// Operator and centring rows are read by position: the identifier, the
// x,y,z form and the mx,my,mz form.
const std::vector<std::string> Op_Columns = {"_space_group_symop_magn_operation.id",
                                             "_space_group_symop_magn_operation.xyz",
                                             "_space_group_symop_magn_operation.mxmymz"};
const std::vector<std::string> Cen_Columns = {"_space_group_symop_magn_centering.id",
                                              "_space_group_symop_magn_centering.xyz",
                                              "_space_group_symop_magn_centering.mxmymz"};

bool scan_loop(const Lines& f, int l, int& i, Scan& sc, Magnetic_Space_Group_Type& g) {
  const int k = l + 1;
  const std::string t = first_word(f, k);
  auto either = [&](int j, std::string_view a, std::string_view b) { return f.has(j, a) || f.has(j, b); };
  // The operator loops share one store: a later loop overwrites it from row
  // 1, and the rows beyond its own stay for the count of the other kind.
  auto keep = [&](Loop& lp, std::vector<std::string> tags, int from, int& count) {
    lp.tags = std::move(tags);
    i = take_rows(f, from, lp, count);
    if (&lp == &sc.operators) return;
    lp.rows.resize(static_cast<size_t>(count));
    lp.lines.resize(static_cast<size_t>(count));
  };
  int count = 0;
  if (t == "_space_group_magn_transforms.id") {
    if (!f.has(k + 1, "_space_group_magn_transforms") || !f.has(k + 2, "_space_group_magn_transforms")) {
      fail(" Error reading _space_group_magn_transforms in loop");
      return false;
    }
    Array1<std::string> w(15, blank_text(20));
    int nw = 0;
    if (k + 3 <= f.n) {
      getword(f(k + 3), w, nw);
      if (nw >= 3 && w(3).rfind("BNS", 0) == 0) set_text(g.to_standard, w(2));
    }
    i = k + 4;
    return true;
  }
  if (t == "_irrep_id") {
    static const std::pair<std::string_view, std::string_view> Cols[7] = {
        {"_small_irrep_dimension", "_small_irrep_dimension"}, {"_irrep_small_dimension", "_small_irrep_dimension"},
        {"_irrep_dimension", "_irrep_dimension"},           {"_irrep_direction_type", "_irrep_direction_type"},
        {"_irrep_action", "_irrep_action"},                 {"_irrep_modes_number", "_irrep_modes_number"},
        {"_irrep_presence", "_irrep_presence"}};
    std::vector<std::string> tags{"_irrep_id"};
    int j = k + 1;
    for (; j <= k + 6; ++j) {
      std::string name;
      for (const auto& c : Cols)
        if (f.has(j, c.first)) {
          name = c.second;
          break;
        }
      if (name.empty()) break;
      tags.push_back(name);
    }
    keep(sc.irreps, tags, j, count);
    return true;
  }
  if (t == "_magnetic_propagation_vector_seq_id") {
    int j = k + 1;
    for (; j <= k + 3; ++j) {
      if (!f.has(j, "_magnetic_propagation_vector")) {
        fail(" Error reading the propagation vector loop");
        return false;
      }
      if (f.has(j, "_magnetic_propagation_vector_kxkykz")) {
        sc.kxkykz = true;
        ++j;
        break;
      }
    }
    keep(sc.kvectors, tag_lines(f, k, j - 1), j, count);
    g.propagation_vector_count = count;
    g.propagation_vector_id = Array1<std::string>(count, blank_text(15));
    g.propagation_vector = Array2<float>(3, count, 0.0f);
    return true;
  }
  if (t == "_atom_type_symbol") {
    for (int j = k + 1; j <= k + 3; ++j)
      if (!f.has(j, "_atom_type_symbol")) {
        fail(" Error reading the _atom_type_symbol in loop");
        return false;
      }
    keep(sc.atom_types, tag_lines(f, k, k + 3), k + 4, count);
    return true;
  }
  if (t == "_magnetic_atom_site_moment_symmetry_constraints_label") {
    if (!f.has(k + 1, "_atom_site_magnetic_moment_symmetry_constraints_mxmymz")) {
      fail(" Error reading the magnetic_atom_site_moment_symmetry_constraints loop");
      return false;
    }
    keep(sc.constraints,
         {"_magnetic_atom_site_moment_symmetry_constraints_label",
          "_atom_site_magnetic_moment_symmetry_constraints_mxmymz"},
         k + 2, count);
    g.moment_constraints = true;
    return true;
  }
  if (t == "_magnetic_space_group_symop_id") {
    for (int j = k + 1; j <= k + 3; ++j)
      if (!f.has(j, "_magnetic_space_group_symop_operation")) {
        fail(" Error reading the _magnetic_space_group_symop_operation loop");
        return false;
      }
    keep(sc.operators, Op_Columns, k + 4, count);
    sc.operator_row_count = count;
    g.multiplicity = count;
    return true;
  }
  if (t == "_space_group_symop_magn_operation.id") {
    if (!f.has(k + 1, "_space_group_symop_magn_operation.xyz")) {
      fail(" Error reading the _space_group_symop_magn_operation loop");
      return false;
    }
    // The moment-form tag line, when the header has one, is no row.
    const int last = f.has(k + 2, "_space_group_symop_magn_operation.mxmymz") ? k + 2 : k + 1;
    keep(sc.operators, Op_Columns, last + 1, count);
    sc.operator_row_count = count;
    g.multiplicity = count;
    return true;
  }
  if (t == "_space_group_symop.magn_id" || t == "_space_group_symop_magn_id" || t == "_space_group_symop_magn.id") {
    const bool three = t == "_space_group_symop.magn_id";
    const char* const A = "_space_group_symop.magn_operation";
    const char* const B = "_space_group_symop_magn_operation";
    if (!either(k + 1, A, B) || (three && !either(k + 2, A, B))) {
      fail(" Error reading the _space_group_symop.magn_operation loop");
      return false;
    }
    int last = k + 1;
    if (three && either(k + 2, "_space_group_symop.magn_operation_mxmymz", "_space_group_symop_magn_operation_mxmymz"))
      last = k + 2;
    keep(sc.operators, Op_Columns, last + 1, count);
    sc.symop_row_count = count;
    return true;
  }
  if (t == "_space_group_symop.magn_centering_id") {
    const char* const A = "_space_group_symop.magn_centering";
    const char* const B = "_space_group_symop_magn_centering";
    if (!either(k + 1, A, B) || !either(k + 2, A, B)) {
      fail(" Error reading the _space_group_symop_magn_centering loop");
      return false;
    }
    int last = k + 1;
    if (either(k + 2, "_space_group_symop.magn_centering_mxmymz", "_space_group_symop_magn_centering_mxmymz"))
      last = k + 2;
    else
      sc.four_column = true;
    keep(sc.centrings, Cen_Columns, last + 1, count);
    return true;
  }
  if (t == "_space_group_symop_magn_centering.id") {
    if (!f.has(k + 1, "_space_group_symop_magn_centering.xyz")) {
      fail(" Error reading the _space_group_symop_magn_centering.xyz loop");
      return false;
    }
    const int last = f.has(k + 2, "_space_group_symop_magn_centering.mxmymz") ? k + 2 : k + 1;
    keep(sc.centrings, Cen_Columns, last + 1, count);
    return true;
  }
  if (t == "_magnetic_atom_site_label" || t == "_atom_site_label") {
    // The first line that is no tag begins the rows.
    int first = k + 1;
    while (first <= f.n && adjustl(f(first)).rfind('_', 0) == 0) ++first;
    static const std::pair<std::string_view, std::string_view> Cols[9] = {
        {"_atom_site_type_symbol", "_atom_site_type_symbol"},
        {"_atom_site_fract_x", "_atom_site_fract_x"},
        {"_atom_site_fract_y", "_atom_site_fract_y"},
        {"_atom_site_fract_z", "_atom_site_fract_z"},
        {"_atom_site_U_iso_or_equiv", "_atom_site_u_iso_or_equiv"},
        {"_atom_site_B_iso_or_equiv", "_atom_site_b_iso_or_equiv"},
        {"_atom_site_occupancy", "_atom_site_occupancy"},
        {"_atom_site_symmetry_multiplicity", "_atom_site_symmetry_multiplicity"},
        {"_atom_site_Wyckoff_label", "_atom_site_wyckoff_label"}};
    std::vector<std::string> tags{"_atom_site_label"};
    for (int j = k + 1; j < first; ++j) {
      std::string name;
      for (const auto& c : Cols)
        if (f.has(j, c.first)) {
          name = c.second;
          break;
        }
      if (name.empty()) break;  // an unknown tag ends the columns
      tags.push_back(name);
    }
    auto found = [&](std::string_view n) { return std::find(tags.begin(), tags.end(), n) != tags.end(); };
    if (!found("_atom_site_fract_x") || !found("_atom_site_fract_y") || !found("_atom_site_fract_z")) {
      fail(" Error reading the asymmetric unit of magnetic atoms");
      return false;
    }
    keep(sc.atoms, tags, first, count);
    return true;
  }
  if (t == "_magnetic_atom_site_moment_label" || t == "_atom_site_moment_label" || t == "_atom_site_moment.label") {
    for (int j = k + 1; j <= k + 3; ++j)
      if (!either(j, "_atom_site_moment_crystalaxis", "_atom_site_moment.crystalaxis")) {
        fail(" Error reading the magnetic_atom_site_moment loop");
        return false;
      }
    std::vector<std::string> tags{"_atom_site_moment_label", "_atom_site_moment_crystalaxis_x",
                                  "_atom_site_moment_crystalaxis_y", "_atom_site_moment_crystalaxis_z"};
    const bool symmform = f.has(k + 4, "_atom_site_moment.symmform");
    if (symmform) tags.emplace_back("_atom_site_moment_symmform");
    keep(sc.moments, tags, symmform ? k + 5 : k + 4, count);
    return true;
  }
  i = k;  // not a loop of this reader: its lines are scanned as any others
  return true;
}

// value text without its quotes: characters 2 to n-1 when it begins with one.
std::string unquoted(std::string_view value) {
  std::string v(trimmed(value.substr(0, std::min<size_t>(50, value.size()))));
  if (!v.empty() && (v[0] == '"' || v[0] == '\'')) v = v.size() >= 2 ? v.substr(1, v.size() - 2) : std::string();
  return v;
}

// One line that is no loop: the single-value items.  False with the error set.
bool scan_item(const std::string& tag, const std::string& value, const std::string& lvalue, Scan& sc,
               Magnetic_Space_Group_Type& g) {
  auto is = [&](std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), tag) != names.end();
  };
  if (is({"_magnetic_space_group_standard_setting", "_magnetic_space_group.standard_setting"})) {
    if (value.size() >= 2 && (value[1] == 'y' || value[1] == 'Y')) g.standard_setting = true;
  } else if (is({"_parent_space_group.name_h-m", "_parent_space_group_name_h-m", "_parent_space_group.name_h-m_alt"})) {
    std::string v(trimmed(value.substr(0, std::min<size_t>(50, value.size()))));
    // A name written without quotes is kept whole.
    if (!v.empty() && (v[0] == '"' || v[0] == '\'')) v = v.size() >= 2 ? v.substr(1, v.size() - 2) : std::string();
    set_text(g.parent_symbol, v.substr(0, std::min<size_t>(20, v.size())));
  } else if (is({"_parent_space_group.it_number", "_parent_space_group_it_number"})) {
    // A free-format integer: the first item, ended by a blank, a comma or a
    // slash.
    int n = 0;
    if (!read_int(lvalue.substr(0, lvalue.find_first_of(" ,/")), n)) {
      fail(" Error reading the number of the parent space group");
      return false;
    }
    g.parent_number = n;
  } else if (is({"_magnetic_space_group_bns_number", "_space_group.magn_number_bns", "_space_group_magn.number_bns"})) {
    set_text(g.bns_number, unquoted(value));
  } else if (is({"_magnetic_space_group_bns_name", "_space_group_magn.name_bns", "_space_group.magn_name_bns"})) {
    set_text(g.bns_symbol, pack_string(unquoted(value)));
  } else if (is({"_magnetic_space_group_og_number", "_space_group_magn.number_og", "_space_group.magn_number_og"})) {
    set_text(g.og_number, unquoted(value));
  } else if (is({"_magnetic_space_group_point_group", "_space_group_magn.point_group", "_space_group.magn_point_group"})) {
    set_text(g.point_group_symbol, pack_string(unquoted(value)));
  } else if (is({"_magnetic_space_group_og_name", "_space_group_magn.name_og", "_space_group.magn_name_og"})) {
    set_text(g.og_symbol, pack_string(unquoted(value)));
  } else if (is({"_magnetic_space_group.transform_from_parent_pp_abc",
                 "_magnetic_space_group_transform_from_parent_pp_abc"})) {
    set_text(g.from_parent, pack_string(unquoted(value)));
  } else if (is({"_parent_space_group.transform_pp_abc"})) {
    set_text(g.to_parent, pack_string(unquoted(value)));
  } else if (is({"_magnetic_space_group.transform_to_standard_pp_abc",
                 "_magnetic_space_group_transform_to_standard_pp_abc", "_space_group_magn.transform_bns_pp_abc"})) {
    set_text(g.to_standard, pack_string(unquoted(value)));
  } else {
    static const char* const Cell_Names[6] = {"length_a", "length_b", "length_c",
                                              "angle_alpha", "angle_beta", "angle_gamma"};
    static const char* const Cell_Shown[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    for (int k = 0; k < 6; ++k) {
      const std::string n = Cell_Names[k];
      if (tag != "_magnetic_cell_" + n && tag != "_cell_" + n) continue;
      Array1<float> a(1, 0.0f), b(1, 0.0f);
      int ic = 0;
      getnum_std(lvalue, a, b, ic);
      if (String_Error_Flag) {
        fail(" Error reading the magnetic unit cell parameter '" + std::string(Cell_Shown[k]) + "' -> " +
             std::string(trimmed(String_Error_Message)));
        return false;
      }
      if (k < 3) {
        sc.len(k + 1) = a(1);
        sc.len_s(k + 1) = b(1);
        if (k == 0) g.cell_read = true;
      } else {
        sc.ang(k - 2) = a(1);
        sc.ang_s(k - 2) = b(1);
      }
    }
  }
  return true;
}

bool scan(const File_Lines_Type& file, Scan& sc, Magnetic_Space_Group_Type& g) {
  Lines f;
  f.n = std::min(file.nlines, file.line.size());
  for (int i = 1; i <= f.n; ++i) {
    std::string s = file.line(i);
    for (char& c : s)
      if (c == '\t') c = ' ';
    while (!s.empty() && s.back() == ' ') s.pop_back();
    f.s.push_back(std::move(s));
  }
  for (int i = 1; i <= f.n; ++i) {
    const std::string& s = f(i);
    if (s.empty() || s[0] == '!' || s[0] == '#') continue;
    const std::string w = std::string(adjustl(s)).substr(0, 132);
    const std::string lw = lower(w);
    const size_t b = lw.find(' ');
    const std::string tag = lw.substr(0, b);
    const std::string value = b == std::string::npos ? std::string() : std::string(adjustl(w.substr(b + 1)));
    const std::string lvalue = lower(value);
    if (tag == "loop_") {
      if (!scan_loop(f, i, i, sc, g)) return false;
      continue;
    }
    if (!scan_item(tag, value, lvalue, sc, g)) return false;
  }
  return true;
}
// ---------------------------------------------------------------------------
// Build steps.

// The operator lists of the group: m entries, the first filled from list.
void store_operators(const std::vector<Oper>& list, int m, Magnetic_Space_Group_Type& g) {
  g.multiplicity = m;
  g.ops = Array1<Sym_Oper_Type>(m);
  g.mag_ops = Array1<Magnetic_Oper_Type>(m);
  g.op_symbols = Array1<std::string>(m, blank_text(40));
  g.mag_op_symbols = Array1<std::string>(m, blank_text(40));
  for (int k = 1; k <= std::min(m, static_cast<int>(list.size())); ++k) {
    const Oper& o = list[static_cast<size_t>(k - 1)];
    g.ops(k) = o.op;
    g.mag_ops(k) = o.mag;
    g.op_symbols(k) = o.xyz;
    g.mag_op_symbols(k) = o.mxyz;
  }
}

// The operator rows, then the centrings; N x R entries (N without
// centrings).  A failure leaves the group with the entries built before it.
bool build_operators(const Row_Store& st, Magnetic_Space_Group_Type& g) {
  const Loop& ol = *st.operators;
  const int cx = ol.col(Op_Xyz), cm = ol.col(Op_Mxyz), ct = ol.col(Op_Time);
  const Loop* cl = st.centrings && !st.four_column ? st.centrings : nullptr;
  const size_t n_base = ol.rows.size();
  const size_t total = cl ? n_base * cl->rows.size() : n_base;
  if (total > static_cast<size_t>(Mcif_Max_Operators)) {
    fail(" => The operators and centrings of the MCIF file give more than " + std::to_string(Mcif_Max_Operators) +
         " operators");
    return false;
  }
  std::vector<Oper> list;
  const auto failed = [&] {
    store_operators(list, static_cast<int>(total), g);
    return false;
  };
  for (size_t r = 0; r < n_base; ++r) {
    Oper o;
    if (!read_operator(ol.rows[r], ol.lines[r], cx, cm, ct, o, st.four_column)) return failed();
    list.push_back(o);
  }
  // Centring rows 2..R, row 1 being the null translation: centring k gives
  // entries (k-1)N+1..kN, each base operator moved by its translation (the
  // rotation of the centring row is not used) and its moment part and
  // phase multiplied by the centring's time inversion.
  if (cl) {
    const int kx = cl->col(Cen_Xyz), km = cl->col(Cen_Mxyz), kt = cl->col(Cen_Time);
    for (size_t r = 1; r < cl->rows.size(); ++r) {
      Oper c;
      if (!read_operator(cl->rows[r], cl->lines[r], kx, km, kt, c)) return failed();
      const int s = static_cast<int>(std::lround(c.mag.phase));
      for (size_t j = 0; j < n_base; ++j) {
        Oper o;
        o.op.Rotation = list[j].op.Rotation;
        Vec3f t;
        for (int i = 1; i <= 3; ++i) t(i) = c.op.Translation(i) + list[j].op.Translation(i);
        o.op.Translation = reduced(t);
        o.mag.rotation = list[j].mag.rotation;
        for (int& v : o.mag.rotation.e) v *= s;
        o.mag.phase = static_cast<float>(s) * list[j].mag.phase;
        o.xyz = op_text(o.op);
        o.mxyz = moment_text(o.mag.rotation);
        list.push_back(o);
      }
    }
  }
  store_operators(list, static_cast<int>(total), g);
  return true;
}

void build_irreps(const Loop& lp, Magnetic_Space_Group_Type& g) {
  const int n = static_cast<int>(lp.rows.size());
  g.irrep_count = n;
  g.irrep_dimension = Array1<int>(n, 0);
  g.small_irrep_dimension = Array1<int>(n, 0);
  g.irrep_modes_number = Array1<int>(n, 0);
  g.irrep_id = Array1<std::string>(n, blank_text(15));
  g.irrep_direction_type = Array1<std::string>(n, blank_text(20));
  g.irrep_action = Array1<std::string>(n, blank_text(20));
  const int ci = lp.col({"_irrep_id"}), cd = lp.col({"_irrep_dimension"}),
            cs = lp.col({"_small_irrep_dimension", "_irrep_small_dimension"}), ct = lp.col({"_irrep_direction_type"}),
            ca = lp.col({"_irrep_action"}), cn = lp.col({"_irrep_modes_number"});
  auto int_of = [](const Token& t) {
    int v = 0;
    return read_int(t.text, v) ? v : 0;
  };
  for (int i = 1; i <= n; ++i) {
    const auto& row = lp.rows[static_cast<size_t>(i - 1)];
    if (is_word(row[static_cast<size_t>(ci)], "?")) {
      g.irrep_count = 0;
      return;
    }
    set_text(g.irrep_id(i), row[static_cast<size_t>(ci)].text);
    if (cd >= 0) g.irrep_dimension(i) = int_of(row[static_cast<size_t>(cd)]);
    if (cs >= 0) g.small_irrep_dimension(i) = int_of(row[static_cast<size_t>(cs)]);
    if (cn >= 0) g.irrep_modes_number(i) = int_of(row[static_cast<size_t>(cn)]);
    if (ct >= 0) set_text(g.irrep_direction_type(i), row[static_cast<size_t>(ct)].text);
    if (ca >= 0) set_text(g.irrep_action(i), row[static_cast<size_t>(ca)].text);
  }
}

// Each row: the identifier word, then the three components, apart at
// commas inside the quotes of the kxkykz form, else at single blanks; they
// are read as the diagonal of the matrix "k1a,k2b,k3c", so that 1/2 reads
// as 0.5.  A component that is no number or fraction is refused.
bool build_kvectors(const Loop& lp, bool kxkykz, Magnetic_Space_Group_Type& g) {
  const int n = static_cast<int>(lp.rows.size());
  g.propagation_vector_count = n;
  g.propagation_vector_id = Array1<std::string>(n, blank_text(15));
  g.propagation_vector = Array2<float>(3, n, 0.0f);
  for (int i = 1; i <= n; ++i) {
    const std::string& line = lp.lines[static_cast<size_t>(i - 1)];
    const std::string row = std::string(adjustl(line.substr(0, std::min<size_t>(132, line.size()))));
    const size_t b = row.find(' ');
    set_text(g.propagation_vector_id(i), row.substr(0, std::min<size_t>(b, 15)));
    std::string rest = b == std::string::npos ? std::string() : std::string(trimmed(adjustl(row.substr(b))));
    char sep = ' ';
    if (kxkykz) {
      rest = rest.size() >= 2 ? rest.substr(1, rest.size() - 2) : std::string();
      sep = ',';
    }
    Array1<int> pos(3, 0);
    int np = 0;
    get_separator_pos(rest, sep, pos, np);
    String_Error_Flag = false;
    bool ok = np >= 2;
    if (ok) {
      const std::string& t = rest;
      const auto p1 = static_cast<size_t>(pos(1)), p2 = static_cast<size_t>(pos(2));
      auto packed = [](std::string_view c) { return std::string(trimmed(pack_string(c))); };
      const std::string comp[3] = {packed(t.substr(0, p1 - 1)), packed(t.substr(p1, p2 - p1 - 1)),
                                   packed(t.substr(p2))};
      for (const std::string& c : comp)
        ok = ok && !c.empty() && c.find_first_not_of("+-0123456789./") == std::string::npos;
      if (ok) {
        Mat3f m{};
        get_mat_from_symb(comp[0] + "a," + comp[1] + "b," + comp[2] + "c", m, "abc");
        ok = !String_Error_Flag;
        for (int k = 1; k <= 3; ++k) g.propagation_vector(k, i) = m(k, k);
      }
    }
    if (!ok) {
      fail(" Error reading the propagation vector loop: " + std::string(trimmed(row)));
      return false;
    }
  }
  return true;
}

bool build_atoms(const Loop& lp, const Magnetic_Space_Group_Type& g, Magnetic_Atom_List_Type& atoms) {
  const int n = static_cast<int>(lp.rows.size());
  const int cl = site_col(lp, {"_atom_site_label"}), ctp = site_col(lp, {"_atom_site_type_symbol"}),
            cx = site_col(lp, {"_atom_site_fract_x"}), cy = site_col(lp, {"_atom_site_fract_y"}),
            cz = site_col(lp, {"_atom_site_fract_z"}), cu = site_col(lp, {"_atom_site_u_iso_or_equiv"}),
            cb = site_col(lp, {"_atom_site_b_iso_or_equiv"}), co = site_col(lp, {"_atom_site_occupancy"}),
            cm = site_col(lp, {"_atom_site_symmetry_multiplicity"}), cw = site_col(lp, {"_atom_site_wyckoff_label"});
  if (cx < 0 || cy < 0 || cz < 0) {
    fail(" Error reading the asymmetric unit of magnetic atoms");
    return false;
  }
  Allocate_Magnetic_Atom_List(n, atoms);
  auto word = [&](int r, int c) -> const Token& { return lp.rows[static_cast<size_t>(r - 1)][static_cast<size_t>(c)]; };
  for (int i = 1; i <= n; ++i) {
    Magnetic_Atom_Type& a = atoms.atom(i);
    set_text(a.label, word(i, cl).text);
    if (ctp >= 0) {
      set_text(a.scatt_symbol, word(i, ctp).text);
      a.chem_symbol = element_of(word(i, ctp).text);
    } else {
      a.chem_symbol = element_of(word(i, cl).text);
      set_text(a.scatt_symbol, a.chem_symbol);
    }
    const int cxyz[3] = {cx, cy, cz};
    for (int k = 1; k <= 3; ++k) {
      float v = 0.0f, s = 0.0f;
      if (!read_value(word(i, cxyz[k - 1]).text, v, s)) {
        fail(" Error reading the coordinates of the magnetic atom " + std::string(trimmed(a.label)));
        return false;
      }
      a.x(k) = v;
      a.x_std(k) = s;
    }
    float v = 0.0f, s = 0.0f;
    if (cu >= 0 && !is_null(word(i, cu)) && read_value(word(i, cu).text, v, s)) {
      a.u_eq = v;
      a.biso = Eight_Pi2 * v;
      a.biso_std = Eight_Pi2 * s;
    } else if (cb >= 0 && !is_null(word(i, cb)) && read_value(word(i, cb).text, v, s)) {
      a.u_eq = v / Eight_Pi2;
      a.biso = v;
      a.biso_std = s;
    } else {
      a.u_eq = a.biso = a.biso_std = 0.0f;
    }
    a.u_type = "u_ij";
    a.occ = 1.0f;
    a.occ_std = 0.0f;
    if (co >= 0 && !is_null(word(i, co)) && read_value(word(i, co).text, v, s)) {
      a.occ = v;
      a.occ_std = s;
    }
    // Multiplicity: the file's value, else (no column, no number, or a
    // count below 1) the size of the orbit counted modulo the primitive
    // lattice.
    int mult = 0;
    if (!(cm >= 0 && read_int(word(i, cm).text, mult) && mult >= 1)) {
      std::vector<Vec3f> orbit{a.x};
      for (int k = 2; k <= g.multiplicity; ++k) {
        const Vec3f y = reduced(applyso(g.ops(k), a.x));
        bool seen = false;
        for (const Vec3f& p : orbit) {
          Vec3f d;
          for (int j = 1; j <= 3; ++j) d(j) = y(j) - p(j);
          if (lattice_trans(d, "P")) {
            seen = true;
            break;
          }
        }
        if (!seen) orbit.push_back(y);
      }
      mult = static_cast<int>(orbit.size());
    }
    a.mult = mult;
    // Stored occupancy: site fraction x site multiplicity / group
    // multiplicity; its deviation is kept as read.
    if (g.multiplicity > 0) a.occ = static_cast<float>(mult) * a.occ / static_cast<float>(g.multiplicity);
    if (cw >= 0) set_text(a.wyckoff, trimmed(adjustl(word(i, cw).text)));
  }
  return true;
}

// words: the number of words of each row in the file; a row holds the
// label, three components and, with the symmform column, its text.
bool build_moments(const Loop& lp, const std::vector<size_t>& words, Magnetic_Atom_List_Type& atoms) {
  const int cl = site_col(lp, {"_atom_site_moment_label"});
  const int c[3] = {site_col(lp, {"_atom_site_moment_crystalaxis_x", "_atom_site_moment_crystalaxis_mx"}),
                    site_col(lp, {"_atom_site_moment_crystalaxis_y", "_atom_site_moment_crystalaxis_my"}),
                    site_col(lp, {"_atom_site_moment_crystalaxis_z", "_atom_site_moment_crystalaxis_mz"})};
  if (c[0] < 0 || c[1] < 0 || c[2] < 0) {
    fail(" Error reading the magnetic_atom_site_moment loop");
    return false;
  }
  for (size_t r = 0; r < lp.rows.size(); ++r) {
    if (r < words.size() && words[r] != lp.tags.size()) {
      std::string number = std::to_string(r + 1);
      if (number.size() < 4) number.insert(0, 4 - number.size(), ' ');
      fail(" Error reading magnetic moment #" + number +
           " -> 4-5 items expected in this line: 'Label mx my mz', read: " + lp.lines[r]);
      return false;
    }
    const auto& row = lp.rows[r];
    Vec3f m, ms;
    for (int k = 1; k <= 3; ++k)
      if (!read_value(row[static_cast<size_t>(c[k - 1])].text, m(k), ms(k))) {
        fail(" Error reading magnetic moment #" + std::to_string(r + 1) + " of " + row[static_cast<size_t>(cl)].text);
        return false;
      }
    const std::string label = fixed_text(row[static_cast<size_t>(cl)].text, 10);
    bool named = false;
    for (int i = 1; i <= atoms.natoms; ++i) {
      Magnetic_Atom_Type& a = atoms.atom(i);
      if (!text_equal(a.label, label)) continue;
      named = true;
      for (int k = 1; k <= 3; ++k) {
        a.skr(k, 1) = m(k);
        a.skr_std(k, 1) = ms(k);
        a.ski(k, 1) = 0.0f;
        a.ski_std(k, 1) = 0.0f;
      }
      a.moment = Magnetic_Mark;
    }
    // A moment of an atom the file does not have is left out, and said so.
    if (!named)
      warn(" => The magnetic moment #" + std::to_string(r + 1) + " of " + row[static_cast<size_t>(cl)].text +
           " names no atom of the atom-site loop: it is not used");
  }
  return true;
}

// The constraint row as the file gives it: its line, left-adjusted, when
// the label and the constraint stand on one line; else the two values.
std::string constraint_row(const File_Lines_Type& f, const Token& label, const Token& text) {
  if (label.line == text.line && label.line >= 1 && label.line <= f.line.size()) {
    std::string s = f.line(label.line);
    for (char& c : s)
      if (c == '\t') c = ' ';
    return std::string(trimmed(adjustl(s)));
  }
  const auto quoted = [](const Token& t) { return t.quoted() ? "'" + t.text + "'" : t.text; };
  return quoted(label) + " " + quoted(text);
}

void build_constraints(const Loop& lp, const File_Lines_Type& f, Magnetic_Atom_List_Type& atoms) {
  const int cl = lp.col({"_magnetic_atom_site_moment_symmetry_constraints_label"});
  const int ct = lp.col({"_atom_site_magnetic_moment_symmetry_constraints_mxmymz"});
  if (ct < 0) return;
  for (const auto& row : lp.rows) {
    const std::string label = fixed_text(row[static_cast<size_t>(cl)].text, 10);
    // The constraint is the rest of the row after the label: one value
    // ('mx my mz', quoted) or the words that follow (mx my mz).
    std::string text(trimmed(adjustl(row[static_cast<size_t>(ct)].text)));
    for (size_t w = static_cast<size_t>(ct) + 1; w < row.size(); ++w) text += " " + row[w].text;
    // "mx my mz" (blank-separated) reads as mx,my,mz.
    if (text.find(',') == std::string::npos) {
      std::string joined;
      Array1<std::string> w(3, blank_text(20));
      int nw = 0;
      getword(text, w, nw);
      for (int k = 1; k <= std::min(nw, 3); ++k) joined += (k > 1 ? "," : "") + std::string(trimmed(w(k)));
      text = joined;
    }
    Mat3f mat{};
    get_mat_from_symb(without_m(text), mat, "xyz");
    for (int i = 1; i <= atoms.natoms; ++i) {
      Magnetic_Atom_Type& a = atoms.atom(i);
      if (!text_equal(a.label, label)) continue;
      for (int col = 1; col <= Max_Mag_Sets; ++col) {
        Vec3f v;
        for (int k = 1; k <= 3; ++k) v(k) = a.skr(k, col);
        for (int k = 1; k <= 3; ++k) a.skr(k, col) = mat(k, 1) * v(1) + mat(k, 2) * v(2) + mat(k, 3) * v(3);
      }
      set_text(a.info, constraint_row(f, row[static_cast<size_t>(cl)], row[static_cast<size_t>(ct)]));
      a.moment = Magnetic_Mark;
      break;
    }
  }
}

void build_atom_types(const Loop& lp, Magnetic_Atom_List_Type& atoms) {
  for (const auto& row : lp.rows) {
    for (int i = 1; i <= atoms.natoms; ++i) {
      Magnetic_Atom_Type& a = atoms.atom(i);
      if (std::string(trimmed(a.chem_symbol)) != row[0].text) continue;
      set_text(a.scatt_symbol, row[1].text);
      if (!is_word(row[1], ".")) a.moment = Magnetic_Mark;
    }
  }
}

}  // namespace

void Read_Magnetic_CIF(std::string_view file_name, Cell_Type& cell, Magnetic_Space_Group_Type& group,
                       Magnetic_Atom_List_Type& atoms) {
  // 1. Reset.
  group = Magnetic_Space_Group_Type{};
  atoms = Magnetic_Atom_List_Type{};
  init_err_magsymmetry();
  Mcif_Warning.clear();
  Init_Magnetic_Space_Group(group);

  File_Lines_Type f;
  Init_Err_Structure_Files();
  Load_File_Lines(trimmed(file_name), f);
  // 2. Scan: items and loops.
  Scan sc;
  sc.ang = Vec3f{{90.0f, 90.0f, 90.0f}};  // angles not given are 90 degrees
  if (!scan(f, sc, group)) return;
  // The words of each moment row as the file gives them, before short rows
  // are filled.
  std::vector<size_t> moment_words;
  for (const auto& row : sc.moments.rows) moment_words.push_back(row.size());
  // The operator rows of the later loop; the count of the loops of the
  // "_space_group_symop.magn_id" kind before that of the others.
  const int n_ops = sc.symop_row_count > 0 ? sc.symop_row_count : sc.operator_row_count;
  sc.operators.rows.resize(static_cast<size_t>(n_ops));
  sc.operators.lines.resize(static_cast<size_t>(n_ops));
  // The four-column form: id, x,y,z, mx,my,mz and the time inversion.
  if (sc.four_column) sc.operators.tags.emplace_back("_space_group_symop_magn_operation.timereversal");
  Row_Store st;
  Loop* const all[8] = {&sc.operators, &sc.centrings, &sc.irreps,      &sc.kvectors,
                        &sc.atom_types, &sc.constraints, &sc.atoms, &sc.moments};
  for (Loop* lp : all) fill_rows(*lp);
  auto use = [](const Loop& lp) { return lp.rows.empty() ? nullptr : &lp; };
  st.operators = use(sc.operators);
  st.centrings = use(sc.centrings);
  st.irreps = use(sc.irreps);
  st.kvectors = use(sc.kvectors);
  st.atom_types = use(sc.atom_types);
  st.constraints = use(sc.constraints);
  st.atoms = use(sc.atoms);
  st.moments = use(sc.moments);
  st.four_column = sc.four_column;
  st.kxkykz = sc.kxkykz;
  if ((st.operators && too_many(*st.operators, Mcif_Max_Rows, "operator")) ||
      (st.centrings && too_many(*st.centrings, Mcif_Max_Rows, "centring")) ||
      (st.atoms && too_many(*st.atoms, Mcif_Max_Rows, "atom-site")) ||
      (st.moments && too_many(*st.moments, Mcif_Max_Rows, "moment")) ||
      (st.constraints && too_many(*st.constraints, Mcif_Max_Rows, "moment-constraint")) ||
      (st.atom_types && too_many(*st.atom_types, Mcif_Max_Rows, "atom-type")) ||
      (st.irreps && too_many(*st.irreps, Mcif_Max_Short_Rows, "irrep")) ||
      (st.kvectors && too_many(*st.kvectors, Mcif_Max_Short_Rows, "propagation-vector")))
    return;
  const Vec3f len = sc.len, ang = sc.ang, len_s = sc.len_s, ang_s = sc.ang_s;

  // 4.1 The cell.
  if (group.cell_read) {
    static const char* const Shown[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    for (int k = 1; k <= 3; ++k)
      if (len(k) <= 0.0f) {
        fail(std::string(" Error reading the magnetic unit cell parameter '") + Shown[k - 1] +
             "' -> missing or not positive");
        return;
      }
    // An angle of 0 or below is 90 degrees (set_crystal_cell); one of 180
    // or more closes no cell.
    for (int k = 1; k <= 3; ++k)
      if (!(ang(k) < 180.0f)) {
        fail(std::string(" Error reading the magnetic unit cell parameter '") + Shown[k + 2] +
             "' -> not below 180 degrees");
        return;
      }
    set_crystal_cell(len, ang, cell);
    if (Crys_Error_Flag) {
      fail(" Error in the magnetic unit cell: " + std::string(trimmed(Crys_Error_Message)));
      return;
    }
    cell.len_sigma = len_s;
    cell.ang_sigma = ang_s;
  }

  // 4.2 Operators are needed.
  if (st.operators == nullptr || st.operators->rows.empty()) {
    fail(" No symmetry operators have been provided in the MCIF file " + std::string(trimmed(file_name)));
    return;
  }

  // Build: operators with centrings, group completion, irreps, propagation
  // vectors, atoms, moments, constraints, atom types, form factors.
  if (!build_operators(st, group)) return;
  Set_Shubnikov_Group_From_Operators(group);
  if (MagSymmetry_Error_Flag) return;
  if (st.irreps) build_irreps(*st.irreps, group);
  if (st.kvectors && !build_kvectors(*st.kvectors, st.kxkykz, group)) return;
  if (!st.kvectors) group.propagation_vector_count = 0;
  if (st.atoms && !build_atoms(*st.atoms, group, atoms)) return;
  if (st.moments && !build_moments(*st.moments, moment_words, atoms)) return;
  if (st.constraints) build_constraints(*st.constraints, f, atoms);
  if (st.atom_types) build_atom_types(*st.atom_types, atoms);
  Set_Magnetic_Form_Tables();
  for (int i = 1; i <= atoms.natoms; ++i) {
    int idx = 0;
    Get_Magnetic_Form_Label(atoms.atom(i).scatt_symbol, &idx);
    if (idx > 0) atoms.atom(i).table_index(1) = idx;
  }
  init_err_magsymmetry();
}

}  // namespace korv
