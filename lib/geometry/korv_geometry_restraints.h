// korv_geometry, restraints.
#pragma once

#include "korv_geometry.h"
