// Redraw of the main window of curvidex-2006: Plot_ReMake after the set of
// loaded profiles changed (limits, tick rows, x-space items, the mode),
// Plot_Current_Mode after any other change; the title screen and the marks
// of the edition modes drawn over the saved image.
#pragma once

namespace curvidex {

void Plot_ReMake();
void Plot_Current_Mode();
// The data and view x limits as Plot_ReMake computes them.
void Compute_X_Limits();
// The view's y limits from the points inside its x window.
void Focus_Y_Range();

void Plot_Title_Screen();
// The marks of the profile fitting over the view xmin..xmax by ymin..ymax:
// the lower end of the range, then (once the upper end is set) the
// background points and their line, and each marked fitting peak with its
// drop to the range's background line and its full width at half maximum.
void Plot_Fitting_Marks(float xmin, float xmax, float ymin, float ymax);
// Puts the saved image back on the main window and draws the edition marks.
void Redraw_Plot_Marks();
// The saved pictures back on the screen (the quick view's too, when it is
// open), without the marks of the edition modes.
void Redraw_Plot_Picture();

}  // namespace curvidex
