/*
 * Shows the refinement profile files of one directory, one at a time, in a child window of their
 * own. Quick_View holds the state: names and descriptions run in parallel, qv_index counts from 1,
 * and qv_pattern and qv_profile hold the file read last. A directory choice fills the list and
 * shows its first file; showing reads the file again, sets the limits and draws into a bitmap that
 * is then put on the window. The drawn limits kept there turn later mouse positions back into data
 * values for zooming. The window has to be open before a list is made or drawn.
 */
#include "curvidex_quick_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "curvidex_graph2d.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_redraw.h"
#include "curvidex_xspace.h"
#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "refine_prf_reader.h"

namespace curvidex {

namespace gui = korv::gui;

Quick_View_Type Quick_View;

// The three leading blanks separate the text from the file name it is appended to in the status
// bar. 300 K gives "   Temperature: 300.00 K -- 26.85 C".
std::string Temperature_Description(float kelvin) {
  char b[80];
  std::snprintf(b, sizeof b, "   Temperature: %.2f K -- %.2f C", static_cast<double>(kelvin),
                static_cast<double>(kelvin - 273.15f));
  return b;
}

namespace {

// Command 40103 steps back, 40131 steps forward and 40126 sends the profile to the main window.
// With five files and qv_index 1 only the step back is greyed; an empty list greys all three. Call
// it after any change of the list or of qv_index.
void Menu_States() {
  Quick_View_Type& q = Quick_View;
  const int n = static_cast<int>(q.names.size());
  gui::menu_set_enabled(40103, n > 0 && q.qv_index > 1, q.qv_window);
  gui::menu_set_enabled(40131, n > 0 && q.qv_index < n, q.qv_window);
  gui::menu_set_enabled(40126, n > 0, q.qv_window);
}

// A new image of the window's size as the target, in window units, cleared.
bool Begin_Image() {
  Quick_View_Type& q = Quick_View;
  const Plot_State_Type& s = Plot_State;
  const gui::WindowRecord* w = gui::find_window(q.qv_window);
  // Without the window there is nothing to draw on; callers return at once on false.
  if (!w) return false;
  // The old image goes first, so the view holds one bitmap at a time. It is made anew for each
  // drawing because the window may have changed size.
  if (q.qv_bitmap > 0) gui::bitmap_destroy(q.qv_bitmap);
  // A width or height of 0 becomes 1, so the bitmap has at least one pixel.
  q.qv_bitmap = gui::bitmap_create(std::max(w->width, 1), std::max(w->height, 1));
  // From here drawing goes to the bitmap. The caller has to select the window again and put the
  // bitmap there, or nothing of it shows.
  gui::draw_select_bitmap(q.qv_bitmap);
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(s.window_x0, s.window_y0, s.window_width, s.window_height);
  gui::draw_clear(Plot_Preferences.QuickView_Background);
  return true;
}

}  // namespace

// The picture of a window without a list: drawn on opening, and again on a resize as long as there
// are no names.
void Quick_View_Prompt() {
  Quick_View_Type& q = Quick_View;
  if (!Begin_Image()) return;
  gui::draw_colour(0);
  gui::draw_text_size(0.02f, 0.05f);
  gui::draw_text_style(gui::TextJustify::Centre);
  gui::draw_text(0.5f * Plot_State.window_width, 0.5f * Plot_State.window_height, "Select the directory to view");
  gui::draw_text_style(gui::TextJustify::Left);
  gui::draw_select_window(q.qv_window);
  gui::bitmap_put(q.qv_window, q.qv_bitmap);
}

namespace {

// Each call reads into the same qv_pattern and qv_profile, so after a scan of the directory they
// belong to the last file tried. The reader's message is dropped; callers learn only whether it
// worked.
bool Read_File(const std::string& name) {
  Quick_View_Type& q = Quick_View;
  bool failed = true;
  std::string message(250, ' ');
  refine::Read_PRF_File(q.qv_dir + "/" + name, q.qv_pattern, q.qv_profile, failed, message, Plv_Read_Options);
  return !failed;
}

}  // namespace

namespace {

// Colours are packed as red + 256 * green + 65536 * blue, each part from 0 to 255.
constexpr int Difference_Blue = 65536 * 255, Tick_Green = 256 * 128;
constexpr float Text_W = 0.013333f, Text_H = 0.04f;  // the texts' size, fractions of the window

// The x scale along the bottom of the frame, then the y scale along its left
// side: tick marks inside the frame and their numbers outside it.
void Quick_View_Scales(float x1, float y1, float x2, float y2, float xmin, float xmax, float ymin, float ymax) {
  // Both ranges must be greater than zero, as the positions are divided by them; Draw_Quick_View
  // widens empty ones before it calls.
  const Plot_Preferences_Type& p = Plot_Preferences;
  const Plot_State_Type& s = Plot_State;
  Text_Font(Text_Style_Type{p.Label_X_Colour, 1, p.Scale_X_Font, p.Scale_X_Style, 0});
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  const float char_h = Text_H * s.window_height;
  const gui::AxisTicks tx = gui::nice_ticks(xmin, xmax, 6);
  for (int k = 0; k < tx.count; ++k) {
    const double v = tx.first + k * tx.step;
    // Linear from data to window units: with a frame from 180 to 1020 and x from 10 to 110, the
    // value 60 falls at 180 + 0.5 * 840 = 600.
    const float g = x1 + static_cast<float>((v - xmin) / (xmax - xmin)) * (x2 - x1);
    // Ticks outside the frame are left out; the half unit keeps one that rounding has pushed just
    // past an end.
    if (g < x1 - 0.5f || g > x2 + 0.5f) continue;
    gui::draw_line(g, y1, g, y1 + 0.015f * s.window_height);
    Fitted_Text(g, y1 - 1.3f * char_h, Number_Text(v, tx.decimals), gui::TextJustify::Centre, Text_W, Text_H, 0.0f,
                s.window_width);
  }
  const gui::AxisTicks ty = gui::nice_ticks(ymin, ymax, 6);
  for (int k = 0; k < ty.count; ++k) {
    const double v = ty.first + k * ty.step;
    const float g = y1 + static_cast<float>((v - ymin) / (ymax - ymin)) * (y2 - y1);
    if (g < y1 - 0.5f || g > y2 + 0.5f) continue;
    gui::draw_line(x1, g, x1 + 0.012f * s.window_width, g);
    Fitted_Text(x1 - 0.008f * s.window_width, g - 0.35f * char_h, Number_Text(v, ty.decimals), gui::TextJustify::Right,
                Text_W, Text_H, 0.0f, x1);
  }
}

}  // namespace

void Draw_Quick_View(float xmin, float xmax, float ymin, float ymax) {
  Quick_View_Type& q = Quick_View;
  Plot_Preferences_Type& p = Plot_Preferences;
  const Plot_State_Type& s = Plot_State;
  gui::enable_message(gui::MessageKind::MouseMove, true);
  // Drawn_X and Drawn_Y read these limits, so the mouse follows what is on the screen and not the
  // full range of the file.
  q.drawn_xmin = xmin, q.drawn_xmax = xmax, q.drawn_ymin = ymin, q.drawn_ymax = ymax;
  if (!Begin_Image()) return;
  const Diffraction_Pattern& pat = q.qv_pattern;
  const Profile_Info_Type& info = q.qv_profile;
  // The base line of the difference curve, 14 % of the pattern's height below its minimum: y from
  // 0 to 1000 gives -140. It comes from the pattern and not from the view, so zooming does not
  // move it against the curves.
  const float f = pat.y_min - 0.14f * (pat.y_max - pat.y_min);
  // An empty range would divide by zero in the scales. Written with a negation, the test also
  // catches a limit that is not a number.
  if (!(xmax > xmin)) xmax = xmin + 1.0f;
  if (!(ymax > ymin)) ymax = ymin + 1.0f;
  gui::draw_colour(p.QuickView_Foreground);
  gui::draw_fill(gui::FillMode::Solid);
  // The frame in window units; the default state gives 180 to 1020 in x and 120 to 680 in y.
  const float x1 = s.area_x1 * s.window_width, y1 = s.area_y1 * s.window_height;
  const float x2 = s.area_x2 * s.window_width, y2 = s.area_y2 * s.window_height;
  gui::draw_rectangle(x1, y1, x2, y2);
  gui::draw_fill(gui::FillMode::Outline);
  gui::plot_area(s.area_x1, s.area_y1, s.area_x2, s.area_y2);
  gui::plot_units(xmin, ymin, xmax, ymax);
  // Without clipping, the curves of a zoomed view would run on outside the frame.
  gui::plot_clip(true);
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  // A MONO profile is drawn with markers only: its points are not joined, for the observed,
  // calculated and difference values alike.
  const bool mono = Trimmed(info.kind) == "MONO";
  // The smallest of the stated count and the array sizes, and at least 0, so that the spans below
  // stay inside the arrays.
  const int n = std::max(std::min({pat.npts, pat.x.size(), pat.y.size()}), 0);
  const std::span<const float> x(pat.x.data(), static_cast<size_t>(n));
  const Curve_Style_Type& first = p.Curve_Styles[0];
  if (n > 0) {
    const std::span<const float> yo(pat.y.data(), x.size());
    gui::draw_marker(gui::MarkerShape::Circle, 0.01f);
    gui::draw_colour(first.Marker_Colour);
    gui::plot_markers(x, yo);
    if (!mono) {
      gui::draw_colour(first.Line_Colour);
      gui::plot_polyline(x, yo);
    }
  }
  // The calculated curve and the difference need a calculated value for each point drawn; with a
  // shorter array only the observed points appear.
  if (n > 0 && pat.ycalc.size() >= n) {
    const std::span<const float> yc(pat.ycalc.data(), x.size());
    gui::draw_colour(p.Ycalc_Colour);
    if (mono) {
      gui::plot_markers(x, yc);
    } else {
      gui::draw_line_style(Line_Of_Style(p.Ycalc_Line_Style), 1);
      gui::plot_polyline(x, yc);
      gui::draw_line_style(gui::LineStyle::Solid, 1);
    }
    // The difference below the pattern, at its own offset.
    std::vector<float> d(x.size());
    // Observed minus calculated, shifted to the base line: with f = -140, 500 observed and 480
    // calculated give -120, and a perfect fit is a flat line at -140.
    for (size_t i = 0; i < x.size(); ++i) d[i] = f + pat.y.data()[i] - pat.ycalc.data()[i];
    if (mono) {
      gui::draw_colour(p.Ydif_Colour);
      gui::plot_markers(x, d);
    } else {
      gui::draw_colour(Difference_Blue);
      gui::plot_polyline(x, d);
    }
  }
  // Reflection ticks, one row a phase below the difference.
  gui::draw_colour(Tick_Green);
  const int nref = std::min({info.nref, info.refl_pos.size(), info.refl_phase.size()});
  for (int j = 1; j <= nref; ++j) {
    const float at = info.refl_pos(j);
    // Reflections on or beyond the edges of the view get no tick.
    if (!(at > xmin && at < xmax)) continue;
    const float row = 0.1f * static_cast<float>(info.refl_phase(j) - 1);
    // Each phase lies a tenth of f further on. With f = -140, phase 1 runs from -42 to -53.9 and
    // phase 2 from -56 to -67.9.
    const float top = f * (0.3f + row);
    if (!(top > ymin)) continue;
    float bottom = f * (0.385f + row);
    // A tick that starts inside the view but ends below it is cut at the lower edge.
    if (bottom <= ymin) bottom = ymin;
    gui::plot_line(at, top, at, bottom);
  }
  // Excluded regions blanked over the whole height.
  if (p.QuickView_Flag && info.n_excl > 0) {
    // This changes the shared preferences. The regions take the colour that fills the frame, so
    // the points already drawn there vanish; hence they come after the curves and ticks.
    p.QuickView_Draw_Colour = p.QuickView_Foreground;
    gui::draw_colour(p.QuickView_Draw_Colour);
    gui::draw_fill(gui::FillMode::Solid);
    for (int j = 1; j <= std::min({info.n_excl, info.excl_min.size(), info.excl_max.size()}); ++j)
      gui::plot_rectangle(info.excl_min(j), ymin, info.excl_max(j), ymax);
    gui::draw_fill(gui::FillMode::Outline);
  }
  gui::plot_clip(false);
  // Markers on the frame's edges reach past it: the margins are painted
  // again, so nothing of the curves shows outside the frame.
  gui::draw_colour(p.QuickView_Background);
  // Four strips around the frame, each one unit away from it. The title, numbers and axis labels
  // lie in these margins, so they have to be written afterwards.
  gui::draw_fill(gui::FillMode::Solid);
  gui::draw_rectangle(s.window_x0, s.window_y0, s.window_width, y1 - 1.0f);
  gui::draw_rectangle(s.window_x0, y2 + 1.0f, s.window_width, s.window_height);
  gui::draw_rectangle(s.window_x0, s.window_y0, x1 - 1.0f, s.window_height);
  gui::draw_rectangle(x2 + 1.0f, s.window_y0, s.window_width, s.window_height);
  gui::draw_fill(gui::FillMode::Outline);
  gui::draw_colour(0);
  // The outline is drawn again over markers and blanked regions that covered it.
  gui::draw_rectangle(x1, y1, x2, y2);
  // Title, scales and axis labels.
  Text_Font(Text_Style_Type{p.Title_Colour, 1, p.Title_Font, p.Title_Style, 0});
  Fitted_Text(0.5f * (x1 + x2), y2 + 0.04f * s.window_height, Trimmed(pat.title), gui::TextJustify::Centre, Text_W,
              Text_H, 0.01f * s.window_width, 0.99f * s.window_width);
  Quick_View_Scales(x1, y1, x2, y2, xmin, xmax, ymin, ymax);
  // Any other variable leaves both labels empty, and the y label is then skipped.
  const std::string v = Trimmed(pat.scattering_variable);
  std::string x_label, y_label;
  if (v == "2theta") x_label = "2Theta", y_label = "Intensity (arb. units)";
  else if (v == "TOF") x_label = "TOF (usec)", y_label = "Intensity (arb. units)";
  else if (v == "mono") x_label = "Intensity (arb. units)", y_label = "Fcalc. - Fobs.";
  Fitted_Text(x2, y1 - 2.6f * Text_H * s.window_height, x_label, gui::TextJustify::Right, Text_W, Text_H,
              0.01f * s.window_width, 0.99f * s.window_width);
  if (!y_label.empty()) {
    gui::draw_text_size(Text_W, Text_H);
    // Written upwards, centred on the frame's height: its length along y in
    // window units of y.
    const gui::DrawTarget& t = gui::draw_state().target;
    // Converts a length along x to the same number of pixels along y. A 400 x 300 bitmap with 1200
    // x 800 units gives 400 / 300 * 800 / 1200 = 0.889, so a text 300 units wide takes about 267
    // units upwards.
    const float aspect = t.height > 0 ? static_cast<float>(t.width) / static_cast<float>(t.height) *
                                            (s.window_height / s.window_width)
                                      : 1.0f;
    float along = gui::text_extent(y_label).x * aspect;
    if (along > y2 - y1 && along > 0) {
      // A label longer than the frame is shrunk in width and height alike, then measured again so
      // that it can be centred.
      const float k = (y2 - y1) / along;
      gui::draw_text_size(Text_W * k, Text_H * k);
      along = gui::text_extent(y_label).x * aspect;
    }
    gui::draw_text_style(gui::TextJustify::Left);
    gui::draw_text_angle(90.0f);
    gui::draw_text(0.045f * s.window_width, 0.5f * (y1 + y2) - 0.5f * along, y_label);
    // The angle stays set until changed, so it goes back to level for the texts that follow.
    gui::draw_text_angle(0.0f);
  }
  gui::draw_select_window(q.qv_window);
  gui::bitmap_put(q.qv_window, q.qv_bitmap);
}

// While the window is open a second call does nothing. Otherwise the whole state starts afresh,
// and a list from an earlier window is gone.
void Open_Quick_View() {
  Quick_View_Type& q = Quick_View;
  if (q.qv_window > 0 && gui::find_window(q.qv_window)) return;
  q = Quick_View_Type{};
  q.qv_window = gui::open_child_window({"Quick View PRF Window", -1, -1, 400, 300, 0});
  if (q.qv_window < 0) return;
  gui::toolbar_show(q.qv_window, 1, 30105);
  // Its mouse messages in the units of the drawing.
  const Plot_State_Type& s = Plot_State;
  gui::set_graphics_units(q.qv_window, s.window_x0, s.window_y0, s.window_width, s.window_height);
  gui::set_status_parts(q.qv_window, {750, 80, 100, -1});
  // Greyed in the main menu while the window is open; ihand_winqvprf enables it again once the
  // window has closed.
  gui::menu_set_enabled(40030, false);
  Menu_States();
  Quick_View_Prompt();
}

bool Quick_View_List(const std::string& dir) {
  Quick_View_Type& q = Quick_View;
  // The old list is dropped before the search, so a failed search leaves the view without files
  // and not with those of the former directory.
  q.qv_dir = dir;
  q.names.clear();
  q.descriptions.clear();
  q.qv_index = 0;
  std::vector<std::string> all;
  for (const char* pattern : {"*.prf", "*.plv"})
    for (const korv::os::DirEntry& e : korv::os::list_directory(dir, pattern, true)) all.push_back(e.name);
  // The list is empty from here on: its commands are greyed with it.
  if (all.empty()) {
    Menu_States();
    korv::Error_Message("No PRF/PLV file in the selected directory ");
    return false;
  }
  // Too many files are refused as a whole; none of them is read.
  if (static_cast<int>(all.size()) > Max_Quick_View_Files) {
    Menu_States();
    korv::Error_Message("Too many PRF/PLV files in the selected directory (more than 2000)");
    return false;
  }
  // Every file is read once: a bar of the files done meanwhile.
  const bool progress = gui::dialog_load(Dlg_Analysing);
  if (progress) {
    gui::progress_range(Analysing_Bar, 1, static_cast<int>(all.size()));
    gui::dialog_show(gui::ShowMode::Modeless);
  }
  std::string failed;
  for (size_t i = 0; i < all.size(); ++i) {
    if (progress) {
      gui::select_dialog(Dlg_Analysing);
      gui::progress_put(Analysing_Bar, static_cast<int>(i) + 1);
      gui::serve_events();
    }
    const std::string& name = all[i];
    if (!Read_File(name)) {
      // the list is one text of 250 characters
      failed = (failed + "\r" + name).substr(0, 250);
      continue;
    }
    // Both lists grow together and only for files that could be read, so one index serves both and
    // stepping never meets a file refused here.
    q.names.push_back(name);
    q.descriptions.push_back(Temperature_Description(q.qv_pattern.t_sample));
    std::printf(" %zu %s\n", q.names.size(), name.c_str());
  }
  if (progress) gui::dialog_unload(Dlg_Analysing);
  // Puts the picture back where the progress dialog may have covered it.
  if (q.qv_bitmap > 0) gui::bitmap_put(q.qv_window, q.qv_bitmap);
  if (!failed.empty())
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1, "Unkown format files:\r" + failed,
                     "Attention");
  if (q.names.empty()) {
    Menu_States();
    korv::Error_Message("No valid PRF file in the selected directory");
    return false;
  }
  Quick_View_Show(1);
  // The mouse zooms from now on, whatever the main window's mode.
  gui::enable_message(gui::MessageKind::MouseMove, true);
  // Releases stay off until a press starts a zoom box; Quick_View_Mouse switches them on and off
  // again.
  gui::enable_message(gui::MessageKind::MouseDown, true);
  gui::enable_message(gui::MessageKind::MouseUp, false);
  return true;
}

