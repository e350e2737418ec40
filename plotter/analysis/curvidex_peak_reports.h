// The reports of the two peak fits: the listing <stem>_pf.out, the
// information box and standard-output lines, and the final parameters with
// their standard deviations in the scrolling text window.
#pragma once

#include <string>
#include <string_view>

namespace curvidex {

// Listing head of the constant-wavelength fit up to the number of cycles,
// then the rest (wavelengths, globals, background, peaks, free count).
void CW_Listing_Head(int lun, std::string_view pattern_title, int peaks);
void CW_Listing_Parameters(int lun, int peaks);
// Listing head of the time-of-flight fit, whole.
void TOF_Listing_Head(int lun, std::string_view pattern_title, int peaks);

// The final lines of both engines: the box, standard output, " => Final
// Chi2:" in the listing.  tof selects the box layout of the TOF engine.
void Fit_Final_Messages(int lun, float chi2, const std::string& info, bool tof, bool show_box);

// The scrolling-window reports (sets the job's fit_done).
void CW_Final_Report();
void TOF_Final_Report();

// The value(sigma) text of setnum_std, trimmed.
std::string Value_Sigma_Text(float value, float sigma);

}  // namespace curvidex
