// korv_crystal_metrics: crystal cells, their metric tensors and the
// displacement-parameter conversions that depend on them.
//
// Module state: the error pair.  The routines are declared in the topic
// headers included at the end.  The state is process-global and unguarded:
// call the module from one thread.
#pragma once

#include <string>
#include <string_view>

namespace korv {

// Error pair of the module (message of 150 characters, blank-padded).
extern bool Crys_Error_Flag;
extern std::string Crys_Error_Message;
void init_err_crys();

// Sets the module's error pair.
void set_crys_error(std::string_view text);

}  // namespace korv

// Topic headers of the module.
#include "korv_crystal_metrics_cell.h"
#include "korv_crystal_metrics_adp.h"
#include "korv_crystal_metrics_transform.h"
#include "korv_crystal_metrics_niggli.h"
#include "korv_crystal_metrics_lattice.h"
