// The fit-parameter dialogs of constant-wavelength (dialog 170) and
// time-of-flight (dialog 178) peak fits: the job's start values shown in
// grids, edited, and on OK taken back into the job and the least-squares
// parameter vector.
#pragma once

namespace curvidex {

// status 0 after OK with the values taken over, -1 when refused (no
// background line, no peak), cancelled, or after an error in the
// wavelength, profile or asymmetry fields.
void CWL_Fit_Parameters_Dialog(int& status);

// status 0 after OK, -1 when refused or cancelled; undefined global values
// keep the dialog open after their message.  After a detection the start
// values are derived once (d-to-TOF 5000, sig-1 from the widths).
void TOF_Fit_Parameters_Dialog(int& status);

}  // namespace curvidex
