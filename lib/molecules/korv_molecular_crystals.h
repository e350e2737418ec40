// korv_molecular_crystals: molecules and molecular crystals.  The records and
// the error pair are in korv_molecular_crystals_records.h; the topic headers
// below hold the conversions, connectivity, readers and reports.
//
// Module state: the error pair and working values, process-global and
// unguarded: call the module from one thread.
#pragma once

#include "korv_molecular_crystals_records.h"
#include "korv_molecular_crystals_frames.h"
#include "korv_molecular_crystals_conversions.h"
#include "korv_molecular_crystals_connectivity.h"
#include "korv_molecular_crystals_atom_lists.h"
#include "korv_molecular_crystals_readers.h"
#include "korv_molecular_crystals_reports.h"
