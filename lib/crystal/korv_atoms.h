// korv_atoms: atom and magnetic-atom records and lists, their expansion over
// a space group, site-symmetry constraints of second-rank tensors, the binary
// atom-list block of the map files and the atom-list reports.
//
// Callers include this header.  The records and the module state (the error
// pair) are in korv_atoms_records.h, with the routines that build and copy
// the records; the other routines in the topic headers below.
#pragma once

#include "korv_atoms_records.h"
#include "korv_atoms_expansion.h"
#include "korv_atoms_constraints.h"
#include "korv_atoms_binary.h"
#include "korv_atoms_reports.h"
