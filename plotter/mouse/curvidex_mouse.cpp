/*
 * Turns mouse messages on the main plot into read-outs, zooms, clicks, pans and turns of a 3-D
 * view. A handler sees one message at a time, so a gesture lives between calls in Mouse_State: the
 * press stores its start and turns button-up messages on, moves update it, and the release ends it
 * and turns them off. Pointer positions become data values through the plotted limits in
 * Plot_State, and a zoom or pan sets the view limits before the redraw. Boxes and line marks are
 * drawn in exclusive-or, where the same shape drawn twice vanishes, so the stored corner must
 * match what is on the screen.
 */
#include "curvidex_mouse.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "curvidex_contour.h"
#include "curvidex_graph2d.h"
#include "curvidex_graph3d.h"
#include "curvidex_hklgen.h"
#include "curvidex_plot_state.h"
#include "curvidex_point_editing.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_gestures.h"
#include "curvidex_profile_store.h"
#include "curvidex_reflection_search.h"
#include "curvidex_redraw.h"
#include "korv_gui.h"
#include "korv_messages.h"

namespace curvidex {

namespace gui = korv::gui;

Spectral_Lines_Type Spectral_Lines;
Mouse_State_Type Mouse_State;

// Keeps the lattice spacing fixed: sin(x/2) grows with the wavelength. With x = 40, lambda_ref =
// 1.540598 and lambda_line = 1.544426 the result is about 40.104. lambda_ref must not be zero.
float Spectral_Line_Position(float x, float lambda_ref, float lambda_line) {
  constexpr float deg = 3.14159265358979f / 180.0f;
  const float a = std::sin(0.5f * x * deg) * lambda_line / lambda_ref;
  // asin has no value beyond 1, so a line that cannot be reached is put at the end of the scale: x
  // = 170 with twice the wavelength gives 1.99 here and returns 180.
  if (a > 1.0f) return 180.0f;
  if (a < -1.0f) return -180.0f;
  return 2.0f * std::asin(a) / deg;
}

// A binary search, so x must be in ascending order. Values at or beyond the ends are settled
// first, and an empty array also gives 1, so a caller must check n before it uses the result as an
// index.
int Locate_Point(const float* x, int n, float v) {
  if (n < 1 || v <= x[0]) return 1;
  if (v >= x[n - 1]) return n;
  // Last index with x < v.
  const float* p = std::lower_bound(x, x + n, v);
  // The 0-based offset of the first point not below v is also the 1-based number of the point
  // before it. In {1, 2, 3, 4, 5} with v = 3 the offset is 2, and point 2 is the last one below 3.
  return static_cast<int>(p - x);
}

void Search_Pointed_Pattern(float x, float y, int& k) {
  float best = 1.0e30f;
  for (int j = 1; j <= Profile_Store.nperfiles; ++j) {
    const Diffraction_Pattern& p = Profile_Store.pattern(j);
    // Skips patterns that do not reach x, have no points or hold fewer y values than npts, so that
    // p.y(i) below stays within its data.
    if (x < p.x_min || x > p.x_max || p.npts < 1 || p.y.size() < p.npts) continue;
    const int i = Locate_Point(p.x.data(), p.npts, x);
    const float d = std::abs(p.y(i) - y);
    // The strict comparison gives a tie to the lower number: with flat patterns at 100 and 300, y
    // = 200 is 100 from both and k stays 1.
    if (d < best) {
      best = d;
      k = j;
    }
  }
}

// Linear map from the plot area, kept as fractions of the window, to the plotted x range. With an
// area from 180 to 1020 and a plot from 0 to 100, gx = 600 gives 50. Nothing is clamped: a pointer
// outside the area gives a value beyond the limits, which callers use to tell inside from outside.
float Plot_X_Of(float gx) {
  const Plot_State_Type& s = Plot_State;
  const float x1 = s.area_x1 * s.window_width, x2 = s.area_x2 * s.window_width;
  return s.plot_xmin + (gx - x1) / (x2 - x1) * (s.plot_xmax - s.plot_xmin);
}

float Plot_Y_Of(float gy) {
  const Plot_State_Type& s = Plot_State;
  const float y1 = s.area_y1 * s.window_height, y2 = s.area_y2 * s.window_height;
  return s.plot_ymin + (gy - y1) / (y2 - y1) * (s.plot_ymax - s.plot_ymin);
}

std::string IRealToString(float value, std::string_view format) {
  std::string_view f = format;
  if (f.size() >= 2 && f.front() == '(' && f.back() == ')') f = f.substr(1, f.size() - 2);
  int width = 0, decimals = 0;
  char kind = 0, dot = 0;
  char tail = 0;
  const std::string descriptor(f);
  char b[64];
  // Exactly four conversions must succeed. Fewer means a part is missing, and five means text
  // follows the decimals, as tail is there only to catch it. "(i5)" and "(f4.4)" both end in the
  // %g form.
  if (std::sscanf(descriptor.c_str(), "%c%d%c%d%c", &kind, &width, &dot, &decimals, &tail) != 4 ||
      (kind != 'f' && kind != 'F') || dot != '.' || width < 1 || width > 40 || decimals < 0 || decimals >= width) {
    std::snprintf(b, sizeof b, "%g", static_cast<double>(value));
    return b;
  }
  const int n = std::snprintf(b, sizeof b, "%*.*f", width, decimals, static_cast<double>(value));
  // snprintf returns the full length even when b cut the text short, so a very large value is
  // still seen as too wide. For example, -12 in "(f4.1)" needs five characters and gives "****".
  // Infinity and NaN give asterisks in a field of any width.
  if (n > width || !std::isfinite(value)) return std::string(static_cast<size_t>(width), '*');
  return b;
}

void Reset_Mouse_State() {
  Edition_Choices = Edition_Choices_Type{};
  Reflection_Hints = Reflection_Hints_Type{};
  Gesture_State = Gesture_State_Type{};
  Mouse_State = Mouse_State_Type{};
  // Either sign of an open dialog is enough to unload it, so the flag and the dialog agree
  // afterwards even if they differed before.
  if (clipboard_open || gui::dialog_loaded(Dlg_ClipBoard)) gui::dialog_unload(Dlg_ClipBoard);
  clipboard_open = false;
}

// Selects the units in which m.gx, m.gy and the area edges computed from window_width and
// window_height are drawn. Handlers call it before they draw marks, since a redraw may have left
// another area or other units selected.
void Main_Window_Units() {
  const Plot_State_Type& s = Plot_State;
  gui::draw_select_window(0);
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(s.window_x0, s.window_y0, s.window_width, s.window_height);
}

namespace {

// The read-out text of a value: the descriptor's field without its blanks.
std::string Real_Text(float v, int decimals) {
  return Trimmed(IRealToString(v, "(f12." + std::to_string(decimals) + ")"));
}

void Window_Units() { Main_Window_Units(); }

// Drawing twice at the same gx in exclusive-or mode removes the marks, which is how the callers
// move them. The wavelengths come from the first pattern only.
void Draw_Spectral_Lines(float gx) {
  const Plot_State_Type& s = Plot_State;
  if (Profile_Store.nperfiles < 1) return;
  const Diffraction_Pattern& p = Profile_Store.pattern(1);
  const float x = Plot_X_Of(gx);
  const float l1 = p.conv(1), l2 = p.conv(2), kb = p.conv(4);
  // The order of where, colours and the spectral_line switches must stay the same, as one index k
  // serves all three. The positions are computed even when l1 is zero; the test in the loop keeps
  // those results from being drawn.
  const float where[4] = {x, Spectral_Line_Position(x, l1, l2), Spectral_Line_Position(x, l1, kb),
                          Spectral_Line_Position(x, l1, 1.4763f)};
  const int colours[4] = {65535, 16711935, 65280, 16776960};  // yellow, magenta, green, cyan
  const float x1 = s.area_x1 * s.window_width, x2 = s.area_x2 * s.window_width;
  for (int k = 0; k < 4; ++k) {
    // the K-alpha1 line stands at the pointer; the others divide by lambda1
    if (Spectral_Lines.spectral_line[static_cast<size_t>(k)] != 1 || (k > 0 && !(l1 > 0))) continue;
    // The inverse of Plot_X_Of: from a plotted x back to a window position.
    const float g = x1 + (where[k] - s.plot_xmin) / (s.plot_xmax - s.plot_xmin) * (x2 - x1);
    gui::draw_colour(colours[k]);
    gui::draw_line(g, s.area_y1 * s.window_height, g, s.area_y2 * s.window_height);
  }
}

// A left press that starts a box: button-up on, start and corner at the
// pointer, exclusive-or drawing left on for the caller.
void Start_Box(const gui::Message& m, int& state, float& start_gx, float& start_gy, float& corner_gx,
               float& corner_gy) {
  // Handlers turn button-up messages off again at the release, so each press has to ask for them
  // anew.
  gui::enable_message(gui::MessageKind::MouseUp, true);
  state = 1;
  start_gx = corner_gx = m.gx;
  start_gy = corner_gy = m.gy;
  Window_Units();
  gui::draw_mode(gui::DrawMode::Xor);
}
void Start_Box(const gui::Message& m) {
  Mouse_State_Type& ms = Mouse_State;
  Start_Box(m, ms.drag_state, ms.start_gx, ms.start_gy, ms.corner_gx, ms.corner_gy);
}

void Readout(float X, float Y) {
  const Plot_State_Type& s = Plot_State;
  if (X >= s.plot_xmin && X <= s.plot_xmax && Y >= s.plot_ymin && Y <= s.plot_ymax && Profile_Store.nperfiles > 0) {
    const Diffraction_Pattern& p = Profile_Store.pattern(1);
    // The smaller of the two sizes keeps the search inside the array. N is the last point below
    // the pointer: with points at 0, 1, 2 and so on, X = 30.5 shows N = 31, the point at 30.
    const int n = Locate_Point(p.x.data(), std::min(p.npts, p.x.size()), X);
    Mouse_State_Type& ms = Mouse_State;
    ms.pointer_inside = true;
    ms.readout_n = std::to_string(n);
    ms.readout_x = IRealToString(X, "(f12.4)");
    ms.readout_y = IRealToString(Y, "(f12.1)");
    gui::set_status_text(0, 2, " N= " + ms.readout_n);
    gui::set_status_text(0, 3, " X= " + Trimmed(ms.readout_x));
    gui::set_status_text(0, 4, " Y= " + Trimmed(ms.readout_y));
  } else {
    // A click in calculation mode depends on this flag, so leaving the plot also stops clicks from
    // editing. The stored read-out texts are kept; only the status bar is blanked.
    Mouse_State.pointer_inside = false;
    for (int part = 2; part <= 4; ++part) gui::set_status_text(0, part, " ");
  }
}

}  // namespace

void MouseMovement_graph2d(const gui::Message& m) {
  Plot_State_Type& s = Plot_State;
  Mouse_State_Type& ms = Mouse_State;
  if (m.kind == gui::MessageKind::MouseDown) {
    if (m.value1 == 1) {
      Start_Box(m);
      if (Spectral_Lines.spectral_lines_on) {
        Draw_Spectral_Lines(m.gx);
      } else {
        gui::draw_colour(65535);
        gui::draw_fill(gui::FillMode::Outline);
        // The box has no size yet, but it must be drawn once: the first move draws it again to
        // erase it, and without this one that would leave a mark instead.
        gui::draw_rectangle(ms.start_gx, ms.start_gy, ms.start_gx, ms.start_gy);
      }
    } else if (m.value1 == 3) {
      if (Mode_Is("calculation")) {
        const float r = s.data_ymax - s.data_ymin;
        s.view_xmin = s.data_xmin;
        s.view_xmax = s.data_xmax;
        // Leaves a margin of 5% of the data range below and above: data from 0 to 1000 is shown
        // from -50 to 1050.
        s.view_ymin = s.data_ymin - 0.05f * r;
        s.view_ymax = s.data_ymax + 0.05f * r;
        Plot_Current_Mode();
      } else {
        Plot_ReMake();
      }
    }
    return;
  }
  if (m.kind == gui::MessageKind::MouseMove) {
    const float X = Plot_X_Of(m.gx), Y = Plot_Y_Of(m.gy);
    Readout(X, Y);
    // Without a held button the move only feeds the search for reflections near the pointer.
    // During a drag that search is left out, so it does not run while the box is being drawn.
    if (ms.drag_state != 1) {
      Live_Reflection_Search(X, Y);
      return;
    }
    Window_Units();
    gui::draw_mode(gui::DrawMode::Xor);
    if (Spectral_Lines.spectral_lines_on) {
      // Beyond the plotted range the marks stay where they were. The corner is not moved either,
      // so it still names the marks on the screen and the next move inside erases the right ones.
      if (X >= s.plot_xmin && X <= s.plot_xmax) {
        Draw_Spectral_Lines(ms.corner_gx);
        Draw_Spectral_Lines(m.gx);
        ms.corner_gx = m.gx;
        ms.corner_gy = m.gy;
      }
    } else {
      gui::draw_colour(65535);
      gui::draw_fill(gui::FillMode::Outline);
      // The first rectangle erases the old box and the second draws the new one. The corner may be
      // updated only after both.
      gui::draw_rectangle(ms.start_gx, ms.start_gy, ms.corner_gx, ms.corner_gy);
      gui::draw_rectangle(ms.start_gx, ms.start_gy, m.gx, m.gy);
      ms.corner_gx = m.gx;
      ms.corner_gy = m.gy;
    }
    gui::draw_mode(gui::DrawMode::Normal);
    return;
  }
  // A release without a press seen by this handler is ignored, as the start position would be
  // stale.
  if (m.kind != gui::MessageKind::MouseUp || m.value1 != 1 || ms.drag_state != 1) return;
  ms.drag_state = 0;
  gui::enable_message(gui::MessageKind::MouseUp, false);
  Window_Units();
  gui::draw_mode(gui::DrawMode::Xor);
  // With the line marks on, a drag only shows them: the release erases them and neither zooms nor
  // counts as a click.
  if (Spectral_Lines.spectral_lines_on) {
    Draw_Spectral_Lines(ms.corner_gx);
    gui::draw_mode(gui::DrawMode::Normal);
    return;
  }
  gui::draw_colour(65535);
  gui::draw_fill(gui::FillMode::Outline);
  gui::draw_rectangle(ms.start_gx, ms.start_gy, ms.corner_gx, ms.corner_gy);
  gui::draw_mode(gui::DrawMode::Normal);
  // the box stays drawn until the redraw replaces it
  gui::draw_rectangle(ms.start_gx, ms.start_gy, m.gx, m.gy);
  ms.corner_gx = m.gx;
  ms.corner_gy = m.gy;
  // Both ends are converted before a redraw, since a redraw changes the plotted limits that the
  // conversion uses.
  const float X1 = Plot_X_Of(ms.start_gx), Y1 = Plot_Y_Of(ms.start_gy);
  const float X2 = Plot_X_Of(m.gx), Y2 = Plot_Y_Of(m.gy);
  // Only the width decides; a box of no height is widened by plot_graph2d.
  if (std::abs(X1 - X2) > 0.002f) {
    // min and max make the zoom the same from whichever corner the box was dragged. The limit of
    // 0.002 above is in units of x, not in pixels, so a box 0.001 wide is a click.
    s.view_xmin = std::min(X1, X2);
    s.view_xmax = std::max(X1, X2);
    s.view_ymin = std::min(Y1, Y2);
    s.view_ymax = std::max(Y1, Y2);
    plot_graph2d(Profile_Store.nperfiles, s.view_xmin, s.view_xmax, s.view_ymin, s.view_ymax, Mode_Is("multi_log"));
    if (Mode_Is("calculation")) Plot_Current_Mode();
    return;
  }
  // A click keeps the present picture: the view takes the plotted limits, so the redraws below
  // show the same range.
  s.view_xmin = s.plot_xmin;
  s.view_xmax = s.plot_xmax;
  s.view_ymin = s.plot_ymin;
  s.view_ymax = s.plot_ymax;
  if (Mode_Is("single") || Mode_Is_Multi()) {
    const Reflection_Hints_Type& h = Reflection_Hints;
    if (!Plot_Preferences.Live_Reflections) {
      if (s.plot_bitmap > 0) gui::bitmap_put(0, s.plot_bitmap);
    } else if (!s.prf_shown || !s.show_reflections) {
      plot_graph2d(Profile_Store.nperfiles, s.view_xmin, s.view_xmax, s.view_ymin, s.view_ymax);
    } else if (h.prf_hint_shown) {
      // The hint list ends at its first entry that is not positive, or at Max_Found when it is
      // full: 12, 15, 0 counts as 2.
      int count = 0;
      while (count < Max_Found && h.prf_hint_list[static_cast<size_t>(count)] > 0) ++count;
      ClipBoard_Refl_List(count, h.prf_hint_list);
    }
    if (Mode_Is_Multi()) {
      // Zeroed first because the search leaves k alone when no pattern holds X1; a k of 0 then
      // means "none".
      int k = ms.pointed_pattern = 0;
      Search_Pointed_Pattern(X1, Y1, k);
      ms.pointed_pattern = k;
      ms.pointed_text = k > 0 ? std::to_string(k) : std::string("none");
      // The read-out uses the same part of the status bar, so this text stays only until the next
      // move of the pointer.
      gui::set_status_text(0, 2, "Pointed Pattern " + ms.pointed_text);
    }
  } else if (Mode_Is("calculation") && ms.pointer_inside) {
    const Edition_Choices_Type& e = Edition_Choices;
    if (s.edition_mode == 1) {
      std::string name = Profile_Store.nperfiles > 0 ? Trimmed(Profile_Store.pattern(1).scattering_variable) : "";
      // tolower is defined only for unsigned char values and EOF, so a plain char that may be
      // negative is cast first.
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      // The last argument tells the two kinds of x axis apart. With another variable no peak is
      // selected, but the plot is still redrawn below, which also removes the box drawn at the
      // release.
      if (name == "2theta") Select_Fit_Peak(X1, Y1, false);
      else if (name == "tof") Select_Fit_Peak(X1, Y1, true);
    } else if (s.edition_mode == 2) {
      Edit_Peak_Point(X1, Y1, e.peak_insert, e.peak_delete);
    } else if (s.edition_mode == 3) {
      Edit_Background_Point(X1, Y1, e.bgr_insert, e.bgr_delete);
    }
    Plot_Current_Mode();
  }
}

void MouseMovement_DragPlot(const gui::Message& m) {
  Plot_State_Type& s = Plot_State;
  Mouse_State_Type& ms = Mouse_State;
  const float X = Plot_X_Of(m.gx), Y = Plot_Y_Of(m.gy);
  const bool inside = s.view_xmin < X && X < s.view_xmax && s.view_ymin < Y && Y < s.view_ymax;
  if (m.kind == gui::MessageKind::MouseDown && m.value1 == 1) {
    ms.pan_x = X;
    ms.pan_y = Y;
    // Only a press inside the view starts a pan. A press outside stores its position but leaves
    // pan_active and the button-up messages as they were.
    if (inside) {
      gui::enable_message(gui::MessageKind::MouseUp, true);
      ms.pan_active = true;
    }
  } else if (m.kind == gui::MessageKind::MouseDown && m.value1 == 3) {
    s.MoveMode = 0;
    gui::window_cursor(0, gui::CursorShape::Arrow);
    gui::menu_set_enabled(40113, false);
    gui::menu_set_enabled(40105, true);
  } else if (m.kind == gui::MessageKind::MouseUp) {
    gui::enable_message(gui::MessageKind::MouseUp, false);
    ms.pan_active = false;
  } else if (m.kind == gui::MessageKind::MouseMove) {
    if (inside && ms.pan_active) {
      // Half the pointer's way, so that the picture follows it.
      const float dx = 0.5f * (ms.pan_x - X), dy = 0.5f * (ms.pan_y - Y);
      // Both limits of an axis move by the same amount, so the scale is kept. From a view of 0 to
      // 100, a move from 50 to 60 gives dx = -5 and a view of -5 to 95.
      s.view_xmin += dx;
      s.view_xmax += dx;
      s.view_ymin += dy;
      s.view_ymax += dy;
      Plot_Current_Mode();
    }
    // Stored on each move, also outside the view or with no button held, so a pointer that comes
    // back inside shifts the plot by its last step and not by the whole way it went outside.
    ms.pan_x = X;
    ms.pan_y = Y;
  }
}

void MouseMovement_graph3d(const gui::Message& m) {
  Plot_State_Type& s = Plot_State;
  Mouse_State_Type& ms = Mouse_State;
  // a button of the mouse; a notch of the wheel (4, 5) is none and is never released
  if (m.kind == gui::MessageKind::MouseDown && m.value1 >= 1 && m.value1 <= 3) {
    gui::enable_message(gui::MessageKind::MouseUp, true);
    ms.turn_active = true;
    ms.turn_gx = m.gx;
    ms.turn_gy = m.gy;
  } else if (m.kind == gui::MessageKind::MouseUp) {
    gui::enable_message(gui::MessageKind::MouseUp, false);
    ms.turn_active = false;
  } else if (m.kind == gui::MessageKind::MouseMove && ms.turn_active) {
    // One degree a message each way, whatever the distance.
    if (m.gx > ms.turn_gx) {
      // The limit is tested before the step, so an angle in whole degrees stops exactly at 180:
      // 300 moves to the right from 0 end there. The elevation stops at 45 and 0 in the same way.
      if (s.view_rotation < 180.0f) s.view_rotation += 1.0f;
    } else if (s.view_rotation > -180.0f) {
      s.view_rotation -= 1.0f;
    }
    if (m.gy > ms.turn_gy) {
      if (s.view_tilt < 45.0f) s.view_tilt += 1.0f;
    } else if (s.view_tilt > 0.0f) {
      s.view_tilt -= 1.0f;
    }
    gui::set_status_text(0, 3, " Rotation : " + Real_Text(s.view_rotation, 1));
    gui::set_status_text(0, 4, " Elevation : " + Real_Text(s.view_tilt, 1));
    ms.turn_gx = m.gx;
    ms.turn_gy = m.gy;
    // The 3-D plot needs the data limits as well as the angles; the other mode that comes here,
    // the surface, is redrawn from the angles alone.
    if (Mode_Is("graph3d"))
      Plot_Graph3D(Profile_Store.nperfiles, s.data_xmin, s.data_xmax, s.data_ymin, s.data_ymax, s.view_rotation,
                   s.view_tilt);
    else
      Plot_Graph3DSurf(s.view_rotation, s.view_tilt);
  }
}

namespace {

// The pattern axis of the contour map: pattern numbers, or temperatures
// rising from pattern to pattern (the last pattern strictly below, as locate_r).
int Pattern_Of(float p) {
  // Rounds to the nearest pattern: 1.8 gives 2. The result may fall outside the patterns, and the
  // caller limits it.
  if (Pattern_Grid.grid_y_word.find("Patt") != std::string::npos) return static_cast<int>(p + 0.5f);
  const int n = Profile_Store.nperfiles;
  if (n < 1) return 1;
  int k = 1;
  for (int j = 1; j <= n; ++j)
    if (Profile_Store.pattern(j).t_sample < p) k = j;
  // The last pattern's own temperature counts as reached, unlike the others. With 100, 200 and
  // 300, p = 200 gives pattern 1, 250 gives 2 and 300 gives 3.
  return p >= Profile_Store.pattern(n).t_sample ? n : k;
}

float Contour_Y_Of(float gy) {
  const Plot_State_Type& s = Plot_State;
  const Pattern_Grid_Type& g = Pattern_Grid;
  // 0 lies below the first pattern, so with no grid the read-out is blanked.
  if (g.grid_y.empty()) return 0.0f;
  const auto [lo, hi] = std::minmax_element(g.grid_y.begin(), g.grid_y.end());
  const float y1 = s.area_y1 * s.window_height, y2 = s.area_y2 * s.window_height;
  return *lo + (gy - y1) / (y2 - y1) * (*hi - *lo);
}

// Draws in the mode the caller has set, and returns the line width to 1 so that later lines are
// not drawn thick.
void Contour_Band(float gx, float gy) {
  gui::draw_colour(65535);
  gui::draw_fill(gui::FillMode::Outline);
  gui::draw_line_style(gui::LineStyle::Solid, 2);
  gui::draw_rectangle(Mouse_State.contour_start_gx, Mouse_State.contour_start_gy, gx, gy);
  gui::draw_line_style(gui::LineStyle::Solid, 1);
}

}  // namespace

void MouseMovement_graph2dcontour(const gui::Message& m) {
  Plot_State_Type& s = Plot_State;
  Mouse_State_Type& ms = Mouse_State;
  const bool log = Mode_Is("graph2dcontour_log");
  std::string message;
  bool failed = false;
  if (m.kind == gui::MessageKind::MouseMove) {
    const float X = Plot_X_Of(m.gx), P = Contour_Y_Of(m.gy);
    if (X >= s.plot_xmin && X <= s.plot_xmax && P >= 1.0f && P <= static_cast<float>(Profile_Store.nperfiles)) {
      gui::set_status_text(0, 3, " X= " + Real_Text(X, 4));
      gui::set_status_text(0, 4, " Pattern: " + std::to_string(static_cast<int>(P + 0.5f)));
    } else {
      gui::set_status_text(0, 3, " ");
      gui::set_status_text(0, 4, " ");
    }
    if (ms.contour_state == 1) {
      Window_Units();
      gui::draw_mode(gui::DrawMode::Xor);
      Contour_Band(ms.contour_corner_gx, ms.contour_corner_gy);
      Contour_Band(m.gx, m.gy);
      gui::draw_mode(gui::DrawMode::Normal);
      ms.contour_corner_gx = m.gx;
      ms.contour_corner_gy = m.gy;
    }
  } else if (m.kind == gui::MessageKind::MouseDown && m.value1 == 1) {
    Start_Box(m, ms.contour_state, ms.contour_start_gx, ms.contour_start_gy, ms.contour_corner_gx,
              ms.contour_corner_gy);
    Contour_Band(m.gx, m.gy);
    gui::draw_mode(gui::DrawMode::Normal);
  } else if (m.kind == gui::MessageKind::MouseDown && m.value1 == 3) {
    Compute_X_Limits();
    Build_Pattern_Grid(s.data_xmin, s.data_xmax, 1, Profile_Store.nperfiles, failed, message, log);
    // The grid is built before the view is changed. If that fails, this branch leaves the view and
    // the pattern range alone and draws the map within the old x limits.
    if (failed) {
      korv::Error_Message("ERROR: " + Trimmed(message));
      Plot_Graph2DContour(s.view_xmin, s.view_xmax, 1, Profile_Store.nperfiles);
      return;
    }
    s.view_xmin = s.data_xmin;
    s.view_xmax = s.data_xmax;
    s.first_pattern = 1;
    s.last_pattern = Profile_Store.nperfiles;
    Plot_Graph2DContour(s.view_xmin, s.view_xmax, s.first_pattern, s.last_pattern);
  } else if (m.kind == gui::MessageKind::MouseUp && m.value1 == 1 && ms.contour_state == 1) {
    ms.contour_state = 0;
    gui::enable_message(gui::MessageKind::MouseUp, false);
    Window_Units();
    gui::draw_mode(gui::DrawMode::Xor);
    Contour_Band(ms.contour_corner_gx, ms.contour_corner_gy);
    gui::draw_mode(gui::DrawMode::Normal);
    const float X0 = Plot_X_Of(ms.contour_start_gx), X1 = Plot_X_Of(m.gx);
    const float P0 = Contour_Y_Of(ms.contour_start_gy), P1 = Contour_Y_Of(m.gy);
    if (std::abs(X0 - X1) > 0.02f) {
      // Pattern numbers are rounded and then kept within the store: a box from 1.8 to 4.9 takes
      // patterns 2 to 5, whichever way it was dragged.
      s.first_pattern = std::max(Pattern_Of(std::min(P0, P1)), 1);
      s.last_pattern = std::min(Pattern_Of(std::max(P0, P1)), Profile_Store.nperfiles);
      // A box pulled past the edge of the map zooms only as far as the edge.
      s.view_xmin = std::max(s.plot_xmin, std::min(X0, X1));
      s.view_xmax = std::min(s.plot_xmax, std::max(X0, X1));
      Build_Pattern_Grid(s.view_xmin, s.view_xmax, s.first_pattern, s.last_pattern, failed, message, log);
      // A refused box goes back to the range on the screen. On a map of patterns 2 to 5, a box
      // from 2.1 to 3.9 asks for 2 to 4, which is too few for a grid, so 2 to 5 stays.
      if (failed) {
        korv::Error_Message("ERROR: " + Trimmed(message));
        s.view_xmin = s.plot_xmin;
        s.view_xmax = s.plot_xmax;
        s.first_pattern = s.contour_first;
        s.last_pattern = s.contour_last;
      }
    } else {
      s.view_xmin = s.plot_xmin;
      s.view_xmax = s.plot_xmax;
      s.first_pattern = s.contour_first;
      s.last_pattern = s.contour_last;
    }
    // Runs after a zoom, a refused box and a plain click alike, so the map is redrawn after each
    // left release that ends a box.
    Plot_Graph2DContour(s.view_xmin, s.view_xmax, s.first_pattern, s.last_pattern);
  }
}

}  // namespace curvidex
