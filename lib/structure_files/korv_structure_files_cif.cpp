#include "korv_structure_files_cif.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "korv_string_utilities.h"
#include "korv_symmetry_tables.h"
#include "korv_text.h"

namespace korv {
namespace {

// 8 pi^2: B = 8 pi^2 U (International Tables Vol. C, 8.2.1).
constexpr float eight_pi2 = 78.95683f;

struct Token {
  std::string text;
  bool quoted = false;  // a string or a text field: never a data name
  int line = 0;         // line on which the token begins
  size_t col = 0;       // its first character (0-based), quotes included
};

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }

// CIF 1.1 tokens of lines n1..n2, one at a time.
class Tokenizer {
 public:
  Tokenizer(const Array1<std::string>& lines, int n1, int n2) : lines_(lines), i_(n1), n2_(n2) {}
  // The next token into t; false at the end of the range.
  bool next(Token& t);

 private:
  const Array1<std::string>& lines_;
  int i_;
  int n2_;
  size_t p_ = 0;  // position in line i_
};

bool Tokenizer::next(Token& t) {
  while (i_ <= n2_) {
    const std::string& raw = lines_(i_);
    if (p_ == 0 && !raw.empty() && raw[0] == ';') {
      // Text field: up to the next line that begins with ";".
      std::string text = std::string(trimmed(raw.substr(1)));
      int j = i_ + 1;
      for (; j <= n2_; ++j) {
        if (!lines_(j).empty() && lines_(j)[0] == ';') break;
        if (!text.empty()) text += '\n';
        text += std::string(trimmed(lines_(j)));
      }
      t = Token{std::move(text), true, i_, 0};
      i_ = j + 1;
      return true;
    }
    const size_t n = raw.size();
    while (p_ < n && is_blank_char(raw[p_])) ++p_;
    if (p_ >= n || raw[p_] == '#') {
      ++i_;
      p_ = 0;
      continue;
    }
    const size_t p = p_;
    const char c = raw[p];
    if (c == '\'' || c == '"') {
      size_t q = p + 1;
      while (q < n && !(raw[q] == c && (q + 1 >= n || is_blank_char(raw[q + 1])))) ++q;
      // An unclosed quote runs to the end of the line.
      std::string v = raw.substr(p + 1, q - p - 1);
      if (q >= n) v = std::string(trimmed(v));
      t = Token{std::move(v), true, i_, p};
      p_ = q + 1;
      return true;
    }
    size_t q = p;
    while (q < n && !is_blank_char(raw[q])) ++q;
    t = Token{raw.substr(p, q - p), false, i_, p};
    p_ = q;
    return true;
  }
  return false;
}

bool is_tag(const Token& t) { return !t.quoted && !t.text.empty() && t.text[0] == '_'; }

// An unquoted token beginning with word (lower case), in any case.
bool is_reserved(const Token& t, std::string_view word) {
  if (t.quoted || t.text.size() < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(t.text[k])) != word[k]) return false;
  return true;
}

bool ends_list(const Token& t) { return is_tag(t) || is_reserved(t, "loop_") || is_reserved(t, "data_"); }

// Loops whose every row is read; of other loops (reflections, geometry)
// only the first row is kept, which is all a single-item search needs.
bool rows_wanted(const std::vector<std::string>& tags) {
  for (const std::string& t : tags)
    if (t.starts_with("_atom_site_") || t.starts_with("_symmetry_equiv_pos_") ||
        t.starts_with("_space_group_symop_"))
      return true;
  return false;
}

struct Cif_Loop {
  std::vector<std::string> tags;  // lower case
  std::vector<Token> values;
  int first_line = 0;  // line of the first data name
  int last_line = 0;   // line of the last value (or data name)
  int column(std::string_view tag) const {
    for (size_t k = 0; k < tags.size(); ++k)
      if (tags[k] == tag) return static_cast<int>(k);
    return -1;
  }
  int rows() const { return tags.empty() ? 0 : static_cast<int>(values.size() / tags.size()); }
  const Token& at(int row, int col) const { return values[static_cast<size_t>(row) * tags.size() + col]; }
};

struct Cif_Item {
  Token value;
  int name_line = 0;
};

struct Cif_Block {
  std::map<std::string, Cif_Item> items;  // lower-case data name -> value
  std::vector<Cif_Loop> loops;
  const Cif_Loop* loop_with(std::string_view tag) const {
    for (const Cif_Loop& l : loops)
      if (l.column(tag) >= 0) return &l;
    return nullptr;
  }
  const Cif_Item* item(std::string_view tag) const {
    auto it = items.find(std::string(tag));
    return it == items.end() ? nullptr : &it->second;
  }
};