void Quick_View_Show(int k) {
  Quick_View_Type& q = Quick_View;
  const int n = static_cast<int>(q.names.size());
  // Numbers outside 1 to n are ignored, so stepping past either end or in an empty list changes
  // nothing.
  if (k < 1 || k > n) return;
  q.qv_index = k;
  Menu_States();
  // The file is read again because the scan kept only its name and description.
  if (!Read_File(q.names[static_cast<size_t>(k - 1)])) return;
  gui::set_status_text(q.qv_window, 1,
                       Trimmed(q.qv_dir) + "/" + q.names[static_cast<size_t>(k - 1)] +
                           q.descriptions[static_cast<size_t>(k - 1)]);
  gui::set_status_text(q.qv_window, 2, "( " + std::to_string(k) + " / " + std::to_string(n) + " )");
  q.xmin = q.qv_pattern.x_min;
  q.xmax = q.qv_pattern.x_max;
  q.ymax = q.qv_pattern.y_max;
  // A fifth of the height is added below as room for the difference and the ticks: y from 0 to
  // 1000 is shown from -200, with the difference based at -140.
  q.ymin = q.qv_pattern.y_min - 0.2f * (q.qv_pattern.y_max - q.qv_pattern.y_min);
  // The limits of the file are kept apart from those of the view, so a new file starts unzoomed
  // and the right button can return to them.
  q.view_xmin = q.xmin, q.view_xmax = q.xmax, q.view_ymin = q.ymin, q.view_ymax = q.ymax;
  Draw_Quick_View(q.xmin, q.xmax, q.ymin, q.ymax);
}

