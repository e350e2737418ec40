// korv_bond_valence, species.
#pragma once

#include "korv_bond_valence.h"
