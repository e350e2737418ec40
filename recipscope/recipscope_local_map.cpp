/*
 * Picks the observed reflections around one node of the current plane, grids their intensities and
 * draws the result in a child window that is reused from call to call. Data runs from
 * Job.Obs_Reflections through the shared buffers xs, ys and zs into grid, and from there into a
 * contour or surface description. Plane_View.view_axis decides which two indices span the map. The
 * window is cleared first, so it stays blank when no point is found or the gridding fails.
 */
#include "recipscope_local_map.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "recipscope_job.h"

namespace recipscope {

using namespace korv;
namespace gui = korv::gui;

Local_Map_State Local_Map;

namespace {

constexpr int max_points = 1000;
constexpr int grid_n = 50;
constexpr float missing = -100000.0f;
// The surface's seven solid bands, lowest first.
constexpr int surface_bands[] = {gui::rgb_colour(255, 0, 0),   gui::rgb_colour(255, 255, 0), gui::rgb_colour(0, 255, 0),
                             gui::rgb_colour(0, 0, 255),   gui::rgb_colour(0, 255, 255), gui::rgb_colour(255, 0, 255),
                             gui::rgb_colour(255, 255, 255)};

std::vector<float> xs, ys, zs, grid;  // grow only

}  // namespace

void Show_Local_Map(const Vec3i& node, int mode) {
  const std::string title =
      "HKL " + std::to_string(node(1)) + "  " + std::to_string(node(2)) + "  " + std::to_string(node(3));
  // A stored number may belong to a window that has since gone, so it is looked up before being
  // reused.
  if (Local_Map.Local_Map_Window < 0 || !gui::find_window(Local_Map.Local_Map_Window))
    Local_Map.Local_Map_Window = gui::open_child_window({title, -1, -1, 400, 400, 0});
  else
    gui::set_window_title(Local_Map.Local_Map_Window, title);
  Local_Map.node = node;
  const int win = Local_Map.Local_Map_Window;
  gui::draw_select_window(win);
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(0, 0, 1, 1);
  gui::draw_clear(0);

  // The points near the node: X, Y in the plane, Z the intensity.
  xs.clear();
  ys.clear();
  zs.clear();
  const int v = Plane_View.view_axis;
  if (v >= 1 && v <= 3) {
    // The two remaining axes in ascending order: v = 1 gives 2 and 3, v = 2 gives 1 and 3, v = 3
    // gives 1 and 2.
    const int across = v, first = v == 1 ? 2 : 1, second = v == 3 ? 2 : 3;
    for (const Obs_Reflection_Type& o : Job.Obs_Reflections) {
      // With v = 3 and node (2, 0, 1), the point (2.3, -0.4, 1.04) is kept and (2.3, -0.4, 1.06)
      // is dropped. The caller's node must therefore carry the layer index along the view axis.
      if (std::fabs(o.h(across) - float(node(across))) > 0.05f) continue;
      if (std::fabs(o.h(first) - float(node(first))) > 0.5f || std::fabs(o.h(second) - float(node(second))) > 0.5f)
        continue;
      if (int(xs.size()) == max_points) break;
      xs.push_back(o.h(first));
      ys.push_back(o.h(second));
      zs.push_back(o.intensity);
    }
  }
  // Stored before the return below, so an empty map reports 0 and not the count of the map before.
  // That return also protects the dereferences that follow, as minmax_element gives end iterators
  // for an empty range.
  Local_Map.collected = int(xs.size());
  if (xs.empty()) return;
  const auto [x0, x1] = std::minmax_element(xs.begin(), xs.end());
  const auto [y0, y1] = std::minmax_element(ys.begin(), ys.end());
  const auto [z0, z1] = std::minmax_element(zs.begin(), zs.end());
  // The floor of 0.2 keeps both spacings above zero when the points share a coordinate; the
  // widened ranges below rely on that.
  const float dx = std::max(0.2f, (*x1 - *x0) / 20.0f), dy = std::max(0.2f, (*y1 - *y0) / 20.0f);
  gui::Presentation p;
  p.area = {0.05f, 0.05f, 0.95f, 0.95f};
  // A zero range (points on one line, one value) is widened to draw at all.
  p.x_min = *x0;
  p.x_max = *x1 > *x0 ? *x1 : *x0 + dx;
  p.y_min = *y0;
  p.y_max = *y1 > *y0 ? *y1 : *y0 + dy;
  p.z_min = *z0;
  p.z_max = *z1 > *z0 ? *z1 : *z0 + 1.0f;
  if (!gui::grid_scattered(xs, ys, zs, grid_n, grid_n, dx, dy, missing, grid)) return;
  if (mode == 0) {
    gui::ContourSpec c;
    c.grid = grid;
    c.nx = c.ny = grid_n;
    c.missing = missing;
    for (int k = 0; k < 10; ++k) {
      // Each level lies in the middle of one of ten equal slices: intensities from 0 to 100 give
      // 5, 15 and so on up to 95.
      c.levels.push_back(p.z_min + (p.z_max - p.z_min) * (float(k) + 0.5f) / 10.0f);
      c.colours.push_back(k == 0   ? gui::rgb_colour(0, 0, 255)
                          : k == 1 ? gui::rgb_colour(0, 255, 0)
                                   : gui::colour_between(gui::rgb_colour(255, 255, 0), gui::rgb_colour(255, 0, 0),
                                                         float(k - 2) / 7.0f));
    }
    gui::present_contour(p, c);
  } else {
    p.tilt = Local_Map.elevation;
    p.rotation = Local_Map.rotation;
    gui::SurfaceSpec s;
    s.grid = grid;
    s.nx = s.ny = grid_n;
    s.fill = gui::SurfaceFill::Graduated;
    s.bands = surface_bands;
    gui::present_surface(p, s);
  }
}

}  // namespace recipscope
