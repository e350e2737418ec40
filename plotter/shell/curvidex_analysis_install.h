// The analysis routines of curvidex-2006 installed in the dispatcher's
// slots: peak and background detection on the plotted range, shift,
// normalisation and the difference of profiles.
#pragma once

namespace curvidex {

void Install_Analysis_Routines();

}  // namespace curvidex
