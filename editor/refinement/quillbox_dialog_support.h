// Small pieces the refinement dialogs share: loading a resource dialog under
// a caption of its own, row headings, and a message loop's tests.
#pragma once

#include <string>

#include "korv_gui.h"

namespace quillbox {

// Loads resource dialog id with caption (blank: the resource's).
bool Load_Dialog_Captioned(int id, const std::string& caption);

// The title fields of the parameter dialogs, ten characters each: "Phase",
// a blank and the number in two; "Pattern", a blank and the number in one
// ("*" when it has more digits).
std::string Phase_Title_Field(int phase);
std::string Pattern_Title_Field(int pattern);

// "Atom #" and the number right-adjusted in three characters.
std::string Row_Heading(const std::string& head, int n);

// Grid rows := n, labelled with Row_Heading of head and the row number.
void Label_Grid_Rows(int grid, int n, const std::string& head = "Atom #");

// A field-changed message of the dialog that leaves or enters control.
bool Touches(const korv::gui::Message& m, int dialog, int control);
// A change made in the control itself (the focus left and entered there),
// not the focus moving into or out of it.
bool Changed_In_Place(const korv::gui::Message& m, int dialog, int control);
// Whether the control of the loaded dialog takes input (false when none).
bool Field_Enabled(int dialog, int control);

// The text of a grid cell, trimmed of trailing blanks.
std::string Cell_Text(int grid, int column, int row);

}  // namespace quillbox
