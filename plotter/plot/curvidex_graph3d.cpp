#include "curvidex_graph3d.h"

#include <algorithm>
#include <span>
#include <vector>

#include "curvidex_contour.h"
#include "curvidex_graph2d.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "korv_gui.h"

namespace curvidex {

namespace gui = korv::gui;

namespace {

// The title above the picture and the x title below it (the 3-D box has no
// numbered axes here), then the picture shown.
void Show_Titles(const std::string& title) {
  const Plot_State_Type& s = Plot_State;
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(s.window_x0, s.window_y0, s.window_width, s.window_height);
  gui::draw_text_font(101);
  gui::draw_text_style(gui::TextJustify::Centre);
  gui::draw_colour(Plot_Preferences.Title_Colour);
  gui::draw_text_size(0.02f, 0.04f);
  gui::draw_text(0.5f * s.window_width, s.area_y2 * s.window_height + 0.05f * s.window_height, Trimmed(title));
  gui::draw_colour(Plot_Preferences.Label_X_Colour);
  gui::draw_text_size(0.013333f, 0.04f);
  gui::draw_text(0.5f * s.window_width, 0.05f * s.window_height, Trimmed(s.x_label));
  gui::draw_text_style(gui::TextJustify::Left);
  Show_Plot_Image();
}

}  // namespace

void Plot_Graph3D(int n, float xmin, float xmax, float zmin, float zmax, float rotation, float tilt) {
  const Plot_State_Type& s = Plot_State;
  const Plot_Preferences_Type& p = Plot_Preferences;
  n = std::clamp(n, 0, Profile_Store.nperfiles);
  if (!Begin_Plot_Image()) return;
  gui::draw_clear(p.Graph3D_Background);
  if (n < 1) return;
  int l = Profile_Store.pattern(1).npts;
  for (int k = 2; k <= n; ++k) l = std::min(l, Profile_Store.pattern(k).npts);
  gui::Presentation pr;
  pr.area = {s.area_x1, s.area_y1, s.area_x2, s.area_y2};
  pr.x_min = xmin;
  pr.x_max = xmax > xmin ? xmax : xmin + 1.0f;
  pr.y_min = 0.0f;
  pr.y_max = static_cast<float>(std::max(n - 1, 1));
  pr.z_min = zmin;
  pr.z_max = zmax > zmin ? zmax : zmin + 1.0f;
  pr.rotation = rotation;
  pr.tilt = tilt;
  std::vector<std::span<const float>> curves;
  std::vector<float> at;
  for (int k = 1; k <= n; ++k) {
    curves.emplace_back(Profile_Store.pattern(k).y.data(), static_cast<size_t>(std::max(l, 0)));
    at.push_back(static_cast<float>(k - 1));
  }
  gui::DataSetStyle style;
  style.colour = p.Curve_Styles[0].Line_Colour;
  gui::present_stack3d(pr, std::span<const float>(Profile_Store.pattern(1).x.data(), static_cast<size_t>(l)), curves,
                       at, style, p.Graph3D_Background);
  Show_Titles(p.Graph3D_Title);
}

void Plot_Graph3DSurf(float rotation, float tilt) {
  const Plot_State_Type& s = Plot_State;
  const Plot_Preferences_Type& p = Plot_Preferences;
  const Pattern_Grid_Type& g = Pattern_Grid;
  if (!Begin_Plot_Image()) return;
  gui::draw_clear(p.Surface_Background);
  if (g.nx < 2 || g.ny < 2) return;
  gui::Presentation pr;
  pr.area = {s.area_x1, s.area_y1, s.area_x2, s.area_y2};
  const auto [ylo, yhi] = std::minmax_element(g.grid_y.begin(), g.grid_y.end());
  const auto [zlo, zhi] = std::minmax_element(g.grid_z.begin(), g.grid_z.end());
  pr.x_min = g.grid_x.front();
  pr.x_max = g.grid_x.back();
  pr.y_min = *ylo;
  pr.y_max = *yhi > *ylo ? *yhi : *ylo + 1.0f;
  pr.z_min = *zlo;
  pr.z_max = *zhi > *zlo ? *zhi : *zlo + 1.0f;
  pr.rotation = rotation;
  pr.tilt = tilt;
  gui::SurfaceSpec setup;
  setup.grid = g.grid_z;
  setup.nx = g.nx;
  setup.ny = g.ny;
  // Types: smooth shading, uniform colour, graduated colour, lattice only.
  static const gui::SurfaceFill fills[4] = {gui::SurfaceFill::Shaded, gui::SurfaceFill::Uniform,
                                            gui::SurfaceFill::Graduated, gui::SurfaceFill::Lattice};
  setup.fill = fills[std::clamp(p.Surface_Type, 1, 4) - 1];
  setup.min_colour = p.Surface_Min_Colour;
  setup.max_colour = p.Surface_Max_Colour;
  setup.lattice_colour = p.Surface_Lattice;
  // Lattice lines only where the cells are wider than a few pixels.
  setup.lattice = setup.fill == gui::SurfaceFill::Lattice || (g.nx <= 200 && g.ny <= 200);
  gui::present_surface(pr, setup);
  Show_Titles(p.Surface_Title);
}

}  // namespace curvidex
