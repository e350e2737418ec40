// korv_string_utilities: texts, file names, units, number and word readers,
// the free-format line reader, keyword readers, fractions and symbols.
//
// Callers include this header.  The module state (the error pair and the
// free-format reader's state) is in korv_string_utilities_records.h; the
// routines in the topic headers below.
#pragma once

#include "korv_string_utilities_records.h"
#include "korv_string_utilities_numbers.h"
#include "korv_string_utilities_keywords.h"
#include "korv_string_utilities_basics.h"
#include "korv_string_utilities_fractions.h"
#include "korv_string_utilities_findfmt.h"
