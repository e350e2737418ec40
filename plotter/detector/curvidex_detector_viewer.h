// The window of curvidex-2006's 2-D detector viewer ("Graphics in 2D"): its
// own message loop beside the numor panel (dialog 165), the panel's buttons
// and fields, the toolbar 30107, the pointer read-out and zoom, and the
// drawing of frames, reciprocal maps, the omega scan and the cross section.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "curvidex_detector_state.h"
#include "korv_gui.h"
#include "korv_gui_present.h"

namespace curvidex {

inline constexpr int Detector_Panel = 165;
inline constexpr int Detector_Progress = 166;
inline constexpr int Detector_UB_Dialog = 181;
inline constexpr int Detector_Toolbar = 30107;

// What the viewer asks of the program around it: the recent-file items of
// its menu rewritten at the closing, and the 2-D contour preferences dialog.
struct Detector_Viewer_Link {
  std::function<void()> recent_files_menu;
  std::function<void()> preferences;
};
extern Detector_Viewer_Link Detector_Link;

// Runs the viewer from its opening to the close of its window.
void Detector_2D_Viewer();
// Its three steps: the window and panel opened (the window's id, -1 when
// none opened), one message served (false for the close of the viewer),
// and the closing that gives the main window back: mode "none" (no profile
// counted), its units and plot area as they were at the opening, and the
// title screen.
int Open_Detector_Viewer();
bool Detector_Viewer_Message(const korv::gui::Message& m);
void Close_Detector_Viewer();

// The handlers of the viewer's loop, on Detector_Viewer.
void Viewer_Expose();
void Viewer_Resize();
void Numor_Panel_Command(const korv::gui::Message& m);
void Viewer_Panel_Changed(const korv::gui::Message& m);
void Detector_Toolbar_Command(const korv::gui::Message& m);
void Pointer_Event(const korv::gui::Message& m);
void Set_Numor_Navigation_State(bool enabled);

// Redraws the graphics pane and the open extra window.
void Refresh_Detector_Views();
// The cross section or the omega scan computed and drawn into the selected
// window.
void Refresh_Cut_Plot();
// The toolbar's first check marks: contour plot, linear scale, rectangle.
void Reset_Detector_Toolbar();
// The display options of a new opening (map, no extra view, linear,
// rectangle, title screen), record 1 of the plot frames reset.
void Init_Detector_Graphics();
// The year list into the panel and every field but the instrument's, the
// directory range and "Preferences" disabled.
void Init_Numor_Panel();
// The map of the current frame or plane, over View_Range.
void Plot_Frame_Contour();
void Draw_Frame_Image(float x1, float x2, float y1, float y2);
// The omega scan or the cross section into the selected window.
void Draw_Section_Plot();
// The zoomed region of the map as a shaded surface in the 3-D window; the
// window then holds the viewer (Surface_View_Loop) until it is closed.  A
// zone too narrow leaves it open and empty, and returns at once.
void Plot_Zone_Surface_3D();
// The drawing alone: true when the surface was drawn.
bool Draw_Zone_Surface_3D();
// The 3-D window's own messages until a close request of any window, which
// closes it: the left drag turns, the wheel zooms, an expose or a resize
// redraws; every other message (the viewer's toolbar, panel and dialogs,
// the right button) is passed over.
void Surface_View_Loop();
// The kit's 3-D model of the zoomed region in the 3-D window: a vertex per
// map point, a quadrilateral per cell, material 1 blue; false with "You
// need to increase the zone to PLOT" for fewer than 4 columns or rows.
bool Build_Frame_Surface();
// The mouse in the 3-D window: drag to turn, wheel to move the eye.
void Surface_Pointer(const korv::gui::Message& m);

// The frame image's levels by the preferences' type of graph: 1 and 2 ten
// lines at the middles of equal steps (fine, thick), 3 twenty and 4
// sixty-four bands from zmin (granulated, smooth), all graded from the
// minimum-Z to the maximum-Z colour; 5 the
// custom bands, one per granularity step in the custom colours, with the
// labels of their key ("1 Min", ..., "g Max"; blank for the other types).
void Frame_Contour_Levels(float zmin, float zmax, korv::gui::ContourSpec& setup, std::vector<std::string>& key_labels);
// The kit's place of a title position: 2 left, 3 centre, 4 right, else none.
korv::gui::TitlePlace Title_Place(int position);
// The title of the map: numor and frame, the projection of all frames, or
// the reciprocal cut (its q, 3 decimals) or projection along the view axis.
std::string Detector_Plot_Title(const Detector_Viewer_State& s);

// Whether (x, y) in plot units lies inside Image_Range (bounds included).
bool Point_In_Image(float x, float y);

}  // namespace curvidex
