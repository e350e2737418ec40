// The zoom mode of the main plot window and what every mouse mode shares:
// the window-to-data conversions and the cursor position in the status bar.
#pragma once

#include <functional>
#include <string>

#include "curvidex_params.h"
#include "curvidex_dessin.h"
#include "curvidex_settings.h"
#include "korv_gui_callbacks.h"

namespace curvidex_classic {

// What the mouse modes call back: the redraw, a status field (number,
// text), the re-read of a watched profile file (true when it changed and
// was read again), and what lies under the cursor at a click or a move in
// the frame (window portions).
struct Mouse_Hooks {
  std::function<void()> redraw;
  std::function<void(int field, const std::string& text)> status;
  std::function<bool()> profile_changed;
  std::function<void(float u, float v)> click;
  std::function<void(float u, float v)> hover;
};

// Window portion to data value ("X" or "Y"; other letters leave value).
void get_position_curseur(const curvidex_params& p, char axis, float u, float& value);
// Data value to window portion; Y kept within the frame, X not limited.
void get_coord_pixel(const curvidex_params& p, char axis, float value, float& u);

// The status texts of the cursor at window point (u, v): "X = ..." or
// "2Th = ... [d=...]", and "Y = ..." with the intensity under a log or
// square-root scale (none under Y x Q^2: y_text untouched).
void cursor_texts(const curvidex_params& p, float u, float v, std::string& x_text, std::string& y_text);
// The same into the status bar: fields 2 and 3 of three, 5 and 6 of six.
void affichage_coordonnees(const curvidex_params& p, float u, float v, const Mouse_Hooks& hooks);

// The X-space data of the selection pattern q: for 2theta data the
// wavelength of the last pattern loaded, available to the conversions; for
// time-of-flight or energy data that pattern's conversion constants.
void selection_x_space(curvidex_params& p, int q);

// The locked cursor: the point of the active pattern within a quarter of
// the X tolerance of u becomes the lock mark (the last such point), the
// mark before it put back, and its coordinates shown in the status bar and
// in the frame's top-left corner.  False when no point is under u.
bool locked_cursor_routine(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas, float u,
                           const Mouse_Hooks& hooks);
// The coordinates of window point (u, v) in the status bar (fields as
// affichage_coordonnees) and written in the frame.
void affichage_coordonnees_point(const curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas,
                                 float u, float v, const Mouse_Hooks& hooks);

// The plot limits of the whole data, automatic graduations, no zoom.
void init_grad(curvidex_params& p);

// The zoom mode: a box zooms into it, a right click returns to the whole
// data, a move shows the cursor (and watches a refinement profile file).
void mouse_zoom(curvidex_params& p, const Plot_Settings_Type& s, const korv::gui::MouseEvent& e,
                const Mouse_Hooks& hooks);

// The mouse routine of the program's text windows: the text marked in the
// event's window goes to the clipboard, then the mark is removed.
int drag_proc(const korv::gui::MouseEvent& e);
// Gives every text window of the program, opened before or after and by
// whichever part, drag_proc for its marked text (called once at start).
void watch_text_marking();

// Registers mouse_zoom on the canvas' window for the zoom mode's events.
// p, s and hooks must outlive the registration (the next one replaces it).
void install_mouse_zoom(curvidex_params& p, const Plot_Settings_Type& s, int window, const Mouse_Hooks& hooks);

}  // namespace curvidex_classic
