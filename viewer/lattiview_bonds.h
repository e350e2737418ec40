// lattiview_bonds: the bond search by distance and the scene's bond rules
// (BOND by labels, CONN by chemical symbols).
#pragma once

#include <string>
#include <vector>

#include "lattiview_scene.h"

namespace lattiview {

// Every bond between the atoms of list1 and list2 with minimum <= d <=
// maximum and d > 0.01 A, their equivalent positions taken in the cell and
// its 26 neighbours.  One set per searched pair of atoms (each unordered
// pair once when both lists name the same species); a pair without bonds
// holds one all-zero bond.
void Search_Bonds(const Scene& s, const std::vector<const Scene_Atom_Type*>& list1,
                  const std::vector<const Scene_Atom_Type*>& list2, float minimum, float maximum,
                  std::vector<Bond_Set_Type>& sets, bool by_symbol, const Colour* colour = nullptr);

// False (nothing added) when either name matches no atom.
bool Add_Bond_By_Labels(Scene& s, std::string_view label1, std::string_view label2, float minimum, float maximum,
                        float radius, bool hidden, const Colour* colour = nullptr);
bool Add_Bond_By_Symbols(Scene& s, std::string_view symbol1, std::string_view symbol2, float minimum, float maximum,
                         float radius, bool hidden, const Colour* colour = nullptr);
// Searches every rule again with the scene's present atoms, cell and group.
void Search_All_Bonds(Scene& s);
void Delete_Bond_Spec(Scene& s, int n);
void Clear_Bond_Specs(Scene& s);
void Set_All_Bonds_NoDisplay(Scene& s, bool flag);
std::vector<std::string> Get_Bond_Names(const Scene& s);
Bond_Spec_Type Get_Bond_Spec(const Scene& s, int n);
// Copies of the sets of the rules whose first name is key and second is not.
std::vector<Bond_Set_Type> Collect_Bond_Sets(const Scene& s, std::string_view key);
void Write_Bond_Lines(const Scene& s, std::string& out);

}  // namespace lattiview
