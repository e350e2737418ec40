// korv_magnetic_symmetry: magnetic (Shubnikov) space groups, their records,
// construction from the magnetic database and the module error state.
//
// Callers include this header.  The records and the module state (the error
// pair) are in korv_magnetic_symmetry_records.h; the routines in the topic
// headers below.
#pragma once

#include "korv_magnetic_symmetry_records.h"
#include "korv_magnetic_symmetry_database_group.h"
#include "korv_magnetic_symmetry_setting.h"
#include "korv_magnetic_symmetry_control.h"
#include "korv_magnetic_symmetry_orbits.h"
#include "korv_magnetic_symmetry_shubnikov.h"
#include "korv_magnetic_symmetry_model.h"
#include "korv_magnetic_symmetry_symbol.h"
#include "korv_magnetic_symmetry_klf.h"
#include "korv_magnetic_symmetry_formfactor.h"
#include "korv_magnetic_symmetry_reports.h"
#include "korv_magnetic_symmetry_listings.h"
#include "korv_magnetic_symmetry_group_report.h"
#include "korv_magnetic_symmetry_mcif.h"
#include "korv_magnetic_symmetry_mcif_writer.h"
