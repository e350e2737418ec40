/*
 * Runs the graphics mode of the main window: a message loop turns toolbar commands, mouse and
 * window events into changes of the shared View, Map and Graphics, followed by a redraw. Draw_Map
 * rebuilds the section and draws contours, fills or a surface from it; Draw_Isosurface paints a
 * mesh that was built and turned beforehand. Both draw into the View.Picture bitmap and copy it to
 * the window, or draw on a hardcopy page once one is begun. A new isosurface needs its steps in
 * order: model reset, mesh, plot box, drawing. The menu states are saved before the menu is
 * replaced and restored on leaving.
 */
#include "densiview_window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <sstream>
#include <vector>

#include "densiview_map_files.h"
#include "densiview_shell.h"
#include "densiview_view_commands.h"
#include "korv_atoms_expansion.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_maps_calculations_isosurface.h"
#include "korv_string_utilities.h"

namespace densiview {

namespace gui = korv::gui;

Graphics_Context Graphics;

namespace {

// Number of points the mesh array has room for; Build_Iso_Mesh clamps the count it gets back to
// this, so loops up to N_Mesh stay inside the array.
constexpr int Max_Mesh = 500000;

// Level colours of the two built-in sets.
constexpr int Set_1[20][3] = {{128, 255, 255}, {55, 255, 255}, {0, 255, 255},  {181, 218, 255}, {77, 166, 255},
                              {6, 131, 255},   {153, 153, 255}, {94, 94, 255}, {0, 0, 249},     {0, 0, 170},
                              {231, 81, 16},   {241, 107, 50}, {255, 128, 0},  {255, 152, 49},  {230, 169, 9},
                              {247, 189, 36},  {249, 205, 89}, {206, 191, 2},  {251, 232, 2},   {254, 240, 73}};
constexpr int Set_2[20][3] = {{68, 120, 57},  {73, 150, 57},  {76, 186, 54},  {44, 252, 3},   {166, 163, 72},
                              {199, 194, 55}, {224, 218, 33}, {250, 242, 0},  {120, 48, 6},  {158, 67, 14},
                              {214, 91, 19},  {250, 144, 82}, {238, 167, 242}, {223, 99, 230}, {226, 50, 235},
                              {242, 3, 255},  {31, 95, 115},  {37, 132, 161}, {18, 161, 204}, {3, 204, 255}};

// Buffers that only grow: a redraw allocates nothing once they are large enough.
std::vector<gui::ContourSegment> segments;
gui::ContourPolygons bands;
std::vector<float> px, py, transposed;
std::vector<int> surface_bands;
korv::Array1<int> mesh_counts;
// One group of mesh points that is painted as a unit: its mean z is the sort key, first the index
// of its first point in the mesh.
struct Mesh_Group {
  float z;
  int first;
};
std::vector<Mesh_Group> groups;

// Ends the loop of Graphics_Window, which clears it before starting, so an earlier leave has no
// effect on the next entry.
bool leave_requested = false;

void error_box(const std::string& text) {
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1, text, "Error Message");
}
void info_box(const std::string& text) {
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1, text, "Information Message");
}

// Numbers other than 2, 3 and 4 draw a solid line, so an odd value in the settings still gives a
// visible level.
gui::LineStyle line_style(int type) {
  switch (type) {
    case 2: return gui::LineStyle::Dotted;
    case 3: return gui::LineStyle::Dashed;
    case 4: return gui::LineStyle::DashDot;
    default: return gui::LineStyle::Solid;
  }
}

// 800 x 600 stands in when the window has no record or no size yet. Both results are therefore
// above 0, which Draw_Map and hardcopy_size need, as they divide by them.
void window_size(int& w, int& h) {
  const gui::WindowRecord* r = gui::find_window(0);
  w = r != nullptr && r->width > 0 ? r->width : 800;
  h = r != nullptr && r->height > 0 ? r->height : 600;
}

// Frees the old bitmap before making one of the present window size, so it can be called again
// after each resize. It must run before the first drawing, which selects View.Picture.
void make_picture() {
  if (View.Picture != 0) gui::bitmap_destroy(View.Picture);
  int w = 0, h = 0;
  window_size(w, h);
  View.Picture = gui::bitmap_create(w, h);
}

void redraw() {
  if (View.Draw_Mode == 4)
    Draw_Isosurface();
  else
    Draw_Map();
}

// Sets areas and units back to the unit square. A drawing leaves its own plot area and units
// behind, and the next one would otherwise start from them.
void reset_graphics_area() {
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(0, 0, 1, 1);
  gui::plot_area(0, 0, 1, 1);
  gui::plot_units(0, 0, 1, 1);
}

// Where grid point (i, j) of the section (counted from 0) lies in plot units.
void section_frame(float& x0, float& y0, float& dx, float& dy) {
  const Map_View& v = View;
  if (v.Plane_Mode) {
    x0 = v.Plane_U(1);
    y0 = v.Plane_V(1);
    dx = std::fabs(v.Plane_U(2) - v.Plane_U(1)) / static_cast<float>(Plane_Points_Per_Side - 1);
    dy = std::fabs(v.Plane_V(2) - v.Plane_V(1)) / static_cast<float>(Plane_Points_Per_Side - 1);
  } else if (v.Resampled) {
    x0 = v.Box_Lo(1);
    y0 = v.Box_Lo(2);
    dx = v.Box_Step(1);
    dy = v.Box_Step(2);
  } else {
    x0 = v.Sec_H(1);
    y0 = v.Sec_V(1);
    // The points span n - 1 intervals: 5 points from 0 to 1 are 0.25 apart. A single point has no
    // interval, and the step of 1 avoids a division by 0.
    dx = v.N_H > 1 ? (v.Sec_H(2) - v.Sec_H(1)) / static_cast<float>(v.N_H - 1) : 1.0f;
    dy = v.N_V > 1 ? (v.Sec_V(2) - v.Sec_V(1)) / static_cast<float>(v.N_V - 1) : 1.0f;
  }
}

// Level k draws with palette entry 196 + k, which Install_Level_Colours fills. Widths from the
// settings are held to 1 .. 5 here, so other code may store them as typed.
void set_level_pen(int k) {
  gui::draw_colour_index(196 + k);
  gui::draw_line_style(line_style(Graphics.Settings.Line_Type(k)), std::clamp(Graphics.Settings.Line_Width(k), 1, 5));
}

// Each level is traced by itself; the segments come back in grid steps counted from 0 and
// section_frame's origin and steps carry them into plot units.
void draw_contour_lines(std::span<const float> grid, int nh, int nv) {
  float x0 = 0, y0 = 0, dx = 1, dy = 1;
  section_frame(x0, y0, dx, dy);
  for (int k = 1; k <= View.N_Levels; ++k) {
    segments.clear();
    gui::contour_segments(grid, nh, nv, View.Level_Value(k), segments);
    set_level_pen(k);
    for (const gui::ContourSegment& s : segments)
      gui::plot_line(x0 + s.x1 * dx, y0 + s.y1 * dy, x0 + s.x2 * dx, y0 + s.y2 * dy);
  }
  // The last level's pen may be dashed or wide; the frame and axes drawn next need a plain one.
  gui::draw_line_style(gui::LineStyle::Solid, 1);
}

void draw_filled_contours(std::span<const float> grid, int nh, int nv) {
  float x0 = 0, y0 = 0, dx = 1, dy = 1;
  section_frame(x0, y0, dx, dy);
  gui::draw_fill(gui::FillMode::Solid);
  const float top = std::numeric_limits<float>::max();
  for (int k = 1; k <= View.N_Levels; ++k) {
    bands.clear();
    // Band k reaches from level k to level k + 1. The top band has no upper level, so the largest
    // float closes it and the highest densities are filled too. Values below level 1 stay
    // background.
    const float hi = k < View.N_Levels ? View.Level_Value(k + 1) : top;
    gui::contour_bands(grid, nh, nv, View.Level_Value(k), hi, bands);
    gui::draw_colour_index(196 + k);
    for (int p = 0; p < bands.size(); ++p) {
      px.clear();
      py.clear();
      for (int q = bands.begin(p); q < bands.end(p); ++q) {
        px.push_back(x0 + bands.x[static_cast<size_t>(q)] * dx);
        py.push_back(y0 + bands.y[static_cast<size_t>(q)] * dy);
      }
      gui::plot_polygon(px, py);
    }
  }
  gui::draw_fill(gui::FillMode::Outline);
}

void draw_legend() {
  gui::draw_colour_index(120);
  gui::draw_text_style(gui::TextJustify::Left);
  gui::draw_text(0.05f, 0.95f, korv::trimmed(Map.Title));
  const int n = View.N_Levels;
  // The rows share a height of 0.80: with 10 levels they are 0.08 apart and the first sits at 0.90
  // - 0.04 = 0.86. The max keeps the division valid for no levels.
  const float top = 0.90f, bottom = 0.10f, step = (top - bottom) / static_cast<float>(std::max(n, 1));
  gui::draw_rectangle(0.85f, bottom, 0.98f, top);
  for (int k = 1; k <= n; ++k) {
    View.Level_Text(k) = korv::fixed_text(korv::io::fmt("(f10.3)", View.Level_Value(k)), 15);
    const float y = top - (static_cast<float>(k) - 0.5f) * step;
    set_level_pen(k);
    gui::draw_line(0.855f, y, 0.875f, y);
    gui::draw_line_style(gui::LineStyle::Solid, 1);
    gui::draw_colour_index(120);
    gui::draw_text_style(gui::TextJustify::Right);
    gui::draw_text(0.975f, y - 0.008f, korv::trimmed(View.Level_Text(k)));
  }
  gui::draw_text_style(gui::TextJustify::Left);
}

const char* axis_name(int axis) { return axis == 1 ? "x/a" : axis == 2 ? "y/b" : "z/c"; }

}  // namespace

// Levels outside 1 .. 20 take the nearest end's colour. The built-in tables count from 0 and
// User_Colour from 1, hence the k + 1; a set other than 2 or 3 uses the first table.
int Set_Colour(int set, int level) {
  const int k = std::clamp(level, 1, 20) - 1;
  if (set == 3) return Graphics.Settings.User_Colour(k + 1);
  const int(*t)[3] = set == 2 ? Set_2 : Set_1;
  return gui::rgb_colour(t[k][0], t[k][1], t[k][2]);
}

void Install_Level_Colours() {
  // Fills all 20 entries whatever N_Levels is, so a later rise in the number of levels needs no
  // new palette.
  for (int k = 1; k <= 20; ++k) gui::palette_set(196 + k, Set_Colour(Graphics.Settings.Colour_Set, k));
}