namespace {

constexpr int Yellow = 255 + 256 * 255;

// A graphics position of the quick-view window in the units of its last drawing.
float Drawn_X(float gx) {
  const Quick_View_Type& q = Quick_View;
  const Plot_State_Type& s = Plot_State;
  const float x1 = s.area_x1 * s.window_width, x2 = s.area_x2 * s.window_width;
  // The inverse of the plot's scaling: with x drawn from 10 to 110 in a frame from 180 to 1020,
  // position 600 gives 60. Positions outside the frame give values outside the drawn limits, which
  // the mouse code uses to tell them apart.
  return q.drawn_xmin + (gx - x1) / (x2 - x1) * (q.drawn_xmax - q.drawn_xmin);
}
float Drawn_Y(float gy) {
  const Quick_View_Type& q = Quick_View;
  const Plot_State_Type& s = Plot_State;
  const float y1 = s.area_y1 * s.window_height, y2 = s.area_y2 * s.window_height;
  return q.drawn_ymin + (gy - y1) / (y2 - y1) * (q.drawn_ymax - q.drawn_ymin);
}

// The zoom box from the start to the corner, in exclusive-or on the window.
void Band_Box() {
  const Quick_View_Type& q = Quick_View;
  const Plot_State_Type& s = Plot_State;
  gui::draw_select_window(q.qv_window);
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(s.window_x0, s.window_y0, s.window_width, s.window_height);
  gui::draw_colour(Yellow);
  gui::draw_fill(gui::FillMode::Outline);
  // Drawing the same box twice in exclusive-or restores the pixels, so this one function both
  // shows and erases it. The corner may change only between an erasing call and the next drawing
  // one.
  gui::draw_mode(gui::DrawMode::Xor);
  gui::draw_rectangle(q.start_gx, q.start_gy, q.corner_gx, q.corner_gy);
  // Left in exclusive-or, later drawing would mix with what is already on the window.
  gui::draw_mode(gui::DrawMode::Normal);
}

std::string Fixed(float v, int decimals) {
  char b[40];
  std::snprintf(b, sizeof b, "%.*f", decimals, static_cast<double>(v));
  return b;
}

}  // namespace

