// tabulix: the chemical-information menu and the element table lookup.
#pragma once

#include <string>
#include <string_view>

namespace tabulix {

void Chemistry_Menu();

// Option [1]: one element by chemical symbol or atomic number.
void Element_Information();

// Index (1-based) in the element table of the answer: a single number looks
// up the first record of that atomic number, anything else the first record
// whose symbol equals the answer's first two characters in upper case.
// 0 when none matches; by_number tells which lookup was made.
int Find_Element(std::string_view answer, bool& by_number);

// The 20-character oxidation-state text: the non-zero states as (i3) fields
// one after the other from column 1.
std::string Oxidation_Text(const int states[5]);

}  // namespace tabulix