void Install_View_Colours() {
  Install_Level_Colours();
  // Atom discs: in the section, below it, above it.
  gui::palette_set(16, gui::rgb_colour(255, 40, 40));
  gui::palette_set(128, gui::rgb_colour(255, 170, 0));
  gui::palette_set(192, gui::rgb_colour(60, 200, 60));
  // Isosurface depths: 95 the farthest (dark red) to 83 the nearest (light yellow).
  for (int i = 83; i <= 95; ++i) {
    // t goes from 0 at entry 95 to 1 at entry 83; entry 89 gets 0.5, the colour halfway. The range
    // has to match the indices Depth_Colour returns.
    const float t = static_cast<float>(95 - i) / 12.0f;
    gui::palette_set(i, gui::colour_between(gui::rgb_colour(110, 20, 10), gui::rgb_colour(255, 240, 150), t));
  }
}

void Draw_Oblique_Frame(const korv::Mat<float, 2, 4>& c) {
  for (int i = 1; i <= 4; ++i) {
    // Joins the corners in the order 1-2-3-4 and closes with 4-1, since 4 % 4 + 1 = 1.
    const int j = i % 4 + 1;
    gui::plot_line(c(1, i), c(2, i), c(1, j), c(2, j));
  }
  // Tick lengths and label distances are fixed in pixels. The difference of two converted points
  // gives them in plot units, so they do not grow or shrink with the map's scale; fabs takes out
  // the direction of the axes.
  const gui::DrawPoint o = gui::pixel_to_user(0, 0), p4 = gui::pixel_to_user(4, 4), p15 = gui::pixel_to_user(15, 15);
  const float tick_x = std::fabs(p4.x - o.x), tick_y = std::fabs(p4.y - o.y);
  const float off_x = std::fabs(p15.x - o.x), off_y = std::fabs(p15.y - o.y);
  for (int i = 0; i <= 10; ++i) {
    const float t = static_cast<float>(i) / 10.0f;
    // Edge 1-4 carries the ticks of the horizontal axis and edge 1-2 those of the vertical one.
    // Each has eleven, a tenth of the edge apart, so they follow a slanted edge.
    const float ax = c(1, 1) + t * (c(1, 4) - c(1, 1)), ay = c(2, 1) + t * (c(2, 4) - c(2, 1));
    gui::plot_line(ax, ay, ax, ay - tick_y);
    const float bx = c(1, 1) + t * (c(1, 2) - c(1, 1)), by = c(2, 1) + t * (c(2, 2) - c(2, 1));
    gui::plot_line(bx, by, bx - tick_x, by);
  }
  // The labels below are section limits in cell fractions, which do not describe the in-plane axes
  // of a general plane.
  if (View.Plane_Mode) return;
  gui::draw_text_style(gui::TextJustify::Centre);
  gui::plot_text(c(1, 1), c(2, 1) - off_y, korv::io::fmt("(f4.1)", View.Sec_H(1)));
  gui::plot_text(c(1, 4), c(2, 4) - off_y, korv::io::fmt("(f4.1)", View.Sec_H(2)));
  gui::draw_text_style(gui::TextJustify::Right);
  gui::plot_text(c(1, 1) - off_x, c(2, 1), korv::io::fmt("(f4.1)", View.Sec_V(1)));
  gui::plot_text(c(1, 2) - off_x, c(2, 2), korv::io::fmt("(f4.1)", View.Sec_V(2)));
  gui::draw_text_style(gui::TextJustify::Centre);
}

// Covers the parts of the plot box outside the parallelogram with two triangles in background
// colour, entry 0. It must follow the contours and atoms, which it trims, and precede the frame,
// whose edges it would paint over.
void Mask_Oblique_Corners(const korv::Mat<float, 2, 4>& c, int edge_flag) {
  const float xl = View.Box_Lo(1), xh = View.Box_Hi(1), yl = View.Box_Lo(2), yh = View.Box_Hi(2);
  gui::draw_fill(gui::FillMode::Solid);
  gui::draw_colour_index(0);
  const auto tri = [](float ax, float ay, float bx, float by, float cx, float cy) {
    const float x[3] = {ax, bx, cx}, y[3] = {ay, by, cy};
    gui::plot_polygon(x, y);
  };
  if (edge_flag == 1) {
    // Vertical sides: the triangles below edge 1-4 and above edge 2-3.
    tri(c(1, 1), c(2, 1), c(1, 4), c(2, 4), c(2, 1) > c(2, 4) ? xl : xh, yl);
    // The third vertex is the box corner above the lower end of the edge: if corner 2 lies lower
    // than corner 3, the gap is at the left and the vertex is (xl, yh).
    tri(c(1, 2), c(2, 2), c(1, 3), c(2, 3), c(2, 2) < c(2, 3) ? xl : xh, yh);
  } else {
    // The triangles left of edge 1-2 and right of edge 3-4.
    tri(c(1, 1), c(2, 1), c(1, 2), c(2, 2), xl, c(1, 1) > c(1, 2) ? yl : yh);
    tri(c(1, 3), c(2, 3), c(1, 4), c(2, 4), xh, c(1, 4) < c(1, 3) ? yl : yh);
  }
  gui::draw_fill(gui::FillMode::Outline);
  gui::draw_colour_index(120);
}

void Draw_Atoms_On_Section() {
  Map_Data& m = Map;
  const Map_View& v = View;
  // The atoms of the whole cell are expanded once and reused for each redraw. Graphics_Window
  // drops the list and this flag on leaving; code that changes the atoms in between has to clear
  // the flag too.
  if (!v.Cell_Atoms_Made) {
    korv::Extend_Atom_List(m.SpG, m.Atoms, m.Cell_Atoms, true);
    View.Cell_Atoms_Made = true;
  }
  const int dir = std::clamp(v.View_Dir, 1, 3);
  const korv::Vec3i ax = dir == 1 ? korv::Vec3i{{1, 2, 3}} : dir == 2 ? korv::Vec3i{{2, 3, 1}} : korv::Vec3i{{3, 1, 2}};
  const float depth = v.Sec_D(1) + static_cast<float>(v.Layer(dir) - 1) * v.Sec_Step(3);
  // An atom counts as belonging to a layer when it lies within one layer step on either side. With
  // added layers the bounds entered for the sum take the place of this slab.
  float d_lo = depth - v.Sec_Step(3), d_hi = depth + v.Sec_Step(3);
  if (v.Adding_Layers) {
    d_lo = v.Add_Low;
    d_hi = v.Add_High;
  }
  // Lattice translations from nint(minimum) - 1 to nint(maximum) on each
  // axis; of them only those that can bring an atom into the section's
  // window are tried (the others fail its test), so that wide limits cost
  // no more than the atoms they show.
  const float e = Map_Eps;
  korv::Vec<double, 3> w_lo{}, w_hi{};
  {
    const double lo[3] = {v.Sec_H(1), v.Sec_V(1), d_lo}, hi[3] = {v.Sec_H(2) + e, v.Sec_V(2) + e, d_hi + e};
    // lo and hi come in the order horizontal, vertical, depth. ax(k) stores them under the cell
    // axis they belong to, which is how translations looks them up.
    for (int k = 1; k <= 3; ++k) {
      w_lo(ax(k)) = lo[k - 1];
      w_hi(ax(k)) = hi[k - 1];
    }
  }
  // Just under the largest 32-bit int. Converting a larger double to int is undefined, and the gap
  // lets the loops below step past their last value without overflow.
  constexpr double int_room = 2.0e9;
  auto translations = [&](const korv::Atom_Type& a, int axis, int& from, int& to) {
    // A plane cuts the cell at any angle, so no window per axis is known: the translations -1, 0
    // and 1 on each axis are tried, 27 places for each atom.
    double f = -1.0, t = 1.0;
    if (!v.Plane_Mode) {
      // With limits 0 to 100, a depth window of 40 to 41 and an atom at 0.2, from is max(-1, 38) =
      // 38 and to is min(100, 42) = 42: five translations instead of 102. The extra cell on both
      // sides absorbs rounding.
      f = std::max(std::nearbyint(static_cast<double>(m.Map_Lim(1, axis))) - 1.0,
                   std::floor(w_lo(axis) - a.x(axis)) - 1.0);
      t = std::min(std::nearbyint(static_cast<double>(m.Map_Lim(2, axis))), std::ceil(w_hi(axis) - a.x(axis)) + 1.0);
    }
    from = static_cast<int>(std::clamp(f, -int_room, int_room));
    to = static_cast<int>(std::clamp(t, -int_room, int_room));
    return to < from ? 0.0 : static_cast<double>(to) - from + 1.0;
  };
  const gui::DrawPoint o = gui::pixel_to_user(0, 0), r15 = gui::pixel_to_user(15, 0);
  // The disc radius is 15 pixels expressed in plot units, independent of the scale of the map.
  const float radius = std::fabs(r15.x - o.x);
  for (int n = 1; n <= m.Cell_Atoms.natoms; ++n) {
    const korv::Atom_Type& a = m.Cell_Atoms.atom(n);
    const std::string label(korv::trimmed(a.label));
    // Labels beginning with PK, in either case, are peaks; they are left out unless the user asked
    // for them in atoms_command.
    if (!v.Peaks_On && label.size() >= 2 && std::toupper(label[0]) == 'P' && std::toupper(label[1]) == 'K') continue;
    korv::Vec3i t_lo{}, t_hi{};
    for (int axis = 1; axis <= 3; ++axis) translations(a, axis, t_lo(axis), t_hi(axis));
    for (int i = t_lo(1); i <= t_hi(1); ++i)
      for (int j = t_lo(2); j <= t_hi(2); ++j)
        for (int k = t_lo(3); k <= t_hi(3); ++k) {
          const korv::Vec3f x{{a.x(1) + static_cast<float>(i), a.x(2) + static_cast<float>(j), a.x(3) + static_cast<float>(k)}};
          float pu = 0, pv = 0, side = 0;
          if (v.Plane_Mode) {
            const korv::Vec3f p = Cart_To_Plane(v, Frac_To_Cart(m.Cell, x));
            // Plane coordinates are in Å: the atom must be inside the shown window and at most 0.1
            // above or below the plane's height.
            if (p(1) < v.Plane_U(1) || p(1) > v.Plane_U(2) + e || p(2) < v.Plane_V(1) || p(2) > v.Plane_V(2) + e ||
                p(3) < v.Plane_Height - 0.1f || p(3) > v.Plane_Height + 0.1f + e)
              continue;
            pu = p(1);
            pv = p(2);
            side = p(3) - v.Plane_Height;
          } else {
            if (x(ax(1)) < v.Sec_H(1) || x(ax(1)) > v.Sec_H(2) + e || x(ax(2)) < v.Sec_V(1) ||
                x(ax(2)) > v.Sec_V(2) + e || x(ax(3)) < d_lo || x(ax(3)) > d_hi + e)
              continue;
            pu = x(ax(1));
            pv = x(ax(2));
            // The window test above is in cell fractions, but an oblique section is plotted in
            // Cartesian units, so the place of the disc has to be converted.
            if (m.Oblique(dir)) {
              const korv::Vec3f c = Frac_To_Cart(m.Cell, x);
              pu = c(ax(1));
              pv = c(ax(2));
            }
            side = x(ax(3)) - depth;
          }
          // A filled disc in the colour of its side of the section.
          gui::draw_colour_index(std::fabs(side) <= e ? 16 : side < 0 ? 128 : 192);
          // draw_circle takes drawing units and not plot units, so the centre is converted, and
          // the radius is taken from a second converted point.
          const gui::DrawPoint g = gui::user_to_graphics(pu, pv), g2 = gui::user_to_graphics(pu + radius, pv);
          gui::draw_fill(gui::FillMode::Solid);
          gui::draw_circle(g.x, g.y, std::fabs(g2.x - g.x));
          // Its label at once, at the plot point.
          gui::draw_fill(gui::FillMode::Outline);
          gui::draw_colour_index(120);
          if (!label.empty()) {
            gui::draw_text_style(gui::TextJustify::Left);
            gui::draw_text(g.x, g.y, label.substr(0, 20));
            gui::draw_text_style(gui::TextJustify::Centre);
          }
        }
  }
  gui::draw_fill(gui::FillMode::Outline);
  gui::draw_colour_index(120);
}

