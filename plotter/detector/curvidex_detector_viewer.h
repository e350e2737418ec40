// The window of curvidex-2006's 2-D detector viewer ("Graphics in 2D"): its
// own message loop beside the numor panel (dialog 165), the panel's buttons
// and fields, the toolbar 30107, the pointer read-out and zoom, and the
// drawing of frames, reciprocal maps, the omega scan and the cross section.
#pragma once

#include <functional>

#include "curvidex_detector_state.h"
#include "korv_gui.h"

namespace curvidex {

inline constexpr int Detector_Panel = 165;
inline constexpr int Detector_Progress = 166;
inline constexpr int Detector_UB_Dialog = 181;
inline constexpr int Detector_Toolbar = 30107;

// What the viewer asks of the program around it: its main plot back after
// the viewer closed, and the 2-D contour preferences dialog.
struct Detector_Viewer_Link {
  std::function<void()> main_plot_back;
  std::function<void()> preferences;
};
extern Detector_Viewer_Link Detector_Link;

// Runs the viewer from its opening to the close of its window.
void Detector_2D_Viewer();
// Its three steps: the window and panel opened (the window's id, -1 when
// none opened), one message served (false for the close of the viewer),
// and the closing that gives the main window back.
int Open_Detector_Viewer();
bool Detector_Viewer_Message(const korv::gui::Message& m);
void Close_Detector_Viewer();

// The handlers of the viewer's loop, on Detector_Viewer.
void Viewer_Expose();
void Viewer_Resize();
void Numor_Panel_Command(const korv::gui::Message& m);
void Viewer_Panel_Changed(const korv::gui::Message& m);
void Viewer_Toolbar_Command(const korv::gui::Message& m);
void Pointer_Event(const korv::gui::Message& m);
void Set_Numor_Navigation_State(bool enabled);

// Redraws the graphics pane and the open extra window.
void Redraw_Viewer();
// The map of the current frame or plane, over View_Range.
void Draw_Contour_Map();
void Draw_Frame_Image(float x1, float x2, float y1, float y2);
// The omega scan or the cross section into the selected window.
void Draw_Section_Plot();
// The zoomed region of the map as a shaded surface in the 3-D window.
void Draw_Surface_View();
// The kit's 3-D model of the zoomed region in the 3-D window: a vertex per
// map point, a quadrilateral per cell, material 1 blue; false with "You
// need to increase the zone to PLOT" for fewer than 4 columns or rows.
bool Build_Frame_Surface();
// The mouse in the 3-D window: drag to turn, wheel to move the eye.
void Surface_Pointer(const korv::gui::Message& m);

// Whether (x, y) in plot units lies inside Image_Range (bounds included).
bool Point_In_Image(float x, float y);

}  // namespace curvidex
