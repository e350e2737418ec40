// The phases dialog (101): one phase at a time, its name, calculation kind
// (Jbt) and weight-percentage coefficient (ATZ), Add and Delete, and the
// symmetry and pattern-contribution dialogs of the shown phase.
#pragma once

#include <functional>

namespace quillbox {

// The dialogs the phases dialog opens for its shown phase: 1232 symmetry
// (given the kind selected in the list at that moment) and 1283
// contribution to patterns.  An empty slot's button shows a box.
struct Phase_Dialogs_Type {
  std::function<void(int phase, int jbt)> Symmetry;
  std::function<void(int phase)> Contribution;
};
extern Phase_Dialogs_Type Phase_Dialogs;

// Jbt of list 1270's entry (1 .. 13) and the entry of a Jbt (0: none, so
// the list keeps its selection).
int Phase_Kind_Jbt(int entry, int jbt_before);
int Phase_Kind_Entry(int jbt);

// Phase k of the job a fresh phase: no atoms, blank name, kind 0, ATZ 0,
// and the patterns' records of phase k fresh (not contributing).
void Fresh_Phase_Slot(int k);

// Dialog 101.  Name, kind, coefficient and its mode (automatic or given)
// are kept per phase while the user moves between phases and stored on OK
// (those changed only); Cancel stores none.  Add and Delete change the
// model at once; Add is off at 16 phases.
void Phases_Dialog();

}  // namespace quillbox
