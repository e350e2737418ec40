// korv_geometry, settings.
#pragma once

#include "korv_geometry.h"
