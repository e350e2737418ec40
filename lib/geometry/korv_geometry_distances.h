// korv_geometry, distances.
#pragma once

#include "korv_geometry.h"
