// The two-dimensional pattern plot of curvidex-2006: every loaded profile
// with its calculated and background curves, excluded regions, title, scales
// and labels, and for a refinement profile the calculated, difference and
// background curves with one row of reflection ticks per phase.  Drawn into
// an off-screen image, then copied to the main window.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "curvidex_preferences.h"
#include "korv_gui_draw.h"

namespace curvidex {

// Text sizes of the kit from sizes in thousandths: width size/1000, height 2 size/1000.
float Font_Width_From_Size(int size);
float Font_Height_From_Size(int size);

// The kit's marker of a curve style's marker type (2-8; others a dot), its
// line style (-1 none, 0 solid, 1 dotted, 2 dashed, 3 dash-dot, 4 dash-dot-dot), and
// a text style's font, style bits and colour made current.
korv::gui::MarkerShape Marker_Of_Type(int type);
korv::gui::LineStyle Line_Of_Style(int style);
void Text_Font(const Text_Style_Type& t);

// Text at (x, y) in window units at the size width by height, justified
// there, written smaller where it would not lie inside lo..hi along x and
// moved within it, so that nothing of it is cut at the window's edge.
void Fitted_Text(float x, float y, std::string_view text, korv::gui::TextJustify justify, float width, float height,
                 float lo, float hi);
// A scale number with the decimals of its ticks (no "-0").
std::string Number_Text(double v, int decimals);

// The y title along the frame's left side from y1 to y2 (current units,
// units_width by units_height across and up), placed and turned by the
// y-label position's code (1 draws none).
void Draw_Y_Title(float y1, float y2, const std::string& y_title, float units_width, float units_height);

// The title and the two axis titles about the frame x1..x2 by y1..y2 (window
// units), each in its preferences' colour, font, style and size and placed by
// its position code (1 draws none); the y title along the axis.
void Draw_Plot_Titles(float x1, float y1, float x2, float y2, const std::string& title, const std::string& x_title,
                      const std::string& y_title);

// n profiles over xmin..xmax by ymin..ymax (data units; with log, logarithmic limits).
void plot_graph2d(int n, float xmin, float xmax, float ymin, float ymax, bool log = false);

// The drawn ends of tick row (1-based) in plot units: the row's top and
// bottom above diff_base.
void Drawn_Tick_Row(int row, float& top, float& bottom);

// A new plot image of the main window's size as the target, in window
// units; false without a main window.
bool Begin_Plot_Image();
// The image put into the main window (not while a hardcopy page is drawn).
void Show_Plot_Image();

// The program name and version in the lower right corner of the current target.
void Plot_Corner_Label();

// The points of a curve reduced for a plot `columns` pixels wide over
// xmin..xmax: each run of consecutive points in one pixel column (the points
// left and right of the range form one column each) keeps its first, lowest,
// highest and last point, in their order.  A line through the kept points
// lights the same pixels as one through all of them.  The outputs only grow.
void Reduce_To_Columns(std::span<const float> x, std::span<const float> y, float xmin, float xmax, int columns,
                       std::vector<float>& out_x, std::vector<float>& out_y);

// First and last index (1-based) of the points of x inside [lower, upper]
// for the visible range xmin..xmax; false when the region shows no point.
bool Excluded_Region_Points(std::span<const float> x, float lower, float upper, float xmin, float xmax, int& first,
                            int& last);

}  // namespace curvidex
