#include "curvidex_model3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curvidex_contour.h"
#include "curvidex_smoothing.h"
#include "korv_gui.h"

namespace curvidex {

namespace gui = korv::gui;

Model3D_View_State_Type Model3D_View_State;
Model3D_Vertices_Type Model3D_Vertices;

namespace {

constexpr double Degree = 3.14159265358979323846 / 180.0;

// The rod's profile along its axis of length L: radius 0.005 with discs of
// radius 0.025 and thickness 0.005 at -L/2, -L/4, 0, L/4, L/2, closed at both ends.
void Rod_Profile(float L, std::array<float, 20>& r, std::array<float, 20>& h) {
  const float R = 0.025f, t = 0.005f;
  r = {0, R, R, t, t, R, R, t, t, R, R, t, t, R, R, t, t, R, R, 0};
  h = {-L / 2, -L / 2, -L / 2 + t, -L / 2 + t, -L / 4, -L / 4, -L / 4 + t, -L / 4 + t, -0.0025f, -0.0025f,
       0.0025f, 0.0025f, L / 4, L / 4, L / 4 - t, L / 4 - t, L / 2, L / 2, L / 2 - t, L / 2 - t};
}

// A label flat on the floor at world (x, -b, z), reading left to right:
// turned -90 about x, scaled (sx, sy, sz), the translation in scaled units.
void Floor_Label(const std::string& text, double x, double z, double b, int justify, double sx, double sy,
                 double sz) {
  gui::model3d_reset();
  gui::model3d_rotate(-90, 1);
  gui::model3d_scale(sx, sy, sz);
  gui::model3d_translate(x / sx, -z / sy, -b / sz);
  gui::model3d_text(text, justify);
}

}  // namespace

std::string Model3D_Label(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%20.1f", v);
  std::string s(text);
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

std::array<double, 3> Model3D_Position(double d, double e, double r) {
  return {d * std::cos(e * Degree) * std::sin(r * Degree), d * std::sin(e * Degree),
          d * std::cos(e * Degree) * std::cos(r * Degree)};
}

void Model3D_Observer_Position() {
  Model3D_View_State_Type& v = Model3D_View_State;
  v.observer = Model3D_Position(v.observer_distance, v.observer_elevation, v.observer_rotation);
}

void Model3D_Light_Position() {
  Model3D_View_State_Type& v = Model3D_View_State;
  v.light = Model3D_Position(v.light_distance, v.light_elevation, v.light_rotation);
}

void Model3D_Defaults() {
  Model3D_View_State_Type& v = Model3D_View_State;
  v.render_mode = 4;
  v.light_elevation = 45;
  v.light_rotation = 0;
  v.light_distance = 12;
  v.observer_elevation = 22.5;
  v.observer_rotation = -45;
  v.observer_distance = 20;
  v.sx = v.sy = v.sz = 1;
  v.dragging = false;
  v.animating = false;
  Model3D_Observer_Position();
  Model3D_Light_Position();
}

bool Model3D_Build(const std::string& x_legend, int profiles) {
  const Pattern_Grid_Type& g = Pattern_Grid;
  const Model3D_View_State_Type& v = Model3D_View_State;
  const int n = g.nx, m = g.ny;
  if (n < 2 || m < 2 || static_cast<int>(g.grid_z.size()) < n * m || static_cast<int>(g.grid_x.size()) < n ||
      static_cast<int>(g.grid_y.size()) < m)
    return false;
  const int N = n * m;
  Model3D_Vertices_Type& w = Model3D_Vertices;
  w.VX.assign(static_cast<size_t>(N), 0.0f);
  w.VY.assign(static_cast<size_t>(N), 0.0f);
  w.VZ.assign(static_cast<size_t>(N), 0.0f);
  const float S = static_cast<float>(3 * v.sx), U = static_cast<float>(2 * v.sz), H = static_cast<float>(2.5 * v.sy);
  const float b = H / 3;
  const auto [lo, hi] = std::minmax_element(g.grid_z.begin(), g.grid_z.begin() + N);
  const float Imin = *lo, Imax = *hi;
  // Equal intensities: a flat surface at the base.
  const float per = Imax > Imin ? H / (Imax - Imin) : 0.0f;
  for (int p = 1; p <= m; ++p)
    for (int i = 1; i <= n; ++i) {
      const size_t k = static_cast<size_t>((p - 1) * n + i - 1);
      w.VX[k] = -S / 2 + static_cast<float>(i - 1) * S / static_cast<float>(n - 1);
      w.VY[k] = (g.grid_z[static_cast<size_t>(i - 1) + static_cast<size_t>(n) * static_cast<size_t>(p - 1)] - Imin) * per - b;
      w.VZ[k] = -U / 2 + static_cast<float>(p - 1) * U / static_cast<float>(m - 1);
    }
  // Room for the surface and the rest, and at least for the two rods (20
  // points by 8 segments each) on a small grid.
  const int rod_vertices = 2 * 20 * 8, rod_facets = 2 * 19 * 8;
  const int max_vertices = std::max(3 * N, N + rod_vertices), max_facets = std::max(9 * N, (n - 1) * (m - 1) + rod_facets);
  bool ok = gui::model3d_init(v.window, max_vertices, max_facets, 30) && gui::model3d_vertices(w.VX, w.VY, w.VZ);
  ok = ok && gui::model3d_background(gui::rgb_colour(192, 192, 192));  // the light grey ground
  ok = ok && gui::model3d_edge_colour(v.edge_colour) && gui::model3d_use_material(1);
  for (int p = 1; p <= m - 1 && ok; ++p)
    for (int i = 1; i <= n - 1 && ok; ++i) {
      const int k = (p - 1) * n + i;
      const int quad[5] = {k, k + 1, k + n + 1, k + n, k};
      ok = gui::model3d_facet(quad, true);
    }
  if (!ok) return false;
  std::array<float, 20> radii, heights;
  // The x-axis rod along world x at height -b, depth 0.55 U.
  gui::model3d_reset();
  gui::model3d_use_material(6);
  gui::model3d_rotate(-90, 3);
  gui::model3d_translate(b, 0, 0.55 * U);
  Rod_Profile(S, radii, heights);
  gui::model3d_revolve(radii, heights, 20, 8);
  // Its labels at fractions 0, 1/4, 1/2, 3/4, 1 of the x range.
  gui::model3d_use_material(6);
  gui::model3d_text_style(102);
  const float x1 = g.grid_x[0], xn = g.grid_x[static_cast<size_t>(n - 1)];
  for (int j = 0; j <= 4; ++j) {
    const double f = 0.25 * j;
    const double value = j == 0 ? x1 : j == 4 ? xn : x1 + f * (xn - x1);
    Floor_Label(Model3D_Label(value), -S / 2 + f * S, 0.625 * U, b, 1, 0.05, 0.12, 0.08);
  }
  Floor_Label(x_legend, 0, 0.7 * U, b, 1, 0.08, 0.15, 0.1);
  // The pattern-axis rod along world z at x = -0.55 S.
  gui::model3d_reset();
  gui::model3d_use_material(6);
  gui::model3d_rotate(90, 1);
  gui::model3d_translate(-0.55 * S, 0, b);
  Rod_Profile(U, radii, heights);
  gui::model3d_revolve(radii, heights, 20, 8);
  // Its labels, front to back; the middle three with five or more profiles.
  gui::model3d_use_material(6);
  const double zs[5] = {U / 2.0, U / 4.0, 0.0, -U / 4.0, -U / 2.0};
  const int which[5] = {m, 3 * m / 4, m / 2, m / 4, 1};
  for (int j = 0; j < 5; ++j) {
    const bool shown = j == 0 || j == 4 || profiles >= 5;
    const int at = std::max(1, which[j]);
    Floor_Label(shown ? Model3D_Label(g.grid_y[static_cast<size_t>(at - 1)]) : std::string(), -0.56 * S, zs[j], b, 2,
                0.05, 0.12, 0.08);
  }
  // The pattern-axis title on the floor at (-0.7 S, -b, 0), along +z.
  gui::model3d_reset();
  gui::model3d_rotate(-90, 1);
  gui::model3d_rotate(-90, 3);
  gui::model3d_scale(0.08, 0.15, 0.1);
  gui::model3d_translate(0, -0.7 * S / 0.15, -b / 0.1);
  gui::model3d_text(g.grid_y_word, 1);
  const int colours[6] = {v.model_colour, gui::rgb_colour(30, 212, 192), gui::rgb_colour(192, 0, 0),
                          gui::rgb_colour(0, 192, 0), gui::rgb_colour(0, 0, 192), 0};
  for (int i = 1; i <= 6; ++i) ok = gui::model3d_material(i, colours[i - 1]) && ok;
  // Seen from the default distance the model fills the view; the wheel then
  // moves the observer nearer or further.
  ok = gui::model3d_fit_view(Model3D_View_State_Type{}.observer_distance) && ok;
  return ok;
}

void Model3D_LowPass() {
  Pattern_Grid_Type& g = Pattern_Grid;
  const int n = g.nx, m = g.ny;
  if (n < 1 || m < 1 || static_cast<int>(g.grid_z.size()) < n * m) return;
  for (int p = 1; p <= m; ++p) Savitzky_Golay_Smooth5({g.grid_z.data() + static_cast<size_t>(n) * (p - 1), n, 1});
  for (int i = 1; i <= n; ++i) Savitzky_Golay_Smooth5({g.grid_z.data() + (i - 1), m, n});
}

bool Model3D_Redraw() {
  const Model3D_View_State_Type& v = Model3D_View_State;
  if (!gui::model3d_select(v.window)) return false;
  gui::model3d_edge_colour(v.edge_colour);
  gui::model3d_light(v.light[0], v.light[1], v.light[2]);
  gui::model3d_eye(v.observer[0], v.observer[1], v.observer[2]);
  return gui::model3d_render(v.render_mode);
}

}  // namespace curvidex
