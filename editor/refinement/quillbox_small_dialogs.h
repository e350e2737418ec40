// Two small refinement dialogs of the refinement dialog's pages: the
// micro-absorption of a pattern (132) and the propagation vectors of a
// phase (170).  Each reads every cell on OK and stores at once, or shows
// why not and stores nothing.
#pragma once

namespace quillbox {

void Microabsorption_Dialog(int p);
void Kvectors_Dialog(int f);

}  // namespace quillbox
