// korv_geometry, coordination.
#pragma once

#include "korv_geometry.h"
