// The general information dialog (103: title, kind of job, optimisation
// switch) and the simulated-annealing options dialog (146) it opens.
#pragma once

namespace quillbox {

// Dialog 103 on the job's head.  OK stores the fields the user changed
// (a field left as shown stores nothing: a title longer than the field's
// first 80 characters, or Cry 2, stays as it was); Cancel stores nothing.
void General_Dialog();

// Dialog 146 on the annealing block; its OK stores at once.  A field that
// is not a number refuses the OK with a box and the dialog stays open.
void Simulated_Annealing_Dialog();

}  // namespace quillbox
