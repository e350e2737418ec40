// The refinement dialog (104): the run's cycles, convergence criterion,
// relaxation factors and reflection ordering, a page per pattern (weighting,
// point reduction, its background, instrument and micro-absorption
// dialogs) and a page per phase (its atoms and the dialogs of the phase in
// a chosen pattern).  Its own fields are stored on OK (checked first,
// nothing stored when one holds no number); the dialogs it opens store on
// their own OK.
#pragma once

#include <functional>

namespace quillbox {

// Dialogs of the pages that live in later folders, installed by the
// program; an empty slot leaves its button disabled.
struct Refinement_Page_Dialogs_Type {
  std::function<void(int pattern)> Instrument;
  std::function<void(int phase, int pattern)> Further;  // phases of |Jbt| 4
  std::function<void(int phase, int pattern)> HKL_Shifts;
  std::function<void(int phase, int pattern)> Intensities;  // phases of |Irf| 4 in the pattern
  std::function<void(int phase, int pattern)> Profile, Size_Strain;
};
extern Refinement_Page_Dialogs_Type Refinement_Page_Dialogs;

void Refinement_Dialog();

// The page of pattern p (phase f) on top, its fields and buttons set from
// the model; dialog 104 selected again.
void Refresh_Pattern_Tab(int p);
void Refresh_Phase_Tab(int f);

// Page dialogs of the two tabs, by pattern 1..7 and phase 1..16.
int Pattern_Page(int p);
int Phase_Page(int f);

// The refinement dialog's routines installed in the main window's button
// table (Refinement 1030).
void Install_Refinement_Dialogs();

}  // namespace quillbox
