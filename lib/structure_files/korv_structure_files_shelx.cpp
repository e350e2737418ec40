// korv_structure_files: SHELX instruction and result files.
#include "korv_structure_files_shelx.h"

#include <algorithm>
#include <iterator>
#include <cctype>
#include <cmath>
#include <string_view>
#include <vector>

#include "korv_string_utilities.h"
#include "korv_structure_files_internal.h"
#include "korv_text.h"

namespace korv {
using structure_files_detail::at_line;
using structure_files_detail::cell_refused;
namespace {

constexpr float eight_pi2 = 78.95683f;  // 8 pi^2: B = 8 pi^2 U

// Instructions of SHELX files (SHELXL manual); atom names may not be one.
// ("SP" "EC" is the special-position instruction, written in two literals.)
constexpr std::string_view shelx_instructions[] = {
    "TITL", "CELL", "ZERR", "LATT", "SYMM", "SFAC", "DISP", "UNIT", "LAUE", "REM",  "MORE", "TIME", "END",
    "HKLF", "OMIT", "SHEL", "BASF", "TWIN", "EXTI", "SWAT", "HOPE", "MERG", "SP" "EC", "RESI", "MOVE", "ANIS",
    "AFIX", "HFIX", "FRAG", "FEND", "EXYZ", "EADP", "EQIV", "CONN", "PART", "BIND", "FREE", "DFIX", "DANG",
    "BUMP", "SAME", "SADI", "CHIV", "FLAT", "DELU", "SIMU", "DEFS", "ISOR", "NCSY", "SUMP", "L.S.", "CGLS",
    "BLOC", "DAMP", "STIR", "WGHT", "FVAR", "BOND", "CONF", "MPLA", "RTAB", "HTAB", "LIST", "ACTA", "SIZE",
    "TEMP", "WPDB", "FMAP", "GRID", "PLAN", "MOLE", "ABIN", "ANSC", "ANSR", "NEUT", "XNPD", "RIGU", "WIGL",
    "LONE", "FLAP", "PRIG", "TWST", "EGEN"};

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// First blank-delimited word of the line (upper case) and the text after it.
// The line is not copied: a line may be very long.
std::string first_word(std::string_view line, std::string* rest = nullptr) {
  const size_t b = line.find_first_not_of(' ');
  const std::string_view s = b == std::string_view::npos ? std::string_view() : line.substr(b);
  size_t e = s.find_first_of(" \t");
  std::string w(s.substr(0, e));
  if (rest) *rest = e == std::string_view::npos ? std::string() : adjustl(s.substr(e));
  return upper(w);
}

bool is_instruction(const std::string& word) {
  std::string key = word.substr(0, 4);
  return std::find(std::begin(shelx_instructions), std::end(shelx_instructions), key) != std::end(shelx_instructions);
}

// Last line of the data: the line before the first HKLF or END instruction.
int data_end(const Array1<std::string>& lines, int n_ini, int n_end) {
  int last = std::min(n_end, lines.size());
  for (int k = std::max(n_ini, 1); k <= last; ++k) {
    std::string w = first_word(lines(k));
    if (w.substr(0, 4) == "HKLF" || w == "END") return k - 1;
  }
  return last;
}

// First line from n_ini to n_end whose instruction is key; 0 when none.
int find_instruction(const Array1<std::string>& lines, int n_ini, int n_end, std::string_view key, std::string& rest) {
  int last = data_end(lines, n_ini, n_end);
  for (int k = std::max(n_ini, 1); k <= last; ++k) {
    // The rest of the line is copied only for the line found.
    std::string w = first_word(lines(k));
    if (w.empty() || w[0] == '!' || w.substr(0, 3) == "REM") continue;
    if (w.substr(0, 4) == key) {
      first_word(lines(k), &rest);
      return k;
    }
  }
  rest.clear();
  return 0;
}

// Numbers of a text; false when a word is not a number (or too many).
bool numbers_of(std::string_view text, Array1<float>& v, int& n) {
  Array1<int> iv(v.size());
  GETNUM(text, v, iv, n);
  return !String_Error_Flag;
}

// v truncated to an integer; false (and no cast) when v lies outside the
// range of int, or is not a number.
bool int_of(float v, int& out) {
  if (!(std::fabs(v) < 2.0e9f)) return false;
  out = static_cast<int>(v);
  return true;
}

// A word that holds exactly one number.
bool one_number(std::string_view word, float& value) {
  Array1<float> v(2);
  int n = 0;
  if (!numbers_of(word, v, n) || n != 1) return false;
  value = v(1);
  return true;
}

// Decodes a coded value 10m + p (SHELXL manual, free variables): m = 0 free,
// |m| = 1 fixed at p, m > 1 p*fv(m), m < -1 p*(1 - fv(-m)).  A reference to a
// free variable that does not exist (or a value too large to hold one) leaves
// the value as read.
float decode_value(float v, int n_fvar, const Array1<float>& fvar) {
  float a = std::fabs(v);
  if (!(a < 1.0e6f)) return v;
  int m = static_cast<int>(std::floor(a / 10.0f + 0.5f));
  if (m == 0) return v;
  float p = a - 10.0f * static_cast<float>(m);
  if (m == 1) return v > 0.0f ? p : -p;
  if (m > n_fvar || m > fvar.size()) return v;
  return v > 0.0f ? p * fvar(m) : p * (1.0f - fvar(m));
}

// An occupation: above 10 and below 20 fixed (10 subtracted), from -10 to
// 10 as read, 20 and above decoded as above.  Below -10 it refers to free
// variable m, 10m < |v| < 10(m+1), m from 2 to n_fvar: p (1 - fv(m)) with
// p = |v| - 10m (-25.5 with fv(2) = 0.6 gives 2.2).  |v| = 10m gives p = 0,
// an empty site, where the value as read would be no occupation; any other
// value (m = 1, no free variable m) stays as read.
float decode_occupation(float v, int n_fvar, const Array1<float>& fvar) {
  if (v > 10.0f && v < 20.0f) return v - 10.0f;
  if (v >= -10.0f && v <= 10.0f) return v;
  if (v > 10.0f) return decode_value(v, n_fvar, fvar);
  const float a = -v;
  if (!(a < 1.0e6f)) return v;
  const int m = static_cast<int>(std::floor(a / 10.0f));
  if (m < 2 || m > n_fvar || m > fvar.size()) return v;
  const float p = a - 10.0f * static_cast<float>(m);
  return p * (1.0f - fvar(m));
}

// An isotropic U that is no rider: above 10 and below 20 fixed, 20 and
// above a free-variable reference, anything else as read.
float decode_uiso(float u, int n_fvar, const Array1<float>& fvar) {
  if (u > 10.0f && u < 20.0f) return u - 10.0f;
  if (u >= 20.0f) return decode_value(u, n_fvar, fvar);
  return u;
}

std::string species_symbol(const std::string& s) {
  std::string t(trimmed(s));
  std::string r = blank_text(2);
  if (!t.empty()) r[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
  if (t.size() > 1) r[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[1])));
  return r;
}

// The SFAC symbols of the first SFAC line from n_ini (short form "SFAC C H O";
// in the long form "SFAC label a1 b1 ..." numeric words are coefficients,
// not species).
void sfac_symbols(const Array1<std::string>& lines, int& n_ini, int n_end, int& n, Array1<std::string>& elem) {
  n = 0;
  for (int i = 1; i <= elem.size(); ++i) elem(i) = std::string(elem(i).size(), ' ');
  std::string rest;
  const int k = find_instruction(lines, n_ini, n_end, "SFAC", rest);
  if (!k || trimmed(rest).empty()) return;
  n_ini = k;
  Array1<std::string> words(64, blank_text(30));
  int nw = 0;
  getword(rest, words, nw);
  nw = std::min(nw, words.size());
  for (int i = 1; i <= nw && n < elem.size(); ++i) {
    float x = 0.0f;
    if (one_number(words(i), x)) continue;
    ++n;
    set_text(elem(n), trimmed(words(i)));
  }
}

}  // namespace

