// korv_geometry, p1.
#pragma once

#include "korv_geometry.h"