void Quick_View_Mouse(const gui::Message& m) {
  Quick_View_Type& q = Quick_View;
  if (q.names.empty()) return;
  if (m.kind == gui::MessageKind::MouseMove) {
    const float X = Drawn_X(m.gx), Y = Drawn_Y(m.gy);
    const bool inside = X >= q.drawn_xmin && X <= q.drawn_xmax && Y >= q.drawn_ymin && Y <= q.drawn_ymax;
    // Outside the frame the two fields are blanked, so no old position stays in them.
    gui::set_status_text(q.qv_window, 3, inside ? "X= " + Fixed(X, 4) : std::string(" "));
    gui::set_status_text(q.qv_window, 4, inside ? "Y= " + Fixed(Y, 1) : std::string(" "));
    if (!q.band) return;
    Band_Box();  // erases the last one
    q.corner_gx = m.gx;
    q.corner_gy = m.gy;
    Band_Box();
    return;
  }
  if (m.kind == gui::MessageKind::MouseDown && m.value1 == 1) {
    gui::enable_message(gui::MessageKind::MouseUp, true);
    q.band = true;
    // The box starts with no size and is drawn once, so that the first move has something to
    // erase.
    q.start_gx = q.corner_gx = m.gx;
    q.start_gy = q.corner_gy = m.gy;
    Band_Box();
    return;
  }
  if (m.kind == gui::MessageKind::MouseDown && m.value1 == 3) {
    // The right button drops a box in progress and shows the full range; the new picture covers
    // what was left of the box.
    q.band = false;
    q.view_xmin = q.xmin, q.view_xmax = q.xmax, q.view_ymin = q.ymin, q.view_ymax = q.ymax;
    Draw_Quick_View(q.view_xmin, q.view_xmax, q.view_ymin, q.view_ymax);
    return;
  }
  if (m.kind != gui::MessageKind::MouseUp || m.value1 != 1 || !q.band) return;
  q.band = false;
  gui::enable_message(gui::MessageKind::MouseUp, false);
  // Erases the box at its last corner before that picture is replaced.
  Band_Box();
  const float X1 = Drawn_X(q.start_gx), Y1 = Drawn_Y(q.start_gy), X2 = Drawn_X(m.gx), Y2 = Drawn_Y(m.gy);
  // A box of no height would give no y range: drawn again as a click.
  if (std::abs(X1 - X2) > 0.02f && Y1 != Y2) {
    // Sorted, so the box may be dragged in any direction.
    q.view_xmin = std::min(X1, X2), q.view_xmax = std::max(X1, X2);
    q.view_ymin = std::min(Y1, Y2), q.view_ymax = std::max(Y1, Y2);
  } else {
    // A drag of 0.02 or less in x, in data units, counts as a click: from 10.00 to 10.01 the
    // picture keeps its limits.
    q.view_xmin = q.drawn_xmin, q.view_xmax = q.drawn_xmax, q.view_ymin = q.drawn_ymin, q.view_ymax = q.drawn_ymax;
  }
  Draw_Quick_View(q.view_xmin, q.view_xmax, q.view_ymin, q.view_ymax);
}

