// The "Profile PRF" page of curvidex-2006's preferences dialog (page 117):
// the calculated and difference curves, the reflection ticks with the live
// search under the pointer, the excluded regions and the negative values.
#pragma once

namespace curvidex {

inline constexpr int Page_PRF = 117;

// Fills the page from the record and the working copy.
void PutFieldSubD_Pref_PRF();
// The samples of the calculated, difference, reflection and excluded-region colours.
void Paint_Samples_PRF();
// A field of the page changed: the lists and the live box into the working
// copy, the enabled state of the excluded-region colour button, and with
// "Match color with foreground" ticked that colour from the foreground.
void PRF_Field_Changed();
// A colour button of the page; false for any other button.
bool PRF_Push_Button(int button);
// The page's share of Apply.
void GetFieldSubD_Pref_PRF();

}  // namespace curvidex
