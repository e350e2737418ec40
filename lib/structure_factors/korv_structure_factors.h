// korv_structure_factors: structure factors for X-rays, neutrons and
// electrons.  The work tables of one reflection list (korv_structure_factors_
// tables.h), the calculation from them and from the species form factors
// (_calc.h), the species and their scattering record (_species.h) and the
// listings (_listings.h).
#pragma once

#include "korv_structure_factors_records.h"
#include "korv_structure_factors_calc.h"
#include "korv_structure_factors_listings.h"
#include "korv_structure_factors_scatterers.h"
#include "korv_structure_factors_tables.h"