bool Quick_View_To_Main() {
  Quick_View_Type& q = Quick_View;
  if (q.names.empty()) return false;
  // Fitting and the other editions use other mode words, so they are refused here together with
  // the contour and 3D modes.
  if (!Mode_Is("none") && !Mode_Is("single") && !Mode_Is_Multi()) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1,
                     "Unable to add profile to main\rwindow in mode 2D contour, 3D, 3D Surf\ror fitting", "Warning");
    return false;
  }
  bool failed = false;
  std::string message;
  Set_Profile_XSpace(q.qv_pattern, q.qv_profile, failed, message);
  if (failed) {
    korv::Error_Message(Trimmed(message));
    return false;
  }
  // The number of the profile in the store, from 1: that of the active refinement profile if the
  // user agrees to overwrite it, otherwise the next one.
  int place = 0;
  if (Plot_State.prf_shown && Profile_Store.ProfilePRFactive > 0) {
    const int a = Profile_Store.ProfilePRFactive;
    if (gui::message_box(gui::BoxButtons::YesNo, gui::BoxIcon::Question, 1,
                         "The main window contain a PRF profile:\r\r" + Trimmed(Profile_Store.profile(a).file_name) +
                             "\r\rDo you want overwrite this profile?",
                         "Warning") != gui::exit_yes)
      return false;
    place = a;
  } else {
    // Room is checked before the count is raised, so a refusal leaves nperfiles as it was.
    if (!Store_Has_Room(message)) {
      korv::Error_Message(message);
      return false;
    }
    place = ++Profile_Store.nperfiles;
    Plot_State.prf_shown = true;
    Profile_Store.PRF_Loaded = true;
  }
  Copy_Pattern_Record(q.qv_pattern, Profile_Store.pattern(place));
  Copy_Profile_Record(q.qv_profile, Profile_Store.profile(place));
  Profile_Shown(place) = true;
  // The quick view was the last drawing target; without this the rebuilt plot could go to the
  // wrong window.
  gui::draw_select_window(0);
  Plot_ReMake();
  return true;
}

