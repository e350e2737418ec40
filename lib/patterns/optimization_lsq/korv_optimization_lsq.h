// korv_optimization_lsq: least-squares fits (Levenberg-Marquardt drivers on
// MINPACK) with their records and module storage.
#pragma once

#include "korv_optimization_lsq_records.h"
#include "korv_optimization_lsq_levenberg.h"
#include "korv_optimization_lsq_marquardt.h"
#include "korv_optimization_lsq_reports.h"
