// korv_maps_calculations: density grids (statistics, interpolation, peak
// search, sections, the extended grid and contour segments).
#pragma once

#include "korv_maps_calculations_records.h"
#include "korv_maps_calculations_grid.h"
#include "korv_maps_calculations_isosurface.h"
#include "korv_maps_calculations_peaks.h"
#include "korv_maps_calculations_sections.h"
