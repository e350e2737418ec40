// The 3-D model of the selected patterns in curvidex-2006: the pattern grid
// (x left to right, patterns front to back, intensity as height) as a kit
// model of facets with two axis rods, tick labels and axis titles; its
// smoothing; the light and the observer.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace curvidex {

struct Model3D_View_State_Type {
  int window = 0;
  int render_mode = 4;  // 0 wireframe, 1 hidden lines, 2 solid, 3 flat, 4 Gouraud, 5 Phong
  double light_elevation = 45, light_rotation = 0, light_distance = 12;
  double observer_elevation = 22.5, observer_rotation = -45, observer_distance = 20;
  std::array<double, 3> light{}, observer{};
  double sx = 1, sy = 1, sz = 1;  // axis scale factors, 0.2 to 5
  double step = 4;                // degrees per animation tick; kept for the run
  int model_colour = 160 + 256 * 50 + 65536 * 192, edge_colour = 0;  // kept for the run
  bool dragging = false;
  float previous_x = 0, previous_y = 0;
  bool animating = false;
};
extern Model3D_View_State_Type Model3D_View_State;

// Light and observer to their defaults at an opening, with their positions;
// scale factors 1, render mode 4.  Colours and the step stay.
void Model3D_Defaults();

// x = d cos(e) sin(r), y = d sin(e), z = d cos(e) cos(r) (degrees; +y up).
std::array<double, 3> Model3D_Position(double distance, double elevation, double rotation);
void Model3D_Observer_Position();
void Model3D_Light_Position();

// The pattern grid as the kit model of the current window (the vertex
// arrays, facets, rods, labels, titles, materials).  x_legend: the plot's
// x-axis title; profiles: the number of loaded profiles.  False when the
// grid is too small (under 2 points or 2 patterns) or the kit refuses.
bool Model3D_Build(const std::string& x_legend, int profiles);
// The grid smoothed in place, each pattern along x, then each point across
// the patterns (five-point Savitzky-Golay).
void Model3D_LowPass();
// Light, eye and render of the current window's model.
bool Model3D_Redraw();

// The model's vertex arrays of the last build.
struct Model3D_Vertices_Type {
  std::vector<float> VX, VY, VZ;
};
extern Model3D_Vertices_Type Model3D_Vertices;

// A value as a tick label: fixed point, one decimal, trimmed.
std::string Model3D_Label(double v);

}  // namespace curvidex