bool ihand_winqvprf(const gui::Message& m) {
  Quick_View_Type& q = Quick_View;
  // False tells the caller that the message is not for this window; all others count as handled,
  // even when nothing was done.
  if (q.qv_window <= 0 || m.window != q.qv_window) return false;
  if (m.kind == gui::MessageKind::Command) {
    switch (m.value1) {
      case 40127: {
        std::string dir;
        // Cancelling the dialog keeps the present list.
        if (gui::select_directory("Select Directory to Search", q.qv_dir, dir)) Quick_View_List(dir);
        break;
      }
      case 40103: Quick_View_Show(q.qv_index - 1); break;
      case 40131:
        // qv_index counts from 1 and names from 0, so names[qv_index] is already the next file: at
        // 1 of 3 it is the second.
        if (q.qv_index >= 1 && q.qv_index < static_cast<int>(q.names.size()))
          std::printf(" %d %s\n", q.qv_index + 1,
                      (Trimmed(q.qv_dir) + "/" + q.names[static_cast<size_t>(q.qv_index)]).c_str());
        Quick_View_Show(q.qv_index + 1);
        break;
      case 40126: Quick_View_To_Main(); break;
      case 40114:
        gui::close_child_window(q.qv_window);
        break;
      default: break;
    }
  } else if (m.kind == gui::MessageKind::CloseRequest) {
    // The title screen takes no mouse messages.
    if (Mode_Is("none"))
      for (const gui::MessageKind k :
           {gui::MessageKind::MouseMove, gui::MessageKind::MouseUp, gui::MessageKind::MouseDown})
        gui::enable_message(k, false);
    gui::close_child_window(q.qv_window);
  } else if (m.kind == gui::MessageKind::Expose && q.qv_bitmap > 0) {
    // An uncovered window is restored from the bitmap, with no new reading or drawing.
    gui::bitmap_put(q.qv_window, q.qv_bitmap);
  } else if (m.kind == gui::MessageKind::Resize) {
    // A new size needs a new image; the view limits are passed on, so a zoom survives the resize.
    if (q.names.empty()) Quick_View_Prompt();
    else Draw_Quick_View(q.view_xmin, q.view_xmax, q.view_ymin, q.view_ymax);
  } else if (m.kind == gui::MessageKind::MouseDown || m.kind == gui::MessageKind::MouseUp ||
             m.kind == gui::MessageKind::MouseMove) {
    Quick_View_Mouse(m);
  }
  // The button and the close request both end here, after the window is gone: the handle is
  // cleared, the menu entry comes back and drawing returns to the main window. The check has to
  // stay behind the branches that close it.
  if (!gui::find_window(q.qv_window)) {
    q.qv_window = -1;
    gui::menu_set_enabled(40030, true);
    gui::draw_select_window(0);
  }
  return true;
}

}  // namespace curvidex
