// korv_geometry, orbits.
#pragma once

#include "korv_geometry.h"
