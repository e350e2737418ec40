// korv_bond_valence, sums.
#pragma once

#include "korv_bond_valence.h"
