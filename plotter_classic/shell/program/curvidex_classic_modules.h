// The routines of curvidex's other modules as the program installs them: the
// data readers and buffer files, the X,Y and INSTRM=0 exports, the plot files
// (.CGF, .TPL, .CVX) and the crystallographic tools, with the kit's dialogs
// for their questions.
#pragma once

#include "curvidex_classic_program.h"

namespace curvidex_classic {

// Every routine built so far in its slot, the plot's among them.
Command_Slots installed_routines();

}  // namespace curvidex_classic
