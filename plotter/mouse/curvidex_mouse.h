// The mouse on the main plot of curvidex-2006: the pointer read-out, the
// zoom box, the right button back to the whole data, the click, the
// spectral-line marks, and the drag of the plot.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "korv_gui_records.h"

namespace curvidex {

// Tools > Spectral Lines: on, and the switches of K-alpha1, K-alpha2, K-beta, L-alpha1 (W).
struct Spectral_Lines_Type {
  bool spectral_lines_on = false;
  std::array<int, 4> spectral_line{};  // 1 shown
};
extern Spectral_Lines_Type Spectral_Lines;

struct Mouse_State_Type {
  int drag_state = 0;  // 1 while the left button is held
  float start_gx = 0, start_gy = 0, corner_gx = 0, corner_gy = 0;
  bool pointer_inside = false;
  std::string readout_x, readout_y, readout_n, pointed_text;  // texts of the last read-out
  int pointed_pattern = 0;
  int contour_state = 0;  // 1 while the left button is held over a contour map
  float contour_start_gx = 0, contour_start_gy = 0, contour_corner_gx = 0, contour_corner_gy = 0;
  bool pan_active = false;  // dragging the plot
  float pan_x = 0, pan_y = 0;
  bool turn_active = false;  // turning a 3-D view
  float turn_gx = 0, turn_gy = 0;
};
extern Mouse_State_Type Mouse_State;

// 2 asin(sin(x/2) lambda_line / lambda_ref), degrees; |argument| > 1 gives +-90.
float Spectral_Line_Position(float x, float lambda_ref, float lambda_line);

// The profile (1-based) under a pointer at (x, y) among those whose range
// holds x: the nearest in y at the point locate_r gives, the lower number on
// ties; k is left alone when no profile holds x.
void Search_Pointed_Pattern(float x, float y, int& k);

// The last point of x (1-based, n points) strictly below v; 1 at or before
// the first, n at or beyond the last.
int Locate_Point(const float* x, int n, float v);

// A real written by a Fortran edit descriptor "(fW.D)" (or "fW.D"):
// right-justified in W characters, W asterisks when it does not fit; any
// other descriptor writes the shortest form of the value.
std::string IRealToString(float value, std::string_view format);

// What File > Reset ends besides the store: the insert/delete choices of
// the editions, the hints under the pointer, a gesture under way, and the
// clipboard dialog (unloaded).
void Reset_Mouse_State();

// The main window as target, its whole area in window units.
void Main_Window_Units();

// Graphics position of the main window to the units of the last plot.
float Plot_X_Of(float gx);
float Plot_Y_Of(float gy);

// The general handler (modes single, multi, multi_log with MoveMode 0, and
// calculation); m is a mouse message of the main window.
void MouseMovement_graph2d(const korv::gui::Message& m);
// MoveMode 1: the plot follows the pointer while the left button is held;
// the right button ends the drag mode.
void MouseMovement_DragPlot(const korv::gui::Message& m);
// Modes graph3d and graph3dsurf: a move with a button held turns the view by
// one degree each way (rotation -180..180, elevation 0..45).
void MouseMovement_graph3d(const korv::gui::Message& m);
// Contour modes: the read-out of x and pattern, a box that zooms onto its x
// range and patterns, the right button back to every pattern and point.
void MouseMovement_graph2dcontour(const korv::gui::Message& m);

}  // namespace curvidex
