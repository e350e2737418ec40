// korv_magnetic_symmetry, magnetic CIF reader: Read_Magnetic_CIF.
#include "korv_magnetic_symmetry_mcif.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <cstdint>
#include <string>
#include <unordered_map>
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
// CIF 1.1 tokens.

struct Token {
  std::string text;
  bool quoted = false;
  int line = 0;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

void tokenize(const File_Lines_Type& f, std::vector<Token>& out) {
  const int n = std::min(f.nlines, f.line.size());
  for (int i = 1; i <= n; ++i) {
    std::string s = f.line(i);
    for (char& c : s)
      if (c == '\t') c = ' ';
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (!s.empty() && s[0] == '!') continue;
    if (!s.empty() && s[0] == ';') {  // text field up to the next line that begins with ";"
      Token t{s.substr(1), true, i};
      int j = i + 1;
      for (; j <= n; ++j) {
        const std::string& u = f.line(j);
        if (!u.empty() && u[0] == ';') break;
        t.text += "\n" + std::string(trimmed(u));
      }
      out.push_back(t);
      i = j;  // the closing line (or the end)
      continue;
    }
    size_t p = 0;
    while (p < s.size()) {
      if (is_blank(s[p])) {
        ++p;
        continue;
      }
      if (s[p] == '#') break;
      if (s[p] == '\'' || s[p] == '"') {
        const char q = s[p];
        size_t e = p + 1;
        while (e < s.size() && !(s[e] == q && (e + 1 == s.size() || is_blank(s[e + 1])))) ++e;
        out.push_back({s.substr(p + 1, std::min(e, s.size()) - p - 1), true, i});
        p = e + 1;
        continue;
      }
      size_t e = p;
      if (s[p] == '[') {  // a CIF 2 list, [1/2 0 0], is one value
        int depth = 0;
        for (; e < s.size(); ++e) {
          depth += s[e] == '[' ? 1 : s[e] == ']' ? -1 : 0;
          if (depth == 0) break;
        }
        e = std::min(e + 1, s.size());
      }
      while (e < s.size() && !is_blank(s[e])) ++e;
      out.push_back({s.substr(p, e - p), false, i});
      p = e;
    }
  }
}

bool is_tag(const Token& t) { return !t.quoted && !t.text.empty() && t.text[0] == '_'; }
bool is_reserved(const Token& t) {
  if (t.quoted) return false;
  const std::string l = lower(t.text);
  return l.rfind("data_", 0) == 0 || l == "loop_" || l.rfind("save_", 0) == 0 || l == "global_" || l == "stop_";
}
bool is_null(const Token& t) { return !t.quoted && (t.text == "?" || t.text == "."); }

struct Item {
  std::string tag;  // lower case
  Token value;
};
struct Loop {
  std::vector<std::string> tags;  // lower case
  std::vector<std::vector<Token>> rows;
  int col(std::initializer_list<std::string_view> names) const {
    for (size_t k = 0; k < tags.size(); ++k)
      for (std::string_view n : names)
        if (tags[k] == n) return static_cast<int>(k);
    return -1;
  }
};

std::string site_name(const std::string& tag);

// The loop of the magnetic moments: it has the moment-label column.
bool is_moment_loop(const Loop& lp) {
  for (const std::string& t : lp.tags)
    if (site_name(t) == "_atom_site_moment_label") return true;
  return false;
}

// Items and loops of the first data block that holds any (a file may open
// with an empty global block).  False with the error set for a loop whose
// values do not fill its rows.
bool parse(const std::vector<Token>& tk, std::vector<Item>& items, std::vector<Loop>& loops) {
  bool in_block = false;
  size_t i = 0;
  while (i < tk.size()) {
    const Token& t = tk[i];
    if (!t.quoted && lower(t.text).rfind("data_", 0) == 0) {
      if (in_block && (!items.empty() || !loops.empty())) return true;  // only one block is read
      in_block = true;
      ++i;
      continue;
    }
    if (!t.quoted && lower(t.text) == "loop_") {
      Loop lp;
      ++i;
      while (i < tk.size() && is_tag(tk[i])) lp.tags.push_back(lower(tk[i++].text));
      std::vector<Token> vals;
      while (i < tk.size() && !is_tag(tk[i]) && !is_reserved(tk[i])) vals.push_back(tk[i++]);
      if (lp.tags.empty()) continue;
      if (vals.size() % lp.tags.size() != 0) {
        if (is_moment_loop(lp)) {
          // The moment row left short: its number and what it holds.
          const size_t first = vals.size() - vals.size() % lp.tags.size();
          std::string row;
          for (size_t k = first; k < vals.size(); ++k) row += (k > first ? " " : "") + vals[k].text;
          std::string number = std::to_string(first / lp.tags.size() + 1);
          if (number.size() < 4) number.insert(0, 4 - number.size(), ' ');
          fail(" Error reading magnetic moment #" + number +
               " -> 4-5 items expected in this line: 'Label mx my mz', read: " + row);
          return false;
        }
        fail(" Error in the loop of " + lp.tags[0] + ": " + std::to_string(vals.size()) + " values for " +
             std::to_string(lp.tags.size()) + " data names");
        return false;
      }
      for (size_t r = 0; r < vals.size(); r += lp.tags.size())
        lp.rows.emplace_back(vals.begin() + static_cast<long>(r), vals.begin() + static_cast<long>(r + lp.tags.size()));
      loops.push_back(std::move(lp));
      continue;
    }
    if (is_tag(t)) {
      Item it{lower(t.text), {}};
      if (i + 1 < tk.size() && !is_tag(tk[i + 1]) && !is_reserved(tk[i + 1])) {
        it.value = tk[i + 1];
        i += 2;
      } else {
        it.value = {"?", false, t.line};
        ++i;
      }
      items.push_back(std::move(it));
      continue;
    }
    ++i;  // stray value
  }
  return true;
}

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
// given, else s det(R) R.
bool read_operator(const std::vector<Token>& row, int cx, int cm, int ct, Oper& o) {
  std::string row_text;
  for (const Token& t : row) row_text += (row_text.empty() ? "" : " ") + t.text;
  const std::string bad_time = " Error reading the time inversion in line: " + row_text;
  std::string xyz = pack_string(row[static_cast<size_t>(cx)].text);
  xyz = std::string(trimmed(xyz));
  const size_t commas = static_cast<size_t>(std::count(xyz.begin(), xyz.end(), ','));
  int s = 0;
  if (commas == 3) {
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

bool same_operator(const Oper& a, const Oper& b) {
  if (!(a.op.Rotation == b.op.Rotation) || std::lround(a.mag.phase) != std::lround(b.mag.phase)) return false;
  Vec3f d;
  for (int i = 1; i <= 3; ++i) d(i) = a.op.Translation(i) - b.op.Translation(i);
  return lattice_trans(d, "P");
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
  const Loop* transforms = nullptr;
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
  for (size_t k = 0; k < lp.tags.size(); ++k) {
    const std::string t = site_name(lp.tags[k]);
    for (std::string_view n : names)
      if (t == n) return static_cast<int>(k);
  }
  return -1;
}

void classify(const std::vector<Loop>& loops, Row_Store& st) {
  for (const Loop& lp : loops) {
    if (lp.col(Op_Xyz) >= 0) st.operators = &lp;
    else if (lp.col(Cen_Xyz) >= 0) st.centrings = &lp;
    else if (lp.col({"_irrep_id"}) >= 0) st.irreps = &lp;
    else if (lp.col({"_magnetic_propagation_vector_seq_id", "_parent_propagation_vector.id"}) >= 0) st.kvectors = &lp;
    else if (lp.col({"_magnetic_atom_site_moment_symmetry_constraints_label"}) >= 0) st.constraints = &lp;
    else if (lp.col({"_space_group_magn_transforms.id"}) >= 0) st.transforms = &lp;
    else if (site_col(lp, {"_atom_site_moment_label"}) >= 0) st.moments = &lp;
    else if (site_col(lp, {"_atom_site_label"}) >= 0) st.atoms = &lp;
    // The magnetic atom-type loop: every data name a form of _atom_type_symbol.
    else if (lp.tags.size() >= 2 && lp.tags[0] == "_atom_type_symbol" &&
             lp.tags[1].rfind("_atom_type_symbol", 0) == 0)
      st.atom_types = &lp;
  }
}

// ---------------------------------------------------------------------------
// Header items.

bool header_items(const std::vector<Item>& items, Magnetic_Space_Group_Type& g, Vec3f& len, Vec3f& ang,
                  Vec3f& len_s, Vec3f& ang_s) {
  auto is = [](const std::string& tag, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), tag) != names.end();
  };
  for (const Item& it : items) {
    const std::string& t = it.tag;
    if (is_null(it.value)) continue;
    const std::string v = it.value.text.substr(0, 132);
    if (is(t, {"_magnetic_space_group_standard_setting", "_magnetic_space_group.standard_setting"})) {
      const std::string a(trimmed(adjustl(v)));
      if (!a.empty() && (a[0] == 'y' || a[0] == 'Y')) g.standard_setting = true;
    } else if (is(t, {"_parent_space_group.name_h-m", "_parent_space_group_name_h-m",
                      "_parent_space_group.name_h-m_alt"})) {
      set_text(g.parent_symbol, trimmed(adjustl(v)));
    } else if (is(t, {"_parent_space_group.it_number", "_parent_space_group_it_number"})) {
      int n = 0;
      if (!read_int(v, n)) {
        fail(" Error reading the number of the parent space group");
        return false;
      }
      g.parent_number = n;
    } else if (is(t, {"_magnetic_space_group_bns_number", "_space_group.magn_number_bns",
                      "_space_group_magn.number_bns"})) {
      set_text(g.bns_number, trimmed(adjustl(v)));
    } else if (is(t, {"_magnetic_space_group_bns_name", "_space_group_magn.name_bns", "_space_group.magn_name_bns"})) {
      set_text(g.bns_symbol, pack_string(v));
    } else if (is(t, {"_magnetic_space_group_og_number", "_space_group_magn.number_og",
                      "_space_group.magn_number_og"})) {
      set_text(g.og_number, trimmed(adjustl(v)));
    } else if (is(t, {"_magnetic_space_group_point_group", "_space_group_magn.point_group",
                      "_space_group.magn_point_group", "_space_group_magn.point_group_name"})) {
      set_text(g.point_group_symbol, pack_string(v));
    } else if (is(t, {"_magnetic_space_group_og_name", "_space_group_magn.name_og", "_space_group.magn_name_og"})) {
      set_text(g.og_symbol, pack_string(v));
    } else if (is(t, {"_magnetic_space_group.transform_from_parent_pp_abc",
                      "_magnetic_space_group_transform_from_parent_pp_abc"})) {
      set_text(g.from_parent, pack_string(v));
    } else if (is(t, {"_parent_space_group.transform_pp_abc"})) {
      set_text(g.to_parent, pack_string(v));
    } else if (is(t, {"_magnetic_space_group.transform_to_standard_pp_abc",
                      "_magnetic_space_group_transform_to_standard_pp_abc", "_space_group_magn.transform_bns_pp_abc"})) {
      set_text(g.to_standard, pack_string(v));
    } else {
      static const char* const Cell_Names[6] = {"length_a", "length_b", "length_c",
                                                "angle_alpha", "angle_beta", "angle_gamma"};
      static const char* const Cell_Shown[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
      for (int k = 0; k < 6; ++k) {
        const std::string n = Cell_Names[k];
        if (t != "_magnetic_cell_" + n && t != "_cell_" + n && t != "_cell." + n) continue;
        float x = 0.0f, s = 0.0f;
        if (!read_value(v, x, s)) {
          fail(" Error reading the magnetic unit cell parameter '" + std::string(Cell_Shown[k]) + "' -> " +
               std::string(trimmed(String_Error_Message)));
          return false;
        }
        if (k < 3) {
          len(k + 1) = x;
          len_s(k + 1) = s;
          if (k == 0) g.cell_read = true;
        } else {
          ang(k - 2) = x;
          ang_s(k - 2) = s;
        }
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Build steps.

bool build_operators(const Row_Store& st, Magnetic_Space_Group_Type& g) {
  const Loop& ol = *st.operators;
  const int cx = ol.col(Op_Xyz), cm = ol.col(Op_Mxyz), ct = ol.col(Op_Time);
  std::vector<Oper> list;
  for (const auto& row : ol.rows) {
    Oper o;
    if (!read_operator(row, cx, cm, ct, o)) return false;
    list.push_back(o);
  }
  const size_t n_base = list.size();
  if (st.centrings) {
    const Loop& cl = *st.centrings;
    const int kx = cl.col(Cen_Xyz), km = cl.col(Cen_Mxyz), kt = cl.col(Cen_Time);
    // The centrings first, each distinct one once: more than the group can
    // hold is refused before any operator is combined with them.
    std::vector<Oper> centrings;
    int n_cen = 0, n_anti = 0;
    for (const auto& row : cl.rows) {
      Oper c;
      if (!read_operator(row, kx, km, kt, c)) return false;
      if (!(c.op.Rotation == Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}))) {
        std::string row_text;
        for (const Token& t : row) row_text += " " + t.text;
        fail(" A centring operator has a rotation part in line:" + row_text);
        return false;
      }
      c.op.Translation = reduced(c.op.Translation);
      bool dup = false;
      for (const Oper& p : centrings) dup = dup || same_operator(p, c);
      if (dup) continue;
      centrings.push_back(c);
      const bool null = std::lround(c.mag.phase) == 1 && lattice_trans(c.op.Translation, "P");
      if (!null) (std::lround(c.mag.phase) == 1 ? n_cen : n_anti) += 1;
      if (n_cen > Mcif_Max_Translations || n_anti > Mcif_Max_Translations) {
        fail(" => More than " + std::to_string(Mcif_Max_Translations) +
             " centring or anti-centring translations in the MCIF file");
        return false;
      }
    }
    if (n_base * (centrings.size() + 1) > static_cast<size_t>(Mcif_Max_Operators)) {
      fail(" => The operators and centrings of the MCIF file give more than " + std::to_string(Mcif_Max_Operators) +
           " operators");
      return false;
    }
    // Operators already listed, by rotation and time inversion: a new one is
    // compared only with those of its own rotation.
    std::unordered_map<std::uint64_t, std::vector<size_t>> by_rotation;
    auto key_of = [](const Oper& o) {
      std::uint64_t k = std::lround(o.mag.phase) == 1 ? 1u : 2u;
      for (int v : o.op.Rotation.e) k = k * 7u + static_cast<std::uint64_t>(v + 3);
      return k;
    };
    for (size_t j = 0; j < list.size(); ++j) by_rotation[key_of(list[j])].push_back(j);
    for (const Oper& c : centrings) {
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
        std::vector<size_t>& same_rotation = by_rotation[key_of(o)];
        bool dup = false;
        for (size_t p : same_rotation)
          if (same_operator(list[p], o)) {
            dup = true;
            break;
          }
        if (dup) continue;
        o.xyz = op_text(o.op);
        o.mxyz = moment_text(o.mag.rotation);
        same_rotation.push_back(list.size());
        list.push_back(o);
      }
    }
  }
  const int m = static_cast<int>(list.size());
  g.multiplicity = m;
  g.ops = Array1<Sym_Oper_Type>(m);
  g.mag_ops = Array1<Magnetic_Oper_Type>(m);
  g.op_symbols = Array1<std::string>(m, blank_text(40));
  g.mag_op_symbols = Array1<std::string>(m, blank_text(40));
  for (int k = 1; k <= m; ++k) {
    const Oper& o = list[static_cast<size_t>(k - 1)];
    g.ops(k) = o.op;
    g.mag_ops(k) = o.mag;
    g.op_symbols(k) = o.xyz;
    g.mag_op_symbols(k) = o.mxyz;
  }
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
    if (is_null(row[static_cast<size_t>(ci)]) && row[static_cast<size_t>(ci)].text == "?") {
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

bool build_kvectors(const Loop& lp, Magnetic_Space_Group_Type& g) {
  const int n = static_cast<int>(lp.rows.size());
  g.propagation_vector_count = n;
  g.propagation_vector_id = Array1<std::string>(n, blank_text(15));
  g.propagation_vector = Array2<float>(3, n, 0.0f);
  const int cid = lp.col({"_magnetic_propagation_vector_seq_id", "_parent_propagation_vector.id"});
  const int ck = lp.col({"_magnetic_propagation_vector_kxkykz", "_parent_propagation_vector.kxkykz"});
  const int c1 = lp.col({"_magnetic_propagation_vector_kx"}), c2 = lp.col({"_magnetic_propagation_vector_ky"}),
            c3 = lp.col({"_magnetic_propagation_vector_kz"});
  for (int i = 1; i <= n; ++i) {
    const auto& row = lp.rows[static_cast<size_t>(i - 1)];
    set_text(g.propagation_vector_id(i), row[static_cast<size_t>(cid)].text);
    std::vector<std::string> comp;
    if (ck >= 0) {
      std::string s = row[static_cast<size_t>(ck)].text;
      // '1/2,0,0' or the list [1/2 0 0]: components apart at commas or blanks.
      for (char& c : s)
        if (c == '[' || c == ']' || c == '(' || c == ')' || c == ',') c = ' ';
      Array1<std::string> w(4, blank_text(20));
      int nw = 0;
      getword(s, w, nw);
      for (int k = 1; k <= std::min(nw, 4); ++k) comp.emplace_back(trimmed(w(k)));
    } else if (c1 >= 0 && c2 >= 0 && c3 >= 0) {
      comp = {row[static_cast<size_t>(c1)].text, row[static_cast<size_t>(c2)].text, row[static_cast<size_t>(c3)].text};
    } else if (lp.tags.size() == 4) {  // id and three unnamed components
      comp = {row[1].text, row[2].text, row[3].text};
    }
    bool ok = comp.size() == 3;
    for (int k = 1; ok && k <= 3; ++k) {
      String_Error_Flag = false;
      float v = 0.0f;
      const std::string& c = comp[static_cast<size_t>(k - 1)];
      if (c.empty() || c.find_first_not_of("+-0123456789./") != std::string::npos) {
        ok = false;
        break;
      }
      read_fract(c, v);
      if (String_Error_Flag) ok = false;
      g.propagation_vector(k, i) = v;
    }
    if (!ok) {
      std::string row_text;
      for (const Token& t : row) row_text += " " + t.text;
      fail(" Error reading the propagation vector loop:" + row_text);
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
    if (ctp >= 0 && !is_null(word(i, ctp))) {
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
    // Multiplicity: the file's value, else the size of the orbit counted
    // modulo the primitive lattice.
    int mult = 0;
    if (!(cm >= 0 && read_int(word(i, cm).text, mult) && mult > 0)) {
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
    if (g.multiplicity > 0) a.occ *= static_cast<float>(mult) / static_cast<float>(g.multiplicity);
    if (cw >= 0 && !is_null(word(i, cw))) set_text(a.wyckoff, trimmed(adjustl(word(i, cw).text)));
  }
  return true;
}

bool build_moments(const Loop& lp, Magnetic_Atom_List_Type& atoms) {
  const int cl = site_col(lp, {"_atom_site_moment_label"});
  const int c[3] = {site_col(lp, {"_atom_site_moment_crystalaxis_x", "_atom_site_moment_crystalaxis_mx"}),
                    site_col(lp, {"_atom_site_moment_crystalaxis_y", "_atom_site_moment_crystalaxis_my"}),
                    site_col(lp, {"_atom_site_moment_crystalaxis_z", "_atom_site_moment_crystalaxis_mz"})};
  if (c[0] < 0 || c[1] < 0 || c[2] < 0) {
    fail(" Error reading the magnetic_atom_site_moment loop");
    return false;
  }
  for (size_t r = 0; r < lp.rows.size(); ++r) {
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
  const auto quoted = [](const Token& t) { return t.quoted ? "'" + t.text + "'" : t.text; };
  return quoted(label) + " " + quoted(text);
}

void build_constraints(const Loop& lp, const File_Lines_Type& f, Magnetic_Atom_List_Type& atoms) {
  const int cl = lp.col({"_magnetic_atom_site_moment_symmetry_constraints_label"});
  const int ct = lp.col({"_atom_site_magnetic_moment_symmetry_constraints_mxmymz"});
  if (ct < 0) return;
  for (const auto& row : lp.rows) {
    const std::string label = fixed_text(row[static_cast<size_t>(cl)].text, 10);
    std::string text(trimmed(adjustl(row[static_cast<size_t>(ct)].text)));
    // "mx my mz" (blank-separated, quoted) reads as mx,my,mz.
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
      if (!(row[1].text == "." && !row[1].quoted)) a.moment = Magnetic_Mark;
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
  std::vector<Token> tokens;
  tokenize(f, tokens);

  // 2. Scan: items and loops.
  std::vector<Item> items;
  std::vector<Loop> loops;
  if (!parse(tokens, items, loops)) return;
  // Angles not given are 90 degrees (the default of the CIF core dictionary).
  Vec3f len{}, ang{{90.0f, 90.0f, 90.0f}}, len_s{}, ang_s{};
  if (!header_items(items, group, len, ang, len_s, ang_s)) return;
  Row_Store st;
  classify(loops, st);
  if ((st.operators && too_many(*st.operators, Mcif_Max_Rows, "operator")) ||
      (st.centrings && too_many(*st.centrings, Mcif_Max_Rows, "centring")) ||
      (st.atoms && too_many(*st.atoms, Mcif_Max_Rows, "atom-site")) ||
      (st.moments && too_many(*st.moments, Mcif_Max_Rows, "moment")) ||
      (st.constraints && too_many(*st.constraints, Mcif_Max_Rows, "moment-constraint")) ||
      (st.atom_types && too_many(*st.atom_types, Mcif_Max_Rows, "atom-type")) ||
      (st.irreps && too_many(*st.irreps, Mcif_Max_Short_Rows, "irrep")) ||
      (st.kvectors && too_many(*st.kvectors, Mcif_Max_Short_Rows, "propagation-vector")))
    return;
  if (st.transforms) {
    const int cp = st.transforms->col({"_space_group_magn_transforms.pp_abc"});
    const int cd = st.transforms->col({"_space_group_magn_transforms.description"});
    if (cp < 0 || cd < 0) {
      fail(" Error reading _space_group_magn_transforms in loop");
      return;
    }
    for (const auto& row : st.transforms->rows)
      if (row[static_cast<size_t>(cd)].text.rfind("BNS", 0) == 0)
        set_text(group.to_standard, pack_string(row[static_cast<size_t>(cp)].text));
  }
  if (st.constraints) group.moment_constraints = true;

  // 4.1 The cell.
  if (group.cell_read) {
    static const char* const Shown[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    for (int k = 1; k <= 3; ++k)
      if (len(k) <= 0.0f) {
        fail(std::string(" Error reading the magnetic unit cell parameter '") + Shown[k - 1] +
             "' -> missing or not positive");
        return;
      }
    for (int k = 1; k <= 3; ++k)
      if (!(ang(k) > 0.0f && ang(k) < 180.0f)) {
        fail(std::string(" Error reading the magnetic unit cell parameter '") + Shown[k + 2] +
             "' -> not between 0 and 180 degrees");
        return;
      }
    set_crystal_cell(len, ang, cell, std::nullopt, len_s, ang_s);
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
  if (st.kvectors && !build_kvectors(*st.kvectors, group)) return;
  if (st.atoms && !build_atoms(*st.atoms, group, atoms)) return;
  if (st.moments && !build_moments(*st.moments, atoms)) return;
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
