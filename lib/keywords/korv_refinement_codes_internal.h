// korv_refinement_codes, helpers shared by the sources of the module (not
// part of the module header): the coding steps of one atom.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "korv_atoms.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_molecular_crystals.h"
#include "korv_refinement_codes_records.h"
#include "korv_string_utilities.h"
#include "korv_structure_files_lines.h"

namespace korv {

// The stabilizer of a site, worked out once for the steps of one atom.
struct Site_Stabilizer {
  int order = 0;
  Array1<int> ops = Array1<int>(192, 0);
  Array2<float> shifts = Array2<float>(3, 192, 0.0f);
};

// The stabilizer of the atom's position (one shared instance).
Site_Stabilizer& stabilizer_of(const Atom_Type& a, const Space_Group_Type& g);

// Coordinate i of an atom by the site symmetry; each new number gets an
// entry (owner, bounds, condition).
void vary_position(int i, int owner, Atom_Type& a, const Space_Group_Type& g, const Site_Stabilizer& st,
                   float low, float high, float step, int condition);

// The six tensor terms (single < 1) or term single alone, by the site
// symmetry.
void vary_tensor(int single, int owner, Atom_Type& a, const Space_Group_Type& g, const Site_Stabilizer& st,
                 float low, float high, float step, int condition);

// Coordinate k of atom a of a molecule: by the site symmetry when the
// coordinates are fractional, else on its own.
void vary_molecule_coordinate(int k, int a, Molecule_Type& m, const Space_Group_Type& g, float low, float high,
                              float step, int condition, int owner);

// Whether w is one number; its real and whole values where asked.
bool number_word(std::string_view w, float* value = nullptr, int* ivalue = nullptr);

// Words of a text into dire; false (error set) when there are too many.
bool split_words(std::string_view text, Array1<std::string>& dire, int& n, std::string_view what = "");

// Words of an EQUAL instruction; false (error set) with too many or fewer
// than two.
bool equal_words(std::string_view text, Array1<std::string>& dire, int& n, std::string_view what = "");

// Bounds of a fix/vary step: low, high, step and condition, read from the
// numbers that follow a word (a lone number gives low = high).
struct Code_Bounds {
  float low = 0.0f;
  float high = 0.0f;
  float step = 0.0f;
  int condition = 0;
};

// The bounds from the run of number words (number[j]) dire(i+1), dire(i+2),
// ... up to n.
Code_Bounds bounds_after(const Array1<std::string>& dire, const bool* number, int i, int n);

// Walks the words of a fix/vary piece. Without any label, on_numbers(n,
// bounds) gets the numbers alone; else on_label(word, bounds) gets each
// label with the numbers after it, and returns false to stop.
template <class On_Label, class On_Numbers>
void read_code_piece(std::string_view piece, On_Label&& on_label, On_Numbers&& on_numbers) {
  constexpr int max_words = 30;
  static Array1<std::string> dire(max_words, blank_text(20));
  int n = 0;
  if (!split_words(piece, dire, n)) return;
  bool number[max_words + 1] = {};
  int nlabels = 0;
  for (int i = 1; i <= n; ++i) {
    number[i] = number_word(trimmed(dire(i)));
    if (!number[i]) ++nlabels;
  }
  if (nlabels == 0) {
    on_numbers(n, bounds_after(dire, number, 0, n));
    return;
  }
  for (int i = 1; i <= n; ++i) {
    if (number[i]) continue;
    if (!on_label(dire(i), bounds_after(dire, number, i, n))) return;
  }
}

// Code-name number and entry of a labelled word ("Code-name_Label"): nb from
// code_number(word, label), the entry from find(label); false (error set)
// when either is unknown.
template <class Code_Number, class Find>
bool coded_entry(const std::string& word, std::string_view piece, Code_Number&& code_number, Find&& find, int& nb,
                 int& entry) {
  std::string label;
  nb = code_number(word, label);
  if (nb < 0) {
    set_parser_error("Code-name not found for " + std::string(trimmed(word)));
    return false;
  }
  entry = find(label);
  if (entry == 0) {
    set_parser_error(" Atom label not found for " + std::string(trimmed(piece)));
    return false;
  }
  return true;
}

// Calls f(1), f(2), ..., f(n) while f returns true.
struct Each_Up_To {
  int n = 0;
  template <class F>
  void operator()(F&& f) const {
    for (int i = 1; i <= n; ++i)
      if (!f(i)) return;
  }
};

// A fix/vary piece over the atoms of a model. Empty: every atom, no bounds;
// numbers alone (four at most): every atom with those bounds; else
// "Code-name_Label" words, each with the numbers after it. set(entry, nb,
// bounds) codes one atom (nb 0: by the option alone) and returns false to
// stop; each(f) calls f(entry) for every atom while f returns true.
template <class Code_Number, class Find, class Set, class Each>
void read_atoms_piece(std::string_view piece, Code_Number&& code_number, Find&& find, Set&& set, Each&& each) {
  if (len_trim(piece) == 0) {
    each([&](int e) { return set(e, 0, Code_Bounds{}); });
    return;
  }
  read_code_piece(
      piece,
      [&](const std::string& word, const Code_Bounds& b) {
        int nb = 0, e = 0;
        return coded_entry(word, piece, code_number, find, nb, e) && set(e, nb, b);
      },
      [&](int n, const Code_Bounds& b) {
        if (n > 4) {
          set_parser_error("Only numbers in " + std::string(trimmed(piece)));
          return;
        }
        each([&](int e) { return set(e, 0, b); });
      });
}

// Line i as an instruction (left-adjusted, 132 characters, the comment after
// "!" dropped); false for a blank or comment line.
bool instruction_line(const File_Lines_Type& lines, int i, std::string& text);

// Lines first..last that exist.
inline int first_line(int first) { return std::max(first, 1); }
inline int last_line(const File_Lines_Type& lines, int last) {
  return std::min({last, lines.nlines, lines.line.size()});
}

// The option pieces of an instruction, split(text, n, pieces), each read by
// read(piece); false (error set) at the first error or with more than five
// pieces ("Too many <what> in ...").
template <class Split, class Read>
bool read_pieces(const std::string& text, Split&& split, std::string_view what, Read&& read) {
  static Array1<std::string> pieces(5, blank_text(132));
  int n = 0;
  split(text, n, pieces);
  if (n > pieces.size()) {
    set_parser_error("Too many " + std::string(what) + " in " + std::string(trimmed(text)));
    return false;
  }
  for (int k = 1; k <= n; ++k) {
    std::string piece = pieces(k);
    read(piece);
    if (Parser_Error_Flag) return false;
  }
  return true;
}

}  // namespace korv
