// The hkl-dependent peak shifts of a phase in a pattern (199): the three
// global shifts and one shift model: an axis, integer rules on h, k, l, or
// the second- and fourth-order coefficients of a Laue class.  OK reads
// every cell of the model chosen first and stores them together.
#pragma once

#include <string>
#include <vector>

namespace quillbox {

void HKL_Shifts_Dialog(int phase, int pattern);

// The coefficients of the general shift formulation of a Laue class (ModS
// 101 .. 114, -102): their headings and phase-parameter positions, in the
// order of the control file; empty for any other code.
struct Shift_Coefficient {
  std::string Heading;
  int Slot = 0;  // position among the phase's parameters in the pattern
};
std::vector<Shift_Coefficient> Shift_Class_Coefficients(int mods);

// ModS of the Laue-class list's entry (1 .. 15), and back (0: none).
int Shift_Class_Code(int entry);
int Shift_Class_Entry(int mods);

// Sizes and heads grid 1412 of the current page for a class.
void Set_Shift_Columns(int mods);

}  // namespace quillbox
