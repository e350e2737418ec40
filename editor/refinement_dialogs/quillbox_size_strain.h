// The size and strain dialog of a phase in a pattern (198): the
// microstructure formulation Str, the strain model (axial vector,
// additional parameters, the quartic form of a Laue class) and the size
// model (platelet vector, selective broadening rules, the spherical
// harmonics of a Laue class), with the Lorentzian strain mixing and the
// generalised size parameters.  OK reads every page first and stores them
// together; a cell without a number stores nothing and the dialog stays
// open.
#pragma once

#include <string>
#include <vector>

namespace quillbox {

// A Laue class of the coefficient grids: the combo box's text, the code
// stored in Strain-Model (Size-Model), the number of coefficients and their
// headers.
struct Laue_Class_Type {
  std::string Text;
  int Code = 0, Count = 0;
  std::vector<std::string> Headers;
};

// The classes of combo boxes 1392 (quartic strain forms, coefficient i at
// slot 17 + i) and 1393 (size harmonics, coefficient i at slot 50 + i), in
// option order; the blank last option is not listed.
const std::vector<Laue_Class_Type>& Strain_Laue_Classes();
const std::vector<Laue_Class_Type>& Size_Laue_Classes();
// The option (1-based) of a code, the first of the options sharing it; 0 none.
int Laue_Class_Option(const std::vector<Laue_Class_Type>& classes, int code);

// Sets the page's coefficient grid (1402 on page 269, 1391 on page 280) for
// the class of code and selects its option; a code of no class changes
// nothing.  The page is the current dialog.
void Set_Strain_Columns(int code);
void Set_Size_Columns(int code);

void Size_Strain_Dialog(int phase, int pattern);

}  // namespace quillbox