namespace {

// Starts a drawing: the picture (or the hardcopy page when one is begun)
// cleared in the background colour.  True when it is the page.
bool begin_picture(const Map_View& v) {
  const bool page = gui::hardcopy_active();
  // On a page the bitmap must not be selected, or the drawing would go into the window's picture
  // instead of the hardcopy.
  if (!page) gui::draw_select_bitmap(v.Picture);
  reset_graphics_area();
  // Entries 0 and 120 are set again for each drawing, so everything drawn with them follows the
  // view's present background and foreground colours.
  gui::palette_set(0, v.Back_Colour);
  gui::palette_set(120, v.Fore_Colour);
  gui::draw_clear(v.Back_Colour);
  return page;
}

}  // namespace

void Draw_Map() {
  Map_View& v = View;
  const bool page = begin_picture(v);
  // Must come before the rest: the section limits, the box, the corners and the Resampled flag
  // read below belong to the section built here. Callers therefore change View or Map and simply
  // draw again.
  Build_Section(Map, v);
  int w = 0, h = 0;
  window_size(w, h);
  // The legend's box starts at 0.85 of the width. The map moves left and narrows for it, ending at
  // 0.45 + 0.34 = 0.79 at the most.
  const float centre = v.Legends_On ? 0.45f : 0.5f, usable = (v.Legends_On ? 0.68f : 0.75f) * static_cast<float>(w);
  const int dir = std::clamp(v.View_Dir, 1, 3);
  const korv::Vec3i ax = dir == 1 ? korv::Vec3i{{1, 2, 3}} : dir == 2 ? korv::Vec3i{{2, 3, 1}} : korv::Vec3i{{3, 1, 2}};
  // These sections lie in Cartesian plot units with their own four corners; the others are plotted
  // in cell fractions with ordinary axes.
  const bool framed = v.Plane_Mode || v.Resampled;
  float p = 1, q = 1;
  if (framed) {
    p = std::fabs(v.Box_Hi(1) - v.Box_Lo(1));
    q = std::fabs(v.Box_Hi(2) - v.Box_Lo(2));
  } else {
    // A fraction times the cell edge gives Å, so both sides are in the same unit before the scale
    // is chosen.
    p = std::fabs(v.Sec_H(2) - v.Sec_H(1)) * static_cast<float>(Map.Cell.cell_len(ax(1)));
    q = std::fabs(v.Sec_V(2) - v.Sec_V(1)) * static_cast<float>(Map.Cell.cell_len(ax(2)));
  }
  // p and q are divisors below; a section without extent counts as 1 Å wide.
  if (p <= Map_Eps) p = 1;
  if (q <= Map_Eps) q = 1;
  // One scale, in pixels per Å, for both directions keeps the map's proportions. For a window of
  // 800 x 600, p = 10, q = 5 and no legend it is min(600/10, 408/5) = 60, so o = 0.375 and t =
  // 0.25.
  const float k = std::min(usable / p, 0.68f * static_cast<float>(h) / q);
  const float o = 0.5f * k * p / static_cast<float>(w), t = 0.5f * k * q / static_cast<float>(h);
  gui::plot_area(centre - o, 0.5f - t, centre + o, 0.5f + t);

  const korv::Vec<float, 2> range = Drawing_Level_Range(Map, v);
  // The levels are worked out anew at each drawing, because the range may depend on the section
  // just built. The contours and the legend both read Level_Value after this.
  v.Level_Value = Level_Values(range(1), range(2), v.N_Levels);
  float ux1 = v.Sec_H(1), uy1 = v.Sec_V(1), ux2 = v.Sec_H(2), uy2 = v.Sec_V(2);
  if (framed) {
    ux1 = v.Box_Lo(1);
    uy1 = v.Box_Lo(2);
    ux2 = v.Box_Hi(1);
    uy2 = v.Box_Hi(2);
  }
  // The plot units need a range above 0 on both axes; a section one point wide gets a width of 1.
  if (ux2 - ux1 <= Map_Eps) ux2 = ux1 + 1;
  if (uy2 - uy1 <= Map_Eps) uy2 = uy1 + 1;
  gui::plot_units(ux1, uy1, ux2, uy2);
  const int nh = v.Section.extent(1), nv = v.Section.extent(2);
  const std::span<const float> grid(v.Section.data(), v.Section.size());
  gui::draw_text_font(103, 1);
  gui::draw_text_size(0.011f, 0.028f);
  if (v.Draw_Mode == 3) {
    // The surface's x runs along the section's vertical axis, so the grid is turned: with nv = 3
    // the point i = 2, j = 1 goes to index 0 + 3 * 1 = 3. The x and y limits and nx, ny below are
    // exchanged to match.
    transposed.resize(v.Section.size());
    for (int j = 1; j <= nv; ++j)
      for (int i = 1; i <= nh; ++i)
        transposed[static_cast<size_t>(j - 1) + static_cast<size_t>(nv) * static_cast<size_t>(i - 1)] = v.Section(i, j);
    gui::Presentation pr;
    pr.area = {centre - o, 0.5f - t, centre + o, 0.5f + t};
    pr.x_min = v.Sec_V(1);
    pr.x_max = v.Sec_V(2) > v.Sec_V(1) ? v.Sec_V(2) : v.Sec_V(1) + 1;
    pr.y_min = v.Sec_H(1);
    pr.y_max = v.Sec_H(2) > v.Sec_H(1) ? v.Sec_H(2) : v.Sec_H(1) + 1;
    // The surface's height uses the same range as the levels; equal ends are opened by 1 to give
    // the height an extent.
    pr.z_min = range(1);
    pr.z_max = range(2) > range(1) ? range(2) : range(1) + 1;
    pr.rotation = v.Surf_Azimuth;
    pr.tilt = std::clamp(v.Surf_Elevation, 0.0f, 45.0f);
    gui::SurfaceSpec s;
    s.grid = transposed;
    s.nx = nv;
    s.ny = nh;
    // N_Levels + 1 bands of equal height over lo ... hi: the band above
    // level k in level k's colour, the one below level 1 in the background
    // (as the filled contours leave it).
    surface_bands.assign(1, gui::palette_colour(0));
    for (int k = 1; k <= v.N_Levels; ++k) surface_bands.push_back(gui::palette_colour(196 + std::clamp(k, 1, 20)));
    s.fill = gui::SurfaceFill::Graduated;
    s.bands = surface_bands;
    s.lattice_colour = v.Fore_Colour;
    gui::present_surface(pr, s);
    gui::Axes3D axes;
    axes.colour = axes.title_colour = v.Fore_Colour;
    if (!v.Plane_Mode) {
      // The axes of a section are named; eleven ticks on each horizontal
      // axis, a tenth of its range apart; the vertical axis in entry 60.
      // A plane's in-plane axes are no cell axes: ticks and numbers only.
      axes.titles = {axis_name(ax(2)), axis_name(ax(1)), "Density"};
      axes.steps = {10, 10, 0};
      axes.edge_colours = {-1, -1, gui::palette_colour(60)};
      axes.title_at = {0.3f, 0.3f, 0.7f};
    }
    gui::present_axes3d(pr, axes);
    gui::draw_colour_index(120);
    gui::draw_text_style(gui::TextJustify::Left);
  } else {
    if (v.Draw_Mode == 2)
      draw_filled_contours(grid, nh, nv);
    else
      draw_contour_lines(grid, nh, nv);
    if (v.Atoms_On) Draw_Atoms_On_Section();
    // The order is contours, atoms, mask, frame: the mask trims discs and lines outside the
    // parallelogram, and the frame then lies on top of it.
    if (v.Resampled) Mask_Oblique_Corners(v.Corner, v.Edge_Flag);
    gui::draw_colour_index(120);
    if (framed) {
      Draw_Oblique_Frame(v.Corner);
    } else {
      gui::PlotAxes a;
      a.x_label = axis_name(ax(1));
      a.y_label = axis_name(ax(2));
      a.x_label_at = 0.65f;
      a.y_label_at = 0.45f;
      gui::plot_axes(a);
    }
  }
  gui::draw_fill(gui::FillMode::Outline);
  if (v.Legends_On) draw_legend();
  gui::draw_text_font(101, 0);
  // A hardcopy ends here; the window, its picture and the status text stay as they were.
  if (page) return;
  gui::draw_select_window(0);
  // The finished bitmap is put into the window in one copy, so the separate drawing steps do not
  // show.
  gui::bitmap_put(0, v.Picture, 0, 0);
  Write_View_Status();
}