void Read_Shelx_Title(const Array1<std::string>& lines, int& n_ini, int n_end, std::string& title) {
  std::string rest;
  int k = find_instruction(lines, n_ini, n_end, "TITL", rest);
  set_text(title, k ? std::string_view(rest) : std::string_view());
  if (k) n_ini = k;
}

void Read_Shelx_Cell(const Array1<std::string>& lines, int& n_ini, int n_end, Vec<float, 6>& cell, Vec<float, 6>* std,
                     float* wave, int* z) {
  cell = Vec<float, 6>{};
  if (std) *std = Vec<float, 6>{};
  if (wave) *wave = 0.0f;
  if (z) *z = 0;
  Array1<float> v(10);
  int n = 0;
  std::string rest;
  int k = find_instruction(lines, n_ini, n_end, "CELL", rest);
  if (k && numbers_of(rest, v, n)) {
    n_ini = k;
    if (n == 7) {
      for (int i = 1; i <= 6; ++i) cell(i) = v(i + 1);
      if (wave) *wave = v(1);
    }
  }
  k = find_instruction(lines, n_ini, n_end, "ZERR", rest);
  if (k && numbers_of(rest, v, n)) {
    n_ini = k;
    if (n == 7) {
      if (std)
        for (int i = 1; i <= 6; ++i) (*std)(i) = v(i + 1);
      if (z && !int_of(v(1), *z)) *z = 0;
    }
  }
}

