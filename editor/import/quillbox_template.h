// The simple-calculation template (dialog 213, pages 252 and 259): a
// pattern-calculation job from the imported phase or from scratch, with
// the kind of radiation and, optionally, an instrument resolution file.
#pragma once

#include <string>

namespace quillbox {

// Dialog 213.  kind: "cif" or "shelx" after an import (the job shown is
// kept), "" from the menu (OK then starts a fresh job unless an import
// button was used).  Its import buttons replace the job at once.  OK checks
// the resolution file (named, present, readable) before anything is stored;
// a refusal shows a box and leaves the dialog open; Cancel stores nothing.
void Simple_Calculation_Dialog(const std::string& kind);

}  // namespace quillbox
