/*
 * Applies fix, vary and equal lines to a molecular crystal by setting, removing or sharing the
 * refinement codes kept beside its quantities. Code 0 means not refined; any other value numbers a
 * parameter in a list shared by the whole program. Fix and vary lines are cut into pieces, the
 * pieces resolved to global atom numbers, and each number passed to the setter, which also treats
 * centres and orientations. Equal lines take their own path and copy the code of a father that
 * must already be varied. Each entry point resets the shared error state, so a result must be
 * looked at before the next call.
 */
#include "korv_refinement_codes_molcrys.h"

#include <algorithm>
#include <string>

#include "korv_refinement_codes_atoms.h"
#include "korv_refinement_codes_internal.h"
#include "korv_refinement_codes_table.h"
#include "korv_string_utilities.h"

namespace korv {

namespace {

constexpr int max_words = 30;

// The stated count is capped by the size of the array, so a loop up to this number stays inside it
// even when the two disagree.
int nfree(const Molecular_Crystal_Type& c) { return std::min(c.free_atom_count, c.free_atoms.size()); }
int nmol(const Molecular_Crystal_Type& c) { return std::min(c.molecule_count, c.molecules.size()); }

int natoms_of(const Molecule_Type& m) {
  // The smallest count wins, so an atom number up to this limit is valid in each of the arrays
  // listed here.
  return std::min({m.atom_count, m.atom_label.size(), m.coords.cols(), m.coords_code.cols(), m.biso.size(),
                   m.occ.size()});
}

// Global atom number a: free atom (mol 0, index) or atom j of molecule mol.
bool locate(const Molecular_Crystal_Type& c, int a, int& mol, int& j) {
  // Both results stay 0 when the number belongs to no atom.
  mol = 0;
  j = 0;
  if (a < 1) return false;
  if (a <= nfree(c)) {
    j = a;
    return true;
  }
  // Walks the molecules, taking off the atoms of each one passed. With one free atom and two
  // molecules of two atoms, a = 4 gives rest = 3, then 1 after molecule 1, hence atom 1 of
  // molecule 2.
  int rest = a - nfree(c);
  for (int m = 1; m <= nmol(c); ++m) {
    const int n = natoms_of(c.molecules(m));
    if (rest <= n) {
      mol = m;
      j = rest;
      return true;
    }
    rest -= n;
  }
  return false;
}

int first_global(const Molecular_Crystal_Type& c, int mol) {
  // Gives the number of atoms before molecule mol, so its atom j has global number result + j. It
  // must count with the same limits as locate, or the two would disagree on which atom a number
  // means.
  int g = nfree(c);
  for (int m = 1; m < mol; ++m) g += natoms_of(c.molecules(m));
  return g;
}

void append(int& code, float& mult, float value, const std::string& name, float low, float high, float step,
            int condition, int owner) {
  // A quantity that already has a code keeps it, with its old limits and multiplier. This makes
  // repeated calls harmless: a centre is met once for each atom of a piece but enters the list
  // once.
  if (code != 0) return;
  code = Append_Refinable_Parameter(value, name, low, high, step, condition, owner);
  mult = 1.0f;
}

void release(int code, Molecular_Crystal_Type& c) {
  // The code comes in by value because removal renumbers the codes stored in the crystal, among
  // them the one the caller passed.
  if (code != 0) Fix_MolCrys_Code(code, c);
}

// Global number of the atom labelled label in the target; 0 when none.
int find_global(const Molecular_Crystal_Type& c, std::string_view label, int selector) {
  // Labels are compared without regard to case or surrounding blanks.
  const std::string l = u_case(trimmed(label));
  if (l.empty() || selector < -1) return 0;  // below -1 the target holds no atom
  if (selector == -1) {
    for (int k = 1; k <= nfree(c); ++k)
      if (u_case(trimmed(c.free_atoms(k).label)) == l) return k;
    return 0;
  }
  // Each later molecule overwrites the result, so with selector 0 a label present in several
  // molecules means the last of them. Inside one molecule the first match counts.
  int found = 0;
  for (int m = 1; m <= nmol(c); ++m) {
    if (selector >= 1 && m != selector) continue;
    const Molecule_Type& mo = c.molecules(m);
    for (int j = 1; j <= natoms_of(mo); ++j)
      if (u_case(trimmed(mo.atom_label(j))) == l) {
        found = first_global(c, m) + j;
        break;
      }
  }
  return found;
}

// Molecule number of an equal-line label: -1 none, 0 MOL alone, n MOLn.
int molecule_number(std::string_view word) {
  const std::string u = u_case(trimmed(word));
  // MOL may stand anywhere in the word: Xc_MOL2 gives 2, Xc_MOL gives 0 and Xc_C1 gives -1.
  // Anything but digits after it gives -2, which the caller reports as out of range.
  const size_t p = u.find("MOL");
  if (p == std::string::npos) return -1;
  const std::string rest = u.substr(p + 3);
  if (rest.empty()) return 0;
  int n = 0;
  for (char ch : rest) {
    if (ch < '0' || ch > '9') return -2;
    n = 10 * n + (ch - '0');
    // Stopping here keeps a long row of digits from overflowing the int.
    if (n > 100000) return -2;
  }
  return n;
}

// A molecule number in a field of two characters: "**" above 99.
std::string molecule_number_text(int i) { return i >= 0 && i <= 99 ? std::to_string(i) : std::string("**"); }

}  // namespace

void Set_MolCrys_Codes(int option, std::string_view key, int atom, int nb, float low, float high, float step,
                       int condition, Molecular_Crystal_Type& c, int selector) {
  // Option 0 treats the single parameter nb: 1 to 3 position, 4 biso, 5 occupancy, 6 to 11 one
  // tensor term, 12 all six, 13 to 15 centre, 16 to 18 angles. Options 1 to 4 are position,
  // occupancy, biso and tensor, 5 everything, 6 the centre and 7 the orientation; for these nb is
  // ignored.
  Init_Err_Refinement_Codes();
  if (atom < 1) {
    set_parser_error("Number of atom no defined");
    return;
  }
  // Trailing blanks are dropped but case counts: "var " works, while "VAR" leaves without an error
  // or a change.
  const std::string_view k3 = key.substr(0, static_cast<size_t>(len_trim(key)));
  const bool fix = k3 == "fix", var = k3 == "var";
  if (!fix && !var) return;
  // Values outside the table return silently; nb = 0 with option 0 passes this test and is
  // reported just below.
  if (option > 8 || option < 0 || option == 8 || (option == 0 && (nb < 0 || nb >= 19))) return;
  if (option == 0 && nb == 0) {
    set_parser_error("Option Not defined");
    return;
  }
  int mol = 0, j = 0;
  // An atom number beyond the crystal is no error: the atom part is skipped and the centre and
  // orientation part still runs.
  const bool located = locate(c, atom, mol, j);
  const bool wants_tensor = option == 4 || (option == 0 && nb >= 6 && nb <= 12);
  // Atoms of molecules carry no tensor codes. Asking for the tensor by itself is refused, but
  // option 5 is not caught here and codes the rest of the atom.
  if (located && mol > 0 && wants_tensor) {
    set_parser_error("Option Not defined");
    return;
  }
  const bool xyz = option == 1 || option == 5;
  const bool occ = option == 2 || option == 5 || (option == 0 && nb == 5);
  const bool biso = option == 3 || option == 5 || (option == 0 && nb == 4);
  const bool all_u = option == 4 || option == 5 || (option == 0 && nb == 12);
  const Space_Group_Type& g = c.space_group;
  if (located && mol == 0) {
    Atom_Type& a = c.free_atoms(j);
    if (fix) {
      if (xyz)
        for (int i = 1; i <= 3; ++i) release(a.x_code(i), c);
      if (option == 0 && nb >= 1 && nb <= 3) release(a.x_code(nb), c);
      if (occ) release(a.occ_code, c);
      if (biso) release(a.biso_code, c);
      if (all_u)
        for (int i = 1; i <= 6; ++i) release(a.u_code(i), c);
      // Numbers 6 to 11 map to tensor terms 1 to 6.
      if (option == 0 && nb >= 6 && nb <= 11) release(a.u_code(nb - 5), c);
    } else {
      // Found once for the atom and handed to each position and tensor call.
      const Site_Stabilizer& st = stabilizer_of(a, g);
      if (xyz)
        for (int i = 1; i <= 3; ++i) vary_position(i, atom, a, g, st, low, high, step, condition);
      if (option == 0 && nb >= 1 && nb <= 3) vary_position(nb, atom, a, g, st, low, high, step, condition);
      const std::string l(trimmed(a.label));
      if (occ) append(a.occ_code, a.occ_mult, a.occ, "Occ_" + l, low, high, step, condition, atom);
      if (biso) append(a.biso_code, a.biso_mult, a.biso, "B_" + l, low, high, step, condition, atom);
      if (all_u)
        for (int i = 1; i <= 6; ++i) vary_tensor(i, atom, a, g, st, low, high, step, condition);
      if (option == 0 && nb >= 6 && nb <= 11) vary_tensor(nb - 5, atom, a, g, st, low, high, step, condition);
    }
  } else if (located) {
    Molecule_Type& m = c.molecules(mol);
    if (fix) {
      if (xyz)
        for (int i = 1; i <= 3; ++i) release(m.coords_code(i, j), c);
      if (option == 0 && nb >= 1 && nb <= 3) release(m.coords_code(nb, j), c);
      if (occ) release(m.occ_code(j), c);
      if (biso) release(m.biso_code(j), c);
    } else {
      if (xyz)
        for (int i = 1; i <= 3; ++i) vary_molecule_coordinate(i, j, m, g, low, high, step, condition, atom);
      if (option == 0 && nb >= 1 && nb <= 3) vary_molecule_coordinate(nb, j, m, g, low, high, step, condition, atom);
      const std::string l(trimmed(m.atom_label(j)));
      if (occ) append(m.occ_code(j), m.occ_mult(j), m.occ(j), "Occ_" + l, low, high, step, condition, atom);
      if (biso) append(m.biso_code(j), m.biso_mult(j), m.biso(j), "B_" + l, low, high, step, condition, atom);
    }
  }
  const bool cent = option == 5 || option == 6 || (option == 0 && nb >= 13 && nb <= 15);
  const bool orie = option == 5 || option == 7 || (option == 0 && nb >= 16 && nb <= 18);
  if (!cent && !orie) return;
  // Free atoms have no centre or orientation. The atom part has already run, so its codes remain
  // although an error is reported.
  if (selector == -1) {
    set_parser_error("Option Not defined");
    return;
  }
  if (selector < -1) return;
  // The atom quantities above are treated whatever the selector; a molecule
  // that does not exist has no centre or orientation to code.
  if (selector > nmol(c)) {
    set_parser_error("Molecule number out of range: MOL" + std::to_string(selector));
    return;
  }
  // Selector 0 spans all molecules; with none in the crystal the range is 1 to 0 and the loops do
  // nothing.
  const int m1 = selector == 0 ? 1 : selector, m2 = selector == 0 ? nmol(c) : selector;
  auto centre = [&](int i, int k) {
    Molecule_Type& m = c.molecules(i);
    if (fix) {
      release(m.centre_code(k), c);
      return;
    }
    // A single parameter asked for in every molecule is named like Xc_Mol1; in the other cases the
    // name is like Xc_entre_Mol1.
    const bool by_name = option == 0;
    const std::string nm = std::string(Atom_Code_Name(12 + k)) + (by_name && selector == 0 ? "Mol" : "entre_Mol") +
                           molecule_number_text(i);
    // The owner is the negative molecule number, which cannot clash with the positive global
    // numbers used for atoms.
    append(m.centre_code(k), m.centre_mult(k), m.centre(k), nm, low, high, step, condition, -i);
  };
  auto orient = [&](int i, int k) {
    Molecule_Type& m = c.molecules(i);
    if (fix) {
      release(m.angles_code(k), c);
      return;
    }
    const std::string nm = std::string(Atom_Code_Name(15 + k)) + "Orient_Mol" + molecule_number_text(i);
    append(m.angles_code(k), m.angles_mult(k), m.angles(k), nm, low, high, step, condition, -i);
  };
  auto components = [&](bool is_centre, int i) {
    for (int k = 1; k <= 3; ++k) {
      // Option 0 lets one component through: nb = 14 is centre component 2, nb = 17 is angle 2.
      if (option == 0 && k != (is_centre ? nb - 12 : nb - 15)) continue;
      if (is_centre) centre(i, k);
      else orient(i, k);
    }
  };
  // Parameters are numbered in the order they are added. Varying everything in all molecules puts
  // every centre before the first orientation; the loop below instead finishes one molecule before
  // the next, so merging the two would change the numbering.
  if (option == 5 && var && selector == 0) {
    for (int i = m1; i <= m2; ++i) components(true, i);
    for (int i = m1; i <= m2; ++i) components(false, i);
    return;
  }
  for (int i = m1; i <= m2; ++i) {
    if (cent) components(true, i);
    if (orie) components(false, i);
  }
}

void Read_MolCrys_Piece(int option, std::string_view key, std::string_view piece, Molecular_Crystal_Type& c,
                        int selector) {
  Init_Err_Refinement_Codes();
  // Refused before the piece is read, so no atom is coded for a molecule that does not exist.
  if (selector > nmol(c)) {
    set_parser_error("Molecule number out of range: MOL" + std::to_string(selector));
    return;
  }
  // the atoms of the target, in order, by global number
  auto each_target = [&](auto&& f) {
    // A selector below -1 matches neither branch and visits no atom.
    if (selector == -1) {
      for (int k = 1; k <= nfree(c); ++k) f(k);
    } else if (selector >= 0) {
      for (int m = 1; m <= nmol(c); ++m) {
        if (selector >= 1 && m != selector) continue;
        const int g0 = first_global(c, m);
        for (int j = 1; j <= natoms_of(c.molecules(m)); ++j) f(g0 + j);
      }
    }
  };
  // The shared piece reader gets three callbacks: one finds a label inside the target, one codes a
  // single atom and returns false on an error, one runs through the target's atoms.
  read_atoms_piece(
      piece, Atom_Code_Name_Number, [&](const std::string& l) { return find_global(c, l, selector); },
      [&](int at, int nb, const Code_Bounds& b) {
        Set_MolCrys_Codes(option, key, at, nb, b.low, b.high, b.step, b.condition, c, selector);
        return !Parser_Error_Flag;
      },
      [&](auto&& f) { each_target([&](int a) { f(a); }); });
}

void Read_MolCrys_Instructions(const File_Lines_Type& lines, int first, int last, Molecular_Crystal_Type& crystal) {
  Init_Err_Refinement_Codes();
  // Both ends of the requested range are adjusted by helpers before the loop starts.
  const int hi = last_line(lines, last);
  for (int i = first_line(first); i <= hi; ++i) {
    std::string text;
    if (!instruction_line(lines, i, text)) continue;
    // Four characters are compared after lowering the case, so "fix" must be followed by a blank
    // or an e.
    const std::string key = l_case(fixed_text(text, 4));
    const bool fix = key == "fix " || key == "fixe", var = key == "vary", equa = key == "equa";
    if (!fix && !var && !equa) continue;
    cutst(text);
    // The error flag is not looked at here: after a failed equal line the loop goes on to the next
    // one.
    if (equa) {
      Read_MolCrys_Equal(text, crystal);
      continue;
    }
    int selector = -1;
    // The selector starts at -1, the free atoms. MOL2 gives 2, while MOL or MOLA holds no number
    // and gives 0. A negative number is kept, so MOL-2 selects nothing.
    if (u_case(text.substr(0, 3)) == "MOL") {
      const std::string word = text.substr(3, text.find(' ') == std::string::npos ? std::string::npos : text.find(' ') - 3);
      float v = 0;
      int iv = 0;
      selector = number_word(word, &v, &iv) ? iv : 0;
    }
    // The target word is removed whatever it was. In "vary xyz C1" the word xyz is taken as the
    // target, and C1 is then looked for among the free atoms.
    cutst(text);
    const bool read = read_pieces(text, Split_Atom_Line, "option words", [&](std::string& piece) {
      const int option = Atom_Option_Number(piece);
      // An option word is cut off. With option 0 the piece stays whole, since its first word may
      // itself be a parameter name.
      if (option >= 1) cutst(piece);
      Read_MolCrys_Piece(option, fix ? "fix" : "var", piece, crystal, selector);
    });
    // Unlike an equal line, a fix or vary line that fails ends the reading, and later lines are
    // not applied.
    if (!read) return;
  }
}

void Read_MolCrys_Equal(std::string_view text, Molecular_Crystal_Type& c) {
  Init_Err_Refinement_Codes();
  static Array1<std::string> dire(max_words, blank_text(20));
  int n = 0;
  if (!equal_words(text, dire, n)) return;
  // Code and multiplier of parameter nb of global atom a or molecule mol;
  // false when it does not exist ("Option no valid").
  auto fields = [&](int nb, int a, int mol, int*& code, float*& mult) -> bool {
    // Centre and angle names are resolved by molecule and ignore the atom number; lower numbers do
    // the reverse.
    if (nb >= 13) {
      if (mol < 1 || mol > nmol(c)) return false;
      Molecule_Type& m = c.molecules(mol);
      code = nb <= 15 ? &m.centre_code(nb - 12) : &m.angles_code(nb - 15);
      mult = nb <= 15 ? &m.centre_mult(nb - 12) : &m.angles_mult(nb - 15);
      return true;
    }
    int mo = 0, j = 0;
    if (!locate(c, a, mo, j)) return false;
    if (mo == 0) {
      Atom_Type& at = c.free_atoms(j);
      if (nb <= 3) code = &at.x_code(nb), mult = &at.x_mult(nb);
      else if (nb == 4) code = &at.biso_code, mult = &at.biso_mult;
      else if (nb == 5) code = &at.occ_code, mult = &at.occ_mult;
      else if (nb <= 11) code = &at.u_code(nb - 5), mult = &at.u_mult(nb - 5);
      else return false;
      return true;
    }
    // Tensor terms exist for free atoms alone.
    if (nb >= 6) return false;
    Molecule_Type& m = c.molecules(mo);
    if (nb <= 3) code = &m.coords_code(nb, j), mult = &m.coords_mult(nb, j);
    else if (nb == 4) code = &m.biso_code(j), mult = &m.biso_mult(j);
    else code = &m.occ_code(j), mult = &m.occ_mult(j);
    return true;
  };
  auto parse = [&](const std::string& w, int& nb, int& a, int& mol, bool father) -> bool {
    std::string label;
    nb = Atom_Code_Name_Number(w, label);
    if (nb < 0 || nb >= 19) {
      set_parser_error((father ? "Code-name not found for parameter name: " : "Code-name not found for ") + w);
      return false;
    }
    mol = molecule_number(w);
    // This holds for atom names too: a name containing MOL with a bad number is refused before its
    // label is looked up.
    if (mol < -1 || mol > nmol(c)) {
      set_parser_error("Molecule number out of range in " + w);
      return false;
    }
    // Free atoms come first, then the molecules, where the last one holding the label wins.
    a = nb <= 12 ? find_global(c, label, -1) : 0;
    if (nb <= 12 && a == 0) a = find_global(c, label, 0);
    if (nb <= 12 && a == 0) {
      set_parser_error("Incompatible option for parameter name: " + w);
      return false;
    }
    if (nb >= 13 && mol == -1) {
      set_parser_error("Option no valid");
      return false;
    }
    return true;
  };
  const std::string fw(trimmed(dire(1)));
  if (fw.find('_') == std::string::npos) {
    set_parser_error("The name " + fw + " does not fit any known code-name of Korvlib ");
    return;
  }
  int fnb = 0, fa = 0, fmol = 0;
  if (!parse(fw, fnb, fa, fmol, true)) return;
  // A father needs one definite molecule, so MOL without a number means molecule 1.
  if (fmol == 0) fmol = 1;
  int* fc = nullptr;
  float* fm = nullptr;
  // The name for all six terms cannot be a father: both ways out are errors and differ in the
  // message.
  if (fnb == 12) {
    int mo = 0, j = 0;
    if (!locate(c, fa, mo, j) || mo != 0) {
      set_parser_error("Option no valid");
      return;
    }
    set_parser_error("No refinable parameter was selected for " + fw);
    return;
  }
  if (!fields(fnb, fa, fmol, fc, fm)) {
    set_parser_error("Option no valid");
    return;
  }
  // There must be a code to share, so the father has to be varied before this line is read.
  if (*fc == 0) {
    set_parser_error("No refinable parameter was selected for " + fw);
    return;
  }
  int k = 2;
  // Each name may be followed by one number, its factor. In "Xc_MOL1 Xc_MOL 0.5" the name is word
  // 2, 0.5 is word 3, and k moves on to 4.
  while (k <= n) {
    const std::string w(trimmed(dire(k)));
    if (w.find('_') == std::string::npos) {
      set_parser_error("No Korvlib code-name was found for " + w);
      return;
    }
    int nb = 0, a = 0, mol = 0;
    if (!parse(w, nb, a, mol, false)) return;
    fields(fnb, fa, fmol, fc, fm);
    // Without a number of its own, the tied parameter takes the father's multiplier.
    float factor = *fm;
    float v = 0;
    const bool has_factor = k + 1 <= n && number_word(trimmed(dire(k + 1)), &v);
    if (has_factor) factor = v;
    k += has_factor ? 2 : 1;
    auto tie = [&](int tnb, int ta, int tmol) -> bool {
      int* tc = nullptr;
      float* tm = nullptr;
      if (!fields(tnb, ta, tmol, tc, tm)) {
        set_parser_error("Option no valid");
        return false;
      }
      fields(fnb, fa, fmol, fc, fm);
      if (*tc == *fc) {
        // Already tied to the father: it takes the factor, without the
        // release that would fix the father's own parameter.
        if (tc != fc) {
          *tm = factor;
          ++Relation_Count;
        }
        return true;
      }
      // Removing a code lowers the higher ones. With the father on 5 and the tied parameter on 2,
      // the father moves to 4, so its code must be copied after the release and not before.
      if (*tc != 0) Fix_MolCrys_Code(*tc, c);
      fields(fnb, fa, fmol, fc, fm);
      fields(tnb, ta, tmol, tc, tm);
      *tc = *fc;
      *tm = factor;
      ++Relation_Count;
      return true;
    };
    if (nb == 12) {
      int mo = 0, j = 0, fmo = 0, fj = 0;
      // Both atoms must be free atoms. The father's name serves to pick its atom; which term it
      // names does not matter.
      if (!locate(c, a, mo, j) || mo != 0 || !locate(c, fa, fmo, fj) || fmo != 0) {
        set_parser_error("Option no valid");
        return;
      }
      if (j == fj) continue;  // the father's own atom: nothing to tie
      // Every term takes the code of the father's term (0 where the father
      // keeps it fixed) and the factor; six relations.  A term already on
      // the father's code is not released, which would fix the father.
      for (int t = 1; t <= 6; ++t) {
        // The old code is copied first and the father's read again at each term, because a release
        // can shift both.
        const int tc = c.free_atoms(j).u_code(t);
        if (tc != 0 && tc != c.free_atoms(fj).u_code(t)) Fix_MolCrys_Code(tc, c);
        c.free_atoms(j).u_code(t) = c.free_atoms(fj).u_code(t);
        c.free_atoms(j).u_mult(t) = factor;
      }
      Relation_Count += 6;
    } else if (nb >= 13 && mol == 0) {
      // MOL alone ties every molecule; where this meets the father itself, tie leaves it
      // unchanged. On a failure the ties already made remain.
      for (int m = 1; m <= nmol(c); ++m)
        if (!tie(nb, 0, m)) return;
    } else if (!tie(nb, a, mol)) {
      return;
    }
  }
}

}  // namespace korv