void Read_Shelx_Latt(const Array1<std::string>& lines, int& n_ini, int n_end, int& latt) {
  latt = 1;
  Array1<float> v(2);
  int n = 0;
  std::string rest;
  int k = find_instruction(lines, n_ini, n_end, "LATT", rest);
  if (!k) return;
  // A line whose numbers read moves the range, whatever their count; with
  // exactly one number the code is its integer value (0 and magnitudes
  // beyond 7 add no centring), otherwise it stays 1.  A number beyond the
  // integers has no integer value: refused.
  if (!numbers_of(rest, v, n)) return;
  if (n == 1 && !(std::isfinite(v(1)) && std::fabs(v(1)) < 2.0e9f)) {
    set_structfiles_error(" => LATT" + at_line(k) + " of the SHELX file is no lattice code: " +
                          std::string(slice(trimmed(rest), 1, 40)));
    return;
  }
  n_ini = k;
  if (n == 1) latt = static_cast<int>(v(1));
}

void Read_Shelx_Symm(const Array1<std::string>& lines, int& n_ini, int n_end, int& n_symm, Array1<std::string>& symm) {
  n_symm = 0;
  for (int i = 1; i <= symm.size(); ++i) symm(i) = std::string(symm(i).size(), ' ');
  std::string rest;
  int from = n_ini;
  bool found = false;
  // A SYMM line with nothing after the word ends the list.
  while (int k = find_instruction(lines, from, n_end, "SYMM", rest)) {
    if (trimmed(rest).empty()) break;
    found = true;
    from = k + 1;
    if (n_symm >= symm.size()) break;  // caller's array full
    ++n_symm;
    set_text(symm(n_symm), rest);
  }
  n_ini = found ? from : 1;
}

void Read_Shelx_Content(const Array1<std::string>& lines, int& n_ini, int n_end, int& n_elem,
                        Array1<std::string>& elem_type, Array1<float>* cont) {
  sfac_symbols(lines, n_ini, n_end, n_elem, elem_type);
  if (!cont) return;
  cont->fill(0.0f);
  Array1<float> v(shelx_max_species);
  int n = 0;
  std::string rest;
  int k = find_instruction(lines, n_ini, n_end, "UNIT", rest);
  if (k && numbers_of(rest, v, n)) {
    n_ini = k;
    if (n >= 1)
      for (int i = 1; i <= std::min(shelx_max_species, cont->size()); ++i) (*cont)(i) = v(i);
  }
}

