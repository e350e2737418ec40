// korv_geometry, listing.
#pragma once

#include "korv_geometry.h"
