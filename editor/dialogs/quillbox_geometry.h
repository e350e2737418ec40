// The diffraction geometry and instrument resolution dialog (302, pages 121
// and 301) of one pattern: geometry and Lorentz-polarisation (Ilo), the
// resolution function and its file, and the intensity corrections.
#pragma once

#include "quillbox_resolution.h"

namespace quillbox {

// Codes of the dialog's lists and radio groups by entry (1-based), and the
// entries of the codes (0: none).
int Geometry_Ilo(int entry);
int Geometry_Entry(int ilo);
int Resolution_Res(int entry);
int Resolution_Entry(int res);

// Dialog 302 for pattern p.  OK checks the changed fields and stores them;
// for a job begun in the editor a chosen resolution file is read at once
// and, when it reads, the widths it supplies are cleared in every phase of
// the pattern.  A missing or unreadable file refuses the OK with a box and
// stores nothing.  Cancel stores nothing.
void Pattern_Geometry_Dialog(int p);

}  // namespace quillbox
