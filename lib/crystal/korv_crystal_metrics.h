// korv_crystal_metrics: crystal cells, their metric tensors and the
// displacement-parameter conversions that depend on them.
//
// Callers include this header.  The records and the module state (the error
// pair) are in korv_crystal_metrics_records.h; the routines in the topic
// headers below.
#pragma once

#include "korv_crystal_metrics_records.h"
#include "korv_crystal_metrics_cell.h"
#include "korv_crystal_metrics_adp.h"
#include "korv_crystal_metrics_transform.h"
#include "korv_crystal_metrics_niggli.h"
#include "korv_crystal_metrics_lattice.h"