// Draws the mesh as it stands in View, without building or turning it, which is why a drag can
// call it at each mouse move. Nearness is by drawing order: bonds first, then the surface groups
// from the lowest z up.
void Draw_Isosurface() {
  Map_View& v = View;
  const bool page = begin_picture(v);
  const float x2 = v.Box_Hi(1) - v.Box_Lo(1) > Map_Eps ? v.Box_Hi(1) : v.Box_Lo(1) + 1;
  const float y2 = v.Box_Hi(2) - v.Box_Lo(2) > Map_Eps ? v.Box_Hi(2) : v.Box_Lo(2) + 1;
  // The plot box over the whole window.
  gui::plot_area(0.0f, 0.0f, 1.0f, 1.0f);
  gui::plot_units(v.Box_Lo(1), v.Box_Lo(2), x2, y2);
  gui::plot_clip(true);
  Bond_Model& b = Graphics.Bonds;
  if (b.Bond_Model_On) {
    gui::draw_colour_index(120);
    for (int i = 1; i <= b.N_Bond_Atoms; ++i)
      for (int n = 1; n <= b.Bond_Rec(2, i); ++n) {
        // Row 2 of Bond_Rec is the number of neighbours of atom i, and their atom numbers start in
        // row 3.
        const int j = b.Bond_Rec(2 + n, i);
        // Skips neighbour numbers outside the atom list. A bond met from its nearer atom is
        // skipped too, so it is drawn from the end with the lower z.
        if (j < 1 || j > b.N_Bond_Atoms || b.Bond_Cart(3, j) < b.Bond_Cart(3, i)) continue;
        gui::plot_line(b.Bond_Cart(1, i), b.Bond_Cart(2, i), b.Bond_Cart(1, j), b.Bond_Cart(2, j));
      }
  }
  // The z extremes of the whole mesh set the two ends of the colour range for this drawing, so the
  // shades spread anew after each turn.
  float z_lo = std::numeric_limits<float>::max(), z_hi = -z_lo;
  for (int d = 1; d <= v.N_Mesh; ++d) {
    z_lo = std::min(z_lo, v.Mesh(3, d));
    z_hi = std::max(z_hi, v.Mesh(3, d));
  }
  gui::draw_fill(gui::FillMode::Solid);
  // The mesh may reach beyond the plot box (a bond model's box is the
  // model's): each polygon is cut to the box (Sutherland & Hodgman, Comm.
  // ACM 17 (1974) 32), the lines by the kit's plot clipping.
  const float bx[2] = {v.Box_Lo(1), x2}, by[2] = {v.Box_Lo(2), y2};
  const auto polygon = [&](int first, int count) {
    std::vector<float> x, y;
    for (int i = 0; i < count; ++i) {
      x.push_back(v.Mesh(1, first + i));
      y.push_back(v.Mesh(2, first + i));
    }
    for (int edge = 0; edge < 4 && !x.empty(); ++edge) {
      // The edges come in the order x low, x high, y low, y high: edge 2 is y low, as 2 < 2 is
      // false and 2 % 2 is 0.
      const bool on_x = edge < 2, upper = edge % 2 == 1;
      const float lim = on_x ? bx[edge % 2] : by[edge % 2];
      const auto inside = [&](float px, float py) { return upper ? (on_x ? px : py) <= lim : (on_x ? px : py) >= lim; };
      std::vector<float> cx, cy;
      for (size_t i = 0; i < x.size(); ++i) {
        // The corner after the last is the first, so the closing side is cut as well.
        const size_t j = (i + 1) % x.size();
        const bool in_i = inside(x[i], y[i]), in_j = inside(x[j], y[j]);
        if (in_i) cx.push_back(x[i]), cy.push_back(y[i]);
        if (in_i != in_j) {
          // The two ends lie on different sides of the limit, so the divisor is not 0. From x = 0
          // to 4 with the limit at 3, t is 0.75, and y going from 0 to 2 is cut at 1.5.
          const float t = on_x ? (lim - x[i]) / (x[j] - x[i]) : (lim - y[i]) / (y[j] - y[i]);
          // The limit itself is stored for the cut coordinate, not a computed value, so the new
          // corner lies exactly on the box.
          cx.push_back(on_x ? lim : x[i] + t * (x[j] - x[i]));
          cy.push_back(on_x ? y[i] + t * (y[j] - y[i]) : lim);
        }
      }
      x.swap(cx);
      y.swap(cy);
    }
    // A polygon wholly outside the box has lost all its corners by now and is not drawn.
    if (x.size() >= 3) gui::plot_polygon(x, y);
  };
  // The groups, farthest (lowest z) first, so that nearer ones cover them.
  groups.clear();
  for (int d = 1; d <= v.N_Mesh;) {
    // Row 4 of a group's first point holds its code, kept as a float and therefore rounded.
    const int code = static_cast<int>(std::lround(v.Mesh(4, d)));
    // The code fixes how many points the group takes: code 4 is two triangles and a four-sided
    // polygon, 3 + 3 + 4 = 10. An unknown code takes one point and draws nothing. These counts
    // must agree with the switch further down.
    const int need = code == 1 ? 3 : code == 2 ? 4 : code == 3 ? 7 : code == 4 ? 10 : code == 5 ? 4 : code == 6 ? 7 : 1;
    // A group cut short by the end of the mesh ends the scan, so the drawing below does not read
    // past N_Mesh.
    if (d + need - 1 > v.N_Mesh) break;
    if (need > 1) {
      float z = 0;
      for (int i = 0; i < need; ++i) z += v.Mesh(3, d + i);
      groups.push_back({z / static_cast<float>(need), d});
    }
    d += need;
  }
  std::sort(groups.begin(), groups.end(), [](const Mesh_Group& a, const Mesh_Group& b) { return a.z < b.z; });
  for (const Mesh_Group& g : groups) {
    const int d = g.first;
    // The shade comes from the z of the group's first point, while the order of painting came from
    // the mean z.
    gui::draw_colour_index(Depth_Colour(v.Mesh(3, d), z_lo, z_hi));
    switch (static_cast<int>(std::lround(v.Mesh(4, d)))) {
      case 1: polygon(d, 3); break;
      case 2: polygon(d, 4); break;
      case 3: polygon(d, 3); polygon(d + 3, 4); break;
      case 4: polygon(d, 3); polygon(d + 3, 3); polygon(d + 6, 4); break;
      case 5:
        polygon(d, 3);
        // The fourth point is joined to the triangle's last point by a line of its own.
        gui::plot_line(v.Mesh(1, d + 2), v.Mesh(2, d + 2), v.Mesh(1, d + 3), v.Mesh(2, d + 3));
        break;
      case 6:
        polygon(d, 3);
        polygon(d + 3, 3);
        gui::plot_line(v.Mesh(1, d + 5), v.Mesh(2, d + 5), v.Mesh(1, d + 6), v.Mesh(2, d + 6));
        break;
      default: break;
    }
  }
  gui::plot_clip(false);
  gui::draw_fill(gui::FillMode::Outline);
  gui::draw_colour_index(120);
  if (page) return;
  gui::draw_select_window(0);
  gui::bitmap_put(0, v.Picture, 0, 0);
}

// Builds the surface for the level set in Iso_Sigma and leaves it in Cartesian Å about
// Bond_Centre, unturned and at zoom 1. Callers that want the earlier orientation turn it
// afterwards. Returns false for an empty map or when no surface was found.
bool Build_Iso_Mesh(const Map_Data& map, Map_View& view, Bond_Model& bonds, bool limited) {
  // The level is given in sigmas above the mean: 3 sigmas of 0.5 over a mean of 0.1 give a density
  // of 1.6.
  const float level = view.Iso_Sigma * map.Rho_Sigma + map.Rho_Mean;
  korv::Array1<float> levels(1, level);
  // The large array is made once and reused by later surfaces; N_Mesh says how much of it is
  // valid.
  if (view.Mesh.extent(2) != Max_Mesh) view.Mesh = korv::Array2<float>(4, Max_Mesh);
  // The isosurface limits, else the whole cell.
  for (int a = 1; a <= 3; ++a) {
    const float lo = limited ? view.Iso_Lim(1, a) : 0.0f, hi = limited ? view.Iso_Lim(2, a) : 1.0f;
    // The limits may come in either order; the smaller is stored as the minimum.
    view.Iso_Box(1, a) = std::min(lo, hi);
    view.Iso_Box(2, a) = std::max(lo, hi);
  }
  const korv::Mat<float, 2, 3>& box = view.Iso_Box;
  const std::optional<korv::Vec<float, 6>> lim =
      korv::Vec<float, 6>{{box(1, 1), box(2, 1), box(1, 2), box(2, 2), box(1, 3), box(2, 3)}};
  view.Iso_Zoom = 1.0f;
  // Set before the early return, so that an empty map does not leave the points of an older
  // surface to be drawn.
  view.N_Mesh = 0;
  if (map.Rho.empty()) return false;
  if (mesh_counts.size() != 1) mesh_counts = korv::Array1<int>(1, 0);
  korv::Calculate_Isosurface_Mesh(map.Rho, map.Ngrid, 1, levels, "TT", mesh_counts, view.Mesh, lim);
  view.N_Mesh = mesh_counts.size() >= 1 ? std::clamp(mesh_counts(1), 0, Max_Mesh) : 0;
  for (int d = 1; d <= view.N_Mesh; ++d) {
    // Rows 1 to 3 change in place from cell fractions to Cartesian coordinates. Row 4, the group
    // code, is not touched.
    const korv::Vec3f c = Frac_To_Cart(map.Cell, korv::Vec3f{{view.Mesh(1, d), view.Mesh(2, d), view.Mesh(3, d)}});
    for (int a = 1; a <= 3; ++a) view.Mesh(a, d) = c(a);
  }
  if (view.N_Mesh == 0) return false;  // no mean of no points: the centre stays
  // A bond model brings its own centre, which mesh and atoms must share to stay aligned. Without
  // one the centre is the mean of the mesh points, summed in double because there can be hundreds
  // of thousands.
  if (!bonds.Bond_Model_On) {
    double s[3] = {0, 0, 0};
    for (int d = 1; d <= view.N_Mesh; ++d)
      for (int a = 0; a < 3; ++a) s[a] += view.Mesh(a + 1, d);
    for (int a = 1; a <= 3; ++a) bonds.Bond_Centre(a) = static_cast<float>(s[a - 1] / view.N_Mesh);
  }
  // With the centre moved to the origin, the rotations in Turn_View need no offset.
  for (int d = 1; d <= view.N_Mesh; ++d)
    for (int a = 1; a <= 3; ++a) view.Mesh(a, d) -= bonds.Bond_Centre(a);
  return true;
}

