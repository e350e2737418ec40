// korv_bond_valence, maps.
#pragma once

#include "korv_bond_valence.h"
