/*
 * Turns the fix, vary and equal requests of a control text into codes and multipliers on the atoms
 * of a list; a zero code means a fixed parameter. Read_Refinement_Instructions dispatches each
 * line by its keyword. For fix and vary, the rest of the line is split at its option words, each
 * piece is resolved to atoms and parameters, and Set_Atom_Codes releases the codes or hands out
 * new ones. New numbers come from the shared parameter table, whose length Num_Refinable separates
 * old codes from fresh ones. Equal lines need a father that already has a code, so it must be
 * varied earlier.
 */
#include "korv_refinement_codes_atoms.h"

#include <algorithm>
#include <cmath>

#include "korv_refinement_codes_internal.h"
#include "korv_refinement_codes_positions.h"
#include "korv_refinement_codes_restraints.h"
#include "korv_refinement_codes_table.h"
#include "korv_string_utilities.h"

namespace korv {

namespace {

// Limit on the words of one equal line, counting the father, the dependents and their factors
// together.
constexpr int max_words = 30;

// The table name joins the code name and the atom label in a field of 20 characters, so one atom's
// parameters differ by their prefix.
std::string param_name(int nb, const Atom_Type& a) {
  std::string s(Atom_Code_Name(nb));
  s += trimmed(a.label);
  return fixed_text(s, 20);
}

// Single steps (occupancy, B).
void vary_single(int& code, float& mult, float value, int nb, int owner, const Atom_Type& a, float low,
                 float high, float step, int condition) {
  // A parameter that already has a code keeps it together with its multiplier, so varying it twice
  // adds no second table entry.
  if (code != 0) return;
  code = Append_Refinable_Parameter(value, param_name(nb, a), low, high, step, condition, owner);
  mult = 1.0f;
}

// The code is taken by reference, so a loop over several fields tests what each one holds at its
// turn, after the releases before it.
void release(int& code, Atom_List_Type& atoms) {
  if (code != 0) Fix_Atom_Code(code, atoms);
}

// First found whole-word position (1-based) of key (its trailing blank
// included) in the upper-case line u; 0 when absent.
int find_key(const std::string& u, std::string_view key) {
  size_t from = 0;
  while (true) {
    const size_t p = u.find(key, from);
    if (p == std::string::npos) return 0;
    // A hit inside a longer word does not count: for the key "XYZ " the text "AXYZ B" matches at
    // index 1, but the character before it is A, so the search goes on from index 2.
    if (p == 0 || u[p - 1] == ' ') return static_cast<int>(p) + 1;
    from = p + 1;
  }
}

}  // namespace

// The stabilizer of the atom being coded, worked out once for its position
// and tensor steps.
Site_Stabilizer& stabilizer_of(const Atom_Type& a, const Space_Group_Type& g) {
  // One static object serves all calls, and the next call overwrites it. The returned reference
  // must therefore be used up before another atom's stabilizer is asked for.
  static Site_Stabilizer s;
  s.order = Site_Stabilizer_Of(a.x, g, s.ops, s.shifts);
  return s;
}

// Position step for coordinate i: the site symmetry decides which coordinates
// take a new number; each new number gets its entry.
void vary_position(int i, int owner, Atom_Type& a, const Space_Group_Type& g, const Site_Stabilizer& st,
                   float low, float high, float step, int condition) {
  // In a request for all three coordinates, a coordinate that received its code during the turn of
  // an earlier one is skipped here.
  if (a.x_code(i) != 0) return;
  a.x_mult(i) = 1.0f;
  const int k0 = Num_Refinable;
  // The constraint step counts on a local copy, so Num_Refinable itself grows only through
  // Append_Refinable_Parameter and k0 stays the border between old and provisional codes.
  int count = k0;
  Get_Position_Constraints(a.x, g, count, a.x_code, a.x_mult, st.order, &st.ops, &st.shifts);
  int from[3] = {0, 0, 0}, to[3] = {0, 0, 0};
  int nmap = 0;
  for (int j = 1; j <= 3; ++j) {
    const int c = a.x_code(j);
    // Codes up to k0 are zero or belong to existing entries and stay. With k0 = 7 and codes 8, 8,
    // 9 from the constraints, the first two coordinates share one new entry and the third gets its
    // own. The from/to pairs turn each provisional number into the one the table returned.
    if (c <= k0) continue;
    int k = 0;
    for (int m = 0; m < nmap; ++m)
      if (from[m] == c) k = to[m];
    if (k == 0) {
      // The first coordinate of a tied group supplies the value and the name of the entry; the
      // others follow it through their multipliers.
      k = Append_Refinable_Parameter(a.x(j), param_name(j, a), low, high, step, condition, owner);
      from[nmap] = c;
      to[nmap++] = k;
    }
    a.x_code(j) = k;
  }
}

namespace {

// One named tensor term: it takes a new number together with the uncoded
// terms the site ties to it; every other term keeps its code and
// multiplier, so a term the user did not name is never refined.
void vary_tensor_term(int term, int owner, Atom_Type& a, const Space_Group_Type& g, const Site_Stabilizer& st,
                      float low, float high, float step, int condition) {
  if (a.u_code(term) != 0) return;
  // The constraint step may renumber all six terms, so codes and multipliers are saved first and
  // put back below for the terms that are not to change.
  const Vec<int, 6> code0 = a.u_code;
  const Vec<float, 6> mult0 = a.u_mult;
  // Uncoded terms enter the constraint step with multiplier 1 instead of whatever an earlier setup
  // left there.
  for (int j = 1; j <= 6; ++j)
    if (code0(j) < 1) a.u_mult(j) = 1.0f;
  const int k0 = Num_Refinable;
  int count = k0;
  Get_Tensor_Constraints(a.x, a.u, g, count, a.u_code, a.u_mult, st.order, &st.ops);
  const int c = a.u_code(term);
  // When the site gives the named term no new number, nothing is appended: the term keeps what the
  // constraint step assigned, and the other five are restored.
  const bool fresh = c > k0;
  const int k = fresh ? Append_Refinable_Parameter(a.u(term), param_name(5 + term, a), low, high, step, condition,
                                                   owner)
                      : 0;
  for (int j = 1; j <= 6; ++j) {
    if (j == term) {
      if (fresh) a.u_code(j) = k;
    } else if (fresh && code0(j) < 1 && a.u_code(j) == c) {
      a.u_code(j) = k;
    } else {
      a.u_code(j) = code0(j);
      a.u_mult(j) = mult0(j);
    }
  }
}

}  // namespace

// Tensor steps: all six terms (single < 1), or term single only.
void vary_tensor(int single, int owner, Atom_Type& a, const Space_Group_Type& g, const Site_Stabilizer& st,
                 float low, float high, float step, int condition) {
  if (single >= 1) {
    vary_tensor_term(single, owner, a, g, st, low, high, step, condition);
    return;
  }
  for (int j = 1; j <= 6; ++j) a.u_mult(j) = 1.0f;
  const int k0 = Num_Refinable;
  int count = k0;
  Get_Tensor_Constraints(a.x, a.u, g, count, a.u_code, a.u_mult, st.order, &st.ops);
  // Six slots are enough, since six terms can bring at most six different provisional numbers. The
  // renumbering works as in vary_position.
  int from[6] = {}, to[6] = {};
  int nmap = 0;
  for (int j = 1; j <= 6; ++j) {
    const int c = a.u_code(j);
    if (c <= k0) continue;
    int k = 0;
    for (int m = 0; m < nmap; ++m)
      if (from[m] == c) k = to[m];
    if (k == 0) {
      k = Append_Refinable_Parameter(a.u(j), param_name(5 + j, a), low, high, step, condition, owner);
      from[nmap] = c;
      to[nmap++] = k;
    }
    a.u_code(j) = k;
  }
}

// Cuts a line into pieces that each start at an option word. n counts every piece found, also
// those beyond the size of pieces, which are not stored, so the caller can detect the overflow by
// comparing the two.
void Split_Atom_Line(std::string_view line, int& n, Array1<std::string>& pieces) {
  n = 0;
  for (auto& p : pieces) p = blank_text(132);
  const std::string src = fixed_text(line, 150);
  const std::string u = u_case(src);
  int pos[Num_Atom_Option_Keys] = {};
  int order[Num_Atom_Option_Keys];
  for (int k = 1; k <= Num_Atom_Option_Keys; ++k) {
    // Only the first occurrence of each key is located; a repeated option word stays inside the
    // piece where it stands.
    pos[k - 1] = find_key(u, Atom_Option_Key(k));
    order[k - 1] = k - 1;
  }
  auto store = [&](int i, int j) {
    ++n;
    if (n <= pieces.size()) pieces(n) = fixed_text(adjustl(slice(src, i, j)), 132);
  };
  // Sorting by position puts absent keys, with position 0, in front. If even the last position is
  // 0 there is no option word, and the whole line becomes one piece.
  std::stable_sort(order, order + Num_Atom_Option_Keys, [&](int a, int b) { return pos[a] < pos[b]; });
  if (pos[order[Num_Atom_Option_Keys - 1]] == 0) {
    n = 1;
    if (pieces.size() >= 1) pieces(1) = fixed_text(adjustl(line), 132);
    return;
  }
  for (int j = 0; j < Num_Atom_Option_Keys; ++j) {
    const int u0 = pos[order[j]];
    const int v = j + 1 < Num_Atom_Option_Keys ? pos[order[j + 1]] : 0;
    if (u0 == 0) {
      // The last absent key is followed by the first one present, and text before that one forms a
      // piece of its own. With the first key at column 5, columns 1 to 4 are stored; with it at
      // column 1 there is nothing to store.
      if (v > 1) store(1, v - 1);
    } else if (j + 1 < Num_Atom_Option_Keys) {
      store(u0, v - 1);
    } else {
      store(u0, static_cast<int>(src.size()));
    }
  }
}

// Compares four characters without regard to case, so a longer spelling such as "center" still
// gives 6. A result of 0 means that the piece starts with no option word and names its parameters
// directly.
int Atom_Option_Number(std::string_view piece) {
  const std::string k = l_case(fixed_text(piece, 4));
  static const char* words[8] = {"xyz ", "occ ", "biso", "bani", "all ", "cent", "orie", "ther"};
  for (int i = 0; i < 8; ++i)
    if (k == words[i]) return i + 1;
  return 0;
}

// Splits at the first underscore, so a label may contain further ones. Returns 0 for a bare label,
// -1 for an unknown prefix and otherwise the code-name number; label is filled in all three cases.
int Atom_Code_Name_Number(std::string_view word, std::string& label) {
  // Labels are addressed by their first six characters.
  const std::string_view w = trimmed(word);
  const size_t i = w.find('_');
  if (i == std::string_view::npos) {
    label = std::string(w.substr(0, 6));
    return 0;
  }
  label = std::string(w.substr(i + 1, 6));
  const std::string head = u_case(w.substr(0, i + 1));
  for (int k = 1; k <= Num_Atom_Code_Names; ++k)
    if (head == u_case(Atom_Code_Name(k))) return k;
  return -1;
}

int Find_Atom_Label(std::string_view label, const Atom_List_Type& atoms) {
  const std::string l = u_case(trimmed(label));
  if (l.empty()) return 0;
  // The smaller of the count and the array size bounds the search. With duplicate labels the first
  // atom wins.
  for (int k = 1; k <= std::min(atoms.natoms, atoms.atom.size()); ++k)
    if (u_case(trimmed(atoms.atom(k).label)) == l) return k;
  return 0;
}

// Applies one request to one atom. An option from 1 to 5 selects a group of parameters, and nb is
// then ignored; with option 0, nb selects: 1 to 3 coordinates, 4 biso, 5 occupancy, 6 to 11 single
// tensor terms, 12 the whole tensor.
void Set_Atom_Codes(int option, std::string_view instruction, int atom_number, int nb, float low, float high,
                    float step, int condition, Atom_List_Type& atoms, const Space_Group_Type& group) {
  Init_Err_Refinement_Codes();
  if (atom_number < 1 || atom_number > std::min(atoms.natoms, atoms.atom.size())) {
    set_parser_error("Number of atom no defined");
    return;
  }
  const std::string ins = fixed_text(instruction, 3);
  const bool fix = ins == "fix";
  const bool var = ins == "var";
  if (!fix && !var) return;
  if (option >= 6) {
    set_parser_error(fix ? "Incompatible information for this type of variable "
                         : "Option Not defined by this type of variables");
    return;
  }
  // A bare atom label without an option word says nothing about which parameter is meant, so it is
  // refused.
  if (option == 0 && nb == 0) {
    set_parser_error("Option not defined");
    return;
  }
  if (option == 0 && nb >= 13) {
    set_parser_error(fix ? "Option not defined for this type of variable "
                         : "Option Not defined by this type of variables");
    return;
  }
  if (option < 0 || (option == 0 && nb < 0)) return;
  Atom_Type& a = atoms.atom(atom_number);
  // Option 5 turns on all four selectors, so one request covers coordinates, occupancy, biso and
  // the six tensor terms.
  const bool sel_xyz = option == 1 || option == 5;
  const bool sel_occ = option == 2 || option == 5 || (option == 0 && nb == 5);
  const bool sel_b = option == 3 || option == 5 || (option == 0 && nb == 4);
  const bool sel_u = option == 4 || option == 5 || (option == 0 && nb == 12);
  if (fix) {
    if (sel_xyz)
      for (int i = 1; i <= 3; ++i) release(atoms.atom(atom_number).x_code(i), atoms);
    if (option == 0 && nb >= 1 && nb <= 3) release(a.x_code(nb), atoms);
    if (sel_occ) release(a.occ_code, atoms);
    if (sel_b) release(a.biso_code, atoms);
    if (sel_u)
      for (int i = 1; i <= 6; ++i) release(a.u_code(i), atoms);
    // Code names 6 to 11 map to tensor terms 1 to 6, so nb = 9 is term 4.
    if (option == 0 && nb >= 6 && nb <= 11) release(a.u_code(nb - 5), atoms);
    return;
  }
  // The stabilizer is worked out only for requests that touch coordinates or tensor terms;
  // occupancy and biso do not depend on it.
  const bool sel_site = sel_xyz || sel_u || (option == 0 && ((nb >= 1 && nb <= 3) || (nb >= 6 && nb <= 11)));
  static Site_Stabilizer none;
  const Site_Stabilizer& st = sel_site ? stabilizer_of(a, group) : none;
  if (sel_xyz)
    for (int i = 1; i <= 3; ++i) vary_position(i, atom_number, a, group, st, low, high, step, condition);
  if (option == 0 && nb >= 1 && nb <= 3) vary_position(nb, atom_number, a, group, st, low, high, step, condition);
  if (sel_occ) vary_single(a.occ_code, a.occ_mult, a.occ, 5, atom_number, a, low, high, step, condition);
  if (sel_b) vary_single(a.biso_code, a.biso_mult, a.biso, 4, atom_number, a, low, high, step, condition);
  if (sel_u) vary_tensor(0, atom_number, a, group, st, low, high, step, condition);
  if (option == 0 && nb >= 6 && nb <= 11) vary_tensor(nb - 5, atom_number, a, group, st, low, high, step, condition);
}

void Read_Atom_Piece(int option, std::string_view instruction, std::string_view piece, Atom_List_Type& atoms,
                     const Space_Group_Type& group) {
  Init_Err_Refinement_Codes();
  const int natoms = std::min(atoms.natoms, atoms.atom.size());
  read_atoms_piece(
      piece, Atom_Code_Name_Number, [&](const std::string& l) { return Find_Atom_Label(l, atoms); },
      [&](int at, int nb, const Code_Bounds& b) {
        Set_Atom_Codes(option, instruction, at, nb, b.low, b.high, b.step, b.condition, atoms, group);
        // Returning false on an error ends the piece at the first failing atom; codes already
        // changed for earlier atoms stay changed.
        return !Parser_Error_Flag;
      },
      Each_Up_To{natoms});
}

void Read_Refinement_Instructions(const File_Lines_Type& lines, int n_ini, int n_end, Atom_List_Type& atoms,
                                  const Space_Group_Type& group) {
  Init_Err_Refinement_Codes();
  const int hi = last_line(lines, n_end);
  for (int i = first_line(n_ini); i <= hi; ++i) {
    std::string text;
    if (!instruction_line(lines, i, text)) continue;
    // Four characters decide, so "fix" must be followed by a blank or by an e, as in "fixed", and
    // "equal" is recognised by "equa".
    const std::string key = l_case(fixed_text(text, 4));
    const bool fix = key == "fix " || key == "fixe";
    const bool var = key == "vary";
    const bool equa = key == "equa", afix = key == "afix", dfix = key == "dfix", tfix = key == "tfix";
    if (!(fix || var || equa || afix || dfix || tfix)) continue;
    cutst(text);
    if (fix || var) {
      // The options cent, orie and ther have no meaning for crystal atoms:
      // the reading stops there, without an error.
      bool stop = false;
      const bool read = read_pieces(text, Split_Atom_Line, "option words", [&](std::string& piece) {
        if (stop) return;
        const int option = Atom_Option_Number(piece);
        if (option >= 6) {
          stop = true;
          return;
        }
        // The option word is removed only when there is one; with option 0 the first word is
        // already a parameter name and must be kept.
        if (option >= 1) cutst(piece);
        Read_Atom_Piece(option, fix ? "fix" : "var", piece, atoms, group);
      });
      // A failed or stopped fix or vary line ends the whole range, so later lines are not read.
      // Pieces handled before the stop keep their effect.
      if (!read || stop) return;
    } else if (equa) {
      Read_Atom_Equal(text, atoms);
    } else if (afix) {
      Read_Angle_Restraints(text, atoms);
    } else if (dfix) {
      Read_Distance_Restraints(text, atoms);
    } else {
      Read_Torsion_Restraints(text, atoms);
    }
  }
}

namespace {

// Code and multiplier fields of a single parameter (code names 1..11).
void single_fields(Atom_Type& a, int nb, int*& code, float*& mult) {
  if (nb <= 3) {
    code = &a.x_code(nb);
    mult = &a.x_mult(nb);
  } else if (nb == 4) {
    code = &a.biso_code;
    mult = &a.biso_mult;
  } else if (nb == 5) {
    code = &a.occ_code;
    mult = &a.occ_mult;
  } else {
    code = &a.u_code(nb - 5);
    mult = &a.u_mult(nb - 5);
  }
}

}  // namespace

// Ties parameters to the first one named, the father: each dependent takes the father's code and a
// multiplier, so one table entry drives them all.
void Read_Atom_Equal(std::string_view text, Atom_List_Type& atoms) {
  Init_Err_Refinement_Codes();
  static Array1<std::string> dire(max_words, blank_text(20));
  int n = 0;
  if (!equal_words(text, dire, n, "EQUAL line: ")) return;
  std::string label;
  const std::string father_word(trimmed(dire(1)));
  if (father_word.find('_') == std::string::npos) {
    set_parser_error("The name " + father_word + " does not fit any known code-name of Korvlib ");
    return;
  }
  const int nbf = Atom_Code_Name_Number(father_word, label);
  const int fa = Find_Atom_Label(label, atoms);
  if (fa == 0) {
    set_parser_error(" Atom label not found for " + std::string(trimmed(text)));
    return;
  }
  if (nbf < 0) {
    set_parser_error("Code-name not found for parameter name: " + father_word);
    return;
  }
  if (nbf >= 13) {
    set_parser_error("Incompatible Code-name for parameter name: " + father_word);
    return;
  }
  // The father's code, read again after each release.
  auto father = [&](int& code, float& mult) {
    Atom_Type& f = atoms.atom(fa);
    if (nbf == 12) {
      // For a whole tensor, the first term with a nonzero code speaks for the father. If all six
      // are zero the code stays 0, and the line is refused below.
      code = 0;
      for (int j = 1; j <= 6 && code == 0; ++j) {
        code = f.u_code(j);
        mult = f.u_mult(j);
      }
      return;
    }
    int* c = nullptr;
    float* m = nullptr;
    single_fields(f, nbf, c, m);
    code = *c;
    mult = *m;
  };
  int fcode = 0;
  float fmult = 0.0f;
  father(fcode, fmult);
  if (fcode == 0) {
    set_parser_error("No refinable parameter was selected for " + father_word);
    return;
  }
  int k = 2;
  while (k <= n) {
    const std::string word(trimmed(dire(k)));
    if (word.find('_') == std::string::npos) {
      set_parser_error("No Korvlib code-name was found for " + word);
      return;
    }
    const int nb = Atom_Code_Name_Number(word, label);
    const int ta = Find_Atom_Label(label, atoms);
    if (ta == 0) {
      set_parser_error(" Atom label not found for " + word);
      return;
    }
    if (nb < 0) {
      set_parser_error("Code-name not found for " + word);
      return;
    }
    if (nb >= 13) {
      set_parser_error("Incompatible Code-name for parameter name: " + word);
      return;
    }
    father(fcode, fmult);
    // Without a number after its name, a dependent inherits the father's multiplier. In the
    // sequence father, A, 0.5, B, with a father multiplier of 1, A gets 0.5 and B gets 1; k moves
    // two words for A and one for B.
    float factor = fmult;
    float v = 0.0f;
    const bool has_factor = k + 1 <= n && number_word(trimmed(dire(k + 1)), &v);
    if (has_factor) factor = v;
    k += has_factor ? 2 : 1;
    if (nb <= 11) {
      int* c = nullptr;
      float* m = nullptr;
      single_fields(atoms.atom(ta), nb, c, m);
      if (*c == fcode) {
        // Already tied to the father: it takes the factor, without the
        // release that would fix the father's own parameter.
        if (ta != fa || nb != nbf) {
          *m = factor;
          ++Relation_Count;
        }
        continue;
      }
      // A dependent with a code of its own gives it up before the field is overwritten. The father
      // is then read anew, because the code held from before the release may no longer be current.
      if (*c != 0) Fix_Atom_Code(*c, atoms);
      father(fcode, fmult);
      single_fields(atoms.atom(ta), nb, c, m);
      *c = fcode;
      *m = factor;
      ++Relation_Count;
    } else {
      // Every term takes the code of the father's term and the factor as
      // multiplier (a code of its own is released first); six relations.
      for (int j = 1; j <= 6; ++j) {
        const int c = atoms.atom(ta).u_code(j);
        if (c != 0 && c != atoms.atom(fa).u_code(j)) Fix_Atom_Code(c, atoms);
        // The copy goes term by term, so the father's pattern of ties carries over: where the
        // father's term has code 0, the dependent's term becomes fixed too.
        atoms.atom(ta).u_code(j) = atoms.atom(fa).u_code(j);
        atoms.atom(ta).u_mult(j) = factor;
      }
      Relation_Count += 6;
    }
  }
}

}  // namespace korv