// Sets the plot window of the isosurface in x and y; nothing is changed when there is neither a
// mesh point nor a bond atom to measure.
void Iso_Plot_Box(Map_View& view, const Bond_Model& bonds, bool limits) {
  // After new limits: the bond atoms' extents, or the mesh's, without a
  // margin. Otherwise the mesh's widened by a fifth, unless the box is the
  // limits' or the bond model's.
  if (!limits && (view.Iso_Limits_Set || bonds.Bond_Model_On)) return;
  const int atoms = bonds.Bond_Model_On ? bonds.N_Bond_Atoms : 0;
  if (atoms == 0 && view.N_Mesh == 0) return;
  float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()}, hi[2] = {-lo[0], -lo[1]};
  const auto take = [&](float x, float y) {
    lo[0] = std::min(lo[0], x);
    hi[0] = std::max(hi[0], x);
    lo[1] = std::min(lo[1], y);
    hi[1] = std::max(hi[1], y);
  };
  if (atoms > 0)
    for (int i = 1; i <= atoms; ++i) take(bonds.Bond_Cart(1, i), bonds.Bond_Cart(2, i));
  else
    for (int d = 1; d <= view.N_Mesh; ++d) take(view.Mesh(1, d), view.Mesh(2, d));
  for (int a = 0; a < 2; ++a) {
    // A mesh from -5 to 5 is 10 wide, so the margin is 2 and the box runs from -7 to 7.
    const float m = limits ? 0.0f : 0.2f * std::fabs(hi[a] - lo[a]);
    view.Box_Lo(a + 1) = lo[a] - m;
    view.Box_Hi(a + 1) = hi[a] + m;
  }
}

namespace {

// Applies the same turn to the mesh, the bond atoms and Model_Axes. They have to move together:
// the axes collect all turns so far, and iso_level uses them to turn a newly built mesh.
void turn_all(Map_View& view, Bond_Model& bonds, korv::Vec3f (*turn)(korv::Vec3f, float), float angle) {
  for (int d = 1; d <= view.N_Mesh; ++d) {
    const korv::Vec3f p = turn(korv::Vec3f{{view.Mesh(1, d), view.Mesh(2, d), view.Mesh(3, d)}}, angle);
    for (int a = 1; a <= 3; ++a) view.Mesh(a, d) = p(a);
  }
  if (bonds.Bond_Model_On)
    for (int i = 1; i <= bonds.N_Bond_Atoms; ++i) {
      const korv::Vec3f p = turn(korv::Vec3f{{bonds.Bond_Cart(1, i), bonds.Bond_Cart(2, i), bonds.Bond_Cart(3, i)}}, angle);
      for (int a = 1; a <= 3; ++a) bonds.Bond_Cart(a, i) = p(a);
    }
  for (int c = 1; c <= 3; ++c) {
    const korv::Vec3f p = turn(korv::Vec3f{{view.Model_Axes(1, c), view.Model_Axes(2, c), view.Model_Axes(3, c)}}, angle);
    for (int a = 1; a <= 3; ++a) view.Model_Axes(a, c) = p(a);
  }
}

}  // namespace

void Turn_View(Map_View& view, Bond_Model& bonds, float du, float dv) {
  if (view.Draw_Mode == 3) {
    if (view.Mouse_Button != 1) return;
    // In the surface mode the direction of the drag counts and not its length: one unit of azimuth
    // and 0.75 of elevation for each move, the elevation kept within 0 .. 45.
    view.Surf_Azimuth = std::fmod(view.Surf_Azimuth + (du > 0 ? 1.0f : -1.0f), 360.0f);
    view.Surf_Elevation = dv > 0 ? std::min(view.Surf_Elevation + 0.75f, 45.0f) : std::max(view.Surf_Elevation - 0.75f, 0.0f);
    return;
  }
  if (view.Draw_Mode != 4) return;
  const float wu = view.Box_Hi(1) - view.Box_Lo(1), wv = view.Box_Hi(2) - view.Box_Lo(2);
  // A drag across the full box is an angle of 45: for a box 20 wide, du = 4 gives 9. A box without
  // width gives no turn instead of a division by 0.
  const float au = std::fabs(wu) > Map_Eps ? 45.0f * du / wu : 0.0f, av = std::fabs(wv) > Map_Eps ? 45.0f * dv / wv : 0.0f;
  if (view.Mouse_Button == 1) {
    if (du != 0) turn_all(view, bonds, Rotate_About_Y, au);
    // The sign is reversed for the vertical movement about X, and likewise for the horizontal one
    // about Z below.
    if (dv != 0) turn_all(view, bonds, Rotate_About_X, -av);
  } else if (view.Mouse_Button == 3) {
    if (du != 0) turn_all(view, bonds, Rotate_About_Z, -au);
    if (dv != 0) {
      // A vertical drag with the right button scales by 5 percent for each move. Mesh and bond
      // atoms take the same factor and Iso_Zoom collects it; Model_Axes is left out, so it stays a
      // pure rotation.
      const float f = dv > 0 ? 1.05f : 0.95f;
      for (int d = 1; d <= view.N_Mesh; ++d)
        for (int a = 1; a <= 3; ++a) view.Mesh(a, d) *= f;
      view.Iso_Zoom *= f;
      if (bonds.Bond_Model_On)
        for (int i = 1; i <= bonds.N_Bond_Atoms; ++i)
          for (int a = 1; a <= 3; ++a) bonds.Bond_Cart(a, i) *= f;
    }
  }
}

void Write_View_Status() { gui::set_status_text(0, 1, View_Status_Text(Map, View)); }

void Pointer_Move(float u, float v) {
  Map_View& w = View;
  if (w.Draw_Mode == 3 || w.Draw_Mode == 4) {
    // The movement is measured from the previous event, and the position is stored even when no
    // button is down, so the next drag starts from where the pointer is.
    const float du = u - w.Mouse_X, dv = v - w.Mouse_Y;
    w.Mouse_X = u;
    w.Mouse_Y = v;
    if (w.Mouse_Button != 1 && w.Mouse_Button != 3) return;
    // Turn_View would do nothing here; returning early saves a redraw that changes nothing.
    if (w.Draw_Mode == 3 && w.Mouse_Button != 1) return;
    Turn_View(w, Graphics.Bonds, du, dv);
    redraw();
    return;
  }
  if (!w.Pointer_On) return;
  const std::string text = Pointer_Text(Map, w, u, v);
  // An empty text means the pointer is outside the section, so the layer's own status text comes
  // back.
  if (text.empty())
    Write_View_Status();
  else
    gui::set_status_text(0, 1, text);
}

// The main window's commands that the graphics mode takes away.
namespace {
// The order matters: kept_states holds the state of the command at the same index.
constexpr int kept_commands[5] = {40011, 40022, 40027, 40028, 40005};
bool kept_states[5] = {true, true, true, true, true};
gui::Menu kept_menu;

// Searches the menu tree depth first. found tells a disabled command from one that is not in this
// branch; a command that is nowhere in the menu comes out as enabled.
bool command_enabled(const gui::Menu& m, int command, bool& found) {
  for (const gui::MenuItem& it : m) {
    if (it.command == command) {
      found = true;
      return it.enabled;
    }
    const bool e = command_enabled(it.items, command, found);
    if (found) return e;
  }
  return true;
}
}  // namespace

// Must be called before the menu is emptied, since it copies the menu from the window's record.
// Without a record the states kept earlier remain.
void Save_Menu_States() {
  const gui::WindowRecord* r = gui::find_window(0);
  if (r == nullptr) return;
  kept_menu = r->menu;
  for (int i = 0; i < 5; ++i) {
    bool found = false;
    kept_states[i] = command_enabled(r->menu, kept_commands[i], found);
  }
}

void Restore_Menu_States() {
  // The menu goes back first, so that its items exist when their states are set.
  gui::set_menu(0, kept_menu);
  for (int i = 0; i < 5; ++i) gui::menu_set_enabled(kept_commands[i], kept_states[i]);
}

namespace {

void set_toolbar_checks() {
  const int modes[4] = {cmd_contour, cmd_fill, cmd_surface, cmd_isosurface};
  // The array is in the order of Draw_Mode, 1 to 4, so at most one of the four is checked.
  for (int i = 0; i < 4; ++i) gui::menu_set_checked(modes[i], View.Draw_Mode == i + 1);
}

void mouse_messages(bool on) {
  gui::enable_message(gui::MessageKind::MouseMove, on);
  gui::enable_message(gui::MessageKind::MouseUp, on);
}

// The commands without a use for the isosurface. Entering it, leaving it and returning to the
// graphics mode all work from this list, so a command added here is handled in each case.
constexpr int iso_disabled[11] = {cmd_direction, cmd_layer_up, cmd_layer_down, cmd_add_layers, cmd_animate, cmd_pointer,
                                  cmd_atoms,     cmd_ascii,    cmd_legends,    cmd_plane,      cmd_fore_colour};

// Serves modes 1 to 3; the isosurface is entered through Show_Isosurface, which has a mesh to
// build.
void switch_mode(int mode) {
  Map_View& v = View;
  if (v.Draw_Mode == mode) return;
  // Enables the whole list, the pointer among it, so this has to come before the surface mode
  // switches the pointer off again.
  if (v.Draw_Mode == 4) {
    reset_graphics_area();
    for (int c : iso_disabled) gui::menu_set_enabled(c, true);
    v.Iso_Limits_Set = false;
  }
  v.Draw_Mode = mode;
  if (mode == 3) {
    // The surface is turned with the mouse and needs its messages; the flat modes need them just
    // for the pointer read-out.
    mouse_messages(true);
    gui::menu_set_enabled(cmd_pointer, false);
  } else {
    mouse_messages(v.Pointer_On);
    gui::menu_set_enabled(cmd_pointer, true);
  }
  // The surface shows neither atoms nor the pointer read-out, so it can be chosen when both are
  // off.
  gui::menu_set_enabled(cmd_surface, !(v.Atoms_On || v.Pointer_On));
  set_toolbar_checks();
  redraw();
}

void colour_command(bool back) {
  int rgb = back ? View.Back_Colour : View.Fore_Colour;
  if (gui::select_colour(rgb, rgb)) {
    (back ? View.Back_Colour : View.Fore_Colour) = rgb;
    gui::palette_set(back ? 0 : 120, rgb);
    Graphics.Settings_Changed = true;
  }
  if (Graphics.Settings_Changed) redraw();
}

void atoms_command() {
  Map_View& v = View;
  if (v.Atoms_On) {
    v.Atoms_On = false;
  } else {
    // The question is asked each time the atoms are switched on; the answer is kept in Peaks_On
    // for the redraws that follow.
    v.Peaks_On = gui::message_box(gui::BoxButtons::YesNo, gui::BoxIcon::Question, 1, "Do you want plot also Peaks? ",
                                  "Showing Peaks") == gui::exit_yes;
    v.Atoms_On = true;
  }
  gui::menu_set_checked(cmd_atoms, v.Atoms_On);
  gui::menu_set_enabled(cmd_surface, !(v.Atoms_On || v.Pointer_On));
  // The atoms command is disabled during the isosurface, so the section is what has to be drawn.
  Draw_Map();
}

void pointer_command() {
  Map_View& v = View;
  v.Pointer_On = !v.Pointer_On;
  gui::menu_set_checked(cmd_pointer, v.Pointer_On);
  mouse_messages(v.Pointer_On);
  gui::window_cursor(0, v.Pointer_On ? gui::CursorShape::Cross : gui::CursorShape::Arrow);
  gui::menu_set_enabled(cmd_surface, !(v.Atoms_On || v.Pointer_On));
}

void animate() {
  Map_View& v = View;
  v.Adding_Layers = false;
  v.Legends_On = false;
  gui::menu_set_checked(cmd_legends, false);
  v.N_Add_Ranges = 1;
  if (v.Plane_Mode) {
    const float h0 = v.Plane_Height;
    for (int i = -10; i <= 10; ++i) {
      // Goes from 1 Å below the plane to 1 Å above it in 21 frames. Each height is computed from
      // h0, so rounding does not build up, and h0 itself is put back unchanged.
      v.Plane_Height = h0 + 0.1f * static_cast<float>(i);
      Draw_Map();
      gui::serve_events();
    }
    v.Plane_Height = h0;
    return;
  }
  const int dir = std::clamp(v.View_Dir, 1, 3);
  const int ax = dir == 1 ? 3 : dir == 2 ? 1 : 2;
  // Visits layers 1 to n + 1, the same range as Step_Layer, and leaves the last one as the current
  // layer.
  for (int l = 1; l <= Map.Ngrid(ax) + 1; ++l) {
    v.Layer(dir) = l;
    Draw_Map();
    gui::serve_events();
  }
}

}  // namespace

