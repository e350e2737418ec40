/*
 * Turns the fix, vary and equal lines of one molecule into codes and multipliers on its
 * coordinates, B, occupancies, centre and angles. A code of 0 means not refined; another value is
 * the number of an entry in the parameter table, which all calls share, and fields with equal
 * codes move together through their multipliers. Fix and vary lines are cut into pieces, resolved
 * to atoms and code names, and end in Set_Molecule_Codes; equal lines go straight to
 * Read_Molecule_Equal. Releasing a parameter renumbers the ones above it, so a code has to be read
 * from its field again after each release.
 */
#include "korv_refinement_codes_molecules.h"

#include <algorithm>
#include <string>

#include "korv_refinement_codes_atoms.h"
#include "korv_refinement_codes_internal.h"
#include "korv_refinement_codes_positions.h"
#include "korv_refinement_codes_table.h"
#include "korv_string_utilities.h"

namespace korv {

namespace {

constexpr int max_words = 30;

// The shortest of the arrays limits the count: an atom_count of 5 with only 3 labels gives 3.
int natoms_of(const Molecule_Type& m) {
  return std::min({m.atom_count, m.atom_label.size(), m.coords.cols(), m.coords_code.cols(), m.biso.size(),
                   m.occ.size()});
}

// Returns the 1-based atom number, or 0 when nothing matches. Case is ignored and the first of two
// equal labels wins. An empty label is turned away first, as it would otherwise match an atom
// whose label is blank.
int find_atom(std::string_view label, const Molecule_Type& m) {
  const std::string l = u_case(trimmed(label));
  if (l.empty()) return 0;
  for (int k = 1; k <= natoms_of(m); ++k)
    if (u_case(trimmed(m.atom_label(k))) == l) return k;
  return 0;
}

std::string atom_name(int nb, const Molecule_Type& m, int a) {
  return std::string(Atom_Code_Name(nb)) + std::string(trimmed(m.atom_label(a)));
}

// A field that already has a code is left alone, so a repeated vary neither adds a second
// parameter nor changes the bounds, step or multiplier of the first.
void append(int& code, float& mult, float value, const std::string& name, float low, float high, float step,
            int condition, int owner) {
  if (code != 0) return;
  code = Append_Refinable_Parameter(value, name, low, high, step, condition, owner);
  mult = 1.0f;
}

// Takes the code by value, because the call rewrites code fields of m and the field it came from
// may be one of them.
void release(int code, Molecule_Type& m) {
  if (code != 0) Fix_Molecule_Code(code, m);
}

}  // namespace

// Coordinate k of atom a: site symmetry for fractional coordinates only.
void vary_molecule_coordinate(int k, int a, Molecule_Type& m, const Space_Group_Type& g, float low, float high,
                              float step, int condition, int owner) {
  // Coding one coordinate can code its tied partners too, so a later call for such a partner ends
  // here.
  if (m.coords_code(k, a) != 0) return;
  if (m.coord_type != "F" && m.coord_type != "f") {
    append(m.coords_code(k, a), m.coords_mult(k, a), m.coords(k, a), atom_name(k, m, a), low, high, step, condition,
           owner);
    return;
  }
  // The constraints need the whole position, so all three coordinates are copied even though only
  // k is asked for.
  Vec3f x{}, mult{};
  Vec3i codes{};
  for (int i = 1; i <= 3; ++i) {
    x(i) = m.coords(i, a);
    mult(i) = m.coords_mult(i, a);
    codes(i) = m.coords_code(i, a);
  }
  // codes(k) is still 0 here, so this multiplier is what tells the constraint routine which
  // coordinate is wanted.
  mult(k) = 1.0f;
  const int k0 = Num_Refinable;
  // A local counter: the constraint routine numbers new codes from k0 up, while the real table
  // grows only in the append below. Codes up to k0 are existing parameters and pass through
  // unchanged.
  int count = k0;
  Get_Position_Constraints(x, g, count, codes, mult);
  int from[3] = {}, to[3] = {}, nmap = 0;
  for (int j = 1; j <= 3; ++j) {
    int c = codes(j);
    if (c > k0) {
      int t = 0;
      // Coordinates with the same provisional code get the same real parameter. For (0.2, 0.2, 0)
      // in P 4/m m m, varying x makes one entry, X_C1, and y takes its number too. The entry has
      // the name and value of the first coordinate that holds the code.
      for (int q = 0; q < nmap; ++q)
        if (from[q] == c) t = to[q];
      if (t == 0) {
        t = Append_Refinable_Parameter(x(j), atom_name(j, m, a), low, high, step, condition, owner);
        from[nmap] = c;
        to[nmap++] = t;
      }
      c = t;
    }
    // All three are written back, not just k, since the symmetry may have coded or tied the
    // others.
    m.coords_code(j, a) = c;
    m.coords_mult(j, a) = mult(j);
  }
}

void Set_Molecule_Codes(int option, std::string_view key, int atom, int nb, float low, float high, float step,
                        int condition, Molecule_Type& molecule, const Space_Group_Type& group) {
  Init_Err_Refinement_Codes();
  Molecule_Type& m = molecule;
  // The atom number must be valid even when only the centre or the orientation is selected.
  if (atom < 1 || atom > natoms_of(m)) {
    set_parser_error("Number of atom no defined");
    return;
  }
  const std::string_view k3 = key.substr(0, static_cast<size_t>(len_trim(key)));
  // The key is compared as written, apart from trailing blanks; another key does nothing and sets
  // no error.
  const bool fix = k3 == "fix", var = k3 == "var";
  if (!fix && !var) return;
  if (option > 8 || option < 0 || (option == 0 && nb < 0)) return;
  // These selections belong to tensor terms or to no code name, so they are reported, while the
  // out-of-range values above and the selections below return silently.
  if (option == 4 || (option == 0 && (nb == 0 || (nb >= 6 && nb <= 12)))) {
    set_parser_error("Option not defined");
    return;
  }
  if (option == 8 || (option == 0 && nb >= 19)) return;
  const int a = atom;
  // Option 5 switches on all five groups. Option 0 picks a single field by nb: 1 to 3 coordinates,
  // 4 B, 5 occupancy, 13 to 15 centre, 16 to 18 orientation.
  const bool xyz = option == 1 || option == 5;
  const bool occ = option == 2 || option == 5 || (option == 0 && nb == 5);
  const bool biso = option == 3 || option == 5 || (option == 0 && nb == 4);
  const bool cent = option == 6 || option == 5;
  const bool orie = option == 7 || option == 5;
  if (fix) {
    if (xyz)
      for (int i = 1; i <= 3; ++i) release(m.coords_code(i, a), m);
    if (option == 0 && nb >= 1 && nb <= 3) release(m.coords_code(nb, a), m);
    if (occ) release(m.occ_code(a), m);
    if (biso) release(m.biso_code(a), m);
    if (cent)
      for (int i = 1; i <= 3; ++i) release(m.centre_code(i), m);
    if (orie)
      for (int i = 1; i <= 3; ++i) release(m.angles_code(i), m);
    if (option == 0 && nb >= 13 && nb <= 15) release(m.centre_code(nb - 12), m);
    if (option == 0 && nb >= 16 && nb <= 18) release(m.angles_code(nb - 15), m);
    return;
  }
  // The order of these steps sets the parameter numbers: in P 1, "vary all C1" on an empty table
  // gives 1 to 3 to the coordinates, 4 to the occupancy, 5 to B, 6 to 8 to the centre and 9 to 11
  // to the angles.
  if (xyz)
    for (int i = 1; i <= 3; ++i) vary_molecule_coordinate(i, a, m, group, low, high, step, condition, a);
  if (option == 0 && nb >= 1 && nb <= 3) vary_molecule_coordinate(nb, a, m, group, low, high, step, condition, a);
  if (occ) append(m.occ_code(a), m.occ_mult(a), m.occ(a), atom_name(5, m, a), low, high, step, condition, a);
  if (biso) append(m.biso_code(a), m.biso_mult(a), m.biso(a), atom_name(4, m, a), low, high, step, condition, a);
  const bool all = option == 5;
  // Centre and angles belong to the whole molecule, so their owner is 0 rather than the atom.
  if (cent)
    for (int i = 1; i <= 3; ++i)
      append(m.centre_code(i), m.centre_mult(i), m.centre(i),
             std::string(Atom_Code_Name(12 + i)) + (all ? "entre_Mol" : "Mol"), low, high, step, condition, 0);
  // The given condition is kept only for option 7; under option 5, and for a single angle named by
  // its code name, it becomes 0.
  if (orie)
    for (int i = 1; i <= 3; ++i)
      append(m.angles_code(i), m.angles_mult(i), m.angles(i),
             std::string(Atom_Code_Name(15 + i)) + (all ? "Orient_Mol" : "Mol"), low, high, step,
             all ? 0 : condition, 0);
  if (option == 0 && nb >= 13 && nb <= 15)
    append(m.centre_code(nb - 12), m.centre_mult(nb - 12), m.centre(nb - 12),
           std::string(Atom_Code_Name(nb)) + "Mol", low, high, step, condition, 0);
  if (option == 0 && nb >= 16 && nb <= 18)
    append(m.angles_code(nb - 15), m.angles_mult(nb - 15), m.angles(nb - 15),
           std::string(Atom_Code_Name(nb)) + "Mol", low, high, step, 0, 0);
}

void Read_Molecule_Piece(int option, std::string_view key, std::string_view piece, Molecule_Type& molecule,
                         const Space_Group_Type& group) {
  Init_Err_Refinement_Codes();
  const int na = natoms_of(molecule);
  read_atoms_piece(
      piece, Atom_Code_Name_Number, [&](const std::string& l) { return find_atom(l, molecule); },
      [&](int at, int nb, const Code_Bounds& b) {
        Set_Molecule_Codes(option, key, at, nb, b.low, b.high, b.step, b.condition, molecule, group);
        return !Parser_Error_Flag;
      },
      Each_Up_To{na});
}

void Read_Molecule_Instructions(const File_Lines_Type& lines, int first, int last, Molecule_Type& molecule,
                                const Space_Group_Type& group) {
  Init_Err_Refinement_Codes();
  const int hi = last_line(lines, last);
  for (int i = first_line(first); i <= hi; ++i) {
    std::string text;
    if (!instruction_line(lines, i, text)) continue;
    // Four characters decide, so "equal" and "equa" are the same keyword, and the blank in "fix "
    // keeps other words starting with fix out, except those starting with "fixe".
    const std::string key = l_case(fixed_text(text, 4));
    const bool fix = key == "fix " || key == "fixe", var = key == "vary", equa = key == "equa";
    if (!fix && !var && !equa) continue;
    cutst(text);
    if (equa) {
      Read_Molecule_Equal(text, molecule);
      continue;
    }
    // A molecule atom has no anisotropic terms: a bani piece ends the reading
    // there, without an error.
    bool stop = false;
    const bool read = read_pieces(text, Split_Atom_Line, "option words", [&](std::string& piece) {
      // The callback has no return value to end the loop over the pieces, so after a bani piece it
      // skips the remaining ones itself.
      if (stop) return;
      const int option = Atom_Option_Number(piece);
      if (option == 4) {
        stop = true;
        return;
      }
      // With option 0 the piece starts with a code name such as X_C1, which must stay for the
      // reader below.
      if (option >= 1) cutst(piece);
      Read_Molecule_Piece(option, fix ? "fix" : "var", piece, molecule, group);
    });
    if (!read || stop) return;
  }
}

// The first word is the father, the others are targets, each with an optional factor after it.
// Targets are tied one by one, so those before a failing word stay tied.
void Read_Molecule_Equal(std::string_view text, Molecule_Type& molecule) {
  Init_Err_Refinement_Codes();
  Molecule_Type& m = molecule;
  static Array1<std::string> dire(max_words, blank_text(20));
  int n = 0;
  if (!equal_words(text, dire, n)) return;
  // Code and multiplier of parameter nb (1..5, 13..18) of atom a.
  auto fields = [&](int nb, int a, int*& c, float*& x) {
    // From 13 up the atom number is not used, which is why a molecule parameter may carry a label
    // that matches no atom, as in Xc_any.
    if (nb <= 3) {
      c = &m.coords_code(nb, a);
      x = &m.coords_mult(nb, a);
    } else if (nb == 4) {
      c = &m.biso_code(a);
      x = &m.biso_mult(a);
    } else if (nb == 5) {
      c = &m.occ_code(a);
      x = &m.occ_mult(a);
    } else if (nb <= 15) {
      c = &m.centre_code(nb - 12);
      x = &m.centre_mult(nb - 12);
    } else {
      c = &m.angles_code(nb - 15);
      x = &m.angles_mult(nb - 15);
    }
  };
  const std::string fw(trimmed(dire(1)));
  if (fw.find('_') == std::string::npos) {
    set_parser_error("The name " + fw + " does not fit any known code-name of Korvlib ");
    return;
  }
  std::string label;
  const int nbf = Atom_Code_Name_Number(fw, label);
  const int fa = find_atom(label, m);
  if (nbf < 0 || nbf >= 19) {
    set_parser_error("Code-name not found for parameter name: " + fw);
    return;
  }
  if (nbf <= 5 && fa == 0) {
    set_parser_error("Incompatible relation: " + fw);
    return;
  }
  if (nbf >= 6 && nbf <= 12) {
    set_parser_error("Incompatible Code-name for parameter name: " + fw);
    return;
  }
  int* fc = nullptr;
  float* fm = nullptr;
  fields(nbf, fa, fc, fm);
  // A tie copies the father's code, so the father must already be refined.
  if (*fc == 0) {
    set_parser_error("No refinable parameter was selected for " + fw);
    return;
  }
  int k = 2;
  while (k <= n) {
    const std::string w(trimmed(dire(k)));
    if (w.find('_') == std::string::npos) {
      set_parser_error("No Korvlib code-name was found for " + w);
      return;
    }
    const int nb = Atom_Code_Name_Number(w, label);
    const int ta = find_atom(label, m);
    if (nb < 0 || nb >= 19) {
      set_parser_error("Code-name not found for " + w);
      return;
    }
    fields(nbf, fa, fc, fm);
    // Without a number after it, a target takes the father's own multiplier. In "Xc_any Yc_other
    // Zc_x 0.5" Yc gets the multiplier of Xc and uses one word, Zc gets 0.5 and uses two.
    float factor = *fm;
    float v = 0;
    const bool has_factor = k + 1 <= n && number_word(trimmed(dire(k + 1)), &v);
    if (has_factor) factor = v;
    k += has_factor ? 2 : 1;
    if (nb <= 5 && ta == 0) {
      set_parser_error("Incompatible relation: " + w);
      return;
    }
    if (nb >= 6 && nb <= 12) {
      set_parser_error("Incompatible Code-name for " + w);
      return;
    }
    int* tc = nullptr;
    float* tm = nullptr;
    fields(nb, ta, tc, tm);
    // Naming the father as its own target changes nothing, even with a factor.
    if (*tc == *fc) {
      // Already tied to the father: it takes the factor, without the
      // release that would fix the father's own parameter.
      if (tc != fc) {
        *tm = factor;
        ++Relation_Count;
      }
      continue;
    }
    // The target gives up its own parameter first, which lowers the codes above it. With father 7
    // and target 5, the father becomes 6, and 6 is what the target must receive, so the father's
    // code is read only after this call.
    if (*tc != 0) Fix_Molecule_Code(*tc, m);
    fields(nbf, fa, fc, fm);
    fields(nb, ta, tc, tm);
    *tc = *fc;
    *tm = factor;
    ++Relation_Count;
  }
}

}  // namespace korv
