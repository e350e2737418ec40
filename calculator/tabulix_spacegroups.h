// tabulix: the space-group menu, the full report of one group and its Laue
// class and point group.
#pragma once

#include <vector>

#include "korv_crystallographic_symmetry.h"

namespace tabulix {

void Space_Group_Menu();

// Option [ 1]: full report of a group named by number, HM or Hall symbol.
void Space_Group_Info();

// Option [ 6]: tabulated and calculated Laue class and point group.
void Laue_Point_Group();

}  // namespace tabulix

#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace tabulix {

// Option [ 2]: the operators of a group to the screen or to symoper.dat.
void Symmetry_Operators_List();
// Option [ 3]: a group from generators, with its full report.
void Group_From_Generators();
// Option [ 4]: the Hall symbol of the group of a set of generators.
void Hall_From_Generators();
// Option [ 5]: are two groups (generators / tables) equal.
void Compare_Space_Groups();
// Option [ 7]: the symmetry-element symbol of each generator.
void Operator_Symbols();

// The two-column operator page: " => SYMM(  i): x,y,z", odd operators in
// columns 1-39, even ones in 40-80; lines 1 to the current one.
std::vector<std::string> Operator_Page(const korv::Space_Group_Type& grp);

// The generators of a table generator text (separated by ";"), 30
// characters each; returns their count (at most 10).
int Split_Generators(std::string_view text, korv::Array1<std::string>& gen);

}  // namespace tabulix

namespace tabulix {

// Option [ 8]: the operators of a group in the notations ML, KO, ZA and BC.
void Setting_Conversions();
// Option [ 9]: a group from generators re-expressed by "a,b,c;0,0,0".
void Non_Standard_From_Generators();
// Option [10]: a group in a new basis P and origin.
void Group_In_New_Basis();

// The generators of one line separated by ";" (at most 10, 60 characters).
int Cut_Generators(std::string_view line, korv::Array1<std::string>& gen);

}  // namespace tabulix
