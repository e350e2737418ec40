// The 3-D view: the reciprocal points as discs seen along z of a display
// frame the user turns, with the reciprocal axes of the first cell, drawn
// into a bitmap and put into the window.  Parallel projection; the points
// are drawn farthest first.
#pragma once

#include "korv_arrays.h"

namespace recipscope {

struct Space_View_Type {
  korv::Mat3f view_rotation{};  // display relative to the set-up frame
  korv::Mat3f axes_rotation{};
  korv::Vec<float, 2> view_shift{};
  float Zoom_Factor = 1.0f;  // of the view only: the points are never scaled
  int view_bitmap = 0, view_bitmap_width = 0, view_bitmap_height = 0;
  korv::Vec<korv::Vec3i, 3> axis_colours{};  // per cell: the colours of a*, b*, c*
  korv::Vec<bool, 3> cell_shown{};            // the net of cell m is drawn
  korv::Vec<bool, 3> cell_moved{{true, true, true}};  // cell m follows the mouse
  // Per cell and axis the smallest and largest repetition of its net.
  korv::Vec<korv::Mat<int, 2, 3>, 3> cell_ranges{};
};

extern Space_View_Type Space_View;

// Identity rotations, no shift or zoom, the start colours.
void Reset_Space_View();
// Identity rotations, no shift or zoom; the cell ranges and colours kept.
void Reset_Space_Turn();

// Draws into Space_View.view_bitmap (made or remade at W x H) and, when window
// is 0 or more, puts it into that window.
void Draw_Space_View(int W, int H, int window);

// The three axes of cell m from the origin, one step each.
void Draw_Cell_Axes(int m);
// The net of cell m over its repetition ranges.
void Draw_Cell_Net(int m);

// Turns the points and the axes of every cell by the rotation R (about the
// display's origin), as a mouse drag does.
void Turn_Space_View(const korv::Mat3f& R);
// The same for a part of the picture: the points, the lattice-fixed axes
// (Cell_Axes) and the drawn axes (Saved_Cell_Axes) of the moved cells.
void Turn_Space_Parts(const korv::Mat3f& R, bool points, bool fixed_axes, bool drawn_axes);

// view_rotation and axes_rotation from the axes of cell 1.
void Set_View_Rotation();
void Set_Axes_Rotation();

}  // namespace recipscope
