// Clicks of the edition modes of curvidex-2006's "calculation" plot: the
// profile-fitting range and its peaks, the peak list, the background points.
#pragma once

namespace curvidex {

// The insert/delete choice of the Peak detection and Background menus.
struct Edition_Choices_Type {
  bool peak_insert = false, peak_delete = false, bgr_insert = false, bgr_delete = false;
};
extern Edition_Choices_Type Edition_Choices;

// Edition 1: the first click sets the lower end of the fitting range, the
// second its upper end (refused left of or on the lower one), later clicks
// inside the range delete the fitting peak within 0.1 % of the range or add
// one (its width measured unless tof; a failed measurement drops the click).
void Select_Fit_Peak(float x, float y, bool tof);

// Edition 2: insert a peak (its background from its neighbours; in an empty
// list from the background points' line, 0 without two of them), or delete
// the first within 1 % of the view's width.
void Edit_Peak_Point(float x, float y, bool insert, bool del);

// Edition 3: insert a background point, or delete the first within 1 % of
// both view ranges.
void Edit_Background_Point(float x, float y, bool insert, bool del);

// The line through the background points at x (flat beyond the ends); 0
// with fewer than two points.
float Background_Line_At(float x);

}  // namespace curvidex
