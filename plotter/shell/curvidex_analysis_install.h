// The analysis routines of curvidex-2006 installed in the dispatcher's
// slots: peak and background detection on the plotted range, shift,
// normalisation and the difference of profiles.
#pragma once

namespace curvidex {

void Install_Analysis_Routines();

// After a peak fit: profile 1 drawn as a refinement profile, observed,
// calculated and difference curves with a tick per fitted peak.
void Show_Fit_Result();

}  // namespace curvidex
