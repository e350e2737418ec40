// Variances of a measured pattern corrected from a table of the scattering
// variable (the weighting option Iwg = 3).  The table comes from the data
// file's companion "<data file>.wgt", else "corr_var.wgt":
//   line 1   a header
//   line 2   kind of abscissa (0 2theta, 1 time of flight, 2 s = 1/d,
//            3 Q = 2 pi/d), multiplier fact
//   then     one point a line: abscissa, value
// The correction corr of a point is interpolated linearly between the
// squares of the values; the point's variance becomes Var/(1 + |corr|/3e7),
// which is always positive.  The check files "test_var2.xy" (Var - fact
// corr, x, Var/(fact corr) of the corrected points) and "test_var.xy" (x, old
// Var, corr, new Var of every point) are written beside.  Every problem is
// a warning in the listing that leaves the variances as they were.
#pragma once

#include <string>

#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine {

// Directory (with its separator) of the two check files; empty: the
// working directory.
extern std::string Variance_Check_Directory;

// Corrects VAR(1..n, p) from the pattern's variance-correction table.
void Apply_Variance_Correction(int p, int n, Job_Model_Type& job = Job, Run_Arrays_Type& ra = Run_Arrays);

}  // namespace refine
