// korv_refinement_codes: the keyword and refinement-code parser.  Reads fix,
// vary, equal, restraint (afix, dfix, tfix) and gfix/gvary lines, gives codes
// and multipliers to the parameters of atom lists, magnetic atoms and
// domains, molecules, molecular crystals and non-atomic parameter lists, keeps the refinable-parameter
// table an optimizer varies, writes refined values back and lists codes,
// constraints and restraints.
#pragma once

#include "korv_refinement_codes_atoms.h"
#include "korv_refinement_codes_magnetic.h"
#include "korv_refinement_codes_molcrys.h"
#include "korv_refinement_codes_molecules.h"
#include "korv_refinement_codes_nonatomic.h"
#include "korv_refinement_codes_positions.h"
#include "korv_refinement_codes_records.h"
#include "korv_refinement_codes_reports.h"
#include "korv_refinement_codes_restraints.h"
#include "korv_refinement_codes_table.h"
#include "korv_refinement_codes_values.h"