Cif_Block parse_block(const Array1<std::string>& lines, int n1, int n2) {
  Tokenizer tz(lines, n1, n2);
  Cif_Block b;
  Token t;
  bool have = tz.next(t);
  while (have) {
    if (is_reserved(t, "loop_")) {
      Cif_Loop l;
      l.first_line = l.last_line = t.line;
      have = tz.next(t);
      while (have && is_tag(t)) {
        l.last_line = t.line;
        l.tags.push_back(l_case(t.text));
        have = tz.next(t);
      }
      const bool all_rows = rows_wanted(l.tags);
      size_t count = 0;
      while (have && !ends_list(t)) {
        l.last_line = t.line;
        if (all_rows || count < l.tags.size()) l.values.push_back(std::move(t));
        ++count;
        have = tz.next(t);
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
        b.items.emplace(l_case(name.text), Cif_Item{std::move(t), name.line});
        have = tz.next(t);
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

// value(su) of one token; false when it is no number.
bool value_su(const Token& t, float& v, float& s) {
  if (is_null(t) || trimmed(t.text).empty() || t.text.find('\n') != std::string::npos) return false;
  Array1<float> val(1), sd(1);
  int ic = 0;
  const bool flag = String_Error_Flag;
  getnum_std(t.text, val, sd, ic);
  const bool bad = ic != 1 || String_Error_Flag;
  String_Error_Flag = flag;
  if (bad) return false;
  v = val(1);
  s = sd(1);
  return true;
}

// A single value: a data name's value, or the first row of a loop holding
// it.  Null values count as absent.  line = the line of the data name.
const Token* first_value(const Cif_Block& b, std::string_view data_name, int* line = nullptr) {
  const std::string name = l_case(data_name);
  if (const Cif_Item* it = b.item(name)) {
    if (is_null(it->value) || trimmed(it->value.text).empty()) return nullptr;
    if (line) *line = it->name_line;
    return &it->value;
  }
  if (const Cif_Loop* l = b.loop_with(name); l && l->rows() > 0) {
    const Token& t = l->at(0, l->column(name));
    if (is_null(t) || trimmed(t.text).empty()) return nullptr;
    if (line) *line = l->first_line;
    return &t;
  }
  return nullptr;
}

const Token* first_of(const Cif_Block& b, std::initializer_list<std::string_view> names, int* line = nullptr) {
  for (std::string_view n : names)
    if (const Token* t = first_value(b, n, line)) return t;
  return nullptr;
}

// A text value on one line: the lines of a text field joined by blanks.
std::string one_line(const Token& t) {
  std::string s = t.text;
  std::replace(s.begin(), s.end(), '\n', ' ');
  return std::string(trimmed(adjustl(s)));
}

// Setting suffix: a trailing origin or axes letter becomes ":1", ":R" or is
// dropped (R -3 m R -> R -3 m :R, F d -3 m Z -> F d -3 m, R -3 :H -> R -3).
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
  return s;
}

// A symbol that names no tabulated setting as written but does once its
// blanks are ignored ("P42/mnm", "R -3 m :R") gets the blanks of the table's
// symbol; the characters keep their case.
std::string hm_table_spelling(const std::string& s) {
  if (s.empty()) return s;
  if (!spgr_info_present()) set_spgr_info();
  if (find_spgr_by_hm(s) > 0) return s;
  const std::string packed(trimmed(pack_string(s)));
  const std::string key = u_case(packed);
  for (int r = 1; r <= Spgr_Info.size(); ++r) {
    const std::string hm(trimmed(Spgr_Info(r).HM));
    if (u_case(trimmed(pack_string(hm))) != key) continue;
    std::string out;
    size_t k = 0;
    for (char c : hm) out += (c == ' ') ? ' ' : packed[k++];
    return out;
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
bool cell_of(const Cif_Block& b, Vec<float, 6>& cv, Vec<float, 6>& cs, int& line, std::string& missing) {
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
    } else if (k < 3 || t) {
      // A length must be given; an angle may be absent (90), not unreadable.
      if (ok) missing = names[k];
      ok = false;
    }
  }
  return ok;
}

// A symbol value: a quoted one as it stands; an unquoted one runs to the end
// of its line (or to a comment), since symbols such as -P 2ybc or P 21/c are
// commonly written without quotes.
std::string symbol_text(const Array1<std::string>& lines, const Token& t) {
  if (t.quoted) return one_line(t);
  std::string s = lines(t.line).substr(t.col);
  for (size_t k = 1; k < s.size(); ++k)
    if (s[k] == '#' && is_blank_char(s[k - 1])) {
      s.resize(k);
      break;
    }
  return std::string(trimmed(s));
}

std::string hm_of(const Array1<std::string>& lines, const Cif_Block& b, int& line) {
  const Token* t = first_of(b, {"_symmetry_space_group_name_h-m", "_space_group_name_h-m_alt"}, &line);
  return t ? hm_table_spelling(hm_suffix(symbol_text(lines, *t))) : std::string();
}

std::string hall_of(const Array1<std::string>& lines, const Cif_Block& b, int& line) {
  const Token* t = first_of(b, {"_symmetry_space_group_name_hall", "_space_group_name_hall"}, &line);
  return t ? symbol_text(lines, *t) : std::string();
}

// Operator texts of the first operator loop or item; false at capacity.
bool operators_of(const Cif_Block& b, std::vector<std::string>& ops, int& line, size_t capacity) {
  ops.clear();
  static constexpr std::string_view names[2] = {"_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz"};
  for (std::string_view name : names) {
    if (const Cif_Item* it = b.item(name)) {
      line = it->name_line + 1;
      if (is_null(it->value)) return true;
      if (capacity == 0) return false;
      ops.push_back(one_line(it->value));
      return true;
    }
    const Cif_Loop* l = b.loop_with(name);
    if (!l) continue;
    line = l->last_line + 1;
    const int col = l->column(name);
    const int ntags = static_cast<int>(l->tags.size());
    // One row per line, when every line holds a row: an unquoted operator
    // written with blanks ("x, y, z") spreads over several words, which are
    // joined again.
    std::vector<std::vector<const Token*>> per_line;
    for (const Token& v : l->values) {
      if (per_line.empty() || per_line.back().front()->line != v.line) per_line.emplace_back();
      per_line.back().push_back(&v);
    }
    // A line with more words than tags is one row only when the words of
    // its operator make one x,y,z text (two commas); otherwise the line
    // holds several rows ("1 x,y,z 2 -x,-y,-z").
    bool by_line = !per_line.empty();
    for (const auto& row : per_line) {
      const int extra = static_cast<int>(row.size()) - ntags;
      by_line = by_line && extra >= 0;
      if (!by_line || extra == 0) continue;
      int commas = 0;
      for (int k = col; k <= col + extra; ++k)
        commas += static_cast<int>(std::count(row[static_cast<size_t>(k)]->text.begin(),
                                              row[static_cast<size_t>(k)]->text.end(), ','));
      by_line = commas == 2;
    }
    std::vector<std::string> texts;
    if (by_line) {
      for (const auto& row : per_line) {
        const int extra = static_cast<int>(row.size()) - ntags;
        std::string s;
        for (int k = col; k <= col + extra; ++k) s += (s.empty() ? "" : " ") + row[static_cast<size_t>(k)]->text;
        if (extra == 0 && is_null(*row[static_cast<size_t>(col)])) continue;
        texts.push_back(s);
      }
    } else {
      for (int r = 0; r < l->rows(); ++r)
        if (!is_null(l->at(r, col))) texts.push_back(one_line(l->at(r, col)));
    }
    for (const std::string& s : texts) {
      if (ops.size() == capacity) return false;
      ops.push_back(s);
    }
    return true;
  }
  return true;
}

// Atoms of the first atom-site loop; false with the error pair set on failure.
bool atoms_of(const Cif_Block& b, std::vector<Atom_Type>& out, int& line) {
  out.clear();
  const Cif_Loop* al = b.loop_with("_atom_site_fract_x");
  const int cx = al ? al->column("_atom_site_fract_x") : -1, cy = al ? al->column("_atom_site_fract_y") : -1,
            cz = al ? al->column("_atom_site_fract_z") : -1;
  if (!al || cx < 0 || cy < 0 || cz < 0 || al->rows() == 0) {
    set_structfiles_error(" Error reading atoms");
    return false;
  }
  line = al->last_line;
  const int cl = al->column("_atom_site_label"), ct = al->column("_atom_site_type_symbol"),
            co = al->column("_atom_site_occupancy"), cu = al->column("_atom_site_u_iso_or_equiv"),
            cb = al->column("_atom_site_b_iso_or_equiv");
  const int nat = al->rows();
  out.resize(static_cast<size_t>(nat));
  for (int r = 0; r < nat; ++r) {
    Atom_Type& a = out[static_cast<size_t>(r)];
    const std::string lab = cl >= 0 && !is_null(al->at(r, cl)) ? one_line(al->at(r, cl)) : std::string();
    set_text(a.label, lab);
    const int cc[3] = {cx, cy, cz};
    for (int k = 0; k < 3; ++k) {
      if (!value_su(al->at(r, cc[k]), a.x(k + 1), a.x_std(k + 1))) {
        set_structfiles_error(" => Unknown or unreadable coordinate of atom " + lab);
        out.clear();
        return false;
      }
    }
    if (ct >= 0 && !is_null(al->at(r, ct))) {
      const std::string ts = one_line(al->at(r, ct));
      set_text(a.chem_symbol, chem_from(ts));
      set_text(a.scatt_symbol, ts.substr(0, 4));
    } else {
      set_text(a.chem_symbol, chem_from(lab));
      set_text(a.scatt_symbol, trimmed(a.chem_symbol));
    }
    a.occ = 1.0f;
    a.occ_std = 0.0f;
    if (co >= 0 && !value_su(al->at(r, co), a.occ, a.occ_std)) {
      a.occ = 1.0f;
      a.occ_std = 0.0f;
    }
    float v = 0, s = 0;
    if (cu >= 0 && value_su(al->at(r, cu), v, s)) {
      a.u_eq = v;
      a.biso = eight_pi2 * v;
      a.biso_std = eight_pi2 * s;
    } else if (cb >= 0 && value_su(al->at(r, cb), v, s)) {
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
    if (all) line = std::max(line, ul->last_line);
    for (int r = 0; all && r < ul->rows(); ++r) {
      const std::string lab = one_line(ul->at(r, ulc));
      for (Atom_Type& a : out) {
        if (trimmed(a.label) != lab) continue;
        for (int k = 0; k < 6; ++k)
          if (!value_su(ul->at(r, uc[k]), a.u(k + 1), a.u_std(k + 1))) a.u(k + 1) = a.u_std(k + 1) = 0.0f;
        a.th_type = "aniso";
        a.biso = a.biso_std = 0.0f;
        break;
      }
    }
  }
  return true;
}

void to_list(const std::vector<Atom_Type>& v, Atom_List_Type& atoms) {
  atoms = Atom_List_Type{};
  if (v.empty()) return;
  Allocate_Atom_List(static_cast<int>(v.size()), atoms);
  for (int i = 1; i <= atoms.natoms; ++i) atoms.atom(i) = v[static_cast<size_t>(i - 1)];
}

// Builds spg from a symbol; true on success.
bool group_from_symbol(const std::string& symb, Space_Group_Type& spg) {
  if (symb.empty()) return false;
  init_err_symm();
  Set_SpaceGroup(symb, spg);
  return !Symm_Error_Flag && spg.Multiplicity > 0;
}

}  // namespace

void Locate_CIF_Blocks(const Array1<std::string>& lines, int nlines, int& nblocks, Array1<std::string>& names,
                       Array2<int>& ranges) {
  nblocks = 0;
  for (int k = 1; k <= names.size(); ++k) names(k) = blank_text(names(k).size());
  for (int k = 1; k <= ranges.cols(); ++k) ranges(1, k) = ranges(2, k) = 0;
  nlines = std::min(nlines, lines.size());
  const int cap = std::min(names.size(), ranges.cols());
  for (int i = 1; i <= nlines; ++i) {
    const std::string s = adjustl(lines(i));
    if (s.compare(0, 5, "data_") != 0 || s.find("data_global") != std::string::npos) continue;
    if (nblocks == cap) {
      set_structfiles_error(" => Too many data blocks for the arrays given");
      break;
    }
    ++nblocks;
    set_text(names(nblocks), trimmed(s.substr(5)));
    ranges(1, nblocks) = i;
    if (nblocks > 1) ranges(2, nblocks - 1) = i - 1;
  }
  if (nblocks > 0 && ranges(2, nblocks) == 0) ranges(2, nblocks) = nlines;
}

void Locate_CIF_Blocks(std::string_view filename, int& nblocks, Array1<std::string>& names, Array2<int>& ranges) {
  Init_Err_Structure_Files();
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
  if (!cell_of(b, cv, cs, line, missing))
    set_structfiles_error(" => Missing or unreadable cell parameter " + missing);
  cell = cv;
  if (stdev) *stdev = cs;
  if (line > 0) n_ini = line;
}

void Read_CIF_Chemical_Name(const Array1<std::string>& lines, int& n_ini, int& n_end, std::string& name) {
  const Cif_Block b = parse_range(lines, n_ini, n_end);
  int line = 0;
  const Token* t = first_of(b, {"_chemical_name_common", "_chemical_name_systematic"}, &line);
  set_text(name, t ? one_line(*t) : std::string());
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
  const Token* t = first_value(b, "_chemical_formula_sum", &line);
  if (line > 0) n_ini = line;
  if (!t) return;
  const int cap = counts ? std::min(elem.size(), counts->size()) : elem.size();
  std::string rest = one_line(*t);
  while (true) {
    std::string word = blank_text(rest.size() + 1);
    cutst(rest, nullptr, &word);
    word = std::string(trimmed(word));
    if (word.empty()) break;
    if (n_elem == cap) {
      set_structfiles_error(" => Too many entries in the chemical formula for the arrays given");
      break;
    }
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
  }
  if (line > 0) n_ini = line;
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
  if (line > 0) n_ini = line;
}

void Read_CIF_Title(const Array1<std::string>& lines, int& n_ini, int& n_end, std::string& title) {
  const Cif_Block b = parse_range(lines, n_ini, n_end);
  int line = 0;
  const Token* t = first_value(b, "_publ_section_title", &line);
  set_text(title, t ? one_line(*t) : std::string());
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
  std::vector<Atom_Type> v;
  int line = 0;
  if (!atoms_of(b, v, line)) return;
  to_list(v, atoms);
  natoms = atoms.natoms;
  if (line > 0) n_ini = line;
}

void Read_CIF_Structure(const Array1<std::string>& lines, int nlines, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, std::optional<char> frame, std::optional<int> block) {
  Init_Err_Structure_Files();
  atoms = Atom_List_Type{};
  spg = Space_Group_Type{};
  nlines = std::min(nlines, lines.size());

  // Blocks as Locate_CIF_Blocks numbers them; a file without any is one block.
  constexpr int max_blocks = 249;
  Array1<std::string> names(max_blocks, blank_text(1));
  Array2<int> ranges(2, max_blocks);
  int nb = 0;
  Locate_CIF_Blocks(lines, nlines, nb, names, ranges);
  if (StructFiles_Error_Flag) return;
  const int ib = block.value_or(1);
  int n1 = 1, n2 = nlines;
  if (nb == 0) {
    if (ib != 1) {
      set_structfiles_error(" The data block " + std::to_string(ib) + " is not in the file");
      return;
    }
  } else {
    if (ib < 1 || ib > nb) {
      set_structfiles_error(" The data block " + std::to_string(ib) + " is not in the file");
      return;
    }
    n1 = ranges(1, ib) + 1;
    n2 = ranges(2, ib);
  }
  const Cif_Block b = parse_range(lines, n1, n2);
  int line = 0;

  // Cell: the three lengths are needed.
  Vec<float, 6> cv, cs;
  std::string missing;
  if (!cell_of(b, cv, cs, line, missing)) {
    set_structfiles_error(" => Missing or unreadable cell parameter " + missing);
    return;
  }
  set_crystal_cell(Vec3f{cv(1), cv(2), cv(3)}, Vec3f{cv(4), cv(5), cv(6)}, cell, frame.value_or('A'),
                   Vec3f{cs(1), cs(2), cs(3)}, Vec3f{cs(4), cs(5), cs(6)});

  // Atoms.
  std::vector<Atom_Type> v;
  if (!atoms_of(b, v, line)) return;
  to_list(v, atoms);

  // Space group: H-M symbol, else Hall symbol, else the operator loop.
  const std::string hm = hm_of(lines, b, line), hall = hall_of(lines, b, line);
  std::vector<std::string> opt;
  constexpr size_t max_ops = 192;
  const bool ops_fit = operators_of(b, opt, line, max_ops);
  if (hm.empty() && hall.empty() && opt.empty()) {
    set_structfiles_error(" => No Space Group/No Symmetry information in this file ");
    return;
  }
  bool built = group_from_symbol(hm, spg) || group_from_symbol(hall, spg);
  if (!built && !opt.empty()) {
    if (!ops_fit) {
      set_structfiles_error(" => Too many symmetry operators (more than 192) in this file ");
      spg = Space_Group_Type{};
      return;
    }
    Array1<std::string> ops(static_cast<int>(opt.size()), blank_text(60));
    for (int r = 1; r <= ops.size(); ++r) set_text(ops(r), opt[static_cast<size_t>(r - 1)]);
    init_err_symm();
    // Up to Max_Generators texts are generators; a longer list is the whole group.
    Set_SpaceGroup("  ", spg, &ops, ops.size(), ops.size() <= Max_Generators ? "GEN" : "FIX");
    built = !Symm_Error_Flag && spg.Multiplicity > 0;
  }
  if (!built) {
    set_structfiles_error(" => The space group could not be built: " + std::string(trimmed(Symm_Error_Message)));
    spg = Space_Group_Type{};
    return;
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
