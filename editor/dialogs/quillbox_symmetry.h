// The symmetry dialog of one phase (148, pages 145 operators, 149 magnetic
// and displacement matrices, 150 irreducible representations): the
// space-group symbol, how the operators are given (Isy 0 from the symbol,
// -1 typed, -2 with basis functions), the operator lines and the
// time-reversal signs.
#pragma once

#include <string>

#include "korv_crystallographic_symmetry_records.h"

namespace quillbox {

// Operator mode of list 1236's entry (1 gives 0, 2 gives -1, 3 gives -2)
// and the entry of a mode (|Isy| 1: 2, |Isy| 2: 3, else 1).
int Symmetry_Mode(int entry);
int Symmetry_Mode_Entry(int isy);

// The group of a symbol as the dialog builds it: "HALL ..." by its Hall
// symbol, else by its Hermann-Mauguin symbol or number.  False (and the
// library's reason) when it gives no group.
bool Build_Phase_Group(const std::string& symbol, korv::Space_Group_Type& group, std::string& reason);

// Operators a phase lists for its group: the reduced set when the group is
// centrosymmetric with -1 at the origin (cen 2), else all but the centring
// copies.
int Phase_Operator_Count(const korv::Space_Group_Type& group, int cen);

// Fills the three pages for phase n of kind jbt in the given mode, from the
// symbol (a blank one leaves 1233 as it is) and the working counts of
// operators, magnetic and displacement matrices.  Dialog 148 is current
// afterwards.
void Show_Phase_Symmetry(int n, int jbt, int mode, const std::string& symbol, int operators, int magnetic,
                         int displacement);

// Dialog 148 for phase n; jbt is the kind chosen in the phases dialog.
// OK stores what the user changed, after checking all of it (operators
// that read, a symbol that gives a group, the reader's limits); a refusal
// shows a box, stores nothing and leaves the dialog open.  Cancel stores
// nothing.
void Phase_Symmetry_Dialog(int n, int jbt);

}  // namespace quillbox
