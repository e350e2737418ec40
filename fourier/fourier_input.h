// fourier: the Fourier control file (.inp).
//
// Directives, recognised by the first four letters of their first word in
// any case: titl, cell, f000, spgr, atom, four, tran, refl, grid, form, file,
// scan, list, end.  Lines are left-adjusted; empty lines and lines starting
// with "!" are comments; only the first 80 characters of a line count.
#pragma once

#include "fourier_job.h"

namespace fourier {

// Reads the control file open on Unit_Control from its start into the job.
// The first error writes " => Message Error: " and its text to the listing,
// sets job.error and ends the reading.  Afterwards every atom gets the
// multiplicity of its site and, when its occupancy is not above 1e-7, the
// site occupancy factor.
void Read_Fourier_Input(Fourier_Job& job = Job);

}  // namespace fourier
