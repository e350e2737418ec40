// Gestures on the 2-D plot of curvidex-2006 that change the loaded
// profiles: a vertical band that becomes an excluded region (MoveMode 2), an
// arrow that offsets the selected profiles (MoveMode 3), and the two
// scalings (MoveMode 4 for y, 5 for x), each a pick of the fixed reference
// and then a drag from a present value to its new one.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "korv_gui_records.h"

namespace curvidex {

struct Gesture_State_Type {
  int band_state = 0;  // 1 while the left button is held over the band
  float band_start_gx = 0, band_end_gx = 0;  // its two vertical edges (graphics units)
  int offset_state = 0;
  bool offset_inside = false;
  float arrow_start_gx = 0, arrow_start_gy = 0, arrow_end_gx = 0, arrow_end_gy = 0;
  bool scale_x_pivot_set = false, scale_y_pivot_set = false;
  int scale_x_state = 0, scale_y_state = 0;
  bool scale_x_inside = false, scale_y_inside = false;
  bool scale_x_positive = false, scale_y_positive = false;
  float scale_x_pivot = 0, scale_y_pivot = 0;  // the picked reference, plot units
  // The scaling arrow: start, end and the end last drawn (graphics units).
  float scale_start_gx = 0, scale_start_gy = 0, scale_end_gx = 0, scale_end_gy = 0;
  float scale_last_gx = 0, scale_last_gy = 0;
};
extern Gesture_State_Type Gesture_State;

// The selected profiles moved by (dx, dy): points, stored limits, excluded regions (x only).
void Offset_Profiles(std::span<const int> selection, float dx, float dy);

// The map about the fixed reference R that takes P to N: v' = v f + s with
// f = (N - R) / (P - R), s = R (P - N) / (P - R).  x: the points, the
// stored x limits and the excluded regions; y: the points, the stored y
// limits and the variances (by f squared).  Refused, nothing changed, with
// the reason in message, when P = R or the map is not finite, and for x
// when f <= 0 (the abscissas would no longer rise).
bool Scale_Profiles_X(std::span<const int> selection, float R, float P, float N, std::string& message);
bool Scale_Profiles_Y(std::span<const int> selection, float R, float P, float N, std::string& message);

// The left edge or right edge of an excluded-region band for a pointer at
// gx: the graphics x of plot x 0 left of 0, the frame's edges outside the
// drawn limits, else gx itself; always within the frame.
float Band_Edge(float gx);

// MoveMode 2: a band dragged with the left button becomes an excluded region
// from its lower to its upper x, of the one loaded profile directly (at most
// 100 regions) or of the profiles chosen in the region dialog when several
// are loaded; the right button leaves the mode.  Command 40110 is enabled
// again when the gesture ends.
void MouseMovement_SelExclReg(const korv::gui::Message& m);

// The mouse in the three modes; the selection of the last Offset/Align or
// Scaling dialog (Profile_Selection), one entry per loaded profile, 1 selected.
void MouseMovement_OffsetAlign(const korv::gui::Message& m, std::span<const int> selection);
void MouseMovement_ScalingX(const korv::gui::Message& m, std::span<const int> selection);
void MouseMovement_ScalingY(const korv::gui::Message& m, std::span<const int> selection);

}  // namespace curvidex
