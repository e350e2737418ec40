#include "curvidex_graph3d.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "curvidex_contour.h"
#include "curvidex_graph2d.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "korv_gui.h"
#include "korv_gui_present.h"

namespace curvidex {

namespace gui = korv::gui;

namespace {

// The plot title above the picture, its characters width x 0.04 of the
// window, then the picture shown.
void Show_Title(const std::string& title, int colour, int font, float width) {
  const Plot_State_Type& s = Plot_State;
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(s.window_x0, s.window_y0, s.window_width, s.window_height);
  gui::draw_text_font(font);
  gui::draw_text_style(gui::TextJustify::Centre);
  gui::draw_colour(colour);
  gui::draw_text_size(width, 0.04f);
  gui::draw_text(0.5f * s.window_width, s.area_y2 * s.window_height + 0.05f * s.window_height, Trimmed(title));
  gui::draw_text_style(gui::TextJustify::Left);
  gui::draw_text_font(101);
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
  // Pattern k in curve style (k - 1) mod 12: its line colour, style (-1
  // none) and width, and its marker (type 1 none) in the marker colour, of
  // the size the 2-D plot gives it.
  std::array<gui::DataSetStyle, 12> styles;
  for (size_t k = 0; k < styles.size(); ++k) {
    const Curve_Style_Type& c = p.Curve_Styles[k];
    gui::DataSetStyle& d = styles[k];
    d.colour = c.Line_Colour;
    d.line = c.Line_Style == -1 ? gui::SeriesLine::None : gui::SeriesLine::Line;
    d.style = Line_Of_Style(c.Line_Style);
    d.width = std::max(c.Line_Width, 1);
    d.markers = c.Marker_Type > 1;
    d.marker = Marker_Of_Type(c.Marker_Type);
    d.marker_size = Font_Width_From_Size(c.Marker_Size);
    d.marker_colour = c.Marker_Colour;
  }
  // Each pattern over its own x values, at (k - 1) on the pattern axis; the
  // farthest drawn first, so that the nearer hide them.
  std::vector<int> order;
  for (int k = 1; k <= n; ++k) order.push_back(k);
  const float mid = 0.5f * (pr.x_min + pr.x_max);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return gui::present_project(pr, mid, static_cast<float>(a - 1), pr.z_min).depth <
           gui::present_project(pr, mid, static_cast<float>(b - 1), pr.z_min).depth;
  });
  const size_t points = static_cast<size_t>(std::max(l, 0));
  for (int k : order) {
    const Diffraction_Pattern& pk = Profile_Store.pattern(k);
    const std::span<const float> curve(pk.y.data(), points);
    const float at = static_cast<float>(k - 1);
    gui::present_stack3d(pr, std::span<const float>(pk.x.data(), points), std::span<const std::span<const float>>(&curve, 1),
                         std::span<const float>(&at, 1), styles[static_cast<size_t>(k - 1) % styles.size()],
                         p.Graph3D_Background);
  }
  // Axes: x and intensity numbered, the pattern axis titled only.
  gui::Axes3D axes;
  axes.numbers = {true, false, true};
  axes.titles = {Trimmed(s.x_label), "Patterns", "Intensity (arb. units)"};
  axes.number_width = axes.title_width = 0.013333f;
  axes.number_height = axes.title_height = 0.04f;
  gui::draw_text_font(101);
  gui::present_axes3d(pr, axes);
  // the title as the axes' titles: colour 1 of the palette
  Show_Title(p.Graph3D_Title, gui::palette_colour(1), 101, 0.013333f);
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
  // Types: smooth shading, uniform colour, graduated colour, lattice only,
  // and 5 (no list entry) the lattice over facets in the background colour,
  // hiding what lies behind them; any other type is drawn as type 1.
  static const gui::SurfaceFill fills[5] = {gui::SurfaceFill::Shaded, gui::SurfaceFill::Uniform,
                                            gui::SurfaceFill::Graduated, gui::SurfaceFill::Lattice,
                                            gui::SurfaceFill::Hidden};
  setup.fill = fills[p.Surface_Type >= 1 && p.Surface_Type <= 5 ? p.Surface_Type - 1 : 0];
  if (setup.fill == gui::SurfaceFill::Hidden) setup.colour = p.Surface_Background;
  setup.min_colour = p.Surface_Min_Colour;
  setup.max_colour = p.Surface_Max_Colour;
  setup.lattice_colour = p.Surface_Lattice;
  // Lattice lines only where the cells are wider than a few pixels.
  setup.lattice = setup.fill == gui::SurfaceFill::Lattice || (g.nx <= 200 && g.ny <= 200);
  // The box behind the surface in its three greys.
  gui::present_box3d(pr, {gui::rgb_colour(192, 192, 192), gui::rgb_colour(160, 160, 160), gui::rgb_colour(128, 128, 128)});
  gui::present_surface(pr, setup);
  // Axes numbered all three, the numbers in Courier 0.015 x 0.03, the
  // titles in black 0.02 x 0.04.
  gui::Axes3D axes;
  axes.titles = {Trimmed(s.x_label), Trimmed(g.grid_y_word), "Intensity (arb. units)"};
  // The pattern axis's title by the y-label position: none, or at the top,
  // centre or bottom of its axis, written upright (across) or turned
  // (upwards beside a steep axis).
  static const char* codes[10] = {"--", "TV", "TR", "T9", "CV", "CR", "C9", "BV", "BR", "B9"};
  const char* code = codes[std::clamp(p.Label_Y_Position, 1, 10) - 1];
  if (code[0] == '-') axes.titles[1].clear();
  axes.title_end[1] = code[0] == 'T' ? 1 : code[0] == 'B' ? -1 : 0;
  axes.title_way[1] = code[1] == 'V' ? 1 : 0;
  axes.number_width = 0.015f;
  axes.number_height = 0.03f;
  axes.title_width = 0.02f;
  axes.title_height = 0.04f;
  gui::draw_text_font(101);
  gui::present_axes3d(pr, axes);
  Show_Title(p.Surface_Title, gui::colour_blue, 103, 0.02f);
}

}  // namespace curvidex
