#include "korv_structure_files_cif.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {
namespace {

// 8 pi^2: B = 8 pi^2 U (International Tables Vol. C, 8.2.1).
constexpr float eight_pi2 = 78.95683f;

struct Token {
  std::string text;
  bool quoted = false;  // a string or a text field: never a data name
};

// CIF 1.1 tokens of lines n1..n2.
std::vector<Token> tokenize(const Array1<std::string>& lines, int n1, int n2) {
  std::vector<Token> out;
  for (int i = n1; i <= n2; ++i) {
    const std::string& raw = lines(i);
    if (!raw.empty() && raw[0] == ';') {
      // Text field: up to the next line that begins with ";".
      std::string text = std::string(trimmed(raw.substr(1)));
      int j = i + 1;
      for (; j <= n2; ++j) {
        if (!lines(j).empty() && lines(j)[0] == ';') break;
        if (!text.empty()) text += '\n';
        text += std::string(trimmed(lines(j)));
      }
      out.push_back({text, true});
      i = j;
      continue;
    }
    size_t p = 0;
    const size_t n = raw.size();
    while (p < n) {
      while (p < n && (raw[p] == ' ' || raw[p] == '\t')) ++p;
      if (p >= n) break;
      const char c = raw[p];
      if (c == '#') break;
      if (c == '\'' || c == '"') {
        size_t q = p + 1;
        while (q < n && !(raw[q] == c && (q + 1 >= n || raw[q + 1] == ' ' || raw[q + 1] == '\t'))) ++q;
        out.push_back({raw.substr(p + 1, q - p - 1), true});
        p = q + 1;
        continue;
      }
      size_t q = p;
      while (q < n && raw[q] != ' ' && raw[q] != '\t') ++q;
      out.push_back({raw.substr(p, q - p), false});
      p = q;
    }
  }
  return out;
}

struct Cif_Loop {
  std::vector<std::string> tags;  // lower case
  std::vector<Token> values;
  int column(std::string_view tag) const {
    for (size_t k = 0; k < tags.size(); ++k)
      if (tags[k] == tag) return static_cast<int>(k);
    return -1;
  }
  int rows() const { return tags.empty() ? 0 : static_cast<int>(values.size() / tags.size()); }
  const Token& at(int row, int col) const { return values[static_cast<size_t>(row) * tags.size() + col]; }
};

struct Cif_Block {
  std::map<std::string, Token> items;  // lower-case data name -> value
  std::vector<Cif_Loop> loops;
  const Cif_Loop* loop_with(std::string_view tag) const {
    for (const Cif_Loop& l : loops)
      if (l.column(tag) >= 0) return &l;
    return nullptr;
  }
  const Token* item(std::string_view tag) const {
    auto it = items.find(std::string(tag));
    return it == items.end() ? nullptr : &it->second;
  }
};

bool is_reserved(const Token& t, std::string_view word) {
  return !t.quoted && l_case(t.text).compare(0, word.size(), word) == 0;
}

Cif_Block parse_block(const Array1<std::string>& lines, int n1, int n2) {
  const std::vector<Token> tok = tokenize(lines, n1, n2);
  Cif_Block b;
  size_t i = 0;
  while (i < tok.size()) {
    const Token& t = tok[i];
    if (is_reserved(t, "loop_")) {
      Cif_Loop l;
      ++i;
      while (i < tok.size() && !tok[i].quoted && !tok[i].text.empty() && tok[i].text[0] == '_')
        l.tags.push_back(l_case(tok[i++].text));
      while (i < tok.size() && !(!tok[i].quoted && !tok[i].text.empty() && tok[i].text[0] == '_') &&
             !is_reserved(tok[i], "loop_") && !is_reserved(tok[i], "data_"))
        l.values.push_back(tok[i++]);
      if (!l.tags.empty()) b.loops.push_back(std::move(l));
      continue;
    }
    if (!t.quoted && !t.text.empty() && t.text[0] == '_') {
      if (i + 1 < tok.size()) b.items[l_case(t.text)] = tok[i + 1];
      i += 2;
      continue;
    }
    ++i;
  }
  return b;
}

// True for a CIF value that is unknown ("?") or inapplicable (".").
bool is_null(const Token& t) { return !t.quoted && (t.text == "?" || t.text == "."); }

// value(su) of one token; false when it is no number.
bool value_su(const Token& t, float& v, float& s) {
  if (is_null(t) || t.text.empty()) return false;
  Array1<float> val(1), sd(1);
  int ic = 0;
  getnum_std(t.text, val, sd, ic);
  if (ic != 1 || String_Error_Flag) {
    String_Error_Flag = false;
    return false;
  }
  v = val(1);
  s = sd(1);
  return true;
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
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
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

const Token* first_item(const Cif_Block& b, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (const Token* t = b.item(n); t && !is_null(*t) && !trimmed(t->text).empty()) return t;
  return nullptr;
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
  const Cif_Block b = parse_block(lines, n1, n2);

  // Cell: all six values are needed.
  static constexpr const char* cell_names[6] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                                "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  float cv[6], cs[6];
  for (int k = 0; k < 6; ++k) {
    const Token* t = b.item(cell_names[k]);
    if (!t || !value_su(*t, cv[k], cs[k])) {
      set_structfiles_error(std::string(" => Missing or unreadable cell parameter ") + cell_names[k]);
      return;
    }
  }
  set_crystal_cell(Vec3f{cv[0], cv[1], cv[2]}, Vec3f{cv[3], cv[4], cv[5]}, cell, frame.value_or('A'),
                   Vec3f{cs[0], cs[1], cs[2]}, Vec3f{cs[3], cs[4], cs[5]});

  // Atoms.
  const Cif_Loop* al = b.loop_with("_atom_site_fract_x");
  const int cx = al ? al->column("_atom_site_fract_x") : -1, cy = al ? al->column("_atom_site_fract_y") : -1,
            cz = al ? al->column("_atom_site_fract_z") : -1, cl = al ? al->column("_atom_site_label") : -1;
  if (!al || cx < 0 || cy < 0 || cz < 0 || cl < 0) {
    set_structfiles_error(" Error reading atoms");
    return;
  }
  const int ct = al->column("_atom_site_type_symbol"), co = al->column("_atom_site_occupancy"),
            cu = al->column("_atom_site_u_iso_or_equiv"), cb = al->column("_atom_site_b_iso_or_equiv");
  const int nat = al->rows();
  if (nat == 0) {
    set_structfiles_error(" Error reading atoms");
    return;
  }
  Allocate_Atom_List(nat, atoms);
  for (int r = 0; r < nat; ++r) {
    Atom_Type& a = atoms.atom(r + 1);
    const std::string lab = al->at(r, cl).text;
    set_text(a.label, lab);
    const int cc[3] = {cx, cy, cz};
    for (int k = 0; k < 3; ++k) {
      if (!value_su(al->at(r, cc[k]), a.x(k + 1), a.x_std(k + 1))) {
        set_structfiles_error(" => Unknown or unreadable coordinate of atom " + lab);
        atoms = Atom_List_Type{};
        return;
      }
    }
    if (ct >= 0 && !is_null(al->at(r, ct))) {
      set_text(a.chem_symbol, chem_from(al->at(r, ct).text));
      set_text(a.scatt_symbol, al->at(r, ct).text.substr(0, 4));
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
  atoms.natoms = nat;

  // Anisotropic loop, matched to atoms on the whole label.
  if (const Cif_Loop* ul = b.loop_with("_atom_site_aniso_label")) {
    static constexpr const char* un[6] = {"_atom_site_aniso_u_11", "_atom_site_aniso_u_22", "_atom_site_aniso_u_33",
                                          "_atom_site_aniso_u_12", "_atom_site_aniso_u_13", "_atom_site_aniso_u_23"};
    int uc[6];
    bool all = true;
    for (int k = 0; k < 6; ++k) all = all && (uc[k] = ul->column(un[k])) >= 0;
    const int ulc = ul->column("_atom_site_aniso_label");
    for (int r = 0; all && r < ul->rows(); ++r) {
      const std::string& lab = ul->at(r, ulc).text;
      for (int i = 1; i <= atoms.natoms; ++i) {
        Atom_Type& a = atoms.atom(i);
        if (trimmed(a.label) != lab) continue;
        for (int k = 0; k < 6; ++k)
          if (!value_su(ul->at(r, uc[k]), a.u(k + 1), a.u_std(k + 1))) a.u(k + 1) = a.u_std(k + 1) = 0.0f;
        a.th_type = "aniso";
        a.biso = a.biso_std = 0.0f;
        break;
      }
    }
  }

  // Space group: H-M symbol, else Hall symbol, else the operator loop.
  std::string symb;
  if (const Token* t = first_item(b, {"_symmetry_space_group_name_h-m", "_space_group_name_h-m_alt"}))
    symb = hm_suffix(std::string(trimmed(t->text)));
  if (symb.empty())
    if (const Token* t = first_item(b, {"_symmetry_space_group_name_hall", "_space_group_name_hall"}))
      symb = std::string(trimmed(t->text));
  init_err_symm();
  if (!symb.empty()) {
    Set_SpaceGroup(symb, spg);
  } else {
    const Cif_Loop* ol = b.loop_with("_symmetry_equiv_pos_as_xyz");
    int col = ol ? ol->column("_symmetry_equiv_pos_as_xyz") : -1;
    if (!ol) {
      ol = b.loop_with("_space_group_symop_operation_xyz");
      col = ol ? ol->column("_space_group_symop_operation_xyz") : -1;
    }
    if (!ol || ol->rows() == 0) {
      set_structfiles_error(" => No Space Group/No Symmetry information in this file ");
      return;
    }
    constexpr int max_ops = 192;
    if (ol->rows() > max_ops) {
      set_structfiles_error(" => Too many symmetry operators (more than 192) in this file ");
      return;
    }
    Array1<std::string> ops(ol->rows(), blank_text(60));
    for (int r = 0; r < ol->rows(); ++r) set_text(ops(r + 1), ol->at(r, col).text);
    Set_SpaceGroup("  ", spg, &ops, ol->rows(), "GEN");
  }
  if (Symm_Error_Flag || spg.Multiplicity < 1) {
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