void Read_Shelx_Fvar(const Array1<std::string>& lines, int& n_ini, int n_end, int& n_fvar, Array1<float>& fvar) {
  n_fvar = 1;
  fvar.fill(1.0f);
  Array1<float> v(shelx_max_fvar);
  int n = 0;
  std::string rest;
  const int k = find_instruction(lines, n_ini, n_end, "FVAR", rest);
  if (!k || !numbers_of(rest, v, n)) return;
  n_ini = k;
  if (n < 1) return;
  n_fvar = n;
  for (int i = 1; i <= std::min(fvar.size(), v.size()); ++i) fvar(i) = v(i);
}

void Read_Shelx_Atoms(const Array1<std::string>& lines, int n_ini, int n_end, int n_fvar, const Array1<float>& fvar,
                      const Array1<std::string>& elem_type, const Cell_Type& cell, Atom_List_Type& atoms) {
  atoms = Atom_List_Type{};
  int last = data_end(lines, n_ini, n_end);
  std::vector<Atom_Type> work;  // the atoms read, as many as there are
  int na = 0;
  int bad_line = 0;  // first line that looks like an atom but does not read as one
  auto unreadable = [&bad_line](int k) {
    if (bad_line == 0) bad_line = k;
  };
  bool continued = false;  // the line before ended with "=": this line continues it
  Array1<std::string> w(15, blank_text(30));
  for (int k = std::max(n_ini, 1); k <= last; ++k) {
    std::string line(slice(lines(k), 1, std::min<int>(80, static_cast<int>(lines(k).size()))));
    if (trimmed(line).empty()) continue;
    const bool continuation = continued;
    continued = trimmed(line).back() == '=';
    if (continuation) continue;
    std::string word1 = first_word(line);
    // Instructions, comments and the Q-peaks of result files are not atoms.
    if (word1[0] == '!' || is_instruction(word1)) continue;
    if (word1[0] == 'Q' && word1.size() > 1 && std::isdigit(static_cast<unsigned char>(word1[1]))) continue;
    if (!std::isalpha(static_cast<unsigned char>(word1[0]))) continue;
    int nw = 0;
    init_err_string();
    getword(line, w, nw);
    if (!String_Error_Flag && nw >= 6 && nw != 9 && trimmed(w(nw)) == "=" && k < lines.size()) {
      // "=" continues the atom on the next line: read the two as one.
      std::string joined = line.substr(0, line.rfind('=')) + " " +
                           std::string(slice(lines(k + 1), 1, std::min<int>(80, static_cast<int>(lines(k + 1).size()))));
      getword(joined, w, nw);
    }
    if (String_Error_Flag || nw < 5 || nw > 12 || nw == 10 || nw == 11) {
      unreadable(k);
      continue;
    }
    int nnum = nw >= 9 ? 8 : std::min(nw, 7);  // words 2..nnum are numbers
    if (nw == 12) nnum = 12;
    Array1<float> val(12);
    bool ok = true;
    for (int i = 2; i <= nnum && ok; ++i) ok = one_number(w(i), val(i));
    if (!ok) {
      unreadable(k);
      continue;
    }
    Atom_Type a;
    Init_Atom_Type(a);
    if (nw == 9) {
      // U33 U23 U13 U12 on the continuation line.
      Array1<float> c(6);
      int nc = 0;
      if (k + 1 > lines.size() || !numbers_of(lines(k + 1), c, nc) || nc != 4) {
        unreadable(k);
        continue;
      }
      a.u = Vec<float, 6>{{val(7), val(8), c(1), c(4), c(3), c(2)}};
      a.th_type = "aniso";
    } else if (nw == 12) {
      a.u = Vec<float, 6>{{val(7), val(8), val(9), val(12), val(11), val(10)}};
      a.th_type = "aniso";
    } else if (nw >= 7) {
      a.u_eq = val(7);
    }
    set_text(a.label, slice(trimmed(w(1)), 1, std::min<int>(4, static_cast<int>(trimmed(w(1)).size()))));
    int sp = 0;
    if (!int_of(val(2), sp)) sp = 0;
    if (sp >= 1 && sp <= elem_type.size()) a.chem_symbol = species_symbol(elem_type(sp));
    for (int i = 1; i <= 3; ++i) a.x(i) = val(i + 2);
    a.occ = nw >= 6 ? val(6) : 0.0f;
    a.u_type = "u_ij";
    work.push_back(a);
    ++na;
  }
  // The atoms that do read are kept; the first line that does not is named.
  if (bad_line > 0)
    set_structfiles_error(" => Unreadable atom line" + at_line(bad_line) + " of the SHELX file: " +
                          std::string(trimmed(slice(lines(bad_line), 1, 60))));
  Allocate_Atom_List(na, atoms);
  if (atoms.natoms != na) return;
  for (int i = 1; i <= na; ++i) {
    Atom_Type& a = atoms.atom(i);
    a = work[static_cast<size_t>(i - 1)];
    for (int j = 1; j <= 3; ++j) a.x(j) = decode_value(a.x(j), n_fvar, fvar);
    a.occ = decode_occupation(a.occ, n_fvar, fvar);
    if (text_equal(a.th_type, "aniso")) {
      a.u_eq = u_equiv(cell, a.u);
      a.biso = eight_pi2 * a.u_eq;
    } else if (a.u_eq >= -5.0f && a.u_eq <= -0.5f) {
      // Rider: factor times U_eq of the previous atom that is not H.
      for (int j = i - 1; j >= 1; --j) {
        if (text_equal(atoms.atom(j).chem_symbol, "H")) continue;
        a.u_eq = std::fabs(a.u_eq) * atoms.atom(j).u_eq;
        a.biso = eight_pi2 * a.u_eq;
        break;
      }
    } else {
      a.u_eq = decode_uiso(a.u_eq, n_fvar, fvar);
    }
  }
}

