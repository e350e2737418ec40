// The fit-parameter dialog of constant-wavelength peak fits (dialog 170):
// the job's start values shown in grids, edited, and on OK taken back into
// the job and the least-squares parameter vector.
#pragma once

namespace curvidex {

// status 0 after OK with the values taken over, -1 when refused (no
// background line, no peak), cancelled, or after an error in the
// wavelength, profile or asymmetry fields.
void CWL_Fit_Parameters_Dialog(int& status);

}  // namespace curvidex
