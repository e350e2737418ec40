/*
 * Turns the fix, vary and equal lines of magnetic atoms and domain populations into codes,
 * multipliers and entries of the shared refinable-parameter table. Read_Magnetic_Instructions
 * drives it: a fix or vary line is split at its option words and the pieces go to the atom or
 * domain reader, which end in Set_Magnetic_Atom_Codes or Set_Domain_Codes. Equal lines go to one
 * of two tying readers, picked by the option of the last piece read before them. A code of 0 means
 * not refined, and removing an entry lowers the codes above it, so codes must be read again after
 * each removal. Errors travel through the parser error flag, which the public reading and setting
 * functions clear on entry.
 */
#include "korv_refinement_codes_magnetic.h"

#include <algorithm>
#include <array>

#include "korv_refinement_codes_internal.h"
#include "korv_refinement_codes_table.h"
#include "korv_string_utilities.h"

namespace korv {

namespace {

constexpr int max_words = 30;

// The order is the numbering that param_of decodes: 1-6 Cartesian parts, 7-12 their spherical
// twins, 13 the phase, 14-25 the basis coefficients. Reordering or inserting a name shifts the
// parameters that the later names reach.
constexpr std::array<std::string_view, Num_Magnetic_Code_Names> magnetic_code_names = {
    "Rx_",  "Ry_",   "Rz_",  "Ix_",    "Iy_", "Iz_", "Rm_", "Rphi_", "Rth_", "Im_", "Iphi_", "Ith_", "MagPh_",
    "C1_",  "C2_",   "C3_",  "C4_",    "C5_", "C6_", "C7_", "C8_",   "C9_",  "C10_", "C11_", "C12_"};

// The stated count can exceed the allocated list, so loops and index checks use the smaller of the
// two.
int natoms_of(const Magnetic_Atom_List_Type& a) { return std::min(a.natoms, a.atom.size()); }

int find_magnetic_atom(std::string_view label, const Magnetic_Atom_List_Type& atoms) {
  const std::string l = u_case(trimmed(label));
  // An empty label must find nothing, otherwise it would match the first atom whose own label is
  // blank.
  if (l.empty()) return 0;
  for (int k = 1; k <= natoms_of(atoms); ++k)
    if (u_case(trimmed(atoms.atom(k).label)) == l) return k;
  return 0;
}

// Code-name number of a word (0 without "_", -1 unknown); label: the first
// six characters after "_", so atoms are addressed by six label characters.
int magnetic_code_number(std::string_view word, std::string& label) {
  const std::string_view w = trimmed(word);
  // The first "_" decides. "Rx_Fe1abcd" gives head "RX_", number 1 and label "Fe1abc"; a bare
  // "Fe1" gives 0, which leaves the choice of parameters to the option word.
  const size_t i = w.find('_');
  if (i == std::string_view::npos) {
    label = std::string(w.substr(0, 6));
    return 0;
  }
  label = std::string(w.substr(i + 1, 6));
  const std::string head = u_case(w.substr(0, i + 1));
  for (int k = 1; k <= Num_Magnetic_Code_Names; ++k)
    if (head == u_case(magnetic_code_names[static_cast<size_t>(k - 1)])) return k;
  return -1;
}

// Value, code and multiplier of parameter nb (1..22) of component k.
struct Magnetic_Param {
  // These point into the atom's own arrays, so they hold only while the atom list keeps its
  // storage.
  float* value;
  int* code;
  float* mult;
};

// Spherical numbers share code and multiplier with their Cartesian twins and differ only in the
// value. For example nb 8 takes spher_skr(2, k) but skr_code(2, k), the same code as nb 2, so
// Rphi_ and Ry_ can never be two separate parameters. Neither nb nor k is checked here: callers
// keep nb within 1..22 and k within 1..Max_Mag_Sets.
Magnetic_Param param_of(Magnetic_Atom_Type& a, int nb, int k) {
  if (nb <= 3) return {&a.skr(nb, k), &a.skr_code(nb, k), &a.skr_mult(nb, k)};
  if (nb <= 6) return {&a.ski(nb - 3, k), &a.ski_code(nb - 3, k), &a.ski_mult(nb - 3, k)};
  if (nb <= 9) return {&a.spher_skr(nb - 6, k), &a.skr_code(nb - 6, k), &a.skr_mult(nb - 6, k)};
  if (nb <= 12) return {&a.spher_ski(nb - 9, k), &a.ski_code(nb - 9, k), &a.ski_mult(nb - 9, k)};
  if (nb == 13) return {&a.mphas(k), &a.mphas_code(k), &a.mphas_mult(k)};
  return {&a.cbas(nb - 13, k), &a.cbas_code(nb - 13, k), &a.cbas_mult(nb - 13, k)};
}

// Position (from 1) of the first occurrence of an option word, 0 when there
// is none or when the word it stands in (ten characters from it, up to a
// blank) holds a "_", as in Rxyz_Fe1.
int find_key(const std::string& u, std::string_view key) {
  const size_t p = u.find(key);
  if (p == std::string::npos) return 0;
  std::string_view word = std::string_view(u).substr(p, 10);
  // Without a blank, find returns npos, the largest value, and the minimum then keeps the whole
  // word.
  word = word.substr(0, std::min(word.size(), word.find(' ')));
  return word.find('_') == std::string_view::npos ? static_cast<int>(p) + 1 : 0;
}

int magnetic_option(std::string_view piece) {
  const std::string k = l_case(fixed_text(piece, 4));
  if (k == "rxyz") return 1;
  if (k == "ixyz") return 2;
  if (k == "mxyz") return 3;
  if (k == "magd") return 4;
  return 0;
}

// Populations whose label equals word (case ignored): the highest domain,
// its first chirality; false when none.
bool find_population(const Magnetic_Domain_Type& d, std::string_view word, int& j, int& ch) {
  const std::string w = u_case(trimmed(word));
  const int nchi = d.chirality ? 2 : 1;
  j = ch = 0;
  // There is no early exit, since later matches overwrite earlier ones. Domains run upwards and
  // chirality downwards, so the last match written is the highest domain with its lowest
  // chirality.
  for (int jj = 1; jj <= std::min(d.domain_count, Max_Mag_Domains); ++jj)
    for (int c = nchi; c >= 1; --c)
      if (u_case(trimmed(d.labels(c, jj))) == w) {
        j = jj;
        ch = c;
      }
  return j > 0;
}

}  // namespace

std::string_view Magnetic_Code_Name(int k) {
  return k >= 1 && k <= Num_Magnetic_Code_Names ? magnetic_code_names[static_cast<size_t>(k - 1)]
                                                : std::string_view{};
}

void Split_Magnetic_Line(std::string_view line, int& n, Array1<std::string>& pieces) {
  static const char* keys[4] = {"RXYZ", "IXYZ", "MXYZ", "MAGD"};
  n = 0;
  for (auto& p : pieces) p = blank_text(132);
  // Positions are searched in the upper-cased copy, but the pieces are cut from src so that they
  // keep their case.
  const std::string src = fixed_text(line, 150);
  const std::string u = u_case(src);
  int pos[4], order[4] = {0, 1, 2, 3};
  for (int k = 0; k < 4; ++k) pos[k] = find_key(u, keys[k]);
  // Absent words have position 0 and sort to the front, followed by the present ones in line
  // order.
  std::stable_sort(order, order + 4, [&](int a, int b) { return pos[a] < pos[b]; });
  // n counts past the capacity of pieces while the text itself is dropped, which lets read_pieces
  // notice the excess.
  auto store = [&](int i, int j) {
    ++n;
    if (n <= pieces.size()) pieces(n) = fixed_text(adjustl(slice(src, i, j)), 132);
  };
  // The largest position being 0 means that the line has no option word, and it stays one piece.
  if (pos[order[3]] == 0) {
    n = 1;
    if (pieces.size() >= 1) pieces(1) = fixed_text(adjustl(line), 132);
    return;
  }
  // A piece runs from its option word to the character before the next one, the last to the end of
  // the text. The absent word just before the first present one stands for the leading text.
  // "Fe1rxyz Ixyz" has sorted positions 0, 0, 4, 9: the first 0 stores nothing, the second stores
  // 1..3 "Fe1", then follow 4..8 "rxyz" and 9 to the end "Ixyz".
  for (int j = 0; j < 4; ++j) {
    const int p = pos[order[j]];
    const int v = j < 3 ? pos[order[j + 1]] : 0;
    if (p == 0) {
      if (v > 1) store(1, v - 1);
    } else if (j < 3) {
      store(p, v - 1);
    } else {
      store(p, static_cast<int>(src.size()));
    }
  }
}

void Set_Magnetic_Atom_Codes(int option, std::string_view key, int atom, int code_name, float low, float high,
                             float step, int condition, Magnetic_Atom_List_Type& atoms) {
  // Since each call clears the error, a caller looping over atoms has to test the flag after every
  // call, or the next atom would wipe the message.
  Init_Err_Refinement_Codes();
  if (atom < 1 || atom > natoms_of(atoms)) {
    set_parser_error("Number of atom no defined");
    return;
  }
  // Three characters are compared with their case: "vary" passes as "var", while "VAR" or "va"
  // leaves the atoms untouched without an error.
  const std::string k3 = fixed_text(key, 3);
  const bool fix = k3 == "fix", var = k3 == "var";
  if (!fix && !var) return;
  Magnetic_Atom_Type& a = atoms.atom(atom);
  const int k = a.n_sk;
  if (k < 1 || k > Max_Mag_Sets) {
    set_parser_error("No Fourier component for the magnetic atom " + std::string(trimmed(a.label)));
    return;
  }
  if (option >= 4) {
    set_parser_error(fix ? "Incompatible information for this type of variable "
                         : "Option Not defined by this type of variables");
    return;
  }
  if (option == 0 && code_name == 0) {
    set_parser_error("Option not defined");
    return;
  }
  if (option == 0 && code_name >= 23) {
    // fix: C10_ is refused, C11_ and C12_ change nothing
    if (var || code_name == 23)
      set_parser_error(fix ? "Option not defined for this type of variable "
                           : "Option Not defined by this type of variables");
    return;
  }
  // Negative options and, under option 0, negative code names are passed over silently; this also
  // keeps them from reaching param_of as indices.
  if (option < 0 || (option == 0 && code_name < 0)) return;
  // Six slots are enough, as option 3 selects numbers 1..6 and a code name takes one slot. Options
  // never select the spherical numbers, so their entries are named Rx_ to Iz_.
  int sel[6], nsel = 0;
  if (option == 1 || option == 3)
    for (int i = 1; i <= 3; ++i) sel[nsel++] = i;
  if (option == 2 || option == 3)
    for (int i = 4; i <= 6; ++i) sel[nsel++] = i;
  if (option == 0) sel[nsel++] = code_name;
  // The code is read afresh on each pass because a removal renumbers the others. With codes 1, 2,
  // 3 on the real parts, fixing the first turns the rest into 1, 2, and so on. Fixing a code of 0
  // or varying a coded parameter does nothing, so repeated lines are harmless and the first bounds
  // stay.
  for (int s = 0; s < nsel; ++s) {
    const Magnetic_Param p = param_of(a, sel[s], k);
    if (fix) {
      if (*p.code != 0) Fix_Magnetic_Atom_Code(*p.code, atoms);
    } else if (*p.code == 0) {
      std::string name(Magnetic_Code_Name(sel[s]));
      name += trimmed(a.label);
      *p.code = Append_Refinable_Parameter(*p.value, name, low, high, step, condition, atom);
      *p.mult = 1.0f;
    }
  }
}

void Read_Magnetic_Atom_Piece(int option, std::string_view key, std::string_view piece,
                              Magnetic_Atom_List_Type& atoms) {
  Init_Err_Refinement_Codes();
  // The reader hands over nb 0 for an empty piece or numbers alone, so the option then selects the
  // parameters of every atom. Returning false at an error stops the walk before the next call can
  // clear it.
  read_atoms_piece(
      piece, magnetic_code_number, [&](const std::string& l) { return find_magnetic_atom(l, atoms); },
      [&](int at, int nb, const Code_Bounds& b) {
        Set_Magnetic_Atom_Codes(option, key, at, nb, b.low, b.high, b.step, b.condition, atoms);
        return !Parser_Error_Flag;
      },
      Each_Up_To{natoms_of(atoms)});
}

void Read_Magnetic_Atom_Equal(std::string_view text, Magnetic_Atom_List_Type& atoms) {
  Init_Err_Refinement_Codes();
  static Array1<std::string> dire(max_words, blank_text(20));
  int n = 0;
  if (!equal_words(text, dire, n)) return;
  const std::string fw(trimmed(dire(1)));
  // Requiring "_" excludes the result 0 of magnetic_code_number, which param_of has no parameter
  // for.
  if (fw.find('_') == std::string::npos) {
    set_parser_error("The name " + fw + " does not fit any known code-name of Korvlib ");
    return;
  }
  std::string label;
  const int nbf = magnetic_code_number(fw, label);
  // The label is judged before the code name, so a word with both unknown is reported as an
  // unknown atom.
  const int fa = find_magnetic_atom(label, atoms);
  if (fa == 0) {
    set_parser_error(" Atom label not found for " + std::string(trimmed(text)));
    return;
  }
  if (nbf < 0) {
    set_parser_error("Code-name not found for parameter name: " + fw);
    return;
  }
  if (nbf >= 23) {
    set_parser_error("Incompatible Code-name for parameter name: " + fw);
    return;
  }
  const int k1 = atoms.atom(fa).n_sk;
  if (k1 < 1 || k1 > Max_Mag_Sets) {
    set_parser_error("No Fourier component for the magnetic atom " + std::string(trimmed(atoms.atom(fa).label)));
    return;
  }
  // Unlike a reference population, a reference parameter of an atom must already be refined.
  if (*param_of(atoms.atom(fa), nbf, k1).code == 0) {
    set_parser_error("No refinable parameter was selected for " + fw);
    return;
  }
  int c = 2;
  while (c <= n) {
    const std::string w(trimmed(dire(c)));
    if (w.find('_') == std::string::npos) {
      set_parser_error("No Korvlib code-name was found for " + w);
      return;
    }
    const int nb = magnetic_code_number(w, label);
    const int ta = find_magnetic_atom(label, atoms);
    if (ta == 0) {
      set_parser_error(" Atom label not found for " + w);
      return;
    }
    if (nb < 1 || nb > 22) {
      set_parser_error("Code-name not found for " + w);
      return;
    }
    // A target without a number of its own inherits the reference's multiplier; in "Rx_Fe2 -1" the
    // number replaces it and is consumed with the word.
    float factor = *param_of(atoms.atom(fa), nbf, k1).mult;
    float v = 0;
    if (c + 1 <= n && number_word(trimmed(dire(c + 1)), &v)) {
      factor = v;
      ++c;
    }
    // The step to the next word comes before the continue below, which would otherwise repeat the
    // same word forever.
    ++c;
    Magnetic_Param t = param_of(atoms.atom(ta), nb, k1);
    if (*t.code == *param_of(atoms.atom(fa), nbf, k1).code) continue;  // already tied to the reference
    // The target's own entry goes first, and only then is the reference code copied, since the
    // removal may lower it. With the target at 1 and the reference at 3, the reference drops to 2
    // and the target must take 2.
    if (*t.code != 0) Fix_Magnetic_Atom_Code(*t.code, atoms);
    t = param_of(atoms.atom(ta), nb, k1);
    *t.code = *param_of(atoms.atom(fa), nbf, k1).code;
    *t.mult = factor;
    ++Relation_Count;
  }
}

void Set_Domain_Codes(int option, std::string_view key, int domain, int chirality, float low, float high, float step,
                      int condition, Magnetic_Domain_Type& domains) {
  Init_Err_Refinement_Codes();
  // A population past the last domain or of the second chirality with the
  // chirality off is coded like any other; only the record's own slots exist.
  if (domain <= 0 || domain > Max_Mag_Domains || chirality < 1 || chirality > 2) {
    set_parser_error("Number of domains no defined");
    return;
  }
  const std::string k3 = fixed_text(key, 3);
  const bool fix = k3 == "fix", var = k3 == "var";
  if (!fix && !var) return;
  // Option 1 is accepted without effect or error; other options than 4 are refused below.
  if (option == 1) return;
  if (option != 4) {
    set_parser_error("Option not defined");
    return;
  }
  int& code = domains.population_code(chirality, domain);
  if (fix) {
    if (code != 0) Fix_Domain_Code(code, domains);
    return;
  }
  if (code != 0) return;
  // The entry is named by the population's label and has owner 0, as no atom owns it.
  code = Append_Refinable_Parameter(domains.populations(chirality, domain), trimmed(domains.labels(chirality, domain)),
                                    low, high, step, condition, 0);
  domains.population_mult(chirality, domain) = 1.0f;
}

void Set_Domain_Codes_By_Index(int option, std::string_view key, int index, float low, float high, float step,
                               int condition, Magnetic_Domain_Type& domains) {
  const int nchi = domains.chirality ? 2 : 1;
  // With chirality on, index 3 gives j = 2/2 + 1 = 2 and ch = 2%2 + 1 = 1. An index below 1
  // becomes domain 0, which Set_Domain_Codes refuses.
  const int j = index >= 1 ? (index - 1) / nchi + 1 : 0;
  const int ch = index >= 1 ? (index - 1) % nchi + 1 : 1;
  Set_Domain_Codes(option, key, j, ch, low, high, step, condition, domains);
}

void Read_Domain_Piece(int option, std::string_view key, std::string_view piece, Magnetic_Domain_Type& domains) {
  Init_Err_Refinement_Codes();
  const int nchi = domains.chirality ? 2 : 1;
  const int nd = std::min(domains.domain_count, Max_Mag_Domains);
  if (len_trim(piece) == 0) {
    for (int i = 1; i <= nchi * nd; ++i) {
      Set_Domain_Codes_By_Index(option, key, i, 0, 0, 0, 0, domains);
      if (Parser_Error_Flag) return;
    }
    return;
  }
  static Array1<std::string> dire(max_words, blank_text(20));
  int n = 0;
  if (!split_words(piece, dire, n)) return;
  // The words are the inner loop, so codes follow the domains and not the order of the words.
  // Words that equal no label, including the option word Magd itself, are skipped without an
  // error.
  for (int j = 1; j <= nd; ++j)
    for (int ch = 1; ch <= nchi; ++ch)
      for (int w = 1; w <= n; ++w)
        if (u_case(trimmed(domains.labels(ch, j))) == u_case(trimmed(dire(w)))) {
          Set_Domain_Codes(option, key, j, ch, 0.0f, 1.0f, 0.01f, 1, domains);
          if (Parser_Error_Flag) return;
        }
}

namespace {

// The part of an equal-line word that names a population: up to eight
// characters after its first lower-case "d".
std::string population_word(const std::string& w) { return w.substr(0, w.find('d') + 9); }

}  // namespace

void Read_Domain_Equal(std::string_view text, Magnetic_Domain_Type& domains) {
  Init_Err_Refinement_Codes();
  static Array1<std::string> dire(max_words, blank_text(20));
  int n = 0;
  if (!equal_words(text, dire, n)) return;
  const std::string fw(trimmed(dire(1)));
  // This must precede population_word, whose length find('d') + 9 would wrap round to 8 without a
  // "d". The test respects case although labels are compared without it.
  if (fw.find('d') == std::string::npos) {
    set_parser_error("The name " + fw + " does not fit any known code-name of Korvlib ");
    return;
  }
  int fj = 0, fch = 0;
  if (!find_population(domains, population_word(fw), fj, fch)) {
    set_parser_error(" Domain label not found for " + fw);
    return;
  }
  int c = 2;
  while (c <= n) {
    const std::string w(trimmed(dire(c)));
    if (w.find('d') == std::string::npos) {
      set_parser_error("No Korvlib code-name was found for " + w);
      return;
    }
    int tj = 0, tch = 0;
    if (!find_population(domains, population_word(w), tj, tch)) {
      set_parser_error(" Domain label not found for " + w);
      return;
    }
    float factor = domains.population_mult(fch, fj);
    float v = 0;
    if (c + 1 <= n && number_word(trimmed(dire(c + 1)), &v)) {
      factor = v;
      ++c;
    }
    ++c;
    int& tc = domains.population_code(tch, tj);
    // A population already coded like the reference stays as it is: fixing
    // its code would remove the reference's own parameter.
    if (tc != 0 && tc == domains.population_code(fch, fj)) continue;
    if (tc != 0) Fix_Domain_Code(tc, domains);
    tc = domains.population_code(fch, fj);
    domains.population_mult(tch, tj) = factor;  // also under a reference code of 0
    ++Relation_Count;
  }
}

void Read_Magnetic_Instructions(const File_Lines_Type& lines, int n_ini, int n_end, Magnetic_Atom_List_Type& atoms,
                                Magnetic_Domain_Type& domains) {
  Init_Err_Refinement_Codes();
  // Kept from line to line within one call and overwritten by each piece, so the last piece
  // decides how a following equal line is read. Starting at 0, a leading equal line concerns
  // atoms.
  int last_option = 0;
  const int hi = last_line(lines, n_end);
  for (int i = first_line(n_ini); i <= hi; ++i) {
    std::string text;
    if (!instruction_line(lines, i, text)) continue;
    // Four characters with the blank let a lone "fix" match, and "equal" or "EQUAL" match as
    // "equa".
    const std::string key = l_case(fixed_text(text, 4));
    const bool fix = key == "fix " || key == "fixe", var = key == "vary", equa = key == "equa";
    if (!fix && !var && !equa) continue;
    cutst(text);
    if (equa) {
      if (last_option == 4) Read_Domain_Equal(text, domains);
      else Read_Magnetic_Atom_Equal(text, atoms);
      continue;
    }
    const bool read = read_pieces(text, Split_Magnetic_Line, "option words", [&](std::string& piece) {
      const int option = magnetic_option(piece);
      last_option = option;
      if (option == 4) {
        Read_Domain_Piece(4, fix ? "fix" : "var", piece, domains);
      } else {
        // An atom piece loses its option word, which would otherwise be read as an atom label. A
        // Magd piece may keep it, because unmatched words are ignored there.
        if (option >= 1) cutst(piece);
        Read_Magnetic_Atom_Piece(option, fix ? "fix" : "var", piece, atoms);
      }
    });
    if (!read) return;
  }
}

}  // namespace korv
