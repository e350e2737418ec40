// densiview: the view commands that change what is cut from the map, without
// their dialogs: the ranges of added layers, the contour levels and the
// plane through three points.
#pragma once

#include <string>
#include <string_view>

#include "densiview_map.h"

namespace densiview {

inline constexpr int Max_Levels = 20;

// View direction: c -> a -> b -> c, adding layers and the plane off, all
// values summed.
void Next_View_Direction(Map_View& view);

// One layer up (+1) or down (-1), within 1 .. n+1 of the depth axis; in
// plane mode the plane moves by 0.1 Å.  Adding layers ends.
void Step_Layer(const Map_Data& map, Map_View& view, int delta);

// New map limits (minimum, maximum per axis): steps |max - min|/n (1 when at
// most 1e-4), every layer back to 1, adding off, the extended grid rebuilt.
void Set_Map_Limits(Map_Data& map, Map_View& view, const korv::Mat<float, 2, 3>& limits);

// The pointer read-out at a point (u, v) in plot units: "X: .. Y: .. Z: ..
// Density: .." with the fractional position, or "" outside the section.
std::string Pointer_Text(const Map_Data& map, const Map_View& view, float u, float v);

// The status text of the view: the layer and its depth, the added layers,
// or the plane's equation A X + B Y + C Z + D = 0 (Cartesian, Å).
std::string View_Status_Text(const Map_Data& map, const Map_View& view);

// The adding dialog's From (a) and To (b), fractional depths, into the
// view's ranges (Add_Low, Add_High, N_Add_Ranges, Add_From, Add_To) and
// Adding_Layers on.  A range that crosses a cell face is split in two.
// Returns "" or the refusal ("Interval exceedes 2 units", "Upper conditions
// exceedes the unit"), after which Adding_Layers is off with one range.
std::string Set_Add_Ranges(Map_View& view, float a, float b);

// Level_Value(k) = lo + (hi - lo)·k/(n + 1), k = 1 .. n (n within 1 .. 20):
// equally spaced strictly between lo and hi.
korv::Vec<float, Max_Levels> Level_Values(float lo, float hi, int n);

// The level range of a drawing: the section's extremes while adding
// layers, else the user's range (Sigma_Range or Level_Range), else the
// extremes of Rho (3.4028235e38 and -3.4028235e38 for an empty grid).
korv::Vec<float, 2> Drawing_Level_Range(const Map_Data& map, const Map_View& view);

// Colour index of a depth z between lo (95) and hi (83); 95 when hi = lo.
int Depth_Colour(float z, float lo, float hi);

// The plane through three fractional points with a shown radius r (Å):
// Plane_Normal, Plane_Theta, Plane_Phi, Plane_U, Plane_V, Plane_Height,
// Plane_Points and Plane_Mode on.  Returns "" or the refusal ("For these
// points you don't need define a plane" for a plane normal to c, "The points
// aren't defining a plane"); a refused plane leaves the view as it was.
std::string Define_Plane_Points(const Map_Data& map, Map_View& view, korv::Vec3f p1, korv::Vec3f p2,
                                korv::Vec3f p3, float r);

// A point typed into the plane dialog: the numbers GETNUM reads from the
// field's first 80 characters.  Exactly three set p (fractional x, y, z);
// any other count leaves it as it was and returns false.
bool Read_Plane_Point(std::string_view field, korv::Vec3f& p);

}  // namespace densiview
