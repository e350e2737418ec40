// korv_atoms: atom and magnetic-atom records and lists, their expansion over
// a space group, site-symmetry constraints of second-rank tensors, the binary
// atom-list block of the map files and the atom-list reports.
//
// Module state: the error pair below.  The routines that fill a caller's
// fixed-size storage (neighbour record, atom list) set it when the storage is
// too small; nothing else sets it.  The state is process-global and
// unguarded: call the module from one thread.
#pragma once

#include <string>
#include <string_view>

namespace korv {

// Error pair of the module (message of 150 characters, blank-padded).
extern bool Atoms_Error_Flag;
extern std::string Atoms_Error_Message;
void Init_Err_Atoms();

// Sets the module's error pair.
void set_atoms_error(std::string_view text);

}  // namespace korv

// Topic headers of the module.
#include "korv_atoms_records.h"
#include "korv_atoms_expansion.h"
#include "korv_atoms_constraints.h"
#include "korv_atoms_binary.h"
#include "korv_atoms_reports.h"
