// korv_diffraction_patterns: the powder diffraction pattern record, its
// file readers and writers, merging, background, peak width and noisy-point
// utilities.
#pragma once

#include "korv_diffraction_patterns_records.h"
#include "korv_diffraction_patterns_readers.h"
#include "korv_diffraction_patterns_utilities.h"
#include "korv_diffraction_patterns_writers.h"
