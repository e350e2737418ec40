// symmodes, site analysis, Seitz symbols and text scans: the operators that
// carry a site's first atom onto its others, the atom a position returns to
// by a lattice translation, Seitz symbols {R|t} with fractions written as
// letters (1/2 p, 1/3 q, 2/3 r, 1/4 s, 3/4 t, 1/6 u, 5/6 v, 1/8 w, 3/8 x,
// 5/8 y, 7/8 z), and the scans of coefficient texts of the basis functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "symmodes_tables.h"

namespace symmodes {

// For every atom of the site the first operator of the group tables (one
// atom per operator) that maps atom 1 onto it within a lattice translation
// of job.Lattice_Letter: Site_Atom_Operators "(op) + (shift)" and
// Site_Atom_Symops (blanks removed).  An atom on no image is fatal: the
// report goes to lun and the result is false.
bool Site_Operators(int lun, int site, std::string* report = nullptr);

// The atom of the site whose position differs from x by a lattice
// translation, and that translation (position - x).  None: the warning on
// the screen unit and, with its two lines after it, on lun; false (atom
// then the last atom, shift the last difference).
bool Returning_Vector(int lun, int screen, int site, const korv::Vec3f& x, int& atom, korv::Vec3f& shift);

// Seitz symbol of an operator text, "{ 2|0 p 0}"-like: rotation part from
// its symmetry-element symbol, translation parts as sign and letter (a
// blank and "0" for none or a fraction outside the table).  With label, the
// label's part before "->" replaces the rotation part, "(" turned into "_",
// blanks removed.  element receives the symmetry-element symbol.
void Seitz_Symbol(std::string_view op_text, std::string& seitz, const std::string* label = nullptr,
                  std::string* element = nullptr);

// first + second; when they hold a real and an imaginary vector part that
// are equal or opposite ("...: .(a,b,c) + i.(a,b,c)"), one common vector.
void Merge_Coefficient_Text(std::string_view first, std::string_view second, std::string& out);

// Occurrences (overlapping) of sub, trailing blanks of both ignored;
// positions 1-based.
void Substring_Positions(std::string_view text, std::string_view sub, int& count, std::vector<int>* positions = nullptr);

// Positions of the "+" and "-" characters.
void Sign_Positions(std::string_view text, int& count, std::vector<int>& positions);

}  // namespace symmodes