void Add_Layers() {
  Map_View& v = View;
  v.Add_From = {};
  v.Add_To = {};
  gui::dialog_load(108);
  gui::dialog_put_real(1115, 0.0, "(f6.4)");
  gui::dialog_put_real(1173, 1.0, "(f6.4)");
  float a = 0, b = 0;
  for (;;) {
    const int button = gui::dialog_show();
    // A button other than OK also ends a sum that was being shown before the dialog opened.
    if (button != 1) {
      gui::dialog_unload(108);
      v.Adding_Layers = false;
      v.N_Add_Ranges = 1;
      return;
    }
    // Both numbers have to read; otherwise the dialog is shown again with what was typed.
    if (gui::dialog_get_real(1115, a) && gui::dialog_get_real(1173, b)) break;
    gui::info_error();
  }
  int rule = 1;
  // The option is fetched while the dialog is still loaded, and the three flags set from it are
  // exclusive.
  gui::dialog_get_option(1098, rule);
  gui::dialog_unload(108);
  v.Sum_All = rule == 1;
  v.Sum_Positive = rule == 2;
  v.Sum_Negative = rule == 3;
  // A refusal has already turned the adding off in the view; the box gives the reason and the
  // picture is not redrawn.
  const std::string refusal = Set_Add_Ranges(v, a, b);
  if (!refusal.empty()) {
    error_box(refusal);
    return;
  }
  Draw_Map();
}

void Define_Map_Limits() {
  Map_View& v = View;
  if (v.Draw_Mode == 4) {
    gui::dialog_load(121);
    for (int c = 1261; c <= 1263; ++c) gui::dialog_put_real(c, 0.0, "(f8.4)");
    gui::dialog_put_real(1260, 3.0, "(f4.2)");
    korv::Vec3f centre{};
    float r = 3.0f;
    for (;;) {
      if (gui::dialog_show() != 1) {
        gui::dialog_unload(121);
        return;
      }
      bool ok = gui::dialog_get_real(1260, r);
      // The read stands before the && so that each field is read even after one has failed.
      for (int a = 1; a <= 3; ++a) ok = gui::dialog_get_real(1260 + a, centre(a)) && ok;
      if (ok) break;
      gui::info_error();
    }
    gui::dialog_unload(121);
    for (int a = 1; a <= 3; ++a) {
      // r is the full length of the box in Å, shared equally to both sides of the centre: r = 3 on
      // an edge of 6 gives 0.25, so a centre of 0.5 covers 0.25 to 0.75.
      const float half = r / (2.0f * static_cast<float>(Map.Cell.cell_len(a)));
      v.Iso_Lim(1, a) = centre(a) - half;
      v.Iso_Lim(2, a) = centre(a) + half;
    }
    v.Iso_Limits_Set = true;
    v.Iso_Centre = centre;
    v.Iso_Range = r;
    // With a bond model the surface is marched over its atoms' extents,
    // about the new centre; mesh and model are rebuilt unturned.
    const korv::Vec3f c = Frac_To_Cart(Map.Cell, centre);
    Bond_Model& b = Graphics.Bonds;
    if (b.Bond_Model_On) {
      Reset_Model_View(Map, b, v);
      // The atoms are stored relative to the old centre. Adding it and taking off the new one
      // moves them over, which holds for the unturned model and while Bond_Centre is still the old
      // value.
      for (int i = 1; i <= b.N_Bond_Atoms; ++i)
        for (int a = 1; a <= 3; ++a) b.Bond_Cart(a, i) += b.Bond_Centre(a) - c(a);
      for (int a = 1; a <= 3; ++a) {
        // The limits start the wrong way round so that the first atom sets both; they replace the
        // box about the centre computed above.
        v.Iso_Lim(1, a) = std::numeric_limits<float>::max();
        v.Iso_Lim(2, a) = -std::numeric_limits<float>::max();
        for (int i = 1; i <= b.N_Bond_Atoms; ++i) {
          v.Iso_Lim(1, a) = std::min(v.Iso_Lim(1, a), b.Bond_Frac(a, i));
          v.Iso_Lim(2, a) = std::max(v.Iso_Lim(2, a), b.Bond_Frac(a, i));
        }
      }
    }
    // With a bond model Build_Iso_Mesh subtracts this centre from the mesh, so it has to be stored
    // first. Without one the mean of the new mesh overwrites it.
    b.Bond_Centre = c;
    Build_Iso_Mesh(Map, v, b, true);
    // The box is measured from the mesh just built; drawing before this would use the old window.
    Iso_Plot_Box(v, b, true);
    Draw_Isosurface();
    return;
  }
  // Back to the first layer of every direction, whatever the dialog's end.
  v.Layer = {{1, 1, 1}};
  v.Adding_Layers = false;
  v.N_Add_Ranges = 1;
  gui::dialog_load(110);
  const int fields[2][3] = {{1071, 1072, 1073}, {1074, 1075, 1076}};
  for (int a = 1; a <= 3; ++a)
    for (int e = 1; e <= 2; ++e) gui::dialog_put_real(fields[e - 1][a - 1], Map.Map_Lim(e, a), "(f8.3)");
  // The fields are read into a copy, so that a set in which one field fails does not reach the map
  // half changed.
  korv::Mat<float, 2, 3> lim = Map.Map_Lim;
  for (;;) {
    if (gui::dialog_show() != 1) break;
    // A field that holds no number shows the dialog again, without a word.
    bool ok = true;
    for (int e = 1; e <= 2 && ok; ++e)
      for (int a = 1; a <= 3 && ok; ++a) {
        double x = 0.0;
        ok = gui::dialog_get_real(fields[e - 1][a - 1], x);
        if (ok)
          lim(e, a) = static_cast<float>(x);
        else
          gui::info_error();
      }
    if (ok) {
      // Also rebuilds the extended grid, which the drawing after the loop takes its section from.
      Set_Map_Limits(Map, v, lim);
      break;
    }
  }
  gui::dialog_unload(110);
  Draw_Map();
}

void Define_Plane() {
  Map_View& v = View;
  gui::dialog_load(101);
  // The fields show the points of the last accepted plane; Define_Plane_Points stores them as text
  // for this purpose.
  for (int k = 1; k <= 3; ++k) gui::dialog_put_string(1094 + k, std::string(korv::trimmed(v.Plane_Points(k))));
  korv::Vec3f p[3] = {};
  float r = 5.0f;
  for (;;) {
    if (gui::dialog_show() != 1) {
      gui::dialog_unload(101);
      return;
    }
    if (gui::dialog_get_real(1059, r)) break;
    gui::info_error();
  }
  for (int k = 0; k < 3; ++k) {
    std::string text;
    gui::dialog_get_string(1095 + k, text);
    // The texts are read while the dialog is loaded. A field without exactly three numbers leaves
    // its point at the origin it was initialised with.
    Read_Plane_Point(text, p[k]);
  }
  gui::dialog_unload(101);
  // The plane mode is switched on inside, after its checks; a refusal keeps the former view, so
  // there is nothing to redraw.
  const std::string refusal = Define_Plane_Points(Map, v, p[0], p[1], p[2], r);
  if (!refusal.empty()) {
    info_box(refusal);
    return;
  }
  Draw_Map();
}

namespace {

// The next push button of a semi-modeless dialog served by its command's
// loop: every other message is read and dropped (toolbar commands among
// them); a close of the dialog, or the close request of an input that
// ended, is its Cancel (2).
int dialog_button(int dialog) {
  for (;;) {
    const gui::Message m = gui::wait_message();
    // Once the input has ended no button can arrive any more, and without this test the loop would
    // not finish.
    if (m.kind == gui::MessageKind::CloseRequest && (m.dialog == dialog || gui::input_ended())) return 2;
    if (m.dialog == dialog && m.kind == gui::MessageKind::PushButton) return m.value1;
  }
}

}  // namespace

