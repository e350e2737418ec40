#include "curvidex_profile_gestures.h"
#include "curvidex_profile_transforms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curvidex_excluded_regions.h"
#include "curvidex_mouse.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "curvidex_redraw.h"
#include "korv_gui.h"
#include "korv_messages.h"
#include "refine_prf_reader.h"

namespace curvidex {

namespace gui = korv::gui;

Gesture_State_Type Gesture_State;

namespace {

constexpr int Yellow = 255 + 256 * 255;
constexpr size_t Message_Length = 500;

bool Selected(std::span<const int> selection, int k) {
  return k >= 1 && k <= static_cast<int>(selection.size()) && selection[static_cast<size_t>(k - 1)] == 1;
}

std::string Free_Text(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

std::string Fixed_Text(float v, int decimals) {
  char b[40];
  std::snprintf(b, sizeof b, "%.*f", decimals, static_cast<double>(v));
  return b;
}

// The file names of the selected profiles, one a line, the text cut at 500 characters.
std::string With_Selected_Names(std::string text, std::span<const int> selection) {
  for (int k = 1; k <= Profile_Store.nperfiles; ++k)
    if (Selected(selection, k)) text += Trimmed(Profile_Store.profile(k).file_name) + "\r";
  if (text.size() > Message_Length) text.resize(Message_Length);
  return text;
}

// Graphics position of a plot position of the last plot.
float Graphics_X_Of(float x) {
  const Plot_State_Type& s = Plot_State;
  const float x1 = s.area_x1 * s.window_width, x2 = s.area_x2 * s.window_width;
  return x1 + (x - s.plot_xmin) / (s.plot_xmax - s.plot_xmin) * (x2 - x1);
}
float Graphics_Y_Of(float y) {
  const Plot_State_Type& s = Plot_State;
  const float y1 = s.area_y1 * s.window_height, y2 = s.area_y2 * s.window_height;
  return y1 + (y - s.plot_ymin) / (s.plot_ymax - s.plot_ymin) * (y2 - y1);
}

// The read-out of every move: parts 3 and 4 inside the drawn limits.
bool Readout(const gui::Message& m) {
  const Plot_State_Type& s = Plot_State;
  const float X = Plot_X_Of(m.gx), Y = Plot_Y_Of(m.gy);
  const bool inside = X >= s.plot_xmin && X <= s.plot_xmax && Y >= s.plot_ymin && Y <= s.plot_ymax;
  gui::set_status_text(0, 3, inside ? " X= " + Fixed_Text(X, 4) : std::string(" "));
  gui::set_status_text(0, 4, inside ? " Y= " + Fixed_Text(Y, 1) : std::string(" "));
  return inside;
}

// A line with a head of two strokes at its end (nothing for a point).
void Draw_Arrow(float x0, float y0, float x1, float y1) {
  gui::draw_line(x0, y0, x1, y1);
  const float dx = x1 - x0, dy = y1 - y0, l = std::hypot(dx, dy);
  if (!(l > 0)) return;
  const float h = std::min(15.0f, 0.5f * l), ux = dx / l, uy = dy / l;
  gui::draw_line(x1, y1, x1 - h * (ux * 0.866f - uy * 0.5f), y1 - h * (uy * 0.866f + ux * 0.5f));
  gui::draw_line(x1, y1, x1 - h * (ux * 0.866f + uy * 0.5f), y1 - h * (uy * 0.866f - ux * 0.5f));
}

void Mouse_Up_Messages(bool on) { gui::enable_message(gui::MessageKind::MouseUp, on); }

bool Confirmed(const std::string& text) {
  return gui::message_box(gui::BoxButtons::OkCancel, gui::BoxIcon::Question, 2, text, "Confirmation") == gui::exit_ok;
}

// The map v f + s about R taking P to N; false when not finite.
bool Linear_Map(float R, float P, float N, double& f, double& s, std::string& message) {
  if (P == R) {
    message = "The present value is the reference: no scaling defined";
    return false;
  }
  if (!Scaling_Map(R, P, N, f, s)) {
    message = "The scaling is not finite";
    return false;
  }
  return true;
}

constexpr float Hatch_Step = 24;  // graphics units between the band's hatch lines

// The band between two edges over the frame's height: its outline and
// lines at 45 degrees on a fixed grid, so that the same call in
// exclusive-or mode erases it.
void Draw_Band(float gx1, float gx2) {
  const Plot_State_Type& s = Plot_State;
  const float xl = std::min(gx1, gx2), xr = std::max(gx1, gx2);
  const float yb = s.area_y1 * s.window_height, yt = s.area_y2 * s.window_height, h = yt - yb;
  gui::draw_fill(gui::FillMode::Outline);
  gui::draw_rectangle(xl, yb, xr, yt);
  // Line k: the points (k step + t, yb + t), 0 <= t <= h, cut to xl..xr.
  const long first = static_cast<long>(std::ceil((xl - h) / Hatch_Step));
  const long last = static_cast<long>(std::floor(xr / Hatch_Step));
  for (long k = first; k <= last; ++k) {
    const float c = static_cast<float>(k) * Hatch_Step;
    const float t0 = std::max(0.0f, xl - c), t1 = std::min(h, xr - c);
    if (t1 > t0) gui::draw_line(c + t0, yb + t0, c + t1, yb + t1);
  }
}

// Yellow in exclusive-or on the main window.
void Band_Drawing() {
  Main_Window_Units();
  gui::draw_colour(Yellow);
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  gui::draw_mode(gui::DrawMode::Xor);
}

// The end of the gesture, by either button.
void End_Band() {
  Gesture_State.band_state = 0;
  gui::menu_set_enabled(40110, true);
  Mouse_Up_Messages(false);
  Plot_State.MoveMode = 0;
  gui::draw_mode(gui::DrawMode::Normal);
}

// The band [x1, x2] becomes a region of the one loaded profile, or of the
// profiles chosen in the region dialog.
void Store_Band(float x1, float x2) {
  if (Profile_Store.nperfiles == 1) {
    Profile_Info_Type& info = Profile_Store.profile(1);
    if (info.n_excl >= refine::PRF_Max_Excluded || info.n_excl >= info.excl_min.size() ||
        info.n_excl >= info.excl_max.size()) {
      korv::Error_Message("Profile No " + Trimmed(info.file_name) + "has too much number of Excluded Regions");
      return;
    }
    ++info.n_excl;
    info.excl_min(info.n_excl) = std::min(x1, x2);
    info.excl_max(info.n_excl) = std::max(x1, x2);
    return;
  }
  if (Profile_Store.nperfiles < 1) return;
  int result = -1;
  std::string message;
  Add_Excluded_Region(x1, x2, result, message, Redraw_Plot_Picture);
  if (result != 0 && Trimmed(message) != "Cancelled") korv::Error_Message(message);
}

}  // namespace

float Band_Edge(float gx) {
  const Plot_State_Type& s = Plot_State;
  const float left = s.area_x1 * s.window_width, right = s.area_x2 * s.window_width;
  const float X = Plot_X_Of(gx);
  float edge = gx;
  if (X < 0) edge = Graphics_X_Of(0);
  else if (X < s.plot_xmin) edge = left;
  if (X > s.plot_xmax) edge = right;
  // Plot x 0 may lie left of the frame (drawn limits all positive): the
  // band then starts there, outside the frame.
  return edge;
}

void MouseMovement_SelExclReg(const gui::Message& m) {
  Gesture_State_Type& g = Gesture_State;
  if (m.kind == gui::MessageKind::MouseMove) {
    Readout(m);
    if (g.band_state != 1) return;
    Band_Drawing();
    Draw_Band(g.band_start_gx, g.band_end_gx);  // erases the last one
    g.band_end_gx = Band_Edge(m.gx);
    Draw_Band(g.band_start_gx, g.band_end_gx);
    gui::draw_mode(gui::DrawMode::Normal);
    return;
  }
  if (m.kind == gui::MessageKind::MouseDown && m.value1 == 1) {
    Mouse_Up_Messages(true);
    g.band_state = 1;
    g.band_start_gx = g.band_end_gx = Band_Edge(m.gx);
    Band_Drawing();
    Draw_Band(g.band_start_gx, g.band_end_gx);
    gui::draw_mode(gui::DrawMode::Normal);
    return;
  }
  if (m.kind == gui::MessageKind::MouseDown && m.value1 == 3) {
    End_Band();  // the band's mark stays until the next drawing
    return;
  }
  if (m.kind != gui::MessageKind::MouseUp || m.value1 != 1 || g.band_state != 1) return;
  End_Band();
  gui::draw_fill(gui::FillMode::Outline);
  Store_Band(Plot_X_Of(g.band_start_gx), Plot_X_Of(g.band_end_gx));
  if (Plot_Preferences.Ignore_Excluded_At_Sides) Plot_ReMake();
  else Plot_Current_Mode();
}

void Offset_Profiles(std::span<const int> selection, float dx, float dy) {
  for (int k = 1; k <= Profile_Store.nperfiles; ++k)
    if (Selected(selection, k)) Offset_Profile(k, dx, dy);
}

bool Scale_Profiles_X(std::span<const int> selection, float R, float P, float N, std::string& message) {
  double f = 0, s = 0;
  if (!Linear_Map(R, P, N, f, s, message)) return false;
  if (!(f > 0)) {
    message = "The new X value must lie on the side of the reference where the present one lies";
    return false;
  }
  for (int k = 1; k <= Profile_Store.nperfiles; ++k)
    if (Selected(selection, k)) Scale_Profile_X(k, R, P, N);
  return true;
}

bool Scale_Profiles_Y(std::span<const int> selection, float R, float P, float N, std::string& message) {
  double f = 0, s = 0;
  if (!Linear_Map(R, P, N, f, s, message)) return false;
  for (int k = 1; k <= Profile_Store.nperfiles; ++k)
    if (Selected(selection, k)) Scale_Profile_Y(k, R, P, N);
  return true;
}

void MouseMovement_OffsetAlign(const gui::Message& m, std::span<const int> selection) {
  Plot_State_Type& s = Plot_State;
  Gesture_State_Type& g = Gesture_State;
  if (m.kind == gui::MessageKind::MouseMove) {
    g.offset_inside = Readout(m);
    if (g.offset_state != 1) return;
    Main_Window_Units();
    gui::draw_mode(gui::DrawMode::Xor);
    gui::draw_colour(Yellow);
    gui::draw_line_style(gui::LineStyle::Solid, 2);
    Draw_Arrow(g.arrow_start_gx, g.arrow_start_gy, g.arrow_end_gx, g.arrow_end_gy);
    g.arrow_end_gx = m.gx;
    g.arrow_end_gy = m.gy;
    if (!g.offset_inside) {
      // Outside the drawn limits the arrow ends at the nearest point of the view.
      g.arrow_end_gx = Graphics_X_Of(std::clamp(Plot_X_Of(m.gx), s.view_xmin, s.view_xmax));
      g.arrow_end_gy = Graphics_Y_Of(std::clamp(Plot_Y_Of(m.gy), s.view_ymin, s.view_ymax));
    }
    Draw_Arrow(g.arrow_start_gx, g.arrow_start_gy, g.arrow_end_gx, g.arrow_end_gy);
    gui::draw_mode(gui::DrawMode::Normal);
    gui::draw_line_style(gui::LineStyle::Solid, 1);
    return;
  }
  if (m.kind == gui::MessageKind::MouseDown && m.value1 == 1) {
    if (!g.offset_inside) return;
    Mouse_Up_Messages(true);
    g.offset_state = 1;
    g.arrow_start_gx = g.arrow_end_gx = m.gx;
    g.arrow_start_gy = g.arrow_end_gy = m.gy;
    Main_Window_Units();
    gui::draw_colour(Yellow);
    gui::draw_mode(gui::DrawMode::Xor);
    gui::draw_line_style(gui::LineStyle::Solid, 2);
    Draw_Arrow(g.arrow_start_gx, g.arrow_start_gy, g.arrow_end_gx, g.arrow_end_gy);
    gui::draw_mode(gui::DrawMode::Normal);
    gui::draw_line_style(gui::LineStyle::Solid, 1);
    return;
  }
  if (m.kind == gui::MessageKind::MouseDown && m.value1 == 3) {
    g.offset_state = 0;
    s.MoveMode = 0;
    Mouse_Up_Messages(false);
    gui::draw_mode(gui::DrawMode::Normal);
    return;
  }
  if (m.kind != gui::MessageKind::MouseUp || m.value1 != 1 || g.offset_state != 1) return;
  g.offset_state = 0;
  s.MoveMode = 0;
  Mouse_Up_Messages(false);
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  gui::draw_mode(gui::DrawMode::Normal);
  const float dx = Plot_X_Of(g.arrow_end_gx) - Plot_X_Of(g.arrow_start_gx);
  const float dy = Plot_Y_Of(g.arrow_end_gy) - Plot_Y_Of(g.arrow_start_gy);
  const std::string text = With_Selected_Names("The following profiles will be shift to\rthe relative position: " +
                                                   Free_Text(dx) + " , " + Free_Text(dy) + "\r",
                                               selection);
  if (Confirmed(text)) Offset_Profiles(selection, dx, dy);
  Plot_Current_Mode();
}

namespace {

// What the two scalings name and move along their axis.
struct Scaling_Axis {
  const char* letter;
  int Gesture_State_Type::*state;
  bool Gesture_State_Type::*pivot_set;
  bool Gesture_State_Type::*inside;
  bool Gesture_State_Type::*positive;
  float Gesture_State_Type::*pivot;
  bool (*apply)(std::span<const int>, float, float, float, std::string&);
};
const Scaling_Axis Axis_X{"X", &Gesture_State_Type::scale_x_state, &Gesture_State_Type::scale_x_pivot_set,
                          &Gesture_State_Type::scale_x_inside, &Gesture_State_Type::scale_x_positive,
                          &Gesture_State_Type::scale_x_pivot, Scale_Profiles_X};
const Scaling_Axis Axis_Y{"Y", &Gesture_State_Type::scale_y_state, &Gesture_State_Type::scale_y_pivot_set,
                          &Gesture_State_Type::scale_y_inside, &Gesture_State_Type::scale_y_positive,
                          &Gesture_State_Type::scale_y_pivot, Scale_Profiles_Y};

// The mark across the frame through a graphics position: vertical for x, horizontal for y.
void Frame_Line(bool x_axis, float gx, float gy) {
  const Plot_State_Type& s = Plot_State;
  if (x_axis) gui::draw_line(gx, s.area_y1 * s.window_height, gx, s.area_y2 * s.window_height);
  else gui::draw_line(s.area_x1 * s.window_width, gy, s.area_x2 * s.window_width, gy);
}

// The arrow from the start to the end and the frame line through (lx, ly),
// drawn (or erased) in exclusive-or.
void Arrow_And_Line(bool x_axis, float lx, float ly) {
  const Gesture_State_Type& g = Gesture_State;
  gui::draw_line_style(gui::LineStyle::Solid, 2);
  Draw_Arrow(g.scale_start_gx, g.scale_start_gy, g.scale_end_gx, g.scale_end_gy);
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  Frame_Line(x_axis, lx, ly);
}

void Prompt(const std::string& text) { gui::set_status_text(0, 1, text); }

void Scaling_Gesture(const gui::Message& m, std::span<const int> selection, const Scaling_Axis& a) {
  Plot_State_Type& s = Plot_State;
  Gesture_State_Type& g = Gesture_State;
  const bool x_axis = a.letter[0] == 'X';
  const std::string L = a.letter;
  int& state = g.*a.state;
  bool& pivot_set = g.*a.pivot_set;
  bool& inside = g.*a.inside;
  bool& positive = g.*a.positive;
  float& pivot = g.*a.pivot;
  if (m.kind == gui::MessageKind::MouseMove) {
    inside = Readout(m);
    Prompt(!inside ? std::string("Warning, out of plotting zone.")
                   : pivot_set ? "Select multiply factor to scaling " + L + "."
                               : "Select pivot reference point to scaling " + L + ".");
    if (!pivot_set || state != 1) return;
    Main_Window_Units();
    gui::draw_mode(gui::DrawMode::Xor);
    gui::draw_colour(Yellow);
    Arrow_And_Line(x_axis, g.scale_last_gx, g.scale_last_gy);  // erases the last one
    // The end: the pointer, clamped to the view, kept on the side of 0 where
    // the reference was picked.
    float v = x_axis ? Plot_X_Of(m.gx) : Plot_Y_Of(m.gy);
    if (!inside) v = x_axis ? std::clamp(v, s.view_xmin, s.view_xmax) : std::clamp(v, s.view_ymin, s.view_ymax);
    if (positive && v <= 0.0f) {
      v = 0.0f;
      Prompt("Warning, " + L + " final value can't be lower that " + L + " ref selected.");
    } else if (!positive && v >= 0.0f) {
      v = 0.0f;
      Prompt("Warning, " + L + " final value can't be upper that " + L + " ref selected.");
    }
    if (x_axis) {
      g.scale_end_gx = Graphics_X_Of(v);
      g.scale_end_gy = g.scale_start_gy;
    } else {
      g.scale_end_gx = g.scale_start_gx;
      g.scale_end_gy = Graphics_Y_Of(v);
    }
    Arrow_And_Line(x_axis, g.scale_end_gx, g.scale_end_gy);
    g.scale_last_gx = g.scale_end_gx, g.scale_last_gy = g.scale_end_gy;
    gui::draw_mode(gui::DrawMode::Normal);
    return;
  }
  if (m.kind == gui::MessageKind::MouseDown && m.value1 == 1) {
    if (!inside) return;
    Mouse_Up_Messages(true);
    state = 1;
    g.scale_start_gx = g.scale_end_gx = m.gx;
    g.scale_start_gy = g.scale_end_gy = m.gy;
    if (pivot_set) {
      // The factor's gesture draws from its first move on.
      Prompt("Select multiply factor to scaling " + L + ".");
      return;
    }
    Main_Window_Units();
    positive = (x_axis ? Plot_X_Of(m.gx) : Plot_Y_Of(m.gy)) > 0.0f;
    gui::draw_colour(0);
    gui::draw_line_style(gui::LineStyle::Solid, 1);
    Frame_Line(x_axis, m.gx, m.gy);
    gui::draw_colour(Yellow);
    gui::draw_mode(gui::DrawMode::Xor);
    Arrow_And_Line(x_axis, m.gx, m.gy);
    g.scale_last_gx = m.gx, g.scale_last_gy = m.gy;
    gui::draw_mode(gui::DrawMode::Normal);
    return;
  }
  if (m.kind == gui::MessageKind::MouseDown && m.value1 == 3) {
    // The marks stay until the next drawing.
    state = 0;
    s.MoveMode = 0;
    pivot_set = false;
    Prompt(" ");
    Mouse_Up_Messages(false);
    gui::draw_mode(gui::DrawMode::Normal);
    return;
  }
  // A release outside the plot leaves the gesture running.
  if (m.kind != gui::MessageKind::MouseUp || m.value1 != 1 || state != 1 || !inside) return;
  if (!pivot_set) {
    // The press's marks stay; the factor's first move erases its line.
    state = 0;
    Mouse_Up_Messages(false);
    Main_Window_Units();
    const float across = x_axis ? Plot_Y_Of(g.scale_start_gy) - Plot_Y_Of(m.gy)
                                : Plot_X_Of(g.scale_start_gx) - Plot_X_Of(m.gx);
    if (std::abs(across) > 0.02f) {
      korv::Error_Message("Error selecting " + L + " ref. Try again!");
      return;
    }
    g.scale_end_gx = m.gx;
    g.scale_end_gy = m.gy;
    gui::draw_colour(0);
    gui::draw_line_style(gui::LineStyle::Dotted, 2);
    Frame_Line(x_axis, m.gx, m.gy);
    gui::draw_line_style(gui::LineStyle::Solid, 1);
    pivot = x_axis ? Plot_X_Of(m.gx) : Plot_Y_Of(m.gy);
    pivot_set = true;
    return;
  }
  state = 0;
  s.MoveMode = 0;
  pivot_set = false;
  Prompt(" ");
  Mouse_Up_Messages(false);
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  gui::draw_mode(gui::DrawMode::Normal);
  // The factor of the second gesture alone, about the axis's origin: the
  // reference line was a mark.  A factor the axis cannot take (an x that
  // would no longer rise, or none from a start at 0) is refused.
  const float P = x_axis ? Plot_X_Of(g.scale_start_gx) : Plot_Y_Of(g.scale_start_gy);
  const float N = x_axis ? Plot_X_Of(g.scale_last_gx) : Plot_Y_Of(g.scale_last_gy);
  double f = 0, shift = 0;
  std::string message;
  if (!Linear_Map(0.0f, P, N, f, shift, message) || (x_axis && !(f > 0))) {
    if (message.empty()) message = "The new " + L + " value must lie on the side of 0 where the present one lies";
    korv::Error_Message(message);
    Plot_Current_Mode();
    return;
  }
  const std::string equation = L + "' = " + Free_Text(f) + L + " " + Free_Text(0.0);
  const std::string text = With_Selected_Names("The following profiles will be scaling at " + L +
                                                   " according\rto following equation: " + equation + "\r",
                                               selection);
  if (Confirmed(text) && !a.apply(selection, 0.0f, P, N, message)) korv::Error_Message(message);
  Plot_Current_Mode();
}

}  // namespace

void MouseMovement_ScalingX(const gui::Message& m, std::span<const int> selection) { Scaling_Gesture(m, selection, Axis_X); }
void MouseMovement_ScalingY(const gui::Message& m, std::span<const int> selection) { Scaling_Gesture(m, selection, Axis_Y); }

}  // namespace curvidex
