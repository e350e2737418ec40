// korv_geometry, rotations.
#pragma once

#include "korv_geometry.h"
