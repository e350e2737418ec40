// korv_magnetic_symmetry: magnetic (Shubnikov) space groups, their records,
// construction from the magnetic database and the module error state.
#pragma once

#include <string>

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

namespace korv {

// Error pair of the module: set on failure, cleared by init_err_magsymmetry.
extern bool MagSymmetry_Error_Flag;
extern std::string MagSymmetry_Error_Message;  // always 150 characters

}  // namespace korv
