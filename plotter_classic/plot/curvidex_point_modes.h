// The mouse modes that click points into the plot: background points, a
// selection of points, and the two limits of an integration.  Each shows
// its points as a pattern of its own and ends at a right click.
#pragma once

#include <functional>
#include <string>

#include "curvidex_zoom_mode.h"
#include "curvidex_params.h"
#include "curvidex_dessin.h"
#include "curvidex_settings.h"
#include "korv_gui_callbacks.h"

namespace curvidex_classic {

// What the point modes call back beside the redraw and status of the zoom
// mode: the integration between two point indices of the active pattern
// (in either order), and the crystallinity estimate at the end of a
// background list asked for by it.
struct Point_Mode_Hooks {
  Mouse_Hooks mouse;
  std::function<void(int lower, int upper)> integrate;
  std::function<void()> crystallinity;
  std::function<void()> close_integration_window;
};

// True when the store has a slot behind the loaded patterns.
bool extra_slot_free(const curvidex_params& p);

// The clicked point in data units, false outside the frame (its edges
// count as inside).
bool clicked_point(const curvidex_params& p, float u, float v, float& x, float& y);

void mouse_background(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas,
                      const korv::gui::MouseEvent& e, const Point_Mode_Hooks& hooks);
void selected_points_proc(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas,
                          const korv::gui::MouseEvent& e, const Point_Mode_Hooks& hooks);
void integration_proc(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas,
                      const korv::gui::MouseEvent& e, const Point_Mode_Hooks& hooks);

// The index of the first point of pattern k with X above x (the last point
// when none lies beyond), and of the last point with X not above x (the
// first when none): always a point of the pattern.
int first_point_beyond(const curvidex_params& p, int k, float x);
int last_point_not_beyond(const curvidex_params& p, int k, float x);

// Registers the callback of the mode whose flag is set (background,
// selection, integration), else the zoom mode; the events without boxes.
// p, s and hooks must outlive the registration.
void install_mouse_mode(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas,
                        const Point_Mode_Hooks& hooks);

}  // namespace curvidex_classic
