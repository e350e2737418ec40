// The job dialogs of this folder put into the main window's slots.
#pragma once

namespace quillbox {

// Job_Dialogs.Patterns := Patterns_Dialog, Job_Dialogs.Phases :=
// Phases_Dialog, Job_Dialogs.Output := Output_Dialog, and the patterns dialog's own dialogs built here.
void Install_Job_Dialogs();

}  // namespace quillbox
