// The incident spectrum of a pattern: a table of up to 150 points (linear
// between them) or a polynomial in lambda.
#pragma once

#include "refine_job_model.h"

namespace refine {

// The spectrum at lambda.  Table: linear between the bracketing points, the
// first interval below the table; at or past its last point the last value
// (a table of one point is that value, of none 0).  Polynomial: c1 + c2 l +
// ... (c1 alone for fewer than two coefficients).
float Pattern_Spectrum_Value(int p, float lambda, const Job_Model_Type& job = Job);

// (1/2) lambda^4 p9 (p9 the ninth pattern value) times the spectrum at x
// (table, else polynomial when that is in use, else 1).
float Pattern_Spectrum_Lambda4(int p, float lambda, float x, const Job_Model_Type& job = Job);

}  // namespace refine
