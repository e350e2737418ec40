// korv_bond_valence: chemical species of a structure, their bond-valence and
// bond-valence-energy parameters, bond-valence sums and distortion reports,
// the cost functions of the structure optimizer, and the energy-landscape and
// valence-sum maps.  The compiled-in tables are in korv_bond_valence_tables.h.
//
// Callers include this header.  The records and the module state (the error
// pair, the species parameter tables) are in korv_bond_valence_records.h; the
// routines in the topic headers below.
#pragma once

#include "korv_bond_valence_records.h"
#include "korv_bond_valence_parameters.h"
#include "korv_bond_valence_sums.h"
#include "korv_bond_valence_maps.h"