void Read_Shelx_File(const Array1<std::string>& lines, int nlines, Cell_Type& cell, Space_Group_Type& spg,
                     Atom_List_Type& atoms, char frame) {
  // The error pair is the caller's: a failure it left standing stays (and
  // the atoms are then read but not completed), unless this file gives a
  // failure of its own, which the pair then reports.
  const bool standing = StructFiles_Error_Flag;
  const std::string standing_message = StructFiles_Error_Message;
  StructFiles_Error_Flag = false;
  struct Restore {
    bool flag;
    const std::string& message;
    ~Restore() {
      if (flag && !StructFiles_Error_Flag) {
        StructFiles_Error_Flag = true;
        StructFiles_Error_Message = message;
      }
    }
  } restore{standing, standing_message};
  atoms = Atom_List_Type{};
  spg = Space_Group_Type{};
  int n_end = std::min(nlines, lines.size());

  // Each search starts at the line of the instruction found before it.
  int n_ini = 1;
  Vec<float, 6> cv{}, sv{};
  Read_Shelx_Cell(lines, n_ini, n_end, cv, &sv);
  // No CELL line of seven numbers leaves every length 0; lengths read but
  // impossible are refused by the cell routine below.
  if (cv(1) == 0.0f && cv(2) == 0.0f && cv(3) == 0.0f) {
    set_structfiles_error("No CELL instruction with the wavelength and six cell parameters in the SHELX file");
    return;
  }
  set_crystal_cell(Vec3f{{cv(1), cv(2), cv(3)}}, Vec3f{{cv(4), cv(5), cv(6)}}, cell, frame,
                   Vec3f{{sv(1), sv(2), sv(3)}}, Vec3f{{sv(4), sv(5), sv(6)}});
  if (Crys_Error_Flag) {
    std::string rest;
    set_structfiles_error(cell_refused(find_instruction(lines, 1, n_end, "CELL", rest), Crys_Error_Message));
    return;
  }

  int latt = 1;
  Read_Shelx_Latt(lines, n_ini, n_end, latt);
  if (StructFiles_Error_Flag) return;

  Array1<std::string> ops(shelx_max_ops, blank_text(60));
  int nops = 0;
  Read_Shelx_Symm(lines, n_ini, n_end, nops, ops);
  auto add_op = [&](std::string_view t) {
    if (nops < ops.size()) set_text(ops(++nops), t);
  };
  if (latt > 0) add_op("-X,-Y,-Z");
  switch (std::abs(latt)) {
    case 2: add_op("X+1/2,Y+1/2,Z+1/2"); break;
    case 3: add_op("X+2/3,Y+1/3,Z+1/3"); add_op("X+1/3,Y+2/3,Z+2/3"); break;
    case 4: add_op("X,Y+1/2,Z+1/2"); add_op("X+1/2,Y,Z+1/2"); add_op("X+1/2,Y+1/2,Z"); break;
    case 5: add_op("X,Y+1/2,Z+1/2"); break;
    case 6: add_op("X+1/2,Y,Z+1/2"); break;
    case 7: add_op("X+1/2,Y+1/2,Z"); break;
    default: break;
  }
  if (nops == 0) add_op("X,Y,Z");
  // The symmetry module's error state is tested below: a failure left there
  // by an earlier, unrelated call is not ours.
  init_err_symm();
  if (nops > Max_Generators) {
    // A file lists every operator of the reduced set (23 SYMM lines in a
    // cubic group): keep only the texts that enlarge the group built so far.
    Array1<std::string> gens(Max_Generators, blank_text(60));
    int ngen = 0, order = 0;
    for (int i = 1; i <= nops && ngen < Max_Generators; ++i) {
      gens(ngen + 1) = ops(i);
      Space_Group_Type trial;
      Set_SpaceGroup(" ", trial, &gens, ngen + 1, "gen");
      if (Symm_Error_Flag) break;
      if (trial.Multiplicity > order) {
        order = trial.Multiplicity;
        ++ngen;
      }
    }
    ops = gens;
    nops = std::max(ngen, 1);
  }
  if (!Symm_Error_Flag) Set_SpaceGroup(" ", spg, &ops, nops, "gen");
  if (Symm_Error_Flag) {
    set_structfiles_error("The space group cannot be built from SYMM and LATT: " + std::string(trimmed(Symm_Error_Message)));
    return;
  }

  Array1<std::string> elem(shelx_max_species, blank_text(2));
  int nelem = 0;
  Read_Shelx_Content(lines, n_ini, n_end, nelem, elem);
  Array1<float> fvar(shelx_max_fvar, 1.0f);
  int nfvar = 1;
  Read_Shelx_Fvar(lines, n_ini, n_end, nfvar, fvar);

  // The atoms from where the searches left the range (the FVAR line).
  Read_Shelx_Atoms(lines, n_ini, n_end, nfvar, fvar, elem, cell, atoms);
  if (standing) return;
  for (int i = 1; i <= atoms.natoms; ++i) {
    Atom_Type& a = atoms.atom(i);
    a.mult = get_multip_pos(a.x, spg);
    if (text_equal(a.th_type, "aniso")) {
      a.u_eq = u_equiv(cell, a.u);
      a.u = convert_u_betas(a.u, cell);
      a.u_type = "beta";
    }
    a.biso = eight_pi2 * a.u_eq;
  }
}

int Shelx_Last_Line(const Array1<std::string>& lines, int nlines) {
  const int n = std::min(nlines, lines.size());
  const int last = data_end(lines, 1, n);
  return last < n ? last + 1 : n;
}

}  // namespace korv
