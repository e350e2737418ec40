// korv_geometry, survey.
#pragma once

#include "korv_geometry.h"