void Select_Level_Colours() {
  gui::dialog_load(112);
  Densiview_Settings& s = Graphics.Settings;
  korv::Vec<int, 20>& Level_Colours = s.User_Colour;  // kept in the settings file
  // User_Colours is a working copy that the swatches edit. The colours of the settings change when
  // OK is pressed with set 3 selected.
  if (!Graphics.User_Colours_Chosen) Graphics.User_Colours = Level_Colours;
  const int old_set = s.Colour_Set;
  bool swatch_changed = false;
  gui::dialog_put_option(1198, std::clamp(s.Colour_Set, 1, 3));
  // The swatches 1222..1241 show the user colours once they were chosen.
  auto paint_swatch = [](int k, int rgb) { gui::dialog_field_colours(1221 + k, rgb, rgb); };
  // The two built-in sets, 20 swatches each.
  for (int k = 1; k <= 20; ++k) {
    gui::dialog_field_colours(1299 + k, Set_Colour(1, k), Set_Colour(1, k));
    gui::dialog_field_colours(1319 + k, Set_Colour(2, k), Set_Colour(2, k));
  }
  if (Graphics.User_Colours_Chosen)
    for (int k = 1; k <= 20; ++k) paint_swatch(k, Level_Colours(k));
  gui::dialog_show(gui::ShowMode::SemiModeless);
  for (;;) {
    const int button = dialog_button(112);
    if (button == 1) {
      int set = s.Colour_Set;
      gui::dialog_get_option(1198, set);
      s.Colour_Set = std::clamp(set, 1, 3);
      // Counts as a change when set 3 is newly chosen or one of its swatches was edited; OK on an
      // unchanged set 3 does not mark the settings.
      if (s.Colour_Set == 3 && (s.Colour_Set != old_set || swatch_changed)) {
        Level_Colours = Graphics.User_Colours;
        Graphics.User_Colours_Chosen = true;
        Graphics.Settings_Changed = true;
      }
      Install_Level_Colours();
      break;
    }
    if (button >= 1222 && button <= 1241) {
      int set = 1;
      gui::dialog_get_option(1198, set);
      // Buttons 1222 to 1241 stand for levels 1 to 20, so button 1225 is level 4.
      const int k = button - 1221;
      int rgb = Graphics.User_Colours(k);
      // A swatch opens the colour choice just while set 3 is selected; the built-in sets cannot be
      // edited.
      if (set == 3 && gui::select_colour(rgb, rgb)) {
        Graphics.User_Colours(k) = rgb;
        swatch_changed = true;
        // The colour choice may have made another dialog current; 112 is selected again before one
        // of its fields is painted.
        gui::select_dialog(112);
        paint_swatch(k, rgb);
      }
      gui::select_dialog(112);
      continue;
    }
    if (button == 2) break;
  }
  gui::dialog_unload(112);
}

void Select_Level_Styles() {
  // A 0 marks a level that was not edited. Entries are collected here and go into the settings
  // after the dialog has closed.
  korv::Vec<int, 20> type{}, width{};
  gui::dialog_load(117);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  for (;;) {
    const int button = dialog_button(117);
    // Button 1 stores the level and keeps the dialog open for another, 1254 stores and ends. Other
    // buttons end it without reading the fields, and entries stored before that still apply.
    if (button != 1 && button != 1254) break;
    int k = 1, w = 1, t = 1;
    if (gui::dialog_get_integer(1246, k) && gui::dialog_get_integer(1245, w) && gui::dialog_get_option(1247, t) &&
        k >= 1 && k <= 20) {
      type(k) = t;
      width(k) = w;
    } else {
      gui::info_error();
    }
    if (button == 1254) break;
  }
  gui::dialog_unload(117);
  Densiview_Settings& s = Graphics.Settings;
  for (int k = 1; k <= 20; ++k) {
    // Levels still at 0 keep their width, and the settings are marked as changed just when a value
    // differs.
    if (width(k) > 0 && width(k) != s.Line_Width(k)) {
      s.Line_Width(k) = width(k);
      Graphics.Settings_Changed = true;
    }
    if (type(k) > 0 && type(k) != s.Line_Type(k)) {
      s.Line_Type(k) = type(k);
      Graphics.Settings_Changed = true;
    }
  }
}

namespace {

void put_level_fields(bool sigma) {
  const Map_View& v = View;
  const float s = Map.Rho_Sigma;
  float lo = v.Level_Range(1), hi = v.Level_Range(2);
  if (sigma) {
    // Sigma_Range is kept as densities and shown in sigmas: with a sigma of 0.5, -1 to 2 appears
    // as -2 to 4. A sigma of 0 shows zeros instead of dividing.
    lo = s != 0.0f ? v.Sigma_Range(1) / s : 0.0f;
    hi = s != 0.0f ? v.Sigma_Range(2) / s : 0.0f;
  }
  gui::dialog_put_integer(1088, v.N_Levels);
  gui::dialog_put_real(1089, lo, "(f10.4)");
  gui::dialog_put_real(1090, hi, "(f10.4)");
  gui::dialog_put_real(1183, std::fabs(hi - lo) / static_cast<float>(std::max(v.N_Levels, 1)), "(f10.4)");
}

void iso_level() {
  Map_View& v = View;
  gui::dialog_load(120);
  gui::dialog_put_real(1256, v.Iso_Sigma, "(f4.1)");
  float s = v.Iso_Sigma;
  // The field is read after OK alone, so a cancelled dialog leaves s at the old level.
  const bool ok = gui::dialog_show() == 1 && gui::dialog_get_real(1256, s);
  gui::info_error();
  gui::dialog_unload(120);
  // A level that differs by less than 0.0001 counts as the same and spares the rebuild.
  if (!ok || std::fabs(s - v.Iso_Sigma) < 1.0e-4f) return;
  v.Iso_Sigma = s;
  Bond_Model& b = Graphics.Bonds;
  if (b.Bond_Model_On) Reset_Model_View(Map, b, v);
  Build_Iso_Mesh(Map, v, b, false);  // step M of a new level: over the whole cell
  Iso_Plot_Box(v, b, false);
  // The new mesh comes out unturned and the box is taken from that state; after this the rotation
  // kept in Model_Axes is applied to it.
  Rotate_Model(v.Model_Axes, b, v.Mesh, v.N_Mesh);
  Draw_Isosurface();
}

}  // namespace

