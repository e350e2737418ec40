// Box limits of refined parameters: one shift applied to one refinable value,
// clamped to the violated bound on the first value of the parameter visited
// in a cycle, and the report of the parameters clamped in the cycle.
#pragma once

#include "korv_arrays.h"

namespace refine {

// Out-of-limits events of the current cycle: -i clamped to the lower limit
// of parameter i, +i to its upper limit.  Sized from the run.
extern korv::Array1<int> LIMOUT;

// value += shift for a parameter without limits (NUMPAR(ipar) = 0).  With
// limits, the first value of ipar met in the cycle (IANA(ipar) = 0) is tested
// against VLIM1/VLIM2 (strictly: a bound is inside) and clamped to the bound
// crossed, the event recorded; SHF(ipar) keeps the parameter's shift, i.e.
// the shift of that value divided by its multiplier, and every further value
// of ipar in the cycle moves by its own multiplier times SHF(ipar).  A value
// with multiplier 0 does not move and settles nothing.  Works on
// Run_Arrays.Param.
void Apply_Shift_In_Limits(float& value, float shift, float multiplier, int ipar, int& nout);

// The report of the cycle's events to the listing and, when to_summary, to
// the summary: " => WARNING!! the following parameters have gone out of
// limits!" and one "  -> Parameter no.: " line per event.
void Report_Out_Of_Limits(bool to_summary, int nout, int listing_unit = 7, int summary_unit = 8);

}  // namespace refine
