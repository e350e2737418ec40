/*
 * Looks up an element's colour and radius by a linear scan of the included table; both public
 * lookups go through find_element and use the fallback when it returns null.
 */
#include "lattiview_elements.h"

#include <cctype>
#include <string>

namespace lattiview {

namespace {

struct Element_Row {
  const char* symbol;
  float red, green, blue, radius;
};

#include "lattiview_elements_table.inc"

// The key is cut or blank-padded to two characters, so "H" becomes "H ". "FE" matches the row "Fe"
// through its capitalised second letter, while "fe" fails on the first.
const Element_Row* find_element(std::string_view symbol) {
  std::string f(symbol.substr(0, std::min<size_t>(2, symbol.size())));
  f.resize(2, ' ');
  for (const Element_Row& row : element_rows) {
    std::string_view t(row.symbol, 2);
    if (f == t) return &row;
    if (t[1] != ' ' && f[0] == t[0] && f[1] == static_cast<char>(std::toupper(static_cast<unsigned char>(t[1]))))
      return &row;
  }
  return nullptr;
}

}  // namespace

Colour Default_Atom_Colour(std::string_view symbol) {
  const Element_Row* e = find_element(symbol);
  return e ? Colour{e->red, e->green, e->blue, 1.0f} : fallback_atom_colour;
}

float Default_Atom_Radius(std::string_view symbol) {
  const Element_Row* e = find_element(symbol);
  return e ? e->radius : fallback_atom_radius;
}

int Element_Count() { return static_cast<int>(std::size(element_rows)); }

}  // namespace lattiview