void Define_Levels() {
  Map_View& v = View;
  if (v.Draw_Mode == 4) {
    iso_level();
    return;
  }
  // The proposal below is written straight into View before the dialog is shown, so Cancel needs
  // these copies to put the old levels back.
  const int kept_n = v.N_Levels;
  const korv::Vec<float, 2> kept_level = v.Level_Range, kept_sigma = v.Sigma_Range;
  const bool kept_sigma_levels = v.Sigma_Levels, kept_user = v.User_Levels;
  if (!v.User_Levels) {
    // Without a range of the user's own, the dialog proposes the extremes of the extended grid,
    // for plain and sigma values alike.
    float lo = std::numeric_limits<float>::max(), hi = -lo;
    const korv::Array3<float>& e = Map.Rho_Ext;
    for (size_t i = 0; i < e.size(); ++i) {
      lo = std::min(lo, e.data()[i]);
      hi = std::max(hi, e.data()[i]);
    }
    v.Level_Range = {{lo, hi}};
    v.Sigma_Range = v.Level_Range;
  }
  gui::dialog_load(114);
  gui::dialog_put_option(1179, v.Sigma_Levels ? 2 : 1);
  put_level_fields(v.Sigma_Levels);
  // The line styles have an effect on contour lines alone, so their button is active in mode 1 and
  // grey otherwise.
  gui::dialog_field_state(1244, v.Draw_Mode == 1 ? 1 : 0);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  for (bool done = false; !done;) {
    const gui::Message m = gui::wait_message();
    // Toolbar commands meanwhile are dropped; the close request of an
    // input that ended cancels the dialog, so the program can end.
    const bool ended = m.kind == gui::MessageKind::CloseRequest && gui::input_ended();
    if (m.dialog != 114 && !ended) continue;
    if (m.kind == gui::MessageKind::FieldChanged) {
      // Arriving on the radio buttons: the fields of that kind of values,
      // numbers typed before not kept.
      if (m.value2 != 1179) continue;
      int kind = 1;
      gui::dialog_get_option(1179, kind);
      put_level_fields(kind == 2);
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton && m.kind != gui::MessageKind::CloseRequest) continue;
    // Closing the dialog is treated as its Cancel button, number 2.
    const int button = m.kind == gui::MessageKind::PushButton ? m.value1 : 2;
    if (button == 1243) {
      Select_Level_Colours();
      // The nested dialog became the current one; 114 is selected again so that later reads find
      // its fields.
      gui::select_dialog(114);
      continue;
    }
    if (button == 1244) {
      Select_Level_Styles();
      gui::select_dialog(114);
      continue;
    }
    if (button == 2) {
      v.N_Levels = kept_n;
      v.Level_Range = kept_level;
      v.Sigma_Range = kept_sigma;
      v.Sigma_Levels = kept_sigma_levels;
      v.User_Levels = kept_user;
      done = true;
      continue;
    }
    if (button != 1) continue;
    int n = v.N_Levels, kind = 1;
    float lo = 0, hi = 0;
    // A field that does not read leaves the dialog open.
    if (!gui::dialog_get_integer(1088, n) || !gui::dialog_get_real(1089, lo) || !gui::dialog_get_real(1090, hi)) {
      gui::info_error();
      continue;
    }
    gui::dialog_get_option(1179, kind);
    // Level_Value has room for 20 levels, and at least one is needed.
    v.N_Levels = std::clamp(n, 1, 20);
    if (kind == 2) {
      // The numbers typed are sigmas and are stored as densities: -2 to 4 with a sigma of 0.5
      // becomes -1 to 2, the reverse of put_level_fields.
      v.Sigma_Range = {{Map.Rho_Sigma * lo, Map.Rho_Sigma * hi}};
      v.Sigma_Levels = true;
    } else {
      v.Level_Range = {{lo, hi}};
      v.Sigma_Levels = false;
    }
    v.User_Levels = true;
    done = true;
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(114);
  // Runs after Cancel as well, because colours and styles accepted in the nested dialogs stay in
  // force and have to show.
  Draw_Map();
}

void Show_Isosurface() {
  Map_View& v = View;
  // Choosing the isosurface while it is shown keeps the mesh and the turn as they are.
  if (v.Draw_Mode == 4) return;
  v.Draw_Mode = 4;
  set_toolbar_checks();
  for (int c : iso_disabled) gui::menu_set_enabled(c, false);
  gui::set_status_text(0, 1, "");
  Bond_Model& b = Graphics.Bonds;
  if (!Graphics.Bond_File.empty()) {
    std::string why;
    // A bond list that cannot be read gives its reason in a box, and the surface is still built.
    if (!Read_Bond_List(Graphics.Bond_File, Map, b, v, why)) error_box(why);
  }
  Build_Iso_Mesh(Map, v, b, false);
  Iso_Plot_Box(v, b, false);
  // The mesh is new and unturned, so the collected rotation starts again from the unit matrix.
  v.Model_Axes = korv::Mat3f{};
  for (int a = 1; a <= 3; ++a) v.Model_Axes(a, a) = 1.0f;
  mouse_messages(true);
  Draw_Isosurface();
}

void Init_Graphic_Parameters() {
  Map_View& v = View;
  v.Adding_Layers = false;
  v.Atoms_On = false;
  v.N_Add_Ranges = 1;
  v.Layer = {{1, 1, 1}};
  v.Legends_On = false;
  v.Plane_Mode = false;
  v.User_Levels = false;
  v.Sum_All = true;
  v.Sum_Positive = v.Sum_Negative = false;
  if (v.Draw_Mode == 4) {
    // Cleared before Iso_Plot_Box, which would otherwise keep the box of the old limits.
    v.Iso_Limits_Set = false;
    Bond_Model& b = Graphics.Bonds;
    if (b.Bond_Model_On) Reset_Model_View(Map, b, v);
    Build_Iso_Mesh(Map, v, b, false);
    Iso_Plot_Box(v, b, false);
    Draw_Isosurface();
    return;
  }
  for (int c : {cmd_direction, cmd_layer_up, cmd_layer_down, cmd_add_layers, cmd_animate, cmd_pointer, cmd_atoms, cmd_ascii})
    gui::menu_set_enabled(c, true);
  gui::menu_set_checked(cmd_atoms, false);
  gui::menu_set_checked(cmd_legends, false);
  // The surface mode keeps its mouse messages on, as it is turned by dragging.
  if (v.Draw_Mode != 3) mouse_messages(v.Pointer_On);
  v.Surf_Azimuth = Start_Azimuth;
  v.Surf_Elevation = Start_Elevation;
  reset_graphics_area();
  bool whole = true;
  for (int a = 1; a <= 3; ++a)
    whole = whole && std::fabs(Map.Map_Lim(1, a)) <= Map_Eps && std::fabs(Map.Map_Lim(2, a) - 1.0f) <= Map_Eps;
  if (!whole) {
    Whole_Cell_Limits(Map);
    Build_Extended_Map(Map);
  }
  Draw_Map();
}

std::string Force_Extension(const std::string& name, const std::string& ext) {
  const std::string t(korv::trimmed(name));
  const size_t dot = korv::first_name_dot(t);
  if (dot == std::string::npos) return t + "." + ext;
  return t.substr(0, dot + 1) + ext;
}

namespace {

// The picture's size for a page or file of p x q: the window's proportions.
void hardcopy_size(float p, float q, bool printer, float& width, float& height) {
  int w = 0, h = 0;
  window_size(w, h);
  // On a printer the page's shorter side bounds both directions, so the picture fits whichever way
  // the page lies. In a file of 297 x 210 a window of 800 x 600 scales by min(0.371, 0.35) to 280
  // x 210.
  const float s = printer ? std::min(std::min(p, q) / static_cast<float>(w), std::min(p, q) / static_cast<float>(h))
                          : std::min(p / static_cast<float>(w), q / static_cast<float>(h));
  width = std::round(static_cast<float>(w) * s);
  height = std::round(static_cast<float>(h) * s);
}

// A hardcopy of the view on a file of device, or (printer given) on that
// printer's page.
void hardcopy_view(gui::HardcopyDevice device, const std::string& path, const gui::PrintSetup* printer) {
  gui::HardcopyRequest r;
  r.device = device;
  r.path = path;
  float w = 0, h = 0;
  if (printer) {
    r.to_printer = true;
    r.dots_per_mm = 12.0f;  // 300 dots an inch on paper
    r.printer = *printer;
    hardcopy_size(printer->page_width_mm, printer->page_height_mm, true, w, h);
  } else {
    hardcopy_size(297.0f, 210.0f, false, w, h);
  }
  r.width_mm = w;
  r.height_mm = h;
  r.landscape = w >= h;
  const int b = View.Back_Colour;
  r.swap_black_white = b <= 4013372;
  // When the hardcopy does not start, nothing is drawn and there is no page to end.
  if (!gui::hardcopy_begin(r)) return;
  // The drawing routines find the hardcopy active and skip the bitmap and the window, so the page
  // gets the same view through the same code.
  redraw();  // onto the page
  // The kit's failures are its own: nothing of the program's.
  std::string why;
  gui::hardcopy_end(why);
  // Drawing goes back to the main window, since the drawing routines return before their own
  // selection when they draw a page.
  gui::draw_select_window(0);
}

bool picture_file(const std::string& ext, std::string& name) {
  const std::string code(korv::trimmed(Graphics.File_Code));
  gui::FileRequest r;
  r.title = "Graphics File";
  r.filter = "Fourier Graphic File|*." + ext + "|";
  r.flags = gui::file_save | gui::file_prompt;
  r.start_name = (code.empty() ? std::string("densiview") : code) + "." + ext;
  if (!gui::select_file(r, name)) return false;
  // The extension is set after the dialog, so the file name matches the format written whatever
  // was typed.
  name = Force_Extension(name, ext);
  return true;
}

}  // namespace

// The printer and its page come from the print dialog; a Cancel there
// prints nothing.
void Print_View() {
  gui::PrintSetup printer;
  printer.title = "Print the actual view";
  if (!gui::print_dialog(printer)) return;
  hardcopy_view(gui::HardcopyDevice::Printer, std::string(), &printer);
}

void Export_View_Metafile() {
  std::string name;
  if (picture_file("wmf", name)) hardcopy_view(gui::HardcopyDevice::Wmf, name, nullptr);
}

void Export_View_PostScript() {
  std::string name;
  if (picture_file("ps", name)) hardcopy_view(gui::HardcopyDevice::PostScript, name, nullptr);
}

void Export_View_Ascii() {
  std::string name;
  if (!picture_file("asc", name)) return;
  std::string why;
  if (!Write_Section_Ascii(Map, View, name, why)) error_box(why);
}

void Graphics_Window() {
  Map_View& v = View;
  // Has to run before set_menu below empties the menu it copies.
  Save_Menu_States();
  gui::toolbar_show(0, 1, 0);
  gui::set_menu(0, gui::Menu{});
  // The title's 80 characters, blanks and all.
  std::string title = Map.Title.substr(0, 80);
  title.resize(80, ' ');
  gui::set_window_title(0, "Densiview Program: " + title);
  gui::toolbar_show(0, 1, 30102);
  gui::toolbar_show(0, 2, 30103);
  gui::menu_set_enabled(40006, false);
  set_toolbar_checks();
  gui::menu_set_checked(cmd_legends, v.Legends_On);
  gui::menu_set_checked(cmd_atoms, v.Atoms_On);
  gui::menu_set_checked(cmd_pointer, v.Pointer_On);
  // Each entry into the graphics mode starts with white on black; colours chosen during an earlier
  // stay are not carried over.
  v.Back_Colour = gui::colour_black;
  v.Fore_Colour = gui::colour_white;
  gui::palette_set(0, v.Back_Colour);
  gui::palette_set(120, v.Fore_Colour);
  Install_View_Colours();
  gui::draw_select_window(0);
  gui::draw_clear(v.Back_Colour);
  // The drawing routines need the bitmap, so it is made before the first of them is called.
  make_picture();
  mouse_messages(v.Draw_Mode >= 3 || v.Pointer_On);
  if (v.Draw_Mode == 4) {
    // The surface as it was left: its mesh and its turn are kept.
    for (int c : iso_disabled) gui::menu_set_enabled(c, false);
    Draw_Isosurface();
  } else {
    Draw_Map();
  }
  leave_requested = false;
  while (!leave_requested) {
    const gui::Message m = gui::wait_message();
    switch (m.kind) {
      case gui::MessageKind::Command:
        switch (m.value1) {
          case cmd_back_colour: colour_command(true); break;
          case cmd_fore_colour: colour_command(false); break;
          case cmd_animate: animate(); break;
          case cmd_pointer: pointer_command(); break;
          case cmd_atoms: atoms_command(); break;
          case cmd_leave: leave_requested = true; break;
          // Commands that just change the view are followed by the drawing here; the others draw
          // for themselves, as some of them can be cancelled.
          case cmd_direction: Next_View_Direction(v); Draw_Map(); break;
          case cmd_limits: Define_Map_Limits(); break;
          case cmd_layer_up: Step_Layer(Map, v, 1); Draw_Map(); break;
          case cmd_layer_down: Step_Layer(Map, v, -1); Draw_Map(); break;
          case cmd_plane: Define_Plane(); break;
          case cmd_print: Print_View(); break;
          case cmd_metafile: Export_View_Metafile(); break;
          case cmd_postscript: Export_View_PostScript(); break;
          case cmd_ascii: Export_View_Ascii(); break;
          case cmd_initialise: Init_Graphic_Parameters(); break;
          case cmd_levels: Define_Levels(); break;
          case cmd_add_layers: Add_Layers(); break;
          case cmd_legends:
            v.Legends_On = !v.Legends_On;
            gui::menu_set_checked(cmd_legends, v.Legends_On);
            Draw_Map();
            break;
          case cmd_contour: switch_mode(1); break;
          case cmd_fill: switch_mode(2); break;
          case cmd_surface: switch_mode(3); break;
          case cmd_isosurface: Show_Isosurface(); break;
          default: break;
        }
        break;
      case gui::MessageKind::MouseDown:
        v.Mouse_Button = m.value1;  // 1 left, 2 middle, 3 right
        // The position of the press is kept in plot units, so the first move of a drag is measured
        // from it.
        v.Mouse_X = gui::graphics_to_user(m.gx, m.gy).x;
        v.Mouse_Y = gui::graphics_to_user(m.gx, m.gy).y;
        break;
      case gui::MessageKind::MouseUp: v.Mouse_Button = 0; break;
      case gui::MessageKind::MouseMove: {
        const gui::DrawPoint u = gui::graphics_to_user(m.gx, m.gy);
        Pointer_Move(u.x, u.y);
        break;
      }
      case gui::MessageKind::Expose:
      case gui::MessageKind::Resize:
        reset_graphics_area();
        // The new size needs a new bitmap; redraw then fills it, as the old picture is gone.
        make_picture();
        redraw();
        break;
      case gui::MessageKind::CloseRequest:
        // Closing the main window leaves the graphics mode and not the program; other windows are
        // closed on their own and the loop goes on.
        if (m.window == 0) {
          leave_requested = true;
        } else {
          // The kit gives a later window this one's number: a closed
          // listing is recorded as none.
          gui::close_child_window(m.window);
          if (m.window == Shell.Viewer) Shell.Viewer = -1;
        }
        break;
      default: break;
    }
  }
  // Leaving the graphics mode.
  Map.Cell_Atoms = {};
  v.Cell_Atoms_Made = false;
  if (v.Picture != 0) gui::bitmap_destroy(v.Picture);
  // 0 means no bitmap, and make_picture relies on it to avoid freeing the same one twice.
  v.Picture = 0;
  mouse_messages(false);
  gui::window_cursor(0, gui::CursorShape::Arrow);
  gui::toolbar_show(0, 2, 0);
  gui::toolbar_show(0, 1, 30101);
  // Undoes Save_Menu_States from the start of the function, once the main toolbar is back.
  Restore_Menu_States();
  gui::set_window_title(0, "Densiview Program");
  gui::set_status_text(0, 1, "");
  reset_graphics_area();
  gui::draw_select_window(0);
  gui::draw_clear(gui::colour_white);
}

}  // namespace densiview
