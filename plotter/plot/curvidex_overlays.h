// Marks drawn straight into the main window over the 2-D plot: the
// refinement reflections and generated positions found under the pointer,
// the grey box of their labels; and the points of a pattern inside one
// excluded region.  The marks are not kept: putting the saved plot image
// back (Redraw_Plot_Marks) removes them.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "curvidex_profile_store.h"

namespace curvidex {

// The ticks of the listed reflections (numbers into the refinement
// profile's list) in red, thickness 3, over their tick rows.  Nothing for
// n <= 0; numbers outside the list and phases outside the tick rows skipped.
void Mark_PRF_Reflections(int n, std::span<const int> list);
// The lines of the listed generated positions (1-based) in magenta,
// thickness 3, from the foot of the view up to their tops.  Nothing for n <= 0.
void Mark_Generated_Reflections(int n, std::span<const int> list);

// The window-unit corners of the label box of n labels of width characters
// for a pointer at (x0, y0) in window units: 10 units a character, 20 a
// row; past the right edge half a window to the left, past the top half a
// window lower.
struct Label_Box_Type {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
Label_Box_Type Label_Box_At(float x0, float y0, int n, int width);
// The labels in a raised light-grey box next to the pointer (px, py, in
// the plot units of the last plot), label 1 on the bottom row.  Nothing for n < 1.
void Draw_Label_Box(float px, float py, int n, int width, std::span<const std::string> labels);

// Points of excluded region k of the pattern, for the visible range
// xlo..xhi: when two or more lie inside, status 0 and excluded_x and
// excluded_y hold their x and observed y; otherwise nothing changes.
extern std::vector<float> excluded_x, excluded_y;
void Excluded_Region_Points(const Diffraction_Pattern& pattern, const Profile_Info_Type& info, int k, float xlo,
                            float xhi, int& status);

}  // namespace curvidex
