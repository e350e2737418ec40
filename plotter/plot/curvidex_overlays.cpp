/*
 * Draws temporary marks over the finished 2-D plot and collects the points of an excluded region.
 * The two marking functions switch to the plot area in the view's units, draw thick lines there
 * and return to whole-window units. The label box goes another way: the pointer is converted from
 * plot to window units, the box is placed, and the texts are drawn with the box itself as drawing
 * area. The drawing functions take their geometry from Plot_State, so the plot has to be laid out
 * before they are called.
 */
#include "curvidex_overlays.h"

#include <algorithm>

#include "curvidex_graph2d.h"
#include "curvidex_hklgen.h"
#include "curvidex_plot_state.h"
#include "korv_gui.h"

namespace curvidex {

namespace gui = korv::gui;

// Both vectors are filled together by a successful Excluded_Region_Points and then have equal
// length; a call that finds too little leaves the earlier contents in place.
std::vector<float> excluded_x, excluded_y;

namespace {

// Colours are packed as red + 256 * green + 65536 * blue, so Magenta is full red and blue without
// green.
constexpr int Red = 255, Magenta = 255 + 65536 * 255, Light_Grey = 220 + 256 * 220 + 65536 * 220,
              White = 255 + 256 * 255 + 65536 * 255;

void Whole_Window() {
  const Plot_State_Type& s = Plot_State;
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(s.window_x0, s.window_y0, s.window_width, s.window_height);
}

// The main window as target, the plot area with the view's units.
void Plot_Area_Of_View() {
  const Plot_State_Type& s = Plot_State;
  gui::draw_select_window(0);
  Whole_Window();
  gui::plot_area(s.area_x1, s.area_y1, s.area_x2, s.area_y2);
  gui::plot_units(s.view_xmin, s.view_ymin, s.view_xmax, s.view_ymax);
  gui::plot_clip(true);
}

// Undoes the clipping, units and line style of a mark. The colour stays that of the mark, so later
// drawing has to set its own.
void Back_To_Window() {
  gui::plot_clip(false);
  Whole_Window();
  gui::draw_line_style(gui::LineStyle::Solid, 1);
}

}  // namespace

void Mark_PRF_Reflections(int n, std::span<const int> list) {
  if (n <= 0) return;
  const Plot_State_Type& s = Plot_State;
  const int a = Profile_Store.ProfilePRFactive;
  // Profiles are numbered from 1 and 0 stands for no active one; leaving here keeps the drawing
  // state untouched.
  if (a < 1 || a > Profile_Store.nperfiles) return;
  const Profile_Info_Type& info = Profile_Store.profile(a);
  // The smallest of the count and the two array sizes bounds r, so both lookups below stay inside
  // their arrays.
  const int nref = std::min({info.nref, info.refl_pos.size(), info.refl_phase.size()});
  Plot_Area_Of_View();
  gui::draw_colour(Red);
  gui::draw_line_style(gui::LineStyle::Solid, 3);
  for (int i = 0; i < std::min(n, static_cast<int>(list.size())); ++i) {
    const int r = list[static_cast<size_t>(i)];
    if (r < 1 || r > nref) continue;
    const int p = info.refl_phase(r);
    // Layout_Tick_Rows caps the number of rows, so a high phase number can have no row to mark.
    if (p < 1 || p > s.n_tick_rows) continue;
    const float x = info.refl_pos(r);
    float top = 0, bottom = 0;
    Drawn_Tick_Row(p, top, bottom);
    gui::plot_line(x, top, x, bottom);
  }
  Back_To_Window();
}

void Mark_Generated_Reflections(int n, std::span<const int> list) {
  if (n <= 0) return;
  const Plot_State_Type& s = Plot_State;
  const HKL_Gen_State_Type& g = HKL_Gen_State;
  Plot_Area_Of_View();
  gui::draw_colour(Magenta);
  gui::draw_line_style(gui::LineStyle::Solid, 3);
  for (int i = 0; i < std::min(n, static_cast<int>(list.size())); ++i) {
    const int j = list[static_cast<size_t>(i)];
    // The count and the vector are separate fields, so j must pass both limits before j - 1 is
    // used as index.
    if (j < 1 || j > g.n_ticks || j > static_cast<int>(g.ticks.size())) continue;
    const HKL_Tick_Type& t = g.ticks[static_cast<size_t>(j - 1)];
    gui::plot_line(t.x, s.view_ymin, t.x, t.y);
  }
  Back_To_Window();
}

Label_Box_Type Label_Box_At(float x0, float y0, int n, int width) {
  const Plot_State_Type& s = Plot_State;
  Label_Box_Type b{x0, y0, x0 + 10.0f * static_cast<float>(width), y0 + 20.0f * static_cast<float>(n)};
  // The window_width field serves as the coordinate of the right edge. A box of 100 units at x =
  // 1150 in a 1200 unit window would end at 1250, so it moves 600 left to 550..650; one that ends
  // exactly at 1200 stays.
  if (b.x2 > s.window_width) {
    const float d = 0.5f * (s.window_width - s.window_x0);
    b.x1 -= d;
    b.x2 -= d;
  }
  if (b.y2 > s.window_height) {
    const float d = 0.5f * (s.window_height - s.window_y0);
    b.y1 -= d;
    b.y2 -= d;
  }
  return b;
}

void Draw_Label_Box(float px, float py, int n, int width, std::span<const std::string> labels) {
  if (n < 1) return;
  const Plot_State_Type& s = Plot_State;
  n = std::min(n, static_cast<int>(labels.size()));
  if (n < 1) return;
  // A width of 0 would give a box of no extent and a division by zero in the text size.
  width = std::max(width, 1);
  // 1. The pointer in window units, and the box beside it.
  gui::draw_select_window(0);
  Whole_Window();
  gui::plot_area(s.area_x1, s.area_y1, s.area_x2, s.area_y2);
  // The conversion needs the units of the plot as drawn, plot_xmin and its companions, not the
  // view units that the marks use.
  gui::plot_units(s.plot_xmin, s.plot_ymin, s.plot_xmax, s.plot_ymax);
  const gui::DrawPoint p = gui::user_to_graphics(px, py);
  const Label_Box_Type b = Label_Box_At(p.x, p.y, n, width);
  // 2. Light grey, raised: bottom and right edges black, left and top white.
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  gui::draw_colour(Light_Grey);
  gui::draw_fill(gui::FillMode::Solid);
  gui::draw_rectangle(b.x1, b.y1, b.x2, b.y2);
  gui::draw_fill(gui::FillMode::Outline);
  gui::draw_colour(0);
  gui::draw_line(b.x1, b.y1, b.x2, b.y1);
  gui::draw_line(b.x2, b.y1, b.x2, b.y2);
  gui::draw_colour(White);
  gui::draw_line(b.x1, b.y1, b.x1, b.y2);
  gui::draw_line(b.x1, b.y2, b.x2, b.y2);
  // 3. The box as drawing area, 0..width by 0..n; characters of 0.007 by
  // 0.015 of the window, label i centred on row i.
  const float w = s.window_width - s.window_x0, h = s.window_height - s.window_y0;
  // The drawing area is given in fractions of the window: a box from 600 to 800 in a window of
  // 1200 runs from 0.5 to 0.667.
  gui::draw_area((b.x1 - s.window_x0) / w, (b.y1 - s.window_y0) / h, (b.x2 - s.window_x0) / w,
                 (b.y2 - s.window_y0) / h);
  gui::draw_units(0, 0, static_cast<float>(width), static_cast<float>(n));
  gui::draw_colour(0);
  gui::draw_text_font(101);
  gui::draw_text_style(gui::TextJustify::Left);
  // Text size counts relative to the drawing area, so the window fraction is divided by the box's
  // share. For a box 200 wide in 1200, 0.007 becomes 0.042, which is again 8.4 window units.
  gui::draw_text_size(0.007f * w / (b.x2 - b.x1), 0.015f * h / (b.y2 - b.y1));
  // With a height of 800 this is 0.3 of a row, so label 1 is placed at 0.2 in row 0..1.
  const float half_text = 0.5f * 0.015f * h / 20.0f;  // rows: 20 window units each
  for (int i = 1; i <= n; ++i)
    gui::draw_text(0.5f, static_cast<float>(i) - 0.5f - half_text, labels[static_cast<size_t>(i - 1)]);
  // 4. The whole window again.
  Whole_Window();
}

void Excluded_Region_Points(const Diffraction_Pattern& pattern, const Profile_Info_Type& info, int k, float xlo,
                            float xhi, int& status) {
  if (k < 1 || k > info.excl_min.size() || k > info.excl_max.size()) return;
  const int npts = std::min(pattern.npts, pattern.x.size());
  if (npts < 1 || pattern.y.size() < npts) return;
  const std::span<const float> x(pattern.x.data(), static_cast<size_t>(npts));
  int first = 0, last = 0;
  if (!Excluded_Region_Points(x, info.excl_min(k), info.excl_max(k), xlo, xhi, first, last)) return;
  status = 0;
  // The bounds are 1-based and inclusive: first 3 and last 5 copy from data() + 2 up to but not
  // including data() + 5, three points.
  excluded_x.assign(pattern.x.data() + first - 1, pattern.x.data() + last);
  excluded_y.assign(pattern.y.data() + first - 1, pattern.y.data() + last);
}

}  // namespace curvidex
